#pragma once

#include <QList>
#include <QObject>
#include <QString>

class TovraSendContext;
namespace TovraCore {
class TovraControlMessage;
class TovraConvo;
class TovraMessage;
class TovraUser;
struct TovraMessageAttributes;
} // namespace TovraCore

// A manager that acts on committed messages that are not plain text (rooms, one-to-one control,
// key verification, calls). It registers with the message service's subscriber manager and is
// called on the commit worker's thread, one message at a time, in commit order. The base also
// carries what rooms and one-to-one conversations share: sending a control message, and recalling,
// deleting and starring messages. Those changes are applied here only once their send has
// completed, by the same handler that applies them when they arrive from another device.
class TovraMsgSubscriber : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void start() { }
    // convoType: 0 one-to-one, 1 room, 2 group, taken from the conversation id.
    virtual bool acceptsMessage(int convoType, int msgType, bool sentBySelf) = 0;
    // False: the subscriber failed on this message (logged; the others are still asked).
    virtual bool onRecv(TovraCore::TovraMessage *message) = 0;

    // The class of a message (text, control, ...), from its type when the record carries none.
    static qint32 messageClassOf(const TovraCore::TovraMessage *message);
    // The inbox copy of a message that another device of this account sent.
    static bool isSentBySelf(const TovraCore::TovraMessage *message);
    // The outgoing record that decoding built for such a message; null for any other message.
    static TovraCore::TovraMessage *syncedOutbox(TovraCore::TovraMessage *message);

    // The send of a control message to the conversation: null when the message is not valid or
    // its body is empty. recipients: empty for every member and this account's devices, only the
    // self user for this account's other devices. The caller stores its arguments, connects the
    // completion and hands the context to the message service.
    static TovraSendContext *makeControlSend(const TovraCore::TovraControlMessage &message,
        TovraCore::TovraConvo *convo, const QList<TovraCore::TovraUser *> &recipients);

    // Applies a removal: a recall only from the message's author, a delete only from this
    // account. True when a message was removed.
    bool onRecvDeleteMessage(
        TovraCore::TovraUser *sender, const QString &vGroupID, const QString &msgID, bool isRecall);
    // Applies starring from this account's other device (or this one once its send completed).
    // True when every listed message was found and updated.
    bool onRecvMessageAttributes(TovraCore::TovraUser *sender, const QString &vGroupID,
        const QList<TovraCore::TovraMessageAttributes> &attributes);

public slots:
    void deleteMessageStart(const QString &vGroupID, const QString &msgID, bool isRecall);
    void deleteMessageStart(TovraCore::TovraConvo *convo, const QString &msgID, bool isRecall);
    void deleteMessageDone(TovraSendContext *context);
    bool messageAttributesStart(
        const QString &vGroupID, const QList<TovraCore::TovraMessageAttributes> &attributes);
    bool messageAttributesStart(
        TovraCore::TovraConvo *convo, const QList<TovraCore::TovraMessageAttributes> &attributes);
    void messageAttributesDone(TovraSendContext *context);

signals:
    void signalError(const QString &errorMsg);
    void signalCreationFailure(const QString &errorMsg);
};
