// Frames as the device sees them, for tests against the simulated device:
// a request built from the frame layout (not by the program's builders), and
// the device's record of what it took in without the idle status requests.
#pragma once

#include "model/DataDefine.h"
#include "model/DeviceView.h"
#include "model/FrameBuilder.h"
#include "tests/link/ByteDifference.h"
#include "tools/sim/SimDevice.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// A record as the device keeps it: its bytes, the rest of its eight zero.
inline std::vector<uint8_t> Record8(std::initializer_list<uint8_t> bytes) {
    std::vector<uint8_t> r(bytes);
    r.resize(8, 0);
    return r;
}

// A frame as the program writes it, from the layout: sync, command, id 1,
// slot, group, channel, item, link (1: an output of a link group), 0,
// length, payload, XOR, 0xAA.
inline std::vector<uint8_t>
RequestFrame(uint8_t command, int slot, int group, int channel, int item,
             const std::vector<uint8_t>& payload = std::vector<uint8_t>(8, 0), int link = 0) {
    const size_t n = payload.size();
    std::vector<uint8_t> f(16 + n, 0);
    const uint8_t head[14] = {0x6B,
                              0x6B,
                              0x6B,
                              0xEE,
                              command,
                              1,
                              static_cast<uint8_t>(slot),
                              static_cast<uint8_t>(group),
                              static_cast<uint8_t>(channel),
                              static_cast<uint8_t>(item),
                              static_cast<uint8_t>(link),
                              0,
                              static_cast<uint8_t>(n & 0xFF),
                              static_cast<uint8_t>(n >> 8)};
    std::copy(std::begin(head), std::end(head), f.begin());
    std::copy(payload.begin(), payload.end(), f.begin() + 14);
    uint8_t x = 0;
    for (size_t i = 4; i < 14 + n; ++i)
        x ^= f[i];
    f[14 + n] = x;
    f[15 + n] = 0xAA;
    return f;
}

inline bool IsStatusRead(const sim::SeenFrame& f) {
    return f.command == 0xA2 && f.group == 9 && f.channel == 3;
}

// The frames the device took in, without the idle link's status requests.
inline std::vector<sim::SeenFrame> WithoutStatus(const std::vector<sim::SeenFrame>& frames) {
    std::vector<sim::SeenFrame> out;
    for (const auto& f : frames)
        if (!IsStatusRead(f)) out.push_back(f);
    return out;
}

// Where the device's memory got differs from what it should hold: the first
// differing byte of its current data, of a stored preset or of a record, or
// "" when the two agree.
inline std::string MemoryDifference(const sim::DeviceMemory& got, const sim::DeviceMemory& want) {
    if (std::string d = ByteDifference("current data", got.image, want.image); !d.empty()) return d;
    for (size_t n = 0; n < want.presets.size() && n < got.presets.size(); ++n)
        if (std::string d = ByteDifference("stored preset " + std::to_string(n + 1), got.presets[n],
                                           want.presets[n]);
            !d.empty())
            return d;
    for (const auto& [record, bytes] : want.records) {
        const auto at = got.records.find(record);
        if (at == got.records.end()) return "record " + std::to_string(record) + " missing";
        if (std::string d = ByteDifference("record " + std::to_string(record), at->second, bytes);
            !d.empty())
            return d;
    }
    if (got.records.size() != want.records.size()) return "another number of records";
    return {};
}

// A part of the view's table (model/DeviceView.h) as a device's memory
// holds it: a name's first 13 bytes, as a read gives it; a block of the
// current data; the first bytes of a record.
inline std::vector<uint8_t> TellingPart(const sim::DeviceMemory& m, const ViewPart& part) {
    const auto from = [](const std::vector<uint8_t>& bytes, size_t at, size_t n) {
        return at + n <= bytes.size()
                   ? std::vector<uint8_t>(bytes.begin() + static_cast<long>(at),
                                          bytes.begin() + static_cast<long>(at + n))
                   : std::vector<uint8_t>();
    };
    switch (part.read) {
    case ViewRead::Name:
        return from(part.index == 0 ? m.image : m.presets.at(static_cast<size_t>(part.index - 1)),
                    kPresetNameOffset, 13);
    case ViewRead::Block:
        return from(m.image,
                    part.group == kGroupMusic
                        ? kMusicBlockOffset + static_cast<size_t>(part.index) * kMusicBlockSize
                        : kOutputBlockOffset + static_cast<size_t>(part.index) * kOutputBlockSize,
                    part.size);
    case ViewRead::Record: {
        const auto at = m.records.find(part.index);
        return at == m.records.end() ? std::vector<uint8_t>() : from(at->second, 0, part.size);
    }
    }
    return {};
}

// Whether two memories agree in what tells units of the kind apart: every
// part of the view's table. The rest (the sources, the master, the source
// setup, the stored presets' blocks) a device's own controls change or no
// read shows.
inline bool SameTellingData(const sim::DeviceMemory& a, const sim::DeviceMemory& b) {
    for (const ViewPart& part : kViewParts)
        if (TellingPart(a, part) != TellingPart(b, part)) return false;
    return true;
}
