// The user's own master, which the session hands out as its face
// IUserMaster (DeviceCommands.h) to the windows that own the master's
// switches (the master strip and level bar, the level and delay page, the
// input lock's clearing, the system's master settings): the master record
// as the user set it, asked of the poller or sent at once, each through the
// change entry (queued on a link, kept for the next connection without one).
//
// With the step's mute and its return (CTransferUnderWay), this is the
// owner of the master record on its way to the device: it alone makes the
// key that asks the poller for the master (MasterRecordKey,
// model/SendRequests.h). A face of its own, an object of its own: no other
// face reaches it by a cast. UI thread.
#pragma once

#include "link/DeviceCommands.h"

class CChangeEntry;
class CDeviceBacklog;

class CUserMaster final : public IUserMaster {
public:
    CUserMaster(CChangeEntry& entry, CDeviceBacklog& backlog) : entry_(entry), backlog_(backlog) {}
    CUserMaster(const CUserMaster&) = delete;
    CUserMaster& operator=(const CUserMaster&) = delete;

    void AskUserMaster(bool wanted) override;
    void SendUserMaster() override;

private:
    CChangeEntry& entry_;
    CDeviceBacklog& backlog_;
};
