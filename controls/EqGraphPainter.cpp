// The pictures of the equaliser graph: the background with the axis texts,
// then the plotting area of the mode shown.
#include "controls/EqGraphPainter.h"

#include "controls/EqGraph.h"
#include "controls/GraphPaint.h"
#include "controls/MemDC.h"
#include "model/ChannelCurve.h"
#include "model/EditorState.h"
#include "model/EffectUnit.h"
#include "model/Equaliser.h"
#include "model/Filter.h"
#include "model/FilterOnGraph.h"
#include "model/FilterResponse.h"
#include "model/Globals.h"
#include "model/GraphTypes.h"
#include "model/OutputChannel.h"
#include "model/PresetModel.h"
#include "model/ValueScale.h"
#include "platform/Fonts.h"
#include "platform/Skin.h"
#include "platform/UiGlobals.h"

#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

using graphpaint::ColorOf;
using graphpaint::TextOut;
using graphpaint::ToQRect;

namespace {

// kGrid and kCurrentCurve are built once from global ARGB values; the other colours are fixed.
const QColor kBackground(45, 45, 45);
const QColor kAxisText(100, 100, 100);
const QColor kGrid = QColor::fromRgba(g_GraphGridArgb);
const QColor kOutline(68, 86, 98);
const QColor kCurrentCurve = QColor::fromRgba(g_GraphCurveArgb);
const QColor kShownOutputCurve(100, 100, 100, 255);
const QColor kSelected(255, 0, 0);
const QColor kLabel(255, 255, 255);

// How each mode draws its plotting area.
struct ModeLook {
    QColor framePen;
    QColor frameBrush;
    int gridDivisions;   // horizontal divisions of the gain axis
    bool overlayPass;    // the outputs the graph marks (CEqGraph::MarkOutput)
    bool colourSelected; // the highlighted band's label in red
};

// Effect and mic frames are green with 12 gain divisions; music and output use the grid colour
// with 8. Output alone skips the overlay pass and fills with the background grey. Any other mode
// gets a white frame.
ModeLook LookOf(int mode) {
    switch (mode) {
    case CEqGraph::kModeEffect:
    case CEqGraph::kModeMic:
        return {QColor(0, 180, 0), Qt::black, 12, true, false};
    case CEqGraph::kModeMusic:
        return {kGrid, Qt::black, 8, true, true};
    case CEqGraph::kModeOutput:
        return {kGrid, kBackground, 8, false, true};
    default:
        return {Qt::white, Qt::black, 12, true, false};
    }
}

// Texts of the axes and labels: the same in both languages.
QFont GraphFont() {
    // One font for every text of the picture; DrawPicture sets it before anything is drawn.
    return platform::ArialFont(14);
}

// Curve points far off the graph are brought nearer before drawing: what
// shows inside the plotting area stays (to a fraction of a pixel), and the
// rasteriser never sees coordinates near its limits.
double ClampY(double y, const QRect& area) {
    // For a 170-pixel-high area, reach is 4*170+64 = 744, so y is held within 744 pixels above or
    // below the area; the max keeps reach positive for a negative height. A NaN point is sent
    // below the area, where the clip hides it.
    const double reach = 4.0 * std::max(area.height(), 1) + 64.0;
    if (std::isnan(y)) return area.bottom() + reach;
    return std::clamp(y, area.top() - reach, area.bottom() + reach);
}

template <class Points> QPolygonF Polyline(const Points& points, const QRect& area) {
    QPolygonF line;
    line.reserve(static_cast<int>(points.size()));
    for (const auto& pt : points)
        line << QPointF(static_cast<double>(pt.x), ClampY(static_cast<double>(pt.y), area));
    return line;
}

QPen CurvePen(const QColor& colour, double width) {
    // Flat caps and bevel joins; DrawPolyline switches to square caps for opaque segments.
    return QPen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin);
}

// A wide antialiased polyline is stroked as one outline, which costs several
// times more than its segments stroked one by one. An opaque curve is drawn
// as segments whose square ends overlap at the joints (the overlap does not
// show); a translucent one as a polyline, so the joints do not darken.
void DrawPolyline(QPainter& p, const QPolygonF& line, const QPen& pen) {
    p.setBrush(Qt::NoBrush);
    // Translucent pens and lines with fewer than two points take the single-polyline path.
    if (pen.color().alpha() != 255 || line.size() < 2) {
        p.setPen(pen);
        p.drawPolyline(line);
        return;
    }
    QPen segments = pen;
    segments.setCapStyle(Qt::SquareCap);
    p.setPen(segments);
    for (int i = 1; i < line.size(); ++i) {
        p.drawLine(QLineF(line[i - 1], line[i]));
        // Called after each wide segment, as after the fills, so the next segment's arithmetic is
        // not slowed.
        ClearWideVectorState();
    }
}

// The channel's points as cubic Bézier segments (1 + 3 n points), as the
// input pictures draw them.
void DrawBeziers(QPainter& p, const QPolygonF& pts, const QPen& pen) {
    if (pts.isEmpty()) return;
    QPainterPath path(pts[0]);
    // Each step takes three points from index 1: 7 points give two segments (1 to 3 and 4 to 6);
    // points after the last full triple are not drawn.
    for (int i = 1; i + 2 < pts.size(); i += 3)
        path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// A 1-pixel rectangle outline inside r, filled with brush.
void FrameRect(QPainter& p, const QRect& r, const QColor& pen, const QBrush& brush) {
    // An empty or negative rectangle draws nothing; the outline is shrunk by one so a cosmetic
    // pen's rectangle stays inside r.
    if (r.width() <= 0 || r.height() <= 0) return;
    p.fillRect(r, brush);
    p.setPen(QPen(pen, 0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

// A layer's image at the size, all transparent; its memory is used again
// (a fresh image of this size is fresh pages, every one of them a fault).
void ClearLayer(QImage& image, const QSize& size) {
    // Reallocates only when the size changed; the fill makes the reused memory transparent again.
    if (image.size() != size) image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
}

// A printer or PDF writer, or a painter that scales or turns: drawn straight
// through, not from a kept picture.
bool KeepsPicture(const QPainter& p) {
    // Only an identity or pure translation transform uses the kept image; scaling, rotation, a
    // printer or a PDF engine draw directly.
    if (p.device() && p.device()->devType() == QInternal::Printer) return false;
    if (p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Pdf) return false;
    return p.transform().type() <= QTransform::TxTranslate;
}

QString BandLabelText(const CFilter& f, int index) {
    if (f.GetKind() == FilterKind::HighPass) return QStringLiteral("H");
    if (f.GetKind() == FilterKind::LowPass) return QStringLiteral("L");
    // Every other kind, the special band included, shows its number.
    return QString::number(index + 1);
}

} // namespace

void CEqGraphPainter::PaintTo(QPainter& painter) {
    QRect area = graph_.clientRect_;
    // Only the part of the control inside the painter's clip is copied; an empty intersection
    // draws nothing.
    if (painter.hasClipping()) area &= painter.clipBoundingRect().toAlignedRect();
    if (area.isEmpty()) return;
    if (!KeepsPicture(painter)) {
        // These painters draw the whole picture through a CMemDC on the visible area, with nothing
        // kept.
        CMemDC buffer(&painter, &area);
        DrawPicture(*buffer);
        return;
    }
    const qreal dpr = painter.device()->devicePixelRatioF();
    // The key gathers everything the picture depends on; any difference redraws the whole image,
    // otherwise the kept image is copied as it is.
    std::vector<std::uint64_t> key = PictureKey(painter, dpr);
    QImage& image = picture_.image;
    if (key != picture_.key || image.isNull()) {
        // The image covers the whole control in device pixels: a 400x200 control at ratio 1.5
        // needs 600x300.
        const QSize pixels = graph_.clientRect_.size() * dpr;
        if (image.size() != pixels || image.devicePixelRatio() != dpr) {
            image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(dpr);
        }
        // The image starts as the target painter's background colour, and the picture is drawn
        // over it.
        image.fill(painter.background().color());
        QPainter p(&image);
        p.setRenderHints(painter.renderHints());
        p.setFont(painter.font());
        p.setBackground(painter.background());
        DrawPicture(p);
        picture_.key.swap(key);
        // pictureDraws_ counts the full redraws.
        ++pictureDraws_;
    }
    // Copied as the double buffer copies its picture.
    const QRect deviceRect = painter.transform().mapRect(area);
    painter.save();
    painter.resetTransform();
    // Source composition replaces the target pixels rather than blending them with what is there.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // The source rectangle is the clipped area scaled by the ratio: area (10,10) 50x20 at 2.0
    // reads (20,20) 100x40 from the image.
    painter.drawImage(deviceRect.topLeft(), image, QRect(area.topLeft() * dpr, area.size() * dpr));
    painter.restore();
}

std::vector<std::uint64_t> CEqGraphPainter::PictureKey(const QPainter& target, qreal dpr) const {
    // Pointers enter the key as integers, so another object redraws the picture; the change counts
    // catch edits to the same object.
    auto word = [](const void* p) {
        return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
    };
    auto signedWord = [](long long v) { return static_cast<std::uint64_t>(v); };
    const EditorState& editor = graph_.Editor();
    // The ratio enters as thousandths (1.25 becomes 1250); the watermark's cache key counts only
    // in output mode, where it is drawn.
    std::vector<std::uint64_t> key = {
        signedWord(graph_.clientRect_.width()),
        signedWord(graph_.clientRect_.height()),
        static_cast<std::uint64_t>(std::llround(dpr * 1000)),
        static_cast<std::uint64_t>(target.renderHints().toInt()),
        target.background().color().rgba64(),
        signedWord(graph_.mode_),
        signedWord(editor.displayMode),
        signedWord(g_LanguageFlag.load()),
        signedWord(graph_.selectedBand_),
        word(graph_.hovered_),
        word(graph_.eq_),
        graph_.eq_ ? graph_.eq_->GetChangeCount() : 0,
        word(graph_.data_),
        graph_.data_ ? graph_.data_->GetChangeCount() : 0,
        word(graph_.currentOut_),
        word(graph_.currentMusic_),
        word(graph_.currentMic_),
        signedWord(graph_.outputIndex_),
        graph_.mode_ == CEqGraph::kModeOutput
            ? static_cast<std::uint64_t>(skin::Image(CEqGraph::kWatermarkId).cacheKey())
            : 0,
    };
    // Each of the 12 outputs adds its show-curve toggle and its mark flag.
    for (int n = 0; n < 12; ++n) {
        key.push_back(signedWord(editor.showCurve[n]));
        key.push_back(signedWord(graph_.marked_[n] ? 1 : 0));
    }
    return key;
}

void CEqGraphPainter::DropPictures() {
    // With every kept image dropped, the next paint draws everything again.
    picture_ = {};
    shownLayer_ = {};
    overlayLayer_ = {};
}

void CEqGraphPainter::DrawPicture(QPainter& p) {
    p.setFont(GraphFont());
    PaintBackground(p);
    PaintPicture(p);
}

void CEqGraphPainter::PaintBackground(QPainter& p) const {
    p.fillRect(graph_.clientRect_, kBackground);
    p.setPen(kAxisText);
    const int gh = graph_.graphRect_.height();
    const int gw = graph_.graphRect_.width();
    // Gain texts sit on eighths of the plot height: for height 170, eighth is 21, so +6 is at y
    // 45, 0dB at 87 and -6 at 129.
    const int eighth = gh / 8;
    TextOut(p, 6, graph_.clientRect_.top() + 5, QStringLiteral("+12"));
    TextOut(p, 6, 2 * eighth + 3, QStringLiteral("+6"));
    TextOut(p, 6, 4 * eighth + 3, QStringLiteral("0dB"));
    TextOut(p, 6, 6 * eighth + 3, QStringLiteral("-6"));
    TextOut(p, 6, gh, QStringLiteral("-12"));
    const int y = graph_.graphRect_.top() + gh;
    // Frequency texts are shifted left by a few pixels so that they sit about their grid position.
    auto x = [gw](int freq) { return FreqToGraphX(freq, gw) + CEqGraph::kMarginLeft; };
    TextOut(p, x(100) - 10, y, QStringLiteral("100"));
    TextOut(p, x(1000) - 8, y, QStringLiteral("1K"));
    TextOut(p, x(10000) - 10, y, QStringLiteral("10K"));
    TextOut(p, x(20000) - 15, y, QStringLiteral("20K"));
}

void CEqGraphPainter::PaintPicture(QPainter& p) {
    // An empty or negative plotting area leaves only the background and axis texts.
    if (graph_.graphRect_.isEmpty()) return;
    // Output mode draws no plot in a display mode other than 1 or 2; the other modes draw in any
    // display mode.
    if (graph_.mode_ == CEqGraph::kModeOutput && !graph_.DisplayModeShowsGraph()) return;
    p.save();
    // Clipping to the plotting area keeps the curves, labels and watermark off the axis texts.
    p.setClipRect(graph_.graphRect_, Qt::IntersectClip);
    const ModeLook look = LookOf(graph_.mode_);
    FrameRect(p, graph_.graphRect_, look.framePen, look.frameBrush);
    // The fills leave the wide vector registers in the state that slows the
    // scalar arithmetic of the curves and the drawing after them.
    ClearWideVectorState();
    const bool drawsChannel = graph_.mode_ >= CEqGraph::kModeEffect &&
                              graph_.mode_ <= CEqGraph::kModeOutput && graph_.eq_;
    CFilter* highlighted = drawsChannel ? graph_.Highlighted() : nullptr;

    if (graph_.mode_ == CEqGraph::kModeOutput) {
        const QImage& mark = skin::Image(CEqGraph::kWatermarkId);
        if (!mark.isNull()) p.drawImage(QPoint(CEqGraph::kWatermarkX, CEqGraph::kWatermarkY), mark);
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    // The highlighted band's curve is filled as a polygon in the outline colour, under the grid
    // and curves drawn after it.
    if (highlighted) {
        p.setPen(QPen(kOutline, 1));
        p.setBrush(kOutline);
        p.drawPolygon(Polyline(highlighted->Graph().GetCurvePoints(), graph_.graphRect_));
    }
    // The grid is drawn without antialiasing so its one-pixel lines stay sharp.
    p.setRenderHint(QPainter::Antialiasing, false);
    PaintGrid(p, look.gridDivisions);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (look.overlayPass) PaintOverlayPass(p);
    if (drawsChannel) {
        PaintChannelCurve(p);
        PaintBandLabels(p, look.colourSelected);
        const bool modeTwoColour =
            graph_.mode_ == CEqGraph::kModeMusic || graph_.mode_ == CEqGraph::kModeOutput;
        // Edge handles are red by default, and take the effect's or mic's curve colour in those
        // modes.
        QColor edgePen = kSelected;
        if (graph_.mode_ == CEqGraph::kModeEffect && graph_.effect_)
            edgePen = ColorOf(graph_.effect_->GetCurveColor());
        if (graph_.mode_ == CEqGraph::kModeMic && graph_.currentMic_)
            edgePen = ColorOf(graph_.currentMic_->GetCurveColor());
        PaintEdgeHandles(p, edgePen);
        // Music and output draw the value in red, the other modes in white.
        PaintValueLabel(p, modeTwoColour ? kSelected : kLabel);
    }
    p.restore();
}

void CEqGraphPainter::PaintGrid(QPainter& p, int divisions) const {
    const QRect& g = graph_.graphRect_;
    const int bottom = g.top() + g.height();
    const int right = g.left() + g.width();
    p.setPen(QPen(kGrid, 0));
    // Grid lines are drawn from the second grid frequency on.
    for (int i = 1; i < CEqGraph::kGridCount; ++i)
        p.drawLine(graph_.gridX_[i], g.top(), graph_.gridX_[i], bottom - 1);
    for (int i = 1; i <= 8; ++i) {
        const int y = g.top() + static_cast<int>(g.height() / static_cast<double>(divisions) * i);
        p.drawLine(g.left(), y, right - 1, y);
    }
}

std::vector<std::uint64_t>
CEqGraphPainter::ShownOutputsKey(std::vector<COutputChannel*>* shown) const {
    // Each output whose toggle is on, other than the one being edited, adds its index and curve
    // change count; UpdateCurve runs first so the count is current. Passing null only builds the
    // key.
    std::vector<std::uint64_t> key;
    if (!graph_.data_) return key;
    const EditorState& editor = graph_.Editor();
    for (int j = 0; j < 12; ++j) {
        if (j == graph_.outputIndex_ || !editor.showCurve[j]) continue;
        COutputChannel* out = graph_.data_->GetOut(j);
        if (!out) continue;
        out->UpdateCurve();
        if (shown) shown->push_back(out);
        key.push_back(static_cast<std::uint64_t>(j));
        key.push_back(out->GetCurve().GetChangeCount());
    }
    return key;
}

void CEqGraphPainter::PaintShownOutputs(QPainter& p) {
    std::vector<COutputChannel*> shown;
    std::vector<std::uint64_t> key = ShownOutputsKey(&shown);
    if (shown.empty()) return;
    CurvesLayer& layer = shownLayer_;
    // The layer is drawn again only when the outputs, a curve's count or the area changed;
    // otherwise the kept image is drawn as it is.
    if (layer.key != key || layer.area != graph_.graphRect_ || layer.image.isNull()) {
        ++layerDraws_;
        ClearLayer(layer.image, graph_.graphRect_.size());
        ClearWideVectorState();
        QPainter lp(&layer.image);
        lp.setRenderHint(QPainter::Antialiasing, true);
        // The layer is in plot-local pixels and the curves are in control pixels, so drawing is
        // shifted by the plot's top-left.
        lp.translate(-graph_.graphRect_.topLeft());
        for (COutputChannel* out : shown)
            DrawPolyline(lp, Polyline(out->GetCurve().GetRealPoints(), graph_.graphRect_),
                         CurvePen(kShownOutputCurve, 3));
        layer.area = graph_.graphRect_;
        layer.key.swap(key);
    }
    p.drawImage(graph_.graphRect_.topLeft(), layer.image);
}

// Each marked output lays the shown outputs' layer and then its own curve
// over what is there; all of it is kept as one layer.
void CEqGraphPainter::PaintOverlayPass(QPainter& p) {
    if (!graph_.data_) return;
    std::vector<COutputChannel*> marked;
    std::vector<std::uint64_t> key;
    for (int n = 0; n < 12; ++n) {
        if (!graph_.marked_[n]) continue;
        COutputChannel* out = graph_.data_->GetOut(n);
        if (!out) continue;
        out->UpdateCurve();
        marked.push_back(out);
        key.push_back(static_cast<std::uint64_t>(n));
        key.push_back(out->GetCurve().GetChangeCount());
    }
    if (marked.empty()) return;
    const std::vector<std::uint64_t> shown = ShownOutputsKey(nullptr);
    // An all-ones word separates the marked outputs' part of the key from the shown outputs' part.
    key.push_back(~std::uint64_t{0});
    key.insert(key.end(), shown.begin(), shown.end());
    CurvesLayer& layer = overlayLayer_;
    if (layer.key != key || layer.area != graph_.graphRect_ || layer.image.isNull()) {
        ++layerDraws_;
        ClearLayer(layer.image, graph_.graphRect_.size());
        ClearWideVectorState();
        QPainter lp(&layer.image);
        // The layer takes the target painter's render hints.
        lp.setRenderHints(p.renderHints());
        lp.translate(-graph_.graphRect_.topLeft());
        for (COutputChannel* out : marked) {
            PaintShownOutputs(lp);
            DrawPolyline(lp, Polyline(out->GetCurve().GetRealPoints(), graph_.graphRect_),
                         CurvePen(ColorOf(out->GetCurveGdiColor()), 2));
        }
        layer.area = graph_.graphRect_;
        layer.key.swap(key);
    }
    p.drawImage(graph_.graphRect_.topLeft(), layer.image);
}

void CEqGraphPainter::PaintChannelCurve(QPainter& p) {
    // In output mode the other shown outputs' layer goes under the edited output's curve, which is
    // drawn as a plain polyline in the current-curve colour.
    if (graph_.mode_ == CEqGraph::kModeOutput) {
        if (!graph_.currentOut_) return;
        graph_.currentOut_->UpdateCurve();
        PaintShownOutputs(p);
        DrawPolyline(p, Polyline(graph_.currentOut_->GetCurve().GetRealPoints(), graph_.graphRect_),
                     CurvePen(kCurrentCurve, 2));
        return;
    }
    // The inputs' pictures draw their points as Bézier segments.
    const CChannelCurve* curve = nullptr;
    // Music inputs keep this default colour; the effect and mics use their own.
    QColor colour = kCurrentCurve;
    if (graph_.mode_ == CEqGraph::kModeEffect && graph_.effect_) {
        graph_.effect_->UpdateCurve();
        curve = &graph_.effect_->GetCurve();
        colour = ColorOf(graph_.effect_->GetCurveArgb());
    } else if (graph_.mode_ == CEqGraph::kModeMic && graph_.currentMic_) {
        graph_.currentMic_->UpdateCurve();
        curve = &graph_.currentMic_->GetCurve();
        colour = ColorOf(graph_.currentMic_->GetCurveGdiColor());
    } else if (graph_.mode_ == CEqGraph::kModeMusic && graph_.currentMusic_) {
        graph_.currentMusic_->UpdateCurve();
        curve = &graph_.currentMusic_->GetCurve();
    }
    // No curve is drawn when the mode's channel is null.
    if (curve)
        DrawBeziers(p, Polyline(curve->GetRealPoints(), graph_.graphRect_), CurvePen(colour, 2));
}

void CEqGraphPainter::PaintBandLabels(QPainter& p, bool colourSelected) const {
    const int n = graph_.eq_->GetCount();
    int first = n - 1;
    // The input page labels only the first fifteen bands in display mode 1.
    if (graph_.mode_ == CEqGraph::kModeMusic && graph_.Editor().displayMode == 1)
        first = std::min(first, 14);
    const CFilter* red = colourSelected ? graph_.Highlighted() : nullptr;
    const int areaRight = graph_.graphRect_.left() + graph_.graphRect_.width();
    // Labels are drawn from the last band down to 0, so where two overlap, the lower band's label
    // ends up on top.
    for (int i = first; i >= 0; --i) {
        const CFilter* f = graph_.eq_->GetAt(i);
        const GraphRect& r = f->Graph().GetHandles().handle;
        int align = Qt::AlignHCenter;
        // A handle at the plot's right edge, or a band at 20 kHz or above, aligns its text left; a
        // band at 20 Hz or below aligns it right; all others centre it.
        if (r.right == areaRight)
            align = Qt::AlignLeft;
        else if (f->GetFreq() <= 20)
            align = Qt::AlignRight;
        else if (f->GetFreq() >= 20000)
            align = Qt::AlignLeft;
        p.setPen(f == red ? kSelected : kLabel);
        p.drawText(ToQRect(r), align | Qt::AlignVCenter, BandLabelText(*f, i));
    }
}

void CEqGraphPainter::PaintEdgeHandles(QPainter& p, const QColor& pen) const {
    // Edge handles are drawn only for a hovered peaking or special band; a selected band that is
    // not hovered shows none.
    if (!graph_.hovered_ || (graph_.hovered_->GetKind() != FilterKind::Peaking &&
                             graph_.hovered_->GetKind() != FilterKind::Special))
        return;
    // In music and output modes a graphic-EQ band has no edge handles.
    if ((graph_.mode_ == CEqGraph::kModeMusic || graph_.mode_ == CEqGraph::kModeOutput) &&
        graph_.hovered_->IsGraphicEq())
        return;
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const GraphRect& r : {graph_.hovered_->Graph().GetHandles().leftEdge,
                               graph_.hovered_->Graph().GetHandles().rightEdge})
        FrameRect(p, ToQRect(r), pen, kOutline);
    p.setRenderHint(QPainter::Antialiasing, true);
}

void CEqGraphPainter::PaintValueLabel(QPainter& p, const QColor& colour) const {
    // The selected band comes first, then the hovered one, in the same order as Highlighted.
    CFilter* f =
        graph_.selectedBand_ >= 0 ? graph_.eq_->GetAt(graph_.selectedBand_) : graph_.hovered_;
    if (!f) return;
    const QString text = QString::fromStdString(f->Graph().FormatHandleLabel());
    QRect box = ToQRect(f->Graph().GetHandles().label);
    // A text longer than its box widens it about its centre, kept on the graph.
    const int need = QFontMetrics(p.font()).horizontalAdvance(text) + 4;
    if (need > box.width()) {
        const int grow = need - box.width();
        // Example: text needing 60 pixels in a 40-pixel box grows it by 20, 10 on each side.
        box.adjust(-grow / 2, 0, grow - grow / 2, 0);
        const int right = graph_.graphRect_.left() + graph_.graphRect_.width();
        // The box is pushed left from the right edge first, then right from the left edge, so a
        // box wider than the plot starts at the plot's left.
        if (box.left() + box.width() > right) box.moveLeft(right - box.width());
        if (box.left() < graph_.graphRect_.left()) box.moveLeft(graph_.graphRect_.left());
    }
    p.setPen(colour);
    // TextDontClip lets text run past the box if the box is still narrower than the text.
    p.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, text);
}
