// A device in its factory state (the simulated device's start state: the
// program's own default output blocks and records) against the program: no
// page questions that data, at the first connection nor after the program's
// own factory reset or the lock panel's reset; a keyboard edit typed at once
// reaches the device; a damaged level in a row the mix page shows still asks.
#include "app/TopBar.h"
#include "controls/NumEdit.h"
#include "features/system/AdvancedSettingsDialog.h"
#include "features/system/FactoryResetPrompt.h"
#include "features/system/SystemSettingsDialog.h"
#include "model/ModelLock.h"
#include "model/OutputChannel.h"
#include "model/PresetModel.h"
#include "pages/input/InputPage.h"
#include "pages/input/MixPage.h"
#include "pages/leveldelay/LevelDelayPage.h"
#include "pages/output/OutputPage.h"
#include "tests/app/PresetTestSupport.h"
#include "tests/app/ViewSeam.h"
#include "tests/link/SessionSeam.h"

#include <QTest>

#include <cstring>

namespace {

const QString kQuestion =
    QStringLiteral("Data exception, do you want to restore the default data?");

class FactoryStateTest : public PresetTest {
protected:
    int Questions() const {
        int n = 0;
        for (const auto& b : boxes)
            n += b.text == kQuestion;
        return n;
    }
    CMixPage* MixPage() const { return view->MixPage(); }
    COutputPage* OutputPage() const { return view->OutputPage(); }

    // Connected, the device's data shown and nothing left to send.
    void StartSettled() {
        StartConnected();
        ASSERT_TRUE(Settled());
    }
    // The connect button closes the link; pressed again it opens the network link.
    void Reconnect() {
        const int loads = view->Count(WM_DEVICE_DATA_DONE);
        ASSERT_FALSE(view->Connection().ToggleConnection());
        Seam(*view).SetModuleReachable(true);
        view->popupChoice = CConnectionFeature::ID_CONNECT_NETWORK;
        ASSERT_TRUE(view->Connection().ToggleConnection());
        ASSERT_TRUE(PumpUntil([&] { return DataShown(view, loads + 1); }));
        ASSERT_TRUE(Settled());
    }
    // The device holds other data than its factory's: its stored preset 1.
    void DeviceHoldsPreset1() {
        device.SetImageBytes(0, device.StoredPreset(1));
        ASSERT_NE(device.Image()[kOutputBlockOffset + kOutDynamicsOffset], 0xA4);
    }

    // Every page and dialog that can ask, over every output it shows.
    void VisitEveryPage() {
        // The output page and the mix page, on every output.
        for (int mix : {0, 1}) {
            if (mix) view->TopBar().MixToggle()->click();
            for (int o = 0; o < kOutputCount; ++o) {
                SCOPED_TRACE(o);
                view->Outputs().SelectOutput(o);
                QApplication::processEvents();
            }
            if (mix) view->TopBar().MixToggle()->click();
        }
        view->Outputs().SelectOutput(0);
        // The input page on each source with a music input.
        {
            CInputPage input;
            input.SetHosts(view, &view->Sources(), &view->Inputs(), view,
                           &SessionOf(*view).UserMaster());
            input.SetDataModel(view->Data());
            input.ApplyModeAndSource(0);
            input.show();
            for (int s = 0; s < 4; ++s)
                input.OnSourceButton(s);
            input.OnSourceButton(1);
            QApplication::processEvents();
        }
        // The level and delay page.
        {
            CLevelDelayPage levels;
            levels.SetView(view);
            levels.SetMaster(&SessionOf(*view).UserMaster());
            levels.SetChannelArray(view->Data());
            levels.Refresh();
            levels.UpdateInputArea();
            levels.show();
            QApplication::processEvents();
        }
        // The system dialog (left open: the script rejects it).
        const int opened = user.opened;
        view->System().OnSystemButton();
        EXPECT_EQ(user.opened, opened + 1);
        // The advanced settings on every channel.
        {
            CAdvancedSettingsDialog advanced(&view->System(), view);
            advanced.SetData(view->Data());
            advanced.show();
            for (int row = 0; row < kOutputCount; ++row)
                advanced.OnChannelClicked(row);
            QApplication::processEvents();
        }
        ASSERT_TRUE(Settled());
    }
};

// The device's factory data under each version, and with the program's
// default inputs too: each a test of its own, as each visits every page.
struct FactoryData {
    const char* version;
    bool wholeImage; // the device also holds the program's default inputs
    const char* name;
};
void PrintTo(const FactoryData& c, std::ostream* os) {
    *os << c.name;
}

class FactoryDataTest : public FactoryStateTest,
                        public ::testing::WithParamInterface<FactoryData> {};

TEST_P(FactoryDataTest, NoPageQuestionsTheFactoryData) {
    const FactoryData& c = GetParam();
    device.SetVersion(c.version);
    if (c.wholeImage) {
        // The image as a fresh start leaves it.
        WithDeviceLock([] { std::memset(ParamImage(), 0, kParamBlockSize); });
        InitParamModel();
        device.SetImageBytes(0,
                             WithDeviceLock([] { return Bytes(ParamImage(), kParamBlockSize); }));
    }
    ASSERT_NO_FATAL_FAILURE(StartSettled());
    // What the program shows is the device's factory data.
    EXPECT_EQ(WithDeviceLock([] { return Bytes(OutputBlock(4) + kOutDynamicsOffset, 8); }),
              Bytes(DefaultOutputBlock(4) + kOutDynamicsOffset, 8));
    EXPECT_EQ(Questions(), 0);
    ASSERT_NO_FATAL_FAILURE(VisitEveryPage());
    EXPECT_EQ(Questions(), 0);
    EXPECT_TRUE(boxes.empty()) << Text(boxes.front().text);
    // Source 17's byte of the factory stays as the device holds it.
    EXPECT_EQ(view->Data()->GetOut(0)->MixDynamics().GetMixLevel(17), 164);
    EXPECT_EQ(device.Image()[kOutputBlockOffset + kOutDynamicsOffset], 0xA4);
}

INSTANTIATE_TEST_SUITE_P(
    EachVersion, FactoryDataTest,
    ::testing::Values(FactoryData{"VELK-FV1.00", false, "FV100"},
                      FactoryData{"VELK-WV2.10", false, "WV210"},
                      FactoryData{"VELK-FV1.00", true, "FV100WithDefaultInputs"}),
    [](const ::testing::TestParamInfo<FactoryData>& info) { return std::string(info.param.name); });

// The program's factory reset puts the device into its factory state; the
// next connection reads it without a question.
TEST_F(FactoryStateTest, AfterTheFactoryResetTheNextConnectionAsksNothing) {
    DeviceHoldsPreset1();
    ASSERT_NO_FATAL_FAILURE(StartSettled());
    user.Then<CFactoryResetPrompt>([](CFactoryResetPrompt& d) { d.OkButton()->click(); });
    Mark();
    const int loads = view->Count(WM_DEVICE_DATA_DONE);
    view->System().OnFactoryResetCommand();
    // The device's data read again once it has restarted.
    ASSERT_TRUE(PumpUntil([&] { return view->IsConnected() && DataShown(view, loads + 1); }));
    ASSERT_TRUE(Settled());
    ExpectFramesStartWith(SinceMark(), {{0xA1, 0, 9, kRecordFactoryReset, 0}});
    EXPECT_EQ(device.Image(), sim::SimDevice().Image());

    ASSERT_NO_FATAL_FAILURE(Reconnect());
    EXPECT_EQ(WithDeviceLock([] { return Bytes(OutputBlock(0), kOutputBlockSize); }),
              Bytes(DefaultOutputBlock(0), kOutputBlockSize));
    ASSERT_NO_FATAL_FAILURE(VisitEveryPage());
    EXPECT_TRUE(boxes.empty()) << Text(boxes.front().text);
}

// The lock panel's reset writes the program's default outputs and sends them;
// neither the reset nor the next connection asks.
TEST_F(FactoryStateTest, AfterTheLockPanelsResetNothingAsks) {
    DeviceHoldsPreset1();
    ASSERT_NO_FATAL_FAILURE(StartSettled());
    user.Password(QStringLiteral("qwerty"));
    view->TopBar().StateButton(CTopBar::IDC_LOCK)->click();
    ASSERT_TRUE(Settled());
    user.Then<CLockPasswordDialog>([](CLockPasswordDialog& d) { d.SecondButton()->click(); });
    view->TopBar().StateButton(CTopBar::IDC_LOCK)->click();
    ASSERT_TRUE(user.steps.empty());
    ASSERT_TRUE(Settled());
    for (int o = 0; o < kOutputCount; ++o)
        EXPECT_EQ(device.Image()[kOutputBlockOffset + kOutputBlockSize * o + kOutDynamicsOffset],
                  0xA4)
            << o;
    EXPECT_TRUE(boxes.empty()) << Text(boxes.front().text);

    ASSERT_NO_FATAL_FAILURE(Reconnect());
    ASSERT_NO_FATAL_FAILURE(VisitEveryPage());
    EXPECT_TRUE(boxes.empty()) << Text(boxes.front().text);
}

// The program's factory reset while the link stays up: the device restarts
// with its factory state (ending its connection and taking a new one a moment
// later, over the network or USB) or keeps the link; either way the window
// shows the device's new data once the reset is answered, without a word and
// without a press of Connect, and what the window showed before (the device's
// preset 1 under its name, another master volume and speaker type, an
// equaliser edit) goes.
// NetworkLongRestart: longer than the link waits for a reply, so that the
// link is lost before the device is back.
enum class ResetRoad { NetworkKept, NetworkRestart, NetworkLongRestart, UsbRestart };

void PrintTo(ResetRoad road, std::ostream* os) {
    const char* const names[] = {"NetworkKept", "NetworkRestart", "NetworkLongRestart",
                                 "UsbRestart"};
    *os << names[static_cast<int>(road)];
}

class FactoryResetTest : public FactoryStateTest,
                         public ::testing::WithParamInterface<ResetRoad> {};

TEST_P(FactoryResetTest, TheWindowShowsTheDevicesFactoryDataOnceTheResetIsAnswered) {
    const ResetRoad road = GetParam();
    device.SetRestartOnFactoryReset(road != ResetRoad::NetworkKept,
                                    road == ResetRoad::NetworkLongRestart ? 5000 : 300);
    if (road == ResetRoad::UsbRestart) {
        hid.Plug("/dev/hidraw-dsp", &device);
        NetworkModuleAway();
    }
    DeviceHoldsPreset1();
    std::vector<uint8_t> master = device.Record(kRecordMaster);
    master[0] = 30; // another master volume
    device.SetRecord(kRecordMaster, master);
    device.SetRecord(kRecordOutputMapA, {1, 5, 7, 11, 21, 15, 18, 24});
    ASSERT_NO_FATAL_FAILURE(StartSettled());
    ASSERT_EQ(g_DeviceRecords.MasterVolume(), 30);
    ASSERT_EQ(Text(view->TopBar().StateButton(CTopBar::IDC_PRESET_NAME)->text()), "Preset 1");
    // An edit the device takes before the reset.
    WithDeviceLock([&] { view->Data()->GetOut(2)->GetFilter(4)->SetGainCode(260); });
    ASSERT_TRUE(Settled());

    const sim::SimDevice factory;
    const int loads = view->Count(WM_DEVICE_DATA_DONE);
    user.Then<CFactoryResetPrompt>([](CFactoryResetPrompt& d) { d.OkButton()->click(); });
    view->System().OnFactoryResetCommand();
    ASSERT_TRUE(PumpUntil([&] { return view->IsConnected() && DataShown(view, loads + 1); }));
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(boxes.empty()) << Text(boxes.front().text);
    // The window holds what the device holds: its factory data.
    for (int o = 0; o < kOutputCount; ++o)
        EXPECT_EQ(WithDeviceLock([o] { return Bytes(OutputBlock(o), kOutputBlockSize); }),
                  Bytes(factory.Image().data() + kOutputBlockOffset + kOutputBlockSize * o,
                        kOutputBlockSize))
            << o;
    EXPECT_EQ(
        view->Data()->GetOut(2)->GetFilter(4)->GetGainCode(),
        GetU16(factory.Image().data() + kOutputBlockOffset + 2 * kOutputBlockSize + 4 * 8 + 2) -
            400);
    EXPECT_EQ(g_DeviceRecords.MasterVolume(), 60);
    EXPECT_EQ(view->Data()->SpeakerTypes().OutputByte(0), 6);
    EXPECT_EQ(Text(view->TopBar().StateButton(CTopBar::IDC_PRESET_NAME)->text()), "");
    EXPECT_EQ(device.Image(), factory.Image());
    EXPECT_FALSE(Seam(*view).Backlog().DeviceReportsMustWait());
}

std::string ResetRoadName(const ::testing::TestParamInfo<ResetRoad>& info) {
    return ::testing::PrintToString(info.param);
}

INSTANTIATE_TEST_SUITE_P(EveryRoad, FactoryResetTest,
                         ::testing::Values(ResetRoad::NetworkKept, ResetRoad::NetworkRestart,
                                           ResetRoad::NetworkLongRestart, ResetRoad::UsbRestart),
                         ResetRoadName);

// Seen from outside: keys typed into the mix page right after connecting to
// a device in its factory state make an edit that reaches the device.
TEST_F(FactoryStateTest, AKeyboardEditTypedRightAfterConnectingReachesTheDevice) {
    ASSERT_NO_FATAL_FAILURE(StartSettled());
    ASSERT_TRUE(PumpUntil([this] { return Ready(); }));
    view->TopBar().MixToggle()->click();
    CNumEdit* edit = MixPage()->RowOf(3).edit;
    ASSERT_TRUE(edit->isVisibleTo(view));
    QApplication::setActiveWindow(view->window());
    edit->setFocus(Qt::MouseFocusReason);
    Mark();
    ASSERT_EQ(QApplication::focusWidget(), edit);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("37"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    // Output 0's item 33 with source 3 at 37, the rest as the factory has it.
    std::vector<uint8_t> item(DefaultOutputBlock(0) + kOutMixAOffset,
                              DefaultOutputBlock(0) + kOutMixAOffset + 8);
    item[2] = 37;
    ASSERT_TRUE(PumpUntil([&] {
        return Bytes(device.Image().data() + kOutputBlockOffset + kOutMixAOffset, 8) == item;
    }));
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(boxes.empty()) << Text(boxes.front().text);
    int writes = 0;
    for (const sim::SeenFrame& f : WithoutStatus(SinceMark())) {
        if (f.command != 0xA1 || f.group != kGroupOutput || f.channel != 0 || f.item != 33)
            continue;
        ++writes;
        EXPECT_EQ(f.payload, item);
    }
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(Bytes(device.Image().data() + kOutputBlockOffset + kOutMixAOffset, 8), item);
}

// A damaged level in a row the mix page shows still asks, once; in a row it
// has no place for it asks nothing and the byte stays as the device holds it.
TEST_F(FactoryStateTest, ADamagedLevelInAShownRowAsksOnce) {
    // No: the program keeps its data and asks the device for nothing.
    CMessageBox::SetResponder([this](const CMessageBox::Shown& s) {
        boxes.push_back(s);
        return CMessageBox::Action::Cancel;
    });
    const size_t out0 = kOutputBlockOffset;
    device.SetImageBytes(out0 + kOutMixAOffset + 1, {120}); // source 2
    device.SetImageBytes(out0 + kOutMixBOffset + 0, {150}); // source 9: below the picture
    ASSERT_NO_FATAL_FAILURE(StartSettled());
    EXPECT_EQ(Questions(), 1);
    ASSERT_NO_FATAL_FAILURE(VisitEveryPage());
    EXPECT_EQ(Questions(), 1);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(view->Data()->GetOut(0)->MixDynamics().GetMixLevel(9), 150);
    EXPECT_EQ(device.Image()[out0 + kOutMixBOffset], 150);
}

} // namespace
