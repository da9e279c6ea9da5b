// Writes this copy's note of unfinished work on a thread of its own, so that
// the syncs of a whole-file write, a slow disk or a network home folder
// never hold the window's thread. A writer is made for one place, the one
// its keeper holds (NoteKeeper.h), and writes nowhere else.
//
// Each request says what the note is to be from then on: these bytes, or no
// note. The thread carries out only the latest request waiting, so the disk
// always ends as the last request says: a removal never overtakes a write
// asked before it, and a write is never dropped but for a later request
// that says what the note is now. Bytes the disk already holds are not
// written again. Requests are numbered (tickets, from 1 up); once the disk
// is as a request says (or its write failed: the program goes on without a
// note then), the settled callback hears of that ticket on the writer's
// thread, and then it and every earlier one count as settled.
//
// A write that fails is said on stderr and its reason waits in TakeFailure
// (the failed callback says so, on the writer's thread); later failures are
// not said again until a write has succeeded.
#pragma once

#include "link/BacklogNote.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

class CNoteWriter {
public:
    using SettledCall = std::function<void(uint64_t ticket)>;
    using FailedCall = std::function<void()>;

    CNoteWriter(NotePlace place, SettledCall settled, FailedCall failed);
    // Stop without a bound.
    ~CNoteWriter();
    CNoteWriter(const CNoteWriter&) = delete;
    CNoteWriter& operator=(const CNoteWriter&) = delete;

    // The note is to hold bytes from now on (nullopt: no note). Its ticket. The thread starts with
    // the first request. Asked, known, flushed and stopped on the owner's thread (the UI thread);
    // the rest may be read from any.
    uint64_t Ask(std::optional<std::string> bytes);
    // Before the first request: the disk holds bytes at the note's place (a
    // note taken at the start), which are not written again.
    void Known(std::string bytes);
    // The last ticket asked (0: none), and the last one settled.
    uint64_t Asked() const;
    uint64_t Settled() const;
    // Waits at most ms until every request asked is settled; true when it is.
    bool Flush(int ms);
    // The reason of a failed write that waits to be said ("" none), once.
    std::string TakeFailure();
    // Carries out what is asked, then ends the thread, waiting at most ms
    // (negative: as long as it takes). A thread that has not ended by then
    // ends with the process and calls nothing any more: false.
    bool Stop(int ms);

private:
    struct Core;
    static void Run(const std::shared_ptr<Core>& core);

    // Shared with the thread, which may outlive this object (Stop's bound).
    std::shared_ptr<Core> core_;
    std::thread thread_; // the asking thread's
};
