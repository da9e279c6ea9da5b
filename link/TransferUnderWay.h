// The transfer under way to the device, owned in one place: what it writes
// (its kind, the presets, the names), the frames it queued and how many the
// device has answered, the music blocks a whole-device transfer reads before
// it writes, the master's on state it gives back once it has muted the
// outputs, and the window's data it sends as it began (for the note of
// unfinished work). The transfers register each transfer here once its
// frames are queued; it is over when the command queue's own count says its
// last frame was answered, whether or not that message has been handled.
//
// Who keeps what the device has not had hears of it through two calls: a
// transfer begun (its note must reach the disk before its frames leave),
// and a transfer that found no link (the device has not had its data).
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
#include <vector>

class CLinkEngine;

// The presets of a whole-device transfer: bit 0 the current preset, bit n
// stored preset n (1..6).
constexpr uint8_t kCurrentPresetBit = 1;
constexpr uint8_t kAllPresetBits = 0x7F;
// What a preset file holds of each music input block: its first bytes.
constexpr int kFileMusicBytes = 112;

// A transfer as it starts: what it writes to the device.
struct TransferWrites {
    TransferKind kind = TransferKind::None;
    int scene = 0;           // a scene store's or a recall's stored preset
    bool fromModel = false;  // a scene store: from the window's settings
    bool current = false;    // writes the current preset whole
    uint8_t storedSlots = 0; // bit n: writes stored preset n (1..6) whole
};

// Two transfers' writes as one: the kind that writes more, and all they write.
void MergeWrites(TransferWrites& into, const TransferWrites& add);
// Whether a transfer marks preset n (0 the current one) under way while it
// writes it (record 97).
bool MarksUnderWay(const TransferWrites& what, int n);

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

// The window's data a note keeps with these writes: the image, the stored
// presets they write, the name of a stored preset a scene store writes
// without its data, the records the window keeps (as the window reads them).
void TakeWindowData(BacklogNote& note, const TransferWrites& what) REQUIRES(g_DeviceLock);

class CTransferUnderWay {
public:
    explicit CTransferUnderWay(CLinkEngine& engine) : e_(engine) {}
    CTransferUnderWay(const CTransferUnderWay&) = delete;
    CTransferUnderWay& operator=(const CTransferUnderWay&) = delete;

    // Who keeps what the device lacks hears of a transfer begun (its frames
    // from base, queued now; fresh: not joined to one under way) and of one
    // that found no link.
    using BegunCall = std::function<void(uint64_t base, bool fresh)>;
    using WithoutLinkCall = std::function<void(const TransferWrites& what)>;
    void Listen(BegunCall begun, WithoutLinkCall withoutLink);

    // A transfer's frames are queued (the caller holds g_DeviceLock): from
    // base, the RemovedCount() before its first frame, to the queue's end;
    // with tails, these are the reads it waits for and its writes follow
    // (TakeTailReads, then Begin again). masterOn: the master's on state
    // while it mutes the outputs (-1: it does not mute). A transfer begun
    // while one is under way joins it: the two end together, and the master
    // is the first one's. Its last frame tells the view once answered.
    void Begin(const TransferWrites& what, uint64_t base, int masterOn,
               std::optional<TailReads> tails = std::nullopt) REQUIRES(g_DeviceLock);
    // A transfer that found no link: the device has not had its data.
    void WithoutLink(const TransferWrites& what);

    // The transfer under way, until the device has answered its last frame.
    std::optional<TransferProgress> InFlight() const;
    // The frame numbered at (RemovedCount() numbering) is its own.
    bool Owns(uint64_t at) const;
    // The master's on state it gives back (-1: none); its data as it began.
    int MutedMaster() const;
    const BacklogNote& Data() const { return data_; }
    // The master's on state a muting transfer gives back: the one the
    // transfer under way began with (a resend: the note's), else the window's.
    int MasterOnToRestore() const REQUIRES(g_DeviceLock);

    // The reads of the transfer under way are in (on an open link): they
    // are handed back (the caller puts the file's bytes over them) and its
    // writes are to be queued. None when no transfer waits for reads.
    std::optional<TailReads> TakeTailReads();
    // The frames of a transfer whose writes wait for its reads.
    int FramesToCome() const;
    // WM_TRANSFER_DELIVERED: one whose last frame was answered is over.
    void OnDelivered();
    // The link ends: the transfer under way is the link's no more (music
    // blocks read only in part get the file's bytes back).
    void End();

private:
    bool IsOpen() const;

    CLinkEngine& e_;
    BegunCall begun_;
    WithoutLinkCall withoutLink_;
    bool open_ = false; // registered, and not ended
    TransferWrites what_;
    uint64_t base_ = 0;
    uint64_t goal_ = 0; // while its writes are to come, the end of its reads
    int masterOn_ = -1;
    std::optional<TailReads> tails_;
    bool writesToCome_ = false;
    uint8_t presetsToCome_ = 0;
    BacklogNote data_; // what it sends, for the note
};
