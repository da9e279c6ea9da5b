// The texts of one output's values for the parameter report, worded as the
// other channels word theirs (ValueTexts.h). The source-selection group's
// texts are the group's own (OutputSources.h).
#pragma once

#include <string>

class COutputChannel;

class COutputTexts {
public:
    explicit COutputTexts(const COutputChannel& out) : out_(out) {}

    // "-60.0dB" while muted, else code x 0.1 - 60 dB.
    std::string GetGainText() const;
    std::string GetPolarityText() const;
    std::string GetOutputOnText() const;
    std::string GetDelayText() const;
    // Codes above 6: code - 6 ms; below, (code + 3) x 0.1 ms.
    std::string GetAttackText() const;
    // "Atk * 2" .. "Atk * 32" for codes 0..5; empty for others.
    std::string GetReleaseText() const;
    // The rows the output has no value for.
    std::string GetEmptyTextA() const { return std::string(); }
    std::string GetEmptyTextB() const { return std::string(); }
    std::string GetEmptyTextC() const { return std::string(); }

private:
    const COutputChannel& out_;
};
