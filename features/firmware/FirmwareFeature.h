// The firmware update as the user starts it from the system menu: the update
// dialog, modally, and nothing of the update left in the program once it
// closes, however it ended. The session does the work (link/DeviceSession.h);
// the dialog is features/firmware/FirmwareUpdateDialog.h.
#pragma once

#include <functional>

class IDeviceFinder;
class IFirmwareCommands;
class CFirmwareUpdateDialog;

namespace platform {
class ViewSettings;
}

class CFirmwareFeature {
public:
    // The session's faces: the update's, and the finder's, which the dialog lists.
    CFirmwareFeature(IFirmwareCommands& firmware, IDeviceFinder& finder,
                     platform::ViewSettings& settings);

    // The system menu's firmware-update command.
    void OnUpdateCommand();

    // Runs the dialog (modally by default); tests drive it without waiting.
    using DialogRunner = std::function<int(CFirmwareUpdateDialog&)>;
    void SetDialogRunner(DialogRunner run);

private:
    IFirmwareCommands& m_Firmware;
    IDeviceFinder& m_Finder;
    platform::ViewSettings& m_Settings;
    DialogRunner m_RunDialog;
};
