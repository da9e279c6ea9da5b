/*
 * Keeps one height per row and one width per column, checked against the grid's counts on each
 * access, and derives from them the totals the view lays out and scrolls by. Sizes come from the
 * setters, from measuring every cell's extent through the grid (only once a window exists), or
 * from spreading the client size over them with FitSizes. The margin and the default sizes come
 * from the font metrics. Sizing to contents resets the scroll bars, and sizing the whole grid also
 * repaints, but only while the grid allows redraw.
 */
#include "controls/core/GridSizes.h"

#include "controls/core/GridCore.h"

#include <algorithm>
#include <cstdlib>

int CGridSizes::GetRowHeight(int row) const {
    // An index outside the grid's counts gives -1 instead of a size.
    if (row < 0 || row >= grid_.GetRowCount()) return -1;
    return rowHeights_[static_cast<size_t>(row)];
}

int CGridSizes::GetColumnWidth(int col) const {
    if (col < 0 || col >= grid_.GetColumnCount()) return -1;
    return colWidths_[static_cast<size_t>(col)];
}

bool CGridSizes::SetRowHeight(int row, int height) {
    // Zero is a valid size; only negative sizes and bad indices are refused, leaving the vector
    // unchanged.
    if (row < 0 || row >= grid_.GetRowCount() || height < 0) return false;
    rowHeights_[static_cast<size_t>(row)] = height;
    return true;
}

bool CGridSizes::SetColumnWidth(int col, int width) {
    if (col < 0 || col >= grid_.GetColumnCount() || width < 0) return false;
    colWidths_[static_cast<size_t>(col)] = width;
    return true;
}

int CGridSizes::GetVirtualWidth() const {
    int w = 0;
    for (int c = 0; c < grid_.GetColumnCount(); ++c)
        w += GetColumnWidth(c);
    return w;
}

int CGridSizes::GetVirtualHeight() const {
    int h = 0;
    for (int r = 0; r < grid_.GetRowCount(); ++r)
        h += GetRowHeight(r);
    return h;
}

// The fixed columns are the first GetFixedColumnCount columns, so their width is the sum from
// index 0.
int CGridSizes::GetFixedColumnWidth() const {
    int w = 0;
    for (int c = 0; c < grid_.GetFixedColumnCount(); ++c)
        w += GetColumnWidth(c);
    return w;
}

int CGridSizes::GetFixedRowHeight() const {
    int h = 0;
    for (int r = 0; r < grid_.GetFixedRowCount(); ++r)
        h += GetRowHeight(r);
    return h;
}

GridSize CGridSizes::GetTextExtent(const std::string& text, bool bold) const {
    // Without a window nothing can be measured, so the extent is zero.
    if (!grid_.View().HasWindow()) return {0, 0};
    GridFont font = grid_.GetFont();
    // The weight is changed on the local copy, so the grid's own font stays as it is.
    if (bold) font.weight = 600;
    const GridSize size = grid_.Window().MeasureText(text, font);
    return {size.cx + 2 * margin_, size.cy + 2 * margin_};
}

bool CGridSizes::AutoSizeColumn(int col) {
    if (col < 0 || col >= grid_.GetColumnCount() || !grid_.View().HasWindow()) return false;
    int width = 0;
    // Every row counts, fixed rows included; with no rows the column gets width 0.
    for (int r = 0; r < grid_.GetRowCount(); ++r)
        width = std::max(width, grid_.GetCellExtent(r, col).cx);
    colWidths_[static_cast<size_t>(col)] = width;
    grid_.View().ResetScrollBars();
    return true;
}

bool CGridSizes::AutoSizeRow(int row) {
    if (row < 0 || row >= grid_.GetRowCount() || !grid_.View().HasWindow()) return false;
    int height = 0;
    for (int c = 0; c < grid_.GetColumnCount(); ++c)
        height = std::max(height, grid_.GetCellExtent(row, c).cy);
    rowHeights_[static_cast<size_t>(row)] = height;
    grid_.View().ResetScrollBars();
    return true;
}

void CGridSizes::AutoSizeColumns() {
    for (int c = 0; c < grid_.GetColumnCount(); ++c)
        AutoSizeColumn(c);
}

void CGridSizes::AutoSizeRows() {
    for (int r = 0; r < grid_.GetRowCount(); ++r)
        AutoSizeRow(r);
}

void CGridSizes::AutoSize() {
    if (!grid_.View().HasWindow()) return;
    // Cleared first so the maxima below start from zero and columns and rows can shrink; all
    // maxima are gathered in one pass over the cells.
    std::fill(colWidths_.begin(), colWidths_.end(), 0);
    std::fill(rowHeights_.begin(), rowHeights_.end(), 0);
    for (int r = 0; r < grid_.GetRowCount(); ++r)
        for (int c = 0; c < grid_.GetColumnCount(); ++c) {
            const GridSize e = grid_.GetCellExtent(r, c);
            int& w = colWidths_[static_cast<size_t>(c)];
            int& h = rowHeights_[static_cast<size_t>(r)];
            w = std::max(w, e.cx);
            h = std::max(h, e.cy);
        }
    // The scroll bars and the repaint wait while redraw is not allowed.
    if (grid_.IsRedrawAllowed()) {
        grid_.View().ResetScrollBars();
        grid_.Window().Invalidate();
    }
}

std::vector<int> CGridSizes::FitSizes(std::vector<int> sizes, int total) {
    if (sizes.empty()) return sizes;
    int sum = 0;
    for (int s : sizes)
        sum += s;
    // Remaining is what must be added, negative to shrink. Example: sizes {1, 10} to total 5 gives
    // -6; the first round adds -3 each for {-2, 7}, the -2 is clamped to 0 and carried, and the
    // next round takes it from the last size, ending {0, 5}.
    int remaining = total - sum;
    std::vector<size_t> active(sizes.size());
    for (size_t i = 0; i < active.size(); ++i)
        active[i] = i;
    // Spread evenly; a size that would go below zero stops at zero and its
    // share goes to the others in the next round.
    while (remaining != 0 && !active.empty()) {
        const int n = static_cast<int>(active.size());
        // Division truncates toward zero, so each share has the sign of remaining; the leftover
        // abs(remaining) % n goes one unit at a time to the first active sizes. Example: 7 over 3
        // gives 2 each plus 1 extra, so {+3, +2, +2}.
        const int each = remaining / n;
        const int extra = std::abs(remaining) % n;
        for (size_t k = 0; k < active.size(); ++k) {
            int& s = sizes[active[k]];
            s += each;
            if (static_cast<int>(k) < extra) s += remaining < 0 ? -1 : 1;
        }
        // Only the part that fell below zero goes back into remaining, so a round without clamping
        // ends the loop; if every size gets clamped, active empties and the rest of the difference
        // is dropped.
        remaining = 0;
        std::vector<size_t> still;
        for (size_t i : active) {
            if (sizes[i] < 0) {
                remaining += sizes[i];
                sizes[i] = 0;
            } else {
                still.push_back(i);
            }
        }
        active = std::move(still);
    }
    return sizes;
}

void CGridSizes::ExpandColumnsToFit() {
    if (grid_.GetColumnCount() == 0) return;
    // The target is the whole client width, fixed columns included.
    colWidths_ = FitSizes(colWidths_, grid_.View().GetClientSize().cx);
    if (grid_.IsRedrawAllowed()) grid_.Window().Invalidate();
}

void CGridSizes::ExpandRowsToFit() {
    if (grid_.GetRowCount() == 0) return;
    rowHeights_ = FitSizes(rowHeights_, grid_.View().GetClientSize().cy);
    if (grid_.IsRedrawAllowed()) grid_.Window().Invalidate();
}

void CGridSizes::ExpandToFit() {
    ExpandColumnsToFit();
    ExpandRowsToFit();
    ExpandColumnsToFit();
}

void CGridSizes::SetFontMetrics(const GridFontMetrics& m) {
    margin_ = m.spaceWidth;
    // With the default metrics (16, 0, 7, 4): margin 4, row height 16 + 0 + 8 = 24, column width
    // 12 * 7 + 8 = 92.
    defRowHeight_ = m.height + m.externalLeading + 2 * margin_;
    defColWidth_ = 12 * m.aveCharWidth + 2 * margin_;
}
