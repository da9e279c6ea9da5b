// How long a wait for an event lasts at most, in the tests of every layer
// and in the gallery alike.
#pragma once

// Far beyond what any event takes on CI's loaded cores (several tests on
// each, beside a build), so that only an event that never comes reaches it;
// and short enough that a test's own work and one wait that ends without its
// event fit inside the test's time limit at that load (EventWait.h), so that
// the test fails at the wait, saying what it waited for.
constexpr int kEventWaitMs = 30000;
