/*
 * Checks, byte by byte against hex strings, the parameter image and device records left after
 * start-up, and how CPresetModel takes its editor state and tables from them. Each output block is
 * 296 bytes: 31 band records of 8 bytes, each starting with a frequency word, followed by six
 * 8-byte records from offset 248. Music, mic and effect blocks start with the same 8-byte band
 * shape. The tests also cover lookup by number (nullptr out of range), resetting a model's tables,
 * the tweeter crossover correction and output lock marks. Several tests write into the global
 * blocks and records, so their expectations hold only for the start-up state they begin from.
 */
#include "model/SpeakerGroups.h"
#include "model/SpeakerTypes.h"
#include "tests/model/ModelFixture.h"

#include <algorithm>

using ParamImageTest = ModelTest;

// Every record listed is 8 bytes. The row's name is only the label streamed on a failure.
TEST_F(ParamImageTest, SystemRecordsAfterStartUp) {
    const MasterRecord master = g_DeviceRecords.Master();
    struct Row {
        const char* name;
        const uint8_t* record;
        size_t size;
        const char* bytes;
    } rows[] = {
        {"2", g_DeviceRecords.Bytes().sources, 8, "01 00 3C 3C 3C 3C 3C 3C"},
        {"5", master.data(), 8, "3C 00 00 37 00 00 01 00"},
        {"6", g_DeviceRecords.Bytes().outputMapA, 8, "06 0C 0F 12 00 00 00 00"},
        {"7", g_DeviceRecords.Bytes().outputMapB, 8, "16 17 00 00 00 00 00 00"},
        {"8", g_DeviceRecords.Bytes().sourceSetup, 8, "00 01 00 00 06 00 00 02"},
        {"9", g_DeviceRecords.Bytes().deviceKept, 8, "00 00 00 00 00 00 00 00"},
        {"52", g_DeviceRecords.Bytes().presetSelect, 8, "00 00 00 00 00 00 00 00"},
        {"97", g_DeviceRecords.Bytes().transferMarker, 8, "00 00 00 00 00 00 00 00"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Bytes(r.record, r.size), Hex(r.bytes)) << "record " << r.name;
    // The page table is 98 bytes, and every one of them must still be zero after start-up.
    EXPECT_EQ(Bytes(g_DeviceRecords.Bytes().pageTable, 98), std::vector<uint8_t>(98, 0));
    EXPECT_EQ(Bytes(g_InitialReadCodes, 7), Hex("00 34 02 05 06 07 04"));
}

// Editor state belongs to each model. A model copies activeSource from the sources record when it
// is constructed and takes every other field from defaults.
TEST_F(ParamImageTest, EachNewModelStartsItsEditorAfreshWithTheRecordsSource) {
    auto model = std::make_unique<CPresetModel>();
    const EditorState& start = model->Editor();
    EXPECT_EQ(start.currentOutput, 0);
    EXPECT_EQ(start.activeSource, 1); // the sources record's after start-up
    EXPECT_EQ(start.inputMode, 0);
    EXPECT_EQ(std::vector<int>(std::begin(start.showCurve), std::end(start.showCurve)),
              std::vector<int>(12, 0));
    EXPECT_EQ(start.delayUnit, 0);
    EXPECT_EQ(start.distanceUnit, 1);
    EXPECT_EQ(start.displayMode, 1);

    // What the user chose stays with the model, also through a new start-up
    // of the image; another model starts afresh, with the source the record
    // holds then.
    model->Editor().currentOutput = 5;
    model->Editor().distanceUnit = 3;
    model->Editor().showCurve[4] = 1;
    // Running the image's start-up again does not touch the editor of a model that already exists.
    InitParamModel();
    EXPECT_EQ(model->Editor().currentOutput, 5);
    EXPECT_EQ(model->Editor().distanceUnit, 3);
    // Changing the record after construction only reaches models made from then on. The old model
    // still reports 1 at the end.
    g_DeviceRecords.SetActiveSource(3);
    CPresetModel other;
    EXPECT_EQ(other.Editor().activeSource, 3);
    EXPECT_EQ(other.Editor().currentOutput, 0);
    EXPECT_EQ(other.Editor().distanceUnit, 1);
    EXPECT_EQ(other.Editor().showCurve[4], 0);
    EXPECT_EQ(model->Editor().activeSource, 1);
}

// Each row holds the expected hex of the four records that follow the bands in one output's block.
TEST_F(ParamImageTest, DefaultOutputBlocksItemByItem) {
    struct Row {
        const char *basic, *crossover, *mixA, *mixB;
    } rows[12] = {
        {"01 00 58 02 00 00 00 01", "46 00 02 01 20 4E 02 08", "64 00 00 00 00 00 00 00",
         "00 00 64 00 64 00 64 00"},
        {"01 00 58 02 00 00 00 05", "46 00 02 01 20 4E 02 08", "00 64 00 00 00 00 00 00",
         "00 00 00 64 00 64 00 64"},
        {"01 00 58 02 00 00 00 07", "46 00 02 01 20 4E 02 08", "00 00 64 00 00 00 00 00",
         "00 00 64 00 64 00 64 00"},
        {"01 00 58 02 00 00 00 0B", "46 00 02 01 20 4E 02 08", "00 00 00 64 00 00 00 00",
         "00 00 00 64 00 64 00 64"},
        {"01 00 58 02 00 00 00 15", "14 00 02 01 20 4E 02 01", "00 00 00 00 00 00 00 00",
         "00 00 00 00 00 00 00 00"},
        {"01 00 58 02 00 00 00 12", "14 00 02 01 20 4E 02 01", "00 00 00 00 00 00 00 00",
         "00 00 00 00 00 00 00 00"},
        {"01 00 58 02 00 00 00 15", "14 00 02 01 20 4E 02 01", "00 00 00 00 00 00 00 00",
         "00 00 00 00 00 00 00 00"},
        {"01 00 58 02 00 00 00 18", "14 00 02 01 20 4E 02 01", "00 00 00 00 00 00 00 00",
         "00 00 00 00 00 00 00 00"},
        {"01 00 58 02 00 00 00 01", "14 00 02 01 20 4E 02 01", "00 00 00 00 00 00 00 00",
         "00 00 00 00 00 00 00 00"},
        {"01 00 58 02 00 00 00 05", "14 00 02 01 20 4E 02 01", "00 00 00 00 00 00 00 00",
         "00 00 00 00 00 00 00 00"},
        {"01 00 58 02 00 00 00 07", "1B 00 02 01 37 00 02 01", "64 00 00 00 00 00 00 00",
         "00 00 64 00 64 00 64 00"},
        {"01 00 58 02 00 00 00 0B", "1B 00 02 01 37 00 02 01", "00 64 00 00 00 00 00 00",
         "00 00 00 64 00 64 00 64"},
    };
    for (int ch = 0; ch < 12; ++ch) {
        SCOPED_TRACE("output " + std::to_string(ch));
        const uint8_t* b = OutputBlock(ch);
        for (int band = 0; band < 31; ++band) {
            // A band's first two bytes are its frequency word, which must match the third-octave
            // table entry. Its other six bytes are the same for every band.
            EXPECT_EQ(GetU16(b + 8 * band), g_ThirdOctaveFreqs[band]) << "band " << band;
            EXPECT_EQ(Bytes(b + 8 * band + 2, 6), Hex("58 02 0E 00 00 00")) << "band " << band;
        }
        // The bands take 31 × 8 = 248 bytes, so the records sit at 248 (basic), 256 (crossover),
        // 264 and 272 (the two mixes), then 280 and 288, ending at byte 296.
        EXPECT_EQ(Bytes(b + 248, 8), Hex(rows[ch].basic));
        EXPECT_EQ(Bytes(b + 256, 8), Hex(rows[ch].crossover));
        EXPECT_EQ(Bytes(b + 264, 8), Hex(rows[ch].mixA));
        EXPECT_EQ(Bytes(b + 272, 8), Hex(rows[ch].mixB));
        EXPECT_EQ(Bytes(b + 280, 8), Hex("A4 01 14 00 14 00 00 00"));
        EXPECT_EQ(Bytes(b + 288, 8), Hex("20 00 20 20 20 20 20 00"));
        // The live block must equal DefaultOutputBlock over all 296 bytes, so the default table
        // and the start-up image agree.
        EXPECT_EQ(Bytes(b, 296), Bytes(DefaultOutputBlock(ch), 296));
    }
    // Only channels 0–11 have a default block. Both 12 and -1 give nullptr.
    EXPECT_EQ(DefaultOutputBlock(12), nullptr);
    EXPECT_EQ(DefaultOutputBlock(-1), nullptr);
}

// Each stored preset and device memory by its number, one after another;
// no block for a number outside them.
TEST_F(ParamImageTest, StoredPresetsAndDeviceMemoriesByNumber) {
    // Both lookups below run while g_DeviceLock is held.
    DeviceLockGuard lock(g_DeviceLock);
    // Stored preset numbers are 1-based: preset n starts (n-1) × kParamBlockSize after
    // StoredPresets(), so preset 3 starts 2 × kParamBlockSize in.
    for (int n = 1; n <= kStoredPresetCount; ++n)
        EXPECT_EQ(StoredPreset(n), StoredPresets() + (n - 1) * kParamBlockSize) << n;
    // Device memories sit back to back, each kDevicePresetSize after the one before.
    for (int n = 2; n <= kDevicePresetCount; ++n)
        EXPECT_EQ(DevicePresetMemory(n), DevicePresetMemory(n - 1) + kDevicePresetSize) << n;
    struct Row {
        const char* way;
        uint8_t* (*block)(int);
        int n;
    } rows[] = {
        {"StoredPreset", StoredPreset, 0},
        {"StoredPreset", StoredPreset, kStoredPresetCount + 1},
        {"StoredPreset", StoredPreset, -1},
        {"DevicePresetMemory", DevicePresetMemory, 0},
        {"DevicePresetMemory", DevicePresetMemory, kDevicePresetCount + 1},
    };
    // Every number outside 1..count gives nullptr: 0, count+1, and -1 for stored presets.
    for (const Row& r : rows)
        EXPECT_EQ(r.block(r.n), nullptr) << r.way << "(" << r.n << ")";
}

TEST_F(ParamImageTest, InputAndEffectBlocksAfterStartUp) {
    // All four music input blocks hold identical band records. Byte 248 must be 0 and byte 250
    // must be 1.
    for (int c = 0; c < 4; ++c) {
        const uint8_t* b = MusicInBlock(c);
        for (int band = 0; band < 31; ++band)
            EXPECT_EQ(Bytes(b + 8 * band, 8), Hex("E8 03 58 02 00 00 00 00")) << c << "/" << band;
        EXPECT_EQ(b[248], 0);
        EXPECT_EQ(b[250], 1);
    }
    for (int band = 0; band < 9; ++band)
        EXPECT_EQ(Bytes(MicBlock() + 8 * band, 8), Hex("E8 03 58 02 00 00 00 00"));
    for (int band = 0; band < 8; ++band)
        EXPECT_EQ(Bytes(EffectBlock() + 8 * band, 8), Hex("E8 03 58 02 00 00 00 00"));
    for (int p = 0; p < 6; ++p)
        EXPECT_EQ(Bytes(StoredPreset(p + 1), 16),
                  Hex("20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 00"));
    // Nothing in the image's name or unused bytes was touched.
    EXPECT_EQ(Bytes(ParamImage(), 32), std::vector<uint8_t>(32, 0));
}

// The twelve bytes are the two 8-byte output map records taken together, with the second record's
// trailing zeros dropped.
TEST_F(ParamImageTest, OutputTypesAndBlockTypesDifferAtStartUp) {
    // The default output map, which a new model's types are too.
    const std::vector<uint8_t> map = Hex("06 0C 0F 12 00 00 00 00 16 17 00 00");
    const OutputMap records = g_DeviceRecords.GetOutputMap();
    EXPECT_EQ(std::vector<uint8_t>(records.begin(), records.end()), map);
    // Output 0's lock mark byte is zero at start-up.
    EXPECT_EQ(OutputBlock(0)[kOutLockMarkByte], 0);
    const CPresetModel model;
    const OutputTypeBytes& types = model.SpeakerTypes().OutputBytes();
    EXPECT_EQ(std::vector<uint8_t>(types.begin(), types.end()), map);
    // The map says 18 for output 3 while its block keeps the default 11; the
    // channel object takes the map's.
    EXPECT_EQ(OutputBlock(3)[255], 11);
    EXPECT_EQ(model.SpeakerTypes().OutputByte(3), 18);
    EXPECT_EQ(model.GetOut(3)->GetSpeakerType(), 18);
    // It starts with the left/right link off.
    EXPECT_EQ(model.LinkSwitches().active, 0);
    EXPECT_EQ(model.LinkSwitches().lrLinkOn, 0);
}

// What a model's tables hold, to compare a reset one with a new one.
struct ModelTables {
    OutputTypeBytes types;
    CSpeakerTypes::States states;
    std::vector<int> pairs;  // used, left, right of each
    std::vector<int> groups; // state and slots of each speaker group
    OutputLinkSwitches links;
    CSourceTable sources;

    // Copies the types, states, link switches and sources. It then flattens each left/right pair
    // into three ints, and each of six speaker types into its group state followed by 12 slots,
    // which gives 6 × 13 = 78 ints in groups.
    static ModelTables Of(CPresetModel& model) {
        ModelTables t{model.SpeakerTypes().OutputBytes(),
                      model.SpeakerTypes().AllStates(),
                      {},
                      {},
                      model.LinkSwitches(),
                      model.Sources()};
        for (const SpeakerPair& p : model.SpeakerTypes().PairsLR())
            t.pairs.insert(t.pairs.end(), {p.used, p.left, p.right});
        for (int type : {1, 7, 13, 16, 19, 22}) {
            t.groups.push_back(*model.SpeakerGroups().StateOfType(type));
            const int* slots = model.SpeakerGroups().SlotsOfType(type);
            // The slots pointer is read as exactly 12 entries.
            t.groups.insert(t.groups.end(), slots, slots + 12);
        }
        return t;
    }
    // Speaker tables are compared whole. Links are compared only on active and lrLinkOn, and
    // sources only on current and the first 7 enabled entries.
    bool operator==(const ModelTables& o) const {
        const auto sameSources = [](const CSourceTable& a, const CSourceTable& b) {
            return a.current == b.current && std::equal(a.enabled, a.enabled + 7, b.enabled);
        };
        return types == o.types && states == o.states && pairs == o.pairs && groups == o.groups &&
               links.active == o.links.active && links.lrLinkOn == o.links.lrLinkOn &&
               sameSources(sources, o.sources);
    }
};

// ResetTables gives a model's tables back as a new model starts them, the
// outputs' speaker types among them; the joint-editing groups and the lock
// password stay.
TEST_F(ParamImageTest, AModelsTablesResetAsANewModelStartsThem) {
    CPresetModel model;
    const ModelTables start = ModelTables::Of(model);
    model.SpeakerTypes().ChangeOutputType(4, 19);
    ASSERT_TRUE(model.SpeakerTypes().FindPairsLeftFirst());
    model.SpeakerGroups().subwoofers.state = kGroupLinked;
    model.LinkSwitches() = {1, 1};
    model.Sources().SelectRow(2, 1);
    model.Sources().SetCurrent(3);
    model.LinkGroups().inUse[2] = 1;
    model.SetLockPassword("abc123");
    // This check gives the later equality its meaning: if no change reached the snapshot, a
    // ResetTables that did nothing would still pass.
    ASSERT_FALSE(ModelTables::Of(model) == start);
    model.ResetTables();
    EXPECT_TRUE(ModelTables::Of(model) == start);
    // The link groups and the lock password survive the reset.
    EXPECT_EQ(model.LinkGroups().inUse[2], 1);
    EXPECT_EQ(model.LockPassword(), "abc123");
}

// Each case writes output 5's type byte, the high-pass word at 256, the low-pass word at 260 and
// the slope byte at 259, then corrects them. Types 7, 1, 13 and 19 are changed; types 2 and 0 are
// left as written. For type 7 with 10/15/8, the high-pass rises to 20, the low-pass of 15 becomes
// 20000 and the slope becomes 1.
TEST_F(ParamImageTest, FixTweeterCrossovers) {
    struct Case {
        int type;
        int hp, lp, slope;
        int wantHp, wantLp, wantSlope;
    } cases[] = {
        {7, 10, 15, 8, 20, 20000, 1}, // tweeter: everything corrected
        {1, 10, 500, 3, 20, 500, 3},  // low-pass already above the new high-pass
        {13, 25, 10, 8, 25, 10, 1},   // high-pass fine: only the slope
        {19, -5, 30, 2, 20, 30, 2},   // signed frequency below 20
        {2, 10, 15, 8, 10, 15, 8},    // not a tweeter: untouched
        {0, 10, 15, 8, 10, 15, 8},
    };
    // A fresh CSpeakerTypes is used, and each case only rewrites output 5's byte in it.
    CSpeakerTypes types;
    for (const Case& c : cases) {
        types.SetOutputByte(5, c.type);
        uint8_t* b = OutputBlock(5);
        // The cast stores -5 as the word 0xFFFB, and GetS16 reads it back as -5, so it counts as a
        // frequency below 20.
        PutU16(b + 256, static_cast<uint16_t>(c.hp));
        PutU16(b + 260, static_cast<uint16_t>(c.lp));
        b[259] = static_cast<uint8_t>(c.slope);
        FixTweeterCrossovers(types);
        EXPECT_EQ(GetS16(b + 256), c.wantHp) << "type " << c.type;
        EXPECT_EQ(GetS16(b + 260), c.wantLp) << "type " << c.type;
        EXPECT_EQ(b[259], c.wantSlope) << "type " << c.type;
    }
}

TEST_F(ParamImageTest, LockMarks) {
    // A zero marker reads as unlocked, and one output marked '!' is enough to report a lock.
    EXPECT_EQ(IsAnyOutputLocked(), 0);
    OutputBlock(7)[kOutLockMarkByte] = '!';
    EXPECT_EQ(IsAnyOutputLocked(), 1);
    // SetOutputLockMarks(0) writes ' ' into all twelve blocks, and ' ' also reads as unlocked.
    SetOutputLockMarks(0);
    EXPECT_EQ(IsAnyOutputLocked(), 0);
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ(OutputBlock(c)[kOutLockMarkByte], ' ');
}
