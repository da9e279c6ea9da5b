// The senders of single records and frames: system records, the output map,
// the preset select, a resync request and the frames the window builds. Each
// goes through the change entry (ChangeEntry.h), which queues it on a link
// and keeps what no link could take among the changes the device has not
// had. UI thread.
#pragma once

#include "link/LinkEngine.h"
#include "model/Packet.h"

class CChangeEntry;
class CDeviceBacklog;

class CRecordSenders {
public:
    CRecordSenders(CLinkEngine& engine, CChangeEntry& entry, CDeviceBacklog& backlog)
        : e_(engine), entry_(entry), backlog_(backlog) {}
    CRecordSenders(const CRecordSenders&) = delete;
    CRecordSenders& operator=(const CRecordSenders&) = delete;

    // One system record (the record's sub-type and a preset slot).
    void SendCommand(int record, int index);
    // What the window hands the session's face: a record, or a frame it
    // built (its bytes alone, no send policy of its own). A write of the
    // master record is refused, said on stderr and dropped: the window
    // writes the master only as the user's own edit (SendCommand above,
    // from the face's user master) and the session's steps mute it
    // themselves, so that a master switched off reaches the device by no
    // other way.
    void SendWindowRecord(int record, int index);
    void SendWindowFrame(PacketPtr frame);
    void SendOutputMap(int output, int mode);
    // A preset's name, and the current data numbered as no stored preset;
    // only on a link (the number alone is nothing the window keeps).
    void SendPresetSelect(int preset);
    void RequestDataResync();

private:
    // Queues a built frame under g_DeviceLock; a null frame is ignored.
    void Queue(PacketPtr frame);

    CLinkEngine& e_;
    CChangeEntry& entry_;
    CDeviceBacklog& backlog_;
};
