// What the poller sends before any channel change: the master record, the
// sources record and the name of the current data, each asked for by the
// window and taken by the link worker's poller, always in that order.
//
// Threads: the UI thread asks and withdraws without the lock; the poller
// takes under g_DeviceLock (TakeNextPacket). Each request is one atomic flag,
// so an ask made while the poller takes is either taken now or on its next
// pass, never lost.
#pragma once

#include <atomic>
#include <optional>

// In the order the poller sends them.
enum class SendRequest : int {
    MasterRecord,  // record 5: master volume, input lock, master on
    SourcesRecord, // record 2: the active source and the source volumes
    Name,          // record 0: the current data's name, announced to the device
};

class CSendRequests {
public:
    // Asks for the record to be sent (wanted), or withdraws the request.
    void Ask(SendRequest request, bool wanted = true);
    bool IsAsked(SendRequest request) const;
    bool AnyAsked() const;
    // For the poller: the first request asked, in the order above, taken;
    // none when nothing is asked.
    std::optional<SendRequest> TakeFirst();

private:
    static constexpr int kCount = 3;
    std::atomic<bool> asked_[kCount] = {};
};
