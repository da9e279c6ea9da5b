/*
 * Formats one output's values as strings for the parameter report, reading them through the
 * channel's getters.
 */
#include "model/OutputTexts.h"

#include "model/OutputChannel.h"
#include "model/ValueTexts.h"

std::string COutputTexts::GetGainText() const {
    if (out_.IsMuted()) return "-60.0dB";
    // Code 600 gives "0.0dB"; code 400 gives "-20.0dB".
    return StrPrintf("%0.1fdB", out_.GetGain() * 0.1 - 60);
}

std::string COutputTexts::GetPolarityText() const {
    return PolarityText(out_.GetPolarity());
}

std::string COutputTexts::GetOutputOnText() const {
    return OnOffText(out_.GetOutputOn());
}

std::string COutputTexts::GetDelayText() const {
    return DelayText(out_.GetDelay());
}

std::string COutputTexts::GetAttackText() const {
    const int attack = out_.MixDynamics().GetAttackTime();
    // Code 10 gives "4ms"; code 6 gives "0.9ms"; code 0 gives "0.3ms".
    if (attack > 6) return StrPrintf("%dms", attack - 6);
    return StrPrintf("%0.1fms", (attack + 3) * 0.1);
}

std::string COutputTexts::GetReleaseText() const {
    static const char* const texts[] = {"Atk * 2", "Atk * 4",  "Atk * 6",
                                        "Atk * 8", "Atk * 16", "Atk * 32"};
    const int release = out_.MixDynamics().GetReleaseTime();
    // Checked first, so texts is only ever indexed with 0..5.
    if (release < 0 || release > 5) return std::string();
    return texts[release];
}
