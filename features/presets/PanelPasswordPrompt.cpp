/*
 * Shows a skinned, frameless password prompt and checks its field against g_PanelPassword. The
 * controls are placed from dialog units. On the first show the window takes its background
 * bitmap's size, and the buttons get their bitmaps by language. Button clicks arrive as WM_COMMAND
 * messages in WindowProc. OK and Enter in the field both run OnOK, which sets m_Accepted to 1 or 0
 * and always ends the dialog with the accepted result code.
 */
#include "features/presets/PanelPasswordPrompt.h"

#include "controls/ControlNotify.h"
#include "controls/EditControls.h"
#include "controls/MessageBox.h"
#include "controls/StateButton.h"
#include "model/Globals.h"
#include "platform/DialogUnits.h"
#include "platform/Skin.h"

#include <QKeyEvent>
#include <QPainter>

const char* const g_PanelPassword = "kq3527";

namespace {

// Template 938 in dialog units of System 10.
constexpr platform::TemplateFont kPanelPasswordFont = platform::kSystem10;
const QSize kPanelPasswordSize(187, 194);
const QRect kPanelPasswordEditPlace(22, 38, 93, 12);
const QRect kClosePlace(118, 7, 8, 10);
const QRect kMinimisePlace(107, 9, 8, 10);
const QRect kPanelPasswordOkPlace(26, 59, 77, 10);
// This one skin resource both paints the window and gives its size.
constexpr int kBackground = 939;

const BiText kWrongText{"密码错误!", "Password error!"};

CStateButton* PlaceStateButton(QWidget* parent, int id, const QRect& dlu) {
    auto* b = new CStateButton(parent, id);
    b->setObjectName(QString::number(id));
    b->setGeometry(platform::DluToPixels(dlu, kPanelPasswordFont));
    return b;
}

} // namespace

CPanelPasswordPrompt::CPanelPasswordPrompt(QWidget* parent)
    : MessageTarget(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowMinMaxButtonsHint) {
    // This template size is replaced in OnInitDialog by the background's size when the skin
    // provides one.
    setFixedSize(platform::DluToPixels(kPanelPasswordSize, kPanelPasswordFont));
    // paintEvent draws the background from the top-left corner, so Qt is told not to erase the
    // window first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_Close = PlaceStateButton(this, IDC_CLOSE, kClosePlace);
    m_Minimise = PlaceStateButton(this, IDC_MINIMISE, kMinimisePlace);
    m_Edit = new CPasswordEdit(this);
    m_Edit->setObjectName(QString::number(IDC_PASSWORD));
    m_Edit->setGeometry(platform::DluToPixels(kPanelPasswordEditPlace, kPanelPasswordFont));
    m_Edit->setEchoMode(QLineEdit::Password);
    m_Edit->setAlignment(Qt::AlignCenter);
    // The filter lets Enter in the field run OnOK before the edit handles the key.
    m_Edit->installEventFilter(this);
    m_Ok = PlaceStateButton(this, IDC_OK, kPanelPasswordOkPlace);
}

void CPanelPasswordPrompt::showEvent(QShowEvent* event) {
    OnInitDialog();
    MessageTarget::showEvent(event);
}

void CPanelPasswordPrompt::OnInitDialog() {
    if (m_Initialised) return;
    m_Initialised = true;
    // The window takes its background's size.
    const QSize background = skin::Size(kBackground);
    // An invalid size, as when the skin has no such image, leaves the template size in place.
    if (background.isValid()) setFixedSize(background);
    // The flag starts at 0, so closing without OK reads as not accepted.
    m_Accepted = 0;
    m_Edit->setMaxLength(kPasswordLength);
    m_Edit->clear();
    m_Close->SetBitmaps(944, 944, 944);
    m_Minimise->SetBitmaps(934, 935, 935);
    if (g_LanguageFlag.load())
        m_Ok->SetBitmaps(940, 941, 941);
    else
        m_Ok->SetBitmaps(942, 943, 943);
    setWindowTitle(QString::fromUtf8(g_ProductTitle));
    m_Edit->setFocus(Qt::OtherFocusReason);
}

void CPanelPasswordPrompt::OnOK() {
    // The whole field text must match exactly, case included.
    if (m_Edit->text() == QString::fromLatin1(g_PanelPassword)) {
        m_Accepted = 1;
    } else {
        m_Accepted = 0;
        CMessageBox::Show(QString::fromUtf8(kWrongText.Pick()), MB_OK, 0, this);
        m_Edit->setFocus(Qt::OtherFocusReason);
    }
    // The dialog ends even after a wrong password, so the result code is the same in both cases
    // and only m_Accepted tells them apart.
    done(QDialog::Accepted);
}

LRESULT CPanelPasswordPrompt::WindowProc(unsigned msg, WPARAM wParam, LPARAM) {
    // Messages other than WM_COMMAND are ignored.
    if (msg != WM_COMMAND) return 0;
    switch (static_cast<int>(wParam & 0xFFFF)) {
    case IDC_OK:
        OnOK();
        break;
    case IDC_CLOSE:
        reject();
        break;
    case IDC_MINIMISE:
        showMinimized();
        break;
    default:
        break;
    }
    return 0;
}

bool CPanelPasswordPrompt::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_Edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OnOK();
            // The key is consumed, so the edit never sees Enter.
            return true;
        }
    }
    return MessageTarget::eventFilter(watched, event);
}

void CPanelPasswordPrompt::keyPressEvent(QKeyEvent* event) {
    // Escape does not close the prompt: the focus leaves the field.
    if (event->key() == Qt::Key_Escape) {
        // The focus moves to the dialog itself, and the key is not passed on to the base handling,
        // which would close the dialog on Escape.
        setFocus(Qt::OtherFocusReason);
        event->accept();
        return;
    }
    MessageTarget::keyPressEvent(event);
}

void CPanelPasswordPrompt::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap(0, 0, skin::Pixmap(kBackground));
}
