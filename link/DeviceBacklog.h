// What the device has not yet had, owned in one place:
//   - on the open link: the writes queued for it, the channel changes the
//     poller will still send (each with the value it steps to), the records
//     the poller was asked for, the rename of edited data, and the transfer
//     under way (what it writes, the reads it waits for, how far it has come,
//     the master it gives back, its data);
//   - what a closed link (lost, removed, closed by the user, or by the end of
//     the program) or a change made without a link left for the next one:
//     the transfer it cut short, the current preset's edits, the records the
//     window keeps, the master a cut transfer left muted.
// Its answers come from what it holds and from the command queue's own count
// of answered frames, never from places other parts clear: whichever part of
// the link runs first at a close, the answer is the same.
//
// A change for the device enters through Send or AskRecord: queued on an
// open link, kept without one. The queue is emptied only through DropQueue,
// which first keeps what it held. The close waits until the backlog is
// empty; a closing link hands it what it left (OnLinkClosed, the one
// sequence of a link's end); the next connection asks about that before the
// device's data replaces it. From a transfer's start until the device has
// answered its last frame, and whenever something is left when the program
// ends, this copy's note in the state folder (BacklogNote.h) keeps it all
// with its data, so that a kill or a power loss is asked about at the next
// start too. A note taken at the start stays as it was until it is answered.
// The note's own thread writes it (NoteWriter.h): a transfer's frames wait in
// the queue until its note is on disk, its removal is asked only once the
// device has answered its last frame, and the program's end waits for it.
//
// UI thread, but the queries, which either thread's state may answer.
#pragma once

#include "link/BacklogNote.h"
#include "link/LinkEngine.h"
#include "link/NoteKeeper.h"
#include "model/DataDefine.h"
#include "model/DeviceLock.h"
#include "model/Packet.h"
#include "model/PresetModel.h"
#include "model/SendRequests.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CPresetTransfers;
class CRecordSenders;

// A transfer as it starts: what it writes to the device.
struct TransferWrites {
    TransferKind kind = TransferKind::None;
    int scene = 0;           // a scene store's or a recall's stored preset
    bool fromModel = false;  // a scene store: from the window's settings
    bool current = false;    // writes the current preset whole
    uint8_t storedSlots = 0; // bit n: writes stored preset n (1..6) whole
};

// How far the transfer under way has come.
struct TransferProgress {
    TransferWrites what;
    int frames = 0;   // its frames queued so far
    int answered = 0; // those the device has answered
};

// The music blocks a whole-device transfer reads before it writes (a file
// holds only their first bytes): the presets it writes, those whose blocks
// are read, and the file's bytes of each that the reads overwrite.
struct TailReads {
    uint8_t presets = 0;
    uint8_t reading = 0;
    std::vector<uint8_t> heads[kStoredPresetCount + 1];
};

// How the link of a connection reaches its device (for the note's origin).
struct LinkPlace {
    NoteLink link = NoteLink::None;
    std::string place;  // HOST:PORT, or the USB device's path
    std::string serial; // the USB device's serial number, where it has one
};

class CDeviceBacklog {
public:
    CDeviceBacklog(CLinkEngine& engine, CPresetTransfers& transfers, CRecordSenders& senders);
    // Waits, within the timings' bound, for the note's last write.
    ~CDeviceBacklog();
    CDeviceBacklog(const CDeviceBacklog&) = delete;
    CDeviceBacklog& operator=(const CDeviceBacklog&) = delete;

    // Where the notes are kept ("" keeps none: the default, and tests;
    // noHome: the program has no home for its state, which the start says).
    void SetNoteFolder(const std::string& folder, bool noHome = false) {
        keeper_.SetFolder(folder, noHome);
    }
    // Where a note's time comes from; null: the system's clock.
    void SetClock(std::function<int64_t()> clock) { clock_ = std::move(clock); }

    // ---- changes for the device ---------------------------------------------
    // A built frame: queued on an open link (the caller may hold g_DeviceLock);
    // without one, what it writes of the window's data is kept for the next
    // (a system record as that record, anything else of the current data as
    // an edit). A null frame is ignored.
    void Send(PacketPtr frame);
    // A record the poller sends (the master, the sources): asked for on an
    // open link, kept without one; wanted false withdraws the request.
    void AskRecord(SendRequest record, bool wanted = true);
    // A system record changed while no link was open to take it.
    void NoteRecord(int record);
    // Empties the send queue, keeping first what it held for the device.
    void DropQueue();

    // ---- on the open link -----------------------------------------------------
    // Writes in the queue (the device's data and records; no read, no status
    // request, no firmware step).
    int QueuedWrites() const;
    // The channel changes the poller will still send, in its order.
    std::vector<PendingChange> PendingChanges() const { return e_.model.PendingChanges(); }
    // The records the poller was asked to send, in its order.
    std::vector<SendRequest> AskedRecords() const;
    // The transfer under way, until the device has answered its last frame.
    std::optional<TransferProgress> InFlight() const;
    // Nothing queued, stepping, asked, to be renamed or under way.
    bool IsEmpty() const;
    // The frames the device has still to take before it is empty (an estimate
    // for the close's bound: each step of a stepping filter counts).
    int FramesLeft() const;

    // ---- transfers --------------------------------------------------------------
    // A transfer's frames are queued (the caller holds g_DeviceLock): from
    // base, the RemovedCount() before its first frame, to the queue's end;
    // with tails, these are the reads it waits for and its writes follow
    // (TakeTailReads, then BeginTransfer again). masterOn: the master's on
    // state while it mutes the outputs (-1: it does not mute). Its last
    // frame tells the view once answered. Its note is asked of the note's
    // writer at once; its frames wait in the queue until the note is on disk.
    void BeginTransfer(const TransferWrites& what, uint64_t base, int masterOn,
                       std::optional<TailReads> tails = std::nullopt) REQUIRES(g_DeviceLock);
    // The reads of the transfer under way are in: they are handed back (the
    // caller puts the file's bytes over them) and its writes are to be
    // queued. None when no transfer waits for reads on this link.
    std::optional<TailReads> TakeTailReads();
    // The frames of a transfer whose writes wait for its reads.
    int FramesToCome() const;
    // The master's on state a muting transfer gives back: the one the
    // transfer under way began with (a resend: the note's), else the
    // window's.
    int MasterOnToRestore() const REQUIRES(g_DeviceLock);
    // WM_TRANSFER_DELIVERED: a transfer's last frame was answered.
    void OnTransferDelivered();
    // A transfer that found no link: the device has not had its data.
    void NoteTransferWithoutLink(const TransferWrites& what);

    // ---- what the device lacks after a link or without one --------------------
    // Something the next connection asks about: edits, records, a cut transfer.
    bool HasChangesToSend() const;
    // That, or a master a cut transfer left muted.
    bool HasLeftovers() const;
    bool HasMutedMaster() const { return left_.masterOn >= 0; }
    // The link closed (lost, removed, closed by the user or the program's
    // end): what it had not delivered stays for the next, the transfer under
    // way with it, and the link's transfers forget what they knew of the
    // device. The one sequence of every link's end; once per link.
    void OnLinkClosed();
    // The window holds the device's data: nothing is left to send. A muted
    // master waits for RestoreMasterAfterData.
    void Forget();
    // The device's data is in the window: a transfer the last link cut short
    // left the master muted; its on state goes back to the device and the
    // host says that the transfer did not complete. True when it did so.
    bool RestoreMasterAfterData();
    // The device goes back to its factory state: nothing the window holds is
    // owed to it any more (marks, requests, the rename of edited data, what
    // a link left, a muted master).
    void ForgetAll();

    // ---- the next connection --------------------------------------------------
    // A new link is counted, with how it reaches its device; with something to
    // ask about, the poller's name write and rename wait for the answer.
    void BeginLink(const LinkPlace& place);
    // A firmware link carries no edits of the device's data.
    void BeginFirmwareLink() { editsOnLink_ = false; }
    // The device's version text, once the link has read it.
    void SetLinkVersion(const std::string& version) { linkVersion_ = version; }
    // A cut transfer is to be asked about, whose NO writes to the device
    // only where the device shows it under way: its marker is read first.
    bool WantsDeviceMarker() const;
    // The device's marker, read on this link, is in the device's records.
    void OnDeviceMarkerRead();
    // The version of a new link is accepted: with something to send, the host
    // is asked, and it is queued (as the transfer it was, or the current
    // preset as a preset load sends it, then the records no transfer
    // carries) or forgotten as the answer says. NO on a device that shows
    // the cut transfer under way ends it as a finished one ends (its marker,
    // its number, the master it muted); on any other device NO writes
    // nothing. Refused texts go to *refused.
    enum class Settled {
        Go,     // nothing to ask, or answered: the link goes on
        Wait,   // the link went while the user decided, or the program closes
        PutOff, // closed unanswered: nothing written, the note as it was
    };
    Settled Settle(TextFieldErrors* refused);
    // The question is open: the device's reports must not change the window meanwhile.
    bool IsAsking() const { return asking_; }
    // The device's reports of its state wait: the question is open or still
    // to come, or a transfer is under way, whose data is the window's.
    bool HoldsDeviceReports() const;
    // What the question names.
    UnsentQuestion Question() const;

    // ---- the end of the program -------------------------------------------------
    // Waits until the device has had everything (the queue, the stepping
    // changes, the asked records, the transfer under way), calling pump
    // between looks (it hands the engine's messages to the window).
    // Bounded: twice the frames left at the device's pace plus a margin, at
    // most the timings' limit; a lost link, an abnormal device or endNow()
    // ends it at once (from here on the worker connects no failed link
    // again). True when everything was delivered.
    bool DeliverBeforeClose(const std::function<void()>& pump, const std::function<bool()>& endNow);
    // From the wait on: no question is asked.
    bool IsClosing() const { return closing_; }
    // The program ends (its link stopped): what is left goes into the note
    // with the window's data, or the note goes when nothing is.
    void KeepForNextStart();
    // What the start found of an earlier run's note.
    struct NoteOfLastRun {
        bool shown = false; // its data is the window's: show it
        std::string said;   // a note set aside, no place for one: lines to say once
    };
    // The program starts: this copy takes its note's place, and a note an
    // ended copy left becomes what is left, its data the window's (the image,
    // the stored presets and names it writes, the records). Until it has
    // run, this run writes no note. show runs once the data is in (the
    // window takes it); what it changes is not this run's edit.
    NoteOfLastRun TakeNoteOfLastRun(const std::function<void()>& show = {});

    // Asks for the note of what is left and under way to be written, or
    // removed when nothing is; unchanged state writes nothing.
    void SaveNote();
    // Waits, within the timings' bound, until the note on disk is what this
    // run asked for last (the program's end; tests that read the file).
    bool WaitForNote();
    // WM_NOTE_NOT_KEPT: a note that could not be written, or (late) a
    // transfer that went without its note, which did not reach the disk in
    // time, is said once the call under way is through; the latter once a run.
    void SayNoteFailure(bool late = false);

private:
    // What a link or the lack of one left for the next connection.
    struct Leftovers {
        TransferWrites cut;       // the transfer that did not complete
        bool edits = false;       // the current preset's own edits
        std::vector<int> records; // in the order they were changed
        int masterOn = -1;        // a cut transfer's muted master: the on state to give back
        NoteOrigin origin;        // when, and from which device, the first of it was left
        bool stamped = false;     // origin is set
    };
    // The transfer under way: queued from base to goal. While it waits for
    // its reads (tails), its writes are still to come; they are queued once
    // the reads are in, and goal then is its last frame's end.
    struct Transfer {
        TransferWrites what;
        uint64_t base = 0;
        uint64_t goal = 0;
        int masterOn = -1;
        std::optional<TailReads> tails;
        bool writesToCome = false;
        uint8_t presetsToCome = 0;
        BacklogNote data; // what it sends, for the note, with its origin
    };
    // The transfer under way, or none once the device has answered its last
    // frame (whether or not that message has been handled).
    const Transfer* Open() const;
    // Records a transfer of this kind carries itself.
    static bool Carries(const TransferWrites& what, int record);
    static void Merge(TransferWrites& into, const TransferWrites& add);
    bool CurrentEdits() const;
    // What a frame not delivered leaves: a record, or an edit.
    void KeepUndelivered(const CSendData& frame);
    // What the queue holds of the window's data, and the transfer under way,
    // stay for the next link.
    void KeepQueued();
    // The transfer under way ends (delivered, or kept by KeepQueued).
    void EndTransfer();
    // When, and over which link, what is left began to be left.
    void StampOrigin();
    void SendLeftovers(TextFieldErrors* refused);
    // A cut transfer NO keeps as it is: the device's mark of a transfer
    // under way ends as a finished one leaves it.
    void EndUnderWayMark(const TransferWrites& cut);
    // The device of this link showed the cut transfer under way.
    bool DeviceShowsCut(const TransferWrites& cut) const;
    // The window's data for the note.
    static void TakeData(BacklogNote& note, const TransferWrites& what) REQUIRES(g_DeviceLock);
    static void PutHeadsBack(const TailReads& read) REQUIRES(g_DeviceLock);
    BacklogNote NoteOfState();
    NoteOrigin Origin() const;
    // Something of this run's own since the note was taken.
    bool ChangedSinceTaken() const;

    CLinkEngine& e_;
    CPresetTransfers& transfers_;
    CRecordSenders& senders_;
    std::function<int64_t()> clock_;
    Leftovers left_;
    std::optional<Transfer> transfer_;
    unsigned linkNumber_ = 0; // counts the connections opened
    bool asking_ = false;
    bool closing_ = false;
    bool editsOnLink_ = false; // an open link of the device's data (no firmware link)
    // Something of this run's own since the note of the last run was taken.
    bool ownSinceTaken_ = false;
    LinkPlace link_;          // the current or last link of this run
    std::string linkVersion_; // its device's version text
    bool markerRead_ = false; // the device's transfer marker was read on this link
    bool lateSaid_ = false;   // a transfer that went without its note was said
    // NO left a muted master as the device has it: said once its data is in.
    bool masterLeft_ = false;
    // This copy's note: its place, the note taken at the start, its writer.
    CNoteKeeper keeper_;
};
