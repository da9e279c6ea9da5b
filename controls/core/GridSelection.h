// The grid's focus cell and its selected cells. A cell's selected bit and
// the selected-cell map move together: the grid reports each state change
// here. Changing the focus tells the grid's owner (focus changing, focus
// changed) and redraws the cells and headings that show it.
#pragma once

#include "controls/core/GridTypes.h"

#include <cstdint>
#include <map>

class CGridCore;

class CGridSelection {
public:
    explicit CGridSelection(CGridCore& grid) : grid_(grid) {}

    // Returns the previous focus cell.
    CellId SetFocusCell(const CellId& cell);
    CellId SetFocusCellAt(int row, int col) { return SetFocusCell({row, col}); }
    CellId GetFocusCell() const { return focus_; }
    // The focus cell without telling the owner or redrawing (a double click
    // on a read-only grid).
    void SetFocusCellQuietly(const CellId& cell) { focus_ = cell; }
    // The focus cell's state for the editable flag: only its selected and
    // focused bits change.
    uint32_t FocusState(uint32_t state) const;

    void SetSelectedRange(int minRow, int minCol, int maxRow, int maxCol, bool redrawNow = false);
    void SelectAllCells();
    void SelectColumns(const CellId& cell);
    void SelectRows(const CellId& cell);
    void SelectCells(const CellId& cell);
    // Extends the selection to the cell by the grid's mouse mode.
    void OnSelecting(const CellId& cell);
    // Deselects everything, forgets the selection a Ctrl-click kept, and
    // clears the focus cell.
    void ClearSelection();
    CellRange GetSelectionBounds() const;

    static uint32_t CellKey(int row, int col) {
        return (static_cast<uint32_t>(col) << 16) | (static_cast<uint32_t>(row) & 0xFFFF);
    }
    const std::map<uint32_t, CellId>& SelectedCells() const { return selected_; }
    const std::map<uint32_t, CellId>& PreviousSelection() const { return previous_; }
    // A Ctrl-click keeps the selection so far; a plain click forgets it.
    void KeepSelectionForNext(bool keep);
    CellId GetSelectionStartCell() const { return start_; }
    void SetSelectionStartCell(const CellId& c) { start_ = c; }

    // A cell's state changes from was to now: the map follows its selected bit.
    void OnStateChange(int row, int col, uint32_t was, uint32_t now);
    // A cell is removed, or all of them.
    void Forget(int row, int col) { selected_.erase(CellKey(row, col)); }
    void ForgetAll() { selected_.clear(); }

private:
    // Redraws the cells of the fixed rows in a column, of the fixed columns in a row.
    void RedrawFixedRowCells(int col);
    void RedrawFixedColumnCells(int row);

    CGridCore& grid_;
    CellId focus_;
    std::map<uint32_t, CellId> selected_;
    std::map<uint32_t, CellId> previous_;
    CellId start_;
};
