// Writes this copy's note of unfinished work on threads of its own, so that
// the syncs of a whole-file write, a slow disk or a network home folder
// never hold the window's thread. A writer is made for one place, the one
// its keeper holds (NoteKeeper.h), and writes nowhere else.
//
// Each request says what the note is to be from then on: these bytes, or no
// note. A newer note never waits for an older one's syncs: each write goes
// into a new file of its own beside the note (several at once, each on its
// thread, at most kMostWrites), and the requests take their turns at the
// note's place in the order they were asked. A write whose turn a newer
// request has taken (a write put in place, a removal, bytes found on disk
// already) is dropped with its file. So the disk always ends as the last
// request says: a removal never overtakes a write asked before it, and a
// write is never dropped but for a later request that says what the note is
// now. A request still waiting for a thread is replaced by a newer one.
// Bytes the disk already holds are not written again. Requests are numbered
// (tickets, from 1 up); once the disk is as a request says (its note put in
// place and its folder synced), the settled callback hears of that ticket on
// a writer's thread, and then it and every earlier one count as settled.
//
// A write that fails settles its ticket too (the program goes on without a
// note then). It is said on stderr and its reason and ticket wait in
// TakeFailure, and the failed callback says so instead of the settled one:
// what waits for that ticket waits for the owner, who tells the user first.
// Later failures are not said again until a write has succeeded; the
// settled callback hears of those.
#pragma once

#include "link/BacklogNote.h"
#include "link/NoteFile.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The end of a wait for the writer, read on a clock: null, the steady clock
// (waited on directly); else one the owner gives (a test's, which moves only
// as the test moves it), looked at every sliceMs.
struct WaitBound {
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    std::chrono::steady_clock::time_point end;
    Clock clock;
    int sliceMs = 20;
    // ms from now on that clock.
    static WaitBound After(int ms, Clock clock = {}, int sliceMs = 20);
    std::chrono::steady_clock::time_point Now() const {
        return clock ? clock() : std::chrono::steady_clock::now();
    }
};

class CNoteWriter {
public:
    using SettledCall = std::function<void(uint64_t ticket)>;
    using FailedCall = std::function<void()>;
    // Writes under way at once, at most (a hung disk holds each one).
    static constexpr int kMostWrites = 4;

    CNoteWriter(NotePlace place, SettledCall settled, FailedCall failed);
    // Stop without a bound.
    ~CNoteWriter();
    CNoteWriter(const CNoteWriter&) = delete;
    CNoteWriter& operator=(const CNoteWriter&) = delete;

    // The note is to hold bytes from now on (nullopt: no note). Its ticket. The threads start with
    // the requests. Asked, known, flushed and stopped on the owner's thread (the UI thread);
    // the rest may be read from any.
    uint64_t Ask(std::optional<std::string> bytes);
    // Before the first request: the disk holds bytes at the note's place (a
    // note taken at the start), which are not written again.
    void Known(std::string bytes);
    // The last ticket asked (0: none), and the last one settled.
    uint64_t Asked() const;
    uint64_t Settled() const;
    // Waits at most ms (or until the bound) until every request asked is
    // settled; true when it is.
    bool Flush(int ms);
    bool Flush(const WaitBound& bound);
    // The reason of a failed write that waits to be said ("" none), once,
    // with the ticket of that write.
    std::string TakeFailure(uint64_t* ticket = nullptr);
    // Carries out what is asked, then ends the threads, waiting at most ms
    // (negative: as long as it takes) or until the bound. Threads that have
    // not ended by then end with the process and call nothing any more: false.
    bool Stop(int ms);
    bool Stop(const WaitBound& bound);
    // Writers' threads running in this process, those a stopped writer left
    // to a hung disk among them: what may still write to a note's folder.
    static int ThreadsRunning();

private:
    struct Core;
    struct Request;
    // Stop within the bound (null: without one).
    bool StopWithin(const WaitBound* bound);
    static void Run(const std::shared_ptr<Core>& core);
    static void Carry(Core& core, Request& request);

    // Shared with the threads, which may outlive this object (Stop's bound).
    std::shared_ptr<Core> core_;
    std::vector<std::thread> threads_; // the asking thread's
};
