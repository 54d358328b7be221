/*
 * Runs request contexts and profile jobs on one worker thread. slotMakeRequest routes a posted
 * context to a local run, a host handler, the sign-in steps, a backup gate or postNetwork.
 * sendThrough starts the HTTP call and enters the reply in m_inFlight; the manager's queued
 * finished signal brings it back to slotTaskResponse, which lets the context process the answer or
 * aborts it. Whoever takes a reply out of m_inFlight must end its context. Sign-in has to come
 * first, because it makes the three access managers; logout, reset and destruction empty
 * m_inFlight before the managers go.
 */
#include "core/api/TovraTaskThread.h"

#include "core/api/TovraApiHost.h"
#include "core/api/TovraApiLog.h"
#include "core/api/TovraCertificatePins.h"
#include "core/api/TovraHttpRequest.h"
#include "core/api/TovraOnlineCheck.h"
#include "core/api/TovraProfileJobContext.h"
#include "core/api/TovraRequestContext.h"
#include "core/api/TovraRequestTypes.h"
#include "core/api/TovraServerKeys.h"
#include "core/api/TovraServiceState.h"
#include "core/api/TovraSocketRequestContext.h"
#include "core/model/TovraConvo.h"
#include "core/runtime/PowerFlags.h"
#include "core/runtime/TovraEndpoints.h"
#include "platform/tovracore/TovraCoreStatus.h"

#include <QDebug>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace {

// makeRequest succeeded and left something to send.
bool buildBody(TovraRequestContext *context)
{
    // A context with neither a JSON body nor an httpRequest counts as a failure even when
    // makeRequest returned true. sendThrough relies on this: it dereferences httpRequest whenever
    // hasJsonBody is false.
    return context->makeRequest() && (context->hasJsonBody || context->httpRequest);
}

QString notLoggedInText()
{
    return TovraTaskThread::tr("Task Service not logged in.");
}

} // namespace

TovraTaskThread::TovraTaskThread(std::shared_ptr<TovraTaskFlags> flags)
    : TovraWorkerBase(QStringLiteral("tovraTaskThread"), NoSessionHold)
    , m_flags(std::move(flags))
{ }

TovraTaskThread::~TovraTaskThread()
{
    // Runs on the worker thread as it finishes: whatever is still on the wire ends here. An
    // aborted context that asked to be deleted (auto-deleted, or given up by its owner) and lives
    // on another thread is deleted there, or by its end (deleteOnLiveThread), and is not touched
    // here after; one made on this thread would wait for this thread's loop, which is gone, and
    // is deleted now.
    QList<QPointer<TovraRequestContext>> own;
    // Collected before abortInFlight, which empties m_inFlight. The QPointers matter because
    // ending one context may delete it, or another in the list, before the second loop gets there.
    for (const QPointer<TovraRequestContext> &context : qAsConst(m_inFlight)) {
        if (context && context->thread() == QThread::currentThread())
            own.append(context);
    }
    abortInFlight(notLoggedInText());
    // A context that is neither auto-deleted nor released still belongs to its owner and is left
    // alone, finished or not.
    for (const QPointer<TovraRequestContext> &context : qAsConst(own)) {
        if (context && context->isFinished() && (context->autoDelete || context->isReleased()))
            delete context.data();
    }
    // The managers are children of this object, so they are destroyed with it even if no event
    // loop is left to carry out their deferred deletion.
    releaseManagers();
    qCDebug(lcApi, "TASK THREAD: Worker Destroyed.");
}

// Worker thread only, because m_configManager belongs to that thread.
bool TovraTaskThread::isOnline()
{
    return tovraNetworkIsOnline(m_configManager, this);
}

QNetworkAccessManager *TovraTaskThread::makeManager()
{
    auto *manager = new QNetworkAccessManager(this);
    // Direct, because Qt decides whether the handshake goes on as soon as this signal returns: an
    // error that is to be ignored must be ignored during the emission.
    connect(manager, &QNetworkAccessManager::sslErrors, this, &TovraTaskThread::slotSslErrors,
        Qt::DirectConnection);
    // Queued, so slotTaskResponse never runs inside sendThrough, reply->abort() or the manager's
    // own code. That lets it release the managers, and lets runProfileJob finish its loop before
    // the first answer is handled.
    connect(manager, &QNetworkAccessManager::finished, this, &TovraTaskThread::slotTaskResponse,
        Qt::QueuedConnection);
    return manager;
}

// Call abortInFlight first: replies are children of their manager and would go with it while their
// contexts still wait. The three pointers are set and cleared together, which is why testing
// m_managerA alone is enough elsewhere.
void TovraTaskThread::releaseManagers()
{
    for (QNetworkAccessManager **manager : { &m_managerA, &m_managerB, &m_managerC }) {
        if (*manager) {
            (*manager)->disconnect(this);
            (*manager)->deleteLater();
            *manager = nullptr;
        }
    }
}

// Costs every request on the wire, not just a failed one: with four out and one failing, the other
// three are ended here with the network error text. At sign-in it serves to make the first set of
// managers.
void TovraTaskThread::resetNetwork()
{
    // The replies of the old managers die with them; their contexts must still complete.
    abortInFlight(tr("Network Error Encountered."));
    releaseManagers();
    m_managerA = makeManager();
    m_managerB = makeManager();
    m_managerC = makeManager();
}

void TovraTaskThread::abortInFlight(const QString &reason)
{
    // The loop walks a copy and the member is cleared first. Ending a context calls into code that
    // may lead back here, and a finished signal caused by abort() below must find nothing in
    // m_inFlight, or the context would end twice.
    const auto pending = m_inFlight;
    m_inFlight.clear();
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        QNetworkReply *reply = it.key();
        reply->disconnect(this);
        reply->abort();
        // Read from the QPointer on each turn, so a context deleted while an earlier one was being
        // ended shows up as null and only its reply is released.
        TovraRequestContext *context = it.value().data();
        releaseReply(reply, context);
        if (context)
            abortRequest(context, reason, reply);
    }
}

// The body's parent tells who frees it: with the reply as parent it goes with the reply and the
// context's pointer is cleared here; with no parent it was never sent and abortRequest deletes it.
// Call this before abortRequest. The reply stays readable until control returns to the event loop,
// so callers may still ask it for its error.
void TovraTaskThread::releaseReply(QNetworkReply *reply, TovraRequestContext *context)
{
    m_strictPins.remove(reply);
    if (context) {
        if (context->httpRequest && context->httpRequest->parent() == reply)
            context->httpRequest = nullptr; // freed with the reply
        if (context->pendingReply == reply)
            context->pendingReply = nullptr;
    }
    reply->deleteLater();
}

// Sign-in and sign-out run on the worker thread like every request, so they need no lock against
// one; the new state reaches the service by queued signal, never by a call into it (the service
// may be waiting for this thread to finish).
void TovraTaskThread::slotLogin()
{
    // Set ahead of the signed-in check, so a repeated sign-in also holds conversation backups
    // back. They end unsent in convoBackupGate until the flag is set to false.
    m_flags->holdConvoBackup = true;
    if (isLoggedIn())
        return;
    // The managers are made before the new state is set, so a signed-in worker has them ready.
    resetNetwork();
    setLoginState(LoggedIn, 1, "TASK SERVICE");
}

void TovraTaskThread::slotLogout()
{
    if (!isLoggedIn())
        return;
    // Contexts on the wire end with the sign-out text before the managers go and before the state
    // changes. Setting the counter to 0 makes the first profile request of the next session number
    // 1.
    abortInFlight(notLoggedInText());
    releaseManagers();
    m_jobRequestCounter = 0;
    setLoginState(LoggedOut, 0, "TASK SERVICE");
}

void TovraTaskThread::slotMakeRequest(TovraRequestContext *context)
{
    if (!context)
        return;
    if (context->delayMs > 0) {
        // The timer moves to the context's thread; its slot posts the context again with delay 0.
        QTimer::singleShot(
            context->delayMs, context, &TovraRequestContext::slotProcessDeferredTask);
        return;
    }
    // Socket requests leave before the sign-in check and the pending reset, so they neither need
    // this worker's managers nor use up resetPending.
    if (context->isSocketRequest) {
        TovraApiHost *host = apiHost();
        if (host && host->openSocketSession(this, context))
            return;
        if (auto *socket = qobject_cast<TovraSocketRequestContext *>(context))
            // The socket lives on the context's own thread: open it there.
            QMetaObject::invokeMethod(
                socket, &TovraSocketRequestContext::slotOpenSession, Qt::QueuedConnection);
        else
            preempt(context, tr("Failure to create http request."));
        return;
    }
    // Taken and cleared in one step: a reset asked for while this one runs is not lost.
    if (isLoggedIn() && m_flags->resetPending.exchange(false)) {
        qCDebug(lcApi, "TASK SERVICE: resetting network communications.");
        resetNetwork();
    }
    // Local requests need a signed-in worker but no network, so neither isOnline nor the managers
    // are consulted.
    if (isLocalRequestType(context->requestType)) {
        if (!isLoggedIn()) {
            qCDebug(lcApi).noquote()
                << context->typeName()
                << QStringLiteral(": Could not complete request. Task Service not logged in.");
            preempt(context, notLoggedInText());
            return;
        }
        context->processLocal();
        return;
    }
    // The host is asked before the switch. When handleRequest returns true the context is taken
    // care of, and the sign-in steps and backup gates below are not applied to it.
    if (TovraApiHost *host = apiHost()) {
        if (host->handleRequest(this, context))
            return;
    }
    switch (context->requestType) {
    case RequestUserLogin:
        dispatchLogin(context);
        return;
    case RequestConvoBackup:
        convoBackupGate(context);
        return;
    case RequestContactBackup:
        contactBackupGate(context);
        return;
    default:
        postNetwork(context);
    }
}

// Only Init asks the context for its next step; the later phases already fix what to do. For
// example, Init with step Login (5) posts the request, and so does phase ChangePasswordLogin (4),
// while phase 3 enters the password registration without asking. A context without TovraLoginSteps
// is sent like an ordinary request.
void TovraTaskThread::dispatchLogin(TovraRequestContext *context)
{
    auto *steps = dynamic_cast<TovraLoginSteps *>(context);
    if (!steps) {
        postNetwork(context);
        return;
    }
    switch (steps->loginPhase()) {
    case TovraLoginPhase::Init:
        switch (steps->nextLoginStep()) {
        case TovraLoginStep::MigrateToNewApi:
            qCDebug(lcApi, "USER LOGIN (INIT): Posting migrate to 117 request.");
            steps->startMigrationRequest();
            return;
        case TovraLoginStep::ChangePasswordRegistration:
            qCDebug(lcApi, "USER LOGIN (INIT): Entering change password registration.");
            steps->enterChangePasswordRegistration();
            return;
        case TovraLoginStep::Login:
            qCDebug(lcApi, "USER LOGIN (INIT): Posting login request.");
            postNetwork(context);
            return;
        case TovraLoginStep::Error:
            break;
        }
        // Reached for Error and for a step value outside the enum, such as 1. The run ends through
        // finish() without an abort reason, so the context keeps whatever result it already holds.
        qCDebug(lcApi, "USER LOGIN (INIT): Entering error return.");
        context->finish();
        return;
    case TovraLoginPhase::ChangePasswordRegister:
        qCDebug(
            lcApi, "USER LOGIN (CHANGE PASSWORD REGISTER): Entering change password registration.");
        steps->enterChangePasswordRegistration();
        return;
    case TovraLoginPhase::ChangePasswordLogin:
        qCDebug(lcApi, "USER LOGIN (CHANGE PASSWORD LOGIN): Posting login request.");
        postNetwork(context);
        return;
    case TovraLoginPhase::Login:
        qCDebug(lcApi, "USER LOGIN (LOGIN): Posting login request.");
        postNetwork(context);
        return;
    }
    // A phase outside the table: the run still ends.
    preempt(context, tr("Failure to create http request."));
}

void TovraTaskThread::completeUnsent(TovraRequestContext *context)
{
    // finish() rather than abort(): a backup that was not needed or is held back is not reported
    // as an error from here.
    context->finish();
}

void TovraTaskThread::convoBackupGate(TovraRequestContext *context)
{
    // Three outcomes: not needed or held back ends unsent, no users to validate goes straight out,
    // otherwise a validation request runs first and the backup waits for its end.
    if (!TovraCore::TovraConvo::convoBackupNeeded.load() || m_flags->holdConvoBackup) {
        completeUnsent(context);
        return;
    }
    TovraApiHost *host = apiHost();
    const QList<TovraCore::TovraUser *> users
        = host ? host->usersNeedingValidation() : QList<TovraCore::TovraUser *>();
    if (users.isEmpty()) {
        postNetwork(context);
        return;
    }
    // host cannot be null here, since a missing host gives an empty user list and returns above.
    TovraRequestContext *validation = host->makeBackupValidation(users);
    if (!validation) {
        preempt(context, tr("Failure to create http request."));
        return;
    }
    // Runs where the validation ends, on this thread; the backup waits for it.
    const QPointer<TovraRequestContext> backup(context);
    // Connected before the validation is announced, so an immediate end is not missed. The backup
    // is held by QPointer because its owner may delete it during the wait;
    // slotConvoBackupValidation then receives null.
    connect(
        validation, &TovraRequestContext::requestFinished, this,
        [this, backup](
            TovraRequestContext *finished) { slotConvoBackupValidation(finished, backup.data()); },
        Qt::DirectConnection);
    emit signalConvoBackupValidation(validation);
}

void TovraTaskThread::slotConvoBackupValidation(
    TovraRequestContext *validation, TovraRequestContext *backup)
{
    if (!validation)
        return;
    validation->disconnect(this);
    const int api = validation->apiStatus;
    const int coreStatus = validation->status;
    const QString text = validation->errorText;
    // The validation is disposed of even when the backup has gone, so this comes before the check
    // on backup.
    validation->deleteLater();
    if (!backup)
        return;
    if (api != 0 || coreStatus != TOVRA_STATUS_OK) {
        // Either status can fail the validation. With api 0 and a failing core status, the backup
        // gets apiStatus -100 and that core status; with api 7 and TOVRA_STATUS_OK it gets
        // apiStatus 7 and keeps its own status.
        qCDebug(lcApi).noquote() << QStringLiteral("TASK SERVICE: convoBackupValidation error:")
                                 << text;
        // The backup ends with the validation's reason rather than waiting for ever.
        backup->apiStatus = api != 0 ? api : -100;
        if (coreStatus != TOVRA_STATUS_OK)
            backup->status = coreStatus;
        backup->errorText = text;
        abortRequest(backup, text, nullptr);
        return;
    }
    // postNetwork repeats its own checks, so a sign-out or lost connection during the validation
    // ends the backup there.
    postNetwork(backup);
}

void TovraTaskThread::contactBackupGate(TovraRequestContext *context)
{
    TovraApiHost *host = apiHost();
    // Without a host nothing counts as pending, and the backup ends unsent.
    if (host && host->contactBackupPending() && !m_flags->holdContactBackup)
        postNetwork(context);
    else
        completeUnsent(context);
}

void TovraTaskThread::slotMakeJob(TovraJobContext *job)
{
    auto *profileJob = qobject_cast<TovraProfileJobContext *>(job);
    // Other kinds of job are ignored here without being finished.
    if (!job || job->jobType != TovraJobContext::ProfileJob || !profileJob)
        return;
    runProfileJob(profileJob);
}

// Sends one request per user, spread over the three managers in turn: five users go out through A,
// B, C, A, B. The early exits each finish the job with their own reason, as no request would be
// left to end it.
void TovraTaskThread::runProfileJob(TovraProfileJobContext *job)
{
    const bool online = isOnline();
    if (!online) {
        qCDebug(
            lcApi, "GET USER PROFILES JOB: Could not complete request. No Network Connectivity.");
        job->finish(tr("No Network Connectivity."));
        return;
    }
    if (!isLoggedIn() || !m_managerA) {
        qCDebug(lcApi,
            "GET USER PROFILES JOB: Could not complete request. Task Service not logged in.");
        job->finish(notLoggedInText());
        return;
    }
    if (systemSleeping.load()) {
        job->finish(tr("Host Sleep"));
        return;
    }
    if (job->users().isEmpty()) {
        qCDebug(lcApi, "GET USER PROFILES JOB: No qualifying users to refresh, request competed.");
        job->finish(tr("No qualifying users to refresh."));
        return;
    }
    TovraApiHost *host = apiHost();
    QNetworkAccessManager *const managers[] = { m_managerA, m_managerB, m_managerC };
    int turn = 0;
    int sent = 0;
    for (TovraCore::TovraUser *user : job->users()) {
        TovraRequestContext *context = host ? host->makeProfileRequest(user, job) : nullptr;
        if (!context) {
            qCDebug(lcApi, "GET USER PROFILE: Could not allocate http request (USER PROFILE REQ).");
            continue;
        }
        // The number is taken before the body is built, so a user skipped for a failed body leaves
        // a gap: 1, 2, 4 when the third fails.
        context->requestId = ++m_jobRequestCounter;
        context->autoDelete = true;
        context->parentJob = job;
        if (!buildBody(context)) {
            qCDebug(lcApi, "GET USER PROFILE: Could not allocate http request (USER PROFILE REQ).");
            if (context->httpRequest && !context->httpRequest->parent())
                delete context->httpRequest;
            delete context;
            continue;
        }
        // Strict pins: skipPinning on the context does not exempt a profile request.
        sendThrough(managers[turn], context, true);
        turn = (turn + 1) % 3;
        ++sent;
    }
    // No answer can have been handled yet, because finished is queued to this thread, so itemCount
    // may still be corrected. With five items and two skipped it becomes 3; with none sent the job
    // must be finished here.
    if (sent == 0)
        job->finish(tr("Failure to create http request."));
    else if (sent < job->itemCount)
        job->itemCount = sent; // the skipped users never answer: the job ends with the last sent
}

// Each way out either sends the context or ends it with a reason. The checks run in a fixed order:
// preconditions, connection and sign-in, body, host sleep. Asking isOnline once keeps the reason
// consistent: online but signed out gives the sign-in text, offline gives the connectivity text
// even when also signed out.
void TovraTaskThread::postNetwork(TovraRequestContext *context)
{
    if (!context) {
        qCDebug(lcApi, "TovraTaskThread::postNetwork(): Request Context is invalid.");
        return;
    }
    if (!context->checkPreconditions()) {
        qCDebug(lcApi).noquote() << context->typeName()
                + QStringLiteral(": Failed request preconditions, ") + context->errorString();
        preempt(context, context->errorString());
        return;
    }
    const bool online = isOnline();
    if (isLoggedIn() && online && m_managerA) {
        if (!buildBody(context)) {
            qCDebug(lcApi).noquote()
                << context->typeName() + QStringLiteral(": Could not create http request.");
            preempt(context, tr("Failure to create http request."));
            return;
        }
        // The body already exists at this point; preempt leads to abortRequest, which deletes it
        // as it has no parent yet.
        if (systemSleeping.load()) {
            preempt(context, tr("Host Sleep"));
            return;
        }
        if (context->preconnect) {
            const QUrl base(apiBaseUrl());
            // Opened on m_managerA because the request itself goes through that manager. Port 443
            // is used only when the base URL names none; a URL with :8443 connects to 8443.
            m_managerA->connectToHostEncrypted(
                base.host(), quint16(base.port(443)), QSslConfiguration::defaultConfiguration());
        }
        sendThrough(m_managerA, context, false);
        return;
    }
    if (online) {
        qCDebug(lcApi).noquote() << context->typeName()
                + QStringLiteral(": Could not complete request. Task Service not logged in.");
        preempt(context, notLoggedInText());
        return;
    }
    qCDebug(lcApi).noquote() << context->typeName()
            + QStringLiteral(": Could not complete request. No Network Connectivity.");
    preempt(context, tr("No Network Connectivity."));
}

void TovraTaskThread::sendThrough(
    QNetworkAccessManager *manager, TovraRequestContext *context, bool strictPins)
{
    // The pins may have changed since the last request: take the current default each time.
    QNetworkReply *reply = nullptr;
    // May be null for a JSON request; only the branch without a JSON body dereferences it.
    TovraHttpRequest *body = context->httpRequest;
    if (!context->hasJsonBody) {
        // The two request objects are reused, so each field that differs between requests must be
        // set again on every send, or the previous request's value would go out. The time-out is
        // read here too, so a change applies from the next send and not to requests already on the
        // wire.
        m_multipartRequest.setOriginatingObject(context);
        m_multipartRequest.setUrl(body->requestUrl);
        m_multipartRequest.setSslConfiguration(QSslConfiguration::defaultConfiguration());
        m_multipartRequest.setTransferTimeout(m_flags->transferTimeoutMs);
        reply = body->isPost ? manager->post(m_multipartRequest, body)
                             : manager->get(m_multipartRequest);
    } else {
        m_jsonRequest.setOriginatingObject(context);
        m_jsonRequest.setUrl(context->jsonUrl);
        m_jsonRequest.setRawHeader(
            "Content-Type", QByteArray(TovraServerKeys::kJsonContentType.data()));
        m_jsonRequest.setSslConfiguration(QSslConfiguration::defaultConfiguration());
        m_jsonRequest.setTransferTimeout(m_flags->transferTimeoutMs);
        reply = manager->post(m_jsonRequest, context->jsonBody);
    }
    // Must be in place before control returns to the event loop: checkPins and slotTaskResponse
    // both ignore a reply they cannot find here.
    m_inFlight.insert(reply, context);
    if (strictPins)
        m_strictPins.insert(reply);
    // With this as the receiver, reply->disconnect(this) also drops the lambda, so it cannot run
    // for a reply that has been released.
    connect(reply, &QNetworkReply::encrypted, this, [this, reply] { checkPins(reply); });
    context->setReply(reply);
    context->adoptHttpRequest();
}

void TovraTaskThread::preempt(TovraRequestContext *context, const QString &reason)
{
    qCDebug(lcApi).noquote() << QStringLiteral(
        "TASK SERVICE (%1): Processing premption of Task Request(%2), %3")
                                    .arg(context->typeName())
                                    .arg(context->requestId)
                                    .arg(reason);
    // No reply is passed, because the request never reached the network.
    abortRequest(context, reason, nullptr);
}

// The reply serves the log line alone and may be null. If there was one, releaseReply must have
// run before, so that a body owned by the reply is no longer seen here.
void TovraTaskThread::abortRequest(
    TovraRequestContext *context, const QString &reason, QNetworkReply *reply)
{
    if (!context)
        return;
    if (reply) {
        qCDebug(lcApi).noquote() << QStringLiteral(
            "TASK SERVICE (%1): Processing abort of Task Request(%2), %3, ERROR = %4")
                                        .arg(context->typeName())
                                        .arg(context->requestId)
                                        .arg(reason)
                                        .arg(int(reply->error()));
    }
    // A body built but never handed to the network belongs to nobody else.
    if (context->httpRequest && !context->httpRequest->parent()) {
        delete context->httpRequest;
        context->httpRequest = nullptr;
    }
    context->abort(reason);
}

// Runs once the TLS handshake is done. A chain that fails the pins is let through only for a
// living context with skipPinning whose reply is not in m_strictPins; a profile request, or one
// whose context was deleted, is aborted.
void TovraTaskThread::checkPins(QNetworkReply *reply)
{
    const auto it = m_inFlight.constFind(reply);
    if (it == m_inFlight.cend())
        return;
    if (TovraCertificatePins::validateChain(reply->sslConfiguration().peerCertificateChain()))
        return;
    const TovraRequestContext *context = it.value().data();
    if (context && context->skipPinning && !m_strictPins.contains(reply))
        return;
    qCDebug(lcApi, "TASK SERVICE: certificate pin check failed, request aborted.");
    // slotTaskResponse later sees the cancel code and ends the context with the server time-out
    // text, without a network reset.
    reply->abort(); // finishes with OperationCanceledError
}

void TovraTaskThread::slotSslErrors(QNetworkReply *reply, const QList<QSslError> &errors)
{
    if (!reply)
        return;
    QString refusal;
    if (!TovraCertificatePins::ignoreTolerableErrors(reply, errors, &refusal))
        qCDebug(lcApi).noquote() << QStringLiteral("*** SSL ERRORS ") + refusal;
}

void TovraTaskThread::slotTaskResponse(QNetworkReply *reply)
{
    if (!reply) {
        qCDebug(lcApi, "TASK SERVICE: Error, Invalid network reply.");
        return;
    }
    // Only replies still on the wire are ours to touch; others were ended by a logout or reset.
    const auto it = m_inFlight.find(reply);
    if (it == m_inFlight.end())
        return;
    TovraRequestContext *context = it.value().data();
    // Taken out before anything else: the resetNetwork at the end aborts whatever is still listed
    // and would end this context a second time.
    m_inFlight.erase(it);
    reply->disconnect(this);
    if (!context) {
        reply->deleteLater();
        return;
    }
    if (!isLoggedIn()) {
        releaseReply(reply, context);
        abortRequest(context, notLoggedInText(), reply);
        return;
    }
    // Stays 0 when no HTTP response arrived, as toInt() on a missing attribute gives 0.
    context->httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    context->networkError = int(error);
    if (error == QNetworkReply::NoError) {
        // The reply is read before releaseReply, which clears the context's pendingReply.
        context->readReply();
        releaseReply(reply, context);
        context->processResponse();
        emit signalNetworkStatus(true);
        return;
    }
    // Qt reports an expired transfer time-out as a cancelled operation, the same code as the abort
    // in checkPins. Neither resets the network, so other requests carry on.
    if (error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError) {
        releaseReply(reply, context);
        abortRequest(context, tr("Server Timeout Encountered."), reply);
        return;
    }
    // Qt also turns HTTP error statuses into network errors. A 404 therefore sets httpStatus to
    // 404, has its body read, ends with the network error text, and then rebuilds the managers,
    // which ends the other requests on the wire.
    context->readReply();
    releaseReply(reply, context);
    abortRequest(context, tr("Network Error Encountered."), reply);
    resetNetwork();
    emit signalNetworkStatus(false);
}
