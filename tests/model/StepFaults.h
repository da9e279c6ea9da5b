// What the tests' system calls share (FileFaults.h, tests/link/NoteFaults.h):
// a fault set on one step of a seam's (the errno the step meets instead of
// the system's answer) for as long as the object that sets it lives, and
// the calls set in the seam's place once, for the test program's whole life
// (a write on another thread may still make them after its test has ended).
#pragma once

#include <atomic>
#include <cerrno>

namespace stepfaults {

// The fault on a seam's steps: 0 for none, else the errno shifted left by 8
// bits over the step's number plus one (one word, so a call never sees half
// of it).
template <typename Step> class StepFaults {
public:
    // The errno step meets, or 0.
    int At(Step step) const {
        const int f = word_.load();
        return (f & 0xFF) == static_cast<int>(step) + 1 ? f >> 8 : 0;
    }
    // Sets one; the fault it replaces.
    int Set(Step step, int error) {
        return word_.exchange(error << 8 | (static_cast<int>(step) + 1));
    }
    void Restore(int previous) { word_.store(previous); }

private:
    std::atomic<int> word_{0};
};

// A system call failing with error, as the system says so.
inline int Fail(int error) {
    errno = error;
    return -1;
}

// The calls, made and set in the seam's place at their first use (by set,
// the seam's setter), never unset nor freed.
template <typename Calls, typename Seam> Calls& SetOnce(void (*set)(Seam*)) {
    static Calls* const calls = [set] {
        auto* c = new Calls;
        set(c);
        return c;
    }();
    return *calls;
}

// While one lives, the faults' step meets that errno (Faults: where the
// seam's calls keep their faults).
template <typename Step, StepFaults<Step>& (*Faults)()> class ScopedFault {
public:
    ScopedFault(Step step, int error) : previous_(Faults().Set(step, error)) {}
    ~ScopedFault() { Faults().Restore(previous_); }
    ScopedFault(const ScopedFault&) = delete;
    ScopedFault& operator=(const ScopedFault&) = delete;

private:
    int previous_;
};

} // namespace stepfaults
