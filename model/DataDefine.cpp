/*
 * Holds the parameter image, the program's stored presets and the device preset memories as
 * file-local guarded arrays, reached only through accessor functions. InitParamModel fills the
 * image section by section with neutral bands and cleared bytes, and gives stored presets blank
 * names. It then copies over the outputs the twelve default blocks that DefaultBlocks builds once.
 * The remaining functions convert fixed-length GBK fields to and from UTF-8, look for duplicate
 * preset names, and read or set the outputs' lock marks.
 */
#include "model/DataDefine.h"

#include "model/Globals.h"
#include "model/SpeakerTypes.h"
#include "model/TextCodec.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {
uint8_t g_ParamImage[kParamBlockSize] GUARDED_BY(g_DeviceLock);
uint8_t g_PcPresets[kStoredPresetCount][kParamBlockSize] GUARDED_BY(g_DeviceLock);
uint8_t g_DevicePresets[kDevicePresetCount][kDevicePresetSize] GUARDED_BY(g_DeviceLock);
} // namespace

uint8_t* ParamImage() {
    return g_ParamImage;
}

uint8_t* StoredPreset(int n) {
    // n is 1-based: n 1 gives g_PcPresets[0], and n 0 or 7 gives null.
    return n >= 1 && n <= kStoredPresetCount ? g_PcPresets[n - 1] : nullptr;
}

uint8_t* StoredPresets() {
    // The two-dimensional array is contiguous, so preset 2 begins kParamBlockSize bytes after
    // preset 1.
    return &g_PcPresets[0][0];
}

uint8_t* DevicePresetMemory(int n) {
    return n >= 1 && n <= kDevicePresetCount ? g_DevicePresets[n - 1] : nullptr;
}

const uint8_t g_InitialReadCodes[7] = {0, 52, 2, 5, 6, 7, 4};

namespace {

using Block = std::array<uint8_t, kOutputBlockSize>;
using Item = std::array<uint8_t, kItemSize>;

// The four items that differ per output, written at items 31..34 of its default block.
struct DefaultItems {
    Item basic, crossover, mixA, mixB;
};

// Items 31..34 of the twelve default outputs.
constexpr DefaultItems kDefaultItems[kOutputCount] = {
    {{0x01, 0x00, 0x58, 0x02, 0x00, 0x00, 0x00, 0x01},
     {0x46, 0x00, 0x02, 0x01, 0x20, 0x4E, 0x02, 0x08},
     {0x64, 0, 0, 0, 0, 0, 0, 0},
     {0x00, 0x00, 0x64, 0x00, 0x64, 0x00, 0x64, 0x00}},
    {{0x01, 0x00, 0x58, 0x02, 0x00, 0x00, 0x00, 0x05},
     {0x46, 0x00, 0x02, 0x01, 0x20, 0x4E, 0x02, 0x08},
     {0x00, 0x64, 0, 0, 0, 0, 0, 0},
     {0x00, 0x00, 0x00, 0x64, 0x00, 0x64, 0x00, 0x64}},
    {{0x01, 0x00, 0x58, 0x02, 0x00, 0x00, 0x00, 0x07},
     {0x46, 0x00, 0x02, 0x01, 0x20, 0x4E, 0x02, 0x08},
     {0x00, 0x00, 0x64, 0, 0, 0, 0, 0},
     {0x00, 0x00, 0x64, 0x00, 0x64, 0x00, 0x64, 0x00}},
    {{0x01, 0x00, 0x58, 0x02, 0x00, 0x00, 0x00, 0x0B},
     {0x46, 0x00, 0x02, 0x01, 0x20, 0x4E, 0x02, 0x08},
     {0x00, 0x00, 0x00, 0x64, 0, 0, 0, 0},
     {0x00, 0x00, 0x00, 0x64, 0x00, 0x64, 0x00, 0x64}},
    {{0x01, 0x00, 0x58, 0x02, 0x00, 0x00, 0x00, 0x15},
     {0x14, 0x00, 0x02, 0x01, 0x20, 0x4E, 0x02, 0x01},
     {},
     {}},
    {{0x01, 0x00, 0x58, 0x02, 0x00, 0x00, 0x00, 0x12},
     {0x14, 0x00, 0x02, 0x01, 0x20, 0x4E, 0x02, 0x01},
     {},
     {}},
    {{0x01, 0x00, 0x58, 0x02, 0x00, 0x00, 0x00, 0x15},
     {0x14, 0x00, 0x02, 0x01, 0x20, 0x4E, 0x02, 0x01},
     {},
     {}},
    {{0x01, 0x00, 0x58, 0x02, 0x00, 0x00, 0x00, 0x18},
     {0x14, 0x00, 0x02, 0x01, 0x20, 0x4E, 0x02, 0x01},
     {},
     {}},
    {{0x01, 0x00, 0x58, 0x02, 0x00, 0x00, 0x00, 0x01},
     {0x14, 0x00, 0x02, 0x01, 0x20, 0x4E, 0x02, 0x01},
     {},
     {}},
    {{0x01, 0x00, 0x58, 0x02, 0x00, 0x00, 0x00, 0x05},
     {0x14, 0x00, 0x02, 0x01, 0x20, 0x4E, 0x02, 0x01},
     {},
     {}},
    {{0x01, 0x00, 0x58, 0x02, 0x00, 0x00, 0x00, 0x07},
     {0x1B, 0x00, 0x02, 0x01, 0x37, 0x00, 0x02, 0x01},
     {0x64, 0, 0, 0, 0, 0, 0, 0},
     {0x00, 0x00, 0x64, 0x00, 0x64, 0x00, 0x64, 0x00}},
    {{0x01, 0x00, 0x58, 0x02, 0x00, 0x00, 0x00, 0x0B},
     {0x1B, 0x00, 0x02, 0x01, 0x37, 0x00, 0x02, 0x01},
     {0x00, 0x64, 0, 0, 0, 0, 0, 0},
     {0x00, 0x00, 0x00, 0x64, 0x00, 0x64, 0x00, 0x64}},
};
constexpr Item kDefaultItem35 = {0xA4, 0x01, 0x14, 0x00, 0x14, 0x00, 0x00, 0x00};
constexpr Item kDefaultItem36 = {0x20, 0x00, 0x20, 0x20, 0x20, 0x20, 0x20, 0x00};

void PutItem(uint8_t* block, int item, const Item& bytes) {
    // Item n starts at byte n*8, so item 31 lands at byte 248, which is kOutBasicOffset.
    std::copy(bytes.begin(), bytes.end(), block + kItemSize * item);
}

// A band record: frequency, gain word, bandwidth code, slope, kind.
void PutBand(uint8_t* p, unsigned freq, unsigned gainWord, unsigned bandwidth) {
    PutU16(p, freq);
    PutU16(p + 2, gainWord);
    PutU16(p + 4, bandwidth);
    // Six bytes of values plus these two zeros fill exactly one 8-byte item.
    p[6] = 0;
    p[7] = 0;
}

void PutNeutralBands(uint8_t* block, int count) {
    for (int b = 0; b < count; ++b)
        PutBand(block + kItemSize * b, 1000, 600, 0);
}

const std::array<Block, kOutputCount>& DefaultBlocks() {
    // The lambda runs once, on the first call; a function-local static's initialisation is
    // thread-safe in C++.
    static const std::array<Block, kOutputCount> blocks = [] {
        std::array<Block, kOutputCount> all{};
        for (int ch = 0; ch < kOutputCount; ++ch) {
            uint8_t* b = all[ch].data();
            // Items 0..30 hold the 31 bands and items 31..36 the fixed items: 37 items of 8 bytes
            // make 296, the whole kOutputBlockSize.
            for (int band = 0; band < 31; ++band)
                PutBand(b + kItemSize * band, static_cast<unsigned>(g_ThirdOctaveFreqs[band]), 600,
                        14);
            PutItem(b, 31, kDefaultItems[ch].basic);
            PutItem(b, 32, kDefaultItems[ch].crossover);
            PutItem(b, 33, kDefaultItems[ch].mixA);
            PutItem(b, 34, kDefaultItems[ch].mixB);
            PutItem(b, 35, kDefaultItem35);
            PutItem(b, 36, kDefaultItem36);
        }
        return all;
    }();
    return blocks;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string TrimBlanks(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    // An all-blank string stops the first loop at e, so the second does nothing and the result is
    // empty.
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// Text of a field up to its first zero byte within max bytes, as bytes.
std::string FieldBytes(const uint8_t* field, size_t max) {
    // memchr looks no further than max; with no zero byte, all max bytes are taken.
    const auto* end = static_cast<const uint8_t*>(std::memchr(field, 0, max));
    return std::string(reinterpret_cast<const char*>(field),
                       end ? static_cast<size_t>(end - field) : max);
}

} // namespace

const uint8_t* DefaultOutputBlock(int ch) {
    if (ch < 0 || ch >= kOutputCount) return nullptr;
    return DefaultBlocks()[static_cast<size_t>(ch)].data();
}

void InitParamModel() {
    DeviceLockGuard lock(g_DeviceLock);
    // Music inputs.
    for (int c = 0; c < kMusicInputCount; ++c) {
        uint8_t* b = MusicInBlock(c);
        // 31 bands fill bytes 0..247 of a music block, so the bytes cleared here all lie past the
        // bands.
        b[248] = 0;
        b[250] = 1;
        std::fill(b + 265, b + 272, 0);
        std::fill(b + 276, b + 280, 0);
        PutNeutralBands(b, 31);
    }
    // Microphone.
    uint8_t* mic = MicBlock();
    std::fill(mic + 89, mic + 96, 0);
    std::fill(mic + 100, mic + 104, 0);
    // The microphone's 9 bands cover bytes 0..71; the bytes cleared above lie beyond them.
    PutNeutralBands(mic, 9);
    // Outputs (the default output blocks below overwrite them).
    for (int c = 0; c < kOutputCount; ++c) {
        uint8_t* b = OutputBlock(c);
        b[254] = 0;
        std::fill(b + 286, b + 290, 0);
        PutNeutralBands(b, 9);
    }
    {
        uint8_t* b = OutputBlock(0);
        const uint8_t name[8] = {' ', 0, ' ', ' ', ' ', ' ', ' ', ' '};
        // The name field starts at 288, so this name's second byte lands on kOutLockMarkByte
        // (289).
        std::copy(name, name + 8, b + kOutNameOffset);
    }
    // Effect block.
    uint8_t* fx = EffectBlock();
    for (int i : {130, 132, 133, 135, 140, 141, 142})
        fx[i] = 0;
    // The 8 effect bands cover bytes 0..63, below the single bytes cleared above.
    PutNeutralBands(fx, 8);
    // Names of the stored presets: fifteen blanks and a zero.
    for (auto& preset : g_PcPresets) {
        // The name field is the first 16 bytes of a parameter block (kPresetNameSize).
        std::fill(preset, preset + 15, ' ');
        preset[15] = 0;
    }
    // The records as the program starts, but the master's, which is its
    // owner's alone (link/MasterOwner.h): it begins as kStartUpMaster, and
    // the start-up defaults never write it.
    g_DeviceRecords.TakeStartUpDefaults();
    // The frame header's sync bytes are constants of the builders.
    // g_InitialReadCodes is constant data.
    OutputBlock(0)[kOutLockMarkByte] = 0;
    ResetNetLinkState();
    // The default output blocks.
    for (int c = 0; c < kOutputCount; ++c)
        std::memcpy(OutputBlock(c), DefaultOutputBlock(c), kOutputBlockSize);
}

void FixTweeterCrossoverRecord(uint8_t* record) {
    int16_t hp = GetS16(record);
    // Example: a high-pass of 10 becomes 20. A low-pass of 15 is then below it and becomes 20000,
    // while a low-pass of 1000 is kept. A high-pass of 20 or more leaves both untouched.
    if (hp < 20) {
        hp = 20;
        PutU16(record, static_cast<uint16_t>(hp));
        if (GetS16(record + 4) < hp) PutU16(record + 4, 20000);
    }
    if (record[3] == 8) record[3] = 1;
}

void FixTweeterCrossovers(const CSpeakerTypes& types) {
    for (int c = 0; c < kOutputCount; ++c)
        if (IsTweeterSpeakerType(types.OutputType(c)))
            FixTweeterCrossoverRecord(OutputBlock(c) + kOutCrossoverOffset);
}

std::string FieldText(const uint8_t* field, size_t max) {
    if (!field) return std::string();
    return TrimBlanks(FieldBytes(field, max));
}

std::string FieldToString(const uint8_t* field, size_t n) {
    // Byte n-1 is excluded, so a field shorter than 2 leaves nothing to read. n 16 reads at most
    // 15 bytes.
    if (n < 2) return std::string();
    return GbkToUtf8(FieldText(field, n - 1));
}

std::string FieldToStringAll(const uint8_t* field, size_t n) {
    return GbkToUtf8(FieldText(field, n));
}

std::string TextFieldErrorText(TextFieldError error) {
    switch (error) {
    case TextFieldError::TooLong:
        return g_CharLenErrorText.Pick();
    case TextFieldError::Invalid:
        return g_CharInvalidText.Pick();
    case TextFieldError::None:
        break;
    }
    // None, and any value outside the three cases, gives an empty string.
    return std::string();
}

// No field at all is a caller's slip, not the user's text: refused as too
// long, since nothing fits.
TextFieldError BytesToField(uint8_t* field, size_t n, const std::string& gbk) {
    // A length equal to n is refused, so at least one zero byte always follows: n 16 takes at most
    // 15 bytes.
    if (!field || n == 0 || gbk.size() >= n) return TextFieldError::TooLong;
    std::memcpy(field, gbk.data(), gbk.size());
    // The rest of the field is zero-filled, so no bytes of an older, longer text remain.
    std::fill(field + gbk.size(), field + n, 0);
    return TextFieldError::None;
}

TextFieldError StringToField(uint8_t* field, size_t n, const std::string& text) {
    if (!field || n == 0) return TextFieldError::TooLong;
    const auto gbk = Utf8ToGbk(text);
    // Text the conversion cannot express is refused before anything is written, so the field is
    // unchanged.
    if (!gbk) return TextFieldError::Invalid;
    return BytesToField(field, n, *gbk);
}

int IsPresetNameUsed(int index, const uint8_t* name, int stored, int length) {
    if (!name || length <= 0) return 0;
    // The comparison spans at most kPresetNameSize bytes, whatever length is given. Names are
    // compared as raw bytes with no trimming, so a trailing blank makes two names differ.
    const size_t len = static_cast<size_t>(std::min(length, kPresetNameSize));
    const std::string wanted = FieldBytes(name, len);
    const int count = stored ? kStoredPresetCount : kDevicePresetCount;
    for (int i = 0; i < count; ++i) {
        // index is 0-based and skipped, so a preset never matches its own name.
        if (i == index) continue;
        // Both kinds of record hold their name first, so the same FieldBytes call reads each of
        // them.
        const uint8_t* other = stored ? g_PcPresets[i] : g_DevicePresets[i];
        if (FieldBytes(other, len) == wanted) return 1;
    }
    return 0;
}

int IsBlankString(const std::string& text) {
    return TrimBlanks(text).empty() ? 1 : 0;
}

int IsAnyOutputLocked() {
    for (int c = 0; c < kOutputCount; ++c)
        if (OutputBlock(c)[kOutLockMarkByte] == '!') return 1;
    return 0;
}

void SetOutputLockMarks(int flag) {
    for (int c = 0; c < kOutputCount; ++c)
        OutputBlock(c)[kOutLockMarkByte] = flag ? '!' : ' ';
}

void ResetNetLinkState() {
    g_NetLinkUp = 0;
}
