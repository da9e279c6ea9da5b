/*
 * Turns one edit on an output into its effect on the model: a level spread by step over the link
 * group, a typed frequency or Q on one band under the top band's phase rules, and copies of a
 * band, crossover or bypass-all edit to the other outputs that share the output's link key.
 * LinkedOutputIndexes gives the group that every spreading function works from. These functions
 * only change channel objects and filters; none of them builds or queues a packet.
 */
#include "model/LinkedEdits.h"

#include "model/Filter.h"
#include "model/LinkKeys.h"
#include "model/OutputChannel.h"
#include "model/PresetModel.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kOutputs = 12;
constexpr int kBands = 31;
// Band 30 of bands 0..30, the only band the phase rules below apply to.
constexpr int kTopBand = kBands - 1;
constexpr int kTopBandFreq = 20000;
constexpr int kGainMax = 600;

// A Special top band stores the phase value in its frequency, so GetFreq on it is not a frequency.
bool HoldsPhase(const CFilter& band) {
    return band.GetKind() == FilterKind::Special;
}

} // namespace

std::vector<int> LinkedOutputIndexes(int output) {
    std::vector<int> linked;
    // All 12 outputs are scanned in ascending order, so the list comes out in index order; the
    // output itself is skipped even though it shares its own key.
    if (output < 0 || output >= kOutputs) return linked;
    for (int k = 0; k < kOutputs; ++k)
        if (k != output && SameLinkKey(k, output)) linked.push_back(k);
    return linked;
}

std::vector<COutputChannel*> LinkedOutputsOf(const CPresetModel& data, int output) {
    std::vector<COutputChannel*> linked;
    for (int k : LinkedOutputIndexes(output))
        if (COutputChannel* o = data.GetOut(k)) linked.push_back(o);
    return linked;
}

std::vector<OutputLevel> SpreadLevelOverGroup(CPresetModel& data, int output, int level) {
    std::vector<OutputLevel> changed;
    COutputChannel* out = output < kOutputs ? data.GetOut(output) : nullptr;
    if (!out) return changed;
    level = std::clamp(level, 0, kGainMax);
    // Clamping comes before this test, so asking 650 of an output already at 600 returns an empty
    // list and moves no group member.
    if (out->GetGain() == level) return changed;
    // The step from the level the model holds: a shown copy may be stale
    // after a load or a linked edit.
    const int delta = level - out->GetGain();
    out->SetGain(static_cast<int16_t>(level));
    // Only the edited output is switched on; the group members keep their on state.
    out->SetOutputOn(1);
    changed.push_back({output, level});
    for (int i : LinkedOutputIndexes(output)) {
        COutputChannel* member = data.GetOut(i);
        if (!member) continue;
        // Example: output 2 goes from 500 to 550, so delta is 50; a member at 100 goes to 150,
        // while a member at 580 stops at 600 and so sits 50 above output 2 instead of 80.
        const int v = std::clamp(member->GetGain() + delta, 0, kGainMax);
        member->SetGain(static_cast<int16_t>(v));
        changed.push_back({i, v});
    }
    return changed;
}

BandFieldEdit EditBandFreqOrQ(COutputChannel& out, int band, BandEdit edit, int value) {
    BandFieldEdit done;
    // Filters above the top band are the crossovers, which are no band.
    CFilter* f = band >= 0 && band <= kTopBand ? out.GetFilter(band) : nullptr;
    if (!f) return done;
    const bool top = band == kTopBand;
    // A Special kind on a band below 30 is not treated as a phase.
    const bool phase = top && HoldsPhase(*f);
    switch (edit) {
    case BandEdit::Freq:
        // A phase band shows 20000 whatever phase value its frequency holds, so typing 20000 there
        // leaves the phase in place; any other band compares with its real frequency.
        if (value == (phase ? kTopBandFreq : f->GetFreq())) return done;
        if (top && f->GetKind() != FilterKind::Peaking) f->SetKind(FilterKind::Peaking);
        // The device follows in steps of at most an octave.
        f->SetFreq(value, 1);
        // Any frequency change on the top band turns its kind to Peaking, so phaseOff is set for
        // that band even when it held no phase.
        done.phaseOff = top;
        break;
    case BandEdit::Q:
        if (value == f->GetBandwidthCode()) return done;
        // Besides the kind, the phase value held as the frequency is replaced by 20 kHz, or the
        // band would become a peaking band at the phase value.
        if (phase) {
            f->SetKind(FilterKind::Peaking);
            f->SetFreq(kTopBandFreq, 1);
        }
        f->SetBandwidthCode(value);
        done.phaseOff = phase;
        break;
    // Gain and Bypass return with changed false.
    default:
        return done;
    }
    done.changed = true;
    return done;
}

void CopyBandEdit(const COutputChannel& source, int band, BandEdit edit, int bypass,
                  const std::vector<COutputChannel*>& targets) {
    const CFilter* from = source.GetFilter(band);
    if (!from) return;
    const bool top = band == kTopBand;
    for (COutputChannel* target : targets) {
        CFilter* f = target->GetFilter(band);
        switch (edit) {
        case BandEdit::Freq:
            // The phase ends first: a band still holding it keeps 20 kHz.
            if (top && HoldsPhase(*f)) f->SetKind(FilterKind::Peaking);
            f->SetFreq(from->GetFreq(), 1);
            break;
        case BandEdit::Q:
            f->SetBandwidthCode(from->GetBandwidthCode());
            // After a Q edit a target's phase band ends at 20 kHz, not at the source's frequency,
            // matching what EditBandFreqOrQ does to the source.
            if (top && HoldsPhase(*f)) {
                f->SetKind(FilterKind::Peaking);
                f->SetFreq(kTopBandFreq, 1);
            }
            break;
        case BandEdit::Gain:
            f->SetGainCode(from->GetGainCode());
            break;
        case BandEdit::Bypass:
            f->SetBypass(bypass);
            break;
        }
    }
}

int StoredGainCode(const CFilter& band) {
    // The code is rebuilt from the reported gain as (gain + 20) × 10, rounded: a reported 0 dB
    // gives 200 and -3.5 dB gives 165.
    return static_cast<int>(std::lround((band.GetGain() + 20.0) * 10.0));
}

void CopyDraggedBand(const COutputChannel& source, int band,
                     const std::vector<COutputChannel*>& targets) {
    const CFilter* from = source.GetFilter(band);
    if (!from) return;
    // A band neither bypassed nor flat reports its own gain; a bypassed or flat one counts only
    // when its reported gain rebuilds to the flat code. The check is made once, on the source, for
    // all targets.
    const bool gainIsReal = !from->IsBypassedOrFlat() || StoredGainCode(*from) == kGainCodeFlat;
    for (COutputChannel* target : targets) {
        CFilter* f = target->GetFilter(band);
        // The phase ends first, as with a frequency typed for the band.
        if (band == kTopBand && HoldsPhase(*f)) f->SetKind(FilterKind::Peaking);
        f->SetFreq(from->GetFreq(), 1);
        f->SetBandwidthCode(from->GetBandwidthCode());
        // Frequency and Q always go over; the gain only when gainIsReal.
        if (gainIsReal) f->SetGainCode(from->GetGainCode());
    }
}

void CopyCrossoverEdit(bool high, CrossoverEdit edit, int value,
                       const std::vector<COutputChannel*>& targets) {
    for (COutputChannel* target : targets) {
        CFilter* f = high ? target->GetHighPass() : target->GetLowPass();
        switch (edit) {
        case CrossoverEdit::Freq:
            f->SetFreq(value, 1);
            break;
        case CrossoverEdit::Family:
            f->SetFamily(value, 1);
            break;
        case CrossoverEdit::Slope:
            f->SetSlope(value, 1);
            break;
        }
    }
}

void ApplyPhaseToTopBand(COutputChannel& out, int phase) {
    CFilter* top = out.GetFilter(kTopBand);
    if (!top) return;
    // The bandwidth code is left as it was, so a band that held a phase keeps kPhaseBandwidthCode
    // after this.
    if (phase == kPhaseOffValue) {
        top->SetKind(FilterKind::Peaking);
        top->SetFreq(kTopBandFreq, 1);
        return;
    }
    // Any phase other than kPhaseOffValue makes the band Special, stores the phase as its
    // frequency and pins its bandwidth.
    if (!HoldsPhase(*top)) top->SetKind(FilterKind::Special);
    top->SetFreq(phase, 1);
    top->SetBandwidthCode(kPhaseBandwidthCode);
}

AllBypassStep SwitchAllBandsBypass(COutputChannel& out, int wanted) {
    AllBypassStep step;
    out.SetFiltersOption(wanted);
    // After wanted 0 the bands are switched on again, so a nonzero UpdateAllEqBypassed here means
    // there is nothing to restore; the option goes back to 1 and state keeps its default 0.
    step.allFlat = wanted == 0 && out.UpdateAllEqBypassed() != 0;
    if (step.allFlat) {
        out.SetFiltersOption(1);
        return step;
    }
    // Recomputed after the switch, so it reflects the bands as they now are.
    step.state = out.UpdateAllEqBypassed();
    return step;
}

std::vector<int> ApplyAllBypassToGroup(const CPresetModel& data, int current, int option) {
    std::vector<int> members;
    if (current < 0 || current >= kOutputs) return members;
    for (int k = 0; k < kOutputs; ++k) {
        // The current output passes this test too and is listed in index order with the rest, but
        // its option is not set here.
        if (!SameLinkKey(k, current)) continue;
        if (k != current)
            if (COutputChannel* o = data.GetOut(k)) o->SetFiltersOption(option);
        members.push_back(k);
    }
    return members;
}
