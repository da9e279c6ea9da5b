// The program run and ended as a user or the system ends it during a
// transfer (SIGTERM, SIGINT, the window's close, a kill of its process), and
// started again as a new process with nothing of the last run but its
// files: the fixtures of the close tests and of the note of unfinished work.
#pragma once

#include "features/presets/PresetsFeature.h"
#include "link/BacklogNote.h"
#include "link/PresetTransfers.h"
#include "model/RenameMarks.h"
#include "tests/app/PresetTestSupport.h"
#include "tests/app/ViewSeam.h"
#include "tests/link/SessionSeam.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

// The question's line on a master the cut left off on this device.
inline const std::string kMasterGivenBack =
    "\nThe cut left this device's master off: YES and NO both switch it back as it was.";
// The question on the device a step was cut on: the step sent again.
inline const std::string kSendAgain =
    "\nSend it to the device again?\n(NO: keep the device's data as it is)";
// The question of which device a connection reaches, where nothing it says
// settles it: what the device holds, and the question's end.
inline const std::string kHoldsTheStart = "it holds what the device the step was cut on held as "
                                          "the step began, and nothing of the step.";
inline const std::string kHoldsOtherData = "it holds other data than the device the step was cut "
                                           "on held as the step began.";
inline const std::string kHoldsSomeOfTheStep =
    "it holds some of what the step writes, among other data.";
inline const std::string kHoldsTheEnd =
    "it holds just what the step leaves at its end, as a unit that ran it whole does.";
// What "This device" leads to, as the question's last line says it.
inline const std::string kThenAsked = "This device: then asked what to do there. ";
inline const std::string kThenMasterBack =
    "This device: its master is switched back as it was, and nothing else is written. ";
// Its end, where this device's master is off (Another and Drop leave it so) or on.
inline std::string WhichDeviceEnd(bool masterOff, const std::string& then = kThenAsked) {
    return "\nUnits of this kind cannot be told apart by what they report.\nIs this the device "
           "the step was cut on?\n(" +
           then +
           (masterOff ? "Another device: nothing is written here, its master stays off, and the "
                        "step is kept for its own device. Drop the step: nothing is written, this "
                        "device's master stays off, and no device is asked about it again.)"
                      : "Another device: nothing is written here, and the step is kept for its own "
                        "device. Drop the step: nothing is written, and no device is asked about "
                        "it again.)");
}
// Its buttons.
inline const std::vector<std::string> kWhichDeviceButtons = {"This device", "Another device",
                                                             "Drop the step"};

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
                PumpUntil([&] { return view && DataShown(view) && NamesSentBack(0) >= 2; }) &&
                Settled();
            if (reachedTransfer) {
                prepare();
                reachedTransfer = Settled();
            }
            const QPointer<QWidget> alive = view;
            if (reachedTransfer) {
                device.SetReplyDelay(delayMs);
                Mark();
                // Parked meanwhile, so the transfer's frames come first.
                SuspendWorker();
                transfer();
                ResumeWorker();
                // Some writes, then the signal. A message box of the
                // transfer may end the program meanwhile: its view is then
                // shut down or gone.
                const auto ended = [&] { return !alive || !view->calls.empty(); };
                reachedTransfer = PumpUntil([&] {
                    return ended() || WithoutStatus(SinceMark()).size() >= writesBeforeSignal;
                });
                signalledMidway = reachedTransfer && !ended() && !IsSettled();
            }
            if (atSignal) atSignal();
            end();
        });
        return RunTheProgram();
    }

    // The program run to its end, then what the test does once it has
    // ended (ended); its exit code. A wait of the test's meanwhile that ends
    // without its event ends the test once the program has ended.
    int RunTheProgram(const std::function<void()>& ended = {}) {
        char name[] = "lumara";
        char* argv[] = {name, nullptr};
        int exitCode = -1;
        RunEventsOfAWait([&] {
            exitCode = app.Run(1, argv);
            // The view went with the program.
            ShellTest::view = view = nullptr;
            if (ended) ended();
        });
        return exitCode;
    }

    QString Folder() {
        QDir(dir.path()).mkpath(QStringLiteral("files"));
        return QDir(dir.path()).filePath(QStringLiteral("files"));
    }
    void Command(int id) { view->SendMessage(WM_COMMAND, static_cast<WPARAM>(id), 0); }
    static std::vector<uint8_t> ImageBytes() {
        DeviceLockGuard lock(g_DeviceLock);
        return FileBytes(ParamImage());
    }
    // The device took the transfer's frames in order and its master is on.
    void ExpectWholeTransfer(const std::vector<FrameWant>& frames) {
        ExpectFramesStartWith(SinceMark(), frames);
        EXPECT_EQ(device.Record(kRecordMaster)[kMasterOnByte], 1);
    }

    bool reachedTransfer = false;
    // How many of the transfer's frames the device takes before the signal.
    size_t writesBeforeSignal = 5;
    bool signalledMidway = false;
};

class WholeDeviceLoadTest : public CloseDuringTransferTest {
protected:
    void SetUp() override {
        CloseDuringTransferTest::SetUp();
        app.m_LinkEnvironment.noteFolder = NoteFolder();
    }
    std::string NoteFolder() const { return dir.filePath(QStringLiteral("state")).toStdString(); }
    QString File() { return Folder() + QStringLiteral("/car.jsah"); }
    std::vector<uint8_t> NoteBytes() const {
        QFile f(QString::fromStdString(NoteFolder()) + QStringLiteral("/unfinished-transfer"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        const QByteArray b = f.readAll();
        return {b.begin(), b.end()};
    }
    // Once the note's writer has done what the running program asked of it.
    bool NoteKept() const {
        if (view) Seam(*view).FlushNote();
        return QFileInfo::exists(QString::fromStdString(NoteFolder()) +
                                 QStringLiteral("/unfinished-transfer"));
    }
    // The note goes once the message of the last frame the device answered
    // is handled (the queue may be empty a moment before).
    [[nodiscard]] Waited NoteGone() {
        return PumpUntil([this] { return !NoteKept(); });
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
        std::memset(ParamImage(), 0, kParamBlockSize);
        std::memset(StoredPresets(), 0, kStoredPresetsSize);
        // No edit of the last run's data is to be renamed on this run's device.
        g_RenameMarks.DataAsLoaded();
        g_RenameMarks.Announce({});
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
        ASSERT_TRUE(PumpUntil([&] { return view->Count(WM_ALL_PRESETS_READ) > 0; }));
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
        answer = AnswerQuestion(yes);
        Start();
        ASSERT_TRUE(PumpUntil([&] { return DataShown(view); }));
        ASSERT_TRUE(Settled());
    }
    // The question names the cut load, and the master it left muted on
    // this device; YES leaves the device as the load run to its end would,
    // NO as the cut left it, but with its master on.
    // mutedByCut: the cut came after the load had muted the device's outputs.
    // shown: the device holds something the load's frames wrote (see
    // ShowsTheStep). Where it does not, it holds what it held as the load
    // began, as another unit of the kind with the same data would: the user
    // is first asked which device it is, and says this one.
    void ExpectAnsweredAsItSays(bool yes, bool mutedByCut, bool shown = true) {
        const std::string step = "A whole-device file load was cut short.";
        std::vector<std::string> asked;
        if (!shown) asked.push_back(WhichDeviceAsked(step, mutedByCut, kHoldsTheStart));
        asked.push_back(step + "\n" + KeptFrom() + (mutedByCut ? kMasterGivenBack : "") +
                        kSendAgain);
        if (yes) {
            EXPECT_EQ(MemoryDifference(device.Memory(), reference), "");
        } else if (mutedByCut) {
            EXPECT_NE(MemoryDifference(device.Memory(), reference), "");
        }
        // The question said whether the master goes back: no box says it
        // again. A question unasked leaves the note: no wait for it then.
        ASSERT_EQ(BoxTexts(), asked);
        EXPECT_EQ(device.Record(kRecordMaster)[kMasterOnByte], 1);
        EXPECT_TRUE(NoteGone());
        EXPECT_FALSE(Seam(*view).Backlog().DeviceReportsMustWait());
    }
    // The question of which device this is, about a step (its words) kept
    // from the simulated device's network module, which this device is too:
    // its master off or on, and what it holds (kHoldsTheStart, ...).
    std::string WhichDeviceAsked(const std::string& step, bool masterOff, const std::string& holds,
                                 const std::string& then = kThenAsked) const {
        return WhichDeviceAsked(step, address, "VELK-FV1.00", masterOff, holds, then);
    }
    // The same of a unit reached at `at`, reporting `version`, which kept
    // the step and is asked.
    static std::string WhichDeviceAsked(const std::string& step, const std::string& at,
                                        const std::string& version, bool masterOff,
                                        const std::string& holds,
                                        const std::string& then = kThenAsked) {
        return step + "\n" + KeptFromUnit(at, version) + "\nThis device, " + at + " (network), " +
               version + ": its master is " + (masterOff ? "off; " : "on; ") + holds +
               WhichDeviceEnd(masterOff, then);
    }
    static std::string KeptFromUnit(const std::string& at, const std::string& version) {
        return "Kept since <time>, from " + at + " (network), " + version + ".";
    }
    // The device holds something the load cut short wrote: it is not where
    // the load began, in what tells units apart (the marker among it).
    bool ShowsTheStep() const { return !SameTellingData(device.Memory(), start); }

    // The program in a process of its own, on this test's settings, note
    // folder and simulated device, loading the file (how: the driver's words).
    void StartLoadInItsOwnProcess(QProcess& program, const QStringList& how = {}) {
        QProcessEnvironment env = OwnProcessEnvironment();
        env.insert(QStringLiteral("LUMARA_DEVICE_ADDRESS"), QString::fromStdString(address));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(LUMARA_PROGRAM_DRIVER),
                      QStringList{QString::fromStdString(NoteFolder()), File()} + how);
        ASSERT_TRUE(program.waitForStarted(kEventWaitMs));
    }

    // The program in a process of its own loads the file and is killed (as
    // a power loss would end it) once the load has written its third stored
    // preset's first block: the note written when the load began is all the
    // next start has. The device kills it as it takes that block, before
    // its answer leaves, so that a loaded machine cannot let the load run
    // on meanwhile.
    void KillMidLoad() {
        device.SetReplyDelay(10);
        QProcess program;
        struct Cue {
            std::atomic<qint64> pid{0};
            std::atomic<bool> killed{false};
        };
        const auto cue = std::make_shared<Cue>();
        device.WhenFrameTaken(
            [](const sim::SeenFrame& f) {
                return f.command == 0xA1 && f.slot == 3 && f.group == kGroupMusic;
            },
            [cue] {
                EXPECT_TRUE(Eventually([&] { return cue->pid.load() != 0; }));
                if (const qint64 pid = cue->pid.load()) kill(static_cast<pid_t>(pid), SIGKILL);
                cue->killed = true;
            });
        ASSERT_NO_FATAL_FAILURE(StartLoadInItsOwnProcess(program));
        cue->pid = program.processId();
        const Waited midway = PumpUntil([&] { return cue->killed.load(); });
        device.WhenFrameTaken({}, {});
        if (!midway) kill(static_cast<pid_t>(program.processId()), SIGKILL);
        // The end may have been taken in already, while the events were pumped.
        ASSERT_TRUE(Finished(program));
        ASSERT_TRUE(midway);
        EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
    }

    // A load killed midway, as a power loss ends it: the note it left and the
    // device as it left it.
    void KillALoadMidway() {
        ASSERT_NO_FATAL_FAILURE(MakeFileAndReference());
        ASSERT_NO_FATAL_FAILURE(KillMidLoad());
        kept = NoteBytes();
        ASSERT_FALSE(kept.empty());
        cut = device.Memory();
    }

    sim::DeviceMemory start, reference;
    std::vector<uint8_t> kept;
    sim::DeviceMemory cut;
};
