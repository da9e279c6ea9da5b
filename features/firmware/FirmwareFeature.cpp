/*
 * Runs the firmware update dialog through a replaceable runner, which is modal by default. It
 * clears the update's shared state flags before and after the run, whatever result the runner
 * returns.
 */
#include "features/firmware/FirmwareFeature.h"

#include "controls/ModalDialog.h"
#include "features/firmware/FirmwareUpdateDialog.h"
#include "link/DeviceCommands.h"
#include "model/Globals.h"

#include <utility>

namespace {

int RunModally(CFirmwareUpdateDialog& dialog) {
    return ctl::RunModal(dialog);
}

} // namespace

CFirmwareFeature::CFirmwareFeature(IFirmwareCommands& firmware, IDeviceFinder& finder,
                                   platform::ViewSettings& settings)
    : m_Firmware(firmware), m_Finder(finder), m_Settings(settings), m_RunDialog(RunModally) {}

void CFirmwareFeature::SetDialogRunner(DialogRunner run) {
    // An empty runner falls back to the modal one, so m_RunDialog is never empty when it is
    // called.
    m_RunDialog = run ? std::move(run) : DialogRunner(RunModally);
}

void CFirmwareFeature::OnUpdateCommand() {
    g_StateFlags[kFlagUpdateRetryRunning] = 0;
    {
        // The dialog is scoped so that it is destroyed before the cleanup below runs.
        CFirmwareUpdateDialog dialog(m_Firmware, m_Finder, m_Settings);
        m_RunDialog(dialog);
    }
    // However the dialog ended, nothing of it stays.
    g_StateFlags[kFlagUpdateRetryRunning] = 0;
    // Leaves the firmware display with nothing attached once the dialog is gone.
    m_Firmware.FirmwareDisplay().Attach(nullptr);
    g_StateFlags[kFlagFirmwareMode] = 0;
}
