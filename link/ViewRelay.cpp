/*
 * Posts get the posting thread's link number packed into the upper 32 bits of wParam. A send from
 * any thread but the UI thread parks a Request on its own stack in a deque and blocks on done_
 * until Drain, on the UI thread, makes the real Send and fills in the result.
 */
#include "link/ViewRelay.h"

namespace {

constexpr int kLinkShift = 32;
// Needs a 64-bit WPARAM so the low 32 bits stay free for the message.
static_assert(sizeof(WPARAM) * 8 >= 2 * kLinkShift, "wParam has no room for a link's number");

// Per thread: each worker sets its own number; every other thread keeps 0.
thread_local unsigned t_postingLink = 0;

} // namespace

void CViewRelay::SetPostingLink(unsigned link) {
    t_postingLink = link;
}

unsigned CViewRelay::TakeLinkNumber(WPARAM& wParam) {
    // Example: wParam 0x0000000300000007 gives link 3 and leaves wParam as 7.
    const auto link = static_cast<unsigned>(wParam >> kLinkShift);
    wParam &= (WPARAM{1} << kLinkShift) - 1;
    return link;
}

CViewRelay::CViewRelay(IViewNotify& target, std::function<void()> wake)
    : target_(target), wake_(std::move(wake)), uiThread_(std::this_thread::get_id()) {}

void CViewRelay::Post(unsigned msg, WPARAM wParam, LPARAM lParam) {
    target_.Post(msg, wParam | static_cast<WPARAM>(t_postingLink) << kLinkShift, lParam);
}

LRESULT CViewRelay::Send(unsigned msg, WPARAM wParam, LPARAM lParam) {
    if (std::this_thread::get_id() == uiThread_) return target_.Send(msg, wParam, lParam);
    Request request{msg, wParam, lParam};
    std::unique_lock<std::mutex> lock(mutex_);
    // The request lives in this stack frame; the wait below keeps the frame alive until Drain has
    // written result and done.
    waiting_.push_back(&request);
    lock.unlock();
    if (wake_) wake_();
    lock.lock();
    // The predicate guards against spurious wake-ups and against notify_all meant for another
    // waiter.
    done_.wait(lock, [&] { return request.done; });
    return request.result;
}

void CViewRelay::Drain() {
    for (;;) {
        Request* request;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (waiting_.empty()) return;
            request = waiting_.front();
            waiting_.pop_front();
        }
        // Called without mutex_ held, so other threads can queue requests meanwhile.
        const LRESULT result = target_.Send(request->msg, request->w, request->l);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            request->result = result;
            request->done = true;
        }
        done_.notify_all();
    }
}

size_t CViewRelay::Waiting() {
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_.size();
}
