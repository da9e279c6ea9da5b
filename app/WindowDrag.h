// The drag of the borderless main window: a left press inside the drag
// rectangle of the view grabs the mouse, and the window follows it until the
// button is released. It watches the view's mouse events as a filter and
// leaves them to the view.
#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>

class QWidget;

class CWindowDrag : public QObject {
public:
    explicit CWindowDrag(QWidget& view);

    // The view's area where a press starts a drag (empty: none); a drag in
    // progress ends.
    void SetRect(const QRect& rect);
    QRect Rect() const { return m_Rect; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_View;
    QRect m_Rect;
    bool m_Dragging = false;
    QPoint m_Start;
};
