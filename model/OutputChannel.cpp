/*
 * Keeps one output channel's device values, its equaliser with crossover, its mix and limiter part
 * and its source group, and moves them between the model and the output's block of the parameter
 * image. Setters store a value and set the owning item's mark to ChangeMark(). The send poller
 * later calls the Write…Item methods with send set, to pack that item and take its frame. Loaders
 * fill the fields from a block, derive the mute flag from the gain and raise no mark. The curve is
 * rebuilt from the equaliser after an EQ copy or a new plot area.
 */
#include "model/OutputChannel.h"

#include "model/Archive.h"
#include "model/DataDefine.h"
#include "model/Globals.h"
#include "model/SpeakerTypes.h"

#include <algorithm>

namespace {

// Item n of the output block starts at byte n x 8, so item 31 starts at 248, where WriteBasicItem
// writes.
constexpr int kBasicItem = 31;
constexpr int kCrossoverItem = 32;
constexpr int kNameItem = 36;
// The high-pass filter gets the tweeter value for tweeter types and the other value for every
// other type.
constexpr int kHighPassDragOption = 12;
constexpr int kTweeterDragOption = 11;

// The default high-pass (high*) and low-pass (low*) settings that SetSpeakerType applies to the
// two crossover filters.
struct CrossoverDefault {
    int highFreq, highFamily, highSlope;
    int lowFreq, lowFamily, lowSlope;
};

// Default crossover of each speaker type 0..24.
constexpr CrossoverDefault kNone{20, 1, 1, 20000, 1, 1};
constexpr CrossoverDefault kTweeter{3400, 1, 1, 20000, 1, 1};
constexpr CrossoverDefault kMid{600, 1, 1, 1900, 1, 1};
constexpr CrossoverDefault kWoofer{70, 1, 1, 320, 1, 1};
constexpr CrossoverDefault kMidTweeter{600, 1, 1, 20000, 1, 1};
constexpr CrossoverDefault kMidWoofer{70, 1, 1, 1900, 1, 1};
constexpr CrossoverDefault kFullRange{70, 1, 1, 20000, 1, 1};
constexpr CrossoverDefault kSubwoofer{30, 2, 1, 50, 2, 1};
// Indexed by speaker type. Type 22 gives a high-pass at 30 and a low-pass at 50; type 3, the front
// left woofer, gives 70 and 320.
constexpr CrossoverDefault kSpeakerCrossovers[25] = {
    kNone,                                                                   // 0
    kTweeter,   kMid,       kWoofer,    kMidTweeter, kMidWoofer, kFullRange, // 1..6 front left
    kTweeter,   kMid,       kWoofer,    kMidTweeter, kMidWoofer, kFullRange, // 7..12 front right
    kTweeter,   kWoofer,    kFullRange,                                      // 13..15 rear left
    kTweeter,   kWoofer,    kFullRange,                                      // 16..18 rear right
    kTweeter,   kWoofer,    kFullRange,                                      // 19..21 centre
    kSubwoofer, kSubwoofer, kSubwoofer,                                      // 22..24
};

} // namespace

COutputChannel::COutputChannel() = default;

void COutputChannel::BuildEq(int last, int item, int highPassOption, int highPassFreq,
                             int lowPassFreq) {
    eq_.BuildThirdOctave(last, item, highPassOption, highPassFreq, lowPassFreq);
}

void COutputChannel::SetName(const std::string& name) {
    name_.SetText(name);
    nameChanged_ = ChangeMark();
}

void COutputChannel::SetGain(int16_t code) {
    gain_ = code;
    // The mute flag follows the code. SetGain(0) mutes, and GetGain then reads 0; SetGain(600)
    // unmutes. The stored code is kept either way.
    mute_ = code == 0 ? 1 : 0;
    basicChanged_ = ChangeMark();
}

void COutputChannel::SetDelay(int16_t code) {
    delay_ = code;
    basicChanged_ = ChangeMark();
}

void COutputChannel::SetOutputOn(uint8_t on) {
    on_ = on;
    basicChanged_ = ChangeMark();
}

void COutputChannel::SetPolarity(uint8_t polarity) {
    polarity_ = polarity;
    basicChanged_ = ChangeMark();
}

void COutputChannel::SetEqMode(uint8_t mode) {
    eqMode_ = mode;
    eq_.SetGraphicEq(mode);
    basicChanged_ = ChangeMark();
}

void COutputChannel::SetSpeakerType(int type) {
    // The type and the drag option are stored first, so they change even when the defaults below
    // are skipped for a missing filter or for a type outside 0..24.
    SetSpeakerTypeKeepCrossover(type);
    CFilter* hp = eq_.GetHighPass();
    CFilter* lp = eq_.GetLowPass();
    if (!hp || !lp) return;
    if (type < 0 || type > 24) return; // no defaults for an unknown type
    const CrossoverDefault& d = kSpeakerCrossovers[type];
    hp->SetFreq(d.highFreq, 1);
    hp->SetFamily(d.highFamily, 1);
    hp->SetSlope(d.highSlope, 1);
    lp->SetFreq(d.lowFreq, 1);
    lp->SetFamily(d.lowFamily, 1);
    lp->SetSlope(d.lowSlope, 1);
}

void COutputChannel::SetSpeakerTypeKeepCrossover(int type) {
    // Truncated to a byte, the size item 31 gives it at byte 255.
    speakerType_ = static_cast<uint8_t>(type);
    if (CFilter* hp = eq_.GetHighPass())
        hp->SetDragOption(IsTweeterSpeakerType(type) ? kTweeterDragOption : kHighPassDragOption);
}

void COutputChannel::SetChannelIndex(int index) {
    // The index picks which output block of the image the writers fill, here and in the mix part,
    // so it must be set before any write.
    channelIndex_ = index;
    mixDynamics_.SetOutput(index);
    // Switches the left or right input on for outputs 0..5 without raising the source group's
    // mark.
    sources_.SwitchOnForChannel(index);
}

void COutputChannel::SetAllDirty(int flag) {
    sources_.SetChanged(flag);
    basicChanged_ = flag;
    mixDynamics_.SetAllDirty(flag);
    eq_.StepAll(flag);
}

int COutputChannel::SetFiltersOption(int on) {
    eq_.SetEqBypass(on, 0, eq_.GetCount());
    return eq_.GetCount();
}

int COutputChannel::UpdateAllEqBypassed() {
    // Cached here, so Serialize archives this value as a dword.
    allBandsBypassed_ = eq_.AllBypassedOrFlat(0, eq_.GetCount());
    return allBandsBypassed_;
}

void COutputChannel::CopyEqFrom(const COutputChannel& other) {
    eq_.CopyFrom(other.eq_);
    // The copy takes only the equaliser and the EQ mode. gain_ stays this channel's own, so the
    // mute flag is worked out again from it.
    mute_ = gain_ == 0 ? 1 : 0;
    eqMode_ = other.eqMode_;
    // The mode is handed to the copied bands again, and then the curve is rebuilt from them.
    eq_.SetGraphicEq(eqMode_);
    UpdateCurve();
}

// --- Block writers and loaders -------------------------------------------------

PacketPtr COutputChannel::WriteBasicItem(int send) {
    // Null when this channel has no current block; nothing is written then.
    uint8_t* b = CurrentOutputBlock(channelIndex_);
    if (!b) return nullptr;
    b[248] = on_;
    b[249] = polarity_;
    // Uses GetGain, not gain_, so a muted output writes 0 at bytes 250..251.
    PutU16(b + 250, static_cast<uint16_t>(GetGain()));
    PutU16(b + 252, static_cast<uint16_t>(delay_));
    b[254] = eqMode_;
    b[255] = speakerType_;
    return OutputItemPacket(send, channelIndex_, kBasicItem);
}

PacketPtr COutputChannel::WriteCrossoverItem(int send) {
    uint8_t* b = CurrentOutputBlock(channelIndex_);
    if (!b) return nullptr;
    // The crossover record fills all eight bytes of item 32.
    const ItemRecord r = eq_.PackCrossover();
    std::copy(r.begin(), r.end(), b + kOutCrossoverOffset);
    return OutputItemPacket(send, channelIndex_, kCrossoverItem);
}

PacketPtr COutputChannel::WriteCrossoverFromFilters() {
    CFilter* hp = eq_.GetHighPass();
    CFilter* lp = eq_.GetLowPass();
    if (!hp || !lp) return nullptr;
    // Both filters take their target frequencies before packing, so the record carries the targets
    // rather than a partly stepped value.
    hp->SettleAppliedFreq();
    lp->SettleAppliedFreq();
    PacketPtr p = WriteCrossoverItem(1);
    hp->StepAppliedFreq(0);
    lp->StepAppliedFreq(0);
    return p;
}

PacketPtr COutputChannel::WriteBandItem(int band, int item) {
    uint8_t* b = CurrentOutputBlock(channelIndex_);
    // A band outside 0..GetBandCount()-1, or a missing block, gives null and writes nothing.
    if (!b || band < 0 || band >= eq_.GetBandCount()) return nullptr;
    eq_.WriteBand(b, band);
    // Unlike the other writers, this one always builds the frame. The caller passes the band's own
    // item code.
    return BuildItemPacket(kGroupOutput, channelIndex_, item);
}

PacketPtr COutputChannel::NameItemPacket() {
    return BuildItemPacket(kGroupOutput, channelIndex_, kNameItem);
}

// Each writer is called with send 0, so their results are dropped. Only the image is brought up to
// the model.
void COutputChannel::WriteAllItems() {
    uint8_t* b = CurrentOutputBlock(channelIndex_);
    if (!b) return;
    eq_.WriteBands(b, eq_.GetBandCount());
    WriteBasicItem(0);
    WriteCrossoverItem(0);
    mixDynamics_.WriteMixItemB(0);
    mixDynamics_.WriteDynamicsItem(0);
    mixDynamics_.WriteMixItemA(0);
}

void COutputChannel::LoadFromImageBlock(const uint8_t* block) {
    // A null block leaves the channel unchanged.
    if (!block) return;
    eq_.LoadBands(block, eq_.GetBandCount());
    name_.Load(block + kOutNameOffset);
    // Item 31's eight bytes, which LoadBasicRecord reads at record offsets 0..7.
    LoadBasicRecord(block + kOutBasicOffset);
    LoadCrossover(block + kOutCrossoverOffset);
    mixDynamics_.LoadFromBlock(block);
}

void COutputChannel::LoadBasicRecord(const uint8_t* record) {
    on_ = record[0];
    polarity_ = record[1];
    // Offsets are relative to byte 248: gain at 2..3 and delay at 4..5, matching what
    // WriteBasicItem writes.
    delay_ = GetS16(record + 4);
    gain_ = GetS16(record + 2);
    // Mute follows the loaded gain, as in SetGain, but no mark is raised.
    mute_ = gain_ == 0 ? 1 : 0;
    eqMode_ = record[6];
    eq_.SetGraphicEq(eqMode_);
    // Unlike SetSpeakerTypeKeepCrossover, this leaves the high-pass drag option as it was.
    speakerType_ = record[7];
}

void COutputChannel::LoadCrossover(const uint8_t* record) {
    eq_.LoadCrossover(record);
}

// --- Archive and curve ---------------------------------------------------------

void COutputChannel::Serialize(CArchive& ar) {
    // This field order is the archive's layout. Loading reads the same order, so changing it
    // breaks archives already written.
    name_.Serialize(ar);
    ar.Byte(on_);
    ar.Byte(polarity_);
    ar.Word(gain_);
    ar.Word(delay_);
    ar.Byte(speakerType_);
    sources_.Serialize(ar);
    mixDynamics_.SerializeLimiterTimes(ar);
    ar.Dword(allBandsBypassed_);
    eq_.Serialize(ar);
    // The mute flag is not archived, so it is worked out again from the loaded gain.
    if (ar.IsLoading()) mute_ = gain_ == 0 ? 1 : 0;
}

void COutputChannel::SetGraphRect(const GraphRect& plotArea) {
    // The curve is laid out for the new plot area, then recomputed from the equaliser.
    curve_.SetGraphRect(plotArea, eq_);
    UpdateCurve();
}

void COutputChannel::UpdateCurve() {
    curve_.Update(eq_, false);
}
