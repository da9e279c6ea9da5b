// The mix page alone: a stand-in for the main view that records what the
// page asks of it, the default model, and message boxes answered at once.
#pragma once

#include "controls/BitmapSlider.h"
#include "controls/MessageBox.h"
#include "controls/NumEdit.h"
#include "controls/NumSpin.h"
#include "controls/StateButton.h"
#include "controls/StaticControls.h"
#include "model/DataDefine.h"
#include "model/Globals.h"
#include "model/ModelLock.h"
#include "model/OutputChannel.h"
#include "model/PresetModel.h"
#include "pages/input/MixPage.h"
#include "platform/Skin.h"
#include "platform/UiGlobals.h"
#include "tests/model/ModelFixture.h"
#include "tests/pages/PageHostStub.h"
#include "tests/platform/GuiTestSupport.h"
#include "tools/screenshot/snapshots/MixSnapshots.h"

#include <QApplication>

#include <cstdlib>
#include <memory>
#include <tuple>
#include <vector>

// The main view as the page sees it.
class PageHostDouble : public PageHostStub {
public:
    // Reports false until a test sets connected itself.
    bool IsConnected() override { return connected; }
    void SendCommand(int, int) override {}
    void SendOutputBlock(int) override {}
    void StartEditGuardTimer() override {}
    // Each source switch the page asks for is kept as one tuple, in call order, so a test can
    // check exactly what a click sent.
    void OnMixSourceSwitch(int output, int source, int level) override {
        switches.emplace_back(output, source, level);
    }
    void RequestOutput(int output) override { requested.push_back(output); }
    void RequestDataResync() override { ++resyncs; }
    // Each call pushes a 1, so the vector's size is the number of times the page asked.
    void MasterAsked() override { masterMarks.push_back(1); }

    bool connected = false;
    std::vector<std::tuple<int, int, int>> switches; // output, source, level
    std::vector<int> requested;
    int resyncs = 0;
    std::vector<int> masterMarks;
};

class MixPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Model globals are reset before this fixture sets its own, so no earlier test's state
        // carries over.
        ResetModelState();
        g_DeviceVariant = 2;
        CreateSharedFonts();
        // Every message box is recorded and answered at once: Ok when answerYes is set, otherwise
        // Cancel. The responder that was in place is kept so TearDown can put it back.
        previous_ = CMessageBox::SetResponder([this](const CMessageBox::Shown& s) {
            boxes.push_back(s);
            return answerYes ? CMessageBox::Action::Ok : CMessageBox::Action::Cancel;
        });
        data = std::make_unique<CPresetModel>();
        WithDeviceLock([&] { data->LoadFromImage(ParamImage(), -1); });
        page = std::make_unique<CMixPage>();
        page->resize(MixPageSize());
        // The one host object serves as both the view and the outputs, and both are wired before
        // Init.
        page->SetView(&host);
        page->SetOutputs(&host);
        page->SetChannelArray(data.get());
        page->Init();
        page->LayoutForInputMode(1);
        QApplication::processEvents(); // the send steps of the set-up, if any
        // Switches recorded during set-up are dropped, so a test sees only the ones its own steps
        // cause.
        host.switches.clear();
    }
    void TearDown() override {
        // The page goes first because it was handed a raw pointer to the model.
        page.reset();
        data.reset();
        CMessageBox::SetResponder(previous_);
        ResetModelState();
    }

    COutputChannel* Out(int n) const { return data->GetOut(n); }
    const CMixPage::Row& Row(int source) const { return page->RowOf(source); }
    static uint8_t ImageLevel(int output, int source) {
        // Sources count from 1, so source 1 reads the byte at kOutMixAOffset itself, and source 2
        // reads the byte after it.
        return WithDeviceLock([&] { return OutputBlock(output)[kOutMixAOffset - 1 + source]; });
    }
    // Handles what the page posted to itself.
    static void Drain() {
        // Several rounds let posts made while an earlier post was being handled be handled too.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    // The row's controls as the user sees them.
    struct Shown {
        int edit, fader, grey;
        QString value;
        int onOff;
        unsigned indicator;
    };
    Shown ShownRow(int source) const {
        const CMixPage::Row& r = Row(source);
        return {r.edit->GetValue(), r.fader->GetValue(), r.greyFader->GetValue(),
                r.value->text(),    r.onOff->GetCheck(), r.indicator->Current().bitmap};
    }

    PageHostDouble host;
    std::unique_ptr<CPresetModel> data;
    std::unique_ptr<CMixPage> page;
    std::vector<CMessageBox::Shown> boxes;
    // False by default, so a box is answered Cancel unless a test opts in.
    bool answerYes = false;

private:
    CMessageBox::Responder previous_;
};
