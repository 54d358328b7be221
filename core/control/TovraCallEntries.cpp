#include "core/control/TovraCallEntries.h"

#include "core/api/TovraComposeCtx.h"
#include "core/api/TovraSendContext.h"
#include "core/control/TovraAudioVideoControlMessage.h"
#include "core/control/TovraCallSupport.h"
#include "core/control/TovraControlLog.h"
#include "core/control/TovraMsgSubscriber.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraMessage.h"
#include "core/model/TovraOutbox.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "proto/MessageBody.pb.h"

#include <QDebug>

#include <memory>

namespace TovraCore {

namespace {

// Only a call start can be taken over by a summary: a summary must not remove any other message.
bool isCallStartMessage(TovraMessage *message)
{
    if (!message || message->type != kCallMessageType)
        return false;
    MessageBody parsed;
    const MessageBody *body = message->messageBody();
    if (!body) {
        if (message->bodyData.isEmpty()
            || !parsed.ParseFromArray(message->bodyData.constData(), message->bodyData.size()))
            return false;
        body = &parsed;
    }
    return body->has_callmessage() && body->callmessage().has_startinfo();
}

// The call's entry in the conversation, for a message that refers to it.
TovraMessage *callStartEntry(TovraConvo *convo, const QString &startMsgId)
{
    if (!convo || startMsgId.isEmpty())
        return nullptr;
    TovraMessage *start = convo->findMessage(startMsgId);
    return isCallStartMessage(start) ? start : nullptr;
}

void setEntry(TovraMessage *message, const QString &text, const QByteArray *body)
{
    if (!message)
        return;
    message->setBodyText(text, true, true);
    if (body)
        message->setBodyData(*body, true, true);
}

// Who a call message is told as. A summary reads as its call's entry shows it, from the side of the
// entry's sender, the caller: a missed call the callee's ring time closed is "Call Missed" at the
// callee and "Call Not Answered" at the caller, whoever sent it.
TovraUser *tellerOf(const TovraAudioVideoControlMessage &msg, TovraConvo *convo, TovraUser *sender)
{
    if (msg.msgType() == TOVRA_AV_MSG_CALLSTART || msg.msgType() == TOVRA_AV_MSG_SILENTRING)
        return sender;
    TovraMessage *start = callStartEntry(convo, msg.callStartMsgId());
    TovraUser *caller = start ? start->getSenderUser() : nullptr;
    return caller ? caller : sender;
}

} // namespace

TovraCallEntries::TovraCallEntries(QObject *parent)
    : QObject(parent)
{ }

QString TovraCallEntries::outboxMsgId(TovraSendContext *context)
{
    TovraOutbox *outbox = context && context->compose ? context->compose->outbox() : nullptr;
    return outbox ? outbox->getMsgID() : QString();
}

// ---- Sending ----------------------------------------------------------------------------------

QPointer<TovraSendContext> TovraCallEntries::sendToCall(TovraConvo *convo,
    const TovraAudioVideoControlMessage &msg, const QList<TovraUser *> &remoteUsers,
    const QList<TovraUser *> &addedUsers, std::function<void(TovraSendContext *)> onSent,
    std::function<void()> onFailed)
{
    const QByteArray body = msg.serialize(remoteUsers + addedUsers);
    if (body.isEmpty()) {
        if (onFailed)
            onFailed();
        return {};
    }
    TovraUser *self = TovraUser::getSelfUser();
    const QString statusMsg = msg.descriptions(tellerOf(msg, convo, self), convo).statusMsg;
    // A silent ring goes to this user's other devices only.
    QList<TovraUser *> delivery;
    if (msg.msgType() != TOVRA_AV_MSG_SILENTRING)
        delivery = remoteUsers;
    if (self)
        delivery.append(self);
    return queueSend(convo, msg, body, statusMsg, delivery, onSent, onFailed);
}

QPointer<TovraSendContext> TovraCallEntries::sendToUser(TovraConvo *convo, TovraUser *user,
    const TovraAudioVideoControlMessage &msg, std::function<void(TovraSendContext *)> onSent,
    std::function<void()> onFailed)
{
    const QByteArray body = msg.serialize({ user });
    if (body.isEmpty()) {
        if (onFailed)
            onFailed();
        return {};
    }
    const QString statusMsg = msg.descriptions(TovraUser::getSelfUser(), convo).statusMsg;
    // Every member of the conversation and this user's other devices.
    return queueSend(convo, msg, body, statusMsg, {}, onSent, onFailed);
}

QPointer<TovraSendContext> TovraCallEntries::queueSend(TovraConvo *convo,
    const TovraAudioVideoControlMessage &msg, const QByteArray &body, const QString &statusMsg,
    const QList<TovraUser *> &delivery, std::function<void(TovraSendContext *)> onSent,
    std::function<void()> onFailed)
{
    // The call's entry follows the call: it now reads, for example, "Call Ended".
    const bool silentRing = msg.msgType() == TOVRA_AV_MSG_SILENTRING;
    TovraMessage *start = silentRing ? nullptr : callStartEntry(convo, msg.callStartMsgId());
    setEntry(start, statusMsg, &body);
    const bool startFound = start != nullptr;

    auto *context = new TovraSendContext(kCallMessageType, convo, body, delivery);
    QPointer<TovraSendContext> sent(context);
    QPointer<TovraCallEntries> self(this);
    // A silent ring never stays in a conversation: not even the sender's own record of it.
    auto dropSilentRing = [sent, silentRing] {
        TovraOutbox *outbox = sent && sent->compose ? sent->compose->outbox() : nullptr;
        if (!silentRing || !outbox)
            return;
        // A listed record belongs to its conversation; taken out of the list, to nobody.
        const bool listed
            = outbox->convo && outbox->convo->findMessage(outbox->getMsgID()) == outbox;
        outbox->remove(true);
        if (listed)
            outbox->reap();
    };
    auto onSuccess = [self, sent, startFound, silentRing, statusMsg, body, onSent, dropSilentRing] {
        if (!sent)
            return;
        if (silentRing) {
            dropSilentRing();
        } else if (!startFound) {
            TovraOutbox *outbox = sent->compose ? sent->compose->outbox() : nullptr;
            setEntry(outbox, statusMsg, &body);
        }
        if (self && onSent)
            onSent(sent.data());
    };
    auto onFailure = [self, sent, onFailed, dropSilentRing] {
        qCWarning(lcControl) << "[OUT] VV_SIGNALING_FAILED" << (sent ? sent->errorText : QString());
        dropSilentRing();
        if (!self)
            return;
        emit self->sendFailed();
        if (onFailed)
            onFailed();
    };
    QPointer<TovraSendContext> queued
        = runtimeSendCallControlMessage(context, onSuccess, onFailure);
    // Not taken by the message service: nothing else will free it.
    if (!queued && sent)
        delete sent.data();
    return queued;
}

// ---- Receiving (commit worker's thread) -------------------------------------------------------

bool TovraCallEntries::takeIn(TovraMessage *message, TovraReceivedCallMessage *received)
{
    if (!message || !received || message->type != kCallMessageType)
        return false;
    MessageBody parsed;
    const MessageBody *body = message->messageBody();
    if (!body) {
        if (!parsed.ParseFromArray(message->bodyData.constData(), message->bodyData.size()))
            return false;
        body = &parsed;
    }
    std::unique_ptr<TovraAudioVideoControlMessage> msg(
        TovraAudioVideoControlMessage::fromMessageBody(*body));
    if (!msg)
        return false;
    // The message stays as stored and the state machine never sees it.
    if (!msg->isSupportedVersion())
        return false;
    TovraUser *sender = message->getSenderUser();
    TovraConvo *convo = TovraConvo::findConvo(message->vGroupID);
    if (!sender || !convo)
        return false;
    // Read before a summary takes over the start entry's sender and time.
    const QString senderHash = sender->userIdHash();
    const long timestamp = long(message->timestamp);
    QByteArray bodyBytes = message->bodyData;
    if (bodyBytes.isEmpty()) {
        const std::string bytes = body->SerializeAsString();
        bodyBytes = QByteArray(bytes.data(), int(bytes.size()));
    }
    QString startMsgId = msg->callStartMsgId();
    if (startMsgId.isEmpty())
        startMsgId = message->getMsgID();
    const QString statusMsg = msg->descriptions(tellerOf(*msg, convo, sender), convo).statusMsg;
    TovraMessage *outbox = TovraMsgSubscriber::syncedOutbox(message);

    switch (msg->msgType()) {
    case TOVRA_AV_MSG_CALLSTART:
        setEntry(message, statusMsg, nullptr);
        setEntry(outbox, statusMsg, nullptr);
        break;
    case TOVRA_AV_MSG_SILENTRING:
        message->remove(true);
        if (outbox)
            outbox->remove(true);
        break;
    default: {
        TovraMessage *start = callStartEntry(convo, startMsgId);
        if (!start || start == message) {
            // A summary whose call start is not in the conversation is not kept.
            message->remove(true);
            if (outbox)
                outbox->remove(true);
            break;
        }
        for (TovraMessage *record : { message, outbox }) {
            if (!record)
                continue;
            record->timestamp = start->timestamp;
            record->setSender(start->senderUserID, start->senderAppID);
            record->markRead(start->readTimestamp);
            setEntry(record, statusMsg, nullptr);
        }
        // Out of the conversation's list nothing owns the start entry any more.
        start->remove(true);
        start->reap();
        break;
    }
    }

    *received = { bodyBytes, convo->vGroupID, senderHash, timestamp, startMsgId };
    return true;
}

} // namespace TovraCore
