#pragma once

#include "core/runtime/TovraEvent.h"

#include <QMutex>
#include <QObject>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

namespace TovraCore {

// The object of a type-3 event: whoever waits for the end of a throughput probe waits on it.
class TovraEventProbe : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Blocks until the runtime thread has handled the type-3 event that carries this probe.
    void waitForReport();
    qint64 reportedCount() const { return m_reportedCount; }

private:
    friend class TovraRunTimeThread;
    void report(qint64 count);

    QMutex m_mutex;
    QWaitCondition m_done;
    bool m_reported = false;
    qint64 m_reportedCount = 0;
};

// Drains the runtime event queue in bulk. Exists only in the test and headless modes.
class TovraRunTimeThread : public QThread
{
    Q_OBJECT
public:
    explicit TovraRunTimeThread(TovraEventQueue &queue);

    // Seen within one wait period (100 ms) even when no event arrives.
    void requestStop() { m_stop.store(true); }
    qint64 eventCounter() const { return m_eventCounter.load(); }

protected:
    void run() override;

private:
    void handle(const TovraEvent &event);

    std::atomic<bool> m_stop { false };
    TovraEventQueue &m_queue;
    moodycamel::ConsumerToken m_consumerToken;
    std::atomic<qint64> m_eventCounter { 0 };
    qint64 m_probeStartMs = -1;
};

} // namespace TovraCore
