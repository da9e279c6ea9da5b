/*
 * Keeps one atomic flag per polled record, indexed by PolledRecord, so the master slot (index 0)
 * is always checked first.
 */
#include "model/SendRequests.h"

namespace {

constexpr int kMaster = static_cast<int>(PolledRecord::Master);

} // namespace

void CSendRequests::Ask(SendRequest request, bool wanted) {
    asked_[request.slot_] = wanted;
}

void CSendRequests::AskMaster(MasterRecordKey, bool wanted) {
    asked_[kMaster] = wanted;
}

void CSendRequests::WithdrawMaster() {
    asked_[kMaster] = false;
}

bool CSendRequests::IsAsked(SendRequest request) const {
    return asked_[request.slot_].load();
}

bool CSendRequests::IsMasterAsked() const {
    return asked_[kMaster].load();
}

bool CSendRequests::AnyAsked() const {
    for (const std::atomic<bool>& asked : asked_)
        if (asked.load()) return true;
    return false;
}

// exchange reads and clears in one step, so an ask that lands just after it stays set for the next
// pass; lower indices win.
std::optional<PolledRecord> CSendRequests::TakeFirst() {
    for (int i = 0; i < kCount; ++i)
        if (asked_[i].exchange(false)) return static_cast<PolledRecord>(i);
    return std::nullopt;
}
