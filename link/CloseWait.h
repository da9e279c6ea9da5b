// The close's wait: what the open link has still to deliver (the writes
// queued for it, the channel changes the poller will still send, the
// records it was asked for, the rename of edited data, the transfer under
// way), and the wait until the device has had it all, within a bound. From
// the wait on the program is closing: no question is asked and no failed
// link is connected again.
//
// UI thread, but the queries, which either thread's state may answer.
#pragma once

#include <chrono>
#include <functional>

class CLinkEngine;
class CTransferUnderWay;

class CCloseWait {
public:
    CCloseWait(CLinkEngine& engine, const CTransferUnderWay& underWay)
        : e_(engine), underWay_(underWay) {}
    CCloseWait(const CCloseWait&) = delete;
    CCloseWait& operator=(const CCloseWait&) = delete;

    // Nothing queued, stepping, asked, to be renamed or under way.
    bool IsEmpty() const;
    // The frames the device has still to take before it is empty (an estimate
    // for the close's bound: each step of a stepping filter counts).
    int FramesLeft() const;
    // Waits until the device has had everything, calling pump between looks
    // (it hands the engine's messages to the window). Bounded: twice the
    // frames left at the device's pace plus a margin, at most the timings'
    // limit; a lost link, an abnormal device or endNow() ends it at once
    // (from here on the worker connects no failed link again). True when
    // everything was delivered.
    bool DeliverBeforeClose(const std::function<void()>& pump, const std::function<bool()>& endNow);
    // The program is closing (the wait began, or its end came without one).
    void BeginClosing() { closing_ = true; }
    bool IsClosing() const { return closing_; }
    // The clock the wait's bound is read on (null: the steady clock).
    void SetClock(std::function<std::chrono::steady_clock::time_point()> clock) {
        clock_ = std::move(clock);
    }

private:
    std::chrono::steady_clock::time_point Now() const {
        return clock_ ? clock_() : std::chrono::steady_clock::now();
    }
    // Writes in the queue (the device's data and records; no read, no status
    // request, no firmware step), and the records the poller was asked for.
    int QueuedWrites() const;
    int AskedRecords() const;

    CLinkEngine& e_;
    const CTransferUnderWay& underWay_;
    bool closing_ = false;
    std::function<std::chrono::steady_clock::time_point()> clock_;
};
