// The grid's drawing: the headings raised (pressed in the focus cell's row
// and column), the cells in their colours with the selected ones highlighted
// and the focus cell framed, the grid lines and the area beyond the cells.
// The printer draws its cells with the same calls; while it prints, cells
// are drawn without selection, focus or fills.
#pragma once

#include "controls/core/GridTypes.h"

#include <QPalette>
#include <QRect>
#include <QString>

#include <cstdint>

class CGridCtrl;
class QPainter;

namespace gridpaint {
// A system rectangle (right and bottom one past the area) as Qt's.
QRect Area(const GridRect& r);
QColor SysColour(QPalette::ColorRole role);
} // namespace gridpaint

class CGridPainter {
public:
    explicit CGridPainter(CGridCtrl& grid) : grid_(grid) {}

    // The part of the window inside clip.
    void OnDraw(QPainter& dc, const QRect& clip);
    // One cell; rect names its last pixel row and column.
    bool DrawFixedCell(QPainter& dc, int row, int col, GridRect rect);
    bool DrawCell(QPainter& dc, int row, int col, GridRect rect);
    // Draws a text the way the system's text drawing does with these flags
    // (dt::); rect's right and bottom are one past the area.
    static void DrawGridText(QPainter& dc, const GridRect& rect, uint32_t format,
                             const QString& text);

private:
    CGridCtrl& grid_;
};
