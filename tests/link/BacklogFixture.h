// The device backlog's tests without a window: the session against the
// simulated device over USB, with a note folder of the test's own, and the
// program's start and end as a new process meets them (nothing but the
// note's files carried over).
#pragma once

#include "link/PresetTransfers.h"
#include "model/FrameBuilder.h"
#include "model/OutputChannel.h"
#include "tests/link/NoteFiles.h"
#include "tests/link/SessionFixture.h"
#include "tests/link/SessionSeam.h"
#include "tools/sim/SimServer.h"

#include <cstdlib>
#include <cstring>
#include <string>

class DeviceBacklogTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        ASSERT_FALSE(dir.Path().empty());
        env.noteFolder = NoteFolder();
    }
    void TearDown() override {
        otherServer.Stop();
        SessionTest::TearDown();
    }
    std::string NoteFolder() const { return dir.Path() + "/state"; }
    // Another device of this kind behind a network module: another version,
    // its master switched off by its own user; its memory as it starts.
    void OfferAnotherDevice() {
        other.SetVersion("VELK-FV2.00");
        other.SetRecord(kRecordMaster, {60, 0, 0, 55, 0, 0, 0, 0});
        otherStart = other.Memory();
        ASSERT_TRUE(otherServer.Start(0));
        otherAddress = "127.0.0.1:" + std::to_string(otherServer.Port());
    }
    // The network module at the other device's address, reachable: a
    // network connection goes there. The probe stands still first: a pass of
    // it that read the adapters before they reached the module would
    // otherwise say it is not reachable after the word that it is.
    void AimAtTheOther() {
        Seam(*session).Finder().StopWatchingModule(true);
        setenv("LUMARA_DEVICE_ADDRESS", otherAddress.c_str(), 1);
        adapters.Set({{"127.0.0.1", "255.0.0.0"}});
        pinger.answers = true;
        Seam(*session).ResetModuleAddress();
        Seam(*session).SetModuleReachable(true);
    }
    // The device over USB, or the other one over the network, connected
    // and its data loaded, the question (if any) answered so.
    void ConnectTo(bool theOther, QuestionAnswer answer) {
        host.answer = [answer] { return answer; };
        const int loads = host.loads;
        if (theOther) {
            AimAtTheOther();
            ASSERT_TRUE(Seam(*session).Opener().NetConnect());
        } else {
            adapters.Set({});
            pinger.answers = false;
            ASSERT_TRUE(Seam(*session).Opener().ConnectUsb());
        }
        ASSERT_TRUE(PumpUntil([&] { return host.loads > loads; }));
        ASSERT_TRUE(Settled());
    }
    void Disconnect() {
        Seam(*session).Closer().Disconnect();
        ASSERT_FALSE(session->Link().IsConnected());
    }
    // The USB device connected again (the link there closed first), the one
    // question this asks answered YES: *asked.
    void ConnectAgainAnsweringYes(UnsentQuestion* asked) {
        if (session->Link().IsConnected()) {
            ASSERT_NO_FATAL_FAILURE(Disconnect());
        }
        const size_t before = host.questions.size();
        ASSERT_NO_FATAL_FAILURE(ConnectTo(false, QuestionAnswer::Yes));
        ASSERT_EQ(host.questions.size(), before + 1);
        *asked = host.questions.back();
    }
    CDeviceBacklog& Backlog() { return Seam(*session).Backlog(); }
    CCloseWait& CloseWait() { return Seam(*session).CloseWait(); }
    const CTransferUnderWay& UnderWay() { return SessionSeam(*session).UnderWay(); }
    // Once the note's writer has done what the session asked of it.
    bool NoteKept() {
        if (session) SessionSeam(*session).FlushNote();
        return NoteFileExists(NoteFolder());
    }
    // Connected over USB, the device's data loaded, nothing left to send, the
    // note of an earlier run taken (there is none).
    void ConnectIdle() {
        ConnectUsb();
        Backlog().TakeNoteOfLastRun();
        ASSERT_TRUE(PumpUntil([&] { return CloseWait().IsEmpty(); }));
    }
    // A new process without a note, linked to the plugged device as
    // ConnectIdle links it.
    void StartAfresh() {
        NewProcess();
        RemoveNoteFile(NoteFolder());
        MakeSession();
        Seam(*session).Opener().FirstConnect();
        ASSERT_TRUE(PumpUntil([&] { return DataLoaded(); }));
        Backlog().TakeNoteOfLastRun();
        ASSERT_TRUE(PumpUntil([&] { return CloseWait().IsEmpty(); }));
    }
    // Nothing left to go, twice in a row: between the poller's taking a
    // change and queueing its frame all looks empty for a moment.
    [[nodiscard]] Waited Settled() {
        int looks = 0;
        return PumpUntil([&] {
            const bool empty = SessionSeam(*session).QueuedCount() == 0 && !UnderWay().InFlight() &&
                               CloseWait().IsEmpty() && !Backlog().DeviceReportsMustWait();
            looks = empty ? looks + 1 : 0;
            return looks >= 2;
        });
    }
    // Quick exchanges (an idle link that still asks little), a close that
    // cannot wait, and the device plugged in.
    void QuickLinkThatCannotWait() {
        env.timings.pacing = 1;
        env.timings.closeWaitLimit = 20;
        PlugUsb();
    }
    // A new process after the last one ended or was killed, the device
    // answering again: nothing of the last but the note, which it takes.
    void StartFromTheNote() {
        NewProcess();
        device.CutAfterFrames(-1);
        MakeSession();
        Backlog().TakeNoteOfLastRun([&] { data->LoadFromCurrentImage(-1); });
    }
    void Park() {
        SessionSeam(*session).SuspendWorker();
        ASSERT_TRUE(PumpUntil([&] { return !SessionSeam(*session).IsWorkerAwake(); }));
    }
    // The session goes as a process ends; the next one starts with nothing
    // of it but its files.
    void NewProcess() {
        // Its mark on the USB device goes with it (a killed copy's is a dead one's).
        if (session) Seam(*session).Finder().UnmarkUsbDevice();
        session.reset();
        Message m;
        while (notify.Take(m)) {
        }
        host = HostDouble{};
        ResetModelState();
        ResetLinkGlobals();
        data = std::make_unique<CPresetModel>();
        WithDeviceLock([] {
            std::memset(ParamImage(), 0, kParamBlockSize);
            std::memset(StoredPresets(), 0, kStoredPresetsSize);
        });
    }

    TempFolder dir;
    sim::SimDevice other;
    sim::DeviceMemory otherStart;
    sim::SimTcpServer otherServer{other};
    std::string otherAddress;
};
