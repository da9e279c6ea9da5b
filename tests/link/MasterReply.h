// The window's master record as the device's reply to its read brings it:
// the command engine's own load of it through the master's owner
// (link/MasterOwner.h), as on a link, with one engine of its own (nothing
// sent, nothing posted). For the tests and the gallery that set the master
// up without a device's reply of their own. No test framework.
#pragma once

#include "link/CommandEngine.h"
#include "model/DeviceRecords.h"
#include "model/FrameBuilder.h"
#include "tests/link/ReplyFrames.h"

inline void TakeMasterAsTheDeviceReplies(const MasterRecord& master) {
    CCommandEngine engine;
    engine.AddPacket(BuildSystemReadPacket(kRecordMaster, 0));
    FeedAsReads(engine, Data(0, kGroupSystem, kRecordMaster, {master.begin(), master.end()}, 0));
}
