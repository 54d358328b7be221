// The conversation record: construction, load, save, deletion, deferred notifications and the load
// of all conversations when the database opens.

#include "core/model/TovraConvo.h"

#include "core/model/TovraConvoMember.h"
#include "core/model/TovraModelHost.h"
#include "core/model/TovraOutbox.h"
#include "core/model/TovraUser.h"
#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraActiveSession.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraGlobalLists.h"
#include "core/store/TovraSchema.h"
#include "platform/tovracore/TovraCore.h"

#include <QDebug>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace C = TovraSchema::Convo;

namespace TovraCore {

std::atomic<bool> TovraConvo::convoBackupNeeded { false };

namespace {

bool isOne(const QVariant &value)
{
    return value.toLongLong() == 1;
}

// The signed-in user's entry in the user list, found by the alias of the session's user name.
TovraUser *lookUpSelfUser()
{
    TovraSessionCtx *ctx = activeSessionContext();
    if (!ctx)
        return nullptr;
    int status = 0;
    const QString name = cfStringToQString(activeSessionGetUsername(ctx, &status), true);
    return static_cast<TovraUser *>(TovraDBAdapter::findUserByAliasHash(name));
}

} // namespace

void TovraConvo::initCommon()
{
    selfUser = lookUpSelfUser();
}

TovraConvo::TovraConvo(qint32 rowId)
{
    initCommon();
    if (rowId == -1)
        return;
    qint32 lifetime = -1;
    destructTime = TovraModel::defaultLifetime(&lifetime) ? lifetime : -1;
    bor = 0;
    load(rowId);
    loadMemberKeys();
}

TovraConvo::TovraConvo(const QString &vGroupID_, const QString &title, const QList<TovraUser *> &users_,
                       qint32 lifetime, qint32 type, bool announce, qint32 bor_)
{
    initCommon();
    vGroupID = vGroupID_;
    m_users = users_;
    convoType = type;
    bor = bor_;
    lastTimestamp = TovraModel::appClockNow();
    saveEnabled = announce;
    if (!announce)
        notifyEnabled = false;
    qint32 chosen = lifetime;
    if (!passesMinimumLifetime(chosen)) {
        qDebug() << "CONVO CREATE WARNING: Attempting to create convo with invalid expiration, using environment "
                    "default instead."
                 << title << vGroupID;
        chosen = TovraModel::maxMessageTTL();
    }
    if (passesMinimumLifetime(chosen)) {
        destructTime = chosen;
        dirty = true;
        Save();
        getConvoList()->emitChangedItem(this);
    } else {
        destructTime = -1; // none set
    }
    setVGroupTag(title);
    storeOnce();
}

TovraConvo::TovraConvo(const QString &vGroupID_, TovraMessage *firstMessage, const QList<TovraUser *> &users_,
                       qint32 type, bool announce)
{
    initCommon();
    vGroupID = vGroupID_;
    m_users = users_;
    convoType = type;
    lastTimestamp = TovraModel::appClockNow();
    saveEnabled = announce;
    if (!announce)
        notifyEnabled = false;
    destructTime = TovraModel::maxMessageTTL();
    bor = TovraModel::maxMessageBOR();
    if (type == OneToOne) {
        if (m_users.isEmpty()) {
            qDebug() << "TovraConvo constructor for 1:1, users.count == 0!";
        } else if (m_users.size() == 1) {
            const QString computed = computeVGroupID(m_users, OneToOne);
            if (computed != vGroupID)
                qDebug() << "TovraConvo constructor for 1:1, vGroupID is NOT equal to input vGroupID!" << computed
                         << vGroupID;
        } else {
            qDebug() << "TovraConvo constructor for 1:1, users.count ==" << m_users.size();
        }
    }
    if (firstMessage)
        updateFromMessage(firstMessage);
    storeOnce();
    // The fold saved the message while this conversation had no row yet, so its row names no
    // conversation and would never be loaded again; store it once more with the row id.
    if (firstMessage && firstMessage->convo == this && firstMessage->id != -1 && id != -1) {
        firstMessage->dirty = true;
        firstMessage->Save();
    }
}

TovraConvo::~TovraConvo()
{
    qDeleteAll(memberRecords);
    memberRecords.clear();
}

void TovraConvo::storeOnce()
{
    dirty = true;
    if (saveEnabled) {
        Save();
        loadMemberKeys();
    } else {
        saveEnabled = true;
        Save();
        loadMemberKeys();
        saveEnabled = false;
    }
}

void TovraConvo::load(qint32 rowId)
{
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery query(TovraDBAdapter::database());
    if (!query.prepare(QStringLiteral("SELECT * FROM %1 WHERE _id = ?").arg(C::table))) {
        qDebug() << "CONVO LOAD:" << query.lastError().text();
        return;
    }
    query.addBindValue(rowId);
    if (!query.exec())
        qDebug() << "CONVO LOAD:" << query.lastError().text();
    QList<QSqlRecord> rows;
    while (query.next())
        rows.append(query.record());
    query.finish();
    if (rows.size() != 1)
        return;
    const QSqlRecord &r = rows.first();
    id = rowId;
    vGroupID = r.value(C::vGroupID).toString();
    unreadMessages = r.value(C::unreadMessages).toInt();
    lastTimestamp = r.value(C::lastTimestamp).toLongLong();
    lastSortingTimestamp = r.value(C::lastSortingTimestamp).toLongLong();
    lastInboxTimestamp = r.value(C::lastInboxTimestamp).toLongLong();
    lastReadTimestamp = r.value(C::lastReadTimestamp).toLongLong();
    lastViewTimestamp = r.value(C::lastViewTimestamp).toLongLong();
    lastRecoverTimestamp = r.value(C::lastRecoverTimestamp).toLongLong();
    needsInfo = isOne(r.value(C::needsInfo));
    isSticky = isOne(r.value(C::isSticky));
    isHidden = isOne(r.value(C::isHidden));
    isConvoStarred = isOne(r.value(C::isConvoStarred));
    shouldDisplayInConvoList = isOne(r.value(C::shouldDisplayInConvoList));
    masterOfRoom = isOne(r.value(C::masterOfRoom));
    destructTime = qint32(r.value(C::destructTime).toLongLong());
    convoType = r.value(C::convoType).toInt();
    roomPurpose = r.value(C::roomPurpose).toString();
    createdBy = TovraUser::findInList(r.value(C::createdBy).toString());
    createdDate = r.value(C::createdDate).toString();
    bor = r.value(C::bor).toInt();
    guiVerificationState = r.value(C::guiVerificationState).toInt();
    keyVerLastMsgType = r.value(C::keyVerLastMsgType).toInt();
    vGroupTagSec = r.value(C::vGroupTagSec).toByteArray();
    convoFlags = r.value(C::convoFlags).toLongLong();

    QSqlQuery members(TovraDBAdapter::database());
    if (members.prepare(QStringLiteral("SELECT Tovra_User.userIDHash from Tovra_User,Tovra_ConvoUser where "
                                       "(Tovra_ConvoUser.user = Tovra_User._id) AND Tovra_ConvoUser.convo = ?"))) {
        members.addBindValue(id);
        if (members.exec()) {
            while (members.next()) {
                TovraUser *user = TovraUser::findInList(members.value(0).toString());
                // The signed-in user is never one of the members.
                if (user && user != selfUser && !m_users.contains(user))
                    m_users.append(user);
            }
        }
    }
    if (convoType == OneToOne && m_users.size() >= 2) {
        qDebug() << "More than one user in 1:1:";
        for (TovraUser *user : qAsConst(m_users))
            qDebug() << user->userName << user->userIDHash << user->userAliasHash;
    }
    if (convoType == Room || convoType == Group) {
        QSqlQuery masters(TovraDBAdapter::database());
        if (masters.prepare(QStringLiteral("SELECT Tovra_User.userIDHash from Tovra_User,Tovra_RoomMaster where "
                                           "(Tovra_RoomMaster.master = Tovra_User._id) AND Tovra_RoomMaster.room = ?"))) {
            masters.addBindValue(id);
            if (masters.exec()) {
                while (masters.next()) {
                    if (TovraUser *user = TovraUser::findInList(masters.value(0).toString()))
                        m_masters.append(user);
                }
            }
        }
        syncLog.loadAllDbMsgEvents(id, this);
    }
}

bool TovraConvo::Save()
{
    if (!saveEnabled || !TovraDBObject::Save())
        return false;
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    const bool isInsert = id == -1;
    QVector<QPair<QString, QVariant>> columns = {
        { C::vGroupID, vGroupID },
        { C::unreadMessages, unreadMessages },
    };
    if (lastUser)
        columns.append({ C::lastUser, lastUser->id });
    columns += {
        { C::lastTimestamp, lastTimestamp },
        { C::lastSortingTimestamp, lastSortingTimestamp },
        { C::lastInboxTimestamp, lastInboxTimestamp },
        { C::lastReadTimestamp, lastReadTimestamp },
        { C::lastViewTimestamp, lastViewTimestamp },
        { C::lastRecoverTimestamp, lastRecoverTimestamp },
        { C::account, 1 },
        { C::needsInfo, needsInfo ? 1 : 0 },
        { C::vGroupTagSec, vGroupTagSec },
        { C::isSticky, 0 },
        { C::isHidden, isHidden ? 1 : 0 },
        { C::isConvoStarred, isConvoStarred ? 1 : 0 },
        { C::destructTime, qint64(destructTime) },
        { C::shouldDisplayInConvoList, shouldDisplayInConvoList ? 1 : 0 },
        { C::convoType, convoType },
        { C::masterOfRoom, masterOfRoom ? 1 : 0 },
        { C::roomPurpose, roomPurpose },
    };
    if (createdBy)
        columns.append({ C::createdBy, createdBy->userIDHash });
    columns += {
        { C::createdDate, createdDate },
        { C::guiVerificationState, guiVerificationState },
        { C::keyVerLastMsgType, keyVerLastMsgType },
        { C::bor, qint64(bor) },
        // Also on insert: a mute set before the first save is kept.
        { C::convoFlags, convoFlags },
    };
    QStringList names;
    QStringList marks;
    QStringList assignments;
    for (const auto &column : qAsConst(columns)) {
        names.append(column.first);
        marks.append(QStringLiteral("?"));
        assignments.append(column.first + QStringLiteral("=?"));
    }
    QSqlQuery query(TovraDBAdapter::database());
    const QString sql = isInsert
        ? QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(C::table, names.join(QLatin1Char(',')),
                                                                marks.join(QLatin1Char(',')))
        : QStringLiteral("UPDATE %1 SET %2 WHERE _id=?").arg(C::table, assignments.join(QLatin1Char(',')));
    bool ok = query.prepare(sql);
    if (ok) {
        for (const auto &column : qAsConst(columns))
            query.addBindValue(column.second);
        if (!isInsert)
            query.addBindValue(id);
        ok = query.exec() && query.numRowsAffected() == 1;
    }
    if (!ok) {
        qDebug() << "CONVO SAVE: failed for" << vGroupID << query.lastError().text();
        return false;
    }
    if (isInsert) {
        id = query.lastInsertId().toInt();
        getConvoList()->addItem(vGroupID, this);
    }
    query.finish();
    saveMembers(false, true);
    saveRoomMasterRows(false);
    syncLog.saveAllDbMsgEvents(id, this);
    dirty = false;
    return isInsert;
}

void TovraConvo::deleteRows(const QString &sql, qint32 value)
{
    QSqlQuery query(TovraDBAdapter::database());
    if (query.prepare(sql)) {
        query.addBindValue(value);
        query.exec();
    }
}

void TovraConvo::deleteFromDatabase(qint32 reason, bool silent)
{
    deleteReason = reason;
    deleteSilently = silent;
    // Each message removes its own rows, thumbnails, error records, local file copies and decode
    // context. The objects may still be held by queued receivers, so they go to the delayed reaping.
    const QList<TovraDBObject *> messages = messageList.getItems(true);
    for (TovraDBObject *item : messages)
        static_cast<TovraMessage *>(item)->deleteRows();
    messageList.clear();
    for (TovraDBObject *item : messages)
        item->reap();
    deleteUnlistedMessageRows();

    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    if (id != -1)
        deleteRows(QStringLiteral("DELETE FROM %1 WHERE _id = ?").arg(C::table), id);
    if (!vGroupID.isEmpty() && getConvoList()->findItem(vGroupID) == this)
        getConvoList()->removeItem(vGroupID);
    if (id != -1) {
        deleteRows(QStringLiteral("DELETE FROM Tovra_ConvoUser WHERE convo = ?"), id);
        deleteRows(QStringLiteral("DELETE FROM Tovra_RoomMaster WHERE room = ?"), id);
        deleteRows(QStringLiteral("DELETE FROM Tovra_SyncMsgEvents WHERE convoID = ?"), id);
    }
    deleted = true;
}

void TovraConvo::deleteUnlistedMessageRows()
{
    // Rows that are not in the list (messages not loaded, or marked deleted without their rows
    // going) are read into temporary records so that they leave through the same removal.
    if (id == -1)
        return;
    QList<TovraMessage *> unlisted;
    {
        QMutexLocker locker(&TovraDBAdapter::databaseMutex());
        QSqlQuery query(TovraDBAdapter::database());
        query.setForwardOnly(true);
        if (!query.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?")
                               .arg(TovraSchema::Message::table, TovraSchema::Message::convo)))
            return;
        query.addBindValue(id);
        if (!query.exec())
            return;
        const MessageColumnIndexes columns = TovraDBAdapter::messageColumnIndexes(query.record());
        // Read as outbox records whatever their class: that reads the row and its files without
        // resolving (and so un-hiding) the sender of a received message.
        while (query.next())
            unlisted.append(new TovraOutbox(TovraMessage::Sent, query, columns));
    }
    for (TovraMessage *message : qAsConst(unlisted)) {
        message->deleteRows();
        delete message; // never listed, never shared
    }
}

void TovraConvo::flushPendingNotification(TovraConvo *convo)
{
    if (!convo)
        return;
    switch (convo->pendingNotification.load()) {
    case 1:
        convo->saveEnabled = true;
        convo->notifyEnabled = true;
        convo->Save();
        getConvoList()->emitAddedItem(convo);
        convo->pendingNotification = 0;
        convoBackupNeeded = true;
        break;
    case 2:
        convo->saveEnabled = true;
        convo->notifyEnabled = true;
        convo->Save();
        getConvoList()->emitChangedItem(convo);
        convo->pendingNotification = 0;
        break;
    case 3:
        convo->pendingNotification = 0;
        convoBackupNeeded = true;
        break;
    default:
        break;
    }
}

void TovraConvo::flushAllPendingNotifications()
{
    const QStringList keys = getConvoList()->getKeys();
    for (const QString &key : keys)
        flushPendingNotification(findConvo(key));
}

bool TovraConvo::isValid()
{
    if (vGroupID.isEmpty()) {
        qDebug() << "TovraConvo::isValid: vgroupID is empty!";
        return false;
    }
    switch (convoType) {
    case Room:
        return !m_masters.isEmpty() && !getVGroupTag().isEmpty();
    case OneToOne:
        return !m_users.isEmpty();
    default:
        return true;
    }
}

TovraConvoList *TovraConvo::getConvoList()
{
    return ::getConvoList();
}

TovraConvo *TovraConvo::findConvo(const QString &key)
{
    if (key.isEmpty())
        return nullptr;
    return static_cast<TovraConvo *>(getConvoList()->findItem(key));
}

TovraConvo *TovraConvo::findConvoById(qint32 rowId)
{
    const QStringList keys = getConvoList()->getKeys();
    for (const QString &key : keys) {
        TovraConvo *convo = findConvo(key);
        if (convo && convo->id == rowId)
            return convo;
    }
    return nullptr;
}

TovraMessage *TovraConvo::findMessage(const QString &msgId)
{
    // The list's keys are the messages' ids, so the direct lookup finds what a walk would.
    return static_cast<TovraMessage *>(messageList.findItem(msgId));
}

bool TovraConvo::addMsgEvent(DbMsgEvent *event)
{
    if (convoType != Room && convoType != Group)
        return syncLog.processCtlMessageEvent(event);
    const bool hadEvents = syncLog.hasMsgEvents();
    const bool accepted = syncLog.processCtlMessageEvent(event);
    // The room has just become synchronized.
    if (!hadEvents && accepted)
        getConvoList()->emitChangedItem(this);
    return accepted;
}

void TovraConvo::deleteAllConvos()
{
    TovraConvoList *list = getConvoList();
    const QStringList keys = list->getKeys();
    for (const QString &key : keys) {
        // Queued receivers of deletedItem may still hold the object.
        if (TovraDBObject *convo = list->removeItem(key))
            convo->reap();
    }
}

void TovraConvo::setMuted(bool muted)
{
    const qint64 flags = muted ? (convoFlags | 1) : (convoFlags & ~qint64(1));
    if (flags == convoFlags)
        return;
    convoFlags = flags;
    dirty = true;
    Save();
    getConvoList()->emitChangedItem(this);
}

void TovraConvo::setKeyVerState(qint32 state)
{
    guiVerificationState = state;
    dirty = true;
    Save();
    getConvoList()->emitChangedItem(this);
}

void TovraConvo::dumpInfo(bool withMessages)
{
    qDebug() << "CONVO id:" << id << "vGroupID:" << vGroupID << "title:" << getVGroupTag()
             << "lifetime:" << destructTime << "type:" << convoType;
    for (TovraUser *user : qAsConst(m_users)) {
        TovraConvoMember *record = findConvoUser(user);
        qDebug() << "  member" << user->getUserName()
                 << "key matches:" << (record && record->userSigningKey() == user->userSigningKey);
    }
    for (TovraUser *user : qAsConst(m_masters))
        qDebug() << "  moderator" << user->getUserName();
    if (withMessages) {
        const QStringList keys = messageList.getKeys();
        for (const QString &key : keys)
            if (TovraMessage *message = findMessage(key))
                message->dumpMessage();
    }
}

void TovraConvo::loadAllConvos(bool dump)
{
    if (getConvoList()->count() != 0)
        return;
    QList<qint32> ids;
    {
        QMutexLocker locker(&TovraDBAdapter::databaseMutex());
        QSqlQuery query(TovraDBAdapter::database());
        if (query.exec(QStringLiteral("SELECT _id from %1 ORDER BY lastTimestamp DESC").arg(C::table)))
            while (query.next())
                ids.append(query.value(0).toInt());
    }
    for (qint32 rowId : qAsConst(ids)) {
        auto *convo = new TovraConvo(rowId);
        if (dump)
            convo->dumpInfo(false);
        if (convo->bor == -1) {
            qDebug() << "Convo" << convo->vGroupID << " has BOR of -1! Setting to 0";
            convo->bor = 0;
            convo->dirty = true;
            convo->Save();
            getConvoList()->emitChangedItem(convo);
        }
        if (convo->convoType == Group) {
            const QList<TovraUser *> members = convo->getMemberUsers();
            if (convo->m_masters.size() != members.size()) {
                qDebug() << "WARNING: master count != members count!";
                convo->replaceMasters(members);
            }
        }
        if (!convo->vGroupID.isEmpty()) {
            getConvoList()->addItem(convo->vGroupID, convo);
            convo->getMessages();
        } else {
            qDebug() << "REMOVING INVALID CONVO FROM DB: No VGroupID";
            convo->id = rowId;
            convo->deleteFromDatabase(1, true);
            delete convo; // never listed, never shared
        }
    }
}

} // namespace TovraCore
