/*
 * Turns a builder's choice of header fields and payload into one finished command packet. The
 * payload comes from the parameter image, a stored preset, a device record or zeroed scratch
 * bytes, and is copied into a Frame whose Finish hands it to BuildFrame. BuildFrame lays out the
 * sync bytes, the header and the length, and FinishFrame closes the frame with checksum and
 * trailer. FinishFrame also copies up to 8 payload bytes into g_LastPayload, so the status request
 * carries whatever the last finished frame began with. The builders take g_DeviceLock themselves
 * around every shared image, link key or remembered payload they read.
 */
#include "model/FrameBuilder.h"

#include "model/DataDefine.h"
#include "model/DeviceLock.h"
#include "model/Globals.h"
#include "model/RenameMarks.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// The status request repeats the first payload bytes of the frame built
// before it; whether the device reads them is its own affair. Both threads
// build frames (the UI thread and the link worker), so it is under
// g_DeviceLock: FinishFrame and the status request take the lock (re-entrant;
// most builders' callers hold it already).
std::array<uint8_t, 8> g_LastPayload GUARDED_BY(g_DeviceLock) = {};

// A frame being built: its header and payload, made whole by BuildFrame.
struct Frame {
    FrameHeader header;
    std::vector<uint8_t> payload;
    // Zero-filled to the requested length, so payload bytes a builder does not overwrite go out as
    // zeros.
    explicit Frame(int payloadLength) : payload(static_cast<size_t>(payloadLength), 0) {}
    void Header(uint8_t cmd, int slot, int group, int channel, int item, int link) {
        header = {cmd, slot, group, channel, item, link};
    }
    uint8_t* Payload() { return payload.data(); }
    PacketPtr Finish() {
        return BuildFrame(header, payload.data(), static_cast<int>(payload.size()));
    }
};

// Stored presets are numbered from 1; slot 0 names the current data wherever a builder accepts it.
bool ValidStoredSlot(int slot) {
    return slot >= 1 && slot <= kStoredPresetCount;
}

// Block of a group within a parameter block; null for a channel it lacks.
uint8_t* GroupBlock(uint8_t* block, int group, int index, int& size) {
    // size is set even when the result is null (a mic with index 1 sets kMicBlockSize), so callers
    // must test the pointer first; an unknown group leaves size untouched, and the effect group
    // has one block whatever the index.
    switch (group) {
    case kGroupMic:
        size = kMicBlockSize;
        return index == 0 ? MicBlock(block) : nullptr;
    case kGroupEffect:
        size = kEffectBlockSize;
        return EffectBlock(block);
    case kGroupMusic:
        size = kMusicBlockSize;
        return index >= 0 && index < kMusicInputCount ? MusicInBlock(index, block) : nullptr;
    case kGroupOutput:
        size = kOutputBlockSize;
        return index >= 0 && index < kOutputCount ? OutputBlock(index, block) : nullptr;
    default:
        return nullptr;
    }
}

// Items 31 and those above 33 never carry the link flag.
bool LinkedItem(int item) {
    return (item >= 0 && item <= 30) || item == 32 || item == 33;
}

} // namespace

uint8_t FrameChecksum(const uint8_t* bytes, int count) {
    // Starts at 0, so zero bytes give a checksum of 0.
    uint8_t x = 0;
    for (int i = 0; i < count; ++i)
        x ^= bytes[i];
    return x;
}

void FinishFrame(uint8_t* buffer, int length) {
    if (!buffer || length < kFrameOverhead) return;
    // The checksum covers everything after the sync bytes up to the checksum itself: with an
    // 8-byte payload the frame is 24 bytes, bytes 4..21 (18 bytes) are XORed into byte 22, and the
    // trailer goes in byte 23.
    buffer[length - 2] = FrameChecksum(buffer + 4, length - 6);
    buffer[length - 1] = kFrameTrailer;
    const int n = length - kFrameOverhead;
    // A frame without payload leaves g_LastPayload as it was; a shorter payload replaces only its
    // first n bytes and keeps the rest from earlier frames.
    if (n <= 0) return;
    DeviceLockGuard lock(g_DeviceLock);
    std::memcpy(g_LastPayload.data(), buffer + kFrameHeaderSize,
                static_cast<size_t>(std::min(n, 8)));
}

PacketPtr BuildFrame(const FrameHeader& header, const uint8_t* payload, int length) {
    // The length must fit the 16-bit length field, and a non-empty payload needs a source.
    if (length < 0 || length > 0xFFFF || (length > 0 && !payload)) return nullptr;
    std::vector<uint8_t> bytes(static_cast<size_t>(length + kFrameOverhead), 0);
    std::copy(std::begin(kFrameSync), std::end(kFrameSync), bytes.begin());
    bytes[4] = header.command;
    bytes[5] = static_cast<uint8_t>(g_DeviceId);
    // Each int header field is truncated to one byte here, so callers are relied on to pass values
    // within 0..255.
    bytes[6] = static_cast<uint8_t>(header.slot);
    bytes[7] = static_cast<uint8_t>(header.group);
    bytes[8] = static_cast<uint8_t>(header.channel);
    bytes[9] = static_cast<uint8_t>(header.item);
    bytes[10] = static_cast<uint8_t>(header.link);
    bytes[11] = 0;
    // The payload's length goes in bytes 12 and 13, after the zero byte 11.
    PutU16(&bytes[12], static_cast<unsigned>(length));
    if (length > 0) std::memcpy(&bytes[kFrameHeaderSize], payload, static_cast<size_t>(length));
    // The vector was sized with room for the checksum and trailer, which FinishFrame fills in
    // place.
    FinishFrame(bytes.data(), static_cast<int>(bytes.size()));
    return PacketPtr(new CPacket(std::move(bytes)));
}

int IsOutputLinked(int output) {
    if (output < 0 || output >= kOutputCount) return 0;
    DeviceLockGuard lock(g_DeviceLock);
    // A linear scan: the output counts as linked when any other output has an equal key; while
    // every key is still its initial 0, each output counts as linked.
    for (int i = 0; i < kOutputCount; ++i)
        if (i != output && g_LinkKey[i] == g_LinkKey[output]) return 1;
    return 0;
}

PacketPtr BuildItemPacket(int group, int index, int item) {
    Frame f(8);
    if (group == kGroupStatus) {
        // The status request is a read of system channel 3 whose 8-byte payload is a copy of the
        // last remembered payload.
        f.Header(kCmdRead, 0, kGroupSystem, 3, 0, 0);
        {
            DeviceLockGuard lock(g_DeviceLock);
            std::memcpy(f.Payload(), g_LastPayload.data(), g_LastPayload.size());
        }
        return f.Finish();
    }
    // The channels' writers call this holding the lock, others without it.
    DeviceLockGuard lock(g_DeviceLock);
    int size = 0;
    const uint8_t* block = GroupBlock(ParamImage(), group, index, size);
    // The item must lie inside the group's block: size / kItemSize gives the item count, and
    // anything outside it, including negatives, yields no packet.
    if (!block || item < 0 || item >= size / kItemSize)
        return nullptr; // no overflow for huge items
    // Only outputs carry a link flag, and only for the items LinkedItem accepts.
    const int link = group == kGroupOutput && LinkedItem(item) ? IsOutputLinked(index) : 0;
    f.Header(kCmdWrite, 0, group, index, item, link);
    // One item record is copied from the image at kItemSize * item within the block.
    std::memcpy(f.Payload(), block + kItemSize * item, kItemSize);
    return f.Finish();
}

bool IsStatusRequest(const CPacket& packet) {
    return IsRecordRead(packet, kRecordStatus);
}

bool IsRecordRead(const CPacket& packet, int record) {
    const uint8_t* f = packet.GetData();
    // A read matches only at exactly 24 bytes (an 8-byte payload) with the read command, the
    // system group and the record in the channel byte.
    return f && packet.GetLength() == kFrameOverhead + 8 && f[4] == kCmdRead &&
           f[7] == kGroupSystem && f[8] == record;
}

bool IsRecordWrite(const CPacket& packet, int record) {
    const uint8_t* f = packet.GetData();
    // Unlike the read test, any payload length is accepted, and the slot byte is not checked.
    return f && packet.GetLength() >= kFrameOverhead && f[4] == kCmdWrite && f[7] == kGroupSystem &&
           f[8] == record;
}

bool IsCurrentRecordWrite(const CPacket& packet, int record) {
    // Byte 6 is the slot; IsRecordWrite has already checked the length, so reading it is within
    // the frame.
    return IsRecordWrite(packet, record) && packet.GetData()[6] == 0;
}

PacketPtr BuildBlockPacket(int slot, int group, int index, int fromCurrent, int fromPreset,
                           const std::string& lockPassword, TextFieldErrors* refused) {
    DeviceLockGuard lock(g_DeviceLock);
    int size = 0;
    const uint8_t* src = nullptr;
    int link = 0;
    switch (group) {
    case kGroupMic:
    case kGroupMusic:
    case kGroupOutput:
        // For these groups fromPreset is ignored: without fromCurrent the source is a stored
        // preset, and only for a valid slot.
        if (fromCurrent)
            src = GroupBlock(ParamImage(), group, index, size);
        else if (ValidStoredSlot(slot))
            src = GroupBlock(StoredPreset(slot), group, index, size);
        if (group == kGroupOutput) link = IsOutputLinked(index);
        break;
    case kGroupEffect:
        size = 96; // the first 96 bytes of the effect block travel
        if (fromCurrent)
            src = EffectBlock();
        else if (fromPreset && ValidStoredSlot(slot))
            src = EffectBlock(StoredPreset(slot));
        else if (!fromPreset && slot >= 21 && slot < 21 + kDevicePresetCount)
            src = DevicePresetMemory(slot - 20) + 16;
        break;
    default:
        break;
    }
    // No source means an unknown group, a channel the group lacks, or a slot none of the branches
    // accepts.
    if (!src) return nullptr;
    Frame f(size);
    f.Header(kCmdWrite, slot, group, index, 0, link);
    std::memcpy(f.Payload(), src, static_cast<size_t>(size));
    // Reported once for each block frame built from the current image of a music input or an
    // output.
    if (fromCurrent && (group == kGroupMusic || group == kGroupOutput)) g_RenameMarks.ItemWentOut();
    if (fromCurrent && group == kGroupOutput && index == 0) {
        // The lock mark is written into the frame's copy only; the image keeps its own byte 288.
        // With neither flag set, the byte goes out as the image holds it.
        if (g_StateFlags[kFlagDataLocked].load()) {
            uint8_t password[16] = {};
            const TextFieldError e = StringToField(password, sizeof password, lockPassword);
            if (e != TextFieldError::None && refused) refused->push_back(e);
            f.Payload()[288] = '!';
            // Only the first 6 bytes of the 16-byte converted field travel.
            std::memcpy(f.Payload() + kOutPasswordOffset, password, 6);
        } else if (g_StateFlags[kFlagDataUnlocked].load()) {
            f.Payload()[288] = ' ';
        }
    }
    return f.Finish();
}

PacketPtr BuildBlockReadPacket(int slot, int group, int index, int flagA, int /*flagB*/) {
    DeviceLockGuard lock(g_DeviceLock);
    int size = 0;
    // The group lookup only checks that the group and channel exist; the block itself is not read,
    // and slots must lie in 0..40.
    if (slot < 0 || slot > 40 || !GroupBlock(ParamImage(), group, index, size)) return nullptr;
    // A non-zero flagA with a non-zero slot asks for item 0; any other call asks with
    // kReadAnyItem.
    const int item = flagA && slot != 0 ? 0 : kReadAnyItem;
    Frame f(8);
    f.Header(kCmdRead, slot, group, index, item, 0);
    return f.Finish();
}

PacketPtr BuildSystemReadPacket(int subType, int slot) {
    // Values beyond one byte are refused rather than truncated into the header.
    if (subType < 0 || subType > 255 || slot < 0 || slot > 255) return nullptr;
    Frame f(8);
    f.Header(kCmdRead, slot, kGroupSystem, subType, 0, 0);
    return f.Finish();
}

PacketPtr BuildRecordPacketOf(int subType, const std::vector<uint8_t>& bytes) {
    const size_t size = g_DeviceRecords.Record(subType).size();
    if (size == 0) return nullptr;
    // Records 0, 52 and 97 are refused even with the right size, since BuildSystemPacket takes
    // their bytes from elsewhere.
    if (bytes.size() != size || subType == 0 || subType == 52 || subType == 97) return nullptr;
    Frame f(static_cast<int>(size));
    f.Header(kCmdWrite, 0, kGroupSystem, subType, 0, 0);
    std::memcpy(f.Payload(), bytes.data(), size);
    return f.Finish();
}

PacketPtr BuildSystemPacket(int subType, int slot) {
    if (slot < 0 || slot > 255) return nullptr;
    DeviceLockGuard lock(g_DeviceLock);
    const uint8_t* src = nullptr;
    int n = 8;
    uint8_t scratch[16] = {};
    std::vector<uint8_t> record;
    switch (subType) {
    case 0:
        if (slot != 0 && !ValidStoredSlot(slot)) return nullptr;
        // 15 bytes of the image or preset go into the 16-byte scratch, so the payload's last byte
        // is always 0.
        std::memcpy(scratch, slot == 0 ? ParamImage() : StoredPreset(slot), 15);
        src = scratch;
        n = 16;
        break;
    case 2:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 64:
        // The record is copied into a local vector, which keeps the bytes valid until the memcpy
        // below; the payload takes the record's own length.
        record = g_DeviceRecords.Record(subType);
        src = record.data();
        n = static_cast<int>(record.size());
        break;
    case 52:
        src = g_DeviceRecords.Bytes().presetSelect;
        n = 1;
        break;
    case 65:
    case 96:
        // These send eight zero bytes.
        src = scratch;
        break;
    case 97:
        src = g_DeviceRecords.Bytes().transferMarker;
        break;
    case 98:
        // Only the low byte of the slot travels, followed by seven zero bytes.
        scratch[0] = static_cast<uint8_t>(g_StateFlags[kFlagLastDeliveredSlot].load());
        src = scratch;
        break;
    default:
        return nullptr;
    }
    Frame f(n);
    f.Header(kCmdWrite, slot, kGroupSystem, subType, 0, 0);
    std::memcpy(f.Payload(), src, static_cast<size_t>(n));
    return f.Finish();
}
