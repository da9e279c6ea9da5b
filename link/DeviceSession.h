// The program's session with the device, without a window. It owns the link
// engine (command engine, USB and network links, link worker, network probe,
// their time limits) and builds the parts that run it, wired to each other:
//   CLinkLife         connecting, hot-plug, the version check, closing, the
//                     reconnect after the device's factory restart
//   CLinkIdentity     which device the link reaches: how, and its version
//   CChangeEntry      the one entry of a change, and whether a link takes it
//   CTransferUnderWay the transfer under way: what it writes, how far it has
//                     come, its reads, its data; the master a step mutes,
//                     until given back on the device it muted
//   CPresetTransfers  preset loads and stores, whole-device files, single blocks
//   CCloseWait        what the open link has still to deliver, and the close's
//                     wait for it
//   CDeviceBacklog    the one entry of a change for the device, what a closed
//                     link or a change without one left, the question the next
//                     connection asks about it, and the note of it between runs
//   CFirmwareStart    the start and end of a firmware update
//   CRecordSenders    single records and frames
//   CSessionRouter    the engine's messages to the parts and the host
// The main view owns one session and hands each feature the part it needs;
// what the user should see of the session reaches the view through
// ISessionHost. Nothing outside hands frames to the engine but through the
// session's operations.
//
// Threads: every operation runs on the UI thread (the thread that built the
// session). The link worker reports through the relay to the notify endpoint
// given at construction; the owner hands those messages back to OnMessage
// on the UI thread.
#pragma once

#include "link/ChangeEntry.h"
#include "link/CloseWait.h"
#include "link/DeviceBacklog.h"
#include "link/FirmwareStart.h"
#include "link/LinkEngine.h"
#include "link/LinkIdentity.h"
#include "link/LinkLife.h"
#include "link/PresetTransfers.h"
#include "link/RecordSenders.h"
#include "link/SessionHost.h"
#include "link/SessionRouter.h"
#include "link/TransferUnderWay.h"
#include "model/DataDefine.h"
#include "model/Notify.h"
#include "model/Packet.h"

#include <functional>

class CPresetModel;
class CSendData;

class CDeviceSession {
public:
    // notify: the owner's endpoint for the engine's messages; wake: asks the
    // UI thread to call DrainRelay soon. usbMarks: the settings group where
    // running copies mark the USB devices they hold.
    CDeviceSession(CPresetModel& model, ISettingsGroup& usbMarks, IViewNotify& notify,
                   std::function<void()> wake, const LinkEnvironment& env);
    ~CDeviceSession();
    CDeviceSession(const CDeviceSession&) = delete;
    CDeviceSession& operator=(const CDeviceSession&) = delete;

    void SetHost(ISessionHost* host) { engine_.host = host; }
    // Runs a task on the UI thread after ms (the owner's timer). Without
    // one, a task that would wait runs at once.
    using Deferrer = SessionDeferrer;
    void SetDeferrer(Deferrer defer) { engine_.defer = std::move(defer); }
    // Lets what the engine reports reach the owner through the relay (the
    // engine's endpoint and the command engine's notify endpoint); Detach
    // undoes it. AttachReplies does the command engine's half only.
    void Attach();
    void AttachReplies();
    void Detach();
    // The engine's endpoint reaches the relay.
    bool IsAttached() const { return engine_.mainView.IsAttached(); }
    // The transfer window's bar, which the replies' progress steps move
    // (null: none).
    void SetTransferProgress(ITransferProgress* bar) { engine_.command.SetTransferProgress(bar); }

    // ---- the parts -----------------------------------------------------------
    CLinkLife& Link() { return life_; }
    const CLinkLife& Link() const { return life_; }
    CPresetTransfers& Transfers() { return transfers_; }
    CFirmwareStart& FirmwareStart() { return firmwareStart_; }
    CDeviceBacklog& Backlog() { return backlog_; }
    CCloseWait& CloseWait() { return closeWait_; }
    const CTransferUnderWay& UnderWay() const { return underWay_; }
    // The update's images, steps and exchanges, and what its dialog shows.
    CFirmwareUpdate& Firmware() { return engine_.firmware; }
    const LinkTimings& Timings() const { return engine_.timings; }
    CPresetModel& Model() { return engine_.model; }

    // The worker's connected flag (CLinkWorker::IsConnected).
    bool IsConnected() const { return engine_.IsConnected(); }
    // Delivers what the worker waits to hand to the owner (UI thread).
    void DrainRelay() { engine_.relay.Drain(); }
    // How many of the worker's synchronous messages wait for that.
    size_t RelayWaiting() { return engine_.relay.Waiting(); }
    // The router's answer: false for a message that is none of the engine's.
    bool OnMessage(unsigned msg, WPARAM& wParam, LPARAM lParam) {
        return router_.OnMessage(msg, wParam, lParam);
    }

    // ---- changes for the device ---------------------------------------------
    // The one entry for a built frame (the caller takes g_DeviceLock if it
    // must): queued on an open link; without one, what it writes of the
    // window's data is kept for the next connection. A null frame is ignored.
    void Send(PacketPtr frame) { entry_.Send(std::move(frame)); }
    // A record the poller sends (the master, the sources): asked for on an
    // open link, kept without one; wanted false withdraws the request.
    void AskRecord(SendRequest record, bool wanted = true) { backlog_.AskRecord(record, wanted); }

    // ---- the send queue ------------------------------------------------------
    // The next status the device reports reaches the window even when unchanged.
    void AskForStatus();
    // What is queued: how many packets, each one head first (under the
    // queue's lock), every packet dropped (what it held for the device is
    // kept), and the head handed to f and removed as if answered (false
    // when the queue is empty).
    int QueuedCount() const;
    void ForEachQueued(const std::function<void(const CSendData&)>& f) const;
    void DropQueue() { backlog_.DropQueue(); }
    bool TakeQueuedHead(const std::function<void(const CSendData&)>& f);

    // ---- single records and frames -------------------------------------------
    // One system record (the record's sub-type and a preset slot) when connected.
    void SendCommand(int record, int index) { senders_.SendCommand(record, index); }
    void SendOutputMap(int output, int mode) { senders_.SendOutputMap(output, mode); }
    void SendPresetSelect(int preset) { senders_.SendPresetSelect(preset); }
    void RequestDataResync() { senders_.RequestDataResync(); }

private:
    CLinkEngine engine_;
    CLinkIdentity identity_;
    CChangeEntry entry_;
    CTransferUnderWay underWay_;
    CPresetTransfers transfers_;
    CCloseWait closeWait_;
    CDeviceBacklog backlog_;
    CRecordSenders senders_;
    CFirmwareStart firmwareStart_;
    CLinkLife life_;
    CSessionRouter router_;
};
