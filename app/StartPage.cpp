/*
 * Builds the start page with two skin buttons placed from dialog units of Arial 10. Their
 * WM_COMMAND clicks become the main window's commands, sent with CommandToFrame to the top-level
 * window: the right button sends 8000 and the left 8001.
 */
#include "app/StartPage.h"

#include "app/ShellMessages.h"
#include "controls/SkinButton.h"
#include "platform/DialogUnits.h"

#include <QPainter>

namespace {

// Template 227 (dialog units of Arial 10).
CSkinButton* SkinButton(QWidget* parent, int id, const QRect& dlu) {
    auto* b = new CSkinButton(parent, id);
    b->setObjectName(QString::number(id));
    b->setGeometry(platform::DluToPixels(dlu, platform::kArial10));
    return b;
}

} // namespace

CStartPage::CStartPage(QWidget* parent) : MessageTarget(parent) {
    resize(platform::DluToPixels(QSize(471, 237), platform::kArial10));
    m_LeftButton = SkinButton(this, IDC_LEFT_BUTTON, QRect(170, 133, 50, 17));
    m_RightButton = SkinButton(this, IDC_RIGHT_BUTTON, QRect(346, 133, 46, 17));
}

LRESULT CStartPage::WindowProc(unsigned msg, WPARAM wParam, LPARAM) {
    if (msg != WM_COMMAND) return 0;
    // Only the low word of wParam, the control id, picks the case; any other id does nothing and
    // returns 0.
    switch (static_cast<int>(wParam & 0xFFFF)) {
    case IDC_RIGHT_BUTTON:
        CommandToFrame(window(), ID_OPEN_MAIN_VIEW);
        break;
    case IDC_LEFT_BUTTON:
        CommandToFrame(window(), ID_OPEN_MAIN_VIEW2);
        break;
    default:
        break;
    }
    return 0;
}

void CStartPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, m_Background);
}
