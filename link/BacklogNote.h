// The note of what the device has not had, kept in the program's state
// folder so that a kill, a power loss or a close that could not wait for the
// device is asked about at the next start: which transfer was cut short (or
// that the current preset has edits the device lacks), the records it
// lacks, the master's on state a cut transfer left muted, the data to send
// again (the current image, the stored presets the transfer writes, the names
// of stored presets it writes without their data, the system records the
// window keeps), and when and with which device it was made.
//
// Each running copy of the program has a note of its own: it holds a lock on
// it while it runs, so a second copy on the same state folder neither takes,
// rewrites nor removes it; the lock goes with the copy (a close, a kill, a
// power loss), and the next start takes a note whose copy has ended.
//
// The file is written whole beside its place and renamed over it, never
// through a link at its place, with the user's own mode (0600); a reader
// finds either the old note or the new one. A note that cannot be read (its
// mode, an I/O error), or is none of this program's (another program's
// file, a cut one, a link), is set aside (".bad") and said, each in its own
// words.
#pragma once

#include "model/DataDefine.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A transfer to the device, as the note and the question name it.
enum class TransferKind : uint8_t {
    None,
    PresetLoad,  // the current preset written whole (a preset file, the lock, a resend)
    SceneStore,  // the current settings stored as a stored preset (scene)
    WholeDevice, // a whole-device file: the current preset and the stored ones it holds
    Recall,      // a stored preset made current and read back
};

// How the device of a note was reached.
enum class NoteLink : uint8_t { None, Usb, Network };

// When a note was made, and with which device: devices of this kind share a
// factory address, so this tells where the data came from, not which device
// it was.
struct NoteOrigin {
    int64_t madeAt = 0; // seconds since 1970 (UTC); 0: not known
    NoteLink link = NoteLink::None;
    std::string place;   // the network module's HOST:PORT, or the USB device's path
    std::string serial;  // the USB device's serial number, where it has one
    std::string version; // the device's version text ("" before it answered)
    bool operator==(const NoteOrigin& o) const {
        return madeAt == o.madeAt && link == o.link && place == o.place && serial == o.serial &&
               version == o.version;
    }
};

using PresetNameBytes = std::array<uint8_t, kPresetNameSize>;

struct BacklogNote {
    TransferKind cut = TransferKind::None; // the transfer that did not complete
    int scene = 0;                         // its stored preset (scene store, recall)
    bool fromModel = false;                // a scene store: from the window's settings
    bool current = false;                  // the current preset must go to the device whole
    uint8_t storedSlots = 0;               // bit n: stored preset n (1..6) must be written
    std::vector<int> records;              // records the window keeps that the device lacks
    int masterOn = -1; // the master's on state a cut transfer left muted; -1: none

    // The data to send: the current image, the stored presets of storedSlots,
    // the names of stored presets the transfer writes without their data
    // (by slot), and the records the window keeps (by record number).
    std::vector<uint8_t> image;
    std::array<std::vector<uint8_t>, kStoredPresetCount> presets;
    std::map<int, PresetNameBytes> storedNames;
    std::map<int, std::vector<uint8_t>> recordBytes;
    NoteOrigin origin;

    bool operator==(const BacklogNote& o) const {
        return cut == o.cut && scene == o.scene && fromModel == o.fromModel &&
               current == o.current && storedSlots == o.storedSlots && records == o.records &&
               masterOn == o.masterOn && image == o.image && presets == o.presets &&
               storedNames == o.storedNames && recordBytes == o.recordBytes && origin == o.origin;
    }
    bool IsEmpty() const {
        return cut == TransferKind::None && !current && storedSlots == 0 && records.empty() &&
               masterOn < 0;
    }
};

// The records a note keeps the bytes of: what the window holds of the device's
// settings besides the presets.
extern const int kNoteRecords[8];

// The note's bytes and back; Decode is false for anything that is not a whole
// note of this program (and then leaves *note as it was). Notes of the
// earlier layout, without names and origin, are read too.
std::string EncodeBacklogNote(const BacklogNote& note);
bool DecodeBacklogNote(const std::string& bytes, BacklogNote* note);
// The checksum a note's last four bytes hold (little-endian): of its first n
// bytes, all before them. For notes made by hand (tests, the fuzzer).
uint32_t BacklogNoteChecksum(const std::string& bytes, size_t n);

// What reading a note found.
enum class NoteRead {
    None,       // no note there
    Taken,      // a note of this program, read whole
    SetAside,   // one that is none of this program's (another program's file, a cut one,
                // no regular file, a link): renamed ".bad"
    Unreadable, // one that is there but could not be read (its mode, an I/O error):
                // renamed ".bad" too, the reason in the system's words
};

// For tests: while one lives, every Load meets that errno (EACCES, EIO, ...)
// at that step, as if the system had said so, and goes on as it would then.
enum class NoteReadStep { Open, Read };
class NoteReadFault {
public:
    NoteReadFault(NoteReadStep step, int error);
    ~NoteReadFault();
    NoteReadFault(const NoteReadFault&) = delete;
    NoteReadFault& operator=(const NoteReadFault&) = delete;

private:
    int previous_;
};

// Where a note lies: its folder ("" keeps none) and its file. A copy of it
// goes with every request to the note's writer, whose thread touches
// nothing else of the note file.
struct NotePlace {
    std::string folder;
    std::string path;
};

// This copy's note file in a folder ("" keeps no note). Claim chooses it;
// Save writes it whole (creating the folder) as a file of mode 0600 that
// takes the place of whatever link is there; Load reads it (a note it cannot
// take is set aside: SetAside or Unreadable); Remove deletes it; each says
// why it could not in *why.
class CBacklogNoteFile {
public:
    static constexpr const char* kFileName = "unfinished-transfer";
    // Copies of the program that keep notes side by side in one folder.
    static constexpr int kPlaces = 16;

    explicit CBacklogNoteFile(std::string folder = {}) : folder_(std::move(folder)) {}
    ~CBacklogNoteFile();
    CBacklogNoteFile(const CBacklogNoteFile&) = delete;
    CBacklogNoteFile& operator=(const CBacklogNoteFile&) = delete;

    void SetFolder(std::string folder);
    const std::string& Folder() const { return folder_; }
    // The note of place k (1: kFileName, k > 1: kFileName-k).
    std::string PlacePath(int k) const;
    // This copy's note: the place it claimed, the first one before.
    std::string Path() const { return PlacePath(place_); }
    NotePlace Place() const { return {folder_, Path()}; }

    // Takes this copy's place and holds it until the object goes: a note
    // whose copy has ended, when there is one, else the first place no
    // running copy holds. False with why when none could be taken (then
    // nothing is saved).
    bool Claim(std::string* why = nullptr);
    bool Claimed() const { return lock_ >= 0; }

    bool Save(const BacklogNote& note, std::string* why = nullptr) const;
    NoteRead Load(BacklogNote* note, std::string* why = nullptr) const;
    void Remove() const;
    bool Exists() const;
    // Save and Remove of a note's bytes at a place, on any thread.
    static bool SaveAt(const NotePlace& place, const std::string& bytes, std::string* why);
    static void RemoveAt(const NotePlace& place);
    // The claimed place stays held until the process ends, whatever
    // becomes of this object: a write to it may still be under way.
    void HoldPlaceToTheEnd() { lock_ = -1; }

private:
    std::string folder_;
    int place_ = 1;
    int lock_ = -1; // the claimed place's lock, held while this copy runs
};
