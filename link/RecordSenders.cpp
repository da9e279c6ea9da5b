#include "link/RecordSenders.h"

#include "link/DeviceBacklog.h"
#include "model/FrameBuilder.h"
#include "model/Globals.h"
#include "model/PresetModel.h"
#include "model/SpeakerTypes.h"

void CRecordSenders::Queue(PacketPtr frame) {
    if (!frame) return;
    DeviceLockGuard lock(g_DeviceLock);
    backlog_.Send(std::move(frame));
}

void CRecordSenders::SendCommand(int record, int index) {
    if (!e_.IsConnected()) {
        if (index == 0) backlog_.NoteRecord(record);
        return;
    }
    const bool longCommand = record == kRecordLongCommand;
    // What the window holds is about to be the device's no longer: nothing
    // of it (a change not yet sent, the rename of edited data) may follow
    // the reset to the device.
    if (record == kRecordFactoryReset) backlog_.ForgetAll();
    {
        DeviceLockGuard lock(g_DeviceLock);
        SendDataPtr packet = ToSendData(BuildSystemPacket(record, index));
        if (packet && longCommand) packet->SetLongWait(1);
        // The device restarts once it has answered: its new state is read then.
        if (packet && record == kRecordFactoryReset)
            packet->SetAnsweredMessage(WM_FACTORY_RESET_DONE);
        e_.command.AddPacket(std::move(packet));
        if (longCommand) g_TransferRunning = 1;
    }
    if (longCommand && e_.host) e_.host->ShowFactoryTransfer();
}

void CRecordSenders::SendOutputMap(int output, int mode) {
    if (mode != 0 && mode != 1) return;
    DeviceLockGuard lock(g_DeviceLock);
    const bool connected = e_.IsConnected();
    // Mode 0: the one output takes the type held for it, with its crossover.
    COutputChannel* one = nullptr;
    if (mode == 0) {
        one = e_.model.GetOut(output);
        if (!one) return;
        one->SetSpeakerType(e_.model.SpeakerTypes().OutputByte(output));
    }
    if (!connected) {
        backlog_.NoteRecord(kRecordOutputMapA);
        backlog_.NoteRecord(kRecordOutputMapB);
        return;
    }
    e_.command.AddPacket(BuildSystemPacket(kRecordOutputMapA, 0));
    e_.command.AddPacket(BuildSystemPacket(kRecordOutputMapB, 0));
    if (one) {
        e_.command.AddPacket(one->WriteCrossoverFromFilters());
        return;
    }
    for (int i = 0; i < kOutputCount; ++i)
        if (COutputChannel* out = e_.model.GetOut(i))
            e_.command.AddPacket(out->WriteCrossoverFromFilters());
}

void CRecordSenders::SendPresetSelect(int preset) {
    if (!e_.IsConnected()) return;
    DeviceLockGuard lock(g_DeviceLock);
    e_.command.AddPacket(BuildSystemPacket(kRecordPresetName, preset));
    g_DeviceRecords.SetCurrentStoredPreset(0);
    e_.command.AddPacket(BuildSystemPacket(kRecordPresetSelect, 0));
}

void CRecordSenders::RequestDataResync() {
    Queue(BuildSystemPacket(kRecordResync, 0));
}
