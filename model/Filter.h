// One filter of a channel's equaliser: a peaking band, a shelf, the special
// last band of an output, or a high-pass / low-pass crossover filter.
//
// Besides its settings a filter carries what the link needs (the item code
// it is sent under, a changed flag, and the "applied" frequency last handed
// to the device, which follows a new frequency by at most one octave per
// frame) and its 241-point response curve. Its place on the equaliser graph
// (handles, label, curve outline, mouse drags) is FilterOnGraph.h; its texts
// are FilterTexts.h.
//
// Change marks: a marking setter assigns g_DeviceSynced to the changed
// flag (ChangeMark), so a change made while the device is not synchronised
// clears a mark that was still pending and is noted as one the device has
// not had.
//
// Threads: the link worker's poller reads the settings, steps the applied
// frequency and clears the changed flag under g_DeviceLock
// (CPresetModel::TakeNextPacket). So every setter, and every read of what
// the poller changes, requires the lock, as the graph's handles that change
// the settings do (FilterOnGraph.h); the clang build checks each caller.
#pragma once

#include "model/DeviceLock.h"
#include "model/FilterOnGraph.h"
#include "model/FilterResponse.h"
#include "model/GraphTypes.h"

#include <array>
#include <cstdint>
#include <string>

class CArchive;

// The control that shows a filter (a slider): told the new frequency when
// the user moves a crossover, and the gain code while a band is dragged.
class IFilterOwner {
public:
    virtual ~IFilterOwner() = default;
    virtual void SetFrequency(int hz) = 0;
    virtual void SetValue(int code) = 0;
};

constexpr int kFilterCurvePoints = kFreqTableSize; // one per entry of g_FreqTable
constexpr int kGainCodeFlat = 200;                 // 0 dB
constexpr int kGainWordOffset = 400;               // band records carry gain code + 400
constexpr int kSpecialBandItem = 30; // the special band pins its drawing frequency here
// The audio band of the filters. Applied frequencies at or below 0 are lost
// values: steps start again from the bottom instead of dividing by them.
constexpr int kFilterLowestFreq = 20;
constexpr int kFilterHighestFreq = 20000;

// 0 for 0.05 octave .. 295 for 3.00 octaves; a value between two codes falls
// to the lower one.
int BandwidthOctavesToCode(double octaves);

class CFilter {
public:
    CFilter();
    CFilter(const CFilter&) = delete;
    CFilter& operator=(const CFilter&) = delete;

    // --- Settings ----------------------------------------------------------
    int GetKind() const { return kind_; }
    uint8_t GetKindByte() const { return static_cast<uint8_t>(kind_); }
    uint8_t GetSlopeByte() const { return static_cast<uint8_t>(slope_); }
    uint8_t GetFamilyByte() const { return static_cast<uint8_t>(family_); }
    // 20000 for the special band, else the frequency.
    int GetFreq() const;
    // The frequency as stored (the special band's layout pins it at 20000).
    int GetStoredFreq() const { return freq_; }
    // The special band's user value, else the frequency.
    int GetDisplayFreq() const;
    // What band records and crossover items carry.
    int GetAppliedFreq() const REQUIRES(g_DeviceLock);
    // 200 while off or EQ-bypassed, else (gain + 20) x 10 rounded; 0..400
    // for -20..+20 dB (not clamped).
    int GetGainCode() const;
    double GetGain() const { return gain_; }
    double GetBandwidth() const { return bandwidth_; }
    // BandwidthOctavesToCode of the bandwidth.
    int GetBandwidthCode() const;
    int GetFamily() const { return family_; }
    int GetSlope() const { return slope_; }
    int IsBypassedOrFlat() const { return (eqBypass_ || off_) ? 1 : 0; }
    int IsChanged() const REQUIRES(g_DeviceLock) { return changed_; }
    int GetItemCode() const { return itemCode_; }
    int IsGraphicEq() const { return graphicEq_; }
    int IsBandHandle() const { return bandHandle_; }
    int GetDragOption() const { return dragOption_; }
    int HasReducedSlopes() const { return reducedSlopes_; }
    IFilterOwner* GetOwner() const { return owner_; }

    // fromUser: the user's change, which marks the filter and, while the
    // device is synchronised, leaves the applied frequency to follow in
    // octave steps; otherwise both frequencies take the value.
    void SetFreq(int freq, int fromUser) REQUIRES(g_DeviceLock);
    // Gain := code x 0.1 - 20 dB; exactly 0 dB turns the band off, any other
    // gain turns it on and clears the EQ bypass. Marks.
    void SetGainCode(int code) REQUIRES(g_DeviceLock);
    void SetBandwidthCode(int code) REQUIRES(g_DeviceLock);
    // Kind 32 also moves the applied frequency to 20000. Marks.
    void SetKind(int kind) REQUIRES(g_DeviceLock);
    void SetSlope(int slope, int mark) REQUIRES(g_DeviceLock);
    void SetFamily(int family, int mark) REQUIRES(g_DeviceLock);
    // The user's bypass of one band; a band at 0 dB stays off.
    void SetBypass(int off) REQUIRES(g_DeviceLock);
    // The channel-wide bypass: on saves the band's EQ bypass and sets it,
    // off puts the saved value back. Marks nothing.
    void SetEqBypass(int on) REQUIRES(g_DeviceLock);
    // Back to a flat band at the frequency; the caller sends the block.
    void ResetBand(int freq) REQUIRES(g_DeviceLock);
    void SetAppliedFreq(int freq) REQUIRES(g_DeviceLock) { applied_ = freq; }
    // The applied frequency is the frequency at once: no step is left (a
    // link's end, whose next link sends the channel whole; a crossover
    // written whole).
    void SettleAppliedFreq() REQUIRES(g_DeviceLock) { applied_ = freq_; }
    // Moves the applied frequency one octave towards the frequency (or onto
    // it within an octave) and keeps the filter changed; when the two are
    // already equal the changed flag takes the argument.
    void StepAppliedFreq(int flag) REQUIRES(g_DeviceLock);
    // The frames the poller has still to send for this filter: none while it
    // is not marked, else one per octave step still to take and the last.
    int SendsLeft() const REQUIRES(g_DeviceLock);
    // The item code decides whether the special band is drawn at 20 kHz.
    void SetItemCode(int code) REQUIRES(g_DeviceLock) {
        itemCode_ = code;
        UpdateCurve();
    }
    void SetBandHandle(int on) {
        bandHandle_ = on;
        Touch();
    }
    void SetReducedSlopes(int on) {
        reducedSlopes_ = on;
        UpdateCurve();
    }
    void SetDragOption(int option) { dragOption_ = option; }
    void SetGraphicEq(int on) REQUIRES(g_DeviceLock);
    void SetOwner(IFilterOwner* owner) { owner_ = owner; }

    // --- Archive and copy -------------------------------------------------
    void Serialize(CArchive& ar) REQUIRES(g_DeviceLock);
    // Settings of the other filter; the applied frequency takes the other's
    // frequency. Item code, handle mode, options and the changed flag stay.
    void CopyFrom(const CFilter& other) REQUIRES(g_DeviceLock);

    // --- Response curve and graph -----------------------------------------
    // The change count of the equaliser this filter belongs to: raised by
    // everything that changes what the graph draws of the filter (its curve,
    // handles, label boxes), so a picture drawn at the same count is still
    // right. A filter of no equaliser counts nothing.
    void SetChangeCounter(std::uint64_t* count) { changeCount_ = count; }
    // How many times any filter's curve was computed (a seam for the tests).
    static std::uint64_t CurveComputations();
    using Curve = std::array<double, kFilterCurvePoints>;
    // Response in dB at each frequency of g_FreqTable, up to date with the
    // settings whenever it is read.
    const Curve& GetCurve() const;
    // Every setter that changes what the curve shows calls this.
    void UpdateCurve();
    // The filter's handles, label and curve outline on the graph, and their drags.
    CFilterOnGraph& Graph() { return graph_; }
    const CFilterOnGraph& Graph() const { return graph_; }

private:
    // The graph places the handles from the settings and drags change them.
    friend class CFilterOnGraph;

    bool IsPinnedSpecial() const {
        return kind_ == FilterKind::Special && itemCode_ == kSpecialBandItem;
    }
    void Mark() REQUIRES(g_DeviceLock);
    void Touch() {
        if (changeCount_) ++*changeCount_;
    }
    void RefreshCurve() const;

    mutable Curve curve_{};
    mutable bool curveStale_ = false;
    CFilterOnGraph graph_{*this};
    IFilterOwner* owner_ = nullptr;
    std::uint64_t* changeCount_ = nullptr;
    int kind_ = FilterKind::Peaking;
    int freq_ = 1000;
    int applied_ = 20;
    int third_ = 20;
    int dragOption_ = 0;
    double gain_ = 0.0;
    int off_ = 1;
    int eqBypass_ = 0;
    int savedEqBypass_ = 0;
    // The channel-wide bypass is switched on and not yet off again.
    bool eqBypassHeld_ = false;
    double bandwidth_ = 0.57;
    int family_ = 0;
    int slope_ = 2;
    int itemCode_ = 0;
    int bandHandle_ = 1;
    int changed_ = 0;
    int reducedSlopes_ = 0;
    int graphicEq_ = 0;
};
