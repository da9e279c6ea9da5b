#include "model/UserFiles.h"

#include "model/Globals.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Links followed before a path counts as a loop (the kernel's own limit).
constexpr int kMaxLinks = 40;

// What a path names instead of a regular file.
FileReason NotAFileReason(mode_t mode) {
    FileReason r;
    r.kind = S_ISDIR(mode)                    ? FileReason::Kind::Folder
             : S_ISFIFO(mode)                 ? FileReason::Kind::Fifo
             : S_ISCHR(mode) || S_ISBLK(mode) ? FileReason::Kind::Device
             : S_ISSOCK(mode)                 ? FileReason::Kind::Socket
                                              : FileReason::Kind::OtherKind;
    return r;
}

FileReadResult Failed(FileReadError error, FileReason reason) {
    FileReadResult r;
    r.error = error;
    r.reason = std::move(reason);
    return r;
}

FileReadResult FromErrno(FileReadError error) {
    return Failed(error, FileReason::OfErrno(errno));
}

FileReadResult NotAFile(mode_t mode) {
    return Failed(FileReadError::NotAFile, NotAFileReason(mode));
}

FileReadResult TooLarge(std::size_t maxBytes) {
    FileReason r;
    r.kind = FileReason::Kind::TooLarge;
    r.limit = maxBytes;
    return Failed(FileReadError::TooLarge, std::move(r));
}

// The Chinese for the errnos the user's files can meet: looking at a path,
// opening, reading, writing, syncing and renaming a file. The English is
// strerror's own.
struct ErrnoText {
    int error;
    const char* cn;
};
constexpr ErrnoText kErrnoTexts[] = {
    {ENOENT, "文件或文件夹不存在"},
    {EACCES, "没有权限"},
    {EPERM, "不允许此操作"},
    {EISDIR, "是文件夹"},
    {ENOTDIR, "路径中有一项不是文件夹"},
    {ENOSPC, "磁盘空间不足"},
    {EDQUOT, "超出磁盘配额"},
    {EIO, "输入/输出错误"},
    {ELOOP, "符号链接层数过多"},
    {ENAMETOOLONG, "文件名太长"},
    {EROFS, "文件系统只读"},
    {ETXTBSY, "文件正在被执行"},
    {EEXIST, "文件已存在"},
    {EBUSY, "设备或资源忙"},
    {ENXIO, "设备或地址不存在"},
    {ENODEV, "设备不存在"},
    {EFBIG, "文件太大"},
    {ENOMEM, "内存不足"},
    {EMFILE, "打开的文件太多"},
    {ENFILE, "系统打开的文件太多"},
    {ESTALE, "文件句柄已失效"},
};

std::string SystemWords(int error, bool chinese) {
    const std::string en = std::strerror(error);
    if (!chinese) return en;
    for (const ErrnoText& t : kErrnoTexts)
        if (t.error == error) return t.cn;
    // Better the system's English than nothing the user can look up.
    return "系统错误 (" + en + ")";
}

// The text of a symbolic link; false with errno set when it cannot be read.
bool ReadLink(const std::string& path, std::string& text) {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0) return false;
        if (static_cast<std::size_t>(n) < buffer.size()) {
            text.assign(buffer.data(), static_cast<std::size_t>(n));
            return true;
        }
        if (buffer.size() >= (1u << 20)) {
            errno = ENAMETOOLONG;
            return false;
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

FileReason FileReason::OfErrno(int error) {
    FileReason r;
    r.kind = Kind::System;
    r.error = error;
    return r;
}

std::string FileReason::Words(bool chinese) const {
    const auto pick = [chinese](const BiText& text) {
        return std::string(chinese ? text.cn : text.en);
    };
    switch (kind) {
    case Kind::None:
        return {};
    case Kind::System:
        return SystemWords(error, chinese);
    case Kind::Folder:
        return pick({"是文件夹，不是文件", "A folder, not a file"});
    case Kind::Fifo:
        return pick({"是命名管道 (FIFO)，不是文件", "A named pipe (FIFO), not a file"});
    case Kind::Device:
        return pick({"是设备，不是文件", "A device, not a file"});
    case Kind::Socket:
        return pick({"是套接字，不是文件", "A socket, not a file"});
    case Kind::OtherKind:
        return pick({"不是普通文件", "Not a regular file"});
    case Kind::TooLarge:
        return chinese ? "超过 " + std::to_string(limit) + " 字节，文件太大"
                       : "Larger than " + std::to_string(limit) + " bytes, too large for this file";
    case Kind::NoFolder:
        return chinese ? "文件夹 " + folder + " 不存在"
                       : "The folder " + folder + " does not exist";
    case Kind::FolderNotSynced:
        return pick({"文件已替换，但其文件夹未能写入磁盘: ",
                     "replaced, but its folder did not reach the disk: "}) +
               SystemWords(error, chinese);
    }
    return {};
}

std::string FileReason::Words() const {
    return Words(g_LanguageFlag.load() != 0);
}

FileReadResult CheckRegularFile(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return FromErrno(FileReadError::CannotOpen);
    if (!S_ISREG(st.st_mode)) return NotAFile(st.st_mode);
    return {};
}

FileReadResult ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& bytes) {
    bytes.clear();
    // Looked at before it is opened: opening a device may already do something.
    FileReadResult checked = CheckRegularFile(path);
    if (!checked.Ok()) return checked;
    // Without waiting, should a FIFO have taken the file's place meanwhile.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return FromErrno(FileReadError::CannotOpen);
    FileReadResult result;
    struct stat st {};
    if (fstat(fd, &st) != 0)
        result = FromErrno(FileReadError::CannotRead);
    else if (!S_ISREG(st.st_mode))
        result = NotAFile(st.st_mode);
    else if (static_cast<unsigned long long>(st.st_size) > maxBytes)
        result = TooLarge(maxBytes);
    // At most one byte past the limit, in case the file grows meanwhile.
    char chunk[65536];
    while (result.Ok()) {
        const std::size_t room = maxBytes + 1 - bytes.size();
        const ssize_t n = read(fd, chunk, room < sizeof chunk ? room : sizeof chunk);
        if (n > 0) {
            bytes.append(chunk, static_cast<std::size_t>(n));
            if (bytes.size() > maxBytes) result = TooLarge(maxBytes);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            result = FromErrno(FileReadError::CannotRead);
        }
    }
    close(fd);
    if (!result.Ok()) bytes.clear();
    return result;
}

std::string ParentFolder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::optional<std::string> WriteTarget(const std::string& path, std::string& why) {
    std::string target = path;
    for (int links = 0;; ++links) {
        struct stat st {};
        if (lstat(target.c_str(), &st) != 0) {
            // Not there yet: the write makes it (or says why it cannot).
            if (errno == ENOENT) return target;
            why = FileReason::OfErrno(errno).Words();
            return std::nullopt;
        }
        if (!S_ISLNK(st.st_mode)) return target;
        std::string text;
        if (links == kMaxLinks) errno = ELOOP;
        if (links == kMaxLinks || !ReadLink(target, text)) {
            why = FileReason::OfErrno(errno).Words();
            return std::nullopt;
        }
        if (text.empty() || text[0] == '/') {
            target = text;
        } else {
            const std::size_t slash = target.rfind('/');
            target =
                (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + text;
        }
    }
}

namespace {

// Whether what stands at target leaves room for a new file there: nothing,
// in a folder that exists; a regular file (its mode into *oldMode); or, looked
// at without following links, a link, which the new file replaces. False
// with why otherwise.
bool RoomFor(const std::string& target, bool followLinks, std::optional<unsigned>* oldMode,
             std::string& why) {
    struct stat st {};
    if ((followLinks ? stat(target.c_str(), &st) : lstat(target.c_str(), &st)) == 0) {
        if (S_ISREG(st.st_mode)) {
            if (oldMode) *oldMode = st.st_mode & 07777;
            return true;
        }
        if (S_ISLNK(st.st_mode)) return true;
        why = NotAFileReason(st.st_mode).Words();
        return false;
    }
    if (errno != ENOENT) {
        why = FileReason::OfErrno(errno).Words();
        return false;
    }
    const std::string folder = ParentFolder(target);
    const bool found = stat(folder.c_str(), &st) == 0;
    if (!found || !S_ISDIR(st.st_mode)) {
        FileReason reason;
        if (!found && errno == EACCES) {
            reason = FileReason::OfErrno(EACCES);
        } else {
            reason.kind = FileReason::Kind::NoFolder;
            reason.folder = folder;
        }
        why = reason.Words();
        return false;
    }
    return true;
}

// The calls a test set for every write, or none: the system's.
std::atomic<IFileWriteCalls*> g_WriteCalls{nullptr};

int CallCreate(const char* path, int flags, unsigned mode) {
    IFileWriteCalls* calls = g_WriteCalls.load();
    return calls ? calls->Create(path, flags, mode) : open(path, flags, mode);
}
ssize_t CallWrite(int fd, const void* data, size_t size) {
    IFileWriteCalls* calls = g_WriteCalls.load();
    return calls ? calls->Write(fd, data, size) : write(fd, data, size);
}
int CallSync(int fd) {
    IFileWriteCalls* calls = g_WriteCalls.load();
    return calls ? calls->Sync(fd) : fsync(fd);
}
int CallClose(int fd) {
    IFileWriteCalls* calls = g_WriteCalls.load();
    return calls ? calls->Close(fd) : close(fd);
}
int CallRename(const char* from, const char* to) {
    IFileWriteCalls* calls = g_WriteCalls.load();
    return calls ? calls->Rename(from, to) : rename(from, to);
}
int CallSyncFolder(int folder) {
    IFileWriteCalls* calls = g_WriteCalls.load();
    return calls ? calls->SyncFolder(folder) : fsync(folder);
}

// Writes all of bytes to fd: the errno it failed with, or 0.
int WriteAll(int fd, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = CallWrite(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n == 0)
            return EIO;
        else if (errno != EINTR)
            return errno;
    }
    return 0;
}

// False, with why naming the path and saying the reason.
bool WriteFailed(std::string& why, const std::string& path, const std::string& reason) {
    why = path + ": " + reason;
    return false;
}

} // namespace

std::optional<std::string> WritableTarget(const std::string& path, std::string& why) {
    std::optional<std::string> target = WriteTarget(path, why);
    if (!target || !RoomFor(*target, true, nullptr, why)) return std::nullopt;
    return target;
}

void SetFileWriteCalls(IFileWriteCalls* calls) {
    g_WriteCalls.store(calls);
}

std::optional<PreparedFile> PrepareFileWhole(const std::string& path, const std::string& bytes,
                                             std::string& why, const FileWriteOptions& options) {
    // Through a symbolic link, even one whose file is not there yet, the
    // file it names is written and the link stays; without following, the
    // new file takes the link's place.
    std::string target = path;
    if (options.followLinks) {
        std::optional<std::string> resolved = WriteTarget(path, why);
        if (!resolved) {
            WriteFailed(why, path, why);
            return std::nullopt;
        }
        target = std::move(*resolved);
    }
    std::optional<unsigned> oldMode;
    if (!RoomFor(target, options.followLinks, &oldMode, why)) {
        WriteFailed(why, path, why);
        return std::nullopt;
    }

    // Made anew, never opened through a link: nothing can send it elsewhere.
    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    int error = 0;
    for (int attempt = 0; attempt < 100 && fd < 0 && error == 0; ++attempt) {
        temp = target + ".~" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        fd = CallCreate(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        options.mode ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST) error = errno;
    }
    if (fd < 0) {
        WriteFailed(why, target, FileReason::OfErrno(error ? error : EEXIST).Words());
        return std::nullopt;
    }

    // An exact mode is set whatever the umask; an old file's mode is kept
    // where the file system can keep it (a FAT stick cannot).
    if (options.mode)
        error = fchmod(fd, *options.mode) == 0 ? 0 : errno;
    else if (oldMode)
        (void)fchmod(fd, *oldMode);
    if (error == 0) error = WriteAll(fd, bytes);
    if (error == 0) error = CallSync(fd) == 0 ? 0 : errno;
    const int closed = CallClose(fd) == 0 ? 0 : errno;
    if (error == 0) error = closed;
    if (error != 0) {
        unlink(temp.c_str());
        WriteFailed(why, target, FileReason::OfErrno(error).Words());
        return std::nullopt;
    }
    return PreparedFile(std::move(temp), std::move(target));
}

PreparedFile::~PreparedFile() {
    if (!temp_.empty()) unlink(temp_.c_str());
}

bool PreparedFile::PutInPlace(std::string& why) {
    const std::string temp = std::exchange(temp_, std::string());
    const int error = CallRename(temp.c_str(), target_.c_str()) == 0 ? 0 : errno;
    if (error == 0) return true;
    unlink(temp.c_str());
    return WriteFailed(why, target_, FileReason::OfErrno(error).Words());
}

bool PreparedFile::SyncFolder(std::string& why) {
    // The rename reaches the disk with its folder. A folder this user may not
    // read cannot be synced, and some file systems sync no folder (EINVAL).
    const int folder = open(ParentFolder(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return true;
    const int error = CallSyncFolder(folder) == 0 ? 0 : errno;
    close(folder);
    if (error != 0 && error != EINVAL) {
        FileReason reason = FileReason::OfErrno(error);
        reason.kind = FileReason::Kind::FolderNotSynced;
        return WriteFailed(why, target_, reason.Words());
    }
    return true;
}

bool ReplaceFileWhole(const std::string& path, const std::string& bytes, std::string& why,
                      const FileWriteOptions& options) {
    std::optional<PreparedFile> prepared = PrepareFileWhole(path, bytes, why, options);
    return prepared && prepared->PutInPlace(why) && prepared->SyncFolder(why);
}
