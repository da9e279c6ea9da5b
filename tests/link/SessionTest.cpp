// The device session without a window, against the simulated device: the
// connection over USB (the HID double) and over the network (the probe on
// 127.0.0.1), the version check, the reads of a new connection in order,
// polling, a lost link, an abnormal device and the preset transfers, with
// what the session asks its host to show.
#include "link/LinkExchange.h"
#include "link/LinkGlobals.h"
#include "model/DataDefine.h"
#include "model/DeviceView.h"
#include "model/ModelLock.h"
#include "model/PresetModel.h"
#include "tests/link/LinkTestSupport.h"
#include "tests/link/SessionFixture.h"
#include "tests/link/SessionSeam.h"
#include "tests/link/SimFrames.h"
#include "tools/sim/SimDevice.h"
#include "tools/sim/SimServer.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <utility>

using ::testing::Contains;

namespace sim {
// A damaged reply's kind in words (found by argument lookup, beside the enum).
static void PrintTo(ReplyDamage damage, std::ostream* os) {
    static const char* const kDamages[] = {"None",       "Cut",         "Checksum", "Oversize",
                                           "LengthFFFF", "WrongLength", "Garbage"};
    *os << kDamages[static_cast<int>(damage)];
}
} // namespace sim

namespace {

constexpr uint8_t kRead = 0xA2;
constexpr uint8_t kWrite = 0xA1;

// The reads of a new connection, byte for byte: the quick reads, then (the
// version accepted) the stored presets' names, the records, the transfer
// marker (as a step of this link begins), and the current preset's blocks.
std::vector<std::vector<uint8_t>> ConnectReads() {
    std::vector<std::vector<uint8_t>> f = {RequestFrame(kRead, 0, 9, 204, 0),
                                           RequestFrame(kRead, 0, 9, 4, 0)};
    for (int slot = 1; slot <= 6; ++slot)
        f.push_back(RequestFrame(kRead, slot, 9, 0, 0));
    for (int record : {0, 52, 2, 5, 6, 7, 8, 9, 97})
        f.push_back(RequestFrame(kRead, 0, 9, record, 0));
    for (int in = 0; in < 4; ++in)
        f.push_back(RequestFrame(kRead, 0, 3, in, 0x77));
    for (int out = 0; out < 12; ++out)
        f.push_back(RequestFrame(kRead, 0, 4, out, 0x77));
    return f;
}

// What a connection with something to settle reads of the device before
// it asks (into the view alone): the names, the records, the current
// data's blocks and the marker.
std::vector<std::vector<uint8_t>> DeviceReads() {
    std::vector<std::vector<uint8_t>> f;
    for (int slot = 0; slot <= 6; ++slot)
        f.push_back(RequestFrame(kRead, slot, 9, 0, 0));
    for (int record : {2, 5, 6, 7, 8, 9, 52})
        f.push_back(RequestFrame(kRead, 0, 9, record, 0));
    for (int in = 0; in < 4; ++in)
        f.push_back(RequestFrame(kRead, 0, 3, in, 0x77));
    for (int out = 0; out < 12; ++out)
        f.push_back(RequestFrame(kRead, 0, 4, out, 0x77));
    f.push_back(RequestFrame(kRead, 0, 9, 97, 0));
    return f;
}

// Writes of a system record among frames the device took.
int FramesOf(const std::vector<sim::SeenFrame>& frames, int record) {
    int n = 0;
    for (const sim::SeenFrame& f : frames)
        n += f.command == kWrite && f.group == 9 && f.channel == record;
    return n;
}

void ExpectStartsWith(const std::vector<sim::SeenFrame>& taken,
                      const std::vector<std::vector<uint8_t>>& frames) {
    ASSERT_GE(taken.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(taken[i].raw, frames[i]);
    }
}

// ---------------------------------------------------------------------------
// Connecting and the version check
// ---------------------------------------------------------------------------

TEST_F(SessionTest, OverUsbItReadsInOrderAcceptsTheVersionAndLoadsThePreset) {
    device.SetImageBytes(kOutputBlockOffset + 3 * kOutputBlockSize + 5 * kItemSize + 2,
                         {0xBC, 0x02});
    ConnectUsb();
    ExpectStartsWith(Taken(), ConnectReads());
    EXPECT_EQ(g_ConnectionKind.load(), kLinkUsb);
    EXPECT_TRUE(session->Link().IsConnected());
    EXPECT_EQ(g_DeviceVariant.load(), 1);
    // Band 5 of output 3 is 10 dB above its neighbour on the device.
    EXPECT_EQ(data->GetOut(3)->GetFilter(5)->GetGainCode(),
              data->GetOut(3)->GetFilter(4)->GetGainCode() + 100);
    EXPECT_EQ(host.calls.front(), "link up");
    // The connect read's transfer counts the 14 record reads and the 15
    // blocks before the last, and shows the window without a wait.
    EXPECT_THAT(host.calls, Contains("progress 29"));
    EXPECT_THAT(host.calls, Contains("transfer 0"));
    EXPECT_TRUE(host.said.empty());
    EXPECT_EQ(marks.Keys(), std::vector<std::string>{"/dev/hidraw3"});
}

TEST_F(SessionTest, OverTheNetworkTheProbeConnectsWhenTheModuleAnswers) {
    OfferNetwork();
    MakeSession();
    Seam(*session).Opener().FirstConnect(); // no USB device: the probe watches the module
    ASSERT_TRUE(PumpUntil([&] { return DataLoaded(); }));
    EXPECT_EQ(g_ConnectionKind.load(), kLinkNetwork);
    ExpectStartsWith(Taken(), ConnectReads());
    // Once the link is up the probe's ticks stop.
    EXPECT_FALSE(SessionSeam(*session).IsProbeTicking());
    EXPECT_TRUE(host.said.empty());
}

TEST_F(SessionTest, AForeignVersionIsLetGoWithoutAWord) {
    device.SetVersion("ACME-X2.00");
    PlugUsb();
    MakeSession();
    Seam(*session).Opener().FirstConnect();
    ASSERT_TRUE(PumpUntil([&] { return !session->Link().IsConnected(); }));
    EXPECT_EQ(g_ConnectionKind.load(), kLinkNone);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_DeviceRecords.Bytes().versionText), 12),
              std::string(12, ' '));
    EXPECT_TRUE(host.said.empty());
    EXPECT_EQ(host.calls.back(), "link down");
    // Only the quick reads went out.
    EXPECT_EQ(Taken().size(), 2u);
    EXPECT_TRUE(marks.Keys().empty());
}

TEST_F(SessionTest, WithNothingToOpenTheFirstAttemptLeavesTheLinkClosed) {
    MakeSession();
    Seam(*session).Opener().FirstConnect();
    Pump();
    EXPECT_FALSE(session->Link().IsConnected());
    EXPECT_EQ(g_ConnectionKind.load(), kLinkNone);
    EXPECT_TRUE(Seam(*session).Finder().FreeUsbDevices().empty());
}

// ---------------------------------------------------------------------------
// Polling and losing the link
// ---------------------------------------------------------------------------

TEST_F(SessionTest, AnEditReachesTheDeviceAsItsItemAndIdleLinksAskForStatus) {
    ConnectUsb();
    const size_t before = device.FrameCount();
    WithDeviceLock([&] { data->GetOut(2)->GetFilter(5)->SetGainCode(300); });
    ASSERT_TRUE(PumpUntil([&] {
        for (const auto& f : WithoutStatus(device.SeenSince(before)))
            if (f.group == 4 && f.channel == 2 && f.item == 5) return true;
        return false;
    }));
    const int band = kOutputBlockOffset + 2 * kOutputBlockSize + 5 * kItemSize;
    const auto image = device.Image();
    EXPECT_EQ(0, std::memcmp(image.data() + band, ParamImage() + band, kItemSize));
    ASSERT_TRUE(PumpUntil([&] {
        const auto seen = device.Seen();
        return !seen.empty() && IsStatusRead(seen.back());
    }));
}

// What a device holds that tells it, as the device itself gives it.
DeviceView ViewOfMemory(const sim::DeviceMemory& m) {
    DeviceView v;
    v.regions[kViewName] = NameAsRead(m.image.data(), kPresetNameSize);
    for (int i = 0; i < kMusicInputCount; ++i) {
        const auto at = m.image.begin() + kMusicBlockOffset + kMusicBlockSize * i;
        v.regions[kViewMusic + i].assign(at, at + kMusicBlockSize);
    }
    for (int o = 0; o < kOutputCount; ++o) {
        const auto at = m.image.begin() + kOutputBlockOffset + kOutputBlockSize * o;
        v.regions[kViewOutput + o].assign(at, at + kOutputBlockSize);
    }
    for (int n = 0; n < kStoredPresetCount; ++n)
        v.regions[kViewStoredName + n] =
            NameAsRead(m.presets[static_cast<size_t>(n)].data(), kPresetNameSize);
    v.regions[kViewMapA] = m.records.at(kRecordOutputMapA);
    v.regions[kViewMapB] = m.records.at(kRecordOutputMapB);
    v.regions[kViewPresetLinks] = m.records.at(kRecordDeviceKept);
    v.regions[kViewPresetSelect] = {m.records.at(kRecordPresetSelect).at(0)};
    v.regions[kViewMarker] = m.records.at(kRecordTransferMarker);
    for (int record : {kRecordSources, kRecordMaster, kRecordSourceSetup})
        v.records[record] = m.records.at(record);
    return v;
}

// What the link keeps of what the device holds, from the reads it answered
// and the writes it took, is what the device holds, however the window
// changed it: an edit, an output's block, the master, a store, a whole-device
// file, a recall (whose blocks the device makes current and sends back).
TEST_F(SessionTest, TheLinksViewOfTheDeviceIsWhatTheDeviceHolds) {
    ConnectUsb();
    // Everything the window's change made the program send has been taken
    // and answered. Much of it the poller sends on passes of its own, after
    // the queue was seen empty: an edit's item, then the name it makes
    // "Custom" (announced to the window, whose answer asks for the name once
    // more, and after a store first says the data is no stored preset), the
    // master record asked of it. So: the poller has no change, rename or
    // record left to send; no frame is queued or unanswered and no transfer
    // under way; no message waits whose answer sends more (the "Custom"
    // announcement, the device's data read, which the window takes and whose
    // muted master it gives back). Looked at in the order a change passes
    // from one to the next (the poller takes a change, queues its frame and
    // posts its message at once), so that none is missed on its way.
    const auto allTaken = [&] {
        return !data->HasPendingChanges() && !data->IsRenamePending() &&
               !data->Requests().AnyAsked() && SessionSeam(*session).QueuedCount() == 0 &&
               !SessionSeam(*session).UnderWay().InFlight() &&
               !notify.Waits(WM_PRESET_NAME_CUSTOM) && !notify.Waits(WM_DEVICE_DATA_DONE);
    };
    const auto same = [&](const char* what) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(PumpUntil(allTaken));
        const DeviceView view = SessionSeam(*session).View();
        // The device is read a while after the view: a frame the program
        // still had to send when the view was read would reach the device
        // meanwhile, and a judgement made too early fails (as it did at every
        // run before the wait above waited for all of them).
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const DeviceView held = ViewOfMemory(device.Memory());
        for (int r = 0; r < kViewRegions; ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(view.regions[static_cast<size_t>(r)], held.regions[static_cast<size_t>(r)]);
        }
        EXPECT_EQ(view.records, held.records);
    };
    same("as read at the connection");
    WithDeviceLock([&] { data->GetOut(2)->GetFilter(5)->SetGainCode(300); });
    same("an edit");
    Seam(*session).Transfers().SendOutputBlock(4, nullptr);
    same("an output's block");
    session->UserMaster().StoreUserMasterVolume(33);
    same("the master");
    Seam(*session).Transfers().SendPresetToDevice(3, true);
    same("a store");
    WithDeviceLock([] { std::memset(StoredPreset(2) + kOutputBlockOffset + 2, 0x44, 6); });
    Seam(*session).Transfers().SendPresetsToDevice(kCurrentPresetBit | 1u << 2);
    same("a whole-device file");
    session->Transfers().LoadDevicePreset(4);
    same("a recall");
}

TEST_F(SessionTest, ASilentDeviceIsALostLinkThatIsSaidAndClosed) {
    ConnectUsb();
    host.calls.clear();
    device.SetSilent(true);
    ASSERT_TRUE(PumpUntil([&] { return !session->Link().IsConnected(); }));
    EXPECT_EQ(g_ConnectionKind.load(), kLinkNone);
    EXPECT_EQ(g_DeviceSynced.load(), 0);
    ASSERT_EQ(host.said.size(), 1u);
    EXPECT_EQ(host.said[0], std::string(Seam(*session).Finder().UsbFailureText()));
    EXPECT_THAT(host.calls, Contains("clear 1"));
    EXPECT_EQ(SessionSeam(*session).QueuedCount(), 0);
    EXPECT_TRUE(marks.Keys().empty());
}

TEST_F(SessionTest, AnEmptyDataReplyIsAnAbnormalDevice) {
    ConnectUsb();
    device.EmptyDataNext(1); // the next status record comes back empty
    ASSERT_TRUE(PumpUntil([&] { return !host.said.empty(); }));
    EXPECT_EQ(host.said[0], "Please Update the Firmware!");
    EXPECT_FALSE(session->Link().IsConnected());
}

TEST_F(SessionTest, ClosingTheNetworkLinkKeepsNothingOfIt) {
    OfferNetwork();
    MakeSession();
    Seam(*session).Opener().FirstConnect();
    ASSERT_TRUE(PumpUntil([&] { return DataLoaded(); }));
    Seam(*session).Closer().Disconnect();
    EXPECT_FALSE(session->Link().IsConnected());
    EXPECT_EQ(g_ConnectionKind.load(), kLinkNone);
    EXPECT_EQ(g_NetLinkUp.load(), 0);
    EXPECT_THAT(host.calls, Contains("clear 2"));
    EXPECT_EQ(host.calls.back(), "link down");
}

// How the network module turns a new connection away.
enum class TurnedAway {
    Ping,  // it does not answer the ping before it: no connection is tried
    Reset, // it does not listen: the connect meets a reset
    Close, // it takes the connection and closes it at once
};

struct NewConnections {
    const char* name;
    TurnedAway how;
    int refused; // new connections turned away before one is taken
};

void PrintTo(const NewConnections& c, std::ostream* os) {
    *os << c.name;
}

class SessionReconnectTest : public SessionTest,
                             public ::testing::WithParamInterface<NewConnections> {};

// The network module's connection drops at the master's frame, then it turns away the
// next new connections. Within the two new connections the README
// promises, one it takes gets the frame that waits and the link goes on,
// unsaid; past them the link is lost and said as the second fails, two
// pauses after the drop at least, and no third connection is tried.
TEST_P(SessionReconnectTest, ANewConnectionTheDeviceTakesGetsTheFrameThatWaits) {
    const NewConnections& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(ConnectBy(NextLink::Network));
    ASSERT_TRUE(PumpUntil([&] { return SessionSeam(*session).QueuedCount() == 0; }));
    const size_t first = device.FrameCount();
    const int pings = pinger.calls.load();
    const int taken = server.Connections();
    if (c.how == TurnedAway::Ping)
        pinger.unanswered = c.refused;
    else
        server.RefuseConnections(c.refused, c.how == TurnedAway::Reset
                                                ? sim::SimTcpServer::Refusal::Reset
                                                : sim::SimTcpServer::Refusal::Close);
    // At the master's frame itself: the idle status requests share the link.
    device.DropConnectionAtWrite(kRecordMaster);
    const auto asked = std::chrono::steady_clock::now();
    session->UserMaster().StoreUserMasterVolume(31);
    const auto masterOnDevice = [&] { return GetS16(device.Record(kRecordMaster).data()); };
    // Every new connection tried comes after a ping.
    const auto tried = [&] { return pinger.calls.load() - pings; };
    if (c.refused < CLinkExchange::kNewConnections) {
        ASSERT_TRUE(PumpUntil([&] { return masterOnDevice() == 31; }));
        EXPECT_TRUE(session->Link().IsConnected());
        EXPECT_TRUE(host.said.empty());
        EXPECT_EQ(tried(), c.refused + 1);
        EXPECT_EQ(server.Connections(), taken + 1);
        // At the drop, and on the connection the device took.
        EXPECT_EQ(FramesOf(device.SeenSince(first), kRecordMaster), 2);
    } else {
        ASSERT_TRUE(PumpUntil([&] { return !session->Link().IsConnected(); }));
        const auto lost = std::chrono::steady_clock::now();
        EXPECT_EQ(host.said, std::vector<std::string>{"Connection failure!"});
        EXPECT_EQ(tried(), CLinkExchange::kNewConnections);
        EXPECT_EQ(server.Connections(), taken);
        EXPECT_GE(lost - asked, std::chrono::milliseconds(CLinkExchange::kNewConnections *
                                                          env.timings.netReconnectSleep));
        EXPECT_NE(masterOnDevice(), 31);
    }
}

INSTANTIATE_TEST_SUITE_P(
    TurnedAwayOnceTwiceThrice, SessionReconnectTest,
    ::testing::Values(NewConnections{"PingUnansweredOnce", TurnedAway::Ping, 1},
                      NewConnections{"PingUnansweredTwice", TurnedAway::Ping, 2},
                      NewConnections{"PingUnansweredThrice", TurnedAway::Ping, 3},
                      NewConnections{"RefusedOnce", TurnedAway::Reset, 1},
                      NewConnections{"RefusedTwice", TurnedAway::Reset, 2},
                      NewConnections{"RefusedThrice", TurnedAway::Reset, 3},
                      NewConnections{"TakenAndClosedOnce", TurnedAway::Close, 1},
                      NewConnections{"TakenAndClosedTwice", TurnedAway::Close, 2},
                      NewConnections{"TakenAndClosedThrice", TurnedAway::Close, 3}),
    [](const ::testing::TestParamInfo<NewConnections>& info) {
        return std::string(info.param.name);
    });

// The module drops the connection at a frame every time the worker sends it
// again: after its new connections for that frame the link is lost. The
// next link's first frame (numbered as that one, which never left the
// queue) dropped once is sent again on a new connection as any frame is: the
// count of the last link's new connections is not the next link's.
TEST_F(SessionTest, ANewLinkGetsItsOwnNewConnectionsAfterALinkLostToThem) {
    env.timings.netReconnectSleep = 20;
    OfferNetwork();
    MakeSession();
    Seam(*session).Opener().FirstConnect();
    ASSERT_TRUE(
        PumpUntil([&] { return DataLoaded() && SessionSeam(*session).QueuedCount() == 0; }));
    device.DropConnectionNext(1 + CLinkExchange::kNewConnections);
    AskUserMaster();
    ASSERT_TRUE(PumpUntil([&] { return !session->Link().IsConnected(); }));
    EXPECT_EQ(host.said, std::vector<std::string>{"Connection failure!"});

    host.said.clear();
    device.DropConnectionNext(1);
    const int loads = host.loads;
    ASSERT_TRUE(Seam(*session).Opener().NetConnect());
    ASSERT_TRUE(PumpUntil([&] { return host.loads > loads || !session->Link().IsConnected(); }));
    EXPECT_TRUE(session->Link().IsConnected());
    EXPECT_GT(host.loads, loads);
    EXPECT_TRUE(host.said.empty());
}

// A busy network module, or a loaded machine, lets every reply come later
// than one receive's time-out: the device waits longer than that after the
// frame arrived, so after the program began to wait. The connection is still
// sound: each reply is awaited on it (up to the reply limit, here beyond the
// test), a store goes out whole, each frame once, and the idle link's status
// requests after it are answered as late; no new connection, nothing said.
TEST_F(SessionTest, AReplyLaterThanAReceivesTimeOutIsAwaitedOnItsConnection) {
    env.timings.netReceiveTimeout = 20;
    env.timings.netReplyLimit = kOutlastsTheTest;
    ASSERT_NO_FATAL_FAILURE(ConnectBy(NextLink::Network));
    ASSERT_TRUE(PumpUntil([&] { return SessionSeam(*session).QueuedCount() == 0; }));
    const int connections = server.Connections();
    const size_t before = device.FrameCount();
    device.SetReplyDelay(5 * env.timings.netReceiveTimeout);
    LoadMasterOn(1);
    Seam(*session).Transfers().SendPresetToDevice(3, false);
    // The master read and off, the marker, the name, the map, 4 + 12 blocks,
    // the marker, the master read and on again; then three status requests
    // of the idle link.
    const auto statusAfter = [&](size_t from) {
        const auto seen = device.SeenSince(from);
        return std::count_if(seen.begin(), seen.end(), IsStatusRead);
    };
    const auto written = [&] { return WithoutStatus(device.SeenSince(before)).size(); };
    size_t stored = 0;
    ASSERT_TRUE(PumpUntil([&] {
        if (!stored && written() >= 25 && !g_TransferRunning.load()) stored = device.FrameCount();
        return !session->Link().IsConnected() || (stored && statusAfter(stored) >= 3);
    }));
    EXPECT_TRUE(session->Link().IsConnected());
    EXPECT_EQ(server.Connections(), connections);
    EXPECT_TRUE(host.said.empty());
    EXPECT_EQ(written(), 25u);
    const auto kept = device.StoredPreset(3);
    EXPECT_EQ(0, std::memcmp(kept.data() + kOutputBlockOffset, ParamImage() + kOutputBlockOffset,
                             kOutputCount * kOutputBlockSize));
}

// ---------------------------------------------------------------------------
// Senders and transfers
// ---------------------------------------------------------------------------

// Each face the session hands out is an object of its own that holds its
// role alone: no cast of one reaches another (the user's master from the
// window's edits, say), so a feature holds what it is handed and no more.
TEST_F(SessionTest, NoFaceReachesAnotherByACast) {
    MakeSession();
    // How many of the faces' roles an object holds.
    const auto roles = [](auto* face) {
        return (dynamic_cast<ILinkCommands*>(face) != nullptr) +
               (dynamic_cast<IDeviceFinder*>(face) != nullptr) +
               (dynamic_cast<IEditCommands*>(face) != nullptr) +
               (dynamic_cast<IUserMaster*>(face) != nullptr) +
               (dynamic_cast<IStepCommands*>(face) != nullptr) +
               (dynamic_cast<ITransferCommands*>(face) != nullptr) +
               (dynamic_cast<IBacklogAnswers*>(face) != nullptr) +
               (dynamic_cast<IProgramEnd*>(face) != nullptr) +
               (dynamic_cast<IFirmwareCommands*>(face) != nullptr);
    };
    EXPECT_EQ(roles(&session->Link()), 1);
    EXPECT_EQ(roles(&session->Finder()), 1);
    EXPECT_EQ(roles(&session->Edits()), 1);
    EXPECT_EQ(roles(&session->UserMaster()), 1);
    EXPECT_EQ(roles(&session->Steps()), 1);
    EXPECT_EQ(roles(&session->Transfers()), 1);
    EXPECT_EQ(roles(&session->Answers()), 1);
    EXPECT_EQ(roles(&session->End()), 1);
    EXPECT_EQ(roles(&session->Firmware()), 1);
    EXPECT_EQ(dynamic_cast<IUserMaster*>(&session->Edits()), nullptr);
    EXPECT_EQ(dynamic_cast<IEditCommands*>(&session->UserMaster()), nullptr);
}

TEST_F(SessionTest, NothingIsQueuedWhileNotConnected) {
    MakeSession();
    session->Edits().SendCommand(kRecordSources, 0);
    session->Edits().SendPresetSelect(2);
    Seam(*session).Transfers().SendPresetToDevice(0, true);
    session->Transfers().SendPresetsToDevice(kAllPresetBits, nullptr);
    Seam(*session).Transfers().SendOutputBlock(3);
    EXPECT_EQ(SessionSeam(*session).QueuedCount(), 0);
    EXPECT_TRUE(host.said.empty());
    // A stored preset asked for without a link is said.
    Seam(*session).Transfers().LoadDevicePreset(2);
    EXPECT_EQ(host.said.size(), 1u);
    EXPECT_EQ(SessionSeam(*session).QueuedCount(), 0);
}

TEST_F(SessionTest, StoringAPresetOnTheDeviceSendsItsBlocksBetweenMarkers) {
    ConnectUsb();
    ASSERT_TRUE(PumpUntil([&] { return SessionSeam(*session).QueuedCount() == 0; }));
    const size_t before = device.Seen().size();
    host.calls.clear();
    LoadMasterOn(1);
    Seam(*session).Transfers().SendPresetToDevice(3, false);
    // The master read and off, the marker, the name, the map, 4 + 12
    // blocks, the marker, the master read and on again.
    ASSERT_TRUE(PumpUntil([&] { return Taken(before).size() >= 25 && !g_TransferRunning.load(); }));
    const auto taken = Taken(before);
    std::vector<std::vector<uint8_t>> want = {
        RequestFrame(kRead, 0, 9, 5, 0),
        RequestFrame(kWrite, 0, 9, 5, 0, {60, 0, 0, 55, 0, 0, 0, 0}),
        RequestFrame(kWrite, 0, 9, 97, 0, {1, 3, 0, 0, 0, 0, 0, 0})};
    ExpectStartsWith(taken, want);
    EXPECT_EQ(taken[3].slot, 3);
    EXPECT_EQ(taken[3].channel, kRecordPresetName);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(taken[6 + i].group, kGroupMusic);
    for (int o = 0; o < 12; ++o)
        EXPECT_EQ(taken[10 + o].channel, o);
    EXPECT_EQ(taken[22].raw, RequestFrame(kWrite, 0, 9, 97, 0, {0, 3, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(taken[23].raw, RequestFrame(kRead, 0, 9, 5, 0));
    EXPECT_EQ(taken[24].raw, RequestFrame(kWrite, 0, 9, 5, 0, {60, 0, 0, 55, 0, 0, 1, 0}));
    // The device holds the current blocks as stored preset 3.
    const auto stored = device.StoredPreset(3);
    EXPECT_EQ(0, std::memcmp(stored.data() + kOutputBlockOffset, ParamImage() + kOutputBlockOffset,
                             kOutputCount * kOutputBlockSize));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"progress 16 view", "preset transfer"}));
}

TEST_F(SessionTest, LoadingAStoredPresetReadsItBackAsTheCurrentData) {
    // Band 0 of output 7 in stored preset 4: 4 dB below 0 dB.
    device.SetStoredPresetBytes(4, kOutputBlockOffset + 7 * kOutputBlockSize + 2, {0x30, 0x02});
    ConnectUsb();
    ASSERT_TRUE(PumpUntil([&] { return SessionSeam(*session).QueuedCount() == 0; }));
    host.calls.clear();
    Seam(*session).Transfers().LoadDevicePreset(4);
    ASSERT_TRUE(PumpUntil([&] { return host.loads >= 2 && !g_TransferRunning.load(); }));
    EXPECT_EQ(data->GetOut(7)->GetFilter(0)->GetGainCode(), 160);
    EXPECT_EQ(g_DeviceRecords.Bytes().presetSelect[0], 4);
    // Fifteen blocks count before the last; the user waits for the window.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"progress 15", "transfer 1"}));
}

TEST_F(SessionTest, TheLongCommandWaitsForItsLateAnswer) {
    ConnectUsb();
    session->Edits().SendCommand(kRecordLongCommand, 0);
    EXPECT_EQ(g_TransferRunning.load(), 1);
    EXPECT_EQ(host.calls.back(), "factory transfer");
    ASSERT_TRUE(PumpUntil([&] { return !host.said.empty(); }));
    EXPECT_EQ(host.said[0], std::string(g_WifiResetOkText.en));
    EXPECT_EQ(g_TransferRunning.load(), 0);
    EXPECT_TRUE(session->Link().IsConnected());
}

// ---------------------------------------------------------------------------
// Disconnecting
// ---------------------------------------------------------------------------

TEST_F(SessionTest, DisconnectingClosesTheLinkAtOnceAndTheDevicesHandleAfterThePause) {
    env.timings.closePause = 3000;
    ConnectUsb();
    std::vector<std::pair<int, std::function<void()>>> later;
    session->SetDeferrer(
        [&](int ms, std::function<void()> task) { later.emplace_back(ms, std::move(task)); });
    const std::string path = "/dev/hidraw3";
    std::shared_ptr<sim::SimHidDevice> first = hid.LastOpened(path);
    Seam(*session).Closer().Disconnect();
    EXPECT_FALSE(session->Link().IsConnected());
    EXPECT_EQ(g_ConnectionKind.load(), kLinkNone);
    EXPECT_EQ(host.calls.back(), "link down");
    EXPECT_TRUE(marks.Keys().empty());
    // The device's handle stays open for the pause; nothing here sat through it.
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].first, 3000);
    const long held = first.use_count(); // the backend's, the session's and this one
    later[0].second();
    EXPECT_EQ(first.use_count(), held - 1);

    // A connection within a pause closes the held handle first; that pause
    // then ends without touching the new link.
    ASSERT_TRUE(Seam(*session).Opener().ConnectUsbPath(path));
    ASSERT_TRUE(PumpUntil([&] { return host.loads >= 2; }));
    std::shared_ptr<sim::SimHidDevice> second = hid.LastOpened(path);
    Seam(*session).Closer().Disconnect();
    ASSERT_EQ(later.size(), 2u);
    ASSERT_TRUE(Seam(*session).Opener().ConnectUsbPath(path));
    EXPECT_EQ(second.use_count(), 1); // only this test holds the old handle
    EXPECT_NE(hid.LastOpened(path), second);
    later[1].second();
    EXPECT_TRUE(session->Link().IsConnected());
    EXPECT_TRUE(SessionSeam(*session).IsUsbOpen());
    ASSERT_TRUE(PumpUntil([&] { return host.loads >= 3; }));
}

// ---------------------------------------------------------------------------
// What an ended link's worker left queued
// ---------------------------------------------------------------------------

class StaleMessagesTest : public SessionTest, public ::testing::WithParamInterface<NextLink> {};

// The worker finds the device gone and posts a lost link; the user closes
// that link and opens another before the window's loop has delivered it.
// Delivered now, it belongs to the link that has ended and ends nothing.
TEST_P(StaleMessagesTest, ALostLinkPostedByAnEndedLinkLeavesTheNextOneUp) {
    if (GetParam() == NextLink::Network) OfferNetwork();
    ConnectUsb();
    if (GetParam() == NextLink::Network) {
        ASSERT_TRUE(PumpUntil([&] { return Seam(*session).Finder().IsModuleReachable(); }));
    }
    const int loads = host.loads;
    hid.Unplug("/dev/hidraw3");
    ASSERT_TRUE(Eventually([&] { return notify.Waits(WM_LINK_LOST); }));
    Seam(*session).Closer().Disconnect();
    host.said.clear();
    if (GetParam() == NextLink::Usb) {
        PlugUsb();
        ASSERT_TRUE(Seam(*session).Opener().ConnectUsb());
    } else {
        ASSERT_TRUE(Seam(*session).Opener().NetConnect());
    }
    ASSERT_TRUE(notify.Waits(WM_LINK_LOST));

    Pump();
    ASSERT_TRUE(session->Link().IsConnected());
    ASSERT_TRUE(PumpUntil([&] { return host.loads > loads; }));
    EXPECT_TRUE(session->Link().IsConnected());
    EXPECT_EQ(g_ConnectionKind.load(), GetParam() == NextLink::Usb ? kLinkUsb : kLinkNetwork);
    EXPECT_TRUE(host.said.empty());
}

INSTANTIATE_TEST_SUITE_P(EitherKind, StaleMessagesTest,
                         ::testing::Values(NextLink::Usb, NextLink::Network), NextLinkName);

// ---------------------------------------------------------------------------
// A close while writes are queued
// ---------------------------------------------------------------------------

// The close's wait reads its bound on a clock of the test's, which stands
// still unless the test moves it: a wait the clock does not move ends only
// on the event it waits for, and one it moves ends at its bound whatever the
// machine's pace.
class CloseWaitTest : public SessionTest, public ::testing::WithParamInterface<NextLink> {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        env.closeClock = [this] {
            return std::chrono::steady_clock::time_point(std::chrono::milliseconds(clockMs.load()));
        };
    }
    // Linked by the kind under test, nothing queued, the master on.
    void ConnectIdle() {
        ASSERT_NO_FATAL_FAILURE(ConnectBy(GetParam()));
        ASSERT_TRUE(PumpUntil([&] { return SessionSeam(*session).QueuedCount() == 0; }));
        ASSERT_EQ(device.Record(kRecordMaster)[kMasterOnByte], 1);
        LoadMasterOn(1);
    }
    // The close's wait, the clock moved stepMs at each of its looks (0: the
    // clock stands still); how far the clock moved (ms). *answered: its result.
    long long Wait(bool* answered, int stepMs = 0) {
        const long long start = clockMs.load();
        *answered = Seam(*session).CloseWait().DeliverBeforeClose(
            [this, stepMs] {
                Pump();
                clockMs += stepMs;
            },
            {});
        return clockMs.load() - start;
    }

    std::atomic<long long> clockMs{0};
};

// A preset going to a slow device when the window closes: every frame of it
// is answered before the close goes on, the master restore last. The close's
// clock stands still: only the device's last answer ends the wait.
TEST_P(CloseWaitTest, TheDeviceAnswersEveryWriteOfATransferBeforeTheClose) {
    ConnectIdle();
    device.SetReplyDelay(20);
    const size_t before = device.Seen().size();
    Seam(*session).Transfers().SendPresetToDevice(3, false);
    ASSERT_TRUE(Eventually([&] { return Taken(before).size() >= 3; }));
    bool answered = false;
    Wait(&answered);
    SessionSeam(*session).StopIo(false);
    EXPECT_TRUE(answered);
    const auto taken = Taken(before);
    // The master read and off, the marker, the name, the map, 4 + 12 blocks,
    // the marker, the master read and on.
    ASSERT_EQ(taken.size(), 25u);
    EXPECT_EQ(taken[0].raw, RequestFrame(kRead, 0, 9, 5, 0));
    EXPECT_EQ(taken[10 + 11].slot, 3);
    EXPECT_EQ(taken[10 + 11].channel, 11);
    EXPECT_EQ(taken[23].raw, RequestFrame(kRead, 0, 9, 5, 0));
    EXPECT_EQ(taken[24].raw, RequestFrame(kWrite, 0, 9, 5, 0, {60, 0, 0, 55, 0, 0, 1, 0}));
    EXPECT_EQ(device.Record(kRecordMaster)[kMasterOnByte], 1);
}

// The device stops answering: however long the link itself would wait for a
// reply, the close waits twice the writes left at the device's pace plus the
// margin, and never longer than the limit. Once the worker waits on a frame
// the silent device leaves unanswered, no step takes a packet: the frames
// left and the pace stand still, so the bound each wait takes is known before
// it begins. The close's clock moves a step at each of the wait's looks.
TEST_P(CloseWaitTest, ASilentDeviceHoldsTheCloseOnlyUntilTheBound) {
    // The link's own wait for the unanswered frame outlasts the test.
    env.timings.usbRead = env.timings.replyLimit = kOutlastsTheTest;
    env.timings.netReceiveTimeout = env.timings.netReplyLimit = kOutlastsTheTest;
    env.timings.closeWaitMargin = 300;
    // The three writes below stay under the limit at any pace a loaded
    // machine measures (up to some 0.9 s an exchange), and a whole device
    // passes it at the fastest pace the device allows (its 20 ms reply and
    // the 5 ms pacing): which of the two bounds each wait takes does not
    // depend on the machine.
    env.timings.closeWaitLimit = 6000;
    ConnectIdle();
    // A slow device's pace: some 25 ms an exchange, never less.
    device.SetReplyDelay(20);
    const size_t before = device.FrameCount();
    ASSERT_TRUE(Eventually([&] { return device.FrameCount() >= before + 12; }));
    device.SetSilent(true);
    // An exchange the device answered before may still end (and move the
    // pace and the frames left); the next frame gets no answer.
    ASSERT_TRUE(Eventually([&] { return device.TakenWhileSilent() > 0; }));
    const auto bound = [&] {
        return std::min<long long>(env.timings.closeWaitLimit,
                                   2LL * Seam(*session).CloseWait().FramesLeft() *
                                           SessionSeam(*session).PaceMs() +
                                       env.timings.closeWaitMargin);
    };
    // Ends at its bound, not before, and at the first look after it.
    constexpr int kStep = 50;
    const auto expectEndsAt = [&](long long ms, long long at) {
        EXPECT_GE(ms, at);
        EXPECT_LT(ms, at + kStep);
    };
    bool answered = true;
    // Three writes left: about the margin, below the limit.
    Seam(*session).Transfers().SendOutputBlock(3);
    const long long few = bound();
    EXPECT_LT(few, env.timings.closeWaitLimit);
    expectEndsAt(Wait(&answered, kStep), few);
    EXPECT_FALSE(answered);
    // A whole device left (some 4 s at that pace, twice that the bound's
    // reckoning): the limit.
    session->Transfers().SendPresetsToDevice(kAllPresetBits, nullptr);
    EXPECT_EQ(bound(), env.timings.closeWaitLimit);
    expectEndsAt(Wait(&answered, kStep), env.timings.closeWaitLimit);
    EXPECT_FALSE(answered);
    // Nothing of the link's own wait, which outlasts the test, holds the stop.
    SessionSeam(*session).StopIo(false);
    EXPECT_FALSE(SessionSeam(*session).HasWorker());
}

// The link fails while the close waits: the wait ends at once, long before
// its bound (the close's clock stands still: only the lost link can end it),
// and the close goes on as without it.
TEST_P(CloseWaitTest, ALinkLostMeanwhileEndsTheWaitAtOnce) {
    ConnectIdle();
    device.SetReplyDelay(20);
    const size_t before = device.Seen().size();
    session->Transfers().SendPresetsToDevice(kAllPresetBits, nullptr);
    ASSERT_TRUE(Eventually([&] { return Taken(before).size() >= 3; }));
    if (GetParam() == NextLink::Usb)
        hid.Unplug("/dev/hidraw3");
    else
        server.Stop(); // the module goes: no connection is taken again
    bool answered = true;
    Wait(&answered);
    EXPECT_FALSE(answered);
}

INSTANTIATE_TEST_SUITE_P(EitherKind, CloseWaitTest,
                         ::testing::Values(NextLink::Usb, NextLink::Network), NextLinkName);

// The device's version, posted by a link closed before it was delivered, is
// no answer to the next link: that link's reads go out once, in order.
TEST_F(SessionTest, AVersionPostedByAnEndedLinkLeavesTheNextOneItsOwnReads) {
    PlugUsb();
    MakeSession();
    Seam(*session).Opener().FirstConnect();
    ASSERT_TRUE(Eventually([&] {
        session->DrainRelay();
        return notify.Waits(WM_DEVICE_VERSION);
    }));
    Seam(*session).Closer().Disconnect();
    const size_t reconnectedAt = device.Seen().size();
    ASSERT_TRUE(Seam(*session).Opener().ConnectUsb());
    ASSERT_TRUE(notify.Waits(WM_DEVICE_VERSION));

    ASSERT_TRUE(PumpUntil([&] {
        return DataLoaded() && !g_TransferRunning.load() &&
               SessionSeam(*session).QueuedCount() == 0;
    }));
    const auto taken = Taken(reconnectedAt);
    const auto reads = ConnectReads();
    ASSERT_EQ(taken.size(), reads.size());
    for (size_t i = 0; i < reads.size(); ++i)
        EXPECT_EQ(taken[i].raw, reads[i]) << i;
}

// ---------------------------------------------------------------------------
// A damaged reply
// ---------------------------------------------------------------------------

using DamageCase = std::tuple<NextLink, sim::ReplyDamage>;

std::string DamageCaseName(const ::testing::TestParamInfo<DamageCase>& info) {
    return ::testing::PrintToString(std::get<0>(info.param)) +
           ::testing::PrintToString(std::get<1>(info.param));
}

class DamagedReplyTest : public SessionTest, public ::testing::WithParamInterface<DamageCase> {
protected:
    static constexpr const char* kPath = "/dev/hidraw3";
    bool OverUsb() const { return std::get<0>(GetParam()) == NextLink::Usb; }
    // Connections the device has seen opened.
    int Opened() { return OverUsb() ? hid.Opens(kPath) : server.Connections(); }
    bool Idle(int loads) {
        return host.loads >= loads && g_DeviceSynced.load() && !g_TransferRunning.load() &&
               SessionSeam(*session).QueuedCount() == 0;
    }
    int StatusReads() {
        int n = 0;
        for (const auto& f : device.Seen())
            n += IsStatusRead(f);
        return n;
    }
};

// One status reply of an idle link arrives damaged. Over the network that
// costs at most the reconnect its receive time-out gives, and nothing is
// said. Over USB a reply that never completes is a read that times out,
// which ends the link (the worker has no reconnect there); the user's
// Connect opens the next one. Either way the next connection takes its
// replies from their start, and an edit made afterwards reaches the device
// byte for byte while polling goes on.
TEST_P(DamagedReplyTest, CostsAtMostOneNewConnectionAndTheNextEditArrives) {
    const sim::ReplyDamage damage = std::get<1>(GetParam());
    if (OverUsb())
        PlugUsb();
    else
        OfferNetwork();
    MakeSession();
    Seam(*session).Opener().FirstConnect();
    ASSERT_TRUE(PumpUntil([&] { return Idle(1); }));
    const int opened = Opened();
    host.calls.clear();

    device.DamageReplies(damage);
    ASSERT_TRUE(PumpUntil([&] { return device.DamagedReplies() == 1; }));
    const bool endsTheLink = OverUsb() && damage != sim::ReplyDamage::Garbage;
    if (endsTheLink) {
        ASSERT_TRUE(PumpUntil([&] { return !session->Link().IsConnected(); }));
        EXPECT_EQ(host.said, std::vector<std::string>{Seam(*session).Finder().UsbFailureText()});
        ASSERT_TRUE(Seam(*session).Opener().ConnectUsb());
        ASSERT_TRUE(PumpUntil([&] { return Idle(2); }));
    }

    const size_t before = device.FrameCount();
    WithDeviceLock([&] { data->GetOut(2)->GetFilter(5)->SetGainCode(300); });
    auto edit = [&]() -> std::vector<uint8_t> {
        for (const auto& f : device.SeenSince(before))
            if (f.command == kWrite && f.group == kGroupOutput && f.channel == 2 && f.item == 5)
                return f.raw;
        return {};
    };
    ASSERT_TRUE(PumpUntil([&] { return !edit().empty(); }))
        << "connections " << Opened() - opened << " after the first, link "
        << (session->Link().IsConnected() ? "up" : "down") << ", said " << host.said.size();
    const size_t band = kOutputBlockOffset + 2 * kOutputBlockSize + 5 * kItemSize;
    EXPECT_EQ(edit(), RequestFrame(kWrite, 0, kGroupOutput, 2, 5,
                                   std::vector<uint8_t>(ParamImage() + band,
                                                        ParamImage() + band + kItemSize)));
    const auto image = device.Image();
    EXPECT_EQ(0, std::memcmp(image.data() + band, ParamImage() + band, kItemSize));
    const int polled = StatusReads();
    ASSERT_TRUE(PumpUntil([&] { return StatusReads() >= polled + 3; }));

    EXPECT_TRUE(session->Link().IsConnected());
    EXPECT_LE(Opened() - opened, 1) << "one damaged reply, one new connection at most";
    if (!endsTheLink) {
        EXPECT_TRUE(host.said.empty());
        EXPECT_THAT(host.calls, ::testing::Not(Contains("link down")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, DamagedReplyTest,
    ::testing::Combine(::testing::Values(NextLink::Network, NextLink::Usb),
                       ::testing::Values(sim::ReplyDamage::Cut, sim::ReplyDamage::Checksum,
                                         sim::ReplyDamage::Oversize, sim::ReplyDamage::LengthFFFF,
                                         sim::ReplyDamage::WrongLength, sim::ReplyDamage::Garbage)),
    DamageCaseName);

// ---------------------------------------------------------------------------
// Settings the device has not had
// ---------------------------------------------------------------------------

class UnsentChangesTest : public SessionTest {
protected:
    static constexpr size_t kBand = kOutputBlockOffset + 2 * kOutputBlockSize + 5 * kItemSize;

    // Made while no link is open: a band of output 2, the master volume (the
    // view asks for its record), and a byte of record 8, which no preset
    // transfer carries (sent by its command, as the pages do).
    void ChangeWithoutALink() {
        WithDeviceLock([&] {
            data->GetOut(2)->GetFilter(5)->SetGainCode(345);
            g_DeviceRecords.SetNoiseLevel(0x33);
        });
        session->UserMaster().StoreUserMasterVolume(42);
        session->Edits().SendCommand(kRecordSourceSetup, 0);
        // Kept for the next connection, which asks about them.
        EXPECT_EQ(SessionSeam(*session).QueuedCount(), 0);
    }
    int Questions() const {
        return static_cast<int>(std::count(host.calls.begin(), host.calls.end(), "ask"));
    }
    int BandOnDevice() const { return GetU16(device.Image().data() + kBand + 2) - 400; }
    using Head = std::tuple<int, int, int, int>; // command, slot, group, channel
    static std::vector<Head> Heads(const std::vector<sim::SeenFrame>& frames) {
        std::vector<Head> out;
        for (const auto& f : frames)
            out.emplace_back(f.command, f.slot, f.group, f.channel);
        return out;
    }
    static std::vector<Head> Heads(const std::vector<std::vector<uint8_t>>& frames) {
        std::vector<Head> out;
        for (const auto& f : frames)
            out.emplace_back(f[4], f[6], f[7], f[8]);
        return out;
    }
};

TEST_F(UnsentChangesTest, SentTheyGoOntoTheDevicesOwnDataFieldByFieldAndComeBackWithIt) {
    PlugUsb();
    // The device's own band (its frequency, width and kind unlike the
    // window's), master record (volume, noise gate, on) and source setup.
    device.SetImageBytes(kBand, {0x10, 0x27, 0x90, 0x01, 0x2C, 0x01, 0x02, 0x01});
    device.SetRecord(kRecordMaster, {28, 0, 0, 40, 0, 0, 1, 0});
    device.SetRecord(kRecordSourceSetup, {0, 2, 1, 0, 3, 0, 0, 0});
    const sim::DeviceMemory before = device.Memory();
    MakeSession();
    ChangeWithoutALink();
    host.ask = [&] {
        // Asked once what the device holds was read, before its data could
        // replace anything of the window's.
        EXPECT_EQ(Taken().size(), 2u + DeviceReads().size());
        EXPECT_EQ(data->GetOut(2)->GetFilter(5)->GetGainCode(), 345);
        return true;
    };
    Seam(*session).Opener().FirstConnect();
    ASSERT_TRUE(
        PumpUntil([&] { return DataLoaded() && SessionSeam(*session).QueuedCount() == 0; }));
    EXPECT_EQ(Questions(), 1);

    // The quick reads, what the device holds; the band's item, the device's
    // own with the field the user changed, and the data's new name; the
    // master record and record 8, each read again just before its write and
    // written as the device holds it then with the fields the user changed
    // (its own controls may have turned it while the question was open);
    // then the reads of every connection.
    const std::vector<std::vector<uint8_t>> reads = ConnectReads();
    std::vector<std::vector<uint8_t>> frames = {reads[0], reads[1]};
    for (const auto& f : DeviceReads())
        frames.push_back(f);
    std::vector<uint8_t> item(before.image.begin() + kBand, before.image.begin() + kBand + 8);
    PutU16(item.data() + 2, 345 + 400);
    frames.push_back(RequestFrame(kWrite, 0, 4, 2, 5, item));
    std::vector<uint8_t> custom(16, 0);
    std::copy_n("Custom", 6, custom.begin());
    frames.push_back(RequestFrame(kWrite, 0, 9, 0, 0, custom));
    frames.push_back(RequestFrame(kRead, 0, 9, 5, 0));
    frames.push_back(RequestFrame(kWrite, 0, 9, 5, 0, {42, 0, 0, 40, 0, 0, 1, 0}));
    frames.push_back(RequestFrame(kRead, 0, 9, 8, 0));
    frames.push_back(RequestFrame(kWrite, 0, 9, 8, 0, {0, 2, 1, 0, 3, 0x33, 0, 0}));
    frames.insert(frames.end(), reads.begin() + 2, reads.end());
    ExpectStartsWith(Taken(), frames);

    // The device holds all of them and nothing else of the window's; the
    // window, loaded from the device, too.
    sim::DeviceMemory want = before;
    std::copy(item.begin(), item.end(), want.image.begin() + kBand);
    want.records[kRecordMaster] = {42, 0, 0, 40, 0, 0, 1, 0};
    want.records[kRecordSourceSetup] = {0, 2, 1, 0, 3, 0x33, 0, 0};
    std::copy(custom.begin(), custom.end(), want.image.begin() + kPresetNameOffset);
    EXPECT_EQ(MemoryDifference(device.Memory(), want), "");
    EXPECT_EQ(data->GetOut(2)->GetFilter(5)->GetGainCode(), 345);
    EXPECT_EQ(g_DeviceRecords.MasterVolume(), 42);
    EXPECT_EQ(g_DeviceRecords.Master()[3], 40);
    // Nothing is owed any more: the device's reports reach the window again.
    EXPECT_FALSE(Seam(*session).Backlog().DeviceReportsMustWait());
}

TEST_F(UnsentChangesTest, TakingTheDevicesDataConnectsFrameForFrameAsWithoutThem) {
    PlugUsb();
    MakeSession();
    const int onDevice = BandOnDevice();
    ChangeWithoutALink();
    Seam(*session).Opener().FirstConnect(); // the host answers: the device's data
    ASSERT_TRUE(
        PumpUntil([&] { return DataLoaded() && SessionSeam(*session).QueuedCount() == 0; }));
    EXPECT_EQ(Questions(), 1);
    // The reads of every connection, with what the device holds read first.
    const std::vector<std::vector<uint8_t>> connect = ConnectReads();
    std::vector<std::vector<uint8_t>> reads = {connect[0], connect[1]};
    for (const auto& f : DeviceReads())
        reads.push_back(f);
    reads.insert(reads.end(), connect.begin() + 2, connect.end());
    const auto taken = Taken();
    ASSERT_EQ(taken.size(), reads.size());
    for (size_t i = 0; i < reads.size(); ++i)
        EXPECT_EQ(taken[i].raw, reads[i]) << i;
    EXPECT_EQ(data->GetOut(2)->GetFilter(5)->GetGainCode(), onDevice);
    EXPECT_NE(g_DeviceRecords.MasterVolume(), 42);
    EXPECT_FALSE(Seam(*session).Backlog().DeviceReportsMustWait());
}

TEST_F(UnsentChangesTest, TheyWaitThroughARefusedVersionAndALinkLostWhileTheUserDecides) {
    PlugUsb();
    MakeSession();
    ChangeWithoutALink();
    // A device of another family is let go without a question.
    device.SetVersion("ACME-X2.00");
    Seam(*session).Opener().FirstConnect();
    ASSERT_TRUE(PumpUntil([&] { return !session->Link().IsConnected(); }));
    EXPECT_EQ(Questions(), 0);

    // The link drops while the question is open; the answer comes after.
    device.SetVersion("VELK-FV1.00");
    host.ask = [&] {
        device.SetSilent(true);
        EXPECT_TRUE(PumpUntil([&] { return !session->Link().IsConnected(); }));
        return true;
    };
    Seam(*session).Opener().FirstConnect();
    ASSERT_TRUE(PumpUntil([&] { return Questions() == 1 && !session->Link().IsConnected(); }));
    EXPECT_EQ(SessionSeam(*session).QueuedCount(), 0);
    for (const auto& f : Taken())
        EXPECT_EQ(f.command, kRead);
    EXPECT_EQ(data->GetOut(2)->GetFilter(5)->GetGainCode(), 345);

    // The next connection asks again, and they reach the device.
    device.SetSilent(false);
    host.ask = [] { return true; };
    Seam(*session).Opener().FirstConnect();
    ASSERT_TRUE(
        PumpUntil([&] { return DataLoaded() && SessionSeam(*session).QueuedCount() == 0; }));
    EXPECT_EQ(Questions(), 2);
    EXPECT_EQ(BandOnDevice(), 345);
    EXPECT_FALSE(Seam(*session).Backlog().DeviceReportsMustWait());
}

// While the user decides, the worker goes on asking the network device for
// its status: the program never leaves the connection idle. A connection
// the device closes meanwhile (for a reason of its own) is opened again
// without a word and goes on where it stopped: the reads of a new link (the
// version) are not made again, and the answer goes to the same link.
TEST_F(UnsentChangesTest, WhileTheQuestionIsOpenAClosedConnectionIsOpenedAgainUnsaid) {
    OfferNetwork();
    MakeSession();
    ChangeWithoutALink();
    host.ask = [&] {
        const size_t asked = device.FrameCount();
        EXPECT_TRUE(PumpUntil([&] { return device.FrameCount() >= asked + 3; }));
        for (const auto& f : device.SeenSince(asked))
            EXPECT_TRUE(IsStatusRead(f));
        const int taken = server.Connections();
        const size_t dropped = device.FrameCount() + 1;
        device.DropConnectionNext();
        // A frame after the dropped one came over the new connection.
        EXPECT_TRUE(PumpUntil(
            [&] { return server.Connections() > taken && device.FrameCount() > dropped; }));
        EXPECT_TRUE(session->Link().IsConnected());
        return true;
    };
    Seam(*session).Opener().FirstConnect();
    ASSERT_TRUE(
        PumpUntil([&] { return DataLoaded() && SessionSeam(*session).QueuedCount() == 0; }));
    EXPECT_EQ(Questions(), 1);
    EXPECT_TRUE(host.said.empty());
    EXPECT_EQ(BandOnDevice(), 345);
    const auto taken = Taken();
    EXPECT_EQ(std::count_if(taken.begin(), taken.end(),
                            [](const sim::SeenFrame& f) {
                                return f.command == kRead && f.group == 9 &&
                                       f.channel == kRecordVersion;
                            }),
              1);
}

// ---------------------------------------------------------------------------
// Edits a closing link had not delivered
// ---------------------------------------------------------------------------

enum class LinkEnd { Lost, Abnormal, Removed, Disconnected };

void PrintTo(LinkEnd end, std::ostream* os) {
    static const char* const kNames[] = {"Lost", "Abnormal", "Removed", "Disconnected"};
    *os << kNames[static_cast<int>(end)];
}

std::string LinkEndName(const ::testing::TestParamInfo<LinkEnd>& info) {
    return ::testing::PrintToString(info.param);
}

class ClosingLinkTest : public UnsentChangesTest {
protected:
    static constexpr const char* kPath = "/dev/hidraw3";

    // The device stops answering and storing what it sees; the status
    // request in flight, if any, stays the queue's head.
    void SilenceDevice() {
        device.SetSilent(true);
        silencedAt = device.Seen().size();
    }
    // Edits while the queue holds a head the device will never answer: a
    // band of output 2 the poller cannot take yet (a mark in the model) and
    // record 8, queued by its command.
    void EditBehindAnUnansweredHead() {
        WithDeviceLock([&] {
            data->GetOut(2)->GetFilter(5)->SetGainCode(345);
            g_DeviceRecords.SetNoiseLevel(0x33);
            session->Edits().SendCommand(kRecordSourceSetup, 0);
        });
        ASSERT_EQ(g_UnsentEdits.load(), 0); // made while the device's data was in step
    }
    void EndLink(LinkEnd how) {
        switch (how) {
        case LinkEnd::Lost:
            ASSERT_TRUE(PumpUntil([&] { return !session->Link().IsConnected(); }));
            break;
        case LinkEnd::Abnormal:
            SessionSeam(*session).Life().OnDeviceAbnormal();
            break;
        case LinkEnd::Removed:
            hid.Unplug(kPath);
            SessionSeam(*session).OnUsbDeviceChange({HotplugEvent::Removal, kPath});
            break;
        case LinkEnd::Disconnected:
            Seam(*session).Closer().Disconnect();
            break;
        }
        ASSERT_FALSE(session->Link().IsConnected());
    }
    // The device is back and answers; until its data is loaded.
    // What the closed link's worker posted meanwhile (a lost link, once the
    // silence outlasts the reply limit) may still wait in the queue.
    void ConnectAgain(LinkEnd how) {
        device.SetSilent(false);
        if (how == LinkEnd::Removed) PlugUsb();
        reconnectedAt = device.Seen().size();
        const int loads = host.loads;
        Seam(*session).Opener().FirstConnect();
        ASSERT_TRUE(PumpUntil([&] {
            return host.loads > loads && g_DeviceSynced.load() && !g_TransferRunning.load();
        }));
    }

    size_t silencedAt = 0;
    size_t reconnectedAt = 0;
};

class EditsLeftByAClosingLinkTest : public ClosingLinkTest,
                                    public ::testing::WithParamInterface<LinkEnd> {};

TEST_P(EditsLeftByAClosingLinkTest, AreAskedAboutAtTheNextConnectionAndYesDeliversThem) {
    ConnectUsb();
    SilenceDevice();
    EditBehindAnUnansweredHead();
    const ItemRecord band = WithDeviceLock([&] { return data->GetOut(2)->GetEq().PackBand(5); });
    EndLink(GetParam());
    EXPECT_EQ(data->GetOut(2)->GetFilter(5)->GetGainCode(), 345);

    host.ask = [] { return true; };
    ConnectAgain(GetParam());
    EXPECT_EQ(Questions(), 1);
    const auto image = device.Image();
    EXPECT_TRUE(std::equal(band.begin(), band.end(), image.begin() + static_cast<long>(kBand)));
    EXPECT_EQ(device.Record(8)[5], 0x33);
    EXPECT_FALSE(Seam(*session).Backlog().DeviceReportsMustWait());
}

// Reads, the status request and a stored preset's read (with the master
// muted for it) are no edits; nor is an edit the device has answered.
TEST_P(EditsLeftByAClosingLinkTest, WithNothingButReadsPendingTheNextConnectionAsksNothing) {
    ConnectUsb();
    WithDeviceLock([&] { data->GetOut(2)->GetFilter(5)->SetGainCode(345); });
    // Answered, and so is the name the edit makes "Custom".
    ASSERT_TRUE(PumpUntil([&] {
        return BandOnDevice() == 345 && host.renames > 0 &&
               !data->Requests().IsAsked(SendRequest::Name);
    }));
    const size_t named = device.Seen().size();
    ASSERT_TRUE(PumpUntil([&] { return device.Seen().size() > named + 1; }));
    SilenceDevice();
    ASSERT_TRUE(PumpUntil([&] { return device.Seen().size() > silencedAt; })); // a status request
    Seam(*session).Transfers().LoadDevicePreset(2);
    EndLink(GetParam());

    ConnectAgain(GetParam());
    EXPECT_EQ(Questions(), 0);
    const auto taken = Taken(reconnectedAt);
    const auto reads = ConnectReads();
    ASSERT_EQ(taken.size(), reads.size());
    for (size_t i = 0; i < reads.size(); ++i)
        EXPECT_EQ(taken[i].raw, reads[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(EveryEnd, EditsLeftByAClosingLinkTest,
                         ::testing::Values(LinkEnd::Lost, LinkEnd::Abnormal, LinkEnd::Removed,
                                           LinkEnd::Disconnected),
                         LinkEndName);

// A block of the current data still queued counts by itself, without a
// mark in the model.
TEST_F(ClosingLinkTest, AQueuedBlockCountsAsAnEdit) {
    ConnectUsb();
    SilenceDevice();
    Seam(*session).Transfers().SendOutputBlock(4);
    EXPECT_FALSE(data->HasPendingChanges());
    EndLink(LinkEnd::Disconnected);
    ConnectAgain(LinkEnd::Disconnected);
    EXPECT_EQ(Questions(), 1);
}

} // namespace
