// What the device has not yet had, asked of the session's backlog without a
// window, against the simulated device: the writes queued, the changes still
// stepping, the records asked for, the transfer under way and its note on
// disk, what a closing link leaves (either kind of link) and what the next
// connection sends of it (a note of an earlier layout's offline edits too),
// and the note's file with its broken forms.
#include "link/BacklogNote.h"
#include "link/NoteKeeper.h"
#include "link/PresetTransfers.h"
#include "model/ModelLock.h"
#include "model/UserFiles.h"
#include "tests/link/BacklogFixture.h"
#include "tests/link/NoteFiles.h"
#include "tests/link/SessionSeam.h"
#include "tests/link/SimFrames.h"
#include "tests/model/FileFaults.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using ::testing::ElementsAre;

namespace {

// Writes in the queue and the records asked for are owed, reads and the
// status request are not: a read alone leaves nothing to wait for; all of
// it goes once the worker runs.
TEST_F(DeviceBacklogTest, TheQueuedWritesAndTheRecordsAskedForAreOwed) {
    ConnectIdle();
    Park();
    session->Edits().Send(BuildSystemReadPacket(kRecordSources, 0));
    EXPECT_TRUE(CloseWait().IsEmpty());
    Seam(*session).Transfers().SendOutputBlock(3); // off, the block, back on: three writes
    EXPECT_FALSE(CloseWait().IsEmpty());
    const int writes = CloseWait().FramesLeft();
    EXPECT_GE(writes, 4); // behind the read
    data->Requests().Ask(SendRequest::SourcesRecord);
    AskUserMaster();
    EXPECT_EQ(CloseWait().FramesLeft(), writes + 2);
    SessionSeam(*session).ResumeWorker();
    ASSERT_TRUE(PumpUntil([&] { return CloseWait().IsEmpty(); }));
    EXPECT_EQ(SessionSeam(*session).QueuedCount(), 0);
    EXPECT_FALSE(data->Requests().AnyAsked());
}

// A frequency typed far from the band's: the backlog names the band, where
// it stands and where it steps to, until the device holds the typed value.
TEST_F(DeviceBacklogTest, AChangeStillSteppingIsOwedUntilTheDeviceHoldsItsValue) {
    ConnectIdle();
    Park();
    WithDeviceLock([&] {
        CFilter* band = data->GetOut(1)->GetFilter(0);
        band->SetFreq(20000, 1);
        band->SetAppliedFreq(20);
    });
    ASSERT_EQ(data->PendingChanges().size(), 1u);
    EXPECT_EQ(data->PendingChanges()[0], (PendingChange{kGroupOutput, 1, 0, 20000, 20, 11}));
    EXPECT_FALSE(CloseWait().IsEmpty());
    EXPECT_GE(CloseWait().FramesLeft(), 11);
    SessionSeam(*session).ResumeWorker();
    ASSERT_TRUE(PumpUntil([&] { return CloseWait().IsEmpty(); }));
    EXPECT_EQ(GetU16(device.Image().data() + kOutputBlockOffset + kOutputBlockSize), 20000);
}

// A frame of the master record, as the device took it: a read, or a write
// whose on byte is on.
bool IsMasterRead(const sim::SeenFrame& f) {
    return f.command == 0xA2 && f.group == kGroupSystem && f.channel == kRecordMaster;
}
bool IsMasterWrite(const sim::SeenFrame& f, int on) {
    return f.command == 0xA1 && f.group == kGroupSystem && f.channel == kRecordMaster &&
           f.payload.size() > kMasterOnByte && f.payload[kMasterOnByte] == on;
}

// A scene stored on a slow device: the transfer names its kind and preset and
// counts its answered frames, the reads of the master record just before its
// mute and its return among them; its note is on disk from its start until
// the device has answered its last frame.
TEST_F(DeviceBacklogTest, ATransferUnderWaySaysWhatItWritesAndHowFarItHasCome) {
    ConnectIdle();
    device.SetReplyDelay(10);
    EXPECT_FALSE(UnderWay().InFlight());
    const size_t before = device.FrameCount();
    // Halfway, on cue: the worker stops after the exchange of the tenth
    // frame, whatever the machine's speed.
    device.WhenFramesTaken(10, [&] { SessionSeam(*session).SuspendWorker(); });
    Seam(*session).Transfers().SendPresetToDevice(3, false);
    const std::optional<TransferProgress> start = UnderWay().InFlight();
    ASSERT_TRUE(start);
    EXPECT_EQ(start->what.kind, TransferKind::SceneStore);
    EXPECT_EQ(start->what.scene, 3);
    EXPECT_EQ(start->frames, 25);
    EXPECT_TRUE(NoteKept());
    ASSERT_TRUE(PumpUntil([&] { return !SessionSeam(*session).IsWorkerAwake(); }));
    const std::optional<TransferProgress> halfway = UnderWay().InFlight();
    ASSERT_TRUE(halfway);
    EXPECT_EQ(halfway->answered, 10);
    EXPECT_TRUE(NoteKept());
    SessionSeam(*session).ResumeWorker();
    // The last answer ends the transfer on the worker's side at once; the
    // note goes when the window takes the message that answer sends, which
    // may come a moment later: that is the cue.
    ASSERT_TRUE(PumpUntil([&] { return !UnderWay().InFlight() && !NoteKept(); }));
    EXPECT_TRUE(CloseWait().IsEmpty());
    // Each frame it counted reached the device: the master record read, then
    // muted, first; read again, then back on, last.
    const std::vector<sim::SeenFrame> taken = WithoutStatus(device.SeenSince(before));
    ASSERT_EQ(taken.size(), 25u);
    EXPECT_TRUE(IsMasterRead(taken[0]));
    EXPECT_TRUE(IsMasterWrite(taken[1], 0));
    EXPECT_TRUE(IsMasterRead(taken[23]));
    EXPECT_TRUE(IsMasterWrite(taken[24], 1));
}

// A whole-device transfer reads the music blocks of a stored preset it has
// not read, then writes. While the window has still to queue the writes
// (here held on cue: nothing is pumped), the idle worker asks for the
// device's status: that frame is not the transfer's, which counts its reads,
// its writes and the read of the master record just before its mute (the
// file gives back its own master: no read before that), and ends with every
// one of them answered.
TEST_F(DeviceBacklogTest, AStatusRequestBetweenATransfersReadsAndWritesIsNotTheTransfers) {
    ConnectIdle();
    const size_t before = device.FrameCount();
    Seam(*session).Transfers().SendPresetsToDevice(kCurrentPresetBit | 1u << 2);
    const std::optional<TransferProgress> reads = UnderWay().InFlight();
    ASSERT_TRUE(reads);
    ASSERT_EQ(reads->frames, kMusicInputCount);
    const int writes = UnderWay().FramesToCome();
    ASSERT_GT(writes, 0);
    // The reads answered, then a status request, before the writes are queued.
    ASSERT_TRUE(Eventually([&] {
        const std::vector<sim::SeenFrame> seen = device.SeenSince(before);
        return seen.size() > static_cast<size_t>(kMusicInputCount) && IsStatusRead(seen.back());
    }));
    std::optional<TransferProgress> last;
    ASSERT_TRUE(PumpUntil([&] {
        if (const std::optional<TransferProgress> t = UnderWay().InFlight()) last = t;
        return !UnderWay().InFlight();
    }));
    ASSERT_TRUE(last);
    // The writes to come counted the read before the mute among them.
    EXPECT_EQ(last->frames, kMusicInputCount + writes);
    EXPECT_LE(last->answered, last->frames);
    const std::vector<sim::SeenFrame> taken = WithoutStatus(device.SeenSince(before));
    ASSERT_EQ(taken.size(), static_cast<size_t>(last->frames));
    EXPECT_EQ(std::count_if(taken.begin(), taken.end(), IsMasterRead), 1);
    EXPECT_TRUE(IsMasterRead(taken[kMusicInputCount]));
    EXPECT_TRUE(IsMasterWrite(taken[kMusicInputCount + 1], 0));
}

// A slow disk: a whole-device transfer's reads of the music blocks it has
// not read change nothing on the device and go at once, without waiting for
// a note; its writes, the master's mute first, wait for the note that holds
// what the reads brought, and nothing is said of a note too late.
TEST_F(DeviceBacklogTest, ASlowDiskHoldsTheWritesForTheirNoteAndNotTheReads) {
    env.timings.noteGateLimit = 60000;
    ConnectIdle();
    device.SetStoredPresetBytes(2, kMusicBlockOffset + kFileMusicBytes, {0x5C, 0x5D});
    FileSyncHold disk;
    const size_t first = device.FrameCount();
    Seam(*session).Transfers().SendPresetsToDevice(kCurrentPresetBit | 1u << 2);
    // Every read taken while the disk holds the note.
    ASSERT_TRUE(PumpUntil([&] {
        int reads = 0;
        for (const sim::SeenFrame& f : device.SeenSince(first))
            reads += f.command == 0xA2 && f.group == kGroupMusic;
        return reads == kMusicInputCount;
    }));
    ASSERT_TRUE(PumpUntil([&] { return UnderWay().FramesToCome() == 0 && disk.Waiting() > 0; }));
    for (const sim::SeenFrame& f : device.SeenSince(first))
        EXPECT_NE(f.command, 0xA1) << "a write before its note reached the disk";
    // The mute goes once the note is on disk, and that note holds the
    // stored preset with the rest of each music block as the device has it.
    std::optional<BacklogNote> atTheMute;
    device.WhenFramesTaken(1, [&] {
        BacklogNote note;
        if (LoadNote(NoteFolder(), &note) == NoteRead::Taken) atTheMute = note;
    });
    disk.Release();
    ASSERT_TRUE(PumpUntil([&] { return !UnderWay().InFlight(); }));
    ASSERT_TRUE(atTheMute);
    EXPECT_EQ(atTheMute->cut, TransferKind::WholeDevice);
    EXPECT_EQ(atTheMute->storedSlots, 1u << 2);
    EXPECT_EQ(atTheMute->presets[1][kMusicBlockOffset + kFileMusicBytes], 0x5C);
    EXPECT_EQ(atTheMute->presets[1][kMusicBlockOffset + kFileMusicBytes + 1], 0x5D);
    EXPECT_THAT(host.said, ::testing::Not(::testing::Contains(
                               ::testing::HasSubstr("did not reach the disk"))));
}

// ---------------------------------------------------------------------------
// The note of the mute before the mute, on a slow, hung or full disk
// ---------------------------------------------------------------------------

// A whole-device load that reads a stored preset's music blocks first (the
// note written before the reads holds no mute), then mutes the master and
// writes (its note holds the mute and what the reads brought): the note on
// disk as the device takes the mute, and how many writes the device has
// taken. The gate's time is short: whatever the disk does, its bound comes.
class NoteBeforeTheMuteTest : public DeviceBacklogTest {
protected:
    void SetUp() override {
        DeviceBacklogTest::SetUp();
        env.timings.noteGateLimit = 300;
    }
    static bool IsMute(const sim::SeenFrame& f) {
        return f.command == 0xA1 && f.group == kGroupSystem && f.channel == kRecordMaster &&
               f.payload.size() > kMasterOnByte && f.payload[kMasterOnByte] == 0;
    }
    // Connected, the worker parked until Go: the load's frames wait for it.
    void Prepare() {
        ASSERT_NO_FATAL_FAILURE(ConnectIdle());
        device.SetStoredPresetBytes(2, kMusicBlockOffset + kFileMusicBytes, {0x5C, 0x5D});
        device.WhenFrameTaken(IsMute, [this] {
            BacklogNote note;
            if (LoadNote(NoteFolder(), &note) == NoteRead::Taken) atTheMute = note;
            muteTaken = true;
        });
        ASSERT_NO_FATAL_FAILURE(Park());
        first = device.FrameCount();
        Seam(*session).Transfers().SendPresetsToDevice(kCurrentPresetBit | 1u << 2);
    }
    void Go() { SessionSeam(*session).ResumeWorker(); }
    void StartTheLoad() {
        ASSERT_NO_FATAL_FAILURE(Prepare());
        Go();
    }
    int WritesTaken() const {
        int writes = 0;
        for (const sim::SeenFrame& f : device.SeenSince(first))
            writes += f.command == 0xA1 ? 1 : 0;
        return writes;
    }
    // The worker goes on stepping (the device is asked for its status, every
    // other step) while the writes wait: so many status requests since mark.
    [[nodiscard]] Waited StatusRequestsSince(size_t mark, int requests) {
        return PumpUntil([&] {
            const std::vector<sim::SeenFrame> seen = device.SeenSince(mark);
            return std::count_if(seen.begin(), seen.end(), IsStatusRead) >= requests;
        });
    }
    bool HostWas(const std::string& call) const {
        return std::find(host.calls.begin(), host.calls.end(), call) != host.calls.end();
    }
    // The load went whole, and the note on disk as the mute left was the one
    // that holds it, with what the reads brought.
    void ExpectTheMutesOwnNoteAtTheMute() {
        ASSERT_TRUE(PumpUntil([&] { return !UnderWay().InFlight(); }));
        EXPECT_TRUE(muteTaken);
        ASSERT_TRUE(atTheMute) << "the mute left with no note on disk";
        EXPECT_EQ(atTheMute->cut, TransferKind::WholeDevice);
        EXPECT_EQ(atTheMute->muted.size(), 1u) << "the note on disk did not hold the mute";
        EXPECT_EQ(atTheMute->storedSlots, 1u << 2);
        ASSERT_EQ(atTheMute->presets[1].size(), static_cast<size_t>(kParamBlockSize));
        EXPECT_EQ(atTheMute->presets[1][kMusicBlockOffset + kFileMusicBytes], 0x5C);
        EXPECT_EQ(atTheMute->presets[1][kMusicBlockOffset + kFileMusicBytes + 1], 0x5D);
    }

    std::optional<BacklogNote> atTheMute; // written on the device's side, read once it is through
    std::atomic<bool> muteTaken{false};
    size_t first = 0;
};

// A slow disk takes the notes' syncs in turn, each as the test lets it go:
// the note written before the reads is still on its way when the note of the
// writes is asked. Past the gate's time the window says the load waits for
// the disk and asks (no answer keeps it waiting); the older note on disk
// lets nothing of it go (the device asked for its status meanwhile); the
// mute leaves once its own note is on disk, and the window says it waits no
// more.
TEST_F(NoteBeforeTheMuteTest, OnASlowDiskTheMuteLeavesOnlyOnceItsNoteIsOnDisk) {
    FileSyncHold disk;
    ASSERT_NO_FATAL_FAILURE(Prepare());
    ASSERT_TRUE(PumpUntil([&] { return disk.Came() == 1; }));
    const uint64_t older = SessionSeam(*session).NoteAsked();
    Go();
    ASSERT_TRUE(PumpUntil([&] { return disk.Came() == 2; }));
    const uint64_t own = SessionSeam(*session).NoteAsked();
    ASSERT_GT(own, older);
    ASSERT_TRUE(PumpUntil([&] { return host.noteQuestions == 1; }));
    EXPECT_TRUE(HostWas("waiting for the disk"));
    EXPECT_EQ(WritesTaken(), 0);

    disk.LetGo(1);
    ASSERT_TRUE(PumpUntil([&] { return SessionSeam(*session).NoteSettled() >= older; }));
    ASSERT_LT(SessionSeam(*session).NoteSettled(), own);
    // The worker's second status request since is asked after it has found
    // the writes still held at their gate.
    ASSERT_TRUE(StatusRequestsSince(device.FrameCount(), 2));
    EXPECT_EQ(WritesTaken(), 0) << "the load wrote with an older note on disk";
    EXPECT_FALSE(HostWas("no longer waiting for the disk"));

    disk.LetGo(2);
    ASSERT_NO_FATAL_FAILURE(ExpectTheMutesOwnNoteAtTheMute());
    EXPECT_TRUE(HostWas("no longer waiting for the disk"));
}

// The disk hangs on the note written before the reads: the note of the
// writes does not wait behind it. Let through, it is on disk as the mute
// leaves, while the older one still hangs.
TEST_F(NoteBeforeTheMuteTest, TheNoteOfTheMuteDoesNotWaitBehindAnOlderNote) {
    FileSyncHold disk;
    ASSERT_NO_FATAL_FAILURE(Prepare());
    ASSERT_TRUE(PumpUntil([&] { return disk.Came() == 1; }));
    Go();
    ASSERT_TRUE(PumpUntil([&] { return disk.Came() == 2; }))
        << "the note of the writes waited for the older note's sync";
    EXPECT_EQ(WritesTaken(), 0);
    disk.LetGo(2);
    ASSERT_NO_FATAL_FAILURE(ExpectTheMutesOwnNoteAtTheMute());
    EXPECT_EQ(disk.Waiting(), 1);
}

// A disk that hangs: the reads go, the writes wait; past the gate's time the
// window says the load waits for the disk and asks whether it goes on
// without its note, and no frame of the load that writes reaches the device
// before the answer. YES lets it go (said on stderr); NO and no answer keep
// it waiting (the device asked for its status meanwhile, the question not
// asked again) until the disk takes the note, which lets it go with its note
// on disk. The disk answering while the question is open lets it go at once
// and leaves the answer nothing to do.
struct DiskAnswer {
    const char* name;
    QuestionAnswer answer;
    bool diskAnswersMeanwhile;
};
void PrintTo(const DiskAnswer& c, std::ostream* os) {
    *os << c.name;
}
std::string DiskAnswerName(const ::testing::TestParamInfo<DiskAnswer>& info) {
    return info.param.name;
}

class HungDiskTest : public NoteBeforeTheMuteTest,
                     public ::testing::WithParamInterface<DiskAnswer> {};

TEST_P(HungDiskTest, TheWritesWaitForTheUsersWordOrForTheDisk) {
    const DiskAnswer& c = GetParam();
    auto disk = std::make_unique<FileSyncHold>();
    int writesWhenAsked = -1;
    host.goWithoutNote = [&] {
        writesWhenAsked = WritesTaken();
        if (c.diskAnswersMeanwhile) {
            disk->Release();
            EXPECT_TRUE(PumpUntil(
                [&] { return muteTaken.load() && HostWas("no longer waiting for the disk"); }));
        }
        return c.answer;
    };
    ::testing::internal::CaptureStderr();
    ASSERT_NO_FATAL_FAILURE(StartTheLoad());
    const Waited asked = PumpUntil([&] { return host.noteQuestions == 1; });
    if (asked && c.answer != QuestionAnswer::Yes && !c.diskAnswersMeanwhile) {
        EXPECT_TRUE(StatusRequestsSince(device.FrameCount(), 3));
        EXPECT_EQ(WritesTaken(), 0);
        EXPECT_EQ(host.noteQuestions, 1);
        disk->Release();
    }
    const Waited ended = asked ? PumpUntil([&] { return !UnderWay().InFlight(); }) : asked;
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(asked);
    ASSERT_TRUE(ended);
    EXPECT_EQ(writesWhenAsked, 0);
    EXPECT_TRUE(HostWas("waiting for the disk"));
    EXPECT_TRUE(HostWas("no longer waiting for the disk"));
    EXPECT_EQ(host.noteQuestions, 1);
    const bool withoutNote = c.answer == QuestionAnswer::Yes && !c.diskAnswersMeanwhile;
    EXPECT_EQ(said.find("At your word the transfer goes on without its note") != std::string::npos,
              withoutNote);
    if (withoutNote) {
        EXPECT_TRUE(muteTaken);
        EXPECT_FALSE(atTheMute);
    } else {
        ExpectTheMutesOwnNoteAtTheMute();
    }
    // The load ended whole: the device's master is back on.
    ASSERT_TRUE(Settled());
    EXPECT_EQ(device.Record(kRecordMaster)[kMasterOnByte], 1);
    disk.reset();
}

INSTANTIATE_TEST_SUITE_P(Answers, HungDiskTest,
                         ::testing::Values(DiskAnswer{"Yes", QuestionAnswer::Yes, false},
                                           DiskAnswer{"No", QuestionAnswer::No, false},
                                           DiskAnswer{"None", QuestionAnswer::None, false},
                                           DiskAnswer{"YesOnceTheDiskAnswered", QuestionAnswer::Yes,
                                                      true}),
                         DiskAnswerName);

// The note cannot be written at all (a full disk): the failure is known at
// once, and the load's writes wait until the window has said it (the device
// asked for its status meanwhile); then they go, the load whole, without a
// note and without a question. (The gate's time is long here: the failure,
// not the bound, is what lets them go.)
TEST_F(NoteBeforeTheMuteTest, AFullDiskIsSaidBeforeTheMuteLeaves) {
    env.timings.noteGateLimit = 60000;
    int writesWhenSaid = -1;
    host.onSay = [&](const std::string& text) {
        if (text.find("could not be written") != std::string::npos) writesWhenSaid = WritesTaken();
    };
    ASSERT_NO_FATAL_FAILURE(ConnectIdle());
    FileWriteFault full(WriteStep::Write, ENOSPC);
    device.WhenFrameTaken(IsMute, [this] { muteTaken = true; });
    first = device.FrameCount();
    // The current data alone: no reads, one note.
    Seam(*session).Transfers().SendPresetsToDevice(kCurrentPresetBit);
    // The window has not taken the writer's word yet (nothing is pumped).
    ASSERT_TRUE(Eventually([&] { return notify.Waits(WM_NOTE_NOT_KEPT); }));
    const size_t mark = device.FrameCount();
    ASSERT_TRUE(Eventually([&] {
        const std::vector<sim::SeenFrame> seen = device.SeenSince(mark);
        return muteTaken.load() || std::count_if(seen.begin(), seen.end(), IsStatusRead) >= 3;
    }));
    EXPECT_FALSE(muteTaken) << "the mute left before the failed note was said";
    ASSERT_TRUE(PumpUntil([&] { return !UnderWay().InFlight(); }));
    EXPECT_EQ(writesWhenSaid, 0);
    EXPECT_THAT(host.said,
                ::testing::ElementsAre(::testing::AllOf(
                    ::testing::StartsWith("The note of unfinished work could not be written"),
                    ::testing::HasSubstr("No space left on device"))));
    EXPECT_EQ(host.noteQuestions, 0);
    EXPECT_TRUE(muteTaken);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(device.Record(kRecordMaster)[kMasterOnByte], 1);
}

// The device falls silent mid-way through a whole-device transfer, once it
// has answered the master's switch-off: the link leaves the transfer to the
// next connection, whole, with the master it muted; the window's master is
// the user's again, the note keeps it all.
TEST_F(DeviceBacklogTest, ALinkLostMidTransferLeavesItWholeWithItsMutedMaster) {
    ConnectIdle();
    LoadMasterOn(1);
    const auto masterOff = [](const sim::SeenFrame& f) {
        return f.command == 0xA1 && f.group == 9 && f.channel == kRecordMaster &&
               f.payload.size() > kMasterOnByte && f.payload[kMasterOnByte] == 0;
    };
    std::atomic<bool> silenced{false};
    device.WhenFrameTaken(masterOff, [&] {
        device.SetSilent(true);
        silenced = true;
    });
    session->Transfers().SendPresetsToDevice(kAllPresetBits, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !session->Link().IsConnected(); }));
    EXPECT_TRUE(silenced);
    EXPECT_FALSE(UnderWay().InFlight());
    EXPECT_EQ(g_DeviceRecords.MasterOn(), 1);
    EXPECT_TRUE(NoteKept());
    BacklogNote note;
    ASSERT_EQ(LoadNote(NoteFolder(), &note), NoteRead::Taken);
    EXPECT_EQ(note.cut, TransferKind::WholeDevice);
    EXPECT_EQ(note.storedSlots, 0x7E);
    EXPECT_TRUE(note.current);
    EXPECT_EQ(MutedMasterOn(note), 1);
}

// A master or sources change the poller had still to send when the link
// closes, over USB as over the network: the next connection asks about it,
// and YES delivers it.
class PendingRecordTest : public DeviceBacklogTest, public ::testing::WithParamInterface<NextLink> {
protected:
    void Connect() {
        ASSERT_NO_FATAL_FAILURE(ConnectBy(GetParam()));
        Backlog().TakeNoteOfLastRun();
        ASSERT_TRUE(PumpUntil([&] { return CloseWait().IsEmpty(); }));
    }
};

TEST_P(PendingRecordTest, AMasterChangeNotYetSentSurvivesTheClose) {
    Connect();
    Park();
    session->UserMaster().StoreUserMasterVolume(42);
    Seam(*session).Closer().Disconnect();
    EXPECT_FALSE(data->Requests().IsMasterAsked());

    host.ask = [] { return true; };
    if (GetParam() == NextLink::Usb)
        Seam(*session).Opener().FirstConnect();
    else
        Seam(*session).Opener().NetConnect();
    ASSERT_TRUE(PumpUntil([&] {
        return session->Link().IsConnected() && host.loads >= 2 &&
               SessionSeam(*session).QueuedCount() == 0;
    }));
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "ask"), 1);
    EXPECT_EQ(GetS16(device.Record(kRecordMaster).data()), 42);
    EXPECT_FALSE(Backlog().DeviceReportsMustWait());
    EXPECT_FALSE(NoteKept());
}

INSTANTIATE_TEST_SUITE_P(EitherKind, PendingRecordTest,
                         ::testing::Values(NextLink::Usb, NextLink::Network), NextLinkName);

// The steps of a link's end, as the link's life runs them when a link is
// lost, and with any two of them swapped, as a caller might order them: the
// link leaves the note of what the user had (a muting preset load half sent
// with its muted master, an edit with its value in the image, a frequency
// still stepping at the value the user typed, a master change the poller
// had still to send, with its level, and a record write still queued behind
// the load), the same in every order, as the steps leave it: read before the
// link's own close saves it again. The worker is held before the steps, so
// no step races it; the step that stops it is what leaves the link down with
// no worker, and the device takes nothing more meanwhile. No mark is left
// behind that the next link would send again.
enum class EndStep { StopWorker, BacklogEnd, TransfersEnd, DropQueue };

TEST_F(DeviceBacklogTest, ALinksEndLeavesTheSameWhateverOrderItsStepsRunIn) {
    using E = EndStep;
    const std::vector<EndStep> asRun = {E::StopWorker, E::BacklogEnd, E::TransfersEnd,
                                        E::DropQueue};
    std::vector<std::vector<EndStep>> orders = {asRun};
    for (size_t i = 0; i < asRun.size(); ++i)
        for (size_t j = i + 1; j < asRun.size(); ++j) {
            std::vector<EndStep> swapped = asRun;
            std::swap(swapped[i], swapped[j]);
            orders.push_back(swapped);
        }
    std::optional<BacklogNote> first;
    PlugUsb();
    constexpr size_t kEditedGain = kOutputBlockOffset + 3 * kOutputBlockSize + 2 * kItemSize + 2;
    constexpr size_t kSteppingBand = kOutputBlockOffset + 2 * kOutputBlockSize;
    for (const std::vector<EndStep>& order : orders) {
        std::string name;
        for (EndStep s : order)
            name += std::to_string(static_cast<int>(s));
        SCOPED_TRACE(name);
        env.clock = [] { return int64_t{1000}; };
        ASSERT_NO_FATAL_FAILURE(StartAfresh());
        LoadMasterOn(1);
        Park();
        session->Transfers().SendPresetToDevice(0, false, nullptr);
        // What the load sends, and the user's edit of it.
        std::vector<uint8_t> image = WithDeviceLock(
            [] { return std::vector<uint8_t>(ParamImage(), ParamImage() + kParamBlockSize); });
        PutU16(image.data() + kEditedGain, 650);
        PutU16(image.data() + kSteppingBand, 20000);
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(SessionSeam(*session).TakeQueuedHead([](const CSendData&) {}));
        WithDeviceLock([&] {
            data->GetOut(3)->GetFilter(2)->SetGainCode(250);
            CFilter* band = data->GetOut(2)->GetFilter(0);
            band->SetFreq(20000, 1);
            band->SetAppliedFreq(20);
        });
        session->UserMaster().StoreUserMasterVolume(42);
        WithDeviceLock([] { g_DeviceRecords.SetPowerOnSource(2); });
        session->Edits().SendCommand(kRecordSourceSetup, 0);
        const size_t framesBefore = device.FrameCount();

        for (EndStep s : order) {
            switch (s) {
            case E::StopWorker:
                SessionSeam(*session).StopIo(true);
                break;
            case E::BacklogEnd:
                Backlog().OnLinkClosed();
                break;
            case E::TransfersEnd:
                Seam(*session).Transfers().OnLinkClosed();
                break;
            case E::DropQueue:
                Backlog().DropQueue();
                break;
            }
        }
        EXPECT_FALSE(data->HasPendingChanges());
        EXPECT_FALSE(data->Requests().IsMasterAsked());
        EXPECT_EQ(SessionSeam(*session).QueuedCount(), 0);
        EXPECT_FALSE(session->Link().IsConnected());
        EXPECT_FALSE(SessionSeam(*session).HasWorker());
        EXPECT_EQ(WithoutStatus(device.SeenSince(framesBefore)).size(), 0u);

        BacklogNote note;
        ASSERT_TRUE(NoteKept());
        ASSERT_EQ(LoadNote(NoteFolder(), &note), NoteRead::Taken);
        // The link's own close ends it once more: nothing changes.
        Seam(*session).Closer().Disconnect();
        BacklogNote again;
        ASSERT_TRUE(NoteKept());
        ASSERT_EQ(LoadNote(NoteFolder(), &again), NoteRead::Taken);
        EXPECT_EQ(NoteDifference(again, note), "");

        EXPECT_EQ(note.cut, TransferKind::PresetLoad);
        EXPECT_TRUE(note.current);
        // The records the device lacks, whichever step found each first.
        std::sort(note.records.begin(), note.records.end());
        EXPECT_EQ(note.records, (std::vector<int>{kRecordMaster, kRecordSourceSetup}));
        ASSERT_EQ(note.muted.size(), 1u);
        EXPECT_EQ(note.muted[0].masterOn, 1);
        EXPECT_EQ(note.muted[0].origin.place, "/dev/hidraw3");
        const NoteOrigin origin{1000, NoteLink::Usb, "/dev/hidraw3", "", "VELK-FV1.00"};
        EXPECT_TRUE(note.origin == origin);
        EXPECT_EQ(ByteDifference("the image", note.image, image), "");
        ASSERT_EQ(note.recordBytes.count(kRecordMaster), 1u);
        EXPECT_EQ(GetU16(note.recordBytes[kRecordMaster].data()), 42);
        EXPECT_EQ(note.recordBytes[kRecordMaster][kMasterOnByte], 1);
        ASSERT_EQ(note.recordBytes.count(kRecordSourceSetup), 1u);
        EXPECT_EQ(note.recordBytes[kRecordSourceSetup][kPowerOnSourceByte], 2);
        if (!first) first = note;
        EXPECT_EQ(NoteDifference(note, *first), "");
    }
}

// The user's Disconnect with writes still queued: the link's end empties the
// queue, the close has nothing left to wait for, and the writes are what
// the next connection asks about and, answered YES, delivers.
TEST_F(DeviceBacklogTest, ALinksEndEmptiesTheQueueAndKeepsItsWritesForTheNext) {
    ConnectIdle();
    Park();
    LoadMasterVolume(33);
    WithDeviceLock([] { g_DeviceRecords.SetPowerOnSource(2); });
    SendUserMaster();
    session->Edits().SendCommand(kRecordSourceSetup, 0);
    session->Edits().SendCommand(kRecordSources, 0);
    ASSERT_EQ(SessionSeam(*session).QueuedCount(), 3);
    Seam(*session).Closer().Disconnect();
    EXPECT_EQ(SessionSeam(*session).QueuedCount(), 0);
    EXPECT_TRUE(CloseWait().IsEmpty());

    host.ask = [] { return true; };
    Seam(*session).Opener().FirstConnect();
    ASSERT_TRUE(PumpUntil([&] { return host.loads >= 2; }));
    ASSERT_TRUE(Settled());
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(GetS16(device.Record(kRecordMaster).data()), 33);
    EXPECT_EQ(device.Record(kRecordSourceSetup)[kPowerOnSourceByte], 2);
}

// An edit made without the device renames the current data "Custom" when
// YES sends it, as the same edit on a link does: the device does not keep a
// stored preset's name, or a file's, on data that is no longer that preset.
// So it is when the edit follows a load that a kill cut: the load goes
// again whole, its stored presets keeping the file's names, and the edit
// with it; and so when the program ends after the edit and starts again
// before the connection (the note keeps the edit's mark): the device ends
// as it does when the same edit goes in the same run.
struct EditAfter {
    const char* name;
    // The load a kill cuts before the edit (none: the link is closed).
    std::function<void(CDeviceSession&)> load;
    bool restart = false; // the program ends after the edit and starts again
};

void PrintTo(const EditAfter& c, std::ostream* os) {
    *os << c.name;
}

class EditsSentAfterTheQuestionTest : public DeviceBacklogTest,
                                      public ::testing::WithParamInterface<EditAfter> {
protected:
    // The edit made without the device (after the load, which a kill cut),
    // then YES at the next connection; the device as it ends.
    sim::DeviceMemory EditThenYes(bool restart) {
        device.SetMemory(start);
        NewProcess();
        RemoveNoteFile(NoteFolder());
        ConnectIdle();
        EXPECT_EQ(FieldToString(ParamImage(), kPresetNameSize), "Preset 2");
        if (GetParam().load) {
            WithDeviceLock([] {
                (void)StringToField(ParamImage() + kPresetNameOffset, kPresetNameSize, "AllP 0");
                (void)StringToField(StoredPreset(2) + kPresetNameOffset, kPresetNameSize, "AllP 2");
            });
            device.CutAfterFrames(5, true);
            GetParam().load(*session);
            EXPECT_TRUE(PumpUntil([&] { return device.CutReached(); }));
            SessionSeam(*session).FlushNote();
            StartFromTheNote();
        } else {
            Seam(*session).Closer().Disconnect();
        }
        WithDeviceLock([&] { data->GetOut(3)->GetFilter(2)->SetGainCode(250); });
        if (restart) {
            Backlog().KeepForNextStart();
            StartFromTheNote();
        }
        host.ask = [] { return true; };
        const int loads = host.loads;
        Seam(*session).Opener().FirstConnect();
        EXPECT_TRUE(PumpUntil([&] { return host.loads > loads; }));
        EXPECT_TRUE(Settled());
        EXPECT_EQ(host.questions.size(), 1u);
        EXPECT_EQ(FieldToString(device.Image().data(), kPresetNameSize), "Custom");
        EXPECT_EQ(
            GetU16(device.Image().data() + kOutputBlockOffset + 3 * kOutputBlockSize + 2 * 8 + 2),
            650);
        if (GetParam().load && !host.questions.empty()) {
            EXPECT_EQ(FieldToString(device.StoredPreset(2).data(), kPresetNameSize),
                      host.questions[0].cut == TransferKind::WholeDevice ? "AllP 2" : "Preset 2");
        }
        EXPECT_TRUE(PumpUntil([&] { return !NoteKept(); }));
        return device.Memory();
    }

    sim::DeviceMemory start;
};

TEST_P(EditsSentAfterTheQuestionTest, NameTheCurrentDataCustomAsOnALink) {
    device.SetImageBytes(0, device.StoredPreset(2));
    device.SetRecord(kRecordPresetSelect, {2});
    start = device.Memory();
    if (!GetParam().restart) {
        EditThenYes(false);
        return;
    }
    SCOPED_TRACE("the program ended after the edit");
    const sim::DeviceMemory sameRun = EditThenYes(false);
    EXPECT_EQ(MemoryDifference(EditThenYes(true), sameRun), "");
}

INSTANTIATE_TEST_SUITE_P(
    Offline, EditsSentAfterTheQuestionTest,
    ::testing::Values(
        EditAfter{"WithoutALoad", {}},
        EditAfter{"AfterACutPresetLoad",
                  [](CDeviceSession& s) { s.Transfers().SendPresetToDevice(0, false, nullptr); }},
        EditAfter{"AfterACutWholeDeviceLoad",
                  [](CDeviceSession& s) {
                      Seam(s).Transfers().SendPresetsToDevice(kCurrentPresetBit | 1u << 2);
                  }},
        EditAfter{"WithoutALoadAndARestart", {}, true},
        EditAfter{"AfterACutPresetLoadAndARestart",
                  [](CDeviceSession& s) { s.Transfers().SendPresetToDevice(0, false, nullptr); },
                  true},
        EditAfter{"AfterACutWholeDeviceLoadAndARestart",
                  [](CDeviceSession& s) {
                      Seam(s).Transfers().SendPresetsToDevice(kCurrentPresetBit | 1u << 2);
                  },
                  true}),
    [](const ::testing::TestParamInfo<EditAfter>& info) { return std::string(info.param.name); });

// A note of settings changed while offline, as the version before the last
// wrote it (layout 5): no step's course, no fields of the edits. Its bytes
// are this layout's without what layout 6 adds at the end, which for a note
// without masters, sets held or steps given up is eleven bytes (whether the
// step writes the master, a start answered, an empty course, no fields).
std::string NoteOfLayout5(BacklogNote n) {
    EXPECT_TRUE(n.muted.empty() && n.held.empty() && n.givenUp.empty());
    n.master = false;
    n.course = {};
    n.editMask.clear();
    n.recordMasks.clear();
    std::string bytes = EncodeBacklogNote(n);
    bytes.resize(bytes.size() - 4 - 11);
    bytes.replace(0, 20, "LUMARA-UNFINISHED 5\n");
    const uint32_t sum = BacklogNoteChecksum(bytes, bytes.size());
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>(sum >> (8 * i)));
    return bytes;
}

// That note, of an output band's gain and the master's volume changed
// offline: the question says that the note does not say which fields were
// changed; YES at the next start sends what the window holds unlike the
// device's data, field by field (the master record whole, as the window
// holds it). Both edits reach the device, and nothing else of it changes but
// the name edited data takes.
TEST_F(DeviceBacklogTest, ANoteOfLayout5SendsWhatDiffersFromTheDevicesData) {
    constexpr size_t kGain = kOutputBlockOffset + 3 * kOutputBlockSize + 2 * kItemSize + 2;
    ConnectIdle();
    const sim::DeviceMemory start = device.Memory();
    Seam(*session).Closer().Disconnect();
    WithDeviceLock([&] { data->GetOut(3)->GetFilter(2)->SetGainCode(250); });
    LoadMasterVolume(33);
    SendUserMaster();
    Backlog().KeepForNextStart();
    BacklogNote kept;
    ASSERT_TRUE(NoteKept());
    ASSERT_EQ(LoadNote(NoteFolder(), &kept), NoteRead::Taken);
    ASSERT_TRUE(kept.edits);
    ASSERT_EQ(kept.records, std::vector<int>{kRecordMaster});
    const std::string old = NoteOfLayout5(kept);
    BacklogNote asRead;
    ASSERT_TRUE(DecodeBacklogNote(old, &asRead));
    ASSERT_TRUE(asRead.edits && asRead.editMask.empty() && asRead.recordMasks.empty());
    ASSERT_EQ(ByteDifference("the note's image", asRead.image, kept.image), "");

    NewProcess();
    ASSERT_TRUE(WriteNote(FirstNotePlace(NoteFolder()), old));
    StartFromTheNote();
    const size_t before = device.FrameCount();
    ASSERT_NO_FATAL_FAILURE(ConnectTo(false, QuestionAnswer::Yes));
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0].cut, TransferKind::None);
    // The question says it does not know which fields were changed.
    EXPECT_TRUE(host.questions[0].fieldsNotKnown);
    EXPECT_EQ(GetU16(device.Image().data() + kGain), 650);
    EXPECT_EQ(GetS16(device.Record(kRecordMaster).data()), 33);
    sim::DeviceMemory want = start;
    PutU16(want.image.data() + kGain, 650);
    PutU16(want.records[kRecordMaster].data(), 33);
    (void)StringToField(want.image.data() + kPresetNameOffset, kPresetNameSize, "Custom");
    EXPECT_EQ(MemoryDifference(device.Memory(), want), "");
    // Of the preset's data only the band edited went.
    std::vector<std::string> items;
    for (const sim::SeenFrame& f : device.SeenSince(before))
        if (f.command == 0xA1 && f.group != kGroupSystem)
            items.push_back("group " + std::to_string(f.group) + " channel " +
                            std::to_string(f.channel) + " item " + std::to_string(f.item));
    EXPECT_THAT(items, ElementsAre("group " + std::to_string(kGroupOutput) + " channel 3 item 2"));
    EXPECT_TRUE(PumpUntil([&] { return !NoteKept(); }));
}

// The close's wait lets a stepping change and a transfer's last frames in;
// a bound it cannot meet leaves them to the note: the transfer, and the
// frequency at the value the user typed, not at the step it had reached.
TEST_F(DeviceBacklogTest, TheCloseWaitsUntilEverythingIsDeliveredOrKeepsItForTheNextStart) {
    constexpr size_t kBand = kOutputBlockOffset + 2 * kOutputBlockSize;
    PlugUsb();
    for (bool delivered : {true, false}) {
        SCOPED_TRACE(delivered ? "delivered" : "kept");
        // Delivered: a bound the wait never reaches, so that only the
        // device's last answer ends it, however long a loaded machine holds
        // the steps; kept: the program's own bound, which the cut outlasts.
        const LinkTimings program;
        env.timings.closeWaitMargin = delivered ? 60000 : program.closeWaitMargin;
        env.timings.closeWaitLimit = delivered ? 60000 : program.closeWaitLimit;
        ASSERT_NO_FATAL_FAILURE(StartAfresh());
        device.SetReplyDelay(10);
        WithDeviceLock([&] {
            CFilter* band = data->GetOut(2)->GetFilter(0);
            band->SetFreq(20000, 1);
            band->SetAppliedFreq(20);
        });
        session->Transfers().SendPresetToDevice(0, false, nullptr);
        if (!delivered) {
            device.CutAfterFrames(3, true);
            ASSERT_TRUE(PumpUntil([&] { return device.CutReached(); }));
        }
        EXPECT_EQ(CloseWait().DeliverBeforeClose([this] { Pump(); }, {}), delivered);
        SessionSeam(*session).StopIo(false);
        Backlog().KeepForNextStart();
        if (delivered) {
            EXPECT_TRUE(CloseWait().IsEmpty());
            EXPECT_EQ(GetU16(device.Image().data() + kBand), 20000);
            EXPECT_FALSE(NoteKept());
            continue;
        }
        BacklogNote note;
        ASSERT_EQ(LoadNote(NoteFolder(), &note), NoteRead::Taken);
        EXPECT_EQ(note.cut, TransferKind::PresetLoad);
        EXPECT_EQ(MutedMasterOn(note), 1);
        EXPECT_EQ(GetU16(note.image.data() + kBand), 20000);
        device.CutAfterFrames(-1);
    }
}

// ---------------------------------------------------------------------------
// A whole-device transfer and the end of its link, in every order
// ---------------------------------------------------------------------------

// What happens to a whole-device transfer that reads the stored presets'
// music blocks first, one step at a time, in whatever order the link's
// parts take them: the device answers (the reads, some writes, the last
// write), the window handles an engine message (the reads are in, the
// transfer was delivered), the link closes. The program then ends: a close
// whose wait ends by its bound or by a second signal (steps may come during
// that wait), or a kill, which leaves the note as it is on disk.
enum class Step {
    AnswerReads,
    ReadsInHandled,
    AnswerSomeWrites,
    AnswerAllWrites,
    DeliveredHandled,
    LinkClosed
};
enum class Ending { Bound, SecondSignal, Kill };

struct TransferOrder {
    const char* name;
    std::vector<Step> before; // before the program ends
    std::vector<Step> during; // during the close's wait
    Ending end;
    bool left;    // the next start has the transfer to ask about
    int masterOn; // the master it gives back (-1: the device was not muted yet)
};

class TransferOrderTest : public DeviceBacklogTest {
protected:
    static constexpr int kReads = kStoredPresetCount * kMusicInputCount;
    // The looks of the close's wait so far: its clock, in ms.
    std::atomic<long long> looks{0};

    void Take(const TransferOrder& o, Step step) {
        WPARAM w = 0;
        switch (step) {
        case Step::AnswerReads:
            for (int i = 0; i < kReads; ++i)
                ASSERT_TRUE(SessionSeam(*session).TakeQueuedHead([](const CSendData&) {}))
                    << o.name;
            break;
        case Step::ReadsInHandled:
            session->OnMessage(WM_MUSIC_TAILS_READ, w, 0);
            break;
        case Step::AnswerSomeWrites:
            for (int i = 0; i < 10; ++i)
                ASSERT_TRUE(SessionSeam(*session).TakeQueuedHead([](const CSendData&) {}))
                    << o.name;
            break;
        case Step::AnswerAllWrites:
            while (SessionSeam(*session).TakeQueuedHead([](const CSendData&) {})) {
            }
            break;
        case Step::DeliveredHandled:
            session->OnMessage(WM_TRANSFER_DELIVERED, w, 0);
            break;
        case Step::LinkClosed:
            Seam(*session).Closer().Disconnect();
            break;
        }
    }
    // The window's stored presets and image as a file left them.
    static void FileData() {
        WithDeviceLock([] {
            std::memset(ParamImage(), 0x2F, kParamBlockSize);
            for (int n = 0; n < kStoredPresetCount; ++n)
                std::memset(StoredPreset(n + 1), 0x30 + n, kParamBlockSize);
        });
    }
};

TEST_F(TransferOrderTest, TheNoteAndTheNextQuestionDoNotDependOnTheOrderOfTheLinksParts) {
    using S = Step;
    const TransferOrder orders[] = {
        {"the wait ends during the reads", {}, {}, Ending::Bound, true, -1},
        {"the reads answered, their message not yet handled",
         {S::AnswerReads},
         {},
         Ending::Bound,
         true,
         -1},
        // Its writes queued, but the mute never sent: the device was not muted.
        {"the reads' message handled during the wait",
         {S::AnswerReads},
         {S::ReadsInHandled},
         Ending::SecondSignal,
         true,
         -1},
        {"some writes answered",
         {S::AnswerReads, S::ReadsInHandled, S::AnswerSomeWrites},
         {},
         Ending::Bound,
         true,
         1},
        {"the link closed between the reads' answer and their message",
         {S::AnswerReads, S::LinkClosed, S::ReadsInHandled},
         {},
         Ending::SecondSignal,
         true,
         -1},
        {"the link closed mid-writes",
         {S::AnswerReads, S::ReadsInHandled, S::AnswerSomeWrites, S::LinkClosed},
         {},
         Ending::Bound,
         true,
         1},
        {"every write answered during the wait",
         {S::AnswerReads, S::ReadsInHandled},
         {S::AnswerAllWrites},
         Ending::Bound,
         false,
         -1},
        {"every write answered and the message handled",
         {S::AnswerReads, S::ReadsInHandled, S::AnswerAllWrites, S::DeliveredHandled},
         {},
         Ending::SecondSignal,
         false,
         -1},
        // A kill leaves the note as it stood: a master once the writes that
        // mute it are queued, none while the transfer only reads.
        {"killed during the reads", {}, {}, Ending::Kill, true, -1},
        {"killed with the reads answered", {S::AnswerReads}, {}, Ending::Kill, true, -1},
        {"killed mid-writes",
         {S::AnswerReads, S::ReadsInHandled, S::AnswerSomeWrites},
         {},
         Ending::Kill,
         true,
         1},
        {"every write answered, the link closed before the message, then killed",
         {S::AnswerReads, S::ReadsInHandled, S::AnswerAllWrites, S::LinkClosed,
          S::DeliveredHandled},
         {},
         Ending::Kill,
         false,
         -1},
    };
    // The close's clock moves 1 ms at each of its wait's looks: the bound ends
    // a wait at its 30th look, after the steps taken during it, whatever the
    // machine's pace.
    env.timings.closeWaitLimit = 30;
    env.closeClock = [this] {
        return std::chrono::steady_clock::time_point(std::chrono::milliseconds(looks.load()));
    };
    PlugUsb();
    for (const TransferOrder& o : orders) {
        SCOPED_TRACE(o.name);
        ASSERT_NO_FATAL_FAILURE(StartAfresh());
        LoadMasterOn(1);
        Park();
        FileData();
        session->Transfers().SendPresetsToDevice(kAllPresetBits, nullptr);
        ASSERT_EQ(SessionSeam(*session).QueuedCount(), kReads);
        ASSERT_TRUE(NoteKept()); // from the transfer's start
        for (Step step : o.before)
            ASSERT_NO_FATAL_FAILURE(Take(o, step));
        if (o.end != Ending::Kill) {
            size_t next = 0;
            const auto during = [&] {
                while (next < o.during.size())
                    Take(o, o.during[next++]);
                ++looks;
            };
            const bool delivered = CloseWait().DeliverBeforeClose(
                during, [&] { return o.end == Ending::SecondSignal && next == o.during.size(); });
            if (o.left) {
                EXPECT_FALSE(delivered);
            }
            SessionSeam(*session).StopIo(false);
            Backlog().KeepForNextStart();
        }
        // What a kill (or the close) leaves on disk is all the next start has.
        EXPECT_EQ(NoteKept(), o.left);
        if (o.left) {
            BacklogNote note;
            EXPECT_EQ(LoadNote(NoteFolder(), &note), NoteRead::Taken);
            EXPECT_EQ(note.cut, TransferKind::WholeDevice);
            EXPECT_TRUE(note.current);
            EXPECT_EQ(note.storedSlots, 0x7E);
            EXPECT_EQ(MutedMasterOn(note), o.masterOn);
            // The file's data as the window holds it.
            EXPECT_EQ(ByteDifference("the image", note.image,
                                     std::vector<uint8_t>(kParamBlockSize, 0x2F)),
                      "");
            for (int n = 1; n <= kStoredPresetCount; ++n)
                EXPECT_EQ(ByteDifference("stored preset " + std::to_string(n),
                                         note.presets[static_cast<size_t>(n - 1)],
                                         std::vector<uint8_t>(kParamBlockSize, 0x2F + n)),
                          "");
        }

        // The next start, a new process: nothing but the note.
        NewProcess();
        MakeSession();
        // Shown when there is something to ask about (the note's kind and
        // master are checked above).
        EXPECT_EQ(Backlog().TakeNoteOfLastRun().shown, o.left);
        if (!o.left) continue;
        WithDeviceLock([] {
            for (int n = 0; n < kStoredPresetCount; ++n)
                EXPECT_EQ(StoredPreset(n + 1)[kOutputBlockOffset], 0x30 + n) << n;
            EXPECT_EQ(ParamImage()[kOutputBlockOffset], 0x2F);
        });
    }
}

// ---------------------------------------------------------------------------
// The note between runs
// ---------------------------------------------------------------------------

// A copy that started while running copies held every place keeps a note
// once one of them has ended: a whole-device load it begins then, killed
// midway, is asked about at the next start, and YES sends it whole.
TEST_F(DeviceBacklogTest, ACopyStartedWithoutAPlaceKeepsItsNoteOnceOneIsFree) {
    std::vector<std::unique_ptr<CNoteKeeper>> running = HoldEveryPlace(NoteFolder());
    ConnectIdle();
    EXPECT_FALSE(NoteFileExists(NoteFolder(), 5));
    running[4].reset(); // that copy ends with nothing left
    WithDeviceLock([] { std::memset(ParamImage() + kOutputBlockOffset + 2, 0x44, 6); });
    device.SetReplyDelay(5);
    session->Transfers().SendPresetToDevice(0, false, nullptr);
    ASSERT_TRUE(
        PumpUntil([&] { return device.FrameCount() > 0 && NoteFileExists(NoteFolder(), 5); }));
    BacklogNote note;
    ASSERT_EQ(ReadNote(NotePath(NoteFolder(), 5), &note), NoteRead::Taken);
    EXPECT_EQ(note.cut, TransferKind::PresetLoad);
    EXPECT_EQ(MutedMasterOn(note), 1);
}

// Edits made with no device connected reach the note a quarter of a second
// after the first of them, as the README promises, with those made
// meanwhile: the program asks for one timer of that length, and the note is
// on disk once it fires and not before (the writer has done all it was
// asked). The next edit asks for a timer of its own.
TEST_F(DeviceBacklogTest, EditsMadeOfflineReachTheNoteAQuarterSecondAfterTheFirst) {
    MakeSession();
    Backlog().TakeNoteOfLastRun();
    std::vector<std::pair<int, std::function<void()>>> timers;
    session->SetDeferrer(
        [&](int ms, std::function<void()> task) { timers.emplace_back(ms, std::move(task)); });
    // A band's gain word as the note's image holds it.
    const auto gainWord = [](const std::vector<uint8_t>& image, int output, int band) {
        return GetU16(image.data() + kOutputBlockOffset + output * kOutputBlockSize +
                      band * kItemSize + 2);
    };
    WithDeviceLock([&] { data->GetOut(3)->GetFilter(2)->SetGainCode(250); });
    WithDeviceLock([&] { data->GetOut(5)->GetFilter(1)->SetGainCode(170); });
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(timers[0].first, 250);
    EXPECT_FALSE(NoteKept());

    timers[0].second();
    ASSERT_TRUE(NoteKept());
    BacklogNote note;
    ASSERT_EQ(LoadNote(NoteFolder(), &note), NoteRead::Taken);
    EXPECT_EQ(note.cut, TransferKind::None);
    EXPECT_TRUE(note.edits);
    EXPECT_EQ(gainWord(note.image, 3, 2), 650);
    EXPECT_EQ(gainWord(note.image, 5, 1), 570);

    WithDeviceLock([&] { data->GetOut(3)->GetFilter(2)->SetGainCode(260); });
    ASSERT_EQ(timers.size(), 2u);
    EXPECT_EQ(timers[1].first, 250);
    SessionSeam(*session).FlushNote();
    ASSERT_EQ(LoadNote(NoteFolder(), &note), NoteRead::Taken);
    EXPECT_EQ(gainWord(note.image, 3, 2), 650);
    timers[1].second();
    SessionSeam(*session).FlushNote();
    ASSERT_EQ(LoadNote(NoteFolder(), &note), NoteRead::Taken);
    EXPECT_EQ(gainWord(note.image, 3, 2), 660);
}

// The note's disk does not answer: the end of the program waits for the
// note's write and for the keeper's stop within one bound, not one each,
// while a transfer's writes wait for their note past the gate's time (the
// window asked, and had no answer), and none of them leaves meanwhile.
// The end reads its bound on a clock that moves a step at each of its looks
// and at no other time: it ends at its first looks past one bound, whatever
// the machine's pace, with the disk still holding the note.
// (What the write left half-written goes at the next start: NoteKeeperTest.)
TEST_F(DeviceBacklogTest, AHungDiskHoldsTheEndOneBoundInAll) {
    env.timings.noteWaitLimit = 1500;
    env.timings.noteGateLimit = 300;
    constexpr long long kStep = 100;
    std::vector<long long> looks; // the end's clock at each look (ms)
    env.noteClock = [&] {
        looks.push_back(kStep * static_cast<long long>(looks.size()));
        return std::chrono::steady_clock::time_point(std::chrono::milliseconds(looks.back()));
    };
    ConnectIdle();
    FileSyncHold hold;
    const size_t first = device.FrameCount();
    // A stored preset not read on this link: its music blocks are read first.
    Seam(*session).Transfers().SendPresetsToDevice(kCurrentPresetBit | 1u << 2);
    ASSERT_TRUE(PumpUntil([&] { return host.noteQuestions == 1; }));

    SessionSeam(*session).StopIo(false);
    ASSERT_TRUE(looks.empty());
    Backlog().KeepForNextStart();
    session.reset();
    ASSERT_FALSE(looks.empty());
    EXPECT_GE(looks.back(), env.timings.noteWaitLimit) << "the end did not wait for the note";
    // Past the bound, the note's wait and the keeper's stop look once each.
    EXPECT_LE(looks.back(), env.timings.noteWaitLimit + kStep) << "more than one bound";
    // The note still waits at the disk, which the release below lets through.
    ASSERT_GT(hold.Waiting(), 0);
    for (const sim::SeenFrame& f : device.SeenSince(first))
        EXPECT_NE(f.command, 0xA1) << "a write before its note reached the disk";
    // The writes the end let go finish once the disk answers.
    hold.Release();
    EXPECT_TRUE(Eventually([&] {
        bool halfWritten = false;
        for (const auto& e : std::filesystem::directory_iterator(NoteFolder()))
            halfWritten =
                halfWritten || e.path().filename().string().find(".~") != std::string::npos;
        return NoteFileExists(NoteFolder()) && !halfWritten;
    }));
}

// A run cut short by the end of the program: the next one takes the note,
// its data into the window's copies and the question about it.
TEST_F(DeviceBacklogTest, TheNextRunTakesTheNoteWithItsData) {
    env.timings.closeWaitLimit = 50;
    ConnectIdle();
    for (int n = 0; n < kStoredPresetCount; ++n)
        WithDeviceLock([&] { std::memset(StoredPreset(n + 1), 0x30 + n, kParamBlockSize); });
    device.SetReplyDelay(20);
    Seam(*session).Transfers().SendPresetsToDevice(kCurrentPresetBit | 1u << 2 | 1u << 5);
    // The end of the program, as the window ends it: the close cannot wait long enough.
    EXPECT_FALSE(CloseWait().DeliverBeforeClose([this] { Pump(); }, {}));
    SessionSeam(*session).StopIo(false);
    Backlog().KeepForNextStart();
    ASSERT_TRUE(NoteKept());

    NewProcess();
    MakeSession();
    ASSERT_TRUE(Backlog().TakeNoteOfLastRun().shown);
    WithDeviceLock([] {
        EXPECT_EQ(StoredPreset(2)[kOutputBlockOffset], 0x31);
        EXPECT_EQ(StoredPreset(5)[kOutputBlockOffset], 0x34);
        EXPECT_EQ(StoredPreset(1)[kOutputBlockOffset], 0); // not written by the transfer
    });
    device.SetReplyDelay(0);
    Seam(*session).Opener().FirstConnect();
    ASSERT_TRUE(PumpUntil([&] { return !host.questions.empty(); }));
    EXPECT_EQ(host.questions[0].cut, TransferKind::WholeDevice);
}

// A device may report any byte in a field the window reads with a range
// (the master's switch, the current stored preset, the page): the note
// keeps each as the window reads it, so the next start takes it.
TEST_F(DeviceBacklogTest, ANoteKeepsTheDevicesRecordsAsTheWindowReadsThem) {
    ConnectIdle();
    LoadMasterOn(2);
    WithDeviceLock([] {
        g_DeviceRecords.SetCurrentStoredPreset(200);
        const std::vector<uint8_t> pages(sizeof(SystemRecordBytes::pageTable), 0xFF);
        g_DeviceRecords.StoreRecord(kRecordPageTable, pages.data(), pages.size());
    });
    Park();
    session->Edits().AskSourcesRecord(true);
    Seam(*session).Closer().Disconnect();
    ASSERT_TRUE(NoteKept());
    BacklogNote note;
    ASSERT_EQ(LoadNote(NoteFolder(), &note), NoteRead::Taken);
    EXPECT_EQ(note.recordBytes[kRecordMaster][kMasterOnByte], 1);
    EXPECT_EQ(note.recordBytes[kRecordPresetSelect][0], 0);
    EXPECT_EQ(note.recordBytes[kRecordPageTable][kModeCurrentPageByte], 0);
    EXPECT_EQ(note.recordBytes[kRecordPageTable][0], 0xFF);
}

// Notes that are no notes of this program: each is refused, quickly, set
// aside where it is a file, and the next start asks nothing.
TEST_F(DeviceBacklogTest, ABrokenNoteIsRefusedAndSetAside) {
    BacklogNote good;
    good.cut = TransferKind::WholeDevice;
    good.current = true;
    good.storedSlots = 0x06;
    good.records = {kRecordSources};
    MuteOnItsDevice(good);
    good.image.assign(kParamBlockSize, 0x11);
    good.presets[0].assign(kParamBlockSize, 0x22);
    good.presets[1].assign(kParamBlockSize, 0x33);
    good.recordBytes[kRecordMaster] = {60, 0, 0, 55, 0, 0, 1, 0};
    const std::string bytes = EncodeBacklogNote(good);
    BacklogNote back;
    ASSERT_TRUE(DecodeBacklogNote(bytes, &back));
    EXPECT_EQ(EncodeBacklogNote(back), bytes);

    struct Case {
        const char* what;
        std::function<std::string()> content; // null: not a regular file
        std::function<void(const std::string& path)> make;
    };
    const auto changed = [&](size_t at, char to) {
        return [bytes, at, to] {
            std::string b = bytes;
            b[at] = to;
            return b;
        };
    };
    const Case cases[] = {
        {"empty", [] { return std::string(); }, {}},
        {"another file", [] { return std::string("[General]\nx=1\n"); }, {}},
        {"cut short", [bytes] { return bytes.substr(0, bytes.size() / 2); }, {}},
        {"one byte changed", changed(bytes.size() / 2, 0x7F), {}},
        {"longer", [bytes] { return bytes + std::string(70000, 'x'); }, {}},
        {"a folder", nullptr, [](const std::string& p) { mkdir(p.c_str(), 0700); }},
        {"a fifo", nullptr, [](const std::string& p) { mkfifo(p.c_str(), 0600); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string path = NotePath(folder.Path(), 1);
        if (c.content) {
            std::ofstream(path, std::ios::binary) << c.content();
        } else {
            c.make(path);
        }
        BacklogNote note;
        std::string why;
        // A fifo's open would wait for a writer without end: the test's time
        // limit ends a read that opened it so.
        EXPECT_EQ(LoadNote(folder.Path(), &note, &why), NoteRead::SetAside);
        EXPECT_TRUE(note.IsEmpty());
        EXPECT_FALSE(why.empty());
        EXPECT_FALSE(NoteFileExists(folder.Path()));
        EXPECT_EQ(access((path + ".bad").c_str(), F_OK), 0);
    }
}

// The note is the program's own file: a link at its place, live or
// dangling, is replaced by the note itself, never written through (the file
// it names stays as it was, or is not made), and whatever mode an old note
// had, even 000, the new one is 0600, the umask notwithstanding.
TEST(BacklogNoteFile, ALinkAtItsPlaceIsReplacedAndTheNoteIsPrivate) {
    BacklogNote note = WrittenNote(TransferKind::SceneStore, 3);
    MuteOnItsDevice(note);
    const std::string bytes = EncodeBacklogNote(note);
    TempFolder outside;
    const std::string theirs = outside.Path() + "/theirs";
    const std::string never = outside.Path() + "/never-made";
    std::ofstream(theirs, std::ios::binary) << "someone else's";
    ASSERT_EQ(chmod(theirs.c_str(), 0644), 0);
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> make;
    } cases[] = {
        {"a link", [&](const std::string& p) { ASSERT_EQ(symlink(theirs.c_str(), p.c_str()), 0); }},
        {"a dangling link",
         [&](const std::string& p) { ASSERT_EQ(symlink(never.c_str(), p.c_str()), 0); }},
        {"an old note of mode 000",
         [](const std::string& p) {
             std::ofstream(p, std::ios::binary) << "old";
             ASSERT_EQ(chmod(p.c_str(), 0), 0);
         }},
    };
    struct RestoreUmask {
        mode_t mask;
        ~RestoreUmask() { umask(mask); }
    } restore{umask(0077)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string path = NotePath(folder.Path(), 1);
        c.make(path);
        std::string why;
        ASSERT_TRUE(SaveNoteFile(folder.Path(), note, &why)) << why;
        struct stat st {};
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        std::ifstream in(path, std::ios::binary);
        EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == bytes);
        BacklogNote back;
        EXPECT_EQ(LoadNote(folder.Path(), &back, &why), NoteRead::Taken) << why;
        std::ifstream other(theirs, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(other), {}), "someone else's");
        ASSERT_EQ(stat(theirs.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0644u);
        EXPECT_NE(access(never.c_str(), F_OK), 0);
    }
}

// A note this user cannot read (one of mode 000, or another user's) is not
// taken and not met again: it is set aside, and the reason says it could
// not be read, apart from a note of another program. As root, where the
// mode bits do not stop a read, the note is read as another user.
TEST(BacklogNoteFile, ANoteThatCannotBeReadIsSetAsideSayingWhy) {
    TempFolder folder;
    const BacklogNote left = WrittenNote(TransferKind::PresetLoad);
    ASSERT_TRUE(SaveNoteFile(folder.Path(), left));
    const std::string path = NotePath(folder.Path(), 1);
    if (geteuid() != 0) {
        ASSERT_EQ(chmod(path.c_str(), 0), 0);
        BacklogNote note;
        std::string why;
        EXPECT_EQ(LoadNote(folder.Path(), &note, &why), NoteRead::Unreadable);
        EXPECT_EQ(why, path + ": cannot be read: Permission denied; set aside as " + path + ".bad");
    } else {
        // The folder is the other user's to look into and rename in.
        ASSERT_EQ(chmod(folder.Path().c_str(), 0777), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
            BacklogNote note;
            std::string why;
            const NoteRead read = LoadNote(folder.Path(), &note, &why);
            _exit(read == NoteRead::Unreadable &&
                          why == path + ": cannot be read: Permission denied; set aside as " +
                                     path + ".bad"
                      ? 0
                      : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    EXPECT_EQ(access((path + ".bad").c_str(), F_OK), 0);
    // The place is free for this user's own note, private.
    ASSERT_TRUE(SaveNoteFile(folder.Path(), left));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// ---------------------------------------------------------------------------
// Where the note comes from
// ---------------------------------------------------------------------------

// A note says when and with which device it was made. Devices of this kind
// share a factory address, so the question says that the device now
// connected may be another one where it is reached another way or reports
// another version; a USB device's serial number, where both have one, says
// more than its path.
class NoteOriginTest : public DeviceBacklogTest {
protected:
    // Over the link given, a master change the link could not deliver, kept
    // at the program's end.
    void LeaveAChange(const std::function<void()>& connect) {
        connect();
        Backlog().TakeNoteOfLastRun();
        ASSERT_TRUE(PumpUntil([&] { return CloseWait().IsEmpty(); }));
        Park();
        AskUserMaster();
        Seam(*session).Closer().Disconnect();
        ASSERT_TRUE(NoteKept());
    }
    void StartOver() {
        NewProcess();
        MakeSession();
        Backlog().TakeNoteOfLastRun();
    }
    void ConnectNetwork() {
        MakeSession();
        Seam(*session).Opener().FirstConnect();
        ASSERT_TRUE(PumpUntil([&] { return DataLoaded(); }));
    }
    void ConnectUsbDevice() {
        MakeSession();
        Seam(*session).Opener().FirstConnect();
        ASSERT_TRUE(PumpUntil([&] { return DataLoaded(); }));
    }
};

TEST_F(NoteOriginTest, TheQuestionNamesTheNotesOriginAndAnotherDevice) {
    OfferNetwork();
    const std::string place = "127.0.0.1:" + std::to_string(server.Port());
    const auto before = std::time(nullptr);
    ASSERT_NO_FATAL_FAILURE(LeaveAChange([&] { ConnectNetwork(); }));
    BacklogNote note;
    ASSERT_EQ(LoadNote(NoteFolder(), &note), NoteRead::Taken);
    EXPECT_EQ(note.origin.link, NoteLink::Network);
    EXPECT_EQ(note.origin.place, place);
    EXPECT_EQ(note.origin.version, "VELK-FV1.00");
    EXPECT_GE(note.origin.madeAt, before);
    EXPECT_LE(note.origin.madeAt, std::time(nullptr));

    struct Case {
        const char* what;
        std::function<void()> connect;
        bool otherPlace, otherVersion;
    };
    sim::SimTcpServer elsewhere{device};
    ASSERT_TRUE(elsewhere.Start(0));
    const Case cases[] = {
        {"the same module, the same version", [&] { Seam(*session).Opener().FirstConnect(); },
         false, false},
        {"another version",
         [&] {
             device.SetVersion("VELK-FV2.00");
             Seam(*session).Opener().FirstConnect();
         },
         false, true},
        {"a module at another address",
         [&] {
             Seam(*session).Finder().SetModulePort(elsewhere.Port());
             Seam(*session).Opener().FirstConnect();
         },
         true, false},
        {"over USB",
         [&] {
             PlugUsb();
             Seam(*session).Opener().FirstConnect();
         },
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        device.SetVersion("VELK-FV1.00");
        StartOver();
        c.connect();
        ASSERT_TRUE(PumpUntil([&] { return DataLoaded(); }));
        ASSERT_EQ(host.questions.size(), 1u);
        const UnsentQuestion& q = host.questions[0];
        EXPECT_EQ(q.origin, note.origin);
        EXPECT_EQ(q.otherPlace, c.otherPlace);
        EXPECT_EQ(q.otherVersion, c.otherVersion);
        // NO takes the device's data, whichever device it is (settings
        // changed offline are the window's own): the note is put back for
        // the next case once what the answer and the link's end wrote is on
        // disk.
        Seam(*session).Closer().Disconnect();
        ASSERT_TRUE(SessionSeam(*session).FlushNote());
        ASSERT_TRUE(SaveNoteFile(NoteFolder(), note));
        hid.Unplug("/dev/hidraw3");
    }
}

TEST_F(NoteOriginTest, AUsbDeviceIsKnownByItsSerialNumberWhereItHasOne) {
    PlugUsb();
    hid.SetSerial("/dev/hidraw3", "0483A1");
    ASSERT_NO_FATAL_FAILURE(LeaveAChange([&] { ConnectUsbDevice(); }));
    BacklogNote note;
    ASSERT_EQ(LoadNote(NoteFolder(), &note), NoteRead::Taken);
    EXPECT_EQ(note.origin.link, NoteLink::Usb);
    EXPECT_EQ(note.origin.place, "/dev/hidraw3");
    EXPECT_EQ(note.origin.serial, "0483A1");
    hid.Unplug("/dev/hidraw3");

    struct Case {
        const char* what;
        const char* path;
        const char* serial;
        bool otherPlace;
    };
    const Case cases[] = {
        {"the same device at another path", "/dev/hidraw5", "0483A1", false},
        {"another device at the same path", "/dev/hidraw3", "0483B2", true},
        {"a device without a serial number at another path", "/dev/hidraw5", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hid.Plug(c.path, &device);
        hid.SetSerial(c.path, c.serial);
        StartOver();
        Seam(*session).Opener().FirstConnect();
        ASSERT_TRUE(PumpUntil([&] { return DataLoaded(); }));
        ASSERT_EQ(host.questions.size(), 1u);
        EXPECT_EQ(host.questions[0].otherPlace, c.otherPlace);
        EXPECT_FALSE(host.questions[0].otherVersion);
        // What the answer and the link's end wrote is on disk before the
        // note is put back.
        Seam(*session).Closer().Disconnect();
        ASSERT_TRUE(SessionSeam(*session).FlushNote());
        ASSERT_TRUE(SaveNoteFile(NoteFolder(), note));
        hid.Unplug(c.path);
    }
}

} // namespace
