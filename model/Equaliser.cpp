/*
 * Builds and drives one channel's equaliser. Each builder appends the bands with their table
 * frequencies and item codes, then the high-pass and the low-pass crossover, so the last two
 * elements are those two filters. Every element is tied to changeCount_ as it is appended, which
 * lets the graph tell a changed picture from an unchanged one. Band and crossover records are
 * packed and unpacked here, with each word saturated rather than wrapped. SetGraphRect must come
 * before UpdateCurve: it sets each curve point's x and the height that the summed responses are
 * scaled to.
 */
#include "model/Equaliser.h"

#include "model/Archive.h"
#include "model/DataDefine.h"
#include "model/Globals.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int kFifteenBand[15] = {20,   32,   53,   87,   143,  235,   386,  632,
                                  1035, 1696, 2778, 4551, 7455, 12210, 20000};
constexpr int kThreeBand[3] = {100, 1000, 10000};
constexpr int kThirdOctaveCount = 31;

// How a builder sets up one crossover filter; -1 keeps the filter default.
struct CrossoverSetup {
    int kind;
    int freq;
    int fromUser;
    int slope;
    int family;
    int reducedSlopes;
    int dragOption;
};

void SetUpCrossover(CFilter& f, const CrossoverSetup& s, int item) REQUIRES(g_DeviceLock) {
    // SetKind comes first: for a low-pass it sets the applied frequency to the highest one, and
    // the SetFreq below then replaces it (builders run while the device is not synchronised).
    f.SetKind(s.kind);
    if (s.slope >= 0) f.SetSlope(s.slope, 1);
    if (s.family >= 0) f.SetFamily(s.family, 1);
    // Band handle 0 sends SetFreq down its crossover branch, which also passes the frequency to
    // the filter's owner, if it has one.
    f.SetBandHandle(0);
    f.SetFreq(s.freq, s.fromUser);
    f.SetItemCode(item);
    if (s.reducedSlopes) f.SetReducedSlopes(1);
    if (s.dragOption >= 0) f.SetDragOption(s.dragOption);
}

// Keeps a builder's last band index inside its frequency table.
int LastBand(int last, int tableSize) {
    // Example: last 40 with the 31-entry table gives 30, so a loop writes at most 31 bands.
    return std::min(last, tableSize - 1);
}

// A setting a record word cannot carry goes out as the nearest value it can,
// never wrapped: each word saturates to the range it is read back in.
void PutSignedWord(uint8_t* p, long long v) {
    // Example: 40000 goes out as 32767, and -40000 goes out as -32768.
    PutU16(p, static_cast<uint16_t>(
                  static_cast<int16_t>(std::clamp<long long>(v, INT16_MIN, INT16_MAX))));
}
void PutUnsignedWord(uint8_t* p, long long v) {
    PutU16(p, static_cast<unsigned>(std::clamp<long long>(v, 0, UINT16_MAX)));
}

void PutCrossoverHalf(uint8_t* p, const CFilter& f) REQUIRES(g_DeviceLock) {
    PutUnsignedWord(p, f.GetAppliedFreq());
    p[2] = f.GetFamilyByte();
    p[3] = f.GetSlopeByte();
}

void LoadCrossoverHalf(CFilter& f, const uint8_t* p) REQUIRES(g_DeviceLock) {
    // Loaded values pass 0 for fromUser and mark, so nothing is marked; StepAppliedFreq(0) then
    // clears any earlier mark, since frequency and applied frequency are now equal.
    f.SetFreq(GetU16(p), 0);
    f.SetFamily(p[2], 0);
    f.SetSlope(p[3], 0);
    f.StepAppliedFreq(0);
}

} // namespace

CFilter& CEqualiser::Append() {
    filters_.push_back(std::make_unique<CFilter>());
    // Every filter shares this equaliser's counter, and the increment counts the new element
    // itself as a change.
    filters_.back()->SetChangeCounter(&changeCount_);
    ++changeCount_;
    return *filters_.back();
}

CFilter* CEqualiser::GetAt(int i) const {
    if (i < 0 || i >= GetCount()) return nullptr;
    return filters_[static_cast<size_t>(i)].get();
}

void CEqualiser::BuildThirdOctave(int last, int item, int highPassOption, int highPassFreq,
                                  int lowPassFreq) {
    DeviceLockGuard lock(g_DeviceLock);
    last = LastBand(last, kThirdOctaveCount);
    for (int i = 0; i <= last; ++i) {
        CFilter& f = Append();
        // Each third-octave band uses its own index as its item code; only the two crossovers
        // after them carry item.
        f.SetFreq(g_ThirdOctaveFreqs[i], 1);
        f.SetItemCode(i);
    }
    SetUpCrossover(Append(), {FilterKind::HighPass, highPassFreq, 0, -1, -1, 0, highPassOption},
                   item);
    // The low-pass gets drag option 12 while the high-pass takes the caller's option; slope and
    // family keep their defaults.
    SetUpCrossover(Append(), {FilterKind::LowPass, lowPassFreq, 0, -1, -1, 0, 12}, item);
}

void CEqualiser::BuildCrossovers(int item, int lowPassFreq) {
    // Both crossovers start as user settings with slope 0, family 2 and reduced slopes; the
    // high-pass always starts at 20 Hz.
    SetUpCrossover(Append(), {FilterKind::HighPass, 20, 1, 0, 2, 1, -1}, item);
    SetUpCrossover(Append(), {FilterKind::LowPass, lowPassFreq, 1, 0, 2, 1, -1}, item);
}

int CEqualiser::MixedBandFreq(int band) {
    // Example: band 3 gives 87 Hz from the fifteen-band table, and band 20 gives
    // g_ThirdOctaveFreqs[20].
    return band < 15 ? kFifteenBand[band] : g_ThirdOctaveFreqs[band];
}

void CEqualiser::BuildMixedBands(int last, int item, int lowPassFreq) {
    DeviceLockGuard lock(g_DeviceLock);
    last = LastBand(last, kThirdOctaveCount);
    for (int i = 0; i <= last; ++i) {
        CFilter& f = Append();
        f.SetFreq(MixedBandFreq(i), 1);
        f.SetItemCode(i);
    }
    BuildCrossovers(item, lowPassFreq);
}

void CEqualiser::BuildFifteenBand(int last, int item, int lowPassFreq) {
    DeviceLockGuard lock(g_DeviceLock);
    last = LastBand(last, 15);
    for (int i = 0; i <= last; ++i) {
        CFilter& f = Append();
        f.SetFreq(kFifteenBand[i], 1);
        // The first band becomes a low shelf and the last a high shelf, each with slope 0; with
        // last 0 the single band ends as a high shelf, because that test comes second.
        if (i == 0) {
            f.SetSlope(0, 1);
            f.SetKind(FilterKind::LowShelf);
        }
        if (i == last) {
            f.SetSlope(0, 1);
            f.SetKind(FilterKind::HighShelf);
        }
        f.SetItemCode(i);
    }
    BuildCrossovers(item, lowPassFreq);
}

void CEqualiser::BuildThreeBand(int last, int item, int lowPassFreq) {
    DeviceLockGuard lock(g_DeviceLock);
    last = LastBand(last, 3);
    for (int i = 0; i <= last; ++i) {
        CFilter& f = Append();
        f.SetFreq(kThreeBand[i], 1);
        f.SetItemCode(i);
    }
    // Unlike BuildCrossovers, the slope keeps its default here, while family 2, reduced slopes and
    // drag option 8 are set on both crossovers.
    SetUpCrossover(Append(), {FilterKind::HighPass, 20, 1, -1, 2, 1, 8}, item);
    SetUpCrossover(Append(), {FilterKind::LowPass, lowPassFreq, 1, -1, 2, 1, 8}, item);
}

ItemRecord CEqualiser::PackBand(int i) const {
    ItemRecord r{};
    const CFilter* f = GetAt(i);
    if (!f) return r;
    PutSignedWord(&r[0], f->GetAppliedFreq());
    // A bypassed or flat band's gain code is already 0 dB.
    PutSignedWord(&r[2], static_cast<long long>(f->GetGainCode()) + kGainWordOffset);
    PutSignedWord(&r[4], f->GetBandwidthCode());
    r[6] = f->GetSlopeByte();
    r[7] = f->GetKindByte();
    return r;
}

void CEqualiser::UnpackBand(const uint8_t* record, int i) {
    CFilter* f = GetAt(i);
    if (!f || !record) return;
    // The gain and bandwidth setters mark the filter, and the closing StepAppliedFreq(0) clears
    // that mark again because frequency and applied frequency are then equal, so an unpacked band
    // ends unmarked.
    f->SetGainCode(GetS16(record + 2) - kGainWordOffset);
    f->SetBandwidthCode(GetS16(record + 4));
    f->SetSlope(record[6], 1);
    // The kind before the frequency: kind 32 resets the applied frequency.
    f->SetKind(record[7]);
    f->SetFreq(GetS16(record), 0);
    f->StepAppliedFreq(0);
}

void CEqualiser::WriteBand(uint8_t* block, int i) const {
    if (!block || !GetAt(i)) return;
    const ItemRecord r = PackBand(i);
    std::copy(r.begin(), r.end(), block + kItemSize * i);
}

void CEqualiser::WriteBands(uint8_t* block, int count) const {
    // The count is capped at the band count, so the crossover filters are never written as band
    // records; count 3 on a two-band equaliser writes two.
    count = std::min(count, GetBandCount());
    for (int i = 0; i < count; ++i)
        WriteBand(block, i);
}

void CEqualiser::LoadBands(const uint8_t* block, int count) {
    count = std::min(count, GetBandCount());
    for (int i = 0; i < count; ++i)
        UnpackBand(block + kItemSize * i, i);
}

ItemRecord CEqualiser::PackCrossover() const {
    ItemRecord r{};
    if (const CFilter* hp = GetHighPass()) PutCrossoverHalf(&r[0], *hp);
    if (const CFilter* lp = GetLowPass()) PutCrossoverHalf(&r[4], *lp);
    return r;
}

void CEqualiser::LoadCrossover(const uint8_t* record) {
    if (!record) return;
    if (CFilter* hp = GetHighPass()) LoadCrossoverHalf(*hp, record);
    if (CFilter* lp = GetLowPass()) LoadCrossoverHalf(*lp, record + 4);
}

bool CEqualiser::TakeCrossoverChanged() {
    bool any = false;
    for (CFilter* f : {GetHighPass(), GetLowPass()}) {
        // Only a marked crossover steps, one octave per call towards its target; once applied
        // frequency equals the target, the step clears the mark instead.
        if (f && f->IsChanged()) {
            f->StepAppliedFreq(0);
            any = true;
        }
    }
    return any;
}

void CEqualiser::StepAll(int flag) {
    for (auto& f : filters_)
        f->StepAppliedFreq(flag);
}

void CEqualiser::SetEqBypass(int on, int first, int end) {
    // The range is clipped to the existing elements, so an empty or inverted range changes
    // nothing.
    for (int i = std::max(first, 0); i < std::min(end, GetCount()); ++i)
        filters_[static_cast<size_t>(i)]->SetEqBypass(on);
}

int CEqualiser::AllBypassedOrFlat(int first, int end) const {
    for (int i = std::max(first, 0); i < std::min(end, GetCount()); ++i)
        if (!filters_[static_cast<size_t>(i)]->IsBypassedOrFlat()) return 0;
    // An empty range counts as all bypassed or flat.
    return 1;
}

void CEqualiser::SetGraphicEq(int on) {
    for (int i = 0; i < GetBandCount(); ++i)
        filters_[static_cast<size_t>(i)]->SetGraphicEq(on);
}

void CEqualiser::CopyFrom(const CEqualiser& other) {
    // Only the elements that both equalisers have are copied, paired by index.
    const int n = std::min(GetCount(), other.GetCount());
    for (int i = 0; i < n; ++i)
        filters_[static_cast<size_t>(i)]->CopyFrom(*other.filters_[static_cast<size_t>(i)]);
}

void CEqualiser::Serialize(CArchive& ar) {
    for (auto& f : filters_)
        f->Serialize(ar);
}

void CEqualiser::SetGraphRect(const GraphRect& plotArea) {
    graphHeight_ = plotArea.Height();
    graphWidth_ = plotArea.Width();
    // Points are spaced by g_FreqTable, shifted 40 to the right, and sit on the vertical middle
    // until UpdateCurve sets their y.
    for (int i = 0; i < kFreqTableSize; ++i)
        points_[static_cast<size_t>(i)] = {FreqToGraphX(g_FreqTable[i], graphWidth_) + 40,
                                           graphHeight_ / 2};
    for (auto& f : filters_)
        f->Graph().SetGraphRect(plotArea);
}

std::array<double, kFreqTableSize> CEqualiser::SumCurve() const {
    std::array<double, kFreqTableSize> sum{};
    for (const auto& f : filters_) {
        // GetCurve recomputes a stale filter's response here, so one sum can cost one
        // recomputation per changed element.
        const CFilter::Curve& curve = f->GetCurve();
        for (size_t i = 0; i < sum.size(); ++i)
            sum[i] += curve[i];
    }
    return sum;
}

void CEqualiser::UpdateCurve() {
    const auto sum = SumCurve();
    for (size_t i = 0; i < sum.size(); ++i) {
        points_[i].y = GainToGraphY(sum[i], graphHeight_) + 10;
        realPoints_[i].y = static_cast<float>(GainToGraphYExact(sum[i], graphHeight_) + 10);
    }
}

void CEqualiser::UpdateCurveReal() {
    // The integer points keep the y values they had.
    const auto sum = SumCurve();
    for (size_t i = 0; i < sum.size(); ++i)
        realPoints_[i].y = static_cast<float>(GainToGraphYExact(sum[i], graphHeight_) + 10);
}
