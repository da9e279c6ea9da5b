// The master a cut step left muted, and what else the cut left, between
// devices. On the device the step was cut on (its serial number, or what it
// holds, shows that it is that one, or the user says so where nothing it
// says settles it) what is left is asked about and the master given back,
// where its own is still off; a recall's alone goes back unasked, with
// words. On another device nothing is asked or written: what was left is
// held for its own device, and given up beyond the note's room with the
// window's word, said again at that device. At the user's word a step is
// dropped: nothing written, nothing of it kept, and said. An answer whose
// frames never reached the device changes nothing in the note, and the note
// holds the values the user chose however the program ended.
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
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A muting step's first frames: the read of the master record, which its
// mute takes the device's own from, and the mute.
constexpr int kMuteFrames = 2;

bool IsMasterBackOn(const sim::SeenFrame& f) {
    return f.command == 0xA1 && f.group == kGroupSystem && f.channel == kRecordMaster &&
           f.payload.size() > kMasterOnByte && f.payload[kMasterOnByte] == 1;
}

// The frames that wrote to the device since mark, by group, channel and item
// ("" for none): a link that only reads writes nothing.
std::string WritesSince(const sim::SimDevice& d, size_t mark) {
    std::string writes;
    for (const sim::SeenFrame& f : d.SeenSince(mark))
        if (f.command == 0xA1)
            writes += (writes.empty() ? "" : ", ") + std::to_string(f.group) + "/" +
                      std::to_string(f.channel) + "/" + std::to_string(f.item);
    return writes;
}
// The one write of a master given back alone.
const std::string kMasterWrite =
    std::to_string(kGroupSystem) + "/" + std::to_string(kRecordMaster) + "/0";

// What a note holds of the work left (what is left to send, masters left
// muted, sets held, steps given up) where nothing is left to send: the
// window's data every note carries, and when it was kept, aside.
BacklogNote WorkOf(BacklogNote n) {
    EXPECT_TRUE(n.cut == TransferKind::None && !n.current && n.records.empty());
    n.image.clear();
    n.recordBytes.clear();
    n.storedNames.clear();
    n.origin = {};
    return n;
}

class MutedMasterTest : public DeviceBacklogTest {
protected:
    // The USB device reports a serial number, which tells it from any other
    // unit of its kind whatever it holds.
    void SetUp() override {
        DeviceBacklogTest::SetUp();
        QuickLinkThatCannotWait();
        hid.SetSerial(kUsbPath, kUsbSerial);
        ASSERT_NO_FATAL_FAILURE(OfferAnotherDevice());
        // The device's data its own, unlike the other's factory data: its
        // name, output 3's band 6 at +6 dB (which a Reset EQ of output 3
        // makes flat).
        device.SetImageBytes(kPresetNameOffset, {'C', 'a', 'r', ' ', 'X', 0});
        device.SetImageBytes(kOutputBlockOffset + kOutputBlockSize * 2 + 8 * 5 + 2, {0x94, 0x02});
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
    std::vector<uint8_t> NoteBytes() {
        if (session) SessionSeam(*session).FlushNote();
        return ReadFileBytes(NotePath(NoteFolder(), 1));
    }
    int MasterOn(const sim::SimDevice& d) const { return d.Record(kRecordMaster)[kMasterOnByte]; }
    // The USB device's link opened, the user's word on which device it is
    // none: the link closes unsettled, before the device's data is loaded.
    void ConnectUnanswered() {
        host.whichAnswer = [](const WhichDeviceQuestion&) { return WhichDevice::None; };
        const size_t asked = host.which.size();
        const int loads = host.loads;
        adapters.Set({});
        pinger.answers = false;
        Seam(*session).Opener().ConnectUsb();
        // Data taken without the user's word ends the wait too: it never closes then.
        ASSERT_TRUE(PumpUntil([&] {
            return host.loads > loads ||
                   (host.which.size() > asked && !session->Link().IsConnected());
        }));
        ASSERT_EQ(host.loads, loads) << "the device's data was taken without the user's word";
        host.whichAnswer = nullptr;
    }
};

// A recall cut by a lost link after its mute, or after its first read too,
// which made memory 4 the device's current data. Another device, of another
// version, is asked nothing and nothing is written there. At the device the
// recall muted (no serial number: what it holds tells it):
// - where it shows the recall (its first read), its master goes back
//   unasked, and that is said: the frame, queued before the words, reaches
//   the device while their box is still open;
// - where it holds what it held as the recall began (the mute alone reached
//   it), nothing tells it from another unit with the same data: the user is
//   asked which device it is. This: as above. Another: nothing written, the
//   note as it was, and the next connection asks again. Drop: nothing
//   written, the master forgotten, and said once the device's data is in;
//   no device is asked about it again. No answer: nothing written, the note
//   byte for byte, the link closed; the next connection asks again;
// - where its own user switched its master on since the cut, nothing is
//   written, and the words say its master is left as it is.
// Each row ends with the device's next connection.
struct RecallCut {
    const char* name;
    int taken;         // the recall's frames the device took
    WhichDevice which; // the user's word, where asked
    bool switchedOn;   // the device's master switched on since the cut
};

void PrintTo(const RecallCut& c, std::ostream* os) {
    *os << c.name;
}

class RecallCutTest : public MutedMasterTest, public ::testing::WithParamInterface<RecallCut> {};

TEST_P(RecallCutTest, ItsMasterGoesBackOnlyOnItsDeviceAndAtTheUsersWord) {
    const RecallCut& c = GetParam();
    const bool atStart = c.taken == kMuteFrames;
    hid.SetSerial(kUsbPath, "");
    ASSERT_NO_FATAL_FAILURE(ConnectIdle());
    device.CutAfterFrames(c.taken);
    session->Transfers().LoadDevicePreset(4);
    ASSERT_TRUE(PumpUntil([&] { return !session->Link().IsConnected(); }));
    ASSERT_EQ(MasterOn(device), 0);
    device.CutAfterFrames(-1);
    if (c.switchedOn) {
        std::vector<uint8_t> master = device.Record(kRecordMaster);
        master[kMasterOnByte] = 1;
        device.SetRecord(kRecordMaster, master);
    }
    const sim::DeviceMemory cut = device.Memory();

    const size_t otherMark = other.FrameCount();
    ASSERT_NO_FATAL_FAILURE(ConnectTo(true, QuestionAnswer::Yes));
    EXPECT_TRUE(host.which.empty());
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(WritesSince(other, otherMark), "");
    EXPECT_EQ(MemoryDifference(other.Memory(), otherStart), "");
    const BacklogNote kept = Note();
    ASSERT_EQ(kept.muted.size(), 1u);
    EXPECT_EQ(kept.muted[0].origin.place, kUsbPath);
    EXPECT_EQ(kept.muted[0].step, (StepName{TransferKind::Recall, 4, WindowStep::None, 0}));
    ASSERT_NO_FATAL_FAILURE(Disconnect());
    const std::vector<uint8_t> keptBytes = NoteBytes();

    // The recall's words, and the frame that switches its master back on
    // (none where it is on), as the box opens.
    const std::string recallCut = "Recalling memory 4 (Preset 4) was cut short.";
    const std::string givenBack =
        recallCut +
        " Memory 4 was not recalled: the device keeps the data it has, which the window shows. "
        "Its master is " +
        (c.switchedOn ? "left as the device has it." : "switched back as it was.");
    const std::string dropped =
        recallCut + " At your word it is dropped: no device will be asked about it again. The "
                    "device it was cut on keeps what the cut left, its master as the cut left it.";
    std::atomic<bool> backOn{false};
    device.WhenFrameTaken(IsMasterBackOn, [&] { backOn = true; });
    int loadsBefore = 0;
    std::vector<std::string> boxes; // each word said, and whether the device's data was in
    host.onSay = [&](const std::string& text) {
        boxes.push_back(text + (host.loads > loadsBefore ? " [the device's data in]" : ""));
        // The box is open: the frame queued before it reaches the device.
        if (!c.switchedOn && text == givenBack) {
            EXPECT_TRUE(Eventually([&] { return backOn.load(); }))
                << "the master's frame waits for the box";
        }
    };
    host.said.clear();
    host.whichAnswer = [&](const WhichDeviceQuestion&) { return c.which; };
    loadsBefore = host.loads;
    const size_t mark = device.FrameCount();
    ::testing::internal::CaptureStderr();
    if (c.which == WhichDevice::None) {
        ASSERT_NO_FATAL_FAILURE(ConnectUnanswered());
    } else {
        ASSERT_NO_FATAL_FAILURE(ConnectTo(false, QuestionAnswer::Yes));
    }
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(host.questions.empty());
    if (atStart) {
        ASSERT_EQ(host.which.size(), 1u);
        const WhichDeviceQuestion& q = host.which[0];
        EXPECT_EQ(q.step, kept.muted[0].step);
        EXPECT_EQ(q.keptFrom, kept.muted[0].origin);
        EXPECT_EQ(q.here.place, kUsbPath);
        EXPECT_TRUE(q.masterOff);
        EXPECT_EQ(q.holds, WhichDeviceQuestion::Holds::Start);
    } else {
        EXPECT_TRUE(host.which.empty());
    }
    const bool backHere = !atStart || c.which == WhichDevice::This;
    sim::DeviceMemory want = cut;
    std::vector<std::string> said;
    if (backHere) {
        want.records[kRecordMaster][kMasterOnByte] = 1;
        said = {givenBack + " [the device's data in]"};
    } else if (c.which == WhichDevice::Drop) {
        said = {dropped + " [the device's data in]"};
    }
    EXPECT_EQ(WritesSince(device, mark), backHere && !c.switchedOn ? kMasterWrite : "");
    EXPECT_EQ(MemoryDifference(device.Memory(), want), "");
    // A word unsaid is still owed, and the note with it.
    ASSERT_EQ(boxes, said);
    for (const std::string& s : host.said)
        EXPECT_NE(logged.find("lumara: " + s + "\n"), std::string::npos) << s << ": not on stderr";
    switch (c.which) {
    case WhichDevice::Another:
        EXPECT_EQ(NoteDifference(WorkOf(Note()), WorkOf(kept)), "");
        break;
    case WhichDevice::None:
        EXPECT_EQ(ByteDifference("the note", NoteBytes(), keptBytes), "");
        break;
    default:
        EXPECT_TRUE(PumpUntil([&] { return !NoteKept(); }));
        break;
    }

    // The next connection: asked again only where the user did not say.
    if (session->Link().IsConnected()) {
        ASSERT_NO_FATAL_FAILURE(Disconnect());
    }
    const bool again = atStart && (c.which == WhichDevice::Another || c.which == WhichDevice::None);
    host.whichAnswer = nullptr;
    boxes.clear();
    const size_t asked = host.which.size();
    const size_t next = device.FrameCount();
    loadsBefore = host.loads;
    ASSERT_NO_FATAL_FAILURE(ConnectTo(false, QuestionAnswer::Yes));
    EXPECT_EQ(host.which.size(), asked + (again ? 1 : 0));
    EXPECT_TRUE(host.questions.empty());
    if (again) {
        want.records[kRecordMaster][kMasterOnByte] = 1;
        ASSERT_EQ(boxes, std::vector<std::string>{givenBack + " [the device's data in]"});
    } else {
        EXPECT_EQ(WritesSince(device, next), "");
        EXPECT_TRUE(boxes.empty());
    }
    EXPECT_EQ(MemoryDifference(device.Memory(), want), "");
    EXPECT_TRUE(PumpUntil([&] { return !NoteKept(); }));
}

INSTANTIATE_TEST_SUITE_P(
    EachPlaceAndAnswer, RecallCutTest,
    ::testing::Values(RecallCut{"AfterItsFirstRead", kMuteFrames + 1, WhichDevice::This, false},
                      RecallCut{"AfterItsFirstReadItsMasterSwitchedOnSince", kMuteFrames + 1,
                                WhichDevice::This, true},
                      RecallCut{"AtItsMuteThisDevice", kMuteFrames, WhichDevice::This, false},
                      RecallCut{"AtItsMuteAnotherDevice", kMuteFrames, WhichDevice::Another, false},
                      RecallCut{"AtItsMuteDropped", kMuteFrames, WhichDevice::Drop, false},
                      RecallCut{"AtItsMuteUnanswered", kMuteFrames, WhichDevice::None, false}),
    [](const ::testing::TestParamInfo<RecallCut>& info) { return std::string(info.param.name); });

// A reset of output 3's equaliser killed after its mute and its block,
// before its return: its note keeps the reset and the master. The next
// start reaches another device first: one of another version, whose own
// user switched its master off, which cannot be the cut device, and is
// asked nothing; or a unit of the same version with its factory data
// (output 3 as flat as the reset leaves it, but no name) and its master on,
// which the cut device, changed and switched on since, could be: the user
// is asked, and says it is another. Nothing is written there (the link only
// reads), and the reset is held, whole, for its own device. That device's
// next connection (its USB serial number the note's) asks about it; NO
// gives its master back, which the question said, so no box says it again.
struct OtherUnit {
    const char* name;
    bool factory; // else another version, its master off
};

void PrintTo(const OtherUnit& u, std::ostream* os) {
    *os << u.name;
}

class AnotherDeviceTest : public MutedMasterTest,
                          public ::testing::WithParamInterface<OtherUnit> {};

TEST_P(AnotherDeviceTest, NothingIsAskedOrWrittenThereAndTheCutDeviceIsAskedAfter) {
    if (GetParam().factory) {
        other.SetVersion("VELK-FV1.00");
        other.SetRecord(kRecordMaster, {60, 0, 0, 55, 0, 0, 1, 0});
        otherStart = other.Memory();
    }
    ASSERT_NO_FATAL_FAILURE(ConnectIdle());
    device.CutAfterFrames(kMuteFrames + 1, true);
    steps::ResetOutputEq(session->Steps(), *data, 2);
    ASSERT_TRUE(PumpUntil([&] { return device.CutReached(); }));
    ASSERT_EQ(MasterOn(device), 0);
    const sim::DeviceMemory cut = device.Memory();
    ASSERT_NO_FATAL_FAILURE(StartAfterAKill());
    const BacklogNote killed = Note();
    EXPECT_TRUE(killed.current);
    ASSERT_EQ(killed.muted.size(), 1u);
    EXPECT_EQ(killed.muted[0].masterOn, 1);

    const size_t otherMark = other.FrameCount();
    host.whichAnswer = [](const WhichDeviceQuestion&) { return WhichDevice::Another; };
    ASSERT_NO_FATAL_FAILURE(ConnectTo(true, QuestionAnswer::No));
    host.whichAnswer = nullptr;
    if (GetParam().factory) {
        ASSERT_EQ(host.which.size(), 1u);
        EXPECT_EQ(host.which[0].holds, WhichDeviceQuestion::Holds::Step);
        EXPECT_FALSE(host.which[0].masterOff);
    } else {
        EXPECT_TRUE(host.which.empty());
    }
    host.which.clear();
    EXPECT_TRUE(host.questions.empty());
    EXPECT_TRUE(host.said.empty());
    EXPECT_EQ(WritesSince(other, otherMark), "");
    EXPECT_EQ(MemoryDifference(other.Memory(), otherStart), "");
    {
        // The master and the reset's own set, as the kill left them.
        BacklogNote want;
        want.muted = killed.muted;
        BacklogNote set = killed;
        set.muted.clear();
        want.held = {set};
        EXPECT_EQ(NoteDifference(WorkOf(Note()), want), "");
    }

    ASSERT_NO_FATAL_FAILURE(Disconnect());
    ASSERT_NO_FATAL_FAILURE(ConnectTo(false, QuestionAnswer::No));
    EXPECT_TRUE(host.which.empty());
    ASSERT_EQ(host.questions.size(), 1u);
    const UnsentQuestion& q = host.questions[0];
    EXPECT_TRUE(q.toSend);
    EXPECT_EQ(q.cut, TransferKind::None);
    EXPECT_EQ(q.step, WindowStep::OutputEqReset);
    EXPECT_EQ(q.channel, 2);
    EXPECT_TRUE(q.master);
    EXPECT_EQ(q.masterBefore, 1);
    sim::DeviceMemory want = cut;
    want.records[kRecordMaster][kMasterOnByte] = 1;
    EXPECT_EQ(MemoryDifference(device.Memory(), want), "");
    EXPECT_TRUE(host.said.empty());
    EXPECT_TRUE(PumpUntil([&] { return !NoteKept(); }));
}

INSTANTIATE_TEST_SUITE_P(AnotherVersionOrAFactoryUnit, AnotherDeviceTest,
                         ::testing::Values(OtherUnit{"AnotherVersionItsMasterOff", false},
                                           OtherUnit{"AFactoryUnitItsMasterOn", true}),
                         [](const ::testing::TestParamInfo<OtherUnit>& info) {
                             return std::string(info.param.name);
                         });

// A step the user drops where nothing the device says tells whether it is
// the one the step was cut on (no serial number): nothing is written, and
// nothing of the step is kept, said once the device's data is in (and on
// stderr), and the device is not asked about it again; what the note holds
// of other devices stays. The step: a reset of output 3's equaliser cut
// after its mute, as what is left, or as a set held for its device while
// another device was connected (each with its master); or a whole-device
// load whose set was given up, of a note whose master has no course (the
// given-up word its master carries), beside a set held for another device.
enum class Dropped { Left, Held, GivenUp };

struct DropCase {
    const char* name;
    Dropped what;
};

void PrintTo(const DropCase& c, std::ostream* os) {
    *os << c.name;
}

class DropTest : public MutedMasterTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DropTest, NothingIsWrittenAndNothingOfTheStepIsKept) {
    const Dropped what = GetParam().what;
    hid.SetSerial(kUsbPath, "");
    std::string words;
    BacklogNote stays; // of other devices'
    if (what == Dropped::GivenUp) {
        device.SetRecord(kRecordMaster, {60, 0, 0, 55, 0, 0, 0, 0});
        BacklogNote note = WrittenNote(TransferKind::None);
        MutedMaster m;
        m.origin = {1797067800, NoteLink::Usb, kUsbPath, "", "VELK-FV1.00"};
        m.step = {TransferKind::WholeDevice, 0, WindowStep::None, 0};
        m.marks = 0x05;
        m.owed = OwedWord::GivenUp;
        note.muted = {m};
        BacklogNote set = WrittenNote(TransferKind::SceneStore, 3);
        set.origin = {1797067000, NoteLink::Network, "127.0.0.1:8899", "", "VELK-FV2.00"};
        note.held = {set};
        stays.held = {set};
        ASSERT_TRUE(SaveNoteFile(NoteFolder(), note));
        PlugUsb();
        StartFromTheNote();
        words = "A whole-device file load was cut short.";
    } else {
        ASSERT_NO_FATAL_FAILURE(ConnectIdle());
        device.CutAfterFrames(kMuteFrames, true);
        steps::ResetOutputEq(session->Steps(), *data, 2);
        ASSERT_TRUE(PumpUntil([&] { return device.CutReached(); }));
        ASSERT_NO_FATAL_FAILURE(StartAfterAKill());
        words = "The Reset EQ of output 3 was cut short.";
        if (what == Dropped::Held) {
            ASSERT_NO_FATAL_FAILURE(ConnectTo(true, QuestionAnswer::No));
            ASSERT_TRUE(host.which.empty() && host.questions.empty());
            ASSERT_EQ(Note().held.size(), 1u);
            ASSERT_NO_FATAL_FAILURE(Disconnect());
        }
    }
    words += " At your word it is dropped: no device will be asked about it again. The device it "
             "was cut on keeps what the cut left, its master as the cut left it.";
    ASSERT_EQ(MasterOn(device), 0);
    const sim::DeviceMemory cut = device.Memory();

    host.whichAnswer = [](const WhichDeviceQuestion&) { return WhichDevice::Drop; };
    int loadsWhenSaid = -1;
    host.onSay = [&](const std::string&) { loadsWhenSaid = host.loads; };
    const int loads = host.loads;
    const size_t mark = device.FrameCount();
    ::testing::internal::CaptureStderr();
    ASSERT_NO_FATAL_FAILURE(ConnectTo(false, QuestionAnswer::Yes));
    const std::string logged = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(host.which.size(), 1u);
    EXPECT_EQ(host.which[0].holds, what == Dropped::GivenUp ? WhichDeviceQuestion::Holds::NotKnown
                                                            : WhichDeviceQuestion::Holds::Start);
    EXPECT_TRUE(host.which[0].masterOff);
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(WritesSince(device, mark), "");
    EXPECT_EQ(MemoryDifference(device.Memory(), cut), "");
    // Unsaid, the drop was not done: the note stays.
    ASSERT_EQ(host.said, std::vector<std::string>{words});
    EXPECT_GT(loadsWhenSaid, loads) << "said before the device's data was in";
    EXPECT_NE(logged.find("lumara: " + words + "\n"), std::string::npos) << "not on stderr";
    const auto expectKept = [&] {
        if (what == Dropped::GivenUp) {
            EXPECT_EQ(NoteDifference(WorkOf(Note()), stays), "");
        } else {
            EXPECT_TRUE(PumpUntil([&] { return !NoteKept(); }));
        }
    };
    expectKept();

    // Not asked about again, and nothing written.
    ASSERT_NO_FATAL_FAILURE(Disconnect());
    host.whichAnswer = nullptr;
    host.said.clear();
    const size_t next = device.FrameCount();
    ASSERT_NO_FATAL_FAILURE(ConnectTo(false, QuestionAnswer::Yes));
    EXPECT_EQ(host.which.size(), 1u);
    EXPECT_TRUE(host.questions.empty());
    EXPECT_TRUE(host.said.empty());
    EXPECT_EQ(WritesSince(device, next), "");
    EXPECT_EQ(MemoryDifference(device.Memory(), cut), "");
    expectKept();
}

INSTANTIATE_TEST_SUITE_P(WhatIsLeftHeldOrGivenUp, DropTest,
                         ::testing::Values(DropCase{"WhatIsLeft", Dropped::Left},
                                           DropCase{"ASetHeld", Dropped::Held},
                                           DropCase{"AStepGivenUp", Dropped::GivenUp}),
                         [](const ::testing::TestParamInfo<DropCase>& info) {
                             return std::string(info.param.name);
                         });

// A device whose transfer marker holds what no transfer writes (begun 2,
// preset 9): a step that mutes it notes its marker as not known, and the
// note stays one the next start takes, which gives the master back there.
TEST_F(MutedMasterTest, AMarkerOutOfRangeLeavesANoteTheNextStartTakes) {
    device.SetRecord(kRecordTransferMarker, Record8({2, 9}));
    ASSERT_NO_FATAL_FAILURE(ConnectIdle());
    device.CutAfterFrames(kMuteFrames, true);
    steps::ResetOutputEq(session->Steps(), *data, 2);
    ASSERT_TRUE(PumpUntil([&] { return device.CutReached(); }));
    ASSERT_EQ(MasterOn(device), 0);
    ASSERT_NO_FATAL_FAILURE(StartAfterAKill());
    {
        const BacklogNote note = Note();
        ASSERT_EQ(note.muted.size(), 1u);
        EXPECT_EQ(note.muted[0].masterOn, 1);
    }
    ASSERT_NO_FATAL_FAILURE(ConnectTo(false, QuestionAnswer::No));
    EXPECT_EQ(MasterOn(device), 1);
}

// The transfer marker's read is this program's own, which a device may not
// know. Answered without a whole record (no data, a short one, a repeat
// request every time), it neither holds nor ends the connection, over
// either link: the device's data comes in, and the marker is not known,
// whatever the records held before (a marker of a transfer), so the course
// of a step that mutes holds the rest of what the device held without it.
// Answered whole, it is the device's, and in the course.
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

    reached.CutAfterFrames(kMuteFrames, true);
    steps::ResetOutputEq(session->Steps(), *data, 2);
    ASSERT_TRUE(PumpUntil([&] { return reached.CutReached(); }));
    ASSERT_NO_FATAL_FAILURE(StartAfterAKill());
    const BacklogNote note = Note();
    ASSERT_EQ(note.muted.size(), 1u);
    // What the device held as the step began is known without its marker.
    EXPECT_TRUE(note.muted[0].course.Known());
    EXPECT_EQ((note.muted[0].course.start.known >> kViewMarker) & 1u,
              r.answer == sim::MarkerAnswer::Whole ? 1u : 0u);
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
// request): the marker, which the load's last frames write, tells nothing.
// Where its serial number says so, it is asked about the load as the device
// it was cut on. Otherwise the user is asked which device it is first (this
// one, here): where nothing shows the load (after the marker's begin, the
// name and the number, which the file leaves as the device holds them), it
// holds just what another unit at the load's start holds; past output 1's
// block, the load's one write that changes what it lets be read, it holds
// all it lets be seen of the load's end, as a unit that ran the load whole
// and was muted since would.
// Then YES leaves it as the load run to its end, NO as the cut left it with
// the master it had, and the load's mark ended as a finished load leaves it
// (the device may show the load under way).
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
        });
        LoadMasterOn(1); // as the file brings it
        if (GetParam().wholeDevice)
            Seam(*session).Transfers().SendPresetsToDevice(kCurrentPresetBit | 1u << 2);
        else
            session->Transfers().SendPresetToDevice(0, false, nullptr);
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
    // A whole-device file reads the music blocks first.
    const int reads = c.wholeDevice ? kMusicInputCount : 0;
    // After the mute, past the marker's begin, the name and the number; then
    // past the output map, the music blocks and output 1's block.
    const int unseen = reads + kMuteFrames + 3;
    for (const int taken : {unseen, unseen + 7}) {
        const bool shown = c.serial;
        for (const bool yes : {true, false}) {
            SCOPED_TRACE(std::string(yes ? "YES" : "NO") + " after " + std::to_string(taken));
            device.SetMemory(start);
            ASSERT_NO_FATAL_FAILURE(StartAfresh());
            device.CutAfterFrames(taken, true);
            Load();
            ASSERT_TRUE(PumpUntil([&] { return device.CutReached(); }));
            const sim::DeviceMemory cut = device.Memory();
            ASSERT_EQ(MasterOn(device), 0);
            ASSERT_NO_FATAL_FAILURE(StartAfterAKill());
            host.questions.clear();
            ASSERT_NO_FATAL_FAILURE(
                ConnectTo(false, yes ? QuestionAnswer::Yes : QuestionAnswer::No));
            if (shown) {
                EXPECT_TRUE(host.which.empty());
            } else {
                ASSERT_EQ(host.which.size(), 1u);
                EXPECT_EQ(host.which[0].holds, taken > unseen ? WhichDeviceQuestion::Holds::End
                                                              : WhichDeviceQuestion::Holds::Start);
                EXPECT_TRUE(host.which[0].masterOff);
            }
            ASSERT_EQ(host.questions.size(), 1u);
            const UnsentQuestion& q = host.questions[0];
            EXPECT_TRUE(q.toSend);
            EXPECT_FALSE(q.otherPlace || q.otherVersion);
            EXPECT_TRUE(q.master);
            sim::DeviceMemory want = reference;
            if (!yes) {
                // Its master as it had it; the load may be under way there
                // (its marker not known): its mark ends as a finished
                // load's, and it numbers no stored preset.
                want = cut;
                want.records[kRecordMaster][kMasterOnByte] = 1;
                want.records[kRecordTransferMarker] =
                    Record8({0, static_cast<uint8_t>(c.wholeDevice ? 2 : 0)});
                want.records[kRecordPresetSelect] = {0};
            }
            EXPECT_EQ(MemoryDifference(device.Memory(), want), "");
            EXPECT_TRUE(PumpUntil([&] { return !NoteKept(); }));
        }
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

// A store whose set held for its device was given up (it left no master
// muted: the step's own words say it) is said once at that device's next
// connection, though the device settles again while it is said: the box
// runs the window's loop, in which the link is lost and the device
// connected again.
TEST_F(MutedMasterTest, AStepGivenUpIsSaidOnceThoughItsDeviceSettlesAgainMeanwhile) {
    const std::string givenUp = "Storing memory 3 (Preset 3) was cut short. What was kept to send "
                                "it again was given up, as too much was held for other devices: "
                                "this device keeps what the cut left.";
    BacklogNote note;
    note.image.assign(kParamBlockSize, 0);
    note.givenUp.push_back({{0, NoteLink::Usb, kUsbPath, kUsbSerial, "VELK-FV1.00"},
                            {TransferKind::SceneStore, 3, WindowStep::None, 0},
                            {}});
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
    const size_t mark = device.FrameCount();
    ASSERT_NO_FATAL_FAILURE(ConnectTo(false, QuestionAnswer::No));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(boxes, 1);
    // Unsaid, the step stays owed and the note with it: no wait for its end.
    ASSERT_EQ(std::count(host.said.begin(), host.said.end(), givenUp), 1);
    EXPECT_TRUE(host.which.empty());
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(WritesSince(device, mark), "");
    EXPECT_TRUE(PumpUntil([&] { return !NoteKept(); }));
}

// A note of one master left muted as the version before the last wrote it
// (layout 5), its step done on another device at the user's word: the bytes
// of that note in this layout without what layout 6 adds (after the note's
// own fields, whether the step writes the master, a held set's start
// answered, an empty course, no fields of edits or records; after the
// master's, its course, start answered and where its step went: eleven
// bytes each), and the master's byte that says its step went elsewhere set
// (the fifth before the end: then no sets held, the mark of edits, whether
// the master's data was given up, no steps given up).
std::string DoneElsewhereInLayout5(const BacklogNote& n) {
    EXPECT_TRUE(n.muted.size() == 1 && n.muted[0].owed == OwedWord::None && n.held.empty() &&
                n.givenUp.empty() && !n.master && !n.course.Known() && n.editMask.empty() &&
                n.recordMasks.empty());
    std::string bytes = EncodeBacklogNote(n);
    bytes.resize(bytes.size() - 4 - 11 - 11);
    bytes.replace(0, 20, "LUMARA-UNFINISHED 5\n");
    bytes[bytes.size() - 5] = 1;
    const uint32_t sum = BacklogNoteChecksum(bytes, bytes.size());
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>(sum >> (8 * i)));
    return bytes;
}

// That master, of a reset of output 3's equaliser cut on the USB device: at
// another device nothing is said or written, and the note, written again in
// this layout meanwhile, keeps the word; at its own device (its serial
// number) its master goes back unasked, and the device is told that the step
// was done elsewhere and that it keeps what the cut left, once.
TEST_F(MutedMasterTest, AStepAnEarlierVersionDidElsewhereIsToldAtItsDeviceWithItsMaster) {
    device.SetRecord(kRecordMaster, {60, 0, 0, 55, 0, 0, 0, 0});
    BacklogNote note = WrittenNote(TransferKind::None);
    MutedMaster m;
    m.origin = {1797067800, NoteLink::Usb, kUsbPath, kUsbSerial, "VELK-FV1.00"};
    m.step = {TransferKind::None, 0, WindowStep::OutputEqReset, 2};
    note.muted = {m};
    const std::string old = DoneElsewhereInLayout5(note);
    BacklogNote asRead;
    ASSERT_TRUE(DecodeBacklogNote(old, &asRead));
    note.muted[0].owed = OwedWord::DoneElsewhere;
    ASSERT_EQ(NoteDifference(asRead, note), "");
    ASSERT_TRUE(WriteNote(FirstNotePlace(NoteFolder()), old));
    StartFromTheNote();

    const size_t otherMark = other.FrameCount();
    ASSERT_NO_FATAL_FAILURE(ConnectTo(true, QuestionAnswer::Yes));
    EXPECT_TRUE(host.which.empty() && host.questions.empty() && host.said.empty());
    EXPECT_EQ(WritesSince(other, otherMark), "");
    ASSERT_NO_FATAL_FAILURE(Disconnect());
    const std::vector<uint8_t> rewritten = NoteBytes();
    ASSERT_GE(rewritten.size(), 20u);
    EXPECT_EQ(std::string(rewritten.begin(), rewritten.begin() + 20), "LUMARA-UNFINISHED 6\n");
    ASSERT_EQ(Note().muted.size(), 1u);
    EXPECT_EQ(Note().muted[0].owed, OwedWord::DoneElsewhere);

    StartFromTheNote();
    const std::string words = "The Reset EQ of output 3 was cut short. At your word it was done on "
                              "another device instead: this device keeps what the cut left. Its "
                              "master is switched back as it was.";
    const size_t mark = device.FrameCount();
    ASSERT_NO_FATAL_FAILURE(ConnectTo(false, QuestionAnswer::Yes));
    EXPECT_TRUE(host.which.empty());
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(host.said, std::vector<std::string>{words});
    EXPECT_EQ(WritesSince(device, mark), kMasterWrite);
    EXPECT_EQ(MasterOn(device), 1);
    EXPECT_TRUE(PumpUntil([&] { return !NoteKept(); }));
}

// A note as the version before the last but two wrote it (layout 3): of
// each master a step left muted it kept the window's as the step began,
// which after a file's load is the file's, whatever the device's own was.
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
    const auto origin = [&](const NoteOrigin& o) {
        const uint64_t at = static_cast<uint64_t>(o.madeAt);
        u32(static_cast<uint32_t>(at));
        u32(static_cast<uint32_t>(at >> 32));
        u8(static_cast<unsigned>(o.link));
        text(o.place);
        text(o.serial);
        text(o.version);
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
        u8(0); // the marker as the step began: not known
        u8(0);
        u8(0);
        origin(m.origin);
    }
    u8(0); // the devices answered about a master not theirs: none
    u32(BacklogNoteChecksum(out, out.size()));
    return out;
}

// That note, left by a step cut after its mute: a file's load after the
// device's user had switched its master off, or a recall with its master
// on. It keeps no course: its device is known by its serial number, or,
// without one, the user says which device it is. Its master goes on only at
// the user's word: the question says that how the device had it before the
// step is not known (asked about the master alone after the recall), and
// YES ends the step as it would have ended (the load whole, the file's
// master on; the recall's master back on), NO leaves the master off, ending
// the load's mark as a finished load leaves it.
struct OldNoteCut {
    const char* name;
    bool recall; // else the file's load
    bool yes;
    bool serial = true; // the device reports a USB serial number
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
        WithDeviceLock([] { std::memset(ParamImage() + kOutputBlockOffset + 2, 0x33, 6); });
        LoadMasterOn(1); // as the file brings it
        session->Transfers().SendPresetToDevice(0, false, nullptr);
    }
};

TEST_P(OldNoteTest, AMasterItCannotVouchForGoesOnOnlyAtTheUsersWord) {
    const OldNoteCut& c = GetParam();
    if (!c.serial) hid.SetSerial(kUsbPath, "");
    ASSERT_NO_FATAL_FAILURE(StartAfresh());
    if (!c.recall) {
        session->UserMaster().ClickUserMasterSwitch(true);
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
    // A recall's mute; a load's, its marker's begin, name and number.
    device.CutAfterFrames(c.recall ? kMuteFrames : kMuteFrames + 3, true);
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
    if (c.serial) {
        EXPECT_TRUE(host.which.empty());
    } else {
        ASSERT_EQ(host.which.size(), 1u);
        EXPECT_EQ(host.which[0].holds, WhichDeviceQuestion::Holds::NotKnown);
    }
    ASSERT_EQ(host.questions.size(), 1u);
    const UnsentQuestion& q = host.questions[0];
    EXPECT_EQ(q.toSend, !c.recall);
    EXPECT_FALSE(q.otherPlace || q.otherVersion);
    EXPECT_TRUE(q.master);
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

INSTANTIATE_TEST_SUITE_P(
    YesAndNo, OldNoteTest,
    ::testing::Values(OldNoteCut{"FileLoadYes", false, true},
                      OldNoteCut{"FileLoadNo", false, false}, OldNoteCut{"RecallYes", true, true},
                      OldNoteCut{"RecallNo", true, false},
                      OldNoteCut{"RecallYesWithoutASerialNumber", true, true, false}),
    [](const ::testing::TestParamInfo<OldNoteCut>& info) { return std::string(info.param.name); });

// Whole-device loads cut after their mutes on one device after another
// (the USB device, then network modules at other addresses, each with data
// of its own and its master on), each next start reaching the next device:
// holding neither what the device before held as its load began nor any of
// the load, its master on, it cannot be that device, so nothing is asked
// there or written, and what each cut left is held, whole, for its own device. At most
// kMostHeldSets sets are held: with one device more than that every set is
// kept, and the first device's next connection asks about its load, YES
// leaving it as its load run to its end. With more, each device past the
// room gives up the oldest set, which the window says, naming the device it
// was kept from and the load it will not get; each such device's next
// connection asks nothing, gives its master back and says that what was
// kept for it was given up (six of ten devices so); the next device is
// asked, and YES leaves it as its load run to its end. Stores of the
// window's settings, each device's as a memory of its own, cut past their
// first frame, mute nothing: a store's set given up leaves no master to say
// it, and its device, which shows the store under way, is told so by itself.
struct HeldCase {
    const char* name;
    int givenUp; // sets given up
    bool store;  // stores, else whole-device loads
};

void PrintTo(const HeldCase& c, std::ostream* os) {
    *os << c.name;
}

class HeldSetsTest : public MutedMasterTest, public ::testing::WithParamInterface<HeldCase> {
protected:
    void SetUp() override {
        MutedMasterTest::SetUp();
        if (HasFatalFailure()) return;
        for (int k = 1; k < Devices(); ++k) {
            modules.push_back(std::make_unique<sim::SimDevice>());
            // Each unit's data its own.
            modules.back()->SetImageBytes(
                kPresetNameOffset, {'U', 'n', 'i', 't', ' ', static_cast<uint8_t>('0' + k), 0});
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
    static int Devices() { return static_cast<int>(kMostHeldSets) + 1 + GetParam().givenUp; }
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
    // The window's data of device k's file, and its load; or the window's
    // settings, stored as memory 3.
    void Load(int k) {
        WithDeviceLock([k] {
            std::memset(ParamImage() + kOutputBlockOffset + 2, 0x30 + k, 6);
            std::memset(StoredPreset(2) + kOutputBlockOffset + 2, 0x50 + k, 6);
        });
        if (GetParam().store) {
            Seam(*session).Transfers().SendPresetToDevice(Memory(k), true);
            return;
        }
        LoadMasterOn(1); // as the file brings it
        Seam(*session).Transfers().SendPresetsToDevice(kCurrentPresetBit | 1u << 2);
    }
    // The memory device k's store writes: each device's its own (their
    // marks of a store under way alike, no unit could be told from another).
    static int Memory(int k) { return k % kStoredPresetCount + 1; }
    // The frames device k takes of its step before the cut: a load's reads,
    // its mute, the marker's begin, the name and the number; a store's first.
    static int Taken() { return GetParam().store ? 1 : kMusicInputCount + kMuteFrames + 3; }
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

TEST_P(HeldSetsTest, EachSetGivenUpIsSaidInTheWindowAndAtItsDevice) {
    const int devices = Devices();
    const int givenUp = GetParam().givenUp;
    const bool store = GetParam().store;
    const sim::DeviceMemory whole = LoadedWhole(givenUp);
    std::vector<sim::DeviceMemory> cut;
    // The step's words, of device k's step: a memory named as the window
    // holds it then (no name while a link settles, the device's once its
    // data is in).
    const auto loadCut = [store](int k, bool named) {
        const std::string memory = std::to_string(Memory(k));
        return store ? "Storing memory " + memory + (named ? " (Preset " + memory + ")" : "") +
                           " was cut short."
                     : std::string("A whole-device file load was cut short.");
    };
    // What the window says as device k's set is given up.
    const auto givenUpWords = [&](int k) {
        const std::string from =
            k == 0 ? "USB /dev/hidraw3 (serial 0483A1)" : Address(k) + " (network)";
        return "Too much is held for other devices: what was kept from " + from +
               ", VELK-FV1.00 is given up. " + loadCut(k, false) +
               " That device will not be asked about it again: it keeps what the cut left, and is "
               "told so at its next connection.";
    };
    // Device k holds the set of device k - 1, and gives up the oldest beyond
    // the room.
    const auto saidAt = [&](int k) {
        const int over = k - static_cast<int>(kMostHeldSets) - 1;
        return over >= 0 ? std::vector<std::string>{givenUpWords(over)}
                         : std::vector<std::string>{};
    };
    // Nothing asked or written at device k as it is linked.
    const auto linkedUnasked = [&](int k) {
        const size_t mark = Device(k).FrameCount();
        ASSERT_NO_FATAL_FAILURE(Connect(k, QuestionAnswer::Yes));
        EXPECT_TRUE(host.which.empty());
        EXPECT_TRUE(host.questions.empty());
        EXPECT_EQ(WritesSince(Device(k), mark), "");
        EXPECT_EQ(host.said, saidAt(k));
    };
    for (int k = 0; k + 1 < devices; ++k) {
        SCOPED_TRACE("device " + std::to_string(k));
        if (k == 0) {
            ASSERT_NO_FATAL_FAILURE(FreshAt(0));
        } else {
            StartFromTheNote();
            Device(k - 1).CutAfterFrames(-1);
            ASSERT_NO_FATAL_FAILURE(linkedUnasked(k));
        }
        Device(k).CutAfterFrames(Taken(), true);
        Load(k);
        ASSERT_TRUE(PumpUntil([&] { return Device(k).CutReached(); }));
        ASSERT_EQ(Device(k).Record(kRecordMaster)[kMasterOnByte], store ? 1 : 0);
        cut.push_back(Device(k).Memory());
        SessionSeam(*session).FlushNote();
    }
    StartFromTheNote();
    Device(devices - 2).CutAfterFrames(-1);
    ASSERT_NO_FATAL_FAILURE(linkedUnasked(devices - 1));
    {
        // A load's set given up marks its master; a store's is kept as a
        // step to tell its device.
        const BacklogNote note = Note();
        EXPECT_EQ(note.held.size(), std::min<size_t>(kMostHeldSets, devices - 1));
        if (store) {
            EXPECT_TRUE(note.muted.empty());
            EXPECT_EQ(note.givenUp.size(), static_cast<size_t>(givenUp));
        } else {
            ASSERT_GE(note.muted.size(), static_cast<size_t>(givenUp));
            for (int k = 0; k < givenUp; ++k)
                EXPECT_EQ(note.muted[static_cast<size_t>(k)].owed, OwedWord::GivenUp) << k;
        }
    }
    // Each device whose set was given up: its master back, unasked, and said
    // (a store's device: said, nothing written).
    for (int k = 0; k < givenUp; ++k) {
        SCOPED_TRACE("given up at device " + std::to_string(k));
        ASSERT_NO_FATAL_FAILURE(Disconnect());
        host.said.clear();
        host.questions.clear();
        ::testing::internal::CaptureStderr();
        ASSERT_NO_FATAL_FAILURE(Connect(k, QuestionAnswer::Yes));
        const std::string logged = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(host.which.empty());
        EXPECT_TRUE(host.questions.empty());
        const std::string told = loadCut(k, true) +
                                 " What was kept to send it again was given up, as too much was "
                                 "held for other devices: this device keeps what the cut left." +
                                 (store ? "" : " Its master is switched back as it was.");
        EXPECT_EQ(host.said, std::vector<std::string>{told});
        EXPECT_NE(logged.find(told), std::string::npos) << "not on stderr";
        sim::DeviceMemory ended = cut[static_cast<size_t>(k)];
        if (!store) {
            ended.records[kRecordMaster][kMasterOnByte] = 1;
            ended.records[kRecordTransferMarker] = Record8({0, 2});
            ended.records[kRecordPresetSelect] = {0};
        }
        EXPECT_EQ(MemoryDifference(Device(k).Memory(), ended), "");
    }
    // The oldest set kept: its device is asked, and YES sends it whole.
    ASSERT_NO_FATAL_FAILURE(Disconnect());
    host.said.clear();
    host.questions.clear();
    ASSERT_NO_FATAL_FAILURE(Connect(givenUp, QuestionAnswer::Yes));
    EXPECT_TRUE(host.which.empty());
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0].cut, store ? TransferKind::SceneStore : TransferKind::WholeDevice);
    EXPECT_EQ(host.questions[0].master, !store);
    EXPECT_EQ(MemoryDifference(Device(givenUp).Memory(), whole), "");
}

INSTANTIATE_TEST_SUITE_P(
    LoadsAndStores, HeldSetsTest,
    ::testing::Values(HeldCase{"AllKept", 0, false}, HeldCase{"1GivenUp", 1, false},
                      HeldCase{"6GivenUp", 6, false}, HeldCase{"Stores1GivenUp", 1, true}),
    [](const ::testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });

// Masters left muted on other devices, as many as the note keeps (or, in a
// note of a build that keeps more, one more, given up as the start takes
// the note, and one set more held for other devices than this build keeps),
// then a reset of an output's equaliser on this device cut after its mute:
// the note keeps this device's master, the newest, and gives up the oldest
// beyond its room, which the window says, naming the device whose master is
// not switched back and the step that muted it (and a set held beyond the
// room, as when one more is held). This device's next connection gives its
// master back.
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
    EXPECT_TRUE(host.which.empty());
    EXPECT_TRUE(host.questions.empty());
    device.CutAfterFrames(kMuteFrames, true);
    steps::ResetOutputEq(session->Steps(), *data, 2);
    ASSERT_TRUE(PumpUntil([&] { return device.CutReached(); }));
    ASSERT_EQ(MasterOn(device), 0);
    const sim::DeviceMemory cut = device.Memory();

    // Masters beyond the room as the note is taken, at the start; then the
    // sets beyond it as this run writes its note, and the oldest master
    // left once the cut's master is kept.
    std::vector<std::string> said;
    const auto masterGivenUp = [&said](size_t k) {
        said.push_back("Too many masters left muted are kept for other devices: the one kept from "
                       "127.0.0.1:" +
                       std::to_string(100 + k) +
                       " (network), VELK-FV2.00 is given up. The Reset EQ of output 1 was cut "
                       "short. That device's master is not switched back at its next connection: "
                       "switch it on there.");
    };
    const size_t givenUp = r.muted + 1 - kMostMutedMasters;
    for (size_t k = 0; k + 1 < givenUp; ++k)
        masterGivenUp(k);
    for (size_t k = kMostHeldSets; k < r.held; ++k)
        said.push_back("Too much is held for other devices: what was kept from 127.0.0.1:" +
                       std::to_string(150 + k - kMostHeldSets) +
                       " (network), VELK-FV2.00 is given up. A whole-device file load was cut "
                       "short. That device will not be asked about it again: it keeps what the cut "
                       "left, and is told so at its next connection.");
    masterGivenUp(givenUp - 1);
    EXPECT_EQ(host.said, said);
    ASSERT_NO_FATAL_FAILURE(StartAfterAKill());
    const BacklogNote note = Note();
    ASSERT_EQ(note.muted.size(), kMostMutedMasters);
    EXPECT_EQ(note.muted.front().origin.place, Module(givenUp).place);
    EXPECT_EQ(note.muted.back().origin.place, "/dev/hidraw3");
    EXPECT_EQ(note.held.size(), std::min(r.held, kMostHeldSets));

    ASSERT_NO_FATAL_FAILURE(ConnectTo(false, QuestionAnswer::No));
    EXPECT_EQ(host.which.size(), 0u);
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_TRUE(host.questions[0].master);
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

// Masters left muted on other devices, as many as the note keeps, then a
// reset cut after its mute on this device: the oldest is given up, and its
// word is said, but the window does not show it (the program closes as it
// comes) before the program ends. The note keeps that master until the
// window has shown its word: the next start says it at once, before any
// connection, and only then does the note let the master go.
TEST_F(BeyondTheRoomTest, AGiveUpTheWindowDidNotShowIsSaidAtTheNextStart) {
    BacklogNote left = WrittenNote(TransferKind::None);
    left.origin = Module(0);
    for (size_t k = 0; k < kMostMutedMasters; ++k) {
        MutedMaster m;
        m.origin = Module(k);
        m.origin.madeAt = 1797067800 + static_cast<int64_t>(k);
        m.step = {TransferKind::None, 0, WindowStep::OutputEqReset, 0};
        left.muted.push_back(m);
    }
    NewProcess();
    ASSERT_TRUE(SaveNoteFile(NoteFolder(), left));
    StartFromTheNote();
    ASSERT_NO_FATAL_FAILURE(ConnectTo(false, QuestionAnswer::No));
    host.shows = false;
    device.CutAfterFrames(kMuteFrames, true);
    steps::ResetOutputEq(session->Steps(), *data, 2);
    ASSERT_TRUE(PumpUntil([&] { return device.CutReached(); }));
    const std::string givenUp =
        "Too many masters left muted are kept for other devices: the one kept from "
        "127.0.0.1:100 (network), VELK-FV2.00 is given up. The Reset EQ of output 1 was cut short. "
        "That device's master is not switched back at its next connection: switch it on there.";
    EXPECT_EQ(host.said, std::vector<std::string>{givenUp});
    EXPECT_EQ(Note().muted.size(), kMostMutedMasters + 1);

    ASSERT_NO_FATAL_FAILURE(StartAfterAKill());
    EXPECT_EQ(host.said, std::vector<std::string>{givenUp});
    const BacklogNote note = Note();
    ASSERT_EQ(note.muted.size(), kMostMutedMasters);
    EXPECT_EQ(note.muted.front().origin.place, Module(1).place);
    EXPECT_EQ(note.muted.back().origin.place, "/dev/hidraw3");
}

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
    EXPECT_TRUE(host.questions[1].master);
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
    ::testing::Values(CutStepAnswered{"PresetLoad", kMuteFrames + 3,
                                      [](MutedMasterTest& t) {
                                          auto& u = static_cast<UnreachedAnswerTest&>(t);
                                          WithDeviceLock([] {
                                              std::memset(ParamImage() + kOutputBlockOffset + 2,
                                                          0x33, 6);
                                          });
                                          u.Session().Transfers().SendPresetToDevice(0, false,
                                                                                     nullptr);
                                      }},
                      CutStepAnswered{"ResetOfAnOutputsEqualiser", kMuteFrames + 1,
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

// What is left goes aside for its own device (the user says the device now
// connected is another) while a step given up earlier still waits to be
// told at its own device: nothing else is asked, the set held is that
// device's note alone, and the note of the whole is one the next start
// reads back, the held set and the word still to be told in it.
TEST_F(MutedMasterTest, ASetHeldWhileAStepGivenUpWaitsToBeToldIsReadBack) {
    BacklogNote left = WrittenNote(TransferKind::PresetLoad);
    left.origin = {1797067800, NoteLink::Network, "127.0.0.1:8899", "", "VELK-FV1.00"};
    const GivenUpStep toTell{{0, NoteLink::Network, "127.0.0.1:7777", "", "VELK-FV1.00"},
                             {TransferKind::SceneStore, 3, WindowStep::None, 0},
                             {}};
    left.givenUp = {toTell};
    ASSERT_TRUE(SaveNoteFile(NoteFolder(), left));
    PlugUsb();
    StartFromTheNote();
    host.whichAnswer = [](const WhichDeviceQuestion&) { return WhichDevice::Another; };
    const size_t mark = device.FrameCount();
    ASSERT_NO_FATAL_FAILURE(ConnectTo(false, QuestionAnswer::Yes));
    ASSERT_EQ(host.which.size(), 1u);
    EXPECT_EQ(host.which[0].step.kind, TransferKind::PresetLoad);
    EXPECT_EQ(host.which[0].keptFrom, left.origin);
    EXPECT_EQ(host.which[0].holds, WhichDeviceQuestion::Holds::NotKnown);
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(WritesSince(device, mark), "");

    const BacklogNote note = Note();
    ASSERT_EQ(note.held.size(), 1u);
    EXPECT_EQ(note.held[0].cut, TransferKind::PresetLoad);
    EXPECT_EQ(note.held[0].origin, left.origin);
    EXPECT_TRUE(note.held[0].givenUp.empty());
    EXPECT_EQ(note.givenUp, std::vector<GivenUpStep>{toTell});
}

} // namespace
