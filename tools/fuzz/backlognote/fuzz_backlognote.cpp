// The note of unfinished work from arbitrary bytes (the file a cut transfer
// left for the next start). A refused note leaves what it was given as it
// was; a taken one holds only what the next start relies on when it puts
// the note's data into the window (sizes, slots, records) and only what the
// program's own writer writes (each field in its range, the data a transfer
// sends), and written again it reads back to the same note, which written
// once more gives the same bytes.
//
// The input is the note in the fuzzer's form (NoteInput.h): the checksum is
// put on by the fuzzer, so that mutations reach the fields behind it.
#include "link/BacklogNote.h"
#include "model/DataDefine.h"
#include "model/DeviceRecords.h"
#include "model/DeviceRules.h"
#include "tools/fuzz/backlognote/NoteInput.h"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

bool IsNoteRecord(int record) {
    for (int r : kNoteRecords)
        if (r == record) return true;
    return false;
}

// The fields the window reads with a range of their own.
bool RecordInRange(int record, const std::vector<uint8_t>& bytes) {
    switch (record) {
    case kRecordMaster:
        return bytes.size() == 8 && bytes[kMasterOnByte] <= 1;
    case kRecordPresetSelect:
        return bytes.size() == 8 && bytes[0] <= kStoredPresetCount;
    case kRecordPageTable:
        return bytes.size() == 98 && bytes[kModeCurrentPageByte] < kModePageCount;
    default:
        return bytes.size() == 8;
    }
}

// A step's name as words read it: a kind and a window step they name, the
// stored preset of a store or a recall, a channel the step's own has.
void CheckStep(TransferKind kind, int scene, WindowStep step, int channel) {
    Check(kind <= TransferKind::Recall && step < WindowStep::End);
    const bool ofScene = kind == TransferKind::SceneStore || kind == TransferKind::Recall;
    Check(ofScene ? scene >= 1 && scene <= kStoredPresetCount : scene == 0);
    const int channels = step == WindowStep::OutputEqReset || step == WindowStep::OutputEqMode
                             ? kOutputCount
                         : step == WindowStep::InputEqReset || step == WindowStep::InputEqMode ||
                                 step == WindowStep::InputBypass
                             ? kMusicInputCount
                             : 1;
    Check(channel >= 0 && channel < channels);
}

// A course as the program draws one: regions of the view, a start known
// where anything is, each step a change or three.
void CheckCourse(const StepCourse& c) {
    Check(c.start.known < 1u << kViewRegions && c.changes.size() <= kMostCourseSteps);
    Check(c.Known() || c.changes.empty());
    for (const std::vector<ViewChange>& step : c.changes) {
        Check(!step.empty() && step.size() <= kMostStepChanges);
        for (const ViewChange& change : step)
            Check(change.region < kViewRegions && (change.known || change.hash == 0));
    }
}

// What TakeNoteOfLastRun copies into the image, the stored presets and the
// records without looking again, and what a resend or NO then writes.
void CheckTaken(const BacklogNote& n) {
    // How many of each it holds is the note's (a count's byte), not the program's policy.
    Check(!n.IsEmpty());
    Check(n.muted.size() <= 255 && n.givenUp.size() <= 255);
    for (const MutedMaster& m : n.muted) {
        Check(m.masterOn >= -1 && m.masterOn <= 1 && (m.stepOn == 0 || m.stepOn == 1) &&
              m.marks < 1u << (kStoredPresetCount + 1));
        CheckStep(m.step.kind, m.step.scene, m.step.window, m.step.channel);
        CheckCourse(m.course);
    }
    CheckStep(n.cut, n.scene, n.step, n.channel);
    // A set held for another device comes back into the window as a note's data does.
    Check(n.held.size() <= 255);
    for (const BacklogNote& h : n.held) {
        Check(h.held.empty() && h.muted.empty() && h.givenUp.empty() &&
              h.origin.link != NoteLink::None);
        CheckTaken(h);
    }
    for (const GivenUpStep& g : n.givenUp) {
        Check(g.device.link != NoteLink::None && g.device.madeAt == 0);
        CheckStep(g.step.kind, g.step.scene, g.step.window, g.step.channel);
        CheckCourse(g.course);
    }
    CheckCourse(n.course);
    // The fields of the user's edits go with them; a file's master with a file.
    Check(n.editMask.empty() || (n.edits && n.editMask.size() == (kParamBlockSize + 7) / 8));
    for (const auto& [record, mask] : n.recordMasks)
        Check(std::find(n.records.begin(), n.records.end(), record) != n.records.end() &&
              mask.size() == (KeptRecordSize(record) + 7) / 8);
    Check(!n.master || n.cut == TransferKind::WholeDevice || n.cut == TransferKind::PresetLoad);
    // The user's edits are the current preset's.
    Check(!n.edits || n.current);
    Check((n.storedSlots & 1u) == 0 && n.storedSlots < 1u << (kStoredPresetCount + 1));
    Check(n.image.size() == kParamBlockSize);
    for (int p = 1; p <= kStoredPresetCount; ++p) {
        const size_t size = n.presets[static_cast<size_t>(p - 1)].size();
        Check((n.storedSlots & (1u << p)) ? size == kParamBlockSize : size == 0);
    }
    // A scene store and a recall name a stored preset, nothing else does.
    const bool scene = n.cut == TransferKind::SceneStore || n.cut == TransferKind::Recall;
    Check(scene ? n.scene >= 1 && n.scene <= kStoredPresetCount : n.scene == 0);
    Check(n.storedSlots == 0 || n.cut == TransferKind::WholeDevice);
    Check(n.cut != TransferKind::PresetLoad || n.current);
    Check(!n.fromModel || n.cut == TransferKind::SceneStore || n.cut == TransferKind::PresetLoad);
    for (const auto& [slot, name] : n.storedNames)
        Check(n.cut == TransferKind::SceneStore && slot == n.scene);
    std::set<int> listed;
    for (int r : n.records)
        Check(IsNoteRecord(r) && r != kRecordPresetSelect && listed.insert(r).second);
    for (const auto& [record, bytes] : n.recordBytes)
        Check(IsNoteRecord(record) && RecordInRange(record, bytes));
    if (n.origin.link == NoteLink::None)
        Check(n.origin.place.empty() && n.origin.serial.empty() && n.origin.version.empty());
}

// A note unlike any that decodes from a short input, to see a refusal
// leave it alone.
BacklogNote Untouched() {
    BacklogNote n;
    n.cut = TransferKind::Recall;
    n.scene = 4;
    n.muted = {MutedMaster{}};
    n.records = {kRecordMaster};
    n.storedNames[2].fill('u');
    n.origin.place = "untouched";
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const BacklogNote untouched = Untouched();
    const std::string bytes = notefuzz::NoteOfInput(data, size);
    BacklogNote note = untouched;
    if (!DecodeBacklogNote(bytes, &note)) {
        Check(note == untouched);
        return 0;
    }
    CheckTaken(note);
    const std::string again = EncodeBacklogNote(note);
    BacklogNote back = untouched;
    Check(DecodeBacklogNote(again, &back));
    Check(back == note);
    Check(EncodeBacklogNote(back) == again);
    return 0;
}
