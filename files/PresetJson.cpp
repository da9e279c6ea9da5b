/*
 * Saves and loads the device's presets as JSON text whose bytes are XORed with their position. A
 * save copies the current image, the stored presets when asked, and the system records into a
 * Snapshot under the device lock. It then builds a header from m_Header and a body of byte arrays,
 * prints the tree and scrambles the text. A load unscrambles a copy and checks that it is one JSON
 * object with the right client brand, machine type and file type. PresetFileParser turns each
 * accepted array into a Patch, and only when the whole file has passed are the patches stored, in
 * one pass under the lock; the master record is laid over the current one and kept in m_MasterRead
 * instead.
 */
#include "files/PresetJson.h"

#include "files/PresetFileTree.h"
#include "model/DataDefine.h"
#include "model/Globals.h"
#include "model/TextCodec.h"
#include "model/UserFiles.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

#include <cjson/cJSON.h>

namespace {

using namespace presetfile;

// The words a refusal gives besides the file's own names and values, in the
// language shown, as the reasons the system gives are.
const BiText kOutOfMemoryText{"内存不足", "Out of memory"};
// Names the root in a refusal, since the root has no path of its own.
const BiText kRootText{"（根）", "(root)"};

// The fileType values; a load refuses a file whose value is not the one for the kind asked for.
constexpr const char* kFileTypeSingle = "single";
constexpr const char* kFileTypeComplete = "complete";

// ---------------------------------------------------------------------------
// System arrays: key, number of values written, and where they come from
// ---------------------------------------------------------------------------

enum class SysSource { Block52, Zeros, Block2, Block64, Block5, OutputMap };
// One array of the system object: written is how many bytes a save emits from source; the Zeros
// arrays are written as zeros and never read back.
struct SysArray {
    const char* key;
    int written;
    SysSource source;
};
// In key order as saved; the reader takes only cur_password_data, pc_source_set,
// sound_delay_field, system_data and system_spk_type.
constexpr SysArray kSysArrays[8] = {
    {"cur_password_data", 8, SysSource::Block52},
    {"eff_group_name", 16, SysSource::Zeros},
    {"out_led", 16, SysSource::Zeros},
    {"pc_source_set", 8, SysSource::Block2},
    {"sound_delay_field", 50, SysSource::Block64},
    {"system_data", 8, SysSource::Block5},
    {"system_group_name", 16, SysSource::Zeros},
    {"system_spk_type", 16, SysSource::OutputMap},
};

// A file carries only the first 112 bytes of each music input block.
constexpr int kMusicBytesWritten = 112;
// Entry 0 of a whole-device file is the current image, and entries 1 onward are the stored presets
// in order.
constexpr int kCompletePresetCount = 1 + kStoredPresetCount;

// The globals a save reads, copied under the device lock.
struct Snapshot {
    uint8_t image[kParamBlockSize];
    uint8_t presets[kStoredPresetCount][kParamBlockSize];
    uint8_t sys52[8];
    uint8_t sys2[8];
    uint8_t sys64[sizeof SystemRecordBytes::pageTable];
    uint8_t sys5[8];
    // The two 8-byte output-map records, A then B, back to back, as the file's 16-value
    // system_spk_type.
    uint8_t outputMap[16];

    // Copies everything a save writes under one hold of the device lock, so the file shows one
    // moment of the device rather than values changed mid-save; a single-preset save skips the
    // stored presets.
    void Take(bool withPresets) {
        DeviceLockGuard lock(g_DeviceLock);
        std::memcpy(image, ParamImage(), sizeof image);
        if (withPresets) std::memcpy(presets, StoredPresets(), sizeof presets);
        const CDeviceRecords& rec = g_DeviceRecords;
        rec.CopyRecord(kRecordPresetSelect, sys52, sizeof sys52);
        rec.CopyRecord(kRecordSources, sys2, sizeof sys2);
        rec.CopyRecord(kRecordPageTable, sys64, sizeof sys64);
        rec.CopyRecord(kRecordMaster, sys5, sizeof sys5);
        rec.CopyRecord(kRecordOutputMapA, outputMap, 8);
        rec.CopyRecord(kRecordOutputMapB, outputMap + 8, 8);
    }
    // k 0 is the current image and k from 1 up is stored preset k, the same numbering as
    // Patch::block.
    const uint8_t* Preset(int k) const { return k == 0 ? image : presets[k - 1]; }
    // Zeros gives one shared block of 16 zeros, enough for each Zeros array in kSysArrays, all
    // written 16 long.
    const uint8_t* System(SysSource s) const {
        static const uint8_t zeros[16] = {};
        switch (s) {
        case SysSource::Block52:
            return sys52;
        case SysSource::Block2:
            return sys2;
        case SysSource::Block64:
            return sys64;
        case SysSource::Block5:
            return sys5;
        case SysSource::OutputMap:
            return outputMap;
        case SysSource::Zeros:
            break;
        }
        return zeros;
    }
};

// Bytes a load will store: the first bytes.size() bytes at offset `at` of
// parameter block `block` (0 the current image, k stored preset k), or at the
// start of a system record when record is set. The blocks are reached only
// when the load stores, under the lock.
struct Patch {
    int block;
    size_t at;
    std::vector<uint8_t> bytes;
    // -1 sends the bytes to parameter block `block` at offset `at`; any other value names the
    // system record whose start they fill, and block and at are then unused.
    int record = -1;
};

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

// The tree's body: the system arrays and the presets' data, beside its header.
class BodyBuilder : public presetfile::TreeBuilder {
public:
    // If the system object cannot be added, ok is already false and the arrays are skipped.
    void System(cJSON* parent, const Snapshot& s) {
        cJSON* sys = Object(parent, "system");
        if (!sys) return;
        for (const SysArray& a : kSysArrays)
            Bytes(sys, a.key, s.System(a.source), a.written);
    }

    // group_name, music, output of one parameter block.
    void PresetData(cJSON* data, const uint8_t* block) {
        Bytes(data, "group_name", block + kPresetNameOffset, kPresetNameSize);
        // Each music input is its own array holding only its first kMusicBytesWritten bytes; a
        // load puts them back at the start of the same input block and leaves the rest of that
        // block as it was.
        if (cJSON* music = Object(data, "music"))
            if (cJSON* inputs = Array(music, "music"))
                for (int g = 0; g < kMusicInputCount; ++g)
                    Bytes(inputs, nullptr, MusicInBlock(g, const_cast<uint8_t*>(block)),
                          kMusicBytesWritten);
        // Outputs are written whole, one array per output block.
        if (cJSON* output = Object(data, "output"))
            if (cJSON* outputs = Array(output, "output"))
                for (int g = 0; g < kOutputCount; ++g)
                    Bytes(outputs, nullptr, OutputBlock(g, const_cast<uint8_t*>(block)),
                          kOutputBlockSize);
    }
    // One object per preset in the data array; k picks the block as Snapshot::Preset does.
    void AddPresetData(cJSON* array, const Snapshot& s, int k) {
        if (cJSON* data = Add(array, nullptr, cJSON_CreateObject())) PresetData(data, s.Preset(k));
    }
};

// Local time as "YYYY-MM-DD hh:mm:ss", every field after the year zero-padded to two digits.
std::string LocalTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char text[64];
    std::snprintf(text, sizeof text, "%4d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

// A header text quoted for a message (the file's bytes are GBK).
std::string Quoted(const char* key, const std::string& value) {
    // Gives, for example, fileType = "complete" for a refusal's detail.
    return std::string(key) + " = \"" + GbkToUtf8(value) + "\"";
}

} // namespace

// ---------------------------------------------------------------------------
// CPresetJson
// ---------------------------------------------------------------------------

CPresetJson::CPresetJson() {
    // The header every save writes: a successful Read moves the file's header in here, so a later
    // save repeats that header, apart from the upload time, which Write stamps anew, and the
    // encryption flag, which is always written false.
    PresetFileHeader& h = m_Header;
    h.makerBrand = "Varno";
    h.makerBriefingEn = "Varno designs and builds digital signal processors for car audio.";
    // "瓦尔诺设计并制造汽车音响数字信号处理器。"
    h.makerBriefingZh =
        "\xCD\xDF\xB6\xFB\xC5\xB5\xC9\xE8\xBC\xC6\xB2\xA2\xD6\xC6\xD4\xEC\xC6\xFB\xB3\xB5"
        "\xD2\xF4\xCF\xEC\xCA\xFD\xD7\xD6\xD0\xC5\xBA\xC5\xB4\xA6\xC0\xED\xC6\xF7\xA1\xA3";
    h.makerContacts = "Chen Wei";
    // "瓦尔诺电子科技有限公司"
    h.makerName =
        "\xCD\xDF\xB6\xFB\xC5\xB5\xB5\xE7\xD7\xD3\xBF\xC6\xBC\xBC\xD3\xD0\xCF\xDE\xB9\xAB\xCB\xBE";
    h.makerQq = "800012345";
    h.makerTel = "020-00000000";
    h.makerWeb = "www.varno.example";
    h.makerWeixin = "VARNO";
    h.clientBrand = "16";
    h.clientBriefingEn = "VN";
    h.clientBriefingZh = "\xC9\xF9\xD4\xC3"; // "声悦"
    h.clientContacts = "000-00000000";
    h.clientName = "\xC9\xF9\xD4\xC3";
    h.clientQq = "QQ";
    h.clientTel = "000-00000000";
    h.clientWeb = "www.example.com";
    h.clientWeixin = "WEIXIN";
    h.androidVersion = "Android-V1.00";
    h.carBrand = "2016-02-30";
    h.carType = "\xCA\xBE\xC0\xFD\xB3\xB5\xD0\xCD"; // "示例车型"
    h.effBriefing = "\xC4\xBE\xBC\xAA\xCB\xFB";     // "木吉他"
    h.encrypted = 0;
    h.encryptionByte = 0;
    h.groupName = "Share";
    h.groupNum = 0;
    h.headData = 94;
    h.iosVersion = "iOS-V1.00";
    h.jsonVersion = "Varno-JSON_V1.00";
    // A load refuses a file whose machine type differs from g_ModelName, so a file saved here
    // passes that check.
    h.machineType = g_ModelName;
    h.mcuVersion = "MCU-V1.00";
    h.pcVersion = "PC-V1.00";
    h.userInfo = "VN";
    h.userName = "Chen Wei";
    h.userTel = "020-00000000";
    // The file's fileType is written by Write for the kind saved; this member holds the last value
    // read.
    h.fileType = kFileTypeSingle;
}

// XOR is its own inverse, so the same call scrambles a save and unscrambles a load. Byte p takes
// key p & 0xFF: at p = 0x1234 the key is 0x34. An 8-aligned word takes its key from run[p & 0xFF]
// on, which ends by 256 since p & 0xFF is at most 248; byte order does not matter because key and
// data are copied alike. A tail of fewer than 8 bytes goes one byte at a time.
void CPresetJson::Scramble(uint8_t* data, size_t n) {
    // The key is the position in its block; a block is a whole number of
    // 256-byte runs, so the key is the position's low byte, and whole words
    // of that run are XORed at once (a whole-device file is some 150 KB).
    static_assert(kScrambleBlock % 256 == 0);
    static const std::array<uint8_t, 256> run = [] {
        std::array<uint8_t, 256> r{};
        for (size_t i = 0; i < r.size(); ++i)
            r[i] = static_cast<uint8_t>(i);
        return r;
    }();
    size_t p = 0;
    for (; p + 8 <= n; p += 8) {
        uint64_t word, key;
        std::memcpy(&word, data + p, 8);
        std::memcpy(&key, run.data() + (p & 0xFF), 8);
        word ^= key;
        std::memcpy(data + p, &word, 8);
    }
    for (; p < n; ++p)
        data[p] ^= static_cast<uint8_t>(p & 0xFF);
}

void CPresetJson::Scramble(std::string& data) {
    Scramble(reinterpret_cast<uint8_t*>(data.data()), data.size());
}

// Records the refusal for ErrorText and returns false, so a caller can return Fail(...) directly.
bool CPresetJson::Fail(PresetFileError error, std::string detail) {
    m_Error = error;
    m_ErrorDetail = std::move(detail);
    return false;
}

std::string CPresetJson::ErrorText() const {
    struct Text {
        PresetFileError code;
        BiText text;
    };
    static const Text texts[] = {
        {PresetFileError::CannotOpen, g_CannotOpenFileText},
        {PresetFileError::TooLarge,
         {"文件太大，不是场景文件。", "The file is too large to be a preset file."}},
        {PresetFileError::CannotWrite, {"无法写入文件。", "The file cannot be written."}},
        {PresetFileError::NotJson, {"文件已损坏。", "The file is damaged."}},
        {PresetFileError::MissingMember, {"文件缺少项目:", "The file lacks an entry:"}},
        {PresetFileError::WrongType,
         {"文件项目类型错误:", "An entry of the file has the wrong type:"}},
        {PresetFileError::BadValue,
         {"文件项目数值超出范围:", "An entry of the file is out of range:"}},
        {PresetFileError::WrongClient,
         {"文件属于其他品牌。", "The file belongs to another brand."}},
        {PresetFileError::WrongMachine,
         {"文件不是本机型的。", "The file was made for another machine."}},
        {PresetFileError::WrongFileType,
         {"文件的场景类型不符。",
          "The file holds the other kind of presets (one preset / whole device)."}},
    };
    // Damaged text names the byte where the damage is found, in a sentence of its own.
    if (m_Error == PresetFileError::NotJson && !m_ErrorDetail.empty()) {
        // The detail is the byte offset Read found, giving for example "The file is damaged at
        // byte 1023."
        static const BiText damagedAt{"文件在第 %s 字节处已损坏。",
                                      "The file is damaged at byte %s."};
        char text[128];
        std::snprintf(text, sizeof text, damagedAt.Pick(), m_ErrorDetail.c_str());
        return text;
    }
    // Other codes give their sentence with the detail through WithReason; None, and any code not
    // listed, give an empty text.
    for (const Text& t : texts)
        if (t.code == m_Error) return WithReason(t.text.Pick(), m_ErrorDetail);
    return {};
}

// ---------------------------------------------------------------------------
// Saving
// ---------------------------------------------------------------------------

bool CPresetJson::WritePresetBytes(std::string& fileBytes) {
    return Write(Kind::Single, fileBytes);
}
bool CPresetJson::WriteAllPresetsBytes(std::string& fileBytes) {
    return Write(Kind::Complete, fileBytes);
}

// Clears the last error first, so a success leaves none.
bool CPresetJson::Write(Kind kind, std::string& fileBytes) {
    m_Error = PresetFileError::None;
    m_ErrorDetail.clear();
    // The snapshot is taken before the tree is built, so the tree is made from copies outside the
    // lock.
    auto snapshot = std::make_unique<Snapshot>();
    snapshot->Take(kind == Kind::Complete);
    // Each save stamps the local time into m_Header, so it stays there after the save.
    m_Header.uploadTime = LocalTimeText();

    std::unique_ptr<cJSON, void (*)(cJSON*)> root(cJSON_CreateObject(), cJSON_Delete);
    if (!root) return Fail(PresetFileError::CannotWrite, kOutOfMemoryText.Pick());
    BodyBuilder b;
    b.Header(root.get(), m_Header);
    // A single-preset file nests the system object inside data after the current image's arrays; a
    // whole-device file has system at the root and data as an array of kCompletePresetCount
    // objects.
    if (kind == Kind::Single) {
        if (cJSON* data = b.Object(root.get(), "data")) {
            b.PresetData(data, snapshot->image);
            b.System(data, *snapshot);
        }
        b.Text(root.get(), "fileType", kFileTypeSingle);
    } else {
        b.Text(root.get(), "fileType", kFileTypeComplete);
        b.System(root.get(), *snapshot);
        if (cJSON* data = b.Array(root.get(), "data"))
            for (int k = 0; k < kCompletePresetCount; ++k)
                b.AddPresetData(data, *snapshot, k);
    }
    // One check covers every addition: any node that could not be made or attached fails the save
    // before printing.
    if (!b.ok) return Fail(PresetFileError::CannotWrite, kOutOfMemoryText.Pick());

    // cJSON_Print gives indented text, and that text, scrambled, is the file.
    std::unique_ptr<char, void (*)(void*)> text(cJSON_Print(root.get()), cJSON_free);
    if (!text) return Fail(PresetFileError::CannotWrite, kOutOfMemoryText.Pick());
    fileBytes.assign(text.get());
    Scramble(fileBytes);
    return true;
}

// The file is touched only after the whole text is built; a failed write keeps ReplaceFileWhole's
// reason as the detail.
bool CPresetJson::SaveFile(Kind kind, const std::string& path) {
    std::string bytes;
    if (!Write(kind, bytes)) return false;
    std::string why;
    if (!ReplaceFileWhole(path, bytes, why)) return Fail(PresetFileError::CannotWrite, why);
    return true;
}

bool CPresetJson::SavePresetFile(const std::string& path) {
    return SaveFile(Kind::Single, path);
}
bool CPresetJson::SaveAllPresetsFile(const std::string& path) {
    return SaveFile(Kind::Complete, path);
}

// ---------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------

bool CPresetJson::ReadPresetBytes(const std::string& fileBytes) {
    return Read(Kind::Single, fileBytes);
}
bool CPresetJson::ReadAllPresetsBytes(const std::string& fileBytes) {
    return Read(Kind::Complete, fileBytes);
}

namespace {

// Collects what a file would store; nothing is written here.
class PresetFileParser {
public:
    ReadError error;
    // Kept in file order and stored in that order once the whole file is accepted.
    std::vector<Patch> patches;

    // A refused array sets error and adds nothing; an empty one is accepted and also adds nothing.
    bool Add(int block, size_t at, const cJSON* array, size_t limit, const std::string& path,
             int record = -1) {
        Patch p{block, at, {}, record};
        if (!ReadBytes(array, limit, path, p.bytes, error)) return false;
        if (!p.bytes.empty()) patches.push_back(std::move(p));
        return true;
    }

    // Up to count arrays of up to width values each, into consecutive channel
    // blocks of a parameter block, the first at offset first.
    bool AddBlocks(int block, size_t first, size_t stride, size_t count, size_t width,
                   const cJSON* arrays, const std::string& path) {
        // Entries past count are ignored, and fewer than count leave the remaining channel blocks
        // untouched. Entry g lands at first + g * stride, so with first 100 and stride 40 entry 2
        // goes to offset 180.
        if (!cJSON_IsArray(arrays)) return error.Set(PresetFileError::WrongType, path);
        size_t g = 0;
        for (const cJSON* it = arrays->child; it && g < count; it = it->next, ++g)
            if (!Add(block, first + g * stride, it, width, Indexed(path, g))) return false;
        return true;
    }

    // group_name, music and output of one preset into parameter block `block`.
    bool PresetData(const cJSON* data, int block, const std::string& path) {
        // group_name stores at most kPresetNameSize bytes at kPresetNameOffset.
        const cJSON* name = Need(data, "group_name", cJSON_IsArray, path, error);
        if (!name ||
            !Add(block, kPresetNameOffset, name, kPresetNameSize, Joined(path, "group_name")))
            return false;

        const std::string musicPath = Joined(path, "music");
        // When the music object is missing, error is already set and inputs stays null, so the
        // refusal names music, not music.music.
        const cJSON* music = Need(data, "music", cJSON_IsObject, path, error);
        const cJSON* inputs =
            music ? Need(music, "music", cJSON_IsArray, musicPath, error) : nullptr;
        // Each input accepts up to a whole kMusicBlockSize block, though a save writes only
        // kMusicBytesWritten.
        if (!inputs || !AddBlocks(block, kMusicBlockOffset, kMusicBlockSize, kMusicInputCount,
                                  kMusicBlockSize, inputs, Joined(musicPath, "music")))
            return false;

        const std::string outputPath = Joined(path, "output");
        const cJSON* output = Need(data, "output", cJSON_IsObject, path, error);
        const cJSON* outputs =
            output ? Need(output, "output", cJSON_IsArray, outputPath, error) : nullptr;
        return outputs && AddBlocks(block, kOutputBlockOffset, kOutputBlockSize, kOutputCount,
                                    kOutputBlockSize, outputs, Joined(outputPath, "output"));
    }

    // The five system arrays that are read; the three spare ones may be absent.
    bool System(const cJSON* sys, const std::string& path) {
        // Widths are the record sizes, so a longer array is cut to its record and a shorter one
        // fills only the record's start.
        struct Target {
            const char* key;
            int record;
            size_t width;
        };
        const Target targets[] = {
            {"cur_password_data", kRecordPresetSelect, sizeof SystemRecordBytes::presetSelect},
            {"pc_source_set", kRecordSources, sizeof SystemRecordBytes::sources},
            {"sound_delay_field", kRecordPageTable, sizeof SystemRecordBytes::pageTable},
            {"system_data", kRecordMaster, sizeof(MasterRecord)},
        };
        // Required in this order; block and at are 0 because the record index alone says where
        // these go.
        for (const Target& t : targets) {
            const cJSON* a = Need(sys, t.key, cJSON_IsArray, path, error);
            if (!a || !Add(0, 0, a, t.width, Joined(path, t.key), t.record)) return false;
        }
        // The output map spans two records.
        const cJSON* map = Need(sys, "system_spk_type", cJSON_IsArray, path, error);
        // Read apart from the others because its 16 values go to two 8-byte records.
        std::vector<uint8_t> bytes;
        if (!map || !ReadBytes(map, 16, Joined(path, "system_spk_type"), bytes, error))
            return false;
        // With 12 values A gets the first 8 and B the last 4; with 5, A gets 5 and B nothing; an
        // empty array stores neither.
        const size_t low = bytes.size() < 8 ? bytes.size() : 8;
        if (low)
            patches.push_back(
                {0, 0, {bytes.begin(), bytes.begin() + static_cast<long>(low)}, kRecordOutputMapA});
        if (bytes.size() > 8)
            patches.push_back({0, 0, {bytes.begin() + 8, bytes.end()}, kRecordOutputMapB});
        return true;
    }
};

} // namespace

bool CPresetJson::Read(Kind kind, const std::string& fileBytes) {
    m_Error = PresetFileError::None;
    m_ErrorDetail.clear();
    // Cleared first, so a refused read reports no master.
    m_MasterRead.reset();
    // Checked before anything is copied, so an oversized text is never unscrambled.
    if (fileBytes.size() > kMaxFileSize) return Fail(PresetFileError::TooLarge);

    // The parser gets a NUL-terminated copy with spare zeros behind it, so no
    // input can lead it past the buffer.
    constexpr size_t kSpareZeros = 16;
    // Unscrambled in a copy; fileBytes stays as given.
    std::string text;
    text.reserve(fileBytes.size() + kSpareZeros);
    text = fileBytes;
    Scramble(text);
    const auto isBlank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0';
    };
    // Trailing blanks and zeros are left out of the parsed length, so a file ending in "}\r\n"
    // parses up to the brace.
    size_t length = text.size();
    while (length > 0 && isBlank(text[length - 1]))
        --length;
    text.append(kSpareZeros, '\0');
    const auto at = [](size_t offset) { return std::to_string(offset); };
    // Zero bytes may only trail the text: inside a string cJSON would cut it short.
    if (const void* zero = std::memchr(text.data(), '\0', length))
        return Fail(PresetFileError::NotJson,
                    at(static_cast<size_t>(static_cast<const char*>(zero) - text.data())));

    // end marks where cJSON stopped, which on a failed parse is where it found the damage; stop is
    // clamped so the reported offset lies inside the text.
    const char* end = nullptr;
    std::unique_ptr<cJSON, void (*)(cJSON*)> root(
        cJSON_ParseWithLengthOpts(text.c_str(), length, &end, 0), cJSON_Delete);
    size_t stop = end && end >= text.c_str() ? static_cast<size_t>(end - text.c_str()) : 0;
    if (stop > length) stop = length;
    if (!root) return Fail(PresetFileError::NotJson, at(stop));
    // Only blanks may follow the root value; anything else means damage.
    for (size_t p = stop; p < length; ++p)
        if (!isBlank(text[p])) return Fail(PresetFileError::NotJson, at(p));
    // A file whose top value is an array or a number is refused as the wrong type at (root).
    if (!cJSON_IsObject(root.get())) return Fail(PresetFileError::WrongType, kRootText.Pick());

    // The header is read into a local record, so m_Header keeps the last good file's header when
    // anything later is refused.
    PresetFileParser parser;
    PresetFileHeader header;
    if (!ReadHeader(root.get(), header, parser.error))
        return Fail(parser.error.code, parser.error.detail);
    // The brand must equal the one this object requires; the message quotes the file's value.
    if (header.clientBrand != m_RequiredClientBrand)
        return Fail(PresetFileError::WrongClient,
                    Quoted("client.company_brand", header.clientBrand));
    if (header.machineType != g_ModelName)
        return Fail(PresetFileError::WrongMachine,
                    Quoted("data_info.data_machine_type", header.machineType));
    const char* wantedType = kind == Kind::Single ? kFileTypeSingle : kFileTypeComplete;
    if (header.fileType != wantedType)
        return Fail(PresetFileError::WrongFileType, Quoted("fileType", header.fileType));

    // presetsRead stays 1 for a single-preset file, which fills only the current image.
    bool currentImageRead = false;
    int presetsRead = 1;
    if (kind == Kind::Single) {
        // data is checked before data.system, so a file without data is refused as missing data,
        // not data.system.
        const cJSON* data = Need(root.get(), "data", cJSON_IsObject, "", parser.error);
        const cJSON* sys =
            data ? Need(data, "system", cJSON_IsObject, "data", parser.error) : nullptr;
        if (!sys || !parser.PresetData(data, 0, "data") || !parser.System(sys, "data.system"))
            return Fail(parser.error.code, parser.error.detail);
        currentImageRead = true;
    } else {
        const cJSON* sys = Need(root.get(), "system", cJSON_IsObject, "", parser.error);
        // data is looked up only after system was found, so a file lacking both is refused as
        // missing system.
        const cJSON* data =
            sys ? Need(root.get(), "data", cJSON_IsArray, "", parser.error) : nullptr;
        if (!data || !parser.System(sys, "system"))
            return Fail(parser.error.code, parser.error.detail);
        // Each entry must be an object, and entries past kCompletePresetCount are ignored. With
        // three entries the current image and stored presets 1 and 2 are read and presetsRead is
        // 3; an empty array reads none.
        int k = 0;
        for (const cJSON* it = data->child; it && k < kCompletePresetCount; it = it->next, ++k) {
            const std::string path = Indexed("data", static_cast<size_t>(k));
            if (!cJSON_IsObject(it)) return Fail(PresetFileError::WrongType, path);
            if (!parser.PresetData(it, k, path))
                return Fail(parser.error.code, parser.error.detail);
        }
        // Only when entry 0 was present has the current image changed.
        currentImageRead = k > 0;
        presetsRead = k;
    }

    // The whole file is good: store it in one step, but for the master
    // record, which its owner alone writes: the file's bytes over the
    // window's record, handed to the caller.
    std::optional<MasterRecord> master;
    {
        // Every patch is applied under one hold of the lock, so the device's state changes in one
        // step.
        DeviceLockGuard lock(g_DeviceLock);
        for (const Patch& p : parser.patches) {
            if (p.record < 0) {
                // block is the data entry's index: 0 is the current image and k is stored preset
                // k.
                uint8_t* block = p.block == 0 ? ParamImage() : StoredPreset(p.block);
                std::memcpy(block + p.at, p.bytes.data(), p.bytes.size());
            } else if (p.record == kRecordMaster) {
                // Starts from the current master record and lays the file's bytes over its start,
                // so a short array keeps the rest; the result is kept for the caller, not stored.
                master = g_DeviceRecords.Master();
                std::copy_n(p.bytes.begin(), std::min(p.bytes.size(), master->size()),
                            master->begin());
            } else {
                // Other records take as many bytes as the file's array had.
                g_DeviceRecords.StoreRecord(static_cast<SystemRecord>(p.record), p.bytes.data(),
                                            p.bytes.size());
            }
        }
        // The lock flag follows the outputs of the image just loaded and is recomputed only when
        // the current image was written.
        if (currentImageRead) g_StateFlags[kFlagDataLocked] = IsAnyOutputLocked();
    }
    // Kept only now, after the stores, so a refused file leaves m_Header and m_PresetsRead as they
    // were.
    m_Header = std::move(header);
    m_PresetsRead = presetsRead;
    m_MasterRead = master;
    return true;
}

namespace {

// Reads at most kMaxFileSize bytes of a regular file; one too large gives TooLarge with no reason,
// and any other failure gives CannotOpen with the reader's reason.
bool ReadFileBytes(const std::string& path, std::string& out, PresetFileError& error,
                   std::string& why) {
    const FileReadResult read = ReadRegularFile(path, CPresetJson::kMaxFileSize, out);
    if (read.Ok()) return true;
    error = read.error == FileReadError::TooLarge ? PresetFileError::TooLarge
                                                  : PresetFileError::CannotOpen;
    if (read.error != FileReadError::TooLarge) why = read.Why();
    return false;
}

} // namespace

// Fails before parsing when the file cannot be read; every check and the store itself are Read's.
bool CPresetJson::LoadFile(Kind kind, const std::string& path) {
    std::string bytes;
    PresetFileError error = PresetFileError::None;
    std::string why;
    if (!ReadFileBytes(path, bytes, error, why)) return Fail(error, why);
    return Read(kind, bytes);
}

bool CPresetJson::LoadPresetFile(const std::string& path) {
    return LoadFile(Kind::Single, path);
}
bool CPresetJson::LoadAllPresetsFile(const std::string& path) {
    return LoadFile(Kind::Complete, path);
}
