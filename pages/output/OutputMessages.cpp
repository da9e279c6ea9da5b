// The output page's notices from its graph, handed to the part that shows
// the band or crossover; the queued handlers of its owners; joint editing with
// the panel masks as link groups; paste.
#include "controls/BitmapSlider.h"
#include "controls/ControlNotify.h"
#include "controls/DropListButton.h"
#include "controls/EqGraph.h"
#include "controls/MessageBox.h"
#include "controls/NumEdit.h"
#include "controls/NumSpin.h"
#include "controls/PictureButton.h"
#include "controls/StateButton.h"
#include "model/Globals.h"
#include "model/LinkGroups.h"
#include "model/LinkKeys.h"
#include "model/LinkedEdits.h"
#include "model/OutputChannel.h"
#include "model/PresetModel.h"
#include "pages/output/OutputBandPanel.h"
#include "pages/output/OutputControls.h"
#include "pages/output/OutputCrossoverPanel.h"
#include "pages/output/OutputLevelPanel.h"
#include "pages/output/OutputPage.h"

#include <algorithm>
#include <cmath>
#include <string>

void COutputPage::ApplyGraphBand(int code) {
    if (code >= 0 && code < kBandCount)
        m_BandPanel->ApplyGraphBand(code);
    else if (code == 31 || code == 32)
        m_CrossoverPanel->ApplyGraphEdit(code == 31);
}

void COutputPage::QueueLevel(int output, int level) {
    if (m_LevelHandlers.level)
        QMetaObject::invokeMethod(
            this, [this, output, level] { m_LevelHandlers.level(output, level); },
            Qt::QueuedConnection);
}

void COutputPage::QueueOutputOn(int output, int on) {
    if (m_LevelHandlers.on)
        QMetaObject::invokeMethod(
            this, [this, output, on] { m_LevelHandlers.on(output, on); }, Qt::QueuedConnection);
}

void COutputPage::QueuePageRequest() {
    if (m_OnPageRequest)
        QMetaObject::invokeMethod(
            this, [this] { m_OnPageRequest(); }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// Joint editing: the panel masks as link groups
// ---------------------------------------------------------------------------

void COutputPage::OnJointDebugResult(int output) {
    if (output < 0 || output >= 12) return;
    // The off frames, the copies and the restoring frames go into the queue
    // as one piece: the worker never sends a copy with its outputs on.
    DeviceLockGuard lock(g_DeviceLock);
    // Mask keys: a mask never equals an output's own index or a group number.
    for (int i = 0; i < 12; ++i)
        SetLinkKey(i, MaskLinkKey(m_Panels[i].mask));
    MuteMaskOutputs(output, true);
    CopyToLinkedOutputs(output);
    MuteMaskOutputs(output, false);
}

void COutputPage::MuteMaskOutputs(int output, bool begin) {
    if (!g_DeviceSynced.load() || !m_Data || output < 0 || output >= 12) return;
    DeviceLockGuard lock(g_DeviceLock);
    for (int i = 0; i < 12; ++i) {
        if (!(m_Panels[output].mask & (1 << i))) continue;
        COutputChannel* out = m_Data->GetOut(i);
        if (!out) continue;
        if (begin) {
            m_SavedOn[i] = out->GetOutputOn();
            out->SetOutputOn(0);
        } else {
            out->SetOutputOn(static_cast<uint8_t>(m_SavedOn[i]));
        }
        out->SetBasicDirty(0); // sent here, not again by the poller
        if (m_Transfers) m_Transfers->Send(out->WriteBasicItem(1));
    }
}

void COutputPage::CopyToLinkedOutputs(int output) {
    DeviceLockGuard lock(g_DeviceLock);
    for (int i : LinkedOutputIndexes(output)) {
        if (m_Transfers) m_Transfers->CopyOutputEq(output, i);
        if (m_Data) m_Data->LinkSwitches().active = 1;
    }
}

void COutputPage::SetChannelOn(int output, int on) {
    COutputChannel* out = m_Data ? m_Data->GetOut(output) : nullptr;
    if (!out) return;
    DeviceLockGuard lock(g_DeviceLock);
    if (out->GetOutputOn() != on) out->SetOutputOn(static_cast<uint8_t>(on));
}

void COutputPage::SetChannelPolarity(int output, int polarity) {
    COutputChannel* out = m_Data ? m_Data->GetOut(output) : nullptr;
    if (!out) return;
    DeviceLockGuard lock(g_DeviceLock);
    if (out->GetPolarity() != polarity) out->SetPolarity(static_cast<uint8_t>(polarity));
}

void COutputPage::ShowMuteCheck(bool checked) {
    m_ControlMap->StateButton(IDC_MUTE)->SetCheck(checked ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Paste
// ---------------------------------------------------------------------------

void COutputPage::PasteEq(int from, int to) {
    if (m_Edits) m_Edits->PasteOutputEq(from, to);
    RefreshChannel();
}
