#include "app/ViewKeyFilter.h"

#include "pages/PageBase.h"
#include "pages/output/OutputPage.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

bool IsInside(const QWidget* ancestor, const QObject* object) {
    const QWidget* w = qobject_cast<const QWidget*>(object);
    return w && (w == ancestor || ancestor->isAncestorOf(w));
}

} // namespace

void CViewKeyFilter::SetPages(COutputPage* outputPage, CViewPage* mixPage) {
    m_OutputPage = outputPage;
    m_MixPage = mixPage;
}

void CViewKeyFilter::Install() {
    qApp->installEventFilter(this);
}

void CViewKeyFilter::Remove() {
    if (qApp) qApp->removeEventFilter(this);
}

bool CViewKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && IsInside(&m_View, watched))
        return OnKey(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event));
    return false;
}

bool CViewKeyFilter::OnKey(QWidget* target, QKeyEvent* key) {
    // The output page sees the keys of its own fields first.
    if (m_OutputPage && m_OutputPage->isVisible() && IsInside(m_OutputPage, target) &&
        m_OutputPage->PreTranslateKey(target, key))
        return true;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // A numeric field that loses the focus takes its value; the key goes on.
        m_View.setFocus(Qt::OtherFocusReason);
        return false;
    case Qt::Key_Tab:
        // The mix page moves Tab along its own ring of edits.
        if (m_MixPage && m_MixPage->isVisible() && IsInside(m_MixPage, target)) return false;
        [[fallthrough]];
    case Qt::Key_Backtab:
        if (m_CurrentPage == 1 && m_OutputPage) m_OutputPage->FocusFirstBand();
        // No dialog navigation on any page.
        return true;
    default:
        return false;
    }
}
