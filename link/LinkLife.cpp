#include "link/LinkLife.h"

#include "link/CloseWait.h"
#include "link/DeviceBacklog.h"
#include "link/LinkCloser.h"
#include "link/LinkEngine.h"
#include "link/LinkGlobals.h"
#include "link/LinkOpener.h"
#include "model/Globals.h"

namespace {

const BiText kAbnormalDeviceText{"设备异常 请更新固件!", "Please Update the Firmware!"};
const BiText& kFirmwareFailedText = g_UpdateFailedText;

} // namespace

bool CLinkLife::IsConnected() {
    return e_.IsConnected();
}

bool CLinkLife::ConnectUsbPath(const std::string& path) {
    return opener_.ConnectUsbPath(path);
}

void CLinkLife::OnLinkLost() {
    if (!e_.IsConnected()) return;
    e_.StopIo(true);
    if (g_StateFlags[kFlagFirmwareMode].load()) {
        e_.firmware.EndMode();
        e_.firmware.Display().SetTip(kFirmwareFailedText.Pick());
        e_.Say(kFirmwareFailedText.Pick(), SayCaption::Warning);
    }
    const int kind = g_ConnectionKind.load();
    const bool restart = IsRestartingAfterReset();
    // Said once the link is closed, so that the window behind the message
    // shows the device not connected; the words are the closed link's.
    const char* const failure = e_.ConnectionFailureText();
    closer_.CloseCurrentLink();
    if (!restart) e_.Say(failure);
    if (restart)
        opener_.ReopenWhileRestarting(
            kind, [this] { return !closeWait_.IsClosing() && IsRestartingAfterReset(); });
}

bool CLinkLife::IsRestartingAfterReset() const {
    return std::chrono::steady_clock::now() < restartUntil_;
}

void CLinkLife::OnFactoryResetDone() {
    if (!e_.IsConnected() || closeWait_.IsClosing() || g_StateFlags[kFlagFirmwareMode].load())
        return;
    restartUntil_ =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(e_.timings.factoryRestartWait);
    // Nothing the window held is the device's any more: its marks, what it
    // had left to send and its muted master go, and the device's new state
    // is read as after a connection.
    backlog_.ForgetAllForFactoryState();
    DeviceLockGuard lock(g_DeviceLock);
    opener_.ReadTheDeviceAgain();
}

void CLinkLife::OnDeviceAbnormal() {
    if (e_.IsConnected()) closer_.CloseAfterStop();
    e_.Say(kAbnormalDeviceText.Pick(), SayCaption::Warning);
}

void CLinkLife::CloseLinkOnDeviceRemoval() {
    if (e_.IsConnected()) closer_.CloseAfterStop();
    if (g_StateFlags[kFlagFirmwareMode].load()) {
        e_.Say(kFirmwareFailedText.Pick(), SayCaption::Warning);
        e_.firmware.Display().SetTip(kFirmwareFailedText.Pick());
    }
}

void CLinkLife::OnLongCommandDone(LPARAM result) {
    switch (g_ConnectionKind.load()) {
    case kLinkUsb:
        g_TransferRunning = 0;
        e_.Say(result ? g_WifiResetOkText.Pick() : g_WifiResetFailText.Pick());
        break;
    case kLinkNetwork:
        // The module starts again at its factory address: the link to the old one closes.
        e_.net.ResetDeviceAddress();
        if (e_.IsConnected()) {
            g_StateFlags[kFlagInitialRead] = 0;
            closer_.Disconnect();
        }
        e_.net.SetReachable(false);
        e_.Say(g_NetFailText.Pick());
        break;
    default:
        break;
    }
}

void CLinkLife::ShowUsbFailureUnlessUpdating() {
    // Neither an update nor the device's restart after its factory reset is a failure.
    if (!g_StateFlags[kFlagFirmwareMode].load() && !IsRestartingAfterReset())
        e_.Say(e_.usb.UsbFailureText());
}

int CLinkLife::FirmwareStepWritten() {
    return e_.firmware.LastStepWritten();
}
