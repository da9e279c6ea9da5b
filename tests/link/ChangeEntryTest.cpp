// The change entry between links: an edit made when no link takes changes
// (the user's disconnect, a lost link, a firmware update's link) is never
// queued where no one sends it; it is kept, and the next connection asks
// about it and, answered YES, delivers it byte for byte.
#include "link/FirmwareStart.h"
#include "link/LinkCloser.h"
#include "link/LinkOpener.h"
#include "model/FrameBuilder.h"
#include "model/ModelLock.h"
#include "model/OutputChannel.h"
#include "tests/link/BacklogFixture.h"
#include "tests/link/ByteDifference.h"
#include "tests/link/FirmwareTestSupport.h"
#include "tests/link/SessionSeam.h"
#include "tests/link/UpdateFiles.h"

#include <gmock/gmock.h>

#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

class ClosedEntryTest : public DeviceBacklogTest {
protected:
    void SetUp() override {
        DeviceBacklogTest::SetUp();
        env.timings.firmware = FastFirmwareTimings();
        // The device answers every step of the update: a step's read ends at
        // its answer, however late a loaded machine lets it come, and never
        // at the firmware's bound.
        env.timings.firmware.usbWaitUnit = kOutlastsTheTest;
    }
    void TearDown() override {
        DeviceBacklogTest::TearDown();
        if (!updateFile.empty()) ::unlink(updateFile.c_str());
        g_StateFlags[kFlagFirmwareMode] = 0;
    }
    // A firmware update over USB, its link up and its worker held at its next
    // pass, the update's steps still to come.
    void StartHeldUpdate() {
        updateFile = ::testing::TempDir() + "/entry-fw-" + std::to_string(::getpid()) + ".bin";
        ASSERT_TRUE(WriteFileBytes(updateFile, ControllerUpdateFile(ControllerPart(100))));
        ASSERT_EQ(Seam(*session).FirmwareStart().LoadUpdateFile(updateFile), UpdateFileResult::Ok);
        Seam(*session).Closer().CloseAfterStop();
        g_ConnectionKind = kLinkUsb;
        ASSERT_TRUE(Seam(*session).FirmwareStart().ConnectFirmwareUsb("/dev/hidraw3"));
        SessionSeam(*session).SuspendWorker();
        ASSERT_TRUE(PumpUntil([&] { return !SessionSeam(*session).IsWorkerAwake(); }));
        ASSERT_TRUE(session->Link().IsConnected());
        ASSERT_NE(g_StateFlags[kFlagFirmwareMode].load(), 0);
    }
    // The held update goes on to its end, and the device took it whole.
    void FinishUpdate() {
        SessionSeam(*session).ResumeWorker();
        ASSERT_TRUE(PumpUntil([&] {
            return !g_StateFlags[kFlagFirmwareMode].load() && !session->Link().IsConnected() &&
                   !SessionSeam(*session).HasWorker();
        }));
        EXPECT_THAT(host.said, ::testing::Contains("Update successfully"));
        EXPECT_TRUE(device.Firmware().errors.empty());
    }

    std::string updateFile;
};

// When no link takes changes.
enum class NoLink { Disconnected, Lost, FirmwareUpdate };

struct ClosedEntry {
    const char* name;
    NoLink state;
};

void PrintTo(const ClosedEntry& c, std::ostream* os) {
    *os << c.name;
}

class EditWithoutALinkTest : public ClosedEntryTest,
                             public ::testing::WithParamInterface<ClosedEntry> {
protected:
    void Begin() {
        switch (GetParam().state) {
        case NoLink::Disconnected:
            Disconnect();
            break;
        case NoLink::Lost:
            device.SetSilent(true);
            ASSERT_TRUE(PumpUntil([&] { return !session->Link().IsConnected(); }));
            device.SetSilent(false);
            break;
        case NoLink::FirmwareUpdate:
            StartHeldUpdate();
            break;
        }
    }
    // What the state leaves before the next connection.
    void End() {
        if (GetParam().state == NoLink::FirmwareUpdate) FinishUpdate();
    }
};

std::vector<uint8_t> WindowRecord(int record) {
    std::vector<uint8_t> bytes(8);
    g_DeviceRecords.CopyRecord(record, bytes.data(), bytes.size());
    return bytes;
}

TEST_P(EditWithoutALinkTest, IsKeptOffTheQueueAndArrivesOnTheNextConnection) {
    ConnectIdle();
    ASSERT_NO_FATAL_FAILURE(Begin());
    // The master's level asked of the poller, the power-on source sent as a
    // record: the two ways an edit reaches the entry.
    const int queued = SessionSeam(*session).QueuedCount();
    session->UserMaster().StoreUserMasterVolume(33);
    WithDeviceLock([] { g_DeviceRecords.SetPowerOnSource(2); });
    session->Edits().SendCommand(kRecordSourceSetup, 0);
    EXPECT_EQ(SessionSeam(*session).QueuedCount(), queued) << "an edit queued on no link's queue";
    EXPECT_FALSE(data->Requests().IsMasterAsked());
    const std::vector<uint8_t> master = WindowRecord(kRecordMaster);
    const std::vector<uint8_t> setup = WindowRecord(kRecordSourceSetup);
    ASSERT_NO_FATAL_FAILURE(End());
    ASSERT_NE(device.Record(kRecordMaster), master);
    ASSERT_NE(device.Record(kRecordSourceSetup), setup);

    host.ask = [] { return true; };
    const int loads = host.loads;
    Seam(*session).Opener().FirstConnect();
    ASSERT_TRUE(PumpUntil([&] { return host.loads > loads; }));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(ByteDifference("the master", device.Record(kRecordMaster), master), "");
    EXPECT_EQ(ByteDifference("the source setup", device.Record(kRecordSourceSetup), setup), "");
}

INSTANTIATE_TEST_SUITE_P(
    Entry, EditWithoutALinkTest,
    ::testing::Values(ClosedEntry{"AfterTheUsersDisconnect", NoLink::Disconnected},
                      ClosedEntry{"AfterALostLink", NoLink::Lost},
                      ClosedEntry{"DuringAFirmwareUpdate", NoLink::FirmwareUpdate}),
    [](const ::testing::TestParamInfo<ClosedEntry>& info) { return std::string(info.param.name); });

// The window writes the master only as the user's own edit: a master frame
// or record sent any other way through the session's face, whichever slot it
// names (the device writes its master whatever the slot), is refused, said
// on stderr, and reaches no device, on a link or kept for the next; the
// user's own master goes. A frame the window flagged as the session's mute
// goes as the window's plain edit: without a link it is kept, and the next
// connection asks about it.
TEST_F(DeviceBacklogTest, TheFaceWritesTheMasterOnlyAsTheUsersOwnEdit) {
    const auto masterWrites = [&](size_t since) {
        int n = 0;
        for (const sim::SeenFrame& f : device.SeenSince(since))
            n += f.command == 0xA1 && f.group == kGroupSystem && f.channel == kRecordMaster;
        return n;
    };
    const auto flaggedEdit = [&] {
        WithDeviceLock([&] { data->GetOut(4)->GetFilter(3)->SetGainCode(170); });
        SendDataPtr p = ToSendData(WithDeviceLock(
            [&] { return BuildBlockPacket(0, kGroupOutput, 4, 1, 1, data->LockPassword()); }));
        p->SetMutesMaster(1);
        // The frame alone carries the edit.
        data->ClearChangeFlags();
        g_UnsentEdits = 0;
        return p;
    };
    ConnectIdle();
    ASSERT_TRUE(Settled());
    ASSERT_EQ(device.Record(kRecordMaster)[kMasterOnByte], 1);
    LoadMasterOn(0);
    for (bool linked : {true, false}) {
        SCOPED_TRACE(linked ? "on a link" : "without one");
        if (!linked) {
            ASSERT_NO_FATAL_FAILURE(Disconnect());
        }
        const size_t first = device.FrameCount();
        // The idle worker queues its status requests in the same queue: on a
        // link it is parked meanwhile, so that the count moves by what the
        // sends queue alone.
        if (linked) {
            ASSERT_NO_FATAL_FAILURE(Park());
        }
        const int queued = SessionSeam(*session).QueuedCount();
        ::testing::internal::CaptureStderr();
        for (int slot = 0; slot <= 255; ++slot) {
            session->Edits().Send(
                WithDeviceLock([slot] { return BuildSystemPacket(kRecordMaster, slot); }));
            session->Edits().SendCommand(kRecordMaster, slot);
        }
        const std::string said = ::testing::internal::GetCapturedStderr();
        const std::string refusal = "lumara: A write of the master record outside the user's "
                                    "master and the session's steps was refused.\n";
        size_t refused = 0;
        for (size_t at = said.find(refusal); at != std::string::npos;
             at = said.find(refusal, at + 1))
            ++refused;
        EXPECT_EQ(refused, 2u * 256) << said;
        EXPECT_EQ(SessionSeam(*session).QueuedCount(), queued);
        if (linked) {
            SessionSeam(*session).ResumeWorker();
            ASSERT_TRUE(Settled());
            EXPECT_EQ(masterWrites(first), 0);
            EXPECT_EQ(device.Record(kRecordMaster)[kMasterOnByte], 1);
        }
    }
    // Nothing was kept of the master; the flagged edit is.
    EXPECT_FALSE(NoteKept());
    LoadMasterOn(1);
    session->Edits().Send(flaggedEdit());
    host.ask = [] { return true; };
    const int loads = host.loads;
    Seam(*session).Opener().FirstConnect();
    ASSERT_TRUE(PumpUntil([&] { return host.loads > loads; }));
    ASSERT_TRUE(Settled());
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0].cut, TransferKind::None);
    EXPECT_EQ(device.Record(kRecordMaster)[kMasterOnByte], 1);

    // The user's own master goes: its switch asked of the poller, and the
    // record sent at once (a locked input freed) with the switch off.
    for (bool asked : {true, false}) {
        SCOPED_TRACE(asked ? "asked" : "sent");
        const size_t first = device.FrameCount();
        if (asked) {
            EXPECT_EQ(session->UserMaster().ClickUserMasterSwitch(true), 0);
        } else {
            LoadMasterOn(0);
            ASSERT_NO_FATAL_FAILURE(SendUserMaster());
        }
        ASSERT_TRUE(Settled());
        EXPECT_EQ(masterWrites(first), 1);
        EXPECT_EQ(device.Record(kRecordMaster)[kMasterOnByte], 0);
        LoadMasterOn(1);
        ASSERT_NO_FATAL_FAILURE(SendUserMaster());
        ASSERT_TRUE(Settled());
    }
}

} // namespace
