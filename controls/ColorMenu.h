// CColorMenu: the skinned popup menu: items at least 150 pixels wide, the
// item under the pointer on a pale blue face with a dark blue outline, on a
// white face with a grey frame and the entries as far from its edges as in
// the window's other menus.
#pragma once

#include <QMenu>

class CColorMenu : public QMenu {
public:
    static constexpr int kItemWidth = 150;
    // Inside each item's one-pixel outline: the text's distance from the
    // menu's left edge matches the other menus' (their check-mark column).
    static constexpr int kItemPaddingLeft = 25;
    static constexpr int kItemPaddingRight = 24;
    static constexpr int kItemPaddingY = 3;

    explicit CColorMenu(QWidget* parent = nullptr);
};
