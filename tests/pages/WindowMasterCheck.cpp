// Compiled, not run: a window-side file writing the master record, as the
// window's files once did (tests/pages/CMakeLists.txt). LUMARA_CASE 0 goes
// through the session's user's own master (IUserMaster), hands a preset file's
// master to the session's door for it as the reader returns it, and reads
// the record, as anyone may, which must compile; each other case writes the
// master's bytes itself, which must not, whatever road it takes: only the
// master's owner in link/ writes them (link/MasterOwner.h). By a writer's
// name: the input lock cleared (a source chosen), a fallback volume (the
// view's refresh), the gate (the mix parameters), the switch the device's
// status reports, the record whole (a preset file's load), a setter's name
// pasted together by a macro. Over the bytes: through the view of the
// records, a memset of the master's place in it, a memcpy over the view.
// By a const_cast: of the view, of the record's bytes as the records once
// handed them out, of a copy of the record. Through the load door: by its
// old name with any record, with a file's master of the window's own, kept
// and passed on again, made by a cast or a bit cast. Through the owner's
// doors with a key of the window's own: made, cast or bit cast.
#include "files/PresetJson.h"
#include "link/DeviceCommands.h"
#include "link/MasterOwner.h"
#include "model/DataDefine.h"
#include "model/DeviceLock.h"
#include "model/DeviceRecords.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

// Names no setter, yet writes the master's volume once the tokens are pasted.
#define PROBE_MASTER(x) g_DeviceRecords.SetMaster##x(0)

namespace {

// Bytes a cast would take for a file's master or a key.
struct Raw {
    uint8_t bytes[sizeof(FileMaster)] = {};
};

} // namespace

int ChooseSource(IUserMaster& master, ITransferCommands& transfers, const CPresetJson& reader,
                 const MasterRecord& file) {
    (void)master;
    (void)transfers;
    (void)reader;
    (void)file;
    Raw raw;
    (void)raw;
#if LUMARA_CASE == 0
    // A locked input freed, a level, the switch, through the user's own
    // master; a preset file's master as its reader returns it; the record read.
    if (master.ClearUserInputLock()) master.SetUserMasterLevel(50);
    const int on = master.ClickUserMasterSwitch(true);
    transfers.TakeFileMaster(reader.MasterRead());
    const MasterRecord now = g_DeviceRecords.Master();
    const std::vector<uint8_t> record = g_DeviceRecords.Record(kRecordMaster);
    DeviceLockGuard lock(g_DeviceLock);
    return on + now[kMasterOnByte] + record[kMasterOnByte] + g_DeviceRecords.InputLock() +
           g_DeviceRecords.Bytes().sources[kSourceActiveByte];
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
#elif LUMARA_CASE == 10
    // The master's place in the records cleared under the lock.
    DeviceLockGuard lock(g_DeviceLock);
    std::memset(&g_DeviceRecords.Bytes().master, 0, sizeof(MasterRecord));
#elif LUMARA_CASE == 11
    // The records' bytes written over whole under the lock.
    DeviceLockGuard lock(g_DeviceLock);
    std::vector<uint8_t> over(sizeof(SystemRecordBytes));
    std::memcpy(&g_DeviceRecords.Bytes(), over.data(), over.size());
#elif LUMARA_CASE == 12
    // The view's const cast away, the master's switch written in it.
    DeviceLockGuard lock(g_DeviceLock);
    const_cast<SystemRecordBytes&>(g_DeviceRecords.Bytes()).master[kMasterOnByte] = 0;
#elif LUMARA_CASE == 13
    // The record's bytes as the records once handed them out, cast writable.
    DeviceLockGuard lock(g_DeviceLock);
    size_t size = 0;
    const_cast<uint8_t*>(g_DeviceRecords.Record(kRecordMaster, &size))[kMasterOnByte] = 0;
#elif LUMARA_CASE == 14
    // The record's copy cast writable, as if it were the record.
    const_cast<MasterRecord&>(g_DeviceRecords.Master())[kMasterOnByte] = 0;
#elif LUMARA_CASE == 15
    // The record's bytes by number, cast writable, as if they were the record.
    const_cast<std::vector<uint8_t>&>(g_DeviceRecords.Record(kRecordMaster))[kMasterOnByte] = 0;
#elif LUMARA_CASE == 16
    // The load door by its old name, with a record the window built.
    transfers.TakeMasterRecord(file);
#elif LUMARA_CASE == 17
    // The load door with a file's master the window made.
    transfers.TakeFileMaster(FileMaster(std::optional<MasterRecord>(file)));
#elif LUMARA_CASE == 18
    // A preset file's master kept, to be passed on again.
    const FileMaster kept = reader.MasterRead();
    transfers.TakeFileMaster(kept);
#elif LUMARA_CASE == 19
    // A file's master cast from other bytes.
    transfers.TakeFileMaster(*reinterpret_cast<const FileMaster*>(&raw));
#elif LUMARA_CASE == 20
    // A file's master bit cast from other bytes.
    transfers.TakeFileMaster(__builtin_bit_cast(FileMaster, raw));
#elif LUMARA_CASE == 21
    // The owner's door for the device's reports with a key of the window's
    // own, as the connection switched the master when the status reported it.
    CMasterOwner::SetOn(CMasterOwner::ReportKey(), 0);
#elif LUMARA_CASE == 22
    // The owner's load with a key cast from other bytes.
    CMasterOwner::Load(*reinterpret_cast<const CMasterOwner::LoadKey*>(&raw), file.data(),
                       file.size());
#elif LUMARA_CASE == 23
    // The owner's door for the user's own master with a key bit cast from a byte.
    CMasterOwner::SetOn(__builtin_bit_cast(CMasterOwner::UserKey, raw.bytes[0]), 1);
#endif
    return 0;
}
