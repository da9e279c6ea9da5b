// A whole firmware update against the simulated device: a 262,143-byte DSP
// image and a 64 KB controller part, over the HID double and over TCP on
// 127.0.0.1, with the program's own waits, from the first connection to
// the update's end reaching the view (WM_FIRMWARE_DONE).
//
// Counters: exchanges (the steps the device took), fixed_s (the waits the
// protocol fixes: the enter-boot burst, and over USB the device's restart
// as its boot loader), rtt_us (one request and its reply on the bare
// transport), floor_s = fixed + exchanges x 5 ms + one round trip (the
// protocol floor) and floor_ratio = time / floor; rtt_ratio compares the
// time with fixed + exchanges x round trip, what the steps cost beyond the
// transport itself.
#include "link/DeviceSession.h"
#include "link/LinkGlobals.h"
#include "model/PresetModel.h"
#include "tests/link/SessionSeam.h"
#include "tests/link/UpdateFiles.h"
#include "tools/bench/LoopbackNet.h"
#include "tools/sim/Offline.h"
#include "tools/sim/SimDevice.h"
#include "tools/sim/SimServer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// 65,536 bytes. ControllerPart is asked for 4 bytes fewer, 65,532.
constexpr size_t kControllerPartSize = 64 * 1024;
// Added once per exchange in floor_s.
constexpr double kPacingMs = 5.0;

// The window's message queue, emptied by the benchmark's own loop.
class QueueNotify : public IViewNotify {
public:
    // The session may post from its worker thread, so each message is queued in order under the
    // mutex.
    void Post(unsigned msg, WPARAM w, LPARAM l) override {
        std::lock_guard<std::mutex> lock(mutex_);
        posted_.push_back({msg, w, l});
    }
    // Sent messages are answered with 0 and never queued.
    LRESULT Send(unsigned, WPARAM, LPARAM) override { return 0; }
    // Pops the oldest message and returns false when the queue is empty, which ends the drain loop
    // in BM_FirmwareUpdate.
    bool Take(unsigned& msg, WPARAM& w, LPARAM& l) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (posted_.empty()) return false;
        msg = posted_.front().msg;
        w = posted_.front().w;
        l = posted_.front().l;
        posted_.pop_front();
        return true;
    }

private:
    struct M {
        unsigned msg;
        WPARAM w;
        LPARAM l;
    };
    std::mutex mutex_;
    std::deque<M> posted_;
};

// Drops every display call. It keeps only the last text passed to Say, which the benchmark
// compares with "Update successfully".
class QuietHost : public ISessionHost {
public:
    void ShowLinkState(bool) override {}
    void ClearLinkDisplay(int) override {}
    bool Say(const char* text, SayCaption, SayClose) override {
        said = text;
        return true;
    }
    void ShowTransfer(int) override {}
    void HideTransfer() override {}
    void ShowPresetTransfer() override {}
    void ShowFactoryTransfer() override {}
    void ResetTransferProgress(int, bool) override {}
    void OnDeviceDataLoaded(int) override {}
    void OnOutputMapLoaded(int) override {}
    void OnDeviceStatus() override {}
    void OnPresetNameChanged() override {}
    std::string said;
};

// The frame is 24 bytes. Byte 22 is overwritten with the XOR of bytes 4 to 21, and the other bytes
// stay as listed.
std::vector<uint8_t> StatusRequest() {
    std::vector<uint8_t> f = {0x6B, 0x6B, 0x6B, 0xEE, 0xA2, 1, 0, 9, 3, 0, 0, 0,
                              8,    0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0xAA};
    uint8_t x = 0;
    for (size_t i = 4; i < 22; ++i)
        x ^= f[i];
    f[22] = x;
    return f;
}

// One request and its reply on the bare transport, averaged; the request is
// a status read in a 65-byte block, as reports and firmware blocks go.
double RoundTripUs(const std::function<void(const uint8_t* block)>& exchange) {
    // Byte 0 stays zero and the frame starts at byte 1. The bytes after the frame stay zero, which
    // fills out the 65-byte block.
    uint8_t block[65] = {};
    const auto frame = StatusRequest();
    std::copy(frame.begin(), frame.end(), block + 1);
    // The time of 500 exchanges is divided by 500, giving microseconds per exchange.
    constexpr int n = 500;
    const auto start = Clock::now();
    for (int i = 0; i < n; ++i)
        exchange(block);
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / n;
}

// Each exchange writes the 65-byte block, then waits up to 1000 ms for a report of up to 64 bytes.
double UsbRoundTripUs(sim::SimHidBackend& hid, const std::string& path) {
    HidOpenError error;
    auto dev = hid.Open(path, error);
    uint8_t in[64];
    return RoundTripUs([&](const uint8_t* block) {
        dev->Write(block, 65);
        dev->ReadTimeout(in, sizeof in, 1000);
    });
}

// Opens a socket of its own, separate from the session's. TCP_NODELAY sends each 65-byte block at
// once instead of holding it back. Returns 0 when connect fails.
double TcpRoundTripUs(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 0;
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    uint8_t in[512];
    const double us = RoundTripUs([&](const uint8_t* block) {
        send(fd, block, 65, MSG_NOSIGNAL);
        recv(fd, in, sizeof in, 0);
    });
    close(fd);
    return us;
}

void BM_FirmwareUpdate(benchmark::State& state) {
    // range(0) picks the transport: 0 for HID, 1 for TCP. The value is shown as "net".
    const bool network = state.range(0) != 0;
    sim::SimDevice device;
    sim::SimTcpServer server(device);
    sim::SimHidBackend hid;
    const std::string path = "/dev/hidraw0";
    if (network) {
        if (!server.Start(0)) {
            state.SkipWithError("the simulated device cannot listen on 127.0.0.1");
            return;
        }
        setenv("LUMARA_DEVICE_ADDRESS", ("127.0.0.1:" + std::to_string(server.Port())).c_str(), 1);
    } else {
        hid.Plug(path, &device);
    }
    // The round trip is measured before the session attaches, so the session's traffic does not
    // compete with it.
    const double rttUs = network ? TcpRoundTripUs(server.Port()) : UsbRoundTripUs(hid, path);

    char file[] = "/tmp/lumara-firmware-bench-XXXXXX";
    // mkstemp only reserves a unique path. The descriptor is closed at once, WriteFileBytes fills
    // the file by name, and unlink removes it at the end.
    const int fd = mkstemp(file);
    close(fd);
    const auto part = ControllerPart(kControllerPartSize - 4);
    WriteFileBytes(file, FullUpdateFile(FirmwareBytes(kDspImageSize), &part));

    LoopbackAdapters adapters;
    LoopbackPinger pinger;
    CMemorySettingsGroup marks;
    LinkEnvironment env = sim::ToolEnvironment(hid, adapters, pinger);
    env.timings.closePause = 0;
    const FirmwareTimings& fw = env.timings.firmware;
    // The waits are in milliseconds. Over TCP only the network burst counts; over USB the USB
    // burst and the boot restart add up.
    const double fixedS = network ? fw.netBurst / 1000.0 : (fw.usbBurst + fw.bootRestart) / 1000.0;
    CPresetModel data;
    QueueNotify notify;
    QuietHost host;
    CDeviceSession session(
        data, marks, notify, [] {}, env);
    session.SetHost(&host);
    session.Attach();
    if (network) Seam(session).SetModuleReachable(true);

    double seconds = 0, exchanges = 0;
    for (auto _ : state) {
        // The device's step count is read before each run, and the difference after the run gives
        // that run's exchanges.
        const size_t stepsBefore = device.Firmware().steps.size();
        if (Seam(session).FirmwareStart().LoadUpdateFile(file) != UpdateFileResult::Ok) {
            state.SkipWithError("the update file was refused");
            break;
        }
        Seam(session).Closer().CloseAfterStop();
        g_ConnectionKind = network ? kLinkNetwork : kLinkUsb;
        const auto start = Clock::now();
        if (!(network ? Seam(session).FirmwareStart().ConnectFirmwareNetwork()
                      : Seam(session).FirmwareStart().ConnectFirmwareUsb(path))) {
            state.SkipWithError("no connection");
            break;
        }
        Clock::time_point done;
        bool finished = false;
        // Stands in for the window: while firmware mode is set, the loop drains the queue into
        // session.OnMessage and sleeps 200 µs between drains. done is taken when the first
        // WM_FIRMWARE_DONE leaves the queue, so it can lag the post by about one sleep.
        while (g_StateFlags[kFlagFirmwareMode].load()) {
            unsigned msg;
            WPARAM w;
            LPARAM l;
            while (notify.Take(msg, w, l)) {
                if (msg == WM_FIRMWARE_DONE && !finished) {
                    finished = true;
                    done = Clock::now();
                }
                session.OnMessage(msg, w, l);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // A run counts only when both the done message arrived and the host was told of success.
        if (!finished || host.said != "Update successfully") {
            state.SkipWithError("the update failed");
            break;
        }
        const double s = std::chrono::duration<double>(done - start).count();
        state.SetIterationTime(s);
        seconds += s;
        exchanges += static_cast<double>(device.Firmware().steps.size() - stepsBefore);
    }
    // At least 1, so the divisions below stay finite when the first iteration skips.
    const double iterations =
        static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    const double perRun = exchanges / iterations;
    // Example: fixedS 2 s, 1000 exchanges and a 100 µs round trip give floor_s = 2 + 1000 × 0.005
    // + 0.0001 = 7.0001 s and rttFloorS = 2 + 1000 × 0.0001 = 2.1 s.
    const double floorS = fixedS + perRun * kPacingMs / 1000.0 + rttUs / 1e6;
    const double rttFloorS = fixedS + perRun * rttUs / 1e6;
    state.counters["exchanges"] = perRun;
    state.counters["fixed_s"] = fixedS;
    state.counters["rtt_us"] = rttUs;
    state.counters["floor_s"] = floorS;
    state.counters["floor_ratio"] = seconds / iterations / floorS;
    state.counters["rtt_ratio"] = seconds / iterations / rttFloorS;
    // The time beyond the fixed waits, per exchange. The max with 1 avoids dividing by zero when
    // no steps were counted.
    state.counters["per_step_us"] = (seconds / iterations - fixedS) * 1e6 / std::max(perRun, 1.0);
    // The session detaches before the server stops, and the address variable is cleared so later
    // cases start without it.
    session.Detach();
    server.Stop();
    unlink(file);
    unsetenv("LUMARA_DEVICE_ADDRESS");
}
BENCHMARK(BM_FirmwareUpdate)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("net")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
