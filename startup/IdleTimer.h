#pragma once

#include <QObject>
#include <QTimer>

// Idle time while a problem list window is the active window (which the
// window registry tells), and what starts the timed update of the cache when
// it reaches the update interval.
struct IdleState {
    qint32 glngIdleSeconds = 0;
};

IdleState& IDLE();
void ResetIdleState();

// The idle timer of the connection window (Timer1): one per program. It
// stops itself while a tick runs, so the timed update, which pumps events
// while it waits for the server, never starts twice.
class IdleTimer : public QObject {
    Q_OBJECT
public:
    static constexpr int ConnectedInterval = 10000; // ms

    static IdleTimer& Timer1();

    void Start(int intervalMs = ConnectedInterval);
    void Stop();
    bool Enabled() const { return m_timer.isActive(); }
    int Interval() const { return m_interval; }

    // For tests that wait for a timed update: each tick still counts its
    // interval as idle time but comes after the interval divided by the
    // factor (1, the default, is real time). Takes effect at the next Start.
    void SetSpeed(int factor) { m_speed = factor < 1 ? 1 : factor; }

    // The Timer event; starts the timed update of the cache once the
    // active list has been idle for the update interval.
    void Timer1_Timer();

private:
    IdleTimer();
    QTimer m_timer;
    int m_interval = 1000; // ms of idle time a tick counts
    int m_speed = 1;
};
