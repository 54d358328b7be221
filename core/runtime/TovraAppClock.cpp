/*
 * Runs a seconds counter on its own thread. TovraAppClock creates the worker, moves it to the
 * thread and queues its start; from then on each timer timeout runs tick, which adds the measured
 * whole seconds and emits the new time for expiry processing. The closing flag is process-wide and
 * mutes that signal without stopping the count.
 */
#include "core/runtime/TovraAppClock.h"

#include "core/runtime/TovraRuntimeAccess.h"
#include "core/runtime/TovraRuntimeLog.h"
#include "core/runtime/TovraTime.h"

#include <QDebug>
#include <QTimer>

namespace {
std::atomic<bool> s_sessionClosing { false };
}

void setSessionClosing(bool closing)
{
    s_sessionClosing.store(closing);
}

bool isSessionClosing()
{
    return s_sessionClosing.load();
}

// The timer is a child of the worker, so moveToThread takes it along.
TovraAppClockWorker::TovraAppClockWorker(qint64 currentTime, int intervalMs)
    : m_timer(new QTimer(this))
    , m_currentTime(currentTime)
    , m_intervalMs(intervalMs)
{
    connect(m_timer, &QTimer::timeout, this, &TovraAppClockWorker::tick);
    m_expiryConnected = runtimeConnectClockToDatabase(this);
    if (!m_expiryConnected) {
        // The clock still keeps time; only the expiry processing is missing.
        qCCritical(lcRuntime) << "APP CLOCK THREAD: Cannot connect to database service.";
    }
}

void TovraAppClockWorker::starttimer()
{
    if (m_running)
        return;
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(m_intervalMs);
    m_previousTick = tovraMonotonicMs();
    m_carryMs = 0;
    qCDebug(lcRuntime) << "CLOCK START";
    m_running = true;
    m_timer->start();
}

void TovraAppClockWorker::stoptimer()
{
    qCDebug(lcRuntime) << "CLOCK STOP";
    if (m_running) {
        m_timer->stop();
        m_running = false;
    }
}

void TovraAppClockWorker::setcurrenttime(qint64 newTime)
{
    // starttimer does nothing while running, so the clock is stopped first. Restarting resets the
    // reference reading and the carry, and time measured before the change is not added to the new
    // value.
    if (m_running)
        stoptimer();
    m_currentTime.store(newTime);
    starttimer();
}

void TovraAppClockWorker::tick()
{
    const qint64 reading = tovraMonotonicMs();
    // Time is taken from the monotonic clock, not from the number of timeouts, so a late tick
    // still counts its full length.
    const TovraTickResult step = appClockTick(reading - m_previousTick, m_carryMs);
    m_previousTick = reading;
    m_carryMs = step.carryMs;
    // fetch_add returns the old value: from 100 with a step of 1 it stores 101 and returns 100,
    // hence the second addition.
    const qint64 now = m_currentTime.fetch_add(step.seconds) + step.seconds;
    m_subSecond.store(0);
    if (!isSessionClosing())
        emit runConvoCleaner(now);
}

TovraAppClock::TovraAppClock(qint64 currentTime, int unused, int intervalMs)
    : m_worker(new TovraAppClockWorker(currentTime, intervalMs))
{
    Q_UNUSED(unused)
    m_worker->moveToThread(&m_thread);
    // Deferred deletion still runs as the thread finishes, so the worker is destroyed there and
    // not by the owner.
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start(QThread::InheritPriority);
    // A QTimer must be started from the thread it lives in, hence the queued call.
    QMetaObject::invokeMethod(m_worker, &TovraAppClockWorker::starttimer, Qt::QueuedConnection);
}

TovraAppClock::~TovraAppClock()
{
    qCDebug(lcRuntime, "APP CLOCK THREAD: Shutdown Thread (%p)", static_cast<void *>(&m_thread));
    // A QThread must not be destroyed while running, so the destructor blocks until the event loop
    // has ended.
    m_thread.quit();
    m_thread.wait();
}
