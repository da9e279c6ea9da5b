/*
 * Holds an output's source choice and turns it into the parameter report's texts. The two setters
 * keep each switch and its off flag opposite and raise the change flag. SwitchOnForChannel does
 * the same for outputs 0..5 without the flag. Loading an archive derives the off flags from the
 * archived values.
 */
#include "model/OutputSources.h"

#include "model/Archive.h"
#include "model/Globals.h"
#include "model/ValueTexts.h"

namespace {

std::string PercentText(int value) {
    return StrPrintf("%d%%", value);
}

} // namespace

void COutputSources::SwitchOnForChannel(int index) {
    // Here the off flag is cleared and the switch set to 1, with no change mark.
    if (index == 0 || index == 2 || index == 4) {
        leftOff_ = 0;
        left_ = 1;
    } else if (index == 1 || index == 3 || index == 5) {
        rightOff_ = 0;
        right_ = 1;
    }
}

void COutputSources::SetLeftOff(int off) {
    leftOff_ = off;
    left_ = off == 0 ? 1 : 0;
    changed_ = ChangeMark();
}

void COutputSources::SetRightOff(int off) {
    rightOff_ = off;
    right_ = off == 0 ? 1 : 0;
    changed_ = ChangeMark();
}

void COutputSources::Serialize(CArchive& ar) {
    ar.Byte(left_);
    ar.Byte(right_);
    ar.Byte(valueE_);
    ar.Byte(ratio_);
    if (ar.IsLoading()) {
        // A value of 0 reads as off: left_ 0 gives leftOff_ 1.
        leftOff_ = left_ == 0 ? 1 : 0;
        rightOff_ = right_ == 0 ? 1 : 0;
        valueEOff_ = valueE_ == 0 ? 1 : 0;
    }
}

std::string COutputSources::GetLeftSourceText() const {
    // The off flag wins over the value. With the defaults, leftOff_ 1 and left_ 50, the text is
    // "0%".
    return leftOff_ ? "0%" : PercentText(left_);
}

std::string COutputSources::GetRightSourceText() const {
    return rightOff_ ? "0%" : PercentText(right_);
}

std::string COutputSources::GetPercentTextE() const {
    return valueEOff_ ? "0%" : PercentText(valueE_);
}

std::string COutputSources::GetPercentTextC() const {
    return PercentText(valueC_);
}

std::string COutputSources::GetPercentTextD() const {
    return PercentText(valueD_);
}

std::string COutputSources::GetRatioText() const {
    // ratio_ 30 gives "30%:70%".
    return StrPrintf("%d%%:%d%%", ratio_, 100 - ratio_);
}

std::string COutputSources::GetLeftSwitchText() const {
    return left_ ? "ON" : "OFF";
}

std::string COutputSources::GetRightSwitchText() const {
    return right_ ? "ON" : "OFF";
}

std::string COutputSources::GetSwitchBitText(int bit) const {
    if (bit < 0 || bit > 4) return std::string();
    // The default bits, 16, have only bit 4 set.
    return OnOffText((switchBits_ >> bit) & 1);
}
