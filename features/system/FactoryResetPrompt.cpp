/*
 * Asks the user to confirm a factory reset with a red title, a warning text and two buttons,
 * placed at fixed spots in dialog units of Arial 8. The constructor creates and connects the
 * controls. OnInitDialog then sets the fonts, the title colour and all texts in the language the
 * global flag picks, so it has to run before the dialog is shown for any text to appear.
 */
#include "features/system/FactoryResetPrompt.h"

#include "model/Globals.h"
#include "platform/UiGlobals.h"

#include <QLabel>
#include <QPushButton>

namespace {

// Template 1276 in dialog units of Arial 8.
constexpr platform::TemplateFont kFactoryResetFont = platform::kArial8;
const QSize kFactoryResetSize(230, 92);
const QRect kTitlePlace(10, 6, 210, 16);
const QRect kTextPlace(10, 28, 210, 30);
const QRect kFactoryResetOkPlace(45, 68, 60, 16);
const QRect kFactoryResetCancelPlace(125, 68, 60, 16);

} // namespace

CFactoryResetPrompt::CFactoryResetPrompt(QWidget* parent)
    : CSkinDialog(parent, kFactoryResetFont, kFactoryResetSize, Keys::Dialog) {
    m_Text = Place<QLabel>(IDC_TEXT, kTextPlace);
    m_Title = Place<QLabel>(IDC_TITLE, kTitlePlace);
    m_Ok = PlaceButton(1, kFactoryResetOkPlace, true);
    m_Cancel = PlaceButton(2, kFactoryResetCancelPlace, false);
    // Both labels are centred and wrap, so the warning breaks inside its 30-unit-high box instead
    // of running past its 210-unit width.
    for (QLabel* label : {m_Text, m_Title}) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
    }
    // OK accepts and Cancel rejects, so the caller reads the choice from the dialog's result.
    connect(m_Ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CFactoryResetPrompt::OnInitDialog() {
    setFont(SharedFonts().bold16);
    m_Title->setFont(SharedFonts().title24);
    // The title in red straight on the dialog's background.
    QPalette pal = m_Title->palette();
    pal.setColor(QPalette::WindowText, QColor(255, 0, 0));
    m_Title->setPalette(pal);
    // A non-zero flag picks the Chinese texts and zero the English ones.
    const bool cn = g_LanguageFlag.load() != 0;
    m_Title->setText(cn ? QStringLiteral("警告!") : QStringLiteral("Warning! "));
    m_Text->setText(cn ? QStringLiteral("   该操作将引起设备重启并恢复到出厂时的状态")
                       : QStringLiteral("   This operation will restore factory Settings"));
    m_Ok->setText(cn ? QStringLiteral("确定") : QStringLiteral("OK"));
    m_Cancel->setText(cn ? QStringLiteral("取消") : QStringLiteral("Quit"));
    setWindowTitle(cn ? QStringLiteral("恢复出厂设置")
                      : QStringLiteral("Restore factory settings"));
}
