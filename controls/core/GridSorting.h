// Sorting the grid's non-fixed rows by a column: by the cells' texts (by
// character code) or by a comparison of the cells' lParam values; and the
// list mode's heading click, which sorts by its column and turns the order
// when the same heading is clicked again.
#pragma once

#include <cstdint>
#include <functional>

class CGridCore;

class CGridSorting {
public:
    using CompareFn = std::function<int(intptr_t, intptr_t, intptr_t)>;

    explicit CGridSorting(CGridCore& grid) : grid_(grid) {}

    // False for a bad column or fewer than two rows.
    bool SortTextItems(int col, bool ascending);
    bool SortItems(const CompareFn& compare, int col, bool ascending, intptr_t data);
    void SortOnHeading(int col);
    int GetSortColumn() const { return column_; }
    bool GetSortAscending() const { return ascending_; }

private:
    bool SortTextRange(int col, bool ascending, int low, int high);
    bool SortItemsRange(const CompareFn& compare, int col, bool ascending, intptr_t data, int low,
                        int high);

    CGridCore& grid_;
    bool ascending_ = true;
    int column_ = -1;
};
