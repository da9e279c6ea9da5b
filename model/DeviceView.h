// What a device holds that tells one unit of the kind from another, as this
// program reads and writes it: the parts of the one table below (its
// current data's name, music inputs and outputs, the names of its six stored
// presets, and the records its user's settings keep apart: the output map,
// the source-linked presets, the stored preset that is current and the
// transfer marker). Left out is what the device's own controls or a remote
// change (the sources, the master, the source setup, the status), and what
// the program never reads back (the stored presets' blocks, the microphone
// and the effect unit).
//
// Beside it the device's own records of the sources (2), the master (5) and
// the source setup (8), which are compared with nothing: a step's mute and
// its return change only the master's on byte, and what a user changed of
// them while offline goes onto them field by field.
//
// A view is kept of the device a link reaches (the command engine's, from
// the reads it answers and the writes it takes), and a step's course is
// drawn from it: what the device held as the step began and what each of
// the step's frames changes there. At a later connection what the device
// holds shows how far along that course the step came, if at all
// (WhatItShows).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

// The view's regions, each known or not. The number of each is what a note
// keeps of it (a print's bit, a course change's byte): a region is never
// renumbered, and a new one takes the next number, so that the notes of
// every earlier build read as they were written.
enum ViewRegion : uint8_t {
    kViewName = 0,        // the current data's name (15 bytes, as a read gives it)
    kViewMusic = 1,       // music inputs 0..3
    kViewOutput = 5,      // outputs 0..11
    kViewStoredName = 17, // stored presets 1..6's names
    kViewMapA = 23,
    kViewMapB = 24,
    kViewPresetLinks = 25,  // record 9
    kViewPresetSelect = 26, // record 52, its one byte
    kViewMarker = 27,       // record 97
    kViewRegions = 28,
};

// The one table of the view's parts, in the order of their numbers: what
// each is, where the device gives it (a name: the name field of the
// current data, slot 0, or of a stored preset, slots 1..6; a block of the
// current data: its group and channel; a system record: its number), and
// how many of its bytes the view keeps. The link reads them all before it
// settles a new link (CLinkSettling::QueueDeviceReads), and the tests judge
// units by them.
enum class ViewRead : uint8_t { Name, Block, Record };
struct ViewPart {
    ViewRegion region;
    ViewRead read;
    int group; // a block's
    int index; // a name's slot, a block's channel, a record's number
    size_t size;
};
extern const std::array<ViewPart, kViewRegions> kViewParts;
// The records kept beside the regions, compared with nothing (2, 5, 8).
extern const std::array<int, 3> kViewRecordsAside;

// The region's length in bytes.
size_t ViewRegionSize(int region);

struct DeviceView {
    std::array<std::vector<uint8_t>, kViewRegions> regions; // empty: not known
    // Records 2, 5 and 8 as the device holds them (one missing: not known).
    std::map<int, std::vector<uint8_t>> records;
    void Forget() { *this = DeviceView{}; }
};

// A system record as the view has it (empty: not known, or none it keeps).
std::vector<uint8_t> RecordIn(const DeviceView& view, int record);

// A write frame (as the frame builders make it) the device has taken:
// what it changes of the view. Anything that is no write, or writes
// nothing of the view, changes nothing; a factory reset forgets it all.
void TakeWrittenFrame(DeviceView& view, const uint8_t* frame, size_t n);
// A read frame the device has taken, its reply still to come: what the read
// itself changes on the device. A stored preset's block read that makes the
// preset current (not the read that keeps it where it is) makes that
// preset's name the current name, its number record 52, and leaves the
// current block not known until its reply.
void TakeReadSent(DeviceView& view, const uint8_t* frame, size_t n);
// A read's reply (its header's slot, group, record or channel, item byte):
// the bytes it holds, and what the read changed on the device with them.
void TakeReadReply(DeviceView& view, int slot, int group, int channel, int item,
                   const uint8_t* payload, size_t n);

// A name as the device gives it back: the first 13 bytes (never half of a
// double-byte character), then zeros to 15.
std::vector<uint8_t> NameAsRead(const uint8_t* bytes, size_t n);

// ---------------------------------------------------------------------------
// A step's course
// ---------------------------------------------------------------------------

// A view by the print of each region.
struct ViewPrint {
    uint32_t known = 0; // bit r: region r known
    std::array<uint64_t, kViewRegions> hash{};
    bool operator==(const ViewPrint& o) const { return known == o.known && hash == o.hash; }
};
ViewPrint PrintOf(const DeviceView& view);

// What one frame changes of the view's prints.
struct ViewChange {
    uint8_t region = 0;
    bool known = false;
    uint64_t hash = 0;
    bool operator==(const ViewChange& o) const {
        return region == o.region && known == o.known && hash == o.hash;
    }
};

// What a device held as a step began, and what each of the step's frames
// that changes the view changes there, in their order: each point along it
// is what the device holds once it has taken the step's frames so far.
struct StepCourse {
    ViewPrint start;
    std::vector<std::vector<ViewChange>> changes;
    // Nothing of the device was known as the step began.
    bool Known() const { return start.known != 0; }
    bool operator==(const StepCourse& o) const { return start == o.start && changes == o.changes; }
};

// A course holds at most so many steps, each of at most so many changes (a
// frame changes one region, a stored preset's read that makes it current
// three): beyond them (a factory reset among the frames, say) it is not
// known.
constexpr size_t kMostCourseSteps = 256;
constexpr size_t kMostStepChanges = 3;

// Draws a step's course from the view as it begins, frame by frame.
class CourseDrawing {
public:
    explicit CourseDrawing(const DeviceView& start);
    // The next frame the device takes (a write, or a read and what it does).
    void Frame(const uint8_t* frame, size_t n);
    const StepCourse& Course() const { return course_; }
    // What the device holds once it has taken the frames so far.
    const DeviceView& View() const { return view_; }

private:
    DeviceView view_;
    ViewPrint print_;
    StepCourse course_;
};

// What a device that holds `now` shows of a step's course: the farthest
// point past its start it holds (where it holds just what that point holds,
// as far as both know, and it differs from the start: 0 for none); how many
// of its parts hold just what one of the step's frames wrote there, unlike
// what the step began from, whatever else differs (written: a device
// changed since elsewhere, or another unit that holds the same there); and
// whether it holds just what the step's device held as the step began.
// Compared region by region where both know it; `now` must know the current
// data and the stored presets' names (a read the device did not answer
// whole leaves a record not known, which is then not compared), else it
// shows nothing.
struct CourseShown {
    size_t point = 0;
    size_t written = 0;
    bool atStart = false;
    // The point is the step's last: all it does is done.
    bool AtEnd(const StepCourse& course) const {
        return point > 0 && point == course.changes.size();
    }
};
CourseShown WhatItShows(const StepCourse& course, const ViewPrint& now);
