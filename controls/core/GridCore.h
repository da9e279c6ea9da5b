// The grid below its window: a table of cells in rows and columns with fixed
// (heading) rows at the top and fixed columns at the left, each cell with its
// own text, state, format, colours, font and image index; the focus cell and
// the selection; the clipboard's tab-separated text; where each cell lies for
// the current scroll positions and which cell lies under a point; row heights,
// column widths and fitting; deleting, sorting and searching; the keyboard's
// walk from cell to cell; the page layout of a printout; and the grid's
// comma-separated text files. Plain C++: what the rules ask of the window the
// grid lies in (notifications, redraws, measuring text, the clipboard) goes to
// its window's side (GridWindow.h); the window (controls/grid/GridCtrl.h)
// derives from the grid and is that side itself. Without a window nothing is
// drawn or told and texts are measured by a plain estimate, so every rule can
// be tested without one.
//
// Texts are UTF-8. Rectangles follow the system's convention: a cell's
// rectangle runs from its origin to origin + width - 1 (its last pixel), so
// the next cell's origin is one pixel beyond it.
#pragma once

#include "controls/core/GridCells.h"
#include "controls/core/GridColours.h"
#include "controls/core/GridOptions.h"
#include "controls/core/GridSelection.h"
#include "controls/core/GridSizes.h"
#include "controls/core/GridSorting.h"
#include "controls/core/GridTypes.h"
#include "controls/core/GridView.h"
#include "controls/core/GridWindow.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Per-column lists of allowed texts (the choice-list grid): a column with a
// list takes only its texts in its non-fixed cells. The first list given for
// a column is the one used.
class GridChoiceLists {
public:
    void Add(int column, std::vector<std::string> strings);
    // Index of the column's first list, or -1.
    int Find(int column) const;
    const std::vector<std::string>* Choices(int column) const;
    // True when the column has no list or the text is one of its strings
    // (exactly, case-sensitive).
    bool Accepts(int column, const std::string& text) const;

private:
    std::vector<std::pair<int, std::vector<std::string>>> lists_;
};

// ---------------------------------------------------------------------------
// The grid
// ---------------------------------------------------------------------------

class CGridCore {
public:
    // Counts are set in this order: rows, columns, fixed rows, fixed columns.
    explicit CGridCore(int rows = 0, int cols = 0, int fixedRows = 0, int fixedCols = 0);
    virtual ~CGridCore();
    CGridCore(const CGridCore&) = delete;
    CGridCore& operator=(const CGridCore&) = delete;

    GridColours& Colours() { return m_Colours; }
    const GridColours& Colours() const { return m_Colours; }
    GridOptions& Options() { return m_Options; }
    const GridOptions& Options() const { return m_Options; }

    // Stores the flag, then the focus cell takes the state that goes with it.
    void SetEditable(bool editable);
    bool IsEditable() const { return m_Editable; }
    // While false nothing is drawn and the scroll bars are not recomputed.
    bool IsRedrawAllowed() const { return m_AllowDraw; }
    // Allowing again redraws everything; resetScrollBars recomputes them.
    void SetRedraw(bool allow, bool resetScrollBars = false);

    // ---- counts ---------------------------------------------------------------
    int GetRowCount() const { return m_Rows; }
    int GetColumnCount() const { return m_Cols; }
    int GetFixedRowCount() const { return m_FixedRows; }
    int GetFixedColumnCount() const { return m_FixedCols; }
    // A negative count is refused (false) and changes nothing.
    bool SetRowCount(int n);
    bool SetColumnCount(int n);
    bool SetFixedRowCount(int n);
    bool SetFixedColumnCount(int n);
    // The new row's (column's) index, or -1 for a before index at or beyond
    // the count; a negative before appends.
    int InsertRow(const std::string& heading, int before = -1);
    int InsertColumn(const std::string& heading,
                     uint32_t format = dt::kCenter | dt::kVCenter | dt::kSingleLine,
                     int before = -1);

    bool IsValid(int row, int col) const;
    bool IsValid(const CellId& cell) const { return IsValid(cell.row, cell.col); }
    bool IsValid(const CellRange& range) const;

    // ---- item access ----------------------------------------------------------
    CGridCells& Cells() { return m_Cells; }
    const CGridCells& Cells() const { return m_Cells; }
    virtual bool SetItem(const GridItem* item);
    // Both texts; the whole grid is invalidated. False for no cell.
    virtual bool SetItemText(int row, int col, const std::string& text);
    virtual std::string GetItemText(int row, int col) const;
    bool IsCellFixed(int row, int col) const;
    // The grid is editable and the cell is not read-only (outside: editable).
    bool IsCellEditable(int row, int col) const;

    // ---- deleting, swapping, searching -----------------------------------------
    bool DeleteColumn(int col);
    bool DeleteRow(int row);
    bool DeleteNonFixedRows();
    bool DeleteAllItems();
    // Swaps two rows' cells and heights.
    void SwapRows(int a, int b);
    CGridSorting& Sorting() { return m_Sorting; }
    const CGridSorting& Sorting() const { return m_Sorting; }

    // ---- focus and selection --------------------------------------------------
    CGridSelection& Selection() { return m_Selection; }
    const CGridSelection& Selection() const { return m_Selection; }
    // What the left button is doing and where the mouse was.
    GridMouse& Mouse() { return m_Mouse; }
    const GridMouse& Mouse() const { return m_Mouse; }

    // ---- the view: client area, scrolling, where cells lie ---------------------
    CGridView& View() { return m_View; }
    const CGridView& View() const { return m_View; }

    // ---- row heights and column widths ---------------------------------------
    CGridSizes& Sizes() { return m_Sizes; }
    const CGridSizes& Sizes() const { return m_Sizes; }
    // What a cell's text and image need; headings measure bold.
    virtual GridSize GetCellExtent(int row, int col) const;

    // ---- font -----------------------------------------------------------------
    // The grid's font: into every cell; margin and default sizes from its metrics.
    void ApplyFont(const GridFont& font);
    const GridFont& GetFont() const { return m_Font; }

    // ---- keyboard -------------------------------------------------------------
    // A key press (vk:: codes; letters as upper-case characters).
    void OnKeyDown(int key, bool ctrl, bool shift);

protected:
    friend class CGridCells;
    friend class CGridSelection;
    friend class CGridSorting;
    friend class CGridView;
    friend class CGridSizes;
    friend struct GridClipboardText;

    // ---- the window's side ------------------------------------------------------
    // What the rules ask of the window the grid lies in; without one, the
    // grid's own side, which does nothing.
    CGridWindow& Window() const { return *m_Window; }
    // The window's side from now on (null: none). The window hands itself
    // over once it is built, as its answers need it whole.
    void SetWindow(CGridWindow* window) { m_Window = window ? window : &m_NoWindow; }

    GridColours m_Colours;
    GridOptions m_Options;
    bool m_Editable = true;
    bool m_AllowDraw = true;

    GridMouse m_Mouse;

private:
    void RemoveCell(CellRecord* cell, int row, int col);

    // Before the parts below, so that they still find a window's side while
    // they are destroyed.
    CGridWindow m_NoWindow{*this};
    CGridWindow* m_Window = &m_NoWindow;

    int m_Rows = 0;
    int m_FixedRows = 0;
    int m_Cols = 0;
    int m_FixedCols = 0;
    GridFont m_Font;

    CGridCells m_Cells{*this};
    CGridSelection m_Selection{*this};
    CGridSorting m_Sorting{*this};

    CGridView m_View{*this};
    CGridSizes m_Sizes{*this};
};
