// Writes the note fuzzer's seed corpus, in its input form (NoteInput.h):
// notes the program's own encoder writes, of every kind of transfer, with
// and without stored names and origin, one of the earlier layout, and
// broken ones, each past the checksum but one.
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

constexpr size_t kMagicSize = 20; // "LUMARA-UNFINISHED 2\n"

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

BacklogNote PresetLoad() {
    BacklogNote n;
    n.cut = TransferKind::PresetLoad;
    n.current = true;
    n.masterOn = 1;
    n.image = Pattern(kParamBlockSize, 7);
    n.records = {kRecordMaster, kRecordSources};
    n.recordBytes[kRecordMaster] = Pattern(8, 3);
    n.recordBytes[kRecordSources] = Pattern(8, 5);
    n.origin = {1797067800, NoteLink::Network, "127.0.0.1:8899", "", "VELK-FV1.00"};
    return n;
}

BacklogNote SceneStore() {
    BacklogNote n;
    n.cut = TransferKind::SceneStore;
    n.scene = 3;
    n.fromModel = true;
    n.storedSlots = 1u << 3;
    n.presets[2] = Pattern(kParamBlockSize, 11);
    n.storedNames[3] = Name("Evening");
    n.origin = {1797067800, NoteLink::Usb, "/dev/hidraw3", "0483A1", "VELK-FV1.00"};
    return n;
}

BacklogNote WholeDevice() {
    BacklogNote n;
    n.cut = TransferKind::WholeDevice;
    n.current = true;
    n.masterOn = 0;
    n.image = Pattern(kParamBlockSize, 13);
    n.storedSlots = 1u << 2 | 1u << 5;
    n.presets[1] = Pattern(kParamBlockSize, 17);
    n.presets[4] = Pattern(kParamBlockSize, 19);
    // Stored presets the file writes without their data: their names.
    n.storedNames[1] = Name("Road");
    n.storedNames[4] = Name("Bass");
    n.storedNames[6] = Name("Quiet");
    for (int r : kNoteRecords)
        n.records.push_back(r);
    n.recordBytes[kRecordOutputMapA] = Pattern(16, 23);
    n.recordBytes[kRecordPageTable] = Pattern(98, 29);
    n.origin = {1797067800, NoteLink::Network, "127.0.0.1:8899", "", "VELK-FV1.00"};
    return n;
}

// Without names and origin: the shape of a note of the earlier layout.
BacklogNote Recall() {
    BacklogNote n;
    n.cut = TransferKind::Recall;
    n.scene = 2;
    n.masterOn = 1;
    n.records = {kRecordPresetSelect};
    return n;
}

// No transfer cut: the current preset has edits the device lacks.
BacklogNote EditsOnly() {
    BacklogNote n;
    n.current = true;
    n.image = Pattern(kParamBlockSize, 31);
    return n;
}

// The note in the earlier layout, without its checksum: no names and origin after the records,
// which are a count, eight bytes of time, the link and three empty texts in
// a note that has none.
std::string EarlierLayout(const BacklogNote& n) {
    std::string body = Body(EncodeBacklogNote(n));
    body.resize(body.size() - 13);
    body.replace(0, kMagicSize, "LUMARA-UNFINISHED 1\n");
    return body;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string load = Body(EncodeBacklogNote(PresetLoad()));
    const std::string recall = EncodeBacklogNote(Recall());
    std::string badKind = Sealed(load);
    badKind[1 + kMagicSize] = 5; // past the last kind of transfer
    // A note with one name and nothing before it: the name's slot comes
    // after the header (7), the image's size (2), the records' count and
    // the names' count.
    BacklogNote named;
    named.storedNames[2] = Name("Slot");
    std::string badSlot = Sealed(Body(EncodeBacklogNote(named)));
    badSlot[1 + kMagicSize + 7 + 2 + 1 + 1] = 7;
    std::string changed = AsIs(EncodeBacklogNote(SceneStore()));
    changed[changed.size() / 2] ^= 0x40;

    const std::vector<std::pair<const char*, std::string>> seeds = {
        {"valid-preset-load", Sealed(load)},
        {"valid-scene-store", Sealed(Body(EncodeBacklogNote(SceneStore())))},
        {"valid-whole-device", Sealed(Body(EncodeBacklogNote(WholeDevice())))},
        {"valid-recall", Sealed(Body(recall))},
        {"valid-edits-only", Sealed(Body(EncodeBacklogNote(EditsOnly())))},
        {"valid-earlier-layout", Sealed(EarlierLayout(Recall()))},
        {"valid-as-written", AsIs(recall)},
        {"broken-cut-short", Sealed(load.substr(0, load.size() / 2))},
        {"broken-kind", badKind},
        {"broken-name-slot", badSlot},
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
