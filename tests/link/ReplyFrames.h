// Reply frames built here from the reply layout, and a command engine fed
// with them as the transports feed it. No test framework: the gallery uses
// them too.
#pragma once

#include "link/CommandEngine.h"
#include "link/LinkGlobals.h"
#include "link/SendData.h"
#include "model/FrameBuilder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

// A reply frame from the sync bytes on:
// 6B 6B 6B EE code id slot group channel item 0 0 len(LE16) payload xor AA
inline std::vector<uint8_t> ReplyFrame(uint8_t code, int slot, int group, int channel, int item,
                                       const std::vector<uint8_t>& payload = {}) {
    std::vector<uint8_t> f = {0x6B,
                              0x6B,
                              0x6B,
                              0xEE,
                              code,
                              1,
                              static_cast<uint8_t>(slot),
                              static_cast<uint8_t>(group),
                              static_cast<uint8_t>(channel),
                              static_cast<uint8_t>(item),
                              0,
                              0,
                              static_cast<uint8_t>(payload.size() & 0xFF),
                              static_cast<uint8_t>(payload.size() >> 8)};
    // Byte by byte: gcc 12 takes a range insert after the braced head, once
    // inlined in an optimised build, for a copy out of bounds.
    for (uint8_t b : payload)
        f.push_back(b);
    uint8_t x = 0;
    for (size_t i = 4; i < f.size(); ++i)
        x ^= f[i];
    f.push_back(x);
    f.push_back(0xAA);
    return f;
}

inline std::vector<uint8_t> Ack() {
    return ReplyFrame('Q', 0, 4, 0, 5);
}
inline std::vector<uint8_t> Data(int slot, int group, int channel,
                                 const std::vector<uint8_t>& payload, int item = kReadAnyItem) {
    return ReplyFrame('S', slot, group, channel, item, payload);
}

inline std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Hands bytes to the engine as TCP reads of at most piece bytes; the first
// result that ends the exchange, else kFeedMore.
inline int FeedAsReads(CCommandEngine& cmd, const std::vector<uint8_t>& bytes,
                       size_t piece = kNetRxSize) {
    int result = kFeedMore;
    uint8_t received[kNetRxSize];
    for (size_t at = 0; at < bytes.size(); at += piece) {
        const size_t n = std::min(piece, bytes.size() - at);
        std::copy_n(bytes.begin() + static_cast<long>(at), n, received);
        const int r = cmd.FeedNetBytes(received, static_cast<int>(n));
        if (result == kFeedMore) result = r;
    }
    return result;
}

// The same as 64-byte USB input reports (report id 0, zero padding).
inline int FeedAsReports(CCommandEngine& cmd, const std::vector<uint8_t>& bytes) {
    int result = kFeedMore;
    uint8_t report[kHidReportSize];
    for (size_t at = 0; at < bytes.size(); at += kHidDataSize) {
        std::fill(std::begin(report), std::end(report), 0);
        const size_t n = std::min<size_t>(kHidDataSize, bytes.size() - at);
        std::copy_n(bytes.begin() + static_cast<long>(at), n, report + 1);
        const int r = cmd.FeedUsbReport(report, kHidReportSize);
        if (result == kFeedMore) result = r;
    }
    return result;
}
