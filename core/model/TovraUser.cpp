// The user record's storage operations over its row class: construction, save with the devices,
// removal and the load of all users when the database opens.

#include "core/model/TovraUser.h"

#include "core/model/TovraApp.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraModelHost.h"
#include "core/model/TovraModelLog.h"
#include "core/model/TovraUserRow.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraGlobalLists.h"
#include "core/store/TovraSchema.h"
#include "core/store/TovraScopedTransaction.h"

#include <QDebug>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace U = TovraSchema::User;

namespace TovraCore {

// Builds a user from received values on top of any stored row for the same hash, then lists it.
// The stored row is loaded first and the arguments are assigned over it, so the id and the fields
// without an argument survive from the row.
TovraUser::TovraUser(const QString &userIDHash_, const QString &userAliasHash_,
    const QByteArray &userIDSec_, const QByteArray &userAlias_, const QByteArray &userNameSec_,
    const QByteArray &userSigningKey_, const QByteArray &uspsSec_, bool markFoundNow,
    bool deferSave)
{
    // While this is off, save() returns before it touches the database, so the steps below cannot
    // store a half-built user.
    if (deferSave)
        saveEnabled = false;
    // A second object for a stored user starts as a copy of its row.
    if (TovraUser *listed = findInList(userIDHash_)) {
        // An id of -1 marks a user without a row, so there would be nothing to load.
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
    // A time already loaded from the row is kept, so the first finding is what counts.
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

// Loads one row without listing the user; loadAllUsers() does the listing itself. A rowId of -1
// leaves an empty, unstored user.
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
    TovraUserRow::load(*this);
}
QStringList TovraUser::appIdHashes() const
{
    return TovraUserRow::appIdHashes(userIDHash);
}

// Can be called repeatedly: a device already in apps is not added twice. Stored devices that turn
// out invalid are deleted from the database along the way.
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
            qCDebug(lcModel) << "tovraUser::loadApps: found invalid app: " << hash;
            app->deleteFromDatabase();
        }
    }
}

int TovraUser::nextUserId()
{
    return TovraUserRow::nextUserId();
}

// The result tells whether the user was new, not whether the write worked: a first store gives
// true, while a successful update gives false, just as a failed write does. With saving disabled
// it returns the same answer without storing anything.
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
        // The row and the devices are written together.
        TovraScopedTransaction transaction("SAVE USER");
        if (!transaction.began() || !TovraUserRow::write(*this, wasNew))
            return false;
        QList<TovraApp *> newApps;
        for (TovraApp *app : qAsConst(apps)) {
            // New devices must be noted before Save(), while their id is still -1, so that a
            // failed commit can reset exactly these.
            if (app->id == -1)
                newApps.append(app);
            app->Save();
        }
        if (!transaction.commit()) {
            // Nothing was stored: the user and its new devices are unstored again.
            if (wasNew)
                id = -1;
            for (TovraApp *app : qAsConst(newApps)) {
                app->id = -1;
                app->dirty = true;
            }
            return false;
        }
    }
    // Reached only after a successful commit, so a rolled-back user does not ask for a contact
    // backup.
    if (wasNew) {
        addToUserList();
        TovraModel::markContactBackupNeeded();
    }
    dirty = false;
    return wasNew;
}

int TovraUser::bulkInsert(const QList<TovraUser *> &users)
{
    return TovraUserRow::bulkInsert(users);
}
int TovraUser::bulkUpdate(const QList<TovraUser *> &users)
{
    return TovraUserRow::bulkUpdate(users);
}

// Removes rows only; the object and its list entry remain, and removeRecord() deals with the
// entry. A null or unstored user counts as success because there is nothing to delete.
bool TovraUser::removeFromDatabase(TovraUser *user)
{
    if (!user)
        return true;
    qCDebug(lcModel) << "removing user " << user->userName << " from database!";
    if (user->id != -1) {
        // The member rows and the user row go together.
        TovraScopedTransaction transaction("USER DELETE");
        if (!transaction.began())
            return false;
        TovraConvo::removeUserFromAllConvos(user);
        TovraUserRow::deleteRow(user->id);
        return transaction.commit();
    }
    return true;
}

void TovraUser::removeRecord()
{
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    // Several objects can exist for one hash, so the entry is taken out only if it is this very
    // object.
    if (tovraUserList()->findItem(userIDHash) == this)
        tovraUserList()->removeItem(userIDHash);
    if (id != -1)
        TovraUserRow::deleteRow(id);
    deleted = true;
}

void TovraUser::deleteAllApps()
{
    // The loop runs over a copy with apps already empty, so a deletion that changes apps cannot
    // disturb it.
    const QList<TovraApp *> current = apps;
    apps.clear();
    for (TovraApp *app : current)
        app->deleteFromDatabase();
}

// Fills the empty user list from the database, then removes other users whose name equals the
// signed-in user's id. If the list already has entries it does nothing, so loading happens once
// per filled list.
void TovraUser::loadAllUsers(bool dump)
{
    if (tovraUserList()->count() != 0)
        return;
    // The ids are gathered first so that the query is finished and the mutex released before each
    // constructor loads its own row.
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
            qCDebug(lcModel) << "Got user with id == -1!";
            delete user; // never shared
            continue;
        }
        if (!user->addToUserList())
            delete user; // never shared: the key was taken
    }

    TovraUser *self = getSelfUser();
    const QString selfId = self ? self->userId() : QString();
    // Without a known own id the damage check below has nothing to compare with, and it would
    // otherwise match users with an empty name.
    if (selfId.isEmpty())
        return;
    const QList<TovraDBObject *> items = tovraUserList()->getItems(false);
    // Matches are only collected here, because removeRecord() takes entries out of the very list
    // being walked; removal waits until after unlock().
    QList<TovraUser *> damaged;
    for (TovraDBObject *item : items) {
        auto *user = static_cast<TovraUser *>(item);
        // The signed-in user's own record carries its own id as its name.
        if (user && user != self && user->userName == selfId)
            damaged.append(user);
    }
    tovraUserList()->unlock();
    for (TovraUser *user : qAsConst(damaged)) {
        qCDebug(lcModel) << "**********************************************";
        qCDebug(lcModel) << "Found user with ID=the self user's ServerHash!" << user->userName;
        qCDebug(lcModel) << "**********************************************";
        // The order matters: rows go first, then the list entry, and reap() comes last because
        // both earlier steps still use the object.
        removeFromDatabase(user);
        user->removeRecord();
        user->reap();
    }
}

TovraUser *TovraUser::findInList(const QString &hash)
{
    // An empty hash identifies no one, so a user without one is never matched to a listed user.
    if (hash.isEmpty())
        return nullptr;
    return static_cast<TovraUser *>(tovraUserList()->findItem(hash));
}

} // namespace TovraCore
