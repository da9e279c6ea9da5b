// Every step that changes the device, cut after its frames (by a lost link,
// by the program's end, by a kill), and the next connection to the same
// device answered YES and NO: the simulated device's whole memory against
// the step run to its end (YES), or as the cut left it with the master the
// device had before the step and the step's mark ended as a finished step
// ends it (NO). Nothing is asked again afterwards, and no note is left.
// Two more columns: the master switched off by the user before the step
// (a file brings its own master: NO gives back the device's, not the
// file's), and an answer given first on another device (NO there writes
// nothing there and the cut device is asked again; YES sends the step
// there, and the cut device gets its master back, told so, keeping what
// the cut left). Those two cut at the frames that part the step's states
// (before its mute reached the device, right after it, in its middle,
// before and after its master went back): every other frame leaves the
// device as one of those does.
#include "link/PresetTransfers.h"
#include "model/FrameBuilder.h"
#include "model/ModelLock.h"
#include "model/MusicInput.h"
#include "model/OutputChannel.h"
#include "tests/link/BacklogFixture.h"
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

class CutStepTest;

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

struct Step {
    const char* name;
    std::function<void(CutStepTest&)> run; // the window's data it sends, then the step
    uint8_t marks;                         // the presets it marks under way
    bool numbersCurrent;                   // it numbers the current data (record 52) itself
    Resend yes;
    // Before the step, delivered whole: an edit of the window's data.
    std::function<void(CutStepTest&)> before = {};
    bool current = false;    // it writes the current preset whole (and so YES elsewhere)
    uint8_t storedSlots = 0; // the stored presets it writes whole
};

void PrintTo(const Step& s, std::ostream* os) {
    *os << s.name;
}

using Row = std::tuple<Step, Column>;

class CutStepTest : public DeviceBacklogTest, public ::testing::WithParamInterface<Row> {
public:
    CDeviceSession& Session() { return *session; }
    CPresetModel& Data() { return *data; }
    using DeviceBacklogTest::SendOutputEqReset;

protected:
    void SetUp() override {
        DeviceBacklogTest::SetUp();
        QuickLinkThatCannotWait();
        ASSERT_NO_FATAL_FAILURE(OfferAnotherDevice());
        // Stored presets unlike each other, an ended marker of an earlier
        // store, the master on.
        for (int n = 1; n <= kStoredPresetCount; ++n)
            for (int o = 0; o < kOutputCount; ++o)
                device.SetStoredPresetBytes(n, kOutputBlockOffset + kOutputBlockSize * o + 2,
                                            {static_cast<uint8_t>(0x10 * n + o), 0x02});
        device.SetRecord(kRecordTransferMarker, Record8({0, 5}));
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
            session->AskRecord(SendRequest::MasterRecord);
        }
        ASSERT_TRUE(Settled());
        before = device.Memory();
    }
    // The step run to its end: what it leaves on the device, and how many
    // frames of its own it took (not the rename of edited data that may
    // follow it).
    void RunWhole(const Step& step, Column column) {
        ASSERT_NO_FATAL_FAILURE(StartBefore(step, column));
        step.run(*this);
        ASSERT_TRUE(PumpUntil([&] {
            if (const auto t = UnderWay().InFlight()) frames = static_cast<size_t>(t->frames);
            return !UnderWay().InFlight();
        }));
        ASSERT_TRUE(Settled());
        ASSERT_TRUE(PumpUntil([&] { return !NoteKept(); }));
        reference = device.Memory();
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
            ASSERT_TRUE(PumpUntil([&] { return !session->IsConnected(); }));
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
        EXPECT_TRUE(PumpUntil([&] { return !NoteKept(); }));
    }
    // The other device, connected first, answered so: what was left is the
    // cut device's, and the question says it may be another device. NO
    // writes nothing there; YES sends the step there (what it writes whole
    // as the step run to its end left it), and switches on its master
    // where the question says it is off.
    void AnswerOnTheOther(const Step& step, bool yes) {
        other.SetMemory(otherStart);
        ASSERT_NO_FATAL_FAILURE(ConnectTo(true, yes ? QuestionAnswer::Yes : QuestionAnswer::No));
        if (step.yes == Resend::Nothing) return; // a recall leaves its master alone
        ASSERT_FALSE(host.questions.empty());
        EXPECT_TRUE(host.questions[0].toSend);
        EXPECT_TRUE(host.questions[0].otherPlace);
        EXPECT_TRUE(host.questions[0].otherVersion);
        const sim::DeviceMemory got = other.Memory();
        if (!yes) {
            EXPECT_EQ(MemoryDifference(got, otherStart), "");
            return;
        }
        if (host.questions[0].master == UnsentQuestion::Master::OffHere) {
            EXPECT_EQ(got.records.at(kRecordMaster)[kMasterOnByte], 1);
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

    sim::DeviceMemory start, before, reference, cutMemory;
    size_t frames = 0;
};

// The window's master as a file that holds its own brings it: on.
void FileMasterOn() {
    WithDeviceLock([] { g_DeviceRecords.SetMasterOn(1); });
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

const Step kSteps[] = {
    {"PresetLoad",
     [](CutStepTest& t) {
         PatternInTheImage(0x40);
         FileMasterOn();
         Seam(t.Session()).Transfers().SendPresetToDevice(0, false);
     },
     0x01,
     true,
     Resend::Itself,
     {},
     true},
    {"WholeDeviceFileOfTheCurrentPresetAndStoredPreset2",
     [](CutStepTest& t) {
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
     1u << 2},
    {"SceneStoreFromTheWindow",
     [](CutStepTest& t) { Seam(t.Session()).Transfers().SendPresetToDevice(3, true); }, 0x08, true,
     Resend::Itself,
     [](CutStepTest& t) {
         WithDeviceLock([&] { t.Data().GetOut(4)->GetFilter(3)->SetGainCode(170); });
     },
     false, 1u << 3},
    {"Recall", [](CutStepTest& t) { Seam(t.Session()).Transfers().LoadDevicePreset(4); }, 0x00,
     false, Resend::Nothing},
    {"ResetOfAnOutputsEqualiser",
     [](CutStepTest& t) {
         WithDeviceLock([&] { t.Data().GetOut(2)->GetFilter(5)->SetGainCode(260); });
         t.SendOutputEqReset(2);
     },
     0x00, false, Resend::AsPresetLoad},
    {"BypassOfAnInput",
     [](CutStepTest& t) {
         WithDeviceLock([&] { t.Data().GetMusic(1)->GetFilter(4)->SetGainCode(150); });
         Seam(t.Session()).Transfers().SendInputChannelBlock(1);
     },
     0x00, false, Resend::AsPresetLoad},
};

// The frames a column other than the plain one cuts after: before the
// step's mute reached the device, right after it, in the step's middle, and
// before and after its last frames (its master's return among them).
std::vector<size_t> CutPoints(Column column, size_t frames) {
    std::vector<size_t> at;
    if (column == Column::Plain) {
        for (size_t taken = 0; taken < frames; ++taken)
            at.push_back(taken);
        return at;
    }
    for (size_t taken : {size_t{0}, size_t{1}, frames / 2, frames - 2, frames - 1})
        if (taken < frames && std::find(at.begin(), at.end(), taken) == at.end())
            at.push_back(taken);
    return at;
}

TEST_P(CutStepTest, CutAfterItsFramesTheNextConnectionEndsItAsTheAnswerSays) {
    const Step& step = std::get<0>(GetParam());
    const Column column = std::get<1>(GetParam());
    ASSERT_NO_FATAL_FAILURE(RunWhole(step, column));
    ASSERT_GT(frames, 1u);
    const Cut cuts[] = {Cut::LostLink, Cut::ProgramEnd, Cut::Kill};
    const std::vector<size_t> points = CutPoints(column, frames);
    for (size_t i = 0; i < points.size(); ++i) {
        const size_t taken = points[i];
        const Cut cut = cuts[(column == Column::Plain ? taken : i) % 3];
        for (bool yes : {true, false}) {
            SCOPED_TRACE(std::string(step.name) + ", " + ColumnName(column) + ", cut after " +
                         std::to_string(taken) + " frames by " + CutName(cut) + ", " +
                         (yes ? "YES" : "NO"));
            ASSERT_NO_FATAL_FAILURE(RunCut(step, column, taken, cut, yes));
            const bool sentElsewhere = column == Column::YesOnAnotherFirst;
            // Sent elsewhere, a step that left no master muted here leaves
            // this device as the cut left it: nothing of it is kept for here.
            const bool masterLeft = cutMemory.records.at(kRecordMaster)[kMasterOnByte] == 0;
            sim::DeviceMemory want = sentElsewhere && !masterLeft ? cutMemory : AnsweredNo(step);
            if (yes && !sentElsewhere && step.yes == Resend::Itself) want = reference;
            if (yes && !sentElsewhere && step.yes == Resend::AsPresetLoad) {
                want = reference;
                want.records[kRecordTransferMarker] = Record8({0, 0});
            }
            EXPECT_EQ(MemoryDifference(device.Memory(), want), "");
            // Sent elsewhere at the user's word: the cut device is asked
            // nothing, and told of its master given back.
            if (sentElsewhere && step.yes != Resend::Nothing) {
                EXPECT_TRUE(host.questions.empty());
                if (masterLeft) {
                    EXPECT_THAT(host.said,
                                ::testing::Contains(::testing::HasSubstr("another device")));
                }
            }
            if (step.yes == Resend::Nothing || sentElsewhere) break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryStep, CutStepTest,
    ::testing::Combine(::testing::ValuesIn(kSteps),
                       ::testing::Values(Column::Plain, Column::MasterOffBefore,
                                         Column::NoOnAnotherFirst, Column::YesOnAnotherFirst)),
    [](const ::testing::TestParamInfo<Row>& info) {
        return std::string(std::get<0>(info.param).name) + "_" +
               ColumnName(std::get<1>(info.param));
    });

} // namespace
