// What the outputs ask of the window (features/outputs/OutputsFeature.h);
// a music input's equaliser reset, and the desktop's settings.
#include "app/LumaraView.h"

#include "app/ShellMessages.h"
#include "model/DataDefine.h"
#include "model/FrameBuilder.h"
#include "model/Globals.h"
#include "model/KTV_Data.h"
#include "model/Music_InData.h"

namespace {

constexpr int kBandCount = 31;
// The first 15 bands of a music input after a reset.
constexpr int kInputResetFreqs[15] = {20,   32,   53,   87,   143,  235,   386,  632,
                                      1035, 1696, 2778, 4551, 7455, 12210, 20000};

} // namespace

void CLumaraView::RepaintStripArea(int output) {
    update(m_StripRects[output]);
}

void CLumaraView::PostSelectOutput(int output) {
    QMetaObject::invokeMethod(
        this, [this, output] { SelectOutput(output); }, Qt::QueuedConnection);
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
