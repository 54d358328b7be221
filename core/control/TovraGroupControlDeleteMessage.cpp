/*
 * Carries a request to recall or delete one message, named by its id, to and from the wire's
 * deletemsgrequest action: serialize runs toMessageBody, and the second constructor reads the same
 * two fields back.
 */
#include "core/control/TovraGroupControlDeleteMessage.h"

#include "core/model/TovraConvo.h"
#include "proto/MessageBody.pb.h"

namespace TovraCore {

// A null convo is allowed and gives an empty group id.
TovraGroupControlDeleteMessage::TovraGroupControlDeleteMessage(
    TovraConvo *convo, const QString &msgID, bool isRecallMsg)
    : TovraControlMessage(TovraCtlMsg::kRecallDeleteMessage, convo ? convo->vGroupId() : QString())
    , m_convo(convo)
    , m_msgID(msgID)
    , m_isRecallMsg(isRecallMsg)
{ }

// m_convo stays null here; the group id alone tells where the message belongs.
TovraGroupControlDeleteMessage::TovraGroupControlDeleteMessage(
    const MessageBody_Control_DeleteMsgRequest &request, const QString &vGroupID)
    : TovraControlMessage(TovraCtlMsg::kRecallDeleteMessage, vGroupID)
    , m_msgID(QString::fromStdString(request.msgid()))
    , m_isRecallMsg(request.isrecallmsg())
{ }

QByteArray TovraGroupControlDeleteMessage::serialize() const
{
    return serializeBody([this](MessageBody &body) { toMessageBody(body); });
}

QString TovraGroupControlDeleteMessage::displayText(const QString &senderName) const
{
    return tr("%1 has deleted this message.").arg(senderName);
}

void TovraGroupControlDeleteMessage::toMessageBody(MessageBody &body) const
{
    startControlBody(body);
    // Works from m_convo and not from the group id, so a received message passes null here.
    addPeerTarget(body, m_convo);
    MessageBody_Control_DeleteMsgRequest *request
        = body.mutable_control()->mutable_deletemsgrequest();
    request->set_msgid(m_msgID.toStdString());
    // Written also when false: peers tell a deletion from a recall by the field's value.
    request->set_isrecallmsg(m_isRecallMsg);
}

} // namespace TovraCore
