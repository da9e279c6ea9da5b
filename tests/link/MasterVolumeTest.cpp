// The device's own master, whatever the window holds: a device at -20 dB
// (its master record 28 00 00 37 00 00 01 00), and what reaches it of the
// master record after each way work is left for it and each answer. A
// remote or the unit's knob turns the volume while the link is up, after the
// program has read the device (the status poll does not carry the volume):
// a step's mute and its return, and the master an answer gives back, change
// only the on byte of the device's own record as the device holds it when
// the frame leaves, read just before it. A preset file's load gives back the
// file's master at its end, which the file holds; settings changed offline
// go onto the device's own record field by field, as the device holds it
// when the frame leaves, and the master record not at all where the user
// did not change it.
#include "features/outputs/core/OutputSteps.h"
#include "link/PresetTransfers.h"
#include "model/ModelLock.h"
#include "tests/link/BacklogFixture.h"
#include "tests/link/SessionSeam.h"
#include "tests/link/SimFrames.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

enum class LeftBy {
    BandOffline,          // band 5 of output 1 typed with no device
    BandAndMasterOffline, // the same, and the master switched off
    ResetEqWhole,         // the Reset EQ of output 1, answered whole
    ResetEqCut,           // the Reset EQ of output 1 killed after its mute
    PresetFileCut,        // a preset file (its master 50: -10 dB) killed after its mute
    WholeDeviceFileCut,   // a whole-device file (its master 50) killed in its middle
};

struct VolumeRow {
    const char* name;
    LeftBy left;
    QuestionAnswer answer;
    // The master record writes the device takes from the step on (for work
    // left offline, after the question), as (volume, on), in their order.
    std::vector<std::pair<int, int>> writes;
    int volumeAtEnd;
};

void PrintTo(const VolumeRow& r, std::ostream* os) {
    *os << r.name;
}

const std::vector<uint8_t> kDeviceMaster = {28, 0, 0, 0x37, 0, 0, 1, 0};
// Once the program has read the device, a remote turns it to -22 dB; then,
// while the step's outputs are muted or the next start's question is on
// the screen, to -27 dB.
constexpr int kTurnedTo = 26;
constexpr int kTurnedAgainTo = 23;
// A file's own master volume (-10 dB).
constexpr int kFilesVolume = 50;

class MasterVolumeTest : public DeviceBacklogTest, public ::testing::WithParamInterface<VolumeRow> {
protected:
    void SetUp() override {
        DeviceBacklogTest::SetUp();
        QuickLinkThatCannotWait();
        device.SetRecord(kRecordMaster, kDeviceMaster);
    }
    // A remote turns the device's master volume; nothing else of the record changes.
    void Turn(int volume) {
        std::vector<uint8_t> turned = device.Record(kRecordMaster);
        PutU16(turned.data(), static_cast<unsigned>(volume));
        device.SetRecord(kRecordMaster, turned);
    }
    // The work left (the program gone, closed or killed, with the note on
    // disk), or the step run whole; from: the device's frame count as the
    // step began.
    void LeaveTheWork() {
        const VolumeRow& r = GetParam();
        if (r.left == LeftBy::BandOffline || r.left == LeftBy::BandAndMasterOffline) {
            // A start with no device: the window's own master (0 dB) and data.
            hid.Unplug("/dev/hidraw3");
            NewProcess();
            RemoveNoteFile(NoteFolder());
            MakeSession();
            Backlog().TakeNoteOfLastRun();
            WithDeviceLock([&] { data->GetOut(0)->GetFilter(4)->SetGainCode(345); });
            if (r.left == LeftBy::BandAndMasterOffline)
                session->UserMaster().ClickUserMasterSwitch(true);
            Backlog().KeepForNextStart();
            PlugUsb();
            StartFromTheNote();
            from = device.FrameCount();
            return;
        }
        ASSERT_NO_FATAL_FAILURE(StartAfresh());
        // The link is up and idle: it has read the device's master.
        Turn(kTurnedTo);
        from = device.FrameCount();
        if (r.left == LeftBy::ResetEqWhole) {
            // Turned again once the device has taken the step's mute.
            device.WhenFrameTaken(
                [](const sim::SeenFrame& f) {
                    return f.command == kCmdWrite && f.group == kGroupSystem &&
                           f.channel == kRecordMaster && f.payload[kMasterOnByte] == 0;
                },
                [this] { Turn(kTurnedAgainTo); });
            steps::ResetOutputEq(session->Steps(), *data, 0);
            ASSERT_TRUE(Settled());
            return;
        }
        if (r.left == LeftBy::WholeDeviceFileCut) {
            // Killed once the device has taken stored preset 3's name.
            device.WhenFrameTaken(
                [](const sim::SeenFrame& f) {
                    return f.command == kCmdWrite && f.group == kGroupSystem &&
                           f.channel == kRecordPresetName && f.slot == 3;
                },
                [this] { device.CutAfterFrames(0, true); });
        } else {
            // Killed after its mute: the read of the master, then the mute.
            device.CutAfterFrames(2, true);
        }
        if (r.left == LeftBy::ResetEqCut) {
            steps::ResetOutputEq(session->Steps(), *data, 0);
        } else {
            WithDeviceLock([] { std::memset(ParamImage() + kOutputBlockOffset + 2, 0x33, 6); });
            // The file's master, as its reader hands it to the session.
            LoadMaster([](MasterRecord& m) {
                PutU16(m.data(), kFilesVolume);
                m[kMasterOnByte] = 1;
            });
            if (r.left == LeftBy::PresetFileCut)
                session->Transfers().SendPresetToDevice(0, false, nullptr);
            else
                session->Transfers().SendPresetsToDevice(kAllPresetBits, nullptr);
        }
        ASSERT_TRUE(PumpUntil([&] { return device.CutReached(); }));
        ASSERT_EQ(device.Record(kRecordMaster)[kMasterOnByte], 0);
        SessionSeam(*session).FlushNote();
        StartFromTheNote();
    }
    // The device connected again, its one question answered as the row
    // says, once a remote has turned the volume while the question is on the
    // screen (the program has read the device).
    void ConnectAndAnswer() {
        const VolumeRow& r = GetParam();
        host.answer = [this, &r] {
            Turn(kTurnedAgainTo);
            return r.answer;
        };
        const int loads = host.loads;
        ASSERT_TRUE(Seam(*session).Opener().ConnectUsb());
        ASSERT_TRUE(PumpUntil([&] { return host.loads > loads; }));
        ASSERT_TRUE(Settled());
    }

    size_t from = 0;
};

TEST_P(MasterVolumeTest, OnlyTheOnByteOrTheUsersFieldsOfTheDevicesOwnMasterChange) {
    const VolumeRow& r = GetParam();
    ASSERT_NO_FATAL_FAILURE(LeaveTheWork());
    if (r.left != LeftBy::ResetEqWhole) {
        ASSERT_NO_FATAL_FAILURE(ConnectAndAnswer());
        ASSERT_EQ(host.questions.size(), 1u);
    }
    std::vector<std::pair<int, int>> writes;
    for (const sim::SeenFrame& f : WithoutStatus(device.SeenSince(from))) {
        if (f.command != kCmdWrite || f.group != kGroupSystem || f.channel != kRecordMaster)
            continue;
        writes.emplace_back(GetU16(f.payload.data()), f.payload[kMasterOnByte]);
        // Its other fields (the noise gate, the input lock) the device's own.
        std::vector<uint8_t> others = f.payload;
        others[0] = others[1] = others[kMasterOnByte] = 0;
        EXPECT_EQ(others, Record8({0, 0, 0, 0x37})) << writes.size();
    }
    EXPECT_EQ(writes, r.writes);
    const std::vector<uint8_t> master = device.Record(kRecordMaster);
    std::vector<uint8_t> want = kDeviceMaster;
    PutU16(want.data(), static_cast<unsigned>(r.volumeAtEnd));
    want[kMasterOnByte] = static_cast<uint8_t>(writes.empty() ? 1 : writes.back().second);
    EXPECT_EQ(master, want);
    // The window shows the device's master once its data is in (a step's
    // own reads of the record go to the link's view alone).
    if (r.left != LeftBy::ResetEqWhole) {
        EXPECT_EQ(WithDeviceLock([] { return g_DeviceRecords.MasterVolume(); }), r.volumeAtEnd);
    }
}

const VolumeRow kVolumeRows[] = {
    // Settings changed offline: the master record goes only where the user
    // changed it, and then only the user's field over the device's own as
    // the device holds it when the frame leaves.
    {"ABandTypedOfflineYes", LeftBy::BandOffline, QuestionAnswer::Yes, {}, kTurnedAgainTo},
    {"ABandTypedOfflineNo", LeftBy::BandOffline, QuestionAnswer::No, {}, kTurnedAgainTo},
    {"TheMasterSwitchedOffOfflineYes",
     LeftBy::BandAndMasterOffline,
     QuestionAnswer::Yes,
     {{kTurnedAgainTo, 0}},
     kTurnedAgainTo},
    {"TheMasterSwitchedOffOfflineNo",
     LeftBy::BandAndMasterOffline,
     QuestionAnswer::No,
     {},
     kTurnedAgainTo},
    // Each master frame the device's volume of its moment: the mute's
    // turned after the link's reads, the return's while muted.
    {"AResetEqWhole",
     LeftBy::ResetEqWhole,
     QuestionAnswer::None,
     {{kTurnedTo, 0}, {kTurnedAgainTo, 1}},
     kTurnedAgainTo},
    // The resend mutes and gives back the device's own, as turned while
    // the question was on the screen; NO gives that back.
    {"AResetEqCutYes",
     LeftBy::ResetEqCut,
     QuestionAnswer::Yes,
     {{kTurnedTo, 0}, {kTurnedAgainTo, 0}, {kTurnedAgainTo, 1}},
     kTurnedAgainTo},
    {"AResetEqCutNo",
     LeftBy::ResetEqCut,
     QuestionAnswer::No,
     {{kTurnedTo, 0}, {kTurnedAgainTo, 1}},
     kTurnedAgainTo},
    // The file's master goes back with the file's load.
    {"APresetFileCutYes",
     LeftBy::PresetFileCut,
     QuestionAnswer::Yes,
     {{kTurnedTo, 0}, {kTurnedAgainTo, 0}, {kFilesVolume, 1}},
     kFilesVolume},
    {"APresetFileCutNo",
     LeftBy::PresetFileCut,
     QuestionAnswer::No,
     {{kTurnedTo, 0}, {kTurnedAgainTo, 1}},
     kTurnedAgainTo},
    {"AWholeDeviceFileCutYes",
     LeftBy::WholeDeviceFileCut,
     QuestionAnswer::Yes,
     {{kTurnedTo, 0}, {kTurnedAgainTo, 0}, {kFilesVolume, 1}},
     kFilesVolume},
    {"AWholeDeviceFileCutNo",
     LeftBy::WholeDeviceFileCut,
     QuestionAnswer::No,
     {{kTurnedTo, 0}, {kTurnedAgainTo, 1}},
     kTurnedAgainTo},
};

INSTANTIATE_TEST_SUITE_P(EachWayAndAnswer, MasterVolumeTest, ::testing::ValuesIn(kVolumeRows),
                         [](const ::testing::TestParamInfo<VolumeRow>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
