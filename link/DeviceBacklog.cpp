#include "link/DeviceBacklog.h"

#include "link/LinkGlobals.h"
#include "link/PresetTransfers.h"
#include "link/RecordSenders.h"
#include "model/DeviceRecords.h"
#include "model/DeviceRules.h"
#include "model/FrameBuilder.h"
#include "model/Globals.h"
#include "model/NameField.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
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

// The records the window keeps that a closing link or a change without one
// may leave undelivered (commands and names are nothing the window keeps).
bool IsKeptRecord(int record) {
    return std::find(std::begin(kLackedRecords), std::end(kLackedRecords), record) !=
           std::end(kLackedRecords);
}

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

// The frames a whole-device transfer still queues once its reads are in:
// the muting, the maps, the sources and the master; the current preset with
// its markers, name and number, each stored one with its markers.
int WholeDeviceFrames(uint8_t presets) {
    int frames = 5;
    for (int n = 0; n <= kStoredPresetCount; ++n)
        if (presets & (1u << n)) frames += n == 0 ? 20 : 19;
    return frames;
}

// Whether a transfer marks preset n (0 the current one) under way while it writes it.
bool Marks(const TransferWrites& what, int n) {
    switch (what.kind) {
    case TransferKind::SceneStore:
        return n == what.scene;
    case TransferKind::PresetLoad:
        return n == 0;
    case TransferKind::WholeDevice:
        return n == 0 ? what.current : (what.storedSlots & (1u << n)) != 0;
    case TransferKind::Recall:
    case TransferKind::None:
        break;
    }
    return false;
}

// The preset a whole-device transfer's last marker names.
int LastPresetOf(const TransferWrites& what) {
    for (int n = kStoredPresetCount; n >= 1; --n)
        if (what.storedSlots & (1u << n)) return n;
    return what.current ? 0 : -1;
}

} // namespace

CDeviceBacklog::CDeviceBacklog(CLinkEngine& engine, CPresetTransfers& transfers,
                               CRecordSenders& senders)
    : e_(engine), transfers_(transfers), senders_(senders),
      // On the writer's thread: the frames a note held go once it is on
      // disk (or could not be written); a failure is said on the UI thread.
      keeper_([&engine](uint64_t ticket) { engine.command.Pass(ticket); },
              [&engine] { engine.mainView.Post(WM_NOTE_NOT_KEPT, 0, 0); }) {}

CDeviceBacklog::~CDeviceBacklog() {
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
    if (!IsKeptRecord(record)) return;
    StampOrigin();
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
    StampOrigin();
    ownSinceTaken_ = true;
    left_.edits = true;
}

void CDeviceBacklog::KeepQueued() {
    const Transfer* const t = Open();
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
        if (t && at >= t->base && at < t->goal) return;
        KeepUndelivered(p);
    });
    if (t) {
        StampOrigin();
        Merge(left_.cut, t->what);
    }
}

void CDeviceBacklog::DropQueue() {
    if (editsOnLink_) {
        KeepQueued();
        EndTransfer();
    }
    e_.command.Clear();
}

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

const CDeviceBacklog::Transfer* CDeviceBacklog::Open() const {
    if (!transfer_) return nullptr;
    // Its reads are in and its writes still to come, or a frame of it unanswered.
    if (transfer_->writesToCome || e_.command.RemovedCount() < transfer_->goal) return &*transfer_;
    return nullptr;
}

std::optional<TransferProgress> CDeviceBacklog::InFlight() const {
    const Transfer* const t = Open();
    if (!t) return std::nullopt;
    const uint64_t removed = e_.command.RemovedCount();
    TransferProgress p;
    p.what = t->what;
    p.frames = static_cast<int>(t->goal - t->base);
    p.answered = static_cast<int>(std::min(t->goal, std::max(removed, t->base)) - t->base);
    return p;
}

bool CDeviceBacklog::IsEmpty() const {
    return !Open() && QueuedWrites() == 0 && !e_.model.Requests().AnyAsked() &&
           !e_.model.IsRenamePending() && !e_.model.HasPendingChanges();
}

int CDeviceBacklog::FramesLeft() const {
    const uint64_t removed = e_.command.RemovedCount();
    const uint64_t lastWrite =
        e_.command.RemovedCountAfterLast([](const CSendData& p) { return IsDataWrite(p); });
    long long frames = static_cast<long long>(lastWrite - removed);
    if (const Transfer* t = Open(); t && t->goal > removed)
        frames = std::max<long long>(frames, static_cast<long long>(t->goal - removed));
    frames += FramesToCome();
    for (const PendingChange& c : e_.model.PendingChanges())
        frames += c.sends;
    frames += static_cast<long long>(AskedRecords().size());
    // The name of data that was a stored preset goes after the record saying it is none.
    if (e_.model.Requests().IsAsked(SendRequest::Name) &&
        g_DeviceRecords.CurrentStoredPreset() != 0)
        ++frames;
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

void CDeviceBacklog::TakeData(BacklogNote& note, const TransferWrites& what) {
    note.image.assign(ParamImage(), ParamImage() + kParamBlockSize);
    for (int n = 1; n <= kStoredPresetCount; ++n)
        if (note.storedSlots & (1u << n))
            note.presets[static_cast<size_t>(n - 1)].assign(g_PcPresets[n - 1],
                                                            g_PcPresets[n - 1] + kParamBlockSize);
    // A scene store writes its stored preset's name, not the rest of it.
    note.storedNames.clear();
    if (what.kind == TransferKind::SceneStore && what.scene >= 1 &&
        what.scene <= kStoredPresetCount && !(note.storedSlots & (1u << what.scene))) {
        PresetNameBytes& name = note.storedNames[what.scene];
        const uint8_t* from = g_PcPresets[what.scene - 1] + kPresetNameOffset;
        std::copy(from, from + kPresetNameSize, name.begin());
    }
    note.recordBytes.clear();
    for (int record : kNoteRecords) {
        size_t size = 0;
        if (!g_DeviceRecords.Record(record, &size)) continue;
        std::vector<uint8_t> bytes(size);
        g_DeviceRecords.CopyRecord(record, bytes.data(), size);
        // As the window reads them: a device may report any byte.
        BringKeptRecordIntoRange(record, bytes.data(), size);
        note.recordBytes[record] = std::move(bytes);
    }
}

void CDeviceBacklog::PutHeadsBack(const TailReads& read) {
    for (int n = 1; n <= kStoredPresetCount; ++n) {
        if (!(read.reading & (1u << n))) continue;
        for (int i = 0; i < kMusicInputCount; ++i)
            std::memcpy(MusicInBlock(i, g_PcPresets[n - 1]),
                        read.heads[n].data() + static_cast<size_t>(i) * kFileMusicBytes,
                        kFileMusicBytes);
    }
}

void CDeviceBacklog::BeginTransfer(const TransferWrites& what, uint64_t base, int masterOn,
                                   std::optional<TailReads> tails) {
    const uint64_t goal = e_.command.RemovedCount() + static_cast<uint64_t>(e_.command.GetCount());
    if (goal <= base) return; // nothing was queued
    e_.command.SetAnsweredMessageOfLast(tails ? WM_MUSIC_TAILS_READ : WM_TRANSFER_DELIVERED);
    // One answered whole, whose message is still on its way, is over.
    if (transfer_ && !Open()) transfer_.reset();
    if (transfer_) {
        // A second transfer behind the first, or the writes behind their
        // reads: the two end together, and the master is the first one's.
        Merge(transfer_->what, what);
        transfer_->goal = goal;
        if (transfer_->masterOn < 0) transfer_->masterOn = masterOn;
    } else {
        transfer_ = Transfer{what, base, goal, masterOn, {}, false, 0, {}};
        transfer_->data.origin = Origin();
    }
    Transfer& t = *transfer_;
    t.writesToCome = tails.has_value();
    if (tails) {
        t.presetsToCome = tails->presets;
        t.tails = std::move(tails);
    }
    BacklogNote& data = t.data;
    data.storedSlots = t.what.storedSlots;
    TakeData(data, t.what);
    if (t.masterOn >= 0) {
        // The master's own state, not the transfer's muting.
        const auto at = data.recordBytes.find(kRecordMaster);
        if (at != data.recordBytes.end() && at->second.size() > kMasterOnByte)
            at->second[kMasterOnByte] = static_cast<uint8_t>(t.masterOn);
    }
    // The note goes to the disk before the first of these frames leaves.
    SaveNote();
    e_.command.HoldFrom(base, keeper_.Asked(), e_.timings.noteGateLimit);
}

std::optional<TailReads> CDeviceBacklog::TakeTailReads() {
    if (!transfer_ || !transfer_->tails || !e_.IsConnected()) return std::nullopt;
    std::optional<TailReads> read = std::exchange(transfer_->tails, std::nullopt);
    // The file's bytes over the device's, which the rest of each block keeps.
    DeviceLockGuard lock(g_DeviceLock);
    PutHeadsBack(*read);
    return read;
}

int CDeviceBacklog::FramesToCome() const {
    return transfer_ && transfer_->writesToCome ? WholeDeviceFrames(transfer_->presetsToCome) : 0;
}

int CDeviceBacklog::MasterOnToRestore() const {
    if (const Transfer* t = Open(); t && t->masterOn >= 0) return t->masterOn;
    return g_DeviceRecords.MasterOn();
}

void CDeviceBacklog::OnTransferDelivered() {
    if (transfer_ && !Open()) transfer_.reset();
    SaveNote();
}

void CDeviceBacklog::NoteTransferWithoutLink(const TransferWrites& what) {
    StampOrigin();
    ownSinceTaken_ = true;
    Merge(left_.cut, what);
}

void CDeviceBacklog::EndTransfer() {
    if (!transfer_) return;
    if (transfer_->tails) {
        // Music blocks read only in part get the bytes they were to send back.
        DeviceLockGuard lock(g_DeviceLock);
        PutHeadsBack(*transfer_->tails);
    }
    transfer_.reset();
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

NoteOrigin CDeviceBacklog::Origin() const {
    NoteOrigin o;
    o.madeAt = clock_ ? clock_() : static_cast<int64_t>(std::time(nullptr));
    o.link = link_.link;
    o.place = link_.place;
    o.serial = link_.serial;
    o.version = linkVersion_;
    return o;
}

void CDeviceBacklog::StampOrigin() {
    if (left_.stamped) return;
    left_.stamped = true;
    left_.origin = Origin();
}

void CDeviceBacklog::OnLinkClosed() {
    // What the link had not delivered, once per link: a later close finds
    // only what this one left.
    if (editsOnLink_) {
        editsOnLink_ = false;
        if (e_.model.HasPendingChanges()) {
            StampOrigin();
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
    EndTransfer();
    // The next link reads the device's stored presets anew.
    transfers_.OnLinkClosed();
    SaveNote();
}

void CDeviceBacklog::Forget() {
    const int masterOn = left_.masterOn;
    const bool stamped = left_.stamped;
    const NoteOrigin origin = left_.origin;
    left_ = Leftovers{};
    left_.masterOn = masterOn;
    if (masterOn >= 0) {
        left_.stamped = stamped;
        left_.origin = origin;
    }
    g_UnsentEdits = 0;
    keeper_.LetTakenNoteGo();
    SaveNote();
}

void CDeviceBacklog::ForgetAll() {
    // Nothing of the window's old data may follow the reset to the device:
    // no mark, no request, no rename of edited data.
    g_DeviceSynced = 0;
    e_.model.ClearChangeFlags(0);
    e_.model.Requests().Ask(SendRequest::Name, false);
    g_ParamSentFlag = 0;
    left_ = Leftovers{};
    g_UnsentEdits = 0;
    keeper_.LetTakenNoteGo();
    SaveNote();
}

bool CDeviceBacklog::RestoreMasterAfterData() {
    if (masterLeft_ && e_.IsConnected()) {
        masterLeft_ = false;
        e_.Say(kMasterLeftText.Pick(), SayCaption::Warning);
        return false;
    }
    if (left_.masterOn < 0 || !e_.IsConnected()) return false;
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
    if (HasLeftovers()) StampOrigin();
    ++linkNumber_;
    editsOnLink_ = true;
    link_ = place;
    linkVersion_.clear();
    markerRead_ = false;
    // Until the user has answered, the poller sends nothing of the window's
    // own: not its name, and no rename of the data to "Custom".
    if (HasChangesToSend()) {
        e_.model.Requests().Ask(SendRequest::Name, false);
        g_ParamSentFlag = 0;
    }
}

bool CDeviceBacklog::HoldsDeviceReports() const {
    return asking_ || (e_.IsConnected() && HasChangesToSend()) || Open() != nullptr;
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
    for (int record : records)
        if (!Carries(send, record)) senders_.SendCommand(record, 0);
}

void CDeviceBacklog::EndUnderWayMark(const TransferWrites& cut) {
    int preset = -1;
    switch (cut.kind) {
    case TransferKind::SceneStore:
        preset = cut.scene;
        break;
    case TransferKind::PresetLoad:
        preset = 0;
        break;
    case TransferKind::WholeDevice:
        preset = LastPresetOf(cut);
        break;
    case TransferKind::Recall:
    case TransferKind::None:
        break;
    }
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
    if (closing_ || !HasChangesToSend()) return false;
    const TransferKind cut = left_.cut.kind;
    return left_.masterOn >= 0 || cut == TransferKind::SceneStore ||
           cut == TransferKind::PresetLoad || cut == TransferKind::WholeDevice;
}

void CDeviceBacklog::OnDeviceMarkerRead() {
    markerRead_ = true;
}

bool CDeviceBacklog::DeviceShowsCut(const TransferWrites& cut) const {
    if (!markerRead_) return false;
    for (int n = 0; n <= kStoredPresetCount; ++n)
        if (Marks(cut, n) && g_DeviceRecords.TransferMarkedUnderWay(n)) return true;
    return false;
}

CDeviceBacklog::Settled CDeviceBacklog::Settle(TextFieldErrors* refused) {
    if (closing_) return Settled::Wait;
    if (!HasChangesToSend()) return Settled::Go;
    // The user decides before the device's data replaces the window's.
    const unsigned link = linkNumber_;
    asking_ = true;
    const QuestionAnswer answer =
        e_.host ? e_.host->AskToSendUnsentChanges(Question()) : QuestionAnswer::No;
    asking_ = false;
    // The link went while the user decided (another may have come).
    if (!e_.IsConnected() || link != linkNumber_ || closing_) return Settled::Wait;
    // No answer decides nothing: the next connection asks again.
    if (answer == QuestionAnswer::None) return Settled::PutOff;
    keeper_.LetTakenNoteGo();
    if (answer == QuestionAnswer::Yes) {
        SendLeftovers(refused); // the reads that follow bring them back
        SaveNote();
    } else if (DeviceShowsCut(left_.cut)) {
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
// The end of the program and the next start
// ---------------------------------------------------------------------------

bool CDeviceBacklog::DeliverBeforeClose(const std::function<void()>& pump,
                                        const std::function<bool()>& endNow) {
    closing_ = true;
    // A link that fails meanwhile ends the wait: it is not connected again.
    e_.worker.StopReconnecting();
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
    const Transfer* const t = Open();
    TransferWrites cut = left_.cut;
    if (t) Merge(cut, t->what);
    note.cut = cut.kind;
    note.scene = cut.scene;
    note.fromModel = cut.fromModel;
    note.current = cut.current || CurrentEdits();
    note.storedSlots = cut.storedSlots;
    note.records = left_.records;
    note.masterOn = left_.masterOn >= 0 ? left_.masterOn : t ? t->masterOn : -1;
    if (note.IsEmpty()) return note;
    if (t && !HasLeftovers()) {
        // The data the transfer sends, as it started.
        note.image = t->data.image;
        note.presets = t->data.presets;
        note.storedNames = t->data.storedNames;
        note.recordBytes = t->data.recordBytes;
        note.storedSlots = t->what.storedSlots;
        note.origin = t->data.origin;
        return note;
    }
    note.origin = left_.stamped ? left_.origin : Origin();
    // Edits made without a link live in the model only.
    if (CurrentEdits() && !e_.IsConnected()) (void)e_.model.WriteAllToImage();
    DeviceLockGuard lock(g_DeviceLock);
    TakeData(note, cut);
    return note;
}

bool CDeviceBacklog::ChangedSinceTaken() const {
    return ownSinceTaken_ || g_UnsentEdits.load() != 0;
}

void CDeviceBacklog::SaveNote() {
    // The note of an earlier run stays as it was until it is answered, or
    // this run has something of its own to add.
    if (keeper_.HoldsTakenNote() && ChangedSinceTaken()) keeper_.LetTakenNoteGo();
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
    if (!HasChangesToSend()) return out;
    {
        DeviceLockGuard lock(g_DeviceLock);
        if (note.image.size() == kParamBlockSize)
            std::memcpy(ParamImage(), note.image.data(), kParamBlockSize);
        for (int n = 1; n <= kStoredPresetCount; ++n) {
            const std::vector<uint8_t>& p = note.presets[static_cast<size_t>(n - 1)];
            if ((note.storedSlots & (1u << n)) && p.size() == kParamBlockSize)
                std::memcpy(g_PcPresets[n - 1], p.data(), kParamBlockSize);
        }
        for (const auto& [slot, name] : note.storedNames)
            std::copy(name.begin(), name.end(), g_PcPresets[slot - 1] + kPresetNameOffset);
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
