/*
 * Passes text through the server-session cipher of the api host and leaves the outcome in
 * cryptoStatus, which cryptoApiStatus then turns into an API code. Each cipher call looks the
 * session up anew, so one that ended since the last call shows as status 3.
 */
#include "core/api/TovraServerAPI.h"

#include "core/api/TovraApiHost.h"

namespace {

// The host when a session is active, else null.
TovraApiHost *sessionHost()
{
    TovraApiHost *host = apiHost();
    return host && host->hasActiveSession() ? host : nullptr;
}

} // namespace

QString TovraServerAPI::encryptSessionBytes(const QString &text)
{
    TovraApiHost *host = sessionHost();
    if (!host) {
        cryptoStatus = 3;
        return {};
    }
    if (text.isEmpty()) {
        cryptoStatus = 2;
        return {};
    }
    QByteArray cipher;
    // A reported success with no cipher bytes counts as refused, so an empty return value goes
    // with a nonzero status.
    if (!host->encryptServerSessionBytes(text.toUtf8(), &cipher) || cipher.isEmpty()) {
        cryptoStatus = 1;
        return {};
    }
    cryptoStatus = 0;
    return QString::fromLatin1(cipher.toBase64());
}

QString TovraServerAPI::decryptSessionBytes(const QByteArray &bytes)
{
    TovraApiHost *host = sessionHost();
    if (!host) {
        cryptoStatus = 3;
        return {};
    }
    if (bytes.isEmpty()) {
        cryptoStatus = 2;
        return {};
    }
    QByteArray plain;
    // An empty plaintext is a success here, unlike an empty cipher above; cryptoStatus tells it
    // from a failure.
    if (!host->decryptServerSessionBytes(bytes, &plain)) {
        cryptoStatus = 1;
        return {};
    }
    cryptoStatus = 0;
    return QString::fromUtf8(plain);
}

int TovraServerAPI::cryptoApiStatus() const
{
    switch (cryptoStatus) {
    case 0:
        return 0;
    case 1:
        return 9;
    default:
        return -2;
    }
}

QString TovraServerAPI::sessionAppId() const
{
    // Needs a host but no active session, unlike the identity header below.
    TovraApiHost *host = apiHost();
    return host ? host->sessionAppId() : QString();
}

QJsonObject TovraServerAPI::identityHeaderJson() const
{
    TovraApiHost *host = sessionHost();
    if (!host)
        return {};
    QJsonObject identity;
    identity.insert(QStringLiteral("uname"), host->userNameHash());
    identity.insert(QStringLiteral("appid"), host->contextAppId());
    identity.insert(QStringLiteral("devid"), host->contextDevId());
    return identity;
}
