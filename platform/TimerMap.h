// Timers by the program's own ids, each with the handler that runs when it
// elapses (on the thread that owns the map). Starting an id that runs
// restarts it; a handler may kill or restart its own timer.
#pragma once

#include <QObject>

#include <functional>
#include <map>

namespace platform {

class TimerMap : public QObject {
public:
    TimerMap() = default;
    ~TimerMap() override { KillAll(); }
    TimerMap(const TimerMap&) = delete;
    TimerMap& operator=(const TimerMap&) = delete;

    void Start(int id, int ms, std::function<void()> onTimeout);
    void Kill(int id);
    void KillAll();
    bool IsRunning(int id) const { return m_Timers.count(id) != 0; }
    // Runs a running timer's handler as if it had elapsed now; nothing for
    // an id that does not run.
    void Fire(int id);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    struct Timer {
        int qtId;
        std::function<void()> onTimeout;
    };
    std::map<int, Timer> m_Timers;
};

} // namespace platform
