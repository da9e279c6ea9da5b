/*
 * Keeps an output's 18 mix levels and its limiter attack and release, marks items 33..35 when they
 * change, and packs them into or loads them from the output's block. Setters only mark. The
 * writers pack into the current image for the output set with SetOutput, and return the item's
 * frame when send is set. LoadFromBlock fills everything and raises no mark.
 */
#include "model/OutputMixDynamics.h"

#include "model/Archive.h"
#include "model/DataDefine.h"
#include "model/Globals.h"

#include <algorithm>

namespace {

constexpr int kMixAItem = 33;
constexpr int kMixBItem = 34;
constexpr int kDynamicsItem = 35;

} // namespace

void COutputMixDynamics::SetMixLevel(int source, uint8_t level) {
    // A value that Set refuses changes nothing, not even a mark. Source 12, for example, marks
    // item 34; sources 17 and 18 mark item 35, together with the limiter times.
    if (!mix_.Set(source, level)) return;
    const int synced = ChangeMark();
    if (source <= 8)
        mixAChanged_ = synced;
    else if (source <= 16)
        mixBChanged_ = synced;
    else
        dynamicsChanged_ = synced;
}

void COutputMixDynamics::SetAttackTime(int16_t code) {
    if (attack_ == code) return;
    attack_ = code;
    dynamicsChanged_ = ChangeMark();
}

void COutputMixDynamics::SetReleaseTime(int16_t code) {
    if (release_ == code) return;
    release_ = code;
    dynamicsChanged_ = ChangeMark();
}

ItemRecord COutputMixDynamics::GetDynamicsRecord() const {
    // Value-initialised, so bytes 6..7 of the record stay 0.
    ItemRecord r{};
    mix_.Pack(17, 2, r.data());
    PutU16(&r[2], static_cast<uint16_t>(attack_));
    PutU16(&r[4], static_cast<uint16_t>(release_));
    return r;
}

PacketPtr COutputMixDynamics::WriteMixItemA(int send) const {
    uint8_t* b = CurrentOutputBlock(output_);
    if (!b) return nullptr;
    mix_.Pack(1, 8, b + kOutMixAOffset);
    return OutputItemPacket(send, output_, kMixAItem);
}

PacketPtr COutputMixDynamics::WriteMixItemB(int send) const {
    uint8_t* b = CurrentOutputBlock(output_);
    if (!b) return nullptr;
    mix_.Pack(9, 8, b + kOutMixBOffset);
    return OutputItemPacket(send, output_, kMixBItem);
}

PacketPtr COutputMixDynamics::WriteDynamicsItem(int send) const {
    uint8_t* b = CurrentOutputBlock(output_);
    if (!b) return nullptr;
    const ItemRecord r = GetDynamicsRecord();
    std::copy(r.begin(), r.begin() + 6, b + kOutDynamicsOffset); // 286..287 are not ours
    return OutputItemPacket(send, output_, kDynamicsItem);
}

void COutputMixDynamics::LoadFromBlock(const uint8_t* block) {
    // The block must not be null. Item 35 is read before items 33 and 34, and each part lands in
    // its own source range.
    const uint8_t* r = block + kOutDynamicsOffset;
    mix_.Load(17, 2, r);
    attack_ = GetS16(r + 2);
    release_ = GetS16(r + 4);
    mix_.Load(1, 8, block + kOutMixAOffset);
    mix_.Load(9, 8, block + kOutMixBOffset);
}

void COutputMixDynamics::SerializeLimiterTimes(CArchive& ar) {
    ar.Word(attack_);
    ar.Word(release_);
}
