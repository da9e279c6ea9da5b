// What a device holds, as the program keeps it, and a step's course along
// it: where a device that holds this or that lies on the course (the device
// the step was cut on, at its start, or none of it), and the fields of the
// device's data that what a user changed goes onto.
#include "model/DataDefine.h"
#include "model/DataFields.h"
#include "model/DeviceRecords.h"
#include "model/DeviceView.h"
#include "model/FrameBuilder.h"
#include "model/ModelLock.h"
#include "tests/model/ModelFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class DeviceViewTest : public ModelTest {
protected:
    // A device's view as read whole: its current data the image's, its
    // stored presets named "Preset n", its records the window's.
    DeviceView ReadWhole() {
        DeviceView v;
        WithDeviceLock([&] {
            const uint8_t* image = ParamImage();
            v.regions[kViewName] = NameAsRead(image, kPresetNameSize);
            for (int i = 0; i < kMusicInputCount; ++i)
                v.regions[kViewMusic + i].assign(MusicInBlock(i),
                                                 MusicInBlock(i) + kMusicBlockSize);
            for (int o = 0; o < kOutputCount; ++o)
                v.regions[kViewOutput + o].assign(OutputBlock(o),
                                                  OutputBlock(o) + kOutputBlockSize);
            for (int n = 1; n <= kStoredPresetCount; ++n) {
                const std::string name = "Preset " + std::to_string(n);
                v.regions[kViewStoredName + n - 1] =
                    NameAsRead(reinterpret_cast<const uint8_t*>(name.data()), name.size());
            }
            for (int record :
                 {kRecordOutputMapA, kRecordOutputMapB, kRecordDeviceKept, kRecordTransferMarker,
                  kRecordSources, kRecordMaster, kRecordSourceSetup}) {
                std::vector<uint8_t> bytes(8);
                g_DeviceRecords.CopyRecord(record, bytes.data(), bytes.size());
                TakeReadReply(v, 0, kGroupSystem, record, 0, bytes.data(), bytes.size());
            }
            const uint8_t select = 0;
            TakeReadReply(v, 0, kGroupSystem, kRecordPresetSelect, 0, &select, 1);
        });
        return v;
    }
    static void Take(CourseDrawing& drawing, const PacketPtr& frame) {
        ASSERT_TRUE(frame);
        drawing.Frame(frame->GetData(), static_cast<size_t>(frame->GetLength()));
    }
    // The window's band 6 of output 3 at another gain, and its item's frame.
    static PacketPtr BandEdit(uint8_t gain) {
        WithDeviceLock([gain] { OutputBlock(2)[8 * 5 + 2] = gain; });
        return BuildItemPacket(kGroupOutput, 2, 5);
    }
};

// A step's course, drawn from the view as it began through its frames: what
// a device holds now shows how far along it the step came (its farthest
// point), and whether it holds the step's start, only where it holds just
// what that point holds: a name or an output map changed since shows none
// (nothing tells such a device from another unit that holds the step's
// data), a knob turned counts for nothing.
TEST_F(DeviceViewTest, WhatADeviceHoldsShowsHowFarAStepCame) {
    const DeviceView start = ReadWhole();
    CourseDrawing drawing(start);
    // The step: its mute (no part of the view), its marker, a band, a name.
    std::vector<uint8_t> master = RecordIn(start, kRecordMaster);
    master[kMasterOnByte] = 0;
    Take(drawing, BuildRecordPacketOf(kRecordMaster, master));
    const DeviceView afterMute = drawing.View();
    WithDeviceLock([] { g_DeviceRecords.SetTransferMarker(1, 0); });
    Take(drawing, BuildSystemPacket(kRecordTransferMarker, 0));
    const DeviceView afterMarker = drawing.View();
    Take(drawing, BandEdit(0x55));
    const DeviceView afterBand = drawing.View();
    const StepCourse course = drawing.Course();
    ASSERT_TRUE(course.Known());
    // The mute changes nothing a device is told by; the marker and the band do.
    EXPECT_EQ(course.changes.size(), 2u);

    DeviceView markerNotRead = afterMarker;
    markerNotRead.regions[kViewMarker].clear();
    DeviceView startMarkerNotRead = start;
    startMarkerNotRead.regions[kViewMarker].clear();
    DeviceView bandOnly = start;
    bandOnly.regions[kViewOutput + 2] = afterBand.regions[kViewOutput + 2];
    DeviceView otherName = start;
    otherName.regions[kViewName][0] ^= 1;
    DeviceView otherNameAlong = afterBand;
    otherNameAlong.regions[kViewName][0] ^= 1;
    DeviceView otherMap = afterBand;
    otherMap.regions[kViewMapA][2] ^= 1;
    DeviceView knobTurned = afterBand;
    knobTurned.records[kRecordSources][0] ^= 1;
    knobTurned.records[kRecordMaster][0] = 10;
    DeviceView bandNotRead = afterBand;
    bandNotRead.regions[kViewOutput + 2].clear();
    DeviceView bandChangedSince = afterBand;
    bandChangedSince.regions[kViewOutput + 2][9] ^= 1;
    struct Case {
        const char* what;
        const DeviceView& now;
        size_t point;   // just what a point of the step holds
        size_t written; // parts as the step's frames wrote them, whatever else differs
        bool atStart;
    };
    const Case cases[] = {
        {"as the step began", start, 0, 0, true},
        {"its mute alone taken", afterMute, 0, 0, true},
        {"its marker taken", afterMarker, 1, 1, false},
        {"the whole step taken", afterBand, 2, 2, false},
        {"its marker taken, the marker not read now", markerNotRead, 0, 0, true},
        {"as it began, the marker not read now", startMarkerNotRead, 0, 0, true},
        {"its band but not its marker", bandOnly, 0, 1, false},
        {"another name as the step began", otherName, 0, 0, false},
        {"the whole step, another name since", otherNameAlong, 0, 2, false},
        {"the whole step, another output map since", otherMap, 0, 2, false},
        {"the whole step, its source and volume turned", knobTurned, 2, 2, false},
        {"its band not read now", bandNotRead, 0, 0, false},
        {"its band changed since", bandChangedSince, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CourseShown shown = WhatItShows(course, PrintOf(c.now));
        EXPECT_EQ(shown.point, c.point);
        EXPECT_EQ(shown.written, c.written);
        EXPECT_EQ(shown.atStart, c.atStart);
    }
    // Nothing known as the step began shows nothing.
    const CourseShown none = WhatItShows(StepCourse{}, PrintOf(start));
    EXPECT_EQ(none.point, 0u);
    EXPECT_FALSE(none.atStart);
}

// A frame that writes what the device holds already makes no point of the
// course: a device at the step's start is no more than that.
TEST_F(DeviceViewTest, AWriteOfWhatTheDeviceHoldsMakesNoPoint) {
    const DeviceView start = ReadWhole();
    CourseDrawing drawing(start);
    Take(drawing, BuildItemPacket(kGroupOutput, 2, 5));
    EXPECT_TRUE(drawing.Course().changes.empty());
    const CourseShown shown = WhatItShows(drawing.Course(), PrintOf(start));
    EXPECT_EQ(shown.point, 0u);
    EXPECT_TRUE(shown.atStart);
}

// A stored preset's block read that makes it current: its name and number
// are the current data's, its blocks not known until their replies; a
// device that took the read shows it, one that did not holds the start.
// The read that keeps the preset where it is changes nothing.
TEST_F(DeviceViewTest, AReadThatMakesAStoredPresetCurrentIsPartOfTheCourse) {
    const DeviceView start = ReadWhole();
    CourseDrawing keep(start);
    Take(keep, BuildBlockReadPacket(4, kGroupOutput, 0, 0, 1));
    EXPECT_TRUE(keep.Course().changes.empty());

    CourseDrawing recall(start);
    Take(recall, BuildBlockReadPacket(4, kGroupOutput, 0, 1, 1));
    ASSERT_EQ(recall.Course().changes.size(), 1u);
    const DeviceView made = recall.View();
    EXPECT_EQ(made.regions[kViewName], start.regions[kViewStoredName + 3]);
    EXPECT_EQ(made.regions[kViewPresetSelect], std::vector<uint8_t>{4});
    EXPECT_TRUE(made.regions[kViewOutput].empty());
    DeviceView taken = made;
    taken.regions[kViewOutput] = std::vector<uint8_t>(kOutputBlockSize, 0x21);
    EXPECT_EQ(WhatItShows(recall.Course(), PrintOf(taken)).point, 1u);
    EXPECT_EQ(WhatItShows(recall.Course(), PrintOf(start)).point, 0u);
    EXPECT_TRUE(WhatItShows(recall.Course(), PrintOf(start)).atStart);
}

// The view's parts keep the numbers notes were written with: each part at
// its own number, read where the device gives it, and no number moved (a
// part added takes the next one). Notes of every earlier build keep their
// courses by these numbers.
TEST(DeviceViewParts, EachKeepsTheNumberNotesKnowItBy) {
    struct Frozen {
        int first, count; // numbers first .. first + count - 1
        ViewRead read;
        int group, index; // the first's; the others' index counts on
    };
    const Frozen frozen[] = {
        {0, 1, ViewRead::Name, 0, 0},
        {1, kMusicInputCount, ViewRead::Block, kGroupMusic, 0},
        {5, kOutputCount, ViewRead::Block, kGroupOutput, 0},
        {17, kStoredPresetCount, ViewRead::Name, 0, 1},
        {23, 1, ViewRead::Record, 0, kRecordOutputMapA},
        {24, 1, ViewRead::Record, 0, kRecordOutputMapB},
        {25, 1, ViewRead::Record, 0, kRecordDeviceKept},
        {26, 1, ViewRead::Record, 0, kRecordPresetSelect},
        {27, 1, ViewRead::Record, 0, kRecordTransferMarker},
    };
    int seen = 0;
    for (const Frozen& f : frozen) {
        for (int k = 0; k < f.count; ++k) {
            const ViewPart& part = kViewParts.at(static_cast<size_t>(f.first + k));
            SCOPED_TRACE("region " + std::to_string(f.first + k));
            EXPECT_EQ(static_cast<int>(part.region), f.first + k);
            EXPECT_EQ(part.read, f.read);
            EXPECT_EQ(part.group, f.group);
            EXPECT_EQ(part.index, f.index + k);
            EXPECT_EQ(ViewRegionSize(f.first + k), part.size);
            ++seen;
        }
    }
    EXPECT_EQ(seen, kViewRegions);
}

// The fields of the device's data: a 16-bit value is one field, a text
// (the lock password, a music input's name, the current data's name) one,
// the microphone's and effect unit's items one each, any other byte its own.
TEST(DataFieldsTest, EachByteLiesInTheFieldTheDeviceGivesIt) {
    const size_t out2 = kOutputBlockOffset + kOutputBlockSize * 2;
    const size_t in1 = kMusicBlockOffset + kMusicBlockSize * 1;
    struct Case {
        const char* what;
        size_t offset;
        FieldSpan field;
    };
    const Case image[] = {
        {"the name", 5, {0, kPresetNameSize}},
        {"an effect item", kEffectBlockOffset + 9, {kEffectBlockOffset + 8, 8}},
        {"a microphone item", kMicBlockOffset + 3, {kMicBlockOffset, 8}},
        {"a band's frequency", out2 + 8 * 5 + 1, {out2 + 8 * 5, 2}},
        {"a band's gain", out2 + 8 * 5 + 2, {out2 + 8 * 5 + 2, 2}},
        {"a band's width", out2 + 8 * 5 + 5, {out2 + 8 * 5 + 4, 2}},
        {"a band's slope", out2 + 8 * 5 + 6, {out2 + 8 * 5 + 6, 1}},
        {"a band's kind", out2 + 8 * 5 + 7, {out2 + 8 * 5 + 7, 1}},
        {"an output's on switch", out2 + 248, {out2 + 248, 1}},
        {"an output's gain", out2 + 251, {out2 + 250, 2}},
        {"an output's delay", out2 + 252, {out2 + 252, 2}},
        {"its speaker type", out2 + 255, {out2 + 255, 1}},
        {"its high-pass frequency", out2 + 257, {out2 + 256, 2}},
        {"its high-pass family", out2 + 258, {out2 + 258, 1}},
        {"its low-pass frequency", out2 + 260, {out2 + 260, 2}},
        {"a mix level", out2 + 267, {out2 + 267, 1}},
        {"its attack", out2 + 283, {out2 + 282, 2}},
        {"the lock password", out2 + 293, {out2 + 290, 6}},
        {"an input's delay", in1 + 253, {in1 + 252, 2}},
        {"an input's gain", in1 + 254, {in1 + 254, 2}},
        {"an input's equaliser mode", in1 + 250, {in1 + 250, 1}},
        {"an input's threshold", in1 + 273, {in1 + 272, 2}},
        {"an input's name", in1 + 284, {in1 + 280, 8}},
    };
    for (const Case& c : image) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ImageField(c.offset), c.field);
    }
    EXPECT_EQ(RecordField(kRecordMaster, 1), (FieldSpan{0, 2}));
    EXPECT_EQ(RecordField(kRecordMaster, 6), (FieldSpan{6, 1}));
    EXPECT_EQ(RecordField(kRecordPageTable, 51), (FieldSpan{50, 2}));
    EXPECT_EQ(RecordField(kRecordPageTable, 96), (FieldSpan{96, 1}));
    EXPECT_EQ(RecordField(kRecordSources, 3), (FieldSpan{3, 1}));
}

// What the user changed goes onto the device's own item field by field: a
// gain changed in its low byte alone brings its high byte too, and nothing
// of the band's other fields.
TEST(DataFieldsTest, AChangedFieldGoesOntoTheDevicesItemWhole) {
    std::vector<uint8_t> before(kParamBlockSize, 0), after(kParamBlockSize, 0);
    const size_t band = kOutputBlockOffset + 8 * 3;
    const uint8_t window[8] = {0xE8, 0x03, 0x90, 0x01, 0x64, 0x00, 0x02, 0x01};
    std::memcpy(&before[band], window, 8);
    std::memcpy(&after[band], window, 8);
    after[band + 2] = 0x95; // the gain's low byte
    std::vector<uint8_t> mask;
    MarkChangedImageFields(before.data(), after.data(), mask);
    ASSERT_EQ(mask.size(), (kParamBlockSize + 7) / 8);
    EXPECT_TRUE(AnyMarked(mask));
    const std::vector<ItemWrite> items = ItemsOfFields(mask);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].offset, band);
    EXPECT_EQ(items[0].group, kGroupOutput);
    EXPECT_EQ(items[0].channel, 0);
    EXPECT_EQ(items[0].item, 3);
    uint8_t device[8] = {0x10, 0x27, 0xA0, 0x02, 0x2C, 0x01, 0x03, 0x00};
    OverlayFields(device, &after[band], 8, mask, band);
    const uint8_t want[8] = {0x10, 0x27, 0x95, 0x01, 0x2C, 0x01, 0x03, 0x00};
    EXPECT_EQ(std::memcmp(device, want, 8), 0);
    size_t in = 0;
    EXPECT_EQ(ViewRegionOfImage(band + 2, &in), kViewOutput);
    EXPECT_EQ(in, 8u * 3 + 2);
    EXPECT_EQ(ViewRegionOfImage(kMicBlockOffset, &in), -1);
}

} // namespace
