/*
 * Holds CArchive's out-of-line parts: buffer growth, doubles as raw 8-byte bit patterns, the
 * length prefix with its wide-string marker, and text conversion between UTF-8 and the archive's
 * GBK or UTF-16LE forms. A text goes out as GBK when Utf8ToGbk succeeds and otherwise in the wide
 * form; on load the marker decides which decoding applies. Every read goes through Take, so a
 * short or malformed value sets failed_ instead of reading past the span.
 */
#include "model/Archive.h"

#include "model/TextCodec.h"

#include <algorithm>
#include <cstring>

void CArchive::Grow(size_t n) {
    // The largest of the 32 KB reserve, double the current capacity and exactly what is needed:
    // the first Room(8) gives 32768; at capacity 32768 with 32760 used, Room(100) gives 65536.
    const size_t capacity = std::max({kSaveReserve, 2 * capacity_, used_ + n});
    std::unique_ptr<uint8_t[]> bigger(new uint8_t[capacity]);
    if (used_) std::memcpy(bigger.get(), out_.get(), used_);
    out_ = std::move(bigger);
    capacity_ = capacity;
}

void CArchive::Double(double& v) {
    static_assert(sizeof(double) == sizeof(uint64_t), "8-byte doubles");
    uint64_t bits = 0;
    if (loading_) {
        bits = Read<8>();
        // A check still reads the 8 bytes to advance the position but leaves v untouched.
        if (!checking_) std::memcpy(&v, &bits, sizeof v);
    } else {
        std::memcpy(&bits, &v, sizeof v);
        Write<8>(bits);
    }
}

namespace {

std::string Utf16ToUtf8(const uint8_t* p, size_t units) {
    std::string out;
    auto put = [&](uint32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    };
    for (size_t i = 0; i < units; ++i) {
        // Little-endian units. A high surrogate followed by a low one combines: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        const uint32_t u = p[2 * i] | (p[2 * i + 1] << 8);
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units) {
            const uint32_t low = p[2 * i + 2] | (p[2 * i + 3] << 8);
            if (low >= 0xDC00 && low < 0xE000) {
                put(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        // A lone surrogate of either kind becomes U+FFFD.
        put(u >= 0xD800 && u < 0xE000 ? 0xFFFD : u);
    }
    return out;
}

// UTF-16 units of a UTF-8 text; a malformed sequence becomes U+FFFD.
std::vector<uint16_t> Utf8ToUtf16(const std::string& s) {
    std::vector<uint16_t> out;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<uint8_t>(s[i]);
        // The lead byte gives the length: 110xxxxx is 2, 1110xxxx is 3, 11110xxx is 4; a stray
        // continuation byte or 0xF8 and above gives 0 and is skipped alone as U+FFFD.
        const size_t len = b < 0x80         ? 1
                           : (b >> 5) == 6  ? 2
                           : (b >> 4) == 14 ? 3
                           : (b >> 3) == 30 ? 4
                                            : 0;
        uint32_t c = 0xFFFD;
        if (len == 1) {
            c = b;
        } else if (len > 1 && i + len <= s.size()) {
            // 0x7F >> len keeps the lead's payload bits: 0x1F for 2, 0x0F for 3, 0x07 for 4.
            c = b & (0x7F >> len);
            for (size_t k = 1; k < len; ++k) {
                const auto cont = static_cast<uint8_t>(s[i + k]);
                if ((cont & 0xC0) != 0x80) {
                    c = 0xFFFD;
                    break;
                }
                c = (c << 6) | (cont & 0x3F);
            }
        }
        // A sequence cut off by the end of the text consumes the remaining bytes.
        i += len ? std::min(len, s.size() - i) : 1;
        // A 4-byte lead can encode past 0x10FFFF, which UTF-16 cannot hold.
        if (c > 0x10FFFF) c = 0xFFFD;
        if (c >= 0x10000) {
            out.push_back(static_cast<uint16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<uint16_t>(c));
        }
    }
    return out;
}

} // namespace

void CArchive::WriteLength(size_t n) {
    // Examples: 10 gives 0A; 300 gives FF 2C 01; 70000 gives FF FF FF 70 11 01 00. The word form
    // stops below 0xFFFE because that value marks a wide string.
    if (n < 0xFF) {
        Write<1>(n);
    } else if (n < 0xFFFE) {
        Write<1>(0xFF);
        Write<2>(n);
    } else {
        Write<1>(0xFF);
        Write<2>(0xFFFF);
        Write<4>(n);
    }
}

uint64_t CArchive::ReadLength(bool& wide) {
    wide = false;
    uint64_t n = Read<1>();
    if (n < 0xFF) return n;
    n = Read<2>();
    // After the marker the real length prefix follows; a second marker there is refused.
    if (n == 0xFFFE) {
        wide = true;
        bool again = false;
        n = ReadLength(again);
        if (again) failed_ = true; // one marker only
        return n;
    }
    return n == 0xFFFF ? Read<4>() : n;
}

void CArchive::ReadText(std::string& text, bool& wide) {
    text.clear();
    wide = false;
    const uint64_t n = ReadLength(wide);
    const uint64_t width = wide ? 2 : 1;
    const uint8_t* p = nullptr;
    // The length is compared with the bytes left divided by width before multiplying, so n * width
    // cannot overflow and an oversized length fails at once.
    if (failed_ || n > (inSize_ - pos_) / width || !Take(static_cast<size_t>(n * width), p)) {
        failed_ = true;
        return;
    }
    if (wide)
        text = Utf16ToUtf8(p, static_cast<size_t>(n));
    else
        text.assign(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
}

void CArchive::RawString(std::string& bytes) {
    if (!loading_) {
        WriteLength(bytes.size());
        if (!bytes.empty()) std::memcpy(Room(bytes.size()), bytes.data(), bytes.size());
        return;
    }
    std::string text;
    bool wide = false;
    ReadText(text, wide);
    // A wide text met by RawString fails the load and leaves an empty text.
    if (wide) { // raw bytes are never written wide
        failed_ = true;
        text.clear();
    }
    if (!checking_) bytes = std::move(text);
}

void CArchive::String(std::string& utf8) {
    if (!loading_) {
        if (auto gbk = Utf8ToGbk(utf8)) {
            RawString(*gbk);
            return;
        }
        const std::vector<uint16_t> units = Utf8ToUtf16(utf8);
        Write<1>(0xFF);
        Write<2>(0xFFFE);
        WriteLength(units.size());
        for (uint16_t u : units)
            Write<2>(u);
        return;
    }
    std::string text;
    bool wide = false;
    ReadText(text, wide);
    // Narrow bytes are GBK and are converted; the wide form is already UTF-8.
    if (!checking_) utf8 = wide ? std::move(text) : GbkToUtf8(text);
}
