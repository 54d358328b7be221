#include "core/transport/TovraMessageService.h"

#include "core/api/TovraMsgDownloadContext.h"
#include "core/api/TovraSendContext.h"
#include "core/api/TovraUserValidation.h"
#include "core/model/TovraDecodeContext.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraMessage.h"
#include "core/store/TovraDBAdapter.h"
#include "core/transport/TovraMessageCheckThread.h"
#include "core/transport/TovraMessageCommitThread.h"
#include "core/transport/TovraMessageDownloadThread.h"
#include "core/transport/TovraMessageSendThread.h"
#include "core/transport/TovraTransportLog.h"

#include <QDebug>
#include <QReadLocker>
#include <QTimer>
#include <QWriteLocker>

using TovraCore::TovraInbox;
using TovraCore::TovraMessage;

namespace {

// Stubs wait in the queue unsaved: the job stores them once they are committed.
void holdBack(TovraMessage *message)
{
    message->saveEnabled = false;
    message->notifyEnabled = false;
}

QString stripScheme(const QString &baseUrl)
{
    if (baseUrl.startsWith(QLatin1String("http://"))
        || baseUrl.startsWith(QLatin1String("https://")))
        return baseUrl.mid(baseUrl.indexOf(QLatin1String("//")) + 2);
    return baseUrl;
}

} // namespace

QString serverHostFromBaseUrl(const QString &baseUrl)
{
    const QString rest = stripScheme(baseUrl);
    const int colon = rest.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        return rest.left(colon);
    const int slash = rest.indexOf(QLatin1Char('/'));
    return slash >= 1 ? rest.left(slash) : rest;
}

int serverPortFromBaseUrl(const QString &baseUrl)
{
    const QString rest = stripScheme(baseUrl);
    const int colon = rest.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return 443;
    int end = rest.indexOf(QLatin1Char('/'), colon + 1);
    if (end < 0)
        end = rest.size();
    bool ok = false;
    const int port = rest.mid(colon + 1, end - colon - 1).toInt(&ok, 10);
    return ok ? port : 0;
}

TovraMessageService::TovraMessageService(const TovraMessageTimings &timings, QObject *parent)
    : QObject(parent)
    , m_timings(timings)
{
    static const bool registered = [] {
        qRegisterMetaType<TovraThreadState>("TovraThreadState");
        qRegisterMetaType<TovraServiceState>("TovraServiceState");
        qRegisterMetaType<TovraCore::TovraInbox *>("TovraCore::TovraInbox*");
        qRegisterMetaType<TovraUserValidateUpdate *>("TovraUserValidateUpdate*");
        qRegisterMetaType<TovraSendContext *>("TovraSendContext*");
        qRegisterMetaType<TovraMsgDownloadContext *>("TovraMsgDownloadContext*");
        qRegisterMetaType<QList<QSslError>>("QList<QSslError>");
        return true;
    }();
    Q_UNUSED(registered)
    {
        QWriteLocker locker(&m_lock);
        m_sendWorker = new TovraMessageSendThread; // no parent: it changes thread
        m_sendWorker->moveToWorkerThread(&m_sendThread);
        m_checkWorker = new TovraMessageCheckThread(this);
        m_checkWorker->moveToWorkerThread(&m_checkThread);
        m_downloadWorker = new TovraMessageDownloadThread(this);
        m_downloadWorker->moveToWorkerThread(&m_downloadThread);
        m_commitWorker = new TovraMessageCommitThread(this);
        m_commitWorker->moveToWorkerThread(&m_commitThread);

        // Login, logout, network reset, check, download, commit, download-to-commit, send.
        connect(this, &TovraMessageService::signalLogin, m_checkWorker,
            &TovraMessageCheckThread::slotLogin, Qt::QueuedConnection);
        connect(this, &TovraMessageService::signalLogin, m_downloadWorker,
            &TovraMessageDownloadThread::slotLogin, Qt::QueuedConnection);
        connect(this, &TovraMessageService::signalLogin, m_commitWorker,
            &TovraMessageCommitThread::slotLogin, Qt::QueuedConnection);
        connect(this, &TovraMessageService::signalLogin, m_sendWorker,
            &TovraMessageSendThread::slotLogin, Qt::QueuedConnection);
        connect(this, &TovraMessageService::signalLogout, m_checkWorker,
            &TovraMessageCheckThread::slotLogout, Qt::QueuedConnection);
        connect(this, &TovraMessageService::signalLogout, m_downloadWorker,
            &TovraMessageDownloadThread::slotLogout, Qt::QueuedConnection);
        connect(this, &TovraMessageService::signalLogout, m_commitWorker,
            &TovraMessageCommitThread::slotLogout, Qt::QueuedConnection);
        connect(this, &TovraMessageService::signalLogout, m_sendWorker,
            &TovraMessageSendThread::slotLogout, Qt::QueuedConnection);
        connect(this, &TovraMessageService::signalResetNetwork, m_checkWorker,
            &TovraMessageCheckThread::slotResetNetwork, Qt::QueuedConnection);
        connect(this, &TovraMessageService::signalResetNetwork, m_downloadWorker,
            &TovraMessageDownloadThread::slotResetNetwork, Qt::QueuedConnection);
        connect(this, &TovraMessageService::signalResetNetwork, m_commitWorker,
            &TovraMessageCommitThread::slotResetNetwork, Qt::QueuedConnection);
        connect(this, &TovraMessageService::signalResetNetwork, m_sendWorker,
            &TovraMessageSendThread::slotResetNetwork, Qt::QueuedConnection);
        connect(this, &TovraMessageService::signalMessageCheck, m_checkWorker,
            &TovraMessageCheckThread::slotMessageCheckRequest, Qt::QueuedConnection);
        connect(this, &TovraMessageService::signalMessageDownload, m_downloadWorker,
            &TovraMessageDownloadThread::slotMessageDownloadRequest, Qt::QueuedConnection);
        connect(this, &TovraMessageService::signalMessageCommit, m_commitWorker,
            &TovraMessageCommitThread::slotMessageCommitMessage, Qt::QueuedConnection);
        connect(m_downloadWorker, &TovraMessageDownloadThread::signalMessageCommit, m_commitWorker,
            &TovraMessageCommitThread::slotMessageCommitRequest, Qt::QueuedConnection);
        connect(this, &TovraMessageService::signalMessageSend, m_sendWorker,
            &TovraMessageSendThread::slotMessageSendRequest, Qt::QueuedConnection);

        // The send worker reports through signals of its own; they are the service's here.
        connect(
            m_sendWorker, &TovraMessageSendThread::signalLoginState, this,
            [this](TovraThreadState state, int reason) {
                if (state == ThreadLoggedOut)
                    clearDownloadQueue();
                updateState(SendWorker, state, reason);
            },
            Qt::DirectConnection);
        connect(m_sendWorker, &TovraMessageSendThread::signalNetworkStatus, this,
            &TovraMessageService::signalNetworkStatus, Qt::DirectConnection);
        connect(m_sendWorker, &TovraMessageSendThread::signalSuspendedAccount, this,
            &TovraMessageService::signalSuspendedAccount, Qt::DirectConnection);

        m_sendThread.start(QThread::InheritPriority);
        m_checkThread.start(QThread::InheritPriority);
        m_downloadThread.start(QThread::InheritPriority);
        m_commitThread.start(QThread::InheritPriority);
    }
    setObjectName(QStringLiteral("tovraMessageService"));
    qCDebug(lcTransport, "MESSAGE SERVICE: Started.");
    QWriteLocker locker(&m_lock);
    m_state = ServiceStarted;
}

void TovraMessageService::stopThread(QThread &thread, QObject *worker, const char *name)
{
    // Quit from inside the worker's queue, behind what was handed over before: a send queued
    // there ends (and a commit marker is run), where quitting from here would drop it.
    QThread *quitting = &thread;
    if (worker)
        QMetaObject::invokeMethod(
            worker, [quitting] { quitting->quit(); }, Qt::QueuedConnection);
    else
        thread.quit();
    thread.wait();
    qCDebug(lcTransport, "%s: Shutdown Thread (%p)", name, static_cast<void *>(&thread));
}

TovraMessageService::~TovraMessageService()
{
    QObject *workers[WorkerCount] = {};
    {
        QWriteLocker locker(&m_lock);
        workers[SendWorker] = std::exchange(m_sendWorker, nullptr);
        workers[CheckWorker] = std::exchange(m_checkWorker, nullptr);
        workers[DownloadWorker] = std::exchange(m_downloadWorker, nullptr);
        workers[CommitWorker] = std::exchange(m_commitWorker, nullptr);
    }
    // No lock across the waits: a worker's last slot may still call into the service.
    stopThread(m_sendThread, workers[SendWorker], "MESSAGE SEND");
    stopThread(m_checkThread, workers[CheckWorker], "MESSAGE CHECK");
    stopThread(m_downloadThread, workers[DownloadWorker], "MESSAGE DOWNLOAD");
    stopThread(m_commitThread, workers[CommitWorker], "MESSAGE COMMIT");
    clearDownloadQueue();
    QWriteLocker locker(&m_lock);
    m_state = ServiceShutdown;
    m_subscribers.clear();
    qCDebug(lcTransport, "MESSAGE SERVICE: Shutdown.");
}

// ---- Commands
// -------------------------------------------------------------------------------------

bool TovraMessageService::login()
{
    emit signalLogin();
    return true;
}

bool TovraMessageService::logout(int reason)
{
    emit signalLogout(reason);
    return true;
}

bool TovraMessageService::resetNetwork()
{
    emit signalResetNetwork();
    return true;
}

bool TovraMessageService::requestCheck(int reason)
{
    {
        QReadLocker locker(&m_lock);
        if (!m_checkWorker)
            return false;
    }
    emit signalMessageCheck(reason);
    return true;
}

bool TovraMessageService::commitMessage(
    int reason, TovraInbox *msg, TovraUserValidateUpdate *context)
{
    {
        QReadLocker locker(&m_lock);
        if (!m_commitWorker)
            return false;
    }
    emit signalMessageCommit(reason, msg, context);
    return true;
}

int TovraMessageService::queueDownload(const QList<TovraMessage *> &messages)
{
    bool start = false;
    {
        QWriteLocker locker(&m_lock);
        if (!m_checkWorker)
            return 0;
        for (TovraMessage *message : messages) {
            holdBack(message);
            m_downloadQueue.append(message);
        }
        start = !m_downloadQueue.isEmpty();
    }
    if (start)
        emit signalMessageDownload(0);
    return messages.size();
}

bool TovraMessageService::queueSend(TovraSendContext *context, bool autoDelete)
{
    if (!context)
        return false;
    {
        QReadLocker locker(&m_lock);
        if (!m_sendWorker)
            return false;
    }
    context->autoDelete = autoDelete;
    emit signalMessageSend(context);
    return true;
}

// ---- Shared state
// ---------------------------------------------------------------------------------

QList<TovraMessage *> TovraMessageService::takeDownloadQueue(bool *loginDownload)
{
    QWriteLocker locker(&m_lock);
    if (loginDownload)
        *loginDownload = m_loginDownload;
    return std::exchange(m_downloadQueue, {});
}

int TovraMessageService::downloadQueueSize() const
{
    QReadLocker locker(&m_lock);
    return m_downloadQueue.size();
}

int TovraMessageService::nextJobNumber()
{
    QWriteLocker locker(&m_lock);
    return m_jobNumber++;
}

void TovraMessageService::clearLoginDownload()
{
    QWriteLocker locker(&m_lock);
    m_loginDownload = false;
}

bool TovraMessageService::loginDownload() const
{
    QReadLocker locker(&m_lock);
    return m_loginDownload;
}

void TovraMessageService::releaseStub(TovraMessage *message)
{
    // Nothing else points at a queued stub: its record is reaped (it stays stored in state 0).
    if (message)
        message->reap();
}

void TovraMessageService::clearDownloadQueue()
{
    QList<TovraMessage *> queued;
    {
        QWriteLocker locker(&m_lock);
        queued.swap(m_downloadQueue);
        m_jobNumber = 0;
    }
    for (TovraMessage *message : qAsConst(queued))
        releaseStub(message);
}

void TovraMessageService::updateState(Worker worker, TovraThreadState workerState, int reason)
{
    if (worker < 0 || worker >= WorkerCount)
        return;
    TovraServiceState newState;
    {
        QWriteLocker locker(&m_lock);
        m_workerStates[worker] = workerState;
        auto all = [this](TovraThreadState state) {
            for (TovraThreadState s : m_workerStates)
                if (s != state)
                    return false;
            return true;
        };
        newState = m_state;
        if (workerState == ThreadLoggedIn && all(ThreadLoggedIn))
            newState = ServiceLoggedIn;
        else if (workerState == ThreadLoggedOut && all(ThreadLoggedOut))
            newState = ServiceLoggedOut;
        if (newState == m_state)
            return;
        m_state = newState;
    }
    qCDebug(lcTransport).noquote()
        << QStringLiteral("MESSAGE SERVICE: %1.").arg(serviceStateName(newState));
    emit signalState(newState, reason);
}

int TovraMessageService::processCheckResults(const QList<TovraInbox *> &stubs, int reason)
{
    QList<TovraMessage *> fresh;
    bool start = false;
    int queued = 0;
    {
        QWriteLocker locker(&m_lock);
        if (reason != 0 && !m_loginDownload) {
            // Stubs that earlier sessions left undownloaded, once per login-download mark.
            const QList<TovraInbox *> stored
                = TovraCore::TovraDecodeContext::loadPendingInboxStubs();
            for (TovraInbox *stub : stored) {
                holdBack(stub);
                m_downloadQueue.append(stub);
            }
            if (!stored.isEmpty())
                m_loginDownload = true;
        }
        for (TovraInbox *stub : stubs) {
            if (!stub)
                continue;
            if (TovraDBAdapter::messageExists(stub->msgID, false)) {
                // The server may list a message again; the stored one stands.
                stub->reap();
                continue;
            }
            holdBack(stub);
            fresh.append(stub);
        }
        // Stored in state 0 before the download worker can see them: a stub whose download
        // fails comes back with a later check.
        if (!fresh.isEmpty())
            TovraMessage::bulkInsert(fresh, false);
        m_downloadQueue.append(fresh);
        queued = m_downloadQueue.size();
        start = queued > 0;
    }
    if (start)
        emit signalMessageDownload(reason);
    else if (reason == 1)
        emit signalDownloadAtLoginEnd();
    return queued;
}

QString TovraMessageService::syncStatistics() const
{
    // The worker's lock is never taken under the service's: the pointer is read first.
    TovraMessageCommitThread *worker = commitWorker();
    return worker ? worker->syncStatistics() : QString();
}

TovraServiceState TovraMessageService::serviceState() const
{
    QReadLocker locker(&m_lock);
    return m_state;
}

TovraThreadState TovraMessageService::reportedWorkerState(Worker worker) const
{
    QReadLocker locker(&m_lock);
    return worker >= 0 && worker < WorkerCount ? m_workerStates[worker] : ThreadUninitialized;
}

bool TovraMessageService::dispatchToSubscribers(TovraMessage *message)
{
    return m_subscribers.processMessage(message);
}

TovraMessageSendThread *TovraMessageService::sendWorker() const
{
    QReadLocker locker(&m_lock);
    return m_sendWorker;
}

TovraMessageCheckThread *TovraMessageService::checkWorker() const
{
    QReadLocker locker(&m_lock);
    return m_checkWorker;
}

TovraMessageDownloadThread *TovraMessageService::downloadWorker() const
{
    QReadLocker locker(&m_lock);
    return m_downloadWorker;
}

TovraMessageCommitThread *TovraMessageService::commitWorker() const
{
    QReadLocker locker(&m_lock);
    return m_commitWorker;
}

void TovraMessageService::scheduleDeferredCheck(QObject *timerOwner, int delayMs)
{
    // Timed by the calling worker, so the timer goes with it; the check itself is queued to the
    // check worker.
    TovraMessageService *service = this;
    QTimer::singleShot(delayMs, timerOwner, [service] { service->slotScheduleDeferredCheck(); });
}

void TovraMessageService::slotScheduleDeferredCheck()
{
    qCDebug(lcTransport, "MESSAGE SERVICE: deferred recovery check.");
    emit signalMessageCheck(5);
}
