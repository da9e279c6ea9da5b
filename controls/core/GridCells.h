// The grid's cell store: one record per cell, row by row, and each cell's
// fields (texts, data, image, state, format, colours, font); the modified
// flags; and the search for the next cell in a direction. The grid adds,
// removes and swaps the rows and columns; a cell outside the counts has no
// record and its getters give the defaults.
#pragma once

#include "controls/core/GridTypes.h"
#include "model/ChannelColors.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CGridCore;

class CGridCells {
public:
    using CellRow = std::vector<std::unique_ptr<CellRecord>>;

    explicit CGridCells(CGridCore& grid) : grid_(grid) {}

    CellRecord* GetCell(int row, int col) const;
    // A new cell: the format of the cell above, the grid's font.
    std::unique_ptr<CellRecord> CreateCell(int row, int col);
    // Before a cell is deleted, and by cut: state 0 and no text.
    void EmptyCell(CellRecord* cell, int row, int col);

    bool GetItem(GridItem* item) const;
    bool SetItemSecondText(int row, int col, const std::string& text);
    std::string GetItemSecondText(int row, int col) const;
    bool SetItemData(int row, int col, intptr_t data);
    intptr_t GetItemData(int row, int col) const;
    bool SetItemImage(int row, int col, int image);
    int GetItemImage(int row, int col) const;
    // Keeps the selected-cell map in step with the selected bit.
    bool SetItemState(int row, int col, uint32_t state);
    uint32_t GetItemState(int row, int col) const;
    bool SetItemFormat(int row, int col, uint32_t format);
    uint32_t GetItemFormat(int row, int col) const;
    bool SetItemBkColour(int row, int col, COLORREF colour);
    COLORREF GetItemBkColour(int row, int col) const;
    bool SetItemFgColour(int row, int col, COLORREF colour);
    COLORREF GetItemFgColour(int row, int col) const;
    bool SetItemFont(int row, int col, const GridFont& font);
    // The grid's font description for a position outside the grid.
    const GridFont& GetItemFont(int row, int col) const;
    // Row or column <= 0 addresses the grid as a whole.
    void SetModified(bool modified = true, int row = -1, int col = -1);
    bool GetModified(int row = -1, int col = -1) const;
    // The next cell from start in the NEXT_ direction whose state has any of the
    // state bits of flags; (-1, -1) for none.
    CellId GetNextItem(const CellId& start, uint32_t flags) const;

private:
    friend class CGridCore;

    CellRow* Row(int row) const;

    CGridCore& grid_;
    std::vector<std::unique_ptr<CellRow>> rows_;
    bool modified_ = false;
};
