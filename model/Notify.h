// The narrow channel by which the engine reports to the main view: window
// messages WM_USER+N with two arguments, posted (queued) or sent (the caller
// waits until the receiver has handled the message).
#pragma once

#include <atomic>
#include <cstdint>

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

constexpr unsigned WM_USER = 0x0400;

// Messages from the model and the link to the main view: who posts (or
// sends) each, and its arguments. The worker's posts carry its link's number
// (link/ViewRelay.h), by which the router drops what an ended link posted.
enum : unsigned {
    // The command engine (worker), a whole preset read into the image (preset, 0).
    WM_DEVICE_DATA_DONE = WM_USER + 110,
    // The command engine (worker), the six stored presets read for a file (6, 0).
    WM_ALL_PRESETS_READ = WM_USER + 111,
    // The command engine (worker), sent and waited for: half of the output map (half, 0).
    WM_OUTPUT_MAP = WM_USER + 112,
    // The command engine (worker), the device's status changed (0, length).
    WM_DEVICE_STATUS = WM_USER + 113,
    // The command engine (worker), a transfer's notifying frame answered (0, sent).
    WM_TRANSFER_STEP = WM_USER + 150,
    // The firmware update (worker), its last step done (0, step).
    WM_FIRMWARE_DONE = WM_USER + 151,
    // The worker, the link lost (0, cause).
    WM_LINK_LOST = WM_USER + 154,
    // The firmware start (UI thread, or the update's retry thread), no connection for it.
    WM_FIRMWARE_START_FAILED = WM_USER + 158,
    // The command engine (worker), a data reply without payload.
    WM_DEVICE_ABNORMAL = WM_USER + 160,
    // The command engine (worker), the device's version read.
    WM_DEVICE_VERSION = WM_USER + 161,
    // The poller (worker), edited data renamed "Custom".
    WM_PRESET_NAME_CUSTOM = WM_USER + 162,
    // The command engine (worker), a transfer's last frame answered.
    WM_TRANSFER_DELIVERED = WM_USER + 163,
    // The command engine (worker), the factory reset answered.
    WM_FACTORY_RESET_DONE = WM_USER + 164,
    // The command engine (worker), the reads a whole-device transfer waits for are in.
    WM_MUSIC_TAILS_READ = WM_USER + 165,
    // The note's writer (its threads), a note that could not be written: the
    // reason waits in the backlog.
    WM_NOTE_NOT_KEPT = WM_USER + 166,
    // The command engine (worker), a new link's reads of the device's state
    // answered: its transfer marker, its status, or both (asked when what a
    // cut step left depends on them).
    WM_DEVICE_STATE_READ = WM_USER + 167,
    // The worker, a transfer's frames waiting at the gate for their note:
    // past the gate's time (kDiskWaitLate, 0), or, having been late, let go (0, 0).
    WM_DISK_WAIT = WM_USER + 168,
    // The command engine (worker), a store's first frame answered: the device
    // has begun to store the memory (0, 0).
    WM_STORE_UNDER_WAY = WM_USER + 169,
    // The command engine or the worker, a long command done (0, kept).
    WM_LONG_COMMAND_DONE = WM_USER + 300,
    // The network probe's thread, the module answers.
    WM_NET_REACHABLE = WM_USER + 500,
};

// WM_DISK_WAIT's first argument for frames whose note has not reached the disk in time.
constexpr WPARAM kDiskWaitLate = 1;

class IViewNotify {
public:
    virtual ~IViewNotify() = default;
    // Queued: returns at once; messages of one sender arrive in order.
    virtual void Post(unsigned msg, WPARAM wParam, LPARAM lParam) = 0;
    // Synchronous: returns the receiver's result once it has handled it.
    virtual LRESULT Send(unsigned msg, WPARAM wParam, LPARAM lParam) = 0;
};

// An endpoint that hands what it is told to the one attached, and drops it
// while none is (a send then answers 0). The link engine holds one for the
// main view: its parts report through it from the worker and the UI thread,
// and the session attaches the view's relay to it. Attach and Detach run on
// the UI thread; the pointer is atomic, as both threads read it.
class CViewEndpoint : public IViewNotify {
public:
    void Attach(IViewNotify* view) { view_ = view; }
    // Detaches view when it is still the one attached.
    void Detach(IViewNotify* view) { view_.compare_exchange_strong(view, nullptr); }
    bool IsAttached() const { return view_.load() != nullptr; }

    void Post(unsigned msg, WPARAM wParam, LPARAM lParam) override {
        if (IViewNotify* v = view_.load()) v->Post(msg, wParam, lParam);
    }
    LRESULT Send(unsigned msg, WPARAM wParam, LPARAM lParam) override {
        if (IViewNotify* v = view_.load()) return v->Send(msg, wParam, lParam);
        return 0;
    }

private:
    std::atomic<IViewNotify*> view_{nullptr};
};
