/*
 * Copies the values of a call message out of a message body, so that the copy does not depend on
 * the body afterwards. fromMessage picks the body, fromMessageBody turns it into a temporary
 * control message, and the constructor reads that one value by value; a failure on the way gives
 * the default object.
 */
#include "core/control/TovraCallMessageInfo.h"

#include "core/control/TovraAudioVideoControlMessage.h"
#include "core/model/TovraMessage.h"
#include "proto/MessageBody.pb.h"
#include "proto/WireCodec.h"

#include <memory>

namespace TovraCore {

TovraCallMessageInfo::TovraCallMessageInfo(const TovraAudioVideoControlMessage &message)
    : m_subType(message.msgType())
    , m_callId(message.callId())
    , m_callKey(message.callKey())
    , m_callUri(message.callUri())
    , m_inviteMsgId(message.inviteMsgId())
    , m_participants(message.participants())
    , m_callStartMsgId(message.callStartMsgId())
    , m_duration(message.callDuration())
{ }

TovraCallMessageInfo TovraCallMessageInfo::fromMessageBody(const MessageBody &body)
{
    const std::unique_ptr<TovraAudioVideoControlMessage> message(
        TovraAudioVideoControlMessage::fromMessageBody(body));
    return message ? TovraCallMessageInfo(*message) : TovraCallMessageInfo();
}

TovraCallMessageInfo TovraCallMessageInfo::fromMessage(const TovraMessage *message)
{
    if (!message)
        return {};
    const MessageBody *body = message->messageBody();
    // A parsed body without a call message does not end the search: the stored bytes are then
    // parsed as well.
    if (body && body->has_callmessage())
        return fromMessageBody(*body);
    MessageBody parsed;
    if (!TovraWire::fromByteArray(message->bodyData, &parsed))
        return {};
    return fromMessageBody(parsed);
}

} // namespace TovraCore
