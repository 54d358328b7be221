/*
 * Moves a conversation between its in-memory record and the database. A record is filled from its
 * row first, then from joins that give members and moderators as user hashes, which are resolved
 * against the user list. Saving goes the other way in one transaction: the main row comes first
 * because the dependent rows need its id, and a new conversation is listed only after the commit.
 * An id of -1 marks a conversation that has no row yet. Messages are read separately, and only
 * while the conversation's message list is empty.
 */
#include "core/model/TovraConvoRow.h"

#include "core/model/TovraConvo.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraModelLog.h"
#include "core/model/TovraOutbox.h"
#include "core/model/TovraUser.h"
#include "core/store/TovraBoundStatement.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraGlobalLists.h"
#include "core/store/TovraSchema.h"
#include "core/store/TovraScopedTransaction.h"

#include <QDebug>
#include <QMutexLocker>
#include <QPair>
#include <QRecursiveMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVector>

namespace C = TovraSchema::Convo;

namespace TovraCore {

namespace {

// Only the exact value 1 counts as true. A NULL column converts to 0 and so reads as false, and so
// would a 2; save writes these flags as 1 or 0.
bool isOne(const QVariant &value)
{
    return value.toLongLong() == 1;
}

} // namespace

// Holds the database mutex through all its queries, so the row and its lists are read without
// another holder of the mutex writing in between. The lists are appended to and not cleared first:
// a second load into the same record would list its moderators twice.
void TovraConvoRow::load(TovraConvo &c, qint32 rowId)
{
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery query(TovraDBAdapter::database());
    if (!query.prepare(QStringLiteral("SELECT * FROM %1 WHERE _id = ?").arg(C::table))) {
        qCDebug(lcModel) << "CONVO LOAD:" << query.lastError().text();
        return;
    }
    query.addBindValue(rowId);
    // A failed exec is only logged here; it yields no rows, so the size check below ends the load.
    if (!query.exec())
        qCDebug(lcModel) << "CONVO LOAD:" << query.lastError().text();
    // The records are copied out so that the statement can be finished before the member queries
    // and the user lookups run.
    QList<QSqlRecord> rows;
    while (query.next())
        rows.append(query.record());
    query.finish();
    // Without exactly one row the record stays wholly untouched, its id included.
    if (rows.size() != 1)
        return;
    const QSqlRecord &r = rows.first();
    c.id = rowId;
    c.vGroupID = r.value(C::vGroupID).toString();
    c.unreadMessages = r.value(C::unreadMessages).toInt();
    c.lastTimestamp = r.value(C::lastTimestamp).toLongLong();
    c.lastSortingTimestamp = r.value(C::lastSortingTimestamp).toLongLong();
    c.lastInboxTimestamp = r.value(C::lastInboxTimestamp).toLongLong();
    c.lastReadTimestamp = r.value(C::lastReadTimestamp).toLongLong();
    c.lastViewTimestamp = r.value(C::lastViewTimestamp).toLongLong();
    c.lastRecoverTimestamp = r.value(C::lastRecoverTimestamp).toLongLong();
    c.needsInfo = isOne(r.value(C::needsInfo));
    c.isSticky = isOne(r.value(C::isSticky));
    c.isHidden = isOne(r.value(C::isHidden));
    c.isConvoStarred = isOne(r.value(C::isConvoStarred));
    c.shouldDisplayInConvoList = isOne(r.value(C::shouldDisplayInConvoList));
    c.masterOfRoom = isOne(r.value(C::masterOfRoom));
    c.destructTime = qint32(r.value(C::destructTime).toLongLong());
    c.convoType = r.value(C::convoType).toInt();
    c.roomPurpose = r.value(C::roomPurpose).toString();
    // The creator is stored as a user hash, not as a row id, so it is looked up in the user list
    // like the members are.
    c.createdBy = TovraUser::findInList(r.value(C::createdBy).toString());
    c.createdDate = r.value(C::createdDate).toString();
    c.bor = r.value(C::bor).toInt();
    c.guiVerificationState = r.value(C::guiVerificationState).toInt();
    c.keyVerLastMsgType = r.value(C::keyVerLastMsgType).toInt();
    c.vGroupTagSec = r.value(C::vGroupTagSec).toByteArray();
    c.convoFlags = r.value(C::convoFlags).toLongLong();

    QSqlQuery members(TovraDBAdapter::database());
    if (members.prepare(QStringLiteral(
            "SELECT Tovra_User.userIDHash from Tovra_User,Tovra_ConvoUser where "
            "(Tovra_ConvoUser.user = Tovra_User._id) AND Tovra_ConvoUser.convo = ?"))) {
        members.addBindValue(c.id);
        // The core library's clear user id is the user name, so a record named with the signed-in
        // user's id is a damaged copy of the own record; neither is ever one of the members.
        const QString selfId = c.selfUser ? c.selfUser->userId() : QString();
        // A failed member query leaves the list as it is and the load goes on, so the rest of the
        // record is still filled.
        if (members.exec()) {
            while (members.next()) {
                TovraUser *user = TovraUser::findInList(members.value(0).toString());
                // Skips a hash that no listed user has, the signed-in user, and a user already in
                // the list.
                if (!user || user == c.selfUser || c.m_users.contains(user))
                    continue;
                // The empty check matters when there is no own user: the id is then empty, and a
                // member with an empty name would otherwise be dropped.
                if (!selfId.isEmpty() && user->getUserName() == selfId)
                    continue;
                c.m_users.append(user);
            }
        }
    }
    // Only logged: the extra users stay in the list.
    if (c.convoType == TovraConvo::OneToOne && c.m_users.size() >= 2) {
        qCDebug(lcModel) << "More than one user in 1:1:";
        for (TovraUser *user : qAsConst(c.m_users))
            qCDebug(lcModel) << user->userName << user->userIDHash << user->userAliasHash;
    }
    // Moderators and the event log are read just for rooms and groups; for other types the
    // moderator list is not touched here.
    if (c.convoType == TovraConvo::Room || c.convoType == TovraConvo::Group) {
        QSqlQuery masters(TovraDBAdapter::database());
        if (masters.prepare(QStringLiteral(
                "SELECT Tovra_User.userIDHash from Tovra_User,Tovra_RoomMaster where "
                "(Tovra_RoomMaster.master = Tovra_User._id) AND Tovra_RoomMaster.room = ?"))) {
            masters.addBindValue(c.id);
            if (masters.exec()) {
                while (masters.next()) {
                    if (TovraUser *user = TovraUser::findInList(masters.value(0).toString()))
                        c.m_masters.append(user);
                }
            }
        }
        c.syncLog.loadAllDbMsgEvents(c.id, &c);
    }
}

// The result tells an insert from everything else, so a successful update also returns false. To
// tell that from a failure, look at dirty: it is cleared only after the commit, and a failure
// leaves it as it was.
bool TovraConvoRow::save(TovraConvo &c)
{
    // The row, the member and moderator rows and the event log are written together.
    TovraScopedTransaction transaction("CONVO SAVE");
    if (!transaction.began())
        return false;
    const bool isInsert = c.id == -1;
    QVector<QPair<QString, QVariant>> columns = {
        { C::vGroupID, c.vGroupID },
        { C::unreadMessages, c.unreadMessages.load() },
    };
    // Without a last user the column is left out altogether, so an update keeps the stored value
    // instead of overwriting it.
    if (c.lastUser)
        columns.append({ C::lastUser, c.lastUser->id });
    columns += {
        { C::lastTimestamp, c.lastTimestamp },
        { C::lastSortingTimestamp, c.lastSortingTimestamp },
        { C::lastInboxTimestamp, c.lastInboxTimestamp },
        { C::lastReadTimestamp, c.lastReadTimestamp },
        { C::lastViewTimestamp, c.lastViewTimestamp },
        { C::lastRecoverTimestamp, c.lastRecoverTimestamp },
        { C::account, 1 },
        { C::needsInfo, c.needsInfo ? 1 : 0 },
        { C::vGroupTagSec, c.vGroupTagSec },
        { C::isSticky, 0 },
        { C::isHidden, c.isHidden ? 1 : 0 },
        { C::isConvoStarred, c.isConvoStarred ? 1 : 0 },
        { C::destructTime, qint64(c.destructTime) },
        { C::shouldDisplayInConvoList, c.shouldDisplayInConvoList ? 1 : 0 },
        { C::convoType, c.convoType },
        { C::masterOfRoom, c.masterOfRoom ? 1 : 0 },
        { C::roomPurpose, c.roomPurpose },
    };
    // Left out when the creator is unknown, for the same reason as the last user: an update must
    // not wipe the stored hash.
    if (c.createdBy)
        columns.append({ C::createdBy, c.createdBy->userIDHash });
    columns += {
        { C::createdDate, c.createdDate },
        { C::guiVerificationState, c.guiVerificationState },
        { C::keyVerLastMsgType, c.keyVerLastMsgType },
        { C::bor, qint64(c.bor) },
        // Also on insert: a mute set before the first save is kept.
        { C::convoFlags, c.convoFlags },
    };
    // The three lists are built in column order. Two columns x and y give "x,y" with "?,?" for an
    // insert, and "x=?,y=?" for an update.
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
        ? QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
              .arg(C::table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))
        : QStringLiteral("UPDATE %1 SET %2 WHERE _id=?")
              .arg(C::table, assignments.join(QLatin1Char(',')));
    bool ok = query.prepare(sql);
    if (ok) {
        // The values are bound by walking the same vector that built the SQL, so each one meets
        // its own placeholder. The row id comes last because the WHERE placeholder stands at the
        // end of the UPDATE.
        for (const auto &column : qAsConst(columns))
            query.addBindValue(column.second);
        if (!isInsert)
            query.addBindValue(c.id);
        // Exactly one row must change. An update whose row has meanwhile been deleted runs without
        // an error but affects 0 rows, and so counts as a failure.
        ok = query.exec() && query.numRowsAffected() == 1;
    }
    if (!ok) {
        qCDebug(lcModel) << "CONVO SAVE: failed for" << c.vGroupID << query.lastError().text();
        return false;
    }
    // The new id has to be set before the calls below, since the member, moderator and event rows
    // refer to the conversation by it.
    if (isInsert)
        c.id = query.lastInsertId().toInt();
    query.finish();
    c.saveMembers(false, true);
    c.saveRoomMasterRows(false);
    c.syncLog.saveAllDbMsgEvents(c.id, &c);
    if (!transaction.commit()) {
        // Nothing was stored: a new conversation stays unstored and unlisted.
        if (isInsert)
            c.id = -1;
        return false;
    }
    // Listed only after the commit, so that the list does not receive a conversation whose insert
    // was not stored.
    if (isInsert)
        getConvoList()->addItem(c.vGroupID, &c);
    c.dirty = false;
    return isInsert;
}

// The statements are chained, so the first failure skips the rest and the commit is reached only
// when all four have succeeded. Message rows are not covered here; they leave through a message's
// own removal.
void TovraConvoRow::deleteRows(qint32 rowId)
{
    TovraScopedTransaction transaction("CONVO DELETE");
    if (!transaction.began())
        return;
    const char *what = "CONVO DELETE";
    if (TovraBoundStatement::run(
            QStringLiteral("DELETE FROM %1 WHERE _id = ?").arg(C::table), { rowId }, what)
        && TovraBoundStatement::run(
            QStringLiteral("DELETE FROM Tovra_ConvoUser WHERE convo = ?"), { rowId }, what)
        && TovraBoundStatement::run(
            QStringLiteral("DELETE FROM Tovra_RoomMaster WHERE room = ?"), { rowId }, what)
        && TovraBoundStatement::run(
            QStringLiteral("DELETE FROM Tovra_SyncMsgEvents WHERE convoID = ?"), { rowId }, what))
        transaction.commit();
}

void TovraConvoRow::deleteUnlistedMessageRows(qint32 convoRowId)
{
    // Rows that are not in the list (messages not loaded, or marked deleted without their rows
    // going) are read into temporary records so that they leave through the same removal.
    if (convoRowId == -1)
        return;
    // The records are collected first and removed after the block below has closed the query and
    // released its lock, so no row is deleted while the SELECT is still stepping through the
    // table.
    QList<TovraMessage *> unlisted;
    {
        QMutexLocker locker(&TovraDBAdapter::databaseMutex());
        QSqlQuery query(TovraDBAdapter::database());
        query.setForwardOnly(true);
        if (!query.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?")
                               .arg(TovraSchema::Message::table, TovraSchema::Message::convo)))
            return;
        query.addBindValue(convoRowId);
        if (!query.exec())
            return;
        // The column positions are resolved once from the result's layout and reused for every
        // row, which spares a lookup by name per field.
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

// A failed query gives an empty list, which a caller cannot tell from a store without
// conversations.
QList<qint32> TovraConvoRow::allRowIds()
{
    QList<qint32> ids;
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery query(TovraDBAdapter::database());
    if (query.exec(QStringLiteral("SELECT _id from %1 ORDER BY lastTimestamp DESC").arg(C::table)))
        while (query.next())
            ids.append(query.value(0).toInt());
    return ids;
}

// A list that already holds messages is left alone, along with its cleanup time, and the call
// still succeeds. On a query error it returns before messagesLoaded is set.
bool TovraConvoRow::loadMessages(TovraConvo &c)
{
    if (c.messageList.count() == 0) {
        // Reset before reading, so a conversation that turns out to have no messages has no
        // cleanup due.
        c.nextCleanupTime = c.TovraConvo::kNoCleanup;
        qint32 earliest = c.TovraConvo::kNoCleanup;
        QList<TovraMessage *> orphans;
        QMutexLocker locker(&TovraDBAdapter::databaseMutex());
        QSqlQuery query(TovraDBAdapter::database());
        query.setForwardOnly(true);
        // Messages with an equal timestamp are put in order by the second column, so the list is
        // filled in a stable sequence.
        const QString sql = QStringLiteral("SELECT * from %1 WHERE %2=? ORDER BY %3, %4")
                                .arg(TovraSchema::Message::table, TovraSchema::Message::convo,
                                    TovraSchema::Message::timestamp, TovraSchema::Message::usec);
        if (!query.prepare(sql)) {
            qCDebug(lcModel) << "TovraConvo::getMessages(), error executing query, lasterror="
                             << query.lastError().text();
            qCDebug(lcModel) << "TovraConvo::getMessages(), BAD query=" << sql;
            return false;
        }
        query.addBindValue(c.id);
        if (!query.exec()) {
            qCDebug(lcModel) << "TovraConvo::getMessages(), error executing query, lasterror="
                             << query.lastError().text();
            qCDebug(lcModel) << "TovraConvo::getMessages(), BAD query=" << sql;
            return false;
        }
        const MessageColumnIndexes columns = TovraDBAdapter::messageColumnIndexes(query.record());
        while (query.next()) {
            // The stored class picks the record type: 1 is received, 2 is sent. A row of another
            // class is logged and skipped, and stays in the table.
            const int kind = query.value(columns.msgClass).toInt();
            TovraMessage *message = nullptr;
            if (kind == 1) {
                message = new TovraInbox(TovraMessage::Downloaded, query, columns);
            } else if (kind == 2) {
                message = new TovraOutbox(TovraMessage::Sent, query, columns);
            } else {
                qCDebug(lcModel) << "TovraConvo::getMessages(), unknown class-type=" << kind;
                continue;
            }
            // The record found its own conversation while being built. If that is not this one, it
            // must not enter this list; it is set aside because removing it now would change the
            // table under the open query.
            if (message->convo != &c) {
                orphans.append(message);
                continue;
            }
            // A message that was being sent when the program stopped has failed.
            if (!message->isInbox() && message->state == TovraMessage::Unsent) {
                message->state = TovraMessage::SendError;
                message->dirty = true;
            }
            // Listed under the message id, the same key by which updateFromMessage adds a new
            // message.
            c.messageList.addItem(message->getMsgID(), message);
            // A cleanup time of 0 or less means none is set and must not take part in the minimum.
            // With times 500, 0 and 300 the result is 300; without the check it would be 0.
            const qint32 cleanup = message->getCleanupTime();
            if (cleanup > 0)
                earliest = qMin(earliest, cleanup);
        }
        // Ends the SELECT before the orphans are removed. The mutex is still held during the
        // removal, which works because it is recursive.
        query.finish();
        for (TovraMessage *orphan : qAsConst(orphans)) {
            qCDebug(lcModel) << (orphan->isInbox()
                    ? "MESSAGE LOAD: Deleting orphan inbox message."
                    : "MESSAGE LOAD: Deleting orphan outbox message.");
            orphan->remove(true);
            orphan->reap();
        }
        locker.unlock();
        if (c.messageList.count() > 0)
            c.nextCleanupTime = earliest;
    }
    // Also reached when no row was found, so an empty conversation counts as loaded too.
    c.messagesLoaded = true;
    return true;
}

} // namespace TovraCore
