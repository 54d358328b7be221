#include "core/transport/TovraDatabaseService.h"

#include "core/api/TovraRequestContext.h"
#include "core/runtime/TovraAppClock.h"
#include "core/transport/TovraDatabaseThread.h"
#include "core/transport/TovraTransportLog.h"

#include <QDebug>
#include <QReadLocker>
#include <QWriteLocker>

TovraDatabaseService::TovraDatabaseService(QObject *parent)
    : QObject(parent)
{
    static const bool registered = [] {
        qRegisterMetaType<TovraServiceState>("TovraServiceState");
        qRegisterMetaType<TovraRequestContext *>("TovraRequestContext*");
        qRegisterMetaType<TovraCore::TovraConvo *>("TovraCore::TovraConvo*");
        return true;
    }();
    Q_UNUSED(registered)
    {
        QWriteLocker locker(&m_lock);
        m_worker = new TovraDatabaseThread(&m_thread, this); // no parent: it changes thread
        m_thread.start(QThread::InheritPriority);
    }
    setObjectName(QStringLiteral("TovraDatabaseService"));
    QWriteLocker locker(&m_lock);
    m_state = ServiceStarted;
}

TovraDatabaseService::~TovraDatabaseService()
{
    TovraDatabaseThread *worker = nullptr;
    {
        QWriteLocker locker(&m_lock);
        worker = m_worker;
        m_worker = nullptr; // deleted on its thread as the thread finishes
    }
    // Quit from inside the worker's queue, behind what was handed over before: a request queued
    // there is posted or ended, where quitting from here would drop it unended.
    QThread *thread = &m_thread;
    if (worker)
        QMetaObject::invokeMethod(
            worker, [thread] { thread->quit(); }, Qt::QueuedConnection);
    else
        m_thread.quit();
    m_thread.wait();
    qCDebug(lcTransport, "DATABASE THREAD: Shutdown Thread (%p)", static_cast<void *>(&m_thread));
    QWriteLocker locker(&m_lock);
    m_state = ServiceShutdown;
}

bool TovraDatabaseService::markReadMsgs(TovraCore::TovraConvo *convo, bool isLocal)
{
    QReadLocker locker(&m_lock);
    if (!m_worker)
        return false;
    emit signalMarkReadMsgs(convo, isLocal);
    return true;
}

bool TovraDatabaseService::connectAppClock(TovraAppClockWorker *worker)
{
    QReadLocker locker(&m_lock);
    if (!m_worker || !worker)
        return false;
    connect(worker, &TovraAppClockWorker::runConvoCleaner, m_worker,
        &TovraDatabaseThread::slotProcessExpirations, Qt::QueuedConnection);
    return true;
}

bool TovraDatabaseService::makeRequest(TovraRequestContext *context, bool autoDelete, int delayMs)
{
    QReadLocker locker(&m_lock);
    if (!context || !m_worker)
        return false;
    context->autoDelete = autoDelete;
    if (delayMs >= 0)
        context->delayMs = delayMs;
    emit signalMakeRequest(context);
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
