/*
 * Tests the message layer through which any thread posts or sends numbered messages to an object,
 * whose WindowProc then handles them on the object's own thread. Recorder logs each message with
 * the thread that handled it and answers sums, so a test can check both where a message ran and
 * what the sender got back. Senders run in other threads while the test thread pumps with
 * PumpUntil or WaitServingSends; a send blocks its thread until the receiver's thread handles it.
 * The deadlock cases run under a Watchdog. Message maps and QtViewNotify, which forwards engine
 * reports to a view until the view goes, are checked last.
 */
#include "platform/Message.h"
#include "platform/ViewNotify.h"
#include "tests/platform/GuiTestSupport.h"

#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

using platform::MessageTarget;

namespace {

// Three distinct numbers: kPing is only recorded, kAdd is answered with a sum, and kRelay makes
// the handler send kAdd on to relayTo.
constexpr unsigned kPing = WM_USER + 1;
constexpr unsigned kAdd = WM_USER + 2;
constexpr unsigned kRelay = WM_USER + 3;

// Records what it handles, and where; answers kAdd with wParam + lParam.
class Recorder : public MessageTarget<QObject> {
public:
    // The handling thread is kept so a test can tell that a message ran on the receiver's thread,
    // not the sender's.
    struct Entry {
        unsigned msg;
        WPARAM w;
        LPARAM l;
        QThread* thread;
    };
    // Worked cases: kAdd with 40 and 2 answers 42; kRelay with 5 and 6 sends kAdd 5, 6 to relayTo,
    // gets 11 and answers 12; any other number answers 0.
    LRESULT WindowProc(unsigned msg, WPARAM w, LPARAM l) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            entries.push_back({msg, w, l, QThread::currentThread()});
        }
        // count is atomic so a PumpUntil on the test thread can poll it while a handler counts.
        count++;
        if (msg == kAdd) return static_cast<LRESULT>(w) + l;
        if (msg == kRelay && relayTo) return platform::SendMessage(relayTo, kAdd, w, l) + 1;
        return 0;
    }
    std::mutex mutex;
    std::vector<Entry> entries;
    std::atomic<int> count{0};
    QObject* relayTo = nullptr;
};

// Only the order within each sender is fixed; how the three senders interleave is free.
TEST(MessageTest, PostedMessagesArriveInOrderFromEachThread) {
    Recorder r;
    constexpr int kSenders = 3, kEach = 400;
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s)
        senders.emplace_back([&r, s] {
            for (int i = 0; i < kEach; ++i)
                platform::PostMessage(&r, kPing, i, s);
        });
    for (auto& t : senders)
        t.join();
    // The senders are joined first, so all 1200 posts are queued before the pump handles any of
    // them.
    ASSERT_TRUE(PumpUntil([&] { return r.count == kSenders * kEach; }));

    std::vector<int> next(kSenders, 0);
    for (const auto& e : r.entries) {
        EXPECT_EQ(e.thread, QThread::currentThread()); // handled on the receiver's thread
        // e.l is the sender's index, 0 to 2, so it indexes next directly; each sender's w must run
        // 0, 1, 2 and so on.
        EXPECT_EQ(static_cast<int>(e.w), next[e.l]++) << "sender " << e.l;
    }
}

// A send on the receiver's own thread calls the handler before returning, so count is already 1 on
// the next line.
TEST(MessageTest, SendWithinTheThreadRunsAtOnce) {
    Recorder r;
    EXPECT_EQ(r.SendMessage(kAdd, 40, 2), 42);
    EXPECT_EQ(r.count, 1);
    r.PostMessage(kPing);
    EXPECT_EQ(r.count, 1); // a post waits for the event loop
    ASSERT_TRUE(PumpUntil([&] { return r.count == 2; }));
}

// The cases cover zeros, a sum, a negative lParam and values beyond 16 bits.
TEST(MessageTest, SendFromAnotherThreadReturnsTheHandlersResult) {
    Recorder r;
    struct Case {
        WPARAM w;
        LPARAM l;
    };
    const Case cases[] = {{0, 0}, {40, 2}, {1, -7}, {0xFFFF, 0x10000}};
    for (const Case& c : cases) {
        std::atomic<bool> done{false};
        LRESULT result = -1;
        std::thread sender([&] {
            result = platform::SendMessage(&r, kAdd, c.w, c.l);
            done = true;
        });
        // The sender stays blocked until this pump runs the handler, since the handler runs only
        // on this thread.
        ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
        sender.join();
        EXPECT_EQ(result, static_cast<LRESULT>(c.w) + c.l);
        EXPECT_EQ(r.entries.back().thread, QThread::currentThread());
    }
}

TEST(MessageTest, AStopperWaitingForTheSenderDoesNotDeadlock) {
    // The worker sends to the UI thread while the UI thread, without running
    // its event loop, waits for the worker to end (as stopping the link does).
    Watchdog dog("the stop's wait never served the worker's send (deadlock)");
    Recorder view;
    std::atomic<bool> finished{false};
    LRESULT result = -1;
    std::thread worker([&] {
        result = platform::SendMessage(&view, kAdd, 20, 1);
        finished = true;
    });
    // The worker's send of 20 and 1 is served during this wait and gets 21 back, though the
    // general event loop does not run.
    platform::WaitServingSends([&] { return finished.load(); });
    worker.join();
    EXPECT_EQ(result, 21);
    ASSERT_EQ(view.entries.size(), 1u);
    EXPECT_EQ(view.entries[0].thread, QThread::currentThread());
    // The queued copy of the message does not run the handler a second time.
    QCoreApplication::processEvents();
    EXPECT_EQ(view.count, 1);
}

// Each thread blocks in a send to the other: this thread waits on there, whose handler sends back
// to here, so the inner send must be served while this thread waits; 5 + 6 = 11, plus 1 is 12.
TEST(MessageTest, TwoThreadsSendingToEachOtherDoNotDeadlock) {
    Watchdog dog("the two threads' sends to each other deadlocked");
    Recorder here;
    QThread other;
    auto there = std::make_unique<Recorder>();
    there->moveToThread(&other);
    there->relayTo = &here; // its handler sends back to this thread
    other.start();
    EXPECT_EQ(platform::SendMessage(there.get(), kRelay, 5, 6), 12);
    EXPECT_EQ(here.entries.size(), 1u);
    EXPECT_EQ(here.entries[0].thread, QThread::currentThread());
    // The thread is stopped and waited for before there and other go out of scope.
    other.quit();
    other.wait();
}

// The target is destroyed with the send queued and unhandled; the sender must return 0, not the 2
// the handler would answer.
TEST(MessageTest, ASendToAnObjectDestroyedBeforeHandlingItAnswersZero) {
    Watchdog dog("the send to an object destroyed unhandled never returned");
    auto target = std::make_unique<Recorder>();
    std::atomic<bool> finished{false};
    LRESULT result = -1;
    std::thread sender([&, t = target.get()] {
        result = platform::SendMessage(t, kAdd, 1, 1);
        finished = true;
    });
    // Wait until the message is queued, then destroy the target unhandled.
    const Waited queued = Eventually([] { return platform::PendingSends() > 0; });
    target.reset();
    sender.join();
    // The assertion comes after the join, so a failed wait still joins the sender before the test
    // returns.
    ASSERT_TRUE(queued);
    EXPECT_TRUE(finished);
    EXPECT_EQ(result, 0);
}

// DispatchMessageMap finds the entry with the message's number, calls its member on page, stores
// the answer in r and returns true; an unlisted number returns false.
TEST(MessageTest, MessageMapDispatchesByNumber) {
    struct Page {
        LRESULT OnBand(WPARAM w, LPARAM) { return static_cast<LRESULT>(w) * 10; }
        LRESULT OnFocus(WPARAM, LPARAM l) { return l; }
    } page;
    static const platform::MessageMapEntry<Page> map[] = {
        {WM_USER + 100, &Page::OnBand},
        {WM_USER + 101, &Page::OnFocus},
    };
    LRESULT r = 0;
    EXPECT_TRUE(platform::DispatchMessageMap(&page, map, WM_USER + 100, 3, 0, r));
    EXPECT_EQ(r, 30);
    EXPECT_TRUE(platform::DispatchMessageMap(&page, map, WM_USER + 101, 0, -4, r));
    EXPECT_EQ(r, -4);
    EXPECT_FALSE(platform::DispatchMessageMap(&page, map, WM_USER + 102, 0, 0, r));
}

// The post is queued before the send, and the send returns only once handled, so the post is
// handled first and is entries[0].
TEST(ViewNotifyTest, EngineReportsReachTheViewAndStopWithIt) {
    auto view = std::make_unique<Recorder>();
    platform::QtViewNotify notify(view.get());

    std::atomic<bool> done{false};
    LRESULT sent = -1;
    std::thread worker([&] {
        notify.Post(WM_DEVICE_DATA_DONE, 3, 0);
        sent = notify.Send(WM_OUTPUT_MAP, 1, 2); // the output map is sent, not posted
        done = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
    worker.join();
    ASSERT_EQ(view->entries.size(), 2u);
    EXPECT_EQ(view->entries[0].msg, WM_DEVICE_DATA_DONE);
    EXPECT_EQ(view->entries[0].w, 3u);
    EXPECT_EQ(view->entries[1].msg, WM_OUTPUT_MAP);
    EXPECT_EQ(sent, 0); // the recorder answers 0 to what it does not compute

    // Once the view is gone, the post is dropped and the send answers 0 without a handler.
    view.reset(); // the view goes: later reports are dropped, sends answer 0
    notify.Post(WM_LINK_LOST, 0, 0);
    EXPECT_EQ(notify.Send(WM_OUTPUT_MAP, 1, 0), 0);
}

} // namespace
