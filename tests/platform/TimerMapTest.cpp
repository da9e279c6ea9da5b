// Timers by the program's ids: each runs its own handler, a new start of a
// running id replaces it, and a handler may end its own timer.
#include "platform/TimerMap.h"
#include "tests/platform/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using platform::TimerMap;

TEST(TimerMapTest, EachTimerRunsItsOwnHandlerUntilKilled) {
    TimerMap timers;
    std::vector<std::string> ran;
    timers.Start(1, 1, [&] { ran.push_back("one"); });
    timers.Start(2, 1, [&] {
        ran.push_back("two");
        timers.Kill(2); // once only
    });
    ASSERT_TRUE(PumpUntil([&] { return ran.size() >= 4; }));
    EXPECT_EQ(std::count(ran.begin(), ran.end(), "two"), 1);
    EXPECT_TRUE(timers.IsRunning(1));
    EXPECT_FALSE(timers.IsRunning(2));
    timers.KillAll();
    EXPECT_FALSE(timers.IsRunning(1));
    const size_t before = ran.size();
    PumpFor(50); // a killed timer would have fired meanwhile
    EXPECT_EQ(ran.size(), before);
}

TEST(TimerMapTest, StartingARunningIdReplacesItsTimerAndHandler) {
    TimerMap timers;
    int first = 0, second = 0;
    timers.Start(7, 1, [&] { ++first; });
    timers.Start(7, 1, [&] {
        ++second;
        timers.Kill(7);
    });
    ASSERT_TRUE(PumpUntil([&] { return second > 0; }));
    PumpFor(50); // a killed timer would have fired meanwhile
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST(TimerMapTest, FireRunsOnlyARunningTimersHandler) {
    TimerMap timers;
    int ran = 0;
    timers.Fire(3); // nothing runs under that id
    timers.Start(3, 60000, [&] {
        ++ran;
        timers.Kill(3); // the handler ends its own timer while it runs
    });
    timers.Fire(3);
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(timers.IsRunning(3));
    timers.Fire(3);
    EXPECT_EQ(ran, 1);
}

} // namespace
