// One queued packet: a command frame (as the model's frame builder makes it,
// model/Packet.h) plus the send policy the link follows for it and how far
// its bytes are out.
#pragma once

#include "model/Packet.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

constexpr int kHidReportSize = 65; // report id 0 and 64 frame bytes

class CSendData : public CPacket {
public:
    // Takes over a built frame's bytes.
    explicit CSendData(CPacket&& frame) : CPacket(std::move(frame)) {}

    void SetRetry(int n) { retry_ = n; }
    int GetRetry() const { return retry_; }
    void SetReady(int flag) { ready_ = flag; }
    int IsReady() const;
    void SetBlockFlag(int flag) { block_ = flag; }
    int GetBlockFlag() const { return block_; }
    void SetProgressValue(int n) { progress_ = n; }
    int GetProgressValue() const { return progress_; }
    void SetNotifyWhenDone(int flag) { notifyDone_ = flag; }
    int IsNotifyDone() const;
    void SetNotifyWhenSent(int flag) { notifySent_ = flag; }
    int IsNotifySent() const;
    void SetCommand(int code) { command_ = code; }
    int GetCommand() const { return command_; }
    void SetSkipProgress(int flag) { skipProgress_ = flag; }
    int GetSkipProgress() const { return skipProgress_; }
    void SetLongWait(int flag) { longWait_ = flag; }
    int GetLongWait() const { return longWait_; }
    void SetResend(int flag) { resend_ = flag; }
    int GetResend() const { return resend_; }
    // Bytes of it were written to the device at least once (a report, or
    // the whole frame to the socket): it may be on the device.
    void SetWentOut() { wentOut_ = true; }
    bool WentOut() const { return wentOut_; }
    // The packet that gives the master back its on state after a transfer
    // muted it: while it is still queued, the transfer has not completed.
    void SetRestoresMaster(int flag) { restoresMaster_ = flag; }
    int RestoresMaster() const { return restoresMaster_; }
    // The packet that mutes the master before a transfer: the transfer's
    // own, no setting of the window's.
    void SetMutesMaster(int flag) { mutesMaster_ = flag; }
    int MutesMaster() const { return mutesMaster_; }
    // A message (model/Notify.h) the view receives once the device's reply
    // has taken this packet; 0 for none.
    void SetAnsweredMessage(unsigned msg) { answeredMessage_ = msg; }
    unsigned AnsweredMessage() const { return answeredMessage_; }
    // A read whose reply goes into the view of what the device holds alone
    // (CCommandEngine::View), not into the window's data.
    void SetViewOnly() { viewOnly_ = true; }
    bool ViewOnly() const { return viewOnly_; }
    // A record frame built again as it leaves (CCommandEngine::BindHead):
    // the record as the device holds it then, which a read queued just
    // before it brings into the view, with the fields of `bytes` that `mask`
    // marks (DataFields.h) over it: a step's master frame switches only the
    // on byte, settings changed offline put only the user's fields. A record
    // of -1: the frame goes as it was built.
    struct OverOwnRecord {
        int record = -1;
        std::vector<uint8_t> bytes;
        std::vector<uint8_t> mask;
    };
    void SetOverOwnRecord(OverOwnRecord over) { over_ = std::move(over); }
    const OverOwnRecord& OverOwn() const { return over_; }
    // The frame's bytes, made again by the frame builder; the send policy stays.
    void ReplaceFrame(PacketPtr frame) {
        if (frame) static_cast<CPacket&>(*this) = std::move(*frame);
    }

    // Fills the next 65-byte USB output report (report id 0, then up to 64
    // frame bytes, zero-padded); 0 when every byte is already out, and then
    // the report is left untouched.
    int NextChunk(uint8_t (&report)[kHidReportSize]);
    void RewindChunks() { chunk_ = 0; }
    int GetChunk() const { return chunk_; }

private:
    int retry_ = 0;
    int ready_ = 1;
    int block_ = 0;
    int progress_ = 0;
    int notifyDone_ = 0;
    int notifySent_ = 0;
    int chunk_ = 0;
    int command_ = 0;
    int skipProgress_ = 0;
    int longWait_ = 0;
    int resend_ = 0;
    bool wentOut_ = false;
    int restoresMaster_ = 0;
    int mutesMaster_ = 0;
    unsigned answeredMessage_ = 0;
    bool viewOnly_ = false;
    OverOwnRecord over_;
};

using SendDataPtr = std::unique_ptr<CSendData>;

// A built frame ready for its send policy; null stays null, and so does
// a frame whose bytes were moved away.
SendDataPtr ToSendData(PacketPtr frame);

// A write of the device's data or records (no read, no firmware step).
bool IsDataWrite(const CSendData& p);
