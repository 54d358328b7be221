#pragma once
// Test-only server half of the account's security requests (self info, device suspension, linked
// identities, two-factor authentication, termination) and of network membership. Works on opened
// session requests; the caller opens them and seals the replies. Never linked into the program.

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace tovratest {

// A network as the server describes it; image is a data text ("data:image/png;base64,...").
struct NetworkRecord
{
    QString id;
    QString name;
    int version = 1;
    QString image;
    QStringList admins;
};

// What the self info tells about one device besides its ids.
struct DeviceDetails
{
    QString description;
    QString deviceType = QStringLiteral("desktop");
    qint64 lastLogin = 0;
    bool suspended = false;
};

// An identity (1 e-mail, 2 phone) linked to an account.
struct LinkedIdentity
{
    QString value;
    int type = 2;
    bool confirmed = false;
};

class TovraAccountTestServer
{
public:
    // A device of the asking account: its app id and device id (hex).
    struct DeviceIds
    {
        QString appId;
        QString deviceId;
    };

    // The proof of the account password that the registration check yields and termination sends.
    // Kept in this one place so that the registration's own proof can take its place.
    static QByteArray passwordProof(const QString &userName, const QString &password);
    // Records the account's password (as the hash of its proof) when the account is made.
    void setPassword(const QString &userName, const QString &password);
    // A second judge of a termination's proof, for accounts a program registered itself: the
    // deployment hands in the registration's own proof check.
    void setProofCheck(std::function<bool(const QString &, const QByteArray &)> check)
    {
        m_proofCheck = std::move(check);
    }
    bool checkPasswordProof(const QString &userName, const QByteArray &proof) const;
    bool isTerminated(const QString &userName) const;
    // Takes the account back after a termination (its devices stay suspended until reset).
    void reinstate(const QString &userName) { m_accounts[key(userName)].terminated = false; }
    // The next bare decimal reply ("terminateAccount", "confirmTwoFactor") is body instead, as a
    // misbehaving server would answer; the request itself is then not carried out.
    void overrideNextPlainReply(const QByteArray &body)
    {
        m_plainOverride = body;
        m_hasPlainOverride = true;
    }
    bool takePlainOverride(QByteArray *body)
    {
        if (!m_hasPlainOverride)
            return false;
        m_hasPlainOverride = false;
        *body = m_plainOverride;
        return true;
    }

    void setDeviceDetails(const QString &appId, const DeviceDetails &details);
    DeviceDetails deviceDetails(const QString &appId) const;
    void setIdentities(const QString &userName, const QVector<LinkedIdentity> &identities);
    QVector<LinkedIdentity> identities(const QString &userName) const;
    // The code sent to a value that was linked and not yet confirmed; empty for none.
    QString pendingCode(const QString &userName, const QString &value) const;
    // The code the account's authenticator shows now.
    void setAuthenticatorCode(const QString &userName, const QString &code);
    bool twoFactorActive(const QString &userName) const;

    void addNetwork(const NetworkRecord &network);
    bool hasNetwork(const QString &networkId) const { return m_networks.contains(networkId); }
    void setNetworkOf(const QString &userName, const QString &networkId);
    QString networkOf(const QString &userName) const;
    void invite(const QString &userName, const QString &networkId);
    QStringList invitesOf(const QString &userName) const;
    // Everyone the account invited, phone numbers then e-mail addresses, in request order.
    QStringList invitedBy(const QString &userName) const;

    // The reply object of a session request ("api" and its fields); an unknown op gets code 9.
    // userName is the asking device's account, devices that account's devices. The replies of
    // "terminateAccount" and "confirmTwoFactor" travel as their bare "api" number.
    QJsonObject handle(const QString &userName, const QString &appId,
        const QVector<DeviceIds> &devices, const QJsonObject &request);

private:
    struct AccountState
    {
        QByteArray proofHash;
        bool terminated = false;
        QVector<LinkedIdentity> identities;
        QHash<QString, QString> pendingCodes; // by value
        QString authenticatorCode;
        bool twoFactor = false;
        QString networkId = QStringLiteral("0");
        QStringList invites;
        QStringList invited;
    };
    static QString key(const QString &userName) { return userName.toLower(); }
    QJsonObject selfInfo(
        const AccountState &account, const QString &appId, const QVector<DeviceIds> &devices) const;
    QJsonObject idConnect(AccountState &account, const QJsonObject &request);
    QJsonObject joinNetwork(AccountState &account, const QJsonObject &request);

    QHash<QString, AccountState> m_accounts; // by lower-cased user name
    QHash<QString, DeviceDetails> m_devices; // by app id
    QHash<QString, NetworkRecord> m_networks; // by id
    std::function<bool(const QString &, const QByteArray &)> m_proofCheck;
    QByteArray m_plainOverride;
    bool m_hasPlainOverride = false;
    int m_nextCode = 428100;
};

} // namespace tovratest
