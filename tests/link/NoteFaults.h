// A note the test program may not open, or a disk that fails while it reads
// one: the system's calls of a read of a note (link/NoteFile.h,
// INoteReadCalls) answered as such a disk would (tests/model/StepFaults.h).
#pragma once

#include "link/NoteFile.h"
#include "model/DeviceLock.h"
#include "tests/model/StepFaults.h"

#include <set>

#include <fcntl.h>
#include <unistd.h>

// A read of a note's steps: its open, its first read.
enum class NoteReadStep { Open, Read };

namespace notefaults {

class FaultyNoteReads final : public INoteReadCalls {
public:
    stepfaults::StepFaults<NoteReadStep> faults;

    int Open(const char* path, int flags) override {
        if (const int error = faults.At(NoteReadStep::Open)) return stepfaults::Fail(error);
        const int fd = open(path, flags);
        if (fd >= 0) {
            MutexGuard lock(mutex_);
            unread_.insert(fd);
        }
        return fd;
    }
    // Only a note's first read meets the fault, as a disk's error ends the read.
    ssize_t Read(int fd, void* buffer, size_t size) override {
        bool first = false;
        {
            MutexGuard lock(mutex_);
            first = unread_.erase(fd) > 0;
        }
        if (const int error = faults.At(NoteReadStep::Read); error != 0 && first)
            return stepfaults::Fail(error);
        return read(fd, buffer, size);
    }

private:
    CMutex mutex_;
    std::set<int> unread_ GUARDED_BY(mutex_); // notes opened and not read yet
};

inline stepfaults::StepFaults<NoteReadStep>& Faults() {
    return stepfaults::SetOnce<FaultyNoteReads>(&SetNoteReadCalls).faults;
}

} // namespace notefaults

// While one lives, every read of a note meets that errno (EACCES, EIO, ...)
// at that step, as if the system had said so, and goes on as it would then.
using NoteReadFault = stepfaults::ScopedFault<NoteReadStep, notefaults::Faults>;
