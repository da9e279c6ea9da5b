// The command engine: the reply side of the program's one send queue
// (SendQueue.h, which it is): the assembler that collects the device's
// reply frames from whatever pieces the transports hand in, and the
// dispatcher that acts on each reply, taking the head it answers.
//
// Reply frame, from the 0xEE on (the three 0x6B before it are not kept):
//   EE | code | id | slot | group | channel | item | - | - | len(LE16)
//   | payload | XOR(code..payload) | AA
#pragma once

#include "link/SendQueue.h"
#include "model/DeviceLock.h"
#include "model/DeviceView.h"
#include "model/Notify.h"

#include <atomic>
#include <cstdint>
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

class CCommandEngine : public CSendQueue {
public:
    // mainView: where the results of long commands go (the link engine's
    // endpoint); null drops them.
    explicit CCommandEngine(IViewNotify* mainView = nullptr) : mainView_(mainView) {}
    CCommandEngine(const CCommandEngine&) = delete;
    CCommandEngine& operator=(const CCommandEngine&) = delete;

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

    // The master's on state as the device last showed or took it on this
    // link: its record or status read, or a write of its record answered
    // that was no step's muting. 0 or 1; -1 not known (ForgetDeviceMaster:
    // a new link). Either thread.
    int DeviceMasterOn() const { return deviceMasterOn_.load(); }
    void ForgetDeviceMaster() { deviceMasterOn_ = -1; }

    // What the device of this link holds, as far as its reads answered and
    // the writes it took tell (DeviceView.h): forgotten as a link begins.
    DeviceView View() const REQUIRES(g_DeviceLock) { return view_; }
    void ForgetView() REQUIRES(g_DeviceLock) { view_.Forget(); }
    // A course drawn from that view through every frame still queued, head
    // first: what the device holds once it has taken them so far.
    StepCourse CourseFromHere() const REQUIRES(g_DeviceLock);
    // What the device will hold once it has taken every frame queued now.
    DeviceView ViewAfterQueue() const REQUIRES(g_DeviceLock);
    // A record written over the device's own as it holds it when the frame
    // leaves: a view-only read of it, then its frame with the fields of
    // `bytes` that `mask` marks over it (CSendData::OverOwnRecord), flagged
    // as a step's mute or return where asked.
    enum : unsigned { kMutesMaster = 1, kRestoresMaster = 2 };
    void QueueOverOwnRecord(int record, const std::vector<uint8_t>& bytes,
                            const std::vector<uint8_t>& mask, unsigned flags = 0)
        REQUIRES(g_DeviceLock);
    // The head is about to go out (the worker, under the lock): such a frame
    // takes the record as the read before it brought it (the view's), the
    // fields over it; where the view does not know the record, it goes as it
    // was built.
    void BindHead() REQUIRES(g_DeviceLock);

    // Since the head request last left the queue, a frame failed its trailer
    // or checksum test or announced a length that no frame can have.
    bool FrameRejected() const { return rejectedAt_.load() == RemovedCount() + 1; }

protected:
    void OnCleared() override REQUIRES(g_DeviceLock);

private:
    // Runs the assembler over count bytes of chunk_; see the feed operations.
    int AssembleFrame(int count);
    int AssembleLocked(int count) REQUIRES(g_DeviceLock);
    int CheckAndDispatch() REQUIRES(g_DeviceLock);
    int DispatchData() REQUIRES(g_DeviceLock);
    // The transfer marker's read answered without a whole record (no data,
    // a short one, a repeat request): taken, the marker not known.
    int MarkerNotAnswered() REQUIRES(g_DeviceLock);
    // Takes the head for the current reply: progress step, then removal by the caller.
    void UpdateProgress() REQUIRES(g_DeviceLock);
    int NotifyLongCommand(int keep) REQUIRES(g_DeviceLock);
    // The head, answered, wrote the device's master record.
    void TakeMasterWritten() REQUIRES(g_DeviceLock);
    void StoreMusicBlock(const uint8_t* payload, int n) REQUIRES(g_DeviceLock);
    void StoreOutputBlock(const uint8_t* payload, int n) REQUIRES(g_DeviceLock);
    void StoreDeviceRecord(const uint8_t* payload, int n) REQUIRES(g_DeviceLock);
    // The head, answered, was a write the device took: the view follows it.
    void TakeWriteIntoView() REQUIRES(g_DeviceLock);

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

    IViewNotify* const mainView_;
    std::atomic<IViewNotify*> notifyWnd_{nullptr};
    std::atomic<ITransferProgress*> progress_{nullptr};
    // RemovedCount() + 1 when a frame was rejected (0: none): the worker's
    // feeds set it, tests read it.
    std::atomic<uint64_t> rejectedAt_{0};
    std::atomic<int> deviceMasterOn_{-1};
    int frameLength_ = 0; // n + 13, once the length field is in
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
    DeviceView view_ GUARDED_BY(g_DeviceLock);
};
