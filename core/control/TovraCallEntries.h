#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class TovraSendContext;

namespace TovraCore {

class TovraAudioVideoControlMessage;
class TovraConvo;
class TovraMessage;
class TovraUser;

// What the call state machine learns of a call message that was taken in.
struct TovraReceivedCallMessage
{
    QByteArray body;
    QString vGroupId;
    QString senderUserIdHash;
    long timestamp = 0;
    QString startMsgId;
};

// The conversation side of call messages. A call shows in its conversation as one entry, the call
// start message, whose text and body follow the call: this class composes and sends the call
// messages and keeps that entry in step with them, and reads the call messages that arrive into
// it (a summary takes the start entry's place, silent rings never stay). It keeps no call state:
// the call manager says where each message goes. Sends and their completions run on the GUI
// thread; takeIn runs on the commit worker's thread and touches only message records and
// conversation lists, which carry their own locks.
class TovraCallEntries : public QObject
{
    Q_OBJECT
public:
    explicit TovraCallEntries(QObject *parent = nullptr);

    // Into the current call's conversation: the targets are the call's participants; every
    // message also reaches this user's other devices, and a silent ring reaches nothing else.
    // Null when nothing was queued; then neither callback runs unless the message could not be
    // built, which runs onFailed.
    QPointer<TovraSendContext> sendToCall(TovraConvo *convo,
        const TovraAudioVideoControlMessage &msg, const QList<TovraUser *> &remoteUsers,
        const QList<TovraUser *> &addedUsers, std::function<void(TovraSendContext *)> onSent,
        std::function<void()> onFailed);
    // Into the one-to-one conversation with user, to every member and this user's other devices.
    QPointer<TovraSendContext> sendToUser(TovraConvo *convo, TovraUser *user,
        const TovraAudioVideoControlMessage &msg, std::function<void(TovraSendContext *)> onSent,
        std::function<void()> onFailed);

    // Reads a committed call message into its call's entry; false, with the message left as
    // stored, when it is not one this client can act on.
    static bool takeIn(TovraMessage *message, TovraReceivedCallMessage *received);

    // The message id of the outgoing record a finished send built; empty when it built none.
    static QString outboxMsgId(TovraSendContext *context);

signals:
    // A queued send finished without success; emitted before its onFailed runs.
    void sendFailed();

private:
    QPointer<TovraSendContext> queueSend(TovraConvo *convo,
        const TovraAudioVideoControlMessage &msg, const QByteArray &body, const QString &statusMsg,
        const QList<TovraUser *> &delivery, std::function<void(TovraSendContext *)> onSent,
        std::function<void()> onFailed);
};

} // namespace TovraCore
