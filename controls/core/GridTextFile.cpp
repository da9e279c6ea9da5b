/*
 * Writes and reads the grid as lines of comma-separated cell texts. Writing builds the whole text
 * in memory and hands it to a whole-file replace. Reading loads the whole file under a size cap,
 * clears the grid, makes the first line into columns and each further line into a row, then sizes
 * the columns to their contents.
 */
#include "controls/core/GridTextFile.h"

#include "controls/core/GridCore.h"
#include "model/UserFiles.h"

#include <string>

namespace {

// A grid file is text of a few rows; a larger file is not one.
constexpr size_t kMaxGridFileBytes = 64u << 20;

} // namespace

bool WriteGridTextFile(const CGridCore& grid, const std::string& path, std::string& why) {
    std::string text;
    auto line = [&](int r) {
        for (int c = 0; c < grid.GetColumnCount(); ++c)
            text += grid.GetItemText(r, c) + (c < grid.GetColumnCount() - 1 ? "," : "\r\n");
    };
    // With no columns the text stays empty, and the file is still replaced with it.
    if (grid.GetColumnCount() > 0) {
        line(0);
        for (int r = 1; r < grid.GetRowCount(); ++r)
            line(r);
    }
    // A FIFO, a folder or a device at path is refused before anything is written.
    return ReplaceFileWhole(path, text, why);
}

std::vector<std::string> SplitCsvLine(std::string line, bool endedByLineFeed) {
    // With endedByLineFeed false, "a,b," splits into "a", "b", "" and the empty last field is
    // dropped; with it true all three are kept.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields;
    size_t at = 0;
    for (;;) {
        const size_t comma = line.find(',', at);
        if (comma == std::string::npos) {
            fields.push_back(line.substr(at));
            break;
        }
        fields.push_back(line.substr(at, comma - at));
        at = comma + 1;
    }
    if (!endedByLineFeed && fields.size() > 1 && fields.back().empty()) fields.pop_back();
    return fields;
}

GridFileResult ReadGridTextFile(CGridCore& grid, const std::string& path) {
    std::string text;
    const FileReadResult read = ReadRegularFile(path, kMaxGridFileBytes, text);
    // A failed read leaves the grid untouched; it is cleared only after a successful read.
    if (read.error == FileReadError::CannotRead) return GridFileResult::IoFailed;
    if (!read.Ok()) return GridFileResult::OpenFailed;
    grid.DeleteAllItems();
    // Whole lines, however long: a row comes back as one row.
    size_t at = 0;
    auto next = [&](std::vector<std::string>& fields) {
        // A text that ends in a line feed gives no empty last row, because at then reaches the
        // end.
        if (at >= text.size()) return false;
        const size_t end = text.find('\n', at);
        const bool ended = end != std::string::npos;
        fields = SplitCsvLine(text.substr(at, (ended ? end : text.size()) - at), ended);
        at = ended ? end + 1 : text.size();
        return true;
    };
    std::vector<std::string> fields;
    if (next(fields)) {
        for (const std::string& heading : fields)
            grid.InsertColumn(heading, dt::kCenter | dt::kVCenter | dt::kSingleLine);
        while (next(fields)) {
            // The first field fills the new row's first cell, and fields beyond the column count
            // are dropped; SplitCsvLine always returns at least one field, so fields[0] exists.
            const int row = grid.InsertRow(fields[0]);
            for (size_t j = 1; j < fields.size() && static_cast<int>(j) < grid.GetColumnCount();
                 ++j)
                grid.SetItemText(row, static_cast<int>(j), fields[j]);
        }
    }
    grid.Sizes().AutoSizeColumns();
    return GridFileResult::Ok;
}
