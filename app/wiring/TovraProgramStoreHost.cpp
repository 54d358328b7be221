/*
 * Answers the store layer's questions by forwarding them to the active session, the environment
 * manager, the user and account rows and the core library's C functions. The host keeps nothing
 * between calls: the session and the manager are looked up afresh each time, so answers follow
 * sign-in and sign-out. Where the environment manager is missing, the methods that need it return
 * early or answer false. Key derivation also translates the core status into the store's own
 * status type.
 */
#include "app/wiring/TovraProgramStoreHost.h"

#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraSession.h"
#include "core/model/TovraAccount.h"
#include "core/model/TovraUser.h"
#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraActiveSession.h"
#include "core/runtime/TovraAppContext.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/store/TovraDBAdapter.h"
#include "platform/tovracore/TovraCore.h"

#include <QDateTime>
#include <QMutexLocker>

using TovraCore::TovraSession;

bool TovraProgramStoreHost::sessionActive()
{
    // The stored handle alone is not enough: it stays set for a moment after the library ended it.
    TovraSessionCtx *ctx = activeSessionContext();
    // A true result needs all three: a stored handle, a successful lookup of its active context,
    // and the OK status which that lookup reports.
    int status = 0;
    return ctx && activeSessionGetActiveContext(ctx, &status) && status == TOVRA_STATUS_OK;
}

void TovraProgramStoreHost::applyStoredUserSettings()
{
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    if (!environment)
        return;
    // Filled inside the block and parsed after it, so the settings are applied with neither the
    // session hold nor the database mutex still taken.
    QByteArray stored;
    {
        // Opening the database may run on the task thread: the session may be closing meanwhile.
        const TovraSessionHold hold;
        // Taken after the session hold and released before it, since locals are destroyed in
        // reverse order. Keep this order wherever both are needed.
        QMutexLocker locker(&TovraDBAdapter::databaseMutex());
        if (hold && hold.session()->account()) {
            stored = hold.session()->account()->envJson;
        } else {
            // The database was just opened: the session has not loaded its account yet.
            const TovraCore::TovraAccount row(1);
            stored = row.envJson;
        }
    }
    environment->parseUserSettingsJson(QString::fromUtf8(stored), false);
}

QString TovraProgramStoreHost::secureAlias(const QString &userName, int *status)
{
    return TovraCore::TovraUser::getSecureAlias(userName, status);
}

QByteArray TovraProgramStoreHost::encryptString(const QString &plain, int *status)
{
    return TovraAppContext::activeSessionEncryptString(plain, status);
}

QString TovraProgramStoreHost::decryptString(const QByteArray &cipher, int *status)
{
    return TovraAppContext::activeSessionDecryptString(cipher, status);
}

bool TovraProgramStoreHost::legacyDownload()
{
    // No environment manager reads as false, the same answer as a setting that is off.
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    return environment && environment->legacyDownload();
}

void TovraProgramStoreHost::closeSession()
{
    TovraSession::closeSession(false);
}

void TovraProgramStoreHost::databaseClosing()
{
    TovraCore::TovraUser::resetSelfUser();
}

QString TovraProgramStoreHost::databaseKeyFromPassword(
    const QString &password, const QByteArray &keyBlob, TovraDatabaseStatus *status)
{
    // Preset to a failure code, so that a derivation which returns without writing a status is not
    // passed on as OK.
    int coreStatus = TOVRA_STATUS_INTERNAL;
    const QString key = TovraAppContext::databaseKeyFromPassword(password, keyBlob, &coreStatus);
    // The reported status depends on two things: whether a key came back, and the core's code.
    // Callers that need only the key may pass null.
    if (status)
        *status = tovraDatabaseStatusOfKeyDerivation(!key.isEmpty(), coreStatus);
    return key;
}

QByteArray TovraProgramStoreHost::serverHash(const QString &password)
{
    return TovraAppContext::serverHash(password);
}

QByteArray TovraProgramStoreHost::decodeServerText(
    const QByteArray &keyBlob, const QByteArray &serverHash)
{
    return TovraAppContext::decodeServerText(keyBlob, serverHash);
}

void TovraProgramStoreHost::preRegistrationInit(TovraPreRegistrationRecord **record)
{
    tovraPreRegistrationDataInit(record);
}

void TovraProgramStoreHost::preRegistrationFree(TovraPreRegistrationRecord **record)
{
    tovraPreRegistrationDataFree(record);
}

bool TovraProgramStoreHost::preRegistrationHasUserSigningKey(
    const TovraPreRegistrationRecord *record)
{
    // A null record counts as having no key. This only looks; preRegistrationNewUserSigningKey is
    // the call that asks for one.
    return record && record->userSigningKey;
}

void TovraProgramStoreHost::preRegistrationNewUserSigningKey(TovraPreRegistrationRecord **record)
{
    tovraPreRegistrationDataNewUserSigningKey(record);
}

QByteArray TovraProgramStoreHost::preRegistrationUserSigningKeyHash(
    TovraPreRegistrationRecord *record)
{
    return cfDataToQByteArray(tovraPreRegistrationGetUserSigningKeyHash(record), true);
}

qint64 TovraProgramStoreHost::reapClockSeconds()
{
    // Wall-clock time in whole seconds since 1970 UTC, so it can jump when the system clock is
    // set.
    return QDateTime::currentSecsSinceEpoch();
}
