// How long a test waits at most for the event it means, in every layer's
// tests alike.
#pragma once

// Far beyond what any event takes on CI's loaded cores (several tests on
// each, beside a build), so that only an event that never comes reaches it,
// and the test then fails there, at the wait, within its own time limit.
constexpr int kEventWaitMs = 60000;
