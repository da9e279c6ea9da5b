#include "model/DeviceRules.h"

#include "model/DataDefine.h"
#include "model/DeviceRecords.h"
#include "model/Globals.h"
#include "model/PresetModel.h"

bool SetMasterLevel(int level) {
    DeviceLockGuard lock(g_DeviceLock);
    if (level == g_DeviceRecords.MasterVolume()) return false;
    g_DeviceRecords.SetMasterVolume(level);
    if (g_DeviceRecords.MasterOn() == 0) g_DeviceRecords.SetMasterOn(1);
    return true;
}

int ClickMasterSwitch(bool shownOn) {
    const int on = shownOn ? 0 : 1;
    g_DeviceRecords.SetMasterOn(on);
    return on;
}

void TakeDeviceData(CPresetModel& data, int preset, const std::function<void()>& show) {
    {
        DeviceLockGuard lock(g_DeviceLock);
        g_StateFlags[kFlagLastDeliveredSlot] = preset;
        FixTweeterCrossovers(data.SpeakerTypes());
        data.LoadFromImage(ParamImage(), preset);
        g_ParamSentFlag = 0;
    }
    if (show) show();
    g_DeviceSynced = 1;
    g_TransferRunning = 0;
}
