#pragma once

#include "core/control/TovraGroupControlCreateSecureRoom.h"
#include "core/control/TovraMsgSubscriber.h"
#include "core/control/TovraMsgSubscriberMgr.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

class TovraSendContext;

namespace TovraCore {

class TovraControlMessage;
class TovraConvo;
class TovraGroupControlCreateSecureRoom;
class TovraGroupControlSyncRecoveryRsp;
class TovraMessage;
class TovraUser;
struct DbMsgEvent;

// The life of secure rooms and groups: creation, member and settings changes, leaving and
// deletion, each sent as a control message and applied once the server accepted it, exactly as
// the same message is applied when it arrives from another member or device. Also answers and
// asks for room recovery and keeps the tombstones of rooms this account left or saw deleted.
// Lives on the GUI thread; onRecv and the receive operations also run on the commit worker's
// thread. The recovery queue, its deferral and the tombstones are guarded by the manager's mutex.
class TovraSecureRoomMgr : public TovraMsgSubscriber, public TovraRoomGate
{
    Q_OBJECT
public:
    // Room functions of editSecureRoomStart.
    static constexpr int kRoomSettings = 1;
    static constexpr int kRoomMembers = 2;

    // Deletion reasons passed to the conversation.
    static constexpr int kReasonDeleted = 2;
    static constexpr int kReasonRemoved = 3;
    static constexpr int kReasonLeft = 4;

    explicit TovraSecureRoomMgr(QObject *parent = nullptr);
    ~TovraSecureRoomMgr() override;

    void start() override;
    bool acceptsMessage(int convoType, int msgType, bool sentBySelf) override;
    // False only when no control message can be built from the message's body.
    bool onRecv(TovraMessage *message) override;

    // ---- Recovery
    // Asks the room's members for their control-event log; the reference is not sent.
    void sendRecoveryRequest(TovraConvo *convo, const QString &refMsgId) override;
    // Sends this device's log of the room to one device of the user (every device for an empty
    // app id). Nothing when the user is unknown here.
    void sendRecoveryResponse(TovraConvo *convo, const QString &userName, const QString &appId);
    // Queues received requests again until the next end of a sign-in download.
    void deferRecoveryRequests();
    bool isDeferringRecovery() const;
    int pendingRecoveryCount() const;
    // Turns the logged events of a response back into message records and hands them to the
    // commit queue. True when at least one message was restored.
    bool onRecvRecoveryResponse(const QString &vGroupID, const QString &senderName,
        const TovraGroupControlSyncRecoveryRsp *response);
    // Recovered records of the room held back because their sender was not known yet; handed over
    // once a room state that was just applied has made the sender known.
    int heldRecoveredCount(const QString &vGroupID) const;

    // ---- Tombstones (Tovra_Tombstone)
    void addTombstone(const QString &vGroupID);
    void removeTombstone(const QString &vGroupID);
    bool isTombstoned(const QString &vGroupID) override;
    // Fills the list from the table when it is empty; run once the database is open.
    void loadTombstones();
    QStringList tombstones() const;
    // At sign-in: the list becomes the signed-in account's table.
    void reloadTombstones();

    // ---- Receive operations (also applied by the completion slots)
    void onRecvCreateSecureRoom(TovraUser *sender, const QString &vGroupID,
        const TovraGroupControlCreateSecureRoom *message, DbMsgEvent *event);
    void onRecvEditSecureRoomMembers(TovraUser *sender, const QString &vGroupID,
        const QStringList &added, const QStringList &removed,
        const QList<TovraGroupControlMember> &memberRecords, const QStringList &masterIds, int ttl,
        const QString &title, const QString &description, DbMsgEvent *event, bool byThisDevice,
        int bor);
    void onRecvEditSecureRoomConfig(const QString &vGroupID,
        const QList<TovraGroupControlMember> &memberRecords, const QStringList &masterIds, int ttl,
        const QString &title, const QString &description, int mask, DbMsgEvent *event, int bor);
    void onRecvLeaveSecureRoom(
        const QString &vGroupID, const QString &senderName, DbMsgEvent *event);
    void onRecvDeleteSecureRoom(const QString &vGroupID, bool byThisDevice);

    // ---- Shared steps
    void applyRoomState(TovraConvo *convo, const QStringList &masterIds,
        const QList<TovraGroupControlMember> &memberRecords, int ttl, const QString &title,
        const QString &description, bool emitCreated, int bor);
    // True when every record named a known user. A member is marked verified only when the
    // record's key is the core library's current signing key for that user.
    bool applyRoomMemberRecords(
        TovraConvo *convo, const QList<TovraGroupControlMember> &memberRecords);
    QString controlDisplayText(TovraUser *sender, TovraControlMessage *message);
    void deleteRoomLocally(TovraConvo *convo, int reason, bool byThisDevice);
    void requestConvoBackup();

signals:
    void roomCreated(const QString &vGroupID);
    void roomCreatedServerSuccess();

public slots:
    QString createSecureRoomConvoStart(const QString &members, const QString &masters, int ttl,
        const QString &roomTitle, const QString &roomDescription, int bor, bool isRoom);
    QString createSecureRoomConvoStart(const QString &members, const QString &masters, int ttl,
        const QString &roomTitle, const QString &roomDescription, int bor);
    void createSecureRoomStart(TovraCore::TovraConvo *convo, const QStringList &masters,
        int destructionTime, const QString &roomTitle, const QString &roomDescription,
        int burnOnRead);
    void createSecureRoomDone(TovraSendContext *context);
    void deleteSecureRoomStart(const QString &vGroupID);
    void deleteSecureRoomStart(TovraCore::TovraConvo *convo);
    void deleteSecureRoomDone(TovraSendContext *context);
    bool editSecureRoomStart(int roomFunction, const QString &vgroupID, const QString &addUsersHash,
        const QString &delUsersHash, int destructionTime, const QString &roomTitle,
        const QString &roomDescription, const QStringList &masterHashes, int burnOnRead,
        bool notifyMe);
    void editSecureRoomDone(TovraSendContext *context);
    void editSecureRoomConfigStart(const QString &vgroupID, int destructionTime,
        const QString &roomTitle, const QString &roomDescription, const QStringList &masterHashes,
        int burnOnRead, bool notifyMe);
    void editSecureRoomConfigDone(TovraSendContext *context);
    void leaveSecureRoomStart(const QString &vgroupID);
    void leaveSecureRoomDone(TovraSendContext *context);
    void processQueuedRecoveryRequests();

private:
    // Stores the completion's arguments in the context, connects the completion (queued) and
    // hands the context to the message service; a context the service refuses completes as failed.
    void sendWithCompletion(TovraSendContext *context, const QMap<int, QVariant> &arguments,
        void (TovraSecureRoomMgr::*done)(TovraSendContext *));
    // The arguments the start slot stored in the context.
    QMap<int, QVariant> takeArguments(TovraSendContext *context);
    void receiveRecoveryRequest(TovraMessage *message);
    void setDisplayText(TovraMessage *message, const QString &text);
    void handOverRecovered(const QList<TovraMessage *> &records);
    void releaseHeldRecovered(const QString &vGroupID);

    // (vGroupID, requesting app id) -> requesting user's name
    QMap<QPair<QString, QString>, QString> m_pendingRecoveryRequests;
    bool m_deferRecovery = true;
    mutable QMutex m_mutex;
    QStringList m_tombstones;
    // vGroupID -> recovered records whose sender this device did not know yet (owned)
    QHash<QString, QList<TovraMessage *>> m_heldRecovered;
};

} // namespace TovraCore
