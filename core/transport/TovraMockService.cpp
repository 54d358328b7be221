/*
 * Runs the mock server's worker on a thread of its own and turns calls from other threads into
 * queued signals that the worker handles in its event loop. The sending operations and startThread
 * take the read lock, check the worker pointer and start the thread; the constructor and
 * destructor set and clear that pointer under the write lock. A true result from a send therefore
 * means that the request was queued, not that a client received it.
 */
#include "core/transport/TovraMockService.h"

#include "core/transport/TovraMockThread.h"
#include "core/transport/TovraTransportLog.h"

#include <utility>

TovraMockService::TovraMockService(
    const QString &serverName, quint16 port, QObject *parent, TovraWorkerBase::ThreadStart start)
    : QObject(parent)
    , m_serverName(serverName)
    , m_port(port)
{
    {
        QWriteLocker lock(&m_lock);
        m_worker = new TovraMockThread(m_serverName, m_port); // no parent: it changes thread
        connect(this, &TovraMockService::signalInit, m_worker, &TovraMockThread::slotInit,
            Qt::QueuedConnection);
        connect(this, &TovraMockService::signalSendMessage, m_worker,
            &TovraMockThread::slotSendMessage, Qt::QueuedConnection);
        connect(this, &TovraMockService::signalSendEndSync, m_worker,
            &TovraMockThread::slotSendEndSync, Qt::QueuedConnection);
        connect(this, &TovraMockService::signalSendDisconnect, m_worker,
            &TovraMockThread::slotSendDisconnect, Qt::QueuedConnection);
        m_worker->startOn(&m_thread, start);
        // Emitted once the connections exist and before any caller can send, so the worker creates
        // its server before it handles a send.
        emit signalInit();
    }
    setObjectName(QStringLiteral("TovraMockService"));
    qCDebug(lcTransport) << "MOCK SERVICE: Started on port" << m_port;
}

TovraMockService::~TovraMockService()
{
    TovraMockThread *worker = nullptr;
    {
        QWriteLocker lock(&m_lock);
        // The write lock waits for operations still holding the read lock; later ones find null
        // and return false. It is released before the wait for the thread below.
        worker = std::exchange(m_worker, nullptr); // deleted on its thread as the thread finishes
    }
    TovraWorkerBase::stopWorker(worker, &m_thread, "MOCK THREAD", TovraWorkerBase::QuitAtOnce);
    qCDebug(lcTransport) << "MOCK SERVICE: Shutdown.";
}

bool TovraMockService::sendMessage(qlonglong msn, qlonglong timestamp, qlonglong usecs,
    qlonglong readtime, qlonglong msgType, const QString &userIDHash, const QString &appIDHash,
    const QString &msgID, const QString &vgroupID)
{
    // Held across the check, the start and the emit, so that the destructor cannot take the worker
    // away between them.
    QReadLocker lock(&m_lock);
    if (!m_worker)
        return false;
    m_worker->startThread();
    emit signalSendMessage(
        msn, timestamp, usecs, readtime, msgType, userIDHash, appIDHash, msgID, vgroupID);
    return true;
}

bool TovraMockService::sendEndSync()
{
    QReadLocker lock(&m_lock);
    if (!m_worker)
        return false;
    m_worker->startThread();
    emit signalSendEndSync();
    return true;
}

bool TovraMockService::sendDisconnect()
{
    QReadLocker lock(&m_lock);
    if (!m_worker)
        return false;
    m_worker->startThread();
    emit signalSendDisconnect();
    return true;
}

TovraMockThread *TovraMockService::worker() const
{
    QReadLocker lock(&m_lock);
    return m_worker;
}

bool TovraMockService::startThread()
{
    QReadLocker lock(&m_lock);
    if (!m_worker)
        return false;
    m_worker->startThread();
    return true;
}
