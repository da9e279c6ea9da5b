// A wait that ends without its event ends its test at the report of it,
// wherever that report is made: the rest of the test cannot run into its
// time limit with a second wait. The listener is driven here by hand, with
// the reports a failed wait makes.
#include "tests/link/EventWait.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

using testing::TestPartResult;

TestPartResult Report(TestPartResult::Type type, const std::string& message) {
    return TestPartResult(type, __FILE__, __LINE__, message.c_str());
}

// What a failed wait's assertion says: its text, then the wait's own words.
std::string MissedWaitReport() {
    const Waited missed = testing::AssertionFailure()
                          << event_wait::kNeverCame << kEventWaitMs / 1000 << " s";
    return "Value of: PumpUntil([&] { return DataShown(view); })\n  Actual: false (" +
           std::string(missed.message()) + ")\nExpected: true";
}

class EventWaitTest : public ::testing::Test {
protected:
    // This test's own failures are not the listener's to end.
    void TearDown() override { event_wait::ThisThread() = {}; }
    event_wait::MissedEventEndsTheTest listener;
};

TEST_F(EventWaitTest, TheReportOfAMissedEventEndsTheTestAsAnAssertOrAnExpect) {
    for (const TestPartResult::Type type :
         {TestPartResult::kFatalFailure, TestPartResult::kNonFatalFailure}) {
        EXPECT_THROW(listener.OnTestPartResult(Report(type, MissedWaitReport())),
                     testing::AssertionException)
            << type;
    }
    // Another failure goes on as GoogleTest has it: an EXPECT's test goes on.
    EXPECT_NO_THROW(listener.OnTestPartResult(Report(TestPartResult::kNonFatalFailure, "2 != 3")));
    EXPECT_NO_THROW(listener.OnTestPartResult(Report(TestPartResult::kSuccess, "")));
}

// A wait's result kept as a plain bool: the fatal failure that comes after
// the missed event ends the test, though it names no wait; an EXPECT's
// failure meanwhile (the test's clearing up) does not.
TEST_F(EventWaitTest, AFatalFailureAfterAMissedEventEndsTheTest) {
    const bool came = EventCame(false, std::chrono::steady_clock::now());
    EXPECT_FALSE(came);
    EXPECT_NO_THROW(listener.OnTestPartResult(Report(TestPartResult::kNonFatalFailure, "x")));
    EXPECT_THROW(listener.OnTestPartResult(Report(TestPartResult::kFatalFailure, "Value of: came")),
                 testing::AssertionException);
    // Once: the next test's failures are its own.
    EXPECT_NO_THROW(listener.OnTestPartResult(Report(TestPartResult::kFatalFailure, "x")));
}

// Reported inside a step the program's loop runs, the end waits until that
// loop has returned: no exception passes through Qt's loop or the program.
TEST_F(EventWaitTest, InsideTheProgramsLoopTheTestEndsOnceTheLoopReturns) {
    bool loopReturned = false;
    EXPECT_THROW(RunEventsOfAWait([&] {
                     EXPECT_NO_THROW(RunEventsOfAWait([&] {
                         listener.OnTestPartResult(
                             Report(TestPartResult::kNonFatalFailure, MissedWaitReport()));
                     }));
                     loopReturned = true;
                 }),
                 testing::AssertionException);
    EXPECT_TRUE(loopReturned);
}

// Meanwhile the step goes on to its end, and a wait it begins then gives up
// at once: it adds nothing to the test's time.
TEST_F(EventWaitTest, AWaitBegunWhileTheTestEndsGivesUpAtOnce) {
    event_wait::ThisThread().ending = Report(TestPartResult::kFatalFailure, MissedWaitReport());
    int looks = 0;
    const Waited waited = Eventually([&] {
        ++looks;
        return false;
    });
    EXPECT_FALSE(waited);
    EXPECT_EQ(looks, 1);
}

// On another thread the report fails the test and lets that thread go on.
TEST_F(EventWaitTest, OnAnotherThreadTheReportEndsNothing) {
    bool ended = false;
    std::thread other([&] {
        try {
            listener.OnTestPartResult(Report(TestPartResult::kFatalFailure, MissedWaitReport()));
        } catch (const testing::AssertionException&) {
            ended = true;
        }
    });
    other.join();
    EXPECT_FALSE(ended);
}

} // namespace
