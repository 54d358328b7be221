/*
 * Runs the shared queries over messages, users and the register of pending files. The public
 * functions that execute SQL take the recursive database mutex themselves, so they also work for a
 * caller that already holds it, as the migration does. Failures come back as 0, false, null or an
 * empty list, which a caller cannot tell from a query that found nothing. A user is looked up in
 * stages: name to alias hash, alias hash to user ID hash in the database, and that hash to the
 * object in the global list.
 */
#include "core/runtime/TovraUtil.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraGlobalLists.h"
#include "core/store/TovraSchema.h"
#include "core/store/TovraScopedTransaction.h"
#include "core/store/TovraStoreHost.h"
#include "core/store/TovraStoreLog.h"
#include "platform/tovracore/TovraCoreStatus.h"
#include "proto/MessageBody.pb.h"
#include "proto/WireCodec.h"

#include <QDebug>
#include <QMutexLocker>
#include <QPair>
#include <QRecursiveMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVector>

namespace {

namespace S = TovraSchema;

// Guarded by the database mutex.
QString &inboxStubQuerySlot()
{
    // Lasts for the whole process, so the text survives closing and reopening the database.
    static QString text;
    return text;
}

// The caller must hold the database mutex while it reads the result. Column 0 is the row's _id and
// column 1 the body, and both callers read them by these positions. The first arg() call fills %1
// to %4, the second puts 6000 in place of %5.
QSqlQuery selectFileMessageBodies()
{
    return TovraDBAdapter::runDatabaseQuery(
        QStringLiteral("SELECT %2, %3 from %1 WHERE %4 = %5")
            .arg(S::Message::table, S::Message::_id, S::Message::bodyData, S::Message::type)
            .arg(6000));
}

// Whether a stored body parses to a file body that carries file metadata.
bool parseFileMetadata(const QByteArray &bodyData, MessageBody *body)
{
    return TovraWire::fromByteArray(bodyData, body) && body->has_file()
        && body->file().has_filemetadata();
}

} // namespace

int TovraDBAdapter::deleteInboxMessageStubs()
{
    // With legacy download on, the stubs are kept and 0 is returned; without a host the deletion
    // goes ahead.
    TovraStoreHost *host = storeHost();
    if (host && host->legacyDownload())
        return 0;
    QMutexLocker locker(&databaseMutex());
    if (!database().isOpen())
        return 0;
    QSqlQuery query(database());
    if (!query.prepare(QStringLiteral("DELETE FROM Tovra_Message WHERE state = 0"))
        || !query.exec()) {
        qCDebug(lcStore) << "deleteInboxMessageStubs: Could not delete inbox message stubs, Error="
                         << query.lastError().text();
        return 0;
    }
    const int deleted = query.numRowsAffected();
    qCDebug(lcStore) << "DATABASE LOAD: deleted " << deleted << " undownloaded messages.";
    return deleted;
}

// Splits a position in microseconds into the two columns a message time is stored in. For example,
// 1700000000123456 becomes 1700000000 seconds and 123456 microseconds: a message in that second
// with usec 123457 counts as unread, one with 123456 does not, and any later second counts
// whatever its usec. The seconds must fit into 32 bits.
int TovraDBAdapter::unreadCount(int convoId, qint64 readPosition)
{
    QMutexLocker locker(&databaseMutex());
    if (!database().isOpen())
        return 0;
    const qint32 seconds = qint32(readPosition / 1000000);
    const qint32 micros = qint32(readPosition % 1000000);
    QSqlQuery query(database());
    if (!query.prepare(
            QStringLiteral("SELECT COUNT( * ) FROM Tovra_Message WHERE convo = ? AND class = 1 AND "
                           "(timestamp > ? OR (timestamp = ? AND usec > ?))"))) {
        qCDebug(lcStore) << "queryUnreadCount: Could not retrieve, Error="
                         << query.lastError().text();
        return 0;
    }
    // Bound in the order of the question marks; seconds appears twice because the condition tests
    // it for "later" and for "same second".
    query.addBindValue(convoId);
    query.addBindValue(seconds);
    query.addBindValue(seconds);
    query.addBindValue(micros);
    if (!query.exec()) {
        qCDebug(lcStore) << "queryUnreadCount: Could not retrieve, Error="
                         << query.lastError().text();
        return 0;
    }
    if (!query.next())
        return 0;
    const int count = query.value(0).toInt();
    qCDebug(lcStore) << "UNREAD COUNT ADJUST: Inbox Unread = " << count;
    return count;
}

void TovraDBAdapter::clearUserCache()
{
    TovraUserList *list = tovraUserList();
    const QStringList keys = list->getKeys();
    // The keys are a snapshot, so an entry may be gone by the time its turn comes; the null check
    // skips it.
    for (const QString &key : keys) {
        // Queued receivers of deletedItem may still hold the object.
        if (TovraDBObject *user = list->removeItem(key))
            user->reap();
    }
}

QString TovraDBAdapter::userAliasHash(const QString &userName)
{
    TovraStoreHost *host = userName.isEmpty() ? nullptr : storeHost();
    if (!host)
        return {};
    int status = 0;
    const QString alias = host->secureAlias(userName, &status);
    // An alias that comes with any other status is dropped, so callers need to test only for an
    // empty string.
    return status == TOVRA_STATUS_OK ? alias : QString();
}

TovraDBObject *TovraDBAdapter::findUserByAliasHash(const QString &userName)
{
    return findUserByAlias(userAliasHash(userName));
}

TovraDBObject *TovraDBAdapter::findUserByAlias(const QString &alias)
{
    if (alias.isEmpty())
        return nullptr;
    QString userIdHash;
    {
        // Declared before the query because locals are destroyed in reverse order: the statement
        // is released while the mutex is still held.
        QMutexLocker locker(&databaseMutex());
        QSqlQuery query(database());
        // Bound: a double-quoted text would be read by SQLite as a column name.
        if (query.prepare(QStringLiteral("SELECT ") + S::User::userIDHash + QStringLiteral(" FROM ")
                + S::User::table + QStringLiteral(" WHERE userAliasHash= ?"))) {
            query.addBindValue(alias);
            if (query.exec() && query.next())
                userIdHash = query.value(0).toString();
        }
    }
    // The list's lock is taken only after the database mutex is released.
    if (userIdHash.isEmpty())
        return nullptr;
    return tovraUserList()->findItem(userIdHash);
}

// With downloadedOnly, a stub (state 0) does not count as existing. False also covers a query that
// could not run.
bool TovraDBAdapter::messageExists(const QString &msgId, bool downloadedOnly)
{
    QMutexLocker locker(&databaseMutex());
    QSqlQuery query(database());
    const QString sql = downloadedOnly
        ? QStringLiteral("SELECT _id FROM Tovra_Message WHERE msgID=? AND state=1")
        : QStringLiteral("SELECT _id FROM Tovra_Message WHERE msgID=?");
    if (!query.prepare(sql))
        return false;
    query.addBindValue(msgId);
    return query.exec() && query.next();
}

void TovraDBAdapter::prepareInboxStubQuery()
{
    QMutexLocker locker(&databaseMutex());
    QString &text = inboxStubQuerySlot();
    // Built once, from constants only, so later calls from initializeDB leave it as it is.
    if (!text.isEmpty())
        return;
    namespace M = S::Message;
    const QStringList columns = { M::_id, M::state, M::msgID, M::vGroupID, M::type,
        M::readTimestamp, M::timestamp, M::usec, M::senderUserID, M::senderAppID, M::destructTime };
    // Oldest first by whole seconds; usec is selected but not sorted on, so stubs of the same
    // second have no fixed order.
    text = QStringLiteral("SELECT ") + columns.join(QLatin1Char(',')) + QStringLiteral(" FROM ")
        + M::table + QStringLiteral(" WHERE state=0 AND class=1 ORDER BY timestamp ASC");
}

// Empty until prepareInboxStubQuery has run. The text is returned by value, so it can be used
// after the mutex is released.
QString TovraDBAdapter::inboxStubQuery()
{
    QMutexLocker locker(&databaseMutex());
    return inboxStubQuerySlot();
}

QStringList TovraDBAdapter::storedFileGuids()
{
    QMutexLocker locker(&databaseMutex());
    QStringList guids;
    QSqlQuery query = selectFileMessageBodies();
    while (query.next()) {
        // A fresh body for each row, so no field of the previous message can carry over.
        MessageBody body;
        if (!parseFileMetadata(query.value(1).toByteArray(), &body))
            continue;
        const auto &metadata = body.file().filemetadata();
        if (metadata.has_guid())
            guids.append(QString::fromStdString(metadata.guid()));
    }
    return guids;
}

void TovraDBAdapter::exportFileNamesFromStoredMsgData()
{
    QMutexLocker locker(&databaseMutex());
    // Names are collected first and written afterwards, so the SELECT is closed before the rows of
    // the same table are updated.
    QVector<QPair<int, QString>> names;
    {
        QSqlQuery query = selectFileMessageBodies();
        while (query.next()) {
            MessageBody body;
            if (!parseFileMetadata(query.value(1).toByteArray(), &body))
                continue;
            const auto &metadata = body.file().filemetadata();
            if (metadata.has_name())
                names.append({ query.value(0).toInt(),
                    TovraUtil::filterIllegalCharacters(QString::fromStdString(metadata.name())) });
        }
    }

    QSqlQuery update(database());
    // Each placeholder is its column's name with a colon in front; the bindings below build the
    // same names from the same constants.
    const QString sql = QStringLiteral("UPDATE %1 SET %2 = :%2 WHERE %3 = :%3")
                            .arg(S::Message::table, S::Message::msgFileName, S::Message::_id);
    // An empty list leaves here too, so the message is also logged when no stored body has a file
    // name.
    if (names.isEmpty() || !update.prepare(sql)) {
        qCDebug(lcStore) << "TovraDBAdapter::exportFileNamesFromStoredMsgData: Failed, can't "
                            "prepare update query.";
        return;
    }
    // One transaction covers all the updates, which spares a separate commit for each row.
    TovraScopedTransaction transaction("TovraDBAdapter::exportFileNamesFromStoredMsgData");
    if (!transaction.began())
        return;
    for (const auto &entry : qAsConst(names)) {
        update.bindValue(QStringLiteral(":") + S::Message::_id, entry.first);
        update.bindValue(QStringLiteral(":") + S::Message::msgFileName, entry.second);
        update.exec(); // a row that fails stays without a name
    }
    update.finish();
    transaction.commit();
}

// Where fileName is unique, as in the table the migration creates, a second call for the same path
// replaces the row instead of adding one. The whole row is replaced, so destructTime, which is not
// listed, falls back to its column default.
bool TovraDBAdapter::setFileState(const QString &path, int state)
{
    QMutexLocker locker(&databaseMutex());
    QSqlQuery query(database());
    if (!query.prepare(
            QStringLiteral("INSERT OR REPLACE INTO Tovra_Files(fileName, state) VALUES (?, ?);")))
        return false;
    query.addBindValue(path);
    query.addBindValue(state);
    return query.exec();
}

QStringList TovraDBAdapter::fileNamesWithState(int state)
{
    QMutexLocker locker(&databaseMutex());
    QStringList names;
    QSqlQuery query(database());
    if (!query.prepare(QStringLiteral("SELECT fileName from Tovra_Files where state = ?")))
        return names;
    query.addBindValue(state);
    if (!query.exec())
        return names;
    while (query.next())
        names.append(query.value(0).toString());
    return names;
}

// True means that the statement ran, even if no record had that path.
bool TovraDBAdapter::deleteFileRecord(const QString &path)
{
    QMutexLocker locker(&databaseMutex());
    QSqlQuery query(database());
    if (!query.prepare(QStringLiteral("DELETE from Tovra_Files where fileName = ?")))
        return false;
    query.addBindValue(path);
    return query.exec();
}
