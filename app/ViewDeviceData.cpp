// What the main view shows of the device's data once the connection
// (features/connection/ConnectionFeature.h) has taken it into the model: the
// lock panel or the pages after a whole preset, every page refreshed, the
// speaker types' captions and the links after the output map, and what the
// device's status records changed.

// Before any Qt header: Qt's "slots" keyword would take the groups' member name.
#include "model/SpeakerGroups.h"

#include "app/LumaraView.h"
#include "app/ShellMessages.h"
#include "model/DataDefine.h"
#include "model/Globals.h"
#include "model/KTV_Data.h"
#include "model/SpeakerTypes.h"
#include "pages/output/PositionButtons.h"

// ---------------------------------------------------------------------------
// What the connection asks of the window
// ---------------------------------------------------------------------------

void CLumaraView::FollowLinkState() {
    m_System.RefreshAdvancedDialog(false);
}

void CLumaraView::ShowImageLockState() {
    m_Lock.RefreshFromImage();
    ShowPagesForLockState();
}

void CLumaraView::RefreshAfterLoad() {
    RefreshAllPages();
    m_Outputs.RebuildLinks();
    m_Sources.SelectSource(g_DeviceRecords.ActiveSource(), 0);
}

void CLumaraView::ShowLoadedSettings() {
    m_TopBar.StateButton(CTopBar::IDC_BRIDGE)->SetCheck(g_DeviceRecords.BridgeMode());
    m_System.RefreshAdvancedDialog(true);
}

void CLumaraView::WriteReadPresets() {
    m_Presets.WriteAllPresetsFile();
}

void CLumaraView::ShowMapCaptions(int first, int last) {
    for (int i = first; i <= last; ++i)
        m_Strips[i]->UpdateCaption();
}

void CLumaraView::ShowMapLinksAndSource() {
    if (g_LRLinkOn) {
        g_LRLinkOn = 0;
        m_Outputs.ApplyLRLinkState();
    }
    g_ActiveSource = g_DeviceRecords.ActiveSource();
    m_Sources.SelectSource(g_ActiveSource, 0);
}

void CLumaraView::ShowDeviceStatus(bool source, bool volumes, bool mixSource) {
    if (source) m_Sources.SelectSource(g_DeviceRecords.ActiveSource(), 0);
    if (volumes) RefreshMasterControls();
    if (mixSource) m_Sources.RefillMixSourceList();
}

// ---------------------------------------------------------------------------
// The pages after a load
// ---------------------------------------------------------------------------

void CLumaraView::ShowPagesForLockState() {
    if (g_StateFlags[kFlagDataLocked].load() == 1) {
        g_StateFlags[kFlagLockPanelShown] = 1;
        m_TopBar.StateButton(CTopBar::IDC_LOCK)->SetCheck(1);
        ShowMixPage(0, m_TopBar.MixToggle()->GetCheck() != 0);
        return;
    }
    g_StateFlags[kFlagLockPanelShown] = 0;
    m_TopBar.StateButton(CTopBar::IDC_LOCK)->SetCheck(0);
    ShowMixPage(0, m_TopBar.MixToggle()->GetCheck() != 0);
}

// Posted, so that the pages the load rebuilt are handled first.
void CLumaraView::PostLockStateAfterFileLoad() {
    PostMessage(WM_LOCK_STATE_AFTER_LOAD, 0, 0);
}

bool CLumaraView::RefreshAllPages() {
    g_SpeakerGroups->Analyse();
    if (!RefreshOutputPage()) return false;
    if (!m_MixPage->Refresh()) return false;
    {
        // A word from the device or a file outside the strip's range shows 0 dB.
        DeviceLockGuard lock(g_DeviceLock);
        if (!IsMasterVolume(g_DeviceRecords.MasterVolume()))
            g_DeviceRecords.SetMasterVolume(kMasterVolumeFallback);
    }
    RefreshMasterControls();
    for (int i = 0; i < kStripCount; ++i) {
        CStripBase* s = m_Strips[i];
        CKTV_OutData* out = m_Data->GetOut(i);
        if (!s || !out) continue;
        s->UpdateCaption();
        s->ShowGain(out->GetGain());
        m_OutputPage->SetPanelLevel(i, out->GetGain());
    }
    m_TopBar.StateButton(CTopBar::IDC_BRIDGE)->SetCheck(g_DeviceRecords.BridgeMode());
    m_System.RefreshMixParamDialog();
    return true;
}

bool CLumaraView::RefreshOutputPage() {
    if (!m_OutputPage->RefreshAll()) return false;
    if (m_PositionButtons) m_PositionButtons->ShowPositionButtons();
    return true;
}

// ---------------------------------------------------------------------------
// The output map from the records (after a preset file)
// ---------------------------------------------------------------------------

void CLumaraView::ApplyMapFromDevice(int keepLink) {
    bool cleared = false;
    {
        DeviceLockGuard lock(g_DeviceLock);
        ResetSpeakerTypeStates();
        const OutputMap map = g_DeviceRecords.GetOutputMap();
        std::copy(map.begin(), map.end(), g_OutputSpeakerType);
        cleared = ClearDuplicateSpeakerTypes();
        if (cleared) {
            OutputMap types{};
            std::copy(g_OutputSpeakerType, g_OutputSpeakerType + kOutputMapSize, types.begin());
            g_DeviceRecords.SetOutputMap(types);
        }
    }
    if (cleared) {
        SendCommand(kRecordOutputMapA, 0);
        SendCommand(kRecordOutputMapB, 0);
    }
    RecomputeSpeakerTypeStates();
    if (!keepLink && g_LRLinkOn) {
        g_LRLinkOn = 0;
        m_Outputs.ApplyLRLinkState();
    }
}

// ---------------------------------------------------------------------------
// Output-mode pages
// ---------------------------------------------------------------------------

void CLumaraView::SelectModePage(int page) {
    if (page < 0 || page >= kModePageCount) return;
    if (CPictureButton* b = m_TopBar.ModeButton(g_DeviceRecords.CurrentModePage())) b->SetCheck(0);
    g_DeviceRecords.SetCurrentModePage(page);
    if (CPictureButton* b = m_TopBar.ModeButton(page)) b->SetCheck(1);
    g_StateFlags[kFlagConnectedCopy] = IsConnected() ? 1 : 0;
    SendCommand(kRecordPageTable, 0);
}
