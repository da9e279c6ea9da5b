// The one switch of the lock-check files (ImageLockCheck.cpp,
// PresetLockCheck.cpp, FilterLockCheck.cpp): tests/model/CMakeLists.txt
// compiles each once per access without the lock (each must fail with the
// thread-safety error named for it) and once with every access under the lock
// (which must compile, so that a failure is the analysis's and not a slip in
// the file). LUMARA_CASE picks the access; 0 is all of them.
#pragma once

#include "model/DeviceLock.h"

#ifdef LUMARA_HOLD_LOCK
#define LUMARA_MAYBE_LOCKED DeviceLockGuard lock(g_DeviceLock)
#else
#define LUMARA_MAYBE_LOCKED (void)0
#endif
