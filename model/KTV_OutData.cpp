/*
 * Keeps one output channel's settings: name, on, polarity, gain with its mute, delay, EQ mode,
 * speaker type, mix levels, attack and release, source switches and an equaliser with its
 * crossover. Each setter changes a field and stores ChangeMark() in the mark of the item that
 * carries it, so the marks tell which items are still to be sent. The Write functions copy fields
 * into this channel's block of the current image and, with send set, return that item's packet.
 * LoadFromImageBlock reads the same block layout back without raising any mark, and Serialize
 * archives the settings.
 */
#include "model/KTV_OutData.h"

#include "model/Archive.h"
#include "model/DataDefine.h"
#include "model/Globals.h"
#include "model/SpeakerTypes.h"

#include <algorithm>

namespace {

// Item numbers of the output group that Packet and BuildItemPacket send.
constexpr int kBasicItem = 31;
constexpr int kCrossoverItem = 32;
constexpr int kMixAItem = 33;
constexpr int kMixBItem = 34;
constexpr int kDynamicsItem = 35;
constexpr int kNameItem = 36;
// Drag options given to the high-pass filter: 11 for a tweeter speaker type, 12 for any other.
constexpr int kHighPassDragOption = 12;
constexpr int kTweeterDragOption = 11;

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
// Indexed by speaker type; for example, type 9 is the front-right woofer, so its high-pass goes to
// 70 and its low-pass to 320.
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

CKTV_OutData::CKTV_OutData() = default;

void CKTV_OutData::BuildEq(int last, int item, int highPassOption, int highPassFreq,
                           int lowPassFreq) {
    eq_.BuildThirdOctave(last, item, highPassOption, highPassFreq, lowPassFreq);
}

void CKTV_OutData::MarkBasic() {
    basicChanged_ = ChangeMark();
}

void CKTV_OutData::SetName(const std::string& name) {
    name_.SetText(name);
    nameChanged_ = ChangeMark();
}

void CKTV_OutData::SetGain(int16_t code) {
    gain_ = code;
    // Code 0 mutes and any other code unmutes, so mute_ always follows the last gain set.
    mute_ = code == 0 ? 1 : 0;
    MarkBasic();
}

void CKTV_OutData::SetDelay(int16_t code) {
    delay_ = code;
    MarkBasic();
}

void CKTV_OutData::SetOutputOn(uint8_t on) {
    on_ = on;
    MarkBasic();
}

void CKTV_OutData::SetPolarity(uint8_t polarity) {
    polarity_ = polarity;
    MarkBasic();
}

void CKTV_OutData::SetEqMode(uint8_t mode) {
    eqMode_ = mode;
    eq_.SetGraphicEq(mode);
    MarkBasic();
}

void CKTV_OutData::SetMixLevel(int source, uint8_t level) {
    if (!mix_.Set(source, level)) return;
    const int synced = ChangeMark();
    // Sources up to 8 are packed into mix item A and 9..16 into item B; higher sources go into the
    // dynamics record, which packs sources 17 and 18, so source 12 raises mixBChanged_ and source
    // 17 raises dynamicsChanged_.
    if (source <= 8)
        mixAChanged_ = synced;
    else if (source <= 16)
        mixBChanged_ = synced;
    else
        dynamicsChanged_ = synced;
}

uint8_t CKTV_OutData::GetMixLevel(int source) const {
    return mix_.Get(source);
}

void CKTV_OutData::SetAttackTime(int16_t code) {
    // An unchanged code returns early, so no mark is raised, unlike SetGain and the other basic
    // setters, which mark every time.
    if (attack_ == code) return;
    attack_ = code;
    dynamicsChanged_ = ChangeMark();
}

void CKTV_OutData::SetReleaseTime(int16_t code) {
    if (release_ == code) return;
    release_ = code;
    dynamicsChanged_ = ChangeMark();
}

void CKTV_OutData::SetSpeakerType(int type) {
    speakerType_ = static_cast<uint8_t>(type);
    ApplySpeakerCrossover(type);
}

void CKTV_OutData::ApplySpeakerCrossover(int type) {
    CFilter* hp = eq_.GetHighPass();
    CFilter* lp = eq_.GetLowPass();
    // Both filters are needed before anything changes.
    if (!hp || !lp) return;
    hp->SetDragOption(IsTweeterSpeakerType(type) ? kTweeterDragOption : kHighPassDragOption);
    // The drag option has already been set at this point, but a type outside 0..24 leaves the
    // frequencies, families and slopes as they were.
    if (type < 0 || type > 24) return; // no defaults for an unknown type
    const CrossoverDefault& d = kSpeakerCrossovers[type];
    hp->SetFreq(d.highFreq, 1);
    hp->SetFamily(d.highFamily, 1);
    hp->SetSlope(d.highSlope, 1);
    lp->SetFreq(d.lowFreq, 1);
    lp->SetFamily(d.lowFamily, 1);
    lp->SetSlope(d.lowSlope, 1);
}

void CKTV_OutData::SetSpeakerTypeKeepCrossover(int type) {
    speakerType_ = static_cast<uint8_t>(type);
    // Changes only the drag option and leaves the crossover values alone.
    if (CFilter* hp = eq_.GetHighPass())
        hp->SetDragOption(IsTweeterSpeakerType(type) ? kTweeterDragOption : kHighPassDragOption);
}

void CKTV_OutData::SetChannelIndex(int index) {
    channelIndex_ = index;
    // Switching the index also switches sources_ for that channel.
    sources_.SwitchOnForChannel(index);
}

// Linked outputs are not changed here: the pages call the setters of each
// linked output themselves.
void CKTV_OutData::SetLeftSourceOff(int off) {
    sources_.SetLeftOff(off);
    sourceGroupChanged_ = ChangeMark();
}

void CKTV_OutData::SetRightSourceOff(int off) {
    sources_.SetRightOff(off);
    sourceGroupChanged_ = ChangeMark();
}

void CKTV_OutData::SetAllDirty(int flag) {
    // Only these five marks are set; nameChanged_ is left as it is.
    sourceGroupChanged_ = basicChanged_ = dynamicsChanged_ = mixBChanged_ = mixAChanged_ = flag;
    eq_.StepAll(flag);
}

int CKTV_OutData::SetFiltersOption(int on) {
    eq_.SetEqBypass(on, 0, eq_.GetCount());
    return eq_.GetCount();
}

int CKTV_OutData::UpdateAllEqBypassed() {
    allBandsBypassed_ = eq_.AllBypassedOrFlat(0, eq_.GetCount());
    return allBandsBypassed_;
}

void CKTV_OutData::CopyEqFrom(const CKTV_OutData& other) {
    eq_.CopyFrom(other.eq_);
    // Gain is not copied, so mute_ is taken again from this output's own gain_.
    mute_ = gain_ == 0 ? 1 : 0;
    eqMode_ = other.eqMode_;
    eq_.SetGraphicEq(eqMode_);
    UpdateCurve();
}

ItemRecord CKTV_OutData::GetDynamicsRecord() const {
    ItemRecord r{};
    // Record layout: bytes 0..1 are the levels of sources 17 and 18, bytes 2..3 the attack and
    // bytes 4..5 the release.
    mix_.Pack(17, 2, r.data());
    PutU16(&r[2], static_cast<uint16_t>(attack_));
    PutU16(&r[4], static_cast<uint16_t>(release_));
    return r;
}

// --- Block writers and loaders -------------------------------------------------

uint8_t* CKTV_OutData::ImageBlock() const {
    // Without a block, every writer returns null and the image stays untouched.
    if (channelIndex_ < 0 || channelIndex_ >= kOutputCount) return nullptr;
    return OutputBlock(channelIndex_);
}

PacketPtr CKTV_OutData::Packet(int send, int item) const {
    // With send 0 the image is written and no packet is built.
    return send ? BuildItemPacket(kGroupOutput, channelIndex_, item) : nullptr;
}

PacketPtr CKTV_OutData::WriteBasicItem(int send) {
    uint8_t* b = ImageBlock();
    if (!b) return nullptr;
    // Basic item: on at 248, polarity at 249, gain at 250..251, delay at 252..253, EQ mode at 254
    // and speaker type at 255. LoadBasicRecord reads the same order.
    b[248] = on_;
    b[249] = polarity_;
    PutU16(b + 250, static_cast<uint16_t>(GetGain()));
    PutU16(b + 252, static_cast<uint16_t>(delay_));
    b[254] = eqMode_;
    b[255] = speakerType_;
    return Packet(send, kBasicItem);
}

PacketPtr CKTV_OutData::WriteCrossoverItem(int send) {
    uint8_t* b = ImageBlock();
    if (!b) return nullptr;
    const ItemRecord r = eq_.PackCrossover();
    std::copy(r.begin(), r.end(), b + kOutCrossoverOffset);
    return Packet(send, kCrossoverItem);
}

PacketPtr CKTV_OutData::WriteCrossoverFromFilters() {
    CFilter* hp = eq_.GetHighPass();
    CFilter* lp = eq_.GetLowPass();
    if (!hp || !lp) return nullptr;
    // Each filter's applied frequency is set to its own frequency before the crossover record is
    // packed and sent. After that, the applied-frequency step runs with 0.
    hp->SetAppliedFreq(hp->GetFreq());
    lp->SetAppliedFreq(lp->GetFreq());
    PacketPtr p = WriteCrossoverItem(1);
    hp->StepAppliedFreq(0);
    lp->StepAppliedFreq(0);
    return p;
}

PacketPtr CKTV_OutData::WriteMixItemA(int send) {
    uint8_t* b = ImageBlock();
    if (!b) return nullptr;
    mix_.Pack(1, 8, b + kOutMixAOffset);
    return Packet(send, kMixAItem);
}

PacketPtr CKTV_OutData::WriteMixItemB(int send) {
    uint8_t* b = ImageBlock();
    if (!b) return nullptr;
    mix_.Pack(9, 8, b + kOutMixBOffset);
    return Packet(send, kMixBItem);
}

PacketPtr CKTV_OutData::WriteDynamicsItem(int send) {
    uint8_t* b = ImageBlock();
    if (!b) return nullptr;
    const ItemRecord r = GetDynamicsRecord();
    // Only the six bytes of the record are copied. Byte 287, the last of item 35, holds the link
    // group byte written by StoreLinkGroupByte, and it must not be overwritten here.
    std::copy(r.begin(), r.begin() + 6, b + kOutDynamicsOffset); // 286..287 are not ours
    return Packet(send, kDynamicsItem);
}

PacketPtr CKTV_OutData::SendEqBand(int band, int item) {
    uint8_t* b = ImageBlock();
    // A band index outside the equaliser's bands gives null. When the band is in range, a packet
    // is always built.
    if (!b || band < 0 || band >= eq_.GetBandCount()) return nullptr;
    eq_.WriteBand(b, band);
    return BuildItemPacket(kGroupOutput, channelIndex_, item);
}

PacketPtr CKTV_OutData::SendNameItem() {
    return BuildItemPacket(kGroupOutput, channelIndex_, kNameItem);
}

// Writes the bands and every item except the name into the image with send 0, so no packet is
// built; the link group byte is not written.
void CKTV_OutData::WriteAllItems() {
    uint8_t* b = ImageBlock();
    if (!b) return;
    eq_.WriteBands(b, eq_.GetBandCount());
    WriteBasicItem(0);
    WriteCrossoverItem(0);
    WriteMixItemB(0);
    WriteDynamicsItem(0);
    WriteMixItemA(0);
}

void CKTV_OutData::LoadFromImageBlock(const uint8_t* block) {
    if (!block) return;
    // Nothing here raises a mark, so a loaded block is not seen as changed.
    eq_.LoadBands(block, eq_.GetBandCount());
    name_.Load(block + kOutNameOffset);
    LoadBasicRecord(block + kOutBasicOffset);
    LoadCrossover(block + kOutCrossoverOffset);
    LoadDynamicsRecord(block + kOutDynamicsOffset);
    mix_.Load(1, 8, block + kOutMixAOffset);
    mix_.Load(9, 8, block + kOutMixBOffset);
}

void CKTV_OutData::LoadBasicRecord(const uint8_t* r) {
    on_ = r[0];
    polarity_ = r[1];
    // Delay is read from offset 4 and gain from offset 2, both signed.
    delay_ = GetS16(r + 4);
    gain_ = GetS16(r + 2);
    // Mute comes from the loaded gain code, the same rule that SetGain uses.
    mute_ = gain_ == 0 ? 1 : 0;
    eqMode_ = r[6];
    eq_.SetGraphicEq(eqMode_);
    speakerType_ = r[7];
}

void CKTV_OutData::LoadCrossover(const uint8_t* record) {
    eq_.LoadCrossover(record);
}

void CKTV_OutData::LoadDynamicsRecord(const uint8_t* r) {
    mix_.Load(17, 2, r);
    attack_ = GetS16(r + 2);
    release_ = GetS16(r + 4);
}

// --- Archive and curve ---------------------------------------------------------

void CKTV_OutData::Serialize(CArchive& ar) {
    // Loading reads the fields in this same order, so the order is the archive layout.
    name_.Serialize(ar);
    ar.Byte(on_);
    ar.Byte(polarity_);
    ar.Word(gain_);
    ar.Word(delay_);
    ar.Byte(speakerType_);
    sources_.Serialize(ar);
    ar.Word(attack_);
    ar.Word(release_);
    ar.Dword(allBandsBypassed_);
    eq_.Serialize(ar);
    // The mute flag is not archived, so after a load it is taken from the gain.
    if (ar.IsLoading()) mute_ = gain_ == 0 ? 1 : 0;
}

void CKTV_OutData::SetGraphRect(const GraphRect& plotArea) {
    // Once the plot area is set, the curve is rebuilt for it.
    curve_.SetGraphRect(plotArea, eq_);
    UpdateCurve();
}

void CKTV_OutData::UpdateCurve() {
    curve_.Update(eq_, false);
}
