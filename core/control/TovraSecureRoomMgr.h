#pragma once

#include "core/control/TovraGroupControlCreateSecureRoom.h"
#include "core/control/TovraMsgSubscriber.h"
#include "core/control/TovraMsgSubscriberMgr.h"
#include "core/control/TovraRoomRecovery.h"
#include "core/control/TovraRoomState.h"
#include "core/control/TovraRoomTombstones.h"

#include <QList>
#include <QMap>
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
// the same message is applied when it arrives from another member or device. Room recovery
// (TovraRoomRecovery) and the tombstones of rooms this account left or saw deleted
// (TovraRoomTombstones) are its collaborators, reached through it; TovraRoomState writes the
// state a control message describes onto the conversation.
// Lives on the GUI thread; onRecv and the receive operations also run on the commit worker's
// thread.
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

    // ---- Recovery (TovraRoomRecovery)
    // Asks the room's members for their control-event log; the reference is not sent.
    void sendRecoveryRequest(TovraConvo *convo, const QString &refMsgId) override
    {
        Q_UNUSED(refMsgId)
        m_recovery.sendRequest(convo);
    }
    void sendRecoveryResponse(TovraConvo *convo, const QString &userName, const QString &appId)
    {
        m_recovery.sendResponse(convo, userName, appId);
    }
    // Queues received requests again until the next end of a sign-in download.
    void deferRecoveryRequests() { m_recovery.defer(); }
    bool isDeferringRecovery() const { return m_recovery.isDeferring(); }
    int pendingRecoveryCount() const { return m_recovery.pendingCount(); }
    bool onRecvRecoveryResponse(const QString &vGroupID, const QString &senderName,
        const TovraGroupControlSyncRecoveryRsp *response)
    {
        Q_UNUSED(senderName)
        return m_recovery.receiveResponse(vGroupID, response);
    }
    int heldRecoveredCount(const QString &vGroupID) const { return m_recovery.heldCount(vGroupID); }

    // ---- Tombstones (TovraRoomTombstones)
    void addTombstone(const QString &vGroupID) { m_tombstones.add(vGroupID); }
    void removeTombstone(const QString &vGroupID) { m_tombstones.remove(vGroupID); }
    bool isTombstoned(const QString &vGroupID) override { return m_tombstones.contains(vGroupID); }
    void loadTombstones() { m_tombstones.load(); }
    QStringList tombstones() const { return m_tombstones.ids(); }
    void reloadTombstones() { m_tombstones.reload(); }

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
    // True when every record named a known user (TovraRoomState writes the state).
    bool applyRoomMemberRecords(
        TovraConvo *convo, const QList<TovraGroupControlMember> &memberRecords)
    {
        return TovraRoomState::applyMemberRecords(convo, memberRecords);
    }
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
    void processQueuedRecoveryRequests() { m_recovery.answerQueued(); }

private:
    // Stores the completion's arguments in the context, connects the completion (queued) and
    // hands the context to the message service; a context the service refuses completes as failed.
    void sendWithCompletion(TovraSendContext *context, const QMap<int, QVariant> &arguments,
        void (TovraSecureRoomMgr::*done)(TovraSendContext *));
    // The arguments the start slot stored in the context.
    QMap<int, QVariant> takeArguments(TovraSendContext *context);
    void setDisplayText(TovraMessage *message, const QString &text);

    TovraRoomRecovery m_recovery;
    TovraRoomTombstones m_tombstones;
};

} // namespace TovraCore
