#pragma once
// Test-only server half of the registration of password accounts, the password change and the
// move of older accounts to the newer API: keeps per account the proof salt, the digest of the
// password proof and the sealed recovery material, never the password. Never linked into the
// program.

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <functional>

namespace tovratest {

class TovraApiTestServer;

// A device the registration step accepted, for the server's device records.
struct RegisteredDevice
{
    QString userName;
    QString appId;
    QByteArray chain;
    QByteArray deviceId;
    QByteArray nodeSignature;
    QByteArray signingKey; // the account's user signing key (public data)
    QByteArray refreshKey;
    QByteArray fallbackKey;
    QString transactionId; // the self-registration it closes, when it names one
};

class TovraRegistrationTestServer
{
public:
    // Wrong-password answers allowed before the account is locked (code 14).
    static constexpr int kAttempts = 5;

    explicit TovraRegistrationTestServer(TovraApiTestServer &api)
        : m_api(api)
    { }

    // Answers a registration request (salt, check or registration step); the sealed reply, or a
    // bare code for a request that does not open. *device is filled when a device was registered.
    QByteArray handle(const QString &jsonSecure, RegisteredDevice *device, bool *registered);
    // A password change of a signed-in device of the account (the opened session request); the
    // server code.
    int changePassword(const QString &userName, const QJsonObject &request);
    bool hasAccount(const QString &userName) const;
    // A name an account made elsewhere on the server holds: refused to a new registration, as a
    // server's one user table refuses it.
    void reserveName(const QString &userName);
    // Whether proof is the account's current password proof; counts no attempt.
    bool matchesProof(const QString &userName, const QByteArray &proof) const;
    // Forgets the account, as its termination does: the name can be registered afresh.
    void removeAccount(const QString &userName);
    void setLegacy(const QString &userName, bool legacy);
    int attemptsLeft(const QString &userName) const;
    // Who may register an existing name afresh with a new password (a forgotten password): the
    // user name and the transaction the registration names. None when not set.
    void setRekeyCheck(std::function<bool(const QString &, const QString &)> check)
    {
        m_rekeyCheck = std::move(check);
    }

private:
    struct Account
    {
        QByteArray salt;
        QByteArray proofDigest;
        QByteArray sealedRecovery;
        QByteArray sealedRootKeys;
        QByteArray signingKey;
        int attempts = kAttempts;
        bool legacy = false;
    };
    QJsonObject salt(const QJsonObject &request) const;
    QJsonObject check(const QJsonObject &request);
    QJsonObject registration(
        const QJsonObject &request, RegisteredDevice *device, bool *registered);
    // 0 when the proof is the account's; 13 (attempts counted) or 14 (locked) otherwise.
    int judgeProof(Account &account, const QByteArray &proof);

    TovraApiTestServer &m_api;
    QHash<QString, Account> m_accounts; // by lower-cased user name
    QHash<QString, QByteArray> m_pendingSalts; // new names checked but not yet registered
    QSet<QString> m_reserved; // by lower-cased user name
    std::function<bool(const QString &, const QString &)> m_rekeyCheck;
};

} // namespace tovratest
