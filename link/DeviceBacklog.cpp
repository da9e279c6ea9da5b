#include "link/DeviceBacklog.h"

#include "link/ChangeEntry.h"
#include "link/CloseWait.h"
#include "link/LinkEngine.h"
#include "link/StepWords.h"
#include "model/DeviceRecords.h"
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

} // namespace

bool CDeviceBacklog::Leftovers::Edits() const {
    return edits || g_UnsentEdits.load() != 0;
}

bool CDeviceBacklog::Leftovers::ToSend() const {
    return Edits() || !records.empty() || cut.current || cut.storedSlots != 0 ||
           cut.kind == TransferKind::SceneStore;
}

CDeviceBacklog::CDeviceBacklog(CLinkEngine& engine, CLinkIdentity& identity, CChangeEntry& entry,
                               CTransferUnderWay& underWay, CPresetTransfers& transfers,
                               CCloseWait& closeWait, const CStepRunners& runners)
    : e_(engine), identity_(identity), entry_(entry), underWay_(underWay), transfers_(transfers),
      closeWait_(closeWait), runners_(runners), heldSets_(engine, underWay),
      // On a writer's thread: the frames a note held go once it is on disk;
      // a note that could not be written is said on the UI thread first.
      keeper_([&engine](uint64_t ticket) { engine.command.Pass(ticket); },
              [&engine] { engine.mainView.Post(WM_NOTE_NOT_KEPT, 0, 0); }),
      diskWait_(engine, keeper_, closeWait) {
    underWay_.Listen([this](uint64_t base, bool fresh,
                            bool readsOnly) { OnTransferBegun(base, fresh, readsOnly); },
                     [this](const TransferWrites& what) {
                         left_.Stamp(identity_.Now());
                         ownSinceTaken_ = true;
                         MergeWrites(left_.cut, what);
                     });
    entry_.Listen([this](const CSendData& frame) { KeepUndelivered(frame); });
    ListenToUnsentEdits(this, [this] { KeepEditsSoon(); });
}

CDeviceBacklog::~CDeviceBacklog() {
    underWay_.Listen({}, {});
    entry_.Listen({});
    ListenToUnsentEdits(this, {});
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

void CDeviceBacklog::KeepUndelivered(const CSendData& p) {
    const uint8_t* frame = p.GetData();
    // Reads, the status request, firmware steps, writes to stored presets
    // and a step's muting are no edits of the window's data.
    if (!frame || !IsDataWrite(p) || frame[6] != 0 || p.MutesMaster() || p.RestoresMaster()) return;
    if (frame[7] == kGroupSystem) {
        NoteRecord(frame[8]);
        return;
    }
    left_.Stamp(identity_.Now());
    ownSinceTaken_ = true;
    left_.edits = true;
    KeepEditsSoon();
}

void CDeviceBacklog::KeepQueued() {
    uint64_t index = e_.command.RemovedCount();
    e_.command.ForEachPacket([&](const CSendData& p) {
        // The transfer's own frames go again with it.
        if (!underWay_.Owns(index++)) KeepUndelivered(p);
    });
    if (const std::optional<TransferProgress> t = underWay_.InFlight()) {
        left_.Stamp(transferOrigin_);
        MergeWrites(left_.cut, t->what);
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
        transferOrigin_ = answer_ && base == answer_->from ? answer_->left.origin : identity_.Now();
        diskWait_.NewTransfer();
    }
    SaveNote();
    // What writes waits for the note just asked for.
    diskWait_.HoldFrom(base, readsOnly);
}

void CDeviceBacklog::OnTransferDelivered() {
    underWay_.OnDelivered();
    // An answer whose transfer the device has taken whole is done.
    if (answer_ && !underWay_.InFlight()) answer_.reset();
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
        // now (a stepping frequency at its value), whichever way the link ended.
        if (pending) (void)e_.model.TakeChangesIntoImage();
        KeepQueued();
    }
    settling_ = false;
    entry_.Close();
    e_.model.ClearChangeFlags();
    // Nothing waits for the disk any more: what the link held is kept below.
    diskWait_.End();
    underWay_.End();
    if (const std::optional<StepHere> here = std::exchange(stepHere_, std::nullopt)) {
        // YES to a step here, which had not begun: nothing of it reached this
        // device. What was left stays as before the answer, and the window
        // holds the cut device's data again, not this one's half read.
        PutInWindow(here->data);
        e_.model.LoadFromCurrentImage(-1);
        if (show_) show_();
        g_UnsentEdits = 0;
    }
    const bool answerReached = !answer_ || e_.command.MayHaveReached(answer_->from);
    // What the queue held is kept above: it goes with the link.
    e_.command.Clear();
    if (!answerReached) {
        // Nothing of the answer reached the device: all is as before it, the
        // note on disk included; a master its frames muted elsewhere is kept.
        std::vector<MutedMaster> muted = answer_->muted;
        for (const MutedMaster& m : underWay_.LeftMuted())
            if (std::find(muted.begin(), muted.end(), m) == muted.end()) muted.push_back(m);
        underWay_.SetLeftMuted(std::move(muted));
        left_ = answer_->left;
        if (answer_->noteBytes) {
            keeper_.HoldAsTaken(*answer_->noteBytes);
            ownSinceTaken_ = false;
        }
        answer_.reset();
        return;
    }
    answer_.reset();
    SaveNote();
}

void CDeviceBacklog::ForgetWhatWasLeft() {
    // The device's data follows whatever an answer sent: it reached the device.
    answer_.reset();
    left_ = Leftovers{};
    g_UnsentEdits = 0;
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
    masterLeft_.reset();
    switchOn_ = -1;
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
    ++linkNumber_;
    editsOnLink_ = true;
    identity_.Begin(place);
    underWay_.OnLinkBegun();
    stateRead_ = false;
    giveBack_ = false;
    giveBackEnding_ = CTransferUnderWay::Ending::DevicesOwn;
    givenBack_.reset();
    switchOn_ = -1;
    masterLeft_.reset();
    givenUpHere_ = false;
    settling_ = left_.ToSend() || !underWay_.LeftMuted().empty();
    entry_.Open();
    // Until the user has answered, the poller sends nothing of the window's
    // own: not its name, and no rename of the data to "Custom".
    if (left_.ToSend()) {
        e_.model.Requests().Ask(SendRequest::Name, false);
        g_RenameMarks.DataAsLoaded();
    }
}

void CDeviceBacklog::SetLinkVersion(const std::string& version) {
    identity_.SetVersion(version);
    // What is left of this device's own stays the one asked about.
    if (!editsOnLink_ || (left_.ToSend() && left_.stamped && identity_.SameDevice(left_.origin)))
        return;
    std::optional<BacklogNote> held = heldSets_.TakeFor(identity_);
    if (!held) return;
    const BacklogNote set = std::move(*held);
    // What is left of another device's goes aside for it, with its data.
    if (left_.ToSend()) HoldForItsDevice();
    left_ = LeftoversOf(set);
    PutInWindow(set);
    e_.model.LoadFromCurrentImage(-1);
    if (show_) show_();
    g_UnsentEdits = 0;
    settling_ = true;
    // Until the user has answered, the poller sends nothing of the window's own.
    e_.model.Requests().Ask(SendRequest::Name, false);
    g_RenameMarks.DataAsLoaded();
    SaveNote();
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
    set.answered.clear();
    set.held.clear();
    set.givenUp.clear();
    left_ = Leftovers{};
    g_UnsentEdits = 0;
    if (!set.IsEmpty()) heldSets_.Hold(std::move(set));
}

void CDeviceBacklog::BeginFirmwareLink() {
    editsOnLink_ = false;
    settling_ = false;
}

bool CDeviceBacklog::DeviceReportsMustWait() const {
    return asking_ || (entry_.IsOpen() && (settling_ || left_.ToSend())) ||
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
    note.records = left_.records;
    note.muted = underWay_.NotGivenBack();
    note.held = heldSets_.Sets();
    note.givenUp = heldSets_.GivenUp();
    if (note.IsEmpty()) return note;
    note.answered = answered_;
    if (t && !left_.ToSend()) {
        // The data the transfer sends, as it began.
        const BacklogNote& data = underWay_.Data();
        note.image = data.image;
        note.presets = data.presets;
        note.storedNames = data.storedNames;
        note.recordBytes = data.recordBytes;
        note.storedSlots = t->what.storedSlots;
        note.origin = transferOrigin_;
        return note;
    }
    note.origin = left_.stamped ? left_.origin : identity_.Now();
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
    // Edits made without a link live in the model only: into the image first.
    if (left_.Edits() && !editsOnLink_) (void)e_.model.WriteAllToImage();
    const BacklogNote note = NoteOfState();
    keeper_.Keep(note.IsEmpty() ? std::nullopt : std::optional(EncodeBacklogNote(note)));
}

void CDeviceBacklog::KeepWithinTheNotesRoom() {
    // One more than the program keeps, or a note of a build that keeps more:
    // the oldest go, each given up with the window's word.
    heldSets_.KeepWithinTheNotesRoom();
    const std::vector<MutedMaster>& left = underWay_.LeftMuted();
    const size_t all = underWay_.NotGivenBack().size();
    if (all > kMostMutedMasters) {
        // The step under way, the newest, is never among them.
        const size_t over = std::min(all - kMostMutedMasters, left.size());
        for (size_t i = 0; i < over; ++i) {
            e_.WarnAfterThisCall(MasterGivenUpText(left[i]));
        }
        underWay_.SetLeftMuted({left.begin() + static_cast<long>(over), left.end()});
    }
    // The device answered longest ago is asked again.
    if (answered_.size() > kMostAnsweredDevices)
        answered_.erase(answered_.begin(),
                        answered_.end() - static_cast<long>(kMostAnsweredDevices));
}

CDeviceBacklog::Leftovers CDeviceBacklog::LeftoversOf(const BacklogNote& note) {
    Leftovers left;
    left.cut = {note.cut,         note.scene, note.fromModel, false,
                note.storedSlots, note.step,  note.channel};
    // What the cut step writes of the current preset is in its kind (a
    // step of the window's own writes the current data too); the user's
    // edits are marked (in a note of an earlier layout, what the step does
    // not write).
    left.cut.current = note.current && (!note.edits || SendsCurrentItself(note.cut, note.step));
    left.edits = note.edits;
    left.records = note.records;
    left.origin = note.origin;
    left.stamped = true;
    return left;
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
            g_DeviceRecords.StoreMasterRecord(bytes.data(), bytes.size());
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
    if (!found.note) return out;
    const BacklogNote& note = *found.note;
    ownSinceTaken_ = false;
    underWay_.SetLeftMuted(note.muted);
    answered_ = note.answered;
    heldSets_.TakeFromNote(note);
    left_ = LeftoversOf(note);
    if (!left_.ToSend()) return out;
    PutInWindow(note);
    if (show) show();
    // What the window's taking of the data marked is no edit of this run.
    g_UnsentEdits = 0;
    out.shown = true;
    return out;
}
