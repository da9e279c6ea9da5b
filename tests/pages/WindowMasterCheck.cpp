// Compiled, not run: a window-side file writing the master record, as the
// window's files once did (tests/pages/CMakeLists.txt). LUMARA_CASE 0 goes
// through the window's one writer of the master (IWindowMaster) and reads the
// record, as anyone may, which must compile; each other case writes the
// master's bytes itself, which must not, whatever name it uses: only the
// master's owner in link/ writes them (link/MasterOwner.h). By name: the
// input lock cleared (a source chosen), a fallback volume (the view's
// refresh), the gate (the mix parameters), the switch the device's status
// reports, the record whole (a preset file's load); through the records'
// bytes; by a setter's name pasted together by a macro; and through the
// owner's doors with a key of the window's own.
#include "link/MasterOwner.h"
#include "model/DataDefine.h"
#include "model/DeviceLock.h"
#include "model/DeviceRecords.h"
#include "pages/PageHost.h"

#include <cstdint>

// Names no setter, yet writes the master's volume once the tokens are pasted.
#define PROBE_MASTER(x) g_DeviceRecords.SetMaster##x(0)

int ChooseSource(IWindowMaster& master, const MasterRecord& file) {
    (void)master;
    (void)file;
#if LUMARA_CASE == 0
    // A locked input freed, a level, the switch, through the window's writer;
    // the record read.
    if (master.ClearMasterInputLock()) master.SetMasterLevel(50);
    const int on = master.ClickMasterSwitch(true);
    const MasterRecord now = g_DeviceRecords.Master();
    DeviceLockGuard lock(g_DeviceLock);
    return on + now[kMasterOnByte] + g_DeviceRecords.InputLock() +
           g_DeviceRecords.Bytes().master[kMasterInputLockByte];
#elif LUMARA_CASE == 1
    // The input lock cleared by name, as a source chosen cleared it.
    g_DeviceRecords.SetInputLock(0);
#elif LUMARA_CASE == 2
    // A fallback volume by name, as the view's refresh set it.
    g_DeviceRecords.SetMasterVolume(60);
#elif LUMARA_CASE == 3
    // The gate by name, as the mix parameters set it.
    g_DeviceRecords.SetNoiseGate(0);
#elif LUMARA_CASE == 4
    // The switch the device's status reports, by name.
    g_DeviceRecords.SetMasterOn(0);
#elif LUMARA_CASE == 5
    // A preset file's master stored whole.
    g_DeviceRecords.StoreMasterRecord(file.data(), file.size());
#elif LUMARA_CASE == 6
    // The volume written in the records' bytes.
    DeviceLockGuard lock(g_DeviceLock);
    PutU16(g_DeviceRecords.Bytes().master, 60);
#elif LUMARA_CASE == 7
    // The volume by a setter's name pasted together.
    PROBE_MASTER(Volume);
#elif LUMARA_CASE == 8
    // The owner's load with a key of the window's own.
    CMasterOwner::Load(CMasterOwner::LoadKey(), file.data(), file.size());
#elif LUMARA_CASE == 9
    // The owner's door for the user's own master with a key of the window's own.
    CMasterOwner::SetOn(CMasterOwner::UserKey(), 1);
#endif
    return 0;
}
