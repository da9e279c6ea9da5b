/*
 * Keeps four flags behind one mutex and one condition variable: setters flip a flag and notify,
 * and waiters block on a predicate over the flags, so a wake-up without a change simply waits
 * again.
 */
#include "link/LinkEvents.h"

#include <chrono>

void CLinkEvents::Set(int i) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        set_[i] = true;
    }
    changed_.notify_all();
}

void CLinkEvents::Reset(int i) {
    std::lock_guard<std::mutex> lock(mutex_);
    set_[i] = false;
}

void CLinkEvents::ResetAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (bool& s : set_)
        s = false;
}

bool CLinkEvents::IsSet(int i) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return set_[i];
}

int CLinkEvents::WaitAny(int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto first = [this] {
        for (int i = 0; i < kCount; ++i)
            if (set_[i]) return i;
        return -1;
    };
    changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return first() >= 0; });
    // The lowest index wins: with kEnd and kNormalStep both set, 0 comes back.
    return first();
}

bool CLinkEvents::SleepUnlessEnded(int ms) {
    return SleepUnlessEndedOr(ms, [] { return false; });
}

bool CLinkEvents::SleepUnlessEndedOr(int ms, const std::function<bool()>& stop) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto done = [&] { return set_[kEnd] || stop(); };
    // A zero or negative ms only looks once, without waiting.
    if (ms <= 0) return !done();
    // wait_for yields the predicate's last value, so true here means the whole ms passed without
    // an end.
    return !changed_.wait_for(lock, std::chrono::milliseconds(ms), done);
}

void CLinkEvents::Wake() {
    // Under the lock: a sleeper between its look and its wait would miss it.
    { std::lock_guard<std::mutex> lock(mutex_); }
    changed_.notify_all();
}
