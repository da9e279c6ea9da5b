#include "link/NoteFile.h"

#include "link/BacklogNote.h"
#include "model/Globals.h"
#include "model/UserFiles.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A level of the note's folder that is something else.
const BiText kNotAFolderText{"此处是一个文件，应为文件夹",
                             "a file stands where a folder should be"};

// The calls a test set for every read of a note, or none: the system's.
std::atomic<INoteReadCalls*> g_NoteReadCalls{nullptr};

int OpenNoteFile(const char* path, int flags) {
    INoteReadCalls* calls = g_NoteReadCalls.load();
    return calls ? calls->Open(path, flags) : open(path, flags);
}

ssize_t ReadNoteFile(int fd, void* buffer, size_t size) {
    INoteReadCalls* calls = g_NoteReadCalls.load();
    return calls ? calls->Read(fd, buffer, size) : read(fd, buffer, size);
}

void Say(std::string* why, const std::string& text) {
    if (why) *why = text;
}

// Why a note is not taken, in the language the program shows.
const BiText kLinkNotNoteText{"是链接，不是本程序的记录", "a link, not a note of this program"};
const BiText kCannotReadText{"无法读取: ", "cannot be read: "};
const BiText kNotRegularText{"不是普通文件", "not a regular file"};
const BiText kNotNoteText{"不是本程序的记录", "not a note of this program"};
const BiText kSetAsideText{"；已移到 ", "; set aside as "};
const BiText kRemovedText{"；已删除", "; removed"};
const BiText kNotSetAsideText{"；无法移开 (", "; it could not be set aside ("};

// Renames a note that is not taken out of the way, so that the next start
// does not meet it again; someone may want to look at it.
std::string SetAside(const std::string& path, const std::string& reason) {
    const std::string aside = path + ".bad";
    if (rename(path.c_str(), aside.c_str()) == 0)
        return path + ": " + reason + kSetAsideText.Pick() + aside;
    const std::string failed = FileReason::OfErrno(errno).Words();
    if (unlink(path.c_str()) == 0) return path + ": " + reason + kRemovedText.Pick();
    return path + ": " + reason + kNotSetAsideText.Pick() + failed + ")";
}

} // namespace

std::string NotePath(const std::string& folder, int place) {
    const std::string base = folder + "/" + kNoteFileName;
    return place <= 1 ? base : base + "-" + std::to_string(place);
}

bool MakeNoteFolders(const std::string& folder) {
    // Every level from the first after the root, as mkdir -p does.
    for (size_t at = 1; at <= folder.size(); ++at) {
        if (at < folder.size() && folder[at] != '/') continue;
        const std::string part = folder.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string FolderNotMadeReason(const std::string& folder, int error) {
    // A level that is there but is no folder (a file, where the user's
    // state folder should be) is named, not hidden behind mkdir's words.
    for (size_t at = 1; at <= folder.size(); ++at) {
        if (at < folder.size() && folder[at] != '/') continue;
        const std::string part = folder.substr(0, at);
        struct stat st {};
        if (stat(part.c_str(), &st) != 0) break;
        if (!S_ISDIR(st.st_mode)) return part + ": " + kNotAFolderText.Pick();
    }
    return folder + ": " + FileReason::OfErrno(error).Words();
}

std::optional<PreparedFile> PrepareNote(const NotePlace& place, const std::string& bytes,
                                        std::string* why) {
    if (!MakeNoteFolders(place.folder)) {
        Say(why, FolderNotMadeReason(place.folder, errno));
        return std::nullopt;
    }
    // The program's own file, private: a link at its place is replaced, not
    // written through, and whatever mode an old note had, the new one is 0600.
    FileWriteOptions options;
    options.followLinks = false;
    options.mode = 0600;
    std::string reason;
    std::optional<PreparedFile> prepared = PrepareFileWhole(place.path, bytes, reason, options);
    if (!prepared) Say(why, reason); // it names the file
    return prepared;
}

void RemoveNote(const NotePlace& place) {
    unlink(place.path.c_str());
}

NoteRead ReadNote(const std::string& path, BacklogNote* note, std::string* why) {
    // Only a regular file, opened without waiting on anything else.
    const int fd =
        OpenNoteFile(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT) return NoteRead::None;
        // The program never leaves a link there: whatever it names is not its note.
        struct stat st {};
        if (error == ELOOP && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            Say(why, SetAside(path, kLinkNotNoteText.Pick()));
            return NoteRead::SetAside;
        }
        // A note this user cannot read (mode 000, another user's): not taken,
        // and not met again.
        Say(why, SetAside(path, kCannotReadText.Pick() + FileReason::OfErrno(error).Words()));
        return NoteRead::Unreadable;
    }
    struct stat st {};
    std::string bytes;
    int readError = fstat(fd, &st) == 0 ? 0 : errno;
    const bool regular = readError == 0 && S_ISREG(st.st_mode);
    if (regular) {
        char buf[8192];
        for (;;) {
            const ssize_t n = ReadNoteFile(fd, buf, sizeof buf);
            if (n > 0) {
                bytes.append(buf, static_cast<size_t>(n));
                if (bytes.size() > kLongestNote) break;
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                if (n < 0) readError = errno;
                break;
            }
        }
    }
    close(fd);
    if (readError != 0) {
        Say(why, SetAside(path, kCannotReadText.Pick() + FileReason::OfErrno(readError).Words()));
        return NoteRead::Unreadable;
    }
    if (!regular) {
        Say(why, SetAside(path, kNotRegularText.Pick()));
        return NoteRead::SetAside;
    }
    if (DecodeBacklogNote(bytes, note)) return NoteRead::Taken;
    Say(why, SetAside(path, kNotNoteText.Pick()));
    return NoteRead::SetAside;
}

void SetNoteReadCalls(INoteReadCalls* calls) {
    g_NoteReadCalls.store(calls);
}
