#include "link/LinkWorker.h"

#include "model/FrameBuilder.h"
#include "model/Globals.h"
#include "model/Notify.h"
#include "model/ThreadRole.h"
#include "link/LinkGlobals.h"
#include "link/ViewRelay.h"

#include <algorithm>

namespace {

// A step longer than this counts as this long for the pace.
constexpr long long kLongestPaceUs = 60'000'000;

} // namespace

CLinkWorker::CLinkWorker(CCommandEngine& command, CUsbLink& usb, CNetworkTransport& net,
                         IPacketPoller& poller, IViewNotify& view, const LinkTimings& timings)
    : command_(command), usb_(usb), net_(net), poller_(poller), view_(view), timings_(timings) {
    // Whoever opens a connection (this worker after a failure, the UI
    // thread, the firmware update), a reply the last one cut short must not
    // take the first bytes of the new one's replies as its rest.
    const auto fresh = [&command] { command.ResetReceive(); };
    net_.SetOnConnected(fresh);
    usb_.SetOnOpened(fresh);
}

CLinkWorker::~CLinkWorker() {
    if (thread_.joinable()) StopIo(false);
    net_.SetOnConnected(nullptr);
    usb_.SetOnOpened(nullptr);
}

// ---------------------------------------------------------------------------
// Life cycle
// ---------------------------------------------------------------------------

void CLinkWorker::StartLinkWorker() {
    events_.ResetAll();
    {
        std::lock_guard<std::mutex> lock(resumeMutex_);
        resumeRequested_ = false;
    }
    alive_ = 1;
    awake_ = 0;
    lostReports_ = 0;
    if (++link_ == 0) link_ = 1; // 0 marks a post of no link
    thread_ = std::thread([this, link = link_] {
        // From here until it ends, the worker's buffers are its own.
        thread_role::EnterLinkWorker();
        CViewRelay::SetPostingLink(link);
        WaitForResume();
        LinkWorker();
        thread_role::LeaveLinkWorker();
    });
}

void CLinkWorker::WaitForResume() {
    std::unique_lock<std::mutex> lock(resumeMutex_);
    resumed_.wait(lock, [this] { return resumeRequested_; });
    resumeRequested_ = false;
}

void CLinkWorker::ResumeWorker() {
    if (!thread_.joinable() || awake_.load()) return;
    {
        std::lock_guard<std::mutex> lock(resumeMutex_);
        resumeRequested_ = true;
    }
    resumed_.notify_all();
}

void CLinkWorker::StartIo() {
    g_DeviceAbnormal = 0;
    if (!thread_.joinable()) {
        StartLinkWorker();
        events_.Set(g_StateFlags[kFlagFirmwareMode].load() ? CLinkEvents::kFirmwareStep
                                                           : CLinkEvents::kNormalStep);
        g_UsbLinkUp = 1;
        connected_ = 1;
        ResumeWorker();
        return;
    }
    g_UsbLinkUp = 1;
    connected_ = 1;
}

void CLinkWorker::StopIo(bool release) {
    if (thread_.joinable()) {
        events_.Set(CLinkEvents::kEnd);
        // A suspended worker wakes and finds the end event first.
        {
            std::lock_guard<std::mutex> lock(resumeMutex_);
            resumeRequested_ = true;
        }
        resumed_.notify_all();
        // The worker may be waiting for this thread to take a message it
        // sends to the view: keep delivering them while waiting.
        while (alive_.load()) {
            if (pump_) pump_();
            std::unique_lock<std::mutex> lock(resumeMutex_);
            resumed_.wait_for(lock, std::chrono::milliseconds(timings_.stopPoll),
                              [this] { return !alive_.load(); });
        }
        thread_.join();
        if (pump_) pump_();
    }
    if (!release) return;
    alive_ = 0;
    awake_ = 1;
    events_.ResetAll();
    g_UsbLinkUp = 0;
    connected_ = 0;
    net_.StartProbe();
}

void CLinkWorker::LinkWorker() {
    alive_ = 1;
    awake_ = 1;
    for (;;) {
        switch (events_.WaitAny(timings_.workerWait)) {
        case CLinkEvents::kEnd: {
            std::lock_guard<std::mutex> lock(resumeMutex_);
            alive_ = 0;
            resumed_.notify_all();
            return;
        }
        case CLinkEvents::kSuspend:
            awake_ = 0;
            WaitForResume();
            awake_ = 1;
            break;
        case CLinkEvents::kFirmwareStep:
            if (!firmware_ || firmware_->UpdateEnded()) {
                events_.Reset(CLinkEvents::kFirmwareStep);
            } else if (g_ConnectionKind.load() == 1) {
                if (g_UsbLinkUp.load())
                    firmware_->UsbFirmwareExchange();
                else
                    events_.SleepUnlessEnded(timings_.linkDownSleep);
            } else if (g_ConnectionKind.load() == 2 && g_NetLinkUp.load()) {
                firmware_->NetFirmwareExchange();
            } else {
                events_.SleepUnlessEnded(timings_.linkDownSleep);
            }
            break;
        case CLinkEvents::kNormalStep:
            if ((firmware_ && firmware_->Cancelling()) || g_DeviceAbnormal.load()) {
                events_.Reset(CLinkEvents::kNormalStep);
                break;
            }
            NormalStep();
            break;
        default:
            break;
        }
    }
}

void CLinkWorker::NormalStep() {
    const auto start = std::chrono::steady_clock::now();
    const uint64_t removed = command_.RemovedCount();
    if (g_ConnectionKind.load() == 1) {
        UsbExchange();
    } else if (g_ConnectionKind.load() == 2) {
        if (g_NetLinkUp.load())
            NetExchange();
        else
            events_.SleepUnlessEnded(timings_.linkDownSleep);
    }
    events_.SleepUnlessEnded(timings_.pacing);
    if (command_.RemovedCount() == removed) return;
    // A step that took a packet: the pace follows the last few such steps.
    const auto took = std::chrono::steady_clock::now() - start;
    const long long us = std::min<long long>(
        std::chrono::duration_cast<std::chrono::microseconds>(took).count(), kLongestPaceUs);
    const long long before = paceUs_.load();
    paceUs_ = static_cast<int>(before == 0 ? us : (3 * before + us) / 4);
}

int CLinkWorker::PaceMs() const {
    const int us = paceUs_.load();
    return us == 0 ? timings_.pacing : (us + 999) / 1000;
}

void CLinkWorker::ReportLinkLost(LPARAM reason) {
    ++lostReports_;
    view_.Post(WM_LINK_LOST, 0, reason);
}

long long CLinkWorker::MsSinceExchangeStart() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 exchangeStart_)
        .count();
}

CSendData* CLinkWorker::TakeHead() {
    // Under the lock: the UI thread appends to the queue meanwhile. A polled
    // packet goes out in this same step, so an edit costs one exchange.
    DeviceLockGuard lock(g_DeviceLock);
    // Frames held at the gate go first, once it opens: nothing of the queue
    // or the poller's changes passes them. The device is still asked for its
    // status meanwhile, every other step as when idle.
    if (command_.HeadHeld()) {
        statusAskedLast_ = !statusAskedLast_;
        if (statusAskedLast_) command_.SendAhead(poller_.StatusRequest());
        return statusAskedLast_ ? command_.GetHead() : nullptr;
    }
    if (CSendData* head = command_.GetHead()) {
        statusAskedLast_ = false;
        return head;
    }
    PacketPtr polled = poller_.TakeNextPacket();
    const bool status = polled && IsStatusRequest(*polled);
    if (status && statusAskedLast_) {
        // Nothing to send: the device is asked for its status every other
        // step only, which halves its load while nothing happens. The step
        // between sends nothing, so a change made meanwhile leaves at once.
        statusAskedLast_ = false;
        return nullptr;
    }
    statusAskedLast_ = status;
    command_.AddPacket(std::move(polled));
    return command_.GetHead();
}

void CLinkWorker::ReportLateGate() {
    // A transfer's frames leave without their note, which did not reach the disk in time.
    if (command_.TakeLateGate()) view_.Post(WM_NOTE_NOT_KEPT, kNoteLate, 0);
}

// ---------------------------------------------------------------------------
// USB
// ---------------------------------------------------------------------------

void CLinkWorker::UsbExchange() {
    exchangeStart_ = std::chrono::steady_clock::now();
    if (UsbWritePacket()) UsbReadReply();
}

int CLinkWorker::UsbWritePacket() {
    if (!usb_.IsOpen()) {
        if (usb_.OpenHidDevice()) {
            command_.RewindHead();
        } else {
            ReportLinkLost();
            events_.SleepUnlessEnded(timings_.linkDownSleep);
        }
        return 0;
    }
    if (!g_UsbLinkUp.load()) return 0;
    CSendData* head = TakeHead();
    ReportLateGate();
    if (!head) return 0;
    int sends;
    {
        DeviceLockGuard lock(g_DeviceLock);
        // A head whose whole frame went out without a reply taking it (a
        // repeat request, a reply that never came) goes out again from its
        // first report, a bounded number of times.
        if (head->GetChunk() >= head->GetLength()) head->RewindChunks();
        if (head->GetChunk() == 0) head->SetRetry(head->GetRetry() + 1);
        sends = head->GetRetry();
    }
    if (sends > kMaxSends) {
        if (sends == kMaxSends + 1) ReportLinkLost();
        return 0;
    }
    for (;;) {
        if (!usb_.TakeNextChunk(*head)) return 1;
        const int written = usb_.WriteOutReport();
        if (written >= 0) command_.HeadWentOut();
        if (!g_UsbLinkUp.load() || Ending()) return 0;
        if (written < 0) {
            // The device is gone or refuses reports: no reply will come.
            ReportLinkLost();
            return 0;
        }
    }
}

int CLinkWorker::ReadReportWithin(int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        const int slice = static_cast<int>(std::clamp<long long>(left, 0, timings_.waitSlice));
        const int n = usb_.ReadInReport(slice);
        if (n != 0) return n > 0 ? n : -1;
        if (Ending() || !g_UsbLinkUp.load()) return -2;
        if (left <= 0) return 0;
    }
}

int CLinkWorker::UsbReadReply() {
    int longWait;
    {
        DeviceLockGuard lock(g_DeviceLock);
        CSendData* head = command_.GetHead();
        longWait = head ? head->GetLongWait() : 0;
    }
    const int perRead = longWait ? timings_.usbLongRead : timings_.usbRead;
    const int limit = longWait ? timings_.longReplyLimit : timings_.replyLimit;
    for (;;) {
        if (!g_UsbLinkUp.load()) return 0;
        const int n = ReadReportWithin(perRead);
        if (n == -2) return 0;
        if (n <= 0) {
            usb_.DiscardInput();
            if (g_UsbLinkUp.load()) ReportLinkLost();
            return 0;
        }
        const int fed = usb_.FeedInReport(command_);
        if (fed == kFeedMore && MsSinceExchangeStart() > limit) {
            events_.SleepUnlessEnded(timings_.lateReplySleep);
            if (g_UsbLinkUp.load() && !Ending()) ReportLinkLost();
            return 0;
        }
        // A repeat request ends the exchange too: the rewound head goes out
        // again at the next one.
        if (fed != kFeedMore) return 1;
    }
}

// ---------------------------------------------------------------------------
// Network
// ---------------------------------------------------------------------------

void CLinkWorker::NetExchange() {
    exchangeStart_ = std::chrono::steady_clock::now();
    if (NetSendPacket()) NetReceiveReply();
}

void CLinkWorker::StopReconnecting() {
    noReconnect_ = true;
    events_.Wake();
}

void CLinkWorker::NetReconnect() {
    net_.Close();
    const auto closing = [this] { return !Reconnects(); };
    if (events_.SleepUnlessEndedOr(timings_.netReconnectSleep, closing) &&
        net_.Connect([this] { return Ending() || !Reconnects(); })) {
        const uint64_t head = command_.RemovedCount();
        reconnects_ = head == reconnectHead_ ? reconnects_ + 1 : 1;
        reconnectHead_ = head;
        if (reconnects_ <= kMaxSends) {
            command_.RestartHead();
            return;
        }
        // The device takes connections but answers none of them.
        g_NetLinkUp = 0;
        ReportLinkLost();
        return;
    }
    // The close waits for the device's answers only as long as the link
    // holds: a reconnect (seconds) would hold the program's end.
    if (!Reconnects() && !Ending()) {
        g_NetLinkUp = 0;
        ReportLinkLost();
    }
}

int CLinkWorker::NetSendPacket() {
    CSendData* head = TakeHead();
    ReportLateGate();
    if (!head) return 0;
    int sends;
    {
        DeviceLockGuard lock(g_DeviceLock);
        if (head->GetCommand() != 0) return 0; // the firmware exchange's
        head->SetRetry(head->GetRetry() + 1);
        sends = head->GetRetry();
        if (sends <= kMaxSends) head->RewindChunks();
    }
    if (sends > kMaxSends) {
        if (sends == kMaxSends + 1) {
            g_NetLinkUp = 0;
            ReportLinkLost();
        }
        return 0;
    }
    if (!net_.Send(head->GetData(), head->GetLength())) {
        NetReconnect();
        return 0;
    }
    command_.HeadWentOut();
    if (head->GetLongWait()) {
        // The device works on a long command without answering over the
        // network. The packet has gone out: it must not go out again.
        command_.RemoveHead();
        if (!events_.SleepUnlessEnded(timings_.longCommandWait)) return 0;
        g_TransferRunning = 0;
        if (!events_.SleepUnlessEnded(timings_.longCommandTail)) return 0;
        view_.Post(WM_LONG_COMMAND_DONE, 0, 0);
        return 0;
    }
    return 1;
}

int CLinkWorker::NetReceiveReply() {
    for (;;) {
        int count = 0;
        net_.Receive(count, [this] { return Ending(); });
        if (Ending()) return 0;
        if (count <= 0) {
            // Nothing within the receive time-out, or the connection closed or
            // failed: connect again while the module's subnet is there.
            if (net_.IsDeviceOnLocalSubnet()) {
                NetReconnect();
                return 0;
            }
            g_NetLinkUp = 0;
            ReportLinkLost();
            return 1;
        }
        if (net_.FeedReceived(command_, count) != kFeedMore) return 1;
        if (MsSinceExchangeStart() >= timings_.netReplyLimit) {
            if (connected_.load()) {
                if (net_.IsDeviceOnLocalSubnet()) {
                    NetReconnect();
                } else {
                    g_NetLinkUp = 0;
                    ReportLinkLost(2);
                }
            }
            return 0;
        }
    }
}
