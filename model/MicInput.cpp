/*
 * Keeps the microphone input's own fields on top of the shared input-channel code: its level and
 * switch bytes, its 8-byte GBK name and a 9-band equaliser. kMicLayout tells the shared code where
 * each item sits in the mic block. LoadFromImageBlock fills the fields from a block, the Write
 * methods put them back into the current image, and Serialize moves them to and from the document
 * archive.
 */
#include "model/MicInput.h"

#include "model/Archive.h"
#include "model/DataDefine.h"
#include "model/Globals.h"
#include "model/TextCodec.h"
#include "model/ValueTexts.h"

#include <algorithm>
#include <cstring>

namespace {

const CInputChannel::Layout kMicLayout = {
    kGroupMic, 1,  kMicBlockOffset, kMicBlockSize, 73, 75, 76,
    78,        9,  // polarity, on, delay, gain; basic item
    80,        10, // crossover
    88,        11, // noise gate
    96,        12, // threshold
};
constexpr int kLevelByte = 72;
constexpr int kSwitchByte = 74;
constexpr int kMicNameOffset = 104;
constexpr size_t kNameSize = 8;

// At most n bytes of GBK text, never ending in half a character.
size_t FitGbk(const std::string& gbk, size_t n) {
    size_t used = 0;
    while (used < gbk.size()) {
        // A byte of 0x81 or more starts a two-byte character unless it is the last byte; e.g.
        // seven single bytes followed by a two-byte character with n = 8 gives 7, leaving the
        // eighth byte zero.
        const size_t len = static_cast<uint8_t>(gbk[used]) >= 0x81 && used + 1 < gbk.size() ? 2 : 1;
        if (used + len > n) break;
        used += len;
    }
    return used;
}

} // namespace

CMicInput::CMicInput() : CInputChannel(kMicLayout) {
    gain_ = 400;
}

void CMicInput::BuildEq(int last, int item, int lowPassFreq) {
    eq_.BuildFifteenBand(last, item, lowPassFreq);
}

void CMicInput::SetName(const std::string& name) {
    // Text that fails to convert is stored as its raw UTF-8 bytes.
    const std::string gbk = Utf8ToGbk(name).value_or(name);
    name_.fill(0);
    // The array is cleared first, so a shorter name leaves zero bytes after it and an 8-byte name
    // has no terminator.
    std::memcpy(name_.data(), gbk.data(), FitGbk(gbk, kNameSize));
    nameChanged_ = ChangeMark();
}

std::string CMicInput::GetName() const {
    // With no zero byte, all 8 bytes make up the name.
    const auto* end = std::find(name_.begin(), name_.end(), uint8_t{0});
    return GbkToUtf8(std::string(name_.begin(), end));
}

PacketPtr CMicInput::WriteBasicItem(int send) {
    if (uint8_t* b = ImageBlock()) {
        // Level and switch go into their bytes of item 9 before the shared code writes the rest of
        // that item.
        b[kLevelByte] = static_cast<uint8_t>(level_);
        b[kSwitchByte] = static_cast<uint8_t>(switch_);
    }
    return WriteBasicCommon(send);
}

void CMicInput::WriteAllItems() {
    uint8_t* b = ImageBlock();
    if (!b) return;
    eq_.WriteBands(b, eq_.GetBandCount());
    WriteBasicItem(0);
    WriteCrossoverItem(0);
    WriteThresholdItem(0);
    WriteNoiseGateItem(0);
}

// The crossover is loaded as settled values (both frequencies equal,
// nothing marked), as the other channels' loaders leave it.
void CMicInput::LoadFromImageBlock(const uint8_t* block) {
    if (!block) return;
    LoadCommon(block);
    // The name bytes are copied as they are, with no check for a split character or a terminator.
    std::copy(block + kMicNameOffset, block + kMicNameOffset + kNameSize, name_.begin());
    level_ = block[kLevelByte];
    switch_ = block[kSwitchByte];
}

std::string CMicInput::GetLevelText() const {
    // Level 0 reads as off in either language; any other level prints its number.
    if (level_ == 0) return g_LanguageFlag.load() ? " 关 " : " OFF ";
    return StrPrintf(g_LanguageFlag.load() ? " %d级" : " %dLevel", level_);
}

void CMicInput::Serialize(CArchive& ar) {
    // The name is stored up to its first zero byte; on loading it comes back cut to 8 bytes with
    // no care for a split character.
    std::string name(name_.begin(), std::find(name_.begin(), name_.end(), uint8_t{0}));
    ar.RawString(name);
    if (ar.IsLoading()) {
        name_.fill(0);
        std::memcpy(name_.data(), name.data(), std::min(name.size(), kNameSize));
    }
    ar.Dword(level_);
    ar.Dword(on_);
    ar.Dword(polarity_);
    ar.Dword(switch_);
    ar.Dword(gain_);
    ar.Dword(delay_);
    ar.Dword(noiseGate_);
    // The threshold is a 16-bit value in this archive.
    int16_t threshold = static_cast<int16_t>(threshold_);
    ar.Word(threshold);
    // On a checking pass the value read is not kept.
    if (!ar.IsChecking()) threshold_ = threshold;
    ar.Dword(thresholdA_);
    ar.Dword(thresholdB_);
    ar.Dword(allBandsBypassed_);
    eq_.Serialize(ar);
    // Mute is rebuilt from the loaded gain: gain 0 loads muted, any other gain loads unmuted.
    if (ar.IsLoading()) mute_ = gain_ == 0 ? 1 : 0;
}
