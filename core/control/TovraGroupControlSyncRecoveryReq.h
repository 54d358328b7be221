#pragma once

#include "core/control/TovraControlMessage.h"

class MessageBody_Control_StateRecoveryRequest;

namespace TovraCore {

// "recovery request" (command 8): asks a room's members for their log of its control messages.
class TovraGroupControlSyncRecoveryReq : public TovraControlMessage
{
public:
    // A null refid leaves the field out of the body; an empty one sends it empty.
    explicit TovraGroupControlSyncRecoveryReq(const QString &refid);
    explicit TovraGroupControlSyncRecoveryReq(
        const MessageBody_Control_StateRecoveryRequest &request);

    bool isValid() const override { return true; }
    QByteArray serialize() const override;
    QString displayText(const QString &senderName) const override;
    virtual void toMessageBody(MessageBody &body) const;

    QString refid() const { return m_refid; }

private:
    QString m_refid;
};

} // namespace TovraCore
