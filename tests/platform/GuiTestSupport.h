// Helpers of the user-interface tests.
#pragma once

#include "model/Globals.h"
#include "tests/link/EventWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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
#include <thread>

// Runs the event loop until done() holds or the time is up. Returns what
// done() last said: asking it once more could see a later state than the one
// that ended the wait.
inline bool PumpUntil(const std::function<bool()>& done, int ms = kEventWaitMs) {
    QElapsedTimer t;
    t.start();
    // The loop sleeps until an event comes; the tick wakes it for what other
    // threads change without one (the simulated device's state). Without the
    // wait a test spun a core, which the tests beside it lacked.
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.start(1);
    for (;;) {
        if (done()) return true;
        if (t.elapsed() >= ms) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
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

// Ends the process if a test hangs (a deadlock would otherwise stall the
// suite): after seconds in the plain build, stretched as the test's limit is
// under a sanitizer.
class Watchdog {
public:
    explicit Watchdog(int seconds) {
        thread_ = std::thread([this, seconds] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!cv_.wait_for(lock, std::chrono::seconds(seconds * LUMARA_TEST_TIMEOUT / 120),
                              [this] { return stop_; })) {
                std::fprintf(stderr, "watchdog: the test hangs (deadlock?)\n");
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
