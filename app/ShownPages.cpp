// Before any Qt header: Qt's "slots" keyword would take the groups' member name.
#include "app/ShownPages.h"

#include "app/StripRow.h"
#include "controls/StateButton.h"
#include "model/DataDefine.h"
#include "model/DeviceRecords.h"
#include "model/OutputChannel.h"
#include "model/PresetModel.h"
#include "model/SpeakerGroups.h"
#include "pages/input/MixPage.h"
#include "pages/output/OutputPage.h"
#include "pages/output/PositionButtons.h"

bool CShownPages::RefreshAllPages() {
    m_Data.SpeakerGroups().Analyse(m_Data.SpeakerTypes());
    if (!RefreshOutputPage()) return false;
    if (!m_Controls.mixPage->Refresh()) return false;
    // A word from the device or a file outside the strip's range shows 0 dB.
    m_StripRow.BringMasterVolumeIntoRange();
    m_StripRow.RefreshMasterControls();
    for (int i = 0; i < kOutputCount; ++i) {
        CStripBase* s = m_StripRow.Strip(i);
        COutputChannel* out = m_Data.GetOut(i);
        if (!s || !out) continue;
        s->UpdateCaption();
        s->ShowGain(out->GetGain());
    }
    ShowBridgeMode();
    return true;
}

void CShownPages::ShowBridgeMode() {
    m_Controls.bridgeButton->SetCheck(g_DeviceRecords.BridgeMode());
}

bool CShownPages::RefreshOutputPage() {
    if (!m_Controls.outputPage->RefreshAll()) return false;
    if (m_Controls.positionButtons) m_Controls.positionButtons->ShowPositionButtons();
    return true;
}
