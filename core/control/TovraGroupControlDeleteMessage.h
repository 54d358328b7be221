#pragma once

#include "core/control/TovraControlMessage.h"

class MessageBody_Control_DeleteMsgRequest;

namespace TovraCore {

class TovraConvo;

// "recall/delete message" (command 7): one message is to be recalled (for everybody) or deleted
// (on the sender's own devices).
class TovraGroupControlDeleteMessage : public TovraControlMessage
{
public:
    // To send; the conversation is not owned and must outlive the message.
    TovraGroupControlDeleteMessage(TovraConvo *convo, const QString &msgID, bool isRecallMsg);
    TovraGroupControlDeleteMessage(
        const MessageBody_Control_DeleteMsgRequest &request, const QString &vGroupID);

    bool isValid() const override { return true; }
    QByteArray serialize() const override;
    QString displayText(const QString &senderName) const override;
    // A one-to-one conversation's body names its peer in targetUsers.
    virtual void toMessageBody(MessageBody &body) const;

    TovraConvo *convo() const { return m_convo; }
    QString msgID() const { return m_msgID; }
    bool isRecallMsg() const { return m_isRecallMsg; }

private:
    TovraConvo *m_convo = nullptr; // null when received
    QString m_msgID;
    bool m_isRecallMsg = false;
};

} // namespace TovraCore
