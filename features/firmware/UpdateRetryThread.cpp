/*
 * Runs the retry timer on its own thread. StartTimer, StopTimer, Taken and Quit change state under
 * one mutex and wake the loop through one condition variable. The loop waits for a run, waits one
 * interval, then hands the tick out. It runs check and deliver with the lock released, then waits
 * for Taken, a stop, a new run or Quit. Run numbers let a late Taken, or the check of a stopped
 * run, be told apart from the current one.
 */
#include "features/firmware/UpdateRetryThread.h"

#include <chrono>
#include <climits>

CUpdateRetryThread::CUpdateRetryThread(Check check, Deliver deliver)
    : check_(std::move(check)), deliver_(std::move(deliver)) {
    thread_ = std::thread([this] { Loop(); });
}

CUpdateRetryThread::~CUpdateRetryThread() {
    Quit();
}

int CUpdateRetryThread::StartTimer(int ms) {
    int run;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        intervalMs_ = ms;
        ticks_ = 0;
        // Each start gets a new number, so a loop still waiting on the old run sees run_ change
        // and begins this run's interval afresh.
        run = ++run_;
        running_ = true;
    }
    changed_.notify_all();
    return run;
}

void CUpdateRetryThread::Taken(int run, int tick) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A Taken for a run or tick other than the one handed out is dropped, so a late call
        // cannot start the next interval early.
        if (run != handedRun_ || tick != handedTick_) return;
        handedTick_ = -1;
    }
    changed_.notify_all();
}

void CUpdateRetryThread::StopTimer() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = false;
        // Checks of this run and every earlier one now see themselves cancelled; a later
        // StartTimer gets a higher number and is not.
        stoppedRun_ = run_.load();
    }
    changed_.notify_all();
}

void CUpdateRetryThread::Quit() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = false;
        // INT_MAX is at least every run number, so every check in progress is cancelled.
        stoppedRun_ = INT_MAX;
        quit_ = true;
    }
    changed_.notify_all();
    // The join is skipped when Quit runs on the loop's own thread, e.g. from inside deliver, where
    // it would wait on itself.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void CUpdateRetryThread::Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return quit_ || running_.load(); });
        if (quit_) return;
        const int run = run_.load();
        // One interval, unless the run is stopped or replaced meanwhile.
        const bool stopped = changed_.wait_for(lock, std::chrono::milliseconds(intervalMs_), [&] {
            return quit_ || !running_.load() || run_.load() != run;
        });
        if (stopped) continue;
        const int tick = ticks_.load();
        // Counted before it is delivered: the view may act on the tick, the
        // last one too, before this thread runs again.
        ticks_ = tick + 1;
        // Tick 20 is the 21st: it is delivered, but no interval follows it.
        if (tick >= kLastTick) running_ = false; // the last attempt: no more ticks
        handedRun_ = run;
        handedTick_ = tick;
        lock.unlock();
        const bool ready =
            check_ ? check_([this, run] { return stoppedRun_.load() >= run; }) : true;
        if (deliver_) deliver_(run, tick, ready);
        lock.lock();
        // Handing back (handedTick_ -1) is what lets the next interval begin.
        changed_.wait(lock, [&] {
            return quit_ || !running_.load() || run_.load() != run || handedTick_ < 0;
        });
    }
}
