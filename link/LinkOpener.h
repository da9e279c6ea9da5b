// Opening the device's link: the first attempt after the start, the connect
// button's choices (a USB device, the network module), the reads of a new
// connection, the version check, what must be read of the device before
// the backlog settles what the last link left, and then the reads of the
// device's data; and opening it again while the device restarts. UI thread.
#pragma once

#include "link/LinkIdentity.h"
#include "model/DataDefine.h"
#include "model/DeviceLock.h"

#include <functional>
#include <string>

class CDeviceBacklog;
class CLinkCloser;
class CLinkEngine;
class CPresetTransfers;

class CLinkOpener {
public:
    CLinkOpener(CLinkEngine& engine, CLinkIdentity& identity, CPresetTransfers& transfers,
                CDeviceBacklog& backlog, CLinkCloser& closer)
        : e_(engine), identity_(identity), transfers_(transfers), backlog_(backlog),
          closer_(closer) {}
    CLinkOpener(const CLinkOpener&) = delete;
    CLinkOpener& operator=(const CLinkOpener&) = delete;

    // The first attempt after start: a free USB device, then the network
    // module is watched whatever became of USB.
    void FirstConnect();
    // Reconnects with the current connection kind.
    void ConnectDevice();
    // The connect popup's USB item: the first free device (a failure is said).
    bool ConnectUsb();
    // That device, when no running copy holds it.
    bool ConnectUsbPath(const std::string& path);
    // The network module, once the probe has found it; quiet: a failure says
    // nothing (the device's restart after its factory reset).
    bool NetConnect(bool quiet = false);
    // The probe found the module: the link opens and the probe's ticks stop.
    void OnDeviceReachable();

    // WM_DEVICE_VERSION: a device not of ours is let go without a word; with
    // ours, what the backlog must know of it is read (then
    // WM_DEVICE_STATE_READ), or it settles at once, and the device's data is
    // read. Texts the window's settings could not pack go to *refused.
    void OnVersionReceived(TextFieldErrors* refused = nullptr);
    void OnDeviceStateRead(TextFieldErrors* refused = nullptr);
    // The device's state is read again as after a connection (its factory reset).
    void ReadTheDeviceAgain() REQUIRES(g_DeviceLock);
    // While restarting() says the device restarts, its link of this kind is
    // opened again every restartRetry until it is up.
    void ReopenWhileRestarting(int kind, std::function<bool()> restarting);

private:
    // A new link's start: an empty queue, nothing marked, counted, connected.
    void OpenLinkState();
    // How the link being opened reaches its device.
    LinkPlace Place();
    // A USB device is open: its link starts, its first reads go.
    void FinishConnect();
    // Queues the reads of a new connection: quick (full 0) or, once the
    // version is accepted, the records and the stored presets' names.
    void SendInitialReads(int full) REQUIRES(g_DeviceLock);
    // The question, then the reads of the device's data.
    void SettleAndRead(TextFieldErrors* refused);

    CLinkEngine& e_;
    CLinkIdentity& identity_;
    CPresetTransfers& transfers_;
    CDeviceBacklog& backlog_;
    CLinkCloser& closer_;
};
