/*
 * Takes directory search commands from callers on other threads and passes them, queued, to a
 * worker whose thread starts at once or on demand; the worker in turn queues them to the search
 * object, which stays on the service's own thread. The lock guards the worker pointer and the
 * state. Senders hold it for reading while they use the worker, and the destructor takes the
 * pointer away under the write lock before stopping the thread, so a late command is refused with
 * false.
 */
#include "core/transport/TovraDirSearchService.h"

#include "core/transport/TovraDirSearch.h"
#include "core/transport/TovraDirSearchThread.h"
#include "core/transport/TovraTransportLog.h"

#include <QDebug>
#include <QReadLocker>
#include <QWriteLocker>

#include <utility>

TovraDirSearchService::TovraDirSearchService(QObject *parent, TovraWorkerBase::ThreadStart start)
    : QObject(parent)
{
    // A queued connection copies its arguments by metatype, so the command type is registered
    // before the connect below; the static does this once, however many services are built.
    static const bool registered = [] {
        qRegisterMetaType<DirSearchCommand>("TovraDirSearchService::DirSearchCommand");
        qRegisterMetaType<TovraServiceState>("TovraServiceState");
        return true;
    }();
    Q_UNUSED(registered)
    {
        QWriteLocker locker(&m_lock);
        // On this thread, not the worker's: the search's replies and merging run here.
        m_search = std::make_unique<TovraCore::TovraDirSearch>();
        m_worker = new TovraDirSearchThread(m_search.get()); // no parent: it changes thread
        connect(this, &TovraDirSearchService::signalCommand, m_worker,
            &TovraDirSearchThread::slotCommand, Qt::QueuedConnection);
        m_worker->startOn(&m_thread, start);
    }
    setObjectName(QStringLiteral("TovraDirSearchService"));
    QWriteLocker locker(&m_lock);
    m_state = ServiceStarted;
}

TovraDirSearchService::~TovraDirSearchService()
{
    TovraDirSearchThread *worker = nullptr;
    {
        QWriteLocker locker(&m_lock);
        worker = std::exchange(m_worker, nullptr); // deleted on its thread as the thread finishes
    }
    // Runs outside the lock, so that callers arriving during the stop find a null worker instead
    // of waiting for the lock.
    TovraWorkerBase::stopWorker(
        worker, &m_thread, "DIRECTORY SEARCH THREAD", TovraWorkerBase::QuitAtOnce);
    // No worker is left to queue work to the search: it can go on its own thread.
    m_search.reset();
    QWriteLocker locker(&m_lock);
    m_state = ServiceShutdown;
}

bool TovraDirSearchService::sendCommand(DirSearchCommand command, const QString &arg)
{
    QReadLocker locker(&m_lock);
    if (!m_worker) {
        qCDebug(lcTransport) << "DIRECTORY SEARCH SERVICE: Transfer thread not available.";
        return false;
    }
    // Started before the signal, so that with StartOnDemand the first command has a thread to run
    // it. True means the command was queued, not that a search ran or found anything.
    m_worker->startThread();
    emit signalCommand(command, arg);
    return true;
}

bool TovraDirSearchService::startThread()
{
    QReadLocker locker(&m_lock);
    if (!m_worker)
        return false;
    m_worker->startThread();
    return true;
}

TovraServiceState TovraDirSearchService::serviceState() const
{
    QReadLocker locker(&m_lock);
    return m_state;
}

TovraDirSearchThread *TovraDirSearchService::worker() const
{
    QReadLocker locker(&m_lock);
    return m_worker;
}
