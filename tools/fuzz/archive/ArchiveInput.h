// The archive fuzzer's input form. Every valid document is about 28 KB, most
// of it the same from one to the next, so an input does not spell one out:
// its first byte picks the form.
// Even: the rest is the document as it is.
// Odd: edits of a fixed valid document (the one a new model stores). Two
// bytes (little-endian) give the length it is cut to (65535 or anything
// past its end: the whole document), then any number of patches, each an
// offset (two bytes, little-endian, wrapped into the cut document), a count
// (one byte) and that many bytes written there, stopping at the document's
// end or the input's. Mutations then change what the load decides on
// rather than copying 28 KB each time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <sanitizer/asan_interface.h>

namespace archivefuzz {

// The document an input stands for, edited in one buffer that stays from
// input to input; the room after the cut is poisoned, so that a read past
// the document's end is reported as on a buffer of its own size.
class DocumentOfInput {
public:
    explicit DocumentOfInput(std::vector<uint8_t> base)
        : base_(std::move(base)), bytes_(base_.size()) {
        // An offset of two bytes must reach every byte of the document.
        if (base_.size() > kMaxOffset + 1) std::abort();
    }
    // The document's bytes, valid until the next call.
    std::pair<const uint8_t*, size_t> Make(const uint8_t* data, size_t size) {
        if (size == 0) return {data, 0};
        if (!(data[0] & 1)) return {data + 1, size - 1};
        size_t at = 1;
        size_t length = base_.size();
        if (size >= 3) {
            length = std::min<size_t>(data[1] | data[2] << 8, base_.size());
            at = 3;
        }
        ASAN_UNPOISON_MEMORY_REGION(bytes_.data(), bytes_.size());
        std::memcpy(bytes_.data(), base_.data(), length);
        while (length > 0 && size - at >= 3) {
            size_t offset = (data[at] | data[at + 1] << 8) % length;
            size_t count = data[at + 2];
            at += 3;
            count = std::min({count, size - at, length - offset});
            std::memcpy(bytes_.data() + offset, data + at, count);
            at += count;
        }
        ASAN_POISON_MEMORY_REGION(bytes_.data() + length, bytes_.size() - length);
        return {bytes_.data(), length};
    }

private:
    static constexpr size_t kMaxOffset = 0xFFFF;
    const std::vector<uint8_t> base_;
    std::vector<uint8_t> bytes_;
};

} // namespace archivefuzz
