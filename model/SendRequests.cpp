#include "model/SendRequests.h"

void CSendRequests::Ask(SendRequest request, bool wanted) {
    asked_[static_cast<int>(request)] = wanted;
}

bool CSendRequests::IsAsked(SendRequest request) const {
    return asked_[static_cast<int>(request)].load();
}

bool CSendRequests::AnyAsked() const {
    for (const std::atomic<bool>& asked : asked_)
        if (asked.load()) return true;
    return false;
}

std::optional<SendRequest> CSendRequests::TakeFirst() {
    for (int i = 0; i < kCount; ++i)
        if (asked_[i].exchange(false)) return static_cast<SendRequest>(i);
    return std::nullopt;
}
