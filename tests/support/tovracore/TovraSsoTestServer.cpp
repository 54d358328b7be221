/*
 * Answers the single sign-on requests of a test from networks and a token-owner callback that the
 * test sets up beforehand. A successful provision() records the user's network, and
 * signInAllowed() later reads that record to decide whether a sign-in needs a token. Both calls
 * turn the user name to trimmed lower case, so the record is found however the name was typed.
 */
#include "support/tovracore/TovraSsoTestServer.h"

#include "support/tovracore/TovraProvisioningTestServer.h"

namespace tovratest {

int TovraSsoTestServer::info(const QJsonObject &request, QJsonObject *reply) const
{
    const auto it
        = m_networks.constFind(request.value(QStringLiteral("network_identifier")).toString());
    if (it == m_networks.cend())
        return UnknownNetwork;
    *reply = { { QStringLiteral("issuer"), it->issuer },
        { QStringLiteral("clientId"), it->clientId },
        { QStringLiteral("clientSecret"), it->clientSecret },
        { QStringLiteral("redirect"), it->redirect }, { QStringLiteral("scopes"), it->scopes } };
    return Ok;
}

// Both refusals return before anything is recorded, so a failed attempt leaves the user free of
// the token rule and the reply untouched.
int TovraSsoTestServer::provision(
    const QJsonObject &request, TovraProvisioningTestServer &accounts, QJsonObject *reply)
{
    const QString networkId = request.value(QStringLiteral("network_identifier")).toString();
    if (!m_networks.contains(networkId))
        return UnknownNetwork;
    // Without a callback no token has an owner, and the request ends as WrongCredentials.
    const QString user = m_tokenOwner
        ? m_tokenOwner(networkId, request.value(QStringLiteral("access_token")).toString())
        : QString();
    if (user.isEmpty())
        return WrongCredentials;
    const QString name = user.trimmed().toLower();
    m_networkOfUser.insert(name, networkId);
    // Counts successful calls, not users: provisioning one user on two devices gives 2.
    ++m_provisioned;
    const qint64 transaction = accounts.issueTransaction(name);
    *reply = { { QStringLiteral("transaction_id"), QString::number(transaction) },
        { QStringLiteral("username"), name },
        { QStringLiteral("pushDeviceEndpoint"),
            m_pushDeviceEndpoint.isEmpty() ? QStringLiteral("push:") + name
                                           : m_pushDeviceEndpoint },
        { QStringLiteral("recoveryData"),
            accounts.userPayload(name).value(QStringLiteral("recoveryData")).toString() } };
    return Ok;
}

bool TovraSsoTestServer::signInAllowed(const QString &userName, const QString &accessToken) const
{
    const QString name = userName.trimmed().toLower();
    const auto it = m_networkOfUser.constFind(name);
    if (it == m_networkOfUser.cend())
        return true;
    return m_tokenOwner && !accessToken.isEmpty() && m_tokenOwner(*it, accessToken) == name;
}

} // namespace tovratest
