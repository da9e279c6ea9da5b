// The owner of the window's master record (record 5 of g_DeviceRecords: its
// level, its switch, the input lock, the gate). The records' writers of it
// are private and name this class their friend, its bytes lie where no other
// file reaches them, and every reader gets a copy (model/DeviceRecords.h):
// the compiler, not a name rule, says who writes the master.
//
// The owner opens the writers through four doors, each taking a key that
// only its users make:
// - the user's own master (UserKey: CUserMaster, the session's IUserMaster,
//   which the window's controls of the master hold): each field of the
//   record as the user sets it;
// - a step's mute and return (StepKey: CTransferUnderWay): the switch, under
//   the lock with the frame that carries it;
// - the device's reports as the window takes them (ReportKey:
//   CDeviceReports): the switch its status reports, and the input lock its
//   output map's arrival leaves cleared;
// - a load of the whole record (LoadKey): the device's replies
//   (CCommandEngine), the note's records put back in the window
//   (CDeviceBacklog), and a document's or a preset file's master, which the
//   session's transfer face takes only as their readers made it
//   (CTransferFace, FileMaster in model/DeviceRecords.h).
// A key is made by its users alone: its constructors are private, its copy
// constructor too (a key cast from other bytes cannot be passed on), and it
// is not trivially copyable (no bit cast makes one); each door takes it as
// its users make it, never a copy.
// The user's, the reports' and the load's writers take g_DeviceLock
// themselves (re-entrant). Any thread: the device's replies are the link
// worker's.
#pragma once

#include "model/DeviceLock.h"

#include <cstddef>
#include <cstdint>

class CMasterOwner {
public:
    class UserKey final {
        UserKey() {}
        UserKey(const UserKey&) {}
        UserKey& operator=(const UserKey&) = delete;
        friend class CUserMaster;
    };
    class StepKey final {
        StepKey() {}
        StepKey(const StepKey&) {}
        StepKey& operator=(const StepKey&) = delete;
        friend class CTransferUnderWay;
    };
    class ReportKey final {
        ReportKey() {}
        ReportKey(const ReportKey&) {}
        ReportKey& operator=(const ReportKey&) = delete;
        friend class CDeviceReports;
    };
    class LoadKey final {
        LoadKey() {}
        LoadKey(const LoadKey&) {}
        LoadKey& operator=(const LoadKey&) = delete;
        friend class CCommandEngine;
        friend class CDeviceBacklog;
        friend class CTransferFace;
    };

    // The user's own: the volume word, the switch (1 on), the gate, the
    // input lock, each as given.
    static void SetVolume(UserKey, int volume);
    static void SetOn(UserKey, int on);
    static void SetNoiseGate(UserKey, int value);
    static void SetInputLock(UserKey, int value);

    // A step's mute (0) or return: the switch.
    static void SetOn(StepKey, int on) REQUIRES(g_DeviceLock);

    // The device's reports: the switch as its status says it, and the input
    // lock its data leaves cleared.
    static void SetOn(ReportKey, int on);
    static void ClearInputLock(ReportKey);

    // The record whole: n bytes from its start (never past its end).
    static void Load(LoadKey, const uint8_t* bytes, size_t n);
};
