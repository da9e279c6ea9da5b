/*
 * Adds the music input's own parts to the shared input-channel code: a 31-band equaliser that
 * follows an EQ mode, a name kept as a text field, and setters that raise change marks. Each
 * setter stores its value and marks its item. The Write methods put the fields into the current
 * image, LoadFromImageBlock reads them back without marking, and Serialize moves them to and from
 * the document.
 */
#include "model/MusicInput.h"

#include "model/Archive.h"
#include "model/DataDefine.h"
#include "model/Globals.h"

namespace {

const CInputChannel::Layout kMusicLayout = {
    kGroupMusic, kMusicInputCount, kMusicBlockOffset, kMusicBlockSize, 249, 251, 252, 254,
    31, // polarity, on, delay, gain; basic item
    256,
    32, // crossover
    264,
    33, // noise gate
    272,
    34, // threshold
};
constexpr int kEqModeByte = 250;
constexpr int kMusicNameOffset = 280;

} // namespace

CMusicInput::CMusicInput() : CInputChannel(kMusicLayout) {
    gain_ = 600;
}

void CMusicInput::BuildEq(int last, int item, int lowPassFreq) {
    eq_.BuildMixedBands(last, item, lowPassFreq);
}

void CMusicInput::SetName(const std::string& name) {
    // The name waits in the field until WriteAllItems packs it, so a bad name is refused only
    // there.
    name_.SetText(name);
    nameChanged_ = ChangeMark();
}

// The mute follows the gain code as the output's does: were it derived only
// on archive loads, an input loaded at gain 0 would send 0 for every later gain.
void CMusicInput::SetGain(int code) {
    gain_ = code;
    mute_ = code == 0 ? 1 : 0;
    basicChanged_ = ChangeMark();
}

void CMusicInput::SetOn(int on) {
    on_ = on;
    basicChanged_ = ChangeMark();
}

void CMusicInput::SetEqMode(int mode) {
    eqMode_ = mode;
    // The bands take the mode at once, not when item 31 is written.
    eq_.SetGraphicEq(mode);
    basicChanged_ = ChangeMark();
}

void CMusicInput::SetNoiseGate(int code) {
    noiseGate_ = code;
    gateChanged_ = ChangeMark();
}

void CMusicInput::SetFiltersOption(int on) {
    // Reaches every band, index 0 up to the band count, and raises no mark itself.
    eq_.SetEqBypass(on, 0, eq_.GetBandCount());
}

int CMusicInput::UpdateAllEqBypassed() {
    // The result of the scan over all bands is kept in allBandsBypassed_ as well as returned.
    allBandsBypassed_ = eq_.AllBypassedOrFlat(0, eq_.GetBandCount());
    return allBandsBypassed_;
}

PacketPtr CMusicInput::WriteBasicItem(int send) {
    // Only the EQ mode byte is this input's own; the shared writer fills the rest of item 31.
    if (uint8_t* b = ImageBlock()) b[kEqModeByte] = static_cast<uint8_t>(eqMode_);
    return WriteBasicCommon(send); // byte 248 is not ours
}

PacketPtr CMusicInput::WriteBandItem(int band, int item) {
    uint8_t* b = ImageBlock();
    if (!b || band < 0 || band >= eq_.GetBandCount()) return nullptr;
    eq_.WriteBand(b, band);
    return Packet(1, item);
}

TextFieldError CMusicInput::WriteAllItems() {
    uint8_t* b = ImageBlock();
    if (!b) return TextFieldError::None;
    eq_.WriteBands(b, eq_.GetBandCount());
    // The name is written before item 31 and the others, and a refused name does not stop them;
    // its error is returned only at the end.
    const TextFieldError refused = name_.Write(b + kMusicNameOffset);
    WriteBasicItem(0);
    WriteCrossoverItem(0);
    WriteThresholdItem(0);
    WriteNoiseGateItem(0);
    return refused;
}

void CMusicInput::LoadFromImageBlock(const uint8_t* block) {
    if (!block) return;
    LoadCommon(block);
    // Whatever the device keeps as the name goes back to it unchanged.
    name_.Load(block + kMusicNameOffset, CNameField::NewName::Keep);
    eqMode_ = block[kEqModeByte];
    // The loaded mode reaches the bands as SetEqMode would, but with no mark.
    eq_.SetGraphicEq(eqMode_);
}

void CMusicInput::Serialize(CArchive& ar) {
    name_.Serialize(ar);
    ar.Dword(on_);
    ar.Dword(polarity_);
    ar.Dword(gain_);
    ar.Dword(delay_);
    ar.Dword(noiseGate_);
    ar.Dword(threshold_);
    ar.Dword(thresholdA_);
    ar.Dword(thresholdB_);
    eq_.Serialize(ar);
    // Mute is derived from the loaded gain by the same rule SetGain uses.
    if (ar.IsLoading()) mute_ = gain_ == 0 ? 1 : 0;
}

void CMusicInput::SetGraphRect(const GraphRect& plotArea) {
    // The area is set first, so UpdateCurve works in the new rectangle.
    curve_.SetGraphRect(plotArea, eq_);
    UpdateCurve();
}
