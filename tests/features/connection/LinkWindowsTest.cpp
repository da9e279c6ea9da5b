// The transfer window (its blinking, end text and hiding, its long-command
// look, the progress it receives), the version window's texts, and the
// communication monitor.
#include "controls/FontStatic.h"
#include "controls/GradientProgressCtrl.h"
#include "controls/StaticControls.h"
#include "features/connection/LinkMonitorWindow.h"
#include "features/connection/TransferWindow.h"
#include "features/connection/VersionWindow.h"
#include "model/DataDefine.h"
#include "model/Globals.h"
#include "platform/Fonts.h"
#include "platform/UiGlobals.h"
#include "tests/platform/GuiTestSupport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Fixture that gives each test a shown owner widget and a new transfer window parented to it, so
// the tests can watch the owner lose and regain its input.
class TransferWindowTest : public ::testing::Test {
protected:
    // Puts both shared globals back to English and no running transfer before the window is built,
    // because the window reads them and earlier tests may have changed them; the owner is shown
    // first so that its enabled state means something.
    void SetUp() override {
        g_LanguageFlag = 0;
        g_TransferRunning = 0;
        owner.show();
        dlg = std::make_unique<CTransferWindow>(&owner);
    }
    // Destroys the window first and then clears the globals again, so tests outside this fixture
    // also start from language 0 and no running transfer.
    void TearDown() override {
        dlg.reset();
        g_TransferRunning = 0;
        g_LanguageFlag = 0;
    }

    // Declared before dlg, so it is destroyed after the window that uses it as parent, because
    // members are destroyed in reverse order.
    QWidget owner;
    std::unique_ptr<CTransferWindow> dlg;
};

TEST_F(TransferWindowTest, ShowsDisablesItsOwnerAndBlinksWhileTheTransferRuns) {
    struct Case {
        int language;
        const char* line;
        const char* caption;
    };
    // One window serves both languages, so the second pass also checks that showing again after
    // HideTransfer resets heading, caption and colour.
    for (const Case& c : {Case{0, "Data transmission", "Data transmission"},
                          Case{1, "数据正在传输中", "数据传输"}}) {
        g_LanguageFlag = c.language;
        g_TransferRunning = 1;
        dlg->ShowTransfer(0);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_FALSE(owner.isEnabled());
        EXPECT_EQ(dlg->Text()->Text(), QString::fromUtf8(c.line));
        EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_TRUE(dlg->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(dlg->Text()->TextColor(), QColor(0, 0, 128));
        // Each tick swaps the heading colour between navy (0,0,128) and red, so two ticks bring it
        // back; g_TransferRunning stays 1, so these ticks do not hide the window.
        dlg->OnTimerTick();
        EXPECT_EQ(dlg->Text()->TextColor(), QColor(255, 0, 0));
        dlg->OnTimerTick();
        EXPECT_EQ(dlg->Text()->TextColor(), QColor(0, 0, 128));
        // An explicit hide, not the end of the transfer, gives the owner back its input here.
        dlg->HideTransfer();
        EXPECT_TRUE(owner.isEnabled());
    }
}

// Closed during a transfer, the program waits for the device: the window's
// caption and heading say so, and a line below its bar why, in both
// languages and within its line, until the transfer ends; the next transfer
// shows the plain window again.
TEST_F(TransferWindowTest, ClosingSaysTheProgramEndsOnceTheDeviceHasTheRest) {
    // closing holds both the caption and the heading while closing; plainHeading and plainCaption
    // are what the next ordinary ShowTransfer must bring back.
    struct Case {
        int language;
        const char* closing;
        const char* text;
        const char* plainHeading;
        const char* plainCaption;
    };
    for (const Case& c :
         {Case{0, "Closing", "The program ends once the device\nhas what it still lacks.",
               "Data transmission", "Data transmission"},
          Case{1, "正在关闭", "设备收到它还缺少的数据后，程序即关闭。", "数据正在传输中",
               "数据传输"}}) {
        SCOPED_TRACE(c.language);
        g_LanguageFlag = c.language;
        g_TransferRunning = 1;
        dlg->ShowTransfer(0);
        // The plain size is kept so the test can check that closing grows only the height and that
        // the next transfer restores it exactly.
        const QSize plain = dlg->size();
        EXPECT_FALSE(dlg->IsClosing());
        dlg->ShowClosing();
        EXPECT_TRUE(dlg->IsClosing());
        EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8(c.closing));
        EXPECT_EQ(dlg->Text()->Text(), QString::fromUtf8(c.closing));
        // The static texts must follow g_LanguageFlag just as the live window does.
        EXPECT_EQ(CTransferWindow::ClosingHeading(), QString::fromUtf8(c.closing));
        EXPECT_EQ(CTransferWindow::ClosingText(), QString::fromUtf8(c.text));
        // The line lies below the bar, inside the grown window, and holds the text.
        const QRect line = CTransferWindow::ClosingTextRect();
        EXPECT_EQ(dlg->width(), plain.width());
        EXPECT_GT(dlg->height(), plain.height());
        EXPECT_TRUE(dlg->rect().contains(line));
        EXPECT_GE(line.top(), dlg->Progress()->geometry().bottom());
        // The closing text is measured in Arial 13 at weight 400, centred and wrapped inside the
        // line; if the wrapped text outgrows the line, the failure prints the size it needs.
        const QRect needs = QFontMetrics(platform::ArialFont(13, 400))
                                .boundingRect(line, Qt::AlignCenter | Qt::TextWordWrap,
                                              CTransferWindow::ClosingText());
        EXPECT_TRUE(line.contains(needs)) << needs.width() << "x" << needs.height();
        // The heading goes on blinking.
        dlg->OnTimerTick();
        EXPECT_EQ(dlg->Text()->TextColor(), QColor(255, 0, 0));
        EXPECT_EQ(dlg->Text()->Text(), QString::fromUtf8(c.closing));
        // A cleared flag while closing takes only one tick to hide the window.
        g_TransferRunning = 0;
        dlg->OnTimerTick();
        EXPECT_FALSE(dlg->isVisible());
        g_TransferRunning = 1;
        dlg->ShowTransfer(0);
        EXPECT_FALSE(dlg->IsClosing());
        EXPECT_EQ(dlg->size(), plain);
        EXPECT_EQ(dlg->Text()->Text(), QString::fromUtf8(c.plainHeading));
        EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8(c.plainCaption));
        dlg->HideTransfer();
    }
}

TEST_F(TransferWindowTest, EndTextAndHidingOnceTheTransferEnds) {
    for (int language : {0, 1}) {
        g_LanguageFlag = language;
        g_TransferRunning = 1;
        dlg->ShowTransfer(0);
        // Lets the show take effect before visibility is asserted.
        QApplication::processEvents();
        ASSERT_TRUE(dlg->isVisible());
        // The last reply ends the transfer: within a tick of 200 ms the
        // window says so and hides, and its owner works again.
        g_TransferRunning = 0;
        // Nothing calls OnTimerTick here, so the window's own timer has to notice the cleared flag
        // while events are pumped; if PumpUntil returns false, the test stops.
        ASSERT_TRUE(PumpUntil([&] { return !dlg->isVisible(); }));
        EXPECT_EQ(dlg->Text()->Text(), language ? QStringLiteral("数据传输结束")
                                                : QStringLiteral("End of data transmission"));
        EXPECT_TRUE(owner.isEnabled());
        // ShowTransfer(0) means the transfer did not start from a dialog.
        EXPECT_EQ(dlg->GetFromDialog(), 0);
    }
}

TEST_F(TransferWindowTest, FromADialogDisablesThePresetDialog) {
    QWidget presetDlg;
    presetDlg.show();
    dlg->SetPresetDialog(&presetDlg);
    g_TransferRunning = 1;
    // With 1 the window disables the preset dialog instead of its owner.
    dlg->ShowTransfer(1);
    EXPECT_FALSE(presetDlg.isEnabled());
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_EQ(dlg->GetFromDialog(), 1);
    g_TransferRunning = 0;
    // One tick after the end is enough to enable the preset dialog again.
    dlg->OnTimerTick();
    EXPECT_TRUE(presetDlg.isEnabled());
}

TEST_F(TransferWindowTest, LongCommandLookCreepsThenStandsAtTheEndFor12Ticks) {
    g_TransferRunning = 1;
    dlg->SetFactoryMode();
    dlg->ShowTransfer(0);
    EXPECT_EQ(dlg->Text()->Text(), QStringLiteral("Load factory defaults"));
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Advanced"));
    // In factory mode the bar runs to 110.
    EXPECT_EQ(dlg->Progress()->GetUpperRange(), 110);
    // The bar counts up while the command runs, but never past 108.
    for (int tick = 1; tick <= 200; ++tick)
        dlg->OnTimerTick();
    // 200 ticks are far more than the climb needs, so the bar must be resting at its cap of 108.
    EXPECT_EQ(dlg->Progress()->GetPos(), 108);
    g_TransferRunning = 0;
    int ticks = 0;
    // The 100-tick bound ends the loop even if the window never hides.
    while (dlg->isVisible() && ticks < 100) {
        dlg->OnTimerTick();
        ++ticks;
        if (ticks == 1) {
            // The first tick after the end fills the bar to 110.
            EXPECT_EQ(dlg->Progress()->GetPos(), 110);
        }
    }
    // 12 ticks times 200 ms gives the 2.4 s.
    EXPECT_EQ(ticks, 12); // about 2.4 s at 200 ms
    EXPECT_EQ(dlg->Text()->Text(), QStringLiteral("Load factory default success"));
    EXPECT_TRUE(owner.isEnabled());
    // The next transfer has the normal look again.
    g_TransferRunning = 1;
    dlg->ShowTransfer(0);
    // Factory mode covers only one transfer; the next ShowTransfer goes back to the ordinary
    // heading.
    EXPECT_EQ(dlg->Text()->Text(), QStringLiteral("Data transmission"));
}

TEST_F(TransferWindowTest, EscapeEnterAndCloseLeaveItOpen) {
    g_TransferRunning = 1;
    dlg->ShowTransfer(0);
    for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(dlg.get(), &press);
        EXPECT_TRUE(dlg->isVisible()) << key;
    }
    // reject and close must not hide the window either; close returning false shows that the close
    // was refused.
    dlg->reject();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(dlg->close());
    EXPECT_TRUE(dlg->isVisible());
}

TEST_F(TransferWindowTest, RepliesMoveTheBarAndNeverReachAGoneWindow) {
    // A range of 0 to 16 makes 5 a valid position.
    dlg->Progress()->SetRange(0, 16);
    // The position is set from another thread through the sink; after join the bar must already
    // show it, with no events pumped.
    std::thread worker([] { TransferProgressSink()->SetPos(5); });
    worker.join();
    EXPECT_EQ(dlg->Progress()->GetPos(), 5);
    // With the window destroyed, the sink must still accept a call.
    dlg.reset();
    // A reply after the window went: nothing to move, nothing broken.
    std::thread late([] { TransferProgressSink()->SetPos(9); });
    late.join();
    // Reaching this line without a crash is the whole check.
    SUCCEED();
}

// ---------------------------------------------------------------------------

TEST(VersionWindowTest, TextsByVariantAndLanguage) {
    // device is the raw version the device reported; deviceText and softwareText are the full
    // lines the window builds from the variant and the language.
    struct Case {
        int variant;
        int language;
        const char* device;
        const char* caption;
        const char* help;
        const char* quit;
        const char* deviceText;
        const char* softwareText;
    };
    const Case cases[] = {
        {1, 0, "VELK-FV1.00", "About", "Help", "Quit", "Device version VELK-FV1.00",
         "Software version HOLV-FV1.10 (Zentro)"},
        {2, 0, "VELK-WV1.00", "About", "Help", "Quit", "Device version VELK-WV1.00",
         "Software version HOLV-WV1.00"},
        {1, 1, "VELK-FV1.00", "关于", "帮助", "退出", "设备版本 VELK-FV1.00",
         "软件版本 HOLV-FV1.10 (Zentro)"},
        {2, 1, "", "关于", "帮助", "退出", "设备版本 ", "软件版本 HOLV-WV1.00"},
        // Before any device answered: variant 2 and no device version.
        {2, 0, "", "About", "Help", "Quit", "Device version ", "Software version HOLV-WV1.00"},
        {0, 0, "", "About", "Help", "Quit", "Device version ", "Software version "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deviceText);
        // All globals are set before construction, because the texts are checked straight after
        // the constructor.
        g_DeviceVariant = c.variant;
        g_LanguageFlag = c.language;
        // An empty device string stores zero bytes, and the device line then ends with its label
        // and a space.
        g_DeviceRecords.StoreVersion(reinterpret_cast<const uint8_t*>(c.device),
                                     static_cast<int>(std::strlen(c.device)));
        // Set to 1 so the test can see that the constructor clears it.
        g_StateFlags[kFlagFirmwareMode] = 1;
        CVersionWindow dlg;
        EXPECT_EQ(g_StateFlags[kFlagFirmwareMode].load(), 0);
        EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(dlg.HelpButton()->text(), QString::fromUtf8(c.help));
        EXPECT_EQ(dlg.QuitButton()->text(), QString::fromUtf8(c.quit));
        EXPECT_EQ(dlg.DeviceText(), QString::fromUtf8(c.deviceText));
        EXPECT_EQ(dlg.SoftwareText(), QString::fromUtf8(c.softwareText));
    }
    // Back to variant 2 and English, the values other tests expect.
    g_DeviceVariant = 2;
    g_LanguageFlag = 0;
}

// Every line of the version texts shows whole: the wrapped text fits its
// box, and the boxes stay clear of each other and of the buttons.
TEST(VersionWindowTest, TheVersionTextsFitTheirBoxes) {
    CreateSharedFonts(); // the texts' font as the program has it
    // 11 is the byte length of the version string.
    g_DeviceRecords.StoreVersion(reinterpret_cast<const uint8_t*>("VELK-FV1.00"), 11);
    for (int language : {0, 1})
        for (int variant : {1, 2}) {
            g_LanguageFlag = language;
            g_DeviceVariant = variant;
            CVersionWindow dlg;
            std::vector<QRect> boxes;
            // The two text statics are found by object name; a missing one stops this case.
            for (const char* id : {"1877", "1875"}) {
                auto* text = dlg.findChild<CTransparentStatic*>(QLatin1String(id));
                ASSERT_NE(text, nullptr);
                SCOPED_TRACE(text->text().toStdString());
                const QRect r = text->geometry();
                // The alignment and wrap flags come from the static's own style, so the text is
                // measured the way it is drawn.
                const int flags = LayoutOfStaticStyle(text->Style()).flags;
                const QRect need =
                    QFontMetrics(text->font())
                        .boundingRect(QRect(0, 0, r.width(), 1000), flags, text->text());
                EXPECT_LE(need.height(), r.height());
                EXPECT_LE(need.width(), r.width());
                EXPECT_TRUE(dlg.rect().contains(r));
                EXPECT_FALSE(r.intersects(dlg.HelpButton()->geometry()));
                EXPECT_FALSE(r.intersects(dlg.QuitButton()->geometry()));
                boxes.push_back(r);
            }
            // The two text boxes must not overlap each other.
            EXPECT_FALSE(boxes[0].intersects(boxes[1]));
        }
    g_DeviceVariant = 2;
    g_LanguageFlag = 0;
}

TEST(VersionWindowTest, QuitClosesHelpDoesNothing) {
    CVersionWindow dlg;
    dlg.show();
    // Help has no visible effect, and the window stays open.
    dlg.HelpButton()->click();
    EXPECT_TRUE(dlg.isVisible());
    dlg.QuitButton()->click();
    EXPECT_FALSE(dlg.isVisible());
    // Quit closes the dialog with Accepted, not Rejected.
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST(MonitorWindowTest, ClearEmptiesBothPanes) {
    CLinkMonitorWindow dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Lock"));
    dlg.WrittenPane()->setPlainText(QStringLiteral("6B 6B 6B EE A1"));
    dlg.ReadPane()->setPlainText(QStringLiteral("6B 6B 6B EE 51"));
    // Clicking the button named 1222 must empty both panes.
    dlg.findChild<QPushButton*>(QStringLiteral("1222"))->click();
    EXPECT_TRUE(dlg.WrittenPane()->toPlainText().isEmpty());
    EXPECT_TRUE(dlg.ReadPane()->toPlainText().isEmpty());
}

} // namespace
