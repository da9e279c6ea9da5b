// The grid's view: its window's client area, the scroll bars' positions,
// ranges and pages, and where each cell lies for them: cell rectangles, the
// cell under a point, the visible cells, the resize borders; invalidating
// cells and scrolling them into view. Without a window no cell is visible.
#pragma once

#include "controls/core/GridTypes.h"

class CGridCore;

class CGridView {
public:
    explicit CGridView(CGridCore& grid) : grid_(grid) {}

    // The window's client area in pixels; the first call means the window exists.
    void SetClientSize(int width, int height);
    GridSize GetClientSize() const { return {clientWidth_, clientHeight_}; }
    bool HasWindow() const { return hasWindow_; }
    int GetScrollPos32(int bar) const { return bar == sb::kHorz ? hPos_ : vPos_; }
    // Clamped to 0 .. the largest position the page allows.
    void SetScrollPos32(int bar, int pos);
    // The scroll range's maximum (virtual size - 1 when the cells do not
    // fit, else 0) and the page (the visible size).
    int GetScrollMax(int bar) const { return bar == sb::kHorz ? hMax_ : vMax_; }
    int GetScrollPage(int bar) const { return bar == sb::kHorz ? hPage_ : vPage_; }
    int GetScrollLimit(int bar) const;
    void ResetScrollBars();

    bool GetCellOrigin(int row, int col, GridPoint* p) const;
    bool GetCellRect(int row, int col, GridRect* rect) const;
    bool GetCellRect(const CellId& c, GridRect* rect) const {
        return GetCellRect(c.row, c.col, rect);
    }
    bool GetTextRect(int row, int col, GridRect* rect) const;
    bool GetRangeRect(const CellRange& range, GridRect* rect) const;
    CellId GetCellFromPoint(GridPoint p, bool includeFixed = true) const;
    CellId GetTopLeftScrolledCell() const;
    CellRange GetVisibleScrolledRange(GridRect* rect = nullptr) const;
    CellRange GetFullyVisibleScrolledRange() const;
    bool IsOnRowResizeBorder(GridPoint p) const;
    bool IsOnColumnResizeBorder(GridPoint p) const;
    bool IsCellVisible(int row, int col) const;
    bool IsCellVisible(const CellId& c) const { return IsCellVisible(c.row, c.col); }
    bool InvalidateCell(const CellId& cell);
    bool InvalidateRange(const CellRange& range);
    // Scrolls one row or column at a time until the cell is in view.
    void EnsureVisible(int row, int col);
    // A scroll request of a scroll bar (sb::kLineUp ...); track is the
    // thumb's position for the thumb requests.
    void OnScroll(int bar, int code, int track = 0);

private:
    void ScrollLines(int bar, int code, int times);

    CGridCore& grid_;
    bool hasWindow_ = false;
    int clientWidth_ = 0;
    int clientHeight_ = 0;
    int hPos_ = 0;
    int vPos_ = 0;
    int hMax_ = 0;
    int vMax_ = 0;
    int hPage_ = 0;
    int vPage_ = 0;
};
