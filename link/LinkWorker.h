// The link worker: one thread per main view that, each time its normal-step
// event is set, runs one exchange with the device (write the queue's head,
// or ask the poller for the next change, then read until the reply is in),
// over USB HID or TCP. With nothing to send it asks for the device's status
// on every other step. Failures reach the view only as WM_LINK_LOST.
#pragma once

#include "link/CommandEngine.h"
#include "link/LinkEvents.h"
#include "link/LinkTimings.h"
#include "link/NetworkTransport.h"
#include "model/PacketPoller.h"
#include "link/UsbLink.h"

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
    // A packet goes out this many times at most before the link counts as lost.
    static constexpr int kMaxSends = 2;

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
    bool IsAlive() const { return alive_.load() != 0; }
    bool IsAwake() const { return awake_.load() != 0; }

    // The view's connected flag: a link was opened and not yet let go. Set by
    // StartIo, cleared only by a releasing StopIo (a lost or ended link); the
    // stop at shutdown, StopIo(false), leaves it set (the link closes after).
    bool IsConnected() const { return connected_.load() != 0; }
    void SetConnected(bool on) { connected_ = on ? 1 : 0; }

    CLinkEvents& Events() { return events_; }

    // The program is closing: from now on a failed connection is not opened
    // again (a reconnect's pause under way ends too) but reported lost at
    // once, so that the close's wait ends. Any thread.
    void StopReconnecting();

    // How often the worker started last has told the view that its link is
    // lost: once it has, the link is going.
    unsigned LinkLostReports() const { return lostReports_.load(); }
    // The device's pace: what one exchange that took a queued packet has
    // lately cost, the pause after it included (ms; the pause before any).
    int PaceMs() const;

    // One exchange of each kind (run by the worker; public for the firmware
    // update and for tests).
    void UsbExchange();
    int UsbWritePacket();
    int UsbReadReply();
    void NetExchange();
    int NetSendPacket();
    int NetReceiveReply();

private:
    void LinkWorker();
    void WaitForResume();
    // The head to write, polling the model for one when the queue is empty;
    // null on an idle step that asks nothing.
    CSendData* TakeHead();
    // Tells the view once when the gate opened without its note.
    void ReportLateGate();
    // Reads one report within ms, looking at the end event in between:
    // 64 a report, 0 time-out, -1 failure, -2 the worker is ending or the link went down.
    int ReadReportWithin(int ms);
    // Closes the connection and opens it again after a pause; while the
    // program closes, reports the link lost instead. A connection opened
    // again takes the head as a first one does; the head's sends bound the
    // attempts that fail, and kMaxSends new connections for one head that
    // none answers end the link.
    void NetReconnect();
    bool Reconnects() const { return !noReconnect_.load(); }
    // WM_LINK_LOST to the view (lParam reason), counted.
    void ReportLinkLost(LPARAM reason = 0);
    // One normal step: an exchange of the current link kind and the pause after it.
    void NormalStep();
    long long MsSinceExchangeStart() const;
    bool Ending() const { return events_.EndRequested(); }

    CCommandEngine& command_;
    CUsbLink& usb_;
    CNetworkTransport& net_;
    IPacketPoller& poller_;
    IViewNotify& view_;
    const LinkTimings timings_;
    IFirmwareExchange* firmware_ = nullptr;
    std::function<void()> pump_;

    CLinkEvents events_;
    std::thread thread_;
    unsigned link_ = 0;
    std::atomic<int> alive_{0};
    std::atomic<int> awake_{1};
    std::atomic<int> connected_{0};
    std::atomic<unsigned> lostReports_{0};
    std::atomic<bool> noReconnect_{false};
    std::atomic<int> paceUs_{0}; // 0: not measured yet
    std::mutex resumeMutex_;
    std::condition_variable resumed_;
    bool resumeRequested_ = false;
    std::chrono::steady_clock::time_point exchangeStart_;
    // New connections opened for the head numbered reconnectHead_ (the
    // worker's own).
    int reconnects_ = 0;
    uint64_t reconnectHead_ = 0;
    // The last step sent a status request the poller gave.
    bool statusAskedLast_ GUARDED_BY(g_DeviceLock) = false;
};
