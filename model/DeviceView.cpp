#include "model/DeviceView.h"

#include "model/DataDefine.h"
#include "model/DeviceRecords.h"
#include "model/FrameBuilder.h"
#include "model/TextCodec.h"

#include <algorithm>

namespace {

// A name's bytes a read gives back, and what the view keeps of one.
constexpr size_t kNameRead = 13;
constexpr size_t kNameKept = kPresetNameSize - 1;
constexpr size_t kRecordBytes = 8;

bool StoredSlot(int slot) {
    return slot >= 1 && slot <= kStoredPresetCount;
}

// The part the table gives for a read of this kind at (group,) index, or null.
const ViewPart* PartOf(ViewRead read, int group, int index) {
    for (const ViewPart& p : kViewParts)
        if (p.read == read && p.index == index && (read != ViewRead::Block || p.group == group))
            return &p;
    return nullptr;
}

// The view's region of a block of the current data (-1: none it keeps).
int BlockRegion(int group, int channel) {
    const ViewPart* p = PartOf(ViewRead::Block, group, channel);
    return p ? p->region : -1;
}

// The records the view keeps beside its regions.
bool KeptAside(int record) {
    return std::find(kViewRecordsAside.begin(), kViewRecordsAside.end(), record) !=
           kViewRecordsAside.end();
}

// The view's region of a system record (-1: none it compares).
int RecordRegion(int record) {
    const ViewPart* p = PartOf(ViewRead::Record, 0, record);
    return p ? p->region : -1;
}

// The view's region of a name's slot (-1: none).
int NameRegion(int slot) {
    const ViewPart* p = PartOf(ViewRead::Name, 0, slot);
    return p ? p->region : -1;
}

// Bytes written over a kept region, as the device copies them: a region not
// known stays so unless the write covers it whole.
void WriteOver(std::vector<uint8_t>& kept, size_t size, size_t at, const uint8_t* bytes, size_t n) {
    if (at >= size) return;
    n = std::min(n, size - at);
    if (kept.empty()) {
        if (at != 0 || n < size) return;
        kept.assign(bytes, bytes + size);
        return;
    }
    std::copy(bytes, bytes + n, kept.begin() + static_cast<long>(at));
}

// A stored preset made current by a read of its block: its name and number
// are the current data's now.
void MadeCurrent(DeviceView& view, int slot) {
    view.regions[kViewName] = view.regions[static_cast<size_t>(NameRegion(slot))];
    view.regions[kViewPresetSelect] = {static_cast<uint8_t>(slot)};
}

struct FrameParts {
    uint8_t command, slot, group, channel, item;
    const uint8_t* payload;
    size_t length;
};

bool Parse(const uint8_t* frame, size_t n, FrameParts* parts) {
    if (!frame || n < static_cast<size_t>(kFrameOverhead)) return false;
    const size_t length = GetU16(frame + 12);
    if (n < length + kFrameOverhead) return false;
    *parts = {frame[4], frame[6], frame[7], frame[8], frame[9], frame + kFrameHeaderSize, length};
    return true;
}

uint64_t Fnv(uint64_t h, const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        h ^= bytes[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

// Equal where both know a region; false where they know none in common.
bool Agree(const ViewPrint& a, const ViewPrint& b) {
    const uint32_t both = a.known & b.known;
    if (both == 0) return false;
    for (int r = 0; r < kViewRegions; ++r)
        if ((both & (1u << r)) && a.hash[static_cast<size_t>(r)] != b.hash[static_cast<size_t>(r)])
            return false;
    return true;
}

// Some region both know, and `seen` knows too, differs.
bool Differ(const ViewPrint& a, const ViewPrint& b, const ViewPrint& seen) {
    const uint32_t both = a.known & b.known & seen.known;
    for (int r = 0; r < kViewRegions; ++r)
        if ((both & (1u << r)) && a.hash[static_cast<size_t>(r)] != b.hash[static_cast<size_t>(r)])
            return true;
    return false;
}

// What a comparison needs the device to know now: its current data and its
// stored presets' names (the records may go unanswered).
constexpr uint32_t kMustBeKnown = (1u << kViewMapA) - 1;

} // namespace

namespace {

constexpr std::array<ViewPart, kViewRegions> MakeViewParts() {
    std::array<ViewPart, kViewRegions> parts{};
    parts[kViewName] = {kViewName, ViewRead::Name, 0, 0, kNameKept};
    for (int i = 0; i < kMusicInputCount; ++i)
        parts[kViewMusic + i] = {static_cast<ViewRegion>(kViewMusic + i), ViewRead::Block,
                                 kGroupMusic, i, kMusicBlockSize};
    for (int o = 0; o < kOutputCount; ++o)
        parts[kViewOutput + o] = {static_cast<ViewRegion>(kViewOutput + o), ViewRead::Block,
                                  kGroupOutput, o, kOutputBlockSize};
    for (int n = 1; n <= kStoredPresetCount; ++n)
        parts[kViewStoredName + n - 1] = {static_cast<ViewRegion>(kViewStoredName + n - 1),
                                          ViewRead::Name, 0, n, kNameKept};
    parts[kViewMapA] = {kViewMapA, ViewRead::Record, 0, kRecordOutputMapA, kRecordBytes};
    parts[kViewMapB] = {kViewMapB, ViewRead::Record, 0, kRecordOutputMapB, kRecordBytes};
    parts[kViewPresetLinks] = {kViewPresetLinks, ViewRead::Record, 0, kRecordDeviceKept,
                               kRecordBytes};
    parts[kViewPresetSelect] = {kViewPresetSelect, ViewRead::Record, 0, kRecordPresetSelect, 1};
    parts[kViewMarker] = {kViewMarker, ViewRead::Record, 0, kRecordTransferMarker, kRecordBytes};
    return parts;
}

} // namespace

const std::array<ViewPart, kViewRegions> kViewParts = MakeViewParts();
const std::array<int, 3> kViewRecordsAside = {kRecordSources, kRecordMaster, kRecordSourceSetup};

size_t ViewRegionSize(int region) {
    return region >= 0 && region < kViewRegions ? kViewParts[static_cast<size_t>(region)].size : 0;
}

std::vector<uint8_t> RecordIn(const DeviceView& view, int record) {
    if (KeptAside(record)) {
        const auto at = view.records.find(record);
        return at != view.records.end() ? at->second : std::vector<uint8_t>();
    }
    const int region = RecordRegion(record);
    return region >= 0 ? view.regions[static_cast<size_t>(region)] : std::vector<uint8_t>();
}

std::vector<uint8_t> NameAsRead(const uint8_t* bytes, size_t n) {
    std::vector<uint8_t> name(kNameKept, 0);
    const size_t whole = GbkWholeLength(bytes, std::min(n, kNameRead));
    std::copy(bytes, bytes + whole, name.begin());
    return name;
}

void TakeWrittenFrame(DeviceView& view, const uint8_t* frame, size_t n) {
    FrameParts f{};
    if (!Parse(frame, n, &f) || f.command != kCmdWrite) return;
    if (f.group == kGroupSystem) {
        switch (f.channel) {
        case kRecordPresetName:
            if (const int region = NameRegion(f.slot); region >= 0)
                view.regions[static_cast<size_t>(region)] = NameAsRead(f.payload, f.length);
            return;
        case kRecordFactoryReset:
            view.Forget();
            return;
        default:
            break;
        }
        if (KeptAside(f.channel)) {
            std::vector<uint8_t>& kept = view.records[f.channel];
            WriteOver(kept, kRecordBytes, 0, f.payload, f.length);
            if (kept.empty()) view.records.erase(f.channel);
            return;
        }
        const int region = RecordRegion(f.channel);
        if (region >= 0)
            WriteOver(view.regions[static_cast<size_t>(region)], ViewRegionSize(region), 0,
                      f.payload, f.length);
        return;
    }
    // Blocks of stored presets, the microphone and the effect unit are none of the view's.
    const int region = BlockRegion(f.group, f.channel);
    if (region < 0 || f.slot != 0) return;
    const size_t size = ViewRegionSize(region);
    std::vector<uint8_t>& kept = view.regions[static_cast<size_t>(region)];
    if (f.length == kItemSize && (f.item + 1u) * kItemSize <= size)
        WriteOver(kept, size, f.item * size_t{kItemSize}, f.payload, f.length);
    else
        WriteOver(kept, size, 0, f.payload, f.length);
}

void TakeReadSent(DeviceView& view, const uint8_t* frame, size_t n) {
    FrameParts f{};
    if (!Parse(frame, n, &f) || f.command != kCmdRead) return;
    const int region = BlockRegion(f.group, f.channel);
    if (region < 0 || !StoredSlot(f.slot) || f.item == kReadAnyItem) return;
    MadeCurrent(view, f.slot);
    view.regions[static_cast<size_t>(region)].clear();
}

void TakeReadReply(DeviceView& view, int slot, int group, int channel, int item,
                   const uint8_t* payload, size_t n) {
    if (group == kGroupSystem) {
        if (channel == kRecordPresetName) {
            if (const int region = NameRegion(slot); region >= 0)
                view.regions[static_cast<size_t>(region)] = NameAsRead(payload, n);
            return;
        }
        // A reply without the whole record leaves it not known.
        if (KeptAside(channel)) {
            if (n >= kRecordBytes)
                view.records[channel].assign(payload, payload + kRecordBytes);
            else
                view.records.erase(channel);
        } else if (const int region = RecordRegion(channel); region >= 0) {
            const size_t size = ViewRegionSize(region);
            view.regions[static_cast<size_t>(region)] =
                n >= size ? std::vector<uint8_t>(payload, payload + size) : std::vector<uint8_t>();
        }
        return;
    }
    const int region = BlockRegion(group, channel);
    if (region < 0) return;
    if (slot != 0) {
        if (!StoredSlot(slot) || item == kReadAnyItem) return;
        MadeCurrent(view, slot);
    }
    const size_t size = ViewRegionSize(region);
    view.regions[static_cast<size_t>(region)] =
        n >= size ? std::vector<uint8_t>(payload, payload + size) : std::vector<uint8_t>();
}

ViewPrint PrintOf(const DeviceView& view) {
    ViewPrint print;
    for (int r = 0; r < kViewRegions; ++r) {
        const std::vector<uint8_t>& bytes = view.regions[static_cast<size_t>(r)];
        if (bytes.empty()) continue;
        print.known |= 1u << r;
        print.hash[static_cast<size_t>(r)] =
            Fnv(0xcbf29ce484222325ull ^ static_cast<uint64_t>(r), bytes.data(), bytes.size());
    }
    return print;
}

CourseDrawing::CourseDrawing(const DeviceView& start) : view_(start), print_(PrintOf(start)) {
    course_.start = print_;
}

void CourseDrawing::Frame(const uint8_t* frame, size_t n) {
    if (!frame || n <= 4) return;
    if (frame[4] == kCmdWrite)
        TakeWrittenFrame(view_, frame, n);
    else
        TakeReadSent(view_, frame, n);
    const ViewPrint next = PrintOf(view_);
    std::vector<ViewChange> changed;
    for (int r = 0; r < kViewRegions; ++r) {
        const uint32_t bit = 1u << r;
        const bool known = (next.known & bit) != 0;
        const size_t i = static_cast<size_t>(r);
        if (known != ((print_.known & bit) != 0) || (known && next.hash[i] != print_.hash[i]))
            changed.push_back({static_cast<uint8_t>(r), known, known ? next.hash[i] : 0});
    }
    print_ = next;
    if (changed.empty() || !course_.Known()) return;
    if (changed.size() > kMostStepChanges || course_.changes.size() == kMostCourseSteps) {
        course_ = StepCourse{};
        return;
    }
    course_.changes.push_back(std::move(changed));
}

namespace {

void Apply(ViewPrint& at, const std::vector<ViewChange>& step) {
    for (const ViewChange& c : step) {
        const uint32_t bit = 1u << c.region;
        at.known = c.known ? at.known | bit : at.known & ~bit;
        at.hash[c.region] = c.hash;
    }
}

} // namespace

CourseShown WhatItShows(const StepCourse& course, const ViewPrint& now) {
    CourseShown shown;
    if (!course.Known() || (now.known & kMustBeKnown) != kMustBeKnown) return shown;
    shown.atStart = Agree(course.start, now);
    ViewPrint at = course.start;
    uint32_t written = 0; // the parts the device holds as a frame of the step wrote them
    for (size_t k = 0; k < course.changes.size(); ++k) {
        Apply(at, course.changes[k]);
        for (const ViewChange& c : course.changes[k]) {
            const uint32_t bit = 1u << c.region;
            const bool asBegun =
                (course.start.known & bit) && course.start.hash[c.region] == c.hash;
            if (c.known && (now.known & bit) && now.hash[c.region] == c.hash && !asBegun)
                written |= bit;
        }
        // A point the step made, not one it left as it found it as far as
        // the device now lets it be seen.
        if (Agree(at, now) && Differ(at, course.start, now)) shown.point = k + 1;
    }
    for (; written != 0; written &= written - 1)
        ++shown.written;
    return shown;
}
