/*
 * Holds the address, pins and registration keys the client connects with, and the policy values
 * that say what its user may do. The constructor puts defaults in place through reset; then
 * loadSettings restores a stored bootstrap or parseBootstrap applies a configuration document.
 * Later user-settings documents go through applyUserSettings, which moves to the manager's own
 * thread, sets the properties whose keys are present and serializes the result, if asked also into
 * the account record. Flags changed through setFlag are atomic, while limits, choices and the
 * token share m_valueMutex, which the setters shown here release before they emit a signal.
 */
#include "core/api/EnvironmentMgr.h"

#include "core/api/TovraApiLog.h"
#include "core/api/TovraCertificatePins.h"
#include "core/model/TovraAccount.h"
#include "core/model/TovraModelHost.h"
#include "core/runtime/TovraEndpoints.h"
#include "core/store/TovraDBAdapter.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSettings>
#include <QTextCodec>
#include <QThread>
#include <QUrl>

#include <cmath>
#include <limits>

namespace {

// Six days: the longest message lifetime and burn-on-read time this product allows.
constexpr int kLongestMessageLifetime = 518400;
// Appended to base addresses before use. stripVersionPath cuts off any three-digit version, so a
// stored address with another number is moved to this one when it is loaded.
const QString kVersionPath = QStringLiteral("/117/src");

// Bootstrap store keys.
const QString kStoreBaseUrl = QStringLiteral("baseURL");
const QString kStoreDefaultBaseUrl = QStringLiteral("DefaultBaseURL");
const QString kStoreCerts = QStringLiteral("certs");
const QString kStoreKeys = QStringLiteral("keys");
const QString kStoreNetworkToken = QStringLiteral("networkToken");
// The configuration's user-id mode: without it a restarted program checks the addresses of a
// network that names its users by address as user names, and refuses them.
const QString kStoreUsernameMode = QStringLiteral("usernameMode");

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

// UTF-8 text without control characters other than white space. Sealed bytes are random: a file
// of some size that passes is a text file, not a sealed configuration.
bool isPlainText(const QByteArray &bytes)
{
    QTextCodec::ConverterState state;
    const QString text
        = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars > 0)
        return false;
    for (const QChar c : text) {
        // Tabs and line ends are control characters too, but count as white space and pass; a zero
        // byte does not. An empty file counts as plain text.
        if (c.category() == QChar::Other_Control && !c.isSpace())
            return false;
    }
    return true;
}

const QString kCertHeader = QStringLiteral("-----BEGIN CERTIFICATE-----");
const QString kCertFooter = QStringLiteral("-----END CERTIFICATE-----");
const QString kKeyHeader = QStringLiteral("-----BEGIN PUBLIC KEY-----");
const QString kKeyFooter = QStringLiteral("-----END PUBLIC KEY-----");

constexpr int kBootstrapLockoutCount = 5;

// The server states sizes in powers of 1000; this is 10 MB of them, read as 10995116 bytes.
constexpr int kDefaultUploadSize = 10485760;
const char *const kFilesBlackList = "EXE,SH,CMD,COMMAND,JS,PY,PYC,PYO,PYD,PKG,RB,BAT,MSI,NONE";

// Choices of message lifetime and burn-on-read time, in seconds; 0 turns burn-on-read off.
const int kTtlChoices[] = { 21600, 43200, 86400, 172800, 259200, 345600, 432000, 518400 };
const int kBorChoices[] = { 0, 3, 4, 5, 6, 7, 8, 9, 10, 20, 30, 60, 120, 180, 300, 600, 1200, 1800,
    3600, 7200, 10800, 14400, 18000, 21600, 43200, 86400, 172800, 259200, 345600, 432000, 518400 };

template <size_t N> QVariantList intList(const int (&values)[N])
{
    QVariantList list;
    for (int value : values)
        list.append(value);
    return list;
}

// User-settings document keys.
const QString kUsPermmod = QStringLiteral("permmod");
// Its value is an object: the call permissions below are looked up inside it, not at the top level
// of the document.
const QString kUsCalling = QStringLiteral("CALLING");
const QString kUsCanStart11Call = QStringLiteral("canStart11Call");
const QString kUsCanStartGroupCall = QStringLiteral("canStartGroupCall");
const QString kUsCanStartRoomCall = QStringLiteral("canStartRoomCall");
const QString kUsCanAddtoCall = QStringLiteral("canAddtoCall");
const QString kUsCanStartScreenShare = QStringLiteral("canStartScreenShare");
const QString kUsCanVideoCall = QStringLiteral("canVideoCall");
const QString kUsForceDeviceLockout = QStringLiteral("forceDeviceLockout");
const QString kUsMaxTtl = QStringLiteral("maxTTL");
const QString kUsMaxBor = QStringLiteral("maxBOR");
const QString kUsCanChangePassword = QStringLiteral("canChangePassword");
const QString kUsAlwaysReauthenticate = QStringLiteral("alwaysReauthenticate");
const QString kUsCanAddContact = QStringLiteral("canAddContact");
const QString kUsCanCreateRoom = QStringLiteral("canCreateRoom");
const QString kUsRoomsEnabled = QStringLiteral("roomsEnabled");
const QString kUsFriendFinder = QStringLiteral("friendFinder");
const QString kUsMaxAutoDownloadSize = QStringLiteral("maxAutoDownloadSize");
const QString kUsMaxUploadSize = QStringLiteral("maxUploadSize");
const QString kUsCanResetPassword = QStringLiteral("canResetPassword");
// Whether a company network lets its users leave it (the user menu's "Leave Network").
const QString kUsCanLeaveNetwork = QStringLiteral("canLeaveNetwork");
const QString kUsRequireTransitiveTrust = QStringLiteral("requireTransitiveTrust");
const QString kUsUserNameRules = QStringLiteral("userNameRules");
const QString kUsOnlyShowInNetwork = QStringLiteral("onlyShowInNetwork");
const QString kUsVerificationMode = QStringLiteral("verificationMode");
const QString kUsEnabled2fa = QStringLiteral("enabled2FA");
const QString kUsActive2fa = QStringLiteral("active2FA");
const QString kUsUseDirectorySearch = QStringLiteral("useDirectorySearch");
const QString kUsLegacyDownload = QStringLiteral("legacyDownload");
// serializeUserSettings writes this and destructOnRead, but applyUserSettingsHere does not look at
// them, so a settings document leaves the offered choices as they are.
const QString kUsAvailableEnvelopeTtl = QStringLiteral("availableEnvelopeTTL");
const QString kUsDestructOnRead = QStringLiteral("destructOnRead");

// Only JSON true counts: numbers and strings read as false.
bool jsonFlag(const QJsonValue &value)
{
    return value.isBool() && value.toBool();
}

// The upload limit in bytes: each power of 1000 the size passes becomes a power of 1024.
QVariant uploadBytes(const QVariant &asSent)
{
    if (asSent.isNull())
        return QVariant();
    double x = asSent.toDouble();
    // 25000000 passes both 1e6 and the 1000 below, so it is scaled twice: to 25600000, then to
    // 26214400, which is 25 × 1024 × 1024. The comparisons are strict, so 1000 itself stays 1000.
    for (double threshold : { 1e12, 1e9, 1e6 }) {
        if (x > threshold)
            x = x * 1024 / 1000;
    }
    if (x > 1000)
        x = x * 1024 / 1000;
    if (std::isnan(x))
        return 0;
    // Bounded before the conversion, since a double outside the range of int has no defined
    // result: 3000000000 ends as 2147483647.
    return int(qBound(double(std::numeric_limits<int>::min()), std::trunc(x),
        double(std::numeric_limits<int>::max())));
}

// A JSON number as integer (truncated); anything else reads as 0.
qint64 jsonInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double d = value.toDouble();
    if (std::isnan(d))
        return 0;
    return qint64(qBound(-9.0e18, std::trunc(d), 9.0e18));
}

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
    // Comparing the path catches text that carries more than a host: with "a/b" the path is
    // /b/117/src and differs. With "a?b" the version path ends up in the query, and with "a@b" a
    // user name appears, so these are refused as well. Strict mode rejects characters that a URL
    // may not hold.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery()
        || url.hasFragment() || url.path() != kVersionPath)
        return {};
    return address;
}

} // namespace

// The default TLS configuration in force at construction is remembered before reset runs; reset
// and an unpinning setPinnedCertificates bring it back for the whole process.
EnvironmentMgr::EnvironmentMgr(QObject *parent)
    : QObject(parent)
    , m_initialTlsConfiguration(QSslConfiguration::defaultConfiguration())
    , m_filesBlackList(QString::fromLatin1(kFilesBlackList))
{
    reset();
}

EnvironmentMgr::~EnvironmentMgr() = default;

// Cuts a trailing slash, three digits and /src off an address: host:8443/116/src becomes
// host:8443. Other text comes back unchanged. matched may be null; loadSettings uses it to rewrite
// a stored address only when something was cut.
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

// Accepts a full PEM text or just its base64 body, which gets header and footer here. A text that
// has the header may hold line breaks as a backslash and an n, and these become real ones, since
// PEM is read by lines. Only the first certificate counts; a null one is returned when none
// parses.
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
    // 0 means that no settings were applied yet, so the next document is taken whatever its stamp.
    m_userSettingsStamp = 0;
    m_certificateTexts.clear();
    m_registrationKeyTexts.clear();
    {
        QMutexLocker lock(&m_valueMutex);
        m_networkToken.clear();
    }
    TovraCertificatePins::setPins({});
    setConfiguredApiBaseUrl(QString());
    // Undoes the certificate list that pinning put into the process-wide default; clearing the
    // pins alone would leave it in force.
    QSslConfiguration::setDefaultConfiguration(m_initialTlsConfiguration);
    handServerKeys({});
    resetPolicy();
}

void EnvironmentMgr::resetPolicy()
{
    // Values set directly here change without a signal.
    m_storedFriendFinder = true;
    m_groupConvoSupported = true;
    m_deleteRecallMsgSupported = true;
    m_blockedUserSupported = true;
    m_canLeaveNetwork = false;
    {
        QMutexLocker lock(&m_valueMutex);
        m_maxUploadSize = QVariant();
        m_maxAutoDownloadSize = QVariant();
        m_availableEnvelopeBOR = intList(kBorChoices);
        m_availableEnvelopeTTL = intList(kTtlChoices);
        // limitAllows reads a maximum below 1 as none, so any burn-on-read time passes until a
        // maximum is set.
        m_maxMessageBOR = 0;
        m_maxMessageTTL = kLongestMessageLifetime;
    }
    setCanChangePassword(true);
    setCanResetPassword(true);
    setCanCreateRoom(true);
    setCanAddContact(true);
    setAlwaysReauthenticate(false);
    setUserNameRules(QStringLiteral("^[a-zA-Z0-9]*$"));
    // With false this also turns friend finding and contact adding off and in-network-only display
    // on, so it overrides what was set for the first two above.
    setEmailAsUserIdMode(false);
    if (m_roomsEnabled)
        setRoomsEnabled(false); // clears canCreateRoom with it
    // The limit was set to null above, so this counts as a change and emits the signal even when
    // the default was in force before.
    setMaxUploadSize(kDefaultUploadSize);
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
    m_2faEnabled = false;
    setUseDirectorySearch(false);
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

// Stores a new maximum, capped at the longest lifetime, and tells the caller whether to emit. The
// comparison uses the value as given: 600000 is stored as 518400, and 600000 sent again counts as
// a change again. The lock ends on return, so the caller emits without holding it.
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

// Applies a stored bootstrap over the present state; what the store does not name stays as it is.
// Returns false, with nothing applied, when there is no store, none of the five keys tested below,
// or only unusable pins.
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
    // Empty texts are skipped without being counted. One bad text beside a good one is only
    // dropped; two bad ones alone leave pins empty and unusable at 2, which refuses the store.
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
    // A stored default address wins over baseURL, and is passed on as the directory address as
    // well.
    if (!defaultBaseUrl.isEmpty()) {
        bool matched = false;
        const QString stripped = stripVersionPath(defaultBaseUrl, &matched);
        // The store keeps the short form, so the version is added in one place and does not go
        // stale.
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
    // Only the mode a configuration turned on is applied: off is what a device starts with.
    if (store->value(kStoreUsernameMode).toInt() == 1)
        setEmailAsUserIdMode(true);
    return true;
}

// Empty values are written too and replace older entries. sync hands the changes to the storage at
// once instead of at some later time.
void EnvironmentMgr::saveSettings(QSettings *store) const
{
    if (!store)
        return;
    store->setValue(kStoreBaseUrl, apiBaseUrl());
    store->setValue(kStoreCerts, m_certificateTexts);
    store->setValue(kStoreKeys, m_registrationKeyTexts);
    store->setValue(kStoreNetworkToken, networkToken());
    store->setValue(kStoreUsernameMode, emailAsUserIdMode() ? 1 : 0);
    store->sync();
}

// Moves the keys listed below that the source holds and returns whether there were any. A key with
// an empty value is removed from the source without overwriting what the target has, and still
// counts as moved.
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
        // Lists are read as lists, because toString on a list of several texts gives an empty
        // text.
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

// Checks a configuration document and then applies it; false means that nothing was changed. why
// may be null, and then the fault is written to a local.
bool EnvironmentMgr::parseBootstrap(const QJsonDocument &doc, BootstrapFault *why)
{
    BootstrapFault ignored = BootstrapFault::None;
    BootstrapFault &fault = why ? *why : ignored;
    fault = BootstrapFault::NotConfiguration; // until the document is applied
    // Everything is checked before anything is applied: a refused document leaves nothing behind.
    if (doc.isEmpty() || !doc.isObject())
        return false;
    const QJsonObject config = doc.object();
    if (config.isEmpty())
        return false;
    // The key's presence is enough, whatever its value.
    if (config.contains(kDocOpenIdConnect)) {
        qCDebug(lcApi,
            "ENVIRONMENT MANAGER: Bootstrap refused, single sign-on is not offered on-premises.");
        fault = BootstrapFault::SingleSignOn;
        return false;
    }

    // Absent and empty differ: without the key the present pins stay, while an empty list removes
    // them.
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
            // A value that is not a string reads as empty text and is skipped.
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
            // A key without its header is taken for the bare base64 body and is wrapped.
            regTexts.append(text.contains(kKeyHeader)
                    ? text
                    : kKeyHeader + QLatin1Char('\n') + text + QLatin1Char('\n') + kKeyFooter);
        }
    }

    const QString host = config.value(kDocServiceHost).toString();
    const QString hostBase = host.isEmpty() ? QString() : apiBaseForHost(host);
    // A document without a host is accepted here and leaves the address as it is;
    // bootstrapFileDocument is the one that insists on a host.
    if (!host.isEmpty() && hostBase.isEmpty()) {
        qCDebug(lcApi, "ENVIRONMENT MANAGER: Bootstrap refused, serviceHost is not a host name.");
        return false;
    }

    // Apply, in order.
    if (!m_configured.exchange(true))
        emit signalHasConfigurationChanged();
    // The user-id mode, the call permissions and the verification demands start from off, so that
    // nothing of an earlier state remains. The keys handled below then turn on what this document
    // asks for.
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
        // The count that setForceDeviceLockout falls back to when a later value is negative.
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
        // Keys gather across documents: the list handed on holds those of earlier documents as
        // well, oldest first and without repeats.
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
    fault = BootstrapFault::None;
    return true;
}

// Returns the JSON object of a configuration file, sealed or plain: when openBootstrapFile gives
// no text, the bytes themselves are parsed. The result is null when they hold no object. Unlike
// bootstrapFileDocument it neither names a fault nor looks at the keys.
QJsonDocument EnvironmentMgr::bootstrapDocument(
    const QByteArray &fileContents, const QString &passphrase)
{
    const QString text = openBootstrapFile(fileContents, passphrase);
    const QByteArray json = text.isEmpty() ? fileContents : text.toUtf8();
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return {};
    return doc;
}

// Parses the same way, but also checks for single sign-on and for a host, and writes the cause of
// a refusal to why. It applies nothing: the result still has to go through parseBootstrap.
QJsonDocument EnvironmentMgr::bootstrapFileDocument(
    const QByteArray &fileContents, const QString &passphrase, BootstrapFault *why)
{
    BootstrapFault ignored = BootstrapFault::None;
    BootstrapFault &fault = why ? *why : ignored;
    const QString opened = openBootstrapFile(fileContents, passphrase);
    QJsonParseError error {};
    const QJsonDocument doc
        = QJsonDocument::fromJson(opened.isEmpty() ? fileContents : opened.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        // Bytes that neither open nor look like text are taken for a sealed file with the wrong
        // passphrase. Readable text that is not a JSON object, or an opened file with such
        // content, is no configuration.
        fault = opened.isEmpty() && !isPlainText(fileContents) ? BootstrapFault::WrongPassphrase
                                                               : BootstrapFault::NotConfiguration;
        return {};
    }
    const QJsonObject config = doc.object();
    if (config.contains(kDocOpenIdConnect)) {
        fault = BootstrapFault::SingleSignOn;
        return {};
    }
    if (config.value(kDocServiceHost).toString().trimmed().isEmpty()) {
        fault = BootstrapFault::NoServer;
        return {};
    }
    fault = BootstrapFault::None;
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

// Makes the usable certificates the only authorities in the default TLS configuration. The list
// replaces the pins rather than adding to them; with none left, pinning ends and the initial
// default returns. parseBootstrap and loadSettings refuse a list of only bad certificates before
// they get here.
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
    // Starts from the default in force, so that its other TLS settings stay and only the list of
    // authorities is replaced.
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

// exchange stores the value and returns the old one in a single step, so when two threads set the
// same new value only one of them emits. The signal to emit is passed as a member function
// pointer.
void EnvironmentMgr::setFlag(std::atomic<bool> &flag, bool value, void (EnvironmentMgr::*changed)())
{
    if (flag.exchange(value) != value)
        emit(this->*changed)();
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
        // A negative value asks for the default count, which is 5 after a bootstrap document. 0 is
        // kept, and so is null, since it converts to 0.
        const QVariant taken = value.toInt() >= 0 ? value : m_defaultLockoutCount;
        // Null is compared separately, because a null variant can equal one that holds 0.
        if (taken == m_forceDeviceLockout && taken.isNull() == m_forceDeviceLockout.isNull())
            return;
        m_forceDeviceLockout = taken;
    }
    // Emitted after the lock is gone: a slot that reads forceDeviceLockout on this thread could
    // otherwise block on the same mutex.
    emit signalForceDeviceLockout();
}

// A call with false also narrows what the user may reach, even when the mode was off already.
// Switching it on leaves those three values alone, so they have to be granted by their own keys
// afterwards.
void EnvironmentMgr::setEmailAsUserIdMode(bool value)
{
    setFlag(m_emailAsUserIdMode, value, &EnvironmentMgr::signalEmailAsUserIdModeChanged);
    if (!value) {
        setOnlyShowInNetwork(true);
        setFriendFinder(false);
        setCanAddContact(false);
    }
}

QVariant EnvironmentMgr::maxUploadSize() const
{
    return uploadBytes(maxUploadSizeAsSent());
}

QVariant EnvironmentMgr::maxUploadSizeAsSent() const
{
    QMutexLocker lock(&m_valueMutex);
    return m_maxUploadSize;
}

void EnvironmentMgr::setMaxUploadSize(const QVariant &value)
{
    // Kept as sent and converted on every read, so a stored copy applied again stays the same.
    {
        QMutexLocker lock(&m_valueMutex);
        if (m_maxUploadSize == value && m_maxUploadSize.isNull() == value.isNull())
            return;
        m_maxUploadSize = value;
    }
    emit signalMaxUploadSizeChanged();
}

QVariant EnvironmentMgr::maxAutoDownloadSize() const
{
    QMutexLocker lock(&m_valueMutex);
    return m_maxAutoDownloadSize;
}

void EnvironmentMgr::setMaxAutoDownloadSize(const QVariant &value)
{
    {
        QMutexLocker lock(&m_valueMutex);
        if (m_maxAutoDownloadSize == value && m_maxAutoDownloadSize.isNull() == value.isNull())
            return;
        m_maxAutoDownloadSize = value;
    }
    emit signalMaxAutoDownloadSizeChanged();
}

QVariantList EnvironmentMgr::availableEnvelopeTTL() const
{
    QMutexLocker lock(&m_valueMutex);
    return m_availableEnvelopeTTL;
}

QVariantList EnvironmentMgr::availableEnvelopeBOR() const
{
    QMutexLocker lock(&m_valueMutex);
    return m_availableEnvelopeBOR;
}

void EnvironmentMgr::setVerificationMode(VerificationMode mode)
{
    if (m_verificationMode == mode)
        return;
    m_verificationMode = mode;
    emit verificationModeChanged();
}

void EnvironmentMgr::setRoomsEnabled(bool value)
{
    if (m_roomsEnabled.exchange(value) == value)
        return; // a permission sent alongside rooms that were already off stays
    emit onRoomsEnabledChanged();
    if (!value && m_canCreateRoom)
        setCanCreateRoom(false);
}

void EnvironmentMgr::setUseDirectorySearch(bool value)
{
    setFlag(m_directorySearchAllowed, value, &EnvironmentMgr::onUseDirectorySearchChanged);
}

// The opt-out is kept apart from the policy. While the policy forbids the search, changing the
// opt-out makes no difference to it, so no signal is sent.
void EnvironmentMgr::setDirectorySearchDisabled(bool disabled)
{
    if (m_directorySearchOptOut.exchange(disabled) != disabled && m_directorySearchAllowed)
        emit onUseDirectorySearchChanged();
}

bool EnvironmentMgr::isFileTypeBlacklisted(const QString &fileType) const
{
    // Whole entries only: a substring test would let "exe" or "E" decide on "EXE".
    const QString wanted = fileType.trimmed();
    if (wanted.isEmpty())
        return false;
    const QStringList entries = filesBlackList().split(QLatin1Char(','));
    for (const QString &entry : entries) {
        if (entry.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// A maximum below 1 means no limit and lets every value pass, 0 and negative ones included. With a
// maximum of 3600 only 1 to 3600 pass, so 0 is refused.
bool EnvironmentMgr::limitAllows(int maximum, int value)
{
    return maximum < 1 || (value >= 1 && value <= maximum);
}

// Whatever is refused becomes the maximum, also from below: with 3600 both 0 and 7200 end as 3600.
int EnvironmentMgr::limitClamp(int maximum, int value)
{
    return limitAllows(maximum, value) ? value : maximum;
}

bool EnvironmentMgr::isTTLAllowed(int ttl) const
{
    return limitAllows(maxMessageTTL().toInt(), ttl);
}

int EnvironmentMgr::clampTTL(int ttl) const
{
    return limitClamp(maxMessageTTL().toInt(), ttl);
}

bool EnvironmentMgr::isBORAllowed(int bor) const
{
    return limitAllows(maxMessageBOR().toInt(), bor);
}

// As 0 stands for off, a maximum also rules out switching burn-on-read off: under 60, clampBOR(0)
// gives 60.
int EnvironmentMgr::clampBOR(int bor) const
{
    return limitClamp(maxMessageBOR().toInt(), bor);
}

// Names the largest whole unit and drops the rest: 90000 seconds are 1 Day, 7200 are 2 Hours, 150
// are 2 Minutes. -1 and 0 are not times but the states disabled and off.
QString EnvironmentMgr::getRemainingStringFromTTL(int ttl) const
{
    if (ttl == -1)
        return QStringLiteral("Disabled");
    if (ttl == 0)
        return QStringLiteral("Off");
    const auto counted = [](int n, const char *unit) {
        return QString::number(n) + QLatin1Char(' ') + QLatin1String(unit)
            + (n > 1 ? QStringLiteral("s") : QString());
    };
    if (ttl >= 86400)
        return counted(ttl / 86400, "Day");
    if (ttl >= 3600)
        return counted(ttl / 3600, "Hour");
    if (ttl >= 60)
        return counted(ttl / 60, "Minute");
    return QString::number(ttl) + QStringLiteral(" Seconds");
}

// Cuts the same way into a number and a letter: 5400 becomes 1H and 90 becomes 1M. Seconds are
// tested before minutes, so the last return is for 60 to 3599.
QString EnvironmentMgr::getShortStringFromTTL(int ttl) const
{
    if (ttl == -1)
        return QStringLiteral("na");
    if (ttl == 0)
        return QStringLiteral("Off");
    if (ttl >= 86400)
        return QString::number(ttl / 86400) + QLatin1Char('D');
    if (ttl >= 3600)
        return QString::number(ttl / 3600) + QLatin1Char('H');
    if (ttl < 60)
        return QString::number(ttl) + QLatin1Char('S');
    return QString::number(ttl / 60) + QLatin1Char('M');
}

// Text that is not a JSON object parses to an empty object, which applyUserSettings refuses, so
// bad input changes nothing and gives false.
bool EnvironmentMgr::parseUserSettingsJson(const QString &text, bool persist)
{
    if (text.isEmpty())
        return false;
    return applyUserSettings(QJsonDocument::fromJson(text.toUtf8()).object(), persist);
}

// From another thread the work is queued, and true means only that it was handed over: the stamp
// check may still refuse the document later. The queued call holds its own copy of the settings
// and is dropped if the manager is destroyed first.
bool EnvironmentMgr::applyUserSettings(const QJsonObject &settings, bool persist)
{
    if (settings.isEmpty())
        return false;
    if (QThread::currentThread() != thread()) {
        // The properties are bound by the screens on the manager's thread: apply there.
        QMetaObject::invokeMethod(
            this, [this, settings, persist] { applyUserSettingsHere(settings, persist); },
            Qt::QueuedConnection);
        return true;
    }
    return applyUserSettingsHere(settings, persist);
}

// Must run on the manager's thread. Applies only keys that are present, so a partial document
// leaves the other properties alone, and ends by refreshing the serialized copy.
bool EnvironmentMgr::applyUserSettingsHere(const QJsonObject &settings, bool persist)
{
    if (settings.isEmpty())
        return false;
    const quint32 stamp = quint32(jsonInteger(settings.value(kUsPermmod)));
    const quint32 last = m_userSettingsStamp;
    // After a last stamp of 20, 19 is refused, while 20 is applied again and 21 is newer. A
    // document without permmod has stamp 0 and passes only while the last one is 0.
    if (last != 0 && stamp < last) {
        qCDebug(lcApi).nospace()
            << "ENVIRONMENT MANAGER: Ignoring User Settings Update, same/older than last update."
            << " (Last: " << last << " >= Update: " << stamp << ")";
        return false;
    }
    // Keys and stamp only: values of a server document stay out of the log.
    qCDebug(lcApi).noquote().nospace()
        << "ENVIRONMENT MANAGER: Applying User Settings Update, stamp " << stamp << ", keys "
        << settings.keys().join(QLatin1Char(','));

    const auto has = [&settings](const QString &key) { return settings.contains(key); };
    const auto flag = [&settings](const QString &key) { return jsonFlag(settings.value(key)); };

    if (has(kUsCalling)) {
        // A value that is no object becomes an empty one, and then no call permission changes.
        const QJsonObject calling = settings.value(kUsCalling).toObject();
        // Pairs each key with its setter, so a further permission needs only a row here and an
        // entry in serializeUserSettings.
        const struct
        {
            const QString &key;
            void (EnvironmentMgr::*set)(bool);
        } calls[] = {
            { kUsCanStart11Call, &EnvironmentMgr::setCanStart11Call },
            { kUsCanStartGroupCall, &EnvironmentMgr::setCanStartGroupCall },
            { kUsCanStartRoomCall, &EnvironmentMgr::setCanStartRoomCall },
            { kUsCanAddtoCall, &EnvironmentMgr::setCanAddtoCall },
            { kUsCanStartScreenShare, &EnvironmentMgr::setCanStartScreenShare },
            { kUsCanVideoCall, &EnvironmentMgr::setCanVideoCall },
        };
        for (const auto &call : calls) {
            if (calling.contains(call.key))
                (this->*call.set)(jsonFlag(calling.value(call.key)));
        }
    }
    if (has(kUsForceDeviceLockout))
        setForceDeviceLockout(settings.value(kUsForceDeviceLockout).toVariant());
    if (has(kUsMaxTtl))
        setMaxMessageTTL(settings.value(kUsMaxTtl).toVariant());
    if (has(kUsMaxBor))
        setMaxMessageBOR(settings.value(kUsMaxBor).toVariant());
    if (has(kUsCanChangePassword))
        setCanChangePassword(flag(kUsCanChangePassword));
    if (has(kUsAlwaysReauthenticate))
        setAlwaysReauthenticate(flag(kUsAlwaysReauthenticate));
    if (has(kUsCanAddContact))
        setCanAddContact(flag(kUsCanAddContact));
    if (has(kUsCanCreateRoom))
        setCanCreateRoom(flag(kUsCanCreateRoom));
    // Comes after canCreateRoom: turning rooms off clears that permission, so a document that
    // sends canCreateRoom true and roomsEnabled false ends without it if rooms were on.
    if (has(kUsRoomsEnabled))
        setRoomsEnabled(flag(kUsRoomsEnabled));
    if (has(kUsFriendFinder))
        setFriendFinder(flag(kUsFriendFinder));
    if (has(kUsMaxAutoDownloadSize))
        setMaxAutoDownloadSize(settings.value(kUsMaxAutoDownloadSize).toVariant());
    if (has(kUsMaxUploadSize))
        setMaxUploadSize(settings.value(kUsMaxUploadSize).toVariant());
    if (has(kUsCanResetPassword))
        setCanResetPassword(flag(kUsCanResetPassword));
    if (has(kUsCanLeaveNetwork))
        setCanLeaveNetwork(flag(kUsCanLeaveNetwork));
    if (has(kUsRequireTransitiveTrust))
        setRequireTransitiveTrust(flag(kUsRequireTransitiveTrust));
    if (has(kUsUserNameRules))
        setUserNameRules(settings.value(kUsUserNameRules).toString());
    if (has(kUsOnlyShowInNetwork))
        setOnlyShowInNetwork(flag(kUsOnlyShowInNetwork));
    if (has(kUsVerificationMode))
        setVerificationMode(
            VerificationMode(int(jsonInteger(settings.value(kUsVerificationMode)))));
    // Set directly rather than through set2FAEnabled, since persistUserSettings below handles the
    // whole document once.
    if (has(kUsEnabled2fa))
        m_2faEnabled = flag(kUsEnabled2fa);
    if (has(kUsActive2fa))
        m_2faActive = flag(kUsActive2fa);
    if (has(kUsUseDirectorySearch))
        setUseDirectorySearch(flag(kUsUseDirectorySearch));
    if (has(kUsLegacyDownload))
        setLegacyDownload(flag(kUsLegacyDownload));

    // Recorded before persistUserSettings, which writes the stamp into the serialized document.
    m_userSettingsStamp = stamp;
    persistUserSettings(persist);
    return true;
}

void EnvironmentMgr::serializeUserSettings()
{
    const auto integer
        = [](const QVariant &value) { return QJsonValue(value.isNull() ? 0 : value.toLongLong()); };
    QJsonObject object;
    // Kept so that a stored document, applied again, brings its stamp back and older updates are
    // refused.
    object.insert(kUsPermmod, qint64(m_userSettingsStamp));
    object.insert(kUsFriendFinder, bool(m_storedFriendFinder));
    object.insert(kUsForceDeviceLockout, integer(forceDeviceLockout()));
    // No limit is kept as null: a 0 read back at the next start would turn every picture into a
    // plain file that is never downloaded by itself.
    const QVariant autoDownload = maxAutoDownloadSize();
    object.insert(kUsMaxAutoDownloadSize,
        autoDownload.isNull() ? QJsonValue(QJsonValue::Null) : integer(autoDownload));
    // The size as sent, not as converted: 25000000 stored as 26214400 would be scaled again when
    // read and become 27487790.
    object.insert(kUsMaxUploadSize, integer(maxUploadSizeAsSent()));
    object.insert(kUsAvailableEnvelopeTtl, QJsonArray::fromVariantList(availableEnvelopeTTL()));
    object.insert(kUsDestructOnRead, QJsonArray::fromVariantList(availableEnvelopeBOR()));
    object.insert(kUsCanChangePassword, bool(m_canChangePassword));
    object.insert(kUsCanResetPassword, bool(m_canResetPassword));
    object.insert(kUsCanLeaveNetwork, bool(m_canLeaveNetwork));
    object.insert(kUsAlwaysReauthenticate, bool(m_alwaysReauthenticate));
    object.insert(kUsUserNameRules, userNameRules());
    object.insert(kUsCanAddContact, bool(m_canAddContact));
    object.insert(kUsOnlyShowInNetwork, bool(m_onlyShowInNetwork));
    object.insert(kUsCanCreateRoom, bool(m_canCreateRoom));
    object.insert(kUsRoomsEnabled, bool(m_roomsEnabled));
    object.insert(kUsVerificationMode, int(m_verificationMode));
    object.insert(kUsEnabled2fa, bool(m_2faEnabled));
    object.insert(kUsActive2fa, bool(m_2faActive));
    object.insert(kUsUseDirectorySearch, bool(m_directorySearchAllowed));
    object.insert(kUsLegacyDownload, bool(m_legacyDownload));
    object.insert(kUsCalling,
        QJsonObject {
            { kUsCanStart11Call, bool(m_canStart11Call) },
            { kUsCanStartGroupCall, bool(m_canStartGroupCall) },
            { kUsCanStartRoomCall, bool(m_canStartRoomCall) },
            { kUsCanAddtoCall, bool(m_canAddtoCall) },
            { kUsCanStartScreenShare, bool(m_canStartScreenShare) },
            { kUsCanVideoCall, bool(m_canVideoCall) },
        });
    m_settingsObject = object;
}

// The serialized copy is refreshed in any case; persist only decides whether it also goes to the
// account.
void EnvironmentMgr::persistUserSettings(bool persist)
{
    serializeUserSettings();
    if (persist)
        storeUserSettings();
}

// Stores what serializeUserSettings built last, so that has to run first.
void EnvironmentMgr::storeUserSettings()
{
    TovraModelHost *host = TovraModelHost::current();
    TovraCore::TovraAccount *account = host ? host->account() : nullptr;
    if (!account)
        return; // no session: applied, nothing to store
    // The account's fields change under the database mutex.
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    account->envJson = QJsonDocument(m_settingsObject).toJson(QJsonDocument::Indented);
    // Set before save; a mark that is still there afterwards is taken as a failed save.
    account->dirty = true;
    account->save();
    if (account->dirty)
        qCDebug(lcApi, "ENVIRONMENT MANAGER: User settings not stored.");
}

// The flag is exchanged first, so it changes even when persist is false or there is no account;
// these only decide about the storing. An unchanged value stores nothing. Unlike the setters that
// go through setFlag it emits no signal.
void EnvironmentMgr::set2FAEnabled(bool value, bool persist)
{
    if (m_2faEnabled.exchange(value) != value && persist && hasAccount()) {
        serializeUserSettings();
        storeUserSettings();
    }
}

void EnvironmentMgr::set2FAActive(bool value, bool persist)
{
    if (m_2faActive.exchange(value) != value && persist && hasAccount()) {
        serializeUserSettings();
        storeUserSettings();
    }
}

bool EnvironmentMgr::hasAccount()
{
    TovraModelHost *host = TovraModelHost::current();
    return host && host->account();
}
