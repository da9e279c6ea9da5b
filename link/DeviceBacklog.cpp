#include "link/DeviceBacklog.h"

#include "link/LinkGlobals.h"
#include "link/PresetTransfers.h"
#include "link/CloseWait.h"
#include "link/LinkEngine.h"
#include "model/DeviceRecords.h"
#include "model/DeviceRules.h"
#include "model/FrameBuilder.h"
#include "model/Globals.h"
#include "model/NameField.h"
#include "model/PresetModel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

namespace {

const BiText kTransferIncompleteText{
    "上次的数据传输未完成, 已恢复主音量开关!",
    "The last data transfer did not complete; the master is switched back as it was."};
const BiText kNoteLateText{
    "未完成传输的记录在 %d 秒内没有写入磁盘，传输不等它继续进行。",
    "The note of unfinished work did not reach the disk within %d s: the transfer goes on "
    "without it."};
const BiText kMasterLeftText{
    "上次的数据传输未完成，此设备没有显示该传输，主音量开关保持设备现有的状态。",
    "The last data transfer did not complete. This device does not show it under way: its master "
    "is left as the device has it."};

int RecordOf(SendRequest request) {
    switch (request) {
    case SendRequest::MasterRecord:
        return kRecordMaster;
    case SendRequest::SourcesRecord:
        return kRecordSources;
    case SendRequest::Name:
        break;
    }
    return kRecordPresetName;
}

// The preset a transfer's last marker names (-1: it marks none).
int LastMarkedPreset(const TransferWrites& what) {
    for (int n = kStoredPresetCount; n >= 0; --n)
        if (MarksUnderWay(what, n)) return n;
    return -1;
}

// Records a transfer of this kind carries itself.
bool Carries(const TransferWrites& what, int record) {
    switch (record) {
    case kRecordOutputMapA:
    case kRecordOutputMapB:
        return what.current || what.storedSlots != 0 || what.kind == TransferKind::SceneStore;
    case kRecordMaster:
        // The transfers that mute the outputs send the master back whole.
        return what.kind == TransferKind::WholeDevice || what.kind == TransferKind::PresetLoad;
    case kRecordSources:
        return what.kind == TransferKind::WholeDevice;
    default:
        return false;
    }
}

// The device of this link, its marker read, shows the cut transfer under way.
bool DeviceShowsCut(const TransferWrites& cut) {
    for (int n = 0; n <= kStoredPresetCount; ++n)
        if (MarksUnderWay(cut, n) && g_DeviceRecords.TransferMarkedUnderWay(n)) return true;
    return false;
}

} // namespace

bool CDeviceBacklog::Leftovers::Edits() const {
    return edits || g_UnsentEdits.load() != 0;
}

bool CDeviceBacklog::Leftovers::ToSend() const {
    return Edits() || !records.empty() || cut.current || cut.storedSlots != 0 ||
           cut.kind == TransferKind::SceneStore;
}

CDeviceBacklog::CDeviceBacklog(CLinkEngine& engine, CTransferUnderWay& underWay,
                               CPresetTransfers& transfers, CCloseWait& closeWait)
    : e_(engine), underWay_(underWay), transfers_(transfers), closeWait_(closeWait),
      // On the writer's thread: the frames a note held go once it is on
      // disk (or could not be written); a failure is said on the UI thread.
      keeper_([&engine](uint64_t ticket) { engine.command.Pass(ticket); },
              [&engine] { engine.mainView.Post(WM_NOTE_NOT_KEPT, 0, 0); }) {
    underWay_.Listen([this](uint64_t base, bool fresh) { OnTransferBegun(base, fresh); },
                     [this](const TransferWrites& what) {
                         left_.Stamp(Origin());
                         ownSinceTaken_ = true;
                         MergeWrites(left_.cut, what);
                     });
}

CDeviceBacklog::~CDeviceBacklog() {
    underWay_.Listen({}, {});
    keeper_.Stop(e_.timings.noteWaitLimit);
}

// ---------------------------------------------------------------------------
// Changes for the device
// ---------------------------------------------------------------------------

void CDeviceBacklog::Send(PacketPtr frame) {
    if (!frame) return;
    if (e_.IsConnected()) {
        e_.command.AddPacket(std::move(frame));
        return;
    }
    if (const SendDataPtr packet = ToSendData(std::move(frame))) KeepUndelivered(*packet);
}

void CDeviceBacklog::AskRecord(SendRequest record, bool wanted) {
    const bool connected = e_.IsConnected();
    e_.model.Requests().Ask(record, wanted && connected);
    if (wanted && !connected) NoteRecord(RecordOf(record));
}

void CDeviceBacklog::NoteRecord(int record) {
    // Commands and names are nothing the window keeps.
    if (!IsLackedRecord(record)) return;
    left_.Stamp(Origin());
    ownSinceTaken_ = true;
    if (std::find(left_.records.begin(), left_.records.end(), record) == left_.records.end())
        left_.records.push_back(record);
}

void CDeviceBacklog::KeepUndelivered(const CSendData& p) {
    const uint8_t* frame = p.GetData();
    // Reads, the status request, firmware steps, writes to stored presets
    // and a transfer's muting are no edits of the window's data.
    if (!frame || !IsDataWrite(p) || frame[6] != 0 || p.MutesMaster() || p.RestoresMaster()) return;
    if (frame[7] == kGroupSystem) {
        NoteRecord(frame[8]);
        return;
    }
    left_.Stamp(Origin());
    ownSinceTaken_ = true;
    left_.edits = true;
}

void CDeviceBacklog::KeepQueued() {
    uint64_t index = e_.command.RemovedCount();
    e_.command.ForEachPacket([&](const CSendData& p) {
        const uint64_t at = index++;
        const uint8_t* frame = p.GetData();
        if (p.RestoresMaster() && frame && p.GetLength() > kFrameHeaderSize + kMasterOnByte) {
            // A muting transfer had not given the master back.
            if (left_.masterOn < 0) left_.masterOn = frame[kFrameHeaderSize + kMasterOnByte];
            return;
        }
        // The transfer's own frames go again with it.
        if (underWay_.Owns(at)) return;
        KeepUndelivered(p);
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

NoteOrigin CDeviceBacklog::Origin() const {
    NoteOrigin o;
    o.madeAt = clock_ ? clock_() : static_cast<int64_t>(std::time(nullptr));
    o.link = link_.link;
    o.place = link_.place;
    o.serial = link_.serial;
    o.version = linkVersion_;
    return o;
}

void CDeviceBacklog::OnTransferBegun(uint64_t base, bool fresh) {
    if (fresh) transferOrigin_ = Origin();
    // The note goes to the disk before the first of these frames leaves.
    SaveNote();
    e_.command.HoldFrom(base, keeper_.Asked(), e_.timings.noteGateLimit);
}

void CDeviceBacklog::OnTransferDelivered() {
    underWay_.OnDelivered();
    SaveNote();
}

void CDeviceBacklog::OnLinkClosed() {
    // What the link had not delivered, once per link: a later close finds
    // only what this one left. The poller's marks and asked records are
    // taken and cleared here, in one step, whatever the caller does next.
    if (editsOnLink_) {
        editsOnLink_ = false;
        if (e_.model.HasPendingChanges()) {
            left_.Stamp(Origin());
            left_.edits = true;
        }
        if (e_.model.Requests().IsAsked(SendRequest::MasterRecord)) NoteRecord(kRecordMaster);
        if (e_.model.Requests().IsAsked(SendRequest::SourcesRecord)) NoteRecord(kRecordSources);
        KeepQueued();
        if (left_.masterOn >= 0) {
            // The window shows the master as the user set it, not the transfer's muting.
            DeviceLockGuard lock(g_DeviceLock);
            g_DeviceRecords.SetMasterOn(left_.masterOn);
        }
    }
    e_.model.ClearChangeFlags();
    underWay_.End();
    SaveNote();
}

void CDeviceBacklog::Forget() {
    // A muted master waits for the device's data (RestoreMasterAfterData).
    Leftovers kept;
    if (left_.masterOn >= 0) {
        kept.masterOn = left_.masterOn;
        kept.Stamp(left_.origin);
    }
    left_ = kept;
    g_UnsentEdits = 0;
    keeper_.LetTakenNoteGo();
    SaveNote();
}

void CDeviceBacklog::ForgetAll() {
    // Nothing of the window's old data may follow the reset to the device:
    // no mark, no request, no rename of edited data.
    g_DeviceSynced = 0;
    e_.model.ClearChangeFlags();
    e_.model.Requests().Ask(SendRequest::Name, false);
    g_ParamSentFlag = 0;
    left_ = Leftovers{};
    masterLeft_ = false;
    g_UnsentEdits = 0;
    keeper_.LetTakenNoteGo();
    SaveNote();
}

bool CDeviceBacklog::RestoreMasterAfterData() {
    if (!e_.IsConnected()) return false;
    if (std::exchange(masterLeft_, false)) {
        e_.Say(kMasterLeftText.Pick(), SayCaption::Warning);
        return false;
    }
    if (left_.masterOn < 0) return false;
    {
        DeviceLockGuard lock(g_DeviceLock);
        g_DeviceRecords.SetMasterOn(left_.masterOn);
        e_.command.AddPacket(BuildSystemPacket(kRecordMaster, 0));
    }
    left_.masterOn = -1;
    keeper_.LetTakenNoteGo();
    SaveNote();
    e_.Say(kTransferIncompleteText.Pick(), SayCaption::Warning);
    return true;
}

// ---------------------------------------------------------------------------
// The next connection
// ---------------------------------------------------------------------------

void CDeviceBacklog::BeginLink(const LinkPlace& place) {
    // What the last link, or the lack of one, left came from there.
    if (left_.Any()) left_.Stamp(Origin());
    ++linkNumber_;
    editsOnLink_ = true;
    link_ = place;
    linkVersion_.clear();
    markerRead_ = false;
    // Until the user has answered, the poller sends nothing of the window's
    // own: not its name, and no rename of the data to "Custom".
    if (left_.ToSend()) {
        e_.model.Requests().Ask(SendRequest::Name, false);
        g_ParamSentFlag = 0;
    }
}

bool CDeviceBacklog::HoldsDeviceReports() const {
    return asking_ || (e_.IsConnected() && left_.ToSend()) || underWay_.InFlight().has_value();
}

UnsentQuestion CDeviceBacklog::Question() const {
    const TransferWrites& cut = left_.cut;
    UnsentQuestion q;
    if (cut.kind != TransferKind::Recall) {
        q.cut = cut.kind;
        q.scene = cut.scene;
    }
    q.origin = left_.stamped ? left_.origin : Origin();
    const NoteOrigin& o = q.origin;
    if (o.link != NoteLink::None && link_.link != NoteLink::None) {
        // A USB device's path may change from one plug to the next: its
        // serial number, where both have one, says more.
        const bool bySerial = o.link == NoteLink::Usb && link_.link == NoteLink::Usb &&
                              !o.serial.empty() && !link_.serial.empty();
        q.otherPlace =
            o.link != link_.link || (bySerial ? o.serial != link_.serial : o.place != link_.place);
        q.otherVersion = !o.version.empty() && !linkVersion_.empty() && o.version != linkVersion_;
    }
    return q;
}

void CDeviceBacklog::SendLeftovers(TextFieldErrors* refused) {
    TransferWrites send = left_.cut;
    const bool edits = left_.Edits();
    const int masterOn = left_.masterOn;
    std::vector<int> records = left_.records;
    {
        DeviceLockGuard lock(g_DeviceLock);
        if (edits) {
            // Channel edits made without a link live in the model only; data
            // kept as it was goes as it was kept.
            const TextFieldErrors errors = e_.model.WriteAllToImage();
            if (refused) refused->insert(refused->end(), errors.begin(), errors.end());
        }
        // Edited data is "Custom", as the poller names it when the same edit
        // reaches the device on a link; a transfer that was cut keeps the
        // name it was sending.
        if (edits && (send.kind == TransferKind::None || send.kind == TransferKind::Recall)) {
            (void)StringToField(ParamImage() + kPresetNameOffset, kPresetNameSize, g_CustomName);
            g_AnnouncedName = g_CustomName;
        }
        // The master a cut transfer muted goes back as the user had it, not
        // as a report of the muted device says since.
        if (masterOn >= 0) g_DeviceRecords.SetMasterOn(masterOn);
    }
    left_ = Leftovers{};
    g_UnsentEdits = 0;
    switch (send.kind) {
    case TransferKind::WholeDevice:
        // The current preset's name and number end its part of the load.
        transfers_.SendPresetsToDevice(
            static_cast<uint8_t>(send.storedSlots |
                                 (send.current || edits ? kCurrentPresetBit : 0u)),
            refused);
        break;
    case TransferKind::SceneStore:
        // The settings as they were stored, not the model read back from them.
        transfers_.SendPresetToDevice(send.scene, send.fromModel, refused, false);
        if (send.current || edits) transfers_.SendPresetToDevice(0, false, refused);
        break;
    default:
        // The current preset as a preset load sends it.
        if (send.current || edits || send.kind == TransferKind::PresetLoad) {
            send.kind = TransferKind::PresetLoad;
            transfers_.SendPresetToDevice(0, false, refused);
        }
        break;
    }
    // A master the resend does not give back itself goes as a record.
    if (masterOn >= 0 && std::find(records.begin(), records.end(), kRecordMaster) == records.end())
        records.push_back(kRecordMaster);
    DeviceLockGuard lock(g_DeviceLock);
    for (int record : records)
        if (!Carries(send, record)) e_.command.AddPacket(BuildSystemPacket(record, 0));
}

void CDeviceBacklog::EndUnderWayMark(const TransferWrites& cut) {
    const int preset = LastMarkedPreset(cut);
    if (preset < 0) return;
    // The device's mark of a transfer under way ends as a finished one leaves it.
    DeviceLockGuard lock(g_DeviceLock);
    g_DeviceRecords.SetTransferMarker(0, preset);
    e_.command.AddPacket(BuildSystemPacket(kRecordTransferMarker, 0));
    // A transfer that numbers the current data itself may have left the
    // number of a stored preset it had not finished writing: the data as the
    // cut left it is no stored preset unchanged.
    if (cut.current || (cut.kind == TransferKind::SceneStore && cut.fromModel))
        transfers_.QueueNoStoredPreset();
}

bool CDeviceBacklog::WantsDeviceMarker() const {
    if (closeWait_.IsClosing() || !left_.ToSend()) return false;
    const TransferKind cut = left_.cut.kind;
    return left_.masterOn >= 0 || cut == TransferKind::SceneStore ||
           cut == TransferKind::PresetLoad || cut == TransferKind::WholeDevice;
}

CDeviceBacklog::Settled CDeviceBacklog::Settle(TextFieldErrors* refused) {
    if (closeWait_.IsClosing()) return Settled::Wait;
    if (!left_.ToSend()) return Settled::Go;
    // The user decides before the device's data replaces the window's.
    const unsigned link = linkNumber_;
    asking_ = true;
    const QuestionAnswer answer =
        e_.host ? e_.host->AskToSendUnsentChanges(Question()) : QuestionAnswer::No;
    asking_ = false;
    // The link went while the user decided (another may have come).
    if (!e_.IsConnected() || link != linkNumber_ || closeWait_.IsClosing()) return Settled::Wait;
    // No answer decides nothing: the next connection asks again.
    if (answer == QuestionAnswer::None) return Settled::PutOff;
    keeper_.LetTakenNoteGo();
    if (answer == QuestionAnswer::Yes) {
        SendLeftovers(refused); // the reads that follow bring them back
        SaveNote();
    } else if (markerRead_ && DeviceShowsCut(left_.cut)) {
        EndUnderWayMark(left_.cut);
        Forget();
    } else {
        // Perhaps another device (they share a factory address), or the cut
        // came where no marker shows it: its master is its own.
        if (left_.masterOn >= 0) masterLeft_ = true;
        left_.masterOn = -1;
        Forget();
    }
    return Settled::Go;
}

// ---------------------------------------------------------------------------
// Between runs
// ---------------------------------------------------------------------------

void CDeviceBacklog::KeepForNextStart() {
    closeWait_.BeginClosing();
    OnLinkClosed();
    // The program ends once the note is on disk, within a bound.
    WaitForNote();
    SayNoteFailure();
}

bool CDeviceBacklog::WaitForNote() {
    return keeper_.Flush(e_.timings.noteWaitLimit);
}

BacklogNote CDeviceBacklog::NoteOfState() {
    BacklogNote note;
    const std::optional<TransferProgress> t = underWay_.InFlight();
    TransferWrites cut = left_.cut;
    if (t) MergeWrites(cut, t->what);
    note.cut = cut.kind;
    note.scene = cut.scene;
    note.fromModel = cut.fromModel;
    note.current = cut.current || left_.Edits();
    note.storedSlots = cut.storedSlots;
    note.records = left_.records;
    note.masterOn = left_.masterOn >= 0 ? left_.masterOn : underWay_.MutedMaster();
    if (note.IsEmpty()) return note;
    if (t && !left_.Any()) {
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
    note.origin = left_.stamped ? left_.origin : Origin();
    // Edits made without a link live in the model only.
    if (left_.Edits() && !e_.IsConnected()) (void)e_.model.WriteAllToImage();
    DeviceLockGuard lock(g_DeviceLock);
    TakeWindowData(note, cut);
    return note;
}

void CDeviceBacklog::SaveNote() {
    // The note of an earlier run stays as it was until it is answered, or
    // this run has something of its own to add.
    if (keeper_.HoldsTakenNote() && (ownSinceTaken_ || g_UnsentEdits.load() != 0))
        keeper_.LetTakenNoteGo();
    if (!keeper_.Writes()) return;
    const BacklogNote note = NoteOfState();
    keeper_.Keep(note.IsEmpty() ? std::nullopt : std::optional(EncodeBacklogNote(note)));
}

void CDeviceBacklog::SayNoteFailure(bool late) {
    std::string why;
    if (!late) {
        why = keeper_.TakeFailure();
    } else if (!std::exchange(lateSaid_, true)) {
        char text[200];
        std::snprintf(text, sizeof text, kNoteLateText.Pick(),
                      (e_.timings.noteGateLimit + 999) / 1000);
        why = text;
        std::fprintf(stderr, "lumara: %s\n", text);
    }
    ISessionHost* host = e_.host;
    if (why.empty() || !host) return;
    // Never a box in the middle of a transfer: it is shown once this call is through.
    if (e_.defer)
        e_.defer(0, [host, why] { host->Say(why.c_str(), SayCaption::Warning, SayClose::ByUser); });
    else
        host->Say(why.c_str(), SayCaption::Warning, SayClose::ByUser);
}

CDeviceBacklog::NoteOfLastRun CDeviceBacklog::TakeNoteOfLastRun(const std::function<void()>& show) {
    NoteOfLastRun out;
    // What the window starts with is nothing the device has missed.
    g_UnsentEdits = 0;
    CNoteKeeper::Found found = keeper_.Start();
    out.said = std::move(found.said);
    if (!found.note) return out;
    const BacklogNote& note = *found.note;
    ownSinceTaken_ = false;
    left_.cut = {note.cut, note.scene, note.fromModel, false, note.storedSlots};
    // What the transfer writes of the current preset is in its kind.
    left_.cut.current = note.current && note.cut != TransferKind::None &&
                        note.cut != TransferKind::Recall && note.cut != TransferKind::SceneStore;
    left_.edits = note.current && !left_.cut.current;
    left_.records = note.records;
    left_.masterOn = note.masterOn;
    left_.origin = note.origin;
    left_.stamped = true;
    if (!left_.ToSend()) return out;
    {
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
        for (const auto& [record, bytes] : note.recordBytes)
            g_DeviceRecords.StoreRecord(record, bytes.data(), bytes.size());
        if (note.masterOn >= 0) g_DeviceRecords.SetMasterOn(note.masterOn);
        g_StateFlags[kFlagDataLocked] = IsAnyOutputLocked();
    }
    if (show) show();
    // What the window's taking of the data marked is no edit of this run.
    g_UnsentEdits = 0;
    out.shown = true;
    return out;
}
