/*
 * Holds a list of logged events, either handed in or unpacked from a received response, under a
 * command type. The public constructors delegate to protected ones that take the type, so a
 * subclass can share the storage and the unpacking under its own command.
 */
#include "core/control/TovraGroupControlSyncHistoryRsp.h"

#include "proto/MessageBody.pb.h"

namespace TovraCore {

namespace {

QList<DbMsgEvent> eventsOf(const MessageBody_Control_StateRecoveryResponse &response)
{
    // refResponse is not read: nothing writes it.
    QList<DbMsgEvent> events;
    // One event for each entry, in wire order; a response without entries gives an empty list.
    for (const auto &info : response.responses())
        events.append(DbMsgEvent(info));
    return events;
}

} // namespace

TovraGroupControlSyncHistoryRsp::TovraGroupControlSyncHistoryRsp(const QList<DbMsgEvent> &events)
    : TovraGroupControlSyncHistoryRsp(TovraCtlMsg::kHistoryResponse, events)
{ }

TovraGroupControlSyncHistoryRsp::TovraGroupControlSyncHistoryRsp(
    const MessageBody_Control_StateRecoveryResponse &response)
    : TovraGroupControlSyncHistoryRsp(TovraCtlMsg::kHistoryResponse, response)
{ }

// Both protected constructors leave the group id empty, so it does not tell which room the events
// belong to.
TovraGroupControlSyncHistoryRsp::TovraGroupControlSyncHistoryRsp(
    TovraCtlMsgType ctlMsgType, const QList<DbMsgEvent> &events)
    : TovraControlMessage(ctlMsgType, QString())
    , m_events(events)
{ }

TovraGroupControlSyncHistoryRsp::TovraGroupControlSyncHistoryRsp(
    TovraCtlMsgType ctlMsgType, const MessageBody_Control_StateRecoveryResponse &response)
    : TovraControlMessage(ctlMsgType, QString())
    , m_events(eventsOf(response))
{ }

QByteArray TovraGroupControlSyncHistoryRsp::serialize() const
{
    return {};
}

QString TovraGroupControlSyncHistoryRsp::displayText(const QString &senderName) const
{
    return tr("Sync History Response message received from %1.").arg(senderName);
}

} // namespace TovraCore
