// The device session without a window, as its tests drive it: a host that
// records what the session asks it to show, the window's message queue that
// the test pumps, and the simulated device behind the HID double and on
// 127.0.0.1, with short link timings.
#pragma once

#include "link/DeviceSession.h"
#include "link/LinkGlobals.h"
#include "model/DeviceRules.h"
#include "model/ModelLock.h"
#include "model/PresetModel.h"
#include "tests/link/LinkTestSupport.h"
#include "tests/link/MasterReply.h"
#include "tests/link/SessionSeam.h"
#include "tests/link/SimFrames.h"
#include "tools/sim/SimDevice.h"
#include "tools/sim/SimServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// What the session asked its host to show, in order.
class HostDouble : public ISessionHost {
public:
    void ShowLinkState(bool connected) override {
        calls.push_back(connected ? "link up" : "link down");
    }
    void ClearLinkDisplay(int kind) override { calls.push_back("clear " + std::to_string(kind)); }
    bool Say(const char* text, SayCaption caption, SayClose close) override {
        if (onSay) onSay(text);
        said.push_back(text);
        calls.push_back(std::string("say ") +
                        (caption == SayCaption::Warning ? "warning" : "prompt") +
                        (close == SayClose::ByItself ? ", closing by itself" : ", until closed"));
        return shows;
    }
    void ShowTransfer(int modal) override { calls.push_back("transfer " + std::to_string(modal)); }
    void HideTransfer() override { calls.push_back("hide transfer"); }
    void ShowFactoryTransfer() override { calls.push_back("factory transfer"); }
    void ShowPresetTransfer() override { calls.push_back("preset transfer"); }
    void ResetTransferProgress(int count, bool viewBar) override {
        calls.push_back("progress " + std::to_string(count) + (viewBar ? " view" : ""));
    }
    QuestionAnswer AskToSendUnsentChanges(const UnsentQuestion& question) override {
        calls.push_back("ask");
        questions.push_back(question);
        if (answer) return answer();
        return ask && ask() ? QuestionAnswer::Yes : QuestionAnswer::No;
    }
    // Whether this device is the one a step was cut on: the user's word
    // (none given: this one, as a test's one device is).
    WhichDevice AskWhichDevice(const WhichDeviceQuestion& question) override {
        calls.push_back("ask which device");
        which.push_back(question);
        return whichAnswer ? whichAnswer(question) : WhichDevice::This;
    }
    // A transfer that waits for the disk: the window's word on it, and its question.
    QuestionAnswer AskDiskQuestion(int seconds) override {
        calls.push_back("ask to go without the note, " + std::to_string(seconds) + " s");
        ++noteQuestions;
        return goWithoutNote ? goWithoutNote() : QuestionAnswer::None;
    }
    void ShowDiskWait(bool waiting) override {
        calls.push_back(waiting ? "waiting for the disk" : "no longer waiting for the disk");
    }
    // The device's data, counted; a whole preset is loaded as the window loads it.
    void OnDeviceDataLoaded(int preset) override {
        ++loads;
        if (load) load(preset);
    }
    void OnOutputMapLoaded(int) override {}
    void OnDeviceStatus() override {}
    // The window's answer to the poller's name check: the name goes out once.
    void OnPresetNameChanged() override {
        ++renames;
        if (rename) rename();
    }

    std::function<bool()> ask;              // the user's answer (none: take the device's data)
    std::function<QuestionAnswer()> answer; // or one of the three, before ask
    std::function<void(int)> load;          // the window's load of a whole preset
    std::function<void()> rename;           // the window's answer to a "Custom" name
    std::function<QuestionAnswer()> goWithoutNote; // the answer when the disk is late (none: None)
    std::function<void(const std::string&)> onSay; // runs as a message is said
    bool shows = true; // a message said is shown (false: as while the program closes)
    std::function<WhichDevice(const WhichDeviceQuestion&)> whichAnswer; // none: This
    std::vector<WhichDeviceQuestion> which; // what each question of which device said
    std::vector<std::string> calls;
    std::vector<std::string> said;
    std::vector<UnsentQuestion> questions; // what each question named
    int loads = 0;                         // whole presets the router handed on
    int renames = 0;                       // "Custom" announcements the router handed on
    int noteQuestions = 0;                 // questions of a transfer that waits for the disk
};

// The window's message queue: posts wait here until the test pumps them.
class QueueNotify : public IViewNotify {
public:
    void Post(unsigned msg, WPARAM w, LPARAM l) override {
        std::lock_guard<std::mutex> lock(mutex_);
        posted_.push_back({msg, w, l, false});
    }
    // Sends arrive through the relay on the test's thread.
    LRESULT Send(unsigned msg, WPARAM w, LPARAM l) override {
        seen.push_back({msg, w, l, true});
        return 0;
    }
    // A post of msg waits to be delivered.
    bool Waits(unsigned msg) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const Message& m : posted_)
            if (m.msg == msg) return true;
        return false;
    }
    bool Take(Message& m) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (posted_.empty()) return false;
        m = posted_.front();
        posted_.pop_front();
        return true;
    }
    std::vector<Message> seen; // what the session left to the window

private:
    std::mutex mutex_;
    std::deque<Message> posted_;
};

// The kind of link a test opens.
enum class NextLink { Usb, Network };

inline void PrintTo(NextLink link, std::ostream* os) {
    *os << (link == NextLink::Usb ? "Usb" : "Network");
}

inline std::string NextLinkName(const ::testing::TestParamInfo<NextLink>& info) {
    return ::testing::PrintToString(info.param);
}

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetModelState();
        ResetLinkGlobals();
        data = std::make_unique<CPresetModel>();
        env.hid = &hid;
        env.adapters = &adapters;
        env.pinger = &pinger;
        env.watchHotplug = false;
        env.timings = DeviceTestTimings();
        adapters.Set({});
        pinger.answers = false;
    }
    void TearDown() override {
        session.reset();
        server.Stop();
        unsetenv("LUMARA_DEVICE_ADDRESS");
        ResetLinkGlobals();
    }
    void MakeSession() {
        session = std::make_unique<CDeviceSession>(
            *data, marks, notify, [] {}, env);
        session->SetHost(&host);
        // What the model's own start set is no edit: the program's start
        // says so (TakeNoteOfLastRun), which a test may call later or not.
        g_UnsentEdits = 0;
        // As the window takes the device's data: a master a cut step left
        // muted on it goes back, and nothing is left to send.
        host.load = [this](int preset) {
            TakeDeviceData(*data, preset, [this] { session->Answers().GiveBackMasterAfterData(); });
            Seam(*session).Backlog().ForgetWhatWasLeft();
            session->Answers().SayWhatTheDeviceIsOwed();
        };
        host.rename = [this] { data->Requests().Ask(SendRequest::Name); };
        session->Attach();
        SessionMade();
    }
    // What a fixture adds to each new session (as the window's features
    // add their steps' runners).
    virtual void SessionMade() {}
    // The master record is written only through its owner's doors
    // (link/MasterOwner.h).
    // The window's master record as the device's reply to its read brings
    // it, a copy of it changed: a load through a command engine of the
    // test's own (tests/link/MasterReply.h), which sends nothing and asks
    // nothing.
    void LoadMaster(const std::function<void(MasterRecord&)>& change) {
        MasterRecord master = g_DeviceRecords.Master();
        change(master);
        TakeMasterAsTheDeviceReplies(master);
    }
    void LoadMasterOn(int on) {
        LoadMaster([on](MasterRecord& m) { m[kMasterOnByte] = static_cast<uint8_t>(on); });
    }
    void LoadMasterVolume(int word) {
        LoadMaster([word](MasterRecord& m) { PutU16(m.data(), static_cast<uint16_t>(word)); });
    }
    // The master record as it stands asked of the poller as the user's own
    // master asks it: its volume stored as it stands (the advanced
    // settings' store), kept for the next connection without a link.
    void AskUserMaster() {
        session->UserMaster().StoreUserMasterVolume(g_DeviceRecords.MasterVolume());
    }
    // The master record as it stands queued at once as the user's own master
    // queues it: a source chosen frees a locked input (the lock loaded
    // first), kept for the next connection without a link.
    void SendUserMaster() {
        LoadMaster([](MasterRecord& m) { m[kMasterInputLockByte] = 1; });
        ASSERT_TRUE(session->UserMaster().ClearUserInputLock());
    }
    // The device behind the HID double.
    void PlugUsb() { hid.Plug("/dev/hidraw3", &device); }
    // The device's network module on 127.0.0.1, found by an answered ping.
    void OfferNetwork() {
        ASSERT_TRUE(server.Start(0));
        const std::string address = "127.0.0.1:" + std::to_string(server.Port());
        setenv("LUMARA_DEVICE_ADDRESS", address.c_str(), 1);
        adapters.Set({{"127.0.0.1", "255.0.0.0"}});
        // Each new connection follows a ping, which is what the module
        // sees of it (the server refuses connections by these).
        pinger.answered = [this] { server.Pinged(); };
        pinger.answers = true;
    }

    // Hands the waiting messages to the session's router, as the window's loop does.
    void Pump() {
        session->DrainRelay();
        Message m;
        while (notify.Take(m)) {
            if (session->OnMessage(m.msg, m.w, m.l)) continue;
            notify.seen.push_back(m);
        }
    }
    [[nodiscard]] Waited PumpUntil(const std::function<bool()>& done) {
        return Eventually([&] {
            RunEventsOfAWait([this] { Pump(); });
            return done();
        });
    }
    int Count(unsigned msg) const {
        int n = 0;
        for (const Message& m : notify.seen)
            n += m.msg == msg;
        return n;
    }
    bool DataLoaded() const { return host.loads >= 1 && g_DeviceSynced.load() != 0; }
    void ConnectUsb() {
        PlugUsb();
        MakeSession();
        Seam(*session).Opener().FirstConnect();
        ASSERT_TRUE(PumpUntil([&] { return DataLoaded(); }));
    }
    // Connected by the kind of link given, the device's data loaded.
    void ConnectBy(NextLink kind) {
        if (kind == NextLink::Usb) {
            ConnectUsb();
            return;
        }
        OfferNetwork();
        MakeSession();
        Seam(*session).Opener().FirstConnect();
        ASSERT_TRUE(PumpUntil([&] { return DataLoaded(); }));
    }
    std::vector<sim::SeenFrame> Taken(size_t since = 0) const {
        auto seen = device.Seen();
        seen.erase(seen.begin(), seen.begin() + static_cast<long>(std::min(since, seen.size())));
        return WithoutStatus(seen);
    }

    std::unique_ptr<CPresetModel> data;
    sim::SimDevice device;
    sim::SimHidBackend hid;
    sim::SimTcpServer server{device};
    AdaptersDouble adapters;
    PingerDouble pinger;
    CMemorySettingsGroup marks;
    LinkEnvironment env;
    HostDouble host;
    QueueNotify notify;
    std::unique_ptr<CDeviceSession> session;
};
