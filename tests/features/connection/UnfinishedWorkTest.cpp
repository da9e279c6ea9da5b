// What the device has not had, across a close that could not wait, a kill
// and the next start, judged by the whole memory of every unit involved
// against the same step run to its end: a stored scene cut short and sent
// again (or refused), the record that says which stored preset the current
// data is, a master change alone, a full state folder, a close while a
// question is open; which device a connection reaches where nothing it says
// settles it (this device, another one, the step dropped, no answer), on the
// cut unit and on other units of the same kind; two copies of the program on
// one state folder, a note that is no note of this program, and the words of
// the questions and of the messages about a cut step.
#include "controls/StateButton.h"
#include "features/outputs/MasterStrip.h"
#include "link/NoteKeeper.h"
#include "link/StepWords.h"
#include "model/ModelLock.h"
#include "model/TextCodec.h"
#include "model/UserFiles.h"
#include "tests/app/ViewSeam.h"
#include "tests/features/connection/CloseTestSupport.h"
#include "tests/link/NoteFiles.h"
#include "tests/link/SessionSeam.h"
#include "tests/model/FileFaults.h"

#include <QApplication>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>

namespace {

using Action = CMessageBox::Action;

// Writes of the current name a unit took after its first frames.
int NamesTaken(const sim::SimDevice& unit, size_t first) {
    int n = 0;
    for (const sim::SeenFrame& f : unit.SeenSince(first))
        n += f.command == 0xA1 && f.group == kGroupSystem && f.channel == 0 && f.slot == 0;
    return n;
}

// What a unit held before a step, and after the step ran to its end there.
struct WholeRun {
    sim::DeviceMemory before, after;
};

class UnfinishedWorkTest : public WholeDeviceLoadTest {
protected:
    // The program started again on `unit` (where LUMARA_DEVICE_ADDRESS
    // points) and, once it shows the unit's data, `step` begun; the unit
    // takes the step's first `frames` frames and no more, and the program is
    // ended then (SIGTERM, the close's bound short), however late a loaded
    // machine lets this thread look: the step is cut there, the note kept.
    void CutOn(sim::SimDevice& unit, int frames, const std::function<void()>& step) {
        FreshProcess();
        unit.SetReplyDelay(0);
        app.m_LinkEnvironment.timings.closeWaitLimit = 100;
        bool cut = false;
        QTimer::singleShot(0, [&] {
            const size_t first = unit.FrameCount();
            if (PumpUntil(
                    [&] { return view && DataShown(view) && NamesTaken(unit, first) >= 2; }) &&
                Settled()) {
                // Parked meanwhile, so the step's frames come first.
                SuspendWorker();
                unit.CutAfterFrames(frames, true);
                step();
                ResumeWorker();
                cut = PumpUntil([&] { return unit.CutReached(); });
            }
            kill(getpid(), SIGTERM);
        });
        EXPECT_EQ(RunTheProgram(), 0);
        unit.CutAfterFrames(-1);
        app.m_LinkEnvironment.timings.closeWaitLimit = 20000;
        ASSERT_TRUE(cut);
        ASSERT_TRUE(NoteKept());
    }
    // The Reset EQ of output 1, cut on the device right after its mute (the
    // read of the master record, then the mute; the next frame, which would
    // change output 1, is never taken): the device as the cut left it, its
    // master off, the rest as the step began.
    void CutAResetAfterItsMute(sim::DeviceMemory* left) {
        const sim::DeviceMemory before = device.Memory();
        ASSERT_NO_FATAL_FAILURE(CutOn(device, 2, [&] { view->Outputs().ResetOutputEq(); }));
        *left = device.Memory();
        sim::DeviceMemory muted = before;
        muted.records[kRecordMaster][kMasterOnByte] = 0;
        ASSERT_EQ(MemoryDifference(*left, muted), "");
    }
    // The device as a Reset EQ of output 1 is cut on in these tests: its
    // data named "Car X", output 1's first band at +4 dB, which the Reset EQ
    // changes.
    void AtTheResetsStart() {
        Rename(device, "Car X");
        device.SetImageBytes(kOutputBlockOffset + 2, {0x80, 0x02});
        start = device.Memory();
    }
    // The step run to its end on `unit` as it holds now (done: once all of
    // it has reached the unit): the unit's memory then. The unit holds what
    // it held before afterwards.
    sim::DeviceMemory RunToItsEnd(sim::SimDevice& unit, const std::function<void()>& step,
                                  const std::function<bool()>& done) {
        const sim::DeviceMemory before = unit.Memory();
        FreshProcess();
        const size_t first = unit.FrameCount();
        Start();
        EXPECT_TRUE(PumpUntil([&] { return DataShown(view) && NamesTaken(unit, first) >= 2; }));
        EXPECT_TRUE(Settled());
        step();
        EXPECT_TRUE(PumpUntil(done));
        EXPECT_TRUE(Settled());
        EXPECT_TRUE(NoteGone());
        const sim::DeviceMemory after = unit.Memory();
        Restart();
        unit.SetMemory(before);
        return after;
    }
    // The same on the device, made once per run of the tests for the memory
    // it begins from (run: that step's own).
    sim::DeviceMemory RunToItsEndOnce(std::optional<WholeRun>& run,
                                      const std::function<void()>& step,
                                      const std::function<bool()>& done) {
        const sim::DeviceMemory before = device.Memory();
        if (run && run->before == before) return run->after;
        const sim::DeviceMemory after = RunToItsEnd(device, step, done);
        if (!HasFailure()) run = WholeRun{before, after};
        return after;
    }
    // The Reset EQ of output 1 run to its end on the device, its data
    // renamed "Custom" after it as after any edit on a link.
    sim::DeviceMemory ResetRunToItsEnd() {
        static std::optional<WholeRun> run;
        return RunToItsEndOnce(run, ResetOutput1(), [this] { return CurrentName() == "Custom"; });
    }
    std::function<void()> ResetOutput1() {
        return [this] {
            EXPECT_EQ(view->Data()->Editor().currentOutput, 0);
            view->Outputs().ResetOutputEq();
        };
    }
    // The program starts again as a new process would, its boxes answered by
    // `responder`, until it shows the device's data.
    void StartAnswering(CMessageBox::Responder responder) {
        FreshProcess();
        device.SetReplyDelay(0);
        boxes.clear();
        answer = std::move(responder);
        Start();
        ASSERT_TRUE(PumpUntil([&] { return DataShown(view); }));
        ASSERT_TRUE(Settled());
    }
    // Which device this is answered with `which` (of its three buttons), the
    // question on the cut device that may follow YES or NO, other boxes OK.
    static CMessageBox::Responder AnswerWhich(Action which, bool yes = true) {
        return [which, yes](const CMessageBox::Shown& box) {
            if (box.buttons.size() == 3) return which;
            return box.buttons.size() == 2 && !yes ? Action::Cancel : Action::Ok;
        };
    }
    // The program starts again as a new process would and is ended (a
    // logout) while its question of so many buttons, its first box, is open;
    // the answer given after it (given) is not taken. The questions asked.
    // Another box first, or the device's data shown unasked, ends it as
    // well: the question would never come.
    int StartAndEndWhileAsked(qsizetype buttons = 2, Action given = Action::Cancel) {
        FreshProcess();
        device.SetReplyDelay(0);
        boxes.clear();
        int asked = 0;
        bool ended = false;
        const auto end = [&] {
            ended = true;
            kill(getpid(), SIGTERM);
        };
        answer = [&](const CMessageBox::Shown& box) {
            if (box.buttons.size() != buttons) {
                if (ended || boxes.size() > 1) return Action::Ok;
                ADD_FAILURE() << "a box of " << box.buttons.size() << " buttons came first, not "
                              << "the question of " << buttons;
            } else {
                ++asked;
            }
            end();
            EXPECT_TRUE(PumpUntil([&] { return !view || !view->calls.empty(); }));
            return given;
        };
        QTimer::singleShot(0, [&] {
            const Waited waited = PumpUntil([&] { return ended || (view && DataShown(view)); });
            if (ended) return;
            ADD_FAILURE() << (waited ? "the device's data was shown, the question never asked"
                                     : "neither the question nor the device's data came");
            end();
        });
        EXPECT_EQ(RunTheProgram(), 0);
        answer = nullptr; // it counted into this call's own
        return asked;
    }
    // The language the program starts in from now on.
    void Speak(const char* language) { app.Settings().Write("DspMcu", "Language", language); }
    static void Reach(const std::string& at) { setenv("LUMARA_DEVICE_ADDRESS", at.c_str(), 1); }
    void StoreScene(int n, const char* name) {
        user.Name(QString::fromUtf8(name));
        view->Presets().LoadOrSaveScene(false, n);
    }
    std::string CurrentName() const { return FieldToString(device.Image().data(), 16); }
    // What the window shows of the device's data that differs from what
    // the device holds: its name, its master's volume and switch ("" where
    // the window shows just what the device holds).
    std::string WindowDiffersFromTheDevice() const {
        std::string differs;
        const std::string name = CurrentName();
        if (Caption(CTopBar::IDC_PRESET_NAME) != name)
            differs += "the name shown is \"" + Caption(CTopBar::IDC_PRESET_NAME) +
                       "\", the device's \"" + name + "\"; ";
        const std::vector<uint8_t> master = device.Record(kRecordMaster);
        auto* strip = dynamic_cast<CMasterStrip*>(view->StripRow().LevelBar());
        if (!strip) return differs + "no master strip";
        if (strip->GetValue() != GetS16(master.data()))
            differs += "the volume shown is " + std::to_string(strip->GetValue()) +
                       ", the device's " + std::to_string(GetS16(master.data())) + "; ";
        if (strip->MuteButton()->GetCheck() != (master[kMasterOnByte] == 0 ? 1 : 0))
            differs += std::string("the master shown is ") +
                       (strip->MuteButton()->GetCheck() ? "muted" : "on") + ", the device's " +
                       (master[kMasterOnByte] ? "on" : "off");
        return differs;
    }
};

// The words of the Reset EQ of output 1 and of storing memory 3, cut short.
const std::string kResetCut = "The Reset EQ of output 1 was cut short.";
const std::string kStoreCut = "Storing memory 3 (Stage) was cut short.";

// ---------------------------------------------------------------------------
// A stored scene cut short
// ---------------------------------------------------------------------------

// YES sends the store again as the store run to its end leaves the device:
// the stored preset's name and the current name too, which only the note
// knows at the next start. NO keeps the device's data as the cut left it,
// but ends its mark of a store under way as a finished store does, and
// numbers the current data 0 where the store had already named it after the
// stored preset it had not finished. Cut early (before the number and the
// blocks) and late (midway through the output blocks): the device shows the
// store, and is asked about it as the one it was cut on.
struct StoreCut {
    bool yes;
    int writes; // the store's frames the device took before the signal
    const char* name;
};
void PrintTo(const StoreCut& c, std::ostream* os) {
    *os << c.name;
}

class CutStoreTest : public UnfinishedWorkTest, public ::testing::WithParamInterface<StoreCut> {};

TEST_P(CutStoreTest, TheNextStartSendsItAgainWithItsNamesOrEndsItsMark) {
    Watchdog watchdog("the program's end never returned");
    Rename(device, "Current");
    start = device.Memory();
    StartConnected();
    ASSERT_TRUE(Settled());
    StoreScene(3, "Stage");
    ASSERT_TRUE(Settled());
    reference = device.Memory();
    ASSERT_EQ(FieldToString(reference.presets[2].data(), 16), "Stage");
    ASSERT_EQ(reference.records[kRecordTransferMarker], Record8({0, 3}));
    // Numbered 3, the current data is stored preset 3 unchanged.
    ASSERT_EQ(reference.records[kRecordPresetSelect], std::vector<uint8_t>{3});
    ASSERT_TRUE(std::equal(reference.image.begin() + kMusicBlockOffset, reference.image.end(),
                           reference.presets[2].begin() + kMusicBlockOffset));
    Restart();
    device.SetMemory(start);

    ASSERT_NO_FATAL_FAILURE(CutOn(device, GetParam().writes, [&] { StoreScene(3, "Stage"); }));
    const sim::DeviceMemory cut = device.Memory();
    ASSERT_NE(MemoryDifference(cut, reference), "");
    ASSERT_EQ(cut.records.at(kRecordTransferMarker), Record8({1, 3}));

    ASSERT_NO_FATAL_FAILURE(StartAgain(GetParam().yes));
    // The stored preset by its number and the name the note keeps for it.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kStoreCut + "\n" + KeptFrom() + kSendAgain});
    if (GetParam().yes) {
        EXPECT_EQ(MemoryDifference(device.Memory(), reference), "");
        EXPECT_EQ(CurrentName(), "Stage");
    } else {
        sim::DeviceMemory ended = cut;
        ended.records[kRecordTransferMarker] = Record8({0, 3});
        ended.records[kRecordPresetSelect] = {0};
        EXPECT_EQ(MemoryDifference(device.Memory(), ended), "");
    }
    EXPECT_TRUE(NoteGone());
}

INSTANTIATE_TEST_SUITE_P(
    YesAndNo, CutStoreTest,
    ::testing::Values(StoreCut{true, 5, "YesEarly"}, StoreCut{true, 18, "YesLate"},
                      StoreCut{false, 5, "NoEarly"}, StoreCut{false, 18, "NoLate"}),
    [](const ::testing::TestParamInfo<StoreCut>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Which stored preset the current data is
// ---------------------------------------------------------------------------

// The device keeps which stored preset its current data is (record 52); a
// connection reads it and names the data after that preset. Data that stops
// being that preset unchanged is numbered 0 on the device too, so that two
// reconnections later the window and the device still name it as it was
// named, not after the stored preset.
TEST_F(UnfinishedWorkTest, DataNoLongerAStoredPresetIsNumberedZeroOnTheDevice) {
    Watchdog watchdog("the program's end never returned");
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* name; // the data's name afterwards
    };
    const auto reconnect = [&](bool yes) {
        const int loads = view->Count(WM_DEVICE_DATA_DONE) + 1;
        answer = AnswerQuestion(yes);
        Seam(*view).SetModuleReachable(true);
        view->SendMessage(WM_COMMAND, CTopBar::IDC_CONNECT, 0);
        ASSERT_TRUE(PumpUntil([&] { return DataShown(view, loads); }));
        ASSERT_TRUE(Settled());
    };
    const auto disconnect = [&] {
        view->SendMessage(WM_COMMAND, CTopBar::IDC_CONNECT, 0);
        ASSERT_FALSE(view->IsConnected());
    };
    const auto editBand = [&] {
        WithDeviceLock([&] { view->Data()->GetOut(2)->GetFilter(5)->SetGainCode(245); });
    };
    const Case cases[] = {
        {"an edit", [&] { editBand(); }, "Custom"},
        {"a preset file",
         [&] {
             chooser.Answer(Folder() + QStringLiteral("/distinct.jssh"));
             view->SendMessage(WM_COMMAND, CPresetsFeature::ID_FILE_LOAD_PRESET, 0);
         },
         "distinct"},
        {"an edit without the device, sent with YES",
         [&] {
             disconnect();
             editBand();
             reconnect(true);
         },
         "Custom"},
    };
    start = device.Memory();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        device.SetMemory(start);
        StartConnected();
        ASSERT_TRUE(Settled());
        chooser.Answer(Folder() + QStringLiteral("/distinct"));
        view->SendMessage(WM_COMMAND, CPresetsFeature::ID_FILE_SAVE_PRESET, 0);
        ASSERT_TRUE(Settled());
        StoreScene(2, "Two");
        ASSERT_TRUE(Settled());
        ASSERT_EQ(device.Record(kRecordPresetSelect)[0], 2);
        c.change();
        // Until the data's new name and number have reached the device.
        EXPECT_TRUE(PumpUntil(
            [&] { return CurrentName() == c.name && device.Record(kRecordPresetSelect)[0] == 0; }));
        ASSERT_TRUE(Settled());
        for (int again = 0; again < 2; ++again) {
            disconnect();
            reconnect(false);
            EXPECT_EQ(CurrentName(), c.name) << again;
            EXPECT_EQ(Caption(CTopBar::IDC_PRESET_NAME), c.name) << again;
            EXPECT_EQ(device.Record(kRecordPresetSelect)[0], 0) << again;
        }
        Restart();
    }
}

// ---------------------------------------------------------------------------
// A master change alone
// ---------------------------------------------------------------------------

// The master turned down while the device had stopped answering, and the
// program closed: YES at the next start sends that record, nothing else, and
// the data keeps the name it has on the device.
TEST_F(UnfinishedWorkTest, AMasterChangeKeptOverARestartGoesBackAsItsRecordAlone) {
    Watchdog watchdog("the program did not end on the signal");
    Rename(device, "Current");
    app.m_LinkEnvironment.timings.closeWaitLimit = 300;
    bool turned = false;
    QTimer::singleShot(0, [&] {
        if (PumpUntil([&] { return view && DataShown(view) && NamesSentBack(0) >= 2; }) &&
            Settled()) {
            device.SetSilent(true);
            const size_t mark = device.FrameCount();
            const int lost = view->Count(WM_LINK_LOST);
            auto* master = dynamic_cast<CMasterStrip*>(view->StripRow().LevelBar());
            if (master) master->MinusButton()->click();
            // Its frame goes out unanswered, or the silent link is found lost
            // before the poller takes it: either way it is the device's due.
            turned = master && PumpUntil([&] {
                         return view->Count(WM_LINK_LOST) > lost ||
                                FramesSince(mark, [](const sim::SeenFrame& f) {
                                    return f.command == 0xA1 && f.group == kGroupSystem &&
                                           f.channel == kRecordMaster;
                                }) > 0;
                     });
        }
        kill(getpid(), SIGTERM);
    });
    EXPECT_EQ(RunTheProgram(), 0);
    ASSERT_TRUE(turned);
    app.m_LinkEnvironment.timings.closeWaitLimit = 20000;
    device.SetSilent(false);
    ASSERT_TRUE(NoteKept());
    BacklogNote note;
    ASSERT_EQ(LoadNote(NoteFolder(), &note), NoteRead::Taken);
    EXPECT_EQ(note.records, std::vector<int>{kRecordMaster});
    EXPECT_FALSE(note.current);

    const size_t first = device.FrameCount();
    ASSERT_NO_FATAL_FAILURE(StartAgain(true));
    EXPECT_EQ(GetS16(device.Record(kRecordMaster).data()), 59);
    EXPECT_EQ(CurrentName(), "Current");
    EXPECT_EQ(Caption(CTopBar::IDC_PRESET_NAME), "Current");
    // Of the window's data only the master record went: no block, no name but the device's own.
    EXPECT_EQ(FramesSince(first,
                          [](const sim::SeenFrame& f) {
                              return f.command == 0xA1 && f.group != kGroupSystem;
                          }),
              0);
}

// ---------------------------------------------------------------------------
// A full state folder
// ---------------------------------------------------------------------------

// The note cannot be written (the disk is full): the load goes on whole, its
// name included, and the note's failure is said once, after the load was
// queued: a close during that message still lets the device take it all.
TEST_F(UnfinishedWorkTest, AFullStateFolderLetsTheLoadWriteAllItMust) {
    Watchdog watchdog("the program did not end on the signal during the message");
    ASSERT_NO_FATAL_FAILURE(MakeFileAndReference());
    // The device's last answer ends the close, not its bound: the close's
    // clock stands still (the pace a loaded machine measures may leave the
    // reckoned bound short of the load).
    app.m_LinkEnvironment.closeClock = [] { return std::chrono::steady_clock::time_point(); };
    std::unique_ptr<FileWriteFault> full;
    int noteBoxes = 0;
    answer = [&](const CMessageBox::Shown& box) {
        if (Text(box.text).find("No space left on device") != std::string::npos) {
            ++noteBoxes;
            // The program is ended while the message is up, as a logout would.
            kill(getpid(), SIGTERM);
            const QPointer<QWidget> alive = view;
            EXPECT_TRUE(PumpUntil([&] { return !alive || !view->calls.empty(); }));
        }
        return CMessageBox::Action::Ok;
    };
    const int exitCode = RunAndEnd(
        8, [&] { full = std::make_unique<FileWriteFault>(WriteStep::Write, ENOSPC); },
        [&] { Load(); }, {}, [] {});
    full.reset();
    ASSERT_TRUE(reachedTransfer);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(noteBoxes, 1);
    EXPECT_EQ(MemoryDifference(device.Memory(), reference), "");
    EXPECT_EQ(CurrentName(), "Stage");
}

// The program in a process of its own loads a whole-device file on a disk
// that takes the note written before the load's reads and then hangs: the
// load's writes wait for their note, the window asks whether it goes on
// without it, NO keeps it waiting, and the program is killed then (a power
// loss). Nothing of the load that writes reached the device, whose master
// stays on: it holds what it held as the load began, as another unit of the
// kind with the same data would. The next start asks which device it is
// (its master on), and at this device about the cut load with no word on
// the master; NO leaves it as it was, and the note goes.
TEST_F(UnfinishedWorkTest, AKillWhileTheLoadWaitsForTheDiskLeavesTheDeviceUnmuted) {
    Watchdog watchdog("the program's end never returned");
    ASSERT_NO_FATAL_FAILURE(MakeFileAndReference());
    const std::string note = NoteFolder() + "/unfinished-transfer";
    // The load's reads of the stored presets are answered once the note
    // written before them is on disk: the note of the writes comes after it,
    // to the disk that hangs.
    device.WhenFrameTaken(
        [](const sim::SeenFrame& f) {
            return f.command == 0xA2 && f.group == kGroupMusic && f.slot != 0;
        },
        [&] { EXPECT_TRUE(Eventually([&] { return access(note.c_str(), F_OK) == 0; })); });
    QProcess program;
    ASSERT_NO_FATAL_FAILURE(
        StartLoadInItsOwnProcess(program, {QStringLiteral("hung-after-first-note")}));
    QByteArray said;
    const auto saysSo = [&](const char* word) {
        return PumpUntil([&] {
            said += program.readAllStandardOutput();
            return said.contains(word);
        });
    };
    // The load's frames come after the connection's (which sends the name back).
    const Waited loading = saysSo("loading");
    const size_t first = device.FrameCount();
    const Waited asked = loading ? saysSo("asked") : loading;
    // Still waiting: the device is asked for its status, nothing is written.
    const Waited waits = asked ? StatusReadsAfter(3) : asked;
    kill(static_cast<pid_t>(program.processId()), SIGKILL);
    ASSERT_TRUE(Finished(program));
    ASSERT_TRUE(loading);
    ASSERT_TRUE(asked);
    EXPECT_TRUE(waits);
    EXPECT_EQ(FramesSince(first, [](const sim::SeenFrame& f) { return f.command == 0xA1; }), 0);
    EXPECT_EQ(MemoryDifference(device.Memory(), start), "");
    EXPECT_EQ(device.Record(kRecordMaster)[kMasterOnByte], 1);

    ASSERT_NO_FATAL_FAILURE(StartAgain(false));
    const std::string load = "A whole-device file load was cut short.";
    ASSERT_EQ(BoxTexts(), (std::vector<std::string>{WhichDeviceAsked(load, false, kHoldsTheStart),
                                                    load + "\n" + KeptFrom() + kSendAgain}));
    EXPECT_EQ(MemoryDifference(device.Memory(), start), "");
    EXPECT_TRUE(NoteGone());
}

// A logout while the question of a load that waits for a hung disk is
// open: the question closes unanswered (a YES after it is not taken), the
// program ends as during any transfer (its waits bounded, here short) with
// exit code 0, and nothing of the load that writes has reached the device.
TEST_F(UnfinishedWorkTest, ALogoutWhileTheDiskQuestionIsOpenEndsTheProgram) {
    Watchdog watchdog("the program did not end on the logout while the question was open");
    ASSERT_NO_FATAL_FAILURE(MakeFileAndReference());
    app.m_LinkEnvironment.timings.noteGateLimit = 500;
    app.m_LinkEnvironment.timings.closeWaitLimit = 300;
    app.m_LinkEnvironment.timings.noteWaitLimit = 300;
    std::unique_ptr<FileSyncHold> disk;
    int asked = 0;
    answer = [&](const CMessageBox::Shown& box) {
        if (box.buttons.size() != 2) return CMessageBox::Action::Ok;
        ++asked;
        kill(getpid(), SIGTERM);
        const QPointer<QWidget> alive = view;
        EXPECT_TRUE(PumpUntil([&] { return !alive || !view->calls.empty(); }));
        return CMessageBox::Action::Ok;
    };
    ::testing::internal::CaptureStderr();
    const int exitCode = RunAndEnd(
        8, [&] { disk = std::make_unique<FileSyncHold>(); }, [&] { Load(); }, {}, [] {});
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(reachedTransfer);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(asked, 1);
    const std::vector<sim::SeenFrame> load = SinceMark();
    EXPECT_EQ(std::count_if(load.begin(), load.end(),
                            [](const sim::SeenFrame& f) { return f.command == 0xA1; }),
              0);
    EXPECT_EQ(MemoryDifference(device.Memory(), start), "");
    EXPECT_EQ(said.find("At your word"), std::string::npos);
    // The disk comes back: the writes it held end before the test's folders go.
    disk.reset();
    EXPECT_TRUE(Eventually([] { return CNoteWriter::ThreadsRunning() == 0; }));
}

// ---------------------------------------------------------------------------
// The note taken at the start, until it is answered
// ---------------------------------------------------------------------------

// Killed mid-load; the next start is closed while its question is open: the
// note stays as it was, byte for byte, and YES at the start after it leaves
// the device as the load run to its end.
TEST_F(UnfinishedWorkTest, AClosedQuestionLeavesTheNoteAsItWas) {
    Watchdog watchdog("the program did not end on the logout while the question was open");
    ASSERT_NO_FATAL_FAILURE(KillALoadMidway());

    EXPECT_EQ(StartAndEndWhileAsked(), 1);
    EXPECT_EQ(NoteBytes(), kept);

    ASSERT_NO_FATAL_FAILURE(StartAgain(true));
    EXPECT_EQ(MemoryDifference(device.Memory(), reference), "");
    EXPECT_TRUE(NoteGone());
}

// Killed mid-load; at the next start Esc and the question's close box are no
// answer and leave it open, asked again. A question that closes unanswered
// all the same writes nothing to the device, keeps the note byte for byte
// and ends the link; the next start asks again, and YES leaves the device as
// the load run to its end.
TEST_F(UnfinishedWorkTest, ADismissedQuestionWritesNothingAndIsAskedAgain) {
    Watchdog watchdog("the program's end never returned");
    ASSERT_NO_FATAL_FAILURE(KillALoadMidway());

    FreshProcess();
    device.SetReplyDelay(0);
    std::vector<std::string> asked;
    answer = [&](const CMessageBox::Shown& box) {
        if (box.buttons.size() != 2) return CMessageBox::Action::Ok;
        asked.push_back(WithoutTime(Text(box.text)));
        return asked.size() % 2 ? CMessageBox::Action::Escape : CMessageBox::Action::Close;
    };
    Start();
    ASSERT_TRUE(PumpUntil([&] { return !asked.empty() && !view->IsConnected(); }));
    RunQueued();
    // The same question, open after each dismissal, until the box gave up.
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[0], asked[3]);
    EXPECT_EQ(asked[0].rfind("A whole-device file load was cut short.", 0), 0u);
    EXPECT_EQ(MemoryDifference(device.Memory(), cut), "");
    EXPECT_EQ(NoteBytes(), kept);
    Restart();
    EXPECT_EQ(NoteBytes(), kept);

    ASSERT_NO_FATAL_FAILURE(StartAgain(true));
    ExpectAnsweredAsItSays(true, true);
}

// A load cut on one device, then a start that reaches another one (another
// version, at another address, with factory data unlike the cut one's, its
// master switched off by its user): another version is another device
// beyond doubt. Nothing is asked there and nothing written (no master, no
// marker, no preset number), its whole memory as it was; the note keeps the
// load, whole, and the master it muted, for the first device. The next start
// that reaches that device asks about the load there, saying what becomes of
// its master, and NO gives the master back and ends the load's mark as a
// finished load ends it.
TEST_F(UnfinishedWorkTest, AnotherVersionIsAskedNothingAndTheCutDeviceStillIs) {
    Watchdog watchdog("the program's end never returned");
    ASSERT_NO_FATAL_FAILURE(KillALoadMidway());

    sim::SimDevice other;
    other.SetVersion("VELK-FV2.00");
    other.SetRecord(kRecordMaster, {60, 0, 0, 55, 0, 0, 0, 0});
    sim::SimTcpServer otherServer{other};
    ASSERT_TRUE(otherServer.Start(0));
    const sim::DeviceMemory otherBefore = other.Memory();
    ASSERT_FALSE(SameTellingData(otherBefore, start));
    Reach("127.0.0.1:" + std::to_string(otherServer.Port()));
    ASSERT_NO_FATAL_FAILURE(StartAnswering(AnswerWhich(Action::Ok)));
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(MemoryDifference(other.Memory(), otherBefore), "");
    int written = 0;
    for (const sim::SeenFrame& f : other.SeenSince(0))
        written += f.command == 0xA1 && f.group == kGroupSystem &&
                   (f.channel == kRecordMaster || f.channel == kRecordTransferMarker ||
                    f.channel == kRecordPresetSelect);
    EXPECT_EQ(written, 0);
    EXPECT_FALSE(Seam(*view).Backlog().DeviceReportsMustWait());
    ASSERT_TRUE(NoteKept());
    BacklogNote note;
    ASSERT_EQ(LoadNote(NoteFolder(), &note), NoteRead::Taken);
    EXPECT_EQ(note.cut, TransferKind::None);
    EXPECT_FALSE(note.current);
    ASSERT_EQ(note.muted.size(), 1u);
    EXPECT_EQ(note.muted[0].origin.place, address);
    ASSERT_EQ(note.held.size(), 1u);
    EXPECT_EQ(note.held[0].cut, TransferKind::WholeDevice);
    EXPECT_EQ(note.held[0].origin.place, address);

    Restart();
    Reach(address);
    ASSERT_EQ(device.Record(kRecordMaster)[kMasterOnByte], 0);
    ASSERT_EQ(device.Record(kRecordTransferMarker), Record8({1, 3}));
    ASSERT_NO_FATAL_FAILURE(StartAgain(false));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"A whole-device file load was cut short.\n" +
                                                   KeptFrom() + kMasterGivenBack + kSendAgain});
    sim::DeviceMemory ended = cut;
    ended.records[kRecordTransferMarker] = Record8({0, 6});
    ended.records[kRecordPresetSelect] = {0};
    ended.records[kRecordMaster][kMasterOnByte] = 1;
    EXPECT_EQ(MemoryDifference(device.Memory(), ended), "");
    EXPECT_TRUE(NoteGone());
}

// ---------------------------------------------------------------------------
// Which device it is, where nothing it says settles it
// ---------------------------------------------------------------------------

// The visible buttons' texts, left to right.
std::vector<std::string> ButtonTexts(const CMessageBox::Shown& box) {
    std::vector<std::string> out;
    for (const QString& b : box.buttons)
        out.push_back(b.toStdString());
    return out;
}

// The Reset EQ of output 1 cut on the device right after its mute: at the
// next start the device holds what it held as the step began, as another
// unit of the kind with the same data would, its master off. The user is
// asked which device it is, in the window's language, with three buttons:
//   - This device: then asked, as on the cut device, whether the step goes
//     again (its master back either way); YES leaves the device as the
//     Reset EQ run to its end.
//   - Another device (asked in Chinese): nothing is written, the device's
//     whole memory as the cut left it; the step stays for its own device,
//     and the next start asks again (this device, then NO: the device's data
//     kept, its master back).
//   - Esc and the close box leave the question open, asked again; Drop the
//     step then: nothing is written, its master stays off as the cut left
//     it, the note goes and no later start asks. That is said once the
//     device's data is in the window.
//   - No answer (the program ends while the question is open; a Drop given
//     after that is not taken): nothing is written, the note byte for byte.
enum class WhichAnswer { This, Another, EscCloseThenDrop, None };

struct WhichCase {
    const char* name;
    WhichAnswer answer;
};

void PrintTo(const WhichCase& c, std::ostream* os) {
    *os << c.name;
}

class WhichDeviceTest : public UnfinishedWorkTest,
                        public ::testing::WithParamInterface<WhichCase> {};

TEST_P(WhichDeviceTest, EachAnswerWritesWhatItSays) {
    Watchdog watchdog("the program's end never returned");
    const WhichAnswer given = GetParam().answer;
    AtTheResetsStart();
    const sim::DeviceMemory whole = given == WhichAnswer::This ? ResetRunToItsEnd() : start;
    sim::DeviceMemory cut;
    ASSERT_NO_FATAL_FAILURE(CutAResetAfterItsMute(&cut));
    const std::vector<uint8_t> note = NoteBytes();
    const std::string which = WhichDeviceAsked(kResetCut, true, kHoldsTheStart);
    const std::string again = kResetCut + "\n" + KeptFrom() + kMasterGivenBack + kSendAgain;
    sim::DeviceMemory back = cut;
    back.records[kRecordMaster][kMasterOnByte] = 1;

    switch (given) {
    case WhichAnswer::This:
        ASSERT_NO_FATAL_FAILURE(StartAnswering(AnswerWhich(Action::Ok, true)));
        ASSERT_EQ(BoxTexts(), (std::vector<std::string>{which, again}));
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(ButtonTexts(boxes[0]), kWhichDeviceButtons);
        EXPECT_EQ(Text(boxes[0].caption), "Prompting");
        EXPECT_TRUE(PumpUntil([&] { return MemoryDifference(device.Memory(), whole).empty(); }))
            << MemoryDifference(device.Memory(), whole);
        EXPECT_TRUE(NoteGone());
        break;
    case WhichAnswer::Another: {
        Speak("Chinese");
        ASSERT_NO_FATAL_FAILURE(StartAnswering(AnswerWhich(Action::Cancel)));
        Speak("English");
        const std::string at = "网络 " + address + "，VELK-FV1.00";
        EXPECT_EQ(
            BoxTexts(),
            std::vector<std::string>{
                "上次输出 1 的均衡复位没有完成。\n记录于 <time>，来自" + at + "。\n此设备：" + at +
                "，主音量开关处于关闭状态；它保存的数据，与操作中断的设备在操作开始时相同，"
                "没有这次操作的数据。\n同型号的设备，无法根据它们报告的信息区分。\n此设备"
                "是操作中断的那台设备吗？\n（是这台设备：接着询问如何处理；另一台设备：不向"
                "此设备写入任何数据，它的主音量开关保持关闭，此操作为它自己的设备保留；放弃"
                "此操作：不写入任何数据，此设备的主音量开关保持关闭，也不再询问任何设备。）"});
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(ButtonTexts(boxes[0]),
                  (std::vector<std::string>{"是这台设备", "另一台设备", "放弃此操作"}));
        EXPECT_EQ(Text(boxes[0].caption), "提示");
        EXPECT_EQ(MemoryDifference(device.Memory(), cut), "");
        // The step and its master are kept aside for their own device.
        ASSERT_TRUE(NoteKept());
        BacklogNote aside;
        ASSERT_EQ(LoadNote(NoteFolder(), &aside), NoteRead::Taken);
        EXPECT_EQ(aside.step, WindowStep::None);
        ASSERT_EQ(aside.held.size(), 1u);
        EXPECT_EQ(aside.held[0].step, WindowStep::OutputEqReset);
        EXPECT_EQ(aside.held[0].origin.place, address);
        ASSERT_EQ(aside.muted.size(), 1u);
        EXPECT_EQ(aside.muted[0].step.window, WindowStep::OutputEqReset);
        Restart();
        ASSERT_NO_FATAL_FAILURE(StartAnswering(AnswerWhich(Action::Ok, false)));
        ASSERT_EQ(BoxTexts(), (std::vector<std::string>{which, again}));
        EXPECT_EQ(MemoryDifference(device.Memory(), back), "");
        EXPECT_TRUE(NoteGone());
        break;
    }
    case WhichAnswer::EscCloseThenDrop: {
        // A remote turned the device's volume since the cut: the window, which
        // held the note's data while the question was open, shows the
        // device's by the time the drop is said.
        std::vector<uint8_t> master = device.Record(kRecordMaster);
        master[0] = 40;
        master[1] = 0;
        device.SetRecord(kRecordMaster, master);
        cut = device.Memory();
        std::vector<Action> actions = {Action::Escape, Action::Close, Action::Third};
        int saidWithTheData = 0;
        ASSERT_NO_FATAL_FAILURE(StartAnswering([&](const CMessageBox::Shown& box) {
            if (box.buttons.size() == 3 && !actions.empty()) {
                const Action next = actions.front();
                actions.erase(actions.begin());
                return next;
            }
            // The words of the drop: the device's data has been read whole,
            // and the window shows it.
            saidWithTheData += view->Count(WM_DEVICE_DATA_DONE) > 0;
            EXPECT_EQ(WindowDiffersFromTheDevice(), "");
            return Action::Ok;
        }));
        ASSERT_EQ(BoxTexts(),
                  (std::vector<std::string>{
                      which, which, which,
                      kResetCut + " At your word it is dropped: no device will be asked about it "
                                  "again. The device it was cut on keeps what the cut left, its "
                                  "master as the cut left it."}));
        EXPECT_EQ(saidWithTheData, 1);
        EXPECT_EQ(MemoryDifference(device.Memory(), cut), "");
        EXPECT_TRUE(NoteGone());
        Restart();
        ASSERT_NO_FATAL_FAILURE(StartAnswering(AnswerWhich(Action::Ok)));
        EXPECT_TRUE(BoxTexts().empty());
        EXPECT_EQ(MemoryDifference(device.Memory(), cut), "");
        break;
    }
    case WhichAnswer::None:
        EXPECT_EQ(StartAndEndWhileAsked(3, Action::Third), 1);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{which});
        EXPECT_EQ(MemoryDifference(device.Memory(), cut), "");
        EXPECT_EQ(NoteBytes(), note);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    EachAnswer, WhichDeviceTest,
    ::testing::Values(WhichCase{"ThisDevice", WhichAnswer::This},
                      WhichCase{"AnotherDevice", WhichAnswer::Another},
                      WhichCase{"EscAndCloseThenDrop", WhichAnswer::EscCloseThenDrop},
                      WhichCase{"NoAnswer", WhichAnswer::None}),
    [](const ::testing::TestParamInfo<WhichCase>& info) { return std::string(info.param.name); });

// A recall of memory 4 cut right after its mute: at the next start the
// device holds what it held as the recall began, its master off, and the
// user is asked which device it is. At this device its master goes back
// without a further question, with the words that memory 4 was not
// recalled; those words come after the master's frame, which the device
// takes while they are open, and after the window shows the device's data
// (its name, its master's volume and switch on), which they say it shows.
// Its whole memory is then as before the recall.
TEST_F(UnfinishedWorkTest, ACutRecallsMasterGoesBackUnaskedOnThisDevice) {
    Watchdog watchdog("the program's end never returned");
    // A name and a volume of the device's own, which the window shows once
    // the device's data is in, before any word about it.
    Rename(device, "Car X");
    device.SetRecord(kRecordMaster, {40, 0, 0, 55, 0, 0, 1, 0});
    start = device.Memory();
    ASSERT_NO_FATAL_FAILURE(CutOn(device, 2, [&] { view->Presets().LoadOrSaveScene(true, 4); }));
    sim::DeviceMemory muted = start;
    muted.records[kRecordMaster][kMasterOnByte] = 0;
    ASSERT_EQ(MemoryDifference(device.Memory(), muted), "");

    int backWhileSaid = 0;
    ASSERT_NO_FATAL_FAILURE(StartAnswering([&](const CMessageBox::Shown& box) {
        if (box.buttons.size() == 3) return Action::Ok;
        EXPECT_TRUE(Eventually([&] { return device.Record(kRecordMaster)[kMasterOnByte] == 1; }));
        EXPECT_EQ(WindowDiffersFromTheDevice(), "");
        ++backWhileSaid;
        return Action::Ok;
    }));
    // The memory as the device names it, in the question as in the words
    // after it.
    ASSERT_EQ(BoxTexts(),
              (std::vector<std::string>{
                  WhichDeviceAsked("Recalling memory 4 (Preset 4) was cut short.", true,
                                   kHoldsTheStart, kThenMasterBack),
                  "Recalling memory 4 (Preset 4) was cut short. Memory 4 was not recalled: the "
                  "device keeps the data it has, which the window shows. Its master is switched "
                  "back as it was."}));
    EXPECT_EQ(backWhileSaid, 1);
    EXPECT_EQ(MemoryDifference(device.Memory(), start), "");
    EXPECT_TRUE(NoteGone());
}

// A Reset EQ cut right after its mute: at the next start the device holds
// its start, its master off, and is asked which device it is. While that
// question is open a remote switches the device's master on: the level bar
// behind the question, which showed it muted, shows it on once the device
// reports it; the question after This device says nothing of a master the
// cut left off, and its NO leaves the master on, as the device has it, and
// writes nothing else; the window then says the master is left so.
TEST_F(UnfinishedWorkTest, AMasterSwitchedOnWhileAQuestionIsOpenIsWhatTheWindowAndWordsSay) {
    Watchdog watchdog("the program's end never returned");
    AtTheResetsStart();
    sim::DeviceMemory cut;
    ASSERT_NO_FATAL_FAILURE(CutAResetAfterItsMute(&cut));
    const auto shownMuted = [this] {
        auto* strip = dynamic_cast<CMasterStrip*>(view->StripRow().LevelBar());
        return strip && strip->MuteButton()->GetCheck() != 0;
    };
    bool mutedAtFirst = false, onOnceReported = false, onDuringTheNext = false;
    ASSERT_NO_FATAL_FAILURE(StartAnswering([&](const CMessageBox::Shown& box) {
        if (box.buttons.size() == 3) {
            mutedAtFirst = shownMuted();
            device.TurnMasterOn(true);
            // A report of the device's status that says so has come, and the
            // window has taken one after it (reports come again and again
            // while a question is open): it shows the master on by then.
            int taken = 0;
            if (PumpUntil([&] {
                    if (!taken && g_DeviceRecords.Status()[kStatusMasterOnWord] != 0)
                        taken = view->Count(WM_DEVICE_STATUS) + 1;
                    return taken && view->Count(WM_DEVICE_STATUS) > taken;
                }))
                onOnceReported = !shownMuted();
            return Action::Ok;
        }
        onDuringTheNext = !shownMuted();
        return box.buttons.size() == 2 ? Action::Cancel : Action::Ok;
    }));
    EXPECT_TRUE(mutedAtFirst);
    EXPECT_TRUE(onOnceReported);
    EXPECT_TRUE(onDuringTheNext);
    ASSERT_EQ(BoxTexts(),
              (std::vector<std::string>{WhichDeviceAsked(kResetCut, true, kHoldsTheStart),
                                        kResetCut + "\n" + KeptFrom() + kSendAgain,
                                        kResetCut + " Its master is left as the device has it."}));
    sim::DeviceMemory on = cut;
    on.records[kRecordMaster][kMasterOnByte] = 1;
    EXPECT_EQ(MemoryDifference(device.Memory(), on), "");
    EXPECT_TRUE(NoteGone());
}

// ---------------------------------------------------------------------------
// Units of the same kind
// ---------------------------------------------------------------------------

// A step cut on the unit at the module's address (the Reset EQ of output 1
// right after its mute, or a store of the window's settings as memory 3 once
// it has marked the unit, which mutes nothing); at the next start another
// unit of the same kind and version stands at that address:
//   - the cut one's twin, holding what it held as the step began, its master
//     as its owner left it (off or on): it may be the cut unit, and the user
//     is asked which device it is;
//   - one with factory data unlike the cut one's, its master off: asked as
//     well (the step's mute may be what left it off);
//   - the same with its master on: it cannot be the cut unit, and nothing is
//     asked.
// Another device there, or no question, writes nothing: its whole memory as
// it was, its master too; so does a user who takes every box's default
// (Return), which is Another device. The cut unit, connected next, is asked which
// device it is where it shows nothing of the step (the Reset EQ), not where
// it shows it (the store); at this device YES sends the step again, NO keeps
// its data and gives its master back.
struct SameKindUnit {
    const char* name;
    bool store;         // else the Reset EQ
    bool twin;          // else factory data
    bool masterOff;     // the other unit's, as its owner left it
    bool yes;           // the cut unit's answer
    bool enter = false; // the other unit's boxes answered with Return, else Another device
};

void PrintTo(const SameKindUnit& u, std::ostream* os) {
    *os << u.name;
}

class SameKindUnitTest : public UnfinishedWorkTest,
                         public ::testing::WithParamInterface<SameKindUnit> {};

TEST_P(SameKindUnitTest, AnotherUnitAtTheAddressIsAskedWhereItMayBeTheCutOne) {
    Watchdog watchdog("the program's end never returned");
    const SameKindUnit& u = GetParam();
    AtTheResetsStart();
    sim::DeviceMemory whole = start, cut;
    if (u.store) {
        static std::optional<WholeRun> run;
        whole = RunToItsEndOnce(
            run, [&] { StoreScene(3, "Stage"); }, [] { return true; });
        ASSERT_NO_FATAL_FAILURE(CutOn(device, 2, [&] { StoreScene(3, "Stage"); }));
        cut = device.Memory();
        ASSERT_EQ(cut.records.at(kRecordTransferMarker), Record8({1, 3}));
    } else {
        if (u.yes) whole = ResetRunToItsEnd();
        ASSERT_NO_FATAL_FAILURE(CutAResetAfterItsMute(&cut));
    }
    // Output 1's second band at -9 dB on the factory unit.
    sim::SimDevice factory;
    factory.SetImageBytes(kOutputBlockOffset + kItemSize + 2, {0xFE, 0x01});
    sim::DeviceMemory unit = u.twin ? start : factory.Memory();
    unit.records[kRecordMaster][kMasterOnByte] = u.masterOff ? 0 : 1;
    ASSERT_EQ(SameTellingData(unit, start), u.twin);
    const std::string step = u.store ? kStoreCut : kResetCut;

    device.SetMemory(unit);
    ASSERT_NO_FATAL_FAILURE(StartAnswering(
        u.enter ? CMessageBox::Responder([](const CMessageBox::Shown&) { return Action::Enter; })
                : AnswerWhich(Action::Cancel)));
    std::vector<std::string> asked;
    if (u.twin || u.masterOff)
        asked.push_back(
            WhichDeviceAsked(step, u.masterOff, u.twin ? kHoldsTheStart : kHoldsOtherData));
    // What the cut unit is asked and holds follows from this: a wrong
    // outcome here ends the test at once.
    ASSERT_EQ(BoxTexts(), asked);
    ASSERT_EQ(MemoryDifference(device.Memory(), unit), "");
    ASSERT_TRUE(NoteKept()) << "the step is no longer kept for the unit it was cut on";
    Restart();

    device.SetMemory(cut);
    ASSERT_NO_FATAL_FAILURE(StartAnswering(AnswerWhich(Action::Ok, u.yes)));
    asked.clear();
    if (!u.store) asked.push_back(WhichDeviceAsked(step, true, kHoldsTheStart));
    asked.push_back(step + "\n" + KeptFrom() + (u.store ? "" : kMasterGivenBack) + kSendAgain);
    ASSERT_EQ(BoxTexts(), asked);
    sim::DeviceMemory ended = whole;
    if (!u.yes) {
        ended = cut;
        ended.records[kRecordMaster][kMasterOnByte] = 1;
    }
    // The data a step renames "Custom" after it, as after any edit on a
    // link, is renamed once the poller comes to it.
    EXPECT_TRUE(PumpUntil([&] { return MemoryDifference(device.Memory(), ended).empty(); }))
        << MemoryDifference(device.Memory(), ended);
    EXPECT_TRUE(NoteGone());
}

INSTANTIATE_TEST_SUITE_P(
    EachUnit, SameKindUnitTest,
    ::testing::Values(SameKindUnit{"ResetTwinMasterOffThenYes", false, true, true, true},
                      SameKindUnit{"ResetTwinMasterOnThenNo", false, true, false, false},
                      SameKindUnit{"ResetOtherDataMasterOff", false, false, true, true},
                      SameKindUnit{"ResetOtherDataMasterOnNotAsked", false, false, false, true},
                      SameKindUnit{"ResetTwinMasterOffReturn", false, true, true, true, true},
                      SameKindUnit{"ResetOtherDataMasterOffReturn", false, false, true, false,
                                   true},
                      SameKindUnit{"StoreTwin", true, true, false, true}),
    [](const ::testing::TestParamInfo<SameKindUnit>& info) {
        return std::string(info.param.name);
    });

// Two units of the kind, each at an address of its own and reporting a
// version of its own (1.01 and 1.02), a Reset EQ of output 1 cut on each
// right after its mute: the second at a start that reached it with the
// first's step in the note, where nothing was asked (another version is
// another device beyond doubt). Started in the other order, each unit is
// asked which device it is of its own step alone, and this device, then
// YES, leaves it as its own Reset EQ run to its end; the other unit is left
// alone meanwhile.
TEST_F(UnfinishedWorkTest, UnitsOfOtherVersionsAreEachAskedOfTheirOwnStepAlone) {
    Watchdog watchdog("the program's end never returned");
    device.SetVersion("VELK-FV1.01");
    AtTheResetsStart();
    sim::SimDevice second;
    second.SetVersion("VELK-FV1.02");
    Rename(second, "Car Y");
    second.SetImageBytes(kOutputBlockOffset + 2, {0xFE, 0x01});
    sim::SimTcpServer secondServer{second};
    ASSERT_TRUE(secondServer.Start(0));
    const std::string secondAddress = "127.0.0.1:" + std::to_string(secondServer.Port());
    const sim::DeviceMemory firstWhole = ResetRunToItsEnd();
    Reach(secondAddress);
    const sim::DeviceMemory secondWhole = RunToItsEnd(second, ResetOutput1(), [&] {
        return FieldToString(second.Image().data(), 16) == "Custom";
    });

    Reach(address);
    sim::DeviceMemory firstCut;
    ASSERT_NO_FATAL_FAILURE(CutAResetAfterItsMute(&firstCut));
    Reach(secondAddress);
    boxes.clear();
    answer = nullptr;
    ASSERT_NO_FATAL_FAILURE(CutOn(second, 2, ResetOutput1()));
    EXPECT_TRUE(BoxTexts().empty());
    const sim::DeviceMemory secondCut = second.Memory();
    ASSERT_EQ(secondCut.records.at(kRecordMaster)[kMasterOnByte], 0);

    const auto asked = [](const std::string& at, const std::string& version) {
        return std::vector<std::string>{
            WhichDeviceAsked(kResetCut, at, version, true, kHoldsTheStart),
            kResetCut + "\n" + KeptFromUnit(at, version) + kMasterGivenBack + kSendAgain};
    };
    ASSERT_NO_FATAL_FAILURE(StartAnswering(AnswerWhich(Action::Ok, true)));
    ASSERT_EQ(BoxTexts(), asked(secondAddress, "VELK-FV1.02"));
    EXPECT_TRUE(PumpUntil([&] { return MemoryDifference(second.Memory(), secondWhole).empty(); }))
        << MemoryDifference(second.Memory(), secondWhole);
    EXPECT_EQ(MemoryDifference(device.Memory(), firstCut), "");
    EXPECT_TRUE(NoteKept());
    Restart();

    Reach(address);
    ASSERT_NO_FATAL_FAILURE(StartAnswering(AnswerWhich(Action::Ok, true)));
    ASSERT_EQ(BoxTexts(), asked(address, "VELK-FV1.01"));
    EXPECT_TRUE(PumpUntil([&] { return MemoryDifference(device.Memory(), firstWhole).empty(); }))
        << MemoryDifference(device.Memory(), firstWhole);
    EXPECT_EQ(MemoryDifference(second.Memory(), secondWhole), "");
    EXPECT_TRUE(NoteGone());
}

// ---------------------------------------------------------------------------
// Two copies of the program on one state folder
// ---------------------------------------------------------------------------

// A second copy runs idle while the first is killed mid-load and is closed
// normally afterwards: it leaves the first copy's note alone, and the next
// start asks about the load.
TEST_F(UnfinishedWorkTest, AnIdleSecondCopyLeavesTheKilledCopysNote) {
    Watchdog watchdog("the program's end never returned");
    ASSERT_NO_FATAL_FAILURE(MakeFileAndReference());
    // The second copy, without a device to reach.
    adapters.Set({});
    pinger.answers = false;
    Start();
    RunQueued();
    ASSERT_NO_FATAL_FAILURE(KillMidLoad());
    Restart(); // its normal close
    adapters.Set({{"127.0.0.1", "255.0.0.0"}});
    pinger.answers = true;

    ASSERT_NO_FATAL_FAILURE(StartAgain(true));
    ExpectAnsweredAsItSays(true, true);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(NoteFolder()) +
                               QStringLiteral("/unfinished-transfer-2")));
}

// A second copy started during the first copy's load, which then completes:
// the second copy neither takes the first's note nor writes it back at its
// close, and the next start asks nothing.
TEST_F(UnfinishedWorkTest, ASecondCopyStartedDuringALoadDoesNotWriteItsNoteBack) {
    Watchdog watchdog("the program's end never returned");
    ASSERT_NO_FATAL_FAILURE(MakeFileAndReference());
    device.SetReplyDelay(10);
    QProcess first;
    ASSERT_NO_FATAL_FAILURE(StartLoadInItsOwnProcess(first));
    ASSERT_TRUE(PumpUntil([&] { return NoteKept(); }));

    // The second copy, without a device to reach, while the first loads.
    adapters.Set({});
    pinger.answers = false;
    Start();
    RunQueued();
    EXPECT_TRUE(BoxTexts().empty());
    // The first copy's load completes.
    ASSERT_TRUE(PumpUntil([&] { return MemoryDifference(device.Memory(), reference).empty(); }));
    ASSERT_TRUE(PumpUntil([&] { return !NoteKept(); }));
    first.kill();
    ASSERT_TRUE(Finished(first));
    Restart(); // the second copy's normal close
    EXPECT_TRUE(NoteGone());

    adapters.Set({{"127.0.0.1", "255.0.0.0"}});
    pinger.answers = true;
    ASSERT_NO_FATAL_FAILURE(StartAgain(true));
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(MemoryDifference(device.Memory(), reference), "");
}

// A copy started while running copies hold every place keeps no note, and
// says so: its whole load neither writes over the first copy's note nor
// removes it, so that once that copy has ended, killed mid-load, the next
// start still asks, and YES leaves the device as the load run to its end.
TEST_F(UnfinishedWorkTest, ACopyWithoutAPlaceLeavesTheRunningCopiesNotes) {
    Watchdog watchdog("the program's end never returned");
    ASSERT_NO_FATAL_FAILURE(KillALoadMidway());
    // The killed copy's place, as if it still ran, and every other place held.
    std::vector<std::unique_ptr<CNoteKeeper>> running = HoldEveryPlace(NoteFolder());

    FreshProcess();
    device.SetReplyDelay(0);
    boxes.clear();
    answer = {};
    StartConnected();
    ASSERT_TRUE(Settled());
    Load();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(MemoryDifference(device.Memory(), reference), "");
    ASSERT_FALSE(boxes.empty());
    // No note was refused: the line says why none can be kept, without the
    // heading of a note that could not be used.
    EXPECT_EQ(BoxTexts()[0], NoteFolder() +
                                 ": every place for a note is held by a running copy; this copy "
                                 "keeps no note of unfinished work.");
    EXPECT_EQ(NoteBytes(), kept);
    Restart();
    EXPECT_EQ(NoteBytes(), kept);

    running.clear();
    device.SetMemory(cut);
    ASSERT_NO_FATAL_FAILURE(StartAgain(true));
    ExpectAnsweredAsItSays(true, true);
}

// ---------------------------------------------------------------------------
// A note that is no note of this program
// ---------------------------------------------------------------------------

// Set aside and said: in the window's first message of that start.
TEST_F(UnfinishedWorkTest, ANoteOfAnotherProgramIsSetAsideAndSaid) {
    QDir().mkpath(QString::fromStdString(NoteFolder()));
    const std::string path = NoteFolder() + "/unfinished-transfer";
    {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[General]\nsomething=else\n");
    }
    NetworkModuleAway();
    Start();
    RunQueued();
    ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }));
    EXPECT_EQ(BoxTexts()[0], "The note of unfinished work could not be used:\n" + path +
                                 ": not a note of this program; set aside as " + path + ".bad.");
    EXPECT_EQ(boxes[0].autoCloseMs, 0);
    EXPECT_TRUE(NoteGone());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(path + ".bad")));
}

// Without a folder for the program's state there is no note to use: the
// start says that none can be kept, and why, in the window's language.
TEST_F(UnfinishedWorkTest, WithoutAFolderForTheStateTheStartSaysNoNoteCanBeKept) {
    app.m_LinkEnvironment.noteFolder.clear();
    app.m_LinkEnvironment.noStateHome = true;
    NetworkModuleAway();
    for (const int chinese : {0, 1}) {
        SCOPED_TRACE(chinese ? "Chinese" : "English");
        boxes.clear();
        app.Settings().Write("DspMcu", "Language", chinese ? "Chinese" : "English");
        Start();
        RunQueued();
        ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }));
        EXPECT_EQ(BoxTexts()[0],
                  chinese ? "没有保存程序状态的文件夹（XDG_STATE_HOME 和 HOME "
                            "都没有指定文件夹），无法保存未完成传输的记录。"
                          : "There is no folder for the program's state (neither XDG_STATE_HOME "
                            "nor HOME names one): no note of unfinished work can be kept.");
        EXPECT_EQ(boxes[0].autoCloseMs, 0);
        Restart();
    }
}

// The start's warning is up when the first connection reads the device's
// data, whose transfer window stays on top of every window: that window
// stands clear of the warning, which the user can read whole at once. The
// device holds its answer to the first output block's read until the test
// has looked, so that the transfer window is up then.
TEST_F(UnfinishedWorkTest, TheFirstConnectionsTransferWindowLeavesTheStartsWarningReadable) {
    Watchdog watchdog("the first connection or the program's end never returned");
    app.m_LinkEnvironment.noteFolder.clear();
    app.m_LinkEnvironment.noStateHome = true;
    std::atomic<bool> looked{false};
    device.WhenFrameTaken(
        [](const sim::SeenFrame& f) { return f.command == 0xA2 && f.group == kGroupOutput; },
        [&looked] {
            for (int ms = 0; !looked.load() && ms < kEventWaitMs; ++ms)
                QThread::msleep(1);
        });
    // The warning as the user sees it: no responder answers it.
    const CMessageBox::Responder responder = CMessageBox::SetResponder({});
    struct Seen {
        QString text;
        QRect warning, transfer;
    };
    std::optional<Seen> seen;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        CMessageBox* box = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = dynamic_cast<CMessageBox*>(w); b && b->isVisible()) box = b;
        if (seen || !box || !view || !Transfer()->IsShown()) return;
        seen = Seen{box->Text(), box->frameGeometry(), Transfer()->frameGeometry()};
        looked = true;
        box->done(IDOK);
    });
    look.start(5);
    Start();
    const bool both = PumpUntil([&] { return seen.has_value(); });
    look.stop();
    looked = true;
    CMessageBox::SetResponder(responder);
    ASSERT_TRUE(both);
    EXPECT_EQ(Text(seen->text).rfind("There is no folder for the program's state", 0), 0u)
        << Text(seen->text);
    EXPECT_FALSE(seen->warning.intersects(seen->transfer))
        << "the transfer window (" << seen->transfer.x() << "," << seen->transfer.y() << " "
        << seen->transfer.width() << "x" << seen->transfer.height() << ") covers the warning ("
        << seen->warning.x() << "," << seen->warning.y() << " " << seen->warning.width() << "x"
        << seen->warning.height() << ")";
    EXPECT_TRUE(PumpUntil([&] { return DataShown(view); }));
    device.WhenFrameTaken({}, {});
}

// ---------------------------------------------------------------------------
// The questions' words
// ---------------------------------------------------------------------------

// The name the window holds for stored preset n ("" none), as the device's
// reads or a store leave it.
void NameStoredPreset(int n, const std::string& utf8) {
    PresetNameField field{};
    const std::string gbk = Utf8ToGbk(utf8).value();
    std::copy(gbk.begin(), gbk.end(), field.begin());
    g_DeviceRecords.SetStoredPresetNameField(n, field);
}

// The window's stored presets named as a row says (memory n `name`, the
// others none) and the language, both as they were afterwards, and the
// times of notes read in UTC meanwhile.
class WordsOfARow {
public:
    WordsOfARow() {
        const char* const zone = std::getenv("TZ");
        zone_ = zone ? std::optional<std::string>(zone) : std::nullopt;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    ~WordsOfARow() {
        Row(0, 0, "");
        if (zone_)
            setenv("TZ", zone_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    WordsOfARow(const WordsOfARow&) = delete;
    WordsOfARow& operator=(const WordsOfARow&) = delete;
    static void Row(int chinese, int memory, const char* name) {
        g_LanguageFlag = chinese;
        for (int n = 1; n <= kStoredPresetCount; ++n)
            NameStoredPreset(n, n == memory ? name : "");
    }

private:
    std::optional<std::string> zone_;
};

const NoteOrigin kFromNetwork{1797067800, NoteLink::Network, "127.0.0.1:8899", "", "VELK-FV1.00"};
const NoteOrigin kFromUsb{1797067800, NoteLink::Usb, "/dev/hidraw3", "0483A1", "VELK-FV1.00"};

// A question as a row of the table below names it: what was cut (a stored
// preset's number with it), then only what differs from a plain question.
struct Asked : UnsentQuestion {
    explicit Asked(TransferKind what, int memory = 0) {
        cut = what;
        scene = memory;
    }
    Asked& From(const NoteOrigin& o) {
        origin = o;
        return *this;
    }
    Asked& ReachedAnotherWay() {
        otherPlace = true;
        return *this;
    }
    Asked& ReportsAnotherVersion() {
        otherVersion = true;
        return *this;
    }
    Asked& MasterGivenBack() {
        master = true;
        return *this;
    }
    Asked& MasterAtYes(int on) {
        masterAtYes = on;
        return *this;
    }
    Asked& MasterBefore(int on) {
        masterBefore = on;
        return *this;
    }
    Asked& MasterAlone() {
        toSend = false;
        return *this;
    }
    Asked& FieldsNotKnown() {
        fieldsNotKnown = true;
        return *this;
    }
    Asked& OfStep(WindowStep which, int itsChannel) {
        step = which;
        channel = itsChannel;
        return *this;
    }
};

// The question on the cut device (or, for settings changed while offline,
// on whichever device connects), in both languages: each kind of transfer
// and each step of the window's own, with when and from which device it was
// kept; a stored preset by its number and the name the window holds for it;
// a word where settings changed offline reach a device that may be another;
// and what each answer does to a master the cut left off.
TEST(UnsentQuestionTextTest, ItNamesTheStepWhenAndFromWhereAndTheMaster) {
    WordsOfARow words;
    const NoteOrigin& network = kFromNetwork;
    const NoteOrigin& usb = kFromUsb;
    const NoteOrigin none{1797067800, NoteLink::None, "", "", ""};
    struct Case {
        int chinese;
        UnsentQuestion q;
        const char* text;
        // The name the window holds for the question's stored preset (none: blank).
        const char* memoryName = "";
    };
    const Case cases[] = {
        {0, Asked(TransferKind::WholeDevice).From(network),
         "A whole-device file load was cut short.\nKept since 2026-12-12 09:30, from "
         "127.0.0.1:8899 (network), VELK-FV1.00.\nSend it to the device again?\n(NO: keep the "
         "device's data as it is)"},
        {1, Asked(TransferKind::WholeDevice).From(network),
         "上次发送到设备的整机场景没有完成。\n记录于 2026-12-12 09:30，来自网络 "
         "127.0.0.1:8899，VELK-FV1."
         "00。\n是否重新把这些数据发送到设备？\n（否：保留设备现有的数据）"},
        {0, Asked(TransferKind::PresetLoad).From(usb),
         "A preset load was cut short.\nKept since 2026-12-12 09:30, from USB /dev/hidraw3 "
         "(serial 0483A1), VELK-FV1.00.\nSend it to the device again?\n(NO: keep the device's "
         "data as it is)"},
        {1, Asked(TransferKind::PresetLoad).From(usb),
         "上次发送到设备的场景文件没有完成。\n记录于 2026-12-12 09:30，来自 USB "
         "/dev/hidraw3（序列号 0483A1），VELK-FV1.00。\n是否重新把这些数据发送到设备？\n（否："
         "保留设备现有的数据）"},
        // A stored preset named as the scene picker names it: its number,
        // and the name the window holds for it (a store's own), if any.
        {0, Asked(TransferKind::SceneStore, 3).From(network),
         "Storing memory 3 (Stage) was cut short.\nKept since 2026-12-12 09:30, from "
         "127.0.0.1:8899 (network), VELK-FV1.00.\nSend it to the device again?\n(NO: keep the "
         "device's data as it is)",
         "Stage"},
        {1, Asked(TransferKind::SceneStore, 3),
         "上次存储场景3（中文名字）没有完成。\n是否重新把这些数据发送到设备？\n（否：保留设备现有的"
         "数据）",
         "中文名字"},
        {0, Asked(TransferKind::SceneStore, 5),
         "Storing memory 5 was cut short.\nSend it to the device again?\n(NO: keep the device's "
         "data as it is)"},
        {1, Asked(TransferKind::SceneStore, 5),
         "上次存储场景5没有完成。\n是否重新把这些数据发送到设备？\n（否：保留设备现有的数据）"},
        {0, Asked(TransferKind::None).From(none),
         "Settings were changed while offline.\nKept since 2026-12-12 09:30, without a "
         "device.\nSend them to the device?\n(NO: the device's data replaces them)"},
        {1, Asked(TransferKind::None).From(none),
         "未连接设备时修改的数据还没有发送到设备。\n记录于 2026-12-12 "
         "09:30，未连接设备。\n是否把这些数据发送到设备？\n（否：使用设备的数据，这些修改将丢失）"},
        // An earlier version's note, which kept no fields of the settings
        // changed: what YES sends, before it is asked.
        {0, Asked(TransferKind::None).From(none).FieldsNotKnown(),
         "Settings were changed while offline.\nKept since 2026-12-12 09:30, without a "
         "device.\nThis earlier version's note does not say which settings were changed: YES "
         "sends all the window holds unlike the device (the name, the music inputs and the "
         "outputs), and the other settings kept with them whole.\nSend them to the device?\n(NO: "
         "the device's data replaces them)"},
        {1, Asked(TransferKind::None).From(none).FieldsNotKnown(),
         "未连接设备时修改的数据还没有发送到设备。\n记录于 2026-12-12 09:30，未连接设备。\n这条早期"
         "版本的记录没有保存修改了哪些设置：选择“是”会发送窗口中与设备不同的全部数据（名称、音乐输"
         "入和输出），以及与它们一起保存的其他设置（整条发送）。\n是否把这些数据发送到设备？\n（否"
         "："
         "使用设备的数据，这些修改将丢失）"},
        // Settings changed offline after a link to a device, on one reached
        // another way or reporting another version: a word that it may be
        // another one, and "this device" asked.
        {0, Asked(TransferKind::None).From(usb).ReachedAnotherWay(),
         "Settings were changed while offline.\nKept since 2026-12-12 09:30, from USB "
         "/dev/hidraw3 (serial 0483A1), VELK-FV1.00.\nThis device is reached another way: it may "
         "be another device.\nSend them to this device?\n(NO: keep the device's data as it is)"},
        {1, Asked(TransferKind::None).From(usb).ReachedAnotherWay(),
         "未连接设备时修改的数据还没有发送到设备。\n记录于 2026-12-12 09:30，来自 USB "
         "/dev/hidraw3（序列号 0483A1），VELK-FV1.00。\n此设备的连接方式不同，可能是另一台设备！"
         "\n是否把这些数据发送到此设备？\n（否：保留设备现有的数据）"},
        {0, Asked(TransferKind::None).From(network).ReportsAnotherVersion(),
         "Settings were changed while offline.\nKept since 2026-12-12 09:30, from 127.0.0.1:8899 "
         "(network), VELK-FV1.00.\nThis device reports another version: it may be another "
         "device.\nSend them to this device?\n(NO: keep the device's data as it is)"},
        {1, Asked(TransferKind::None).From(network).ReportsAnotherVersion(),
         "未连接设备时修改的数据还没有发送到设备。\n记录于 2026-12-12 09:30，来自网络 "
         "127.0.0.1:8899，VELK-FV1.00。\n此设备的版本不同，可能是另一台设备！\n"
         "是否把这些数据发送到此设备？\n（否：保留设备现有的数据）"},
        {0, Asked(TransferKind::None).From(network).ReachedAnotherWay().ReportsAnotherVersion(),
         "Settings were changed while offline.\nKept since 2026-12-12 09:30, from 127.0.0.1:8899 "
         "(network), VELK-FV1.00.\nThis device is reached another way and reports another "
         "version: it may be another device.\nSend them to this device?\n(NO: keep the device's "
         "data as it is)"},
        {1, Asked(TransferKind::None).From(network).ReachedAnotherWay().ReportsAnotherVersion(),
         "未连接设备时修改的数据还没有发送到设备。\n记录于 2026-12-12 09:30，来自网络 "
         "127.0.0.1:8899，VELK-FV1.00。\n此设备的连接方式和版本都不同，可能是另一台设备！\n"
         "是否把这些数据发送到此设备？\n（否：保留设备现有的数据）"},
        // Each step of the window's own that mutes the master, by its name.
        {0,
         Asked(TransferKind::None).From(usb).MasterGivenBack().OfStep(WindowStep::OutputEqReset, 2),
         "The Reset EQ of output 3 was cut short.\nKept since 2026-12-12 09:30, from USB "
         "/dev/hidraw3 (serial 0483A1), VELK-FV1.00.\nThe cut left this device's master off: YES "
         "and NO both switch it back as it was.\nSend it to the device again?\n(NO: keep the "
         "device's data as it is)"},
        {1, Asked(TransferKind::None).From(usb).OfStep(WindowStep::OutputEqReset, 2),
         "上次输出 3 的均衡复位没有完成。\n记录于 2026-12-12 09:30，来自 USB "
         "/dev/hidraw3（序列号 "
         "0483A1），VELK-FV1.00。\n是否重新把这些数据发送到设备？\n（否：保留设备现有的数据）"},
        {0, Asked(TransferKind::None).OfStep(WindowStep::OutputEqMode, 0),
         "Switching output 1's equaliser between PEQ and GEQ was cut short.\nSend it to the "
         "device again?\n(NO: keep the device's data as it is)"},
        {0, Asked(TransferKind::None).OfStep(WindowStep::InputEqReset, 1),
         "The Reset EQ of input 2 was cut short.\nSend it to the device again?\n(NO: keep the "
         "device's data as it is)"},
        {1, Asked(TransferKind::None).OfStep(WindowStep::InputEqMode, 1),
         "上次输入 2 的均衡模式转换（参量/图示）没有完成。\n是否重新把这些数据发送到设备？\n（否："
         "保留设备现有的数据）"},
        {0, Asked(TransferKind::None).OfStep(WindowStep::InputBypass, 3),
         "Bypass All of input 4 was cut short.\nSend it to the device again?\n(NO: keep the "
         "device's data as it is)"},
        {0, Asked(TransferKind::PresetLoad).OfStep(WindowStep::LockReset, 0),
         "The preset lock's reset of the outputs was cut short.\nSend it to the device "
         "again?\n(NO: keep the device's data as it is)"},
        // A note of the earlier layout: nothing known of its origin.
        {0, Asked(TransferKind::WholeDevice),
         "A whole-device file load was cut short.\nSend it to the device again?\n(NO: keep the "
         "device's data as it is)"},
        // What YES (the step's own end: a file's master) and NO (the
        // device's own before it) do to the master, where they differ.
        {0, Asked(TransferKind::PresetLoad).From(usb).MasterGivenBack().MasterBefore(0),
         "A preset load was cut short.\nKept since 2026-12-12 09:30, from USB /dev/hidraw3 "
         "(serial 0483A1), VELK-FV1.00.\nThe cut left this device's master off: YES switches it "
         "on, as the step would at its end; NO leaves it off, as the device had it before the "
         "step.\nSend it to the device again?\n(NO: keep the device's data as it is)"},
        {1, Asked(TransferKind::PresetLoad).From(usb).MasterGivenBack().MasterBefore(0),
         "上次发送到设备的场景文件没有完成。\n记录于 2026-12-12 09:30，来自 USB "
         "/dev/hidraw3（序列号 0483A1），VELK-FV1.00。\n中断使此设备的主音量开关处于关闭状态：选择"
         "“是”会像操作完成时一样打开它；选择“否”则保持关闭，即操作前设备的状态。\n是否重新把这些数"
         "据"
         "发送到设备？\n（否：保留设备现有的数据）"},
        {0, Asked(TransferKind::WholeDevice).From(network).MasterGivenBack().MasterAtYes(0),
         "A whole-device file load was cut short.\nKept since 2026-12-12 09:30, from "
         "127.0.0.1:8899 (network), VELK-FV1.00.\nThe cut left this device's master off: YES "
         "leaves it off, as the step would at its end; NO switches it back on, as the device had "
         "it before the step.\nSend it to the device again?\n(NO: keep the device's data as it "
         "is)"},
        {1, Asked(TransferKind::WholeDevice).From(network).MasterGivenBack().MasterAtYes(0),
         "上次发送到设备的整机场景没有完成。\n记录于 2026-12-12 09:30，来自网络 "
         "127.0.0.1:8899，VELK-FV1.00。\n中断使此设备的主音量开关处于关闭状态：选择“是”会像操作完成"
         "时一样保持关闭；选择“否”会恢复打开，即操作前设备的状态。\n是否重新把这些数据发送到设备？"
         "\n"
         "（否：保留设备现有的数据）"},
        // A master kept by a note of an earlier version: the device's own
        // before the step is not known, and NO leaves it off (asked alone
        // when nothing else is left).
        {0, Asked(TransferKind::PresetLoad).From(network).MasterGivenBack().MasterBefore(-1),
         "A preset load was cut short.\nKept since 2026-12-12 09:30, from 127.0.0.1:8899 "
         "(network), VELK-FV1.00.\nThe cut left this device's master off, and how the device had "
         "it before the step is not known: YES switches it on, as the step would at its end; NO "
         "leaves it off.\nSend it to the device again?\n(NO: keep the device's data as it is)"},
        {1,
         Asked(TransferKind::None).From(network).MasterGivenBack().MasterBefore(-1).MasterAlone(),
         "上次关闭主音量的操作没有完成。\n记录于 2026-12-12 09:30，来自网络 "
         "127.0.0.1:8899，VELK-FV1."
         "00。\n中断使此设备的主音量开关处于关闭状态，操作前设备的状态未知："
         "选择“是”会像操作完成时一样打开它；选择“否”则保持关闭。"},
        {0,
         Asked(TransferKind::None).From(network).MasterGivenBack().MasterBefore(-1).MasterAlone(),
         "A step that muted the master was cut short.\nKept since 2026-12-12 09:30, from "
         "127.0.0.1:8899 (network), VELK-FV1.00.\nThe cut left this device's master off, and how "
         "the device had it before the step is not known: YES switches it on, as the step would "
         "at its end; NO leaves it off."},
        {0,
         Asked(TransferKind::WholeDevice)
             .From(network)
             .MasterGivenBack()
             .MasterAtYes(0)
             .MasterBefore(-1),
         "A whole-device file load was cut short.\nKept since 2026-12-12 09:30, from "
         "127.0.0.1:8899 (network), VELK-FV1.00.\nThe cut left this device's master off, and how "
         "the device had it before the step is not known: YES and NO both leave it off.\nSend it "
         "to the device again?\n(NO: keep the device's data as it is)"},
        {1,
         Asked(TransferKind::WholeDevice)
             .From(network)
             .MasterGivenBack()
             .MasterAtYes(0)
             .MasterBefore(-1),
         "上次发送到设备的整机场景没有完成。\n记录于 2026-12-12 09:30，来自网络 "
         "127.0.0.1:8899，VELK-FV1."
         "00。\n中断使此设备的主音量开关处于关闭状态，操作前设备的状态未知："
         "无论选择是或否，都保持关闭。\n是否重新把这些数据发送到设备？\n（否：保留设备现有的数据"
         "）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WordsOfARow::Row(c.chinese, c.q.scene, c.memoryName);
        EXPECT_EQ(CConnectionFeature::UnsentQuestionText(c.q), c.text);
    }
}

// The end of the question of which device this is, in Chinese: what "This
// device" leads to, and, where this device's master is off, that Another
// and Drop leave it so.
const std::string kThenAskedZh = "是这台设备：接着询问如何处理；";
std::string WhichDeviceEndZh(bool masterOff, const std::string& then = kThenAskedZh) {
    return "\n同型号的设备，无法根据它们报告的信息区分。\n此设备是操作中断的那台设备吗？\n（" +
           then +
           (masterOff ? "另一台设备：不向此设备写入任何数据，它的主音量开关保持关闭，此操作为它"
                        "自己的设备保留；放弃此操作：不写入任何数据，此设备的主音量开关保持关闭，"
                        "也不再询问任何设备。）"
                      : "另一台设备：不向此设备写入任何数据，此操作为它自己的设备保留；放弃此操"
                        "作：不写入任何数据，也不再询问任何设备。）");
}

// The question of which device this is, in both languages: the step (a
// recall's memory as this device names it), when and from which device it
// was kept (neither for a note of an earlier version, which may not name its
// step either), how this device is reached and its version, its master off
// or on, and what it holds of the step's course: what the cut device held as
// the step began, the step's end, some of what the step writes among other
// data, other data, or, for such a note, nothing kept to compare; then what
// each button does: This device leads to the question there, gives a master
// alone back, or ends the step; Another and Drop leave a master that is off
// so.
TEST(WhichDeviceTextTest, ItSaysWhatTheProgramSeesOfThisDevice) {
    WordsOfARow words;
    using Holds = WhichDeviceQuestion::Holds;
    using Then = WhichDeviceQuestion::Then;
    const NoteOrigin usb{1797067800, NoteLink::Usb, "/dev/hidraw3", "", "VELK-FV1.00"};
    const NoteOrigin hereNetwork{0, NoteLink::Network, "127.0.0.1:8899", "", "VELK-FV1.00"};
    const NoteOrigin hereUsb{0, NoteLink::Usb, "/dev/hidraw3", "", "VELK-FV1.00"};
    const StepName reset{TransferKind::None, 0, WindowStep::OutputEqReset, 0};
    const StepName whole{TransferKind::WholeDevice, 0, WindowStep::None, 0};
    const StepName recall{TransferKind::Recall, 4, WindowStep::None, 0};
    struct Case {
        int chinese;
        StepName step;
        NoteOrigin keptFrom, here;
        bool masterOff;
        Holds holds;
        std::string text;
        const char* memoryName = ""; // the name the window holds for the step's stored preset
        Then then = Then::Asked;
        std::optional<std::string> hereName = std::nullopt; // the name this device holds
    };
    const Case cases[] = {
        {0, reset, kFromNetwork, hereNetwork, true, Holds::Start,
         "The Reset EQ of output 1 was cut short.\nKept since 2026-12-12 09:30, from "
         "127.0.0.1:8899 (network), VELK-FV1.00.\nThis device, 127.0.0.1:8899 (network), "
         "VELK-FV1.00: its master is off; it holds what the device the step was cut on held as "
         "the step began, and nothing of the step." +
             WhichDeviceEnd(true)},
        {1, reset, kFromNetwork, hereNetwork, false, Holds::Start,
         "上次输出 1 的均衡复位没有完成。\n记录于 2026-12-12 09:30，来自网络 127.0.0.1:8899，VELK-"
         "FV1.00。\n此设备：网络 127.0.0.1:8899，VELK-FV1.00，主音量开关处于打开状态；它保存的数据"
         "，与操作中断的设备在操作开始时相同，没有这次操作的数据。" +
             WhichDeviceEndZh(false)},
        {0, whole, usb, hereUsb, false, Holds::Other,
         "A whole-device file load was cut short.\nKept since 2026-12-12 09:30, from USB "
         "/dev/hidraw3, VELK-FV1.00.\nThis device, USB /dev/hidraw3, VELK-FV1.00: its master is "
         "on; it holds other data than the device the step was cut on held as the step began." +
             WhichDeviceEnd(false)},
        {1, whole, usb, hereUsb, true, Holds::Other,
         "上次发送到设备的整机场景没有完成。\n记录于 2026-12-12 09:30，来自 USB "
         "/dev/hidraw3，VELK-FV1.00。\n此设备：USB /dev/hidraw3，VELK-FV1.00，主音量开关处于关闭状"
         "态；它保存的数据，与操作中断的设备在操作开始时不同。" +
             WhichDeviceEndZh(true)},
        {0, StepName{}, NoteOrigin{}, hereNetwork, false, Holds::NotKnown,
         "A step that muted the master was cut short.\nThis device, 127.0.0.1:8899 (network), "
         "VELK-FV1.00: its master is on; this earlier version's note kept nothing of the device "
         "the step was cut on to compare." +
             WhichDeviceEnd(false, "This device: the step is ended there, its master left as the "
                                   "device has it. "),
         "", Then::Ended},
        // A recall's memory as this device names it, not as the window does;
        // This device gives its master back and asks nothing more.
        {1, recall, kFromNetwork, hereNetwork, true, Holds::NotKnown,
         "上次调用场景4（Stage）没有完成。\n记录于 2026-12-12 09:30，来自网络 127.0.0.1:8899，VELK-"
         "FV1.00。\n此设备：网络 127.0.0.1:8899，VELK-FV1.00，主音量开关处于关闭状态；这条早期版本"
         "的记录，没有保存可供比较的数据。" +
             WhichDeviceEndZh(true, "是这台设备：它的主音量开关恢复原来的状态，不写入其他数据；"),
         "Club", Then::MasterBack, "Stage"},
        {0, recall, kFromNetwork, hereNetwork, true, Holds::End,
         "Recalling memory 4 (Preset 4) was cut short.\nKept since 2026-12-12 09:30, from "
         "127.0.0.1:8899 (network), VELK-FV1.00.\nThis device, 127.0.0.1:8899 (network), "
         "VELK-FV1.00: its master is off; it holds just what the step leaves at its end, as a "
         "unit that ran it whole does." +
             WhichDeviceEnd(true, kThenMasterBack),
         "", Then::MasterBack, "Preset 4"},
        // A memory this device holds without a name: its number alone.
        {0, recall, kFromNetwork, hereNetwork, false, Holds::Start,
         "Recalling memory 4 was cut short.\nKept since 2026-12-12 09:30, from 127.0.0.1:8899 "
         "(network), VELK-FV1.00.\nThis device, 127.0.0.1:8899 (network), VELK-FV1.00: its master "
         "is on; it holds what the device the step was cut on held as the step began, and nothing "
         "of the step." +
             WhichDeviceEnd(false, "This device: the step is ended there, its master left as the "
                                   "device has it. "),
         "Club", Then::Ended, ""},
        // A unit that holds some of what the store wrote, among other data,
        // its master on (a store mutes nothing).
        {0, StepName{TransferKind::SceneStore, 3, WindowStep::None, 0}, kFromNetwork, hereNetwork,
         false, Holds::Step,
         "Storing memory 3 (Stage) was cut short.\nKept since 2026-12-12 09:30, from "
         "127.0.0.1:8899 (network), VELK-FV1.00.\nThis device, 127.0.0.1:8899 (network), "
         "VELK-FV1.00: its master is on; it holds some of what the step writes, among other "
         "data." +
             WhichDeviceEnd(false),
         "Stage"},
        {1, whole, kFromNetwork, hereNetwork, true, Holds::Step,
         "上次发送到设备的整机场景没有完成。\n记录于 2026-12-12 09:30，来自网络 127.0.0.1:8899，"
         "VELK-FV1.00。\n此设备：网络 127.0.0.1:8899，VELK-FV1.00，主音量开关处于关闭状态；它保存"
         "有这次操作写入的部分数据，也有其他数据。" +
             WhichDeviceEndZh(true)},
        {1, reset, kFromNetwork, hereNetwork, true, Holds::End,
         "上次输出 1 的均衡复位没有完成。\n记录于 2026-12-12 09:30，来自网络 127.0.0.1:8899，VELK-"
         "FV1.00。\n此设备：网络 127.0.0.1:8899，VELK-FV1.00，主音量开关处于关闭状态；它保存的数据"
         "与这次操作完成时相同，完整执行过这次操作的设备也是如此。" +
             WhichDeviceEndZh(true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WordsOfARow::Row(c.chinese, c.step.scene, c.memoryName);
        WhichDeviceQuestion q;
        q.step = c.step;
        q.keptFrom = c.keptFrom;
        q.here = c.here;
        q.masterOff = c.masterOff;
        q.holds = c.holds;
        q.then = c.then;
        q.memoryName = c.hereName;
        EXPECT_EQ(CConnectionFeature::WhichDeviceText(q), c.text);
    }
}

// The messages that follow a question or stand for one, in both languages,
// each naming the cut step: a step dropped at the user's word, a set held
// for another device given up (naming that device), and that device told at
// its next connection, with its master given back or without one; a master
// given back after a recall, or after an earlier version did the step on
// another device; and how a device is reached, as the question of which
// device it is names it.
TEST(UnsentQuestionTextTest, TheMessagesOfADroppedStepAMasterAndASetGivenUpNameTheStep) {
    WordsOfARow words;
    WordsOfARow::Row(0, 0, "");
    const NoteOrigin& usb = kFromUsb;
    const NoteOrigin network{0, NoteLink::Network, "127.0.0.1:8899", "", "VELK-WV2.00"};
    const StepName whole{TransferKind::WholeDevice, 0, WindowStep::None, 0};
    const StepName reset{TransferKind::None, 0, WindowStep::OutputEqReset, 2};
    const StepName store{TransferKind::SceneStore, 3, WindowStep::None, 0};
    const StepName offline{};
    MutedMaster givenUp;
    givenUp.step = whole;
    givenUp.owed = OwedWord::GivenUp;
    // Of a note of an earlier version: how the device had it is not known.
    MutedMaster notKnown;
    notKnown.step = reset;
    notKnown.masterOn = -1;
    notKnown.stepOn = 0;
    // Done on another device at the user's word, by an earlier version.
    MutedMaster elsewhere;
    elsewhere.step = reset;
    elsewhere.owed = OwedWord::DoneElsewhere;
    MutedMaster recall;
    recall.step = {TransferKind::Recall, 4, WindowStep::None, 0};
    struct Case {
        int chinese;
        std::function<std::string()> words;
        const char* text;
    };
    const Case cases[] = {
        {0, [&] { return DroppedText(reset); },
         "The Reset EQ of output 3 was cut short. At your word it is dropped: no device will be "
         "asked about it again. The device it was cut on keeps what the cut left, its master as "
         "the cut left it."},
        {1, [&] { return DroppedText(whole); },
         "上次发送到设备的整机场景没有完成。按您的选择，此操作已放弃：不会再询问任何设备。中断的那"
         "台设备保留中断时的数据，主音量开关保持中断时的状态。"},
        // A step a note of an earlier version does not name.
        {0, [&] { return DroppedText(offline); },
         "A step that muted the master was cut short. At your word it is dropped: no device will "
         "be asked about it again. The device it was cut on keeps what the cut left, its master "
         "as the cut left it."},
        {0, [&] { return HeldGivenUpText(usb, whole); },
         "Too much is held for other devices: what was kept from USB /dev/hidraw3 (serial "
         "0483A1), VELK-FV1.00 is given up. A whole-device file load was cut short. That device "
         "will not be asked about it again: it keeps what the cut left, and is told so at its "
         "next connection."},
        {1, [&] { return HeldGivenUpText(usb, whole); },
         "为其他设备保留的数据过多：来自 USB /dev/hidraw3（序列号 0483A1），VELK-FV1.00 "
         "的数据已放弃。上次发送到设备的整机场景没有完成。不会再询问该设备：它保留中断时的数据，下"
         "次"
         "连接时会告知。"},
        {1, [&] { return HeldGivenUpText(network, store); },
         "为其他设备保留的数据过多：来自网络 127.0.0.1:8899，VELK-WV2.00 "
         "的数据已放弃。上次存储场景3没有完成。不会再询问该设备：它保留中断时的数"
         "据"
         "，下次连接时会告知。"},
        {0, [&] { return MasterGivenBackText(givenUp); },
         "A whole-device file load was cut short. What was kept to send it again was given up, as "
         "too much was held for other devices: this device keeps what the cut left. Its master is "
         "switched back as it was."},
        {1, [&] { return MasterGivenBackText(givenUp); },
         "上次发送到设备的整机场景没有完成。为其他设备保留的数据过多，重新发送所需的数据已放弃：此"
         "设备"
         "保留中断时的数据。主音量开关已恢复原来的状态。"},
        {0, [&] { return MasterGivenBackText(notKnown); },
         "The Reset EQ of output 3 was cut short. Its master is left as the device has it."},
        {1, [&] { return MasterGivenBackText(notKnown); },
         "上次输出 3 的均衡复位没有完成。主音量开关保持设备现有的状态。"},
        {1, [&] { return MasterGivenBackText(recall); },
         "上次调用场景4没有完成。场景4没有被调用：设备保留它现有的数据，即窗口显示的数据。主音量开"
         "关已恢复原来的状态。"},
        {0, [&] { return GivenUpText(store); },
         "Storing memory 3 was cut short. What was kept to send it again was given up, as too "
         "much was held for other devices: this device keeps what the cut left."},
        {1, [&] { return GivenUpText(store); },
         "上次存储场景3没有完成。为其他设备保留的数据过多，重新发送所需的数据已放"
         "弃："
         "此设备保留中断时的数据。"},
        // Settings changed while offline were not cut: the device keeps its data.
        {0, [&] { return HeldGivenUpText(network, offline); },
         "Too much is held for other devices: what was kept from 127.0.0.1:8899 (network), "
         "VELK-WV2.00 is given up. Settings were changed while offline. That device will not be "
         "asked about them again: it keeps the data it has, and is told so at its next "
         "connection."},
        {1, [&] { return HeldGivenUpText(network, offline); },
         "为其他设备保留的数据过多：来自网络 127.0.0.1:8899，VELK-WV2.00 "
         "的数据已放弃。未连接设备时修改的数据还没有发送到设备。不会再询问该设备：它保留现有的数据"
         "，"
         "下次连接时会告知。"},
        {0, [&] { return GivenUpText(offline); },
         "Settings were changed while offline. What was kept to send them was given up, as too "
         "much was held for other devices: this device keeps the data it has."},
        {1, [&] { return GivenUpText(offline); },
         "未连接设备时修改的数据还没有发送到设备。为其他设备保留的数据过多，要发送的这些修改已放弃"
         "："
         "此设备保留它现有的数据。"},
        {0, [&] { return MasterGivenBackText(elsewhere); },
         "The Reset EQ of output 3 was cut short. At your word it was done on another device "
         "instead: this device keeps what the cut left. Its master is switched back as it was."},
        {1, [&] { return MasterGivenBackText(elsewhere); },
         "上次输出 3 的均衡复位没有完成。按您的选择，它已改在另一台设备上完成：此设备保留中断时的"
         "数据。主音量开关已恢复原来的状态。"},
        // How a device is reached, and its version.
        {0, [&] { return DeviceText(usb); }, "USB /dev/hidraw3 (serial 0483A1), VELK-FV1.00"},
        {1, [&] { return DeviceText(usb); }, "USB /dev/hidraw3（序列号 0483A1），VELK-FV1.00"},
        {0, [&] { return DeviceText(network); }, "127.0.0.1:8899 (network), VELK-WV2.00"},
        {1, [&] { return DeviceText(network); }, "网络 127.0.0.1:8899，VELK-WV2.00"},
        {0, [&] { return DeviceText(NoteOrigin{}); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        g_LanguageFlag = c.chinese;
        EXPECT_EQ(c.words(), c.text);
    }
}

} // namespace
