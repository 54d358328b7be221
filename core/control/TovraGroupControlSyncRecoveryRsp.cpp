/*
 * Sends and reads a log of control messages as the recoveryresponse action. Storage and unpacking
 * come from the history response class; this one passes its own command to the protected
 * constructors and replaces the empty serialize with one that writes m_events.
 */
#include "core/control/TovraGroupControlSyncRecoveryRsp.h"

#include "proto/MessageBody.pb.h"

namespace TovraCore {

TovraGroupControlSyncRecoveryRsp::TovraGroupControlSyncRecoveryRsp(const QList<DbMsgEvent> &events)
    : TovraGroupControlSyncHistoryRsp(TovraCtlMsg::kRecoveryResponse, events)
{ }

TovraGroupControlSyncRecoveryRsp::TovraGroupControlSyncRecoveryRsp(
    const MessageBody_Control_StateRecoveryResponse &response)
    : TovraGroupControlSyncHistoryRsp(TovraCtlMsg::kRecoveryResponse, response)
{ }

QByteArray TovraGroupControlSyncRecoveryRsp::serialize() const
{
    return serializeBody([this](MessageBody &body) { toMessageBody(body); });
}

QString TovraGroupControlSyncRecoveryRsp::displayText(const QString &senderName) const
{
    return tr("Sync Recovery Response message received from %1.").arg(senderName);
}

void TovraGroupControlSyncRecoveryRsp::toMessageBody(MessageBody &body) const
{
    startControlBody(body);
    MessageBody_Control_StateRecoveryResponse *response
        = body.mutable_control()->mutable_recoveryresponse();
    // List order is kept, and an empty list still produces the action, with no entries in it.
    for (const DbMsgEvent &event : m_events) {
        auto *info = response->add_responses();
        info->set_msgid(event.msgID.toStdString());
        info->set_key(event.msgKey.toStdString());
        info->set_senderuser(event.senderUserIDHash.toStdString());
        info->set_senderapp(event.senderAppIDHash.toStdString());
        // The cast keeps the low 32 bits, so a negative type would travel as a large number, -1 as
        // 4294967295.
        info->set_type(quint32(event.msgType));
        // Sign-extended: -1 travels with all 64 bits set.
        info->set_timestamp(quint64(qint64(event.timestamp)));
    }
}

} // namespace TovraCore
