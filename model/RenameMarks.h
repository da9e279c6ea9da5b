// Whether edited data is to be renamed "Custom" on the device, in one owner:
// an item of the current data went out since the data was last what a load,
// a file or a transfer made it (then the poller renames it), and the name the
// device was last told, which the poller compares with "Custom".
//
// Threads: an item's going out is marked where its frame is built (the
// poller on the worker, a block frame of the current data on either thread);
// the data as loaded again only on the UI thread; the announced name under
// g_DeviceLock (the presets feature writes the name the view shows, the
// poller "Custom" when it announces it, the backlog "Custom" when it sends
// edits made without a link).
#pragma once

#include "model/DeviceLock.h"

#include <atomic>
#include <string>

class CRenameMarks {
public:
    // An item of the current data went out (any thread).
    void ItemWentOut() { itemWentOut_ = true; }
    // The current data is as a load, a file or a transfer made it (UI thread).
    void DataAsLoaded() { itemWentOut_ = false; }
    bool ItemWentOutSinceLoad() const { return itemWentOut_.load(); }

    // The name the device was last told.
    void Announce(std::string name) REQUIRES(g_DeviceLock) { announced_ = std::move(name); }
    const std::string& Announced() const REQUIRES(g_DeviceLock) { return announced_; }

private:
    std::atomic<bool> itemWentOut_{false};
    std::string announced_ GUARDED_BY(g_DeviceLock);
};

extern CRenameMarks g_RenameMarks; // atomic, and its name GUARDED_BY(g_DeviceLock)
