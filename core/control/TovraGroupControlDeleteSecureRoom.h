#pragma once

#include "core/control/TovraControlMessage.h"

class MessageBody_Control_Destroy;

namespace TovraCore {

class TovraConvo;

// "delete room" (command 6): the room or conversation was deleted by the sender.
class TovraGroupControlDeleteSecureRoom : public TovraControlMessage
{
public:
    // To send; the conversation is not owned and must outlive the message.
    explicit TovraGroupControlDeleteSecureRoom(TovraConvo *convo);
    TovraGroupControlDeleteSecureRoom(
        const MessageBody_Control_Destroy &destroy, const QString &vGroupID);

    bool isValid() const override { return true; }
    QByteArray serialize() const override;
    QString displayText(const QString &senderName) const override;
    // A one-to-one conversation's body names its peer in targetUsers.
    virtual void toMessageBody(MessageBody &body) const;

    TovraConvo *convo() const { return m_convo; }

private:
    TovraConvo *m_convo = nullptr; // null when received
};

} // namespace TovraCore
