/*
 * Tests CStateButton, a two-state picture button, through the skintest helpers. A fixture builds
 * buttons with six pictures, two disabled pictures and seven caption colours. Each test then
 * drives presses, hover, the check state and enabling, and compares what Current() reports with
 * what is painted. The later tests send clicks and moves and read the messages that skintest::Take
 * collects at the Parent: WM_COMMAND clicks, the speaker button's timed click reports, slot right
 * clicks and hover notices. The speaker tests fire ClickTimer() directly instead of waiting for
 * it.
 */
#include "controls/StateButton.h"
#include "platform/Skin.h"
#include "tests/controls/SkinTestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <string>

namespace {

using skintest::Message;
using skintest::Parent;

// Eight pictures of one size, one per look.
constexpr unsigned kOff[3] = {1060, 1059, 1061};
// Each picture array is indexed normal, hover, pressed, in the order SetBitmaps takes them. The
// first test's table pairs index 1 with the hover look and index 2 with the pressed look.
constexpr unsigned kOn[3] = {1063, 1062, 1064};
constexpr unsigned kDisabledOff = 1117, kDisabledOn = 1118;
// Indexes 0 to 2 are the off looks and 3 to 5 the on looks, in the same order as the pictures. The
// colours differ only in red, so an equality check tells each look's caption colour from the
// others.
const QColor kColours[6] = {QColor(1, 0, 0), QColor(2, 0, 0), QColor(3, 0, 0),
                            QColor(4, 0, 0), QColor(5, 0, 0), QColor(6, 0, 0)};
// Both disabled looks share this one caption colour; the first test expects it for DisabledOff and
// for DisabledOn.
const QColor kDisabledColour(7, 0, 0);

class StateButtonTest : public ::testing::Test {
protected:
    // Gives a button with every picture and colour set, so each look has its own distinct value.
    // Tests pass kSpeakerButtonId or a scene slot id when the id selects click rules; 2000 is used
    // where the id plays no part.
    CStateButton* Skinned(int id = 2000) {
        auto* b = new CStateButton(&parent, id);
        b->SetBitmaps(kOff[0], kOff[1], kOff[2], kOn[0], kOn[1], kOn[2]);
        b->SetDisabledBitmaps(kDisabledOff, kDisabledOn);
        b->SetTextColors(kColours[0], kColours[1], kColours[2], kColours[3], kColours[4],
                         kColours[5]);
        b->SetDisabledTextColor(kDisabledColour);
        return b;
    }

    // Declared before parent, so it is constructed before the parent and its buttons and destroyed
    // after them.
    ControlTimer::ManualTime manual;
    Parent parent;
};

// Each case builds a fresh button, so press and hover state from one case cannot reach the next.
TEST_F(StateButtonTest, EachStateShowsThePictureAndCaptionColourOfItsLook) {
    struct Case {
        bool enabled, on, hover, pressed;
        CStateButton::Look look;
        unsigned bitmap;
        QColor colour;
    };
    // A disabled button ignores hover and press: the DisabledOff row has both set and still
    // expects the disabled picture and colour.
    const Case cases[] = {
        {true, false, false, false, CStateButton::OffNormal, kOff[0], kColours[0]},
        {true, false, true, false, CStateButton::OffHover, kOff[1], kColours[1]},
        {true, false, true, true, CStateButton::OffPressed, kOff[2], kColours[2]},
        // A press whose pointer has left the button shows the normal look.
        {true, false, false, true, CStateButton::OffNormal, kOff[0], kColours[0]},
        {true, true, false, false, CStateButton::OnNormal, kOn[0], kColours[3]},
        {true, true, true, false, CStateButton::OnHover, kOn[1], kColours[4]},
        {true, true, true, true, CStateButton::OnPressed, kOn[2], kColours[5]},
        {true, true, false, true, CStateButton::OnNormal, kOn[0], kColours[3]},
        {false, false, true, true, CStateButton::DisabledOff, kDisabledOff, kDisabledColour},
        {false, true, false, false, CStateButton::DisabledOn, kDisabledOn, kDisabledColour},
    };
    for (const Case& c : cases) {
        CStateButton* b = Skinned();
        // The press comes first so that SetHoverLook afterwards fixes the hover state the case
        // asks for. That gives the rows that are pressed but not hovered, which must fall back to
        // the normal look.
        if (c.pressed) skintest::Press(b, {2, 2});
        b->SetHoverLook(c.hover);
        b->SetCheck(c.on);
        // Enabling is set last, so the disabled rows check a button that has already been pressed,
        // hovered and checked.
        b->setEnabled(c.enabled);
        const CStateButton::Shown shown = b->Current();
        const std::string label = "enabled " + std::to_string(c.enabled) + " on " +
                                  std::to_string(c.on) + " hover " + std::to_string(c.hover) +
                                  " pressed " + std::to_string(c.pressed);
        EXPECT_EQ(shown.look, c.look) << label;
        EXPECT_EQ(shown.bitmap, c.bitmap) << label;
        EXPECT_EQ(shown.textColor, c.colour) << label;
        // What is painted is that picture, at its size.
        EXPECT_EQ(b->size(), skin::Size(int(c.bitmap))) << label;
        // Compares the painted pixels with the skin image, not just the id reported by Current().
        EXPECT_TRUE(skintest::ShowsPicture(b, skin::Image(int(c.bitmap)))) << label;
        delete b;
    }
}

// With the on pictures given as 0, an on button shows the off picture of the same look: kOff[0]
// when normal, kOff[1] on hover. Once SetOnBitmap supplies an on picture, the on hover look shows
// kOn[2] instead.
TEST_F(StateButtonTest, OnPicturesOfZeroTakeTheOffPictures) {
    CStateButton b(&parent);
    b.SetBitmaps(kOff[0], kOff[1], kOff[2], 0, 0, 0);
    b.SetCheck(1);
    EXPECT_EQ(b.Current().bitmap, kOff[0]);
    b.SetHoverLook(true);
    EXPECT_EQ(b.Current().bitmap, kOff[1]);
    b.SetOnBitmap(kOn[2]);
    EXPECT_EQ(b.Current().bitmap, kOn[2]);
}

// GetCheck returns the value given (5), not a value rounded down to 1, while the look treats any
// non-zero value as on.
TEST_F(StateButtonTest, AnyNonZeroStateIsOnAndReadsBackAsGiven) {
    CStateButton* b = Skinned();
    b->SetCheck(5);
    EXPECT_EQ(b->GetCheck(), 5);
    EXPECT_EQ(b->Current().look, CStateButton::OnNormal);
    b->SetCheck(0);
    EXPECT_EQ(b->Current().look, CStateButton::OffNormal);
}

// With UseAltBitmaps on, the off normal and on normal looks take the alternate pictures, but on
// hover still shows kOn[1]. The disabled picture ids are reused here only as values distinct from
// the rest.
TEST_F(StateButtonTest, AlternatePicturesReplaceOnlyTheNormalLooks) {
    CStateButton* b = Skinned();
    b->SetAltBitmaps(kDisabledOff, kDisabledOn);
    b->UseAltBitmaps(true);
    EXPECT_EQ(b->Current().bitmap, kDisabledOff);
    b->SetCheck(1);
    EXPECT_EQ(b->Current().bitmap, kDisabledOn);
    b->SetHoverLook(true);
    EXPECT_EQ(b->Current().bitmap, kOn[1]);
}

// A disabled button whose disabled picture is not given, or is one the skin
// lacks (as the strips' caption buttons' 1336), shows its normal picture of
// the same state dimmed, never a blank box.
TEST_F(StateButtonTest, ADisabledLookWithoutAPictureOfItsOwnShowsTheNormalPictureDimmed) {
    // A disabled case gives the two disabled pictures, the check state, and the enabled picture
    // that must appear dimmed.
    struct Case {
        unsigned disabledOff, disabledOn;
        int on;
        unsigned normal;
    };
    constexpr unsigned kMissing = 1336;
    // Guards the cases below: if the skin had a picture under this id, the missing-picture cases
    // would test nothing.
    ASSERT_TRUE(ctl::Picture(kMissing).isNull());
    // The last two cases give enabled pictures as the disabled ones; each case still expects the
    // dimmed normal picture of its state, e.g. kOn[0] for an on button even though kOn[2] was
    // given.
    const Case cases[] = {
        {0, 0, 0, kOff[0]},
        {0, 0, 1, kOn[0]},
        {kMissing, kMissing, 0, kOff[0]},
        {kMissing, kMissing, 1, kOn[0]},
        // A disabled picture that is an enabled one (an output strip's
        // speaker-type button while its output is not selected) would look usable.
        {kOff[0], kOff[0], 0, kOff[0]},
        {kOff[1], kOn[2], 1, kOn[0]},
    };
    for (const Case& c : cases) {
        CStateButton b(&parent);
        b.SetBitmaps(kOff[0], kOff[1], kOff[2], kOn[0], kOn[1], kOn[2]);
        b.SetDisabledBitmaps(c.disabledOff, c.disabledOn);
        b.SetCheck(c.on);
        b.setEnabled(false);
        // The case number is the element's distance from the start of the array.
        const std::string label = "case " + std::to_string(&c - cases);
        EXPECT_TRUE(skintest::ShowsPicture(&b, ctl::Dimmed(skin::Image(int(c.normal))))) << label;
        // Rules out the undimmed picture, so a pass means dimming took place and not just that the
        // right picture was chosen.
        EXPECT_FALSE(skintest::ShowsPicture(&b, skin::Image(int(c.normal)))) << label;
    }
}

// With no pictures set, the centre pixel is ctl::kButtonFace whether the button is enabled or not.
TEST_F(StateButtonTest, AButtonWithoutAnyPictureShowsTheButtonFace) {
    CStateButton b(&parent);
    b.resize(30, 12);
    for (bool enabled : {true, false}) {
        b.setEnabled(enabled);
        const QImage img = b.grab().toImage();
        EXPECT_EQ(img.pixelColor(img.width() / 2, img.height() / 2), ctl::kButtonFace) << enabled;
    }
}

TEST_F(StateButtonTest, CaptionsAreDrawnAsTheirLookSays) {
    // Without pictures the face is plain, so the caption's pixels show.
    CStateButton b(&parent);
    // At a width of 200, a centred four-letter caption should have ink only between x 60 and 140;
    // the disabled check below relies on that span.
    b.resize(200, 24);
    b.setText(QStringLiteral("NAME"));
    const QColor red(255, 0, 0);
    b.SetTextColors(red, red, red, red, red, red);
    std::vector<int> xs = skintest::InkColumns(b.grab().toImage(), red);
    ASSERT_FALSE(xs.empty());
    EXPECT_GT(xs.front(), 60); // centred
    EXPECT_LT(xs.back(), 140);

    // Multi-line captions are white whatever the colour.
    b.SetMultiLineText(true, 4);
    EXPECT_TRUE(skintest::InkColumns(b.grab().toImage(), red).empty());
    EXPECT_FALSE(skintest::InkColumns(b.grab().toImage(), Qt::white).empty());

    // Disabled: left, after the indent.
    b.SetMultiLineText(false);
    b.SetDisabledTextColor(red);
    b.SetDisabledTextFormat(CStateButton::kDtLeft);
    b.SetDisabledTextIndent(50);
    // Disabling comes last so the disabled colour, format and indent all apply at once. With a
    // left format and an indent of 50, the ink starts between 50 and 70, well left of the centred
    // start past 80.
    b.setEnabled(false);
    xs = skintest::InkColumns(b.grab().toImage(), red);
    ASSERT_FALSE(xs.empty());
    EXPECT_GE(xs.front(), 50);
    EXPECT_LT(xs.front(), 70); // not centred (that starts past 80)
}

// A click sends the parent one WM_COMMAND carrying the id with BN_CLICKED and, as lParam, the
// button itself.
TEST_F(StateButtonTest, ClicksReachTheParentAsCommands) {
    CStateButton* b = Skinned(2636);
    skintest::Click(b, {3, 3});
    EXPECT_EQ(skintest::Take(parent, WM_COMMAND),
              (std::vector<Message>{
                  {WM_COMMAND, CommandWParam(2636, BN_CLICKED), reinterpret_cast<LPARAM>(b)}}));
    EXPECT_EQ(b->GetCheck(), 0); // a click does not toggle
    EXPECT_FALSE(b->IsPressed());
}

// The speaker button reports its clicks after its click timer; the test ticks
// the timer by hand.
TEST_F(StateButtonTest, SpeakerButtonReportsASingleClickWhenItsTimerRunsOut) {
    // The speaker id turns on the timed click rule: a left click starts ClickTimer with a period
    // of 210 instead of reporting at once.
    CStateButton* b = Skinned(kSpeakerButtonId);
    skintest::Click(b, {3, 3});
    EXPECT_TRUE(b->ClickTimer().IsActive());
    EXPECT_EQ(b->ClickTimer().Period(), 210);
    EXPECT_TRUE(skintest::Take(parent, WM_SPEAKER_CLICK).empty()); // nothing before the time
    b->ClickTimer().Fire();
    EXPECT_EQ(skintest::Take(parent, WM_SPEAKER_CLICK),
              (std::vector<Message>{{WM_SPEAKER_CLICK, WM_LBUTTONDOWN, 0}}));
    EXPECT_FALSE(b->ClickTimer().IsActive());
    // Fire on an inactive timer returns false and sends nothing, so a single click is reported
    // only once.
    EXPECT_FALSE(b->ClickTimer().Fire()); // one notice per click
    EXPECT_TRUE(skintest::Take(parent, WM_SPEAKER_CLICK).empty());
}

// A double click within the period stops the pending timer, so the first click is never reported
// alone; only WM_LBUTTONDBLCLK reaches the parent.
TEST_F(StateButtonTest, SpeakerButtonDoubleClickWithinItsTimerReportsOnlyTheDoubleClick) {
    CStateButton* b = Skinned(kSpeakerButtonId);
    skintest::Click(b, {3, 3});
    skintest::DoubleClick(b, {3, 3});
    EXPECT_FALSE(b->ClickTimer().IsActive());
    EXPECT_FALSE(b->ClickTimer().Fire());
    EXPECT_EQ(skintest::Take(parent, WM_SPEAKER_CLICK),
              (std::vector<Message>{{WM_SPEAKER_CLICK, WM_LBUTTONDBLCLK, 0}}));
    EXPECT_EQ(skintest::Take(parent, WM_COMMAND).size(), 2u); // both presses are clicks too
}

// Firing the timer between the click and the double click reports both, in order: first the single
// click, then the double click.
TEST_F(StateButtonTest, SpeakerButtonSlowDoubleClickReportsTheClickThenTheDoubleClick) {
    CStateButton* b = Skinned(kSpeakerButtonId);
    skintest::Click(b, {3, 3});
    b->ClickTimer().Fire();
    skintest::DoubleClick(b, {3, 3});
    EXPECT_EQ(skintest::Take(parent, WM_SPEAKER_CLICK),
              (std::vector<Message>{{WM_SPEAKER_CLICK, WM_LBUTTONDOWN, 0},
                                    {WM_SPEAKER_CLICK, WM_LBUTTONDBLCLK, 0}}));
}

// A right click is reported at once, with no timer, but only when released over the button. A
// right release outside sends nothing, and neither right click produces a WM_COMMAND.
TEST_F(StateButtonTest, SpeakerButtonReportsARightClickReleasedOverIt) {
    CStateButton* b = Skinned(kSpeakerButtonId);
    skintest::Click(b, {3, 3}, Qt::RightButton);
    EXPECT_EQ(skintest::Take(parent, WM_SPEAKER_CLICK),
              (std::vector<Message>{{WM_SPEAKER_CLICK, WM_RBUTTONDOWN, 0}}));
    skintest::Press(b, {3, 3}, Qt::RightButton);
    skintest::Release(b, {b->width() + 5, 3}, Qt::RightButton); // let go elsewhere
    EXPECT_TRUE(skintest::Take(parent, WM_SPEAKER_CLICK).empty());
    EXPECT_FALSE(b->ClickTimer().IsActive());
    EXPECT_TRUE(skintest::Take(parent, WM_COMMAND).empty());
}

TEST_F(StateButtonTest, OtherButtonsHaveNoClickRule) {
    // One id past the speaker id is enough to lose every special rule: no timer, no speaker
    // reports and no slot right-click reports.
    CStateButton* b = Skinned(kSpeakerButtonId + 1);
    skintest::Click(b, {3, 3});
    skintest::DoubleClick(b, {3, 3});
    skintest::Click(b, {3, 3}, Qt::RightButton);
    EXPECT_FALSE(b->ClickTimer().IsActive());
    EXPECT_TRUE(skintest::Take(parent, WM_SPEAKER_CLICK).empty());
    EXPECT_TRUE(skintest::Take(parent, WM_SLOT_RIGHT_CLICK).empty());
}

// Only some scene slot ids report right clicks, and only after ReportSlotRightClicks(true). Here
// 2819, 2822 and 2824 report; 2818 and 2825 do not, even when asked; and 2821 does not report when
// the picker is closed.
TEST_F(StateButtonTest, SceneSlotButtonsReportRightClicksWhileThePickerIsOpen) {
    struct Case {
        int id;
        bool pickerOpen; // the picker asks its slot buttons to report
        bool reported;
    };
    const Case cases[] = {
        {2819, true, true},  {2822, true, true},  {2824, true, true},
        {2818, true, false}, {2825, true, false}, {2821, false, false},
    };
    for (const Case& c : cases) {
        CStateButton* b = Skinned(c.id);
        // Reporting starts off for every id and is turned on only by ReportSlotRightClicks.
        EXPECT_FALSE(b->ReportsSlotRightClicks()); // not before it is asked
        b->ReportSlotRightClicks(c.pickerOpen);
        skintest::Click(b, {3, 3}, Qt::RightButton);
        // The report carries WM_RBUTTONDOWN and the button's own id.
        const std::vector<Message> want =
            c.reported ? std::vector<Message>{{WM_SLOT_RIGHT_CLICK, WM_RBUTTONDOWN, c.id}}
                       : std::vector<Message>{};
        EXPECT_EQ(skintest::Take(parent, WM_SLOT_RIGHT_CLICK), want)
            << c.id << " open " << c.pickerOpen;
        skintest::Click(b, {3, 3}); // a left click is only a click
        EXPECT_TRUE(skintest::Take(parent, WM_SLOT_RIGHT_CLICK).empty());
        delete b;
    }
}

// The move before EnableMoveNotify is not reported. The repeated point {4,3} is reported once. The
// first notice has wParam 0 because no button is held; the second carries MK_LBUTTON | MK_SHIFT
// from the held button and modifier. Both carry the id 2700.
TEST_F(StateButtonTest, MoveNotificationReportsEachNewPointOnce) {
    CStateButton* b = Skinned(2700);
    skintest::Move(b, {3, 3});
    EXPECT_TRUE(skintest::Take(parent, WM_CONTROL_HOVER).empty()); // off by default
    b->EnableMoveNotify(true);
    skintest::Move(b, {4, 3});
    skintest::Move(b, {4, 3});
    skintest::Move(b, {5, 3}, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(skintest::Take(parent, WM_CONTROL_HOVER),
              (std::vector<Message>{{WM_CONTROL_HOVER, 0, 2700},
                                    {WM_CONTROL_HOVER, MK_LBUTTON | MK_SHIFT, 2700}}));
}

// Hover follows the pointer even during a press: dragging off clears it and the look drops to
// OffNormal, and a release outside sends no click.
TEST_F(StateButtonTest, HoverFollowsThePointer) {
    CStateButton* b = Skinned();
    skintest::Move(b, {3, 3});
    EXPECT_TRUE(b->IsHover());
    EXPECT_EQ(b->Current().look, CStateButton::OffHover);
    skintest::Press(b, {3, 3});
    EXPECT_EQ(b->Current().look, CStateButton::OffPressed);
    skintest::Move(b, {b->width() + 4, 3}, Qt::LeftButton); // dragged off while held
    EXPECT_FALSE(b->IsHover());
    EXPECT_EQ(b->Current().look, CStateButton::OffNormal);
    skintest::Release(b, {b->width() + 4, 3});
    EXPECT_TRUE(skintest::Take(parent, WM_COMMAND).empty()); // released elsewhere: no click
    skintest::Move(b, {3, 3});
    skintest::Leave(b);
    EXPECT_FALSE(b->IsHover());
}

// While an off button is hovered, the two buttons set by SetPartners show hover too, and leaving
// clears them.
TEST_F(StateButtonTest, AnOffButtonLendsItsHoverToItsPartners) {
    CStateButton* a = Skinned();
    CStateButton* p1 = Skinned();
    CStateButton* p2 = Skinned();
    a->SetPartners(p1, p2);
    skintest::Move(a, {3, 3});
    EXPECT_TRUE(p1->IsHover());
    EXPECT_TRUE(p2->IsHover());
    skintest::Leave(a);
    EXPECT_FALSE(p1->IsHover());
    EXPECT_FALSE(p2->IsHover());

    // An on button leaves them alone; switching it off clears their hover.
    a->SetCheck(1);
    skintest::Move(a, {3, 3});
    EXPECT_FALSE(p1->IsHover());
    p1->SetHoverLook(true);
    a->SetCheck(0);
    EXPECT_FALSE(p1->IsHover());

    // Hidden, it forgets them.
    skintest::Leave(a);
    // ShowWindow(0) hides the button, as isHidden confirms. While it is hidden, moving over it
    // gives its partners no hover. ShowWindow(5) shows it again.
    a->ShowWindow(0);
    EXPECT_TRUE(a->isHidden());
    skintest::Move(a, {3, 3});
    EXPECT_FALSE(p1->IsHover());
    a->ShowWindow(5);
    EXPECT_FALSE(a->isHidden());
}

} // namespace
