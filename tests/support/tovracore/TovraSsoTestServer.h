#pragma once
// Test-only server half of single sign-on: which identity provider and client registration serve
// a company network, and the provisioning of a user the provider vouches for (a new user, or an
// existing one whose new device needs the account's recovery data). A single sign-on account signs
// in only with an access token the provider still honours. Never linked into the program.

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <functional>

namespace tovratest {

class TovraProvisioningTestServer;

class TovraSsoTestServer
{
public:
    enum Code {
        Ok = 0,
        UnknownNetwork = 2,
        WrongCredentials = 13,
    };

    struct Network
    {
        QString issuer;
        QString clientId;
        QString clientSecret;
        QString redirect;
        QString scopes;
    };

    // Whom the provider of a network says an access token belongs to; empty when it does not
    // honour the token.
    using TokenOwner = std::function<QString(const QString &networkId, const QString &token)>;

    void addNetwork(const QString &networkId, const Network &network)
    {
        m_networks.insert(networkId, network);
    }
    void setTokenOwner(const TokenOwner &owner) { m_tokenOwner = owner; }
    // Where a provisioned device waits for another device's answer (the socket service's base
    // address); empty: a placeholder naming the user, for tests that never connect.
    void setPushDeviceEndpoint(const QString &base) { m_pushDeviceEndpoint = base; }

    // "/getOpenIdConnectInfo.php": {"network_identifier"} -> the network's registration.
    int info(const QJsonObject &request, QJsonObject *reply) const;
    // "/provisionSSOUser.php": {"access_token", "refresh_token", "network_identifier"} -> a
    // transaction for the token's owner, with the recovery data of an existing account.
    int provision(
        const QJsonObject &request, TovraProvisioningTestServer &accounts, QJsonObject *reply);
    // Accounts provisioned here sign in only with a token their provider honours; others need none.
    bool signInAllowed(const QString &userName, const QString &accessToken) const;
    // Whether the user was provisioned here (an account of a single sign-on network).
    bool isSsoUser(const QString &userName) const
    {
        return m_networkOfUser.contains(userName.trimmed().toLower());
    }
    int provisioned() const { return m_provisioned; }

private:
    QHash<QString, Network> m_networks;
    QHash<QString, QString> m_networkOfUser; // user -> network
    TokenOwner m_tokenOwner;
    QString m_pushDeviceEndpoint;
    int m_provisioned = 0;
};

} // namespace tovratest
