// COutputFocusOrder: the output page's focus ring. Right, Tab and Enter go
// to the next field, Left to the previous one, around a ring through the
// crossover, the level, the band fields, the delay and the master-volume
// field of the main view. In graphic mode the ring holds the gain fields
// only; in parametric mode the frequency, Q and gain rows in turn, and
// Enter walks down a column.
#pragma once

class IOutputPanelHost;
class QKeyEvent;
class QWidget;

class COutputFocusOrder {
public:
    // The direction of a step along the ring.
    enum class Step { Previous, Next };

    explicit COutputFocusOrder(IOutputPanelHost& page) : m_Page(page) {}

    // The field after (before) the field id, and Enter's field below it.
    void FocusNext(int id);
    void FocusPrevious(int id);
    void FocusDown(int id);
    // A step of the ring from the field id; a pointer resting on the graph
    // moves off it.
    void Move(int id, Step step);
    // The focus to a field of the ring (the master-volume field included).
    void FocusField(int id) { MoveFocus(id, -1); }
    // The walk from the main view's Tab: the first band field, a moment later.
    void FocusFirstBand();
    // The page's keys: a step queued for the focused field of the page.
    bool PreTranslateKey(QWidget* focus, QKeyEvent* key);

private:
    // The focus to a field; band >= 0 also selects that band.
    void MoveFocus(int id, int band);
    bool GraphicMode() const;
    // Runs the step once the key's own handling is over.
    void QueueMove(int id, Step step);
    void QueueDown(int id);

    IOutputPanelHost& m_Page;
};
