/*
 * Connects the grid's cell area to Qt drag and drop. Register installs this object as an event
 * filter on the viewport, and eventFilter turns each drag event into the matching OnDrag call,
 * then maps the returned effect to a Qt action. The cell under the drag is kept in the grid's
 * lastDragOverCell and marked with CELLSTATE_DROPTARGET; the mark is removed when the drag moves
 * on, leaves or drops, and a drop pastes from that cell. OnBeginDrag works the other way: it
 * exports the selection and cuts it when the drag ends as a move.
 */
#include "controls/grid/GridDropTarget.h"

#include "controls/core/GridClipboardText.h"
#include "controls/grid/GridCtrl.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

namespace {

// Any other effect, DROPEFFECT_NONE included, refuses the drop.
Qt::DropAction ToAction(CGridDropTarget::DropEffect effect) {
    switch (effect) {
    case CGridDropTarget::DROPEFFECT_COPY:
        return Qt::CopyAction;
    case CGridDropTarget::DROPEFFECT_MOVE:
        return Qt::MoveAction;
    default:
        return Qt::IgnoreAction;
    }
}

// The filter watches the viewport, so this position is in viewport coordinates and goes to
// GetCellFromPoint as it stands.
GridPoint At(const QDropEvent* e) {
    const QPoint p = e->position().toPoint();
    return {p.x(), p.y()};
}

bool Ctrl(const QDropEvent* e) {
    return e->modifiers() & Qt::ControlModifier;
}

} // namespace

// Only the first call takes effect. m_Grid is a QPointer, so after the grid is destroyed every
// handler below sees null.
bool CGridDropTarget::Register(CGridCtrl* grid) {
    if (m_Registered || !grid) return false;
    m_Grid = grid;
    grid->viewport()->setAcceptDrops(true);
    grid->viewport()->installEventFilter(this);
    m_Registered = true;
    return true;
}

// The flag is cleared even when the grid is already gone, so Register can succeed again
// afterwards.
void CGridDropTarget::Revoke() {
    if (m_Grid) {
        m_Grid->viewport()->removeEventFilter(this);
        m_Grid->viewport()->setAcceptDrops(false);
    }
    m_Registered = false;
}

bool CGridDropTarget::eventFilter(QObject* watched, QEvent* e) {
    // The filter consumes every drag event on the viewport by returning true, so the viewport's
    // own handlers never see them; other events pass through.
    if (!m_Grid || watched != m_Grid->viewport()) return false;
    switch (e->type()) {
    case QEvent::DragEnter: {
        auto* d = static_cast<QDragEnterEvent*>(e);
        const Qt::DropAction action = ToAction(OnDragEnter(d->mimeData(), Ctrl(d), At(d)));
        // Taken in, so that the moves over other cells keep coming; a cell
        // that takes nothing shows no effect.
        if (m_Grid->Options().dragAndDrop && d->mimeData() && d->mimeData()->hasText()) {
            d->setDropAction(action);
            d->accept();
        } else {
            d->ignore();
        }
        return true;
    }
    case QEvent::DragMove: {
        auto* d = static_cast<QDragMoveEvent*>(e);
        // A move over an invalid or read-only cell is ignored, so no drop is shown there, but the
        // drag keeps coming because the enter event was accepted.
        const Qt::DropAction action = ToAction(OnDragOver(d->mimeData(), Ctrl(d), At(d)));
        if (action == Qt::IgnoreAction) {
            d->ignore();
        } else {
            d->setDropAction(action);
            d->accept();
        }
        return true;
    }
    case QEvent::DragLeave:
        OnDragLeave();
        e->accept();
        return true;
    case QEvent::Drop: {
        auto* d = static_cast<QDropEvent*>(e);
        // acceptProposedAction keeps the source's proposed action rather than the one set during
        // DragMove.
        if (OnDrop(d->mimeData()))
            d->acceptProposedAction();
        else
            d->ignore();
        return true;
    }
    default:
        return false;
    }
}

CGridDropTarget::DropEffect CGridDropTarget::OnDragEnter(const QMimeData* data, bool ctrl,
                                                         GridPoint point) {
    CGridCtrl& g = *m_Grid;
    if (!g.Options().dragAndDrop || !data || !data->hasText()) return DROPEFFECT_NONE;
    // The cell is recorded before the editability test, so a drag that enters over a read-only
    // cell still remembers it.
    g.Mouse().lastDragOverCell = g.View().GetCellFromPoint(point, false);
    const CellId cell = g.Mouse().lastDragOverCell;
    if (!g.IsValid(cell) || !g.IsCellEditable(cell.row, cell.col)) return DROPEFFECT_NONE;
    g.Cells().SetItemState(cell.row, cell.col,
                           g.Cells().GetItemState(cell.row, cell.col) | CELLSTATE_DROPTARGET);
    g.RedrawCell(cell.row, cell.col);
    // Ctrl chooses a copy; anything else is a move, which makes a grid that started the drag cut
    // its selection.
    return ctrl ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

CGridDropTarget::DropEffect CGridDropTarget::OnDragOver(const QMimeData* data, bool ctrl,
                                                        GridPoint point) {
    CGridCtrl& g = *m_Grid;
    // Unlike OnDragEnter, this also requires the whole grid to be editable.
    if (!g.Options().dragAndDrop || !g.IsEditable() || !data || !data->hasText())
        return DROPEFFECT_NONE;
    const CellId cell = g.View().GetCellFromPoint(point, false);
    // Over no cell, the mark is removed and the remembered cell cleared, so OnDrop refuses a drop
    // here.
    if (!g.IsValid(cell)) {
        OnDragLeave();
        g.Mouse().lastDragOverCell = CellId();
        return DROPEFFECT_NONE;
    }
    if (!g.IsCellEditable(cell.row, cell.col)) return DROPEFFECT_NONE;
    // Moving to a new cell moves the mark. For example, going from (2,3) to (2,4) redraws (2,3)
    // plain before (2,4) gains the frame.
    if (cell != g.Mouse().lastDragOverCell) {
        const CellId old = g.Mouse().lastDragOverCell;
        if (g.IsValid(old)) {
            g.Cells().SetItemState(
                old.row, old.col, g.Cells().GetItemState(old.row, old.col) & ~CELLSTATE_DROPTARGET);
            g.RedrawCell(old.row, old.col);
        }
        g.Mouse().lastDragOverCell = cell;
        g.Cells().SetItemState(cell.row, cell.col,
                               g.Cells().GetItemState(cell.row, cell.col) | CELLSTATE_DROPTARGET);
        g.RedrawCell(cell.row, cell.col);
    }
    return ctrl ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

void CGridDropTarget::OnDragLeave() {
    CGridCtrl& g = *m_Grid;
    const CellId cell = g.Mouse().lastDragOverCell;
    if (!g.IsValid(cell)) return;
    g.Cells().SetItemState(cell.row, cell.col,
                           g.Cells().GetItemState(cell.row, cell.col) & ~CELLSTATE_DROPTARGET);
    g.RedrawCell(cell.row, cell.col);
}

bool CGridDropTarget::OnDrop(const QMimeData* data) {
    CGridCtrl& g = *m_Grid;
    // A drop is taken only at the remembered cell, which must still be valid and editable.
    if (!g.Options().dragAndDrop || !g.IsValid(g.Mouse().lastDragOverCell) ||
        !g.IsCellEditable(g.Mouse().lastDragOverCell.row, g.Mouse().lastDragOverCell.col))
        return false;
    g.Mouse().mode = MOUSEMODE_NONE;
    // This unmarks the cell but leaves lastDragOverCell as it was, so the paste below still uses
    // it.
    OnDragLeave();
    return g.Clipboard().PasteDataToGrid(g.Mouse().lastDragOverCell.row,
                                         g.Mouse().lastDragOverCell.col, data);
}

void CGridDropTarget::OnBeginDrag() {
    if (!m_Grid || !m_Grid->Options().dragAndDrop) return;
    CGridCtrl& g = *m_Grid;
    // Nothing is dragged when the selection yields no data. Once set, the mime data belongs to the
    // drag, hence the release.
    std::unique_ptr<QMimeData> data = g.Clipboard().CopyDataFromGrid();
    if (!data) return;
    const CellId corner = g.Selection().GetSelectionBounds().GetTopLeft();
    // The parent hears of the drag at the selection's top-left cell before the drag starts.
    g.SendMessageToParent(corner.row, corner.col, GRIDN_BEGIN_DRAG);
    g.Mouse().mode = MOUSEMODE_DRAGGING;
    // The grid, and this target with it, may be gone once the drag ends.
    QPointer<CGridCtrl> alive(m_Grid);
    auto* drag = new QDrag(&g);
    drag->setMimeData(data.release());
    // exec blocks until the drop ends. A drop accepted as a move, onto this grid or elsewhere,
    // cuts the selection, but only while the grid still exists.
    const Qt::DropAction result = drag->exec(Qt::CopyAction | Qt::MoveAction);
    if (alive && result == Qt::MoveAction) GridClipboardText::Cut(*alive);
}
