// What the device has not had, owned in one place:
//   - what a closed link (lost, removed, closed by the user, or by the end of
//     the program) or a change made without a link left for the next one:
//     the transfer it cut short, the current preset's edits, the records the
//     window keeps; the change entry (ChangeEntry.h) hands it what finds no
//     link;
//   - the question the next connection asks about that and about a master a
//     cut step left muted (the transfer under way holds those), and what YES
//     and NO then send, give back or forget;
//   - this copy's note of all that between runs, with the data it sends,
//     kept by its keeper (NoteKeeper.h).
// Its parts, which it owns: the sets held for other devices and the steps
// given up of them (CHeldSets, HeldSets.h), and the transfer's wait for its
// note on disk with the disk question (CDiskWait, DiskWait.h). The runners
// of the window's own steps are the session's (CStepRunners, StepRunners.h),
// which the backlog runs again on another device at the user's word. The
// transfer under way is its own part's (TransferUnderWay.h); the backlog
// asks it and hears when one begins, so that its note is on disk before its
// frames leave. What the open link has still to deliver, and the close's wait
// for it, are the close wait's (CloseWait.h). The settling of a new link
// (the question, and what its answers do) is in BacklogAnswer.cpp.
//
// A link's end is one call, OnLinkClosed: it takes what the link left (the
// queue's writes, the poller's change marks with their values, asked
// records, the transfer under way) and clears those places itself, the
// queue emptied, so no caller can order the end's steps wrong; once per link.
//
// UI thread.
#pragma once

#include "link/BacklogNote.h"
#include "link/DeviceCommands.h"
#include "link/DiskWait.h"
#include "link/HeldSets.h"
#include "link/LinkIdentity.h"
#include "link/NoteKeeper.h"
#include "link/StepRunners.h"
#include "link/TransferUnderWay.h"
#include "model/DataDefine.h"
#include "model/Packet.h"
#include "model/SendRequests.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CChangeEntry;
class CCloseWait;
class CLinkEngine;
class CPresetTransfers;
class CSendData;
struct UnsentQuestion;

class CDeviceBacklog : public IBacklogAnswers {
public:
    CDeviceBacklog(CLinkEngine& engine, CLinkIdentity& identity, CChangeEntry& entry,
                   CTransferUnderWay& underWay, CPresetTransfers& transfers, CCloseWait& closeWait,
                   const CStepRunners& runners);
    // Waits, within the timings' bound, for the note's last write.
    ~CDeviceBacklog() override;
    CDeviceBacklog(const CDeviceBacklog&) = delete;
    CDeviceBacklog& operator=(const CDeviceBacklog&) = delete;

    // Where the notes are kept ("" keeps none: the default, and tests;
    // noHome: the program has no home for its state, which the start says).
    void SetNoteFolder(const std::string& folder, bool noHome = false) {
        keeper_.SetFolder(folder, noHome);
    }
    // The clock the program's end reads its bound for the note on (null: the
    // steady clock).
    void SetNoteClock(WaitBound::Clock clock) { noteClock_ = std::move(clock); }

    // ---- changes for the device ---------------------------------------------
    // A record the poller sends (the sources; the master, with the key of
    // its owner, the user's own master): asked for on an open link, kept
    // without one; wanted false withdraws the request.
    void AskRecord(SendRequest record, bool wanted = true);
    void AskMaster(MasterRecordKey key, bool wanted);
    // Empties the send queue, keeping first what it held for the device.
    void DropQueue();

    // ---- what the device lacks after a link or without one --------------------
    // The link closed (lost, removed, closed by the user or the program's
    // end): what it had not delivered stays for the next, the transfer under
    // way with it, and the poller's marks with their values (the model goes
    // into the image, a stepping frequency at its value), and the queue is
    // emptied; an answer of this link none of whose frames may have reached
    // the device is taken back.
    void OnLinkClosed();
    // The window holds the device's data: nothing is left to send (masters
    // left muted stay with the transfer under way).
    void ForgetWhatWasLeft() override;
    // The device's data is in the window: a master the settling of this link
    // is to give back goes back now, as the device had it or as the user
    // said (and the host says so, naming the cut step, unless the question
    // said it), or the host says that NO left the master as the device has
    // it; and this device is told of a step whose data held for it was given
    // up. True when it gave a master back.
    bool GiveBackMasterAfterData() override;
    // The device goes back to its factory state: nothing the window holds is
    // owed to it any more (marks, requests, the rename of edited data, what
    // a link left).
    void ForgetAllForFactoryState();
    // WM_TRANSFER_DELIVERED: a transfer's last frame was answered.
    void OnTransferDelivered();

    // ---- the next connection --------------------------------------------------
    // A new link is counted, with how it reaches its device; with something to
    // ask about, the poller's name write and rename wait for the answer.
    void BeginLink(const LinkPlace& place);
    // A firmware link carries no edits of the device's data.
    void BeginFirmwareLink();
    // The device's version text, once the link has read it: what was held
    // for this device (answered NO on another one) comes back to the window,
    // and what is left of another device's goes aside for it.
    void SetLinkVersion(const std::string& version);
    // What the link must read of the device before it settles: its transfer
    // marker (a cut transfer or a master left muted by a step that marks
    // it) and its status (a master left muted: is this device's master off?).
    struct StateToRead {
        bool marker = false;
        bool status = false;
        bool Any() const { return marker || status; }
    };
    StateToRead DeviceStateToRead() const;
    // Those reads are in the device's records.
    void OnDeviceStateRead() { stateRead_ = true; }
    // The version of a new link is accepted (and its state read): with
    // something to send, or a master left muted on a device that may be this
    // one, the host is asked (or, a master alone on the device that shows
    // its step, nothing is asked), and it is queued, given back or forgotten
    // as the answer says. Refused texts go to *refused.
    enum class Settled {
        Go,     // nothing to ask, or answered: the link goes on
        Wait,   // the link went while the user decided, or the program closes
        PutOff, // closed unanswered: nothing written, the note as it was
    };
    Settled AskAndApplyTheAnswer(TextFieldErrors* refused);
    // The device's reports of its state wait: the question is open or still
    // to come, or a transfer is under way, whose data is the window's.
    bool DeviceReportsMustWait() const override;

    // ---- between runs -------------------------------------------------------------
    // The program ends (its link stopped): what is left goes into the note
    // with the window's data, or the note goes when nothing is; the end
    // waits for the note's write and the keeper's stop within one bound.
    void KeepForNextStart();
    // What the start found of an earlier run's note (BacklogNote.h).
    using NoteOfLastRun = ::NoteOfLastRun;
    // The program starts: this copy takes its note's place, and a note an
    // ended copy left becomes what is left, its data the window's (the image,
    // the stored presets and names it writes, the records) and its muted
    // masters the transfer under way's. Until it has run, this run writes no
    // note. show runs once the data is in (the window takes it), here and
    // whenever a set held for another device comes back; what it changes is
    // not this run's edit.
    NoteOfLastRun TakeNoteOfLastRun(const std::function<void()>& show = {}) override;
    // WM_NOTE_NOT_KEPT and WM_DISK_WAIT: the disk wait's (DiskWait.h).
    void SayNoteFailure() { diskWait_.SayNoteFailure(); }
    void OnDiskWait(bool late) { diskWait_.OnDiskWait(late); }

private:
    // The tests' seam (tests/link/SessionSeam.h) flushes the note.
    friend class SessionSeam;
    // Until the note on disk is what this run asked for last, within the
    // timings' bound.
    bool FlushNote();

    // What a link or the lack of one left for the next connection.
    struct Leftovers {
        TransferWrites cut;       // the transfer that did not complete
        bool edits = false;       // the current preset's own edits
        std::vector<int> records; // in the order they were changed
        NoteOrigin origin;        // when, and from which device, the first of it was left
        bool stamped = false;     // origin is set

        // The current preset's edits: kept, or made since without a link.
        bool Edits() const;
        // Something the next connection asks about: edits, records, a cut transfer.
        bool ToSend() const;
        // The first of what is left was left then and there.
        void Stamp(const NoteOrigin& when) {
            if (!stamped) origin = when;
            stamped = true;
        }
    };
    // An answer of YES while its frames may not have reached the device:
    // what was left before it, and where its frames began.
    struct AnswerUnderWay {
        Leftovers left;
        std::vector<MutedMaster> muted;
        std::optional<std::string> noteBytes; // the note on disk then
        uint64_t from = 0;
    };
    // What is left, from a note's fields, and its data into the window.
    static Leftovers LeftoversOf(const BacklogNote& note);
    void PutInWindow(const BacklogNote& note);
    // What is left goes aside for its own device, whole with its data (the
    // window's now), among the held sets, and nothing is left for this
    // link's.
    void HoldForItsDevice();
    // The masters the device of what is left muted: their steps went to
    // another device at the user's word (a store of the window's settings,
    // which mutes nothing, leaves such a master of its own, so that its
    // device is told and its mark ended there all the same).
    void MarkSentElsewhere();
    // What is left is a step of the window's own alone (no edits, records or
    // presets with it), and its runner is offered: on a device that may be
    // another one, YES does that step again there, on its own data.
    bool StepAloneToDoAgain() const;
    // What is left holds a step cut short (a transfer that sends again, not a
    // recall, or a step of the window's own), not only edits or records.
    bool CutStepLeft() const;
    // YES to that: the step, its channel, the value it switches to (read
    // from the cut device's data at the answer), and that data as the
    // window held it. It runs once this device's data is in the window; a
    // link's end before then takes the answer back (nothing reached the
    // device), the window getting that data back.
    struct StepHere {
        WindowStep step = WindowStep::None;
        int channel = 0;
        int value = 0;
        BacklogNote data;
        // This device's own master a step of its own left muted (an index
        // in the muted list, -1: none), which YES gives back as that step's
        // end would, as the question says; shown by nothing this device
        // holds (maybe: its mark is not ended here).
        int shownMaster = -1;
        bool shownMaybe = false;
        // What was left is another device's (reached another way, another
        // version): its masters there are told that it was done here.
        bool elsewhere = false;
    };
    void DoTheStepHere();
    // How a master left muted stands with the device of this link.
    struct MasterHere {
        int shown = -1;         // the one whose step this device shows
        bool statusOff = false; // this device's status says its master is off
        bool Shown() const { return shown >= 0; }
        // None shown, one left on a device reached so that shows nothing of
        // it (this one may be it, or another unit of the same kind), and
        // what YES, taking this device for that one, switches it to.
        int maybe = -1;
        int maybeOn = 0;
        bool AskMaybe() const { return maybe >= 0 && statusOff && maybeOn == 1; }
        // The one shown, else the one this device may be the device of (-1: none).
        int Own() const { return Shown() ? shown : maybe; }
        // None shown, one is to go on, and this device's is off.
        bool toSwitchOn = false;
        // The one shown does not know the device's own on state (a note of
        // an earlier version) and its step's own end switches it on, and
        // this device's is off: only the user's word switches it on.
        bool onByWordOnly = false;
        bool AskOwn() const { return Shown() && statusOff && onByWordOnly; }
    };

    // A system record changed while no link was open to take it.
    void NoteRecord(int record);
    // An edit without a link (a channel's, a record's) reaches the note
    // soon, the timings' editNoteDelay after the first, with those made
    // meanwhile, so that a kill or a power loss keeps it. On a link its end
    // keeps what it did not deliver; without the owner's timer, the close.
    void KeepEditsSoon();
    // A frame that found no link: what it writes of the window's data is
    // kept (a system record as that record, anything else of the current
    // data as an edit); and what the queue holds of it, with the transfer
    // under way.
    void KeepUndelivered(const CSendData& frame);
    void KeepQueued();
    MasterHere MasterOnThisDevice() const;
    // What is left is a cut step's, of a device reached the same way with
    // the same version, and this device holds what shows it is the one it
    // was cut on: its USB serial number, a master left muted shown here, or
    // its marker one the step leaves.
    bool LeftShownHere(const MasterHere& master) const;
    // What is left is a cut step's (however far it came: a store mutes
    // nothing, and none of a step's frames may have gone out) of a device
    // reached the same way with the same version, and nothing this device
    // holds shows it is that one: it may be another unit of the same kind,
    // and no answer writes there what the question does not say.
    bool LeftMaybeHere(const MasterHere& master) const;
    // What the question names.
    UnsentQuestion Question(const MasterHere& master) const;
    void SendLeftovers(TextFieldErrors* refused);
    // The device shows a step that marks these presets under way (its
    // marker read): the marker ends as a finished step leaves it, and the
    // current data is numbered as no stored preset where the step numbers it.
    void EndMarkUnderWay(uint8_t marks, bool numbersCurrent);
    // The step that left a master muted on this link's device ends here as
    // a finished one ends: its mark (unless nothing here shows the step:
    // endMark false), and its master given back once the device's data is
    // in (as the device had it, or as the step's own end leaves it where the
    // user said so; said, naming the step, unless a question did, or its
    // data was given up).
    void EndCutStepHere(size_t index, bool say,
                        CTransferUnderWay::Ending ending = CTransferUnderWay::Ending::DevicesOwn,
                        bool endMark = true);
    // The step that left a master of that device muted (the latest), else
    // the latest that left one muted anywhere; none: no name.
    StepName LeftMutedStepOf(const NoteOrigin& device) const;
    // The transfer under way's frames are queued from base.
    void OnTransferBegun(uint64_t base, bool fresh, bool readsOnly);
    // The note of what is left and under way is asked of the keeper (or its
    // removal, when nothing is); unchanged state writes nothing.
    void SaveNote();
    BacklogNote NoteOfState() const;
    // What is kept goes no further than the program keeps (BacklogNote.h):
    // beyond it the oldest sets held and masters left muted are given up,
    // each said, naming its device and step.
    void KeepWithinTheNotesRoom();

    CLinkEngine& e_;
    CLinkIdentity& identity_;
    CChangeEntry& entry_;
    CTransferUnderWay& underWay_;
    CPresetTransfers& transfers_;
    CCloseWait& closeWait_;
    // The steps of the window's own that the features offer to run again.
    const CStepRunners& runners_;
    Leftovers left_;
    // What was left for other devices, each whole with its data, until its
    // own device connects, and the steps of those given up.
    CHeldSets heldSets_;
    // Puts data into the window (the note's start, a held set come back).
    std::function<void()> show_;
    // Devices already asked about a master left muted that was not theirs.
    std::vector<NoteOrigin> answered_;
    NoteOrigin transferOrigin_; // the transfer under way's
    unsigned linkNumber_ = 0;   // counts the connections opened
    bool asking_ = false;
    bool editsOnLink_ = false; // an open link of the device's data (no firmware link)
    bool settling_ = false;    // this link has yet to settle what was left
    // Something of this run's own since the note of the last run was taken.
    bool ownSinceTaken_ = false;
    bool stateRead_ = false; // the device's marker and status were read on this link
    // The note of edits made without a link is to be written.
    bool editsToKeep_ = false;
    // After the device's data: a master resumed to give back (and how), one
    // to switch on as the user said on a device that may be another one (its
    // on state), NO that left a muted master as the device has it (the step
    // that muted it), and steps given up to tell this device of.
    bool giveBack_ = false;
    CTransferUnderWay::Ending giveBackEnding_ = CTransferUnderWay::Ending::DevicesOwn;
    std::optional<MutedMaster> givenBack_; // what it is, to be said unless the question said it
    int switchOn_ = -1;
    std::optional<StepName> masterLeft_;
    bool givenUpHere_ = false;
    std::optional<AnswerUnderWay> answer_;
    std::optional<StepHere> stepHere_;
    // This copy's note: its place, the note taken at the start, its writer.
    CNoteKeeper keeper_;
    WaitBound::Clock noteClock_;
    // A transfer's frames that wait for their note on disk.
    CDiskWait diskWait_;
};
