// The TCP transport, the device address, the subnet test, ping and the
// reachability probe. Traffic goes to 127.0.0.1 only.
#include "tests/link/LinkTestSupport.h"
#include "tools/sim/SimDevice.h"
#include "tools/sim/SimServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <sys/stat.h>

namespace {

class NetTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ResetLinkGlobals();
        ASSERT_TRUE(server.Start(0));
        g_DeviceIpAddress = "127.0.0.1";
        net.SetDevicePort(server.Port());
    }
    void TearDown() override {
        net.StopProbe(false);
        server.Stop();
        ResetLinkGlobals();
        ModelTest::TearDown();
    }

    sim::SimDevice device;
    sim::SimTcpServer server{device};
    AdaptersDouble adapters;
    PingerDouble pinger;
    RecordingView view;
    CNetworkTransport net{adapters, pinger, view, FastTimings()};
};

// The device's address as a network transport takes it.
class DeviceAddress : public ::testing::Test {
protected:
    AdaptersDouble adapters;
    PingerDouble pinger;
    RecordingView view;
    CNetworkTransport net{adapters, pinger, view, FastTimings()};
};

TEST_F(DeviceAddress, HostOrHostAndPort) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        int port;
    } cases[] = {
        {"127.0.0.1", true, "127.0.0.1", 8899},
        {"127.0.0.1:9000", true, "127.0.0.1", 9000},
        {"localhost:1234", true, "127.0.0.1", 1234},
        {"127.0.0.1:", false, "", 0},
        {":8899", false, "", 0},
        {"127.0.0.1:0", false, "", 0},
        {"127.0.0.1:70000", false, "", 0},
        {"127.0.0.1:12a", false, "", 0},
        {"-c9", false, "", 0},
        {"", false, "", 0},
    };
    for (const Case& c : cases) {
        DeviceEndpoint ep{"unchanged", 1};
        EXPECT_EQ(ParseDeviceAddress(c.text, ep), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(ep.host, c.host) << c.text;
            EXPECT_EQ(ep.port, c.port) << c.text;
        } else {
            EXPECT_EQ(ep.host, "unchanged") << c.text;
        }
    }
}

TEST_F(DeviceAddress, TheEnvironmentReplacesTheFactoryAddress) {
    unsetenv("LUMARA_DEVICE_ADDRESS");
    net.ResetDeviceAddress();
    EXPECT_EQ(::DeviceAddress(), g_DefaultDeviceAddress);
    EXPECT_EQ(net.DevicePort(), 8899);
    setenv("LUMARA_DEVICE_ADDRESS", "127.0.0.1:4242", 1);
    net.ResetDeviceAddress();
    EXPECT_EQ(::DeviceAddress(), "127.0.0.1");
    EXPECT_EQ(net.DevicePort(), 4242);
    unsetenv("LUMARA_DEVICE_ADDRESS");
}

// A malformed address is not dropped silently: one line on stderr names the
// variable, what it takes and the address used instead, the factory one.
TEST_F(DeviceAddress, AMalformedEnvironmentSaysSoAndKeepsTheFactoryAddress) {
    const std::string fallback = "using " + std::string(g_DefaultDeviceAddress) + ":" +
                                 std::to_string(kDefaultDevicePort) + ".\n";
    for (const char* text : {"127.0.0.1:", ":8899", "127.0.0.1:99999", "127.0.0.1:12a", "-c9"}) {
        setenv("LUMARA_DEVICE_ADDRESS", "127.0.0.1:4242", 1);
        net.ResetDeviceAddress();
        setenv("LUMARA_DEVICE_ADDRESS", text, 1);
        testing::internal::CaptureStderr();
        net.ResetDeviceAddress();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(::DeviceAddress(), g_DefaultDeviceAddress) << text;
        EXPECT_EQ(net.DevicePort(), kDefaultDevicePort) << text;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_THAT(said,
                    testing::HasSubstr("LUMARA_DEVICE_ADDRESS \"" + std::string(text) + "\""));
        EXPECT_THAT(said, testing::HasSubstr("HOST:PORT"));
        EXPECT_THAT(said, testing::HasSubstr("1 to 65535"));
        EXPECT_THAT(said, testing::HasSubstr(fallback));
    }
    // A good one, and none at all, say nothing.
    for (const char* text : {"127.0.0.1:4242", ""}) {
        setenv("LUMARA_DEVICE_ADDRESS", text, 1);
        testing::internal::CaptureStderr();
        net.ResetDeviceAddress();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << text;
    }
    unsetenv("LUMARA_DEVICE_ADDRESS");
}

TEST(Subnet, OctetsUnderFullMaskBytesMustMatch) {
    struct Case {
        NetAdapter adapter;
        const char* device;
        bool passes;
    } cases[] = {
        {{"198.51.100.7", "255.255.255.0"}, "198.51.100.254", true},
        {{"198.51.100.7", "255.255.255.0"}, "198.51.101.254", false},
        {{"198.51.100.7", "255.255.0.0"}, "198.51.101.254", true},
        {{"198.51.100.7", "255.255.254.0"},
         "198.51.101.254",
         true}, // partial mask bytes are not compared
        {{"198.51.100.7", "0.0.0.0"}, "198.51.100.254", false},
        {{"127.0.0.1", "255.0.0.0"}, "127.0.0.1", true},
        {{"garbage", "255.255.255.0"}, "198.51.100.254", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AdapterReachesDevice(c.adapter, c.device), c.passes)
            << c.adapter.address << "/" << c.adapter.mask << " " << c.device;
}

TEST(Subnet, TheSystemListsTheLoopbackAdapter) {
    CSystemAdapters adapters;
    bool loopback = false;
    for (const NetAdapter& a : adapters.List())
        loopback = loopback || AdapterReachesDevice(a, "127.0.0.1");
    EXPECT_TRUE(loopback);
}

// ---------------------------------------------------------------------------
// The system's ping, played by small scripts (no packet leaves the machine)
// ---------------------------------------------------------------------------

class PingTest : public ::testing::Test {
protected:
    std::string Script(const std::string& body) {
        const std::string path = dir_ + "/ping-" + std::to_string(counter_++);
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        chmod(path.c_str(), 0755);
        return path;
    }
    void SetUp() override {
        char tmpl[] = "/tmp/lumara-ping-XXXXXX";
        dir_ = mkdtemp(tmpl);
    }
    void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }
    std::string dir_;
    int counter_ = 0;
};

TEST_F(PingTest, AnAnswerShowsItsTtl) {
    const std::string args = dir_ + "/args";
    CSystemPinger answering(
        Script("echo \"$@\" > " + args +
               "\necho '64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.05 ms'"));
    EXPECT_TRUE(answering.Ping("127.0.0.1", 3000, {}));
    std::string line;
    std::getline(std::ifstream(args), line);
    EXPECT_EQ(line, "-c 1 -W 3 127.0.0.1");
    CSystemPinger unreachable(
        Script("echo 'From 127.0.0.1 icmp_seq=1 Destination Host Unreachable'; exit 1"));
    EXPECT_FALSE(unreachable.Ping("127.0.0.1", 3000, {}));
    CSystemPinger missing(dir_ + "/no-such-ping");
    EXPECT_FALSE(missing.Ping("127.0.0.1", 3000, {}));
    EXPECT_FALSE(answering.Ping("-f", 3000, {})) << "an address never becomes an option";
}

// The ping never ends by itself (it outlasts the test): only its time-out,
// or a cancel once it runs, can end it.
TEST_F(PingTest, APingThatDoesNotEndInTimeIsKilled) {
    const std::string started = dir_ + "/started";
    CSystemPinger hanging(Script("echo 'ttl=64'; : > " + started + "; exec sleep 600"));
    EXPECT_FALSE(hanging.Ping("127.0.0.1", 200, {}));
    std::remove(started.c_str());
    std::atomic<bool> cancel{false};
    std::thread stopper([&] {
        EXPECT_TRUE(Eventually([&] { return std::ifstream(started).good(); }));
        cancel = true;
    });
    EXPECT_FALSE(hanging.Ping("127.0.0.1", kOutlastsTheTest, [&] { return cancel.load(); }));
    stopper.join();
}

// ---------------------------------------------------------------------------
// Socket
// ---------------------------------------------------------------------------

TEST_F(NetTest, ConnectAndExchange) {
    net.SetReachable(true);
    ASSERT_TRUE(net.Connect());
    EXPECT_EQ(pinger.LastAddress(), "127.0.0.1");
    auto request = BuildSystemReadPacket(4, 0);
    ASSERT_TRUE(net.Send(request->GetData(), request->GetLength()));
    // A receive whose time-out ends before the reply came (a loaded machine)
    // is no failure: the next one takes it, in whatever pieces it comes.
    std::vector<uint8_t> reply;
    int got = kNetTimedOut;
    ASSERT_TRUE(Eventually([&] {
        int count = 0;
        got = net.Receive(count);
        if (count > 0) reply.insert(reply.end(), net.Received(), net.Received() + count);
        return (got != kNetTimedOut && count <= 0) || reply.size() >= 11 + 16;
    }));
    ASSERT_GE(reply.size(), 11u + 16) << "the receive ended with " << got;
    EXPECT_EQ(std::string(reply.begin() + 14, reply.begin() + 25), "VELK-FV1.00");
}

TEST_F(NetTest, ConnectNeedsAReachableModuleAndAnAnsweredPing) {
    EXPECT_FALSE(net.Connect()) << "not reachable";
    net.SetReachable(true);
    pinger.answers = false;
    EXPECT_FALSE(net.Connect()) << "no answer to the ping";
    EXPECT_EQ(server.Connections(), 0);
    pinger.answers = true;
    net.SetDevicePort(1); // nothing listens there
    EXPECT_FALSE(net.Connect());
    EXPECT_FALSE(net.IsOpen());
}

TEST_F(NetTest, ReceiveTellsTimeOutFromAClosedConnection) {
    net.SetReachable(true);
    ASSERT_TRUE(net.Connect());
    int count = 0;
    EXPECT_EQ(net.Receive(count), kNetTimedOut);
    EXPECT_EQ(count, -1);
    // The module closes the connection at the next frame it gets. A receive
    // that times out before it has (a loaded machine) is no failure: the next
    // one sees the close. The module holds the close until a receive has
    // timed out, so that the test meets that case every time.
    std::atomic<bool> timedOut{false};
    device.WhenFrameTaken([](const sim::SeenFrame&) { return true; },
                          [&] { EXPECT_TRUE(Eventually([&] { return timedOut.load(); })); });
    device.DropConnectionNext();
    auto request = BuildSystemReadPacket(2, 0);
    ASSERT_TRUE(net.Send(request->GetData(), request->GetLength()));
    int got = kNetTimedOut;
    ASSERT_TRUE(Eventually([&] {
        got = net.Receive(count);
        timedOut = timedOut || got == kNetTimedOut;
        return got != kNetTimedOut;
    }));
    EXPECT_TRUE(timedOut);
    EXPECT_EQ(got, kNetClosed);
}

// A firmware step sets a long receive time-out for its connection; the
// connection after it waits the link's own again.
TEST_F(NetTest, ANewConnectionWaitsTheLinksOwnReceiveTimeOut) {
    net.SetReachable(true);
    ASSERT_TRUE(net.Connect());
    // The step's time-out outlasts the test: only the link's own ends the receive.
    ASSERT_TRUE(net.SetReceiveTimeout(kOutlastsTheTest));
    ASSERT_TRUE(net.Connect());
    int count = 0;
    EXPECT_EQ(net.Receive(count), kNetTimedOut);
}

TEST_F(NetTest, CloseTwiceIsHarmless) {
    net.SetReachable(true);
    ASSERT_TRUE(net.Connect());
    EXPECT_TRUE(net.Close());
    EXPECT_TRUE(net.Close());
    EXPECT_FALSE(net.IsOpen());
    EXPECT_FALSE(net.Send(reinterpret_cast<const uint8_t*>("x"), 1));
    int count = 0;
    EXPECT_EQ(net.Receive(count), kNetClosed);
    EXPECT_FALSE(net.SetReceiveTimeout(100));
}

// ---------------------------------------------------------------------------
// Probe
// ---------------------------------------------------------------------------

TEST_F(NetTest, ProbeStepWithoutTheModulesSubnetPingsNothing) {
    adapters.Set({{"203.0.113.3", "255.255.255.0"}});
    net.SetReachable(true);
    std::atomic<bool> running{true};
    EXPECT_EQ(net.WatchLink(running), 0);
    EXPECT_FALSE(net.IsReachable());
    EXPECT_EQ(pinger.calls.load(), 0);
    EXPECT_EQ(view.Count(WM_NET_REACHABLE), 0);
}

TEST_F(NetTest, ProbeStepReportsAReachableModuleOnce) {
    std::atomic<bool> running{true};
    pinger.answers = false;
    EXPECT_EQ(net.WatchLink(running), 0);
    EXPECT_EQ(view.Count(WM_NET_REACHABLE), 0);
    pinger.answers = true;
    EXPECT_EQ(net.WatchLink(running), 1);
    EXPECT_EQ(net.WatchLink(running), 1);
    EXPECT_EQ(pinger.calls.load(), 2) << "once reachable, no further ping";
    EXPECT_EQ(view.Count(WM_NET_REACHABLE), 1);
}

// The view connects when it hears of the module, and connecting asks for
// the reachable flag: it must already be set then.
TEST_F(NetTest, TheModuleCountsAsReachableBeforeTheViewHearsOfIt) {
    struct Checking : IViewNotify {
        CNetworkTransport* net = nullptr;
        int reachableAtPost = -1;
        void Post(unsigned msg, WPARAM, LPARAM) override {
            if (msg == WM_NET_REACHABLE) reachableAtPost = net->IsReachable() ? 1 : 0;
        }
        LRESULT Send(unsigned, WPARAM, LPARAM) override { return 0; }
    } checking;
    CNetworkTransport probed{adapters, pinger, checking, FastTimings()};
    g_DeviceIpAddress = "127.0.0.1"; // a new transport starts at the default address
    checking.net = &probed;
    std::atomic<bool> running{true};
    EXPECT_EQ(probed.WatchLink(running), 1);
    EXPECT_EQ(checking.reachableAtPost, 1);
}

// The module restarts after an update: the probe waits a while before it
// says the module is back, and the update's end is then taken back.
TEST_F(NetTest, AfterAFirmwareUpdateTheFirstAnswerClearsItsFlag) {
    struct Ended : IFirmwareEnd {
        bool UpdateEnded() const override { return ended.load(); }
        void ClearUpdateEnded() override { ended = false; }
        std::atomic<bool> ended{true};
    } update;
    net.SetFirmwareEnd(&update);
    std::atomic<bool> running{true};
    EXPECT_EQ(net.WatchLink(running), 1);
    EXPECT_FALSE(update.ended.load());
    EXPECT_EQ(view.Count(WM_NET_REACHABLE), 1);
    net.SetFirmwareEnd(nullptr);
}

// A pass of the probe stores only what it learns: a word given while its
// ping finds nothing is newer and stands (here the module said reachable,
// as the tests that connect over the network say it beside the probe).
TEST_F(NetTest, AWordGivenWhileTheProbePingsStands) {
    pinger.answers = false;
    net.SetReachable(false);
    pinger.during = [&] { net.SetReachable(true); };
    std::atomic<bool> running{true};
    EXPECT_EQ(net.WatchLink(running), 0);
    pinger.during = nullptr;
    EXPECT_TRUE(net.IsReachable());
    EXPECT_EQ(view.Count(WM_NET_REACHABLE), 0);
}

TEST_F(NetTest, TheProbeRunsOnItsTimerUntilStopped) {
    net.StartProbe();
    ASSERT_TRUE(view.WaitFor(WM_NET_REACHABLE));
    EXPECT_TRUE(Eventually([&] { return net.IsReachable(); }));
    net.StopProbe(true);
    net.SetReachable(false);
    pinger.answers = false;
    const int calls = pinger.calls.load();
    // Its thread comes to rest, where no tick comes until it is started again.
    ASSERT_TRUE(Eventually([&] { return net.IsProbeResting(); }));
    EXPECT_EQ(pinger.calls.load(), calls) << "a tick after the stop";
    net.StartProbe(); // the thread was kept
    EXPECT_TRUE(Eventually([&] { return pinger.calls.load() > calls; }));
}

} // namespace
