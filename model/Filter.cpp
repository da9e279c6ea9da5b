#include "model/Filter.h"

#include "model/Archive.h"
#include "model/Globals.h"
#include "model/ValueScale.h"

#include <atomic>
#include <cmath>

namespace {

// The added 0.05 only absorbs the error of the division: a bandwidth between
// two codes falls to the lower one. Rounded down rather than towards zero, so
// that a code below 0 from the device reads back as itself.
double BandwidthCodeOf(double octaves) {
    return std::floor((octaves - 0.05) / 0.01 + 0.05);
}

// Rounded half up also below -20 dB, so that every code the device may hold
// reads back as itself.
double GainCodeOf(double gain) {
    return std::floor((gain + 20) * 100 / 10 + 0.5);
}

} // namespace

int BandwidthOctavesToCode(double octaves) {
    return SaturatingToInt(BandwidthCodeOf(octaves));
}

CFilter::CFilter() = default;

int CFilter::GetFreq() const {
    return IsPinnedSpecial() ? kFilterHighestFreq : freq_;
}

int CFilter::GetDisplayFreq() const {
    return IsPinnedSpecial() ? third_ : freq_;
}

int CFilter::GetAppliedFreq() const {
    return IsPinnedSpecial() ? third_ : applied_;
}

int CFilter::GetGainCode() const {
    if (IsBypassedOrFlat()) return kGainCodeFlat;
    return SaturatingToInt(GainCodeOf(gain_));
}

int CFilter::GetBandwidthCode() const {
    return BandwidthOctavesToCode(bandwidth_);
}

void CFilter::Mark() {
    changed_ = ChangeMark();
}

void CFilter::SetFreq(int freq, int fromUser) {
    if (IsPinnedSpecial()) third_ = freq;
    if (!fromUser) {
        freq_ = applied_ = freq;
    } else if (bandHandle_) {
        freq_ = freq;
        if (!g_DeviceSynced.load()) applied_ = freq;
        if (applied_ <= 0) applied_ = kFilterLowestFreq;
        // Within an octave either way the device may take the value at once.
        if (freq_ >= applied_) {
            if (freq_ / applied_ < 2) applied_ = freq_;
        } else if (static_cast<double>(freq_) / applied_ >= 0.5) {
            applied_ = freq_;
        }
    } else {
        freq_ = freq;
        if (owner_) owner_->SetFrequency(freq);
        if (applied_ <= 0) applied_ = kFilterLowestFreq;
        if (freq_ >= applied_ && freq_ / applied_ < 2) applied_ = freq_;
        if (!g_DeviceSynced.load()) applied_ = freq_;
    }
    graph_.Relayout();
    UpdateCurve();
    if (fromUser) Mark();
}

namespace {

// One octave from applied towards freq, or onto it within an octave.
int StepTowards(int applied, int freq) {
    if (applied <= 0) applied = kFilterLowestFreq;
    if (freq / applied >= 2) return applied * 2; // cannot overflow: 2 x applied <= freq
    if (freq > 0 && static_cast<double>(freq) / applied <= 0.5) return applied / 2;
    return freq; // within an octave, or a target no halving reaches
}

} // namespace

void CFilter::StepAppliedFreq(int flag) {
    // The special band sends its user value, not the pinned drawing
    // frequency: there is nothing to step, and stepping towards 20000 would
    // only repeat the same frame (and mark a freshly loaded preset modified).
    if (IsPinnedSpecial()) applied_ = freq_;
    if (freq_ == applied_) {
        changed_ = flag;
        return;
    }
    changed_ = 1;
    applied_ = StepTowards(applied_, freq_);
}

int CFilter::SendsLeft() const {
    if (!changed_) return 0;
    // Every pass steps, then sends; the pass that finds the target reached
    // sends once more and clears the mark.
    int applied = IsPinnedSpecial() ? freq_ : applied_;
    int sends = 1;
    for (; applied != freq_; ++sends) {
        const int next = StepTowards(applied, freq_);
        if (next == applied) break; // no step moves it: the poller would not either
        applied = next;
    }
    return sends;
}

void CFilter::SetGainCode(int code) {
    gain_ = code * 0.1 - 20;
    if (gain_ == 0.0) {
        off_ = 1;
    } else {
        off_ = 0;
        eqBypass_ = 0;
    }
    if (bandHandle_) graph_.LayoutBandHandle();
    UpdateCurve();
    Mark();
}

void CFilter::SetBandwidthCode(int code) {
    bandwidth_ = code * 0.01 + 0.05;
    if (bandHandle_) graph_.LayoutEdgeHandles();
    UpdateCurve();
    Mark();
}

void CFilter::SetKind(int kind) {
    kind_ = kind;
    if (kind == FilterKind::LowPass) applied_ = kFilterHighestFreq;
    UpdateCurve();
    Mark();
}

void CFilter::SetSlope(int slope, int mark) {
    slope_ = slope;
    UpdateCurve();
    if (mark) Mark();
}

void CFilter::SetFamily(int family, int mark) {
    family_ = family;
    UpdateCurve();
    if (mark) Mark();
}

void CFilter::SetBypass(int off) {
    if (eqBypass_) {
        eqBypass_ = 0;
        if (gain_ == 0.0) return;
    } else if (off_ == off || gain_ == 0.0) {
        return;
    }
    off_ = off;
    if (off == 0) eqBypass_ = 0;
    graph_.Relayout();
    UpdateCurve();
    Mark();
}

void CFilter::SetEqBypass(int on) {
    if (on) {
        // Only the first switch-on saves: a repeated one would save its own
        // value, and switching off would then leave the band bypassed.
        if (!eqBypassHeld_) savedEqBypass_ = eqBypass_;
        eqBypassHeld_ = true;
        eqBypass_ = on;
    } else {
        eqBypass_ = savedEqBypass_;
        eqBypassHeld_ = false;
    }
    if (!off_) {
        graph_.Relayout();
        UpdateCurve();
    }
}

void CFilter::ResetBand(int freq) {
    freq_ = applied_ = freq;
    bandwidth_ = 0.1905; // bandwidth code 14
    graph_.LayoutEdgeHandles();
    graph_.LayoutBandHandle();
    gain_ = 0.0;
    off_ = 1;
    graph_.LayoutBandHandle();
    UpdateCurve();
}

void CFilter::SetGraphicEq(int on) {
    graphicEq_ = on;
    graph_.LayoutBandHandle(); // the label box and text change with it
}

// --- Archive and copy ------------------------------------------------------

namespace {

// What a document may hold: only settings a band or crossover record can
// carry (what the device or a preset file can bring), so that every loaded
// filter packs, steps and draws as one loaded from a block does. The item
// code is the program's own, not a setting: a damaged one is kept, and the
// poller skips the band.
constexpr int kWordMin = -32768; // a band's words are read signed,
constexpr int kWordMax = 65535;  // a crossover's frequency unsigned
constexpr int kSignedWordMax = 32767;
constexpr int kByteMax = 255;

bool InRange(int v, int lo, int hi) {
    return v >= lo && v <= hi;
}

// The code of a gain or bandwidth fits the band record's signed word (never
// a NaN or an infinity).
bool FitsSignedWord(double code) {
    return code >= kWordMin && code <= kSignedWordMax;
}

} // namespace

void CFilter::Serialize(CArchive& ar) {
    struct Stored {
        int kind, freq, applied, third;
        double gain;
        int eqBypass, off;
        double bandwidth;
        int family, slope, itemCode;
    } s{kind_, freq_,      applied_, third_, gain_,    eqBypass_,
        off_,  bandwidth_, family_,  slope_, itemCode_};
    {
        const CArchive::CopiesFilled check(ar); // a check is of the values read
        ar.Record(s.kind, s.freq, s.applied, s.third, s.gain, s.eqBypass, s.off, s.bandwidth,
                  s.family, s.slope, s.itemCode);
    }
    if ((ar.IsLoading() || ar.IsChecking()) && !ar.Failed()) {
        const bool valid = InRange(s.kind, 0, kByteMax) && InRange(s.family, 0, kByteMax) &&
                           InRange(s.slope, 0, kByteMax) && InRange(s.freq, kWordMin, kWordMax) &&
                           InRange(s.applied, kWordMin, kWordMax) &&
                           InRange(s.third, kWordMin, kWordMax) &&
                           FitsSignedWord(GainCodeOf(s.gain) + kGainWordOffset) &&
                           FitsSignedWord(BandwidthCodeOf(s.bandwidth));
        if (!valid) ar.Refuse();
    }
    // Storing reads the settings only: the handles and the curve are already
    // those of the settings, and a document save need not redraw the graph.
    // A refused or cut-short filter keeps its settings, and so its handles
    // and curve too.
    if (!ar.IsLoading() || ar.Failed()) return;
    kind_ = s.kind;
    freq_ = s.freq;
    applied_ = s.applied;
    third_ = s.third;
    gain_ = s.gain;
    eqBypass_ = s.eqBypass;
    off_ = s.off;
    bandwidth_ = s.bandwidth;
    family_ = s.family;
    slope_ = s.slope;
    itemCode_ = s.itemCode;
    graph_.Relayout();
    UpdateCurve();
}

void CFilter::CopyFrom(const CFilter& other) {
    kind_ = other.kind_;
    freq_ = other.freq_;
    third_ = other.third_;
    gain_ = other.gain_;
    off_ = other.off_;
    eqBypass_ = other.eqBypass_;
    bandwidth_ = other.bandwidth_;
    family_ = other.family_;
    slope_ = other.slope_;
    applied_ = other.freq_;
    graph_.Relayout();
    UpdateCurve();
}

// --- Response curve ----------------------------------------------------------

namespace {
std::atomic<std::uint64_t> g_CurveComputations{0};
} // namespace

std::uint64_t CFilter::CurveComputations() {
    return g_CurveComputations.load(std::memory_order_relaxed);
}

// The curve is recomputed when it is next read: loading a preset runs
// several setters per filter, and only the last state is ever drawn.
void CFilter::UpdateCurve() {
    curveStale_ = true;
    Touch();
}

const CFilter::Curve& CFilter::GetCurve() const {
    if (curveStale_) RefreshCurve();
    return curve_;
}

void CFilter::RefreshCurve() const {
    curveStale_ = false;
    g_CurveComputations.fetch_add(1, std::memory_order_relaxed);
    ClearWideVectorState();
    FilterCurveSettings settings;
    settings.kind = kind_;
    settings.freq = GetFreq();
    settings.gainDb = gain_;
    settings.bandwidthOctaves = bandwidth_;
    settings.slope = slope_;
    settings.family = family_;
    settings.reducedSlopes = reducedSlopes_ != 0;
    settings.eqBypass = eqBypass_ != 0;
    settings.off = off_ != 0;
    ComputeFilterCurve(settings, curve_.data()); // a kind without a curve keeps the one it had
    graph_.CurveChanged();
}
