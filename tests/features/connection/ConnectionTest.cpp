// The main view against the simulated device: connecting at start, the
// version check, the reads in order, the device's data shown, edits reaching
// the device, the device's own changes taken over, a lost link, an abnormal
// device, the connect button with its popups, USB arrival and removal, and
// the command senders.
#include "app/ShellMessages.h"
#include "controls/GradientProgressCtrl.h"
#include "controls/NumEdit.h"
#include "controls/StateButton.h"
#include "features/outputs/MasterStrip.h"
#include "model/FrameBuilder.h"
#include "model/ModelLock.h"
#include "model/PresetModel.h"
#include "model/SpeakerTypes.h"
#include "pages/output/OutputControls.h"
#include "pages/output/OutputPage.h"
#include "tests/app/DeviceTestSupport.h"
#include "tests/app/ViewSeam.h"
#include "tests/link/MasterDoors.h"
#include "tests/link/SessionSeam.h"

#include <QFocusEvent>

#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <tuple>

using ::testing::ElementsAreArray;

namespace {

constexpr uint8_t kRead = 0xA2;
constexpr uint8_t kWrite = 0xA1;

// ---------------------------------------------------------------------------
// Connecting and the device's data
// ---------------------------------------------------------------------------

TEST_F(DeviceTest, AtStartItConnectsReadsInOrderAndShowsTheDevicesData) {
    // Not the factory data: a named preset and another output map than the
    // program's defaults, so that what is shown can only come from the device.
    DeviceRunsPreset1();
    // Marks in the device's data that the program must show.
    device.SetImageBytes(kOutputBlockOffset + 3 * kOutputBlockSize + 5 * kItemSize + 2,
                         {0xBC, 0x02}); // band 5 +10 dB
    Start();
    ASSERT_TRUE(PumpUntil([this] { return DataShown(view); }));

    // What the device took in, byte for byte: the quick reads, the version
    // accepted, the full reads (the transfer marker last), the current
    // preset's blocks, then the name the output map's handler sends back
    // twice (one per half).
    std::vector<std::vector<uint8_t>> expected = {RequestFrame(kRead, 0, 9, 204, 0),
                                                  RequestFrame(kRead, 0, 9, 4, 0)};
    for (int slot = 1; slot <= 6; ++slot)
        expected.push_back(RequestFrame(kRead, slot, 9, 0, 0));
    for (int record : {0, 52, 2, 5, 6, 7, 8, 9, 97})
        expected.push_back(RequestFrame(kRead, 0, 9, record, 0));
    for (int in = 0; in < 4; ++in)
        expected.push_back(RequestFrame(kRead, 0, 3, in, 0x77));
    for (int out = 0; out < 12; ++out)
        expected.push_back(RequestFrame(kRead, 0, 4, out, 0x77));
    ASSERT_TRUE(
        PumpUntil([&] { return WithoutStatus(device.Seen()).size() >= expected.size() + 2; }));
    const auto seen = WithoutStatus(device.Seen());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].raw, expected[i]);
    }
    const std::vector<uint8_t> name(ParamImage(), ParamImage() + 15);
    for (size_t i = expected.size(); i < expected.size() + 2; ++i) {
        std::vector<uint8_t> payload = name;
        payload.push_back(0);
        EXPECT_EQ(seen[i].raw, RequestFrame(kWrite, 0, 9, 0, 0, payload));
    }

    // Version accepted, synchronised, connected over the network.
    EXPECT_EQ(g_DeviceVariant.load(), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_DeviceRecords.Bytes().versionText)),
              "VELK-FV1.00");
    EXPECT_EQ(g_ConnectionKind.load(), 2);
    EXPECT_TRUE(view->IsConnected());
    EXPECT_EQ(g_StateFlags[kFlagInitialRead].load(), 0);
    EXPECT_TRUE(boxes.empty());

    // The device's preset is in the image and the model.
    const std::vector<uint8_t> image = device.Image();
    EXPECT_EQ(0, std::memcmp(ParamImage() + kMusicBlockOffset, image.data() + kMusicBlockOffset,
                             kParamBlockSize - kMusicBlockOffset));
    EXPECT_EQ(view->Data()->GetOut(3)->GetFilter(5)->GetGainCode(),
              view->Data()->GetOut(3)->GetFilter(4)->GetGainCode() + 100);
    for (int s = 1; s <= 6; ++s)
        EXPECT_EQ(FieldToString(StoredPreset(s), 16), "Preset " + std::to_string(s));

    // What the user sees: link, preset name, source, master, speaker types.
    EXPECT_TRUE(view->TopBar().LinkStatus()->isVisibleTo(view));
    EXPECT_EQ(Text(view->TopBar().LinkStatus()->Text()), "Connected device");
    EXPECT_FALSE(view->TopBar().LinkStatus()->IsBlinking());
    EXPECT_EQ(view->TopBar().ConnectButton()->CurrentBitmap(), 8743u);
    EXPECT_EQ(Text(view->TopBar().StateButton(CTopBar::IDC_PRESET_NAME)->text()), "Preset 1");
    EXPECT_EQ(view->TopBar().StateButton(CTopBar::IDC_PRESET_NAME)->GetCheck(), 1);
    EXPECT_EQ(Text(view->TopBar().InputSourceList()->text()), "Hi.Level"); // source 1
    EXPECT_EQ(view->StripRow().LevelBar()->GetValue(), 60);
    EXPECT_FALSE(view->StripRow().LevelBar()->IsMuteChecked());
    const uint8_t types[12] = {1, 5, 7, 11, 21, 15, 18, 24, 0, 0, 0, 0};
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(view->Data()->SpeakerTypes().OutputByte(i), types[i]);
        EXPECT_EQ(view->Data()->GetOut(i)->GetSpeakerType(), types[i]);
    }
    EXPECT_TRUE(view->OutputPage()->isVisibleTo(view));
    EXPECT_FALSE(view->LockPanel()->isVisibleTo(view));
    // The transfer window ran over the read and has gone; the view takes input again.
    ASSERT_TRUE(PumpUntil([this] { return !Transfer()->IsShown(); }));
    EXPECT_TRUE(view->isEnabled());
    EXPECT_EQ(Transfer()->Progress()->GetUpperRange(), 29); // 14 full reads, then 16 blocks
}

TEST_F(DeviceTest, AStartWithTheDeviceOnUsbUsesUsb) {
    hid.Plug("/dev/hidraw7", &device);
    NetworkModuleAway();
    // A start that did not connect ends the test here: the device may have
    // seen nothing.
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    EXPECT_EQ(g_ConnectionKind.load(), 1);
    EXPECT_EQ(g_UsbDevicePath, "/dev/hidraw7");
    ASSERT_FALSE(device.Seen().empty());
    EXPECT_EQ(device.Seen().front().raw, RequestFrame(kRead, 0, 9, 204, 0));
    EXPECT_EQ(Text(view->TopBar().LinkStatus()->Text()), "Connected device");
}

TEST_F(DeviceTest, TheVersionDecidesWhetherTheDeviceIsKept) {
    struct Case {
        const char* version;
        int variant; // 0: refused
    };
    const Case cases[] = {
        {"VELK-FV1.00", 1}, {"VELK-WV2.10", 2}, {"VELK-F", 1},
        {"VELK-XV1.00", 0}, {"velk-fV1.00", 0}, {"VELK", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        device.SetVersion(c.version);
        view = nullptr;
        boxes.clear();
        g_DeviceVariant = 2;
        const size_t before = device.FrameCount();
        Start();
        if (c.variant) {
            ASSERT_TRUE(PumpUntil([this] { return DataShown(view); }));
            EXPECT_EQ(g_DeviceVariant.load(), c.variant);
        } else {
            ASSERT_TRUE(PumpUntil(
                [this] { return view->Count(WM_DEVICE_VERSION) > 0 && !view->IsConnected(); }));
            // Let go without a word: link closed, the version text blanked.
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(g_ConnectionKind.load(), 0);
            EXPECT_EQ(
                std::string(reinterpret_cast<const char*>(g_DeviceRecords.Bytes().versionText), 12),
                std::string(12, ' '));
            EXPECT_EQ(g_DeviceSynced.load(), 0);
            EXPECT_EQ(g_DeviceVariant.load(), 2);
            EXPECT_EQ(Seam(*view).QueuedCount(), 0);
            EXPECT_EQ(Text(view->TopBar().LinkStatus()->Text()), "Not connected devices");
            // Nothing of the full reads reached the device.
            const auto seen = device.Seen();
            for (size_t i = before; i < seen.size(); ++i)
                EXPECT_FALSE(seen[i].channel == 0 && seen[i].slot == 1);
        }
        Restart();
    }
}

// ---------------------------------------------------------------------------
// Edits and the device's own changes
// ---------------------------------------------------------------------------

TEST_F(DeviceTest, AnEditReachesTheDeviceAndTheNameBecomesCustom) {
    StartConnected();
    const size_t before = device.Seen().size();
    {
        DeviceLockGuard lock(g_DeviceLock);
        view->Data()->GetOut(2)->GetFilter(4)->SetGainCode(260);
    }
    const size_t item = kOutputBlockOffset + 2 * kOutputBlockSize + 4 * kItemSize;
    auto taken = [&] {
        auto seen = device.Seen();
        seen.erase(seen.begin(), seen.begin() + static_cast<long>(before));
        return WithoutStatus(seen);
    };
    ASSERT_TRUE(
        PumpUntil([&] { return taken().size() >= 2 && view->Count(WM_PRESET_NAME_CUSTOM) > 0; }));
    // The band went out as its item, then the name "Custom".
    const auto seen = taken();
    EXPECT_EQ(seen[0].raw,
              RequestFrame(kWrite, 0, 4, 2, 4,
                           std::vector<uint8_t>(ParamImage() + item, ParamImage() + item + 8)));
    EXPECT_EQ(seen[1].channel, 0);
    EXPECT_EQ(std::string(seen[1].payload.begin(), seen[1].payload.begin() + 6), "Custom");
    EXPECT_EQ(Text(view->TopBar().StateButton(CTopBar::IDC_PRESET_NAME)->text()), "Custom");
    EXPECT_EQ(FieldToString(device.Image().data(), 16), "Custom");
}

TEST_F(DeviceTest, TheViewTakesOverTheDevicesStatusButNotWhileTheUserIsChangingIt) {
    StartConnected();
    // The guard holds: nothing is taken.
    HoldTheViewsTimers();
    view->StartEditGuardTimer();
    device.TurnSource(3);
    device.TurnVolume(2, 33);
    device.TurnMasterOn(false);
    device.TurnSecondSource(1);
    ASSERT_TRUE(StatusReadsAfter(3));
    EXPECT_EQ(g_DeviceRecords.Bytes().sources[0], 1);
    EXPECT_EQ(g_DeviceRecords.Bytes().sources[4], 60);
    EXPECT_EQ(g_DeviceRecords.Master()[6], 1);
    EXPECT_EQ(g_DeviceRecords.Bytes().sourceSetup[4], 6);
    EXPECT_EQ(Text(view->TopBar().InputSourceList()->text()), "Hi.Level");

    // The guard's timer ends it; the next record is taken over.
    EXPECT_TRUE(view->Timers().IsRunning(CConnectionFeature::kEditGuardTimer));
    view->Timers().Fire(CConnectionFeature::kEditGuardTimer);
    EXPECT_FALSE(view->Connection().StatusWaits());
    EXPECT_FALSE(view->Timers().IsRunning(CConnectionFeature::kEditGuardTimer));
    ASSERT_TRUE(PumpUntil([] {
        return g_DeviceRecords.Bytes().sources[0] == 3 &&
               g_DeviceRecords.Bytes().sourceSetup[4] == 1;
    }));
    EXPECT_EQ(g_DeviceRecords.Bytes().sources[4], 33);
    EXPECT_EQ(g_DeviceRecords.Master()[6], 0);
    EXPECT_EQ(Text(view->TopBar().InputSourceList()->text()), "AUX");
    EXPECT_TRUE(view->StripRow().LevelBar()->IsMuteChecked());
    EXPECT_EQ(Text(view->TopBar().MixSourceList()->text()), "Hi.Level");
    // AUX with the high-level input mixed in: both analogue, not available.
    EXPECT_TRUE(view->TopBar().StateButton(CTopBar::IDC_MIX_WARNING)->isVisibleTo(view));

    // A record that says what the view already has changes nothing and sends nothing.
    const size_t before = WithoutStatus(device.Seen()).size();
    ASSERT_TRUE(StatusReadsAfter(3));
    EXPECT_EQ(WithoutStatus(device.Seen()).size(), before);
}

// The device's data leaves no input locked: the window takes the device's
// master record, its input lock cleared once the output map is in, and
// sends none of it back.
TEST_F(DeviceTest, TheDevicesDataLeavesNoInputLockedAndSendsNoMaster) {
    std::vector<uint8_t> master = device.Record(kRecordMaster);
    PutU16(master.data(), 42);
    master[kMasterInputLockByte] = 1;
    device.SetRecord(kRecordMaster, master);
    StartConnected();
    EXPECT_EQ(g_DeviceRecords.MasterVolume(), 42);
    EXPECT_EQ(g_DeviceRecords.InputLock(), 0);
    for (const sim::SeenFrame& f : device.Seen())
        EXPECT_FALSE(f.command == kWrite && f.group == kGroupSystem && f.channel == kRecordMaster);
    EXPECT_EQ(device.Record(kRecordMaster), master);
}

TEST_F(DeviceTest, TheViewHearsOfTheDevicesStatusWhenItChanges) {
    StartConnected();
    // The first after connecting. The worker may read several more before a
    // busy window handles it, so the wait is for the message itself.
    ASSERT_TRUE(PumpUntil([&] { return view->Count(WM_DEVICE_STATUS) >= 1; }));
    ASSERT_TRUE(StatusReadsAfter(3));
    const int heard = view->Count(WM_DEVICE_STATUS);
    EXPECT_EQ(heard, 1);
    ASSERT_TRUE(StatusReadsAfter(10));
    EXPECT_EQ(view->Count(WM_DEVICE_STATUS), heard) << "the same status again";

    device.TurnVolume(2, 33);
    ASSERT_TRUE(PumpUntil([] { return g_DeviceRecords.Bytes().sources[4] == 33; }));
    EXPECT_EQ(view->Count(WM_DEVICE_STATUS), heard + 1);

    // A value the device did not take: once the user's guard has ended, the
    // view shows the device's again although its status did not change.
    HoldTheViewsTimers();
    view->StartEditGuardTimer();
    g_DeviceRecords.SetSourceVolume(2, 10);
    ASSERT_TRUE(StatusReadsAfter(3));
    EXPECT_EQ(g_DeviceRecords.Bytes().sources[4], 10);
    view->Timers().Fire(CConnectionFeature::kEditGuardTimer);
    EXPECT_TRUE(PumpUntil([] { return g_DeviceRecords.Bytes().sources[4] == 33; }));
}

// Byte 289 of output 0 is the L/R link flag and the lock marker at once; only
// 1 is a link.
TEST_F(DeviceTest, ChoosingASourceSendsItAndShowingOneSendsNothing) {
    StartConnected();
    view->Sources().SelectSource(5, 0); // shown only
    EXPECT_EQ(Text(view->TopBar().InputSourceList()->text()), "Player");
    EXPECT_EQ(g_DeviceRecords.Bytes().sources[0], 1);
    // As the source list does: the device's status waits meanwhile.
    HoldTheViewsTimers();
    view->StartEditGuardTimer();
    view->Sources().SelectSource(3, 1);
    EXPECT_EQ(view->Data()->Editor().activeSource, 3);
    EXPECT_EQ(g_DeviceRecords.Bytes().sources[0], 3);
    EXPECT_EQ(Text(view->TopBar().InputSourceList()->text()), "AUX");
    ASSERT_TRUE(PumpUntil([this] { return device.Record(2)[0] == 3; }));
    EXPECT_EQ(device.Record(2), std::vector<uint8_t>(g_DeviceRecords.Bytes().sources,
                                                     g_DeviceRecords.Bytes().sources + 8));
}

TEST_F(DeviceTest, TheLinkAndLockByteOfOutputZeroAfterALoad) {
    struct Case {
        uint8_t byte;
        bool linked;
        bool locked;
    };
    const Case cases[] = {
        {0, false, false}, {1, true, false}, {'!', false, true}, {' ', false, false}};
    const size_t marker = kOutputBlockOffset + kOutLockMarkByte;
    // Outputs 0 and 2 are front-left and front-right tweeters; their first
    // bands differ on the device.
    auto bandGain = [](int output) { return kOutputBlockOffset + output * kOutputBlockSize + 2; };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.byte));
        view = nullptr;
        DeviceRunsPreset1();
        device.SetImageBytes(marker, {c.byte, '1', '2', '3', '4', '5', '6'});
        device.SetImageBytes(bandGain(0), {0xF4, 0x01}); // -10 dB: within the page's fields
        device.SetImageBytes(bandGain(2), {0x58, 0x02});
        StartConnected();
        EXPECT_EQ(view->Data()->LinkSwitches().active, c.linked ? 1 : 0);
        EXPECT_EQ(view->Data()->LinkSwitches().lrLinkOn, c.linked ? 1 : 0);
        EXPECT_EQ(view->TopBar().StateButton(CTopBar::IDC_LR_LINK)->GetCheck(), c.linked ? 1 : 0);
        EXPECT_EQ(g_StateFlags[kFlagDataLocked].load(), c.locked ? 1 : 0);
        EXPECT_EQ(view->LockPanel()->isVisibleTo(view), c.locked);
        EXPECT_EQ(view->OutputPage()->isVisibleTo(view), !c.locked);
        EXPECT_EQ(view->TopBar().StateButton(CTopBar::IDC_LOCK)->GetCheck(), c.locked ? 1 : 0);
        if (c.locked) {
            EXPECT_EQ(view->Data()->LockPassword(), "123456");
        }
        // The marker stays what the device holds (1 for a link).
        EXPECT_EQ(ParamImage()[marker], c.byte);
        // Linked: the right tweeter takes the left one's equaliser, and its key.
        const int leftGain = view->Data()->GetOut(0)->GetFilter(0)->GetGainCode();
        EXPECT_EQ(view->Data()->GetOut(2)->GetFilter(0)->GetGainCode() == leftGain, c.linked);
        EXPECT_EQ(g_LinkKey[2], c.linked ? 0 : 2);
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(view->StripRow().Strip(i)->IsSpeakerTypeEnabled(), !c.linked);
        Restart();
    }
}

// ---------------------------------------------------------------------------
// Losing the device
// ---------------------------------------------------------------------------

TEST_F(DeviceTest, ALostLinkIsClosedAndTheProbeReconnectsWhenTheDeviceIsBack) {
    struct Case {
        const char* what;
        std::function<void()> lose;
        std::function<void()> restore;
    };
    const Case cases[] = {
        {"silent", [this] { device.SetSilent(true); }, [this] { device.SetSilent(false); }},
        {"connection dropped for good", [this] { server.Stop(); },
         [this] {
             ASSERT_TRUE(server.Start(static_cast<uint16_t>(Seam(*view).Finder().ModulePort())));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view = nullptr;
        boxes.clear();
        StartConnected();
        // What the top bar shows behind the message: the link closed.
        std::vector<std::string> behind;
        answer = [&](const CMessageBox::Shown&) {
            behind.push_back(Text(view->TopBar().LinkStatus()->Text()));
            return CMessageBox::Action::Ok;
        };
        c.lose();
        ASSERT_TRUE(PumpUntil([this] { return !view->IsConnected(); }));
        EXPECT_EQ(view->Count(WM_LINK_LOST), 1);
        EXPECT_THAT(BoxTexts(), ElementsAreArray({"Connection failure!"}));
        EXPECT_THAT(behind, ElementsAreArray({"Not connected devices"}));
        answer = {};
        EXPECT_EQ(boxes[0].autoCloseMs, 2000);
        EXPECT_EQ(g_ConnectionKind.load(), 0);
        EXPECT_EQ(g_NetLinkUp.load(), 0);
        EXPECT_EQ(g_DeviceSynced.load(), 0);
        EXPECT_EQ(Seam(*view).QueuedCount(), 0);
        EXPECT_EQ(Text(view->TopBar().LinkStatus()->Text()), "Not connected devices");
        EXPECT_TRUE(view->TopBar().LinkStatus()->IsBlinking());
        EXPECT_EQ(view->TopBar().ConnectButton()->CurrentBitmap(), 8753u);
        EXPECT_TRUE(view->TopBar().StateButton(CTopBar::IDC_PRESET_NAME)->text().isEmpty());

        // The module's network goes (the probe forgets it) and comes back with the device.
        adapters.Set({});
        ASSERT_TRUE(PumpUntil([this] { return !Seam(*view).Finder().IsModuleReachable(); }));
        c.restore();
        adapters.Set({{"127.0.0.1", "255.0.0.0"}});
        ASSERT_TRUE(PumpUntil([this] { return view->IsConnected() && DataShown(view, 2); }));
        EXPECT_EQ(g_ConnectionKind.load(), 2);
        EXPECT_EQ(boxes.size(), 1u);
        Restart();
    }
}

TEST_F(DeviceTest, ALinkLostDuringAFirmwareUpdateSaysSoFirst) {
    StartConnected();
    g_StateFlags[kFlagFirmwareMode] = 1;
    view->SendMessage(WM_LINK_LOST, 0, 0);
    EXPECT_FALSE(view->IsConnected());
    EXPECT_EQ(g_StateFlags[kFlagFirmwareMode].load(), 0);
    EXPECT_THAT(BoxTexts(),
                ElementsAreArray({"The firmware update failed", "Connection failure!"}));
    EXPECT_EQ(boxes[0].autoCloseMs, 2001);
    // A second report of the same loss finds nothing left to close.
    view->SendMessage(WM_LINK_LOST, 0, 0);
    EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(DeviceTest, ADataReplyWithoutPayloadEndsTheLinkWithTheFirmwareMessage) {
    StartConnected();
    device.EmptyDataNext(1); // the next status record comes back empty
    ASSERT_TRUE(PumpUntil([this] { return view->Count(WM_DEVICE_ABNORMAL) > 0; }));
    EXPECT_FALSE(view->IsConnected());
    EXPECT_EQ(g_ConnectionKind.load(), 0);
    EXPECT_EQ(g_DeviceAbnormal.load(), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Text(boxes[0].text), "Please Update the Firmware!");
    EXPECT_EQ(boxes[0].autoCloseMs, 2001);
    EXPECT_EQ(Text(view->TopBar().LinkStatus()->Text()), "Not connected devices");
}

TEST_F(DeviceTest, ClosingTheProgramWhileTheLinkWaitsForTheOutputMapHandlerEndsCleanly) {
    Watchdog watchdog(
        "the close never returned while the worker waited for the output map's handler");
    Start();
    ASSERT_TRUE(PumpUntil([this] { return view->Count(WM_DEVICE_VERSION) > 0; }));
    // Without the event loop the worker reads on and then waits in its send
    // of the first output-map half, which only this thread can take.
    CDeviceSession& session = SessionOf(*view);
    ASSERT_TRUE(Eventually([&session] { return SessionSeam(session).RelayWaiting() > 0; }));
    EXPECT_EQ(view->Count(WM_OUTPUT_MAP), 0);
    view->OnCloseButton();
    EXPECT_FALSE(SessionSeam(session).HasWorker());
    // The half the worker was sending was handled before it ended (and the
    // close let the device take the name its handler sends back, which may
    // bring the second half too).
    EXPECT_GE(view->Count(WM_OUTPUT_MAP), 1);
    EXPECT_EQ(SessionSeam(session).RelayWaiting(), 0u);
}

// ---------------------------------------------------------------------------
// The connect button, its popups, USB arrival and removal
// ---------------------------------------------------------------------------

TEST_F(DeviceTest, TheConnectButtonClosesAnOpenLink) {
    struct Case {
        int language;
        unsigned picture;
        const char* text;
    };
    const Case cases[] = {{0, 8753, "Not connected devices"}, {1, 8751, "未连接设备"}};
    for (const Case& c : cases) {
        view = nullptr;
        StartConnected();
        g_LanguageFlag = c.language;
        view->SendMessage(WM_COMMAND, CTopBar::IDC_CONNECT, 0);
        EXPECT_FALSE(view->IsConnected());
        EXPECT_FALSE(Seam(*view).HasWorker());
        EXPECT_EQ(g_ConnectionKind.load(), 0);
        EXPECT_EQ(view->TopBar().ConnectButton()->CurrentBitmap(), c.picture);
        EXPECT_EQ(Text(view->TopBar().LinkStatus()->Text()), c.text);
        EXPECT_TRUE(view->TopBar().LinkStatus()->IsBlinking());
        EXPECT_TRUE(view->TopBar().LinkStatus()->isVisibleTo(view));
        EXPECT_TRUE(boxes.empty());
        Restart();
    }
}

TEST_F(DeviceTest, TheConnectButtonOffersWhatCanBeOpened) {
    struct Case {
        const char* what;
        int devices;
        bool network;
        std::vector<std::pair<std::string, int>> popup; // empty: no popup
        int choice;
        int kind; // the link afterwards
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"nothing", 0, false, {}, 0, 0, {"No connection can be opened"}},
        {"network only", 0, true, {}, 0, 2, {}},
        {"one device", 1, false, {}, 0, 1, {}},
        {"one device and the network, USB chosen",
         1,
         true,
         {{"USB", 732}, {"WIFI", 733}},
         732,
         1,
         {}},
        {"one device and the network, network chosen",
         1,
         true,
         {{"USB", 732}, {"WIFI", 733}},
         733,
         2,
         {}},
        {"two devices and the network",
         2,
         true,
         {{"USB1", 6600}, {"USB2", 6601}, {"127.0.0.1", 733}},
         6601,
         1,
         {}},
        {"two devices", 2, false, {{"USB1", 6600}, {"USB2", 6601}}, 6600, 1, {}},
        {"two devices, nothing chosen", 2, false, {{"USB1", 6600}, {"USB2", 6601}}, 0, 0, {}},
    };
    pinger.answers = false; // the probe never finds the module on its own
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view = nullptr;
        boxes.clear();
        for (int d = 0; d < 2; ++d)
            hid.Unplug("/dev/hidraw" + std::to_string(d));
        Start();
        ASSERT_TRUE(PumpUntil([this] { return FirstAttemptMade(); }));
        // The probe stands still; the module counts as reachable or not.
        Seam(*view).Finder().StopWatchingModule(true);
        for (int d = 0; d < c.devices; ++d)
            hid.Plug("/dev/hidraw" + std::to_string(d), &device);
        pinger.answers = c.network;
        Seam(*view).SetModuleReachable(c.network);
        view->popupChoice = c.choice;
        view->SendMessage(WM_COMMAND, CTopBar::IDC_CONNECT, 0);
        if (c.popup.empty()) {
            EXPECT_EQ(view->popups, 0);
        } else {
            EXPECT_EQ(view->popups, 1);
            EXPECT_EQ(view->popupItems, c.popup);
            const QRect button = view->TopBar().ConnectButton()->geometry();
            EXPECT_EQ(view->popupAt, view->mapToGlobal(QPoint(button.left(), button.bottom() + 3)));
        }
        EXPECT_EQ(g_ConnectionKind.load(), c.kind);
        EXPECT_EQ(view->IsConnected(), c.kind != 0);
        if (c.choice == 6601) {
            EXPECT_EQ(g_UsbDevicePath, "/dev/hidraw1");
        }
        EXPECT_EQ(BoxTexts(), c.messages);
        if (c.kind) {
            EXPECT_TRUE(PumpUntil([this] { return DataShown(view); }));
        }
        pinger.answers = false;
        Restart();
    }
}

TEST_F(DeviceTest, UsbArrivalConnectsAndRemovalClosesTheLink) {
    NetworkModuleAway();
    Start();
    ASSERT_TRUE(PumpUntil([this] { return FirstAttemptMade(); }));
    EXPECT_FALSE(view->IsConnected());
    hid.Plug("/dev/hidraw3", &device);
    Seam(*view).OnUsbDeviceChange({HotplugEvent::Arrival, "/dev/hidraw3"});
    EXPECT_EQ(g_ConnectionKind.load(), 1);
    ASSERT_TRUE(PumpUntil([this] { return DataShown(view); }));

    hid.Unplug("/dev/hidraw3");
    Seam(*view).OnUsbDeviceChange({HotplugEvent::Removal, "/dev/hidraw3"});
    EXPECT_FALSE(view->IsConnected());
    EXPECT_EQ(g_ConnectionKind.load(), 0);
    EXPECT_TRUE(g_UsbDevicePath.empty());
    EXPECT_THAT(BoxTexts(), ElementsAreArray({"Connection failure!"}));
    EXPECT_EQ(Text(view->TopBar().LinkStatus()->Text()), "Not connected devices");
}

TEST_F(DeviceTest, AUsbDeviceWithoutPermissionIsSaidInWords) {
    NetworkModuleAway();
    hid.Plug("/dev/hidraw4", &device);
    hid.DenyPermission("/dev/hidraw4");
    Start();
    ASSERT_TRUE(PumpUntil([this] { return FirstAttemptMade(); }));
    EXPECT_FALSE(view->IsConnected());
    EXPECT_TRUE(boxes.empty()); // the first attempt says nothing
    g_ConnectionKind = 1;
    view->Connection().ConnectDevice();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Text(boxes[0].text), g_UsbPermissionText.en);
}

TEST_F(DeviceTest, TheSessionsMessagesShowUnderTheirCaptionsAndCloseAsAsked) {
    NetworkModuleAway();
    Start();
    struct Case {
        int language;
        SayCaption caption;
        SayClose close;
        const char* shownCaption;
        int autoCloseMs;
    };
    const Case cases[] = {
        {0, SayCaption::Prompt, SayClose::ByItself, "Prompting", 2000},
        {1, SayCaption::Prompt, SayClose::ByItself, "提示", 2000},
        {0, SayCaption::Warning, SayClose::ByItself, "Warning", 2001},
        {1, SayCaption::Warning, SayClose::ByItself, "警告", 2001},
        {0, SayCaption::Prompt, SayClose::ByUser, "Prompting", 0},
        {1, SayCaption::Prompt, SayClose::ByUser, "提示", 0},
        {0, SayCaption::Warning, SayClose::ByUser, "Warning", 0},
        {1, SayCaption::Warning, SayClose::ByUser, "警告", 0},
    };
    ISessionHost& host = view->Connection();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shownCaption) + " " + std::to_string(c.autoCloseMs));
        boxes.clear();
        g_LanguageFlag = c.language;
        host.Say("The message", c.caption, c.close);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(Text(boxes[0].caption), c.shownCaption);
        EXPECT_EQ(boxes[0].autoCloseMs, c.autoCloseMs);
        EXPECT_EQ(Text(boxes[0].text), "The message");
    }
}

// ---------------------------------------------------------------------------
// Command senders
// ---------------------------------------------------------------------------

TEST_F(DeviceTest, SendersQueueNothingWhileNotConnected) {
    NetworkModuleAway();
    Start();
    view->SendCommand(2, 0);
    SessionOf(*view).Edits().SendPresetSelect(3);
    SessionOf(*view).Edits().SendOutputMap(0, 1);
    EXPECT_EQ(Seam(*view).QueuedCount(), 0);
    // Mode 0 still gives output 4 the type held for it, with that type's crossover.
    view->Data()->SpeakerTypes().SetOutputByte(4, 3); // FL-Woofer
    SessionOf(*view).Edits().SendOutputMap(4, 0);
    EXPECT_EQ(view->Data()->GetOut(4)->GetSpeakerType(), 3);
    EXPECT_EQ(Seam(*view).QueuedCount(), 0);
    // A frame that changes nothing the window keeps (the resynchronisation
    // request) is not kept either.
    view->RequestDataResync();
    EXPECT_EQ(Seam(*view).QueuedCount(), 0);
    // The map changed without a link: the connection asks about it; the
    // device's data is taken here.
    CMessageBox::SetResponder([this](const CMessageBox::Shown& shown) {
        boxes.push_back(shown);
        return shown.buttons.size() > 1 ? CMessageBox::Action::Cancel : CMessageBox::Action::Ok;
    });
    ASSERT_TRUE(server.Start(static_cast<uint16_t>(Seam(*view).Finder().ModulePort())));
    pinger.answers = true;
    Seam(*view).SetModuleReachable(true);
    EXPECT_TRUE(Seam(*view).Opener().NetConnect());
    ASSERT_TRUE(PumpUntil([this] { return DataShown(view); }));
    EXPECT_EQ(boxes.size(), 1u);
    for (const auto& f : device.Seen())
        EXPECT_NE(f.channel, 98);
}

TEST_F(DeviceTest, ConnectedSendersQueueTheirFramesTogether) {
    StartConnected();
    SuspendWorker();
    ASSERT_EQ(Seam(*view).QueuedCount(), 0);
    // The master on, as the device's data brings it.
    ChangeMasterAsTheDeviceReplies([](MasterRecord& m) { m[kMasterOnByte] = 1; });
    Seam(*view).Transfers().SendMuted(WindowStep::OutputEqReset, 0,
                                      [&] { EXPECT_EQ(g_DeviceRecords.Master()[6], 0); });
    EXPECT_EQ(g_DeviceRecords.Master()[6], 1);
    SessionOf(*view).Edits().SendPresetSelect(3);
    SessionOf(*view).Edits().SendOutputMap(2, 0);
    view->SendCommand(8, 0);
    view->SendCommand(999, 0); // no such record: nothing
    // command, channel, item, payload
    std::vector<std::tuple<int, int, int, std::vector<uint8_t>>> queued;
    Seam(*view).ForEachQueued([&](const CSendData& p) {
        const uint8_t* d = p.GetData();
        queued.emplace_back(d[4], d[8], d[9], std::vector<uint8_t>(d + 14, d + p.GetLength() - 2));
    });
    ASSERT_EQ(queued.size(), 10u);
    // The mute and the restore each after a read of the device's master record.
    for (size_t i : {0u, 2u}) {
        EXPECT_EQ(std::get<0>(queued[i]), 0xA2) << i;
        EXPECT_EQ(std::get<1>(queued[i]), 5) << i;
    }
    EXPECT_EQ(std::get<0>(queued[1]), 0xA1);
    EXPECT_EQ(std::get<1>(queued[1]), 5);
    EXPECT_EQ(std::get<3>(queued[1])[6], 0); // muted
    EXPECT_EQ(std::get<0>(queued[3]), 0xA1);
    EXPECT_EQ(std::get<1>(queued[3]), 5);
    EXPECT_EQ(std::get<3>(queued[3])[6], 1); // restored
    EXPECT_EQ(std::get<1>(queued[4]), 0);    // stored preset 3's name
    EXPECT_EQ(std::get<1>(queued[5]), 52);
    EXPECT_EQ(std::get<3>(queued[5]), std::vector<uint8_t>{0});
    EXPECT_EQ(std::get<1>(queued[6]), 6);
    EXPECT_EQ(std::get<1>(queued[7]), 7);
    EXPECT_EQ(std::get<2>(queued[8]), 32); // output 2's crossover item
    EXPECT_EQ(std::get<1>(queued[9]), 8);
    ResumeWorker();
    ASSERT_TRUE(PumpUntil([&] { return WithoutStatus(device.Seen()).back().channel == 8; }));
    EXPECT_EQ(device.Record(52), std::vector<uint8_t>{0});
}

TEST_F(DeviceTest, AMapWithRepeatedSpeakerTypesIsCleanedAndSentBack) {
    StartConnected();
    SuspendWorker();
    const uint8_t map6[8] = {1, 5, 7, 1, 0, 0, 24, 0};
    const uint8_t map7[8] = {5, 0, 0, 0, 0, 0, 0, 0};
    g_DeviceRecords.StoreRecord(kRecordOutputMapA, map6, sizeof map6);
    g_DeviceRecords.StoreRecord(kRecordOutputMapB, map7, sizeof map7);
    view->Data()->LinkSwitches().lrLinkOn = 1;
    view->Outputs().ApplyMapFromDevice(1);
    const OutputTypeBytes clean = {1, 5, 7, 0, 0, 0, 24, 0, 0, 0, 0, 0};
    EXPECT_EQ(view->Data()->SpeakerTypes().OutputBytes(), clean);
    EXPECT_TRUE(std::equal(clean.begin(), clean.begin() + 8, g_DeviceRecords.Bytes().outputMapA));
    EXPECT_EQ(g_DeviceRecords.Bytes().outputMapB[0], 0);
    EXPECT_EQ(view->Data()->LinkSwitches().lrLinkOn, 1); // kept when asked to
    std::vector<int> queued;
    Seam(*view).ForEachQueued([&](const CSendData& p) { queued.push_back(p.GetData()[8]); });
    EXPECT_EQ(queued, (std::vector<int>{6, 7}));
    // A clean map sends nothing; without keep the L/R link goes off.
    Seam(*view).DropQueue();
    view->Outputs().ApplyMapFromDevice(0);
    EXPECT_EQ(Seam(*view).QueuedCount(), 0);
    EXPECT_EQ(view->Data()->LinkSwitches().lrLinkOn, 0);
    ResumeWorker();
}

TEST_F(DeviceTest, TheLongCommandOverUsbReportsTheDevicesAnswer) {
    hid.Plug("/dev/hidraw5", &device);
    NetworkModuleAway();
    StartConnected();
    ASSERT_EQ(g_ConnectionKind.load(), 1);
    view->SendCommand(65, 0);
    EXPECT_TRUE(Transfer()->IsShown());
    ASSERT_TRUE(PumpUntil([this] { return view->Count(WM_LONG_COMMAND_DONE) > 0; }));
    EXPECT_EQ(g_TransferRunning.load(), 0);
    EXPECT_TRUE(view->IsConnected()); // the link stays
    EXPECT_THAT(BoxTexts(), ElementsAreArray({"Load WIFI factory default success"}));
}

TEST_F(DeviceTest, TheLongCommandOverTheNetworkEndsTheLinkAtTheFactoryAddress) {
    StartConnected();
    pinger.answers = false; // the module restarts with its factory settings
    // The program does not wait for the module's answer to the command, and
    // a busy device may take it after the program has gone on: here it
    // takes it later than the program's wait, so the test waits for it.
    const auto isCommand = [](const sim::SeenFrame& f) { return f.group == 9 && f.channel == 65; };
    device.TakeLate(isCommand, 200);
    view->SendCommand(65, 0);
    EXPECT_EQ(g_TransferRunning.load(), 1);
    EXPECT_TRUE(Transfer()->IsShown());
    EXPECT_EQ(Transfer()->Progress()->GetUpperRange(), 110);
    ASSERT_TRUE(PumpUntil([this] { return view->Count(WM_LONG_COMMAND_DONE) > 0; }));
    EXPECT_FALSE(view->IsConnected());
    EXPECT_FALSE(Seam(*view).Finder().IsModuleReachable());
    EXPECT_EQ(DeviceAddress() + ":" + std::to_string(Seam(*view).Finder().ModulePort()), address);
    EXPECT_THAT(BoxTexts(), ElementsAreArray({"Connection failure!"}));
    // The device took the command once.
    const auto taken = [&] {
        const auto seen = device.Seen();
        return std::count_if(seen.begin(), seen.end(), isCommand);
    };
    ASSERT_TRUE(PumpUntil([&] { return taken() > 0; }));
    EXPECT_EQ(taken(), 1);
    // Once the module answers again the probe finds it and the view connects.
    pinger.answers = true;
    ASSERT_TRUE(PumpUntil([this] { return DataShown(view, 2); }));
    EXPECT_EQ(g_ConnectionKind.load(), 2);
}

// ---------------------------------------------------------------------------
// Settings changed while no device is connected
// ---------------------------------------------------------------------------

class OfflineChangesTest : public DeviceTest {
protected:
    static constexpr size_t kBand = kOutputBlockOffset + 2 * kOutputBlockSize + 5 * kItemSize;

    // The connect button closes the link; the module stays out of reach
    // until Reconnect, so that nothing connects on its own meanwhile.
    void Disconnect() {
        pinger.answers = false;
        view->SendMessage(WM_COMMAND, CTopBar::IDC_CONNECT, 0);
        ASSERT_FALSE(view->IsConnected());
        Seam(*view).Finder().StopWatchingModule(true);
        Seam(*view).SetModuleReachable(false);
    }
    // A gain typed into band 5 of output 2 (the field then gives up the focus).
    void EditBand() {
        view->Outputs().SelectOutput(2);
        auto* page = view->OutputPage();
        ASSERT_NE(page, nullptr);
        CNumEdit* field = page->Controls().Field(COutputPage::kBandGain + 5);
        ASSERT_NE(field, nullptr);
        field->setText(QStringLiteral("4.5"));
        field->SetModified(true);
        QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
        QApplication::sendEvent(field, &out);
        ASSERT_EQ(view->Data()->GetOut(2)->GetFilter(5)->GetGainCode(), 245);
    }
    // Two edits: the band, and the master one step down.
    void EditOffline() {
        EditBand();
        auto* master = dynamic_cast<CMasterStrip*>(view->StripRow().LevelBar());
        ASSERT_NE(master, nullptr);
        master->MinusButton()->click();
        ASSERT_TRUE(PumpUntil([] { return g_DeviceRecords.MasterVolume() == 59; }));
    }
    // The connect button finds the module; until the data is shown and the
    // names have been written (two after a plain connection, one more when
    // the window's preset went first).
    void Reconnect(int names = 2) {
        pinger.answers = true;
        Seam(*view).SetModuleReachable(true);
        mark = device.FrameCount();
        const int loads = view->Count(WM_DEVICE_DATA_DONE) + 1;
        view->SendMessage(WM_COMMAND, CTopBar::IDC_CONNECT, 0);
        ASSERT_TRUE(
            PumpUntil([&] { return DataShown(view, loads) && NamesSentBack(mark) >= names; }));
    }
    // Answers the question with YES or NO; other boxes with OK. What the
    // window and the device hold while it is open is kept.
    void Answer(bool send) {
        CMessageBox::SetResponder([this, send](const CMessageBox::Shown& shown) {
            boxes.push_back(shown);
            if (shown.buttons.size() < 2) return CMessageBox::Action::Ok;
            gainWhileAsked = view->Data()->GetOut(2)->GetFilter(5)->GetGainCode();
            masterWhileAsked = g_DeviceRecords.MasterVolume();
            return send ? CMessageBox::Action::Ok : CMessageBox::Action::Cancel;
        });
    }
    std::vector<sim::SeenFrame> SinceMark() const { return WithoutStatus(device.SeenSince(mark)); }
    // The frames of a plain connection: the reads, then the name written back twice.
    static std::vector<std::tuple<int, int, int, int>> ConnectionFrames() {
        std::vector<std::tuple<int, int, int, int>> f = {{kRead, 0, 9, 204}, {kRead, 0, 9, 4}};
        for (int slot = 1; slot <= 6; ++slot)
            f.emplace_back(kRead, slot, 9, 0);
        for (int record : {0, 52, 2, 5, 6, 7, 8, 9, 97})
            f.emplace_back(kRead, 0, 9, record);
        for (int in = 0; in < 4; ++in)
            f.emplace_back(kRead, 0, 3, in);
        for (int out = 0; out < 12; ++out)
            f.emplace_back(kRead, 0, 4, out);
        f.emplace_back(kWrite, 0, 9, 0);
        f.emplace_back(kWrite, 0, 9, 0);
        return f;
    }
    static std::vector<std::tuple<int, int, int, int>>
    Heads(const std::vector<sim::SeenFrame>& frames) {
        std::vector<std::tuple<int, int, int, int>> out;
        for (const auto& f : frames)
            out.emplace_back(f.command, f.slot, f.group, f.channel);
        return out;
    }
    int BandOnDevice() const { return GetU16(device.Image().data() + kBand + 2) - 400; }
    // A write of the current data's name as the memory holds it (its 15
    // bytes and a zero), as the output map's handler sends it back.
    static std::vector<uint8_t> NameWrite(const sim::DeviceMemory& memory) {
        std::vector<uint8_t> name(memory.image.begin(), memory.image.begin() + 15);
        name.push_back(0);
        return RequestFrame(kWrite, 0, 9, 0, 0, name);
    }
    // Since the mark, byte for byte, a connection with settings to settle:
    // the quick reads, what the device holds read into the view before the
    // question (the names, the records, the current data's blocks, the
    // marker), what the answer writes, then the reads of every connection and
    // the name (as `after` holds it) written back twice.
    void ExpectSettled(const std::vector<std::vector<uint8_t>>& writes,
                       const sim::DeviceMemory& after) const {
        std::vector<std::vector<uint8_t>> want = {RequestFrame(kRead, 0, 9, 204, 0),
                                                  RequestFrame(kRead, 0, 9, 4, 0)};
        for (int slot = 0; slot <= 6; ++slot)
            want.push_back(RequestFrame(kRead, slot, 9, 0, 0));
        for (int record : {2, 5, 6, 7, 8, 9, 52})
            want.push_back(RequestFrame(kRead, 0, 9, record, 0));
        for (int in = 0; in < 4; ++in)
            want.push_back(RequestFrame(kRead, 0, 3, in, 0x77));
        for (int out = 0; out < 12; ++out)
            want.push_back(RequestFrame(kRead, 0, 4, out, 0x77));
        want.push_back(RequestFrame(kRead, 0, 9, 97, 0));
        want.insert(want.end(), writes.begin(), writes.end());
        for (int slot = 1; slot <= 6; ++slot)
            want.push_back(RequestFrame(kRead, slot, 9, 0, 0));
        for (int record : {0, 52, 2, 5, 6, 7, 8, 9, 97})
            want.push_back(RequestFrame(kRead, 0, 9, record, 0));
        for (int in = 0; in < 4; ++in)
            want.push_back(RequestFrame(kRead, 0, 3, in, 0x77));
        for (int out = 0; out < 12; ++out)
            want.push_back(RequestFrame(kRead, 0, 4, out, 0x77));
        want.push_back(NameWrite(after));
        want.push_back(NameWrite(after));
        const auto frames = SinceMark();
        ASSERT_EQ(frames.size(), want.size()) << ::testing::PrintToString(Heads(frames));
        for (size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(frames[i].raw, want[i]);
        }
    }
    // The device's data named "Custom", as an edit on a link names it.
    static void NamedCustom(sim::DeviceMemory& memory) {
        std::fill_n(memory.image.begin() + kPresetNameOffset, kPresetNameSize, 0);
        std::copy_n("Custom", 6, memory.image.begin() + kPresetNameOffset);
    }
    static std::vector<uint8_t> CustomWrite() {
        std::vector<uint8_t> custom(16, 0);
        std::copy_n("Custom", 6, custom.begin());
        return RequestFrame(kWrite, 0, 9, 0, 0, custom);
    }

    size_t mark = 0;
    int gainWhileAsked = -1;
    int masterWhileAsked = -1;
};

// YES writes only what the user changed, onto what the device holds then:
// each changed item is the device's own with the user's field, the data is
// no stored preset any more and "Custom", and the master record is the
// device's own with the user's volume. No mute, no preset load.
TEST_F(OfflineChangesTest, SentTheyGoOntoTheDevicesOwnDataFieldByField) {
    DeviceRunsPreset1();
    StartConnected();
    ASSERT_NE(BandOnDevice(), 245);
    Disconnect();
    EditOffline();
    // Meanwhile the device's own controls change what the user did not: the
    // band's frequency and the master's noise gate.
    device.SetImageBytes(kBand, {0x10, 0x27});
    std::vector<uint8_t> deviceMaster = device.Record(kRecordMaster);
    ASSERT_NE(GetU16(deviceMaster.data()), 59);
    deviceMaster[kMasterNoiseGateByte] = 50;
    device.SetRecord(kRecordMaster, deviceMaster);
    const sim::DeviceMemory before = device.Memory();
    ASSERT_EQ(before.records.at(kRecordPresetSelect), std::vector<uint8_t>{1});
    Answer(true);
    Reconnect(3);

    // Asked once, before the device's data came in.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(BoxTexts()[0], "Settings were changed while offline.\n" + KeptFrom() +
                                 "\nSend them to the device?\n(NO: the device's data replaces "
                                 "them)");
    EXPECT_EQ(boxes[0].buttons, (QStringList{QStringLiteral("YES"), QStringLiteral("NO")}));
    EXPECT_EQ(Text(boxes[0].caption), "Prompting");
    EXPECT_EQ(boxes[0].autoCloseMs, 0);
    EXPECT_EQ(gainWhileAsked, 245);
    EXPECT_EQ(masterWhileAsked, 59);

    // The band's item, the device's own with the user's gain; record 52 (no
    // stored preset) and the name; the master, read again just before its
    // write and written as the device's own with the user's volume.
    std::vector<uint8_t> item(before.image.begin() + kBand, before.image.begin() + kBand + 8);
    PutU16(item.data() + 2, 245 + 400);
    std::vector<uint8_t> master = deviceMaster;
    PutU16(master.data(), 59);
    sim::DeviceMemory want = before;
    std::copy(item.begin(), item.end(), want.image.begin() + kBand);
    want.records[kRecordPresetSelect] = {0};
    NamedCustom(want);
    want.records[kRecordMaster] = master;
    ExpectSettled({RequestFrame(kWrite, 0, 4, 2, 5, item), RequestFrame(kWrite, 0, 9, 52, 0, {0}),
                   CustomWrite(), RequestFrame(kRead, 0, 9, 5, 0),
                   RequestFrame(kWrite, 0, 9, 5, 0, master)},
                  want);
    // The device holds both edits and nothing else of the window's; the
    // window shows them from its data, with the device's own frequency.
    EXPECT_EQ(MemoryDifference(device.Memory(), want), "");
    EXPECT_EQ(view->Data()->GetOut(2)->GetFilter(5)->GetGainCode(), 245);
    EXPECT_EQ(view->Data()->GetOut(2)->GetFilter(5)->GetStoredFreq(), 10000);
    EXPECT_EQ(view->StripRow().LevelBar()->GetValue(), 59);

    // Nothing waits any more: the next connection asks nothing.
    Disconnect();
    Reconnect();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Heads(SinceMark()), ConnectionFrames());
    EXPECT_EQ(MemoryDifference(device.Memory(), want), "");
}

TEST_F(OfflineChangesTest, AnEditALostLinkLeftUnsentIsAskedAboutAndWrittenAsItsItemAlone) {
    StartConnected();
    ASSERT_NE(BandOnDevice(), 245);
    // The device stops answering and storing: the edit made meanwhile never
    // reaches it, and the link is lost. Nothing reconnects on its own.
    device.SetSilent(true);
    pinger.answers = false;
    EditBand(); // while the window is still connected
    EXPECT_EQ(g_UnsentEdits.load(), 0);
    ASSERT_TRUE(PumpUntil([this] { return !view->IsConnected(); }));
    Seam(*view).Finder().StopWatchingModule(true);
    Seam(*view).SetModuleReachable(false);
    ASSERT_NE(BandOnDevice(), 245);
    // What the window packs for the band, as the device must hold it.
    const ItemRecord band =
        WithDeviceLock([&] { return view->Data()->GetOut(2)->GetEq().PackBand(5); });
    // Meanwhile the device's own controls change a band of music input 0,
    // which the user left alone.
    device.SetImageBytes(kMusicBlockOffset, {0x15, 0x00, 0x60, 0x02, 0x0F, 0x00});
    const sim::DeviceMemory before = device.Memory();
    ASSERT_EQ(before.records.at(kRecordPresetSelect), std::vector<uint8_t>{0});

    device.SetSilent(false);
    Answer(true);
    boxes.clear(); // the lost link's message
    Reconnect(3);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].buttons, (QStringList{QStringLiteral("YES"), QStringLiteral("NO")}));
    EXPECT_EQ(gainWhileAsked, 245);
    // The band's item and the name: the data is no stored preset already,
    // and the master, which the user left alone, is not written.
    const std::vector<uint8_t> item(band.begin(), band.end());
    sim::DeviceMemory want = before;
    std::copy(item.begin(), item.end(), want.image.begin() + kBand);
    NamedCustom(want);
    EXPECT_EQ(MemoryDifference(device.Memory(), want), "");
    ExpectSettled({RequestFrame(kWrite, 0, 4, 2, 5, item), CustomWrite()}, want);
    EXPECT_EQ(view->Data()->GetOut(2)->GetFilter(5)->GetGainCode(), 245);
}

TEST_F(OfflineChangesTest, TakingTheDevicesDataReadsItAndWritesNothingOfTheWindows) {
    StartConnected();
    const int deviceGain = BandOnDevice();
    Disconnect();
    EditOffline();
    const sim::DeviceMemory before = device.Memory();
    Answer(false);
    Reconnect();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(gainWhileAsked, 245);
    // The reads of a connection, what the device holds first; the device's
    // own name is all that is written.
    ExpectSettled({}, before);
    EXPECT_EQ(MemoryDifference(device.Memory(), before), "");
    EXPECT_EQ(view->Data()->GetOut(2)->GetFilter(5)->GetGainCode(), deviceGain);
    EXPECT_EQ(view->StripRow().LevelBar()->GetValue(), 60);
    // The answer holds: the next connection asks nothing, and reads as always.
    Disconnect();
    Reconnect();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Heads(SinceMark()), ConnectionFrames());
    EXPECT_EQ(MemoryDifference(device.Memory(), before), "");
}

TEST_F(OfflineChangesTest, TheQuestionIsInChineseInTheChineseWindow) {
    StartConnected();
    Disconnect();
    EditOffline();
    g_LanguageFlag = 1;
    Answer(false);
    Reconnect();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(BoxTexts()[0],
              "未连接设备时修改的数据还没有发送到设备。\n记录于 <time>，来自网络 " + address +
                  "，VELK-FV1.00。\n是否把这些数据发送到设备？\n（否：使用设备的数据，"
                  "这些修改将丢失）");
    EXPECT_EQ(Text(boxes[0].caption), "提示");
}

TEST_F(OfflineChangesTest, AnAnswerGivenAsTheLinkDropsKeepsThemForTheNextConnection) {
    StartConnected();
    const int deviceGain = BandOnDevice();
    Disconnect();
    EditOffline();
    // The user answers YES after the link has dropped.
    int questions = 0;
    CMessageBox::SetResponder([&](const CMessageBox::Shown& shown) {
        boxes.push_back(shown);
        if (shown.buttons.size() < 2) return CMessageBox::Action::Ok;
        if (++questions == 1) {
            server.Stop();
            EXPECT_TRUE(PumpUntil([this] { return !view->IsConnected(); }));
        }
        return CMessageBox::Action::Ok;
    });
    pinger.answers = true;
    Seam(*view).SetModuleReachable(true);
    view->SendMessage(WM_COMMAND, CTopBar::IDC_CONNECT, 0);
    ASSERT_TRUE(PumpUntil([&] { return questions == 1 && !view->IsConnected(); }));
    EXPECT_EQ(Seam(*view).QueuedCount(), 0);
    EXPECT_EQ(BandOnDevice(), deviceGain);
    EXPECT_EQ(view->Data()->GetOut(2)->GetFilter(5)->GetGainCode(), 245);
    EXPECT_EQ(g_DeviceRecords.MasterVolume(), 59);

    // The device is back: the next connection asks again, and YES sends them.
    pinger.answers = false;
    Seam(*view).Finder().StopWatchingModule(true);
    Seam(*view).SetModuleReachable(false);
    ASSERT_TRUE(server.Start(static_cast<uint16_t>(Seam(*view).Finder().ModulePort())));
    Answer(true);
    Reconnect(3);
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(gainWhileAsked, 245);
    EXPECT_EQ(BandOnDevice(), 245);
    EXPECT_EQ(GetS16(device.Record(5).data()), 59);
}

TEST_F(OfflineChangesTest, TheyWaitThroughARefusedVersion) {
    StartConnected();
    Disconnect();
    EditOffline();
    device.SetVersion("VELK-XV1.00");
    pinger.answers = true;
    Seam(*view).SetModuleReachable(true);
    view->SendMessage(WM_COMMAND, CTopBar::IDC_CONNECT, 0);
    ASSERT_TRUE(
        PumpUntil([this] { return view->Count(WM_DEVICE_VERSION) >= 2 && !view->IsConnected(); }));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(view->Data()->GetOut(2)->GetFilter(5)->GetGainCode(), 245);

    pinger.answers = false;
    Seam(*view).Finder().StopWatchingModule(true);
    Seam(*view).SetModuleReachable(false);
    device.SetVersion("VELK-FV1.00");
    Answer(true);
    Reconnect(3);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(BandOnDevice(), 245);
}

TEST_F(DeviceTest, ARefusedVersionDoesNotHoldTheWindowForTheClosingPause) {
    // The device's connection still closes that long after the last exchange
    // (here longer than the test may run); the window does not wait for it:
    // a message that did would hold this thread until the test's time limit.
    app.m_LinkEnvironment.timings.closePause = kOutlastsTheTest;
    device.SetVersion("VELK-XV1.00");
    Start();
    ASSERT_TRUE(
        PumpUntil([this] { return view->Count(WM_DEVICE_VERSION) > 0 && !view->IsConnected(); }));
    EXPECT_EQ(Text(view->TopBar().LinkStatus()->Text()), "Not connected devices");
    EXPECT_EQ(g_ConnectionKind.load(), 0);
}

} // namespace
