// The link against the simulated device, over TCP on 127.0.0.1 and over the
// in-process HID double: paced exchanges, one item write and its 'Q', and
// the read of a whole preset. The pacing floor is exchanges x 5 ms. And the
// note of an edit made without a link, built on the UI thread.
#include "link/BacklogNote.h"
#include "link/CommandEngine.h"
#include "link/DeviceSession.h"
#include "link/LinkGlobals.h"
#include "link/LinkWorker.h"
#include "link/NetworkTransport.h"
#include "link/UsbLink.h"
#include "model/DataDefine.h"
#include "model/FrameBuilder.h"
#include "model/Globals.h"
#include "model/PacketPoller.h"
#include "model/PresetModel.h"
#include "tests/link/SessionSeam.h"
#include "tools/bench/LoopbackNet.h"
#include "tools/sim/SimDevice.h"
#include "tools/sim/SimServer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

class CountingView : public IViewNotify {
public:
    void Post(unsigned msg, WPARAM, LPARAM) override { Count(msg); }
    LRESULT Send(unsigned msg, WPARAM, LPARAM) override {
        Count(msg);
        return 0;
    }
    int Of(unsigned msg) {
        std::lock_guard<std::mutex> lock(mutex_);
        return counts_[msg];
    }
    void WaitFor(unsigned msg, int count) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return counts_[msg] >= count; });
    }

private:
    void Count(unsigned msg) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++counts_[msg];
        }
        changed_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<unsigned, int> counts_;
};

// The model's poller: the status request, or while busy an item write on
// every pass, as while the user drags a control.
class BenchPoller : public IPacketPoller {
public:
    PacketPtr TakeNextPacket() override {
        return busy ? BuildItemPacket(kGroupOutput, 3, 7) : BuildItemPacket(kGroupStatus, 0, 0);
    }
    bool busy = false;
};

// One link to the simulated device over the chosen transport.
struct Rig {
    explicit Rig(bool usbLink) : usbLink(usbLink) {
        InitParamModel();
        cmd.SetNotifyWnd(&view);
        if (usbLink) {
            backend.Plug("/dev/hidraw-sim", &device);
            usb.OpenUsbDevice();
        } else {
            server.Start(0);
            g_DeviceIpAddress = "127.0.0.1";
            net.SetDevicePort(server.Port());
            net.SetReachable(true);
            net.Connect();
            g_ConnectionKind = 2;
            g_NetLinkUp = 1;
        }
        g_UsbLinkUp = 1;
    }
    ~Rig() {
        worker.StopIo(true);
        net.StopProbe(false);
        net.Close();
        usb.CloseHidDevice();
        server.Stop();
        g_ConnectionKind = 0;
        g_UsbLinkUp = 0;
        g_NetLinkUp = 0;
    }
    void Exchange() { usbLink ? worker.Exchange().UsbExchange() : worker.Exchange().NetExchange(); }
    void WaitForFrames(size_t n) {
        while (device.FrameCount() < n)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    bool usbLink;
    sim::SimDevice device;
    sim::SimTcpServer server{device};
    sim::SimHidBackend backend;
    CMemorySettingsGroup marks;
    CUsbLink usb{backend, marks};
    LoopbackAdapters adapters;
    LoopbackPinger pinger;
    LinkTimings timings;
    CountingView view;
    CNetworkTransport net{adapters, pinger, view, timings};
    CCommandEngine cmd{&view};
    BenchPoller poller;
    CLinkWorker worker{cmd, usb, net, poller, view, timings};
};

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The worker with a change to send on every step and its 5 ms pacing:
// exchanges per second and the time taken against the floor of 5 ms per exchange.
void BM_PacedExchanges(benchmark::State& state) {
    Rig rig(state.range(0) == 0);
    rig.poller.busy = true;
    rig.worker.StartIo();
    rig.WaitForFrames(5);
    long exchanges = 0;
    double elapsed = 0;
    for (auto _ : state) {
        const size_t before = rig.device.FrameCount();
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        const long done = static_cast<long>(rig.device.FrameCount() - before);
        const double s = Seconds(Clock::now() - start);
        state.SetIterationTime(s);
        exchanges += done;
        elapsed += s;
    }
    state.counters["exchanges_per_s"] = exchanges / elapsed;
    state.counters["x_floor"] = elapsed / (exchanges * rig.timings.pacing / 1000.0);
}
BENCHMARK(BM_PacedExchanges)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("net")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// One item write and its acknowledgement, without the pacing.
void BM_ItemWriteAck(benchmark::State& state) {
    Rig rig(state.range(0) == 0);
    for (auto _ : state) {
        rig.cmd.AddPacket(BuildItemPacket(kGroupOutput, 3, 7));
        rig.Exchange();
        if (rig.cmd.GetCount() != 0) state.SkipWithError("the item was not acknowledged");
    }
}
BENCHMARK(BM_ItemWriteAck)->Arg(0)->Arg(1)->ArgName("net")->Unit(benchmark::kMicrosecond);

// A whole preset read (4 music-input and 12 output blocks) by the paced worker.
void BM_PresetRead(benchmark::State& state) {
    Rig rig(state.range(0) == 0);
    rig.worker.StartIo();
    rig.WaitForFrames(2);
    int done = 0;
    double elapsed = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        {
            DeviceLockGuard lock(g_DeviceLock);
            for (int c = 0; c < kMusicInputCount; ++c)
                rig.cmd.AddPacket(BuildBlockReadPacket(0, kGroupMusic, c, 1, 1));
            for (int c = 0; c < kOutputCount; ++c)
                rig.cmd.AddPacket(BuildBlockReadPacket(0, kGroupOutput, c, 1, 1));
        }
        rig.view.WaitFor(WM_DEVICE_DATA_DONE, ++done);
        const double s = Seconds(Clock::now() - start);
        state.SetIterationTime(s);
        elapsed += s;
    }
    const double floor = (kMusicInputCount + kOutputCount) * rig.timings.pacing / 1000.0;
    state.counters["x_floor"] = elapsed / state.iterations() / floor;
}
BENCHMARK(BM_PresetRead)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("net")
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// An edit made without a link, and the note of it built on the UI thread
// and handed to its writer (which puts it on disk on a thread of its own):
// with the edits alone, and with the most the program keeps of sets held
// for other devices (each a whole device's data) and of masters left muted.
// With disk: until the note is on disk as well (its write and syncs).
void BM_OfflineEditNote(benchmark::State& state) {
    const bool most = state.range(0) != 0;
    const bool disk = state.range(1) != 0;
    std::string folder = (std::filesystem::temp_directory_path() / "lumara-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        state.SkipWithError("no folder for the note");
        return;
    }
    InitParamModel();
    if (most) {
        BacklogNote note;
        note.image.assign(kParamBlockSize, 0x11);
        for (size_t k = 0; k < kMostHeldSets; ++k) {
            BacklogNote set;
            set.cut = TransferKind::WholeDevice;
            set.current = true;
            set.storedSlots = 0x7E;
            set.image.assign(kParamBlockSize, 0x22);
            for (auto& p : set.presets)
                p.assign(kParamBlockSize, 0x33);
            set.origin = {1797067800, NoteLink::Network, "127.0.0.1:" + std::to_string(k + 1), "",
                          "VELK-FV1.00"};
            note.held.push_back(set);
        }
        for (size_t k = 0; k < kMostMutedMasters; ++k) {
            MutedMaster m;
            m.origin = {1797067800, NoteLink::Network, "127.0.0.1:" + std::to_string(k + 100), "",
                        "VELK-FV1.00"};
            m.step = {TransferKind::None, 0, WindowStep::OutputEqReset, 0};
            note.muted.push_back(m);
        }
        std::ofstream(NotePath(folder, 1), std::ios::binary) << EncodeBacklogNote(note);
    }
    {
        CPresetModel model;
        CMemorySettingsGroup marks;
        CountingView view;
        sim::SimHidBackend noUsb;
        LoopbackAdapters adapters;
        LoopbackPinger pinger;
        LinkEnvironment env;
        env.hid = &noUsb;
        env.adapters = &adapters;
        env.pinger = &pinger;
        env.watchHotplug = false;
        env.noteFolder = folder;
        CDeviceSession session(
            model, marks, view, [] {}, env);
        session.Answers().TakeNoteOfLastRun({});
        SessionSeam seam(session);
        size_t bytes = 0;
        int gain = 200;
        for (auto _ : state) {
            state.PauseTiming();
            {
                DeviceLockGuard lock(g_DeviceLock);
                model.GetOut(2)->GetFilter(5)->SetGainCode(gain = gain == 200 ? 201 : 200);
            }
            state.ResumeTiming();
            seam.KeepNote();
            if (disk) seam.FlushNote();
        }
        seam.FlushNote();
        std::ifstream in(NotePath(folder, 1), std::ios::binary | std::ios::ate);
        bytes = static_cast<size_t>(in.tellg());
        state.counters["note_bytes"] = static_cast<double>(bytes);
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_OfflineEditNote)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->ArgNames({"most", "disk"})
    ->Unit(benchmark::kMicrosecond);

} // namespace
