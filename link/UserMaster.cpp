/*
 * Each user change to the master goes through CMasterOwner with a User key, then either Ask hands
 * the master record key to the backlog, or Send builds the system packet and queues it through the
 * change entry at once, under the device lock.
 */
#include "link/UserMaster.h"

#include "link/ChangeEntry.h"
#include "link/DeviceBacklog.h"
#include "link/MasterOwner.h"
#include "model/DeviceLock.h"
#include "model/DeviceRecords.h"
#include "model/FrameBuilder.h"
#include "model/SendRequests.h"

// The owner's door for the user's own master, whose key only this class makes.
using User = CMasterOwner::UserKey;

bool CUserMaster::SetUserMasterLevel(int level) {
    {
        DeviceLockGuard lock(g_DeviceLock);
        // An unchanged level writes nothing and asks nothing; reading and writing under one lock
        // make the check and the change a single step.
        if (level == g_DeviceRecords.MasterVolume()) return false;
        CMasterOwner::SetVolume(User(), level);
        // Setting a level turns a switched-off master on.
        if (g_DeviceRecords.MasterOn() == 0) CMasterOwner::SetOn(User(), 1);
    }
    // Asked after the lock is released.
    Ask();
    return true;
}

int CUserMaster::ClickUserMasterSwitch(bool shownOn) {
    // The switch flips what the window shows: shown on (true) stores 0.
    const int on = shownOn ? 0 : 1;
    CMasterOwner::SetOn(User(), on);
    Ask();
    return on;
}

void CUserMaster::StoreUserMasterVolume(int volume) {
    CMasterOwner::SetVolume(User(), volume);
    Ask();
}

void CUserMaster::SetUserInputLock(int value) {
    CMasterOwner::SetInputLock(User(), value);
    Ask();
}

void CUserMaster::SetUserNoiseGate(int value) {
    CMasterOwner::SetNoiseGate(User(), value);
    Ask();
}

// Sent at once rather than asked; when the lock is already clear nothing is sent and false is
// returned.
bool CUserMaster::ClearUserInputLock() {
    {
        DeviceLockGuard lock(g_DeviceLock);
        if (!g_DeviceRecords.InputLock()) return false;
        CMasterOwner::SetInputLock(User(), 0);
    }
    Send();
    return true;
}

void CUserMaster::BringUserMasterVolumeIntoRange(int highest, int fallback) {
    DeviceLockGuard lock(g_DeviceLock);
    const int word = g_DeviceRecords.MasterVolume();
    // A stored word below 0 or above highest is replaced by fallback; nothing is asked or sent.
    if (word < 0 || word > highest) CMasterOwner::SetVolume(User(), fallback);
}

void CUserMaster::Ask() {
    backlog_.AskMaster(MasterRecordKey(), true);
}

void CUserMaster::Send() {
    DeviceLockGuard lock(g_DeviceLock);
    entry_.Send(BuildSystemPacket(kRecordMaster, 0));
}
