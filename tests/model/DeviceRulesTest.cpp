// The master's level and switch as the user sets them, and the device's data
// taken into the model, as tables over a model loaded from the default image.
#include "model/DeviceRules.h"
#include "model/EffectUnit.h"
#include "model/Filter.h"
#include "model/OutputChannel.h"
#include "model/RenameMarks.h"
#include "model/SpeakerTypes.h"
#include "tests/model/ModelFixture.h"

namespace {

using DeviceRulesTest = LoadedModelTest;

void SetMaster(int word, int on) {
    DeviceLockGuard lock(g_DeviceLock);
    PutU16(g_DeviceRecords.Bytes().master, static_cast<uint16_t>(word));
    g_DeviceRecords.Bytes().master[kMasterOnByte] = static_cast<uint8_t>(on);
}

TEST_F(DeviceRulesTest, AMasterLevelSwitchesTheMasterOn) {
    struct Case {
        const char* what;
        int word, on; // the record before
        int level;
        bool changed;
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
        SetMaster(c.word, c.on);
        EXPECT_EQ(SetMasterLevel(c.level), c.changed) << c.what;
        EXPECT_EQ(g_DeviceRecords.MasterVolume(), c.wordAfter) << c.what;
        EXPECT_EQ(g_DeviceRecords.MasterOn(), c.onAfter) << c.what;
    }
}

// The window's state decides, not the record: a window that shows the master
// on mutes it even when the record (from a status report, say) reads off.
TEST_F(DeviceRulesTest, AClickOnTheMasterSwitchTakesTheOtherStateThanTheWindowShows) {
    struct Case {
        bool shownOn;
        int recordOn;
        int on; // returned and stored
    };
    const Case cases[] = {{true, 1, 0}, {false, 0, 1}, {true, 0, 0}, {false, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shown " << c.shownOn << ", record " << c.recordOn);
        SetMaster(40, c.recordOn);
        EXPECT_EQ(ClickMasterSwitch(c.shownOn), c.on);
        EXPECT_EQ(g_DeviceRecords.MasterOn(), c.on);
        EXPECT_EQ(g_DeviceRecords.MasterVolume(), 40) << "the level stays";
    }
}

// The model starts out of step with edits of its own, a transfer running,
// parameters counted as sent and a joint edit open; the image holds the
// device's data, with a tweeter crossover below range on output 5 and a new
// effect parameter.
TEST_F(DeviceRulesTest, TakingTheDeviceDataLoadsItAndPutsTheModelInStep) {
    struct Case {
        int preset;
        bool effectLoaded; // only the current settings (0) and mode 6 carry the effect unit
    };
    const Case cases[] = {{0, true}, {3, false}, {6, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        SetUp();
        const int imageGain = Out(3).GetGain();
        const int oldEffect = model->GetEffect()->GetParam(1);
        Out(3).SetGain(static_cast<int16_t>(imageGain + 50)); // not in step: kept unsent
        ASSERT_EQ(g_UnsentEdits.load(), 1);
        ASSERT_NE(oldEffect, 100);
        EffectBlock()[128] = 100;
        model->SpeakerTypes().SetOutputByte(5, 7); // a tweeter
        PutU16(OutputBlock(5) + kOutCrossoverOffset, 10);
        g_TransferRunning = 1;
        g_RenameMarks.ItemWentOut();

        bool shown = false;
        TakeDeviceData(*model, c.preset, [&] {
            shown = true;
            // The window shows the new data while the model is still out of
            // step: what it sets on the way is not sent.
            EXPECT_EQ(g_DeviceSynced.load(), 0);
            EXPECT_EQ(Out(3).GetGain(), imageGain);
            EXPECT_FALSE(g_RenameMarks.ItemWentOutSinceLoad());
            Out(7).SetDelay(3);
        });
        EXPECT_TRUE(shown);
        EXPECT_EQ(g_StateFlags[kFlagLastDeliveredSlot].load(), c.preset);
        EXPECT_EQ(GetS16(OutputBlock(5) + kOutCrossoverOffset), 20);
        EXPECT_EQ(Out(5).GetHighPass()->GetFreq(), 20);
        EXPECT_EQ(model->GetEffect()->GetParam(1), c.effectLoaded ? 100 : oldEffect);
        EXPECT_EQ(g_DeviceSynced.load(), 1);
        EXPECT_EQ(g_TransferRunning.load(), 0);
        EXPECT_FALSE(model->HasPendingChanges());
    }
}

// A kept record as the note holds it: its length, and each field with a
// range in it, as the window reads a byte past that range.
TEST(KeptRecordTest, ARangedFieldOutOfItsRangeIsReadAsTheWindowReadsIt) {
    struct Case {
        const char* what;
        int record;
        size_t at;
        std::vector<uint8_t> bytes;
        bool inRange;
        uint8_t readAs; // the byte at `at` brought into range
    };
    std::vector<uint8_t> pages(98, 0);
    const auto page = [&](uint8_t p) {
        std::vector<uint8_t> b = pages;
        b[kModeCurrentPageByte] = p;
        return b;
    };
    const Case cases[] = {
        {"the master on", kRecordMaster, kMasterOnByte, {60, 0, 0, 55, 0, 0, 1, 0}, true, 1},
        {"the master off", kRecordMaster, kMasterOnByte, {60, 0, 0, 55, 0, 0, 0, 0}, true, 0},
        {"a master switch of 2 is on",
         kRecordMaster,
         kMasterOnByte,
         {0, 0, 0, 0, 0, 0, 2, 0},
         false,
         1},
        {"a master switch of 255 is on",
         kRecordMaster,
         kMasterOnByte,
         {0, 0, 0, 0, 0, 0, 255, 0},
         false,
         1},
        {"stored preset 6 current", kRecordPresetSelect, 0, {6, 0, 0, 0, 0, 0, 0, 0}, true, 6},
        {"stored preset 200 is none", kRecordPresetSelect, 0, {200, 0, 0, 0, 0, 0, 0, 0}, false, 0},
        {"page 4", kRecordPageTable, kModeCurrentPageByte, page(3), true, 3},
        {"a page past the fourth is the first", kRecordPageTable, kModeCurrentPageByte, page(0xFF),
         false, 0},
        {"sources: no ranged field", kRecordSources, 0, {0xFF, 0xFF, 0, 0, 0, 0, 0, 0}, true, 0xFF},
        {"a master record cut short", kRecordMaster, 0, {60, 0, 0}, false, 60},
        {"a page table of eight bytes", kRecordPageTable, 0, {0, 0, 0, 0, 0, 0, 0, 0}, false, 0},
        {"no record the note keeps", kRecordTransferMarker, 0, {1, 3, 0, 0, 0, 0, 0, 0}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = c.bytes;
        EXPECT_EQ(KeptRecordInRange(c.record, bytes.data(), bytes.size()), c.inRange);
        BringKeptRecordIntoRange(c.record, bytes.data(), bytes.size());
        EXPECT_EQ(bytes[c.at], c.readAs);
        if (bytes.size() == KeptRecordSize(c.record)) {
            EXPECT_TRUE(KeptRecordInRange(c.record, bytes.data(), bytes.size()));
        }
    }
}

} // namespace
