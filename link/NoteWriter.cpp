#include "link/NoteWriter.h"

#include "model/DeviceLock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <utility>

struct CNoteWriter::Request {
    uint64_t ticket = 0;
    std::optional<std::string> bytes; // nullopt: no note
};

struct CNoteWriter::Core {
    // The calls are set before any thread shares the core: no lock to take
    // (the keeper may make its writer while the window holds the device's lock).
    Core(NotePlace at, SettledCall settled, FailedCall failed)
        : place(std::move(at)), settledCall(std::move(settled)), failedCall(std::move(failed)) {}
    const NotePlace place;

    CMutex mutex;
    std::condition_variable_any wake;                // a request waits, or the end is asked
    std::condition_variable_any settles;             // settled moved, or a thread ended
    std::optional<Request> wanted GUARDED_BY(mutex); // asked, no thread has taken it yet
    int threads GUARDED_BY(mutex) = 0;               // running
    int busy GUARDED_BY(mutex) = 0;                  // of those, carrying out a request
    uint64_t asked GUARDED_BY(mutex) = 0;
    uint64_t settled GUARDED_BY(mutex) = 0;
    bool stop GUARDED_BY(mutex) = false;
    // A failure was said, and no write has succeeded since.
    bool failedBefore GUARDED_BY(mutex) = false;
    std::string failure GUARDED_BY(mutex);
    uint64_t failedTicket GUARDED_BY(mutex) = 0;

    // The note's place, taken in turn: the latest request that had its turn
    // there (its note put in place, its removal, its bytes found there), and
    // what the place holds (nullopt: not known, or nothing); Known sets it
    // before any thread runs.
    CMutex turn;
    uint64_t hadTurn GUARDED_BY(turn) = 0;
    std::optional<std::string> onDisk GUARDED_BY(turn);
    // onDisk's folder is synced too: only then is it on disk for a request of
    // the same bytes, which would otherwise settle while the sync that makes
    // it last may still hang or fail.
    bool synced GUARDED_BY(turn) = false;

    // Taken around every call, so that Stop can cut the calls off, and so
    // that tickets settle one after another, in order.
    CMutex calls;
    SettledCall settledCall GUARDED_BY(calls);
    FailedCall failedCall GUARDED_BY(calls);
};

namespace {

std::atomic<int> g_writerThreads{0};

enum class Outcome {
    Done,   // the disk is as the request says
    Failed, // its write failed: the disk holds what it held
    Moot,   // a newer request had its turn first: it settles this one
};

// One wait on cv within the bound, the lock held around it: false once the
// bound has passed (at its end on the steady clock, else at a look at its
// clock).
bool WaitWithin(std::condition_variable_any& cv, MutexGuard& lock, const WaitBound& bound) {
    if (!bound.clock) return cv.wait_until(lock, bound.end) != std::cv_status::timeout;
    if (bound.clock() >= bound.end) return false;
    cv.wait_for(lock, std::chrono::milliseconds(std::max(1, bound.sliceMs)));
    return true;
}

} // namespace

WaitBound WaitBound::After(int ms, Clock clock, int sliceMs) {
    WaitBound bound;
    bound.clock = std::move(clock);
    bound.sliceMs = sliceMs;
    bound.end = bound.Now() + std::chrono::milliseconds(ms);
    return bound;
}

CNoteWriter::CNoteWriter(NotePlace place, SettledCall settled, FailedCall failed)
    : core_(std::make_shared<Core>(std::move(place), std::move(settled), std::move(failed))) {}

CNoteWriter::~CNoteWriter() {
    Stop(-1);
}

uint64_t CNoteWriter::Ask(std::optional<std::string> bytes) {
    uint64_t ticket;
    {
        MutexGuard lock(core_->mutex);
        ticket = ++core_->asked;
        // A later request says what the note is now: one still waiting for a
        // thread settles with it.
        core_->wanted = Request{ticket, std::move(bytes)};
        // A thread of its own when every one is busy (an older write stuck in
        // its syncs does not hold it back).
        if (!core_->stop && core_->busy == core_->threads && core_->threads < kMostWrites) {
            ++core_->threads;
            ++g_writerThreads;
            threads_.emplace_back([core = core_] {
                Run(core);
                --g_writerThreads;
            });
        }
    }
    core_->wake.notify_one();
    return ticket;
}

void CNoteWriter::Known(std::string bytes) {
    MutexGuard lock(core_->turn);
    core_->onDisk = std::move(bytes);
    core_->synced = true; // read back from the disk
}

uint64_t CNoteWriter::Asked() const {
    MutexGuard lock(core_->mutex);
    return core_->asked;
}

uint64_t CNoteWriter::Settled() const {
    MutexGuard lock(core_->mutex);
    return core_->settled;
}

bool CNoteWriter::Flush(int ms) {
    return Flush(WaitBound::After(ms));
}

bool CNoteWriter::Flush(const WaitBound& bound) {
    MutexGuard lock(core_->mutex);
    while (core_->settled < core_->asked && core_->threads > 0)
        if (!WaitWithin(core_->settles, lock, bound)) break;
    return core_->settled >= core_->asked;
}

std::string CNoteWriter::TakeFailure(uint64_t* ticket) {
    MutexGuard lock(core_->mutex);
    if (ticket) *ticket = core_->failedTicket;
    return std::exchange(core_->failure, std::string());
}

bool CNoteWriter::Stop(int ms) {
    if (ms < 0) return StopWithin(nullptr);
    const WaitBound bound = WaitBound::After(ms);
    return StopWithin(&bound);
}

bool CNoteWriter::Stop(const WaitBound& bound) {
    return StopWithin(&bound);
}

bool CNoteWriter::StopWithin(const WaitBound* bound) {
    bool ended = true;
    if (!threads_.empty()) {
        {
            MutexGuard lock(core_->mutex);
            core_->stop = true;
        }
        core_->wake.notify_all();
        MutexGuard lock(core_->mutex);
        while (core_->threads > 0) {
            if (!bound) {
                core_->settles.wait(lock);
            } else if (!WaitWithin(core_->settles, lock, *bound)) {
                ended = core_->threads == 0;
                break;
            }
        }
    }
    {
        // Whatever the threads still do, they call nobody from now on.
        MutexGuard calls(core_->calls);
        core_->settledCall = nullptr;
        core_->failedCall = nullptr;
    }
    for (std::thread& t : threads_) {
        if (ended)
            t.join();
        else
            t.detach();
    }
    threads_.clear();
    return ended;
}

int CNoteWriter::ThreadsRunning() {
    return g_writerThreads.load();
}

void CNoteWriter::Run(const std::shared_ptr<Core>& core) {
    for (;;) {
        Request request;
        {
            MutexGuard lock(core->mutex);
            while (!core->wanted && !core->stop)
                core->wake.wait(lock);
            if (!core->wanted) {
                --core->threads;
                break;
            }
            request = std::move(*core->wanted);
            core->wanted.reset();
            ++core->busy;
        }
        Carry(*core, request);
        MutexGuard lock(core->mutex);
        --core->busy;
    }
    core->settles.notify_all();
}

void CNoteWriter::Carry(Core& core, Request& request) {
    const uint64_t ticket = request.ticket;
    Outcome outcome = Outcome::Moot;
    std::string why;
    if (!request.bytes) {
        MutexGuard turn(core.turn);
        if (core.hadTurn < ticket) {
            core.hadTurn = ticket;
            RemoveNote(core.place);
            core.onDisk.reset();
            outcome = Outcome::Done;
        }
    } else {
        bool write = false;
        {
            MutexGuard turn(core.turn);
            if (core.hadTurn < ticket && core.synced && core.onDisk == request.bytes) {
                core.hadTurn = ticket; // on disk already
                outcome = Outcome::Done;
            } else {
                write = core.hadTurn < ticket;
            }
        }
        if (write) {
            // The slow part, beside the note: other requests go on meanwhile.
            std::optional<PreparedFile> prepared = PrepareNote(core.place, *request.bytes, &why);
            bool placed = false;
            {
                MutexGuard turn(core.turn);
                if (core.hadTurn >= ticket) {
                    // A newer request had its turn: this file goes unused.
                } else if (prepared && prepared->PutInPlace(why)) {
                    core.hadTurn = ticket;
                    core.onDisk = std::move(request.bytes);
                    core.synced = false;
                    placed = true;
                } else {
                    // Whatever the failed write left, the next one writes again.
                    core.onDisk.reset();
                    outcome = Outcome::Failed;
                }
            }
            if (placed) {
                const bool synced = prepared->SyncFolder(why);
                outcome = synced ? Outcome::Done : Outcome::Failed;
                MutexGuard turn(core.turn);
                if (core.hadTurn == ticket) {
                    // Whatever a failed sync left, the next request writes again.
                    core.synced = synced;
                    if (!synced) core.onDisk.reset();
                }
            }
        }
    }
    if (outcome == Outcome::Moot) return;

    // Tickets settle in order: one an earlier request's end finds settled
    // already (a newer one settled first) tells nobody.
    MutexGuard calls(core.calls);
    bool say = false;
    {
        MutexGuard lock(core.mutex);
        if (ticket <= core.settled) return;
        if (outcome == Outcome::Failed) {
            say = !core.failedBefore;
            core.failedBefore = true;
            if (say) {
                core.failure = why;
                core.failedTicket = ticket;
            }
        } else {
            core.failedBefore = false;
        }
    }
    if (say) {
        std::fprintf(stderr, "lumara: %s\n", why.c_str());
        if (core.failedCall) core.failedCall();
    } else if (core.settledCall) {
        core.settledCall(ticket);
    }
    // Settled once the callers have heard of it.
    {
        MutexGuard lock(core.mutex);
        core.settled = ticket;
    }
    core.settles.notify_all();
}
