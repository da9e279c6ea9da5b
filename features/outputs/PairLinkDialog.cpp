/*
 * Builds and runs the left/right pair question. The constructor places the question text, two
 * radio buttons and OK/Cancel from dialog-unit rectangles. InitDialog first writes the template's
 * texts, then the pair's texts when m_Pair is 0..2, and checks the radio that m_Choice names.
 * TakeChoice copies the checked radio into m_Choice on every radio click and again on OK. DoModal
 * calls InitDialog before the modal run, so m_Pair and m_Choice must be set first.
 */
#include "features/outputs/PairLinkDialog.h"

#include "controls/ButtonRadio.h"
#include "controls/ControlNotify.h"
#include "controls/ModalDialog.h"
#include "controls/StaticControls.h"
#include "platform/DialogUnits.h"
#include "platform/UiGlobals.h"

#include <QPushButton>

namespace {

// Template 370, dialog units of Arial 9.
constexpr QSize kPairLinkSize(166, 96);
constexpr QRect kQuestion(12, 8, 146, 12);
constexpr QRect kFirst(30, 28, 120, 11);
constexpr QRect kSecond(30, 44, 120, 11);
constexpr QRect kPairLinkOk(22, 70, 50, 14);
constexpr QRect kPairLinkCancel(94, 70, 50, 14);

// Template rectangles are in dialog units of Arial 9; this turns them into pixels so the layout
// scales with that font.
QRect PairLinkDlu(const QRect& r) {
    return platform::DluToPixels(r, platform::kArial9);
}

// The texts of each pair: first radio, second radio, caption. The dialog has
// these texts only, whatever the language.
struct PairTexts {
    const char* first;
    const char* second;
    const char* caption;
};
// Indexed by m_Pair only after InitDialog has checked the range 0..2.
constexpr PairTexts kPairs[3] = {
    {"CH1 be applied?", "CH2 be applied? ", "Linking of CH1 and CH2 channel"},
    {"CH3 be applied? ", "CH4 be applied? ", "Linking of CH3 and CH4 channel"},
    {"CH5 be applied? ", "CH6 be applied? ", "Linking of CH5 and CH6 channel"},
};

} // namespace

CPairLinkDialog::CPairLinkDialog(QWidget* parent) : QDialog(parent) {
    ctl::SetUpTemplateDialog(*this, platform::kArial9, kPairLinkSize);

    m_Question = new CTransparentStatic(this);
    m_Question->setGeometry(PairLinkDlu(kQuestion));
    m_First = new CButtonRadio(this);
    SetControlId(m_First, IDC_FIRST);
    m_First->setGeometry(PairLinkDlu(kFirst));
    m_Second = new CButtonRadio(this);
    SetControlId(m_Second, IDC_SECOND);
    m_Second->setGeometry(PairLinkDlu(kSecond));
    m_Ok = new QPushButton(this);
    m_Ok->setGeometry(PairLinkDlu(kPairLinkOk));
    m_Ok->setDefault(true);
    m_Cancel = new QPushButton(this);
    m_Cancel->setGeometry(PairLinkDlu(kPairLinkCancel));
    // With auto-default off, a focused Cancel never takes over Enter from the default OK button.
    m_Cancel->setAutoDefault(false);

    // OK takes the checked radio once more before accepting, so m_Choice matches the controls when
    // the caller reads it after IDOK.
    connect(m_Ok, &QPushButton::clicked, this, [this] {
        TakeChoice();
        accept();
    });
    connect(m_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    for (CButtonRadio* radio : {m_First, m_Second})
        connect(radio, &QAbstractButton::clicked, this, [this] { TakeChoice(); });
}

void CPairLinkDialog::InitDialog() {
    // The template's texts, which a pair outside 0..2 keeps.
    setWindowTitle(QStringLiteral("Link"));
    m_Question->setText(QStringLiteral("Which channel data should be applied? "));
    m_First->setText(QStringLiteral("First channel be applied?"));
    m_Second->setText(QStringLiteral("Second channel be applied?"));
    m_Ok->setText(QStringLiteral("OK"));
    m_Cancel->setText(QStringLiteral("Cancel"));
    if (m_Pair >= 0 && m_Pair < 3) {
        const PairTexts& t = kPairs[m_Pair];
        m_First->setText(QString::fromUtf8(t.first));
        m_Second->setText(QString::fromUtf8(t.second));
        setWindowTitle(QString::fromUtf8(t.caption));
    }
    // The controls from the choice.
    (m_Choice == 1 ? m_Second : m_First)->setChecked(true);
}

void CPairLinkDialog::TakeChoice() {
    m_Choice = m_Second->isChecked() ? 1 : 0;
}

int CPairLinkDialog::DoModal() {
    InitDialog();
    // Any other result, such as Cancel or the close box, becomes IDCANCEL.
    return ctl::RunModal(*this) == QDialog::Accepted ? IDOK : IDCANCEL;
}
