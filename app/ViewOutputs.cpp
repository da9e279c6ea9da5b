// The messages of the strips, the level bar and the pages to the view, which
// hand the outputs' ones to the outputs (features/outputs/OutputsFeature.h);
// the page toggle and the mode pages, and the desktop's settings.
#include "app/LumaraView.h"

#include "app/ShellMessages.h"
#include "model/DataDefine.h"
#include "model/FrameBuilder.h"
#include "model/Globals.h"
#include "model/KTV_Data.h"
#include "model/Music_InData.h"
#include "features/outputs/MasterStrip.h"
#include "features/outputs/OutputStrip.h"

bool CLumaraView::OnStripMessage(unsigned msg, WPARAM wParam, LPARAM lParam) {
    const int w = static_cast<int>(wParam);
    const int l = static_cast<int>(lParam);
    switch (msg) {
    case WM_STRIP_SELECT_OUTPUT:
        SelectOutput(w);
        return true;
    case WM_PAGE_OUTPUT_LEVEL:
        m_Outputs.OnOutputLevel(w, l);
        return true;
    case WM_PAGE_OUTPUT_ON:
        m_Outputs.OnOutputOn(w, l);
        return true;
    case WM_PAGE_OUTPUT_POLARITY:
        m_Outputs.OnOutputPolarity(w, l);
        return true;
    case WM_STRIP_SPEAKER_TYPE:
        m_Outputs.OnSpeakerTypeChosen(w, l);
        return true;
    case WM_PAGE_SHOW_MIX:
        ShowMixPage(0, lParam != 0);
        return true;
    case WM_MASTER_VOLUME:
        m_Outputs.OnMasterVolume();
        return true;
    case WM_SETTINGCHANGE:
        OnSettingChange(w);
        return true;
    default:
        break;
    }
    // The strips' toggles need nothing of the view.
    return msg >= WM_STRIP_TOGGLE_FIRST - 1 && msg < WM_STRIP_TOGGLE_FIRST + 16;
}

void CLumaraView::RepaintStripArea(int output) {
    update(m_StripRects[output]);
}

void CLumaraView::PostSelectOutput(int output) {
    PostMessage(WM_SELECT_OUTPUT, static_cast<WPARAM>(output), 0);
}

// ---------------------------------------------------------------------------
// Pages and mode pages
// ---------------------------------------------------------------------------

void CLumaraView::OnPageToggle() {
    const bool mix = m_MixToggle->GetCheck() == 0;
    ShowMixPage(0, mix);
    m_MixToggle->SetCheck(mix ? 1 : 0);
}

void CLumaraView::ShowMixPage(int, bool mix) {
    if (m_LockButton->GetCheck()) {
        m_LockPanel->show();
        m_OutputPage->hide();
        m_MixPage->hide();
    } else {
        m_LockPanel->hide();
        m_OutputPage->setVisible(!mix);
        m_MixPage->setVisible(mix);
    }
    update();
}

void CLumaraView::OnModePageButton(int page) {
    if (page == g_DeviceRecords.CurrentModePage()) return;
    SetModePage(page, 1);
    SendCommand(kRecordPageTable, 0);
}

// ---------------------------------------------------------------------------
// Settings of the desktop
// ---------------------------------------------------------------------------

void CLumaraView::OnSettingChange(int setting) {
    if (setting != 0 && setting != static_cast<int>(kWorkAreaSetting)) return;
    RefreshTitleAndPaths();
    window()->update();
}
