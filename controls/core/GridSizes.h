// The grid's row heights and column widths: each row's and column's size,
// the defaults and the margin its font gives, the sums the view lays cells
// out by, and sizing to contents or to the window. The grid keeps the sizes
// in step with its rows and columns as they are added, removed and swapped.
#pragma once

#include "controls/core/GridTypes.h"

#include <string>
#include <vector>

class CGridCore;

class CGridSizes {
public:
    explicit CGridSizes(CGridCore& grid) : grid_(grid) {}

    int GetRowHeight(int row) const;
    int GetColumnWidth(int col) const;
    // False for an index outside the counts or a negative size.
    bool SetRowHeight(int row, int height);
    bool SetColumnWidth(int col, int width);
    int GetVirtualWidth() const;
    int GetVirtualHeight() const;
    int GetFixedColumnWidth() const;
    int GetFixedRowHeight() const;
    int GetDefaultRowHeight() const { return defRowHeight_; }
    int GetDefaultColumnWidth() const { return defColWidth_; }
    int GetMargin() const { return margin_; }
    // A text in the grid font (bold: weight 600) plus twice the margin.
    GridSize GetTextExtent(const std::string& text, bool bold = false) const;
    bool AutoSizeColumn(int col);
    bool AutoSizeRow(int row);
    void AutoSizeColumns();
    void AutoSizeRows();
    void AutoSize();
    // Spread the difference to the client size over the columns (rows);
    // never below zero.
    void ExpandColumnsToFit();
    void ExpandRowsToFit();
    void ExpandToFit();
    // The sizes grown or shrunk evenly to total, as the fitting does.
    static std::vector<int> FitSizes(std::vector<int> sizes, int total);

    // The margin and the default sizes from the grid font's metrics.
    void SetFontMetrics(const GridFontMetrics& m);

private:
    friend class CGridCore;

    CGridCore& grid_;
    std::vector<int> rowHeights_;
    std::vector<int> colWidths_;
    int defRowHeight_ = 10;
    int defColWidth_ = 30;
    int margin_ = 0;
};
