// Before any Qt header: Qt's "slots" keyword would take the groups' member name.
#include "model/SpeakerGroups.h"

#include "app/DeviceDataDisplay.h"

#include "app/LumaraView.h"
#include "model/DataDefine.h"
#include "model/Globals.h"
#include "model/KTV_Data.h"
#include "model/SpeakerTypes.h"
#include "pages/output/PositionButtons.h"

#include <algorithm>

CDeviceDataDisplay::CDeviceDataDisplay(CStripRow& stripRow, CDeviceSession& session,
                                       CKTV_Data& data, const Features& features)
    : m_StripRow(stripRow), m_Session(session), m_Data(data), m_Features(features) {}

// ---------------------------------------------------------------------------
// What the connection asks of the window
// ---------------------------------------------------------------------------

void CDeviceDataDisplay::FollowLinkState() {
    m_Features.system.RefreshAdvancedDialog(false);
}

void CDeviceDataDisplay::ShowImageLockState() {
    m_Features.lock.ShowImageLockState();
}

void CDeviceDataDisplay::RefreshAfterLoad() {
    RefreshAllPages();
    m_Features.outputs.RebuildLinks();
    m_Features.sources.SelectSource(g_DeviceRecords.ActiveSource(), 0);
}

void CDeviceDataDisplay::ShowLoadedSettings() {
    m_Controls.bridgeButton->SetCheck(g_DeviceRecords.BridgeMode());
    m_Features.system.RefreshAdvancedDialog(true);
}

void CDeviceDataDisplay::ShowMapCaptions(int first, int last) {
    for (int i = first; i <= last; ++i)
        m_StripRow.Strip(i)->UpdateCaption();
}

void CDeviceDataDisplay::ShowMapLinksAndSource() {
    if (g_LRLinkOn) {
        g_LRLinkOn = 0;
        m_Features.outputs.ApplyLRLinkState();
    }
    g_ActiveSource = g_DeviceRecords.ActiveSource();
    m_Features.sources.SelectSource(g_ActiveSource, 0);
}

void CDeviceDataDisplay::ShowDeviceStatus(bool source, bool volumes, bool mixSource) {
    if (source) m_Features.sources.SelectSource(g_DeviceRecords.ActiveSource(), 0);
    if (volumes) m_StripRow.RefreshMasterControls();
    if (mixSource) m_Features.sources.RefillMixSourceList();
}

// ---------------------------------------------------------------------------
// The pages after a load
// ---------------------------------------------------------------------------

bool CDeviceDataDisplay::RefreshAllPages() {
    g_SpeakerGroups->Analyse();
    if (!RefreshOutputPage()) return false;
    if (!m_Controls.mixPage->Refresh()) return false;
    {
        // A word from the device or a file outside the strip's range shows 0 dB.
        DeviceLockGuard lock(g_DeviceLock);
        if (!CStripRow::IsMasterVolume(g_DeviceRecords.MasterVolume()))
            g_DeviceRecords.SetMasterVolume(CStripRow::kMasterVolumeFallback);
    }
    m_StripRow.RefreshMasterControls();
    for (int i = 0; i < kOutputCount; ++i) {
        CStripBase* s = m_StripRow.Strip(i);
        CKTV_OutData* out = m_Data.GetOut(i);
        if (!s || !out) continue;
        s->UpdateCaption();
        s->ShowGain(out->GetGain());
        m_Controls.outputPage->Panel(i).level = out->GetGain();
    }
    m_Controls.bridgeButton->SetCheck(g_DeviceRecords.BridgeMode());
    m_Features.system.RefreshMixParamDialog();
    return true;
}

bool CDeviceDataDisplay::RefreshOutputPage() {
    if (!m_Controls.outputPage->RefreshAll()) return false;
    if (m_Controls.positionButtons) m_Controls.positionButtons->ShowPositionButtons();
    return true;
}

// ---------------------------------------------------------------------------
// The output map from the records (after a preset file)
// ---------------------------------------------------------------------------

void CDeviceDataDisplay::ApplyMapFromDevice(int keepLink) {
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
        m_Session.SendCommand(kRecordOutputMapA, 0);
        m_Session.SendCommand(kRecordOutputMapB, 0);
    }
    RecomputeSpeakerTypeStates();
    if (!keepLink && g_LRLinkOn) {
        g_LRLinkOn = 0;
        m_Features.outputs.ApplyLRLinkState();
    }
}
