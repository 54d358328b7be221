/*
 * Holds the server and directory base URLs in one locked table and derives the full endpoint URLs
 * from them. The setters store a base and rebuild the dependent texts under a single write lock,
 * so the cached URLs match the bases once a setter returns. Readers take the read lock and copy a
 * value out. A configured base wins over its default whenever it is not empty, and before the
 * first setter or initApiPathTable call the endpoint URLs read as empty.
 */
#include "core/runtime/TovraEndpoints.h"

#include <QReadLocker>
#include <QReadWriteLock>
#include <QWriteLocker>

#include <array>

namespace {

// The position is the enum value: DoLogin is 4 and kPaths[4] is "/doLogin.php". A path added,
// removed or moved here needs the same change in TovraEndpoint, and kEndpointCount must match; a
// missing entry would leave a null pointer at the end.
const std::array<const char *, kEndpointCount> kPaths = { {
    "/newMessageCheck.php",
    "/postMessage.php",
    "/getUserInfo.php",
    "/downloadMessage.php",
    "/doLogin.php",
    "/getQRCode.php",
    "/confirmTwoFactor.php",
    "/registerBotUserCheck.php",
    "/registerBotUser.php",
    "/registerUserCheck.php",
    "/registerUser.php",
    "/setUserProperty.php",
    "/getSelfInfo.php",
    "/doSuspend.php",
    "/linkExternalID.php",
    "/verifyUserRegistrationCode.php",
    "/getContacts.php",
    "/setContacts.php",
    "/getXUsers.php",
    "/rotateKey.php",
    "/setUserSig.php",
    "/doKill.php",
    "/doChangePw.php",
    "/doKillx.php",
    "/getEDirectory.php",
    "/setGroupBackup.php",
    "/getGroupBackup.php",
    "/setUserProfile.php",
    "/getUserProfile.php",
    "/provisionUser.php",
    "/getNetworkInfo.php",
    "/getNetworkInvites.php",
    "/joinNetwork.php",
    "/refuseNetwork.php",
    "/inviteUsers.php",
    "/setVerificationData.php",
    "/getVerificationData.php",
    "/initCall.php",
    "/pushBug.php",
    "/migrate_117.php",
    "/getOpenIdConnectInfo.php",
    "/provisionSSOUser.php",
    "/createAccount.php",
    "/resetAccount.php",
    "/getSalt.php",
    "/accountAuth.php",
    "/legacyMigration.php",
    "/addDevice.php",
    "/pushNewDevice.php",
    "/getUserStatus.php",
} };

const QLatin1String kDirectorySearchPath("/directory/search");

struct Table
{
    // Guards every text below. It is not recursive, so the helpers ending in Locked leave locking
    // to their caller instead of taking it again.
    QReadWriteLock lock;
    QString configuredApi;
    QString defaultApi;
    QString configuredDirectory;
    QString defaultDirectory;
    QStringList urls;
    QString directorySearch;
};

Table &table()
{
    static Table t;
    return t;
}

// Callers hold the write lock.
QString apiBaseLocked(const Table &t)
{
    return t.configuredApi.isEmpty() ? t.defaultApi : t.configuredApi;
}

// Needs the lock held in either mode; directoryBaseUrl calls it with the read lock only.
QString directoryBaseLocked(const Table &t)
{
    return t.configuredDirectory.isEmpty() ? t.defaultDirectory : t.configuredDirectory;
}

void rebuildUrlsLocked(Table &t)
{
    const QString base = apiBaseLocked(t);
    QStringList urls;
    urls.reserve(kEndpointCount);
    // Plain concatenation: the paths begin with a slash, so a base that ends in one would give
    // two.
    for (const char *path : kPaths)
        urls << base + QLatin1String(path);
    t.urls = urls;
}

void rebuildDirectorySearchLocked(Table &t)
{
    t.directorySearch = directoryBaseLocked(t) + kDirectorySearchPath;
}

int indexOf(TovraEndpoint endpoint)
{
    const int i = static_cast<int>(endpoint);
    // A cast can produce a value outside the enum; -1 lets endpointPath and endpointUrl answer
    // with an empty string. With 50 endpoints, 49 is the last accepted value.
    return i >= 0 && i < kEndpointCount ? i : -1;
}

} // namespace

QString endpointPath(TovraEndpoint endpoint)
{
    const int i = indexOf(endpoint);
    return i < 0 ? QString() : QLatin1String(kPaths[i]);
}

QString endpointUrl(TovraEndpoint endpoint)
{
    const int i = indexOf(endpoint);
    Table &t = table();
    QReadLocker locker(&t.lock);
    // The size check also covers the time before the first build, when urls is empty and even
    // index 0 is out of range.
    return i < 0 || i >= t.urls.size() ? QString() : t.urls.at(i);
}

QStringList endpointUrls()
{
    Table &t = table();
    QReadLocker locker(&t.lock);
    if (t.urls.isEmpty()) {
        // Not built yet: the table exists from start-up with empty texts.
        QStringList empty;
        // The list has 50 entries either way, so a caller can index it by endpoint even now.
        for (int i = 0; i < kEndpointCount; ++i)
            empty << QString();
        return empty;
    }
    return t.urls;
}

void initApiPathTable()
{
    Table &t = table();
    QWriteLocker locker(&t.lock);
    rebuildUrlsLocked(t);
}

QString apiBaseUrl()
{
    Table &t = table();
    QReadLocker locker(&t.lock);
    return apiBaseLocked(t);
}

QString apiUrl(const QString &path)
{
    return apiBaseUrl() + path;
}

QString directoryBaseUrl()
{
    Table &t = table();
    QReadLocker locker(&t.lock);
    return directoryBaseLocked(t);
}

QString directoryServiceUrl(const QString &path)
{
    return directoryBaseUrl() + path;
}

QString directorySearchUrl()
{
    Table &t = table();
    QReadLocker locker(&t.lock);
    return t.directorySearch;
}

QString configuredApiBaseUrl()
{
    Table &t = table();
    QReadLocker locker(&t.lock);
    return t.configuredApi;
}

QString defaultApiBaseUrl()
{
    Table &t = table();
    QReadLocker locker(&t.lock);
    return t.defaultApi;
}

QString configuredDirectoryBaseUrl()
{
    Table &t = table();
    QReadLocker locker(&t.lock);
    return t.configuredDirectory;
}

QString defaultDirectoryBaseUrl()
{
    Table &t = table();
    QReadLocker locker(&t.lock);
    return t.defaultDirectory;
}

void setDefaultBaseUrls(const QString &apiBase, const QString &directoryBase)
{
    Table &t = table();
    QWriteLocker locker(&t.lock);
    t.defaultApi = apiBase;
    t.defaultDirectory = directoryBase;
    rebuildUrlsLocked(t);
    rebuildDirectorySearchLocked(t);
}

void setConfiguredApiBaseUrl(const QString &apiBase)
{
    Table &t = table();
    QWriteLocker locker(&t.lock);
    t.configuredApi = apiBase;
    rebuildUrlsLocked(t);
    rebuildDirectorySearchLocked(t);
}

void setConfiguredDirectoryBaseUrl(const QString &directoryBase)
{
    Table &t = table();
    QWriteLocker locker(&t.lock);
    t.configuredDirectory = directoryBase;
    rebuildDirectorySearchLocked(t);
}
