// A speaker type given to an output, as tables over a model loaded from the
// default image (outputs 0..11: FL-Full, FR-Full, RL-Full, RR-Full, four
// none, L-Subwoofer, R-Subwoofer, two none): what the type tables, the output
// map, the output's channel object and its mix hold afterwards.
#include "model/Filter.h"
#include "model/SpeakerTypeChoice.h"
#include "model/SpeakerTypes.h"
#include "tests/model/ModelFixture.h"

#include <map>
#include <optional>

namespace {

using Levels = SpeakerMixLevels;
// Levels of sources 1..16 by the type's place.
const Levels kNone{};
const Levels kLeft{100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 0, 100, 0, 100, 0};
const Levels kRight{0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 0, 100, 0, 100};
const Levels kRearLeft{0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 100, 0, 100, 0, 100, 0};
const Levels kRearRight{0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 100, 0, 100, 0, 100};
const Levels kCentre{50, 50, 0, 0, 0, 0, 0, 0, 0, 0, 50, 50, 50, 50, 50, 50};
const Levels kBoth{100, 100, 0, 0, 0, 0, 0, 0, 0, 0, 100, 100, 100, 100, 100, 100};

// A crossover: high-pass then low-pass frequency, family and slope.
struct Crossover {
    int highFreq, highFamily, highSlope, lowFreq, lowFamily, lowSlope;
    bool operator==(const Crossover& o) const {
        return highFreq == o.highFreq && highFamily == o.highFamily && highSlope == o.highSlope &&
               lowFreq == o.lowFreq && lowFamily == o.lowFamily && lowSlope == o.lowSlope;
    }
};
constexpr Crossover kOpen{20, 1, 1, 20000, 1, 1};
constexpr Crossover kTweeter{3400, 1, 1, 20000, 1, 1};
constexpr Crossover kWoofer{70, 1, 1, 320, 1, 1};
constexpr Crossover kFull{70, 1, 1, 20000, 1, 1};
constexpr Crossover kSub{30, 2, 1, 50, 2, 1};
// Nobody's default: shows the type's crossover was applied.
constexpr Crossover kOdd{1000, 3, 2, 5000, 3, 2};

class SpeakerTypeChoiceTest : public LoadedModelTest {
protected:
    // Outputs 0..11 hold these types, with the tables computed for them
    // (the reset frees the outputs' bytes too: it comes first).
    void SetTypes(std::vector<int> types) {
        types.resize(12, 0);
        model->SpeakerTypes().Reset();
        for (int o = 0; o < 12; ++o) {
            model->SpeakerTypes().SetOutputByte(o, types[static_cast<size_t>(o)]);
            g_DeviceRecords.SetOutputType(o, types[static_cast<size_t>(o)]);
        }
        model->SpeakerTypes().Recompute();
    }
    uint8_t StateOfType(int type) const { return model->SpeakerTypes().State(type); }
    // The model's type states, then the outputs' types.
    std::vector<uint8_t> TypeTable() const {
        const CSpeakerTypes::States& states = model->SpeakerTypes().AllStates();
        std::vector<uint8_t> table(states.begin(), states.end());
        const OutputTypeBytes& outputs = model->SpeakerTypes().OutputBytes();
        table.insert(table.end(), outputs.begin(), outputs.end());
        return table;
    }
    Crossover CrossoverOf(int output) {
        const CFilter& h = *Out(output).GetHighPass();
        const CFilter& l = *Out(output).GetLowPass();
        return {h.GetFreq(), h.GetFamily(), h.GetSlope(), l.GetFreq(), l.GetFamily(), l.GetSlope()};
    }
    void SetCrossover(int output, const Crossover& c) {
        CFilter& h = *Out(output).GetHighPass();
        CFilter& l = *Out(output).GetLowPass();
        h.SetFreq(c.highFreq, 0);
        h.SetFamily(c.highFamily, 0);
        h.SetSlope(c.highSlope, 0);
        l.SetFreq(c.lowFreq, 0);
        l.SetFamily(c.lowFamily, 0);
        l.SetSlope(c.lowSlope, 0);
    }
    Levels MixOf(int output) {
        Levels l{};
        for (int s = 1; s <= kSpeakerMixSourceCount; ++s)
            l[static_cast<size_t>(s - 1)] = Out(output).MixDynamics().GetMixLevel(s);
        return l;
    }
    // What every output holds, to prove the others are left alone.
    struct OutputState {
        int type, mapByte;
        Crossover crossover;
        std::array<int, kMixSourceCount> mix;
        bool operator==(const OutputState& o) const {
            return type == o.type && mapByte == o.mapByte && crossover == o.crossover &&
                   mix == o.mix;
        }
    };
    OutputState StateOf(int output) {
        OutputState st{Out(output).GetSpeakerType(),
                       g_DeviceRecords.OutputType(output),
                       CrossoverOf(output),
                       {}};
        for (int s = 1; s <= kMixSourceCount; ++s)
            st.mix[static_cast<size_t>(s - 1)] = Out(output).MixDynamics().GetMixLevel(s);
        return st;
    }
};

TEST_F(SpeakerTypeChoiceTest, EverySpeakerTypeStartsFromTheLevelsOfItsPlace) {
    for (unsigned type = 0; type <= 40; ++type) {
        SCOPED_TRACE(type);
        const Levels& want = type == 0 || type > 24 ? kNone
                             : type <= 6            ? kLeft
                             : type <= 12           ? kRight
                             : type <= 15           ? kRearLeft
                             : type <= 18           ? kRearRight
                             : type <= 21           ? kCentre
                             : type == 22           ? kLeft
                             : type == 23           ? kRight
                                                    : kBoth;
        EXPECT_EQ(SpeakerTypeMixLevels(type), want);
    }
}

// Each case: the types before (the default map when empty), the output and
// the type chosen -> the type it had, its crossover, its mix, which of the
// mix and the crossover goes first, and the states of some types.
TEST_F(SpeakerTypeChoiceTest, AChosenTypeGivesTheTablesTheMapTheCrossoverAndTheMix) {
    struct Case {
        const char* what;
        std::vector<int> before;
        int output, type;
        int old;
        Crossover crossover;
        Levels mix;
        int mixFirst;
        std::map<int, uint8_t> states;
    };
    // clang-format off
    const Case cases[] = {
        {"front left full to tweeter", {}, 0, 1, 6, kTweeter, kLeft, 0,
         {{1, kTypeHeld}, {4, kTypeExcluded}, {6, kTypeExcluded}, {12, kTypeHeld}}},
        {"none to centre woofer", {}, 4, 20, 0, kWoofer, kCentre, 0,
         {{20, kTypeHeld}, {21, kTypeExcluded}, {19, kTypeFree}, {0, kTypeHeld}}},
        {"right subwoofer to none", {}, 9, 0, 23, kOpen, kNone, 1,
         {{0, kTypeHeld}, {23, kTypeFree}, {22, kTypeHeld}, {24, kTypeExcluded}}},
        {"rear left full to tweeter", {}, 2, 13, 15, kTweeter, kRearLeft, 0,
         {{13, kTypeHeld}, {15, kTypeExcluded}, {14, kTypeFree}}},
        {"rear right full to centre tweeter", {}, 3, 19, 18, kTweeter, kCentre, 0,
         {{19, kTypeHeld}, {21, kTypeExcluded}, {18, kTypeFree}}},
        {"the same type again", {}, 1, 12, 12, kFull, kRight, 0,
         {{12, kTypeHeld}}},
        {"a lone left subwoofer to the subwoofer", {0, 0, 0, 0, 0, 0, 0, 0, 22}, 8, 24, 22,
         kSub, kBoth, 0,
         {{24, kTypeHeld}, {22, kTypeExcluded}, {23, kTypeExcluded}, {0, kTypeHeld}}},
        {"the last none to front right woofer", {1, 2, 3, 7, 8, 13, 14, 16, 17, 19, 20, 0}, 11, 9,
         0, kWoofer, kRight, 0,
         {{9, kTypeHeld}, {0, kTypeFree}, {12, kTypeExcluded}, {10, kTypeExcluded}}},
        {"the last front part to none", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5}, 11, 0, 5,
         kOpen, kNone, 1,
         {{0, kTypeHeld}, {5, kTypeFree}, {6, kTypeFree}, {11, kTypeFree}, {12, kTypeFree}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        if (!c.before.empty()) SetTypes(c.before);
        g_MixItemsFirst = 1 - c.mixFirst;
        SetCrossover(c.output, kOdd);
        Out(c.output).MixDynamics().SetMixLevel(17, 33);
        Out(c.output).MixDynamics().SetMixLevel(18, 44);
        std::vector<OutputState> others;
        for (int o = 0; o < 12; ++o)
            others.push_back(StateOf(o));

        EXPECT_EQ(ChooseSpeakerType(*model, c.output, c.type), c.old);

        EXPECT_EQ(model->SpeakerTypes().OutputByte(c.output), c.type);
        EXPECT_EQ(g_DeviceRecords.OutputType(c.output), c.type);
        EXPECT_EQ(Out(c.output).GetSpeakerType(), c.type);
        EXPECT_EQ(CrossoverOf(c.output), c.crossover);
        EXPECT_EQ(MixOf(c.output), c.mix);
        EXPECT_EQ(Out(c.output).MixDynamics().GetMixLevel(17), 33);
        EXPECT_EQ(Out(c.output).MixDynamics().GetMixLevel(18), 44);
        EXPECT_EQ(g_MixItemsFirst.load(), c.mixFirst);
        for (const auto& [type, state] : c.states)
            EXPECT_EQ(StateOfType(type), state) << "type " << type;
        for (int o = 0; o < 12; ++o) {
            if (o == c.output) continue;
            EXPECT_EQ(StateOf(o), others[static_cast<size_t>(o)]) << o;
        }
    }
}

// While synchronised the crossover and the changed mix are marked for
// sending; a mix the output already holds is not.
TEST_F(SpeakerTypeChoiceTest, TheChangesAreMarkedForSending) {
    g_DeviceSynced = 1;
    for (int s = 1; s <= kSpeakerMixSourceCount; ++s)
        Out(5).MixDynamics().SetMixLevel(s, kRight[static_cast<size_t>(s - 1)]);
    Out(5).SetAllDirty(0);
    Out(5).GetEq().TakeCrossoverChanged();
    ChooseSpeakerType(*model, 5, 7); // front right tweeter: its mix is already there
    EXPECT_TRUE(Out(5).GetEq().TakeCrossoverChanged());
    EXPECT_EQ(Out(5).MixDynamics().IsMixADirty(), 0);
    EXPECT_EQ(Out(5).MixDynamics().IsMixBDirty(), 0);
    ChooseSpeakerType(*model, 5, 1); // front left tweeter
    EXPECT_EQ(Out(5).MixDynamics().IsMixADirty(), 1);
    EXPECT_EQ(Out(5).MixDynamics().IsMixBDirty(), 1);
}

TEST_F(SpeakerTypeChoiceTest, AnOutputOrTypeOutOfRangeChangesNothing) {
    const std::vector<uint8_t> table = TypeTable();
    const ModelBytes bytes = ModelBytes::Take();
    std::vector<OutputState> outputs;
    for (int o = 0; o < 12; ++o)
        outputs.push_back(StateOf(o));
    g_MixItemsFirst = 0;
    for (const auto& [output, type] : {std::pair{12, 1}, {-1, 1}, {0, 25}, {0, -1}}) {
        SCOPED_TRACE(testing::Message() << output << ", " << type);
        EXPECT_EQ(ChooseSpeakerType(*model, output, type), -1);
    }
    EXPECT_EQ(AssignSpeakerType(*model, 12, 1), -1);
    EXPECT_EQ(TypeTable(), table);
    EXPECT_TRUE(ModelBytes::Take() == bytes);
    for (int o = 0; o < 12; ++o)
        EXPECT_EQ(StateOf(o), outputs[static_cast<size_t>(o)]) << o;
    EXPECT_EQ(g_MixItemsFirst.load(), 0);
}

// A type byte above 24 (the map reset gives back what start-up held) counts
// as none in the tables and has no crossover, while the map keeps the byte.
TEST_F(SpeakerTypeChoiceTest, AnAssignedByteAbove24IsNoTypeButStaysInTheMap) {
    SetCrossover(0, kOdd);
    const Levels mix = MixOf(0);
    EXPECT_EQ(AssignSpeakerType(*model, 0, 30), 6);
    EXPECT_EQ(model->SpeakerTypes().OutputByte(0), 30);
    EXPECT_EQ(g_DeviceRecords.OutputType(0), 30);
    EXPECT_EQ(Out(0).GetSpeakerType(), 30);
    EXPECT_EQ(model->SpeakerTypes().OutputType(0), 0);
    EXPECT_EQ(CrossoverOf(0), kOdd);
    EXPECT_EQ(MixOf(0), mix); // assigning leaves the mix
    EXPECT_EQ(StateOfType(0), kTypeHeld);
    EXPECT_EQ(StateOfType(6), kTypeFree);
    // And back: the byte it had is released as none.
    EXPECT_EQ(AssignSpeakerType(*model, 0, 6), 30);
    EXPECT_EQ(CrossoverOf(0), kFull);
    EXPECT_EQ(StateOfType(6), kTypeHeld);
}

} // namespace
