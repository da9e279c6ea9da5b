// Closing the device's link, of either kind: on the user's word (the
// connect button, the firmware update), when it is lost or the device goes,
// and at the program's end, when its exchanges stop and the link is left as
// it is for the backlog to take. What closing leaves is the backlog's to
// take (DeviceBacklog.h); this part stops the worker, closes the transport
// and the window's display of the link. A disconnect on the user's word
// leaves the device's connection open a moment longer, as the device has
// always seen it go: every new connection closes that held connection first.
// UI thread.
#pragma once

#include "link/HidTransport.h"
#include "model/DataDefine.h"

#include <memory>

class CDeviceBacklog;
class CLinkEngine;
class CPresetTransfers;

class CLinkCloser {
public:
    CLinkCloser(CLinkEngine& engine, CPresetTransfers& transfers, CDeviceBacklog& backlog)
        : e_(engine), transfers_(transfers), backlog_(backlog) {}
    CLinkCloser(const CLinkCloser&) = delete;
    CLinkCloser& operator=(const CLinkCloser&) = delete;

    // The connect button of a connected program: the worker stops and the
    // link closes at once; the device's connection itself goes closePause
    // later, without the UI thread waiting for it.
    void Disconnect();
    // The worker stops, the link closes as a lost link does (no word); the
    // firmware update asks for it too.
    void CloseAfterStop();
    // Closes the link of the current kind; the worker has stopped.
    void CloseCurrentLink();
    // Closes the connection a disconnect left to the device for a moment;
    // every new connection closes it first.
    void CloseHeldLink();
    // The program ends: the worker's exchanges stop; the link stays as it is
    // (the backlog keeps what it had not delivered).
    void StopExchanges();

private:
    bool CloseUsbLink();
    bool CloseNetLink();
    // What closing a link of either kind leaves: not connected, not
    // synchronised, no transfer, nothing marked for sending.
    void ClearLinkState(int kind);

    CLinkEngine& e_;
    CPresetTransfers& transfers_;
    CDeviceBacklog& backlog_;
    // The connection of the last disconnect until its pause has passed.
    std::shared_ptr<IHidDevice> heldUsb_;
    int heldSocket_ = -1;
    unsigned heldNumber_ = 0; // which disconnect a pending close belongs to
};
