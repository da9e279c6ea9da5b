#include "link/LinkExchange.h"

#include "link/LinkGlobals.h"
#include "model/FrameBuilder.h"
#include "model/Globals.h"
#include "model/Notify.h"

#include <algorithm>

namespace {

// A step longer than this counts as this long for the pace.
constexpr long long kLongestPaceUs = 60'000'000;

} // namespace

CLinkExchange::CLinkExchange(CCommandEngine& command, CUsbLink& usb, CNetworkTransport& net,
                             IPacketPoller& poller, IViewNotify& view, const LinkTimings& timings,
                             CLinkEvents& events, const std::atomic<int>& connected)
    : command_(command), usb_(usb), net_(net), poller_(poller), view_(view), timings_(timings),
      events_(events), connected_(connected) {
    // Whoever opens a connection (this worker after a failure, the UI
    // thread, the firmware update), a reply the last one cut short must not
    // take the first bytes of the new one's replies as its rest.
    const auto fresh = [&command] { command.ResetReceive(); };
    net_.SetOnConnected(fresh);
    usb_.SetOnOpened(fresh);
}

CLinkExchange::~CLinkExchange() {
    net_.SetOnConnected(nullptr);
    usb_.SetOnOpened(nullptr);
}

void CLinkExchange::NormalStep() {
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

int CLinkExchange::PaceMs() const {
    const int us = paceUs_.load();
    return us == 0 ? timings_.pacing : (us + 999) / 1000;
}

void CLinkExchange::ReportLinkLost(LPARAM reason) {
    ++lostReports_;
    view_.Post(WM_LINK_LOST, 0, reason);
}

long long CLinkExchange::MsSinceExchangeStart() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 exchangeStart_)
        .count();
}

CSendData* CLinkExchange::TakeHead() {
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
        command_.BindHead();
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

void CLinkExchange::ReportLateGate() {
    // A transfer's frames wait for their note past the gate's time, or go at last.
    for (;;) {
        switch (command_.TakeGateNews()) {
        case CSendQueue::GateNews::Late:
            view_.Post(WM_DISK_WAIT, kDiskWaitLate, 0);
            continue;
        case CSendQueue::GateNews::Opened:
            view_.Post(WM_DISK_WAIT, 0, 0);
            continue;
        case CSendQueue::GateNews::None:
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// USB
// ---------------------------------------------------------------------------

void CLinkExchange::UsbExchange() {
    exchangeStart_ = std::chrono::steady_clock::now();
    if (UsbWritePacket()) UsbReadReply();
}

int CLinkExchange::UsbWritePacket() {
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

int CLinkExchange::ReadReportWithin(int ms) {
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

int CLinkExchange::UsbReadReply() {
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

void CLinkExchange::NetExchange() {
    exchangeStart_ = std::chrono::steady_clock::now();
    if (NetSendPacket()) NetReceiveReply();
}

void CLinkExchange::StopReconnecting() {
    noReconnect_ = true;
    events_.Wake();
}

void CLinkExchange::NetReconnect() {
    net_.Close();
    // The frame that waits (numbered as the queue numbers its head) has its
    // own new connections: those a frame answered since had are not its.
    const uint64_t head = command_.RemovedCount();
    if (head != reconnectHead_) {
        reconnectHead_ = head;
        reconnects_ = 0;
    }
    // Each new connection comes a pause after the last one failed, refused
    // or not answered, or taken but broken again before the frame's answer;
    // a connection the device takes gets the frame. Once kNewConnections
    // have failed the link is lost at once: no connection is opened that
    // could not take the frame.
    const auto closing = [this] { return !Reconnects(); };
    while (reconnects_ < kNewConnections) {
        ++reconnects_;
        if (!events_.SleepUnlessEndedOr(timings_.netReconnectSleep, closing)) break;
        if (net_.Connect([this] { return Ending() || !Reconnects(); })) {
            command_.RestartHead();
            return;
        }
    }
    // The close waits for the device's answers only as long as the link
    // holds: a reconnect (seconds) would hold the program's end.
    if (Ending()) return;
    g_NetLinkUp = 0;
    ReportLinkLost();
}

int CLinkExchange::NetSendPacket() {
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

int CLinkExchange::NetReceiveReply() {
    // A busy device, or a loaded machine, may let a reply come after one
    // receive's time-out: that connection is still sound. The reply is
    // awaited on it until the reply limit; only a connection that breaks
    // ends the wait sooner.
    const auto overdue = [this] {
        return Ending() || MsSinceExchangeStart() >= timings_.netReplyLimit;
    };
    for (;;) {
        int count = 0;
        const int got = net_.Receive(count, overdue);
        if (Ending()) return 0;
        if (count <= 0 && got == kNetTimedOut && !overdue()) continue;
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
