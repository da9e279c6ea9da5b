#include "controls/MessageBox.h"
#include "model/Globals.h"
#include "tests/platform/GuiTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

using Action = CMessageBox::Action;

// The lines a label draws, as Qt lays its text out.
QStringList DrawnLines(const QLabel& label) {
    QStringList lines;
    for (const QString& paragraph : label.text().split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, label.font());
        QTextOption option;
        option.setWrapMode(label.wordWrap() ? QTextOption::WordWrap : QTextOption::ManualWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(label.contentsRect().width());
            lines << paragraph.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
    }
    return lines;
}

// Answers every box with one action and keeps what the boxes showed.
class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = CMessageBox::SetResponder([this](const CMessageBox::Shown& s) {
            shown.push_back(s);
            lockFree.push_back(DeviceLockFreeForOthers());
            return answer;
        });
    }
    void TearDown() override {
        CMessageBox::SetResponder(previous_);
        g_LanguageFlag = 0;
    }

    Action answer = Action::Ok;
    std::vector<CMessageBox::Shown> shown;
    std::vector<bool> lockFree;

private:
    CMessageBox::Responder previous_;
};

TEST_F(MessageBoxTest, CaptionsButtonsAndClosingByTheThirdValue) {
    struct Case {
        unsigned type;
        int ms;
        int language;
        const char* caption;
        QStringList buttons;
        int autoClose;
    };
    const Case cases[] = {
        {0, 2000, 0, "Prompting", {"OK"}, 2000},
        {0, 2000, 1, "提示", {"确定"}, 2000},
        {0, 2001, 0, "Warning", {"OK"}, 2001},
        {0, 2001, 1, "警告", {"确定"}, 2001},
        {4, -3, 0, "Prompting", {"YES", "NO"}, 0}, // caption codes ignore the language
        {4, -3, 1, "Prompting", {"是", "否"}, 0},
        {4, -2, 0, "提示", {"YES", "NO"}, 0},
        {0, -4, 0, "警告", {"OK"}, 0},
        {0, -5, 1, "Warning", {"确定"}, 0},
        {0, 0, 0, "Quellmark", {"OK"}, 0},       // no value: the product title, no closing
        {0, 5000, 0, "Quellmark", {"OK"}, 5000}, // any other time closes, the title stays
        {0, -106, 0, "Quellmark", {"OK"}, 0},    // other negative values never close
        {1, 0, 1, "Quellmark", {"确定", "取消"}, 0},
        {6, 0, 0, "Quellmark", {"Quit"}, 0},
        {0x30, -2, 1, "提示", {"OK", "Cancel"}, 0}, // icon bits: the template's buttons
    };
    for (const Case& c : cases) {
        shown.clear();
        g_LanguageFlag = c.language;
        CMessageBox::Show(QStringLiteral("text"), c.type, c.ms);
        ASSERT_EQ(shown.size(), 1u);
        const std::string label = std::to_string(c.type) + "/" + std::to_string(c.ms);
        EXPECT_EQ(shown[0].caption, QString::fromUtf8(c.caption)) << label;
        QStringList want;
        for (const QString& b : c.buttons)
            want << QString::fromUtf8(b.toLatin1());
        EXPECT_EQ(shown[0].buttons.size(), c.buttons.size()) << label;
        for (int i = 0; i < std::min(shown[0].buttons.size(), c.buttons.size()); ++i)
            EXPECT_EQ(shown[0].buttons[i].toStdString(), c.buttons[i].toStdString()) << label;
        EXPECT_EQ(shown[0].autoCloseMs, c.autoClose) << label;
        EXPECT_EQ(shown[0].text, QStringLiteral("text"));
    }
}

TEST_F(MessageBoxTest, AnswersByButtonKeyAndTimer) {
    struct Case {
        unsigned type;
        int ms;
        Action action;
        int result;
    };
    const Case cases[] = {
        {0, 0, Action::Ok, IDOK},
        {0, 0, Action::Escape, IDOK},
        {0, 0, Action::Close, IDOK},
        {0, 0, Action::Enter, IDOK},
        {0, 2000, Action::Timeout, IDOK},
        {4, -3, Action::Ok, IDYES},
        {4, -3, Action::Enter, IDYES},
        {4, -3, Action::Escape, IDNO},
        {4, -3, Action::Cancel, IDNO},
        {4, 2001, Action::Timeout, IDNO},
        {4, -3, Action::Timeout, 0}, // a caption code arms no timer: no answer
        {1, 0, Action::Ok, IDOK},
        {1, 0, Action::Cancel, IDCANCEL},
        {1, 900, Action::Timeout, IDCANCEL},
        {6, 0, Action::Enter, IDCANCEL},
        {6, 0, Action::Cancel, IDCANCEL},
        {6, 0, Action::Ok, 0}, // the OK button is hidden
        {0x34, 0, Action::Ok, IDOK},
        {0x34, 0, Action::Cancel, IDCANCEL},
        // A question that takes no dismissal: only its buttons answer.
        {MB_YESNO | MB_NODISMISS, -3, Action::Ok, IDYES},
        {MB_YESNO | MB_NODISMISS, -3, Action::Cancel, IDNO},
        {MB_YESNO | MB_NODISMISS, -3, Action::Enter, IDYES},
        {MB_YESNO | MB_NODISMISS, -3, Action::Escape, 0},
        {MB_YESNO | MB_NODISMISS, -3, Action::Close, 0},
    };
    for (const Case& c : cases) {
        answer = c.action;
        EXPECT_EQ(CMessageBox::Show(QStringLiteral("?"), c.type, c.ms), c.result)
            << c.type << "/" << c.ms << "/" << static_cast<int>(c.action);
    }
}

// A choice of three shows the texts it is given, left to right, in either
// language; its first button answers IDYES, the second IDNO, the third
// IDCANCEL, and Enter the first, or the second with MB_DEFBUTTON2 (with it
// every button still answers as its own). With MB_NODISMISS, Esc and the close box
// leave it open and it is asked again, until it gives up unanswered (0);
// without, they answer as the second button. A question of two has no third.
TEST_F(MessageBoxTest, AChoiceOfThreeAnswersByEachOfItsButtons) {
    struct Case {
        unsigned type;
        Action action;
        int result;
        size_t asked; // times the responder saw the box
    };
    const Case cases[] = {
        {MB_CHOICE3 | MB_NODISMISS, Action::Ok, IDYES, 1},
        {MB_CHOICE3 | MB_NODISMISS, Action::Cancel, IDNO, 1},
        {MB_CHOICE3 | MB_NODISMISS, Action::Third, IDCANCEL, 1},
        {MB_CHOICE3 | MB_NODISMISS, Action::Enter, IDYES, 1},
        {MB_CHOICE3 | MB_DEFBUTTON2 | MB_NODISMISS, Action::Enter, IDNO, 1},
        {MB_CHOICE3 | MB_DEFBUTTON2 | MB_NODISMISS, Action::Ok, IDYES, 1},
        {MB_CHOICE3 | MB_DEFBUTTON2 | MB_NODISMISS, Action::Third, IDCANCEL, 1},
        {MB_YESNO | MB_DEFBUTTON2, Action::Enter, IDNO, 1},
        {MB_CHOICE3 | MB_NODISMISS, Action::Escape, 0, 4},
        {MB_CHOICE3 | MB_NODISMISS, Action::Close, 0, 4},
        {MB_CHOICE3, Action::Escape, IDNO, 1},
        {MB_YESNO, Action::Third, 0, 1},
    };
    const QStringList choices = {QStringLiteral("This one"), QStringLiteral("Another"),
                                 QStringLiteral("Neither")};
    for (int language : {0, 1}) {
        g_LanguageFlag = language;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(language) + "/" + std::to_string(c.type) + "/" +
                         std::to_string(static_cast<int>(c.action)));
            shown.clear();
            answer = c.action;
            CMessageBox box(QStringLiteral("Which?"), c.type, QString(), -3);
            box.SetChoices(choices[0], choices[1], choices[2]);
            EXPECT_EQ(box.DoModal(), c.result);
            ASSERT_EQ(shown.size(), c.asked);
            const bool choice = (c.type & 0xF) == MB_CHOICE3;
            const QStringList yesNo =
                language ? QStringList{QString::fromUtf8("是"), QString::fromUtf8("否")}
                         : QStringList{QStringLiteral("YES"), QStringLiteral("NO")};
            EXPECT_EQ(shown[0].buttons, choice ? choices : yesNo);
            EXPECT_EQ(shown[0].autoCloseMs, 0);
        }
    }
}

// A choice's box is wider than a question's: its three buttons stand side
// by side inside it, below its text, each wide enough for its words as the
// style draws them; the text, however long, keeps its margins and fits
// above them, in both languages.
TEST_F(MessageBoxTest, AChoicesButtonsAndTextFitItsBox) {
    struct Case {
        int language;
        const char* text;
        const char* buttons[3];
    };
    const Case cases[] = {
        {0,
         "The Reset EQ of output 1 was cut short.\nKept since 2026-12-12 09:30, from "
         "10.10.100.254:8899 (network), VELK-FV1.00.\nThis device, 10.10.100.254:8899 (network), "
         "VELK-FV1.00: its master is off; it holds what the device the step was cut on held as "
         "the step began, and nothing of the step.\nUnits of this kind cannot be told apart by "
         "what they report.\nIs this the device the step was cut on?\n(This device: then asked "
         "what to do there. Another device: nothing is written here, and the step is kept for its "
         "own device. Drop the step: nothing is written, and no device is asked about it again.)",
         {"This device", "Another device", "Drop the step"}},
        {1,
         "上次发送到设备的整机场景没有完成。\n记录于 2026-12-12 09:30，来自 USB "
         "/dev/hidraw3，VELK-FV1.00。\n此设备：USB /dev/hidraw3，VELK-FV1.00，主音量开关处于关闭"
         "状态；它保存的数据，与操作中断的设备在操作开始时不同。\n同型号的设备，无法根据它们报告"
         "的信息区分。\n此设备是操作中断的那台设备吗？\n（是这台设备：接着询问如何处理；另一台设"
         "备：不向此设备写入任何数据，此操作为它自己的设备保留；放弃此操作：不写入任何数据，也不再"
         "询问任何设备。）",
         {"是这台设备", "另一台设备", "放弃此操作"}},
    };
    constexpr int kMargin = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        g_LanguageFlag = c.language;
        int looked = 0;
        CMessageBox box(QString::fromUtf8(c.text), MB_CHOICE3 | MB_NODISMISS, QString(), -3);
        box.SetChoices(QString::fromUtf8(c.buttons[0]), QString::fromUtf8(c.buttons[1]),
                       QString::fromUtf8(c.buttons[2]));
        CMessageBox::SetResponder([&](const CMessageBox::Shown&) {
            ++looked;
            std::vector<QPushButton*> buttons;
            for (QPushButton* b : box.findChildren<QPushButton*>())
                if (!b->isHidden()) buttons.push_back(b);
            std::sort(buttons.begin(), buttons.end(),
                      [](const QPushButton* a, const QPushButton* b) { return a->x() < b->x(); });
            EXPECT_EQ(buttons.size(), 3u);
            const QLabel* label = box.findChild<QLabel*>();
            EXPECT_NE(label, nullptr);
            if (buttons.size() != 3 || !label) return Action::Ok;
            const QRect r = label->geometry();
            EXPECT_GE(r.left(), kMargin);
            EXPECT_LE(r.right(), box.width() - 1 - kMargin);
            const QRect need = label->fontMetrics().boundingRect(QRect(0, 0, r.width(), 1000),
                                                                 Qt::AlignHCenter, label->text());
            EXPECT_LE(need.width(), r.width());
            EXPECT_LE(need.height(), r.height());
            for (size_t i = 0; i < buttons.size(); ++i) {
                const QPushButton* b = buttons[i];
                EXPECT_EQ(b->text(), QString::fromUtf8(c.buttons[i])) << i;
                EXPECT_GE(b->width(), b->sizeHint().width()) << c.buttons[i];
                EXPECT_TRUE(box.rect().contains(b->geometry())) << c.buttons[i];
                EXPECT_LE(r.bottom(), b->y()) << c.buttons[i];
                if (i > 0) {
                    EXPECT_LT(buttons[i - 1]->geometry().right(), b->x()) << c.buttons[i];
                }
            }
            return Action::Ok;
        });
        EXPECT_EQ(box.DoModal(), IDYES);
        EXPECT_EQ(looked, 1);
    }
}

TEST_F(MessageBoxTest, ASingleButtonIsCentred) {
    answer = Action::Ok;
    CMessageBox::SetResponder([](const CMessageBox::Shown&) {
        for (QWidget* w : QApplication::allWidgets()) {
            auto* box = qobject_cast<QDialog*>(w);
            if (!box) continue;
            for (QPushButton* b : box->findChildren<QPushButton*>()) {
                if (!b->isHidden()) {
                    EXPECT_EQ(b->x(), (box->width() - b->width()) / 2);
                }
            }
        }
        return Action::Ok;
    });
    CMessageBox::Show(QStringLiteral("one"), 0, 0);
    CMessageBox::Show(QStringLiteral("quit"), 6, 0);
}

// The text keeps a margin from the box's edges and its wrapped lines fit the
// space above the buttons, in both languages.
TEST_F(MessageBoxTest, TheTextFitsInsideTheBoxWithMargins) {
    const char* const texts[] = {
        "Validation failure,password error",
        "The password length is incorrect! Please enter a 8-digit password!",
        "输入密码格式不正确!请输入8位数密码!",
        "Data exception, do you want to restore the default data?",
        // Longer than the template's place: the box grows to hold them.
        "A whole-device file load was cut short.\nKept since 2026-12-12 09:30, from "
        "127.0.0.1:8899 (network), VELK-FV1.00.\nThis device is reached another way and "
        "reports another version: it may be another device.\nSend it to the device "
        "again?\n(NO: keep the device's data as it is)",
        "上次发送到设备的整机场景没有完成。\n记录于 2026-12-12 09:30，来自网络 "
        "127.0.0.1:8899，VELK-FV1.00。\n此设备的连接方式和版本都不同，可能是另一台设备！\n"
        "是否重新发送到设备？\n（否：保留设备现有的数据）",
    };
    constexpr int kMargin = 8;
    int looked = 0;
    CMessageBox::SetResponder([&](const CMessageBox::Shown& s) {
        for (QWidget* w : QApplication::allWidgets()) {
            auto* box = dynamic_cast<CMessageBox*>(w);
            if (!box) continue;
            for (QLabel* label : box->findChildren<QLabel*>()) {
                ++looked;
                const QRect r = label->geometry();
                EXPECT_GE(r.left(), kMargin) << s.text.toStdString();
                EXPECT_LE(r.right(), box->width() - 1 - kMargin) << s.text.toStdString();
                // The text as the label draws it.
                const int wrap = label->wordWrap() ? Qt::TextWordWrap : 0;
                const QRect need = label->fontMetrics().boundingRect(
                    QRect(0, 0, r.width(), 1000), Qt::AlignHCenter | wrap, label->text());
                EXPECT_LE(need.width(), r.width()) << s.text.toStdString();
                EXPECT_LE(need.height(), r.height()) << s.text.toStdString();
                for (QPushButton* b : box->findChildren<QPushButton*>()) {
                    if (!b->isHidden()) {
                        EXPECT_LE(r.bottom(), b->y()) << s.text.toStdString();
                        EXPECT_LE(b->geometry().bottom(), box->height() - 1)
                            << s.text.toStdString();
                    }
                }
            }
        }
        return Action::Ok;
    });
    for (int language : {0, 1}) {
        g_LanguageFlag = language;
        for (const char* text : texts)
            CMessageBox::Show(QString::fromUtf8(text), 0, 2000);
    }
    EXPECT_EQ(looked, 12);
}

// Chinese lines break after a clause's mark, not inside its words, and a
// path stays whole, in the box as the user sees it; nothing of the text is
// lost or moved but at the breaks.
TEST_F(MessageBoxTest, LinesBreakAtClausesAndKeepPathsWhole) {
    struct Case {
        int language;
        const char* text;
        std::vector<const char*> whole; // each on one line
        unsigned type = MB_YESNO;
    };
    const Case cases[] = {
        {1,
         "上次发送到设备的场景文件没有完成。\n记录于 2026-12-12 09:30，来自 USB "
         "/dev/hidraw3（序列号 0483A1），VELK-FV1.00。\n此设备的连接方式不同，可能是另一台设备！"
         "\n是否重新把这些数据发送到设备？\n（否：保留设备现有的数据）",
         {"/dev/hidraw3", "可能是另一台设备！", "是否重新把这些数据发送到设备？"}},
        {1,
         "上次发送到设备的场景文件没有完成。\n记录于 2026-12-12 09:30，来自网络 "
         "127.0.0.1:8899，VELK-FV1.00。\n此设备的主音量开关处于关闭状态。是否打开？\n（否：保持关"
         "闭）",
         {"127.0.0.1:8899，", "此设备的主音量开关处于关闭状态。", "是否打开？"}},
        {1,
         "上次发送到设备的整机场景没有完成。\n记录于 2026-12-12 09:30，来自网络 "
         "127.0.0.1:8899，VELK-FV1.00。\n此设备的连接方式和版本都不同，可能是另一台设备！\n"
         "是否重新把这些数据发送到设备？\n（否：保留设备现有的数据）",
         {"此设备的连接方式和版本都不同，", "可能是另一台设备！"}},
        {1,
         "/home/someone/.local/state/lumara: 没有权限；不保存未完成传输的记录",
         {"/home/someone/.local/state/lumara:", "没有权限；", "不保存未完成传输的记录"}},
        {0,
         "A preset load was cut short.\nKept since 2026-12-12 09:30, from USB /dev/hidraw3 "
         "(serial 0483A1), VELK-FV1.00.\nThis device is reached another way: it may be another "
         "device.",
         {"/dev/hidraw3", "VELK-FV1.00."}},
        // A choice of three, whose box is wider.
        {1,
         "上次输出 1 的均衡复位没有完成。\n记录于 2026-12-12 09:30，来自网络 "
         "10.10.100.254:8899，VELK-FV1.00。\n此设备：网络 10.10.100.254:8899，VELK-FV1.00，主音量"
         "开关处于关闭状态；它保存的数据，与操作中断的设备在操作开始时相同，没有这次操作的数据。\n"
         "同型号的设备，无法根据它们报告的信息区分。\n此设备是操作中断的那台设备吗？\n（是这台设"
         "备：接着询问如何处理；另一台设备：不向此设备写入任何数据，此操作为它自己的设备保留；放弃"
         "此操作：不写入任何数据，也不再询问任何设备。）",
         {"10.10.100.254:8899，", "同型号的设备，", "此设备是操作中断的那台设备吗？"},
         MB_CHOICE3},
    };
    // Words a Chinese line never ends inside.
    const char* const kWords[] = {"操作", "设备", "数据", "主音量", "场景"};
    const auto squeezed = [](QString t) {
        return t.remove(QLatin1Char('\n')).remove(QLatin1Char(' '));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        g_LanguageFlag = c.language;
        QStringList lines;
        CMessageBox::SetResponder([&](const CMessageBox::Shown& s) {
            for (QWidget* w : QApplication::allWidgets())
                if (auto* box = dynamic_cast<CMessageBox*>(w); box && box->Text() == s.text)
                    for (const QLabel* label : box->findChildren<QLabel*>())
                        lines = DrawnLines(*label);
            return Action::Ok;
        });
        CMessageBox::Show(QString::fromUtf8(c.text), c.type, -2);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_GT(lines.size(), QString::fromUtf8(c.text).count(QLatin1Char('\n')) + 1)
            << "no line broke";
        for (const char* whole : c.whole) {
            const QString phrase = QString::fromUtf8(whole);
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                    [&](const QString& l) { return l.contains(phrase); }))
                << whole << " in " << lines.join(QStringLiteral(" / ")).toStdString();
        }
        EXPECT_EQ(squeezed(lines.join(QLatin1Char('\n'))), squeezed(QString::fromUtf8(c.text)));
        for (int i = 1; c.language && i < lines.size(); ++i) {
            for (const char* word : kWords) {
                const QString w = QString::fromUtf8(word);
                for (int cut = 1; cut < w.size(); ++cut)
                    EXPECT_FALSE(lines[i - 1].endsWith(w.left(cut)) &&
                                 lines[i].startsWith(w.mid(cut)))
                        << word << " broken between " << lines[i - 1].toStdString() << " and "
                        << lines[i].toStdString();
            }
        }
    }
}

TEST_F(MessageBoxTest, TheInputPageWayReadsTheResultMember) {
    answer = Action::Ok;
    CMessageBox box;
    box.SetMessage(QStringLiteral("Reset?"), 4, QStringLiteral("ignored"), -3);
    box.DoModal();
    EXPECT_EQ(box.Result(), IDYES);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, QStringLiteral("Prompting"));
}

TEST_F(MessageBoxTest, ShowMessageBoxIsTheBoxUnderTheProgramsName) {
    answer = Action::Ok;
    EXPECT_EQ(ShowMessageBox(nullptr, "连接失败", "", MB_YESNO, 0, -2), IDYES);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QString::fromUtf8("连接失败"));
    EXPECT_EQ(shown[0].caption, QString::fromUtf8("提示"));
    answer = Action::Escape;
    EXPECT_EQ(ShowMessageBox(nullptr, "lost", "ignored", MB_YESNO, 1, 0), IDNO);
    EXPECT_EQ(shown[1].caption, QStringLiteral("Quellmark"));
}

// The model only says why it refused a text; these boxes tell the user, one
// each, in order, as the program always has (product title, OK, no closing),
// and only once the operation has let go of the model's lock.
TEST_F(MessageBoxTest, RefusedTextsAreShownInOrderOnceTheLockIsFree) {
    Watchdog dog("a refused text's box waited for the model's lock");
    for (int language : {0, 1}) {
        shown.clear();
        lockFree.clear();
        g_LanguageFlag = language;
        {
            CTextFieldMessages refused;
            DeviceLockGuard lock(g_DeviceLock);
            refused.Add(TextFieldError::TooLong);
            refused.Add(TextFieldError::None);
            refused.Add(TextFieldErrors{TextFieldError::Invalid, TextFieldError::TooLong});
            refused.Errors()->push_back(TextFieldError::Invalid);
            EXPECT_TRUE(shown.empty()); // nothing while the operation runs
        }
        const char* tooLong = language ? "字符长度错误!" : "Char len error!";
        const char* invalid = language ? "字符无效!" : "Invalid characters!";
        const std::vector<const char*> want = {tooLong, invalid, tooLong, invalid};
        ASSERT_EQ(shown.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(shown[i].text, QString::fromUtf8(want[i])) << i;
            EXPECT_EQ(shown[i].caption, QStringLiteral("Quellmark")) << i;
            EXPECT_EQ(shown[i].buttons, QStringList{QString::fromUtf8(language ? "确定" : "OK")})
                << i;
            EXPECT_EQ(shown[i].autoCloseMs, 0) << i;
            EXPECT_TRUE(lockFree[i]) << i;
        }
    }
    // Nothing refused, nothing shown.
    shown.clear();
    { CTextFieldMessages none; }
    EXPECT_TRUE(shown.empty());
}

// Esc and the close box leave a question without dismissal open, on screen
// as for a responder, which is asked again as the user would be; its
// buttons still answer it, a choice's as theirs. Without MB_NODISMISS, Esc
// answers NO.
TEST_F(MessageBoxTest, AQuestionWithoutDismissalStaysUntilAButtonAnswers) {
    std::vector<Action> actions = {Action::Escape, Action::Close, Action::Cancel};
    CMessageBox::SetResponder([&](const CMessageBox::Shown& s) {
        shown.push_back(s);
        const Action next = actions.front();
        actions.erase(actions.begin());
        return next;
    });
    EXPECT_EQ(CMessageBox::Show(QStringLiteral("Send it again?"), MB_YESNO | MB_NODISMISS, -3),
              IDNO);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2].text, QStringLiteral("Send it again?"));

    // On screen, a question of two (then its first button) and a choice of
    // three (then its third).
    CMessageBox::SetResponder(nullptr);
    for (const unsigned type : {MB_YESNO, MB_CHOICE3})
        for (const bool noDismiss : {true, false}) {
            SCOPED_TRACE(std::to_string(type) + (noDismiss ? " without dismissal" : ""));
            const bool choice = type == MB_CHOICE3;
            CMessageBox box(QStringLiteral("?"), type | (noDismiss ? MB_NODISMISS : 0), QString(),
                            -3);
            box.SetChoices(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"));
            int stillOpen = 0;
            QTimer::singleShot(0, &box, [&] {
                QTest::keyClick(&box, Qt::Key_Escape);
                QCoreApplication::processEvents();
                stillOpen += box.isVisible();
                box.close();
                QCoreApplication::processEvents();
                stillOpen += box.isVisible();
                if (!box.isVisible()) return;
                for (QPushButton* b : box.findChildren<QPushButton*>())
                    if (b->isVisible() && (!choice || b->text() == QStringLiteral("C"))) {
                        b->click();
                        return;
                    }
            });
            EXPECT_EQ(box.DoModal(), !noDismiss ? IDNO : choice ? IDCANCEL : IDYES);
            EXPECT_EQ(stillOpen, noDismiss ? 2 : 0);
            EXPECT_EQ(box.testAttribute(Qt::WA_WState_Visible), false);
        }
}

// On screen, a box whose second button is the default opens with the focus
// on it, and Return, Enter and the space bar there answer as it does; a box
// without the flag answers Return as its first. Return pressed on the box
// itself (the focus taken away) presses the default all the same.
TEST_F(MessageBoxTest, OnScreenReturnPressesTheDefaultButton) {
    CMessageBox::SetResponder(nullptr);
    struct Case {
        unsigned type;
        Qt::Key key;
        bool onTheBox; // the key to the box, not to the button with the focus
        int result;
        const char* focused; // the button with the focus as the box opens
    };
    const Case cases[] = {
        {MB_CHOICE3 | MB_DEFBUTTON2 | MB_NODISMISS, Qt::Key_Return, false, IDNO, "B"},
        {MB_CHOICE3 | MB_DEFBUTTON2 | MB_NODISMISS, Qt::Key_Enter, false, IDNO, "B"},
        {MB_CHOICE3 | MB_DEFBUTTON2 | MB_NODISMISS, Qt::Key_Space, false, IDNO, "B"},
        {MB_CHOICE3 | MB_DEFBUTTON2 | MB_NODISMISS, Qt::Key_Return, true, IDNO, "B"},
        {MB_CHOICE3 | MB_NODISMISS, Qt::Key_Return, false, IDYES, "A"},
        {MB_YESNO | MB_DEFBUTTON2, Qt::Key_Return, false, IDNO, "NO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.key) +
                     (c.onTheBox ? " on the box" : ""));
        CMessageBox box(QStringLiteral("?"), c.type, QString(), -3);
        box.SetChoices(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"));
        QString focused;
        QTimer::singleShot(0, &box, [&] {
            QWidget* focus = box.focusWidget();
            if (auto* b = qobject_cast<QPushButton*>(focus)) focused = b->text();
            if (c.onTheBox) {
                if (focus) focus->clearFocus();
                QTest::keyClick(&box, c.key);
            } else {
                QTest::keyClick(focus ? focus : &box, c.key);
            }
            // A key that pressed nothing leaves the box open: it goes unanswered.
            if (box.isVisible()) box.Withdraw();
        });
        EXPECT_EQ(box.DoModal(), c.result);
        EXPECT_EQ(focused, QString::fromUtf8(c.focused));
    }
}

TEST(MessageBoxTimerTest, ABoxClosesItselfAnsweringAsItsNegativeButton) {
    Watchdog dog("the box's own loop never closed it");
    struct Case {
        unsigned type;
        int result;
    };
    for (const Case& c : {Case{4, IDNO}, Case{0, IDOK}, Case{1, IDCANCEL}}) {
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(CMessageBox::Show(QStringLiteral("closing"), c.type, 60), c.result);
        EXPECT_GE(t.elapsed(), 55);
    }
}

// A box withdrawn while it waits for its answer closes unanswered (0), on
// screen or held by a responder, whose answer then is not taken.
TEST_F(MessageBoxTest, AWithdrawnBoxClosesWithoutAnAnswer) {
    for (const Action given : {Action::Ok, Action::Cancel, Action::Enter}) {
        CMessageBox box(QStringLiteral("?"), MB_YESNO, QString(), -5);
        CMessageBox::SetResponder([&box, given](const CMessageBox::Shown&) {
            box.Withdraw();
            return given;
        });
        EXPECT_EQ(box.DoModal(), 0) << static_cast<int>(given);
        EXPECT_TRUE(box.IsWithdrawn());
        // Opened again, it asks again.
        CMessageBox::SetResponder([given](const CMessageBox::Shown&) { return given; });
        EXPECT_EQ(box.DoModal(), given == Action::Cancel ? IDNO : IDYES);
        EXPECT_FALSE(box.IsWithdrawn());
    }
}

TEST(MessageBoxTimerTest, AWithdrawnBoxLeavesTheScreenUnanswered) {
    Watchdog dog("the withdrawn box's loop never returned");
    CMessageBox box(QStringLiteral("still?"), MB_YESNO, QString(), -5);
    QTimer later;
    later.setSingleShot(true);
    QObject::connect(&later, &QTimer::timeout, [&box] {
        EXPECT_TRUE(box.isVisible());
        box.Withdraw();
    });
    later.start(30);
    EXPECT_EQ(box.DoModal(), 0);
    EXPECT_FALSE(box.isVisible());
    EXPECT_TRUE(box.IsWithdrawn());
}

} // namespace
