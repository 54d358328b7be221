#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class MessageBody;
class MessageBody_CallMessage_CallStart;
class MessageBody_CallMessage_CallSummary;
class MessageBody_CallMessage_SilentRing;

namespace TovraCore {

class TovraConvo;
class TovraUser;

// Kinds of call message (msgType). 0-3 equal the wire call status; a silent ring has none; a
// failed call goes on the wire with status 4 (FAILED).
constexpr qint32 TOVRA_AV_MSG_CALLSTART = 0;
constexpr qint32 TOVRA_AV_MSG_COMPLETEDCALL = 1;
constexpr qint32 TOVRA_AV_MSG_MISSEDCALL = 2;
constexpr qint32 TOVRA_AV_MSG_DECLINEDCALL = 3;
constexpr qint32 TOVRA_AV_MSG_SILENTRING = 4;
// The callee answered and its media could not start: a summary only the callee sends.
constexpr qint32 TOVRA_AV_MSG_FAILEDCALL = 5;

// The call API version this client speaks and writes into every call message it builds.
constexpr qint64 TOVRA_AV_API_VERSION = 2;

// The three texts that describe a call message to the user: the line shown in the conversation,
// the line under it, and the notification text (empty when the message notifies nobody).
struct TovraCallDescriptions
{
    QString statusMsg;
    QString subStatusMsg;
    QString notificationMsg;
};

// A call message (message type 7000) in memory: a call or meeting start, a summary that closes
// it, or a silent ring that stops this account's other devices ringing. A plain value; whoever
// builds one owns it.
class TovraAudioVideoControlMessage
{
public:
    // Received forms. The wire status of a call start is not read; a summary without a status
    // is a completed call; a call start without a version is version 1.
    explicit TovraAudioVideoControlMessage(const MessageBody_CallMessage_CallStart &start);
    explicit TovraAudioVideoControlMessage(const MessageBody_CallMessage_CallSummary &summary);
    explicit TovraAudioVideoControlMessage(const MessageBody_CallMessage_SilentRing &ring);
    // A call start (or a meeting invitation when inviteMsgId is set) to send.
    TovraAudioVideoControlMessage(qint32 msgType, const QString &callId, const QByteArray &callKey,
        const QString &callUri, const QStringList &participants, const QString &inviteMsgId);
    // A summary to send, referring to the call start message msgId.
    TovraAudioVideoControlMessage(qint32 msgType, const QString &msgId, qint64 callDuration);
    // A kind and a referenced call start message only (the silent ring); wire status 0.
    TovraAudioVideoControlMessage(qint32 msgType, const QString &msgId);
    virtual ~TovraAudioVideoControlMessage();

    TovraAudioVideoControlMessage(const TovraAudioVideoControlMessage &) = default;
    TovraAudioVideoControlMessage &operator=(const TovraAudioVideoControlMessage &) = default;

    // A new message for a parsed body holding a call start, summary or silent ring, owned by the
    // caller; null for any other body.
    static TovraAudioVideoControlMessage *fromMessageBody(const MessageBody &body);

    // Fills body as a call message from the signed-in user to targets (the signed-in user is
    // never a target). Any other content of body is replaced.
    void toMessageBody(MessageBody &body, const QList<TovraUser *> &targets) const;
    // The serialised body for targets; empty when it cannot be serialised.
    QByteArray serialize(const QList<TovraUser *> &targets) const;

    // True only for the call API version this client speaks; logs the mismatch otherwise.
    bool isSupportedVersion() const;
    bool isValid() const { return true; }

    // The texts for a message from sender in convo; three empty texts when either is null or
    // for a silent ring. Translated in the context "TovraAudioVideoControlMessage".
    TovraCallDescriptions descriptions(TovraUser *sender, TovraConvo *convo) const;

    qint32 msgType() const { return m_msgType; }
    qint32 callStatus() const { return m_callStatus; }
    QString callId() const { return m_callId; }
    QByteArray callKey() const { return m_callKey; }
    QString callUri() const { return m_callUri; }
    QStringList participants() const { return m_participants; }
    QString msgId() const { return m_msgId; }
    QString inviteMsgId() const { return m_inviteMsgId; }
    qint64 callDuration() const { return m_callDuration; }
    qint64 version() const { return m_version; }
    // The id of the call start message this message belongs to: the meeting's start message for
    // an invitation, the referenced start for a summary or silent ring; empty for a plain start.
    QString callStartMsgId() const { return m_inviteMsgId.isEmpty() ? m_msgId : m_inviteMsgId; }

private:
    qint32 m_msgType = TOVRA_AV_MSG_CALLSTART;
    qint32 m_callStatus = 0;
    QString m_callId;
    QByteArray m_callKey;
    QString m_callUri;
    QStringList m_participants;
    QString m_msgId;
    QString m_inviteMsgId;
    qint64 m_callDuration = 0;
    qint64 m_version = TOVRA_AV_API_VERSION;
};

} // namespace TovraCore
