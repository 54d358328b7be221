/*
 * Answers the store and runtime hosts straight from the model, the store and the core library, and
 * manages the fixture that installs them together with the model host. Constructing the fixture
 * installs its three hosts, and destroying it puts back the ones it found. testHostAnswers() and
 * resetTestHostAnswers() both work on the one shared fixture, so the first call to either also
 * installs the hosts.
 */
#include "TovraLayerHosts.h"

#include "core/model/TovraUser.h"
#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraActiveSession.h"
#include "core/runtime/TovraAppContext.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraMachineIdentity.h"
#include "core/store/TovraSchema.h"
#include "platform/tovracore/TovraCore.h"

#include <QDateTime>

bool TovraCoreStoreHost::sessionActive()
{
    // Active needs all three: a context, a query that returns true, and a status of exactly 1.
    // Starting status at 0 makes a query that leaves it untouched read as inactive.
    TovraSessionCtx *ctx = activeSessionContext();
    int status = 0;
    return ctx && activeSessionGetActiveContext(ctx, &status) && status == 1;
}

QString TovraCoreStoreHost::secureAlias(const QString &userName, int *status)
{
    return TovraCore::TovraUser::getSecureAlias(userName, status);
}

QByteArray TovraCoreStoreHost::encryptString(const QString &plain, int *status)
{
    return TovraAppContext::activeSessionEncryptString(plain, status);
}

QString TovraCoreStoreHost::decryptString(const QByteArray &cipher, int *status)
{
    return TovraAppContext::activeSessionDecryptString(cipher, status);
}

void TovraCoreStoreHost::databaseClosing()
{
    TovraCore::TovraUser::resetSelfUser();
}

QString TovraCoreStoreHost::databaseKeyFromPassword(
    const QString &password, const QByteArray &keyBlob, TovraDatabaseStatus *status)
{
    // Starts as an internal error, so a core call that sets no status is not taken for a success.
    // The mapping below uses both the key and this status; a caller that passes no status pointer
    // can still tell failure by the empty key.
    int coreStatus = TOVRA_STATUS_INTERNAL;
    const QString key = TovraAppContext::databaseKeyFromPassword(password, keyBlob, &coreStatus);
    if (status)
        *status = tovraDatabaseStatusOfKeyDerivation(!key.isEmpty(), coreStatus);
    return key;
}

QByteArray TovraCoreStoreHost::serverHash(const QString &password)
{
    return TovraAppContext::serverHash(password);
}

QByteArray TovraCoreStoreHost::decodeServerText(
    const QByteArray &keyBlob, const QByteArray &serverHash)
{
    return TovraAppContext::decodeServerText(keyBlob, serverHash);
}

void TovraCoreStoreHost::preRegistrationInit(TovraPreRegistrationRecord **record)
{
    tovraPreRegistrationDataInit(record);
}

void TovraCoreStoreHost::preRegistrationFree(TovraPreRegistrationRecord **record)
{
    tovraPreRegistrationDataFree(record);
}

bool TovraCoreStoreHost::preRegistrationHasUserSigningKey(const TovraPreRegistrationRecord *record)
{
    return record && record->userSigningKey;
}

void TovraCoreStoreHost::preRegistrationNewUserSigningKey(TovraPreRegistrationRecord **record)
{
    tovraPreRegistrationDataNewUserSigningKey(record);
}

QByteArray TovraCoreStoreHost::preRegistrationUserSigningKeyHash(TovraPreRegistrationRecord *record)
{
    return cfDataToQByteArray(tovraPreRegistrationGetUserSigningKeyHash(record), true);
}

qint64 TovraCoreStoreHost::reapClockSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

void TovraCoreRuntimeHost::setProductType(int productType)
{
    tovraProductSetProductType(productType);
}

void TovraCoreRuntimeHost::setUserOverride(const QString &userId)
{
    TovraMachineIdentity::setUserOverride(userId);
}

void TovraCoreRuntimeHost::renameDatabaseForUser(const QString &userId)
{
    // Built from the schema's file name, not from the current database name, so a second call
    // replaces the suffix: users a1 and then b2 give that name plus .a1, then plus .b2.
    TovraDBAdapter::setDatabaseName(TovraSchema::databaseFileName + QLatin1Char('.') + userId);
}

TovraLayerHosts::TovraLayerHosts()
    : m_previousRuntime(TovraRuntimeHost::current())
    , m_previousStore(TovraStoreHost::current())
    , m_previousModel(TovraModelHost::current())
{
    // The initialiser list has already read the previous hosts, which these calls overwrite. The
    // members' own addresses are installed, so the fixture must not be copied or moved.
    TovraRuntimeHost::install(&runtime);
    TovraStoreHost::install(&store);
    TovraModelHost::install(&model);
}

TovraLayerHosts::~TovraLayerHosts()
{
    // Runs before the members are destroyed, so no installed pointer is left on a dead host.
    // Overlapping fixtures must be destroyed in reverse order, or an older host would be put back
    // too early.
    TovraRuntimeHost::install(m_previousRuntime);
    TovraStoreHost::install(m_previousStore);
    TovraModelHost::install(m_previousModel);
}

TovraLayerHosts &TovraLayerHosts::shared()
{
    static TovraLayerHosts hosts;
    return hosts;
}

void TovraLayerHosts::reset()
{
    // Assigning over the members leaves the same objects installed, and references handed out by
    // testHostAnswers() stay valid.
    runtime = TovraLayerRuntimeHost();
    store = TovraLayerStoreHost();
    model = TovraLayerModelHost();
}

TovraHostAnswers testHostAnswers()
{
    TovraLayerHosts &hosts = TovraLayerHosts::shared();
    return { hosts.store, hosts.model, hosts.runtime };
}

void resetTestHostAnswers()
{
    TovraLayerHosts::shared().reset();
}
