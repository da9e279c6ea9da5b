// The grid's selection as clipboard text and clipboard text into the grid:
// tab-separated fields, one line per row.
#pragma once

#include <optional>
#include <string>

class CGridCore;

struct GridClipboardText {
    // The selection as clipboard bytes: one line per row of its bounds
    // (joined by LF), one field per column (joined by TAB); a selected cell
    // gives its text (a space when empty), an unselected one nothing; a NUL
    // ends it. Nothing for no valid selection.
    static std::optional<std::string> Copy(const CGridCore& grid);
    // Empties the editable selected cells; false when the grid is not editable.
    static bool Cut(CGridCore& grid);
    // Writes a clipboard block (read up to its first NUL and never beyond its
    // size) from the cell on; read-only cells are skipped and keep their
    // place. False when the first cell is not valid or not editable.
    static bool Paste(CGridCore& grid, int row, int col, const std::string& block);
};
