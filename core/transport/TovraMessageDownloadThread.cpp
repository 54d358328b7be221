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
#include "core/transport/TovraWorkerSupport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QSslConfiguration>
#include <QThread>

using TovraCore::TovraMessage;
using TovraCore::TovraUser;

TovraMessageDownloadThread::TovraMessageDownloadThread(TovraMessageService *service)
    : m_service(service)
{
    setObjectName(QStringLiteral("tovraMessageDownloadThread"));
}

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

void TovraMessageDownloadThread::moveToWorkerThread(QThread *thread)
{
    moveWorkerToThread(this, thread);
}

TovraThreadState TovraMessageDownloadThread::loginState() const
{
    QReadLocker locker(&m_lock);
    return m_state;
}

void TovraMessageDownloadThread::slotLogin()
{
    QWriteLocker locker(&m_lock);
    if (m_state == ThreadLoggedIn)
        return;
    slotResetNetwork();
    m_state = ThreadLoggedIn;
    qCDebug(lcTransport).noquote()
        << QStringLiteral("MESSAGE DOWNLOAD: %1.").arg(tovraSessionStateText(m_state));
    m_service->updateState(TovraMessageService::DownloadWorker, m_state, 1);
}

void TovraMessageDownloadThread::slotLogout(int reason)
{
    QWriteLocker locker(&m_lock);
    if (m_state != ThreadLoggedIn)
        return;
    // Jobs already in the pending queue stay there: the commit worker's logout clears it.
    // Their validations still come back (and are deleted then); the jobs end here.
    for (TovraDownloadJobContext *job : qAsConst(m_validating)) {
        job->abort();
        job->discard();
    }
    m_validating.clear();
    m_service->clearDownloadQueue();
    m_state = ThreadLoggedOut;
    qCDebug(lcTransport).noquote()
        << QStringLiteral("MESSAGE DOWNLOAD: %1.").arg(tovraSessionStateText(m_state));
    m_service->updateState(TovraMessageService::DownloadWorker, m_state, reason);
}

void TovraMessageDownloadThread::dropContext(TovraMsgDownloadContext *context)
{
    auto *job = qobject_cast<TovraDownloadJobContext *>(context->parentJob);
    context->pendingReply = nullptr;
    context->deleteLater();
    if (job)
        job->downloadContextHandled();
}

void TovraMessageDownloadThread::releaseReplies()
{
    for (auto it = m_replies.begin(); it != m_replies.end(); ++it) {
        QNetworkReply *reply = it.key();
        reply->disconnect(this);
        if (TovraMsgDownloadContext *context = it.value()) {
            if (context->httpRequest && context->httpRequest->parent() == reply)
                context->httpRequest = nullptr; // freed with the reply
            if (auto *job = qobject_cast<TovraDownloadJobContext *>(context->parentJob)) {
                if (!job->aborted) {
                    job->abort();
                    if (job->recovery)
                        m_service->clearLoginDownload();
                }
            }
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
    releaseManagers();
    for (QNetworkAccessManager *&manager : m_managers) {
        manager = new QNetworkAccessManager(this);
        connect(manager, &QNetworkAccessManager::sslErrors, this,
            &TovraMessageDownloadThread::slotSslErrors);
        connect(manager, &QNetworkAccessManager::finished, this,
            &TovraMessageDownloadThread::slotMessageDownloadResponse, Qt::QueuedConnection);
    }
    m_request.setUrl(QUrl(endpointUrl(TovraEndpoint::DownloadMessage)));
}

void TovraMessageDownloadThread::slotMessageDownloadRequest(int appContext)
{
    QWriteLocker locker(&m_lock);
    const bool online = tovraNetworkIsOnline(m_configManager, this);
    if (!online) {
        if (!systemSleeping.load())
            m_service->scheduleDeferredCheck(this, m_service->timings().deferredCheckMs);
        emit m_service->signalNetworkStatus(false);
        return;
    }
    if (m_state != ThreadLoggedIn || m_service->downloadQueueSize() == 0)
        return;
    if (systemSleeping.load()) {
        qCDebug(lcTransport, "MESSAGE DOWNLOAD: skipped while the host goes to sleep.");
        return;
    }
    const QString base = apiBaseUrl();
    for (QNetworkAccessManager *manager : m_managers)
        manager->connectToHostEncrypted(serverHostFromBaseUrl(base),
            quint16(serverPortFromBaseUrl(base)), QSslConfiguration::defaultConfiguration());
    const int number = m_service->nextJobNumber();
    bool loginDownload = false;
    const QList<TovraMessage *> messages = m_service->takeDownloadQueue(&loginDownload);
    if (messages.isEmpty())
        return;
    auto *job = new TovraDownloadJobContext(number, messages);
    job->syncReason = appContext;
    job->recovery = loginDownload;
    // The commit worker ends the job: it is deleted there.
    job->moveToThread(m_service->commitThread());
    if (!validateJobSenders(job))
        postJobDownloads(job);
}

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
    connect(validation, &TovraUserValidateUpdate::signalRequestCompleted, this,
        &TovraMessageDownloadThread::slotCheckJobComplete);
    m_validating.insert(validation, job);
    if (!runtimePostRequest(validation, false, 0)) {
        // Nobody runs validations: download with the senders that are known.
        m_validating.remove(validation);
        delete validation;
        return false;
    }
    return true;
}

void TovraMessageDownloadThread::slotCheckJobComplete(TovraUserValidateUpdate *context)
{
    if (!context)
        return;
    TovraDownloadJobContext *job = m_validating.take(context);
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

void TovraMessageDownloadThread::postJobDownloads(TovraDownloadJobContext *job)
{
    QWriteLocker locker(&m_lock);
    if (m_state != ThreadLoggedIn) {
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
        QNetworkReply *reply = m_managers[next]->post(m_request, body);
        next = (next + 1) % kManagerCount;
        m_replies.insert(reply, context);
        connect(reply, &QNetworkReply::encrypted, this, [this, reply] { checkPins(reply); });
        context->setReply(reply);
        context->adoptHttpRequest();
    }
    job->downloadContextHandled();
}

void TovraMessageDownloadThread::checkPins(QNetworkReply *reply)
{
    if (!m_replies.contains(reply))
        return;
    keepPinnedReply(reply, "MESSAGE DOWNLOAD: certificate pin check failed, download aborted.");
}

void TovraMessageDownloadThread::slotSslErrors(QNetworkReply *reply, const QList<QSslError> &errors)
{
    applyReplySslPolicy(reply, errors, "MESSAGE DOWNLOAD: SSL errors ");
}

void TovraMessageDownloadThread::abortJob(TovraDownloadJobContext *job)
{
    if (!job || job->aborted)
        return;
    job->abort();
    if (job->recovery)
        m_service->clearLoginDownload();
}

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
    if (loginState() != ThreadLoggedIn || context->requestType != RequestMessageDownload) {
        abortJob(job);
        dropContext(context);
        reply->deleteLater();
        return;
    }
    const QNetworkReply::NetworkError error = reply->error();
    if (error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError) {
        qCDebug(lcTransport, "MESSAGE DOWNLOAD: request %d timed out.", context->requestId);
        abortJob(job);
        dropContext(context);
        reply->deleteLater();
        return;
    }
    if (error != QNetworkReply::NoError) {
        qCDebug(lcTransport, "MESSAGE DOWNLOAD: request %d failed, error %d.", context->requestId,
            int(error));
        emit m_service->signalNetworkStatus(false);
        const bool wasCancelled = !job || job->aborted;
        abortJob(job);
        dropContext(context);
        reply->deleteLater();
        if (!wasCancelled) {
            // New managers: the job's other requests are given up with the old ones.
            QWriteLocker locker(&m_lock);
            slotResetNetwork();
        }
        return;
    }
    context->readReply();
    reply->deleteLater();
    if (job)
        job->messageDownloaded(context->message);
    emit signalMessageCommit(context); // the commit worker owns it now
    emit m_service->signalNetworkStatus(true);
}
