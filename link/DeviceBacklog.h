// What the device has not had, owned in one place:
//   - the one entry through which a change for the device goes: queued on an
//     open link (Send, AskRecord), kept without one (NoteRecord);
//   - what a closed link (lost, removed, closed by the user, or by the end of
//     the program) or a change made without a link left for the next one:
//     the transfer it cut short, the current preset's edits, the records the
//     window keeps, the master a cut transfer left muted;
//   - the question the next connection asks about that, and what YES and NO
//     then send or forget;
//   - this copy's note of all that between runs, with the data it sends,
//     kept by its keeper (NoteKeeper.h).
// The transfer under way is its own part's (TransferUnderWay.h); the backlog
// asks it and hears when one begins, so that its note is on disk before its
// frames leave. What the open link has still to deliver, and the close's wait
// for it, are the close wait's (CloseWait.h).
//
// A link's end is one call, OnLinkClosed: it takes what the link left (the
// queue's writes, the poller's change marks and asked records, the transfer
// under way) and clears those places itself, so no caller can order the
// end's steps wrong; once per link.
//
// UI thread.
#pragma once

#include "link/BacklogNote.h"
#include "link/NoteKeeper.h"
#include "link/TransferUnderWay.h"
#include "model/DataDefine.h"
#include "model/Packet.h"
#include "model/SendRequests.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CCloseWait;
class CLinkEngine;
class CPresetTransfers;
class CSendData;
struct UnsentQuestion;

// How the link of a connection reaches its device (for the note's origin).
struct LinkPlace {
    NoteLink link = NoteLink::None;
    std::string place;  // HOST:PORT, or the USB device's path
    std::string serial; // the USB device's serial number, where it has one
};

class CDeviceBacklog {
public:
    CDeviceBacklog(CLinkEngine& engine, CTransferUnderWay& underWay, CPresetTransfers& transfers,
                   CCloseWait& closeWait);
    // Waits, within the timings' bound, for the note's last write.
    ~CDeviceBacklog();
    CDeviceBacklog(const CDeviceBacklog&) = delete;
    CDeviceBacklog& operator=(const CDeviceBacklog&) = delete;

    // Where the notes are kept ("" keeps none: the default, and tests;
    // noHome: the program has no home for its state, which the start says),
    // and where a note's time comes from (null: the system's clock).
    void SetNoteFolder(const std::string& folder, bool noHome = false) {
        keeper_.SetFolder(folder, noHome);
    }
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

    // ---- what the device lacks after a link or without one --------------------
    // The link closed (lost, removed, closed by the user or the program's
    // end): what it had not delivered stays for the next, the transfer under
    // way with it; the poller's marks and asked records it took are cleared.
    void OnLinkClosed();
    // The window holds the device's data: nothing is left to send. A muted
    // master waits for RestoreMasterAfterData.
    void Forget();
    // The device's data is in the window: a transfer the last link cut short
    // left the master muted; its on state goes back to the device and the
    // host says that the transfer did not complete (or, after NO on a device
    // that did not show that transfer, that its master is left as it is).
    // True when it gave the master back.
    bool RestoreMasterAfterData();
    // The device goes back to its factory state: nothing the window holds is
    // owed to it any more (marks, requests, the rename of edited data, what
    // a link left, a muted master).
    void ForgetAll();
    // WM_TRANSFER_DELIVERED: a transfer's last frame was answered.
    void OnTransferDelivered();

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
    void OnDeviceMarkerRead() { markerRead_ = true; }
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
    // The device's reports of its state wait: the question is open or still
    // to come, or a transfer is under way, whose data is the window's.
    bool HoldsDeviceReports() const;

    // ---- between runs -------------------------------------------------------------
    // The program ends (its link stopped): what is left goes into the note
    // with the window's data, or the note goes when nothing is; the end
    // waits for the note's write, within the timings' bound.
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
    // Waits, within the timings' bound, until the note on disk is what this
    // run asked for last (the program's end).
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

        // The current preset's edits: kept, or made since without a link.
        bool Edits() const;
        // Something the next connection asks about: edits, records, a cut
        // transfer; or that, or a muted master.
        bool ToSend() const;
        bool Any() const { return ToSend() || masterOn >= 0; }
        // The first of what is left was left then and there.
        void Stamp(const NoteOrigin& when) {
            if (!stamped) origin = when;
            stamped = true;
        }
    };

    // What the question names.
    UnsentQuestion Question() const;
    // What a frame not delivered leaves: a record, or an edit; and what the
    // queue holds of the window's data, with the transfer under way.
    void KeepUndelivered(const CSendData& frame);
    void KeepQueued();
    // Now, over the current or last link.
    NoteOrigin Origin() const;
    void SendLeftovers(TextFieldErrors* refused);
    // NO on the device the cut transfer marked under way: its marker ends as
    // a finished one leaves it.
    void EndUnderWayMark(const TransferWrites& cut);
    // The transfer under way's frames are queued from base.
    void OnTransferBegun(uint64_t base, bool fresh);
    // The note of what is left and under way is asked of the keeper (or its
    // removal, when nothing is); unchanged state writes nothing.
    void SaveNote();
    BacklogNote NoteOfState();

    CLinkEngine& e_;
    CTransferUnderWay& underWay_;
    CPresetTransfers& transfers_;
    CCloseWait& closeWait_;
    std::function<int64_t()> clock_;
    Leftovers left_;
    NoteOrigin transferOrigin_; // the transfer under way's
    unsigned linkNumber_ = 0;   // counts the connections opened
    bool asking_ = false;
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
