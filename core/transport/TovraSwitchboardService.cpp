/*
 * Gives the rest of the program one entry point to the switchboard connection, which lives in a
 * worker on a thread of its own. A command takes m_lock for reading, checks that the worker still
 * exists and emits a signal that Qt queues to it, so true means queued, not carried out. News
 * travels the other way as queued worker signals, passed on as signals of the service, with the
 * state also kept in m_state. The destructor takes the lock for writing to withdraw the worker,
 * then stops its thread with the lock released.
 */
#include "core/transport/TovraSwitchboardService.h"

#include "core/runtime/TovraRuntimeAccess.h"
#include "core/transport/TovraMessageService.h"
#include "core/transport/TovraSwitchboardThread.h"
#include "core/transport/TovraTransportLog.h"

#include <QReadLocker>
#include <QWriteLocker>

#include <utility>

TovraSwitchboardService::TovraSwitchboardService(
    const TovraSwitchboardTimings &timings, QObject *parent, TovraWorkerBase::ThreadStart start)
    : QObject(parent)
{
    // Queued connections copy their arguments into an event, so these types must be known to the
    // meta-type system before the first such signal is delivered.
    qRegisterMetaType<TovraServiceState>("TovraServiceState");
    qRegisterMetaType<SBSessionError>("SBSessionError");
    qRegisterMetaType<SBSessionStatus>("SBSessionStatus");
    {
        QWriteLocker lock(&m_lock);
        m_worker = new TovraSwitchboardThread(timings, m_apiVersion); // no parent
        connect(this, &TovraSwitchboardService::signalLogin, m_worker,
            &TovraSwitchboardThread::slotLogin, Qt::QueuedConnection);
        connect(this, &TovraSwitchboardService::signalLogout, m_worker,
            &TovraSwitchboardThread::slotLogout, Qt::QueuedConnection);
        connect(this, &TovraSwitchboardService::signalDownloadFlushComplete, m_worker,
            &TovraSwitchboardThread::slotDownloadFlushComplete, Qt::QueuedConnection);
        connect(this, &TovraSwitchboardService::signalReportDeviceSync, m_worker,
            &TovraSwitchboardThread::slotReportDeviceSync, Qt::QueuedConnection);
        // The worker's news comes back by queued signal, never by a call into the service.
        connect(m_worker, &TovraSwitchboardThread::stateReported, this,
            &TovraSwitchboardService::onWorkerState, Qt::QueuedConnection);
        connect(m_worker, &TovraSwitchboardThread::userVideoUpdate, this,
            &TovraSwitchboardService::signalUserVideoUpdate, Qt::QueuedConnection);
        connect(m_worker, &TovraSwitchboardThread::adminUserSuspend, this,
            &TovraSwitchboardService::signalAdminUserSuspend, Qt::QueuedConnection);
        connect(m_worker, &TovraSwitchboardThread::adminDeviceSuspend, this,
            &TovraSwitchboardService::signalAdminDeviceSuspend, Qt::QueuedConnection);
        connect(m_worker, &TovraSwitchboardThread::pushNotification, this,
            &TovraSwitchboardService::signalPushNotification, Qt::QueuedConnection);
        connect(m_worker, &TovraSwitchboardThread::networkInfoUpdate, this,
            &TovraSwitchboardService::signalNetworkInfoUpdate, Qt::QueuedConnection);
        connect(m_worker, &TovraSwitchboardThread::downloadAtLoginStart, this,
            &TovraSwitchboardService::signalDownloadAtLoginStart, Qt::QueuedConnection);
        // Comes after the connections, so nothing the worker emits once its thread runs can be
        // missed.
        m_worker->startOn(&m_thread, start);
    }
    setObjectName(QStringLiteral("tovraSwitchboardService"));
    qCDebug(lcTransport, "SWITCHBOARD SERVICE: Started. Client Switchboard API Version = %d",
        m_apiVersion);
    m_state = ServiceStarted;
}

TovraSwitchboardService::~TovraSwitchboardService()
{
    TovraSwitchboardThread *worker = nullptr;
    {
        // Waits until the commands holding the read lock have finished their emit. Afterwards they
        // find no worker and return false, and connectionState() gives SB_UNINITIALIZED.
        QWriteLocker lock(&m_lock);
        worker = std::exchange(m_worker, nullptr); // commands are refused from here on
    }
    // No lock across the wait: a worker slot may read the connection state meanwhile.
    TovraWorkerBase::stopWorker(
        worker, &m_thread, "SWITCHBOARD THREAD", TovraWorkerBase::QuitAtOnce);
    qCDebug(lcTransport, "SWITCHBOARD SERVICE: Shutdown.");
    m_state = ServiceShutdown;
}

void TovraSwitchboardService::start()
{
    connectMessageService(runtimeMessageService());
}

void TovraSwitchboardService::connectMessageService(TovraMessageService *message)
{
    if (!message)
        return;
    // With a unique connection a repeated call for the same service adds nothing; a second
    // connection would turn one completed flush into two recovery requests.
    connect(message, &TovraMessageService::signalDownloadFlushComplete, this,
        &TovraSwitchboardService::relayDownloadFlushComplete, Qt::UniqueConnection);
}

void TovraSwitchboardService::relayDownloadFlushComplete()
{
    QReadLocker lock(&m_lock);
    if (!m_worker)
        return;
    // Recovery runs on the worker's thread, so a thread still waiting for its first use is started
    // before the signal is queued.
    m_worker->startThread();
    emit signalDownloadFlushComplete();
}

bool TovraSwitchboardService::startThread()
{
    QReadLocker lock(&m_lock);
    if (!m_worker)
        return false;
    m_worker->startThread();
    return true;
}

bool TovraSwitchboardService::login(const QString &serverAddress, const QString &userIdHash,
    const QString &appIdHash, const QString &authToken, const QString &networkId, bool relogin)
{
    // Held across the emit, so the destructor cannot withdraw the worker between the check and the
    // queued call. Commands from several threads can hold it together.
    QReadLocker lock(&m_lock);
    if (!m_worker)
        return false;
    m_worker->startThread();
    emit signalLogin(serverAddress, userIdHash, appIdHash, authToken, networkId, relogin);
    return true;
}

bool TovraSwitchboardService::logout()
{
    QReadLocker lock(&m_lock);
    if (!m_worker)
        return false;
    // The thread is not started for this. If it has yet to run, the logout waits in the worker's
    // event queue and is handled before a login queued after it.
    emit signalLogout();
    return true;
}

bool TovraSwitchboardService::reportDeviceSync(const QString &vgroupID, qlonglong lastViewTime,
    qlonglong lastReadTime, const QString &reportLabel)
{
    QReadLocker lock(&m_lock);
    if (!m_worker)
        return false;
    m_worker->startThread();
    emit signalReportDeviceSync(vgroupID, lastViewTime, lastReadTime, reportLabel);
    return true;
}

bool TovraSwitchboardService::isLoggedIn() const
{
    return connectionState() == SB_LOGGED_IN;
}

SBConnectionState TovraSwitchboardService::connectionState() const
{
    // Asks the worker itself, not m_state, so the answer can be ahead of the last signalState,
    // which still has to pass through the event queue.
    QReadLocker lock(&m_lock);
    return m_worker ? m_worker->connectionState() : SB_UNINITIALIZED;
}

TovraSwitchboardThread *TovraSwitchboardService::worker() const
{
    QReadLocker lock(&m_lock);
    return m_worker;
}

int TovraSwitchboardService::duplicateCount() const
{
    QReadLocker lock(&m_lock);
    return m_worker ? m_worker->duplicateCount() : 0;
}

void TovraSwitchboardService::onWorkerState(
    TovraServiceState state, SBSessionStatus status, const QString &text)
{
    // Stored before the signal goes out, so a slot that calls serviceState() reads the state it is
    // being told about.
    m_state = state;
    emit signalState(state, status, text);
}
