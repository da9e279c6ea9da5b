// A device session over a test's own model, its link counted as open or
// closed, with no worker and no device (no USB device plugged, a network of
// the loopback alone, no ping answered): what the session queues stays in
// its command engine, what it keeps for the next connection in its backlog.
// For the tests that need the session's own parts without a device or a
// window: the user's master, which alone asks the poller for the master
// record, and the door for a document's or a file's master (the transfer
// face). Free of the test framework: the benchmarks' hosts include it too.
#pragma once

#include "link/DeviceSession.h"
#include "link/NetworkTransport.h"
#include "link/SettingsGroup.h"
#include "model/Notify.h"
#include "model/PresetModel.h"
#include "tests/link/SessionSeam.h"
#include "tools/sim/SimServer.h"

#include <memory>
#include <string>
#include <vector>

struct OpenSession {
    struct LoopbackOnly : INetAdapters {
        std::vector<NetAdapter> List() override { return {{"127.0.0.1", "255.0.0.0"}}; }
    };
    struct NoAnswer : IPinger {
        bool Ping(const std::string&, int, const CancelCheck&) override { return false; }
    };
    struct Unheard : IViewNotify {
        void Post(unsigned, WPARAM, LPARAM) override {}
        LRESULT Send(unsigned, WPARAM, LPARAM) override { return 0; }
    };

    LinkEnvironment env;
    sim::SimHidBackend hid;
    LoopbackOnly adapters;
    NoAnswer pinger;
    CMemorySettingsGroup marks;
    Unheard notify;
    std::unique_ptr<CDeviceSession> session;

    // A new session over data; open: as a link that has begun (its change
    // entry open), else as none.
    CDeviceSession& Open(CPresetModel& data, bool open = true) {
        session.reset();
        env.hid = &hid;
        env.adapters = &adapters;
        env.pinger = &pinger;
        env.watchHotplug = false;
        session = std::make_unique<CDeviceSession>(
            data, marks, notify, [] {}, env);
        if (open) SessionSeam(*session).SetConnected(true);
        return *session;
    }
};
