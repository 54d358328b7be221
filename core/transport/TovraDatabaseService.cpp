/*
 * Hands work from any calling thread to one worker by emitting signals over queued connections, so
 * a call returns before its work is done. A read-write lock guards the worker pointer: forwarders
 * hold it for reading from the null check through the emit, and the destructor takes it for
 * writing to clear the pointer. A request is therefore either queued before the thread is told to
 * stop, or refused with false.
 */
#include "core/transport/TovraDatabaseService.h"

#include "core/api/TovraRequestContext.h"
#include "core/runtime/TovraAppClock.h"
#include "core/transport/TovraDatabaseThread.h"
#include "core/transport/TovraTransportLog.h"

#include <QDebug>
#include <QReadLocker>
#include <QWriteLocker>

TovraDatabaseService::TovraDatabaseService(QObject *parent, TovraWorkerBase::ThreadStart start)
    : QObject(parent)
{
    // Queued connections store their arguments by meta type, so the pointer types are registered
    // before the first connect, once per process.
    static const bool registered = [] {
        qRegisterMetaType<TovraServiceState>("TovraServiceState");
        qRegisterMetaType<TovraRequestContext *>("TovraRequestContext*");
        qRegisterMetaType<TovraCore::TovraConvo *>("TovraCore::TovraConvo*");
        return true;
    }();
    Q_UNUSED(registered)
    {
        QWriteLocker locker(&m_lock);
        m_worker = new TovraDatabaseThread; // no parent: it changes thread
        connect(this, &TovraDatabaseService::signalMarkReadMsgs, m_worker,
            &TovraDatabaseThread::slotMarkReadMsgs, Qt::QueuedConnection);
        connect(this, &TovraDatabaseService::signalMakeRequest, m_worker,
            &TovraDatabaseThread::slotMakeRequest, Qt::QueuedConnection);
        m_worker->startOn(&m_thread, start);
    }
    setObjectName(QStringLiteral("TovraDatabaseService"));
    QWriteLocker locker(&m_lock);
    m_state = ServiceStarted;
}

TovraDatabaseService::~TovraDatabaseService()
{
    // Kept in a local so the lock can be released before the wait; calls arriving meanwhile find
    // null and return false.
    TovraDatabaseThread *worker = nullptr;
    {
        QWriteLocker locker(&m_lock);
        worker = m_worker;
        m_worker = nullptr; // deleted on its thread as the thread finishes
    }
    // Behind what was handed over before: a request queued there is posted or ended.
    TovraWorkerBase::stopWorker(
        worker, &m_thread, "DATABASE THREAD", TovraWorkerBase::QuitAfterQueued);
    QWriteLocker locker(&m_lock);
    m_state = ServiceShutdown;
}

bool TovraDatabaseService::markReadMsgs(TovraCore::TovraConvo *convo, bool isLocal)
{
    QReadLocker locker(&m_lock);
    if (!m_worker)
        return false;
    m_worker->startThread();
    emit signalMarkReadMsgs(convo, isLocal);
    return true;
}

bool TovraDatabaseService::connectAppClock(TovraAppClockWorker *worker)
{
    QReadLocker locker(&m_lock);
    if (!m_worker || !worker)
        return false;
    // Ticks go from the clock straight to the worker; Qt drops the connection when either object
    // is destroyed.
    connect(worker, &TovraAppClockWorker::runConvoCleaner, m_worker,
        &TovraDatabaseThread::slotProcessExpirations, Qt::QueuedConnection);
    m_worker->startThread();
    return true;
}

bool TovraDatabaseService::makeRequest(TovraRequestContext *context, bool autoDelete, int delayMs)
{
    QReadLocker locker(&m_lock);
    if (!context || !m_worker)
        return false;
    // Both fields are written before the emit, since the worker may read the context once it is
    // queued. With delayMs -1 a context's own delay of 500 stays; 0 overwrites it.
    context->autoDelete = autoDelete;
    if (delayMs >= 0)
        context->delayMs = delayMs;
    m_worker->startThread();
    emit signalMakeRequest(context);
    return true;
}

bool TovraDatabaseService::startThread()
{
    QReadLocker locker(&m_lock);
    if (!m_worker)
        return false;
    m_worker->startThread();
    return true;
}

TovraServiceState TovraDatabaseService::serviceState() const
{
    QReadLocker locker(&m_lock);
    return m_state;
}

TovraDatabaseThread *TovraDatabaseService::worker() const
{
    QReadLocker locker(&m_lock);
    return m_worker;
}
