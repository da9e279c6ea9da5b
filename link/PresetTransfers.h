// The session's transfers: presets loaded from and stored to the device,
// the reads of a whole-device file, single blocks sent with their channel
// muted, the repair of a transfer a closing link cut short, and the finish
// of the queued writes before a close. Every operation only queues packets,
// under g_DeviceLock; the replies move the transfer window's bar and the one
// flagged to notify ends the transfer. UI thread.
#pragma once

#include "link/LinkEngine.h"
#include "model/DataDefine.h"
#include "model/DeviceLock.h"
#include "model/Packet.h"

#include <cstdint>
#include <functional>

class COutputChannel;

class CPresetTransfers {
public:
    explicit CPresetTransfers(CLinkEngine& engine) : e_(engine) {}
    CPresetTransfers(const CPresetTransfers&) = delete;
    CPresetTransfers& operator=(const CPresetTransfers&) = delete;

    // Before a close: waits on the UI thread until the device has answered
    // every write queued now (a transfer's blocks, its master restore, the
    // edits), so that the device is left neither muted nor half-written.
    // The wait is bounded: twice the packets left at the device's pace plus
    // a margin, at most the timings' limit; it ends early when the link is
    // lost. True when every write was answered (or none was queued).
    bool FinishQueuedWrites();

    // The operations that pack the model's texts append what a text field
    // could not hold to *refused (may be null); the caller says it once the
    // lock is released.
    void SendPresetToDevice(int preset, bool fromModel, TextFieldErrors* refused = nullptr);
    void SendAllPresetsToDevice(TextFieldErrors* refused = nullptr);
    void LoadDevicePreset(int preset);
    // Queues the reads of the six stored presets for a whole-device file;
    // whenRead runs once the last block is in, before the transfer ends.
    void ReadAllPresetsForFile(std::function<void()> whenRead);
    void SendInputChannelBlock(int input, TextFieldErrors* refused = nullptr);
    void SendOutputBlock(int output, TextFieldErrors* refused = nullptr);
    void SendOutputOffFrame(int output);
    // Output to takes from's equaliser, crossover and mode; when connected
    // its block is queued.
    void CopyOutputEq(int from, int to, TextFieldErrors* refused = nullptr);
    void MuteOutputsForTransfer(int restore);

    // Appends a packet of the current transfer: its progress value, the
    // block flag and a notify flag; then the counter advances unless told not to.
    enum TransferNotify { kNotifyNone, kNotifySent, kNotifyDone };
    void QueueWithProgress(PacketPtr frame, int notify = kNotifyNone, bool advance = true);
    // A new link's transfer counts from 0.
    void ResetCount() { transferCount_ = 0; }
    int TransferCount() const { return transferCount_; }
    int SavedOnOff() const { return savedOnOff_; }

    // WM_TRANSFER_STEP and WM_ALL_PRESETS_READ.
    void OnTransferDone();
    void OnAllPresetsRead();

    // ---- a transfer cut short ----------------------------------------------
    // A transfer mutes the master first and gives its on state back only in
    // its last packet: a link that closes before that packet went out leaves
    // the device muted. The session remembers it when the link closes; once
    // the device's data is complete on the next link, the master's on state
    // goes back to the device and the host says that the transfer did not
    // complete. True when it did so.
    bool RestoreAfterInterruptedTransfer();
    bool HasInterruptedTransfer() const { return interrupted_; }
    // Closing a link: is a transfer's master restore still queued?
    void NoteInterruptedTransfer();

private:
    // The end of a whole-preset transfer: ranges, running flag, the window.
    void StartTransferWindow(bool setViewProgress);
    void QueueOutputOff(COutputChannel& out);
    // A block frame (BuildBlockPacket) with the model's lock password.
    PacketPtr BlockPacket(int slot, int group, int index, int fromCurrent, int fromPreset,
                          TextFieldErrors* refused = nullptr) const;
    // The master packet that ends a transfer's muting, marked as such.
    void QueueMasterRestore() REQUIRES(g_DeviceLock);

    CLinkEngine& e_;
    std::function<void()> allPresetsRead_; // the reply to ReadAllPresetsForFile
    int transferCount_ = 0;                // packets of the current transfer with a progress value
    int savedOnOff_ = 0;                   // a channel's on state while its block goes out
    int savedMasterOn_ = 0;     // the master's on state while outputs are muted for a transfer
    bool interrupted_ = false;  // a transfer's master restore never went out
    uint8_t interruptedOn_ = 0; // the on state it would have given back
};
