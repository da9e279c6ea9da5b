// The quit and save prompts, the About box, the connection choice, the
// preset panel with its password prompt and the advanced settings, each
// alone: their texts in both languages, their results, and what they change.
#include "controls/DynamicsGraph.h"
#include "controls/GradientHeaderList.h"
#include "controls/NumEdit.h"
#include "controls/StaticControls.h"
#include "features/connection/ConnectionDialog.h"
#include "features/firmware/SerialPort.h"
#include "features/presets/PanelPasswordPrompt.h"
#include "features/presets/PresetPanelDialog.h"
#include "features/presets/SavePresetFilePrompt.h"
#include "features/system/AboutDialog.h"
#include "features/system/AdvancedSettingsDialog.h"
#include "features/system/WarningPrompt.h"
#include "link/LinkGlobals.h"
#include "model/PresetModel.h"
#include "model/SourceTable.h"
#include "platform/Skin.h"
#include "tests/app/PresetTestSupport.h"
#include "tests/controls/SkinTestSupport.h"
#include "tests/link/MasterDoors.h"
#include "tests/pages/PageHostStub.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;

// Types text into a field as the keyboard would, one key at a time.
void TypeKeys(QWidget* w, const QString& text) {
    // Each character goes in as a press and then a release event with key code 0 and the character
    // as its text. The widget's own key handling therefore runs as it would for real typing,
    // including validators, length limits and edit signals. setText would skip all of that, which
    // is why the password length cap and the port clamp are exercised through this helper.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// Every test in this file uses this fixture. It starts each test in language 0 with all state
// flags cleared. It also swaps in a message box responder that records each box in boxes and
// answers Ok, so no box ever blocks a test.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Tests that need the Chinese texts set the flag to 1 themselves. Resetting it here keeps
        // one test's language from reaching the next.
        g_LanguageFlag = 0;
        for (auto& f : g_StateFlags)
            f = 0;
        // The responder that was in place is kept so TearDown can restore it. Without that, a
        // later test's boxes would still be pushed into the vector of a fixture that no longer
        // exists.
        previous_ = CMessageBox::SetResponder([this](const CMessageBox::Shown& s) {
            boxes.push_back(s);
            return CMessageBox::Action::Ok;
        });
    }
    // TearDown also clears g_ConnectionKind, which the connection tests write. As a global it
    // outlives the fixture and would otherwise carry into the next test.
    void TearDown() override {
        CMessageBox::SetResponder(previous_);
        g_LanguageFlag = 0;
        g_ConnectionKind = 0;
        for (auto& f : g_StateFlags)
            f = 0;
    }
    // Returns the texts of the recorded boxes in the order they were shown, as std::string, so
    // gmock matchers and vector comparisons can check them against literals. It is empty when no
    // box appeared.
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> out;
        for (const auto& b : boxes)
            out.push_back(b.text.toStdString());
        return out;
    }

    std::vector<CMessageBox::Shown> boxes;

private:
    CMessageBox::Responder previous_;
};

// Converts through toStdString, which yields UTF-8, so both English and Chinese literals can be
// compared with EXPECT_EQ.
std::string Text(const QString& s) {
    return s.toStdString();
}

// ---------------------------------------------------------------------------
// The quit and save prompts, the About box
// ---------------------------------------------------------------------------

using PromptTest = DialogTest;

// Each language is run twice, once with a message and once with an empty one. The scoped trace
// names both values so a failure points at its case.
TEST_F(PromptTest, QuitPromptShowsTheMessageUnderItsCaptionInBothLanguagesAndEndsWithOk) {
    for (int language : {0, 1}) {
        g_LanguageFlag = language;
        for (const char* message : {"Quit now?", ""}) {
            SCOPED_TRACE(std::string(message) + " language " + std::to_string(language));
            CWarningPrompt dlg;
            dlg.m_Message = QString::fromUtf8(message);
            // ctl::RunModal runs this script while the dialog is modal, and clicking OK is what
            // lets RunModal return. The script is cleared right after so it cannot act on a later
            // modal dialog.
            ctl::SetModalScript(
                [](QDialog& d) { static_cast<CWarningPrompt&>(d).OkButton()->click(); });
            EXPECT_EQ(ctl::RunModal(dlg), QDialog::Accepted);
            ctl::SetModalScript({});
            EXPECT_EQ(Text(dlg.windowTitle()), language ? "退出" : "Quit");
            // Without a message the text area stays empty.
            EXPECT_EQ(Text(dlg.MessageText()->text()), message);
        }
    }
}

// Each case gives, for one language, the three button captions, the question and the window title
// that the prompt must show after OnInitDialog.
TEST_F(PromptTest, SavePromptTextsFollowTheLanguage) {
    struct Case {
        int language;
        const char *yes, *no, *cancel, *question, *caption;
    };
    const Case cases[] = {
        {0, "YES", "NO", "Cancel", "Whether to save the current Presets file?", "Prompting"},
        {1, "是", "否", "取消", "是否保存当前场景文件?", "提示"},
    };
    for (const Case& c : cases) {
        g_LanguageFlag = c.language;
        CSavePresetFilePrompt dlg;
        // Before OnInitDialog the result reads kNotAnswered. After it, with still no answer given,
        // the test expects 1.
        EXPECT_EQ(dlg.Result(), CSavePresetFilePrompt::kNotAnswered);
        dlg.OnInitDialog();
        EXPECT_EQ(Text(dlg.YesButton()->text()), c.yes);
        EXPECT_EQ(Text(dlg.NoButton()->text()), c.no);
        EXPECT_EQ(Text(dlg.CancelButton()->text()), c.cancel);
        EXPECT_EQ(Text(dlg.Question()->text()), c.question);
        EXPECT_EQ(Text(dlg.windowTitle()), c.caption);
        EXPECT_EQ(dlg.Result(), 1); // before any answer
    }
}

// The modal outcome and the stored Result are checked separately. NO rejects the dialog just as
// Cancel does, yet it stores 7 instead of 2. A caller must therefore read Result, not only the
// exec return, to tell "don't save" from "cancel".
TEST_F(PromptTest, SavePromptAnswersYesSixNoSevenAndCancelEscapeOrCloseTwo) {
    struct Case {
        const char* how;
        std::function<void(CSavePresetFilePrompt&)> act;
        int result;
        int ended;
    };
    const Case cases[] = {
        {"YES", [](CSavePresetFilePrompt& d) { d.YesButton()->click(); }, 6, QDialog::Accepted},
        {"Enter", [](CSavePresetFilePrompt& d) { SendKey(&d, Qt::Key_Return); }, 6,
         QDialog::Accepted},
        {"NO", [](CSavePresetFilePrompt& d) { d.NoButton()->click(); }, 7, QDialog::Rejected},
        {"Cancel", [](CSavePresetFilePrompt& d) { d.CancelButton()->click(); }, 2,
         QDialog::Rejected},
        {"Escape", [](CSavePresetFilePrompt& d) { SendKey(&d, Qt::Key_Escape); }, 2,
         QDialog::Rejected},
        {"close box", [](CSavePresetFilePrompt& d) { d.close(); }, 2, QDialog::Rejected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        CSavePresetFilePrompt dlg;
        // The lambda captures the case by reference. This holds because RunModal finishes within
        // the same loop iteration.
        ctl::SetModalScript([&c](QDialog& d) { c.act(static_cast<CSavePresetFilePrompt&>(d)); });
        EXPECT_EQ(ctl::RunModal(dlg), c.ended);
        ctl::SetModalScript({});
        EXPECT_EQ(dlg.Result(), c.result);
    }
}

// The expected title and version text are built from g_ProductTitle, so the test follows that
// global instead of a fixed product name.
TEST_F(PromptTest, AboutBoxNamesTheProgramAndItsVersionInBothLanguages) {
    for (int language : {0, 1}) {
        g_LanguageFlag = language;
        CAboutDialog dlg;
        const std::string product = g_ProductTitle;
        EXPECT_EQ(Text(dlg.windowTitle()), (language ? "关于 " : "About ") + product);
        // Only the start is checked, since the version itself follows the word "Version" or its
        // Chinese form.
        EXPECT_THAT(Text(dlg.VersionText()->text()),
                    ::testing::StartsWith(product + (language ? " 版本 " : " Version ")));
        EXPECT_FALSE(dlg.SecondText()->text().isEmpty());
        EXPECT_FALSE(dlg.Icon()->pixmap().isNull());
        ctl::SetModalScript([](QDialog& d) { static_cast<CAboutDialog&>(d).OkButton()->click(); });
        EXPECT_EQ(ctl::RunModal(dlg), QDialog::Accepted);
        ctl::SetModalScript({});
    }
}

// ---------------------------------------------------------------------------
// The connection choice
// ---------------------------------------------------------------------------

using ConnectTest = DialogTest;

// Two serial ports, the second flagged as USB. The connection tests can then count the listed
// ports and pick the first by name.
std::vector<SerialPortInfo> TwoPorts() {
    std::vector<SerialPortInfo> ports(2);
    ports[0].displayName = "ttyS0";
    ports[1].displayName = "ttyUSB0";
    ports[1].usb = true;
    return ports;
}

// In each case the kind in use before the dialog opens must come up as the checked radio button,
// and the texts must follow the language.
TEST_F(ConnectTest, TextsFollowTheLanguageAndTheKindInUseIsChosen) {
    struct Case {
        int language, kind;
        const char *usb, *wifi, *com, *link;
    };
    const Case cases[] = {
        {0, kLinkUsb, "Use the USB connect to the device", "Use the WIFI connect to the device",
         "Use the COM connect to the device", "Link"},
        {1, kLinkSerial, "使用USB连接到设备", "使用WIFI无线连接到设备", "使用COM连接到设备",
         "联机"},
    };
    for (const Case& c : cases) {
        g_LanguageFlag = c.language;
        g_ConnectionKind = c.kind;
        CConnectionDialog dlg;
        dlg.OnInitDialog(TwoPorts());
        EXPECT_EQ(Text(dlg.Radio(kLinkUsb)->text()), c.usb);
        EXPECT_EQ(Text(dlg.Radio(kLinkNetwork)->text()), c.wifi);
        EXPECT_EQ(Text(dlg.Radio(kLinkSerial)->text()), c.com);
        EXPECT_EQ(Text(dlg.LinkButton()->text()), c.link);
        EXPECT_TRUE(dlg.Radio(c.kind)->isChecked());
        // Only the serial kind lists ports; the shown port is the chosen one.
        EXPECT_EQ(dlg.Ports()->isEnabled(), c.kind == kLinkSerial);
        // Both ports are listed whatever the kind. Only the list's enabled state depends on the
        // serial kind being chosen.
        EXPECT_EQ(dlg.Ports()->count(), 2);
        EXPECT_EQ(dlg.PortName(), Text(dlg.Ports()->currentText()));
    }
}

// The cases move from USB to network, keep network as it is, and move from USB to serial, where a
// port also has to be picked.
TEST_F(ConnectTest, LinkMakesTheChoiceTheConnectionKind) {
    struct Case {
        int current, chosen;
    };
    for (const Case& c : {Case{kLinkUsb, kLinkNetwork}, Case{kLinkNetwork, kLinkNetwork},
                          Case{kLinkUsb, kLinkSerial}}) {
        g_ConnectionKind = c.current;
        CConnectionDialog dlg;
        dlg.OnInitDialog(TwoPorts());
        dlg.Radio(c.chosen)->click();
        EXPECT_EQ(dlg.Ports()->isEnabled(), c.chosen == kLinkSerial);
        if (c.chosen == kLinkSerial) {
            dlg.Ports()->setCurrentIndex(0);
            // In Qt, setCurrentIndex does not emit activated, which is only sent for user choices.
            // The test emits it itself so the dialog takes the port name the way it would from a
            // click.
            emit dlg.Ports()->activated(0);
            EXPECT_EQ(dlg.PortName(), "ttyS0");
        }
        ctl::SetModalScript(
            [](QDialog& d) { static_cast<CConnectionDialog&>(d).LinkButton()->click(); });
        EXPECT_EQ(ctl::RunModal(dlg), QDialog::Accepted);
        ctl::SetModalScript({});
        // The Link button writes the chosen radio's kind into the global g_ConnectionKind. It is
        // read with load() because it is atomic.
        EXPECT_EQ(g_ConnectionKind.load(), c.chosen);
    }
}

// ---------------------------------------------------------------------------
// The panel's password prompt
// ---------------------------------------------------------------------------

using PanelPasswordTest = DialogTest;

// The cases are the right password, one wrong digit, the right letters in a different case, an
// empty field, and seven characters whose seventh is dropped so the rest still match.
TEST_F(PanelPasswordTest, TheFixedPasswordIsAcceptedAndAnythingElseRefusedWithTheLanguagesMessage) {
    struct Case {
        int language;
        QString typed;
        int accepted;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {0, QStringLiteral("kq3527"), 1, {}},
        {0, QStringLiteral("kq3528"), 0, {"Password error!"}},
        {1, QStringLiteral("KQ3527"), 0, {"密码错误!"}},
        {0, QString(), 0, {"Password error!"}}, // an empty field too
        // Only six characters go in: the seventh is not taken.
        {1, QStringLiteral("kq35279"), 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.typed));
        g_LanguageFlag = c.language;
        boxes.clear();
        CPanelPasswordPrompt dlg;
        // The script types through real key events and then checks that the field holds no more
        // than six characters before confirming.
        ctl::SetModalScript([&c](QDialog& d) {
            auto& p = static_cast<CPanelPasswordPrompt&>(d);
            TypeKeys(p.PasswordEdit(), c.typed);
            EXPECT_LE(p.PasswordEdit()->text().size(), 6);
            p.OkButton()->click();
        });
        // The prompt ends after every confirmation, right or wrong.
        EXPECT_EQ(ctl::RunModal(dlg), QDialog::Accepted);
        ctl::SetModalScript({});
        EXPECT_EQ(dlg.Accepted(), c.accepted);
        EXPECT_EQ(BoxTexts(), c.said);
        // The title is the product title in both languages, unlike the texts in the other prompts.
        EXPECT_EQ(Text(dlg.windowTitle()), g_ProductTitle);
    }
}

// In the first block Escape is ignored and Enter in the field confirms. In the second, the close
// button rejects with Accepted 0 even though the right password was typed. The loop then checks
// the rendering in each language.
TEST_F(PanelPasswordTest, EnterInTheFieldConfirmsEscapeKeepsItOpenAndCloseCancels) {
    {
        CPanelPasswordPrompt dlg;
        dlg.show();
        TypeKeys(dlg.PasswordEdit(), QStringLiteral("kq3527"));
        SendKey(&dlg, Qt::Key_Escape);
        EXPECT_TRUE(dlg.isVisible());
        SendKey(dlg.PasswordEdit(), Qt::Key_Return);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.Accepted(), 1);
    }
    {
        CPanelPasswordPrompt dlg;
        dlg.show();
        TypeKeys(dlg.PasswordEdit(), QStringLiteral("kq3527"));
        dlg.CloseButton()->click();
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_EQ(dlg.Accepted(), 0);
    }
    // The OK button reads the prompt's language; under its controls the
    // window shows its whole background, the word "password" in both
    // languages, and nothing beside it.
    for (int language : {0, 1}) {
        SCOPED_TRACE(language ? "in Chinese" : "in English");
        g_LanguageFlag = language;
        CPanelPasswordPrompt dlg;
        dlg.show();
        EXPECT_EQ(skintest::CaptionsShown(dlg.OkButton()),
                  std::set<std::string>{language ? "确定" : "OK"});
        // The window is drawn into a transparent image with only DrawWindowBackground set, so its
        // child controls are not painted. CaptionsShown then reads only what the background itself
        // carries.
        QImage window(dlg.size(), QImage::Format_ARGB32);
        window.fill(Qt::transparent);
        dlg.render(&window, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        EXPECT_EQ(skintest::CaptionsShown(window), std::set<std::string>{"密码 Password"});
    }
}

// ---------------------------------------------------------------------------
// The preset panel alone (no main view: nothing is connected)
// ---------------------------------------------------------------------------

using PanelTest = DialogTest;

// Checks every id from IDC_USB to IDC_LANGUAGE inclusive and collects those whose button is not
// hidden. The result is in ascending id order, which is the order the ElementsAre lists below must
// use.
std::vector<int> Shown(const CPresetPanelDialog& panel) {
    std::vector<int> ids;
    for (int id = CPresetPanelDialog::IDC_USB; id <= CPresetPanelDialog::IDC_LANGUAGE; ++id)
        if (!panel.Button(id)->isHidden()) ids.push_back(id);
    return ids;
}

// With m_Presets left null and no view given, the panel runs on its own. The test checks its size,
// title, the buttons on each page and the background ids for both languages.
TEST_F(PanelTest, OpensOnTheFirstPageAndEachPageShowsItsButtonsAndBackground) {
    for (int language : {0, 1}) {
        g_LanguageFlag = language;
        CPresetPanelDialog panel;
        panel.m_Presets = nullptr;
        panel.show();
        EXPECT_EQ(panel.PageFlag(), CPresetPanelDialog::kFirstPage);
        EXPECT_EQ(panel.size(), skin::Size(875));
        EXPECT_EQ(Text(panel.windowTitle()), g_ProductTitle);
        // First page: USB, minimise, close, password, preset page, language.
        EXPECT_THAT(Shown(panel), ElementsAre(2819, 2820, 2821, 2832, 2833, 2835));
        EXPECT_EQ(panel.BackgroundId(), 877);
        EXPECT_EQ(panel.Button(CPresetPanelDialog::IDC_LANGUAGE)->GetCheck(), language);
        panel.Button(CPresetPanelDialog::IDC_TO_PRESETS)->click();
        EXPECT_EQ(panel.PageFlag(), CPresetPanelDialog::kPresetPage);
        EXPECT_THAT(Shown(panel),
                    ElementsAre(2819, 2820, 2821, 2822, 2823, 2824, 2825, 2826, 2827, 2834));
        // The preset page background depends on the language, while the first page was checked to
        // use the same id in both.
        EXPECT_EQ(panel.BackgroundId(), language ? 875 : 876);
        panel.Button(CPresetPanelDialog::IDC_BACK)->click();
        EXPECT_EQ(panel.PageFlag(), CPresetPanelDialog::kFirstPage);
        EXPECT_THAT(Shown(panel), ElementsAre(2819, 2820, 2821, 2832, 2833, 2835));
    }
}

// Without a view the recall cannot reach a device. Current preset stays 0, the clicked button is
// left unchecked, and exactly one box appears in the active language with an autoCloseMs of 0.
TEST_F(PanelTest, PresetRecallWithoutALinkSaysSoAndKeepsTheSelection) {
    for (int language : {0, 1}) {
        g_LanguageFlag = language;
        boxes.clear();
        CPresetPanelDialog panel;
        panel.m_Presets = nullptr;
        panel.show();
        panel.SetPage(CPresetPanelDialog::kPresetPage);
        panel.PresetButton(3)->click();
        EXPECT_EQ(panel.CurrentPreset(), 0);
        EXPECT_EQ(panel.PresetButton(3)->GetCheck(), 0);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(Text(boxes[0].text),
                  language ? "连接失败  请检查USB线缆是否插好或重启计算机和设备后再尝试连接!"
                           : "Connection failure!");
        EXPECT_EQ(boxes[0].autoCloseMs, 0);
    }
}

// ModalUser answers the next CPanelPasswordPrompt that opens. The first answer is wrong: the panel
// stays open and locked, and the prompt's error box is recorded. The second answer is right and
// ends the panel as Accepted and unlocked. opened counts the two prompts.
TEST_F(PanelTest, AnAcceptedPasswordEndsThePanelUnlockedAndARefusedOneKeepsItOpen) {
    ModalUser user;
    CPresetPanelDialog panel;
    panel.m_Presets = nullptr;
    panel.show();
    user.Then<CPanelPasswordPrompt>([](CPanelPasswordPrompt& d) {
        TypeKeys(d.PasswordEdit(), QStringLiteral("123456"));
        d.OkButton()->click();
    });
    panel.Button(CPresetPanelDialog::IDC_PASSWORD)->click();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.Unlocked(), 0);
    EXPECT_THAT(BoxTexts(), ElementsAre("Password error!"));
    user.Then<CPanelPasswordPrompt>([](CPanelPasswordPrompt& d) {
        TypeKeys(d.PasswordEdit(), QStringLiteral("kq3527"));
        // Key_Enter is the keypad key, unlike the Return used elsewhere, so both Enter keys are
        // shown to confirm the prompt.
        SendKey(d.PasswordEdit(), Qt::Key_Enter);
    });
    panel.Button(CPresetPanelDialog::IDC_PASSWORD)->click();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(panel.result(), QDialog::Accepted);
    EXPECT_EQ(panel.Unlocked(), 1);
    EXPECT_EQ(user.opened, 2);
}

// None of these keys may end the panel. Only its close button and an accepted password do so in
// these tests.
TEST_F(PanelTest, EnterEscapeAndTabNeverEndThePanel) {
    CPresetPanelDialog panel;
    panel.m_Presets = nullptr;
    panel.show();
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_Tab})
        SendKey(&panel, key);
    EXPECT_TRUE(panel.isVisible());
}

// Pressing on empty background, moving by (30, -20) and releasing moves the panel by that same
// offset. A later move with no button held leaves it in place.
TEST_F(PanelTest, DraggingThePanelAnywhereOffItsButtonsMovesIt) {
    CPresetPanelDialog panel;
    panel.m_Presets = nullptr;
    panel.show();
    panel.move(100, 100);
    const QPoint start = panel.pos();
    auto mouse = [&panel](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        const QPoint global = panel.mapToGlobal(at);
        // Every event names LeftButton as its button, but the buttons state differs. The release
        // and the last move pass NoButton, which is how the panel can tell the drag has ended.
        QMouseEvent e(type, QPointF(at), QPointF(global), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&panel, &e);
    };
    const QPoint grip(160, 300); // empty background
    mouse(QEvent::MouseButtonPress, grip, Qt::LeftButton);
    mouse(QEvent::MouseMove, grip + QPoint(30, -20), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, grip + QPoint(30, -20), Qt::NoButton);
    EXPECT_EQ(panel.pos(), start + QPoint(30, -20));
    // Once released, moves of the mouse leave it where it is.
    mouse(QEvent::MouseMove, grip + QPoint(90, 90), Qt::NoButton);
    EXPECT_EQ(panel.pos(), start + QPoint(30, -20));
    EXPECT_TRUE(panel.isVisible());
}

// Each entry pairs a button id with its English and Chinese bitmap ids. A click on the language
// button flips g_LanguageFlag and gives every listed button its other picture at once, without
// reopening the panel.
TEST_F(PanelTest, LanguageSwitchGivesTheButtonsTheNewLanguagesPicturesAtOnce) {
    g_LanguageFlag = 0;
    CPresetPanelDialog panel;
    panel.m_Presets = nullptr;
    panel.show();
    struct Want {
        int id;
        unsigned en, cn;
    };
    const Want wants[] = {{2819, 890, 884}, {2822, 916, 896}, {2825, 919, 899}, {2826, 900, 900},
                          {2832, 927, 924}, {2833, 932, 930}, {2834, 894, 888}};
    for (const Want& w : wants)
        EXPECT_EQ(panel.Button(w.id)->Current().bitmap, w.en) << w.id;
    panel.Button(CPresetPanelDialog::IDC_LANGUAGE)->click();
    EXPECT_EQ(g_LanguageFlag.load(), 1);
    EXPECT_EQ(panel.Button(CPresetPanelDialog::IDC_LANGUAGE)->GetCheck(), 1);
    for (const Want& w : wants)
        EXPECT_EQ(panel.Button(w.id)->Current().bitmap, w.cn) << w.id;
    // The background is checked after each page change in each language. This shows the preset
    // page picks its background from the language in force when the page is set.
    panel.SetPage(CPresetPanelDialog::kPresetPage);
    EXPECT_EQ(panel.BackgroundId(), 875);
    panel.SetPage(CPresetPanelDialog::kFirstPage);
    panel.Button(CPresetPanelDialog::IDC_LANGUAGE)->click();
    EXPECT_EQ(g_LanguageFlag.load(), 0);
    panel.SetPage(CPresetPanelDialog::kPresetPage);
    EXPECT_EQ(panel.BackgroundId(), 876);
}

// ---------------------------------------------------------------------------
// The advanced settings
// ---------------------------------------------------------------------------

class AdvancedHost : public PageHostStub {
public:
    // This stub host records what the dialog asks of it: each command as a (record, index) pair,
    // each master request, each source change flag, each save of the line setting, the port it
    // sets, and the dialog that reported itself shown.
    void SendCommand(int record, int index) override { commands.emplace_back(record, index); }
    void MasterAsked() override { master.push_back(1); }
    void MarkSourceChanged(int flag) override { source.push_back(flag); }
    int LineSetting() override { return line; }
    void SetLineSetting(int value) override {
        line = value;
        ++lineSaves;
    }
    // Because shown is a QPointer, it reads null once the dialog it points at is destroyed.
    void AdvancedDialogShown(QWidget* dialog) override { shown = dialog; }
    int ModulePort() override { return port; }
    void SetModulePort(int value) override { port = value; }

    std::vector<std::pair<int, int>> commands;
    std::vector<int> master, source;
    // line starts at 1, so the EQ display box comes up checked unless a test sets it to 0 first.
    int line = 1;
    int lineSaves = 0;
    int port = 8899;         // the network module's port the link connects to
    QPointer<QWidget> shown; // the advanced dialog that said it is open
};

// Overriding TrackInputModeMenu keeps the popup from running. It records the menu's item texts and
// returns answer as the chosen item, and 0 stands for no choice.
class MenuAnswer : public CAdvancedSettingsDialog {
public:
    using CAdvancedSettingsDialog::CAdvancedSettingsDialog;
    int TrackInputModeMenu(QMenu& menu, const QPoint&) override {
        items.clear();
        for (QAction* a : menu.actions())
            items.push_back(Text(a->text()));
        return answer;
    }
    std::vector<std::string> items;
    int answer = 0;
};

class AdvancedTest : public DialogTest {
protected:
    // Under the device lock, SetUp saves the device address, the eight source bytes, the master
    // record and the twelve link keys, then sets a known address. TearDown puts them back, so the
    // global edits made by these tests don't reach later ones.
    void SetUp() override {
        DialogTest::SetUp();
        {
            DeviceLockGuard lock(g_DeviceLock);
            savedAddress_ = g_DeviceIpAddress;
            g_DeviceIpAddress = "127.0.0.1";
            std::copy(g_DeviceRecords.Bytes().sources, g_DeviceRecords.Bytes().sources + 8,
                      saved2_);
            saved5_ = g_DeviceRecords.Master();
            std::copy(g_LinkKey, g_LinkKey + 12, savedKeys_);
        }
        // The dialog is built on the stub host and given its own model, so no view and no link
        // take part.
        dlg = std::make_unique<MenuAnswer>(&host);
        dlg->SetData(&data);
    }
    void TearDown() override {
        // The dialog is destroyed before the globals are restored, so it is already gone when they
        // change back.
        dlg.reset();
        {
            DeviceLockGuard lock(g_DeviceLock);
            g_DeviceIpAddress = savedAddress_;
            g_DeviceRecords.StoreRecord(kRecordSources, saved2_, sizeof saved2_);
            std::copy(savedKeys_, savedKeys_ + 12, g_LinkKey);
        }
        // The master record is restored through a separate helper, outside the lock scope above.
        TakeMasterAsTheDeviceReplies(saved5_);
        DialogTest::TearDown();
    }

    AdvancedHost host;
    CPresetModel data;
    std::unique_ptr<MenuAnswer> dlg;

private:
    std::string savedAddress_;
    uint8_t saved2_[8] = {};
    MasterRecord saved5_ = {};
    int savedKeys_[12] = {};
};

TEST_F(AdvancedTest, TextsFollowTheLanguageAndTheDialogTellsItsHostItIsOpen) {
    struct Case {
        int language;
        const char *title, *description;
        std::vector<std::string> menu;
    };
    const Case cases[] = {
        {0,
         "Advanced Setting",
         "Description:\n        Set the output echo sites also show whether EQ response curve.",
         {"S/PDIF", "Hi.Level", "Phone", "AUX1", "AUX2", "AUX3", "OFF"}},
        {1,
         "高级",
         "说明:\n        设置输出回声场点是否同时显示EQ频响曲线。",
         {"数字", "高电平", "蓝牙", "AUX1", "AUX2", "AUX3", "关闭"}},
    };
    for (const Case& c : cases) {
        g_LanguageFlag = c.language;
        // A new dialog is made in each iteration. host.shown is null before show and null again
        // after the loop, once that dialog is gone.
        MenuAnswer d(&host);
        EXPECT_EQ(host.shown, nullptr);
        d.show();
        EXPECT_EQ(host.shown, &d);
        EXPECT_EQ(Text(d.windowTitle()), c.title);
        EXPECT_EQ(Text(d.Description()->text()), c.description);
        d.InputModeButton()->click();
        EXPECT_EQ(d.items, c.menu);
        // Twelve channels, none selected.
        ASSERT_EQ(d.Channels()->GetItemCount(), 12);
        // Rows are labelled from CH1, so row index 11 is CH12.
        EXPECT_EQ(Text(d.Channels()->GetItemText(11, 0)), "CH12");
        EXPECT_EQ(d.SelectedChannel(), -1);
    }
    EXPECT_EQ(host.shown, nullptr);
}

TEST_F(AdvancedTest, ApplyIsEnabledOnlyByADifferentAddressOrPortAndTakesThem) {
    dlg->show();
    // The device's address shown, apply disabled.
    EXPECT_EQ(Text(dlg->AddressEdit()->text()), "127.0.0.1");
    EXPECT_EQ(Text(dlg->PortEdit()->text()), "8899");
    EXPECT_FALSE(dlg->ApplyButton()->isEnabled());
    // Edits that leave the device's address and port as they are enable nothing.
    dlg->OnPortEdited();
    dlg->OnAddressEdited();
    EXPECT_FALSE(dlg->ApplyButton()->isEnabled());
    TypeKeys(dlg->AddressEdit(), QStringLiteral("2"));
    EXPECT_TRUE(dlg->ApplyButton()->isEnabled());
    // A refresh puts the device's address back into the field and turns Apply off again.
    dlg->RefreshNetworkAddress();
    EXPECT_EQ(Text(dlg->AddressEdit()->text()), "127.0.0.1");
    EXPECT_FALSE(dlg->ApplyButton()->isEnabled());
    // A port above 65535 is cut to 65535 while typed, and that differs.
    dlg->PortEdit()->clear();
    // The digits go in one key at a time. Once the value passes 65535 the field is held at 65535,
    // which differs from the host's port and so enables Apply.
    TypeKeys(dlg->PortEdit(), QStringLiteral("70000"));
    EXPECT_EQ(Text(dlg->PortEdit()->text()), "65535");
    EXPECT_TRUE(dlg->ApplyButton()->isEnabled());
    // No port at all becomes 1 when the field is left.
    dlg->PortEdit()->clear();
    // Leaving an empty port field turns it into 1.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(dlg->PortEdit(), &out);
    EXPECT_EQ(Text(dlg->PortEdit()->text()), "1");
    // Apply takes both.
    dlg->AddressEdit()->setText(QStringLiteral("127.0.0.2"));
    dlg->PortEdit()->setText(QStringLiteral("9000"));
    dlg->ApplyButton()->click();
    EXPECT_EQ(DeviceAddress(), "127.0.0.2");
    EXPECT_EQ(host.port, 9000);
    EXPECT_FALSE(dlg->ApplyButton()->isEnabled());
    EXPECT_TRUE(boxes.empty());
}

// Each bad address (too few parts, a part above 255, only dots) makes OnApply return false with
// one box shown. The port typed alongside, though valid, is not applied either, so nothing is
// taken unless both are.
TEST_F(AdvancedTest, AnAddressThatIsNoAddressIsRefusedAndChangesNothing) {
    dlg->show();
    for (const char* bad : {"127.0.0", "127.0.0.300", "..."}) {
        SCOPED_TRACE(bad);
        boxes.clear();
        dlg->AddressEdit()->setText(QString::fromLatin1(bad));
        dlg->PortEdit()->setText(QStringLiteral("9000"));
        EXPECT_FALSE(dlg->OnApply());
        EXPECT_EQ(DeviceAddress(), "127.0.0.1");
        EXPECT_EQ(host.port, 8899);
        EXPECT_THAT(BoxTexts(), ElementsAre("The IP address is not valid!"));
    }
}

// The globals are set before show, so the refresh on showing must read them. Active source 2 shows
// as the menu's third item, source volume 50 shows in the first source field, and the master value
// written through PutU16 shows as the master volume. Every link mark in column 3 is grey.
TEST_F(AdvancedTest, RefreshShowsTheGlobalsAndResetsTheLinkMarks) {
    {
        DeviceLockGuard lock(g_DeviceLock);
        g_DeviceRecords.SetActiveSource(2);
        g_DeviceRecords.SetSourceVolume(0, 50);
        g_DeviceIpAddress = "127.0.0.3";
    }
    ChangeMasterAsTheDeviceReplies([](MasterRecord& m) { PutU16(m.data(), 54); });
    host.port = 1234;
    host.line = 1;
    dlg->show();
    EXPECT_EQ(Text(dlg->InputModeButton()->text()), "Phone");
    EXPECT_EQ(dlg->Edit(CAdvancedSettingsDialog::IDC_SOURCE_A)->GetValue(), 50);
    EXPECT_EQ(dlg->Edit(CAdvancedSettingsDialog::IDC_MASTER_VOLUME)->GetValue(), 54);
    EXPECT_EQ(Text(dlg->AddressEdit()->text()), "127.0.0.3");
    EXPECT_EQ(Text(dlg->PortEdit()->text()), "1234");
    EXPECT_TRUE(dlg->ShowEqCheck()->isChecked());
    QColor c;
    for (int row = 0; row < 12; ++row) {
        ASSERT_TRUE(dlg->Channels()->FindItemBkColor(3, row, c));
        EXPECT_EQ(c, QColor(128, 128, 128));
    }
}

// The menu answer is an item id, not a position. Item 175 stores source 1 as Hi.Level, 180 stores
// 255 as OFF, and 174 stores 0 as S/PDIF. Each choice sends exactly one command: the sources
// record at index 0.
TEST_F(AdvancedTest, InputModeSetsTheActiveSourceAndSendsTheSourcesRecord) {
    dlg->show();
    struct Case {
        int item;
        int source;
        const char* shown;
    };
    for (const Case& c :
         {Case{175, 1, "Hi.Level"}, Case{180, 255, "OFF"}, Case{174, 0, "S/PDIF"}}) {
        host.commands.clear();
        dlg->answer = c.item;
        dlg->InputModeButton()->click();
        // The lock is held for the rest of the iteration while the global records are read.
        DeviceLockGuard lock(g_DeviceLock);
        EXPECT_EQ(g_DeviceRecords.Bytes().sources[0], c.source);
        EXPECT_EQ(Text(dlg->InputModeButton()->text()), c.shown);
        EXPECT_THAT(host.commands, ElementsAre(std::make_pair(int(kRecordSources), 0)));
    }
    // No choice changes nothing.
    host.commands.clear();
    dlg->answer = 0;
    dlg->InputModeButton()->click();
    EXPECT_TRUE(host.commands.empty());
}

// SOURCE_B's 40 lands in sources byte 3, and MASTER_B's 12 lands in master byte 4. A source edit
// marks the source as changed with flag 1. A master edit calls MasterAsked instead, and never
// both.
TEST_F(AdvancedTest, SourceAndMasterValuesGoToTheirRecordsAndAreMarkedForSending) {
    dlg->show();
    struct Case {
        int id;
        int value;
        bool master;
    };
    for (const Case& c : {Case{CAdvancedSettingsDialog::IDC_SOURCE_B, 40, false},
                          Case{CAdvancedSettingsDialog::IDC_MASTER_VOLUME, 66, true},
                          Case{CAdvancedSettingsDialog::IDC_MASTER_B, 12, true}}) {
        host.master.clear();
        host.source.clear();
        dlg->Edit(c.id)->SetValue(c.value);
        // The dialog takes a field's value when it receives WM_COMMAND with the field's id as
        // WPARAM. This test checks the records only after that message.
        dlg->SendMessage(WM_COMMAND, static_cast<WPARAM>(c.id), 0);
        EXPECT_EQ(host.master, c.master ? std::vector<int>{1} : std::vector<int>{});
        EXPECT_EQ(host.source, c.master ? std::vector<int>{} : std::vector<int>{1});
    }
    DeviceLockGuard lock(g_DeviceLock);
    EXPECT_EQ(g_DeviceRecords.Bytes().sources[3], 40);
    EXPECT_EQ(g_DeviceRecords.MasterVolume(), 66);
    EXPECT_EQ(g_DeviceRecords.Master()[4], 12);
}

// This dialog stores the master volume as it stands and leaves the switch:
// unlike the top bar and the level and delay page, a level entered here does
// not switch a muted master on.
TEST_F(AdvancedTest, AMasterVolumeEnteredHereLeavesTheMasterSwitchAsItIs) {
    dlg->show();
    // With the switch byte first off and then on, an entry of 30 must store 30 as the volume and
    // leave that byte exactly as the device sent it.
    for (uint8_t on : {0, 1}) {
        SCOPED_TRACE(int(on));
        ChangeMasterAsTheDeviceReplies([on](MasterRecord& m) {
            PutU16(m.data(), 60);
            m[kMasterOnByte] = on;
        });
        host.master.clear();
        dlg->Edit(CAdvancedSettingsDialog::IDC_MASTER_VOLUME)->SetValue(30);
        dlg->SendMessage(WM_COMMAND, CAdvancedSettingsDialog::IDC_MASTER_VOLUME, 0);
        EXPECT_EQ(host.master, std::vector<int>{1});
        DeviceLockGuard lock(g_DeviceLock);
        EXPECT_EQ(g_DeviceRecords.MasterVolume(), 30);
        EXPECT_EQ(g_DeviceRecords.Master()[kMasterOnByte], on);
    }
}

// Every output's link key is its own index except output 5, which gets 2. Clicking output 2 marks
// row 5 red in column 3, while row 2 itself stays grey like every unlinked row.
TEST_F(AdvancedTest, AChannelClickMarksItsLinkedChannelsRedAndDrawsItsCurve) {
    {
        DeviceLockGuard lock(g_DeviceLock);
        for (int i = 0; i < 12; ++i)
            g_LinkKey[i] = i;
        g_LinkKey[5] = 2; // outputs 2 and 5 are linked
    }
    dlg->show();
    dlg->OnChannelClicked(2);
    EXPECT_EQ(dlg->SelectedChannel(), 2);
    EXPECT_EQ(dlg->Curve()->GetChannel(), 2);
    QColor c;
    for (int row = 0; row < 12; ++row) {
        ASSERT_TRUE(dlg->Channels()->FindItemBkColor(3, row, c));
        EXPECT_EQ(c, row == 5 ? QColor(255, 0, 0) : QColor(128, 128, 128)) << row;
    }
    // The dynamics fields set the curve.
    dlg->Edit(CAdvancedSettingsDialog::IDC_LIMITER)->SetValue(300);
    dlg->SendMessage(WM_COMMAND, CAdvancedSettingsDialog::IDC_LIMITER, 0);
    EXPECT_EQ(dlg->Curve()->GetLevels().limiterLevel, 300);
    dlg->Edit(CAdvancedSettingsDialog::IDC_ATTACK)->SetValue(26);
    dlg->SendMessage(WM_COMMAND, CAdvancedSettingsDialog::IDC_ATTACK, 0);
    EXPECT_EQ(data.GetOut(2)->MixDynamics().GetAttackTime(), 26);
    // Another channel: the old marks go.
    dlg->OnChannelClicked(7);
    ASSERT_TRUE(dlg->Channels()->FindItemBkColor(3, 5, c));
    EXPECT_EQ(c, QColor(128, 128, 128));
}

TEST_F(AdvancedTest, TheEqDisplayToggleIsStoredAndTheCommandButtonSendsCommand65) {
    host.line = 0;
    dlg->show();
    EXPECT_FALSE(dlg->ShowEqCheck()->isChecked());
    dlg->ShowEqCheck()->click();
    EXPECT_EQ(host.line, 1);
    EXPECT_TRUE(dlg->ShowEqCheck()->isChecked());
    dlg->ShowEqCheck()->click();
    EXPECT_EQ(host.line, 0);
    EXPECT_EQ(host.lineSaves, 2);
    dlg->ResetModuleButton()->click();
    EXPECT_THAT(host.commands, ElementsAre(std::make_pair(65, 0)));
}

// The window is made active so that focus moves when keys arrive. Starting in the first source
// field, ten steps that alternate Return and Tab must visit the ids in the listed order, and
// Escape must leave the dialog open.
TEST_F(AdvancedTest, EnterAndTabWalkTheTenFieldsInTheirOrderAndEscapeKeepsTheDialog) {
    dlg->show();
    QApplication::setActiveWindow(dlg.get());
    QWidget* at = dlg->Edit(CAdvancedSettingsDialog::IDC_SOURCE_A);
    at->setFocus();
    std::vector<int> walked;
    for (int i = 0; i < 10; ++i) {
        // Even steps send Return and odd steps send Tab, so both keys are shown to move focus
        // forward.
        SendKey(at, i % 2 ? Qt::Key_Tab : Qt::Key_Return);
        at = dlg->focusWidget();
        ASSERT_NE(at, nullptr);
        // ControlId maps the focused widget back to its control id, so the path can be compared
        // with the expected ids.
        walked.push_back(ControlId(at));
    }
    EXPECT_THAT(walked, ElementsAre(2791, 2792, 2734, 2765, 2741, 2759, 2760, 2758, 2778, 2731));
    SendKey(at, Qt::Key_Escape);
    EXPECT_TRUE(dlg->isVisible());
}

} // namespace
