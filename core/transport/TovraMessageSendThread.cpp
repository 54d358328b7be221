#include "core/transport/TovraMessageSendThread.h"

#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraAPICodeStrings.h"
#include "core/api/TovraComposeCtx.h"
#include "core/api/TovraHttpRequest.h"
#include "core/api/TovraOnlineCheck.h"
#include "core/api/TovraSendContext.h"
#include "core/model/TovraApp.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraConvoMember.h"
#include "core/model/TovraMessage.h"
#include "core/model/TovraUser.h"
#include "core/runtime/PowerFlags.h"
#include "core/runtime/TovraEndpoints.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/store/TovraConvoList.h"
#include "core/transport/TovraTransportLog.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QThread>

#include <utility>

using TovraCore::TovraApp;
using TovraCore::TovraComposeCtx;
using TovraCore::TovraConvo;
using TovraCore::TovraMessage;
using TovraCore::TovraUser;

namespace {

// Send states of a TovraSendContext.
constexpr int kValidating = 1;
constexpr int kValidated = 2;
constexpr int kPosted = 3;
constexpr int kSent = 4;
constexpr int kFailed = 5;

// Message types the rules single out.
constexpr int kKeyVerification = 3000;
constexpr int kEditRoomMembers = 4002;
constexpr int kRecoveryRequest = 4006;
constexpr int kRecoveryResponse = 4007;

// Add-recipient results.
constexpr int kAdded = 1;
constexpr int kNoTrustedChain = -31;
constexpr int kKeyMismatch = -33;
constexpr int kKeyChanged = -34;
constexpr int kUnknownError = -2;

constexpr int kSuspendedAccount = 4; // validation API code

constexpr qint32 kDeviceTrusted = 2; // device status reset to 0 by the marks

bool isControlType(int type)
{
    return TovraMessage::messageClassForType(type) == TovraMessage::ClassControl;
}

QString userNameOf(TovraUser *user)
{
    return user ? user->getUserName() : QString();
}

} // namespace

TovraMessageSendThread::TovraMessageSendThread()
    : TovraWorkerBase(QStringLiteral("tovraMessageSendThread"), HoldsSession)
{ }

TovraMessageSendThread::~TovraMessageSendThread()
{
    // Sends handed over for deletion that were made on this thread (this worker's neighbours'
    // own sends) would be deleted by a deferred delete that this ending loop never runs: they
    // move to the application's thread first, before the validation run may delete them.
    QThread *ending = QThread::currentThread();
    QThread *application
        = QCoreApplication::instance() ? QCoreApplication::instance()->thread() : nullptr;
    for (TovraSendContext *context : qAsConst(m_handedOver)) {
        if (application && application != ending && context->thread() == ending)
            context->moveToThread(application);
    }
    // Runs on the worker thread as it ends: replies still on the wire die with the manager.
    const auto replies = m_replies.keys();
    for (QNetworkReply *reply : replies)
        releaseReply(reply);
    releaseManager();
    // A send accepted here and not ended (its validation still on the task service, its result
    // or, signed in, its post reply not yet read) would hear nothing more: it fails now, while
    // the service's destructor still waits for this thread. A post a sign-out let go stays
    // unended, as its reply would have left it.
    const QSet<TovraSendContext *> unended = m_inProgress;
    for (TovraSendContext *context : unended) {
        if (isLoggedIn() || context->sendState < kPosted)
            abandonSend(context);
    }
    // A send handed over for deletion that never ended here (its reply came after a sign-out)
    // has nobody else to delete it. One whose validation run this worker still waited for goes
    // with whichever of the run and this worker ends last: the run's end reaches this worker no
    // more. This thread's loop is gone, and the loop of the send's own thread may be too.
    for (TovraSendContext *context : qAsConst(m_handedOver)) {
        if (m_deleteWhenDone.contains(context) && !context->letGoDuringValidation())
            continue;
        if (context->thread() == QThread::currentThread())
            delete context; // this ending thread runs no deferred delete any more
        else
            context->deleteOnLiveThread();
    }
}

void TovraMessageSendThread::setEnvironment(EnvironmentMgr *environment)
{
    m_environment = environment;
}

bool TovraMessageSendThread::isOnline()
{
    return tovraNetworkIsOnline(m_configManager, this);
}

bool TovraMessageSendThread::requireTransitiveTrust() const
{
    EnvironmentMgr *environment = m_environment ? m_environment.data() : runtimeEnvironmentMgr();
    return environment && environment->requireTransitiveTrust();
}

// ---- Login, logout, network reset
// ----------------------------------------------------------------

void TovraMessageSendThread::slotLogin()
{
    if (isLoggedIn())
        return;
    slotResetNetwork();
    setLoginState(LoggedIn, 1, "MESSAGE SEND");
}

void TovraMessageSendThread::slotLogout(int reason)
{
    if (!isLoggedIn())
        return;
    m_requestCounter = 1;
    setLoginState(LoggedOut, reason, "MESSAGE SEND");
}

void TovraMessageSendThread::releaseReply(QNetworkReply *reply)
{
    const QPointer<TovraSendContext> context = m_replies.take(reply);
    reply->disconnect(this);
    if (context) {
        if (context->httpRequest && context->httpRequest->parent() == reply)
            context->httpRequest = nullptr; // freed with the reply
        if (context->pendingReply == reply)
            context->pendingReply = nullptr;
    }
    if (reply->isRunning())
        reply->abort();
    reply->deleteLater();
}

void TovraMessageSendThread::releaseManager()
{
    if (!m_manager)
        return;
    m_manager->disconnect(this);
    m_manager->deleteLater();
    m_manager = nullptr;
}

void TovraMessageSendThread::slotResetNetwork()
{
    // Every send in progress ends as failed: its post (if any) goes with the old manager.
    TovraSendContext::clearPendingSendRequests();
    const QSet<TovraSendContext *> ended = std::exchange(m_inProgress, {});
    const auto replies = m_replies.keys();
    for (QNetworkReply *reply : replies)
        releaseReply(reply);
    // Those handed over for deletion go now; one whose validation still runs is held by that run
    // and goes when the run reports. (Any other may already be gone with its sender.)
    for (TovraSendContext *context : ended) {
        if (m_handedOver.contains(context) && !m_deleteWhenDone.contains(context))
            release(context);
    }
    releaseManager();
    m_manager = new QNetworkAccessManager(this);
    connect(
        m_manager, &QNetworkAccessManager::sslErrors, this, &TovraMessageSendThread::slotSslErrors);
    connect(m_manager, &QNetworkAccessManager::finished, this,
        &TovraMessageSendThread::slotMessageSendPostResponse, Qt::QueuedConnection);
    m_request.setUrl(QUrl(endpointUrl(TovraEndpoint::PostMessage)));
}

// ---- Accepting a send
// ----------------------------------------------------------------------------

void TovraMessageSendThread::completeSend(TovraSendContext *context)
{
    m_inProgress.remove(context);
    // A send without an outgoing record stays on the pending list after its final state; taking
    // it off here keeps a later network reset from completing it a second time.
    TovraSendContext::removePendingSendRequest(context);
    // Read before the end is told: an owner that kept the send may delete it as soon as it hears.
    const bool handedOver = context->autoDelete;
    context->completeSend();
    // A send handed over for deletion goes once it ended, whatever way it ended.
    if (handedOver)
        release(context);
}

void TovraMessageSendThread::release(TovraSendContext *context)
{
    m_handedOver.remove(context);
    context->deleteOnLiveThread();
}

void TovraMessageSendThread::abandonSend(TovraSendContext *context)
{
    qCDebug(lcTransport, "MESSAGE SEND: send ended unfinished, the worker stops.");
    if (!context->isValidating()) {
        failSend(context, tr("Send failed, the message service stopped."));
        return;
    }
    // Its validation run still uses the send: only the end is told, as a network reset does, and
    // the run lets go of it (a send handed over for deletion stays with the run).
    m_inProgress.remove(context);
    TovraSendContext::removePendingSendRequest(context);
    context->setSendState(kFailed, false);
    context->completeSend();
}

void TovraMessageSendThread::failSend(TovraSendContext *context, const QString &text)
{
    context->setSendState(kFailed, true);
    context->status = -1;
    context->errorText = text;
    completeSend(context);
}

void TovraMessageSendThread::slotMessageSendRequest(TovraSendContext *context)
{
    if (!context)
        return;
    const bool online = isOnline();
    if (isLoggedIn() && online) {
        if (systemSleeping.load()) {
            qCDebug(lcTransport, "MESSAGE SEND: preemption of message send because of host sleep.");
            failSend(context, tr("Preemption of message send because of host sleep."));
            return;
        }
        context->requestId = m_requestCounter++;
        m_inProgress.insert(context);
        TovraSendContext::addPendingSendRequest(context);
        connect(context, &TovraUserValidateUpdate::signalRequestCompleted, this,
            &TovraMessageSendThread::slotMessageSendValidationResponse, Qt::UniqueConnection);
        context->setSendState(kValidating, true);
        // The validation run must not delete the send, and posting it overwrites the send's own
        // deletion flag: kept here until the validation has ended.
        if (context->autoDelete) {
            context->handedOver = true;
            m_handedOver.insert(context);
            m_deleteWhenDone.insert(context);
        }
        if (!runtimePostRequest(context, false, 0)) {
            // Nobody runs the validation: the send cannot go on.
            disconnect(context, &TovraUserValidateUpdate::signalRequestCompleted, this,
                &TovraMessageSendThread::slotMessageSendValidationResponse);
            context->autoDelete = m_deleteWhenDone.remove(context) || context->autoDelete;
            failSend(context, tr("Validation service failed"));
        }
        return;
    }
    if (!online) {
        qCDebug(lcTransport, "MESSAGE SEND: Could not complete request. No Network Connectivity.");
        failSend(context, tr("Could not complete request. No Network Connectivity."));
        emit signalNetworkStatus(false);
        return;
    }
    qCDebug(lcTransport, "MESSAGE SEND: Critical Error, send called but service not logged in!");
    failSend(context, tr("Send failed, service not yet logged in."));
}

// ---- The validation result
// -----------------------------------------------------------------------

void TovraMessageSendThread::resetChangedKey(TovraSendContext *context, TovraUser *user)
{
    TovraConvo *convo = context->convo;
    if (!convo || !user)
        return;
    if (convo->convoType == TovraConvo::OneToOne) {
        convo->setKeyVerState(0);
        user->resetVerification();
        user->clearAppsVerified(); // every device status 0, user saved
        return;
    }
    if (!convo->masterOfRoom)
        return;
    const QByteArray currentKey = user->signingKey();
    // A member record that admitted the user under another key no longer vouches for it.
    auto heldKeyDiffers = [&](const TovraConvo *room) {
        const TovraCore::TovraConvoMember *record = room->findConvoUser(user);
        return record && !record->userSigningKey().isEmpty()
            && record->userSigningKey() != currentKey;
    };
    if (!heldKeyDiffers(convo))
        return;
    user->resetVerification();
    const QList<TovraDBObject *> items = TovraConvo::getConvoList()->getItems(true);
    for (TovraDBObject *item : items) {
        auto *room = dynamic_cast<TovraConvo *>(item);
        if (!room || room->convoType != TovraConvo::Room || !room->masterOfRoom)
            continue;
        if (!room->hasUser(user) || !heldKeyDiffers(room))
            continue;
        room->clearMemberSigningKey(user);
        room->saveMemberRecords(false);
    }
}

void TovraMessageSendThread::slotMessageSendValidationResponse(
    TovraUserValidateUpdate *validationContext)
{
    auto *context = qobject_cast<TovraSendContext *>(validationContext);
    if (!context)
        return;
    disconnect(context, &TovraUserValidateUpdate::signalRequestCompleted, this,
        &TovraMessageSendThread::slotMessageSendValidationResponse);
    // The run read its own flag before it reported: the send's may come back now.
    if (m_deleteWhenDone.remove(context))
        context->autoDelete = true;
    if (!m_inProgress.contains(context) || context->isSendCompleted()) {
        // Ended while the validation ran: by a network reset, or by its run that the task
        // service gave up on (sign-out, its own reset). Only the deletion may be left to do.
        qCDebug(lcTransport, "MESSAGE SEND: validation of an ended send ignored.");
        m_inProgress.remove(context);
        TovraSendContext::removePendingSendRequest(context);
        if (context->autoDelete)
            release(context);
        return;
    }
    context->errorText.clear();
    context->failureCount = 0;

    if (context->apiStatus != 0 || context->status != TOVRA_STATUS_OK) {
        qCDebug(lcTransport, "MESSAGE SEND: User Validation Failure.");
        context->addError(context->apiStatus, tr("Validation service failed"), nullptr);
        if (context->apiStatus == kSuspendedAccount)
            emit signalSuspendedAccount(false);
        context->setSendState(kFailed, true);
        completeSend(context);
        return;
    }

    const bool transitiveTrust = requireTransitiveTrust();
    const int type = context->messageType;
    const bool control = isControlType(type);
    TovraConvo *convo = context->convo;
    const qint32 convoType = convo ? convo->convoType : TovraConvo::OneToOne;
    TovraComposeCtx *compose = context->compose.get();

    for (const auto &result : qAsConst(context->results)) {
        TovraUser *user = result->user;
        const QString name = userNameOf(user);

        // a. Device marks.
        if (user
            && (type == kKeyVerification || type == kRecoveryRequest || type == kRecoveryResponse
                || !transitiveTrust)) {
            for (TovraApp *app : qAsConst(user->apps)) {
                if (app->verified == kDeviceTrusted) {
                    app->verified = 0;
                    app->dirty = true;
                    app->Save();
                }
            }
        }

        // b. The server refused the user.
        if (result->code != 0) {
            const QString text = TovraAPICodeStrings::codeText(result->code, name);
            ++context->failureCount;
            context->errorText = QStringLiteral("\n") + text;
            context->addError(result->code, text, user);
            continue;
        }

        // c. Rooms under transitive trust address verified members only.
        if (convo && convoType == TovraConvo::Room && transitiveTrust
            && (type == kEditRoomMembers || !control) && !convo->isMemberKeyKnown(user)) {
            qCDebug(lcTransport).noquote()
                << QStringLiteral("MESSAGE SEND: Member Verify Failure, %1").arg(name);
            if (convo->clearMemberSigningKey(user))
                convo->saveMemberRecords(false);
            qCDebug(lcTransport, "MESSAGE SEND: skipping user");
            continue;
        }

        // d. Add the user with the devices this validation listed for it (the devices known
        // from earlier may have left, or their handed-out keys been used).
        const QList<TovraApp *> apps = !user ? QList<TovraApp *>()
            : context->sendTargets.isEmpty() ? user->validatedAppsCopy()
                                             : context->appsForUser(user);
        if (apps.isEmpty())
            qCDebug(lcTransport, "ERROR: Validator apps length is 0!");
        const int added = compose ? compose->addRecipient(user, apps) : -1;
        if (added == kAdded)
            continue;

        // e. The composition refused the user.
        ++context->failureCount;
        qCDebug(lcTransport).noquote()
            << QStringLiteral("MESSAGE SEND: %1: TovraComposeCtx::addRecipient() returned %2")
                   .arg(name)
                   .arg(added);
        if (added == kKeyChanged || added == kKeyMismatch || added == kNoTrustedChain) {
            if (added == kKeyChanged && type != kKeyVerification && type != kRecoveryResponse)
                resetChangedKey(context, user);
            const QString text = TovraAPICodeStrings::codeText(added, name);
            context->addError(added, text, user);
            context->errorText = QStringLiteral("\n") + text;
            int abortStatus = 0;
            if (convoType == TovraConvo::OneToOne && type != kKeyVerification) {
                qCDebug(lcTransport,
                    "MESSAGE SEND: (1-TO-1) Unable to send message to "
                    "participant, aborting send.");
                abortStatus = added;
            } else if ((convoType == TovraConvo::Room || convoType == TovraConvo::Group)
                && added == kKeyMismatch && type != kRecoveryRequest) {
                qCDebug(lcTransport,
                    "MESSAGE SEND: (ROOM) Unable to send message to one or "
                    "more recipients, aborting send.");
                abortStatus = kKeyMismatch;
            }
            if (abortStatus != 0) {
                context->status = abortStatus;
                context->setSendState(kFailed, true);
                completeSend(context);
                return;
            }
            continue;
        }
        const QString text
            = TovraAPICodeStrings::codeText(kUnknownError, tr("uploading your message"));
        qCDebug(lcTransport).noquote() << QStringLiteral("MESSAGE SEND: Failed, %1").arg(text);
        context->errorText = QStringLiteral("\n") + text;
        context->addError(kUnknownError, text, user);
    }

    if ((compose && !compose->recipients().isEmpty()) || control) {
        context->setSendState(kValidated, true);
        context->status = 1;
        postSend(context);
        return;
    }
    // Nobody to send to: done when the group or room has no members at all, failed otherwise.
    TovraConvo *composeConvo = compose ? compose->convo() : nullptr;
    const bool nothingToSend = composeConvo && composeConvo->convoType != TovraConvo::OneToOne
        && composeConvo->users().isEmpty();
    if (!nothingToSend)
        context->status = -1; // a failed send never reports success
    context->setSendState(nothingToSend ? kSent : kFailed, true);
    completeSend(context);
}

// ---- The post
// ------------------------------------------------------------------------------------

void TovraMessageSendThread::postSend(TovraSendContext *context)
{
    const QString typeName = context->typeName();
    const bool online = isOnline();
    if (isLoggedIn() && online) {
        if (systemSleeping.load()) {
            qCDebug(lcTransport).noquote()
                << typeName + QStringLiteral(": preemption of message send because of host sleep.");
            failSend(context, tr("Preemption of message send because of host sleep."));
            return;
        }
        TovraComposeCtx *compose = context->compose.get();
        if (isControlType(context->messageType) && (!compose || compose->recipients().isEmpty())) {
            qCDebug(lcTransport).noquote() << typeName
                    + QStringLiteral(": send succeeded, although sending to no other recipients.");
            context->setSendState(kSent, true);
            completeSend(context);
            return;
        }
        m_request.setOriginatingObject(context);
        if (!context->makeRequest() || !context->httpRequest) {
            qCDebug(lcTransport).noquote()
                << typeName + QStringLiteral(": Could not create http request (MESSAGE SEND).");
            failSend(context, tr("Could not create http request (MESSAGE SEND)."));
            return;
        }
        TovraHttpRequest *body = context->httpRequest;
        m_request.setUrl(body->requestUrl);
        // The pins may have changed since the last post: take the current default each time.
        m_request.setSslConfiguration(QSslConfiguration::defaultConfiguration());
        QNetworkReply *reply = m_manager->post(m_request, body);
        m_replies.insert(reply, context);
        connect(reply, &QNetworkReply::encrypted, this, [this, reply] { checkPins(reply); });
        context->setSendState(kPosted, true);
        context->setReply(reply);
        context->adoptHttpRequest();
        return;
    }
    if (!online) {
        qCDebug(lcTransport).noquote()
            << typeName + QStringLiteral(": could not complete request. No Network Connectivity.");
        failSend(context, tr("Could not complete request. No Network Connectivity."));
        emit signalNetworkStatus(false);
        return;
    }
    qCDebug(lcTransport, "MESSAGE SEND: Critical Error, send called but service not logged in!");
    failSend(context, tr("Send failed, service not yet logged in."));
}

void TovraMessageSendThread::checkPins(QNetworkReply *reply)
{
    if (!m_replies.contains(reply))
        return;
    keepPinnedReply(reply, "MESSAGE SEND: certificate pin check failed, post aborted.");
}

void TovraMessageSendThread::slotSslErrors(QNetworkReply *reply, const QList<QSslError> &errors)
{
    applyReplySslPolicy(reply, errors, "MESSAGE SEND: SSL errors ");
}

void TovraMessageSendThread::handlePostResult(TovraSendContext *context)
{
    // processResponse ends the send (and may delete it): only the pointer is used afterwards, so
    // that no reset completes it again.
    context->processResponse();
    m_inProgress.remove(context);
    TovraSendContext::removePendingSendRequest(context);
}

void TovraMessageSendThread::slotMessageSendPostResponse(QNetworkReply *reply)
{
    if (!reply) {
        qCDebug(lcTransport, "MESSAGE SEND: Error, Invalid network reply.");
        return;
    }
    if (!isLoggedIn()) {
        qCDebug(lcTransport, "MESSAGE SEND: Error, already logged off.");
        releaseReply(reply);
        return;
    }
    if (!m_replies.contains(reply)) {
        // Its send was ended by a network reset.
        reply->deleteLater();
        return;
    }
    const QPointer<TovraSendContext> context = m_replies.value(reply);
    if (!context) {
        qCDebug(lcTransport,
            "MESSAGE SEND: Error, No request context assigned to network request/reply");
        releaseReply(reply);
        return;
    }
    if (context->requestType != RequestMessageSend) {
        releaseReply(reply);
        return;
    }
    const QNetworkReply::NetworkError error = reply->error();
    if (error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError) {
        qCDebug(lcTransport).noquote()
            << QStringLiteral("MESSAGE SEND: Timeout for send request(%1)").arg(context->requestId);
        releaseReply(reply);
        failSend(context, tr("Failure, network timeout error."));
        return;
    }
    if (error != QNetworkReply::NoError) {
        qCDebug(lcTransport).noquote()
            << QStringLiteral("MESSAGE SEND: Error for request(%1), ERROR=%2")
                   .arg(context->requestId)
                   .arg(int(error));
        releaseReply(reply);
        failSend(context, tr("Failure, network connectivity error."));
        emit signalNetworkStatus(false);
        return;
    }
    context->readReply();
    releaseReply(reply);
    // The post run ends in handlePostResult and deletes a send handed over for deletion by
    // itself, on the send's own thread: from then on the send may be gone at any moment.
    TovraSendContext *ending = context.data();
    if (ending->autoDelete)
        m_handedOver.remove(ending);
    handlePostResult(ending);
    emit signalNetworkStatus(true);
}
