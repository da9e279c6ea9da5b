// The link's life: what it does when the engine reports that the device
// went or restarts. A lost link is said and closed (or, while the device
// restarts after its factory reset, closed without a word and opened again);
// an abnormal device is closed and said; a USB device that arrives is
// connected when nothing is, one that goes closes its link; the device's
// factory reset, once answered, has its new state read as after a
// connection; the network module's reset closes its link. Connecting and
// closing themselves are the opener's and the closer's (LinkOpener.h,
// LinkCloser.h). UI thread.
#pragma once

#include "link/UsbLink.h"
#include "model/Notify.h"

#include <chrono>
#include <string>

class CCloseWait;
class CDeviceBacklog;
class CLinkCloser;
class CLinkEngine;
class CLinkOpener;

class CLinkLife : public IUsbHost {
public:
    CLinkLife(CLinkEngine& engine, CLinkOpener& opener, CLinkCloser& closer,
              CDeviceBacklog& backlog, const CCloseWait& closeWait)
        : e_(engine), opener_(opener), closer_(closer), backlog_(backlog), closeWait_(closeWait) {}
    CLinkLife(const CLinkLife&) = delete;
    CLinkLife& operator=(const CLinkLife&) = delete;

    // WM_LINK_LOST, WM_DEVICE_ABNORMAL.
    void OnLinkLost();
    void OnDeviceAbnormal();
    // WM_FACTORY_RESET_DONE: the device answered its factory reset and
    // restarts with its factory state, which is read as after a connection.
    // A link lost meanwhile is that restart: closed without a word and
    // opened again.
    void OnFactoryResetDone();
    // WM_LONG_COMMAND_DONE: the network module's reset is over.
    void OnLongCommandDone(LPARAM result);

    // ---- what the USB link asks of its host ----------------------------------
    bool IsConnected() override;
    bool ConnectUsbPath(const std::string& path) override;
    void CloseLinkOnDeviceRemoval() override;
    void ShowUsbFailureUnlessUpdating() override;
    int FirmwareStepWritten() override;

private:
    bool IsRestartingAfterReset() const;

    CLinkEngine& e_;
    CLinkOpener& opener_;
    CLinkCloser& closer_;
    CDeviceBacklog& backlog_;
    const CCloseWait& closeWait_;
    // Until when a lost link is the device's restart after its factory reset.
    std::chrono::steady_clock::time_point restartUntil_{};
};
