/*
 * Moves the effect unit's settings between its members and the effect block. LoadFromBlock reads
 * the name, the eleven parameter bytes, the crossover record and three band records, and
 * WriteAllItems puts the same items back into the current image's block. Both directions go
 * through kParamOffsets, so parameter index i always pairs with the same block byte. Serialize
 * stores ten of the parameters, allOff_ and the equaliser. The Format texts turn raw parameter
 * values into report strings. The curve follows the equaliser once SetGraphRect has given it a
 * plot area.
 */
#include "model/EffectUnit.h"

#include "model/Archive.h"
#include "model/DataDefine.h"
#include "model/ValueTexts.h"

#include <algorithm>

namespace {

// Block byte of parameters 1..11.
constexpr int kParamOffsets[kEffectParamCount] = {128, 129, 130, 131, 134, 136,
                                                  137, 138, 139, 140, 143};
constexpr int kCrossoverOffset = 120;
constexpr int kEffectNameOffset = 144;
constexpr int kEffectBands = 3;

std::string PercentText(int v) {
    return StrPrintf("%d%%", v);
}

} // namespace

CEffectUnit::CEffectUnit() : curveArgb_(g_EffectCurveArgb) {
    // Builds bands at 100, 1000 and 10000 Hz plus the two crossover filters: last 2 keeps all
    // three bands, 8 is the crossovers' item code and 20000 the low-pass start frequency.
    eq_.BuildThreeBand(2, 8, 20000);
}

int CEffectUnit::GetParam(int n) const {
    return n >= 1 && n <= kEffectParamCount ? params_[n - 1] : 0;
}

void CEffectUnit::LoadFromBlock(const uint8_t* block) {
    if (!block) return;
    name_.Load(block + kEffectNameOffset);
    for (int i = 0; i < kEffectParamCount; ++i)
        params_[i] = block[kParamOffsets[i]];
    LoadCrossoversFromBlock(block + kCrossoverOffset);
    eq_.LoadBands(block, kEffectBands);
}

void CEffectUnit::LoadCrossoversFromBlock(const uint8_t* record) {
    eq_.LoadCrossover(record);
}

TextFieldError CEffectUnit::WriteAllItems() {
    uint8_t* b = EffectBlock();
    // The name's refusal is returned only after every other item is written, so a refused name
    // still leaves the parameters, bands and crossover updated.
    const TextFieldError refused = name_.Write(b + kEffectNameOffset);
    for (int i = 0; i < kEffectParamCount; ++i)
        b[kParamOffsets[i]] = static_cast<uint8_t>(params_[i]);
    eq_.WriteBands(b, kEffectBands);
    WriteCrossover();
    return refused;
}

void CEffectUnit::WriteCrossover() {
    const ItemRecord r = eq_.PackCrossover();
    std::copy(r.begin(), r.end(), EffectBlock() + kCrossoverOffset);
}

void CEffectUnit::SetChangeFlags(int value) {
    nameChanged_ = firstGroupChanged_ = secondGroupChanged_ = value;
    eq_.StepAll(value);
}

void CEffectUnit::Serialize(CArchive& ar) {
    name_.Serialize(ar);
    // Parameter 10 is not stored.
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11})
        ar.Dword(params_[n - 1]);
    ar.Dword(allOff_);
    eq_.Serialize(ar);
}

// --- Value texts ---------------------------------------------------------------

std::string CEffectUnit::FormatParam1Text() const {
    const int v = params_[0];
    // Values 0..99 read as right, 100 as OFF and 101..195 as left: 80 gives R_20%, 150 gives
    // L_50%, and anything above 195 gives an empty text.
    if (v <= 99) return StrPrintf("R_%lld%%", 100LL - v);
    if (v == 100) return "OFF";
    if (v <= 195) return StrPrintf("L_%d%%", v - 100);
    return std::string();
}
std::string CEffectUnit::FormatParam2Text() const {
    // Each step is 2 ms: the default 84 reads 168ms.
    return StrPrintf("%lldms", 2LL * params_[1]);
}
std::string CEffectUnit::FormatParam3Text() const {
    return PercentText(params_[2]);
}
std::string CEffectUnit::FormatParam4Text() const {
    return PercentText(params_[3]);
}
std::string CEffectUnit::FormatParam5Text() const {
    return StrPrintf("%d", params_[4]);
}
std::string CEffectUnit::FormatParam6Text() const {
    // Tenths of a second: the default 18 shows 1.8s.
    return StrPrintf("%0.1fs", params_[5] * 0.1);
}
std::string CEffectUnit::FormatParam7Text() const {
    return PercentText(params_[6]);
}
std::string CEffectUnit::FormatParam8Text() const {
    return StrPrintf("%d", params_[7]);
}
std::string CEffectUnit::FormatParam9Text() const {
    return PercentText(params_[8]);
}
std::string CEffectUnit::FormatParam11Text() const {
    return StrPrintf("%dms", params_[10]);
}

// --- Curve -----------------------------------------------------------------------

void CEffectUnit::SetGraphRect(const GraphRect& plotArea) {
    // The curve takes its layout from the equaliser, then is updated so that it matches the new
    // area at once.
    curve_.SetGraphRect(plotArea, eq_);
    UpdateCurve();
}

void CEffectUnit::UpdateCurve() {
    curve_.Update(eq_, true);
}
