// Enter, Escape and Tab anywhere in the main view: the output page sees the
// keys of its own fields first; Enter and Escape take the focus to the view,
// so that a numeric field that loses it takes its value, and Tab moves only
// along the mix page's ring of edits or to the output page's first band.
// It filters the application's key presses while installed.
#pragma once

#include <QObject>

class COutputPage;
class CViewPage;
class QKeyEvent;
class QWidget;

class CViewKeyFilter : public QObject {
public:
    // currentPage: the view's page, 0..2, read at each Tab.
    CViewKeyFilter(QWidget& view, const int& currentPage)
        : m_View(view), m_CurrentPage(currentPage) {}

    // The pages are made after the filter.
    void SetPages(COutputPage* outputPage, CViewPage* mixPage);
    // Filters the application's key presses from now on, until Remove.
    void Install();
    void Remove();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool OnKey(QWidget* target, QKeyEvent* key);

    QWidget& m_View;
    const int& m_CurrentPage;
    COutputPage* m_OutputPage = nullptr;
    CViewPage* m_MixPage = nullptr;
};
