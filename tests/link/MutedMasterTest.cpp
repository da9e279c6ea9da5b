// The master a cut step left muted, between devices: given back on the
// device the step muted (reached the same way, the same version, its mark
// where the step marks it), and on another device switched on only by the
// user's word, whose answer keeps the note of the device the step cut. An
// answer whose frames never reached the device changes nothing in the note,
// and the note holds the values the user chose however the program ended.
#include "features/outputs/core/OutputSteps.h"
#include "features/presets/core/PresetSteps.h"
#include "link/PresetTransfers.h"
#include "model/FrameBuilder.h"
#include "model/ModelLock.h"
#include "model/OutputChannel.h"
#include "tests/link/BacklogFixture.h"
#include "tests/link/SessionSeam.h"
#include "tests/link/UpdateFiles.h"
#include "tools/sim/SimServer.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

class MutedMasterTest : public DeviceBacklogTest {
protected:
    void SetUp() override {
        DeviceBacklogTest::SetUp();
        QuickLinkThatCannotWait();
        ASSERT_NO_FATAL_FAILURE(OfferAnotherDevice());
    }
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
    steps::RecallDevicePreset(*session, 4);
    ASSERT_TRUE(PumpUntil([&] { return !session->IsConnected(); }));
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
    steps::ResetOutputEq(*session, *data, 2, EqReset::Reset);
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
    steps::ResetOutputEq(*session, *data, 2, EqReset::Reset);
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
    EXPECT_TRUE(session->IsConnected());
    EXPECT_EQ(g_DeviceSynced.load(), 1);
    EXPECT_TRUE(host.said.empty());
    EXPECT_TRUE(host.questions.empty());

    reached.CutAfterFrames(2, true);
    steps::ResetOutputEq(*session, *data, 2, EqReset::Reset);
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
    ASSERT_TRUE(PumpUntil([&] { return !host.questions.empty() && !session->IsConnected(); }));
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
                            steps::ResetOutputEq(u.Session(), u.Data(), 2, EqReset::Reset);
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

} // namespace
