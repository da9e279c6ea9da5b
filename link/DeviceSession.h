// The program's session with the device, without a window. It owns the link
// engine (command engine, USB and network links, link worker, network probe,
// their time limits) and builds the parts that run it, wired to each other:
//   CLinkOpener       connecting, the reads of a new connection, the version
//                     check, what is read before the backlog settles, and
//                     opening again while the device restarts
//   CLinkCloser       closing on the user's word, a lost link's and the
//                     program's end
//   CDeviceFinder     the USB devices present and free, hot-plug, this copy's
//                     mark, the network module's address, port and probe
//   CLinkLife         what the link does when the device goes or restarts
//   CLinkIdentity     which device the link reaches: how, and its version
//   CChangeEntry      the one entry of a change, and whether a link takes it
//   CTransferUnderWay the transfer under way: what it writes, how far it has
//                     come, its reads, its data; the master a step mutes,
//                     until given back on the device it muted
//   CPresetTransfers  preset loads and stores, whole-device files, single blocks
//   CCloseWait        what the open link has still to deliver, and the close's
//                     wait for it
//   CDeviceBacklog    what a closed link or a change without one left, the
//                     question the next connection asks about it, and the
//                     note of it between runs
//   CFirmwareStart    the start and end of a firmware update
//   CRecordSenders    single records and frames: the window's edits
//   CUserMaster       the user's own master: the master record as the user
//                     set it, asked of the poller or sent
//   CSessionRouter    the engine's messages to the parts and the host
// The main view owns one session and hands each feature the faces it uses
// (DeviceCommands.h; a feature's steps StepCommands.h), the steps they take
// and nothing of the parts: a face that one part is whole is that part, the
// others are the small objects of SessionFaces.h. What the user should see
// of the session reaches the view through ISessionHost. Nothing outside
// hands frames to the engine but through the faces' operations; the tests
// reach the parts through their seam (tests/link/SessionSeam.h).
//
// Threads: every operation runs on the UI thread (the thread that built the
// session). The link worker reports through the relay to the notify endpoint
// given at construction; the owner hands those messages back to OnMessage
// on the UI thread.
#pragma once

#include "link/ChangeEntry.h"
#include "link/CloseWait.h"
#include "link/DeviceBacklog.h"
#include "link/DeviceCommands.h"
#include "link/DeviceFinder.h"
#include "link/FirmwareStart.h"
#include "link/LinkCloser.h"
#include "link/LinkEngine.h"
#include "link/LinkIdentity.h"
#include "link/LinkLife.h"
#include "link/LinkOpener.h"
#include "link/PresetTransfers.h"
#include "link/RecordSenders.h"
#include "link/SessionFaces.h"
#include "link/SessionHost.h"
#include "link/SessionRouter.h"
#include "link/TransferUnderWay.h"
#include "link/UserMaster.h"
#include "model/DataDefine.h"
#include "model/Notify.h"
#include "model/Packet.h"

#include <functional>

class CPresetModel;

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

    // ---- the owner's wiring ----------------------------------------------------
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
    // The transfer window's bar, which the replies' progress steps move
    // (null: none).
    void SetTransferProgress(ITransferProgress* bar) { engine_.command.SetTransferProgress(bar); }
    // Delivers what the worker waits to hand to the owner (UI thread).
    void DrainRelay() { engine_.relay.Drain(); }
    // The router's answer: false for a message that is none of the engine's.
    bool OnMessage(unsigned msg, WPARAM& wParam, LPARAM lParam) {
        return router_.OnMessage(msg, wParam, lParam);
    }

    // ---- its faces (DeviceCommands.h, StepCommands.h) ---------------------------
    // Each handed to the features that use it, and to no other.
    ILinkCommands& Link() { return linkFace_; }
    IDeviceFinder& Finder() { return finder_; }
    IEditCommands& Edits() { return senders_; }
    IUserMaster& UserMaster() { return userMaster_; }
    IStepCommands& Steps() { return stepFace_; }
    ITransferCommands& Transfers() { return transferFace_; }
    IBacklogAnswers& Answers() { return answersFace_; }
    IProgramEnd& End() { return endFace_; }
    IFirmwareCommands& Firmware() { return firmwareStart_; }

private:
    // The tests' seam (tests/link/SessionSeam.h).
    friend class SessionSeam;

    CLinkEngine engine_;
    CLinkIdentity identity_;
    CChangeEntry entry_;
    CTransferUnderWay underWay_;
    CPresetTransfers transfers_;
    CCloseWait closeWait_;
    CDeviceBacklog backlog_;
    CRecordSenders senders_;
    CUserMaster userMaster_;
    CLinkCloser closer_;
    CLinkOpener opener_;
    CDeviceFinder finder_;
    CLinkLife life_;
    CFirmwareStart firmwareStart_;
    CSessionRouter router_;
    CLinkFace linkFace_;
    CStepFace stepFace_;
    CTransferFace transferFace_;
    CAnswersFace answersFace_;
    CEndFace endFace_;
};
