// The program against the simulated device: the shell tests' start-up (a
// private settings file, message boxes answered) with the simulated device's
// network module on 127.0.0.1 (LUMARA_DEVICE_ADDRESS points the program at
// it), a loopback adapter and a ping that answers, the simulated device's USB
// side behind the HID double, and short link timings. The main view records its messages and
// answers its popups without a window; file dialogs take the chooser's scripted answers.
#pragma once

#include "features/connection/TransferWindow.h"
#include "link/ViewRelay.h"
#include "tests/app/ShellTestSupport.h"
#include "tests/app/ViewSeam.h"
#include "tests/link/SessionSeam.h"
#include "tests/link/SimFrames.h"
#include "tests/platform/ScriptedFileChooser.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

// The device's six stored presets unlike each other in every block: a
// transfer that mixes them up, leaves one out or zeroes one shows.
inline void MakeStoredPresetsDistinct(sim::SimDevice& device, uint8_t salt = 0) {
    for (int n = 1; n <= kStoredPresetCount; ++n) {
        for (int i = 0; i < kMusicInputCount; ++i)
            device.SetStoredPresetBytes(n, kMusicBlockOffset + kMusicBlockSize * i + 2,
                                        {static_cast<uint8_t>(salt + 0x10 * n + i), 0x02});
        for (int o = 0; o < kOutputCount; ++o)
            device.SetStoredPresetBytes(n, kOutputBlockOffset + kOutputBlockSize * o + 2,
                                        {static_cast<uint8_t>(salt + 0x10 * n + o), 0x02});
    }
}

class LinkedShellView : public ShellView {
public:
    LinkedShellView(CLumaraDoc& doc, platform::SettingsStore& settings, const LinkEnvironment& env,
                    QWidget* parent)
        : ShellView(doc, settings, env, parent) {
        Connection().SetPopupRunner(
            [this](QMenu& menu, const QPoint& at) { return TrackConnectPopup(menu, at); });
        Outputs().SetMixPresetObserver([this](int output, int type) {
            mixPresets.push_back({output, type, Seam(*this).QueuedCount()});
        });
    }

    int TrackConnectPopup(QMenu& menu, const QPoint& at) {
        popupItems.clear();
        for (QAction* a : menu.actions())
            popupItems.emplace_back(a->text().toStdString(), a->data().toInt());
        popupAt = at;
        ++popups;
        return popupChoice;
    }
    // The mix presets asked of the mix page, with the packets queued by then.
    struct MixPreset {
        int output, type, queued;
        bool operator==(const MixPreset& o) const {
            return output == o.output && type == o.type && queued == o.queued;
        }
    };
    int Count(unsigned msg) const {
        int n = 0;
        for (unsigned m : messages)
            n += m == msg;
        return n;
    }
    std::vector<std::pair<std::string, int>> popupItems;
    QPoint popupAt;
    int popups = 0;
    int popupChoice = 0;
    std::vector<MixPreset> mixPresets;
};

class DeviceTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(server.Start(0));
        // A factory reset's restart as short as the waits below allow.
        device.SetRestartOnFactoryReset(true, 200);
        address = "127.0.0.1:" + std::to_string(server.Port());
        setenv("LUMARA_DEVICE_ADDRESS", address.c_str(), 1);
        adapters.Set({{"127.0.0.1", "255.0.0.0"}});
        pinger.answers = true;
        app.m_LinkEnvironment.timings = DeviceTestTimings();
        app.m_ViewFactory = [this](CLumaraDoc& doc, QWidget* parent) {
            ShellTest::view = view =
                new LinkedShellView(doc, app.Settings(), app.m_LinkEnvironment, parent);
            return view;
        };
    }
    void TearDown() override {
        ShellTest::TearDown();
        view = nullptr;
        server.Stop();
        unsetenv("LUMARA_DEVICE_ADDRESS");
    }

    // No network module: nothing listens and the ping goes unanswered.
    void NetworkModuleAway() {
        server.Stop();
        pinger.answers = false;
    }
    void Start() {
        ASSERT_TRUE(app.InitInstance({}));
        ASSERT_NE(view, nullptr);
    }
    // The first connection attempt has run (its timer goes with it).
    bool FirstAttemptMade() const {
        return !view->Timers().IsRunning(CConnectionFeature::kFirstConnectTimer);
    }
    // Until the device's data is shown and the transfer of it has ended.
    static bool DataShown(LinkedShellView* v, int loads = 1) {
        return v->Count(WM_DEVICE_DATA_DONE) >= loads && g_DeviceSynced.load() &&
               !g_TransferRunning.load();
    }
    // Starts the program and waits until it shows the device's data and the
    // device has taken the name the output map's handler sends back (twice,
    // one per half). More may follow: data that loads with the left/right
    // link on copies the pairs' blocks, which makes the name "Custom".
    void StartConnected() {
        const size_t before = device.FrameCount();
        Start();
        ASSERT_TRUE(PumpUntil([&] { return DataShown(view) && NamesSentBack(before) >= 2; }));
    }
    // The device runs its stored preset 1 instead of its factory data: the
    // preset as the current data, named "Preset 1", and its outputs' speaker
    // positions as the output map (front tweeter pairs on outputs 1 and 3).
    void DeviceRunsPreset1() {
        const std::vector<uint8_t> preset = device.StoredPreset(1);
        device.SetImageBytes(0, preset);
        device.SetRecord(kRecordPresetSelect, {1});
        std::vector<uint8_t> map(16, 0);
        for (int o = 0; o < kOutputCount; ++o)
            map[static_cast<size_t>(o)] =
                preset[kOutputBlockOffset + kOutputBlockSize * static_cast<size_t>(o) + 255];
        device.SetRecord(kRecordOutputMapA, {map.begin(), map.begin() + 8});
        device.SetRecord(kRecordOutputMapB, {map.begin() + 8, map.end()});
    }
    // Frames of one kind the device took after its first frames.
    int FramesSince(size_t first, const std::function<bool(const sim::SeenFrame&)>& kind) const {
        int n = 0;
        for (const sim::SeenFrame& f : device.SeenSince(first))
            n += kind(f);
        return n;
    }
    // Writes of the current name the device took after its first frames.
    int NamesSentBack(size_t first) const {
        return FramesSince(first, [](const sim::SeenFrame& f) {
            return f.command == 0xA1 && f.group == 9 && f.channel == 0 && f.slot == 0;
        });
    }
    // Answers the question about what the device has not had, YES or NO
    // (other boxes OK). With YES, a report of the device's status the link
    // read while the question was open is handled right after the answer,
    // before the device has answered anything YES sends: the device's state
    // meanwhile (a cut transfer left it muted) must not become what goes back.
    CMessageBox::Responder AnswerQuestion(bool yes) {
        return [this, yes](const CMessageBox::Shown& box) {
            if (box.buttons.size() != 2) return CMessageBox::Action::Ok;
            if (!yes) return CMessageBox::Action::Cancel;
            const size_t now = device.FrameCount();
            EXPECT_TRUE(Eventually([&] { return FramesSince(now, IsStatusRead) >= 2; }));
            QTimer::singleShot(0, view, [this] {
                if (view) view->Connection().OnDeviceStatus();
            });
            return CMessageBox::Action::Ok;
        };
    }
    // Pumps until the device has been asked for its status more times.
    [[nodiscard]] Waited StatusReadsAfter(int more) {
        const size_t first = device.FrameCount();
        return PumpUntil([&] { return FramesSince(first, IsStatusRead) >= more; });
    }
    // Ends the program and clears what it leaves in the globals, for a new start.
    void Restart() {
        app.ExitInstance();
        ShellTest::view = view = nullptr;
        ResetShellGlobals();
    }
    static std::string Text(const QString& s) { return s.toStdString(); }
    // A question about what the device has not had names when that was
    // kept: its time reads "<time>" here.
    static std::string WithoutTime(const std::string& text) {
        static const std::regex time("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}");
        return std::regex_replace(text, time, "<time>");
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> out;
        for (const auto& b : boxes)
            out.push_back(WithoutTime(Text(b.text)));
        return out;
    }
    // Where the simulated device's network module is reached, as the question names it.
    std::string KeptFrom() const {
        return "Kept since <time>, from " + address + " (network), VELK-FV1.00.";
    }

    // The view's timers (once connected, the edit guard's alone) end only
    // when the test fires them: the guard lasts however long a loaded
    // machine takes to let the test look.
    void HoldTheViewsTimers() { view->Timers().installEventFilter(&timersHeld); }
    class TimerEventsDropped : public QObject {
        bool eventFilter(QObject*, QEvent* event) override {
            return event->type() == QEvent::Timer;
        }
    };
    TimerEventsDropped timersHeld;

    // Until what the view had queued so far has run (a preset file's lock state, ...).
    void RunQueued() {
        auto ran = std::make_shared<bool>(false);
        QMetaObject::invokeMethod(
            view, [ran] { *ran = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(PumpUntil([&] { return *ran; }));
    }
    // Parks the link worker between exchanges so that the queue stands still.
    void SuspendWorker() {
        Seam(*view).SuspendWorker();
        ASSERT_TRUE(PumpUntil([this] { return !Seam(*view).IsWorkerAwake(); }));
    }
    void ResumeWorker() { Seam(*view).ResumeWorker(); }
    // The view's transfer window (the connection's).
    CTransferWindow* Transfer() const { return view->Connection().TransferWindow(); }

    ScriptedFileChooser chooser; // every file dialog: cancelled unless answered
    sim::SimDevice device;
    sim::SimTcpServer server{device};
    std::string address;
    LinkedShellView* view = nullptr; // the program's view (ShellTest::view is the same)
};
