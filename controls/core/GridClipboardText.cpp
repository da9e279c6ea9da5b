/*
 * Turns the selection into tab- and line-separated text and writes such text back into the cells.
 * Cut and Paste wrap every cell they change in GRIDN_BEGIN_EDIT and GRIDN_END_EDIT notices to the
 * parent, mark it modified, and invalidate the window once at the end.
 */
#include "controls/core/GridClipboardText.h"

#include "controls/core/GridCore.h"

#include <map>
#include <vector>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string Trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// The fields of a pasted line: runs of TAB and comma separate them, so no
// field is empty.
std::vector<std::string> PasteFields(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == '\t' || line[i] == ','))
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != '\t' && line[i] != ',')
            ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

} // namespace

std::optional<std::string> GridClipboardText::Copy(const CGridCore& grid) {
    const CellRange range = grid.Selection().GetSelectionBounds();
    if (!grid.IsValid(range)) return std::nullopt;
    std::string out;
    for (int r = range.minRow; r <= range.maxRow; ++r) {
        for (int c = range.minCol; c <= range.maxCol; ++c) {
            if (grid.Cells().GetItemState(r, c) & CELLSTATE_SELECTED) {
                const std::string text = grid.GetItemText(r, c);
                out += text.empty() ? std::string(" ") : text;
            }
            // Tabs and line feeds are written for every position in the bounds, selected or not,
            // so fields keep their columns: a 2x2 bound with only (0,0) "a" and an empty (1,1)
            // selected gives "a\t\n\t " and then the NUL.
            if (c != range.maxCol) out += '\t';
        }
        if (r != range.maxRow) out += '\n';
    }
    out += '\0';
    return out;
}

bool GridClipboardText::Cut(CGridCore& grid) {
    if (!grid.IsEditable()) return false;
    // Iterates a copy, because emptying a selected cell drops its key from the selection's map.
    const std::map<uint32_t, CellId> selected = grid.Selection().SelectedCells();
    for (const auto& [key, cell] : selected) {
        if (!grid.IsCellEditable(cell.row, cell.col)) continue;
        grid.Window().SendMessageToParent(cell.row, cell.col, GRIDN_BEGIN_EDIT);
        grid.Cells().EmptyCell(grid.Cells().GetCell(cell.row, cell.col), cell.row, cell.col);
        grid.Cells().SetModified(true, cell.row, cell.col);
        grid.Window().SendMessageToParent(cell.row, cell.col, GRIDN_END_EDIT);
    }
    grid.Window().Invalidate();
    return true;
}

bool GridClipboardText::Paste(CGridCore& grid, int row, int col, const std::string& block) {
    if (!grid.IsValid(row, col) || !grid.IsCellEditable(row, col)) return false;
    // The text ends at its first NUL, or with the block when it has none.
    const std::string text = block.substr(0, block.find('\0'));
    size_t at = 0;
    for (int line = 0;; ++line) {
        const size_t lf = text.find('\n', at);
        std::string part = text.substr(at, lf == std::string::npos ? std::string::npos : lf - at);
        // An empty line between two LFs becomes one blank field, which trims to an empty text and
        // so clears the cell; without it the line would give no fields and leave its row alone. An
        // empty remainder after the last LF gives nothing.
        if (part.empty() && lf != std::string::npos) part = " ";
        const std::vector<std::string> fields = PasteFields(part);
        for (size_t j = 0; j < fields.size(); ++j) {
            const int r = row + line;
            const int c = col + static_cast<int>(j);
            // A read-only cell keeps its text; the next field goes one further on.
            if (!grid.IsValid(r, c) || (grid.Cells().GetItemState(r, c) & CELLSTATE_READONLY))
                continue;
            grid.Window().SendMessageToParent(r, c, GRIDN_BEGIN_EDIT);
            // Trimming also strips the CR left by CRLF line ends. Fields map to columns by
            // position and a run of separators counts once, so "a,,b" puts b one column after a.
            grid.SetItemText(r, c, Trimmed(fields[j]));
            grid.Cells().SetModified(true, r, c);
            grid.Window().SendMessageToParent(r, c, GRIDN_END_EDIT);
            grid.Cells().SetItemState(r, c, grid.Cells().GetItemState(r, c) & ~CELLSTATE_SELECTED);
        }
        if (lf == std::string::npos) break;
        at = lf + 1;
    }
    grid.Window().Invalidate();
    return true;
}
