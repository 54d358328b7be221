// The server's profiles and directory, and the session bytes the directory search travels in.

#include "platform/tovracore/TovraCoreInternal.h"
#include "platform/tovracore/TovraCoreRequestsInternal.h"
#include "support/tovracore/TovraTestServer.h"

#include <algorithm>

namespace tovratest {

using namespace tvc;

namespace {

constexpr int kApiNotValidUser = 2;
constexpr int kApiCacheOk = 20;

// Trimming drops the joining space when one half is missing: "" and "Lee" give "Lee", and two
// empty names give an empty text.
QString fullNameOf(const UserProfile &profile)
{
    return (profile.firstName + QLatin1Char(' ') + profile.lastName).trimmed();
}

} // namespace

// Replaces the whole profile, stamp included, without checking that an account of that name
// exists; handleProfile and searchDirectory show it only for names that have one.
void TovraTestServer::setProfile(const QString &userName, const UserProfile &profile)
{
    m_profiles.insert(normalisedName(userName), profile);
}

// A user without a stored profile reads as a default one: empty names and picture, stamp 0.
UserProfile TovraTestServer::profile(const QString &userName) const
{
    return m_profiles.value(normalisedName(userName));
}

QByteArray TovraTestServer::handleProfile(
    const QString &appId, const QString &requestText, const QByteArray &blob, qint64 now)
{
    QJsonObject request;
    const QString askerName = accountNameOfApp(appId);
    if (askerName.isEmpty() || !openRequest(appId, requestText, &request))
        return QByteArray();
    const QString op = request.value(QStringLiteral("op")).toString();
    QJsonObject reply { { QStringLiteral("api"), 0 } };
    if (op == QLatin1String("getUserProfile")) {
        const QString user = normalisedName(request.value(QStringLiteral("user")).toString());
        if (!m_accounts.contains(user)) {
            reply.insert(QStringLiteral("api"), kApiNotValidUser);
            return sealReply(appId, reply);
        }
        const UserProfile p = m_profiles.value(user);
        // JSON numbers are doubles, which hold stamps in seconds exactly. A missing "modified"
        // reads as 0, so a user whose profile was never set (stamp 0) gets the cache code, while a
        // stored stamp of 1000 gets the full profile.
        if (qint64(request.value(QStringLiteral("modified")).toDouble()) == p.modified) {
            reply.insert(QStringLiteral("api"), kApiCacheOk);
            return sealReply(appId, reply);
        }
        QJsonObject fields { { QStringLiteral("modified"), double(p.modified) } };
        if (!p.firstName.isEmpty())
            fields.insert(QStringLiteral("first_name"), p.firstName);
        if (!p.lastName.isEmpty())
            fields.insert(QStringLiteral("last_name"), p.lastName);
        if (!p.networkId.isEmpty())
            fields.insert(QStringLiteral("network_id"), p.networkId);
        if (!p.picture.isEmpty())
            fields.insert(QStringLiteral("profile_image"), b64(p.picture));
        reply.insert(QStringLiteral("profile"), fields);
        return sealReply(appId, reply);
    }
    if (op != QLatin1String("setUserProfile"))
        return QByteArray();
    UserProfile &own = m_profiles[askerName];
    // A reset counts only without a blob; a request that carries both is handled as a new picture.
    if (request.value(QStringLiteral("reset_image")).toBool() && blob.isEmpty()) {
        own.picture.clear();
    } else {
        // The hash covers the sealed bytes as they travelled, not the picture inside. Both checks
        // come before the assignment, so a refused upload leaves the old picture and stamp as they
        // were.
        const QByteArray picture = openBytes(appId, blob);
        if (picture.isEmpty()
            || request.value(QStringLiteral("blob_hash")).toString() != hexOf(sha256(blob)))
            return QByteArray();
        own.picture = picture;
    }
    own.modified = now;
    return sealReply(appId, reply);
}

QJsonArray TovraTestServer::searchDirectory(const QString &appId, const QString &term) const
{
    QJsonArray entries;
    const QString wanted = term.trimmed();
    const QString asker = accountNameOfApp(appId);
    if (asker.isEmpty() || wanted.isEmpty())
        return entries;
    const QString askerNetwork = m_profiles.value(asker).networkId;
    // QHash gives its keys in no fixed order; sorting makes the answer the same on each run.
    QStringList names = m_accounts.keys();
    std::sort(names.begin(), names.end());
    for (const QString &name : qAsConst(names)) {
        const UserProfile p = m_profiles.value(name);
        const QString full = fullNameOf(p);
        // The asker is not left out: a term matching its own name returns its entry too.
        if (!name.contains(wanted, Qt::CaseInsensitive)
            && !full.contains(wanted, Qt::CaseInsensitive))
            continue;
        QJsonObject entry { { QStringLiteral("username"), name }, { QStringLiteral("uname"), name },
            { QStringLiteral("full_name"), full } };
        if (!p.networkId.isEmpty())
            entry.insert(QStringLiteral("networks"), QJsonArray { p.networkId });
        // The field is left out, not set to false, for users outside the asker's network, and an
        // asker without a network sees it on nobody.
        if (!askerNetwork.isEmpty() && p.networkId == askerNetwork)
            entry.insert(QStringLiteral("in_network"), true);
        entries.append(entry);
    }
    return entries;
}

// Searches the devices of all accounts, since the app id is no key of m_accounts. The request
// handlers take the empty result as a refusal.
QString TovraTestServer::accountNameOfApp(const QString &appId) const
{
    for (auto it = m_accounts.cbegin(); it != m_accounts.cend(); ++it) {
        for (const DevicePublic &device : it->devices) {
            if (device.appId == appId)
                return it.key();
        }
    }
    return QString();
}

// The flag given with the app id marks the direction: false here for bytes towards the device,
// true in openBytes for bytes coming from it. Both sides must use the same flag for the bytes to
// open.
QByteArray TovraTestServer::sealBytes(const QString &appId, const QByteArray &plain) const
{
    const QByteArray key = m_sessionKeys.value(appId);
    return key.isEmpty() ? QByteArray() : cipherWithKey(plain, key, tovraBytesAad(appId, false));
}

QByteArray TovraTestServer::openBytes(const QString &appId, const QByteArray &cipher) const
{
    const QByteArray key = m_sessionKeys.value(appId);
    return key.isEmpty() ? QByteArray() : decipherWithKey(cipher, key, tovraBytesAad(appId, true));
}

} // namespace tovratest
