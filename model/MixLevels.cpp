/*
 * Stores one output's 18 mix levels by 1-based source number. Get and Set check the range, while
 * Pack and Load copy raw runs for the item bytes with no check; e.g. Pack(9, 8, b) copies sources
 * 9..16, the array's entries 8..15.
 */
#include "model/MixLevels.h"

#include <algorithm>

CMixLevels::CMixLevels() {
    levels_.fill(100);
}

uint8_t CMixLevels::Get(int source) const {
    if (source < 1 || source > kMixSourceCount) return 0;
    return levels_[static_cast<size_t>(source - 1)];
}

bool CMixLevels::Set(int source, uint8_t level) {
    if (source < 1 || source > kMixSourceCount) return false;
    uint8_t& stored = levels_[static_cast<size_t>(source - 1)];
    if (stored == level) return false;
    stored = level;
    return true;
}

void CMixLevels::Pack(int first, int count, uint8_t* bytes) const {
    const auto from = levels_.begin() + (first - 1);
    std::copy(from, from + count, bytes);
}

void CMixLevels::Load(int first, int count, const uint8_t* bytes) {
    std::copy(bytes, bytes + count, levels_.begin() + (first - 1));
}
