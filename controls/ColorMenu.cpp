#include "controls/ColorMenu.h"

CColorMenu::CColorMenu(QWidget* parent) : QMenu(parent) {
    // A style sheet for the items takes the style's own drawing from the
    // whole menu: the frame, the face and the items' padding are given here
    // as the window's other menus have them, so that the entries keep their
    // distance from the edges. An item is kItemWidth wide with its padding
    // and outline.
    setStyleSheet(QStringLiteral("QMenu { background: rgb(255, 255, 255);"
                                 " border: 1px solid rgb(149, 149, 149); padding: 1px 0px; }"
                                 "QMenu::item { min-width: %1px; padding: %2px %3px %2px %4px;"
                                 " border: 1px solid transparent; color: rgb(0, 0, 0); }"
                                 "QMenu::item:disabled { color: rgb(160, 160, 160); }"
                                 "QMenu::item:selected { background: rgb(182, 189, 210);"
                                 " border: 1px solid rgb(10, 36, 106); }")
                      .arg(kItemWidth - kItemPaddingLeft - kItemPaddingRight - 2)
                      .arg(kItemPaddingY)
                      .arg(kItemPaddingRight)
                      .arg(kItemPaddingLeft));
}
