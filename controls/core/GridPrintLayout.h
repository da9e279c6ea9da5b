// The layout of a printout of the grid: the page scaled to the paper's
// width, and which rows go on which page.
#pragma once

#include <vector>

class CGridCore;

// The printer font's average character width and height, the paper in
// device pixels, the logical page (the grid's units scaled to the paper's
// width) and the height left on a page for rows.
struct GridPrintLayout {
    int charWidth = 0;
    int charHeight = 0;
    int paperWidth = 0;
    int paperHeight = 0;
    int pageWidth = 0;
    int pageHeight = 0;
    int pageRowHeight = 0;
    int pages = 0; // 0: nothing to lay out
};

// The layout for a printer font of cw x ch and paper of the given size;
// pages 0 when there are no non-fixed rows.
GridPrintLayout LayoutPrint(const CGridCore& grid, int cw, int ch, int paperWidth, int paperHeight);
// The page (1..) of each height in order: a page takes rows while their
// heights fit in pageRowHeight; a taller row gets a page of its own.
std::vector<int> PaginateRows(const std::vector<int>& heights, int pageRowHeight);
// The non-fixed rows on a page.
std::vector<int> RowsOnPrintPage(const CGridCore& grid, int page, int pageRowHeight);
