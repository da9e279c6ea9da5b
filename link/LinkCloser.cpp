#include "link/LinkCloser.h"

#include "link/DeviceBacklog.h"
#include "link/LinkEngine.h"
#include "link/LinkGlobals.h"
#include "link/PresetTransfers.h"
#include "model/Globals.h"

void CLinkCloser::Disconnect() {
    e_.StopIo(true);
    // The device has always seen its connection go a moment after the last
    // exchange; the window shows the link closed at once and goes on.
    CloseHeldLink();
    heldUsb_ = e_.usb.ReleaseDevice();
    heldSocket_ = e_.net.ReleaseSocket();
    CloseCurrentLink();
    const unsigned number = ++heldNumber_;
    if (e_.defer && e_.timings.closePause > 0)
        e_.defer(e_.timings.closePause, [this, number] {
            if (number == heldNumber_) CloseHeldLink();
        });
    else
        CloseHeldLink();
}

void CLinkCloser::CloseHeldLink() {
    heldUsb_.reset();
    CNetworkTransport::CloseReleased(heldSocket_);
    heldSocket_ = -1;
}

void CLinkCloser::CloseAfterStop() {
    e_.StopIo(true);
    CloseCurrentLink();
}

void CLinkCloser::StopExchanges() {
    e_.StopIo(false);
}

// What closing a link of either kind leaves: not connected, not synchronised,
// no transfer, nothing marked for sending; what the link had not delivered
// stays for the next.
void CLinkCloser::ClearLinkState(int kind) {
    backlog_.OnLinkClosed();
    // The next link reads the device's stored presets anew.
    transfers_.OnLinkClosed();
    e_.worker.SetConnected(false);
    g_TransferRunning = 0;
    g_DeviceSynced = 0;
    if (e_.host) e_.host->ClearLinkDisplay(kind);
    if (e_.host) {
        e_.host->HideTransfer();
        e_.host->ShowLinkState(false);
    }
}

bool CLinkCloser::CloseUsbLink() {
    e_.usb.CloseHidDevice();
    e_.usb.ClearReports();
    // The records the poller was asked for are noted there before they go.
    ClearLinkState(kLinkUsb);
    e_.usb.UnmarkUsbDevice();
    g_ConnectionKind = kLinkNone;
    return true;
}

bool CLinkCloser::CloseNetLink() {
    e_.net.Close();
    ClearLinkState(kLinkNetwork);
    g_ConnectionKind = kLinkNone;
    ResetNetLinkState();
    return true;
}

void CLinkCloser::CloseCurrentLink() {
    switch (g_ConnectionKind.load()) {
    case kLinkUsb:
        CloseUsbLink();
        break;
    case kLinkNetwork:
        CloseNetLink();
        break;
    default:
        // A serial link is never opened by this program; whatever is left
        // of a link without a kind is ended as a USB link would be.
        CloseUsbLink();
        break;
    }
}
