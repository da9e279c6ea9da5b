/*
 * Holds the grid's counts of rows, columns and fixed rows and columns, and keeps the cell store,
 * row heights, column widths, selection and view in step when they change. Count changes empty the
 * cells they drop through RemoveCell so selection keys go with them, build new records through the
 * cell store, then reset the scroll bars. Window() is the one path to drawing, measuring and
 * parent notices. The keyboard handler moves the focus and selection from the focus cell and
 * scrolls the new cell into view.
 */
#include "controls/core/GridCore.h"

#include <algorithm>
#include <cstdlib>

// ---------------------------------------------------------------------------
// Value types
// ---------------------------------------------------------------------------

CellRange CellRange::Intersect(const CellRange& o) const {
    // Disjoint ranges give a minimum above the maximum, which IsValid(CellRange) rejects: rows
    // 0..2 with rows 5..7 give minRow 5 and maxRow 2.
    return {std::max(minRow, o.minRow), std::max(minCol, o.minCol), std::min(maxRow, o.maxRow),
            std::min(maxCol, o.maxCol)};
}

void GridChoiceLists::Add(int column, std::vector<std::string> strings) {
    lists_.emplace_back(column, std::move(strings));
}

int GridChoiceLists::Find(int column) const {
    // A linear scan: when a column was added twice, the first list wins.
    for (size_t i = 0; i < lists_.size(); ++i)
        if (lists_[i].first == column) return static_cast<int>(i);
    return -1;
}

const std::vector<std::string>* GridChoiceLists::Choices(int column) const {
    const int i = Find(column);
    return i < 0 ? nullptr : &lists_[static_cast<size_t>(i)].second;
}

bool GridChoiceLists::Accepts(int column, const std::string& text) const {
    const std::vector<std::string>* list = Choices(column);
    // A column without a list accepts any text.
    return !list || std::find(list->begin(), list->end(), text) != list->end();
}

// ---------------------------------------------------------------------------
// Construction and colours
// ---------------------------------------------------------------------------

CGridCore::CGridCore(int rows, int cols, int fixedRows, int fixedCols) {
    // The default system colours held in m_Colours start both the cache and the five colours.
    // Counts come before fixed counts, since a fixed count above the grid grows it.
    m_Colours.Init(m_Colours.system);
    SetRowCount(rows);
    SetColumnCount(cols);
    SetFixedRowCount(fixedRows);
    SetFixedColumnCount(fixedCols);
}

CGridCore::~CGridCore() {
    // The window that derives from the grid is gone by now.
    m_Window = &m_NoWindow;
}

void CGridCore::SetEditable(bool editable) {
    m_Editable = editable;
    // Passes the focus cell back through SetFocusCell so it is set again under the new editable
    // flag.
    m_Selection.SetFocusCell(m_Selection.GetFocusCell());
}

void CGridCore::SetRedraw(bool allow, bool resetScrollBars) {
    const bool was = m_AllowDraw;
    m_AllowDraw = allow;
    // Only the change from off to on repaints.
    if (allow && !was) Window().Invalidate();
    if (resetScrollBars) m_View.ResetScrollBars();
}

// ---------------------------------------------------------------------------
// Counts
// ---------------------------------------------------------------------------

bool CGridCore::IsValid(int row, int col) const {
    return row >= 0 && row < m_Rows && col >= 0 && col < m_Cols;
}

bool CGridCore::IsValid(const CellRange& r) const {
    return r.minRow >= 0 && r.minCol >= 0 && r.maxRow >= 0 && r.maxCol >= 0 && r.maxRow < m_Rows &&
           r.maxCol < m_Cols && r.minRow <= r.maxRow && r.minCol <= r.maxCol;
}

void CGridCore::RemoveCell(CellRecord* cell, int row, int col) {
    m_Cells.EmptyCell(cell, row, col);
    // A selected cell that was emptied elsewhere leaves no key behind either.
    m_Selection.Forget(row, col);
}

bool CGridCore::SetRowCount(int n) {
    if (n < 0) return false;
    if (n == m_Rows) return true;
    // The fixed count is lowered with the grid, and a focus at or beyond the new count is dropped
    // before any cell goes.
    if (n < m_FixedRows) m_FixedRows = n;
    if (m_Selection.GetFocusCell().row >= n) m_Selection.SetFocusCellAt(-1, -1);
    if (n < m_Rows) {
        // Removed cells are emptied while m_Rows still counts them, since GetCell refuses rows
        // beyond the count; the records go only when rows_ shrinks.
        for (int r = n; r < m_Rows; ++r)
            for (int c = 0; c < m_Cols; ++c)
                RemoveCell(m_Cells.GetCell(r, c), r, c);
        m_Cells.rows_.resize(static_cast<size_t>(n));
    }
    const int old = m_Rows;
    m_Rows = n;
    m_Sizes.rowHeights_.resize(static_cast<size_t>(n), m_Sizes.defRowHeight_);
    // m_Rows already holds n, so CreateCell finds the row above each new one and copies its
    // formats down.
    for (int k = old; k < n; ++k) {
        m_Sizes.rowHeights_[static_cast<size_t>(k)] = m_Sizes.defRowHeight_;
        m_Cells.rows_.push_back(std::make_unique<CGridCells::CellRow>());
        CGridCells::CellRow& row = *m_Cells.rows_.back();
        row.reserve(static_cast<size_t>(m_Cols));
        for (int l = 0; l < m_Cols; ++l)
            row.push_back(m_Cells.CreateCell(k, l));
    }
    m_View.ResetScrollBars();
    Window().Invalidate();
    return true;
}

bool CGridCore::SetColumnCount(int n) {
    if (n < 0) return false;
    if (n == m_Cols) return true;
    if (n < m_FixedCols) m_FixedCols = n;
    if (m_Selection.GetFocusCell().col >= n) m_Selection.SetFocusCellAt(-1, -1);
    // Same order as for rows: empty the dropped columns while m_Cols still counts them, then
    // resize each row, which frees those records and leaves empty slots for new columns.
    if (n < m_Cols)
        for (int r = 0; r < m_Rows; ++r)
            for (int c = n; c < m_Cols; ++c)
                RemoveCell(m_Cells.GetCell(r, c), r, c);
    const int old = m_Cols;
    m_Cols = n;
    m_Sizes.colWidths_.resize(static_cast<size_t>(n), m_Sizes.defColWidth_);
    for (auto& row : m_Cells.rows_)
        row->resize(static_cast<size_t>(n));
    for (int c = old; c < n; ++c)
        m_Sizes.colWidths_[static_cast<size_t>(c)] = m_Sizes.defColWidth_;
    // Filled row by row so CreateCell at (r, c) sees the record just made at (r - 1, c).
    for (int r = 0; r < m_Rows; ++r)
        for (int c = old; c < n; ++c)
            (*m_Cells.rows_[static_cast<size_t>(r)])[static_cast<size_t>(c)] =
                m_Cells.CreateCell(r, c);
    m_View.ResetScrollBars();
    Window().Invalidate();
    return true;
}

bool CGridCore::SetFixedRowCount(int n) {
    if (n < 0) return false;
    // A fixed count larger than the grid first grows it; the focus is dropped when it falls inside
    // the new fixed rows.
    if (m_Rows < n && !SetRowCount(n)) return false;
    if (m_Selection.GetFocusCell().row < n) m_Selection.SetFocusCellAt(-1, -1);
    m_FixedRows = n;
    Window().Invalidate();
    return true;
}

bool CGridCore::SetFixedColumnCount(int n) {
    if (n < 0) return false;
    if (m_Cols < n && !SetColumnCount(n)) return false;
    if (m_Selection.GetFocusCell().col < n) m_Selection.SetFocusCellAt(-1, -1);
    m_FixedCols = n;
    Window().Invalidate();
    return true;
}

int CGridCore::InsertRow(const std::string& heading, int before) {
    // Only a negative index appends: with 4 rows, InsertRow("x", -1) returns 4 while
    // InsertRow("x", 4) returns -1.
    if (before >= 0 && before >= m_Rows) return -1;
    m_Selection.ClearSelection();
    if (m_Cols < 1) SetColumnCount(1);
    if (before < 0) {
        before = m_Rows;
        m_Cells.rows_.push_back(std::make_unique<CGridCells::CellRow>());
        m_Sizes.rowHeights_.push_back(0);
    } else {
        m_Cells.rows_.insert(m_Cells.rows_.begin() + before,
                             std::make_unique<CGridCells::CellRow>());
        m_Sizes.rowHeights_.insert(m_Sizes.rowHeights_.begin() + before, 0);
    }
    ++m_Rows;
    CGridCells::CellRow& row = *m_Cells.rows_[static_cast<size_t>(before)];
    for (int c = 0; c < m_Cols; ++c)
        row.push_back(m_Cells.CreateCell(before, c));
    SetItemText(before, 0, heading);
    // The new row is as tall as its heading's text; the 0 stored above only holds the slot.
    m_Sizes.rowHeights_[static_cast<size_t>(before)] = m_Sizes.GetTextExtent(heading).cy;
    m_View.ResetScrollBars();
    return before;
}

int CGridCore::InsertColumn(const std::string& heading, uint32_t format, int before) {
    if (before >= 0 && before >= m_Cols) return -1;
    m_Selection.ClearSelection();
    if (m_Rows < 1) SetRowCount(1);
    const bool append = before < 0;
    if (append) before = m_Cols;
    m_Sizes.colWidths_.insert(m_Sizes.colWidths_.begin() + before, 0);
    for (int r = 0; r < m_Rows; ++r) {
        CGridCells::CellRow& row = *m_Cells.rows_[static_cast<size_t>(r)];
        row.insert(row.begin() + before, m_Cells.CreateCell(r, before));
    }
    ++m_Cols;
    SetItemText(0, before, heading);
    // The given format replaces whatever CreateCell copied from the cell above.
    for (int r = 0; r < m_Rows; ++r)
        m_Cells.SetItemFormat(r, before, format);
    m_Sizes.colWidths_[static_cast<size_t>(before)] = m_Sizes.GetTextExtent(heading).cx;
    m_View.ResetScrollBars();
    return before;
}

// ---------------------------------------------------------------------------
// Item access
// ---------------------------------------------------------------------------

bool CGridCore::SetItem(const GridItem* item) {
    if (!item) return false;
    CellRecord* cell = m_Cells.GetCell(item->row, item->col);
    if (!cell) return false;
    if (item->mask & GIM_TEXT) cell->text = item->text;
    if (item->mask & GIM_PARAM) cell->lParam = item->lParam;
    if (item->mask & GIM_IMAGE) cell->image = item->image;
    // State goes through the cell store so the selection follows the selected bit; text written
    // here leaves the second text unchanged, unlike SetItemText.
    if (item->mask & GIM_STATE) m_Cells.SetItemState(item->row, item->col, item->state);
    if (item->mask & GIM_FORMAT) cell->format = item->format;
    if (item->mask & GIM_BKCOLOUR) cell->bkColour = item->bkColour;
    if (item->mask & GIM_FGCOLOUR) cell->fgColour = item->fgColour;
    if (item->mask & GIM_FONT) cell->font = item->font;
    return true;
}

bool CGridCore::SetItemText(int row, int col, const std::string& text) {
    CellRecord* cell = m_Cells.GetCell(row, col);
    if (!cell) return false;
    cell->text = text;
    cell->secondText = text;
    Window().Invalidate();
    return true;
}

std::string CGridCore::GetItemText(int row, int col) const {
    const CellRecord* cell = m_Cells.GetCell(row, col);
    return cell ? cell->text : std::string();
}

bool CGridCore::IsCellFixed(int row, int col) const {
    return row < m_FixedRows || col < m_FixedCols;
}

bool CGridCore::IsCellEditable(int row, int col) const {
    // A position outside the grid reads state 0 and so counts as editable whenever the grid is.
    return m_Editable && !(m_Cells.GetItemState(row, col) & CELLSTATE_READONLY);
}

// ---------------------------------------------------------------------------
// Deleting, swapping, searching
// ---------------------------------------------------------------------------

bool CGridCore::DeleteColumn(int col) {
    if (col < 0 || col >= m_Cols) return false;
    m_Selection.ClearSelection();
    for (int r = 0; r < m_Rows; ++r) {
        CGridCells::CellRow* row = m_Cells.Row(r);
        if (!row) return false;
        RemoveCell(m_Cells.GetCell(r, col), r, col);
        row->erase(row->begin() + col);
    }
    m_Sizes.colWidths_.erase(m_Sizes.colWidths_.begin() + col);
    --m_Cols;
    // Deleting a column inside the fixed ones shrinks the fixed count so the columns after it stay
    // non-fixed.
    if (col < m_FixedCols) --m_FixedCols;
    m_View.ResetScrollBars();
    return true;
}

bool CGridCore::DeleteRow(int row) {
    if (row < 0 || row >= m_Rows || !m_Cells.Row(row)) return false;
    m_Selection.ClearSelection();
    for (int c = 0; c < m_Cols; ++c)
        RemoveCell(m_Cells.GetCell(row, c), row, c);
    m_Cells.rows_.erase(m_Cells.rows_.begin() + row);
    m_Sizes.rowHeights_.erase(m_Sizes.rowHeights_.begin() + row);
    --m_Rows;
    if (row < m_FixedRows) --m_FixedRows;
    m_View.ResetScrollBars();
    return true;
}

bool CGridCore::DeleteNonFixedRows() {
    // From the bottom up, so deleting a row never moves the rows still to be deleted.
    for (int r = m_Rows; r >= m_FixedRows; --r)
        DeleteRow(r);
    return true;
}

bool CGridCore::DeleteAllItems() {
    m_Selection.ClearSelection();
    m_Sizes.colWidths_.clear();
    m_Sizes.rowHeights_.clear();
    // Each cell is emptied first so its selected key is forgotten; ForgetAll then clears whatever
    // the selection still holds.
    for (int r = 0; r < m_Rows; ++r)
        for (int c = 0; c < m_Cols; ++c)
            RemoveCell(m_Cells.GetCell(r, c), r, c);
    m_Cells.rows_.clear();
    m_Rows = m_FixedRows = m_Cols = m_FixedCols = 0;
    m_Selection.ForgetAll();
    m_View.ResetScrollBars();
    return true;
}

void CGridCore::SwapRows(int a, int b) {
    // a and b must be existing rows: the indexes are not checked. Only stored rows and heights
    // move; the counts stay.
    std::swap(m_Cells.rows_[static_cast<size_t>(a)], m_Cells.rows_[static_cast<size_t>(b)]);
    std::swap(m_Sizes.rowHeights_[static_cast<size_t>(a)],
              m_Sizes.rowHeights_[static_cast<size_t>(b)]);
}

// ---------------------------------------------------------------------------
// Fonts and extents
// ---------------------------------------------------------------------------

GridSize CGridCore::GetCellExtent(int row, int col) const {
    GridFont font = m_Cells.GetItemFont(row, col);
    // Fixed cells are measured bold. Example: text 40x12, margin 2, image 16x16 gives width 40 + 8
    // + 16 = 64 and height max(12 + 4, 16) = 16.
    if (IsCellFixed(row, col)) font.weight = 600;
    GridSize size = Window().MeasureText(GetItemText(row, col), font);
    size.cx += 4 * m_Sizes.GetMargin();
    size.cy += 2 * m_Sizes.GetMargin();
    const int image = m_Cells.GetItemImage(row, col);
    const GridSize img = image >= 0 ? Window().ImageSize(image) : GridSize{0, 0};
    return {size.cx + img.cx, std::max(size.cy, img.cy)};
}

void CGridCore::ApplyFont(const GridFont& font) {
    m_Font = font;
    // Every stored cell takes the font, replacing per-cell fonts, and the sizes take the measured
    // metrics.
    for (auto& row : m_Cells.rows_)
        for (auto& cell : *row)
            if (cell) cell->font = font;
    const GridFontMetrics m = Window().MeasureFont(font);
    m_Sizes.SetFontMetrics(m);
    Window().Invalidate();
}

// ---------------------------------------------------------------------------
// Keyboard
// ---------------------------------------------------------------------------

void CGridCore::OnKeyDown(int key, bool ctrl, bool shift) {
    // Without a valid focus cell no key does anything, Ctrl shortcuts included.
    if (!IsValid(m_Selection.GetFocusCell())) return;
    const CellId from = m_Selection.GetFocusCell();
    CellId next = m_Selection.GetFocusCell();
    bool wrapped = false;
    if (ctrl) {
        switch (key) {
        case 'A':
            Window().OnEditSelectAll();
            break;
        case 'C':
            Window().OnEditCopy();
            break;
        case 'V':
            Window().OnEditPaste();
            break;
        case 'X':
            Window().OnEditCut();
            break;
        default:
            break;
        }
    }
    // How many rows a vertical scroll by code moved the top-left scrolled cell; 0 means the view
    // could not move.
    auto scrolledRows = [&](int code) {
        const int before = m_View.GetTopLeftScrolledCell().row;
        m_View.OnScroll(sb::kVert, code);
        return m_View.GetTopLeftScrolledCell().row - before;
    };
    switch (key) {
    case vk::kTab:
        // Tab walks right and, past the last column, wraps to the first non-fixed column of the
        // next row, or row 1 after the last row; Shift+Tab walks left and wraps to the last column
        // of the row above, stopping at the first non-fixed row and column.
        if (!shift) {
            if (next.col < m_Cols - 1) {
                ++next.col;
            } else {
                next.col = m_FixedCols;
                next.row = next.row < m_Rows - 1 ? next.row + 1 : 1;
                wrapped = true;
            }
        } else if (next.col > m_FixedCols) {
            --next.col;
        } else if (next.col == m_FixedCols && next.row > m_FixedRows) {
            --next.row;
            next.col = m_Cols - 1;
            wrapped = true;
        }
        break;
    case vk::kPrior: {
        // The focus moves as far as the view did: at row 10, a page down that moves the top 20
        // rows goes to row 30, clamped to the last row. A view that cannot move sends the focus to
        // the first non-fixed row, or the last row for page down.
        const int d = scrolledRows(sb::kPageUp);
        next.row = d == 0 ? m_FixedRows : std::max(m_FixedRows, next.row + d);
        break;
    }
    case vk::kNext: {
        const int d = scrolledRows(sb::kPageDown);
        next.row = d == 0 ? m_Rows - 1 : std::min(m_Rows - 1, next.row + d);
        break;
    }
    case vk::kEnd:
        m_View.OnScroll(sb::kVert, sb::kBottom);
        next.row = m_Rows - 1;
        break;
    case vk::kHome:
        m_View.OnScroll(sb::kVert, sb::kTop);
        next.row = m_FixedRows;
        break;
    case vk::kLeft:
        if (next.col > m_FixedCols) --next.col;
        break;
    case vk::kUp:
        next.row = next.row <= m_FixedRows ? m_Rows - 1 : next.row - 1;
        break;
    case vk::kRight:
        if (next.col < m_Cols - 1) ++next.col;
        break;
    case vk::kDown:
        next.row = next.row < m_Rows - 1 ? next.row + 1 : 1;
        break;
    case vk::kDelete:
        // Delete clears a cell that is not read-only, marks it modified and tells the parent; the
        // focus stays, so the handler ends at the check below.
        if (!(m_Cells.GetItemState(next.row, next.col) & CELLSTATE_READONLY)) {
            SetItemText(next.row, next.col, std::string());
            m_Cells.SetModified(true, next.row, next.col);
            Window().SendMessageToParent(next.row, next.col, GRIDN_TEXT_DELETED);
            Window().RedrawCell(next.row, next.col);
        }
        break;
    default:
        break;
    }
    if (next == m_Selection.GetFocusCell()) return;
    // While no mouse selection is under way the selection restarts at the new cell: the mode is
    // set to cell, or in list mode row, selection only for these calls so OnSelecting acts on it,
    // and the focus is cleared first so SetFocusCell starts from none.
    if (m_Mouse.mode == MOUSEMODE_NONE) {
        m_Selection.KeepSelectionForNext(false);
        m_Mouse.mode = m_Options.listMode ? MOUSEMODE_SELECT_ROWS : MOUSEMODE_SELECT_CELLS;
        m_Selection.SetSelectionStartCell(next);
        m_Selection.SetFocusCellAt(-1, -1);
        m_Selection.SetFocusCell(next);
        m_Selection.OnSelecting(next);
        m_Mouse.mode = MOUSEMODE_NONE;
    }
    // A fully visible new cell needs no scrolling; otherwise EnsureVisible brings it in and the
    // steps below scroll one more line in the direction moved.
    if (m_View.GetFullyVisibleScrolledRange().InRange(next)) return;
    m_View.EnsureVisible(next.row, next.col);
    switch (key) {
    case vk::kTab:
        if (!shift) {
            if (wrapped) {
                // One row further down shows the next row's neighbour; a walk
                // back to the first row keeps that row in view.
                if (next.row > from.row) m_View.OnScroll(sb::kVert, sb::kLineDown);
                m_View.OnScroll(sb::kHorz, sb::kThumbPosition, 0);
            } else {
                m_View.OnScroll(sb::kHorz, sb::kLineDown);
            }
        } else if (wrapped) {
            // A wrapped Shift+Tab scrolls up a row and all the way right to show that row's last
            // column.
            m_View.OnScroll(sb::kVert, sb::kLineUp);
            m_View.OnScroll(sb::kHorz, sb::kThumbPosition, m_View.GetScrollLimit(sb::kHorz));
        } else {
            m_View.OnScroll(sb::kHorz, sb::kLineUp);
        }
        break;
    case vk::kLeft:
        m_View.OnScroll(sb::kHorz, sb::kLineUp);
        break;
    case vk::kUp:
        m_View.OnScroll(sb::kVert, sb::kLineUp);
        break;
    case vk::kRight:
        m_View.OnScroll(sb::kHorz, sb::kLineDown);
        break;
    case vk::kDown:
        m_View.OnScroll(sb::kVert, sb::kLineDown);
        break;
    default:
        break;
    }
    Window().Invalidate();
}
