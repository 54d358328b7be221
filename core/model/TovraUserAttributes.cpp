// What callers change on a user (names, star, block, hide, picture, verification), the lookups and
// the change notifications.

#include "core/model/TovraApp.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraModelHost.h"
#include "core/model/TovraModelLog.h"
#include "core/model/TovraUser.h"
#include "core/model/TovraUserDisplay.h"
#include "core/model/TovraUserPicture.h"
#include "core/runtime/TovraAppContext.h"
#include "core/runtime/TovraUtil.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraGlobalLists.h"
#include "core/store/TovraSchema.h"

#include <QBuffer>
#include <QDebug>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QSqlQuery>

namespace TovraCore {

// Changes the value in memory and sets the dirty flag, as the middle and last name setters do;
// saving and notifying are left to the caller.
void TovraUser::setFirstName(const QString &value)
{
    firstName = value;
    dirty = true;
}

void TovraUser::setMiddleName(const QString &value)
{
    middleName = value;
    dirty = true;
}

void TovraUser::setLastName(const QString &value)
{
    lastName = value;
    dirty = true;
}

void TovraUser::setBlocked(bool value)
{
    // Without an alias the call has no effect at all: no save, no backup mark and no signal.
    // setStarred() has the same guard.
    if (userAlias.isEmpty())
        return;
    TovraModel::markContactBackupNeeded();
    isBlocked = value;
    // Blocked and starred exclude each other: blocking a starred user drops the star, and
    // setStarred(true) lifts a block. Passing false leaves the other flag alone.
    if (value)
        isStarred = false;
    dirty = true;
    save();
    tovraUserList()->emitChangedItem(this);
}

void TovraUser::setStarred(bool value)
{
    if (userAlias.isEmpty())
        return;
    TovraModel::markContactBackupNeeded();
    isStarred = value;
    if (value)
        isBlocked = false;
    dirty = true;
    save();
    tovraUserList()->emitChangedItem(this);
}

// Unlike setStarred(), this does not save: it leaves the record dirty and returns true, so the
// caller has to save. False means that the flag was not applied.
bool TovraUser::setHidden(bool value)
{
    if (value != isHidden)
        TovraModel::markContactBackupNeeded();
    if (userAlias.isEmpty())
        return false;
    isHidden = value;
    tovraUserList()->emitChangedItem(this);
    dirty = true;
    return true;
}

void TovraUser::setNetworkFlag(qint32 value, bool saveNow)
{
    // An unchanged value returns before save(), so saveNow does not write other pending changes in
    // that case.
    if (networkFlag == value)
        return;
    networkFlag = value;
    dirty = true;
    if (saveNow)
        save();
}

void TovraUser::setTimeFound()
{
    // Zero stands for never found, so the first time is kept and later calls change nothing.
    if (timeFound != 0)
        return;
    timeFound = TovraModel::nowSeconds();
    dirty = true;
}

void TovraUser::setTimeLastActive()
{
    // Called for every received message: a second that is already stored is not written again.
    const qint64 now = TovraModel::nowSeconds();
    if (timeLastActive == now)
        return;
    timeLastActive = now;
    dirty = true;
}

void TovraUser::setUserImage(const QImage *image)
{
    TovraUserPicture::set(*this, image);
}
void TovraUser::loadSecureProfileImage()
{
    TovraUserPicture::load(*this);
}
QByteArray TovraUser::userImageSecCopy() const
{
    return TovraUserPicture::storedCopy(*this);
}

void TovraUser::setVerified()
{
    if (Verified == kVerified)
        return;
    // Set before setAppsVerified(), because that method already saves the user and would otherwise
    // write the old state beside the new device flags.
    Verified = kVerified;
    setAppsVerified();
    if (!isSelfUser(this))
        TovraModel::markContactBackupNeeded();
    dirty = true;
    save();
    notifyChanged();
}

// Unlike setVerified(), this runs through even when the user is already verified, and it leaves
// the device flags alone. With markBackup the signed-in user's own record marks the backup too.
void TovraUser::setVerifiedState(bool markBackup)
{
    Verified = kVerified;
    if (markBackup || !isSelfUser(this))
        TovraModel::markContactBackupNeeded();
    dirty = true;
    save();
    notifyChanged();
}

void TovraUser::setVerificationPending()
{
    Verified = kPending;
    TovraModel::markContactBackupNeeded();
    dirty = true;
    save();
    notifyChanged();
}

void TovraUser::setUnverified()
{
    if (Verified == kUnverified)
        return;
    Verified = kUnverified;
    TovraModel::markContactBackupNeeded();
    clearAppsVerified();
    dirty = true;
    save();
    notifyChanged();
}

void TovraUser::resetVerification()
{
    // kUnknown (-1) is not kUnverified (0): an unverified user passes this check and is moved from
    // 0 to -1.
    if (Verified == kUnknown)
        return;
    Verified = kUnknown;
    TovraModel::markContactBackupNeeded();
    clearAppsVerified();
    saveAndNotify(true);
}

void TovraUser::setAppsVerified()
{
    // Walks apps, not validatedApps, and marks the devices dirty as well as the user, then saves
    // once for all of them.
    for (int i = apps.size() - 1; i >= 0; --i) {
        apps.at(i)->verified = 1;
        apps.at(i)->dirty = true;
    }
    dirty = true;
    save();
}

void TovraUser::clearAppsVerified()
{
    for (int i = apps.size() - 1; i >= 0; --i) {
        apps.at(i)->verified = 0;
        apps.at(i)->dirty = true;
    }
    dirty = true;
    save();
}

void TovraUser::saveAndNotify(bool markBackup)
{
    if (markBackup && !isSelfUser(this))
        TovraModel::markContactBackupNeeded();
    dirty = true;
    save();
    notifyChanged();
}

void TovraUser::notifyChanged()
{
    tovraUserList()->emitChangedItem(this);
    TovraConvoList *convos = getConvoList();
    const bool self = isSelfUser(this);
    const QStringList keys = convos->getKeys();
    for (const QString &key : keys) {
        auto *convo = static_cast<TovraConvo *>(convos->findItem(key));
        // The keys are a copy, so a conversation may have gone by the time it is looked up.
        if (!convo)
            continue;
        // The signed-in user is taken to be in all conversations, so for that record hasUser() is
        // not asked.
        if (self || convo->hasUser(this))
            convos->emitChangedItem(convo);
    }
}

bool TovraUser::addToUserList()
{
    if (userIDHash.isEmpty() || tovraUserList()->findItem(userIDHash))
        return false;
    // Decodes the name before this method takes the database mutex. Another thread may list the
    // same hash in that time, hence the second check below.
    getUserName();
    // Checked again under the list's write lock would need a compare-and-add; the database mutex
    // serialises the callers that create users.
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    if (tovraUserList()->findItem(userIDHash))
        return false;
    tovraUserList()->addItem(userIDHash, this);
    return true;
}

QString TovraUser::fullName() const
{
    return TovraUserDisplay::fullName(*this);
}
QString TovraUser::getDisplayName(bool allowUserName)
{
    return TovraUserDisplay::displayName(*this, allowUserName);
}
QStringList TovraUser::mentionNames()
{
    return TovraUserDisplay::mentionNames(*this);
}
QStringList TovraUser::mentionKeys()
{
    // A user named "Anna" with first name "Ann" and last name "Lee" gives "@anna", "@AnnLee" and
    // "@all".
    return TovraUserDisplay::mentionNames(*this) << QStringLiteral("@all");
}

bool TovraUser::isFoundWithinDay() const
{
    // Zero means never found and gives false. The limit is inclusive: 86400 seconds are one day,
    // so a user found exactly a day ago still counts.
    return timeFound != 0 && TovraModel::nowSeconds() - timeFound <= 86400;
}

bool TovraUser::isActiveWithinWeek() const
{
    return timeLastActive != 0 && TovraModel::nowSeconds() - timeLastActive <= 604800;
}

TovraUser *TovraUser::findByUserID(const QString &userIdClear)
{
    TovraUserList *list = tovraUserList();
    const QList<TovraDBObject *> items = list->getItems(false);
    TovraUser *result = nullptr;
    for (TovraDBObject *item : items) {
        auto *user = dynamic_cast<TovraUser *>(item);
        if (user && user->userId() == userIdClear) {
            result = user;
            // Leaves with break, not return, because the list has to be unlocked below whether or
            // not a user matched.
            break;
        }
    }
    list->unlock();
    return result;
}

TovraUser *TovraUser::findByName(const QString &name)
{
    const QStringList keys = tovraUserList()->getKeys();
    for (const QString &key : keys) {
        TovraUser *user = findInList(key);
        if (!user)
            continue;
        // First and last name are joined without a blank: "Ann" and "Lee" match "AnnLee", not "Ann
        // Lee". The first match in key order wins.
        if (user->getUserName() == name || user->firstName + user->lastName == name)
            return user;
    }
    return nullptr;
}

void TovraUser::getAllUsers(QList<TovraUser *> &out)
{
    const QList<TovraDBObject *> items = tovraUserList()->getItems(true);
    // Appends to out; whatever the caller already has in it stays.
    for (TovraDBObject *item : items)
        out.append(static_cast<TovraUser *>(item));
}

void TovraUser::dumpUser()
{
    qCDebug(lcModel) << "USER id:" << id << "userId:" << userId() << "hash:" << userIDHash
                     << "aliasHash:" << userAliasHash << "verified:" << Verified
                     << "signingKey:" << userSigningKey.toHex();
    for (const TovraApp *app : qAsConst(apps))
        app->dumpInfo(QStringLiteral("  app"));
    for (const TovraApp *app : qAsConst(validatedApps))
        app->dumpInfo(QStringLiteral("  validated app"));
}

} // namespace TovraCore
