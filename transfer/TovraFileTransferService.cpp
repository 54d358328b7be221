/*
 * Passes transfer requests from the caller's thread to a worker on its own thread and relays the
 * worker's answers back. An entry point checks under the lock that the worker exists, starts its
 * thread where needed and then emits a signal that is queued to the worker, so a true result means
 * the request was handed over, not that it succeeded. Status and errors come straight from the
 * worker's manager, while login reports are first turned into the service state kept here. The
 * lock guards the worker pointer and the state.
 */
#include "transfer/TovraFileTransferService.h"

#include "transfer/TovraFileTransferThread.h"
#include "transfer/TovraTransferLog.h"

#include <QNetworkReply>
#include <QReadLocker>
#include <QWriteLocker>

#include <utility>

// Qt must know these types by name to copy them into a queued call; an unregistered argument type
// makes the queued delivery fail. The static initializer runs the block once, however many
// services are created.
void TovraFileTransferService::registerTypes()
{
    static const bool done = [] {
        qRegisterMetaType<TovraCore::FileInfo>("TovraCore::FileInfo");
        // The same type under its short name, since Qt looks types up by the spelling used in a
        // signal's signature.
        qRegisterMetaType<TovraCore::FileInfo>("FileInfo");
        qRegisterMetaType<TovraCore::FileInfoList>("TovraCore::FileInfoList");
        qRegisterMetaType<TovraFileTransferService::FileTransferCommand>(
            "TovraFileTransferService::FileTransferCommand");
        qRegisterMetaType<QNetworkReply::NetworkError>("QNetworkReply::NetworkError");
        qRegisterMetaType<TovraServiceState>("TovraServiceState");
        qRegisterMetaType<TovraCore::TovraConvo *>("TovraCore::TovraConvo*");
        return true;
    }();
    Q_UNUSED(done)
}

// Wires every signal before the worker is started on the thread, so no early report or request is
// lost.
TovraFileTransferService::TovraFileTransferService(
    QObject *parent, TovraWorkerBase::ThreadStart start)
    : QObject(parent)
{
    registerTypes();
    {
        QWriteLocker locker(&m_lock);
        m_worker = new TovraFileTransferThread; // no parent: it changes thread
        connect(this, &TovraFileTransferService::signalLogin, m_worker,
            &TovraFileTransferThread::slotLogin, Qt::QueuedConnection);
        connect(this, &TovraFileTransferService::signalLogout, m_worker,
            &TovraFileTransferThread::slotLogout, Qt::QueuedConnection);
        connect(this, &TovraFileTransferService::signalScheduleUpload, m_worker,
            &TovraFileTransferThread::slotScheduleUpload, Qt::QueuedConnection);
        connect(this, &TovraFileTransferService::signalScheduleDownload, m_worker,
            &TovraFileTransferThread::slotScheduleDownload, Qt::QueuedConnection);
        connect(this, &TovraFileTransferService::signalCommand, m_worker,
            &TovraFileTransferThread::slotCommand, Qt::QueuedConnection);
        connect(this, &TovraFileTransferService::signalWakeup, m_worker,
            &TovraFileTransferThread::slotWakeup, Qt::QueuedConnection);
        // The manager's signals use the default connection type, which Qt resolves at emission:
        // sent from the worker's thread, they are queued to this object's thread.
        connect(m_worker->manager(), &TovraCore::TovraCloudTransferMgr::signalError, this,
            &TovraFileTransferService::signalError);
        connect(m_worker->manager(), &TovraCore::TovraCloudTransferMgr::statusChanged, this,
            &TovraFileTransferService::statusChanged);
        connect(m_worker, &TovraWorkerBase::loginStateReported, this,
            &TovraFileTransferService::onWorkerState, Qt::QueuedConnection);
        m_worker->startOn(&m_thread, start);
    }
    setObjectName(QStringLiteral("TovraFileTransferService"));
    qCDebug(lcTransfer, "FILE TRANSFER SERVICE: Started.");
    QWriteLocker locker(&m_lock);
    // Cannot overwrite a login report, even if the worker is already running: onWorkerState is
    // queued and runs only after the constructor has returned to the event loop.
    m_state = ServiceStarted;
}

TovraFileTransferService::~TovraFileTransferService()
{
    TovraFileTransferThread *worker = nullptr;
    {
        QWriteLocker locker(&m_lock);
        // Clearing the pointer under the lock makes later calls see no worker and return false.
        // The lock is released before the stop below, so other callers are not blocked while the
        // thread winds down.
        worker = std::exchange(m_worker, nullptr); // deleted by the thread's finished
    }
    // Has to come before the members are destroyed, because destroying a QThread that is still
    // running aborts the program.
    TovraWorkerBase::stopWorker(
        worker, &m_thread, "FILE TRANSFER THREAD", TovraWorkerBase::QuitAtOnce);
    qCDebug(lcTransfer, "FILE TRANSFER SERVICE: Shutdown.");
    QWriteLocker locker(&m_lock);
    m_state = ServiceShutdown;
}

bool TovraFileTransferService::workerAvailable() const
{
    QReadLocker locker(&m_lock);
    if (m_worker)
        return true;
    qCDebug(lcTransfer, "FILE TRANSFER SERVICE: Transfer thread not available.");
    return false;
}

// The read lock is held across startThread, so the destructor cannot take the worker away between
// the check and the call.
bool TovraFileTransferService::workerStarted()
{
    QReadLocker locker(&m_lock);
    if (!m_worker) {
        qCDebug(lcTransfer, "FILE TRANSFER SERVICE: Transfer thread not available.");
        return false;
    }
    m_worker->startThread();
    return true;
}

bool TovraFileTransferService::startThread()
{
    return workerStarted();
}

bool TovraFileTransferService::login(
    const QString &bucketId, const QString &key, const QString &secret, const QString &url)
{
    if (!workerStarted())
        return false;
    emit signalLogin(bucketId, key, secret, url);
    return true;
}

// Uses workerAvailable rather than workerStarted, so signing out does not start a thread that was
// never needed.
bool TovraFileTransferService::logout()
{
    if (!workerAvailable())
        return false;
    emit signalLogout();
    return true;
}

// The file name and fileInfo are copied into the queued call, but convo travels as a bare pointer
// and must still be valid when the worker uses it.
bool TovraFileTransferService::scheduleUpload(
    TovraCore::TovraConvo *convo, const QString &newFileName, const TovraCore::FileInfo &fileInfo)
{
    if (!workerStarted())
        return false;
    emit signalScheduleUpload(convo, newFileName, fileInfo);
    return true;
}

bool TovraFileTransferService::scheduleDownload(const QString &guid, const QByteArray &key,
    const QString &newFileName, bool showStatus, bool openAfterDownloading)
{
    if (!workerStarted())
        return false;
    emit signalScheduleDownload(guid, key, newFileName, showStatus, openAfterDownloading);
    return true;
}

bool TovraFileTransferService::command(
    TovraFileTransferService::FileTransferCommand command, const QString &guid)
{
    if (!workerStarted())
        return false;
    emit signalCommand(command, guid);
    return true;
}

TovraServiceState TovraFileTransferService::serviceState() const
{
    QReadLocker locker(&m_lock);
    return m_state;
}

TovraFileTransferThread *TovraFileTransferService::worker() const
{
    QReadLocker locker(&m_lock);
    return m_worker;
}

// Any login state other than LoggedIn is reported as ServiceLoggedOut. The state is stored first
// and the lock released before the signal, so a handler that calls serviceState() sees the new
// value and runs without the lock held.
void TovraFileTransferService::onWorkerState(TovraWorkerBase::LoginState loginState)
{
    const TovraServiceState state
        = loginState == TovraWorkerBase::LoggedIn ? ServiceLoggedIn : ServiceLoggedOut;
    {
        QWriteLocker locker(&m_lock);
        m_state = state;
    }
    emit signalState(state);
}
