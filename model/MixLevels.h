// The mix level (0..100) of each of the 18 input sources in one output, by
// source number 1..18. The output's items 33 and 34 carry sources 1..8 and
// 9..16, eight bytes each; item 35 begins with sources 17 and 18.
#pragma once

#include <array>
#include <cstdint>

constexpr int kMixSourceCount = 18;

class CMixLevels {
public:
    // Every level 100.
    CMixLevels();

    // 0 outside 1..18.
    uint8_t Get(int source) const;
    // False, and nothing changes, outside 1..18 or for the level it has.
    bool Set(int source, uint8_t level);
    // count levels from source first on (all within 1..18), into or from as
    // many bytes.
    void Pack(int first, int count, uint8_t* bytes) const;
    void Load(int first, int count, const uint8_t* bytes);

private:
    std::array<uint8_t, kMixSourceCount> levels_;
};
