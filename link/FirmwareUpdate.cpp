#include "link/FirmwareUpdate.h"

#include "link/LinkGlobals.h"
#include "model/Notify.h"

#include <algorithm>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMaxEraseWrites = 4; // the erase may be asked for again
constexpr int kMaxWrites = 2;

// A report of the burst: report id 0, then 32 pairs 43 11.
void FillBurstReport(uint8_t (&report)[kHidReportSize]) {
    report[0] = 0;
    for (int i = 1; i < kHidReportSize; i += 2) {
        report[i] = kBurstPair[0];
        report[i + 1] = kBurstPair[1];
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Images and step state
// ---------------------------------------------------------------------------

CFirmwareUpdate::CFirmwareUpdate(CCommandEngine& command, CUsbLink& usb, CNetworkTransport& net,
                                 CLinkWorker& worker, IViewNotify& view, const LinkTimings& timings)
    : command_(command), usb_(usb), net_(net), worker_(worker), view_(view),
      timings_(timings.firmware), waitSlice_(timings.waitSlice), steps_(command) {
    command_.SetFirmwareProgressHook([this](int code) { UpdateProgress(code); });
    worker_.SetFirmwareExchange(this);
    net_.SetFirmwareEnd(this);
}

CFirmwareUpdate::~CFirmwareUpdate() {
    net_.SetFirmwareEnd(nullptr);
    worker_.SetFirmwareExchange(nullptr);
    command_.SetFirmwareProgressHook(nullptr);
    display_.Attach(nullptr);
}

void CFirmwareUpdate::Reset() {
    steps_.Reset();
    ended_ = false;
    lastWritten_ = 0;
    currentCode_ = 0;
    replyCount_ = 0;
    dataPhase_ = false;
}

void CFirmwareUpdate::Load(UpdateImage image) {
    Reset();
    steps_.Load(std::move(image));
}

// ---------------------------------------------------------------------------
// Shared helpers of the exchanges
// ---------------------------------------------------------------------------

bool CFirmwareUpdate::Ending() const {
    return worker_.Events().EndRequested();
}

bool CFirmwareUpdate::Pause(int ms) {
    return worker_.Events().SleepUnlessEnded(ms);
}

long long CFirmwareUpdate::MsSinceExchangeStart() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - exchangeStart_)
        .count();
}

void CFirmwareUpdate::ReportLost() {
    worker_.Events().Set(CLinkEvents::kSuspend);
    view_.Post(WM_LINK_LOST, 0, 0);
}

CSendData* CFirmwareUpdate::TakeHeadForWrite(int& code, int& writes) {
    DeviceLockGuard lock(g_DeviceLock);
    if (!command_.GetHead()) steps_.QueueNextFirmwareStep();
    CSendData* head = command_.GetHead();
    if (!head) return nullptr;
    code = head->GetCommand();
    head->SetRetry(head->GetRetry() + 1);
    writes = head->GetRetry();
    currentCode_ = code;
    lastWritten_ = code;
    return head;
}

CFirmwareUpdate::StepWait CFirmwareUpdate::WaitOf(int code) const {
    const FirmwareTimings& t = timings_;
    switch (code) {
    case kStepEnter:
        return {t.usbEnterWaits, t.netEnterTimeout};
    case kStepStart:
        return {t.usbStartWaits, t.netStartTimeout};
    case kStepData:
        return {t.usbDataWaits, t.netDataTimeout};
    case kStepEnd:
        return {t.usbEndWaits, t.netEndTimeout};
    case kStepErase:
        return {t.usbEraseWaits, t.netEraseTimeout};
    case kStepDspData:
        return {t.usbDspDataWaits, t.netDspDataTimeout};
    case kStepDspEnd:
        return {t.usbDspEndWaits, t.netDspEndTimeout};
    default:
        return {0, 0};
    }
}

// ---------------------------------------------------------------------------
// USB
// ---------------------------------------------------------------------------

void CFirmwareUpdate::UsbFirmwareExchange() {
    exchangeStart_ = Clock::now();
    if (UsbFirmwareWrite()) UsbFirmwareRead();
}

bool CFirmwareUpdate::UsbFirmwareWrite() {
    if (!usb_.IsOpen() || !g_UsbLinkUp.load()) return false;
    int code = 0, writes = 0;
    CSendData* head = TakeHeadForWrite(code, writes);
    if (!head) {
        Pause(timings_.idleSleep);
        return false;
    }
    const int limit = code == kStepErase ? kMaxEraseWrites : kMaxWrites;
    if (writes > limit) {
        // Once: the worker parks until the view has ended the link.
        if (writes == limit + 1) ReportLost();
        return false;
    }
    if (code == kStepBurst) {
        uint8_t burst[kHidReportSize];
        FillBurstReport(burst);
        for (;;) {
            usb_.WriteReport(burst); // a device in its application may refuse them
            if (!Pause(timings_.burstPause)) return false;
            display_.SetTip(g_ConnectedUsbText.Pick());
            if (MsSinceExchangeStart() > timings_.usbBurst) {
                command_.RemoveHead();
                return false;
            }
            if (!g_UsbLinkUp.load()) return false;
        }
    }
    int chunk;
    {
        DeviceLockGuard lock(g_DeviceLock);
        // A step written again (after a repeat request) starts afresh.
        if (head->GetChunk() == 0) head->SetResend(0);
        chunk = usb_.TakeNextChunk(*head);
    }
    if (!chunk) return true;
    // A failed write shows as the read's failure.
    usb_.WriteOutReport();
    return g_UsbLinkUp.load() != 0 && !Ending();
}

int CFirmwareUpdate::ReadReportWithin(int ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    const int slice = std::max(1, waitSlice_);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const int n = usb_.ReadInReport(static_cast<int>(std::clamp<long long>(left, 0, slice)));
        if (n > 0) return 1;
        if (n < 0) return -1;
        if (Ending() || !g_UsbLinkUp.load()) return -2;
        if (left <= 0) return 0;
    }
}

bool CFirmwareUpdate::ReopenAfterEnter() {
    // The device leaves and comes back as its boot loader meanwhile.
    if (!Pause(timings_.bootRestart)) return false;
    usb_.UnmarkUsbDevice();
    if (!usb_.ReopenUsbDevice()) {
        ReportLost();
        return false;
    }
    return true;
}

bool CFirmwareUpdate::UsbFirmwareRead() {
    const int code = currentCode_.load();
    const int waits = WaitOf(code).usbWaits;
    const long long limitMs = static_cast<long long>(waits) * timings_.usbWaitUnit;
    if (code == kStepErase) display_.SetTip(g_ErasingText.Pick());
    for (;;) {
        if (!g_UsbLinkUp.load()) return false;
        int got = 0;
        for (int w = 0; w < waits && got == 0; ++w)
            got = ReadReportWithin(timings_.usbWaitUnit);
        if (got == -2) {
            // The link went down between waits (or the worker is ending): the
            // step is not done. During enter the device is on its way to its
            // boot loader.
            if (code == kStepEnter) ReopenAfterEnter();
            return false;
        }
        if (got == 0) {
            if (!g_UsbLinkUp.load()) return false;
            g_UsbLinkUp = 0;
            ReportLost();
            // The device may have left for its boot loader without a word.
            if (code == kStepEnter) ReopenAfterEnter();
            return false;
        }
        if (got < 0) {
            // The device failed: reading on would only fail again.
            ReportLost();
            if (code == kStepEnter) ReopenAfterEnter();
            return false;
        }
        if (usb_.InReportIsEmpty()) Pause(timings_.emptyReportPause);
        // During a cancel the replies are not looked at.
        if (cancelling_.load()) return true;
        const int before = replyCount_.load();
        // Only a report whose frame names this step is fed.
        if (usb_.InReportByte(9) == static_cast<uint8_t>(code)) usb_.FeedInReport(command_);
        if (replyCount_.load() != before) return code == kStepEnter ? ReopenAfterEnter() : true;
        bool resend;
        {
            DeviceLockGuard lock(g_DeviceLock);
            CSendData* head = command_.GetHead();
            resend = head && head->GetResend();
        }
        if (resend) {
            // The erase goes out again at the next exchange; any other step
            // asked for again ends the update.
            if (code != kStepErase) ReportLost();
            return false;
        }
        if (MsSinceExchangeStart() > limitMs) {
            Pause(timings_.lateReplySleep);
            if (g_UsbLinkUp.load()) ReportLost();
            return false;
        }
    }
}

// ---------------------------------------------------------------------------
// Network
// ---------------------------------------------------------------------------

void CFirmwareUpdate::NetFirmwareExchange() {
    if (!net_.IsReachable()) {
        Pause(timings_.unreachableSleep);
        return;
    }
    exchangeStart_ = Clock::now();
    if (NetFirmwareWrite()) NetFirmwareRead();
}

bool CFirmwareUpdate::NetFirmwareWrite() {
    if (!net_.IsReachable()) return false;
    int code = 0, writes = 0;
    CSendData* head = TakeHeadForWrite(code, writes);
    if (!head) {
        Pause(timings_.idleSleep);
        return false;
    }
    if (writes > kMaxWrites) {
        if (writes == kMaxWrites + 1) ReportLost();
        return false;
    }
    const CancelCheck cancelled = [this] { return Ending(); };
    uint8_t block[kHidReportSize] = {};
    if (code == kStepBurst) {
        FillBurstReport(block);
        for (;;) {
            if (!net_.Send(block, kHidReportSize)) {
                net_.Close();
                if (!Pause(timings_.burstReconnectSleep)) return false;
                net_.Connect(cancelled);
            }
            display_.SetTip(g_ConnectedNetText.Pick());
            if (MsSinceExchangeStart() > timings_.netBurst) {
                command_.RemoveHead();
                return false;
            }
            if (!net_.IsReachable() || Ending()) return false;
        }
    }
    {
        DeviceLockGuard lock(g_DeviceLock);
        head->RewindChunks();
        head->SetResend(0);
    }
    for (;;) {
        int chunk;
        {
            DeviceLockGuard lock(g_DeviceLock);
            chunk = head->NextChunk(block);
        }
        if (!chunk) return true;
        // Firmware frames travel in 65-byte blocks, as USB reports do.
        if (!net_.Send(block, kHidReportSize)) {
            net_.Close();
            if (!Pause(timings_.sendReconnectSleep)) return false;
            if (!net_.IsReachable() || !net_.Connect(cancelled)) {
                // No connection to send the step on: the update cannot go on.
                if (!Ending()) ReportLost();
                return false;
            }
            DeviceLockGuard lock(g_DeviceLock);
            head->RewindChunks();
        }
        if (!net_.IsReachable()) return false;
    }
}

bool CFirmwareUpdate::NetFirmwareRead() {
    const int code = currentCode_.load();
    if (code == kStepEnd) {
        // The device restarts at once: no reply is waited for.
        FinishFirmwareOverNetwork();
        return true;
    }
    if (code == kStepErase) display_.SetTip(g_ErasingText.Pick());
    const CancelCheck cancelled = [this] { return Ending(); };
    // Every receive failure ends at the step's time-out at the latest.
    const auto deadline = Clock::now() + std::chrono::milliseconds(WaitOf(code).netTimeout);
    auto reconnect = [&] {
        if (net_.IsReachable()) {
            net_.Close();
            net_.Connect(cancelled);
        } else {
            ReportLost();
        }
    };
    for (;;) {
        const long long left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            reconnect();
            return true;
        }
        net_.SetReceiveTimeout(static_cast<int>(left));
        if (!net_.IsReachable()) return false;
        int count = 0;
        const int result = net_.ReceiveShort(count, cancelled);
        if (Ending()) return false;
        if (count > 0) {
            if (net_.FeedReceived(command_, count) != kFeedMore) return true;
            continue;
        }
        switch (result) {
        case kNetReset:
        case kNetClosed:
            // The module ends a connection in order (FIN) as readily as by a
            // reset: either way the step is sent again on a new connection.
            if (!Pause(timings_.resetSleep)) return false;
            reconnect();
            return true; // the step is still the head: it goes out again
        case kNetTimedOut:
            reconnect();
            return true;
        default:
            break; // receive again, until the time-out
        }
    }
}

// ---------------------------------------------------------------------------
// Progress
// ---------------------------------------------------------------------------

void CFirmwareUpdate::UpdateProgress(int code) {
    const bool quiet = cancelling_.load();
    const int upper = display_.Upper();
    const int p = display_.Pos() + 1;
    const bool hasController = steps_.HasController();
    auto tip = [&](const BiText& text) {
        if (!quiet) display_.SetTip(text.Pick());
    };
    // The bar stops one short of its end until the end step is acknowledged.
    auto shortOfEnd = [&] { return !quiet && p == upper ? p - 1 : p; };
    bool finished = false;
    int pos = p;
    switch (code) {
    case kStepEnter:
        tip(g_UpdateBeginsText);
        dataPhase_ = false;
        break;
    case kStepStart:
        dataPhase_ = false;
        break;
    case kStepData:
        if (!dataPhase_.load()) {
            tip(g_ProgrammingText);
            pos = shortOfEnd();
        }
        dataPhase_ = true;
        break;
    case kStepErase:
        tip(g_ProgrammingText);
        dataPhase_ = true;
        break;
    case kStepDspData:
        tip(g_ProgrammingText);
        dataPhase_ = true;
        pos = shortOfEnd();
        break;
    case kStepEnd:
        tip(g_UpdateDoneText);
        dataPhase_ = false;
        pos = upper;
        finished = true;
        break;
    case kStepDspEnd:
        if (!hasController) {
            tip(g_UpdateDoneText);
            pos = upper;
            finished = true;
        }
        dataPhase_ = false;
        break;
    default:
        return;
    }
    if (finished) {
        ended_ = true;
        view_.Post(WM_FIRMWARE_DONE, 0, kStepEnd);
    }
    ++replyCount_;
    if (!quiet) display_.SetPos(pos);
}

void CFirmwareUpdate::FinishFirmwareOverNetwork() {
    display_.SetTip(g_UpdateDoneText.Pick());
    display_.SetPos(display_.Upper());
    dataPhase_ = false;
    ended_ = true;
    view_.Post(WM_FIRMWARE_DONE, 0, kStepEnd);
    command_.RemoveHead();
}

void CFirmwareUpdate::EndMode() {
    g_StateFlags[kFlagFirmwareMode] = 0;
    lastWritten_ = 0;
}
