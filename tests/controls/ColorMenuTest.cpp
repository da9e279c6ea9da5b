// The skinned popup menu beside a plain one: its entries keep the distance
// from the menu's edges that the window's other menus give them, its items
// are as high and at least 150 pixels wide, and the item under the pointer
// shows the skin's pale blue face with its dark blue outline.
#include "controls/ColorMenu.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The first column with the text's ink in the item's row, from the menu's left.
int TextLeft(const QImage& image, const QRect& item) {
    for (int x = 0; x < image.width(); ++x)
        for (int y = item.top() + 2; y < item.bottom() - 1; ++y)
            if (qGray(image.pixel(x, y)) < 100) return x;
    return -1;
}

TEST(ColorMenuTest, ItsEntriesSitAsInTheOtherMenusAndTheSelectionIsTheSkins) {
    QMenu plain;
    CColorMenu skinned;
    for (QMenu* menu : {&plain, static_cast<QMenu*>(&skinned)}) {
        menu->addAction(QStringLiteral("USB1"));
        menu->addAction(QStringLiteral("127.0.0.1"));
        menu->popup(QPoint(20, 20));
    }
    QApplication::processEvents();
    const QRect plainItem = plain.actionGeometry(plain.actions()[0]);
    const QRect item = skinned.actionGeometry(skinned.actions()[0]);
    EXPECT_EQ(item.height(), plainItem.height());
    EXPECT_GE(item.width(), CColorMenu::kItemWidth);
    EXPECT_LE(skinned.width(), CColorMenu::kItemWidth + 4) << "no wider than its items need";

    const QImage plainShown = plain.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage shown = skinned.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int plainLeft = TextLeft(plainShown, plainItem);
    ASSERT_GT(plainLeft, 10);
    EXPECT_NEAR(TextLeft(shown, item), plainLeft, 2);

    skinned.setActiveAction(skinned.actions()[0]);
    QApplication::processEvents();
    const QImage selected = skinned.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(QColor(selected.pixel(item.left() + 3, item.top() + 2)), QColor(182, 189, 210));
    EXPECT_EQ(QColor(selected.pixel(item.center().x(), item.top())), QColor(10, 36, 106));
    EXPECT_EQ(QColor(selected.pixel(item.left(), item.center().y())), QColor(10, 36, 106));
    plain.hide();
    skinned.hide();
}

} // namespace
