// What the tests reach of a session beyond its face: its parts, the send
// queue, the worker, the relay, the note's flush and the insides of its
// parts. The session and its backlog name this seam their friend; nothing
// but tests and tools includes it.
#pragma once

#include "link/DeviceSession.h"
#include "link/SendData.h"

#include <functional>

class SessionSeam {
public:
    explicit SessionSeam(CDeviceSession& session) : s_(session) {}

    // ---- the send queue -------------------------------------------------------
    int QueuedCount() const { return s_.engine_.command.GetCount(); }
    // Each packet, head first (under the queue's lock).
    void ForEachQueued(const std::function<void(const CSendData&)>& f) const {
        s_.engine_.command.ForEachPacket(f);
    }
    // The head handed to f and removed as if answered (false when the queue is empty).
    bool TakeQueuedHead(const std::function<void(const CSendData&)>& f) {
        const CSendData* head = s_.engine_.command.GetHead();
        if (!head) return false;
        f(*head);
        s_.engine_.command.RemoveHead();
        return true;
    }
    // Every packet dropped; what it held for the device is kept.
    void DropQueue() { s_.backlog_.DropQueue(); }

    // ---- the worker and the relay ----------------------------------------------
    bool HasWorker() const { return s_.engine_.worker.HasWorker(); }
    // Holds the worker at its next pass until ResumeWorker; IsWorkerAwake
    // says whether it still runs a pass.
    void SuspendWorker() { s_.engine_.worker.Events().Set(CLinkEvents::kSuspend); }
    bool IsWorkerAwake() const { return s_.engine_.worker.IsAwake(); }
    // The device's pace as the close's bound takes it (ms).
    int PaceMs() const { return s_.engine_.worker.Exchange().PaceMs(); }
    void ResumeWorker() {
        s_.engine_.worker.Events().Reset(CLinkEvents::kSuspend);
        s_.engine_.worker.ResumeWorker();
    }
    void StopIo(bool release) { s_.engine_.StopIo(release); }
    // The link counts as open (or not) without a connect: for tests that
    // queue for a device they feed themselves.
    void SetConnected(bool connected) {
        s_.engine_.worker.SetConnected(connected);
        if (connected)
            s_.entry_.Open();
        else
            s_.entry_.Close();
    }
    // How many of the worker's synchronous messages wait for the UI thread.
    size_t RelayWaiting() { return s_.engine_.relay.Waiting(); }
    bool IsAttached() const { return s_.engine_.mainView.IsAttached(); }

    // ---- the parts ---------------------------------------------------------------
    CLinkOpener& Opener() { return s_.opener_; }
    CLinkCloser& Closer() { return s_.closer_; }
    CDeviceFinder& Finder() { return s_.finder_; }
    CPresetTransfers& Transfers() { return s_.transfers_; }
    CFirmwareStart& FirmwareStart() { return s_.firmwareStart_; }
    CDeviceBacklog& Backlog() { return s_.backlog_; }
    CCloseWait& CloseWait() { return s_.closeWait_; }
    CFirmwareUpdate& Firmware() { return s_.engine_.firmware; }
    const LinkTimings& Timings() const { return s_.engine_.timings; }

    // ---- the parts' insides ----------------------------------------------------
    const CTransferUnderWay& UnderWay() const { return s_.underWay_; }
    CLinkLife& Life() { return s_.life_; }
    bool IsProbeTicking() const { return s_.engine_.net.IsProbeTicking(); }
    // The network module counts as reachable (or not) without the probe's
    // ping: tests and tools that point the program at the simulated device.
    void SetModuleReachable(bool reachable) { s_.engine_.net.SetReachable(reachable); }
    // The module's address and port the default again (LUMARA_DEVICE_ADDRESS
    // or the factory one), as the network module's reset leaves them.
    void ResetModuleAddress() { s_.engine_.net.ResetDeviceAddress(); }
    bool IsUsbOpen() const { return s_.engine_.usb.IsOpen(); }
    // A USB device arrives or goes, as a hot-plug event hands it on.
    void OnUsbDeviceChange(const HotplugEvent& event) { s_.engine_.usb.OnDeviceChange(event); }
    // Until the note on disk is what the session asked for last, within the
    // timings' bound.
    bool FlushNote() { return s_.backlog_.FlushNote(); }
    // The note's writer: the last request asked, and the last one settled
    // (its note on disk, or its write failed).
    uint64_t NoteAsked() const { return s_.backlog_.Keeper().Asked(); }
    uint64_t NoteSettled() const { return s_.backlog_.Keeper().Settled(); }
    // The note of what is left built now and handed to its writer, as after
    // an edit made without a link.
    void KeepNote() { s_.backlog_.SaveNote(); }
    // What the device of the link holds, as the link has read and written it.
    DeviceView View() const {
        DeviceLockGuard lock(g_DeviceLock);
        return s_.engine_.command.View();
    }

private:
    CDeviceSession& s_;
};

// The seam of a session, as tests write it: Seam(*session).Opener().
inline SessionSeam Seam(CDeviceSession& session) {
    return SessionSeam(session);
}
