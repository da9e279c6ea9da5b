/*
 * Places one filter on the equaliser graph and turns mouse drags into changes of its settings.
 * SetGraphRect stores the plotting area's size, lays out the handles, and fixes the x of the curve
 * outline and its two 0 dB anchors. GetCurvePoints fills in the outline's y only when it is read
 * while stale. The layout functions write the handle, edge and label rectangles in graph-window
 * pixels, and each raises the equaliser's change count through Touch. The drag methods run under
 * g_DeviceLock and change the filter through its setters or, as a friend, its fields directly,
 * then lay the handle out again.
 */
#include "model/FilterOnGraph.h"

#include "model/Filter.h"
#include "model/FilterTexts.h"
#include "model/Globals.h"
#include "model/ValueTexts.h"

#include <algorithm>
#include <cmath>

namespace {

// Where the plotting area sits in the graph window.
constexpr int kGraphLeft = 40;
constexpr int kGraphTop = 10;
constexpr int kHandleSize = 16;
constexpr int kHandleHalf = 8;
constexpr int kEdgeHalf = 4;
constexpr double kDragGainLimit = 12.0;
constexpr double kMinBandwidthOctaves = 0.05;
constexpr double kMaxBandwidthOctaves = 3.0;
constexpr int kShelfSplitFreq = 2000;
constexpr double kHighPassHandleGain = -7.0;
constexpr double kLowPassHandleGain = -10.0;

// Drag options with their own crossover rules. Option 9 also caps a
// high-pass at 20 kHz, which GraphXToFreq never exceeds: it drags as the
// general rule.
constexpr int kDragNoLeftStop = 10;
constexpr int kDragHighPassTo20k = 11;

// Pixel positions are kept far inside the int range: frequencies, gains and
// bandwidths straight from the device (0 Hz, words of any value) map to
// positions far off the graph, and the layout adds its offsets to them.
constexpr int kPixelLimit = 1 << 20;

// Keeps positions within ±1048576, so adding the 40/10 offsets or the 16-pixel handle size to a
// position taken from a wild device value cannot overflow int.
int ClampPixel(long long v) {
    return static_cast<int>(std::clamp<long long>(v, -kPixelLimit, kPixelLimit));
}

// Positions in the plotting area's own pixels; callers add kGraphLeft or kGraphTop themselves.
int PixelX(double freq, int w) {
    return ClampPixel(FreqToGraphX(freq, w));
}
int PixelY(double gain, int h) {
    return ClampPixel(GainToGraphY(gain, h));
}

// Integer division rounds toward zero: a handle from 40 to 56 has its centre at 48.
GraphPoint Centre(const GraphRect& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

GraphRect Square(int cx, int cy, int half) {
    return {cx - half, cy - half, cx + half, cy + half};
}

} // namespace

// A negative width or height counts as 0. Only the x of points 1..241 are set here, at index j + 1
// because index 0 is the left anchor. Their y depend on the curve and are filled by
// GetCurvePoints.
void CFilterOnGraph::SetGraphRect(const GraphRect& plotArea) {
    graphWidth_ = ClampPixel(std::max(plotArea.Width(), 0));
    graphHeight_ = ClampPixel(std::max(plotArea.Height(), 0));
    Relayout();
    const int zeroY = PixelY(0.0, graphHeight_) + kGraphTop;
    curvePoints_.front() = {kGraphLeft, zeroY};
    curvePoints_.back() = {graphWidth_ + kGraphLeft, zeroY};
    for (int j = 0; j < kFreqTableSize; ++j)
        curvePoints_[static_cast<size_t>(j) + 1].x =
            PixelX(g_FreqTable[j], graphWidth_) + kGraphLeft;
    filter_.UpdateCurve();
}

// Chosen by the handle mode (bandHandle_), not by the filter's kind.
void CFilterOnGraph::Relayout() {
    if (filter_.bandHandle_)
        LayoutBandHandle();
    else
        LayoutCrossoverHandle();
}

// GetCurve is read first so the curve matches the settings before its values are turned into y.
// The x values and the anchors stay as SetGraphRect left them.
const CFilterOnGraph::Outline& CFilterOnGraph::GetCurvePoints() const {
    const CFilter::Curve& curve = filter_.GetCurve();
    if (pointsStale_) {
        for (size_t j = 0; j < curve.size(); ++j)
            curvePoints_[j + 1].y = PixelY(curve[j], graphHeight_) + kGraphTop;
        pointsStale_ = false;
    }
    return curvePoints_;
}

// For example, with a shelf's (110, 116, 90) on a 600-pixel area, areaRight is 640. A handle
// ending at 540 reaches 650, so the label spans 524..640. A handle ending at 300 gets a label from
// its left edge to 390.
void CFilterOnGraph::PlaceLabelFromHandle(int reach, int widthAtEnd, int extend) {
    const int areaRight = graphWidth_ + kGraphLeft;
    if (handles_.handle.right + reach > areaRight) {
        handles_.label.right = areaRight;
        handles_.label.left = areaRight - widthAtEnd;
    } else {
        handles_.label.left = handles_.handle.left;
        handles_.label.right = handles_.handle.right + extend;
    }
}

// x may hang up to 8 pixels past the left edge and y is kept at 0 or more. After that the right
// and bottom limits are applied, so they win on a graph smaller than the handle. For example, with
// w = 600 a band at x 596 gives 588, which moves back to 584, and the handle spans 624..640 in the
// window.
void CFilterOnGraph::LayoutBandHandle() {
    filter_.Touch();
    if (filter_.IsPinnedSpecial()) filter_.freq_ = kFilterHighestFreq;
    const int w = graphWidth_;
    const int h = graphHeight_;
    int x = PixelX(filter_.freq_, w) - kHandleHalf;
    // A band that is off or bypassed is drawn at 0 dB, whatever its stored gain.
    int y = PixelY(filter_.IsBypassedOrFlat() ? 0.0 : filter_.gain_, h) - kHandleHalf;
    x = std::max(x, -kHandleHalf);
    y = std::max(y, 0);
    // The first bands may hang over the left edge of the plotting area.
    if (filter_.itemCode_ >= 9) x = std::max(x, 0);
    if (x + kHandleSize > w) x = w - kHandleSize;
    if (y + kHandleSize > h) y = h - kHandleSize;
    handles_.handle = {x + kGraphLeft, y + kGraphTop, x + kGraphLeft + kHandleSize,
                       y + kGraphTop + kHandleSize};

    const GraphRect& hr = handles_.handle;
    const int areaRight = w + kGraphLeft;
    bool placed = true;
    if (filter_.kind_ == FilterKind::Peaking || filter_.kind_ == FilterKind::Special) {
        // Centred on the handle where it fits, else against the nearer end.
        struct LabelBox {
            int width, margin, leftReach, rightReach, leftEndRight;
        };
        const LabelBox box = filter_.graphicEq_ ? LabelBox{50, 25, 20, 20, kHandleSize + 70}
                                                : LabelBox{160, 80, 60, 80, kHandleSize + 160};
        // The right end is tested first: a handle that is near both ends gets its label against
        // the right end.
        if (hr.right + box.rightReach > areaRight) {
            handles_.label.right = areaRight;
            handles_.label.left = areaRight - box.width;
        } else if (hr.left - box.leftReach < kGraphLeft) {
            handles_.label.left = kGraphLeft;
            handles_.label.right = box.leftEndRight;
        } else {
            handles_.label.left = hr.left - box.margin;
            handles_.label.right = hr.right + box.margin;
        }
    } else if (filter_.kind_ == FilterKind::LowShelf || filter_.kind_ == FilterKind::HighShelf) {
        PlaceLabelFromHandle(110, 116, 90);
    } else {
        // Crossover and other kinds get no label box here, so the label rectangle keeps whatever
        // it held before.
        placed = false;
    }
    if (placed) {
        // Below the handle, or above it near the bottom of the graph.
        const int shift = hr.bottom >= h - 15 ? -25 : 25;
        handles_.label.top = hr.top + shift;
        handles_.label.bottom = hr.bottom + shift;
    }
    LayoutEdgeHandles();
}

// Also called at the end of LayoutBandHandle, so the edges follow every band layout. The edge
// frequencies are freq x 2^(bw/2) and freq / 2^(bw/2). For example, 1000 Hz at 2 octaves gives
// edges at 2000 and 500 Hz. The edges sit 10 pixels below the handle's centre for a gain of 0 or
// more, and 10 pixels above it for a cut.
void CFilterOnGraph::LayoutEdgeHandles() {
    filter_.Touch();
    if (filter_.IsPinnedSpecial()) filter_.freq_ = kFilterHighestFreq;
    const int cy = Centre(handles_.handle).y + (filter_.gain_ >= 0 ? 10 : -10);
    const double half = std::pow(2.0, filter_.bandwidth_ / 2);
    const int upper = SaturatingToInt(half * filter_.freq_);
    // Both edges sit 10 pixels outside the band's edge frequencies.
    handles_.rightEdge = Square(PixelX(upper, graphWidth_) + kGraphLeft + 10, cy, kEdgeHalf);
    handles_.leftEdge =
        Square(PixelX(filter_.freq_ / half, graphWidth_) + kGraphLeft - 10, cy, kEdgeHalf);
}

// Only the frequency sets x. The y is fixed at the -7 dB line for a high-pass and at the -10 dB
// line for any other kind. The x limits let the handle overhang either end by 8 pixels: with w =
// 600 it can reach 632..648 against the area's right end at 640.
void CFilterOnGraph::LayoutCrossoverHandle() {
    filter_.Touch();
    if (filter_.IsPinnedSpecial()) filter_.freq_ = kFilterHighestFreq;
    const int w = graphWidth_;
    int x = std::max(PixelX(filter_.freq_, w) - kHandleHalf, -kHandleHalf);
    const int y =
        PixelY(filter_.kind_ == FilterKind::HighPass ? kHighPassHandleGain : kLowPassHandleGain,
               graphHeight_);
    if (x + kHandleSize > w + kHandleHalf) x = w + kHandleHalf - kHandleSize;
    handles_.handle = {x + kGraphLeft, y + kGraphTop, x + kGraphLeft + kHandleSize,
                       y + kGraphTop + kHandleSize};
    // Kinds other than high-pass and low-pass get a handle but no label box.
    if (filter_.kind_ != FilterKind::HighPass && filter_.kind_ != FilterKind::LowPass) return;
    const GraphRect& hr = handles_.handle;
    handles_.label.top = hr.top - 15;
    PlaceLabelFromHandle(50, 66, 50);
    handles_.label.bottom = hr.bottom + (filter_.kind_ == FilterKind::HighPass ? 25 : 20);
}

// A graphic-EQ band shows only its gain. A crossover whose slope is kCrossoverSlopeOff shows
// "OFF", or its Chinese form when g_LanguageFlag is set, instead of its frequency.
std::string CFilterOnGraph::FormatHandleLabel() {
    const CFilterTexts texts(filter_);
    switch (filter_.kind_) {
    case FilterKind::Peaking:
    case FilterKind::Special:
        handles_.labelText = filter_.graphicEq_
                                 ? texts.FormatGain()
                                 : StrPrintf("%dHz %sQ %s", filter_.freq_, texts.FormatQ().c_str(),
                                             texts.FormatGain().c_str());
        break;
    case FilterKind::LowShelf:
    case FilterKind::HighShelf:
        handles_.labelText =
            StrPrintf("%s %dHz %s %s", filter_.kind_ == FilterKind::LowShelf ? "Lo" : "Hi",
                      filter_.freq_, texts.FormatShelfSlope().c_str(), texts.FormatGain().c_str());
        break;
    case FilterKind::HighPass:
    case FilterKind::LowPass:
        handles_.labelText = filter_.slope_ == kCrossoverSlopeOff
                                 ? (g_LanguageFlag.load() ? "关闭" : "OFF")
                                 : StrPrintf("%dHz ", filter_.freq_);
        break;
    default:
        break; // no label of its own
    }
    return handles_.labelText;
}

// --- Dragging ----------------------------------------------------------------

void CFilterOnGraph::BeginHandleDrag(GraphPoint point) {
    // The offset keeps the handle where it was grabbed relative to the cursor, instead of jumping
    // so that its centre sits under the pointer.
    const GraphPoint c = Centre(handles_.handle);
    interaction_.dragOffset = {ClampPixel(static_cast<long long>(point.x) - c.x),
                               ClampPixel(static_cast<long long>(point.y) - c.y)};
}

// The old values are read through GetFreq and GetGainCode, so a pinned special band is compared at
// 20000 Hz and an off band at code 200. Dragging the special band turns it into a peaking band.
// After the frequency is set, the gain is snapped to its code: 3.14 dB gives code 231 and about
// 3.1 dB. That same code is what the owner's slider is told.
int CFilterOnGraph::DragHandleTo(GraphPoint point) {
    if (filter_.kind_ == FilterKind::HighPass || filter_.kind_ == FilterKind::LowPass) return 0;
    const GraphPoint& off = interaction_.dragOffset;
    // The point minus the grab offset, moved into plotting-area pixels and held within 0..width
    // and 0..height.
    const int x = static_cast<int>(std::clamp<long long>(
        static_cast<long long>(point.x) - off.x - kGraphLeft, 0, graphWidth_));
    const int y = static_cast<int>(std::clamp<long long>(
        static_cast<long long>(point.y) - off.y - kGraphTop, 0, graphHeight_));
    const int oldFreq = filter_.GetFreq();
    const int oldGainCode = filter_.GetGainCode();
    if (!filter_.graphicEq_) {
        filter_.freq_ = GraphXToFreq(x, graphWidth_);
        if (filter_.kind_ == FilterKind::Special) filter_.SetKind(FilterKind::Peaking);
    }
    filter_.gain_ = std::clamp(GraphYToGain(y, graphHeight_), -kDragGainLimit, kDragGainLimit);
    if (filter_.gain_ == 0.0) {
        filter_.off_ = 1;
    } else {
        filter_.off_ = 0;
        filter_.eqBypass_ = 0;
    }
    const int result =
        (filter_.GetFreq() != oldFreq || filter_.GetGainCode() != oldGainCode || y == 0) ? 1 : 0;
    // A graphic-EQ band keeps its frequency; the special band's is the one
    // the user set, not the 20 kHz it is drawn at.
    if (result) filter_.SetFreq(filter_.GetDisplayFreq(), 1);
    // A low shelf is held at 2000 Hz or below and a high shelf at 2000 Hz or above. For example, a
    // low shelf dragged to 5000 Hz ends at 2000.
    if ((filter_.kind_ == FilterKind::LowShelf && filter_.freq_ > kShelfSplitFreq) ||
        (filter_.kind_ == FilterKind::HighShelf && filter_.freq_ < kShelfSplitFreq))
        filter_.SetFreq(kShelfSplitFreq, 1);
    const int gainCode = filter_.GetGainCode();
    filter_.gain_ = gainCode * 0.1 - 20;
    if (filter_.owner_) filter_.owner_->SetValue(gainCode);
    LayoutBandHandle();
    filter_.UpdateCurve();
    return result;
}

// Only one edge is recorded; the left edge is checked first.
void CFilterOnGraph::DragEdgeHandle(GraphPoint point) {
    if (interaction_.draggingLeftEdge)
        interaction_.leftEdgeDragOffset =
            ClampPixel(static_cast<long long>(point.x) - handles_.leftEdge.right);
    else if (interaction_.draggingRightEdge)
        interaction_.rightEdgeDragOffset =
            ClampPixel(static_cast<long long>(point.x) - handles_.rightEdge.left);
}

// The grab offset is not subtracted here: the edge frequency comes straight from the cursor's x.
// The width is twice the octave distance from the centre. For example, at 1000 Hz a right edge at
// 2000 Hz or a left edge at 500 Hz both give 2 octaves. An edge dragged past the centre gives a
// negative value, which is raised to 0.05. The result is always 1.
int CFilterOnGraph::DragBandwidthEdge(GraphPoint point) {
    const bool left = interaction_.draggingLeftEdge != 0;
    if (!left && !interaction_.draggingRightEdge) return 1;
    const double fx =
        GraphXToFreq(ClampPixel(static_cast<long long>(point.x) - kGraphLeft), graphWidth_);
    const double f = filter_.GetFreq();
    double octaves = 2 * LogBase10(left ? f / fx : fx / f) / LogBase10(2.0);
    // Also catches the NaN of a band at a frequency of 0 or below.
    if (!(octaves >= kMinBandwidthOctaves)) octaves = kMinBandwidthOctaves;
    octaves = std::min(octaves, kMaxBandwidthOctaves);
    filter_.SetBandwidthCode(BandwidthOctavesToCode(octaves));
    return 1;
}

// Unless the drag option is 10 or 11, a cursor at or left of the plotting area pins x at 0, and a
// high-pass then goes straight to 20 Hz without checking the bound. A frequency equal to the
// current one returns 0 and sets nothing.
int CFilterOnGraph::DragCrossoverHandle(GraphPoint point, int otherFreq) {
    const int option = filter_.dragOption_;
    long long x = static_cast<long long>(point.x) - interaction_.dragOffset.x - kGraphLeft;
    if (option != kDragNoLeftStop && option != kDragHighPassTo20k && x <= 0) {
        x = 0;
        if (filter_.kind_ == FilterKind::HighPass) {
            filter_.SetFreq(kFilterLowestFreq, 1); // off: flat curve
            return 1;
        }
    }
    x = std::min<long long>(x, graphWidth_);
    const int freq = GraphXToFreq(ClampPixel(x), graphWidth_);
    if (freq == filter_.GetFreq()) return 0;
    // The other crossover's frequency may be a stray device value (0 Hz at
    // start-up); a bound outside the graph's range means no bound there.
    const int bound = std::clamp(otherFreq, kFilterLowestFreq, kFilterHighestFreq);
    // For example, a high-pass dragged to 5000 Hz while the low-pass is at 3000 Hz stops at 3000.
    // With option 11, exactly 20000 Hz goes past the bound.
    if (filter_.kind_ == FilterKind::HighPass) {
        const bool to20k = option == kDragHighPassTo20k && freq == kFilterHighestFreq;
        filter_.SetFreq(to20k ? freq : std::min(freq, bound), 1);
        return 1;
    }
    if (filter_.kind_ == FilterKind::LowPass) {
        filter_.SetFreq(std::max(freq, bound), 1); // 20 kHz: off, flat curve
        return 1;
    }
    return 0;
}
