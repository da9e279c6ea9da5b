// What the poller sends before any channel change: the master record, the
// sources record and the name of the current data, each asked for by the
// window and taken by the link worker's poller, always in that order.
//
// The master record is asked for only by its owner, the user's own master
// in link/ (CUserMaster, link/UserMaster.h), which alone makes the key that
// asks for it: the requests anyone may make (SendRequest) do not name it,
// and have no value of their own that could stand for it (SendRequest{}
// does not build). Anyone may withdraw it.
//
// Threads: the UI thread asks and withdraws without the lock; the poller
// takes under g_DeviceLock (TakeNextPacket). Each request is one atomic flag,
// so an ask made while the poller takes is either taken now or on its next
// pass, never lost.
#pragma once

#include <atomic>
#include <optional>

// What the poller takes, in its order.
enum class PolledRecord : int {
    Master,  // record 5: master volume, input lock, master on
    Sources, // record 2
    Name,    // record 0
};

// What asks the poller for the master record: made only by the user's own
// master (link/UserMaster.h), and passed on by the backlog it asks through
// (link/DeviceBacklog.h). Copied by no one else (the copy constructor is
// private) and not trivially copyable, so no cast or bit cast makes one.
class MasterRecordKey final {
private:
    MasterRecordKey() {}
    MasterRecordKey(const MasterRecordKey&) {}
    MasterRecordKey& operator=(const MasterRecordKey&) = delete;
    friend class CUserMaster;
    friend class CDeviceBacklog;
};

// A record the poller sends that anyone may ask for.
class SendRequest {
public:
    static const SendRequest SourcesRecord; // record 2: the active source and the source volumes
    static const SendRequest Name;          // record 0: the current data's name, announced

    constexpr bool operator==(SendRequest o) const { return slot_ == o.slot_; }
    constexpr bool operator!=(SendRequest o) const { return slot_ != o.slot_; }

private:
    friend class CSendRequests;
    constexpr explicit SendRequest(int slot) : slot_(slot) {}
    int slot_;
};
inline constexpr SendRequest SendRequest::SourcesRecord{static_cast<int>(PolledRecord::Sources)};
inline constexpr SendRequest SendRequest::Name{static_cast<int>(PolledRecord::Name)};

class CSendRequests {
public:
    // Asks for the record to be sent (wanted), or withdraws the request.
    void Ask(SendRequest request, bool wanted = true);
    // The master record, asked for by its owner (wanted) or withdrawn.
    void AskMaster(MasterRecordKey, bool wanted = true);
    void WithdrawMaster();
    bool IsAsked(SendRequest request) const;
    bool IsMasterAsked() const;
    bool AnyAsked() const;
    // For the poller: the first request asked, in the order above, taken;
    // none when nothing is asked.
    std::optional<PolledRecord> TakeFirst();

private:
    static constexpr int kCount = 3;
    std::atomic<bool> asked_[kCount] = {};
};
