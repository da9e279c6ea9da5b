/*
 * Tests the platform font setup: turning font heights into pixel sizes, the sizes, weights and
 * measured cell heights of the ten shared fonts, and the face used when Arial is asked for. It
 * also checks that Chinese text draws with real glyphs rather than boxes, and that a widget gets
 * the screen dpi with no device scaling.
 */
#include "platform/Fonts.h"
#include "platform/UiGlobals.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <QWidget>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// The table covers each height the shared fonts use plus the edges: -11 stays 11, 0 gives 12 and 1
// stays 1.
TEST(FontsTest, HeightsBecomePixelSizes) {
    struct Case {
        int height, px;
    };
    // Positive: the character cell; negative: the em; 0: the usual size.
    const Case cases[] = {{14, 13}, {16, 14},  {108, 97}, {12, 11}, {15, 13}, {24, 21},
                          {20, 18}, {-11, 11}, {-9, 9},   {0, 12},  {1, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(PixelSizeForHeight(c.height), c.px) << c.height;
}

TEST(FontsTest, TheTenSharedFontsHaveTheirCellHeightsAndWeights) {
    // The shared fonts are created before SharedFonts is read.
    CreateSharedFonts();
    const UiFonts& fonts = SharedFonts();
    struct Case {
        const QFont* font;
        int height;
        int weight;
    };
    const Case cases[] = {
        {&fonts.small14, 14, 400},  {&fonts.dialog16, 16, 400}, {&fonts.huge108, 108, 400},
        {&fonts.dialog14, 14, 400}, {&fonts.small12, 12, 400},  {&fonts.font15, 15, 400},
        {&fonts.bold16, 16, 700},   {&fonts.title24, 24, 400},  {&fonts.list16, 16, 400},
        {&fonts.heavy16, 16, 1000},
    };
    // The pixel size is checked against PixelSizeForHeight, so this test follows the conversion
    // table above rather than fixed numbers.
    for (const Case& c : cases) {
        EXPECT_EQ(c.font->pixelSize(), PixelSizeForHeight(c.height)) << c.height;
        EXPECT_EQ(c.font->weight(), c.weight) << c.height;
        // The resolved face has the cell the height asks for, give or take the
        // rounding of its ascent and descent.
        const int cell = QFontMetrics(*c.font).ascent() + QFontMetrics(*c.font).descent();
        EXPECT_NEAR(cell, c.height, 1) << c.height;
    }
}

TEST(FontsTest, ArialFallsBackToAMetricCompatibleFace) {
    // QFontInfo gives the face actually resolved, not the one asked for.
    const QString family = QFontInfo(ArialFont(14)).family();
    EXPECT_TRUE(family == QLatin1String("Arial") || family == QLatin1String(kMetricFallbackFace))
        << family.toStdString();
}

// The glyphs a font shows for a text, with the faces they come from.
std::vector<std::pair<QString, quint32>> Glyphs(const QFont& font, const QString& text) {
    // A single line is laid out so the glyph runs show which raw font supplied each glyph.
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    std::vector<std::pair<QString, quint32>> out;
    for (const QGlyphRun& run : layout.glyphRuns())
        for (quint32 g : run.glyphIndexes())
            out.emplace_back(run.rawFont().familyName(), g);
    return out;
}

QImage Draw(const QFont& font, const QString& text) {
    // Black text centred on a white picture, so two drawings can be compared pixel by pixel.
    QImage img(64, 32, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(img.rect(), Qt::AlignCenter, text);
    return img;
}

TEST(FontsTest, ChineseTextRendersWithRealGlyphs) {
    const QFont font = ArialFont(16);
    const QString text = QString::fromUtf8("提示警告");
    const auto glyphs = Glyphs(font, text);
    // Four characters must give four glyphs; glyph index 0 is a font's missing glyph.
    ASSERT_EQ(glyphs.size(), 4u);
    for (const auto& [family, index] : glyphs) {
        EXPECT_NE(index, 0u) << "a missing glyph (a box) from " << family.toStdString();
        // Each glyph comes from the asked-for font if it covers the text, else from the Chinese
        // face.
        EXPECT_TRUE(QRawFont::fromFont(font).supportsCharacter(text[0]) ||
                    family == QLatin1String(kChineseFace))
            << family.toStdString();
    }
    // Two different characters draw differently: boxes would look the same.
    const QImage a = Draw(font, QString::fromUtf8("提")), b = Draw(font, QString::fromUtf8("警"));
    EXPECT_NE(a, b);
    // Unlike an empty drawing, so the glyph drew something.
    EXPECT_NE(a, Draw(font, QString()));
}

TEST(FontsTest, WindowsAreLaidOutAtNinetySixDpiWithoutScaling) {
    QWidget w;
    EXPECT_EQ(w.logicalDpiX(), kScreenDpi);
    EXPECT_EQ(w.logicalDpiY(), kScreenDpi);
    EXPECT_EQ(w.devicePixelRatio(), 1.0);
}

} // namespace
