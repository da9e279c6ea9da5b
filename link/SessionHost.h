// What the device session is given: the environment its link engine talks
// to, and the window that shows it (ISessionHost).
#pragma once

#include "link/BacklogNote.h"
#include "link/HidTransport.h"
#include "link/LinkTimings.h"
#include "link/NetworkTransport.h"
#include "model/DataDefine.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

// What the link engine talks to. The program leaves everything at its
// default (the system's hidapi, adapters and ping, the real time limits);
// tests give doubles, so that nothing leaves the machine.
struct LinkEnvironment {
    IHidBackend* hid = nullptr;       // null: hidapi
    INetAdapters* adapters = nullptr; // null: the system's network adapters
    IPinger* pinger = nullptr;        // null: the system's ping
    LinkTimings timings;
    bool watchHotplug = true; // watch USB arrival and removal (libudev)
    // Where the note of what the device has not had is kept between runs;
    // empty: none is kept (with noStateHome, because the program has no home
    // for its state, which the start says).
    std::string noteFolder;
    bool noStateHome = false;
    // The time a note says it was made, in seconds since the epoch; null: now.
    std::function<int64_t()> clock;
    // The clock the close's wait reads its bound on; null: the steady clock.
    // Tests give it one that moves only as they move it.
    std::function<std::chrono::steady_clock::time_point()> closeClock;
};

// Runs a task on the UI thread after ms (the owner's timer). Without one, a
// task that would wait runs at once.
using SessionDeferrer = std::function<void(int ms, std::function<void()> task)>;

// What a new connection asks about: settings the device has not had, or a
// transfer to it that did not complete (cut, with its stored preset); when
// and with which device that was left, and whether the device now connected
// is reached otherwise or reports another version (it may be another one);
// and a master a cut step left muted: given back on this device, which shows
// that step, whatever the answer, or, on a device that may be another one,
// whose master is off, switched on only by YES. A question of that master
// alone (toSend false) is always of the second kind and sends nothing else.
// Whenever it speaks of the master, the device's master is off (its status
// says so).
struct UnsentQuestion {
    TransferKind cut = TransferKind::None; // None: settings changed without the device
    int scene = 0;                         // a scene store's stored preset
    NoteOrigin origin;
    bool otherPlace = false;
    bool otherVersion = false;
    // GivenBack: this device shows the cut step, and both answers give its
    // master back; OffHere: the step is not this device's, whose master is
    // off, and YES alone switches it on.
    enum class Master { None, GivenBack, OffHere } master = Master::None;
    bool toSend = true; // false: the master alone
    // A step of the window's own that was cut (its transfer None, or a
    // preset load for the lock's reset), and its channel.
    WindowStep step = WindowStep::None;
    int channel = 0;
};

// The answer to that question: YES sends, NO takes the device's data, and a
// question closed without an answer (the program ending meanwhile) decides
// nothing.
enum class QuestionAnswer { Yes, No, None };

// What the session asks of the window that shows it (UI thread).
// A message of the session: the caption it shows under, and whether it
// closes by itself after about two seconds or stays until the user closes it.
enum class SayCaption { Prompt, Warning };
enum class SayClose { ByItself, ByUser };

class ISessionHost {
public:
    virtual ~ISessionHost() = default;
    // The connect button and status text for a link that is up or down.
    virtual void ShowLinkState(bool connected) = 0;
    // A link has closed (kind 1 USB, 2 network): what the window shows of
    // the link's data goes (progress, preset name, transfer window).
    virtual void ClearLinkDisplay(int kind) = 0;
    // A message under its caption, closing as asked.
    virtual void Say(const char* text, SayCaption caption, SayClose close) = 0;
    // The transfer window: shown (modal 1: the user waits for it), or hidden.
    virtual void ShowTransfer(int modal) = 0;
    virtual void HideTransfer() = 0;
    // The transfer window for a whole-preset transfer: modal when it comes
    // from the device preset dialog, else the main window waits.
    virtual void ShowPresetTransfer() = 0;
    // The transfer window in its look for the long factory command.
    virtual void ShowFactoryTransfer() = 0;
    // A transfer of count steps begins: the transfer window's bar (and with
    // viewBar the main view's own) from 0 to count.
    virtual void ResetTransferProgress(int count, bool viewBar) = 0;
    // An update file is loaded: the window's own progress bar runs 0..range.
    virtual void ShowUpdateRange(int range) { (void)range; }
    // A new connection finds settings the device has not had, or a transfer
    // that did not complete: Yes sends them (the transfer again, whole), No
    // takes the device's data as it is, None leaves all as it is.
    virtual QuestionAnswer AskToSendUnsentChanges(const UnsentQuestion& question) {
        (void)question;
        return QuestionAnswer::No;
    }
    // Texts the window's settings could not pack while they went to a new
    // connection, said once the lock is released.
    virtual void SayRefusedTexts(const TextFieldErrors& refused) { (void)refused; }

    // ---- the device's data, as the router hands it on ----------------------
    // A whole preset (0 current, 1..6 stored) is in the image.
    virtual void OnDeviceDataLoaded(int preset) = 0;
    // Half 1 of the output map: outputs 0..11, else 0..7. The worker waits
    // until it has been handled.
    virtual void OnOutputMapLoaded(int half) = 0;
    // The device's status records have changed.
    virtual void OnDeviceStatus() = 0;
    // The poller has renamed edited data "Custom".
    virtual void OnPresetNameChanged() = 0;
};
