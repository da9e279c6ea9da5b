// What the firmware update dialog shows while the link runs an update: its
// status text and bar, kept by the link's display port, which hands every
// change to the dialog's side as a queued call, so that the worker never
// waits for the user-interface thread; and the update's texts.
#pragma once

#include "model/Globals.h"

#include <atomic>
#include <mutex>
#include <string>

// Texts of the update (Chinese / English).
extern const BiText g_UpdateBeginsText;     // "Firmware update begins Do not interrupt"
extern const BiText g_ProgrammingText;      // "Programming Do not interrupt"
extern const BiText g_UpdateDoneText;       // "Update successfully"
extern const BiText g_ErasingText;          // "Erasing......"
extern const BiText g_ConnectedUsbText;     // "Connected Usb"
extern const BiText g_ConnectedNetText;     // "Connected NetWork"
extern const BiText g_UpdateFailedText;     // "The firmware update failed"
extern const BiText g_UpdateFailedBangText; // "The firmware update failed!"
extern const BiText g_UpdateFileErrorText;  // "Update file error!"

// The dialog's side of the display port. Both calls come from any thread
// and must only queue their work for the dialog's own thread.
class IUpdateDisplay {
public:
    virtual ~IUpdateDisplay() = default;
    virtual void ShowTip(const std::string& text) = 0;
    virtual void ShowProgress(int pos, int upper) = 0;
};

// The update dialog's status text and progress bar as the link keeps them.
// The bar's position and range live here, so that the progress step reads
// them without asking the dialog. Thread-safe.
class CUpdateDisplayPort {
public:
    // null detaches; once Attach returns, no call reaches the display it replaced.
    void Attach(IUpdateDisplay* display);
    bool HasDisplay() const;
    // Only a changed text goes to the display.
    void SetTip(const std::string& text);
    std::string Tip() const;
    // Range 0..upper, position 0.
    void SetRange(int upper);
    // Limited to the upper end.
    void SetPos(int pos);
    int Pos() const { return pos_.load(); }
    int Upper() const { return upper_.load(); }

private:
    void ShowProgressLocked();

    mutable std::mutex mutex_;
    IUpdateDisplay* display_ = nullptr;
    std::string tip_;
    std::atomic<int> pos_{0};
    std::atomic<int> upper_{100};
};
