// The owner of the window's master record (record 5 of g_DeviceRecords: its
// level, its switch, the input lock, the gate). The records' writers of it
// are private and name this class their friend (model/DeviceRecords.h), and
// the record's bytes are read-only to everyone else, so the compiler, not a
// name rule, says who writes the master: code anywhere else that writes it
// does not build.
//
// The owner opens the writers through three doors, each taking a key that
// only its users can make:
// - the user's own master (UserKey: CUserMaster, the session's IUserMaster,
//   which the window's one writer of the master holds): each field of the
//   record as the user sets it;
// - a step's mute and return (StepKey: CTransferUnderWay): the switch, under
//   the lock with the frame that carries it;
// - a named load of the whole record (LoadKey): the device's replies
//   (CCommandEngine), the note's records put back in the window
//   (CDeviceBacklog), and the record as a document, a preset file or the
//   device's report holds it, handed in through the session's transfer face
//   (CTransferFace).
// The user's and the load's writers take g_DeviceLock themselves
// (re-entrant). Any thread: the device's replies are the link worker's.
#pragma once

#include "model/DeviceLock.h"

#include <cstddef>
#include <cstdint>

class CMasterOwner {
public:
    class UserKey {
        UserKey() {}
        friend class CUserMaster;
    };
    class StepKey {
        StepKey() {}
        friend class CTransferUnderWay;
    };
    class LoadKey {
        LoadKey() {}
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

    // The record whole: n bytes from its start (never past its end).
    static void Load(LoadKey, const uint8_t* bytes, size_t n);
};
