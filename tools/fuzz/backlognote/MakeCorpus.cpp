// Writes the note fuzzer's seed corpus, in its input form (NoteInput.h):
// notes the program's own encoder writes, of every kind of transfer, with
// and without stored names and origin, with masters left muted on several
// devices and devices answered, steps named, a set held for another device,
// edits after a cut load and steps given up, one of the first layout, and
// broken ones, each past the checksum but one, and the fullest note of the
// layout. (Notes of layouts 3 and 4, written by the versions before, stay in
// the corpus as they were written.)
//   make_backlognote_corpus FOLDER
#include "link/BacklogNote.h"
#include "model/DataDefine.h"
#include "model/DeviceRecords.h"
#include "tools/fuzz/backlognote/NoteInput.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr size_t kMagicSize = 20; // "LUMARA-UNFINISHED 5\n"
// The first layout's tail that later layouts add to a note without muted
// masters: the names' count, the origin's time, link and three empty texts;
// the muted masters' and the devices' counts; the cut step of the window and
// its channel, and the held sets' count; the mark of edits and the count of
// steps given up; whether the cut writes the window's master, a held set's
// start answered, an empty course, no fields of edits and no records' fields.
constexpr size_t kLaterTail = 1 + 8 + 1 + 3 + 1 + 1 + 2 + 1 + 1 + 1 + 1 + 1 + 6 + 2 + 1;
constexpr size_t kMasterByte = kMagicSize + 5;

MutedMaster Muted(int on, NoteOrigin origin, uint8_t marks) {
    MutedMaster m;
    m.masterOn = on;
    m.origin = std::move(origin);
    m.marks = marks;
    return m;
}

// A course as a step's draws one: what its device held as it began (its
// current data and stored names known, its marker not read), a load's
// marker, then an output block and a name.
StepCourse Course() {
    StepCourse c;
    c.start.known = (1u << kViewMarker) - 1;
    for (int r = 0; r < kViewRegions; ++r)
        c.start.hash[static_cast<size_t>(r)] = 0x9E3779B97F4A7C15ull * static_cast<unsigned>(r + 1);
    c.changes = {{{kViewMarker, true, 0x1001}},
                 {{kViewOutput + 2, true, 0x2002}},
                 {{kViewName, true, 0x3003}, {kViewPresetSelect, true, 0x4004}}};
    return c;
}

std::vector<uint8_t> Pattern(size_t n, unsigned seed) {
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(i * seed + seed);
    return b;
}

PresetNameBytes Name(const char* text) {
    PresetNameBytes name{};
    for (size_t i = 0; text[i] && i < name.size(); ++i)
        name[i] = static_cast<uint8_t>(text[i]);
    return name;
}

// A note's bytes without its checksum.
std::string Body(const std::string& note) {
    return note.substr(0, note.size() - 4);
}

// Bytes the fuzzer puts a checksum after.
std::string Sealed(const std::string& body) {
    return std::string(1, static_cast<char>(notefuzz::kSealed)) + body;
}

std::string AsIs(const std::string& file) {
    return std::string(1, '\0') + file;
}

// What every note the program writes carries: the window's current data
// and the records it keeps, in their factory form.
BacklogNote WithTheWindowsData() {
    BacklogNote n;
    n.image = Pattern(kParamBlockSize, 7);
    n.recordBytes[kRecordSources] = {1, 0, 60, 60, 60, 60, 60, 60};
    n.recordBytes[kRecordMaster] = {60, 0, 0, 55, 0, 0, 1, 0};
    n.recordBytes[kRecordOutputMapA] = {6, 12, 15, 18, 0, 0, 0, 0};
    n.recordBytes[kRecordOutputMapB] = {22, 23, 0, 0, 0, 0, 0, 0};
    n.recordBytes[kRecordSourceSetup] = {0, 1, 0, 0, 6, 0, 0, 2};
    n.recordBytes[kRecordDeviceKept] = {0x5A, 0, 0, 0, 0, 0, 0, 0};
    n.recordBytes[kRecordPresetSelect] = std::vector<uint8_t>(8, 0);
    std::vector<uint8_t> pages = Pattern(98, 29);
    pages[kModeCurrentPageByte] = 2;
    n.recordBytes[kRecordPageTable] = pages;
    return n;
}

BacklogNote PresetLoad() {
    BacklogNote n = WithTheWindowsData();
    n.cut = TransferKind::PresetLoad;
    n.current = true;
    n.records = {kRecordMaster, kRecordSources};
    n.origin = {1797067800, NoteLink::Network, "127.0.0.1:8899", "", "VELK-FV1.00"};
    n.master = true;
    n.muted = {Muted(1, n.origin, 1)};
    n.muted[0].course = Course();
    n.course = Course();
    return n;
}

BacklogNote SceneStore() {
    BacklogNote n = WithTheWindowsData();
    n.cut = TransferKind::SceneStore;
    n.scene = 3;
    n.fromModel = true;
    // The stored preset's name, which only the note knows at the next start.
    n.storedNames[3] = Name("Evening");
    n.origin = {1797067800, NoteLink::Usb, "/dev/hidraw3", "0483A1", "VELK-FV1.00"};
    return n;
}

BacklogNote WholeDevice() {
    BacklogNote n = WithTheWindowsData();
    n.cut = TransferKind::WholeDevice;
    n.current = true;
    n.storedSlots = 1u << 2 | 1u << 5;
    n.presets[1] = Pattern(kParamBlockSize, 17);
    n.presets[4] = Pattern(kParamBlockSize, 19);
    for (int r : kLackedRecords)
        n.records.push_back(r);
    n.origin = {1797067800, NoteLink::Network, "127.0.0.1:8899", "", "VELK-FV1.00"};
    n.muted = {Muted(0, n.origin, 0x25)};
    return n;
}

// A recall cut on one device, then a reset cut on another: two masters
// left muted.
BacklogNote TwoMuted() {
    BacklogNote n = WithTheWindowsData();
    n.muted = {Muted(1, {1797067800, NoteLink::Usb, "/dev/hidraw3", "0483A1", "VELK-FV1.00"}, 0),
               Muted(1, {1797067900, NoteLink::Network, "127.0.0.1:8899", "", "VELK-WV2.00"}, 0)};
    return n;
}

// A reset of an output's equaliser cut on one device after a file had put
// its master on (the device's own was off), and a whole-device load cut on
// another, held for it while a third device was answered NO; the first
// step's data went to a further device at the user's word.
BacklogNote StepsNamedAndHeld() {
    BacklogNote n = WithTheWindowsData();
    n.current = true;
    n.edits = true; // a step of the window's own writes the current data as the user's
    n.step = WindowStep::OutputEqReset;
    n.channel = 3;
    n.origin = {1797067800, NoteLink::Usb, "/dev/hidraw3", "0483A1", "VELK-FV1.00"};
    MutedMaster m = Muted(0, n.origin, 0);
    m.stepOn = 1;
    m.step = {TransferKind::None, 0, WindowStep::OutputEqReset, 3};
    m.owed = OwedWord::DoneElsewhere;
    MutedMaster recall = Muted(1, n.origin, 0);
    recall.step = {TransferKind::Recall, 4, WindowStep::None, 0};
    n.muted = {m, recall};
    BacklogNote held = WholeDevice();
    held.muted.clear();
    held.origin = {1797067700, NoteLink::Network, "127.0.0.1:8899", "", "VELK-WV2.00"};
    n.held = {held};
    return n;
}

// A preset load cut on one device and edited after a restart; a whole-device
// load held for a second device given up with the master it left muted
// there, and a store held for a third given up without one; a master taken
// from a note of an earlier version (the device's own not known).
BacklogNote EditedAndGivenUp() {
    BacklogNote n = PresetLoad();
    n.edits = true;
    n.muted[0].masterOn = -1;
    MutedMaster whole =
        Muted(1, {1797067700, NoteLink::Usb, "/dev/hidraw3", "0483A1", "VELK-FV1.00"}, 0x25);
    whole.step = {TransferKind::WholeDevice, 0, WindowStep::None, 0};
    whole.owed = OwedWord::GivenUp;
    n.muted.push_back(whole);
    n.givenUp = {{{0, NoteLink::Network, "192.0.2.20:8899", "", "VELK-WV2.00"},
                  {TransferKind::SceneStore, 3, WindowStep::None, 0},
                  Course()}};
    return n;
}

// As much as the program kept of each when this layout was new: four sets
// held for other devices (each a whole-device load), eight masters left
// muted and eight steps given up, each of a
// device of its own. Counts of the note, not of this build's policy: a
// build that keeps more or fewer must still read it.
BacklogNote MostKept() {
    BacklogNote n = EditedAndGivenUp();
    n.muted.clear();
    n.givenUp.clear();
    const auto module = [](unsigned k) {
        return NoteOrigin{0, NoteLink::Network, "192.0.2." + std::to_string(k) + ":8899", "",
                          "VELK-WV2.00"};
    };
    for (unsigned k = 1; k <= 4; ++k) {
        BacklogNote held = WholeDevice();
        held.muted.clear();
        held.origin = module(k);
        held.origin.madeAt = 1797067000 + k;
        n.held.push_back(held);
    }
    for (unsigned k = 1; k <= 8; ++k) {
        NoteOrigin at = module(10 + k);
        at.madeAt = 1797068000 + k;
        MutedMaster m = Muted(k % 2, at, 0);
        m.step = {TransferKind::None, 0, WindowStep::OutputEqReset, static_cast<int>(k)};
        n.muted.push_back(m);
    }
    for (unsigned k = 1; k <= 8; ++k)
        n.givenUp.push_back(
            {module(40 + k), {TransferKind::SceneStore, 3, WindowStep::None, 0}, StepCourse{}});
    return n;
}

// Without names and origin: the shape of a note of the first layout.
BacklogNote Recall() {
    BacklogNote n = WithTheWindowsData();
    n.cut = TransferKind::Recall;
    n.scene = 2;
    return n;
}

// No transfer cut: the current preset has edits the device lacks.
BacklogNote EditsOnly() {
    BacklogNote n = WithTheWindowsData();
    n.current = true;
    n.edits = true;
    // Output 1's first band's gain, and the master's volume.
    n.editMask.assign((kParamBlockSize + 7) / 8, 0);
    n.editMask[(kOutputBlockOffset + 2) / 8] = 0x0C;
    n.records = {kRecordMaster};
    n.recordMasks[kRecordMaster] = {0x03};
    return n;
}

// The note in the first layout, without its checksum: no names, origin,
// muted masters and devices after the records (a note that has none), and
// its one master, muted, in its own byte.
std::string EarlierLayout(const BacklogNote& n, int masterOn) {
    std::string body = Body(EncodeBacklogNote(n));
    body.resize(body.size() - kLaterTail);
    body.replace(0, kMagicSize, "LUMARA-UNFINISHED 1\n");
    body[kMasterByte] = static_cast<char>(masterOn);
    return body;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string load = Body(EncodeBacklogNote(PresetLoad()));
    BacklogNote recallMuted = Recall();
    recallMuted.muted = {Muted(1, {1797067800, NoteLink::Network, "127.0.0.1:8899", "", ""}, 0)};
    const std::string recall = EncodeBacklogNote(recallMuted);
    std::string badKind = Sealed(load);
    badKind[1 + kMagicSize] = 5; // past the last kind of transfer
    // The slot byte before the scene store's name, past the last slot.
    std::string badSlot = Sealed(Body(EncodeBacklogNote(SceneStore())));
    badSlot[badSlot.find("Evening") - 1] = 7;
    // Past their checksums, notes the program's writer never writes.
    BacklogNote noImage = PresetLoad();
    noImage.image.clear();
    BacklogNote sceneZero = SceneStore();
    sceneZero.scene = 0;
    sceneZero.storedNames.clear();
    BacklogNote masterOff = PresetLoad();
    masterOff.recordBytes[kRecordMaster][kMasterOnByte] = 0xFF;
    BacklogNote mutedNowhere = TwoMuted();
    mutedNowhere.muted[1].origin.serial = "a network module has none";
    BacklogNote mutedTwo = TwoMuted();
    mutedTwo.muted[0].masterOn = 2;
    BacklogNote twice = PresetLoad();
    twice.records = {kRecordMaster, kRecordMaster};
    BacklogNote heldMuted = StepsNamedAndHeld();
    heldMuted.held[0].muted = {Muted(1, heldMuted.held[0].origin, 0)};
    BacklogNote stepOfNoChannel = StepsNamedAndHeld();
    stepOfNoChannel.channel = kOutputCount;
    BacklogNote editsWithout = EditedAndGivenUp();
    editsWithout.cut = TransferKind::None;
    editsWithout.current = false;
    editsWithout.records = {kRecordMaster};
    editsWithout.muted.clear();
    BacklogNote givenUpNowhere = EditedAndGivenUp();
    givenUpNowhere.givenUp[0].device = {};
    std::string changed = AsIs(EncodeBacklogNote(SceneStore()));
    changed[changed.size() / 2] ^= 0x40;

    const std::vector<std::pair<const char*, std::string>> seeds = {
        {"valid-preset-load", Sealed(load)},
        {"valid-scene-store", Sealed(Body(EncodeBacklogNote(SceneStore())))},
        {"valid-whole-device", Sealed(Body(EncodeBacklogNote(WholeDevice())))},
        {"valid-recall", Sealed(Body(recall))},
        {"valid-edits-only", Sealed(Body(EncodeBacklogNote(EditsOnly())))},
        {"valid-two-muted", Sealed(Body(EncodeBacklogNote(TwoMuted())))},
        {"valid-steps-named-and-held", Sealed(Body(EncodeBacklogNote(StepsNamedAndHeld())))},
        {"valid-edited-and-given-up", Sealed(Body(EncodeBacklogNote(EditedAndGivenUp())))},
        {"valid-most-kept", Sealed(Body(EncodeBacklogNote(MostKept())))},
        {"valid-earlier-layout", Sealed(EarlierLayout(Recall(), 1))},
        {"valid-as-written", AsIs(recall)},
        {"broken-cut-short", Sealed(load.substr(0, load.size() / 2))},
        {"broken-kind", badKind},
        {"broken-name-slot", badSlot},
        {"broken-without-image", Sealed(Body(EncodeBacklogNote(noImage)))},
        {"broken-scene-zero", Sealed(Body(EncodeBacklogNote(sceneZero)))},
        {"broken-master-out-of-range", Sealed(Body(EncodeBacklogNote(masterOff)))},
        {"broken-muted-origin", Sealed(Body(EncodeBacklogNote(mutedNowhere)))},
        {"broken-muted-master-two", Sealed(Body(EncodeBacklogNote(mutedTwo)))},
        {"broken-record-twice", Sealed(Body(EncodeBacklogNote(twice)))},
        {"broken-held-with-master", Sealed(Body(EncodeBacklogNote(heldMuted)))},
        {"broken-step-channel", Sealed(Body(EncodeBacklogNote(stepOfNoChannel)))},
        {"broken-edits-without-current", Sealed(Body(EncodeBacklogNote(editsWithout)))},
        {"broken-given-up-nowhere", Sealed(Body(EncodeBacklogNote(givenUpNowhere)))},
        {"broken-trailing-byte", Sealed(Body(recall) + '\0')},
        {"broken-checksum", changed},
        {"broken-other-file", AsIs("[General]\nx=1\n")},
        {"broken-empty", ""},
    };
    for (const auto& [name, bytes] : seeds) {
        const std::string path = std::string(argv[1]) + "/" + name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
        if (!out) {
            std::fprintf(stderr, "%s: cannot write\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
