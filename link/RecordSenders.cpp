#include "link/RecordSenders.h"

#include "link/ChangeEntry.h"
#include "link/DeviceBacklog.h"
#include "model/FrameBuilder.h"
#include "model/Globals.h"
#include "model/PresetModel.h"
#include "model/SpeakerTypes.h"

#include <cstdio>
#include <memory>

namespace {

// A frame or record of the window's that writes the master, which only the
// user's own master (CUserMaster) and the session's steps may: a fault of
// its caller.
void SayMasterWriteRefused() {
    std::fprintf(stderr, "lumara: A write of the master record outside the user's master and the "
                         "session's steps was refused.\n");
}

} // namespace

void CRecordSenders::SendCommand(int record, int index) {
    if (record == kRecordMaster) {
        SayMasterWriteRefused();
        return;
    }
    SendRecord(record, index);
}

void CRecordSenders::Send(PacketPtr frame) {
    if (!frame) return;
    // In any slot: the device writes its master whichever slot a frame
    // names. The packet is one frame (model/Packet.h): its header tells.
    if (IsRecordWrite(*frame, kRecordMaster)) {
        SayMasterWriteRefused();
        return;
    }
    // The bytes alone: a send policy (a mute, a master's return) is the
    // session's to set, never the window's.
    entry_.Send(std::make_unique<CPacket>(std::move(*frame)));
}

void CRecordSenders::Queue(PacketPtr frame) {
    if (!frame) return;
    DeviceLockGuard lock(g_DeviceLock);
    entry_.Send(std::move(frame));
}

void CRecordSenders::AskSourcesRecord(bool wanted) {
    backlog_.AskRecord(SendRequest::SourcesRecord, wanted);
}

void CRecordSenders::SendRecord(int record, int index) {
    // Without a link a record the window keeps is kept; a command is nothing.
    const bool open = entry_.IsOpen();
    const bool longCommand = open && record == kRecordLongCommand;
    // What the window holds is about to be the device's no longer: nothing
    // of it (a change not yet sent, the rename of edited data) may follow
    // the reset to the device.
    if (open && record == kRecordFactoryReset) backlog_.ForgetAllForFactoryState();
    {
        DeviceLockGuard lock(g_DeviceLock);
        SendDataPtr packet = ToSendData(BuildSystemPacket(record, index));
        if (packet && longCommand) packet->SetLongWait(1);
        // The device restarts once it has answered: its new state is read then.
        if (packet && record == kRecordFactoryReset)
            packet->SetAnsweredMessage(WM_FACTORY_RESET_DONE);
        entry_.Send(std::move(packet));
        if (longCommand) g_TransferRunning = 1;
    }
    if (longCommand && e_.host) e_.host->ShowFactoryTransfer();
}

void CRecordSenders::SendOutputMap(int output, int mode) {
    if (mode != 0 && mode != 1) return;
    DeviceLockGuard lock(g_DeviceLock);
    // Mode 0: the one output takes the type held for it, with its crossover.
    COutputChannel* one = nullptr;
    if (mode == 0) {
        one = e_.model.GetOut(output);
        if (!one) return;
        one->SetSpeakerType(e_.model.SpeakerTypes().OutputByte(output));
    }
    entry_.Send(BuildSystemPacket(kRecordOutputMapA, 0));
    entry_.Send(BuildSystemPacket(kRecordOutputMapB, 0));
    if (one) {
        entry_.Send(one->WriteCrossoverFromFilters());
        return;
    }
    for (int i = 0; i < kOutputCount; ++i)
        if (COutputChannel* out = e_.model.GetOut(i)) entry_.Send(out->WriteCrossoverFromFilters());
}

void CRecordSenders::SendPresetSelect(int preset) {
    if (!entry_.IsOpen()) return;
    DeviceLockGuard lock(g_DeviceLock);
    entry_.Send(BuildSystemPacket(kRecordPresetName, preset));
    g_DeviceRecords.SetCurrentStoredPreset(0);
    entry_.Send(BuildSystemPacket(kRecordPresetSelect, 0));
}

void CRecordSenders::RequestDataResync() {
    Queue(BuildSystemPacket(kRecordResync, 0));
}
