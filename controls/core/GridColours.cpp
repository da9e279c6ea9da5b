/*
 * Sets the grid's colours from the system colours and, on a change, moves only those still equal
 * to the old system value; the grid line colour never follows.
 */
#include "controls/core/GridColours.h"

void GridColours::Init(const GridSystemColours& sys) {
    system = sys;
    text = sys.windowText;
    textBk = sys.window;
    bk = sys.btnShadow;
    fixedText = sys.windowText;
    fixedBk = sys.btnFace;
}

void GridColours::OnSysColourChange(const GridSystemColours& sys) {
    if (text == system.windowText) text = sys.windowText;
    if (textBk == system.window) textBk = sys.window;
    if (bk == system.btnShadow) bk = sys.btnShadow;
    if (fixedText == system.windowText) fixedText = sys.windowText;
    if (fixedBk == system.btnFace) fixedBk = sys.btnFace;
    system = sys;
}
