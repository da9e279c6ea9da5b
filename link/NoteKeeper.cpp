#include "link/NoteKeeper.h"

#include "link/NoteFile.h"
#include "model/Globals.h"
#include "model/UserFiles.h"

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const BiText kNoStateHomeText{
    "没有保存程序状态的文件夹（XDG_STATE_HOME 和 HOME "
    "都没有指定文件夹），无法保存未完成传输的记录。",
    "There is no folder for the program's state (neither XDG_STATE_HOME nor HOME names one): no "
    "note of unfinished work can be kept."};
// Above the lines of notes not taken.
const BiText kNotTakenText{"未完成传输的记录无法使用：",
                           "The note of unfinished work could not be used:"};
// What the start says of the places, in the language the program shows.
const BiText kALinkText{"是链接", "a link"};
const BiText kAFolderText{"是文件夹", "a folder"};
const BiText kPlaceNotRegularText{"不是普通文件", "not a regular file"};
const BiText kNoNoteKeptText{"；不保存未完成传输的记录", "; no note of unfinished work is kept"};
const BiText kNotLockText{"，不是本程序的锁文件；", ", not a lock file of this program; "};
const BiText kTheNoteText{"记录 ", "the note "};
const BiText kLeftThereText{" 留在原处，未被采用", " is left there, not taken"};
const BiText kPlaceUnusedText{"该位置不使用", "its place is not used"};
const BiText kEveryPlaceHeldText{
    ": 记录的每个位置都被正在运行的副本占用；本副本不保存未完成传输的记录",
    ": every place for a note is held by a running copy; this copy keeps no note of unfinished "
    "work"};

std::string LockPath(const std::string& folder, int place) {
    return NotePath(folder, place) + ".lock";
}

bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// What a place's lock file is, as the attempt to lock it found.
struct Lock {
    enum State { Missing, Held, Unusable, Locked } state = Missing;
    int fd = -1;
    std::string why; // Unusable: what the file is
};

std::string WhatIsThere(const std::string& path, int error) {
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) return kALinkText.Pick();
        if (S_ISDIR(st.st_mode)) return kAFolderText.Pick();
        if (!S_ISREG(st.st_mode)) return kPlaceNotRegularText.Pick();
    }
    return FileReason::OfErrno(error).Words();
}

// Opens and locks a lock file, never through a link nor waiting on a pipe;
// create: made when missing. A file removed or replaced between its open and
// its lock (a copy that ended meanwhile) is opened again.
Lock LockPlace(const std::string& path, bool create) {
    Lock lock;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd =
            open(path.c_str(),
                 O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (create ? O_CREAT : 0), 0600);
        if (fd < 0) {
            if (errno == ENOENT) return lock;
            lock.state = Lock::Unusable;
            lock.why = WhatIsThere(path, errno);
            return lock;
        }
        struct stat opened {};
        if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            close(fd);
            lock.state = Lock::Unusable;
            lock.why = WhatIsThere(path, errno);
            return lock;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd); // a running copy's place
            lock.state = Lock::Held;
            return lock;
        }
        struct stat now {};
        if (lstat(path.c_str(), &now) == 0 && now.st_dev == opened.st_dev &&
            now.st_ino == opened.st_ino) {
            lock.state = Lock::Locked;
            lock.fd = fd;
            return lock;
        }
        close(fd);
    }
    lock.state = Lock::Held;
    return lock;
}

// Each line a sentence, ended as one.
void AddLine(std::string* said, const std::string& line) {
    if (!said->empty()) *said += '\n';
    *said += AsSentence(line);
}

// What a write the end did not wait for left beside a note: its temporary
// files ("NAME.~PID-N").
void RemoveHalfWritten(const std::string& folder, const std::string& note) {
    const std::string prefix = note.substr(note.rfind('/') + 1) + ".~";
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(path.c_str());
    }
    closedir(dir);
}

} // namespace

CNoteKeeper::CNoteKeeper(CNoteWriter::SettledCall settled, CNoteWriter::FailedCall failed)
    : settled_(std::move(settled)), failed_(std::move(failed)) {}

CNoteKeeper::~CNoteKeeper() {
    if (!stopped_) Stop(-1);
}

void CNoteKeeper::SetFolder(std::string folder, bool noHome) {
    folder_ = std::move(folder);
    noHome_ = noHome && folder_.empty();
}

std::string CNoteKeeper::Path() const {
    return writer_ ? NotePath(folder_, place_) : std::string();
}

void CNoteKeeper::Hold(int place, int lock) {
    place_ = place;
    lock_ = lock;
    RemoveHalfWritten(folder_, NotePath(folder_, place));
    writer_ = std::make_unique<CNoteWriter>(NotePlace{folder_, NotePath(folder_, place)}, settled_,
                                            failed_);
}

bool CNoteKeeper::Claim(std::string* said, std::string* notTaken, bool late) {
    if (!MakeNoteFolders(folder_)) {
        if (!late) AddLine(said, FolderNotMadeReason(folder_, errno) + kNoNoteKeptText.Pick());
        return false;
    }
    // A place whose lock no running copy holds is free (an ended copy's
    // lock went with it). A free place with a note is an ended copy's note:
    // a start takes it; else the first free place.
    std::vector<int> free;
    for (int k = 1; k <= kNotePlaces; ++k) {
        const std::string note = NotePath(folder_, k);
        const bool hasNote = Exists(note);
        if (late && hasNote) continue;
        const Lock lock = LockPlace(LockPath(folder_, k), hasNote);
        switch (lock.state) {
        case Lock::Unusable:
            if (!late)
                AddLine(hasNote ? notTaken : said,
                        LockPath(folder_, k) + ": " + lock.why + kNotLockText.Pick() +
                            (hasNote ? kTheNoteText.Pick() + note + kLeftThereText.Pick()
                                     : kPlaceUnusedText.Pick()));
            continue;
        case Lock::Held:
            continue;
        case Lock::Missing:
            free.push_back(k);
            continue;
        case Lock::Locked:
            break;
        }
        if (hasNote) {
            Hold(k, lock.fd);
            return true;
        }
        // An ended copy's lock file without a note: removed while locked, so
        // that no copy locks the file on its way out.
        unlink(LockPath(folder_, k).c_str());
        close(lock.fd);
        free.push_back(k);
    }
    // Locked again: a copy that started meanwhile may have taken one. A
    // folder this user cannot write in says why.
    std::string cannot;
    for (int k : free) {
        const Lock lock = LockPlace(LockPath(folder_, k), true);
        if (lock.state == Lock::Locked) {
            Hold(k, lock.fd);
            return true;
        }
        if (lock.state == Lock::Unusable && cannot.empty()) cannot = lock.why;
    }
    if (late) return false;
    if (!cannot.empty())
        AddLine(said, folder_ + ": " + cannot + kNoNoteKeptText.Pick());
    else
        AddLine(said, folder_ + kEveryPlaceHeldText.Pick());
    return false;
}

bool CNoteKeeper::ClaimLate() {
    if (writer_) return true;
    if (!started_ || stopped_ || folder_.empty()) return false;
    std::string said, notTaken;
    return Claim(&said, &notTaken, true);
}

CNoteKeeper::Found CNoteKeeper::Start() {
    Found found;
    if (started_) return found;
    started_ = true;
    if (folder_.empty()) {
        if (noHome_) found.said = kNoStateHomeText.Pick();
        return found;
    }
    std::string notTaken;
    // Each line as it is true: the heading only over notes not taken.
    const auto say = [&found, &notTaken] {
        if (!notTaken.empty()) AddLine(&found.said, kNotTakenText.Pick() + ("\n" + notTaken));
    };
    if (!Claim(&found.said, &notTaken)) {
        say();
        return found;
    }
    BacklogNote note;
    std::string why;
    switch (ReadNote(NotePath(folder_, place_), &note, &why)) {
    case NoteRead::None:
        break;
    case NoteRead::SetAside:
    case NoteRead::Unreadable:
        AddLine(&notTaken, why);
        break;
    case NoteRead::Taken:
        // On disk as it is: the same note is not written again.
        asked_ = EncodeBacklogNote(note);
        writer_->Known(*asked_);
        holdsTaken_ = true;
        found.note = std::move(note);
        break;
    }
    say();
    return found;
}

uint64_t CNoteKeeper::Keep(std::optional<std::string> bytes) {
    if (!Writes()) return 0;
    if (!bytes && !asked_) return 0;
    asked_ = bytes;
    return writer_->Ask(std::move(bytes));
}

std::optional<std::string> CNoteKeeper::OnDisk() const {
    if (!writer_) return std::nullopt;
    return asked_;
}

void CNoteKeeper::HoldAsTaken(const std::string& bytes) {
    if (!writer_) return;
    holdsTaken_ = false;
    Keep(bytes);
    holdsTaken_ = true;
}

uint64_t CNoteKeeper::Asked() const {
    return writer_ ? writer_->Asked() : 0;
}

uint64_t CNoteKeeper::Settled() const {
    return writer_ ? writer_->Settled() : 0;
}

bool CNoteKeeper::Flush(int ms) {
    return !writer_ || writer_->Flush(ms);
}

bool CNoteKeeper::Flush(const WaitBound& bound) {
    return !writer_ || writer_->Flush(bound);
}

std::string CNoteKeeper::TakeFailure(uint64_t* ticket) {
    return writer_ ? writer_->TakeFailure(ticket) : std::string();
}

void CNoteKeeper::Stop(int ms) {
    if (stopped_) return;
    stopped_ = true;
    if (writer_) LetPlaceGo(writer_->Stop(ms));
}

void CNoteKeeper::Stop(const WaitBound& bound) {
    if (stopped_) return;
    stopped_ = true;
    if (writer_) LetPlaceGo(writer_->Stop(bound));
}

void CNoteKeeper::LetPlaceGo(bool ended) {
    // A write still under way keeps this copy's place until the process ends.
    if (!ended || lock_ < 0) return;
    // Removed while still locked, so that no copy locks the file on its way out.
    if (!Exists(NotePath(folder_, place_))) unlink(LockPath(folder_, place_).c_str());
    close(lock_);
    lock_ = -1;
}
