/*
 * Converts a list of starred flags, each tied to a message id, to and from the wire's
 * messageattributesmsg action; serialize runs toMessageBody, and the second constructor rebuilds
 * the list.
 */
#include "core/control/TovraGroupControlMessageAttributes.h"

#include "core/model/TovraConvo.h"
#include "proto/MessageBody.pb.h"

namespace TovraCore {

// A null convo gives an empty group id.
TovraGroupControlMessageAttributes::TovraGroupControlMessageAttributes(
    TovraConvo *convo, const QList<TovraMessageAttributes> &attributes)
    : TovraControlMessage(TovraCtlMsg::kMessageAttributes, convo ? convo->vGroupId() : QString())
    , m_convo(convo)
    , m_attributes(attributes)
{ }

TovraGroupControlMessageAttributes::TovraGroupControlMessageAttributes(
    const MessageBody_Control_MessageAttributesMsg &message, const QString &vGroupID)
    : TovraControlMessage(TovraCtlMsg::kMessageAttributes, vGroupID)
{
    // Entries keep their wire order and are not merged, so an id that comes twice is stored twice.
    for (const auto &entry : message.attributes())
        m_attributes.append({ QString::fromStdString(entry.messageid()), entry.isstarred() });
}

QByteArray TovraGroupControlMessageAttributes::serialize() const
{
    return serializeBody([this](MessageBody &body) { toMessageBody(body); });
}

QString TovraGroupControlMessageAttributes::displayText(const QString &senderName) const
{
    return tr("%1 has updated attributes on this message.").arg(senderName);
}

void TovraGroupControlMessageAttributes::toMessageBody(MessageBody &body) const
{
    startControlBody(body);
    addPeerTarget(body, m_convo);
    MessageBody_Control_MessageAttributesMsg *message
        = body.mutable_control()->mutable_messageattributesmsg();
    // Each pair becomes one entry in list order; an empty list still sends the action, with no
    // entries in it.
    for (const TovraMessageAttributes &attributes : m_attributes) {
        auto *entry = message->add_attributes();
        entry->set_messageid(attributes.messageID.toStdString());
        // Written for false as well, since a cleared star has to travel too.
        entry->set_isstarred(attributes.isStarred);
    }
}

} // namespace TovraCore
