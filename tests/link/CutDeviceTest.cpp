// Which device a cut step belongs to, known by what it holds: every step that
// mutes or writes is cut on one unit (X, data of its own, no serial number),
// the program killed there, and another unit of the same kind and version
// (U) comes next at the same place. U is another device (factory data, its
// master off; or a marker naming a preset the step marks, edits of its own,
// its master on), or a twin that holds what X held as the step began (its
// master off or on). Each answer there (YES, NO, none) is judged by U's
// whole memory, and then X's next connection by X's, and by what each is
// asked:
// - another device: asked "Send it to this device?" as another device's,
//   nothing of its master; YES writes the step there (a step of the
//   window's own alone, done on its own data), NO writes nothing there, and
//   none leaves the note byte for byte. X is then asked as the device it
//   was cut on, or, after YES there, gets its master back and is told.
// - the twin: asked as a device that may be X, the master where it is off
//   switched back by either answer. X then is asked only what it shows of
//   the step, its master back unasked where it shows it (told the step went
//   to another device after YES at the twin), and nothing where it does not.
// The cut points part X's states: where nothing X lets be read changed
// (the mute alone, a marker, nothing), X itself is at the step's start.
#include "features/inputs/core/InputSteps.h"
#include "features/outputs/core/OutputSteps.h"
#include "features/presets/core/PresetSteps.h"
#include "link/PresetTransfers.h"
#include "model/ModelLock.h"
#include "tests/link/BacklogFixture.h"
#include "tests/link/ByteDifference.h"
#include "tests/link/SessionSeam.h"
#include "tests/link/SimFrames.h"

#include <gmock/gmock.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace {

enum class CutKind {
    WholeDevice,
    PresetFile,
    Store,
    Recall,
    OutputReset,
    OutputMode,
    InputReset,
    InputMode,
    Bypass,
    LockReset
};

struct UnitCut {
    const char* name;
    CutKind step;
    int taken; // the frames X took before the kill
};

// The unit that comes next.
enum class Unit { FactoryMasterOff, MarkedEditedMasterOn, TwinMasterOff, TwinMasterOn };

const char* UnitName(Unit u) {
    switch (u) {
    case Unit::FactoryMasterOff:
        return "FactoryMasterOff";
    case Unit::MarkedEditedMasterOn:
        return "MarkedEditedMasterOn";
    case Unit::TwinMasterOff:
        return "TwinMasterOff";
    case Unit::TwinMasterOn:
        break;
    }
    return "TwinMasterOn";
}

const char* AnswerName(QuestionAnswer a) {
    return a == QuestionAnswer::Yes ? "Yes" : a == QuestionAnswer::No ? "No" : "None";
}

void PrintTo(const UnitCut& c, std::ostream* os) {
    *os << c.name;
}
void PrintTo(Unit u, std::ostream* os) {
    *os << UnitName(u);
}

using UnitRow = std::tuple<UnitCut, Unit, QuestionAnswer>;

bool IsTwin(Unit u) {
    return u == Unit::TwinMasterOff || u == Unit::TwinMasterOn;
}

// A step of the window's own, which YES does again on another device's own data.
bool WindowsOwnStep(CutKind k) {
    return k == CutKind::OutputReset || k == CutKind::OutputMode || k == CutKind::InputReset ||
           k == CutKind::InputMode || k == CutKind::Bypass || k == CutKind::LockReset;
}

bool StepMutes(CutKind k) {
    return k != CutKind::Store;
}

// The presets a step marks under way (bit n: preset n, 0 the current data),
// and the last of them, which a finished step's marker names.
uint8_t MarkedBy(CutKind k) {
    switch (k) {
    case CutKind::WholeDevice:
        return 0x05;
    case CutKind::Store:
        return 0x08;
    case CutKind::PresetFile:
    case CutKind::LockReset:
        return 0x01;
    default:
        return 0x00;
    }
}
uint8_t LastMarkedOf(uint8_t marks) {
    uint8_t last = 0;
    for (uint8_t n = 0; n <= kStoredPresetCount; ++n)
        if (marks & (1u << n)) last = n;
    return last;
}

int MasterOnIn(const sim::DeviceMemory& m) {
    return m.records.at(kRecordMaster)[kMasterOnByte];
}

class CutDeviceTest : public DeviceBacklogTest, public ::testing::WithParamInterface<UnitRow> {
protected:
    void SetUp() override {
        DeviceBacklogTest::SetUp();
        QuickLinkThatCannotWait();
        // X: data of its own (its name, bands the window's own steps reset
        // off flat, stored presets unlike the factory's), a store's ended
        // marker, its master on.
        device.SetImageBytes(kPresetNameOffset, {'C', 'a', 'r', ' ', 'X', 0});
        device.SetImageBytes(kOutputBlockOffset + kOutputBlockSize * 2 + 8 * 5 + 2, {0x94, 0x02});
        device.SetImageBytes(kMusicBlockOffset + kMusicBlockSize * 1 + 8 * 4 + 2, {0x26, 0x02});
        for (int n = 1; n <= kStoredPresetCount; ++n)
            device.SetStoredPresetBytes(n, kOutputBlockOffset + 2,
                                        {static_cast<uint8_t>(0x10 * n)});
        device.SetRecord(kRecordTransferMarker, Record8({0, 5}));
        xStart = device.Memory();
    }
    void SessionMade() override {
        steps::OfferOutputSteps(session->Steps(), *data);
        steps::OfferInputSteps(session->Steps(), *data);
        steps::OfferLockReset(session->Steps(), *data, {});
    }
    const UnitCut& Cut() const { return std::get<0>(GetParam()); }
    Unit TheUnit() const { return std::get<1>(GetParam()); }
    QuestionAnswer Answer() const { return std::get<2>(GetParam()); }

    // U as it starts.
    sim::DeviceMemory UnitStart() const {
        sim::DeviceMemory u;
        switch (TheUnit()) {
        case Unit::FactoryMasterOff:
        case Unit::MarkedEditedMasterOn: {
            sim::SimDevice factory;
            if (TheUnit() == Unit::FactoryMasterOff) {
                factory.TurnMasterOn(false);
            } else {
                factory.SetImageBytes(kPresetNameOffset, {'C', 'a', 'r', ' ', 'U', 0});
                factory.SetImageBytes(kOutputBlockOffset + 8 + 2, {0x80, 0x02});
                // A marker of a preset the step marks (the current data's, or memory 3's).
                factory.SetRecord(
                    kRecordTransferMarker,
                    Record8({1, static_cast<uint8_t>(Cut().step == CutKind::Store ? 3 : 0)}));
            }
            u = factory.Memory();
            break;
        }
        case Unit::TwinMasterOff:
        case Unit::TwinMasterOn:
            u = xStart;
            u.records[kRecordMaster][kMasterOnByte] = TheUnit() == Unit::TwinMasterOn ? 1 : 0;
            break;
        }
        return u;
    }

    // The step, on the window's data: a file's (a pattern in the current
    // preset and stored preset 2; its master on), the window's settings
    // stored as memory 3, memory 4 recalled, or a step of the window's own.
    void Step() {
        const auto file = [] {
            WithDeviceLock([] {
                for (int o = 0; o < kOutputCount; ++o)
                    ParamImage()[kOutputBlockOffset + kOutputBlockSize * o + 2] =
                        static_cast<uint8_t>(0x40 + o);
                std::memset(StoredPreset(2) + kOutputBlockOffset + 2, 0x44, 6);
                g_DeviceRecords.SetMasterOn(1);
            });
        };
        switch (Cut().step) {
        case CutKind::WholeDevice:
            file();
            session->Transfers().SendPresetsToDevice(kCurrentPresetBit | 1u << 2, nullptr);
            return;
        case CutKind::PresetFile:
            file();
            session->Transfers().SendPresetToDevice(0, false, nullptr);
            return;
        case CutKind::Store:
            session->Transfers().SendPresetToDevice(3, true, nullptr);
            return;
        case CutKind::Recall:
            session->Transfers().LoadDevicePreset(4);
            return;
        case CutKind::OutputReset:
            steps::ResetOutputEq(session->Steps(), *data, 2);
            return;
        case CutKind::OutputMode:
            steps::SwitchOutputEqMode(session->Steps(), *data, 2, 1);
            return;
        case CutKind::InputReset:
            steps::ResetInputEq(session->Steps(), *data, 1);
            return;
        case CutKind::InputMode:
            steps::SwitchInputEqMode(session->Steps(), *data, 1, 1);
            return;
        case CutKind::Bypass:
            steps::BypassInputEq(session->Steps(), *data, 1, 1, nullptr);
            return;
        case CutKind::LockReset:
            steps::ResetLockedData(session->Steps(), *data, nullptr, {});
            return;
        }
    }
    // A unit as it starts, with the step run to its end on it by a fresh
    // start: what it holds then.
    sim::DeviceMemory RunWhole(const sim::DeviceMemory& unit) {
        device.SetMemory(unit);
        EXPECT_NO_FATAL_FAILURE(StartAfresh());
        Step();
        EXPECT_TRUE(PumpUntil([&] { return !UnderWay().InFlight(); }));
        EXPECT_TRUE(Settled());
        EXPECT_TRUE(PumpUntil([&] { return !NoteKept(); }));
        return device.Memory();
    }
    // X as the kill leaves it, the note of the next start on disk.
    void CutOnX() {
        device.SetMemory(xStart);
        ASSERT_NO_FATAL_FAILURE(StartAfresh());
        device.CutAfterFrames(Cut().taken, true);
        Step();
        ASSERT_TRUE(PumpUntil([&] { return device.CutReached(); }));
        xCut = device.Memory();
        SessionSeam(*session).FlushNote();
        StartFromTheNote();
        device.CutAfterFrames(-1);
    }
    // The next connection at the USB path, the question answered so.
    void Connect(QuestionAnswer answer) {
        host.answer = [answer] { return answer; };
        const int loads = host.loads;
        ASSERT_TRUE(Seam(*session).Opener().ConnectUsb());
        if (answer == QuestionAnswer::None) {
            ASSERT_TRUE(PumpUntil(
                [&] { return !host.questions.empty() && !session->Link().IsConnected(); }));
            return;
        }
        ASSERT_TRUE(PumpUntil([&] { return host.loads > loads; }));
        ASSERT_TRUE(Settled());
    }
    // U as YES writes the step there: as the step run to its end writes it
    // on X (a step of the window's own: as it runs on U's own data), the
    // rest U's own, its master as the question said.
    sim::DeviceMemory UnitAfterYes(const sim::DeviceMemory& xWhole,
                                   const sim::DeviceMemory& uWhole) const {
        const sim::DeviceMemory u = UnitStart();
        if (Cut().step == CutKind::Recall) return u;
        if (IsTwin(TheUnit()) || WindowsOwnStep(Cut().step)) return uWhole;
        sim::DeviceMemory want = u;
        std::vector<int> records = {kRecordOutputMapA, kRecordOutputMapB, kRecordPresetSelect,
                                    kRecordTransferMarker};
        switch (Cut().step) {
        case CutKind::Store:
            want.presets[2] = xWhole.presets[2];
            std::copy_n(xWhole.image.begin() + kPresetNameOffset, kPresetNameSize,
                        want.image.begin() + kPresetNameOffset);
            break;
        case CutKind::WholeDevice:
            want.presets[1] = xWhole.presets[1];
            records.push_back(kRecordSources);
            [[fallthrough]];
        default:
            // A file: its data, and its master with it.
            want.image = xWhole.image;
            records.push_back(kRecordMaster);
            break;
        }
        for (int record : records)
            want.records[record] = xWhole.records.at(record);
        return want;
    }

    sim::DeviceMemory xStart, xCut;
};

TEST_P(CutDeviceTest, KnownByWhatItHolds) {
    const UnitCut& c = Cut();
    const QuestionAnswer answer = Answer();
    const sim::DeviceMemory uStart = UnitStart();
    const sim::DeviceMemory xWhole = RunWhole(xStart);
    const sim::DeviceMemory uWhole = RunWhole(uStart);
    ASSERT_NO_FATAL_FAILURE(CutOnX());
    const std::vector<uint8_t> noteBefore = ReadFileBytes(NotePath(NoteFolder(), 1));
    // The mute reached X: its master is off, and the note keeps it.
    const bool kept = StepMutes(c.step) && MasterOnIn(xCut) == 0;
    // X holds a point of the step's course, or what it held as it began.
    const bool xShows = !SameTellingData(xCut, xStart);
    const bool twin = IsTwin(TheUnit());
    const bool uOff = MasterOnIn(uStart) == 0;

    // U at the place: its answer.
    device.SetMemory(uStart);
    const size_t before = device.FrameCount();
    ASSERT_NO_FATAL_FAILURE(Connect(answer));
    sim::DeviceMemory want = uStart;
    if (c.step == CutKind::Recall) {
        // A master alone: asked about on the twin whose master is off.
        const bool asked = twin && kept && uOff;
        ASSERT_EQ(host.questions.size(), asked ? 1u : 0u);
        if (asked) {
            EXPECT_FALSE(host.questions[0].toSend);
            EXPECT_EQ(host.questions[0].device, UnsentQuestion::Device::Start);
            EXPECT_EQ(host.questions[0].master, UnsentQuestion::Master::OffHere);
            if (answer == QuestionAnswer::Yes) want.records[kRecordMaster][kMasterOnByte] = 1;
        }
    } else {
        ASSERT_EQ(host.questions.size(), 1u);
        const UnsentQuestion& q = host.questions[0];
        EXPECT_TRUE(q.toSend);
        EXPECT_FALSE(q.otherPlace || q.otherVersion);
        EXPECT_EQ(q.device, twin ? UnsentQuestion::Device::Start : UnsentQuestion::Device::Other);
        EXPECT_EQ(q.master, twin && kept && uOff ? UnsentQuestion::Master::MaybeBack
                                                 : UnsentQuestion::Master::None);
        EXPECT_EQ(q.stepHere, WindowsOwnStep(c.step));
        if (answer == QuestionAnswer::Yes) {
            want = UnitAfterYes(xWhole, uWhole);
            if (twin && kept && uOff) want.records[kRecordMaster][kMasterOnByte] = 1;
        } else if (answer == QuestionAnswer::No && twin && kept && uOff) {
            want.records[kRecordMaster][kMasterOnByte] = 1;
        }
    }
    EXPECT_EQ(MemoryDifference(device.Memory(), want), "");
    if (answer == QuestionAnswer::None) {
        // Closed unanswered: nothing written, the note as it was.
        SessionSeam(*session).FlushNote();
        EXPECT_EQ(ByteDifference("the note", ReadFileBytes(NotePath(NoteFolder(), 1)), noteBefore),
                  "");
    }
    if (answer == QuestionAnswer::No && !twin) {
        // Another device, NO: not a frame written there, not even its own name.
        for (const sim::SeenFrame& f : WithoutStatus(device.SeenSince(before)))
            EXPECT_EQ(f.command, kCmdRead)
                << "a write of group " << int(f.group) << " channel " << int(f.channel);
    }
    // Asked no more there.
    const sim::DeviceMemory answered = device.Memory();
    if (session->Link().IsConnected()) {
        ASSERT_NO_FATAL_FAILURE(Disconnect());
    }
    const size_t asked = host.questions.size();
    if (answer != QuestionAnswer::None) {
        ASSERT_NO_FATAL_FAILURE(Connect(QuestionAnswer::Yes));
        EXPECT_EQ(host.questions.size(), asked) << "asked again at the same unit";
        EXPECT_EQ(MemoryDifference(device.Memory(), answered), "");
        ASSERT_NO_FATAL_FAILURE(Disconnect());
    }

    // X at the place again, everything it is asked answered YES.
    device.SetMemory(xCut);
    host.said.clear();
    ASSERT_NO_FATAL_FAILURE(Connect(QuestionAnswer::Yes));
    const std::vector<UnsentQuestion> atX(host.questions.begin() + static_cast<long>(asked),
                                          host.questions.end());
    // What was left stays X's where U was another device and its answer
    // sent nothing, or where the twin's NO holds it for a device that shows
    // the step, as X does.
    const bool leftForX =
        c.step != CutKind::Recall &&
        (answer == QuestionAnswer::None || (!twin && answer == QuestionAnswer::No) ||
         (twin && answer == QuestionAnswer::No && xShows));
    // YES sends the step elsewhere than X on another device, and on the
    // twin where X shows the step (the twin may be another unit).
    const bool sentElsewhere =
        c.step != CutKind::Recall && answer == QuestionAnswer::Yes && (!twin || xShows);
    // X's master left muted: kept for X; once the twin has answered for it
    // (its master off, as X's is), kept only for a device that shows the
    // step. A twin whose master is on is not X, whatever it answered.
    enum class Entry { None, Open, AlongOnly } entry = kept ? Entry::Open : Entry::None;
    if (kept && twin && answer != QuestionAnswer::None && uOff)
        entry = xShows ? Entry::AlongOnly : Entry::None;
    // Where the twin, after YES, holds just what the cut left on X, nothing
    // tells X from it: X is asked about its master as at the step's start.
    const bool likeTheTwin = twin && sentElsewhere && SameTellingData(xCut, answered);
    // A store done elsewhere leaves a word, and its mark to end, for X.
    const bool storeWord = sentElsewhere && c.step == CutKind::Store;
    sim::DeviceMemory xWant = xCut;
    if (leftForX) {
        ASSERT_EQ(atX.size(), 1u);
        EXPECT_TRUE(atX[0].toSend);
        EXPECT_EQ(atX[0].device,
                  xShows ? UnsentQuestion::Device::Its : UnsentQuestion::Device::Start);
        // Sent there as the step run whole; a step of the window's own at
        // X's start done again there alone; one X shows sent as a preset load.
        xWant = xWhole;
        if (WindowsOwnStep(c.step) && xShows)
            xWant.records[kRecordTransferMarker] = Record8({0, 0});
    } else if ((entry != Entry::None || storeWord) && xShows && !likeTheTwin) {
        // Back unasked where X shows the step, its mark ended as a finished
        // step's, and said.
        EXPECT_TRUE(atX.empty());
        if (entry != Entry::None) xWant.records[kRecordMaster][kMasterOnByte] = 1;
        const std::vector<uint8_t>& mark = xCut.records.at(kRecordTransferMarker);
        const uint8_t marks = MarkedBy(c.step);
        if (mark[0] == 1 && mark[1] <= kStoredPresetCount && (marks & (1u << mark[1]))) {
            xWant.records[kRecordTransferMarker] = Record8({0, LastMarkedOf(marks)});
            xWant.records[kRecordPresetSelect] = {0};
        }
        EXPECT_FALSE(host.said.empty());
        if (sentElsewhere) {
            EXPECT_THAT(host.said, ::testing::Contains(::testing::HasSubstr("another device")));
        }
    } else if (entry != Entry::None && MasterOnIn(xCut) == 0) {
        // At its start: its master asked about, YES switches it on.
        ASSERT_EQ(atX.size(), 1u);
        EXPECT_FALSE(atX[0].toSend);
        EXPECT_EQ(atX[0].master, UnsentQuestion::Master::OffHere);
        xWant.records[kRecordMaster][kMasterOnByte] = 1;
        if (sentElsewhere) {
            EXPECT_THAT(host.said, ::testing::Contains(::testing::HasSubstr("another device")));
        }
    } else {
        EXPECT_TRUE(atX.empty());
    }
    EXPECT_EQ(MemoryDifference(device.Memory(), xWant), "");
}

const UnitCut kUnitCuts[] = {
    // A whole-device file reads the music blocks of stored preset 2 first.
    {"WholeDeviceAtItsMute", CutKind::WholeDevice, kMusicInputCount + 1},
    {"WholeDeviceAtTheCurrentDatasBegin", CutKind::WholeDevice, kMusicInputCount + 2},
    {"WholeDeviceAtTheCurrentDatasEnd", CutKind::WholeDevice, kMusicInputCount + 23},
    {"WholeDeviceInStoredPreset2", CutKind::WholeDevice, kMusicInputCount + 33},
    {"PresetFileInItsOutputs", CutKind::PresetFile, 14},
    {"StoreAtItsFirstFrame", CutKind::Store, 1},
    {"StoreAtItsThirdFrame", CutKind::Store, 3},
    {"RecallAtItsMute", CutKind::Recall, 1},
    {"RecallAfterItsFirstRead", CutKind::Recall, 2},
    {"OutputResetAtItsMute", CutKind::OutputReset, 1},
    {"OutputResetAfterItsBlock", CutKind::OutputReset, 2},
    {"OutputModeAfterItsBlock", CutKind::OutputMode, 2},
    {"InputResetAfterItsBlock", CutKind::InputReset, 2},
    {"InputModeAfterItsBlock", CutKind::InputMode, 2},
    {"BypassAllAfterItsBlock", CutKind::Bypass, 3},
    {"LockResetInItsOutputs", CutKind::LockReset, 14},
};

std::vector<UnitRow> UnitRows() {
    std::vector<UnitRow> rows;
    for (const UnitCut& c : kUnitCuts) {
        for (Unit u : {Unit::FactoryMasterOff, Unit::MarkedEditedMasterOn, Unit::TwinMasterOff,
                       Unit::TwinMasterOn})
            for (QuestionAnswer a : {QuestionAnswer::Yes, QuestionAnswer::No})
                rows.emplace_back(c, u, a);
        // None decides nothing, whoever is asked.
        rows.emplace_back(c, Unit::TwinMasterOff, QuestionAnswer::None);
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(EachCutUnitAndAnswer, CutDeviceTest, ::testing::ValuesIn(UnitRows()),
                         [](const ::testing::TestParamInfo<UnitRow>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    UnitName(std::get<1>(info.param)) + "_" +
                                    AnswerName(std::get<2>(info.param));
                         });

} // namespace

namespace {

// Ten units of the kind at one place (the USB path, no serial number), each
// with data of its own: a whole-device file's load cut on each in turn after
// its mute and its first marker, NO on each next. NO there holds what was
// cut for its own unit; past the room the oldest sets are given up, each
// said. Each unit whose set was given up is then told at its next
// connection (where NO keeps the last unit's load for it), in a box and on
// stderr, and gets its master back: the unit is known by what it holds, not
// by its place.
class GivenUpAtOnePlaceTest : public DeviceBacklogTest {
protected:
    void SetUp() override {
        DeviceBacklogTest::SetUp();
        QuickLinkThatCannotWait();
        for (int k = 0; k < kUnits; ++k) {
            sim::SimDevice unit;
            unit.SetImageBytes(kPresetNameOffset,
                               {'U', 'n', 'i', 't', ' ', static_cast<uint8_t>('0' + k), 0});
            units.push_back(unit.Memory());
        }
    }
    // Unit k at the place, the question (if any) answered so; what it holds
    // afterwards kept for it.
    void At(int k, QuestionAnswer answer) {
        device.SetMemory(units[static_cast<size_t>(k)]);
        host.answer = [answer] { return answer; };
        const int loads = host.loads;
        ASSERT_TRUE(Seam(*session).Opener().ConnectUsb());
        ASSERT_TRUE(PumpUntil([&] { return host.loads > loads; }));
        ASSERT_TRUE(Settled());
    }
    void Leave(int k) {
        units[static_cast<size_t>(k)] = device.Memory();
        if (session->Link().IsConnected()) {
            ASSERT_NO_FATAL_FAILURE(Disconnect());
        }
    }
    // A file's load cut on unit k after its mute and its first marker.
    void CutTheLoad(int k) {
        device.CutAfterFrames(kMusicInputCount + 2, true);
        WithDeviceLock([k] {
            std::memset(ParamImage() + kOutputBlockOffset + 2, 0x30 + k, 6);
            std::memset(StoredPreset(2) + kOutputBlockOffset + 2, 0x50 + k, 6);
            g_DeviceRecords.SetMasterOn(1);
        });
        session->Transfers().SendPresetsToDevice(kCurrentPresetBit | 1u << 2, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return device.CutReached(); }));
        units[static_cast<size_t>(k)] = device.Memory();
        SessionSeam(*session).FlushNote();
        device.CutAfterFrames(-1);
    }

    static constexpr int kUnits = 10;
    std::vector<sim::DeviceMemory> units;
};

TEST_F(GivenUpAtOnePlaceTest, EachUnitWhoseSetWasGivenUpIsToldAtItsNextConnection) {
    NewProcess();
    RemoveNoteFile(NoteFolder());
    MakeSession();
    Backlog().TakeNoteOfLastRun();
    ASSERT_NO_FATAL_FAILURE(At(0, QuestionAnswer::No));
    ASSERT_NO_FATAL_FAILURE(CutTheLoad(0));
    size_t givenUpSaid = 0;
    for (int k = 1; k < kUnits; ++k) {
        SCOPED_TRACE("unit " + std::to_string(k));
        StartFromTheNote();
        host.said.clear();
        ASSERT_NO_FATAL_FAILURE(At(k, QuestionAnswer::No));
        ASSERT_EQ(host.questions.size(), 1u);
        EXPECT_EQ(host.questions[0].device, UnsentQuestion::Device::Other);
        for (const std::string& s : host.said)
            givenUpSaid += s.find("is given up") != std::string::npos;
        ASSERT_NO_FATAL_FAILURE(CutTheLoad(k));
    }
    StartFromTheNote();
    ::testing::internal::CaptureStderr();
    // The units whose sets were given up, each in turn.
    const size_t givenUp = kUnits - 1 - kMostHeldSets;
    EXPECT_EQ(givenUpSaid, givenUp);
    for (int k = 0; k < static_cast<int>(givenUp); ++k) {
        SCOPED_TRACE("given up at unit " + std::to_string(k));
        host.said.clear();
        host.questions.clear();
        const sim::DeviceMemory cut = units[static_cast<size_t>(k)];
        // The first is asked about the last unit's load, as another
        // device's (NO holds it for that unit, giving up one more set), and
        // what the question says of its own master; the others nothing.
        ASSERT_NO_FATAL_FAILURE(At(k, QuestionAnswer::No));
        ASSERT_EQ(host.questions.size(), k == 0 ? 1u : 0u);
        if (k == 0) {
            EXPECT_EQ(host.questions[0].device, UnsentQuestion::Device::Other);
            EXPECT_EQ(host.questions[0].master, UnsentQuestion::Master::GivenBack);
        }
        EXPECT_THAT(host.said, ::testing::Contains(::testing::HasSubstr(
                                   "What was kept to send it again was given up")));
        EXPECT_EQ(device.Record(kRecordMaster)[kMasterOnByte], 1);
        sim::DeviceMemory ended = cut;
        ended.records[kRecordMaster][kMasterOnByte] = 1;
        ended.records[kRecordTransferMarker] = Record8({0, 2});
        ended.records[kRecordPresetSelect] = {0};
        EXPECT_EQ(MemoryDifference(device.Memory(), ended), "");
        ASSERT_NO_FATAL_FAILURE(Leave(k));
    }
    const std::string logged = ::testing::internal::GetCapturedStderr();
    size_t told = 0;
    for (size_t at = logged.find("was given up, as too much"); at != std::string::npos;
         at = logged.find("was given up, as too much", at + 1))
        ++told;
    EXPECT_EQ(told, givenUp) << logged;
}

} // namespace
