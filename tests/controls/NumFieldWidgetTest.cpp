// The numeric field, its spin and its spin strip as the user meets them.
#include "controls/BitmapSlider.h"
#include "controls/NumEdit.h"
#include "controls/NumSpin.h"
#include "controls/SpinBtn.h"
#include "model/Globals.h"
#include "tests/controls/ControlPage.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>

#include <memory>
#include <utility>
#include <vector>

namespace {

// The ids come back in the page's WM_COMMAND notices through CommandWParam and as the first member
// of each delay step, so the tests can tell which control spoke.
constexpr int kFieldId = 2827, kSpinId = 2829, kStripId = 4016;

// Each test gets a fresh page holding the field, its spin and a plain line edit; the line edit is
// there to take focus away, which is when the field reads typed text and tells the page.
class NumFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Tests that switch to the Chinese texts set the flag to 1, so it is cleared both here and
        // in TearDown to start every test from the English texts.
        g_LanguageFlag = 0;
        page = std::make_unique<RecordingPage>();
        field = new CNumEdit(page.get());
        SetControlId(field, kFieldId);
        field->setGeometry(10, 10, 93, 18);
        spin = new CNumSpin(page.get());
        SetControlId(spin, kSpinId);
        spin->setGeometry(110, 8, 16, 22);
        // The spin reads time from the fake clock, so hold tests move clock.now and call
        // OnHoldTimer themselves instead of waiting on a real timer.
        spin->SetClock(clock.Fn());
        // The handler only records the pair; TakeDelaySteps empties the list after running posted
        // events.
        spin->SetDelayStepHandler(
            [this](int spinId, int delta) { delaySteps.emplace_back(spinId, delta); });
        other = new QLineEdit(page.get());
        other->setGeometry(10, 60, 80, 18);
        ShowActive(page.get());
        // Starting with focus elsewhere makes the first setFocus on the field a real focus change,
        // which the highlight and selection tests rely on.
        other->setFocus(); // the window gave its first child the focus
        QCoreApplication::processEvents();
    }
    void TearDown() override { g_LanguageFlag = 0; }

    // Set up as most pages do: buddy, range, then scale, offset and type (so
    // the spin keeps plain steps).
    void Configure(int type, int lo, int hi, double scale = 1, double offset = 0,
                   const char* unit = "") {
        spin->SetBuddy(field);
        spin->SetRange32(lo, hi);
        field->SetScale(scale);
        field->SetOffset(offset);
        // With type 0 the tests pass "x" yet see MS or the Chinese millisecond word, so the shown
        // unit is not simply this text.
        field->SetType(type, QString::fromUtf8(unit));
    }
    // The type first: the spin steps by the type's rule.
    void SetupTypeFirst(int type, int lo, int hi) {
        spin->SetBuddy(field);
        field->SetType(type);
        spin->SetRange32(lo, hi);
    }
    void Type(const char* text) {
        // Focus is given and the events run before typing, so the key clicks reach a focused
        // field.
        field->setFocus();
        QCoreApplication::processEvents();
        QTest::keyClicks(field, QString::fromUtf8(text));
    }
    void Leave() {
        // Moving focus to the line edit is what makes the field read its text, format it again and
        // send its notice.
        other->setFocus();
        QCoreApplication::processEvents();
    }
    // Both points are centred across the spin; with the 22-pixel height set in SetUp the up arrow
    // is hit at y 2 and the down arrow at y 19.
    QPoint UpArrow() const { return QPoint(spin->width() / 2, 2); }
    QPoint DownArrow() const { return QPoint(spin->width() / 2, spin->height() - 3); }
    // The delay steps handed on since the last call, once the queued calls have run.
    std::vector<std::pair<int, int>> TakeDelaySteps() {
        // The delay-step handler is reached through a posted call, so the list stays empty until
        // posted events are sent here.
        QCoreApplication::sendPostedEvents();
        std::vector<std::pair<int, int>> out;
        out.swap(delaySteps);
        return out;
    }

    std::vector<std::pair<int, int>> delaySteps; // (spin id, step)
    FakeClock clock;
    std::unique_ptr<RecordingPage> page;
    CNumEdit* field = nullptr;
    CNumSpin* spin = nullptr;
    QLineEdit* other = nullptr;
};

} // namespace

TEST_F(NumFieldTest, TypedLevelIsKeptAsTheCodeItShows) {
    // Type 23 shows code × scale − offset in dB: 300 × 0.1 − 60 = −30.0, and the typed −59.7 goes
    // back to (−59.7 + 60) / 0.1 = 3.
    Configure(23, 0, 600, 0.1, 60.0);
    spin->SetValueWithCheck(300);
    EXPECT_EQ(field->text(), "-30.0dB");
    Type("-59.7");
    EXPECT_TRUE(field->IsModified());
    Leave();
    // Take returns the recorded WM_COMMAND messages and removes them, so later counts start from
    // zero.
    const auto notices = page->Take(WM_COMMAND);
    ASSERT_EQ(notices.size(), 1u);
    // The notice names the field's own id with notification code 0.
    EXPECT_EQ(notices[0].wParam, CommandWParam(kFieldId, 0));
    EXPECT_EQ(field->text(), "-59.7dB");
    EXPECT_EQ(spin->GetBuddyValue(), 3);
    EXPECT_FALSE(field->IsModified());
}

// A frequency typed with an exponent is read whole and kept inside the range;
// a text that is no number puts the kept value back and tells the page nothing.
TEST_F(NumFieldTest, ATypedExponentIsReadWholeAndATextWithoutANumberPutsTheValueBack) {
    Configure(8, 20, 20000);
    // Each case starts from 1000: "1e9" is read whole and clamped to the 20000 top, "1e3" is read
    // as 1000, and "1.5.2" and an empty text leave 1000 with no notice.
    struct Case {
        const char* typed;
        const char* shown;
        size_t notices;
    } cases[] = {
        {"1e9", "20000Hz", 1},
        {"1e3", "1000Hz", 1},
        {"1.5.2", "1000Hz", 0},
        {"", "1000Hz", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        spin->SetValueWithCheck(1000);
        field->setFocus();
        QCoreApplication::processEvents();
        // Selecting everything and deleting it leaves an empty field, so the case text is the
        // whole input.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, QString::fromUtf8(c.typed));
        Leave();
        EXPECT_EQ(field->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(page->Take(WM_COMMAND).size(), c.notices);
    }
}

TEST_F(NumFieldTest, LeavingAnUneditedFieldSaysNothingButAClickAlwaysDoes) {
    Configure(4, 0, 1000);
    spin->SetValueWithCheck(500);
    field->setFocus();
    QCoreApplication::processEvents();
    // Focus that comes and goes without a key press changes nothing, so no notice is sent.
    Leave();
    EXPECT_EQ(page->Count(WM_COMMAND), 0u);
    // The click sends a notice even though the text is unchanged.
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(page->Count(WM_COMMAND), 1u);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->selectedText(), field->text()); // the first click selects everything
}

TEST_F(NumFieldTest, ValuesOutsideTheRangeAreIgnoredAndTheRangeResetsTheValue) {
    Configure(0, 0, 720);
    // Type 0 shows the code divided by 48 to three places: 5 gives 0.104, and in other tests 48
    // gives 1.000 and 100 gives 2.083.
    field->SetValue(5);
    EXPECT_EQ(field->text(), "0.104");
    // 721 is above the 720 top, so both value and text stay as they were.
    field->SetValue(721);
    EXPECT_EQ(field->GetValue(), 5);
    EXPECT_EQ(field->text(), "0.104");
    // Raising the bottom to 10 pulls the value of 5 up to 10, but the text is not formatted again.
    field->SetRange(10, 720);
    EXPECT_EQ(field->GetValue(), 10);
    EXPECT_EQ(field->text(), "0.104"); // until the next format
}

TEST_F(NumFieldTest, ChineseCharactersCannotBeTyped) {
    Configure(4, 0, 1000);
    spin->SetValueWithCheck(12);
    field->setFocus();
    QCoreApplication::processEvents();
    // The cursor goes to the end of "12" so accepted digits are appended.
    field->end(false);
    // A key event carrying a Chinese character and a direct insert are both tried; neither leaves
    // a trace, and the digit after them is appended.
    QKeyEvent wide(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("关"));
    QApplication::sendEvent(field, &wide);
    field->insert(QString::fromUtf8("中"));
    QTest::keyClicks(field, "3");
    EXPECT_EQ(field->text(), "123");
}

TEST_F(NumFieldTest, TheUnitWordsOfAShownValueCanBeEditedAround) {
    g_LanguageFlag = 1;
    Configure(0, 0, 720, 1, 0, "x");
    spin->SetValueWithCheck(48);
    // With the flag at 1, type 0 shows 48 as 1.000 followed by the Chinese millisecond word.
    ASSERT_EQ(field->text(), QString::fromUtf8("1.000毫秒"));
    field->setFocus();
    QCoreApplication::processEvents();
    field->home(false);
    field->del(); // the "1"
    QTest::keyClicks(field, "2");
    EXPECT_EQ(field->text(), QString::fromUtf8("2.000毫秒"));
    Leave();
    // The edited 2.000 is read back as 2 × 48 = 96 codes when focus leaves.
    EXPECT_EQ(field->GetValue(), 96);
}

TEST_F(NumFieldTest, DoubleClickSelectsTheWholeText) {
    Configure(23, 0, 600, 0.1, 60.0);
    spin->SetValueWithCheck(450);
    field->setFocus();
    QCoreApplication::processEvents();
    // Clearing any selection first shows that the double-click itself selects the number together
    // with its unit.
    field->deselect();
    QTest::mouseDClick(field, Qt::LeftButton, {}, QPoint(3, 5));
    EXPECT_EQ(field->selectedText(), "-15.0dB");
}

TEST_F(NumFieldTest, LanguageSwitchFollowsUnitsAndOff) {
    Configure(23, 0, 600, 0.1, 60.0);
    spin->SetValueWithCheck(0);
    // Type 23 shows code 0 as OFF instead of a level.
    EXPECT_EQ(field->text(), "OFF");
    g_LanguageFlag = 1;
    // UpdateLanguage formats the current value again with the texts of the current flag.
    field->UpdateLanguage();
    EXPECT_EQ(field->text(), QString::fromUtf8("关闭"));
    g_LanguageFlag = 0;
    field->UpdateLanguage();
    EXPECT_EQ(field->text(), "OFF");

    // The type can change after setup; 48 then shows as 1.000 with the English millisecond word.
    field->SetType(0, "x");
    field->SetValue(48);
    EXPECT_EQ(field->text(), "1.000MS");
    g_LanguageFlag = 1;
    field->UpdateLanguage();
    EXPECT_EQ(field->text(), QString::fromUtf8("1.000毫秒"));
}

TEST_F(NumFieldTest, FocusLookIsSharedWithTheSlider) {
    Configure(10, 80, 320, 0.1, 20.0);
    auto* fader = new CBitmapSlider(page.get());
    fader->setGeometry(200, 10, 20, 150);
    fader->show();
    // The links go both ways, so focus in either control lights both.
    field->SetBuddySpin(fader);
    fader->SetBuddyEdit(field);
    field->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(field->IsHighlighted());
    EXPECT_TRUE(fader->GetFocusState());
    // While highlighted, kHighlightColor is the field's base color.
    EXPECT_EQ(field->palette().color(QPalette::Base), QColor::fromRgb(CNumEdit::kHighlightColor));
    Leave();
    EXPECT_FALSE(field->IsHighlighted());
    EXPECT_FALSE(fader->GetFocusState());
    // Focus on the slider alone highlights the field too.
    fader->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(field->IsHighlighted());
    Leave();
    EXPECT_FALSE(field->IsHighlighted());
}

// --- The spin ---------------------------------------------------------------

TEST_F(NumFieldTest, SingleClickChangesTheFieldAtOnceAndTellsThePageOnRelease) {
    Configure(4, 0, 1000);
    spin->SetValueWithCheck(10);
    page->Clear();
    // The press steps the field from 10 to 11 straight away, while the notice waits for the
    // release.
    QTest::mousePress(spin, Qt::LeftButton, {}, UpArrow());
    EXPECT_EQ(field->GetValue(), 11);
    EXPECT_EQ(page->Count(WM_COMMAND), 0u);
    // 120 ms is short of the 500 ms first repeat the hold test shows, so this tick is not due to
    // step.
    clock.now += 120;
    spin->OnHoldTimer();
    QTest::mouseRelease(spin, Qt::LeftButton, {}, UpArrow());
    const auto notices = page->Take(WM_COMMAND);
    ASSERT_EQ(notices.size(), 1u);
    // The release notice carries the spin's id, not the field's.
    EXPECT_EQ(notices[0].wParam, CommandWParam(kSpinId, 0));
}

TEST_F(NumFieldTest, HoldingAnArrowRepeatsAfterADelayAndTellsThePageEvery400Ms) {
    Configure(4, 0, 1000);
    spin->SetValueWithCheck(100);
    page->Clear();
    QTest::mousePress(spin, Qt::LeftButton, {}, UpArrow());
    // Times are measured from the press; each 20 ms tick runs the timer and notes whether a notice
    // came.
    const int64_t pressed = clock.now;
    std::vector<int64_t> notices;
    for (int t = 20; t <= 2000; t += 20) {
        clock.now = pressed + t;
        spin->OnHoldTimer();
        if (!page->Take(WM_COMMAND).empty()) notices.push_back(t);
        // Checked at the tick just before the first repeat, when only the press has stepped.
        if (t == CNumSpin::kFirstRepeatMs - 20) {
            EXPECT_EQ(field->GetValue(), 101); // only the press so far
        }
    }
    // The press, then one step at 500 ms and every 100 ms after it.
    EXPECT_EQ(field->GetValue(), 101 + 1 + (2000 - CNumSpin::kFirstRepeatMs) / CNumSpin::kRepeatMs);
    // Notices come every 400 ms of holding, not with each step.
    EXPECT_EQ(notices, (std::vector<int64_t>{400, 800, 1200, 1600, 2000}));
    clock.now = pressed + 2050;
    spin->OnHoldTimer(); // a step at 2100 is not due yet
    QTest::mouseRelease(spin, Qt::LeftButton, {}, UpArrow());
    EXPECT_EQ(page->Count(WM_COMMAND), 0u); // nothing pending at the release
}

TEST_F(NumFieldTest, TheSpinStepsFromWhatTheFieldShows) {
    Configure(4, 0, 1000);
    spin->SetValueWithCheck(100);
    // The page writes the field alone; the spin's own copy is stale.
    field->SetValue(700);
    // The key reads 700 from the field and steps to 701, so the spin's stale 100 is not used.
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(field->GetValue(), 701);
    // Typed text counts too.
    Type("500");
    // The press steps from the typed 500, giving 501.
    QTest::mousePress(spin, Qt::LeftButton, {}, UpArrow());
    QTest::mouseRelease(spin, Qt::LeftButton, {}, UpArrow());
    EXPECT_EQ(field->GetValue(), 501);
}

TEST_F(NumFieldTest, ArrowKeysInTheFieldStepAndTellThePageAtOnce) {
    // Type 40 set before the range steps by its own rule: 10 → 11 → 16 → 21, and down back to 16.
    SetupTypeFirst(40, 1, 191);
    spin->SetValueWithCheck(10);
    page->Clear();
    field->setFocus();
    QCoreApplication::processEvents();
    const int expected[] = {11, 16, 21};
    for (int e : expected) {
        QTest::keyClick(field, Qt::Key_Up);
        EXPECT_EQ(field->GetValue(), e);
    }
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(field->GetValue(), 16);
    // For type 40, code 16 shows as 2.5:1.
    EXPECT_EQ(field->text(), "2.5:1");
    // Each of the four key steps tells the page at once, unlike a spin click, which waits for the
    // release.
    EXPECT_EQ(page->Count(WM_COMMAND), 4u);
    spin->hide(); // a hidden spin still steps its field
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(field->GetValue(), 11);
}

TEST_F(NumFieldTest, ACrossoverSpinTypedBeforeItsRangeStepsThroughTheTable) {
    // Type 8 set before the range steps through its frequency table: up from 1000 gives 1030, and
    // two steps down give 972.
    SetupTypeFirst(8, 20, 20000);
    spin->SetValueWithCheck(1000);
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(field->GetValue(), 1030);
    EXPECT_EQ(field->text(), "1030Hz");
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(field->GetValue(), 972);
}

TEST_F(NumFieldTest, ABandFrequencySpinRangedBeforeItsTypeStepsByUnits) {
    // With the range set first, the same frequency steps by 1.
    Configure(4, 20, 20000);
    spin->SetValueWithCheck(1000);
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(field->GetValue(), 1001);
}

TEST_F(NumFieldTest, DelaySpinInCentimetresStepsWholeUnitsByKeyAndOneCodeByClick) {
    Configure(1, 0, 720, 1, 0, "x");
    spin->SetValueType(2);
    spin->SetValueWithCheck(100);
    const QString before = field->text();
    page->Clear();
    TakeDelaySteps();
    // On this delay field a key step moves the value by more than one code and hands (spin id, 1)
    // to the delay handler, while the spin click below moves one code and hands nothing on.
    QTest::keyClick(field, Qt::Key_Up);
    const int afterKey = field->GetValue();
    EXPECT_GT(afterKey, 100);
    EXPECT_NE(field->text(), before);
    EXPECT_TRUE(delaySteps.empty()); // queued behind the key
    EXPECT_EQ(TakeDelaySteps(), (std::vector<std::pair<int, int>>{{kSpinId, 1}}));
    // Exactly one message reaches the page for the key step, and it is WM_COMMAND.
    ASSERT_EQ(page->received.size(), 1u);
    EXPECT_EQ(page->received[0].msg, WM_COMMAND);
    page->Clear();

    QTest::mousePress(spin, Qt::LeftButton, {}, DownArrow());
    QTest::mouseRelease(spin, Qt::LeftButton, {}, DownArrow());
    EXPECT_EQ(field->GetValue(), afterKey - 1);
    EXPECT_TRUE(TakeDelaySteps().empty());
    EXPECT_EQ(page->Count(WM_COMMAND), 1u);
}

TEST_F(NumFieldTest, StepsStopAtTheEndsAndADisabledFieldIsNotStepped) {
    Configure(4, 0, 10);
    spin->SetValueWithCheck(10);
    // At the top of 0..10 the up key leaves 10.
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(field->GetValue(), 10);
    field->EnableField(false);
    // Once disabled, neither StepBy nor a click on the spin changes the value.
    spin->StepBy(-1);
    QTest::mousePress(spin, Qt::LeftButton, {}, DownArrow());
    QTest::mouseRelease(spin, Qt::LeftButton, {}, DownArrow());
    EXPECT_EQ(field->GetValue(), 10);
}

TEST_F(NumFieldTest, DeviceValueOutsideTheRangeAsksWhetherToRestoreDefaults) {
    Configure(4, 0, 1000);
    {
        MessageBoxCapture box(CMessageBox::Action::Ok); // Yes
        // 1200 is outside 0..1000, so the prompt shows; answering Ok returns false and the field
        // shows 1000, the top of the range.
        EXPECT_FALSE(spin->SetValueChecked(1200));
        ASSERT_EQ(box.shown.size(), 1u);
        EXPECT_EQ(box.shown[0].text, "Data exception, do you want to restore the default data?");
        EXPECT_EQ(box.shown[0].buttons, QStringList({"YES", "NO"}));
        EXPECT_EQ(box.shown[0].caption, "Prompting");
        EXPECT_EQ(box.shown[0].autoCloseMs, 0);
        EXPECT_EQ(field->text(), "1000");
    }
    {
        g_LanguageFlag = 1;
        MessageBoxCapture box(CMessageBox::Action::Cancel); // No
        // Answering Cancel returns true and leaves the value at the bottom, 0; the prompt texts
        // follow the language flag.
        EXPECT_TRUE(spin->SetValueChecked(-5));
        ASSERT_EQ(box.shown.size(), 1u);
        EXPECT_EQ(box.shown[0].text, QString::fromUtf8("数据异常,是否恢复默认数据?"));
        EXPECT_EQ(box.shown[0].buttons,
                  QStringList({QString::fromUtf8("是"), QString::fromUtf8("否")}));
        EXPECT_EQ(box.shown[0].caption, QString::fromUtf8("提示"));
        EXPECT_EQ(field->GetValue(), 0);
    }
    MessageBoxCapture none(CMessageBox::Action::Ok);
    // A value inside the range shows no prompt and returns true.
    EXPECT_TRUE(spin->SetValueChecked(999));
    EXPECT_TRUE(none.shown.empty());
}

TEST_F(NumFieldTest, RightAlignedSpinSitsAtTheFieldsRightEdge) {
    spin->resize(14, 10);
    spin->SetAlignRight(true);
    spin->SetBuddy(field);
    // The field spans x 10..102; the spin's 14 pixels take 89..102 and the field's right edge
    // moves to 88, so the two meet, and the spin's height of 10 becomes the field's 18.
    EXPECT_EQ(field->geometry().right() + 1, spin->geometry().left());
    EXPECT_EQ(spin->geometry().right(), 10 + 93 - 1);
    EXPECT_EQ(spin->height(), field->height());
}

// --- The spin strip of a read-only field ------------------------------------

class SpinStripTest : public NumFieldTest {
protected:
    void SetUp() override {
        // A type 0 delay field is locked so the strip covers it, and the strip's steps go to the
        // spin under kSpinId; the focus and cleared records leave each test with an active strip
        // and nothing logged.
        NumFieldTest::SetUp();
        Configure(0, 0, 720, 1, 0, "x");
        spin->SetValueType(2);
        field->CreateSpinButton(kStripId);
        strip = field->SpinButton();
        ASSERT_NE(strip, nullptr);
        strip->SetBitmaps(804, 805, 806, 807);
        strip->SetClock(clock.Fn());
        field->SetSpinTarget(kSpinId, spin);
        // Locking the field shows the strip; unlocking hides it again, as the first strip test
        // checks.
        field->SetLocked(true);
        spin->SetValueWithCheck(100);
        field->setFocus();
        QCoreApplication::processEvents();
        page->Clear();
        TakeDelaySteps();
    }
    // Presses at a point, ticks the strip's repeat timer every 10 ms of fake time for ms
    // milliseconds, then releases.
    void Hold(QPoint at, int ms) {
        QTest::mousePress(strip, Qt::LeftButton, {}, at);
        const int64_t pressed = clock.now;
        for (int t = 10; t <= ms; t += 10) {
            clock.now = pressed + t;
            strip->OnRepeatTimer();
        }
        QTest::mouseRelease(strip, Qt::LeftButton, {}, at);
    }
    // On the 93-pixel strip, x up to 15 is the down zone, 16 to 75 the middle and 76 on the up
    // zone; each point sits well inside its zone.
    const QPoint kDown{5, 9}, kMiddle{46, 9}, kUp{88, 9};
    CSpinBtn* strip = nullptr;
};

TEST_F(SpinStripTest, ShowsTheFieldsTextOverAReadOnlyField) {
    EXPECT_TRUE(strip->isVisible());
    EXPECT_EQ(strip->size(), QSize(93, 18));
    // The strip shows the field's own text: 100 codes as 2.083 with the millisecond word.
    EXPECT_EQ(strip->text(), "2.083MS");
    EXPECT_TRUE(strip->IsActive());
    EXPECT_EQ(strip->ZoneAt(15, 5), CSpinBtn::kDown);
    EXPECT_EQ(strip->ZoneAt(16, 5), CSpinBtn::kMiddle);
    EXPECT_EQ(strip->ZoneAt(75, 5), CSpinBtn::kMiddle);
    EXPECT_EQ(strip->ZoneAt(76, 5), CSpinBtn::kUp);
    field->SetLocked(false);
    EXPECT_FALSE(strip->isVisible());
}

TEST_F(SpinStripTest, HoldingStepsAfterTheFirstDelayThenEvery100Ms) {
    Hold(kUp, 1000); // a click that rests under the first delay steps nothing
    EXPECT_EQ(field->GetValue(), 100);
    // The first delay plus three repeats gives four steps, 100 → 104, shown as 104 / 48 = 2.167.
    Hold(kUp, CSpinBtn::kFirstStepMs + 3 * CSpinBtn::kRepeatMs);
    EXPECT_EQ(field->GetValue(), 104);
    // Strip steps tell the page at once, and delay steps are passed on.
    EXPECT_EQ(page->Count(WM_COMMAND), 4u + 2u); // four steps and two clicks on the field
    EXPECT_EQ(TakeDelaySteps(), (std::vector<std::pair<int, int>>(4, {kSpinId, 1})));
    EXPECT_EQ(field->text(), "2.167MS");
}

TEST_F(SpinStripTest, DoubleClickStepsOnceAndTheMiddleAndTheWheelNever) {
    // A double-click on the down zone steps once, 100 → 99.
    QTest::mouseDClick(strip, Qt::LeftButton, {}, kDown);
    EXPECT_EQ(field->GetValue(), 99);
    Hold(kMiddle, 3000);
    EXPECT_EQ(field->GetValue(), 99);
    // One wheel notch up over the up zone is ignored.
    QWheelEvent wheel(QPointF(kUp), strip->mapToGlobal(QPointF(kUp)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(strip, &wheel);
    EXPECT_EQ(field->GetValue(), 99);
}

TEST_F(SpinStripTest, AnInactiveStripFollowsNoZone) {
    // Focus leaving the field makes the strip inactive, so hovering the up zone selects no zone
    // and nothing steps.
    other->setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(strip->IsActive());
    QTest::mouseMove(strip, kUp);
    EXPECT_EQ(strip->CurrentZone(), CSpinBtn::kNone);
    EXPECT_EQ(field->GetValue(), 100);
}
