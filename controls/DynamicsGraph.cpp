/*
 * Draws one output's dynamics transfer curve over a fixed grid of dB labels. InitLayout takes the
 * graph rectangle from the control's size less the margins. UpdateCurve hands that rectangle, with
 * the limiter and compressor levels, to dynamics::ComputeCurve and places the handle square on the
 * limit point. SetData must come before SetChannel, which picks the output, copies its record and
 * levels, and recomputes the curve. Painting, handle hover and drag happen only in kModeCurve, and
 * painting goes through a CMemDC buffer.
 */
#include "controls/DynamicsGraph.h"

#include "controls/GraphPaint.h"
#include "controls/MemDC.h"
#include "model/ChannelColors.h"
#include "model/OutputChannel.h"
#include "model/OutputMixDynamics.h"
#include "model/PresetModel.h"
#include "platform/Fonts.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

using graphpaint::ColorOf;
using graphpaint::TextOut;

namespace {

const QColor kLabelText(200, 200, 200);
const QColor kFrame(0, 180, 0);
const QColor kDynamicsGraphGrid(21, 100, 21);
const QColor kReference(195, 195, 195);
const QColor kHandle(255, 255, 0);

// Outputs 1 to 8 have a colour of their own here.
constexpr int kColouredChannels = 8;

QPointF ToQPointF(const dynamics::Point& p) {
    return QPointF(p.x, p.y);
}

} // namespace

CDynamicsGraph::CDynamicsGraph(QWidget* parent)
    : QWidget(parent), font_(platform::ArialFont(kFontHeight, 400)) {
    // Tracking sends moves with no button held, so hovering over the handle is noticed.
    setMouseTracking(true);
    InitLayout();
}

CDynamicsGraph::~CDynamicsGraph() = default;

void CDynamicsGraph::InitLayout() {
    clientRect_ = QRect(QPoint(0, 0), size());
    graphRect_ = QRect(clientRect_.left() + kMarginLeft, clientRect_.top() + kMarginTop,
                       clientRect_.width() - kMarginLeft - kMarginRight,
                       clientRect_.height() - kMarginTop - kMarginBottom);
    if (mode_ == kModeCurve) UpdateUnits();
    UpdateCurve();
}

void CDynamicsGraph::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    InitLayout();
}

void CDynamicsGraph::SetMode(int mode) {
    mode_ = mode;
    if (mode_ == kModeCurve) UpdateUnits();
    update();
}

void CDynamicsGraph::UpdateUnits() {
    // These are pixels per scale unit on each axis, so a label or grid line at u units lies u
    // times this past the graph's top or left edge.
    unitY_ = graphRect_.height() / static_cast<double>(dynamics::kScaleUnits);
    unitX_ = graphRect_.width() / static_cast<double>(dynamics::kScaleUnits);
}

void CDynamicsGraph::SetData(CPresetModel* data) {
    data_ = data;
}

void CDynamicsGraph::SetChannel(int n) {
    channel_ = n;
    // With no data set, or no output n, output_ is null and the graph shows its frame and grid
    // only.
    output_ = data_ ? data_->GetOut(n) : nullptr;
    if (output_) {
        dynamicsCopy_ = output_->MixDynamics().GetDynamicsRecord();
        // What the model reads back of the values the page writes.
        levels_.limiterLevel = output_->SystemPageDynamics().GetLimiterLevel();
        levels_.compressorLevel = output_->SystemPageDynamics().GetCompressorLevel();
    }
    // For channels outside indices 0 to 7, the previous curve colour stays.
    if (n >= 0 && n < kColouredChannels) curveColor_ = ColorOf(g_OutCurveArgb[n]);
    UpdateCurve();
    update();
}

void CDynamicsGraph::Refresh() {
    // Only the record is copied again; the curve comes from levels_, which only SetLevels and
    // SetChannel change.
    if (output_) dynamicsCopy_ = output_->MixDynamics().GetDynamicsRecord();
    update();
}

void CDynamicsGraph::SetLevels(const dynamics::Levels& levels) {
    levels_ = levels;
    UpdateCurve();
    update();
}

void CDynamicsGraph::SetLinkedControlsA(QWidget* a, QWidget* b) {
    linkedA_[0] = a;
    linkedA_[1] = b;
}

void CDynamicsGraph::SetLinkedControlsB(QWidget* a, QWidget* b) {
    linkedB_[0] = a;
    linkedB_[1] = b;
}

void CDynamicsGraph::UpdateCurve() {
    const dynamics::Area area{static_cast<double>(graphRect_.left()),
                              static_cast<double>(graphRect_.top()),
                              static_cast<double>(graphRect_.left() + graphRect_.width()),
                              static_cast<double>(graphRect_.top() + graphRect_.height())};
    curve_ = dynamics::ComputeCurve(levels_, area);
    const int half = kHandleSize / 2;
    // The handle is centred on the limit point and truncated: with a handle size of 8, a limit at
    // (100.6, 50.2) gives a square from (96, 46).
    handleRect_ = QRect(static_cast<int>(curve_.limit.x - half),
                        static_cast<int>(curve_.limit.y - half), kHandleSize, kHandleSize);
}

// --- Painting ----------------------------------------------------------------------

void CDynamicsGraph::paintEvent(QPaintEvent* event) {
    if (mode_ != kModeCurve) return; // nothing to show yet
    QPainter painter(this);
    painter.setClipRect(event->rect());
    PaintTo(painter);
}

void CDynamicsGraph::PaintTo(QPainter& painter) {
    if (mode_ != kModeCurve) return;
    QRect area = clientRect_;
    // The buffer covers only the part of the control inside the clip; from paintEvent that is the
    // exposed rectangle.
    if (painter.hasClipping()) area &= painter.clipBoundingRect().toAlignedRect();
    if (area.isEmpty()) return;
    CMemDC buffer(&painter, &area);
    QPainter& p = *buffer;

    p.fillRect(clientRect_, Qt::black);
    p.setFont(font_);
    p.setPen(kLabelText);
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(Qt::black);
    const QRect& g = graphRect_;
    auto down = [this, &g](double units, int shift) {
        return g.top() + static_cast<int>(unitY_ * units + shift);
    };
    // The output levels beside their lines, the input levels centred under
    // theirs (the last under the right edge), all inside the control.
    const QFontMetrics metrics(font_);
    // Half the font's height centres each output label on its line; the top label is clamped to 0
    // so it stays inside.
    const int half = metrics.height() / 2;
    TextOut(p, 2, std::max(0, g.top() - half), QStringLiteral(" 12"));
    TextOut(p, 2, down(120, -half), QStringLiteral("  0"));
    TextOut(p, 2, down(220, -half), QStringLiteral("-10"));
    TextOut(p, 2, down(320, -half), QStringLiteral("-20"));
    TextOut(p, 2, down(420, -half), QStringLiteral("-30"));
    // The input labels' tops sit on the 420-unit row, where the -30 label is centred.
    const int inputY = down(420, 0);
    for (const auto& [units, text] :
         {std::pair{100, "-20"}, {200, "-10"}, {300, "0"}, {420, "12"}}) {
        const QString label = QString::fromLatin1(text);
        const int w = metrics.horizontalAdvance(label);
        const int x = g.left() + static_cast<int>(unitX_ * units) - w / 2;
        // Each label is centred on its line, then kept inside: a 16-pixel label meant for x 300 in
        // a control 310 wide moves to 294.
        TextOut(p, std::max(0, std::min(x, clientRect_.width() - w)), inputY, label);
    }
    p.setBackgroundMode(Qt::TransparentMode);

    if (g.width() <= 0 || g.height() <= 0) return;
    const int right = g.left() + g.width();
    const int bottom = g.top() + g.height();
    p.setPen(QPen(kFrame, 0));
    p.setBrush(Qt::NoBrush);
    // The outline is drawn one pixel in on the right and bottom, so the cosmetic pen stays inside
    // graphRect_.
    p.drawRect(g.adjusted(0, 0, -1, -1));
    p.setPen(QPen(kDynamicsGraphGrid, 0));
    // Output lines at 120, 220 and 320 units match the 0, -10 and -20 labels; the input lines
    // below match -20, -10 and 0.
    for (int u : {120, 220, 320}) {
        const int y = g.top() + static_cast<int>(unitY_ * u);
        p.drawLine(g.left(), y, right - 1, y);
    }
    for (int u : {100, 200, 300}) {
        const int x = g.left() + static_cast<int>(unitX_ * u);
        p.drawLine(x, bottom - 1, x, g.top());
    }

    if (!output_) return;
    p.setRenderHint(QPainter::Antialiasing, true);
    p.save();
    // The curve is cut at the graph's edges. restore lifts the clip, so the handle drawn
    // afterwards may overlap them.
    p.setClipRect(g, Qt::IntersectClip);
    QPen reference(kReference, 2, Qt::DashLine, Qt::FlatCap, Qt::RoundJoin);
    p.setPen(reference);
    p.drawLine(ToQPointF(curve_.refStart), ToQPointF(curve_.refEnd));
    const QPointF line[] = {ToQPointF(curve_.start), ToQPointF(curve_.knee),
                            ToQPointF(curve_.limit), ToQPointF(curve_.end)};
    p.setPen(QPen(curveColor_, 2, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.drawPolyline(line, 4);
    p.restore();
    p.setPen(QPen(kHandle, 2));
    p.setBrush(kHandle);
    p.drawEllipse(QRectF(handleRect_));
}

// --- Mouse ---------------------------------------------------------------------

void CDynamicsGraph::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
        // A drag starts only when the press lands on the handle as the last move found it.
        if (mode_ == kModeCurve && hovering_) dragging_ = true;
    }
    QWidget::mousePressEvent(event);
}

void CDynamicsGraph::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && mode_ == kModeCurve && hovering_) dragging_ = false;
    QWidget::mouseReleaseEvent(event);
}

void CDynamicsGraph::mouseMoveEvent(QMouseEvent* event) {
    // A drag of the handle changes no value: the model keeps none of them.
    if (mode_ == kModeCurve && !dragging_) {
        // Floor rather than truncation, so -0.5 maps to pixel -1 and not 0.
        const QPoint p(static_cast<int>(std::floor(event->position().x())),
                       static_cast<int>(std::floor(event->position().y())));
        // Hovering is frozen while dragging, so the cursor keeps its shape and the release still
        // ends the drag.
        hovering_ = handleRect_.contains(p);
    }
    UpdateCursor();
    QWidget::mouseMoveEvent(event);
}

void CDynamicsGraph::UpdateCursor() {
    const Qt::CursorShape shape = hovering_ ? Qt::SizeBDiagCursor : Qt::ArrowCursor;
    if (cursor().shape() != shape) setCursor(shape);
}
