#pragma once

#include "core/model/TovraRoomEventLog.h"
#include "core/store/TovraDBObject.h"
#include "core/store/TovraMessageList.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class TovraConvoList;

namespace TovraCore {

class TovraConvoMember;
class TovraMessage;
class TovraUser;
struct DbMsgEvent;

// A conversation (one-to-one, group or room): one row of Tovra_Convo with its member rows
// (Tovra_ConvoUser), moderator rows (Tovra_RoomMaster) and control-event log (Tovra_SyncMsgEvents),
// held by the global conversation list under its vGroupID. Used from the GUI thread, the message
// workers and the database thread; database work holds the database mutex, the collections are
// plain lists without a lock of their own. The SQL lives in TovraConvoRow, the member and moderator
// rows in TovraConvoMemberSet; this class keeps the record and its public face.
class TovraConvo : public TovraDBObject
{
public:
    enum Type { OneToOne = 0, Room = 1, Group = 2 };
    static constexpr qint32 kNoCleanup = 2147483647;
    static constexpr qint32 kMinimumLifetime = 60;

    // Loads the row with that _id (nothing for -1).
    explicit TovraConvo(qint32 rowId);
    // Creates and stores a conversation for a member set. announce false: created during a bulk
    // download, stored once but announced later through pendingNotification.
    TovraConvo(const QString &vGroupID, const QString &title, const QList<TovraUser *> &users,
        qint32 lifetime, qint32 type, bool announce, qint32 bor);
    // Creates and stores a conversation for an arriving message or verification request, with the
    // network's lifetime settings; the first message (null allowed) is folded in.
    TovraConvo(const QString &vGroupID, TovraMessage *firstMessage, const QList<TovraUser *> &users,
        qint32 type, bool announce);
    ~TovraConvo() override;

    // Inserts (and lists) or updates the row, then the member and moderator rows. True when it
    // inserted; false also when a write failed (the record then stays dirty, and unstored when
    // new).
    bool Save() override;
    void emptyHook() override { }

    void deleteFromDatabase(qint32 reason, bool silent);
    static void flushPendingNotification(TovraConvo *convo);
    static void flushAllPendingNotifications();
    bool isValid();
    static TovraConvoList *getConvoList();
    static TovraConvo *findConvo(const QString &vGroupID);
    // The listed conversation, or the one create() makes and lists; one thread at a time, so a
    // conversation made at once by the commit worker and by the user is made only once.
    static TovraConvo *findOrCreate(
        const QString &vGroupID, const std::function<TovraConvo *()> &create);
    static TovraConvo *findConvoById(qint32 rowId);
    // A conversation a received message made: its sender created it on the message's date.
    void takeCreatorFrom(TovraMessage *message);
    TovraMessage *findMessage(const QString &msgId);
    // Passes a room control event to the event log; a room or group whose log was empty is
    // announced as changed once the log takes the event. True when the log took (and owns) it.
    bool addMsgEvent(DbMsgEvent *event);
    // Removes every conversation from the list and hands it to the delayed reaping.
    static void deleteAllConvos();

    QString vGroupId() const { return vGroupID; }
    qint32 getUnreadMessages() const { return unreadMessages.load(); }
    // The unread count is changed by the GUI thread, the message workers and the database thread:
    // every change is one atomic step, so no count is lost and it never drops below zero.
    void addUnread() { ++unreadMessages; }
    // Lowers the count by one unless it is zero; true when it was lowered.
    bool takeUnread();
    QList<TovraUser *> users() const { return m_users; }
    QList<TovraUser *> masters() const { return m_masters; }
    bool isMuted() const { return (convoFlags & 1) != 0; }
    void setMuted(bool muted);
    void setKeyVerState(qint32 state);
    void dumpInfo(bool withMessages);

    // ---- Members and moderators
    bool addUser(TovraUser *user);
    bool addUserWithKey(TovraUser *user, const QByteArray &key);
    bool removeUser(TovraUser *user);
    bool removeConvoUserRecord(TovraUser *user);
    void setUsers(const QList<TovraUser *> &list);
    static bool removeUserFromAllConvos(TovraUser *user);
    bool hasUser(const TovraUser *user) const;
    TovraUser *findUserByName(const QString &name) const;
    QString getUserNames() const;
    static QString findGroupWithMembers(const QList<TovraUser *> &users);
    QList<TovraUser *> getMemberUsers() const;
    QStringList getMentionNames() const;
    bool addRoomMaster(TovraUser *user, bool announce);
    bool removeRoomMaster(TovraUser *user, bool announce, bool removeFromList);
    void setRoomMasters(const QList<TovraUser *> &list);
    void replaceMasters(const QList<TovraUser *> &list);
    bool isRoomMasterName(const QString &name) const;
    QStringList getRoomMasterIDs() const;
    TovraConvoMember *findConvoUser(const TovraUser *user) const;
    bool setUserSigningKey(TovraUser *user, const QByteArray &key);
    bool setUserSigningKeyByID(const QString &userIdClear, const QByteArray &key);
    bool clearMemberSigningKey(TovraUser *user);
    bool isMemberKeyKnown(const TovraUser *user) const;
    void loadMemberKeys();
    bool saveMemberRecord(qint32 userRowId, const QByteArray &key);
    bool saveMemberRecords(bool all);
    bool saveMembers(bool deleteFirst, bool all);
    bool saveRoomMasterRows(bool deleteFirst);
    QList<TovraConvoMember *> memberRecordsCopy() const { return memberRecords; }

    // ---- Identifiers and title
    // A one-to-one id comes from the user's kept one; makeVGroupID always asks the core library.
    static QString computeVGroupID(const QList<TovraUser *> &users, qint32 type);
    static QString makeVGroupID(const QList<TovraUser *> &users, qint32 type);
    QString getVGroupTag();
    void setVGroupTag(const QString &title);

    // ---- Lifetime and read marks
    // True when the lifetime, read as an unsigned number, is at least the minimum.
    static bool passesMinimumLifetime(qint32 lifetime);
    bool setDestructTime(qint32 lifetime);
    bool markAllRead();
    bool markReadUpTo(qint64 position);
    bool setLastReadTimestamp(qint64 viewTime, qint64 readPosition);
    // Folds a new received or composed message in: newest positions, unread count, lifetime
    // settings; saves the message and lists it.
    void updateFromMessage(TovraMessage *message);
    // Database thread: marks the loaded incoming messages up to the read mark read.
    void markReadMessages(bool local);
    // Database thread: removes the expired loaded messages. Conversations are processed one at a
    // time across the process.
    void processExpirations();

    // ---- Loading
    static void loadAllConvos(bool dump);
    // Reads the conversation's stored messages into its message list when the list is empty; false
    // only when the query cannot run.
    bool getMessages();

    // Process-wide: the conversation list changed since the last conversation backup.
    static std::atomic<bool> convoBackupNeeded;

    QList<TovraConvoMember *> memberRecords;
    QString vGroupID;
    std::atomic<qint32> unreadMessages { 0 };
    TovraUser *lastUser = nullptr;
    QList<TovraUser *> m_users;
    qint64 lastTimestamp = 0;
    qint64 lastSortingTimestamp = 0;
    qint64 lastInboxTimestamp = 0;
    qint64 lastReadTimestamp = 0;
    qint64 lastViewTimestamp = 0;
    qint64 lastRecoverTimestamp = 0;
    bool needsInfo = false;
    qint32 destructTime = -1;
    qint32 bor = 0;
    QByteArray vGroupTagSec;
    bool isSticky = false;
    bool isHidden = false;
    bool isConvoStarred = false;
    bool shouldDisplayInConvoList = true;
    QString vGroupTag;
    qint32 convoType = OneToOne;
    QList<TovraUser *> m_masters;
    bool masterOfRoom = false;
    QString roomPurpose;
    TovraUser *createdBy = nullptr;
    QString createdDate;
    TovraUser *selfUser = nullptr;
    std::atomic<qint32> nextCleanupTime { kNoCleanup };
    TovraGroupControlSyncMgr syncLog;
    TovraMessageList messageList;
    qint32 guiVerificationState = 0;
    qint32 keyVerLastMsgType = 0;
    qint32 deleteReason = 0;
    bool deleteSilently = false;
    std::atomic<bool> messagesLoaded { false };
    std::atomic<bool> readMarksChanged { false };
    qint64 convoFlags = 0;
    std::atomic<qint32> pendingNotification { 0 };

private:
    void initCommon();
    void load(qint32 rowId);
    void storeOnce();
};

} // namespace TovraCore

// The core library's conversation id for these members; *status 1 on success, -2 when a user could
// not be turned into a core record.
QString generateVGroupID(const QList<TovraCore::TovraUser *> &users, bool isRoom, int *status);
// The room title's value encryption with the active session.
QByteArray encryptConvoString(const QString &plain, int *status);
QString decryptConvoString(const QByteArray &cipher, int *status);
