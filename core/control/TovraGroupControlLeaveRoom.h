#pragma once

#include "core/control/TovraControlMessage.h"

class MessageBody_Control_Leave;

namespace TovraCore {

// "leave room" (command 3): the sender left the room or group.
class TovraGroupControlLeaveRoom : public TovraControlMessage
{
public:
    explicit TovraGroupControlLeaveRoom(const QString &vGroupID = QString());
    TovraGroupControlLeaveRoom(const MessageBody_Control_Leave &leave, const QString &vGroupID);

    bool isValid() const override { return true; }
    QByteArray serialize() const override;
    QString displayText(const QString &senderName) const override;
    virtual void toMessageBody(MessageBody &body) const;
};

} // namespace TovraCore
