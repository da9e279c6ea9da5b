/*
 * Builds a small modal dialog that asks which way the left and right channels' data is
 * synchronized, with two radio buttons and OK and Cancel. The choice is kept in m_Direction: 0 for
 * left to right and 1 for right to left. It is read on each radio click and again on OK. DoModal
 * first sets the language texts and the caption. It then either calls a responder installed
 * through SetResponder, without showing the dialog, or runs exec. Both paths return only IDOK or
 * IDCANCEL.
 */
#include "features/outputs/LeftRightLinkDialog.h"

#include "controls/ButtonRadio.h"
#include "controls/ModalDialog.h"
#include "controls/StaticControls.h"
#include "model/Globals.h"
#include "platform/DialogUnits.h"
#include "platform/UiGlobals.h"

#include <QPushButton>

#include <utility>

namespace {

// Template 369, dialog units of Arial 9.
constexpr QSize kSize(183, 78);
constexpr QRect kOk(37, 56, 50, 14);
constexpr QRect kCancel(101, 56, 50, 14);
constexpr QRect kLeftToRight(58, 25, 91, 10);
constexpr QRect kRightToLeft(58, 39, 91, 10);
constexpr QRect kNote(8, 5, 170, 16);

// A function-local static, so there is one responder slot for the whole program, created on first
// use and empty until SetResponder fills it.
CLeftRightLinkDialog::Responder& ResponderSlot() {
    static CLeftRightLinkDialog::Responder responder;
    return responder;
}

QRect LeftRightLinkDlu(const QRect& r) {
    return platform::DluToPixels(r, platform::kArial9);
}

} // namespace

// std::exchange installs the new responder and returns the previous one, so a caller can put it
// back later; installing an empty one makes DoModal use exec again.
CLeftRightLinkDialog::Responder CLeftRightLinkDialog::SetResponder(Responder responder) {
    return std::exchange(ResponderSlot(), std::move(responder));
}

CLeftRightLinkDialog::CLeftRightLinkDialog(QWidget* parent) : QDialog(parent) {
    ctl::SetUpTemplateDialog(*this, platform::kArial9, kSize);
    setWindowTitle(QStringLiteral("L/R Link"));

    m_Ok = new QPushButton(QStringLiteral("OK"), this);
    m_Ok->setGeometry(LeftRightLinkDlu(kOk));
    m_Ok->setDefault(true);
    m_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_Cancel->setGeometry(LeftRightLinkDlu(kCancel));
    m_Cancel->setAutoDefault(false);
    m_LeftToRight = new CButtonRadio(QStringLiteral("Copy from left to right"), this);
    m_LeftToRight->setGeometry(LeftRightLinkDlu(kLeftToRight));
    m_RightToLeft = new CButtonRadio(QStringLiteral("Copy from right to left "), this);
    m_RightToLeft->setGeometry(LeftRightLinkDlu(kRightToLeft));
    m_Note = new CTransparentStatic(this);
    m_Note->setGeometry(LeftRightLinkDlu(kNote));
    m_Note->setText(
        QStringLiteral("Need to synchronize the data transfer, \nplease select sync mode"));
    // With left to right preselected, OK without any click yields direction 0.
    m_LeftToRight->setChecked(true);

    connect(m_Ok, &QPushButton::clicked, this, &CLeftRightLinkDialog::accept);
    connect(m_Cancel, &QPushButton::clicked, this, &CLeftRightLinkDialog::reject);
    // A click of either radio button is taken at once.
    for (CButtonRadio* radio : {m_LeftToRight, m_RightToLeft})
        connect(radio, &QAbstractButton::clicked, this, [this] { TakeDirection(); });
}

void CLeftRightLinkDialog::InitDialog() {
    if (g_LanguageFlag.load()) {
        m_Ok->setText(QStringLiteral("确定"));
        m_Cancel->setText(QStringLiteral("取消"));
        m_LeftToRight->setText(QStringLiteral("从左复制到右"));
        m_RightToLeft->setText(QStringLiteral("从右复制到左"));
        m_Note->setText(QStringLiteral("联调前需要同步左右通道的数据,\n请选择同步方式"));
    }
    setWindowTitle(QString::fromUtf8(g_PromptCaption.Pick()));
}

void CLeftRightLinkDialog::TakeDirection() {
    // Any state other than right-to-left checked gives 0.
    m_Direction = m_RightToLeft->isChecked() ? 1 : 0;
}

void CLeftRightLinkDialog::accept() {
    // Read again on OK so that the direction matches the buttons even when no radio was clicked,
    // as with the preselected default.
    TakeDirection();
    QDialog::accept();
}

int CLeftRightLinkDialog::DoModal() {
    InitDialog();
    // A responder answer other than IDOK counts as cancel, and the direction is read only on IDOK,
    // so a cancel leaves m_Direction unchanged.
    if (ResponderSlot()) {
        const int answer = ResponderSlot()(*this);
        if (answer == IDOK) TakeDirection();
        return answer == IDOK ? IDOK : IDCANCEL;
    }
    // Accepted comes only through accept(), which has already read the direction.
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}
