// The note of what the device has not had, kept in the program's state
// folder so that a kill, a power loss or a close that could not wait for the
// device is asked about at the next start: which transfer was cut short (or
// that the current preset has edits the device lacks), the records it
// lacks, the masters cut steps left muted (each with the device it muted
// and what shows that step there), the data to send again (the current image, the stored presets
// the transfer writes, the names of stored presets it writes without their data, the system records
// the window keeps), and when and with which device it was made.
//
// This is what a note holds and its bytes, which say nothing of files: the
// note's file (where each running copy keeps its note, how it is read and
// set aside, how it is written whole) is NoteFile.h's, which uses this and
// is used by nothing here.
#pragma once

#include "model/DataDefine.h"
#include "model/DeviceView.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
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

// A step of the window's own that writes the current data with the outputs
// muted, as the question and the words of a master given back name it (its
// transfer is a preset load for the lock's reset, none for the others).
enum class WindowStep : uint8_t {
    None,
    OutputEqReset, // Reset EQ of an output
    OutputEqMode,  // an output's equaliser switched between PEQ and GEQ
    InputEqReset,  // Reset EQ of a music input
    InputEqMode,   // a music input's equaliser switched between PEQ and GEQ
    InputBypass,   // Bypass All of a music input
    LockReset,     // the preset lock's reset of the outputs
    // Not a step: how many values come before it. A new step goes above it,
    // and so is one the note's reader takes and one the tests walk.
    End,
};

// What a step was, as words name it: its transfer's kind, its stored preset
// (a store, a recall) and, for a step of the window's own, which one and on
// which channel (0-based output or music input).
struct StepName {
    TransferKind kind = TransferKind::None;
    int scene = 0;
    WindowStep window = WindowStep::None;
    int channel = 0;
    bool operator==(const StepName& o) const {
        return kind == o.kind && scene == o.scene && window == o.window && channel == o.channel;
    }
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

// The presets of a whole-device transfer: bit 0 the current preset, bit n
// stored preset n (1..6).
constexpr uint8_t kCurrentPresetBit = 1;
constexpr uint8_t kAllPresetBits = 0x7F;

// The presets a transfer of this kind marks under way while it writes them
// (record 97): bit n for preset n, 0 the current data. A preset load marks
// the current data, a scene store its stored preset, a whole-device file
// each preset it writes; nothing else marks.
uint8_t MarkedPresets(TransferKind kind, int scene, bool current, uint8_t storedSlots);

// A master a step muted (a transfer, a recall, a reset of an equaliser) and
// has not given back, because a cut ended the step first: the on state to
// give back, the device it muted (how it was reached, its version, when),
// the presets the step marks under way, and the step's course there: what
// that device held as the step began and what each of its frames changes
// (DeviceView.h), by which that device may show itself again.
//
// The on state given back is the device's own as the step began; the step's
// own end gives the window's (stepOn: a file's master, which reaches the
// device only as part of the file). A note of an earlier version (layouts 1
// to 3) kept only the window's, so the device's own is not known there
// (masterOn -1): nothing switches it on without the user's word. A step
// whose data held for its device was given up (too much was held for other
// devices), or which an earlier version did on another device at the user's
// word, is ended on its own device, where the words given with its master
// say so (owed).
//
// What its device is told with its master back, beyond the step's name,
// whatever the question (if any) said there.
enum class OwedWord : uint8_t {
    None,
    GivenUp, // its data, held for its device, was given up
    // An earlier version did its step on another device at the user's word
    // (this one does no step elsewhere: only a note of layouts 4 to 6 says so).
    DoneElsewhere,
};
struct MutedMaster {
    int masterOn = 1;               // 0 or 1: the device's, as the step began; -1: not known
    int stepOn = 1;                 // 0 or 1: what the step's own end switches it to
    NoteOrigin origin;              // the device it muted
    uint8_t marks = 0;              // MarkedPresets of the step
    StepName step;                  // the step that muted it
    OwedWord owed = OwedWord::None; // said at its device with its master
    StepCourse course;              // not known before layout 6
    // What it goes back to alone: the device's own, where not known as the
    // step's end leaves it.
    int BackTo() const { return masterOn < 0 ? stepOn : masterOn; }
    bool operator==(const MutedMaster& o) const;
};
// A set held for another device that was given up, kept until that device's
// next connection says so: the device (how reached, its version; no time)
// and the step it will not get again. Only for a device none of whose
// masters is left muted: a muted master of its own says it (OwedWord).
struct GivenUpStep {
    NoteOrigin device;
    StepName step;
    StepCourse course; // the step's on its device; not known before layout 6
    bool operator==(const GivenUpStep& o) const {
        return device == o.device && step == o.step && course == o.course;
    }
};
// How many of each the program keeps in its note: its policy, not the
// note's format (a note holds any number its bounds allow, BacklogNote.cpp,
// and a build that keeps more or fewer reads it whole). What goes past one
// of them is the oldest: a master left muted or a set held for another
// device is given up with the window's word, naming its device (see
// below), and the step given up longest ago is not told at its device.
// Masters cut steps left muted, each until given back on its device (a
// device that never comes back keeps its master off: without a bound they
// would grow the note for ever). One more gives up the oldest: the window
// says which device's master is not switched back, and the step.
constexpr size_t kMostMutedMasters = 32;
// Sets of data held for other devices: one more gives up the oldest, which
// the window says, naming its device and step (a held set is up to a whole
// device's data). Steps given up so, kept to be said at their devices.
constexpr size_t kMostHeldSets = 4;
constexpr size_t kMostGivenUp = 8;

struct BacklogNote {
    TransferKind cut = TransferKind::None; // the transfer that did not complete
    int scene = 0;                         // its stored preset (scene store, recall)
    bool fromModel = false;                // a scene store: from the window's settings
    // A step of the window's own that was cut, and its channel (for words).
    WindowStep step = WindowStep::None;
    int channel = 0;
    // The current preset must go to the device whole: because the cut
    // transfer writes it (a preset load, a whole-device file) or because it
    // has edits the device lacks (edits: made by the user, also after a cut
    // transfer, so that a resend names the data "Custom" as on a link).
    bool current = false;
    bool edits = false;
    // The cut transfer writes the window's master record (a file's, which
    // holds one); every other step changes only the on byte of the device's own.
    bool master = false;
    uint8_t storedSlots = 0;  // bit n: stored preset n (1..6) must be written
    std::vector<int> records; // records the window keeps that the device lacks
    // Masters cut steps left muted, each until given back on its device.
    std::vector<MutedMaster> muted;

    // The data to send: the current image, the stored presets of storedSlots,
    // the names of stored presets the transfer writes without their data
    // (by slot), and the records the window keeps (by record number).
    std::vector<uint8_t> image;
    std::array<std::vector<uint8_t>, kStoredPresetCount> presets;
    std::map<int, PresetNameBytes> storedNames;
    std::map<int, std::vector<uint8_t>> recordBytes;
    NoteOrigin origin;
    // The cut step's course on the device it was cut on (DeviceView.h): what
    // that device held as the step began and what each of its frames
    // changes there; not known before layout 6, or where the link did not
    // know the device yet.
    StepCourse course;
    // The user's edits, field by field: bit i of editMask for byte i of the
    // current image, and of each record's mask for that record's bytes,
    // where a field the user changed lies (empty: not known, a note of an
    // earlier layout: the current preset goes whole).
    std::vector<uint8_t> editMask;
    std::map<int, std::vector<uint8_t>> recordMasks;
    // What was left for other devices (each its own origin's), kept whole
    // while another device was connected: each goes back to the window,
    // and is asked about, at its own device's next connection. None holds
    // sets or masters of its own.
    std::vector<BacklogNote> held;
    // Steps whose sets held for their devices were given up, each to be
    // said at its device's next connection (oldest first).
    std::vector<GivenUpStep> givenUp;

    // Equal in every field (NoteDifference names the first that is not).
    bool operator==(const BacklogNote& o) const;
    // Nothing to send, no master to give back, nothing held or to say.
    bool IsEmpty() const {
        return cut == TransferKind::None && !current && storedSlots == 0 && records.empty() &&
               muted.empty() && held.empty() && givenUp.empty();
    }
};

// The first field in which two notes differ, named (with the first byte
// that differs in the data), or "" when they are equal: the one list of a
// note's fields that equality and the tests compare.
std::string NoteDifference(const BacklogNote& got, const BacklogNote& want);
// The same for one muted master: its equality is this list's.
std::string MutedMasterDifference(const MutedMaster& got, const MutedMaster& want);

// What the start found of an earlier run's note.
struct NoteOfLastRun {
    bool shown = false; // its data is the window's: show it
    std::string said;   // a note set aside, no place for one: lines to say once
};

// Whether a cut step sends the current preset itself (a preset load, a
// whole-device file, a step of the window's own, which writes the current
// data): with any other, a note's current preset goes because of the user's
// edits.
bool SendsCurrentItself(TransferKind kind, WindowStep step);

// The records a note names as ones the device lacks: the settings besides
// the presets that the user changes and a closing link may leave undelivered.
extern const int kLackedRecords[7];
bool IsLackedRecord(int record);
// The records a note keeps the bytes of: those, and the number of the stored
// preset that is current (52), which only the program's transfers and the
// poller's rename set, each with the frames it goes with, so it is never
// lacked alone.
extern const int kNoteRecords[8];

// The note's bytes and back; Decode is false for anything that is not a whole
// note of this program (and then leaves *note as it was), also for a note
// whose fields say what the program never writes (a transfer without the
// data it sends, a stored preset out of range, a record twice or out of its
// range). Notes of the earlier layouts are read too: without names and
// origin (1), with one muted master, of the note's own device (1 and 2),
// without the steps' names, the masters' own ends and held sets (1 to 3:
// the master they kept is the step's own end, the device's own is not
// known), without the mark of edits after a cut transfer and the steps
// given up (1 to 4: edits are what the cut transfer does not write). Its
// lists hold as many as its bounds allow, whatever the program keeps.
// A whole note is at most so long: its format's bound, which a reader
// never reads past.
constexpr size_t kLongestNote = 1024 * 1024;
std::string EncodeBacklogNote(const BacklogNote& note);
bool DecodeBacklogNote(const std::string& bytes, BacklogNote* note);
// The checksum a note's last four bytes hold (little-endian): of its first n
// bytes, all before them. For notes made by hand (tests, the fuzzer).
uint32_t BacklogNoteChecksum(const std::string& bytes, size_t n);
