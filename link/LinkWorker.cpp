#include "link/LinkWorker.h"

#include "link/LinkGlobals.h"
#include "link/ViewRelay.h"
#include "model/Globals.h"
#include "model/Notify.h"
#include "model/ThreadRole.h"

CLinkWorker::CLinkWorker(CCommandEngine& command, CUsbLink& usb, CNetworkTransport& net,
                         IPacketPoller& poller, IViewNotify& view, const LinkTimings& timings)
    : timings_(timings), net_(net),
      exchange_(command, usb, net, poller, view, timings_, events_, connected_) {}

CLinkWorker::~CLinkWorker() {
    if (thread_.joinable()) StopIo(false);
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
    exchange_.StartCounting();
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
            FirmwareStep();
            break;
        case CLinkEvents::kNormalStep:
            if ((firmware_ && firmware_->Cancelling()) || g_DeviceAbnormal.load()) {
                events_.Reset(CLinkEvents::kNormalStep);
                break;
            }
            exchange_.NormalStep();
            break;
        default:
            break;
        }
    }
}

void CLinkWorker::FirmwareStep() {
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
}
