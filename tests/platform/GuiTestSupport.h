// Helpers of the user-interface tests.
#pragma once

#include "model/Globals.h"
#include "tests/link/EventWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>

// Runs the event loop until done() holds, kEventWaitMs at most. Says what
// done() last said: asking it once more could see a later state than the
// one that ended the wait.
[[nodiscard]] inline Waited PumpUntil(const std::function<bool()>& done) {
    const auto start = std::chrono::steady_clock::now();
    QElapsedTimer t;
    t.start();
    // The loop sleeps until an event comes; the tick wakes it for what other
    // threads change without one (the simulated device's state). Without the
    // wait a test spun a core, which the tests beside it lacked.
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.start(1);
    for (;;) {
        if (done()) return EventCame(true, start);
        if (t.elapsed() >= kEventWaitMs || event_wait::TestEnding()) return EventCame(false, start);
        RunEventsOfAWait([] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); });
    }
}

// Runs the event loop for ms, for a test that shows what must not happen
// meanwhile does not: there is no event to wait on, only a time in which it
// would have come.
inline void PumpFor(int ms) {
    QElapsedTimer t;
    t.start();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.start(1);
    while (t.elapsed() < ms)
        RunEventsOfAWait([] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); });
}

// Until the process has ended (a test's signal or kill ends it), kEventWaitMs
// at most.
[[nodiscard]] inline Waited Finished(QProcess& process) {
    const auto start = std::chrono::steady_clock::now();
    return EventCame(
        process.state() == QProcess::NotRunning || process.waitForFinished(kEventWaitMs), start);
}

// Whether another thread (the link worker) could take g_DeviceLock now, e.g.
// while a message box waits for the user. The lock is re-entrant, so the
// asking thread cannot find out by itself.
inline bool DeviceLockFreeForOthers() {
    return std::async(std::launch::async,
                      [] {
                          if (!g_DeviceLock.try_lock()) return false;
                          g_DeviceLock.unlock();
                          return true;
                      })
        .get();
}

// When a watchdog bites: well after the test's own work and a wait of it that
// ends without its event (kEventWaitMs) would have ended the test, and
// before the test's time limit would end it without a word.
constexpr int kWatchdogMs = kTestLimitMs - 20000;
static_assert(kWatchdogMs >= kEventWaitMs + 30000, "a failed wait ends the test first");

// Ends the test program when the test hangs in a call that never returns,
// where none of its waits looks (a deadlock, a loop that never ends): says
// which test hung, and in what.
class Watchdog {
public:
    explicit Watchdog(const char* hang) {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        std::string what = test ? std::string(test->test_suite_name()) + "." + test->name() : "";
        what += ": " + std::string(hang);
        thread_ = std::thread([this, what] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!cv_.wait_for(lock, std::chrono::milliseconds(kWatchdogMs),
                              [this] { return stop_; })) {
                std::fprintf(stderr, "watchdog: the test hangs after %d s: %s\n",
                             kWatchdogMs / 1000, what.c_str());
                std::_Exit(3);
            }
        });
    }
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool stop_ = false;
    std::thread thread_;
};

// A signal at its default action while this lives, as the program finds it
// when started from a terminal. A shell starts its background jobs with
// SIGINT ignored, and the program rightly keeps a signal ignored on entry
// (nohup): a test that sends one to the program it starts sets it so first.
class SignalAtDefault {
public:
    explicit SignalAtDefault(int signal) : signal_(signal) {
        struct sigaction action = {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        restore_ = sigaction(signal_, &action, &previous_) == 0;
    }
    ~SignalAtDefault() {
        if (restore_) sigaction(signal_, &previous_, nullptr);
    }
    SignalAtDefault(const SignalAtDefault&) = delete;
    SignalAtDefault& operator=(const SignalAtDefault&) = delete;

private:
    int signal_;
    struct sigaction previous_ = {};
    bool restore_ = false;
};
