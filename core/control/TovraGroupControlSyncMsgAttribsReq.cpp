/*
 * Asks for message attributes with a request that has no fields filled in: serialize runs
 * toMessageBody, which marks the action and adds nothing to it.
 */
#include "core/control/TovraGroupControlSyncMsgAttribsReq.h"

#include "proto/MessageBody.pb.h"

namespace TovraCore {

TovraGroupControlSyncMsgAttribsReq::TovraGroupControlSyncMsgAttribsReq()
    : TovraControlMessage(TovraCtlMsg::kSyncMsgAttributesRequest, QString())
{ }

QByteArray TovraGroupControlSyncMsgAttribsReq::serialize() const
{
    return serializeBody([this](MessageBody &body) { toMessageBody(body); });
}

QString TovraGroupControlSyncMsgAttribsReq::displayText(const QString &senderName) const
{
    return tr("Sync Message Attributes message received from %1.").arg(senderName);
}

void TovraGroupControlSyncMsgAttribsReq::toMessageBody(MessageBody &body) const
{
    startControlBody(body);
    // The call creates the empty submessage, whose presence is the whole request.
    body.mutable_control()->mutable_messageattributessyncrequest();
}

} // namespace TovraCore
