/*
 * Maps message records to rows of the message table and back. The insert and full-update texts are
 * built from one column list and filled by one bind routine, so a new column has to be added to
 * both the list and the binding. Single saves run under the database mutex, while batches reuse
 * one prepared statement inside a transaction. A record has id -1 until it is stored, and the
 * write paths set or restore that id depending on the outcome. Deletions commit only when the row
 * and its thumbnails have both been handled.
 */
#include "core/model/TovraMessageRow.h"

#include "core/model/TovraApp.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraMessage.h"
#include "core/model/TovraModelHost.h"
#include "core/model/TovraModelLog.h"
#include "core/model/TovraUser.h"
#include "core/store/TovraBoundStatement.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraSchema.h"
#include "core/store/TovraScopedTransaction.h"

#include <QDebug>
#include <QMutexLocker>
#include <QPair>
#include <QRecursiveMutex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

namespace TovraCore {

namespace {

namespace M = TovraSchema::Message;

// Statement order of the 25 written columns; _id first.
const QStringList &writtenColumns()
{
    // The position of _id matters: updateStatement drops the first entry to build its SET list, so
    // another column put in front would never be updated.
    static const QStringList columns = { M::_id, M::msgID, M::vGroupID, M::state, M::msgClass,
        M::readTimestamp, M::timestamp, M::usec, M::type, M::senderAppID, M::senderUserID,
        M::bodyKey, M::bodyText, M::bodyData, M::ttl, M::needsSync, M::destructTime, M::isRead,
        M::bor, M::convo, M::appSender, M::userSender, M::tMsgID, M::isMsgStarred, M::msgFileName };
    return columns;
}

// Each statement text is built once for the life of the process.
const QString &insertStatement()
{
    static const QString text = [] {
        // Placeholders are collected in the same order as the column names, so the nth value of
        // the insert belongs to the nth column.
        QStringList holders;
        for (const QString &column : writtenColumns())
            holders.append(TovraBoundStatement::placeholder(column));
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(M::table, writtenColumns().join(QLatin1Char(',')), holders.join(QLatin1Char(',')));
    }();
    return text;
}

const QString &updateStatement()
{
    static const QString text = [] {
        QStringList sets;
        // Skipping the first column keeps _id out of the SET list. The row's key never changes,
        // and the value bound for _id serves the WHERE clause alone.
        for (const QString &column : writtenColumns().mid(1))
            sets.append(column + QLatin1Char('=') + TovraBoundStatement::placeholder(column));
        return QStringLiteral("UPDATE %1 SET %2 WHERE %3=%4")
            .arg(M::table, sets.join(QLatin1Char(',')), M::_id,
                TovraBoundStatement::placeholder(M::_id));
    }();
    return text;
}

const QString &readStateStatement()
{
    // Each argument is used twice, as column name and as placeholder name. Columns outside this
    // short list keep their stored values, so a read-state update cannot overwrite a body or a
    // state.
    static const QString text
        = QStringLiteral("UPDATE %1 SET %2=:%2,%3=:%3,%4=:%4,%5=:%5,%6=:%6 WHERE %7=:%7")
              .arg(M::table, M::readTimestamp, M::ttl, M::destructTime, M::isRead, M::bor, M::_id);
    return text;
}

// The value is bound, but table and column are pasted into the SQL text, so pass schema constants
// for them. No transaction is opened here; callers that delete from two tables wrap both calls in
// one.
bool deleteWhere(const QString &table, const QString &column, const QVariant &value)
{
    TovraBoundStatement statement(
        QStringLiteral("DELETE FROM %1 WHERE %2 = :%2").arg(table, column), "MESSAGE DELETE");
    statement.bind(column, value);
    return statement.exec();
}

void reportHighestSequenceNumber(qint64 highest)
{
    // Zero means that no record of the batch carried a sequence number; passing it on would
    // replace the known last id with 0.
    if (highest == 0)
        return;
    TovraModel::setLastMsgId(highest);
}

} // namespace

// Takes the highest stored id plus one, so 41 gives 42. On an empty table MAX yields NULL, which
// reads as 0 and gives 1. The mutex must stay held until the insert is done, or two writers could
// read the same maximum and pick the same id.
qint32 TovraMessageRow::nextMessageId()
{
    QSqlQuery query(TovraDBAdapter::database());
    if (query.exec(QStringLiteral("SELECT MAX(_id) from Tovra_Message")) && query.next())
        return query.value(0).toInt() + 1;
    return 1;
}

void TovraMessageRow::bind(TovraBoundStatement &s, const TovraMessage &m)
{
    // Every column is bound for every record (NULL where the record has no value), so that a
    // statement reused across a batch never carries a previous record's value.
    const bool inbox = m.isInbox();
    s.bind(M::_id, m.id);
    s.bind(M::msgID, m.msgID);
    s.bind(M::vGroupID, m.vGroupID);
    s.bind(M::state, m.state);
    // The class column is derived from the kind of record, 1 for received and 2 for the rest, and
    // not from the record's msgClass field.
    s.bind(M::msgClass, inbox ? 1 : 2);
    s.bind(M::readTimestamp, qint64(m.readTimestamp));
    s.bind(M::timestamp, qint64(m.timestamp));
    s.bind(M::usec, m.usec);
    s.bind(M::type, m.type);
    s.bind(M::senderAppID, m.senderAppID);
    s.bind(M::senderUserID, m.senderUserID);
    s.bind(M::bodyKey, m.bodyKey);
    s.bind(M::bodyText, m.bodyText);
    s.bind(M::bodyData, m.bodyData);
    s.bind(M::ttl, qint64(m.ttl));
    s.bind(M::needsSync, m.needsSync ? 1 : 0);
    s.bind(M::destructTime, qint64(m.destructTime));
    s.bind(M::isRead, m.isRead ? 1 : 0);
    s.bind(M::bor, qint64(m.bor));
    // A conversation that has not been stored yet has id -1. NULL is written for it, as for no
    // conversation, and findRow turns that NULL back into -1.
    if (m.convo && m.convo->id != -1)
        s.bind(M::convo, m.convo->id);
    else
        s.bindNullInt(M::convo);
    // Sender references are kept for received messages only; other messages get NULL in both
    // columns whatever their fields hold.
    if (inbox && m.senderApp)
        s.bind(M::appSender, m.senderApp->id);
    else
        s.bindNullInt(M::appSender);
    if (inbox && m.senderUser)
        s.bind(M::userSender, m.senderUser->id);
    else
        s.bindNullInt(M::userSender);
    // A QVariant made from a type alone is null, so received messages store NULL here rather than
    // an empty string. The load routine reads that NULL back as an empty string.
    s.bind(M::tMsgID, inbox ? QVariant(QVariant::String) : QVariant(m.tMsgID));
    s.bind(M::isMsgStarred, m.isMsgStarred ? 1 : 0);
    s.bind(M::msgFileName, m.msgFileName);
}

bool TovraMessageRow::save(TovraMessage &m)
{
    // Held from choosing the id to running the insert, so no other thread can take the same id in
    // between.
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    // Must be decided before an id is assigned below, because from then on the record no longer
    // looks new.
    const bool insert = m.id == -1;
    TovraBoundStatement statement(insert ? insertStatement() : updateStatement(), "MESSAGE SAVE");
    // Leaving before an id is assigned keeps the record unchanged when the statement cannot be
    // prepared.
    if (!statement.isPrepared())
        return false;
    if (insert)
        m.id = nextMessageId();
    bind(statement, m);
    if (!statement.exec()) {
        // A failed insert leaves the record unstored, so that a later save inserts it again rather
        // than updating whichever row holds the identifier it was given.
        if (insert)
            m.id = -1;
        return false;
    }
    m.dirty = false;
    return true;
}

// Runs one prepared statement for each record. A record that fails is skipped and the rest go on,
// so the returned count can be lower than the list size even after a successful commit.
int TovraMessageRow::bulkWrite(
    const QList<TovraMessage *> &messages, bool markDownloaded, bool insert)
{
    const char *what = insert ? "BULK INSERT MESSAGE" : "BULK UPDATE MESSAGE";
    TovraScopedTransaction transaction(what);
    if (!transaction.began())
        return 0;
    TovraBoundStatement statement(insert ? insertStatement() : updateStatement(), what);
    if (!statement.isPrepared())
        return 0;
    // The maximum is read once and then counted up in memory. With 41 stored and three records of
    // which the second fails, the first gets 42, the second tries 43 and gets its old id back, and
    // the third is stored as 43.
    qint32 next = insert ? nextMessageId() : 0;
    qint64 highest = 0;
    int count = 0;
    QList<QPair<TovraMessage *, qint32>> written; // record, id before the batch
    for (TovraMessage *message : messages) {
        if (!message)
            continue;
        if (message->deleted) {
            qCDebug(lcModel) << what
                             << ": Failed, Omitted message that has previously been deleted.";
            // A deleted message is not written, but its sequence number still counts as seen, so
            // the reported highest number can come from it.
            highest = qMax(highest, message->seqNumber);
            continue;
        }
        // Without an id the WHERE clause would match no row, and the record would be counted as
        // written although nothing was stored.
        if (!insert && message->id == -1) {
            qCDebug(lcModel) << "BULK UPDATE MESSAGE: Failed, Omitted message as it is INSERT "
                                "(New) rather than an UPDATE "
                                "(Existing).";
            continue;
        }
        // Remembered before the id is overwritten, for both the failure of this row and the
        // failure of the whole commit.
        const qint32 previousId = message->id;
        if (markDownloaded)
            message->state = TovraMessage::Downloaded;
        if (insert)
            message->id = next;
        bind(statement, *message);
        if (!statement.exec()) {
            message->id = previousId;
            continue;
        }
        ++count;
        if (insert)
            ++next;
        // Only rows that were really executed are listed; the others have already had their id put
        // back.
        written.append({ message, previousId });
        message->dirty = false;
        highest = qMax(highest, message->seqNumber);
    }
    if (!transaction.commit()) {
        // Nothing of the batch was stored: new records are unstored again, all still need saving.
        for (const auto &entry : qAsConst(written)) {
            entry.first->id = entry.second;
            entry.first->dirty = true;
        }
        return 0;
    }
    // Reported after the commit, so a batch that was not stored does not move the last message id
    // forward.
    reportHighestSequenceNumber(highest);
    return count;
}

// Writes the read data of records that already have a row. Their dirty flag is left alone, since
// other changed fields may still need a full save.
int TovraMessageRow::deltaUpdate(const QList<TovraMessage *> &messages)
{
    TovraScopedTransaction transaction("DELTA UPDATE");
    if (!transaction.began())
        return 0;
    TovraBoundStatement statement(readStateStatement(), "DELTA UPDATE");
    if (!statement.isPrepared())
        return 0;
    int count = 0;
    for (TovraMessage *message : messages) {
        if (!message || message->deleted || message->id == -1)
            continue;
        statement.bind(M::_id, message->id);
        statement.bind(M::readTimestamp, qint64(message->readTimestamp));
        statement.bind(M::ttl, qint64(message->ttl));
        statement.bind(M::destructTime, qint64(message->destructTime));
        statement.bind(M::bor, qint64(message->bor));
        statement.bind(M::isRead, message->isRead ? 1 : 0);
        if (statement.exec())
            ++count;
    }
    if (!transaction.commit())
        return 0;
    return count;
}

// Looks up columns by name, so the order of the query's columns does not matter. The state comes
// from the caller, not the row, and neither body nor conversation is filled in.
void TovraMessageRow::loadStub(TovraMessage &m, qint32 state, const QSqlQuery &query)
{
    const QSqlRecord r = query.record();
    auto value = [&](const QString &name) { return query.value(r.indexOf(name)); };
    m.state = state;
    m.id = value(M::_id).toInt();
    m.msgID = value(M::msgID).toString();
    m.vGroupID = value(M::vGroupID).toString();
    // Read as text because the class look-up takes a string. Text that is not a number gives type
    // 0.
    const QString typeText = value(M::type).toString();
    m.type = typeText.toInt();
    m.msgClass = TovraMessage::messageClassForTypeString(typeText);
    m.timestamp = qint32(value(M::timestamp).toLongLong());
    m.usec = value(M::usec).toInt();
    m.senderUserID = value(M::senderUserID).toString();
    m.senderAppID = value(M::senderAppID).toString();
    m.destructTime = qint32(value(M::destructTime).toLongLong());
    m.readTimestamp = qint32(value(M::readTimestamp).toLongLong());
}

bool TovraMessageRow::load(
    TovraMessage &m, qint32 defaultState, const QSqlQuery &query, const MessageColumnIndexes &c)
{
    // A negative index marks a column that the query did not select. It reads as null and so ends
    // up as 0, false or empty in the field.
    auto value = [&](qint32 index) { return index < 0 ? QVariant() : query.value(index); };
    // The two text columns are declared STRING, which the driver reads as a number: their NULL
    // would come back as "0" (a control record without text showed as a row reading "0").
    auto text = [&](qint32 index) {
        const QVariant v = value(index);
        return v.isNull() ? QString() : v.toString();
    };
    m.state = defaultState;
    m.id = value(c._id).isNull() ? -1 : value(c._id).toInt();
    // The row's own state wins over the caller's default, but only when the column was selected
    // and is not NULL.
    if (c.state >= 0 && !value(c.state).isNull())
        m.state = value(c.state).toInt();
    m.msgID = value(c.msgID).toString();
    m.tMsgID = text(c.tMsgID);
    m.vGroupID = value(c.vGroupID).toString();
    m.timestamp = qint32(value(c.timestamp).toLongLong());
    m.usec = value(c.usec).toInt();
    // The column has text affinity.
    m.type = value(c.type).toString().toInt();
    m.msgClass = TovraMessage::messageClassForType(m.type);

    TovraConvo *found = TovraConvo::findConvo(m.vGroupID);
    // A received message also needs a conversation that is itself stored. On this return the
    // fields read so far stay set, while body, expiry, sender and flags have not been read.
    if (!found || (m.isInbox() && found->id == -1))
        return false;
    m.convo = found;
    m.vGroupID = found->vGroupID;
    m.bodyKey = value(c.bodyKey).toByteArray();
    m.bodyText = text(c.bodyText);
    m.bodyData = value(c.bodyData).toByteArray();
    m.destructTime = qint32(value(c.destructTime).toLongLong());
    m.senderAppID = value(c.senderAppID).toString();
    m.senderUserID = value(c.senderUserID).toString();
    m.ttl = qint32(value(c.ttl).toLongLong());
    // Matches the 1 or 0 written by bind; NULL and every other number read as false.
    m.needsSync = value(c.needsSync).toInt() == 1;
    m.bor = qint32(value(c.bor).toLongLong());
    m.readTimestamp = qint32(value(c.readTimestamp).toLongLong());
    m.isRead = value(c.isRead).toInt() == 1;
    m.isMsgStarred = value(c.isMsgStarred).toInt() == 1;
    return true;
}

void TovraMessageRow::deleteRow(qint32 rowId)
{
    TovraScopedTransaction transaction("MESSAGE DELETE");
    if (!transaction.began())
        return;
    // The commit depends on both deletions, so a row is not removed while its thumbnails stay
    // behind, or the reverse.
    if (deleteWhere(M::table, M::_id, rowId)
        && deleteWhere(TovraSchema::Thumbnail::table, TovraSchema::Thumbnail::msgRef, rowId))
        transaction.commit();
}

// Both outputs are written only on success, so a caller's initial values survive a miss. Of
// several rows with the same server id, the first one returned is used.
bool TovraMessageRow::findRow(const QString &msgID, qint32 *rowId, qint32 *convoRowId)
{
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery query(TovraDBAdapter::database());
    if (!query.prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?")
                           .arg(M::_id, M::convo, M::table, M::msgID)))
        return false;
    query.addBindValue(msgID);
    if (!query.exec() || !query.next())
        return false;
    *rowId = query.value(0).toInt();
    *convoRowId = query.value(1).isNull() ? -1 : query.value(1).toInt();
    return true;
}

// The row id serves only to find the thumbnails. It must come from findRow for the same server id,
// with the mutex held in between, or another message's thumbnails would go.
void TovraMessageRow::deleteRowByMsgID(const QString &msgID, qint32 rowId)
{
    TovraScopedTransaction transaction("MESSAGE DELETE");
    if (!transaction.began())
        return;
    if (deleteWhere(M::table, M::msgID, msgID)
        && deleteWhere(TovraSchema::Thumbnail::table, TovraSchema::Thumbnail::msgRef, rowId))
        transaction.commit();
}

} // namespace TovraCore
