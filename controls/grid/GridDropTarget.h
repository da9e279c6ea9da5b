// The grid's drag and drop: it watches the grid's cell area for drags of
// text, marks the editable cell under them and pastes a drop from that cell
// on, as a copy (Ctrl held) or a move; and it drags the grid's selection
// out as text, emptied when it is moved.
#pragma once

#include "controls/core/GridTypes.h"

#include <QObject>
#include <QPointer>

class CGridCtrl;
class QMimeData;

class CGridDropTarget : public QObject {
public:
    enum DropEffect { DROPEFFECT_NONE = 0, DROPEFFECT_COPY = 1, DROPEFFECT_MOVE = 2 };

    // False when registered already or without a grid.
    bool Register(CGridCtrl* grid);
    void Revoke();
    bool IsRegistered() const { return m_Registered; }

    // Drags the registered grid's selection out (for a grid that takes drops).
    void OnBeginDrag();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    DropEffect OnDragEnter(const QMimeData* data, bool ctrl, GridPoint point);
    DropEffect OnDragOver(const QMimeData* data, bool ctrl, GridPoint point);
    void OnDragLeave();
    bool OnDrop(const QMimeData* data);

    QPointer<CGridCtrl> m_Grid;
    bool m_Registered = false;
};
