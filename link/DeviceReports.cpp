#include "link/DeviceReports.h"

#include "link/MasterOwner.h"
#include "model/DeviceLock.h"
#include "model/DeviceRecords.h"

namespace {

constexpr int kStatusSourceVolumeFirst = 2; // the volumes of source codes 0..5
constexpr int kStatusMixSource = 36;

// The owner's door for the device's reports, whose key only this class makes.
using Report = CMasterOwner::ReportKey;

} // namespace

DeviceStatusTaken CDeviceReports::TakeStatus() {
    DeviceStatusTaken taken;
    // The worker stores records under the lock; take them over under it too.
    DeviceLockGuard lock(g_DeviceLock);
    CDeviceRecords& rec = g_DeviceRecords;
    const DeviceStatusWords status = rec.Status();
    if (rec.ActiveSource() != status[0]) {
        rec.SetActiveSource(status[0]);
        taken.source = true;
    }
    taken.volumes = rec.MasterOn() != status[kStatusMasterOnWord];
    for (int c = 0; c < 6; ++c)
        taken.volumes =
            taken.volumes || rec.SourceVolume(c) != status[kStatusSourceVolumeFirst + c];
    if (taken.volumes) {
        for (int c = 0; c < 6; ++c)
            rec.SetSourceVolume(c, status[kStatusSourceVolumeFirst + c]);
        // The master's switch as the device reports it.
        CMasterOwner::SetOn(Report(), static_cast<uint8_t>(status[kStatusMasterOnWord]));
    }
    if (rec.SecondSource() != status[kStatusMixSource]) {
        rec.SetSecondSource(status[kStatusMixSource]);
        taken.mixSource = true;
    }
    return taken;
}

void CDeviceReports::TakeOutputMap() {
    CMasterOwner::ClearInputLock(Report());
}
