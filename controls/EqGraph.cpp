/*
 * The equaliser graph widget: it attaches to a preset model, chooses which equaliser to show, lays
 * out the plotting area and turns mouse moves, presses and releases into drag operations on the
 * filters. Show stores the equaliser, mode and channel code, and Redraw resolves the selection and
 * schedules a repaint that the painter member draws. Mouse steps run under the device lock. They
 * record the hovered filter, its interaction flags kept in the filter's graph object, and whether
 * a drag changed a band. The timer that Attach starts reads the changed and released flags and
 * queues the band handler call. The Show methods find nothing until Attach has set the model.
 */
#include "controls/EqGraph.h"

#include "controls/GraphPaint.h"
#include "model/EditorState.h"
#include "model/EffectUnit.h"
#include "model/Equaliser.h"
#include "model/Filter.h"
#include "model/FilterOnGraph.h"
#include "model/FilterResponse.h"
#include "model/ModelLock.h"
#include "model/MusicInput.h"
#include "model/OutputChannel.h"
#include "model/PresetModel.h"
#include "model/ValueScale.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <iterator>

using graphpaint::Contains;

namespace {

// The vertical grid lines: nine per decade from 20 Hz, 20 kHz left out.
constexpr int kGridFreqs[CEqGraph::kGridCount] = {
    20,  30,  40,  50,   60,   70,   80,   90,   100,  200,  300,  400,  500,  600,
    700, 800, 900, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000};

// On the input page the mouse finds only the first fifteen filters.
constexpr int kMusicScanCount = 15;

// High-pass and low-pass filters are the crossovers: MoveStep hands them to CrossoverStep, and
// UpdateCursor gives them the horizontal cursor.
bool IsCrossover(const CFilter& f) {
    return f.GetKind() == FilterKind::HighPass || f.GetKind() == FilterKind::LowPass;
}

// Only these two kinds start a bandwidth-edge drag in PressStep; for any other kind, being over an
// edge starts nothing.
bool HasBandwidthEdges(const CFilter& f) {
    return f.GetKind() == FilterKind::Peaking || f.GetKind() == FilterKind::Special;
}

// Mouse positions far outside any screen are kept to a range the filters'
// pixel arithmetic takes.
constexpr double kMouseLimit = 1 << 20;

// Floors rather than truncates, so x = -0.5 becomes -1 and not 0, and a pixel left of the area
// stays outside it; the clamp keeps the double-to-int conversion defined for any position.
GraphPoint ToGraphPoint(const QPointF& p) {
    return {static_cast<int>(std::floor(std::clamp(p.x(), -kMouseLimit, kMouseLimit))),
            static_cast<int>(std::floor(std::clamp(p.y(), -kMouseLimit, kMouseLimit)))};
}

} // namespace

CEqGraph::CEqGraph(QWidget* parent)
    : MessageTarget<QWidget>(parent), timer_([this] { OnTimer(); }) {
    // Mouse tracking delivers moves with no button held, which the hover and cursor logic need.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    // The painter covers the whole clip with its picture, so Qt need not erase the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Lays out at the initial size; resizeEvent lays out again whenever the size changes.
    Layout();
}

CEqGraph::~CEqGraph() = default;

const EditorState& CEqGraph::Editor() const {
    // One default-constructed state shared by every graph that has no model, so
    // DisplayModeShowsGraph and the painter's key read fixed start values.
    static const EditorState atStart;
    return data_ ? data_->Editor() : atStart;
}

bool CEqGraph::DisplayModeShowsGraph() const {
    const int mode = Editor().displayMode;
    // Display modes 1 and 2 show the graph; in any other mode mouse moves do not drag, and output
    // mode draws no plot.
    return mode == 1 || mode == 2;
}

void CEqGraph::Attach(CPresetModel* data, int type) {
    // Every channel pointer and the hovered filter are dropped, and the kept pictures too, because
    // they belong to the previous model; each call restarts the timer.
    data_ = data;
    effect_ = data ? data->GetEffect() : nullptr;
    currentMic_ = nullptr;
    currentMusic_ = nullptr;
    currentOut_ = nullptr;
    eq_ = nullptr;
    hovered_ = nullptr;
    attachType_ = type;
    painter_.DropPictures();
    Layout();
    HandPlotArea();
    timer_.Start(kTimerPeriodMs);
}

void CEqGraph::Layout() {
    // Example: a 400x200 control gives graphRect_ at (40,10), 350 wide and 170 high.
    clientRect_ = QRect(QPoint(0, 0), size());
    // Kept as left/top/width/height even where the control is too small for
    // a plotting area: the width and height are then negative.
    graphRect_ = QRect(clientRect_.left() + kMarginLeft, clientRect_.top() + kMarginTop,
                       clientRect_.width() - kMarginLeft - kMarginRight,
                       clientRect_.height() - kMarginTop - kMarginBottom);
    // Grid positions are offset by the left margin, so gridX_ holds control coordinates; PaintGrid
    // starts at index 1, so the 20 Hz entry draws no line.
    for (int i = 0; i < kGridCount; ++i)
        gridX_[i] = FreqToGraphX(kGridFreqs[i], graphRect_.width()) + kMarginLeft;
}

void CEqGraph::HandPlotArea() {
    if (!data_) return;
    // Passed as left, top, right, bottom with right = left + width, one past the last column: the
    // 400x200 example gives {40,10,390,180}. Other attach types hand nothing on.
    const GraphRect area{graphRect_.left(), graphRect_.top(),
                         graphRect_.left() + graphRect_.width(),
                         graphRect_.top() + graphRect_.height()};
    if (attachType_ == kAttachMusic) data_->SetMusicGraphRect(area);
    if (attachType_ == kAttachOutput) data_->SetOutputGraphRect(area);
}

void CEqGraph::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Clipping to the event's rectangle lets the painter copy only that part of its kept picture.
    painter.setClipRect(event->rect());
    painter_.PaintTo(painter);
}

void CEqGraph::hideEvent(QHideEvent* event) {
    // A hidden graph keeps no picture; it is drawn again when shown.
    painter_.DropPicture();
    QWidget::hideEvent(event);
}

void CEqGraph::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A resize to the same size leaves the layout and the model's plotting area untouched.
    if (QRect(QPoint(0, 0), size()) == clientRect_) return;
    Layout();
    HandPlotArea();
}

// --- Channel and mode ----------------------------------------------------------

void CEqGraph::Show(CEqualiser& eq, int kind, int mode, int channelCode) {
    eq_ = &eq;
    kind_ = kind;
    mode_ = mode;
    channelCode_ = channelCode;
    // hovered_ points into the previous equaliser, so it is dropped.
    hovered_ = nullptr;
    // Redraw(-1) also clears any selection left from the previous channel.
    Redraw(-1);
}

void CEqGraph::ShowEffect() {
    if (effect_) Show(effect_->GetEQ(), 0, kModeEffect, 0);
}

void CEqGraph::ShowMic(int n) {
    currentMic_ = data_ ? data_->GetMic(n) : nullptr;
    // Mic channel codes are 256 + n, output codes 768 + n and music codes n: mic 2 reports 258 to
    // the band handler, output 5 reports 773.
    if (currentMic_) Show(currentMic_->GetEq(), 1, kModeMic, 256 + n);
}

void CEqGraph::ShowMusic(int n) {
    CMusicInput* music = data_ ? data_->GetMusic(n) : nullptr;
    if (!music) return;
    currentMusic_ = music;
    Show(music->GetEq(), 2, kModeMusic, n);
}

void CEqGraph::ShowOutput(int n) {
    COutputChannel* out = data_ ? data_->GetOut(n) : nullptr;
    if (!out) return;
    currentOut_ = out;
    outputIndex_ = n;
    Show(out->GetEq(), 3, kModeOutput, 768 + n);
}

void CEqGraph::SetMode(int mode) {
    mode_ = mode;
    Redraw(-1);
}

void CEqGraph::MarkOutput(int n, bool marked) {
    // Indices outside 0..11 are ignored.
    if (n < 0 || n >= static_cast<int>(std::size(marked_))) return;
    marked_[n] = marked;
    update();
}

void CEqGraph::Redraw(int band) {
    // The selection is stored first; TakeSelection may reset it to -1.
    selectedBand_ = band;
    TakeSelection();
    Repaint();
}

void CEqGraph::TakeSelection() {
    // A band the equaliser does not have selects nothing.
    CFilter* selected = eq_ ? eq_->GetAt(selectedBand_) : nullptr;
    if (!selected) {
        selectedBand_ = -1;
        return;
    }
    // Only music and output modes make the selected band the hovered one and the band code; effect
    // and mic modes leave hovered_ as it was.
    if (mode_ == kModeMusic || mode_ == kModeOutput) {
        hovered_ = selected;
        bandCode_ = selectedBand_;
    }
}

CFilter* CEqGraph::Highlighted() const {
    // A selection takes precedence over the hovered band.
    if (selectedBand_ >= 0 && eq_) return eq_->GetAt(selectedBand_);
    return hovered_;
}

void CEqGraph::EnableGraph(bool enable) {
    // Dropping hovered_ first means the graph draws no edge handles or hovered value after the
    // change.
    hovered_ = nullptr;
    Enable(enable);
    // repaint() paints at once, where update() only queues a paint.
    repaint();
}

void CEqGraph::Enable(bool enable) {
    update();
    setEnabled(enable);
}

void CEqGraph::StopTimer() {
    timer_.Stop();
}

void CEqGraph::Repaint() {
    update();
}

// --- Mouse ---------------------------------------------------------------------

bool CEqGraph::TracksMouse() const {
    // The mouse needs an equaliser and one of the four channel modes; kModeEmpty and any other
    // value ignore it.
    return eq_ && mode_ >= kModeEffect && mode_ <= kModeOutput;
}

void CEqGraph::mouseMoveEvent(QMouseEvent* event) {
    // The drags change filters the link worker's poller reads and marks
    // clear: under the device lock, as every change of the model.
    if (TracksMouse() && DisplayModeShowsGraph())
        WithDeviceLock([&]() REQUIRES(g_DeviceLock) { MoveStep(ToGraphPoint(event->position())); });
    // The cursor follows overHandle_ and the hovered filter's flags as the step left them.
    UpdateCursor();
    QWidget::mouseMoveEvent(event);
}

void CEqGraph::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const auto press = [&]() REQUIRES(g_DeviceLock) { PressStep(ToGraphPoint(event->position())); };
    if (TracksMouse()) WithDeviceLock(press);
    // Every left press clears released_, whether or not the graph tracks the mouse, and every
    // release sets it; OnTimer keeps notifying while it is set.
    released_ = false;
    UpdateCursor();
    QWidget::mousePressEvent(event);
}

void CEqGraph::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    released_ = true;
    if (TracksMouse()) WithDeviceLock([&]() REQUIRES(g_DeviceLock) { ReleaseStep(); });
    UpdateCursor();
    QWidget::mouseReleaseEvent(event);
}

// Branch order matters. A crossover goes to CrossoverStep; otherwise the handle is tested before
// the edges. A drag continues outside its rectangle while its dragging flag is set. scan is set
// when nothing is hovered or the mouse left every part of the hovered band.
void CEqGraph::MoveStep(GraphPoint p) {
    if (hovered_ && IsCrossover(*hovered_)) {
        CrossoverStep(*hovered_, p);
        return;
    }
    bool hit = false;
    bool scan = hovered_ == nullptr;
    // A drag step: changed only when the band did.
    auto dragEdge = [&](CFilter& h) REQUIRES(g_DeviceLock) {
        const int before = h.GetBandwidthCode();
        // Counts as a change only when the drag succeeds and the bandwidth code really moved, so a
        // drag held at a limit sets no changed_.
        lastDragResult_ = h.Graph().DragBandwidthEdge(p) != 0 && h.GetBandwidthCode() != before;
        if (lastDragResult_) {
            changed_ = true;
            Redraw(-1);
        }
    };
    if (hovered_) {
        CFilter& h = *hovered_;
        CFilterOnGraph::Interaction& in = h.Graph().GetInteraction();
        const bool inHandle = Contains(h.Graph().GetHandles().handle, p);
        // The mouse has left the handle while its drag goes on: the drag is not confined to the
        // handle's rectangle.
        if (!inHandle && in.draggingHandle) {
            lastDragResult_ = h.Graph().DragHandleTo(p) != 0;
            Redraw(-1);
            if (lastDragResult_) {
                changed_ = true;
                Redraw(-1);
            }
        } else if (inHandle) {
            // Over the handle the edge flags are cleared, so PressStep starts a handle drag and
            // not an edge drag.
            in.overHandle = 1;
            in.overLeftEdge = 0;
            in.overRightEdge = 0;
            if (in.draggingHandle) {
                lastDragResult_ = h.Graph().DragHandleTo(p) != 0;
                if (lastDragResult_) {
                    changed_ = true;
                    Redraw(-1);
                }
            }
            hit = true;
        } else if (h.IsGraphicEq()) {
            scan = true; // a graphic-EQ band has no bandwidth edges
        } else if (!Contains(h.Graph().GetHandles().leftEdge, p) && in.draggingLeftEdge) {
            dragEdge(h);
        } else if (Contains(h.Graph().GetHandles().leftEdge, p)) {
            in.overHandle = 0;
            in.overLeftEdge = 1;
            in.overRightEdge = 0;
            // Entering the left edge cancels a right-edge drag, so only one edge is dragged at a
            // time.
            in.draggingRightEdge = 0;
            if (in.draggingLeftEdge) dragEdge(h);
            hit = true;
        } else if (!Contains(h.Graph().GetHandles().rightEdge, p) && in.draggingRightEdge) {
            dragEdge(h);
        } else if (Contains(h.Graph().GetHandles().rightEdge, p)) {
            in.overHandle = 0;
            in.overRightEdge = 1;
            in.overLeftEdge = 0;
            in.draggingLeftEdge = 0;
            if (in.draggingRightEdge) dragEdge(h);
            hit = true;
        } else {
            scan = true;
        }
    }
    if (scan) {
        // In music mode only the first kMusicScanCount bands can be picked up: with 31 bands,
        // indices 0 to 14.
        const int count =
            mode_ == kModeMusic ? std::min(kMusicScanCount, eq_->GetCount()) : eq_->GetCount();
        for (int i = 0; i < count; ++i) {
            CFilter* f = eq_->GetAt(i);
            // Handles are tested in index order, so where two overlap the lower index wins.
            if (!Contains(f->Graph().GetHandles().handle, p)) continue;
            hovered_ = f;
            f->Graph().GetInteraction().overHandle = 1;
            hit = true;
            bandCode_ = i;
            Redraw(-1);
            break;
        }
    }
    // If the scan found nothing this is false, even though hovered_ still holds the last band;
    // PressStep then starts nothing.
    overHandle_ = hit;
}

void CEqGraph::CrossoverStep(CFilter& h, GraphPoint p) {
    CFilterOnGraph::Interaction& in = h.Graph().GetInteraction();
    // Leaving a crossover's handle with no drag drops it as hovered, so the next move scans again;
    // during a drag the handle follows the mouse anywhere, bounded by the other crossover.
    if (!Contains(h.Graph().GetHandles().handle, p)) {
        if (!in.draggingHandle) {
            hovered_ = nullptr;
            overHandle_ = false;
            return;
        }
        lastDragResult_ = h.Graph().DragCrossoverHandle(p, CrossoverBound(h)) != 0;
        Redraw(-1);
        if (lastDragResult_) changed_ = true;
    } else if (in.draggingHandle) {
        lastDragResult_ = h.Graph().DragCrossoverHandle(p, CrossoverBound(h)) != 0;
        if (lastDragResult_) {
            changed_ = true;
            Redraw(-1);
        }
    }
    overHandle_ = true;
}

int CEqGraph::CrossoverBound(const CFilter& h) const {
    // The other crossover of the channel shown.
    const CFilter* other =
        h.GetKind() == FilterKind::HighPass ? eq_->GetLowPass() : eq_->GetHighPass();
    // With no other crossover, the filter's own frequency is the bound.
    return other ? other->GetFreq() : h.GetFreq();
}

void CEqGraph::PressStep(GraphPoint p) {
    // A press starts something only when the last move left the mouse over part of the hovered
    // band.
    if (!overHandle_ || !hovered_) return;
    CFilter& h = *hovered_;
    CFilterOnGraph::Interaction& in = h.Graph().GetInteraction();
    if (in.overHandle) {
        in.draggingHandle = 1;
        // The press point starts the drag; later moves call DragHandleTo.
        h.Graph().BeginHandleDrag(p);
    } else if (HasBandwidthEdges(h)) {
        if (in.overLeftEdge) {
            in.draggingLeftEdge = 1;
            // Both edges use the same call; only the dragging flag set before it differs.
            h.Graph().DragEdgeHandle(p);
        } else if (in.overRightEdge) {
            in.draggingRightEdge = 1;
            h.Graph().DragEdgeHandle(p);
        }
    }
}

void CEqGraph::ReleaseStep() {
    if (!hovered_) return;
    CFilterOnGraph::Interaction& in = hovered_->Graph().GetInteraction();
    // A handle release clears every drag and hover flag at once; an edge release clears only its
    // own edge's flags.
    if (in.overHandle) {
        in.draggingHandle = in.overHandle = 0;
        in.draggingLeftEdge = in.overLeftEdge = 0;
        in.draggingRightEdge = in.overRightEdge = 0;
        overHandle_ = false;
        return;
    }
    if (in.overLeftEdge) {
        in.draggingLeftEdge = in.overLeftEdge = 0;
        overHandle_ = false;
    }
    if (in.overRightEdge) {
        in.draggingRightEdge = in.overRightEdge = 0;
        overHandle_ = false;
    }
}

void CEqGraph::UpdateCursor() {
    // Arrow unless over a handle; four-way over a band's handle, horizontal over an edge or a
    // crossover, vertical over a graphic-EQ band's handle.
    Qt::CursorShape shape = overHandle_ ? Qt::SizeAllCursor : Qt::ArrowCursor;
    if (hovered_ && overHandle_) {
        const CFilterOnGraph::Interaction& in = hovered_->Graph().GetInteraction();
        if (in.overLeftEdge || in.overRightEdge || IsCrossover(*hovered_))
            shape = Qt::SizeHorCursor;
        else if (hovered_->IsGraphicEq())
            shape = Qt::SizeVerCursor;
    }
    // The shape is set only when it changes, since this runs on every mouse event.
    if (cursor().shape() != shape) setCursor(shape);
}

// --- Notifications -------------------------------------------------------------

void CEqGraph::OnTimer() {
    // On each tick it does nothing without a handler. A change since the last tick notifies once
    // and clears the flag; otherwise it notifies on every tick while released_ is set. Example:
    // after a drag changes a band and the button is released, the next tick notifies, then every
    // later tick notifies until the owner calls ClearReleased.
    if (!onBand_) return;
    if (changed_) {
        changed_ = false;
    } else if (!released_) {
        return;
    }
    // The band and channel codes are captured now, so a later Show does not alter what this call
    // reports; the call runs after the events already waiting.
    QMetaObject::invokeMethod(
        this, [this, band = bandCode_, channel = channelCode_] { onBand_(band, channel); },
        Qt::QueuedConnection);
}
