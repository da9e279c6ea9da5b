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
#include <optional>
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
    // The clock the program's end reads its bound for the note of what is
    // left on (its write and the writer's stop, one bound for both); null:
    // the steady clock. Tests give it one that moves only as they move it.
    std::function<std::chrono::steady_clock::time_point()> noteClock;
};

// Runs a task on the UI thread after ms (the owner's timer). Without one, a
// task that would wait runs at once.
using SessionDeferrer = std::function<void(int ms, std::function<void()> task)>;

// What a new connection asks about: settings the device has not had, or a
// step to it that did not complete (cut, with its stored preset), on the
// device it was cut on (or, settings changed while offline, which are the
// window's own, on whichever device connects: whether it is reached
// otherwise or reports another version); when and with which device that
// was left; and a master a cut step left muted, where this device's is off:
// YES gives it back as the step's own end leaves it, NO as the device had it
// before the step (or, where that is not known, leaves it off). A question
// of that master alone (toSend false) sends nothing else.
struct UnsentQuestion {
    TransferKind cut = TransferKind::None; // None: settings changed without the device
    int scene = 0;                         // a scene store's stored preset
    NoteOrigin origin;
    // Settings changed while offline: the device is reached another way, or
    // reports another version.
    bool otherPlace = false;
    bool otherVersion = false;
    // This device's master is off, and the answer gives it back.
    bool master = false;
    bool toSend = true; // false: the master alone
    // A step of the window's own that was cut (its transfer None, or a
    // preset load for the lock's reset), and its channel.
    WindowStep step = WindowStep::None;
    int channel = 0;
    // With master: what YES leaves it (0 or 1: the step's own end, a
    // file's), and the device's own before the step, which NO gives back
    // (-1: not known, and NO leaves it off).
    int masterAtYes = 1;
    int masterBefore = 1;
    // Settings changed offline, kept by an earlier version's note, which did
    // not keep which fields were changed: YES sends all the window holds
    // unlike the device's data, and the records kept with them whole.
    bool fieldsNotKnown = false;
    // Reached another way, or another version: settings changed offline go
    // to a device that may be another one.
    bool Elsewhere() const { return otherPlace || otherVersion; }
};

// The answer to that question: YES sends, NO takes the device's data, and a
// question closed without an answer (the program ending meanwhile) decides
// nothing.
enum class QuestionAnswer { Yes, No, None };

// Over the network nothing a device says proves which unit it is: where a
// step cut short may be this device's and nothing it says settles it, the
// user says, told what the program sees (LinkSettling.h).
struct WhichDeviceQuestion {
    StepName step;          // the step cut short
    NoteOrigin keptFrom;    // when, and from which device, it was kept
    NoteOrigin here;        // how this device is reached, and its version
    bool masterOff = false; // this device's master, as its status last said
    // The name this device holds for the memory a recall made current (it
    // names the step as the words after the answer do; nullopt for other
    // steps, "" for a memory without a name).
    std::optional<std::string> memoryName;
    // What this device holds of the step's course: what the cut device held
    // as the step began; just what the step leaves at its end (as a unit
    // that ran it whole does); some of what the step writes, among other
    // data; neither; or, for a note of an earlier version, nothing is known
    // to compare.
    enum class Holds { Start, End, Step, Other, NotKnown } holds = Holds::NotKnown;
    // What "This device" leads to: the question on what is left there; its
    // master switched back as it was, and nothing more asked (a cut recall);
    // the step ended there with nothing more asked, its master left as the
    // device has it.
    enum class Then { Asked, MasterBack, Ended } then = Then::Asked;
};
// This device is the one the step was cut on (what was left is then asked
// about as on it), another one (nothing is written here and the step is
// kept for its own device), or the step is dropped (nothing is written, and
// no device is asked about it again); None: closed without an answer, which
// decides nothing.
enum class WhichDevice { This, Another, Drop, None };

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
    // A message under its caption, closing as asked: true where the window
    // showed it (not while it closes: then it goes to stderr alone).
    virtual bool Say(const char* text, SayCaption caption, SayClose close) = 0;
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
    // A step cut short may be this device's, and nothing it says tells: the
    // user says whether it is (WhichDevice).
    virtual WhichDevice AskWhichDevice(const WhichDeviceQuestion& question) {
        (void)question;
        return WhichDevice::Another;
    }
    // A transfer's frames wait for its note of unfinished work, which has not
    // reached the disk within seconds: Yes lets them go without it; No keeps
    // them waiting for the disk, and so does a question closed without an
    // answer (None), or withdrawn because the wait is over.
    virtual QuestionAnswer AskDiskQuestion(int seconds) {
        (void)seconds;
        return QuestionAnswer::None;
    }
    // The transfer waits for the disk (its window says so), or no longer: a
    // question about it that is still open is withdrawn.
    virtual void ShowDiskWait(bool waiting) { (void)waiting; }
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
    // The device has taken a store's first frame: the names it stores are
    // the device's from now on.
    virtual void OnStoreUnderWay() {}
};
