// The device's data taken into the model, and the records the note keeps, as
// tables over a model loaded from the default image. (The master's level and
// switch as the user sets them are the user's master's: tests/link/UserMasterTest.cpp.)
#include "model/DeviceRules.h"
#include "model/EffectUnit.h"
#include "model/Filter.h"
#include "model/OutputChannel.h"
#include "model/RenameMarks.h"
#include "model/SpeakerTypes.h"
#include "tests/model/ModelFixture.h"

#include <gmock/gmock.h>

namespace {

using DeviceRulesTest = LoadedModelTest;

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

// A record stored whole by number takes the bytes, but for the master's,
// which is refused (said on stderr, nothing written) however its number was
// come by: only the master's owner writes it (its load of the whole record
// never past its end: tests/link/AssemblerTest.cpp).
TEST(KeptRecordTest, TheMasterIsNeverStoredByNumber) {
    ResetModelState();
    const std::vector<uint8_t> stored = {9, 8, 7, 6, 5, 4, 0, 2};
    const int five = 5; // as a step might reckon it
    for (SystemRecord record :
         {kRecordSources, kRecordOutputMapA, kRecordSourceSetup, kRecordTransferMarker,
          kRecordMaster, static_cast<SystemRecord>(five)}) {
        SCOPED_TRACE(record);
        std::vector<uint8_t> before(8), after(8);
        g_DeviceRecords.CopyRecord(record, before.data(), before.size());
        ::testing::internal::CaptureStderr();
        g_DeviceRecords.StoreRecord(record, stored.data(), stored.size());
        const std::string said = ::testing::internal::GetCapturedStderr();
        g_DeviceRecords.CopyRecord(record, after.data(), after.size());
        if (record == kRecordMaster) {
            EXPECT_EQ(after, before);
            EXPECT_THAT(said,
                        ::testing::HasSubstr("the master record stored by number was refused"));
        } else {
            EXPECT_EQ(after, stored);
            EXPECT_EQ(said, "");
        }
    }
    ResetModelState();
}

} // namespace
