// What the pages, panels, strips and dialogs ask of the program around them:
// each asks through the narrow interfaces below that it is given, and each
// interface is implemented by the part of the program that owns the work
// (the main view, the outputs, the connection, the sources or the system
// feature). The user's own master goes only through the session's face for
// it (IUserMaster, link/DeviceCommands.h), which the program hands to the
// windows that show its controls: the level bar, the level and delay page,
// the input page and, through their host, the system's settings dialogs.
// Every operation runs on the UI thread.
#pragma once

#include "model/Packet.h"

class CStripBase;
class IUserMaster;
class QWidget;
class IMixPageView;
class IOutputPageView;

// The link as every editing window sees it (the main view: its session and
// its edit-guard timer).
class IPageSender {
public:
    virtual ~IPageSender() = default;
    virtual bool IsConnected() = 0;
    // One system record (and a preset slot) to the device when connected;
    // never the master's, which is the user's own (IUserMaster): refused.
    virtual void SendCommand(int record, int index) = 0;
    // The device is asked to deliver the current data again.
    virtual void RequestDataResync() = 0;
    // The user is changing a source or master control: device status
    // reports wait until 1000 ms after the last change.
    virtual void StartEditGuardTimer() = 0;
};

// The main view's own message queue.
class IViewMessages {
public:
    virtual ~IViewMessages() = default;
    // The messages waiting for the view are handled now, except its device
    // status reports, which are dropped: a report older than a source change
    // would put the old source back.
    virtual void FlushViewMessages() = 0;
};

// The device's data shown again, for the features that change it as a whole
// (what the main window shows of the device's data).
class IShownData {
public:
    virtual ~IShownData() = default;
    // Every page, the strips, the level bar and the bridge button from the
    // model; false when a page could not show it.
    virtual bool RefreshAllPages() = 0;
};

// The strips and the windows that show the outputs, for the strips, the level
// bar, the speaker-position buttons and the resets (the outputs).
class IOutputWindows {
public:
    virtual ~IOutputWindows() = default;
    // The strip of output 0..11 (null outside), the output page, the mix page.
    virtual CStripBase* OutputStrip(int output) = 0;
    virtual IOutputPageView* OutputPageWindow() = 0;
    virtual IMixPageView* MixPageWindow() = 0;
    // Makes the output current on every page (nothing when it already is).
    virtual void SelectOutput(int output) = 0;
    // The row of strips is painted again (the green frame follows the current output).
    virtual void RepaintStrips() = 0;
    // The strips of the outputs holding this link key: their captions all
    // checked when one is, and the output's level shown on the others.
    virtual void SyncLinkGroupStrips(int output, int key) = 0;
};

// The output page's edits that reach beyond it (the outputs).
class IOutputEdits {
public:
    virtual ~IOutputEdits() = default;
    // The output was edited on the output page (the panels' link button reads it).
    virtual void SetChannelModified(int output) = 0;
    // The current output's equaliser and its link group back to flat, sent
    // (the outputs muted meanwhile); or its mode switched first (0 PEQ, 1 GEQ).
    virtual void ResetOutputEq() = 0;
    virtual void SwitchOutputEqMode(int mode) = 0;
    // Output `to` takes the equaliser, crossover and EQ mode of `from`, a
    // tweeter's crossover kept usable; when connected its block is queued.
    virtual void PasteOutputEq(int from, int to) = 0;
    // The master-volume field of the level bar takes the keyboard focus.
    virtual void FocusMasterVolumeField() = 0;
};

// An output's frames to the device (the connection).
class IOutputTransfers {
public:
    virtual ~IOutputTransfers() = default;
    // An output's whole block, with the output off around it (a caller may
    // hold g_DeviceLock already).
    virtual void SendOutputBlock(int output) = 0;
    // A built frame for the device (the caller holds g_DeviceLock): queued on
    // an open link, kept for the next one without.
    virtual void Send(PacketPtr packet) = 0;
    // Output `to` takes the equaliser, crossover and EQ mode of `from`; when
    // connected its block is queued.
    virtual void CopyOutputEq(int from, int to) = 0;
};

// What the mix page asks of the outputs.
class IMixPageHost {
public:
    virtual ~IMixPageHost() = default;
    // The level of a source (1..16) in an output changed: that output's strip
    // shows the source's mix switch on for any level but 0. Other sources: nothing.
    virtual void OnMixSourceSwitch(int output, int source, int level) = 0;
    // Makes an output current, as a click on its strip does, once the page's
    // own handling is through.
    virtual void RequestOutput(int output) = 0;
};

// A music input's equaliser to the device, for the input page (the inputs).
class IInputTransfers {
public:
    virtual ~IInputTransfers() = default;
    // Music input n's bands back to flat and, when connected, its block sent
    // between a master off and on; or its mode switched first (0 PEQ, 1 GEQ).
    virtual void ResetInputEq(int input) = 0;
    virtual void SwitchInputEqMode(int input, int mode) = 0;
    // Music input n's bands all bypassed (on) or back as they were (off),
    // its block sent with the input off around it (when connected), muted.
    virtual void BypassInputEq(int input, int on) = 0;
};

// The source setup shown by the top bar, for the input and the level and
// delay pages (the sources).
class ISourceSetupHost {
public:
    virtual ~ISourceSetupHost() = default;
    // The source-setup record (the second source, the 1-way / 2-way option)
    // changed: the mix-source list and the bridge button show it.
    virtual void ShowSourceSetup() = 0;
};

// What the system's settings dialogs ask (the system feature).
class ISettingsDialogHost {
public:
    virtual ~ISettingsDialogHost() = default;
    // One system record to the device when connected (never the master's:
    // the dialogs reach the user's own master, below, for it).
    virtual void SendCommand(int record, int index) = 0;
    // The sources record is to be sent (flag 1, when connected) or not (0).
    virtual void MarkSourceChanged(int flag) = 0;
    // The session's user's own master, through which the dialogs' master
    // settings (its volume, the input lock, the gate) write and send it;
    // null: none.
    virtual IUserMaster* Master() = 0;
    // Whether the output graphs show the EQ response (the stored display
    // number); setting it stores it.
    virtual int LineSetting() = 0;
    virtual void SetLineSetting(int value) = 0;
    // The advanced settings dialog has been shown: while it is open it is kept
    // current, and the factory reset's transfer disables it.
    virtual void AdvancedDialogShown(QWidget* dialog) = 0;
    // The network module's port, which the link connects to.
    virtual int ModulePort() = 0;
    virtual void SetModulePort(int port) = 0;
};
