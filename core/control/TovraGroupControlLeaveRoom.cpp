/*
 * Tells a room or group that the sender has left it, through an empty leave action that
 * toMessageBody adds when serialize runs it.
 */
#include "core/control/TovraGroupControlLeaveRoom.h"

#include "proto/MessageBody.pb.h"

namespace TovraCore {

TovraGroupControlLeaveRoom::TovraGroupControlLeaveRoom(const QString &vGroupID)
    : TovraControlMessage(TovraCtlMsg::kLeaveRoom, vGroupID)
{ }

// The action has nothing to read, so only the group id is passed on.
TovraGroupControlLeaveRoom::TovraGroupControlLeaveRoom(
    const MessageBody_Control_Leave &, const QString &vGroupID)
    : TovraControlMessage(TovraCtlMsg::kLeaveRoom, vGroupID)
{ }

QByteArray TovraGroupControlLeaveRoom::serialize() const
{
    return serializeBody([this](MessageBody &body) { toMessageBody(body); });
}

QString TovraGroupControlLeaveRoom::displayText(const QString &senderName) const
{
    return tr("%1 has left this %2.").arg(senderName, convoKindWord(false));
}

void TovraGroupControlLeaveRoom::toMessageBody(MessageBody &body) const
{
    startControlBody(body);
    // The accessor creates the empty submessage; without this call the body would carry no leave
    // action.
    body.mutable_control()->mutable_leave();
}

} // namespace TovraCore
