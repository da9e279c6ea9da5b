#include "model/Archive.h"
#include "model/ModelLock.h"
#include "model/Notify.h"
#include "model/PresetModel.h"
#include "model/RenameMarks.h"
#include "tests/link/OpenSession.h"
#include "tests/model/ModelFixture.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <tuple>

namespace {

class RecordingView : public IViewNotify {
public:
    void Post(unsigned msg, WPARAM, LPARAM) override { posted.push_back(msg); }
    LRESULT Send(unsigned, WPARAM, LPARAM) override { return 0; }
    std::vector<unsigned> posted;
};

std::vector<uint8_t> Frame(const PacketPtr& p) {
    return p ? Bytes(p->GetData(), static_cast<size_t>(p->GetLength())) : std::vector<uint8_t>{};
}

// A frame in words: "status", "sys 5", "item 4/2/31" (group/channel/item).
std::string Describe(const std::vector<uint8_t>& f) {
    if (f.size() < 16) return "none";
    if (f[4] == 0xA2 && f[7] == 9 && f[8] == 3) return "status";
    if (f[4] == 0xA1 && f[7] == 9) return "sys " + std::to_string(f[8]);
    if (f[4] == 0xA1)
        return "item " + std::to_string(f[7]) + "/" + std::to_string(f[8]) + "/" +
               std::to_string(f[9]);
    return "other";
}

class PollerTest;

// Changes and requests made on a fresh model, and what the poller sends then.
struct Scenario {
    const char* name;
    std::function<void(PollerTest&)> setup;
    std::vector<std::string> expected;
};

class PollerTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        Fresh();
    }
    // A new model on the default image, synchronised, nothing pending.
    void Fresh() {
        link.session.reset();
        model.reset();
        ResetModelState();
        g_RenameMarks.Announce("");
        view.posted.clear();
        model = std::make_unique<CPresetModel>();
        // The user's master, its link open; the names' endpoint stays the test's.
        link.Open(*model);
        model->AttachViewNotify(&view);
        model->LoadFromImage(ParamImage(), 0);
        g_DeviceSynced = 1;
    }
    void TearDown() override {
        link.session.reset();
        model.reset();
        ModelTest::TearDown();
    }

    // The preset name check has run: the image and the device know "Custom".
    void SettleNameCheck() {
        StringToField(ParamImage(), kPresetNameSize, "Custom");
        g_RenameMarks.Announce("Custom");
        g_DeviceRecords.SetCurrentStoredPreset(0);
        g_RenameMarks.ItemWentOut();
    }

    // A fresh model with the name check settled and nothing sent, then the scenario's changes.
    void SetUpScenario(const Scenario& s) {
        Fresh();
        SettleNameCheck();
        g_RenameMarks.DataAsLoaded();
        s.setup(*this);
    }

    // Polls until the status request (at most limit frames) and describes each.
    std::vector<std::string> PollAll(int limit = 200) {
        std::vector<std::string> seen;
        for (int i = 0; i < limit; ++i) {
            const std::string d = Describe(Frame(model->TakeNextPacket()));
            seen.push_back(d);
            if (d == "status") break;
        }
        return seen;
    }

public: // the scenario tables reach the channels through the fixture
    COutputChannel& Out(int i) { return *model->GetOut(i); }
    CMusicInput& Music(int i) { return *model->GetMusic(i); }
    CSendRequests& Requests() { return model->Requests(); }
    // A request of the poller's, the master's among them as the user's own
    // master asks it (anyone may withdraw it).
    void Ask(PolledRecord r, bool wanted = true) {
        if (r == PolledRecord::Master && wanted)
            AskMasterAsTheUser();
        else if (r == PolledRecord::Master)
            Requests().WithdrawMaster();
        else
            Requests().Ask(r == PolledRecord::Sources ? SendRequest::SourcesRecord
                                                      : SendRequest::Name,
                           wanted);
    }
    // Only the user's own master asks for the master record: the session's,
    // which stores the volume as it stands (as the advanced settings do),
    // and so asks the poller for it.
    void AskMasterAsTheUser() {
        link.session->UserMaster().StoreUserMasterVolume(g_DeviceRecords.MasterVolume());
    }
    bool IsAsked(PolledRecord r) const {
        const CSendRequests& asked = model->Requests();
        return r == PolledRecord::Master    ? asked.IsMasterAsked()
               : r == PolledRecord::Sources ? asked.IsAsked(SendRequest::SourcesRecord)
                                            : asked.IsAsked(SendRequest::Name);
    }

protected:
    RecordingView view;
    std::unique_ptr<CPresetModel> model;
    OpenSession link; // a session over the model, for its user's master
};

using Strings = std::vector<std::string>;

} // namespace

TEST_F(PollerTest, IdlePollIsTheStatusRequest) {
    const auto f = Frame(model->TakeNextPacket());
    ASSERT_EQ(f.size(), 24u);
    EXPECT_EQ(Bytes(f.data(), 10), Hex("6B 6B 6B EE A2 01 00 09 03 00"));
    EXPECT_FALSE(g_RenameMarks.ItemWentOutSinceLoad());
    EXPECT_TRUE(view.posted.empty());
}

// Changes and requests in every part of the poller's order, with what it sends.
std::vector<Scenario> OrderScenarios() {
    return {
        {"master and source before an earlier band change",
         [](PollerTest& t) {
             t.Out(0).GetFilter(3)->SetGainCode(210);
             t.Requests().Ask(SendRequest::SourcesRecord);
             t.Ask(PolledRecord::Master);
         },
         {"sys 5", "sys 2", "item 4/0/3", "status"}},
        {"announced name: the device hears first that its data is no stored preset",
         [](PollerTest& t) {
             t.Requests().Ask(SendRequest::Name);
             g_DeviceRecords.SetCurrentStoredPreset(4);
         },
         {"sys 52", "sys 0", "status"}},
        {"music inputs in order, each basic, gate, bands",
         [](PollerTest& t) {
             t.Music(1).GetFilter(20)->SetGainCode(190);
             t.Music(1).SetNoiseGate(3);
             t.Music(0).GetFilter(2)->SetGainCode(190);
             t.Music(0).SetOn(0);
             t.Music(3).SetEqMode(0);
         },
         {"item 3/0/31", "item 3/0/2", "item 3/1/33", "item 3/1/20", "item 3/3/31", "status"}},
        {"outputs: name, basic, dynamics, crossover, mix A, mix B, bands",
         [](PollerTest& t) {
             g_MixItemsFirst = 0;
             t.Out(4).GetFilter(0)->SetGainCode(190);
             t.Out(4).MixDynamics().SetMixLevel(10, 1);
             t.Out(4).MixDynamics().SetMixLevel(1, 1);
             t.Out(4).GetLowPass()->SetFreq(15000, 1);
             t.Out(4).MixDynamics().SetReleaseTime(2);
             t.Out(4).SetDelay(9);
             t.Out(4).SetName("X");
         },
         // The crossover once for its step and once more as it arrives.
         {"item 4/4/36", "item 4/4/31", "item 4/4/35", "item 4/4/32", "item 4/4/32", "item 4/4/33",
          "item 4/4/34", "item 4/4/0", "status"}},
        {"mix items first with the output mode flag",
         [](PollerTest& t) {
             g_MixItemsFirst = 1;
             t.Out(0).GetHighPass()->SetFreq(100, 1);
             t.Out(0).MixDynamics().SetMixLevel(2, 1);
         },
         {"item 4/0/33", "item 4/0/32", "status"}},
        {"music before outputs, outputs in channel order",
         [](PollerTest& t) {
             t.Out(9).SetPolarity(1);
             t.Out(1).SetPolarity(1);
             t.Music(3).SetGain(100);
         },
         {"item 3/3/31", "item 4/1/31", "item 4/9/31", "status"}},
        {"a change made while not synchronised is not sent",
         [](PollerTest& t) {
             t.Out(6).SetGain(5);
             g_DeviceSynced = 0;
             t.Out(6).SetDelay(5);
             t.Out(6).GetFilter(1)->SetGainCode(250);
         },
         {"status"}},
        {"frequencies that step, a band and both crossover filters",
         [](PollerTest& t) {
             t.Out(2).GetFilter(0)->SetFreq(20000, 1);
             t.Out(2).GetFilter(0)->SetAppliedFreq(20);
             t.Out(3).GetHighPass()->SetFreq(1000, 1);
             t.Out(3).GetLowPass()->SetFreq(300, 1);
             t.Music(0).GetFilter(7)->SetFreq(1000, 1);
         },
         // A music band's frequency needs no steps.
         {"item 3/0/7",  "item 4/2/0",  "item 4/2/0",  "item 4/2/0",  "item 4/2/0",  "item 4/2/0",
          "item 4/2/0",  "item 4/2/0",  "item 4/2/0",  "item 4/2/0",  "item 4/2/0",  "item 4/2/0",
          "item 4/3/32", "item 4/3/32", "item 4/3/32", "item 4/3/32", "item 4/3/32", "item 4/3/32",
          "item 4/3/32", "item 4/3/32", "status"}},
    };
}

TEST_F(PollerTest, FixedOrder) {
    for (const Scenario& s : OrderScenarios()) {
        SetUpScenario(s);
        EXPECT_EQ(PollAll(), s.expected) << s.name;
    }
}

// What the model says it has still to send is what the poller sends, frame
// for frame: the requests, then each change as often as it steps.
TEST_F(PollerTest, PendingChangesForeseeEveryFrameThePollerSends) {
    for (const Scenario& s : OrderScenarios()) {
        SetUpScenario(s);
        Strings foreseen;
        for (PolledRecord r : {PolledRecord::Master, PolledRecord::Sources, PolledRecord::Name})
            if (IsAsked(r)) {
                // The name of data that was a stored preset follows the record saying it is none.
                if (r == PolledRecord::Name && g_DeviceRecords.CurrentStoredPreset() != 0)
                    foreseen.push_back("sys 52");
                foreseen.push_back(r == PolledRecord::Master    ? "sys 5"
                                   : r == PolledRecord::Sources ? "sys 2"
                                                                : "sys 0");
            }
        for (const PendingChange& c : model->PendingChanges())
            for (int i = 0; i < c.sends; ++i)
                foreseen.push_back("item " + std::to_string(c.group) + "/" +
                                   std::to_string(c.channel) + "/" + std::to_string(c.item));
        foreseen.push_back("status");
        EXPECT_EQ(PollAll(), foreseen) << s.name;
        EXPECT_TRUE(model->PendingChanges().empty()) << s.name;
    }
}

// A typed frequency far from the band's: the value it steps to and where
// it stands, step after step.
TEST_F(PollerTest, APendingBandSaysWhereItStepsTo) {
    SettleNameCheck();
    CFilter* band = Out(5).GetFilter(0);
    band->SetFreq(20000, 1);
    band->SetAppliedFreq(20);
    std::vector<PendingChange> seen;
    for (std::vector<PendingChange> now = model->PendingChanges(); !now.empty();
         now = model->PendingChanges()) {
        ASSERT_EQ(now.size(), 1u);
        seen.push_back(now[0]);
        model->TakeNextPacket();
        ASSERT_LT(seen.size(), 20u);
    }
    ASSERT_EQ(seen.size(), 11u);
    EXPECT_EQ(seen.front(), (PendingChange{kGroupOutput, 5, 0, 20000, 20, 11}));
    EXPECT_EQ(seen[1], (PendingChange{kGroupOutput, 5, 0, 20000, 40, 10}));
    EXPECT_EQ(seen[9], (PendingChange{kGroupOutput, 5, 0, 20000, 10240, 2}));
    // Arrived, and sent once more.
    EXPECT_EQ(seen.back(), (PendingChange{kGroupOutput, 5, 0, 20000, 20000, 1}));
}

// Whatever the window asked, in whatever order: the master record, the
// sources record, then the name, each once, before a band changed earlier; a
// request withdrawn before the poll is not sent.
TEST_F(PollerTest, RequestsGoOutInTheirOrderBeforeAnyChange) {
    struct Case {
        std::vector<PolledRecord> asked;
        std::vector<PolledRecord> withdrawn;
        Strings expected;
    };
    using R = PolledRecord;
    const Case cases[] = {
        {{}, {}, {"item 4/0/3", "status"}},
        {{R::Name}, {}, {"sys 0", "item 4/0/3", "status"}},
        {{R::Sources}, {}, {"sys 2", "item 4/0/3", "status"}},
        {{R::Name, R::Master}, {}, {"sys 5", "sys 0", "item 4/0/3", "status"}},
        {{R::Name, R::Sources, R::Master}, {}, {"sys 5", "sys 2", "sys 0", "item 4/0/3", "status"}},
        {{R::Master, R::Master, R::Sources}, {}, {"sys 5", "sys 2", "item 4/0/3", "status"}},
        {{R::Master, R::Sources, R::Name},
         {R::Sources},
         {"sys 5", "sys 0", "item 4/0/3", "status"}},
        {{R::Master}, {R::Master}, {"item 4/0/3", "status"}},
    };
    for (const Case& c : cases) {
        Fresh();
        SettleNameCheck();
        Out(0).GetFilter(3)->SetGainCode(210);
        for (PolledRecord r : c.asked)
            Ask(r);
        for (PolledRecord r : c.withdrawn)
            Ask(r, false);
        EXPECT_EQ(Requests().AnyAsked(), c.asked.size() > c.withdrawn.size());
        EXPECT_EQ(PollAll(), c.expected) << c.expected.front();
        EXPECT_FALSE(Requests().AnyAsked());
    }
}

// The window asks while the link worker polls: each request asked is sent,
// none is lost and none goes twice.
TEST_F(PollerTest, ARequestAskedWhileThePollerRunsIsSentOnce) {
    SettleNameCheck();
    constexpr int kAsks = 300;
    std::atomic<bool> stop{false};
    std::atomic<int> masters{0}, sources{0};
    std::thread worker([&] {
        while (!stop.load()) {
            const std::string d =
                WithDeviceLock([&] { return Describe(Frame(model->TakeNextPacket())); });
            if (d == "sys 5") ++masters;
            if (d == "sys 2") ++sources;
        }
    });
    // A request the poller never takes fails the test instead of hanging it;
    // the bound is far beyond any machine's pace, it only catches the loss.
    constexpr auto kGiveUp = std::chrono::seconds(20);
    int lost = -1;
    for (int i = 0; i < kAsks && lost < 0; ++i) {
        const PolledRecord r = i % 2 ? PolledRecord::Sources : PolledRecord::Master;
        Ask(r);
        const auto giveUp = std::chrono::steady_clock::now() + kGiveUp;
        while (IsAsked(r) && lost < 0) {
            if (std::chrono::steady_clock::now() >= giveUp) lost = i;
            std::this_thread::yield();
        }
    }
    stop = true;
    worker.join();
    ASSERT_EQ(lost, -1) << "ask " << lost << " (" << (lost % 2 ? "sources record" : "master record")
                        << ") was still waiting after " << kGiveUp.count()
                        << " s: the poller never took it";
    EXPECT_EQ(masters.load(), kAsks / 2);
    EXPECT_EQ(sources.load(), kAsks / 2);
}

TEST_F(PollerTest, ItemRulesSetTheSentFlagSystemRulesDoNot) {
    Ask(PolledRecord::Master);
    model->TakeNextPacket();
    EXPECT_FALSE(g_RenameMarks.ItemWentOutSinceLoad());
    Out(0).SetDelay(1);
    model->TakeNextPacket();
    EXPECT_TRUE(g_RenameMarks.ItemWentOutSinceLoad());
}

TEST_F(PollerTest, NameCheckAfterTheFirstChange) {
    StringToField(ParamImage(), kPresetNameSize, "Rock");
    Out(2).GetFilter(5)->SetGainCode(230);
    EXPECT_EQ(Describe(Frame(model->TakeNextPacket())), "item 4/2/5");
    EXPECT_TRUE(view.posted.empty());

    const auto name = Frame(model->TakeNextPacket());
    ASSERT_EQ(name.size(), 32u);
    EXPECT_EQ(Describe(name), "sys 0");
    EXPECT_EQ(FieldToString(ParamImage(), kPresetNameSize), "Custom");
    EXPECT_EQ(Bytes(name.data() + 14, 16), Hex("43 75 73 74 6F 6D 00 00 00 00 00 00 00 00 00 00"));
    EXPECT_EQ(view.posted, std::vector<unsigned>{WM_USER + 162});
    EXPECT_EQ(model->GetName(), "Rock");

    // The name already reads "Custom": the device's current slot, then the
    // name last announced decide.
    g_DeviceRecords.SetCurrentStoredPreset(3);
    EXPECT_EQ(Describe(Frame(model->TakeNextPacket())), "sys 0");
    g_DeviceRecords.SetCurrentStoredPreset(0);
    EXPECT_EQ(Describe(Frame(model->TakeNextPacket())), "sys 0");
    EXPECT_EQ(WithDeviceLock([] { return g_RenameMarks.Announced(); }), "Custom");
    EXPECT_EQ(view.posted.size(), 3u);
    EXPECT_EQ(Describe(Frame(model->TakeNextPacket())), "status");

    // The view's answer to the announcement: the device hears first that its
    // data is no stored preset any more, then the name.
    model->Requests().Ask(SendRequest::Name);
    g_DeviceRecords.SetCurrentStoredPreset(2);
    const auto select = Frame(model->TakeNextPacket());
    EXPECT_EQ(Describe(select), "sys 52");
    EXPECT_EQ(select[kFrameHeaderSize], 0);
    EXPECT_EQ(g_DeviceRecords.Bytes().presetSelect[0], 0);
    EXPECT_EQ(Describe(Frame(model->TakeNextPacket())), "sys 0");
    EXPECT_EQ(Describe(Frame(model->TakeNextPacket())), "status");
}

// The announcement reaches the endpoint attached (the link engine's), stays
// with it when another is let go, reaches nobody once it is detached, and
// the next endpoint attached from then on.
TEST_F(PollerTest, TheNameAnnouncementReachesOnlyTheAttachedEndpoint) {
    RecordingView other;
    model->DetachViewNotify(&other);
    g_RenameMarks.ItemWentOut();
    StringToField(ParamImage(), kPresetNameSize, "Rock");
    EXPECT_EQ(Describe(Frame(model->TakeNextPacket())), "sys 0");
    EXPECT_EQ(view.posted, std::vector<unsigned>{WM_PRESET_NAME_CUSTOM});
    model->DetachViewNotify(&view);
    StringToField(ParamImage(), kPresetNameSize, "Rock");
    EXPECT_EQ(Describe(Frame(model->TakeNextPacket())), "sys 0");
    EXPECT_EQ(view.posted.size(), 1u);
    model->AttachViewNotify(&other);
    StringToField(ParamImage(), kPresetNameSize, "Rock");
    EXPECT_EQ(Describe(Frame(model->TakeNextPacket())), "sys 0");
    EXPECT_EQ(other.posted, std::vector<unsigned>{WM_PRESET_NAME_CUSTOM});
    EXPECT_EQ(view.posted.size(), 1u);
    model->DetachViewNotify(&other);
}

TEST_F(PollerTest, GoldenBandFrame) {
    SettleNameCheck();
    Out(2).GetFilter(5)->SetGainCode(230); // +3.0 dB
    EXPECT_EQ(Frame(model->TakeNextPacket()),
              Hex("6B 6B 6B EE A1 01 00 04 02 05 00 00 08 00 3F 00 76 02 0E 00 00 00 EE AA"));
    EXPECT_EQ(Bytes(OutputBlock(2) + 40, 8), Hex("3F 00 76 02 0E 00 00 00"))
        << "packed into the image";
    EXPECT_EQ(Describe(Frame(model->TakeNextPacket())), "status");
}

TEST_F(PollerTest, FrequencyTravelsInOctaveSteps) {
    SettleNameCheck();
    CFilter* band = Out(0).GetFilter(7);
    ASSERT_EQ(band->GetFreq(), 100);
    band->SetFreq(1000, 1);
    std::vector<int> sent;
    for (auto d = Frame(model->TakeNextPacket()); Describe(d) != "status";
         d = Frame(model->TakeNextPacket())) {
        ASSERT_EQ(Describe(d), "item 4/0/7");
        sent.push_back(GetU16(d.data() + 14));
        ASSERT_LT(sent.size(), 10u);
    }
    EXPECT_EQ(sent, (std::vector<int>{200, 400, 800, 1000, 1000}));
    EXPECT_FALSE(band->IsChanged());

    // Earlier rules still come first between the steps.
    band->SetFreq(100, 1);
    EXPECT_EQ(GetU16(Frame(model->TakeNextPacket()).data() + 14), 500);
    Ask(PolledRecord::Master);
    Out(0).SetDelay(4);
    EXPECT_EQ(PollAll(), (Strings{"sys 5", "item 4/0/31", "item 4/0/7", "item 4/0/7", "item 4/0/7",
                                  "item 4/0/7", "status"}));
}

TEST_F(PollerTest, CrossoverStepsBothFiltersInOnePass) {
    SettleNameCheck();
    Out(3).GetHighPass()->SetFreq(1000, 1); // from 70 Hz
    Out(3).GetLowPass()->SetFreq(300, 1);   // from 20000 Hz
    std::vector<std::pair<int, int>> sent;
    for (auto d = Frame(model->TakeNextPacket()); Describe(d) == "item 4/3/32";
         d = Frame(model->TakeNextPacket()))
        sent.emplace_back(GetU16(d.data() + 14), GetU16(d.data() + 18));
    EXPECT_EQ(sent, (std::vector<std::pair<int, int>>{{140, 10000},
                                                      {280, 5000},
                                                      {560, 2500},
                                                      {1000, 1250},
                                                      {1000, 625},
                                                      {1000, 312},
                                                      {1000, 300},
                                                      {1000, 300}}));
}

TEST_F(PollerTest, MusicEqModeReachesTheDevice) {
    SettleNameCheck();
    Music(2).SetEqMode(0);
    const auto f = Frame(model->TakeNextPacket());
    EXPECT_EQ(Describe(f), "item 3/2/31");
    EXPECT_EQ(f[14 + 2], 0) << "byte 250 carries the mode";
}

TEST_F(PollerTest, LoadModesAndTheEffectUnit) {
    EffectBlock()[128] = 100;
    model->LoadFromImage(ParamImage(), 1);
    EXPECT_EQ(model->GetEffect()->FormatParam1Text(), "R_100%");
    for (int mode : {0, 6}) {
        EffectBlock()[128] = static_cast<uint8_t>(100 + mode);
        model->LoadFromImage(ParamImage(), mode);
        EXPECT_EQ(model->GetEffect()->GetParam(1), 100 + mode) << mode;
    }
    EXPECT_EQ(PollAll(), Strings{"status"}) << "loading marks nothing";
    model->LoadFromImage(nullptr, 0);
}

TEST_F(PollerTest, ClearChangeFlags) {
    Out(1).SetGain(10);
    Music(0).SetNoiseGate(1);
    model->Requests().Ask(SendRequest::SourcesRecord);
    Ask(PolledRecord::Master);
    CFilter* band = Out(5).GetFilter(10); // 200 Hz
    band->SetFreq(3200, 1);
    model->ClearChangeFlags();
    EXPECT_FALSE(model->Requests().IsMasterAsked());
    EXPECT_FALSE(model->Requests().IsAsked(SendRequest::SourcesRecord));
    EXPECT_FALSE(Out(1).IsBasicDirty());
    EXPECT_FALSE(Music(0).IsGateDirty());
    EXPECT_TRUE(band->IsChanged()) << "a filter still on its way stays changed";
    EXPECT_EQ(band->GetAppliedFreq(), 400);
    SettleNameCheck();
    EXPECT_EQ(PollAll(),
              (Strings{"item 4/5/10", "item 4/5/10", "item 4/5/10", "item 4/5/10", "status"}));
}

TEST_F(PollerTest, LinkTable) {
    g_LinkKey[3] = 0;
    OutputBlock(0)[kOutLockMarkByte] = 1;
    model->InitLinkTable();
    EXPECT_EQ(g_LinkKey[3], 3);
    EXPECT_EQ(model->LinkSwitches().active, 1);
}

// The byte is also the lock marker: locking or unlocking the data must not
// link the outputs.
TEST_F(PollerTest, OnlyTheValueOneOfTheLinkByteLinks) {
    const struct {
        uint8_t byte;
        int linked;
    } cases[] = {{0, 0}, {1, 1}, {'!', 0}, {' ', 0}, {2, 0}, {0xFF, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.byte));
        OutputBlock(0)[kOutLockMarkByte] = c.byte;
        model->InitLinkTable();
        EXPECT_EQ(model->LinkSwitches().active, c.linked);
        EXPECT_EQ(OutputBlock(0)[kOutLockMarkByte], c.byte) << "the byte stays as it was";
    }
}

// The window edits while the link worker polls. However the two interleave,
// no edit is lost: once the edits stop and the poller has sent what was left,
// the device holds the last value the window set for every band and output.
TEST_F(PollerTest, ModelAccessFromTwoThreads) {
    SettleNameCheck();
    // The device's side: the payload of the last frame of each item it took.
    using Item = std::tuple<int, int, int>; // group, channel, item
    std::map<Item, std::vector<uint8_t>> device;
    std::atomic<int> malformed{0};
    const auto take = [&](const std::vector<uint8_t>& f) {
        const std::string d = Describe(f);
        if (d == "status") return false;
        if (d.rfind("item ", 0) != 0 || f.size() != 24) {
            ++malformed;
            return true;
        }
        device[{f[7], f[8], f[9]}].assign(f.begin() + 14, f.begin() + 22);
        return true;
    };
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        while (!stop.load())
            take(WithDeviceLock([&] { return Frame(model->TakeNextPacket()); }));
    });
    constexpr int kBands = 31, kBasicItem = 31; // the basic item carries the gain
    int gainCode[kOutputCount][kBands] = {}, freq[kOutputCount][kBands] = {};
    int outputGain[kOutputCount] = {};
    for (int i = 0; i < 2000; ++i) {
        const int ch = i % kOutputCount, band = i % kBands;
        gainCode[ch][band] = 150 + i % 100;
        freq[ch][band] = 20 + (i * 37) % 19000;
        outputGain[ch] = i % 600;
        WithDeviceLock([&] {
            Out(ch).GetFilter(band)->SetGainCode(gainCode[ch][band]);
            Out(ch).GetFilter(band)->SetFreq(freq[ch][band], 1);
            Out(ch).SetGain(static_cast<int16_t>(outputGain[ch]));
        });
    }
    stop = true;
    worker.join();
    // What was left goes now, a frequency one octave per frame.
    int frames = 0;
    while (take(Frame(model->TakeNextPacket())))
        ASSERT_LT(++frames, 100000) << "the poller never comes back to the status request";
    EXPECT_EQ(malformed.load(), 0);

    // Every difference in words, so that a lost edit shows once, not hundreds of times.
    Strings differ;
    const auto expect = [&](const std::string& what, int got, int want) {
        if (got != want)
            differ.push_back(what + " is " + std::to_string(got) + ", not " + std::to_string(want));
    };
    for (int ch = 0; ch < kOutputCount; ++ch) {
        const std::string output = "output " + std::to_string(ch);
        const auto basic = device.find({kGroupOutput, ch, kBasicItem});
        if (basic == device.end())
            differ.push_back(output + ": no gain reached the device");
        else
            expect(output + " gain", GetU16(basic->second.data() + 2), outputGain[ch]);
        for (int band = 0; band < kBands; ++band) {
            const std::string at = output + " band " + std::to_string(band);
            const auto got = device.find({kGroupOutput, ch, band});
            if (got == device.end()) {
                differ.push_back(at + ": nothing reached the device");
                continue;
            }
            expect(at + " frequency", GetS16(got->second.data()), freq[ch][band]);
            expect(at + " gain code", GetS16(got->second.data() + 2) - kGainWordOffset,
                   gainCode[ch][band]);
        }
    }
    EXPECT_TRUE(differ.empty()) << differ.size() << " values differ on the device, first "
                                << differ.front();
}

TEST_F(PollerTest, BandWithADamagedItemCodeIsSkipped) {
    SettleNameCheck();
    CArchive out;
    model->Serialize(out);
    std::vector<uint8_t> bytes = out.Bytes();
    // Output 0's first filter follows the effect unit, the microphone and the music inputs.
    CArchive probe;
    model->GetEffect()->Serialize(probe);
    model->GetMicRoute().Serialize(probe);
    model->GetMusicRoute().Serialize(probe);
    CArchive outputHead;
    std::string name = Out(0).GetName();
    outputHead.String(name);
    const size_t firstFilter = probe.Bytes().size() + outputHead.Bytes().size() + 19;
    const size_t itemCode = firstFilter + 52 * 3 + 48; // band 3's item code
    ASSERT_EQ(bytes[itemCode], 3);
    bytes[itemCode + 3] = 0x7F;
    bytes[itemCode] = 0xFF;
    CArchive in(bytes);
    ASSERT_TRUE(LoadOrRestore(*model, in));
    ASSERT_EQ(Out(0).GetFilter(3)->GetItemCode(), 0x7F0000FF);

    Out(0).GetFilter(3)->SetGainCode(250);
    Out(0).GetFilter(4)->SetGainCode(250);
    EXPECT_EQ(PollAll(), (Strings{"item 4/0/4", "status"}));
}
