// The grid's value types: cell positions and ranges, points, sizes and
// rectangles, fonts, one cell's record, the item and notification records,
// and the codes the grid shares with its window and its owner.
#pragma once

#include "model/ChannelColors.h"

#include <cstdint>
#include <string>

struct CellId {
    int row = -1;
    int col = -1;
    constexpr CellId() = default;
    constexpr CellId(int r, int c) : row(r), col(c) {}
    friend constexpr bool operator==(const CellId& a, const CellId& b) {
        return a.row == b.row && a.col == b.col;
    }
    friend constexpr bool operator!=(const CellId& a, const CellId& b) { return !(a == b); }
};

struct CellRange {
    int minRow = -1;
    int minCol = -1;
    int maxRow = -1;
    int maxCol = -1;
    constexpr CellRange() = default;
    constexpr CellRange(int r1, int c1, int r2, int c2)
        : minRow(r1), minCol(c1), maxRow(r2), maxCol(c2) {}
    int GetMinRow() const { return minRow; }
    int GetMinCol() const { return minCol; }
    int GetMaxRow() const { return maxRow; }
    int GetMaxCol() const { return maxCol; }
    // No validity test: an empty range may count negative.
    int Count() const { return (maxRow - minRow + 1) * (maxCol - minCol + 1); }
    CellId GetTopLeft() const { return {minRow, minCol}; }
    bool InRange(const CellId& c) const {
        return c.row >= minRow && c.row <= maxRow && c.col >= minCol && c.col <= maxCol;
    }
    CellRange Intersect(const CellRange& o) const;
    friend bool operator==(const CellRange& a, const CellRange& b) {
        return a.minRow == b.minRow && a.minCol == b.minCol && a.maxRow == b.maxRow &&
               a.maxCol == b.maxCol;
    }
};

struct GridPoint {
    int x = 0;
    int y = 0;
};

struct GridSize {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const GridSize& a, const GridSize& b) {
        return a.cx == b.cx && a.cy == b.cy;
    }
};

// A rectangle as the system keeps one: right and bottom are one past the
// area for fills, and a cell's rectangle names its last pixel there.
struct GridRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    friend bool operator==(const GridRect& a, const GridRect& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
};

// A font as the grid describes one: face, height (positive: the character
// cell in pixels; negative: the em), weight 1..1000, and its styles.
struct GridFont {
    std::string face = "System";
    int height = 16;
    int weight = 700;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    friend bool operator==(const GridFont& a, const GridFont& b) {
        return a.face == b.face && a.height == b.height && a.weight == b.weight &&
               a.italic == b.italic && a.underline == b.underline && a.strikeOut == b.strikeOut;
    }
};

// What a font measures: the character cell, the leading between lines, the
// average character width and the width of a space.
struct GridFontMetrics {
    int height = 16;
    int externalLeading = 0;
    int aveCharWidth = 7;
    int spaceWidth = 4;
};

// Cell state bits.
enum : uint32_t {
    CELLSTATE_FOCUSED = 0x01,
    CELLSTATE_SELECTED = 0x02,
    CELLSTATE_DROPTARGET = 0x04,
    CELLSTATE_READONLY = 0x08,
    CELLSTATE_MODIFIED = 0x20,
};

// Which fields of a GridItem are meant.
enum : uint32_t {
    GIM_TEXT = 0x01,
    GIM_IMAGE = 0x02,
    GIM_PARAM = 0x04,
    GIM_STATE = 0x08,
    GIM_BKCOLOUR = 0x10,
    GIM_FGCOLOUR = 0x20,
    GIM_FORMAT = 0x40,
    GIM_FONT = 0x80,
};

// Direction flags of CGridCells::GetNextItem, combined with state bits.
enum : uint32_t {
    NEXT_ABOVE = 0x100,
    NEXT_BELOW = 0x200,
    NEXT_LEFT = 0x400,
    NEXT_RIGHT = 0x800,
};

// What the left button is doing.
enum : int {
    MOUSEMODE_NONE = 0,
    MOUSEMODE_SELECT_ALL = 1,
    MOUSEMODE_SELECT_COLUMNS = 2,
    MOUSEMODE_SELECT_ROWS = 3,
    MOUSEMODE_SELECT_CELLS = 4,
    MOUSEMODE_OVER_ROW_BORDER = 6,
    MOUSEMODE_SIZING_ROW = 7,
    MOUSEMODE_OVER_COLUMN_BORDER = 8,
    MOUSEMODE_SIZING_COLUMN = 9,
    MOUSEMODE_PREPARE_EDIT = 10,
    MOUSEMODE_PREPARE_DRAG = 11,
    MOUSEMODE_DRAGGING = 12,
};

// The mouse as the grid follows it: the left button's mode, where it went
// down, the last point, the cells pressed and last dragged over.
struct GridMouse {
    int mode = MOUSEMODE_NONE;
    GridPoint leftDownPoint;
    GridPoint lastPoint;
    CellId leftDownCell;
    CellId rightClickCell;
    CellId lastDragOverCell;
};

// Notification codes the grid sends its owner.
enum : int {
    NM_DBLCLK = -3,
    GRIDN_FOCUS_CHANGING = -100,
    GRIDN_FOCUS_CHANGED = -101,
    GRIDN_TEXT_DELETED = -103,
    GRIDN_BEGIN_EDIT = -105,
    GRIDN_END_EDIT = -106,
    GRIDN_BEGIN_DRAG = -109,
};

// The in-place editors' control id.
constexpr int IDC_INPLACE_EDIT = 8;

// Text format flags (the system's text-drawing flags).
namespace dt {
constexpr uint32_t kLeft = 0x0;
constexpr uint32_t kCenter = 0x1;
constexpr uint32_t kRight = 0x2;
constexpr uint32_t kVCenter = 0x4;
constexpr uint32_t kBottom = 0x8;
constexpr uint32_t kWordBreak = 0x10;
constexpr uint32_t kSingleLine = 0x20;
constexpr uint32_t kNoClip = 0x100;
constexpr uint32_t kNoPrefix = 0x800;
constexpr uint32_t kEndEllipsis = 0x8000;
} // namespace dt

// Key codes the grid and its editors act on (the system's virtual keys).
namespace vk {
constexpr int kLButton = 0x01;
constexpr int kBack = 0x08;
constexpr int kTab = 0x09;
constexpr int kReturn = 0x0D;
constexpr int kEscape = 0x1B;
constexpr int kSpace = 0x20;
constexpr int kPrior = 0x21;
constexpr int kNext = 0x22;
constexpr int kEnd = 0x23;
constexpr int kHome = 0x24;
constexpr int kLeft = 0x25;
constexpr int kUp = 0x26;
constexpr int kRight = 0x27;
constexpr int kDown = 0x28;
constexpr int kDelete = 0x2E;
} // namespace vk

// Scroll bars and the scroll requests of the scroll messages.
namespace sb {
constexpr int kHorz = 0;
constexpr int kVert = 1;
constexpr int kLineUp = 0; // also line left
constexpr int kLineDown = 1;
constexpr int kPageUp = 2;
constexpr int kPageDown = 3;
constexpr int kThumbPosition = 4;
constexpr int kThumbTrack = 5;
constexpr int kTop = 6; // also left end
constexpr int kBottom = 7;
} // namespace sb

constexpr COLORREF CLR_DEFAULT = 0xFF000000;

// One cell.
struct CellRecord {
    uint32_t state = 0;
    uint32_t format = 0;
    std::string text;
    std::string secondText; // kept equal to the text by the text setter
    int image = -1;
    COLORREF bkColour = CLR_DEFAULT;
    COLORREF fgColour = CLR_DEFAULT;
    GridFont font;
    intptr_t lParam = 0;
};

// A cell described to the item setter and getter.
struct GridItem {
    int row = 0;
    int col = 0;
    uint32_t mask = 0;
    uint32_t state = 0;
    uint32_t format = 0;
    std::string text;
    int image = -1;
    COLORREF bkColour = CLR_DEFAULT;
    COLORREF fgColour = CLR_DEFAULT;
    intptr_t lParam = 0;
    GridFont font;
};

// The notification records (WM_NOTIFY): the sender, its control id and the code.
struct GridNotifyHeader {
    const void* from = nullptr;
    uintptr_t idFrom = 0;
    int code = 0;
};
struct GridNotify {
    GridNotifyHeader hdr;
    int row = 0;
    int col = 0;
};
