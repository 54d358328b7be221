#pragma once

#include "core/control/TovraGroupControlSyncHistoryRsp.h"

namespace TovraCore {

// "recovery response" (command 9): a member's log of a room's control messages, sent to the
// device that asked for it.
class TovraGroupControlSyncRecoveryRsp : public TovraGroupControlSyncHistoryRsp
{
public:
    // The events are copied with all their fields (ctlMsgType is not sent).
    explicit TovraGroupControlSyncRecoveryRsp(const QList<DbMsgEvent> &events);
    explicit TovraGroupControlSyncRecoveryRsp(
        const MessageBody_Control_StateRecoveryResponse &response);

    QByteArray serialize() const override;
    QString displayText(const QString &senderName) const override;
    virtual void toMessageBody(MessageBody &body) const;
};

} // namespace TovraCore
