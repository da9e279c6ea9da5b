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
    int MasterOn(const sim::SimDevice& d) const { return d.Record(kRecordMaster)[kMasterOnByte]; }
};

// A recall cut by a lost link right after its mute, or after its first
// read, which made memory 4 the device's current data. Another device is
// asked nothing and nothing is written there. The device the recall muted:
// where it shows the recall (its first read), its master goes back
// unasked, and it is said; where it holds what it held as the recall began
// (the mute alone reached it), nothing tells it from a unit with the same
// data: its master is asked about, YES switches it on, NO leaves it off,
// and it is not asked again.
class RecallCutTest : public MutedMasterTest,
                      public ::testing::WithParamInterface<std::tuple<int, bool>> {};

TEST_P(RecallCutTest, ItsMasterGoesBackOnTheDeviceThatShowsItAndElsewhereOnlyByTheUsersWord) {
    const int taken = std::get<0>(GetParam());
    const bool yes = std::get<1>(GetParam());
    // Without a serial number: what the device holds tells it.
    hid.SetSerial(kUsbPath, "");
    ASSERT_NO_FATAL_FAILURE(ConnectIdle());
    device.CutAfterFrames(taken);
    session->Transfers().LoadDevicePreset(4);
    ASSERT_TRUE(PumpUntil([&] { return !session->Link().IsConnected(); }));
    ASSERT_EQ(MasterOn(device), 0);
    device.CutAfterFrames(-1);
    const sim::DeviceMemory cut = device.Memory();

    ASSERT_NO_FATAL_FAILURE(ConnectTo(true, yes ? QuestionAnswer::Yes : QuestionAnswer::No));
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(MemoryDifference(other.Memory(), otherStart), "");
    ASSERT_TRUE(NoteKept());
    const BacklogNote kept = Note();
    ASSERT_EQ(kept.muted.size(), 1u);
    EXPECT_EQ(kept.muted[0].origin.place, "/dev/hidraw3");

    ASSERT_NO_FATAL_FAILURE(Disconnect());
    host.said.clear();
    ASSERT_NO_FATAL_FAILURE(ConnectTo(false, yes ? QuestionAnswer::Yes : QuestionAnswer::No));
    sim::DeviceMemory want = cut;
    if (taken > 1) {
        EXPECT_TRUE(host.questions.empty());
        want.records[kRecordMaster][kMasterOnByte] = 1;
        EXPECT_EQ(host.said,
                  std::vector<std::string>{
                      "Recalling memory 4 (Preset 4) was cut short. Memory 4 was not recalled: "
                      "the device keeps the data it has, which the window shows. Its master is "
                      "switched back as it was."});
        EXPECT_THAT(host.calls, ::testing::Contains("say warning, until closed"));
        EXPECT_TRUE(PumpUntil([&] { return !NoteKept(); }));
    } else {
        ASSERT_EQ(host.questions.size(), 1u);
        const UnsentQuestion& q = host.questions[0];
        EXPECT_FALSE(q.toSend);
        EXPECT_EQ(q.device, UnsentQuestion::Device::Start);
        EXPECT_EQ(q.master, UnsentQuestion::Master::OffHere);
        want.records[kRecordMaster][kMasterOnByte] = yes ? 1 : 0;
        EXPECT_TRUE(host.said.empty());
        // Not asked again, whichever the answer.
        ASSERT_NO_FATAL_FAILURE(Disconnect());
        ASSERT_NO_FATAL_FAILURE(ConnectTo(false, QuestionAnswer::Yes));
        EXPECT_EQ(host.questions.size(), 1u);
    }
    EXPECT_EQ(MemoryDifference(device.Memory(), want), "");
}

INSTANTIATE_TEST_SUITE_P(AtItsMuteAndAfterItsFirstRead, RecallCutTest,
                         ::testing::Combine(::testing::Values(1, 2), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>>& info) {
                             return std::string(std::get<0>(info.param) == 1
                                                    ? "AtItsMute"
                                                    : "AfterItsFirstRead") +
                                    (std::get<1>(info.param) ? "Yes" : "No");
                         });

// A reset of an output's equaliser killed between its mute and its return:
// its note keeps the reset and the master. At a start that reaches another
// device whose master is off, the question names the reset and says that it
// is another device, and nothing of its master; NO writes nothing there and
// holds the reset, whole, for the device it cut. That device's next
// connection is asked again; NO there gives its master back, which the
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
    EXPECT_EQ(host.questions[0].device, UnsentQuestion::Device::Other);
    EXPECT_EQ(host.questions[0].master, UnsentQuestion::Master::None);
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
    EXPECT_EQ(host.questions[1].device, UnsentQuestion::Device::Its);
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

    reached.CutAfterFrames(2, true);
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
// request): the device is known all the same, by the rest of what it holds,
// with or without a USB serial number. It is asked about the load as the
// device it was cut on, its master given back: YES leaves it as the load run
// to its end, NO as the cut left it with the master it had and the load's
// mark ended as a finished load leaves it (the device may show the load
// under way). Where nothing it lets be read shows the load, it holds just
// what another unit of the step's start holds: either answer ends the
// question here, and the load stays for a device that shows it.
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
    // After the mute, past the marker's begin, the name and the number,
    // which the file leaves as the device holds them: nothing the device
    // lets be read shows the load. Then past output 1's block, which shows it.
    for (const int taken : {reads + 4, reads + 11}) {
        const bool shown = c.serial || taken > reads + 4;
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
            ASSERT_EQ(host.questions.size(), 1u);
            const UnsentQuestion& q = host.questions[0];
            EXPECT_TRUE(q.toSend);
            EXPECT_FALSE(q.otherPlace || q.otherVersion);
            EXPECT_EQ(q.device,
                      shown ? UnsentQuestion::Device::Its : UnsentQuestion::Device::Start);
            EXPECT_EQ(q.master, shown ? UnsentQuestion::Master::GivenBack
                                      : UnsentQuestion::Master::MaybeBack);
            sim::DeviceMemory want = reference;
            if (!yes) {
                // Its master as it had it; where the device shows the load,
                // which may be under way there, its mark ends as a finished
                // load's, and it numbers no stored preset.
                want = cut;
                want.records[kRecordMaster][kMasterOnByte] = 1;
                if (shown) {
                    want.records[kRecordTransferMarker] =
                        Record8({0, static_cast<uint8_t>(c.wholeDevice ? 2 : 0)});
                    want.records[kRecordPresetSelect] = {0};
                }
            }
            EXPECT_EQ(MemoryDifference(device.Memory(), want), "");
            if (shown) {
                EXPECT_TRUE(PumpUntil([&] { return !NoteKept(); }));
            } else {
                // Not asked again here, whichever the answer: this device may
                // be another unit that held the same, and the load waits for a
                // device that shows it.
                ASSERT_NO_FATAL_FAILURE(Disconnect());
                ASSERT_NO_FATAL_FAILURE(ConnectTo(false, QuestionAnswer::Yes));
                EXPECT_EQ(host.questions.size(), 1u);
                EXPECT_EQ(MemoryDifference(device.Memory(), want), "");
            }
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
                            {TransferKind::WholeDevice, 0, WindowStep::None, 0},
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
        u8(0); // the marker as the step began: not known
        u8(0);
        u8(0);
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
        session->Transfers().SendPresetToDevice(0, false, nullptr);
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
// (the USB device, then network modules at other addresses, each with data
// of its own), each next start reaching the next device and answering NO
// there: what each cut left is held, whole, for its own device, and nothing
// is said of its master there. At most kMostHeldSets sets are held: with one
// device more than that every set is kept, and the first device's next
// connection asks again, YES leaving it as its load run to its end. With
// more, each NO past the room gives up the oldest set, which the window
// says, naming the device it was kept from and the load it will not get;
// each such device's next connection asks nothing, gives its master back
// and says that what was kept for it was given up (six of ten devices so);
// the next device is asked again, and YES leaves it as its load run to its
// end. (The parameter: how many sets are given up.)
class HeldSetsTest : public MutedMasterTest, public ::testing::WithParamInterface<int> {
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

TEST_P(HeldSetsTest, EachSetGivenUpIsSaidInTheWindowAndAtItsDevice) {
    const int devices = Devices();
    const int givenUp = GetParam();
    const sim::DeviceMemory whole = LoadedWhole(givenUp);
    std::vector<sim::DeviceMemory> cut;
    const std::string loadCut = "A whole-device file load was cut short.";
    // What the window says as device k's set is given up.
    const auto givenUpWords = [&](int k) {
        const std::string from =
            k == 0 ? "USB /dev/hidraw3 (serial 0483A1)" : Address(k) + " (network)";
        return "Too much is held for other devices: what was kept from " + from +
               ", VELK-FV1.00 is given up. " + loadCut +
               " That device will not be asked about it again: it keeps what the cut left, and is "
               "told so at its next connection.";
    };
    // NO at device k holds the set of device k - 1, and gives up the oldest
    // beyond the room.
    const auto saidAtNo = [&](int k) {
        const int over = k - static_cast<int>(kMostHeldSets) - 1;
        return over >= 0 ? std::vector<std::string>{givenUpWords(over)}
                         : std::vector<std::string>{};
    };
    for (int k = 0; k + 1 < devices; ++k) {
        SCOPED_TRACE("device " + std::to_string(k));
        if (k == 0) {
            ASSERT_NO_FATAL_FAILURE(FreshAt(0));
        } else {
            StartFromTheNote();
            Device(k - 1).CutAfterFrames(-1);
            ASSERT_NO_FATAL_FAILURE(Connect(k, QuestionAnswer::No));
            ASSERT_EQ(host.questions.size(), 1u);
            EXPECT_EQ(host.questions[0].device, UnsentQuestion::Device::Other);
            EXPECT_EQ(host.said, saidAtNo(k));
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
    EXPECT_EQ(host.said, saidAtNo(devices - 1));
    {
        const BacklogNote note = Note();
        EXPECT_EQ(note.held.size(), std::min<size_t>(kMostHeldSets, devices - 1));
        ASSERT_GE(note.muted.size(), static_cast<size_t>(givenUp));
        for (int k = 0; k < givenUp; ++k)
            EXPECT_TRUE(note.muted[static_cast<size_t>(k)].givenUp) << k;
    }
    // Each device whose set was given up: its master back, unasked, and said.
    for (int k = 0; k < givenUp; ++k) {
        SCOPED_TRACE("given up at device " + std::to_string(k));
        ASSERT_NO_FATAL_FAILURE(Disconnect());
        host.said.clear();
        host.questions.clear();
        ::testing::internal::CaptureStderr();
        ASSERT_NO_FATAL_FAILURE(Connect(k, QuestionAnswer::Yes));
        const std::string logged = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(host.questions.empty());
        const std::string told = loadCut + " What was kept to send it again was given up, as too "
                                           "much was held for other devices: this device keeps "
                                           "what the cut left. Its master is switched back as it "
                                           "was.";
        EXPECT_EQ(host.said, std::vector<std::string>{told});
        EXPECT_NE(logged.find(told), std::string::npos) << "not on stderr";
        sim::DeviceMemory ended = cut[static_cast<size_t>(k)];
        ended.records[kRecordMaster][kMasterOnByte] = 1;
        ended.records[kRecordTransferMarker] = Record8({0, 2});
        ended.records[kRecordPresetSelect] = {0};
        EXPECT_EQ(MemoryDifference(Device(k).Memory(), ended), "");
    }
    // The oldest set kept: its device is asked again, and YES sends it whole.
    ASSERT_NO_FATAL_FAILURE(Disconnect());
    host.said.clear();
    host.questions.clear();
    ASSERT_NO_FATAL_FAILURE(Connect(givenUp, QuestionAnswer::Yes));
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0].device, UnsentQuestion::Device::Its);
    EXPECT_EQ(host.questions[0].master, UnsentQuestion::Master::GivenBack);
    EXPECT_EQ(MemoryDifference(Device(givenUp).Memory(), whole), "");
}

INSTANTIATE_TEST_SUITE_P(AllKeptOneAndSixGivenUp, HeldSetsTest, ::testing::Values(0, 1, 6),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? std::string("AllKept")
                                                    : std::to_string(info.param) + "GivenUp";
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
    ::testing::Values(CutStepAnswered{"PresetLoad", 4,
                                      [](MutedMasterTest& t) {
                                          auto& u = static_cast<UnreachedAnswerTest&>(t);
                                          WithDeviceLock([] {
                                              std::memset(ParamImage() + kOutputBlockOffset + 2,
                                                          0x33, 6);
                                          });
                                          u.Session().Transfers().SendPresetToDevice(0, false,
                                                                                     nullptr);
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
                             {TransferKind::SceneStore, 3, WindowStep::None, 0},
                             {}};
    left.givenUp = {toTell};
    ASSERT_TRUE(SaveNoteFile(NoteFolder(), left));
    PlugUsb();
    StartFromTheNote();
    ASSERT_NO_FATAL_FAILURE(ConnectTo(false, QuestionAnswer::No));
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0].device, UnsentQuestion::Device::Other);

    const BacklogNote note = Note();
    ASSERT_EQ(note.held.size(), 1u);
    EXPECT_EQ(note.held[0].cut, TransferKind::PresetLoad);
    EXPECT_EQ(note.held[0].origin, left.origin);
    EXPECT_TRUE(note.held[0].givenUp.empty());
    EXPECT_EQ(note.givenUp, std::vector<GivenUpStep>{toTell});
}

} // namespace
