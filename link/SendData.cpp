/*
 * Turns built frames into queued packets and reports a queued packet's ready and notify states.
 * When g_ConnectionKind is 0, those states also depend on how far the packet's bytes have gone out
 * in 64-byte reports.
 */
#include "link/SendData.h"

#include "model/FrameBuilder.h"
#include "model/Globals.h"

#include <algorithm>
#include <cstring>

// A frame that is already a queued packet keeps its send policy, because its ownership moves over
// without a copy. Any other frame's bytes move into a new packet with the default policy.
SendDataPtr ToSendData(PacketPtr frame) {
    if (!frame || frame->GetLength() == 0) return nullptr;
    if (auto* queued = dynamic_cast<CSendData*>(frame.get())) {
        frame.release();
        return SendDataPtr(queued);
    }
    return std::make_unique<CSendData>(std::move(*frame));
}

bool IsDataWrite(const CSendData& p) {
    const uint8_t* frame = p.GetData();
    return frame && p.GetLength() >= kFrameHeaderSize && p.GetCommand() == 0 &&
           frame[4] == kCmdWrite;
}

// When g_ConnectionKind is 0, a packet is ready while any of its bytes remain unsent, whatever its
// ready flag says.
int CSendData::IsReady() const {
    if (g_ConnectionKind.load() != 0) return ready_;
    return chunk_ < GetLength() ? 1 : 0;
}

int CSendData::IsNotifyDone() const {
    if (g_ConnectionKind.load() != 0) return notifyDone_;
    return notifyDone_ && chunk_ == GetLength() ? 1 : 0;
}

int CSendData::IsNotifySent() const {
    if (g_ConnectionKind.load() != 0) return notifySent_;
    return notifySent_ && chunk_ >= GetLength() ? 1 : 0;
}

// A 150-byte frame goes out in three reports of 64, 64 and 22 bytes, and the third report's
// remaining bytes stay zero.
int CSendData::NextChunk(uint8_t (&report)[kHidReportSize]) {
    const int held = GetLength();
    if (chunk_ >= held) return 0;
    std::memset(report, 0, sizeof report);
    const int n = std::min(kHidReportSize - 1, held - chunk_);
    std::memcpy(report + 1, Frame().data() + chunk_, static_cast<size_t>(n));
    chunk_ += n;
    return 1;
}
