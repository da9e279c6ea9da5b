// The device session as the window's features reach it: its faces, one for
// each role, and nothing of the link's insides. A feature is handed the
// faces it uses and no other (app/LumaraView.h wires them):
//   ILinkCommands      the link: connecting, disconnecting, whether it is up
//   IDeviceFinder      where the device is: USB devices, hot-plug, the
//                      network module and its probe
//   IEditCommands      an edit of the window's data, through the change entry
//                      (queued on an open link, kept for the next one without)
//   IUserMaster        the master record as the user sets it, written and
//                      sent: the one way the window sets it, held by the
//                      window's controls of the master (the level bar, the
//                      level and delay page, the input page, the system's
//                      dialogs through their host)
//   ITransferCommands  presets and blocks sent or read whole, and the
//                      master record as a document or a preset file holds
//                      it, as its reader returns it
//   IBacklogAnswers    what the device has not had, as the window takes the
//                      device's data
//   IProgramEnd        the program's end: what is left delivered or kept
//   IFirmwareCommands  the firmware update
// A feature's steps that mute the outputs have a face of their own
// (IStepCommands, StepCommands.h), which holds only what a step needs. Each
// face is an object of its own: no cast of one reaches another. No part of
// the session, no queue and no frame past the change entry is reachable from
// here, and what a face sends is one frame as the frame builder made it
// (model/Packet.h), so a feature cannot mute the master or queue a frame
// around the rules the session keeps (tools/checks/check-code keeps the
// features and pages from including the session's parts). The master's
// bytes themselves only its owner in the session writes
// (link/MasterOwner.h): the window reaches them through these faces alone,
// and the device's reports of its master (its status, its output map) are
// taken by the session, not built into records by a window part.
//
// The application's main view owns the session (CDeviceSession,
// DeviceSession.h), which hands out these faces. UI thread.
#pragma once

#include "link/BacklogNote.h"
#include "link/UpdateDisplay.h"
#include "link/UpdateFile.h"
#include "model/DataDefine.h"
#include "model/DeviceRecords.h"
#include "model/Packet.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct FirmwareTimings;

// What the device's status report changed as the window took it in.
struct DeviceStatusTaken {
    bool source = false;    // the input source
    bool volumes = false;   // the source volumes or the master's switch
    bool mixSource = false; // the mix source
};

// The link: whether it is up, connecting and disconnecting.
class ILinkCommands {
public:
    virtual ~ILinkCommands() = default;
    // The worker's connected flag: a link is up and exchanging.
    virtual bool IsConnected() const = 0;
    // The first attempt after the start: a free USB device, else the network
    // module once it answers.
    virtual void FirstConnect() = 0;
    // Connects the only free USB device, the one at path, or the network
    // module (quiet: no word when it cannot); false when it could not.
    virtual bool ConnectUsb() = 0;
    virtual bool ConnectUsbPath(const std::string& path) = 0;
    virtual bool ConnectNetwork(bool quiet) = 0;
    // Connects by the kind of link the user chose last (the start page).
    virtual void ConnectChosenKind() = 0;
    // The user's disconnect (the held connection stays a moment longer).
    virtual void Disconnect() = 0;
    // What a link that cannot be made or has failed says (of its kind).
    virtual void ShowConnectionFailure() = 0;
    // The next status the device reports reaches the window even when unchanged.
    virtual void AskForStatus() = 0;
    // The device's last status report taken into the window's records: the
    // input source, the source volumes and with them the master's switch
    // (through the master's owner, link/MasterOwner.h), the mix source. What
    // changed.
    virtual DeviceStatusTaken TakeDeviceStatus() = 0;
};

// Where the device is.
class IDeviceFinder {
public:
    virtual ~IDeviceFinder() = default;
    // The USB devices no running copy holds; all present (listed again);
    // those listed last; and why the last open failed.
    virtual std::vector<std::string> FreeUsbDevices() = 0;
    virtual std::vector<std::string> DetectUsbDevices() = 0;
    virtual const std::vector<std::string>& ListedUsbDevices() const = 0;
    virtual const char* UsbFailureText() const = 0;
    // USB arrival and removal, each event handed to runOnUi; no more of it.
    virtual void WatchHotplug(std::function<void(std::function<void()>)> runOnUi) = 0;
    virtual void StopWatchingHotplug() = 0;
    // This copy's mark on the USB device it holds goes (its end).
    virtual void UnmarkUsbDevice() = 0;
    // The network module answers its ping; its port, which the user may set.
    virtual bool IsModuleReachable() const = 0;
    virtual int ModulePort() const = 0;
    virtual void SetModulePort(int port) = 0;
    // The probe that watches the module stops (keepThread: only its ticks).
    virtual void StopWatchingModule(bool keepThread) = 0;
};

// Edits of the window's data, each through the change entry: queued on an
// open link; without one, what it writes is kept for the next connection.
class IEditCommands {
public:
    virtual ~IEditCommands() = default;
    // A built frame of the window's data, one as the frame builder made it
    // (the caller takes g_DeviceLock if it must). A null frame is ignored.
    // Its bytes alone go: no send policy a caller set on it. A write of the
    // master record, in any slot, is refused here (said on stderr, never
    // sent): the master goes through the user's own (IUserMaster) or inside
    // a step the session owns.
    virtual void Send(PacketPtr frame) = 0;
    // The sources record as the window holds it, sent by the poller: asked
    // for on an open link, kept without one; wanted false withdraws it.
    virtual void AskSourcesRecord(bool wanted) = 0;
    // One system record as the window holds it (its sub-type and a preset
    // slot), an output's map entry, the current stored preset's number, and
    // the device's current data asked for again. The master record is
    // refused, as by Send.
    virtual void SendCommand(int record, int index) = 0;
    virtual void SendOutputMap(int output, int mode) = 0;
    virtual void SendPresetSelect(int preset) = 0;
    virtual void RequestDataResync() = 0;
};

// The master record (its level, its switch, the input lock, the gate) as the
// user sets it in the window: each call writes the window's record through
// its owner (link/MasterOwner.h) and asks the poller for it, or sends it at
// once; without a link it is kept for the next connection. The one way the
// window sets the master, so that only the user's own switch, or a step the
// session owns, turns it off. The program hands it to the window's controls
// of the master, each of which reaches the master by this face alone (the
// level bar's level and switch both). An object of its own (CUserMaster):
// the window's edits do not reach it by a cast. It alone asks the poller for
// the master (MasterRecordKey).
class IUserMaster {
public:
    virtual ~IUserMaster() = default;
    // A level the user set: the record takes it and, as a level is meant to
    // be heard, a master switched off goes on; asked of the poller. False,
    // with nothing changed or asked, when the record holds the level already.
    virtual bool SetUserMasterLevel(int level) = 0;
    // A click on the master's switch (the level bar's mute button, the level
    // and delay page's on button): the master takes the state other than the
    // one the window shows, `shownOn`, whatever the record holds; asked of
    // the poller. The new state, 1 on.
    virtual int ClickUserMasterSwitch(bool shownOn) = 0;
    // The advanced settings' volume word, stored as it stands (the switch
    // left as it is, a muted master stays muted), and their input lock;
    // the gate as the mix parameters set it. Each asked of the poller.
    virtual void StoreUserMasterVolume(int volume) = 0;
    virtual void SetUserInputLock(int value) = 0;
    virtual void SetUserNoiseGate(int value) = 0;
    // A source chosen frees a locked input: the input lock cleared and the
    // record sent at once. False, with nothing changed or sent, when it was
    // not set.
    virtual bool ClearUserInputLock() = 0;
    // A volume word outside 0..highest (as a document, a file or the device
    // may leave it) becomes `fallback`, which the window shows for it;
    // nothing sent.
    virtual void BringUserMasterVolumeIntoRange(int highest, int fallback) = 0;
};

// Presets and blocks sent or read whole. What a text field could not hold
// goes to *refused (may be null).
class ITransferCommands {
public:
    virtual ~ITransferCommands() = default;
    // An output's block with the output off around it; output `to` taking
    // `from`'s equaliser.
    virtual void SendOutputBlock(int output, TextFieldErrors* refused) = 0;
    virtual void CopyOutputEq(int from, int to, TextFieldErrors* refused) = 0;
    // Preset 0: a preset file's data, the current data whole as a preset
    // load (muted; the file's master goes back with it at its end); preset
    // n: stored as stored preset n, fromModel from the window's settings.
    virtual void SendPresetToDevice(int preset, bool fromModel, TextFieldErrors* refused) = 0;
    // The current preset and the stored presets of presets (bit 0 the
    // current one, bit n stored preset n), muted: a whole-device file.
    virtual void SendPresetsToDevice(uint8_t presets, TextFieldErrors* refused) = 0;
    // Stored preset n made current and read back (muted), or the current data read.
    virtual void LoadDevicePreset(int preset) = 0;
    // The six stored presets read for a whole-device file; whenRead runs
    // once the last is in.
    virtual void ReadAllPresetsForFile(std::function<void()> whenRead) = 0;
    // The master record as a document or a preset file holds it, taken into
    // the window's record through its owner (nothing when the file held
    // none): nothing is sent, what follows carries it. Only the files'
    // readers make a FileMaster (model/DeviceRecords.h), and it is passed on
    // as the reader returns it: this door takes no other bytes.
    virtual void TakeFileMaster(FileMaster master) = 0;
};

// What the device has not had, as the window meets it (see CDeviceBacklog).
class IBacklogAnswers {
public:
    virtual ~IBacklogAnswers() = default;
    // The start: this copy's note of an earlier run becomes what is left
    // (show runs once its data is the window's, and whenever a set held for
    // another device comes back).
    virtual NoteOfLastRun TakeNoteOfLastRun(const std::function<void()>& show) = 0;
    // The device's data is in the window: a master a cut step left muted on
    // it goes back (true when one did), and nothing is left to send.
    virtual bool GiveBackMasterAfterData() = 0;
    // Then, once the window shows that data, what the device is owed to
    // hear is said (a step given up or dropped, a master given back): the
    // words speak of what the window shows.
    virtual void SayWhatTheDeviceIsOwed() = 0;
    virtual void ForgetWhatWasLeft() = 0;
    // The device's reports of its state wait (a question open, a transfer).
    virtual bool DeviceReportsMustWait() const = 0;
};

// The program's end.
class IProgramEnd {
public:
    virtual ~IProgramEnd() = default;
    // What the open link has still to deliver goes out first, within the
    // close's bound (pump draws the window meanwhile, endNow ends the wait);
    // then the exchanges stop and what is left goes into the note.
    virtual bool DeliverBeforeClose(const std::function<void()>& pump,
                                    const std::function<bool()>& endNow) = 0;
    virtual void StopExchanges() = 0;
    virtual void KeepForNextStart() = 0;
};

// The firmware update.
class IFirmwareCommands {
public:
    virtual ~IFirmwareCommands() = default;
    // The link is closed for the update (its exchanges stopped first).
    virtual void CloseForFirmware() = 0;
    virtual UpdateFileResult LoadUpdateFile(const std::string& path) = 0;
    virtual bool ConnectFirmwareUsb(const std::string& path) = 0;
    virtual bool ConnectFirmwareNetwork() = 0;
    virtual bool FirmwareModuleAnswers(const std::function<bool()>& cancelled) = 0;
    virtual bool RetryFirmwareConnect(bool quiet, bool moduleAnswers) = 0;
    virtual void CancelFirmwareUpdate() = 0;
    // What the update dialog shows, whether the update has ended, its timings.
    virtual CUpdateDisplayPort& FirmwareDisplay() = 0;
    virtual bool FirmwareUpdateEnded() const = 0;
    virtual const FirmwareTimings& FirmwareTimes() const = 0;
};
