/*
 * Passes the device-finder face through to the engine's USB link and network probe, keeping only
 * the last USB list and the hot-plug monitor. Each USB listing enumerates again first, so it shows
 * the devices present at the call. Hot-plug events pass from the monitor through runOnUi to the UI
 * thread before the USB link sees them.
 */
#include "link/DeviceFinder.h"

#include "link/LinkEngine.h"

CDeviceFinder::CDeviceFinder(CLinkEngine& engine) : e_(engine) {}

CDeviceFinder::~CDeviceFinder() = default;

std::vector<std::string> CDeviceFinder::FreeUsbDevices() {
    e_.usb.EnumerateUsbDevices();
    // Cleared before filling, so a call that finds no free device leaves an empty list, not the
    // previous one.
    listedUsb_.clear();
    for (const std::string& path : e_.usb.FoundUsbPaths())
        if (e_.usb.IsUsbPathFree(path)) listedUsb_.push_back(path);
    return listedUsb_;
}

std::vector<std::string> CDeviceFinder::DetectUsbDevices() {
    e_.usb.EnumerateUsbDevices();
    listedUsb_ = e_.usb.FoundUsbPaths();
    return listedUsb_;
}

const char* CDeviceFinder::UsbFailureText() const {
    return e_.usb.UsbFailureText();
}

void CDeviceFinder::UnmarkUsbDevice() {
    e_.usb.UnmarkUsbDevice();
}

void CDeviceFinder::WatchHotplug(std::function<void(std::function<void()>)> runOnUi) {
    // A second call while a monitor runs does nothing, so one monitor at most feeds the USB link.
    if (!e_.watchHotplug || hotplug_) return;
    hotplug_ = std::make_unique<CUdevMonitor>([this, runOnUi](const HotplugEvent& event) {
        runOnUi([this, event] { e_.usb.OnDeviceChange(event); });
    });
    if (!hotplug_->Start()) hotplug_.reset(); // no hot-plug then; connecting still works
}

void CDeviceFinder::StopWatchingHotplug() {
    hotplug_.reset();
    // A hot-plug event still queued must not connect a session that is going.
    e_.usb.SetHost(nullptr);
}

bool CDeviceFinder::IsModuleReachable() const {
    return e_.net.IsReachable();
}

int CDeviceFinder::ModulePort() const {
    return e_.net.DevicePort();
}

void CDeviceFinder::SetModulePort(int port) {
    e_.net.SetDevicePort(port);
}

void CDeviceFinder::StopWatchingModule(bool keepThread) {
    e_.net.StopProbe(keepThread);
}
