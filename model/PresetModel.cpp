/*
 * Holds the preset's effect, microphone, music-input and output channels, and moves them between
 * the model, the parameter image and the device. Loading fills the channels from an image block
 * and raises no mark. WriteAllToImage packs every channel into the current image;
 * TakeChangesIntoImage does the same after settling every filter, then clears the marks.
 * TakeNextPacket is the send poller: under g_DeviceLock it answers a queued record request first,
 * then the preset-name announcement, then the first marked item of the music inputs and then of
 * the outputs, and otherwise the status request.
 */
#include "model/PresetModel.h"

#include "model/Archive.h"
#include "model/DataDefine.h"
#include "model/DeviceRecords.h"
#include "model/Globals.h"
#include "model/Notify.h"
#include "model/RenameMarks.h"
#include "model/SpeakerGroups.h"

#include <algorithm>

namespace {

// The editor's start: the active source is the one the sources record holds.
EditorState StartingEditor() {
    EditorState editor;
    editor.activeSource = g_DeviceRecords.ActiveSource();
    return editor;
}

} // namespace

// out_ is built from the speaker types' output bytes before the body runs. ResetTables then resets
// the types and the tables derived from them, and InitLinkTable reads the image.
CPresetModel::CPresetModel() : out_(speakerTypes_.Get().OutputBytes()), editor_(StartingEditor()) {
    ResetTables();
    InitLinkTable();
}

CPresetModel::~CPresetModel() = default;

void CPresetModel::InitLinkTable() {
    DeviceLockGuard lock(g_DeviceLock);
    // Each output starts with its own link key, so no two outputs share one.
    for (int i = 0; i < kOutputCount; ++i)
        g_LinkKey[i] = i;
    // The byte is also the lock marker ('!' locked, ' ' unlocked): only the
    // value 1 means linked, or locking the data would link the outputs.
    LinkSwitches().active = OutputBlock(0)[kOutLockMarkByte] == 1 ? 1 : 0;
}

void CPresetModel::ResetTables() {
    SpeakerTypes() = CSpeakerTypes();
    // Analysed after the types are reset, so the groups reflect the fresh types.
    SpeakerGroups().Analyse(SpeakerTypes());
    LinkSwitches() = OutputLinkSwitches();
    Sources().Init();
}

void CPresetModel::Serialize(CArchive& ar) {
    DeviceLockGuard lock(g_DeviceLock);
    // This order is the archive layout; reading and writing must both keep it.
    effect_.Serialize(ar);
    mic_.Serialize(ar);
    music_.Serialize(ar);
    out_.Serialize(ar);
}

void CPresetModel::LoadFromImage(const uint8_t* block, int mode) {
    if (!block) return;
    DeviceLockGuard lock(g_DeviceLock);
    // Only modes 0 and 6 take the effect block; any other mode keeps the current effect settings.
    if (mode == 0 || mode == 6) effect_.LoadFromBlock(block + kEffectBlockOffset);
    mic_.LoadChannelFromImage(block + kMicBlockOffset, 0);
    for (int i = 0; i < kMusicInputCount; ++i)
        music_.LoadChannelFromImage(block + kMusicBlockOffset + kMusicBlockSize * i, i);
    // Output i's block starts at kOutputBlockOffset + i x kOutputBlockSize.
    for (int i = 0; i < kOutputCount; ++i)
        out_.LoadChannelFromImage(block + kOutputBlockOffset + kOutputBlockSize * i, i);
}

void CPresetModel::LoadFromCurrentImage(int mode) {
    DeviceLockGuard lock(g_DeviceLock);
    LoadFromImage(ParamImage(), mode);
}

TextFieldErrors CPresetModel::WriteAllToImage() {
    DeviceLockGuard lock(g_DeviceLock);
    TextFieldErrors refused;
    // Only the effect and music writers report refused text fields. An empty list means none was
    // refused.
    const auto note = [&refused](TextFieldError e) {
        if (e != TextFieldError::None) refused.push_back(e);
    };
    note(effect_.WriteAllItems());
    for (int i = 0; i < mic_.GetCount(); ++i)
        mic_.GetAt(i)->WriteAllItems();
    for (int i = 0; i < music_.GetCount(); ++i)
        note(music_.GetAt(i)->WriteAllItems());
    for (int i = 0; i < out_.GetCount(); ++i)
        out_.GetAt(i)->WriteAllItems();
    return refused;
}

TextFieldErrors CPresetModel::TakeChangesIntoImage() {
    DeviceLockGuard lock(g_DeviceLock);
    // Each filter's applied frequency is settled on its target first, so the image holds the
    // targets and not a step still in progress.
    const auto settle = [](CEqualiser& eq) REQUIRES(g_DeviceLock) {
        for (int i = 0; i < eq.GetCount(); ++i)
            if (CFilter* f = eq.GetAt(i)) f->SettleAppliedFreq();
    };
    for (int i = 0; i < music_.GetCount(); ++i)
        settle(music_.GetAt(i)->GetEq());
    for (int i = 0; i < out_.GetCount(); ++i)
        settle(out_.GetAt(i)->GetEq());
    TextFieldErrors refused = WriteAllToImage();
    // The marks are cleared once the image holds everything, so the poller does not send again
    // what the image already has.
    ClearChangeFlags();
    return refused;
}

void CPresetModel::ClearChangeFlags() {
    DeviceLockGuard lock(g_DeviceLock);
    effect_.SetChangeFlags(0);
    mic_.SetAllDirty(0);
    music_.SetAllDirty(0);
    out_.SetAllDirty(0);
    // Also drops a pending master request and asks for the sources record.
    requests_.WithdrawMaster();
    requests_.Ask(SendRequest::SourcesRecord, false);
}

namespace {

// The marked elements [first, first + count) of an equaliser, each under its
// own item, in the poller's order.
void AddMarkedFilters(std::vector<PendingChange>& out, int group, int channel, const CEqualiser& eq,
                      int count) REQUIRES(g_DeviceLock) {
    // There is no null check here, so count must not exceed the equaliser's element count.
    for (int j = 0; j < count; ++j) {
        const CFilter* f = eq.GetAt(j);
        if (!f->IsChanged()) continue;
        // Each entry carries the item code, the target and applied frequencies, and the sends
        // still left.
        out.push_back(
            {group, channel, f->GetItemCode(), f->GetFreq(), f->GetAppliedFreq(), f->SendsLeft()});
    }
}

} // namespace

// What TakeNextPacket would still send, in its order, without taking anything.
std::vector<PendingChange> CPresetModel::PendingChanges() const {
    DeviceLockGuard lock(g_DeviceLock);
    std::vector<PendingChange> out;
    // Music inputs are listed as NextMusicPacket takes them: basic, then gate, then bands.
    for (int i = 0; i < music_.GetCount(); ++i) {
        CMusicInput& in = *music_.GetAt(i);
        const CInputChannel::Layout& at = in.GetLayout();
        if (in.IsBasicDirty()) out.push_back({at.group, i, at.basicItem});
        if (in.IsGateDirty()) out.push_back({at.group, i, at.gateItem});
        AddMarkedFilters(out, at.group, i, in.GetEq(), in.GetEq().GetBandCount());
    }
    for (int i = 0; i < out_.GetCount(); ++i) {
        COutputChannel& o = *out_.GetAt(i);
        const COutputMixDynamics& mix = o.MixDynamics();
        // The item number is the record's byte offset divided by the item size, giving the same
        // items the output's writers fill.
        if (o.IsNameDirty()) out.push_back({kGroupOutput, i, kOutNameOffset / kItemSize});
        if (o.IsBasicDirty()) out.push_back({kGroupOutput, i, kOutBasicOffset / kItemSize});
        if (mix.IsDynamicsDirty()) out.push_back({kGroupOutput, i, kOutDynamicsOffset / kItemSize});
        // Both crossover filters step in one frame each pass.
        const CFilter* highPass = o.GetEq().GetHighPass();
        const CFilter* lowPass = o.GetEq().GetLowPass();
        // The crossover counts as pending while either filter has sends left. The entry shows the
        // high-pass's frequencies when that filter is changed, otherwise the low-pass's.
        const int crossoverSends = std::max(highPass->SendsLeft(), lowPass->SendsLeft());
        PendingChange crossover{kGroupOutput,  i, kOutCrossoverOffset / kItemSize, 0, 0,
                                crossoverSends};
        if (const CFilter* stepping = highPass->IsChanged() ? highPass : lowPass) {
            crossover.target = stepping->GetFreq();
            crossover.applied = stepping->GetAppliedFreq();
        }
        PendingChange mixA{kGroupOutput, i, kOutMixAOffset / kItemSize};
        PendingChange mixB{kGroupOutput, i, kOutMixBOffset / kItemSize};
        const auto add = [&](const PendingChange& c, bool marked) {
            if (marked) out.push_back(c);
        };
        // Same switch as NextOutputPacket, so the listed order matches the send order.
        if (g_MixItemsFirst.load()) {
            add(mixA, mix.IsMixADirty());
            add(mixB, mix.IsMixBDirty());
            add(crossover, crossoverSends > 0);
        } else {
            add(crossover, crossoverSends > 0);
            add(mixA, mix.IsMixADirty());
            add(mixB, mix.IsMixBDirty());
        }
        AddMarkedFilters(out, kGroupOutput, i, o.GetEq(), o.GetEq().GetBandCount());
    }
    return out;
}

bool CPresetModel::IsRenamePending() const {
    // Nothing counts as pending until an item has gone out since the load.
    if (!g_RenameMarks.ItemWentOutSinceLoad()) return false;
    // The passes that only announce "Custom" again, until the window has
    // answered, change nothing the device holds.
    DeviceLockGuard lock(g_DeviceLock);
    return FieldToString(ParamImage() + kPresetNameOffset, kPresetNameSize) != g_CustomName ||
           g_RenameMarks.Announced() != g_CustomName;
}

std::uint64_t CPresetModel::GetChangeCount() const {
    // A sum of the channels' counts, so a change in any channel's count changes the result.
    std::uint64_t sum = effect_.GetChangeCount();
    for (int i = 0; i < mic_.GetCount(); ++i)
        sum += mic_.GetAt(i)->GetChangeCount();
    for (int i = 0; i < music_.GetCount(); ++i)
        sum += music_.GetAt(i)->GetChangeCount();
    for (int i = 0; i < out_.GetCount(); ++i)
        sum += out_.GetAt(i)->GetChangeCount();
    return sum;
}

void CPresetModel::SetOutputGraphRect(const GraphRect& plotArea) {
    DeviceLockGuard lock(g_DeviceLock); // a relayout may touch the special band's frequency
    for (int i = 0; i < out_.GetCount(); ++i)
        out_.GetAt(i)->SetGraphRect(plotArea);
}

void CPresetModel::SetMusicGraphRect(const GraphRect& plotArea) {
    DeviceLockGuard lock(g_DeviceLock);
    for (int i = 0; i < music_.GetCount(); ++i)
        music_.GetAt(i)->SetGraphRect(plotArea);
}

// --- The send poller -----------------------------------------------------------

namespace {

// Packs the preset name into the image as "Custom" (which always fits) and
// announces it to view.
PacketPtr AnnounceCustomName(bool writeName, IViewNotify& view) REQUIRES(g_DeviceLock) {
    // With writeName false the name is only announced, and the name record goes out as the image
    // already holds it.
    if (writeName)
        (void)StringToField(ParamImage() + kPresetNameOffset, kPresetNameSize, g_CustomName);
    view.Post(WM_PRESET_NAME_CUSTOM, 0, 0);
    return BuildSystemPacket(kRecordPresetName, 0);
}

// The first changed band of an equaliser, stepped and sent.
template <class Channel> PacketPtr NextBandPacket(Channel& ch) REQUIRES(g_DeviceLock) {
    CEqualiser& eq = ch.GetEq();
    // The band's mark is not cleared here, so the same band is picked again on later passes while
    // it stays changed. A band whose write gives null is passed over.
    for (int j = 0; j < eq.GetBandCount(); ++j) {
        CFilter* f = eq.GetAt(j);
        if (!f->IsChanged()) continue;
        // Stepped before packing, so the frame carries the band as it stands after this step.
        f->StepAppliedFreq(0);
        if (PacketPtr p = ch.WriteBandItem(j, f->GetItemCode())) return p;
    }
    return nullptr;
}

} // namespace

PacketPtr CPresetModel::NextNamePacket() {
    // name_ caches the image's preset name on each call.
    name_ = FieldToString(ParamImage() + kPresetNameOffset, kPresetNameSize);
    // There are three cases. A name other than "Custom" is overwritten and announced. With a
    // stored preset selected, the name is announced without writing. Otherwise it is announced
    // once, recorded in the mark, and later passes return null.
    if (name_ != g_CustomName) return AnnounceCustomName(true, view_);
    if (g_DeviceRecords.CurrentStoredPreset() != 0) return AnnounceCustomName(false, view_);
    if (g_RenameMarks.Announced() != g_CustomName) {
        g_RenameMarks.Announce(g_CustomName);
        return AnnounceCustomName(true, view_);
    }
    return nullptr;
}

PacketPtr CPresetModel::NextMusicPacket(CMusicInput& in) {
    if (in.IsBasicDirty()) {
        // The mark is cleared before writing. If there is no block, the item is dropped and the
        // bands are tried next.
        in.SetBasicDirty(0);
        if (PacketPtr p = in.WriteBasicItem(1)) return p;
    }
    if (in.IsGateDirty()) {
        in.SetGateDirty(0);
        if (PacketPtr p = in.WriteNoiseGateItem(1)) return p;
    }
    return NextBandPacket(in);
}

PacketPtr CPresetModel::NextOutputPacket(COutputChannel& out) {
    if (out.IsNameDirty()) {
        out.SetNameDirty(0);
        // The mark is cleared first. The frame is built from item 36 as the image holds it, and
        // nothing is packed here.
        if (PacketPtr p = out.NameItemPacket()) return p;
    }
    if (out.IsBasicDirty()) {
        out.SetBasicDirty(0);
        if (PacketPtr p = out.WriteBasicItem(1)) return p;
    }
    if (out.MixDynamics().IsDynamicsDirty()) {
        out.MixDynamics().SetDynamicsDirty(0);
        if (PacketPtr p = out.MixDynamics().WriteDynamicsItem(1)) return p;
    }
    auto crossover = [&]() REQUIRES(g_DeviceLock) -> PacketPtr {
        // TakeCrossoverChanged clears the crossover's mark as it reports it.
        return out.GetEq().TakeCrossoverChanged() ? out.WriteCrossoverItem(1) : nullptr;
    };
    auto mixA = [&]() REQUIRES(g_DeviceLock) -> PacketPtr {
        if (!out.MixDynamics().IsMixADirty()) return nullptr;
        out.MixDynamics().SetMixADirty(0);
        return out.MixDynamics().WriteMixItemA(1);
    };
    auto mixB = [&]() REQUIRES(g_DeviceLock) -> PacketPtr {
        if (!out.MixDynamics().IsMixBDirty()) return nullptr;
        out.MixDynamics().SetMixBDirty(0);
        return out.MixDynamics().WriteMixItemB(1);
    };
    // The output mode decides whether the mix levels reach the device
    // before the crossover.
    if (g_MixItemsFirst.load()) {
        if (PacketPtr p = mixA()) return p;
        if (PacketPtr p = mixB()) return p;
        if (PacketPtr p = crossover()) return p;
    } else {
        if (PacketPtr p = crossover()) return p;
        if (PacketPtr p = mixA()) return p;
        if (PacketPtr p = mixB()) return p;
    }
    return NextBandPacket(out);
}

PacketPtr CPresetModel::TakeNextPacket() {
    DeviceLockGuard lock(g_DeviceLock);
    // Queued record requests go out before any item.
    if (const std::optional<PolledRecord> asked = requests_.TakeFirst()) {
        switch (*asked) {
        case PolledRecord::Master:
            return BuildSystemPacket(kRecordMaster, 0);
        case PolledRecord::Sources:
            return BuildSystemPacket(kRecordSources, 0);
        case PolledRecord::Name:
            // This takes two passes: this one sends the preset-select record and queues the name
            // again, and the next one sends the name.
            if (g_DeviceRecords.CurrentStoredPreset() != 0) {
                // Renamed data is no stored preset any more: the device's
                // record says so first, then the name follows.
                g_DeviceRecords.SetCurrentStoredPreset(0);
                requests_.Ask(SendRequest::Name);
                return BuildSystemPacket(kRecordPresetSelect, 0);
            }
            return BuildSystemPacket(kRecordPresetName, 0);
        }
    }
    // The name is only considered once an item has gone out since the load.
    if (g_RenameMarks.ItemWentOutSinceLoad())
        if (PacketPtr p = NextNamePacket()) return p;
    for (int i = 0; i < music_.GetCount(); ++i) {
        if (PacketPtr p = NextMusicPacket(*music_.GetAt(i))) {
            // Recorded, so that later passes can announce the name as "Custom".
            g_RenameMarks.ItemWentOut();
            return p;
        }
    }
    for (int i = 0; i < out_.GetCount(); ++i) {
        if (PacketPtr p = NextOutputPacket(*out_.GetAt(i))) {
            g_RenameMarks.ItemWentOut();
            return p;
        }
    }
    // With nothing pending, the status request goes out, and no mark is cleared.
    return BuildItemPacket(kGroupStatus, 0, 0);
}

PacketPtr CPresetModel::StatusRequest() {
    DeviceLockGuard lock(g_DeviceLock);
    // The same frame as TakeNextPacket's idle answer, taking nothing from the queue.
    return BuildItemPacket(kGroupStatus, 0, 0);
}
