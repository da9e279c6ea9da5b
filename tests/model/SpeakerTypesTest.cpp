/*
 * Tests the speaker type table and the speaker group analysis against hand-set output bytes. The
 * fixture owns its own CSpeakerTypes and CSpeakerGroups, and its helpers write bytes and read
 * states back. Tests cover the start-up states, how a byte maps to a type, changing and resetting
 * types, the take and release rules, pairing, duplicates, sides, names, menu positions and groups.
 * SetTypes writes only the bytes, so each test chooses whether to Reset, Take or Analyse
 * afterwards.
 */
#include "model/SpeakerGroups.h"
#include "model/SpeakerTypes.h"
#include "tests/model/ModelFixture.h"

#include <set>

namespace {

// Each test gets a fresh types table and groups, which start in the start-up states checked in
// StatesAfterStartUp.
class SpeakerTypesTest : public ModelTest {
protected:
    // The bytes of this test's table; its states stay as they are.
    void SetTypes(std::vector<int> outputTypes) {
        // A short list is padded with none (0) up to the 12 outputs, so {13, 0, 13, 13} leaves
        // outputs 4..11 at 0.
        outputTypes.resize(12, 0);
        // Only the bytes are written; the states are not recomputed, so Release and the state
        // checks see whatever the states were before.
        for (int o = 0; o < 12; ++o)
            types.SetOutputByte(o, outputTypes[o]);
    }
    // Types whose state is s in a table (this test's own when none is given).
    std::set<int> WithState(uint8_t s, const CSpeakerTypes* table = nullptr) {
        if (!table) table = &types;
        std::set<int> out;
        // Only types 0..24 are collected. Type 25 answers free from State but is checked
        // separately, so it never shows up in these sets.
        for (int t = 0; t <= 24; ++t)
            if (table->State(t) == s) out.insert(t);
        return out;
    }

    CSpeakerTypes types;
    CSpeakerGroups groups;
};

} // namespace

// A new table, as a new model holds it: the start-up types and their states.
TEST_F(SpeakerTypesTest, StatesAfterStartUp) {
    const CPresetModel model; // a model built on the start-up image
    // The model's table and the fixture's own default-constructed table must both hold the same
    // start-up bytes and states.
    for (const CSpeakerTypes* start :
         {&model.SpeakerTypes(), static_cast<const CSpeakerTypes*>(&types)}) {
        EXPECT_EQ(start->OutputBytes(), kDefaultOutputSpeakerTypes);
        EXPECT_EQ(WithState(kTypeHeld, start), (std::set<int>{0, 6, 12, 15, 18, 22, 23}));
        EXPECT_EQ(WithState(kTypeExcluded, start),
                  (std::set<int>{1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 13, 14, 16, 17, 24}));
        EXPECT_EQ(WithState(kTypeFree, start), (std::set<int>{19, 20, 21}));
        EXPECT_EQ(start->State(25), kTypeFree);
        for (const SpeakerPair& p : start->PairsLR())
            EXPECT_EQ(p.used, 0);
    }
}

// The map's byte stays as it is given; the rules take a byte above 24 as none.
TEST_F(SpeakerTypesTest, TheOutputsBytesAndTheTypesTheRulesTake) {
    types.SetOutputByte(0, 30);
    // Writes to outputs outside 0..11 are ignored, and reading them gives 0 both as a byte and as
    // a type.
    types.SetOutputByte(12, 5); // no such output: nothing changes
    types.SetOutputByte(-1, 5);
    EXPECT_EQ(types.OutputByte(0), 30);
    EXPECT_EQ(types.OutputType(0), 0);
    EXPECT_EQ(types.OutputType(1), 12);
    for (int o : {-1, 12}) {
        EXPECT_EQ(types.OutputByte(o), 0) << o;
        EXPECT_EQ(types.OutputType(o), 0) << o;
    }
    OutputTypeBytes expected = kDefaultOutputSpeakerTypes;
    expected[0] = 30;
    EXPECT_EQ(types.OutputBytes(), expected);

    // The first half of a map (outputs 0..7) leaves the others as they are.
    const OutputTypeBytes map = {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 13, 14};
    // A count of 8 copies only outputs 0..7 of the map. Outputs 8..11 keep their start-up bytes
    // 22, 23, 0, 0.
    types.SetOutputBytes(map, 8);
    EXPECT_EQ(types.OutputBytes(), (OutputTypeBytes{1, 2, 3, 4, 5, 7, 8, 9, 22, 23, 0, 0}));
    types.SetOutputBytes(map);
    EXPECT_EQ(types.OutputBytes(), map);
}

// An output's change of type: the old one released, the byte, the new one taken.
TEST_F(SpeakerTypesTest, AnOutputChangesItsType) {
    // ChangeOutputType returns the byte the output had before. Output 4 had 0, and taking 19
    // excludes 21.
    EXPECT_EQ(types.ChangeOutputType(4, 19), 0);
    EXPECT_EQ(types.OutputByte(4), 19);
    EXPECT_EQ(types.State(19), kTypeHeld);
    EXPECT_EQ(types.State(21), kTypeExcluded);
    EXPECT_EQ(types.State(0), kTypeHeld); // outputs 5, 6, 7 still have none
    EXPECT_EQ(types.ChangeOutputType(0, 0), 6);
    EXPECT_EQ(types.State(6), kTypeFree);
    // Moving to 30 releases 19 as if the output had none. Since 20 is not held either, 21 becomes
    // free again.
    EXPECT_EQ(types.ChangeOutputType(4, 30), 19); // a byte above 24 is none
    EXPECT_EQ(types.OutputByte(4), 30);
    EXPECT_EQ(types.State(19), kTypeFree);
    EXPECT_EQ(types.State(21), kTypeFree);

    // An out-of-range output returns -1 and leaves both the bytes and the states equal to this
    // copy.
    const CSpeakerTypes before = types;
    for (int o : {-1, 12}) {
        EXPECT_EQ(types.ChangeOutputType(o, 1), -1) << o;
        EXPECT_EQ(types.OutputBytes(), before.OutputBytes());
        EXPECT_EQ(types.AllStates(), before.AllStates());
    }
}

// Reset frees every type and, the two having been one table, puts the free
// state into the outputs' type bytes too, for the map written after it.
TEST_F(SpeakerTypesTest, ResetFreesEveryTypeAndTheOutputsBytes) {
    types.Take(1);
    types.Reset();
    EXPECT_EQ(WithState(kTypeFree).size(), 25u);
    EXPECT_EQ(types.State(25), kTypeFree);
    for (int o = 0; o < 12; ++o)
        EXPECT_EQ(types.OutputByte(o), kTypeFree) << o;
}

TEST_F(SpeakerTypesTest, TakeAndReleaseRules) {
    types.Reset();
    types.Take(1);
    // Taking type 1 excludes exactly 4, 6, 10 and 12 and holds only 1.
    EXPECT_EQ(WithState(kTypeExcluded), (std::set<int>{4, 6, 10, 12}));
    EXPECT_EQ(WithState(kTypeHeld), (std::set<int>{1}));

    types.Reset();
    types.Take(4);
    EXPECT_EQ(WithState(kTypeExcluded), (std::set<int>{1, 2, 5, 6, 7, 8, 11, 12}));
    EXPECT_EQ(types.State(3), kTypeFree);
    EXPECT_EQ(types.State(9), kTypeFree);
    // After releasing 4, which was the only type taken since the reset, no type is left held or
    // excluded.
    types.Release(4, 0);
    EXPECT_TRUE(WithState(kTypeExcluded).empty());
    EXPECT_TRUE(WithState(kTypeHeld).empty());

    types.Reset();
    types.Take(19);
    types.Take(20);
    EXPECT_EQ(types.State(19), kTypeHeld);
    EXPECT_EQ(types.State(20), kTypeHeld);
    EXPECT_EQ(types.State(21), kTypeExcluded);
    // 21 stays excluded while either 19 or 20 is held, and is freed only after both are released.
    types.Release(19, 0);
    EXPECT_EQ(types.State(21), kTypeExcluded);
    types.Release(20, 0);
    EXPECT_EQ(types.State(21), kTypeFree);
}

TEST_F(SpeakerTypesTest, RearAndFullRangeRelease) {
    types.Reset();
    types.Take(15);
    types.Take(18);
    // 13 stays excluded while 18 is still held, and all of 13..18 are free once both are released.
    types.Release(15, 0); // the right full range is still held
    EXPECT_EQ(types.State(15), kTypeFree);
    EXPECT_EQ(types.State(13), kTypeExcluded);
    types.Release(18, 0);
    for (int t = 13; t <= 18; ++t)
        EXPECT_EQ(types.State(t), kTypeFree) << t;
}

TEST_F(SpeakerTypesTest, TypeZeroReleaseLooksAtOtherOutputs) {
    SetTypes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    // With every other output typed, releasing none frees type 0. With the rest at 0, as in the
    // second setup, type 0 stays held.
    types.Release(0, 0);
    EXPECT_EQ(types.State(0), kTypeFree);
    SetTypes({0, 0});
    types.Release(0, 0);
    EXPECT_EQ(types.State(0), kTypeHeld);
}

TEST_F(SpeakerTypesTest, PairsLeftFirst) {
    // Bytes 7, 1, 9 on outputs 0..2 give a single pair, with output 1 on the left and output 0 on
    // the right.
    SetTypes({7, 1, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(types.FindPairsLeftFirst());
    EXPECT_EQ(types.PairsLR()[0].used, 1);
    EXPECT_EQ(types.PairsLR()[0].left, 1);
    EXPECT_EQ(types.PairsLR()[0].right, 0);
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(types.PairsLR()[i].used, 0);
    SetTypes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9});
    // HasPairs only answers yes or no and does not refill PairsLR, so the pair found earlier still
    // shows.
    EXPECT_FALSE(types.HasPairs());
    SetTypes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 9});
    EXPECT_TRUE(types.HasPairs());
    EXPECT_EQ(types.PairsLR()[0].left, 1); // the pairs found before stay
    // The start-up layout pads outputs 10 and 11 with none and yields three used pairs.
    SetTypes({6, 12, 15, 18, 0, 0, 0, 0, 22, 23});
    ASSERT_TRUE(types.FindPairsLeftFirst());
    int used = 0;
    for (auto& p : types.PairsLR())
        used += p.used;
    EXPECT_EQ(used, 3);
}

TEST_F(SpeakerTypesTest, DuplicatesAndSides) {
    // ClearDuplicates keeps the first output with a type, sets later repeats to 0, and returns
    // false once nothing repeats.
    SetTypes({13, 0, 13, 13});
    EXPECT_TRUE(types.ClearDuplicates());
    EXPECT_EQ(types.OutputByte(0), 13);
    EXPECT_EQ(types.OutputByte(2), 0);
    EXPECT_EQ(types.OutputByte(3), 0);
    EXPECT_FALSE(types.ClearDuplicates());
    SetTypes({30, 30, 5}); // a byte above 24 is no type: it repeats nothing
    EXPECT_FALSE(types.ClearDuplicates());
    EXPECT_EQ(types.OutputByte(1), 30);

    SetTypes({0, 19, 20, 21, 24, 22, 23, 8});
    // Sides are -1 for none, types 19..21 and 24, 0 for type 22, and 1 for 23 and 8.
    const int sides[] = {-1, -1, -1, -1, -1, 0, 1, 1};
    for (int o = 0; o < 8; ++o)
        EXPECT_EQ(types.OutputSide(o), sides[o]) << o;
    EXPECT_EQ(types.OutputSide(12), -1);
    EXPECT_TRUE(types.AnyOutputTyped());
    SetTypes({30});
    EXPECT_FALSE(types.AnyOutputTyped());
}

TEST_F(SpeakerTypesTest, NamesAndMenuPositions) {
    EXPECT_STREQ(SpeakerTypeName(4), "FL-M && T");
    // Setting the language flag switches the name table. Type 25 has no name and gives an empty
    // string.
    g_LanguageFlag = 1;
    EXPECT_STREQ(SpeakerTypeName(24), "超低频");
    EXPECT_STREQ(SpeakerTypeName(25), "");
    // Type 0 sits at 0, types 1..6 and 7..12 count 0..5, and from 13 on each run of three counts
    // 0..2.
    const int positions[25] = {0, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5,
                               0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2};
    for (int t = 0; t < 25; ++t)
        EXPECT_EQ(SpeakerTypeMenuPosition(t), positions[t]) << t;
    // Mirrors are symmetric.
    for (int t = 0; t < 25; ++t) {
        const int m = GetSpeakerTypeInfo(t)->mirror;
        // A negative mirror means the type has none; every other mirror must point back.
        if (m >= 0) {
            EXPECT_EQ(GetSpeakerTypeInfo(m)->mirror, t);
        }
    }
}

TEST_F(SpeakerTypesTest, GroupsAtStartUp) {
    const CPresetModel model; // a model built on the start-up image
    const CSpeakerGroups& start = model.SpeakerGroups();
    EXPECT_EQ(start.centre.state, -1);
    EXPECT_EQ(start.frontLeft.state, -1);
    EXPECT_EQ(start.frontLeft.pairMode, -1);
    EXPECT_EQ(start.frontRight.pairMode, -1);
    EXPECT_EQ(start.rearLeft.state, -1);
    // At start-up only the subwoofer group is valid (state 0), with members at outputs 8 and 9.
    EXPECT_EQ(start.subwoofers.state, 0);
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(start.subwoofers.outputs[k], (k == 8 || k == 9) ? k : -1);
}

TEST_F(SpeakerTypesTest, FrontGroupPairModes) {
    // Front members 1, 2 and 3 give pair modes 1 ({1,2}), 2 ({1,3}), 3 ({2,3}) and 4 (all three).
    // Adding type 4 makes the group invalid, with state and mode -1.
    struct Case {
        std::vector<int> types;
        int state, pairMode;
        std::vector<int> members;
    } cases[] = {
        {{0, 0, 0, 1, 0, 2}, 0, 1, {1, 2, -1}},
        {{1, 3}, 0, 2, {1, 3, -1}},
        {{2, 3}, 0, 3, {2, 3, -1}},
        {{1, 2, 3}, 0, 4, {1, 2, 3}},
        {{1, 2, 3, 4}, -1, -1, {1, 2, 3}},
        {{6, 12}, -1, -1, {-1, -1, -1}},
    };
    for (const Case& c : cases) {
        SetTypes(c.types);
        groups.Analyse(types);
        const FrontSpeakerGroup& g = groups.frontLeft;
        EXPECT_EQ(g.state, c.state);
        EXPECT_EQ(g.pairMode, c.pairMode);
        EXPECT_EQ(std::vector<int>(g.memberTypes, g.memberTypes + 3), c.members);
        for (int k = 0; k < 12; ++k) {
            const int t = types.OutputByte(k);
            // Slot k holds k when output k has a front-left type 1..5, and -1 otherwise.
            EXPECT_EQ(g.outputs[k], (t >= 1 && t <= 5) ? k : -1);
        }
        EXPECT_EQ(groups.frontRight.state, -1);
    }
    SetTypes({19});
    groups.Analyse(types);
    EXPECT_EQ(groups.centre.state, -1);
    // The right side's 8, 9 and 10 on outputs 0, 1 and 11 give mode 4, the same as all three left
    // members.
    SetTypes({8, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10});
    groups.Analyse(types);
    EXPECT_EQ(groups.frontRight.state, 0);
    EXPECT_EQ(groups.frontRight.pairMode, 4);
}

TEST_F(SpeakerTypesTest, SameGroup) {
    SetTypes({1, 5, 7, 22, 23, 19, 20, 13});
    // 1 and 5 share a group and 19 and 20 do too, but 1 and 7 do not, 22 and 23 never count, and
    // output 99 is false.
    EXPECT_TRUE(IsSameSpeakerGroup(types, 0, 1));
    EXPECT_FALSE(IsSameSpeakerGroup(types, 0, 2));
    EXPECT_FALSE(IsSameSpeakerGroup(types, 3, 4)); // subwoofers never count
    EXPECT_TRUE(IsSameSpeakerGroup(types, 5, 6));
    EXPECT_FALSE(IsSameSpeakerGroup(types, 7, 99));
}
