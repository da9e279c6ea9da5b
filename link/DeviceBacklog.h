// What the device has not yet had, in one place:
//   - on the open link: the writes queued for it, the channel changes the
//     poller will still send (each with the value it steps to), the records
//     the poller was asked for, the rename of edited data, and the transfer
//     under way (which presets, how far);
//   - what a closed link (lost, removed, closed by the user, or by the end of
//     the program) or a change made without a link left for the next one:
//     the transfer it cut short, the current preset's edits, the records the
//     window keeps, the master a cut transfer left muted.
// The close waits until it is empty; a closing link hands it what it left;
// the next connection asks about that before the device's data replaces it.
// From a transfer's start until the device has answered its last frame, and
// whenever something is left when the program ends, a note in the state
// folder (BacklogNote.h) keeps it all with its data, so that a kill or a
// power loss is asked about at the next start too.
//
// UI thread, but the queries, which either thread's state may answer.
#pragma once

#include "link/BacklogNote.h"
#include "link/LinkEngine.h"
#include "model/DataDefine.h"
#include "model/DeviceLock.h"
#include "model/PresetModel.h"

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
    int frames = 0;   // its frames in all
    int answered = 0; // those the device has answered
};

class CDeviceBacklog {
public:
    CDeviceBacklog(CLinkEngine& engine, CPresetTransfers& transfers, CRecordSenders& senders)
        : e_(engine), transfers_(transfers), senders_(senders) {}
    CDeviceBacklog(const CDeviceBacklog&) = delete;
    CDeviceBacklog& operator=(const CDeviceBacklog&) = delete;

    // Where the note is kept ("" keeps none: the default, and tests).
    void SetNoteFolder(const std::string& folder) { note_.SetFolder(folder); }
    const CBacklogNoteFile& NoteFile() const { return note_; }

    // ---- on the open link -----------------------------------------------------
    // Writes in the queue (the device's data and records; no read, no status
    // request, no firmware step).
    int QueuedWrites() const;
    // The channel changes the poller will still send, in its order.
    std::vector<PendingChange> PendingChanges() const { return e_.model.PendingChanges(); }
    // The records the poller was asked to send, in its order.
    std::vector<SendRequest> AskedRecords() const;
    // The transfer under way, while the device has not answered its last frame.
    std::optional<TransferProgress> InFlight() const;
    // Nothing queued, stepping, asked or to be renamed.
    bool IsEmpty() const;
    // The frames the device has still to take before it is empty (an estimate
    // for the close's bound: each step of a stepping filter counts).
    int FramesLeft() const;

    // ---- transfers --------------------------------------------------------------
    // A transfer's frames are queued (the caller holds g_DeviceLock): from
    // base, the RemovedCount() before its first frame, to the queue's end.
    // Its last frame tells the view once answered. masterOn: the master's on
    // state while it mutes the outputs (-1: it does not mute). Then, with
    // the lock released, SaveNote keeps it on disk.
    void BeginTransfer(const TransferWrites& what, uint64_t base, int masterOn);
    // WM_TRANSFER_DELIVERED: a transfer's last frame was answered.
    void OnTransferDelivered();
    // A transfer that found no link: the device has not had its data.
    void NoteTransferWithoutLink(const TransferWrites& what);

    // ---- what the device lacks after a link or without one --------------------
    // Something the next connection asks about: edits, records, a cut transfer.
    bool HasChangesToSend() const;
    // That, or a master a cut transfer left muted.
    bool HasLeftovers() const;
    // A system record changed while no link was open to take it.
    void NoteRecord(int record);
    // Closing a link (in any way): what it had not delivered stays for the next.
    void NoteWhatTheLinkLeft();
    // The window holds the device's data (or what the program started
    // with): nothing is left to send. A muted master waits for
    // RestoreMasterAfterData.
    void Forget();
    // The device's data is in the window: a transfer the last link cut short
    // left the master muted; its on state goes back to the device and the
    // host says that the transfer did not complete. True when it did so.
    bool RestoreMasterAfterData();
    // The device went back to its factory state: nothing left is owed to it,
    // its master included.
    void ForgetAll();
    bool HasMutedMaster() const { return left_.masterOn >= 0; }

    // ---- the next connection --------------------------------------------------
    // A new link is counted; with something to ask about, the poller's name
    // write and rename wait for the answer.
    void BeginLink();
    // A firmware link carries no edits of the device's data.
    void BeginFirmwareLink() { editsOnLink_ = false; }
    // The version of a new link is accepted: with something to send, the host
    // is asked, and it is queued (as the transfer it was, or the current
    // preset as a preset load sends it, then the records no transfer
    // carries) or forgotten as the answer says. Refused texts go to
    // *refused. False when the link went while the user decided (or the
    // program is closing): it waits for the next connection.
    bool Settle(TextFieldErrors* refused);
    // The question is open: the device's reports must not change the window meanwhile.
    bool IsAsking() const { return asking_; }
    // What the question names.
    UnsentQuestion Question() const;

    // ---- the end of the program -------------------------------------------------
    // Waits until the device has had everything (the queue, the stepping
    // changes, the asked records, the names a transfer ends with), calling
    // pump between looks (it hands the engine's messages to the window).
    // Bounded: twice the frames left at the device's pace plus a margin, at
    // most the timings' limit; a lost link, an abnormal device or endNow()
    // ends it at once. True when everything was delivered.
    bool DeliverBeforeClose(const std::function<void()>& pump, const std::function<bool()>& endNow);
    // From the wait on: no question is asked and no new transfer is noted.
    bool IsClosing() const { return closing_; }
    // The program ends (its link stopped): what is left goes into the note
    // with the window's data, or the note goes when nothing is.
    void KeepForNextStart();
    // The program starts: a note an earlier run left becomes what is left,
    // its data the window's (the image, the stored presets it writes, the
    // records). True when it brought data the window must show. Until it has
    // run, this run writes no note (the earlier one would be lost).
    bool TakeNoteOfLastRun(std::string* why = nullptr);

    // Writes the note of what is left and under way, or removes it when
    // nothing is (the caller holds no lock).
    void SaveNote();

private:
    // What a link or the lack of one left for the next connection.
    struct Leftovers {
        TransferWrites cut;       // the transfer that did not complete
        bool edits = false;       // the current preset's own edits
        std::vector<int> records; // in the order they were changed
        int masterOn = -1;        // a cut transfer's muted master: the on state to give back
    };
    struct Running {
        TransferWrites what;
        uint64_t base = 0;
        uint64_t goal = 0;
        int masterOn = -1;
        BacklogNote data; // what it sends, for the note
    };
    // Records a transfer of this kind carries itself.
    static bool Carries(const TransferWrites& what, int record);
    static void Merge(TransferWrites& into, const TransferWrites& add);
    bool CurrentEdits() const;
    void SendLeftovers(TextFieldErrors* refused);
    // The window's data for the note.
    static void TakeData(BacklogNote& note) REQUIRES(g_DeviceLock);
    BacklogNote NoteOfState();

    CLinkEngine& e_;
    CPresetTransfers& transfers_;
    CRecordSenders& senders_;
    CBacklogNoteFile note_;
    Leftovers left_;
    std::optional<Running> running_;
    unsigned linkNumber_ = 0; // counts the connections opened
    bool asking_ = false;
    bool closing_ = false;
    bool editsOnLink_ = false; // an open link of the device's data (no firmware link)
    bool noteRead_ = false;    // TakeNoteOfLastRun has run: the note is this run's to write
};
