// The note of what the device has not had, kept in the program's state
// folder so that a kill, a power loss or a close that could not wait for the
// device is asked about at the next start: which transfer was cut short (or
// that the current preset has edits the device lacks), the records it
// lacks, the master's on state a cut transfer left muted, and the data to
// send again: the current image, the stored presets the transfer writes and
// the system records the window keeps.
//
// The file is written whole beside its place and renamed over it, so a
// reader finds either the old note or the new one; a note that does not read
// back whole (another program's file, a cut one) is refused and set aside.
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

struct BacklogNote {
    TransferKind cut = TransferKind::None; // the transfer that did not complete
    int scene = 0;                         // its stored preset (scene store, recall)
    bool fromModel = false;                // a scene store: from the window's settings
    bool current = false;                  // the current preset must go to the device whole
    uint8_t storedSlots = 0;               // bit n: stored preset n (1..6) must be written
    std::vector<int> records;              // records the window keeps that the device lacks
    int masterOn = -1; // the master's on state a cut transfer left muted; -1: none

    // The data to send: the current image, the stored presets of storedSlots,
    // and the records the window keeps (by record number).
    std::vector<uint8_t> image;
    std::array<std::vector<uint8_t>, kStoredPresetCount> presets;
    std::map<int, std::vector<uint8_t>> recordBytes;

    bool IsEmpty() const {
        return cut == TransferKind::None && !current && storedSlots == 0 && records.empty() &&
               masterOn < 0;
    }
};

// The records a note keeps the bytes of: what the window holds of the device's
// settings besides the presets.
extern const int kNoteRecords[8];

// The note's bytes and back; Decode is false for anything that is not a whole
// note of this program (and then leaves *note as it was).
std::string EncodeBacklogNote(const BacklogNote& note);
bool DecodeBacklogNote(const std::string& bytes, BacklogNote* note);

// The note's file in a folder ("" keeps no note). Save writes it whole
// (creating the folder) as a file of mode 0600 that takes the place of
// whatever link is there, and says why it could not in *why; Load reads it:
// false when there is none, when it is no regular file (said in *why), or
// when it does not read back whole, which is then renamed aside (".bad")
// and said in *why; Remove deletes it.
class CBacklogNoteFile {
public:
    static constexpr const char* kFileName = "unfinished-transfer";

    explicit CBacklogNoteFile(std::string folder = {}) : folder_(std::move(folder)) {}
    void SetFolder(std::string folder) { folder_ = std::move(folder); }
    const std::string& Folder() const { return folder_; }
    std::string Path() const;

    bool Save(const BacklogNote& note, std::string* why = nullptr) const;
    bool Load(BacklogNote* note, std::string* why = nullptr) const;
    void Remove() const;
    bool Exists() const;

private:
    std::string folder_;
};
