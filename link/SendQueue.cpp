/*
 * Holds the packets waiting for the device, each access under g_DeviceLock. A packet sent ahead
 * comes before the queue's front. removed_ counts the packets taken off the front, so removed_
 * plus a packet's position gives that packet its running number. A gate stops the front once its
 * number reaches holdFrom_, until Pass reports numbers up to holdUntil_. Past its time limit the
 * gate stays shut and raises late news, which the worker collects through TakeGateNews.
 */
#include "link/SendQueue.h"

#include <algorithm>
#include <utility>

CSendQueue::~CSendQueue() {
    DeviceLockGuard lock(g_DeviceLock);
    queue_.clear();
    ahead_.reset();
}

// ---------------------------------------------------------------------------
// Queue
// ---------------------------------------------------------------------------

void CSendQueue::AddPacket(PacketPtr packet) {
    SendDataPtr queued = ToSendData(std::move(packet));
    if (!queued) return;
    DeviceLockGuard lock(g_DeviceLock);
    queue_.push_back(std::move(queued));
}

int CSendQueue::GetCount() const {
    DeviceLockGuard lock(g_DeviceLock);
    return static_cast<int>(queue_.size());
}

// This is the number the next added packet will get: with 3 removed and 2 queued, it is 5.
uint64_t CSendQueue::NextNumber() const {
    DeviceLockGuard lock(g_DeviceLock);
    return removed_.load() + queue_.size();
}

// The caller holds g_DeviceLock.
CSendData* CSendQueue::HeadLocked() const {
    if (ahead_) return ahead_.get();
    return queue_.empty() ? nullptr : queue_.front().get();
}

CSendData* CSendQueue::GetHead() const {
    DeviceLockGuard lock(g_DeviceLock);
    return HeadLocked();
}

// Removing the ahead packet leaves removed_ unchanged, so the numbers count only queue packets.
void CSendQueue::RemoveHead() {
    DeviceLockGuard lock(g_DeviceLock);
    if (ahead_) {
        ahead_.reset();
    } else {
        if (queue_.empty()) return;
        queue_.pop_front();
        ++removed_;
    }
}

// A number below removed_ has left the queue. The number equal to removed_ may have reached the
// device only if some of the front packet's bytes went out.
bool CSendQueue::MayHaveReached(uint64_t at) const {
    DeviceLockGuard lock(g_DeviceLock);
    if (at < removed_.load()) return true;
    return at == removed_.load() && !queue_.empty() && queue_.front()->WentOut();
}

void CSendQueue::HeadWentOut() {
    DeviceLockGuard lock(g_DeviceLock);
    if (CSendData* head = HeadLocked()) head->SetWentOut();
}

void CSendQueue::SendAhead(PacketPtr packet) {
    SendDataPtr ahead = ToSendData(std::move(packet));
    DeviceLockGuard lock(g_DeviceLock);
    // While one ahead packet is pending, a second one is dropped.
    if (ahead && !ahead_) ahead_ = std::move(ahead);
}

void CSendQueue::Clear() {
    DeviceLockGuard lock(g_DeviceLock);
    queue_.clear();
    ahead_.reset();
    // The numbers of the frames to come start again where the cleared ones began.
    holdUntil_ = passed_;
    late_ = false;
    OnCleared();
}

// Overlapping holds merge. With 10 to 20 held, a hold from 15 to 30 keeps holdFrom_ at 10, raises
// holdUntil_ to 30 and keeps the first hold's deadline.
void CSendQueue::HoldFrom(uint64_t from, uint64_t until, int limitMs) {
    DeviceLockGuard lock(g_DeviceLock);
    if (until <= passed_) return;
    const bool held = holdUntil_ > passed_;
    holdFrom_ = held ? std::min(holdFrom_, from) : from;
    holdUntil_ = std::max(holdUntil_, until);
    if (held) return;
    holdEnd_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    // A late gate passed since the worker last looked: it opened before this hold began.
    if (std::exchange(late_, false)) openedNews_ = true;
}

void CSendQueue::Pass(uint64_t reached) {
    DeviceLockGuard lock(g_DeviceLock);
    // passed_ only grows, so an older report never shuts a gate again.
    passed_ = std::max(passed_, reached);
}

bool CSendQueue::HeadHeld() {
    if (holdUntil_ <= passed_) {
        // A late gate opened (its note on disk, the user's word).
        if (std::exchange(late_, false)) openedNews_ = true;
        return false;
    }
    // The gate stops only the queue's front, and only once its number reaches holdFrom_. An ahead
    // packet still goes.
    if (ahead_ || queue_.empty() || removed_.load() < holdFrom_) return false;
    // Past its time the gate stays shut: the frames go without their note
    // only at the user's word, which the window asks for once it hears.
    if (!late_ && std::chrono::steady_clock::now() >= holdEnd_) {
        // late_ stays set until the gate opens or the queue clears, so each late hold raises
        // lateNews_ once.
        late_ = true;
        lateNews_ = true;
    }
    return true;
}

CSendQueue::GateNews CSendQueue::TakeGateNews() {
    // When both news are pending, Late is returned first and Opened on the next call.
    if (lateNews_.exchange(false)) return GateNews::Late;
    if (openedNews_.exchange(false)) return GateNews::Opened;
    return GateNews::None;
}

bool CSendQueue::GateLate() const {
    DeviceLockGuard lock(g_DeviceLock);
    return late_ && holdUntil_ > passed_;
}

uint64_t CSendQueue::GateMark() const {
    DeviceLockGuard lock(g_DeviceLock);
    return holdUntil_;
}

void CSendQueue::RestartHead() {
    DeviceLockGuard lock(g_DeviceLock);
    if (CSendData* head = HeadLocked()) {
        head->RewindChunks();
        // Unlike RewindHead, this also zeroes the retry count.
        head->SetRetry(0);
    }
}

void CSendQueue::RewindHead() {
    DeviceLockGuard lock(g_DeviceLock);
    if (CSendData* head = HeadLocked()) head->RewindChunks();
}

void CSendQueue::ForEachPacket(const std::function<void(const CSendData&)>& f) const {
    DeviceLockGuard lock(g_DeviceLock);
    for (const auto& p : queue_)
        f(*p);
}

// With removed_ at 4 and matches at positions 0 and 2, this returns 7, the number just past the
// last match. With no match it returns removed_.
uint64_t
CSendQueue::RemovedCountAfterLast(const std::function<bool(const CSendData&)>& match) const {
    DeviceLockGuard lock(g_DeviceLock);
    uint64_t end = removed_.load();
    for (size_t i = 0; i < queue_.size(); ++i)
        if (match(*queue_[i])) end = removed_.load() + i + 1;
    return end;
}

void CSendQueue::SetAnsweredMessageOfLast(unsigned msg) {
    DeviceLockGuard lock(g_DeviceLock);
    // Only the last queue packet is marked, never an ahead one.
    if (!queue_.empty()) queue_.back()->SetAnsweredMessage(msg);
}

void CSendQueue::MarkHeadResend() {
    DeviceLockGuard lock(g_DeviceLock);
    if (CSendData* head = HeadLocked()) head->SetResend(1);
}
