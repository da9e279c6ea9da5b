// The user's own master (link/UserMaster.h), the one way the window writes
// the master record: the rules of the level and the switch the user sets,
// each writer's byte in the record's frame, and what each asks of the poller
// or sends at once; over a session whose link is open, the record set up
// before each case as the device's reply brings it (tests/link/MasterReply.h).
#include "tests/link/MasterDoors.h"
#include "tests/link/MasterReply.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> FrameOf(const PacketPtr& p) {
    return p ? std::vector<uint8_t>(p->GetData(), p->GetData() + p->GetLength())
             : std::vector<uint8_t>{};
}

class UserMasterTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ResetLinkGlobals();
        data = std::make_unique<CPresetModel>();
        link.Open(*data);
    }
    void TearDown() override {
        link.session.reset();
        data.reset();
        ResetLinkGlobals();
        ModelTest::TearDown();
    }

    IUserMaster& Master() { return link.session->UserMaster(); }
    // The record before a case: its volume word and switch, taken as the
    // device's reply brings them; nothing asked or queued.
    void Load(int word, int on) {
        MasterRecord master = g_DeviceRecords.Master();
        PutU16(master.data(), static_cast<uint16_t>(word));
        master[kMasterOnByte] = static_cast<uint8_t>(on);
        TakeMasterAsTheDeviceReplies(master);
        ASSERT_FALSE(Asked());
        ASSERT_EQ(QueuedMasters(), 0);
    }
    void LoadInputLock(int lock) {
        MasterRecord master = g_DeviceRecords.Master();
        master[kMasterInputLockByte] = static_cast<uint8_t>(lock);
        TakeMasterAsTheDeviceReplies(master);
    }
    bool Asked() const { return data->Requests().IsMasterAsked(); }
    // The master frames queued at once, taken out of the queue.
    int QueuedMasters() {
        int n = 0;
        while (SessionSeam(*link.session).TakeQueuedHead([&](const CSendData& p) {
            n += p.GetLength() > 8 && p.GetData()[7] == kGroupSystem &&
                 p.GetData()[8] == kRecordMaster;
        })) {
        }
        return n;
    }

    std::unique_ptr<CPresetModel> data;
    OpenSession link;
};

// The start-up defaults leave the master to its owner: a master muted as
// the device's reply brought it stays muted whoever runs them (a step's
// code among them would otherwise switch it on, the record stored whole).
TEST_F(UserMasterTest, TheStartUpDefaultsLeaveTheMasterAsItsOwnerLeftIt) {
    Load(30, 0);
    const MasterRecord before = g_DeviceRecords.Master();
    InitParamModel();
    EXPECT_EQ(g_DeviceRecords.Master(), before);
    EXPECT_EQ(g_DeviceRecords.MasterOn(), 0);
}

TEST_F(UserMasterTest, ALevelTheUserSetsSwitchesTheMasterOn) {
    struct Case {
        const char* what;
        int word, on; // the record before
        int level;
        bool changed; // and so asked of the poller
        int wordAfter, onAfter;
    };
    const Case cases[] = {
        {"a new level, master on", 60, 1, 48, true, 48, 1},
        {"a new level, master off: it goes on", 60, 0, 48, true, 48, 1},
        {"the level to OFF still switches on", 30, 0, 0, true, 0, 1},
        {"the top of the range", 0, 0, 66, true, 66, 1},
        {"the level it holds: nothing, the master stays off", 48, 0, 48, false, 48, 0},
        {"the level it holds, master on", 48, 1, 48, false, 48, 1},
        {"an on byte other than 0 is left as it is", 60, 2, 10, true, 10, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(c.word, c.on);
        EXPECT_EQ(Master().SetUserMasterLevel(c.level), c.changed);
        EXPECT_EQ(g_DeviceRecords.MasterVolume(), c.wordAfter);
        EXPECT_EQ(g_DeviceRecords.MasterOn(), c.onAfter);
        EXPECT_EQ(Asked(), c.changed);
        EXPECT_EQ(QueuedMasters(), 0);
        data->Requests().WithdrawMaster();
    }
}

// The window's state decides, not the record: a window that shows the master
// on mutes it even when the record (from a status report, say) reads off.
TEST_F(UserMasterTest, AClickOnTheMasterSwitchTakesTheOtherStateThanTheWindowShows) {
    struct Case {
        bool shownOn;
        int recordOn;
        int on; // returned and stored
    };
    const Case cases[] = {{true, 1, 0}, {false, 0, 1}, {true, 0, 0}, {false, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shown " << c.shownOn << ", record " << c.recordOn);
        Load(40, c.recordOn);
        EXPECT_EQ(Master().ClickUserMasterSwitch(c.shownOn), c.on);
        EXPECT_EQ(g_DeviceRecords.MasterOn(), c.on);
        EXPECT_EQ(g_DeviceRecords.MasterVolume(), 40) << "the level stays";
        EXPECT_TRUE(Asked());
        data->Requests().WithdrawMaster();
    }
}

// Each writer lands on the byte the master's frame carries (payload from
// frame byte 14), and on no other byte of that frame; each asks the poller
// for the record, but the input lock's clearing, which sends it at once, and
// the volume brought into range, which sends nothing.
TEST_F(UserMasterTest, EachWriterReachesTheBytesTheFrameCarriesAndAsksOrSends) {
    enum class Then { Asked, Queued, Nothing };
    struct Case {
        const char* what;
        std::function<void(IUserMaster&)> write;
        std::vector<std::pair<int, uint8_t>> bytes; // payload byte, value
        Then then;
    };
    const Case cases[] = {
        {"a level",
         [](IUserMaster& m) { m.SetUserMasterLevel(-2); },
         {{0, 0xFE}, {1, 0xFF}},
         Then::Asked},
        {"the volume as it stands",
         [](IUserMaster& m) { m.StoreUserMasterVolume(-2); },
         {{0, 0xFE}, {1, 0xFF}},
         Then::Asked},
        {"the noise gate", [](IUserMaster& m) { m.SetUserNoiseGate(9); }, {{3, 9}}, Then::Asked},
        {"the input lock", [](IUserMaster& m) { m.SetUserInputLock(1); }, {{4, 1}}, Then::Asked},
        {"the switch",
         [](IUserMaster& m) { m.ClickUserMasterSwitch(true); },
         {{6, 0}},
         Then::Asked},
        {"the input lock cleared",
         [this](IUserMaster& m) {
             LoadInputLock(3);
             EXPECT_TRUE(m.ClearUserInputLock());
         },
         {},
         Then::Queued},
        {"the input lock cleared when it was not set",
         [](IUserMaster& m) { EXPECT_FALSE(m.ClearUserInputLock()); },
         {},
         Then::Nothing},
        {"a volume outside the window's range",
         [](IUserMaster& m) {
             m.StoreUserMasterVolume(67);
             m.BringUserMasterVolumeIntoRange(66, 20);
         },
         {{0, 20}, {1, 0}},
         Then::Asked}, // by the store before it
        {"a volume below it",
         [](IUserMaster& m) {
             m.StoreUserMasterVolume(-1);
             m.BringUserMasterVolumeIntoRange(66, 20);
         },
         {{0, 20}, {1, 0}},
         Then::Asked},
        {"a volume within it stays",
         [](IUserMaster& m) { m.BringUserMasterVolumeIntoRange(66, 20); },
         {},
         Then::Nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetModelState();
        TakeStartUpMaster(); // the start-up defaults leave the master
        Load(60, 1);
        const auto before = [] {
            DeviceLockGuard lock(g_DeviceLock);
            return FrameOf(BuildSystemPacket(kRecordMaster, 0));
        }();
        c.write(Master());
        const auto after = [] {
            DeviceLockGuard lock(g_DeviceLock);
            return FrameOf(BuildSystemPacket(kRecordMaster, 0));
        }();
        ASSERT_EQ(after.size(), before.size());
        EXPECT_EQ(after, WithPayloadBytes(before, c.bytes));
        const int queued = QueuedMasters();
        EXPECT_EQ(Asked(), c.then == Then::Asked);
        EXPECT_EQ(queued, c.then == Then::Queued ? 1 : 0);
        data->Requests().WithdrawMaster();
    }
}

} // namespace
