#include "link/MasterOwner.h"

#include "model/DeviceRecords.h"

void CMasterOwner::SetVolume(UserKey, int volume) {
    g_DeviceRecords.SetMasterVolume(volume);
}

void CMasterOwner::SetOn(UserKey, int on) {
    g_DeviceRecords.SetMasterOn(on);
}

void CMasterOwner::SetNoiseGate(UserKey, int value) {
    g_DeviceRecords.SetNoiseGate(value);
}

void CMasterOwner::SetInputLock(UserKey, int value) {
    g_DeviceRecords.SetInputLock(value);
}

void CMasterOwner::SetOn(StepKey, int on) {
    g_DeviceRecords.SetMasterOn(on);
}

void CMasterOwner::SetOn(ReportKey, int on) {
    g_DeviceRecords.SetMasterOn(on);
}

void CMasterOwner::ClearInputLock(ReportKey) {
    g_DeviceRecords.SetInputLock(0);
}

void CMasterOwner::Load(LoadKey, const uint8_t* bytes, size_t n) {
    g_DeviceRecords.StoreMasterRecord(bytes, n);
}
