/*
 * Keeps the device's system records in one global object and the master record in storage local to
 * this file, with every access going through g_DeviceLock. Named accessors take the lock
 * themselves. Single bytes go through Get and Put, which index a member array of SystemRecordBytes
 * by pointer to member; whole arrays are copied out as values. Storage maps a record number to its
 * bytes and length for Record, CopyRecord and StoreRecord, while the master's private writers
 * reach masterBytes directly. Because the lock is re-entrant, a caller that already holds it may
 * call any of these.
 */
#include "model/DeviceRecords.h"

#include "model/DataDefine.h"
#include "model/SpeakerTypes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

CDeviceRecords g_DeviceRecords;

namespace {

// The master record's bytes: this file's alone, so that no other file can
// name them, take their address or write over them; g_DeviceRecords reads
// them for anyone and writes them for its owner.
MasterRecord masterBytes GUARDED_BY(g_DeviceLock) = kStartUpMaster;

// Source codes 0 to 5, which SourceVolume and SourcePreset check before they index.
bool IsSourceCode(int code) {
    return code >= 0 && code < 6;
}
// Stored presets are numbered from 1, so 0, the current data, is not one of them.
bool IsStoredPreset(int n) {
    return n >= 1 && n <= kStoredPresetCount;
}
bool IsModePage(int page) {
    return page >= 0 && page < kModePageCount;
}

} // namespace

// Takes the lock for this one byte only; byte is not range checked, so callers pass one of the
// record's byte constants or a code already checked.
template <size_t N> int CDeviceRecords::Get(Field<N> record, int byte) const {
    DeviceLockGuard lock(g_DeviceLock);
    return (bytes_.*record)[byte];
}

template <size_t N> void CDeviceRecords::Put(Field<N> record, int byte, int value) {
    DeviceLockGuard lock(g_DeviceLock);
    (bytes_.*record)[byte] = static_cast<uint8_t>(value);
}

uint8_t* CDeviceRecords::Storage(int record, size_t* size) {
    uint8_t* bytes = nullptr;
    // Every record holds eight bytes except the page table, whose size comes from its array: 98
    // bytes, covering four pages of 24 bytes and the current page at byte 96.
    size_t n = 8;
    switch (record) {
    case kRecordSources:
        bytes = bytes_.sources;
        break;
    case kRecordMaster:
        // The master's entry points into masterBytes so that whole-record reads include it;
        // StoreRecord refuses the master before it gets here.
        bytes = masterBytes.data();
        break;
    case kRecordOutputMapA:
        bytes = bytes_.outputMapA;
        break;
    case kRecordOutputMapB:
        bytes = bytes_.outputMapB;
        break;
    case kRecordSourceSetup:
        bytes = bytes_.sourceSetup;
        break;
    case kRecordDeviceKept:
        bytes = bytes_.deviceKept;
        break;
    case kRecordPresetSelect:
        bytes = bytes_.presetSelect;
        break;
    case kRecordPageTable:
        bytes = bytes_.pageTable;
        n = sizeof bytes_.pageTable;
        break;
    case kRecordTransferMarker:
        bytes = bytes_.transferMarker;
        break;
    default:
        // Any other number has no storage: null and size 0, which Record turns into an empty
        // vector and the copy calls into no copy.
        n = 0;
        break;
    }
    if (size) *size = n;
    return bytes;
}

const uint8_t* CDeviceRecords::Storage(int record, size_t* size) const {
    // The const overload reuses the other one; the pointer it returns is only read through.
    return const_cast<CDeviceRecords*>(this)->Storage(record, size);
}

std::vector<uint8_t> CDeviceRecords::Record(int record) const {
    DeviceLockGuard lock(g_DeviceLock);
    size_t size = 0;
    const uint8_t* bytes = Storage(record, &size);
    return bytes ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>();
}

void CDeviceRecords::CopyRecord(int record, uint8_t* out, size_t n) const {
    DeviceLockGuard lock(g_DeviceLock);
    size_t size = 0;
    const uint8_t* bytes = Storage(record, &size);
    // Copies at most the record's length; bytes of out past that are left untouched, and an
    // unknown record leaves all of out as it was.
    if (bytes) std::memcpy(out, bytes, std::min(n, size));
}

void CDeviceRecords::StoreRecord(SystemRecord record, const uint8_t* bytes, size_t n) {
    // Refused before the lock is taken, with nothing written.
    if (record == kRecordMaster) {
        // A fault of the caller: only the master's owner writes it.
        std::fprintf(stderr, "lumara: the master record stored by number was refused; only its "
                             "owner writes it\n");
        return;
    }
    DeviceLockGuard lock(g_DeviceLock);
    size_t size = 0;
    // Writes at most the record's length; when n is shorter, the record's remaining bytes keep
    // their values.
    if (uint8_t* dst = Storage(record, &size)) std::memcpy(dst, bytes, std::min(n, size));
}

void CDeviceRecords::StoreMasterRecord(const uint8_t* bytes, size_t n) {
    DeviceLockGuard lock(g_DeviceLock);
    // Like StoreRecord, but for the master alone, capped at its eight bytes, and reachable only
    // through the friend CMasterOwner.
    std::memcpy(masterBytes.data(), bytes, std::min(n, masterBytes.size()));
}

void CDeviceRecords::TakeStartUpDefaults() {
    DeviceLockGuard lock(g_DeviceLock);
    SystemRecordBytes& rec = bytes_;
    // Only the bytes listed below are set; sources byte 1, source setup bytes 0 and 3, the
    // device-kept and preset-select records and the version text keep whatever they held.
    std::fill(std::begin(rec.transferMarker), std::end(rec.transferMarker), 0);
    std::fill(std::begin(rec.pageTable), std::end(rec.pageTable), 0);
    rec.sources[kSourceActiveByte] = 1;
    // Source codes 0 to 5 each start at volume 60, in bytes 2 to 7.
    std::fill(rec.sources + 2, rec.sources + 8, 60);
    rec.sourceSetup[1] = 1;
    rec.sourceSetup[2] = 0;
    rec.sourceSetup[4] = 6;
    rec.sourceSetup[5] = 0;
    rec.sourceSetup[6] = 0;
    rec.sourceSetup[7] = 2;
    std::fill(std::begin(rec.status), std::end(rec.status), 0);
    // The output map of the start-up speaker types, which a new model's types
    // are too (CPresetModel::ResetTables).
    const uint8_t* const types = kDefaultOutputSpeakerTypes.data();
    // The twelve types split as the output map does: the first eight go into record 6, and the
    // last four into bytes 0 to 3 of record 7, whose bytes 4 to 7 are then cleared.
    std::copy(types, types + 8, rec.outputMapA);
    std::copy(types + 8, types + 12, rec.outputMapB);
    std::fill(rec.outputMapB + 4, rec.outputMapB + 8, 0);
}

// ---------------------------------------------------------------------------
// Sources and master
// ---------------------------------------------------------------------------

int CDeviceRecords::ActiveSource() const {
    return Get(&SystemRecordBytes::sources, kSourceActiveByte);
}

void CDeviceRecords::SetActiveSource(int code) {
    Put(&SystemRecordBytes::sources, kSourceActiveByte, code);
}

int CDeviceRecords::SourceVolume(int code) const {
    if (!IsSourceCode(code)) return 0;
    // Code c is byte 2 + c, so code 5 reads byte 7; a code outside 0 to 5 reads 0 without taking
    // the lock.
    return Get(&SystemRecordBytes::sources, kSourceVolumeFirstByte + code);
}

void CDeviceRecords::SetSourceVolume(int code, int volume) {
    if (!IsSourceCode(code)) return;
    Put(&SystemRecordBytes::sources, kSourceVolumeFirstByte + code, volume);
}

int CDeviceRecords::MasterVolume() const {
    DeviceLockGuard lock(g_DeviceLock);
    // Bytes 0 and 1 are read as one signed word, the same pair RecordField marks together.
    return GetS16(masterBytes.data());
}

void CDeviceRecords::SetMasterVolume(int volume) {
    DeviceLockGuard lock(g_DeviceLock);
    PutU16(masterBytes.data(), static_cast<unsigned>(volume));
}

int CDeviceRecords::NoiseGate() const {
    DeviceLockGuard lock(g_DeviceLock);
    return masterBytes[kMasterNoiseGateByte];
}

void CDeviceRecords::SetNoiseGate(int value) {
    DeviceLockGuard lock(g_DeviceLock);
    masterBytes[kMasterNoiseGateByte] = static_cast<uint8_t>(value);
}

int CDeviceRecords::InputLock() const {
    DeviceLockGuard lock(g_DeviceLock);
    return masterBytes[kMasterInputLockByte];
}

void CDeviceRecords::SetInputLock(int value) {
    DeviceLockGuard lock(g_DeviceLock);
    masterBytes[kMasterInputLockByte] = static_cast<uint8_t>(value);
}

int CDeviceRecords::MasterOn() const {
    DeviceLockGuard lock(g_DeviceLock);
    return masterBytes[kMasterOnByte];
}

void CDeviceRecords::SetMasterOn(int on) {
    DeviceLockGuard lock(g_DeviceLock);
    masterBytes[kMasterOnByte] = static_cast<uint8_t>(on);
}

MasterRecord CDeviceRecords::Master() const {
    DeviceLockGuard lock(g_DeviceLock);
    // Returns a copy, so no caller gets the address of masterBytes.
    return masterBytes;
}

// ---------------------------------------------------------------------------
// Output map and source setup
// ---------------------------------------------------------------------------

int CDeviceRecords::OutputType(int output) const {
    // The range check comes before locking; outputs 8 to 11 live in record 7, so output 10 is
    // outputMapB[2].
    if (output < 0 || output >= kOutputMapSize) return 0;
    DeviceLockGuard lock(g_DeviceLock);
    return output < 8 ? bytes_.outputMapA[output] : bytes_.outputMapB[output - 8];
}

void CDeviceRecords::SetOutputType(int output, int type) {
    if (output < 0 || output >= kOutputMapSize) return;
    DeviceLockGuard lock(g_DeviceLock);
    (output < 8 ? bytes_.outputMapA[output] : bytes_.outputMapB[output - 8]) =
        static_cast<uint8_t>(type);
}

OutputMap CDeviceRecords::GetOutputMap() const {
    DeviceLockGuard lock(g_DeviceLock);
    OutputMap types{};
    std::copy(bytes_.outputMapA, bytes_.outputMapA + 8, types.begin());
    // Only the first four bytes of map B belong to outputs; its other bytes stay out of the array.
    std::copy(bytes_.outputMapB, bytes_.outputMapB + 4, types.begin() + 8);
    return types;
}

void CDeviceRecords::SetOutputMap(const OutputMap& types) {
    DeviceLockGuard lock(g_DeviceLock);
    std::copy(types.begin(), types.begin() + 8, bytes_.outputMapA);
    // Writes outputMapB[0] to [3] only; bytes 4 to 7 keep their values.
    std::copy(types.begin() + 8, types.end(), bytes_.outputMapB);
}

int CDeviceRecords::PowerOnSource() const {
    return Get(&SystemRecordBytes::sourceSetup, kPowerOnSourceByte);
}

void CDeviceRecords::SetPowerOnSource(int code) {
    Put(&SystemRecordBytes::sourceSetup, kPowerOnSourceByte, code);
}

int CDeviceRecords::BridgeMode() const {
    return Get(&SystemRecordBytes::sourceSetup, kBridgeModeByte);
}

void CDeviceRecords::SetBridgeMode(int bridge) {
    Put(&SystemRecordBytes::sourceSetup, kBridgeModeByte, bridge);
}

int CDeviceRecords::SecondSource() const {
    return Get(&SystemRecordBytes::sourceSetup, kSecondSourceByte);
}

void CDeviceRecords::SetSecondSource(int code) {
    Put(&SystemRecordBytes::sourceSetup, kSecondSourceByte, code);
}

int CDeviceRecords::NoiseLevel() const {
    return Get(&SystemRecordBytes::sourceSetup, kNoiseLevelByte);
}

int CDeviceRecords::NoiseAttenuation() const {
    return Get(&SystemRecordBytes::sourceSetup, kNoiseAttenuationByte);
}

int CDeviceRecords::NoiseTime() const {
    return Get(&SystemRecordBytes::sourceSetup, kNoiseTimeByte);
}

void CDeviceRecords::SetNoiseLevel(int value) {
    Put(&SystemRecordBytes::sourceSetup, kNoiseLevelByte, value);
}

void CDeviceRecords::SetNoiseAttenuation(int value) {
    Put(&SystemRecordBytes::sourceSetup, kNoiseAttenuationByte, value);
}

void CDeviceRecords::SetNoiseTime(int value) {
    Put(&SystemRecordBytes::sourceSetup, kNoiseTimeByte, value);
}

// ---------------------------------------------------------------------------
// Source-linked presets, current preset, page table, transfer marker
// ---------------------------------------------------------------------------

int CDeviceRecords::SourcePresetLink() const {
    return Get(&SystemRecordBytes::deviceKept, kSourcePresetLinkByte);
}

void CDeviceRecords::SetSourcePresetLink(int on) {
    Put(&SystemRecordBytes::deviceKept, kSourcePresetLinkByte, on);
}

// Source code c's preset is in byte c + 1, after the link switch.
int CDeviceRecords::SourcePreset(int code) const {
    if (!IsSourceCode(code)) return 0;
    // Byte 0 is the link switch, so code 0 reads byte 1 and code 5 reads byte 6.
    return Get(&SystemRecordBytes::deviceKept, code + 1);
}

void CDeviceRecords::SetSourcePreset(int code, int preset) {
    if (!IsSourceCode(code)) return;
    Put(&SystemRecordBytes::deviceKept, code + 1, preset);
}

int CDeviceRecords::CurrentStoredPreset() const {
    return Get(&SystemRecordBytes::presetSelect, 0);
}

void CDeviceRecords::SetCurrentStoredPreset(int preset) {
    Put(&SystemRecordBytes::presetSelect, 0, preset);
}

int CDeviceRecords::CurrentModePage() const {
    return Get(&SystemRecordBytes::pageTable, kModeCurrentPageByte);
}

void CDeviceRecords::SetCurrentModePage(int page) {
    Put(&SystemRecordBytes::pageTable, kModeCurrentPageByte, page);
}

int CDeviceRecords::ModePageWord(int page, int output) const {
    if (!IsModePage(page) || output < 0 || output >= kModePageWords) return 0;
    DeviceLockGuard lock(g_DeviceLock);
    // A page is 24 bytes and an output's word is two, so page 2, output 3 reads bytes 54 and 55.
    return GetS16(bytes_.pageTable + static_cast<int>(sizeof(ModePage)) * page + 2 * output);
}

ModePage CDeviceRecords::GetModePage(int page) const {
    ModePage bytes{};
    // An invalid page gives a zeroed page without taking the lock.
    if (!IsModePage(page)) return bytes;
    DeviceLockGuard lock(g_DeviceLock);
    const uint8_t* first = bytes_.pageTable + bytes.size() * static_cast<size_t>(page);
    std::copy(first, first + bytes.size(), bytes.begin());
    return bytes;
}

void CDeviceRecords::SetModePage(int page, const ModePage& bytes) {
    if (!IsModePage(page)) return;
    DeviceLockGuard lock(g_DeviceLock);
    std::copy(bytes.begin(), bytes.end(),
              bytes_.pageTable + bytes.size() * static_cast<size_t>(page));
}

void CDeviceRecords::SetTransferMarker(int begin, int preset) {
    DeviceLockGuard lock(g_DeviceLock);
    bytes_.transferMarker[0] = static_cast<uint8_t>(begin);
    bytes_.transferMarker[1] = static_cast<uint8_t>(preset);
}

bool CDeviceRecords::TransferMarkedUnderWay(int preset) const {
    DeviceLockGuard lock(g_DeviceLock);
    // Both bytes must match, so an end (0) or a marker for another preset is not under way;
    // kMarkerNotKnown never matches, since its begun is 0xFF.
    return bytes_.transferMarker[0] == 1 && bytes_.transferMarker[1] == preset;
}

TransferMark CDeviceRecords::Marker() const {
    DeviceLockGuard lock(g_DeviceLock);
    return {bytes_.transferMarker[0], bytes_.transferMarker[1]};
}

void CDeviceRecords::ForgetMarker() {
    DeviceLockGuard lock(g_DeviceLock);
    // The bytes after it as the device's own record has them, should a step
    // write the marker from here.
    std::fill(std::begin(bytes_.transferMarker), std::end(bytes_.transferMarker), 0);
    // The first two bytes then take 0xFF each, which leaves bytes 2 to 7 at zero.
    bytes_.transferMarker[0] = kMarkerNotKnown.begun;
    bytes_.transferMarker[1] = kMarkerNotKnown.preset;
}

bool CDeviceRecords::MarkerKnown() const {
    const TransferMark mark = Marker();
    // kMarkerNotKnown fails both tests, since 0xFF is above 1 and above the preset count.
    return mark.begun <= 1 && mark.preset <= kStoredPresetCount;
}

// ---------------------------------------------------------------------------
// Version text, status words, stored presets' names
// ---------------------------------------------------------------------------

std::array<uint8_t, kDeviceVersionSize> CDeviceRecords::VersionBytes() const {
    DeviceLockGuard lock(g_DeviceLock);
    std::array<uint8_t, kDeviceVersionSize> text{};
    std::copy(std::begin(bytes_.versionText), std::end(bytes_.versionText), text.begin());
    return text;
}

std::string CDeviceRecords::VersionText() const {
    const auto text = VersionBytes();
    return FieldToString(text.data(), text.size());
}

void CDeviceRecords::StoreVersion(const uint8_t* payload, int n) {
    // A short reply must not leave part of an older version text behind.
    const size_t k = static_cast<size_t>(std::clamp(n, 0, kDeviceVersionSize));
    DeviceLockGuard lock(g_DeviceLock);
    // With n = 5, five bytes are copied and the other seven zeroed; a negative n clears all
    // twelve.
    std::memcpy(bytes_.versionText, payload, k);
    std::memset(bytes_.versionText + k, 0, sizeof bytes_.versionText - k);
}

void CDeviceRecords::BlankVersion() {
    DeviceLockGuard lock(g_DeviceLock);
    // Fills all twelve bytes with spaces rather than zeros.
    std::memset(bytes_.versionText, ' ', sizeof bytes_.versionText);
}

DeviceStatusWords CDeviceRecords::Status() const {
    DeviceLockGuard lock(g_DeviceLock);
    DeviceStatusWords words{};
    std::copy(std::begin(bytes_.status), std::end(bytes_.status), words.begin());
    return words;
}

void CDeviceRecords::StoreStatus(const uint8_t* payload, int n) {
    // Each payload byte becomes one 32-bit word; unlike the version text, the words past k keep
    // their old values.
    const int k = std::clamp(n, 0, kDeviceStatusWords);
    DeviceLockGuard lock(g_DeviceLock);
    for (int i = 0; i < k; ++i)
        bytes_.status[i] = payload[i];
}

std::string CDeviceRecords::StoredPresetName(int n) const {
    const PresetNameField field = StoredPresetNameField(n);
    return FieldToString(field.data(), field.size());
}

PresetNameField CDeviceRecords::StoredPresetNameField(int n) const {
    PresetNameField field{};
    // An n outside 1 to kStoredPresetCount gives a field of zeros without taking the lock.
    if (!IsStoredPreset(n)) return field;
    DeviceLockGuard lock(g_DeviceLock);
    // The name lies kPresetNameOffset bytes into the block that StoredPreset(n) points at, and all
    // 16 of its bytes are copied.
    const uint8_t* name = StoredPreset(n) + kPresetNameOffset;
    std::copy(name, name + field.size(), field.begin());
    return field;
}

void CDeviceRecords::SetStoredPresetNameField(int n, const PresetNameField& field) {
    if (!IsStoredPreset(n)) return;
    DeviceLockGuard lock(g_DeviceLock);
    std::copy(field.begin(), field.end(), StoredPreset(n) + kPresetNameOffset);
}
