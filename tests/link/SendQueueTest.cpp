/*
 * Tests of the send side without a link: a built frame is cut into HID reports of a report-id byte
 * and 64 data bytes, padded with zeros, and the command engine keeps its packets first in, first
 * out, ignoring null and empty ones, with rewind, resend and the flags a packet carries.
 * g_ConnectionKind is zeroed around each test because one test sets it.
 */
#include "link/CommandEngine.h"
#include "model/FrameBuilder.h"
#include "model/Globals.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

// A frame of n bytes in all (n >= kFrameOverhead), its payload 1, 2, ...
// (wrapping at 256).
std::unique_ptr<CSendData> PacketOfLength(int n) {
    // The payload makes the frame n bytes long once kFrameOverhead is added back; iota on uint8_t
    // wraps from 255 to 0, so long frames still build.
    std::vector<uint8_t> payload(static_cast<size_t>(n - kFrameOverhead));
    std::iota(payload.begin(), payload.end(), 1);
    return ToSendData(BuildFrame({}, payload.data(), static_cast<int>(payload.size())));
}

// All reports a packet yields.
std::vector<std::vector<uint8_t>> Reports(CSendData& p) {
    std::vector<std::vector<uint8_t>> out;
    uint8_t report[kHidReportSize];
    // Each call fills a whole report and returns nonzero while a chunk was left, so the loop ends
    // after the last one.
    while (p.NextChunk(report))
        out.emplace_back(report, report + kHidReportSize);
    return out;
}

class SendQueueTest : public ::testing::Test {
protected:
    // FlagsWithoutALink sets g_ConnectionKind to 1; without the reset in TearDown a later test
    // would run as if linked.
    void SetUp() override { g_ConnectionKind = 0; }
    void TearDown() override { g_ConnectionKind = 0; }
};

} // namespace

TEST_F(SendQueueTest, FramesAreCutIntoReportsOf64Bytes) {
    struct Case {
        int length;
        size_t reports;
    } cases[] = {{16, 1}, {24, 1}, {64, 1}, {65, 2}, {312, 5}};
    for (const Case& c : cases) {
        auto p = PacketOfLength(c.length);
        ASSERT_EQ(p->GetLength(), c.length);
        const auto reports = Reports(*p);
        ASSERT_EQ(reports.size(), c.reports) << c.length;
        std::vector<uint8_t> joined;
        for (const auto& r : reports) {
            EXPECT_EQ(r.size(), 65u);
            EXPECT_EQ(r[0], 0) << "report id";
            joined.insert(joined.end(), r.begin() + 1, r.end());
        }
        // The frame in order, then zero padding to the end of the last report.
        for (int i = 0; i < c.length; ++i)
            EXPECT_EQ(joined[i], p->GetData()[i]);
        // Past the frame, the rest of the last report must be zeros, e.g. 56 + 8 = 64 for the
        // 312-byte case, where 8 bytes are padding.
        for (size_t i = static_cast<size_t>(c.length); i < joined.size(); ++i)
            EXPECT_EQ(joined[i], 0);
    }
}

TEST_F(SendQueueTest, SixtyFiveByteFrameSecondReport) {
    auto p = PacketOfLength(65);
    const auto reports = Reports(*p);
    ASSERT_EQ(reports.size(), 2u);
    // The first report carries 64 bytes, so the second begins with byte 65, the frame's last byte,
    // which is its trailer.
    EXPECT_EQ(reports[1][1], kFrameTrailer);
    for (size_t i = 2; i < 65; ++i)
        EXPECT_EQ(reports[1][i], 0);
}

TEST_F(SendQueueTest, NoChunkLeftLeavesTheReportAlone) {
    auto p = PacketOfLength(24);
    uint8_t report[kHidReportSize];
    ASSERT_EQ(p->NextChunk(report), 1);
    // Filled with 0xEE so that any write by the call that finds no chunk would show.
    std::fill(std::begin(report), std::end(report), 0xEE);
    EXPECT_EQ(p->NextChunk(report), 0);
    for (uint8_t b : report)
        EXPECT_EQ(b, 0xEE);
}

// A frame is its bytes alone: one whose bytes were moved into another is
// nothing to queue, and yields no report.
TEST_F(SendQueueTest, AFrameWhoseBytesWereMovedAwayIsNothingToQueue) {
    PacketPtr frame = BuildSystemReadPacket(4, 0);
    CPacket taken = std::move(*frame);
    // The system read carries an 8-byte payload, so its length is the overhead plus 8.
    EXPECT_EQ(taken.GetLength(), kFrameOverhead + 8);
    EXPECT_EQ(frame->GetLength(), 0);
    EXPECT_EQ(frame->GetData(), nullptr);
    CCommandEngine cmd;
    // A frame left with no bytes is dropped, as the null packet is in the next test.
    cmd.AddPacket(std::move(frame));
    EXPECT_EQ(cmd.GetCount(), 0);
    EXPECT_EQ(cmd.GetHead(), nullptr);
}

TEST_F(SendQueueTest, QueueIsFirstInFirstOut) {
    CCommandEngine cmd;
    EXPECT_EQ(cmd.GetHead(), nullptr);
    cmd.RemoveHead(); // nothing to remove
    cmd.AddPacket(PacketOfLength(24));
    cmd.AddPacket(PacketOfLength(312));
    // A null packet is ignored, so the count stays 2.
    cmd.AddPacket(nullptr);
    EXPECT_EQ(cmd.GetCount(), 2);
    EXPECT_EQ(cmd.GetHead()->GetLength(), 24);
    cmd.RemoveHead();
    EXPECT_EQ(cmd.GetHead()->GetLength(), 312);
    cmd.Clear();
    EXPECT_EQ(cmd.GetCount(), 0);
    // Clear on an empty queue must also be harmless.
    cmd.Clear();
    EXPECT_EQ(cmd.GetHead(), nullptr);
}

TEST_F(SendQueueTest, RewindSendsTheHeadAgain) {
    CCommandEngine cmd;
    cmd.AddPacket(PacketOfLength(100));
    uint8_t first[kHidReportSize], again[kHidReportSize];
    CSendData* head = cmd.GetHead();
    ASSERT_EQ(head->NextChunk(first), 1);
    // A 100-byte frame needs two reports; the third call finds none.
    ASSERT_EQ(head->NextChunk(again), 1);
    EXPECT_EQ(head->NextChunk(again), 0);
    cmd.RewindHead();
    ASSERT_EQ(head->NextChunk(again), 1);
    EXPECT_TRUE(std::equal(std::begin(first), std::end(first), std::begin(again)));
    cmd.MarkHeadResend();
    EXPECT_EQ(head->GetResend(), 1);
}

TEST_F(SendQueueTest, ClearResetsTheAssembler) {
    struct Recording : CCommandEngine {
        int resets = 0;
        // ResetReceive is virtual, so this override counts how often Clear calls it.
        void ResetReceive() override { ++resets; }
    } cmd;
    cmd.Clear();
    EXPECT_EQ(cmd.resets, 1);
}

TEST_F(SendQueueTest, FlagsWithoutALink) {
    auto p = PacketOfLength(30);
    p->SetNotifyWhenDone(1);
    p->SetNotifyWhenSent(1);
    EXPECT_EQ(p->IsNotifyDone(), 0);
    EXPECT_EQ(p->IsNotifySent(), 0);
    EXPECT_EQ(p->IsReady(), 1);
    Reports(*p);
    // Both notify flags read 0 before the reports are taken and 1 once all are taken, while
    // IsReady goes from 1 to 0.
    EXPECT_EQ(p->IsNotifyDone(), 1);
    EXPECT_EQ(p->IsNotifySent(), 1);
    EXPECT_EQ(p->IsReady(), 0);
    p->RewindChunks();
    g_ConnectionKind = 1;
    EXPECT_EQ(p->IsNotifyDone(), 1);
    p->SetReady(0);
    EXPECT_EQ(p->IsReady(), 0);
}

TEST_F(SendQueueTest, BuiltPacketsHaveTheirDefaults) {
    const auto p = ToSendData(BuildSystemReadPacket(4, 0));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->GetRetry(), 0);
    EXPECT_EQ(p->IsReady(), 1);
    EXPECT_EQ(p->GetBlockFlag(), 0);
    EXPECT_EQ(p->GetProgressValue(), 0);
    EXPECT_EQ(p->GetCommand(), 0);
    EXPECT_EQ(p->GetLongWait(), 0);
    EXPECT_EQ(p->GetChunk(), 0);
}
