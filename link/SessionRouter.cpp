/*
 * Dispatches the link engine's posted messages, on the UI thread, to the part that handles each:
 * the opener, the link's life, the transfers, the backlog and its disk wait, the firmware start,
 * or the host window. Before any dispatch it strips the link number from wParam and drops posts of
 * an earlier link, so handlers only ever see wParam without it. A message that is none of the
 * engine's returns false and is left to the window.
 */
#include "link/SessionRouter.h"

#include "link/DeviceBacklog.h"
#include "link/DeviceReports.h"
#include "link/FirmwareStart.h"
#include "link/LinkEvents.h"
#include "link/LinkLife.h"
#include "link/LinkOpener.h"
#include "link/PresetTransfers.h"

bool CSessionRouter::OnMessage(unsigned msg, WPARAM& wParam, LPARAM lParam) {
    // Left queued when its link ended, a lost link, a device error or the
    // device's data would otherwise end or feed the link open now.
    const unsigned link = CViewRelay::TakeLinkNumber(wParam);
    // Link 0 carries no number and always passes; a post numbered 4 while the worker's link is 5
    // is swallowed (true), so nothing stale reaches a handler.
    if (link != 0 && link != e_.worker.Link()) return true;
    switch (msg) {
    case WM_NET_REACHABLE:
        opener_.OnDeviceReachable();
        return true;
    case WM_DEVICE_VERSION:
    case WM_DEVICE_STATE_READ: {
        // Both handlers may collect texts the settings could not pack; they are said once, after
        // the handler returns, and only where there are any.
        TextFieldErrors refused;
        if (msg == WM_DEVICE_VERSION)
            opener_.OnVersionReceived(&refused);
        else
            opener_.OnDeviceStateRead(&refused);
        // Without a host the refused texts are dropped.
        if (e_.host && !refused.empty()) e_.host->SayRefusedTexts(refused);
        return true;
    }
    case WM_LINK_LOST:
        life_.OnLinkLost();
        return true;
    case WM_DEVICE_ABNORMAL:
        life_.OnDeviceAbnormal();
        return true;
    case WM_TRANSFER_STEP:
        transfers_.OnTransferDone();
        return true;
    case WM_TRANSFER_DELIVERED:
        backlog_.OnTransferDelivered();
        return true;
    case WM_NOTE_NOT_KEPT:
        backlog_.DiskWait().SayNoteFailure();
        return true;
    case WM_DISK_WAIT:
        // wParam, already stripped of its link number, tells whether the wait has become late.
        backlog_.DiskWait().OnDiskWait(wParam == kDiskWaitLate);
        return true;
    case WM_MUSIC_TAILS_READ:
        transfers_.OnMusicTailsRead();
        return true;
    case WM_FACTORY_RESET_DONE:
        life_.OnFactoryResetDone();
        return true;
    case WM_LONG_COMMAND_DONE:
        life_.OnLongCommandDone(lParam);
        return true;
    case WM_FIRMWARE_DONE:
        firmware_.OnFirmwareUpdateDone(lParam);
        return true;
    case WM_FIRMWARE_START_FAILED:
        firmware_.OnFirmwareStartFailed();
        return true;
    case WM_ALL_PRESETS_READ:
        transfers_.OnAllPresetsRead();
        return true;
    // The device's data is the window's.
    case WM_DEVICE_DATA_DONE:
        // wParam is the preset now in the image: 0 current, 1..6 stored.
        if (e_.host) e_.host->OnDeviceDataLoaded(static_cast<int>(wParam));
        return true;
    case WM_OUTPUT_MAP:
        // The reports' output map is taken first, then the host is told which half arrived.
        CDeviceReports::TakeOutputMap();
        if (e_.host) e_.host->OnOutputMapLoaded(static_cast<int>(wParam));
        return true;
    case WM_DEVICE_STATUS:
        if (e_.host) e_.host->OnDeviceStatus();
        return true;
    case WM_PRESET_NAME_CUSTOM:
        if (e_.host) e_.host->OnPresetNameChanged();
        return true;
    case WM_STORE_UNDER_WAY:
        if (e_.host) e_.host->OnStoreUnderWay();
        return true;
    default:
        return false;
    }
}
