// What the link worker asks for when its queue is empty: the next change of
// the model to send, taken (the model counts it as sent), or the status
// request when nothing is pending. Called under g_DeviceLock.
#pragma once

#include "model/Packet.h"

class IPacketPoller {
public:
    virtual ~IPacketPoller() = default;
    virtual PacketPtr TakeNextPacket() = 0;
    // The status request alone, taking nothing (null: none), for a step
    // whose queue waits at its gate.
    virtual PacketPtr StatusRequest() { return nullptr; }
};
