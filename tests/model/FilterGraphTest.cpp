// The equaliser graph's side of a filter: handle, edge and label geometry,
// label texts, curve outline and the mouse drags, on a 600 x 240 plotting
// area (graph window 650 x 270).
#include "model/Filter.h"
#include "model/PresetModel.h"
#include "model/ValueScale.h"
#include "tests/model/ModelFixture.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <vector>

// Lets EXPECT_EQ compare two rects; they are equal only when all four edges match.
bool operator==(const GraphRect& a, const GraphRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// Prints a rect as (left, top, right, bottom), so a failed EXPECT_EQ on rects shows readable
// values.
std::ostream& operator<<(std::ostream& os, const GraphRect& r) {
    return os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

// The plotting area inside the graph window: 640 - 40 = 600 px wide and 250 - 10 = 240 px high,
// offset 40 px right and 10 px down.
constexpr GraphRect kPlotArea{40, 10, 640, 250};

// x in the graph window of a frequency, y of a gain.
int WindowX(double freq) {
    // FreqToGraphX gives x within a 600 px area, and adding the area's left edge of 40 gives the
    // window x. For example, 1000 Hz is area x 339, so window x 379, which is the centre of the
    // default handle 371..387.
    return FreqToGraphX(freq, 600) + 40;
}
int WindowY(double gain) {
    // GainToGraphY gives y within a 240 px area, and the area's top of 10 is added. The tests bear
    // out 10 px per dB with 0 dB at area y 120: +3 dB is 90, +12 dB is 0 and -12 dB is 240, so 0
    // dB is window y 130.
    return GainToGraphY(gain, 240) + 10;
}

class FilterGraphTest : public ModelTest {
protected:
    // A band as the builders leave it, laid out on the graph.
    static void MakeBand(CFilter& f, int freq, int item = 0) {
        // The frequency and applied frequency are set before the plotting area is given, so the
        // first layout sees the band's values.
        f.SetFreq(freq, 0);
        f.StepAppliedFreq(0);
        f.SetItemCode(item);
        f.Graph().SetGraphRect(kPlotArea);
    }
    static void MakeCrossover(CFilter& f, int kind, int freq, int option) {
        f.SetKind(kind);
        f.SetBandHandle(0);
        f.SetFreq(freq, 0);
        f.StepAppliedFreq(0);
        f.SetDragOption(option);
        f.Graph().SetGraphRect(kPlotArea);
    }
    // The special last band of an output as a loaded block leaves it.
    static void MakeSpecial(CFilter& f, int freq) {
        f.SetItemCode(30);
        f.SetKind(FilterKind::Special);
        f.SetFreq(freq, 0);
        f.StepAppliedFreq(0);
        f.Graph().SetGraphRect(kPlotArea);
    }
    // Grabs the handle in its centre, so the handle's centre follows the mouse.
    static void Grab(CFilter& f) {
        // The integer centre of the handle; for the default 1000 Hz band this is ((371 + 387) / 2,
        // (122 + 138) / 2) = (379, 130). Later drags then move the handle's centre to the mouse.
        const GraphRect& r = f.Graph().GetHandles().handle;
        f.Graph().BeginHandleDrag({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
};

// Records, in order, every frequency and value code the filter passes to its owner, so tests can
// assert exactly what the slider side was told.
struct RecordingOwner : IFilterOwner {
    std::vector<int> freqs;
    std::vector<int> codes;
    void SetFrequency(int hz) override { freqs.push_back(hz); }
    void SetValue(int code) override { codes.push_back(code); }
};

} // namespace

// --- Geometry ------------------------------------------------------------------

TEST_F(FilterGraphTest, DefaultBandGeometry) {
    // The handle is a 16 px square centred on (379, 130). The label is 176 px wide, centred on x
    // 379, with its top 17 px below the handle centre. The edge handles are 8 px squares: their
    // centres are 406 = 356 + 40 + 10 and 352 = 322 + 40 - 10, with y 140.
    CFilter band;
    MakeBand(band, 1000);
    // 1000 Hz is x 339, 0 dB is y 120 of the plotting area.
    EXPECT_EQ(band.Graph().GetHandles().handle, (GraphRect{371, 122, 387, 138}));
    EXPECT_EQ(band.Graph().GetHandles().label, (GraphRect{291, 147, 467, 163}));
    // 0.57 octave: edges at 1218 Hz (x 356) and 820.7 Hz (x 322), 10 px
    // outside, 10 px below the handle centre.
    EXPECT_EQ(band.Graph().GetHandles().rightEdge, (GraphRect{402, 136, 410, 144}));
    EXPECT_EQ(band.Graph().GetHandles().leftEdge, (GraphRect{348, 136, 356, 144}));
    EXPECT_EQ(band.Graph().FormatHandleLabel(), "1000Hz 2.515Q 0.0dB");
    EXPECT_EQ(band.Graph().GetHandles().labelText, "1000Hz 2.515Q 0.0dB");
    EXPECT_EQ(band.Graph().GetGraphWidth(), 600);
    EXPECT_EQ(band.Graph().GetGraphHeight(), 240);
}

// In these tables gain code 200 is 0 dB, one code step is 0.1 dB, 320 is +12 dB and 80 is -12 dB.
// Items 0, 3 and 8 may hang over to x 32, while items 9 and 12 start at 40. Labels are clamped to
// 40..640 unless they are centred, as in the 44 Hz and 50 Hz cases.
TEST_F(FilterGraphTest, BandHandlePlacement) {
    struct Case {
        const char* name;
        int freq, item, gainCode, graphic;
        GraphRect handle, label;
    } cases[] = {
        // The first bands may hang 8 px over the left edge, the others not.
        {"20 Hz, item 3", 20, 3, 200, 0, {32, 122, 48, 138}, {40, 147, 176, 163}},
        {"20 Hz, item 12", 20, 12, 200, 0, {40, 122, 56, 138}, {40, 147, 176, 163}},
        {"20 Hz, item 8", 20, 8, 200, 0, {32, 122, 48, 138}, {40, 147, 176, 163}},
        {"20 Hz, item 9", 20, 9, 200, 0, {40, 122, 56, 138}, {40, 147, 176, 163}},
        {"44 Hz: room left of the label", 44, 5, 200, 0, {100, 122, 116, 138}, {20, 147, 196, 163}},
        {"43 Hz: label against the left end",
         43,
         5,
         200,
         0,
         {98, 122, 114, 138},
         {40, 147, 176, 163}},
        {"20 kHz stays inside", 20000, 12, 200, 0, {624, 122, 640, 138}, {480, 147, 640, 163}},
        {"+12 dB at the top", 1000, 5, 320, 0, {371, 10, 387, 26}, {291, 35, 467, 51}},
        // Near the bottom the label goes above the handle.
        {"-12 dB at the bottom", 1000, 5, 80, 0, {371, 234, 387, 250}, {291, 209, 467, 225}},
        {"-8.6 dB: bottom just above height - 15",
         1000,
         5,
         114,
         0,
         {371, 208, 387, 224},
         {291, 233, 467, 249}},
        {"-8.7 dB: bottom at height - 15",
         1000,
         5,
         113,
         0,
         {371, 209, 387, 225},
         {291, 184, 467, 200}},
        {"gains past the graph stay on it",
         1000,
         5,
         400,
         0,
         {371, 10, 387, 26},
         {291, 35, 467, 51}},
        {"graphic EQ", 1000, 5, 230, 1, {371, 92, 387, 108}, {346, 117, 412, 133}},
        {"graphic EQ left", 20, 0, 230, 1, {32, 92, 48, 108}, {40, 117, 86, 133}},
        {"graphic EQ right", 20000, 30, 230, 1, {624, 92, 640, 108}, {590, 117, 640, 133}},
        {"centred label may start left of the area",
         50,
         5,
         200,
         0,
         {111, 122, 127, 138},
         {31, 147, 207, 163}},
    };
    // Each case starts from a fresh filter. Graphic mode is set before the gain, so the layout
    // after the last setter reflects both.
    for (const Case& c : cases) {
        CFilter band;
        MakeBand(band, c.freq, c.item);
        band.SetGraphicEq(c.graphic);
        band.SetGainCode(c.gainCode);
        EXPECT_EQ(band.Graph().GetHandles().handle, c.handle) << c.name;
        EXPECT_EQ(band.Graph().GetHandles().label, c.label) << c.name;
    }
}

// Code 260 is +6 dB, so before the bypass the handle top is WindowY(6) - 8. With the bypass on,
// the handle returns to the 0 dB line and every curve point lies on it.
TEST_F(FilterGraphTest, BypassedBandSitsOnTheZeroLine) {
    CFilter band;
    MakeBand(band, 1000);
    band.SetGainCode(260);
    EXPECT_EQ(band.Graph().GetHandles().handle.top, WindowY(6) - 8);
    band.SetEqBypass(1);
    EXPECT_EQ(band.Graph().GetHandles().handle, (GraphRect{371, 122, 387, 138}));
    for (size_t i = 0; i < band.Graph().GetCurvePoints().size(); ++i)
        EXPECT_EQ(band.Graph().GetCurvePoints()[i].y, WindowY(0)) << i;
    // A cut with the bypass on: the edges sit above the handle centre.
    band.SetEqBypass(0);
    // Code 140 is a 6 dB cut. With the bypass, the edges are placed 10 px above the handle centre
    // 130 instead of below it, and an 8 px edge rect has its top at centre - 4 = 116.
    band.SetGainCode(140);
    band.SetEqBypass(1);
    EXPECT_EQ(band.Graph().GetHandles().leftEdge.top, 130 - 10 - 4);
}

// Shelf labels are not centred. The low shelf label starts at the handle's left (171) and is 106
// px wide. The high shelf label is pushed back so it ends at 640.
TEST_F(FilterGraphTest, ShelfGeometry) {
    CFilter shelf;
    MakeBand(shelf, 100);
    shelf.SetKind(FilterKind::LowShelf);
    shelf.SetGainCode(230);
    // 100 Hz is x 139; +3 dB is y 90.
    EXPECT_EQ(shelf.Graph().GetHandles().handle, (GraphRect{171, 92, 187, 108}));
    EXPECT_EQ(shelf.Graph().GetHandles().label, (GraphRect{171, 117, 277, 133}));
    shelf.SetKind(FilterKind::HighShelf);
    shelf.SetFreq(16000, 0);
    EXPECT_EQ(shelf.Graph().GetHandles().handle, (GraphRect{612, 92, 628, 108}));
    EXPECT_EQ(shelf.Graph().GetHandles().label, (GraphRect{524, 117, 640, 133}));
}

// A crossover handle's top sits on its line: y 200 for high-pass and y 230 for low-pass. The label
// starts at the handle's left and is 66 px wide. A low-pass handle at 20 kHz may run past 640 to
// 648, while its label is clamped to end at 640.
TEST_F(FilterGraphTest, CrossoverHandles) {
    struct Case {
        int kind, freq;
        GraphRect handle, label;
    } cases[] = {
        // High-pass on the -7 dB line, low-pass on the -10 dB line.
        {FilterKind::HighPass, 1000, {371, 200, 387, 216}, {371, 185, 437, 241}},
        {FilterKind::HighPass, 20, {32, 200, 48, 216}, {32, 185, 98, 241}},
        {FilterKind::LowPass, 20000, {632, 230, 648, 246}, {574, 215, 640, 266}},
        {FilterKind::LowPass, 5000, {511, 230, 527, 246}, {511, 215, 577, 266}},
        // A crossover at 0 Hz (inputs at start-up) sits at the left end.
        {FilterKind::HighPass, 0, {32, 200, 48, 216}, {32, 185, 98, 241}},
        {FilterKind::LowPass, 0, {32, 230, 48, 246}, {32, 215, 98, 266}},
    };
    for (const Case& c : cases) {
        CFilter f;
        MakeCrossover(f, c.kind, c.freq, 9);
        EXPECT_EQ(f.Graph().GetHandles().handle, c.handle) << c.kind << " " << c.freq;
        EXPECT_EQ(f.Graph().GetHandles().label, c.label) << c.kind << " " << c.freq;
    }
}

// There are 243 points: the first and last sit on the 0 dB line (y 130) at the area's two ends. In
// between, point i carries curve value i - 1, as point 241 and curve[240] show. Point 137 is the
// 1000 Hz centre at +6 dB.
TEST_F(FilterGraphTest, CurveOutline) {
    CFilter band;
    MakeBand(band, 1000);
    band.SetGainCode(260);
    const auto& points = band.Graph().GetCurvePoints();
    ASSERT_EQ(points.size(), 243u);
    EXPECT_EQ(points.front().x, 40);
    EXPECT_EQ(points.front().y, 130);
    EXPECT_EQ(points.back().x, 640);
    EXPECT_EQ(points.back().y, 130);
    EXPECT_EQ(points[1].x, 39) << "19.7 Hz is just left of the area";
    EXPECT_EQ(points[137].x, WindowX(1000));
    EXPECT_EQ(points[137].y, WindowY(6.0)) << "+6 dB at the centre";
    EXPECT_EQ(points[241].x, 640);
    EXPECT_EQ(points[241].y, WindowY(band.GetCurve()[240]));

    // A smaller graph moves every point.
    band.Graph().SetGraphRect({0, 0, 300, 120});
    // Only the size comes from the new rect. The window offset of 40 and 10 stays, so the last x
    // is 300 + 40 and y uses a 120 px scale plus 10.
    EXPECT_EQ(band.Graph().GetCurvePoints().back().x, 340);
    EXPECT_EQ(band.Graph().GetCurvePoints()[137].y, GainToGraphY(6.0, 120) + 10);
}

// --- Label texts ------------------------------------------------------------------

TEST_F(FilterGraphTest, LabelTexts) {
    // The cases show that bandwidth code 52 reads 2.515Q, 95 reads 1.414Q, 0 reads 28.85Q and 295
    // reads 0.404Q. Shelf slope 0 is 6dB/Oct, 1 is 12dB/Oct and 5 gives an empty slope. A graphic
    // EQ band shows its gain alone, and low-pass slope 8 reads OFF, or its Chinese text when the
    // language flag is set.
    struct Case {
        int kind, freq, gainCode, bandwidthCode, slope, graphic, chinese;
        const char* text;
    } cases[] = {
        {FilterKind::Peaking, 1000, 200, 52, 0, 0, 0, "1000Hz 2.515Q 0.0dB"},
        {FilterKind::Peaking, 250, 165, 95, 0, 0, 0, "250Hz 1.414Q -3.5dB"},
        {FilterKind::Peaking, 63, 320, 0, 0, 0, 0, "63Hz 28.85Q 12.0dB"},
        {FilterKind::Peaking, 1000, 230, 52, 0, 1, 0, "3.0dB"},
        {FilterKind::Special, 8000, 190, 295, 0, 0, 0, "8000Hz 0.404Q -1.0dB"},
        {FilterKind::LowShelf, 100, 230, 52, 1, 0, 0, "Lo 100Hz 12dB/Oct 3.0dB"},
        {FilterKind::HighShelf, 5000, 140, 52, 0, 0, 0, "Hi 5000Hz 6dB/Oct -6.0dB"},
        {FilterKind::HighShelf, 5000, 140, 52, 5, 0, 0, "Hi 5000Hz  -6.0dB"},
        {FilterKind::HighPass, 80, 200, 52, 3, 0, 0, "80Hz "},
        {FilterKind::LowPass, 12000, 200, 52, 8, 0, 0, "OFF"},
        {FilterKind::LowPass, 12000, 200, 52, 8, 0, 1, "关闭"},
    };
    for (const Case& c : cases) {
        CFilter f;
        f.SetKind(c.kind);
        // Only kinds below HighPass get a band handle, matching the way crossovers are built in
        // MakeCrossover.
        f.SetBandHandle(c.kind < FilterKind::HighPass);
        MakeBand(f, c.freq);
        f.SetGainCode(c.gainCode);
        f.SetBandwidthCode(c.bandwidthCode);
        f.SetSlope(c.slope, 0);
        f.SetGraphicEq(c.graphic);
        // The language flag is global, so every case sets it explicitly rather than inheriting the
        // previous case's value.
        g_LanguageFlag = c.chinese;
        EXPECT_EQ(f.Graph().FormatHandleLabel(), c.text) << c.text;
    }
}

// The special band is drawn and labelled at 20000 Hz, with its handle against the right end at
// 640, while the frequency actually applied stays 12000.
TEST_F(FilterGraphTest, LabelOfTheSpecialBandShowsItsDrawingFrequency) {
    CFilter special;
    MakeSpecial(special, 12000);
    EXPECT_EQ(special.Graph().FormatHandleLabel(), "20000Hz 2.515Q 0.0dB");
    EXPECT_EQ(special.Graph().GetHandles().handle.right, 640);
    EXPECT_EQ(special.GetAppliedFreq(), 12000) << "the drawing pin leaves the sent value alone";
}

// The label is formatted once at 1000 Hz. After an unrecognised kind, both the text and the rect
// keep those earlier values even though the frequency changed.
TEST_F(FilterGraphTest, UnknownKindKeepsItsLabel) {
    CFilter f;
    MakeBand(f, 1000);
    f.Graph().FormatHandleLabel();
    const GraphRect label = f.Graph().GetHandles().label;
    f.SetKind(77);
    f.SetFreq(4000, 0);
    EXPECT_EQ(f.Graph().FormatHandleLabel(), "1000Hz 2.515Q 0.0dB");
    EXPECT_EQ(f.Graph().GetHandles().label, label);
}

// --- Dragging a band ----------------------------------------------------------------

TEST_F(FilterGraphTest, DragBandMovesFrequencyAndGain) {
    // The band is grabbed at (379, 130), so the handle centre follows the mouse exactly. Window
    // (440, 100) is area (400, 90): 2000 Hz and +3 dB, which is code 230. The owner receives that
    // code once.
    g_DeviceSynced = 1;
    CFilter band;
    RecordingOwner owner;
    band.SetOwner(&owner);
    MakeBand(band, 1000, 4);
    Grab(band);
    // To 2000 Hz (x 400), +3 dB (y 90).
    EXPECT_EQ(band.Graph().DragHandleTo({440, 100}), 1);
    EXPECT_EQ(band.GetFreq(), 2000);
    EXPECT_EQ(band.GetGainCode(), 230);
    EXPECT_FALSE(band.IsBypassedOrFlat());
    EXPECT_TRUE(band.IsChanged());
    EXPECT_EQ(band.Graph().GetHandles().handle, (GraphRect{432, 92, 448, 108}));
    EXPECT_EQ(owner.codes, std::vector<int>{230});
    EXPECT_NEAR(band.GetCurve()[160], 3.0, 0.01) << "g_FreqTable[160] is 2000 Hz";

    // Back onto the 0 dB line: the band is off again.
    EXPECT_EQ(band.Graph().DragHandleTo({440, 130}), 1);
    EXPECT_TRUE(band.IsBypassedOrFlat());
    EXPECT_EQ(band.GetCurve()[160], 0.0);
    // A move that changes nothing.
    EXPECT_EQ(band.Graph().DragHandleTo({440, 131}), 0);
    // Far outside the graph: 20 kHz and -12 dB.
    EXPECT_EQ(band.Graph().DragHandleTo({5000, 5000}), 1);
    EXPECT_EQ(band.GetFreq(), 20000);
    EXPECT_EQ(band.GetGainCode(), 80);
}

// The handle's left is 432, so its centre x is 440, which is area x 400 and 2000 Hz. At +12 dB, y
// 11 gives no change and returns 0. At y 10 or above, 1 is returned even though the frequency and
// gain stay the same.
TEST_F(FilterGraphTest, DragToTheTopAlwaysReportsAChange) {
    CFilter band;
    MakeBand(band, 2000); // x 400 and back to 2000 Hz
    band.SetGainCode(320);
    Grab(band);
    const int x = band.Graph().GetHandles().handle.left + 8;
    ASSERT_EQ(x, 440);
    EXPECT_EQ(band.Graph().DragHandleTo({x, 11}), 0) << "y 1 is still +12 dB";
    EXPECT_EQ(band.Graph().DragHandleTo({x, 10}), 1) << "the top edge";
    EXPECT_EQ(band.Graph().DragHandleTo({x, -50}), 1) << "above the graph";
    EXPECT_EQ(band.GetFreq(), 2000);
    EXPECT_EQ(band.GetGainCode(), 320);
}

// A low shelf cannot be dragged above 2000 Hz, and a high shelf cannot go below it. Inside those
// bounds the frequency is recomputed from the pixel: WindowX(500) is area x 279, which maps back
// to 496 Hz. WindowY(6) gives code 260.
TEST_F(FilterGraphTest, DragShelvesStayOnTheirSide) {
    struct Case {
        int kind, from, to, expect;
    } cases[] = {
        {FilterKind::LowShelf, 100, 5000, 2000},
        {FilterKind::LowShelf, 100, 500, 496}, // GraphXToFreq(279)
        {FilterKind::HighShelf, 8000, 500, 2000},
        {FilterKind::HighShelf, 8000, 5000, 4966}, // GraphXToFreq(479)
    };
    for (const Case& c : cases) {
        CFilter shelf;
        shelf.SetKind(c.kind);
        MakeBand(shelf, c.from);
        Grab(shelf);
        EXPECT_EQ(shelf.Graph().DragHandleTo({WindowX(c.to), WindowY(6)}), 1);
        EXPECT_EQ(shelf.GetFreq(), c.expect) << c.kind << " to " << c.to;
        EXPECT_EQ(shelf.GetGainCode(), 260);
    }
}

// In graphic mode the x position is ignored. Window y 70 is area y 60, which is +6 dB and code
// 260. A drag that changes only x therefore returns 0.
TEST_F(FilterGraphTest, GraphicEqBandMovesInGainOnly) {
    CFilter band;
    MakeBand(band, 1000, 5);
    band.SetGraphicEq(1);
    Grab(band);
    EXPECT_EQ(band.Graph().DragHandleTo({100, 70}), 1);
    EXPECT_EQ(band.GetFreq(), 1000);
    EXPECT_EQ(band.GetGainCode(), 260);
    EXPECT_EQ(band.Graph().DragHandleTo({600, 70}), 0) << "x alone changes nothing";
}

// Dragging the special band turns it into a peaking band, and its applied frequency follows the
// drag. In graphic mode its kind and applied frequency stay as they were, and only the gain moves.
TEST_F(FilterGraphTest, DraggedSpecialBandBecomesAPeakingBand) {
    CFilter special;
    MakeSpecial(special, 12000);
    Grab(special);
    EXPECT_EQ(special.Graph().DragHandleTo({WindowX(2000), WindowY(3)}), 1);
    EXPECT_EQ(special.GetKind(), FilterKind::Peaking);
    EXPECT_EQ(special.GetFreq(), 2000);
    EXPECT_EQ(special.GetAppliedFreq(), 2000);

    // In graphic-EQ mode it keeps its kind and the frequency the user set.
    CFilter graphic;
    MakeSpecial(graphic, 12000);
    graphic.SetGraphicEq(1);
    Grab(graphic);
    EXPECT_EQ(graphic.Graph().DragHandleTo({WindowX(20000), WindowY(3)}), 1);
    EXPECT_EQ(graphic.GetKind(), FilterKind::Special);
    EXPECT_EQ(graphic.GetAppliedFreq(), 12000);
    EXPECT_EQ(graphic.GetGainCode(), 230);
}

// DragHandleTo leaves crossovers alone: it returns 0 and the frequency stays at 100.
TEST_F(FilterGraphTest, HandleDragIgnoresCrossovers) {
    CFilter highPass;
    MakeCrossover(highPass, FilterKind::HighPass, 100, 9);
    Grab(highPass);
    EXPECT_EQ(highPass.Graph().DragHandleTo({400, 50}), 0);
    EXPECT_EQ(highPass.GetFreq(), 100);
}

// --- Dragging a bandwidth edge ---------------------------------------------------------

TEST_F(FilterGraphTest, DragBandwidthEdges) {
    // In these cases code 295 is the widest bandwidth and code 0 the narrowest. An edge dragged
    // onto or past the centre gives 0. The right edge at 2 kHz spans two octaves and gives 195.
    struct Case {
        const char* name;
        bool left;
        int x; // window x of the mouse
        int code;
    } cases[] = {
        {"left edge far outside", true, 0, 295},
        {"right edge far outside", false, 900, 295},
        {"left edge onto the centre", true, WindowX(1000), 0},
        {"right edge onto the centre", false, WindowX(1000), 0},
        {"right edge past the centre", false, WindowX(100), 0},
        {"right edge at 2 kHz: 2 octaves", false, WindowX(2000), 195},
        {"left edge at 496 Hz", true, WindowX(500), 197},
    };
    for (const Case& c : cases) {
        CFilter band;
        MakeBand(band, 1000);
        auto& in = band.Graph().GetInteraction();
        (c.left ? in.draggingLeftEdge : in.draggingRightEdge) = 1;
        band.Graph().DragEdgeHandle({c.x, 140});
        EXPECT_EQ(band.Graph().DragBandwidthEdge({c.x, 140}), 1) << c.name;
        EXPECT_EQ(band.GetBandwidthCode(), c.code) << c.name;
    }
}

TEST_F(FilterGraphTest, BandwidthDragMovesTheEdges) {
    CFilter band;
    MakeBand(band, 1000);
    band.Graph().GetInteraction().draggingRightEdge = 1;
    band.Graph().DragEdgeHandle({405, 140});
    // The right edge rect is 402..410, so a press at x 405 is 3 px from its left side. That offset
    // is what DragEdgeHandle keeps.
    EXPECT_EQ(band.Graph().GetInteraction().rightEdgeDragOffset, 3);
    band.Graph().DragBandwidthEdge({WindowX(2000), 140});
    // 2 octaves: edges at 2000 Hz and 500 Hz.
    EXPECT_EQ(band.Graph().GetHandles().rightEdge,
              (GraphRect{WindowX(2000) + 10 - 4, 136, WindowX(2000) + 14, 144}));
    EXPECT_EQ(band.Graph().GetHandles().leftEdge,
              (GraphRect{WindowX(500) - 14, 136, WindowX(500) - 6, 144}));
}

TEST_F(FilterGraphTest, BandwidthDragNeedsADraggedEdge) {
    CFilter band;
    MakeBand(band, 1000);
    // With no edge flag set, the call still returns 1, but the bandwidth code stays at 52 and the
    // band is not marked changed.
    EXPECT_EQ(band.Graph().DragBandwidthEdge({0, 140}), 1);
    EXPECT_EQ(band.GetBandwidthCode(), 52);
    EXPECT_FALSE(band.IsChanged());
}

// --- Dragging a crossover --------------------------------------------------------------

TEST_F(FilterGraphTest, DragCrossovers) {
    // The mouse is at 1000 Hz, and the pixel maps back to 990 Hz. Options 9 and 10 stop a
    // high-pass at the low-pass frequency. Option 11 passes it only when the target is exactly 20
    // kHz. A stray other frequency of 0 bounds like 20 Hz and one of 30 kHz bounds like 20 kHz.
    struct Case {
        const char* name;
        int kind, option, from, other, x, result, expect;
    } cases[] = {
        {"high-pass up", FilterKind::HighPass, 9, 100, 5000, WindowX(1000), 1, 990},
        {"high-pass past the low-pass stops there", FilterKind::HighPass, 9, 100, 1000,
         WindowX(5000), 1, 1000},
        {"option 10 stops there too", FilterKind::HighPass, 10, 100, 1000, WindowX(20000), 1, 1000},
        {"option 11 goes to 20 kHz", FilterKind::HighPass, 11, 100, 1000, WindowX(20000), 1, 20000},
        {"option 11 below 20 kHz stops", FilterKind::HighPass, 11, 100, 1000, WindowX(19000), 1,
         1000},
        {"general rule: left of the area is off", FilterKind::HighPass, 0, 100, 20000, 20, 1, 20},
        {"general rule: off again reports a change", FilterKind::HighPass, 9, 20, 20000, 40, 1, 20},
        {"option 10: left of the area is 20 Hz", FilterKind::HighPass, 10, 100, 20000, 20, 1, 20},
        {"option 10: already at 20 Hz", FilterKind::HighPass, 10, 20, 20000, 20, 0, 20},
        {"no move", FilterKind::HighPass, 9, 990, 20000, WindowX(1000), 0, 990},
        {"low-pass down", FilterKind::LowPass, 12, 20000, 100, WindowX(1000), 1, 990},
        {"low-pass past the high-pass stops there", FilterKind::LowPass, 12, 20000, 500,
         WindowX(200), 1, 500},
        {"low-pass left of the area", FilterKind::LowPass, 12, 20000, 500, 0, 1, 500},
        {"low-pass right of the area is off", FilterKind::LowPass, 12, 5000, 20, 900, 1, 20000},
        // A stray other frequency (0 Hz at start-up) bounds as it is drawn,
        // at the nearest end of 20 Hz .. 20 kHz.
        {"high-pass with a 0 Hz low-pass", FilterKind::HighPass, 0, 100, 0, WindowX(1000), 1, 20},
        {"low-pass with a 0 Hz high-pass", FilterKind::LowPass, 0, 5000, 0, WindowX(1000), 1, 990},
        {"high-pass with a 30 kHz low-pass", FilterKind::HighPass, 9, 100, 30000, WindowX(1000), 1,
         990},
    };
    for (const Case& c : cases) {
        CFilter f;
        MakeCrossover(f, c.kind, c.from, c.option);
        Grab(f);
        // The mouse y is kept at the handle's top, so only x moves the crossover.
        EXPECT_EQ(f.Graph().DragCrossoverHandle({c.x, f.Graph().GetHandles().handle.top}, c.other),
                  c.result)
            << c.name;
        EXPECT_EQ(f.GetFreq(), c.expect) << c.name;
        // The handle's left follows the new frequency but never goes below 32, which is 8 px over
        // the area's left end.
        EXPECT_EQ(f.Graph().GetHandles().handle.left, std::max(WindowX(c.expect) - 8, 32))
            << c.name;
    }
}

TEST_F(FilterGraphTest, CrossoverDragTellsTheSliderAndMarks) {
    // Window x 20 is left of the area, so the high-pass becomes 20 Hz. The owner is told 20
    // through SetFrequency, the curve goes flat, and the label keeps only "20Hz ".
    g_DeviceSynced = 1;
    CFilter highPass;
    RecordingOwner owner;
    MakeCrossover(highPass, FilterKind::HighPass, 1000, 9);
    highPass.SetSlope(3, 0);
    highPass.SetOwner(&owner);
    Grab(highPass);
    EXPECT_EQ(highPass.Graph().DragCrossoverHandle({20, 200}, 20000), 1);
    EXPECT_EQ(owner.freqs, std::vector<int>{20});
    EXPECT_TRUE(highPass.IsChanged());
    for (double v : highPass.GetCurve())
        EXPECT_EQ(v, 0.0) << "a high-pass at 20 Hz is flat";
    EXPECT_EQ(highPass.Graph().FormatHandleLabel(), "20Hz ");
}

// --- The start-up model and stray device values ---------------------------------------------

namespace {

std::vector<CFilter*> AllFilters(CPresetModel& model) {
    std::vector<CFilter*> filters;
    // Gathers every filter that GetCount reports for the effect, microphone 0, each music input
    // and each output.
    auto add = [&](CEqualiser& eq) {
        for (int i = 0; i < eq.GetCount(); ++i)
            filters.push_back(eq.GetAt(i));
    };
    add(model.GetEffect()->GetEQ());
    add(model.GetMic(0)->GetEq());
    for (int i = 0; i < kMusicInputCount; ++i)
        add(model.GetMusic(i)->GetEq());
    for (int i = 0; i < kOutputCount; ++i)
        add(model.GetOut(i)->GetEq());
    return filters;
}

std::vector<ItemRecord> Records(CPresetModel& model) {
    std::vector<ItemRecord> records;
    // Packs every band plus the crossover of each equaliser. Comparing these records before and
    // after detects any setting that drawing altered.
    auto add = [&](CEqualiser& eq) {
        for (int i = 0; i < eq.GetBandCount(); ++i)
            records.push_back(eq.PackBand(i));
        records.push_back(eq.PackCrossover());
    };
    add(model.GetEffect()->GetEQ());
    add(model.GetMic(0)->GetEq());
    for (int i = 0; i < kMusicInputCount; ++i)
        add(model.GetMusic(i)->GetEq());
    for (int i = 0; i < kOutputCount; ++i)
        add(model.GetOut(i)->GetEq());
    return records;
}

// True only when all four coordinates lie within -limit..limit. The caller uses 1 << 21 (2097152)
// to catch huge or overflowed layouts.
bool Within(const GraphRect& r, int limit) {
    for (int v : {r.left, r.top, r.right, r.bottom})
        if (v < -limit || v > limit) return false;
    return true;
}

// Lays every channel out, computes every curve and label, and checks that
// everything is finite and the settings are untouched.
void CheckWholeModel(CPresetModel& model, const char* what) {
    // The settings are snapshotted before any rect or curve is computed, so the final comparison
    // covers all of the drawing work below.
    const std::vector<ItemRecord> before = Records(model);
    model.GetEffect()->SetGraphRect(kPlotArea);
    model.GetMic(0)->GetEq().SetGraphRect(kPlotArea); // the graph never shows the microphone
    model.SetMusicGraphRect(kPlotArea);
    model.SetOutputGraphRect(kPlotArea);
    for (int i = 0; i < kOutputCount; ++i)
        model.GetOut(i)->UpdateCurve();
    for (int i = 0; i < kMusicInputCount; ++i)
        model.GetMusic(i)->UpdateCurve();
    model.GetMic(0)->UpdateCurve();
    model.GetEffect()->UpdateCurve();

    for (CFilter* f : AllFilters(model)) {
        for (double v : f->GetCurve())
            ASSERT_TRUE(std::isfinite(v)) << what;
        f->Graph().GetCurvePoints();
        f->Graph().FormatHandleLabel();
        for (const GraphRect& r :
             {f->Graph().GetHandles().handle, f->Graph().GetHandles().label,
              f->Graph().GetHandles().leftEdge, f->Graph().GetHandles().rightEdge})
            ASSERT_TRUE(Within(r, 1 << 21)) << what << " kind " << f->GetKind() << " " << r;
    }
    for (int i = 0; i < kOutputCount; ++i)
        for (const GraphPointF& p : model.GetOut(i)->GetCurve().GetRealPoints())
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << what;
    EXPECT_EQ(Records(model), before) << what << ": drawing changed a setting";
}

// Every drag on every filter, bounded by its channel's other crossover.
void DragEverything(CPresetModel& model) {
    auto drag = [](CEqualiser& eq) {
        for (int i = 0; i < eq.GetCount(); ++i) {
            CFilter* f = eq.GetAt(i);
            // A high-pass is bounded by its channel's low-pass, and every other filter, the
            // low-pass included, by the high-pass.
            const int other =
                f == eq.GetHighPass() ? eq.GetLowPass()->GetFreq() : eq.GetHighPass()->GetFreq();
            for (GraphPoint p :
                 {GraphPoint{-100000, -100000}, GraphPoint{300, 130}, GraphPoint{100000, 100000}}) {
                f->Graph().BeginHandleDrag(p);
                f->Graph().DragHandleTo({p.x + 7, p.y + 7});
                f->Graph().DragCrossoverHandle({p.x + 7, p.y}, other);
                // Each edge flag is cleared after its drag, so the next bandwidth drag and the
                // next grab point start with only one edge flagged.
                f->Graph().GetInteraction().draggingLeftEdge = 1;
                f->Graph().DragEdgeHandle(p);
                f->Graph().DragBandwidthEdge(p);
                f->Graph().GetInteraction().draggingLeftEdge = 0;
                f->Graph().GetInteraction().draggingRightEdge = 1;
                f->Graph().DragBandwidthEdge(p);
                f->Graph().GetInteraction().draggingRightEdge = 0;
                for (double v : f->GetCurve())
                    ASSERT_TRUE(std::isfinite(v));
                f->Graph().FormatHandleLabel();
            }
        }
    };
    drag(model.GetEffect()->GetEQ());
    for (int i = 0; i < kMusicInputCount; ++i)
        drag(model.GetMusic(i)->GetEq());
    for (int i = 0; i < kOutputCount; ++i)
        drag(model.GetOut(i)->GetEq());
}

} // namespace

TEST_F(FilterGraphTest, StartUpModelDrawsEverything) {
    CPresetModel model;
    // The default parameter image is loaded with the same call the stray-word test uses.
    model.LoadFromImage(ParamImage(), 0);
    CheckWholeModel(model, "start-up image");
    DragEverything(model);
}

TEST_F(FilterGraphTest, StrayDeviceValuesDrawFinite) {
    // Whole images of one repeated word: every frequency, gain word,
    // bandwidth code, slope, family and kind at an extreme.
    const uint16_t words[] = {0x0000, 0xFFFF, 0x8000, 0x7FFF, 0x8080, 0x7F7F, 0x0120, 0x2001};
    for (uint16_t w : words) {
        // The model state is reset for each word, and every 2-byte word from the effect block
        // onward is overwritten. The bound i + 1 < kParamBlockSize keeps the last write inside the
        // block.
        ResetModelState();
        for (int i = kEffectBlockOffset; i + 1 < kParamBlockSize; i += 2)
            PutU16(ParamImage() + i, w);
        CPresetModel model;
        model.LoadFromImage(ParamImage(), 0);
        char what[32];
        // Failure messages name the word in four hex digits, which fits the 32-byte buffer.
        std::snprintf(what, sizeof what, "word %04X", w);
        CheckWholeModel(model, what);
        DragEverything(model);
    }
}

TEST_F(FilterGraphTest, DegenerateGraphSizes) {
    // A zero-size rect, an inverted rect and a 2 x 1 rect. The test checks only that curves stay
    // finite and that the crossover drag returns 0 or more.
    for (const GraphRect& r :
         {GraphRect{0, 0, 0, 0}, GraphRect{10, 10, 5, 5}, GraphRect{0, 0, 2, 1}}) {
        CFilter band;
        MakeBand(band, 1000);
        band.Graph().SetGraphRect(r);
        band.SetGainCode(260);
        band.Graph().BeginHandleDrag({0, 0});
        band.Graph().DragHandleTo({50, 50});
        band.Graph().FormatHandleLabel();
        for (double v : band.GetCurve())
            EXPECT_TRUE(std::isfinite(v));
        CFilter lowPass;
        MakeCrossover(lowPass, FilterKind::LowPass, 1000, 12);
        lowPass.Graph().SetGraphRect(r);
        EXPECT_GE(lowPass.Graph().DragCrossoverHandle({100, 0}, 20), 0);
    }
}

TEST(LogBase10, Values) {
    EXPECT_DOUBLE_EQ(LogBase10(1000.0), 3.0);
    EXPECT_DOUBLE_EQ(LogBase10(1.0), 0.0);
    // log10 of 0 gives negative infinity, and the test checks only that the result is infinite.
    EXPECT_TRUE(std::isinf(LogBase10(0.0)));
}
