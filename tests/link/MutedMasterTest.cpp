// The master a cut step left muted, between devices: given back on the
// device the step muted (reached the same way, the same version, and its
// serial number or its marker showing that it is that one), and on another
// device, or one that may be another unit of the same kind, switched on
// only by the user's word, whose answer keeps the note of the device the
// step cut. An
// answer whose frames never reached the device changes nothing in the note,
// and the note holds the values the user chose however the program ended.
#include "features/outputs/core/OutputSteps.h"
#include "link/PresetTransfers.h"
#include "model/FrameBuilder.h"
#include "model/ModelLock.h"
#include "model/OutputChannel.h"
#include "tests/link/BacklogFixture.h"
#include "tests/link/SessionSeam.h"
#include "tests/link/UpdateFiles.h"
#include "tools/sim/SimServer.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

class MutedMasterTest : public DeviceBacklogTest {
protected:
    // The USB device reports a serial number, which tells it from any other
    // unit of its kind whatever its marker shows (the cut table, whose
    // device has none, tells it by its marker).
    void SetUp() override {
        DeviceBacklogTest::SetUp();
        QuickLinkThatCannotWait();
        hid.SetSerial(kUsbPath, kUsbSerial);
        ASSERT_NO_FATAL_FAILURE(OfferAnotherDevice());
    }
    static constexpr const char* kUsbPath = "/dev/hidraw3";
    static constexpr const char* kUsbSerial = "0483A1";
    // A new process after a kill: nothing but the note.
    void StartAfterAKill() {
        SessionSeam(*session).FlushNote();
        StartFromTheNote();
    }
    // The note on disk once the session's last word has reached it: the
    // writer runs on its own thread.
    BacklogNote Note() {
        if (session) {
            EXPECT_TRUE(SessionSeam(*session).FlushNote());
        }
        BacklogNote note;
        EXPECT_EQ(LoadNote(NoteFolder(), &note), NoteRead::Taken);
        return note;
    }
    int MasterOn(const sim::SimDevice& d) const { return d.Record(kRecordMaster)[kMasterOnByte]; }
};

// A recall cut by a lost link right after its mute. On another device whose
// master its user had switched off the master alone is asked about, as
// maybe another device's; the answer is that device's (YES switches it on,
// NO writes nothing) and it is not asked again. The note keeps the master of
// the device the recall muted, which the next link to it gives back unasked.
class RecallCutTest : public MutedMasterTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RecallCutTest, ItsMasterGoesBackOnItsDeviceAndOnAnotherOnlyByTheUsersWord) {
    const bool yes = GetParam();
    ASSERT_NO_FATAL_FAILURE(ConnectIdle());
    device.CutAfterFrames(1);
    session->Transfers().LoadDevicePreset(4);
    ASSERT_TRUE(PumpUntil([&] { return !session->Link().IsConnected(); }));
    ASSERT_EQ(MasterOn(device), 0);
    device.CutAfterFrames(-1);

    ASSERT_NO_FATAL_FAILURE(ConnectTo(true, yes ? QuestionAnswer::Yes : QuestionAnswer::No));
    ASSERT_EQ(host.questions.size(), 1u);
    const UnsentQuestion& q = host.questions[0];
    EXPECT_FALSE(q.toSend);
    EXPECT_EQ(q.master, UnsentQuestion::Master::OffHere);
    EXPECT_TRUE(q.otherPlace);
    EXPECT_TRUE(q.otherVersion);
    EXPECT_EQ(q.origin.link, NoteLink::Usb);
    sim::DeviceMemory answered = otherStart;
    answered.records[kRecordMaster][kMasterOnByte] = yes ? 1 : 0;
    EXPECT_EQ(MemoryDifference(other.Memory(), answered), "");
    EXPECT_EQ(MasterOn(device), 0);
    ASSERT_TRUE(NoteKept());
    const BacklogNote kept = Note();
    ASSERT_EQ(kept.muted.size(), 1u);
    EXPECT_EQ(kept.muted[0].origin.place, "/dev/hidraw3");
    ASSERT_EQ(kept.answered.size(), 1u);
    EXPECT_EQ(kept.answered[0].place, otherAddress);

    // That device again: nothing is asked, nothing written.
    ASSERT_NO_FATAL_FAILURE(Disconnect());
    ASSERT_NO_FATAL_FAILURE(ConnectTo(true, QuestionAnswer::Yes));
    EXPECT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(MemoryDifference(other.Memory(), answered), "");

    // The device the recall muted: its master back, unasked, and said.
    ASSERT_NO_FATAL_FAILURE(Disconnect());
    host.said.clear();
    ASSERT_NO_FATAL_FAILURE(ConnectTo(false, QuestionAnswer::No));
    EXPECT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(MasterOn(device), 1);
    EXPECT_EQ(host.said, std::vector<std::string>{
                             "Recalling memory 4 (Preset 4) was cut short. Memory 4 was not "
                             "recalled: the device keeps the data it has, which the window shows. "
                             "Its master is switched back as it was."});
    EXPECT_THAT(host.calls, ::testing::Contains("say warning, until closed"));
    EXPECT_TRUE(PumpUntil([&] { return !NoteKept(); }));
}

INSTANTIATE_TEST_SUITE_P(YesAndNo, RecallCutTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Yes" : "No");
                         });

// A reset of an output's equaliser killed between its mute and its return:
// its note keeps the reset and the master. At a start that reaches another
// device whose master is off, the question names the reset and says that
// this device's master is off and that NO leaves it so; NO writes nothing
// there and holds the reset, whole, for the device it cut. That device's
// next connection is asked again; NO there gives its master back, which the
// question said, so no second box says it again.
TEST_F(MutedMasterTest, AResetKilledBeforeItsReturnLeavesItsMasterForItsOwnDevice) {
    ASSERT_NO_FATAL_FAILURE(ConnectIdle());
    device.CutAfterFrames(2, true);
    steps::ResetOutputEq(session->Steps(), *data, 2);
    ASSERT_TRUE(PumpUntil([&] { return device.CutReached(); }));
    ASSERT_EQ(MasterOn(device), 0);
    ASSERT_NO_FATAL_FAILURE(StartAfterAKill());
    {
        const BacklogNote note = Note();
        EXPECT_TRUE(note.current);
        ASSERT_EQ(note.muted.size(), 1u);
        EXPECT_EQ(note.muted[0].masterOn, 1);
    }

    const BacklogNote killed = Note();
    ASSERT_NO_FATAL_FAILURE(ConnectTo(true, QuestionAnswer::No));
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_TRUE(host.questions[0].toSend);
    EXPECT_EQ(host.questions[0].cut, TransferKind::None);
    EXPECT_EQ(host.questions[0].step, WindowStep::OutputEqReset);
    EXPECT_EQ(host.questions[0].channel, 2);
    EXPECT_EQ(host.questions[0].master, UnsentQuestion::Master::OffHere);
    EXPECT_EQ(MemoryDifference(other.Memory(), otherStart), "");
    {
        const BacklogNote note = Note();
        EXPECT_FALSE(note.current);
        ASSERT_EQ(note.muted.size(), 1u);
        // The reset's own set, as the kill left it.
        ASSERT_EQ(note.held.size(), 1u);
        BacklogNote set = killed;
        set.muted.clear();
        EXPECT_EQ(NoteDifference(note.held[0], set), "");
    }

    ASSERT_NO_FATAL_FAILURE(Disconnect());
    host.said.clear();
    ASSERT_NO_FATAL_FAILURE(ConnectTo(false, QuestionAnswer::No));
    ASSERT_EQ(host.questions.size(), 2u);
    EXPECT_EQ(host.questions[1].step, WindowStep::OutputEqReset);
    EXPECT_FALSE(host.questions[1].otherPlace || host.questions[1].otherVersion);
    EXPECT_EQ(host.questions[1].master, UnsentQuestion::Master::GivenBack);
    EXPECT_EQ(MasterOn(device), 1);
    EXPECT_TRUE(host.said.empty());
    EXPECT_TRUE(PumpUntil([&] { return !NoteKept(); }));
}

// A device whose transfer marker holds what no transfer writes (begun 2,
// preset 9): a step that mutes it notes its marker as not known, and the
// note stays one the next start takes, which gives the master back there.
TEST_F(MutedMasterTest, AMarkerOutOfRangeLeavesANoteTheNextStartTakes) {
    device.SetRecord(kRecordTransferMarker, Record8({2, 9}));
    ASSERT_NO_FATAL_FAILURE(ConnectIdle());
    device.CutAfterFrames(2, true);
    steps::ResetOutputEq(session->Steps(), *data, 2);
    ASSERT_TRUE(PumpUntil([&] { return device.CutReached(); }));
    ASSERT_EQ(MasterOn(device), 0);
    ASSERT_NO_FATAL_FAILURE(StartAfterAKill());
    {
        const BacklogNote note = Note();
        ASSERT_EQ(note.muted.size(), 1u);
        EXPECT_FALSE(note.muted[0].markerKnown);
        EXPECT_EQ(note.muted[0].masterOn, 1);
    }
    ASSERT_NO_FATAL_FAILURE(ConnectTo(false, QuestionAnswer::No));
    EXPECT_EQ(MasterOn(device), 1);
}

// The transfer marker's read is this program's own, which a device may not
// know. Answered without a whole record (no data, a short one, a repeat
// request every time), it neither holds nor ends the connection, over
// either link: the device's data comes in, and the marker is not known,
// whatever the records held before (a marker of a transfer), so a step that
// mutes notes its master without one. Answered whole, it is the device's.
struct MarkerReply {
    const char* name;
    sim::MarkerAnswer answer;
    NextLink link;
};

void PrintTo(const MarkerReply& r, std::ostream* os) {
    *os << r.name;
}

class MutedMasterMarkerReadTest : public MutedMasterTest,
                                  public ::testing::WithParamInterface<MarkerReply> {};

TEST_P(MutedMasterMarkerReadTest, AMarkerNotReadWholeNeitherHoldsTheLinkNorCountsAsKnown) {
    const MarkerReply& r = GetParam();
    const bool overNetwork = r.link == NextLink::Network;
    sim::SimDevice& reached = overNetwork ? other : device;
    reached.SetRecord(kRecordTransferMarker, Record8({0, 3}));
    reached.AnswerMarkerReads(r.answer);
    MakeSession();
    Backlog().TakeNoteOfLastRun();
    WithDeviceLock([] { g_DeviceRecords.SetTransferMarker(1, 2); });
    ASSERT_NO_FATAL_FAILURE(ConnectTo(overNetwork, QuestionAnswer::No));
    EXPECT_TRUE(session->Link().IsConnected());
    EXPECT_EQ(g_DeviceSynced.load(), 1);
    EXPECT_TRUE(host.said.empty());
    EXPECT_TRUE(host.questions.empty());

    reached.CutAfterFrames(2, true);
    steps::ResetOutputEq(session->Steps(), *data, 2);
    ASSERT_TRUE(PumpUntil([&] { return reached.CutReached(); }));
    ASSERT_NO_FATAL_FAILURE(StartAfterAKill());
    const BacklogNote note = Note();
    ASSERT_EQ(note.muted.size(), 1u);
    const bool whole = r.answer == sim::MarkerAnswer::Whole;
    EXPECT_EQ(note.muted[0].markerKnown, whole);
    if (whole) {
        EXPECT_EQ(note.muted[0].markerBegun, 0);
        EXPECT_EQ(note.muted[0].markerPreset, 3);
    }
}

INSTANTIATE_TEST_SUITE_P(
    EachAnswer, MutedMasterMarkerReadTest,
    ::testing::Values(MarkerReply{"WholeUsb", sim::MarkerAnswer::Whole, NextLink::Usb},
                      MarkerReply{"WholeNetwork", sim::MarkerAnswer::Whole, NextLink::Network},
                      MarkerReply{"EmptyUsb", sim::MarkerAnswer::Empty, NextLink::Usb},
                      MarkerReply{"EmptyNetwork", sim::MarkerAnswer::Empty, NextLink::Network},
                      MarkerReply{"ShortUsb", sim::MarkerAnswer::Short, NextLink::Usb},
                      MarkerReply{"ShortNetwork", sim::MarkerAnswer::Short, NextLink::Network},
                      MarkerReply{"RepeatUsb", sim::MarkerAnswer::Repeat, NextLink::Usb},
                      MarkerReply{"RepeatNetwork", sim::MarkerAnswer::Repeat, NextLink::Network}),
    [](const ::testing::TestParamInfo<MarkerReply>& info) { return std::string(info.param.name); });

// A load cut after its mute on a device that answers every read of the
// transfer marker without a whole record (no data, a short one, a repeat
// request): its marker shows nothing. Known by its USB serial number, it is
// the device the load muted, asked about it as this device's, its master
// given back: YES leaves it as the load run to its end, NO as the cut left
// it with the master it had and the load's mark ended as a finished load
// leaves it (the device may show the load under way). Without one, nothing
// it holds tells it from another unit of its kind reached the same way: the
// question says so, and that YES switches its master on; YES takes it for
// the device the load was cut on (the load run to its end), NO writes
// nothing there and keeps the load for that device, whose next connection
// asks again (YES there: the load run to its end).
struct UnreadMarkerCut {
    const char* name;
    sim::MarkerAnswer answer;
    bool wholeDevice; // a whole-device file of the current preset and stored preset 2
    bool serial;      // the device reports a USB serial number
};

void PrintTo(const UnreadMarkerCut& c, std::ostream* os) {
    *os << c.name;
}

class UnreadMarkerTest : public MutedMasterTest,
                         public ::testing::WithParamInterface<UnreadMarkerCut> {
protected:
    // The window's data unlike the device's, its master on as a file's, and
    // the load of it.
    void Load() {
        WithDeviceLock([] {
            std::memset(ParamImage() + kOutputBlockOffset + 2, 0x33, 6);
            std::memset(StoredPreset(2) + kOutputBlockOffset + 2, 0x44, 6);
            g_DeviceRecords.SetMasterOn(1);
        });
        if (GetParam().wholeDevice)
            Seam(*session).Transfers().SendPresetsToDevice(kCurrentPresetBit | 1u << 2);
        else
            Seam(*session).Transfers().SendPresetToDevice(0, false);
    }
};

TEST_P(UnreadMarkerTest, TheCutDeviceIsKnownOnlyByWhatItHolds) {
    const UnreadMarkerCut& c = GetParam();
    if (!c.serial) hid.SetSerial(kUsbPath, "");
    device.AnswerMarkerReads(c.answer);
    device.SetRecord(kRecordTransferMarker, Record8({0, 5}));
    const sim::DeviceMemory start = device.Memory();
    ASSERT_NO_FATAL_FAILURE(StartAfresh());
    Load();
    ASSERT_TRUE(PumpUntil([&] { return !UnderWay().InFlight(); }));
    ASSERT_TRUE(Settled());
    ASSERT_TRUE(PumpUntil([&] { return !NoteKept(); }));
    const sim::DeviceMemory reference = device.Memory();
    // After the mute, past the marker's begin (a whole-device file reads
    // the music blocks first).
    const int taken = c.wholeDevice ? kMusicInputCount + 4 : 4;
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "YES" : "NO");
        device.SetMemory(start);
        ASSERT_NO_FATAL_FAILURE(StartAfresh());
        device.CutAfterFrames(taken, true);
        Load();
        ASSERT_TRUE(PumpUntil([&] { return device.CutReached(); }));
        const sim::DeviceMemory cut = device.Memory();
        ASSERT_EQ(MasterOn(device), 0);
        ASSERT_NO_FATAL_FAILURE(StartAfterAKill());
        host.questions.clear();
        ASSERT_NO_FATAL_FAILURE(ConnectTo(false, yes ? QuestionAnswer::Yes : QuestionAnswer::No));
        ASSERT_EQ(host.questions.size(), 1u);
        const UnsentQuestion& q = host.questions[0];
        EXPECT_TRUE(q.toSend);
        EXPECT_FALSE(q.otherPlace || q.otherVersion);
        EXPECT_EQ(q.sameKind, !c.serial);
        EXPECT_EQ(q.master,
                  c.serial ? UnsentQuestion::Master::GivenBack : UnsentQuestion::Master::OffHere);
        sim::DeviceMemory want = reference;
        if (!yes) {
            want = cut;
            if (c.serial) {
                want.records[kRecordMaster][kMasterOnByte] = 1;
                want.records[kRecordTransferMarker] =
                    Record8({0, static_cast<uint8_t>(c.wholeDevice ? 2 : 0)});
                want.records[kRecordPresetSelect] = {0};
            }
        }
        EXPECT_EQ(MemoryDifference(device.Memory(), want), "");
        if (!yes && !c.serial) {
            // Kept for the device it was cut on: asked again, YES sends it whole.
            ASSERT_TRUE(NoteKept());
            UnsentQuestion again;
            ASSERT_NO_FATAL_FAILURE(ConnectAgainAnsweringYes(&again));
            EXPECT_TRUE(again.sameKind);
            EXPECT_EQ(MemoryDifference(device.Memory(), reference), "");
        }
        EXPECT_TRUE(PumpUntil([&] { return !NoteKept(); }));
    }
}

INSTANTIATE_TEST_SUITE_P(
    EachAnswer, UnreadMarkerTest,
    ::testing::Values(
        UnreadMarkerCut{"EmptyPresetLoad", sim::MarkerAnswer::Empty, false, false},
        UnreadMarkerCut{"ShortPresetLoad", sim::MarkerAnswer::Short, false, false},
        UnreadMarkerCut{"RepeatPresetLoad", sim::MarkerAnswer::Repeat, false, false},
        UnreadMarkerCut{"EmptyWholeDevice", sim::MarkerAnswer::Empty, true, false},
        UnreadMarkerCut{"ShortWholeDevice", sim::MarkerAnswer::Short, true, false},
        UnreadMarkerCut{"RepeatWholeDevice", sim::MarkerAnswer::Repeat, true, false},
        UnreadMarkerCut{"EmptyPresetLoadBySerial", sim::MarkerAnswer::Empty, false, true},
        UnreadMarkerCut{"RepeatWholeDeviceBySerial", sim::MarkerAnswer::Repeat, true, true}),
    [](const ::testing::TestParamInfo<UnreadMarkerCut>& info) {
        return std::string(info.param.name);
    });

// A step cut on one unit (X, at the USB path, without a serial number, its
// marker the factory's), which is then replaced at that path by another
// unit of the same kind and version (Z: factory data, its master switched
// off by its user), whose marker reads whole or not at all: a whole-device
// file cut at its 23rd write (its current preset's part just ended) or its
// 42nd (stored preset 2's just ended), or the Reset EQ of output 1 cut at
// its mute, the program killed; a store of the window's settings as memory
// 3, which mutes nothing, killed at its third frame; and a preset load, a
// store or a Reset EQ none of whose frames went out before the link was
// lost (nothing reached any unit). Nothing Z holds shows that it is X: the
// next start's question says it may be another unit of the same kind and,
// where a master the step left muted may be on it, what YES does to its
// master (switches it on). NO and no answer write nothing there; NO keeps
// what was left for X, whose next connection asks again (as X's own where
// its marker shows the step, else again as one that may be another unit)
// and YES there ends the step as it ends run whole. YES takes Z for X: the
// window's data written there as the step run to its end writes it, or the
// Reset EQ done on Z's own data; a master the question said is off, on.
enum class SameKindStep { WholeDevice, ResetEq, Store, PresetLoad };

struct SameKindCut {
    const char* name;
    SameKindStep step;
    int taken;       // the frames X took (a file's reads of its music blocks first)
    bool markerRead; // Z and X let their marker be read
    bool linkLost;   // the link lost at the cut (which frames went out is known); else a kill
};

void PrintTo(const SameKindCut& c, std::ostream* os) {
    *os << c.name;
}

class SameKindTest : public MutedMasterTest,
                     public ::testing::WithParamInterface<std::tuple<SameKindCut, QuestionAnswer>> {
protected:
    void SetUp() override {
        MutedMasterTest::SetUp();
        hid.SetSerial(kUsbPath, "");
        // X: data of its own (its name, output 3's band 6 at +6 dB).
        device.SetImageBytes(kPresetNameOffset, {'C', 'a', 'r', ' ', 'X', 0});
        device.SetImageBytes(kOutputBlockOffset + kOutputBlockSize * 2 + 8 * 5 + 2, {0x94, 0x02});
        xStart = device.Memory();
        sim::SimDevice z;
        z.TurnMasterOn(false);
        zStart = z.Memory();
        if (!Cut().markerRead) device.AnswerMarkerReads(sim::MarkerAnswer::Empty);
    }
    // The Reset EQ's runner, as the outputs' feature offers it.
    void SessionMade() override { steps::OfferOutputSteps(session->Steps(), *data); }
    const SameKindCut& Cut() const { return std::get<0>(GetParam()); }
    // The cut may have left X's master muted: the step mutes it, and its
    // mute may have gone out.
    bool MayLeaveItMuted() const {
        return Cut().step != SameKindStep::Store && !(Cut().linkLost && Cut().taken == 0);
    }
    // The step, on the window's data: a file's (a pattern in its current
    // preset and, for a whole-device file, stored preset 2; its master on),
    // or the device's own.
    void Step() {
        switch (Cut().step) {
        case SameKindStep::ResetEq:
            steps::ResetOutputEq(session->Steps(), *data, 0);
            return;
        case SameKindStep::Store:
            Seam(*session).Transfers().SendPresetToDevice(3, true);
            return;
        case SameKindStep::WholeDevice:
        case SameKindStep::PresetLoad:
            break;
        }
        WithDeviceLock([] {
            std::memset(ParamImage() + kOutputBlockOffset + 2, 0x33, 6);
            std::memset(StoredPreset(2) + kOutputBlockOffset + 2, 0x44, 6);
            g_DeviceRecords.SetMasterOn(1);
        });
        if (Cut().step == SameKindStep::WholeDevice)
            Seam(*session).Transfers().SendPresetsToDevice(kCurrentPresetBit | 1u << 2);
        else
            Seam(*session).Transfers().SendPresetToDevice(0, false);
    }
    // The unit at the path, as it starts, with the step run to its end on it
    // by a fresh start: what it holds then.
    sim::DeviceMemory RunWhole(const sim::DeviceMemory& unit) {
        device.SetMemory(unit);
        EXPECT_NO_FATAL_FAILURE(StartAfresh());
        Step();
        EXPECT_TRUE(PumpUntil([&] { return !UnderWay().InFlight(); }));
        EXPECT_TRUE(Settled());
        EXPECT_TRUE(PumpUntil([&] { return !NoteKept(); }));
        return device.Memory();
    }
    // Z as YES leaves it: what the step writes of the window's data, as it
    // writes it on X run whole (the Reset EQ: as it runs on Z's own data),
    // the rest Z's own.
    sim::DeviceMemory ZAfterYes(const sim::DeviceMemory& xWhole,
                                const sim::DeviceMemory& zWhole) const {
        if (Cut().step == SameKindStep::ResetEq) return zWhole;
        sim::DeviceMemory want = zStart;
        std::vector<int> records = {kRecordOutputMapA, kRecordOutputMapB, kRecordPresetSelect,
                                    kRecordTransferMarker};
        switch (Cut().step) {
        case SameKindStep::Store:
            want.presets[2] = xWhole.presets[2];
            // Numbered 3, the current data is named as memory 3.
            std::copy_n(xWhole.image.begin() + kPresetNameOffset, kPresetNameSize,
                        want.image.begin() + kPresetNameOffset);
            break;
        case SameKindStep::WholeDevice:
            want.presets[1] = xWhole.presets[1];
            records.push_back(kRecordSources);
            [[fallthrough]];
        default:
            want.image = xWhole.image;
            records.push_back(kRecordMaster);
            break;
        }
        for (int record : records)
            want.records[record] = xWhole.records.at(record);
        return want;
    }

    // The step cut on X, the link lost or the program killed there (the
    // device cuts it): X as the cut leaves it.
    void CutOnX(sim::DeviceMemory* xCut) {
        device.SetMemory(xStart);
        ASSERT_NO_FATAL_FAILURE(StartAfresh());
        device.CutAfterFrames(Cut().taken, !Cut().linkLost);
        Step();
        ASSERT_TRUE(PumpUntil([&] { return device.CutReached(); }));
        if (Cut().linkLost) {
            ASSERT_TRUE(PumpUntil([&] {
                return !session->Link().IsConnected() && g_ConnectionKind.load() == kLinkNone;
            }));
        }
        *xCut = device.Memory();
    }

    sim::DeviceMemory xStart, zStart;
};

TEST_P(SameKindTest, NothingAnotherUnitHoldsShowsTheStepSoNoAnswerWritesThereUnsaid) {
    const SameKindCut& c = Cut();
    const QuestionAnswer answer = std::get<1>(GetParam());
    const sim::DeviceMemory xWhole = RunWhole(xStart);
    const sim::DeviceMemory zWhole = RunWhole(zStart);

    // Cut on X (the link lost, or the program killed); the program killed
    // then, and Z at X's path at the next start.
    sim::DeviceMemory xCut;
    ASSERT_NO_FATAL_FAILURE(CutOnX(&xCut));
    ASSERT_EQ(MasterOn(device), c.taken > 0 && MayLeaveItMuted() ? 0 : 1);
    ASSERT_NO_FATAL_FAILURE(StartAfterAKill());
    const std::vector<uint8_t> noteBefore = ReadFileBytes(NotePath(NoteFolder(), 1));
    device.SetMemory(zStart);

    host.answer = [answer] { return answer; };
    const int loads = host.loads;
    ASSERT_TRUE(Seam(*session).Opener().ConnectUsb());
    if (answer == QuestionAnswer::None) {
        // Closed unanswered: the link ends, nothing written, the note as it was.
        ASSERT_TRUE(
            PumpUntil([&] { return !host.questions.empty() && !session->Link().IsConnected(); }));
        SessionSeam(*session).FlushNote();
        EXPECT_EQ(ByteDifference("the note", ReadFileBytes(NotePath(NoteFolder(), 1)), noteBefore),
                  "");
    } else {
        ASSERT_TRUE(PumpUntil([&] { return host.loads > loads; }));
        ASSERT_TRUE(Settled());
    }
    ASSERT_EQ(host.questions.size(), 1u);
    const UnsentQuestion& q = host.questions[0];
    EXPECT_TRUE(q.toSend);
    EXPECT_FALSE(q.otherPlace || q.otherVersion);
    EXPECT_TRUE(q.sameKind);
    EXPECT_EQ(q.master,
              MayLeaveItMuted() ? UnsentQuestion::Master::OffHere : UnsentQuestion::Master::None);
    EXPECT_EQ(q.stepHere, c.step == SameKindStep::ResetEq);
    sim::DeviceMemory want = zStart;
    if (answer == QuestionAnswer::Yes) {
        want = ZAfterYes(xWhole, zWhole);
        if (q.master == UnsentQuestion::Master::OffHere)
            want.records[kRecordMaster][kMasterOnByte] = 1;
    }
    EXPECT_EQ(MemoryDifference(device.Memory(), want), "");
    if (answer == QuestionAnswer::Yes) {
        EXPECT_TRUE(PumpUntil([&] { return !NoteKept(); }));
        return;
    }

    // X again: asked again, as X's own where its marker shows the step (one
    // the step left there), and YES ends the step on it as it ends run whole.
    device.SetMemory(xCut);
    UnsentQuestion again;
    ASSERT_NO_FATAL_FAILURE(ConnectAgainAnsweringYes(&again));
    const bool shown = c.markerRead && xCut.records.at(kRecordTransferMarker) !=
                                           xStart.records.at(kRecordTransferMarker);
    EXPECT_EQ(again.sameKind, !shown);
    EXPECT_EQ(again.master, !MayLeaveItMuted() ? UnsentQuestion::Master::None
                            : shown            ? UnsentQuestion::Master::GivenBack
                                               : UnsentQuestion::Master::OffHere);
    EXPECT_EQ(MemoryDifference(device.Memory(), xWhole), "");
    EXPECT_TRUE(PumpUntil([&] { return !NoteKept(); }));
}

// The cuts that leave no master muted: a store of the window's settings
// killed at its third frame, and steps none of whose frames went out
// before the link was lost.
const SameKindCut kLeftUnmuted[] = {
    {"StoreAtItsThirdFrame", SameKindStep::Store, 3, true, false},
    {"StoreNoneOfItsFramesOut", SameKindStep::Store, 0, true, true},
    {"PresetLoadNoneOfItsFramesOut", SameKindStep::PresetLoad, 0, true, true},
    {"ResetEqNoneOfItsFramesOut", SameKindStep::ResetEq, 0, true, true}};

std::vector<SameKindCut> SameKindCuts() {
    std::vector<SameKindCut> cuts = {
        {"WholeDeviceAtWrite23", SameKindStep::WholeDevice, kMusicInputCount + 23, true, false},
        {"WholeDeviceAtWrite42", SameKindStep::WholeDevice, kMusicInputCount + 42, true, false},
        {"ResetEqAtItsMute", SameKindStep::ResetEq, 1, true, false},
        {"WholeDeviceAtWrite23MarkerUnread", SameKindStep::WholeDevice, kMusicInputCount + 23,
         false, false},
        {"WholeDeviceAtWrite42MarkerUnread", SameKindStep::WholeDevice, kMusicInputCount + 42,
         false, false},
        {"ResetEqAtItsMuteMarkerUnread", SameKindStep::ResetEq, 1, false, false}};
    cuts.insert(cuts.end(), std::begin(kLeftUnmuted), std::end(kLeftUnmuted));
    return cuts;
}

std::string
SameKindRowName(const ::testing::TestParamInfo<std::tuple<SameKindCut, QuestionAnswer>>& info) {
    const QuestionAnswer a = std::get<1>(info.param);
    return std::string(std::get<0>(info.param).name) + (a == QuestionAnswer::Yes  ? "Yes"
                                                        : a == QuestionAnswer::No ? "No"
                                                                                  : "None");
}

INSTANTIATE_TEST_SUITE_P(EachCutAndAnswer, SameKindTest,
                         ::testing::Combine(::testing::ValuesIn(SameKindCuts()),
                                            ::testing::Values(QuestionAnswer::Yes,
                                                              QuestionAnswer::No,
                                                              QuestionAnswer::None)),
                         SameKindRowName);

// The cuts that leave no master muted, on X with its USB serial number: X is known by it whatever
// its marker shows, and its next connection asks about the step as its own
// ("Send it to the device again?"). YES ends the step there as it ends run
// whole; NO writes nothing there but the end of a store's mark under way
// (with its number of the current data), as a finished store leaves them.
class KnownBySerialTest : public SameKindTest {
protected:
    void SetUp() override {
        SameKindTest::SetUp();
        hid.SetSerial(kUsbPath, kUsbSerial);
    }
};

TEST_P(KnownBySerialTest, TheCutDeviceIsAskedAsItsOwnThoughNothingElseShowsIt) {
    const bool yes = std::get<1>(GetParam()) == QuestionAnswer::Yes;
    const sim::DeviceMemory xWhole = RunWhole(xStart);
    sim::DeviceMemory xCut;
    ASSERT_NO_FATAL_FAILURE(CutOnX(&xCut));
    ASSERT_NO_FATAL_FAILURE(StartAfterAKill());
    ASSERT_NO_FATAL_FAILURE(ConnectTo(false, yes ? QuestionAnswer::Yes : QuestionAnswer::No));
    ASSERT_EQ(host.questions.size(), 1u);
    const UnsentQuestion& q = host.questions[0];
    EXPECT_TRUE(q.toSend);
    EXPECT_FALSE(q.otherPlace || q.otherVersion || q.sameKind || q.stepHere);
    EXPECT_EQ(q.master, UnsentQuestion::Master::None);
    sim::DeviceMemory want = yes ? xWhole : xCut;
    const std::vector<uint8_t>& mark = xCut.records.at(kRecordTransferMarker);
    if (!yes && mark[0] == 1) {
        want.records[kRecordTransferMarker] = Record8({0, mark[1]});
        want.records[kRecordPresetSelect] = {0};
    }
    EXPECT_EQ(MemoryDifference(device.Memory(), want), "");
    EXPECT_TRUE(PumpUntil([&] { return !NoteKept(); }));
}

INSTANTIATE_TEST_SUITE_P(EachCutAndAnswer, KnownBySerialTest,
                         ::testing::Combine(::testing::ValuesIn(kLeftUnmuted),
                                            ::testing::Values(QuestionAnswer::Yes,
                                                              QuestionAnswer::No)),
                         SameKindRowName);

// A step whose set held for its device was given up is said once at that
// device's next connection, though the device settles again while it is
// said: the box runs the window's loop, in which the link is lost and the
// device connected again.
TEST_F(MutedMasterTest, AStepGivenUpIsSaidOnceThoughItsDeviceSettlesAgainMeanwhile) {
    const std::string givenUp = "A whole-device file load was cut short. What was kept to send it "
                                "again was given up, as too much was held for other devices: this "
                                "device keeps what the cut left.";
    BacklogNote note;
    note.image.assign(kParamBlockSize, 0);
    note.givenUp.push_back({{0, NoteLink::Usb, kUsbPath, kUsbSerial, "VELK-FV1.00"},
                            {TransferKind::WholeDevice, 0, WindowStep::None, 0}});
    ASSERT_TRUE(SaveNoteFile(NoteFolder(), note));
    StartFromTheNote();
    int boxes = 0;
    host.onSay = [&](const std::string& text) {
        if (text != givenUp || ++boxes > 1) return;
        // While the box is up: the device unplugged and plugged in again.
        hid.Unplug(kUsbPath);
        ASSERT_TRUE(PumpUntil([&] {
            return !session->Link().IsConnected() && g_ConnectionKind.load() == kLinkNone;
        }));
        hid.Plug(kUsbPath, &device);
        hid.SetSerial(kUsbPath, kUsbSerial);
        ASSERT_NO_FATAL_FAILURE(ConnectTo(false, QuestionAnswer::No));
    };
    ASSERT_NO_FATAL_FAILURE(ConnectTo(false, QuestionAnswer::No));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(std::count(host.said.begin(), host.said.end(), givenUp), 1);
    EXPECT_TRUE(PumpUntil([&] { return !NoteKept(); }));
}

// A note as the version before the last wrote it (layout 3): of each master
// a step left muted it kept the window's as the step began, which after a
// file's load is the file's, whatever the device's own was.
std::string NoteOfLayout3(const BacklogNote& n) {
    std::string out = "LUMARA-UNFINISHED 3\n";
    const auto u8 = [&](unsigned v) { out.push_back(static_cast<char>(v & 0xFF)); };
    const auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            u8(v >> (8 * i));
    };
    const auto bytes = [&](const uint8_t* b, size_t k) { out.append(b, b + k); };
    const auto text = [&](const std::string& t) {
        u8(static_cast<unsigned>(t.size()));
        out += t;
    };
    const auto device = [&](const NoteOrigin& o) {
        u8(static_cast<unsigned>(o.link));
        text(o.place);
        text(o.serial);
        text(o.version);
    };
    const auto origin = [&](const NoteOrigin& o) {
        const uint64_t at = static_cast<uint64_t>(o.madeAt);
        u32(static_cast<uint32_t>(at));
        u32(static_cast<uint32_t>(at >> 32));
        device(o);
    };
    u8(static_cast<unsigned>(n.cut));
    u8(static_cast<unsigned>(n.scene));
    u8(n.fromModel);
    u8(n.current);
    u8(n.storedSlots);
    u8(0xFF); // the one master of the layouts before
    u8(static_cast<unsigned>(n.records.size()));
    for (int r : n.records)
        u8(static_cast<unsigned>(r));
    u8(static_cast<unsigned>(n.image.size()));
    u8(static_cast<unsigned>(n.image.size() >> 8));
    bytes(n.image.data(), n.image.size());
    for (int p = 1; p <= kStoredPresetCount; ++p)
        if (n.storedSlots & (1u << p))
            bytes(n.presets[static_cast<size_t>(p - 1)].data(), kParamBlockSize);
    u8(static_cast<unsigned>(n.recordBytes.size()));
    for (const auto& [record, b] : n.recordBytes) {
        u8(static_cast<unsigned>(record));
        u8(static_cast<unsigned>(b.size()));
        bytes(b.data(), b.size());
    }
    u8(static_cast<unsigned>(n.storedNames.size()));
    for (const auto& [slot, name] : n.storedNames) {
        u8(static_cast<unsigned>(slot));
        bytes(name.data(), name.size());
    }
    origin(n.origin);
    u8(static_cast<unsigned>(n.muted.size()));
    for (const MutedMaster& m : n.muted) {
        u8(static_cast<unsigned>(m.stepOn)); // the window's
        u8(m.marks);
        u8(m.markerKnown);
        u8(m.markerBegun);
        u8(m.markerPreset);
        origin(m.origin);
    }
    u8(static_cast<unsigned>(n.answered.size()));
    for (const NoteOrigin& d : n.answered)
        device(d);
    u32(BacklogNoteChecksum(out, out.size()));
    return out;
}

// That note, left by a step cut after its mute on the device that shows it:
// a file's load after the device's user had switched its master off, or a
// recall with its master on. Its master goes on only at the user's word:
// the question says that how the device had it before the step is not
// known (asked about the master alone after the recall), and YES ends the
// step as it would have ended (the load whole, the file's master on; the
// recall's master back on), NO leaves the master off, ending the load's
// mark as a finished load leaves it.
struct OldNoteCut {
    const char* name;
    bool recall; // else the file's load
    bool yes;
};

void PrintTo(const OldNoteCut& c, std::ostream* os) {
    *os << c.name;
}

class OldNoteTest : public MutedMasterTest, public ::testing::WithParamInterface<OldNoteCut> {
protected:
    void Step() {
        if (GetParam().recall) {
            session->Transfers().LoadDevicePreset(4);
            return;
        }
        WithDeviceLock([] {
            std::memset(ParamImage() + kOutputBlockOffset + 2, 0x33, 6);
            g_DeviceRecords.SetMasterOn(1);
        });
        Seam(*session).Transfers().SendPresetToDevice(0, false);
    }
};

TEST_P(OldNoteTest, AMasterItCannotVouchForGoesOnOnlyAtTheUsersWord) {
    const OldNoteCut& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartAfresh());
    if (!c.recall) {
        WithDeviceLock([] { g_DeviceRecords.SetMasterOn(0); });
        session->UserMaster().AskUserMaster(true);
        ASSERT_TRUE(Settled());
    }
    const sim::DeviceMemory before = device.Memory();
    ASSERT_EQ(MasterOn(device), c.recall ? 1 : 0);
    Step();
    ASSERT_TRUE(PumpUntil([&] { return !UnderWay().InFlight(); }));
    ASSERT_TRUE(Settled());
    const sim::DeviceMemory reference = device.Memory();

    device.SetMemory(before);
    ASSERT_NO_FATAL_FAILURE(StartAfresh());
    device.CutAfterFrames(c.recall ? 1 : 4, true);
    Step();
    ASSERT_TRUE(PumpUntil([&] { return device.CutReached(); }));
    const sim::DeviceMemory cut = device.Memory();
    ASSERT_EQ(MasterOn(device), 0);
    const BacklogNote kept = Note();
    ASSERT_EQ(kept.muted.size(), 1u);
    ASSERT_EQ(kept.muted[0].stepOn, 1);
    NewProcess();
    ASSERT_TRUE(WriteNote(FirstNotePlace(NoteFolder()), NoteOfLayout3(kept)));
    StartFromTheNote();

    ASSERT_NO_FATAL_FAILURE(ConnectTo(false, c.yes ? QuestionAnswer::Yes : QuestionAnswer::No));
    ASSERT_EQ(host.questions.size(), 1u);
    const UnsentQuestion& q = host.questions[0];
    EXPECT_EQ(q.toSend, !c.recall);
    EXPECT_FALSE(q.otherPlace || q.otherVersion);
    EXPECT_EQ(q.master, UnsentQuestion::Master::GivenBack);
    EXPECT_EQ(q.masterBefore, -1);
    EXPECT_EQ(q.masterAtYes, 1);
    sim::DeviceMemory want = cut;
    if (c.recall) {
        want.records[kRecordMaster][kMasterOnByte] = c.yes ? 1 : 0;
    } else if (c.yes) {
        want = reference;
    } else {
        want.records[kRecordTransferMarker] = Record8({0, 0});
        want.records[kRecordPresetSelect] = {0};
    }
    EXPECT_EQ(MemoryDifference(device.Memory(), want), "");
    EXPECT_TRUE(host.said.empty());
    EXPECT_TRUE(PumpUntil([&] { return !NoteKept(); }));
}

INSTANTIATE_TEST_SUITE_P(YesAndNo, OldNoteTest,
                         ::testing::Values(OldNoteCut{"FileLoadYes", false, true},
                                           OldNoteCut{"FileLoadNo", false, false},
                                           OldNoteCut{"RecallYes", true, true},
                                           OldNoteCut{"RecallNo", true, false}),
                         [](const ::testing::TestParamInfo<OldNoteCut>& info) {
                             return std::string(info.param.name);
                         });

// Whole-device loads cut after their mutes on one device after another
// (the USB device, then network modules at other addresses), each next
// start reaching the next device and answering NO there: what each cut left
// is held, whole, for its own device, and that device's master is left as
// it is, said naming the load. At most kMostHeldSets sets are held: with one
// device more than that every set is kept, and the first device's next
// connection asks again, YES leaving it as its load run to its end. With
// one more, the last NO gives up the oldest set, which the window says,
// naming the device it was kept from and the load it will not get; that
// device's next connection asks nothing, gives its master back and says
// that what was kept for it was given up; the next device is asked again,
// and YES leaves it as its load run to its end. (The parameter: how many
// sets are given up.)
class HeldSetsTest : public MutedMasterTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        MutedMasterTest::SetUp();
        if (HasFatalFailure()) return;
        for (int k = 1; k < Devices(); ++k) {
            modules.push_back(std::make_unique<sim::SimDevice>());
            servers.push_back(std::make_unique<sim::SimTcpServer>(*modules.back()));
            ASSERT_TRUE(servers.back()->Start(0));
        }
    }
    void TearDown() override {
        for (auto& s : servers)
            s->Stop();
        MutedMasterTest::TearDown();
    }
    // The devices: one more than the sets held, and those given up.
    static int Devices() { return static_cast<int>(kMostHeldSets) + 1 + GetParam(); }
    sim::SimDevice& Device(int k) { return k == 0 ? device : *modules[static_cast<size_t>(k - 1)]; }
    std::string Address(int k) const {
        return "127.0.0.1:" + std::to_string(servers[static_cast<size_t>(k - 1)]->Port());
    }
    // Device k linked, the question (if any) answered so.
    void Connect(int k, QuestionAnswer answer) {
        if (k > 0) otherAddress = Address(k);
        ConnectTo(k > 0, answer);
    }
    // A new process without a note, linked to device k.
    void FreshAt(int k) {
        NewProcess();
        RemoveNoteFile(NoteFolder());
        MakeSession();
        Backlog().TakeNoteOfLastRun();
        ASSERT_NO_FATAL_FAILURE(Connect(k, QuestionAnswer::No));
    }
    // The window's data of device k's file, and its load.
    void Load(int k) {
        WithDeviceLock([k] {
            std::memset(ParamImage() + kOutputBlockOffset + 2, 0x30 + k, 6);
            std::memset(StoredPreset(2) + kOutputBlockOffset + 2, 0x50 + k, 6);
            g_DeviceRecords.SetMasterOn(1);
        });
        Seam(*session).Transfers().SendPresetsToDevice(kCurrentPresetBit | 1u << 2);
    }
    // Device k as its load run to its end leaves it.
    sim::DeviceMemory LoadedWhole(int k) {
        const sim::DeviceMemory start = Device(k).Memory();
        FreshAt(k);
        Load(k);
        EXPECT_TRUE(PumpUntil([&] { return !UnderWay().InFlight(); }));
        EXPECT_TRUE(Settled());
        EXPECT_TRUE(PumpUntil([&] { return !NoteKept(); }));
        const sim::DeviceMemory whole = Device(k).Memory();
        Device(k).SetMemory(start);
        return whole;
    }

    std::vector<std::unique_ptr<sim::SimDevice>> modules;
    std::vector<std::unique_ptr<sim::SimTcpServer>> servers;
};

TEST_P(HeldSetsTest, TheOldestSetGivenUpIsSaidInTheWindowAndAtItsDevice) {
    const int devices = Devices();
    // The oldest set kept: the first device's, or the one after those given up.
    const int oldestKept = GetParam();
    const sim::DeviceMemory whole = LoadedWhole(oldestKept);
    std::vector<sim::DeviceMemory> cut;
    const std::string loadCut = "A whole-device file load was cut short.";
    for (int k = 0; k + 1 < devices; ++k) {
        SCOPED_TRACE("device " + std::to_string(k));
        if (k == 0) {
            ASSERT_NO_FATAL_FAILURE(FreshAt(0));
        } else {
            StartFromTheNote();
            Device(k - 1).CutAfterFrames(-1);
            ASSERT_NO_FATAL_FAILURE(Connect(k, QuestionAnswer::No));
            ASSERT_EQ(host.questions.size(), 1u);
            EXPECT_TRUE(host.questions[0].otherPlace);
            EXPECT_EQ(host.said, std::vector<std::string>{
                                     loadCut + " This device does not show it under way: "
                                               "its master is left as the device has it."});
        }
        Device(k).CutAfterFrames(kMusicInputCount + 4, true);
        Load(k);
        ASSERT_TRUE(PumpUntil([&] { return Device(k).CutReached(); }));
        ASSERT_EQ(Device(k).Record(kRecordMaster)[kMasterOnByte], 0);
        cut.push_back(Device(k).Memory());
        SessionSeam(*session).FlushNote();
    }
    StartFromTheNote();
    Device(devices - 2).CutAfterFrames(-1);
    ASSERT_NO_FATAL_FAILURE(Connect(devices - 1, QuestionAnswer::No));
    const std::string masterLeft =
        loadCut +
        " This device does not show it under way: its master is left as the device has it.";
    if (GetParam() > 0) {
        EXPECT_EQ(host.said, (std::vector<std::string>{
                                 "Too much is held for other devices: what was kept from USB "
                                 "/dev/hidraw3 (serial 0483A1), VELK-FV1.00 is given up. " +
                                     loadCut +
                                     " That device will not be asked about it again: it keeps "
                                     "what the cut left, and is told so at its next connection.",
                                 masterLeft}));
        BacklogNote note = Note();
        EXPECT_EQ(note.held.size(), kMostHeldSets);
        ASSERT_FALSE(note.muted.empty());
        EXPECT_TRUE(note.muted[0].givenUp);

        // The device whose set was given up: its master back, unasked, and said.
        ASSERT_NO_FATAL_FAILURE(Disconnect());
        host.said.clear();
        host.questions.clear();
        ASSERT_NO_FATAL_FAILURE(Connect(0, QuestionAnswer::Yes));
        EXPECT_TRUE(host.questions.empty());
        EXPECT_EQ(host.said,
                  std::vector<std::string>{
                      loadCut + " What was kept to send it again was given up, as too much was "
                                "held for other devices: this device keeps what the cut left. Its "
                                "master is switched back as it was."});
        sim::DeviceMemory ended = cut[0];
        ended.records[kRecordMaster][kMasterOnByte] = 1;
        ended.records[kRecordTransferMarker] = Record8({0, 2});
        ended.records[kRecordPresetSelect] = {0};
        EXPECT_EQ(MemoryDifference(device.Memory(), ended), "");
    } else {
        EXPECT_EQ(host.said, std::vector<std::string>{masterLeft});
    }
    // The oldest set kept: its device is asked again, and YES sends it whole.
    ASSERT_NO_FATAL_FAILURE(Disconnect());
    host.said.clear();
    host.questions.clear();
    ASSERT_NO_FATAL_FAILURE(Connect(oldestKept, QuestionAnswer::Yes));
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_FALSE(host.questions[0].otherPlace || host.questions[0].otherVersion);
    EXPECT_EQ(host.questions[0].master, UnsentQuestion::Master::GivenBack);
    EXPECT_EQ(MemoryDifference(Device(oldestKept).Memory(), whole), "");
}

INSTANTIATE_TEST_SUITE_P(AllKeptAndOneGivenUp, HeldSetsTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param ? "OneGivenUp" : "AllKept");
                         });

// Masters left muted on other devices, as many as the note keeps (or, in a
// note of a build that keeps more, one more, and one set more held for
// other devices than this build keeps), then a reset of an output's
// equaliser on this device cut after its mute: the note keeps this
// device's master, the newest, and gives up the oldest beyond its room,
// which the window says, naming the device whose master is not switched
// back and the step that muted it (and a set held beyond the room, as when
// one more is held). This device's next connection gives its master back.
struct BeyondTheRoom {
    const char* name;
    size_t muted; // masters left muted on other devices, oldest first
    size_t held;  // sets held for other devices
};

void PrintTo(const BeyondTheRoom& r, std::ostream* os) {
    *os << r.name;
}

class BeyondTheRoomTest : public MutedMasterTest,
                          public ::testing::WithParamInterface<BeyondTheRoom> {
protected:
    static NoteOrigin Module(size_t k) {
        return {0, NoteLink::Network, "127.0.0.1:" + std::to_string(100 + k), "", "VELK-FV2.00"};
    }
};

TEST_P(BeyondTheRoomTest, TheOldestIsGivenUpAndSaidAndTheNewestMasterGoesBack) {
    const BeyondTheRoom& r = GetParam();
    BacklogNote left = WrittenNote(TransferKind::None);
    left.origin = Module(0);
    for (size_t k = 0; k < r.muted; ++k) {
        MutedMaster m;
        m.origin = Module(k);
        m.origin.madeAt = 1797067800 + static_cast<int64_t>(k);
        m.step = {TransferKind::None, 0, WindowStep::OutputEqReset, 0};
        left.muted.push_back(m);
    }
    for (size_t k = 0; k < r.held; ++k) {
        BacklogNote set = WrittenNote(TransferKind::WholeDevice, 0, 1u << 2);
        set.origin = Module(50 + k);
        set.origin.madeAt = 1797067000 + static_cast<int64_t>(k);
        left.held.push_back(set);
    }
    NewProcess();
    ASSERT_TRUE(SaveNoteFile(NoteFolder(), left));
    StartFromTheNote();
    ASSERT_NO_FATAL_FAILURE(ConnectTo(false, QuestionAnswer::No));
    EXPECT_TRUE(host.questions.empty());
    device.CutAfterFrames(2, true);
    steps::ResetOutputEq(session->Steps(), *data, 2);
    ASSERT_TRUE(PumpUntil([&] { return device.CutReached(); }));
    ASSERT_EQ(MasterOn(device), 0);
    const sim::DeviceMemory cut = device.Memory();

    std::vector<std::string> said;
    for (size_t k = kMostHeldSets; k < r.held; ++k)
        said.push_back("Too much is held for other devices: what was kept from 127.0.0.1:" +
                       std::to_string(150 + k - kMostHeldSets) +
                       " (network), VELK-FV2.00 is given up. A whole-device file load was cut "
                       "short. That device will not be asked about it again: it keeps what the cut "
                       "left, and is told so at its next connection.");
    const size_t givenUp = r.muted + 1 - kMostMutedMasters;
    for (size_t k = 0; k < givenUp; ++k)
        said.push_back("Too many masters left muted are kept for other devices: the one kept from "
                       "127.0.0.1:" +
                       std::to_string(100 + k) +
                       " (network), VELK-FV2.00 is given up. The Reset EQ of output 1 was cut "
                       "short. That device's master is not switched back at its next connection: "
                       "switch it on there.");
    EXPECT_EQ(host.said, said);
    ASSERT_NO_FATAL_FAILURE(StartAfterAKill());
    const BacklogNote note = Note();
    ASSERT_EQ(note.muted.size(), kMostMutedMasters);
    EXPECT_EQ(note.muted.front().origin.place, Module(givenUp).place);
    EXPECT_EQ(note.muted.back().origin.place, "/dev/hidraw3");
    EXPECT_EQ(note.held.size(), std::min(r.held, kMostHeldSets));

    ASSERT_NO_FATAL_FAILURE(ConnectTo(false, QuestionAnswer::No));
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0].master, UnsentQuestion::Master::GivenBack);
    sim::DeviceMemory want = cut;
    want.records[kRecordMaster][kMasterOnByte] = 1;
    EXPECT_EQ(MemoryDifference(device.Memory(), want), "");
}

INSTANTIATE_TEST_SUITE_P(NewestAndFromAnotherBuild, BeyondTheRoomTest,
                         ::testing::Values(BeyondTheRoom{"ANewMuteBeyondTheRoom", kMostMutedMasters,
                                                         0},
                                           BeyondTheRoom{"ANoteOfABuildThatKeepsMore",
                                                         kMostMutedMasters + 1, kMostHeldSets + 1}),
                         [](const ::testing::TestParamInfo<BeyondTheRoom>& info) {
                             return std::string(info.param.name);
                         });

// The link drops as YES is answered, before a frame of the answer has gone
// out: the note on disk stays byte for byte (whether the answer would have
// sent the cut step as it was, or the current preset for the step's own
// writes, renamed), and the next connection asks again; NO then gives the
// master back and ends the step's mark as a finished step leaves it.
struct CutStepAnswered {
    const char* name;
    size_t taken; // the step's frames the device took before the kill
    std::function<void(MutedMasterTest&)> step;
};

void PrintTo(const CutStepAnswered& c, std::ostream* os) {
    *os << c.name << ", " << c.taken << " frames taken";
}

class UnreachedAnswerTest : public MutedMasterTest,
                            public ::testing::WithParamInterface<CutStepAnswered> {
public:
    CDeviceSession& Session() { return *session; }
    CPresetModel& Data() { return *data; }
};

TEST_P(UnreachedAnswerTest, AnAnswerWhoseFramesNeverWentOutChangesNothingInTheNote) {
    ASSERT_NO_FATAL_FAILURE(ConnectIdle());
    device.CutAfterFrames(static_cast<int>(GetParam().taken), true);
    GetParam().step(*this);
    ASSERT_TRUE(PumpUntil([&] { return device.CutReached(); }));
    const sim::DeviceMemory cut = device.Memory();
    ASSERT_NO_FATAL_FAILURE(StartAfterAKill());
    const std::vector<uint8_t> before = ReadFileBytes(NotePath(NoteFolder(), 1));
    ASSERT_FALSE(before.empty());

    host.answer = [&] {
        device.CutAfterFrames(0);
        return QuestionAnswer::Yes;
    };
    Seam(*session).Opener().ConnectUsb();
    ASSERT_TRUE(
        PumpUntil([&] { return !host.questions.empty() && !session->Link().IsConnected(); }));
    SessionSeam(*session).FlushNote();
    EXPECT_EQ(ByteDifference("the note", ReadFileBytes(NotePath(NoteFolder(), 1)), before), "");
    EXPECT_EQ(MemoryDifference(device.Memory(), cut), "");

    device.CutAfterFrames(-1);
    ASSERT_NO_FATAL_FAILURE(ConnectTo(false, QuestionAnswer::No));
    ASSERT_EQ(host.questions.size(), 2u);
    EXPECT_EQ(host.questions[1].master, UnsentQuestion::Master::GivenBack);
    sim::DeviceMemory ended = cut;
    ended.records[kRecordMaster][kMasterOnByte] = 1;
    if (cut.records.at(kRecordTransferMarker)[0] == 1) {
        ended.records[kRecordTransferMarker] = Record8({0, 0});
        ended.records[kRecordPresetSelect] = {0};
    }
    EXPECT_EQ(MemoryDifference(device.Memory(), ended), "");
    EXPECT_TRUE(PumpUntil([&] { return !NoteKept(); }));
}

INSTANTIATE_TEST_SUITE_P(
    EitherResend, UnreachedAnswerTest,
    ::testing::Values(
        CutStepAnswered{"PresetLoad", 4,
                        [](MutedMasterTest& t) {
                            auto& u = static_cast<UnreachedAnswerTest&>(t);
                            WithDeviceLock([] {
                                std::memset(ParamImage() + kOutputBlockOffset + 2, 0x33, 6);
                            });
                            Seam(u.Session()).Transfers().SendPresetToDevice(0, false);
                        }},
        CutStepAnswered{"ResetOfAnOutputsEqualiser", 2,
                        [](MutedMasterTest& t) {
                            auto& u = static_cast<UnreachedAnswerTest&>(t);
                            steps::ResetOutputEq(u.Session().Steps(), u.Data(), 2);
                        }}),
    [](const ::testing::TestParamInfo<CutStepAnswered>& info) {
        return std::string(info.param.name);
    });

// An edit the device had not taken when the program ends, with a second
// signal (the close's wait ended at once) or a close that ran out its bound:
// the note holds the value typed (a frequency still stepping towards its
// value holds that value, not a step), and YES at the next start writes it.
struct ProgramEnd {
    const char* name;
    bool endNow; // a second signal; else the wait's bound
};

void PrintTo(const ProgramEnd& c, std::ostream* os) {
    *os << c.name;
}

class ValuesAtTheEndTest : public MutedMasterTest,
                           public ::testing::WithParamInterface<ProgramEnd> {};

TEST_P(ValuesAtTheEndTest, TheNoteHoldsTheValuesTheUserChose) {
    ASSERT_NO_FATAL_FAILURE(ConnectIdle());
    constexpr size_t kGain = kOutputBlockOffset + 3 * kOutputBlockSize + 2 * kItemSize + 2;
    constexpr size_t kFreq = kOutputBlockOffset + 5 * kOutputBlockSize + 7 * kItemSize;
    WithDeviceLock([&] { data->GetOut(5)->GetFilter(7)->SetFreq(40, 1); });
    ASSERT_TRUE(Settled());
    ASSERT_EQ(GetU16(device.Image().data() + kFreq), 40);

    device.CutAfterFrames(1, true);
    WithDeviceLock([&] {
        data->GetOut(3)->GetFilter(2)->SetGainCode(250);
        data->GetOut(5)->GetFilter(7)->SetFreq(20000, 1);
    });
    ASSERT_TRUE(PumpUntil([&] { return device.CutReached(); }));
    const bool endNow = GetParam().endNow;
    EXPECT_FALSE(CloseWait().DeliverBeforeClose([&] { Pump(); }, [endNow] { return endNow; }));
    SessionSeam(*session).StopIo(false);
    Backlog().KeepForNextStart();
    const BacklogNote note = Note();
    EXPECT_TRUE(note.current);
    ASSERT_EQ(note.image.size(), size_t{kParamBlockSize});
    EXPECT_EQ(GetU16(note.image.data() + kGain), 650);
    EXPECT_EQ(GetU16(note.image.data() + kFreq), 20000);

    StartFromTheNote();
    ASSERT_NO_FATAL_FAILURE(ConnectTo(false, QuestionAnswer::Yes));
    EXPECT_EQ(GetU16(device.Image().data() + kGain), 650);
    EXPECT_EQ(GetU16(device.Image().data() + kFreq), 20000);
}

INSTANTIATE_TEST_SUITE_P(EitherEnd, ValuesAtTheEndTest,
                         ::testing::Values(ProgramEnd{"SecondSignal", true},
                                           ProgramEnd{"BoundRunOut", false}),
                         [](const ::testing::TestParamInfo<ProgramEnd>& info) {
                             return std::string(info.param.name);
                         });

// What is left goes aside for its own device (NO on a device reached another
// way) while a step given up earlier still waits to be told at its own
// device: the set held is that device's note alone, and the note of the
// whole is one the next start reads back, the held set and the word still
// to be told in it.
TEST_F(MutedMasterTest, ASetHeldWhileAStepGivenUpWaitsToBeToldIsReadBack) {
    BacklogNote left = WrittenNote(TransferKind::PresetLoad);
    left.origin = {1797067800, NoteLink::Network, "127.0.0.1:8899", "", "VELK-FV1.00"};
    const GivenUpStep toTell{{0, NoteLink::Network, "127.0.0.1:7777", "", "VELK-FV1.00"},
                             {TransferKind::SceneStore, 3, WindowStep::None, 0}};
    left.givenUp = {toTell};
    ASSERT_TRUE(SaveNoteFile(NoteFolder(), left));
    PlugUsb();
    StartFromTheNote();
    ASSERT_NO_FATAL_FAILURE(ConnectTo(false, QuestionAnswer::No));
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_TRUE(host.questions[0].otherPlace);

    const BacklogNote note = Note();
    ASSERT_EQ(note.held.size(), 1u);
    EXPECT_EQ(note.held[0].cut, TransferKind::PresetLoad);
    EXPECT_EQ(note.held[0].origin, left.origin);
    EXPECT_TRUE(note.held[0].givenUp.empty());
    EXPECT_EQ(note.givenUp, std::vector<GivenUpStep>{toTell});
}

} // namespace
