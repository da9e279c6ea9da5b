// Where two byte strings first differ, in words for a test's failure: the
// first differing byte, or their lengths; "" when they agree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline std::string ByteDifference(const std::string& what, const std::vector<uint8_t>& got,
                                  const std::vector<uint8_t>& want) {
    if (got.size() != want.size())
        return what + " has " + std::to_string(got.size()) + " bytes, not " +
               std::to_string(want.size());
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i])
            return what + " byte " + std::to_string(i) + " is " + std::to_string(got[i]) +
                   ", not " + std::to_string(want[i]);
    return {};
}
