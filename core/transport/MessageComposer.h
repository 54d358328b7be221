#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>

class TovraMessageService;
class TovraSendContext;

// A text the user asks to send into one of their conversations. Mentions ("@name", "@all") are
// read from the text itself when it is encoded.
struct MessageComposeRequest
{
    QString convoId; // the conversation's vgroup id
    QString text; // as typed
};

enum class MessageSendStatus {
    Queued, // handed to the send worker; the completion follows
    Sent,
    Failed, // the send worker or the server refused it; the record shows the error
    Empty, // nothing left after trimming: nothing is sent, nothing to tell
    TooLong,
    NoSession,
    NotMember, // no conversation of the signed-in user has this id
    NotQueued, // no send worker took it
};

struct MessageSendOutcome
{
    MessageSendStatus status = MessageSendStatus::NotQueued;
    QString convoId;
    quint64 sendId = 0; // the composer's number of a queued send, in its completion too; 0: refused
    QString msgId; // the record's id, which the server gives: set in the completion of a sent one
    QString text; // what the user is told; empty for Queued, Sent and Empty
};
Q_DECLARE_METATYPE(MessageSendOutcome)

// The one entry for a user's new text message: trims it, checks its size, the session and the
// conversation, encodes it once and queues it on the message service's send worker. Each queued
// send ends with exactly one sendCompleted. The composer owns the send contexts it makes: a sent
// one is deleted, one whose record is not sent is kept until the message service signs out, as
// a task-service run may still hold it.
// Lives on the GUI thread.
class MessageComposer : public QObject
{
    Q_OBJECT
public:
    // messages: not owned; it must outlive the composer.
    explicit MessageComposer(TovraMessageService *messages, QObject *parent = nullptr);
    ~MessageComposer() override;

    // Refusals come back at once with their reason; a queued send reports Queued and later its
    // completion.
    MessageSendOutcome send(const MessageComposeRequest &request);

    // The text the user is told for a status, empty where there is nothing to tell.
    static QString statusText(MessageSendStatus status);
    // The text as it is sent: white space at its very end removed, the rest as typed.
    static QString trimmedText(const QString &typed);

signals:
    // Sent or Failed, once per queued send, in the order the sends ended.
    void sendCompleted(const MessageSendOutcome &outcome);

private:
    struct InFlight
    {
        QPointer<TovraSendContext> context;
        QString convoId;
        quint64 sendId = 0;
    };

    void onSendCompleted(TovraSendContext *context);
    void releaseKeptSends();
    static MessageSendOutcome refused(const QString &convoId, MessageSendStatus status);

    TovraMessageService *m_messages = nullptr;
    QList<InFlight> m_inFlight;
    quint64 m_lastSendId = 0;
    QList<QPointer<TovraSendContext>> m_kept;
};
