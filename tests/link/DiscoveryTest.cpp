// Finding the device among the HID interfaces, devices held by other copies
// of the program, hot-plug, and the report layout against hidapi's.
#include "link/LinkWorker.h"
#include "link/UsbLink.h"
#include "tests/link/LinkTestSupport.h"
#include "tools/sim/SimDevice.h"
#include "tools/sim/SimServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// What the view does on hot-plug, recorded.
class UsbHostDouble : public IUsbHost {
public:
    // The hot-plug handling asks this first: with connected set true, an arrival of a matching
    // device leaves no call in the record.
    bool IsConnected() override { return connected; }
    // Records the path and reports success without opening anything, so the tests can check which
    // path a hot-plug arrival picked.
    bool ConnectUsbPath(const std::string& path) override {
        calls.push_back("connect " + path);
        return true;
    }
    void CloseLinkOnDeviceRemoval() override { calls.push_back("close"); }
    void ShowUsbFailureUnlessUpdating() override { calls.push_back("failure"); }
    // Hands back whatever step a test set; the removal cases drive codes 0, 54 and 255 through it
    // to choose between closing the link and keeping it.
    int FirmwareStepWritten() override { return firmwareStep; }
    bool connected = false;
    int firmwareStep = 0;
    std::vector<std::string> calls;
};

// A mark left by a copy of the program that has ended.
std::string DeadCopysMark() {
    // The child ends at once, so its pid belongs to no running process when the mark is read.
    const pid_t child = fork();
    // _exit ends the child without running exit handlers or flushing stdio buffers copied from the
    // test process.
    if (child == 0) _exit(0);
    int status = 0;
    // Reaping the child removes its zombie, so the pid in the mark no longer names any process.
    waitpid(child, &status, 0);
    return std::to_string(child) + ":12345";
}

// A mark of another copy that still runs (the process that started the tests).
std::string LiveCopysMark() {
    // A bare pid with no suffix; the parent runs for as long as the tests do, so this mark counts
    // as held.
    return std::to_string(getppid());
}

class DiscoveryTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        // The link keeps its state in globals such as g_UsbDevicePath and g_UsbLinkUp, so each
        // test starts and ends with them cleared.
        ResetLinkGlobals();
        // Sends the link's hot-plug reactions into the recorder rather than to a real view.
        usb.SetHost(&host);
    }
    void TearDown() override {
        ResetLinkGlobals();
        ModelTest::TearDown();
    }

    sim::SimDevice first, second;
    sim::SimHidBackend backend;
    CMemorySettingsGroup marks;
    // Declared after backend and marks, so both are built before the link that takes them.
    CUsbLink usb{backend, marks};
    UsbHostDouble host;
};

TEST_F(DiscoveryTest, OnlyTheDspsInterfacesAreListed) {
    // Plugged with ids of its own rather than the simulator's defaults.
    backend.Plug("/dev/hidraw0", nullptr, 0x046D, 0xC52B, 0x1200); // a keyboard receiver
    backend.Plug("/dev/hidraw1", &first);
    backend.Plug("/dev/hidraw2", &second, 0x0483, 0x5750, 0x0100); // another release
    backend.Plug("/dev/hidraw3", &second, 0x0483, 0x5751, 0x0200);
    // Only hidraw1 carries the default ids; both of second's interfaces use other ids, so neither
    // is counted.
    EXPECT_EQ(usb.EnumerateUsbDevices(), 1);
    EXPECT_THAT(usb.FoundUsbPaths(), ElementsAre("/dev/hidraw1"));
}

TEST_F(DiscoveryTest, OneDeviceIsOpenedAndMarked) {
    backend.Plug("/dev/hidraw1", &first);
    ASSERT_TRUE(usb.OpenUsbDevice());
    EXPECT_EQ(g_UsbDevicePath, "/dev/hidraw1");
    EXPECT_EQ(g_ConnectionKind.load(), 1);
    EXPECT_EQ(g_UsbLinkUp.load(), 1);
    EXPECT_TRUE(usb.IsOpen());
    EXPECT_EQ(marks.Value("/dev/hidraw1"), OwnProcessMark());
    usb.UnmarkUsbDevice();
    EXPECT_THAT(marks.Keys(), IsEmpty());
}

TEST_F(DiscoveryTest, TwoCopiesShareTwoDevices) {
    backend.Plug("/dev/hidraw1", &first);
    backend.Plug("/dev/hidraw2", &second);
    // Another running copy holds hidraw1, so the choice must fall on hidraw2.
    marks.SetValue("/dev/hidraw1", LiveCopysMark());
    ASSERT_TRUE(usb.OpenUsbDevice());
    EXPECT_EQ(g_UsbDevicePath, "/dev/hidraw2");
    // Letting its own device go leaves the other copy's mark alone.
    usb.UnmarkUsbDevice();
    // The first unmark dropped hidraw2's mark; pointing the path at hidraw1 checks that unmarking
    // looks at who owns the mark, not only at the path.
    g_UsbDevicePath = "/dev/hidraw1";
    usb.UnmarkUsbDevice();
    EXPECT_THAT(marks.Keys(), ElementsAre("/dev/hidraw1"));
}

TEST_F(DiscoveryTest, TwoCopiesAndOneDevice) {
    backend.Plug("/dev/hidraw1", &first);
    marks.SetValue("/dev/hidraw1", LiveCopysMark());
    EXPECT_FALSE(usb.ChooseUsbDevice());
    // With the only device held, opening fails and leaves no path, connection kind or open handle
    // behind.
    EXPECT_FALSE(usb.OpenUsbDevice());
    EXPECT_TRUE(g_UsbDevicePath.empty());
    EXPECT_EQ(g_ConnectionKind.load(), 0);
    EXPECT_FALSE(usb.IsOpen());
}

TEST_F(DiscoveryTest, ADeadCopysMarkDoesNotBlockTheDevice) {
    backend.Plug("/dev/hidraw1", &first);
    // Four marks that must each count as free: a reaped pid, zero, text that is no pid, and this
    // process's pid with another suffix; streaming the mark names the one that fails.
    for (const std::string& mark :
         {DeadCopysMark(), std::string("0"), std::string("garbage"),
          std::to_string(getpid()) + ":1"}) { // our pid, but another start
        marks.SetValue("/dev/hidraw1", mark);
        EXPECT_TRUE(usb.IsUsbPathFree("/dev/hidraw1")) << mark;
    }
    ASSERT_TRUE(usb.OpenUsbDevice());
    EXPECT_EQ(marks.Value("/dev/hidraw1"), OwnProcessMark());
    // Once this copy has marked the path, it is no longer free even to this copy.
    EXPECT_FALSE(usb.IsUsbPathFree("/dev/hidraw1"));
}

TEST_F(DiscoveryTest, NoDeviceAtAllDropsEveryMark) {
    marks.SetValue("/dev/hidraw7", LiveCopysMark());
    // With nothing plugged, enumeration drops even a live copy's mark.
    EXPECT_EQ(usb.EnumerateUsbDevices(), 0);
    EXPECT_THAT(marks.Keys(), IsEmpty());
}

TEST_F(DiscoveryTest, APermissionProblemIsSaidInWords) {
    backend.Plug("/dev/hidraw1", &first);
    backend.DenyPermission("/dev/hidraw1");
    EXPECT_FALSE(usb.OpenUsbDevice());
    EXPECT_EQ(usb.LastOpenError(), HidOpenError::Permission);
    EXPECT_THAT(usb.UsbFailureText(), ::testing::HasSubstr("permission"));
    // Language flag 1 selects the cn texts, so the permission message must come back in that
    // language.
    g_LanguageFlag = 1;
    EXPECT_STREQ(usb.UsbFailureText(), g_UsbPermissionText.cn);
    backend.DenyPermission("/dev/hidraw1", false);
    ASSERT_TRUE(usb.OpenUsbDevice());
    // After a successful open the permission text is gone, and the general failure text is shown
    // again.
    EXPECT_STREQ(usb.UsbFailureText(), g_UsbFailText.cn);
}

TEST_F(DiscoveryTest, ReportsKeepTheirIdAgainstHidapisLayout) {
    backend.Plug("/dev/hidraw1", &first);
    ASSERT_TRUE(usb.OpenUsbDevice());
    auto packet = ToSendData(BuildSystemReadPacket(4, 0));
    // One system-read request for record 4 fits in a single report.
    uint8_t report[kHidReportSize];
    ASSERT_EQ(packet->NextChunk(report), 1);
    ASSERT_EQ(usb.WriteReport(report), kHidReportSize);
    uint8_t in[kHidReportSize];
    // Filling with 0xFF means the zero found at byte 0 must have been written by the read.
    std::fill(std::begin(in), std::end(in), 0xFF);
    // The read returns the data size, not the full report size, yet byte 0 still holds the report
    // id.
    ASSERT_EQ(usb.ReadReport(in, 100), kHidDataSize);
    // Report id at 0, the reply's sync from byte 1 on.
    EXPECT_EQ(Bytes(in, 6), Hex("00 6B 6B 6B EE 53"));
    EXPECT_EQ(in[9], 4) << "the record number is echoed";
    // With a zero timeout and no reply waiting, nothing is read.
    EXPECT_EQ(usb.ReadReport(in, 0), 0);
}

// ---------------------------------------------------------------------------
// Hot-plug
// ---------------------------------------------------------------------------

TEST_F(DiscoveryTest, ArrivalConnectsOnlyWhenIdleAndMatching) {
    backend.Plug("/dev/hidraw1", &first);
    backend.Plug("/dev/hidraw0", nullptr, 0x046D, 0xC52B, 0x1200);
    // Each arrival below fails one condition in turn: a foreign device, an update retry running, a
    // link already up; only the last one meets them all.
    usb.OnDeviceChange({HotplugEvent::Arrival, "/dev/hidraw0"});
    EXPECT_THAT(host.calls, IsEmpty());
    g_StateFlags[kFlagUpdateRetryRunning] = 1; // the firmware update dialog is retrying
    usb.OnDeviceChange({HotplugEvent::Arrival, "/dev/hidraw1"});
    EXPECT_THAT(host.calls, IsEmpty());
    g_StateFlags[kFlagUpdateRetryRunning] = 0;
    host.connected = true;
    usb.OnDeviceChange({HotplugEvent::Arrival, "/dev/hidraw1"});
    EXPECT_THAT(host.calls, IsEmpty());
    host.connected = false;
    usb.OnDeviceChange({HotplugEvent::Arrival, "/dev/hidraw1"});
    EXPECT_THAT(host.calls, ElementsAre("connect /dev/hidraw1"));
}

TEST_F(DiscoveryTest, RemovingAnUnrelatedDeviceKeepsTheLink) {
    backend.Plug("/dev/hidraw0", nullptr, 0x046D, 0xC52B, 0x1200);
    backend.Plug("/dev/hidraw1", &first);
    backend.Plug("/dev/hidraw2", &second);
    ASSERT_TRUE(usb.OpenUsbDevice());
    host.connected = true;
    const std::string linked = g_UsbDevicePath;
    // Which of the two devices gets opened is not fixed, so the test works out both paths from the
    // one that was chosen.
    const std::string other = linked == "/dev/hidraw1" ? "/dev/hidraw2" : "/dev/hidraw1";

    // A worker exchanging with the device the whole time.
    AdaptersDouble adapters;
    PingerDouble pinger;
    RecordingView view;
    CNetworkTransport net(adapters, pinger, view, FastTimings());
    CCommandEngine cmd(&view);
    PollerDouble poller;
    cmd.SetNotifyWnd(&view);
    CLinkWorker worker(cmd, usb, net, poller, view, FastTimings());
    worker.StartIo();
    ASSERT_TRUE(view.WaitFor(WM_DEVICE_STATUS));

    backend.Unplug("/dev/hidraw0");
    usb.OnDeviceChange({HotplugEvent::Removal, "/dev/hidraw0"});
    backend.Unplug(other);
    usb.OnDeviceChange({HotplugEvent::Removal, other});
    EXPECT_THAT(usb.FoundUsbPaths(), ElementsAre(linked));
    EXPECT_TRUE(usb.IsOpen());
    EXPECT_EQ(g_UsbLinkUp.load(), 1);
    sim::SimDevice& device = linked == "/dev/hidraw1" ? first : second;
    const size_t before = device.FrameCount();
    // Three more frames after the removals show the worker is still exchanging data with the
    // linked device.
    EXPECT_TRUE(Eventually([&] { return device.FrameCount() >= before + 3; }));
    EXPECT_EQ(view.Count(WM_LINK_LOST), 0);
    EXPECT_THAT(host.calls, IsEmpty());
    // Stops the worker before the network probe.
    worker.StopIo(true);
    net.StopProbe(false);
}

TEST_F(DiscoveryTest, RemovingTheLinkedDevice) {
    struct Case {
        int firmwareCode;
        std::vector<std::string> calls;
        bool pathKept;
    } cases[] = {
        {0, {"close", "failure"}, false},
        {54, {}, true},  // restarting into its boot loader during an update
        {255, {}, true}, // the boot-entry burst
    };
    for (const Case& c : cases) {
        // The fixture is reused across cases, so globals, the recorder and, at the end, the handle
        // and marks are reset on each pass.
        ResetLinkGlobals();
        host.calls.clear();
        backend.Plug("/dev/hidraw1", &first);
        ASSERT_TRUE(usb.OpenUsbDevice());
        host.connected = true;
        host.firmwareStep = c.firmwareCode;
        backend.Unplug("/dev/hidraw1");
        // The path arrives in upper case, and code 0 still expects close and failure, so the match
        // with the linked path ignores case.
        usb.OnDeviceChange({HotplugEvent::Removal, "/DEV/HIDRAW1"});
        EXPECT_EQ(host.calls, c.calls) << c.firmwareCode;
        EXPECT_EQ(g_UsbDevicePath.empty(), !c.pathKept) << c.firmwareCode;
        // Only code 255 leaves the link marked up; code 54 keeps the path but drops the link.
        EXPECT_EQ(g_UsbLinkUp.load(), c.firmwareCode == 255 ? 1 : 0) << c.firmwareCode;
        if (!c.pathKept) {
            EXPECT_THAT(marks.Keys(), IsEmpty());
        }
        usb.CloseHidDevice();
        marks.Clear();
    }
}

TEST_F(DiscoveryTest, HotplugEventsReachTheLinkThroughTheMonitor) {
    backend.Plug("/dev/hidraw1", &first);
    CUdevMonitor monitor([this](const HotplugEvent& e) { usb.OnDeviceChange(e); });
    // No udev daemon runs here: the monitor may or may not start, and stops
    // either way (its thread waits for udev without end until the stop wakes it).
    monitor.Start();
    // Delivering the event directly keeps the test independent of whether udev ever reports
    // anything.
    monitor.Deliver({HotplugEvent::Arrival, "/dev/hidraw1"});
    EXPECT_THAT(host.calls, ElementsAre("connect /dev/hidraw1"));
    monitor.Stop();
}

} // namespace
