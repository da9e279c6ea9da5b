/*
 * Without a window, sizes come from one estimate: MeasureText multiplies the code-point count of
 * the text by the average character width that MeasureFont derives from the font height alone. A
 * cell counts as redrawn only while redrawing is allowed and the view shows it. Messages to the
 * parent answer 0, image sizes are (0, 0), and the invalidation and scroll hooks do nothing.
 */
#include "controls/core/GridWindow.h"

#include "controls/core/GridCore.h"

#include <algorithm>

namespace {

// Counts UTF-8 code points by skipping the continuation bytes (10xxxxxx), so the two bytes of "é"
// count once.
int CodePoints(const std::string& text) {
    int n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

} // namespace

intptr_t CGridWindow::SendMessageToParent(int, int, int) {
    return 0;
}

bool CGridWindow::RedrawCell(int row, int col) {
    return grid_.IsRedrawAllowed() && grid_.View().IsCellVisible(row, col);
}

void CGridWindow::InvalidateClientRect(const GridRect&) {}
void CGridWindow::Invalidate() {}
void CGridWindow::ScrollBarsChanged() {}
void CGridWindow::BeforeScroll() {}

GridFontMetrics CGridWindow::MeasureFont(const GridFont& font) const {
    // No font at hand: an estimate in proportion to the height.
    GridFontMetrics m;
    // A negative height is made positive and enlarged by 8/7, rounded up: -14 gives (112 + 3) / 7
    // = 16, which yields an average width of 7 and a space of 4.
    const int h = font.height < 0 ? (-font.height * 8 + 3) / 7 : font.height;
    m.height = std::max(1, h);
    m.aveCharWidth = std::max(1, m.height * 7 / 16);
    m.spaceWidth = std::max(1, m.height / 4);
    return m;
}

GridSize CGridWindow::MeasureText(const std::string& text, const GridFont& font) const {
    const GridFontMetrics m = MeasureFont(font);
    // At height 16, "Hz" measures 2 x 7 = 14 pixels wide and 16 high.
    return {m.aveCharWidth * CodePoints(text), m.height};
}

GridSize CGridWindow::ImageSize(int) const {
    return {0, 0};
}

void CGridWindow::OnEditSelectAll() {
    grid_.Selection().SelectAllCells();
}
