// The bitmap slider as a widget: pictures, mouse, keys, wheel, focus and the
// messages it posts to its page.
#include "controls/BitmapSlider.h"
#include "controls/NumEdit.h"
#include "platform/Skin.h"
#include "tests/controls/ControlPage.h"

#include <QTest>
#include <QWheelEvent>

#include <memory>

namespace {

// The id SetUp gives the fader; moving reports carry it beside the position, and hover reports
// carry it as their lParam.
constexpr int kSliderId = 5100;
// The equaliser gain fader's pictures: track, thumb, focused thumb, and the
// thumb of a band outside the crossover.
constexpr int kTrack = 610, kThumb = 611, kThumbOutside = 612, kThumbActive = 613;
// Set as the thumb mask in the drawing test, which expects this picture in place of the thumb once
// input is off.
constexpr int kThumbOff = 628; // a fader whose input is off

// Each test starts from a fresh page holding one vertical fader built by SetUp; the fader is a
// child widget of the page, so destroying the page takes it along, and tests advance clock.now by
// hand and call OnMoveTimer themselves.
class SliderTest : public ::testing::Test {
protected:
    // Range 0 to 240 under value kind 10, where position 0 is the value 320 and position 120 the
    // value 200; the first margin, 7, is where the drawing test expects the thumb's left edge.
    void SetUp() override {
        page = std::make_unique<RecordingPage>();
        fader = new CBitmapSlider(page.get());
        SetControlId(fader, kSliderId);
        fader->move(20, 20);
        ASSERT_TRUE(fader->SetBitmapChannel(kTrack, 0, false));
        ASSERT_TRUE(fader->SetBitmapThumb(kThumb, kThumbActive, true));
        fader->SetRange(0, 240, false);
        fader->SetMargin(7, 1, 1, 1);
        fader->SetValueKind(10);
        fader->EnableMoveNotify(true);
        fader->SetClock(clock.Fn());
        ShowActive(page.get());
        // Showing and activating the page may post messages; clearing lets every test count from
        // nothing.
        page->Clear();
    }

    // The fader's middle column at the pixel row of a position; a positive offset lies below it,
    // as AtPos(120, 40) does for a press under the thumb.
    QPoint AtPos(int pos, int offset = 0) const {
        return QPoint(fader->width() / 2, fader->PosToPixel(pos) + offset);
    }
    // One wheel message at (5, 5) with a vertical angle delta, 120 being one notch and a negative
    // delta pointing toward the user.
    void Wheel(int delta) {
        QWheelEvent e(QPointF(5, 5), fader->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(fader, &e);
    }
    // Moving and moved reports carry the position in lParam.
    static int Position(const Received& r) { return static_cast<int>(r.lParam); }

    FakeClock clock;
    std::unique_ptr<RecordingPage> page;
    CBitmapSlider* fader = nullptr;
};

} // namespace

// A page has a dozen faders with the same track: one copy of it, keyed alike,
// serves them all; another key colour is a picture of its own.
TEST_F(SliderTest, FadersWithTheSameTrackShareOnePicture) {
    const struct {
        bool transparent;
        QRgb key;
    } looks[] = {{false, CBitmapSlider::kColorAtPoint}, {false, 0xFFFFFFFFu},
                 {true, CBitmapSlider::kColorAtPoint},  {true, 0xFFFFFFFFu},
                 {true, CBitmapSlider::kColorAtPoint},  {true, 0xFFFFFFFFu}};
    std::vector<const uchar*> bits;
    for (const auto& look : looks) {
        auto* other = new CBitmapSlider(page.get());
        ASSERT_TRUE(other->SetBitmapChannel(kTrack, 0, look.transparent, look.key));
        bits.push_back(other->ChannelPicture().constBits());
    }
    const uchar* plain = fader->ChannelPicture().constBits();
    // An opaque track ignores the key, so both opaque looks share the plain fader's picture.
    EXPECT_EQ(bits[0], plain);
    EXPECT_EQ(bits[1], plain); // no key, no colour
    // The transparent looks repeat at 4 and 5: the same key again reuses the picture made for 2 or
    // 3, while each key gives a picture of its own, apart from the opaque one.
    EXPECT_EQ(bits[4], bits[2]);
    EXPECT_EQ(bits[5], bits[3]);
    EXPECT_NE(bits[2], plain);
    EXPECT_NE(bits[3], bits[2]);
    // Keyed pixels are transparent, and only those.
    auto* keyedFader = new CBitmapSlider(page.get());
    ASSERT_TRUE(keyedFader->SetBitmapChannel(kTrack, 0, true));
    const QImage whole = fader->ChannelPicture(), keyed = keyedFader->ChannelPicture();
    // The key taken at a point is the top-left pixel's colour without alpha; every pixel of that
    // colour must become 0, fully transparent, and every other pixel stay as it was.
    const QRgb key = whole.pixel(0, 0) & RGB_MASK;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x)
            ASSERT_EQ(keyed.pixel(x, y),
                      (whole.pixel(x, y) & RGB_MASK) == key ? 0u : whole.pixel(x, y));
}

TEST_F(SliderTest, TakesTheSizeOfItsTrackAndRejectsUnknownPictures) {
    EXPECT_EQ(fader->size(), skin::Size(kTrack));
    // 65000 names no picture, so both setters fail.
    EXPECT_FALSE(fader->SetBitmapChannel(65000));
    EXPECT_FALSE(fader->SetBitmapThumb(65000));
    // The same thumb again changes nothing, whatever its other arguments.
    EXPECT_TRUE(fader->SetBitmapThumb(kThumb, kThumbOutside, false));
}

TEST_F(SliderTest, RangeAlwaysStartsAtZeroAndPositionsAreClamped) {
    // The minimum of 5 is ignored and the range becomes 0 to 200, so -3 clamps to 0 and 201 to
    // 200.
    fader->SetRange(5, 200, true);
    EXPECT_EQ(fader->GetRangeMax(), 200);
    fader->SetPos(-3);
    EXPECT_EQ(fader->GetPos(), 0);
    fader->SetPos(201);
    EXPECT_EQ(fader->GetPos(), 200);
}

TEST_F(SliderTest, ValueKinds) {
    fader->SetValue(320); // +12 dB at the top
    EXPECT_EQ(fader->GetPos(), 0);
    EXPECT_EQ(fader->GetValue(), 320);
    fader->SetValue(200);
    EXPECT_EQ(fader->GetPos(), 120);
    // Under kind 34 the value 20 sits at the top, position 0.
    fader->SetValueKind(34);
    fader->SetValue(20);
    EXPECT_EQ(fader->GetPos(), 0);
}

TEST_F(SliderTest, AClickOnTheTrackStepsOnceAndReportsOnTheNextTickAndAtRelease) {
    fader->SetPos(120);
    // Offset 40 lands the press on the track below the thumb, which steps one position down, 120
    // to 121, and takes the focus.
    QTest::mousePress(fader, Qt::LeftButton, {}, AtPos(120, 40)); // below the thumb
    EXPECT_EQ(fader->GetPos(), 121);
    EXPECT_TRUE(fader->hasFocus());
    page->Take(WM_SLIDER_MOVING); // the report of taking the focus
    // A tick 20 ms after the press reports nothing; the tick at 50 ms posts one moving report with
    // the fader's id and 121.
    clock.now += 20;
    fader->OnMoveTimer();
    EXPECT_EQ(page->Count(WM_SLIDER_MOVING), 0u);
    clock.now += 30;
    fader->OnMoveTimer();
    const auto moving = page->Take(WM_SLIDER_MOVING);
    ASSERT_EQ(moving.size(), 1u);
    EXPECT_EQ(moving[0].wParam, static_cast<WPARAM>(kSliderId));
    EXPECT_EQ(Position(moving[0]), 121);
    QTest::mouseMove(fader, AtPos(200)); // a click does not drag
    EXPECT_EQ(fader->GetPos(), 121);
    QTest::mouseRelease(fader, Qt::LeftButton, {}, AtPos(200));
    const auto moved = page->Take(WM_SLIDER_MOVED);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(Position(moved[0]), 121);
}

TEST_F(SliderTest, DraggingReportsAtMostOncePer50Ms) {
    fader->SetPos(0);
    QTest::mousePress(fader, Qt::LeftButton, {}, AtPos(0));
    page->Clear();
    int reports = 0;
    // Starting far in the past lets the first report pass the 50 ms gap check.
    int64_t last = -1000;
    // A hundred moves 3 ms apart span 300 ms, with a tick every 17th move; reports at least 50 ms
    // apart fit at most 300 / 50 = 6 times, and at least 5 must come.
    for (int step = 1; step <= 100; ++step) {
        clock.now += 3;
        QTest::mouseMove(fader, AtPos(0, step));
        if (step % 17 == 0) fader->OnMoveTimer();
        for (const Received& r : page->Take(WM_SLIDER_MOVING)) {
            (void)r;
            EXPECT_GE(clock.now - last, 50);
            last = clock.now;
            ++reports;
        }
    }
    EXPECT_GE(reports, 5);
    EXPECT_LE(reports, 300 / 50);
    EXPECT_GT(fader->GetPos(), 100);
    // Release posts one moved report, and a tick after it posts no late moving report.
    QTest::mouseRelease(fader, Qt::LeftButton, {}, AtPos(0, 100));
    EXPECT_EQ(page->Count(WM_SLIDER_MOVED), 1u);
    clock.now += 100;
    fader->OnMoveTimer();
    EXPECT_EQ(page->Count(WM_SLIDER_MOVING), 0u);
}

TEST_F(SliderTest, KeysMoveAndAlwaysReportTheEndOfAMove) {
    // Home goes to 0 and End to the maximum 240, PageUp and PageDown move 13 positions, Up and
    // Right one each in opposite directions; every key posts exactly one moved report with the new
    // position.
    struct Case {
        Qt::Key key;
        int from, to;
    } cases[] = {
        {Qt::Key_Home, 0, 0},         {Qt::Key_End, 10, 240}, {Qt::Key_PageUp, 100, 87},
        {Qt::Key_PageDown, 100, 113}, {Qt::Key_Up, 100, 99},  {Qt::Key_Right, 100, 101},
    };
    for (const auto& c : cases) {
        fader->SetPos(c.from);
        QTest::keyClick(fader, c.key);
        EXPECT_EQ(fader->GetPos(), c.to) << c.key;
        const auto moved = page->Take(WM_SLIDER_MOVED);
        ASSERT_EQ(moved.size(), 1u) << c.key;
        EXPECT_EQ(Position(moved[0]), c.to);
    }
    // A key the fader does not handle posts no moved report.
    QTest::keyClick(fader, Qt::Key_A);
    EXPECT_EQ(page->Count(WM_SLIDER_MOVED), 0u);
}

TEST_F(SliderTest, WheelStepsOnlyWholeNotchesButReportsEveryMessage) {
    fader->SetPos(100);
    Wheel(-120); // toward the user: a vertical thumb goes down
    EXPECT_EQ(fader->GetPos(), 101);
    // A delta of 240 leaves the position at 101 and 120 steps back to 100, yet each of the three
    // messages posts a moved report.
    Wheel(240);
    EXPECT_EQ(fader->GetPos(), 101);
    Wheel(120);
    EXPECT_EQ(fader->GetPos(), 100);
    EXPECT_EQ(page->Count(WM_SLIDER_MOVED), 3u);
}

TEST_F(SliderTest, InputOffIgnoresMouseKeysAndWheel) {
    fader->SetPos(100);
    // With input off, press, release, End and the wheel all leave the position at 100 and post
    // nothing.
    fader->EnableInput(false);
    QTest::mousePress(fader, Qt::LeftButton, {}, AtPos(100, 40));
    QTest::mouseRelease(fader, Qt::LeftButton, {}, AtPos(100, 40));
    QTest::keyClick(fader, Qt::Key_End);
    Wheel(-120);
    EXPECT_EQ(fader->GetPos(), 100);
    EXPECT_EQ(page->Count(WM_SLIDER_MOVED), 0u);
    EXPECT_EQ(page->Count(WM_SLIDER_MOVING), 0u);
}

TEST_F(SliderTest, TurningInputOffEndsADrag) {
    fader->SetPos(100);
    QTest::mousePress(fader, Qt::LeftButton, {}, AtPos(100));
    // Turning input off mid-drag ends the drag: moves neither then nor after input is back move
    // the thumb.
    fader->EnableInput(false);
    QTest::mouseMove(fader, AtPos(100, 30));
    EXPECT_EQ(fader->GetPos(), 100);
    fader->EnableInput(true);
    QTest::mouseMove(fader, AtPos(100, 30));
    EXPECT_EQ(fader->GetPos(), 100);
}

TEST_F(SliderTest, FocusIsReportedAndSharedWithTheBuddyField) {
    auto* field = new CNumEdit(page.get());
    field->setGeometry(100, 10, 60, 18);
    field->show();
    fader->SetBuddyEdit(field);
    fader->SetPos(42);
    // Taking focus by message sets the focus state, highlights the buddy field and posts one
    // moving report with the current position, 42.
    platform::SendMessage(fader, WM_SLIDER_TAKE_FOCUS);
    EXPECT_TRUE(fader->hasFocus());
    EXPECT_TRUE(fader->GetFocusState());
    EXPECT_TRUE(field->IsHighlighted());
    const auto moving = page->Take(WM_SLIDER_MOVING);
    ASSERT_EQ(moving.size(), 1u);
    EXPECT_EQ(Position(moving[0]), 42);
    // Once events are processed, focus given to the buddy field leaves the fader without it.
    field->setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(fader->hasFocus());
}

TEST_F(SliderTest, HoverReportsNewPointsOutsideADrag) {
    // The second move to the same point posts no hover report, so three moves give two.
    QTest::mouseMove(fader, QPoint(5, 30));
    QTest::mouseMove(fader, QPoint(5, 30));
    QTest::mouseMove(fader, QPoint(6, 30));
    const auto hover = page->Take(WM_CONTROL_HOVER);
    ASSERT_EQ(hover.size(), 2u);
    EXPECT_EQ(hover[0].lParam, kSliderId);
    // With move notify off, hover reports stop.
    fader->EnableMoveNotify(false);
    QTest::mouseMove(fader, QPoint(7, 30));
    EXPECT_EQ(page->Count(WM_CONTROL_HOVER), 0u);
}

TEST_F(SliderTest, DrawsTheThumbAtItsPositionAndTheOffThumbWhileInputIsOff) {
    const QImage thumb = skin::Image(kThumb);
    const QImage off = skin::Image(kThumbOff);
    ASSERT_FALSE(thumb.isNull());
    ASSERT_FALSE(off.isNull());
    fader->SetThumbMask(kThumbOff);
    for (int pos : {0, 120, 240}) {
        fader->SetPos(pos);
        const QImage shot = fader->grab().toImage();
        // The thumb's centre lies 7 pixels, the first margin, plus half its width from the left,
        // on the position's pixel row.
        const QPoint centre(7 + thumb.width() / 2, fader->PosToPixel(pos));
        EXPECT_EQ(shot.pixel(centre), thumb.pixel(thumb.width() / 2, thumb.height() / 2)) << pos;
    }
    fader->EnableInput(false);
    const QImage shot = fader->grab().toImage();
    // With the position left at 240, the off picture's top sits where the normal thumb's top would
    // be, so its centre is that top plus half its own height.
    const QPoint centre(7 + off.width() / 2,
                        fader->PosToPixel(240) - thumb.height() / 2 + off.height() / 2);
    EXPECT_EQ(shot.pixel(centre), off.pixel(off.width() / 2, off.height() / 2));
}
