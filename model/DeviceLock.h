// The lock between the UI thread and the link worker, with clang's
// thread-safety annotations: a global declared GUARDED_BY(g_DeviceLock) may be
// read or written only where the analysis sees the lock held, and a function
// declared REQUIRES(g_DeviceLock) only by a caller that holds it. The clang
// build of the engine libraries turns the analysis on and makes its findings
// errors; other compilers see plain declarations.
//
// The lock is re-entrant on one thread (a page may call model operations that
// take it themselves), which the analysis does not model: a function that may
// be entered with or without the lock takes it itself and is not REQUIRES.
#pragma once

#include <atomic>
#include <mutex>

#if defined(__clang__)
#define LUMARA_TSA(x) __attribute__((x))
#else
#define LUMARA_TSA(x)
#endif

#define CAPABILITY(x) LUMARA_TSA(capability(x))
#define SCOPED_CAPABILITY LUMARA_TSA(scoped_lockable)
#define GUARDED_BY(x) LUMARA_TSA(guarded_by(x))
#define PT_GUARDED_BY(x) LUMARA_TSA(pt_guarded_by(x))
#define REQUIRES(...) LUMARA_TSA(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) LUMARA_TSA(acquire_capability(__VA_ARGS__))
#define RELEASE(...) LUMARA_TSA(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) LUMARA_TSA(try_acquire_capability(__VA_ARGS__))
#define NO_THREAD_SAFETY_ANALYSIS LUMARA_TSA(no_thread_safety_analysis)

// REQUIRES(g_DeviceLock) for a free function through which guarded bytes are
// reached, which also tags the function's link name (with either compiler). A
// file may declare a function itself instead of including its header, and so
// without the annotation; such a declaration names an untagged function that
// nothing defines, and a call through it does not link. GCC takes no attribute
// after the declarator of a definition: declare an inline one first.
#define REQUIRES_DEVICE_LOCK REQUIRES(g_DeviceLock) __attribute__((abi_tag("DeviceLock")))

class CAPABILITY("mutex") CDeviceLock {
public:
    void lock() ACQUIRE() {
        if (mutex_.try_lock()) return;
        ++waiting_;
        mutex_.lock();
        --waiting_;
    }
    void unlock() RELEASE() { mutex_.unlock(); }
    bool try_lock() TRY_ACQUIRE(true) { return mutex_.try_lock(); }
    // How many threads wait for the lock now, another thread holding it (a
    // test's cue that a thread has come as far as the lock).
    int Waiting() const { return waiting_.load(); }

private:
    std::recursive_mutex mutex_;
    std::atomic<int> waiting_{0};
};

// The one lock between the UI thread and the link worker: send queue,
// parameter image, system records and channel objects. Both threads take it;
// it guards itself.
extern CDeviceLock g_DeviceLock;

// Holds the lock for a scope.
class SCOPED_CAPABILITY DeviceLockGuard {
public:
    explicit DeviceLockGuard(CDeviceLock& lock) ACQUIRE(lock) : lock_(lock) { lock_.lock(); }
    ~DeviceLockGuard() RELEASE() { lock_.unlock(); }
    DeviceLockGuard(const DeviceLockGuard&) = delete;
    DeviceLockGuard& operator=(const DeviceLockGuard&) = delete;

private:
    CDeviceLock& lock_;
};

// A plain (not re-entrant) mutex of one part's own, which the analysis
// follows as it follows g_DeviceLock.
class CAPABILITY("mutex") CMutex {
public:
    void lock() ACQUIRE() { mutex_.lock(); }
    void unlock() RELEASE() { mutex_.unlock(); }

private:
    std::mutex mutex_;
};

// Holds a CMutex for a scope. A std::condition_variable_any waits on it: the
// wait lets the mutex go and takes it back before it returns.
class SCOPED_CAPABILITY MutexGuard {
public:
    explicit MutexGuard(CMutex& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
    ~MutexGuard() RELEASE() NO_THREAD_SAFETY_ANALYSIS {
        if (held_) mutex_.unlock();
    }
    MutexGuard(const MutexGuard&) = delete;
    MutexGuard& operator=(const MutexGuard&) = delete;
    // For the waits only.
    void lock() ACQUIRE() NO_THREAD_SAFETY_ANALYSIS {
        mutex_.lock();
        held_ = true;
    }
    void unlock() RELEASE() NO_THREAD_SAFETY_ANALYSIS {
        held_ = false;
        mutex_.unlock();
    }

private:
    CMutex& mutex_;
    bool held_ = true;
};
