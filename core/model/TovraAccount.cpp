/*
 * Keeps the account record in its database table: load fills the fields from one row and save
 * inserts or updates that row. An id of -1 means that no row exists yet; it selects the insert,
 * after which the new row id makes later saves updates. The dirty flag is cleared only after a
 * successful write. The last message id takes its own path through setLastMsgId, and save does not
 * write it. Statements run under the shared database mutex.
 */
#include "core/model/TovraAccount.h"

#include "core/model/TovraModelLog.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraSchema.h"

#include <QBuffer>
#include <QDebug>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVector>

namespace A = TovraSchema::Account;

namespace {

// Writes booleans as the integers 1 and 0, the form readBool expects.
int boolValue(bool value)
{
    return value ? 1 : 0;
}

// A boolean column is true only for the integer 1.
bool readBool(const QVariant &value)
{
    // The conversion runs before ok is tested. A NULL column, text that is no number, and numbers
    // such as 2 all read as false.
    bool ok = false;
    return value.toLongLong(&ok) == 1 && ok;
}

} // namespace

namespace TovraCore {

TovraAccount::TovraAccount() = default;

// Makes an account from fresh credentials, marked as a new user with its private key already
// migrated. Fields without a parameter, such as wsSeed, keep their defaults. Only an id of -1
// marks the object dirty here; with an existing row id the flag is left alone.
TovraAccount::TovraAccount(const QByteArray &userName_, const QByteArray &appID_,
    const QByteArray &refreshKey_, const QByteArray &rootKeys_, const QByteArray &ePrivateKey_,
    qint32 lastAPID_, const QByteArray &userSigningKey_, const QByteArray &verifyInfo_, qint32 id_)
{
    userName = userName_;
    appID = appID_;
    refreshKey = refreshKey_;
    rootKeys = rootKeys_;
    ePrivateKey = ePrivateKey_;
    lastAPID = qint64(lastAPID_);
    userSigningKey = userSigningKey_;
    verifyInfo = verifyInfo_;
    ePrivateKeyMig = true;
    isNewUser = true;
    id = id_;
    if (id == -1)
        dirty = true;
}

// If the row cannot be loaded, the fields simply keep their defaults; no error is reported to the
// caller.
TovraAccount::TovraAccount(qint32 rowId)
{
    load(rowId);
}

TovraAccount::~TovraAccount() = default;

// Fields are assigned only once exactly one row has been fetched, so a failed query or an unknown
// row id leaves the object as it was.
void TovraAccount::load(qint32 rowId)
{
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery query(TovraDBAdapter::database());
    if (!query.prepare(
            QStringLiteral("SELECT * FROM ") + A::table + QStringLiteral(" WHERE _id = ?"))) {
        qCDebug(lcModel) << "ACCOUNT LOAD:" << query.lastError().text();
        return;
    }
    query.addBindValue(rowId);
    if (!query.exec()) {
        qCDebug(lcModel) << "ACCOUNT LOAD:" << query.lastError().text();
        return;
    }
    QVector<QSqlRecord> rows;
    while (query.next())
        rows.append(query.record());
    if (rows.size() != 1)
        return;
    const QSqlRecord &r = rows.first();
    // From here on save updates this row instead of inserting another.
    id = rowId;
    userName = r.value(A::userName).toByteArray();
    appID = r.value(A::appID).toByteArray();
    wsSeed = r.value(A::wsSeed).toByteArray();
    refreshKey = r.value(A::refreshKey).toByteArray();
    rootKeys = r.value(A::rootKeys).toByteArray();
    ePrivateKey = r.value(A::ePrivateKey).toByteArray();
    ePrivateKeyMig = readBool(r.value(A::ePrivateKeyMig));
    defaultTTL = r.value(A::defaultTTL).toByteArray();
    sessionTimeout = r.value(A::sessionTimeout).toByteArray();
    highE = r.value(A::highE).toLongLong();
    lastAPID = r.value(A::lastAPID).toLongLong();
    gcmID = r.value(A::gcmID).toString();
    userSigningKey = r.value(A::userSigningKey).toByteArray();
    verifyInfo = r.value(A::verifyInfo).toByteArray();
    envJson = r.value(A::envJson).toByteArray();
    afEnable = readBool(r.value(A::afEnable));
    afSpeed = r.value(A::afSpeed).toInt();
    needsBackup = readBool(r.value(A::needsBackup));
    isNewUser = readBool(r.value(A::isNewUser));
    connectPopup = readBool(r.value(A::connectPopup));
    wasSynced = readBool(r.value(A::wasSynced));
    vibrateEnabled = readBool(r.value(A::vibrateEnabled));
    migrationDoneV3 = readBool(r.value(A::migrationDoneV3));
    // Read as 64-bit and narrowed to the field's 32 bits; save widens the value again before
    // binding it.
    bVersion = qint32(r.value(A::bVersion).toLongLong());
    lastLogoutTime = qint32(r.value(A::lastLogoutTime).toLongLong());
    lastScanTime = qint32(r.value(A::lastScanTime).toLongLong());
    lastMsgId = r.value(A::lastMsgId).toLongLong();
    isFriendFinderEnabled = readBool(r.value(A::isFriendFinderEnabled));
    bootTime = r.value(A::bootTime).toLongLong();
    lastLoginTime = r.value(A::lastLoginTime).toLongLong();
    lastEnterpriseDirectoryUpdate = qint32(r.value(A::lastEnterpriseDirectoryUpdate).toLongLong());
    networkId = r.value(A::networkId).toString();
    // The network name and the admin address are stored as UTF-8 bytes, so they are decoded here
    // to match toUtf8() in save.
    networkName = QString::fromUtf8(r.value(A::networkName).toByteArray());
    networkAdminEmail = QString::fromUtf8(r.value(A::networkAdminEmail).toByteArray());
    networkVersion = qint32(r.value(A::networkVersion).toLongLong());
    const QByteArray image = r.value(A::networkImage).toByteArray();
    if (!image.isEmpty()) {
        networkImage = std::make_unique<QImage>();
        networkImage->loadFromData(image, "JPG");
    }
}

// Returns true only when a new row was inserted. A successful update returns false just as a
// failure does, so the result cannot serve as an error check; after a write attempt, a cleared
// dirty flag shows success.
bool TovraAccount::save()
{
    if (!TovraDBObject::Save())
        return false;
    // Remembered now because id is overwritten after an insert, while the return value still
    // depends on the old state.
    const bool isInsert = id == -1;

    // This one list yields both the SQL text and the bound values, so a column added here needs no
    // other change in save. load has to read it separately.
    QVector<QPair<QString, QVariant>> columns = {
        { A::userName, userName },
        { A::appID, appID },
        { A::afEnable, boolValue(afEnable) },
        { A::afSpeed, afSpeed },
        { A::needsBackup, boolValue(needsBackup) },
        { A::isNewUser, boolValue(isNewUser) },
        { A::connectPopup, boolValue(connectPopup) },
        { A::wasSynced, boolValue(wasSynced) },
        { A::wsSeed, wsSeed },
        { A::refreshKey, refreshKey },
        { A::rootKeys, rootKeys },
        { A::defaultTTL, defaultTTL },
        { A::sessionTimeout, sessionTimeout },
        { A::vibrateEnabled, boolValue(vibrateEnabled) },
        { A::ePrivateKey, ePrivateKey },
        { A::ePrivateKeyMig, boolValue(ePrivateKeyMig) },
        { A::highE, highE },
        { A::lastAPID, lastAPID },
        { A::gcmID, gcmID },
        { A::lastScanTime, qint64(lastScanTime) },
        { A::isFriendFinderEnabled, boolValue(isFriendFinderEnabled) },
        { A::migrationDoneV3, boolValue(migrationDoneV3) },
        { A::userSigningKey, userSigningKey },
        { A::bVersion, qint64(bVersion) },
        { A::bootTime, bootTime },
        { A::lastLoginTime, lastLoginTime },
        { A::lastEnterpriseDirectoryUpdate, qint64(lastEnterpriseDirectoryUpdate) },
        { A::networkId, networkId.toUtf8() },
        { A::networkName, networkName.toUtf8() },
        { A::networkAdminEmail, networkAdminEmail.toUtf8() },
        { A::networkVersion, qint64(networkVersion) },
        { A::envJson, envJson },
    };
    // An empty verifyInfo or an absent image never overwrites a stored one.
    if (!verifyInfo.isEmpty())
        columns.append({ A::verifyInfo, verifyInfo });
    if (networkImage) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        networkImage->save(&buffer, "JPG");
        columns.append({ A::networkImage, jpeg });
    }

    // For columns a and b the insert becomes "(a,b) VALUES (?,?)" and the update "SET a=?,b=?
    // WHERE _id=?". Names and values are taken in the same list order, which keeps each value at
    // its own placeholder.
    QStringList names;
    QStringList placeholders;
    QStringList assignments;
    for (const auto &column : qAsConst(columns)) {
        names.append(column.first);
        placeholders.append(QStringLiteral("?"));
        assignments.append(column.first + QStringLiteral("=?"));
    }
    const QString sql = isInsert
        ? QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
              .arg(A::table, names.join(QLatin1Char(',')), placeholders.join(QLatin1Char(',')))
        : QStringLiteral("UPDATE %1 SET %2 WHERE _id=?")
              .arg(A::table, assignments.join(QLatin1Char(',')));

    // Held until the function returns, so the new row id and any error text are also read under
    // the lock.
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery query(TovraDBAdapter::database());
    bool ok = query.prepare(sql);
    if (ok) {
        for (const auto &column : qAsConst(columns))
            query.addBindValue(column.second);
        // The WHERE placeholder comes after those of the SET part, so id must be bound last.
        if (!isInsert)
            query.addBindValue(id);
        // An update has to hit exactly one row. If the row has disappeared, the statement runs but
        // changes nothing, and that counts as a failure, leaving dirty as it was.
        ok = query.exec() && (isInsert || query.numRowsAffected() == 1);
    }
    if (!ok) {
        qCDebug(lcModel) << "ACCOUNT SAVE: failed," << query.lastError().text();
        return false;
    }
    if (isInsert)
        id = query.lastInsertId().toInt();
    dirty = false;
    return isInsert;
}

// Moves the last message id forward and writes just that column. With 50 stored, 51 is accepted
// while 50 and 40 are refused; 0 is always let through and resets the mark.
bool TovraAccount::setLastMsgId(qint64 msn)
{
    if (msn != 0 && msn <= lastMsgId) {
        qCDebug(lcModel) << "SET LAST MSN ERROR: Operation Ignored, Current-MSN = " << lastMsgId
                         << ", New-MSN = " << msn;
        return false;
    }
    // The object takes the new value before the row check and the write, so a false result does
    // not mean that lastMsgId is unchanged.
    lastMsgId = msn;
    if (id == -1) {
        qCDebug(lcModel) << "SET LAST MSN ERROR: Account is invalid.";
        return false;
    }
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery query(TovraDBAdapter::database());
    if (!query.prepare(
            QStringLiteral("UPDATE %1 SET %2=? WHERE _id=?").arg(A::table, A::lastMsgId)))
        return false;
    query.addBindValue(msn);
    query.addBindValue(id);
    return query.exec() && query.numRowsAffected() == 1;
}

// Returns 1 only if the table holds a single row and its id is 1. An empty table, a second row, a
// lone row with id 2 and a failed query all give -201.
qint32 TovraAccount::checkAccountRow()
{
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery query(TovraDBAdapter::database());
    if (!query.exec(QStringLiteral("SELECT _id FROM ") + A::table))
        return -201;
    int rows = 0;
    qint64 rowId = 0;
    // Every row is counted, but only the last id is kept; that is enough, since the id matters
    // only when there is one row.
    while (query.next()) {
        ++rows;
        rowId = query.value(0).toLongLong();
    }
    return rows == 1 && rowId == 1 ? 1 : -201;
}

} // namespace TovraCore
