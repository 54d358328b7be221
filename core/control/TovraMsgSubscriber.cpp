// The subscriber base: the control-send step, and recalling, deleting and starring messages.

#include "core/control/TovraMsgSubscriber.h"

#include "core/api/TovraComposeCtx.h"
#include "core/api/TovraSendContext.h"
#include "core/control/TovraControlLog.h"
#include "core/control/TovraControlMessage.h"
#include "core/control/TovraGroupControlDeleteMessage.h"
#include "core/control/TovraGroupControlMessageAttributes.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraMessage.h"
#include "core/model/TovraOutbox.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/store/TovraConvoList.h"
#include "platform/tovracore/TovraCoreStatus.h"
#include "proto/MessageBody.pb.h"

#include <QDebug>

#include <memory>

using TovraCore::TovraControlMessage;
using TovraCore::TovraConvo;
using TovraCore::TovraGroupControlDeleteMessage;
using TovraCore::TovraGroupControlMessageAttributes;
using TovraCore::TovraInbox;
using TovraCore::TovraMessage;
using TovraCore::TovraMessageAttributes;
using TovraCore::TovraUser;

namespace {

// Request arguments the completions read back.
constexpr int kArgVGroupId = 1;
// Together with the group id and the recall flag, this lets deleteMessageDone find the message
// again; the send context holds ids, not pointers to the message.
constexpr int kArgMessageId = 28;
constexpr int kArgRecall = 32;

constexpr int kDeleteMessageType = 4011;
constexpr int kAttributesMessageType = 4012;

// Both codes must be good: the status of the send itself and the one in apiStatus. Either one
// alone can report the failure.
bool sendSucceeded(const TovraSendContext *context)
{
    return context->status == TOVRA_STATUS_OK && context->apiStatus == 0;
}

// The attribute list of the attributes message this send built, or nothing when it built none.
bool sentAttributes(TovraSendContext *context, QList<TovraMessageAttributes> *attributes)
{
    if (!context->compose)
        return false;
    // The list is read back from the body that was actually sent, so the completion works on the
    // same records without a separate copy in the arguments. Any missing level, from outbox to
    // attributes message, gives false.
    TovraMessage *outbox = context->compose->outbox();
    const MessageBody *body = outbox ? outbox->messageBody() : nullptr;
    if (!body || !body->has_control() || !body->control().has_messageattributesmsg())
        return false;
    const TovraGroupControlMessageAttributes sent(
        body->control().messageattributesmsg(), context->getArgument(kArgVGroupId).toString());
    *attributes = sent.attributes();
    return true;
}

// Takes back the marks set by messageAttributesStart and skips messages that are gone. The start
// method passes announce as false, because it set the marks without announcing them; a failed send
// passes true, since the screens may have drawn the mark by then.
void clearPending(TovraConvo *convo, const QList<TovraMessageAttributes> &attributes, bool announce)
{
    for (const TovraMessageAttributes &record : attributes) {
        TovraMessage *message = convo->findMessage(record.messageID);
        if (!message)
            continue;
        message->attributesPending = false;
        if (announce)
            message->emitChanged();
    }
}

} // namespace

// A message whose class is still ClassUnsupported is classified by its type instead; any other
// stored class is taken as it is.
qint32 TovraMsgSubscriber::messageClassOf(const TovraMessage *message)
{
    return message->msgClass == TovraMessage::ClassUnsupported
        ? TovraMessage::messageClassForType(message->type)
        : message->msgClass;
}

// An incoming message marked as synced was written by this account on another device. A null
// message gives false, which syncedOutbox relies on.
bool TovraMsgSubscriber::isSentBySelf(const TovraMessage *message)
{
    return message && message->isInbox() && message->synced;
}

TovraMessage *TovraMsgSubscriber::syncedOutbox(TovraMessage *message)
{
    return isSentBySelf(message) ? static_cast<TovraInbox *>(message)->convertedOutbox : nullptr;
}

// Returns null for an invalid message or an empty body. Otherwise the caller owns the context
// until runtimeSendMessage takes it, and must delete it if that call returns false.
TovraSendContext *TovraMsgSubscriber::makeControlSend(
    const TovraControlMessage &message, TovraConvo *convo, const QList<TovraUser *> &recipients)
{
    if (!message.isValid())
        return nullptr;
    const QByteArray body = message.serialize();
    if (body.isEmpty())
        return nullptr;
    return new TovraSendContext(
        TovraControlMessage::messageTypeOf(message.ctlMsgType()), convo, body, recipients);
}

// ---- Recall and delete
// ----------------------------------------------------------------------------

void TovraMsgSubscriber::deleteMessageStart(
    const QString &vGroupID, const QString &msgID, bool isRecall)
{
    if (TovraConvo *convo = TovraConvo::findConvo(vGroupID))
        deleteMessageStart(convo, msgID, isRecall);
}

// Only starts the operation. The message stays in the conversation until the send succeeds and
// deleteMessageDone removes it, so a failed recall or delete leaves it in place.
void TovraMsgSubscriber::deleteMessageStart(TovraConvo *convo, const QString &msgID, bool isRecall)
{
    if (!convo)
        return;
    const TovraGroupControlDeleteMessage control(convo, msgID, isRecall);
    if (!control.isValid()) {
        emit signalError(isRecall ? tr("RECALL MESSAGE: Failed\n Invalid control message")
                                  : tr("DELETE MESSAGE: Failed\n Invalid control message"));
        return;
    }
    // A recall reaches every member; a delete only this account's other devices.
    QList<TovraUser *> recipients;
    if (!isRecall) {
        TovraUser *self = TovraUser::getSelfUser();
        // Going on without a self user would leave the recipient list empty, and an empty list
        // means every member: a private delete would go out to the whole conversation.
        if (!self)
            return;
        recipients.append(self);
    }
    TovraSendContext *context = makeControlSend(control, convo, recipients);
    if (!context)
        return;
    context->arguments.insert(kArgVGroupId, convo->vGroupID);
    context->arguments.insert(kArgMessageId, msgID);
    context->arguments.insert(kArgRecall, isRecall);
    // Connected before the send so that its completion cannot be missed, and queued so that the
    // slot runs on this object's thread.
    connect(context, &TovraSendContext::signalRequestCompleted, this,
        &TovraMsgSubscriber::deleteMessageDone, Qt::QueuedConnection);
    if (!runtimeSendMessage(context, false)) {
        // Nothing took the send: it would never complete.
        qCDebug(lcControl) << "DELETE MESSAGE: the message service did not take the send.";
        delete context;
    }
}

void TovraMsgSubscriber::deleteMessageDone(TovraSendContext *context)
{
    if (!context)
        return;
    const QString vGroupID = context->getArgument(kArgVGroupId).toString();
    const QString msgID = context->getArgument(kArgMessageId).toString();
    const bool isRecall = context->getArgument(kArgRecall).toBool();
    if (!sendSucceeded(context)) {
        const QString text
            = isRecall ? tr("RECALL MESSAGE: Failed\n%1") : tr("DELETE MESSAGE: Failed\n%1");
        emit signalError(text.arg(context->errorString()));
    } else {
        // The local copy goes through the same method as a control message from another device,
        // with this account as sender. The checks there still apply: a recall of someone else's
        // message changes nothing.
        onRecvDeleteMessage(TovraUser::getSelfUser(), vGroupID, msgID, isRecall);
    }
    context->deleteLater();
}

// Shared by received control messages and this account's own completed sends. The sender decides
// what is allowed: a recall needs the message's author, a delete needs this account. False means
// that nothing was removed.
bool TovraMsgSubscriber::onRecvDeleteMessage(
    TovraUser *sender, const QString &vGroupID, const QString &msgID, bool isRecall)
{
    TovraConvo *convo = TovraConvo::findConvo(vGroupID);
    if (!convo || !sender)
        return false;
    TovraMessage *message = convo->findMessage(msgID);
    if (!message)
        return false;
    if (isRecall) {
        // Only the author takes a message back.
        if (message->getSenderUser() != sender) {
            qCDebug(lcControl) << "RECALL MESSAGE: ignored, not from the message's author.";
            return false;
        }
        // Handled while the message still exists, because its read flag is needed. The
        // conversation is saved and announced only if takeUnread reports a change.
        if (!message->isRead && convo->takeUnread()) {
            convo->dirty = true;
            convo->Save();
            TovraConvo::getConvoList()->emitChangedItem(convo);
        }
    } else if (sender != TovraUser::getSelfUser()) {
        // A delete only ever comes from this account's own devices.
        qCDebug(lcControl) << "DELETE MESSAGE: ignored, not from this account.";
        return false;
    }
    message->remove(true);
    message->reap();
    return true;
}

// ---- Starring
// -------------------------------------------------------------------------------------

bool TovraMsgSubscriber::messageAttributesStart(
    const QString &vGroupID, const QList<TovraMessageAttributes> &attributes)
{
    TovraConvo *convo = TovraConvo::findConvo(vGroupID);
    return convo && messageAttributesStart(convo, attributes);
}

// Marks the listed messages as pending, then sends the new flags to this account's own devices.
// The starred flags themselves change only in onRecvMessageAttributes, after the send has
// succeeded.
bool TovraMsgSubscriber::messageAttributesStart(
    TovraConvo *convo, const QList<TovraMessageAttributes> &attributes)
{
    if (!convo)
        return false;
    for (const TovraMessageAttributes &record : attributes) {
        if (TovraMessage *message = convo->findMessage(record.messageID))
            message->attributesPending = true;
    }
    const TovraGroupControlMessageAttributes control(convo, attributes);
    TovraSendContext *context = nullptr;
    if (!control.isValid()) {
        emit signalError(tr("MESSAGE ATTRIBUTES: Failed\n Invalid control message"));
    } else if (TovraUser *self = TovraUser::getSelfUser()) {
        // The recipient list names this account alone, which keeps the stars from the other
        // members.
        context = makeControlSend(control, convo, { self });
        if (!context)
            emit signalError(tr("MESSAGE ATTRIBUTES: messageBody is empty"));
    }
    if (context) {
        context->arguments.insert(kArgVGroupId, convo->vGroupID);
        connect(context, &TovraSendContext::signalRequestCompleted, this,
            &TovraMsgSubscriber::messageAttributesDone, Qt::QueuedConnection);
        if (runtimeSendMessage(context, false))
            return true; // the pending marks stay until the send completes
        delete context;
    }
    // Each failure ends here: an invalid message, no self user, an empty body or a refused send.
    // No completion will follow, so the marks must be cleared now or the messages would stay
    // pending.
    clearPending(convo, attributes, false);
    return false;
}

void TovraMsgSubscriber::messageAttributesDone(TovraSendContext *context)
{
    if (!context)
        return;
    const QString vGroupID = context->getArgument(kArgVGroupId).toString();
    QList<TovraMessageAttributes> attributes;
    const bool built = sentAttributes(context, &attributes);
    if (sendSucceeded(context)) {
        // On success the receiving method sets the flags and clears the pending marks in one go,
        // so clearPending is needed only on the failure path.
        if (built)
            onRecvMessageAttributes(TovraUser::getSelfUser(), vGroupID, attributes);
    } else {
        TovraConvo *convo = TovraConvo::findConvo(vGroupID);
        if (convo && built)
            clearPending(convo, attributes, true);
        emit signalError(tr("MESSAGE ATTRIBUTES: Failed\n%1").arg(context->errorString()));
    }
    context->deleteLater();
}

bool TovraMsgSubscriber::onRecvMessageAttributes(
    TovraUser *sender, const QString &vGroupID, const QList<TovraMessageAttributes> &attributes)
{
    // Attributes travel only between the devices of one account.
    if (!sender || sender != TovraUser::getSelfUser())
        return false;
    TovraConvo *convo = TovraConvo::findConvo(vGroupID);
    if (!convo)
        return false;
    // Filled in the order of the attributes, and a missing message ends the method, so entry i of
    // both lists speaks of the same message. With three records and the second one missing, the
    // first is found but not changed. If a message is listed twice, the later flag wins.
    QList<TovraMessage *> changed;
    for (const TovraMessageAttributes &record : attributes) {
        TovraMessage *message = convo->findMessage(record.messageID);
        if (!message) {
            qCDebug(lcControl) << "MESSAGE ATTRIBUTES: a listed message is missing, nothing saved.";
            return false;
        }
        changed.append(message);
    }
    // Applied only once every listed message is known to be here.
    for (int i = 0; i < changed.size(); ++i) {
        changed.at(i)->isMsgStarred = attributes.at(i).isStarred;
        changed.at(i)->attributesPending = false;
    }
    // A short count is only logged; the flags in memory keep their new values.
    const int saved = TovraMessage::bulkUpdate(changed, false);
    if (saved < changed.size())
        qCDebug(lcControl) << "MESSAGE ATTRIBUTES: saved" << saved << "of" << changed.size();
    // Announced after the whole batch is set and saved, so a listener that looks at several
    // messages sees all the new flags.
    for (TovraMessage *message : qAsConst(changed))
        message->emitChanged();
    return true;
}
