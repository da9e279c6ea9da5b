// Builders of every outgoing command frame:
//   6B 6B 6B EE | cmd | id | slot | group | channel | item | link | 0 | len(LE16)
//   | payload | XOR(cmd..payload) | AA
// Each builder returns a new packet owned by the caller, or null when asked
// for a slot, group or channel that does not exist: one frame, whole, which
// only BuildFrame makes (model/Packet.h). Callers hold g_DeviceLock while
// they build and queue.
#pragma once

#include "model/DataDefine.h"
#include "model/Packet.h"

#include <cstdint>
#include <memory>

constexpr int kFrameHeaderSize = 14;
constexpr int kFrameOverhead = 16; // header, checksum, trailer
constexpr uint8_t kFrameSync[4] = {0x6B, 0x6B, 0x6B, 0xEE};
constexpr uint8_t kCmdWrite = 0xA1;
constexpr uint8_t kCmdRead = 0xA2;
constexpr uint8_t kFrameTrailer = 0xAA;
constexpr uint8_t kReadAnyItem = 0x77;

enum FrameGroup : int {
    kGroupMic = 1,
    kGroupEffect = 2,
    kGroupMusic = 3,
    kGroupOutput = 4,
    kGroupStatus = 7, // BuildItemPacket only: the status request
    kGroupSystem = 9,
};

// Closes a frame whose header and payload are already in the buffer:
// checksum at length-2, trailer at length-1. Also remembers the payload's
// first bytes for the status request (under g_DeviceLock, which it takes).
void FinishFrame(uint8_t* buffer, int length);

// A frame's header as its builder chooses it (the device's id and the
// payload's length are the frame's own).
struct FrameHeader {
    uint8_t command = kCmdWrite;
    int slot = 0;
    int group = 0;
    int channel = 0;
    int item = 0;
    int link = 0;
};
// The one maker of a frame (model/Packet.h): the sync, the header, length
// bytes of payload, the checksum and the trailer (FinishFrame), and nothing
// else. Null for a length below 0 or beyond what the length field holds.
PacketPtr BuildFrame(const FrameHeader& header, const uint8_t* payload, int length);

PacketPtr BuildItemPacket(int group, int index, int item);
// What an output's item writer returns: the item packet of output ch when
// send is set, else none.
inline PacketPtr OutputItemPacket(int send, int ch, int item) {
    return send ? BuildItemPacket(kGroupOutput, ch, item) : nullptr;
}
// True for the status request BuildItemPacket(kGroupStatus, ...) builds.
bool IsStatusRequest(const CPacket& packet);
// True for a read of the system record BuildSystemReadPacket(record, ...) builds.
bool IsRecordRead(const CPacket& packet, int record);
// True for a write of the system record BuildSystemPacket(record, slot)
// builds, whatever its slot: the device writes a system record whichever
// slot its frame names. A packet is one frame (model/Packet.h): its header
// is all there is to read.
bool IsRecordWrite(const CPacket& packet, int record);
// Such a write of the current data's, slot 0.
bool IsCurrentRecordWrite(const CPacket& packet, int record);
// Output 0's block from the current image carries the lock mark and, while
// the data is locked, lockPassword (the model's, CPresetModel::LockPassword): one
// its field cannot hold goes as zeros, and the reason is appended to *refused
// for the caller's message. Every other block ignores the password.
PacketPtr BuildBlockPacket(int slot, int group, int index, int fromCurrent, int fromPreset,
                           const std::string& lockPassword, TextFieldErrors* refused = nullptr);
PacketPtr BuildBlockReadPacket(int slot, int group, int index, int flagA, int flagB);
PacketPtr BuildSystemReadPacket(int subType, int slot);
PacketPtr BuildSystemPacket(int subType, int slot);
// The write of system record subType (slot 0) with the given bytes rather
// than the window's: a record as a device holds it, with only what the
// user or a step changes of it (record 5's on byte, say). Null for a record
// BuildSystemPacket does not write from the records, or bytes of another length.
PacketPtr BuildRecordPacketOf(int subType, const std::vector<uint8_t>& bytes);

// 1 when another output shares the output's link key.
int IsOutputLinked(int output);

// XOR of the bytes, as the frame checksum computes it.
uint8_t FrameChecksum(const uint8_t* bytes, int count);
