// The one entry of a change for the device, and the one place that decides
// whether a link takes it: from a link's start until its end (lost, closed,
// or the program's) a frame is queued for the device; without such a link,
// what it writes of the window's data is handed to whoever keeps what the
// device lacks (the backlog listens), which keeps it for the next
// connection. Transfers ask here whether to queue at all. UI thread; the
// caller may hold g_DeviceLock.
#pragma once

#include "model/Packet.h"

#include <functional>

class CLinkEngine;
class CSendData;

class CChangeEntry {
public:
    explicit CChangeEntry(CLinkEngine& engine) : e_(engine) {}
    CChangeEntry(const CChangeEntry&) = delete;
    CChangeEntry& operator=(const CChangeEntry&) = delete;

    // Who keeps a frame that found no link.
    using KeepCall = std::function<void(const CSendData& frame)>;
    void Listen(KeepCall keep) { keep_ = std::move(keep); }

    // A link begins to take changes, or has ended.
    void Open() { open_ = true; }
    void Close() { open_ = false; }
    // A change made now reaches a link: one has begun and not ended, and
    // its worker runs.
    bool IsOpen() const;
    // Queued on such a link, kept without one. A null frame is ignored.
    void Send(PacketPtr frame);

private:
    CLinkEngine& e_;
    KeepCall keep_;
    bool open_ = false;
};
