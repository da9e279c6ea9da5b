/*
 * Tests a caption-font record and a group-box widget. The record cuts its face name to 31
 * characters and turns a height into a point-sized QFont. The box puts its caption in a gap of the
 * top edge, placed by the alignment style bits, and draws an etched or a flat frame. Pixel tests
 * render the widget with grab() and sample colours at fixed coordinates. HasCaptionInk looks for
 * the dark caption text inside a rectangle.
 */
#include "controls/GroupBox.h"
#include "controls/SkinControl.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Whether the area holds text pixels (the caption is black).
bool HasCaptionInk(const QImage& img, const QRect& area) {
    for (int y = std::max(0, area.top()); y <= area.bottom() && y < img.height(); ++y)
        for (int x = std::max(0, area.left()); x <= area.right() && x < img.width(); ++x)
            if (img.pixelColor(x, y).lightness() < 60) return true;
    return false;
}

// A 40-character face is cut to 31, and a 31-character one is kept whole. The strncmp over `want`
// characters checks that the kept part is the face's prefix; for the empty face it compares
// nothing. Italic true is stored as 1, and the three precision and quality fields hold 3, 2 and 2
// whatever the arguments.
TEST(SxLogFontTest, TheRecordHoldsAFaceOfAtMost31Characters) {
    const std::string face31(31, 'A'), face40(40, 'B');
    struct Case {
        const char* face;
        size_t want;
    };
    const Case cases[] = {{"Arial", 5}, {face31.c_str(), 31}, {face40.c_str(), 31}, {"", 0}};
    for (const Case& c : cases) {
        CCaptionFont f(100, 700, true, c.face);
        EXPECT_EQ(std::strlen(f.lfFaceName), c.want);
        EXPECT_EQ(std::strncmp(f.lfFaceName, c.face, c.want), 0);
        EXPECT_EQ(f.lfHeight, 100);
        EXPECT_EQ(f.lfWeight, 700);
        EXPECT_EQ(f.lfItalic, 1);
        EXPECT_EQ(f.lfOutPrecision, 3);
        EXPECT_EQ(f.lfClipPrecision, 2);
        EXPECT_EQ(f.lfQuality, 2);
    }
    const QFont tenPoint = CCaptionFont(100, 700, false, "Arial").PointFont();
    // 10 points at 96 dpi is 10 × 96 / 72 = 13.33 pixels, held as 13.
    EXPECT_EQ(tenPoint.pixelSize(), 13); // 10 points at 96 dpi
    EXPECT_TRUE(tenPoint.bold());
}

TEST(GroupBoxTest, TheCaptionSitsInAGapOfTheTopEdge) {
    struct Case {
        unsigned style;
        CGroupBox::Alignment alignment;
    };
    // A style of 0 aligns left, just as BS_LEFT does.
    const Case cases[] = {{BS_CENTER, CGroupBox::kCentre},
                          {BS_LEFT, CGroupBox::kLeft},
                          {0, CGroupBox::kLeft},
                          {BS_RIGHT, CGroupBox::kRight}};
    const QFont caption = CCaptionFont(100, 700, false, "Arial").PointFont();
    for (const Case& c : cases) {
        CGroupBox box(nullptr, c.style);
        box.resize(300, 120);
        box.SetText(QStringLiteral("CH1  Limiter && Compression"), false);
        EXPECT_EQ(box.GetAlignment(), c.alignment);
        // The width is measured on the text with one "&", because "&&" in SetText shows as a
        // single ampersand.
        const int cw =
            QFontMetrics(caption).horizontalAdvance(QStringLiteral("CH1  Limiter & Compression"));
        const auto [xa, xb] = box.CaptionGap();
        EXPECT_NEAR(xb - xa, cw, 1); // "&&" shows as one "&"
        switch (c.alignment) {
        case CGroupBox::kCentre:
            // Column 299 is the last one of a 300-wide box. A centred gap 150 wide starts at (299
            // − 150) / 2 = 74; a left gap starts 8 in; a right gap ends 8 before the last column.
            EXPECT_EQ(xa, (299 - (xb - xa)) / 2);
            break;
        case CGroupBox::kLeft:
            EXPECT_EQ(xa, 8);
            break;
        case CGroupBox::kRight:
            EXPECT_EQ(xb, 299 - 8);
            break;
        }
    }
}

TEST(GroupBoxTest, AnEtchedFrameIsADarkLineWithALightOneInside) {
    CGroupBox box(nullptr, BS_CENTER);
    box.resize(200, 100);
    box.SetText(QStringLiteral("Hex File"), false);
    const QImage img = box.grab().toImage();
    const int y = box.TopEdgeY();
    const auto [xa, xb] = box.CaptionGap();
    const QColor dark = ctl::kButtonShadow, light = ctl::kButtonHighlight;
    // On a 200×100 box each line is dark with a light copy one pixel right or below it: columns
    // 0/1 and 198/199, rows 98/99.
    EXPECT_EQ(img.pixelColor(0, 50), dark);
    EXPECT_EQ(img.pixelColor(1, 50), light);
    EXPECT_EQ(img.pixelColor(198, 50), dark);
    EXPECT_EQ(img.pixelColor(199, 50), light);
    EXPECT_EQ(img.pixelColor(100, 98), dark);
    EXPECT_EQ(img.pixelColor(100, 99), light);
    // Two pixels outside the gap the top row is still frame, so the gap is at most a pixel wider
    // than the caption on each side.
    EXPECT_EQ(img.pixelColor(xa - 2, y), dark); // the top edge up to the gap
    EXPECT_EQ(img.pixelColor(xb + 2, y), dark);
    EXPECT_TRUE(HasCaptionInk(img, QRect(xa, 0, xb - xa, y + 10)));
    EXPECT_FALSE(HasCaptionInk(img, QRect(0, 0, xa - 1, y + 10)));
}

TEST(GroupBoxTest, ADisabledBoxHasNoCaptionAndItsOwnColours) {
    CGroupBox box(nullptr, BS_CENTER);
    box.resize(200, 100);
    box.SetText(QStringLiteral("Communication interface"), false);
    box.setEnabled(false);
    const QImage img = box.grab().toImage();
    // Disabled, the box shows no dark pixel anywhere, yet its frame keeps the shadow colour.
    EXPECT_FALSE(HasCaptionInk(img, img.rect()));
    EXPECT_EQ(img.pixelColor(0, 50), ctl::kButtonShadow);
}

TEST(GroupBoxTest, AFlatTemplateGivesOneLine) {
    CGroupBox box(nullptr, BS_CENTER | BS_FLAT);
    EXPECT_EQ(box.GetFrame(), CGroupBox::kFlat);
    box.resize(200, 100);
    const QImage img = box.grab().toImage();
    EXPECT_EQ(img.pixelColor(0, 50), ctl::kButtonShadow);
    // A flat frame has no highlight beside its line, and its bottom line sits on row 99, not row
    // 98.
    EXPECT_NE(img.pixelColor(1, 50), ctl::kButtonHighlight);
    EXPECT_EQ(img.pixelColor(199, 50), ctl::kButtonShadow);
    EXPECT_EQ(img.pixelColor(100, 99), ctl::kButtonShadow);
    // Without BS_FLAT the frame is etched.
    EXPECT_EQ(CGroupBox(nullptr, BS_CENTER).GetFrame(), CGroupBox::kEtched);
}

} // namespace
