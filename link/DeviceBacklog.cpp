#include "link/DeviceBacklog.h"

#include "link/ChangeEntry.h"
#include "link/CloseWait.h"
#include "link/LinkEngine.h"
#include "link/MasterOwner.h"
#include "link/StepWords.h"
#include "model/DataFields.h"
#include "model/DeviceRecords.h"
#include "model/DeviceRules.h"
#include "model/FrameBuilder.h"
#include "model/Globals.h"
#include "model/PresetModel.h"
#include "model/RenameMarks.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

int RecordOf(SendRequest request) {
    return request == SendRequest::SourcesRecord ? kRecordSources : kRecordPresetName;
}

// The bytes of the current image or of a record that a write frame writes
// (slot 0; none for a stored preset's, a read or a firmware step): where
// they go and the frame's bytes.
struct Written {
    int record = -1; // a system record's number, or -1 for the image
    size_t at = 0;   // in the image
    const uint8_t* bytes = nullptr;
    size_t n = 0;
};
bool WrittenBy(const CSendData& p, Written* w) {
    const uint8_t* f = p.GetData();
    if (!f || p.GetLength() < kFrameOverhead || !IsDataWrite(p) || f[6] != 0) return false;
    const size_t length = GetU16(f + 12);
    if (length + kFrameOverhead > static_cast<size_t>(p.GetLength())) return false;
    w->bytes = f + kFrameHeaderSize;
    w->n = length;
    if (f[7] == kGroupSystem) {
        w->record = f[8];
        return true;
    }
    size_t base = 0, size = 0;
    switch (f[7]) {
    case kGroupMusic:
        if (f[8] >= kMusicInputCount) return false;
        base = kMusicBlockOffset + size_t{kMusicBlockSize} * f[8];
        size = kMusicBlockSize;
        break;
    case kGroupOutput:
        if (f[8] >= kOutputCount) return false;
        base = kOutputBlockOffset + size_t{kOutputBlockSize} * f[8];
        size = kOutputBlockSize;
        break;
    case kGroupMic:
        base = kMicBlockOffset;
        size = kMicBlockSize;
        break;
    case kGroupEffect:
        base = kEffectBlockOffset;
        size = kEffectBlockSize;
        break;
    default:
        return false;
    }
    const bool item = length == kItemSize && (f[9] + 1u) * kItemSize <= size;
    w->at = base + (item ? f[9] * size_t{kItemSize} : 0);
    w->n = std::min(length, item ? size_t{kItemSize} : size);
    return true;
}

} // namespace

bool Leftovers::Edits() const {
    return edits || g_UnsentEdits.load() != 0;
}

bool Leftovers::ToSend() const {
    return Edits() || !records.empty() || cut.current || cut.storedSlots != 0 ||
           cut.kind == TransferKind::SceneStore;
}

bool Leftovers::CutStep() const {
    return (cut.kind != TransferKind::None && cut.kind != TransferKind::Recall) ||
           cut.step != WindowStep::None;
}

Leftovers LeftoversOf(const BacklogNote& note) {
    Leftovers left;
    left.cut = {note.cut,         note.scene, note.fromModel, false,
                note.storedSlots, note.step,  note.channel,   note.master};
    // What the cut step writes of the current preset is in its kind (a
    // step of the window's own writes the current data too); the user's
    // edits are marked (in a note of an earlier layout, what the step does
    // not write).
    left.cut.current = note.current && (!note.edits || SendsCurrentItself(note.cut, note.step));
    left.course = note.course;
    left.edits = note.edits;
    left.records = note.records;
    left.editMask = note.editMask;
    left.recordMasks = note.recordMasks;
    left.fieldsKnown = !(note.edits && note.editMask.empty());
    for (int record : note.records)
        if (!left.recordMasks.count(record))
            left.recordMasks[record].assign((KeptRecordSize(record) + 7) / 8, 0xFF);
    left.origin = note.origin;
    left.stamped = true;
    return left;
}

CDeviceBacklog::CDeviceBacklog(CLinkEngine& engine, CLinkIdentity& identity, CChangeEntry& entry,
                               CTransferUnderWay& underWay, CPresetTransfers& transfers,
                               CCloseWait& closeWait)
    : e_(engine), identity_(identity), entry_(entry), underWay_(underWay), closeWait_(closeWait),
      heldSets_(engine, underWay), editFields_(engine.model),
      // On a writer's thread: the frames a note held go once it is on disk;
      // a note that could not be written is said on the UI thread first.
      keeper_([&engine](uint64_t ticket) { engine.command.Pass(ticket); },
              [&engine] { engine.mainView.Post(WM_NOTE_NOT_KEPT, 0, 0); }),
      diskWait_(engine, keeper_, closeWait),
      settling_(engine, identity, entry, underWay, transfers, closeWait,
                {left_, heldSets_, keeper_, editFields_, *this}),
      unsentEdits_([this] { KeepEditsSoon(); }) {
    {
        DeviceLockGuard lock(g_DeviceLock);
        editFields_.TakeBase();
    }
    underWay_.Listen([this](uint64_t base, bool fresh,
                            bool readsOnly) { OnTransferBegun(base, fresh, readsOnly); },
                     [this](const TransferWrites& what) {
                         left_.Stamp(identity_.Now());
                         ownSinceTaken_ = true;
                         MergeWrites(left_.cut, what);
                     });
    entry_.Listen([this](const CSendData& frame) { KeepUndelivered(frame, false); });
}

CDeviceBacklog::~CDeviceBacklog() {
    underWay_.Listen({}, {});
    entry_.Listen({});
    keeper_.Stop(e_.timings.noteWaitLimit);
}

// ---------------------------------------------------------------------------
// Changes for the device
// ---------------------------------------------------------------------------

void CDeviceBacklog::AskRecord(SendRequest record, bool wanted) {
    const bool open = entry_.IsOpen();
    e_.model.Requests().Ask(record, wanted && open);
    if (wanted && !open) NoteRecord(RecordOf(record));
}

void CDeviceBacklog::AskMaster(MasterRecordKey key, bool wanted) {
    const bool open = entry_.IsOpen();
    e_.model.Requests().AskMaster(key, wanted && open);
    if (wanted && !open) NoteRecord(kRecordMaster);
}

void CDeviceBacklog::NoteRecord(int record) {
    // Commands and names are nothing the window keeps.
    if (!IsLackedRecord(record)) return;
    left_.Stamp(identity_.Now());
    ownSinceTaken_ = true;
    if (std::find(left_.records.begin(), left_.records.end(), record) == left_.records.end())
        left_.records.push_back(record);
    KeepEditsSoon();
}

void CDeviceBacklog::KeepEditsSoon() {
    if (entry_.IsOpen() || editsToKeep_ || !e_.defer) return;
    editsToKeep_ = true;
    e_.defer(e_.timings.editNoteDelay, [this] {
        editsToKeep_ = false;
        if (!entry_.IsOpen()) SaveNote();
    });
}

void CDeviceBacklog::KeepUndelivered(const CSendData& p, bool onLink) {
    // Reads, the status request, firmware steps, writes to stored presets
    // and a step's muting are no edits of the window's data.
    Written w;
    if (!WrittenBy(p, &w) || p.MutesMaster() || p.RestoresMaster()) return;
    if (w.record >= 0) {
        NoteRecord(w.record);
        if (!onLink || !IsLackedRecord(w.record)) return;
        // What the frame changes of the record the device holds, field by
        // field (all of it where the link had not read it).
        DeviceLockGuard lock(g_DeviceLock);
        const std::vector<uint8_t> own = RecordIn(e_.command.View(), w.record);
        const std::vector<uint8_t> sent(w.bytes, w.bytes + w.n);
        std::vector<uint8_t>& mask = left_.recordMasks[w.record];
        if (own.size() == sent.size())
            MarkChangedRecordFields(w.record, own.data(), sent.data(), sent.size(), mask);
        else
            mask.assign((sent.size() + 7) / 8, 0xFF);
        return;
    }
    left_.Stamp(identity_.Now());
    ownSinceTaken_ = true;
    left_.edits = true;
    KeepEditsSoon();
    if (!onLink) return;
    // What the frame changes of the data the device holds, field by field:
    // where the device's byte is not known, the byte counts as changed.
    DeviceLockGuard lock(g_DeviceLock);
    std::vector<uint8_t> before(ParamImage(), ParamImage() + kParamBlockSize);
    std::vector<uint8_t> after = before;
    std::copy(w.bytes, w.bytes + w.n, after.begin() + static_cast<long>(w.at));
    const std::vector<uint8_t> device = DeviceImageAsKnown(e_.command.View(), after.data());
    std::copy_n(device.begin() + static_cast<long>(w.at), w.n,
                before.begin() + static_cast<long>(w.at));
    MarkChangedImageFields(before.data(), after.data(), left_.editMask);
}

void CDeviceBacklog::KeepQueued() {
    uint64_t index = e_.command.RemovedCount();
    e_.command.ForEachPacket([&](const CSendData& p) {
        // The transfer's own frames go again with it.
        if (!underWay_.Owns(index++)) KeepUndelivered(p, true);
    });
    if (const std::optional<TransferProgress> t = underWay_.InFlight()) {
        left_.Stamp(transferOrigin_);
        MergeWrites(left_.cut, t->what);
        // The step's whole course: how far it came is told by the device.
        left_.course = underWay_.Data().course;
    }
}

void CDeviceBacklog::DropQueue() {
    if (editsOnLink_) {
        KeepQueued();
        underWay_.End();
    }
    e_.command.Clear();
}

// ---------------------------------------------------------------------------
// What is left
// ---------------------------------------------------------------------------

void CDeviceBacklog::OnTransferBegun(uint64_t base, bool fresh, bool readsOnly) {
    // A resend keeps the time and device of what it resends.
    if (fresh) {
        transferOrigin_ = settling_.ResentFrom(base).value_or(identity_.Now());
        diskWait_.NewTransfer();
    }
    SaveNote();
    // What writes waits for the note just asked for.
    diskWait_.HoldFrom(base, readsOnly);
}

void CDeviceBacklog::OnTransferDelivered() {
    underWay_.OnDelivered();
    settling_.OnTransferDelivered();
    SaveNote();
}

void CDeviceBacklog::OnLinkClosed() {
    // What the link had not delivered, once per link: a later close finds
    // only what this one left. The poller's marks and asked records are
    // taken and cleared here, in one step, whatever the caller does next.
    if (editsOnLink_) {
        editsOnLink_ = false;
        const bool pending = e_.model.HasPendingChanges();
        if (pending) {
            left_.Stamp(identity_.Now());
            left_.edits = true;
        }
        if (e_.model.Requests().IsMasterAsked()) NoteRecord(kRecordMaster);
        if (e_.model.Requests().IsAsked(SendRequest::SourcesRecord)) NoteRecord(kRecordSources);
        // The values with the marks: what the user chose goes into the image
        // now (a stepping frequency at its value), whichever way the link
        // ended; the fields they change are the user's edits.
        if (pending) {
            DeviceLockGuard lock(g_DeviceLock);
            const std::vector<uint8_t> before(ParamImage(), ParamImage() + kParamBlockSize);
            (void)e_.model.TakeChangesIntoImage();
            MarkChangedImageFields(before.data(), ParamImage(), left_.editMask);
        }
        KeepQueued();
        DeviceLockGuard lock(g_DeviceLock);
        // A record asked of the poller goes as the window holds it, onto what
        // the device holds of it.
        for (int record : {kRecordMaster, kRecordSources}) {
            if (std::find(left_.records.begin(), left_.records.end(), record) ==
                    left_.records.end() ||
                left_.recordMasks.count(record))
                continue;
            const std::vector<uint8_t> window = g_DeviceRecords.Record(record);
            const std::vector<uint8_t> own = RecordIn(e_.command.View(), record);
            if (!window.empty() && own.size() == window.size())
                MarkChangedRecordFields(record, own.data(), window.data(), window.size(),
                                        left_.recordMasks[record]);
        }
        // What the user changes from now on without a link is told from the
        // window's data as it stands (edits made before this link and not
        // yet sent are marked first).
        editFields_.MarkSince(left_);
        editFields_.TakeBase();
    }
    entry_.Close();
    e_.model.ClearChangeFlags();
    // Nothing waits for the disk any more: what the link held is kept below.
    diskWait_.End();
    underWay_.End();
    const bool takenBack = settling_.OnLinkClosed();
    // What the queue held is kept above: it goes with the link.
    e_.command.Clear();
    if (!takenBack) SaveNote();
}

void CDeviceBacklog::ShowInWindow(const BacklogNote& data) {
    PutInWindow(data);
    e_.model.LoadFromCurrentImage(-1);
    if (show_) show_();
    g_UnsentEdits = 0;
}

void CDeviceBacklog::TakeBack(const Leftovers& left, const std::optional<std::string>& noteBytes) {
    left_ = left;
    if (noteBytes) {
        keeper_.HoldAsTaken(*noteBytes);
        ownSinceTaken_ = false;
    }
}

void CDeviceBacklog::ForgetWhatWasLeft() {
    // The device's data follows whatever an answer sent: it reached the device.
    settling_.ForgetTheAnswer();
    left_ = Leftovers{};
    g_UnsentEdits = 0;
    // Nor is the data the user's edits without a link were told from the
    // window's any more: what this link leaves unsent is told by its marks
    // and frames, and the link's end takes the base again. Told from the
    // old base, every field the device's data holds unlike it would count as
    // the user's and go over what the device's own controls changed.
    editFields_.ForgetBase();
    keeper_.LetTakenNoteGo();
    SaveNote();
}

void CDeviceBacklog::ForgetAllForFactoryState() {
    // Nothing of the window's old data may follow the reset to the device:
    // no mark, no request, no rename of edited data.
    g_DeviceSynced = 0;
    e_.model.ClearChangeFlags();
    e_.model.Requests().Ask(SendRequest::Name, false);
    g_RenameMarks.DataAsLoaded();
    left_ = Leftovers{};
    settling_.ForgetForFactoryState();
    g_UnsentEdits = 0;
    keeper_.LetTakenNoteGo();
    SaveNote();
}

// ---------------------------------------------------------------------------
// The next connection
// ---------------------------------------------------------------------------

void CDeviceBacklog::BeginLink(const LinkPlace& place) {
    // What the last link, or the lack of one, left came from there.
    if (left_.ToSend()) left_.Stamp(identity_.Now());
    editsOnLink_ = true;
    identity_.Begin(place);
    underWay_.OnLinkBegun();
    settling_.BeginLink();
    entry_.Open();
    // Until the user has answered, the poller sends nothing of the window's
    // own: not its name, and no rename of the data to "Custom".
    if (left_.ToSend()) {
        e_.model.Requests().Ask(SendRequest::Name, false);
        g_RenameMarks.DataAsLoaded();
    }
}

void CDeviceBacklog::HoldForItsDevice() {
    // Edits made without a link since the data came live in the model only:
    // into the image first. Otherwise the image is the set's as it was
    // kept, byte for byte.
    if (g_UnsentEdits.load() != 0) (void)e_.model.WriteAllToImage();
    // The set is its device's own note: what the note keeps for other
    // devices stays the note's (a reader refuses a set that holds it).
    BacklogNote set = NoteOfState();
    set.muted.clear();
    set.held.clear();
    set.givenUp.clear();
    left_ = Leftovers{};
    g_UnsentEdits = 0;
    if (!set.IsEmpty()) heldSets_.Hold(std::move(set));
}

void CDeviceBacklog::BeginFirmwareLink() {
    editsOnLink_ = false;
    settling_.NothingToSettle();
}

bool CDeviceBacklog::DeviceReportsMustWait() const {
    return settling_.Asking() || (entry_.IsOpen() && (settling_.Settling() || left_.ToSend())) ||
           underWay_.InFlight().has_value();
}

// ---------------------------------------------------------------------------
// Between runs
// ---------------------------------------------------------------------------

void CDeviceBacklog::KeepForNextStart() {
    closeWait_.BeginClosing();
    OnLinkClosed();
    // The program ends once the note is on disk and the keeper has let its
    // place go, within one bound for both.
    const WaitBound bound =
        WaitBound::After(e_.timings.noteWaitLimit, noteClock_, e_.timings.waitSlice);
    keeper_.Flush(bound);
    diskWait_.SayNoteFailure();
    keeper_.Stop(bound);
}

bool CDeviceBacklog::FlushNote() {
    return keeper_.Flush(e_.timings.noteWaitLimit);
}

BacklogNote CDeviceBacklog::NoteOfState() const {
    BacklogNote note;
    const std::optional<TransferProgress> t = underWay_.InFlight();
    TransferWrites cut = left_.cut;
    if (t) MergeWrites(cut, t->what);
    note.cut = cut.kind;
    note.scene = cut.scene;
    note.fromModel = cut.fromModel;
    note.step = cut.step;
    note.channel = cut.channel;
    note.current = cut.current || left_.Edits();
    // The user's edits, also after a cut transfer that writes the current
    // preset itself (a resend names them "Custom", as a link does).
    note.edits = left_.Edits() || (note.current && !SendsCurrentItself(note.cut, note.step));
    note.storedSlots = cut.storedSlots;
    note.master = cut.master;
    note.records = left_.records;
    // Masters given up whose word the window has not shown yet come first,
    // the oldest.
    note.muted = givingUp_;
    const std::vector<MutedMaster> kept = underWay_.NotGivenBack();
    note.muted.insert(note.muted.end(), kept.begin(), kept.end());
    note.held = heldSets_.Sets();
    note.givenUp = heldSets_.GivenUp();
    if (note.IsEmpty()) return note;
    if (note.edits) note.editMask = left_.editMask;
    for (const auto& [record, mask] : left_.recordMasks)
        if (std::find(note.records.begin(), note.records.end(), record) != note.records.end())
            note.recordMasks[record] = mask;
    if (t && !left_.ToSend()) {
        // The data the transfer sends, as it began, and its course.
        const BacklogNote& data = underWay_.Data();
        note.image = data.image;
        note.presets = data.presets;
        note.storedNames = data.storedNames;
        note.recordBytes = data.recordBytes;
        note.storedSlots = t->what.storedSlots;
        note.course = data.course;
        note.origin = transferOrigin_;
        return note;
    }
    // A step under way joined to what was left goes with its course.
    note.course = t ? underWay_.Data().course : left_.course;
    // Nothing left of the window's own (masters, held sets: each keeps its
    // own device) says no origin: a link that writes nothing leaves the note
    // as it was.
    note.origin = left_.stamped ? left_.origin : NoteOrigin{};
    DeviceLockGuard lock(g_DeviceLock);
    TakeWindowData(note, cut);
    return note;
}

void CDeviceBacklog::SaveNote() {
    // The note of an earlier run stays as it was until it is answered, or
    // this run has something of its own to add.
    if (keeper_.HoldsTakenNote() && (ownSinceTaken_ || g_UnsentEdits.load() != 0))
        keeper_.LetTakenNoteGo();
    // A copy without a place takes one as soon as one is free.
    if (!keeper_.Writes() && !keeper_.HoldsTakenNote()) keeper_.ClaimLate();
    if (!keeper_.Writes()) return;
    KeepWithinTheNotesRoom();
    // Edits made without a link live in the model only: their fields
    // marked, and into the image.
    if ((left_.Edits() || !left_.records.empty()) && !editsOnLink_) {
        DeviceLockGuard lock(g_DeviceLock);
        editFields_.MarkSince(left_);
        if (left_.Edits()) (void)e_.model.WriteAllToImage();
    }
    const BacklogNote note = NoteOfState();
    keeper_.Keep(note.IsEmpty() ? std::nullopt : std::optional(EncodeBacklogNote(note)));
}

void CDeviceBacklog::KeepWithinTheNotesRoom() {
    // One more than the program keeps, or a note of a build that keeps more:
    // the oldest go, each given up with the window's word.
    heldSets_.KeepWithinTheNotesRoom();
    GiveUpMastersBeyondTheRoom();
}

void CDeviceBacklog::GiveUpMastersBeyondTheRoom() {
    const std::vector<MutedMaster> left = underWay_.LeftMuted();
    const size_t all = underWay_.NotGivenBack().size();
    if (all <= kMostMutedMasters) return;
    // The step under way, the newest, is never among them.
    const size_t over = std::min(all - kMostMutedMasters, left.size());
    const std::vector<MutedMaster> givenUp(left.begin(), left.begin() + static_cast<long>(over));
    underWay_.SetLeftMuted({left.begin() + static_cast<long>(over), left.end()});
    // Each stays in the note until the window has shown its word: a kill or
    // a close before that leaves it to the next start, which says it.
    givingUp_.insert(givingUp_.end(), givenUp.begin(), givenUp.end());
    for (const MutedMaster& m : givenUp)
        e_.WarnAfterThisCall(MasterGivenUpText(m), [this, m] {
            const auto at = std::find(givingUp_.begin(), givingUp_.end(), m);
            if (at == givingUp_.end()) return;
            givingUp_.erase(at);
            ownSinceTaken_ = true;
            SaveNote();
        });
}

void CDeviceBacklog::PutInWindow(const BacklogNote& note) {
    DeviceLockGuard lock(g_DeviceLock);
    if (note.image.size() == kParamBlockSize)
        std::memcpy(ParamImage(), note.image.data(), kParamBlockSize);
    for (int n = 1; n <= kStoredPresetCount; ++n) {
        const std::vector<uint8_t>& p = note.presets[static_cast<size_t>(n - 1)];
        if ((note.storedSlots & (1u << n)) && p.size() == kParamBlockSize)
            std::memcpy(StoredPreset(n), p.data(), kParamBlockSize);
    }
    for (const auto& [slot, name] : note.storedNames)
        std::copy(name.begin(), name.end(), StoredPreset(slot) + kPresetNameOffset);
    for (const auto& [record, bytes] : note.recordBytes) {
        if (record == kRecordMaster)
            CMasterOwner::Load(CMasterOwner::LoadKey(), bytes.data(), bytes.size());
        else
            g_DeviceRecords.StoreRecord(static_cast<SystemRecord>(record), bytes.data(),
                                        bytes.size());
    }
    g_StateFlags[kFlagDataLocked] = IsAnyOutputLocked();
}

CDeviceBacklog::NoteOfLastRun CDeviceBacklog::TakeNoteOfLastRun(const std::function<void()>& show) {
    NoteOfLastRun out;
    show_ = show;
    // What the window starts with is nothing the device has missed.
    g_UnsentEdits = 0;
    CNoteKeeper::Found found = keeper_.Start();
    out.said = std::move(found.said);
    if (found.note) {
        const BacklogNote& note = *found.note;
        ownSinceTaken_ = false;
        underWay_.SetLeftMuted(note.muted);
        heldSets_.TakeFromNote(note);
        left_ = LeftoversOf(note);
        if (left_.ToSend()) {
            PutInWindow(note);
            if (show) show();
            // What the window's taking of the data marked is no edit of this run.
            g_UnsentEdits = 0;
            out.shown = true;
        }
    }
    // Masters beyond the room (a word of their giving up the window did not
    // show before the last run ended, or a build that keeps more) are given
    // up now, and said.
    GiveUpMastersBeyondTheRoom();
    // What the user changes without a device is told from what the window
    // starts with.
    DeviceLockGuard lock(g_DeviceLock);
    editFields_.TakeBase();
    return out;
}
