#include "model/UserFiles.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Links followed before a path counts as a loop (the kernel's own limit).
constexpr int kMaxLinks = 40;

FileReadResult Failed(FileReadError error, std::string why) {
    FileReadResult r;
    r.error = error;
    r.why = std::move(why);
    return r;
}

FileReadResult FromErrno(FileReadError error) {
    return Failed(error, std::strerror(errno));
}

// What a path names instead of a regular file, in words.
FileReadResult NotAFile(mode_t mode) {
    const char* what = "Not a regular file";
    if (S_ISDIR(mode))
        what = "A folder, not a file";
    else if (S_ISFIFO(mode))
        what = "A named pipe (FIFO), not a file";
    else if (S_ISCHR(mode) || S_ISBLK(mode))
        what = "A device, not a file";
    else if (S_ISSOCK(mode))
        what = "A socket, not a file";
    return Failed(FileReadError::NotAFile, what);
}

FileReadResult TooLarge(std::size_t maxBytes) {
    return Failed(FileReadError::TooLarge,
                  "Larger than " + std::to_string(maxBytes) + " bytes, too large for this file");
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
            why = std::strerror(errno);
            return std::nullopt;
        }
        if (!S_ISLNK(st.st_mode)) return target;
        std::string text;
        if (links == kMaxLinks) errno = ELOOP;
        if (links == kMaxLinks || !ReadLink(target, text)) {
            why = std::strerror(errno);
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

std::optional<std::string> WritableTarget(const std::string& path, std::string& why) {
    std::optional<std::string> target = WriteTarget(path, why);
    if (!target) return std::nullopt;
    struct stat st {};
    if (stat(target->c_str(), &st) == 0) {
        if (S_ISREG(st.st_mode)) return target;
        why = NotAFile(st.st_mode).why;
        return std::nullopt;
    }
    if (errno != ENOENT) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    const std::string folder = ParentFolder(*target);
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        why = errno == EACCES ? std::strerror(errno) : "The folder " + folder + " does not exist";
        return std::nullopt;
    }
    return target;
}

bool ReplaceFileWhole(const std::string& path, const std::string& bytes, std::string& why,
                      unsigned mode) {
    // Through a symbolic link, even one whose file is not there yet, the
    // file it names is written and the link stays.
    const std::optional<std::string> resolved = WritableTarget(path, why);
    if (!resolved) return false;
    const std::string& target = *resolved;
    struct stat st {};
    const bool exists = stat(target.c_str(), &st) == 0;

    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = target + ".~" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    if (exists) (void)fchmod(fd, st.st_mode & 07777);

    bool ok = true;
    for (size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            ok = false;
    }
    ok = ok && fsync(fd) == 0;
    if (!ok) why = std::strerror(errno);
    if (close(fd) != 0 && ok) {
        ok = false;
        why = std::strerror(errno);
    }
    if (ok && rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        why = std::strerror(errno);
    }
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    // The rename reaches the disk with its folder.
    const int folder = open(ParentFolder(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)fsync(folder);
        close(folder);
    }
    return true;
}
