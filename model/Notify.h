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

// Messages from the model and the link to the main view.
enum : unsigned {
    WM_DEVICE_DATA_DONE = WM_USER + 110,
    WM_ALL_PRESETS_READ = WM_USER + 111,
    WM_OUTPUT_MAP = WM_USER + 112,
    WM_DEVICE_STATUS = WM_USER + 113,
    WM_TRANSFER_STEP = WM_USER + 150,
    WM_FIRMWARE_DONE = WM_USER + 151,
    WM_LINK_LOST = WM_USER + 154,
    WM_FIRMWARE_START_FAILED = WM_USER + 158,
    WM_DEVICE_ABNORMAL = WM_USER + 160,
    WM_DEVICE_VERSION = WM_USER + 161,
    WM_PRESET_NAME_CUSTOM = WM_USER + 162,
    WM_TRANSFER_DELIVERED = WM_USER + 163, // the device answered a transfer's last frame
    WM_FACTORY_RESET_DONE = WM_USER + 164, // the device answered the factory reset
    WM_MUSIC_TAILS_READ = WM_USER + 165,   // a whole-device transfer's reads are in
    WM_LONG_COMMAND_DONE = WM_USER + 300,
    WM_NET_REACHABLE = WM_USER + 500,
};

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
