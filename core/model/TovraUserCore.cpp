// The user record's exchange with the core library: import and export of the library's user
// records, names, aliases, signing keys and the signed-in user's own record.

#include "core/model/TovraApp.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraModelHost.h"
#include "core/model/TovraUser.h"
#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraActiveSession.h"
#include "core/runtime/TovraAppContext.h"
#include "core/runtime/TovraRuntimeGlobals.h"
#include "core/runtime/TovraUtil.h"
#include "core/store/TovraDBAdapter.h"
#include "platform/tovracore/TovraCore.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>

namespace {

const QString kUserIdSuffix = QStringLiteral("@tovra");

// The signed-in user's record. The lock guards only the pointer and its generation, never database
// or library work, so it cannot take part in a lock cycle.
QMutex &selfMutex()
{
    static QMutex mutex;
    return mutex;
}
TovraCore::TovraUser *s_self = nullptr;
quint64 s_selfGeneration = 0;

void releaseAll(std::initializer_list<CFTypeRef> values)
{
    for (CFTypeRef value : values)
        if (value)
            CFRelease(value);
}

QByteArray bytesOf(CFDataRef data)
{
    return cfDataToQByteArray(data, false);
}

QString textOf(CFStringRef text)
{
    return cfStringToQString(text, false);
}

} // namespace

namespace TovraCore {

// ---- Import -------------------------------------------------------------------------------------

TovraUser *TovraUser::importUserStorage(const TovraUserStorage *record, bool fullUpdate, bool replaceValidatedApps,
                                        bool returnExisting, bool markFoundNow, bool takeVerified, bool deferSave)
{
    if (!record)
        return nullptr;
    const QString hash = textOf(record->userIDHash);
    if (hash.isEmpty())
        return nullptr; // a user without identity cannot be listed
    const QString aliasHash = textOf(record->userAliasHash);
    const QByteArray idSec = bytesOf(record->userIDSec);
    const QByteArray alias = bytesOf(record->userAlias);
    const QByteArray nameSec = bytesOf(record->userNameSec);
    const QByteArray key = bytesOf(record->signingKey);
    const QString customName = textOf(record->customName);

    QByteArray referenceKey;
    if (!fullUpdate && !key.isEmpty()) {
        int status = 0;
        referenceKey = cfDataToQByteArray(activeSessionGetUserSigningKey(activeSessionContext(), record, &status), true);
    }

    TovraUser *u = findInList(hash);
    QByteArray oldKey;
    bool merge = true;
    if (!u) {
        u = new TovraUser(hash, aliasHash, idSec, alias, nameSec, key, QByteArray(), markFoundNow, deferSave);
        if (findInList(hash) != u) {
            // Another thread listed the same user meanwhile; the unlisted copy is never shared.
            delete u;
            u = findInList(hash);
            if (!u)
                return nullptr;
        }
        if (!fullUpdate)
            merge = false;
        else
            u->changed = true;
    } else {
        if (fullUpdate)
            u->changed = false;
        if (returnExisting) {
            merge = false;
        } else {
            const bool restoreSave = deferSave && u->saveEnabled;
            if (deferSave)
                u->saveEnabled = false;
            bool keyChanged = false;
            if (!fullUpdate)
                keyChanged = !referenceKey.isEmpty() && referenceKey != u->userSigningKey;
            else
                oldKey = u->userSigningKey;
            const bool neverDecoded = u->nameType == -1;
            if (neverDecoded) {
                u->userIDSec = idSec;
                u->uspsSec.clear();
                u->nameDecoded = false;
            }
            u->updateAliasAndKey(aliasHash, alias, nameSec, key, keyChanged);
            if (neverDecoded && u->userName.isEmpty())
                u->getUserName();
            if (restoreSave)
                u->saveEnabled = true;
        }
    }

    if (merge && fullUpdate) {
        const QByteArray newKey = u->userSigningKey;
        const bool keyReplaced = !oldKey.isEmpty() && !newKey.isEmpty() && oldKey != newKey;
        if (keyReplaced) {
            qDebug() << "Got new user from reset password, deleting all apps for old user!" << u->userName;
            u->deleteAllApps();
            u->changed = true;
        }
        auto take = [u](bool &own, int theirs) {
            if (own != (theirs != 0)) {
                own = theirs != 0;
                u->changed = true;
            }
        };
        take(u->isStarred, record->starred);
        take(u->isBlocked, record->blocked);
        take(u->isHidden, record->hidden);
        if (u->userCustomName != customName) {
            u->userCustomName = customName;
            u->changed = true;
        }
        if (productType == 0)
            u->networkFlag = 1;
        if (takeVerified) {
            u->Verified = record->verified;
            u->changed = true;
        } else if (keyReplaced && u->Verified != kUnknown) {
            // A contact who reset the account must not stay verified under the new key.
            u->Verified = kUnknown;
            u->changed = true;
            TovraModel::markContactBackupNeeded();
            if (TovraConvo *convo = TovraConvo::findConvo(TovraConvo::computeVGroupID({ u }, 0)))
                convo->setKeyVerState(0);
        }
        u->dirty = true;
        u->save();
        if (keyReplaced)
            u->notifyChanged();
    }

    // Devices.
    QList<TovraApp *> validated;
    const CFArrayRef devices = record->devices;
    const CFIndex count = devices ? CFArrayGetCount(devices) : 0;
    for (CFIndex i = 0; i < count; ++i) {
        const auto *d = static_cast<const TovraAppStorage *>(CFArrayGetValueAtIndex(devices, i));
        if (!d)
            continue;
        const QString appHash = textOf(d->appIDHash);
        TovraApp *app = getTovraApp(appHash, bytesOf(d->appIDSec), bytesOf(d->pubKey), bytesOf(d->pubKey2),
                                    bytesOf(d->transientData1), bytesOf(d->transientData2),
                                    bytesOf(d->transientData3), bytesOf(d->transientData4),
                                    bytesOf(d->ecSigningKeySig), d->verified, u);
        if (!app) {
            qDebug() << "FUNCTION FAILED (_convertUserToJobject): Invalid appIDSH specified, appIDSH = " << appHash;
            continue;
        }
        u->addApp(app);
        if (replaceValidatedApps) {
            bool present = false;
            for (const TovraApp *known : qAsConst(validated))
                present = present || known->appIDHash == app->appIDHash;
            if (!present)
                validated.append(app);
        }
    }
    if (replaceValidatedApps)
        u->validatedApps = validated;
    if (u->userName.isEmpty())
        u->getUserName();
    return u;
}

TovraUser *TovraUser::fromUserStorage(const TovraUserStorage *record, bool markFoundNow, bool deferSave)
{
    return importUserStorage(record, false, false, false, markFoundNow, false, deferSave);
}

TovraUser *TovraUser::fromValidatedUserStorage(const TovraUserStorage *record)
{
    return importUserStorage(record, false, true, false, false, false, false);
}

QList<TovraUser *> TovraUser::fromUserStorageArray(CFArrayRef records, bool fullUpdate, bool returnExisting,
                                                   bool markFoundNow)
{
    QList<TovraUser *> users;
    if (!records)
        return users;
    // The backup's verification states count only before the first backup was applied.
    // Without a host there is no account whose first backup could be pending.
    TovraModelHost *host = modelHost();
    const bool takeVerified = host && host->accountBackupVersion() == -1;
    for (CFIndex i = 0; i < CFArrayGetCount(records); ++i) {
        const auto *record = static_cast<const TovraUserStorage *>(CFArrayGetValueAtIndex(records, i));
        if (TovraUser *u = importUserStorage(record, fullUpdate, false, returnExisting, markFoundNow, takeVerified,
                                             false))
            users.append(u);
    }
    return users;
}

TovraUser *TovraUser::createUserWithUsername(const QString &name, int *status)
{
    int local = 0;
    int *st = status ? status : &local;
    CFStringRef nameValue = qStringToCFString(name);
    TovraUserStorage *record = activeSessionCreateUserWithUsername(activeSessionContext(), nameValue, st);
    releaseAll({ nameValue });
    if (tovraIsError(*st)) {
        if (record)
            TovraUserStorageFree(&record);
        return nullptr;
    }
    TovraUser *u = importUserStorage(record, false, false, false, true, false, false);
    TovraUserStorageFree(&record);
    return u;
}

// ---- Export -------------------------------------------------------------------------------------

TovraUserStorage *TovraUser::exportUserStorage(const TovraUser *user, bool withAttributes)
{
    if (!user)
        return nullptr;
    int status = 0;
    CFStringRef idClear = qStringToCFString(user->userId());
    CFDataRef idSec = qByteArrayToCFData(user->userIDSec);
    CFDataRef alias = qByteArrayToCFData(user->userAlias);
    CFDataRef nameSec = qByteArrayToCFData(user->userNameSec);
    CFStringRef aliasHash = qStringToCFString(user->userAliasHash);
    CFDataRef key = qByteArrayToCFData(user->userSigningKey);
    CFDataRef usps = qByteArrayToCFData(user->uspsSec);
    CFStringRef custom = qStringToCFString(user->userCustomName);
    TovraUserStorage *record = activeSessionImportUserStorage(activeSessionContext(), idClear, idSec, alias, nameSec,
                                                              aliasHash, key, usps, nullptr,
                                                              withAttributes ? user->networkFlag : 0, custom, &status);
    if (record) {
        if (withAttributes) {
            record->starred = user->isStarred ? 1 : 0;
            record->hidden = user->isHidden ? 1 : 0;
            record->blocked = user->isBlocked ? 1 : 0;
        }
        record->verified = user->Verified;
    } else {
        qDebug() << "CORRUPT USER: CF::storageUser is NULL, could not create TovraUserStorage instance from user entry.";
    }
    releaseAll({ idClear, idSec, alias, nameSec, aliasHash, key, usps, custom });
    if (tovraIsError(status)) {
        if (record)
            TovraUserStorageFree(&record);
        return nullptr;
    }
    return record;
}

TovraAppStorage *TovraUser::toCoreApp(const TovraApp *app, void *ownerHandle)
{
    if (!app)
        return nullptr;
    CFDataRef idSec = qByteArrayToCFData(app->appIDSec);
    CFStringRef hash = qStringToCFString(app->appIDHash);
    CFDataRef pub = qByteArrayToCFData(app->pubKey);
    CFDataRef pub2 = qByteArrayToCFData(app->pubKey2);
    CFDataRef sig = qByteArrayToCFData(app->ecSigningKeySig);
    CFDataRef t1 = qByteArrayToCFData(app->transientData1);
    CFDataRef t2 = qByteArrayToCFData(app->transientData2);
    CFDataRef t4 = qByteArrayToCFData(app->transientData4);
    CFDataRef t3 = qByteArrayToCFData(app->transientData3);
    TovraAppStorage *out = nullptr;
    const int status = initTovraApp(&out, ownerHandle, idSec, hash, pub, pub2, sig, t1, t2, t4, t3);
    releaseAll({ idSec, hash, pub, pub2, sig, t1, t2, t4, t3 });
    if (tovraIsError(status) || !out)
        return nullptr;
    out->verified = app->verified;
    return out;
}

TovraUserStorage *TovraUser::exportUserStorageWithApps(const TovraUser *user, const QList<TovraApp *> &apps)
{
    TovraUserStorage *record = exportUserStorage(user, false);
    if (!record)
        return nullptr;
    if (record->devices) {
        for (CFIndex i = 0; i < CFArrayGetCount(record->devices); ++i)
            freeTovraAppStorage(static_cast<TovraAppStorage *>(const_cast<void *>(CFArrayGetValueAtIndex(record->devices, i))));
        CFRelease(record->devices);
    }
    record->devices = CFArrayCreateMutable(nullptr, 0, nullptr);
    for (const TovraApp *app : apps) {
        if (TovraAppStorage *coreApp = toCoreApp(app, record->owner))
            CFArrayAppendValue(record->devices, coreApp);
    }
    return record;
}

CFArrayRef TovraUser::exportUserStorageArray(const QList<TovraUser *> &users, bool withDevices, bool forBackup)
{
    CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, nullptr);
    TovraUser *self = forBackup ? getSelfUser() : nullptr;
    const QString selfId = self ? self->userId() : QString();
    for (TovraUser *user : users) {
        if (!user)
            continue;
        if (forBackup) {
            if (user == self)
                continue;
            if (!selfId.isEmpty() && user->userName == selfId) {
                qDebug() << "CORRUPT USER IN BACKUP: Filtering invalid user with userID == self->serverIDHash.";
                continue;
            }
        }
        TovraUserStorage *record =
            withDevices ? exportUserStorageWithApps(user, user->apps) : exportUserStorage(user, forBackup);
        if (!record) {
            TovraUserStorageFreeArray(array);
            return nullptr;
        }
        CFArrayAppendValue(array, record);
    }
    return array;
}

// ---- Names and keys -----------------------------------------------------------------------------

QString TovraUser::userId() const
{
    int status = 0;
    const QString id = TovraAppContext::activeSessionDecryptString(userIDSec, &status);
    return status == 1 ? id : QString();
}

QString TovraUser::getUserName()
{
    if (userName.isEmpty()) {
        if (!nameDecoded) {
            if (decodeUserName() != 1)
                qDebug() << "error decoding user properties";
        }
        nameType = userNameType(userName);
    }
    return userName;
}

int TovraUser::decodeUserName()
{
    int status = 0;
    TovraUserStorage *record = exportUserStorage(this, false);
    TovraUserInternal *decoded = record ? activeSessionDecodeUser(activeSessionContext(), record, &status) : nullptr;
    if (decoded && !tovraIsError(status)) {
        userName = textOf(decoded->userName);
        nameDecoded = true;
    } else {
        qDebug() << "error decoding userID: " << status;
        if (status == 1)
            status = -1;
    }
    if (decoded)
        TovraUserInternalFree(decoded);
    if (record)
        TovraUserStorageFree(&record);
    return status;
}

int TovraUser::userNameType(const QString &name)
{
    const int at = name.indexOf(QLatin1Char('@'));
    if (at >= 0 && name.mid(at) == kUserIdSuffix)
        return TovraUtil::isValidUserName(name.left(at)) ? 0 : -1;
    if (name.size() < 4 || name.size() > 50)
        return -1;
    if (TovraUtil::isValidEmail(name))
        return 1;
    if (TovraUtil::isValidUserName(name))
        return 0;
    return -1;
}

QString TovraUser::getSecureAlias(const QString &name, int *status)
{
    int local = 0;
    int *st = status ? status : &local;
    *st = 0;
    CFStringRef value = qStringToCFString(name);
    CFStringRef alias = activeSessionGetSecureAlias(activeSessionContext(), st, value);
    releaseAll({ value });
    return cfStringToQString(alias, true);
}

bool TovraUser::setUserName(const QString &name, bool markBackup)
{
    if (markBackup && (userName.isEmpty() || userName != name))
        TovraModel::markContactBackupNeeded();
    if (!name.isEmpty()) {
        int status = 0;
        const QByteArray cipher = TovraAppContext::activeSessionEncryptString(name, &status);
        if (status != 1) {
            qDebug() << "The name you entered is not valid";
            return false;
        }
        int aliasStatus = 0;
        userNameSec = cipher;
        userAlias = cipher;
        userAliasHash = getSecureAlias(name, &aliasStatus);
        userName = name;
        nameType = userNameType(name);
        if (markBackup)
            TovraModel::markContactBackupNeeded();
    } else {
        userNameSec.clear();
        userName.clear();
    }
    dirty = true;
    save();
    notifyChanged();
    return true;
}

void TovraUser::updateUserName(const QString &name)
{
    if (getUserName() == name)
        return;
    const QString id = userId();
    if (id.isEmpty())
        return;
    CFStringRef newName = qStringToCFString(name);
    CFStringRef idValue = qStringToCFString(id);
    const QString alias =
        cfStringToQString(activeSessionGetUpdatedSecureAlias(activeSessionContext(), newName, idValue), true);
    releaseAll({ newName, idValue });
    if (alias.isEmpty())
        return;
    int status = 0;
    const QByteArray cipher = TovraAppContext::activeSessionEncryptString(name, &status);
    if (status != 1 || cipher.isEmpty())
        return;
    userName = name;
    userAliasHash = alias;
    userAlias = cipher;
    nameType = userNameType(name);
    dirty = true;
    save();
    notifyChanged();
}

QByteArray TovraUser::signingKeyFromCore(const TovraUser *user, int *status)
{
    int local = 0;
    int *st = status ? status : &local;
    *st = 0;
    TovraUserStorage *record = exportUserStorage(user, false);
    if (!record) {
        *st = -2;
        return {};
    }
    const QByteArray key = cfDataToQByteArray(activeSessionGetUserSigningKey(activeSessionContext(), record, st), true);
    TovraUserStorageFree(&record);
    return key;
}

QByteArray TovraUser::signingKeyHashFromCore(const TovraUser *user, int *status)
{
    int local = 0;
    int *st = status ? status : &local;
    *st = 0;
    TovraUserStorage *record = exportUserStorage(user, false);
    if (!record) {
        *st = -2;
        return {};
    }
    const QByteArray hash =
        cfDataToQByteArray(activeSessionGetUserSigningKeyHash(activeSessionContext(), record, st), true);
    TovraUserStorageFree(&record);
    return hash;
}

QByteArray TovraUser::signingKey() const
{
    int status = 0;
    const QByteArray key = signingKeyFromCore(this, &status);
    return status == 1 ? key : QByteArray();
}

// ---- The signed-in user -------------------------------------------------------------------------

TovraUser *TovraUser::getSelfUser()
{
    quint64 generation = 0;
    {
        QMutexLocker locker(&selfMutex());
        if (s_self)
            return s_self;
        generation = s_selfGeneration;
    }
    TovraSessionCtx *ctx = activeSessionContext();
    if (!ctx)
        return nullptr;
    int status = 0;
    const QString name = cfStringToQString(activeSessionGetUsername(ctx, &status), true);
    auto *found = static_cast<TovraUser *>(TovraDBAdapter::findUserByAliasHash(name));
    if (!found) {
        TovraUserStorage *record = activeSessionGetSelfUser(ctx, &status);
        if (record) {
            found = importUserStorage(record, false, false, false, false, false, false);
            TovraUserStorageFree(&record);
        }
        if (found) {
            found->save();
            TovraModel::clearContactBackupNeeded();
        }
    }
    QMutexLocker locker(&selfMutex());
    // A reset while this resolution ran (session or database closed) wins.
    if (generation == s_selfGeneration && !s_self)
        s_self = found;
    return generation == s_selfGeneration ? s_self : nullptr;
}

void TovraUser::resetSelfUser()
{
    QMutexLocker locker(&selfMutex());
    s_self = nullptr;
    ++s_selfGeneration;
}

bool TovraUser::isSelfUser(const TovraUser *user)
{
    QMutexLocker locker(&selfMutex());
    return user && user == s_self;
}

// ---- Devices and the alias and key update -------------------------------------------------------

TovraApp *TovraUser::findApp(const QString &hash) const
{
    for (TovraApp *app : apps)
        if (app->appIDHash == hash)
            return app;
    return nullptr;
}

void TovraUser::addApp(TovraApp *app)
{
    if (!app)
        return;
    if (TovraApp *known = findApp(app->appIDHash)) {
        known->updateFrom(app);
        return;
    }
    dirty = true;
    apps.append(app);
    save();
}

void TovraUser::updateAliasAndKey(const QString &newAliasHash, const QByteArray &newAlias,
                                  const QByteArray &newNameSec, const QByteArray &newSigningKey,
                                  bool resetVerificationOnKeyChange)
{
    if (!userAliasHash.isEmpty() && !userAlias.isEmpty()) {
        getUserName();
        if (nameType == -1)
            qDebug() << "got an invalid back for alias type on" << userName;
        if (nameType != 0 && !newAliasHash.isEmpty() && !newAlias.isEmpty()) {
            const bool differed = userAliasHash != newAliasHash;
            userAliasHash = newAliasHash;
            if (differed) {
                userAlias = newAlias;
                TovraModel::markContactBackupNeeded();
                dirty = true;
            }
            nameDecoded = false;
        }
        if (userNameSec.isEmpty()) {
            userNameSec = newNameSec;
            nameDecoded = false;
            if (!newNameSec.isEmpty())
                TovraModel::markContactBackupNeeded();
            dirty = true;
        }
    } else {
        const bool change = !newAliasHash.isEmpty()
            && (newAliasHash != userAliasHash || userAlias.isEmpty() || userNameSec.isEmpty());
        userAliasHash = newAliasHash;
        userAlias = newAlias;
        userNameSec = newNameSec;
        if (change) {
            TovraModel::markContactBackupNeeded();
            dirty = true;
        }
    }

    if (!userSigningKey.isEmpty() && (newSigningKey.isEmpty() || newSigningKey == userSigningKey)) {
        save();
        return;
    }
    if (!userSigningKey.isEmpty() && resetVerificationOnKeyChange && Verified != kUnknown) {
        resetVerification();
        if (TovraConvo *convo = TovraConvo::findConvo(TovraConvo::computeVGroupID({ this }, 0)))
            convo->setKeyVerState(0);
    }
    userSigningKey = newSigningKey;
    dirty = true;
    save();
}

} // namespace TovraCore
