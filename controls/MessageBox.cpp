#include "controls/MessageBox.h"

#include "controls/ModalDialog.h"
#include "controls/core/TextWrap.h"
#include "model/Globals.h"
#include "platform/DialogUnits.h"
#include "platform/UiGlobals.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

CMessageBox::Responder& ResponderSlot() {
    static CMessageBox::Responder responder;
    return responder;
}

constexpr unsigned kIconBits = 0xF0;
// How often a responder may dismiss a box that ignores it before it counts as unanswered.
constexpr int kMostDismissals = 4;

// The template of the box, in dialog units of Arial 9.
const QSize kTemplateSize(183, 78);
const QRect kOkPlace(37, 56, 50, 14);
const QRect kCancelPlace(101, 56, 50, 14);
// The text keeps a margin from the box's edges: from edge to edge, a long
// line's first and last letters were cut.
const QRect kTextPlace(8, 25, 167, 27);
// A choice of three: wider, each button room for a few words.
const QSize kChoiceSize(262, 78);
const QRect kChoicePlaces[3] = {{10, 56, 74, 14}, {94, 56, 74, 14}, {178, 56, 74, 14}};
const QRect kChoiceTextPlace(8, 25, 246, 27);

QString Utf8(const char* s) {
    return QString::fromUtf8(s);
}

// The text in lines of width as the font draws them, broken where the text
// allows it most readily: Qt's own wrapping breaks Chinese between any two
// characters and a path after its '/'.
QString WrappedText(const QString& text, const QFontMetrics& metrics, int width) {
    const auto measure = [&metrics](std::u32string_view line) {
        const QString s = QString::fromUcs4(line.data(), static_cast<qsizetype>(line.size()));
        if (s.isEmpty()) return 0;
        // A last glyph that reaches past its advance needs the room, as Qt's wrapping counts it.
        return metrics.horizontalAdvance(s) + std::max(0, -metrics.rightBearing(s.back()));
    };
    QStringList lines;
    for (const std::u32string& line : textwrap::WrapLines(text.toStdU32String(), width, measure))
        lines << QString::fromStdU32String(line);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

CMessageBox::Responder CMessageBox::SetResponder(Responder responder) {
    return std::exchange(ResponderSlot(), std::move(responder));
}

CMessageBox::CMessageBox(const QString& text, unsigned type, const QString& caption,
                         int milliseconds, QWidget* parent)
    : QDialog(parent), text_(text), type_(type), caption_(caption), milliseconds_(milliseconds) {
    Build();
}

CMessageBox::CMessageBox(QWidget* parent) : QDialog(parent) {
    Build();
}

void CMessageBox::SetMessage(const QString& text, unsigned type, const QString&, int milliseconds) {
    text_ = text;
    type_ = type;
    caption_ = Utf8(g_ProductTitle);
    milliseconds_ = milliseconds;
}

void CMessageBox::Build() {
    using platform::DluToPixels;
    const platform::TemplateFont font = platform::kArial9;
    ctl::SetUpTemplateDialog(*this, font, kTemplateSize);

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setGeometry(DluToPixels(kOkPlace, font));
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setGeometry(DluToPixels(kCancelPlace, font));
    cancel_->setAutoDefault(false);
    third_ = new QPushButton(this);
    third_->setAutoDefault(false);
    third_->hide();
    label_ = new QLabel(this);
    label_->setGeometry(DluToPixels(kTextPlace, font));
    label_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The lines are the box's own (FitText): a text is never taken for rich text.
    label_->setTextFormat(Qt::PlainText);
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);

    connect(ok_, &QPushButton::clicked, this, &CMessageBox::OnOk);
    connect(cancel_, &QPushButton::clicked, this, &CMessageBox::OnCancel);
    connect(third_, &QPushButton::clicked, this, &CMessageBox::OnThird);
    connect(timer_, &QTimer::timeout, this, &CMessageBox::OnTimer);
}

void CMessageBox::SetChoices(const QString& first, const QString& second, const QString& third) {
    choices_ = {first, second, third};
}

bool CMessageBox::IsChoice() const {
    return (type_ & kIconBits) == 0 && (type_ & 0xF) == MB_CHOICE3;
}

void CMessageBox::InitDialog() {
    finished_ = withdrawn_ = false;
    result_ = 0;
    FitText();
    QString caption = caption_;
    // Only a positive time closes the box; caption codes never arm the timer.
    if (milliseconds_ == 2000) caption = Utf8(g_PromptCaption.Pick());
    if (milliseconds_ == 2001) caption = Utf8(g_WarningCaption.Pick());
    if (milliseconds_ > 0) timer_->start(milliseconds_);
    switch (milliseconds_) {
    case -2:
        caption = Utf8(g_PromptCaption.cn);
        break;
    case -3:
        caption = Utf8(g_PromptCaption.en);
        break;
    case -4:
        caption = Utf8(g_WarningCaption.cn);
        break;
    case -5:
        caption = Utf8(g_WarningCaption.en);
        break;
    default:
        break;
    }
    setWindowTitle(caption);
    setWindowFlag(Qt::WindowCloseButtonHint, (type_ & MB_NODISMISS) == 0);

    // Bilingual buttons and their layout, for the plain types the program uses.
    ok_->show();
    cancel_->show();
    third_->setVisible(IsChoice());
    // The default button, which Enter presses and the box opens with the focus on.
    const bool second = (type_ & MB_DEFBUTTON2) != 0;
    ok_->setDefault(!second);
    cancel_->setDefault(second);
    (second ? cancel_ : ok_)->setFocus();
    if (type_ & kIconBits) return;
    const bool cn = g_LanguageFlag.load() != 0;
    auto centre = [this](QPushButton* b) { b->move((width() - b->width()) / 2, b->y()); };
    switch (type_ & 0xF) {
    case 0:
        ok_->setText(cn ? Utf8("确定") : QStringLiteral("OK"));
        cancel_->hide();
        centre(ok_);
        break;
    case 1:
        ok_->setText(cn ? Utf8("确定") : QStringLiteral("OK"));
        cancel_->setText(cn ? Utf8("取消") : QStringLiteral("Cancel"));
        break;
    case MB_CHOICE3: {
        QPushButton* const buttons[3] = {ok_, cancel_, third_};
        for (int i = 0; i < 3; ++i)
            buttons[i]->setText(i < choices_.size() ? choices_[i] : QString());
        break;
    }
    case 4:
        ok_->setText(cn ? Utf8("是") : QStringLiteral("YES"));
        cancel_->setText(cn ? Utf8("否") : QStringLiteral("NO"));
        break;
    case 6:
        cancel_->setText(cn ? Utf8("退出") : QStringLiteral("Quit"));
        ok_->hide();
        centre(cancel_);
        break;
    default:
        break;
    }
}

void CMessageBox::FitText() {
    // A text longer than the template's place (a question that says where
    // its data was kept) makes the box taller, the buttons moving down with
    // it; a text that fits keeps the template as it is.
    using platform::DluToPixels;
    const platform::TemplateFont font = platform::kArial9;
    const bool choice = IsChoice();
    const QRect place = DluToPixels(choice ? kChoiceTextPlace : kTextPlace, font);
    label_->setText(WrappedText(text_, label_->fontMetrics(), place.width()));
    const int extra = std::max(0, label_->heightForWidth(place.width()) - place.height());
    label_->setGeometry(place.adjusted(0, 0, 0, extra));
    if (choice) {
        QPushButton* const buttons[3] = {ok_, cancel_, third_};
        for (int i = 0; i < 3; ++i)
            buttons[i]->setGeometry(DluToPixels(kChoicePlaces[i], font).translated(0, extra));
    } else {
        ok_->setGeometry(DluToPixels(kOkPlace, font).translated(0, extra));
        cancel_->setGeometry(DluToPixels(kCancelPlace, font).translated(0, extra));
    }
    setFixedSize(DluToPixels(choice ? kChoiceSize : kTemplateSize, font) + QSize(0, extra));
}

CMessageBox::Shown CMessageBox::Describe() const {
    Shown s;
    s.caption = windowTitle();
    s.text = text_;
    for (const QPushButton* b : {ok_, cancel_, third_})
        if (!b->isHidden()) s.buttons << b->text();
    s.autoCloseMs = timer_->isActive() ? timer_->interval() : 0;
    return s;
}

// Answers: the positive button says OK or Yes; the negative one, Esc, the
// close box and the timer say Cancel or No, and OK for a box with one button;
// a choice's three buttons say Yes, No and Cancel.
// Types the program never raises (2, 3, 5, or with icon bits) answer 1 and 2.
void CMessageBox::OnOk() {
    const bool plain = (type_ & kIconBits) == 0;
    result_ = plain && ((type_ & 0xF) == 4 || IsChoice()) ? IDYES : IDOK;
    finished_ = true;
    timer_->stop();
    done(QDialog::Accepted);
}

void CMessageBox::OnCancel() {
    const bool plain = (type_ & kIconBits) == 0;
    const unsigned buttons = type_ & 0xF;
    result_ = plain && buttons == 0                              ? IDOK
              : plain && (buttons == 4 || buttons == MB_CHOICE3) ? IDNO
                                                                 : IDCANCEL;
    finished_ = true;
    timer_->stop();
    done(QDialog::Rejected);
}

void CMessageBox::OnThird() {
    result_ = IDCANCEL;
    finished_ = true;
    timer_->stop();
    done(QDialog::Rejected);
}

void CMessageBox::OnEnter() {
    // Enter presses the default button; a box whose OK is hidden has only its
    // Quit button to press.
    if (!ok_->isHidden() && !cancel_->isDefault())
        OnOk();
    else
        OnCancel();
}

void CMessageBox::Withdraw() {
    if (finished_) return;
    withdrawn_ = finished_ = true;
    result_ = 0;
    timer_->stop();
    done(QDialog::Rejected);
}

void CMessageBox::OnTimer() {
    OnCancel();
}

void CMessageBox::reject() {
    // A question that must be answered stays until one of its buttons is pressed.
    if (type_ & MB_NODISMISS) return;
    OnCancel();
}

void CMessageBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OnEnter();
        return;
    }
    QDialog::keyPressEvent(event); // Esc ends in reject()
}

int CMessageBox::DoModal() {
    return Run(nullptr);
}

int CMessageBox::DoModalBesideClose(QWidget& rest) {
    return Run(&rest);
}

int CMessageBox::Run(QWidget* rest) {
    // Nobody is asked while the program closes: what the box says goes to
    // stderr, and it ends unanswered.
    if (ctl::ProgramIsClosing()) {
        for (const QString& line : text_.split(QLatin1Char('\n')))
            std::fprintf(stderr, "lumara: %s\n", line.toLocal8Bit().constData());
        return 0;
    }
    InitDialog();
    std::vector<const QWidget*> about;
    for (const QPointer<QWidget>& w : clearOf_)
        about.push_back(w.data());
    ctl::PlaceClearOf(*this, about);
    if (const Responder& respond = ResponderSlot()) {
        for (int asked = 0; asked < kMostDismissals; ++asked) {
            const Action action = respond(Describe());
            // A box withdrawn while the responder held it takes no answer.
            if (!withdrawn_) Apply(action);
            // Still open after a dismissal it ignores: the user is there again.
            const bool dismissal = action == Action::Escape || action == Action::Close;
            if (finished_ || !dismissal || !(type_ & MB_NODISMISS)) break;
        }
        timer_->stop();
        return finished_ ? result_ : 0;
    }
    if (rest)
        ctl::RunUnscriptedBesideClose(*this, *rest);
    else
        exec();
    return result_;
}

void CMessageBox::Apply(Action action) {
    switch (action) {
    case Action::Ok:
        if (!ok_->isHidden()) OnOk();
        break;
    case Action::Cancel:
        if (!cancel_->isHidden()) OnCancel();
        break;
    case Action::Third:
        if (!third_->isHidden()) OnThird();
        break;
    case Action::Enter:
        OnEnter();
        break;
    case Action::Escape:
    case Action::Close:
        reject();
        break;
    case Action::Timeout:
        if (timer_->isActive()) OnTimer();
        break;
    }
}

int CMessageBox::Show(const QString& text, unsigned type, int milliseconds, QWidget* owner) {
    CMessageBox box(text, type, Utf8(g_ProductTitle), milliseconds, owner);
    return box.DoModal();
}

// ---------------------------------------------------------------------------

int ShowMessageBox(void*, const std::string& text, const std::string&, int type, int,
                   int milliseconds) {
    return CMessageBox::Show(QString::fromStdString(text), static_cast<unsigned>(type),
                             milliseconds);
}

void SayFileNotWritten(const QString& path, const std::string& why) {
    const bool cn = g_LanguageFlag.load() != 0;
    QString text =
        cn ? QStringLiteral("无法写入文件 %1。") : QStringLiteral("The file %1 cannot be written.");
    text = text.arg(path);
    if (!why.empty()) text += QLatin1Char('\n') + QString::fromStdString(why);
    ShowMessageBox(nullptr, text.toStdString(), g_ProductTitle, MB_OK, cn ? 1 : 0, cn ? -4 : -5);
}

CTextFieldMessages::~CTextFieldMessages() {
    for (TextFieldError e : errors_)
        ShowMessageBox(nullptr, TextFieldErrorText(e), "", MB_OK, 0, 0);
}

void CTextFieldMessages::Add(TextFieldError error) {
    if (error != TextFieldError::None) errors_.push_back(error);
}

void CTextFieldMessages::Add(const TextFieldErrors& errors) {
    for (TextFieldError e : errors)
        Add(e);
}
