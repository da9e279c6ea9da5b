/*
 * Drives the window drag from the view's mouse events: a press or double click inside m_Rect
 * starts it, each move places the window, and the release ends it.
 */
#include "app/WindowDrag.h"

#include <QMouseEvent>
#include <QWidget>

CWindowDrag::CWindowDrag(QWidget& view) : m_View(view) {
    view.installEventFilter(this);
}

void CWindowDrag::SetRect(const QRect& rect) {
    m_Rect = rect;
    m_Dragging = false;
}

bool CWindowDrag::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &m_View) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: { // a widget's double click is also a press
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && m_Rect.contains(mouse->position().toPoint())) {
            m_Dragging = true;
            m_Start = mouse->position().toPoint();
            // The grab keeps moves and the release coming to the view even when the pointer leaves
            // it.
            m_View.grabMouse();
        }
        break;
    }
    case QEvent::MouseMove:
        // Pressed at (30, 10) in the view, with the pointer at (500, 300) on screen, the window's
        // top-left goes to (470, 290).
        if (m_Dragging)
            m_View.window()->move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() -
                                  m_Start);
        break;
    case QEvent::MouseButtonRelease:
        if (m_Dragging) {
            m_Dragging = false;
            m_View.releaseMouse();
        }
        break;
    default:
        break;
    }
    // The view handles the event as before.
    return false;
}
