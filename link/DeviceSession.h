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
//   CRecordSenders    single records and frames
//   CSessionRouter    the engine's messages to the parts and the host
// The main view owns one session and hands the features its face
// (IDeviceCommands, DeviceCommands.h), the steps they take and nothing of
// the parts; what the user should see of the session reaches the view
// through ISessionHost. Nothing outside hands frames to the engine but
// through the face's operations; the tests reach the parts through their
// seam (tests/link/SessionSeam.h).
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
#include "link/SessionHost.h"
#include "link/SessionRouter.h"
#include "link/TransferUnderWay.h"
#include "model/DataDefine.h"
#include "model/Notify.h"
#include "model/Packet.h"

#include <functional>

class CPresetModel;

class CDeviceSession : public IDeviceCommands {
public:
    // notify: the owner's endpoint for the engine's messages; wake: asks the
    // UI thread to call DrainRelay soon. usbMarks: the settings group where
    // running copies mark the USB devices they hold.
    CDeviceSession(CPresetModel& model, ISettingsGroup& usbMarks, IViewNotify& notify,
                   std::function<void()> wake, const LinkEnvironment& env);
    ~CDeviceSession() override;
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

    // ---- the face (DeviceCommands.h) ----------------------------------------------
    bool IsConnected() const override { return engine_.IsConnected(); }
    void FirstConnect() override { opener_.FirstConnect(); }
    bool ConnectUsb() override { return opener_.ConnectUsb(); }
    bool ConnectUsbPath(const std::string& path) override { return opener_.ConnectUsbPath(path); }
    bool ConnectNetwork(bool quiet) override { return opener_.NetConnect(quiet); }
    void ConnectChosenKind() override { opener_.ConnectDevice(); }
    void Disconnect() override { closer_.Disconnect(); }
    void ShowConnectionFailure() override { engine_.ShowConnectionFailure(); }

    std::vector<std::string> FreeUsbDevices() override { return finder_.FreeUsbDevices(); }
    std::vector<std::string> DetectUsbDevices() override { return finder_.DetectUsbDevices(); }
    const std::vector<std::string>& ListedUsbDevices() const override {
        return finder_.ListedUsbDevices();
    }
    const char* UsbFailureText() const override { return finder_.UsbFailureText(); }
    bool IsModuleReachable() const override { return finder_.IsModuleReachable(); }
    int ModulePort() const override { return finder_.ModulePort(); }
    void SetModulePort(int port) override { finder_.SetModulePort(port); }
    void WatchHotplug(std::function<void(std::function<void()>)> runOnUi) override {
        finder_.WatchHotplug(std::move(runOnUi));
    }
    void StopWatchingHotplug() override { finder_.StopWatchingHotplug(); }
    void UnmarkUsbDevice() override { finder_.UnmarkUsbDevice(); }
    void StopWatchingModule(bool keepThread) override { finder_.StopWatchingModule(keepThread); }

    void Send(PacketPtr frame) override { senders_.SendWindowFrame(std::move(frame)); }
    void AskSourcesRecord(bool wanted) override {
        backlog_.AskRecord(SendRequest::SourcesRecord, wanted);
    }
    void SendCommand(int record, int index) override { senders_.SendWindowRecord(record, index); }
    void SendOutputMap(int output, int mode) override { senders_.SendOutputMap(output, mode); }
    void SendPresetSelect(int preset) override { senders_.SendPresetSelect(preset); }
    void RequestDataResync() override { senders_.RequestDataResync(); }
    void AskForStatus() override;

    void AskUserMaster(bool wanted) override {
        backlog_.AskRecord(SendRequest::MasterRecord, wanted);
    }
    void SendUserMaster() override { senders_.SendCommand(kRecordMaster, 0); }

    void SendMuted(WindowStep step, int channel, const std::function<void()>& writes) override {
        transfers_.SendMuted(step, channel, writes);
    }
    void OfferStepRunner(WindowStep step, StepRunner runner) override {
        backlog_.OfferStepRunner(step, std::move(runner));
    }
    void SendOutputBlock(int output, TextFieldErrors* refused) override {
        transfers_.SendOutputBlock(output, refused);
    }
    void CopyOutputEq(int from, int to, TextFieldErrors* refused) override {
        transfers_.CopyOutputEq(from, to, refused);
    }

    void SendPresetToDevice(int preset, bool fromModel, TextFieldErrors* refused,
                            WindowStep step) override {
        transfers_.SendPresetToDevice(preset, fromModel, refused, true, step);
    }
    void SendPresetsToDevice(uint8_t presets, TextFieldErrors* refused) override {
        transfers_.SendPresetsToDevice(presets, refused);
    }
    void LoadDevicePreset(int preset) override { transfers_.LoadDevicePreset(preset); }
    void ReadAllPresetsForFile(std::function<void()> whenRead) override {
        transfers_.ReadAllPresetsForFile(std::move(whenRead));
    }

    NoteOfLastRun TakeNoteOfLastRun(const std::function<void()>& show) override {
        return backlog_.TakeNoteOfLastRun(show);
    }
    bool GiveBackMasterAfterData() override { return backlog_.GiveBackMasterAfterData(); }
    void ForgetWhatWasLeft() override { backlog_.ForgetWhatWasLeft(); }
    bool DeviceReportsMustWait() const override { return backlog_.DeviceReportsMustWait(); }

    bool DeliverBeforeClose(const std::function<void()>& pump,
                            const std::function<bool()>& endNow) override {
        return closeWait_.DeliverBeforeClose(pump, endNow);
    }
    void StopExchanges() override { closer_.StopExchanges(); }
    void KeepForNextStart() override { backlog_.KeepForNextStart(); }

    void CloseForFirmware() override { closer_.CloseAfterStop(); }
    UpdateFileResult LoadUpdateFile(const std::string& path) override {
        return firmwareStart_.LoadUpdateFile(path);
    }
    bool ConnectFirmwareUsb(const std::string& path) override {
        return firmwareStart_.ConnectFirmwareUsb(path);
    }
    bool ConnectFirmwareNetwork() override { return firmwareStart_.ConnectFirmwareNetwork(); }
    bool FirmwareModuleAnswers(const std::function<bool()>& cancelled) override {
        return firmwareStart_.FirmwareModuleAnswers(cancelled);
    }
    bool RetryFirmwareConnect(bool quiet, bool moduleAnswers) override {
        return firmwareStart_.RetryFirmwareConnect(quiet, moduleAnswers);
    }
    void CancelFirmwareUpdate() override { firmwareStart_.CancelFirmwareUpdate(); }
    CUpdateDisplayPort& FirmwareDisplay() override { return engine_.firmware.Display(); }
    bool FirmwareUpdateEnded() const override { return engine_.firmware.UpdateEnded(); }
    const FirmwareTimings& FirmwareTimes() const override { return engine_.timings.firmware; }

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
    CLinkCloser closer_;
    CLinkOpener opener_;
    CDeviceFinder finder_;
    CLinkLife life_;
    CFirmwareStart firmwareStart_;
    CSessionRouter router_;
};
