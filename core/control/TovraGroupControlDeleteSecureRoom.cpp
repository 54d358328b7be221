/*
 * Announces that the sender deleted a room or conversation; no field of the destroy action is
 * filled in or read, so its presence and the group id carry the message.
 */
#include "core/control/TovraGroupControlDeleteSecureRoom.h"

#include "core/model/TovraConvo.h"
#include "proto/MessageBody.pb.h"

namespace TovraCore {

// Without a conversation the group id is empty.
TovraGroupControlDeleteSecureRoom::TovraGroupControlDeleteSecureRoom(TovraConvo *convo)
    : TovraControlMessage(TovraCtlMsg::kDeleteRoom, convo ? convo->vGroupId() : QString())
    , m_convo(convo)
{ }

TovraGroupControlDeleteSecureRoom::TovraGroupControlDeleteSecureRoom(
    const MessageBody_Control_Destroy &, const QString &vGroupID)
    : TovraControlMessage(TovraCtlMsg::kDeleteRoom, vGroupID)
{ }

QByteArray TovraGroupControlDeleteSecureRoom::serialize() const
{
    return serializeBody([this](MessageBody &body) { toMessageBody(body); });
}

QString TovraGroupControlDeleteSecureRoom::displayText(const QString &senderName) const
{
    return tr("%1 has deleted this %2.").arg(senderName, convoKindWord(false));
}

void TovraGroupControlDeleteSecureRoom::toMessageBody(MessageBody &body) const
{
    startControlBody(body);
    addPeerTarget(body, m_convo);
    // Calling the mutable accessor is enough to mark the empty action as present in the body.
    body.mutable_control()->mutable_destroy();
}

} // namespace TovraCore
