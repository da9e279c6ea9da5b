// The start and end of a firmware update: the update file loaded, the first
// connection and its retries in firmware mode, and the update's end by its
// last step, a failed start or the user's cancel. The steps themselves and
// their exchanges are CFirmwareUpdate's. The session hands it out as its
// face IFirmwareCommands (DeviceCommands.h). UI thread unless said otherwise.
#pragma once

#include "link/DeviceCommands.h"
#include "link/LinkEngine.h"
#include "link/NetworkTransport.h"
#include "link/UpdateFile.h"

#include <string>

class CLinkCloser;
class CDeviceBacklog;

class CFirmwareStart : public IFirmwareCommands {
public:
    CFirmwareStart(CLinkEngine& engine, CLinkCloser& closer, CDeviceBacklog& backlog)
        : e_(engine), closer_(closer), backlog_(backlog) {}
    CFirmwareStart(const CFirmwareStart&) = delete;
    CFirmwareStart& operator=(const CFirmwareStart&) = delete;

    // The link is closed for the update (its exchanges stopped first).
    void CloseForFirmware() override;

    // Loads the update file at path and resets the steps; a file that cannot
    // be opened or read (CannotOpen: the caller forgets its path), one too
    // large or one that is no update file is said ("Update file error!" and
    // why) and nothing is loaded.
    UpdateFileResult LoadUpdateFile(const std::string& path) override;
    // The first connection of an update: firmware mode and a worker that
    // runs the firmware steps. g_ConnectionKind says the kind.
    bool ConnectFirmwareUsb(const std::string& path) override;
    bool ConnectFirmwareNetwork() override;
    // The slow half of a network retry, safe on any thread: the module counts
    // as reachable and answers a ping now.
    bool FirmwareModuleAnswers(const CancelCheck& cancelled) override;
    // One retry of the connection by g_ConnectionKind; quiet keeps a failure
    // to the status text, otherwise it is said and the update ends.
    // moduleAnswers: a retry thread's ping (network) found the module.
    bool RetryFirmwareConnect(bool quiet, bool moduleAnswers = true) override;
    // WM_FIRMWARE_START_FAILED.
    void OnFirmwareStartFailed();
    // WM_FIRMWARE_DONE (lParam the end step; other values are ignored).
    void OnFirmwareUpdateDone(LPARAM step);
    // The dialog's confirmed cancel: the link closes, the update has failed.
    // Meanwhile the update counts as cancelling.
    void CancelFirmwareUpdate() override;
    // What the update dialog shows, whether the update has ended, its timings.
    CUpdateDisplayPort& FirmwareDisplay() override { return e_.firmware.Display(); }
    bool FirmwareUpdateEnded() const override { return e_.firmware.UpdateEnded(); }
    const FirmwareTimings& FirmwareTimes() const override { return e_.timings.firmware; }

private:
    // Firmware mode on with a worker running the steps, from the first step.
    void BeginFirmwareMode();

    CLinkEngine& e_;
    CLinkCloser& closer_;
    CDeviceBacklog& backlog_;
};
