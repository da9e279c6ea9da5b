// Every step that changes the device, each run by the very function the
// window runs (a feature's step, features/*/core, or the session's
// transfer), cut after its frames (by a lost link, by the program's end, by
// a kill), and the next connection to the same device answered YES and NO.
// Where the device shows the step under way (a point past its start and
// short of its end) it is the step's beyond doubt; where it holds what it
// held as the step began (a cut before or at the step's mute), or just what
// the step's frames leave (a cut before its master's return), nothing tells
// it from another unit with the same data: the user is first asked which
// device it is, told what it holds and whether its master is off, and says
// this one. Then the step is asked about once,
// in the program's words, with what each answer does to the master the cut
// left off (a recall asks nothing: its master goes back unasked, and the
// device is told so); the simulated device's whole memory is then the step
// run to its end (YES), or as the cut left it with the master the device
// had before the step and the step's mark ended as a finished step ends it
// (NO); no note is left. A step's mute and return each follow a read of the
// device's master record (a file's return, which brings the file's master,
// does not).
// Where and how it cuts: the plain column cuts after every frame, at the
// frames that part the step's states (before anything reached the device,
// before its mute, right after it, in its middle, before its last write and
// before its master's return) by each kind of cut and elsewhere by the kinds
// in turn; a step whose frames are another row's under another name (a mode
// change, the lock's reset) at those frames only. The user's master
// switched off before the step: at those frames by the kinds in turn (a
// file brings its own master: NO gives back the device's, not the file's).
// Another unit connected first, at the step's start and in its middle: one
// of another version that holds just what the cut device holds, or a
// factory unit of the same version with its master on. Neither is asked
// about the step nor written to (a factory unit that holds just what the
// step leaves, or some of what it writes among other data, is asked which
// device it is, and said to be another one); the cut
// device is then asked as above. The step run whole, which rows compare
// with, is made once per step and master and kept for the rows that follow
// in the same process.
// The faults it catches (each tried): a master not given back where the
// device's is off; a unit at the step's start taken for its own without
// the user's word; a unit of another version, or one of the same version
// with other data and its master on, taken for the cut device; a master
// frame sent without the read before it. Every step of the window's own has
// a row here.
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
#include "tests/link/MasterDoors.h"
#include "tests/link/SessionSeam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The version the cut device reports, and another one.
const char* const kVersion = "VELK-FV1.00";
const char* const kOtherVersion = "VELK-FV2.00";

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
enum class Column { Plain, MasterOffBefore, AnotherVersionFirst, FactoryUnitFirst };

const char* ColumnName(Column c) {
    switch (c) {
    case Column::Plain:
        return "Plain";
    case Column::MasterOffBefore:
        return "MasterOffBefore";
    case Column::AnotherVersionFirst:
        return "AnotherVersionFirst";
    case Column::FactoryUnitFirst:
        break;
    }
    return "FactoryUnitFirst";
}

// A failing row names its column in words, not as the enum's bytes.
void PrintTo(Column c, std::ostream* os) {
    *os << ColumnName(c);
}

struct Step {
    const char* name;
    // The step as the questions name it (a recall: as the message of its
    // master given back begins).
    const char* words;
    std::function<void(CutStepFixture&)> run; // the window's data it sends, then the step
    uint8_t marks;                            // the presets it marks under way
    bool numbersCurrent;                      // it numbers the current data (record 52) itself
    Resend yes;
    // Before the step, delivered whole: an edit of the window's data.
    std::function<void(CutStepFixture&)> before = {};
    bool mutes = true; // it mutes the master
    // Its frames are another row's under another name: the plain column, at
    // the frames that part its states.
    bool plainOnly = false;
    WindowStep window = WindowStep::None; // a step of the window's own
    // The master a file it loads brings (-1: none; the user's is then the
    // one the user left before it).
    int filesMaster = -1;
    // Tests its plain column is cut into, each taking every so many of its
    // cut points: a long step keeps within a test's time limit, slow under a
    // sanitizer on a busy machine.
    uint8_t plainParts = 1;
    // The columns of another unit first it has (kAnotherVersion,
    // kFactoryUnit): none where another row's step leaves the same to hold
    // aside and meets the other unit as it does.
    uint8_t otherUnits = 0;
};

constexpr uint8_t kAnotherVersion = 1;
constexpr uint8_t kFactoryUnit = 2;

void PrintTo(const Step& s, std::ostream* os) {
    *os << s.name;
}

// A step, a column and which of the step's parts (0 but in the plain column
// of a step in parts).
using Row = std::tuple<Step, Column, int>;

bool IsMasterWrite(const sim::SeenFrame& f) {
    return f.command == kCmdWrite && f.group == kGroupSystem && f.channel == kRecordMaster;
}

// The step run to its end, with the user's master on or off before it: what
// it leaves on the device, what the device held as its master's return came
// (its last frame: all its other frames taken, not the rename of edited data
// that may follow it; a store's whole memory), its frames, which of them is
// its mute (0 for a step that mutes nothing) and which its last write but
// the master's return.
struct WholeRun {
    sim::DeviceMemory memory;
    sim::DeviceMemory end;
    size_t frames = 0;
    size_t muteAt = 0;
    size_t lastWrite = 0;
    std::vector<sim::SeenFrame> seen; // its frames as the device took them
};

// A unit that holds `memory` holds just what the step's frames leave (as a
// unit that ran it whole does, and the cut device past its last write):
// nothing tells it from the cut device.
bool ShowsTheStepsEnd(const sim::DeviceMemory& memory, const WholeRun& run,
                      const sim::DeviceMemory& before) {
    return SameTellingData(memory, run.end) && !SameTellingData(run.end, before);
}

// A frame writes that part of what tells units apart on the device: the
// name of the current data or of a stored preset, a block of the current
// data, a record.
bool Writes(const sim::SeenFrame& f, const ViewPart& part) {
    if (f.command != kCmdWrite) return false;
    switch (part.read) {
    case ViewRead::Name:
        return f.group == kGroupSystem && f.channel == kRecordPresetName && f.slot == part.index;
    case ViewRead::Block:
        return f.slot == 0 && f.group == part.group && f.channel == part.index;
    case ViewRead::Record:
        return f.group == kGroupSystem && f.channel == part.index;
    }
    return false;
}

// A unit that holds `memory` holds a part of what tells units apart as a
// frame of the step wrote it there, unlike the step's start: some of what
// the step writes, whatever else it holds. (What a recall's read makes
// current is no frame's write: the device copies it from a memory whose
// blocks no read shows.)
bool HoldsSomeOfTheStep(const sim::DeviceMemory& memory, const WholeRun& run,
                        const sim::DeviceMemory& before) {
    for (const ViewPart& part : kViewParts) {
        const std::vector<uint8_t> written = TellingPart(run.end, part);
        const bool byTheStep =
            std::any_of(run.seen.begin(), run.seen.end(),
                        [&part](const sim::SeenFrame& f) { return Writes(f, part); });
        if (byTheStep && written != TellingPart(before, part) &&
            TellingPart(memory, part) == written)
            return true;
    }
    return false;
}

// Made once per step and master, whichever rows of a run ask for it.
std::map<std::pair<std::string, bool>, WholeRun>& WholeRuns() {
    static std::map<std::pair<std::string, bool>, WholeRun> runs;
    return runs;
}

class CutStepFixture : public DeviceBacklogTest {
public:
    CDeviceSession& Session() { return *session; }
    // The face the features' steps are handed.
    IStepCommands& Steps() { return session->Steps(); }
    CPresetModel& Data() { return *data; }

protected:
    void SetUp() override {
        DeviceBacklogTest::SetUp();
        QuickLinkThatCannotWait();
        ASSERT_NO_FATAL_FAILURE(OfferAnotherDevice());
        device.SetVersion(kVersion);
        // A factory unit, its master on.
        factory = sim::SimDevice().Memory();
        ASSERT_EQ(factory.records[kRecordMaster][kMasterOnByte], 1);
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
        if (column == Column::MasterOffBefore) session->UserMaster().ClickUserMasterSwitch(true);
        ASSERT_TRUE(Settled());
        before = device.Memory();
    }
    // The step run to its end, once per step and master.
    void RunWhole(const Step& step, Column column) {
        const auto key = std::make_pair(std::string(step.name), column == Column::MasterOffBefore);
        const auto known = WholeRuns().find(key);
        if (known != WholeRuns().end()) {
            whole = known->second;
            return;
        }
        ASSERT_NO_FATAL_FAILURE(StartBefore(step, column));
        // The worker held while the step queues its frames, so that they are
        // counted before any is answered: a short step could otherwise end
        // before the first look at it.
        ASSERT_NO_FATAL_FAILURE(Park());
        const size_t from = device.FrameCount();
        // The device as the master's return comes, all else of the step
        // taken (the return changes nothing that tells units apart).
        auto atReturn = std::make_shared<std::optional<sim::DeviceMemory>>();
        auto returnLock = std::make_shared<std::mutex>();
        if (step.mutes) {
            auto masters = std::make_shared<int>(0);
            device.WhenFrameTaken(
                [masters](const sim::SeenFrame& f) { return IsMasterWrite(f) && ++*masters == 2; },
                [this, atReturn, returnLock] {
                    const sim::DeviceMemory m = device.Memory();
                    std::lock_guard<std::mutex> l(*returnLock);
                    *atReturn = m;
                });
        }
        step.run(*this);
        size_t frames = 0;
        if (const auto t = UnderWay().InFlight()) frames = static_cast<size_t>(t->frames);
        SessionSeam(*session).ResumeWorker();
        ASSERT_TRUE(PumpUntil([&] {
            if (const auto t = UnderWay().InFlight()) frames = static_cast<size_t>(t->frames);
            return !UnderWay().InFlight();
        }));
        ASSERT_TRUE(Settled());
        ASSERT_TRUE(PumpUntil([&] { return !NoteKept(); }));
        WholeRun run;
        run.memory = device.Memory();
        device.WhenFrameTaken({}, {});
        {
            std::lock_guard<std::mutex> l(*returnLock);
            ASSERT_TRUE(!step.mutes || atReturn->has_value())
                << step.name << "'s master return was never taken";
            run.end = step.mutes ? **atReturn : run.memory;
        }
        run.frames = frames;
        // Its frames went as a step the session owns, which mutes the master
        // itself (and notes the step before its mute leaves); a step that
        // mutes by itself, or sends its frames as plain edits, has none.
        ASSERT_GT(frames, 1u) << step.name
                              << " went to the device as no step of the session's: a step that "
                                 "mutes the master sends its frames through SendMuted (or a "
                                 "transfer), never a master frame of its own";
        const std::vector<sim::SeenFrame> seen = WithoutStatus(device.SeenSince(from));
        ASSERT_GE(seen.size(), frames);
        std::vector<size_t> masters;
        for (size_t i = 0; i < frames; ++i) {
            if (IsMasterWrite(seen[i]))
                masters.push_back(i);
            else if (seen[i].command == kCmdWrite)
                run.lastWrite = i;
        }
        if (step.mutes) {
            // Its mute and, as its last frame, its return, each just after a
            // read of the device's master record.
            ASSERT_EQ(masters.size(), 2u) << step.name << " wrote the master so often";
            run.muteAt = masters.front();
            ASSERT_EQ(masters.back(), frames - 1)
                << step.name << " gave its master back before its end";
            // A file's master goes whole as the file has it: its return
            // reads nothing first.
            for (size_t at : masters) {
                if (at != run.muteAt && step.filesMaster >= 0) continue;
                EXPECT_TRUE(at > 0 && seen[at - 1].command == kCmdRead &&
                            seen[at - 1].group == kGroupSystem &&
                            seen[at - 1].channel == kRecordMaster)
                    << step.name << "'s master frame " << at << " followed no read of the record";
            }
        } else {
            ASSERT_TRUE(masters.empty()) << step.name << " wrote the master";
        }
        // The master at the step's own end is the user's (a file's it loaded,
        // else the one the user left before it), whatever the window's record
        // held meanwhile: a step that leaves the device muted is no step run
        // to its end, however alike its cut and whole runs are.
        const int users = step.filesMaster >= 0 ? step.filesMaster
                                                : before.records.at(kRecordMaster)[kMasterOnByte];
        ASSERT_EQ(run.memory.records.at(kRecordMaster)[kMasterOnByte], users)
            << step.name << " left the device's master, at its own end, as the user did not";
        run.seen.assign(seen.begin(), seen.begin() + static_cast<long>(frames));
        whole = run;
        WholeRuns()[key] = run;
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
        host.calls.clear();
        host.questions.clear();
        host.which.clear();
        host.said.clear();
        if (column == Column::AnotherVersionFirst || column == Column::FactoryUnitFirst) {
            ASSERT_NO_FATAL_FAILURE(MeetTheOtherUnit(column));
            ASSERT_NO_FATAL_FAILURE(Disconnect());
        }
        ASSERT_NO_FATAL_FAILURE(ConnectTo(false, yes ? QuestionAnswer::Yes : QuestionAnswer::No));
    }
    // Another unit connected first: one of another version that holds just
    // what the cut device holds, its master as the cut left it; or a factory
    // unit of the same version, its master on. Nothing is asked there, and
    // nothing written (the link only reads it): the step is the cut
    // device's, which the next connection meets.
    void MeetTheOtherUnit(Column column) {
        const bool anotherVersion = column == Column::AnotherVersionFirst;
        other.SetVersion(anotherVersion ? kOtherVersion : kVersion);
        const sim::DeviceMemory unit = anotherVersion ? cutMemory : factory;
        other.SetMemory(unit);
        // Where a factory unit holds just what the step leaves, or some of
        // what it writes (a reset to flat data) among other data, nothing
        // tells it from the cut device, changed since and switched on by
        // another client: the user is asked, and says it is another one.
        const bool end = ShowsTheStepsEnd(factory, whole, before);
        const bool asked = !anotherVersion && (end || HoldsSomeOfTheStep(factory, whole, before));
        host.whichAnswer = [](const WhichDeviceQuestion&) { return WhichDevice::Another; };
        const size_t from = other.FrameCount();
        ASSERT_NO_FATAL_FAILURE(ConnectTo(true, QuestionAnswer::Yes));
        host.whichAnswer = nullptr;
        if (asked) {
            ASSERT_EQ(host.which.size(), 1u);
            EXPECT_EQ(host.which[0].holds,
                      end ? WhichDeviceQuestion::Holds::End : WhichDeviceQuestion::Holds::Step);
            EXPECT_FALSE(host.which[0].masterOff);
        } else {
            EXPECT_TRUE(host.which.empty()) << "asked which device the other unit is";
        }
        EXPECT_TRUE(host.questions.empty()) << "asked to send the step to the other unit";
        EXPECT_EQ(host.said, std::vector<std::string>{});
        for (const sim::SeenFrame& f : WithoutStatus(other.SeenSince(from)))
            EXPECT_EQ(f.command, kCmdRead) << "the other unit was written: group " << int(f.group)
                                           << ", channel " << int(f.channel);
        EXPECT_EQ(MemoryDifference(other.Memory(), unit), "");
        host.calls.clear();
        host.which.clear();
        host.questions.clear();
        host.said.clear();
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

    sim::DeviceMemory start, before, cutMemory, factory;
    WholeRun whole;
};

// The window's master as a file that holds its own brings it: on, the
// record loaded whole through its owner (as the device's reply loads it).
void FileMasterOn(CutStepFixture&) {
    ChangeMasterAsTheDeviceReplies([](MasterRecord& m) { m[kMasterOnByte] = 1; });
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

// A step another unit meets first in these columns (kAnotherVersion,
// kFactoryUnit), for what it leaves to hold aside: a file's master, stored
// presets, a store's mark without a master, a recall's master alone; a step
// of the window's own whose end a factory unit holds, or not.
Step MetFirstBy(uint8_t units, Step step) {
    step.otherUnits = units;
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
    MetFirstBy(kAnotherVersion | kFactoryUnit,
               InParts(2, WithTheFilesMaster({"PresetLoad", "A preset load was cut short.",
                                              [](CutStepFixture& t) {
                                                  PatternInTheImage(0x40);
                                                  FileMasterOn(t);
                                                  t.Session().Transfers().SendPresetToDevice(
                                                      0, false, nullptr);
                                              },
                                              0x01, true, Resend::Itself}))),
    MetFirstBy(kAnotherVersion,
               InParts(4, WithTheFilesMaster({"WholeDeviceFileOfTheCurrentPresetAndStoredPreset2",
                                              "A whole-device file load was cut short.",
                                              [](CutStepFixture& t) {
                                                  PatternInTheImage(0x50);
                                                  PatternInStoredPreset2();
                                                  FileMasterOn(t);
                                                  Seam(t.Session())
                                                      .Transfers()
                                                      .SendPresetsToDevice(kCurrentPresetBit |
                                                                           1u << 2);
                                              },
                                              0x05, true, Resend::Itself}))),
    MetFirstBy(kAnotherVersion | kFactoryUnit,
               InParts(2, {"SceneStoreFromTheWindow", "Storing memory 3 (Preset 3) was cut short.",
                           [](CutStepFixture& t) {
                               Seam(t.Session()).Transfers().SendPresetToDevice(3, true);
                           },
                           0x08, true, Resend::Itself, EditOutput4, false})),
    MetFirstBy(kAnotherVersion | kFactoryUnit,
               {"Recall", "Recalling memory 4 (Preset 4) was cut short.",
                [](CutStepFixture& t) { t.Session().Transfers().LoadDevicePreset(4); }, 0x00, false,
                Resend::Nothing}),
    MetFirstBy(
        kAnotherVersion | kFactoryUnit,
        OfTheWindow("ResetOfAnOutputsEqualiser", "The Reset EQ of output 3 was cut short.",
                    WindowStep::OutputEqReset,
                    [](CutStepFixture& t) { steps::ResetOutputEq(t.Steps(), t.Data(), 2); })),
    PlainOnly(OfTheWindow(
        "ModeChangeOfAnOutputsEqualiser",
        "Switching output 3's equaliser between PEQ and GEQ was cut short.",
        WindowStep::OutputEqMode,
        [](CutStepFixture& t) { steps::SwitchOutputEqMode(t.Steps(), t.Data(), 2, 1); })),
    MetFirstBy(kFactoryUnit,
               OfTheWindow("ResetOfAnInputsEqualiser", "The Reset EQ of input 2 was cut short.",
                           WindowStep::InputEqReset,
                           [](CutStepFixture& t) { steps::ResetInputEq(t.Steps(), t.Data(), 1); })),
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
             0x01, true, Resend::Itself, EditOutput4});
        s.window = WindowStep::LockReset;
        return s;
    }()};

struct CutAt {
    size_t taken;
    Cut cut;
};

const Cut kKinds[] = {Cut::LostLink, Cut::ProgramEnd, Cut::Kill};

// The frames that part the step's states: before anything reached the
// device, before its mute (the read of the master record before it taken),
// right after it, in the step's middle, before its last write, and before
// its master's return (a store: before its last frame).
std::vector<size_t> StatePoints(const WholeRun& run) {
    std::vector<size_t> at;
    for (size_t taken :
         {size_t{0}, run.muteAt, run.muteAt + 1, run.frames / 2, run.lastWrite, run.frames - 1})
        if (taken < run.frames && std::find(at.begin(), at.end(), taken) == at.end())
            at.push_back(taken);
    std::sort(at.begin(), at.end());
    return at;
}

// The plain column: each of those frames by each kind of cut, every other
// frame by the kinds in turn (not for a step whose frames are another
// row's). The master switched off before: those frames, by the kinds in
// turn. Another unit first: where the cut device is at the step's start
// (its master off, where the step mutes) and in the step's middle, once
// with the program going on and once with a new one.
std::vector<CutAt> CutPoints(const Step& step, Column column, const WholeRun& run) {
    const std::vector<size_t> states = StatePoints(run);
    std::vector<CutAt> at;
    switch (column) {
    case Column::Plain:
        for (size_t taken = 0; taken < run.frames; ++taken) {
            if (std::find(states.begin(), states.end(), taken) != states.end()) {
                for (Cut cut : kKinds)
                    at.push_back({taken, cut});
            } else if (!step.plainOnly) {
                at.push_back({taken, kKinds[taken % 3]});
            }
        }
        break;
    case Column::MasterOffBefore:
        for (size_t i = 0; i < states.size(); ++i)
            at.push_back({states[i], kKinds[i % 3]});
        break;
    case Column::AnotherVersionFirst:
        // The other unit holds what the cut device holds: the step's start
        // (with the master off where the step mutes), or a point under way.
        at.push_back({step.mutes ? run.muteAt + 1 : 0, Cut::Kill});
        at.push_back({run.frames / 2, Cut::LostLink});
        break;
    case Column::FactoryUnitFirst:
        at.push_back({step.mutes ? run.muteAt + 1 : 0, Cut::LostLink});
        at.push_back({run.frames / 2, Cut::ProgramEnd});
        break;
    }
    return at;
}

// Every step in the plain column; with the master off before, every step
// but those whose frames are another row's; another unit first, the steps
// that say so.
std::vector<Row> Rows() {
    std::vector<Row> rows;
    for (const Step& step : kSteps) {
        for (int part = 0; part < step.plainParts; ++part)
            rows.emplace_back(step, Column::Plain, part);
        if (!step.plainOnly) rows.emplace_back(step, Column::MasterOffBefore, 0);
        if (step.otherUnits & kAnotherVersion)
            rows.emplace_back(step, Column::AnotherVersionFirst, 0);
        if (step.otherUnits & kFactoryUnit) rows.emplace_back(step, Column::FactoryUnitFirst, 0);
    }
    return rows;
}

class CutStepTest : public CutStepFixture, public ::testing::WithParamInterface<Row> {};

TEST_P(CutStepTest, CutAfterItsFramesTheNextConnectionEndsItAsTheAnswerSays) {
    const Step& step = std::get<0>(GetParam());
    const Column column = std::get<1>(GetParam());
    const int part = std::get<2>(GetParam());
    ASSERT_NO_FATAL_FAILURE(RunWhole(step, column));
    const std::vector<CutAt> points = CutPoints(step, column, whole);
    const size_t parts = column == Column::Plain ? step.plainParts : 1;
    for (size_t i = static_cast<size_t>(part); i < points.size(); i += parts) {
        const CutAt& at = points[i];
        for (bool yes : {true, false}) {
            SCOPED_TRACE(std::string(step.name) + ", " + ColumnName(column) + ", cut after " +
                         std::to_string(at.taken) + " of " + std::to_string(whole.frames) +
                         " frames by " + CutName(at.cut) + ", " +
                         (step.yes == Resend::Nothing ? "nothing asked"
                          : yes                       ? "YES"
                                                      : "NO"));
            ASSERT_NO_FATAL_FAILURE(RunCut(step, column, at.taken, at.cut, yes));
            const int masterCut = cutMemory.records.at(kRecordMaster)[kMasterOnByte];
            // Its mute reached the device and its return did not: the
            // outputs are muted while the cut leaves the step's writes half
            // done.
            if (step.mutes && at.taken > whole.muteAt) {
                EXPECT_EQ(masterCut, 0)
                    << "the master was on again after " << at.taken << " of the step's "
                    << whole.frames << " frames, before its return";
            }
            const bool masterLeft = masterCut == 0;
            // The step's master kept as muted where its mute may have
            // reached the device: a lost link shows that the frame it cut
            // never went out, the program's end whether the mute went out; a
            // kill leaves the note made as the mute was queued (with the read
            // of the master record before it, after a file's reads), which
            // cannot know.
            const bool kept =
                step.mutes &&
                (at.taken > whole.muteAt || (at.taken == whole.muteAt && at.cut != Cut::LostLink) ||
                 (at.taken + 1 >= whole.muteAt && at.cut == Cut::Kill));
            // Where the device holds what it held as the step began, or just
            // what the step's frames leave (cut before its master's
            // return), nothing tells it from another unit with the same
            // data (one that ran the step whole and was muted since): the
            // user says it is this one, told what it holds and whether its
            // master is off.
            const bool atStart = SameTellingData(cutMemory, before);
            const bool atEnd = ShowsTheStepsEnd(cutMemory, whole, before);
            const bool somethingLeft = step.yes != Resend::Nothing || kept;
            if ((atStart || atEnd) && somethingLeft) {
                ASSERT_EQ(host.which.size(), 1u);
                const WhichDeviceQuestion& w = host.which[0];
                EXPECT_EQ(w.holds, atStart ? WhichDeviceQuestion::Holds::Start
                                           : WhichDeviceQuestion::Holds::End);
                EXPECT_EQ(w.masterOff, masterLeft);
                EXPECT_EQ(DeviceText(w.here), DeviceText(w.keptFrom));
                // Before the step itself is asked about.
                const auto asked = [&](const char* call) {
                    return std::find(host.calls.begin(), host.calls.end(), call) -
                           host.calls.begin();
                };
                EXPECT_LT(asked("ask which device"), asked("ask"));
                EXPECT_EQ(CutStepText(w.step), step.words);
            } else {
                EXPECT_TRUE(host.which.empty()) << "asked which device the step's own is";
            }
            // YES: the step run to its end. NO, or a master alone: the device
            // as the cut left it, its master as it had it before the step
            // and the step's mark ended (a master the step never muted, as
            // it is).
            sim::DeviceMemory want = cutMemory;
            if (step.yes == Resend::Nothing) {
                if (kept) want = AnsweredNo(step);
            } else if (yes) {
                want = whole.memory;
                // Sent as a preset load, which marks the current data.
                if (step.yes == Resend::AsPresetLoad)
                    want.records[kRecordTransferMarker] = Record8({0, 0});
            } else {
                want = AnsweredNo(step);
            }
            EXPECT_EQ(MemoryDifference(device.Memory(), want), "");
            // What the device is told of a master kept that is not asked
            // about: given back, or left on where it is on.
            const std::string told =
                std::string(step.words) +
                (step.yes == Resend::Nothing ? " Memory 4 was not recalled: the device keeps the "
                                               "data it has, which the window shows."
                                             : "") +
                (masterLeft ? " Its master is switched back as it was."
                            : " Its master is left as the device has it.");
            if (step.yes == Resend::Nothing) {
                EXPECT_TRUE(host.questions.empty());
                // Untold, the master stays owed and the note with it.
                ASSERT_EQ(host.said,
                          kept ? std::vector<std::string>{told} : std::vector<std::string>{});
            } else {
                // Asked once, naming the step cut, and what each answer does
                // to its master where it is off.
                ASSERT_EQ(host.questions.size(), 1u);
                const UnsentQuestion& q = host.questions[0];
                EXPECT_TRUE(q.toSend);
                EXPECT_FALSE(q.otherPlace || q.otherVersion);
                EXPECT_EQ(CutStepText({q.cut, q.scene, q.step, q.channel}), step.words);
                EXPECT_EQ(q.master, kept && masterLeft);
                if (q.master) {
                    const int users = step.filesMaster >= 0
                                          ? step.filesMaster
                                          : before.records.at(kRecordMaster)[kMasterOnByte];
                    EXPECT_EQ(q.masterAtYes, users);
                    EXPECT_EQ(q.masterBefore, before.records.at(kRecordMaster)[kMasterOnByte]);
                }
                EXPECT_EQ(host.said, !yes && kept && !masterLeft ? std::vector<std::string>{told}
                                                                 : std::vector<std::string>{});
            }
            EXPECT_TRUE(PumpUntil([&] { return !NoteKept(); })) << "a note was left";
            // A recall is asked nothing: no answer to give otherwise.
            if (step.yes == Resend::Nothing) break;
        }
    }
}

// Every step of the window's own has its row in the cut table.
TEST(CutStepTable, EveryStepOfTheWindowsOwnHasARow) {
    for (int n = 1; n < static_cast<int>(WindowStep::End); ++n) {
        const auto step = static_cast<WindowStep>(n);
        EXPECT_TRUE(std::any_of(std::begin(kSteps), std::end(kSteps),
                                [step](const Step& s) { return s.window == step; }))
            << "no row of the cut table runs " << CutStepText({TransferKind::None, 0, step, 0});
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
