#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class MessageBody;

namespace TovraCore {

class TovraAudioVideoControlMessage;
class TovraMessage;

// What the screens show of a call message: a copy of its call message's values. A default
// object (and one built from a body without a call message) is no call message: isCallMessage
// is false, subType -1 and every value empty.
class TovraCallMessageInfo
{
public:
    TovraCallMessageInfo() = default;
    explicit TovraCallMessageInfo(const TovraAudioVideoControlMessage &message);

    static TovraCallMessageInfo fromMessageBody(const MessageBody &body);
    // From a stored message's parsed body, parsing its body bytes when it has none.
    static TovraCallMessageInfo fromMessage(const TovraMessage *message);

    bool isCallMessage() const { return m_subType >= 0; }
    // 0 call start, 1-3 the summary's kind (1 when it carries none), 4 silent ring.
    int subType() const { return m_subType; }
    QString callId() const { return m_callId; }
    QByteArray callKey() const { return m_callKey; }
    QString callUri() const { return m_callUri; }
    QString inviteMsgId() const { return m_inviteMsgId; }
    QStringList participants() const { return m_participants; }
    // The invitation's meeting start id when set, else the referenced start message id.
    QString callStartMsgId() const { return m_callStartMsgId; }
    // Seconds; 0 except in a summary.
    qint64 duration() const { return m_duration; }

private:
    int m_subType = -1;
    QString m_callId;
    QByteArray m_callKey;
    QString m_callUri;
    QString m_inviteMsgId;
    QStringList m_participants;
    QString m_callStartMsgId;
    qint64 m_duration = 0;
};

} // namespace TovraCore
