// The fields of the device's data as the device lays them out, so that what
// a user changed while no device took it goes onto a device's own data field
// by field: a 16-bit value is one field of two bytes, a text (the lock
// password, a music input's name) one field, and any other byte a field of
// its own. The microphone's and the effect unit's items are one field each:
// the program gives their bytes no meaning of its own.
//
// A mask holds bit i (byte i / 8, bit i % 8) for byte i of what it covers:
// the current image (kParamBlockSize bytes) or one system record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct FieldSpan {
    size_t at = 0;
    size_t length = 1;
    bool operator==(const FieldSpan& o) const { return at == o.at && length == o.length; }
};

// The field of the current image that byte `offset` lies in.
FieldSpan ImageField(size_t offset);
// The field of system record `record` that byte `offset` lies in.
FieldSpan RecordField(int record, size_t offset);

// A mask for n bytes, every bit clear.
std::vector<uint8_t> EmptyMask(size_t n);
bool AnyMarked(const std::vector<uint8_t>& mask);
bool Marked(const std::vector<uint8_t>& mask, size_t i);
// Every byte of each field in which `before` and `after` differ is marked
// (the mask keeps what it had marked).
void MarkChangedImageFields(const uint8_t* before, const uint8_t* after,
                            std::vector<uint8_t>& mask);
void MarkChangedRecordFields(int record, const uint8_t* before, const uint8_t* after, size_t n,
                             std::vector<uint8_t>& mask);
// Each of the n bytes from src whose bit (maskAt + i) is marked goes over dst.
void OverlayFields(uint8_t* dst, const uint8_t* src, size_t n, const std::vector<uint8_t>& mask,
                   size_t maskAt);

// An item of the current image as an item write names it.
struct ItemWrite {
    size_t offset = 0; // in the image
    int group = 0;
    int channel = 0;
    int item = 0;
};
// The items of the current image that hold a marked byte, in the image's
// order; the name's bytes are none (the name goes as a record).
std::vector<ItemWrite> ItemsOfFields(const std::vector<uint8_t>& mask);
// The view's region (DeviceView.h) that byte `offset` of the current image
// lies in, and where in it (-1: none).
int ViewRegionOfImage(size_t offset, size_t* inRegion);
