#pragma once

#include <QByteArray>
#include <QString>

class MessageBody;
class MessageBody_KeyVerify;

namespace TovraCore {

class TovraConvo;

// An identity-verification message (type 3000): a request, an answer, or a "not now" that only
// this account's other devices hear of. Built from and written into the keyVerify content of a
// message body. Plain value; usable from any thread.
class TovraKeyVerificationMessage
{
public:
    enum Kind {
        KindUnrecognised = 0,
        KindRequest = 1,
        KindAccept = 2,
        KindComplete = 3,
        KindDecline = 4,
        KindNotNow = 5
    };

    // For sending: the kind sets the reply and accept flags; the caller fills key, videoHash,
    // verifiedKey and postponedIDHash as the kind needs. The text is not sent.
    TovraKeyVerificationMessage(int kind, const QString &text);
    // Received: the kind follows from which fields were present on the wire.
    explicit TovraKeyVerificationMessage(const MessageBody_KeyVerify &keyVerify);
    virtual ~TovraKeyVerificationMessage();

    // Fills the body for the conversation (or none): sender name, the peer as target in a
    // one-to-one conversation, and the keyVerify fields of the kind.
    virtual void toMessageBody(MessageBody &body, const TovraConvo *convo) const;

    // A new object when the body holds a verification message, else null; the caller owns it.
    static TovraKeyVerificationMessage *fromMessageBody(const MessageBody &body);
    // The serialized body; empty when serialization fails.
    QByteArray serialize(const TovraConvo *convo) const;

    int messageKind() const { return m_kind; }
    // The sender's verification data key (request, accept).
    QByteArray key() const { return m_key; }
    void setKey(const QByteArray &key) { m_key = key; }

    QString videoHash; // the hash of the sender's verification data (request, accept)
    int reply = 0;
    int accept = 0;
    QByteArray verifiedKey; // the peer's signing key as the sender knows it
    QString postponedIDHash; // the peer's user id (not now)

private:
    int m_kind = KindUnrecognised;
    QByteArray m_key;
};

} // namespace TovraCore
