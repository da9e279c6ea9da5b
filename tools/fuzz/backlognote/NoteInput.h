// The note fuzzer's input form. A note ends with a checksum of all its
// bytes, which a mutation almost never keeps right: spelt out, nearly every
// input would stop at the checksum. So the first byte picks the form.
// Odd: the rest is a note without its last four bytes, and the checksum of
// the rest is put after it, so that mutations reach the fields.
// Even: the rest is the note's file as it is (a checksum that does not
// match, a file of another program).
// An empty input is the empty file.
#pragma once

#include "link/BacklogNote.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace notefuzz {

constexpr uint8_t kSealed = 1;

// The file an input stands for.
inline std::string NoteOfInput(const uint8_t* data, size_t size) {
    if (size == 0) return {};
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & kSealed) {
        const uint32_t sum = BacklogNoteChecksum(bytes, bytes.size());
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>(sum >> (8 * i) & 0xFF));
    }
    return bytes;
}

} // namespace notefuzz
