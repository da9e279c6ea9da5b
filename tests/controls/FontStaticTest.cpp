/*
 * These tests cover CFontStatic, a text label whose SetFontStyle always sets the font height but
 * takes the alignment from the style bits only when the colour differs from the current one. They
 * check the resulting alignment flag, where red text actually lands in a grabbed picture, and that
 * a label without text paints nothing but its background.
 */
#include "controls/FontStatic.h"
#include "tests/controls/SkinTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Bit 0x40 means left, 0x80 right and 0x20 centred, with centred checked before right and right
// before left. With a new colour and no bit, an earlier left alignment is cleared to centred. With
// the same colour, the style is ignored and the earlier left flag survives.
TEST(FontStaticTest, SetFontStyleTakesTheAlignmentOnlyWithANewColour) {
    struct Case {
        bool leftBefore;
        QColor colour; // black is the colour the control starts with
        unsigned style;
        Qt::Alignment want;
    };
    // Grey only needs to differ from the starting black so that the style is applied.
    const QColor grey(147, 156, 171);
    const Case cases[] = {
        {false, Qt::black, 0x40, Qt::AlignHCenter}, // same colour: stays centred
        {true, grey, 0x00, Qt::AlignHCenter},       // new colour, no bit: left is cleared
        {false, grey, 0x40, Qt::AlignLeft},           {false, grey, 0x80, Qt::AlignRight},
        {false, grey, 0xC0, Qt::AlignRight},          // right before left
        {false, grey, 0x20 | 0x80, Qt::AlignHCenter}, // centred before both
        {true, Qt::black, 0x80, Qt::AlignLeft},       // same colour: left kept
    };
    for (const Case& c : cases) {
        CFontStatic s;
        s.SetLeftAlign(c.leftBefore);
        s.SetFontStyle(QString(), 14, c.colour, c.style);
        EXPECT_EQ(s.HorizontalAlignment(), c.want) << c.style;
        EXPECT_EQ(s.FontHeight(), 14);
    }
}

// The 240-pixel width is split into thirds. Left text must lie in 0 to 80, right text in 160 to
// 240 and centred text in 80 to 160.
TEST(FontStaticTest, TextIsDrawnWhereItsAlignmentSays) {
    struct Case {
        unsigned style;
        int minX, maxX; // where the ink must lie in 240 pixels
    };
    const Case cases[] = {{0x40, 0, 80}, {0x80, 160, 240}, {0x20, 80, 160}};
    for (const Case& c : cases) {
        CFontStatic s;
        s.resize(240, 24);
        s.SetBackgroundColor(Qt::white);
        s.SetFontStyle(QString(), 16, Qt::red, c.style);
        s.SetText(QStringLiteral("CH1"));
        // The first and last entries are used as the leftmost and rightmost columns holding red
        // ink.
        const std::vector<int> xs = skintest::InkColumns(s.grab().toImage(), Qt::red);
        ASSERT_FALSE(xs.empty()) << c.style;
        EXPECT_GE(xs.front(), c.minX) << c.style;
        EXPECT_LT(xs.back(), c.maxX) << c.style;
    }
}

// No text is ever set, so every pixel must equal the background. ASSERT stops at the first wrong
// pixel rather than reporting all of them.
TEST(FontStaticTest, AnEmptyTextPaintsOnlyTheBackground) {
    CFontStatic s;
    s.resize(50, 20);
    s.SetBackgroundColor(QColor(10, 20, 30));
    const QImage img = s.grab().toImage();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ASSERT_EQ(img.pixelColor(x, y), QColor(10, 20, 30));
}

} // namespace
