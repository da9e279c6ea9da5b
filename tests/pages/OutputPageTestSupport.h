// The output page offscreen with the program's own model: a host in place of
// the main view that records what the page asks of it (and whether the page
// held g_DeviceLock at that moment) and hands the senders to a real device
// session, whose command engine then holds the frames the page queued.
#pragma once

#include "controls/BitmapSlider.h"
#include "controls/DropListButton.h"
#include "controls/EqGraph.h"
#include "controls/FontStatic.h"
#include "controls/MessageBox.h"
#include "controls/NumEdit.h"
#include "controls/NumSpin.h"
#include "controls/PictureButton.h"
#include "controls/PngButton.h"
#include "link/DeviceSession.h"
#include "link/LinkGlobals.h"
#include "link/SettingsGroup.h"
#include "model/DataDefine.h"
#include "model/Filter.h"
#include "model/Globals.h"
#include "model/LinkGroups.h"
#include "model/ModelLock.h"
#include "model/PresetModel.h"
#include "model/SpeakerTypes.h"
#include "model/ValueScale.h"
#include "pages/output/OutputBandPanel.h"
#include "pages/output/OutputControls.h"
#include "pages/output/OutputLevelPanel.h"
#include "pages/output/OutputPage.h"
#include "pages/output/PositionButtons.h"
#include "platform/UiGlobals.h"
#include "tests/link/LinkTestSupport.h"
#include "tests/link/OpenSession.h"
#include "tests/link/SessionSeam.h"
#include "tests/pages/PageHostStub.h"
#include "tools/sim/SimDevice.h"
#include "tools/sim/SimServer.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace pagetest {

// Whether another thread could take g_DeviceLock now (false while the caller
// or anyone else holds it).
inline bool LockFree() {
    bool free = false;
    std::thread probe([&] {
        if (g_DeviceLock.try_lock()) {
            free = true;
            g_DeviceLock.unlock();
        }
    });
    probe.join();
    return free;
}

// One frame of the command engine's queue, as the device will see it.
struct Frame {
    int command, group, channel, item;
    std::vector<uint8_t> payload;
};

inline std::vector<Frame> Queued(CDeviceSession& session) {
    std::vector<Frame> out;
    SessionSeam(session).ForEachQueued([&](const CSendData& p) {
        const uint8_t* d = p.GetData();
        const int n = p.GetLength();
        if (!d || n < 16) return;
        Frame f{d[4], d[7], d[8], d[9], {}};
        const int len = d[12] | (d[13] << 8);
        f.payload.assign(d + 14, d + 14 + std::min(len, n - 16));
        out.push_back(f);
    });
    return out;
}

// An output's basic item (item 31) with the on flag given.
inline bool IsBasicFrame(const Frame& f, int channel, int on) {
    return f.group == kGroupOutput && f.channel == channel && f.item == 31 &&
           f.payload.size() == 8 && f.payload[0] == on;
}

class RecordingHost : public PageHostStub {
public:
    // The calls in order, each with "(locked)" when g_DeviceLock was held.
    std::vector<std::string> calls;
    int resyncs = 0;
    int masterFocus = 0;
    int modified[12] = {};
    CDeviceSession* session = nullptr; // the senders' target, when set
    COutputPage* page = nullptr;
    CPresetModel* model = nullptr; // the page's, for what the view does to it

    std::function<void()> onCall; // runs at every call, before it is recorded

    void Record(const std::string& what) {
        if (onCall) onCall();
        calls.push_back(what + (LockFree() ? "" : " (locked)"));
    }

    bool IsConnected() override { return session && session->Link().IsConnected(); }
    void SendCommand(int record, int index) override {
        Record("command " + std::to_string(record));
        if (session) session->Edits().SendCommand(record, index);
    }
    // The user's own master: the master record sent at once, as a system
    // command; asked of the poller.
    void MasterSent() override { Record("command " + std::to_string(kRecordMaster)); }
    void MasterAsked() override { Record("master changed 1"); }
    void SendOutputBlock(int output) override {
        Record("block " + std::to_string(output));
        if (session) Seam(*session).Transfers().SendOutputBlock(output);
    }
    void StartEditGuardTimer() override { Record("edit guard"); }
    void RequestDataResync() override {
        ++resyncs;
        Record("resync");
        if (session) session->Edits().RequestDataResync();
    }
    void Send(PacketPtr packet) override {
        Record("queue");
        if (session) session->Edits().Send(std::move(packet));
    }
    void CopyOutputEq(int from, int to) override {
        Record("copy " + std::to_string(from) + " " + std::to_string(to));
        if (session) Seam(*session).Transfers().CopyOutputEq(from, to);
    }
    void PasteOutputEq(int from, int to) override {
        Record("paste " + std::to_string(from) + " " + std::to_string(to));
    }
    void ResetOutputEq() override { Record("reset eq"); }
    void SwitchOutputEqMode(int mode) override {
        Record("reset eq for its mode");
        // As the view: the mode is the step's to set.
        if (COutputChannel* out = model ? model->GetOut(model->Editor().currentOutput) : nullptr)
            WithDeviceLock([&] { out->SetEqMode(static_cast<uint8_t>(mode)); });
    }
    void SelectOutput(int output) override {
        Record("select " + std::to_string(output));
        if (page) page->SelectOutput(output);
    }
    void FocusMasterVolumeField() override {
        ++masterFocus;
        Record("master focus");
    }
    void SetChannelModified(int output) override {
        if (output >= 0 && output < 12) modified[output] = 1;
    }

    int Count(const std::string& prefix) const {
        int n = 0;
        for (const std::string& c : calls)
            n += c.rfind(prefix, 0) == 0;
        return n;
    }
};

// Answers the program's message boxes and records them.
class Boxes {
public:
    explicit Boxes(CMessageBox::Action answer = CMessageBox::Action::Ok) : answer_(answer) {
        previous_ = CMessageBox::SetResponder([this](const CMessageBox::Shown& s) {
            shown.push_back(s);
            return answer_;
        });
    }
    ~Boxes() { CMessageBox::SetResponder(previous_); }
    Boxes(const Boxes&) = delete;
    Boxes& operator=(const Boxes&) = delete;
    // Yes is the box's first button (Ok), No its second (Cancel).
    void AnswerYes() { answer_ = CMessageBox::Action::Ok; }
    void AnswerNo() { answer_ = CMessageBox::Action::Cancel; }
    int Count(const QString& text) const {
        int n = 0;
        for (const auto& s : shown)
            n += s.text == text;
        return n;
    }

    std::vector<CMessageBox::Shown> shown;

private:
    CMessageBox::Action answer_;
    CMessageBox::Responder previous_;
};

inline QString Utf8Text(const char* s) {
    return QString::fromUtf8(s);
}

// What a Q field shows for a bandwidth code.
inline QString QText(int code) {
    const double q = BandwidthCodeToQ(code);
    return QString::number(q, 'f', q > 10 ? 2 : 3);
}

inline const QString kDataException =
    QStringLiteral("Data exception, do you want to restore the default data?");

// A device session that counts as connected (no worker runs): the frames a
// page queues stay in its command engine; the host's senders and its writer
// of the master reach it.
struct ConnectedSession : OpenSession {
    void Open(CPresetModel& data, RecordingHost& host) {
        OpenSession::Open(data, true);
        host.session = session.get();
        host.Use(session.get());
        g_DeviceSynced = 1;
    }
};

// Types text into a field and leaves it: the field commits what was typed.
inline void TypeInto(CNumEdit* f, const QString& text) {
    ASSERT_NE(f, nullptr);
    f->setText(text);
    f->SetModified(true);
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(f, &out);
}

// The page with a fresh model and the recording host.
class OutputPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetModelState();
        ResetLinkGlobals();
        static bool ui = false;
        if (!ui) {
            CreateSharedFonts();
            ui = true;
        }
        data = std::make_unique<CPresetModel>();
        page = std::make_unique<COutputPage>();
        page->resize(1275, 607);
        page->SetHosts(&host, &host, &host, &host);
        host.page = page.get();
        host.model = data.get();
        page->SetLevelHandlers(
            {[this](int output, int level) {
                 handed.push_back("level " + std::to_string(output) + " " + std::to_string(level));
             },
             [this](int output, int on) {
                 handed.push_back("on " + std::to_string(output) + " " + std::to_string(on));
             }});
        page->SetPageRequestHandler([this] { handed.emplace_back("page 2"); });
        page->SetChannelArray(data.get());
        page->RefreshAll();
        host.calls.clear();
    }
    void TearDown() override {
        page.reset();
        session.reset();
        data.reset();
        g_DeviceSynced = 0;
        ResetLinkGlobals();
    }

    void Connect() { link.Open(*data, host); }
    // What the page edits, as the model holds it.
    EditorState& Editor() { return data->Editor(); }

    COutputChannel& Out(int n) { return *data->GetOut(n); }
    CFilter& Band(int n, int band) { return *Out(n).GetFilter(band); }

    void Type(int id, const QString& text) {
        SCOPED_TRACE(id);
        TypeInto(page->Controls().Field(id), text);
    }
    void Command(int id, int code = 0) {
        platform::SendMessage(page.get(), WM_COMMAND, CommandWParam(id, code), 0);
    }
    QString Text(int id) { return page->Controls().Field(id)->text(); }
    // What the page handed its owners so far, once the queued calls have run.
    const std::vector<std::string>& Handed() {
        QCoreApplication::sendPostedEvents();
        return handed;
    }

    std::vector<std::string> handed;
    std::unique_ptr<CPresetModel> data;
    std::unique_ptr<COutputPage> page;
    RecordingHost host;

    ConnectedSession link;
    std::unique_ptr<CDeviceSession>& session = link.session;
};

} // namespace pagetest
