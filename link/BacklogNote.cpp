#include "link/BacklogNote.h"

#include "model/DeviceRecords.h"
#include "model/DeviceRules.h"
#include "model/Globals.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

const int kLackedRecords[7] = {kRecordSources,    kRecordMaster,      kRecordOutputMapA,
                               kRecordOutputMapB, kRecordSourceSetup, kRecordDeviceKept,
                               kRecordPageTable};
const int kNoteRecords[8] = {kRecordSources,      kRecordMaster,      kRecordOutputMapA,
                             kRecordOutputMapB,   kRecordSourceSetup, kRecordDeviceKept,
                             kRecordPresetSelect, kRecordPageTable};

namespace {

// "LUMARA-UNFINISHED", the layout's version, a newline. Layout 2 adds the
// stored presets' names and the note's origin to layout 1; layout 3 the
// muted masters, each with its device, and the devices answered (its byte
// of one master is always 0xFF); layout 4 the cut step of the window's own,
// each muted master's own end, step and whether its data went elsewhere,
// and the sets held for other devices (each a whole note of the note's own
// layout); layout 5 whether the current preset has edits of the user's own,
// a muted master's own on state not known (0xFF: a master taken from an
// earlier layout), whether its data was given up, and the steps given up;
// layout 6 the steps' courses (what their devices held as each began, and
// what its frames change there: the cut step's, each muted master's and each
// step given up's), whether the cut transfer writes the window's master, a
// held set's start answered, and the fields of the user's edits. Its muted
// masters' marker bytes (the marker as each step began, of layouts 3 to 5)
// are zeros, and so are the devices answered, the starts answered and where
// a step went: where nothing a device says tells which unit it is, the user
// says so at each connection, and nothing of it is kept.
constexpr const char* kMagics[] = {"LUMARA-UNFINISHED 1\n", "LUMARA-UNFINISHED 2\n",
                                   "LUMARA-UNFINISHED 3\n", "LUMARA-UNFINISHED 4\n",
                                   "LUMARA-UNFINISHED 5\n", "LUMARA-UNFINISHED 6\n"};
constexpr int kLayout = 6; // the one the writer writes
constexpr size_t kMagicSize = 20;
static_assert(std::size(kMagics) == kLayout &&
              std::char_traits<char>::length(kMagics[0]) == kMagicSize &&
              std::char_traits<char>::length(kMagics[kLayout - 1]) == kMagicSize);
// The master's on state not known, as layout 5 writes it.
constexpr unsigned kOnNotKnown = 0xFF;
// No record a note keeps is longer than the page table.
constexpr size_t kLongestRecord = 98;
// The note's bounds, which are its format's and none of the program's
// policy (how many of each it keeps, BacklogNote.h): each list's count is
// one byte; one set of data is far below kLongestSet (the image, six
// presets and the records); a whole note is at most kLongestNote. The
// reader takes any count these allow, so that a build that keeps more or
// fewer of each reads the notes of another.
constexpr size_t kMostInAList = 255;
constexpr size_t kLongestSet = 64 * 1024;
// The longest the writer makes with the program's policy fits them: its own
// set, each set held and each list at its most, with the longest texts.
constexpr size_t kLongestDevice = 1 + 3 * (1 + 255);
// A course at its most (DeviceView.h).
constexpr size_t kLongestCourse =
    4 + 8 * kViewRegions + 2 + kMostCourseSteps * (1 + kMostStepChanges * 10);
constexpr size_t kLongestMutedMaster =
    5 + 8 + kLongestDevice + 6 + 1 + kLongestCourse + 1 + 4 + 8 * kViewRegions;
constexpr size_t kLongestGivenUp = kLongestDevice + 4 + kLongestCourse;
static_assert(kMostMutedMasters <= kMostInAList && kMostHeldSets <= kMostInAList &&
              kMostGivenUp <= kMostInAList);
static_assert(kLongestSet * (1 + kMostHeldSets) + kMostMutedMasters * kLongestMutedMaster +
                      kMostGivenUp * kLongestGivenUp <=
                  kLongestNote,
              "the program would keep more than its notes can hold");

class Writer {
public:
    explicit Writer(std::string& out) : out_(out) {}
    void U8(unsigned v) { out_.push_back(static_cast<char>(v & 0xFF)); }
    void U16(unsigned v) {
        U8(v);
        U8(v >> 8);
    }
    void U32(uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void U64(uint64_t v) {
        U32(static_cast<uint32_t>(v & 0xFFFFFFFFu));
        U32(static_cast<uint32_t>(v >> 32));
    }
    void Bytes(const uint8_t* b, size_t n) { out_.append(b, b + n); }
    void Bytes(const std::vector<uint8_t>& b) { Bytes(b.data(), b.size()); }
    // A text of at most 255 bytes, its length first.
    void Text(const std::string& t) {
        const size_t n = std::min<size_t>(t.size(), 255);
        U8(static_cast<unsigned>(n));
        out_.append(t, 0, n);
    }

private:
    std::string& out_;
};

class Reader {
public:
    Reader(const std::string& in, size_t end) : in_(in), end_(end) {}
    bool U8(unsigned& v) {
        if (at_ + 1 > end_) return false;
        v = static_cast<uint8_t>(in_[at_++]);
        return true;
    }
    bool U16(unsigned& v) {
        unsigned lo = 0, hi = 0;
        if (!U8(lo) || !U8(hi)) return false;
        v = lo | hi << 8;
        return true;
    }
    bool U32(uint32_t& v) {
        unsigned lo = 0, hi = 0;
        if (!U16(lo) || !U16(hi)) return false;
        v = lo | static_cast<uint32_t>(hi) << 16;
        return true;
    }
    bool U64(uint64_t& v) {
        uint32_t lo = 0, hi = 0;
        if (!U32(lo) || !U32(hi)) return false;
        v = lo | static_cast<uint64_t>(hi) << 32;
        return true;
    }
    bool Bytes(std::vector<uint8_t>& b, size_t n) {
        if (n > end_ - at_) return false;
        b.assign(in_.begin() + static_cast<long>(at_), in_.begin() + static_cast<long>(at_ + n));
        at_ += n;
        return true;
    }
    bool Text(std::string& t) {
        unsigned n = 0;
        if (!U8(n) || n > end_ - at_) return false;
        t.assign(in_, at_, n);
        at_ += n;
        return true;
    }
    bool Text(std::string& t, size_t n) {
        if (n > end_ - at_) return false;
        t.assign(in_, at_, n);
        at_ += n;
        return true;
    }
    bool AtEnd() const { return at_ == end_; }

private:
    const std::string& in_;
    size_t end_;
    size_t at_ = kMagicSize;
};

template <size_t N> bool IsOneOf(const int (&records)[N], int record) {
    return std::find(std::begin(records), std::end(records), record) != std::end(records);
}

bool IsStoredSlot(int slot) {
    return slot >= 1 && slot <= kStoredPresetCount;
}

// A step of the window's own names a channel it has; none names channel 0.
bool StepChannelInRange(WindowStep step, int channel) {
    switch (step) {
    case WindowStep::OutputEqReset:
    case WindowStep::OutputEqMode:
        return channel >= 0 && channel < kOutputCount;
    case WindowStep::InputEqReset:
    case WindowStep::InputEqMode:
    case WindowStep::InputBypass:
        return channel >= 0 && channel < kMusicInputCount;
    case WindowStep::None:
    case WindowStep::LockReset:
    case WindowStep::End:
        break;
    }
    return channel == 0;
}

// A step's name as the program gives one: its stored preset where its kind
// has one, a window step's channel, and a window step only with the kind
// its frames go as (the lock's reset a preset load, the others none).
bool StepNameAsWritten(const StepName& s) {
    if (s.kind > TransferKind::Recall || s.window >= WindowStep::End) return false;
    const bool ofScene = s.kind == TransferKind::SceneStore || s.kind == TransferKind::Recall;
    if (ofScene ? !IsStoredSlot(s.scene) : s.scene != 0) return false;
    if (s.window == WindowStep::LockReset && s.kind != TransferKind::PresetLoad) return false;
    if (s.window != WindowStep::None && s.window != WindowStep::LockReset &&
        s.kind != TransferKind::None)
        return false;
    return StepChannelInRange(s.window, s.channel);
}

// How and with which device: what the program writes of one.
bool OriginAsWritten(const NoteOrigin& o) {
    if (o.link == NoteLink::None && !(o.place.empty() && o.serial.empty() && o.version.empty()))
        return false;
    return o.link != NoteLink::Network || o.serial.empty();
}

void WriteDevice(Writer& w, const NoteOrigin& o) {
    w.U8(static_cast<unsigned>(o.link));
    w.Text(o.place);
    w.Text(o.serial);
    w.Text(o.version);
}

bool ReadDevice(Reader& r, NoteOrigin& o) {
    unsigned link = 0;
    if (!r.U8(link) || link > static_cast<unsigned>(NoteLink::Network) || !r.Text(o.place) ||
        !r.Text(o.serial) || !r.Text(o.version))
        return false;
    o.link = static_cast<NoteLink>(link);
    return true;
}

void WriteOrigin(Writer& w, const NoteOrigin& o) {
    const uint64_t madeAt = static_cast<uint64_t>(o.madeAt);
    w.U32(static_cast<uint32_t>(madeAt & 0xFFFFFFFFu));
    w.U32(static_cast<uint32_t>(madeAt >> 32));
    WriteDevice(w, o);
}

bool ReadOrigin(Reader& r, NoteOrigin& o) {
    uint32_t low = 0, high = 0;
    if (!r.U32(low) || !r.U32(high) || !ReadDevice(r, o)) return false;
    o.madeAt = static_cast<int64_t>(static_cast<uint64_t>(high) << 32 | low);
    return true;
}

// What the program's own writer may have put in a note, field by field: a
// note that passes its checksum but says anything else is none of its notes
// (and sending it again would write what the program never would).
bool HoldsWhatTheProgramWrites(const BacklogNote& n) {
    // Nothing left is no note; whatever is left goes with the window's data.
    if (n.IsEmpty() || n.image.size() != kParamBlockSize) return false;
    const bool ofScene = n.cut == TransferKind::SceneStore || n.cut == TransferKind::Recall;
    if (ofScene ? !IsStoredSlot(n.scene) : n.scene != 0) return false;
    if (n.fromModel && n.cut != TransferKind::SceneStore && n.cut != TransferKind::PresetLoad)
        return false;
    // A preset load writes the current preset; only a whole-device file writes stored ones.
    if (n.cut == TransferKind::PresetLoad && !n.current) return false;
    if (n.storedSlots != 0 && n.cut != TransferKind::WholeDevice) return false;
    std::vector<int> records = n.records;
    std::sort(records.begin(), records.end());
    if (std::adjacent_find(records.begin(), records.end()) != records.end() ||
        !std::all_of(records.begin(), records.end(), IsLackedRecord))
        return false;
    for (const auto& [record, bytes] : n.recordBytes)
        if (!IsOneOf(kNoteRecords, record) ||
            !KeptRecordInRange(record, bytes.data(), bytes.size()))
            return false;
    // A scene store writes its stored preset's name, and only that.
    if (!n.storedNames.empty() && (n.cut != TransferKind::SceneStore || n.storedNames.size() != 1 ||
                                   n.storedNames.begin()->first != n.scene))
        return false;
    // The cut step of the window's own goes with the transfer its frames are.
    if (!StepNameAsWritten({n.cut, n.scene, n.step, n.channel})) return false;
    // Edits of the user's own are the current preset's, and all of it where
    // the cut transfer does not write it itself; their fields only with them.
    if (n.edits ? !n.current : n.current && !SendsCurrentItself(n.cut, n.step)) return false;
    if (!n.edits && !n.editMask.empty()) return false;
    for (const auto& [record, mask] : n.recordMasks)
        if (std::find(n.records.begin(), n.records.end(), record) == n.records.end() ||
            mask.size() != (KeptRecordSize(record) + 7) / 8)
            return false;
    // Only a whole-device file or a preset file writes the window's master.
    if (n.master && n.cut != TransferKind::WholeDevice && n.cut != TransferKind::PresetLoad)
        return false;
    // A step gives back 0 or 1, or the device's own not known (its device:
    // below, by layout).
    for (const MutedMaster& m : n.muted)
        if (m.masterOn < -1 || m.masterOn > 1 || (m.stepOn != 0 && m.stepOn != 1) ||
            m.marks >= 1u << (kStoredPresetCount + 1) || !OriginAsWritten(m.origin) ||
            !StepNameAsWritten(m.step))
            return false;
    // A step given up is of a device a link knew, which a set was held for.
    for (const GivenUpStep& g : n.givenUp)
        if (g.device.link == NoteLink::None || g.device.madeAt != 0 || !OriginAsWritten(g.device) ||
            !StepNameAsWritten(g.step))
            return false;
    // A set held for another device is one that device's connection was
    // asked about: something to send, from a device the link knew.
    for (const BacklogNote& h : n.held)
        if (!h.held.empty() || !h.muted.empty() || !h.givenUp.empty() ||
            h.origin.link == NoteLink::None || !HoldsWhatTheProgramWrites(h))
            return false;
    return OriginAsWritten(n.origin);
}

} // namespace

bool IsLackedRecord(int record) {
    return IsOneOf(kLackedRecords, record);
}

bool SendsCurrentItself(TransferKind kind, WindowStep step) {
    return kind == TransferKind::PresetLoad || kind == TransferKind::WholeDevice ||
           step != WindowStep::None;
}

uint8_t MarkedPresets(TransferKind kind, int scene, bool current, uint8_t storedSlots) {
    switch (kind) {
    case TransferKind::SceneStore:
        return IsStoredSlot(scene) ? static_cast<uint8_t>(1u << scene) : 0;
    case TransferKind::PresetLoad:
        return 1;
    case TransferKind::WholeDevice:
        return static_cast<uint8_t>((current ? 1u : 0u) | (storedSlots & 0x7Eu));
    case TransferKind::Recall:
    case TransferKind::None:
        break;
    }
    return 0;
}

// FNV-1a over the note's bytes: a cut or changed file does not pass.
uint32_t BacklogNoteChecksum(const std::string& bytes, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) {
        h ^= static_cast<uint8_t>(bytes[i]);
        h *= 16777619u;
    }
    return h;
}

bool MutedMaster::operator==(const MutedMaster& o) const {
    return MutedMasterDifference(*this, o).empty();
}

bool BacklogNote::operator==(const BacklogNote& o) const {
    return NoteDifference(*this, o).empty();
}

namespace {

std::string BytesDifference(const char* what, const std::vector<uint8_t>& got,
                            const std::vector<uint8_t>& want) {
    if (got == want) return {};
    if (got.size() != want.size())
        return std::string(what) + ": " + std::to_string(got.size()) + " bytes, not " +
               std::to_string(want.size());
    size_t i = 0;
    while (got[i] == want[i])
        ++i;
    return std::string(what) + " at byte " + std::to_string(i) + ": " + std::to_string(got[i]) +
           ", not " + std::to_string(want[i]);
}

} // namespace

std::string MutedMasterDifference(const MutedMaster& got, const MutedMaster& want) {
    if (got.masterOn != want.masterOn) return "the device's own on state";
    if (got.stepOn != want.stepOn) return "the step's own end";
    if (!(got.origin == want.origin)) return "the device it muted";
    if (got.marks != want.marks) return "the presets its step marks";
    if (!(got.course == want.course)) return "its step's course";
    if (!(got.step == want.step)) return "its step";
    if (got.owed != want.owed) return "the word its device is owed";
    return {};
}

std::string NoteDifference(const BacklogNote& got, const BacklogNote& want) {
    if (got.cut != want.cut) return "the cut transfer's kind";
    if (got.scene != want.scene || got.fromModel != want.fromModel) return "the scene";
    if (got.step != want.step || got.channel != want.channel) return "the cut step of the window";
    if (got.current != want.current) return "whether the current preset goes whole";
    if (got.edits != want.edits) return "whether the current preset has the user's edits";
    if (got.master != want.master) return "whether the cut transfer writes the window's master";
    if (got.editMask != want.editMask) return "the fields of the user's edits";
    if (got.recordMasks != want.recordMasks) return "the fields of the records the user changed";
    if (!(got.course == want.course)) return "the cut step's course";
    if (got.storedSlots != want.storedSlots) return "the stored presets";
    if (got.records != want.records) return "the records the device lacks";
    if (got.muted.size() != want.muted.size()) return "the number of muted masters";
    for (size_t i = 0; i < want.muted.size(); ++i)
        if (std::string d = MutedMasterDifference(got.muted[i], want.muted[i]); !d.empty())
            return "muted master " + std::to_string(i) + ": " + d;
    if (std::string d = BytesDifference("the image", got.image, want.image); !d.empty()) return d;
    for (size_t n = 0; n < want.presets.size(); ++n)
        if (std::string d = BytesDifference("a stored preset", got.presets[n], want.presets[n]);
            !d.empty())
            return d + " (" + std::to_string(n + 1) + ")";
    if (got.storedNames != want.storedNames) return "the stored presets' names";
    for (const auto& [record, b] : want.recordBytes) {
        const auto at = got.recordBytes.find(record);
        if (at == got.recordBytes.end()) return "record " + std::to_string(record) + " missing";
        if (std::string d = BytesDifference("record", at->second, b); !d.empty())
            return d + " (" + std::to_string(record) + ")";
    }
    if (got.recordBytes.size() != want.recordBytes.size()) return "another number of records";
    if (!(got.origin == want.origin)) return "the origin";
    if (got.held.size() != want.held.size()) return "the number of sets held";
    for (size_t i = 0; i < want.held.size(); ++i)
        if (std::string d = NoteDifference(got.held[i], want.held[i]); !d.empty())
            return "held set " + std::to_string(i) + ": " + d;
    if (got.givenUp != want.givenUp) return "the steps given up";
    return {};
}

namespace {

void WriteStepName(Writer& w, const StepName& s) {
    w.U8(static_cast<unsigned>(s.kind));
    w.U8(static_cast<unsigned>(s.scene));
    w.U8(static_cast<unsigned>(s.window));
    w.U8(static_cast<unsigned>(s.channel));
}

bool ReadStepName(Reader& r, StepName& s) {
    unsigned kind = 0, scene = 0, window = 0, channel = 0;
    if (!r.U8(kind) || !r.U8(scene) || !r.U8(window) || !r.U8(channel)) return false;
    s.kind = static_cast<TransferKind>(kind);
    s.scene = static_cast<int>(scene);
    s.window = static_cast<WindowStep>(window);
    s.channel = static_cast<int>(channel);
    return true;
}

void WritePrint(Writer& w, const ViewPrint& p) {
    w.U32(p.known);
    for (int r = 0; r < kViewRegions; ++r)
        if (p.known & (1u << r)) w.U64(p.hash[static_cast<size_t>(r)]);
}

bool ReadPrint(Reader& r, ViewPrint& p) {
    if (!r.U32(p.known) || p.known >= 1u << kViewRegions) return false;
    for (int region = 0; region < kViewRegions; ++region)
        if ((p.known & (1u << region)) && !r.U64(p.hash[static_cast<size_t>(region)])) return false;
    return true;
}

void WriteCourse(Writer& w, const StepCourse& c) {
    // A course beyond the format's bounds is not known (the program draws none such).
    const bool fits = c.changes.size() <= kMostCourseSteps &&
                      std::all_of(c.changes.begin(), c.changes.end(), [](const auto& step) {
                          return !step.empty() && step.size() <= kMostStepChanges;
                      });
    if (!fits || !c.Known()) {
        w.U32(0);
        w.U16(0);
        return;
    }
    w.U32(c.start.known);
    for (int r = 0; r < kViewRegions; ++r)
        if (c.start.known & (1u << r)) w.U64(c.start.hash[static_cast<size_t>(r)]);
    w.U16(static_cast<unsigned>(c.changes.size()));
    for (const std::vector<ViewChange>& step : c.changes) {
        w.U8(static_cast<unsigned>(step.size()));
        for (const ViewChange& change : step) {
            w.U8(change.region);
            w.U8(change.known ? 1 : 0);
            if (change.known) w.U64(change.hash);
        }
    }
}

bool ReadCourse(Reader& r, StepCourse& c) {
    uint32_t known = 0;
    unsigned steps = 0;
    if (!r.U32(known) || known >= 1u << kViewRegions) return false;
    c.start.known = known;
    for (int region = 0; region < kViewRegions; ++region)
        if ((known & (1u << region)) && !r.U64(c.start.hash[static_cast<size_t>(region)]))
            return false;
    if (!r.U16(steps) || steps > kMostCourseSteps || (known == 0 && steps != 0)) return false;
    for (unsigned i = 0; i < steps; ++i) {
        unsigned count = 0;
        if (!r.U8(count) || count == 0 || count > kMostStepChanges) return false;
        std::vector<ViewChange> step;
        for (unsigned k = 0; k < count; ++k) {
            ViewChange change;
            unsigned region = 0, on = 0;
            if (!r.U8(region) || region >= kViewRegions || !r.U8(on) || on > 1) return false;
            change.region = static_cast<uint8_t>(region);
            change.known = on != 0;
            if (change.known && !r.U64(change.hash)) return false;
            step.push_back(change);
        }
        c.changes.push_back(std::move(step));
    }
    return true;
}

void WriteMask(Writer& w, const std::vector<uint8_t>& mask) {
    w.U16(static_cast<unsigned>(mask.size()));
    w.Bytes(mask);
}

bool ReadMask(Reader& r, std::vector<uint8_t>& mask, size_t size) {
    unsigned n = 0;
    return r.U16(n) && (n == 0 || n == size) && r.Bytes(mask, n);
}

} // namespace

std::string EncodeBacklogNote(const BacklogNote& note) {
    std::string out(kMagics[kLayout - 1], kMagicSize);
    Writer w(out);
    w.U8(static_cast<unsigned>(note.cut));
    w.U8(static_cast<unsigned>(note.scene));
    w.U8(note.fromModel ? 1 : 0);
    w.U8(note.current ? 1 : 0);
    w.U8(note.storedSlots);
    w.U8(0xFF); // the one master of the earlier layouts
    w.U8(static_cast<unsigned>(note.records.size()));
    for (int r : note.records)
        w.U8(static_cast<unsigned>(r));
    w.U16(static_cast<unsigned>(note.image.size()));
    w.Bytes(note.image);
    for (int n = 1; n <= kStoredPresetCount; ++n)
        if (note.storedSlots & (1u << n)) w.Bytes(note.presets[static_cast<size_t>(n - 1)]);
    w.U8(static_cast<unsigned>(note.recordBytes.size()));
    for (const auto& [record, bytes] : note.recordBytes) {
        w.U8(static_cast<unsigned>(record));
        w.U8(static_cast<unsigned>(bytes.size()));
        w.Bytes(bytes);
    }
    // Layout 2.
    w.U8(static_cast<unsigned>(note.storedNames.size()));
    for (const auto& [slot, name] : note.storedNames) {
        w.U8(static_cast<unsigned>(slot));
        w.Bytes(name.data(), name.size());
    }
    WriteOrigin(w, note.origin);
    // Layout 3. The backlog keeps each list within the program's policy, far
    // below what a count's byte says.
    const size_t muted = std::min(note.muted.size(), kMostInAList);
    w.U8(static_cast<unsigned>(muted));
    for (size_t i = 0; i < muted; ++i) {
        const MutedMaster& m = note.muted[i];
        w.U8(m.masterOn < 0 ? kOnNotKnown : static_cast<unsigned>(m.masterOn));
        w.U8(m.marks);
        // The marker as the step began (layouts 3 to 5): a course says more.
        w.U8(0);
        w.U8(0);
        w.U8(0);
        WriteOrigin(w, m.origin);
    }
    // The devices answered about a master not theirs (layouts 3 to 5): none.
    w.U8(0);
    // Layout 4.
    w.U8(static_cast<unsigned>(note.step));
    w.U8(static_cast<unsigned>(note.channel));
    for (size_t i = 0; i < muted; ++i) {
        const MutedMaster& m = note.muted[i];
        w.U8(static_cast<unsigned>(m.stepOn));
        WriteStepName(w, m.step);
        // Whether an earlier version did its step on another device.
        w.U8(m.owed == OwedWord::DoneElsewhere ? 1 : 0);
    }
    const size_t held = std::min(note.held.size(), kMostInAList);
    w.U8(static_cast<unsigned>(held));
    for (size_t i = 0; i < held; ++i) {
        const std::string set = EncodeBacklogNote(note.held[i]);
        w.U32(static_cast<uint32_t>(set.size()));
        out += set;
    }
    // Layout 5.
    w.U8(note.edits ? 1 : 0);
    for (size_t i = 0; i < muted; ++i)
        w.U8(note.muted[i].owed == OwedWord::GivenUp ? 1 : 0);
    const size_t givenUp = std::min(note.givenUp.size(), kMostInAList);
    w.U8(static_cast<unsigned>(givenUp));
    for (size_t i = 0; i < givenUp; ++i) {
        WriteDevice(w, note.givenUp[i].device);
        WriteStepName(w, note.givenUp[i].step);
    }
    // Layout 6.
    w.U8(note.master ? 1 : 0);
    // A held set's start answered (layout 6): no longer kept.
    w.U8(0);
    WriteCourse(w, note.course);
    WriteMask(w, note.editMask);
    w.U8(static_cast<unsigned>(note.recordMasks.size()));
    for (const auto& [record, mask] : note.recordMasks) {
        w.U8(static_cast<unsigned>(record));
        w.U8(static_cast<unsigned>(mask.size()));
        w.Bytes(mask);
    }
    for (size_t i = 0; i < muted; ++i) {
        WriteCourse(w, note.muted[i].course);
        // A start answered and where its step went (layout 6): no longer kept.
        w.U8(0);
        WritePrint(w, ViewPrint{});
    }
    for (size_t i = 0; i < givenUp; ++i)
        WriteCourse(w, note.givenUp[i].course);
    w.U32(BacklogNoteChecksum(out, out.size()));
    return out;
}

bool DecodeBacklogNote(const std::string& bytes, BacklogNote* note) {
    if (bytes.size() < kMagicSize + 4 || bytes.size() > kLongestNote) return false;
    int layout = 0;
    for (int l = 1; l <= kLayout; ++l)
        if (bytes.compare(0, kMagicSize, kMagics[l - 1]) == 0) layout = l;
    if (layout == 0) return false;
    const size_t end = bytes.size() - 4;
    uint32_t stored = 0;
    for (int i = 3; i >= 0; --i)
        stored = stored << 8 | static_cast<uint8_t>(bytes[end + static_cast<size_t>(i)]);
    if (stored != BacklogNoteChecksum(bytes, end)) return false;

    Reader r(bytes, end);
    BacklogNote n;
    unsigned cut = 0, scene = 0, fromModel = 0, current = 0, slots = 0, master = 0, count = 0;
    if (!r.U8(cut) || !r.U8(scene) || !r.U8(fromModel) || !r.U8(current) || !r.U8(slots) ||
        !r.U8(master) || !r.U8(count))
        return false;
    if (cut > static_cast<unsigned>(TransferKind::Recall) || scene > kStoredPresetCount ||
        fromModel > 1 || current > 1 || (slots & 1u) != 0 ||
        slots >= 1u << (kStoredPresetCount + 1) || (master > 1 && master != 0xFF) ||
        (layout >= 3 && master != 0xFF))
        return false;
    n.cut = static_cast<TransferKind>(cut);
    n.scene = static_cast<int>(scene);
    n.fromModel = fromModel != 0;
    n.current = current != 0;
    n.storedSlots = static_cast<uint8_t>(slots);
    for (unsigned i = 0; i < count; ++i) {
        unsigned record = 0;
        if (!r.U8(record)) return false;
        n.records.push_back(static_cast<int>(record));
    }
    unsigned imageSize = 0;
    if (!r.U16(imageSize) || (imageSize != 0 && imageSize != kParamBlockSize) ||
        !r.Bytes(n.image, imageSize))
        return false;
    for (int p = 1; p <= kStoredPresetCount; ++p)
        if ((n.storedSlots & (1u << p)) &&
            !r.Bytes(n.presets[static_cast<size_t>(p - 1)], kParamBlockSize))
            return false;
    unsigned kept = 0;
    if (!r.U8(kept)) return false;
    for (unsigned i = 0; i < kept; ++i) {
        unsigned record = 0, size = 0;
        std::vector<uint8_t> b;
        if (!r.U8(record) || !r.U8(size) || size > kLongestRecord || !r.Bytes(b, size) ||
            n.recordBytes.count(static_cast<int>(record)))
            return false;
        n.recordBytes[static_cast<int>(record)] = std::move(b);
    }
    if (layout >= 2) {
        unsigned names = 0;
        if (!r.U8(names) || names > kStoredPresetCount) return false;
        for (unsigned i = 0; i < names; ++i) {
            unsigned slot = 0;
            std::vector<uint8_t> b;
            if (!r.U8(slot) || !IsStoredSlot(static_cast<int>(slot)) ||
                n.storedNames.count(static_cast<int>(slot)) || !r.Bytes(b, kPresetNameSize))
                return false;
            PresetNameBytes& name = n.storedNames[static_cast<int>(slot)];
            std::copy(b.begin(), b.end(), name.begin());
        }
        if (!ReadOrigin(r, n.origin)) return false;
    }
    if (layout >= 3) {
        unsigned muted = 0, answered = 0;
        if (!r.U8(muted)) return false;
        for (unsigned i = 0; i < muted; ++i) {
            MutedMaster m;
            unsigned on = 0, marks = 0, known = 0, begun = 0, preset = 0;
            // A device not known (a note of the first layout) is none a
            // link shows.
            if (!r.U8(on) || (on > 1 && !(layout >= 5 && on == kOnNotKnown)) || !r.U8(marks) ||
                !r.U8(known) || known > 1 || !r.U8(begun) || !r.U8(preset) ||
                !ReadOrigin(r, m.origin))
                return false;
            // The marker as the step began, as the program wrote it: taken,
            // and no longer used (a device is known by its step's course).
            if (begun > 1 || preset > kStoredPresetCount || (!known && (begun | preset)) ||
                (layout >= 6 && (known | begun | preset)))
                return false;
            // Before layout 4 the byte was the window's master as the step
            // began (a file's, loaded before it): the step's own end.
            m.stepOn = static_cast<int>(on);
            m.masterOn = layout >= 4 && on != kOnNotKnown ? static_cast<int>(on) : -1;
            m.marks = static_cast<uint8_t>(marks);
            n.muted.push_back(std::move(m));
        }
        // The devices answered about a master not theirs: taken, and no
        // longer used (the user says which unit a device is).
        if (!r.U8(answered)) return false;
        for (unsigned i = 0; i < answered; ++i) {
            NoteOrigin d;
            if (!ReadDevice(r, d) || d.link == NoteLink::None || !OriginAsWritten(d)) return false;
        }
    } else if (master != 0xFF) {
        // The earlier layouts' one master, muted on the note's own device:
        // the window's, the step's own end; the device's own not known.
        MutedMaster m;
        m.masterOn = -1;
        m.stepOn = static_cast<int>(master);
        m.origin = n.origin;
        m.marks = MarkedPresets(n.cut, n.scene, n.current, n.storedSlots);
        n.muted.push_back(std::move(m));
    }
    if (layout >= 4) {
        unsigned step = 0, channel = 0, held = 0;
        if (!r.U8(step) || !r.U8(channel)) return false;
        n.step = static_cast<WindowStep>(step);
        n.channel = static_cast<int>(channel);
        for (MutedMaster& m : n.muted) {
            unsigned stepOn = 0, elsewhere = 0;
            if (!r.U8(stepOn) || !ReadStepName(r, m.step) || !r.U8(elsewhere) || elsewhere > 1)
                return false;
            m.stepOn = static_cast<int>(stepOn);
            // Done on another device at the user's word, which no version
            // since does: owed as a word at its own device.
            if (elsewhere != 0) m.owed = OwedWord::DoneElsewhere;
        }
        if (!r.U8(held)) return false;
        for (unsigned i = 0; i < held; ++i) {
            uint32_t size = 0;
            std::string set;
            // Each a whole note of the note's own layout, within the bound
            // of one set.
            if (!r.U32(size) || size > kLongestSet || !r.Text(set, size) ||
                set.compare(0, kMagicSize, kMagics[layout - 1]) != 0)
                return false;
            BacklogNote h;
            if (!DecodeBacklogNote(set, &h)) return false;
            n.held.push_back(std::move(h));
        }
    }
    // Before layout 5, the current preset's edits are what the cut step does
    // not write itself.
    n.edits = n.current && !SendsCurrentItself(n.cut, n.step);
    if (layout >= 5) {
        unsigned edits = 0, givenUp = 0;
        if (!r.U8(edits) || edits > 1) return false;
        n.edits = edits != 0;
        for (MutedMaster& m : n.muted) {
            unsigned up = 0;
            if (!r.U8(up) || up > 1) return false;
            // Done elsewhere says why its device keeps what the cut left,
            // whatever was given up after.
            if (up != 0 && m.owed == OwedWord::None) m.owed = OwedWord::GivenUp;
        }
        if (!r.U8(givenUp)) return false;
        for (unsigned i = 0; i < givenUp; ++i) {
            GivenUpStep g;
            if (!ReadDevice(r, g.device) || !ReadStepName(r, g.step)) return false;
            n.givenUp.push_back(std::move(g));
        }
    }
    if (layout >= 6) {
        unsigned master = 0, startAnswered = 0, masks = 0;
        if (!r.U8(master) || master > 1 || !r.U8(startAnswered) || startAnswered > 1 ||
            !ReadCourse(r, n.course) || !ReadMask(r, n.editMask, (kParamBlockSize + 7) / 8) ||
            !r.U8(masks))
            return false;
        n.master = master != 0;
        for (unsigned i = 0; i < masks; ++i) {
            unsigned record = 0, size = 0;
            std::vector<uint8_t> mask;
            if (!r.U8(record) || !r.U8(size) || !r.Bytes(mask, size) ||
                n.recordMasks.count(static_cast<int>(record)))
                return false;
            n.recordMasks[static_cast<int>(record)] = std::move(mask);
        }
        // A start answered and where a step went, taken and no longer used.
        for (MutedMaster& m : n.muted) {
            unsigned answered = 0;
            ViewPrint sentTo;
            if (!ReadCourse(r, m.course) || !r.U8(answered) || answered > 1 ||
                !ReadPrint(r, sentTo) || (sentTo.known != 0 && m.owed != OwedWord::DoneElsewhere))
                return false;
        }
        for (GivenUpStep& g : n.givenUp)
            if (!ReadCourse(r, g.course)) return false;
    }
    if (!r.AtEnd() || !HoldsWhatTheProgramWrites(n)) return false;
    *note = std::move(n);
    return true;
}
