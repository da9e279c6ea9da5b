// The senders of single records and frames, which the session hands out as
// its face IEditCommands (DeviceCommands.h): the window's edits (system
// records, the output map, the preset select, a resync request and the
// frames the window builds). Each goes through the change entry
// (ChangeEntry.h), which queues it on a link and keeps what no link could
// take among the changes the device has not had. The user's own master is
// another object (CUserMaster, UserMaster.h), which no cast of this face
// reaches. UI thread.
#pragma once

#include "link/DeviceCommands.h"
#include "link/LinkEngine.h"
#include "model/Packet.h"

class CChangeEntry;
class CDeviceBacklog;

class CRecordSenders final : public IEditCommands {
public:
    CRecordSenders(CLinkEngine& engine, CChangeEntry& entry, CDeviceBacklog& backlog)
        : e_(engine), entry_(entry), backlog_(backlog) {}
    CRecordSenders(const CRecordSenders&) = delete;
    CRecordSenders& operator=(const CRecordSenders&) = delete;

    // ---- the window's edits (IEditCommands) ------------------------------------
    // A record or a frame the window built (one frame, as the frame builder
    // makes it: its bytes alone, no send policy of its own). A write of the
    // master record, in any slot, is refused, said on stderr and dropped:
    // the window writes the master only as the user's own edit
    // (CUserMaster) and the session's steps mute it themselves, so that a
    // master switched off reaches the device by no other way.
    void Send(PacketPtr frame) override;
    void SendCommand(int record, int index) override;
    void AskSourcesRecord(bool wanted) override;
    void SendOutputMap(int output, int mode) override;
    // A preset's name, and the current data numbered as no stored preset;
    // only on a link (the number alone is nothing the window keeps).
    void SendPresetSelect(int preset) override;
    void RequestDataResync() override;

private:
    // One system record (the record's sub-type and a preset slot), never
    // the master's (SendCommand refuses it first).
    void SendRecord(int record, int index);
    // Queues a built frame under g_DeviceLock; a null frame is ignored.
    void Queue(PacketPtr frame);

    CLinkEngine& e_;
    CChangeEntry& entry_;
    CDeviceBacklog& backlog_;
};
