// The paints the widgets of one window receive, counted by an event filter on
// the application, and the event loop run until the program has nothing left
// to do, so that what a step left pending (posted events, update requests) has
// run and painted, as the user would see it.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <map>

class PaintLog : public QObject {
public:
    explicit PaintLog(const QWidget* window) : window_(window) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~PaintLog() override { QCoreApplication::instance()->removeEventFilter(this); }
    PaintLog(const PaintLog&) = delete;
    PaintLog& operator=(const PaintLog&) = delete;

    // Runs the event loop until a pass of it delivers no event at all: what
    // one pass posts (a language change, an update request) runs in the next.
    // False when the program does not come to rest within maxPasses.
    bool RunUntilIdle(int maxPasses = 1000) {
        for (int pass = 0; pass < maxPasses; ++pass) {
            events_ = 0;
            QCoreApplication::processEvents();
            if (events_ == 0) return true;
        }
        return false;
    }

    // The paints of each widget of the window since the log began or was cleared.
    const std::map<const QWidget*, int>& Paints() const { return paints_; }
    int Of(const QWidget* widget) const {
        const auto it = paints_.find(widget);
        return it == paints_.end() ? 0 : it->second;
    }
    int Total() const {
        int total = 0;
        for (const auto& entry : paints_)
            total += entry.second;
        return total;
    }
    // The widget painted most often (null when nothing was painted).
    const QWidget* MostPainted() const {
        const auto it =
            std::max_element(paints_.begin(), paints_.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; });
        return it == paints_.end() ? nullptr : it->first;
    }
    void Clear() { paints_.clear(); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        ++events_;
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            const auto* widget = static_cast<const QWidget*>(watched);
            if (widget->window() == window_) ++paints_[widget];
        }
        return false;
    }

private:
    const QWidget* window_;
    std::map<const QWidget*, int> paints_;
    int events_ = 0;
};
