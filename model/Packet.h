// One command frame as the frame builder makes it (model/FrameBuilder.h):
// the sync, the header, the payload, the checksum and the trailer, and
// nothing before or after. Only the frame builder makes one and its bytes
// never change after, so that whoever reads a frame's header (whether it
// writes the master, whether it writes data at all) reads the whole of what
// goes to the device: no caller can put a second frame, or a byte before the
// first, into what it sends. What the link does with it on the wire
// (chunking into reports, retries, progress, notifications) is the link's.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CPacket;
struct FrameHeader;
using PacketPtr = std::unique_ptr<CPacket>;

class CPacket {
public:
    virtual ~CPacket() = default;
    CPacket(CPacket&&) = default;
    CPacket& operator=(CPacket&&) = default;

    // The frame's bytes (null for a frame moved away) and how many they are.
    const uint8_t* GetData() const { return frame_.empty() ? nullptr : frame_.data(); }
    int GetLength() const { return static_cast<int>(frame_.size()); }

protected:
    const std::vector<uint8_t>& Frame() const { return frame_; }

private:
    // The frame builder's alone (model/FrameBuilder.cpp).
    explicit CPacket(std::vector<uint8_t> frame) : frame_(std::move(frame)) {}
    friend PacketPtr BuildFrame(const FrameHeader& header, const uint8_t* payload, int length);

    std::vector<uint8_t> frame_;
};
