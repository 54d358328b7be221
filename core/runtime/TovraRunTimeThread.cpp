/*
 * Consumes the runtime queue on its own thread: run takes events in batches and handle acts on
 * their type. Probe events measure throughput and wake a waiting thread through TovraEventProbe,
 * while download events hand their object to the host and then schedule its deletion. The stop
 * flag is checked between batches.
 */
#include "core/runtime/TovraRunTimeThread.h"

#include "core/runtime/TovraRuntimeHost.h"
#include "core/runtime/TovraRuntimeLog.h"
#include "core/runtime/TovraTime.h"

#include <QDebug>

#include <vector>

namespace TovraCore {

void TovraEventProbe::waitForReport()
{
    QMutexLocker locker(&m_mutex);
    // The flag, not the wake-up, decides: a spurious wake-up waits again, and a report that came
    // first lets the caller through at once.
    while (!m_reported)
        m_done.wait(&m_mutex);
}

void TovraEventProbe::report(qint64 count)
{
    QMutexLocker locker(&m_mutex);
    m_reportedCount = count;
    m_reported = true;
    m_done.wakeAll();
}

TovraRunTimeThread::TovraRunTimeThread(TovraEventQueue &queue)
    : m_queue(queue)
    , m_consumerToken(queue)
{ }

void TovraRunTimeThread::run()
{
    // Allocated once so the consumer does not allocate per event.
    std::vector<TovraEvent> buffer(kEventBulkSize);
    m_eventCounter.store(0);
    m_probeStartMs = -1;
    while (!m_stop.load()) {
        const size_t taken = m_queue.wait_dequeue_bulk_timed(
            m_consumerToken, buffer.begin(), kEventBulkSize, kEventWaitMicroseconds);
        for (size_t i = 0; i < taken; ++i)
            handle(buffer[i]);
    }
    qCDebug(lcRuntime) << "RUNTIME THREAD: Shutdown";
}

void TovraRunTimeThread::handle(const TovraEvent &event)
{
    switch (event.type) {
    case TovraEvent::ProbeStart:
        m_probeStartMs = tovraMonotonicMs();
        break;
    case TovraEvent::ProbeCount:
        m_eventCounter.fetch_add(1);
        break;
    case TovraEvent::ProbeReport: {
        // A null object or one of another class gives null here, and the event is dropped.
        auto *probe = qobject_cast<TovraEventProbe *>(event.object);
        if (!probe)
            break;
        const qint64 now = tovraMonotonicMs();
        // A negative start means no start time is known yet. With 500 counted events and 2500 ms
        // elapsed, the log shows 2.5 s and 200 events/s.
        const qint64 elapsedMs = m_probeStartMs < 0 ? 0 : now - m_probeStartMs;
        m_probeStartMs = now;
        const qint64 count = m_eventCounter.load();
        const double seconds = elapsedMs / 1000.0;
        qCDebug(lcRuntime) << "RUNTIME THREAD: elapsed" << seconds << "s, rate"
                           << (seconds > 0 ? count / seconds : 0.0) << "events/s, count" << count;
        probe->report(count);
        break;
    }
    case TovraEvent::DownloadContext:
    case TovraEvent::DownloadJob:
        if (!event.object)
            break;
        // The data model releases the carried messages (immediate removal, then the reaper).
        if (TovraRuntimeHost *host = runtimeHost())
            host->releaseDownloadMessages(event.type, event.object);
        // The deletion happens in the object's own thread, and is requested only after any host
        // call above has used the object.
        event.object->deleteLater();
        break;
    default:
        break; // unknown types are taken from the queue and dropped
    }
}

} // namespace TovraCore
