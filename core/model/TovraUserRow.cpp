/*
 * Moves user records between memory and the user table. One column list produces both the insert
 * and the update text, and one binder fills either, so single and batched writes share the same
 * placeholders. Inserts and updates run inside a transaction, and an insert that fails takes back
 * the id it handed out; an id of -1 marks a user without a stored row. Loading goes the other way:
 * it copies the row into the record and then has the record load its devices.
 */
#include "core/model/TovraUserRow.h"

#include "core/model/TovraModelHost.h"
#include "core/model/TovraModelLog.h"
#include "core/model/TovraUser.h"
#include "core/store/TovraBoundStatement.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraGlobalLists.h"
#include "core/store/TovraSchema.h"
#include "core/store/TovraScopedTransaction.h"

#include <QDebug>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace U = TovraSchema::User;

namespace {

// Columns %1 to %23 of the user statements, in placeholder order.
const QStringList &userColumns()
{
    // _id has to stay first, because updateStatement() drops the first entry from its assignments.
    // A column added here also needs a bind in bindUser(), and a line in TovraUserRow::load() if
    // it is to be read back.
    static const QStringList columns = {
        U::_id,
        U::userIDHash,
        U::UserIDSec,
        U::userAliasHash,
        U::userAlias,
        U::userNameSec,
        U::uspsSec,
        U::userImageSec,
        U::isHidden,
        U::isStarred,
        U::account,
        U::timeFound,
        U::useSecureMedia,
        U::userSigningKey,
        U::Verified,
        U::profileTimeStamp,
        U::networkFlag,
        U::firstName,
        U::middleName,
        U::lastName,
        U::isBlocked,
        U::timeLastActive,
        U::userCustomName,
    };
    return columns;
}

// Built once and kept for the life of the process.
const QString &insertStatement()
{
    static const QString sql = [] {
        QStringList names;
        QStringList placeholders;
        for (const QString &column : userColumns()) {
            names.append(column);
            // Each placeholder is the column name with a colon in front, so bindUser() can address
            // a value by its column constant alone.
            placeholders.append(QStringLiteral(":") + column);
        }
        return QStringLiteral("INSERT INTO %1(%2)VALUES(%3)")
            .arg(U::table, names.join(QStringLiteral(", ")),
                placeholders.join(QStringLiteral(", ")));
    }();
    return sql;
}

const QString &updateStatement()
{
    static const QString sql = [] {
        QStringList assignments;
        // mid(1) leaves _id out of the SET list; it appears in the WHERE clause instead, so an
        // update finds its row by id and never changes that id.
        for (const QString &column : userColumns().mid(1))
            assignments.append(column + QStringLiteral("=:") + column);
        return QStringLiteral("UPDATE %1 SET %2 WHERE %3=:%3")
            .arg(U::table, assignments.join(QStringLiteral(", ")), U::_id);
    }();
    return sql;
}

// Serves both statements, since each contains a placeholder for every column in the list. The
// record's id must already be final here, as it is bound like the other values.
void bindUser(TovraBoundStatement &statement, const TovraCore::TovraUser *u)
{
    auto bind = [&statement](const QString &column, const QVariant &value) {
        statement.bind(column, value);
    };
    bind(U::_id, u->id);
    bind(U::userIDHash, u->userIDHash);
    bind(U::UserIDSec, u->userIDSec);
    bind(U::userAliasHash, u->userAliasHash);
    bind(U::userAlias, u->userAlias);
    bind(U::userNameSec, u->userNameSec);
    bind(U::uspsSec, u->uspsSec);
    bind(U::userImageSec, u->userImageSec);
    bind(U::isHidden, u->isHidden);
    bind(U::isStarred, u->isStarred);
    bind(U::account, 1);
    bind(U::timeFound, u->timeFound);
    bind(U::useSecureMedia, u->useSecureMedia ? 1 : 0);
    bind(U::userSigningKey, u->userSigningKey);
    bind(U::Verified, u->Verified);
    bind(U::profileTimeStamp, qint64(u->profileTimeStamp));
    bind(U::networkFlag, u->networkFlag);
    bind(U::firstName, u->firstName);
    bind(U::middleName, u->middleName);
    bind(U::lastName, u->lastName);
    bind(U::isBlocked, u->isBlocked);
    bind(U::timeLastActive, u->timeLastActive);
    bind(U::userCustomName, u->userCustomName);
}

// A NULL column converts to 0 and so reads as false.
bool readFlag(const QVariant &value)
{
    return value.toLongLong() != 0;
}

} // namespace

namespace TovraCore {

void TovraUserRow::load(TovraUser &user)
{
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery query(TovraDBAdapter::database());
    if (!query.prepare(QStringLiteral("SELECT * FROM %1 WHERE _id = ?").arg(U::table))) {
        qCDebug(lcModel) << "USER LOAD:" << query.lastError().text();
        return;
    }
    query.addBindValue(user.id);
    if (!query.exec()) {
        qCDebug(lcModel) << "USER LOAD:" << query.lastError().text();
        return;
    }
    // The rows are copied out so that the query can be finished before loadApps() runs. If no row
    // matches the id, the list stays empty and the record keeps its current fields and devices.
    QList<QSqlRecord> rows;
    while (query.next())
        rows.append(query.record());
    query.finish();
    if (rows.size() == 1) {
        const QSqlRecord &r = rows.first();
        user.userCustomName = r.value(U::userCustomName).toString();
        user.userIDHash = r.value(U::userIDHash).toString();
        user.userAliasHash = r.value(U::userAliasHash).toString();
        user.userIDSec = r.value(U::UserIDSec).toByteArray();
        user.userAlias = r.value(U::userAlias).toByteArray();
        user.isBlocked = readFlag(r.value(U::isBlocked));
        user.userNameSec = r.value(U::userNameSec).toByteArray();
        user.isHidden = readFlag(r.value(U::isHidden));
        user.isStarred = readFlag(r.value(U::isStarred));
        user.timeFound = r.value(U::timeFound).toLongLong();
        user.timeLastActive = r.value(U::timeLastActive).toLongLong();
        user.Verified = r.value(U::Verified).toInt();
        user.useSecureMedia = readFlag(r.value(U::useSecureMedia));
        user.userSigningKey = r.value(U::userSigningKey).toByteArray();
        user.uspsSec = r.value(U::uspsSec).toByteArray();
        user.profileTimeStamp = r.value(U::profileTimeStamp).toInt();
        user.networkFlag = r.value(U::networkFlag).toInt();
        user.firstName = r.value(U::firstName).toString();
        user.middleName = r.value(U::middleName).toString();
        user.lastName = r.value(U::lastName).toString();
        // Emptied first so that devices from an earlier load do not remain beside the ones loaded
        // now.
        user.apps.clear();
        user.loadApps();
    }
    // Reached even when no row was found. The picture column is not copied above; with
    // pictureLoaded false, TovraUserPicture::load() reads it from the database when the record
    // holds no picture yet.
    user.nameDecoded = false;
    user.pictureLoaded = false;
}

// An empty list can mean a user without stored devices or a query that failed; the caller cannot
// tell them apart.
QStringList TovraUserRow::appIdHashes(const QString &userIDHash)
{
    QStringList hashes;
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery query(TovraDBAdapter::database());
    if (!query.prepare(
            QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                .arg(TovraSchema::App::appIDHash, TovraSchema::App::table, TovraSchema::App::user)))
        return hashes;
    query.addBindValue(userIDHash);
    if (!query.exec())
        return hashes;
    while (query.next())
        hashes.append(query.value(0).toString());
    return hashes;
}

int TovraUserRow::nextUserId()
{
    QSqlQuery query(TovraDBAdapter::database());
    if (!query.exec(QStringLiteral("SELECT MAX(_id) from ") + U::table) || !query.next())
        return 1;
    // MAX over an empty table yields NULL, which converts to 0, so the first id is 1. With a
    // highest id of 41 the result is 42.
    return query.value(0).toInt() + 1;
}

bool TovraUserRow::write(TovraUser &user, bool isInsert)
{
    TovraScopedTransaction transaction("SAVE USER");
    if (!transaction.began())
        return false;
    TovraBoundStatement statement(isInsert ? insertStatement() : updateStatement(), "SAVE USER");
    if (!statement.isPrepared())
        return false;
    // The id is chosen before binding because bindUser() reads it from the record.
    if (isInsert)
        user.id = nextUserId();
    bindUser(statement, &user);
    // An update whose id matches no row executes without an error but affects 0 rows, so the row
    // count is checked too. Only a write that changed exactly one row goes on to the commit.
    bool ok = statement.exec() && statement.query().numRowsAffected() == 1;
    if (!ok)
        qCWarning(lcModel) << (isInsert ? "SAVE USER: NOT inserted id="
                                        : "SAVE USER: NOT updated  id=")
                           << user.id;
    statement.query().finish();
    if (ok && !transaction.commit())
        ok = false;
    // Back to -1 after a failed statement or commit, so the user counts as new again and can be
    // inserted later.
    if (!ok && isInsert)
        user.id = -1;
    return ok;
}

int TovraUserRow::bulkInsert(const QList<TovraUser *> &users)
{
    TovraScopedTransaction transaction("BULK INSERT USER");
    if (!transaction.began())
        return 0;
    TovraBoundStatement statement(insertStatement(), "BULK INSERT USER");
    if (!statement.isPrepared())
        return 0;
    // Read once for the whole batch and advanced only after a successful insert. Starting at 42,
    // if the second of three users fails, the first gets 42 and the third 43.
    int next = nextUserId();
    int count = 0;
    bool attempted = false;
    QList<TovraUser *> inserted;
    for (TovraUser *user : users) {
        if (!user)
            continue;
        // Only unstored users that may be saved are taken. A user listed twice is skipped the
        // second time if its first insert succeeded, because it then has an id.
        if (user->id != -1 || !user->saveEnabled) {
            qCDebug(lcModel) << "BULK INSERT USER: Insert failed, NOT new user, userId = "
                             << user->userName << ", id = " << user->id << ", nextid = " << next;
            continue;
        }
        attempted = true;
        user->id = next;
        bindUser(statement, user);
        if (statement.exec()) {
            ++count;
            inserted.append(user);
            ++next;
        } else {
            user->id = -1;
        }
    }
    statement.query().finish();
    // Without the commit none of the rows exist, so every id given out in this batch is withdrawn.
    if (!transaction.commit()) {
        for (TovraUser *user : qAsConst(inserted))
            user->id = -1;
        return 0;
    }
    // Users join the list only after the commit, so a batch that is rolled back leaves no listed
    // user without a row.
    for (TovraUser *user : qAsConst(inserted))
        user->addToUserList();
    // A batch in which every entry was skipped does not ask for a new contact backup.
    if (attempted)
        TovraModel::markContactBackupNeeded();
    return count;
}

// A row that cannot be updated is logged and left out of the count, while the others are still
// committed: three stored users with one row missing give 2. A failed commit gives 0, whatever was
// counted before.
int TovraUserRow::bulkUpdate(const QList<TovraUser *> &users)
{
    TovraScopedTransaction transaction("BULK UPDATE USER");
    if (!transaction.began())
        return 0;
    TovraBoundStatement statement(updateStatement(), "BULK UPDATE USER");
    if (!statement.isPrepared())
        return 0;
    int count = 0;
    for (TovraUser *user : users) {
        if (!user || user->id == -1 || !user->saveEnabled)
            continue;
        bindUser(statement, user);
        if (statement.exec() && statement.query().numRowsAffected() == 1)
            ++count;
        else
            qCDebug(lcModel) << "BULK UPDATE USER: NOT updated id=" << user->id;
    }
    statement.query().finish();
    if (!transaction.commit())
        return 0;
    return count;
}

void TovraUserRow::deleteRow(qint32 rowId)
{
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    TovraBoundStatement statement(
        QStringLiteral("DELETE from %1 where _id = :_id").arg(U::table), "USER DELETE");
    // An id that matches no row deletes nothing and is not an error.
    statement.bind(U::_id, rowId);
    statement.exec();
}

} // namespace TovraCore
