#include "controls/ModalDialog.h"

#include "controls/TemplateDialog.h"
#include "platform/UiGlobals.h"

#include <QDialog>
#include <QEventLoop>
#include <QScreen>
#include <QVariant>

#include <algorithm>
#include <utility>
#include <vector>

namespace ctl {

namespace {

ModalScript& Script() {
    static ModalScript script; // UI thread only
    return script;
}

// The dialogs RunModalBesideClose runs, the innermost last. UI thread only.
std::vector<QPointer<QDialog>>& BesideClose() {
    static std::vector<QPointer<QDialog>> open;
    return open;
}

// How many ProgramCloses are alive. UI thread only.
int& Closes() {
    static int closes = 0;
    return closes;
}

// How many holders keep a widget disabled, and whether it was enabled on its
// own before the first: kept with the widget, so that they go with it.
constexpr char kHolds[] = "lumaraDisabledHolds";
constexpr char kEnabledBefore[] = "lumaraEnabledBeforeHolds";

} // namespace

int RunModal(QDialog& dialog) {
    if (ProgramIsClosing()) return QDialog::Rejected;
    if (!Script()) return dialog.exec();
    // The script may open further dialogs (which run the script again): it
    // is kept alive for the whole run even if one of them replaces it.
    const ModalScript script = Script();
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    script(dialog);
    if (dialog.isVisible()) dialog.reject();
    return dialog.result();
}

namespace {

int RunBesideClose(QDialog& dialog, QWidget& rest, bool scripted) {
    if (ProgramIsClosing()) return QDialog::Rejected;
    const QPointer<QDialog> guard(&dialog);
    BesideClose().push_back(guard);
    int result = QDialog::Rejected;
    if (scripted && Script()) {
        result = RunModal(dialog);
    } else {
        DisabledHold waits;
        waits.Hold(&rest);
        QEventLoop loop;
        QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
        QObject::connect(&dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
        dialog.setWindowModality(Qt::NonModal);
        dialog.setResult(QDialog::Rejected);
        dialog.show();
        if (guard && dialog.isVisible()) loop.exec(QEventLoop::DialogExec);
        if (guard) result = dialog.result();
    }
    auto& open = BesideClose();
    const QDialog* const ran = &dialog; // compared, never used: it may be gone
    open.erase(std::remove_if(open.begin(), open.end(),
                              [ran](const QPointer<QDialog>& d) { return !d || d.data() == ran; }),
               open.end());
    return result;
}

// What a window's frame adds to its size (none before the window has one).
QSize FrameExtra(const QWidget& w) {
    return w.frameGeometry().size() - w.geometry().size();
}

} // namespace

int RunModalBesideClose(QDialog& dialog, QWidget& rest) {
    return RunBesideClose(dialog, rest, true);
}

int RunUnscriptedBesideClose(QDialog& dialog, QWidget& rest) {
    return RunBesideClose(dialog, rest, false);
}

ProgramCloses::ProgramCloses() {
    ++Closes();
    const std::vector<QPointer<QDialog>> open = BesideClose();
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        if (*it && (*it)->isVisible()) (*it)->done(QDialog::Rejected);
}

ProgramCloses::~ProgramCloses() {
    --Closes();
}

bool ProgramIsClosing() {
    return Closes() > 0;
}

void PlaceClearOf(QWidget& window, const std::vector<const QWidget*>& others) {
    constexpr int kGap = 8;
    QRect covered;
    const QWidget* first = nullptr;
    // A window not shown yet has no frame: it will have one as large as theirs.
    QSize extra = FrameExtra(window);
    for (const QWidget* other : others) {
        if (!other || !other->isVisible()) continue;
        covered |= other->frameGeometry();
        extra = extra.expandedTo(FrameExtra(*other));
        if (!first) first = other;
    }
    if (!first) return;
    const QSize size = window.geometry().size() + extra;
    const QPoint centred =
        first->frameGeometry().center() - QPoint(size.width(), size.height()) / 2;
    const QPoint places[] = {{centred.x(), covered.bottom() + 1 + kGap},
                             {centred.x(), covered.top() - kGap - size.height()},
                             {covered.right() + 1 + kGap, centred.y()},
                             {covered.left() - kGap - size.width(), centred.y()}};
    const QScreen* screen = first->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    QPoint best = places[0];
    long long bestShown = -1;
    for (const QPoint& at : places) {
        const QRect shown = QRect(at, size).intersected(area);
        const long long seen = static_cast<long long>(shown.width()) * shown.height();
        if (seen > bestShown) {
            best = at;
            bestShown = seen;
        }
    }
    window.move(best);
}

void DisabledHold::Hold(QWidget* widget) {
    if (widget == m_Widget) return;
    Release();
    if (!widget) return;
    const int holds = widget->property(kHolds).toInt();
    if (holds == 0)
        widget->setProperty(kEnabledBefore, !widget->testAttribute(Qt::WA_ForceDisabled));
    widget->setProperty(kHolds, holds + 1);
    widget->setEnabled(false);
    m_Widget = widget;
}

void DisabledHold::Release() {
    QWidget* widget = m_Widget;
    m_Widget.clear();
    if (!widget) return;
    const int holds = widget->property(kHolds).toInt() - 1;
    widget->setProperty(kHolds, std::max(holds, 0));
    if (holds <= 0) widget->setEnabled(widget->property(kEnabledBefore).toBool());
}

ModalScript SetModalScript(ModalScript script) {
    return std::exchange(Script(), std::move(script));
}

void SetUpTemplateDialog(QDialog& dialog, const platform::TemplateFont& font, QSize units,
                         bool systemMenu) {
    ::SetUpTemplateDialog(dialog, font, units);
    Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (systemMenu) flags |= Qt::WindowSystemMenuHint;
    dialog.setWindowFlags(flags);
}

} // namespace ctl
