// Every step that changes the device, cut after each of its frames in turn
// (by a lost link, by the program's end, by a kill), and the next
// connection to the same device answered YES and NO: the simulated device's
// whole memory against the step run to its end (YES), or as the cut left it
// with the master the user had and the step's mark ended as a finished step
// ends it (NO). Nothing is asked again afterwards, and no note is left.
#include "tests/link/BacklogFixture.h"
#include "tests/link/SessionSeam.h"

#include "link/PresetTransfers.h"
#include "model/FrameBuilder.h"
#include "model/ModelLock.h"
#include "model/MusicInput.h"
#include "model/OutputChannel.h"

#include <functional>
#include <string>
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

struct Step {
    const char* name;
    std::function<void(CutStepTest&)> run; // the window's data it sends, then the step
    uint8_t marks;                         // the presets it marks under way
    bool numbersCurrent;                   // it numbers the current data (record 52) itself
    Resend yes;
    // Before the step, delivered whole: an edit of the window's data.
    std::function<void(CutStepTest&)> before = {};
};

void PrintTo(const Step& s, std::ostream* os) {
    *os << s.name;
}

class CutStepTest : public DeviceBacklogTest, public ::testing::WithParamInterface<Step> {
public:
    CDeviceSession& Session() { return *session; }
    CPresetModel& Data() { return *data; }
    using DeviceBacklogTest::SendOutputEqReset;

protected:
    void SetUp() override {
        DeviceBacklogTest::SetUp();
        QuickLinkThatCannotWait();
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
    // comes before the step delivered.
    void StartBefore(const Step& step) {
        ASSERT_NO_FATAL_FAILURE(StartAt(start));
        if (!step.before) return;
        step.before(*this);
        ASSERT_TRUE(Settled());
    }
    // The step run to its end: what it leaves on the device, and how many
    // frames of its own it took (not the rename of edited data that may
    // follow it).
    void RunWhole(const Step& step) {
        ASSERT_NO_FATAL_FAILURE(StartBefore(step));
        step.run(*this);
        ASSERT_TRUE(PumpUntil([&] {
            if (const auto t = UnderWay().InFlight()) frames = static_cast<size_t>(t->frames);
            return !UnderWay().InFlight();
        }));
        ASSERT_TRUE(Settled());
        ASSERT_TRUE(PumpUntil([&] { return !NoteKept(); }));
        reference = device.Memory();
    }
    // The step cut after `taken` of its frames, the next connection answered.
    void RunCut(const Step& step, size_t taken, Cut cut, bool yes) {
        ASSERT_NO_FATAL_FAILURE(StartBefore(step));
        device.CutAfterFrames(static_cast<int>(taken), cut != Cut::LostLink);
        step.run(*this);
        ASSERT_TRUE(PumpUntil([&] { return device.CutReached(); }));
        const int loads = host.loads;
        switch (cut) {
        case Cut::LostLink:
            ASSERT_TRUE(PumpUntil([&] { return !session->IsConnected(); }));
            cutMemory = device.Memory();
            device.CutAfterFrames(-1);
            host.answer = [yes] { return yes ? QuestionAnswer::Yes : QuestionAnswer::No; };
            host.questions.clear();
            session->Opener().FirstConnect();
            ASSERT_TRUE(PumpUntil([&] { return host.loads > loads; }));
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
            host.answer = [yes] { return yes ? QuestionAnswer::Yes : QuestionAnswer::No; };
            session->Opener().FirstConnect();
            ASSERT_TRUE(PumpUntil([&] { return DataLoaded(); }));
            break;
        }
        ASSERT_TRUE(Settled());
        EXPECT_TRUE(PumpUntil([&] { return !NoteKept(); }));
    }
    // NO: the device as the cut left it, with the master the user had and
    // the step's mark ended as a finished step leaves it.
    sim::DeviceMemory AnsweredNo(const Step& step) const {
        sim::DeviceMemory m = cutMemory;
        m.records[kRecordMaster][kMasterOnByte] = start.records.at(kRecordMaster)[kMasterOnByte];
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

    sim::DeviceMemory start, reference, cutMemory;
    size_t frames = 0;
};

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
         t.Session().Transfers().SendPresetToDevice(0, false);
     },
     0x01, true, Resend::Itself},
    {"WholeDeviceFileOfTheCurrentPresetAndStoredPreset2",
     [](CutStepTest& t) {
         PatternInTheImage(0x50);
         PatternInStoredPreset2();
         t.Session().Transfers().SendPresetsToDevice(kCurrentPresetBit | 1u << 2);
     },
     0x05, true, Resend::Itself},
    {"SceneStoreFromTheWindow",
     [](CutStepTest& t) { t.Session().Transfers().SendPresetToDevice(3, true); }, 0x08, true,
     Resend::Itself,
     [](CutStepTest& t) {
         WithDeviceLock([&] { t.Data().GetOut(4)->GetFilter(3)->SetGainCode(170); });
     }},
    {"Recall", [](CutStepTest& t) { t.Session().Transfers().LoadDevicePreset(4); }, 0x00, false,
     Resend::Nothing},
    {"ResetOfAnOutputsEqualiser",
     [](CutStepTest& t) {
         WithDeviceLock([&] { t.Data().GetOut(2)->GetFilter(5)->SetGainCode(260); });
         t.SendOutputEqReset(2);
     },
     0x00, false, Resend::AsPresetLoad},
    {"BypassOfAnInput",
     [](CutStepTest& t) {
         WithDeviceLock([&] { t.Data().GetMusic(1)->GetFilter(4)->SetGainCode(150); });
         t.Session().Transfers().SendInputChannelBlock(1);
     },
     0x00, false, Resend::AsPresetLoad},
};

TEST_P(CutStepTest, CutAfterEachFrameTheNextConnectionEndsItAsTheAnswerSays) {
    const Step& step = GetParam();
    ASSERT_NO_FATAL_FAILURE(RunWhole(step));
    ASSERT_GT(frames, 1u);
    const Cut cuts[] = {Cut::LostLink, Cut::ProgramEnd, Cut::Kill};
    for (size_t taken = 0; taken < frames; ++taken) {
        const Cut cut = cuts[taken % 3];
        for (bool yes : {true, false}) {
            SCOPED_TRACE(std::string(step.name) + " cut after " + std::to_string(taken) +
                         " frames by " + CutName(cut) + ", " + (yes ? "YES" : "NO"));
            ASSERT_NO_FATAL_FAILURE(RunCut(step, taken, cut, yes));
            sim::DeviceMemory want = AnsweredNo(step);
            if (yes && step.yes == Resend::Itself) want = reference;
            if (yes && step.yes == Resend::AsPresetLoad) {
                want = reference;
                want.records[kRecordTransferMarker] = Record8({0, 0});
            }
            EXPECT_EQ(MemoryDifference(device.Memory(), want), "");
            if (step.yes == Resend::Nothing) break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryStep, CutStepTest, ::testing::ValuesIn(kSteps),
                         [](const ::testing::TestParamInfo<Step>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
