#include "core/api/EnvironmentMgr.h"

#include "core/api/TovraApiLog.h"
#include "core/api/TovraCertificatePins.h"
#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraCFRef.h"
#include "core/runtime/TovraEndpoints.h"
#include "platform/tovracore/TovraCore.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSettings>
#include <QUrl>

namespace {

// Six days: the longest message lifetime and burn-on-read time this product allows.
constexpr int kLongestMessageLifetime = 518400;
const QString kVersionPath = QStringLiteral("/117/src");

// Bootstrap store keys.
const QString kStoreBaseUrl = QStringLiteral("baseURL");
const QString kStoreDefaultBaseUrl = QStringLiteral("DefaultBaseURL");
const QString kStoreCerts = QStringLiteral("certs");
const QString kStoreKeys = QStringLiteral("keys");
const QString kStoreNetworkToken = QStringLiteral("networkToken");

// Bootstrap document keys.
const QString kDocUsernameMode = QStringLiteral("usernameMode");
const QString kDocRequireEmail = QStringLiteral("requireEmailVerification");
const QString kDocRequirePhone = QStringLiteral("requirePhoneVerification");
const QString kDocRequireVideo = QStringLiteral("requireVideoVerification");
const QString kDocUserManagedCredentials = QStringLiteral("userManagedCredentials");
const QString kDocServiceSslKeys = QStringLiteral("serviceSSLKeys");
const QString kDocServiceRegKeys = QStringLiteral("serviceRegKeys");
const QString kDocRegToken = QStringLiteral("regToken");
const QString kDocServiceHost = QStringLiteral("serviceHost");
const QString kDocOpenIdConnect = QStringLiteral("openIdConnect");

const QString kCertHeader = QStringLiteral("-----BEGIN CERTIFICATE-----");
const QString kCertFooter = QStringLiteral("-----END CERTIFICATE-----");
const QString kKeyHeader = QStringLiteral("-----BEGIN PUBLIC KEY-----");
const QString kKeyFooter = QStringLiteral("-----END PUBLIC KEY-----");

constexpr int kBootstrapLockoutCount = 5;

QStringList withoutDuplicates(QStringList list)
{
    list.removeDuplicates(); // keeps the first occurrence
    return list;
}

// The API base of an on-premises host, or empty when the host text does not make a plain
// "https://host[:port]" address (it comes from a file the user picked).
QString apiBaseForHost(const QString &host)
{
    const QString address = QStringLiteral("https://") + host + kVersionPath;
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery()
        || url.hasFragment() || url.path() != kVersionPath)
        return {};
    return address;
}

} // namespace

EnvironmentMgr::EnvironmentMgr(QObject *parent)
    : QObject(parent)
    , m_initialTlsConfiguration(QSslConfiguration::defaultConfiguration())
{
    reset();
}

EnvironmentMgr::~EnvironmentMgr() = default;

QString EnvironmentMgr::stripVersionPath(const QString &address, bool *matched)
{
    static const QRegularExpression versionPath(QStringLiteral("/\\d{3,3}/src$"));
    QString stripped = address;
    const QRegularExpressionMatch match = versionPath.match(stripped);
    if (matched)
        *matched = match.hasMatch();
    if (match.hasMatch())
        stripped.remove(match.capturedStart(), match.capturedLength());
    return stripped;
}

QSslCertificate EnvironmentMgr::certificateFromText(const QString &text)
{
    QString pem = text;
    if (!pem.contains(kCertHeader))
        pem = kCertHeader + QLatin1Char('\n') + pem + QLatin1Char('\n') + kCertFooter;
    else
        pem.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    const QList<QSslCertificate> parsed = QSslCertificate::fromData(pem.toUtf8(), QSsl::Pem);
    return parsed.isEmpty() ? QSslCertificate() : parsed.first();
}

void EnvironmentMgr::reset()
{
    if (m_configured.exchange(false))
        emit signalHasConfigurationChanged();
    m_userSettingsStamp = 0;
    m_certificateTexts.clear();
    m_registrationKeyTexts.clear();
    {
        QMutexLocker lock(&m_valueMutex);
        m_networkToken.clear();
    }
    TovraCertificatePins::setPins({});
    setConfiguredApiBaseUrl(QString());
    QSslConfiguration::setDefaultConfiguration(m_initialTlsConfiguration);
    handServerKeys({});
    resetPolicy();
}

void EnvironmentMgr::resetPolicy()
{
    {
        QMutexLocker lock(&m_valueMutex); // set directly: a reset announces neither maximum
        m_maxMessageTTL = kLongestMessageLifetime;
        m_maxMessageBOR = 0;
    }
    m_storedFriendFinder = true;
    m_blockedUserSupported = true; // no signal
    setCanChangePassword(true);
    setCanResetPassword(true);
    setCanAddContact(true);
    setEmailAsUserIdMode(false);
    setCanStart11Call(false);
    setCanStartGroupCall(false);
    setCanStartRoomCall(false);
    setCanAddtoCall(false);
    setCanStartScreenShare(false);
    setCanVideoCall(false);
    m_requirePhoneVerify = true;
    m_requireEmailVerify = true;
    m_requireVideoVerify = true;
    setRequireTransitiveTrust(true);
}

QVariant EnvironmentMgr::maxMessageTTL() const
{
    QMutexLocker lock(&m_valueMutex);
    return m_maxMessageTTL;
}

void EnvironmentMgr::setMaxMessageTTL(const QVariant &value)
{
    if (setMaximum(m_maxMessageTTL, value))
        emit onAvailableEnvelopeTTLChanged();
}

QVariant EnvironmentMgr::maxMessageBOR() const
{
    QMutexLocker lock(&m_valueMutex);
    return m_maxMessageBOR;
}

void EnvironmentMgr::setMaxMessageBOR(const QVariant &value)
{
    if (setMaximum(m_maxMessageBOR, value))
        emit onAvailableEnvelopeBORChanged();
}

bool EnvironmentMgr::setMaximum(QVariant &maximum, const QVariant &value)
{
    QMutexLocker lock(&m_valueMutex);
    if (maximum == value)
        return false;
    maximum = value;
    if (maximum.toLongLong() > kLongestMessageLifetime)
        maximum = kLongestMessageLifetime;
    return true;
}

void EnvironmentMgr::handServerKeys(const QStringList &keys)
{
    CFMutableArrayRef array = qStringListToCFArray(keys);
    tovraCryptoSetServerKeys(array);
    cfArrayReleaseValues(array);
}

bool EnvironmentMgr::loadSettings(QSettings *store)
{
    if (!store)
        return false;
    const bool any = store->contains(kStoreBaseUrl) || store->contains(kStoreDefaultBaseUrl)
        || store->contains(kStoreCerts) || store->contains(kStoreKeys)
        || store->contains(kStoreNetworkToken);
    if (!any)
        return false;

    // Pins are checked before anything is applied: stored pins none of which is usable would
    // otherwise leave the connection to the system's CA check, so the store is refused whole.
    QList<QSslCertificate> pins;
    int unusable = 0;
    for (const QString &text : store->value(kStoreCerts).toStringList()) {
        if (text.isEmpty())
            continue;
        const QSslCertificate certificate = certificateFromText(text);
        if (TovraCertificatePins::isUsablePin(certificate)) {
            pins.append(certificate);
        } else {
            qCDebug(lcApi, "*** Invalid certificate used");
            ++unusable;
        }
    }
    if (pins.isEmpty() && unusable > 0) {
        qCDebug(
            lcApi, "ENVIRONMENT MANAGER: Stored settings refused, no usable certificate to pin.");
        return false;
    }

    const QString baseUrl = store->value(kStoreBaseUrl).toString();
    const QString defaultBaseUrl = store->value(kStoreDefaultBaseUrl).toString();
    if (!defaultBaseUrl.isEmpty()) {
        bool matched = false;
        const QString stripped = stripVersionPath(defaultBaseUrl, &matched);
        if (matched)
            store->setValue(kStoreDefaultBaseUrl, stripped);
        setDefaultBaseUrl(stripped + kVersionPath, stripped + kVersionPath);
    } else if (!baseUrl.isEmpty()) {
        bool matched = false;
        const QString stripped = stripVersionPath(baseUrl, &matched);
        if (matched)
            store->setValue(kStoreBaseUrl, stripped);
        setBaseUrl(stripped + kVersionPath);
    }

    if (!pins.isEmpty())
        setPinnedCertificates(pins);

    const QStringList keys = store->value(kStoreKeys).toStringList();
    if (!keys.isEmpty())
        handServerKeys(keys);

    const QString token = store->value(kStoreNetworkToken).toString();
    if (!token.isEmpty() && token != networkToken())
        setNetworkToken(token);
    return true;
}

void EnvironmentMgr::saveSettings(QSettings *store) const
{
    if (!store)
        return;
    store->setValue(kStoreBaseUrl, apiBaseUrl());
    store->setValue(kStoreCerts, m_certificateTexts);
    store->setValue(kStoreKeys, m_registrationKeyTexts);
    store->setValue(kStoreNetworkToken, networkToken());
    store->sync();
}

bool EnvironmentMgr::moveSettings(QSettings *to, QSettings *from)
{
    if (!to || !from)
        return false;
    bool moved = false;
    for (const QString &key :
        { kStoreBaseUrl, kStoreDefaultBaseUrl, kStoreCerts, kStoreKeys, kStoreNetworkToken }) {
        if (!from->contains(key))
            continue;
        moved = true;
        if (key == kStoreCerts || key == kStoreKeys) {
            const QStringList list = from->value(key).toStringList();
            if (!list.isEmpty())
                to->setValue(key, list);
        } else {
            QString text = from->value(key).toString();
            if (key != kStoreNetworkToken)
                text = stripVersionPath(text);
            if (!text.isEmpty())
                to->setValue(key, text);
        }
        from->remove(key);
    }
    if (!moved)
        return false;
    from->sync();
    to->sync();
    return true;
}

bool EnvironmentMgr::parseBootstrap(const QJsonDocument &doc)
{
    // Everything is checked before anything is applied: a refused document leaves nothing behind.
    if (doc.isEmpty() || !doc.isObject())
        return false;
    const QJsonObject config = doc.object();
    if (config.isEmpty())
        return false;
    if (config.contains(kDocOpenIdConnect)) {
        qCDebug(lcApi,
            "ENVIRONMENT MANAGER: Bootstrap refused, single sign-on is not offered on-premises.");
        return false;
    }

    const bool hasSslKeys = config.contains(kDocServiceSslKeys);
    QStringList sslTexts;
    QList<QSslCertificate> newPins;
    if (hasSslKeys) {
        if (!config.value(kDocServiceSslKeys).isArray()) {
            qCDebug(lcApi, "ENVIRONMENT MANAGER: Bootstrap refused, serviceSSLKeys is not a list.");
            return false;
        }
        int unusable = 0;
        for (const QJsonValue &value : config.value(kDocServiceSslKeys).toArray()) {
            const QString text = value.toString();
            if (text.isEmpty())
                continue;
            const QSslCertificate certificate = certificateFromText(text);
            if (!TovraCertificatePins::isUsablePin(certificate)) {
                qCDebug(lcApi, "*** Invalid certificate used");
                ++unusable;
                continue;
            }
            sslTexts.append(text);
            newPins.append(certificate);
        }
        // A document that asks for pinning but names no usable certificate would silently leave
        // the connection to the system's CA check: refuse it instead.
        if (newPins.isEmpty() && unusable > 0) {
            qCDebug(lcApi, "ENVIRONMENT MANAGER: Bootstrap refused, no usable certificate to pin.");
            return false;
        }
    }

    const bool hasRegKeys = config.contains(kDocServiceRegKeys);
    QStringList regTexts;
    if (hasRegKeys) {
        if (!config.value(kDocServiceRegKeys).isArray()) {
            qCDebug(lcApi, "ENVIRONMENT MANAGER: Bootstrap refused, serviceRegKeys is not a list.");
            return false;
        }
        for (const QJsonValue &value : config.value(kDocServiceRegKeys).toArray()) {
            const QString text = value.toString();
            if (text.isEmpty())
                continue;
            regTexts.append(text.contains(kKeyHeader)
                    ? text
                    : kKeyHeader + QLatin1Char('\n') + text + QLatin1Char('\n') + kKeyFooter);
        }
    }

    const QString host = config.value(kDocServiceHost).toString();
    const QString hostBase = host.isEmpty() ? QString() : apiBaseForHost(host);
    if (!host.isEmpty() && hostBase.isEmpty()) {
        qCDebug(lcApi, "ENVIRONMENT MANAGER: Bootstrap refused, serviceHost is not a host name.");
        return false;
    }

    // Apply, in order.
    if (!m_configured.exchange(true))
        emit signalHasConfigurationChanged();
    setEmailAsUserIdMode(false);
    setCanStart11Call(false);
    setCanStartGroupCall(false);
    setCanStartRoomCall(false);
    setCanAddtoCall(false);
    setCanStartScreenShare(false);
    setCanVideoCall(false);
    m_requirePhoneVerify = false;
    m_requireEmailVerify = false;
    m_requireVideoVerify = false;
    setRequireTransitiveTrust(false);
    {
        QMutexLocker lock(&m_valueMutex);
        m_defaultLockoutCount = kBootstrapLockoutCount;
    }
    setForceDeviceLockout(kBootstrapLockoutCount);

    if (config.contains(kDocUsernameMode))
        setEmailAsUserIdMode(config.value(kDocUsernameMode).toInt() == 1);
    if (config.contains(kDocRequireEmail))
        m_requireEmailVerify = config.value(kDocRequireEmail).toBool();
    if (config.contains(kDocRequirePhone))
        m_requirePhoneVerify = config.value(kDocRequirePhone).toBool();
    if (config.contains(kDocRequireVideo))
        m_requireVideoVerify = config.value(kDocRequireVideo).toBool();
    if (config.contains(kDocUserManagedCredentials)) {
        const bool managed = config.value(kDocUserManagedCredentials).toBool();
        setCanChangePassword(managed);
        setCanResetPassword(managed);
    }
    if (hasSslKeys) {
        qCDebug(lcApi, "ENVIRONMENT MANAGER: %d certificate(s) to pin.", int(newPins.size()));
        m_certificateTexts.append(sslTexts);
        setPinnedCertificates(newPins); // an empty list removes the pins
    }
    if (hasRegKeys) {
        qCDebug(lcApi, "ENVIRONMENT MANAGER: %d registration key(s).", int(regTexts.size()));
        m_registrationKeyTexts.append(regTexts);
        if (!m_registrationKeyTexts.isEmpty())
            handServerKeys(withoutDuplicates(m_registrationKeyTexts));
    }
    m_certificateTexts = withoutDuplicates(m_certificateTexts);
    m_registrationKeyTexts = withoutDuplicates(m_registrationKeyTexts);
    if (config.contains(kDocRegToken)) {
        QMutexLocker lock(&m_valueMutex);
        m_networkToken = config.value(kDocRegToken).toString();
    }
    if (!hostBase.isEmpty()) {
        setConfiguredApiBaseUrl(hostBase);
        qCDebug(lcApi).noquote() << QStringLiteral("*** BASE URL") << hostBase;
    }
    return true;
}

QJsonDocument EnvironmentMgr::bootstrapDocument(
    const QByteArray &fileContents, const QString &passphrase)
{
    const auto pass = cfOwn(qStringToCFString(passphrase));
    const auto contents = cfOwn(qByteArrayToCFData(fileContents));
    QString text
        = cfStringToQString(tovraCryptoDecryptConfiguration(pass.get(), contents.get()), true);
    const QByteArray json = text.isEmpty() ? fileContents : text.toUtf8();
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return {};
    return doc;
}

void EnvironmentMgr::setBaseUrl(const QString &address)
{
    setConfiguredApiBaseUrl(address);
}

void EnvironmentMgr::setDefaultBaseUrl(const QString &address, const QString &directoryAddress)
{
    setDefaultBaseUrls(address, directoryAddress);
}

void EnvironmentMgr::setPinnedCertificates(const QList<QSslCertificate> &pins)
{
    qCDebug(lcApi, "*** API Pinning");
    QList<QSslCertificate> usable;
    for (const QSslCertificate &certificate : pins) {
        if (TovraCertificatePins::isUsablePin(certificate))
            usable.append(certificate);
        else
            qCDebug(lcApi, "*** Invalid certificate used");
    }
    TovraCertificatePins::setPins(usable);
    if (usable.isEmpty()) {
        QSslConfiguration::setDefaultConfiguration(m_initialTlsConfiguration);
        return;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(usable);
    QSslConfiguration::setDefaultConfiguration(configuration);
}

QList<QSslCertificate> EnvironmentMgr::pinnedCertificates() const
{
    return TovraCertificatePins::pins();
}

bool EnvironmentMgr::validateCertificateChain(const QList<QSslCertificate> &peerChain) const
{
    return TovraCertificatePins::validateChain(peerChain);
}

QString EnvironmentMgr::networkToken() const
{
    QMutexLocker lock(&m_valueMutex);
    return m_networkToken;
}

void EnvironmentMgr::setNetworkToken(const QString &token)
{
    {
        QMutexLocker lock(&m_valueMutex);
        if (m_networkToken == token)
            return;
        m_networkToken = token;
    }
    emit signalNetworkTokenChanged();
}

void EnvironmentMgr::setFlag(std::atomic<bool> &flag, bool value, void (EnvironmentMgr::*changed)())
{
    if (flag.exchange(value) != value)
        emit(this->*changed)();
}

void EnvironmentMgr::setCanStart11Call(bool value)
{
    setFlag(m_canStart11Call, value, &EnvironmentMgr::signalCanStart11CallChanged);
}

void EnvironmentMgr::setCanStartGroupCall(bool value)
{
    setFlag(m_canStartGroupCall, value, &EnvironmentMgr::signalCanStartGroupCallChanged);
}

void EnvironmentMgr::setCanStartRoomCall(bool value)
{
    setFlag(m_canStartRoomCall, value, &EnvironmentMgr::signalCanStartRoomCallChanged);
}

void EnvironmentMgr::setCanAddtoCall(bool value)
{
    setFlag(m_canAddtoCall, value, &EnvironmentMgr::signalCanAddToCallChanged);
}

void EnvironmentMgr::setCanStartScreenShare(bool value)
{
    setFlag(m_canStartScreenShare, value, &EnvironmentMgr::signalCanStartScreenShareChanged);
}

void EnvironmentMgr::setBlockedUserSupported(bool value)
{
    setFlag(m_blockedUserSupported, value, &EnvironmentMgr::signalBlockedUserSupportedChanged);
}

void EnvironmentMgr::setCanVideoCall(bool value)
{
    setFlag(m_canVideoCall, value, &EnvironmentMgr::signalCanVideoCallChanged);
}

void EnvironmentMgr::setFriendFinder(bool value)
{
    setFlag(m_storedFriendFinder, value, &EnvironmentMgr::signalFriendFinderChanged);
}

QVariant EnvironmentMgr::forceDeviceLockout() const
{
    QMutexLocker lock(&m_valueMutex);
    return m_forceDeviceLockout;
}

void EnvironmentMgr::setForceDeviceLockout(const QVariant &value)
{
    {
        QMutexLocker lock(&m_valueMutex);
        const QVariant taken = value.toInt() >= 0 ? value : m_defaultLockoutCount;
        if (taken == m_forceDeviceLockout && taken.isNull() == m_forceDeviceLockout.isNull())
            return;
        m_forceDeviceLockout = taken;
    }
    emit signalForceDeviceLockout();
}

void EnvironmentMgr::setCanChangePassword(bool value)
{
    setFlag(m_canChangePassword, value, &EnvironmentMgr::onCanChangePasswordChanged);
}

void EnvironmentMgr::setCanResetPassword(bool value)
{
    setFlag(m_canResetPassword, value, &EnvironmentMgr::signalCanResetPasswordChanged);
}

void EnvironmentMgr::setCanAddContact(bool value)
{
    setFlag(m_canAddContact, value, &EnvironmentMgr::onCanAddContactChanged);
}

void EnvironmentMgr::setRequireTransitiveTrust(bool value)
{
    setFlag(m_requireTransitiveTrust, value, &EnvironmentMgr::onRequireTransitiveTrustChanged);
}

void EnvironmentMgr::setOnlyShowInNetwork(bool value)
{
    setFlag(m_onlyShowInNetwork, value, &EnvironmentMgr::signalOnlyShowInNetworkChanged);
}

void EnvironmentMgr::setEmailAsUserIdMode(bool value)
{
    setFlag(m_emailAsUserIdMode, value, &EnvironmentMgr::signalEmailAsUserIdModeChanged);
    if (!value) {
        setOnlyShowInNetwork(true);
        setFriendFinder(false);
        setCanAddContact(false);
    }
}
