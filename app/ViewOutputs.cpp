// The main view's output or mix page, or the lock panel, in front.
#include "app/LumaraView.h"

void CLumaraView::ShowMixPage(bool mix) {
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
