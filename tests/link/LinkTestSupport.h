// Doubles and helpers of the link tests: a view that records what it is
// told, a poller, adapters and ping, short waits, and reply frames built
// here from the reply layout.
#pragma once

#include "link/CommandEngine.h"
#include "link/LinkGlobals.h"
#include "link/LinkTimings.h"
#include "link/NetworkTransport.h"
#include "model/FrameBuilder.h"
#include "model/Notify.h"
#include "model/PacketPoller.h"
#include "tests/link/EventWait.h"
#include "tests/link/LinkPrinters.h"
#include "tests/link/ReplyFrames.h"
#include "tests/model/ModelFixture.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

struct Message {
    unsigned msg;
    WPARAM w;
    LPARAM l;
    bool sent;
    bool operator==(const Message& o) const {
        return msg == o.msg && w == o.w && l == o.l && sent == o.sent;
    }
};

inline std::ostream& operator<<(std::ostream& os, const Message& m) {
    return os << "WM_USER+" << (m.msg - WM_USER) << "(" << m.w << "," << m.l
              << (m.sent ? ",sent)" : ")");
}

inline Message Posted(unsigned msg, WPARAM w = 0, LPARAM l = 0) {
    return {msg, w, l, false};
}
inline Message Sent(unsigned msg, WPARAM w = 0, LPARAM l = 0) {
    return {msg, w, l, true};
}

// The main view as the tests see it: records every message, in order.
class RecordingView : public IViewNotify {
public:
    void Post(unsigned msg, WPARAM w, LPARAM l) override { Add({msg, w, l, false}); }
    LRESULT Send(unsigned msg, WPARAM w, LPARAM l) override {
        if (onSend) onSend(msg);
        Add({msg, w, l, true});
        return 0;
    }
    std::vector<Message> All() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return messages_;
    }
    int Count(unsigned msg) const {
        std::lock_guard<std::mutex> lock(mutex_);
        int n = 0;
        for (const Message& m : messages_)
            n += m.msg == msg;
        return n;
    }
    // Waits until count messages msg have arrived, kEventWaitMs at most.
    [[nodiscard]] Waited WaitFor(unsigned msg, int count = 1) const {
        const auto start = std::chrono::steady_clock::now();
        const auto arrived = [&] {
            int n = 0;
            for (const Message& m : messages_)
                n += m.msg == msg;
            return n >= count;
        };
        std::unique_lock<std::mutex> lock(mutex_);
        const bool came = arrived_.wait_for(lock, std::chrono::milliseconds(kEventWaitMs), arrived);
        return EventCame(came, start);
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        messages_.clear();
    }
    std::function<void(unsigned)> onSend;

private:
    void Add(const Message& m) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            messages_.push_back(m);
        }
        arrived_.notify_all();
    }
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<Message> messages_;
};

// The model's poller: hands out the packets given to it, then status requests.
class PollerDouble : public IPacketPoller {
public:
    PacketPtr TakeNextPacket() override {
        std::lock_guard<std::mutex> lock(mutex_);
        ++calls;
        if (!pending_.empty()) {
            PacketPtr p = std::move(pending_.front());
            pending_.pop_front();
            return p;
        }
        return BuildItemPacket(kGroupStatus, 0, 0);
    }
    PacketPtr StatusRequest() override { return BuildItemPacket(kGroupStatus, 0, 0); }
    void Yield(PacketPtr p) {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.push_back(std::move(p));
    }
    std::atomic<int> calls{0};

private:
    std::mutex mutex_;
    std::deque<PacketPtr> pending_;
};

class AdaptersDouble : public INetAdapters {
public:
    std::vector<NetAdapter> List() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return adapters;
    }
    void Set(std::vector<NetAdapter> list) {
        std::lock_guard<std::mutex> lock(mutex_);
        adapters = std::move(list);
    }

private:
    std::mutex mutex_;
    std::vector<NetAdapter> adapters{{"127.0.0.1", "255.0.0.0"}};
};

class PingerDouble : public IPinger {
public:
    bool Ping(const std::string& address, int, const CancelCheck&) override {
        ++calls;
        if (during) during();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            lastAddress_ = address;
        }
        if (unanswered.load() > 0) {
            --unanswered;
            return false;
        }
        if (!answers.load()) return false;
        if (answered) answered();
        return true;
    }
    // The module got an answered ping (set before the pings begin).
    std::function<void()> answered;
    // Runs at the start of every ping (set before the pings begin).
    std::function<void()> during;
    std::atomic<bool> answers{true};
    std::atomic<int> unanswered{0}; // so many pings from now on go unanswered
    std::atomic<int> calls{0};
    // The address pinged last (the probe's thread, the worker and the UI
    // thread ping).
    std::string LastAddress() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lastAddress_;
    }

private:
    mutable std::mutex mutex_;
    std::string lastAddress_;
};

// A wait of the program's that no test outlasts (ms): ten minutes, beyond
// every test's time limit. A test gives it to a wait that only the event it
// means may end (a reply, a stop, a cancel), so that no machine's pace
// decides the result: should the event never come, the test's time limit
// ends the test.
constexpr int kOutlastsTheTest = 10 * 60 * 1000;

// Waits short enough that a failing link shows within a fraction of a second.
inline LinkTimings FastTimings() {
    LinkTimings t;
    t.workerWait = 200;
    t.usbRead = 300;
    t.usbLongRead = 600;
    t.replyLimit = 300;
    t.longReplyLimit = 600;
    t.netSendTimeout = 300;
    t.netReceiveTimeout = 200;
    t.netConnectTimeout = 500;
    t.netReconnectSleep = 20;
    t.netReplyLimit = 400;
    t.longCommandWait = 50;
    t.longCommandTail = 10;
    t.probeInterval = 20;
    t.pingTimeout = 500;
    t.probePause = 10;
    t.firmwareRestart = 30;
    return t;
}

// The waits of the tests against the simulated device: short, but long
// enough that a busy machine (sanitizers, tests in parallel) never takes a
// slow reply for a lost link.
inline LinkTimings DeviceTestTimings() {
    LinkTimings t = FastTimings();
    t.usbRead = 2000;
    t.replyLimit = 2000;
    t.netSendTimeout = 1000;
    t.netReceiveTimeout = 1000;
    t.netReplyLimit = 2000;
    t.linkDownSleep = 5;
    t.closePause = 0;
    return t;
}

// Resets what the link shares with the rest of the program.
inline void ResetLinkGlobals() {
    g_UsbLinkUp = 0;
    g_NetLinkUp = 0;
    g_DeviceAbnormal = 0;
    g_TransferRunning = 0;
    g_ConnectionKind = 0;
    g_UsbDevicePath.clear();
    const uint8_t none[kDeviceStatusWords] = {};
    g_DeviceRecords.StoreStatus(none, kDeviceStatusWords);
    g_DeviceRecords.StoreVersion(none, kDeviceVersionSize);
}
