// The link engine the session's parts share: the command engine, the USB
// and network links, the link worker, the firmware update's steps, the relay
// that carries the engine's messages to the owner, the endpoint the engine's
// parts report to, and the window the session shows itself in. The session
// owns one and hands it to its parts only; nothing outside the session
// reaches it.
#pragma once

#include "link/CommandEngine.h"
#include "link/FirmwareUpdate.h"
#include "link/HidTransport.h"
#include "link/LinkTimings.h"
#include "link/LinkWorker.h"
#include "link/NetworkTransport.h"
#include "link/SessionHost.h"
#include "link/SettingsGroup.h"
#include "link/UsbLink.h"
#include "link/ViewRelay.h"
#include "model/Notify.h"

#include <functional>
#include <memory>
#include <string>

class CPresetModel;

class CLinkEngine {
public:
    // notify: the owner's endpoint for the engine's messages; wake: asks the
    // UI thread to drain the relay soon. usbMarks: the settings group where
    // running copies mark the USB devices they hold.
    CLinkEngine(CPresetModel& model, ISettingsGroup& usbMarks, IViewNotify& notify,
                std::function<void()> wake, const LinkEnvironment& env);
    ~CLinkEngine();
    CLinkEngine(const CLinkEngine&) = delete;
    CLinkEngine& operator=(const CLinkEngine&) = delete;

    // The worker's connected flag (CLinkWorker::IsConnected).
    bool IsConnected() const { return worker.IsConnected(); }
    void StartIo() { worker.StartIo(); }
    void StopIo(bool release) { worker.StopIo(release); }
    void Say(const char* text, SayCaption caption = SayCaption::Prompt,
             SayClose close = SayClose::ByItself);
    // A warning the user closes, said once the call under way is through:
    // never a box in the middle of a transfer or of a connection's
    // settling. whileShown (if any) runs once the box is up (at once after
    // it without the owner's timer); afterShown once the user has closed
    // it, only where the window showed it.
    void SayAfterThisCall(const std::string& text, std::function<void()> whileShown = {},
                          std::function<void()> afterShown = {});
    // Such a warning of work given up, on stderr too (whoever reads the log
    // later learns of it).
    void WarnAfterThisCall(const std::string& text, std::function<void()> afterShown = {});
    // The failure text of the current connection kind.
    void ShowConnectionFailure();
    // Its words, for the link that is open now (or was last opened).
    const char* ConnectionFailureText() const;

    CPresetModel& model;
    IViewNotify& notify;
    ISessionHost* host = nullptr;
    SessionDeferrer defer;
    const LinkTimings timings;
    const bool watchHotplug;

    // The relay carries the engine's messages to the owner; a synchronous
    // one from the worker waits in it until the UI thread drains it.
    CViewRelay relay;
    // What the worker, the transports, the firmware update, the command
    // engine's long commands and the model's poller report goes here: to the
    // relay while the session is attached, to nobody before and after.
    CViewEndpoint mainView;

private:
    std::unique_ptr<IHidBackend> ownHid_;
    std::unique_ptr<INetAdapters> ownAdapters_;
    std::unique_ptr<IPinger> ownPinger_;

public:
    CCommandEngine command;
    CUsbLink usb;
    CNetworkTransport net;
    CLinkWorker worker;
    CFirmwareUpdate firmware;
};
