// The source-selection group of one output (the system page's per-output
// source choice): the left-input and right-input switches with their off
// flags, the percentages C, D and E (E with an off flag of its own), a
// ratio shown as n to 100 - n percent and five on/off switch bits. The
// archive keeps four of its bytes; no item of the device block carries it
// and nothing sends it. The system page changes it through the output
// (OutputChannel.h); its texts are the parameter report's.
#pragma once

#include <cstdint>
#include <string>

class CArchive;

class COutputSources {
public:
    // Outputs 0, 2 and 4 switch the left input on, 1, 3 and 5 the right
    // one; the others neither.
    void SwitchOnForChannel(int index);
    // The off flag := off; the switch := 1 when off is 0, else 0. The
    // group's change flag := g_DeviceSynced. Linked outputs are not changed
    // here: the pages call the setters of each linked output themselves.
    void SetLeftOff(int off);
    void SetRightOff(int off);
    // Raised by the two setters; no poll reads it.
    int IsChanged() const { return changed_; }
    void SetChanged(int flag) { changed_ = flag; }

    uint8_t GetLeftSource() const { return left_; }
    uint8_t GetRightSource() const { return right_; }
    int GetLeftSourceOff() const { return leftOff_; }
    int GetRightSourceOff() const { return rightOff_; }

    // Left, right, value E and the ratio, one byte each; loading sets each
    // off flag from its value (0: off).
    void Serialize(CArchive& ar);

    // ---- texts of the parameter report ---------------------------------------
    // A switch's percentage, "0%" while it is off.
    std::string GetLeftSourceText() const;
    std::string GetRightSourceText() const;
    std::string GetPercentTextE() const;
    std::string GetPercentTextC() const;
    std::string GetPercentTextD() const;
    // "n%:100-n%".
    std::string GetRatioText() const;
    // "ON" / "OFF".
    std::string GetLeftSwitchText() const;
    std::string GetRightSwitchText() const;
    // Bit 0..4 of the switch bits; empty for another bit.
    std::string GetSwitchBitText(int bit) const;

private:
    uint8_t left_ = 50;
    uint8_t right_ = 50;
    uint8_t valueC_ = 50;
    uint8_t valueD_ = 40;
    uint8_t valueE_ = 80;
    uint8_t ratio_ = 50;
    uint8_t switchBits_ = 16;
    int leftOff_ = 1;
    int rightOff_ = 1;
    int valueEOff_ = 0;
    int changed_ = 0;
};
