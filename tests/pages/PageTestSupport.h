// The main view as the strips, the level bar and the position buttons see
// it: a page host that records what they ask of it, with twelve strips and
// an output and a mix page that record the calls made on them.
#pragma once

#include "features/outputs/OutputStrip.h"
#include "model/DataDefine.h"
#include "model/Globals.h"
#include "model/PresetModel.h"
#include "model/SpeakerTypes.h"
#include "pages/PageBase.h"
#include "tests/pages/PageHostStub.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

class PageRecorder : public CViewPage, public IOutputPageView, public IMixPageView {
public:
    using CViewPage::CViewPage;
    void RefreshChannel() override { calls.push_back("RefreshChannel"); }
    void RefreshCrossover() override {}
    void LayoutForInputMode(int) override {}
    QWidget* PageWindow() override { return this; }
    int Refresh() override {
        calls.push_back("Refresh");
        return 1;
    }
    void ChannelChanging() override { calls.push_back("ChannelChanging"); }
    void ChannelChanged() override { calls.push_back("ChannelChanged"); }
    void ClearBandSelection() override { calls.push_back("ClearBandSelection"); }
    void RedrawGraph() override { calls.push_back("RedrawGraph"); }
    void FocusField(int id) override { calls.push_back("FocusField " + std::to_string(id)); }
    std::vector<std::string> calls;
};

class FakeHost : public PageHostStub {
public:
    explicit FakeHost(QWidget* parent) : output(parent), mix(parent) {
        for (int i = 0; i < 12; ++i) {
            strips[i] = new COutputStrip(parent);
            strips[i]->m_OutputIndex = i;
        }
    }
    bool IsConnected() override { return connected; }
    void SendCommand(int record, int) override {
        calls.push_back("SendCommand " + std::to_string(record));
    }
    void SendOutputBlock(int output) override {
        calls.push_back("SendOutputBlock " + std::to_string(output));
    }
    void StartEditGuardTimer() override { calls.push_back("StartEditGuardTimer"); }
    CStripBase* OutputStrip(int i) override { return i >= 0 && i < 12 ? strips[i] : nullptr; }
    IOutputPageView* OutputPageWindow() override { return &output; }
    IMixPageView* MixPageWindow() override { return &mix; }
    void SelectOutput(int n) override { calls.push_back("SelectOutput " + std::to_string(n)); }
    void RepaintStrips() override { calls.push_back("RepaintStrips"); }
    void MasterAsked() override { calls.push_back("MasterAsked"); }
    void RequestDataResync() override { calls.push_back("RequestDataResync"); }

    bool connected = true;
    PageRecorder output;
    PageRecorder mix;
    COutputStrip* strips[12] = {};
    std::vector<std::string> calls;
};

// Gives the twelve outputs their speaker types and rebuilds the model's type
// table as a load from the device does; every link key its own output.
inline void SetSpeakerTypes(CPresetModel& data, const std::vector<int>& types) {
    data.SpeakerTypes().Reset();
    for (int i = 0; i < 12; ++i)
        data.SpeakerTypes().SetOutputByte(i, i < int(types.size()) ? types[i] : 0);
    data.SpeakerTypes().Recompute();
    for (int o = 0; o < 12; ++o)
        g_LinkKey[o] = o;
}
