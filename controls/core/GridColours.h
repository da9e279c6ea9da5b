// The grid's colours: the cells', the headings', the background beyond the
// cells and the grid lines, each starting from a system colour and following
// the system's colours while it still equals the one it started from.
#pragma once

#include "model/ChannelColors.h"

// The system colours the grid's colours start from and follow.
struct GridSystemColours {
    COLORREF windowText = RgbColor(0, 0, 0);
    COLORREF window = RgbColor(255, 255, 255);
    COLORREF btnFace = RgbColor(212, 208, 200);
    COLORREF btnShadow = RgbColor(128, 128, 128);
};

struct GridColours {
    COLORREF text = 0;
    COLORREF textBk = 0;
    COLORREF bk = 0; // beyond the cells
    COLORREF fixedText = 0;
    COLORREF fixedBk = 0;
    COLORREF gridLine = RgbColor(192, 192, 192);
    // 0 none, 1 horizontal, 2 vertical, 3 both.
    int gridLines = 3;
    GridSystemColours system;

    // The system colours at construction: the cache and the five colours.
    void Init(const GridSystemColours& sys);
    // The system colours changed: each colour that still equals its cached
    // system colour follows it; the cache takes the new ones.
    void OnSysColourChange(const GridSystemColours& sys);
};
