// Every step that changes the device, each run by the very function the
// window runs (a feature's step, features/*/core, or the session's
// transfer), cut after its frames (by a lost link, by the program's end, by
// a kill), and the next connection to the same device answered YES and NO.
// That connection asks once, naming the step cut in the program's words and
// saying whether the device's master goes back (a recall asks nothing: its
// master goes back unasked, and the device is told so); the simulated
// device's whole memory is then the step run to its end (YES), or as the cut
// left it with the master the device had before the step and the step's
// mark ended as a finished step ends it (NO); no note is left.
// Two more columns: the master switched off by the user before the step
// (a file brings its own master: NO gives back the device's, not the
// file's), and an answer given first on another device (NO there writes
// nothing there and the cut device is asked again; YES sends a transfer
// there whole, and does a step of the window's own there again on that
// device's own data, which then is that step run to its end there; the cut
// device gets its master back, told so, keeping what the cut left).
// Wherever a cut falls between the step's mute and its last frame, the cut
// device's master is off. The device is told from other units of its kind
// by its marker (of a store ended before the step, or one the step left);
// where the cut leaves the factory's (a load of the current data ends its
// part so, before its master's return), or nothing of the step reached the
// device (a link lost before its first frame, or a store's marker not yet
// there), nothing it holds shows that it is the one: the question says so,
// YES ends the step there as above (a step of the window's own alone done
// again there, on the device's own data), NO writes nothing and keeps what
// was left, which its next connection asks about again. A store of the
// window's settings, which mutes nothing, done on another device, is told
// to its own device too, its mark ended there where the device shows it.
// Where and how it cuts: the plain column cuts after every frame, at the
// frames that part the step's states (before its mute reached the device,
// right after it, in its middle, before and after its master went back) by
// each kind of cut and elsewhere by the kinds in turn; a frame between two
// of those leaves the device and the note as its neighbours do, so every
// kind meets every state a cut can leave. The other columns cut at those
// frames by the kinds in turn (what they add, the master and another
// device, the kinds do not change beyond what the plain column shows), and
// a step whose frames are another row's under another name (a mode change,
// the lock's reset) takes the plain column at those frames only.
// The faults it catches (each tried): a master given back on another device
// than the one the step muted; a master given back before the step's last
// write; a frame counted as sent when its write was only tried; a step that
// mutes around the session (its own master frame) or writes its frames
// without it; the window's data written whole over another device for a
// step of its own. Every step of the window's own has a row here.
#include "features/inputs/core/InputSteps.h"
#include "features/outputs/core/OutputSteps.h"
#include "features/presets/core/PresetSteps.h"
#include "link/BacklogNote.h"
#include "link/PresetTransfers.h"
#include "link/StepWords.h"
#include "model/FrameBuilder.h"
#include "model/ModelLock.h"
#include "model/MusicInput.h"
#include "model/OutputChannel.h"
#include "tests/link/BacklogFixture.h"
#include "tests/link/ByteDifference.h"
#include "tests/link/SessionSeam.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

enum class Cut { LostLink, ProgramEnd, Kill };

const char* CutName(Cut c) {
    switch (c) {
    case Cut::LostLink:
        return "a lost link";
    case Cut::ProgramEnd:
        return "the program's end";
    case Cut::Kill:
        break;
    }
    return "a kill";
}

class CutStepFixture;

// What YES sends again: the step itself, the current preset as a preset
// load sends it (the step's own writes of the current data), or nothing (a
// recall leaves only its master, which goes back on this device unasked).
enum class Resend { Itself, AsPresetLoad, Nothing };

// How the step stands before it and where the next connection goes first.
enum class Column { Plain, MasterOffBefore, NoOnAnotherFirst, YesOnAnotherFirst };

const char* ColumnName(Column c) {
    switch (c) {
    case Column::Plain:
        return "Plain";
    case Column::MasterOffBefore:
        return "MasterOffBefore";
    case Column::NoOnAnotherFirst:
        return "NoOnAnotherFirst";
    case Column::YesOnAnotherFirst:
        break;
    }
    return "YesOnAnotherFirst";
}

// A failing row names its column in words, not as the enum's bytes.
void PrintTo(Column c, std::ostream* os) {
    *os << ColumnName(c);
}

struct Step {
    const char* name;
    // The step as the question names it (a recall: as the message of its
    // master given back begins).
    const char* words;
    std::function<void(CutStepFixture&)> run; // the window's data it sends, then the step
    uint8_t marks;                            // the presets it marks under way
    bool numbersCurrent;                      // it numbers the current data (record 52) itself
    Resend yes;
    // Before the step, delivered whole: an edit of the window's data.
    std::function<void(CutStepFixture&)> before = {};
    bool current = false;    // it writes the current preset whole (and so YES elsewhere)
    uint8_t storedSlots = 0; // the stored presets it writes whole
    bool mutes = true;       // it mutes the master ...
    size_t muteAt = 0;       // ... with this frame (a file's reads go first)
    // Its frames are another row's under another name: the plain column, at
    // the frames that part its states (and an answer on another device,
    // where it is done again as itself).
    bool plainOnly = false;
    // A step of the window's own: YES on another device does it again there.
    WindowStep window = WindowStep::None;
    // The master a file it loads brings (-1: none; the user's is then the
    // one the user left before it).
    int filesMaster = -1;
    // Tests its plain column is cut into, each taking every so many of its
    // cut points: a long step keeps within a test's time limit, slow under a
    // sanitizer on a busy machine.
    uint8_t plainParts = 1;
};

void PrintTo(const Step& s, std::ostream* os) {
    *os << s.name;
}

// A step, a column and which of the step's parts (0 but in the plain column
// of a step in parts).
using Row = std::tuple<Step, Column, int>;

// The steps' runners, as the window's features offer them from their core.
void OfferEveryStep(CDeviceSession& session, CPresetModel& data) {
    steps::OfferOutputSteps(session.Steps(), data);
    steps::OfferInputSteps(session.Steps(), data);
    steps::OfferLockReset(session.Steps(), data, {});
}

class CutStepFixture : public DeviceBacklogTest {
public:
    CDeviceSession& Session() { return *session; }
    // The face the features' steps are handed.
    IStepCommands& Steps() { return session->Steps(); }
    CPresetModel& Data() { return *data; }

protected:
    void SessionMade() override { OfferEveryStep(*session, *data); }
    void SetUp() override {
        DeviceBacklogTest::SetUp();
        QuickLinkThatCannotWait();
        ASSERT_NO_FATAL_FAILURE(OfferAnotherDevice());
        // The other device's data its own, unlike the cut device's beyond
        // what any step writes: its name, output 6's first band at -9 dB and
        // music input 4's at +4 dB (gain words 510 and 640).
        other.SetImageBytes(kPresetNameOffset, {'O', 't', 'h', 'e', 'r', 0});
        other.SetImageBytes(kOutputBlockOffset + kOutputBlockSize * 5 + 2, {0xFE, 0x01});
        other.SetImageBytes(kMusicBlockOffset + kMusicBlockSize * 3 + 2, {0x80, 0x02});
        otherStart = other.Memory();
        // Stored presets unlike each other, an ended marker of an earlier
        // store, the master on.
        for (int n = 1; n <= kStoredPresetCount; ++n)
            for (int o = 0; o < kOutputCount; ++o)
                device.SetStoredPresetBytes(n, kOutputBlockOffset + kOutputBlockSize * o + 2,
                                            {static_cast<uint8_t>(0x10 * n + o), 0x02});
        device.SetRecord(kRecordTransferMarker, Record8({0, 5}));
        // Named after a stored preset as the device's own data, and the
        // bands the window's own steps reset off flat: output 3's band 6 at
        // +6 dB, music input 2's band 5 at -5 dB (gain words 660 and 550).
        device.SetImageBytes(kPresetNameOffset, {'S', 't', 'a', 'g', 'e', 0});
        device.SetImageBytes(kOutputBlockOffset + kOutputBlockSize * 2 + 8 * 5 + 2, {0x94, 0x02});
        device.SetImageBytes(kMusicBlockOffset + kMusicBlockSize * 1 + 8 * 4 + 2, {0x26, 0x02});
        start = device.Memory();
        ASSERT_EQ(start.records[kRecordMaster][kMasterOnByte], 1);
    }

    // A new process linked to the device as the start left it.
    void StartAt(const sim::DeviceMemory& memory) {
        device.CutAfterFrames(-1);
        device.SetMemory(memory);
        ASSERT_NO_FATAL_FAILURE(StartAfresh());
    }
    // A new process linked to the device as the start left it, with what
    // comes before the step delivered: its own edit, and the user's master
    // switched off where the column says.
    void StartBefore(const Step& step, Column column) {
        ASSERT_NO_FATAL_FAILURE(StartAt(start));
        if (step.before) step.before(*this);
        if (column == Column::MasterOffBefore) {
            WithDeviceLock([] { g_DeviceRecords.SetMasterOn(0); });
            session->UserMaster().AskUserMaster(true);
        }
        ASSERT_TRUE(Settled());
        before = device.Memory();
    }
    // The step run to its end: what it leaves on the device, and how many
    // frames of its own it took (not the rename of edited data that may
    // follow it).
    void RunWhole(const Step& step, Column column) {
        ASSERT_NO_FATAL_FAILURE(StartBefore(step, column));
        // The worker held while the step queues its frames, so that they are
        // counted before any is answered: a short step could otherwise end
        // before the first look at it.
        ASSERT_NO_FATAL_FAILURE(Park());
        step.run(*this);
        if (const auto t = UnderWay().InFlight()) frames = static_cast<size_t>(t->frames);
        SessionSeam(*session).ResumeWorker();
        ASSERT_TRUE(PumpUntil([&] {
            if (const auto t = UnderWay().InFlight()) frames = static_cast<size_t>(t->frames);
            return !UnderWay().InFlight();
        }));
        ASSERT_TRUE(Settled());
        ASSERT_TRUE(PumpUntil([&] { return !NoteKept(); }));
        reference = device.Memory();
        // The master at the step's own end is the user's (a file's it loaded,
        // else the one the user left before it), whatever the window's record
        // held meanwhile: a step that leaves the device muted is no step run
        // to its end, however alike its cut and whole runs are.
        const int users = step.filesMaster >= 0 ? step.filesMaster
                                                : before.records.at(kRecordMaster)[kMasterOnByte];
        ASSERT_EQ(reference.records.at(kRecordMaster)[kMasterOnByte], users)
            << step.name << " left the device's master, at its own end, as the user did not";
    }
    // A step of the window's own run to its end on the other device, as it
    // starts (a new process, that device's own data in the window).
    void RunWholeOnTheOther(const Step& step) {
        NewProcess();
        RemoveNoteFile(NoteFolder());
        MakeSession();
        other.SetMemory(otherStart);
        ASSERT_NO_FATAL_FAILURE(ConnectTo(true, QuestionAnswer::No));
        Backlog().TakeNoteOfLastRun();
        ASSERT_TRUE(host.questions.empty());
        step.run(*this);
        ASSERT_TRUE(PumpUntil([&] { return !UnderWay().InFlight(); }));
        ASSERT_TRUE(Settled());
        ASSERT_TRUE(PumpUntil([&] { return !NoteKept(); }));
        otherReference = other.Memory();
        ASSERT_NO_FATAL_FAILURE(Disconnect());
    }
    // The step cut after `taken` of its frames; the next connection goes
    // first where the column says, then to the device the step cut, and is
    // answered so there.
    void RunCut(const Step& step, Column column, size_t taken, Cut cut, bool yes) {
        ASSERT_NO_FATAL_FAILURE(StartBefore(step, column));
        device.CutAfterFrames(static_cast<int>(taken), cut != Cut::LostLink);
        step.run(*this);
        ASSERT_TRUE(PumpUntil([&] { return device.CutReached(); }));
        switch (cut) {
        case Cut::LostLink:
            // Until the window has taken the lost link's message the link's
            // kind stays taken, and a connection tried then is refused.
            ASSERT_TRUE(PumpUntil([&] {
                return !session->Link().IsConnected() && g_ConnectionKind.load() == kLinkNone;
            }));
            cutMemory = device.Memory();
            device.CutAfterFrames(-1);
            break;
        case Cut::ProgramEnd:
        case Cut::Kill:
            if (cut == Cut::ProgramEnd) {
                CloseWait().DeliverBeforeClose([&] { Pump(); }, [] { return false; });
                SessionSeam(*session).StopIo(false);
                Backlog().KeepForNextStart();
            } else {
                SessionSeam(*session).FlushNote();
            }
            cutMemory = device.Memory();
            StartFromTheNote();
            break;
        }
        host.questions.clear();
        host.said.clear();
        if (column == Column::NoOnAnotherFirst || column == Column::YesOnAnotherFirst) {
            ASSERT_NO_FATAL_FAILURE(AnswerOnTheOther(step, column == Column::YesOnAnotherFirst));
            ASSERT_NO_FATAL_FAILURE(Disconnect());
            host.questions.clear();
        }
        ASSERT_NO_FATAL_FAILURE(ConnectTo(false, yes ? QuestionAnswer::Yes : QuestionAnswer::No));
    }
    // The other device, connected first, answered so: what was left is the
    // cut device's, and the question says it may be another device. NO
    // writes nothing there; YES sends a transfer there (what it writes whole
    // as the step run to its end left it), or does a step of the window's
    // own there on its own data (the whole device then as that step run to
    // its end there), and switches on its master where the question says it
    // is off.
    void AnswerOnTheOther(const Step& step, bool yes) {
        other.SetMemory(otherStart);
        ASSERT_NO_FATAL_FAILURE(ConnectTo(true, yes ? QuestionAnswer::Yes : QuestionAnswer::No));
        otherAnswered = other.Memory();
        // A recall leaves its master alone, which another device is not asked about.
        if (step.yes == Resend::Nothing) {
            EXPECT_TRUE(host.questions.empty());
            EXPECT_EQ(MemoryDifference(other.Memory(), otherStart), "");
            return;
        }
        ASSERT_FALSE(host.questions.empty());
        EXPECT_TRUE(host.questions[0].toSend);
        EXPECT_EQ(host.questions[0].device, UnsentQuestion::Device::Other);
        EXPECT_EQ(host.questions[0].master, UnsentQuestion::Master::None);
        const sim::DeviceMemory got = other.Memory();
        if (!yes) {
            EXPECT_EQ(MemoryDifference(got, otherStart), "");
            return;
        }
        EXPECT_EQ(host.questions[0].stepHere, step.window != WindowStep::None);
        if (step.window != WindowStep::None) {
            EXPECT_EQ(MemoryDifference(got, otherReference), "");
            return;
        }
        if (step.current || step.yes == Resend::AsPresetLoad) {
            EXPECT_EQ(ByteDifference("current data", got.image, reference.image), "");
        }
        for (int n = 1; n <= kStoredPresetCount; ++n) {
            if (!(step.storedSlots & (1u << n))) continue;
            EXPECT_EQ(ByteDifference("stored preset", got.presets[static_cast<size_t>(n - 1)],
                                     reference.presets[static_cast<size_t>(n - 1)]),
                      "");
        }
    }
    // NO: the device as the cut left it, with the master the device had
    // before the step and the step's mark ended as a finished step leaves it.
    sim::DeviceMemory AnsweredNo(const Step& step) const {
        sim::DeviceMemory m = cutMemory;
        m.records[kRecordMaster][kMasterOnByte] = before.records.at(kRecordMaster)[kMasterOnByte];
        const std::vector<uint8_t>& mark = m.records[kRecordTransferMarker];
        if (mark[0] == 1 && mark[1] <= kStoredPresetCount && (step.marks & (1u << mark[1]))) {
            int last = 0;
            for (int n = 0; n <= kStoredPresetCount; ++n)
                if (step.marks & (1u << n)) last = n;
            m.records[kRecordTransferMarker] = Record8({0, static_cast<uint8_t>(last)});
            if (step.numbersCurrent) m.records[kRecordPresetSelect] = {0};
        }
        return m;
    }

    sim::DeviceMemory start, before, reference, cutMemory, otherReference, otherAnswered;
    size_t frames = 0;
};

// The window's master as a file that holds its own brings it: on.
void FileMasterOn() {
    WithDeviceLock([] { g_DeviceRecords.SetMasterOn(1); });
}

// A step that loads a file, which brings its master: on (FileMasterOn).
Step WithTheFilesMaster(Step step) {
    step.filesMaster = 1;
    return step;
}

// The window's image, a pattern in its output blocks, unlike the device's.
void PatternInTheImage(uint8_t salt) {
    WithDeviceLock([salt] {
        for (int o = 0; o < kOutputCount; ++o)
            for (int b = 0; b < 8; ++b)
                ParamImage()[kOutputBlockOffset + kOutputBlockSize * o + 2 + 8 * b] =
                    static_cast<uint8_t>(salt + o + b);
    });
}

// Stored preset 2 of the window, a pattern unlike the device's.
void PatternInStoredPreset2() {
    WithDeviceLock([] {
        for (int o = 0; o < kOutputCount; ++o)
            StoredPreset(2)[kOutputBlockOffset + kOutputBlockSize * o + 2] =
                static_cast<uint8_t>(0x70 + o);
    });
}

// An edit of output 4, delivered before the step: what a store or a reset
// of the outputs has to write.
void EditOutput4(CutStepFixture& t) {
    WithDeviceLock([&] { t.Data().GetOut(4)->GetFilter(3)->SetGainCode(170); });
}

// A step whose plain column is cut into so many tests.
Step InParts(uint8_t parts, Step step) {
    step.plainParts = parts;
    return step;
}

// A step whose frames are another row's under another name.
Step PlainOnly(Step step) {
    step.plainOnly = true;
    return step;
}

// A step of the window's own, run as the window runs it (its feature's
// core) on the device's own data, which the window has not edited: it marks
// nothing, numbers nothing, and YES sends the current data as a preset load
// sends it, renamed as the step run to its end renames it.
Step OfTheWindow(const char* name, const char* words, WindowStep window,
                 std::function<void(CutStepFixture&)> run) {
    Step step{name, words, std::move(run), 0x00, false, Resend::AsPresetLoad};
    step.window = window;
    return step;
}

const Step kSteps[] = {
    InParts(2, WithTheFilesMaster({"PresetLoad",
                                   "A preset load was cut short.",
                                   [](CutStepFixture& t) {
                                       PatternInTheImage(0x40);
                                       FileMasterOn();
                                       t.Session().Transfers().SendPresetToDevice(0, false,
                                                                                  nullptr);
                                   },
                                   0x01,
                                   true,
                                   Resend::Itself,
                                   {},
                                   true})),
    InParts(4,
            WithTheFilesMaster(
                {"WholeDeviceFileOfTheCurrentPresetAndStoredPreset2",
                 "A whole-device file load was cut short.",
                 [](CutStepFixture& t) {
                     PatternInTheImage(0x50);
                     PatternInStoredPreset2();
                     FileMasterOn();
                     Seam(t.Session()).Transfers().SendPresetsToDevice(kCurrentPresetBit | 1u << 2);
                 },
                 0x05,
                 true,
                 Resend::Itself,
                 {},
                 true,
                 1u << 2,
                 true,
                 kMusicInputCount})),
    InParts(2,
            {"SceneStoreFromTheWindow", "Storing memory 3 (Preset 3) was cut short.",
             [](CutStepFixture& t) { Seam(t.Session()).Transfers().SendPresetToDevice(3, true); },
             0x08, true, Resend::Itself, EditOutput4, false, 1u << 3, false}),
    {"Recall", "Recalling memory 4 (Preset 4) was cut short.",
     [](CutStepFixture& t) { t.Session().Transfers().LoadDevicePreset(4); }, 0x00, false,
     Resend::Nothing},
    OfTheWindow("ResetOfAnOutputsEqualiser", "The Reset EQ of output 3 was cut short.",
                WindowStep::OutputEqReset,
                [](CutStepFixture& t) { steps::ResetOutputEq(t.Steps(), t.Data(), 2); }),
    PlainOnly(OfTheWindow(
        "ModeChangeOfAnOutputsEqualiser",
        "Switching output 3's equaliser between PEQ and GEQ was cut short.",
        WindowStep::OutputEqMode,
        [](CutStepFixture& t) { steps::SwitchOutputEqMode(t.Steps(), t.Data(), 2, 1); })),
    OfTheWindow("ResetOfAnInputsEqualiser", "The Reset EQ of input 2 was cut short.",
                WindowStep::InputEqReset,
                [](CutStepFixture& t) { steps::ResetInputEq(t.Steps(), t.Data(), 1); }),
    PlainOnly(OfTheWindow(
        "ModeChangeOfAnInputsEqualiser",
        "Switching input 2's equaliser between PEQ and GEQ was cut short.", WindowStep::InputEqMode,
        [](CutStepFixture& t) { steps::SwitchInputEqMode(t.Steps(), t.Data(), 1, 1); })),
    OfTheWindow(
        "BypassAllOfAnInput", "Bypass All of input 2 was cut short.", WindowStep::InputBypass,
        [](CutStepFixture& t) { steps::BypassInputEq(t.Steps(), t.Data(), 1, 1, nullptr); }),
    [] {
        Step s = PlainOnly(
            {"ResetOfTheLockedOutputs", "The preset lock's reset of the outputs was cut short.",
             [](CutStepFixture& t) { steps::ResetLockedData(t.Steps(), t.Data(), nullptr, {}); },
             0x01, true, Resend::Itself, EditOutput4, true});
        s.window = WindowStep::LockReset;
        return s;
    }()};

// The frames that part the step's states: before its mute reached the
// device, right after it, in the step's middle, and before and after its
// last frames (its master's return among them).
std::vector<size_t> StatePoints(size_t frames) {
    std::vector<size_t> at;
    for (size_t taken : {size_t{0}, size_t{1}, frames / 2, frames - 2, frames - 1})
        if (taken < frames && std::find(at.begin(), at.end(), taken) == at.end())
            at.push_back(taken);
    return at;
}

struct CutAt {
    size_t taken;
    Cut cut;
};

// The plain column: each of those frames by each kind of cut, every other
// frame by the kinds in turn (not for a step whose frames are another
// row's). The other columns: those frames, by the kinds in turn.
std::vector<CutAt> CutPoints(const Step& step, Column column, size_t frames) {
    const std::vector<size_t> states = StatePoints(frames);
    const Cut kinds[] = {Cut::LostLink, Cut::ProgramEnd, Cut::Kill};
    std::vector<CutAt> at;
    if (column != Column::Plain) {
        for (size_t i = 0; i < states.size(); ++i)
            at.push_back({states[i], kinds[i % 3]});
        return at;
    }
    for (size_t taken = 0; taken < frames; ++taken) {
        if (std::find(states.begin(), states.end(), taken) != states.end()) {
            for (Cut cut : kinds)
                at.push_back({taken, cut});
        } else if (!step.plainOnly) {
            at.push_back({taken, kinds[taken % 3]});
        }
    }
    return at;
}

// Every step in the plain column; in the others, every step but those whose
// frames are another row's, which a YES on another device still does again
// as itself.
std::vector<Row> Rows() {
    std::vector<Row> rows;
    for (const Step& step : kSteps)
        for (Column column : {Column::Plain, Column::MasterOffBefore, Column::NoOnAnotherFirst,
                              Column::YesOnAnotherFirst})
            if (column == Column::Plain)
                for (int part = 0; part < step.plainParts; ++part)
                    rows.emplace_back(step, column, part);
            else if (!step.plainOnly ||
                     (column == Column::YesOnAnotherFirst && step.window != WindowStep::None))
                rows.emplace_back(step, column, 0);
    return rows;
}

class CutStepTest : public CutStepFixture, public ::testing::WithParamInterface<Row> {};

TEST_P(CutStepTest, CutAfterItsFramesTheNextConnectionEndsItAsTheAnswerSays) {
    const Step& step = std::get<0>(GetParam());
    const Column column = std::get<1>(GetParam());
    const int part = std::get<2>(GetParam());
    ASSERT_NO_FATAL_FAILURE(RunWhole(step, column));
    // Its frames went as a step the session owns, which mutes the master
    // itself (and notes the step before its mute leaves); a step that mutes
    // by itself, or sends its frames as plain edits, has none.
    ASSERT_GT(frames, 1u) << step.name
                          << " went to the device as no step of the session's: a step that mutes "
                             "the master sends its frames through SendMuted (or a transfer), "
                             "never a master frame of its own";
    if (column == Column::YesOnAnotherFirst && step.window != WindowStep::None) {
        ASSERT_NO_FATAL_FAILURE(RunWholeOnTheOther(step));
    }
    const std::vector<CutAt> points = CutPoints(step, column, frames);
    const size_t parts = column == Column::Plain ? step.plainParts : 1;
    for (size_t i = static_cast<size_t>(part); i < points.size(); i += parts) {
        const CutAt& at = points[i];
        for (bool yes : {true, false}) {
            SCOPED_TRACE(std::string(step.name) + ", " + ColumnName(column) + ", cut after " +
                         std::to_string(at.taken) + " frames by " + CutName(at.cut) + ", " +
                         (yes ? "YES" : "NO"));
            ASSERT_NO_FATAL_FAILURE(RunCut(step, column, at.taken, at.cut, yes));
            // Its mute reached the device and its last frame, which gives the
            // master back, did not: the outputs are muted while the cut
            // leaves the step's writes half done.
            if (step.mutes && at.taken > step.muteAt) {
                EXPECT_EQ(cutMemory.records.at(kRecordMaster)[kMasterOnByte], 0)
                    << "the master was on again after " << at.taken << " of the step's " << frames
                    << " frames, before its last";
            }
            // A recall sends nothing again, elsewhere neither.
            const bool sentElsewhere =
                column == Column::YesOnAnotherFirst && step.yes != Resend::Nothing;
            const bool masterLeft = cutMemory.records.at(kRecordMaster)[kMasterOnByte] == 0;
            const bool masterOnBefore = before.records.at(kRecordMaster)[kMasterOnByte] == 1;
            // The step's master kept as muted once its mute was queued: a
            // lost link before the mute's frame shows that it never went
            // out; a kill or the program's end leaves it kept, not knowing.
            const bool kept = step.mutes && (at.taken > step.muteAt ||
                                             (at.taken == step.muteAt && at.cut != Cut::LostLink));
            // The device is known by what it holds: a point the step's frames
            // made shows it is the one the step was cut on; what it held as
            // the step began, and nothing of the step, is that device or a
            // unit with the same data, which the question says. A store of
            // the window's settings done elsewhere ends its mark where the
            // device shows it; one that never reached the device leaves its
            // word waiting for it.
            const bool atStart = SameTellingData(cutMemory, before);
            // Done elsewhere, the other device holds a point of the step's
            // course: where the cut device holds just that, nothing tells
            // the two apart, and the cut device is asked as at its start.
            const bool likeTheOther = sentElsewhere && SameTellingData(cutMemory, otherAnswered);
            const bool shown = !atStart && !likeTheOther;
            const bool storeShown = !step.mutes && shown;
            // A master back as the device had it, at its word where it is at
            // the step's start.
            sim::DeviceMemory want = cutMemory;
            const auto switchedBack = [&] {
                if (kept && masterLeft && masterOnBefore)
                    want.records[kRecordMaster][kMasterOnByte] = 1;
            };
            if (sentElsewhere) {
                // Done elsewhere at the user's word: the device it was cut on
                // gets its master back and its mark ended, as a finished step
                // leaves them; at the step's start, its master only at YES.
                if (shown && ((kept && masterLeft) || storeShown)) want = AnsweredNo(step);
                if (!shown && yes) switchedBack();
            } else if (step.yes == Resend::Nothing) {
                // A recall sends nothing again: its master goes back unasked
                // where the device shows it, at YES at its start.
                if (!atStart && kept) want = AnsweredNo(step);
                if (atStart && yes) switchedBack();
            } else if (!atStart) {
                want = yes ? reference : AnsweredNo(step);
                // Sent as a preset load, which marks the current data.
                if (yes && step.yes == Resend::AsPresetLoad)
                    want.records[kRecordTransferMarker] = Record8({0, 0});
            } else if (yes) {
                // At its start: sent there as to the device it was cut on,
                // or, a step of the window's own alone, done there on its own
                // data, which marks nothing.
                want = reference;
            } else {
                switchedBack();
            }
            EXPECT_EQ(MemoryDifference(device.Memory(), want), "");
            // What the device is told of a master kept that goes back unasked.
            const std::string givenBack =
                std::string(step.words) +
                (step.yes == Resend::Nothing ? " Memory 4 was not recalled: the device keeps the "
                                               "data it has, which the window shows."
                                             : "") +
                " Its master is switched back as it was.";
            // A master alone is asked about at the step's start only, where
            // it is off and was on before the step.
            const bool masterAsked = !shown && kept && masterLeft && masterOnBefore;
            if (sentElsewhere || step.yes == Resend::Nothing) {
                ASSERT_EQ(host.questions.size(), masterAsked ? 1u : 0u);
                if (masterAsked) {
                    EXPECT_FALSE(host.questions[0].toSend);
                    EXPECT_EQ(host.questions[0].device, UnsentQuestion::Device::Start);
                    EXPECT_EQ(host.questions[0].master, UnsentQuestion::Master::OffHere);
                }
                if (sentElsewhere && ((kept && (masterLeft || shown)) || storeShown)) {
                    EXPECT_THAT(host.said,
                                ::testing::Contains(::testing::HasSubstr("another device")));
                }
                if (!sentElsewhere) {
                    EXPECT_EQ(host.said, kept && !atStart ? std::vector<std::string>{givenBack}
                                                          : std::vector<std::string>{});
                }
            } else {
                // Asked once, naming the step cut, where this device stands to
                // the one it was cut on, and what each answer does to its
                // master where it is off; a master kept that the question did
                // not name is said at NO.
                ASSERT_EQ(host.questions.size(), 1u);
                const UnsentQuestion& q = host.questions[0];
                EXPECT_TRUE(q.toSend);
                EXPECT_FALSE(q.otherPlace || q.otherVersion);
                EXPECT_EQ(q.device,
                          atStart ? UnsentQuestion::Device::Start : UnsentQuestion::Device::Its);
                EXPECT_EQ(CutStepText({q.cut, q.scene, q.step, q.channel}), step.words);
                EXPECT_EQ(q.master, !(kept && masterLeft) ? UnsentQuestion::Master::None
                                    : atStart             ? UnsentQuestion::Master::MaybeBack
                                                          : UnsentQuestion::Master::GivenBack);
                EXPECT_EQ(q.stepHere, atStart && step.window != WindowStep::None);
                EXPECT_EQ(host.said, !yes && kept && !masterLeft && !atStart
                                         ? std::vector<std::string>{givenBack}
                                         : std::vector<std::string>{});
            }
            if (shown) {
                // The device that shows the step: nothing is left.
                EXPECT_TRUE(PumpUntil([&] { return !NoteKept(); }));
            } else {
                // At the step's start, what stays (the step after NO, a
                // master its device may show, a word for a store's device)
                // waits for a device that shows the step: this one is not
                // asked again, and nothing more is written here.
                const size_t asked = host.questions.size();
                const sim::DeviceMemory answered = device.Memory();
                ASSERT_NO_FATAL_FAILURE(Disconnect());
                ASSERT_NO_FATAL_FAILURE(ConnectTo(false, QuestionAnswer::Yes));
                EXPECT_EQ(host.questions.size(), asked) << "asked again at the step's start";
                EXPECT_EQ(MemoryDifference(device.Memory(), answered), "");
            }
            if (step.yes == Resend::Nothing || sentElsewhere) break;
        }
    }
}

// A step of the window's own cut on this device after its mute (by a lost
// link), and the next connection to another device answered YES first.
// What that YES does there, and what the device answered last then holds,
// whole, against a run of the same that no cut ends:
// - the other device's link lost before its data is in: nothing of the step
//   reached it, the window holds the cut device's data again, and the next
//   connection there asks again; YES there does the step as it ends on that
//   device;
// - the step done there, then cut there after its mute too: YES here does it
//   on this device's data and gives this device's master back as its own
//   step's end would, as the question says;
// - settings changed offline after the cut: the step is not all that was
//   left, and YES there sends the window's data whole, the step's and the
//   edit's, as it would to the cut device.
// What comes between the cut and the YES on the device answered last (the
// other device, but where the step is cut there too: this one).
enum class Between {
    TheOthersLinkLost, // at the other device's first read of an output block
    TheStepCutThere,   // once the step is done there
    AnEditOffline,     // of output 4
};

struct StepHereRow {
    const char* name;
    WindowStep step;
    Between between;
};

void PrintTo(const StepHereRow& r, std::ostream* os) {
    *os << r.name;
}

const StepHereRow kStepHereRows[] = {
    {"ALinkLostBeforeTheOtherDevicesDataIsInTakesTheAnswerBack", WindowStep::OutputEqReset,
     Between::TheOthersLinkLost},
    {"YesHereGivesThisDevicesOwnMutedMasterBackToo", WindowStep::OutputEqReset,
     Between::TheStepCutThere},
    {"WithAnEditMadeOfflineAfterItYesSendsTheWindowsDataWhole", WindowStep::InputBypass,
     Between::AnEditOffline},
};

class StepHereTest : public CutStepFixture, public ::testing::WithParamInterface<StepHereRow> {
protected:
    // The step's row in the cut table.
    const Step& StepOf(WindowStep window) const {
        return *std::find_if(std::begin(kSteps), std::end(kSteps),
                             [window](const Step& s) { return s.window == window; });
    }
    // The step run on the device linked now, `linked`, and cut there by a
    // lost link after its mute.
    void CutAfterItsMute(sim::SimDevice& linked, const Step& step) {
        linked.CutAfterFrames(1);
        step.run(*this);
        ASSERT_TRUE(PumpUntil([&] { return linked.CutReached(); }));
        ASSERT_TRUE(PumpUntil([&] {
            return !session->Link().IsConnected() && g_ConnectionKind.load() == kLinkNone;
        }));
        linked.CutAfterFrames(-1);
    }
    // The row's end with no cut: what the device answered last holds.
    void RunUncut(const Step& step, const StepHereRow& row) {
        if (row.between == Between::TheStepCutThere) {
            ASSERT_NO_FATAL_FAILURE(RunWhole(step, Column::Plain));
            uncut = reference;
        } else if (row.between == Between::TheOthersLinkLost) {
            ASSERT_NO_FATAL_FAILURE(RunWholeOnTheOther(step));
            uncut = otherReference;
        } else {
            // The window's data whole as the cut device holds it once the
            // step has run to its end there and the edit has reached it; the
            // other device keeps the rest of its own.
            ASSERT_NO_FATAL_FAILURE(RunWhole(step, Column::Plain));
            EditOutput4(*this);
            ASSERT_TRUE(Settled());
            ASSERT_TRUE(PumpUntil([&] { return !NoteKept(); }));
            uncut = otherStart;
            uncut.image = device.Memory().image;
        }
    }
    std::vector<uint8_t> WindowImage() const {
        return WithDeviceLock(
            [] { return std::vector<uint8_t>(ParamImage(), ParamImage() + kParamBlockSize); });
    }

    sim::DeviceMemory uncut;
};

TEST_P(StepHereTest, TheDeviceAnsweredLastHoldsWhatARunWithoutTheCutLeaves) {
    const StepHereRow& row = GetParam();
    const Step& step = StepOf(row.step);
    ASSERT_NO_FATAL_FAILURE(RunUncut(step, row));
    ASSERT_NO_FATAL_FAILURE(StartBefore(step, Column::Plain));
    ASSERT_NO_FATAL_FAILURE(CutAfterItsMute(device, step));
    if (row.between == Between::AnEditOffline) EditOutput4(*this);
    host.questions.clear();
    host.answer = [] { return QuestionAnswer::Yes; };
    other.SetMemory(otherStart);
    if (row.between == Between::TheOthersLinkLost) {
        // The other device goes silent at its second read of output 1's
        // block: the first is read before the question, the second after it.
        const std::vector<uint8_t> window = WindowImage();
        int reads = 0;
        other.WhenFrameTaken(
            [&](const sim::SeenFrame& f) {
                return f.command == kCmdRead && f.group == kGroupOutput && f.channel == 0 &&
                       ++reads == 2;
            },
            [&] { other.CutAfterFrames(0); });
        AimAtTheOther();
        const int loads = host.loads;
        ASSERT_TRUE(Seam(*session).Opener().NetConnect());
        ASSERT_TRUE(PumpUntil([&] { return other.CutReached(); }));
        ASSERT_TRUE(PumpUntil([&] {
            return !session->Link().IsConnected() && g_ConnectionKind.load() == kLinkNone;
        }));
        other.CutAfterFrames(-1);
        EXPECT_EQ(host.loads, loads);
        ASSERT_EQ(host.questions.size(), 1u);
        EXPECT_TRUE(host.questions[0].stepHere);
        EXPECT_EQ(MemoryDifference(other.Memory(), otherStart), "");
        EXPECT_EQ(ByteDifference("the window's data", WindowImage(), window), "");
        host.questions.clear();
    }
    ASSERT_NO_FATAL_FAILURE(ConnectTo(true, QuestionAnswer::Yes));
    ASSERT_EQ(host.questions.size(), 1u);
    // The step alone is done again there; with an edit, the window's data goes whole.
    EXPECT_EQ(host.questions[0].stepHere, row.between != Between::AnEditOffline);
    ASSERT_TRUE(PumpUntil([&] { return !UnderWay().InFlight(); }));
    ASSERT_TRUE(Settled());
    sim::SimDevice* answered = &other;
    if (row.between == Between::TheStepCutThere) {
        ASSERT_NO_FATAL_FAILURE(CutAfterItsMute(other, step));
        host.questions.clear();
        ASSERT_NO_FATAL_FAILURE(ConnectTo(false, QuestionAnswer::Yes));
        ASSERT_EQ(host.questions.size(), 1u);
        EXPECT_TRUE(host.questions[0].stepHere);
        EXPECT_NE(host.questions[0].master, UnsentQuestion::Master::None);
        ASSERT_TRUE(PumpUntil([&] { return !UnderWay().InFlight(); }));
        ASSERT_TRUE(Settled());
        answered = &device;
    }
    // The device answered holds what the run without the cut leaves, its
    // master as its own: the other device's as that device had it, this
    // one's given back as its own step's end leaves it, as the question said.
    EXPECT_EQ(MemoryDifference(answered->Memory(), uncut), "");
}

INSTANTIATE_TEST_SUITE_P(EachWay, StepHereTest, ::testing::ValuesIn(kStepHereRows),
                         [](const ::testing::TestParamInfo<StepHereRow>& info) {
                             return std::string(info.param.name);
                         });

// Every step of the window's own has its row in the cut table, and its
// feature's core offers the session its runner, which a YES on another
// device runs.
TEST_F(DeviceBacklogTest, EveryStepOfTheWindowsOwnHasARowAndARunner) {
    MakeSession();
    OfferEveryStep(*session, *data);
    for (int n = 1; n < static_cast<int>(WindowStep::End); ++n) {
        const auto step = static_cast<WindowStep>(n);
        SCOPED_TRACE(CutStepText({TransferKind::None, 0, step, 0}));
        EXPECT_TRUE(std::any_of(std::begin(kSteps), std::end(kSteps), [step](const Step& s) {
            return s.window == step;
        })) << "no row of the cut table runs it";
        EXPECT_TRUE(Seam(*session).HasStepRunner(step)) << "its feature's core offers no runner";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryStep, CutStepTest, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             const Step& step = std::get<0>(info.param);
                             std::string name =
                                 std::string(step.name) + "_" + ColumnName(std::get<1>(info.param));
                             if (std::get<1>(info.param) == Column::Plain && step.plainParts > 1)
                                 name += "_Part" + std::to_string(std::get<2>(info.param) + 1);
                             return name;
                         });

} // namespace
