// The senders of single records and frames: system records, the output map,
// the preset select, a resync request and the frames the window builds.
// What no link could take is noted among the changes the device has not
// had. UI thread.
#pragma once

#include "link/LinkEngine.h"
#include "model/Packet.h"

class CDeviceBacklog;

class CRecordSenders {
public:
    CRecordSenders(CLinkEngine& engine, CDeviceBacklog& backlog) : e_(engine), backlog_(backlog) {}
    CRecordSenders(const CRecordSenders&) = delete;
    CRecordSenders& operator=(const CRecordSenders&) = delete;

    // Queues a built frame under g_DeviceLock; a null frame is ignored.
    void Queue(PacketPtr frame);
    // One system record (the record's sub-type and a preset slot) when connected.
    void SendCommand(int record, int index);
    void SendOutputMap(int output, int mode);
    void SendPresetSelect(int preset);
    void RequestDataResync();

private:
    CLinkEngine& e_;
    CDeviceBacklog& backlog_;
};
