/*
 * Routes each connection event to the strip row, the pages or the features that show it, holding
 * only the references handed in at construction, so every method just chooses which controls to
 * refresh.
 */
#include "app/DeviceDataDisplay.h"

#include "app/ShownPages.h"
#include "app/StripRow.h"
#include "features/outputs/OutputsFeature.h"
#include "features/presets/LockFeature.h"
#include "features/sources/SourcesFeature.h"
#include "features/system/SystemFeature.h"
#include "model/DeviceRecords.h"
#include "pages/PageBase.h"

void CDeviceDataDisplay::FollowLinkState() {
    m_Features.system.RefreshAdvancedDialog(false);
    // A link that ends takes the device's mix-source warning with it.
    m_Features.sources.UpdateMixSourceWarning();
}

void CDeviceDataDisplay::ShowImageLockState() {
    m_Features.lock.ShowImageLockState();
}

void CDeviceDataDisplay::RefreshAfterLoad() {
    // The mix parameters' dialog, open over the window, shows the records too.
    if (m_Pages.RefreshAllPages()) m_Features.system.RefreshMixParamDialog();
    m_Features.outputs.RebuildLinks();
    m_Features.sources.SelectSource(g_DeviceRecords.ActiveSource(), 0);
}

void CDeviceDataDisplay::ShowLoadedSettings() {
    m_Pages.ShowBridgeMode();
    m_Features.system.RefreshAdvancedDialog(true);
}

// Both ends are inclusive: 2 and 4 update strips 2, 3 and 4; a first above last updates none.
void CDeviceDataDisplay::ShowMapCaptions(int first, int last) {
    for (int i = first; i <= last; ++i)
        m_StripRow.Strip(i)->UpdateCaption();
}

void CDeviceDataDisplay::ShowMapLinksAndSource() {
    m_Features.outputs.EndLRLink();
    m_Features.sources.ShowDeviceSource();
}

// A value shows that muted state as given; no value has the master controls refresh instead.
void CDeviceDataDisplay::ShowDevicesMasterSwitch(std::optional<bool> off) {
    if (off)
        m_StripRow.ShowMasterMuted(*off);
    else
        m_StripRow.RefreshMasterControls();
}

// Each flag acts alone, in this order; all false changes nothing.
void CDeviceDataDisplay::ShowDeviceStatus(bool source, bool volumes, bool mixSource) {
    if (source) m_Features.sources.SelectSource(g_DeviceRecords.ActiveSource(), 0);
    if (volumes) m_StripRow.RefreshMasterControls();
    if (mixSource) m_Features.sources.RefillMixSourceList();
}
