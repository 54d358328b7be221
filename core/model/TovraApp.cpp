/*
 * Stores device records in their table and keeps one shared object per hash in the global device
 * list. A lookup goes from getTovraApp to getAppWithIDHash, which tries the list, then the table
 * through findRowId, and finally inserts a new row. The database mutex is recursive, and the code
 * relies on that: the lookup holds it while the constructor, findRowId and Save take it again. An
 * id of -1 marks a record without a row and decides between INSERT and UPDATE. Save returns
 * whether it inserted, so after a call the dirty flag, not the result, tells whether an update was
 * written.
 */
#include "core/model/TovraApp.h"

#include "core/model/TovraModelLog.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraAppContext.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraGlobalLists.h"
#include "core/store/TovraSchema.h"

#include <QDebug>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QSqlError>
#include <QSqlQuery>

namespace P = TovraSchema::App;

namespace TovraCore {

// The id is assigned last, after a row has been read, so every early return leaves it as the base
// class set it. The indices 0 to 5 follow the column order of the SELECT and must change together
// with it. The stored user column is not read; the owner is whatever the caller passes.
TovraApp::TovraApp(qint32 rowId, TovraUser *owner_)
    : owner(owner_)
{
    if (rowId == -1)
        return;
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery query(TovraDBAdapter::database());
    if (!query.prepare(QStringLiteral("SELECT %1,%2,%3,%4,%5,%6 FROM %7 WHERE _id = ?")
                           .arg(P::appIDHash, P::appIDSec, P::pubKey, P::pubKey2,
                               P::ecSigningKeySig, P::verified, P::table)))
        return;
    query.addBindValue(rowId);
    if (!query.exec() || !query.next())
        return;
    appIDHash = query.value(0).toString();
    appIDSec = query.value(1).toByteArray();
    pubKey = query.value(2).toByteArray();
    pubKey2 = query.value(3).toByteArray();
    ecSigningKeySig = query.value(4).toByteArray();
    verified = query.value(5).toInt();
    id = rowId;
}

TovraApp::~TovraApp() = default;

// The result -1 covers both a hash without a row and a query that failed; getAppWithIDHash treats
// either as a new device.
qint32 TovraApp::findRowId(const QString &hash)
{
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery query(TovraDBAdapter::database());
    if (!query.prepare(
            QStringLiteral("SELECT _id FROM %1 WHERE %2 = ?").arg(P::table, P::appIDHash)))
        return -1;
    query.addBindValue(hash);
    if (!query.exec() || !query.next())
        return -1;
    return query.value(0).toInt();
}

bool TovraApp::Save()
{
    if (!TovraDBObject::Save())
        return false;
    // Fixed before the statement runs, because a successful insert changes id while the return
    // value still has to report the insert.
    const bool isInsert = id == -1;
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery query(TovraDBAdapter::database());
    // The owner column is written only when the device has an owner.
    QString sql;
    // The values are bound by position, so the column order here must match the addBindValue calls
    // below. An insert with an owner has seven placeholders: six values and the owner's hash. An
    // update has seven without an owner (six values and the id) and eight with one. Without an
    // owner, an update leaves the stored user column as it is.
    if (isInsert) {
        sql = owner ? QStringLiteral("INSERT INTO %1 (%2,%3,%4,%5,%6,%7,%8) VALUES (?,?,?,?,?,?,?)")
                          .arg(P::table, P::appIDHash, P::appIDSec, P::pubKey, P::pubKey2,
                              P::verified, P::ecSigningKeySig, P::user)
                    : QStringLiteral("INSERT INTO %1 (%2,%3,%4,%5,%6,%7) VALUES (?,?,?,?,?,?)")
                          .arg(P::table, P::appIDHash, P::appIDSec, P::pubKey, P::pubKey2,
                              P::verified, P::ecSigningKeySig);
    } else {
        sql = QStringLiteral("UPDATE %1 SET %2=?,%3=?,%4=?,%5=?,%6=?,%7=?")
                  .arg(P::table, P::appIDHash, P::appIDSec, P::pubKey, P::pubKey2, P::verified,
                      P::ecSigningKeySig)
            + (owner ? QStringLiteral(",%1=?").arg(P::user) : QString())
            + QStringLiteral(" WHERE _id=?");
    }
    bool ok = query.prepare(sql);
    if (ok) {
        query.addBindValue(appIDHash);
        query.addBindValue(appIDSec);
        query.addBindValue(pubKey);
        query.addBindValue(pubKey2);
        query.addBindValue(verified);
        query.addBindValue(ecSigningKeySig);
        if (owner)
            query.addBindValue(owner->userIDHash);
        if (!isInsert)
            query.addBindValue(id);
        // An UPDATE whose row has disappeared still executes without an error but affects 0 rows,
        // so the count is what turns it into a failed save.
        ok = query.exec() && (isInsert || query.numRowsAffected() == 1);
    }
    if (!ok) {
        qCDebug(lcModel) << (isInsert ? "TovraApp::Save(), INSERT FAILED: user = "
                                      : "TovraApp::Save(), SUBMIT-ALL FAILED: user = ")
                         << (owner ? owner->userName : QStringLiteral("<unassigned>"))
                         << ", appHashID = " << appIDHash << query.lastError().text();
        return false;
    }
    // Taken from the same query object that ran the insert. From here on id is no longer -1, so
    // the next Save updates this row instead of adding a second one.
    if (isInsert)
        id = query.lastInsertId().toInt();
    dirty = false;
    return isInsert;
}

void TovraApp::deleteFromDatabase()
{
    // Held over both the list removal and the row deletion. getAppWithIDHash takes the same mutex,
    // so it cannot run between the two steps and load the row that is about to go into a new
    // object.
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    // Only this object's own entry leaves the list.
    if (tovraDeviceList()->findItem(appIDHash) == this)
        tovraDeviceList()->removeItem(appIDHash);
    if (id != -1) {
        QSqlQuery query(TovraDBAdapter::database());
        if (query.prepare(QStringLiteral("DELETE FROM %1 WHERE _id = ?").arg(P::table))) {
            query.addBindValue(id);
            query.exec();
        }
    }
    // Out of the list nobody owns it; other threads may still hold it.
    reap();
}

// Unlike getTovraApp, this takes over every differing value, even an empty one that replaces a
// known key. The hash, appIDSec and the owner are not merged.
void TovraApp::updateFrom(const TovraApp *other)
{
    if (!other || other == this)
        return;
    bool changed = false;
    auto merge = [&changed](QByteArray &own, const QByteArray &theirs) {
        // An empty own value counts as changed even when the other one is empty too, so such a
        // record is saved again.
        if (own.isEmpty() || own != theirs) {
            own = theirs;
            changed = true;
        }
    };
    merge(transientData1, other->transientData1);
    merge(pubKey, other->pubKey);
    merge(pubKey2, other->pubKey2);
    merge(ecSigningKeySig, other->ecSigningKeySig);
    merge(transientData2, other->transientData2);
    merge(transientData3, other->transientData3);
    merge(transientData4, other->transientData4);
    // The save is skipped only when verified is nonzero and equal on both sides and none of the
    // seven byte arrays changed. With 1 and 1 and equal, filled arrays nothing is written; with 0
    // and 0 the first branch is taken and the record is saved.
    if (verified == 0 || verified != other->verified)
        verified = other->verified;
    else if (!changed)
        return;
    dirty = true;
    Save();
}

// The decrypted text is not kept in the object, so each call decrypts again and needs the active
// session. The status is not passed on to the caller.
QString TovraApp::getAppID() const
{
    int status = 0;
    return TovraAppContext::activeSessionDecryptString(appIDSec, &status);
}

void TovraApp::dumpInfo(const QString &prefix) const
{
    // The key values are shortened to 48 hex digits, which are their first 24 bytes.
    qCDebug(lcModel) << prefix << "id:" << id << "appIDHash:" << appIDHash
                     << "verified:" << verified << "appID:" << getAppID()
                     << "pubKey:" << pubKey.toHex().left(48)
                     << "pubKey2:" << pubKey2.toHex().left(48)
                     << "ecSigningKeySig:" << ecSigningKeySig.toHex().left(48);
}

} // namespace TovraCore

using TovraCore::TovraApp;

TovraApp *getAppWithIDHash(const QString &hash, TovraCore::TovraUser *owner)
{
    // The database mutex makes the find-or-create atomic; it is taken before the list's lock, the
    // order every database path keeps.
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    // The cast is unchecked and relies on the device list holding nothing but TovraApp objects. An
    // object found here keeps its owner: a different one passed in is only logged, and a missing
    // one is not filled in.
    if (auto *found = static_cast<TovraApp *>(tovraDeviceList()->findItem(hash))) {
        if (owner && found->owner && owner->id != found->owner->id)
            qCDebug(lcModel) << "Warning: getAppWithIDHash found app with mismatched user"
                             << found->id << found->owner->id << owner->id;
        return found;
    }
    // Tested before the table is searched, so an empty hash can never create a row.
    if (hash.isEmpty())
        return nullptr;
    const qint32 rowId = TovraApp::findRowId(hash);
    TovraApp *app = nullptr;
    if (rowId == -1) {
        // The hash and the dirty flag are set before Save so that the insert carries the key. If
        // the insert fails, the device still enters the list with id -1 and dirty set, and a later
        // Save tries the insert again.
        app = new TovraApp(-1, owner);
        app->appIDHash = hash;
        app->dirty = true;
        app->Save();
    } else {
        app = new TovraApp(rowId, owner);
    }
    // When the row could not be loaded, appIDHash is still empty, and the requested hash serves as
    // the key instead. The list owns the object from here on.
    tovraDeviceList()->addItem(app->appIDHash.isEmpty() ? hash : app->appIDHash, app);
    return app;
}

TovraApp *getTovraApp(const QString &hash, const QByteArray &appIDSec, const QByteArray &pubKey,
    const QByteArray &pubKey2, const QByteArray &transientData1, const QByteArray &transientData2,
    const QByteArray &transientData3, const QByteArray &transientData4,
    const QByteArray &ecSigningKeySig, qint32 verified, TovraCore::TovraUser *owner)
{
    TovraApp *app = getAppWithIDHash(hash, owner);
    if (!app) {
        qCDebug(lcModel) << "FUNCTION FAILED (getTovraApp): Invalid appIDSH specified, appIDSH = "
                         << hash;
        return nullptr;
    }
    // appIDSec, like verified further down, is replaced on every call, whereas a key or signature
    // already known stays.
    app->appIDSec = appIDSec;
    if (app->pubKey.isEmpty())
        app->pubKey = pubKey;
    if (app->pubKey2.isEmpty())
        app->pubKey2 = pubKey2;
    if (app->ecSigningKeySig.isEmpty())
        app->ecSigningKeySig = ecSigningKeySig;
    // With a known value "a", an empty argument keeps "a" and "b" replaces it. These four values
    // are not among the columns Save writes, so they last only as long as the object.
    auto takeTransient = [](QByteArray &own, const QByteArray &given) {
        if (own.isEmpty() || (!given.isEmpty() && given != own))
            own = given;
    };
    takeTransient(app->transientData1, transientData1);
    takeTransient(app->transientData2, transientData2);
    takeTransient(app->transientData3, transientData3);
    takeTransient(app->transientData4, transientData4);
    app->verified = verified;
    app->dirty = true;
    // For a new device this is the second write: getAppWithIDHash has inserted the row with little
    // more than the hash, and this call updates it with the merged values.
    app->Save();
    return app;
}
