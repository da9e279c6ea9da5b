// The link worker: one thread per main view that, each time its normal-step
// event is set, runs one exchange with the device (CLinkExchange), or a
// firmware step while the update runs. The worker owns the thread's life:
// start, suspend and resume, the end that waits for it, and the view's
// connected flag.
#pragma once

#include "link/CommandEngine.h"
#include "link/LinkEvents.h"
#include "link/LinkExchange.h"
#include "link/LinkTimings.h"
#include "link/NetworkTransport.h"
#include "link/UsbLink.h"
#include "model/PacketPoller.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// The firmware update's exchanges, run instead of the normal ones while
// firmware mode is on, and what the worker's loop asks of the update: once
// it has ended (IFirmwareEnd) no firmware step runs.
class IFirmwareExchange : public IFirmwareEnd {
public:
    virtual void UsbFirmwareExchange() = 0;
    virtual void NetFirmwareExchange() = 0;
    // The user's cancel of the update is in progress: no normal step runs.
    virtual bool Cancelling() const = 0;
};

class CLinkWorker {
public:
    // view: where the worker reports a lost link and long commands done.
    CLinkWorker(CCommandEngine& command, CUsbLink& usb, CNetworkTransport& net,
                IPacketPoller& poller, IViewNotify& view,
                const LinkTimings& timings = LinkTimings());
    ~CLinkWorker();
    CLinkWorker(const CLinkWorker&) = delete;
    CLinkWorker& operator=(const CLinkWorker&) = delete;

    void SetFirmwareExchange(IFirmwareExchange* firmware) { firmware_ = firmware; }
    // Run by StopIo on the calling (UI) thread while it waits for the worker:
    // delivers what the worker is sending to the view meanwhile.
    void SetWaitPump(std::function<void()> pump) { pump_ = std::move(pump); }

    // Creates the worker thread suspended; alive 1, awake 0.
    void StartLinkWorker();
    void ResumeWorker();
    // Starts a worker (and its first step) unless one runs; then the link is up.
    void StartIo();
    // Ends the worker; with release also resets the link state and restarts
    // the network probe.
    void StopIo(bool release);
    bool HasWorker() const { return thread_.joinable(); }
    // The number of the worker started last (0 before the first): the link
    // whose messages the view still takes.
    unsigned Link() const { return link_; }
    bool IsAwake() const { return awake_.load() != 0; }

    // The view's connected flag: a link was opened and not yet let go. Set by
    // StartIo, cleared only by a releasing StopIo (a lost or ended link); the
    // stop at shutdown, StopIo(false), leaves it set (the link closes after).
    bool IsConnected() const { return connected_.load() != 0; }
    void SetConnected(bool on) { connected_ = on ? 1 : 0; }

    CLinkEvents& Events() { return events_; }
    // The exchanges the worker runs, and what they count.
    CLinkExchange& Exchange() { return exchange_; }
    const CLinkExchange& Exchange() const { return exchange_; }

private:
    void LinkWorker();
    void WaitForResume();
    // A firmware step: the update's exchange while its link is up.
    void FirmwareStep();

    IFirmwareExchange* firmware_ = nullptr;
    std::function<void()> pump_;
    const LinkTimings timings_;
    CNetworkTransport& net_;

    CLinkEvents events_;
    std::atomic<int> connected_{0};
    CLinkExchange exchange_;
    std::thread thread_;
    unsigned link_ = 0;
    std::atomic<int> alive_{0};
    std::atomic<int> awake_{1};
    std::mutex resumeMutex_;
    std::condition_variable resumed_;
    bool resumeRequested_ = false;
};
