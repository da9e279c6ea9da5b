// What the device has not had, across a close that could not wait, a kill
// and the next start, judged by the device's whole memory against the same
// action run to its end: a stored scene cut short and sent again (or
// refused), the record that says which stored preset the current data is, a
// master change alone, a full state folder, a close while the question is
// open, two copies of the program on one state folder, a note that is no
// note of this program, and the words of the question and of the messages
// about a cut step.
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

class UnfinishedWorkTest : public WholeDeviceLoadTest {
protected:
    // The program started again, the close given bound ms to wait: run runs
    // once the device's data is shown, and a SIGTERM follows once the device
    // took its first writesBeforeSignal frames.
    int CutShort(int bound, const std::function<void()>& run) {
        app.m_LinkEnvironment.timings.closeWaitLimit = bound;
        // The device answers those frames and no more: the step stands at the
        // next one until the signal, however late a loaded machine lets this
        // thread look, and the close's bound, not the machine's speed, decides
        // that it is cut.
        const int exitCode = RunAndTerminate(
            0, [] {},
            [&] {
                device.CutAfterFrames(static_cast<int>(writesBeforeSignal), true);
                run();
            },
            [&] { device.SetSilent(true); });
        device.CutAfterFrames(-1);
        device.SetSilent(false);
        app.m_LinkEnvironment.timings.closeWaitLimit = 20000;
        return exitCode;
    }
    // The program starts again as a new process would and is ended (a
    // logout) while its question is open: no answer. The questions asked.
    int StartAndEndWhileAsked() {
        FreshProcess();
        device.SetReplyDelay(0);
        boxes.clear();
        int asked = 0;
        answer = [&](const CMessageBox::Shown& box) {
            if (box.buttons.size() != 2) return CMessageBox::Action::Ok;
            ++asked;
            kill(getpid(), SIGTERM);
            EXPECT_TRUE(PumpUntil([&] { return !view || !view->calls.empty(); }));
            return CMessageBox::Action::Cancel;
        };
        EXPECT_EQ(RunTheProgram(), 0);
        answer = nullptr; // it counted into this call's own
        return asked;
    }
    void StoreScene(int n, const char* name) {
        user.Name(QString::fromUtf8(name));
        view->Presets().LoadOrSaveScene(false, n);
    }
    std::string CurrentName() const { return FieldToString(device.Image().data(), 16); }
    // The Reset EQ of output 1 cut right after its mute, the program ending
    // meanwhile: the device as the cut left it, its master off.
    void CutAResetAfterItsMute(sim::DeviceMemory* left) {
        FreshProcess();
        writesBeforeSignal = 1;
        const int exitCode = CutShort(100, [&] { view->Outputs().ResetOutputEq(); });
        ASSERT_TRUE(reachedTransfer);
        EXPECT_EQ(exitCode, 0);
        ASSERT_TRUE(NoteKept());
        *left = device.Memory();
        ASSERT_EQ(left->records.at(kRecordMaster)[kMasterOnByte], 0);
    }
};

// ---------------------------------------------------------------------------
// A stored scene cut short
// ---------------------------------------------------------------------------

// YES sends the store again as the store run to its end leaves the device:
// the stored preset's name and the current name too, which only the note
// knows at the next start. NO keeps the device's data as the cut left it,
// but ends its mark of a store under way as a finished store does, and
// numbers the current data 0 where the store had already named it after the
// stored preset it had not finished. Cut early (before the number and the
// blocks) and late (midway through the output blocks).
struct StoreCut {
    bool yes;
    size_t writes; // the store's frames the device took before the signal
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
    FreshProcess();

    writesBeforeSignal = GetParam().writes;
    const int exitCode = CutShort(100, [&] { StoreScene(3, "Stage"); });
    ASSERT_TRUE(reachedTransfer);
    EXPECT_EQ(exitCode, 0);
    ASSERT_TRUE(NoteKept());
    const sim::DeviceMemory cut = device.Memory();
    ASSERT_NE(MemoryDifference(cut, reference), "");
    ASSERT_EQ(cut.records.at(kRecordTransferMarker), Record8({1, 3}));

    ASSERT_NO_FATAL_FAILURE(StartAgain(GetParam().yes));
    ASSERT_FALSE(boxes.empty());
    // The stored preset by its number and the name the note keeps for it.
    EXPECT_EQ(BoxTexts()[0], "Storing memory 3 (Stage) was cut short.\n" + KeptFrom() +
                                 "\nSend it to the device again?\n(NO: keep the device's data as "
                                 "it is)");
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
// stays on: it holds what it held as the load began. The next start asks
// about the cut load with no word on the master, says that the device is
// the one it was cut on or another unit with the same data, and NO leaves
// it as it was. No frame of the load could have changed any device: nothing
// is held for one that shows it, and the note goes.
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
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(BoxTexts()[0],
              "A whole-device file load was cut short.\n" + KeptFrom() + kAtTheStepsStart +
                  "\nSend it to this device?\n(NO: keep the device's data as it is)");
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

// NO after a load cut on one device, at a start that reaches another one
// (another version, at another address, with factory data unlike the cut
// one's, its master muted by its user): it holds neither what the cut
// device held as the load began nor anything of the load. The question says
// that it is another device and nothing of its master, which is neither
// asked about nor switched, and NO writes nothing to it (no master, no
// marker, no preset number), its whole memory as it was. The note keeps the
// load, whole, and the master it muted for the first device, and no answer
// of this one: the next start that reaches that device asks again, and NO
// there gives the master back and ends the load's mark as a finished load
// ends it, the question having said so.
TEST_F(UnfinishedWorkTest, NoLeavesADeviceThatShowsNoCutTransferAsItIs) {
    Watchdog watchdog("the program's end never returned");
    ASSERT_NO_FATAL_FAILURE(KillALoadMidway());

    sim::SimDevice other;
    other.SetVersion("VELK-FV2.00");
    other.SetRecord(kRecordMaster, {60, 0, 0, 55, 0, 0, 0, 0});
    sim::SimTcpServer otherServer{other};
    ASSERT_TRUE(otherServer.Start(0));
    const sim::DeviceMemory otherBefore = other.Memory();
    ASSERT_FALSE(SameTellingData(otherBefore, start));
    const std::string otherAddress = "127.0.0.1:" + std::to_string(otherServer.Port());
    setenv("LUMARA_DEVICE_ADDRESS", otherAddress.c_str(), 1);
    FreshProcess();
    boxes.clear();
    answer = AnswerQuestion(false);
    Start();
    ASSERT_TRUE(PumpUntil([&] { return DataShown(view); }));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                              "A whole-device file load was cut short.\n" + KeptFrom() +
                              "\nThis device holds neither what the device the step was cut on "
                              "held as the step began nor anything of the step: it is another "
                              "device.\nSend it to this device?\n(NO: keep the device's data as "
                              "it is)"});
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
    EXPECT_TRUE(note.answered.empty());
    ASSERT_EQ(note.held.size(), 1u);
    EXPECT_EQ(note.held[0].cut, TransferKind::WholeDevice);
    EXPECT_EQ(note.held[0].origin.place, address);

    Restart();
    setenv("LUMARA_DEVICE_ADDRESS", address.c_str(), 1);
    ASSERT_EQ(device.Record(kRecordMaster)[kMasterOnByte], 0);
    ASSERT_EQ(device.Record(kRecordTransferMarker), Record8({1, 3}));
    ASSERT_NO_FATAL_FAILURE(StartAgain(false));
    ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                              "A whole-device file load was cut short.\n" + KeptFrom() +
                              "\nThe cut left this device's master off: YES and NO both switch it "
                              "back as it was.\nSend it to the device again?\n(NO: keep the "
                              "device's data as it is)"});
    sim::DeviceMemory ended = cut;
    ended.records[kRecordTransferMarker] = Record8({0, 6});
    ended.records[kRecordPresetSelect] = {0};
    ended.records[kRecordMaster][kMasterOnByte] = 1;
    EXPECT_EQ(MemoryDifference(device.Memory(), ended), "");
    EXPECT_TRUE(NoteGone());
}

// YES after the Reset EQ of output 1 was cut on one device, at a start that
// reaches another one (another version, at another address, with data of
// its own): the question says that YES does that step again there on that
// device's own data, and YES leaves that device's whole memory as the Reset
// EQ of output 1 run to its end there (its name, its other outputs and
// inputs its own). The device the step was cut on keeps what the cut left.
// The cut reached it with the mute alone: it holds what it held as the
// step began, which a unit with the same data would hold too, so at its
// next connection its master is asked about (YES switches it on), and it is
// told that the step was done on another device.
TEST_F(UnfinishedWorkTest, YesOnAnotherDeviceDoesACutStepThereOnItsOwnData) {
    Watchdog watchdog("the program's end never returned");
    device.SetRecord(kRecordTransferMarker, Record8({0, 5}));
    sim::SimDevice other;
    other.SetVersion("VELK-FV2.00");
    Rename(other, "Other");
    // Output 2's band 2 at -9 dB, output 1's at +4 dB (gain words 510 and 640).
    other.SetImageBytes(kOutputBlockOffset + kOutputBlockSize * 1 + 8 + 2, {0xFE, 0x01});
    other.SetImageBytes(kOutputBlockOffset + kOutputBlockSize * 0 + 8 + 2, {0x80, 0x02});
    const sim::DeviceMemory otherStart = other.Memory();
    sim::SimTcpServer otherServer{other};
    ASSERT_TRUE(otherServer.Start(0));
    const std::string otherAddress = "127.0.0.1:" + std::to_string(otherServer.Port());
    const auto yesToAll = [](const CMessageBox::Shown&) { return CMessageBox::Action::Ok; };

    // The Reset EQ of output 1 run to its end on the other device, the data
    // renamed "Custom" after it as after any edit on a link.
    setenv("LUMARA_DEVICE_ADDRESS", otherAddress.c_str(), 1);
    FreshProcess();
    const size_t seen = other.FrameCount();
    Start();
    ASSERT_TRUE(PumpUntil([&] {
        int names = 0;
        for (const sim::SeenFrame& f : other.SeenSince(seen))
            names += f.command == 0xA1 && f.group == kGroupSystem && f.channel == 0 && f.slot == 0;
        return DataShown(view) && names >= 2;
    }));
    ASSERT_TRUE(Settled());
    ASSERT_EQ(view->Data()->Editor().currentOutput, 0);
    view->Outputs().ResetOutputEq();
    ASSERT_TRUE(PumpUntil([&] { return FieldToString(other.Image().data(), 16) == "Custom"; }));
    ASSERT_TRUE(Settled());
    ASSERT_TRUE(NoteGone());
    const sim::DeviceMemory otherReference = other.Memory();
    ASSERT_NE(MemoryDifference(otherReference, otherStart), "");
    Restart();
    other.SetMemory(otherStart);

    // Cut on this device right after its mute: the program ends meanwhile.
    setenv("LUMARA_DEVICE_ADDRESS", address.c_str(), 1);
    sim::DeviceMemory cut;
    ASSERT_NO_FATAL_FAILURE(CutAResetAfterItsMute(&cut));

    // YES on the other device.
    setenv("LUMARA_DEVICE_ADDRESS", otherAddress.c_str(), 1);
    FreshProcess();
    boxes.clear();
    answer = yesToAll;
    Start();
    ASSERT_TRUE(PumpUntil([&] { return DataShown(view); }));
    EXPECT_TRUE(
        PumpUntil([&] { return MemoryDifference(other.Memory(), otherReference).empty(); }));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                              "The Reset EQ of output 1 was cut short.\n" + KeptFrom() +
                              "\nThis device holds neither what the device the step was cut on "
                              "held as the step began nor anything of the step: it is another "
                              "device.\nDo the same step on this device, on its own data?\n"
                              "(Nothing else of this device changes. NO: keep the device's data "
                              "as it is)"});
    EXPECT_EQ(MemoryDifference(other.Memory(), otherReference), "");
    EXPECT_FALSE(Seam(*view).Backlog().DeviceReportsMustWait());
    Restart();

    // The device the step was cut on: asked about its master, and told.
    setenv("LUMARA_DEVICE_ADDRESS", address.c_str(), 1);
    FreshProcess();
    boxes.clear();
    answer = yesToAll;
    Start();
    ASSERT_TRUE(PumpUntil([&] { return DataShown(view) && !boxes.empty(); }));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(BoxTexts(),
              (std::vector<std::string>{
                  "The Reset EQ of output 1 was cut short.\n" + KeptFrom() +
                      "\nThis device holds what the device the step was cut on held as the step "
                      "began, and nothing of the step: it is that device, or another unit of the "
                      "same kind with the same data.\nThis device's master is off: YES switches "
                      "it on, NO leaves it off.",
                  "The Reset EQ of output 1 was cut short. At your word it was done on another "
                  "device instead: this device keeps what the cut left."}));
    sim::DeviceMemory ended = cut;
    ended.records[kRecordMaster][kMasterOnByte] = 1;
    EXPECT_EQ(MemoryDifference(device.Memory(), ended), "");
    EXPECT_TRUE(NoteGone());
}

// A step cut on the unit at the module's address: the Reset EQ of output 1
// right after its mute (the next frame, which would change output 1, sent
// and never taken), or a store of the window's settings as memory 3 once it
// has marked the unit (a store mutes nothing). Another unit of the same kind
// and version then stands at that address:
//   - with factory data unlike the cut one's (its master switched off by its
//     user): it is another device. The question says so and nothing of its
//     master, which no answer switches; YES does the step there (the Reset
//     EQ on its own data, the store as the store run to its end stores it),
//     and the cut unit is told at its next connection; NO writes nothing
//     there and holds the step for the cut unit, which is asked at its next
//     connection as the note places it.
//   - with the cut one's data as the step began: it is the cut unit or
//     another with the same data. YES does the step there as on the cut unit
//     (whose master the program then takes as given back); NO writes nothing
//     and holds the step only where a frame of it may have changed a device,
//     for a device that shows it: the cut unit, which shows the store; after
//     the Reset EQ, no unit (the frame was never taken), and the cut unit,
//     at the step's start too, is asked about its master alone.
// No answer (the program ends while the question is open) writes nothing
// and keeps the note byte for byte: the cut unit's next connection asks
// about the step. Each unit is judged by its whole memory, and every box of
// each connection by its words (the cut unit's boxes answered YES).
enum class UnitData { Factory, AsTheStepBegan };
enum class UnitAnswer { Yes, No, None };

struct SameKindUnit {
    const char* name;
    bool store; // else the Reset EQ
    UnitData data;
    UnitAnswer answer;
};

void PrintTo(const SameKindUnit& u, std::ostream* os) {
    *os << u.name;
}

class SameKindUnitTest : public UnfinishedWorkTest,
                         public ::testing::WithParamInterface<SameKindUnit> {
protected:
    // The Reset EQ of output 1 run to its end on a unit that holds `on`,
    // its data renamed "Custom" after it as after any edit on a link: the
    // unit's memory then. The unit holds `on` again afterwards.
    sim::DeviceMemory ResetRunToItsEnd(const sim::DeviceMemory& on) {
        device.SetMemory(on);
        FreshProcess();
        StartConnected();
        EXPECT_TRUE(Settled());
        EXPECT_EQ(view->Data()->Editor().currentOutput, 0);
        view->Outputs().ResetOutputEq();
        EXPECT_TRUE(PumpUntil([&] { return CurrentName() == "Custom"; }));
        EXPECT_TRUE(Settled());
        EXPECT_TRUE(NoteGone());
        const sim::DeviceMemory ended = device.Memory();
        Restart();
        device.SetMemory(on);
        return ended;
    }
};

TEST_P(SameKindUnitTest, AnotherUnitAtTheAddressIsPlacedByWhatItHolds) {
    Watchdog watchdog("the program's end never returned");
    const SameKindUnit& u = GetParam();
    // Output 1's first band at +4 dB on the cut unit, and its second at -9
    // dB on the factory unit: each unit's Reset EQ changes its own.
    Rename(device, "Car X");
    device.SetImageBytes(kOutputBlockOffset + 2, {0x80, 0x02});
    start = device.Memory();
    sim::SimDevice factory;
    factory.TurnMasterOn(false);
    factory.SetImageBytes(kOutputBlockOffset + kItemSize + 2, {0xFE, 0x01});
    const sim::DeviceMemory unit = u.data == UnitData::Factory ? factory.Memory() : start;
    ASSERT_EQ(SameTellingData(unit, start), u.data == UnitData::AsTheStepBegan);

    const std::string reset = "The Reset EQ of output 1 was cut short.\n" + KeptFrom();
    const std::string store = "Storing memory 3 (Stage) was cut short.\n" + KeptFrom();
    const std::string other =
        "\nThis device holds neither what the device the step was cut on held as the step began "
        "nor anything of the step: it is another device.";
    const std::string stepHere =
        "\nDo the same step on this device, on its own data?\n(Nothing else of this device "
        "changes. NO: keep the device's data as it is)";
    const std::string sendHere = "\nSend it to this device?\n(NO: keep the device's data as it is)";
    const std::string sendAgain =
        "\nSend it to the device again?\n(NO: keep the device's data as it is)";
    const std::string offHere =
        "\nThis device's master is off: YES switches it on, NO leaves it off.";
    const bool factoryUnit = u.data == UnitData::Factory;

    // The step run to its end on the cut unit (and, for the Reset EQ, on the
    // other unit, on its own data), then cut on the cut unit.
    sim::DeviceMemory whole, unitWhole, cut;
    if (u.store) {
        StartConnected();
        ASSERT_TRUE(Settled());
        StoreScene(3, "Stage");
        ASSERT_TRUE(Settled());
        whole = device.Memory();
        Restart();
        device.SetMemory(start);
        // What the store writes on the other unit: memory 3 and its name, and
        // the current data numbered and named as it.
        unitWhole = unit;
        unitWhole.presets[2] = whole.presets[2];
        std::copy_n(whole.image.begin() + kPresetNameOffset, kPresetNameSize,
                    unitWhole.image.begin() + kPresetNameOffset);
        for (int record :
             {kRecordOutputMapA, kRecordOutputMapB, kRecordPresetSelect, kRecordTransferMarker})
            unitWhole.records[record] = whole.records.at(record);
        FreshProcess();
        writesBeforeSignal = 2;
        ASSERT_EQ(CutShort(100, [&] { StoreScene(3, "Stage"); }), 0);
        ASSERT_TRUE(reachedTransfer);
        ASSERT_TRUE(NoteKept());
        cut = device.Memory();
        ASSERT_EQ(cut.records.at(kRecordTransferMarker), Record8({1, 3}));
    } else {
        whole = ResetRunToItsEnd(start);
        unitWhole = factoryUnit ? ResetRunToItsEnd(unit) : whole;
        ASSERT_NE(MemoryDifference(unitWhole, unit), "");
        device.SetMemory(start);
        ASSERT_NO_FATAL_FAILURE(CutAResetAfterItsMute(&cut));
        ASSERT_TRUE(SameTellingData(cut, start));
    }
    const std::vector<uint8_t> note = NoteBytes();

    // The other unit at the address, and what its connection asks.
    device.SetMemory(unit);
    if (u.answer == UnitAnswer::None) {
        EXPECT_EQ(StartAndEndWhileAsked(), 1);
    } else {
        ASSERT_NO_FATAL_FAILURE(StartAgain(u.answer == UnitAnswer::Yes));
    }
    const std::string where = factoryUnit ? other : kAtTheStepsStart;
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{(u.store ? store : reset) + where +
                                                   (u.store ? sendHere : stepHere)});
    const bool yes = u.answer == UnitAnswer::Yes;
    // The data a step renames "Custom" after it, as after any edit on a
    // link, is renamed once the poller comes to it.
    const sim::DeviceMemory& unitEnded = yes ? unitWhole : unit;
    EXPECT_TRUE(PumpUntil([&] { return MemoryDifference(device.Memory(), unitEnded).empty(); }))
        << MemoryDifference(device.Memory(), unitEnded);
    // The note stays for the cut unit: what it is owed (told where the step
    // was done, the step held for it or unanswered). A unit that holds the
    // step's start may be the cut one or not, so YES there leaves it too.
    if (u.answer == UnitAnswer::None) {
        EXPECT_EQ(NoteBytes(), note);
    } else {
        EXPECT_TRUE(NoteKept());
    }
    if (view) Restart();

    // The cut unit's next connection, its boxes answered YES.
    device.SetMemory(cut);
    ASSERT_NO_FATAL_FAILURE(StartAgain(true));
    std::vector<std::string> asked;
    sim::DeviceMemory ended = cut;
    if (u.store) {
        if (yes) {
            // Told, its mark ended as a finished store's, its data numbered
            // as no stored preset.
            asked = {"Storing memory 3 (Stage) was cut short. At your word it was done on another "
                     "device instead: this device keeps what the cut left. Its master is left as "
                     "the device has it."};
            ended.records[kRecordTransferMarker] = Record8({0, 3});
            ended.records[kRecordPresetSelect] = {0};
        } else if (!yes) {
            // It shows the store: asked as its own, and YES sends it again.
            asked = {store + sendAgain};
            ended = whole;
        }
    } else if (yes) {
        // Asked about its master alone (YES switches it on), and told.
        asked = {reset + kAtTheStepsStart + offHere,
                 "The Reset EQ of output 1 was cut short. At your word it was done on another "
                 "device instead: this device keeps what the cut left."};
        ended.records[kRecordMaster][kMasterOnByte] = 1;
    } else if (u.answer == UnitAnswer::No && !factoryUnit) {
        // A unit at the step's start answered NO already: its master alone is
        // asked about, and the step stays for a device that shows it.
        asked = {reset + kAtTheStepsStart + offHere};
        ended.records[kRecordMaster][kMasterOnByte] = 1;
    } else {
        // At the step's start: the step is asked about, done on its own data
        // at YES, and its master switched back as it had it.
        asked = {reset + kAtTheStepsStart + kMasterBackAsTheCutOneHadIt + stepHere};
        ended = whole;
    }
    // The cut Reset EQ left nothing that shows it on the cut unit, which is
    // answered for as a unit at the step's start: the step stays for a
    // device that shows it (its frame after the mute may have gone in). The
    // store shows on it, which ends there.
    EXPECT_EQ(BoxTexts(), asked);
    EXPECT_TRUE(PumpUntil([&] { return MemoryDifference(device.Memory(), ended).empty(); }))
        << MemoryDifference(device.Memory(), ended);
    if (u.store) {
        EXPECT_TRUE(NoteGone());
    } else {
        EXPECT_TRUE(NoteKept());
    }
}

INSTANTIATE_TEST_SUITE_P(
    EachStepAndAnswer, SameKindUnitTest,
    ::testing::Values(
        SameKindUnit{"ResetEqFactoryUnitYes", false, UnitData::Factory, UnitAnswer::Yes},
        SameKindUnit{"ResetEqFactoryUnitNo", false, UnitData::Factory, UnitAnswer::No},
        SameKindUnit{"ResetEqFactoryUnitNone", false, UnitData::Factory, UnitAnswer::None},
        SameKindUnit{"ResetEqUnitAtItsStartYes", false, UnitData::AsTheStepBegan, UnitAnswer::Yes},
        SameKindUnit{"ResetEqUnitAtItsStartNo", false, UnitData::AsTheStepBegan, UnitAnswer::No},
        SameKindUnit{"ResetEqUnitAtItsStartNone", false, UnitData::AsTheStepBegan,
                     UnitAnswer::None},
        SameKindUnit{"StoreFactoryUnitYes", true, UnitData::Factory, UnitAnswer::Yes},
        SameKindUnit{"StoreFactoryUnitNo", true, UnitData::Factory, UnitAnswer::No},
        SameKindUnit{"StoreFactoryUnitNone", true, UnitData::Factory, UnitAnswer::None},
        SameKindUnit{"StoreUnitAtItsStartYes", true, UnitData::AsTheStepBegan, UnitAnswer::Yes},
        SameKindUnit{"StoreUnitAtItsStartNo", true, UnitData::AsTheStepBegan, UnitAnswer::No},
        SameKindUnit{"StoreUnitAtItsStartNone", true, UnitData::AsTheStepBegan, UnitAnswer::None}),
    [](const ::testing::TestParamInfo<SameKindUnit>& info) {
        return std::string(info.param.name);
    });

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
// The question's words
// ---------------------------------------------------------------------------

// The name the window holds for stored preset n ("" none), as the device's
// reads or a store leave it.
void NameStoredPreset(int n, const std::string& utf8) {
    PresetNameField field{};
    const std::string gbk = Utf8ToGbk(utf8).value();
    std::copy(gbk.begin(), gbk.end(), field.begin());
    g_DeviceRecords.SetStoredPresetNameField(n, field);
}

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
    Asked& MasterOffHere() {
        master = Master::OffHere;
        return *this;
    }
    Asked& MasterGivenBack() {
        master = Master::GivenBack;
        return *this;
    }
    Asked& MasterBackThere() {
        master = Master::MaybeBack;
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
    Asked& OfStep(WindowStep which, int itsChannel) {
        step = which;
        channel = itsChannel;
        return *this;
    }
    Asked& StepHere() {
        stepHere = true;
        return *this;
    }
    Asked& NothingTells() {
        device = Device::NotKnown;
        return *this;
    }
    Asked& AtStart() {
        device = Device::Start;
        return *this;
    }
    Asked& AnotherDevice() {
        device = Device::Other;
        return *this;
    }
};

// Each kind of transfer in both languages, with when and from which device
// it was kept, and a word when the device now connected may be another; a
// stored preset by its number and the name the window holds for it.
TEST(UnsentQuestionTextTest, ItNamesTheTransferWhenAndFromWhereAndAnotherDevice) {
    const char* const zone = std::getenv("TZ");
    const std::string oldZone = zone ? zone : "";
    setenv("TZ", "UTC", 1);
    tzset();
    const NoteOrigin network{1797067800, NoteLink::Network, "127.0.0.1:8899", "", "VELK-FV1.00"};
    const NoteOrigin usb{1797067800, NoteLink::Usb, "/dev/hidraw3", "0483A1", "VELK-FV1.00"};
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
        {0, Asked(TransferKind::PresetLoad).From(usb).ReachedAnotherWay(),
         "A preset load was cut short.\nKept since 2026-12-12 09:30, from USB /dev/hidraw3 "
         "(serial 0483A1), VELK-FV1.00.\nThis device is reached another way: it may be another "
         "device.\nSend it to this device?\n(NO: keep the device's data as it is)"},
        {1, Asked(TransferKind::PresetLoad).From(usb).ReachedAnotherWay(),
         "上次发送到设备的场景文件没有完成。\n记录于 2026-12-12 09:30，来自 USB "
         "/dev/hidraw3（序列号 0483A1），VELK-FV1.00。\n此设备的连接方式不同，可能是另一台设备！"
         "\n是否把这些数据发送到此设备？\n（否：保留设备现有的数据）"},
        // A stored preset named as the scene picker names it: its number,
        // and the name the window holds for it (a store's own), if any.
        {0, Asked(TransferKind::SceneStore, 3).From(network).ReportsAnotherVersion(),
         "Storing memory 3 (Stage) was cut short.\nKept since 2026-12-12 09:30, from "
         "127.0.0.1:8899 (network), VELK-FV1.00.\nThis device reports another version: it may "
         "be another device.\nSend it to this device?\n(NO: keep the device's data as it is)",
         "Stage"},
        {1,
         Asked(TransferKind::SceneStore, 3)
             .From(network)
             .ReachedAnotherWay()
             .ReportsAnotherVersion(),
         "上次存储场景3（Stage）没有完成。\n记录于 2026-12-12 09:30，来自网络 "
         "127.0.0.1:8899，VELK-FV1.00。\n此设备的连接方式和版本都不同，可能是另一台设备！\n"
         "是否把这些数据发送到此设备？\n（否：保留设备现有的数据）",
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
        // Settings changed offline after a link to a device that may be
        // another one: sent to this one, or kept for theirs, as a load is.
        {0, Asked(TransferKind::None).From(network).ReportsAnotherVersion(),
         "Settings were changed while offline.\nKept since 2026-12-12 09:30, from 127.0.0.1:8899 "
         "(network), VELK-FV1.00.\nThis device reports another version: it may be another "
         "device.\nSend them to this device?\n(NO: keep the device's data as it is)"},
        {1, Asked(TransferKind::None).From(network).ReportsAnotherVersion(),
         "未连接设备时修改的数据还没有发送到设备。\n记录于 2026-12-12 09:30，来自网络 "
         "127.0.0.1:8899，VELK-FV1.00。\n此设备的版本不同，可能是另一台设备！\n"
         "是否把这些数据发送到此设备？\n（否：保留设备现有的数据）"},
        // The device holds what the cut one held as the step began, and
        // nothing of the step: it is that device or another unit with the same
        // data, and both answers switch its master back as the cut device had it.
        {0, Asked(TransferKind::WholeDevice).From(network).MasterBackThere().AtStart(),
         "A whole-device file load was cut short.\nKept since 2026-12-12 09:30, from "
         "127.0.0.1:8899 (network), VELK-FV1.00.\nThis device holds what the device the step was "
         "cut on held as the step began, and nothing of the step: it is that device, or another "
         "unit of the same kind with the same data.\nThis device's master is off: YES and NO both "
         "switch it back as the device the step was cut on had it.\nSend it to this device?\n(NO: "
         "keep the device's data as it is)"},
        {1, Asked(TransferKind::WholeDevice).From(network).MasterBackThere().AtStart(),
         "上次发送到设备的整机场景没有完成。\n记录于 2026-12-12 09:30，来自网络 "
         "127.0.0.1:8899，VELK-FV1.00。\n此设备保存的数据与操作中断的那台设备在操作开始时的数据相同"
         "，且没有这次操作的任何数据：它就是那台设备，或是另一台数据相同的同型号设备！\n此设备的主"
         "音量开关处于关闭状态：无论选择是或否，都会恢复为中断的设备在操作前的状态。\n是否把这些数"
         "据"
         "发送到此设备？\n（否：保留设备现有的数据）"},
        // Where YES (a file's master at its end) and NO (the cut device's
        // own before the step) differ.
        {0,
         Asked(TransferKind::PresetLoad).From(network).MasterBackThere().MasterBefore(0).AtStart(),
         "A preset load was cut short.\nKept since 2026-12-12 09:30, from 127.0.0.1:8899 "
         "(network), VELK-FV1.00.\nThis device holds what the device the step was cut on held as "
         "the step began, and nothing of the step: it is that device, or another unit of the same "
         "kind with the same data.\nThis device's master is off: YES switches it on, as the step "
         "would at its end; NO leaves it off, as the device had it before the step.\nSend it to "
         "this device?\n(NO: keep the device's data as it is)"},
        // A note of an earlier version keeps no course: nothing the device
        // holds tells.
        {0,
         Asked(TransferKind::None)
             .From(network)
             .MasterBackThere()
             .OfStep(WindowStep::OutputEqReset, 0)
             .StepHere()
             .NothingTells(),
         "The Reset EQ of output 1 was cut short.\nKept since 2026-12-12 09:30, from "
         "127.0.0.1:8899 (network), VELK-FV1.00.\nNothing this device holds shows that it is the "
         "one the step was cut on: devices of this kind share a factory address, so it may be "
         "another unit of the same kind.\nThis device's master is off: YES and NO both switch it "
         "back as the device the step was cut on had it.\nDo the same step on this device, on its "
         "own data?\n(Nothing else of this device changes. NO: keep the device's data as it "
         "is)"},
        {1,
         Asked(TransferKind::Recall, 4).From(network).MasterOffHere().MasterAlone().NothingTells(),
         "上次调用场景4没有完成。\n记录于 2026-12-12 09:30，来自网络 127.0.0.1:8899，VELK-FV1.00"
         "。\n此设备上没有任何数据表明它就是操作中断时的那台设备：同型号的设备出厂地址相同，它可能"
         "是另一台同型号的设备！\n此设备的主音量开关处于关闭状态：选择“是”会打开它，选择“否”则保持"
         "关闭。"},
        // Nothing it holds shows the step, and no master the step left
        // muted may be on it (a store mutes nothing; a load or a step cut
        // before its first frame): the warning alone.
        {0, Asked(TransferKind::SceneStore, 3).From(network).NothingTells(),
         "Storing memory 3 (Stage) was cut short.\nKept since 2026-12-12 09:30, from "
         "127.0.0.1:8899 (network), VELK-FV1.00.\nNothing this device holds shows that it is the "
         "one the step was cut on: devices of this kind share a factory address, so it may be "
         "another unit of the same kind.\nSend it to this device?\n(NO: keep the device's data "
         "as it is)",
         "Stage"},
        {1, Asked(TransferKind::SceneStore, 3).From(network).NothingTells(),
         "上次存储场景3（Stage）没有完成。\n记录于 2026-12-12 09:30，来自网络 "
         "127.0.0.1:8899，VELK-FV1.00。\n此设备上没有任何数据表明它就是操作中断时的那台设备：同型"
         "号的设备出厂地址相同，它可能是另一台同型号的设备！\n是否把这些数据发送到此设备？\n（否："
         "保留设备现有的数据）",
         "Stage"},
        {0, Asked(TransferKind::PresetLoad).From(network).NothingTells(),
         "A preset load was cut short.\nKept since 2026-12-12 09:30, from 127.0.0.1:8899 "
         "(network), VELK-FV1.00.\nNothing this device holds shows that it is the one the step "
         "was cut on: devices of this kind share a factory address, so it may be another unit of "
         "the same kind.\nSend it to this device?\n(NO: keep the device's data as it is)"},
        {1,
         Asked(TransferKind::None)
             .From(network)
             .OfStep(WindowStep::OutputEqReset, 0)
             .StepHere()
             .NothingTells(),
         "上次输出 1 的均衡复位没有完成。\n记录于 2026-12-12 09:30，来自网络 "
         "127.0.0.1:8899，VELK-FV1.00。\n此设备上没有任何数据表明它就是操作中断时的那台设备：同型"
         "号的设备出厂地址相同，它可能是另一台同型号的设备！\n是否在此设备上用它自己的数据重做这一"
         "步？\n（此设备的其他数据不会改变。否：保留设备现有的数据）"},
        // Another device, which holds neither the start of the step nor
        // anything of it: nothing is said of its master, which no answer switches.
        {0, Asked(TransferKind::WholeDevice).From(network).AnotherDevice(),
         "A whole-device file load was cut short.\nKept since 2026-12-12 09:30, from "
         "127.0.0.1:8899 (network), VELK-FV1.00.\nThis device holds neither what the device the "
         "step was cut on held as the step began nor anything of the step: it is another "
         "device.\nSend it to this device?\n(NO: keep the device's data as it is)"},
        {1, Asked(TransferKind::WholeDevice).From(network).AnotherDevice(),
         "上次发送到设备的整机场景没有完成。\n记录于 2026-12-12 09:30，来自网络 "
         "127.0.0.1:8899，VELK-FV1.00。\n此设备既没有操作中断的那台设备在操作开始时的数据，也没有"
         "这次操作的任何数据：它是另一台设备！\n是否把这些数据发送到此设备？\n（否：保留设备现有的"
         "数据）"},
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
        // A step of the window's own, all that was left, on a device that may
        // be another one: YES does it again there, on that device's own data.
        {0,
         Asked(TransferKind::None)
             .From(usb)
             .AnotherDevice()
             .OfStep(WindowStep::OutputEqReset, 0)
             .StepHere(),
         "The Reset EQ of output 1 was cut short.\nKept since 2026-12-12 09:30, from USB "
         "/dev/hidraw3 (serial 0483A1), VELK-FV1.00.\nThis device holds neither what the device "
         "the step was cut on held as the step began nor anything of the step: it is another "
         "device.\nDo the same step on this device, on its own data?\n(Nothing else of this "
         "device changes. NO: keep the device's data as it is)"},
        {1,
         Asked(TransferKind::None)
             .From(usb)
             .AtStart()
             .MasterBackThere()
             .OfStep(WindowStep::InputBypass, 1)
             .StepHere(),
         "上次输入 2 的全部直通没有完成。\n记录于 2026-12-12 09:30，来自 USB "
         "/dev/hidraw3（序列号 0483A1），VELK-FV1.00。\n此设备保存的数据与操作中断的那台设备在操作"
         "开始时的数据相同，且没有这次操作的任何数据：它就是那台设备，或是另一台数据相同的同型号设"
         "备"
         "！\n此设备的主音量开关处于关闭状态：无论选择是或否，都会恢复为中断的设备在操作前的状态。"
         "\n"
         "是否在此设备上用它自己的数据重做这一步？\n（此设备的其他数据不会改变。否：保留设备现有的"
         "数"
         "据）"},
        // A master alone, of a recall cut on a device this one holds the
        // start of: before the device's names are read the window holds none.
        {0, Asked(TransferKind::Recall, 4).From(network).AtStart().MasterOffHere().MasterAlone(),
         "Recalling memory 4 was cut short.\nKept since 2026-12-12 09:30, from 127.0.0.1:8899 "
         "(network), VELK-FV1.00.\nThis device holds what the device the step was cut on held as "
         "the step began, and nothing of the step: it is that device, or another unit of the same "
         "kind with the same data.\nThis device's master is off: YES switches it on, NO leaves it "
         "off."},
        {1, Asked(TransferKind::Recall, 4).From(network).AtStart().MasterOffHere().MasterAlone(),
         "上次调用场景4没有完成。\n记录于 2026-12-12 09:30，来自网络 127.0.0.1:8899，VELK-FV1.00"
         "。\n此设备保存的数据与操作中断的那台设备在操作开始时的数据相同，且没有这次操作的任何数据"
         "："
         "它就是那台设备，或是另一台数据相同的同型号设备！\n此设备的主音量开关处于关闭状态：选择“是"
         "”"
         "会打开它，选择“否”则保持关闭。"},
        {0, Asked(TransferKind::Recall, 4).AtStart().MasterOffHere().MasterAlone(),
         "Recalling memory 4 (Club) was cut short.\nThis device's master is off: YES switches it "
         "on, NO leaves it off.",
         "Club"},
        {1, Asked(TransferKind::Recall, 4).AtStart().MasterOffHere().MasterAlone(),
         "上次调用场景4（Club）没有完成。\n此设备的主音量开关处于关闭状态：选择“是”会打开它，选"
         "择“否”则保持关闭。",
         "Club"},
        // A note of the earlier layout: nothing known of its origin.
        {0, Asked(TransferKind::WholeDevice),
         "A whole-device file load was cut short.\nSend it to the device again?\n(NO: keep the "
         "device's data as it is)"},
        // On the device that shows the cut step, what YES (the step's own
        // end: a file's master) and NO (the device's own before it) do to
        // its master, where they differ.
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
        g_LanguageFlag = c.chinese;
        for (int n = 1; n <= kStoredPresetCount; ++n)
            NameStoredPreset(n, n == c.q.scene ? c.memoryName : "");
        EXPECT_EQ(CConnectionFeature::UnsentQuestionText(c.q), c.text);
    }
    for (int n = 1; n <= kStoredPresetCount; ++n)
        NameStoredPreset(n, "");
    g_LanguageFlag = 0;
    if (zone)
        setenv("TZ", oldZone.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// The messages that follow a question or stand for one, in both languages,
// each naming the cut step: a master left as another device has it after
// NO, a set held for another device given up (naming that device), and
// that device told at its next connection, with its master given back or
// without one.
TEST(UnsentQuestionTextTest, TheMessagesOfAMasterLeftAndOfASetGivenUpNameTheStep) {
    const NoteOrigin usb{1797067800, NoteLink::Usb, "/dev/hidraw3", "0483A1", "VELK-FV1.00"};
    const NoteOrigin network{0, NoteLink::Network, "127.0.0.1:8899", "", "VELK-WV2.00"};
    const StepName whole{TransferKind::WholeDevice, 0, WindowStep::None, 0};
    const StepName reset{TransferKind::None, 0, WindowStep::OutputEqReset, 2};
    const StepName store{TransferKind::SceneStore, 3, WindowStep::None, 0};
    const StepName offline{};
    MutedMaster givenUp;
    givenUp.step = whole;
    givenUp.givenUp = true;
    // Of a note of an earlier version: how the device had it is not known.
    MutedMaster notKnown;
    notKnown.step = reset;
    notKnown.masterOn = -1;
    notKnown.stepOn = 0;
    // Done on another device instead: sent there, or done there on its own data.
    MutedMaster elsewhere;
    elsewhere.step = reset;
    elsewhere.sentElsewhere = true;
    struct Case {
        int chinese;
        std::function<std::string()> words;
        const char* text;
    };
    const Case cases[] = {
        {0, [&] { return StepOwedText(elsewhere); },
         "The Reset EQ of output 3 was cut short. At your word it was done on another device "
         "instead: this device keeps what the cut left."},
        {1, [&] { return StepOwedText(givenUp); },
         "上次发送到设备的整机场景没有完成。为其他设备保留的数据过多，重新发送所需的数据已放弃：此"
         "设备保留中断时的数据。"},
        {0, [&] { return StepOwedText(notKnown); }, ""},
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        g_LanguageFlag = c.chinese;
        EXPECT_EQ(c.words(), c.text);
    }
    g_LanguageFlag = 0;
}

} // namespace
