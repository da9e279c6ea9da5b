// One of the processor's twelve output channels: on/off, polarity, gain,
// delay, EQ mode, speaker type, a 31-band equaliser with its crossover, the
// mix level of each of 18 input sources, the limiter's attack and release,
// and the per-output source choice of the system page. The mix levels with
// the limiter times (items 33..35, OutputMixDynamics.h) and the source
// choice (OutputSources.h) are parts of their own; the parameter report's
// texts of the values are OutputTexts.h.
//
// The device keeps an output as a 296-byte block of 37 items of 8 bytes:
//   0..30 bands (band records, see Equaliser.h)
//   31  248 on, 249 polarity, 250..251 gain (0 while muted), 252..253 delay,
//       254 EQ mode, 255 speaker type
//   32  256..263 crossover record
//   33  264..271 mix levels of sources 1..8
//   34  272..279 mix levels of sources 9..16
//   35  280 source 17, 281 source 18, 282..283 attack, 284..285 release
//       (286..287 are not the channel's)
//   36  288..295 the lock bytes, which the channel also reads as its name
//
// Setters mark the item they change with g_DeviceSynced; the send poller
// packs a marked item into the image, clears the mark and sends it. The
// item writers pack an item into the current image and, with their flag
// set, return its packet for the caller to queue. They clear no mark.
#pragma once

#include "model/ChannelColors.h"
#include "model/ChannelCurve.h"
#include "model/DeviceLock.h"
#include "model/Equaliser.h"
#include "model/FrameBuilder.h"
#include "model/NameField.h"
#include "model/OutputMixDynamics.h"
#include "model/OutputSources.h"

#include <cstdint>
#include <string>

class CArchive;

// The system page's limiter and compressor values of an output, but for the
// limiter's attack and release (the output's own, item 35). The model keeps
// none of them, as no item of the output's block carries them: a value set
// is dropped and each reads 0.
class CSystemPageDynamics {
public:
    void SetLimiterLevel(int) {}
    void SetCompressorLevel(int) {}
    void SetCompressorAttack(int) {}
    void SetCompressorRelease(int) {}
    void SetRatio(int) {}
    int16_t GetLimiterLevel() const { return 0; }
    int16_t GetCompressorLevel() const { return 0; }
    int16_t GetCompressorAttack() const { return 0; }
    int16_t GetCompressorRelease() const { return 0; }
};

class COutputChannel {
public:
    COutputChannel();
    COutputChannel(const COutputChannel&) = delete;
    COutputChannel& operator=(const COutputChannel&) = delete;

    // 31 bands, crossover item, high-pass drag option, high-pass and
    // low-pass frequencies.
    void BuildEq(int last, int item, int highPassOption, int highPassFreq, int lowPassFreq);

    // --- Device values (each marks its item) --------------------------------
    void SetName(const std::string& name);
    void SetGain(int16_t code); // also mutes at code 0
    void SetDelay(int16_t code);
    void SetOutputOn(uint8_t on);
    void SetPolarity(uint8_t polarity);
    // Hands the mode to the bands, not to the crossover filters.
    void SetEqMode(uint8_t mode) REQUIRES(g_DeviceLock);
    // Items 33..35: the mix levels of the input sources and the limiter's
    // attack and release, with their marks.
    COutputMixDynamics& MixDynamics() { return mixDynamics_; }
    const COutputMixDynamics& MixDynamics() const { return mixDynamics_; }

    // --- Speaker type, set-up and flags -------------------------------------
    // The type and its default crossover (marked, so item 32 is sent).
    void SetSpeakerType(int type) REQUIRES(g_DeviceLock);
    // The type and the high-pass drag option only.
    void SetSpeakerTypeKeepCrossover(int type);
    // Outputs 0..5 also switch their input of the source-selection group on.
    void SetChannelIndex(int index);
    void SetCurveColor(COLORREF color) { curveColor_ = color; }
    void SetCurveGdiColor(const ArgbColor& color) { curveArgb_ = color; }

    void SetNameDirty(int flag) { nameChanged_ = flag; }
    void SetBasicDirty(int flag) { basicChanged_ = flag; }
    int IsNameDirty() const { return nameChanged_; }
    int IsBasicDirty() const { return basicChanged_; }
    // Every item mark but the name's := flag, the source group's included;
    // every filter steps with it.
    void SetAllDirty(int flag) REQUIRES(g_DeviceLock);
    // The channel-wide EQ bypass on every filter, crossovers included;
    // returns the filter count.
    int SetFiltersOption(int on) REQUIRES(g_DeviceLock);
    int UpdateAllEqBypassed();
    void CopyEqFrom(const COutputChannel& other) REQUIRES(g_DeviceLock);

    // The system page's limiter and compressor values the model does not keep.
    CSystemPageDynamics& SystemPageDynamics() { return systemPageDynamics_; }

    // --- Getters ------------------------------------------------------------
    int16_t GetGain() const { return mute_ ? 0 : gain_; } // 0 while muted
    int IsMuted() const { return mute_; }
    int16_t GetDelay() const { return delay_; }
    uint8_t GetOutputOn() const { return on_; }
    uint8_t GetPolarity() const { return polarity_; }
    uint8_t GetEqMode() const { return eqMode_; }
    uint8_t GetSpeakerType() const { return speakerType_; }
    // The source-selection group, its change flag and its texts.
    COutputSources& Sources() { return sources_; }
    const COutputSources& Sources() const { return sources_; }
    std::string GetName() const { return name_.GetText(); }
    // The equaliser; its crossover marks are taken with TakeCrossoverChanged.
    CEqualiser& GetEq() { return eq_; }
    // Element i (0..30 bands, 31 high-pass, 32 low-pass); null outside.
    CFilter* GetFilter(int i) const { return eq_.GetAt(i); }
    CFilter* GetHighPass() const { return eq_.GetHighPass(); }
    CFilter* GetLowPass() const { return eq_.GetLowPass(); }
    COLORREF GetCurveColor() const { return curveColor_; }
    ArgbColor GetCurveGdiColor() const { return curveArgb_; }

    // --- Block writers (current image) and loaders ---------------------------
    // Items 33..35 are written by MixDynamics().
    PacketPtr WriteBasicItem(int send) REQUIRES(g_DeviceLock);
    PacketPtr WriteCrossoverItem(int send) REQUIRES(g_DeviceLock);
    // The crossover's target frequencies at once, unmarked; always a packet.
    PacketPtr WriteCrossoverFromFilters() REQUIRES(g_DeviceLock);
    // Writes band `band` into its item of the current image and builds that
    // item's frame, with item code `item`; sends nothing. Null for no band.
    PacketPtr WriteBandItem(int band, int item) REQUIRES(g_DeviceLock);
    // The frame of item 36 as the image holds it; writes and sends nothing.
    PacketPtr NameItemPacket();
    // Bands, then items 31, 32, 34, 35, 33; item 36 untouched; no packet.
    void WriteAllItems() REQUIRES(g_DeviceLock);
    // From any block of this layout (current image or a stored preset);
    // raises no mark.
    void LoadFromImageBlock(const uint8_t* block) REQUIRES(g_DeviceLock);
    void LoadBasicRecord(const uint8_t* record) REQUIRES(g_DeviceLock);
    // Loaded values: the crossover is not marked.
    void LoadCrossover(const uint8_t* record) REQUIRES(g_DeviceLock);
    ItemRecord GetCrossoverRecord() const REQUIRES(g_DeviceLock) { return eq_.PackCrossover(); }

    // --- Archive and curve --------------------------------------------------
    void Serialize(CArchive& ar) REQUIRES(g_DeviceLock);
    void SetGraphRect(const GraphRect& plotArea) REQUIRES(g_DeviceLock);
    void UpdateCurve();
    void UpdateCurveOffset() { curve_.UpdateOffset(); }
    const CChannelCurve& GetCurve() const { return curve_; }
    // Raised by every change of the equaliser that the graph draws.
    std::uint64_t GetChangeCount() const { return eq_.GetChangeCount(); }

private:
    CChannelCurve curve_;
    CNameField name_{CNameField::Read::AllBytes};
    CEqualiser eq_;
    uint8_t polarity_ = 0;
    uint8_t on_ = 1;
    int16_t gain_ = 600;
    int mute_ = 0;
    int16_t delay_ = 0;
    uint8_t eqMode_ = 0;
    uint8_t speakerType_ = 0;
    COutputMixDynamics mixDynamics_;
    COutputSources sources_;
    CSystemPageDynamics systemPageDynamics_;
    int nameChanged_ = 0;
    int basicChanged_ = 0;
    int channelIndex_ = 0;
    COLORREF curveColor_ = 0;
    ArgbColor curveArgb_{255, 0, 0, 0};
    int allBandsBypassed_ = 0;
};
