#include "core/api/TovraSendContext.h"

#include "core/api/TovraAPICodeStrings.h"
#include "core/api/TovraApiLog.h"
#include "core/api/TovraComposeCtx.h"
#include "core/api/TovraHttpRequest.h"
#include "core/api/TovraStatusStrings.h"
#include "core/model/TovraApp.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraConvoMember.h"
#include "core/model/TovraDecodeContext.h"
#include "core/model/TovraModelHost.h"
#include "core/model/TovraOutbox.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraEndpoints.h"
#include "core/store/TovraError.h"
#include "platform/tovracore/TovraCoreStatus.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>

using TovraCore::TovraApp;
using TovraCore::TovraComposeCtx;
using TovraCore::TovraConvo;
using TovraCore::TovraConvoMember;
using TovraCore::TovraMessage;
using TovraCore::TovraOutbox;
using TovraCore::TovraUser;

namespace {

constexpr int kTypeText = 1000;
constexpr int kTypeKeyVerification = 3000;
constexpr int kTypeFile = 6000;
constexpr int kRoomRecoveryRequest = 4006;

// The accepted sends. Touched by the send worker, by processResponse and by a context that dies
// while still listed. A network reset holds the lock while it fails the listed sends, so a send
// destroyed meanwhile on another thread waits in its destructor instead of being touched after;
// recursive, since a send may leave the list (or be deleted) from within its own completion.
QRecursiveMutex &pendingMutex()
{
    static QRecursiveMutex mutex;
    return mutex;
}

QList<TovraSendContext *> &pendingList()
{
    static QList<TovraSendContext *> list;
    return list;
}

bool convoTakesExpectedKeys(const TovraConvo *convo)
{
    return convo && (convo->convoType == TovraConvo::OneToOne || convo->masterOfRoom);
}

bool isSelf(const TovraUser *user, const TovraUser *self)
{
    return user && self && (user == self || (user->id != -1 && user->id == self->id));
}

} // namespace

TovraSendContext::TovraSendContext(int messageType_, TovraConvo *convo_, const QByteArray &body,
    const QList<TovraUser *> &recipients_)
    : TovraUserValidateUpdate({}, false, false, convoTakesExpectedKeys(convo_), 0)
    , messageType(messageType_)
    , convo(convo_)
    , recipients(recipients_)
{
    followUpTypes = { RequestMessageSend };
    openComposition(body);
}

TovraSendContext::TovraSendContext(int messageType_, TovraConvo *convo_, const QByteArray &body,
    const QList<TovraSendTarget> &targets)
    : TovraUserValidateUpdate({}, false, false, convoTakesExpectedKeys(convo_), 0)
    , messageType(messageType_)
    , convo(convo_)
    , sendTargets(targets)
{
    for (const TovraSendTarget &target : targets)
        recipients.append(target.user);
    followUpTypes = { RequestMessageSend };
    openComposition(body);
}

TovraSendContext::TovraSendContext(TovraMessage *message, const QList<TovraUser *> &recipients_)
    : TovraUserValidateUpdate({}, false, false, true, 0)
    , messageType(message ? message->type : 0)
    , convo(message ? message->convo : nullptr)
    , recipients(recipients_)
{
    followUpTypes = { RequestMessageSend };
    auto *outbox = dynamic_cast<TovraOutbox *>(message);
    if (!outbox || outbox->state == TovraMessage::Unsent || !convo) {
        // No composition: nothing of the message is touched, and the send fails at once.
        status = TOVRA_STATUS_VALIDATION;
        m_refusal = !outbox || !convo
            ? tr("This message cannot be sent again.")
            : tr("This message is still being sent and cannot be sent again yet.");
        errorText = m_refusal;
        return;
    }
    compose = std::make_unique<TovraComposeCtx>(messageType, convo);
    const qint32 msgClass = outbox->msgClass == TovraMessage::ClassUnsupported
        ? TovraMessage::messageClassForType(outbox->type)
        : outbox->msgClass;
    if (msgClass == TovraMessage::ClassText)
        compose->setData(TovraMessage::encodeTextBody(outbox->bodyText, convo));
    compose->setTTL(outbox->ttl);
    compose->setBOR(outbox->bor);
    compose->setOutbox(outbox);
    prepareRecipients();
}

TovraSendContext::~TovraSendContext()
{
    // A context that dies while listed must not be reached by a later network reset.
    removePendingSendRequest(this);
    dropExpectedKeys();
}

void TovraSendContext::openComposition(const QByteArray &body)
{
    if (!convo) {
        status = TOVRA_STATUS_VALIDATION;
        errorText = typeName() + QStringLiteral(": Problem setting the body for the message");
        return;
    }
    compose = std::make_unique<TovraComposeCtx>(messageType, convo);
    compose->setTTL(convo->destructTime);
    compose->setBOR(convo->bor);
    if (messageType == kTypeText || messageType == kTypeFile) {
        // The network's maxima: no expiry, or a longer one, becomes the maximum.
        const qint32 maxTTL = TovraModel::maxMessageTTL();
        const qint32 maxBOR = TovraModel::maxMessageBOR();
        if (maxTTL > 0 && (convo->destructTime < 1 || maxTTL < convo->destructTime))
            compose->setTTL(maxTTL);
        if (maxBOR > 0 && (convo->bor < 1 || maxBOR < convo->bor))
            compose->setBOR(maxBOR);
    }
    if (compose->setData(body) != TOVRA_STATUS_OK) {
        errorText = typeName() + QStringLiteral(": Problem setting the body for the message");
        status = compose->status();
        return;
    }
    compose->getOutbox(body);
    prepareRecipients();
}

void TovraSendContext::dropExpectedKeys()
{
    if (ownsExpectedKeys)
        qDeleteAll(expectedKeys);
    expectedKeys.clear();
    ownsExpectedKeys = false;
}

void TovraSendContext::prepareRecipients()
{
    if (!compose)
        return;
    TovraUser *self = TovraUser::getSelfUser();
    if (!recipients.isEmpty()) {
        users = recipients;
    } else {
        users = convo ? convo->users() : QList<TovraUser *>();
        // The sender's other devices get their copy too.
        bool selfListed = false;
        for (const TovraUser *user : qAsConst(users))
            selfListed = selfListed || isSelf(user, self);
        if (self && !selfListed)
            users.append(self);
    }
    dropExpectedKeys();
    if (messageType == kTypeKeyVerification) {
        validationFlag2 = true;
        return;
    }
    if (messageType == kRoomRecoveryRequest || !convo)
        return;
    if (convo->convoType == TovraConvo::Room) {
        // Only members admitted under a known key receive anything, checked against that key.
        QList<TovraUser *> kept;
        for (TovraUser *user : qAsConst(users)) {
            if (isSelf(user, self)) {
                kept.append(user);
                continue;
            }
            const TovraConvoMember *member = user ? convo->findConvoUser(user) : nullptr;
            if (!member || member->userSigningKey().isEmpty())
                continue;
            kept.append(user);
            expectedKeys.append(
                new TovraConvoMember(member->user, user->userId(), member->userSigningKey()));
        }
        users = kept;
        ownsExpectedKeys = true;
        return;
    }
    const QList<TovraUser *> members = convo->users();
    if (members.size() == 1 && members.first()) {
        int keyStatus = 0;
        const QByteArray key = TovraUser::signingKeyFromCore(members.first(), &keyStatus);
        if (!key.isEmpty()) {
            expectedKeys.append(
                new TovraConvoMember(members.first()->id, members.first()->userId(), key));
            ownsExpectedKeys = true;
        }
    }
}

bool TovraSendContext::checkPreconditions()
{
    if (!m_refusal.isEmpty()) {
        errorText = m_refusal;
        return false;
    }
    return TovraUserValidateUpdate::checkPreconditions();
}

bool TovraSendContext::makeRequest()
{
    if (requestType == RequestUserValidationUpdate)
        return TovraUserValidateUpdate::makeRequest();
    if (requestType != RequestMessageSend)
        return httpRequest != nullptr;
    // The post is a run of its own (the validation's has ended): it ends with the completion.
    if (isFinished())
        beginRun(nullptr);
    httpRequest = nullptr;
    if (!receipt && compose)
        receipt.reset(compose->getReceipt(TovraModel::appClockNow(), expectedKeys));
    if (!receipt || !compose || compose->hasStatus()) {
        qCDebug(lcApi).noquote() << typeName()
                + QStringLiteral(": Can't generate send compose receipt.");
        // A receipt the composition keeps is not ours to drop: it would be handed out again.
        if (receipt && compose && compose->receipt() != receipt.get())
            receipt.reset();
        return false;
    }
    if (!makeSessionBody(endpointUrl(TovraEndpoint::PostMessage), receipt->jsonSecure,
            TOVRA_STATUS_OK, &receipt->blob)) {
        qCDebug(lcApi).noquote() << typeName()
                + QStringLiteral(": Can't generate send compose receipt.");
        return false;
    }
    httpRequest->isPost = true;
    return true;
}

bool TovraSendContext::processResponse()
{
    if (requestType == RequestUserValidationUpdate) {
        m_validationProcessed = true; // this completion is the send worker's
        return TovraUserValidateUpdate::processResponse();
    }
    if (requestType != RequestMessageSend) {
        status = -1;
        errorText = QStringLiteral("Unknown Request Type");
        finish();
        return false;
    }
    apiStatus = compose ? compose->processPostResult(replyBody) : TOVRA_STATUS_VALIDATION;
    const int coreStatus = compose ? compose->status() : TOVRA_STATUS_VALIDATION;
    if (TovraOutbox *outbox = compose ? compose->outbox() : nullptr) {
        TovraCore::TovraDecodeContext::closeDecodeCtx(outbox->getMsgID());
        outbox->unlocked = false;
    }
    if (apiStatus != 0 || coreStatus != TOVRA_STATUS_OK) {
        // An answer the library cannot read is no delivery either, whatever its code says.
        const QString text = apiStatus != 0
            ? TovraAPICodeStrings::codeText(apiStatus, tr("sending your message"))
            : TovraStatusStrings::statusText(coreStatus);
        qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Failure, ") + text;
        addError(apiStatus != 0 ? apiStatus : coreStatus, text, nullptr);
        status = -1;
        errorText = text;
        setSendState(SendFailed, true);
    } else {
        TovraUser *self = TovraUser::getSelfUser();
        const bool oneToOne = convo && convo->convoType == TovraConvo::OneToOne;
        for (TovraUser *user : compose->recipients()) {
            if (oneToOne && !isSelf(user, self)) {
                user->setTimeLastActive();
                user->save();
            }
        }
        status = TOVRA_STATUS_OK;
        setSendState(SendDone, true);
    }
    finish();
    return true;
}

void TovraSendContext::emitCompleted()
{
    const bool validationRun = m_validationRunning.exchange(false);
    // Marked before the worker can hear of the end: from then on it may delete the send.
    const bool workerGone = validationRun && handedOver.load()
        && (m_releaseMarks.fetch_or(ValidationEnded) & WorkerLetGo);
    if (m_validationProcessed) {
        m_validationProcessed = false;
        TovraUserValidateUpdate::emitCompleted();
        if (workerGone)
            deleteOnLiveThread(); // its worker went first: nobody else will
        return;
    }
    if (!m_sendCompleted.load() && sendState != SendDone && sendState != SendFailed) {
        // The task service gave up on the run (before the validation answered, or on a post it
        // carried): the send has failed, and says why.
        QString text = errorText;
        if (text.isEmpty())
            text = sendState < SendValidated
                ? tr("Validation service failed")
                : QStringLiteral("Failure, network connectivity error.");
        addError(apiStatus, text, nullptr);
        setSendState(SendFailed, true);
    }
    completeSend();
    // A send handed over to the worker for deletion is held by the worker until its validation
    // run has ended, answered or not: an unanswered end reports to the worker too. (Any other
    // send belongs to its sender again once completed: the worker must not hear of it.)
    if (validationRun && handedOver.load())
        TovraUserValidateUpdate::emitCompleted();
    if (workerGone)
        deleteOnLiveThread();
}

bool TovraSendContext::letGoDuringValidation()
{
    return m_releaseMarks.fetch_or(WorkerLetGo) & ValidationEnded;
}

void TovraSendContext::completeSend()
{
    if (m_sendCompleted.exchange(true))
        return;
    emit signalRequestCompleted(this);
}

void TovraSendContext::setSendState(int state, bool notify)
{
    sendState = state;
    if (state == SendValidating)
        m_validationRunning = true;
    TovraOutbox *outbox = compose ? compose->getOutbox(QByteArray()) : nullptr;
    if (state != SendDone && state != SendFailed)
        return;
    if (outbox) {
        const qint32 recordState = state == SendDone ? TovraMessage::Sent : TovraMessage::SendError;
        if (outbox->state != recordState) {
            outbox->state = recordState;
            outbox->dirty = true;
            outbox->emitChanged();
        }
        if (state == SendFailed && outbox->id != -1) {
            qDeleteAll(outbox->errors);
            QList<TovraCore::TovraError *> *stored = outbox->getErrors();
            outbox->errors = *stored;
            delete stored;
        }
        outbox->Save();
    }
    // Also without a record: a finished send never stays listed.
    if (notify)
        removePendingSendRequest(this);
}

void TovraSendContext::addError(int apiCode, const QString &text, TovraUser *user)
{
    TovraOutbox *outbox = compose ? compose->outbox() : nullptr;
    // A record never stored (room recovery messages) has no row the error could refer to.
    if (outbox && outbox->id != -1) {
        TovraCore::TovraError error;
        error.set(apiCode, text, outbox, user, user ? user->userIDHash : QString());
    }
    sendState = SendFailed;
}

QList<TovraApp *> TovraSendContext::appsForUser(TovraUser *user) const
{
    if (!user)
        return {};
    for (const TovraSendTarget &target : sendTargets) {
        if (target.user != user)
            continue;
        QList<TovraApp *> chosen;
        for (const QString &appId : target.appIds) {
            for (TovraApp *app : qAsConst(user->apps)) {
                if (app && app->getAppID() == appId) {
                    qCDebug(lcApi).noquote()
                        << QStringLiteral("SEND APPS FILTER: Send-To appID ") + appId;
                    chosen.append(app);
                }
            }
        }
        return chosen;
    }
    return user->apps;
}

bool TovraSendContext::hasOutbox() const
{
    return compose && compose->outbox();
}

void TovraSendContext::addPendingSendRequest(TovraSendContext *context)
{
    QMutexLocker lock(&pendingMutex());
    pendingList().append(context);
}

void TovraSendContext::removePendingSendRequest(TovraSendContext *context)
{
    QMutexLocker lock(&pendingMutex());
    pendingList().removeOne(context);
}

QList<TovraSendContext *> TovraSendContext::pendingSendRequests()
{
    QMutexLocker lock(&pendingMutex());
    return pendingList();
}

void TovraSendContext::clearPendingSendRequests()
{
    QMutexLocker lock(&pendingMutex());
    const QList<TovraSendContext *> pending = pendingList();
    qCDebug(lcApi).noquote()
        << QStringLiteral("PENDING SEND REQUESTS: clearing %1 requests.").arg(pending.size());
    for (TovraSendContext *context : pending) {
        // One deleted by an earlier one's completion has left the list.
        if (!pendingList().contains(context))
            continue;
        if (context->hasOutbox())
            context->setSendState(SendFailed, false);
        context->completeSend();
    }
    for (TovraSendContext *context : pending)
        pendingList().removeOne(context);
}
