/*
 * Turns the core library's user records into listed TovraUser objects and back. All imports end in
 * importUserStorage, which finds or creates the user under its hash, merges the fields and then
 * attaches the devices; the other entry points choose its flags. Exports build on
 * exportUserStorage, and name decoding and the signing-key reads use it too, for a temporary
 * record that they free themselves. No state is kept here between calls: results live in the user
 * and in the user list, and the library calls run on the active session.
 */
#include "core/model/TovraUserExchange.h"

#include "core/model/TovraApp.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraModelHost.h"
#include "core/model/TovraModelLog.h"
#include "core/model/TovraUser.h"
#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraActiveSession.h"
#include "core/runtime/TovraAppContext.h"
#include "core/runtime/TovraCFRef.h"
#include "core/runtime/TovraRuntimeGlobals.h"
#include "core/runtime/TovraUtil.h"
#include "core/store/TovraDBAdapter.h"
#include "platform/tovracore/TovraCore.h"

#include <QDebug>

namespace {

// For fields that stay part of their library record, hence false; values returned by library calls
// are converted with true.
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

TovraUser *TovraUserExchange::importUserStorage(const TovraUserStorage *record, bool fullUpdate,
    bool replaceValidatedApps, bool returnExisting, bool markFoundNow, bool takeVerified,
    bool deferSave)
{
    // The record stays the caller's; its fields are copied out. fullUpdate also merges the
    // attributes, returnExisting leaves the fields of a listed user alone, and the devices are
    // attached in either case.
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
    // For a plain update the library's own reading of the record's signing key is fetched, to tell
    // further down whether the listed user's key has changed. A full update compares the stored
    // keys before and after the merge instead.
    if (!fullUpdate && !key.isEmpty()) {
        int status = 0;
        referenceKey = cfDataToQByteArray(
            activeSessionGetUserSigningKey(activeSessionContext(), record, &status), true);
    }

    TovraUser *u = TovraUser::findInList(hash);
    QByteArray oldKey;
    bool merge = true;
    if (!u) {
        // The constructor also lists the user and, unless deferSave is set, saves it.
        u = new TovraUser(
            hash, aliasHash, idSec, alias, nameSec, key, QByteArray(), markFoundNow, deferSave);
        if (TovraUser::findInList(hash) != u) {
            // Another thread listed the same user meanwhile; the unlisted copy is never shared.
            delete u;
            u = TovraUser::findInList(hash);
            if (!u)
                return nullptr;
        }
        // A new user already has the record's fields from the constructor. Only a full update has
        // more to merge, namely the attributes.
        if (!fullUpdate)
            merge = false;
        else
            u->changed = true;
    } else {
        // Cleared first, so that after a full update changed tells whether this import altered the
        // user.
        if (fullUpdate)
            u->changed = false;
        if (returnExisting) {
            merge = false;
        } else {
            // updateAliasAndKey() saves by itself, so deferring means switching saving off around
            // it. The earlier state is remembered so that a user whose saving was already off
            // stays that way.
            const bool restoreSave = deferSave && u->saveEnabled;
            if (deferSave)
                u->saveEnabled = false;
            bool keyChanged = false;
            // In a full update keyChanged stays false, so updateAliasAndKey() does not reset the
            // verification; the block below does that from oldKey.
            if (!fullUpdate)
                keyChanged = !referenceKey.isEmpty() && referenceKey != u->userSigningKey;
            else
                oldKey = u->userSigningKey;
            // Read before updateAliasAndKey(), which may decode the name and thereby set nameType.
            // For such a user the encrypted id is taken from the record, and clearing nameDecoded
            // allows another decode.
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
        // Both keys must be present and differ. A to B counts as replaced; a new user has no old
        // key, and a record without a key leaves A in place, so neither of those counts.
        const bool keyReplaced = !oldKey.isEmpty() && !newKey.isEmpty() && oldKey != newKey;
        if (keyReplaced) {
            qCDebug(lcModel) << "Got new user from reset password, deleting all apps for old user!"
                             << u->userName;
            // Has to run before the device loop below, which would otherwise add the record's
            // devices to a list that is then deleted.
            u->deleteAllApps();
            u->changed = true;
        }
        // Copies a library flag into a bool and sets changed only on a real difference: false
        // against 1 changes the user, true against 1 does not.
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
        // The record's state wins when it is to be taken, even if the key was replaced; the reset
        // is for the other case.
        if (takeVerified) {
            u->Verified = record->verified;
            u->changed = true;
        } else if (keyReplaced && u->Verified != TovraUser::kUnknown) {
            // A contact who reset the account must not stay verified under the new key.
            u->Verified = TovraUser::kUnknown;
            u->changed = true;
            TovraModel::markContactBackupNeeded();
            if (TovraConvo *convo = TovraConvo::findConvo(TovraConvo::computeVGroupID({ u }, 0)))
                convo->setKeyVerState(0);
        }
        u->dirty = true;
        u->save();
        // Notifies here only for a replaced key; other differences are left in changed.
        if (keyReplaced)
            u->notifyChanged();
    }

    // Devices.
    QList<TovraApp *> validated;
    // Runs in all modes, also for an existing user whose fields were left alone. A record without
    // a device array counts as having none.
    const CFArrayRef devices = record->devices;
    const CFIndex count = devices ? CFArrayGetCount(devices) : 0;
    for (CFIndex i = 0; i < count; ++i) {
        const auto *d = static_cast<const TovraAppStorage *>(CFArrayGetValueAtIndex(devices, i));
        if (!d)
            continue;
        const QString appHash = textOf(d->appIDHash);
        TovraApp *app
            = getTovraApp(appHash, bytesOf(d->appIDSec), bytesOf(d->pubKey), bytesOf(d->pubKey2),
                bytesOf(d->transientData1), bytesOf(d->transientData2), bytesOf(d->transientData3),
                bytesOf(d->transientData4), bytesOf(d->ecSigningKeySig), d->verified, u);
        // One unusable device is skipped and the remaining ones are still imported.
        if (!app) {
            qCDebug(lcModel)
                << "FUNCTION FAILED (_convertUserToJobject): Invalid appIDSH specified, appIDSH = "
                << appHash;
            continue;
        }
        u->addApp(app);
        if (replaceValidatedApps) {
            bool present = false;
            // A hash that occurs twice in the record is listed once.
            for (const TovraApp *known : qAsConst(validated))
                present = present || known->appIDHash == app->appIDHash;
            if (!present)
                validated.append(app);
        }
    }
    // Replaced as a whole, so a record without devices empties the list. In the other modes the
    // old list stays.
    if (replaceValidatedApps)
        u->validatedApps = validated;
    if (u->userName.isEmpty())
        u->getUserName();
    return u;
}

TovraUser *TovraUserExchange::fromUserStorage(
    const TovraUserStorage *record, bool markFoundNow, bool deferSave)
{
    // Plain merge: an existing user gets alias, key and devices, while star, block, hide and
    // validatedApps are not taken over.
    return importUserStorage(record, false, false, false, markFoundNow, false, deferSave);
}

TovraUser *TovraUserExchange::fromValidatedUserStorage(const TovraUserStorage *record)
{
    // Same as fromUserStorage(), except that the record's devices also replace validatedApps.
    return importUserStorage(record, false, true, false, false, false, false);
}

QList<TovraUser *> TovraUserExchange::fromUserStorageArray(
    CFArrayRef records, bool fullUpdate, bool returnExisting, bool markFoundNow)
{
    QList<TovraUser *> users;
    if (!records)
        return users;
    // The backup's verification states count only before the first backup was applied.
    // Without a host there is no account whose first backup could be pending.
    TovraModelHost *host = modelHost();
    const bool takeVerified = host && host->accountBackupVersion() == -1;
    for (CFIndex i = 0; i < CFArrayGetCount(records); ++i) {
        const auto *record
            = static_cast<const TovraUserStorage *>(CFArrayGetValueAtIndex(records, i));
        // A record that yields no user is left out, so the result can be shorter than the input
        // and positions need not match.
        if (TovraUser *u = importUserStorage(
                record, fullUpdate, false, returnExisting, markFoundNow, takeVerified, false))
            users.append(u);
    }
    return users;
}

TovraUser *TovraUserExchange::createUserWithUsername(const QString &name, int *status)
{
    int local = 0;
    int *st = status ? status : &local;
    TovraUserStorage *record = activeSessionCreateUserWithUsername(
        activeSessionContext(), cfOwn(qStringToCFString(name)).get(), st);
    // The library may hand back a record along with an error, so it is freed on this path as well.
    if (tovraIsError(*st)) {
        if (record)
            TovraUserStorageFree(&record);
        return nullptr;
    }
    TovraUser *u = importUserStorage(record, false, false, false, true, false, false);
    // The import copied what it needs, so the record can go. The result may be null although the
    // status is good, when the import rejects the record.
    TovraUserStorageFree(&record);
    return u;
}

// ---- Export -------------------------------------------------------------------------------------

TovraUserStorage *TovraUserExchange::exportUserStorage(const TovraUser *user, bool withAttributes)
{
    if (!user)
        return nullptr;
    int status = 0;
    // The handles are kept in locals so that they outlive the library call below.
    const auto idClear = cfOwn(qStringToCFString(user->userId()));
    const auto idSec = cfOwn(qByteArrayToCFData(user->userIDSec));
    const auto alias = cfOwn(qByteArrayToCFData(user->userAlias));
    const auto nameSec = cfOwn(qByteArrayToCFData(user->userNameSec));
    const auto aliasHash = cfOwn(qStringToCFString(user->userAliasHash));
    const auto key = cfOwn(qByteArrayToCFData(user->userSigningKey));
    const auto usps = cfOwn(qByteArrayToCFData(user->uspsSec));
    const auto custom = cfOwn(qStringToCFString(user->userCustomName));
    TovraUserStorage *record = activeSessionImportUserStorage(activeSessionContext(), idClear.get(),
        idSec.get(), alias.get(), nameSec.get(), aliasHash.get(), key.get(), usps.get(), nullptr,
        withAttributes ? user->networkFlag : 0, custom.get(), &status);
    if (record) {
        // Without attributes the network flag goes out as 0 and star, hide and block are not set;
        // the verification state is written in both modes.
        if (withAttributes) {
            record->starred = user->isStarred ? 1 : 0;
            record->hidden = user->isHidden ? 1 : 0;
            record->blocked = user->isBlocked ? 1 : 0;
        }
        record->verified = user->Verified;
    } else {
        qCDebug(lcModel) << "CORRUPT USER: CF::storageUser is NULL, could not create "
                            "TovraUserStorage instance from user entry.";
    }
    // An error discards even a record that was returned, so the caller gets either a usable record
    // to free or null.
    if (tovraIsError(status)) {
        if (record)
            TovraUserStorageFree(&record);
        return nullptr;
    }
    return record;
}

TovraAppStorage *TovraUserExchange::toCoreApp(const TovraApp *app, void *ownerHandle)
{
    if (!app)
        return nullptr;
    const auto idSec = cfOwn(qByteArrayToCFData(app->appIDSec));
    const auto hash = cfOwn(qStringToCFString(app->appIDHash));
    const auto pub = cfOwn(qByteArrayToCFData(app->pubKey));
    const auto pub2 = cfOwn(qByteArrayToCFData(app->pubKey2));
    const auto sig = cfOwn(qByteArrayToCFData(app->ecSigningKeySig));
    const auto t1 = cfOwn(qByteArrayToCFData(app->transientData1));
    const auto t2 = cfOwn(qByteArrayToCFData(app->transientData2));
    const auto t4 = cfOwn(qByteArrayToCFData(app->transientData4));
    const auto t3 = cfOwn(qByteArrayToCFData(app->transientData3));
    TovraAppStorage *out = nullptr;
    const int status = initTovraApp(&out, ownerHandle, idSec.get(), hash.get(), pub.get(),
        pub2.get(), sig.get(), t1.get(), t2.get(), t4.get(), t3.get());
    if (tovraIsError(status) || !out)
        return nullptr;
    // Not part of the init call, so it is set on the finished record.
    out->verified = app->verified;
    return out;
}

TovraUserStorage *TovraUserExchange::exportUserStorageWithApps(
    const TovraUser *user, const QList<TovraApp *> &apps)
{
    TovraUserStorage *record = exportUserStorage(user, false);
    if (!record)
        return nullptr;
    // The record may come with devices of its own. They are freed one by one before the array is
    // released and replaced by the given list.
    if (record->devices) {
        for (CFIndex i = 0; i < CFArrayGetCount(record->devices); ++i)
            freeTovraAppStorage(static_cast<TovraAppStorage *>(
                const_cast<void *>(CFArrayGetValueAtIndex(record->devices, i))));
        CFRelease(record->devices);
    }
    // Created without callbacks, so the array neither retains nor releases its entries; whoever
    // frees the record has to free the devices as well.
    record->devices = CFArrayCreateMutable(nullptr, 0, nullptr);
    for (const TovraApp *app : apps) {
        // A device that cannot be converted is left out and the export goes on.
        if (TovraAppStorage *coreApp = toCoreApp(app, record->owner))
            CFArrayAppendValue(record->devices, coreApp);
    }
    return record;
}

CFArrayRef TovraUserExchange::exportUserStorageArray(
    const QList<TovraUser *> &users, bool withDevices, bool forBackup)
{
    // This array has no callbacks either: releasing it alone would leak the records, which is why
    // the failure path uses TovraUserStorageFreeArray.
    CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, nullptr);
    TovraUser *self = forBackup ? TovraUser::getSelfUser() : nullptr;
    const QString selfId = self ? self->userId() : QString();
    for (TovraUser *user : users) {
        if (!user)
            continue;
        if (forBackup) {
            // A backup leaves out the signed-in user, and also a user whose name equals the
            // signed-in user's id.
            if (user == self)
                continue;
            if (!selfId.isEmpty() && user->userName == selfId) {
                qCDebug(lcModel) << "CORRUPT USER IN BACKUP: Filtering invalid user with userID == "
                                    "self->serverIDHash.";
                continue;
            }
        }
        // The variant with devices exports without attributes, so star, hide and block are in the
        // result only for a backup without devices.
        TovraUserStorage *record = withDevices ? exportUserStorageWithApps(user, user->apps)
                                               : exportUserStorage(user, forBackup);
        // One failed user ends the whole export: the records made so far are freed and null is
        // returned, never a partial array.
        if (!record) {
            TovraUserStorageFreeArray(array);
            return nullptr;
        }
        CFArrayAppendValue(array, record);
    }
    return array;
}

// ---- Names and keys -----------------------------------------------------------------------------

// ---- Names and keys through the library ---------------------------------------------------------

int TovraUserExchange::decodeUserName(TovraUser &user)
{
    int status = 0;
    // The library decodes from its own record type, so the user is exported for the call and that
    // record is freed again below.
    TovraUserStorage *record = exportUserStorage(&user, false);
    TovraUserInternal *decoded
        = record ? activeSessionDecodeUser(activeSessionContext(), record, &status) : nullptr;
    if (decoded && !tovraIsError(status)) {
        user.userName = textOf(decoded->userName);
        // Set on success only, even if the name is empty, which keeps getUserName() from decoding
        // again.
        user.nameDecoded = true;
    } else {
        qCDebug(lcModel) << "error decoding userID: " << status;
        // A failed export or an empty result can leave the status at OK. It is changed here
        // because getUserName() tells failure by the status alone.
        if (status == TOVRA_STATUS_OK)
            status = TOVRA_STATUS_UNKNOWN;
    }
    if (decoded)
        TovraUserInternalFree(decoded);
    if (record)
        TovraUserStorageFree(&record);
    return status;
}

QString TovraUserExchange::getSecureAlias(const QString &name, int *status)
{
    int local = 0;
    int *st = status ? status : &local;
    *st = 0;
    const auto value = cfOwn(qStringToCFString(name));
    CFStringRef alias = activeSessionGetSecureAlias(activeSessionContext(), st, value.get());
    return cfStringToQString(alias, true);
}

void TovraUserExchange::updateUserName(TovraUser &user, const QString &name)
{
    if (user.getUserName() == name)
        return;
    const QString id = user.userId();
    // Id, alias and cipher are all obtained before the first field is assigned. If one is missing,
    // the method returns with the user unchanged and nothing saved.
    if (id.isEmpty())
        return;
    const auto newName = cfOwn(qStringToCFString(name));
    const auto idValue = cfOwn(qStringToCFString(id));
    const QString alias = cfStringToQString(
        activeSessionGetUpdatedSecureAlias(activeSessionContext(), newName.get(), idValue.get()),
        true);
    if (alias.isEmpty())
        return;
    int status = 0;
    const QByteArray cipher = TovraAppContext::activeSessionEncryptString(name, &status);
    if (status != TOVRA_STATUS_OK || cipher.isEmpty())
        return;
    user.userName = name;
    user.userAliasHash = alias;
    user.userAlias = cipher;
    // Kept in step with the new name, because updateAliasAndKey() decides by it whether an alias
    // from the library may replace this one.
    user.nameType = TovraUser::userNameType(name);
    user.dirty = true;
    user.save();
    user.notifyChanged();
}

namespace {

// One signing-key read of the core layer over the user's exported record.
using SigningKeyRead = CFDataRef (*)(TovraSessionCtx *, const TovraUserStorage *, int *);

// Shared by the key and the key hash, which differ only in the library function passed as read. A
// caller may pass a null status.
QByteArray readSigningKey(const TovraUser *user, SigningKeyRead read, int *status)
{
    int local = 0;
    int *st = status ? status : &local;
    *st = 0;
    TovraUserStorage *record = TovraUserExchange::exportUserStorage(user, false);
    // Without a record the library is not asked; the status tells this apart from a key that is
    // really empty.
    if (!record) {
        *st = TOVRA_STATUS_VALIDATION;
        return {};
    }
    // Converted to a byte array before the record is freed, so the result does not depend on the
    // record.
    const QByteArray bytes = cfDataToQByteArray(read(activeSessionContext(), record, st), true);
    TovraUserStorageFree(&record);
    return bytes;
}

} // namespace

QByteArray TovraUserExchange::signingKeyFromCore(const TovraUser *user, int *status)
{
    return readSigningKey(user, activeSessionGetUserSigningKey, status);
}

QByteArray TovraUserExchange::signingKeyHashFromCore(const TovraUser *user, int *status)
{
    return readSigningKey(user, activeSessionGetUserSigningKeyHash, status);
}

} // namespace TovraCore
