#include "link/UserMaster.h"

#include "link/ChangeEntry.h"
#include "link/DeviceBacklog.h"
#include "model/DeviceLock.h"
#include "model/DeviceRecords.h"
#include "model/FrameBuilder.h"
#include "model/SendRequests.h"

void CUserMaster::AskUserMaster(bool wanted) {
    backlog_.AskMaster(MasterRecordKey(), wanted);
}

void CUserMaster::SendUserMaster() {
    DeviceLockGuard lock(g_DeviceLock);
    entry_.Send(BuildSystemPacket(kRecordMaster, 0));
}
