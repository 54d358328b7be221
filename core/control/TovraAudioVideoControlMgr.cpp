#include "core/control/TovraAudioVideoControlMgr.h"

#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraSendContext.h"
#include "core/api/TovraVerifyContexts.h"
#include "core/control/TovraAudioVideoControlMessage.h"
#include "core/control/TovraAudioVideoSessionManager.h"
#include "core/control/TovraCallSupport.h"
#include "core/control/TovraControlLog.h"
#include "core/control/TovraConvoFind.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraModelHost.h"
#include "core/model/TovraUser.h"
#include "core/runtime/PowerFlags.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "proto/MessageBody.pb.h"

#include <QDebug>

#include <memory>

namespace TovraCore {

namespace {

constexpr qint64 kFreshCallStartSeconds = 30;

// The relay's reasons for refusing a participant, and what the user reads for each.
QString connectionEndedText(const QString &error, bool calling)
{
    if (error == QLatin1String("maximum_users_in_room"))
        return TovraAudioVideoControlMgr::tr(
            "Sorry, the meeting has reached its capacity and you cannot join at this time.");
    if (error == QLatin1String("maximum_device_per_user"))
        return TovraAudioVideoControlMgr::tr("Sorry, you already have another device on this call "
                                             "and you cannot join at this time.");
    if (error == QLatin1String("eventId_mismatch"))
        return TovraAudioVideoControlMgr::tr(
            "Sorry, the call is not available and you cannot join at this time.");
    if (error == QLatin1String("shutting_down"))
        return TovraAudioVideoControlMgr::tr(
            "Sorry, the call is already ended and you cannot join at this time.");
    if (calling)
        return TovraAudioVideoControlMgr::tr("Failed to start call: Unable to connect to server.");
    return TovraAudioVideoControlMgr::tr(
        "Connection problem: Please check your network connection and try again.");
}

// The relay refused the participant: the call itself may go on without this device.
bool isRefusal(const QString &error)
{
    return error == QLatin1String("maximum_users_in_room")
        || error == QLatin1String("maximum_device_per_user")
        || error == QLatin1String("eventId_mismatch") || error == QLatin1String("shutting_down");
}

void runIfSet(const std::function<void()> &callback)
{
    if (callback)
        callback();
}

} // namespace

TovraAudioVideoControlMgr::TovraAudioVideoControlMgr(QObject *parent)
    : TovraMsgSubscriber(parent)
{
    m_callTimer.setSingleShot(true);
    m_callTimer.setInterval(kCallTimeoutMs);
    m_ringTimer.setSingleShot(true);
    m_ringTimer.setInterval(kRingTimeoutMs);
    connect(&m_ringTimer, &QTimer::timeout, this, &TovraAudioVideoControlMgr::onRingTimer);
    connect(&m_callTimer, &QTimer::timeout, this, &TovraAudioVideoControlMgr::onCallTimer);
    // Every call message that could not be sent counts as a failed start.
    connect(&m_entries, &TovraCallEntries::sendFailed, this, [this] { m_startFailureReason = 1; });
}

TovraAudioVideoControlMgr::~TovraAudioVideoControlMgr() = default;

bool TovraAudioVideoControlMgr::acceptsMessage(int convoType, int msgType, bool sentBySelf)
{
    Q_UNUSED(convoType)
    Q_UNUSED(sentBySelf)
    return msgType == kCallMessageType;
}

void TovraAudioVideoControlMgr::setSessionManager(TovraAudioVideoSessionManager *sessionMgr)
{
    m_sessionMgr = sessionMgr;
}

void TovraAudioVideoControlMgr::setTimerIntervals(int callTimerMs, int ringTimerMs)
{
    m_callTimer.setInterval(callTimerMs);
    m_ringTimer.setInterval(ringTimerMs);
}

// ---- State ------------------------------------------------------------------------------------

void TovraAudioVideoControlMgr::setState(TovraCallState newState)
{
    const TovraCallState old = m_state;
    if (old == CONNECTING) {
        detachPendingRequests();
        const std::function<void()> onStartFailed = std::move(m_onStartFailed);
        m_onStartFailed = nullptr;
        if (newState != CALLING && newState != CONNECTED_OUTGOING)
            runIfSet(onStartFailed);
    }
    if (old == CALLING) {
        m_callTimer.stop();
        const std::function<void()> answered = std::move(m_onCallAnswered);
        const std::function<void()> notAnswered = std::move(m_onCallNotAnswered);
        m_onCallAnswered = nullptr;
        m_onCallNotAnswered = nullptr;
        runIfSet(newState == CONNECTED_OUTGOING ? answered : notAnswered);
    }
    if (old == RINGING) {
        if (newState != CONNECTED_INCOMING)
            emit signalNoMoreIncomingCall();
        m_ringTimer.stop();
    }
    m_state = newState;
    if (newState == CALLING)
        m_callTimer.start();
    else if (newState == CONNECTED_OUTGOING || newState == CONNECTED_INCOMING)
        m_callElapsed.start();
    else if (newState == RINGING)
        m_ringTimer.start();
    if (newState != old)
        emit signalStateChanged();
}

void TovraAudioVideoControlMgr::detachPendingRequests()
{
    // A request that completes later reaches nobody and only frees itself.
    if (m_pendingInitCall) {
        TovraInitCallContext *context = m_pendingInitCall.data();
        disconnect(context, &TovraInitCallContext::signalRequestCompleted, nullptr, nullptr);
        connect(
            context, &TovraInitCallContext::signalRequestCompleted, context, &QObject::deleteLater);
    }
    m_pendingInitCall.clear();
    if (m_pendingStartSend) {
        TovraSendContext *context = m_pendingStartSend.data();
        disconnect(context, &TovraSendContext::signalRequestCompleted, nullptr, nullptr);
        connect(context, &TovraSendContext::signalRequestCompleted, context, &QObject::deleteLater);
    }
    m_pendingStartSend.clear();
}

void TovraAudioVideoControlMgr::resetCall()
{
    if (m_sessionMgr)
        m_sessionMgr->stop(false);
    setState(READY);
    m_vGroupId.clear();
    m_isMeeting = false;
    m_remoteUsers.clear();
    m_addedUsers.clear();
    m_inviteMsgIds.clear();
    m_startMsgId.clear();
    m_eventId.clear();
    m_callKey.clear();
    m_callUri.clear();
}

void TovraAudioVideoControlMgr::reset()
{
    qCDebug(lcControl) << "TovraAudioVideoControlMgr::reset";
    resetCall();
    m_numParticipantsJoined = 0;
}

void TovraAudioVideoControlMgr::afterSessionFinished(std::function<void()> repeat)
{
    // The session may report its end on one of its own threads: the repeat runs here.
    QPointer<TovraAudioVideoControlMgr> self(this);
    m_sessionMgr->stop(false);
    m_sessionMgr->onFinished([self, repeat] {
        if (self)
            QMetaObject::invokeMethod(self.data(), repeat, Qt::QueuedConnection);
    });
}

bool TovraAudioVideoControlMgr::isCallParticipant(const TovraUser *sender) const
{
    if (!sender)
        return false;
    const QString hash = sender->userIdHash();
    for (const QList<TovraUser *> *list : { &m_remoteUsers, &m_addedUsers }) {
        for (const TovraUser *user : *list) {
            if (user == sender || (user && !hash.isEmpty() && user->userIdHash() == hash))
                return true;
        }
    }
    return false;
}

void TovraAudioVideoControlMgr::sendSummary(int msgType, qint64 duration)
{
    sendCallMessageToConvo(
        TovraAudioVideoControlMessage(msgType, m_startMsgId, duration), nullptr, nullptr);
}

bool TovraAudioVideoControlMgr::answeredWithoutMedia() const
{
    // The caller's media runs from CALLING on: a callee that joined sees it at once.
    return m_state == CONNECTED_INCOMING && !m_isMeeting && m_numParticipantsJoined < 2;
}

void TovraAudioVideoControlMgr::sendSilentRing()
{
    sendCallMessageToConvo(
        TovraAudioVideoControlMessage(TOVRA_AV_MSG_SILENTRING, m_startMsgId), nullptr, nullptr);
}

// ---- Outgoing call ----------------------------------------------------------------------------

void TovraAudioVideoControlMgr::makeMeeting(TovraConvo *convo, QList<TovraUser *> invitees,
    std::function<void()> onStarted, std::function<void()> onFailed)
{
    if (!convo || m_state != READY || !m_sessionMgr) {
        runIfSet(onFailed);
        reset();
        return;
    }
    if (m_sessionMgr->isRunning()) {
        // The conversation is found again: it may be gone by the time the session has ended.
        const QString vGroupId = convo->vGroupID;
        QPointer<TovraAudioVideoControlMgr> self(this);
        afterSessionFinished([self, vGroupId, invitees, onStarted, onFailed] {
            if (self)
                self->makeMeeting(TovraConvo::findConvo(vGroupId), invitees, onStarted, onFailed);
        });
        return;
    }
    m_vGroupId = convo->vGroupID;
    m_isMeeting = convo->convoType != TovraConvo::OneToOne;
    m_remoteUsers.clear();
    m_addedUsers.clear();
    m_inviteMsgIds.clear();
    TovraUser *self = TovraUser::getSelfUser();
    const QList<TovraUser *> users = invitees.isEmpty() ? convo->users() : invitees;
    QStringList participants;
    for (TovraUser *user : users) {
        if (!user || user == self)
            continue;
        participants.append(user->userId());
        m_remoteUsers.append(user);
    }
    if (self)
        participants.append(self->userId());
    m_numParticipantsJoined = 1;
    emit signalNumParticipantsJoinedChanged(1);
    m_onStartFailed = onFailed;

    auto *context = new TovraInitCallContext(convo, participants);
    connect(
        context, &TovraInitCallContext::signalRequestCompleted, this,
        [this, participants, onStarted](
            TovraInitCallContext *done) { onInitCallCompleted(done, participants, onStarted); },
        Qt::QueuedConnection);
    const bool posted = runtimePostRequest(context, false, 0);
    if (posted)
        m_pendingInitCall = context;
    setState(CONNECTING);
    if (!posted) {
        // Nothing will ever answer: the call does not start.
        delete context;
        startFailed();
    }
}

void TovraAudioVideoControlMgr::onInitCallCompleted(
    TovraInitCallContext *context, QStringList participants, std::function<void()> onStarted)
{
    if (!context)
        return;
    context->deleteLater();
    // A request of an abandoned call only frees itself.
    if (context != m_pendingInitCall.data() || m_state != CONNECTING)
        return;
    m_pendingInitCall.clear();
    if (!context->succeeded()) {
        qCWarning(lcControl) << "Init call failed:" << context->status << context->errorText;
        startFailed();
        return;
    }
    m_eventId = context->eventId;
    m_callUri = context->roomUri;
    m_callKey = m_sessionMgr ? m_sessionMgr->generateSessionKey() : QByteArray();

    const TovraAudioVideoControlMessage start(
        TOVRA_AV_MSG_CALLSTART, m_eventId, m_callKey, m_callUri, participants, QString());
    const std::function<void()> onFailed = m_onStartFailed;
    QPointer<TovraAudioVideoControlMgr> self(this);
    m_pendingStartSend = sendCallMessageToConvo(
        start,
        [self, onStarted, onFailed](TovraSendContext *sent) {
            if (self)
                self->onStartMessageSent(sent, onStarted, onFailed);
        },
        [self] {
            if (self && self->m_state == CONNECTING)
                self->startFailed();
        });
    // Refused by the message service: no callback will come.
    if (!m_pendingStartSend && m_state == CONNECTING)
        startFailed();
}

void TovraAudioVideoControlMgr::onStartMessageSent(
    TovraSendContext *context, std::function<void()> onStarted, std::function<void()> onFailed)
{
    // Still the call this send was made for.
    if (m_state != CONNECTING)
        return;
    m_pendingStartSend.clear();
    const QString outboxId = TovraCallEntries::outboxMsgId(context);
    if (outboxId.isEmpty()) {
        startFailed();
        return;
    }
    m_startMsgId = outboxId;
    if (m_sessionMgr->isRunning()) {
        m_sessionMgr->stop(false);
        m_sessionMgr->waitForFinished();
    }
    if (!m_sessionMgr->start(m_eventId, m_callKey, m_callUri)) {
        // The callee may already ring: the cancellation stops it.
        sendSummary(TOVRA_AV_MSG_COMPLETEDCALL, 0);
        startFailed();
        return;
    }
    if (m_isMeeting) {
        setState(CONNECTED_OUTGOING);
        runIfSet(onStarted);
        return;
    }
    m_onCallAnswered = onStarted;
    m_onCallNotAnswered = onFailed;
    setState(CALLING);
}

void TovraAudioVideoControlMgr::startFailed()
{
    qCWarning(lcControl) << "startAudioVideoSession failed";
    m_startFailureReason = 1;
    reset();
}

// ---- Joining, answering, declining, hanging up ------------------------------------------------

void TovraAudioVideoControlMgr::connectCall(QString callId, QByteArray callKey, QString callUri,
    QString vGroupId, QString senderUserIdHash, QString startMsgId, QStringList participants,
    std::function<void()> onJoined, std::function<void()> onFailed)
{
    if (!m_sessionMgr || m_state != READY) {
        reset();
        runIfSet(onFailed);
        return;
    }
    if (m_sessionMgr->isRunning()) {
        QPointer<TovraAudioVideoControlMgr> self(this);
        afterSessionFinished([=] {
            if (self)
                self->connectCall(callId, callKey, callUri, vGroupId, senderUserIdHash, startMsgId,
                    participants, onJoined, onFailed);
        });
        return;
    }
    TovraUser *sender = TovraUser::findInList(senderUserIdHash);
    if (!sender) {
        reset();
        runIfSet(onFailed);
        return;
    }
    TovraUser *self = TovraUser::getSelfUser();
    const bool ownCall = TovraUser::isSelfUser(sender);
    m_remoteUsers.clear();
    m_addedUsers.clear();
    m_inviteMsgIds.clear();
    if (ownCall) {
        for (const QString &userId : qAsConst(participants)) {
            TovraUser *user = TovraUser::findByUserID(userId);
            if (user && user != self && !TovraUser::isSelfUser(user))
                m_remoteUsers.append(user);
        }
    } else {
        m_remoteUsers.append(sender);
    }
    m_eventId = callId;
    m_callKey = callKey;
    m_callUri = callUri;
    m_vGroupId = vGroupId;
    m_isMeeting = true;
    m_startMsgId = startMsgId;
    m_numParticipantsJoined = 1;
    setState(ownCall ? CONNECTED_OUTGOING : CONNECTED_INCOMING);
    if (m_sessionMgr->start(m_eventId, m_callKey, m_callUri)) {
        runIfSet(onJoined);
        return;
    }
    reset();
    runIfSet(onFailed);
}

void TovraAudioVideoControlMgr::acceptIncomingCall(
    std::function<void()> onAccepted, std::function<void()> onFailed)
{
    if (m_state != RINGING || !m_sessionMgr) {
        reset();
        runIfSet(onFailed);
        return;
    }
    if (m_sessionMgr->isRunning()) {
        // The callbacks go with the repeat, so that one of them still runs.
        QPointer<TovraAudioVideoControlMgr> self(this);
        afterSessionFinished([self, onAccepted, onFailed] {
            if (self)
                self->acceptIncomingCall(onAccepted, onFailed);
        });
        return;
    }
    if (!m_sessionMgr->start(m_eventId, m_callKey, m_callUri)) {
        if (!m_isMeeting) {
            // Answered all the same: the other devices stop ringing, and the caller learns that
            // the call failed instead of calling on until her timer.
            sendSilentRing();
            sendSummary(TOVRA_AV_MSG_FAILEDCALL, 0);
        }
        reset();
        runIfSet(onFailed);
        return;
    }
    // Stops the ringing on the user's other devices.
    sendSilentRing();
    setState(CONNECTED_INCOMING);
    m_numParticipantsJoined = 1;
    emit signalNumParticipantsJoinedChanged(1);
    runIfSet(onAccepted);
}

void TovraAudioVideoControlMgr::declineIncomingCall()
{
    if (m_state != RINGING)
        return;
    sendSilentRing();
    if (!m_isMeeting)
        sendSummary(TOVRA_AV_MSG_DECLINEDCALL, 0);
    resetCall();
}

void TovraAudioVideoControlMgr::endCall()
{
    if (m_state == READY || m_state == ENDING)
        return;
    const TovraCallState prev = m_state;
    setState(ENDING);
    switch (prev) {
    case CONNECTED_OUTGOING:
    case CONNECTED_INCOMING:
        if (prev == CONNECTED_INCOMING && m_isMeeting) {
            // The meeting goes on for the others.
            resetCall();
            return;
        }
        sendSummary(TOVRA_AV_MSG_COMPLETEDCALL, m_callElapsed.elapsed() / 1000);
        for (TovraUser *user : qAsConst(m_addedUsers)) {
            if (!m_inviteMsgIds.contains(user))
                continue;
            sendCallMessageToUser(user,
                TovraAudioVideoControlMessage(TOVRA_AV_MSG_COMPLETEDCALL,
                    m_inviteMsgIds.value(user), m_callElapsed.elapsed() / 1000),
                nullptr, nullptr);
        }
        // The relay ends the call for everybody.
        if (m_sessionMgr)
            m_sessionMgr->stop(true);
        resetCall();
        return;
    case CALLING:
        if (!m_isMeeting)
            sendSummary(TOVRA_AV_MSG_COMPLETEDCALL, 0);
        resetCall();
        return;
    case RINGING:
        if (!m_isMeeting)
            sendSummary(TOVRA_AV_MSG_DECLINEDCALL, 0);
        resetCall();
        return;
    default:
        resetCall();
        return;
    }
}

void TovraAudioVideoControlMgr::endCallOnMediaFailure()
{
    if (!answeredWithoutMedia()) {
        endCall();
        return;
    }
    setState(ENDING);
    sendSummary(TOVRA_AV_MSG_FAILEDCALL, 0);
    resetCall();
}

void TovraAudioVideoControlMgr::endCallAtSessionEnd()
{
    if (m_state == READY)
        return;
    // Not a failed start: the front end shows no error for it.
    m_startFailureReason = 0;
    // Ended as by the relay: the screens learn it the same way, without an error text. Leaving
    // CALLING or RINGING stops its timer; no summary goes out.
    if (m_state == CALLING || m_state == CONNECTED_OUTGOING || m_state == CONNECTED_INCOMING) {
        setState(ENDING);
        emit signalCallEnded(QString());
    }
    reset();
}

void TovraAudioVideoControlMgr::addUserToVideoSession(TovraUser *user)
{
    if (!user || (m_state != CONNECTED_OUTGOING && m_state != CONNECTED_INCOMING))
        return;
    const TovraAudioVideoControlMessage invitation(TOVRA_AV_MSG_CALLSTART, m_eventId, m_callKey,
        m_callUri, QStringList { user->userId() }, m_startMsgId);
    QPointer<TovraAudioVideoControlMgr> self(this);
    // The call this invitation was sent for: a later call must not take the user over.
    const QString eventId = m_eventId;
    sendCallMessageToUser(
        user, invitation,
        [self, user, eventId](TovraSendContext *sent) {
            if (!self || self->m_eventId != eventId)
                return;
            if (!self->m_addedUsers.contains(user))
                self->m_addedUsers.append(user);
            self->m_isMeeting = true;
            const QString msgId = TovraCallEntries::outboxMsgId(sent);
            if (!msgId.isEmpty())
                self->m_inviteMsgIds.insert(user, msgId);
        },
        nullptr);
}

// ---- Timers and the conferencing client's reports ---------------------------------------------

void TovraAudioVideoControlMgr::onRingTimer()
{
    if (m_state != RINGING)
        return;
    // The caller's program may be gone with her call timer: this summary closes the call's entry
    // at both ends. Whichever missed summary comes second finds no call start and is dropped.
    if (!m_isMeeting)
        sendSummary(TOVRA_AV_MSG_MISSEDCALL, 0);
    resetCall();
}

void TovraAudioVideoControlMgr::onCallTimer()
{
    if (m_state != CALLING)
        return;
    if (!m_isMeeting)
        sendSummary(TOVRA_AV_MSG_MISSEDCALL, 0);
    resetCall();
}

void TovraAudioVideoControlMgr::handleUserJoined()
{
    if (m_state == CALLING)
        setState(CONNECTED_OUTGOING);
    m_numParticipantsJoined += 1;
    emit signalNumParticipantsJoinedChanged(m_numParticipantsJoined);
}

void TovraAudioVideoControlMgr::handleUserLeft()
{
    if (m_numParticipantsJoined > 0)
        m_numParticipantsJoined -= 1;
    emit signalNumParticipantsJoinedChanged(m_numParticipantsJoined);
    if ((m_state == CONNECTED_OUTGOING || m_state == CONNECTED_INCOMING) && !m_isMeeting
        && m_numParticipantsJoined == 1) {
        // The other left without a word (their program ended): the one left behind writes the
        // summary, else both conversations keep the call as running.
        sendSummary(TOVRA_AV_MSG_COMPLETEDCALL, m_callElapsed.elapsed() / 1000);
        setState(ENDING);
        emit signalCallEnded(QString());
        resetCall();
    }
}

void TovraAudioVideoControlMgr::handleConnectionEnded(bool connectionLost, QString error)
{
    switch (m_state) {
    case CALLING:
    case CONNECTED_OUTGOING:
    case CONNECTED_INCOMING: {
        const QString text
            = connectionLost ? connectionEndedText(error, m_state == CALLING) : QString();
        // A one-to-one call that broke off ends for the other too: the summary tells them (and
        // stops their ringing while calling), as a hang-up does. A refused join leaves the call
        // to the devices in it, and an end the relay sent followed the other's summary.
        // Answered here and gone before the caller was seen: the call failed.
        if (connectionLost && !m_isMeeting && !isRefusal(error)) {
            if (answeredWithoutMedia())
                sendSummary(TOVRA_AV_MSG_FAILEDCALL, 0);
            else
                sendSummary(TOVRA_AV_MSG_COMPLETEDCALL,
                    m_state == CALLING ? 0 : m_callElapsed.elapsed() / 1000);
        }
        setState(ENDING);
        emit signalCallEnded(text);
        reset();
        return;
    }
    case CONNECTING:
    case RINGING:
        reset();
        return;
    default:
        return;
    }
}

void TovraAudioVideoControlMgr::invokeHandleConnectionEnded(bool connectionLost, QString error)
{
    QMetaObject::invokeMethod(
        this, [this, connectionLost, error] { handleConnectionEnded(connectionLost, error); },
        Qt::QueuedConnection);
}

void TovraAudioVideoControlMgr::invokeHandleUserJoined()
{
    QMetaObject::invokeMethod(
        this, [this] { handleUserJoined(); }, Qt::QueuedConnection);
}

void TovraAudioVideoControlMgr::invokeHandleUserLeft()
{
    QMetaObject::invokeMethod(
        this, [this] { handleUserLeft(); }, Qt::QueuedConnection);
}

// ---- Call messages -----------------------------------------------------------------------------

QPointer<TovraSendContext> TovraAudioVideoControlMgr::sendCallMessageToConvo(
    const TovraAudioVideoControlMessage &msg, std::function<void(TovraSendContext *)> onSent,
    std::function<void()> onFailed)
{
    TovraConvo *convo = TovraConvo::findConvo(m_vGroupId);
    if (!convo) {
        m_startFailureReason = 1;
        runIfSet(onFailed);
        return {};
    }
    return m_entries.sendToCall(convo, msg, m_remoteUsers, m_addedUsers, onSent, onFailed);
}

QPointer<TovraSendContext> TovraAudioVideoControlMgr::sendCallMessageToUser(TovraUser *user,
    const TovraAudioVideoControlMessage &msg, std::function<void(TovraSendContext *)> onSent,
    std::function<void()> onFailed)
{
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    if (!user || !environment) {
        runIfSet(onFailed);
        return {};
    }
    TovraConvoFind find(true, environment->maxMessageTTL().toInt(),
        environment->maxMessageBOR().toInt(), QString(), 0);
    find.addPendingUser(user->getUserName());
    TovraConvo *convo = find.findOrCreateConvo();
    if (!convo) {
        m_startFailureReason = 1;
        runIfSet(onFailed);
        return {};
    }
    return m_entries.sendToUser(convo, user, msg, onSent, onFailed);
}

bool TovraAudioVideoControlMgr::onRecv(TovraMessage *message)
{
    // Commit worker's thread: the call members are reached only through the queued slot.
    TovraReceivedCallMessage in;
    if (!TovraCallEntries::takeIn(message, &in))
        return false;
    QMetaObject::invokeMethod(
        this,
        [this, in] {
            recvCallMessage(in.body, in.vGroupId, in.senderUserIdHash, in.timestamp, in.startMsgId);
        },
        Qt::QueuedConnection);
    return true;
}

void TovraAudioVideoControlMgr::recvCallMessage(QByteArray msgData, QString vGroupId,
    QString callerUserIdHash, long msgTimeStamp, QString startMsgId)
{
    MessageBody body;
    if (!body.ParseFromArray(msgData.constData(), msgData.size()))
        return;
    std::unique_ptr<TovraAudioVideoControlMessage> msg(
        TovraAudioVideoControlMessage::fromMessageBody(body));
    if (!msg)
        return;
    const qint64 now = TovraModel::appClockNow();
    const qint64 freshnessLimit = now - kFreshCallStartSeconds;
    TovraConvo *convo = TovraConvo::findConvo(vGroupId);
    TovraUser *sender = TovraUser::findInList(callerUserIdHash);
    if (!convo || !sender)
        return;
    const bool matches = startMsgId == m_startMsgId;
    const int kind = msg->msgType();

    if (TovraUser::isSelfUser(sender)) {
        // Answered or declined on another of this user's devices.
        if (kind == TOVRA_AV_MSG_SILENTRING && matches && m_state == RINGING)
            resetCall();
        return;
    }

    switch (kind) {
    case TOVRA_AV_MSG_DECLINEDCALL:
        if (m_state == CALLING && matches && isCallParticipant(sender)) {
            m_startFailureReason = 0;
            resetCall();
        }
        return;
    case TOVRA_AV_MSG_MISSEDCALL:
        if (!matches || !isCallParticipant(sender))
            return;
        if (m_state == RINGING) {
            resetCall();
        } else if (m_state == CALLING && !m_isMeeting) {
            // The callee's ring time ran out first.
            m_startFailureReason = 0;
            resetCall();
        }
        return;
    case TOVRA_AV_MSG_COMPLETEDCALL:
        if (!matches || !isCallParticipant(sender))
            return;
        if (m_state == CONNECTED_INCOMING || (m_state == CONNECTED_OUTGOING && !m_isMeeting)) {
            const bool meeting = m_isMeeting;
            setState(ENDING);
            emit signalCallEnded(meeting ? tr("Meeting ended by host.") : QString());
            resetCall();
        } else if (m_state == RINGING) {
            // The caller cancelled.
            resetCall();
        } else if (m_state == CALLING && !m_isMeeting) {
            // The callee answered and has hung up before the caller saw him.
            m_startFailureReason = 0;
            resetCall();
        }
        return;
    case TOVRA_AV_MSG_FAILEDCALL:
        // Only the callee of this one-to-one call sends it.
        if (!matches || !isCallParticipant(sender) || m_isMeeting
            || (m_state != CALLING && m_state != CONNECTED_OUTGOING))
            return;
        m_startFailureReason = 0;
        setState(ENDING);
        emit signalCallEnded(tr("There was a problem joining this call"));
        resetCall();
        return;
    case TOVRA_AV_MSG_SILENTRING:
        return;
    case TOVRA_AV_MSG_CALLSTART:
        break;
    default:
        return;
    }

    // A call start: one that rang long ago (delivered late) or one seen right after the machine
    // woke up does not ring now.
    if (qint64(msgTimeStamp) < freshnessLimit || resumedFromSleep.load())
        return;
    const bool invitation = !msg->inviteMsgId().isEmpty();
    if (m_state == READY) {
        m_eventId = msg->callId();
        m_callKey = msg->callKey();
        m_callUri = msg->callUri();
        m_remoteUsers.clear();
        m_addedUsers.clear();
        m_inviteMsgIds.clear();
        m_remoteUsers.append(sender);
        m_vGroupId = convo->vGroupID;
        m_isMeeting = convo->convoType != TovraConvo::OneToOne || invitation;
        m_startMsgId = startMsgId;
        setState(RINGING);
        const TovraCallDescriptions texts = msg->descriptions(sender, convo);
        emit signalIncomingCall(
            texts.statusMsg, texts.subStatusMsg, texts.notificationMsg, sender, convo);
        return;
    }
    if ((m_state == CONNECTING || m_state == CALLING) && !m_isMeeting
        && convo->vGroupID == m_vGroupId && !invitation) {
        // Both sides called each other at the same moment: the same two event ids are compared
        // on both sides, so only one of them gives way.
        if (m_state == CONNECTING) {
            m_startFailureReason = 2;
        } else if (!(m_eventId < msg->callId())) {
            return;
        }
        m_eventId = msg->callId();
        m_callKey = msg->callKey();
        m_callUri = msg->callUri();
        m_startMsgId = startMsgId;
        setState(RINGING);
        emit signalIncomingSimultaneousReciprocalCall();
    }
    // Any other state: a call runs or rings already; the second caller gets no answer.
}

} // namespace TovraCore
