// The channels' change counts: every way a channel's equaliser can change
// (the pages' setters, the graph's drags, whole blocks from the device or a
// preset file, archives, resets, pastes) moves the count, and the channel's
// curve formed afterwards is the curve of the new settings; an unchanged
// equaliser forms nothing again.
#include "model/Archive.h"
#include "model/DataDefine.h"
#include "model/Filter.h"
#include "model/PresetModel.h"
#include "model/ValueScale.h"
#include "tests/model/ModelFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr GraphRect kCountPlotArea{40, 10, 640, 250};

// The channel a case changes: output 0 or music input 0.
enum class Channel { Output, Music };

CEqualiser& EqOf(CPresetModel& m, Channel c) {
    return c == Channel::Output ? m.GetOut(0)->GetEq() : m.GetMusic(0)->GetEq();
}
std::uint64_t CountOf(CPresetModel& m, Channel c) {
    return c == Channel::Output ? m.GetOut(0)->GetChangeCount() : m.GetMusic(0)->GetChangeCount();
}
// The real curve points' y as the graph takes them, brought up to date.
std::vector<float> CurveOf(CPresetModel& m, Channel c) {
    std::vector<float> y;
    const CChannelCurve* curve = nullptr;
    if (c == Channel::Output) {
        m.GetOut(0)->UpdateCurve();
        curve = &m.GetOut(0)->GetCurve();
    } else {
        m.GetMusic(0)->UpdateCurve();
        curve = &m.GetMusic(0)->GetCurve();
    }
    for (const GraphPointF& p : curve->GetRealPoints())
        y.push_back(p.y);
    return y;
}

// A model with curves in the graph's pixels and a few bands boosting, so
// that switching or resetting them shows.
std::unique_ptr<CPresetModel> PreparedModel() {
    auto m = std::make_unique<CPresetModel>();
    m->SetOutputGraphRect(kCountPlotArea);
    m->SetMusicGraphRect(kCountPlotArea);
    for (Channel c : {Channel::Output, Channel::Music}) {
        CEqualiser& eq = EqOf(*m, c);
        eq.GetAt(5)->SetGainCode(290);
        eq.GetAt(12)->SetGainCode(120);
        eq.GetAt(12)->SetBandwidthCode(100);
    }
    return m;
}

// The current image with band 5 of output 0 and of music input 0 cut, and
// the output's low-pass at 3 kHz: what a block from the device or a preset
// file brings.
std::vector<uint8_t> ChangedImage() {
    std::vector<uint8_t> image(ParamImage(), ParamImage() + kParamBlockSize);
    auto put16 = [](uint8_t* p, unsigned v) {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
    };
    uint8_t* out = image.data() + kOutputBlockOffset;
    put16(out + 5 * 8, 125);
    put16(out + 5 * 8 + 2, 500);
    put16(out + 5 * 8 + 4, 40);
    put16(out + 32 * 8 + 4, 3000);
    out[32 * 8 + 7] = 3;
    uint8_t* music = image.data() + kMusicBlockOffset;
    put16(music + 5 * 8, 143);
    put16(music + 5 * 8 + 2, 700);
    put16(music + 5 * 8 + 4, 40);
    return image;
}

struct Operation {
    const char* what;
    Channel channel;
    std::function<void(CPresetModel&)> apply;
    bool changesCurve = true; // else only what the graph draws around it
    std::function<void(CPresetModel&)> prepare = [](CPresetModel&) {};
};

class ChangeCountTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        InitParamModel();
    }
};

TEST_F(ChangeCountTest, EveryChangeOfAnEqualiserMovesItsCountAndTheCurveFollows) {
    auto band = [](Channel c, int i) {
        return [c, i](CPresetModel& m) -> CFilter& { return *EqOf(m, c).GetAt(i); };
    };
    auto out5 = band(Channel::Output, 5);
    auto hp = [](CPresetModel& m) -> CFilter& { return *m.GetOut(0)->GetHighPass(); };
    auto lp = [](CPresetModel& m) -> CFilter& { return *m.GetOut(0)->GetLowPass(); };
    auto grab = [](CFilter& f) {
        const GraphRect& r = f.Graph().GetHandles().handle;
        f.Graph().BeginHandleDrag({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    };

    const std::vector<Operation> operations = {
        // The pages' setters (also what a link group's copy to each member runs).
        {"band gain", Channel::Output, [&](CPresetModel& m) { out5(m).SetGainCode(150); }},
        {"band frequency", Channel::Output, [&](CPresetModel& m) { out5(m).SetFreq(300, 1); }},
        {"band bandwidth", Channel::Output,
         [&](CPresetModel& m) { out5(m).SetBandwidthCode(200); }},
        {"band bypass", Channel::Output, [&](CPresetModel& m) { out5(m).SetBypass(1); }},
        {"band kind", Channel::Output,
         [&](CPresetModel& m) { out5(m).SetKind(FilterKind::LowShelf); }},
        {"shelf slope", Channel::Output, [&](CPresetModel& m) { out5(m).SetSlope(0, 1); }, true,
         [&](CPresetModel& m) {
             out5(m).SetKind(FilterKind::LowShelf);
             out5(m).SetSlope(1, 1);
         }},
        {"high-pass frequency", Channel::Output, [&](CPresetModel& m) { hp(m).SetFreq(400, 1); }},
        {"low-pass family", Channel::Output,
         [&](CPresetModel& m) { lp(m).SetFamily(CrossoverFamily::Bessel, 1); }, true,
         [&](CPresetModel& m) {
             lp(m).SetFreq(2000, 0);
             lp(m).SetSlope(3, 0);
             lp(m).SetFamily(CrossoverFamily::LinkwitzRiley, 0);
         }},
        {"high-pass slope", Channel::Output, [&](CPresetModel& m) { hp(m).SetSlope(6, 1); }, true,
         [&](CPresetModel& m) { hp(m).SetFreq(400, 0); }},
        {"speaker type", Channel::Output, [](CPresetModel& m) { m.GetOut(0)->SetSpeakerType(1); }},
        {"channel-wide bypass", Channel::Output,
         [](CPresetModel& m) { m.GetOut(0)->SetFiltersOption(1); }},
        {"input bypass", Channel::Music,
         [](CPresetModel& m) { m.GetMusic(0)->SetFiltersOption(1); }},
        {"G.EQ mode", Channel::Music, [](CPresetModel& m) { m.GetMusic(0)->SetEqMode(0); }, false},
        {"output EQ mode", Channel::Output, [](CPresetModel& m) { m.GetOut(0)->SetEqMode(1); },
         false},
        // The graph's drags.
        {"band handle drag", Channel::Output,
         [&](CPresetModel& m) {
             grab(out5(m));
             out5(m).Graph().DragHandleTo({300, 60});
         }},
        {"bandwidth edge drag", Channel::Output,
         [&](CPresetModel& m) {
             CFilter& f = band(Channel::Output, 12)(m);
             f.Graph().GetInteraction().draggingRightEdge = 1;
             f.Graph().DragBandwidthEdge({600, 100});
         }},
        {"crossover drag", Channel::Output,
         [&](CPresetModel& m) {
             grab(lp(m));
             lp(m).Graph().DragCrossoverHandle({300, 200}, hp(m).GetFreq());
         }},
        // Resets and pastes.
        {"band reset", Channel::Output, [&](CPresetModel& m) { out5(m).ResetBand(125); }},
        {"input band reset", Channel::Music,
         [&](CPresetModel& m) { band(Channel::Music, 5)(m).ResetBand(53); }},
        {"pasted equaliser", Channel::Output,
         [](CPresetModel& m) {
             m.GetOut(3)->GetFilter(2)->SetGainCode(300);
             m.GetOut(0)->CopyEqFrom(*m.GetOut(3));
         }},
        {"crossover record", Channel::Output,
         [](CPresetModel& m) {
             ItemRecord r = m.GetOut(0)->GetCrossoverRecord();
             r[0] = 0xF4; // high-pass 500 Hz
             r[1] = 0x01;
             m.GetOut(0)->LoadCrossover(r.data());
         }},
        // Whole blocks: the device's data or a preset file through the image.
        {"output block from the image", Channel::Output,
         [](CPresetModel& m) { m.LoadFromImage(ChangedImage().data(), -1); }},
        {"music block from the image", Channel::Music,
         [](CPresetModel& m) { m.LoadFromImage(ChangedImage().data(), -1); }},
        // A document.
        {"archive", Channel::Output,
         [](CPresetModel& m) {
             CPresetModel donor;
             donor.GetOut(0)->GetFilter(20)->SetGainCode(320);
             CArchive out;
             donor.Serialize(out);
             CArchive in(out.Bytes());
             ASSERT_TRUE(LoadOrRestore(m, in));
         }},
    };

    for (const Operation& op : operations) {
        SCOPED_TRACE(op.what);
        std::unique_ptr<CPresetModel> m = PreparedModel();
        op.prepare(*m);
        const std::vector<float> before = CurveOf(*m, op.channel);
        const std::uint64_t count = CountOf(*m, op.channel);
        op.apply(*m);
        EXPECT_NE(CountOf(*m, op.channel), count);
        const std::vector<float> after = CurveOf(*m, op.channel);
        // The same change on a model that never formed a curve before it.
        std::unique_ptr<CPresetModel> fresh = PreparedModel();
        op.prepare(*fresh);
        op.apply(*fresh);
        EXPECT_EQ(after, CurveOf(*fresh, op.channel));
        if (op.changesCurve) {
            EXPECT_NE(after, before);
        }
    }
}

TEST_F(ChangeCountTest, AnUnchangedEqualiserFormsNoCurveAgain) {
    std::unique_ptr<CPresetModel> m = PreparedModel();
    for (int i = 0; i < kOutputCount; ++i)
        m->GetOut(i)->UpdateCurve();
    m->GetMusic(0)->UpdateCurve();
    const std::uint64_t channels = CChannelCurve::Computations();
    const std::uint64_t filters = CFilter::CurveComputations();
    const std::uint64_t count = m->GetChangeCount();
    for (int i = 0; i < kOutputCount; ++i)
        m->GetOut(i)->UpdateCurve();
    m->GetMusic(0)->UpdateCurve();
    EXPECT_EQ(CChannelCurve::Computations(), channels);
    EXPECT_EQ(CFilter::CurveComputations(), filters);
    // Reading a channel changes no count.
    for (int i = 0; i < kOutputCount; ++i) {
        CEqualiser& eq = m->GetOut(i)->GetEq();
        for (int f = 0; f < eq.GetCount(); ++f) {
            (void)eq.GetAt(f)->Graph().GetCurvePoints();
            (void)eq.GetAt(f)->Graph().FormatHandleLabel();
        }
        (void)eq.PackCrossover();
    }
    EXPECT_EQ(m->GetChangeCount(), count);
    // One band changed: one channel curve and one filter curve formed again.
    m->GetOut(4)->GetFilter(7)->SetGainCode(250);
    for (int i = 0; i < kOutputCount; ++i)
        m->GetOut(i)->UpdateCurve();
    EXPECT_EQ(CChannelCurve::Computations(), channels + 1);
    EXPECT_EQ(CFilter::CurveComputations(), filters + 1);
    EXPECT_NE(m->GetChangeCount(), count);
}

} // namespace
