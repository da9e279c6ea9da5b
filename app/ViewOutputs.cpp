// What the outputs ask of the window (features/outputs/OutputsFeature.h),
// and the desktop's settings.
#include "app/LumaraView.h"

#include "app/ShellMessages.h"
#include "model/DataDefine.h"
#include "model/FrameBuilder.h"
#include "model/Globals.h"
#include "model/KTV_Data.h"
#include "model/Music_InData.h"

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
// Settings of the desktop
// ---------------------------------------------------------------------------

void CLumaraView::OnSettingChange(int setting) {
    if (setting != 0 && setting != static_cast<int>(kWorkAreaSetting)) return;
    RefreshTitleAndPaths();
    window()->update();
}
