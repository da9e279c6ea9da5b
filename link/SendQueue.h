// The one send queue of the program: only its head is on the wire. Packets
// are numbered by how many have left at its head (RemovedCount()), which the
// transfer under way counts by; a gate holds a transfer's frames until its
// note is on disk; a frame may go ahead of the queue (the status request)
// while its head waits. Every operation takes g_DeviceLock itself.
#pragma once

#include "link/SendData.h"
#include "model/DeviceLock.h"
#include "model/Packet.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

class CSendQueue {
public:
    CSendQueue() = default;
    virtual ~CSendQueue();
    CSendQueue(const CSendQueue&) = delete;
    CSendQueue& operator=(const CSendQueue&) = delete;

    // ---- the send queue ----------------------------------------------------
    // The queue owns the packet from now on; a null packet is ignored. A
    // plain built frame is queued with the default send policy.
    void AddPacket(PacketPtr packet);
    int GetCount() const;
    // The head, or null. Valid until the head is removed or the queue cleared.
    CSendData* GetHead() const;
    void RemoveHead();
    // Deletes every packet (the frame ahead too) and opens the gate; the
    // numbers of the frames to come start again where the cleared ones began.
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
    // The number the next packet queued takes.
    uint64_t NextNumber() const;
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
    // RemovedCount()), nothing leaves until Pass has reached until. Once the
    // head has waited there past limitMs the gate is late, which TakeGateNews
    // tells once; it stays shut all the same, until Pass reaches its mark (the
    // note on disk, or the user's word to go on without it), and a late gate
    // that opens is told once too. A second hold before the first is passed
    // holds from the earlier frame to the later mark, within the first one's
    // time. Pass may come from any thread; Clear opens the gate untold (the
    // link that ends with it is said otherwise).
    void HoldFrom(uint64_t from, uint64_t until, int limitMs);
    void Pass(uint64_t reached);
    // The head waits at the gate: nothing of the queue leaves meanwhile.
    // Under g_DeviceLock (the worker).
    bool HeadHeld() REQUIRES(g_DeviceLock);
    // What the gate did since the last call: it became late, or a late gate opened.
    enum class GateNews { None, Late, Opened };
    GateNews TakeGateNews();
    // The head waits at a late gate now; and the mark that gate waits for.
    bool GateLate() const;
    uint64_t GateMark() const;
    // A frame that goes before the queue while its head waits at the gate
    // (the status request): it is the head until answered, and counts for
    // none of the queue's numbers. Nothing when one is there already.
    void SendAhead(PacketPtr packet);

protected:
    // The head: the frame ahead, else the queue's first.
    CSendData* HeadLocked() const REQUIRES(g_DeviceLock);
    // Clear has run (under the lock): what reads the replies starts afresh.
    virtual void OnCleared() REQUIRES(g_DeviceLock) {}

private:
    std::deque<std::unique_ptr<CSendData>> queue_ GUARDED_BY(g_DeviceLock);
    std::atomic<uint64_t> removed_{0}; // changes under the lock with queue_
    // The gate: held while holdUntil_ > passed_, from frame holdFrom_ on,
    // until holdEnd_ at the latest.
    uint64_t holdFrom_ GUARDED_BY(g_DeviceLock) = 0;
    uint64_t holdUntil_ GUARDED_BY(g_DeviceLock) = 0;
    uint64_t passed_ GUARDED_BY(g_DeviceLock) = 0;
    std::chrono::steady_clock::time_point holdEnd_ GUARDED_BY(g_DeviceLock);
    // The hold has passed its time with the head at it (told as Late), until it opens.
    bool late_ GUARDED_BY(g_DeviceLock) = false;
    std::atomic<bool> lateNews_{false};
    std::atomic<bool> openedNews_{false};
    // The frame sent ahead of the queue, until answered.
    std::unique_ptr<CSendData> ahead_ GUARDED_BY(g_DeviceLock);
};
