// The session's transfers: presets loaded from and stored to the device,
// the reads of a whole-device file, single blocks sent with their channel
// switched off, and the window's own writes that go with the outputs muted.
// Every operation only queues packets, under g_DeviceLock; the replies move
// the transfer window's bar and the one flagged to notify ends the transfer
// window's progress (g_TransferRunning). Whether a link takes them is the
// change entry's to say (ChangeEntry.h): each whole-preset transfer, and each
// step that mutes the outputs, registers in the transfer under way
// (TransferUnderWay.h) once its frames are queued, which also mutes and
// gives back the master; a transfer that finds no link tells it so. UI
// thread.
#pragma once

#include "link/TransferUnderWay.h"
#include "model/DataDefine.h"
#include "model/DeviceLock.h"
#include "model/Packet.h"

#include <cstdint>
#include <functional>

class CChangeEntry;
class CLinkEngine;
class COutputChannel;

class CPresetTransfers {
public:
    CPresetTransfers(CLinkEngine& engine, CTransferUnderWay& underWay, CChangeEntry& entry)
        : e_(engine), underWay_(underWay), entry_(entry) {}
    CPresetTransfers(const CPresetTransfers&) = delete;
    CPresetTransfers& operator=(const CPresetTransfers&) = delete;

    // The operations that pack the model's texts append what a text field
    // could not hold to *refused (may be null); the caller says it once the
    // lock is released.
    // Preset 0 (a preset load) writes the current preset whole, named and
    // numbered as no stored preset; preset n stores it as stored preset n,
    // fromModel from the window's settings (writeModel: written into the
    // image first; a resend sends the image as it was kept). A preset load
    // of the window's own step (the lock's reset) is named so. A preset
    // load of a file (windowsMaster) gives back the file's master whole at
    // its end; any other step, the device's own master switched back on.
    void SendPresetToDevice(int preset, bool fromModel, TextFieldErrors* refused = nullptr,
                            bool writeModel = true, WindowStep step = WindowStep::None,
                            bool windowsMaster = false);
    // The current image (with its name, numbered as no stored preset) and
    // the stored presets of presets (kCurrentPresetBit, bit n for stored
    // preset n) between their markers, the output map, the sources and the
    // master, with the outputs muted meanwhile. A stored preset left out
    // keeps what the device holds. A file carries only the first bytes of
    // each music input (kFileMusicBytes): of a stored preset whose music
    // blocks this link has not read, those blocks are read first and the
    // rest of each is the device's own (WM_MUSIC_TAILS_READ then queues the
    // writes; the transfer under way holds the reads meanwhile).
    void SendPresetsToDevice(uint8_t presets, TextFieldErrors* refused = nullptr);
    // The current data is no stored preset: the device's record says so too.
    void QueueNoStoredPreset() REQUIRES(g_DeviceLock);
    // WM_MUSIC_TAILS_READ: the music blocks read for a whole-device transfer are in.
    void OnMusicTailsRead();
    // next runs once the transfers asked for so far are queued whole: at once,
    // or after the reads a whole-device transfer waits for (a link that closes
    // first drops it).
    void WhenQueued(std::function<void()> next);
    // A link closed (or the program ends): the next link reads the device's
    // stored presets anew, and what waited for this one's reads is dropped.
    void OnLinkClosed();
    void LoadDevicePreset(int preset);
    // Queues the reads of the six stored presets for a whole-device file;
    // whenRead runs once the last block is in, before the transfer ends.
    void ReadAllPresetsForFile(std::function<void()> whenRead);
    // The window's own writes of its current data with the outputs muted (an
    // equaliser reset, a change of its mode, an input's bypass: step, on
    // channel): writes sends them through the change entry. On a link they
    // go between the master's mute and its return, as a step of the current
    // preset's data registered in the transfer under way; without one they
    // are kept for the next connection, and nothing is muted. writes runs
    // with g_DeviceLock held, taken here: the analysis does not see its
    // annotation through the std::function.
    void SendMuted(WindowStep step, int channel, const std::function<void()>& writes);
    // An output's block with the output switched off meanwhile.
    void SendOutputBlock(int output, TextFieldErrors* refused = nullptr);
    // Output to takes from's equaliser, crossover and mode, and its block
    // goes to the device.
    void CopyOutputEq(int from, int to, TextFieldErrors* refused = nullptr);
    // The device's transfer marker is read on a new link (after its version
    // was accepted), so that a step knows it as it begins.
    void ReadTransferMarker() REQUIRES(g_DeviceLock);

    // Appends a packet of the current transfer: its progress value, the
    // block flag and a notify flag; then the counter advances unless told not to.
    enum TransferNotify { kNotifyNone, kNotifySent, kNotifyDone };
    void QueueWithProgress(PacketPtr frame, int notify = kNotifyNone, bool advance = true);
    // A new link's transfer counts from 0 and knows none of the device's stored presets.
    void ResetCount() {
        transferCount_ = 0;
        OnLinkClosed();
    }

    // WM_TRANSFER_STEP and WM_ALL_PRESETS_READ.
    void OnTransferDone();
    void OnAllPresetsRead();

private:
    // The end of a whole-preset transfer: ranges, running flag, the window.
    void StartTransferWindow(bool setViewProgress);
    void QueueOutputOff(COutputChannel& out) REQUIRES(g_DeviceLock);
    // A block frame (BuildBlockPacket) with the model's lock password.
    PacketPtr BlockPacket(int slot, int group, int index, int fromCurrent, int fromPreset,
                          TextFieldErrors* refused = nullptr) const;

    // The stored presets of presets whose music blocks must be read first.
    uint8_t PresetsWithUnknownTails(uint8_t presets) const;
    void ReadMusicTailsFirst(uint8_t presets, uint8_t unknown);
    CLinkEngine& e_;
    CTransferUnderWay& underWay_;
    CChangeEntry& entry_;
    // Stored presets (bit n) whose music blocks past the file's bytes this
    // link has read: the program's copies hold the device's own there.
    uint8_t tailsKnown_ = 0;
    std::function<void()> whenQueued_;     // runs once the writes after the reads are queued
    std::function<void()> allPresetsRead_; // the reply to ReadAllPresetsForFile
    int transferCount_ = 0;                // packets of the current transfer with a progress value
    int savedOnOff_ = 0;                   // a channel's on state while its block goes out
};
