// What the grid lets its user do and how it behaves; the owner sets these
// before or while the grid is shown. Only the editable flag, which changes
// the focus cell's state, and the redraw switch live on the grid itself.
#pragma once

struct GridOptions {
    // Clicks select whole rows; a heading click sorts by its column.
    bool listMode = false;
    bool singleSelection = false;
    bool selectable = true;
    bool rowResize = true;
    bool columnResize = true;
    bool sortOnClick = true;
    // Tab and Shift+Tab move the focus cell instead of leaving the grid.
    bool handleTabKey = true;
    bool dragAndDrop = false;
    bool titleTips = true;
    bool doubleBuffer = true;
    int wheelLines = 3;
    // How near a border (pixels) the pointer resizes a row or column.
    int resizeCaptureRange = 3;
};
