#include "core/transport/TovraDirSearchService.h"

#include "core/transport/TovraDirSearch.h"
#include "core/transport/TovraDirSearchThread.h"
#include "core/transport/TovraTransportLog.h"

#include <QDebug>
#include <QReadLocker>
#include <QWriteLocker>

TovraDirSearchService::TovraDirSearchService(QObject *parent)
    : QObject(parent)
{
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
        m_worker->startOn(&m_thread);
    }
    setObjectName(QStringLiteral("TovraDirSearchService"));
    QWriteLocker locker(&m_lock);
    m_state = ServiceStarted;
}

TovraDirSearchService::~TovraDirSearchService()
{
    {
        QWriteLocker locker(&m_lock);
        m_worker = nullptr; // deleted on its thread as the thread finishes
    }
    TovraWorkerBase::stopThread(&m_thread, "DIRECTORY SEARCH THREAD");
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
    emit signalCommand(command, arg);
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
