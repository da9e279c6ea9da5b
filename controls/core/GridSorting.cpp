/*
 * Sorts a range of rows in place by quicksort. Whole rows move through the grid's row swap, and
 * each key is read again from the grid, because swaps change which row holds which cell. Text
 * sorting compares the column's cell texts; item sorting passes two cells' lParam values and the
 * caller's data to a compare function. The public entry points clear the selection and start after
 * the fixed rows, and the heading click keeps the sort column and direction between calls.
 */
#include "controls/core/GridSorting.h"

#include "controls/core/GridCore.h"

#include <string>

bool CGridSorting::SortTextItems(int col, bool ascending) {
    // Rows move during the sort, so the selection is dropped first.
    grid_.Selection().ClearSelection();
    return SortTextRange(col, ascending, grid_.GetFixedRowCount(), -1);
}

bool CGridSorting::SortTextRange(int col, bool ascending, int low, int high) {
    if (col < 0 || col >= grid_.GetColumnCount()) return false;
    // -1 means up to the last row.
    if (high == -1) high = grid_.GetRowCount() - 1;
    if (high <= low) return false;
    int lo = low;
    int hi = high;
    // The pivot text is copied before any swap, so moving the middle row does not change the
    // pivot.
    const std::string pivot = grid_.GetItemText((low + high) / 2, col);
    while (lo <= hi) {
        if (ascending) {
            // The scans stop at the range ends, so a pivot larger or smaller than every other text
            // cannot run them out of the range.
            while (lo < high && grid_.GetItemText(lo, col) < pivot)
                ++lo;
            while (hi > low && grid_.GetItemText(hi, col) > pivot)
                --hi;
        } else {
            while (lo < high && grid_.GetItemText(lo, col) > pivot)
                ++lo;
            while (hi > low && grid_.GetItemText(hi, col) < pivot)
                --hi;
        }
        if (lo <= hi) {
            // Rows with equal texts are not swapped, but the sort as a whole does not keep equal
            // rows in their order.
            if (grid_.GetItemText(lo, col) != grid_.GetItemText(hi, col)) grid_.SwapRows(lo, hi);
            ++lo;
            --hi;
        }
    }
    // Results of the recursive calls are ignored: a sub-range of fewer than two rows returns false
    // and is already in order.
    if (low < hi) SortTextRange(col, ascending, low, hi);
    if (lo < high) SortTextRange(col, ascending, lo, high);
    return true;
}

bool CGridSorting::SortItems(const CompareFn& compare, int col, bool ascending, intptr_t data) {
    grid_.Selection().ClearSelection();
    return SortItemsRange(compare, col, ascending, data, grid_.GetFixedRowCount(), -1);
}

bool CGridSorting::SortItemsRange(const CompareFn& compare, int col, bool ascending, intptr_t data,
                                  int low, int high) {
    // An empty compare function is refused like a bad column.
    if (!compare || col < 0 || col >= grid_.GetColumnCount()) return false;
    if (high == -1) high = grid_.GetRowCount() - 1;
    if (high <= low) return false;
    int lo = low;
    int hi = high;
    const intptr_t pivot = grid_.Cells().GetItemData((low + high) / 2, col);
    while (lo <= hi) {
        if (ascending) {
            while (lo < high && compare(grid_.Cells().GetItemData(lo, col), pivot, data) < 0)
                ++lo;
            while (hi > low && compare(grid_.Cells().GetItemData(hi, col), pivot, data) > 0)
                --hi;
        } else {
            while (lo < high && compare(grid_.Cells().GetItemData(lo, col), pivot, data) > 0)
                ++lo;
            while (hi > low && compare(grid_.Cells().GetItemData(hi, col), pivot, data) < 0)
                --hi;
        }
        if (lo <= hi) {
            if (compare(grid_.Cells().GetItemData(lo, col), grid_.Cells().GetItemData(hi, col),
                        data) != 0)
                grid_.SwapRows(lo, hi);
            ++lo;
            --hi;
        }
    }
    if (low < hi) SortItemsRange(compare, col, ascending, data, low, hi);
    if (lo < high) SortItemsRange(compare, col, ascending, data, lo, high);
    return true;
}

void CGridSorting::SortOnHeading(int col) {
    // Example: clicking heading 2 sorts it ascending, a second click descending, and heading 3
    // then starts ascending again.
    if (col == column_) {
        ascending_ = !ascending_;
    } else {
        ascending_ = true;
        column_ = col;
    }
    SortTextItems(column_, ascending_);
    // The window is repainted even when the sort returned false.
    grid_.Window().Invalidate();
}
