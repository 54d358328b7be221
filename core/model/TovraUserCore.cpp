// The user record's exchange with the core library: import and export of the library's user
// records, names, aliases, signing keys and the signed-in user's own record.

#include "core/model/TovraApp.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraModelCore.h"
#include "core/model/TovraModelHost.h"
#include "core/model/TovraModelLog.h"
#include "core/model/TovraUser.h"
#include "core/model/TovraUserExchange.h"
#include "core/runtime/TovraActiveSession.h"
#include "core/runtime/TovraAppContext.h"
#include "core/runtime/TovraRuntimeGlobals.h"
#include "core/runtime/TovraUtil.h"
#include "core/store/TovraDBAdapter.h"
#include "platform/tovracore/TovraCoreStatus.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>

namespace {

// Ending of a name in its id form; userNameType() cuts it off before it checks the part in front.
const QString kUserIdSuffix = QStringLiteral("@tovra");

// The signed-in user's record. The lock guards only the pointer and its generation, never database
// or library work, so it cannot take part in a lock cycle.
QMutex &selfMutex()
{
    static QMutex mutex;
    return mutex;
}
// Borrowed, not owned: resetSelfUser() drops the pointer and does not delete the user.
TovraCore::TovraUser *s_self = nullptr;
quint64 s_selfGeneration = 0;

} // namespace

namespace TovraCore {

// ---- Exchange with the core library ------------------------------------------------------------

using Exchange = TovraUserExchange;

TovraUser *TovraUser::importUserStorage(const TovraUserStorage *record, bool fullUpdate,
    bool replaceValidatedApps, bool returnExisting, bool markFoundNow, bool takeVerified,
    bool deferSave)
{
    return Exchange::importUserStorage(record, fullUpdate, replaceValidatedApps, returnExisting,
        markFoundNow, takeVerified, deferSave);
}

TovraUser *TovraUser::fromUserStorage(
    const TovraUserStorage *record, bool markFoundNow, bool deferSave)
{
    return Exchange::fromUserStorage(record, markFoundNow, deferSave);
}

TovraUser *TovraUser::fromValidatedUserStorage(const TovraUserStorage *r)
{
    return Exchange::fromValidatedUserStorage(r);
}

QList<TovraUser *> TovraUser::fromUserStorageArray(
    CFArrayRef records, bool fullUpdate, bool returnExisting, bool markFoundNow)
{
    return Exchange::fromUserStorageArray(records, fullUpdate, returnExisting, markFoundNow);
}

TovraUser *TovraUser::createUserWithUsername(const QString &name, int *status)
{
    return Exchange::createUserWithUsername(name, status);
}

TovraUserStorage *TovraUser::exportUserStorage(const TovraUser *user, bool withAttributes)
{
    return Exchange::exportUserStorage(user, withAttributes);
}

TovraAppStorage *TovraUser::toCoreApp(const TovraApp *app, void *owner)
{
    return Exchange::toCoreApp(app, owner);
}

TovraUserStorage *TovraUser::exportUserStorageWithApps(
    const TovraUser *user, const QList<TovraApp *> &apps)
{
    return Exchange::exportUserStorageWithApps(user, apps);
}

CFArrayRef TovraUser::exportUserStorageArray(
    const QList<TovraUser *> &users, bool withDevices, bool forBackup)
{
    return Exchange::exportUserStorageArray(users, withDevices, forBackup);
}

QString TovraUser::userId() const
{
    int status = 0;
    // Decrypted anew on each call and not cached, so loops over many users pay for it per user.
    const QString id = TovraAppContext::activeSessionDecryptString(userIDSec, &status);
    return status == TOVRA_STATUS_OK ? id : QString();
}

QString TovraUser::oneToOneVGroupID()
{
    // Session and hash are read before the id is made and stored with it. If the session changes
    // meanwhile, the entry carries the old session and the next call misses the cache. The id is
    // made outside the lock, so two threads may both make it; the later one just stores its result
    // again.
    const void *session = activeSessionContext();
    const QString hash = userIDHash;
    {
        QMutexLocker locker(&m_vGroupMutex);
        if (session && session == m_vGroupSession && hash == m_vGroupUserHash)
            return m_oneToOneVGroupID;
    }
    const QString id = TovraConvo::makeVGroupID({ this }, TovraConvo::OneToOne);
    // A failure is not cached, so the next call tries again.
    if (id.isEmpty())
        return {};
    QMutexLocker locker(&m_vGroupMutex);
    m_oneToOneVGroupID = id;
    m_vGroupSession = session;
    m_vGroupUserHash = hash;
    return id;
}

QString TovraUser::getUserName()
{
    if (userName.isEmpty()) {
        // nameDecoded turns true only after a successful decode. A failed one is therefore tried
        // again on the next call, while a name that decoded to nothing is not.
        if (!nameDecoded) {
            if (decodeUserName() != TOVRA_STATUS_OK)
                qCDebug(lcModel) << "error decoding user properties";
        }
        nameType = userNameType(userName);
    }
    return userName;
}

int TovraUser::decodeUserName()
{
    return Exchange::decodeUserName(*this);
}

int TovraUser::userNameType(const QString &name)
{
    const int at = name.indexOf(QLatin1Char('@'));
    // Returns 0 for a user name, 1 for an e-mail address and -1 for neither. For "anna@tovra" the
    // sign is at 4, the rest equals the suffix, and "anna" alone is checked. This form skips the
    // length limits below.
    if (at >= 0 && name.mid(at) == kUserIdSuffix)
        return TovraUtil::isValidUserName(name.left(at)) ? 0 : -1;
    if (name.size() < 4 || name.size() > 50)
        return -1;
    // Tested before the user name, so a text that passes both checks counts as an e-mail address.
    if (TovraUtil::isValidEmail(name))
        return 1;
    if (TovraUtil::isValidUserName(name))
        return 0;
    return -1;
}

QString TovraUser::getSecureAlias(const QString &name, int *status)
{
    return Exchange::getSecureAlias(name, status);
}

bool TovraUser::setUserName(const QString &name, bool markBackup)
{
    if (markBackup && (userName.isEmpty() || userName != name))
        TovraModel::markContactBackupNeeded();
    if (!name.isEmpty()) {
        int status = 0;
        // Encrypted before any field is assigned, so a failure returns with the old name, alias
        // and hash still in place.
        const QByteArray cipher = TovraAppContext::activeSessionEncryptString(name, &status);
        if (status != TOVRA_STATUS_OK) {
            qCDebug(lcModel) << "The name you entered is not valid";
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
        // An empty name clears the name and its cipher; the alias and the alias hash stay.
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
    Exchange::updateUserName(*this, name);
}

QByteArray TovraUser::signingKeyFromCore(const TovraUser *user, int *status)
{
    return Exchange::signingKeyFromCore(user, status);
}

QByteArray TovraUser::signingKeyHashFromCore(const TovraUser *user, int *status)
{
    return Exchange::signingKeyHashFromCore(user, status);
}

QByteArray TovraUser::signingKey() const
{
    int status = 0;
    const QByteArray key = signingKeyFromCore(this, &status);
    return status == TOVRA_STATUS_OK ? key : QByteArray();
}

// ---- The signed-in user -------------------------------------------------------------------------

TovraUser *TovraUser::getSelfUser()
{
    quint64 generation = 0;
    {
        QMutexLocker locker(&selfMutex());
        if (s_self)
            return s_self;
        // Read under the same lock as the empty pointer. The lookup and import below run unlocked:
        // the mutex is not recursive, so a call to isSelfUser() from that work would block forever
        // if it were held.
        generation = s_selfGeneration;
    }
    QString name;
    if (!ModelCore::sessionUserName(&name))
        return nullptr;
    auto *found = static_cast<TovraUser *>(TovraDBAdapter::findUserByAliasHash(name));
    if (!found) {
        found = ModelCore::importSessionSelfUser();
        if (found) {
            found->save();
            // Comes after the save, so that a backup mark set while importing or saving the own
            // record is dropped too.
            TovraModel::clearContactBackupNeeded();
        }
    }
    QMutexLocker locker(&selfMutex());
    // A reset while this resolution ran (session or database closed) wins.
    if (generation == s_selfGeneration && !s_self)
        s_self = found;
    // Returns the cached pointer, not found, so threads that resolve at the same time get the same
    // record. If the generation was 3 at the start and a reset made it 4, the result is null and
    // the next call resolves again.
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
    // Compares pointers with the cached record and does not resolve it: before getSelfUser() has
    // succeeded, or after a reset, the answer is false for the own record too.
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
        // A device with a known hash is merged into the object already held; the new object is not
        // added, and the user is neither marked dirty nor saved here.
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
        // Brings nameType up to date, which the alias decision below depends on.
        getUserName();
        if (nameType == -1)
            qCDebug(lcModel) << "got an invalid back for alias type on" << userName;
        // A plain user name (type 0) keeps its alias. Other types take the new one, but only when
        // both hash and alias are given.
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
        // Fills a missing name cipher; one that is already there is not replaced in this branch.
        if (userNameSec.isEmpty()) {
            userNameSec = newNameSec;
            nameDecoded = false;
            if (!newNameSec.isEmpty())
                TovraModel::markContactBackupNeeded();
            dirty = true;
        }
    } else {
        // Worked out before the assignments below, since it compares against the old values.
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

    // An empty new key does not erase a stored one. Here the key stays, and only the alias and
    // name changes above are saved.
    if (!userSigningKey.isEmpty() && (newSigningKey.isEmpty() || newSigningKey == userSigningKey)) {
        save();
        return;
    }
    // A first key resets nothing, because there was no earlier key to verify. When key A gives way
    // to B with the flag set and Verified at 2, the state goes to -1, the device flags are cleared
    // and the conversation's key state becomes 0. This is done before B is assigned, so the reset
    // is saved ahead of the new key.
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
