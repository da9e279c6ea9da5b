// Files the user names: preset and update files, the output map, help files.
//
// Reading takes only a regular file and opens it without waiting, so that a
// FIFO chosen by mistake cannot hold the program in open() until some other
// process writes to it, a device such as /dev/zero is not read without end,
// and a folder is refused with words rather than a failed read.
//
// Writing goes through a symbolic link to the file it names: the program
// replaces that file and the link stays a link (unless told not to follow).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include <sys/types.h>

enum class FileReadError {
    None,
    CannotOpen, // not there, or not allowed
    NotAFile,   // a folder, a FIFO, a device or a socket
    TooLarge,
    CannotRead,
};

// Why a file was refused or could not be read or written, as the program
// knows it: what the name stands for instead of a regular file, or the
// system's errno. Its words are made in one place (Words), in either
// language, so that a refusal speaks the language the program shows.
struct FileReason {
    enum class Kind {
        None,
        System, // error: the system's errno
        // What stands where a regular file was asked for.
        Folder,
        Fifo,
        Device,
        Socket,
        OtherKind,
        TooLarge,        // limit: the most bytes taken
        NoFolder,        // folder: where the file would go, and is not there
        FolderNotSynced, // error: the file is replaced, its folder's sync failed
    };
    Kind kind = Kind::None;
    int error = 0;
    std::size_t limit = 0;
    std::string folder;

    // The system's errno as a reason.
    static FileReason OfErrno(int error);

    // In English (the system's errno as strerror words it, byte for byte) or
    // in Chinese (an errno without words of its own: "系统错误" and
    // strerror's words); without an argument, in the language shown
    // (g_LanguageFlag).
    std::string Words(bool chinese) const;
    std::string Words() const;
};

struct FileReadResult {
    FileReadError error = FileReadError::None;
    FileReason reason;
    bool Ok() const { return error == FileReadError::None; }
    // The reason in the language shown.
    std::string Why() const { return reason.Words(); }
};

// The whole regular file at path (after its links) into bytes, at most
// maxBytes of it; anything else is refused at once and leaves bytes empty.
FileReadResult ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& bytes);

// Whether path names a regular file (after its links), without opening it:
// for a file handed to another program.
FileReadResult CheckRegularFile(const std::string& path);

// Where a file written at path lands: path itself, or the file its symbolic
// link names (followed link by link, a relative link from its own folder),
// whether that file exists yet or not. nullopt, with why (FileReason's words
// in the language shown, as for every why below), when the links go round in
// a loop or path cannot be looked at.
std::optional<std::string> WriteTarget(const std::string& path, std::string& why);

// Where a file written at path lands (WriteTarget), once nothing stands in the
// way of writing it there: links that go round, a name that is no regular
// file (a FIFO would hold the write in open(), a folder or a device is no
// place for it), a folder that does not exist. nullopt with why otherwise.
std::optional<std::string> WritableTarget(const std::string& path, std::string& why);

// How ReplaceFileWhole treats the name it writes and the new file's mode.
struct FileWriteOptions {
    // A symbolic link at path: followed to the file it names, which is
    // written while the link stays (the user's files); or, when false,
    // replaced by the new file itself, a dangling link too, and never
    // written through (the program's own files, which a link planted there
    // must not send elsewhere).
    bool followLinks = true;
    // The new file's mode, exactly (neither the umask nor an old file's mode
    // changes it). Unset: a new file gets 0666 less the umask and a replaced
    // one keeps its own.
    std::optional<unsigned> mode;
};

// Writes bytes as the whole file at path: into a new file beside it, synced
// to the disk, renamed over it and its folder synced, so that a failed write
// (a full disk, a pulled USB stick, a kill) leaves the old file as it was.
// Every file the program writes goes through here. A name that cannot take
// the file (WritableTarget, or without following links: a folder, a FIFO or
// a device at path, or no folder) is refused before anything is written.
// False with why, which names the path and gives the reason, when it could
// not; no temporary file is left behind.
bool ReplaceFileWhole(const std::string& path, const std::string& bytes, std::string& why,
                      const FileWriteOptions& options = {});

// ReplaceFileWhole in two parts, for a writer that decides only once the
// bytes are on the disk whether they are still to take the file's place: the
// new file beside it, written and synced (PrepareFileWhole), then put in place
// and its folder synced, or removed unused. Moved, never copied.
class PreparedFile {
public:
    PreparedFile(std::string temp, std::string target)
        : temp_(std::move(temp)), target_(std::move(target)) {}
    PreparedFile(PreparedFile&& other) noexcept
        : temp_(std::exchange(other.temp_, std::string())), target_(std::move(other.target_)) {}
    PreparedFile& operator=(PreparedFile&&) = delete;
    PreparedFile(const PreparedFile&) = delete;
    PreparedFile& operator=(const PreparedFile&) = delete;
    // Removes the new file unless it was put in place.
    ~PreparedFile();

    // Renamed over its place; false with why (the new file removed).
    bool PutInPlace(std::string& why);
    // Once in place: its folder synced, so that the rename reaches the disk;
    // false with why.
    bool SyncFolder(std::string& why);

private:
    std::string temp_; // "" once in place or removed
    std::string target_;
};
std::optional<PreparedFile> PrepareFileWhole(const std::string& path, const std::string& bytes,
                                             std::string& why,
                                             const FileWriteOptions& options = {});

// The system's calls a write of a file whole makes, in their order: the new
// file made beside its place (open with O_CREAT | O_EXCL), written, synced,
// closed (where a network file system hands over the last of the data, as
// there is no buffer of the program's own to flush: it may report what
// could not be stored), renamed over its place, and its folder synced. Each
// answers as its system call does (-1 with errno). The program makes the
// system's own; a test sets calls that answer as a failing, full or hanging
// disk would (tests/model/FileFaults.h), once, for the rest of its run.
class IFileWriteCalls {
public:
    virtual ~IFileWriteCalls() = default;
    virtual int Create(const char* path, int flags, unsigned mode) = 0;
    virtual ssize_t Write(int fd, const void* data, std::size_t size) = 0;
    virtual int Sync(int fd) = 0;
    virtual int Close(int fd) = 0;
    virtual int Rename(const char* from, const char* to) = 0;
    virtual int SyncFolder(int folder) = 0;
};
// The calls every write of a file whole makes from then on, on whichever
// thread writes (nullptr: the system's own). They are not freed.
void SetFileWriteCalls(IFileWriteCalls* calls);

// The folder a path's last name lies in ("." for a bare name).
std::string ParentFolder(const std::string& path);
