// A logout (SIGTERM), Ctrl+C or the window manager's close while a transfer
// goes to a slow device: the program, as it runs, lets the device answer the
// whole transfer before the link closes, so the device is left with every
// block and its master on, and ends with exit code 0; a device that stops
// answering meanwhile holds the end only until the wait's bound.
#include "tests/app/PresetTestSupport.h"

#include "controls/GradientProgressCtrl.h"
#include "controls/NumEdit.h"
#include "features/presets/PresetsFeature.h"
#include "link/PresetTransfers.h"
#include "pages/output/OutputControls.h"
#include "pages/output/OutputPage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFocusEvent>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <cstring>

#include <unistd.h>

namespace {

// Output 11's first band in a preset block: the transfer's last block.
constexpr size_t kLastBlockBand = kOutputBlockOffset + 11 * kOutputBlockSize + 2;

class CloseDuringTransferTest : public PresetTest {
protected:
    // Runs the program. Once it shows the device's data, prepare runs; then
    // the device's replies slow to delayMs, transfer starts a transfer, and
    // after its first frames SIGTERM comes from outside (atSignal runs just
    // before). The program's exit code.
    int RunAndTerminate(int delayMs, const std::function<void()>& prepare,
                        const std::function<void()>& transfer,
                        const std::function<void()>& atSignal = {}) {
        return RunAndEnd(delayMs, prepare, transfer, atSignal, [] { kill(getpid(), SIGTERM); });
    }
    // The same, ended by end instead of SIGTERM.
    int RunAndEnd(int delayMs, const std::function<void()>& prepare,
                  const std::function<void()>& transfer, const std::function<void()>& atSignal,
                  const std::function<void()>& end) {
        QTimer::singleShot(0, [&] {
            reachedTransfer =
                PumpUntil([&] { return view && DataShown(view) && NamesSentBack(0) >= 2; },
                          20000) &&
                Settled();
            if (reachedTransfer) {
                prepare();
                reachedTransfer = Settled();
            }
            if (reachedTransfer) {
                device.SetReplyDelay(delayMs);
                Mark();
                // Parked meanwhile, so the transfer's frames come first.
                SuspendWorker();
                transfer();
                ResumeWorker();
                // A few writes, then the signal.
                reachedTransfer = PumpUntil([&] { return WithoutStatus(SinceMark()).size() >= 5; });
                signalledMidway = reachedTransfer && !Settled(0);
            }
            if (atSignal) atSignal();
            sinceSignal.start();
            end();
        });
        char name[] = "lumara";
        char* argv[] = {name, nullptr};
        const int exitCode = app.Run(1, argv);
        msToExit = sinceSignal.elapsed();
        // The view went with the program.
        ShellTest::view = view = nullptr;
        return exitCode;
    }

    QString Folder() {
        QDir(dir.path()).mkpath(QStringLiteral("files"));
        return QDir(dir.path()).filePath(QStringLiteral("files"));
    }
    void Command(int id) { view->SendMessage(WM_COMMAND, static_cast<WPARAM>(id), 0); }
    static std::vector<uint8_t> ImageBytes() {
        DeviceLockGuard lock(g_DeviceLock);
        return FileBytes(g_ParamImage);
    }
    // The device took the transfer's frames in order and its master is on.
    void ExpectWholeTransfer(const std::vector<FrameWant>& frames) {
        ExpectFramesStartWith(SinceMark(), frames);
        EXPECT_EQ(device.Record(kRecordMaster)[kMasterOnByte], 1);
    }

    bool reachedTransfer = false;
    bool signalledMidway = false;
    QElapsedTimer sinceSignal;
    qint64 msToExit = -1;
};

// How the program is ended: from outside, or by the window manager's close.
enum class Ending { Sigterm, Sigint, WindowClose };

class EndingDuringTransferTest : public CloseDuringTransferTest,
                                 public ::testing::WithParamInterface<Ending> {
protected:
    void End() {
        switch (GetParam()) {
        case Ending::Sigterm:
            kill(getpid(), SIGTERM);
            break;
        case Ending::Sigint:
            kill(getpid(), SIGINT);
            break;
        case Ending::WindowClose:
            app.MainFrame()->close();
            break;
        }
    }
};

TEST_P(EndingDuringTransferTest, ASinglePresetFileLoadReachesTheDeviceWholeBeforeTheProgramEnds) {
    Watchdog watchdog(60);
    std::vector<uint8_t> file;
    const int exitCode = RunAndEnd(
        30,
        [&] {
            // The current settings go to a file; the device's last block then
            // differs from it, so only a whole load makes them equal.
            chooser.Answer(Folder() + QStringLiteral("/Stage"));
            Command(CPresetsFeature::ID_FILE_SAVE_PRESET);
            file = ImageBytes();
            device.SetImageBytes(kLastBlockBand, {0x11, 0x22});
        },
        [&] {
            chooser.Answer(Folder() + QStringLiteral("/Stage.jssh"));
            Command(CPresetsFeature::ID_FILE_LOAD_PRESET);
        },
        {}, [this] { End(); });
    ASSERT_TRUE(reachedTransfer);
    EXPECT_TRUE(signalledMidway);
    EXPECT_EQ(exitCode, 0);
    ExpectWholeTransfer(StoreCurrentFrames());
    const std::vector<uint8_t> onDevice = FileBytes(device.Image().data());
    ASSERT_EQ(onDevice.size(), file.size());
    EXPECT_TRUE(std::equal(onDevice.begin() + 16, onDevice.end(), file.begin() + 16));
    EXPECT_EQ(FieldToString(device.Image().data(), 16), "Stage");
}

std::string EndingName(const ::testing::TestParamInfo<Ending>& info) {
    const char* const names[] = {"SIGTERM", "SIGINT", "WindowClose"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(EveryEnding, EndingDuringTransferTest,
                         ::testing::Values(Ending::Sigterm, Ending::Sigint, Ending::WindowClose),
                         EndingName);

TEST_F(CloseDuringTransferTest, AWholeDeviceFileLoadReachesTheDeviceWholeBeforeTheProgramEnds) {
    Watchdog watchdog(90);
    std::vector<std::vector<uint8_t>> presets;
    const int exitCode = RunAndTerminate(
        8,
        [&] {
            chooser.Answer(Folder() + QStringLiteral("/car"));
            Command(CPresetsFeature::ID_FILE_SAVE_ALL_PRESETS);
            ASSERT_TRUE(PumpUntil([&] { return view->Count(WM_ALL_PRESETS_READ) > 0; }, 30000));
            ASSERT_TRUE(QFileInfo::exists(Folder() + QStringLiteral("/car.jsah")));
            {
                DeviceLockGuard lock(g_DeviceLock);
                for (int n = 0; n < 6; ++n)
                    presets.push_back(FileBytes(g_PcPresets[n]));
            }
            // The last preset's last block differs on the device.
            device.SetStoredPresetBytes(6, kLastBlockBand, {0x11, 0x22});
        },
        [&] {
            chooser.Answer(Folder() + QStringLiteral("/car.jsah"));
            Command(CPresetsFeature::ID_FILE_LOAD_ALL_PRESETS);
        });
    ASSERT_TRUE(reachedTransfer);
    EXPECT_TRUE(signalledMidway);
    EXPECT_EQ(exitCode, 0);
    ExpectWholeTransfer(StoreAllFrames());
    ASSERT_EQ(presets.size(), 6u);
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(FileBytes(device.StoredPreset(n).data()), presets[static_cast<size_t>(n - 1)])
            << n;
}

TEST_F(CloseDuringTransferTest, AStoredSceneReachesTheDeviceWholeBeforeTheProgramEnds) {
    Watchdog watchdog(60);
    std::vector<uint8_t> image;
    const int exitCode = RunAndTerminate(
        30,
        [&] {
            device.SetStoredPresetBytes(3, kLastBlockBand, {0x11, 0x22});
        },
        [&] {
            user.Name(QStringLiteral("Stage"));
            view->Presets().LoadOrSaveScene(false, 3);
            image = ImageBytes();
        });
    ASSERT_TRUE(reachedTransfer);
    EXPECT_TRUE(signalledMidway);
    EXPECT_EQ(exitCode, 0);
    ExpectWholeTransfer(StoreSceneFrames(3));
    std::vector<uint8_t> stored = FileBytes(device.StoredPreset(3).data());
    EXPECT_EQ(FieldToString(stored.data(), 16), "Stage");
    ASSERT_EQ(stored.size(), image.size());
    EXPECT_TRUE(std::equal(stored.begin() + 16, stored.end(), image.begin() + 16));
}

// The device stops answering as the signal comes. The link itself, and the
// remaining frames with the margin, would wait far longer; the close waits
// no longer than its limit.
TEST_F(CloseDuringTransferTest, ADeviceThatStopsAnsweringHoldsTheEndOnlyUntilTheBound) {
    Watchdog watchdog(90);
    LinkTimings& t = app.m_LinkEnvironment.timings;
    t.netReceiveTimeout = 30000;
    t.netReplyLimit = 30000;
    t.closeWaitMargin = 10000;
    t.closeWaitLimit = 1500;
    const int exitCode = RunAndTerminate(
        8, [] {}, [&] { view->Connection().SendAllPresetsToDevice(); },
        [&] { device.SetSilent(true); });
    ASSERT_TRUE(reachedTransfer);
    EXPECT_TRUE(signalledMidway);
    EXPECT_EQ(exitCode, 0);
    EXPECT_GE(msToExit, t.closeWaitLimit - 100);
    EXPECT_LT(msToExit, t.closeWaitLimit + 2000);
    // The device never had the rest.
    EXPECT_LT(WithoutStatus(SinceMark()).size(), StoreAllFrames().size());
}

// ---------------------------------------------------------------------------
// A typed frequency still stepping towards its value when the program closes
// ---------------------------------------------------------------------------

// 20000 typed into band 1's frequency (20 Hz): the device takes it in octave
// steps. A close of any kind 50 ms later waits until the device holds the
// typed value, not one of the steps.
TEST_P(EndingDuringTransferTest, ATypedFrequencyStillSteppingArrivesWholeBeforeTheProgramEnds) {
    Watchdog watchdog(60);
    constexpr size_t kBand1Freq = kOutputBlockOffset;
    const int exitCode = RunAndEnd(
        30, [] {},
        [&] {
            ASSERT_EQ(GetU16(device.Image().data() + kBand1Freq), 20);
            view->Outputs().SelectOutput(0);
            CNumEdit* field = view->OutputPage()->Controls().Field(COutputPage::kBandFreq);
            ASSERT_NE(field, nullptr);
            field->setText(QStringLiteral("20000"));
            field->SetModified(true);
            QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
            QApplication::sendEvent(field, &out);
        },
        [] { QThread::msleep(50); }, [this] { End(); });
    ASSERT_TRUE(reachedTransfer);
    EXPECT_TRUE(signalledMidway);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(GetU16(device.Image().data() + kBand1Freq), 20000);
}

// ---------------------------------------------------------------------------
// A whole-device load, judged by the device's whole memory against the same
// load run to its end
// ---------------------------------------------------------------------------

class WholeDeviceLoadTest : public CloseDuringTransferTest {
protected:
    void SetUp() override {
        CloseDuringTransferTest::SetUp();
        app.m_LinkEnvironment.noteFolder = NoteFolder();
    }
    std::string NoteFolder() const { return dir.filePath(QStringLiteral("state")).toStdString(); }
    QString File() { return Folder() + QStringLiteral("/car.jsah"); }
    bool NoteKept() const {
        return QFileInfo::exists(QString::fromStdString(NoteFolder()) +
                                 QStringLiteral("/unfinished-transfer"));
    }
    void Load() {
        chooser.Answer(File());
        Command(CPresetsFeature::ID_FILE_LOAD_ALL_PRESETS);
    }
    static void Rename(sim::SimDevice& d, const char* name) {
        std::vector<uint8_t> field(16, 0);
        std::copy(name, name + std::strlen(name), field.begin());
        d.SetImageBytes(0, field);
    }
    // What a new process starts with: nothing of an earlier run but its files.
    static void FreshProcess() {
        ResetShellGlobals();
        DeviceLockGuard lock(g_DeviceLock);
        std::memset(g_ParamImage, 0, sizeof g_ParamImage);
        std::memset(g_PcPresets, 0, sizeof g_PcPresets);
    }
    // A whole-device file of the device as it runs "Stage"; then the device
    // runs "Old" and every stored preset of it differs from the file's, so
    // that the load rewrites each. The device's memory after the load ran
    // to its end is the reference.
    void MakeFileAndReference() {
        Rename(device, "Stage");
        StartConnected();
        ASSERT_TRUE(Settled());
        chooser.Answer(Folder() + QStringLiteral("/car"));
        Command(CPresetsFeature::ID_FILE_SAVE_ALL_PRESETS);
        ASSERT_TRUE(PumpUntil([&] { return view->Count(WM_ALL_PRESETS_READ) > 0; }, 30000));
        ASSERT_TRUE(Settled());
        Restart();
        Rename(device, "Old");
        MakeStoredPresetsDistinct(device, 0x80);
        start = device.Memory();
        // A session that has not read the device's stored presets loads the file.
        FreshProcess();
        StartConnected();
        ASSERT_TRUE(Settled());
        Load();
        ASSERT_TRUE(Settled());
        reference = device.Memory();
        Restart();
        // The file differs from the device in every stored preset and in the name.
        for (int n = 0; n < kStoredPresetCount; ++n)
            ASSERT_NE(start.presets[static_cast<size_t>(n)],
                      reference.presets[static_cast<size_t>(n)]);
        ASSERT_EQ(FieldToString(reference.image.data(), 16), "Stage");
        // What the file does not hold of a music input stays the device's.
        for (int n = 0; n < kStoredPresetCount; ++n)
            for (int i = 0; i < kMusicInputCount; ++i) {
                const size_t tail = kMusicBlockOffset + kMusicBlockSize * i + kFileMusicBytes;
                const auto& want = start.presets[static_cast<size_t>(n)];
                const auto& got = reference.presets[static_cast<size_t>(n)];
                ASSERT_TRUE(std::equal(
                    want.begin() + static_cast<long>(tail),
                    want.begin() + static_cast<long>(tail + kMusicBlockSize - kFileMusicBytes),
                    got.begin() + static_cast<long>(tail)))
                    << "stored preset " << n + 1 << " music input " << i;
            }
        device.SetMemory(start);
        FreshProcess();
    }
    // The program starts again as a new process would: with nothing but the
    // note of the last run; its first connection asks, answered yes or no.
    void StartAgain(bool yes) {
        FreshProcess();
        device.SetReplyDelay(0);
        boxes.clear();
        answer = [yes](const CMessageBox::Shown& box) {
            return box.buttons.size() == 2 && !yes ? CMessageBox::Action::Cancel
                                                   : CMessageBox::Action::Ok;
        };
        Start();
        ASSERT_TRUE(PumpUntil([&] { return DataShown(view); }, 20000));
        ASSERT_TRUE(Settled());
    }
    // The question names the cut load; YES leaves the device as the load run
    // to its end would, NO as the cut left it, but with its master on.
    // mutedByCut: the cut came after the load had muted the device's outputs.
    void ExpectAnsweredAsItSays(bool yes, bool mutedByCut) {
        const std::string question = "A whole-device file load was cut short.\n" + KeptFrom() +
                                     "\nSend it to the device again?\n(NO: keep the device's "
                                     "data as it is)";
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(BoxTexts()[0], question);
        if (yes) {
            EXPECT_EQ(MemoryDifference(device.Memory(), reference), "");
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{question});
        } else if (mutedByCut) {
            EXPECT_NE(MemoryDifference(device.Memory(), reference), "");
            EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                                      question, "The last data transfer did not complete; "
                                                "the master is switched back as it was."}));
        } else {
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{question});
        }
        EXPECT_EQ(device.Record(kRecordMaster)[kMasterOnByte], 1);
        EXPECT_FALSE(NoteKept());
        EXPECT_FALSE(view->Session().Backlog().HasLeftovers());
    }

    sim::DeviceMemory start, reference;
};

// The close lets the device take the whole load, the current preset's name
// it ends with included: the same memory as the load run to its end. The
// transfer window stays up meanwhile, its bar moving.
TEST_F(WholeDeviceLoadTest, ClosedWithinTheBoundItLeavesTheDeviceAsTheWholeLoadDoes) {
    Watchdog watchdog(120);
    ASSERT_NO_FATAL_FAILURE(MakeFileAndReference());
    std::vector<int> positions; // the bar while the close waits
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (view && Transfer() && Transfer()->IsShown())
            positions.push_back(Transfer()->Progress()->GetPos());
    });
    const int exitCode = RunAndTerminate(
        8, [] {}, [&] { Load(); }, [&] { watch.start(100); });
    ASSERT_TRUE(reachedTransfer);
    EXPECT_TRUE(signalledMidway);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(MemoryDifference(device.Memory(), reference), "");
    EXPECT_FALSE(NoteKept());
    ASSERT_GE(positions.size(), 3u);
    EXPECT_LT(positions.front(), positions.back());
}

// A second signal while the close waits ends the program at once: the
// device has not had the rest, which the note keeps for the next start.
TEST_F(WholeDeviceLoadTest, ASecondSignalEndsTheWaitAtOnce) {
    Watchdog watchdog(120);
    ASSERT_NO_FATAL_FAILURE(MakeFileAndReference());
    QElapsedTimer sinceSecond;
    const int exitCode = RunAndEnd(
        20, [] {}, [&] { Load(); }, {},
        [&] {
            kill(getpid(), SIGTERM);
            QTimer::singleShot(300, [&] {
                sinceSecond.start();
                kill(getpid(), SIGINT);
            });
        });
    ASSERT_TRUE(reachedTransfer);
    EXPECT_EQ(exitCode, 0);
    ASSERT_TRUE(sinceSecond.isValid());
    EXPECT_LT(sinceSecond.elapsed(), 1500);
    EXPECT_NE(MemoryDifference(device.Memory(), reference), "");
    EXPECT_TRUE(NoteKept());
}

// A link too slow for the close's bound: the program ends with the load cut
// short and keeps its note; the next start shows the file's data, and its
// first connection asks about the load.
class UnfinishedLoadTest : public WholeDeviceLoadTest,
                           public ::testing::WithParamInterface<bool> {};

TEST_P(UnfinishedLoadTest, AtACloseTooSlowForTheBoundTheNextStartAsks) {
    Watchdog watchdog(120);
    ASSERT_NO_FATAL_FAILURE(MakeFileAndReference());
    app.m_LinkEnvironment.timings.closeWaitLimit = 300;
    const int exitCode = RunAndTerminate(
        20, [] {}, [&] { Load(); });
    ASSERT_TRUE(reachedTransfer);
    EXPECT_EQ(exitCode, 0);
    EXPECT_LT(msToExit, 3000);
    ASSERT_NE(MemoryDifference(device.Memory(), reference), "");
    EXPECT_TRUE(NoteKept());
    const bool muted = device.Record(kRecordMaster)[kMasterOnByte] == 0;
    app.m_LinkEnvironment.timings.closeWaitLimit = 20000;

    ASSERT_NO_FATAL_FAILURE(StartAgain(GetParam()));
    ExpectAnsweredAsItSays(GetParam(), muted);
}

// Killed mid-load (as a power loss would end it): the note written when the
// load began is all the next start has.
TEST_P(UnfinishedLoadTest, AfterAKillMidLoadTheNextStartAsks) {
    Watchdog watchdog(120);
    ASSERT_NO_FATAL_FAILURE(MakeFileAndReference());
    device.SetReplyDelay(10);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LUMARA_DEVICE_ADDRESS"), QString::fromStdString(address));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const size_t first = device.FrameCount();
    program.start(QStringLiteral(LUMARA_PROGRAM_DRIVER),
                  {QString::fromStdString(NoteFolder()), File()});
    ASSERT_TRUE(program.waitForStarted());
    // Killed once the load has written its third stored preset's first block.
    const bool midway = PumpUntil(
        [&] {
            return FramesSince(first, [](const sim::SeenFrame& f) {
                       return f.command == 0xA1 && f.slot == 3 && f.group == kGroupMusic;
                   }) > 0;
        },
        60000);
    kill(static_cast<pid_t>(program.processId()), SIGKILL);
    ASSERT_TRUE(program.waitForFinished(20000));
    ASSERT_TRUE(midway);
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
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
