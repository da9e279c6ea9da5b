#include "controls/core/GridTextFile.h"

#include "controls/core/GridCore.h"

#include <fstream>

GridFileResult WriteGridTextFile(const CGridCore& grid, const std::string& path) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return GridFileResult::OpenFailed;
    auto line = [&](int r) {
        for (int c = 0; c < grid.GetColumnCount(); ++c)
            file << grid.GetItemText(r, c) << (c < grid.GetColumnCount() - 1 ? "," : "\r\n");
    };
    if (grid.GetColumnCount() > 0) {
        line(0);
        for (int r = 1; r < grid.GetRowCount(); ++r)
            line(r);
    }
    file.close();
    return file ? GridFileResult::Ok : GridFileResult::IoFailed;
}

std::vector<std::string> SplitCsvLine(std::string line, bool endedByLineFeed) {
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
    std::ifstream file(path, std::ios::binary);
    if (!file) return GridFileResult::OpenFailed;
    grid.DeleteAllItems();
    // Whole lines, however long: a row comes back as one row.
    std::string line;
    auto next = [&](std::vector<std::string>& fields) {
        if (!std::getline(file, line)) return false;
        fields = SplitCsvLine(line, !file.eof());
        return true;
    };
    std::vector<std::string> fields;
    if (next(fields)) {
        for (const std::string& heading : fields)
            grid.InsertColumn(heading, dt::kCenter | dt::kVCenter | dt::kSingleLine);
        while (next(fields)) {
            const int row = grid.InsertRow(fields[0]);
            for (size_t j = 1; j < fields.size() && static_cast<int>(j) < grid.GetColumnCount();
                 ++j)
                grid.SetItemText(row, static_cast<int>(j), fields[j]);
        }
    }
    if (file.bad()) return GridFileResult::IoFailed;
    grid.Sizes().AutoSizeColumns();
    return GridFileResult::Ok;
}
