// The server's contact lookups, two-factor QR codes and call set-up.

#include "platform/tovracore/TovraCoreInternal.h"
#include "support/tovracore/TovraTestServer.h"

#include <QJsonArray>

namespace tovratest {

using namespace tvc;

namespace {

// Goes out inside a sealed reply, so the client can tell an unknown name from a refused request,
// which gets empty bytes.
constexpr int kApiNotValidUser = 2;

} // namespace

void TovraTestServer::addContactAddress(const QString &userName, const QString &address)
{
    m_contactAddresses.insert(address.trimmed().toLower(), normalisedName(userName));
}

// The reply is not used up by a request: it answers each later one for op until an empty object
// removes it.
void TovraTestServer::setReplyOverride(const QString &op, const QJsonObject &reply)
{
    if (reply.isEmpty())
        m_replyOverrides.remove(op);
    else
        m_replyOverrides.insert(op, reply);
}

// The secret is the first 32 hex digits of the SHA-256 of the normalised name, so a test can work
// out the expected text itself and all devices of an account get the same one.
QString TovraTestServer::qrCodeText(const QString &userName)
{
    return QStringLiteral("otpauth://totp/Tovra:%1?secret=%2")
        .arg(normalisedName(userName), hexOf(sha256(normalisedName(userName).toUtf8())).left(32));
}

QByteArray TovraTestServer::handleContactLookup(const QString &appId, const QString &requestText)
{
    QJsonObject request;
    const QString asker = accountNameOfApp(appId);
    if (asker.isEmpty() || !openRequest(appId, requestText, &request))
        return QByteArray();
    const QString op = request.value(QStringLiteral("op")).toString();
    if (op != QLatin1String("contactScan") && op != QLatin1String("contactQuery"))
        return QByteArray();
    const QString tag = request.value(QStringLiteral("tag")).toString();
    if (m_replyOverrides.contains(op)) {
        // A copy, so the asker's tag goes into this answer only and the stored override can serve
        // the next request with its own tag.
        QJsonObject reply = m_replyOverrides.value(op);
        if (!reply.contains(QStringLiteral("tag")))
            reply.insert(QStringLiteral("tag"), tag);
        return sealReply(appId, reply);
    }
    const QString askerNetwork = m_profiles.value(asker).networkId;
    QStringList found;
    for (const QJsonValue &entry : request.value(QStringLiteral("entries")).toArray()) {
        QJsonArray addresses = entry.toObject().value(QStringLiteral("emails")).toArray();
        for (const QJsonValue &phone : entry.toObject().value(QStringLiteral("phones")).toArray())
            addresses.append(phone);
        for (const QJsonValue &address : addresses) {
            const QString key = address.toString().trimmed().toLower();
            if (key.isEmpty())
                continue;
            // A user name wins over a registered address of the same spelling.
            const QString user = m_accounts.contains(key) ? key : m_contactAddresses.value(key);
            // A user matched by both e-mail and phone is listed once, at the place of the first
            // match; the asker's own addresses give no result.
            if (!user.isEmpty() && user != asker && !found.contains(user))
                found.append(user);
        }
    }
    QJsonArray users;
    for (const QString &user : found) {
        const QString network = m_profiles.value(user).networkId;
        // Two users without a network both have an empty id, so the emptiness check keeps them
        // from counting as colleagues.
        users.append(QJsonObject { { QStringLiteral("id"), user },
            { QStringLiteral("key"), b64(m_accounts.value(user).signingKey) },
            { QStringLiteral("in_network"), !network.isEmpty() && network == askerNetwork } });
    }
    return sealReply(appId,
        { { QStringLiteral("api"), 0 }, { QStringLiteral("tag"), tag },
            { QStringLiteral("users"), users } });
}

QByteArray TovraTestServer::handleQRCode(const QString &appId, const QString &requestText)
{
    QJsonObject request;
    const QString asker = accountNameOfApp(appId);
    // The order matters: openRequest fills the request that the op check then reads.
    if (asker.isEmpty() || !openRequest(appId, requestText, &request)
        || request.value(QStringLiteral("op")).toString() != QLatin1String("header"))
        return QByteArray();
    if (m_replyOverrides.contains(QStringLiteral("header")))
        return sealReply(appId, m_replyOverrides.value(QStringLiteral("header")));
    return sealReply(appId,
        { { QStringLiteral("api"), 0 },
            { QStringLiteral("codes"), QJsonArray { qrCodeText(asker) } } });
}

QByteArray TovraTestServer::handleInitCall(const QString &appId, const QString &requestText)
{
    QJsonObject request;
    const QString asker = accountNameOfApp(appId);
    if (asker.isEmpty() || !openRequest(appId, requestText, &request)
        || request.value(QStringLiteral("op")).toString() != QLatin1String("initCall"))
        return QByteArray();
    if (m_replyOverrides.contains(QStringLiteral("initCall")))
        return sealReply(appId, m_replyOverrides.value(QStringLiteral("initCall")));
    const QJsonArray users = request.value(QStringLiteral("users")).toArray();
    // One unknown name refuses the whole call before any event exists; an empty list passes and
    // still gets a meeting.
    for (const QJsonValue &user : users) {
        if (!m_accounts.contains(normalisedName(user.toString())))
            return sealReply(appId, { { QStringLiteral("api"), kApiNotValidUser } });
    }
    // 16 random bytes give a 32-digit hex id. The room hook runs before the reply is sealed, so
    // the relay can know the event before the client learns the address.
    const QString event = hexOf(randomBytes(16));
    const QString room
        = m_callRoom ? m_callRoom(event) : QStringLiteral("https://meet.invalid/room/") + event;
    return sealReply(appId,
        { { QStringLiteral("api"), 0 },
            { QStringLiteral("state"),
                QJsonObject { { QStringLiteral("eventId"), event },
                    { QStringLiteral("roomURI"), room } } } });
}

} // namespace tovratest
