/*
 * Fetches the messages whose stubs wait on the shared queue and passes the results to the commit
 * worker. slotMessageDownloadRequest takes the stubs as one numbered job, validateJobSenders holds
 * it in m_validating while unknown senders are looked up, and postJobDownloads puts it in the
 * pending queue and posts one request per message. m_replies ties each running reply to its
 * context; slotMessageDownloadResponse takes it out again and either signals the context onwards
 * or aborts the whole job. slotLogin must come first, as it creates the network managers.
 */
#include "core/transport/TovraMessageDownloadThread.h"

#include "core/api/TovraDownloadJobContext.h"
#include "core/api/TovraHttpRequest.h"
#include "core/api/TovraMsgDownloadContext.h"
#include "core/api/TovraOnlineCheck.h"
#include "core/api/TovraUserValidation.h"
#include "core/model/TovraMessage.h"
#include "core/model/TovraUser.h"
#include "core/runtime/PowerFlags.h"
#include "core/runtime/TovraEndpoints.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/transport/TovraMessageService.h"
#include "core/transport/TovraTransportLog.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>

using TovraCore::TovraMessage;
using TovraCore::TovraUser;

// The commit thread is kept because jobs are created here but moved to that thread.
TovraMessageDownloadThread::TovraMessageDownloadThread(std::shared_ptr<TovraMessageShared> shared,
    const TovraMessageTimings &timings, QThread *commitThread)
    : TovraWorkerBase(QStringLiteral("tovraMessageDownloadThread"), HoldsSession)
    , m_shared(std::move(shared))
    , m_timings(timings)
    , m_commitThread(commitThread)
{ }

// Replies are settled before the managers, since a QNetworkAccessManager is the parent of its
// replies and takes them with it.
TovraMessageDownloadThread::~TovraMessageDownloadThread()
{
    releaseReplies();
    // Jobs still waiting for a validation never reached the pending queue: nobody else has them.
    for (TovraDownloadJobContext *job : qAsConst(m_validating))
        job->discard();
    m_validating.clear();
    releaseManagers();
    qCDebug(lcTransport, "MESSAGE DOWNLOAD: Worker Destroyed.");
}

// The managers are created before the state changes, so slotMessageDownloadRequest can use them
// without a null check once it has seen the login.
void TovraMessageDownloadThread::slotLogin()
{
    if (isLoggedIn())
        return;
    slotResetNetwork();
    setLoginState(LoggedIn, 1, "MESSAGE DOWNLOAD");
}

// Requests on the wire are not stopped here: their replies arrive while logged out, and
// slotMessageDownloadResponse then aborts their jobs.
void TovraMessageDownloadThread::slotLogout(int reason)
{
    if (!isLoggedIn())
        return;
    // Jobs already in the pending queue stay there: the commit worker's logout clears it.
    // Their validations still come back (and are deleted then); the jobs end here.
    for (TovraDownloadJobContext *job : qAsConst(m_validating)) {
        job->abort();
        job->discard();
    }
    m_validating.clear();
    m_shared->clear();
    setLoginState(LoggedOut, reason, "MESSAGE DOWNLOAD");
}

// Ends a context that will not reach the commit worker, and leaves its reply to the caller. The
// job is read before the context is deleted and told last, as it may go away once its final
// context is handled.
void TovraMessageDownloadThread::dropContext(TovraMsgDownloadContext *context)
{
    auto *job = qobject_cast<TovraDownloadJobContext *>(context->parentJob);
    context->pendingReply = nullptr;
    deleteOwnObject(context); // also from the destructor
    if (job)
        job->downloadContextHandled();
}

void TovraMessageDownloadThread::releaseReplies()
{
    for (auto it = m_replies.begin(); it != m_replies.end(); ++it) {
        QNetworkReply *reply = it.key();
        // Disconnected before the abort below, because abort makes the reply emit its signals.
        reply->disconnect(this);
        if (TovraMsgDownloadContext *context = it.value()) {
            if (context->httpRequest && context->httpRequest->parent() == reply)
                context->httpRequest = nullptr; // freed with the reply
            // Has to come before dropContext, after which the job may no longer exist.
            abortRecovery(qobject_cast<TovraDownloadJobContext *>(context->parentJob));
            dropContext(context);
        }
        if (reply->isRunning())
            reply->abort();
        reply->deleteLater();
    }
    m_replies.clear();
}

void TovraMessageDownloadThread::releaseManagers()
{
    for (QNetworkAccessManager *&manager : m_managers) {
        if (!manager)
            continue;
        manager->disconnect(this);
        manager->deleteLater();
        manager = nullptr;
    }
}

void TovraMessageDownloadThread::slotResetNetwork()
{
    // Downloads on the old managers end here: their jobs are aborted and come back with a check.
    releaseReplies();
    // Must follow releaseReplies, which still works on replies that belong to the old managers.
    releaseManagers();
    for (QNetworkAccessManager *&manager : m_managers) {
        manager = new QNetworkAccessManager(this);
        connect(manager, &QNetworkAccessManager::sslErrors, this,
            &TovraMessageDownloadThread::slotSslErrors);
        // Queued, so the response slot runs from the event loop and not inside the manager's own
        // signal; on an error that slot replaces the managers.
        connect(manager, &QNetworkAccessManager::finished, this,
            &TovraMessageDownloadThread::slotMessageDownloadResponse, Qt::QueuedConnection);
    }
    m_request.setUrl(QUrl(endpointUrl(TovraEndpoint::DownloadMessage)));
}

void TovraMessageDownloadThread::slotMessageDownloadRequest(int appContext)
{
    const bool online = tovraNetworkIsOnline(m_configManager, this);
    // Offline, the stubs stay on the shared queue because nothing has been taken yet. A later
    // check is scheduled unless the host is asleep.
    if (!online) {
        if (!systemSleeping.load()) {
            QTimer::singleShot(m_timings.deferredCheckMs, this, [this] {
                qCDebug(lcTransport, "MESSAGE DOWNLOAD: deferred recovery check.");
                emit checkRequested(5);
            });
        }
        emit networkStatusChanged(false);
        return;
    }
    if (!isLoggedIn() || m_shared->size() == 0)
        return;
    if (systemSleeping.load()) {
        qCDebug(lcTransport, "MESSAGE DOWNLOAD: skipped while the host goes to sleep.");
        return;
    }
    const QString base = apiBaseUrl();
    // Opens the connections ahead of the requests, so the TLS handshakes can already run while the
    // job is prepared and its senders are validated.
    for (QNetworkAccessManager *manager : m_managers)
        manager->connectToHostEncrypted(serverHostFromBaseUrl(base),
            quint16(serverPortFromBaseUrl(base)), QSslConfiguration::defaultConfiguration());
    const int number = m_shared->nextJobNumber();
    bool loginDownload = false;
    const QList<TovraMessage *> messages = m_shared->take(&loginDownload);
    if (messages.isEmpty())
        return;
    auto *job = new TovraDownloadJobContext(number, messages);
    job->syncReason = appContext;
    // Remembers that these stubs belong to the login download, so that the end of the job,
    // finished or aborted, clears that mark on the shared state.
    job->recovery = loginDownload;
    // The commit worker ends the job: it is deleted there.
    job->moveToThread(m_commitThread);
    // When this returns true, posting is left to slotCheckJobComplete.
    if (!validateJobSenders(job))
        postJobDownloads(job);
}

// Returns true if the job has to wait for a validation. Only messages without a known sender app
// matter, and each user is asked for once: five such messages from two users give one request for
// two users.
bool TovraMessageDownloadThread::validateJobSenders(TovraDownloadJobContext *job)
{
    QList<TovraUser *> users;
    QSet<TovraUser *> seen;
    for (TovraMessage *message : job->messages()) {
        if (message->getSenderApp())
            continue;
        TovraUser *user = message->getSenderUser();
        if (!user || user->getUserName().isEmpty() || seen.contains(user))
            continue; // goes on without validation
        seen.insert(user);
        users.append(user);
    }
    if (users.isEmpty())
        return false;
    auto *validation = new TovraUserValidateUpdate(users, true, true, true, 0);
    // Kept on the application's thread, whose loop outlasts this worker: a validation still
    // running when the worker goes deletes itself there once its run has ended.
    if (QCoreApplication *app = QCoreApplication::instance())
        validation->moveToThread(app->thread());
    validation->handOverWhenDestroyed(this);
    connect(validation, &TovraUserValidateUpdate::signalRequestCompleted, this,
        &TovraMessageDownloadThread::slotCheckJobComplete);
    // Registered before the request is posted, so a completion finds its job however soon it
    // comes.
    m_validating.insert(validation, job);
    if (!runtimePostRequest(validation, false, 0)) {
        // Nobody runs validations: download with the senders that are known.
        m_validating.remove(validation);
        delete validation;
        return false;
    }
    return true;
}

// Continues the job whether or not the validation succeeded; after a failure the messages are
// downloaded with the senders as they are.
void TovraMessageDownloadThread::slotCheckJobComplete(TovraUserValidateUpdate *context)
{
    if (!context)
        return;
    TovraDownloadJobContext *job = m_validating.take(context);
    context->keepOwnership();
    context->deleteLater();
    if (!job)
        return; // its job went with a logout
    if (!context->succeeded()) {
        qCDebug(lcTransport, "MESSAGE DOWNLOAD: sender validation failed.");
    } else {
        for (TovraMessage *message : job->messages())
            message->refreshSenderApp();
    }
    postJobDownloads(job);
}

// Puts the job in the pending queue and posts its downloads. The queue is entered only here, after
// validation, which is why logout and the destructor can discard the jobs in m_validating
// themselves.
void TovraMessageDownloadThread::postJobDownloads(TovraDownloadJobContext *job)
{
    if (!isLoggedIn()) {
        job->abort();
        job->discard();
        return;
    }
    // Held while its downloads are posted: a discard of the pending queue meanwhile cannot
    // delete it under this loop.
    job->addDownloadContext();
    TovraDownloadJobContext::enqueuePending(job);
    int next = 0;
    const QList<TovraMessage *> messages = job->messages();
    for (int i = 0; i < messages.size(); ++i) {
        if (job->aborted)
            break;
        auto *context = new TovraMsgDownloadContext(messages.at(i), job, i, job->syncReason);
        // Counted before anything can fail, since dropContext reports the context as handled.
        job->addDownloadContext();
        m_request.setOriginatingObject(context);
        if (!context->makeRequest() || !context->httpRequest) {
            // This message is not requested; its job is discarded later by the commit worker.
            dropContext(context);
            continue;
        }
        TovraHttpRequest *body = context->httpRequest;
        m_request.setUrl(body->requestUrl);
        m_request.setSslConfiguration(QSslConfiguration::defaultConfiguration());
        // Requests go round the managers in turn, because each QNetworkAccessManager limits its
        // parallel connections to a host. With three managers, requests 0, 1, 2 and 3 would go to
        // managers 0, 1, 2 and 0; a message that yields no request does not use up a turn.
        QNetworkReply *reply = m_managers[next]->post(m_request, body);
        next = (next + 1) % kManagerCount;
        m_replies.insert(reply, context);
        connect(reply, &QNetworkReply::encrypted, this, [this, reply] { checkPins(reply); });
        context->setReply(reply);
        context->adoptHttpRequest();
    }
    // Gives back the extra hold taken before the loop. For three messages addDownloadContext runs
    // four times: once for each context and once for this.
    job->downloadContextHandled();
}

void TovraMessageDownloadThread::checkPins(QNetworkReply *reply)
{
    // A reply already taken out or given up has no download left to check.
    if (!m_replies.contains(reply))
        return;
    keepPinnedReply(reply, "MESSAGE DOWNLOAD: certificate pin check failed, download aborted.");
}

void TovraMessageDownloadThread::slotSslErrors(QNetworkReply *reply, const QList<QSslError> &errors)
{
    applyReplySslPolicy(reply, errors, "MESSAGE DOWNLOAD: SSL errors ");
}

// Despite its name this aborts any job, and for a recovery job it also clears the shared
// login-download mark. Further failures in the same job find it aborted and change nothing.
void TovraMessageDownloadThread::abortRecovery(TovraDownloadJobContext *job)
{
    if (!job || job->aborted)
        return;
    job->abort();
    if (job->recovery)
        m_shared->clearLoginDownload();
}

// Each reply leaves m_replies here, and its context is then either dropped or handed on. One
// failed message aborts its whole job, so abortRecovery runs on each failure path, before
// dropContext can let the job go.
void TovraMessageDownloadThread::slotMessageDownloadResponse(QNetworkReply *reply)
{
    if (!reply) {
        qCDebug(lcTransport, "MESSAGE DOWNLOAD: Error, Invalid network reply.");
        return;
    }
    if (!m_replies.contains(reply)) {
        reply->deleteLater(); // given up by a network reset or a logout
        return;
    }
    TovraMsgDownloadContext *context = m_replies.take(reply);
    if (context && context->httpRequest && context->httpRequest->parent() == reply)
        context->httpRequest = nullptr; // goes with the reply
    if (!context) {
        reply->deleteLater();
        return;
    }
    auto *job = qobject_cast<TovraDownloadJobContext *>(context->parentJob);
    if (!isLoggedIn() || context->requestType != RequestMessageDownload) {
        abortRecovery(job);
        dropContext(context);
        reply->deleteLater();
        return;
    }
    const QNetworkReply::NetworkError error = reply->error();
    // A timeout or cancelled request ends the job but says nothing about the connection, so the
    // network status and the managers are left as they are.
    if (error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError) {
        qCDebug(lcTransport, "MESSAGE DOWNLOAD: request %d timed out.", context->requestId);
        abortRecovery(job);
        dropContext(context);
        reply->deleteLater();
        return;
    }
    if (error != QNetworkReply::NoError) {
        qCDebug(lcTransport, "MESSAGE DOWNLOAD: request %d failed, error %d.", context->requestId,
            int(error));
        emit networkStatusChanged(false);
        // Read before abortRecovery sets the flag. Only the first failure of a job that was still
        // active rebuilds the managers; otherwise late failures of the same job would reset the
        // network again and cut off newer downloads.
        const bool wasCancelled = !job || job->aborted;
        abortRecovery(job);
        dropContext(context);
        reply->deleteLater();
        if (!wasCancelled) {
            // New managers: the job's other requests are given up with the old ones.
            slotResetNetwork();
        }
        return;
    }
    context->readReply();
    reply->deleteLater();
    // Must come before the signal below: from then on the commit worker may already have deleted
    // the context.
    if (job)
        job->messageDownloaded(context->message);
    emit signalMessageCommit(context); // the commit worker owns it now
    emit networkStatusChanged(true);
}
