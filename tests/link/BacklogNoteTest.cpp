// The note of unfinished work as the next start reads it: a note that is
// there but cannot be read is told apart from one that is none of this
// program's, in what the read gives and in its words; and the note
// fuzzer's seeds are whole notes of every kind and broken ones.
#include "link/BacklogNote.h"
#include "model/Globals.h"
#include "tests/link/NoteFaults.h"
#include "tests/link/NoteFiles.h"
#include "tools/fuzz/backlognote/NoteInput.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>

#include <stdlib.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The note a seed of the fuzzer's corpus stands for (NoteInput.h).
std::string SeedNote(const std::string& name) {
    const std::string corpus = std::string(LUMARA_SOURCE_DIR) + "/tools/fuzz/backlognote/corpus";
    std::ifstream in(corpus + "/" + name, std::ios::binary);
    const std::string input((std::istreambuf_iterator<char>(in)), {});
    return notefuzz::NoteOfInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

// Either is set aside and said, so that the next start does not meet it
// again; the words say which it was: the system's reason for a read that
// failed, "not a note of this program" for a file it cannot take; in the
// language the window shows.
TEST(BacklogNoteRead, AReadErrorIsToldApartFromANoteOfAnotherProgram) {
    BacklogNote left = WrittenNote(TransferKind::PresetLoad);
    MuteOnItsDevice(left);
    const std::string whole = EncodeBacklogNote(left);
    TempFolder elsewhere;
    const std::string noteElsewhere = elsewhere.Path() + "/a-note";
    Write(noteElsewhere, whole);
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> make;
        std::optional<NoteReadStep> step; // the read fails there with error
        int error;
        NoteRead read;
        std::string reason;
        std::string reasonCn; // as a Chinese window says it
    };
    const auto note = [](std::string bytes) {
        return [bytes](const std::string& path) { Write(path, bytes); };
    };
    const Case cases[] = {
        {"a note this user may not open (mode 000, another user's)", note(whole),
         NoteReadStep::Open, EACCES, NoteRead::Unreadable, "cannot be read: Permission denied",
         "无法读取: 没有权限"},
        {"an I/O error in the read", note(whole), NoteReadStep::Read, EIO, NoteRead::Unreadable,
         "cannot be read: Input/output error", "无法读取: 输入/输出错误"},
        {"another program's file", note("[General]\nx=1\n"), std::nullopt, 0, NoteRead::SetAside,
         "not a note of this program", "不是本程序的记录"},
        {"a note cut short", note(whole.substr(0, whole.size() / 2)), std::nullopt, 0,
         NoteRead::SetAside, "not a note of this program", "不是本程序的记录"},
        {"a link to a whole note",
         [&](const std::string& path) {
             ASSERT_EQ(symlink(noteElsewhere.c_str(), path.c_str()), 0);
         },
         std::nullopt, 0, NoteRead::SetAside, "a link, not a note of this program",
         "是链接，不是本程序的记录"},
    };
    for (const Case& c : cases)
        for (const int chinese : {0, 1}) {
            SCOPED_TRACE(std::string(c.what) + (chinese ? ", in Chinese" : ""));
            g_LanguageFlag = chinese;
            TempFolder folder;
            const std::string path = NotePath(folder.Path(), 1);
            c.make(path);
            std::optional<NoteReadFault> fault;
            if (c.step) fault.emplace(*c.step, c.error);
            BacklogNote taken;
            std::string why;
            EXPECT_EQ(ReadNote(path, &taken, &why), c.read);
            g_LanguageFlag = 0;
            EXPECT_EQ(why, chinese ? path + ": " + c.reasonCn + "；已移到 " + path + ".bad"
                                   : path + ": " + c.reason + "; set aside as " + path + ".bad");
            EXPECT_TRUE(taken.IsEmpty());
            EXPECT_NE(access(path.c_str(), F_OK), 0);
            EXPECT_EQ(access((path + ".bad").c_str(), F_OK), 0);
        }
}

// A note that passes its checksum but says what the program's own writer
// never writes is set aside as none of its notes, so that YES never sends
// it: each case is a note the writer makes, changed in one field. The notes
// as written are taken.
TEST(BacklogNoteRead, ANoteTheProgramCouldNotHaveWrittenIsSetAside) {
    using Change = std::function<void(BacklogNote&)>;
    struct Case {
        const char* what;
        BacklogNote note;
        Change change;
    };
    const BacklogNote load = WrittenNote(TransferKind::PresetLoad);
    const BacklogNote whole = WrittenNote(TransferKind::WholeDevice, 0, 0x7E);
    BacklogNote store = WrittenNote(TransferKind::SceneStore, 3);
    store.fromModel = true;
    store.storedNames[3].fill('S');
    const BacklogNote recall = WrittenNote(TransferKind::Recall, 2);
    BacklogNote edits = WrittenNote(TransferKind::None);
    edits.current = true;
    edits.edits = true;
    edits.records = {kRecordMaster};
    // A reset of output 3's equaliser cut after a file put the window's
    // master on (the device's was off); a whole-device load held for
    // another device.
    BacklogNote reset = edits;
    reset.step = WindowStep::OutputEqReset;
    reset.channel = 2;
    reset.origin = {1797067800, NoteLink::Usb, "/dev/hidraw3", "0483A1", "VELK-FV1.00"};
    MuteOnItsDevice(reset, 0);
    reset.muted[0].stepOn = 1;
    reset.muted[0].step = {TransferKind::None, 0, WindowStep::OutputEqReset, 2};
    BacklogNote held = whole;
    held.origin = {1797067700, NoteLink::Network, "127.0.0.1:8899", "", "VELK-WV2.00"};
    reset.held = {held};
    // A preset load edited after its cut, with the master a note of an
    // earlier version left (the device's own not known), given up at its
    // device, and a store given up at another device.
    BacklogNote edited = load;
    edited.edits = true;
    edited.origin = reset.origin;
    MuteOnItsDevice(edited);
    edited.muted[0].masterOn = -1;
    edited.muted[0].owed = OwedWord::GivenUp;
    edited.givenUp = {{{0, NoteLink::Network, "127.0.0.1:8899", "", "VELK-WV2.00"},
                       {TransferKind::SceneStore, 3, WindowStep::None, 0},
                       {}}};
    const auto setRecord = [](int record, size_t at, uint8_t value) -> Change {
        return [=](BacklogNote& n) { n.recordBytes[record][at] = value; };
    };
    const Case cases[] = {
        {"whole-device, marked current, without the image", whole,
         [](BacklogNote& n) { n.image.clear(); }},
        {"edits without the image", edits, [](BacklogNote& n) { n.image.clear(); }},
        {"a scene store to preset 0", store,
         [](BacklogNote& n) {
             n.scene = 0;
             n.storedNames.clear();
         }},
        {"a recall of preset 0", recall, [](BacklogNote& n) { n.scene = 0; }},
        {"a preset load naming a stored preset", load, [](BacklogNote& n) { n.scene = 2; }},
        {"a preset load without the current preset", load,
         [](BacklogNote& n) { n.current = false; }},
        {"stored presets with a scene store", store,
         [](BacklogNote& n) {
             n.storedSlots = 1u << 3;
             n.presets[2].assign(kParamBlockSize, 0x33);
         }},
        {"a whole-device load from the window's settings", whole,
         [](BacklogNote& n) { n.fromModel = true; }},
        {"the master's switch 255", load, setRecord(kRecordMaster, kMasterOnByte, 255)},
        {"stored preset 200 of 6 current", load, setRecord(kRecordPresetSelect, 0, 200)},
        {"a page table of 98 bytes FF", load,
         [](BacklogNote& n) { n.recordBytes[kRecordPageTable].assign(98, 0xFF); }},
        {"a master record of 7 bytes", load,
         [](BacklogNote& n) { n.recordBytes[kRecordMaster].resize(7); }},
        {"a record lacked twice", edits,
         [](BacklogNote& n) {
             n.records = {kRecordMaster, kRecordSources, kRecordMaster};
         }},
        {"the current preset's number lacked alone", edits,
         [](BacklogNote& n) { n.records = {kRecordPresetSelect}; }},
        {"a stored preset's name with a whole-device load", whole,
         [](BacklogNote& n) { n.storedNames[4].fill('N'); }},
        {"the name of another stored preset than the one stored", store,
         [](BacklogNote& n) {
             n.storedNames.clear();
             n.storedNames[5].fill('N');
         }},
        {"nothing left to send", edits,
         [](BacklogNote& n) {
             n.current = false;
             n.records.clear();
         }},
        {"a place without a link", load,
         [](BacklogNote& n) {
             n.origin = {1797067800, NoteLink::None, "127.0.0.1:8899", "", ""};
         }},
        {"a serial number over the network", load,
         [](BacklogNote& n) {
             n.origin = {1797067800, NoteLink::Network, "127.0.0.1:8899", "0483A1", ""};
         }},
        {"a step of the window on output 13", reset, [](BacklogNote& n) { n.channel = 12; }},
        {"a step of the window on input 5", reset,
         [](BacklogNote& n) {
             n.step = WindowStep::InputBypass;
             n.channel = 4;
         }},
        {"a step of the window the program has none of", reset,
         [](BacklogNote& n) {
             n.step = WindowStep::End;
             n.channel = 0;
         }},
        {"a reset of an equaliser written as a preset load", reset,
         [](BacklogNote& n) { n.cut = TransferKind::PresetLoad; }},
        {"the lock's reset written as no transfer", reset,
         [](BacklogNote& n) {
             n.step = WindowStep::LockReset;
             n.channel = 0;
         }},
        {"a step's own end of 2", reset, [](BacklogNote& n) { n.muted[0].stepOn = 2; }},
        {"a muted master's recall of preset 0", reset,
         [](BacklogNote& n) {
             n.muted[0].step = {TransferKind::Recall, 0, WindowStep::None, 0};
         }},
        {"a set held with a master of its own", reset,
         [](BacklogNote& n) { MuteOnItsDevice(n.held[0]); }},
        {"a set held within a set held", reset,
         [](BacklogNote& n) { n.held[0].held = {n.held[0]}; }},
        {"a set held from no device", reset, [](BacklogNote& n) { n.held[0].origin = {}; }},
        {"edits of the user's own without the current preset", store,
         [](BacklogNote& n) { n.edits = true; }},
        {"the current preset without the user's edits or a step that writes it", reset,
         [](BacklogNote& n) {
             n.step = WindowStep::None;
             n.channel = 0;
             n.edits = false;
         }},
        {"a device's own master of 2", edited, [](BacklogNote& n) { n.muted[0].masterOn = 2; }},
        {"a step given up from no device", edited,
         [](BacklogNote& n) { n.givenUp[0].device = {}; }},
        {"a step given up that is a recall of preset 0", edited,
         [](BacklogNote& n) {
             n.givenUp[0].step = {TransferKind::Recall, 0, WindowStep::None, 0};
         }},
        {"a set held with a step given up of its own", reset,
         [](BacklogNote& n) {
             n.held[0].givenUp = {{n.held[0].origin, {}, {}}};
         }},
        {"a set held with nothing to send", reset,
         [](BacklogNote& n) {
             n.held[0].cut = TransferKind::None;
             n.held[0].current = false;
             n.held[0].storedSlots = 0;
             n.held[0].presets = {};
         }},
    };
    for (const BacklogNote& written : {load, whole, store, recall, edits, reset, edited}) {
        TempFolder folder;
        Write(NotePath(folder.Path(), 1), EncodeBacklogNote(written));
        BacklogNote taken;
        ASSERT_EQ(ReadNote(NotePath(folder.Path(), 1), &taken), NoteRead::Taken);
        EXPECT_EQ(taken, written);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BacklogNote note = c.note;
        c.change(note);
        TempFolder folder;
        const std::string path = NotePath(folder.Path(), 1);
        Write(path, EncodeBacklogNote(note));
        BacklogNote taken;
        std::string why;
        EXPECT_EQ(ReadNote(path, &taken, &why), NoteRead::SetAside);
        EXPECT_EQ(why, path + ": not a note of this program; set aside as " + path + ".bad");
        EXPECT_TRUE(taken.IsEmpty());
    }
}

// A note of the layout before steps had names (the version before the last
// wrote it): the master it kept of each step is the window's as the step
// began (a file's, loaded before it), so it is the step's own end, and the
// device's own is not known; it holds nothing for other devices, and its
// current preset has the user's edits only where the cut transfer does not
// write it itself.
TEST(BacklogNoteRead, ANoteOfTheLayoutBeforeStepNamesIsTaken) {
    const std::string bytes = SeedNote("valid-layout-3-two-muted");
    ASSERT_EQ(bytes.compare(0, 20, "LUMARA-UNFINISHED 3\n"), 0);
    BacklogNote note;
    ASSERT_TRUE(DecodeBacklogNote(bytes, &note));
    ASSERT_EQ(note.muted.size(), 2u);
    for (const MutedMaster& m : note.muted) {
        EXPECT_EQ(m.stepOn, 1);
        EXPECT_EQ(m.masterOn, -1);
        EXPECT_EQ(m.step, StepName{});
        EXPECT_EQ(m.owed, OwedWord::None);
    }
    EXPECT_TRUE(note.held.empty());
    EXPECT_EQ(note.step, WindowStep::None);
    EXPECT_FALSE(note.edits);
}

// A note of the layout before edits were marked (the last version wrote
// it): its masters' own on states are the devices', its held sets (notes of
// that layout) are taken, the current preset of a step of the window's own
// is the step's own write, as a whole-device load's is the load's, and
// nothing was given up. Its first master's step the version did on another
// device at the user's word: owed as a word at its own device, and so
// written again.
TEST(BacklogNoteRead, ANoteOfTheLayoutBeforeEditsWereMarkedIsTaken) {
    const std::string bytes = SeedNote("valid-layout-4-steps-named-and-held");
    ASSERT_EQ(bytes.compare(0, 20, "LUMARA-UNFINISHED 4\n"), 0);
    BacklogNote note;
    ASSERT_TRUE(DecodeBacklogNote(bytes, &note));
    ASSERT_EQ(note.muted.size(), 2u);
    EXPECT_EQ(note.muted[0].masterOn, 0);
    EXPECT_EQ(note.muted[0].stepOn, 1);
    EXPECT_EQ(note.muted[0].owed, OwedWord::DoneElsewhere);
    EXPECT_EQ(note.muted[1].masterOn, 1);
    EXPECT_EQ(note.muted[1].owed, OwedWord::None);
    EXPECT_EQ(note.step, WindowStep::OutputEqReset);
    EXPECT_TRUE(note.current && !note.edits);
    ASSERT_EQ(note.held.size(), 1u);
    EXPECT_EQ(note.held[0].cut, TransferKind::WholeDevice);
    EXPECT_TRUE(note.held[0].current);
    EXPECT_FALSE(note.held[0].edits);
    EXPECT_TRUE(note.givenUp.empty());
    // Written again it is a note of this layout, read back the same.
    BacklogNote again;
    ASSERT_TRUE(DecodeBacklogNote(EncodeBacklogNote(note), &again));
    EXPECT_EQ(NoteDifference(again, note), "");
}

// How many of each list a note holds is no part of its format: a note with
// the most an earlier build kept (four sets held for other devices, eight
// masters left muted, sixteen devices answered, eight steps given up: the
// counts of the file, whatever this build keeps; the devices answered are
// read and no longer kept) is taken whole, and so is
// one with as many as this build keeps, or one more of each, with the
// longest texts the writer writes: each read back as it was written, within
// the note's bound.
TEST(BacklogNoteRead, HowManyOfEachANoteHoldsIsNoPartOfItsFormat) {
    BacklogNote earlier;
    ASSERT_TRUE(DecodeBacklogNote(SeedNote("valid-layout-5-most-kept"), &earlier));
    EXPECT_EQ(earlier.held.size(), 4u);
    EXPECT_EQ(earlier.muted.size(), 8u);
    EXPECT_EQ(earlier.givenUp.size(), 8u);

    const std::string longest(255, 'x');
    const NoteOrigin usb{1797067800, NoteLink::Usb, longest, longest, longest};
    const auto device = [&](size_t k) {
        NoteOrigin d = usb;
        d.madeAt = 0;
        d.place = std::to_string(k) + longest.substr(8);
        return d;
    };
    for (const size_t beyond : {size_t{0}, size_t{1}}) {
        SCOPED_TRACE(beyond ? "one more of each than this build keeps" : "this build's most");
        BacklogNote n = WrittenNote(TransferKind::WholeDevice, 0, 0x7E);
        n.origin = usb;
        for (size_t k = 0; k < kMostHeldSets + beyond; ++k) {
            BacklogNote held = WrittenNote(TransferKind::WholeDevice, 0, 0x7E);
            held.origin = device(k);
            held.origin.madeAt = 1797067000;
            n.held.push_back(held);
        }
        for (size_t k = 0; k < kMostMutedMasters + beyond; ++k) {
            MutedMaster m;
            m.origin = device(k);
            m.origin.madeAt = 1797068000;
            m.step = {TransferKind::None, 0, WindowStep::OutputEqReset, 1};
            n.muted.push_back(m);
        }
        for (size_t k = 0; k < kMostGivenUp + beyond; ++k)
            n.givenUp.push_back(
                {device(k), {TransferKind::SceneStore, 3, WindowStep::None, 0}, {}});
        const std::string bytes = EncodeBacklogNote(n);
        BacklogNote back;
        ASSERT_TRUE(DecodeBacklogNote(bytes, &back));
        EXPECT_EQ(NoteDifference(back, n), "");
    }
}

// Whole notes of every kind of transfer (and of edits alone), with stored
// names and origin and without, one of the earlier layout; broken ones are
// refused. Each in the fuzzer's form (NoteInput.h).
TEST(BacklogNoteRead, TheFuzzerSeedsAreWholeNotesOfEveryKindAndBrokenOnes) {
    const std::string corpus = std::string(LUMARA_SOURCE_DIR) + "/tools/fuzz/backlognote/corpus";
    std::set<TransferKind> kinds;
    bool named = false, unnamed = false, withOrigin = false, withoutOrigin = false;
    int broken = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(corpus)) {
        const std::string name = e.path().filename().string();
        SCOPED_TRACE(name);
        const std::string bytes = SeedNote(name);
        BacklogNote note;
        const bool taken = DecodeBacklogNote(bytes, &note);
        if (name.rfind("broken-", 0) == 0) {
            EXPECT_FALSE(taken);
            ++broken;
            continue;
        }
        ASSERT_EQ(name.rfind("valid-", 0), 0u);
        ASSERT_TRUE(taken);
        kinds.insert(note.cut);
        (note.storedNames.empty() ? unnamed : named) = true;
        (note.origin == NoteOrigin{} ? withoutOrigin : withOrigin) = true;
    }
    EXPECT_EQ(kinds, (std::set<TransferKind>{TransferKind::None, TransferKind::PresetLoad,
                                             TransferKind::SceneStore, TransferKind::WholeDevice,
                                             TransferKind::Recall}));
    EXPECT_TRUE(named && unnamed && withOrigin && withoutOrigin);
    EXPECT_GE(broken, 3);
}

} // namespace
