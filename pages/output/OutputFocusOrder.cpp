// The output page's focus ring (see the header).
#include "pages/output/OutputFocusOrder.h"

#include "controls/EqGraph.h"
#include "controls/NumEdit.h"
#include "controls/PictureButton.h"
#include "pages/output/OutputBandPanel.h"
#include "pages/output/OutputControls.h"
#include "pages/output/OutputPage.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaObject>

namespace {

constexpr int kLastBand = COutputPage::kBandCount - 1;

bool InRow(int id, int base) {
    return id >= base && id <= base + kLastBand;
}

// The band of a band field, -1 for any other field.
int BandOf(int id) {
    for (int base : {COutputPage::kBandFreq, COutputPage::kBandQ, COutputPage::kBandGain})
        if (InRow(id, base)) return id - base;
    return -1;
}

constexpr int kBandFreq = COutputPage::kBandFreq;
constexpr int kBandQ = COutputPage::kBandQ;
constexpr int kBandGain = COutputPage::kBandGain;
constexpr int kMasterField = COutputPage::kMasterField;

} // namespace

bool COutputFocusOrder::GraphicMode() const {
    return m_Page.Controls().PictureButton(COutputPage::IDC_EQ_MODE)->GetCheck() != 0;
}

// Selects the band before moving the focus so the band highlight matches the field. The
// master-volume field is reached through Edits(), not through the control map, and nothing happens
// when Edits() is null. An id with no registered control leaves the focus where it is.
void COutputFocusOrder::MoveFocus(int id, int band) {
    if (band >= 0 && band <= kLastBand) m_Page.Bands().Select(band);
    if (id == kMasterField) {
        if (m_Page.Edits()) m_Page.Edits()->FocusMasterVolumeField();
        return;
    }
    if (QWidget* w = m_Page.Controls().Control(id)) w->setFocus(Qt::TabFocusReason);
}

void COutputFocusOrder::FocusNext(int id) {
    using P = COutputPage;
    // The ring enters the band rows at the gain row in graphic mode and at the frequency row in
    // parametric mode.
    const bool graphic = GraphicMode();
    const int firstBandField = graphic ? kBandGain : kBandFreq;
    switch (id) {
    // Each step between the level and crossover fields asks the graph for a redraw with its own
    // code before the focus moves.
    case P::IDC_LEVEL2:
        m_Page.Graph()->Redraw(31);
        return MoveFocus(P::IDC_HPF_FREQ, -1);
    case P::IDC_HPF_FREQ:
        m_Page.Graph()->Redraw(32);
        return MoveFocus(P::IDC_LPF_FREQ, -1);
    case P::IDC_LPF_FREQ:
        m_Page.Bands().ClearSelection();
        return MoveFocus(P::IDC_LEVEL, -1);
    case P::IDC_LEVEL:
        return MoveFocus(firstBandField, -1);
    case P::IDC_DELAY_MS:
        return MoveFocus(P::IDC_DELAY_CM, -1);
    case P::IDC_DELAY_CM:
        return MoveFocus(P::IDC_DELAY_INCH, -1);
    case P::IDC_DELAY_INCH:
        // From the last delay field the ring enters the band rows at band 0.
        return MoveFocus(firstBandField, 0);
    case P::IDC_DELAY:
        return MoveFocus(kMasterField, -1);
    // The last gain field closes the band rows in both modes and hands the focus on to the delay
    // field.
    case kBandGain + kLastBand:
        return MoveFocus(P::IDC_DELAY, -1);
    default:
        break;
    }
    // The start of the walk from the main view's Tab (the id before the first field).
    if (graphic && id == kBandGain - 1) return MoveFocus(kBandGain, 0);
    // In parametric mode the start of the walk selects no band, while graphic mode selects band 0.
    if (!graphic && id == kBandFreq - 1) return MoveFocus(kBandFreq, -1);
    if (!graphic) {
        // Parametric row ends: the end of the frequency row goes to the start of the Q row, and
        // the end of the Q row goes to the start of the gain row. The end of the gain row is
        // handled in the switch.
        if (id == kBandQ + kLastBand) return MoveFocus(kBandGain, 0);
        if (id == kBandFreq + kLastBand) return MoveFocus(kBandQ, 0);
    }
    // The next field of a band row; the focus stays where no field follows
    // (the phase fields), and no band outside 0..30 is ever selected.
    const int band = BandOf(id);
    // In graphic mode only the gain row steps within itself. A frequency or Q id there, or any id
    // outside the band rows, stops here.
    if (band < 0 || (graphic && !InRow(id, kBandGain))) return;
    // The row ends were handled above, so id + 1 stays in the same row. For example, kBandGain + 3
    // goes to kBandGain + 4 and selects band 4.
    MoveFocus(id + 1, BandOf(id + 1));
}

void COutputFocusOrder::FocusPrevious(int id) {
    using P = COutputPage;
    const bool graphic = GraphicMode();
    switch (id) {
    case P::IDC_LEVEL2:
    case P::IDC_DELAY:
        // Both fields that follow the band rows step back to the last gain field and select the
        // last band.
        return MoveFocus(kBandGain + kLastBand, kLastBand);
    case P::IDC_HPF_FREQ:
        // Backward from the high-pass frequency the ring wraps to the master-volume field with no
        // band selected.
        m_Page.Bands().ClearSelection();
        return MoveFocus(kMasterField, -1);
    case P::IDC_LPF_FREQ:
        m_Page.Graph()->Redraw(31);
        return MoveFocus(P::IDC_HPF_FREQ, -1);
    case P::IDC_DELAY_MS:
        m_Page.Graph()->Redraw(32);
        return MoveFocus(P::IDC_LPF_FREQ, -1);
    case P::IDC_DELAY_CM:
        return MoveFocus(P::IDC_DELAY_MS, -1);
    case P::IDC_DELAY_INCH:
        return MoveFocus(P::IDC_DELAY_CM, -1);
    case P::IDC_LEVEL:
        return MoveFocus(P::IDC_LPF_FREQ, -1);
    default:
        break;
    }
    // The starts of the rows mirror FocusNext's row ends. In graphic mode only the gain row's
    // start leaves the rows, going back to the level.
    if (graphic) {
        if (id == kBandGain) return MoveFocus(P::IDC_LEVEL, -1);
    } else {
        if (id == kBandQ) return MoveFocus(kBandFreq + kLastBand, kLastBand);
        if (id == kBandGain) return MoveFocus(kBandQ + kLastBand, kLastBand);
        if (id == kBandFreq) return MoveFocus(P::IDC_LEVEL, -1);
    }
    const int band = BandOf(id);
    // As in FocusNext, graphic mode only steps within the gain row. Row starts were handled above,
    // so id - 1 stays in the row.
    if (band < 0 || (graphic && !InRow(id, kBandGain))) return;
    MoveFocus(id - 1, BandOf(id - 1));
}

void COutputFocusOrder::FocusDown(int id) {
    using P = COutputPage;
    const int band = BandOf(id);
    // Enter walks a band's column: frequency, then Q, then gain, then the next band's frequency.
    // For example, the gain of band 4 goes to the frequency of band 5.
    if (InRow(id, kBandFreq)) return MoveFocus(kBandQ + band, band);
    if (InRow(id, kBandQ)) return MoveFocus(kBandGain + band, band);
    if (InRow(id, kBandGain) && band < kLastBand) return MoveFocus(kBandFreq + band + 1, band + 1);
    if (id == P::IDC_DELAY || id == P::IDC_PHASE_FREQ) return; // the focus stays
    // Everything else, including the last band's gain field, takes the ordinary next step. From
    // the last gain field that step goes to the delay field.
    FocusNext(id);
}

void COutputFocusOrder::Move(int id, Step step) {
    if (step == Step::Previous)
        FocusPrevious(id);
    else
        FocusNext(id);
    // A pointer resting on the graph would pick a band there: it moves to the
    // graph's lower left corner.
    const CEqGraph* graph = m_Page.Graph();
    // The graph's rectangle is in global coordinates, so it can be compared with the pointer
    // position. The pointer is set to the graph's left edge at its bottom.
    const QRect area(graph->mapToGlobal(QPoint(0, 0)), graph->size());
    if (area.contains(QCursor::pos())) QCursor::setPos(area.left(), area.top() + graph->height());
}

void COutputFocusOrder::QueueMove(int id, Step step) {
    // The queued call runs after the current key event returns to the event loop. The lambda holds
    // this, so the focus order must still exist when the call runs.
    QMetaObject::invokeMethod(
        &m_Page.PageWidget(), [this, id, step] { Move(id, step); }, Qt::QueuedConnection);
}

void COutputFocusOrder::QueueDown(int id) {
    QMetaObject::invokeMethod(
        &m_Page.PageWidget(), [this, id] { FocusDown(id); }, Qt::QueuedConnection);
}

void COutputFocusOrder::FocusFirstBand() {
    // A line edit that already holds the focus keeps it, and no band is highlighted.
    if (dynamic_cast<QLineEdit*>(QApplication::focusWidget())) return;
    // Starting from the id just before the first field makes FocusNext take its start-of-walk
    // branch.
    QueueMove(GraphicMode() ? kBandGain - 1 : kBandFreq - 1, Step::Next);
    m_Page.Bands().HighlightEdit(0, 0, false);
}

bool COutputFocusOrder::PreTranslateKey(QWidget* focus, QKeyEvent* key) {
    // A key the focused field passed on to its parents comes here again: only
    // the first delivery counts.
    QWidget* focused = QApplication::focusWidget();
    // A repeat delivery of the key reaches the parent with a focus argument that no longer matches
    // the focused widget, so it is ignored.
    if (focus != focused) return false;
    const bool edit =
        dynamic_cast<QLineEdit*>(focused) != nullptr && m_Page.PageWidget().isAncestorOf(focused);
    // Only line edits inside this page get a step. Any other widget yields id 0 and no queued
    // move.
    const int id = edit ? ControlId(focused) : 0;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // In graphic mode Enter steps along the ring; in parametric mode it walks down the band's
        // column.
        if (edit) {
            if (GraphicMode())
                QueueMove(id, Step::Next);
            else
                QueueDown(id);
        }
        // Every branch returns false, so the key still goes on to the widget's own handling.
        return false;
    case Qt::Key_Tab:
    case Qt::Key_Right:
        if (edit) QueueMove(id, Step::Next);
        return false;
    case Qt::Key_Backtab:
    case Qt::Key_Left:
        if (edit) QueueMove(id, Step::Previous);
        return false;
    case Qt::Key_Escape:
        // Escape moves the focus off any field onto the page widget itself.
        m_Page.PageWidget().setFocus(Qt::OtherFocusReason);
        return false;
    default:
        return false;
    }
}
