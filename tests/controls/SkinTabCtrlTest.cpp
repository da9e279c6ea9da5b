/*
 * Tests the skinned tab control: its colour-scaling helpers, the global look flags that choose tab
 * colours, painting with no tabs and with a selected tab, and the hand cursor over clickable tabs.
 * The look flags are static state. The fixture sets them to (1, 0x1F) before each test and to (0,
 * 0) after it, so one test's flags do not leak into the next.
 */
#include "controls/SkinControl.h"
#include "controls/SkinTabCtrl.h"
#include "tests/controls/SkinTestSupport.h"

#include <gtest/gtest.h>

namespace {

class SkinTabCtrlTest : public ::testing::Test {
protected:
    void SetUp() override { CSkinTabCtrl::SetLookFlags(1, 0x1F); }
    void TearDown() override { CSkinTabCtrl::SetLookFlags(0, 0); }
};

TEST(TabColourTest, DarkerAndLighterScaleEachChannel) {
    struct Case {
        QColor in;
        float factor;
        QColor darker, lighter;
    };
    // Darker only scales down and Lighter only up, with a factor on the wrong side leaving the
    // colour unchanged. Results are clamped to 0..255 and truncated: 222×0.9 = 199.8 gives 199,
    // 10×1.9 = 19, and a factor of −1 gives black.
    const Case cases[] = {
        {QColor(127, 168, 222), 0.9f, QColor(114, 151, 199), QColor(127, 168, 222)},
        {QColor(227, 228, 238), 1.5f, QColor(227, 228, 238), QColor(255, 255, 255)},
        {QColor(227, 228, 238), 0.75f, QColor(170, 171, 178), QColor(227, 228, 238)},
        {QColor(100, 50, 10), 1.9f, QColor(100, 50, 10), QColor(190, 95, 19)},
        {QColor(100, 50, 10), -1.0f, QColor(0, 0, 0), QColor(100, 50, 10)},
        {QColor(255, 255, 255), 0.9f, QColor(229, 229, 229), QColor(255, 255, 255)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CSkinTabCtrl::Darker(c.in, c.factor), c.darker) << c.factor;
        EXPECT_EQ(CSkinTabCtrl::Lighter(c.in, c.factor), c.lighter) << c.factor;
    }
}

TEST_F(SkinTabCtrlTest, LookFlagsChooseTheTabColours) {
    struct Case {
        int flags;
        bool selected;
        QColor want;
    };
    const QColor face = ctl::kButtonFace;
    // With 0x1F the selected tab is black and the others are the light face. Other flag sets
    // derive colours from the button face, or take the control's background.
    const Case cases[] = {
        {0x1F, true, QColor(0, 0, 0)},        // the selected tab in the main view's look
        {0x1F, false, QColor(227, 228, 238)}, // another tab while tab 3 is the one drawn
        {0x1D, true, CSkinTabCtrl::Lighter(face, 1.4f)},
        {0x1D, false, CSkinTabCtrl::Darker(face, 0.9f)},
        {0x03, false, QColor(10, 20, 30)}, // flat without back borders: the background
        {0x03, true, face},                // no selection highlight
        {0x02, false, QColor(227, 228, 238)},
    };
    for (const Case& c : cases) {
        CSkinTabCtrl::SetLookFlags(1, c.flags);
        CSkinTabCtrl tabs;
        tabs.SetBkgndColor(QColor(10, 20, 30));
        EXPECT_EQ(tabs.TabColor(c.selected), c.want) << std::hex << c.flags << " " << c.selected;
    }
    CSkinTabCtrl tabs;
    // The caption colours are red for the selected tab and light grey for the others.
    EXPECT_EQ(tabs.TabTextColor(true), QColor(229, 0, 0));
    EXPECT_EQ(tabs.TabTextColor(false), QColor(229, 229, 229));
    // With the first argument 0, LookFlags reports 0 whatever the second argument is.
    CSkinTabCtrl::SetLookFlags(0, 0x1F);
    EXPECT_EQ(CSkinTabCtrl::LookFlags(), 0);
}

TEST_F(SkinTabCtrlTest, WithoutTabsOnlyTheBorderAndTheTopBandAreDrawn) {
    CSkinTabCtrl tabs;
    tabs.resize(300, 200);
    tabs.SetBkgndColor(QColor(227, 228, 238));
    tabs.EnableDraw(2);
    // The second call is ignored, so the mode stays 2.
    tabs.EnableDraw(3); // not a mode: nothing changes
    EXPECT_EQ(tabs.GetDrawMode(), 2);
    const QImage img = tabs.grab().toImage();
    // The top two rows are a band in the background colour, across the full width.
    for (int x : {0, 150, 299}) {
        EXPECT_EQ(img.pixelColor(x, 0), QColor(227, 228, 238)) << x;
        EXPECT_EQ(img.pixelColor(x, 1), QColor(227, 228, 238)) << x;
    }
    EXPECT_EQ(img.pixelColor(150, 2), QColor(255, 255, 255));   // the border's light top
    EXPECT_EQ(img.pixelColor(0, 100), QColor(255, 255, 255));   // and left
    // The shadow colour 170,171,178 equals Darker(227,228,238, 0.75) from the colour table above.
    EXPECT_EQ(img.pixelColor(150, 199), QColor(170, 171, 178)); // its shadow bottom
    EXPECT_EQ(img.pixelColor(299, 100), QColor(170, 171, 178)); // and right
    EXPECT_EQ(img.pixelColor(150, 100), ctl::kButtonFace);
}

TEST_F(SkinTabCtrlTest, TheSelectedTabIsBlackWithARedCaption) {
    CSkinTabCtrl tabs;
    tabs.resize(400, 200);
    tabs.EnableDraw(2);
    for (const char* t : {"One", "Two", "Three"})
        tabs.InsertItem(tabs.GetItemCount(), QString::fromLatin1(t));
    tabs.SetCurSel(1);
    const QImage img = tabs.grab().toImage();
    const QRect sel = tabs.GetItemRect(1);
    // Raised by two pixels over its neighbours, its gradient starting black.
    EXPECT_EQ(img.pixelColor(sel.center().x(), sel.top() - 1), QColor(0, 0, 0));
    // The selected tab's rectangle holds pixels of the red caption colour.
    EXPECT_FALSE(skintest::InkColumns(img.copy(sel), QColor(229, 0, 0)).empty());
}

TEST_F(SkinTabCtrlTest, TheHandShowsOverTabsThatCanBeClicked) {
    CSkinTabCtrl tabs;
    tabs.resize(600, 200);
    for (int i = 0; i < 5; ++i)
        tabs.InsertItem(i, QStringLiteral("Tab %1").arg(i));
    tabs.SetCurSel(1);
    struct Case {
        int tab; // -1: no tab
        Qt::CursorShape want;
    };
    // The hand shows over tabs 0, 2 and 4. Tab 1 (the selection), tab 3 and the area below the
    // tabs show the arrow.
    const Case cases[] = {{0, Qt::PointingHandCursor}, {1, Qt::ArrowCursor},
                          {2, Qt::PointingHandCursor}, {3, Qt::ArrowCursor},
                          {4, Qt::PointingHandCursor}, {-1, Qt::ArrowCursor}};
    for (const Case& c : cases) {
        const QPoint at = c.tab < 0 ? QPoint(300, 150) : tabs.GetItemRect(c.tab).center();
        skintest::Move(&tabs, at);
        EXPECT_EQ(tabs.cursor().shape(), c.want) << c.tab;
    }
    // A press on a tab that shows the hand selects it.
    skintest::Press(&tabs, tabs.GetItemRect(2).center());
    EXPECT_EQ(tabs.GetCurSel(), 2);
}

} // namespace
