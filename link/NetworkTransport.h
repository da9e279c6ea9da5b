// The network side of the link: a TCP client to the device's network module
// with send and receive time-outs, and the reachability probe that every
// 500 ms asks whether the module can be reached (an adapter on its subnet
// and one answered ping).
#pragma once

#include "link/LinkGlobals.h"
#include "link/LinkTimings.h"
#include "model/Notify.h"
#include "model/ThreadRole.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Receive results besides a byte count, numbered as the sockets layer of the
// program's first platform numbered them, which the firmware exchange keeps.
constexpr int kNetWouldBlock = 10035;
constexpr int kNetAborted = 10053;
constexpr int kNetReset = 10054;
constexpr int kNetTimedOut = 10060;
constexpr int kNetClosed = 10101; // orderly close by the peer

using CancelCheck = std::function<bool()>;

struct NetAdapter {
    std::string address; // dotted IPv4
    std::string mask;
};

class INetAdapters {
public:
    virtual ~INetAdapters() = default;
    // The first IPv4 address of every network interface, in list order.
    virtual std::vector<NetAdapter> List() = 0;
};

class IPinger {
public:
    virtual ~IPinger() = default;
    // True when one ping of the address is answered within timeoutMs.
    virtual bool Ping(const std::string& address, int timeoutMs, const CancelCheck& cancelled) = 0;
};

// getifaddrs.
class CSystemAdapters : public INetAdapters {
public:
    std::vector<NetAdapter> List() override;
};

// The system's "ping -c 1 -W 3 ADDRESS"; answered when its output shows a
// reply's "ttl=". A ping that has not ended in time is killed.
class CSystemPinger : public IPinger {
public:
    explicit CSystemPinger(std::string program = "ping") : program_(std::move(program)) {}
    bool Ping(const std::string& address, int timeoutMs, const CancelCheck& cancelled) override;

private:
    std::string program_;
};

// True when an adapter lies on the device's subnet: every octet whose mask
// octet is 255 matches the device address, and the mask has one at least.
bool AdapterReachesDevice(const NetAdapter& adapter, const std::string& device);

// The firmware update's end as the probe sees it: after the final step the
// module restarts, and takes connections only a while after it answers again.
class IFirmwareEnd {
public:
    virtual ~IFirmwareEnd() = default;
    // The final step was acknowledged (and the probe has not yet seen the
    // module answer since).
    virtual bool UpdateEnded() const = 0;
    virtual void ClearUpdateEnded() = 0;
};

class CCommandEngine;
class CNetworkTransport;

// The probe thread: a timer that runs one probe step of its owner per tick
// while it runs. Ticks that fall due during a long step are coalesced.
class CNetworkProbe {
public:
    explicit CNetworkProbe(const LinkTimings& timings);
    ~CNetworkProbe();
    void SetOwner(CNetworkTransport* owner);
    void StartTimer(int ms);
    // Stops the ticks and waits for a running step to finish.
    void StopTimer();
    // Ends the thread.
    void Quit();
    bool IsRunning() const { return running_.load(); }
    // The thread waits for the timer to start again: no step runs before.
    bool IsResting() const { return resting_.load(); }
    // Sleeps ms while the timer runs; false when it was stopped meanwhile.
    bool SleepWhileRunning(int ms);

private:
    void Run();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    CNetworkTransport* owner_ = nullptr;
    std::atomic<bool> running_{false};
    std::atomic<bool> busy_{false};
    std::atomic<bool> resting_{false};
    bool quit_ = false;
    int intervalMs_ = 500;
    std::thread thread_;
};

class CNetworkTransport {
public:
    // view: where the probe reports a module that has become reachable. The
    // device's address starts as ResetDeviceAddress sets it.
    CNetworkTransport(INetAdapters& adapters, IPinger& pinger, IViewNotify& view,
                      const LinkTimings& timings);
    ~CNetworkTransport();
    CNetworkTransport(const CNetworkTransport&) = delete;
    CNetworkTransport& operator=(const CNetworkTransport&) = delete;

    // The network module's address: g_DeviceIpAddress and the port here.
    // Reset: the default address (DefaultDeviceEndpoint). The port is set by
    // the UI thread and read by the connecting threads: atomic.
    void ResetDeviceAddress();
    int DevicePort() const { return port_.load(); }
    void SetDevicePort(int port) { port_ = port; }

    // Connects to g_DeviceIpAddress:DevicePort(), only while the module
    // counts as reachable and answers a ping now. A new connection waits the
    // link's own receive time-out, whatever the last one was set to.
    bool Connect(const CancelCheck& cancelled = {});
    // Runs on the connecting thread after every connection Connect opens.
    void SetOnConnected(std::function<void()> hook);
    // Closes the connection; closing a closed socket does nothing.
    bool Close();
    // Gives up the open connection without closing it (-1 when none is
    // open); the caller closes it with CloseReleased.
    int ReleaseSocket();
    static void CloseReleased(int fd);
    bool IsOpen() const;
    // Sends the whole buffer; false on failure.
    bool Send(const uint8_t* bytes, int length);
    // One receive of at most kNetRxSize bytes into the receive buffer (16
    // for the short one). Returns the count, or kNetTimedOut when nothing
    // arrived within the receive time-out (or before cancelled said so),
    // kNetClosed when the peer closed
    // the connection, kNetReset / kNetAborted, or 0 for another failure;
    // count gets the byte count or -1. The buffer is the worker's own while
    // one runs (receives run on the worker).
    int Receive(int& count, const CancelCheck& cancelled = {});
    int ReceiveShort(int& count, const CancelCheck& cancelled = {});
    // The first count bytes received to the command engine's assembler,
    // zeroed once taken: its FeedResult.
    int FeedReceived(CCommandEngine& command, int count);
    // What the last receive put into the buffer (its first count bytes).
    const uint8_t* Received() const;
    // False (and the socket closed) when there is no socket to set it on.
    bool SetReceiveTimeout(int ms);

    bool IsDeviceOnLocalSubnet();
    bool Ping(const CancelCheck& cancelled = {});
    // One probe step; running is the probe's running flag.
    int WatchLink(const std::atomic<bool>& running);
    void StartProbe();
    // Stops the probe's ticks; without keep also ends its thread.
    void StopProbe(bool keep);
    // The firmware update whose end the probe looks at (null: none).
    void SetFirmwareEnd(IFirmwareEnd* end) { firmwareEnd_ = end; }

    bool IsReachable() const { return reachable_.load(); }
    // The probe runs its steps now (it rests while a network link is up).
    bool IsProbeTicking() const { return probe_.IsRunning(); }
    // The probe's thread waits for its ticks to start again (a test's cue
    // that no step comes before).
    bool IsProbeResting() const { return probe_.IsResting(); }
    void SetReachable(bool on) { reachable_ = on; }

private:
    int ReceiveInto(uint8_t* buffer, int capacity, int& count, const CancelCheck& cancelled);

    INetAdapters& adapters_;
    IPinger& pinger_;
    IViewNotify& view_;
    const LinkTimings timings_;
    std::atomic<int> port_{kDefaultDevicePort};
    std::atomic<IFirmwareEnd*> firmwareEnd_{nullptr};
    LinkWorkerOnly<uint8_t[kNetRxSize]> received_;
    mutable std::mutex socketMutex_;
    int fd_ = -1;
    std::function<void()> onConnected_; // under socketMutex_
    std::atomic<bool> reachable_{false};
    std::atomic<int> receiveTimeout_;
    CNetworkProbe probe_;
};
