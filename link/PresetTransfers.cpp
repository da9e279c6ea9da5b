#include "link/PresetTransfers.h"

#include "link/ChangeEntry.h"
#include "link/LinkEngine.h"
#include "link/LinkGlobals.h"
#include "model/DataDefine.h"
#include "model/FrameBuilder.h"
#include "model/Globals.h"
#include "model/PresetModel.h"
#include "model/RenameMarks.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

namespace {

bool ValidPreset(int preset) {
    return preset >= 0 && preset <= kStoredPresetCount;
}

// The transfer-marker record brackets every preset written to the device:
// {1, n} before its first packet, {0, n} after its last.
PacketPtr TransferMarker(int begin, int preset) REQUIRES(g_DeviceLock) {
    g_DeviceRecords.SetTransferMarker(begin, preset);
    return BuildSystemPacket(kRecordTransferMarker, 0);
}

// One write of a whole-device transfer.
struct PresetWrite {
    enum Kind { Mute, Begin, Name, Number, MapA, MapB, Music, Output, End, Sources, Unmute } kind;
    int preset = 0; // 0 the current data, n stored preset n
    int index = 0;  // the music input or the output
};

// Every write of a whole-device transfer of these presets, in its order: the
// outputs muted; the current preset's marker, name and number (so that a
// close right after the load still ends it named); the output map; the
// current preset's blocks and end marker; each stored preset's between its
// markers, with its name; the sources, and the master back.
std::vector<PresetWrite> WholeDeviceWrites(uint8_t presets) {
    using W = PresetWrite;
    std::vector<W> w{{W::Mute}};
    const bool current = (presets & kCurrentPresetBit) != 0;
    if (current) w.insert(w.end(), {{W::Begin, 0}, {W::Name, 0}, {W::Number, 0}});
    w.insert(w.end(), {{W::MapA}, {W::MapB}});
    const auto blocks = [&w](int n) {
        for (int i = 0; i < kMusicInputCount; ++i)
            w.push_back({W::Music, n, i});
        for (int o = 0; o < kOutputCount; ++o)
            w.push_back({W::Output, n, o});
    };
    if (current) {
        blocks(0);
        w.push_back({W::End, 0});
    }
    for (int n = 1; n <= kStoredPresetCount; ++n) {
        if (!(presets & (1u << n))) continue;
        w.insert(w.end(), {{W::Begin, n}, {W::Name, n}});
        blocks(n);
        w.push_back({W::End, n});
    }
    w.insert(w.end(), {{W::Sources}, {W::Unmute}});
    return w;
}

} // namespace

PacketPtr CPresetTransfers::BlockPacket(int slot, int group, int index, int fromCurrent,
                                        int fromPreset, TextFieldErrors* refused) const {
    return BuildBlockPacket(slot, group, index, fromCurrent, fromPreset, e_.model.LockPassword(),
                            refused);
}

void CPresetTransfers::QueueWithProgress(PacketPtr frame, int notify, bool advance) {
    SendDataPtr packet = ToSendData(std::move(frame));
    if (!packet) return;
    packet->SetProgressValue(transferCount_);
    packet->SetBlockFlag(1);
    if (notify == kNotifySent) packet->SetNotifyWhenSent(1);
    if (notify == kNotifyDone) packet->SetNotifyWhenDone(1);
    e_.command.AddPacket(std::move(packet));
    if (advance) ++transferCount_;
}

void CPresetTransfers::StartTransferWindow(bool setViewProgress) {
    if (e_.host) e_.host->ResetTransferProgress(transferCount_, setViewProgress);
    g_TransferRunning = 1;
    if (e_.host) e_.host->ShowPresetTransfer();
}

void CPresetTransfers::QueueNoStoredPreset() {
    g_DeviceRecords.SetCurrentStoredPreset(0);
    e_.command.AddPacket(BuildSystemPacket(kRecordPresetSelect, 0));
}

void CPresetTransfers::SendPresetToDevice(int preset, bool fromModel, TextFieldErrors* refused,
                                          bool writeModel, WindowStep step, bool windowsMaster) {
    if (!ValidPreset(preset)) return;
    const TransferWrites what = preset == 0
                                    ? TransferWrites{TransferKind::PresetLoad,
                                                     0,
                                                     fromModel,
                                                     true,
                                                     0,
                                                     step,
                                                     0,
                                                     windowsMaster}
                                    : TransferWrites{TransferKind::SceneStore, preset, fromModel};
    if (!entry_.IsOpen()) {
        if (preset != 0)
            e_.ShowConnectionFailure();
        else
            underWay_.WithoutLink(what); // the current data was replaced (a file, the lock)
        return;
    }
    {
        DeviceLockGuard lock(g_DeviceLock);
        const uint64_t base = e_.command.NextNumber();
        transferCount_ = 0;
        if (fromModel && writeModel) {
            const TextFieldErrors errors = e_.model.WriteAllToImage();
            if (refused) refused->insert(refused->end(), errors.begin(), errors.end());
        } else if (!fromModel) {
            underWay_.Mute();
        }
        g_DeviceRecords.SetCurrentStoredPreset(preset);
        e_.command.AddPacket(TransferMarker(1, preset));
        // Until the device takes it (its note on disk first), the window
        // shows the names the device has.
        if (preset != 0) e_.command.SetAnsweredMessageOfLast(WM_STORE_UNDER_WAY);
        QueueWithProgress(BuildSystemPacket(kRecordPresetName, preset));
        if (preset == 0) QueueNoStoredPreset();
        e_.command.AddPacket(BuildSystemPacket(kRecordOutputMapA, 0));
        e_.command.AddPacket(BuildSystemPacket(kRecordOutputMapB, 0));
        if (fromModel) {
            QueueWithProgress(BuildSystemPacket(kRecordPresetName, 0));
            QueueWithProgress(BuildSystemPacket(kRecordPresetSelect, 0));
        }
        for (int i = 0; i < kMusicInputCount; ++i)
            QueueWithProgress(BlockPacket(preset, kGroupMusic, i, 1, 1));
        // The last block carries the final value, so the bar ends at its maximum.
        for (int o = 0; o < kOutputCount; ++o) {
            const bool last = o == kOutputCount - 1;
            QueueWithProgress(BlockPacket(preset, kGroupOutput, o, 1, 1, refused),
                              last ? kNotifySent : kNotifyNone, !last);
        }
        e_.command.AddPacket(TransferMarker(0, preset));
        if (!fromModel) underWay_.Unmute(CTransferUnderWay::Ending::StepsOwn, what.master);
        underWay_.Begin(what, base);
        g_RenameMarks.DataAsLoaded();
        StartTransferWindow(true);
    }
}

uint8_t CPresetTransfers::PresetsWithUnknownTails(uint8_t presets) const {
    return static_cast<uint8_t>(presets & ~kCurrentPresetBit & ~tailsKnown_);
}

void CPresetTransfers::ReadMusicTailsFirst(uint8_t presets, uint8_t unknown) {
    const TransferWrites what{TransferKind::WholeDevice,
                              0,
                              false,
                              (presets & kCurrentPresetBit) != 0,
                              static_cast<uint8_t>(presets & ~kCurrentPresetBit),
                              WindowStep::None,
                              0,
                              true};
    {
        DeviceLockGuard lock(g_DeviceLock);
        const uint64_t base = e_.command.NextNumber();
        TailReads read;
        read.presets = presets;
        read.reading = unknown;
        // The mute goes with the read of the master record before it; the
        // return is the file's, which needs none.
        read.writes = static_cast<int>(WholeDeviceWrites(presets).size()) - 1 +
                      CTransferUnderWay::kMuteFrames;
        transferCount_ = 0;
        for (int n = 1; n <= kStoredPresetCount; ++n) {
            if (!(unknown & (1u << n))) continue;
            std::vector<uint8_t>& heads = read.heads[n];
            for (int i = 0; i < kMusicInputCount; ++i) {
                const uint8_t* block = MusicInBlock(i, StoredPreset(n));
                heads.insert(heads.end(), block, block + kFileMusicBytes);
                QueueWithProgress(BuildBlockReadPacket(n, kGroupMusic, i, 0, 1));
            }
        }
        // What the device has not had begins here; the reads' end queues the rest.
        underWay_.Begin(what, base, std::move(read));
        StartTransferWindow(true);
    }
}

void CPresetTransfers::OnMusicTailsRead() {
    const std::optional<TailReads> read = underWay_.TakeTailReads();
    if (!read) return;
    tailsKnown_ = static_cast<uint8_t>(tailsKnown_ | read->reading);
    TextFieldErrors refused;
    SendPresetsToDevice(read->presets, &refused);
    if (!refused.empty() && e_.host) e_.host->SayRefusedTexts(refused);
    if (const std::function<void()> next = std::exchange(whenQueued_, nullptr)) next();
}

void CPresetTransfers::WhenQueued(std::function<void()> next) {
    if (underWay_.FramesToCome() > 0)
        whenQueued_ = std::move(next);
    else if (next)
        next();
}

void CPresetTransfers::OnLinkClosed() {
    tailsKnown_ = 0;
    whenQueued_ = nullptr;
}

void CPresetTransfers::SendPresetsToDevice(uint8_t presets, TextFieldErrors* refused) {
    presets &= kAllPresetBits;
    const bool current = (presets & kCurrentPresetBit) != 0;
    // A whole-device file holds its master, which its load gives back whole.
    const TransferWrites what{TransferKind::WholeDevice,
                              0,
                              false,
                              current,
                              static_cast<uint8_t>(presets & ~kCurrentPresetBit),
                              WindowStep::None,
                              0,
                              true};
    if (!entry_.IsOpen()) {
        underWay_.WithoutLink(what);
        return;
    }
    if (const uint8_t unknown = PresetsWithUnknownTails(presets)) {
        ReadMusicTailsFirst(presets, unknown);
        return;
    }
    {
        DeviceLockGuard lock(g_DeviceLock);
        const uint64_t base = e_.command.NextNumber();
        transferCount_ = 0;
        int lastPreset = current ? 0 : -1;
        for (int n = 1; n <= kStoredPresetCount; ++n)
            if (presets & (1u << n)) lastPreset = n;
        for (const PresetWrite& w : WholeDeviceWrites(presets)) {
            const int n = w.preset;
            switch (w.kind) {
            case PresetWrite::Mute:
                underWay_.Mute();
                break;
            case PresetWrite::Begin:
            case PresetWrite::End:
                e_.command.AddPacket(TransferMarker(w.kind == PresetWrite::Begin ? 1 : 0, n));
                break;
            case PresetWrite::Name:
                if (n == 0)
                    e_.command.AddPacket(BuildSystemPacket(kRecordPresetName, 0));
                else
                    QueueWithProgress(BuildSystemPacket(kRecordPresetName, n));
                break;
            case PresetWrite::Number:
                QueueNoStoredPreset();
                break;
            case PresetWrite::MapA:
            case PresetWrite::MapB:
                e_.command.AddPacket(BuildSystemPacket(
                    w.kind == PresetWrite::MapA ? kRecordOutputMapA : kRecordOutputMapB, 0));
                break;
            case PresetWrite::Music:
                QueueWithProgress(BlockPacket(n, kGroupMusic, w.index, n == 0 ? 1 : 0, 1));
                break;
            case PresetWrite::Output:
                // The last block of the last preset ends the transfer window
                // (a file without a preset shows none: its few records go out
                // at once).
                QueueWithProgress(BlockPacket(n, kGroupOutput, w.index, n == 0 ? 1 : 0, 1,
                                              n == 0 ? refused : nullptr),
                                  n == lastPreset && w.index == kOutputCount - 1 ? kNotifySent
                                                                                 : kNotifyNone);
                break;
            case PresetWrite::Sources:
                e_.command.AddPacket(BuildSystemPacket(kRecordSources, 0));
                break;
            case PresetWrite::Unmute:
                underWay_.Unmute(CTransferUnderWay::Ending::StepsOwn, true);
                break;
            }
        }
        underWay_.Begin(what, base);
        g_RenameMarks.DataAsLoaded();
        if (lastPreset >= 0) StartTransferWindow(true);
    }
}

void CPresetTransfers::LoadDevicePreset(int preset) {
    // Edits made until the data is complete are not marked for sending.
    g_DeviceSynced = 0;
    if (!entry_.IsOpen()) {
        e_.ShowConnectionFailure();
        return;
    }
    if (!ValidPreset(preset)) return;
    {
        // Preset 0 is the connect sequence's read: its caller holds the lock and
        // the counter goes on from the initial reads.
        DeviceLockGuard lock(g_DeviceLock);
        const uint64_t base = e_.command.NextNumber();
        g_RenameMarks.DataAsLoaded();
        g_DeviceRecords.SetCurrentStoredPreset(preset);
        if (preset != 0) {
            transferCount_ = 0;
            underWay_.Mute();
        }
        for (int i = 0; i < kMusicInputCount; ++i)
            QueueWithProgress(BuildBlockReadPacket(preset, kGroupMusic, i, 1, 1));
        for (int o = 0; o < kOutputCount; ++o) {
            const bool last = o == kOutputCount - 1;
            QueueWithProgress(BuildBlockReadPacket(preset, kGroupOutput, o, 1, 1),
                              last ? kNotifyDone : kNotifyNone, !last);
        }
        if (e_.host) e_.host->ResetTransferProgress(transferCount_, false);
        g_TransferRunning = 1;
        if (preset != 0) {
            QueueWithProgress(BuildSystemPacket(kRecordPresetName, 0));
            underWay_.Unmute();
            // A recall mutes the outputs until its last frame is answered.
            underWay_.Begin({TransferKind::Recall, preset}, base);
            if (e_.host) e_.host->ShowTransfer(1);
        } else if (e_.host) {
            e_.host->ShowTransfer(0);
        }
        g_RenameMarks.DataAsLoaded();
    }
}

void CPresetTransfers::ReadAllPresetsForFile(std::function<void()> whenRead) {
    allPresetsRead_ = std::move(whenRead);
    DeviceLockGuard lock(g_DeviceLock);
    transferCount_ = 0;
    for (int n = 1; n <= kStoredPresetCount; ++n) {
        for (int i = 0; i < kMusicInputCount; ++i)
            QueueWithProgress(BuildBlockReadPacket(n, kGroupMusic, i, 0, 1));
        for (int o = 0; o < kOutputCount; ++o) {
            const bool last = n == kStoredPresetCount && o == kOutputCount - 1;
            QueueWithProgress(BuildBlockReadPacket(n, kGroupOutput, o, 0, 1),
                              last ? kNotifyDone : kNotifyNone);
        }
    }
    StartTransferWindow(true);
}

void CPresetTransfers::SendMuted(WindowStep step, int channel,
                                 const std::function<void()>& writes) {
    DeviceLockGuard lock(g_DeviceLock);
    if (!entry_.IsOpen()) {
        // Without a link there is no device to mute: the writes are kept.
        writes();
        return;
    }
    const uint64_t base = e_.command.NextNumber();
    underWay_.Mute();
    writes();
    underWay_.Unmute();
    // The current data's own writes: a cut leaves the current preset to send whole.
    underWay_.Begin({TransferKind::None, 0, false, true, 0, step, channel}, base);
}

// The output's basic item with the output switched off; the value it had is kept.
void CPresetTransfers::QueueOutputOff(COutputChannel& out) {
    savedOnOff_ = out.GetOutputOn();
    out.SetOutputOn(0);
    out.SetBasicDirty(0);
    entry_.Send(out.WriteBasicItem(1));
}

void CPresetTransfers::SendOutputBlock(int output, TextFieldErrors* refused) {
    DeviceLockGuard lock(g_DeviceLock);
    COutputChannel* out = e_.model.GetOut(output);
    if (!out) return;
    QueueOutputOff(*out);
    out->WriteAllItems();
    entry_.Send(BlockPacket(0, kGroupOutput, output, 1, 1, refused));
    out->SetOutputOn(static_cast<uint8_t>(savedOnOff_));
    out->SetBasicDirty(0);
    entry_.Send(out->WriteBasicItem(1));
}

void CPresetTransfers::CopyOutputEq(int from, int to, TextFieldErrors* refused) {
    DeviceLockGuard lock(g_DeviceLock);
    COutputChannel* a = e_.model.GetOut(from);
    COutputChannel* b = e_.model.GetOut(to);
    if (!a || !b || a == b) return;
    b->CopyEqFrom(*a);
    b->WriteAllItems();
    entry_.Send(BlockPacket(0, kGroupOutput, to, 1, 1, refused));
}

void CPresetTransfers::ReadTransferMarker() {
    e_.command.AddPacket(BuildSystemReadPacket(kRecordTransferMarker, 0));
}

void CPresetTransfers::OnTransferDone() {
    g_TransferRunning = 0;
}

void CPresetTransfers::OnAllPresetsRead() {
    // The program's copies are the device's presets, whole.
    tailsKnown_ = static_cast<uint8_t>(kAllPresetBits & ~kCurrentPresetBit);
    if (const std::function<void()> whenRead = std::exchange(allPresetsRead_, nullptr)) whenRead();
    g_TransferRunning = 0;
}
