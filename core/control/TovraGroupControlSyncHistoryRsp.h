#pragma once

#include "core/control/TovraControlMessage.h"
#include "core/model/TovraRoomEventLog.h"

#include <QList>

class MessageBody_Control_StateRecoveryResponse;

namespace TovraCore {

// "history response" (command 11): a list of logged control-message events. It has no body
// form of its own (serialize is always empty); the recovery response is the one that travels.
class TovraGroupControlSyncHistoryRsp : public TovraControlMessage
{
public:
    // The events are copied.
    explicit TovraGroupControlSyncHistoryRsp(const QList<DbMsgEvent> &events = {});
    // Events of a received response, each with ctlMsgType 0 and the low 32 bits of its time.
    explicit TovraGroupControlSyncHistoryRsp(
        const MessageBody_Control_StateRecoveryResponse &response);

    bool isValid() const override { return true; }
    QByteArray serialize() const override;
    QString displayText(const QString &senderName) const override;

    const QList<DbMsgEvent> &events() const { return m_events; }

protected:
    TovraGroupControlSyncHistoryRsp(TovraCtlMsgType ctlMsgType, const QList<DbMsgEvent> &events);
    TovraGroupControlSyncHistoryRsp(
        TovraCtlMsgType ctlMsgType, const MessageBody_Control_StateRecoveryResponse &response);

    QList<DbMsgEvent> m_events;
};

} // namespace TovraCore
