#include "core/transport/TovraShredderService.h"

#include "core/transport/TovraTransportLog.h"

#include <QReadLocker>
#include <QWriteLocker>

#include <utility>

TovraShredderService::TovraShredderService(int level, const TovraShredderLimits &limits,
    QObject *parent, TovraWorkerBase::ThreadStart start)
    : QObject(parent)
{
    {
        QWriteLocker locker(&m_lock);
        m_worker = new TovraShredderThread(level, limits); // no parent: it changes thread
        m_worker->startOn(&m_thread, start);
    }
    setObjectName(QStringLiteral("TovraShredderService"));
    qCDebug(lcTransport, "SHREDDER SERVICE: Started.");
    m_state = STARTED;
}

TovraShredderService::~TovraShredderService()
{
    TovraShredderThread *worker = nullptr;
    {
        // Nobody reaches the worker once it is taken out; the lock is not held while the running
        // pass ends, so callers on other threads are refused at once instead of waiting.
        QWriteLocker locker(&m_lock);
        worker = std::exchange(m_worker, nullptr);
        // Closed first: a running pass stops at its next check, and no start still queued can
        // begin another. The thread's end below waits for the pass.
        if (worker)
            worker->closeDown();
    }
    TovraWorkerBase::stopWorker(worker, &m_thread, "SHREDDER THREAD", TovraWorkerBase::QuitAtOnce);
    qCDebug(lcTransport, "SHREDDER SERVICE: Shutdown.");
    m_state = SHUTDOWN;
}

QString TovraShredderService::stateText(ServiceState state)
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

TovraShredderThread *TovraShredderService::worker() const
{
    QReadLocker locker(&m_lock);
    return m_worker;
}

bool TovraShredderService::startThread()
{
    QReadLocker locker(&m_lock);
    if (!m_worker)
        return false;
    m_worker->startThread();
    return true;
}

bool TovraShredderService::startShredding()
{
    // Under the lock: the destructor cannot take the worker away meanwhile.
    QReadLocker locker(&m_lock);
    if (!m_worker)
        return false;
    m_worker->startThread();
    return m_worker->startShredding();
}

bool TovraShredderService::stopShredding(bool restartAfter)
{
    QReadLocker locker(&m_lock);
    return m_worker && m_worker->stopShredding(restartAfter);
}
