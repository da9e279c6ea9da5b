#include "link/TransferUnderWay.h"

#include "link/LinkEngine.h"
#include "link/LinkIdentity.h"
#include "link/MasterOwner.h"
#include "model/DataFields.h"
#include "model/DeviceRecords.h"
#include "model/DeviceRules.h"
#include "model/FrameBuilder.h"
#include "model/Globals.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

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

// Music blocks read only in part get the file's bytes back.
void PutHeadsBack(const TailReads& read) REQUIRES(g_DeviceLock) {
    for (int n = 1; n <= kStoredPresetCount; ++n) {
        if (!(read.reading & (1u << n))) continue;
        for (int i = 0; i < kMusicInputCount; ++i)
            std::memcpy(MusicInBlock(i, StoredPreset(n)),
                        read.heads[n].data() + static_cast<size_t>(i) * kFileMusicBytes,
                        kFileMusicBytes);
    }
}

} // namespace

void MergeWrites(TransferWrites& into, const TransferWrites& add) {
    // Of two alike, the later names them, unless it names nothing (the
    // master given back alone).
    const bool named = add.kind != TransferKind::None || add.step != WindowStep::None;
    if (Rank(add.kind) > Rank(into.kind) || (Rank(add.kind) == Rank(into.kind) && named)) {
        into.kind = add.kind;
        into.scene = add.scene;
        into.fromModel = add.fromModel;
        into.step = add.step;
        into.channel = add.channel;
    }
    into.current = into.current || add.current;
    into.master = into.master || add.master;
    into.storedSlots = static_cast<uint8_t>(into.storedSlots | add.storedSlots);
}

uint8_t MarkedPresets(const TransferWrites& what) {
    return MarkedPresets(what.kind, what.scene, what.current, what.storedSlots);
}

void TakeWindowData(BacklogNote& note, const TransferWrites& what) {
    note.image.assign(ParamImage(), ParamImage() + kParamBlockSize);
    for (int n = 1; n <= kStoredPresetCount; ++n)
        if (note.storedSlots & (1u << n))
            note.presets[static_cast<size_t>(n - 1)].assign(StoredPreset(n),
                                                            StoredPreset(n) + kParamBlockSize);
    // A scene store writes its stored preset's name, not the rest of it.
    note.storedNames.clear();
    if (what.kind == TransferKind::SceneStore && what.scene >= 1 &&
        what.scene <= kStoredPresetCount && !(note.storedSlots & (1u << what.scene))) {
        PresetNameBytes& name = note.storedNames[what.scene];
        const uint8_t* from = StoredPreset(what.scene) + kPresetNameOffset;
        std::copy(from, from + kPresetNameSize, name.begin());
    }
    note.recordBytes.clear();
    for (int record : kNoteRecords) {
        std::vector<uint8_t> bytes = g_DeviceRecords.Record(record);
        if (bytes.empty()) continue;
        const size_t size = bytes.size();
        // As the window reads them: a device may report any byte.
        BringKeptRecordIntoRange(record, bytes.data(), size);
        note.recordBytes[record] = std::move(bytes);
    }
}

// ---------------------------------------------------------------------------

void CTransferUnderWay::OnLinkBegun() {
    e_.command.ForgetDeviceMaster();
    DeviceLockGuard lock(g_DeviceLock);
    e_.command.ForgetView();
}

void CTransferUnderWay::Listen(BegunCall begun, WithoutLinkCall withoutLink) {
    begun_ = std::move(begun);
    withoutLink_ = std::move(withoutLink);
}

bool CTransferUnderWay::IsOpen() const {
    // Its reads are in and its writes still to come, or a frame of it unanswered.
    return open_ && (writesToCome_ || e_.command.RemovedCount() < goal_);
}

// ---------------------------------------------------------------------------
// The master a step mutes
// ---------------------------------------------------------------------------

uint64_t CTransferUnderWay::QueueMasterFrame(int on, bool mutes, bool windowsMaster) {
    // The device's master volume, input lock and noise gate are its own (a
    // remote or the unit's knob may have turned them since the link read
    // them): a step switches its master, not the window's values, nor the
    // device's of an earlier moment, onto it. So the record is read just
    // before the frame, which takes it as it leaves (BindHead). Should that
    // read not bring it whole, the frame goes with the record as this link
    // last knew it, else the window's.
    const unsigned flags = mutes ? CCommandEngine::kMutesMaster : CCommandEngine::kRestoresMaster;
    if (!windowsMaster) {
        std::vector<uint8_t> bytes = g_DeviceRecords.Record(kRecordMaster);
        const size_t size = bytes.size();
        std::vector<uint8_t> mask = EmptyMask(size);
        if (size > kMasterOnByte) {
            bytes[kMasterOnByte] = static_cast<uint8_t>(on);
            mask[kMasterOnByte / 8] |= static_cast<uint8_t>(1u << (kMasterOnByte % 8));
        }
        e_.command.QueueOverOwnRecord(kRecordMaster, bytes, mask, flags);
        return e_.command.NextNumber() - 1;
    }
    const uint64_t at = e_.command.NextNumber();
    SendDataPtr packet = ToSendData(BuildSystemPacket(kRecordMaster, 0));
    if (!packet) return at;
    packet->SetRestoresMaster(mutes ? 0 : 1);
    packet->SetMutesMaster(mutes ? 1 : 0);
    e_.command.AddPacket(std::move(packet));
    return at;
}

void CTransferUnderWay::Mute() {
    // A step over whose message is still on its way gave its master back.
    if (mute_ && !resumed_ && !IsOpen()) mute_.reset();
    const bool fresh = !mute_;
    if (fresh) {
        MutedMaster m;
        // What the step's own end switches the master to is the window's (a
        // file's, loaded before the step); what a cut gives back is the
        // device's own as the step begins, as this link has seen it (before
        // any sight of it, the window's).
        m.stepOn = g_DeviceRecords.MasterOn() ? 1 : 0;
        const int device = e_.command.DeviceMasterOn();
        m.masterOn = device >= 0 ? device : m.stepOn;
        m.origin = identity_.Now();
        mute_ = std::move(m);
        resumed_ = false;
        unmuteQueued_ = false;
    }
    CMasterOwner::SetOn(CMasterOwner::StepKey(), 0);
    const uint64_t at = QueueMasterFrame(0, true, false);
    if (fresh) muteAt_ = at;
}

void CTransferUnderWay::Unmute(Ending ending, bool windowsMaster) {
    if (!mute_) return;
    int on = ending == Ending::StepsOwn ? mute_->stepOn : mute_->masterOn;
    // The device's own not known (a note of an earlier version): it stays as
    // the device has it now, off unless something switched it on since.
    if (on < 0) on = std::max(0, e_.command.DeviceMasterOn());
    CMasterOwner::SetOn(CMasterOwner::StepKey(), on);
    QueueMasterFrame(on, false, windowsMaster);
    unmuteQueued_ = true;
}

std::vector<MutedMaster> CTransferUnderWay::NotGivenBack() const {
    std::vector<MutedMaster> all = left_;
    if (mute_) all.push_back(*mute_);
    return all;
}

void CTransferUnderWay::Resume(size_t index) {
    if (index >= left_.size() || mute_) return;
    mute_ = left_[index];
    left_.erase(left_.begin() + static_cast<long>(index));
    resumed_ = true;
    unmuteQueued_ = false;
    muteAt_ = e_.command.NextNumber();
}

void CTransferUnderWay::GiveBackResumed(Ending ending) {
    // Writes still to come mute and give it back themselves.
    if (!mute_ || !resumed_ || unmuteQueued_ || (IsOpen() && writesToCome_)) return;
    const uint64_t base = e_.command.NextNumber();
    Unmute(ending);
    Begin({}, base);
}

// ---------------------------------------------------------------------------
// Registering a step
// ---------------------------------------------------------------------------

void CTransferUnderWay::Begin(const TransferWrites& what, uint64_t base,
                              std::optional<TailReads> tails) {
    const uint64_t goal = e_.command.NextNumber();
    if (goal <= base) return; // nothing was queued
    e_.command.SetAnsweredMessageOfLast(tails ? WM_MUSIC_TAILS_READ : WM_TRANSFER_DELIVERED);
    // One answered whole, whose message is still on its way, is over.
    const bool fresh = !IsOpen();
    if (fresh) {
        what_ = what;
        base_ = base;
        tails_.reset();
        foreign_.clear();
    } else {
        // A second step behind the first, or the writes behind their reads:
        // the two end together, and the master is the first one's. What went
        // out between them (the status request of an idle step, a polled
        // edit) is not theirs.
        MergeWrites(what_, what);
        if (base > goal_) foreign_.push_back({goal_, base});
    }
    // A master left by an earlier step keeps what shows that step, and its name.
    if (mute_ && !resumed_) {
        mute_->marks = static_cast<uint8_t>(mute_->marks | MarkedPresets(what));
        if (mute_->step == StepName{}) mute_->step = NameOf(what);
    }
    open_ = true;
    goal_ = goal;
    // A step joined meanwhile leaves the writes still to come; the writes
    // after the reads (taken with TakeTailReads) are here.
    if (tails) {
        writesToCome_ = true;
        framesToCome_ = tails->writes;
        tails_ = std::move(tails);
    } else if (fresh || writesQueuing_) {
        writesToCome_ = false;
    }
    writesQueuing_ = false;
    data_ = BacklogNote{};
    data_.storedSlots = what_.storedSlots;
    TakeWindowData(data_, what_);
    // The device as the step begins and what its frames change there, by
    // which a cut is known on it again; a master left muted keeps the latest.
    data_.course = e_.command.CourseFromHere();
    if (mute_) mute_->course = data_.course;
    if (mute_) {
        // The window's master as the step ends it, not the step's muting.
        const auto at = data_.recordBytes.find(kRecordMaster);
        if (at != data_.recordBytes.end() && at->second.size() > kMasterOnByte)
            at->second[kMasterOnByte] = static_cast<uint8_t>(mute_->stepOn);
    }
    // Reads change nothing on the device: they need not wait for a note.
    if (begun_) begun_(base, fresh, tails.has_value());
}

void CTransferUnderWay::WithoutLink(const TransferWrites& what) {
    if (withoutLink_) withoutLink_(what);
}

std::optional<TransferProgress> CTransferUnderWay::InFlight() const {
    if (!IsOpen()) return std::nullopt;
    const uint64_t removed = e_.command.RemovedCount();
    TransferProgress p;
    p.what = what_;
    const uint64_t reached = std::min(goal_, std::max(removed, base_));
    p.frames = static_cast<int>(goal_ - base_ - ForeignBefore(goal_));
    p.answered = static_cast<int>(reached - base_ - ForeignBefore(reached));
    return p;
}

bool CTransferUnderWay::Owns(uint64_t at) const {
    if (!IsOpen() || at < base_ || at >= goal_) return false;
    return std::none_of(foreign_.begin(), foreign_.end(),
                        [at](const auto& r) { return at >= r.first && at < r.second; });
}

uint64_t CTransferUnderWay::ForeignBefore(uint64_t end) const {
    uint64_t n = 0;
    for (const auto& [from, to] : foreign_)
        if (from < end) n += std::min(to, end) - from;
    return n;
}

// ---------------------------------------------------------------------------
// Reads, the end
// ---------------------------------------------------------------------------

std::optional<TailReads> CTransferUnderWay::TakeTailReads() {
    if (!IsOpen() || !tails_) return std::nullopt;
    std::optional<TailReads> read = std::exchange(tails_, std::nullopt);
    // The caller queues the writes now: they join this transfer.
    writesQueuing_ = true;
    // The file's bytes over the device's, which the rest of each block keeps.
    DeviceLockGuard lock(g_DeviceLock);
    PutHeadsBack(*read);
    return read;
}

int CTransferUnderWay::FramesToCome() const {
    return IsOpen() && writesToCome_ ? framesToCome_ : 0;
}

void CTransferUnderWay::OnDelivered() {
    if (IsOpen()) return;
    open_ = false;
    // Its last frame gave the master back.
    if (mute_ && unmuteQueued_) mute_.reset();
}

void CTransferUnderWay::End() {
    if (mute_) {
        // Answered whole, the step gave its master back; cut, it leaves it
        // muted where its mute may have reached the device (or where an
        // earlier cut left it so).
        const bool delivered = open_ && !IsOpen() && unmuteQueued_;
        if (!delivered && (resumed_ || e_.command.MayHaveReached(muteAt_))) left_.push_back(*mute_);
        mute_.reset();
        resumed_ = false;
        unmuteQueued_ = false;
    }
    if (!open_) return;
    open_ = false;
    writesToCome_ = false;
    writesQueuing_ = false;
    if (tails_) {
        DeviceLockGuard lock(g_DeviceLock);
        PutHeadsBack(*tails_);
    }
    tails_.reset();
}
