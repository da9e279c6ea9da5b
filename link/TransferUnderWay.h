// The transfer under way to the device, owned in one place: what it writes
// (its kind, the presets, the names), the frames it queued and how many the
// device has answered, the music blocks a whole-device transfer reads before
// it writes, and the window's data it sends as it began (for the note of
// unfinished work). The transfers register each step here once its frames
// are queued (a preset load or store, a whole-device file, a recall, a reset
// of an equaliser); it is over when the command queue's own count says its
// last frame was answered, whether or not that message has been handled.
//
// The master a step mutes is owned here too, from the frame that mutes the
// outputs until the device has answered the frame that gives the master
// back: no one else mutes it or holds what to give back. A link's end that
// cuts a step whose mute may have reached the device leaves that master
// here, with the device it muted and what shows the step's own state there,
// until it is given back on that device (at the next connection that shows
// it, by a step of its own).
//
// Who keeps what the device has not had hears of it through two calls: a
// step begun (its note must reach the disk before its frames leave), and a
// transfer that found no link (the device has not had its data).
//
// UI thread; the queries answer from the command queue's count, which either
// thread moves.
#pragma once

#include "link/BacklogNote.h"
#include "model/DataDefine.h"
#include "model/DeviceLock.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class CLinkEngine;
class CLinkIdentity;

// What a preset file holds of each music input block: its first bytes.
constexpr int kFileMusicBytes = 112;

// A transfer as it starts: what it writes to the device.
struct TransferWrites {
    TransferKind kind = TransferKind::None;
    int scene = 0;           // a scene store's or a recall's stored preset
    bool fromModel = false;  // a scene store: from the window's settings
    bool current = false;    // writes the current preset whole
    uint8_t storedSlots = 0; // bit n: writes stored preset n (1..6) whole
    // A step of the window's own, and its channel: what words name it.
    WindowStep step = WindowStep::None;
    int channel = 0;
    // Writes the window's master record: a file's, which holds one (its
    // return gives it whole); any other step changes only the on byte of
    // the device's own.
    bool master = false;
};

// How words name a transfer's writes.
inline StepName NameOf(const TransferWrites& w) {
    return {w.kind, w.scene, w.step, w.channel};
}

// Two transfers' writes as one: the kind that writes more, and all they write.
void MergeWrites(TransferWrites& into, const TransferWrites& add);
// Whether a transfer marks preset n (0 the current one) under way while it
// writes it (record 97).
uint8_t MarkedPresets(const TransferWrites& what);

// How far the transfer under way has come.
struct TransferProgress {
    TransferWrites what;
    int frames = 0;   // its frames queued so far
    int answered = 0; // those the device has answered
};

// The music blocks a whole-device transfer reads before it writes (a file
// holds only their first bytes): the presets it writes and how many frames
// its writes are, those whose blocks are read, and the file's bytes of each
// that the reads overwrite.
struct TailReads {
    uint8_t presets = 0;
    int writes = 0;
    uint8_t reading = 0;
    std::vector<uint8_t> heads[kStoredPresetCount + 1];
};

// The window's data a note keeps with these writes: the image, the stored
// presets they write, the name of a stored preset a scene store writes
// without its data, the records the window keeps (as the window reads them).
void TakeWindowData(BacklogNote& note, const TransferWrites& what) REQUIRES_DEVICE_LOCK;

class CTransferUnderWay {
public:
    CTransferUnderWay(CLinkEngine& engine, const CLinkIdentity& identity)
        : e_(engine), identity_(identity) {}
    CTransferUnderWay(const CTransferUnderWay&) = delete;
    CTransferUnderWay& operator=(const CTransferUnderWay&) = delete;

    // Who keeps what the device lacks hears of a step begun (its frames
    // from base, queued now; fresh: not joined to one under way; readsOnly:
    // the reads a whole-device transfer makes before its writes) and of a
    // transfer that found no link.
    using BegunCall = std::function<void(uint64_t base, bool fresh, bool readsOnly)>;
    using WithoutLinkCall = std::function<void(const TransferWrites& what)>;
    void Listen(BegunCall begun, WithoutLinkCall withoutLink);

    // ---- a new link ----------------------------------------------------------
    // What the device holds, its master among it, is not known on it until read.
    void OnLinkBegun();

    // ---- the master a step mutes ---------------------------------------------
    // The outputs go muted for the step about to be queued (on an open link,
    // the caller holding g_DeviceLock): the master frame that mutes them is
    // queued (the device's own master record as it holds it then, read just
    // before, its on byte off: nothing else of it changes), and, unless the
    // step under way muted them already, the
    // step keeps the device's own on state (what a cut gives back) and the
    // window's (what its own end switches to), with this link's device.
    void Mute() REQUIRES(g_DeviceLock);
    // The frames Mute queues: the read of the master record, and the mute.
    static constexpr int kMuteFrames = 2;
    // How a muted master goes back: as the step's own end leaves it (the
    // window's, a file's), or as the device had it before the step (a cut
    // step ended on the user's NO or without a question; where that is not
    // known, as the device has it now).
    enum class Ending { StepsOwn, DevicesOwn };
    // The frame that gives that master back, among the step's last: the
    // device's own master record with that on byte, or, for a step that
    // writes the window's master (windowsMaster: a file's), the window's.
    void Unmute(Ending ending = Ending::StepsOwn, bool windowsMaster = false)
        REQUIRES(g_DeviceLock);

    // ---- registering a step --------------------------------------------------
    // A step's frames are queued (the caller holds g_DeviceLock): from base,
    // the RemovedCount() before its first frame, to the queue's end; with
    // tails, these are the reads it waits for and its writes follow
    // (TakeTailReads, then Begin again). A step begun while one is under way
    // joins it: the two end together, and the master is the first one's.
    // Its last frame tells the view once answered.
    void Begin(const TransferWrites& what, uint64_t base,
               std::optional<TailReads> tails = std::nullopt) REQUIRES(g_DeviceLock);
    // A transfer that found no link: the device has not had its data.
    void WithoutLink(const TransferWrites& what);

    // The transfer under way, until the device has answered its last frame.
    std::optional<TransferProgress> InFlight() const;
    // The frame numbered at (RemovedCount() numbering) is its own.
    bool Owns(uint64_t at) const;
    // Its data as it began.
    const BacklogNote& Data() const { return data_; }

    // ---- masters left muted ----------------------------------------------------
    // Those cut steps left muted, oldest first (not the one under way).
    const std::vector<MutedMaster>& LeftMuted() const { return left_; }
    // Every master not given back, for the note: those left, and the one
    // of the step under way (on disk before its mute leaves).
    std::vector<MutedMaster> NotGivenBack() const;
    // Replaces them: those an earlier run's note left, or the list with a
    // set's mark of given up.
    void SetLeftMuted(std::vector<MutedMaster> left) { left_ = std::move(left); }
    // A left master goes back under way: the next step that mutes gives it
    // back (a resend to the device it muted), and a cut leaves it again.
    void Resume(size_t index);
    // A master resumed that no step muted goes back to the device now as a
    // step of its own: the master record as the window holds it, with the
    // on state the ending says. A link's end before its answer leaves it again.
    void GiveBackResumed(Ending ending) REQUIRES(g_DeviceLock);

    // ---- reads, the end -------------------------------------------------------
    // The reads of the transfer under way are in (on an open link): they
    // are handed back (the caller puts the file's bytes over them) and its
    // writes are to be queued. None when no transfer waits for reads.
    std::optional<TailReads> TakeTailReads();
    // The frames of a transfer whose writes wait for its reads.
    int FramesToCome() const;
    // WM_TRANSFER_DELIVERED: one whose last frame was answered is over, and
    // the master it muted is back.
    void OnDelivered();
    // The link ends: the transfer under way is the link's no more (music
    // blocks read only in part get the file's bytes back), and a master it
    // muted (its mute may have reached the device) is left muted.
    void End();

private:
    bool IsOpen() const;
    // How many of the frames numbered below end are not its own.
    uint64_t ForeignBefore(uint64_t end) const;
    // The frame of the master record that mutes the outputs (on 0) or gives
    // them back (on): the device's own record as a read just before it
    // brings it, with that on byte; or the window's. Its number.
    uint64_t QueueMasterFrame(int on, bool mutes, bool windowsMaster) REQUIRES(g_DeviceLock);

    CLinkEngine& e_;
    const CLinkIdentity& identity_;
    BegunCall begun_;
    WithoutLinkCall withoutLink_;
    bool open_ = false; // registered, and not ended
    TransferWrites what_;
    uint64_t base_ = 0;
    uint64_t goal_ = 0; // while its writes are to come, the end of its reads
    // Frames in [base_, goal_) that are not its own, [from, to) each: what
    // went out between its reads and its writes, or before a step joined.
    std::vector<std::pair<uint64_t, uint64_t>> foreign_;
    std::optional<TailReads> tails_;
    bool writesToCome_ = false;
    bool writesQueuing_ = false; // its reads are taken: the next Begin is its writes
    int framesToCome_ = 0;       // those writes' frames
    BacklogNote data_;           // what it sends, for the note
    // The master the step under way muted (or is to give back), the number
    // of its muting frame, whether it was left muted before (resumed), and
    // whether its giving back is queued.
    std::optional<MutedMaster> mute_;
    uint64_t muteAt_ = 0;
    bool resumed_ = false;
    bool unmuteQueued_ = false;
    std::vector<MutedMaster> left_;
};
