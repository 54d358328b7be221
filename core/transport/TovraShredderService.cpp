#include "core/transport/TovraShredderService.h"

#include "core/transport/TovraTransportLog.h"

#include <QReadLocker>
#include <QWriteLocker>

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
    {
        QWriteLocker locker(&m_lock);
        if (m_worker) {
            // Closed first, so that a start still queued cannot begin a pass that never ends.
            m_worker->closeDown();
            while (m_worker->busyState() != TovraShredderThread::Idle) {
                m_worker->closeDown();
                QThread::yieldCurrentThread();
            }
        }
        TovraWorkerBase::stopWorker(
            m_worker, &m_thread, "SHREDDER THREAD", TovraWorkerBase::QuitAtOnce);
        m_worker = nullptr;
    }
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
    TovraShredderThread *w = worker();
    if (w)
        w->startThread();
    return w && w->startShredding();
}

bool TovraShredderService::stopShredding(bool restartAfter)
{
    TovraShredderThread *w = worker();
    return w && w->stopShredding(restartAfter);
}
