/*
 * Starts and ends a firmware update. LoadUpdateFile resets the steps and loads the file's images.
 * A connect or retry first closes any held link, then opens USB or the network by g_ConnectionKind
 * and calls BeginFirmwareMode, which drops the queue, begins the firmware link, sets the bar's
 * range, sets the firmware-mode flag and starts the I/O. The update ends on the last step's done
 * message, on a loud failed retry or on the user's cancel; the done handler acts only while the
 * firmware-mode flag is still set.
 */
#include "link/FirmwareStart.h"

#include "link/DeviceBacklog.h"
#include "link/LinkCloser.h"
#include "link/LinkGlobals.h"
#include "model/Globals.h"

#include <utility>

namespace {

const BiText kTooLargeText{"文件太大，不是更新文件。",
                           "The file is too large to be an update file."};
const BiText kNoUpdateFileText{"文件已损坏或不是更新文件。",
                               "The file is damaged or is not an update file."};

// "Update file error!", then why, as a preset file's refusal words it.
std::string UpdateFileErrorText(UpdateFileResult result, const std::string& why) {
    // Only CannotOpen uses the reason from ReadUpdateFile; a file that is too large or is no
    // update file gets a fixed second line.
    std::string text = g_UpdateFileErrorText.Pick();
    text += "\n";
    if (result == UpdateFileResult::CannotOpen) {
        text += AsSentence(WithReason(g_CannotOpenFileText.Pick(), why));
    } else {
        text += (result == UpdateFileResult::TooLarge ? kTooLargeText : kNoUpdateFileText).Pick();
    }
    return text;
}

} // namespace

void CFirmwareStart::CloseForFirmware() {
    closer_.CloseAfterStop();
}

UpdateFileResult CFirmwareStart::LoadUpdateFile(const std::string& path) {
    // Whatever the file holds, nothing of an earlier file stays.
    e_.firmware.Reset();
    UpdateImage image;
    std::string why;
    const UpdateFileResult result = ReadUpdateFile(path, image, &why);
    if (result != UpdateFileResult::Ok) {
        e_.Say(UpdateFileErrorText(result, why).c_str(), SayCaption::Prompt, SayClose::ByUser);
        return result;
    }
    // The range is read before the image is moved into Load.
    const unsigned range = image.progressRange;
    e_.firmware.Load(std::move(image));
    if (e_.host) e_.host->ShowUpdateRange(static_cast<int>(range));
    return result;
}

void CFirmwareStart::BeginFirmwareMode() {
    // Whatever the queue holds is kept for the device's data first (nothing,
    // when the data's link closed before the update began).
    backlog_.DropQueue();
    backlog_.BeginFirmwareLink();
    // The bar of this file, before the first step can be acknowledged.
    e_.firmware.Display().SetRange(e_.firmware.Steps().StepTotal());
    // OnFirmwareUpdateDone checks this flag, so it is set before the I/O starts.
    g_StateFlags[kFlagFirmwareMode] = 1;
    e_.StartIo();
}

bool CFirmwareStart::ConnectFirmwareUsb(const std::string& path) {
    // The held link is closed first, so a connect that fails leaves no link open.
    closer_.CloseHeldLink();
    if (!e_.usb.IsUsbPathFree(path)) return false;
    SetChosenUsbPath(path);
    if (!e_.usb.OpenHidDevice()) return false;
    BeginFirmwareMode();
    return true;
}

bool CFirmwareStart::ConnectFirmwareNetwork() {
    closer_.CloseHeldLink();
    if (!e_.net.IsReachable() || !e_.net.Connect()) return false;
    g_NetLinkUp = 1;
    BeginFirmwareMode();
    return true;
}

bool CFirmwareStart::FirmwareModuleAnswers(const CancelCheck& cancelled) {
    return e_.net.IsReachable() && e_.net.Ping(cancelled);
}

bool CFirmwareStart::RetryFirmwareConnect(bool quiet, bool moduleAnswers) {
    closer_.CloseHeldLink();
    CUpdateDisplayPort& display = e_.firmware.Display();
    switch (g_ConnectionKind.load()) {
    case kLinkUsb:
        if (e_.usb.OpenUsbDevice()) {
            BeginFirmwareMode();
            return true;
        }
        // A quiet failure does not end firmware mode: only the tip changes, and a later retry can
        // try again.
        if (quiet) {
            display.SetTip(g_ConnectedUsbText.Pick());
            e_.usb.UnmarkUsbDevice();
            return false;
        }
        // A loud USB failure ends the mode, says the connection failed and drops the queue; the
        // warning appears only when an update display exists.
        e_.firmware.EndMode();
        e_.ShowConnectionFailure();
        backlog_.DropQueue();
        if (display.HasDisplay()) e_.Say(g_UpdateFailedBangText.Pick(), SayCaption::Warning);
        return false;
    case kLinkNetwork:
        // moduleAnswers comes from FirmwareModuleAnswers, run off the UI thread; reachability is
        // checked again here before connecting.
        if (moduleAnswers && e_.net.IsReachable() && e_.net.Connect()) {
            g_NetLinkUp = 1;
            BeginFirmwareMode();
            return true;
        }
        if (quiet) {
            display.SetTip(g_ConnectedNetText.Pick());
            return false;
        }
        e_.firmware.EndMode();
        backlog_.DropQueue();
        display.SetTip(g_UpdateFailedText.Pick());
        // This failure is said later by OnFirmwareStartFailed, when the posted message arrives.
        e_.notify.Post(WM_FIRMWARE_START_FAILED, 0, 0);
        return false;
    default:
        // No serial link is opened by the engine: the attempt fails.
        if (quiet) return false;
        e_.firmware.EndMode();
        e_.ShowConnectionFailure();
        backlog_.DropQueue();
        return false;
    }
}

void CFirmwareStart::OnFirmwareStartFailed() {
    e_.ShowConnectionFailure();
    e_.Say(g_UpdateFailedText.Pick(), SayCaption::Warning);
}

void CFirmwareStart::OnFirmwareUpdateDone(LPARAM step) {
    // A cancel or a lost link may have ended the update first.
    if (step != kStepEnd || !g_StateFlags[kFlagFirmwareMode].load()) return;
    // The I/O stops before firmware mode ends and the link closes.
    e_.StopIo(true);
    e_.firmware.EndMode();
    closer_.CloseCurrentLink();
    e_.Say(g_UpdateDoneText.Pick());
}

void CFirmwareStart::CancelFirmwareUpdate() {
    // The cancelling mark holds only while the link closes and the mode ends; it is cleared before
    // returning.
    e_.firmware.SetCancelling(true);
    if (e_.IsConnected()) closer_.CloseAfterStop();
    e_.firmware.EndMode();
    e_.Say(g_UpdateFailedBangText.Pick(), SayCaption::Warning);
    e_.firmware.SetCancelling(false);
}
