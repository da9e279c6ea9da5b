// A disk that fails, fills or hangs, for tests of every layer: the system's
// calls of a write of a file whole (model/UserFiles.h, IFileWriteCalls)
// answered as such a disk would (tests/model/StepFaults.h).
#pragma once

#include "model/DeviceLock.h"
#include "model/UserFiles.h"
#include "tests/model/StepFaults.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <set>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

// A write of a file whole's steps, in their order: making the new file,
// writing it, its sync, its close (where a network file system hands over
// the last of the data, and may say what it could not store), its rename
// over its place, its folder's sync.
enum class WriteStep { Create, Write, Sync, Close, Rename, SyncFolder };

namespace filefaults {

class FaultyDisk final : public IFileWriteCalls {
public:
    stepfaults::StepFaults<WriteStep> faults;

    // A FileSyncHold: while held, a write waits before the sync at (the
    // file's or its folder's), unless it was let go by the number of its
    // coming.
    CMutex mutex;
    std::condition_variable_any released;
    bool held GUARDED_BY(mutex) = false;
    WriteStep at GUARDED_BY(mutex) = WriteStep::Sync;
    int waiting GUARDED_BY(mutex) = 0;
    int came GUARDED_BY(mutex) = 0;
    std::vector<int> letGo GUARDED_BY(mutex);

    int Create(const char* path, int flags, unsigned mode) override {
        if (const int error = faults.At(WriteStep::Create)) return stepfaults::Fail(error);
        return open(path, flags, mode);
    }
    // A disk that fills up does so part of the way through: half of the
    // bytes go, then the write fails.
    ssize_t Write(int fd, const void* data, size_t size) override {
        const int error = faults.At(WriteStep::Write);
        if (error == 0) return write(fd, data, size);
        {
            MutexGuard lock(mutex);
            if (halfWritten_.insert(fd).second && size / 2 > 0) return write(fd, data, size / 2);
        }
        return stepfaults::Fail(error);
    }
    int Sync(int fd) override {
        WaitWhileHeld(WriteStep::Sync);
        if (const int error = faults.At(WriteStep::Sync)) return stepfaults::Fail(error);
        return fsync(fd);
    }
    // The file is closed whatever the close says.
    int Close(int fd) override {
        {
            MutexGuard lock(mutex);
            halfWritten_.erase(fd);
        }
        const int closed = close(fd);
        if (const int error = faults.At(WriteStep::Close)) return stepfaults::Fail(error);
        return closed;
    }
    int Rename(const char* from, const char* to) override {
        if (const int error = faults.At(WriteStep::Rename)) return stepfaults::Fail(error);
        return rename(from, to);
    }
    int SyncFolder(int folder) override {
        WaitWhileHeld(WriteStep::SyncFolder);
        if (const int error = faults.At(WriteStep::SyncFolder)) return stepfaults::Fail(error);
        return fsync(folder);
    }

private:
    std::set<int> halfWritten_ GUARDED_BY(mutex); // files whose write let half through

    void WaitWhileHeld(WriteStep step) {
        MutexGuard lock(mutex);
        if (!held || at != step) return;
        const int number = ++came;
        ++waiting;
        while (held && std::find(letGo.begin(), letGo.end(), number) == letGo.end())
            released.wait(lock);
        --waiting;
    }
};

inline FaultyDisk& Disk() {
    return stepfaults::SetOnce<FaultyDisk>(&SetFileWriteCalls);
}

inline stepfaults::StepFaults<WriteStep>& Faults() {
    return Disk().faults;
}

} // namespace filefaults

// While one lives, every write of a file whole in the program fails at that
// step with that errno (ENOSPC, EIO, EACCES, ...), as if the system had said
// so, and goes on as it would then. A Write fault lets half of the bytes
// through first; a Close fault closes the file.
using FileWriteFault = stepfaults::ScopedFault<WriteStep, filefaults::Faults>;

// While one lives, every write of a file whole in the program waits before
// its file's sync (at Sync) or its folder's (at SyncFolder) until Release
// (or its end), as a hung disk or a network home folder holds it, on
// whichever thread writes. One at a time.
class FileSyncHold {
public:
    explicit FileSyncHold(WriteStep at = WriteStep::Sync) {
        filefaults::FaultyDisk& disk = filefaults::Disk();
        MutexGuard lock(disk.mutex);
        disk.held = true;
        disk.at = at;
        disk.came = 0;
        disk.letGo.clear();
    }
    ~FileSyncHold() { Release(); }
    FileSyncHold(const FileSyncHold&) = delete;
    FileSyncHold& operator=(const FileSyncHold&) = delete;

    // How many writes wait at their sync now, and how many came to it since
    // the hold began.
    int Waiting() const {
        filefaults::FaultyDisk& disk = filefaults::Disk();
        MutexGuard lock(disk.mutex);
        return disk.waiting;
    }
    int Came() const {
        filefaults::FaultyDisk& disk = filefaults::Disk();
        MutexGuard lock(disk.mutex);
        return disk.came;
    }
    // Lets the write that came to its sync n-th (1: the first) go on, now
    // or once it comes.
    void LetGo(int n) {
        filefaults::FaultyDisk& disk = filefaults::Disk();
        {
            MutexGuard lock(disk.mutex);
            disk.letGo.push_back(n);
        }
        disk.released.notify_all();
    }
    // Lets every write that waits, and every one to come, go on.
    void Release() {
        filefaults::FaultyDisk& disk = filefaults::Disk();
        {
            MutexGuard lock(disk.mutex);
            disk.held = false;
        }
        disk.released.notify_all();
    }
};
