// The user's own master, which the session hands out as its face
// IUserMaster (DeviceCommands.h) to the window's controls of the master (the
// level bar, the level and delay page, the input page and the system's
// settings dialogs): the master record as the user sets it, written through
// its owner's door for the user (link/MasterOwner.h) with the rules of the
// user's level and switch, then asked of the poller or sent at once, each
// through the change entry (queued on a link, kept for the next connection
// without one).
//
// With the step's mute and its return (CTransferUnderWay), the device's
// reports (CDeviceReports) and the loads of the whole record (the device's
// replies, the note, a document's or a file's master through the transfer
// face), this is one of the master owner's doors; the only one through which
// the window sets the master. It alone makes the key that asks the poller
// for the master (MasterRecordKey, model/SendRequests.h). A face of its own,
// an object of its own: no other face reaches it by a cast. UI thread.
#pragma once

#include "link/DeviceCommands.h"

class CChangeEntry;
class CDeviceBacklog;

class CUserMaster final : public IUserMaster {
public:
    CUserMaster(CChangeEntry& entry, CDeviceBacklog& backlog) : entry_(entry), backlog_(backlog) {}
    CUserMaster(const CUserMaster&) = delete;
    CUserMaster& operator=(const CUserMaster&) = delete;

    bool SetUserMasterLevel(int level) override;
    int ClickUserMasterSwitch(bool shownOn) override;
    void StoreUserMasterVolume(int volume) override;
    void SetUserInputLock(int value) override;
    void SetUserNoiseGate(int value) override;
    bool ClearUserInputLock() override;
    void BringUserMasterVolumeIntoRange(int highest, int fallback) override;

private:
    // The record as it stands asked of the poller (kept without a link), or
    // queued at once.
    void Ask();
    void Send();

    CChangeEntry& entry_;
    CDeviceBacklog& backlog_;
};
