#pragma once

#include <QList>
#include <QString>

#include <functional>

class MessageBody;

// The control command a control message carries: a plain int, 0 for none. The names of the
// commands are a stored format (the room event log keeps them as text), see ctlMsgTypeName.
using TovraCtlMsgType = int;

namespace TovraCtlMsg {
constexpr TovraCtlMsgType kNone = 0;
constexpr TovraCtlMsgType kCreateRoom = 1;
constexpr TovraCtlMsgType kEditRoomMembers = 2;
constexpr TovraCtlMsgType kLeaveRoom = 3;
constexpr TovraCtlMsgType kEditRoomSettings = 4;
constexpr TovraCtlMsgType kGetContext = 5; // a name only: no message type, no class
constexpr TovraCtlMsgType kDeleteRoom = 6;
constexpr TovraCtlMsgType kRecallDeleteMessage = 7;
constexpr TovraCtlMsgType kRecoveryRequest = 8;
constexpr TovraCtlMsgType kRecoveryResponse = 9;
constexpr TovraCtlMsgType kHistoryRequest = 10;
constexpr TovraCtlMsgType kHistoryResponse = 11;
constexpr TovraCtlMsgType kMessageAttributes = 12;
constexpr TovraCtlMsgType kSyncMsgAttributesRequest = 13;
} // namespace TovraCtlMsg

namespace TovraCore {

class TovraConvo;
class TovraUser;

// A room, group or one-to-one control message (message types 4001-4009, 4011-4013) in memory.
// Short-lived: a manager builds one to send or to apply one received body, then deletes it. No
// locks; one thread at a time. Not copied once built.
class TovraControlMessage
{
public:
    virtual ~TovraControlMessage();
    TovraControlMessage(const TovraControlMessage &) = delete;
    TovraControlMessage &operator=(const TovraControlMessage &) = delete;

    // Whether the message may be sent.
    virtual bool isValid() const = 0;
    // The serialised MessageBody; empty when the message is not valid or cannot be serialised,
    // and then nothing is to be sent.
    virtual QByteArray serialize() const = 0;
    // The translated line that stands for the message in its conversation, given the sender's
    // display name; empty when the message has no line. Set fromSelf first.
    virtual QString displayText(const QString &senderName) const = 0;

    TovraCtlMsgType ctlMsgType() const { return m_ctlMsgType; }
    QString vGroupID() const { return m_vGroupID; }
    bool isFromSelf() const { return m_fromSelf; }
    void setFromSelf(bool fromSelf) { m_fromSelf = fromSelf; }
    bool isGroup() const;
    bool isSecureRoom() const;
    // "Room"/"room" in a secure room, "Conversation"/"conversation" otherwise; translated.
    QString convoKindWord(bool capitalised) const;

    // Translation in the context "TovraControlMessage".
    static QString tr(const char *sourceText, const char *disambiguation = nullptr, int n = -1);

    // Command of a command name (exact, case-sensitive); 0 for an empty or unknown name.
    static TovraCtlMsgType ctlMsgTypeFromName(const QString &name);
    // Name of commands 1-4 and 6-13; "UNKNOWN CONTROL MESSAGE" otherwise (5 included).
    static QString ctlMsgTypeName(TovraCtlMsgType ctlMsgType);
    // Command name of message types 4001-4009 and 4011-4013; "UNKNOWN CONTROL MESSAGE" otherwise.
    static QString messageTypeName(int messageType);
    // The message type a command is sent under (4001-4009, 4011-4013); 0 for 5 and unknowns.
    static int messageTypeOf(TovraCtlMsgType ctlMsgType);

    // A new object for a received control body, owned by the caller; null for a body that is not
    // a control body or whose action has no class here. vGroupID is the received message's.
    static TovraControlMessage *fromMessageBody(const MessageBody &body, const QString &vGroupID);
    // The known users named by the active members of a received update, in order, without the
    // self user; members that resolve to no user are left out. The users are not owned.
    static QList<TovraUser *> activeMemberUsers(const MessageBody &body);

protected:
    TovraControlMessage(TovraCtlMsgType ctlMsgType, const QString &vGroupID);

    // The common serialisation: nothing when not valid, else a fresh body filled by fill.
    QByteArray serializeBody(const std::function<void(MessageBody &)> &fill) const;
    // The common first step of every body: sender name, control content (dropping any other).
    static void startControlBody(MessageBody &body);
    // Names the peer of a one-to-one conversation in the body's targetUsers; rooms, groups and
    // a conversation without members get none.
    static void addPeerTarget(MessageBody &body, const TovraConvo *convo);

private:
    const TovraCtlMsgType m_ctlMsgType;
    const QString m_vGroupID;
    bool m_fromSelf = false;
};

} // namespace TovraCore
