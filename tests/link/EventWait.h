// How long a test waits at most for the event it means, in every layer's
// tests alike, and how a wait that ends without its event ends the test.
#pragma once

#include "tests/link/EventWaitLimit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>

// A test's time limit (ctest's TIMEOUT: LUMARA_TEST_TIMEOUT, tests/CMakeLists.txt).
constexpr int kTestLimitMs = LUMARA_TEST_TIMEOUT * 1000;

// Every wait of the tests has one limit, kEventWaitMs (EventWaitLimit.h).
static_assert(kEventWaitMs * 2 <= kTestLimitMs, "a failed wait and the test's work fit its limit");

namespace event_wait {

// The thread that runs the tests: a failed wait on another (a test's own
// thread, the simulated device's) fails the test there, where no exception
// may end it.
inline const std::thread::id kTestThread = std::this_thread::get_id();

// How a wait that ended without its event says so (EventCame).
inline const std::string kNeverCame = "it never came: waited ";

// With LUMARA_WAIT_LOG set, each wait of a second or more appends its
// length and its test to that file: what sizes kEventWaitMs (the longest
// event of a suite run at CI's load, and more).
inline void Measure(long long ms) {
    static const char* const log = std::getenv("LUMARA_WAIT_LOG");
    if (!log || ms < 1000) return;
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    if (std::FILE* f = std::fopen(log, "a")) {
        std::fprintf(f, "%lld %s.%s\n", ms, test ? test->test_suite_name() : "",
                     test ? test->name() : "");
        std::fclose(f);
    }
}

struct ThreadState {
    bool missed = false; // a wait ended without its event
    int inLoop = 0;      // running the program's events for a wait (RunEventsOfAWait)
    std::optional<testing::TestPartResult> ending; // a failure that ends the test once they return
};
inline ThreadState& ThisThread() {
    thread_local ThreadState state;
    return state;
}

// A failed wait's report waits to end the test (RunEventsOfAWait): a wait
// begun meanwhile, in the same step, gives up at once.
inline bool TestEnding() {
    return ThisThread().ending.has_value();
}

// The failure that reports a wait which ended without its event ends the
// test there, whether an ASSERT or an EXPECT reports it and however deep in
// the test's helpers; so does a fatal failure after such a wait (its result
// kept as a plain bool). The test would otherwise go on to its next wait,
// and two of them outrun its time limit, which then ends it without a word.
// GoogleTest takes the exception as a failure reported already.
class MissedEventEndsTheTest : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override { ThisThread() = {}; }
    void OnTestPartResult(const testing::TestPartResult& result) override {
        if (!result.failed() || std::this_thread::get_id() != kTestThread) return;
        ThreadState& state = ThisThread();
        const bool reportsIt = std::string(result.message()).find(kNeverCame) != std::string::npos;
        if (!reportsIt && !(state.missed && result.fatally_failed())) return;
        state.missed = false;
        // No exception passes through Qt's loop or the program's code that
        // called the test's callback: the wait that ran them throws it.
        if (state.inLoop > 0) {
            if (!state.ending) state.ending = result;
            return;
        }
        throw testing::AssertionException(result);
    }
};

// Appended after GoogleTest's printer, which has shown the failure by then,
// in each test program that waits.
inline const bool kMissedEventEndsTheTest = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new MissedEventEndsTheTest);
    return true;
}();

} // namespace event_wait

// What a wait says: success when its event came; otherwise a failure that
// says how long the test waited, and whose report ends the test. Asserted on
// (ASSERT_TRUE(PumpUntil([&] { return DataShown(view); }))), it names the
// wait by its own text; kept for a report after the test's own clearing up
// (const Waited linked = PumpUntil(...); ...; ASSERT_TRUE(linked)), by the
// name it is kept under.
using Waited = testing::AssertionResult;
[[nodiscard]] inline Waited EventCame(bool came, std::chrono::steady_clock::time_point since) {
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - since)
                             .count();
    event_wait::Measure(ms);
    if (came) return testing::AssertionSuccess();
    if (std::this_thread::get_id() == event_wait::kTestThread)
        event_wait::ThisThread().missed = true;
    return testing::AssertionFailure() << event_wait::kNeverCame << (ms + 500) / 1000 << " s";
}

// Runs run() (the program's events, a callback of the test's among them)
// for a wait: a failed wait reported meanwhile ends the test once run()
// has returned.
template <typename Run> void RunEventsOfAWait(Run&& run) {
    event_wait::ThreadState& state = event_wait::ThisThread();
    ++state.inLoop;
    struct Leave {
        event_wait::ThreadState& state;
        ~Leave() { --state.inLoop; }
    };
    {
        Leave leave{state};
        run();
    }
    if (state.inLoop == 0 && state.ending) {
        const testing::TestPartResult result = *state.ending;
        state.ending.reset();
        throw testing::AssertionException(result);
    }
}

// Polls cond every millisecond, kEventWaitMs at most.
[[nodiscard]] inline Waited Eventually(const std::function<bool()>& cond) {
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::milliseconds(kEventWaitMs);
    while (std::chrono::steady_clock::now() < end && !event_wait::TestEnding()) {
        if (cond()) return EventCame(true, start);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return EventCame(cond(), start);
}
