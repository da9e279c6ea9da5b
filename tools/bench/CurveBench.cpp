/*
 * Times the equaliser curve work at three levels: ComputeFilterCurve for one filter's settings, a
 * channel's filter curves summed by SumCurves, and the filter objects of a busy CPresetModel up to
 * the output graph's redraw data and one band drag. Each benchmark builds its inputs before the
 * timed loop, and the loop repeats only the recomputation. DoNotOptimize and ClobberMemory keep
 * the compiler from dropping results that nothing else reads. Channel keeps an array of pointers
 * into its own curve storage, so SumCurves reads the curves where they lie.
 */
#include "model/DataDefine.h"
#include "model/Filter.h"
#include "model/FilterResponse.h"
#include "model/PresetModel.h"
#include "tools/bench/BusyModel.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {

using bench::BusyChannel;
using bench::MakeBusy;

using Curve = std::array<double, kFreqTableSize>;

// The one curve buffer is reused on every iteration. BENCHMARK_CAPTURE passes a fixed settings
// value to each case, so each case times one filter shape.
void BM_FilterCurve(benchmark::State& state, FilterCurveSettings s) {
    Curve curve;
    for (auto _ : state) {
        ComputeFilterCurve(s, curve.data());
        benchmark::DoNotOptimize(curve.data());
        benchmark::ClobberMemory();
    }
}

// Every case gets a 1000 Hz filter with 6 dB gain and a one-octave bandwidth, switched on. Only
// kind, slope and family vary, and their codes are passed through unchanged.
FilterCurveSettings Filter(int kind, int slope, int family = 0) {
    FilterCurveSettings s;
    s.kind = kind;
    s.slope = slope;
    s.family = family;
    s.freq = 1000;
    s.gainDb = 6;
    s.bandwidthOctaves = 1;
    s.off = false;
    return s;
}

BENCHMARK_CAPTURE(BM_FilterCurve, peaking, Filter(FilterKind::Peaking, 0));
BENCHMARK_CAPTURE(BM_FilterCurve, low_shelf, Filter(FilterKind::LowShelf, 1));
BENCHMARK_CAPTURE(BM_FilterCurve, high_shelf, Filter(FilterKind::HighShelf, 0));
BENCHMARK_CAPTURE(BM_FilterCurve, special, Filter(FilterKind::Special, 0));
BENCHMARK_CAPTURE(BM_FilterCurve, high_pass_lr48, Filter(FilterKind::HighPass, 7, 0));
BENCHMARK_CAPTURE(BM_FilterCurve, high_pass_bessel42, Filter(FilterKind::HighPass, 4, 1));
BENCHMARK_CAPTURE(BM_FilterCurve, low_pass_bw48, Filter(FilterKind::LowPass, 7, 2));
BENCHMARK_CAPTURE(BM_FilterCurve, low_pass_bessel48, Filter(FilterKind::LowPass, 4, 1));
// Built without Filter, so every field keeps the default of a value-initialised
// FilterCurveSettings.
BENCHMARK_CAPTURE(BM_FilterCurve, flat_band, FilterCurveSettings{});

// One channel: the curves of its 33 filters and their sum.
struct Channel {
    std::vector<FilterCurveSettings> settings;
    std::vector<Curve> curves;
    // Holds one pointer per element of curves. It stays valid because curves is sized once and
    // never resized, and because moving a Channel moves the vector's buffer rather than its
    // elements.
    std::vector<const double*> pointers;
    Curve sum;

    // curves(settings.size()) relies on settings being declared before curves, since members are
    // initialised in declaration order.
    explicit Channel(int seed) : settings(BusyChannel(seed)), curves(settings.size()) {
        for (const Curve& c : curves)
            pointers.push_back(c.data());
    }
    // Every filter curve is computed before the sum, because SumCurves reads those curves through
    // pointers.
    void Recompute() {
        for (std::size_t i = 0; i < settings.size(); ++i)
            ComputeFilterCurve(settings[i], curves[i].data());
        SumCurves(pointers.data(), pointers.size(), sum.data());
    }
};

// Recompute runs once before the loop so the sum adds real curves, and the loop times SumCurves
// alone.
void BM_ChannelSumOnly(benchmark::State& state) {
    Channel channel(0);
    channel.Recompute();
    for (auto _ : state) {
        SumCurves(channel.pointers.data(), channel.pointers.size(), channel.sum.data());
        benchmark::DoNotOptimize(channel.sum.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ChannelSumOnly);

// The gap between this case and BM_ChannelSumOnly is the cost of ComputeFilterCurve across the
// whole channel.
void BM_ChannelRecompute(benchmark::State& state) {
    Channel channel(0);
    for (auto _ : state) {
        channel.Recompute();
        benchmark::DoNotOptimize(channel.sum.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ChannelRecompute)->Unit(benchmark::kMicrosecond);

// The output graph with all twelve overlays: 12 x 33 curves and 12 sums.
void BM_TwelveOutputRecompute(benchmark::State& state) {
    // Each channel gets its own seed, from 0 to 11, for BusyChannel.
    std::vector<Channel> outputs;
    for (int ch = 0; ch < 12; ++ch)
        outputs.emplace_back(ch);
    for (auto _ : state) {
        for (Channel& ch : outputs)
            ch.Recompute();
        benchmark::DoNotOptimize(outputs.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TwelveOutputRecompute)->Unit(benchmark::kMillisecond);

// --- The filter objects and the output graph ------------------------------------

constexpr GraphRect kPlotArea{40, 10, 640, 250}; // a 650 x 270 graph window

// What the graph reads of the current output: every filter's handle, label
// text and outline.
void CurrentOutputGeometry(CEqualiser& eq) {
    // Band handles and crossover handles take different layout calls, chosen by IsBandHandle.
    for (int i = 0; i < eq.GetCount(); ++i) {
        CFilter& f = *eq.GetAt(i);
        if (f.IsBandHandle())
            f.Graph().LayoutBandHandle();
        else
            f.Graph().LayoutCrossoverHandle();
        benchmark::DoNotOptimize(f.Graph().FormatHandleLabel());
        benchmark::DoNotOptimize(f.Graph().GetCurvePoints().data());
    }
}

// One filter object after a change: its curve and its outline.
void BM_FilterObjectRecompute(benchmark::State& state, int kind) {
    CFilter f;
    // Kinds from HighPass onward are set up as crossovers: band handle off, slope code 7 and the
    // Bessel family. The other kinds get gain code 260 and slope code 1.
    if (kind >= FilterKind::HighPass) {
        f.SetKind(kind);
        f.SetBandHandle(0);
        f.SetSlope(7, 0);
        f.SetFamily(CrossoverFamily::Bessel, 0);
    } else {
        f.SetKind(kind);
        f.SetGainCode(260);
        f.SetSlope(1, 0);
    }
    f.SetFreq(1000, 0);
    f.Graph().SetGraphRect(kPlotArea);
    for (auto _ : state) {
        f.UpdateCurve();
        benchmark::DoNotOptimize(f.Graph().GetCurvePoints().data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(BM_FilterObjectRecompute, peaking, int{FilterKind::Peaking})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FilterObjectRecompute, low_shelf, int{FilterKind::LowShelf})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FilterObjectRecompute, low_pass_bessel48, int{FilterKind::LowPass})
    ->Unit(benchmark::kMicrosecond);

// Redraw data of the output graph with all twelve overlays shown: twelve
// summed curves and their points, plus the current output's handles, labels
// and outlines. Full: every filter's curve recomputed first; unchanged: the
// filters keep their curves and only the sums are formed again.
void BM_OutputGraphRedraw(benchmark::State& state, bool recomputeFilters) {
    CPresetModel model;
    MakeBusy(model);
    model.SetOutputGraphRect(kPlotArea);
    for (auto _ : state) {
        for (int ch = 0; ch < kOutputCount; ++ch) {
            CEqualiser& eq = model.GetOut(ch)->GetEq();
            // With recomputeFilters false, the channel's UpdateCurve forms its sum from whatever
            // curves the filters already hold.
            if (recomputeFilters)
                for (int i = 0; i < eq.GetCount(); ++i)
                    eq.GetAt(i)->UpdateCurve();
            model.GetOut(ch)->UpdateCurve();
        }
        // Only output 0 gets handle geometry, because the graph shows one current output's
        // handles.
        CurrentOutputGeometry(model.GetOut(0)->GetEq());
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(BM_OutputGraphRedraw, full_recompute, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OutputGraphRedraw, unchanged, false)->Unit(benchmark::kMillisecond);

// One mouse move dragging a band, then the redraw of the whole graph.
void BM_BandDragStep(benchmark::State& state) {
    CPresetModel model;
    MakeBusy(model);
    model.SetOutputGraphRect(kPlotArea);
    CFilter& band = *model.GetOut(0)->GetFilter(10);
    // The press lands 8 px inside the top-left corner of band 10's handle, so the drag starts on
    // the handle.
    band.Graph().BeginHandleDrag(
        {band.Graph().GetHandles().handle.left + 8, band.Graph().GetHandles().handle.top + 8});
    int step = 0;
    for (auto _ : state) {
        // step runs 1 to 63 and then wraps to 0, so the target moves from (301,61) to (363,123)
        // and then back to (300,60). Consecutive moves therefore always differ.
        step = (step + 1) % 64;
        benchmark::DoNotOptimize(band.Graph().DragHandleTo({300 + step, 60 + step}));
        // Every output's sum is recomputed after the drag, not only output 0's.
        for (int ch = 0; ch < kOutputCount; ++ch)
            model.GetOut(ch)->UpdateCurve();
        CurrentOutputGeometry(model.GetOut(0)->GetEq());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BandDragStep)->Unit(benchmark::kMicrosecond);

} // namespace
