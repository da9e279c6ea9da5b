#include "tools/screenshot/gallery/Gallery.h"

#include "controls/MessageBox.h"
#include "model/Globals.h"
#include "tests/link/EventWaitLimit.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

std::map<QString, PoseFunction>& Registry() {
    static std::map<QString, PoseFunction> shots;
    return shots;
}

} // namespace

ShotRegistration::ShotRegistration(const char* name, PoseFunction pose) {
    Registry()[QString::fromUtf8(name)] = std::move(pose);
}

std::vector<Shot> Shots() {
    std::vector<Shot> shots;
    for (const auto& [name, pose] : Registry())
        shots.push_back({name, pose});
    return shots;
}

bool Gallery::Chinese() const {
    return g_LanguageFlag.load() != 0;
}

namespace {

// Runs the event loop until done or ms have passed; whether done. The loop
// sleeps until an event comes, the tick at the latest: it looks at what it
// waits for as often as before without spinning between events, which took
// a core from the tests beside it.
bool RunEventsUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    QTimer tick;
    tick.start(5);
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return done();
}

} // namespace

void Gallery::Settle(int ms) {
    RunEventsUntil([] { return false; }, ms);
}

bool Gallery::RunUntil(const std::function<bool()>& done) {
    return RunEventsUntil(done, kEventWaitMs);
}

void Gallery::WaitFor(const std::function<bool()>& done, const char* what) {
    if (!RunUntil(done)) NeverCame(what);
}

void Gallery::NeverCame(const char* what) {
    std::fprintf(stderr, "lumara-gallery: %s: it never came: waited %d s\n", what,
                 kEventWaitMs / 1000);
    std::fflush(nullptr);
    std::_Exit(1);
}

QImage Gallery::Compose(QWidget* window, const std::vector<QWidget*>& over) {
    QImage image(window->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // Only the window's region shows on a screen (the main frame's is cut
    // inside its edges); not every platform cuts it.
    if (!window->mask().isEmpty()) p.setClipRegion(window->mask());
    p.drawPixmap(0, 0, window->grab());
    p.setClipping(false);
    const QPoint origin = window->mapToGlobal(QPoint(0, 0));
    for (QWidget* w : over)
        if (w && w->isVisible()) p.drawPixmap(w->mapToGlobal(QPoint(0, 0)) - origin, w->grab());
    return image;
}

QImage Gallery::WhileModal(const std::function<void()>& open,
                           const std::function<QImage(QWidget*)>& take) {
    QImage picture;
    QTimer poll;
    poll.setInterval(20);
    int seen = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // A question run beside the program's close is no modal window.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!modal && w->isVisible() && dynamic_cast<CMessageBox*>(w)) modal = w;
        // A few ticks shown first, so that it has laid itself out and painted.
        if (!modal || ++seen < 4) return;
        poll.stop();
        picture = take ? take(modal) : modal->grab().toImage();
        // A message box is answered as a user answers it, by its negative
        // button (NO, Cancel, OK alone): some questions take no dismissal.
        if (auto* box = dynamic_cast<CMessageBox*>(modal)) {
            QPushButton* negative = nullptr;
            for (QPushButton* b : box->findChildren<QPushButton*>())
                if (b->isVisible() && (!negative || b->x() > negative->x())) negative = b;
            if (negative) {
                negative->click();
                return;
            }
        }
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->done(QDialog::Rejected);
        else
            modal->close();
    });
    poll.start();
    open();
    return picture;
}
