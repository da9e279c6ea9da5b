// The messages of the strips, the level bar and the pages to the view, which
// hand the outputs' ones to the outputs (features/outputs/OutputsFeature.h);
// the output or mix page in front, a music input's equaliser reset, and the
// desktop's settings.
#include "app/LumaraView.h"

#include "app/ShellMessages.h"
#include "model/DataDefine.h"
#include "model/FrameBuilder.h"
#include "model/Globals.h"
#include "model/KTV_Data.h"
#include "model/Music_InData.h"
#include "features/outputs/MasterStrip.h"
#include "features/outputs/OutputStrip.h"

namespace {

constexpr int kBandCount = 31;
// The first 15 bands of a music input after a reset.
constexpr int kInputResetFreqs[15] = {20,   32,   53,   87,   143,  235,   386,  632,
                                      1035, 1696, 2778, 4551, 7455, 12210, 20000};

} // namespace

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
// The output or mix page
// ---------------------------------------------------------------------------

void CLumaraView::ShowMixPage(int, bool mix) {
    if (m_TopBar.StateButton(CTopBar::IDC_LOCK)->GetCheck()) {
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

// ---------------------------------------------------------------------------
// A music input's equaliser
// ---------------------------------------------------------------------------

void CLumaraView::ResetInputEq(int n) {
    CMusic_InData* in = m_Data->GetMusic(n);
    if (!in) return;
    DeviceLockGuard lock(g_DeviceLock);
    for (int i = 0; i < kBandCount; ++i)
        if (CFilter* band = in->GetFilter(i))
            band->ResetBand(i < 15 ? kInputResetFreqs[i] : g_ThirdOctaveFreqs[i]);
    if (!IsConnected()) return;
    m_Session.MuteOutputsForTransfer(0);
    in->WriteAllItems();
    m_Session.Command().AddPacket(BuildBlockPacket(0, kGroupMusic, n, 1, 1));
    m_Session.MuteOutputsForTransfer(1);
}

// ---------------------------------------------------------------------------
// Settings of the desktop
// ---------------------------------------------------------------------------

void CLumaraView::OnSettingChange(int setting) {
    if (setting != 0 && setting != static_cast<int>(kWorkAreaSetting)) return;
    RefreshTitleAndPaths();
    window()->update();
}
