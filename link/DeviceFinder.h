// Where the device is: the USB devices present and which of them no running
// copy holds (the connect popup's and the update dialog's lists, this
// copy's mark on the one it holds, the arrival and removal of devices), and
// the network module (its address and port, whether it answers, the probe
// that watches it). The session hands it out as its face IDeviceFinder
// (DeviceCommands.h). UI thread.
#pragma once

#include "link/DeviceCommands.h"
#include "link/UsbLink.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CLinkEngine;

class CDeviceFinder : public IDeviceFinder {
public:
    explicit CDeviceFinder(CLinkEngine& engine);
    ~CDeviceFinder() override;
    CDeviceFinder(const CDeviceFinder&) = delete;
    CDeviceFinder& operator=(const CDeviceFinder&) = delete;

    // ---- USB -----------------------------------------------------------------
    // The devices no running copy holds, in enumeration order (also kept as
    // the listed devices, for the popup's commands).
    std::vector<std::string> FreeUsbDevices() override;
    // Every matching USB device present, held or free, in enumeration order
    // (also kept as the listed devices, for the update dialog's popup).
    std::vector<std::string> DetectUsbDevices() override;
    // What FreeUsbDevices or DetectUsbDevices found last: the devices of the
    // popup whose commands name them by their place.
    const std::vector<std::string>& ListedUsbDevices() const override { return listedUsb_; }
    // What a failed USB connection says.
    const char* UsbFailureText() const override;
    // This copy's mark on the USB device it held goes.
    void UnmarkUsbDevice() override;
    // Watches USB arrival and removal; runOnUi carries each event to the UI
    // thread, where the USB link tells its host. Nothing when the
    // environment says not to or libudev cannot.
    void WatchHotplug(std::function<void(std::function<void()>)> runOnUi) override;
    // No more: a hot-plug event still queued connects nothing.
    void StopWatchingHotplug() override;

    // ---- the network module ---------------------------------------------------
    // The probe's view of the module: reachable or not.
    bool IsModuleReachable() const override;
    // The module's port (its address is g_DeviceIpAddress): what the advanced
    // settings show and set.
    int ModulePort() const override;
    void SetModulePort(int port) override;
    // The probe stops its ticks (keepThread) or ends.
    void StopWatchingModule(bool keepThread) override;

private:
    CLinkEngine& e_;
    std::unique_ptr<CUdevMonitor> hotplug_;
    std::vector<std::string> listedUsb_;
};
