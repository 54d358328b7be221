#include "core/transport/TovraFriendFinderService.h"

#include "core/transport/TovraTransportLog.h"

#include <QReadLocker>
#include <QWriteLocker>

#include <utility>

TovraFriendFinderService::TovraFriendFinderService(
    int scanCap, QObject *parent, TovraWorkerBase::ThreadStart start)
    : QObject(parent)
{
    {
        QWriteLocker locker(&m_lock);
        m_worker = new TovraFriendFinderThread(scanCap); // no parent: it changes thread
        m_worker->startOn(&m_thread, start);
    }
    setObjectName(QStringLiteral("TovraFriendFinderService"));
    qCDebug(lcTransport, "FRIEND FINDER SERVICE: Started.");
    m_state = STARTED;
}

TovraFriendFinderService::~TovraFriendFinderService()
{
    TovraFriendFinderThread *worker = nullptr;
    {
        // Nobody reaches the worker once it is taken out; the lock is not held while the scan
        // ends, so callers on other threads are refused at once instead of waiting.
        QWriteLocker locker(&m_lock);
        worker = std::exchange(m_worker, nullptr);
        if (worker)
            worker->closeDown(); // the posting loop ends early, and no queued start begins one
    }
    TovraWorkerBase::stopWorker(
        worker, &m_thread, "FRIEND FINDER THREAD", TovraWorkerBase::QuitAtOnce);
    qCDebug(lcTransport, "FRIEND FINDER SERVICE: Shutdown.");
    m_state = SHUTDOWN;
}

QString TovraFriendFinderService::stateText(ServiceState state)
{
    switch (state) {
    case UNINITIALIZED:
        return tr("Uninitialized");
    case STARTED:
        return tr("Started");
    case SHUTDOWN:
        return tr("Shutdown");
    }
    return tr("Unknown");
}

TovraFriendFinderThread *TovraFriendFinderService::worker() const
{
    QReadLocker locker(&m_lock);
    return m_worker;
}

bool TovraFriendFinderService::startThread()
{
    QReadLocker locker(&m_lock);
    if (!m_worker)
        return false;
    m_worker->startThread();
    return true;
}

bool TovraFriendFinderService::startScan()
{
    // Under the lock: the destructor cannot take the worker away meanwhile.
    QReadLocker locker(&m_lock);
    if (!m_worker)
        return false;
    m_worker->startThread();
    return m_worker->startScan();
}

bool TovraFriendFinderService::stopScan()
{
    QReadLocker locker(&m_lock);
    return m_worker && m_worker->stopScan();
}
