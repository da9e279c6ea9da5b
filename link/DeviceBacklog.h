// What the device has not had, owned in one place:
//   - what a closed link (lost, removed, closed by the user, or by the end of
//     the program) or a change made without a link left for the next one:
//     the transfer it cut short, the current preset's edits, the records the
//     window keeps; the change entry (ChangeEntry.h) hands it what finds no
//     link;
//   - the fields of the user's edits made without a link, so that they go
//     onto a device's own data field by field;
//   - this copy's note of all that between runs, with the data it sends,
//     kept by its keeper (NoteKeeper.h).
// Its parts, which it owns: the settling of a new link, which places the
// device (where nothing it says tells, by the user's word), asks about what
// is left and about masters cut steps left muted, and does what the answers
// say (CLinkSettling, LinkSettling.h: handed what is left, the held sets,
// the note's keeper and the fields of offline edits); the sets held for
// other devices and the steps given up of them (CHeldSets, HeldSets.h); and
// the transfer's wait for its note on disk with the disk question
// (CDiskWait, DiskWait.h). The transfer under way is its own part's
// (TransferUnderWay.h); the backlog
// asks it and hears when one begins, so that its note is on disk before its
// frames leave. What the open link has still to deliver, and the close's wait
// for it, are the close wait's (CloseWait.h).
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
#include "link/EditFields.h"
#include "link/HeldSets.h"
#include "link/Leftovers.h"
#include "link/LinkIdentity.h"
#include "link/LinkSettling.h"
#include "link/NoteKeeper.h"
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

class CDeviceBacklog : private ISettlingBacklog {
public:
    CDeviceBacklog(CLinkEngine& engine, CLinkIdentity& identity, CChangeEntry& entry,
                   CTransferUnderWay& underWay, CPresetTransfers& transfers, CCloseWait& closeWait);
    // Waits, within the timings' bound, for the note's last write.
    ~CDeviceBacklog();
    CDeviceBacklog(const CDeviceBacklog&) = delete;
    CDeviceBacklog& operator=(const CDeviceBacklog&) = delete;

    // Where the notes are kept ("" keeps none: the default, and tests;
    // noHome: the program has no home for its state, which the start says),
    // and the clock the program's end reads its bound for the note on (null:
    // the steady clock).
    void SetNotePlace(const std::string& folder, bool noHome, WaitBound::Clock clock) {
        keeper_.SetFolder(folder, noHome);
        noteClock_ = std::move(clock);
    }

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
    // What settles the link: what it reads of the device, the question, the
    // answers (LinkSettling.h).
    CLinkSettling& Settling() { return settling_; }
    // The device's reports of its state wait: the question is open or still
    // to come, or a transfer is under way, whose data is the window's.
    bool DeviceReportsMustWait() const;

    // ---- what is left, as the tests read it ----------------------------------------
    const Leftovers& Left() const { return left_; }
    const CHeldSets& Held() const { return heldSets_; }
    // The note's keeper: what it was asked to keep and what the disk holds.
    const CNoteKeeper& Keeper() const { return keeper_; }
    // Until the note on disk is what this run asked for last, within the
    // timings' bound.
    bool FlushNote();
    // The note of what is left and under way is asked of the keeper (or its
    // removal, when nothing is); unchanged state writes nothing.
    void SaveNote() override;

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
    NoteOfLastRun TakeNoteOfLastRun(const std::function<void()>& show = {});
    // WM_NOTE_NOT_KEPT and WM_DISK_WAIT are the disk wait's (DiskWait.h).
    CDiskWait& DiskWait() { return diskWait_; }

private:
    // ---- for the settling of a link (LinkSettling.h) --------------------------------
    // What is left goes aside for its own device, whole with its data (the
    // window's now), among the held sets, and nothing is left for this link's.
    void HoldForItsDevice() override;
    // A note's data is the window's, shown (a set held for this link's
    // device come back); what the window's taking of it marks is no edit.
    void ShowInWindow(const BacklogNote& data) override;
    // What was left before an answer none of whose frames reached the
    // device, and the note on disk then, are so again.
    void TakeBack(const Leftovers& left, const std::optional<std::string>& noteBytes) override;
    // A note's data into the window.
    void PutInWindow(const BacklogNote& note);

    // A system record changed while no link was open to take it.
    void NoteRecord(int record);
    // An edit without a link (a channel's, a record's) reaches the note
    // soon, the timings' editNoteDelay after the first, with those made
    // meanwhile, so that a kill or a power loss keeps it. On a link its end
    // keeps what it did not deliver; without the owner's timer, the close.
    void KeepEditsSoon();
    // A frame that found no link: what it writes of the window's data is
    // kept (a system record as that record, anything else of the current
    // data as an edit; onLink: a frame the link had not delivered, whose
    // fields are those it changes of what the device holds); and what the
    // queue holds of it, with the transfer under way.
    void KeepUndelivered(const CSendData& frame, bool onLink);
    void KeepQueued();
    // The transfer under way's frames are queued from base.
    void OnTransferBegun(uint64_t base, bool fresh, bool readsOnly);
    BacklogNote NoteOfState() const;
    // What is kept goes no further than the program keeps (BacklogNote.h):
    // beyond it the oldest sets held and masters left muted are given up,
    // each said, naming its device and step.
    void KeepWithinTheNotesRoom();
    // The masters' part of it: each given up stays in the note until the
    // window has shown its word.
    void GiveUpMastersBeyondTheRoom();

    CLinkEngine& e_;
    CLinkIdentity& identity_;
    CChangeEntry& entry_;
    CTransferUnderWay& underWay_;
    CCloseWait& closeWait_;
    Leftovers left_;
    // What was left for other devices, each whole with its data, until its
    // own device connects, and the steps of those given up.
    CHeldSets heldSets_;
    // Puts data into the window (the note's start, a held set come back).
    std::function<void()> show_;
    NoteOrigin transferOrigin_; // the transfer under way's
    bool editsOnLink_ = false;  // an open link of the device's data (no firmware link)
    // Something of this run's own since the note of the last run was taken.
    bool ownSinceTaken_ = false;
    // Masters left muted given up beyond the note's room whose word the
    // window has not shown yet: the note keeps them until it has.
    std::vector<MutedMaster> givingUp_;
    // The note of edits made without a link is to be written.
    bool editsToKeep_ = false;
    // The fields of the user's edits without a link.
    CEditFields editFields_;
    // This copy's note: its place, the note taken at the start, its writer.
    CNoteKeeper keeper_;
    WaitBound::Clock noteClock_;
    // A transfer's frames that wait for their note on disk.
    CDiskWait diskWait_;
    // The settling of each new link.
    CLinkSettling settling_;
    // Edits made without a link, heard as they are made (the one listener).
    CUnsentEditsListener unsentEdits_;
};
