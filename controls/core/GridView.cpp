/*
 * Maps between cells and client pixels. The fixed rows and columns sit at the top and left; the
 * others scroll by the pixel positions hPos_ and vPos_, which GetTopLeftScrolledCell turns into
 * the first scrolled row and column that the other mappings start from. SetClientSize marks a
 * window as present, and until it is called resets, visibility tests and invalidation do nothing.
 * OnScroll picks a new position and SetScrollPos32 clamps it and tells the window; ResetScrollBars
 * recomputes page and range from the sizes.
 */
#include "controls/core/GridView.h"

#include "controls/core/GridCore.h"

#include <algorithm>

void CGridView::SetClientSize(int width, int height) {
    hasWindow_ = true;
    // Negative sizes are stored as zero.
    clientWidth_ = std::max(0, width);
    clientHeight_ = std::max(0, height);
}

int CGridView::GetScrollLimit(int bar) const {
    const int max = GetScrollMax(bar);
    if (max <= 0) return 0;
    // The page counts as at least 1, so the limit never exceeds max. Example: max 499 and page 200
    // give 300, the position at which the last 200 pixels show.
    return std::max(0, max - std::max(1, GetScrollPage(bar)) + 1);
}

void CGridView::SetScrollPos32(int bar, int pos) {
    // Every position, thumb values included, is clamped into 0..limit.
    pos = std::clamp(pos, 0, GetScrollLimit(bar));
    (bar == sb::kHorz ? hPos_ : vPos_) = pos;
    grid_.Window().ScrollBarsChanged();
}

void CGridView::ResetScrollBars() {
    if (!grid_.IsRedrawAllowed() || !hasWindow_) return;
    const int fixedW = grid_.Sizes().GetFixedColumnWidth();
    const int fixedH = grid_.Sizes().GetFixedRowHeight();
    const int visibleW = clientWidth_ - fixedW;
    const int visibleH = clientHeight_ - fixedH;
    // A client area no larger than the fixed area leaves the bars as they are.
    if (visibleW <= 0 || visibleH <= 0) return;
    // Without rows or columns to scroll the bars stay as they are. A row or
    // column larger than the view is no reason to keep them: its hidden part
    // could never be scrolled to.
    if (grid_.GetRowCount() <= grid_.GetFixedRowCount() ||
        grid_.GetColumnCount() <= grid_.GetFixedColumnCount())
        return;
    // The ranges cover only the scrollable part. Example: client 300 wide, fixed columns 50, all
    // columns 650 give page 250, max 599 and limit 350.
    const int virtualW = grid_.Sizes().GetVirtualWidth() - fixedW;
    const int virtualH = grid_.Sizes().GetVirtualHeight() - fixedH;
    hPage_ = visibleW;
    vPage_ = visibleH;
    // When everything fits the max is 0, which makes the limit 0 and forces the position back to
    // the start.
    vMax_ = visibleH < virtualH ? virtualH - 1 : 0;
    hMax_ = visibleW < virtualW ? virtualW - 1 : 0;
    // Clamped so that a shrunk grid does not stay scrolled past its end.
    hPos_ = std::clamp(hPos_, 0, GetScrollLimit(sb::kHorz));
    vPos_ = std::clamp(vPos_, 0, GetScrollLimit(sb::kVert));
    grid_.Window().ScrollBarsChanged();
}

CellId CGridView::GetTopLeftScrolledCell() const {
    CellId cell(grid_.GetFixedRowCount(), grid_.GetFixedColumnCount());
    int x = 0;
    // Widths are added until they reach the position, so a column scrolled only partly past counts
    // as gone. Example with fixed column 0, at least four columns and widths of 40: hPos 40 gives
    // column 2, hPos 50 gives column 3. The walk never goes past the last column.
    while (x < hPos_ && cell.col < grid_.GetColumnCount() - 1)
        x += grid_.Sizes().GetColumnWidth(cell.col++);
    int y = 0;
    while (y < vPos_ && cell.row < grid_.GetRowCount() - 1)
        y += grid_.Sizes().GetRowHeight(cell.row++);
    return cell;
}

bool CGridView::GetCellOrigin(int row, int col, GridPoint* p) const {
    if (!grid_.IsValid(row, col)) return false;
    CellId tl;
    // The top-left cell is needed only when the cell lies in a scrolled row or column.
    if (col >= grid_.GetFixedColumnCount() || row >= grid_.GetFixedRowCount())
        tl = GetTopLeftScrolledCell();
    // A cell scrolled out before the top-left has no origin; a cell past the right or bottom edge
    // still gets one, outside the client area.
    if (col >= grid_.GetFixedColumnCount() && col < tl.col) return false;
    if (row >= grid_.GetFixedRowCount() && row < tl.row) return false;
    int x = 0;
    if (col < grid_.GetFixedColumnCount()) {
        for (int c = 0; c < col; ++c)
            x += grid_.Sizes().GetColumnWidth(c);
    } else {
        // A scrolled cell starts after the fixed extent plus the cells from the top-left up to it.
        x = grid_.Sizes().GetFixedColumnWidth();
        for (int c = tl.col; c < col; ++c)
            x += grid_.Sizes().GetColumnWidth(c);
    }
    int y = 0;
    if (row < grid_.GetFixedRowCount()) {
        for (int r = 0; r < row; ++r)
            y += grid_.Sizes().GetRowHeight(r);
    } else {
        y = grid_.Sizes().GetFixedRowHeight();
        for (int r = tl.row; r < row; ++r)
            y += grid_.Sizes().GetRowHeight(r);
    }
    if (p) *p = {x, y};
    return true;
}

bool CGridView::GetCellRect(int row, int col, GridRect* rect) const {
    GridPoint o;
    if (!GetCellOrigin(row, col, &o)) return false;
    if (rect)
        *rect = {o.x, o.y, o.x + grid_.Sizes().GetColumnWidth(col) - 1,
                 o.y + grid_.Sizes().GetRowHeight(row) - 1};
    return true;
}

bool CGridView::GetTextRect(int row, int col, GridRect* rect) const {
    GridItem item;
    item.row = row;
    item.col = col;
    item.mask = GIM_IMAGE;
    if (!grid_.Cells().GetItem(&item)) return false;
    GridRect r;
    if (!GetCellRect(row, col, &r)) return false;
    if (item.image >= 0) {
        const GridSize image = grid_.Window().ImageSize(item.image);
        // An image with a width moves the text's left edge past the image and one margin.
        if (image.cx > 0) r.left += image.cx + grid_.Sizes().GetMargin();
    }
    if (rect) *rect = r;
    return true;
}

bool CGridView::GetRangeRect(const CellRange& range, GridRect* rect) const {
    GridPoint first;
    GridRect last;
    if (!GetCellOrigin(range.minRow, range.minCol, &first)) return false;
    if (!GetCellRect(range.maxRow, range.maxCol, &last)) return false;
    // Both corners must have an origin, so the range's first cell must not be scrolled out.
    if (rect) *rect = {first.x, first.y, last.right, last.bottom};
    return true;
}

CellId CGridView::GetCellFromPoint(GridPoint p, bool includeFixed) const {
    const CellId tl = GetTopLeftScrolledCell();
    // Each axis is looked up on its own: fixed cells from 0, scrolled cells from the fixed extent
    // starting at the top-left index. The result is -1 for a negative coordinate, for the fixed
    // area when includeFixed is false, and for a point past the last cell. Example: fixed width 50
    // and top-left column 3 of width 40: x 70 lies before 90, so column 3.
    auto find = [&](int at, int fixedCount, int count, int first, auto size) {
        int fixedExtent = 0;
        for (int i = 0; i < fixedCount; ++i)
            fixedExtent += size(i);
        if (at < 0 || (!includeFixed && at < fixedExtent)) return -1;
        if (at < fixedExtent) {
            int x = 0;
            for (int i = 0; i < fixedCount; ++i) {
                x += size(i);
                if (at < x) return i;
            }
            return -1;
        }
        int x = fixedExtent;
        for (int i = first; i < count; ++i) {
            x += size(i);
            if (at < x) return i;
        }
        return -1;
    };
    CellId cell;
    cell.col = find(p.x, grid_.GetFixedColumnCount(), grid_.GetColumnCount(), tl.col,
                    [this](int c) { return grid_.Sizes().GetColumnWidth(c); });
    cell.row = find(p.y, grid_.GetFixedRowCount(), grid_.GetRowCount(), tl.row,
                    [this](int r) { return grid_.Sizes().GetRowHeight(r); });
    return cell;
}

CellRange CGridView::GetVisibleScrolledRange(GridRect* rect) const {
    const CellId tl = GetTopLeftScrolledCell();
    int bottom = grid_.Sizes().GetFixedRowHeight();
    int i = tl.row;
    for (; i < grid_.GetRowCount(); ++i) {
        bottom += grid_.Sizes().GetRowHeight(i);
        if (bottom >= clientHeight_) {
            // A row that reaches the edge still counts although only partly shown, and the
            // rectangle stops at the client edge.
            bottom = clientHeight_;
            break;
        }
    }
    // If the rows run out before the edge, i equals the row count and is brought back to the last
    // row; with no scrolled rows this puts maxRow below minRow, an empty range.
    const int maxRow = std::min(i, grid_.GetRowCount() - 1);
    int right = grid_.Sizes().GetFixedColumnWidth();
    int j = tl.col;
    for (; j < grid_.GetColumnCount(); ++j) {
        right += grid_.Sizes().GetColumnWidth(j);
        if (right >= clientWidth_) {
            right = clientWidth_;
            break;
        }
    }
    const int maxCol = std::min(j, grid_.GetColumnCount() - 1);
    if (rect) *rect = {0, 0, right, bottom};
    return {tl.row, tl.col, maxRow, maxCol};
}

CellRange CGridView::GetFullyVisibleScrolledRange() const {
    const CellId tl = GetTopLeftScrolledCell();
    int bottom = grid_.Sizes().GetFixedRowHeight();
    int i = tl.row;
    for (; i < grid_.GetRowCount(); ++i) {
        bottom += grid_.Sizes().GetRowHeight(i);
        if (bottom >= clientHeight_) break;
    }
    int maxRow = std::min(i, grid_.GetRowCount() - 1);
    // A last row that runs past the edge is dropped. Example: client height 100, fixed rows 20,
    // rows of 30 reach 50, 80 and 110, so the third row is left out.
    if (maxRow > 0 && bottom > clientHeight_) --maxRow;
    int right = grid_.Sizes().GetFixedColumnWidth();
    int j = tl.col;
    for (; j < grid_.GetColumnCount(); ++j) {
        right += grid_.Sizes().GetColumnWidth(j);
        if (right >= clientWidth_) break;
    }
    int maxCol = std::min(j, grid_.GetColumnCount() - 1);
    if (maxCol > 0 && right > clientWidth_) --maxCol;
    return {tl.row, tl.col, maxRow, maxCol};
}

bool CGridView::IsOnRowResizeBorder(GridPoint p) const {
    // Row borders are caught only in the fixed columns, where the row headings are.
    if (p.x >= grid_.Sizes().GetFixedColumnWidth()) return false;
    const CellId cell = GetCellFromPoint(p, true);
    GridPoint o;
    if (!GetCellOrigin(cell.row, cell.col, &o)) return false;
    // A point within the capture range of a row's top edge is on a border, except on row 0, whose
    // top is the grid's edge; otherwise the row's bottom edge is tested. A point on no cell has no
    // origin and gives false.
    if (p.y - o.y <= grid_.Options().resizeCaptureRange && cell.row != 0) return true;
    return o.y + grid_.Sizes().GetRowHeight(cell.row) - p.y <= grid_.Options().resizeCaptureRange;
}

bool CGridView::IsOnColumnResizeBorder(GridPoint p) const {
    // The same test turned sideways: column borders are caught only in the fixed rows.
    if (p.y >= grid_.Sizes().GetFixedRowHeight()) return false;
    const CellId cell = GetCellFromPoint(p, true);
    GridPoint o;
    if (!GetCellOrigin(cell.row, cell.col, &o)) return false;
    if (p.x - o.x <= grid_.Options().resizeCaptureRange && cell.col != 0) return true;
    return o.x + grid_.Sizes().GetColumnWidth(cell.col) - p.x <= grid_.Options().resizeCaptureRange;
}

bool CGridView::IsCellVisible(int row, int col) const {
    if (!hasWindow_) return false;
    CellId tl(grid_.GetFixedRowCount(), grid_.GetFixedColumnCount());
    // Cells that are fixed in both directions never scroll, so they need no top-left.
    if (!(row < grid_.GetFixedRowCount() && col < grid_.GetFixedColumnCount())) {
        tl = GetTopLeftScrolledCell();
        if (col >= grid_.GetFixedColumnCount() && col < tl.col) return false;
        if (row >= grid_.GetFixedRowCount() && row < tl.row) return false;
    }
    int x = 0;
    int first = 0;
    if (col >= grid_.GetFixedColumnCount()) {
        x = grid_.Sizes().GetFixedColumnWidth();
        first = tl.col;
    }
    for (int c = first; c <= col; ++c) {
        // The test comes before each width is added, the cell's own included, so a cell counts as
        // visible when its start lies inside the client area, even if only part of it shows.
        if (x >= clientWidth_) return false;
        x += grid_.Sizes().GetColumnWidth(c);
    }
    int y = 0;
    first = 0;
    if (row >= grid_.GetFixedRowCount()) {
        y = grid_.Sizes().GetFixedRowHeight();
        first = tl.row;
    }
    for (int r = first; r <= row; ++r) {
        if (y >= clientHeight_) return false;
        y += grid_.Sizes().GetRowHeight(r);
    }
    return true;
}

bool CGridView::InvalidateCell(const CellId& cell) {
    if (!hasWindow_ || !grid_.IsRedrawAllowed() || !IsCellVisible(cell)) return false;
    GridRect r;
    if (!GetCellRect(cell, &r)) return false;
    // One is added to right and bottom because the invalidated rectangle ends one past the area.
    grid_.Window().InvalidateClientRect({r.left, r.top, r.right + 1, r.bottom + 1});
    return true;
}

bool CGridView::InvalidateRange(const CellRange& range) {
    if (!hasWindow_ || !grid_.IsRedrawAllowed()) return false;
    GridRect r;
    // Only the part of the range on screen is invalidated; when no rectangle can be found for it,
    // nothing is.
    if (!GetRangeRect(range.Intersect(GetVisibleScrolledRange()), &r)) return false;
    grid_.Window().InvalidateClientRect({r.left, r.top, r.right + 1, r.bottom + 1});
    return true;
}

void CGridView::ScrollLines(int bar, int code, int times) {
    // A count of zero or less does nothing, and EnsureVisible relies on this for the direction it
    // does not need.
    for (int i = 0; i < times; ++i)
        OnScroll(bar, code);
}

void CGridView::EnsureVisible(int row, int col) {
    const CellRange vis = GetVisibleScrolledRange();
    // Only one call of each pair gets a positive count. Example: visible columns 3..6 and col 8
    // give two line steps right and none left.
    ScrollLines(sb::kHorz, sb::kLineDown, col - vis.maxCol);
    ScrollLines(sb::kHorz, sb::kLineUp, vis.minCol - col);
    ScrollLines(sb::kVert, sb::kLineDown, row - vis.maxRow);
    ScrollLines(sb::kVert, sb::kLineUp, vis.minRow - row);
    GridRect rect;
    if (GetCellRect(row, col, &rect)) {
        // A cell still cut off at the right or bottom after that gets one more line.
        if (rect.right > clientWidth_) OnScroll(sb::kHorz, sb::kLineDown);
        if (rect.bottom > clientHeight_) OnScroll(sb::kVert, sb::kLineDown);
    }
}

void CGridView::OnScroll(int bar, int code, int track) {
    // The window is told before anything moves.
    grid_.Window().BeforeScroll();
    const bool horz = bar == sb::kHorz;
    const int p = GetScrollPos32(bar);
    const int range = GetScrollMax(bar);
    const CellId tl = GetTopLeftScrolledCell();
    const int page = horz ? clientWidth_ - grid_.Sizes().GetFixedColumnWidth()
                          : clientHeight_ - grid_.Sizes().GetFixedRowHeight();
    const int first = horz ? tl.col : tl.row;
    const int fixedCount = horz ? grid_.GetFixedColumnCount() : grid_.GetFixedRowCount();
    auto size = [&](int i) {
        return horz ? grid_.Sizes().GetColumnWidth(i) : grid_.Sizes().GetRowHeight(i);
    };
    int pos = p;
    switch (code) {
    case sb::kLineUp:
        // A line up moves back by the size of the row or column before the top-left, and only when
        // such a non-fixed one exists.
        if (p > 0 && first > fixedCount) pos = std::max(0, p - size(first - 1));
        break;
    case sb::kLineDown:
        // A line down moves by the size of the top-left itself; SetScrollPos32 clamps any
        // overshoot to the limit.
        if (p < range) pos = p + size(first);
        break;
    case sb::kPageUp:
        if (p > 0) pos = std::max(0, p - page);
        break;
    case sb::kPageDown:
        // A page is the client extent minus the fixed extent.
        if (p < range) pos = std::min(range, p + page);
        break;
    case sb::kThumbPosition:
    case sb::kThumbTrack:
        pos = track;
        break;
    case sb::kTop:
        if (p > 0) pos = 0;
        break;
    case sb::kBottom:
        if (p < range) pos = range;
        break;
    default:
        // An unknown code changes nothing.
        return;
    }
    if (pos == p) return;
    SetScrollPos32(bar, pos);
    // Repainted only when the clamped position really moved; at the limit a line down changes
    // nothing.
    if (GetScrollPos32(bar) != p) grid_.Window().Invalidate();
}
