// The preset panel and the advanced settings against the simulated device:
// the USB button and a preset recall reach the device, the panel's close
// leaves the view's transfer window usable for the transfers that follow,
// the advanced settings' input mode and master volume arrive as their
// records, and an open advanced settings dialog follows the link and the
// device's data.
#include "controls/GradientProgressCtrl.h"
#include "controls/NumEdit.h"
#include "features/presets/PresetPanelDialog.h"
#include "features/system/AdvancedSettingsDialog.h"
#include "link/LinkGlobals.h"
#include "model/DataDefine.h"
#include "tests/app/PresetTestSupport.h"
#include "tests/app/ViewSeam.h"
#include "tests/link/SessionSeam.h"

namespace {

class SettingsDialogDeviceTest : public PresetTest {
protected:
    void StartSettled() {
        StartConnected();
        ASSERT_TRUE(Settled());
    }
    // The dialog on the program's view, shown.
    void OpenOnView(CPresetPanelDialog& panel) {
        panel.m_Presets = &view->Presets();
        panel.show();
    }
    void OpenOnView(CAdvancedSettingsDialog& dlg) {
        dlg.SetData(view->Data());
        dlg.show();
    }
    // The read requests of device preset n's blocks the device took since the mark.
    int PresetReads(int n) const {
        int reads = 0;
        for (const sim::SeenFrame& f : SinceMark())
            reads += f.command == 0xA2 && f.slot == n && (f.group == 3 || f.group == 4);
        return reads;
    }
};

TEST_F(SettingsDialogDeviceTest,
       ARecallReadsTheDevicePresetAndTheCloseWaitsForTheTransferAndKeepsItsWindow) {
    ASSERT_NO_FATAL_FAILURE(StartSettled());
    CPresetPanelDialog panel(view);
    OpenOnView(panel);
    panel.SetPage(CPresetPanelDialog::kPresetPage);

    Mark();
    panel.PresetButton(2)->click();
    EXPECT_EQ(panel.CurrentPreset(), 1);
    EXPECT_EQ(panel.PresetButton(2)->GetCheck(), 1);
    ASSERT_TRUE(Transfer()->IsShown());
    // While the transfer is shown the close button does nothing.
    panel.Button(CPresetPanelDialog::IDC_CLOSE)->click();
    EXPECT_TRUE(panel.isVisible());
    ASSERT_TRUE(Settled());
    EXPECT_EQ(PresetReads(2), 16); // four music inputs and twelve outputs
    EXPECT_TRUE(boxes.empty());

    panel.Button(CPresetPanelDialog::IDC_CLOSE)->click();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(panel.result(), QDialog::Rejected);

    // The view's transfer window is still there and shows the next device
    // transfer, its bar moving with the replies.
    ASSERT_NE(Transfer(), nullptr);
    EXPECT_FALSE(Transfer()->IsShown());
    Mark();
    Seam(*view).Transfers().LoadDevicePreset(3);
    EXPECT_TRUE(Transfer()->IsShown());
    EXPECT_EQ(Transfer()->Progress()->GetPos(), 0);
    int furthest = 0;
    ASSERT_TRUE(PumpUntil([&] {
        furthest = std::max(furthest, Transfer()->Progress()->GetPos());
        return !g_TransferRunning.load() && Ready();
    }));
    EXPECT_GT(furthest, 0);
    EXPECT_EQ(PresetReads(3), 16);
}

TEST_F(SettingsDialogDeviceTest, TheUsbButtonDisconnectsAndConnectsAgain) {
    ASSERT_NO_FATAL_FAILURE(StartSettled());
    CPresetPanelDialog panel(view);
    OpenOnView(panel);
    CStateButton* usb = panel.Button(CPresetPanelDialog::IDC_USB);
    // Connected: the click disconnects and the button stays off.
    usb->click();
    EXPECT_FALSE(view->IsConnected());
    EXPECT_EQ(usb->GetCheck(), 0);
    // A recall now only says that the link failed.
    boxes.clear();
    panel.SelectPreset(1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.toStdString(), "Connection failure!");
    // The next click connects: the button goes on.
    Seam(*view).SetModuleReachable(true);
    view->popupChoice = CConnectionFeature::ID_CONNECT_NETWORK;
    usb->click();
    EXPECT_TRUE(view->IsConnected());
    EXPECT_EQ(usb->GetCheck(), 1);
}

TEST_F(SettingsDialogDeviceTest,
       AdvancedSettingsInputModeAndMasterVolumeReachTheDeviceAsTheirRecords) {
    ASSERT_NO_FATAL_FAILURE(StartSettled());
    CAdvancedSettingsDialog dlg(&view->System(), view);
    OpenOnView(dlg);
    Mark();
    // What each record holds when the edit is made is what the device must take.
    std::vector<uint8_t> sources, master;
    dlg.OnInputMode(CAdvancedSettingsDialog::ID_MODE_FIRST + 3); // AUX1: source code 3
    {
        DeviceLockGuard lock(g_DeviceLock);
        sources.assign(g_DeviceRecords.Bytes().sources, g_DeviceRecords.Bytes().sources + 8);
    }
    dlg.Edit(CAdvancedSettingsDialog::IDC_MASTER_VOLUME)->SetValue(48);
    dlg.SendMessage(WM_COMMAND, CAdvancedSettingsDialog::IDC_MASTER_VOLUME, 0);
    const MasterRecord record = g_DeviceRecords.Master();
    master.assign(record.begin(), record.end());
    EXPECT_EQ(sources[0], 3);
    EXPECT_EQ(GetS16(master.data()), 48);
    ASSERT_TRUE(Settled());
    int sourceWrites = 0, masterWrites = 0;
    for (const sim::SeenFrame& f : WithoutStatus(SinceMark())) {
        if (f.command != 0xA1 || f.group != 9 || f.slot != 0) continue;
        if (f.channel == kRecordSources) {
            ++sourceWrites;
            EXPECT_EQ(f.payload, sources);
        }
        if (f.channel == kRecordMaster) {
            ++masterWrites;
            EXPECT_EQ(f.payload, master);
        }
    }
    EXPECT_EQ(sourceWrites, 1);
    EXPECT_EQ(masterWrites, 1);
}

// The module's port the dialog shows and applies is the one the link connects to.
TEST_F(SettingsDialogDeviceTest, TheAdvancedSettingsShowAndSetThePortTheLinkConnectsTo) {
    ASSERT_NO_FATAL_FAILURE(StartSettled());
    CAdvancedSettingsDialog dlg(&view->System(), view);
    OpenOnView(dlg);
    EXPECT_EQ(dlg.PortEdit()->text().toInt(), Seam(*view).Finder().ModulePort());
    dlg.PortEdit()->setText(QStringLiteral("9000"));
    ASSERT_TRUE(dlg.OnApply());
    EXPECT_EQ(Seam(*view).Finder().ModulePort(), 9000);
}

TEST_F(SettingsDialogDeviceTest, AnOpenAdvancedSettingsDialogFollowsTheLinkAndTheDeviceData) {
    ASSERT_NO_FATAL_FAILURE(StartSettled());
    CAdvancedSettingsDialog dlg(&view->System(), view);
    OpenOnView(dlg);
    ASSERT_EQ(view->System().AdvancedDialog(), &dlg);
    ASSERT_EQ(Transfer()->AdvancedDialog(), &dlg);
    // An address typed and not applied goes when the link changes.
    dlg.AddressEdit()->setText(QStringLiteral("127.0.0.9"));
    dlg.EnableApply(true);
    view->Connection().OnConnectButton(); // disconnects
    ASSERT_FALSE(view->IsConnected());
    EXPECT_EQ(dlg.AddressEdit()->text().toStdString(), DeviceAddress());
    EXPECT_FALSE(dlg.ApplyButton()->isEnabled());
    // Data loaded from the device reloads the values it shows.
    Seam(*view).SetModuleReachable(true);
    view->Connection().OnConnectButton();
    ASSERT_TRUE(PumpUntil([this] { return view->IsConnected(); }));
    ASSERT_TRUE(Settled());
    dlg.Edit(CAdvancedSettingsDialog::IDC_MASTER_VOLUME)->SetValue(10);
    Seam(*view).Transfers().LoadDevicePreset(2);
    ASSERT_TRUE(Settled());
    DeviceLockGuard lock(g_DeviceLock);
    EXPECT_EQ(dlg.Edit(CAdvancedSettingsDialog::IDC_MASTER_VOLUME)->GetValue(),
              g_DeviceRecords.MasterVolume());
}

} // namespace
