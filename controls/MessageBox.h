// The program's message box: every message of the program is shown in this
// dialog, with bilingual captions and buttons. The third value of a request
// is either a time after which the box closes itself (2000 with the prompt
// caption, 2001 with the warning caption, any other positive value with the
// caption given) or a caption code (-2 "提示", -3 "Prompting", -4 "警告",
// -5 "Warning"), which never closes the box by itself. A box that closes
// itself answers as its negative button would (OK for a box with one button).
// A question with MB_NODISMISS has no answer but its buttons: Esc and the
// close box leave it open (it closes unanswered, 0, only when withdrawn or
// when the program ends meanwhile).
#pragma once

#include "model/DataDefine.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

// Box types and answers. MB_CHOICE3 is a question of three buttons, whose
// texts the box is given (SetChoices), answering IDYES, IDNO and IDCANCEL
// from left to right; it is wider, for their longer words.
constexpr int MB_OK = 0;
constexpr int MB_CHOICE3 = 3;
constexpr int MB_YESNO = 4;
// The second button is the default: Enter presses it, and it has the focus
// as the box opens (a choice whose first button writes, whose second does not).
constexpr int MB_DEFBUTTON2 = 0x100;
constexpr int MB_NODISMISS = 0x8000;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

class QLabel;
class QPushButton;
class QTimer;

class CMessageBox : public QDialog {
public:
    // What a box shows, as a test reads it.
    struct Shown {
        QString caption;
        QString text;
        QStringList buttons; // the visible buttons' texts, left to right
        int autoCloseMs = 0; // 0: the box does not close by itself
    };
    // How a test answers a box.
    // Ok and Cancel press the first and second buttons; Third, a choice's third.
    enum class Action { Ok, Cancel, Third, Enter, Escape, Close, Timeout };
    using Responder = std::function<Action(const Shown&)>;

    // While a responder is installed, DoModal shows nothing: it prepares the
    // box, hands its description to the responder and applies the answer
    // (a click on a hidden button answers 0). A dismissal the box ignores
    // leaves it open, and the responder is asked again, a few times at most
    // (then the box answers 0). Returns the previous responder.
    static Responder SetResponder(Responder responder);

    CMessageBox(const QString& text, unsigned type, const QString& caption, int milliseconds,
                QWidget* parent = nullptr);
    explicit CMessageBox(QWidget* parent = nullptr);

    // The caption argument is ignored: the caption becomes the product title.
    void SetMessage(const QString& text, unsigned type, const QString& caption, int milliseconds);
    // A MB_CHOICE3 box's three buttons, left to right.
    void SetChoices(const QString& first, const QString& second, const QString& third);

    // Runs the box and returns its answer: 1 OK, 2 Cancel, 6 Yes, 7 No; 0
    // when it was withdrawn, and at once while the program closes (ctl::
    // ProgramCloses), its text said on stderr instead.
    int DoModal();
    // The same, the box run beside the program's close (ctl::
    // RunModalBesideClose): rest waits for it meanwhile, and the close ends
    // it first, unanswered (0).
    int DoModalBesideClose(QWidget& rest);
    // The windows the box is about: it opens where it covers none of them
    // that are shown (ctl::PlaceClearOf).
    void KeepClearOf(std::vector<QPointer<QWidget>> windows) { clearOf_ = std::move(windows); }
    int Result() const { return result_; }
    // The message, as given (the box shows it in lines of its own).
    const QString& Text() const { return text_; }
    // What the box asks no longer applies (the running box's owner learnt it
    // meanwhile): it closes unanswered, and an answer that comes after it
    // (a test's responder) is not taken.
    void Withdraw();
    bool IsWithdrawn() const { return withdrawn_; }

    // The program's box, captioned with the product title.
    static int Show(const QString& text, unsigned type, int milliseconds, QWidget* owner = nullptr);

    void reject() override; // Esc and the close box (ignored with MB_NODISMISS)

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Build();
    int Run(QWidget* rest);
    void InitDialog();
    void FitText();
    Shown Describe() const;
    // A responder's answer, as the user would give it.
    void Apply(Action action);
    void OnOk();
    void OnCancel();
    void OnThird();
    bool IsChoice() const;
    void OnEnter();
    void OnTimer();

    QString text_;
    unsigned type_ = 0;
    QString caption_;
    int milliseconds_ = 0;
    int result_ = 0;
    bool finished_ = false;
    bool withdrawn_ = false;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* third_ = nullptr;
    QStringList choices_;
    QLabel* label_ = nullptr;
    QTimer* timer_ = nullptr;
    std::vector<QPointer<QWidget>> clearOf_;
};

// The program's message box under its own name, on the user-interface
// thread: CMessageBox::Show(text, type, milliseconds). Owner, caption and
// language are accepted and not used (the caption follows the third value).
int ShowMessageBox(void* owner, const std::string& text, const std::string& caption, int type,
                   int language, int milliseconds);

// "The file PATH cannot be written." in the language, then why (when there is
// a why), with OK under the warning caption: a file the user chose that
// cannot be written.
void SayFileNotWritten(const QString& path, const std::string& why);

// The messages for texts the model refused to pack into their fields
// ("Char len error!", "Invalid characters!"): one box each, in order, with
// OK, open until answered. Declared before an operation's DeviceLockGuard,
// it shows them when it goes out of scope, after the lock is released: no
// box ever waits for the user while the link worker is kept out.
class CTextFieldMessages {
public:
    CTextFieldMessages() = default;
    CTextFieldMessages(const CTextFieldMessages&) = delete;
    CTextFieldMessages& operator=(const CTextFieldMessages&) = delete;
    ~CTextFieldMessages();

    // Where the model appends its refusals.
    TextFieldErrors* Errors() { return &errors_; }
    void Add(TextFieldError error);
    void Add(const TextFieldErrors& errors);

private:
    TextFieldErrors errors_;
};
