#include "link/NoteWriter.h"

#include "model/DeviceLock.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <utility>

struct CNoteWriter::Core {
    struct Request {
        uint64_t ticket = 0;
        std::optional<std::string> bytes; // nullopt: no note
    };

    // The calls are set before any thread shares the core: no lock to take
    // (the keeper may make its writer while the window holds the device's lock).
    Core(NotePlace at, SettledCall settled, FailedCall failed)
        : place(std::move(at)), settledCall(std::move(settled)), failedCall(std::move(failed)) {}
    const NotePlace place;

    CMutex mutex;
    std::condition_variable_any wake;    // a request waits, or the end is asked
    std::condition_variable_any settles; // settled moved, or the thread ended
    std::optional<Request> wanted GUARDED_BY(mutex);
    uint64_t asked GUARDED_BY(mutex) = 0;
    uint64_t settled GUARDED_BY(mutex) = 0;
    bool stop GUARDED_BY(mutex) = false;
    bool ended GUARDED_BY(mutex) = false;
    std::string failure GUARDED_BY(mutex);
    // What the disk holds at the place (nullopt: not known, or nothing);
    // Known sets it before the thread runs, the thread after.
    std::optional<std::string> onDisk GUARDED_BY(mutex);

    // Taken around every call, so that Stop can cut the calls off.
    CMutex calls;
    SettledCall settledCall GUARDED_BY(calls);
    FailedCall failedCall GUARDED_BY(calls);
};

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
        // A later request says what the note is now: the one it replaces
        // settles with it.
        core_->wanted = Core::Request{ticket, std::move(bytes)};
        if (!thread_.joinable() && !core_->stop)
            thread_ = std::thread([core = core_] { Run(core); });
    }
    core_->wake.notify_all();
    return ticket;
}

void CNoteWriter::Known(std::string bytes) {
    MutexGuard lock(core_->mutex);
    core_->onDisk = std::move(bytes);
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
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    MutexGuard lock(core_->mutex);
    while (core_->settled < core_->asked && !core_->ended)
        if (core_->settles.wait_until(lock, deadline) == std::cv_status::timeout) break;
    return core_->settled >= core_->asked;
}

std::string CNoteWriter::TakeFailure() {
    MutexGuard lock(core_->mutex);
    return std::exchange(core_->failure, std::string());
}

bool CNoteWriter::Stop(int ms) {
    bool ended = true;
    if (thread_.joinable()) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        {
            MutexGuard lock(core_->mutex);
            core_->stop = true;
        }
        core_->wake.notify_all();
        MutexGuard lock(core_->mutex);
        while (!core_->ended) {
            if (ms < 0) {
                core_->settles.wait(lock);
            } else if (core_->settles.wait_until(lock, deadline) == std::cv_status::timeout) {
                ended = core_->ended;
                break;
            }
        }
    }
    {
        // Whatever the thread still does, it calls nobody from now on.
        MutexGuard calls(core_->calls);
        core_->settledCall = nullptr;
        core_->failedCall = nullptr;
    }
    if (ended && thread_.joinable()) thread_.join();
    if (!ended) thread_.detach();
    return ended;
}

void CNoteWriter::Run(const std::shared_ptr<Core>& core) {
    // Written on this thread only: a failure is said once until a write succeeds.
    bool failedBefore = false;
    for (;;) {
        Core::Request request;
        std::optional<std::string> onDisk;
        {
            MutexGuard lock(core->mutex);
            while (!core->wanted && !core->stop)
                core->wake.wait(lock);
            if (!core->wanted) {
                core->ended = true;
                break;
            }
            request = std::move(*core->wanted);
            core->wanted.reset();
            onDisk = core->onDisk;
        }
        std::string why;
        bool say = false;
        if (!request.bytes) {
            RemoveNote(core->place);
            onDisk.reset();
        } else if (onDisk != request.bytes) {
            if (WriteNote(core->place, *request.bytes, &why)) {
                onDisk = std::move(request.bytes);
                failedBefore = false;
            } else {
                // Whatever the failed write left, the next one writes again.
                onDisk.reset();
                say = !failedBefore;
                failedBefore = true;
                if (say) std::fprintf(stderr, "lumara: %s\n", why.c_str());
            }
        }
        {
            MutexGuard lock(core->mutex);
            core->onDisk = std::move(onDisk);
            if (say) core->failure = why;
        }
        {
            MutexGuard calls(core->calls);
            if (core->settledCall) core->settledCall(request.ticket);
            if (say && core->failedCall) core->failedCall();
        }
        // Settled once the callers have heard of it.
        {
            MutexGuard lock(core->mutex);
            core->settled = request.ticket;
        }
        core->settles.notify_all();
    }
    core->settles.notify_all();
}
