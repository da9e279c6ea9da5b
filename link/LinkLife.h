// The link's life: connecting (USB, network, the first attempt after start),
// hot-plug, the reads of a new connection and the version check, closing on
// the user's word, on a lost link, on an abnormal or a removed device, and
// the device's restart after its factory reset. (A network link that fails
// mid-exchange is connected again by the link worker itself, unless the
// program is closing.) UI thread.
#pragma once

#include "link/DeviceBacklog.h"
#include "link/LinkEngine.h"
#include "link/UsbLink.h"
#include "model/DataDefine.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CChangeEntry;
class CCloseWait;
class CPresetTransfers;
class CDeviceBacklog;

class CLinkLife : public IUsbHost {
public:
    CLinkLife(CLinkEngine& engine, CChangeEntry& entry, CPresetTransfers& transfers,
              CDeviceBacklog& backlog, const CCloseWait& closeWait)
        : e_(engine), entry_(entry), transfers_(transfers), backlog_(backlog),
          closeWait_(closeWait) {}
    CLinkLife(const CLinkLife&) = delete;
    CLinkLife& operator=(const CLinkLife&) = delete;

    // The worker's connected flag (CLinkWorker::IsConnected).
    bool IsConnected() override { return e_.IsConnected(); }
    void StartIo() { e_.StartIo(); }
    void StopIo(bool release) { e_.StopIo(release); }
    // The session ends: no hot-plug, no worker, no connection held.
    void Shutdown();

    // Watches USB arrival and removal; runOnUi carries each event to the UI
    // thread. Nothing when the environment says not to or libudev cannot.
    void WatchHotplug(std::function<void(std::function<void()>)> runOnUi);
    void StopWatchingHotplug();
    // A USB device has arrived or gone (what a hot-plug event hands on).
    void OnUsbDeviceChange(const HotplugEvent& event);
    int FirmwareStepWritten() override;

    // ---- connecting ---------------------------------------------------------
    // The first attempt after start: a free USB device, then the network
    // module is watched whatever became of USB.
    void FirstConnect();
    // Reconnects with the current connection kind.
    void ConnectDevice();
    // The connect popup's USB item: the first free device.
    bool ConnectUsb();
    bool ConnectUsbPath(const std::string& path) override;
    // The devices no running copy holds, in enumeration order (also kept as
    // the listed devices, for the popup's commands).
    std::vector<std::string> FreeUsbDevices();
    // Every matching USB device present, held or free, in enumeration order
    // (also kept as the listed devices, for the update dialog's popup).
    std::vector<std::string> DetectUsbDevices();
    // What FreeUsbDevices or DetectUsbDevices found last: the devices of the
    // popup whose commands name them by their place.
    const std::vector<std::string>& ListedUsbDevices() const { return listedUsb_; }
    // quiet: a failure says nothing (the device's restart after its factory reset).
    bool NetConnect(bool quiet = false);
    // Queues the reads of a new connection: quick (full 0) or, once the
    // version is accepted, the records and the stored presets' names. The
    // caller holds g_DeviceLock.
    void SendInitialReads(int full) REQUIRES(g_DeviceLock);

    // ---- the network module and the USB marks ------------------------------
    // The probe's view of the module: reachable or not (tests and tools set it).
    bool IsModuleReachable() const;
    void SetModuleReachable(bool reachable);
    // The module's port (its address is g_DeviceIpAddress): what the advanced
    // settings show and set; reset, both are the default address again
    // (LUMARA_DEVICE_ADDRESS or the factory one).
    int ModulePort() const;
    void SetModulePort(int port);
    void ResetModuleAddress();
    // The probe stops its ticks (keepThread) or ends; IsProbeTicking: it ticks.
    void StopWatchingModule(bool keepThread);
    bool IsProbeTicking() const;
    // This copy's mark on the USB device it held goes.
    void UnmarkUsbDevice();
    // The USB device of the link is open.
    bool IsUsbOpen() const;
    // What a failed USB connection says.
    const char* UsbFailureText() const;

    // ---- the worker, for those that watch it --------------------------------
    bool HasWorker() const;
    // Holds the worker at its next pass until ResumeWorker; IsWorkerAwake
    // says whether it still runs a pass.
    void SuspendWorker();
    bool IsWorkerAwake() const;
    void ResumeWorker();
    // The link counts as open (or not) without a connect: the start, and
    // tests that queue for a device they feed themselves.
    void SetConnected(bool connected);

    // ---- closing ------------------------------------------------------------
    // The connect button of a connected program: the worker stops and the
    // link closes at once; the device's connection itself goes closePause
    // later, as it always has, without the UI thread waiting for it.
    void Disconnect();
    // Stops I/O and closes the link (the firmware update asks for it); 0.
    int DisconnectDevice();
    bool CloseUsbLink();
    bool CloseNetLink();
    void CloseCurrentLink();
    // Closes the connection a disconnect left to the device for a moment;
    // every new connection closes it first.
    void CloseHeldLink();
    void ShowConnectionFailure() { e_.ShowConnectionFailure(); }
    void ShowUsbFailureUnlessUpdating() override;
    void CloseLinkOnDeviceRemoval() override;

    // ---- handlers of the engine's messages ----------------------------------
    // The probe found the module: the link opens and the probe's ticks stop.
    void OnDeviceReachable();
    // With settings the device has not had, the host is asked first (after
    // the device's transfer marker is read, when a cut transfer is asked
    // about); what the window's settings pack into refused texts goes to
    // *refused.
    void OnVersionReceived(TextFieldErrors* refused = nullptr);
    void OnTransferMarkRead(TextFieldErrors* refused = nullptr);
    void OnLinkLost();
    void OnDeviceAbnormal();
    void OnLongCommandDone(LPARAM result);
    // The device answered its factory reset: it restarts with its factory
    // state, which the program reads as after a connection. A link lost
    // meanwhile is that restart: closed without a word and opened again.
    void OnFactoryResetDone();
    bool IsRestartingAfterReset() const;

private:
    // A new link's start: an empty queue, nothing marked, counted, connected.
    void OpenLinkState();
    // How the link being opened reaches its device.
    LinkPlace Place();
    // The question, then the reads of the device's data.
    void SettleAndRead(TextFieldErrors* refused);
    // The end of every connect sequence once the device is open.
    void FinishConnect();
    // What closing a link of either kind leaves.
    void ClearLinkState(int kind);
    // Opens the link again after the device's restart, until it is up or the
    // restart's time has passed.
    void ReconnectAfterRestart(int kind);

    CLinkEngine& e_;
    CChangeEntry& entry_;
    CPresetTransfers& transfers_;
    CDeviceBacklog& backlog_;
    const CCloseWait& closeWait_;
    std::unique_ptr<CUdevMonitor> hotplug_;

    // The connection of the last disconnect until its pause has passed.
    std::shared_ptr<IHidDevice> heldUsb_;
    std::vector<std::string> listedUsb_; // UI thread
    int heldSocket_ = -1;
    unsigned heldNumber_ = 0; // which disconnect a pending close belongs to
    // Until when a lost link is the device's restart after its factory reset.
    std::chrono::steady_clock::time_point restartUntil_{};
};
