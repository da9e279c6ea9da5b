// One exchange with the device, as the link worker runs it on each normal
// step: write the queue's head (or what the poller gives when the queue is
// empty), then read until the reply is in, over USB HID or TCP; a network
// reply is awaited on its connection until the reply limit, however late it
// comes; a network connection that fails is opened again, a bounded number
// of times for one head. With nothing to send it asks for the device's status on every other
// step. Failures reach the view only as WM_LINK_LOST. Also keeps the
// device's pace: what a step that took a packet lately cost.
#pragma once

#include "link/CommandEngine.h"
#include "link/LinkEvents.h"
#include "link/LinkTimings.h"
#include "link/NetworkTransport.h"
#include "link/UsbLink.h"
#include "model/PacketPoller.h"

#include <atomic>
#include <chrono>

class CLinkExchange {
public:
    // A packet goes out this many times at most on one connection before the
    // link counts as lost.
    static constexpr int kMaxSends = 2;
    // A network connection that fails is opened again this many times at
    // most for the frame that waits, each netReconnectSleep after the last
    // failed (the README's promise).
    static constexpr int kNewConnections = 2;

    // events: the worker's (its end and sleeps); connected: the view's
    // connected flag, which a late network reply looks at.
    CLinkExchange(CCommandEngine& command, CUsbLink& usb, CNetworkTransport& net,
                  IPacketPoller& poller, IViewNotify& view, const LinkTimings& timings,
                  CLinkEvents& events, const std::atomic<int>& connected);
    ~CLinkExchange();
    CLinkExchange(const CLinkExchange&) = delete;
    CLinkExchange& operator=(const CLinkExchange&) = delete;

    // One normal step: an exchange of the current link kind and the pause after it.
    void NormalStep();

    // One exchange of each kind (public for tests and the link bench).
    void UsbExchange();
    void NetExchange();

    // The program is closing: from now on a failed connection is not opened
    // again (a reconnect's pause under way ends too) but reported lost at
    // once, so that the close's wait ends. Any thread.
    void StopReconnecting();

    // A new worker starts: it has told the view nothing yet, and no new
    // connection was opened for its head (the last link's count is not its
    // own, though its first head may take the number the last one's had).
    void StartCounting() {
        lostReports_ = 0;
        reconnects_ = 0;
    }
    // How often the worker started last has told the view that its link is
    // lost: once it has, the link is going.
    unsigned LinkLostReports() const { return lostReports_.load(); }
    // The device's pace: what one exchange that took a queued packet has
    // lately cost, the pause after it included (ms; the pause before any).
    int PaceMs() const;

private:
    int UsbWritePacket();
    int UsbReadReply();
    int NetSendPacket();
    int NetReceiveReply();
    // The head to write, polling the model for one when the queue is empty;
    // null on an idle step that asks nothing.
    CSendData* TakeHead();
    // Tells the view once when the gate is late for its note, and once when a late gate opens.
    void ReportLateGate();
    // Reads one report within ms, looking at the end event in between:
    // 64 a report, 0 time-out, -1 failure, -2 the worker is ending or the link went down.
    int ReadReportWithin(int ms);
    // Closes the connection and opens a new one after a pause, and once
    // more after another if that fails, kNewConnections at most for one
    // head, however they fail; then, or while the program closes, reports
    // the link lost. A connection opened again takes the head as a first
    // one does.
    void NetReconnect();
    bool Reconnects() const { return !noReconnect_.load(); }
    // WM_LINK_LOST to the view (lParam reason), counted.
    void ReportLinkLost(LPARAM reason = 0);
    long long MsSinceExchangeStart() const;
    bool Ending() const { return events_.EndRequested(); }

    CCommandEngine& command_;
    CUsbLink& usb_;
    CNetworkTransport& net_;
    IPacketPoller& poller_;
    IViewNotify& view_;
    const LinkTimings& timings_;
    CLinkEvents& events_;
    const std::atomic<int>& connected_;

    std::atomic<unsigned> lostReports_{0};
    std::atomic<bool> noReconnect_{false};
    std::atomic<int> paceUs_{0}; // 0: not measured yet
    std::chrono::steady_clock::time_point exchangeStart_;
    // New connections tried for the head numbered reconnectHead_ (the
    // worker's own).
    int reconnects_ = 0;
    uint64_t reconnectHead_ = 0;
    // The last step sent a status request the poller gave.
    bool statusAskedLast_ GUARDED_BY(g_DeviceLock) = false;
};
