/*
 * Splits the parameter image and the system records into fields, so that a change to any byte of a
 * field marks every byte of it in a bit mask, one bit per byte. ImageField picks a field by
 * region: the preset name as one field, each effect or microphone item whole, and the music and
 * output blocks by their own layouts. MusicField and OutputField give those layouts relative to
 * the block's start. The Mark functions call the field lookups for each differing byte and set the
 * field's bits through MarkSpan; OverlayFields and ItemsOfFields then read the mask back with
 * Marked.
 */
#include "model/DataFields.h"

#include "model/DataDefine.h"
#include "model/DeviceRecords.h"
#include "model/DeviceView.h"
#include "model/FrameBuilder.h"

#include <algorithm>

namespace {

// Every byte below this is handled by ImageField's first branch and never scanned by
// ItemsOfFields.
constexpr size_t kFirstItemByte = kEffectBlockOffset;
// The first 31 items of a music or output block share one layout: bytes 0 to 5 of each item are
// three 16-bit words, and the rest are single bytes.
constexpr int kBandItems = 31;

FieldSpan Word(size_t at) {
    // Clearing the low bit makes either byte of a word give the same field: Word(5) and Word(4)
    // both give {4, 2}.
    return {at & ~size_t{1}, 2};
}

// The field of byte `at` of an output block.
FieldSpan OutputField(size_t at) {
    // item and in are the item's index within the block and the byte's place within that item; the
    // switch below is reached only for bytes past the band items.
    const size_t item = at / kItemSize, in = at % kItemSize;
    if (item < kBandItems) return in < 6 ? Word(at) : FieldSpan{at, 1};
    switch (at) {
    case 250:
    case 251:
    case 252:
    case 253: // gain, delay
    case 256:
    case 257:
    case 260:
    case 261: // the crossover's two frequencies
    case 282:
    case 283:
    case 284:
    case 285: // the dynamics' attack and release
        return Word(at);
    default:
        break;
    }
    // The password's six bytes form one field, so changing one character marks the whole text.
    if (at >= kOutPasswordOffset && at < kOutPasswordOffset + 6) return {kOutPasswordOffset, 6};
    return {at, 1};
}

// The field of byte `at` of a music input block.
FieldSpan MusicField(size_t at) {
    const size_t item = at / kItemSize, in = at % kItemSize;
    if (item < kBandItems) return in < 6 ? Word(at) : FieldSpan{at, 1};
    switch (at) {
    case 252:
    case 253:
    case 254:
    case 255: // delay, gain
    case 256:
    case 257:
    case 260:
    case 261: // the crossover's two frequencies
    case 272:
    case 273: // the threshold
        return Word(at);
    default:
        break;
    }
    // Every byte from 280 on falls in the name, whose eight bytes form one field starting at 280.
    if (at >= 280) return {280, 8}; // its name
    return {at, 1};
}

void MarkSpan(std::vector<uint8_t>& mask, size_t base, FieldSpan f) {
    for (size_t i = 0; i < f.length; ++i) {
        // Bits beyond the mask's size are skipped rather than written, so a field running past
        // what the mask covers is cut off at the mask's end.
        const size_t bit = base + f.at + i;
        if (bit / 8 < mask.size())
            mask[bit / 8] = static_cast<uint8_t>(mask[bit / 8] | 1u << (bit % 8));
    }
}

} // namespace

FieldSpan ImageField(size_t offset) {
    // Every byte of the preset name maps to one field of kPresetNameSize bytes at offset 0.
    if (offset < kFirstItemByte) return {0, offset < kPresetNameSize ? size_t{kPresetNameSize} : 1};
    if (offset < kMusicBlockOffset) {
        // The effect unit's and the microphone's items.
        const size_t item = (offset - kFirstItemByte) / kItemSize;
        return {kFirstItemByte + item * kItemSize, kItemSize};
    }
    if (offset < kOutputBlockOffset) {
        // Rounds the offset down to the start of its music block, so MusicField sees the byte's
        // place inside the block; its result is then shifted back by base.
        const size_t base = kMusicBlockOffset + (offset - kMusicBlockOffset) / kMusicBlockSize *
                                                    size_t{kMusicBlockSize};
        FieldSpan f = MusicField(offset - base);
        f.at += base;
        return f;
    }
    if (offset < kParamBlockSize) {
        const size_t base = kOutputBlockOffset + (offset - kOutputBlockOffset) / kOutputBlockSize *
                                                     size_t{kOutputBlockSize};
        FieldSpan f = OutputField(offset - base);
        f.at += base;
        return f;
    }
    // Bytes past the image are fields of one byte.
    return {offset, 1};
}

FieldSpan RecordField(int record, size_t offset) {
    if (record == kRecordMaster && offset < 2) return Word(offset); // the master volume
    // The page table's first 96 bytes are 48 words, four pages of twelve; byte 96, the current
    // page, stays a single byte.
    if (record == kRecordPageTable && offset < 96) return Word(offset);
    return {offset, 1};
}

std::vector<uint8_t> EmptyMask(size_t n) {
    // One bit per byte, rounded up: n = 10 gives two mask bytes.
    return std::vector<uint8_t>((n + 7) / 8, 0);
}

bool AnyMarked(const std::vector<uint8_t>& mask) {
    return std::any_of(mask.begin(), mask.end(), [](uint8_t b) { return b != 0; });
}

bool Marked(const std::vector<uint8_t>& mask, size_t i) {
    return i / 8 < mask.size() && (mask[i / 8] >> (i % 8) & 1u) != 0;
}

void MarkChangedImageFields(const uint8_t* before, const uint8_t* after,
                            std::vector<uint8_t>& mask) {
    // A mask of any other size is replaced by an empty one and loses its marks; a mask of the
    // right size keeps its earlier marks and gains the new ones.
    if (mask.size() != (kParamBlockSize + 7) / 8) mask = EmptyMask(kParamBlockSize);
    for (size_t i = 0; i < kParamBlockSize; ++i)
        if (before[i] != after[i]) MarkSpan(mask, 0, ImageField(i));
}

void MarkChangedRecordFields(int record, const uint8_t* before, const uint8_t* after, size_t n,
                             std::vector<uint8_t>& mask) {
    if (mask.size() != (n + 7) / 8) mask = EmptyMask(n);
    for (size_t i = 0; i < n; ++i)
        if (before[i] != after[i]) {
            FieldSpan f = RecordField(record, i);
            // Cuts a field that would end past n: with n = 1, a change to byte 0 of the master
            // gives the word {0, 2}, which is marked only as {0, 1}.
            f.length = std::min(f.length, n - f.at);
            MarkSpan(mask, 0, f);
        }
}

void OverlayFields(uint8_t* dst, const uint8_t* src, size_t n, const std::vector<uint8_t>& mask,
                   size_t maskAt) {
    // maskAt places dst's byte 0 at bit maskAt of the mask, so a slice of the image can be
    // overlaid using the whole image's mask.
    for (size_t i = 0; i < n; ++i)
        if (Marked(mask, maskAt + i)) dst[i] = src[i];
}

std::vector<ItemWrite> ItemsOfFields(const std::vector<uint8_t>& mask) {
    std::vector<ItemWrite> items;
    // Starts at the first item, so the name's bytes never become item writes.
    for (size_t item = kFirstItemByte; item < kParamBlockSize; item += kItemSize) {
        bool any = false;
        // Stops at the first marked byte; one is enough for the whole item to be written.
        for (size_t i = item; i < item + kItemSize && !any; ++i)
            any = Marked(mask, i);
        if (!any) continue;
        ItemWrite w;
        w.offset = item;
        if (item < kMicBlockOffset) {
            w.group = kGroupEffect;
            w.item = static_cast<int>((item - kEffectBlockOffset) / kItemSize);
        } else if (item < kMusicBlockOffset) {
            w.group = kGroupMic;
            w.item = static_cast<int>((item - kMicBlockOffset) / kItemSize);
        } else if (item < kOutputBlockOffset) {
            w.group = kGroupMusic;
            // channel is the music block's index, and item is the item's index within that block.
            w.channel = static_cast<int>((item - kMusicBlockOffset) / kMusicBlockSize);
            w.item = static_cast<int>((item - kMusicBlockOffset) % kMusicBlockSize / kItemSize);
        } else {
            w.group = kGroupOutput;
            w.channel = static_cast<int>((item - kOutputBlockOffset) / kOutputBlockSize);
            w.item = static_cast<int>((item - kOutputBlockOffset) % kOutputBlockSize / kItemSize);
        }
        items.push_back(w);
    }
    return items;
}

int ViewRegionOfImage(size_t offset, size_t* inRegion) {
    // The name region ends one byte short of kPresetNameSize, so the name's last byte maps to no
    // region.
    if (offset < kPresetNameSize - 1) {
        *inRegion = offset;
        return kViewName;
    }
    if (offset >= kMusicBlockOffset && offset < kOutputBlockOffset) {
        *inRegion = (offset - kMusicBlockOffset) % kMusicBlockSize;
        return kViewMusic + static_cast<int>((offset - kMusicBlockOffset) / kMusicBlockSize);
    }
    if (offset >= kOutputBlockOffset && offset < kParamBlockSize) {
        *inRegion = (offset - kOutputBlockOffset) % kOutputBlockSize;
        return kViewOutput + static_cast<int>((offset - kOutputBlockOffset) / kOutputBlockSize);
    }
    // inRegion is left as it was when no region holds the byte.
    return -1;
}
