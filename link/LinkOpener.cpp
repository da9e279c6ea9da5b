#include "link/LinkOpener.h"

#include "link/DeviceBacklog.h"
#include "link/LinkCloser.h"
#include "link/LinkEngine.h"
#include "link/LinkGlobals.h"
#include "link/PresetTransfers.h"
#include "model/DeviceRecords.h"
#include "model/FrameBuilder.h"
#include "model/Globals.h"
#include "model/PresetModel.h"

#include <cstring>
#include <utility>

namespace {

// The two firmware families the program drives, by the start of their version texts.
constexpr char kVersionFamilyF[] = "VELK-F";
constexpr char kVersionFamilyW[] = "VELK-W";
constexpr size_t kVersionFamilyLength = 6;

} // namespace

void CLinkOpener::OpenLinkState() {
    backlog_.DropQueue();
    e_.model.ClearChangeFlags();
    backlog_.BeginLink(Place());
    transfers_.ResetCount();
    e_.worker.SetConnected(true);
}

LinkPlace CLinkOpener::Place() {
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

void CLinkOpener::FinishConnect() {
    OpenLinkState();
    {
        DeviceLockGuard lock(g_DeviceLock);
        SendInitialReads(0);
    }
    e_.usb.ClearReports();
    if (e_.host) e_.host->ShowLinkState(true);
    e_.StartIo();
}

void CLinkOpener::FirstConnect() {
    closer_.CloseHeldLink();
    // The start page may already have connected.
    if (!e_.IsConnected() && g_ConnectionKind.load() == 0 && e_.usb.OpenUsbDevice())
        FinishConnect();
    // Whatever became of USB, the network module is watched from now on.
    e_.net.StartProbe();
}

void CLinkOpener::ConnectDevice() {
    closer_.CloseHeldLink();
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

bool CLinkOpener::ConnectUsb() {
    closer_.CloseHeldLink();
    g_ConnectionKind = kLinkUsb;
    if (e_.usb.OpenUsbDevice()) {
        FinishConnect();
        return true;
    }
    e_.Say(e_.usb.UsbFailureText());
    g_ConnectionKind = kLinkNone;
    return false;
}

bool CLinkOpener::ConnectUsbPath(const std::string& path) {
    closer_.CloseHeldLink();
    if (!e_.usb.IsUsbPathFree(path)) return false;
    SetChosenUsbPath(path);
    if (!e_.usb.OpenHidDevice()) return false;
    g_ConnectionKind = kLinkUsb;
    FinishConnect();
    return true;
}

bool CLinkOpener::NetConnect(bool quiet) {
    int none = kLinkNone;
    if (!g_ConnectionKind.compare_exchange_strong(none, kLinkNetwork)) return false;
    closer_.CloseHeldLink();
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

void CLinkOpener::OnDeviceReachable() {
    // The probe's thread stays; only its ticks stop while the link is up.
    if (NetConnect()) e_.net.StopProbe(true);
}

void CLinkOpener::SendInitialReads(int full) {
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

void CLinkOpener::OnVersionReceived(TextFieldErrors* refused) {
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
        closer_.Disconnect();
        g_DeviceRecords.BlankVersion();
        return;
    }
    g_DeviceVariant = variant;
    identity_.SetVersion(std::string(text, strnlen(text, version.size())));
    // With something to settle, what the device holds is read first: the
    // device is known by it, and what NO would write depends on it.
    if (backlog_.Settling().MustReadTheDevice()) {
        DeviceLockGuard lock(g_DeviceLock);
        backlog_.Settling().QueueDeviceReads();
        return;
    }
    SettleAndRead(refused);
}

void CLinkOpener::OnDeviceStateRead(TextFieldErrors* refused) {
    if (!e_.IsConnected()) return;
    backlog_.Settling().OnDeviceRead();
    SettleAndRead(refused);
}

void CLinkOpener::SettleAndRead(TextFieldErrors* refused) {
    // With changes the device has not had, the user decides first; the reads
    // below bring back what goes to the device. A link gone meanwhile leaves
    // the changes to the next connection; a question closed unanswered ends
    // the link, writing nothing, so that the next connection asks again.
    switch (backlog_.Settling().AskAndApplyTheAnswer(refused)) {
    case CLinkSettling::Settled::Go:
        break;
    case CLinkSettling::Settled::PutOff:
        if (e_.IsConnected()) closer_.Disconnect();
        return;
    case CLinkSettling::Settled::Wait:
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

void CLinkOpener::ReadTheDeviceAgain() {
    SendInitialReads(0);
}

void CLinkOpener::ReopenWhileRestarting(int kind, std::function<bool()> restarting) {
    if (!e_.defer) return;
    e_.defer(e_.timings.restartRetry, [this, kind, restarting] {
        if (e_.IsConnected() || !restarting()) return;
        if (kind == kLinkNetwork) {
            if (NetConnect(true)) {
                e_.net.StopProbe(true);
                return;
            }
        } else {
            closer_.CloseHeldLink();
            if (g_ConnectionKind.load() == kLinkNone && e_.usb.OpenUsbDevice()) {
                FinishConnect();
                return;
            }
        }
        ReopenWhileRestarting(kind, restarting);
    });
}
