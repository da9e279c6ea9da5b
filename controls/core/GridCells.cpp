/*
 * Stores one CellRecord per cell in rows_, owned rows of owned records, and routes each per-cell
 * read and write through GetCell, which checks the position against both the grid's counts and the
 * stored vectors; setters then return false and getters a default when there is no record.
 * CGridCore resizes rows_ directly as a friend and fills new slots with CreateCell.
 */
#include "controls/core/GridCells.h"

#include "controls/core/GridCore.h"
#include "model/ChannelColors.h"

CGridCells::CellRow* CGridCells::Row(int row) const {
    // Both checks give null rather than an out-of-range read while the counts and the vectors
    // differ during a resize.
    if (row < 0 || row >= grid_.GetRowCount() || static_cast<size_t>(row) >= rows_.size())
        return nullptr;
    return rows_[static_cast<size_t>(row)].get();
}

CellRecord* CGridCells::GetCell(int row, int col) const {
    const CellRow* r = Row(row);
    if (!r || col < 0 || col >= grid_.GetColumnCount() || static_cast<size_t>(col) >= r->size())
        return nullptr;
    return (*r)[static_cast<size_t>(col)].get();
}

std::unique_ptr<CellRecord> CGridCells::CreateCell(int row, int col) {
    auto cell = std::make_unique<CellRecord>();
    // The format is copied from the record already stored above, so rows added in order pass it
    // down: growing from 3 to 5 rows, row 3 copies row 2 and row 4 copies the new row 3. Row 0
    // keeps the default format.
    if (row > 0 && col >= 0 && col < grid_.GetColumnCount())
        if (const CellRecord* above = GetCell(row - 1, col)) cell->format = above->format;
    cell->font = grid_.GetFont();
    return cell;
}

void CGridCells::EmptyCell(CellRecord* cell, int row, int col) {
    if (!cell) return;
    // The selected bit is read before the state is zeroed so the selection drops its key; data,
    // second text, image, colours and font stay as they were.
    if (cell->state & CELLSTATE_SELECTED) grid_.Selection().Forget(row, col);
    cell->state = 0;
    cell->text.clear();
}

bool CGridCells::GetItem(GridItem* item) const {
    if (!item) return false;
    const CellRecord* cell = GetCell(item->row, item->col);
    if (!cell) return false;
    if (item->mask & GIM_TEXT) item->text = grid_.GetItemText(item->row, item->col);
    if (item->mask & GIM_PARAM) item->lParam = cell->lParam;
    if (item->mask & GIM_IMAGE) item->image = cell->image;
    if (item->mask & GIM_STATE) item->state = cell->state;
    if (item->mask & GIM_FORMAT) item->format = cell->format;
    if (item->mask & GIM_BKCOLOUR) item->bkColour = cell->bkColour;
    if (item->mask & GIM_FGCOLOUR) item->fgColour = cell->fgColour;
    if (item->mask & GIM_FONT) item->font = cell->font;
    return true;
}

bool CGridCells::SetItemSecondText(int row, int col, const std::string& text) {
    CellRecord* cell = GetCell(row, col);
    if (!cell) return false;
    cell->secondText = text;
    return true;
}

std::string CGridCells::GetItemSecondText(int row, int col) const {
    const CellRecord* cell = GetCell(row, col);
    return cell ? cell->secondText : std::string();
}

bool CGridCells::SetItemData(int row, int col, intptr_t data) {
    CellRecord* cell = GetCell(row, col);
    if (!cell) return false;
    cell->lParam = data;
    return true;
}

intptr_t CGridCells::GetItemData(int row, int col) const {
    const CellRecord* cell = GetCell(row, col);
    return cell ? cell->lParam : 0;
}

bool CGridCells::SetItemImage(int row, int col, int image) {
    CellRecord* cell = GetCell(row, col);
    if (!cell) return false;
    cell->image = image;
    return true;
}

int CGridCells::GetItemImage(int row, int col) const {
    const CellRecord* cell = GetCell(row, col);
    return cell ? cell->image : -1;
}

bool CGridCells::SetItemState(int row, int col, uint32_t state) {
    CellRecord* cell = GetCell(row, col);
    if (!cell) return false;
    // The selection sees the old and the new state before the new one is stored, so it can tell
    // whether the selected bit changed.
    grid_.Selection().OnStateChange(row, col, cell->state, state);
    cell->state = state;
    return true;
}

uint32_t CGridCells::GetItemState(int row, int col) const {
    const CellRecord* cell = GetCell(row, col);
    return cell ? cell->state : 0;
}

bool CGridCells::SetItemFormat(int row, int col, uint32_t format) {
    CellRecord* cell = GetCell(row, col);
    if (!cell) return false;
    cell->format = format;
    return true;
}

uint32_t CGridCells::GetItemFormat(int row, int col) const {
    const CellRecord* cell = GetCell(row, col);
    return cell ? cell->format : 0;
}

bool CGridCells::SetItemBkColour(int row, int col, COLORREF colour) {
    CellRecord* cell = GetCell(row, col);
    if (!cell) return false;
    cell->bkColour = colour;
    return true;
}

COLORREF CGridCells::GetItemBkColour(int row, int col) const {
    const CellRecord* cell = GetCell(row, col);
    return cell ? cell->bkColour : 0;
}

bool CGridCells::SetItemFgColour(int row, int col, COLORREF colour) {
    CellRecord* cell = GetCell(row, col);
    if (!cell) return false;
    cell->fgColour = colour;
    return true;
}

COLORREF CGridCells::GetItemFgColour(int row, int col) const {
    const CellRecord* cell = GetCell(row, col);
    return cell ? cell->fgColour : 0;
}

bool CGridCells::SetItemFont(int row, int col, const GridFont& font) {
    CellRecord* cell = GetCell(row, col);
    if (!cell) return false;
    cell->font = font;
    return true;
}

const GridFont& CGridCells::GetItemFont(int row, int col) const {
    const CellRecord* cell = GetCell(row, col);
    return cell ? cell->font : grid_.GetFont();
}

void CGridCells::SetModified(bool modified, int row, int col) {
    // Row or column <= 0 sets only the grid-wide flag; a cell's modified bit goes through
    // SetItemState, and setting one also raises the grid-wide flag while clearing one leaves that
    // flag as it is.
    if (row <= 0 || col <= 0) {
        modified_ = modified;
    } else if (modified) {
        SetItemState(row, col, GetItemState(row, col) | CELLSTATE_MODIFIED);
        modified_ = true;
    } else {
        SetItemState(row, col, GetItemState(row, col) & ~CELLSTATE_MODIFIED);
    }
    // A false grid-wide flag clears every stored cell's bit too, so SetModified(false) resets the
    // whole grid.
    if (!modified_)
        for (auto& r : rows_)
            for (auto& cell : *r)
                if (cell) cell->state &= ~CELLSTATE_MODIFIED;
}

bool CGridCells::GetModified(int row, int col) const {
    if (row <= 0 || col <= 0) return modified_;
    return (GetItemState(row, col) & CELLSTATE_MODIFIED) != 0;
}

CellId CGridCells::GetNextItem(const CellId& start, uint32_t flags) const {
    // Only the five state bits count; the NEXT_ bits in the same word choose the loop below, and a
    // cell matches on any shared bit.
    const uint32_t wanted = flags & (CELLSTATE_DROPTARGET | CELLSTATE_FOCUSED | CELLSTATE_SELECTED |
                                     CELLSTATE_READONLY | CELLSTATE_MODIFIED);
    auto matches = [&](int r, int c) { return (GetItemState(r, c) & wanted) != 0; };
    // A start row <= 0 begins at the first non-fixed row and a start column below 0 at the first
    // non-fixed column; otherwise the start row is scanned from the column after start.
    const int firstRow = start.row <= 0 ? grid_.GetFixedRowCount() : start.row;
    const int firstCol = start.col + 1 <= 0 ? grid_.GetFixedColumnCount() : start.col + 1;
    // All three directions read on row by row, each later row from the first non-fixed column:
    // with one fixed row and column and start (-1, -1), the scan runs from (1, 1) across, then
    // from (2, 1) across.
    if ((flags & NEXT_BELOW) && (flags & NEXT_LEFT) && (flags & NEXT_RIGHT)) {
        for (int r = firstRow; r < grid_.GetRowCount(); ++r)
            for (int c = r == firstRow ? firstCol : grid_.GetFixedColumnCount();
                 c < grid_.GetColumnCount(); ++c)
                if (matches(r, c)) return {r, c};
    } else if ((flags & NEXT_BELOW) && (flags & NEXT_RIGHT)) {
        for (int r = firstRow; r < grid_.GetRowCount(); ++r)
            for (int c = firstCol; c < grid_.GetColumnCount(); ++c)
                if (matches(r, c)) return {r, c};
    } else if (flags & NEXT_ABOVE) {
        // Single directions step from the cell beside start along its column or row and stop at
        // the fixed ones; start itself is never tested.
        for (int r = start.row - 1; r >= grid_.GetFixedRowCount(); --r)
            if (matches(r, start.col)) return {r, start.col};
    } else if (flags & NEXT_BELOW) {
        for (int r = start.row + 1; r < grid_.GetRowCount(); ++r)
            if (matches(r, start.col)) return {r, start.col};
    } else if (flags & NEXT_LEFT) {
        for (int c = start.col - 1; c >= grid_.GetFixedColumnCount(); --c)
            if (matches(start.row, c)) return {start.row, c};
    } else if (flags & NEXT_RIGHT) {
        for (int c = start.col + 1; c < grid_.GetColumnCount(); ++c)
            if (matches(start.row, c)) return {start.row, c};
    }
    return {};
}
