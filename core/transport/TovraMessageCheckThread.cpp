/*
 * Asks the server whether new messages wait and signals when there is something to download. Login
 * builds the network manager, startCheck posts a request and files its reply in m_replies, and
 * slotMessageCheckResponse takes the reply out again and either repeats the check, defers one or
 * passes the results to m_shared. A reply missing from m_replies counts as given up, so a reply
 * must be filed there before its signals are handled. m_retryMark, shared by the failure paths,
 * keeps them from piling up deferred checks.
 */
#include "core/transport/TovraMessageCheckThread.h"

#include "core/api/TovraHttpRequest.h"
#include "core/api/TovraMsgCheckContext.h"
#include "core/api/TovraOnlineCheck.h"
#include "core/model/TovraInbox.h"
#include "core/runtime/PowerFlags.h"
#include "core/runtime/TovraEndpoints.h"
#include "core/transport/TovraMessageService.h"
#include "core/transport/TovraTransportLog.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTimer>

namespace {
constexpr int kReasonOnWake = 4;
} // namespace

TovraMessageCheckThread::TovraMessageCheckThread(
    std::shared_ptr<TovraMessageShared> shared, const TovraMessageTimings &timings)
    : TovraWorkerBase(QStringLiteral("tovraMessageCheckThread"), HoldsSession)
    , m_shared(std::move(shared))
    , m_timings(timings)
{ }

TovraMessageCheckThread::~TovraMessageCheckThread()
{
    releaseReplies();
    qCDebug(lcTransport, "MESSAGE CHECK: Worker Destroyed.");
}

void TovraMessageCheckThread::slotLogin()
{
    if (isLoggedIn())
        return;
    // Before the state changes, because startCheck uses m_manager without a null check as soon as
    // the worker is logged in.
    slotResetNetwork();
    setLoginState(LoggedIn, 1, "MESSAGE CHECK");
}

void TovraMessageCheckThread::slotLogout(int reason)
{
    if (!isLoggedIn())
        return;
    // Replies still out are not aborted here: slotMessageCheckResponse drops them while logged
    // out, and the network reset of the next login releases the rest.
    m_requestCounter = 0;
    m_totalQueued = 0;
    m_retryMark = false;
    m_shared->clear();
    setLoginState(LoggedOut, reason, "MESSAGE CHECK");
}

void TovraMessageCheckThread::releaseReplies()
{
    for (auto it = m_replies.begin(); it != m_replies.end(); ++it) {
        QNetworkReply *reply = it.key();
        // Disconnected before the abort below, so that a reply being given up no longer reaches
        // checkPins.
        reply->disconnect(this);
        if (TovraMsgCheckContext *context = it.value().context) {
            if (context->httpRequest && context->httpRequest->parent() == reply)
                context->httpRequest = nullptr; // freed with the reply
            context->pendingReply = nullptr;
            deleteOwnObject(context); // also from the destructor
        }
        if (reply->isRunning())
            reply->abort();
        reply->deleteLater();
    }
    m_replies.clear();
}

void TovraMessageCheckThread::slotResetNetwork()
{
    // Checks on the old manager are given up: a recovery check brings back what they would have.
    releaseReplies();
    if (m_manager) {
        m_manager->disconnect(this);
        m_manager->deleteLater();
    }
    m_manager = new QNetworkAccessManager(this);
    connect(m_manager, &QNetworkAccessManager::sslErrors, this,
        &TovraMessageCheckThread::slotSslErrors);
    // Queued because abort() can report finished at once: a direct call would take entries out of
    // m_replies while releaseReplies is still walking it. By the time the queued call runs, the
    // map is cleared and the slot just disposes of the reply.
    connect(m_manager, &QNetworkAccessManager::finished, this,
        &TovraMessageCheckThread::slotMessageCheckResponse, Qt::QueuedConnection);
    m_request.setUrl(QUrl(endpointUrl(TovraEndpoint::NewMessageCheck)));
}

void TovraMessageCheckThread::deferRecoveryCheck(bool always)
{
    // At most one deferred check per failure spell, except when asked for (waking up).
    if (always || (!systemSleeping.load() && !m_retryMark)) {
        QTimer::singleShot(m_timings.deferredCheckMs, this, [this] {
            qCDebug(lcTransport, "MESSAGE CHECK: deferred recovery check.");
            slotMessageCheckRequest(5);
        });
    }
    m_retryMark = true;
}

void TovraMessageCheckThread::slotMessageCheckRequest(int appContext)
{
    startCheck(appContext, false);
}

void TovraMessageCheckThread::startCheck(int reason, bool retry)
{
    const bool online = tovraNetworkIsOnline(m_configManager, this);
    if (isLoggedIn() && online) {
        if (systemSleeping.load()) {
            qCDebug(lcTransport, "MESSAGE CHECK: skipped while the host goes to sleep.");
            return;
        }
        const QString base = apiBaseUrl();
        // Opens the encrypted connection ahead of the post, so that the request can use it once it
        // is ready.
        m_manager->connectToHostEncrypted(serverHostFromBaseUrl(base),
            quint16(serverPortFromBaseUrl(base)), QSslConfiguration::defaultConfiguration());
        auto *context = new TovraMsgCheckContext(++m_requestCounter, reason);
        m_request.setOriginatingObject(context);
        if (!context->makeRequest() || !context->httpRequest) {
            // Without a check text there is nothing to ask; not retried.
            qCDebug(lcTransport, "MESSAGE CHECK: no check request could be made.");
            delete context;
            return;
        }
        TovraHttpRequest *body = context->httpRequest;
        m_request.setUrl(body->requestUrl);
        m_request.setSslConfiguration(QSslConfiguration::defaultConfiguration());
        // The body is read while it is being sent, so it must stay alive until the reply has
        // finished.
        QNetworkReply *reply = m_manager->post(m_request, body);
        // The retry flag travels with the reply, so that its failure can be told from that of a
        // first attempt.
        m_replies.insert(reply, { context, retry });
        connect(reply, &QNetworkReply::encrypted, this, [this, reply] { checkPins(reply); });
        context->setReply(reply);
        context->adoptHttpRequest();
        return;
    }
    // Reached whether logged in or not, as being offline is reported first. Only reason 4 gets a
    // deferred check regardless of the mark.
    if (!online) {
        qCDebug(lcTransport, "MESSAGE CHECK: No Network Connectivity.");
        deferRecoveryCheck(reason == kReasonOnWake);
        emit networkStatusChanged(false);
        return;
    }
    qCDebug(lcTransport, "MESSAGE CHECK: check requested while not logged in.");
}

void TovraMessageCheckThread::checkPins(QNetworkReply *reply)
{
    if (!m_replies.contains(reply))
        return;
    keepPinnedReply(reply, "MESSAGE CHECK: certificate pin check failed, check aborted.");
}

void TovraMessageCheckThread::slotSslErrors(QNetworkReply *reply, const QList<QSslError> &errors)
{
    applyReplySslPolicy(reply, errors, "MESSAGE CHECK: SSL errors ");
}

void TovraMessageCheckThread::slotMessageCheckResponse(QNetworkReply *reply)
{
    if (!reply)
        return;
    if (!m_replies.contains(reply)) {
        // Given up by a network reset or a logout.
        reply->deleteLater();
        return;
    }
    // Taken out first: the network error path below calls slotResetNetwork, which releases
    // whatever is still in the map, and this reply and its context are disposed of here.
    const Pending pending = m_replies.take(reply);
    TovraMsgCheckContext *context = pending.context;
    if (context && context->httpRequest && context->httpRequest->parent() == reply)
        context->httpRequest = nullptr; // goes with the reply
    if (!isLoggedIn() || !context || context->requestType != RequestMessageCheck) {
        if (context)
            context->deleteLater();
        reply->deleteLater();
        return;
    }
    const QNetworkReply::NetworkError error = reply->error();
    const int reason = context->syncReason;
    if (error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError) {
        context->pendingReply = nullptr;
        context->deleteLater();
        reply->deleteLater();
        // A check with reason 1 that times out is repeated once with reason 1; if that times out
        // too, the next attempt is the deferred one with reason 5, provided none was deferred in
        // this spell.
        if (!pending.retry) {
            qCDebug(lcTransport, "MESSAGE CHECK: timed out or cancelled, repeated at once.");
            startCheck(reason, true);
        } else {
            // The repetition failed as well: no hot loop, a recovery check later.
            qCDebug(lcTransport, "MESSAGE CHECK: repeated check failed, deferred.");
            deferRecoveryCheck(false);
        }
        return;
    }
    if (error != QNetworkReply::NoError) {
        qCDebug(lcTransport, "MESSAGE CHECK: network error %d.", int(error));
        context->pendingReply = nullptr;
        context->deleteLater();
        reply->deleteLater();
        emit networkStatusChanged(false);
        slotResetNetwork();
        // With the mark cleared, each network error sets a new timer unless the host is going to
        // sleep, so checks go on at intervals of deferredCheckMs while the errors last. Timeouts
        // leave the mark alone.
        m_retryMark = false; // this failure starts a spell of its own
        deferRecoveryCheck(false);
        return;
    }
    // Read before the reply is released and before handleCheckResult, which evaluates what was
    // read.
    context->readReply();
    reply->deleteLater();
    handleCheckResult(context);
    context->deleteLater();
    // Any reply that arrived without a network error ends the spell, even one whose content was
    // refused or reported a suspension.
    m_retryMark = false;
    emit networkStatusChanged(true);
}

void TovraMessageCheckThread::handleCheckResult(TovraMsgCheckContext *context)
{
    if (context->processResponse()) {
        const int reason = context->syncReason;
        // Three messages queued for reason 1 add 3 to the total and request a download; none
        // queued for reason 1 still signals the end of the login download, while none for another
        // reason signals nothing.
        const int queued = m_shared->acceptCheckResults(context->takeResults(), reason);
        m_totalQueued += queued;
        if (queued > 0)
            emit downloadRequested(reason);
        else if (reason == 1)
            emit downloadAtLoginEnd();
        return;
    }
    // idSuspended wins when both flags are set; with neither set, a failed response passes without
    // a signal.
    if (context->idSuspended)
        emit suspendedAccount(false);
    else if (context->accountSuspended)
        emit suspendedAccount(true);
}
