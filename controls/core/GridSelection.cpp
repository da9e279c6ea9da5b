/*
 * Keeps the focus cell and the selection in step with the cells' state bits. SetFocusCell moves
 * the focused bit, redraws the cell and the headings that show it, and tells the owner.
 * SetSelectedRange clears the old selected bits, puts back a selection a Ctrl-click kept, then
 * selects a range. The Select methods build that range from the start cell and the cell under the
 * mouse. Every bit change goes through the cell store's SetItemState, which reports back to
 * OnStateChange, so selected_ follows the bits.
 */
#include "controls/core/GridSelection.h"

#include "controls/core/GridCore.h"

#include <algorithm>

// Editable: the focused bit is added. Read-only: the focused bit is dropped and the selected bit
// set, so the focus shows as a selected cell.
uint32_t CGridSelection::FocusState(uint32_t state) const {
    return grid_.IsEditable() ? state | CELLSTATE_FOCUSED
                              : (state & ~CELLSTATE_FOCUSED) | CELLSTATE_SELECTED;
}

void CGridSelection::RedrawFixedRowCells(int col) {
    for (int r = 0; r < grid_.GetFixedRowCount(); ++r)
        grid_.Window().RedrawCell(r, col);
}

void CGridSelection::RedrawFixedColumnCells(int row) {
    for (int c = 0; c < grid_.GetFixedColumnCount(); ++c)
        grid_.Window().RedrawCell(row, c);
}

CellId CGridSelection::SetFocusCell(const CellId& cell) {
    // The same cell again only reapplies its state for the current editable flag and redraws. The
    // owner gets no notices.
    if (cell == focus_) {
        if (grid_.IsValid(cell)) {
            grid_.Cells().SetItemState(cell.row, cell.col,
                                       FocusState(grid_.Cells().GetItemState(cell.row, cell.col)));
            grid_.Window().RedrawCell(cell.row, cell.col);
            RedrawFixedRowCells(cell.col);
            RedrawFixedColumnCells(cell.row);
        }
        return focus_;
    }
    const CellId prev = focus_;
    // focus_ already holds the new cell when the owner hears that prev's focus is changing.
    focus_ = cell;
    if (grid_.IsValid(prev)) {
        grid_.Window().SendMessageToParent(prev.row, prev.col, GRIDN_FOCUS_CHANGING);
        grid_.Cells().SetItemState(prev.row, prev.col,
                                   grid_.Cells().GetItemState(prev.row, prev.col) &
                                       ~CELLSTATE_FOCUSED);
        grid_.Window().RedrawCell(prev.row, prev.col);
        // Headings are redrawn only for a column or row the focus leaves or enters. When it stays
        // the same, they show no change.
        if (prev.col != cell.col) RedrawFixedRowCells(prev.col);
        if (prev.row != cell.row) RedrawFixedColumnCells(prev.row);
    }
    if (grid_.IsValid(cell)) {
        grid_.Cells().SetItemState(cell.row, cell.col,
                                   FocusState(grid_.Cells().GetItemState(cell.row, cell.col)));
        grid_.Window().RedrawCell(cell.row, cell.col);
        if (prev.col != cell.col) RedrawFixedRowCells(cell.col);
        if (prev.row != cell.row) RedrawFixedColumnCells(cell.row);
        // Sent last, after the new cell's state and redraws are in place.
        grid_.Window().SendMessageToParent(cell.row, cell.col, GRIDN_FOCUS_CHANGED);
    }
    return prev;
}

void CGridSelection::SetSelectedRange(int minRow, int minCol, int maxRow, int maxCol,
                                      bool redrawNow) {
    // On a grid that is not selectable, even the old selection is left as it is.
    if (!grid_.Options().selectable) return;
    // redrawNow paints each cell at once. Otherwise the cell is only invalidated for the next
    // paint.
    auto redraw = [&](int r, int c) {
        if (redrawNow)
            grid_.Window().RedrawCell(r, c);
        else
            grid_.View().InvalidateCell({r, c});
    };
    const CellRange range(minRow, minCol, maxRow, maxCol);
    // Iterates a copy, because clearing a cell's selected bit reaches OnStateChange, which erases
    // it from selected_.
    const std::map<uint32_t, CellId> was = selected_;
    for (const auto& [key, cell] : was) {
        if (!grid_.IsValid(cell)) {
            selected_.erase(key);
            continue;
        }
        grid_.Cells().SetItemState(cell.row, cell.col,
                                   grid_.Cells().GetItemState(cell.row, cell.col) &
                                       ~CELLSTATE_SELECTED);
        // Cells inside the new range get their bit back and are redrawn in the loop below, so only
        // the cells leaving are redrawn here.
        if (!range.InRange(cell)) redraw(cell.row, cell.col);
    }
    // A selection kept by a Ctrl-click is added back, so the new range joins it.
    if (!grid_.Options().singleSelection) {
        for (const auto& [key, cell] : previous_) {
            if (!grid_.IsValid(cell)) continue;
            grid_.Cells().SetItemState(cell.row, cell.col,
                                       grid_.Cells().GetItemState(cell.row, cell.col) |
                                           CELLSTATE_SELECTED);
            redraw(cell.row, cell.col);
        }
    }
    // Any negative bound stops here after the clearing. ClearSelection's -1s use this to deselect
    // everything.
    if (minRow < 0 || minCol < 0 || maxRow < 0 || maxCol < 0) return;
    if (maxRow >= grid_.GetRowCount() || maxCol >= grid_.GetColumnCount() || minRow > maxRow ||
        minCol > maxCol)
        return;
    for (int r = minRow; r <= maxRow; ++r)
        for (int c = minCol; c <= maxCol; ++c) {
            const uint32_t state = grid_.Cells().GetItemState(r, c);
            // Cells put back from the kept selection are already selected and were redrawn above.
            if (state & CELLSTATE_SELECTED) continue;
            grid_.Cells().SetItemState(r, c, state | CELLSTATE_SELECTED);
            redraw(r, c);
        }
}

void CGridSelection::SelectAllCells() {
    if (!grid_.Options().selectable) return;
    // If there are no non-fixed rows or columns, the maximum is below the minimum (e.g. 1 row, 1
    // fixed: rows 1..0), so nothing new is selected.
    SetSelectedRange(grid_.GetFixedRowCount(), grid_.GetFixedColumnCount(), grid_.GetRowCount() - 1,
                     grid_.GetColumnCount() - 1);
}

void CGridSelection::SelectColumns(const CellId& cell) {
    if (!grid_.Options().selectable || cell.col < grid_.GetFixedColumnCount() ||
        !grid_.IsValid(cell))
        return;
    // Example: start column 2 and the cell's column 5 select columns 2..5 over every non-fixed
    // row.
    SetSelectedRange(grid_.GetFixedRowCount(), std::min(start_.col, cell.col),
                     grid_.GetRowCount() - 1, std::max(start_.col, cell.col));
}

void CGridSelection::SelectRows(const CellId& cell) {
    if (!grid_.Options().selectable || cell.row < grid_.GetFixedRowCount() || !grid_.IsValid(cell))
        return;
    // In list mode with single selection, only the cell's row is selected, whatever the start
    // cell.
    if (grid_.Options().listMode && grid_.Options().singleSelection)
        SetSelectedRange(cell.row, grid_.GetFixedColumnCount(), cell.row,
                         grid_.GetColumnCount() - 1);
    else
        SetSelectedRange(std::min(start_.row, cell.row), grid_.GetFixedColumnCount(),
                         std::max(start_.row, cell.row), grid_.GetColumnCount() - 1);
}

void CGridSelection::SelectCells(const CellId& cell) {
    if (!grid_.Options().selectable || cell.row < grid_.GetFixedRowCount() ||
        cell.col < grid_.GetFixedColumnCount() || !grid_.IsValid(cell))
        return;
    SetSelectedRange(std::min(start_.row, cell.row), std::min(start_.col, cell.col),
                     std::max(start_.row, cell.row), std::max(start_.col, cell.col));
}

void CGridSelection::OnSelecting(const CellId& cell) {
    switch (grid_.Mouse().mode) {
    case MOUSEMODE_SELECT_ALL:
        SelectAllCells();
        break;
    case MOUSEMODE_SELECT_COLUMNS:
        SelectColumns(cell);
        break;
    case MOUSEMODE_SELECT_ROWS:
        SelectRows(cell);
        break;
    case MOUSEMODE_SELECT_CELLS:
        SelectCells(cell);
        break;
    // Other mouse modes select nothing.
    default:
        break;
    }
}

void CGridSelection::ClearSelection() {
    // What a Ctrl-click kept belongs to the selection being cleared: kept,
    // it would come back at the next selection, at positions that may no
    // longer hold those cells.
    previous_.clear();
    SetSelectedRange(-1, -1, -1, -1);
    SetFocusCellAt(-1, -1);
}

void CGridSelection::KeepSelectionForNext(bool keep) {
    previous_.clear();
    // The whole current selection is copied, so SetSelectedRange can add it back.
    if (keep) previous_ = selected_;
}

CellRange CGridSelection::GetSelectionBounds() const {
    // Starts with the minimums at the counts and the maximums at -1. An empty selection returns
    // that inverted range.
    CellRange r(grid_.GetRowCount(), grid_.GetColumnCount(), -1, -1);
    for (const auto& [key, cell] : selected_) {
        r.minRow = std::min(r.minRow, cell.row);
        r.minCol = std::min(r.minCol, cell.col);
        r.maxRow = std::max(r.maxRow, cell.row);
        r.maxCol = std::max(r.maxCol, cell.col);
    }
    return r;
}

void CGridSelection::OnStateChange(int row, int col, uint32_t was, uint32_t now) {
    const uint32_t key = CellKey(row, col);
    // Only a change of the selected bit touches the map. A cell selected twice keeps one entry.
    if ((was & CELLSTATE_SELECTED) && !(now & CELLSTATE_SELECTED)) selected_.erase(key);
    if (!(was & CELLSTATE_SELECTED) && (now & CELLSTATE_SELECTED))
        selected_[key] = CellId(row, col);
}
