// How long a test waits at most for the event it means, in every layer's
// tests alike.
#pragma once

// A test's time limit (ctest's TIMEOUT: LUMARA_TEST_TIMEOUT, 120 s in the
// plain build and twice that under a sanitizer, cmake/TestLimits.cmake).
#ifndef LUMARA_TEST_TIMEOUT
#define LUMARA_TEST_TIMEOUT 120
#endif

// Half of it: far beyond what any event takes on CI's loaded cores (several
// tests on each, beside a build; a whole device's data read under
// ThreadSanitizer took over a minute on a busy machine), so that only an
// event that never comes reaches it, and the test then fails there, at the
// wait, within its own time limit.
constexpr int kEventWaitMs = LUMARA_TEST_TIMEOUT * 1000 / 2;
