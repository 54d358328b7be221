#pragma once

#include "core/control/TovraControlMessage.h"
#include "core/control/TovraMessageAttributes.h"

#include <QList>

class MessageBody_Control_MessageAttributesMsg;

namespace TovraCore {

class TovraConvo;

// "message attibutes" (command 12): new starred flags of messages, for the account's own devices.
class TovraGroupControlMessageAttributes : public TovraControlMessage
{
public:
    // To send; the conversation is not owned and must outlive the message.
    TovraGroupControlMessageAttributes(
        TovraConvo *convo, const QList<TovraMessageAttributes> &attributes);
    TovraGroupControlMessageAttributes(
        const MessageBody_Control_MessageAttributesMsg &message, const QString &vGroupID);

    bool isValid() const override { return true; }
    QByteArray serialize() const override;
    QString displayText(const QString &senderName) const override;
    // A one-to-one conversation's body names its peer in targetUsers.
    virtual void toMessageBody(MessageBody &body) const;

    TovraConvo *convo() const { return m_convo; }
    QList<TovraMessageAttributes> attributes() const { return m_attributes; }

private:
    TovraConvo *m_convo = nullptr; // null when received
    QList<TovraMessageAttributes> m_attributes;
};

} // namespace TovraCore
