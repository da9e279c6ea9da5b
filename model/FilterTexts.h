// The texts of one filter's settings, as the parameter report and the
// graph's handle labels word them. Names of families and equaliser types
// follow the language (g_LanguageFlag).
#pragma once

#include <string>

class CFilter;

class CFilterTexts {
public:
    explicit CFilterTexts(const CFilter& filter) : filter_(filter) {}

    // "1000Hz": the stored frequency (the special band's as its layout pins it).
    std::string FormatFreq() const;
    // "0.0dB" while off or EQ-bypassed.
    std::string FormatGain() const;
    std::string FormatBandwidth() const;
    // Three decimals, two above 10.
    std::string FormatQ() const;
    // The crossover family's name; empty outside 0..2.
    std::string FormatFamily() const;
    // A shelf's slope: "6dB/Oct" or "12dB/Oct"; empty for others.
    std::string FormatShelfSlope() const;
    // A crossover's slope: 6..48 dB per octave or "OFF" (12 and 24 only with
    // the reduced slopes); empty for others.
    std::string FormatSlope() const;
    // Peaking, low shelf or high shelf; empty for other kinds.
    std::string FormatEqType() const;

private:
    const CFilter& filter_;
};
