// How long a wait for an event lasts at most, in the tests of every layer
// and in the gallery alike.
#pragma once

// A test's time limit (ctest's TIMEOUT: LUMARA_TEST_TIMEOUT, 120 s in the
// plain build and twice that under a sanitizer, cmake/TestLimits.cmake).
#ifndef LUMARA_TEST_TIMEOUT
#define LUMARA_TEST_TIMEOUT 120
#endif

// Half of it: far beyond what any event takes on CI's loaded cores (several
// tests on each, beside a build; a whole device's data read under
// ThreadSanitizer took over a minute on a busy machine), so that only an
// event that never comes reaches it; and short enough that a test's own work
// and one wait that ends without its event fit inside the test's limit at
// that load, so that the test fails at the wait, saying what it waited for
// (EventWait.h).
constexpr int kEventWaitMs = LUMARA_TEST_TIMEOUT * 1000 / 2;
