#include "link/LinkLife.h"

#include "link/ChangeEntry.h"
#include "link/CloseWait.h"
#include "link/LinkGlobals.h"
#include "link/PresetTransfers.h"
#include "link/DeviceBacklog.h"
#include "model/DataDefine.h"
#include "model/FrameBuilder.h"
#include "model/Globals.h"
#include "model/PresetModel.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

const BiText kAbnormalDeviceText{"设备异常 请更新固件!", "Please Update the Firmware!"};
const BiText& kFirmwareFailedText = g_UpdateFailedText;

// The two firmware families the program drives, by the start of their version texts.
constexpr char kVersionFamilyF[] = "VELK-F";
constexpr char kVersionFamilyW[] = "VELK-W";
constexpr size_t kVersionFamilyLength = 6;

} // namespace

void CLinkLife::Shutdown() {
    hotplug_.reset();
    e_.usb.SetHost(nullptr);
    e_.worker.StopIo(false);
    CloseHeldLink();
}

void CLinkLife::WatchHotplug(std::function<void(std::function<void()>)> runOnUi) {
    if (!e_.watchHotplug || hotplug_) return;
    hotplug_ = std::make_unique<CUdevMonitor>([this, runOnUi](const HotplugEvent& event) {
        runOnUi([this, event] { e_.usb.OnDeviceChange(event); });
    });
    if (!hotplug_->Start()) hotplug_.reset(); // no hot-plug then; connecting still works
}

void CLinkLife::StopWatchingHotplug() {
    hotplug_.reset();
    // A hot-plug event still queued must not connect a session that is going.
    e_.usb.SetHost(nullptr);
}

void CLinkLife::OpenLinkState() {
    backlog_.DropQueue();
    e_.model.ClearChangeFlags();
    backlog_.BeginLink(Place());
    transfers_.ResetCount();
    e_.worker.SetConnected(true);
}

LinkPlace CLinkLife::Place() {
    LinkPlace place;
    if (g_ConnectionKind.load() == kLinkNetwork) {
        place.link = NoteLink::Network;
        place.place = DeviceAddress() + ":" + std::to_string(e_.net.DevicePort());
    } else {
        place.link = NoteLink::Usb;
        place.place = ChosenUsbPath();
        place.serial = e_.usb.SerialNumber(place.place);
    }
    return place;
}

void CLinkLife::FinishConnect() {
    OpenLinkState();
    {
        DeviceLockGuard lock(g_DeviceLock);
        SendInitialReads(0);
    }
    e_.usb.ClearReports();
    if (e_.host) e_.host->ShowLinkState(true);
    e_.StartIo();
}

void CLinkLife::FirstConnect() {
    CloseHeldLink();
    // The start page may already have connected.
    if (!e_.IsConnected() && g_ConnectionKind.load() == 0 && e_.usb.OpenUsbDevice())
        FinishConnect();
    // Whatever became of USB, the network module is watched from now on.
    e_.net.StartProbe();
}

void CLinkLife::ConnectDevice() {
    CloseHeldLink();
    switch (g_ConnectionKind.load()) {
    case kLinkUsb:
        e_.command.SetNotifyWnd(&e_.relay);
        if (e_.usb.OpenUsbDevice())
            FinishConnect();
        else
            e_.ShowConnectionFailure();
        break;
    case kLinkNetwork:
        // A new probe has not seen the module yet: it connects as soon as the
        // module answers, without a failure message meanwhile.
        g_ConnectionKind = kLinkNone;
        e_.net.StartProbe();
        break;
    default:
        break;
    }
}

bool CLinkLife::ConnectUsb() {
    CloseHeldLink();
    g_ConnectionKind = kLinkUsb;
    if (e_.usb.OpenUsbDevice()) {
        FinishConnect();
        return true;
    }
    e_.Say(e_.usb.UsbFailureText());
    g_ConnectionKind = kLinkNone;
    return false;
}

bool CLinkLife::ConnectUsbPath(const std::string& path) {
    CloseHeldLink();
    if (!e_.usb.IsUsbPathFree(path)) return false;
    SetChosenUsbPath(path);
    if (!e_.usb.OpenHidDevice()) return false;
    g_ConnectionKind = kLinkUsb;
    FinishConnect();
    return true;
}

std::vector<std::string> CLinkLife::FreeUsbDevices() {
    e_.usb.EnumerateUsbDevices();
    listedUsb_.clear();
    for (const std::string& path : e_.usb.FoundUsbPaths())
        if (e_.usb.IsUsbPathFree(path)) listedUsb_.push_back(path);
    return listedUsb_;
}

std::vector<std::string> CLinkLife::DetectUsbDevices() {
    e_.usb.EnumerateUsbDevices();
    listedUsb_ = e_.usb.FoundUsbPaths();
    return listedUsb_;
}

bool CLinkLife::NetConnect(bool quiet) {
    int none = kLinkNone;
    if (!g_ConnectionKind.compare_exchange_strong(none, kLinkNetwork)) return false;
    CloseHeldLink();
    if (e_.net.IsDeviceOnLocalSubnet() && e_.net.Connect()) {
        e_.command.SetNotifyWnd(&e_.relay);
        OpenLinkState();
        {
            DeviceLockGuard lock(g_DeviceLock);
            g_NetLinkUp = 1;
            SendInitialReads(0);
        }
        e_.StartIo();
        if (e_.host) e_.host->ShowLinkState(true);
        return true;
    }
    if (!quiet) e_.Say(g_NetFailText.Pick());
    g_ConnectionKind = kLinkNone;
    return false;
}

void CLinkLife::OnDeviceReachable() {
    // The probe's thread stays; only its ticks stop while the link is up.
    if (NetConnect()) e_.net.StopProbe(true);
}

void CLinkLife::SendInitialReads(int full) {
    if (!full) {
        g_StateFlags[kFlagInitialRead] = 1;
        e_.command.AddPacket(BuildSystemReadPacket(kRecordDeviceInfo, 0));
        e_.command.AddPacket(BuildSystemReadPacket(kRecordVersion, 0));
        return;
    }
    auto read = [this](int record, int slot) {
        transfers_.QueueWithProgress(BuildSystemReadPacket(record, slot));
    };
    // The stored presets' names, then the current data's records.
    for (int slot = 1; slot <= kStoredPresetCount; ++slot)
        read(kRecordPresetName, slot);
    for (int i = 0; i < 6; ++i)
        read(g_InitialReadCodes[i], 0);
    read(kRecordSourceSetup, 0);
    read(kRecordDeviceKept, 0);
    // The marker as a step of this link begins (a cut one is known by it).
    transfers_.ReadTransferMarker();
}

void CLinkLife::OnVersionReceived(TextFieldErrors* refused) {
    // A late reply after the link was closed has nothing to check.
    if (!e_.IsConnected()) return;
    // A copy: the worker stores the next version reply under the lock.
    const auto version = g_DeviceRecords.VersionBytes();
    const char* text = reinterpret_cast<const char*>(version.data());
    int variant = 0;
    if (std::memcmp(text, kVersionFamilyF, kVersionFamilyLength) == 0)
        variant = 1;
    else if (std::memcmp(text, kVersionFamilyW, kVersionFamilyLength) == 0)
        variant = 2;
    if (!variant) {
        // Not a device of ours: let it go without a word.
        Disconnect();
        g_DeviceRecords.BlankVersion();
        return;
    }
    g_DeviceVariant = variant;
    backlog_.SetLinkVersion(std::string(text, strnlen(text, version.size())));
    // What NO would write to a device, and whether a master left muted is
    // this device's or to be asked about, depend on its marker and on
    // whether its master is off: those are read first.
    if (const CDeviceBacklog::StateToRead read = backlog_.DeviceStateToRead(); read.Any()) {
        DeviceLockGuard lock(g_DeviceLock);
        if (read.marker) transfers_.ReadTransferMarker();
        if (read.status) e_.command.AddPacket(e_.model.StatusRequest());
        e_.command.SetAnsweredMessageOfLast(WM_TRANSFER_MARK_READ);
        return;
    }
    SettleAndRead(refused);
}

void CLinkLife::OnTransferMarkRead(TextFieldErrors* refused) {
    if (!e_.IsConnected()) return;
    backlog_.OnDeviceStateRead();
    SettleAndRead(refused);
}

void CLinkLife::SettleAndRead(TextFieldErrors* refused) {
    // With changes the device has not had, the user decides first; the reads
    // below bring back what goes to the device. A link gone meanwhile leaves
    // the changes to the next connection; a question closed unanswered ends
    // the link, writing nothing, so that the next connection asks again.
    switch (backlog_.AskAndApplyTheAnswer(refused)) {
    case CDeviceBacklog::Settled::Go:
        break;
    case CDeviceBacklog::Settled::PutOff:
        if (e_.IsConnected()) Disconnect();
        return;
    case CDeviceBacklog::Settled::Wait:
        return;
    }
    // The reads come after what goes to the device, which may wait for reads of its own.
    transfers_.WhenQueued([this] {
        {
            DeviceLockGuard lock(g_DeviceLock);
            SendInitialReads(1);
            transfers_.LoadDevicePreset(0);
        }
        g_DeviceSynced = 1;
    });
}

void CLinkLife::OnUsbDeviceChange(const HotplugEvent& event) {
    e_.usb.OnDeviceChange(event);
}

int CLinkLife::FirmwareStepWritten() {
    return e_.firmware.LastStepWritten();
}

bool CLinkLife::IsModuleReachable() const {
    return e_.net.IsReachable();
}

void CLinkLife::SetModuleReachable(bool reachable) {
    e_.net.SetReachable(reachable);
}

int CLinkLife::ModulePort() const {
    return e_.net.DevicePort();
}

void CLinkLife::SetModulePort(int port) {
    e_.net.SetDevicePort(port);
}

void CLinkLife::ResetModuleAddress() {
    e_.net.ResetDeviceAddress();
}

void CLinkLife::StopWatchingModule(bool keepThread) {
    e_.net.StopProbe(keepThread);
}

bool CLinkLife::IsProbeTicking() const {
    return e_.net.IsProbeTicking();
}

void CLinkLife::UnmarkUsbDevice() {
    e_.usb.UnmarkUsbDevice();
}

bool CLinkLife::IsUsbOpen() const {
    return e_.usb.IsOpen();
}

const char* CLinkLife::UsbFailureText() const {
    return e_.usb.UsbFailureText();
}

bool CLinkLife::HasWorker() const {
    return e_.worker.HasWorker();
}

void CLinkLife::SuspendWorker() {
    e_.worker.Events().Set(CLinkEvents::kSuspend);
}

bool CLinkLife::IsWorkerAwake() const {
    return e_.worker.IsAwake();
}

void CLinkLife::ResumeWorker() {
    e_.worker.Events().Reset(CLinkEvents::kSuspend);
    e_.worker.ResumeWorker();
}

void CLinkLife::SetConnected(bool connected) {
    e_.worker.SetConnected(connected);
    if (connected)
        entry_.Open();
    else
        entry_.Close();
}

void CLinkLife::Disconnect() {
    e_.StopIo(true);
    // The device has always seen its connection go a moment after the last
    // exchange; the window shows the link closed at once and goes on.
    CloseHeldLink();
    heldUsb_ = e_.usb.ReleaseDevice();
    heldSocket_ = e_.net.ReleaseSocket();
    CloseCurrentLink();
    const unsigned number = ++heldNumber_;
    if (e_.defer && e_.timings.closePause > 0)
        e_.defer(e_.timings.closePause, [this, number] {
            if (number == heldNumber_) CloseHeldLink();
        });
    else
        CloseHeldLink();
}

void CLinkLife::CloseHeldLink() {
    heldUsb_.reset();
    CNetworkTransport::CloseReleased(heldSocket_);
    heldSocket_ = -1;
}

// What closing a link of either kind leaves: not connected, not synchronised,
// no transfer, nothing marked for sending; what the link had not delivered
// stays for the next.
void CLinkLife::ClearLinkState(int kind) {
    backlog_.OnLinkClosed();
    // The next link reads the device's stored presets anew.
    transfers_.OnLinkClosed();
    e_.worker.SetConnected(false);
    g_TransferRunning = 0;
    g_DeviceSynced = 0;
    if (e_.host) e_.host->ClearLinkDisplay(kind);
    if (e_.host) {
        e_.host->HideTransfer();
        e_.host->ShowLinkState(false);
    }
}

bool CLinkLife::CloseUsbLink() {
    e_.usb.CloseHidDevice();
    e_.usb.ClearReports();
    // The records the poller was asked for are noted there before they go.
    ClearLinkState(kLinkUsb);
    e_.usb.UnmarkUsbDevice();
    g_ConnectionKind = kLinkNone;
    return true;
}

bool CLinkLife::CloseNetLink() {
    e_.net.Close();
    ClearLinkState(kLinkNetwork);
    g_ConnectionKind = kLinkNone;
    ResetNetLinkState();
    return true;
}

void CLinkLife::CloseCurrentLink() {
    switch (g_ConnectionKind.load()) {
    case kLinkUsb:
        CloseUsbLink();
        break;
    case kLinkNetwork:
        CloseNetLink();
        break;
    default:
        // A serial link is never opened by this program; whatever is left
        // of a link without a kind is ended as a USB link would be.
        CloseUsbLink();
        break;
    }
}

int CLinkLife::DisconnectDevice() {
    e_.StopIo(true);
    CloseCurrentLink();
    return 0;
}

void CLinkLife::OnLinkLost() {
    if (!e_.IsConnected()) return;
    e_.StopIo(true);
    if (g_StateFlags[kFlagFirmwareMode].load()) {
        e_.firmware.EndMode();
        e_.firmware.Display().SetTip(kFirmwareFailedText.Pick());
        e_.Say(kFirmwareFailedText.Pick(), SayCaption::Warning);
    }
    const int kind = g_ConnectionKind.load();
    const bool restart = IsRestartingAfterReset();
    if (!restart) e_.ShowConnectionFailure();
    CloseCurrentLink();
    if (restart) ReconnectAfterRestart(kind);
}

bool CLinkLife::IsRestartingAfterReset() const {
    return std::chrono::steady_clock::now() < restartUntil_;
}

void CLinkLife::OnFactoryResetDone() {
    if (!e_.IsConnected() || closeWait_.IsClosing() || g_StateFlags[kFlagFirmwareMode].load())
        return;
    restartUntil_ =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(e_.timings.factoryRestartWait);
    // Nothing the window held is the device's any more: its marks, what it
    // had left to send and its muted master go, and the device's new state
    // is read as after a connection.
    backlog_.ForgetAllForFactoryState();
    DeviceLockGuard lock(g_DeviceLock);
    SendInitialReads(0);
}

void CLinkLife::ReconnectAfterRestart(int kind) {
    if (!e_.defer) return;
    e_.defer(e_.timings.restartRetry, [this, kind] {
        if (IsConnected() || closeWait_.IsClosing() || !IsRestartingAfterReset()) return;
        if (kind == kLinkNetwork) {
            if (NetConnect(true)) {
                e_.net.StopProbe(true);
                return;
            }
        } else {
            CloseHeldLink();
            if (g_ConnectionKind.load() == kLinkNone && e_.usb.OpenUsbDevice()) {
                FinishConnect();
                return;
            }
        }
        ReconnectAfterRestart(kind);
    });
}

void CLinkLife::OnDeviceAbnormal() {
    if (e_.IsConnected()) {
        e_.StopIo(true);
        CloseCurrentLink();
    }
    e_.Say(kAbnormalDeviceText.Pick(), SayCaption::Warning);
}

void CLinkLife::CloseLinkOnDeviceRemoval() {
    if (e_.IsConnected()) {
        e_.StopIo(true);
        CloseCurrentLink();
    }
    if (g_StateFlags[kFlagFirmwareMode].load()) {
        e_.Say(kFirmwareFailedText.Pick(), SayCaption::Warning);
        e_.firmware.Display().SetTip(kFirmwareFailedText.Pick());
    }
}

void CLinkLife::OnLongCommandDone(LPARAM result) {
    switch (g_ConnectionKind.load()) {
    case kLinkUsb:
        g_TransferRunning = 0;
        e_.Say(result ? g_WifiResetOkText.Pick() : g_WifiResetFailText.Pick());
        break;
    case kLinkNetwork:
        // The module starts again at its factory address: the link to the old one closes.
        e_.net.ResetDeviceAddress();
        if (e_.IsConnected()) {
            g_StateFlags[kFlagInitialRead] = 0;
            Disconnect();
        }
        e_.net.SetReachable(false);
        e_.Say(g_NetFailText.Pick());
        break;
    default:
        break;
    }
}

void CLinkLife::ShowUsbFailureUnlessUpdating() {
    // Neither an update nor the device's restart after its factory reset is a failure.
    if (!g_StateFlags[kFlagFirmwareMode].load() && !IsRestartingAfterReset())
        e_.Say(e_.usb.UsbFailureText());
}
