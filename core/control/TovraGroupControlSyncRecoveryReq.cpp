/*
 * Asks for a log of control messages, with a refid that may be absent, empty or filled. Null and
 * empty are kept apart throughout, since null stands for a field that is not written.
 */
#include "core/control/TovraGroupControlSyncRecoveryReq.h"

#include "proto/MessageBody.pb.h"

namespace TovraCore {

TovraGroupControlSyncRecoveryReq::TovraGroupControlSyncRecoveryReq(const QString &refid)
    : TovraControlMessage(TovraCtlMsg::kRecoveryRequest, QString())
    , m_refid(refid)
{ }

TovraGroupControlSyncRecoveryReq::TovraGroupControlSyncRecoveryReq(
    const MessageBody_Control_StateRecoveryRequest &request)
    : TovraControlMessage(TovraCtlMsg::kRecoveryRequest, QString())
    // Never null once received: an absent refid reads as empty.
    , m_refid(QString::fromStdString(request.refid()))
{
    // A null refid would make toMessageBody drop the field if a received request were serialized
    // again.
    if (m_refid.isNull())
        m_refid = QLatin1String("");
}

QByteArray TovraGroupControlSyncRecoveryReq::serialize() const
{
    return serializeBody([this](MessageBody &body) { toMessageBody(body); });
}

QString TovraGroupControlSyncRecoveryReq::displayText(const QString &senderName) const
{
    return tr("Sync Recovery Request message received from %1.").arg(senderName);
}

void TovraGroupControlSyncRecoveryReq::toMessageBody(MessageBody &body) const
{
    startControlBody(body);
    MessageBody_Control_StateRecoveryRequest *request
        = body.mutable_control()->mutable_recoveryrequest();
    // Testing isEmpty instead would also drop an empty refid, which has to be sent.
    if (!m_refid.isNull())
        request->set_refid(m_refid.toStdString());
}

} // namespace TovraCore
