/*
 * Turns a registration context into the JSON sent for a user, a device and a first fallback key.
 * The constructors copy values out of the context and toJson later renders those copies, with byte
 * arrays as base64. So the context must hold its keys and signature before an object is built; a
 * later change does not reach the copies. The device also keeps a reference to the context and
 * reads the key set when its JSON is made.
 */
#include "signin/TovraAccountDevicePayloads.h"

#include "core/runtime/TovraRuntimeGlobals.h"
#include "core/store/TovraMachineIdentity.h"
#include "crypto/TovraCryptoContext.h"
#include "crypto/TovraCryptoUtils.h"
#include "signin/TovraRegistrationContext.h"

namespace {

QString base64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace

TovraRegistrationECKey::TovraRegistrationECKey(
    const TovraRegistrationContext &registration, QObject *parent)
    : QObject(parent)
{
    // Without a fallback key the fields keep their defaults, so isEmpty() is true and the device
    // drops this object.
    if (!registration.fallbackKey)
        return;
    identifier = registration.fallbackKey->identifier();
    publicKey = registration.fallbackKey->publicKey();
    signature = registration.fallbackKey->signature();
}

QJsonObject TovraRegistrationECKey::toJson() const
{
    // JSON numbers are doubles here, so the qint64 id is exact only up to 2^53 (9007199254740992).
    return { { QStringLiteral("eccid"), double(identifier) },
        { QStringLiteral("eccpub"), base64(publicKey) },
        { QStringLiteral("eccsig"), base64(signature) } };
}

TovraRegistrationDevice::TovraRegistrationDevice(
    const TovraRegistrationContext &registration, QObject *parent)
    : QObject(parent)
    , serverCommId(QString::fromLatin1(registration.serverCommId().toHex()))
    , messageProtocolId(QString::fromLatin1(registration.messageProtocolId().toHex()))
    , appId(registration.appIdText())
    , signingPublicKey(registration.deviceSigningPublicKey())
    , signature(registration.signature)
    , refreshKey(registration.newRefreshKey)
    , m_registration(registration)
{
    // Built as a child, so Qt deletes it with the device. An empty one is deleted at once and
    // initialFallbackKey stays null, which toJson tests.
    auto *key = new TovraRegistrationECKey(registration, this);
    if (key->isEmpty())
        delete key;
    else
        initialFallbackKey = key;
}

QJsonObject TovraRegistrationDevice::toJson() const
{
    const QString name = TovraMachineIdentity::defaultDeviceName();
    // Stays empty while the registration has no keys; privateDescription is then an empty string,
    // not a missing entry.
    QByteArray description;
    if (m_registration.hasKeys()) {
        // Readable by the account's own devices only, not by the server.
        description = cipherWithRemoteStorageKey(*m_registration.keySet->context(), name);
    }
    QJsonObject json { { QStringLiteral("srvCommID"), serverCommId },
        { QStringLiteral("msgProtoID"), messageProtocolId }, { QStringLiteral("appID"), appId },
        { QStringLiteral("pubSigningKey"), base64(signingPublicKey) },
        { QStringLiteral("signature"), base64(signature) },
        { QStringLiteral("refreshKey"), base64(refreshKey) },
        { QStringLiteral("privateDescription"), base64(description) },
        { QStringLiteral("descriptionIdentifier"), deviceIdentifierHash(name) },
        { QStringLiteral("type"), QStringLiteral("Windows") }, { QStringLiteral("platform"), 4 } };
    if (initialFallbackKey)
        json.insert(QStringLiteral("initialFallbackKey"), initialFallbackKey->toJson());
    return json;
}

TovraRegistrationUser::TovraRegistrationUser(
    const TovraRegistrationContext &registration, QObject *parent)
    : QObject(parent)
    , userHash(registration.userHash)
    , userName(registration.userName)
    , signingPublicKey(registration.signingPublicKey())
    , product(productType)
    , recoveryData(registration.recoveryDataBytes())
{ }

QJsonObject TovraRegistrationUser::toJson() const
{
    return { { QStringLiteral("tovraHash"), userHash }, { QStringLiteral("username"), userName },
        { QStringLiteral("pubSigningKey"), base64(signingPublicKey) },
        { QStringLiteral("product"), product },
        { QStringLiteral("recoveryData"), base64(recoveryData) } };
}
