#include "link/DeviceBacklog.h"

#include "link/LinkGlobals.h"
#include "link/PresetTransfers.h"
#include "link/RecordSenders.h"
#include "model/DeviceRecords.h"
#include "model/FrameBuilder.h"
#include "model/Globals.h"
#include "model/NameField.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

namespace {

const BiText kTransferIncompleteText{
    "上次的数据传输未完成, 已恢复主音量开关!",
    "The last data transfer did not complete; the master is switched back as it was."};

// The records the window keeps that a closing link or a change without one
// may leave undelivered.
bool IsKeptRecord(int record) {
    switch (record) {
    case kRecordSources:
    case kRecordMaster:
    case kRecordOutputMapA:
    case kRecordOutputMapB:
    case kRecordSourceSetup:
    case kRecordDeviceKept:
    case kRecordPageTable:
        return true;
    default:
        return false; // commands and names: nothing the window keeps
    }
}

void AddRecord(std::vector<int>& records, int record) {
    if (IsKeptRecord(record) && std::find(records.begin(), records.end(), record) == records.end())
        records.push_back(record);
}

// The kinds of transfer in the order of what they write: a merge keeps the larger.
int Rank(TransferKind kind) {
    switch (kind) {
    case TransferKind::WholeDevice:
        return 4;
    case TransferKind::SceneStore:
        return 3;
    case TransferKind::PresetLoad:
        return 2;
    case TransferKind::Recall:
        return 1;
    case TransferKind::None:
        break;
    }
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------
// On the open link
// ---------------------------------------------------------------------------

int CDeviceBacklog::QueuedWrites() const {
    int writes = 0;
    e_.command.ForEachPacket([&](const CSendData& p) { writes += IsDataWrite(p) ? 1 : 0; });
    return writes;
}

std::vector<SendRequest> CDeviceBacklog::AskedRecords() const {
    std::vector<SendRequest> asked;
    for (SendRequest r : {SendRequest::MasterRecord, SendRequest::SourcesRecord, SendRequest::Name})
        if (e_.model.Requests().IsAsked(r)) asked.push_back(r);
    return asked;
}

std::optional<TransferProgress> CDeviceBacklog::InFlight() const {
    if (!running_) return std::nullopt;
    const uint64_t removed = e_.command.RemovedCount();
    TransferProgress p;
    p.what = running_->what;
    p.frames = static_cast<int>(running_->goal - running_->base);
    p.answered = static_cast<int>(std::min(running_->goal, std::max(removed, running_->base)) -
                                  running_->base);
    return p;
}

bool CDeviceBacklog::IsEmpty() const {
    // A transfer is under way until its last frame is answered, its reads too.
    const bool transfer =
        (running_ && e_.command.RemovedCount() < running_->goal) || transfers_.FramesToCome() > 0;
    return !transfer && QueuedWrites() == 0 && !e_.model.Requests().AnyAsked() &&
           !e_.model.IsRenamePending() && !e_.model.HasPendingChanges();
}

int CDeviceBacklog::FramesLeft() const {
    const uint64_t removed = e_.command.RemovedCount();
    const uint64_t lastWrite =
        e_.command.RemovedCountAfterLast([](const CSendData& p) { return IsDataWrite(p); });
    long long frames = static_cast<long long>(lastWrite - removed);
    if (running_ && running_->goal > removed)
        frames = std::max<long long>(frames, static_cast<long long>(running_->goal - removed));
    frames += transfers_.FramesToCome();
    for (const PendingChange& c : e_.model.PendingChanges())
        frames += c.sends;
    frames += static_cast<long long>(AskedRecords().size());
    if (e_.model.IsRenamePending()) frames += 2; // the rename, then the name once more
    return static_cast<int>(std::min<long long>(frames, 1 << 20));
}

// ---------------------------------------------------------------------------
// Transfers
// ---------------------------------------------------------------------------

void CDeviceBacklog::Merge(TransferWrites& into, const TransferWrites& add) {
    if (Rank(add.kind) >= Rank(into.kind)) {
        into.kind = add.kind;
        into.scene = add.scene;
        into.fromModel = add.fromModel;
    }
    into.current = into.current || add.current;
    into.storedSlots = static_cast<uint8_t>(into.storedSlots | add.storedSlots);
}

void CDeviceBacklog::TakeData(BacklogNote& note) {
    note.image.assign(g_ParamImage, g_ParamImage + kParamBlockSize);
    for (int n = 1; n <= kStoredPresetCount; ++n)
        if (note.storedSlots & (1u << n))
            note.presets[static_cast<size_t>(n - 1)].assign(g_PcPresets[n - 1],
                                                            g_PcPresets[n - 1] + kParamBlockSize);
    for (int record : kNoteRecords) {
        size_t size = 0;
        if (!g_DeviceRecords.Record(record, &size)) continue;
        std::vector<uint8_t> bytes(size);
        g_DeviceRecords.CopyRecord(record, bytes.data(), size);
        note.recordBytes[record] = std::move(bytes);
    }
}

void CDeviceBacklog::BeginTransfer(const TransferWrites& what, uint64_t base, int masterOn) {
    if (closing_) return;
    DeviceLockGuard lock(g_DeviceLock);
    const uint64_t goal = e_.command.RemovedCount() + static_cast<uint64_t>(e_.command.GetCount());
    if (goal <= base) return; // nothing was queued
    e_.command.SetAnsweredMessageOfLast(WM_TRANSFER_DELIVERED);
    // One answered whole, whose message is still on its way, is over.
    if (running_ && e_.command.RemovedCount() >= running_->goal) running_.reset();
    if (running_) {
        // A second transfer behind the first (or the writes behind their
        // reads): the two end together.
        Merge(running_->what, what);
        running_->goal = goal;
        if (running_->masterOn < 0) running_->masterOn = masterOn;
    } else {
        running_ = Running{what, base, goal, masterOn, {}};
    }
    BacklogNote& data = running_->data;
    data.storedSlots = running_->what.storedSlots;
    TakeData(data);
    if (masterOn >= 0) {
        // The master's own state, not the transfer's muting.
        const auto at = data.recordBytes.find(kRecordMaster);
        if (at != data.recordBytes.end() && at->second.size() > kMasterOnByte)
            at->second[kMasterOnByte] = static_cast<uint8_t>(running_->masterOn);
    }
}

void CDeviceBacklog::OnTransferDelivered() {
    if (!running_ || e_.command.RemovedCount() < running_->goal) return;
    running_.reset();
    SaveNote();
}

void CDeviceBacklog::NoteTransferWithoutLink(const TransferWrites& what) {
    Merge(left_.cut, what);
}

// ---------------------------------------------------------------------------
// What is left
// ---------------------------------------------------------------------------

bool CDeviceBacklog::CurrentEdits() const {
    return left_.edits || g_UnsentEdits.load() != 0;
}

bool CDeviceBacklog::HasChangesToSend() const {
    const TransferWrites& cut = left_.cut;
    return CurrentEdits() || !left_.records.empty() || cut.current || cut.storedSlots != 0 ||
           cut.kind == TransferKind::SceneStore;
}

bool CDeviceBacklog::HasLeftovers() const {
    return HasChangesToSend() || left_.masterOn >= 0;
}

void CDeviceBacklog::NoteRecord(int record) {
    AddRecord(left_.records, record);
}

void CDeviceBacklog::NoteWhatTheLinkLeft() {
    // Once per link: a later close finds only what this one left.
    if (!editsOnLink_) return;
    editsOnLink_ = false;
    if (e_.model.HasPendingChanges()) left_.edits = true;
    if (e_.model.Requests().IsAsked(SendRequest::MasterRecord)) NoteRecord(kRecordMaster);
    if (e_.model.Requests().IsAsked(SendRequest::SourcesRecord)) NoteRecord(kRecordSources);
    // A transfer cut short: what it writes goes again, whole.
    const uint64_t removed = e_.command.RemovedCount();
    const bool cut = running_ && removed < running_->goal;
    if (cut) Merge(left_.cut, running_->what);
    uint64_t index = removed;
    e_.command.ForEachPacket([&](const CSendData& p) {
        const uint64_t at = index++;
        const uint8_t* frame = p.GetData();
        if (p.RestoresMaster() && frame && p.GetLength() > kFrameHeaderSize + kMasterOnByte) {
            // A muting transfer had not given the master back.
            if (left_.masterOn < 0) left_.masterOn = frame[kFrameHeaderSize + kMasterOnByte];
            return;
        }
        // The transfer's own frames go again with it.
        if (cut && at >= running_->base && at < running_->goal) return;
        // Reads, the status request, firmware steps, writes to stored presets
        // and a transfer's muting are no edits of the window's data.
        if (!IsDataWrite(p) || frame[6] != 0 || p.MutesMaster()) return;
        if (frame[7] == kGroupSystem)
            NoteRecord(frame[8]);
        else
            left_.edits = true;
    });
    running_.reset();
    if (left_.masterOn >= 0) {
        // The window shows the master as the user set it, not the transfer's muting.
        DeviceLockGuard lock(g_DeviceLock);
        g_DeviceRecords.SetMasterOn(left_.masterOn);
    }
    if (HasLeftovers()) SaveNote();
}

void CDeviceBacklog::Forget() {
    const bool had = HasChangesToSend();
    const int masterOn = left_.masterOn;
    left_ = Leftovers{};
    left_.masterOn = masterOn;
    g_UnsentEdits = 0;
    if (had) SaveNote();
}

void CDeviceBacklog::ForgetAll() {
    left_ = Leftovers{};
    g_UnsentEdits = 0;
    SaveNote();
}

bool CDeviceBacklog::RestoreMasterAfterData() {
    if (left_.masterOn < 0 || !e_.IsConnected()) return false;
    {
        DeviceLockGuard lock(g_DeviceLock);
        g_DeviceRecords.SetMasterOn(left_.masterOn);
        e_.command.AddPacket(BuildSystemPacket(kRecordMaster, 0));
    }
    left_.masterOn = -1;
    SaveNote();
    e_.Say(kTransferIncompleteText.Pick(), SayCaption::Warning);
    return true;
}

// ---------------------------------------------------------------------------
// The next connection
// ---------------------------------------------------------------------------

void CDeviceBacklog::BeginLink() {
    ++linkNumber_;
    editsOnLink_ = true;
    // Until the user has answered, the poller sends nothing of the window's
    // own: not its name, and no rename of the data to "Custom".
    if (HasChangesToSend()) {
        e_.model.Requests().Ask(SendRequest::Name, false);
        g_ParamSentFlag = 0;
    }
}

UnsentQuestion CDeviceBacklog::Question() const {
    const TransferWrites& cut = left_.cut;
    UnsentQuestion q;
    if (cut.kind != TransferKind::Recall) {
        q.cut = cut.kind;
        q.scene = cut.scene;
    }
    return q;
}

bool CDeviceBacklog::Carries(const TransferWrites& what, int record) {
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

void CDeviceBacklog::SendLeftovers(TextFieldErrors* refused) {
    TransferWrites send = left_.cut;
    const bool edits = CurrentEdits();
    {
        DeviceLockGuard lock(g_DeviceLock);
        // Channel edits made without a link live in the model only.
        const TextFieldErrors errors = e_.model.WriteAllToImage();
        if (refused) refused->insert(refused->end(), errors.begin(), errors.end());
        // Edited data is "Custom", as the poller names it when the same edit
        // reaches the device on a link; a transfer that was cut keeps the
        // name it was sending.
        if (edits && (send.kind == TransferKind::None || send.kind == TransferKind::Recall)) {
            (void)StringToField(g_ParamImage + kPresetNameOffset, kPresetNameSize, g_CustomName);
            g_AnnouncedName = g_CustomName;
        }
    }
    std::vector<int> records = left_.records;
    // The muted master goes back with the transfer sent again.
    left_ = Leftovers{};
    g_UnsentEdits = 0;
    switch (send.kind) {
    case TransferKind::WholeDevice: {
        const bool current = send.current || edits;
        transfers_.SendPresetsToDevice(
            static_cast<uint8_t>(send.storedSlots | (current ? kCurrentPresetBit : 0u)), refused);
        // The current preset's name ends the load (the poller's request would
        // come only after the connection's reads).
        if (current) senders_.SendCommand(kRecordPresetName, 0);
        break;
    }
    case TransferKind::SceneStore:
        transfers_.SendPresetToDevice(send.scene, send.fromModel, refused);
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
    for (int record : records)
        if (!Carries(send, record)) senders_.SendCommand(record, 0);
}

bool CDeviceBacklog::Settle(TextFieldErrors* refused) {
    if (closing_) return false;
    if (!HasChangesToSend()) return true;
    // The user decides before the device's data replaces the window's.
    const unsigned link = linkNumber_;
    asking_ = true;
    const bool send = e_.host && e_.host->AskToSendUnsentChanges(Question());
    asking_ = false;
    // The link went while the user decided (another may have come).
    if (!e_.IsConnected() || link != linkNumber_ || closing_) return false;
    if (send)
        SendLeftovers(refused); // the reads that follow bring them back
    else
        Forget();
    return true;
}

// ---------------------------------------------------------------------------
// The end of the program and the next start
// ---------------------------------------------------------------------------

bool CDeviceBacklog::DeliverBeforeClose(const std::function<void()>& pump,
                                        const std::function<bool()>& endNow) {
    closing_ = true;
    // A firmware update cannot finish within a close; without a link nothing goes out.
    if (!e_.IsConnected() || !e_.worker.HasWorker() || g_StateFlags[kFlagFirmwareMode].load())
        return false;
    const auto start = std::chrono::steady_clock::now();
    const long long bound =
        std::min<long long>(e_.timings.closeWaitLimit,
                            2LL * FramesLeft() * e_.worker.PaceMs() + e_.timings.closeWaitMargin);
    const auto deadline = start + std::chrono::milliseconds(bound);
    // Between the poller's taking a change and queueing its frame the
    // backlog looks empty for a moment: it must look so twice.
    int emptyLooks = 0;
    for (;;) {
        emptyLooks = IsEmpty() ? emptyLooks + 1 : 0;
        if (emptyLooks >= 2) return true;
        // A lost link ends as it always has; so does a device that stopped answering.
        if (e_.worker.LinkLostReports() != 0 || g_DeviceAbnormal.load() || !e_.IsConnected() ||
            (endNow && endNow()) || std::chrono::steady_clock::now() >= deadline)
            return false;
        // The worker may wait for this thread to take a message it sends.
        e_.relay.Drain();
        if (pump) pump();
        PauseMs(e_.timings.stopPoll);
    }
}

void CDeviceBacklog::KeepForNextStart() {
    closing_ = true;
    transfers_.OnLinkClosed();
    if (e_.IsConnected()) NoteWhatTheLinkLeft();
    running_.reset();
    SaveNote();
}

BacklogNote CDeviceBacklog::NoteOfState() {
    BacklogNote note;
    TransferWrites cut = left_.cut;
    if (running_) Merge(cut, running_->what);
    note.cut = cut.kind;
    note.scene = cut.scene;
    note.fromModel = cut.fromModel;
    note.current = cut.current || CurrentEdits();
    note.storedSlots = cut.storedSlots;
    note.records = left_.records;
    note.masterOn = left_.masterOn >= 0 ? left_.masterOn : running_ ? running_->masterOn : -1;
    if (note.IsEmpty()) return note;
    if (running_ && !HasChangesToSend()) {
        // The data the transfer sends, as it started.
        note.image = running_->data.image;
        note.presets = running_->data.presets;
        note.recordBytes = running_->data.recordBytes;
        note.storedSlots = running_->what.storedSlots;
        return note;
    }
    // Edits made without a link live in the model only.
    if (CurrentEdits() && !e_.IsConnected()) (void)e_.model.WriteAllToImage();
    DeviceLockGuard lock(g_DeviceLock);
    TakeData(note);
    return note;
}

void CDeviceBacklog::SaveNote() {
    // The note of an earlier run is taken before this run writes its own.
    if (!noteRead_) return;
    const BacklogNote note = NoteOfState();
    if (note.IsEmpty()) {
        note_.Remove();
        return;
    }
    std::string why;
    if (!note_.Save(note, &why) && e_.host)
        e_.host->Say(why.c_str(), SayCaption::Warning, SayClose::ByUser);
}

bool CDeviceBacklog::TakeNoteOfLastRun(std::string* why) {
    BacklogNote note;
    noteRead_ = true;
    if (!note_.Load(&note, why)) return false;
    left_.cut = {note.cut, note.scene, note.fromModel, false, note.storedSlots};
    // What the transfer writes of the current preset is in its kind.
    left_.cut.current = note.current && note.cut != TransferKind::None &&
                        note.cut != TransferKind::Recall && note.cut != TransferKind::SceneStore;
    left_.edits = note.current && !left_.cut.current;
    left_.records = note.records;
    left_.masterOn = note.masterOn;
    if (!HasChangesToSend()) return false;
    DeviceLockGuard lock(g_DeviceLock);
    if (note.image.size() == kParamBlockSize)
        std::memcpy(g_ParamImage, note.image.data(), kParamBlockSize);
    for (int n = 1; n <= kStoredPresetCount; ++n) {
        const std::vector<uint8_t>& p = note.presets[static_cast<size_t>(n - 1)];
        if ((note.storedSlots & (1u << n)) && p.size() == kParamBlockSize)
            std::memcpy(g_PcPresets[n - 1], p.data(), kParamBlockSize);
    }
    for (const auto& [record, bytes] : note.recordBytes)
        g_DeviceRecords.StoreRecord(record, bytes.data(), bytes.size());
    if (note.masterOn >= 0) g_DeviceRecords.SetMasterOn(note.masterOn);
    g_StateFlags[kFlagDataLocked] = IsAnyOutputLocked();
    return true;
}
