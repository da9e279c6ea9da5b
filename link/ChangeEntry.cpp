/*
 * Sends each change frame to the engine's queue while a link is open, and otherwise to the keep
 * callback.
 */
#include "link/ChangeEntry.h"

#include "link/LinkEngine.h"
#include "link/SendData.h"

bool CChangeEntry::IsOpen() const {
    return open_ && e_.IsConnected();
}

void CChangeEntry::Send(PacketPtr frame) {
    if (!frame) return;
    if (IsOpen()) {
        e_.command.AddPacket(std::move(frame));
        return;
    }
    // A frame that fails conversion, or arrives with no listener set, is dropped.
    if (const SendDataPtr packet = ToSendData(std::move(frame)))
        if (keep_) keep_(*packet);
}
