// The simulated device's network module: one TCP connection at a time on
// 127.0.0.1 only, and its USB side as an in-process HID backend that
// behaves like hidapi (65-byte writes with the report id first, 64-byte
// reads without it).
#pragma once

#include "link/HidTransport.h"
#include "tools/sim/SimDevice.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace sim {

class SimTcpServer {
public:
    // The name of the thread that serves the connection.
    static constexpr const char* kThreadName = "lumara-sim";

    explicit SimTcpServer(SimDevice& device);
    ~SimTcpServer();
    // Listens on 127.0.0.1:port (0: any free port); false when it cannot.
    bool Start(uint16_t port = 0);
    void Stop();
    uint16_t Port() const { return port_; }
    // New connections taken since the server started (those closed at
    // once as refused not counted).
    int Connections() const { return connections_.load(); }
    // Sends the device's answers in pieces of this many bytes (0: whole).
    void SetPieceSize(size_t bytes) { pieceSize_ = bytes; }

    // How the module turns a new connection away.
    enum class Refusal {
        // It does not listen: the connect meets a reset. This happens in the
        // network stack, unseen by the device; what the server sees of each
        // such connection is the ping the program sends before it (Pinged),
        // so it counts them there.
        Reset,
        // It takes the connection and closes it at once, before any frame
        // (a module that serves one client and turns others away).
        Close,
    };
    // The module turns the next `connections` new connections away, then
    // takes them again.
    void RefuseConnections(int connections, Refusal how = Refusal::Reset);
    // The program pinged the module, as it does before every new connection
    // (the tests' pinger stands for the network and tells the server): a
    // connection that follows is refused or taken as RefuseConnections says.
    void Pinged();
    // New connections turned away since the server started.
    int Refused() const { return refused_.load(); }

private:
    void Run();
    // Listens, or stops (a connection that comes meanwhile is refused); the
    // port stays the server's.
    void Listen(bool on);
    // A connection just taken is to be closed at once (Refusal::Close), counted.
    bool TakeCloseRefusal();
    void Serve(int client);
    // Waits ms, unless the server is stopped meanwhile: false then.
    bool WaitUnlessStopped(int ms);

    SimDevice& device_;
    int listenFd_ = -1;
    int wakeFd_ = -1;
    int listenChangedFd_ = -1; // wakes the server's thread when it listens again
    uint16_t port_ = 0;
    std::atomic<int> connections_{0};
    std::mutex refuseMutex_;
    int refuseLeft_ = 0; // under refuseMutex_, with refuseHow_
    Refusal refuseHow_ = Refusal::Reset;
    std::atomic<bool> listening_{false};
    std::atomic<int> refused_{0};
    std::atomic<size_t> pieceSize_{0};
    std::thread thread_;
};

class SimHidBackend;

class SimHidDevice : public IHidDevice {
public:
    SimHidDevice(SimDevice& device, std::shared_ptr<std::atomic<bool>> present);
    int Write(const uint8_t* data, size_t length) override;
    int ReadTimeout(uint8_t* data, size_t length, int ms) override;
    int Writes() const { return writes_.load(); }
    // Reads begun since the last report the program wrote that found no
    // answer due: the program waits on one (a cue that it has passed
    // whatever it does between its write and its read).
    int UnansweredReads();

private:
    SimDevice& device_;
    std::shared_ptr<std::atomic<bool>> present_;
    // An input report of an answer, and when the device lets it go.
    struct Report {
        std::array<uint8_t, 64> bytes;
        std::chrono::steady_clock::time_point due;
    };
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Report> reports_;
    std::atomic<int> writes_{0};
    std::atomic<bool> failed_{false};
    bool gone_ = false; // restarting: the handle fails once the last answer is read
    int unansweredReads_ = 0;
};

class SimHidBackend : public IHidBackend {
public:
    // A HID interface at path; vendor, product and release default to the DSP's.
    void Plug(const std::string& path, SimDevice* device, uint16_t vendor = 0x0483,
              uint16_t product = 0x5750, uint16_t release = 0x0200);
    // The serial number the interface at path reports ("" none).
    void SetSerial(const std::string& path, const std::string& serial);
    // The interface disappears: its open handles fail from now on.
    void Unplug(const std::string& path);
    void DenyPermission(const std::string& path, bool deny = true);
    // The handle most recently opened on path (null when none).
    std::shared_ptr<SimHidDevice> LastOpened(const std::string& path);
    // How often path has been opened.
    int Opens(const std::string& path);

    std::vector<HidDeviceInfo> Enumerate() override;
    std::shared_ptr<IHidDevice> Open(const std::string& path, HidOpenError& error) override;

private:
    struct Entry {
        HidDeviceInfo info;
        SimDevice* device = nullptr;
        bool denied = false;
        std::shared_ptr<std::atomic<bool>> present;
        std::shared_ptr<SimHidDevice> opened;
        int opens = 0;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
};

} // namespace sim
