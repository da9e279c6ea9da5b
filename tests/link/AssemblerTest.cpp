// The reply assembler and dispatcher: frames in any pieces, their checks,
// and where every reply goes.
#include "tests/link/LinkTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Keeps every position passed to SetPos, in order, so a test can tell whether a reply moved the
// progress bar, how often, and to what value.
class ProgressBar : public ITransferProgress {
public:
    void SetPos(int pos) override { positions.push_back(pos); }
    std::vector<int> positions;
};

// Each test gets one command engine that sends its notifications to the recording view and its
// progress to bar. Tests queue reads on it, feed it reply bytes, and then check the queue, the
// model buffers and the messages.
class AssemblerTest : public ModelTest {
protected:
    // The base model is set up first and the link globals are reset next, so every test starts
    // from the same link state before the view, the bar and connection kind 1 are wired in.
    void SetUp() override {
        ModelTest::SetUp();
        ResetLinkGlobals();
        cmd.SetNotifyWnd(&view);
        cmd.SetTransferProgress(&bar);
        g_ConnectionKind = 1;
    }
    // Link globals are reset before the base teardown, so flags or records set by one test cannot
    // leak into the next.
    void TearDown() override {
        ResetLinkGlobals();
        ModelTest::TearDown();
    }
    // Queues a read request as the head, as the view would.
    CSendData* QueueRead(int slot = 0) {
        // Returns the queue's head, which is the packet just added only when the queue was empty
        // before. With two reads queued, it returns the first one.
        cmd.AddPacket(BuildSystemReadPacket(2, slot));
        return cmd.GetHead();
    }
    // Bytes counting up from first and wrapping as uint8_t. For example, Pattern(3) is {1,2,3} and
    // Pattern(40, 200) runs from 200 to 239. A distinct start value makes a wrong copy show up.
    static std::vector<uint8_t> Pattern(size_t n, uint8_t first = 1) {
        std::vector<uint8_t> v(n);
        std::iota(v.begin(), v.end(), first);
        return v;
    }

    RecordingView view;
    // Members are built in declaration order, so view must stay declared above cmd, which takes
    // its address here.
    CCommandEngine cmd{&view};
    ProgressBar bar;
};

// ---------------------------------------------------------------------------
// Finding frames
// ---------------------------------------------------------------------------

TEST_F(AssemblerTest, SyncNeedsExactlyThreeSixBsBeforeTheEE) {
    // Each case puts prefix bytes in front of an acknowledgement frame and gives the feed result
    // expected for it.
    struct Case {
        const char* name;
        std::vector<uint8_t> prefix;
        int expected;
    } cases[] = {
        {"three 6B", {}, kFeedDone},
        {"noise, then three 6B", {0x00}, kFeedDone},
        {"four 6B", {0x6B}, kFeedMore},
        {"EE with two 6B", {}, kFeedMore},
    };
    // Clearing the queue first makes the count check see only this case's read.
    for (const Case& c : cases) {
        cmd.Clear();
        QueueRead();
        std::vector<uint8_t> frame = Ack();
        // Dropping the frame's first byte leaves two 6B bytes before the EE, and that must not
        // count as a sync.
        if (std::string(c.name) == "EE with two 6B") frame.erase(frame.begin());
        std::vector<uint8_t> bytes = c.prefix;
        bytes.insert(bytes.end(), frame.begin(), frame.end());
        EXPECT_EQ(FeedAsReads(cmd, bytes), c.expected) << c.name;
        // A taken reply removes the head. Any other result leaves this case's single read queued.
        EXPECT_EQ(cmd.GetCount(), c.expected == kFeedDone ? 0 : 1) << c.name;
    }
}

TEST_F(AssemblerTest, FrameSplitOverReportsAndReads) {
    // The payload is exactly one output block, and the frame addresses block 7 of slot 0.
    const std::vector<uint8_t> payload = Pattern(kOutputBlockSize);
    const std::vector<uint8_t> frame = Data(0, kGroupOutput, 7, payload);
    // The same frame is fed in pieces of 1, 7, 64 and 400 bytes. The stored block must be the same
    // whatever the split.
    for (size_t piece : {size_t{1}, size_t{7}, size_t{64}, size_t{400}}) {
        // Zeroing the image before each pass makes the check see this pass's copy, not what the
        // previous pass left.
        std::memset(ParamImage(), 0, kParamBlockSize);
        QueueRead();
        EXPECT_EQ(FeedAsReads(cmd, frame, piece), kFeedDone) << piece;
        EXPECT_EQ(Bytes(OutputBlock(7), kOutputBlockSize), payload) << piece;
        EXPECT_EQ(cmd.GetCount(), 0);
    }
    // The same frame as five USB reports.
    std::memset(ParamImage(), 0, kParamBlockSize);
    QueueRead();
    EXPECT_EQ(FeedAsReports(cmd, frame), kFeedDone);
    EXPECT_EQ(Bytes(OutputBlock(7), kOutputBlockSize), payload);
}

TEST_F(AssemblerTest, BytesAfterATakenReplyAreDiscarded) {
    // Two reads are queued, so the test can see whether a stray second reply takes the one behind
    // the head.
    QueueRead();
    QueueRead();
    // A second acknowledgement in the same report must not take the next head.
    EXPECT_EQ(FeedAsReports(cmd, Concat({Ack(), Ack()})), kFeedDone);
    // Only the first acknowledgement is taken. The second read is still queued.
    EXPECT_EQ(cmd.GetCount(), 1);
    // And the assembler starts clean with the next report.
    EXPECT_EQ(FeedAsReports(cmd, Ack()), kFeedDone);
    EXPECT_EQ(cmd.GetCount(), 0);
}

TEST_F(AssemblerTest, AGoodReplyBehindABadFrameInTheSameReadIsTaken) {
    // Flipping every bit of the second-to-last byte spoils the checksum, as the checksum case
    // below also addresses it.
    std::vector<uint8_t> bad = Ack();
    bad[bad.size() - 2] ^= 0xFF;
    QueueRead();
    EXPECT_EQ(FeedAsReads(cmd, Concat({bad, Data(0, kGroupSystem, 2, Pattern(8))})), kFeedDone);
    // The good frame behind the bad one delivers record 2's 8 bytes into sources.
    EXPECT_EQ(Bytes(g_DeviceRecords.Bytes().sources, 8), Pattern(8));
    EXPECT_FALSE(cmd.FrameRejected()) << "cleared when the head left";
}

TEST_F(AssemblerTest, BadChecksumOrTrailerDropsTheFrame) {
    struct Case {
        const char* name;
        // fromEnd counts back from the frame's end: 2 reaches the checksum byte and 1 reaches the
        // trailer.
        size_t fromEnd;
    } cases[] = {{"checksum", 2}, {"trailer", 1}};
    for (const Case& c : cases) {
        cmd.Clear();
        QueueRead();
        std::vector<uint8_t> frame = Data(0, kGroupSystem, 2, Pattern(8));
        frame[frame.size() - c.fromEnd] ^= 0x01;
        const uint8_t none[8] = {};
        // Sources is zeroed first, so a wrongly stored payload would show as a first byte of 1
        // (Pattern starts at 1).
        g_DeviceRecords.StoreRecord(kRecordSources, none, sizeof none);
        EXPECT_EQ(FeedAsReads(cmd, frame), kFeedMore) << c.name;
        EXPECT_EQ(cmd.GetCount(), 1) << c.name;
        EXPECT_EQ(g_DeviceRecords.Bytes().sources[0], 0) << c.name;
        // The rejection is recorded while the head stays queued.
        EXPECT_TRUE(cmd.FrameRejected()) << c.name;
        // Back to hunting: the next good frame is taken.
        EXPECT_EQ(FeedAsReads(cmd, Ack()), kFeedDone) << c.name;
    }
}

TEST_F(AssemblerTest, ALengthBeyondTheBufferIsRefusedWithoutOverrun) {
    QueueRead();
    // Announces 0xFFFF payload bytes and then streams far more than the buffer holds.
    std::vector<uint8_t> hostile = {0x6B, 0x6B, 0x6B, 0xEE, 'S', 1,    0,
                                    4,    0,    0x77, 0,    0,   0xFF, 0xFF};
    // Appending 3000 more bytes makes the stream far longer than the assembly buffer.
    hostile.resize(hostile.size() + 3000, 0x11);
    // Fed as raw reads and then as reports, the oversized frame is refused both times and the head
    // stays.
    EXPECT_EQ(FeedAsReads(cmd, hostile), kFeedMore);
    EXPECT_EQ(FeedAsReports(cmd, hostile), kFeedMore);
    EXPECT_EQ(cmd.GetCount(), 1);
    // The largest frame that fits (387 payload bytes) is still accepted...
    const std::vector<uint8_t> largest =
        Data(0, kGroupSystem, 64, Pattern(kAssemblyBufferSize - 13));
    // Reads of 50 bytes make the largest frame cross many read boundaries before it completes.
    EXPECT_EQ(FeedAsReads(cmd, largest, 50), kFeedDone);
    // Record 64 lands in pageTable, and the whole table is compared with the front of the pattern.
    EXPECT_EQ(Bytes(g_DeviceRecords.Bytes().pageTable, sizeof g_DeviceRecords.Bytes().pageTable),
              Pattern(sizeof g_DeviceRecords.Bytes().pageTable));
    // ... and one byte more is not.
    QueueRead();
    // With one more payload byte the frame no longer fits, so the read queued just above stays
    // unanswered.
    EXPECT_EQ(FeedAsReads(cmd, Data(0, kGroupSystem, 64, Pattern(kAssemblyBufferSize - 12))),
              kFeedMore);
}

TEST_F(AssemblerTest, APartialFrameSurvivesUntilReset) {
    QueueRead();
    const std::vector<uint8_t> frame = Ack();
    // The first 8 bytes alone are not a whole acknowledgement. The assembler must hold them until
    // the rest arrives.
    const std::vector<uint8_t> first(frame.begin(), frame.begin() + 8);
    const std::vector<uint8_t> rest(frame.begin() + 8, frame.end());
    EXPECT_EQ(FeedAsReads(cmd, first), kFeedMore);
    EXPECT_EQ(FeedAsReads(cmd, rest), kFeedDone);
    QueueRead();
    EXPECT_EQ(FeedAsReads(cmd, first), kFeedMore);
    // ResetReceive throws away the held partial frame, so the rest alone is not a frame and the
    // head stays.
    cmd.ResetReceive();
    EXPECT_EQ(FeedAsReads(cmd, rest), kFeedMore);
    EXPECT_EQ(cmd.GetCount(), 1);
}

TEST_F(AssemblerTest, AnEmptyReportEndsTheReading) {
    uint8_t report[kHidReportSize] = {};
    // A zero-length report ends the reading even with no request queued.
    EXPECT_EQ(cmd.FeedUsbReport(report, 0), kFeedDone);
}

// ---------------------------------------------------------------------------
// Reply codes
// ---------------------------------------------------------------------------

TEST_F(AssemblerTest, RepeatRequestRewindsTheHeadAndEndsTheExchange) {
    CSendData* head = QueueRead();
    uint8_t report[kHidReportSize];
    // Sending the first chunk moves the head's chunk position to 1. The repeat request must move
    // it back to 0.
    ASSERT_EQ(head->NextChunk(report), 1);
    EXPECT_EQ(FeedAsReports(cmd, ReplyFrame('R', 0, 9, 2, 0)), kFeedRepeat);
    ASSERT_EQ(cmd.GetHead(), head);
    // The repeat request rewinds the head to chunk 0, counts one resend, and keeps it queued
    // without telling the view.
    EXPECT_EQ(head->GetChunk(), 0);
    EXPECT_EQ(head->GetResend(), 1);
    EXPECT_THAT(view.All(), IsEmpty());
}

TEST_F(AssemblerTest, UnknownReplyCodeTakesNothing) {
    QueueRead();
    // An unknown reply code leaves the head waiting.
    EXPECT_EQ(FeedAsReads(cmd, ReplyFrame('X', 0, 9, 2, 0)), kFeedMore);
    EXPECT_EQ(cmd.GetCount(), 1);
}

TEST_F(AssemblerTest, LongCommandResults) {
    struct Case {
        char code;
        Message message;
        int left;
        int nextResend;
    } cases[] = {{'Q', Posted(WM_LONG_COMMAND_DONE, 0, 1), 1, 0},
                 {'R', Posted(WM_LONG_COMMAND_DONE, 0, 0), 1, 1}};
    for (const Case& c : cases) {
        cmd.Clear();
        view.Clear();
        CSendData* longCommand = QueueRead();
        // Only the first read is marked as a long command. The second stands behind it.
        longCommand->SetLongWait(1);
        QueueRead();
        FeedAsReads(cmd, ReplyFrame(static_cast<uint8_t>(c.code), 0, 9, 65, 0));
        EXPECT_THAT(view.All(), ElementsAre(c.message)) << c.code;
        EXPECT_EQ(cmd.GetCount(), c.left) << c.code;
        EXPECT_EQ(cmd.GetHead()->GetResend(), c.nextResend) << c.code;
    }
}

// ---------------------------------------------------------------------------
// Progress: only for replies that take the head
// ---------------------------------------------------------------------------

TEST_F(AssemblerTest, ProgressStepsOnTheRepliesThatTakeTheHead) {
    CSendData* head = QueueRead();
    head->SetProgressValue(7);
    head->SetNotifyWhenSent(1);
    // Progress value 7 plus both notify flags lets the test see the bar step and both
    // transfer-step posts together.
    head->SetNotifyWhenDone(1);
    // A repeat request or a dropped reply moves nothing on.
    FeedAsReads(cmd, ReplyFrame('R', 0, 9, 2, 0));
    // A data reply in an unknown group is dropped, like the repeat request before it.
    FeedAsReads(cmd, Data(0, 0x33, 0, {1}));
    EXPECT_THAT(bar.positions, IsEmpty());
    EXPECT_THAT(view.All(), IsEmpty());
    FeedAsReads(cmd, Data(0, kGroupSystem, 2, Pattern(8)));
    // The taken reply moves the bar to 7 and posts WM_TRANSFER_STEP twice, first with 1 and then
    // with 0.
    EXPECT_THAT(bar.positions, ElementsAre(7));
    EXPECT_THAT(view.All(),
                ElementsAre(Posted(WM_TRANSFER_STEP, 0, 1), Posted(WM_TRANSFER_STEP, 0, 0)));
}

TEST_F(AssemblerTest, SkipProgressReportsTheStepAtOnce) {
    QueueRead()->SetSkipProgress(1);
    cmd.GetHead()->SetProgressValue(3);
    FeedAsReads(cmd, Ack());
    // With skip progress set, the step is posted at once as a single message and the bar never
    // moves.
    EXPECT_THAT(view.All(), ElementsAre(Posted(WM_TRANSFER_STEP, 0, 0)));
    EXPECT_THAT(bar.positions, IsEmpty());
}

TEST_F(AssemblerTest, FirmwarePacketsGoToTheFirmwareProgress) {
    std::vector<int> steps;
    // The hook records each firmware step it is given, so the test can see which replies finished
    // a step.
    cmd.SetFirmwareProgressHook([&](int code) { steps.push_back(code); });
    QueueRead()->SetCommand(58);
    cmd.GetHead()->SetProgressValue(1);
    FeedAsReads(cmd, ReplyFrame('R', 0, 9, 58, 0));
    EXPECT_THAT(steps, IsEmpty()) << "a repeat request is not a finished step";
    EXPECT_EQ(FeedAsReads(cmd, Ack()), kFeedMore)
        << "an acknowledgement that names no step is not the erase's";
    EXPECT_EQ(FeedAsReads(cmd, ReplyFrame('Q', 0, 9, 59, 0)), kFeedMore)
        << "nor one naming another step";
    EXPECT_THAT(steps, IsEmpty());
    // Only a 'Q' reply that names the head's own command, 58, is taken and passed to the hook.
    EXPECT_EQ(FeedAsReads(cmd, ReplyFrame('Q', 0, 9, 58, 0)), kFeedDone);
    EXPECT_THAT(steps, ElementsAre(58));
    EXPECT_THAT(bar.positions, IsEmpty());
}

// ---------------------------------------------------------------------------
// Data replies
// ---------------------------------------------------------------------------

TEST_F(AssemblerTest, BlockRepliesGoWhereSlotAndItemSay) {
    // The music and output patterns start at different values, so the comparison below shows which
    // payload was stored.
    const auto music = Pattern(kMusicBlockSize, 3);
    const auto out = Pattern(kOutputBlockSize, 5);
    struct Case {
        const char* name;
        std::vector<uint8_t> frame;
        uint8_t* where;
        size_t size;
        std::vector<Message> messages;
    } cases[] = {
        {"music, stored preset 2",
         Data(2, kGroupMusic, 1, music),
         MusicInBlock(1, StoredPreset(2)),
         kMusicBlockSize,
         {}},
        {"music, current", Data(0, kGroupMusic, 3, music), MusicInBlock(3), kMusicBlockSize, {}},
        {"music of preset 2 loaded as current",
         Data(2, kGroupMusic, 0, music, 0),
         MusicInBlock(0),
         kMusicBlockSize,
         {}},
        {"output 4 of stored preset 6",
         Data(6, kGroupOutput, 4, out),
         OutputBlock(4, StoredPreset(6)),
         kOutputBlockSize,
         {}},
        {"last output of stored preset 6",
         Data(6, kGroupOutput, 11, out),
         OutputBlock(11, StoredPreset(6)),
         kOutputBlockSize,
         {Posted(WM_ALL_PRESETS_READ, 6, 0)}},
        {"last output of stored preset 3",
         Data(3, kGroupOutput, 11, out),
         OutputBlock(11, StoredPreset(3)),
         kOutputBlockSize,
         {}},
        {"last output, current",
         Data(0, kGroupOutput, 11, out),
         OutputBlock(11),
         kOutputBlockSize,
         {Posted(WM_DEVICE_DATA_DONE, 0, 0)}},
        {"last output of preset 4 loaded as current",
         Data(4, kGroupOutput, 11, out, 0),
         OutputBlock(11),
         kOutputBlockSize,
         {Posted(WM_DEVICE_DATA_DONE, 4, 0)}},
    };
    for (const Case& c : cases) {
        // The model is reset for every case, so each block is compared against a fresh start.
        ResetModelState();
        view.Clear();
        QueueRead();
        EXPECT_EQ(FeedAsReads(cmd, c.frame), kFeedDone) << c.name;
        // Case names beginning with 'm' are the music cases. All the others carry the output
        // payload.
        EXPECT_EQ(Bytes(c.where, c.size), c.name[0] == 'm' ? music : out) << c.name;
        EXPECT_EQ(view.All(), c.messages) << c.name;
        EXPECT_EQ(cmd.GetCount(), 0) << c.name;
    }
}

TEST_F(AssemblerTest, BlockRepliesOutsideTheModelStoreNothingButAreTaken) {
    // The first byte of the current output block is kept to prove that none of these frames writes
    // into it.
    const uint8_t before = ParamImage()[kOutputBlockOffset];
    for (const auto& frame :
         {Data(0, kGroupOutput, 12, Pattern(8)), Data(7, kGroupOutput, 0, Pattern(8)),
          Data(0, kGroupMusic, 4, Pattern(8)), Data(9, kGroupMusic, 0, Pattern(8)),
          Data(0, kGroupMic, 0, Pattern(8)), Data(0, kGroupEffect, 0, Pattern(8))}) {
        // A snapshot taken before each frame shows that its reply leaves every stored preset byte
        // as it was.
        const std::vector<uint8_t> presets = Bytes(StoredPresets(), kStoredPresetsSize);
        QueueRead();
        // Each frame is still taken, so the head is removed although nothing is stored.
        EXPECT_EQ(FeedAsReads(cmd, frame), kFeedDone);
        EXPECT_EQ(cmd.GetCount(), 0);
        EXPECT_EQ(Bytes(StoredPresets(), kStoredPresetsSize), presets);
    }
    EXPECT_EQ(ParamImage()[kOutputBlockOffset], before);
    // A group the program does not know is not a reply to its request.
    QueueRead();
    // Group 5 is not taken, and the read stays queued.
    EXPECT_EQ(FeedAsReads(cmd, Data(0, 5, 0, Pattern(8))), kFeedMore);
    EXPECT_EQ(cmd.GetCount(), 1);
}

TEST_F(AssemblerTest, DataRepliesCopyNoMoreThanArrivedNorMoreThanTheRecord) {
    // A longer payload than the block must not spill into the next block.
    const std::vector<uint8_t> next = Bytes(OutputBlock(4), kOutputBlockSize);
    QueueRead();
    // The payload is 40 bytes longer than the block. The copy must stop at block 3's end and leave
    // block 4 as it was.
    FeedAsReads(cmd, Data(0, kGroupOutput, 3, Pattern(kOutputBlockSize + 40)));
    EXPECT_EQ(Bytes(OutputBlock(3), kOutputBlockSize), Pattern(kOutputBlockSize));
    EXPECT_EQ(Bytes(OutputBlock(4), kOutputBlockSize), next);
    // A shorter one changes only what arrived.
    const std::vector<uint8_t> tail = Bytes(OutputBlock(2) + 10, kOutputBlockSize - 10);
    QueueRead();
    // Ten bytes counting from 0xA0 replace only the first ten bytes of block 2.
    FeedAsReads(cmd, Data(0, kGroupOutput, 2, Pattern(10, 0xA0)));
    EXPECT_EQ(Bytes(OutputBlock(2), 10), Pattern(10, 0xA0));
    EXPECT_EQ(Bytes(OutputBlock(2) + 10, kOutputBlockSize - 10), tail);
    // System records likewise.
    const std::vector<uint8_t> setup(8, 0x77), kept(8, 0x55);
    // Prefilling the records with 0x77 and 0x55 makes any byte a short copy leaves alone visible.
    g_DeviceRecords.StoreRecord(kRecordSourceSetup, setup.data(), setup.size());
    g_DeviceRecords.StoreRecord(kRecordDeviceKept, kept.data(), kept.size());
    // presetSelect is read before the 60-byte reply to record 9, so any spill past deviceKept
    // would show.
    const uint8_t afterBlock9 = g_DeviceRecords.Bytes().presetSelect[0];
    QueueRead();
    FeedAsReads(cmd, Data(0, kGroupSystem, 8, {1, 2, 3}));
    // Three bytes arrived, so only three are replaced and the other five keep 0x77.
    EXPECT_EQ(Bytes(g_DeviceRecords.Bytes().sourceSetup, 8), Hex("01 02 03 77 77 77 77 77"));
    QueueRead();
    FeedAsReads(cmd, Data(0, kGroupSystem, 9, Pattern(60)));
    // Only the record's 8 bytes are taken from the 60-byte payload. The remaining bytes are
    // ignored.
    EXPECT_EQ(Bytes(g_DeviceRecords.Bytes().deviceKept, 8), Pattern(8));
    EXPECT_EQ(g_DeviceRecords.Bytes().presetSelect[0], afterBlock9);
}

TEST_F(AssemblerTest, SystemRecords) {
    struct Case {
        const char* name;
        int record;
        int slot;
        std::vector<uint8_t> payload;
        std::function<std::vector<uint8_t>()> stored;
        std::vector<uint8_t> expected;
        std::vector<Message> messages;
    } cases[] = {
        {"name of stored preset 3",
         0,
         3,
         Hex("41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F"),
         [] { return Bytes(StoredPreset(3), 16); },
         Hex("41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 00 00 20"),
         {}},
        {"current name",
         0,
         0,
         Hex("41 42 43"),
         [] { return Bytes(ParamImage(), 4); },
         Hex("41 42 43 00"),
         {}},
        {"record 2",
         2,
         0,
         Pattern(8),
         [] { return Bytes(g_DeviceRecords.Bytes().sources, 8); },
         Pattern(8),
         {}},
        {"record 5",
         5,
         0,
         Pattern(8),
         [] { return Bytes(g_DeviceRecords.Master().data(), 8); },
         Pattern(8),
         {}},
        {"record 6 is sent",
         6,
         0,
         Pattern(8),
         [] { return Bytes(g_DeviceRecords.Bytes().outputMapA, 8); },
         Pattern(8),
         {Sent(WM_OUTPUT_MAP, 0, 0)}},
        {"record 7 is sent",
         7,
         0,
         Pattern(8),
         [] { return Bytes(g_DeviceRecords.Bytes().outputMapB, 8); },
         Pattern(8),
         {Sent(WM_OUTPUT_MAP, 1, 0)}},
        {"record 64",
         64,
         0,
         Pattern(98),
         [] { return Bytes(g_DeviceRecords.Bytes().pageTable, 98); },
         Pattern(98),
         {Posted(WM_OUTPUT_MAP, 0, 0)}},
        {"version",
         4,
         0,
         {'V', 'E', 'L', 'K', '-', 'F', 'V', '1', '.', '0', '0', '!', '!'},
         [] { return Bytes(g_DeviceRecords.Bytes().versionText, 12); },
         {'V', 'E', 'L', 'K', '-', 'F', 'V', '1', '.', '0', '0', 0},
         {Posted(WM_DEVICE_VERSION)}},
        {"other record",
         77,
         0,
         Pattern(8),
         [] { return Bytes(g_DeviceRecords.Bytes().sources, 1); },
         {0},
         {}},
    };
    for (const Case& c : cases) {
        ResetModelState();
        // Sources is zeroed so that "other record", which stores nothing, can prove its first byte
        // stays 0.
        const uint8_t none[8] = {};
        g_DeviceRecords.StoreRecord(kRecordSources, none, sizeof none);
        // Stored preset 3 is filled with spaces, so any name byte the copy leaves alone shows as
        // 0x20.
        std::memset(StoredPreset(3), 0x20, 16);
        view.Clear();
        QueueRead();
        EXPECT_EQ(FeedAsReads(cmd, Data(c.slot, kGroupSystem, c.record, c.payload, 0)), kFeedDone)
            << c.name;
        EXPECT_EQ(c.stored(), c.expected) << c.name;
        EXPECT_EQ(view.All(), c.messages) << c.name;
        EXPECT_EQ(cmd.GetCount(), 0) << c.name;
    }
}

// The master's reply is loaded whole through its owner, never past the
// record's end: a longer payload leaves the record after it as it was.
TEST_F(AssemblerTest, AMasterReplyLongerThanItsRecordStopsAtItsEnd) {
    const std::vector<uint8_t> next = Bytes(g_DeviceRecords.Bytes().outputMapA, 8);
    QueueRead();
    EXPECT_EQ(
        FeedAsReads(cmd, Data(0, kGroupSystem, kRecordMaster, {9, 8, 7, 6, 5, 4, 0, 2, 0xEE}, 0)),
        kFeedDone);
    // Reading the master back into 9 bytes prefilled with 0x11 shows that its record holds 8
    // bytes, since the ninth stays 0x11.
    std::vector<uint8_t> master(9, 0x11);
    g_DeviceRecords.CopyRecord(kRecordMaster, master.data(), master.size());
    EXPECT_EQ(master, (std::vector<uint8_t>{9, 8, 7, 6, 5, 4, 0, 2, 0x11}));
    EXPECT_EQ(g_DeviceRecords.MasterOn(), 0);
    // The record after the master is unchanged, so the ninth payload byte went nowhere.
    EXPECT_EQ(Bytes(g_DeviceRecords.Bytes().outputMapA, 8), next);
}

TEST_F(AssemblerTest, AShortVersionLeavesNothingOfTheOldOne) {
    g_DeviceRecords.StoreVersion(reinterpret_cast<const uint8_t*>("VELK-FV1.00"), 11);
    QueueRead();
    // The two-byte version must clear every byte the longer old version held.
    FeedAsReads(cmd, Data(0, kGroupSystem, 4, {'X', 'Y'}, 0));
    EXPECT_EQ(Bytes(g_DeviceRecords.Bytes().versionText, 12),
              Hex("58 59 00 00 00 00 00 00 00 00 00 00"));
}

TEST_F(AssemblerTest, StatusRecordFillsAtMost37Words) {
    const std::vector<uint8_t> before(kDeviceStatusWords, 0xFF);
    // Prefilling the status with 0xFF makes the last word written stand out.
    g_DeviceRecords.StoreStatus(before.data(), kDeviceStatusWords);
    QueueRead();
    // Forty bytes counting from 200 arrive. Words 0 to 36 become 200 to 236, word 37 keeps 0xFF,
    // and the post carries 40.
    FeedAsReads(cmd, Data(0, kGroupSystem, 3, Pattern(40, 200), 0));
    EXPECT_EQ(g_DeviceRecords.Bytes().status[0], 200);
    EXPECT_EQ(g_DeviceRecords.Bytes().status[36], 236);
    EXPECT_EQ(g_DeviceRecords.Bytes().status[37], 0xFF);
    EXPECT_THAT(view.All(), ElementsAre(Posted(WM_DEVICE_STATUS, 0, 40)));
    QueueRead();
    FeedAsReads(cmd, Data(0, kGroupSystem, 3, {9, 8}, 0));
    EXPECT_EQ(g_DeviceRecords.Bytes().status[1], 8);
    // The second, two-byte payload changes words 0 and 1 only, so word 2 keeps the 202 from the
    // first reply.
    EXPECT_EQ(g_DeviceRecords.Bytes().status[2], 202) << "beyond the payload nothing changes";
}

TEST_F(AssemblerTest, TheViewHearsOfTheStatusWhenItChangesOrIsAskedFor) {
    enum class Before { Nothing, Ask, Clear };
    // The cases run in order on one engine, and each relies on the status the case before it left.
    const struct Case {
        const char* name;
        Before before;
        std::vector<uint8_t> payload;
        bool posted;
    } cases[] = {
        {"the first", Before::Nothing, {1, 2, 3}, true},
        {"the same again", Before::Nothing, {1, 2, 3}, false},
        {"a byte changed", Before::Nothing, {1, 2, 4}, true},
        {"unchanged after the change", Before::Nothing, {1, 2, 4}, false},
        {"shorter", Before::Nothing, {1, 2}, true},
        {"asked for", Before::Ask, {1, 2}, true},
        {"the ask is used up", Before::Nothing, {1, 2}, false},
        {"a new connection clears the queue", Before::Clear, {1, 2}, true},
    };
    for (const Case& c : cases) {
        if (c.before == Before::Ask) cmd.AskForStatus();
        if (c.before == Before::Clear) cmd.Clear();
        view.Clear();
        QueueRead();
        FeedAsReads(cmd, Data(0, kGroupSystem, 3, c.payload, 0));
        EXPECT_EQ(view.Count(WM_DEVICE_STATUS), c.posted ? 1 : 0) << c.name;
        // The last payload byte is stored whether or not the view was told.
        EXPECT_EQ(g_DeviceRecords.Bytes().status[c.payload.size() - 1], c.payload.back()) << c.name;
    }
}

TEST_F(AssemblerTest, PresetNumberRecord) {
    std::memcpy(StoredPreset(4), "Fourth preset\0\0\0", 16);
    std::memcpy(ParamImage(), "Current\0\0\0\0\0\0\0\0\0", 16);
    QueueRead();
    // Record 52 with value 0 selects the current preset and leaves the current name alone.
    FeedAsReads(cmd, Data(0, kGroupSystem, 52, {0}, 0));
    EXPECT_EQ(FieldToString(ParamImage(), 16), "Current");
    EXPECT_EQ(g_DeviceRecords.Bytes().presetSelect[0], 0);
    QueueRead();
    FeedAsReads(cmd, Data(0, kGroupSystem, 52, {4}, 0));
    // Value 4 copies stored preset 4's name into the current image and records 4 in presetSelect.
    EXPECT_EQ(FieldToString(ParamImage(), 16), "Fourth preset");
    EXPECT_EQ(g_DeviceRecords.Bytes().presetSelect[0], 4);
}

TEST_F(AssemblerTest, EmptyDataReplyMarksTheDeviceAbnormal) {
    QueueRead();
    EXPECT_EQ(FeedAsReads(cmd, Data(0, kGroupSystem, 2, {})), kFeedDone);
    EXPECT_EQ(g_DeviceAbnormal.load(), 1);
    // The empty reply ends the feed, yet the head is not removed. Only the abnormal flag and its
    // post result.
    EXPECT_EQ(cmd.GetCount(), 1);
    EXPECT_THAT(view.All(), ElementsAre(Posted(WM_DEVICE_ABNORMAL)));
}

TEST_F(AssemblerTest, InitialReadPhaseTakesOnlyTheQuickReadsZeroByte) {
    g_StateFlags[kFlagInitialRead] = 1;
    // The 204 read is queued first so that it is the head while the initial-read flag is set.
    cmd.AddPacket(BuildSystemReadPacket(204, 0));
    cmd.AddPacket(BuildSystemReadPacket(4, 0));
    // A version reply, a status reply and a 204 reply with another byte are stale.
    EXPECT_EQ(FeedAsReads(cmd, Data(0, kGroupSystem, 4, {'V', 'E', 'L', 'K'}, 0)), kFeedMore);
    EXPECT_EQ(FeedAsReads(cmd, Data(0, kGroupSystem, 3, Pattern(37), 0)), kFeedMore);
    EXPECT_EQ(FeedAsReads(cmd, Data(0, kGroupSystem, 204, {1}, 0)), kFeedMore);
    EXPECT_EQ(FeedAsReads(cmd, Data(0, kGroupSystem, 204, {0, 0}, 0)), kFeedMore);
    EXPECT_EQ(FeedAsReads(cmd, Data(0, kGroupSystem, 204, {}, 0)), kFeedMore)
        << "not abnormal in this phase";
    EXPECT_EQ(cmd.GetCount(), 2);
    EXPECT_EQ(g_DeviceRecords.Bytes().versionText[0], 0);
    EXPECT_THAT(view.All(), IsEmpty());
    // A single zero byte is the only 204 reply taken. Taking it clears the flag, after which the
    // version reply is handled normally.
    EXPECT_EQ(FeedAsReads(cmd, Data(0, kGroupSystem, 204, {0}, 0)), kFeedDone);
    EXPECT_EQ(g_StateFlags[kFlagInitialRead].load(), 0);
    EXPECT_EQ(cmd.GetCount(), 1);
    EXPECT_EQ(FeedAsReads(cmd, Data(0, kGroupSystem, 4, {'V', 'E', 'L', 'K', '-', 'F'}, 0)),
              kFeedDone);
    EXPECT_THAT(view.All(), ElementsAre(Posted(WM_DEVICE_VERSION)));
}

TEST_F(AssemblerTest, TheViewIsToldOnlyAfterTheLockIsReleased) {
    // The view's handlers take the device lock; one on another thread must get it
    // while the output map is being delivered.
    bool lockFree = false;
    // The handler runs while record 6's output map is being delivered with Sent. It tries the lock
    // from another thread so that the result reflects any holder.
    view.onSend = [&](unsigned) {
        std::thread other([&] {
            if (g_DeviceLock.try_lock()) {
                lockFree = true;
                g_DeviceLock.unlock();
            }
        });
        // Joining before the handler returns means lockFree is settled by the time the feed ends.
        other.join();
    };
    QueueRead();
    FeedAsReads(cmd, Data(0, kGroupSystem, 6, Pattern(8), 0));
    EXPECT_TRUE(lockFree);
}

} // namespace
