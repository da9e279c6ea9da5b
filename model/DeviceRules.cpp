/*
 * Loads arrived device data into the model under the device lock, then marks it synced; one table
 * of ranged fields drives both the range check and the correction of kept system records.
 */
#include "model/DeviceRules.h"

#include "model/DataDefine.h"
#include "model/DeviceRecords.h"
#include "model/Globals.h"
#include "model/PresetModel.h"
#include "model/RenameMarks.h"

void TakeDeviceData(CPresetModel& data, int preset, const std::function<void()>& show) {
    {
        DeviceLockGuard lock(g_DeviceLock);
        g_StateFlags[kFlagLastDeliveredSlot] = preset;
        FixTweeterCrossovers(data.SpeakerTypes());
        data.LoadFromImage(ParamImage(), preset);
        g_RenameMarks.DataAsLoaded();
    }
    // Runs after the lock is released but before the synced flag is set, so nothing the callback
    // changes counts as in step.
    if (show) show();
    g_DeviceSynced = 1;
    g_TransferRunning = 0;
}

namespace {

// A field of a kept record with a range of its own.
struct RangedField {
    int record;
    size_t at;
    uint8_t last;  // its largest value
    uint8_t above; // what a larger one is read as
};

const RangedField kRangedFields[] = {
    {kRecordMaster, kMasterOnByte, 1, 1},
    {kRecordPresetSelect, 0, kStoredPresetCount, 0},
    {kRecordPageTable, kModeCurrentPageByte, kModePageCount - 1, 0},
};

} // namespace

size_t KeptRecordSize(int record) {
    switch (record) {
    case kRecordSources:
    case kRecordMaster:
    case kRecordOutputMapA:
    case kRecordOutputMapB:
    case kRecordSourceSetup:
    case kRecordDeviceKept:
    case kRecordPresetSelect:
        return 8;
    case kRecordPageTable:
        return sizeof SystemRecordBytes::pageTable;
    default:
        return 0;
    }
}

bool KeptRecordInRange(int record, const uint8_t* bytes, size_t n) {
    // A record the note does not keep has size 0, so it fails here even when n is 0.
    if (n == 0 || n != KeptRecordSize(record)) return false;
    for (const RangedField& f : kRangedFields)
        if (f.record == record && bytes[f.at] > f.last) return false;
    return true;
}

void BringKeptRecordIntoRange(int record, uint8_t* bytes, size_t n) {
    for (const RangedField& f : kRangedFields)
        if (f.record == record && f.at < n && bytes[f.at] > f.last) bytes[f.at] = f.above;
}
