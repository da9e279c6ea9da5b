// The note of unfinished work at the first place of a folder, as the tests
// read, write and remove it, and notes made by hand in the form the
// program's own writer gives them (with the window's data they send).
#pragma once

#include "link/BacklogNote.h"
#include "link/NoteFile.h"
#include "link/NoteKeeper.h"
#include "model/DeviceRecords.h"
#include "tests/link/ByteDifference.h"
#include "tests/link/LinkPrinters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

// A folder of its own, removed with what it holds.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = ::testing::TempDir() + "lumara-note-XXXXXX";
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

inline NotePlace FirstNotePlace(const std::string& folder) {
    return {folder, NotePath(folder, 1)};
}
inline NoteRead LoadNote(const std::string& folder, BacklogNote* note, std::string* why = nullptr) {
    return ReadNote(NotePath(folder, 1), note, why);
}
// A note's bytes at its place whole, as the note's writer puts them there.
inline bool WriteNote(const NotePlace& place, const std::string& bytes,
                      std::string* why = nullptr) {
    std::optional<PreparedFile> prepared = PrepareNote(place, bytes, why);
    if (!prepared) return false;
    std::string reason;
    if (prepared->PutInPlace(reason) && prepared->SyncFolder(reason)) return true;
    if (why) *why = reason;
    return false;
}
inline bool SaveNoteFile(const std::string& folder, const BacklogNote& note,
                         std::string* why = nullptr) {
    return WriteNote(FirstNotePlace(folder), EncodeBacklogNote(note), why);
}
inline void RemoveNoteFile(const std::string& folder) {
    RemoveNote(FirstNotePlace(folder));
}
inline bool NoteFileExists(const std::string& folder, int place = 1) {
    return access(NotePath(folder, place).c_str(), F_OK) == 0;
}

// A note of a cut transfer as the program writes it: the current image and
// the records the window keeps go with every note (here a byte pattern and
// the records' factory bytes), the stored presets with the slots it writes.
inline BacklogNote WrittenNote(TransferKind cut, int scene = 0, uint8_t storedSlots = 0) {
    BacklogNote n;
    n.cut = cut;
    n.scene = scene;
    n.current = cut == TransferKind::PresetLoad || cut == TransferKind::WholeDevice;
    n.storedSlots = storedSlots;
    n.image.assign(kParamBlockSize, 0x11);
    for (int slot = 1; slot <= kStoredPresetCount; ++slot)
        if (storedSlots & (1u << slot))
            n.presets[static_cast<size_t>(slot - 1)].assign(kParamBlockSize,
                                                            static_cast<uint8_t>(0x20 + slot));
    n.recordBytes[kRecordSources] = {1, 0, 60, 60, 60, 60, 60, 60};
    n.recordBytes[kRecordMaster] = {60, 0, 0, 55, 0, 0, 1, 0};
    n.recordBytes[kRecordPresetSelect] = std::vector<uint8_t>(8, 0);
    n.recordBytes[kRecordPageTable] = std::vector<uint8_t>(98, 0);
    return n;
}

// The on state of the master a note says a step left muted last (-1: none).
inline int MutedMasterOn(const BacklogNote& n) {
    return n.muted.empty() ? -1 : n.muted.back().masterOn;
}
// A note whose transfer left the master muted, on the device the note was
// made with (a network module when the note names none).
inline void MuteOnItsDevice(BacklogNote& n, int on = 1) {
    MutedMaster m;
    m.masterOn = on;
    m.origin = n.origin;
    if (m.origin.link == NoteLink::None) {
        m.origin.link = NoteLink::Network;
        m.origin.place = "127.0.0.1:8899";
    }
    m.marks = MarkedPresets(n.cut, n.scene, n.current, n.storedSlots);
    n.muted = {m};
}

// Running copies holding every place of a folder, as copies that keep no
// note yet do.
inline std::vector<std::unique_ptr<CNoteKeeper>> HoldEveryPlace(const std::string& folder) {
    std::vector<std::unique_ptr<CNoteKeeper>> running;
    for (int k = 1; k <= kNotePlaces; ++k) {
        running.push_back(std::make_unique<CNoteKeeper>([](uint64_t) {}, [] {}));
        running.back()->SetFolder(folder);
        running.back()->Start();
        EXPECT_TRUE(running.back()->HoldsPlace()) << k;
    }
    return running;
}
