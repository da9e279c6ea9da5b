/*
 * Finds the HID interfaces whose vendor, product and release match the link's globals, picks one
 * whose path carries no mark of another live process in the marks settings group, opens it and
 * marks it with ownMark_. The chosen path and the found list are shared with the worker under
 * g_DeviceLock, while the open handle and the open hook sit under deviceMutex_ and are handed out
 * as shared_ptr copies, so a read in flight outlives a close. The worker moves reports through
 * outReport_ and inReport_. OnDeviceChange connects an arriving match when no link exists and
 * tears the link down when the chosen device leaves outside a firmware restart.
 */
#include "link/UsbLink.h"

#include "link/CommandEngine.h"
#include "link/LinkGlobals.h"
#include "model/Globals.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Sizes are compared first, so std::equal never runs past b. Each char goes through unsigned char
// before tolower, because a negative char is undefined for it; "/dev/HIDRAW3" equals
// "/dev/hidraw3".
bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

// The chosen path and the paths found, taken and set under the lock: the
// worker reaches them too. Nothing is opened or enumerated under it.
std::string ChosenUsbPath() {
    DeviceLockGuard lock(g_DeviceLock);
    // Returned by value, so callers can open or compare it after the lock is dropped.
    return g_UsbDevicePath;
}

void SetChosenUsbPath(std::string path) {
    DeviceLockGuard lock(g_DeviceLock);
    g_UsbDevicePath = std::move(path);
}

CUsbLink::CUsbLink(IHidBackend& backend, ISettingsGroup& marks)
    : backend_(backend), marks_(marks), ownMark_(OwnProcessMark()) {}

bool CUsbLink::IsMatching(const HidDeviceInfo& d) const {
    // All three must match: a device with the right IDs but another release number is left out.
    return d.vendorId == g_UsbVendorId && d.productId == g_UsbProductId &&
           d.release == g_UsbVersion;
}

// The backend is enumerated outside the lock; only the swap into found_ holds it, so a slow
// enumeration never blocks the worker.
int CUsbLink::EnumerateUsbDevices() {
    std::vector<std::string> found;
    for (const HidDeviceInfo& d : backend_.Enumerate())
        if (IsMatching(d)) found.push_back(d.path);
    const bool none = found.empty();
    {
        DeviceLockGuard lock(g_DeviceLock);
        found_ = std::move(found);
    }
    // With no matching device present, ResetUsbRegistry clears every mark, even those of live
    // processes, since none can be holding an absent device.
    if (none) {
        ResetUsbRegistry();
        return 0;
    }
    return 1;
}

std::vector<std::string> CUsbLink::FoundUsbPaths() const {
    DeviceLockGuard lock(g_DeviceLock);
    return found_;
}

std::string CUsbLink::SerialNumber(const std::string& path) {
    // Enumerates afresh rather than using found_, so a device removed since the last enumeration
    // gives ""; the first path that matches wins.
    for (const HidDeviceInfo& d : backend_.Enumerate())
        if (d.path == path) return d.serial;
    return {};
}

bool CUsbLink::IsUsbPathFree(const std::string& path) {
    const auto mark = marks_.Value(path);
    // A mark whose process is no longer alive does not block the path.
    return !mark || !IsProcessMarkAlive(*mark);
}

bool CUsbLink::ChooseUsbDevice() {
    const std::string chosen = ChosenUsbPath();
    // A still-free choice is kept without enumerating; otherwise the first free path in
    // enumeration order is taken.
    if (!chosen.empty() && IsUsbPathFree(chosen)) return true;
    EnumerateUsbDevices();
    for (const std::string& p : FoundUsbPaths()) {
        if (IsUsbPathFree(p)) {
            SetChosenUsbPath(p);
            return true;
        }
    }
    // Cleared so that OpenHidDevice then reports NotFound rather than opening a stale path.
    SetChosenUsbPath({});
    return false;
}

void CUsbLink::MarkUsbDevice() {
    const std::string chosen = ChosenUsbPath();
    // Overwrites whatever mark the path had.
    if (!chosen.empty()) marks_.SetValue(chosen, ownMark_);
}

void CUsbLink::UnmarkUsbDevice() {
    const std::string chosen = ChosenUsbPath();
    if (chosen.empty()) return;
    // Another running copy's mark is not ours to remove.
    const auto mark = marks_.Value(chosen);
    if (mark && (*mark == ownMark_ || !IsProcessMarkAlive(*mark))) marks_.Remove(chosen);
}

void CUsbLink::ResetUsbRegistry() {
    marks_.Clear();
}

bool CUsbLink::OpenHidDevice() {
    const std::string chosen = ChosenUsbPath();
    if (chosen.empty()) {
        lastOpenError_ = HidOpenError::NotFound;
        return false;
    }
    // Other is the fallback in case the backend leaves error unset; it is stored even on success,
    // so LastOpenError reflects the latest attempt.
    HidOpenError error = HidOpenError::Other;
    auto dev = backend_.Open(chosen, error);
    lastOpenError_ = error;
    if (!dev) return false;
    // The hook is copied under deviceMutex_ but run after it is released, so it may call IsOpen or
    // Device without locking the non-recursive mutex twice; it runs before g_UsbLinkUp is set and
    // before the mark is written.
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lock(deviceMutex_);
        device_ = std::move(dev);
        hook = onOpened_;
    }
    if (hook) hook();
    g_UsbLinkUp = 1;
    MarkUsbDevice();
    return true;
}

void CUsbLink::SetOnOpened(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(deviceMutex_);
    onOpened_ = std::move(hook);
}

bool CUsbLink::OpenUsbDevice() {
    bool permission = false;
    auto attempt = [&] {
        if (OpenHidDevice()) {
            g_ConnectionKind = 1;
            return true;
        }
        permission = permission || lastOpenError_ == HidOpenError::Permission;
        return false;
    };
    if (ChooseUsbDevice() && attempt()) return true;
    for (const std::string& p : FoundUsbPaths()) {
        if (!IsUsbPathFree(p)) continue;
        SetChosenUsbPath(p);
        if (attempt()) return true;
    }
    if (permission) lastOpenError_ = HidOpenError::Permission;
    SetChosenUsbPath({});
    return false;
}

bool CUsbLink::ReopenUsbDevice() {
    CloseHidDevice();
    return OpenUsbDevice();
}

void CUsbLink::CloseHidDevice() {
    // The handle leaves device_ under the lock, but old is destroyed at the function's end,
    // outside it, so closing the device never holds deviceMutex_.
    std::shared_ptr<IHidDevice> old;
    {
        std::lock_guard<std::mutex> lock(deviceMutex_);
        old.swap(device_);
    }
    // A read still running on the worker keeps its own reference until it returns.
}

std::shared_ptr<IHidDevice> CUsbLink::ReleaseDevice() {
    std::lock_guard<std::mutex> lock(deviceMutex_);
    std::shared_ptr<IHidDevice> released;
    released.swap(device_);
    return released;
}

bool CUsbLink::IsOpen() const {
    std::lock_guard<std::mutex> lock(deviceMutex_);
    return device_ != nullptr;
}

std::shared_ptr<IHidDevice> CUsbLink::Device() const {
    std::lock_guard<std::mutex> lock(deviceMutex_);
    return device_;
}

const char* CUsbLink::UsbFailureText() const {
    return lastOpenError_ == HidOpenError::Permission ? g_UsbPermissionText.Pick()
                                                      : g_UsbFailText.Pick();
}

int CUsbLink::WriteReport(const uint8_t* report) {
    // The local copy keeps the device alive for the whole write even if another thread closes it
    // meanwhile.
    auto dev = Device();
    if (!dev) return -1;
    return dev->Write(report, kHidDataSize + 1);
}

int CUsbLink::ReadReport(uint8_t* report, int ms) {
    auto dev = Device();
    if (!dev) return -1;
    // hidapi hands the 64 data bytes without the report id: they go to 1..64.
    const int n = dev->ReadTimeout(report + 1, kHidDataSize, ms);
    // Byte 0 is set only when data arrived; on a time-out or failure the buffer is left as it was.
    if (n > 0) report[0] = 0;
    return n;
}

void CUsbLink::DiscardInput() {
    auto dev = Device();
    if (!dev) return;
    uint8_t scratch[kHidDataSize];
    // Zero-millisecond reads empty what is already queued; the cap of 64 reports ends the loop
    // even if the device keeps sending. scratch needs no report-id slot because the bytes are
    // thrown away.
    for (int i = 0; i < 64 && dev->ReadTimeout(scratch, sizeof scratch, 0) > 0; ++i) {
    }
}

bool CUsbLink::TakeNextChunk(CSendData& packet) {
    return packet.NextChunk(outReport_) != 0;
}

int CUsbLink::WriteOutReport() {
    return WriteReport(outReport_);
}

int CUsbLink::ReadInReport(int ms) {
    return ReadReport(inReport_, ms);
}

int CUsbLink::FeedInReport(CCommandEngine& command) {
    return command.FeedUsbReport(inReport_, kHidReportSize);
}

bool CUsbLink::InReportIsEmpty() const {
    return std::all_of(std::begin(inReport_), std::end(inReport_),
                       [](uint8_t b) { return b == 0; });
}

uint8_t CUsbLink::InReportByte(int at) const {
    return inReport_[at];
}

void CUsbLink::ClearReports() {
    std::fill(std::begin(outReport_), std::end(outReport_), 0);
    std::fill(std::begin(inReport_), std::end(inReport_), 0);
}

void CUsbLink::OnDeviceChange(const HotplugEvent& event) {
    const bool connected = host_ && host_->IsConnected();
    if (event.action == HotplugEvent::Arrival) {
        // Arrivals are ignored while any connection kind is set, the host is connected or an
        // update retry runs.
        if (g_ConnectionKind.load() != 0 || connected ||
            g_StateFlags[kFlagUpdateRetryRunning].load())
            return;
        for (const HidDeviceInfo& d : backend_.Enumerate()) {
            // The arriving path is compared exactly against a fresh enumeration, so only a device
            // that matches the link's IDs is connected.
            if (d.path == event.path && IsMatching(d)) {
                if (host_) host_->ConnectUsbPath(event.path);
                return;
            }
        }
        return;
    }
    // A removal of another path, or of the chosen one while the connection kind is not USB (1),
    // only refreshes the found list.
    if (!SameIgnoringCase(event.path, ChosenUsbPath()) || g_ConnectionKind.load() != 1) {
        EnumerateUsbDevices();
        return;
    }
    // connected is false without a host, so host_ is non-null from here on.
    if (!g_UsbLinkUp.load() || !connected) return;
    switch (host_->FirmwareStepWritten()) {
    // Only g_UsbLinkUp drops: the mark, the chosen path and the connection kind stay, so the
    // update reopens the same path.
    case 54: // the device restarts into its boot loader; the update reopens it
        g_UsbLinkUp = 0;
        break;
    case 255: // the boot-entry burst
        break;
    default:
        g_UsbLinkUp = 0;
        host_->CloseLinkOnDeviceRemoval();
        host_->ShowUsbFailureUnlessUpdating();
        // Unmarking precedes clearing the chosen path because UnmarkUsbDevice reads that path to
        // find the mark.
        UnmarkUsbDevice();
        EnumerateUsbDevices();
        g_StateFlags[kFlagFirmwareMode] = 0;
        SetChosenUsbPath({});
        break;
    }
}
