#include "core/transport/TovraFriendFinderService.h"

#include "core/transport/TovraTransportLog.h"

#include <QReadLocker>
#include <QWriteLocker>

TovraFriendFinderService::TovraFriendFinderService(int scanCap, QObject *parent)
    : QObject(parent)
{
    {
        QWriteLocker locker(&m_lock);
        m_worker = new TovraFriendFinderThread(scanCap); // no parent: it changes thread
        m_worker->startOn(&m_thread);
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
        TovraWorkerBase::stopThread(&m_thread, "FRIEND FINDER THREAD");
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

bool TovraFriendFinderService::startScan()
{
    TovraFriendFinderThread *w = worker();
    return w && w->startScan();
}

bool TovraFriendFinderService::stopScan()
{
    TovraFriendFinderThread *w = worker();
    return w && w->stopScan();
}
