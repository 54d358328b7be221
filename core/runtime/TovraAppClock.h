#pragma once

#include <QObject>
#include <QThread>

#include <atomic>

class QTimer;

// The signed-in session's clock: counts seconds from a start time on a thread of its own and, once
// a tick, asks the database worker to process expirations at the current time.

// Set by the session while it signs out; ticks then advance the time but start no expiry run.
void setSessionClosing(bool closing);
bool isSessionClosing();

// Lives on the clock thread; reached through queued invocations of its slots (starttimer,
// stoptimer, setcurrenttime). The current time and the sub-second counter may be read from any
// thread.
class TovraAppClockWorker : public QObject
{
    Q_OBJECT
public:
    TovraAppClockWorker(qint64 currentTime, int intervalMs);

    qint64 currentTime() const { return m_currentTime.load(); }
    // Orders the messages composed within one second; 0 after every tick.
    int subSecondCounter() const { return m_subSecond.load(); }
    void setSubSecondCounter(int value) { m_subSecond.store(value); }
    // Returns the counter and advances it by one, in one step.
    int takeSubSecond() { return m_subSecond.fetch_add(1); }
    // Whether the database service took the expiry connection.
    bool expiryConnected() const { return m_expiryConnected; }

signals:
    void runConvoCleaner(qint64 currentTime);

public slots:
    void starttimer();
    void tick();
    void stoptimer();
    void setcurrenttime(qint64 newTime);

private:
    QTimer *m_timer;
    qint64 m_previousTick = 0; // monotonic ms of the last tick or start
    std::atomic<qint64> m_currentTime; // seconds since 1970
    std::atomic<int> m_subSecond { 0 };
    int m_intervalMs;
    bool m_running = false;
    qint64 m_carryMs = 0; // what the last tick measured beyond its whole seconds
    bool m_expiryConnected = false;
};

class TovraAppClock : public QObject
{
    Q_OBJECT
public:
    // unused: a value the clock takes but does not use (the session passes 1).
    TovraAppClock(qint64 currentTime, int unused, int intervalMs);
    ~TovraAppClock() override;

    // Valid until the clock is destroyed.
    TovraAppClockWorker *worker() const { return m_worker; }

private:
    QThread m_thread;
    TovraAppClockWorker *m_worker; // owned by the thread's finished
};
