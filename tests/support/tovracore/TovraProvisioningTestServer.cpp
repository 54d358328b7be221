/*
 * Plays the server's part in making accounts and devices without a password: a company address
 * goes through e-mail, code and network name, and account and device payloads are accepted
 * separately. Each request after the first step names a transaction id, which issueTransaction()
 * hands out and m_transactions ties to a normalised user name; the server takes the user from
 * there. A confirmed code is noted per transaction in m_provisioning, where the network step looks
 * for it. createAccount() and resetAccount() share registerUser(), which like addDevice() lets
 * readDevice() judge the device.
 */
#include "support/tovracore/TovraProvisioningTestServer.h"

#include "platform/tovracore/TovraCoreInternal.h"

#include <QJsonArray>
#include <QRandomGenerator>

namespace tovratest {

namespace {

// Addresses of free mail services are no business domains.
const QStringList kFreeMailDomains = { QStringLiteral("gmail.com"), QStringLiteral("yahoo.com"),
    QStringLiteral("hotmail.com"), QStringLiteral("outlook.com") };

QJsonObject reply(int code, const QJsonObject &fields = {})
{
    return { { QStringLiteral("api"), code }, { QStringLiteral("fields"), fields } };
}

// Takes the id as text or as a JSON number. 0 stands for a missing or unreadable id; issued ids
// count up from 7000000001, so the two do not meet.
qint64 transactionOf(const QJsonValue &value)
{
    qint64 id = 0;
    if (value.isString())
        return value.toString().toLongLong();
    return tvc::jsonInt64(value, &id) ? id : 0;
}

} // namespace

qint64 TovraProvisioningTestServer::issueTransaction(const QString &userName)
{
    const qint64 id = m_nextTransaction++;
    m_transactions.insert(id, tvc::normalisedName(userName));
    return id;
}

QString TovraProvisioningTestServer::transactionUser(qint64 transactionId) const
{
    return m_transactions.value(transactionId);
}

QJsonObject TovraProvisioningTestServer::provisionStep(
    const QJsonObject &request, const QByteArray &blob)
{
    const QJsonValue hash = request.value(QStringLiteral("blob_hash"));
    // Either one alone brings on the check: a blob without a digest is refused, since a missing
    // hash reads as empty text.
    if (!blob.isEmpty() || !hash.isUndefined()) {
        if (hash.toString() != tvc::hexOf(tvc::sha256(blob)))
            return reply(InvalidResult);
        m_lastBlob = blob;
    }
    const QJsonObject step = request.value(QStringLiteral("provision")).toObject();
    const qint64 transaction = transactionOf(step.value(QStringLiteral("transaction_id")));
    if (transaction == 0) {
        const QString email = step.value(QStringLiteral("email")).toString().trimmed().toLower();
        const int at = email.indexOf(QLatin1Char('@'));
        // Refuses a missing @ (-1), nothing before it (0) and nothing after it: "box@" has size 4
        // and at 3.
        if (at <= 0 || at == email.size() - 1)
            return reply(InvalidResult);
        if (kFreeMailDomains.contains(email.mid(at + 1)))
            return reply(InvalidEmailDomain);
        if (m_taken.contains(email) || m_users.contains(email))
            return reply(EmailExists);
        // Six digits, as the upper bound is exclusive. The code is kept by address, so a repeated
        // first step replaces it for earlier transactions of that address too.
        m_codes.insert(
            email, QString::number(QRandomGenerator::global()->bounded(100000, 1000000)));
        return reply(Ok,
            { { QStringLiteral("next_step"), 2 },
                { QStringLiteral("transaction_id"), double(issueTransaction(email)) } });
    }
    const QString email = m_transactions.value(transaction);
    if (email.isEmpty())
        return reply(InvalidResult);
    if (step.contains(QStringLiteral("code"))) {
        // The empty test comes first because a used or unsent code reads as empty text, which an
        // empty "code" field would otherwise match.
        if (m_codes.value(email).isEmpty()
            || step.value(QStringLiteral("code")).toString() != m_codes.value(email))
            return reply(WrongCode);
        m_codes.remove(email); // one use
        m_provisioning.insert(transaction, email);
        return reply(Ok, { { QStringLiteral("next_step"), 3 } });
    }
    const QString network = step.value(QStringLiteral("network_name")).toString();
    if (network.isEmpty() || m_provisioning.value(transaction) != email)
        return reply(InvalidResult);
    const QString id = QString::number(m_networks.size() + 1);
    m_networks.insert(id, network);
    return reply(Ok,
        { { QStringLiteral("network_id"), id },
            { QStringLiteral("transaction_id"), double(transaction) } });
}

// Fills *device before judging it, so after false it holds the rejected values; callers store it
// only on true.
bool TovraProvisioningTestServer::readDevice(
    const QJsonObject &json, const QString &userName, Device *device) const
{
    device->userName = userName;
    device->appId = json.value(QStringLiteral("appID")).toString();
    device->refreshKey = tvc::unb64(json.value(QStringLiteral("refreshKey")));
    device->signingPublicKey = tvc::unb64(json.value(QStringLiteral("pubSigningKey")));
    device->hasFallbackKey = json.contains(QStringLiteral("initialFallbackKey"));
    // A device must be able to sign in: an app id and a refresh key of its own.
    return device->appId.size() == 64 && device->refreshKey.size() >= 16
        && !device->signingPublicKey.isEmpty();
}

// Stores nothing until the checks have passed. The request must spell the user name just as the
// transaction holds it, normalised, and carry the matching hash. With reset the taken-name test is
// skipped.
int TovraProvisioningTestServer::registerUser(
    const QJsonObject &request, bool reset, Device *device)
{
    const QString userName
        = m_transactions.value(transactionOf(request.value(QStringLiteral("transactionID"))));
    const QJsonObject user = request.value(QStringLiteral("user")).toObject();
    if (userName.isEmpty() || user.value(QStringLiteral("username")).toString() != userName
        || user.value(QStringLiteral("tovraHash")).toString() != tvc::userHash(userName))
        return UnknownUser;
    if (!reset && (m_users.contains(userName) || m_taken.contains(userName)))
        return EmailExists;
    if (!readDevice(request.value(QStringLiteral("initialDevice")).toObject(), userName, device))
        return InvalidResult;
    m_users.insert(userName, user);
    // Replaces the whole list: after a reset the devices registered before are gone and the new
    // one stands alone.
    m_devices.insert(userName, { *device });
    return Ok;
}

int TovraProvisioningTestServer::createAccount(const QJsonObject &request, Device *device)
{
    return registerUser(request, false, device);
}

int TovraProvisioningTestServer::resetAccount(const QJsonObject &request, Device *device)
{
    return registerUser(request, true, device);
}

int TovraProvisioningTestServer::addDevice(const QJsonObject &request, Device *device)
{
    const QString userName
        = m_transactions.value(transactionOf(request.value(QStringLiteral("transactionID"))));
    if (userName.isEmpty()
        || request.value(QStringLiteral("tovraHash")).toString() != tvc::userHash(userName))
        return UnknownUser;
    if (!readDevice(request.value(QStringLiteral("device")).toObject(), userName, device))
        return InvalidResult;
    // operator[] makes an empty list for a user without one; earlier devices stay.
    m_devices[userName].append(*device);
    return Ok;
}

} // namespace tovratest
