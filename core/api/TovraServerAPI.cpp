#include "core/api/TovraServerAPI.h"

#include "core/api/TovraSessionBridge.h"

#include <QMutex>

namespace {

QMutex s_bridgeMutex;
TovraSessionBridge s_bridge;

bool sessionActive(const TovraSessionBridge &bridge)
{
    return bridge.hasActiveSession && bridge.hasActiveSession();
}

} // namespace

TovraSessionBridge tovraSessionBridge()
{
    QMutexLocker lock(&s_bridgeMutex);
    return s_bridge;
}

void setTovraSessionBridge(const TovraSessionBridge &bridge)
{
    QMutexLocker lock(&s_bridgeMutex);
    s_bridge = bridge;
}

QString TovraServerAPI::encryptSessionBytes(const QString &text)
{
    const TovraSessionBridge bridge = tovraSessionBridge();
    if (!sessionActive(bridge) || !bridge.encryptServerSessionBytes) {
        cryptoStatus = 3;
        return {};
    }
    if (text.isEmpty()) {
        cryptoStatus = 2;
        return {};
    }
    QByteArray cipher;
    if (!bridge.encryptServerSessionBytes(text.toUtf8(), &cipher) || cipher.isEmpty()) {
        cryptoStatus = 1;
        return {};
    }
    cryptoStatus = 0;
    return QString::fromLatin1(cipher.toBase64());
}

QString TovraServerAPI::decryptSessionBytes(const QByteArray &bytes)
{
    const TovraSessionBridge bridge = tovraSessionBridge();
    if (!sessionActive(bridge) || !bridge.decryptServerSessionBytes) {
        cryptoStatus = 3;
        return {};
    }
    if (bytes.isEmpty()) {
        cryptoStatus = 2;
        return {};
    }
    QByteArray plain;
    if (!bridge.decryptServerSessionBytes(bytes, &plain)) {
        cryptoStatus = 1;
        return {};
    }
    cryptoStatus = 0;
    return QString::fromUtf8(plain);
}

int TovraServerAPI::cryptoApiStatus() const
{
    switch (cryptoStatus) {
    case 0: return 0;
    case 1: return 9;
    default: return -2;
    }
}

QString TovraServerAPI::sessionAppId() const
{
    const TovraSessionBridge bridge = tovraSessionBridge();
    return bridge.sessionAppId ? bridge.sessionAppId() : QString();
}

QJsonObject TovraServerAPI::identityHeaderJson() const
{
    const TovraSessionBridge bridge = tovraSessionBridge();
    if (!sessionActive(bridge))
        return {};
    QJsonObject identity;
    identity.insert(QStringLiteral("uname"), bridge.userNameHash ? bridge.userNameHash() : QString());
    identity.insert(QStringLiteral("appid"), bridge.contextAppId ? bridge.contextAppId() : QString());
    identity.insert(QStringLiteral("devid"), bridge.contextDevId ? bridge.contextDevId() : QString());
    return identity;
}
