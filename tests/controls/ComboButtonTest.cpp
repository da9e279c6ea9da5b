/*
 * Checks the drop-list button: where its list opens, computed by the static DropRect and matched
 * by the real popup, how SetCurSel, clicks, keys and the wheel move the selection, and when a
 * choice is posted. The fixture puts a button with five items into a shown parent, its drop list
 * posting WM_DROP_CHOICE messages that carry kNotifyId and the chosen index, which skintest::Take
 * collects from the parent. A choice handler, once set, receives the index instead, through a
 * posted event, so it sees it only after events are processed. The look test builds its own
 * buttons and reads bitmap, font and caption colour from Current().
 */
#include "controls/DropListButton.h"
#include "tests/controls/SkinTestSupport.h"

#include <QKeyEvent>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

using skintest::Message;
using skintest::Parent;

// Given to CreateDropList; every expected choice message carries it beside the chosen index.
constexpr int kNotifyId = 2820;

class ComboButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent.move(0, 0);
        parent.resize(800, 600);
        parent.show();
        // 4705 is the button's own id, which its hover report carries.
        button = new CDropListButton(&parent, 4705);
        button->move(100, 100);
        // 594 is the normal face and 595 the hover face, as the look cases expect.
        button->SetBitmaps(594, 595);
        button->CreateDropList(&parent, kNotifyId);
        for (const char* s : {"Optical", "Phone", "Player", "AUX", "Hi.Level"})
            button->AddString(QString::fromLatin1(s));
    }

    CDropListBox* List() { return button->DropWindow()->List(); }
    void Open() {
        // A press at (5, 5) on the button opens the list; processing events lets it appear before
        // the check.
        skintest::Press(button, {5, 5});
        QCoreApplication::processEvents();
        ASSERT_TRUE(button->DropWindow()->isVisible());
    }
    // In the list viewport's coordinates, which the move and click helpers take.
    QPoint ItemCentre(int row) { return List()->visualItemRect(List()->item(row)).center(); }

    Parent parent;
    CDropListButton* button = nullptr;
};

TEST(ComboButtonPlacementTest, TheListOpensBelowTheButtonOrAboveWhenTheWorkAreaEnds) {
    struct Case {
        QRect button;
        QRect workArea;
        int count;
        QRect want;
    };
    // A button at y 100 and 19 high ends at row 118, so the list starts there, overlapping it by
    // one pixel, and is count × 14 + 1 high: 3 × 14 + 1 = 43; ten items would need 141 and are
    // capped at 131, and an empty list takes the cap too.
    const QRect screen(0, 0, 800, 600);
    // A button at 539 puts the list's last row at 557 + 43 − 1 = 599, the work area's bottom, so
    // it still opens below; at 540 it opens above instead, 42 high with its last row at 539, and
    // the cap above is 130. With a 540-high work area, 131 rows from 418 would end at 548, past
    // 539, so the list opens above at 270.
    const Case cases[] = {
        // One pixel over the button's bottom edge, n items of 14 pixels.
        {{100, 100, 96, 19}, screen, 3, {100, 118, 96, 43}},
        // At most 130 pixels; an empty list opens that high too.
        {{100, 100, 96, 19}, screen, 10, {100, 118, 96, 131}},
        {{100, 100, 96, 19}, screen, 0, {100, 118, 96, 131}},
        // Exactly reaching the bottom of the work area still opens below.
        {{100, 539, 96, 19}, screen, 3, {100, 557, 96, 43}},
        // One more pixel and it opens above, its bottom at the button's top.
        {{100, 540, 96, 19}, screen, 3, {100, 498, 96, 42}},
        {{100, 500, 96, 19}, screen, 10, {100, 370, 96, 130}},
        // The work area, not the screen, counts (a panel at the bottom).
        {{100, 400, 96, 19}, {0, 0, 800, 540}, 10, {100, 270, 96, 130}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CDropListButton::DropRect(c.button, c.workArea, 96, 14, c.count), c.want)
            << c.button.y() << " count " << c.count;
}

TEST_F(ComboButtonTest, TheListOpensWhereThePlacementSays) {
    // The list's 14-pixel rows are the height handed to DropRect.
    EXPECT_EQ(List()->ItemHeight(), 14);
    const QRect area = button->screen()->availableGeometry();
    // Tries a place near the top of the work area and one 30 pixels above its bottom.
    for (int y : {100, area.bottom() - 30}) {
        button->move(100, y);
        Open();
        // DropRect takes the button in global coordinates and the screen's available geometry.
        const QRect global(button->mapToGlobal(QPoint(0, 0)), button->size());
        EXPECT_EQ(button->DropWindow()->geometry(),
                  CDropListButton::DropRect(global, area, button->width(), 14, 5))
            << y;
        button->DropWindow()->hide();
    }
}

TEST_F(ComboButtonTest, SetCurSelClampsShowsTheItemAndPostsNothing) {
    struct Case {
        int index, selected;
        const char* caption;
    };
    // -5 clamps to the first item and 99 to the last of five; the caption follows the item.
    const Case cases[] = {{2, 2, "Player"}, {-5, 0, "Optical"}, {99, 4, "Hi.Level"}};
    for (const Case& c : cases) {
        button->SetCurSel(c.index);
        EXPECT_EQ(button->GetCurSel(), c.selected) << c.index;
        EXPECT_EQ(button->text(), QString::fromLatin1(c.caption)) << c.index;
    }
    // Setting the selection in code posts no choice.
    EXPECT_TRUE(skintest::Take(parent, WM_DROP_CHOICE).empty());
}

TEST_F(ComboButtonTest, AnEmptyListShowsAnEmptyCaptionAndNoSelection) {
    button->SetCurSel(1);
    button->ResetContent();
    EXPECT_EQ(button->GetCount(), 0);
    // With no items, any index leaves the selection at -1 and the caption empty.
    button->SetCurSel(0);
    EXPECT_EQ(button->GetCurSel(), -1);
    EXPECT_EQ(button->text(), QString());
    skintest::Wheel(button, -120); // nothing to step to
    EXPECT_TRUE(skintest::Take(parent, WM_DROP_CHOICE).empty());
    button->AddString(QStringLiteral("A"));
    EXPECT_EQ(button->GetCount(), 1);
}

TEST_F(ComboButtonTest, ChoosingAnItemPostsExactlyOneChoice) {
    button->SetCurSel(0);
    Open();
    // The move makes item 3 current and the click chooses it: the list closes, one choice is
    // posted, and caption, current and committed selection all become item 3.
    skintest::Move(List()->viewport(), ItemCentre(3));
    skintest::Click(List()->viewport(), ItemCentre(3));
    EXPECT_FALSE(button->DropWindow()->isVisible());
    EXPECT_EQ(skintest::Take(parent, WM_DROP_CHOICE),
              (std::vector<Message>{{WM_DROP_CHOICE, kNotifyId, 3}}));
    EXPECT_EQ(button->text(), QStringLiteral("AUX"));
    EXPECT_EQ(button->GetCurSel(), 3);
    EXPECT_EQ(List()->GetCommittedSel(), 3);
    // Processing events afterwards must not post the choice a second time.
    QCoreApplication::processEvents();
    EXPECT_TRUE(skintest::Take(parent, WM_DROP_CHOICE).empty());
}

TEST_F(ComboButtonTest, ThePressThatOpensTheListDoesNotChooseFromIt) {
    button->SetCurSel(0);
    Open();
    // Its release may land on the list (it overlaps the button by a pixel).
    skintest::Release(List()->viewport(), ItemCentre(0));
    EXPECT_TRUE(button->DropWindow()->isVisible());
    EXPECT_TRUE(skintest::Take(parent, WM_DROP_CHOICE).empty());
}

TEST_F(ComboButtonTest, ClosingTheListElsewherePostsNothing) {
    button->SetCurSel(1);
    Open();
    skintest::Move(List()->viewport(), ItemCentre(4)); // the selection follows the pointer
    EXPECT_EQ(button->GetCurSel(), 4);
    // A press outside the popup closes it; the pointer had made item 4 current, yet nothing is
    // posted and the caption keeps item 1, "Phone".
    skintest::Press(button->DropWindow(), {-40, -40});
    EXPECT_FALSE(button->DropWindow()->isVisible());
    EXPECT_TRUE(skintest::Take(parent, WM_DROP_CHOICE).empty());
    EXPECT_EQ(button->text(), QStringLiteral("Phone"));
}

TEST_F(ComboButtonTest, AKeyInTheListClosesItAndKeepsTheCommittedChoice) {
    button->SetCurSel(2);
    Open();
    skintest::Move(List()->viewport(), ItemCentre(2));
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    // Down closes the list rather than moving in it, and GetCurSel then gives the committed
    // selection, 0, not the 2 set before.
    QApplication::sendEvent(List(), &down);
    EXPECT_FALSE(button->DropWindow()->isVisible());
    EXPECT_EQ(button->GetCurSel(), 0); // the committed choice, none made yet
    EXPECT_TRUE(skintest::Take(parent, WM_DROP_CHOICE).empty());
}

TEST_F(ComboButtonTest, WheelStepsOneItemPerNotch) {
    struct Step {
        int delta;
        bool posted;
        int selected;
    };
    // Starts from item 3 of five; every step checks both what was posted and the selection.
    button->SetCurSel(3);
    const Step steps[] = {
        {-120, true, 4}, // towards the user: the next item
        {-120, true, 4}, // at the end: reported again, unchanged
        {-60, false, 4}, // half a notch waits
        {120, false, 4}, // a notch the other way leaves half a notch up
        {60, true, 3},   // which the next half completes
        {360, true, 2},  // a fast turn is still one step
        {120, true, 1},  {120, true, 0}, {120, true, 0},
    };
    for (const Step& s : steps) {
        skintest::Wheel(button, s.delta);
        const std::vector<Message> got = skintest::Take(parent, WM_DROP_CHOICE);
        const std::vector<Message> want =
            s.posted ? std::vector<Message>{{WM_DROP_CHOICE, kNotifyId, s.selected}}
                     : std::vector<Message>{};
        EXPECT_EQ(got, want) << "delta " << s.delta;
        EXPECT_EQ(button->GetCurSel(), s.selected) << "delta " << s.delta;
    }
    EXPECT_EQ(List()->GetCommittedSel(), 0); // the wheel does not commit
}

// The handler gets the index through a posted event, so it stays empty until events are processed,
// and the parent receives no choice message.
TEST_F(ComboButtonTest, AChoiceHandlerTakesTheChoicesPostedInsteadOfTheParent) {
    std::vector<int> chosen;
    button->SetChoiceHandler([&chosen](int index) { chosen.push_back(index); });
    button->SetCurSel(0);
    Open();
    skintest::Move(List()->viewport(), ItemCentre(3));
    skintest::Click(List()->viewport(), ItemCentre(3));
    EXPECT_EQ(button->text(), QStringLiteral("AUX"));
    EXPECT_TRUE(chosen.empty()); // not yet: posted
    QCoreApplication::processEvents();
    EXPECT_EQ(chosen, std::vector<int>{3});
    // The wheel reports its step the same way.
    skintest::Wheel(button, -120);
    QCoreApplication::processEvents();
    EXPECT_EQ(chosen, (std::vector<int>{3, 4}));
    EXPECT_TRUE(skintest::Take(parent, WM_DROP_CHOICE).empty());
}

TEST_F(ComboButtonTest, CaptionColourAndFontFollowTheLook) {
    using Font = CDropListButton::FontKind;
    struct Case {
        int id;
        bool enabled, hover;
        bool warning, struckOut; // what the owner tells the button
        unsigned bitmap;
        Font font;
        QColor colour;
    };
    // Disabled gives bitmap 0, the Own font and grey whatever the hover or warning; hover gives
    // bitmap 595 and white even under a warning; otherwise a warning turns the caption red, with
    // the StruckOut font only when struck out is asked for.
    const QColor white(255, 255, 255), red(255, 0, 0), grey(155, 155, 155);
    const Case cases[] = {
        {4705, true, false, false, false, 594, Font::Normal, white},
        {4705, true, true, false, false, 595, Font::Normal, white},
        {4705, false, true, false, false, 0, Font::Own, grey},
        {4706, false, false, true, true, 0, Font::Own, grey}, // disabled wins over the warning
        {4706, true, false, false, false, 594, Font::Normal, white},
        {4706, true, false, true, true, 594, Font::StruckOut, red},
        {4706, true, false, true, false, 594, Font::Normal, red}, // "OFF" chosen
        {4706, true, true, true, true, 595, Font::Normal, white}, // hover wins over the warning
    };
    for (const Case& c : cases) {
        CDropListButton b(&parent, c.id);
        b.SetBitmaps(594, 595);
        b.SetHoverLook(c.hover);
        b.setEnabled(c.enabled);
        b.SetWarning(c.warning, c.struckOut);
        const CDropListButton::Shown shown = b.Current();
        // The case's index in the table, from the pointer difference.
        const std::string label = "case " + std::to_string(&c - cases);
        EXPECT_EQ(shown.bitmap, c.bitmap) << label;
        EXPECT_EQ(shown.font, c.font) << label;
        EXPECT_EQ(shown.textColor, c.colour) << label;
    }
}

TEST_F(ComboButtonTest, MovesAreReportedWhileTheButtonHasNoFocus) {
    button->EnableMoveNotify(true);
    // A move with Ctrl held posts one hover report with MK_CONTROL and the button's id; the second
    // move to the same point posts nothing more.
    skintest::Move(button, {4, 4}, Qt::NoButton, Qt::ControlModifier);
    skintest::Move(button, {4, 4});
    EXPECT_EQ(skintest::Take(parent, WM_CONTROL_HOVER),
              (std::vector<Message>{{WM_CONTROL_HOVER, MK_CONTROL, 4705}}));
    EXPECT_TRUE(button->IsHover());
}

} // namespace
