/*
 * Builds the display strings for a filter's settings, reading them only through CFilter's getters.
 * A family, kind or slope code outside the known ones gives an empty string. Names with two
 * languages are chosen by BiText::Pick.
 */
#include "model/FilterTexts.h"

#include "model/Filter.h"
#include "model/Globals.h"
#include "model/ValueScale.h"
#include "model/ValueTexts.h"

// Uses the stored frequency, so a special band whose layout pinned it shows 20000Hz.
std::string CFilterTexts::FormatFreq() const {
    return StrPrintf("%dHz", filter_.GetStoredFreq());
}

std::string CFilterTexts::FormatGain() const {
    if (filter_.IsBypassedOrFlat()) return "0.0dB";
    return StrPrintf("%0.1fdB", filter_.GetGain());
}

std::string CFilterTexts::FormatBandwidth() const {
    return StrPrintf("%0.2fOct", filter_.GetBandwidth());
}

// Two decimals above 10 and three below: 1.414 prints as "1.414" and 12.3 as "12.30".
std::string CFilterTexts::FormatQ() const {
    const double q = BandwidthCodeToQ(filter_.GetBandwidthCode());
    return StrPrintf(q > 10 ? "%0.2f" : "%0.3f", q);
}

std::string CFilterTexts::FormatFamily() const {
    static const BiText names[] = {
        {"宁克-锐", "Link-Ril"}, {"贝塞尔", "Bessel"}, {"巴特沃斯", "Butter-W"}};
    const int family = filter_.GetFamily();
    if (family < 0 || family > 2) return std::string();
    return names[family].Pick();
}

std::string CFilterTexts::FormatShelfSlope() const {
    const int slope = filter_.GetSlope();
    if (slope == 0) return "6dB/Oct";
    if (slope == 1) return "12dB/Oct";
    return std::string();
}

// Slope codes 0 up to kCrossoverSlopeOff step 6 dB per code: code 3 gives 24dB/Oct. With reduced
// slopes, only codes 1 and 2 have a text.
std::string CFilterTexts::FormatSlope() const {
    const int slope = filter_.GetSlope();
    if (filter_.HasReducedSlopes()) {
        if (slope == 1) return "12dB/Oct";
        if (slope == 2) return "24dB/Oct";
        return std::string();
    }
    if (slope >= 0 && slope < kCrossoverSlopeOff) return StrPrintf("%ddB/Oct", 6 * (slope + 1));
    if (slope == kCrossoverSlopeOff) return "OFF";
    return std::string();
}

std::string CFilterTexts::FormatEqType() const {
    static const BiText names[] = {{"参量均衡", "PEQ"}, {"低架", "Lo_Shf"}, {"高架", "Hi_Shf"}};
    const int kind = filter_.GetKind();
    if (kind < 0 || kind > 2) return std::string();
    return names[kind].Pick();
}
