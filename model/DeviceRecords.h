// The device's system records, its version text and status words, and the
// stored presets' names, in one object guarded by g_DeviceLock.
//
// The link worker stores the device's replies here while the UI thread reads
// and edits, so every named accessor takes the lock itself (it is
// re-entrant): a reader gets a value or a copy, a writer changes the record
// under the lock. The records' bytes are handed out to read alone: Bytes()
// is a const view (for the frame builders), Record() and CopyRecord() copies.
//
// The master record (5: its level, its switch, the input lock, the gate) is
// kept apart from the others: its bytes lie in storage of
// model/DeviceRecords.cpp's own, which no other file can name, and a reader
// gets a copy of them, never their address (Master(), Record(),
// CopyRecord()). Its writers here are private and name one friend, its
// owner in link/ (CMasterOwner, link/MasterOwner.h), whose doors take keys
// only their users make and nobody copies or casts into being; StoreRecord
// refuses the master (said on stderr, nothing written) and takes no bare
// number; the start-up defaults (InitParamModel) leave it, and it begins as
// kStartUpMaster. So a write of the master outside its owner does not
// compile, by whatever road these records offer: a writer's name; the view
// Bytes(), which is const and holds no master (a memset or a memcpy over it
// does not compile, its const cast away finds no master); a const_cast of
// what a reader hands out (a value: nothing behind it). The compiler does not see a class of the
// owner's or a key user's name defined in another file (a breach of the
// one-definition rule: tools/checks/check-code's owner-names refuses one),
// nor a pointer made to run past an object of its own (nothing handed out
// here leads to the master's storage).
#pragma once

#include "model/DeviceLock.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Record numbers (the system sub-types) the program reads or writes.
enum SystemRecord : int {
    kRecordPresetName = 0,      // the name field of the current data or of a stored preset
    kRecordSources = 2,         // active source, source volumes
    kRecordStatus = 3,          // the device's status report (read only)
    kRecordVersion = 4,         // the device's version text (read only)
    kRecordMaster = 5,          // master volume, input lock, master on
    kRecordOutputMapA = 6,      // output map, outputs 0..7
    kRecordOutputMapB = 7,      // output map, outputs 8..11
    kRecordSourceSetup = 8,     // power-on source, bridge mode, second source, noise gate
    kRecordDeviceKept = 9,      // source-linked presets
    kRecordPresetSelect = 52,   // stored preset whose data is current
    kRecordPageTable = 64,      // page table and current page
    kRecordLongCommand = 65,    // no data: the network module's reset, answered late
    kRecordFactoryReset = 96,   // no data
    kRecordTransferMarker = 97, // begin or end of a preset transfer
    kRecordResync = 98,         // asks the device to deliver the current data again
    kRecordDeviceInfo = 204,    // the quick-connect read
};

// Bytes of the records with a meaning of their own.
constexpr int kSourceActiveByte = 0;      // sources: the active input source
constexpr int kSourceVolumeFirstByte = 2; // sources: the volume of source code 0, then 1..5
constexpr int kMasterNoiseGateByte = 3;   // master: the noise gate
constexpr int kMasterInputLockByte = 4;   // master: the input lock
constexpr int kMasterOnByte = 6;          // master: the master is on
constexpr int kPowerOnSourceByte = 1;     // source setup
constexpr int kBridgeModeByte = 2;        // source setup: 0 stereo, 1 bridge
constexpr int kSecondSourceByte = 4;      // source setup: the mix source, 6 for none
constexpr int kNoiseLevelByte = 5;        // source setup: the noise gate's level
constexpr int kNoiseAttenuationByte = 6;  // source setup: the noise gate's attenuation
constexpr int kNoiseTimeByte = 7;         // source setup: the noise gate's time
constexpr int kSourcePresetLinkByte = 0;  // device kept: source-linked presets on
constexpr int kModePageWords = 12;        // page table: one word per output
constexpr int kModePageCount = 4;
constexpr int kModeCurrentPageByte = 96; // page table: the current page

constexpr int kDeviceStatusWords = 50;
constexpr int kStatusMasterOnWord = 14; // status: the master is on
constexpr int kDeviceVersionSize = 12;
constexpr int kOutputMapSize = 12;

// The master record whole, as a document, a preset file, the note or the
// device's reply holds it.
using MasterRecord = std::array<uint8_t, 8>;

// The master record as the program starts with it: 0 dB (60), gate 55, no
// input lock, on.
constexpr MasterRecord kStartUpMaster = {60, 0, 0, 55, 0, 0, 1, 0};

// The master record as a document or a preset file holds it (none when the
// file held none), handed by their readers (files/LumaraDoc.h,
// files/PresetJson.h) to the session's one door for it
// (ITransferCommands::TakeFileMaster), which loads it through the master's
// owner. Only those readers make one; no one copies it (the copy constructor
// is private) nor makes it from bytes (not trivially copyable: no bit cast),
// so that door takes what a file held and nothing else: it is passed on as
// the reader returns it.
class FileMaster final {
public:
    std::optional<MasterRecord> Bytes() const { return bytes_; }

private:
    friend class CLumaraDoc;
    friend class CPresetJson;
    explicit FileMaster(const std::optional<MasterRecord>& bytes) : bytes_(bytes) {}
    FileMaster(const FileMaster& other) : bytes_(other.bytes_) {}
    FileMaster& operator=(const FileMaster&) = delete;

    std::optional<MasterRecord> bytes_;
};

// The records' bytes as the frames carry them, but the master's (kept apart,
// above).
struct SystemRecordBytes {
    uint8_t sources[8];        // record 2
    uint8_t outputMapA[8];     // record 6
    uint8_t outputMapB[8];     // record 7
    uint8_t sourceSetup[8];    // record 8
    uint8_t deviceKept[8];     // record 9: the device's own layout, sent back as stored
    uint8_t presetSelect[8];   // record 52 (byte 0)
    uint8_t pageTable[98];     // record 64
    uint8_t transferMarker[8]; // record 97
    uint8_t versionText[kDeviceVersionSize];
    int32_t status[kDeviceStatusWords];
};

// The device's transfer marker (record 97): a preset's transfer begun (1) or
// ended (0), and which preset (0 the current data, 1..6 a stored one).
struct TransferMark {
    uint8_t begun = 0;
    uint8_t preset = 0;
    bool operator==(const TransferMark& o) const { return begun == o.begun && preset == o.preset; }
};
// What a marker not known holds.
constexpr TransferMark kMarkerNotKnown{0xFF, 0xFF};

using DeviceStatusWords = std::array<int32_t, kDeviceStatusWords>;
using OutputMap = std::array<uint8_t, kOutputMapSize>;
using ModePage = std::array<uint8_t, 2 * kModePageWords>;
using PresetNameField = std::array<uint8_t, 16>;

// One object, g_DeviceRecords: the master's storage is its file's (above).
class CDeviceRecords {
public:
    CDeviceRecords() = default;
    CDeviceRecords(const CDeviceRecords&) = delete;
    CDeviceRecords& operator=(const CDeviceRecords&) = delete;

    // The bytes of every record but the master's, to read: for the frame
    // builders.
    const SystemRecordBytes& Bytes() const REQUIRES(g_DeviceLock) { return bytes_; }
    // A copy of a record with data of its own (2, 5..9, 52, 64, 97), the
    // master's too; empty for any other number.
    std::vector<uint8_t> Record(int record) const;

    // Whole records, for the documents, the preset files, the note and the
    // device's replies: a copy of n bytes from the start of the record, and
    // a write of n bytes there (never past its end). The record is named
    // (SystemRecord), never a bare number; the master's is refused (said on
    // stderr, nothing written): only its owner writes it (below).
    void CopyRecord(int record, uint8_t* out, size_t n) const;
    void StoreRecord(SystemRecord record, const uint8_t* bytes, size_t n);

    // Every record but the master's as the program starts (InitParamModel):
    // the master is its owner's, and begins as kStartUpMaster.
    void TakeStartUpDefaults();

    // Sources (record 2). Source volumes are kept per source code 0..5.
    int ActiveSource() const;
    void SetActiveSource(int code);
    int SourceVolume(int code) const;
    void SetSourceVolume(int code, int volume);

    // Master (record 5), to read: its writers are its owner's (below).
    int MasterVolume() const; // the signed 16-bit word of bytes 0 and 1
    int NoiseGate() const;
    int InputLock() const;
    int MasterOn() const;
    MasterRecord Master() const;

    // Output map (records 6 and 7): the speaker type of each output.
    int OutputType(int output) const;
    void SetOutputType(int output, int type);
    OutputMap GetOutputMap() const;
    void SetOutputMap(const OutputMap& types);

    // Source setup (record 8).
    int PowerOnSource() const;
    void SetPowerOnSource(int code);
    int BridgeMode() const;
    void SetBridgeMode(int bridge);
    int SecondSource() const;
    void SetSecondSource(int code);
    int NoiseLevel() const;
    int NoiseAttenuation() const;
    int NoiseTime() const;
    void SetNoiseLevel(int value);
    void SetNoiseAttenuation(int value);
    void SetNoiseTime(int value);

    // Source-linked presets (record 9): on or off, and the stored preset
    // (0 none, 1..6) of each source code 0..5.
    int SourcePresetLink() const;
    void SetSourcePresetLink(int on);
    int SourcePreset(int code) const;
    void SetSourcePreset(int code, int preset);

    // The stored preset (1..6) whose data is current, 0 for none (record 52).
    int CurrentStoredPreset() const;
    void SetCurrentStoredPreset(int preset);

    // Page table (record 64): four pages of twelve words, and the current page.
    int CurrentModePage() const;
    void SetCurrentModePage(int page);
    int ModePageWord(int page, int output) const; // signed 16-bit
    ModePage GetModePage(int page) const;
    void SetModePage(int page, const ModePage& bytes);

    // Transfer marker (record 97): begin (1) or end (0) of a preset's transfer.
    void SetTransferMarker(int begin, int preset);
    // A preset's transfer is under way (begun, not ended) by the marker.
    bool TransferMarkedUnderWay(int preset) const;
    TransferMark Marker() const;
    // The device did not answer the marker's read with a whole record: the
    // marker is not known (kMarkerNotKnown, which no transfer writes and
    // which shows no step), whatever the records held before, until a whole
    // record or a write of the marker sets it.
    void ForgetMarker();
    // The marker holds what a transfer writes (begun 0 or 1, preset 0..6).
    bool MarkerKnown() const;

    // The device's version text (record 4).
    std::array<uint8_t, kDeviceVersionSize> VersionBytes() const;
    std::string VersionText() const;                  // as a text field: trimmed, UTF-8
    void StoreVersion(const uint8_t* payload, int n); // at most n bytes, the rest zero
    void BlankVersion();

    // The device's status report (record 3), one word per status byte.
    DeviceStatusWords Status() const;
    void StoreStatus(const uint8_t* payload, int n);

    // The names of the six stored presets (n 1..6), kept in their blocks.
    std::string StoredPresetName(int n) const;
    PresetNameField StoredPresetNameField(int n) const;
    void SetStoredPresetNameField(int n, const PresetNameField& field);

private:
    // The master's writers: its owner's in link/, which opens them to the
    // user's own master, a step's mute and return, the device's replies and
    // reports, the note put back, and a document's or a file's master
    // (link/MasterOwner.h). Each takes the lock itself.
    friend class CMasterOwner;
    void SetMasterVolume(int volume);
    void SetNoiseGate(int value);
    void SetInputLock(int value);
    void SetMasterOn(int on);
    // n bytes from the record's start (never past its end).
    void StoreMasterRecord(const uint8_t* bytes, size_t n);

    // A record's storage (the master's among them) and its length; null for
    // a number without data.
    uint8_t* Storage(int record, size_t* size) REQUIRES(g_DeviceLock);
    const uint8_t* Storage(int record, size_t* size) const REQUIRES(g_DeviceLock);
    // One byte of a record of the view, read or written under the lock.
    template <size_t N> using Field = uint8_t (SystemRecordBytes::*)[N];
    template <size_t N> int Get(Field<N> record, int byte) const;
    template <size_t N> void Put(Field<N> record, int byte, int value);

    SystemRecordBytes bytes_ GUARDED_BY(g_DeviceLock) = {};
};

// The device's system records: the worker stores the replies into them while
// the UI thread reads and edits them.
extern CDeviceRecords g_DeviceRecords; // its bytes are GUARDED_BY(g_DeviceLock)
