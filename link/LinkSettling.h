// The settling of a new link: which device it reaches, as far as what is
// left (the backlog's, DeviceBacklog.h) is concerned; the question the
// connection asks about what is left and about masters cut steps left
// muted; and what each answer sends, gives back, holds or forgets, some of
// it once the device's data is in the window.
//
// A device is known by what it holds, not by where it is reached, the
// version it reports or its marker: every unit of this kind has the same
// factory address. Before it settles, the link reads what the device holds
// (DeviceView.h: its current data, its stored presets' names, the records
// its user's settings keep apart), and a step cut short is placed by its
// course, what its device held as it began and what each of its frames
// changed there:
//   - Along: the device holds a point the step's frames made. It is the
//     device the step was cut on (so is one with the same USB serial).
//   - Start: the device holds what that device held as the step began, and
//     nothing of the step. It is that device with none of the step's data
//     on it, or another unit with the same data: the question says so.
//   - Off: the device holds neither. It is another device (so is a USB
//     device with another serial number); a step whose course is not known
//     (a note of an earlier version) is known by neither, and asked about
//     as one at its start where the device is reached the same way with the
//     same version, else as another device's.
// Settings changed while offline, alone, are the window's own and go to
// whichever device connects.
//
// What each answer does, on each: YES sends what was left (or, for a step of
// the window's own alone on a device that is not the cut one, does that step
// on its own data), and the masters its step left muted here go back as the
// step's end leaves them. NO keeps the device's data: on the cut device the
// step's mark ends as a finished step's and its master goes back as the
// device had it; on one at the step's start its master goes back so too (the
// question said so), and the work stays only for a device that shows the
// step; on another device nothing is written, and the work is held for its
// own. Neither answer leaves a question that only YES would end. A master
// alone goes back unasked on the device that shows its step, and at the
// user's word on one at its start; on another device nothing is switched.
//
// The backlog owns it. UI thread.
#pragma once

#include "link/BacklogNote.h"
#include "link/Leftovers.h"
#include "link/SessionHost.h"
#include "link/TransferUnderWay.h"
#include "model/DataDefine.h"
#include "model/DeviceView.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CChangeEntry;
class CCloseWait;
class CDeviceBacklog;
class CLinkEngine;
class CLinkIdentity;
class CPresetTransfers;
class CStepRunners;

// Where a step's device stands to the one this link reaches.
enum class StepDevice {
    Its,   // the device the step was cut on
    Start, // holds what that device held as the step began: it, or a unit with the same data
    Other, // another device
};

class CLinkSettling {
public:
    CLinkSettling(CLinkEngine& engine, CLinkIdentity& identity, CChangeEntry& entry,
                  CTransferUnderWay& underWay, CPresetTransfers& transfers, CCloseWait& closeWait,
                  const CStepRunners& runners, CDeviceBacklog& backlog)
        : e_(engine), identity_(identity), entry_(entry), underWay_(underWay),
          transfers_(transfers), closeWait_(closeWait), runners_(runners), backlog_(backlog) {}
    CLinkSettling(const CLinkSettling&) = delete;
    CLinkSettling& operator=(const CLinkSettling&) = delete;

    // ---- a new link --------------------------------------------------------------
    // Counted, nothing settled yet: what the last link settled is forgotten.
    void BeginLink();
    // A link without the device's data to settle (a firmware link).
    void NothingToSettle() { settling_ = false; }
    // Whether what the device holds is read before it settles (there is
    // something to settle), and those reads queued (the caller holds the
    // lock; the last tells WM_DEVICE_STATE_READ once answered).
    bool MustReadTheDevice() const;
    void QueueDeviceReads() REQUIRES(g_DeviceLock);
    // Those reads are in: the device is placed from here on.
    void OnDeviceRead();
    // The version of a new link is accepted (and what it holds read): with
    // something to ask about, the host is asked, and the answer applied.
    enum class Settled {
        Go,     // nothing to ask, or answered: the link goes on
        Wait,   // the link went while the user decided, or the program closes
        PutOff, // closed unanswered: nothing written, the note as it was
    };
    Settled AskAndApplyTheAnswer(TextFieldErrors* refused);
    // The device's data is in the window: a master the answer gives back
    // goes back now (true), a step to do here is done, and this device is
    // told what it is owed (a step given up, a master left as it has it).
    bool AfterTheDevicesData();

    // ---- what the backlog asks ------------------------------------------------------
    // The question is open, or this link has yet to settle.
    bool Asking() const { return asking_; }
    bool Settling() const { return settling_; }
    // A transfer fresh from base: the answer's resend keeps the time and
    // device of what it resends (nullopt: not the answer's).
    std::optional<NoteOrigin> ResentFrom(uint64_t base) const;
    // A transfer's last frame was answered: an answer taken whole is done.
    void OnTransferDelivered();
    // A device a step went to at the user's word is noted with what it holds
    // once all the answer changes there is queued (checked again at each of
    // its status reads until then).
    void NoteWhereItWent();
    // The window holds the device's data, or its factory state: whatever
    // the answer sent has reached the device; nothing more to give back.
    void ForgetTheAnswer();
    void ForgetForFactoryState();
    // The link closed: an answer none of whose frames may have reached the
    // device is taken back (what was left and the note as before it), and a
    // step to do here that had not begun leaves the cut device's data in the
    // window again. True when the answer was taken back.
    bool OnLinkClosed();

    // Where this link's device stands to a step's (its course, the device
    // it was cut on), once what the device holds is read.
    StepDevice Place(const StepCourse& course, const NoteOrigin& cutOn) const;

private:
    // The tests' seam (tests/link/SessionSeam.h).
    friend class SessionSeam;

    // How the masters cut steps left muted stand with this device.
    struct MastersHere {
        int its = -1;           // one whose step this device shows (the latest)
        int start = -1;         // else one whose step's start this device holds
        bool statusOff = false; // this device's status says its master is off
        int Own() const { return its >= 0 ? its : start; }
    };
    MastersHere MastersOnThisDevice() const;
    // A set held for this device (placed Its, or Start where no device of
    // its start has answered) comes back as what is left, and what is left
    // of another device's goes aside for it.
    void BringBackWhatIsHeldHere();
    UnsentQuestion Question(const MastersHere& masters, StepDevice device) const;
    // The user's answer to the question, asked now; none where the link
    // went meanwhile or the program closes.
    std::optional<QuestionAnswer> AskTheUser(const UnsentQuestion& question);
    // A master alone: unasked where this device shows its step; at the
    // user's word where it holds the step's start and its master is off.
    Settled MasterAlone(const MastersHere& masters);
    void SendLeftovers(TextFieldErrors* refused);
    // The device shows a step that marks these presets under way: the mark
    // ends as a finished step leaves it, and the current data is numbered
    // as no stored preset where the step numbers it.
    void EndMarkUnderWay(uint8_t marks, bool numbersCurrent);
    // The step that left muted the master at index ends here as a finished
    // one ends: its mark, and its master given back once the device's data
    // is in (said, naming the step, where say).
    void EndCutStepHere(size_t index, bool say,
                        CTransferUnderWay::Ending ending = CTransferUnderWay::Ending::DevicesOwn);
    // A unit at the step's start answered for the master at index: it is
    // not asked again, and the master stays only for a device that shows
    // the step (told that it went elsewhere where sentElsewhere), not one
    // that holds just what the device the step went to was left with. False
    // where it was dropped.
    bool AnsweredAtTheStart(size_t index, bool sentElsewhere);
    // YES to a step of the window's own alone, on a device that is not the
    // cut one: done on its own data once that is in the window.
    struct StepHere {
        WindowStep step = WindowStep::None;
        int channel = 0;
        int value = 0;
        BacklogNote data;       // the cut device's, as the window held it
        int master = -1;        // this device's own muted master (an index), given back after it
        int start = -1;         // or one of the step's start it holds, answered after it
        int startOn = -1;       // what the step's end switches that one's master to
        bool elsewhere = false; // what was left is another device's: its masters are told
    };
    void DoTheStepHere();
    // The masters of what is left's device are told that its step went to
    // another device at the user's word.
    void MarkSentElsewhere();
    // What is left is a step of the window's own alone, whose runner is offered.
    bool StepAloneToDoAgain() const;
    // What is left holds a step cut short (not a recall), not only edits.
    bool CutStepLeft() const;

    // An answer of YES while its frames may not have reached the device:
    // what was left before it, and where its frames began.
    struct AnswerUnderWay {
        Leftovers left;
        std::vector<MutedMaster> muted;
        std::optional<std::string> noteBytes; // the note on disk then
        uint64_t from = 0;
    };
    // A master the answer switches on this device without giving back a
    // step's (one of a step's start, which stays for the device that shows
    // the step): its on state, from the device's own record.
    void SwitchMasterHere(int on);

    CLinkEngine& e_;
    CLinkIdentity& identity_;
    CChangeEntry& entry_;
    CTransferUnderWay& underWay_;
    CPresetTransfers& transfers_;
    CCloseWait& closeWait_;
    const CStepRunners& runners_;
    CDeviceBacklog& backlog_;

    unsigned linkNumber_ = 0;
    bool asking_ = false;
    bool settling_ = false;   // this link has yet to settle what was left
    bool deviceRead_ = false; // what the device holds was read on this link
    ViewPrint here_;          // and what it holds then
    // After the device's data: a master to give back (and how, and whether
    // to say so), steps given up of this device to tell it, NO that left a
    // master of another device's step as this device has it.
    bool giveBack_ = false;
    CTransferUnderWay::Ending giveBackEnding_ = CTransferUnderWay::Ending::DevicesOwn;
    std::optional<MutedMaster> givenBack_;
    std::vector<GivenUpStep> toTell_;
    int switchOn_ = -1;
    std::vector<std::string> toSay_; // words owed to this device besides a master's
    std::optional<StepHere> stepHere_;
    std::optional<AnswerUnderWay> answer_;
    // A step went to this device at the user's word and is under way.
    bool wentHere_ = false;
};
