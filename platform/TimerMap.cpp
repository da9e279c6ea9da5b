/*
 * Maps the program's timer ids to Qt timers and handlers; timerEvent finds the id of an elapsed Qt
 * timer and runs its handler through Fire.
 */
#include "platform/TimerMap.h"

#include <QTimerEvent>

namespace platform {

void TimerMap::Start(int id, int ms, std::function<void()> onTimeout) {
    // Killing first means a restart never leaves two Qt timers for one id.
    Kill(id);
    m_Timers[id] = {startTimer(ms, Qt::PreciseTimer), std::move(onTimeout)};
}

void TimerMap::Kill(int id) {
    auto it = m_Timers.find(id);
    if (it == m_Timers.end()) return;
    killTimer(it->second.qtId);
    m_Timers.erase(it);
}

void TimerMap::KillAll() {
    for (const auto& t : m_Timers)
        killTimer(t.second.qtId);
    m_Timers.clear();
}

void TimerMap::Fire(int id) {
    auto it = m_Timers.find(id);
    if (it == m_Timers.end()) return;
    // The handler may kill its own timer: it runs from a copy.
    const std::function<void()> onTimeout = it->second.onTimeout;
    if (onTimeout) onTimeout();
}

void TimerMap::timerEvent(QTimerEvent* event) {
    for (const auto& t : m_Timers) {
        if (t.second.qtId == event->timerId()) {
            Fire(t.first);
            // Returns at once: the handler may have erased this entry, invalidating the loop's
            // iterator.
            return;
        }
    }
    QObject::timerEvent(event);
}

} // namespace platform
