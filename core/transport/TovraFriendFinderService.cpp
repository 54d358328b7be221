#include "core/transport/TovraFriendFinderService.h"

#include "core/transport/TovraTransportLog.h"

#include <QReadLocker>
#include <QWriteLocker>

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
    {
        QWriteLocker locker(&m_lock);
        if (m_worker)
            m_worker->stopScan(); // the posting loop ends early
        TovraWorkerBase::stopWorker(
            m_worker, &m_thread, "FRIEND FINDER THREAD", TovraWorkerBase::QuitAtOnce);
        m_worker = nullptr;
    }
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
    TovraFriendFinderThread *w = worker();
    if (w)
        w->startThread();
    return w && w->startScan();
}

bool TovraFriendFinderService::stopScan()
{
    TovraFriendFinderThread *w = worker();
    return w && w->stopScan();
}
