// Files the user names: preset and update files, the output map, help files.
//
// Reading takes only a regular file and opens it without waiting, so that a
// FIFO chosen by mistake cannot hold the program in open() until some other
// process writes to it, a device such as /dev/zero is not read without end,
// and a folder is refused with words rather than a failed read.
//
// Writing goes through a symbolic link to the file it names: the program
// replaces that file and the link stays a link.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

enum class FileReadError {
    None,
    CannotOpen, // not there, or not allowed
    NotAFile,   // a folder, a FIFO, a device or a socket
    TooLarge,
    CannotRead,
};

struct FileReadResult {
    FileReadError error = FileReadError::None;
    std::string why; // the system's words, or what the path names instead of a file
    bool Ok() const { return error == FileReadError::None; }
};

// The whole regular file at path (after its links) into bytes, at most
// maxBytes of it; anything else is refused at once and leaves bytes empty.
FileReadResult ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& bytes);

// Whether path names a regular file (after its links), without opening it:
// for a file handed to another program.
FileReadResult CheckRegularFile(const std::string& path);

// Where a file written at path lands: path itself, or the file its symbolic
// link names (followed link by link, a relative link from its own folder),
// whether that file exists yet or not. nullopt, with why, when the links go
// round in a loop or path cannot be looked at.
std::optional<std::string> WriteTarget(const std::string& path, std::string& why);

// Where a file written at path lands (WriteTarget), once nothing stands in the
// way of writing it there: links that go round, a name that is no regular
// file (a FIFO would hold the write in open(), a folder or a device is no
// place for it), a folder that does not exist. nullopt with why otherwise.
std::optional<std::string> WritableTarget(const std::string& path, std::string& why);

// Writes bytes as the whole file at path (WritableTarget: through its links):
// next to it and renamed over it once on the disk, so that a failed write (a
// full disk, a pulled USB stick, a kill) leaves the old file as it was. A new
// file gets mode (less the umask), a replaced one keeps its own. False with
// why when it could not.
bool ReplaceFileWhole(const std::string& path, const std::string& bytes, std::string& why,
                      unsigned mode = 0666);

// The folder a path's last name lies in ("." for a bare name).
std::string ParentFolder(const std::string& path);
