/*
 * Keeps a channel's response curve in step with its equaliser. SetGraphRect fixes the graph size
 * and each point's x position, and marks both point sets as never formed. Update then copies y
 * values from the equaliser only when the equaliser's change count differs from the count a set
 * was formed at. Each recomputation is counted in one process-wide relaxed atomic.
 */
#include "model/ChannelCurve.h"

#include "model/FilterResponse.h"

#include <atomic>

namespace {
std::atomic<std::uint64_t> g_ChannelCurveComputations{0};
} // namespace

std::uint64_t CChannelCurve::Computations() {
    return g_ChannelCurveComputations.load(std::memory_order_relaxed);
}

void CChannelCurve::SetGraphRect(const GraphRect& plotArea, CEqualiser& eq) {
    height_ = plotArea.Height();
    width_ = plotArea.Width();
    for (int i = 0; i < kFreqTableSize; ++i) {
        const size_t k = static_cast<size_t>(i);
        // Both sets get the same x, shifted right by 40. The integer y starts at mid-height until
        // an Update with integerToo fills it.
        points_[k] = {FreqToGraphX(g_FreqTable[i], width_) + 40, height_ / 2};
        real_[k].x = static_cast<float>(FreqToGraphXExact(g_FreqTable[i], width_) + 40.0);
    }
    eq.SetGraphRect(plotArea);
    // Both counts go back to kNever, so the next Update recomputes even when the equaliser has not
    // changed. The x positions and the equaliser's rectangle have just moved.
    realCount_ = integerCount_ = kNever;
}

void CChannelCurve::UpdateOffset() {
    offset_ = GainToGraphY(0.0, height_) + 10;
}

void CChannelCurve::Update(CEqualiser& eq, bool integerToo) {
    UpdateOffset();
    const std::uint64_t count = eq.GetChangeCount();
    // Example: realCount_ 5, integerCount_ 3, count 5. A real-only call returns here, but a call
    // with integerToo recomputes both sets.
    if (realCount_ == count && (!integerToo || integerCount_ == count)) return;
    g_ChannelCurveComputations.fetch_add(1, std::memory_order_relaxed);
    ClearWideVectorState();
    if (integerToo)
        eq.UpdateCurve();
    else
        eq.UpdateCurveReal();
    // The equaliser's points already sit on the same 0 dB line as ours.
    for (size_t k = 0; k < static_cast<size_t>(kFreqTableSize); ++k) {
        real_[k].y = eq.GetRealCurvePoints()[k].y;
        if (integerToo) points_[k].y = eq.GetCurvePoints()[k].y;
    }
    realCount_ = count;
    // A real-only update leaves integerCount_ behind, so a later call with integerToo recomputes
    // instead of returning early.
    if (integerToo) integerCount_ = count;
}
