/*
 * Wires four worker objects to one service object and turns calls on the service into queued
 * signals for them. Commands that carry work first check a worker pointer under m_lock and start
 * the threads, then emit once the lock is released. Message stubs do not travel in the download
 * signal: they are put into m_shared, which has a mutex of its own, and the signal only tells the
 * download worker to look there. Login reports travel the other way into onWorkerState, which
 * derives the service state. Destruction first nulls the pointers, so such commands are refused,
 * and then stops the threads. Two helpers split a base URL into host and port.
 */
#include "core/transport/TovraMessageService.h"

#include "core/api/TovraMsgDownloadContext.h"
#include "core/api/TovraSendContext.h"
#include "core/api/TovraUserValidation.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraMessage.h"
#include "core/transport/TovraMessageCheckThread.h"
#include "core/transport/TovraMessageCommitThread.h"
#include "core/transport/TovraMessageDownloadThread.h"
#include "core/transport/TovraMessageSendThread.h"
#include "core/transport/TovraTransportLog.h"

#include <QDebug>
#include <QReadLocker>
#include <QWriteLocker>

using TovraCore::TovraInbox;
using TovraCore::TovraMessage;

namespace {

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
    // A slash at index 0 has no host before it, so the text is then returned whole, as it is when
    // there is no slash.
    return slash >= 1 ? rest.left(slash) : rest;
}

// Gives 443 when no port is written and 0 when the text after the colon is not a number, so a
// caller can tell a missing port from an unreadable one.
int serverPortFromBaseUrl(const QString &baseUrl)
{
    const QString rest = stripScheme(baseUrl);
    const int colon = rest.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return 443;
    // The port runs to the next slash or to the end. In "example.com:8443/x" the colon is at 11
    // and the slash at 16, so four characters from index 12 are read: "8443". With "example.com:"
    // the piece is empty, toInt fails and the result is 0.
    int end = rest.indexOf(QLatin1Char('/'), colon + 1);
    if (end < 0)
        end = rest.size();
    bool ok = false;
    const int port = rest.mid(colon + 1, end - colon - 1).toInt(&ok, 10);
    return ok ? port : 0;
}

TovraMessageService::TovraMessageService(
    const TovraMessageTimings &timings, QObject *parent, TovraWorkerBase::ThreadStart start)
    : QObject(parent)
    , m_timings(timings)
    , m_shared(std::make_shared<TovraMessageShared>())
{
    // Queued connections copy their arguments into an event and need these types registered by
    // name. The static initialiser does this once per process, before the first connection is
    // made, however many services are created.
    static const bool registered = [] {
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
        // No parents: they change thread. None of them is handed the service.
        m_sendWorker = new TovraMessageSendThread;
        m_checkWorker = new TovraMessageCheckThread(m_shared, m_timings);
        m_downloadWorker = new TovraMessageDownloadThread(m_shared, m_timings, &m_commitThread);
        m_commitWorker = new TovraMessageCommitThread(m_shared, m_timings);
        // Connected before startOn, so that a signal a worker emits as soon as its thread runs
        // already has its receivers.
        connectWorkers();
        m_sendWorker->startOn(&m_sendThread, start);
        m_checkWorker->startOn(&m_checkThread, start);
        m_downloadWorker->startOn(&m_downloadThread, start);
        m_commitWorker->startOn(&m_commitThread, start);
    }
    setObjectName(QStringLiteral("tovraMessageService"));
    qCDebug(lcTransport, "MESSAGE SERVICE: Started.");
    QWriteLocker locker(&m_lock);
    // Worker reports are queued to this same thread, so none of them can have changed m_state
    // before this assignment.
    m_state = ServiceStarted;
}

void TovraMessageService::connectWorkers()
{
    // Named explicitly so that a slot runs from its worker's event loop whichever thread emits.
    // Commands emitted from one thread reach a given worker in the order they were emitted.
    constexpr auto queued = Qt::QueuedConnection;
    // Login, logout, network reset, check, download, commit, send.
    connect(this, &TovraMessageService::signalLogin, m_checkWorker,
        &TovraMessageCheckThread::slotLogin, queued);
    connect(this, &TovraMessageService::signalLogin, m_downloadWorker,
        &TovraMessageDownloadThread::slotLogin, queued);
    connect(this, &TovraMessageService::signalLogin, m_commitWorker,
        &TovraMessageCommitThread::slotLogin, queued);
    connect(this, &TovraMessageService::signalLogin, m_sendWorker,
        &TovraMessageSendThread::slotLogin, queued);
    connect(this, &TovraMessageService::signalLogout, m_checkWorker,
        &TovraMessageCheckThread::slotLogout, queued);
    connect(this, &TovraMessageService::signalLogout, m_downloadWorker,
        &TovraMessageDownloadThread::slotLogout, queued);
    connect(this, &TovraMessageService::signalLogout, m_commitWorker,
        &TovraMessageCommitThread::slotLogout, queued);
    connect(this, &TovraMessageService::signalLogout, m_sendWorker,
        &TovraMessageSendThread::slotLogout, queued);
    // The reset goes to the check, download and send workers; the commit worker is not connected
    // to it.
    connect(this, &TovraMessageService::signalResetNetwork, m_checkWorker,
        &TovraMessageCheckThread::slotResetNetwork, queued);
    connect(this, &TovraMessageService::signalResetNetwork, m_downloadWorker,
        &TovraMessageDownloadThread::slotResetNetwork, queued);
    connect(this, &TovraMessageService::signalResetNetwork, m_sendWorker,
        &TovraMessageSendThread::slotResetNetwork, queued);
    connect(this, &TovraMessageService::signalMessageCheck, m_checkWorker,
        &TovraMessageCheckThread::slotMessageCheckRequest, queued);
    connect(this, &TovraMessageService::signalMessageDownload, m_downloadWorker,
        &TovraMessageDownloadThread::slotMessageDownloadRequest, queued);
    connect(this, &TovraMessageService::signalMessageCommit, m_commitWorker,
        &TovraMessageCommitThread::slotMessageCommitMessage, queued);
    connect(this, &TovraMessageService::signalMessageSend, m_sendWorker,
        &TovraMessageSendThread::slotMessageSendRequest, queued);

    // Worker to worker: a check feeds the download, the download the commit, and the download
    // and commit workers ask for checks.
    connect(m_checkWorker, &TovraMessageCheckThread::downloadRequested, m_downloadWorker,
        &TovraMessageDownloadThread::slotMessageDownloadRequest, queued);
    // The download worker's signal ends in slotMessageCommitRequest, while the service's signal of
    // the same name ends in slotMessageCommitMessage. Keep the two apart when changing either.
    connect(m_downloadWorker, &TovraMessageDownloadThread::signalMessageCommit, m_commitWorker,
        &TovraMessageCommitThread::slotMessageCommitRequest, queued);
    connect(m_downloadWorker, &TovraMessageDownloadThread::checkRequested, m_checkWorker,
        &TovraMessageCheckThread::slotMessageCheckRequest, queued);
    connect(m_commitWorker, &TovraMessageCommitThread::checkRequested, m_checkWorker,
        &TovraMessageCheckThread::slotMessageCheckRequest, queued);

    // The workers' login reports come back queued: the service's state changes on its own thread.
    const auto reportState = [this](Worker worker, TovraWorkerBase *source) {
        // The report carries a state and a reason but not its sender, so the lambda captures which
        // worker it is for. Passing this as the context object delivers the call on the service's
        // thread and drops it once the service is gone.
        connect(
            source, &TovraWorkerBase::loginStateReported, this,
            [this, worker](TovraWorkerBase::LoginState state, int reason) {
                onWorkerState(worker, state, reason);
            },
            Qt::QueuedConnection);
    };
    reportState(SendWorker, m_sendWorker);
    reportState(CheckWorker, m_checkWorker);
    reportState(DownloadWorker, m_downloadWorker);
    reportState(CommitWorker, m_commitWorker);
    // The news is relayed as it happens, from the worker's thread, as the service's own signals:
    // a receiver elsewhere gets it queued, and the workers stop before the service goes.
    constexpr auto direct = Qt::DirectConnection;
    connect(m_sendWorker, &TovraMessageSendThread::signalNetworkStatus, this,
        &TovraMessageService::signalNetworkStatus, direct);
    connect(m_sendWorker, &TovraMessageSendThread::signalSuspendedAccount, this,
        &TovraMessageService::signalSuspendedAccount, direct);
    connect(m_checkWorker, &TovraMessageCheckThread::networkStatusChanged, this,
        &TovraMessageService::signalNetworkStatus, direct);
    connect(m_checkWorker, &TovraMessageCheckThread::suspendedAccount, this,
        &TovraMessageService::signalSuspendedAccount, direct);
    // signalDownloadAtLoginEnd has three sources: this worker, the commit worker and
    // processCheckResults.
    connect(m_checkWorker, &TovraMessageCheckThread::downloadAtLoginEnd, this,
        &TovraMessageService::signalDownloadAtLoginEnd, direct);
    connect(m_downloadWorker, &TovraMessageDownloadThread::networkStatusChanged, this,
        &TovraMessageService::signalNetworkStatus, direct);
    connect(m_commitWorker, &TovraMessageCommitThread::downloadAtLoginUpdate, this,
        &TovraMessageService::signalDownloadAtLoginUpdate, direct);
    connect(m_commitWorker, &TovraMessageCommitThread::downloadAtLoginEnd, this,
        &TovraMessageService::signalDownloadAtLoginEnd, direct);
    connect(m_commitWorker, &TovraMessageCommitThread::downloadFlushComplete, this,
        &TovraMessageService::signalDownloadFlushComplete, direct);
}

TovraMessageService::~TovraMessageService()
{
    TovraWorkerBase *workers[WorkerCount] = {};
    {
        // The pointers are taken in one step under the write lock, so a command sees either all
        // four workers or none. The lock is released before the stops because a worker still
        // draining its queue may emit a relayed signal whose receiver calls back into the service
        // and needs m_lock.
        QWriteLocker locker(&m_lock);
        workers[SendWorker] = std::exchange(m_sendWorker, nullptr);
        workers[CheckWorker] = std::exchange(m_checkWorker, nullptr);
        workers[DownloadWorker] = std::exchange(m_downloadWorker, nullptr);
        workers[CommitWorker] = std::exchange(m_commitWorker, nullptr);
    }
    // Each behind what was handed to it before: a send queued there ends, a commit marker runs.
    // The commit thread last: a job the download worker made is deleted there.
    constexpr auto drain = TovraWorkerBase::QuitAfterQueued;
    TovraWorkerBase::stopWorker(workers[SendWorker], &m_sendThread, "MESSAGE SEND", drain);
    TovraWorkerBase::stopWorker(workers[CheckWorker], &m_checkThread, "MESSAGE CHECK", drain);
    TovraWorkerBase::stopWorker(
        workers[DownloadWorker], &m_downloadThread, "MESSAGE DOWNLOAD", drain);
    TovraWorkerBase::stopWorker(workers[CommitWorker], &m_commitThread, "MESSAGE COMMIT", drain);
    // Only after the four stops, when no worker can add to the queue any more. The stubs still
    // waiting are reaped here.
    m_shared->clear();
    m_shared->subscribers.clear();
    QWriteLocker locker(&m_lock);
    // Set without emitting signalState, so shutdown can be seen through serviceState but is not
    // announced.
    m_state = ServiceShutdown;
    qCDebug(lcTransport, "MESSAGE SERVICE: Shutdown.");
}

// ---- Commands
// -------------------------------------------------------------------------------------

bool TovraMessageService::startThreads()
{
    QReadLocker locker(&m_lock);
    // One pointer stands for all four, since they are set together and nulled together under the
    // write lock. Holding the read lock through startWorkerThreads keeps the destructor from
    // taking the workers away in between.
    if (!m_sendWorker)
        return false;
    startWorkerThreads();
    return true;
}

void TovraMessageService::startWorkerThreads()
{
    // All four at once: they hand each other work by queued signal.
    m_sendWorker->startThread();
    m_checkWorker->startThread();
    m_downloadWorker->startThread();
    m_commitWorker->startThread();
}

bool TovraMessageService::login()
{
    startThreads();
    emit signalLogin();
    // True says only that the request was emitted. The outcome arrives later through signalState,
    // once all four workers have reported.
    return true;
}

bool TovraMessageService::logout(int reason)
{
    // Starts no thread. If the threads are not running yet, the queued call waits in the workers'
    // event queues and is handled before anything queued after it.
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
        startWorkerThreads();
    }
    // Emitted outside the lock, so a slot connected directly to this signal does not run with
    // m_lock held.
    emit signalMessageCheck(reason);
    return true;
}

bool TovraMessageService::commitMessage(
    int reason, TovraInbox *msg, TovraUserValidateUpdate *context)
{
    {
        QReadLocker locker(&m_lock);
        // Nothing has been emitted at this point, so on false msg and context stay with the
        // caller.
        if (!m_commitWorker)
            return false;
        startWorkerThreads();
    }
    emit signalMessageCommit(reason, msg, context);
    return true;
}

int TovraMessageService::queueDownload(const QList<TovraMessage *> &messages)
{
    {
        // Read-held across the append: the destructor's final clear cannot run meanwhile.
        QReadLocker locker(&m_lock);
        if (!m_checkWorker)
            return 0;
        startWorkerThreads();
        // append returns the length of the whole queue, not the number added, so 0 means that
        // nothing was waiting and nothing came. With 2 stubs waiting and 3 passed in it returns 5,
        // the download is signalled and the caller gets 3. The list must hold no null entry, as
        // append writes to each message.
        if (m_shared->append(messages) == 0)
            return messages.size();
    }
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
        startWorkerThreads();
    }
    // Set before the emit, which hands the context to the send thread; a later write would race
    // with the worker. On the false returns above the flag is left as it was.
    context->autoDelete = autoDelete;
    emit signalMessageSend(context);
    return true;
}

// ---- Shared state
// ---------------------------------------------------------------------------------

QList<TovraMessage *> TovraMessageService::takeDownloadQueue(bool *loginDownload)
{
    // Empties the queue in one step but only copies the login-download mark, which stays set until
    // clearLoginDownload.
    return m_shared->take(loginDownload);
}

int TovraMessageService::downloadQueueSize() const
{
    return m_shared->size();
}

int TovraMessageService::nextJobNumber()
{
    // Reading and advancing happen under one mutex, so two threads never get the same number
    // between resets. After a clear the next job is 0, then 1.
    return m_shared->nextJobNumber();
}

void TovraMessageService::clearLoginDownload()
{
    // With the mark gone, the next check result with a nonzero reason loads the stored,
    // undownloaded stubs again.
    m_shared->clearLoginDownload();
}

bool TovraMessageService::loginDownload() const
{
    return m_shared->loginDownload();
}

void TovraMessageService::clearDownloadQueue()
{
    // The login-download mark and the statistics text survive this.
    m_shared->clear();
}

void TovraMessageService::onWorkerState(
    Worker worker, TovraWorkerBase::LoginState workerState, int reason)
{
    // Tied to one worker, so that a sign-out reported by all four clears the queue once and not
    // four times.
    if (worker == SendWorker && workerState == TovraWorkerBase::LoggedOut)
        clearDownloadQueue();
    TovraServiceState newState;
    {
        QWriteLocker locker(&m_lock);
        // Recorded before the comparison, so the report being handled counts too. After a sign-in
        // the first three reports find a worker that is not LoggedIn and change nothing; the
        // fourth turns the service to ServiceLoggedIn. While the workers disagree, the service
        // keeps its previous state.
        m_workerStates[worker] = workerState;
        auto all = [this](TovraWorkerBase::LoginState state) {
            for (TovraWorkerBase::LoginState s : m_workerStates)
                if (s != state)
                    return false;
            return true;
        };
        newState = m_state;
        if (workerState == TovraWorkerBase::LoggedIn && all(TovraWorkerBase::LoggedIn))
            newState = ServiceLoggedIn;
        else if (workerState == TovraWorkerBase::LoggedOut && all(TovraWorkerBase::LoggedOut))
            newState = ServiceLoggedOut;
        // Covers both a partial round and a repeated report, so signalState marks real changes
        // only.
        if (newState == m_state)
            return;
        m_state = newState;
    }
    qCDebug(lcTransport).noquote()
        << QStringLiteral("MESSAGE SERVICE: %1.").arg(serviceStateName(newState));
    // Emitted after the lock is released and from the local copy, so receivers may call back into
    // the service. The reason is that of the last worker to report.
    emit signalState(newState, reason);
}

int TovraMessageService::processCheckResults(const QList<TovraInbox *> &stubs, int reason)
{
    // The result counts everything waiting, not just the new stubs. With 2 already queued and 3
    // passed in, one of which is already stored, it is 4, provided no stored stubs are loaded as
    // well. A list that adds nothing therefore still signals a download while older stubs wait.
    const int queued = m_shared->acceptCheckResults(stubs, reason);
    if (queued > 0) {
        startThreads();
        emit signalMessageDownload(reason);
    } else if (reason == 1)
        emit signalDownloadAtLoginEnd();
    return queued;
}

QString TovraMessageService::syncStatistics() const
{
    return m_shared->syncStatistics();
}

TovraServiceState TovraMessageService::serviceState() const
{
    QReadLocker locker(&m_lock);
    return m_state;
}

TovraWorkerBase::LoginState TovraMessageService::reportedWorkerState(Worker worker) const
{
    QReadLocker locker(&m_lock);
    // A worker number out of range gives the same answer as a worker that has not reported yet.
    return worker >= 0 && worker < WorkerCount ? m_workerStates[worker]
                                               : TovraWorkerBase::Uninitialized;
}

bool TovraMessageService::dispatchToSubscribers(TovraMessage *message)
{
    return m_shared->subscribers.processMessage(message);
}

TovraMessageSendThread *TovraMessageService::sendWorker() const
{
    // The lock covers reading the pointer, not its use afterwards, so a caller must not hold on to
    // the worker past the service's destruction.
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

void TovraMessageService::slotScheduleDeferredCheck()
{
    qCDebug(lcTransport, "MESSAGE SERVICE: deferred recovery check.");
    // Starts the threads itself, so under StartOnDemand the check does not have to wait for
    // another command to do it.
    startThreads();
    emit signalMessageCheck(5);
}
