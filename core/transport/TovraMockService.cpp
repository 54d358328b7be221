#include "core/transport/TovraMockService.h"

#include "core/transport/TovraMockThread.h"
#include "core/transport/TovraTransportLog.h"

TovraMockService::TovraMockService(const QString &serverName, quint16 port, QObject *parent)
    : QObject(parent)
    , m_serverName(serverName)
    , m_port(port)
{
    {
        QWriteLocker lock(&m_lock);
        m_worker = new TovraMockThread(&m_thread, this); // no parent: it changes thread
        m_thread.start(QThread::InheritPriority);
        emit signalInit();
    }
    setObjectName(QStringLiteral("TovraMockService"));
    qCDebug(lcTransport) << "MOCK SERVICE: Started on port" << m_port;
}

TovraMockService::~TovraMockService()
{
    {
        QWriteLocker lock(&m_lock);
        m_worker = nullptr; // deleted on its thread as the thread finishes
        m_thread.quit();
        m_thread.wait();
        qCDebug(lcTransport, "MOCK THREAD: Shutdown Thread (%p)", static_cast<void *>(&m_thread));
    }
    qCDebug(lcTransport) << "MOCK SERVICE: Shutdown.";
}

bool TovraMockService::sendMessage(qlonglong msn, qlonglong timestamp, qlonglong usecs,
    qlonglong readtime, qlonglong msgType, const QString &userIDHash, const QString &appIDHash,
    const QString &msgID, const QString &vgroupID)
{
    QReadLocker lock(&m_lock);
    if (!m_worker)
        return false;
    emit signalSendMessage(
        msn, timestamp, usecs, readtime, msgType, userIDHash, appIDHash, msgID, vgroupID);
    return true;
}

bool TovraMockService::sendEndSync()
{
    QReadLocker lock(&m_lock);
    if (!m_worker)
        return false;
    emit signalSendEndSync();
    return true;
}

bool TovraMockService::sendDisconnect()
{
    QReadLocker lock(&m_lock);
    if (!m_worker)
        return false;
    emit signalSendDisconnect();
    return true;
}
