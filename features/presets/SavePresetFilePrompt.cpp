/*
 * Asks whether to save the current presets file, offering Yes, No and Cancel on a small dialog
 * laid out in template dialog units. The constructor places the three buttons and a centred label.
 * OnInitDialog runs from showEvent on the first show only and sets the texts by the language flag.
 * Each button ends the dialog through its own handler, which writes m_Result first. Yes accepts;
 * No and Cancel both reject, so only m_Result tells No from Cancel.
 */
#include "features/presets/SavePresetFilePrompt.h"

#include "controls/TemplateDialog.h"
#include "model/Globals.h"

#include <QLabel>
#include <QPushButton>

namespace {

// Template 719 in dialog units of Arial 9.
constexpr platform::TemplateFont kSavePresetFileFont = platform::kArial9;
const QSize kSavePresetFileSize(183, 78);
const QRect kYesPlace(9, 56, 50, 14);
const QRect kNoPlace(67, 56, 50, 14);
const QRect kSavePresetFileCancelPlace(125, 56, 50, 14);
const QRect kQuestionPlace(1, 30, 180, 16);

} // namespace

CSavePresetFilePrompt::CSavePresetFilePrompt(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    // OnInitDialog replaces this title with g_PromptCaption's pick on the first show.
    setWindowTitle(QStringLiteral("Lumara-Exiting Application"));
    SetUpTemplateDialog(*this, kSavePresetFileFont, kSavePresetFileSize);
    m_Yes = PlaceButton(this, 1, kYesPlace, kSavePresetFileFont, true);
    m_No = PlaceButton(this, IDC_NO, kNoPlace, kSavePresetFileFont, false);
    m_Cancel = PlaceButton(this, 2, kSavePresetFileCancelPlace, kSavePresetFileFont, false);
    m_Question = PlaceControl<QLabel>(this, IDC_QUESTION, kQuestionPlace, kSavePresetFileFont);
    m_Question->setAlignment(Qt::AlignCenter);
    // Yes goes through the overridden accept, so m_Result becomes kYes before the dialog closes.
    connect(m_Yes, &QPushButton::clicked, this, &CSavePresetFilePrompt::accept);
    // No needs its own slot because reject belongs to Cancel; both close with a rejected result
    // code.
    connect(m_No, &QPushButton::clicked, this, &CSavePresetFilePrompt::OnNo);
    connect(m_Cancel, &QPushButton::clicked, this, &CSavePresetFilePrompt::reject);
}

void CSavePresetFilePrompt::showEvent(QShowEvent* event) {
    OnInitDialog();
    QDialog::showEvent(event);
}

void CSavePresetFilePrompt::OnInitDialog() {
    // showEvent calls this on every show, but only the first show sets the texts and resets
    // m_Result.
    if (m_Initialised) return;
    m_Initialised = true;
    const bool cn = g_LanguageFlag.load() != 0;
    m_Yes->setText(cn ? QStringLiteral("是") : QStringLiteral("YES"));
    m_Cancel->setText(cn ? QStringLiteral("取消") : QStringLiteral("Cancel"));
    m_No->setText(cn ? QStringLiteral("否") : QStringLiteral("NO"));
    m_Question->setText(cn ? QStringLiteral("是否保存当前场景文件?")
                           : QStringLiteral("Whether to save the current Presets file?"));
    setWindowTitle(QString::fromUtf8(g_PromptCaption.Pick()));
    m_Result = kNotAnswered;
}

void CSavePresetFilePrompt::accept() {
    m_Result = kYes;
    QDialog::accept();
}

void CSavePresetFilePrompt::OnNo() {
    m_Result = kNo;
    QDialog::reject();
}

// QDialog also routes Escape and the close box through reject, so they count as Cancel.
void CSavePresetFilePrompt::reject() {
    m_Result = kCancel;
    QDialog::reject();
}
