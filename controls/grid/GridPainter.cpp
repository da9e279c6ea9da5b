/*
 * Paints the grid into a QPainter. OnDraw fills the background regions that meet the update
 * rectangle, draws the fixed corner, the fixed column and row bands and the scrolled cells through
 * DrawFixedCell or DrawCell, and then draws the grid lines. Cell rectangles are inclusive, naming
 * their last pixel, while fills use exclusive right and bottom edges, so each cell method widens
 * its rectangle by one where it fills. Colours are COLORREF values taken from the cell, or from
 * the grid's colours when the cell has CLR_DEFAULT; selection and heading edges come from the
 * application palette. While printing, fixed-cell backgrounds and the focus, selection and
 * drop-target marks are left out.
 */
#include "controls/grid/GridPainter.h"

#include "controls/grid/GridCtrl.h"
#include "model/ChannelColors.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace gridpaint {

// Right and bottom are exclusive: {10,20,30,25} becomes x 10, y 20, width 20, height 5.
QRect Area(const GridRect& r) {
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

QColor SysColour(QPalette::ColorRole role) {
    return QApplication::palette().color(QPalette::Active, role);
}

} // namespace gridpaint

namespace {

using gridpaint::Area;
using gridpaint::SysColour;

// Red sits in the low byte, then green, then blue: 0x00FF8000 gives red 0, green 0x80, blue 0xFF.
QColor ToQColor(COLORREF c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

void Fill(QPainter& dc, const GridRect& r, COLORREF colour) {
    if (!r.IsEmpty()) dc.fillRect(Area(r), ToQColor(colour));
}

// A line as the system draws one: from the first point up to, not
// including, the last (horizontal and vertical lines only).
void Line(QPainter& dc, int x1, int y1, int x2, int y2) {
    if (x1 == x2 && y1 == y2) return;
    const int dx = x2 > x1 ? 1 : x2 < x1 ? -1 : 0;
    const int dy = y2 > y1 ? 1 : y2 < y1 ? -1 : 0;
    // Line(dc,0,5,10,5) covers x 0 to 9, and a zero-length line draws nothing.
    dc.drawLine(x1, y1, x2 - dx, y2 - dy);
}

// A one-pixel frame as the system's rectangle with a hollow brush draws it.
void Frame(QPainter& dc, const GridRect& r, const QColor& colour) {
    if (r.right - r.left < 1 || r.bottom - r.top < 1) return;
    dc.save();
    dc.setPen(QPen(colour, 0));
    dc.setBrush(Qt::NoBrush);
    // With a zero-width pen, drawRect covers one pixel more than the QRect's size, hence the minus
    // one: {0,0,10,10} outlines pixels 0 to 9.
    dc.drawRect(QRect(r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1));
    dc.restore();
}

constexpr GridRect Deflated(GridRect r, int by) {
    return {r.left + by, r.top + by, r.right - by, r.bottom - by};
}

// A cell's text inside its margins.
void DrawItemText(QPainter& dc, GridRect rect, int margin, const GridItem& item) {
    // The margin narrows the text area horizontally only.
    rect.left += margin;
    rect.right -= margin;
    CGridPainter::DrawGridText(dc, rect, item.format, QString::fromStdString(item.text));
}

} // namespace

void CGridPainter::DrawGridText(QPainter& dc, const GridRect& rect, uint32_t format,
                                const QString& text) {
    // Centre wins over right when both bits are set; with neither, text is left-aligned.
    int flags = format & dt::kCenter  ? Qt::AlignHCenter
                : format & dt::kRight ? Qt::AlignRight
                                      : Qt::AlignLeft;
    // Only single-line text takes a vertical alignment. Multi-line text is always top-aligned and
    // wraps only with the word-break bit.
    if (format & dt::kSingleLine) {
        flags |= Qt::TextSingleLine;
        flags |= format & dt::kVCenter  ? Qt::AlignVCenter
                 : format & dt::kBottom ? Qt::AlignBottom
                                        : Qt::AlignTop;
    } else {
        flags |= Qt::AlignTop;
        if (format & dt::kWordBreak) flags |= Qt::TextWordWrap;
    }
    // Without kNoPrefix, an ampersand marks a mnemonic instead of showing.
    if (!(format & dt::kNoPrefix)) flags |= Qt::TextShowMnemonic;
    if (format & dt::kNoClip) flags |= Qt::TextDontClip;
    QString shown = text;
    const QRect area = Area(rect);
    if (format & dt::kEndEllipsis)
        shown = dc.fontMetrics().elidedText(text, Qt::ElideRight, std::max(0, area.width()));
    dc.drawText(area, flags, shown);
}

void CGridPainter::OnDraw(QPainter& dc, const QRect& clip) {
    if (clip.isEmpty()) return;
    // QRect::right() is left+width-1, so adding one makes the clip's right and bottom exclusive.
    const GridRect C{clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1};
    GridRect V;
    // vis is the range of scrolled cells on screen and V the area they reach. W and H are the
    // combined width of the fixed columns and height of the fixed rows.
    const CellRange vis = grid_.View().GetVisibleScrolledRange(&V);
    const int W = grid_.Sizes().GetFixedColumnWidth();
    const int H = grid_.Sizes().GetFixedRowHeight();
    // Backgrounds come first: the fixed column strip, the fixed row strip (from W-1), the cell
    // area where V and the clip meet, and the plain background to the right of and below the last
    // cell.
    if (C.left < W && C.top < V.bottom)
        Fill(dc, {C.left, C.top, W, V.bottom}, grid_.Colours().fixedBk);
    if (C.top < H && C.right > W && C.left < V.right)
        Fill(dc, {W - 1, C.top, V.right, H}, grid_.Colours().fixedBk);
    const GridRect I{std::max(V.left, C.left), std::max(V.top, C.top), std::min(V.right, C.right),
                     std::min(V.bottom, C.bottom)};
    if (!I.IsEmpty())
        Fill(dc, {std::max(W, I.left), std::max(H, I.top), I.right, I.bottom},
             grid_.Colours().textBk);
    if (V.right < C.right) Fill(dc, {V.right, C.top, C.right, C.bottom}, grid_.Colours().bk);
    if (V.bottom < C.bottom && C.left < V.right)
        Fill(dc, {C.left, V.bottom, V.right, C.bottom}, grid_.Colours().bk);

    const int fr = grid_.GetFixedRowCount();
    const int fc = grid_.GetFixedColumnCount();
    const CellId T = vis.GetTopLeft();
    const int R = vis.maxRow;
    const int K = vis.maxCol;

    // The corner, with no clip test.
    int top = 0;
    // The fixed corner never scrolls, so it starts at 0,0 and is drawn whole.
    for (int r = 0; r < fr; ++r) {
        // bottom is inclusive: a row of height 20 starting at 0 ends at 19, and the next row
        // starts at 20.
        const int bottom = top + grid_.Sizes().GetRowHeight(r) - 1;
        int left = 0;
        for (int c = 0; c < fc; ++c) {
            const int right = left + grid_.Sizes().GetColumnWidth(c) - 1;
            DrawFixedCell(dc, r, c, {left, top, right, bottom});
            left = right + 1;
        }
        top = bottom + 1;
    }
    // A band of cells: rows from rowTop, columns from colLeft, with the clip tests.
    auto band = [&](int firstRow, int lastRow, int rowTop, int firstCol, int lastCol, int colLeft,
                    bool fixed) {
        int y = rowTop;
        for (int r = firstRow; r <= lastRow; ++r) {
            const int bottom = y + grid_.Sizes().GetRowHeight(r) - 1;
            // A row past the clip ends the band, and a row above it only advances y. Columns are
            // treated the same way, so only cells touching the clip are drawn.
            if (y > C.bottom) break;
            if (bottom < C.top) {
                y = bottom + 1;
                continue;
            }
            int x = colLeft;
            for (int c = firstCol; c <= lastCol; ++c) {
                const int right = x + grid_.Sizes().GetColumnWidth(c) - 1;
                if (x > C.right) break;
                if (right >= C.left) {
                    if (fixed)
                        DrawFixedCell(dc, r, c, {x, y, right, bottom});
                    else
                        DrawCell(dc, r, c, {x, y, right, bottom});
                }
                x = right + 1;
            }
            y = bottom + 1;
        }
    };
    // Fixed cells are drawn raised or pressed, the scrolled cells in their colours.
    band(T.row, R, H, 0, fc - 1, 0, true); // the fixed columns of the shown rows
    band(0, fr - 1, 0, T.col, K, W, true); // the fixed rows over the shown columns
    band(T.row, R, H, T.col, K, W, false); // the cells

    dc.save();
    dc.setPen(QPen(ToQColor(grid_.Colours().gridLine), 0));
    const int lines = grid_.Colours().gridLines;
    // gridLines 3 draws both directions, 2 vertical only, 1 horizontal only; any other value draws
    // none.
    if (lines == 3 || lines == 2) {
        int x = W;
        for (int c = T.col; c <= K; ++c) {
            x += grid_.Sizes().GetColumnWidth(c);
            // Each vertical line sits on the last pixel of its column and runs from the fixed
            // rows' bottom to V.bottom.
            Line(dc, x - 1, H, x - 1, V.bottom);
        }
    }
    if (lines == 3 || lines == 1) {
        int y = H;
        for (int r = T.row; r <= R; ++r) {
            y += grid_.Sizes().GetRowHeight(r);
            Line(dc, W, y - 1, V.right, y - 1);
        }
    }
    dc.restore();
}

bool CGridPainter::DrawFixedCell(QPainter& dc, int row, int col, GridRect rect) {
    // Nothing is drawn, and false is returned, while redraw is off or the cell cannot be read.
    if (!grid_.IsRedrawAllowed()) return false;
    GridItem item;
    item.row = row;
    item.col = col;
    item.mask = GIM_TEXT | GIM_IMAGE | GIM_FORMAT | GIM_BKCOLOUR | GIM_FGCOLOUR;
    if (!grid_.Cells().GetItem(&item)) return false;
    // The cell's rectangle names its last pixel; fills run one short of it,
    // as the system's do.
    if (!grid_.Printer().IsPrinting())
        Fill(dc, rect, item.bkColour == CLR_DEFAULT ? grid_.Colours().fixedBk : item.bkColour);
    const QColor text =
        ToQColor(item.fgColour == CLR_DEFAULT ? grid_.Colours().fixedText : item.fgColour);
    dc.save();
    dc.setFont(CGridCtrl::ToQFont(grid_.Cells().GetItemFont(row, col)));
    const CellId focus = grid_.Selection().GetFocusCell();
    // A heading in the focus cell's row or column appears pressed: shadow on the top and left,
    // midlight on the right and bottom.
    if (grid_.IsValid(focus) && (focus.row == row || focus.col == col)) {
        // Pressed: a sunken inner edge.
        const GridRect e{rect.left, rect.top, rect.right + 1, rect.bottom + 1};
        dc.setPen(QPen(SysColour(QPalette::Shadow), 0));
        Line(dc, e.left, e.bottom - 1, e.left, e.top);
        Line(dc, e.left, e.top, e.right, e.top);
        dc.setPen(QPen(SysColour(QPalette::Midlight), 0));
        Line(dc, e.right - 1, e.top, e.right - 1, e.bottom);
        Line(dc, e.left, e.bottom - 1, e.right, e.bottom - 1);
        // The text is kept one pixel inside the drawn edge.
        rect = Deflated(e, 1);
    } else {
        // Raised: light top and left, dark right and bottom.
        dc.setPen(QPen(SysColour(QPalette::Light), 0));
        Line(dc, rect.right, rect.top, rect.left, rect.top);
        Line(dc, rect.left, rect.top, rect.left, rect.bottom);
        dc.setPen(QPen(SysColour(QPalette::Shadow), 0));
        Line(dc, rect.right, rect.top, rect.right, rect.bottom);
        Line(dc, rect.right, rect.bottom, rect.left, rect.bottom);
        rect = Deflated(rect, 1);
    }
    dc.setPen(text);
    DrawItemText(dc, rect, grid_.Sizes().GetMargin(), item);
    dc.restore();
    return true;
}

bool CGridPainter::DrawCell(QPainter& dc, int row, int col, GridRect rect) {
    if (!grid_.IsRedrawAllowed()) return false;
    GridItem item;
    item.row = row;
    item.col = col;
    item.mask = GIM_TEXT | GIM_IMAGE | GIM_STATE | GIM_FORMAT | GIM_BKCOLOUR | GIM_FGCOLOUR;
    if (!grid_.Cells().GetItem(&item)) return false;
    const COLORREF bk = item.bkColour == CLR_DEFAULT ? grid_.Colours().textBk : item.bkColour;
    const COLORREF fg = item.fgColour == CLR_DEFAULT ? grid_.Colours().text : item.fgColour;
    dc.save();
    const GridRect wide{rect.left, rect.top, rect.right + 1, rect.bottom + 1};
    QColor text = ToQColor(fg);
    // Focus wins over selection: a focused cell keeps its own background inside a black frame,
    // while a selected one takes the palette highlight and highlighted text.
    if (!grid_.Printer().IsPrinting() && (item.state & CELLSTATE_FOCUSED)) {
        Fill(dc, wide, bk);
        Frame(dc, rect, Qt::black);
        rect = Deflated(rect, 1);
    } else if (!grid_.Printer().IsPrinting() && (item.state & CELLSTATE_SELECTED)) {
        dc.fillRect(Area(wide), SysColour(QPalette::Highlight));
        text = SysColour(QPalette::HighlightedText);
    } else {
        Fill(dc, wide, bk);
    }
    // This frame is drawn in addition, so a focused drop target gets a second frame inside the
    // focus frame.
    if (!grid_.Printer().IsPrinting() && (item.state & CELLSTATE_DROPTARGET))
        Frame(dc, rect, Qt::black);
    dc.setFont(CGridCtrl::ToQFont(grid_.Cells().GetItemFont(row, col)));
    dc.setPen(text);
    DrawItemText(dc, rect, grid_.Sizes().GetMargin(), item);
    dc.restore();
    return true;
}
