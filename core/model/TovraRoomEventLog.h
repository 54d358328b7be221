#pragma once

#include <QByteArray>
#include <QList>
#include <QReadWriteLock>
#include <QString>

class MessageBody_Control_StateRecoveryResponse_MsgInfo;

namespace TovraCore {

class TovraConvo;
class TovraInbox;
class TovraMessage;

// One logged room control message (a row of Tovra_SyncMsgEvents). Owned by whoever holds it; the
// log owns the events it accepted.
struct DbMsgEvent
{
    DbMsgEvent() = default;
    DbMsgEvent(const QString &msgID, const QByteArray &msgKey, const QString &senderUserIDHash,
        const QString &senderAppIDHash, int msgType, int ctlMsgType, int timestamp);
    // From a message named by a state-recovery response; ctlMsgType 0.
    explicit DbMsgEvent(const MessageBody_Control_StateRecoveryResponse_MsgInfo &info);
    // From a received control message; a sender that is not resolved gives "0".
    static DbMsgEvent *fromInbox(TovraMessage *message, int ctlMsgType);
    // From a control message written on this device: the signed-in user and this device.
    static DbMsgEvent *fromOutbox(TovraMessage *message, int ctlMsgType);

    // Control type 4001-4004, ids of at least 32 characters, a key of at least 32 bytes and a
    // timestamp.
    bool isValid() const;

    QString msgID;
    QByteArray msgKey;
    QString senderUserIDHash;
    QString senderAppIDHash;
    int msgType = 0;
    int ctlMsgType = 0;
    int timestamp = 0;
};

// The log of the control messages that shaped a room's or group's current state: the first event
// is authoritative, later ones (leaves) follow in timestamp order. One per conversation, persisted
// in Tovra_SyncMsgEvents. Statements hold the database mutex; only the authoritative update takes
// the log's write lock, the other changes rely on the caller to serialise one conversation's log.
class TovraGroupControlSyncMgr
{
public:
    TovraGroupControlSyncMgr();
    ~TovraGroupControlSyncMgr();
    TovraGroupControlSyncMgr(const TovraGroupControlSyncMgr &) = delete;
    TovraGroupControlSyncMgr &operator=(const TovraGroupControlSyncMgr &) = delete;

    bool loadAllDbMsgEvents(qint32 convoId, TovraConvo *convo);
    bool saveAllDbMsgEvents(qint32 convoId, TovraConvo *convo);
    bool addDbMsgEvent(const DbMsgEvent *event);
    bool clearAllDbMsgEvents();
    // Replaces the whole log with the event in one database transaction; a failed write leaves
    // the log and its rows as they were.
    bool updAuthoritativeCtlMessageEvent(DbMsgEvent *event);
    bool addNonAuthoritativeCtlMessageEvent(DbMsgEvent *event);
    // True when the log took the event (and owns it); a refused event stays the caller's.
    bool processCtlMessageEvent(DbMsgEvent *event);

    bool hasMsgEvents() const;
    int authoritativeTimestamp() const;
    // Drops the in-memory events; the rows stay.
    void clearEvents();
    int eventCount() const;
    // A copy of the event at the index (an invalid index gives an empty event).
    DbMsgEvent eventAt(int index) const;
    // A stub (state 0) to download the event's message again; null when the core library gives
    // no record. The caller owns it.
    static TovraInbox *createInboxFromEvent(const DbMsgEvent *event, const QString &vGroupID);
    // The events without their keys.
    void dumpEvents() const;

private:
    bool insertRow(const DbMsgEvent *event);
    bool deleteRows();

    mutable QReadWriteLock m_lock { QReadWriteLock::Recursive };
    QList<DbMsgEvent *> m_events;
    TovraConvo *m_convo = nullptr;
    qint32 m_id = -1;
};

} // namespace TovraCore
