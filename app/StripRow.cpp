/*
 * Builds the level bar and the output strips as children of the view, then keeps them up to date.
 * Create wires each strip to the model, the outputs feature and the transfers, and ApplyLanguage
 * swaps their pictures. The master controls read the volume and the on flag from the device
 * records under the device lock.
 */
#include "app/StripRow.h"

#include "app/ViewPages.h"
#include "features/outputs/OutputsFeature.h"
#include "link/DeviceCommands.h"
#include "model/DeviceLock.h"
#include "model/DeviceRecords.h"
#include "model/EditorState.h"
#include "model/LinkKeys.h"
#include "model/PresetModel.h"

#include <QWidget>

void CStripRow::Create(const Links& links) {
    m_Master = &links.master;
    m_LevelBar = CreateLevelBar(&m_Owner);
    m_LevelBar->SetBackgroundBitmap(739);
    m_LevelBar->SetView(&links.sender);
    m_LevelBar->SetOutputs(&links.master, &links.outputs);
    m_LevelBar->SetChannelArray(&links.data);
    m_LevelBar->SetListButtonBitmaps(1148, 1147);
    m_LevelBar->AddListString(QStringLiteral("毫秒"));
    m_LevelBar->AddListString(QStringLiteral("厘米"));
    m_LevelBar->AddListString(QStringLiteral("英寸"));
    m_LevelBar->SetListSelection(0);
    m_LevelBar->SetSliderChannelBitmap(357, 357, 0xFF000000u);
    m_LevelBar->SetSliderThumbBitmap(358, 282, 0xFF000000u);
    // The range 0..66 matches kMasterVolumeMax, so each word IsMasterVolume accepts has a slider
    // position.
    m_LevelBar->SetSliderRange(0, 66, true);
    m_LevelBar->setGeometry(LevelBarRect());
    m_LevelBar->show();
    // The last two do not fit in the window.
    for (int i = 0; i < kStripCount; ++i) {
        CStripBase* s = m_Strips[i] = CreateStrip(&m_Owner);
        s->SetBackgroundBitmap(1151, 1151, 1151, 1151);
        // The captions step by three per strip: strip 2 gets 824, 823 and 825.
        s->SetCaptionBitmaps(818 + 3 * i, 817 + 3 * i, 819 + 3 * i);
        s->setGeometry(StripRect(i));
        s->setVisible(i < kVisibleStrips);
        s->m_OutputIndex = i;
        s->m_Data = &links.data;
        s->m_Output = links.data.GetOut(i);
        s->m_Outputs = &links.outputs;
        s->m_Transfers = &links.transfers;
        s->SetCaptionChecked(false);
        s->SetSelected(false);
        s->UpdateCaption();
        // One bit per output, so strip 3 gets mask 8.
        s->m_Mask = 1 << i;
    }
    // Strip returns null for an index outside the strips, so such a current output marks no strip.
    if (CStripBase* current = Strip(links.data.Editor().currentOutput)) {
        current->SetCaptionChecked(true);
        current->SetSelected(true);
    }
    RefreshMasterControls();
}

void CStripRow::ApplyLanguage(bool chinese) {
    if (m_LevelBar) m_LevelBar->SetBackgroundBitmap(chinese ? 739 : 1153);
    for (int i = 0; i < kStripCount; ++i) {
        CStripBase* s = m_Strips[i];
        if (!s) continue;
        const int bg = chinese ? 1151 : 1152;
        s->SetBackgroundBitmap(bg, bg, bg, bg);
        s->SetLanguage(chinese ? 1 : 0);
        s->ShowLinkGroup(LinkKeyOf(i));
        s->UpdateCaption();
    }
}

void CStripRow::ShowMasterMuted(bool muted) {
    if (m_LevelBar) m_LevelBar->SetMuteCheck(muted);
}

void CStripRow::BringMasterVolumeIntoRange() {
    if (m_Master) m_Master->BringUserMasterVolumeIntoRange(kMasterVolumeMax, kMasterVolumeFallback);
}

void CStripRow::RefreshMasterControls() {
    if (!m_LevelBar) return;
    int word = 0;
    bool muted = false;
    {
        // Both values are read under one lock; the level bar is set only after the guard's scope
        // ends.
        DeviceLockGuard lock(g_DeviceLock);
        word = g_DeviceRecords.MasterVolume();
        muted = g_DeviceRecords.MasterOn() == 0;
    }
    // A word of 70 shows as 60.
    m_LevelBar->SetValue(IsMasterVolume(word) ? word : kMasterVolumeFallback);
    m_LevelBar->SetMuteCheck(muted);
}
