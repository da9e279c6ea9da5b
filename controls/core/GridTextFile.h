// The grid's comma-separated text files: one line per row, the cell texts
// joined by commas, lines ended by CR LF.
#pragma once

#include <string>
#include <vector>

class CGridCore;

// Why a text file could not be read.
enum class GridFileResult { Ok, OpenFailed, IoFailed };

// Writes the grid's texts as the whole file at path (ReplaceFileWhole: a
// failed write keeps the old file); false with why when it could not.
bool WriteGridTextFile(const CGridCore& grid, const std::string& path, std::string& why);
// Rebuilds the grid from such a file: the first line gives the columns
// (row 0), each further line a row; columns sized to their contents.
GridFileResult ReadGridTextFile(CGridCore& grid, const std::string& path);
// A line's fields: split at commas; a trailing CR is not part of it; a
// text that ends right after a comma without a line feed has no empty
// last field.
std::vector<std::string> SplitCsvLine(std::string line, bool endedByLineFeed);
