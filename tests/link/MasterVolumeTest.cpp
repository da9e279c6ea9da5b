// The device's own master, whatever the window holds: a device at -20 dB
// (its master record 28 00 00 37 00 00 01 00), and what reaches it of the
// master record after each way work is left for it and each answer. A
// step's mute and its return change only the on byte of the device's own
// record (its volume as the device has it then, a remote's change since
// the cut among it); a preset file's load gives back the file's master at
// its end, which the file holds; settings changed offline go onto the
// device's own record field by field, and the master record not at all
// where the user did not change it.
#include "features/outputs/core/OutputSteps.h"
#include "link/PresetTransfers.h"
#include "model/DeviceRules.h"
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
    ResetEqCut,           // the Reset EQ of output 1 killed after its mute
    PresetFileCut,        // a preset file (its master 50: -10 dB) killed after its mute
};

struct VolumeRow {
    const char* name;
    LeftBy left;
    QuestionAnswer answer;
    // The master record writes the device takes after the question, as
    // (volume, on), in their order.
    std::vector<std::pair<int, int>> writes;
    int volumeAtEnd;
};

void PrintTo(const VolumeRow& r, std::ostream* os) {
    *os << r.name;
}

const std::vector<uint8_t> kDeviceMaster = {28, 0, 0, 0x37, 0, 0, 1, 0};
// After the cut a remote turned the muted device to -22 dB.
constexpr int kTurnedTo = 26;

class MasterVolumeTest : public DeviceBacklogTest, public ::testing::WithParamInterface<VolumeRow> {
protected:
    void SetUp() override {
        DeviceBacklogTest::SetUp();
        QuickLinkThatCannotWait();
        device.SetRecord(kRecordMaster, kDeviceMaster);
    }
    void SessionMade() override { steps::OfferOutputSteps(session->Steps(), *data); }
    // What the device holds of the master once the work is left, the
    // program gone (closed or killed) with the note on disk.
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
            if (r.left == LeftBy::BandAndMasterOffline) {
                WithDeviceLock([] { ClickMasterSwitch(true); });
                session->UserMaster().AskUserMaster(true);
            }
            Backlog().KeepForNextStart();
            PlugUsb();
            StartFromTheNote();
            return;
        }
        ASSERT_NO_FATAL_FAILURE(StartAfresh());
        device.CutAfterFrames(1, true);
        if (r.left == LeftBy::ResetEqCut) {
            steps::ResetOutputEq(session->Steps(), *data, 0);
        } else {
            WithDeviceLock([] {
                std::memset(ParamImage() + kOutputBlockOffset + 2, 0x33, 6);
                PutU16(g_DeviceRecords.Bytes().master, 50);
                g_DeviceRecords.SetMasterOn(1);
            });
            session->Transfers().SendPresetToDevice(0, false, nullptr);
        }
        ASSERT_TRUE(PumpUntil([&] { return device.CutReached(); }));
        ASSERT_EQ(device.Record(kRecordMaster)[kMasterOnByte], 0);
        SessionSeam(*session).FlushNote();
        StartFromTheNote();
        // A remote turns the muted device's volume meanwhile.
        std::vector<uint8_t> turned = device.Record(kRecordMaster);
        turned[0] = kTurnedTo;
        device.SetRecord(kRecordMaster, turned);
    }
};

TEST_P(MasterVolumeTest, OnlyTheOnByteOrTheUsersFieldsOfTheDevicesOwnMasterChange) {
    const VolumeRow& r = GetParam();
    ASSERT_NO_FATAL_FAILURE(LeaveTheWork());
    const size_t before = device.FrameCount();
    ASSERT_NO_FATAL_FAILURE(ConnectTo(false, r.answer));
    ASSERT_EQ(host.questions.size(), 1u);
    std::vector<std::pair<int, int>> writes;
    for (const sim::SeenFrame& f : WithoutStatus(device.SeenSince(before)))
        if (f.command == 0xA1 && f.group == kGroupSystem && f.channel == kRecordMaster)
            writes.emplace_back(GetU16(f.payload.data()), f.payload[kMasterOnByte]);
    EXPECT_EQ(writes, r.writes);
    const std::vector<uint8_t> master = device.Record(kRecordMaster);
    EXPECT_EQ(GetU16(master.data()), r.volumeAtEnd);
    // Its other fields (the noise gate, the input lock) the device's own.
    EXPECT_EQ(master[3], 0x37);
    EXPECT_EQ(master[4], 0);
    // The window shows the device's master once its data is in.
    EXPECT_EQ(WithDeviceLock([] { return g_DeviceRecords.MasterVolume(); }), r.volumeAtEnd);
}

const VolumeRow kVolumeRows[] = {
    {"ABandTypedOfflineYes", LeftBy::BandOffline, QuestionAnswer::Yes, {}, 28},
    {"ABandTypedOfflineNo", LeftBy::BandOffline, QuestionAnswer::No, {}, 28},
    {"TheMasterSwitchedOffOfflineYes",
     LeftBy::BandAndMasterOffline,
     QuestionAnswer::Yes,
     {{28, 0}},
     28},
    {"TheMasterSwitchedOffOfflineNo", LeftBy::BandAndMasterOffline, QuestionAnswer::No, {}, 28},
    // The resend mutes and gives back the device's own.
    {"AResetEqCutYes",
     LeftBy::ResetEqCut,
     QuestionAnswer::Yes,
     {{kTurnedTo, 0}, {kTurnedTo, 1}},
     kTurnedTo},
    {"AResetEqCutNo", LeftBy::ResetEqCut, QuestionAnswer::No, {{kTurnedTo, 1}}, kTurnedTo},
    // The file's master goes back with the file's load.
    {"APresetFileCutYes",
     LeftBy::PresetFileCut,
     QuestionAnswer::Yes,
     {{kTurnedTo, 0}, {50, 1}},
     50},
    {"APresetFileCutNo", LeftBy::PresetFileCut, QuestionAnswer::No, {{kTurnedTo, 1}}, kTurnedTo},
};

INSTANTIATE_TEST_SUITE_P(EachWayAndAnswer, MasterVolumeTest, ::testing::ValuesIn(kVolumeRows),
                         [](const ::testing::TestParamInfo<VolumeRow>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
