/*
 * Turns a few input fields into a key set, and the key set into the values for the server, the
 * storage-key files and the local account record. createDeviceInfo and the inputs come first, then
 * generateKeys, and after it the key accessors and initAccount, which calls writeStorageKeyFiles
 * itself. keySet is the state they share: while it is missing or invalid, the accessors built on
 * it return empty values and the file writer fails. Errors come back as false or empty results.
 */
#include "signin/TovraRegistrationContext.h"

#include "core/api/TovraApiLog.h"
#include "core/api/TovraSession.h"
#include "core/model/TovraAccount.h"
#include "core/model/TovraKeyPair.h"
#include "core/runtime/TovraDirectories.h"
#include "core/store/TovraDBAdapter.h"
#include "crypto/TovraBase32.h"
#include "crypto/TovraCryptoContext.h"
#include "crypto/TovraCryptoUtils.h"
#include "signin/TovraSignInFiles.h"

#include <QDebug>

namespace {

constexpr quint32 kFirstFallbackKeyId = 100000;
constexpr int kRefreshKeyLength = 32;

// The user hash is taken from this form, so " User.One " and "user.one" count as the same account.
QString accountName(const QString &name)
{
    return name.trimmed().toLower();
}

} // namespace

// The hash needs the normalised member, hence this->userName: the plain name would mean the
// parameter. It also depends on userName being declared before userHash, because members are
// initialised in declaration order.
TovraRegistrationContext::TovraRegistrationContext(
    const QString &userName, const QString &transactionId, QObject *parent)
    : QObject(parent)
    , userName(accountName(userName))
    , userHash(deviceLinkHashText(this->userName))
    , transactionId(transactionId)
{ }

// Overwrites the secrets first, since releasing a Qt string or byte array does not erase its
// memory.
TovraRegistrationContext::~TovraRegistrationContext()
{
    newRefreshKey.fill('\0');
    recoveryKey.fill(QChar());
    password.fill(QChar());
}

// The new information is checked before anything is replaced, so a failed call keeps the previous
// identifier and device information. A key set made earlier is not rebuilt.
bool TovraRegistrationContext::createDeviceInfo(
    const QString &deviceIdentifier, const QByteArray &deviceSalt)
{
    auto info = std::make_unique<TovraCryptoDeviceInfo>(deviceIdentifier, deviceSalt);
    if (!info->isValid())
        return false;
    m_deviceIdentifier = deviceIdentifier;
    deviceInfo = std::move(info);
    return true;
}

bool TovraRegistrationContext::generateKeys(bool newDeviceKeys)
{
    if (userHash.isEmpty() || !deviceInfo || !deviceInfo->isValid())
        return false;
    // The key set keeps a device information of its own; ours stays for the byte accessors.
    auto info = std::make_unique<TovraCryptoDeviceInfo>(m_deviceIdentifier, deviceInfo->salt());
    // The first complete set of inputs wins: with recoveryData, recoveryKey and deviceLinkData all
    // set, the recovery key is used and the link is ignored.
    if (!recoveryData.isEmpty() && !recoveryKey.isEmpty()) {
        keySet = std::make_unique<TovraCryptoContextGenResult>(
            std::move(info), recoveryData, recoveryKey, userName);
    } else if (deviceLinkData) {
        keySet = std::make_unique<TovraCryptoContextGenResult>(
            std::move(info), deviceLinkData->record(), userName);
    } else if (!recoveryData.isEmpty() && !passwordData.isEmpty() && !password.isEmpty()) {
        keySet = std::make_unique<TovraCryptoContextGenResult>(
            std::move(info), recoveryData, passwordData, userName, password);
    } else {
        // Incomplete inputs also end here: recoveryData and passwordData with an empty password,
        // and no device link, lead to new keys.
        keySet = std::make_unique<TovraCryptoContextGenResult>(std::move(info), userHash);
    }
    if (!keySet->isValid()) {
        keySet.reset();
        return false;
    }
    signature = keySet->context()->identityChain().nodeKey().signature();
    // Without newDeviceKeys, both fields keep their earlier values. If either key cannot be made,
    // the whole key set is dropped, so hasKeys turns false.
    if (newDeviceKeys) {
        newRefreshKey = randomBytes(kRefreshKeyLength);
        fallbackKey = generateEphemeralKeyPair(*keySet->context(), kFirstFallbackKeyId);
        if (newRefreshKey.size() != kRefreshKeyLength || !fallbackKey) {
            keySet.reset();
            return false;
        }
    }
    return true;
}

QString TovraRegistrationContext::writeStorageKeyFiles()
{
    if (!hasKeys())
        return QString();
    const TovraCryptoSealed sealed = sealStorageKeysForDevice(*keySet->context());
    if (sealed.key.isEmpty() || sealed.cipherData.isEmpty())
        return QString();
    // The two files belong together, as one holds the key for the other's data. If the first write
    // fails, the second is not attempted.
    if (!writeOwnerOnlyFile(runtimeDataFilePath(QStringLiteral("skc.tvr")), sealed.key)
        || !writeOwnerOnlyFile(runtimeDataFilePath(QStringLiteral("skd.tvr")), sealed.cipherData))
        return QString();
    // Read back through the one reader of these files, so that what sign-in will read is checked.
    if (TovraCore::TovraSession::loadStorageKeyCache().isEmpty()) {
        qCDebug(lcApi, "activeSessionGetPasswordWithCache: passwordCacheDecode failed");
        return QString();
    }
    return TovraCore::TovraSession::databaseKeyFromCache();
}

bool TovraRegistrationContext::initAccount(tovraDBEvent *event)
{
    const QString key = writeStorageKeyFiles();
    bool lockFailed = false;
    // A null event is refused only at this point, when the key files have already been written.
    if (key.isEmpty() || !event || !TovraDBAdapter::initializeDB(0, key, &lockFailed, event)) {
        TovraDBAdapter::closeDatabase();
        return false;
    }
    // No test is needed: a non-empty key is returned only if hasKeys held.
    const TovraCryptoContext &context = *keySet->context();
    const TovraCryptoECKey &node = context.identityChain().nodeKey();
    QByteArray nodeKey = nodeKeyStoredForm(node.privateKey(), node.signature());
    QByteArray rootPrivate = rootSigningPrivateKey(*keySet);
    auto *account = new TovraCore::TovraAccount(cipherWithLocalStorageKey(context, userName),
        cipherWithLocalStorageKey(context, appIdText()), newRefreshKey,
        keySet->serialisedRootKeys(), cipherWithLocalStorageKey(context, nodeKey), 0,
        cipherWithLocalStorageKey(context, rootPrivate), QByteArray(), -1);
    // The plain private keys are wiped as soon as the account has received their sealed forms.
    nodeKey.fill('\0');
    rootPrivate.fill('\0');
    // An empty field means that sealing failed. save stands last in the chain, so an incomplete
    // account is never stored.
    const bool saved = !account->userName.isEmpty() && !account->appID.isEmpty()
        && !account->ePrivateKey.isEmpty() && !account->userSigningKey.isEmpty() && account->save();
    account->reap();
    if (!saved) {
        TovraDBAdapter::closeDatabase();
        return false;
    }
    // There is no fallback key after generateKeys(false) on a new object; the account alone is
    // then enough.
    if (fallbackKey) {
        auto *pair = new TovraCore::TovraKeyPair(true, 0, qint32(fallbackKey->identifier()),
            fallbackKey->privateKey(), fallbackKey->publicKey(), 0);
        const bool pairSaved = pair->save();
        pair->reap();
        if (!pairSaved) {
            TovraDBAdapter::closeDatabase();
            return false;
        }
    }
    // Success leaves the database open, while the failure returns above close it.
    return true;
}

bool TovraRegistrationContext::hasKeys() const
{
    return keySet && keySet->isValid();
}

// Needs only createDeviceInfo, so the salt can be read before keys exist.
QByteArray TovraRegistrationContext::deviceSettingsBytes() const
{
    return deviceInfo ? deviceInfo->salt() : QByteArray();
}

QByteArray TovraRegistrationContext::recoveryKeyBytes() const
{
    if (!hasKeys())
        return QByteArray();
    QByteArray key = keySet->serialisedRecoveryKey();
    const QByteArray text = key.isEmpty() ? QByteArray() : base32Encode(key);
    // Wipes the raw key; only the base32 text leaves this method.
    key.fill('\0');
    return text;
}

QByteArray TovraRegistrationContext::recoveryDataBytes() const
{
    return hasKeys() ? keySet->sealedRootKeys() : QByteArray();
}

QByteArray TovraRegistrationContext::signingPublicKey() const
{
    return hasKeys() ? keySet->context()->identityChain().rootKey().publicKey() : QByteArray();
}

QByteArray TovraRegistrationContext::serverCommId() const
{
    return deviceInfo ? deviceInfo->serverCommunicationId() : QByteArray();
}

QByteArray TovraRegistrationContext::messageProtocolId() const
{
    return deviceInfo ? deviceInfo->messageProtocolId() : QByteArray();
}

// The node key of this device, where signingPublicKey gives the root key of the same identity
// chain.
QByteArray TovraRegistrationContext::deviceSigningPublicKey() const
{
    return hasKeys() ? keySet->context()->identityChain().nodeKey().publicKey() : QByteArray();
}

QString TovraRegistrationContext::appIdText() const
{
    return hasKeys() ? keySet->context()->identityChain().nodeIdentifier() : QString();
}
