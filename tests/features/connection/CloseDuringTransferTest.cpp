// A logout (SIGTERM), Ctrl+C, the window manager's close or a click on the
// window's own close button while a transfer goes to a slow device: the
// program, as it runs, lets the device answer the whole transfer before the
// link closes, so the device is left with every block and its master on, and
// ends with exit code 0; a device that stops answering meanwhile holds the
// end only until the wait's bound.
#include "controls/FontStatic.h"
#include "controls/GradientProgressCtrl.h"
#include "controls/MessageBox.h"
#include "controls/NumEdit.h"
#include "controls/StateButton.h"
#include "model/FrameBuilder.h"
#include "model/UserFiles.h"
#include "pages/output/OutputControls.h"
#include "pages/output/OutputPage.h"
#include "tests/app/ViewSeam.h"
#include "tests/features/connection/CloseTestSupport.h"
#include "tests/link/SessionSeam.h"
#include "tests/model/FileFaults.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QTest>
#include <QWindow>

#include <atomic>
#include <optional>

namespace {

// How the program is ended: from outside, by the window manager's close, or
// by a click on the top bar's close button (the frameless window's own).
enum class Ending { Sigterm, Sigint, WindowClose, CloseButton };

const char* EndingName(Ending e) {
    const char* const names[] = {"SIGTERM", "SIGINT", "WindowClose", "CloseButton"};
    return names[static_cast<int>(e)];
}

void PrintTo(Ending e, std::ostream* out) {
    *out << EndingName(e);
}

// A left click on the close button, given to the main window where the
// button lies as the pointer's would be. The close it starts runs before the
// click returns; a click the button does not take leaves the program
// running, and the window manager's close then ends the test's run.
void ClickCloseButton(CLumaraApp& app) {
    const QPointer<CLumaraView> view = app.MainFrame()->ActiveView();
    ASSERT_TRUE(view);
    CStateButton* button = view->TopBar().StateButton(CTopBar::IDC_CLOSE);
    ASSERT_NE(button, nullptr);
    QWindow* window = app.MainFrame()->windowHandle();
    ASSERT_NE(window, nullptr);
    const QPoint at = window->mapFromGlobal(button->mapToGlobal(button->rect().center()));
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
    const bool closed = !view || view->IsClosing();
    EXPECT_TRUE(closed) << "the close button took no click";
    if (!closed) app.MainFrame()->close();
}

void EndProgram(Ending e, CLumaraApp& app) {
    switch (e) {
    case Ending::Sigterm:
        kill(getpid(), SIGTERM);
        break;
    case Ending::Sigint:
        kill(getpid(), SIGINT);
        break;
    case Ending::WindowClose:
        // The window manager's close reaches a window no modal one blocks
        // (Qt drops it otherwise); the close itself is the window's.
        EXPECT_EQ(QGuiApplication::modalWindow(), nullptr)
            << "a modal window blocks the window manager's close";
        app.MainFrame()->close();
        break;
    case Ending::CloseButton:
        ClickCloseButton(app);
        break;
    }
}

// Neither the link nor the close's bound ends a close: the link's waits
// outlast the test and the close's clock stands still. Only what the test
// does can end it; a close that went on waiting would hold the test until
// its time limit.
void HoldTheClose(LinkEnvironment& env) {
    env.timings.netReceiveTimeout = kOutlastsTheTest;
    env.timings.netReplyLimit = kOutlastsTheTest;
    env.closeClock = [] { return std::chrono::steady_clock::time_point(); };
}

// A close that never ends the program while the picker is open (the close
// the picker's modal loop swallowed) is ended after a test's wait for an
// event, so that the test names that fault rather than meet its time limit.
// Only a hang reaches it: with the close held, the close ends once the
// device has the rest.
constexpr int kPickerCloseHangsAfterMs = kEventWaitMs;

// Runs act once, from the window's loop, which the close's wait runs, as
// soon as that wait has begun.
void OnceTheCloseWaits(QTimer& look, const QPointer<CLumaraView>& view,
                       const std::function<void()>& act) {
    QObject::connect(&look, &QTimer::timeout, [&look, view, act] {
        if (!view || !Seam(*view).CloseWait().IsClosing()) return;
        look.stop();
        act();
    });
    look.start(5);
}

// What a whole-device transfer sends on a link that has not read the
// device's stored presets: their music blocks first (a file lacks their
// tails), then the writes.
std::vector<FrameWant> ReadTailsThenStoreAllFrames() {
    std::vector<FrameWant> f;
    for (int n = 1; n <= kStoredPresetCount; ++n)
        for (int i = 0; i < kMusicInputCount; ++i)
            f.push_back({0xA2, n, kGroupMusic, i, kReadAnyItem});
    const std::vector<FrameWant> writes = StoreAllFrames();
    f.insert(f.end(), writes.begin(), writes.end());
    return f;
}

// The device took the first frames of such a transfer, in order, and not
// the rest.
void ExpectWholeDeviceTransferCutShort(const std::vector<sim::SeenFrame>& sinceStart) {
    const std::vector<sim::SeenFrame> taken = WithoutStatus(sinceStart);
    std::vector<FrameWant> whole = ReadTailsThenStoreAllFrames();
    ASSERT_LT(taken.size(), whole.size());
    whole.resize(taken.size());
    ExpectFramesStartWith(taken, whole);
}

// ---------------------------------------------------------------------------
// A transfer ended midway: the device takes all of it before the program ends
// ---------------------------------------------------------------------------

class WholeTransferTest;

// A transfer started at a slow device, and the program ended after its first
// frames. prepare runs once the device's data is shown and makes the device
// differ from what the transfer brings in its last block, so that only a
// whole transfer leaves it as expectOnDevice wants; both keep what they
// need in the fixture's kept.
struct TransferCase {
    const char* name;
    Ending ending;
    int replyDelayMs;
    std::function<void(WholeTransferTest&)> prepare, start;
    std::vector<FrameWant> (*frames)();
    std::function<void(WholeTransferTest&)> expectOnDevice;
};

void PrintTo(const TransferCase& c, std::ostream* out) {
    *out << c.name << " at " << EndingName(c.ending);
}

class WholeTransferTest : public CloseDuringTransferTest,
                          public ::testing::WithParamInterface<TransferCase> {
public: // the table reaches the fixture's program and device
    static std::vector<TransferCase> Cases();

protected:
    // The device's data past its name is the kept data's, under the name.
    static void ExpectDataNamed(const std::vector<uint8_t>& onDevice,
                                const std::vector<uint8_t>& want, const std::string& name) {
        EXPECT_EQ(FieldToString(onDevice.data(), 16), name);
        ASSERT_EQ(onDevice.size(), want.size());
        EXPECT_TRUE(std::equal(onDevice.begin() + 16, onDevice.end(), want.begin() + 16));
    }

    std::vector<std::vector<uint8_t>> kept;
};

std::vector<TransferCase> WholeTransferTest::Cases() {
    using T = WholeTransferTest;
    // The current settings go to a file; the device's last block then differs
    // from it. Loading the file names the data after it.
    const auto savePresetFile = [](T& t) {
        t.chooser.Answer(t.Folder() + QStringLiteral("/Stage"));
        t.Command(CPresetsFeature::ID_FILE_SAVE_PRESET);
        t.kept = {ImageBytes()};
        t.device.SetImageBytes(kLastBlockBand, {0x11, 0x22});
    };
    const auto loadPresetFile = [](T& t) {
        t.chooser.Answer(t.Folder() + QStringLiteral("/Stage.jssh"));
        t.Command(CPresetsFeature::ID_FILE_LOAD_PRESET);
    };
    const auto presetFileOnDevice = [](T& t) {
        ASSERT_EQ(t.kept.size(), 1u);
        ExpectDataNamed(FileBytes(t.device.Image().data()), t.kept[0], "Stage");
    };
    // The device's six stored presets go to a whole-device file; the last
    // one's last block then differs on the device.
    const auto saveWholeDeviceFile = [](T& t) {
        t.chooser.Answer(t.Folder() + QStringLiteral("/car"));
        t.Command(CPresetsFeature::ID_FILE_SAVE_ALL_PRESETS);
        ASSERT_TRUE(PumpUntil([&] { return t.view->Count(WM_ALL_PRESETS_READ) > 0; }));
        ASSERT_TRUE(QFileInfo::exists(t.Folder() + QStringLiteral("/car.jsah")));
        {
            DeviceLockGuard lock(g_DeviceLock);
            for (int n = 0; n < 6; ++n)
                t.kept.push_back(FileBytes(StoredPreset(n + 1)));
        }
        t.device.SetStoredPresetBytes(6, kLastBlockBand, {0x11, 0x22});
    };
    const auto loadWholeDeviceFile = [](T& t) {
        t.chooser.Answer(t.Folder() + QStringLiteral("/car.jsah"));
        t.Command(CPresetsFeature::ID_FILE_LOAD_ALL_PRESETS);
    };
    const auto wholeDeviceFileOnDevice = [](T& t) {
        ASSERT_EQ(t.kept.size(), 6u);
        for (int n = 1; n <= 6; ++n)
            EXPECT_EQ(FileBytes(t.device.StoredPreset(n).data()),
                      t.kept[static_cast<size_t>(n - 1)])
                << "stored preset " << n;
    };
    // The current settings stored as scene 3, named "Stage"; the device's
    // scene 3 differs in its last block.
    const auto changeScene3 = [](T& t) {
        t.device.SetStoredPresetBytes(3, kLastBlockBand, {0x11, 0x22});
    };
    const auto storeScene3 = [](T& t) {
        t.user.Name(QStringLiteral("Stage"));
        t.view->Presets().LoadOrSaveScene(false, 3);
        t.kept = {ImageBytes()};
    };
    const auto scene3OnDevice = [](T& t) {
        ASSERT_EQ(t.kept.size(), 1u);
        ExpectDataNamed(FileBytes(t.device.StoredPreset(3).data()), t.kept[0], "Stage");
    };
    const auto storeScene3Frames = [] { return StoreSceneFrames(3); };
    return {
        {"PresetFile", Ending::Sigterm, 30, savePresetFile, loadPresetFile, StoreCurrentFrames,
         presetFileOnDevice},
        {"PresetFile", Ending::Sigint, 30, savePresetFile, loadPresetFile, StoreCurrentFrames,
         presetFileOnDevice},
        {"PresetFile", Ending::WindowClose, 30, savePresetFile, loadPresetFile, StoreCurrentFrames,
         presetFileOnDevice},
        {"PresetFile", Ending::CloseButton, 30, savePresetFile, loadPresetFile, StoreCurrentFrames,
         presetFileOnDevice},
        {"WholeDeviceFile", Ending::Sigterm, 8, saveWholeDeviceFile, loadWholeDeviceFile,
         StoreAllFrames, wholeDeviceFileOnDevice},
        {"WholeDeviceFile", Ending::CloseButton, 8, saveWholeDeviceFile, loadWholeDeviceFile,
         StoreAllFrames, wholeDeviceFileOnDevice},
        {"StoredScene", Ending::Sigterm, 30, changeScene3, storeScene3, storeScene3Frames,
         scene3OnDevice},
    };
}

// The device takes every frame of the transfer, in order, its master ends on,
// and it holds the transfer's data; the program ends with exit code 0. While
// the close waits, the transfer window's heading says "Closing".
TEST_P(WholeTransferTest, ReachesTheDeviceWholeBeforeTheProgramEnds) {
    Watchdog watchdog("the program did not end after the transfer");
    HoldTheClose(app.m_LinkEnvironment);
    const TransferCase& c = GetParam();
    int closingLooks = 0; // turns of the close's wait with the transfer window shown
    QStringList headings; // what its heading said then, other than "Closing"
    QTimer watch;         // at every turn of the event loop
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!view || !Transfer() || !Transfer()->IsShown() || !Transfer()->IsClosing()) return;
        ++closingLooks;
        const QString heading = Transfer()->Text()->Text();
        if (heading != CTransferWindow::ClosingHeading() && !headings.contains(heading))
            headings << heading;
    });
    const int exitCode = RunAndEnd(
        c.replyDelayMs, [&] { c.prepare(*this); }, [&] { c.start(*this); }, [&] { watch.start(0); },
        [&] { EndProgram(c.ending, app); });
    ASSERT_TRUE(reachedTransfer);
    EXPECT_TRUE(signalledMidway);
    EXPECT_EQ(exitCode, 0);
    EXPECT_GT(closingLooks, 0);
    EXPECT_EQ(headings.join(QLatin1Char('|')).toStdString(), "");
    ExpectWholeTransfer(c.frames());
    c.expectOnDevice(*this);
}

INSTANTIATE_TEST_SUITE_P(EveryTransfer, WholeTransferTest,
                         ::testing::ValuesIn(WholeTransferTest::Cases()),
                         [](const ::testing::TestParamInfo<TransferCase>& info) {
                             return std::string(info.param.name) + "At" +
                                    EndingName(info.param.ending);
                         });

// The device stops answering as the signal comes. Only the close's own
// bound ends the wait: the link's waits and the frames left with the margin
// would hold it a minute.
TEST_F(CloseDuringTransferTest, ADeviceThatStopsAnsweringHoldsTheEndOnlyUntilTheBound) {
    Watchdog watchdog("the end did not stop at its bound");
    LinkTimings& t = app.m_LinkEnvironment.timings;
    t.netReceiveTimeout = t.netReplyLimit = kOutlastsTheTest;
    // The bound is the limit: the frames left and the margin would outlast the test.
    t.closeWaitMargin = kOutlastsTheTest;
    t.closeWaitLimit = 1500;
    // The close's clock moves kStep at each of the wait's looks.
    constexpr long long kStep = 50;
    std::vector<long long> looks;
    app.m_LinkEnvironment.closeClock = [&] {
        looks.push_back(kStep * static_cast<long long>(looks.size()));
        return std::chrono::steady_clock::time_point(std::chrono::milliseconds(looks.back()));
    };
    const int exitCode = RunAndTerminate(
        8, [] {}, [&] { view->Connection().SendPresetsToDevice(kAllPresetBits); },
        [&] { device.SetSilent(true); });
    ASSERT_TRUE(reachedTransfer);
    EXPECT_TRUE(signalledMidway);
    EXPECT_EQ(exitCode, 0);
    // It waited for the device until the bound, and ended at its first look past it.
    ASSERT_FALSE(looks.empty());
    EXPECT_GE(looks.back(), t.closeWaitLimit);
    EXPECT_LT(looks.back(), t.closeWaitLimit + kStep);
    ExpectWholeDeviceTransferCutShort(SinceMark());
}

// ---------------------------------------------------------------------------
// A typed frequency still stepping towards its value when the program closes
// ---------------------------------------------------------------------------

class EndingDuringTransferTest : public CloseDuringTransferTest,
                                 public ::testing::WithParamInterface<Ending> {
protected:
    void End() { EndProgram(GetParam(), app); }
};

// 20000 typed into band 1's frequency (20 Hz): the device takes it in octave
// steps. A close of any kind while it has taken only some of them waits
// until the device holds the typed value, not one of the steps.
TEST_P(EndingDuringTransferTest, ATypedFrequencyStillSteppingArrivesWholeBeforeTheProgramEnds) {
    Watchdog watchdog("the program did not end after the step");
    HoldTheClose(app.m_LinkEnvironment);
    constexpr size_t kBand1Freq = kOutputBlockOffset;
    bool transferWindowShown = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        transferWindowShown = transferWindowShown || (view && Transfer() && Transfer()->IsShown());
    });
    // The device holds its answer to the step the close comes at until the
    // close has begun: the rest of the steps cannot go before, however late
    // a loaded machine lets this thread look.
    std::atomic<bool> ending{false};
    const int exitCode = RunAndEnd(
        30, [] {},
        [&] {
            const size_t taken = WithoutStatus(SinceMark()).size();
            ASSERT_LT(taken, writesBeforeSignal);
            device.WhenFramesTaken(static_cast<int>(writesBeforeSignal - taken),
                                   [&] { EXPECT_TRUE(Eventually([&] { return ending.load(); })); });
            ASSERT_EQ(GetU16(device.Image().data() + kBand1Freq), 20);
            view->Outputs().SelectOutput(0);
            CNumEdit* field = view->OutputPage()->Controls().Field(COutputPage::kBandFreq);
            ASSERT_NE(field, nullptr);
            field->setText(QStringLiteral("20000"));
            field->SetModified(true);
            QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
            QApplication::sendEvent(field, &out);
        },
        [&] {
            watch.start(20);
            ending = true;
        },
        [this] { End(); });
    device.WhenFramesTaken(-1, {});
    ASSERT_TRUE(reachedTransfer);
    EXPECT_TRUE(signalledMidway);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(GetU16(device.Image().data() + kBand1Freq), 20000);
    // No transfer ran: the close waited without showing the transfer window.
    EXPECT_FALSE(transferWindowShown);
}

std::string EndingParamName(const ::testing::TestParamInfo<Ending>& info) {
    return EndingName(info.param);
}

INSTANTIATE_TEST_SUITE_P(EveryEnding, EndingDuringTransferTest,
                         ::testing::Values(Ending::Sigterm, Ending::Sigint, Ending::WindowClose,
                                           Ending::CloseButton),
                         EndingParamName);

// ---------------------------------------------------------------------------
// A whole-device load, judged by the device's whole memory against the same
// load run to its end
// ---------------------------------------------------------------------------

// The close lets the device take the whole load, the current preset's name
// it ends with included: the same memory as the load run to its end. The
// transfer window stays up meanwhile, its bar moving, and says that the
// program ends once the device has the rest (which it did not say before),
// its heading and title "Closing" throughout, also once the reads of the
// stored presets' music inputs end and the writes show the window again.
TEST_F(WholeDeviceLoadTest, ClosedWithinTheBoundItLeavesTheDeviceAsTheWholeLoadDoes) {
    Watchdog watchdog("the program did not end after the load");
    ASSERT_NO_FATAL_FAILURE(MakeFileAndReference());
    HoldTheClose(app.m_LinkEnvironment);
    std::vector<int> positions; // the bar while the close waits
    int closingLooks = 0;       // of those, how many said the program is closing
    bool closingBeforeSignal = true;
    QStringList otherWords; // headings and titles other than "Closing" while closing
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!view || !Transfer() || !Transfer()->IsShown()) return;
        positions.push_back(Transfer()->Progress()->GetPos());
        closingLooks += Transfer()->IsClosing() ? 1 : 0;
    });
    // Every turn of the event loop once closing: each part of the load shows the window again.
    QTimer everyTurn;
    QObject::connect(&everyTurn, &QTimer::timeout, [&] {
        if (!view || !Transfer() || !Transfer()->IsShown() || !Transfer()->IsClosing()) return;
        for (const QString& words : {Transfer()->Text()->Text(), Transfer()->windowTitle()})
            if (words != CTransferWindow::ClosingHeading() && !otherWords.contains(words))
                otherWords << words;
    });
    const int exitCode = RunAndTerminate(
        8, [] {}, [&] { Load(); },
        [&] {
            closingBeforeSignal = !Transfer()->IsShown() || Transfer()->IsClosing();
            watch.start(100);
            everyTurn.start(0);
        });
    ASSERT_TRUE(reachedTransfer);
    EXPECT_TRUE(signalledMidway);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(MemoryDifference(device.Memory(), reference), "");
    EXPECT_TRUE(NoteGone());
    ASSERT_GE(positions.size(), 3u);
    EXPECT_LT(positions.front(), positions.back());
    EXPECT_FALSE(closingBeforeSignal);
    EXPECT_EQ(closingLooks, static_cast<int>(positions.size()));
    EXPECT_EQ(otherWords.join(QLatin1Char('|')).toStdString(), "");
}

// A second signal while the close waits ends the program at once: the
// device, slow by then, takes at most the frame under way and the next
// instead of the rest, which the note keeps for the next start.
TEST_F(WholeDeviceLoadTest, ASecondSignalEndsTheWaitAtOnce) {
    Watchdog watchdog("the second signal did not end the close's wait");
    ASSERT_NO_FATAL_FAILURE(MakeFileAndReference());
    HoldTheClose(app.m_LinkEnvironment);
    bool second = false;
    size_t framesAtSecond = 0;
    QTimer look;
    const int exitCode = RunAndEnd(
        20, [] {}, [&] { Load(); }, {},
        [&] {
            kill(getpid(), SIGTERM);
            OnceTheCloseWaits(look, view, [&] {
                second = true;
                // Each frame now takes 2 s: a close that went on waiting
                // would let the device take one after another.
                device.SetReplyDelay(2000);
                framesAtSecond = device.FrameCount();
                kill(getpid(), SIGINT);
            });
        });
    ASSERT_TRUE(reachedTransfer);
    EXPECT_EQ(exitCode, 0);
    ASSERT_TRUE(second);
    EXPECT_LE(device.FrameCount() - framesAtSecond, 2u);
    ExpectWholeDeviceTransferCutShort(SinceMark());
    EXPECT_NE(MemoryDifference(device.Memory(), reference), "");
    EXPECT_TRUE(NoteKept());
}

// The network module drops the connection while the close waits: the wait
// ends at once, without the reconnect a running program would try (after
// the program's own pause), and the note keeps the rest, which the next
// start sends again.
TEST_F(WholeDeviceLoadTest, ALinkThatFailsWhileTheCloseWaitsEndsItAtOnce) {
    Watchdog watchdog("the lost link did not end the close's wait");
    ASSERT_NO_FATAL_FAILURE(MakeFileAndReference());
    const LinkTimings timings = app.m_LinkEnvironment.timings;
    HoldTheClose(app.m_LinkEnvironment);
    app.m_LinkEnvironment.timings.netReconnectSleep = LinkTimings().netReconnectSleep;
    bool dropped = false;
    int connectionsAtDrop = -1;
    QTimer look;
    const int exitCode = RunAndEnd(
        20, [] {}, [&] { Load(); }, {},
        [&] {
            kill(getpid(), SIGTERM);
            // While the close waits (it draws meanwhile).
            OnceTheCloseWaits(look, view, [&] {
                dropped = true;
                connectionsAtDrop = server.Connections();
                device.DropConnectionNext();
            });
        });
    ASSERT_TRUE(reachedTransfer);
    EXPECT_EQ(exitCode, 0);
    ASSERT_TRUE(dropped);
    EXPECT_EQ(server.Connections(), connectionsAtDrop) << "no reconnect during the close";
    ExpectWholeDeviceTransferCutShort(SinceMark());
    ASSERT_NE(MemoryDifference(device.Memory(), reference), "");
    EXPECT_TRUE(NoteKept());
    const bool muted = device.Record(kRecordMaster)[kMasterOnByte] == 0;
    const bool shown = ShowsTheStep();
    app.m_LinkEnvironment.timings = timings;
    app.m_LinkEnvironment.closeClock = nullptr;

    ASSERT_NO_FATAL_FAILURE(StartAgain(true));
    ExpectAnsweredAsItSays(true, muted, shown);
}

// ---------------------------------------------------------------------------
// A step the program is ended in, judged against the same step run to its end
// ---------------------------------------------------------------------------

class StepReferenceTest : public WholeDeviceLoadTest {
protected:
    // The step run to its end (run, once the device's data is shown): the
    // device's memory then is the reference; the device is then as before.
    void MakeReferenceOf(const std::function<void()>& run) {
        start = device.Memory();
        StartConnected();
        ASSERT_TRUE(Settled());
        run();
        ASSERT_TRUE(Settled());
        reference = device.Memory();
        ASSERT_NE(MemoryDifference(reference, start), "");
        Restart();
        device.SetMemory(start);
        FreshProcess();
    }

    // The close ended the program, with exit code 0, rather than the rescue
    // of a close that hangs.
    static void ExpectEndedByTheClose(int exitCode, bool stillRunning) {
        EXPECT_FALSE(stillRunning)
            << "the program still ran " << kPickerCloseHangsAfterMs << " ms after it was closed";
        EXPECT_EQ(exitCode, 0);
    }

    // The window of kind W shown, if any.
    template <class W> static W* Shown() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* window = dynamic_cast<W*>(w); window && window->isVisible()) return window;
        return nullptr;
    }
};

// ---------------------------------------------------------------------------
// A recall or a store started in the scene picker
// ---------------------------------------------------------------------------

enum class PickerStep { Recall, Store };

struct PickerCase {
    PickerStep step;
    Ending ending;
};

const char* PickerStepName(PickerStep step) {
    return step == PickerStep::Recall ? "Recall" : "Store";
}

void PrintTo(const PickerCase& c, std::ostream* out) {
    *out << PickerStepName(c.step) << " at " << EndingName(c.ending);
}

// A recall of memory 4, or the window's settings stored as memory 3 under
// the name "Stage", clicked in the scene picker, which stays open and which
// the rest of the window waits for. The program's close works there as
// during any other transfer: the picker ends with it, the transfer window
// says "Closing" over the rest of the step, the device takes that rest, and
// the program ends with exit code 0, the device's whole memory that of the
// step run to its end.
class PickerStepTest : public StepReferenceTest, public ::testing::WithParamInterface<PickerCase> {
protected:
    bool IsRecall() const { return GetParam().step == PickerStep::Recall; }
    int PickerButton() const {
        return IsRecall() ? CTopBar::IDC_SCENE_LOAD : CTopBar::IDC_SCENE_STORE;
    }
    int Memory() const { return IsRecall() ? 4 : 3; }

    // The memory clicked in the open picker; a store's name prompt answered.
    void ClickTheMemory(CScenePickerDialog& picker) {
        if (!IsRecall()) user.Name(QStringLiteral("Stage"));
        picker.SceneButton(Memory())->click();
    }

    // The step run to its end, the picker played by the test's script.
    void MakeReference() {
        MakeReferenceOf([this] {
            user.Then<CScenePickerDialog>([this](CScenePickerDialog& p) {
                ClickTheMemory(p);
                p.CloseButton()->click();
            });
            view->TopBar().StateButton(PickerButton())->click();
            ASSERT_TRUE(user.steps.empty());
        });
    }

    static CScenePickerDialog* OpenPicker() { return Shown<CScenePickerDialog>(); }

    // The device, on its side, holds the answer to the step's frame it has
    // just taken until the close has begun (kEventWaitMs at most): the
    // program is ended midway through the step on cue, however loaded the
    // machine.
    void HoldTheAnswerUntilTheClose() {
        heldMidway = true;
        EXPECT_TRUE(Eventually([this] { return closeBegun.load(); }));
    }

    // The program from its start; once it shows the device's data, the
    // picker opened from the top bar as the user opens it (no script: the
    // program's own picker, the window waiting for it), the memory clicked
    // in it, and once the device holds the step's fifth frame the program
    // ended as the case says. A close that leaves the program running is
    // ended after the close's longest wait (and said). The exit code.
    int RunInThePickerAndEnd() {
        const ctl::ModalScript script = ctl::SetModalScript({});
        const size_t first = device.FrameCount();
        QTimer watch;  // at every turn of the event loop, once ended
        QTimer rescue; // a close that does not end the program
        rescue.setSingleShot(true);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (view && Seam(*view).CloseWait().IsClosing()) closeBegun = true;
            if (!view || !Transfer() || !Transfer()->IsShown() || !Transfer()->IsClosing()) return;
            ++closingLooks;
            pickerWhileClosing = pickerWhileClosing || (picker && picker->isVisible());
            for (const QString& words : {Transfer()->Text()->Text(), Transfer()->windowTitle()})
                if (words != CTransferWindow::ClosingHeading() && !otherWords.contains(words))
                    otherWords << words;
        });
        QObject::connect(&rescue, &QTimer::timeout, [&] {
            stillRunning = true;
            closeBegun = true;
            if (picker) picker->reject();
            QCoreApplication::exit(0);
        });
        QTimer::singleShot(0, [&] {
            reachedTransfer =
                PumpUntil([&] { return view && DataShown(view) && NamesSentBack(first) >= 2; }) &&
                Settled();
            if (!reachedTransfer) {
                app.MainFrame()->close();
                return;
            }
            device.SetReplyDelay(30);
            Mark();
            // Runs in the open picker.
            QTimer::singleShot(0, [&] {
                picker = OpenPicker();
                if (!picker) {
                    ADD_FAILURE() << "no picker open";
                    QCoreApplication::exit(1);
                    return;
                }
                // The rest of the window waits for the picker: a click on the
                // top bar's Recall button opens no second one.
                EXPECT_FALSE(view->isEnabled());
                CStateButton* other = view->TopBar().StateButton(CTopBar::IDC_SCENE_LOAD);
                QWindow* window = app.MainFrame()->windowHandle();
                QTest::mouseClick(
                    window, Qt::LeftButton, {},
                    window->mapFromGlobal(other->mapToGlobal(other->rect().center())));
                EXPECT_EQ(OpenPicker(), picker.data());
                // A store's name prompt is the test's to answer.
                ctl::SetModalScript(script);
                device.WhenFramesTaken(static_cast<int>(writesBeforeSignal),
                                       [this] { HoldTheAnswerUntilTheClose(); });
                SuspendWorker();
                ClickTheMemory(*picker);
                ResumeWorker();
                reachedTransfer = PumpUntil([&] { return heldMidway.load(); });
                signalledMidway = reachedTransfer && Seam(*view).QueuedCount() > 0;
                watch.start(0);
                rescue.start(kPickerCloseHangsAfterMs);
                EndProgram(GetParam().ending, app);
            });
            view->TopBar().StateButton(PickerButton())->click();
        });
        return RunTheProgram([&] {
            closeBegun = true;
            device.WhenFramesTaken(-1, {});
            watch.stop();
            rescue.stop();
            ctl::SetModalScript(script);
        });
    }

    QPointer<CScenePickerDialog> picker;
    std::atomic<bool> heldMidway{false}; // the device holds the answer to a frame of the step
    std::atomic<bool> closeBegun{false}; // and lets it go from then on
    int closingLooks = 0;                // turns of the close's wait with "Closing" shown
    bool pickerWhileClosing = false;     // the picker still shown then
    QStringList otherWords;              // headings and titles other than "Closing" then
    bool stillRunning = false;           // the close did not end the program
};

TEST_P(PickerStepTest, TheCloseEndsThePickerAndTheDeviceTakesTheWholeStep) {
    Watchdog watchdog("the close did not end the picker and the program");
    ASSERT_NO_FATAL_FAILURE(MakeReference());
    HoldTheClose(app.m_LinkEnvironment);
    const int exitCode = RunInThePickerAndEnd();
    ASSERT_TRUE(reachedTransfer);
    EXPECT_TRUE(signalledMidway);
    ExpectEndedByTheClose(exitCode, stillRunning);
    EXPECT_GT(closingLooks, 0);
    EXPECT_FALSE(pickerWhileClosing) << "the picker stayed open over the close";
    EXPECT_EQ(otherWords.join(QLatin1Char('|')).toStdString(), "");
    EXPECT_EQ(MemoryDifference(device.Memory(), reference), "");
    EXPECT_EQ(device.Record(kRecordMaster)[kMasterOnByte], 1);
    EXPECT_TRUE(NoteGone());
}

std::vector<PickerCase> PickerCases() {
    std::vector<PickerCase> cases;
    for (PickerStep step : {PickerStep::Recall, PickerStep::Store})
        for (Ending ending :
             {Ending::CloseButton, Ending::WindowClose, Ending::Sigterm, Ending::Sigint})
            cases.push_back({step, ending});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryEnding, PickerStepTest, ::testing::ValuesIn(PickerCases()),
                         [](const ::testing::TestParamInfo<PickerCase>& info) {
                             return std::string(PickerStepName(info.param.step)) + "At" +
                                    EndingName(info.param.ending);
                         });

// ---------------------------------------------------------------------------
// The program's boxes as the user sees them, and its close
// ---------------------------------------------------------------------------

// The program runs with its boxes as the user sees them: no responder
// answers them. The case ends it; a close that leaves it running is ended
// after the close's longest wait, so that the test names that fault rather
// than meet its time limit.
// Every way the user ends the program, the close button first.
constexpr Ending kUsersEndings[] = {Ending::CloseButton, Ending::WindowClose, Ending::Sigterm,
                                    Ending::Sigint};

class UnansweredBoxTest : public StepReferenceTest, public ::testing::WithParamInterface<Ending> {
protected:
    // Until the window shows the device's data and the link is at rest;
    // else the program is closed.
    bool DevicesDataShown() {
        reachedTransfer =
            PumpUntil([&] { return view && DataShown(view) && NamesSentBack(0) >= 2; }) &&
            Settled();
        if (!reachedTransfer) app.MainFrame()->close();
        return reachedTransfer;
    }

    // The program from its start: once the window's loop runs, look every
    // few milliseconds until the program ends, and begin, once. The exit
    // code.
    int RunAsTheUserSees(const std::function<void()>& begin, const std::function<void()>& look) {
        const CMessageBox::Responder responder = CMessageBox::SetResponder({});
        QTimer watch;
        QTimer rescue;
        rescue.setSingleShot(true);
        rescue_ = &rescue;
        QObject::connect(&watch, &QTimer::timeout, look);
        QObject::connect(&rescue, &QTimer::timeout, [this] {
            stillRunning = true;
            if (rescued) rescued();
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = dynamic_cast<CMessageBox*>(w); box && box->isVisible())
                    box->Withdraw();
            QCoreApplication::exit(0);
        });
        QTimer::singleShot(0, [&] {
            watch.start(5);
            begin();
        });
        return RunTheProgram([&] {
            watch.stop();
            rescue.stop();
            rescue_ = nullptr;
            rescued = nullptr;
            CMessageBox::SetResponder(responder);
        });
    }

    // Ends the program as the case says; its end is waited for from then on.
    void EndAsTheCaseSays() {
        rescue_->start(kPickerCloseHangsAfterMs);
        EndProgram(GetParam(), app);
    }

    // A look for the question (an open box isIt takes for it): the first
    // time one is open, atEnd runs and the program is ended as the case says.
    // Counts the questions seen open before the close, and notes one still
    // open once the close waits.
    void LookForTheQuestion(const std::function<bool(const CMessageBox&)>& isIt,
                            const std::function<void()>& atEnd = {}) {
        CMessageBox* question = Shown<CMessageBox>();
        if (question && !isIt(*question)) question = nullptr;
        if (view && Seam(*view).CloseWait().IsClosing()) {
            questionWhileClosing = questionWhileClosing || question;
            return;
        }
        if (!question || question == asked) return;
        asked = question;
        if (++questions > 1) return;
        if (atEnd) atEnd();
        EndAsTheCaseSays();
    }

    std::function<void()> rescued;     // runs first when the close left the program running
    bool stillRunning = false;         // the close did not end the program
    QPointer<CMessageBox> asked;       // the last question seen open
    int questions = 0;                 // questions seen open before the close
    bool questionWhileClosing = false; // one still open once the close waits

private:
    QTimer* rescue_ = nullptr;
};

// ---------------------------------------------------------------------------
// A store that waits for a hung disk, its question open
// ---------------------------------------------------------------------------

// The window's settings stored as memory 3 under the name "Stage" while the
// disk holds the note's syncs: past the gate's time the question asks whether
// the store goes on without its note, the rest of the window waiting for it.
// The program's close works there as during any transfer: the question ends
// with it, unanswered, and is not asked again; the close waits for the
// device, whose store the disk lets go once it takes the note meanwhile, and
// the program ends with exit code 0, the device's whole memory that of the
// store run to its end.
class DiskQuestionCloseTest : public UnansweredBoxTest {
protected:
    void StoreScene3() {
        user.Name(QStringLiteral("Stage"));
        view->Presets().LoadOrSaveScene(false, 3);
    }
};

TEST_P(DiskQuestionCloseTest, TheCloseEndsTheQuestionAndTheDeviceTakesTheWholeStore) {
    Watchdog watchdog("the close did not end the question and the program");
    ASSERT_NO_FATAL_FAILURE(MakeReferenceOf([this] { StoreScene3(); }));
    HoldTheClose(app.m_LinkEnvironment);
    app.m_LinkEnvironment.timings.noteGateLimit = 500;
    std::optional<FileSyncHold> disk;
    QTimer look;
    rescued = [&] { disk->Release(); };
    const int exitCode = RunAsTheUserSees(
        [&] {
            if (!DevicesDataShown()) return;
            Mark();
            disk.emplace();
            StoreScene3();
        },
        [&] {
            LookForTheQuestion([](const CMessageBox&) { return true; },
                               // Once the close waits for the device, the disk takes the note.
                               [&] { OnceTheCloseWaits(look, view, [&] { disk->Release(); }); });
        });
    ASSERT_TRUE(reachedTransfer);
    ExpectEndedByTheClose(exitCode, stillRunning);
    EXPECT_EQ(questions, 1);
    EXPECT_FALSE(questionWhileClosing) << "the question stayed open over the close";
    ExpectFramesStartWith(SinceMark(), StoreSceneFrames(3));
    EXPECT_EQ(MemoryDifference(device.Memory(), reference), "");
    EXPECT_TRUE(NoteGone());
}

INSTANTIATE_TEST_SUITE_P(EveryEnding, DiskQuestionCloseTest, ::testing::ValuesIn(kUsersEndings),
                         EndingParamName);

// ---------------------------------------------------------------------------
// The question at the next connection, open
// ---------------------------------------------------------------------------

// A load killed midway; the next start shows the note's data and its first
// connection asks whether the load goes to the device again. The program's
// close works there as during a transfer: the question ends with it,
// unanswered, before the close waits; nothing is written to the device, the
// note stays as it was, byte for byte, and the program ends with exit code
// 0. The start after it asks again.
using ConnectionQuestionCloseTest = UnansweredBoxTest;

TEST_P(ConnectionQuestionCloseTest, TheCloseEndsTheQuestionUnansweredAndTheNextStartAsksAgain) {
    Watchdog watchdog("the close did not end the question and the program");
    ASSERT_NO_FATAL_FAILURE(KillALoadMidway());
    FreshProcess();
    device.SetReplyDelay(0);
    HoldTheClose(app.m_LinkEnvironment);
    const size_t first = device.FrameCount();
    const auto isIt = [](const CMessageBox& box) {
        return box.Text().startsWith(QStringLiteral("A whole-device file load was cut short."));
    };
    bool questionAtStop = false; // still open once the close stops the link
    const int exitCode = RunAsTheUserSees(
        [&] {
            view->Connection().SetStepObserver([&](CConnectionFeature::ShutdownStep step, bool) {
                const CMessageBox* open = Shown<CMessageBox>();
                if (step == CConnectionFeature::ShutdownStep::StopIo)
                    questionAtStop = open && isIt(*open);
            });
        },
        [&] { LookForTheQuestion(isIt); });
    ExpectEndedByTheClose(exitCode, stillRunning);
    EXPECT_EQ(questions, 1);
    EXPECT_FALSE(questionWhileClosing) << "the question stayed open over the close";
    EXPECT_FALSE(questionAtStop) << "the question was still open when the link stopped";
    const std::vector<sim::SeenFrame> since = device.SeenSince(first);
    EXPECT_EQ(std::count_if(since.begin(), since.end(),
                            [](const sim::SeenFrame& f) { return f.command == 0xA1; }),
              0);
    EXPECT_EQ(MemoryDifference(device.Memory(), cut), "");
    EXPECT_EQ(NoteBytes(), kept);

    ASSERT_NO_FATAL_FAILURE(StartAgain(true));
    ExpectAnsweredAsItSays(true, true);
}

INSTANTIATE_TEST_SUITE_P(EveryEnding, ConnectionQuestionCloseTest,
                         ::testing::ValuesIn(kUsersEndings), EndingParamName);

// ---------------------------------------------------------------------------
// A message that would come while the close waits
// ---------------------------------------------------------------------------

// A whole-device store whose lock password GBK cannot hold (the device's
// bytes 0x80 0x31 0x32 read as U+FFFD): its texts are packed once the stored
// presets' music inputs are read, and the program is ended while the device
// holds its answer to the first of those reads. The refusal comes while the
// close waits for the device: no box opens to wait for the user (its words
// go to stderr), the device takes the whole store, and the program ends with
// exit code 0.
using RefusedWhileClosingTest = UnansweredBoxTest;

TEST_P(RefusedWhileClosingTest, NoBoxHoldsTheCloseAndTheDeviceTakesTheWholeStore) {
    Watchdog watchdog("a box held the close");
    HoldTheClose(app.m_LinkEnvironment);
    std::atomic<bool> heldMidway{false}; // the device holds its answer to the first read
    std::atomic<bool> closeBegun{false}; // and lets it go from then on
    QStringList shownWhileClosing;       // boxes open once the close waits
    rescued = [&] { closeBegun = true; };
    ::testing::internal::CaptureStderr();
    const int exitCode = RunAsTheUserSees(
        [&] {
            if (!DevicesDataShown()) return;
            view->Data()->SetLockPassword("\xEF\xBF\xBD"
                                          "12");
            g_StateFlags[kFlagDataLocked] = 1;
            Mark();
            device.WhenFrameTaken(
                [](const sim::SeenFrame& f) {
                    return f.command == 0xA2 && f.group == kGroupMusic && f.slot == 1;
                },
                [&] {
                    heldMidway = true;
                    EXPECT_TRUE(Eventually([&] { return closeBegun.load(); }));
                });
            view->Connection().SendPresetsToDevice(kAllPresetBits);
            reachedTransfer = PumpUntil([&] { return heldMidway.load(); });
            EndAsTheCaseSays();
        },
        [&] {
            if (!view || !Seam(*view).CloseWait().IsClosing()) return;
            closeBegun = true;
            if (CMessageBox* box = Shown<CMessageBox>();
                box && !shownWhileClosing.contains(box->Text()))
                shownWhileClosing << box->Text();
        });
    const std::string said = ::testing::internal::GetCapturedStderr();
    closeBegun = true;
    device.WhenFrameTaken({}, {});
    ASSERT_TRUE(reachedTransfer);
    ExpectEndedByTheClose(exitCode, stillRunning);
    EXPECT_EQ(shownWhileClosing.join(QLatin1Char('|')).toStdString(), "");
    EXPECT_NE(said.find("lumara: Invalid characters!\n"), std::string::npos) << said;
    ExpectWholeTransfer(ReadTailsThenStoreAllFrames());
}

INSTANTIATE_TEST_SUITE_P(EveryEnding, RefusedWhileClosingTest, ::testing::ValuesIn(kUsersEndings),
                         EndingParamName);

// A link too slow for the close's bound: the program ends with the load cut
// short and keeps its note; the next start shows the file's data, and its
// first connection asks about the load.
class UnfinishedLoadTest : public WholeDeviceLoadTest,
                           public ::testing::WithParamInterface<bool> {};

TEST_P(UnfinishedLoadTest, AtACloseTooSlowForTheBoundTheNextStartAsks) {
    Watchdog watchdog("the program did not end at the close's bound");
    ASSERT_NO_FATAL_FAILURE(MakeFileAndReference());
    app.m_LinkEnvironment.timings.closeWaitLimit = 300;
    const int exitCode = RunAndTerminate(
        20, [] {}, [&] { Load(); });
    ASSERT_TRUE(reachedTransfer);
    EXPECT_EQ(exitCode, 0);
    ExpectWholeDeviceTransferCutShort(SinceMark());
    ASSERT_NE(MemoryDifference(device.Memory(), reference), "");
    EXPECT_TRUE(NoteKept());
    const bool muted = device.Record(kRecordMaster)[kMasterOnByte] == 0;
    const bool shown = ShowsTheStep();
    app.m_LinkEnvironment.timings.closeWaitLimit = 20000;

    ASSERT_NO_FATAL_FAILURE(StartAgain(GetParam()));
    ExpectAnsweredAsItSays(GetParam(), muted, shown);
}

// Killed mid-load (as a power loss would end it): the note written when the
// load began is all the next start has.
TEST_P(UnfinishedLoadTest, AfterAKillMidLoadTheNextStartAsks) {
    Watchdog watchdog("the program's end never returned");
    ASSERT_NO_FATAL_FAILURE(MakeFileAndReference());
    ASSERT_NO_FATAL_FAILURE(KillMidLoad());
    EXPECT_EQ(device.Record(kRecordMaster)[kMasterOnByte], 0); // muted by the load
    ASSERT_TRUE(NoteKept());

    ASSERT_NO_FATAL_FAILURE(StartAgain(GetParam()));
    ExpectAnsweredAsItSays(GetParam(), true);
}

INSTANTIATE_TEST_SUITE_P(YesAndNo, UnfinishedLoadTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Yes" : "No");
                         });

} // namespace
