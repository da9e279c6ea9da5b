// The command engine: the one send queue of the program (only its head is
// on the wire), the assembler that collects the device's reply frames from
// whatever pieces the transports hand in, and the dispatcher that acts on
// each reply. Every queue operation takes g_DeviceLock itself.
//
// Reply frame, from the 0xEE on (the three 0x6B before it are not kept):
//   EE | code | id | slot | group | channel | item | - | - | len(LE16)
//   | payload | XOR(code..payload) | AA
#pragma once

#include "model/DeviceLock.h"
#include "model/Notify.h"
#include "link/SendData.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

// What a transport does after handing bytes to the engine.
enum FeedResult : int {
    kFeedMore = 0,   // no reply has ended the exchange: keep reading
    kFeedDone = 1,   // the exchange is over: the reply took the head, or the device is abnormal
    kFeedRepeat = 2, // the device asked for the head again: end the exchange, it goes out again
};

constexpr int kAssemblyBufferSize = 400;

class ITransferProgress;

class CCommandEngine {
public:
    // mainView: where the results of long commands go (the link engine's
    // endpoint); null drops them.
    explicit CCommandEngine(IViewNotify* mainView = nullptr) : mainView_(mainView) {}
    virtual ~CCommandEngine();
    CCommandEngine(const CCommandEngine&) = delete;
    CCommandEngine& operator=(const CCommandEngine&) = delete;

    // ---- the send queue ----------------------------------------------------
    // The queue owns the packet from now on; a null packet is ignored. A
    // plain built frame is queued with the default send policy.
    void AddPacket(PacketPtr packet);
    int GetCount() const;
    // The head, or null. Valid until the head is removed or the queue cleared.
    CSendData* GetHead() const;
    void RemoveHead();
    // Deletes every packet and resets the reply assembler; the next status
    // reaches the view whatever it says.
    void Clear();
    void RewindHead();
    // The head goes out on a new connection as on its first: its bytes from
    // the start, its sends counted afresh.
    void RestartHead();
    void MarkHeadResend();
    // Runs f on every queued packet, head first, under the lock.
    void ForEachPacket(const std::function<void(const CSendData&)>& f) const;
    // The packet queued last tells the view msg once its reply has taken it
    // (nothing when the queue is empty).
    void SetAnsweredMessageOfLast(unsigned msg);
    // How many packets have left the queue at its head (answered, or gone
    // out for good), not counting those Clear deleted.
    uint64_t RemovedCount() const { return removed_.load(); }
    // The packet numbered at (RemovedCount() numbering) may be on the device:
    // it was answered, or it is the head and bytes of it were written.
    bool MayHaveReached(uint64_t at) const;
    // Bytes of the head were written to the device (the worker).
    void HeadWentOut();
    // The RemovedCount() at which every packet queued now, up to the last one
    // that matches, has left the queue; RemovedCount() when none matches.
    uint64_t RemovedCountAfterLast(const std::function<bool(const CSendData&)>& match) const;

    // ---- the gate ----------------------------------------------------------
    // Frames wait in the queue until a mark is passed (a transfer's until its
    // note is on disk): from frame number from on (the head's number is
    // RemovedCount()), nothing leaves until Pass has reached until, or for
    // limitMs at most; then the gate opens by itself, which TakeLateGate
    // tells once. A second hold before the first is passed holds from the
    // earlier frame to the later mark, within the first one's time. Pass may
    // come from any thread; Clear opens the gate.
    void HoldFrom(uint64_t from, uint64_t until, int limitMs);
    void Pass(uint64_t reached);
    // The head waits at the gate: nothing of the queue leaves meanwhile.
    // Opens a gate whose time is up. Under g_DeviceLock (the worker).
    bool HeadHeld() REQUIRES(g_DeviceLock);
    // The gate opened by itself since the last call.
    bool TakeLateGate() { return lateGate_.exchange(false); }
    // A frame that goes before the queue while its head waits at the gate
    // (the status request): it is the head until answered, and counts for
    // none of the queue's numbers. Nothing when one is there already.
    void SendAhead(PacketPtr packet);

    // ---- the reply side ----------------------------------------------------
    // Receives the reply notifications (the main view). Long-command results
    // go to the main view given at construction.
    void SetNotifyWnd(IViewNotify* wnd) { notifyWnd_ = wnd; }
    IViewNotify* GetNotifyWnd() const { return notifyWnd_; }
    // The transfer window's bar, which the progress steps of replies move
    // (null: none). Set by the UI thread, read by the worker's feeds: atomic.
    void SetTransferProgress(ITransferProgress* bar) { progress_ = bar; }

    // The feed operations run the assembler on what a transport received and
    // return a FeedResult. They take g_DeviceLock for the dispatch and notify
    // the view after releasing it (the output-map halves are sent and wait
    // for the view), so callers must not hold the lock.
    //
    // Bytes 1..count-1 of a USB transport's input report (report id at 0),
    // zeroed once taken. count 0 hands in nothing and ends the reading.
    int FeedUsbReport(uint8_t* report, int count);
    // The first n bytes (at most kNetRxSize) of a network receive, zeroed once taken.
    int FeedNetBytes(uint8_t* bytes, int n);
    // A serial transport's byte (features/firmware/SerialPort.h): whole and
    // tested, though no command of the program opens a serial link.
    int FeedSerialByte(uint8_t byte);

    // Returns the assembler to hunting for a frame's sync bytes.
    virtual void ResetReceive();

    // The view hears of the device's status when it changed, and once after
    // Clear or after this call even when it did not: the view asks again when
    // it left one untaken.
    void AskForStatus() { statusWanted_ = true; }

    // The firmware update's half of the progress step: called with the
    // head's step code when a reply takes a firmware packet.
    void SetFirmwareProgressHook(std::function<void(int code)> hook);

    // Fields of the last frame accepted (for the firmware exchange and tests).
    int LastCode() const { return code_; }
    int LastPayloadLength() const { return payloadLength_; }
    // Since the head request last left the queue, a frame failed its trailer
    // or checksum test or announced a length that no frame can have.
    bool FrameRejected() const { return frameRejected_.load(); }

private:
    // Runs the assembler over count bytes of chunk_; see the feed operations.
    int AssembleFrame(int count);
    int AssembleLocked(int count) REQUIRES(g_DeviceLock);
    int CheckAndDispatch() REQUIRES(g_DeviceLock);
    int DispatchData() REQUIRES(g_DeviceLock);
    // Takes the head for the current reply: progress step, then removal by the caller.
    void UpdateProgress() REQUIRES(g_DeviceLock);
    int NotifyLongCommand(int keep) REQUIRES(g_DeviceLock);
    void StoreMusicBlock(const uint8_t* payload, int n) REQUIRES(g_DeviceLock);
    void StoreOutputBlock(const uint8_t* payload, int n) REQUIRES(g_DeviceLock);
    void StoreDeviceRecord(const uint8_t* payload, int n) REQUIRES(g_DeviceLock);

    // Notifications gathered under the lock and delivered after it.
    enum class NoteKind { Post, Send, PostMain, Progress, Firmware };
    struct Note {
        NoteKind kind;
        unsigned msg;
        WPARAM w;
        LPARAM l;
    };
    void AddNote(NoteKind kind, unsigned msg, WPARAM w = 0, LPARAM l = 0);
    void DeliverNotes();

    std::deque<std::unique_ptr<CSendData>> queue_ GUARDED_BY(g_DeviceLock);
    std::atomic<uint64_t> removed_{0}; // changes under the lock with queue_
    // The gate: held while holdUntil_ > passed_, from frame holdFrom_ on,
    // until holdEnd_ at the latest.
    uint64_t holdFrom_ GUARDED_BY(g_DeviceLock) = 0;
    uint64_t holdUntil_ GUARDED_BY(g_DeviceLock) = 0;
    uint64_t passed_ GUARDED_BY(g_DeviceLock) = 0;
    std::chrono::steady_clock::time_point holdEnd_ GUARDED_BY(g_DeviceLock);
    std::atomic<bool> lateGate_{false};
    // The frame sent ahead of the queue, until answered.
    std::unique_ptr<CSendData> ahead_ GUARDED_BY(g_DeviceLock);
    // The head: the frame ahead, else the queue's first.
    CSendData* HeadLocked() const REQUIRES(g_DeviceLock);

    IViewNotify* const mainView_;
    std::atomic<IViewNotify*> notifyWnd_{nullptr};
    std::atomic<ITransferProgress*> progress_{nullptr};
    std::atomic<bool> frameRejected_{false}; // set by the worker's feeds, read by tests
    int frameLength_ = 0;                    // n + 13, once the length field is in
    uint8_t assembly_[kAssemblyBufferSize] = {};
    uint8_t chunk_[kAssemblyBufferSize] = {};
    int syncCount_ = 0;
    int collected_ = 0;
    int syncFound_ = 0;
    int payloadLength_ = 0;
    int code_ = 0;
    int group_ = 0;
    int slot_ = 0;
    int channel_ = 0;
    int itemFlag_ = 0;

    static constexpr int kMaxNotes = 16;
    Note notes_[kMaxNotes] = {};
    int noteCount_ = 0;
    std::function<void(int)> firmwareProgress_;
    std::atomic<bool> statusWanted_{true};
    int statusLength_ GUARDED_BY(g_DeviceLock) = -1; // payload length of the last status reply
};
