// The user record's storage: rows of Tovra_User, the user's devices, bulk writes and the load of all
// users when the database opens.

#include "core/model/TovraUser.h"

#include "core/model/TovraApp.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraModelHost.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraGlobalLists.h"
#include "core/store/TovraSchema.h"

#include <QDebug>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace U = TovraSchema::User;

namespace {

// Columns %1 to %23 of the user statements, in placeholder order.
const QStringList &userColumns()
{
    static const QStringList columns = {
        U::_id,        U::userIDHash,     U::UserIDSec,        U::userAliasHash, U::userAlias,
        U::userNameSec, U::uspsSec,       U::userImageSec,     U::isHidden,      U::isStarred,
        U::account,    U::timeFound,      U::useSecureMedia,   U::userSigningKey, U::Verified,
        U::profileTimeStamp, U::networkFlag, U::firstName,     U::middleName,    U::lastName,
        U::isBlocked,  U::timeLastActive, U::userCustomName,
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
            placeholders.append(QStringLiteral(":") + column);
        }
        return QStringLiteral("INSERT INTO %1(%2)VALUES(%3)")
            .arg(U::table, names.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", ")));
    }();
    return sql;
}

const QString &updateStatement()
{
    static const QString sql = [] {
        QStringList assignments;
        for (const QString &column : userColumns().mid(1))
            assignments.append(column + QStringLiteral("=:") + column);
        return QStringLiteral("UPDATE %1 SET %2 WHERE %3=:%3")
            .arg(U::table, assignments.join(QStringLiteral(", ")), U::_id);
    }();
    return sql;
}

void bindUser(QSqlQuery &query, const TovraCore::TovraUser *u)
{
    auto bind = [&query](const QString &column, const QVariant &value) {
        query.bindValue(QStringLiteral(":") + column, value);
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

bool readFlag(const QVariant &value)
{
    return value.toLongLong() != 0;
}

} // namespace

namespace TovraCore {

TovraUser::TovraUser(const QString &userIDHash_, const QString &userAliasHash_, const QByteArray &userIDSec_,
                     const QByteArray &userAlias_, const QByteArray &userNameSec_, const QByteArray &userSigningKey_,
                     const QByteArray &uspsSec_, bool markFoundNow, bool deferSave)
{
    if (deferSave)
        saveEnabled = false;
    // A second object for a stored user starts as a copy of its row.
    if (TovraUser *listed = findInList(userIDHash_)) {
        if (listed->id != -1) {
            id = listed->id;
            load();
        }
    }
    userIDHash = userIDHash_;
    userIDSec = userIDSec_;
    userNameSec = userNameSec_;
    userSigningKey = userSigningKey_;
    uspsSec = uspsSec_;
    if (markFoundNow && timeFound == 0) {
        timeFound = TovraModel::nowSeconds();
        dirty = true;
    }
    updateAliasAndKey(userAliasHash_, userAlias_, userNameSec_, userSigningKey_, false);
    if (userName.isEmpty())
        getUserName();
    addToUserList();
    if (deferSave)
        saveEnabled = true;
}

TovraUser::TovraUser(qint32 rowId)
{
    if (rowId == -1)
        return;
    id = rowId;
    load();
    if (userName.isEmpty())
        getUserName();
}

TovraUser::~TovraUser() = default;

void TovraUser::load()
{
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery query(TovraDBAdapter::database());
    if (!query.prepare(QStringLiteral("SELECT * FROM %1 WHERE _id = ?").arg(U::table))) {
        qDebug() << "USER LOAD:" << query.lastError().text();
        return;
    }
    query.addBindValue(id);
    if (!query.exec()) {
        qDebug() << "USER LOAD:" << query.lastError().text();
        return;
    }
    QList<QSqlRecord> rows;
    while (query.next())
        rows.append(query.record());
    query.finish();
    if (rows.size() == 1) {
        const QSqlRecord &r = rows.first();
        userCustomName = r.value(U::userCustomName).toString();
        userIDHash = r.value(U::userIDHash).toString();
        userAliasHash = r.value(U::userAliasHash).toString();
        userIDSec = r.value(U::UserIDSec).toByteArray();
        userAlias = r.value(U::userAlias).toByteArray();
        isBlocked = readFlag(r.value(U::isBlocked));
        userNameSec = r.value(U::userNameSec).toByteArray();
        isHidden = readFlag(r.value(U::isHidden));
        isStarred = readFlag(r.value(U::isStarred));
        timeFound = r.value(U::timeFound).toLongLong();
        timeLastActive = r.value(U::timeLastActive).toLongLong();
        Verified = r.value(U::Verified).toInt();
        useSecureMedia = readFlag(r.value(U::useSecureMedia));
        userSigningKey = r.value(U::userSigningKey).toByteArray();
        uspsSec = r.value(U::uspsSec).toByteArray();
        profileTimeStamp = r.value(U::profileTimeStamp).toInt();
        networkFlag = r.value(U::networkFlag).toInt();
        firstName = r.value(U::firstName).toString();
        middleName = r.value(U::middleName).toString();
        lastName = r.value(U::lastName).toString();
        apps.clear();
        loadApps();
    }
    nameDecoded = false;
    pictureLoaded = false;
}

QStringList TovraUser::appIdHashes() const
{
    QStringList hashes;
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery query(TovraDBAdapter::database());
    if (!query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                           .arg(TovraSchema::App::appIDHash, TovraSchema::App::table, TovraSchema::App::user)))
        return hashes;
    query.addBindValue(userIDHash);
    if (!query.exec())
        return hashes;
    while (query.next())
        hashes.append(query.value(0).toString());
    return hashes;
}

void TovraUser::loadApps()
{
    QStringList hashes = appIdHashes();
    while (!hashes.isEmpty()) {
        const QString hash = hashes.takeFirst();
        TovraApp *app = getAppWithIDHash(hash, this);
        if (!app)
            continue;
        if (app->isValid()) {
            if (!apps.contains(app))
                apps.append(app);
        } else {
            qDebug() << "tovraUser::loadApps: found invalid app: " << hash;
            app->deleteFromDatabase();
        }
    }
}

int TovraUser::nextUserId()
{
    QSqlQuery query(TovraDBAdapter::database());
    if (!query.exec(QStringLiteral("SELECT MAX(_id) from ") + U::table) || !query.next())
        return 1;
    return query.value(0).toInt() + 1;
}

bool TovraUser::writeRow(bool isInsert)
{
    QSqlDatabase db = TovraDBAdapter::database();
    QSqlQuery query(db);
    if (!query.prepare(isInsert ? insertStatement() : updateStatement())) {
        qWarning() << (isInsert ? "SAVE USER: CAN'T prepare insert query, id=" : "SAVE USER: CAN'T prepare update query, id=")
                   << id << ", lasterror=" << query.lastError().text();
        return false;
    }
    if (!db.transaction()) {
        qDebug() << "SAVE USER: transaction failed.";
        return false;
    }
    if (isInsert)
        id = nextUserId();
    bindUser(query, this);
    bool ok = query.exec() && query.numRowsAffected() == 1;
    if (!ok)
        qWarning() << (isInsert ? "SAVE USER: NOT inserted id=" : "SAVE USER: NOT updated  id=") << id
                   << ", lasterror=" << query.lastError().text();
    query.finish();
    if (ok && !db.commit()) {
        qDebug() << "SAVE USER: transaction failed.";
        ok = false;
    }
    if (!ok) {
        db.rollback();
        if (isInsert)
            id = -1;
    }
    return ok;
}

bool TovraUser::save()
{
    const bool wasNew = id == -1;
    if (!saveEnabled)
        return wasNew;
    if (!TovraDBObject::Save())
        return false;
    // The statement writes userImageSec back, so the stored picture must be known first.
    if (!picture)
        loadSecureProfileImage();
    if (userName.isEmpty())
        getUserName();
    {
        QMutexLocker locker(&TovraDBAdapter::databaseMutex());
        if (!writeRow(wasNew))
            return false;
    }
    if (wasNew) {
        addToUserList();
        TovraModel::markContactBackupNeeded();
    }
    dirty = false;
    for (TovraApp *app : qAsConst(apps))
        app->Save();
    return wasNew;
}

int TovraUser::bulkInsert(const QList<TovraUser *> &users)
{
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlDatabase db = TovraDBAdapter::database();
    QSqlQuery query(db);
    if (!query.prepare(insertStatement())) {
        qWarning() << "BULK INSERT USER: can't prepare insertQuery.";
        return 0;
    }
    int next = nextUserId();
    if (!db.transaction()) {
        qDebug() << "BULK INSERT USER: transaction failed.";
        return 0;
    }
    int count = 0;
    bool attempted = false;
    QList<TovraUser *> inserted;
    for (TovraUser *user : users) {
        if (!user)
            continue;
        if (user->id != -1 || !user->saveEnabled) {
            qDebug() << "BULK INSERT USER: Insert failed, NOT new user, userId = " << user->userName << ", id = "
                     << user->id << ", nextid = " << next;
            continue;
        }
        attempted = true;
        user->id = next;
        bindUser(query, user);
        if (query.exec()) {
            ++count;
            inserted.append(user);
            ++next;
        } else {
            qDebug() << "BULK INSERT USER: Insert failed, id=" << user->id << ", lasterror=" << query.lastError().text();
            user->id = -1;
        }
    }
    query.finish();
    if (!db.commit()) {
        qDebug() << "BULK INSERT USER: commit failed.";
        db.rollback();
        for (TovraUser *user : qAsConst(inserted))
            user->id = -1;
        return 0;
    }
    for (TovraUser *user : qAsConst(inserted))
        user->addToUserList();
    if (attempted)
        TovraModel::markContactBackupNeeded();
    return count;
}

int TovraUser::bulkUpdate(const QList<TovraUser *> &users)
{
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlDatabase db = TovraDBAdapter::database();
    QSqlQuery query(db);
    if (!query.prepare(updateStatement())) {
        qWarning() << "BULK UPDATE USER: can't prepare updateQuery.";
        return 0;
    }
    if (!db.transaction()) {
        qDebug() << "BULK UPDATE USER: transaction failed.";
        return 0;
    }
    int count = 0;
    for (TovraUser *user : users) {
        if (!user || user->id == -1 || !user->saveEnabled)
            continue;
        bindUser(query, user);
        if (query.exec() && query.numRowsAffected() == 1)
            ++count;
        else
            qDebug() << "BULK UPDATE USER: NOT updated id=" << user->id << ", lasterror=" << query.lastError().text();
    }
    query.finish();
    if (!db.commit()) {
        qDebug() << "BULK UPDATE USER: commit failed.";
        db.rollback();
        return 0;
    }
    return count;
}

bool TovraUser::removeFromDatabase(TovraUser *user)
{
    if (!user)
        return true;
    qDebug() << "removing user " << user->userName << " from database!";
    if (user->id != -1) {
        TovraConvo::removeUserFromAllConvos(user);
        QMutexLocker locker(&TovraDBAdapter::databaseMutex());
        QSqlQuery query(TovraDBAdapter::database());
        if (query.prepare(QStringLiteral("DELETE from %1 where _id = ?").arg(U::table))) {
            query.addBindValue(user->id);
            query.exec();
        }
    }
    return true;
}

void TovraUser::removeRecord()
{
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    if (tovraUserList()->findItem(userIDHash) == this)
        tovraUserList()->removeItem(userIDHash);
    if (id != -1) {
        QSqlQuery query(TovraDBAdapter::database());
        if (query.prepare(QStringLiteral("DELETE from %1 where _id = ?").arg(U::table))) {
            query.addBindValue(id);
            query.exec();
        }
    }
    deleted = true;
}

void TovraUser::deleteAllApps()
{
    const QList<TovraApp *> current = apps;
    apps.clear();
    for (TovraApp *app : current)
        app->deleteFromDatabase();
}

void TovraUser::loadAllUsers(bool dump)
{
    if (tovraUserList()->count() != 0)
        return;
    QList<qint32> ids;
    {
        QMutexLocker locker(&TovraDBAdapter::databaseMutex());
        QSqlQuery query(TovraDBAdapter::database());
        if (query.exec(QStringLiteral("SELECT _id from ") + U::table)) {
            while (query.next())
                ids.append(query.value(0).toInt());
        }
    }
    for (qint32 rowId : qAsConst(ids)) {
        auto *user = new TovraUser(rowId);
        user->loadSecureProfileImage();
        if (dump)
            user->dumpUser();
        if (user->id == -1) {
            qDebug() << "Got user with id == -1!";
            delete user; // never shared
            continue;
        }
        if (!user->addToUserList())
            delete user; // never shared: the key was taken
    }

    TovraUser *self = getSelfUser();
    const QString selfId = self ? self->userId() : QString();
    if (selfId.isEmpty())
        return;
    const QList<TovraDBObject *> items = tovraUserList()->getItems(false);
    QList<TovraUser *> damaged;
    for (TovraDBObject *item : items) {
        auto *user = static_cast<TovraUser *>(item);
        // The signed-in user's own record carries its own id as its name.
        if (user && user != self && user->userName == selfId)
            damaged.append(user);
    }
    tovraUserList()->unlock();
    for (TovraUser *user : qAsConst(damaged)) {
        qDebug() << "**********************************************";
        qDebug() << "Found user with ID=the self user's ServerHash!" << user->userName;
        qDebug() << "**********************************************";
        removeFromDatabase(user);
        user->removeRecord();
        user->reap();
    }
}

TovraUser *TovraUser::findInList(const QString &hash)
{
    if (hash.isEmpty())
        return nullptr;
    return static_cast<TovraUser *>(tovraUserList()->findItem(hash));
}

} // namespace TovraCore
