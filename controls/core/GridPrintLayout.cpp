/*
 * Lays out a printout from the grid's sizes. LayoutPrint scales a logical page to the paper's
 * proportions, finds the height left for rows and counts the pages. PaginateRows gives each row
 * height a page number. RowsOnPrintPage repeats that pagination to list one page's rows. Both
 * collect heights from the first non-fixed row on, so with the same pageRowHeight they agree on
 * which rows fall on which page.
 */
#include "controls/core/GridPrintLayout.h"

#include "controls/core/GridCore.h"

#include <cstdint>
#include <cstdlib>

namespace {

// a * b / c rounded to the nearest integer, halves away from zero.
int MulDivRound(int a, int b, int c) {
    // A zero divisor gives 0. With halves rounded away from zero, 5 * 3 / 2 = 7.5 gives 8 and -5 *
    // 3 / 2 gives -8.
    if (c == 0) return 0;
    const int64_t product = static_cast<int64_t>(a) * b;
    const bool negative = (product < 0) != (c < 0);
    const int64_t n = std::llabs(product);
    const int64_t d = std::llabs(static_cast<int64_t>(c));
    const int64_t q = (n + d / 2) / d;
    return static_cast<int>(negative ? -q : q);
}

} // namespace

std::vector<int> PaginateRows(const std::vector<int>& heights, int pageRowHeight) {
    std::vector<int> pages;
    pages.reserve(heights.size());
    // Example: heights {30, 40, 50} with pageRowHeight 80 run totals 30, 70, 120. The third
    // overflows a page that already has rows, so the result is {1, 1, 2}.
    int page = 1;
    int total = 0;
    int onPage = 0;
    for (int h : heights) {
        total += h;
        // A page that has rows already breaks; an empty one takes the row
        // even when it is taller than the page, so no page is left blank.
        if (total > pageRowHeight && onPage > 0) {
            ++page;
            total = h;
            onPage = 0;
        }
        pages.push_back(page);
        ++onPage;
    }
    return pages;
}

GridPrintLayout LayoutPrint(const CGridCore& grid, int cw, int ch, int paperWidth,
                            int paperHeight) {
    GridPrintLayout l;
    l.charWidth = cw;
    l.charHeight = ch;
    l.paperWidth = paperWidth;
    l.paperHeight = paperHeight;
    // No non-fixed rows or no paper: only the font and paper fields are filled and pages stays 0.
    if (grid.GetRowCount() <= grid.GetFixedRowCount() || paperWidth <= 0 || paperHeight <= 0)
        return l;
    // Example: a virtual width of 792 with cw 10 gives 872. On 2400 x 3200 paper the page height
    // is 872 * 3200 / 2400 = 1162.67, which rounds to 1163.
    l.pageWidth = grid.Sizes().GetVirtualWidth() + 8 * cw;
    l.pageHeight = MulDivRound(l.pageWidth, paperHeight, paperWidth);
    // The fixed rows and six character heights are taken off each page's height.
    l.pageRowHeight = l.pageHeight - grid.Sizes().GetFixedRowHeight() - 6 * ch;
    std::vector<int> heights;
    for (int r = grid.GetFixedRowCount(); r < grid.GetRowCount(); ++r)
        heights.push_back(grid.Sizes().GetRowHeight(r));
    const std::vector<int> pages = PaginateRows(heights, l.pageRowHeight);
    // Page numbers never decrease, so the last one is the page count.
    l.pages = pages.empty() ? 0 : pages.back();
    return l;
}

std::vector<int> RowsOnPrintPage(const CGridCore& grid, int page, int pageRowHeight) {
    std::vector<int> heights;
    for (int r = grid.GetFixedRowCount(); r < grid.GetRowCount(); ++r)
        heights.push_back(grid.Sizes().GetRowHeight(r));
    const std::vector<int> pages = PaginateRows(heights, pageRowHeight);
    std::vector<int> rows;
    for (size_t i = 0; i < pages.size(); ++i)
        if (pages[i] == page) rows.push_back(grid.GetFixedRowCount() + static_cast<int>(i));
    return rows;
}
