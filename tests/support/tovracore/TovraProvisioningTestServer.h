#pragma once
// Test-only server half of the registration road outside the password registration: provisioning
// steps of company accounts, accounts and devices made from single sign-on payloads, and the key
// payloads signed-in devices push for new ones. Keeps what a server keeps; never linked into the
// program.

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace tovratest {

class TovraProvisioningTestServer
{
public:
    // Server codes of these requests.
    enum Code {
        Ok = 0,
        EmailExists = 6,
        InvalidResult = 9,
        UnknownUser = 2,
        InvalidEmailDomain = 29,
        WrongCode = 30,
    };

    // A transaction of the provisioning of userName, as the identity provider's road would start
    // it; the id the account and device requests then name.
    qint64 issueTransaction(const QString &userName);
    // The user a transaction was issued for; empty for an unknown one.
    QString transactionUser(qint64 transactionId) const;

    // A name (e-mail address) already taken, for instance by an account made offline.
    void reserveName(const QString &userName) { m_taken.insert(userName.trimmed().toLower()); }

    // One provisioning step: the opened request ({"provision": {...}, "blob_hash"?}) and the
    // "blob" part. The reply {"api": code, "fields": {...}}. Steps: "email" (the address is
    // checked, a code is sent: next_step 2 and a transaction_id), "transaction_id" with "code"
    // (next_step 3), "transaction_id" with "network_name" (the network is made: network_id, no
    // next step). A blob must match the request's digest.
    QJsonObject provisionStep(const QJsonObject &request, const QByteArray &blob);
    // The code sent to an address in the first step; empty when none was.
    QString sentCode(const QString &email) const
    {
        return m_codes.value(email.trimmed().toLower());
    }
    QByteArray lastVerificationBlob() const { return m_lastBlob; }
    QStringList networks() const { return m_networks.values(); }

    // A device that the account and device requests registered: what its sign-in needs.
    struct Device
    {
        QString userName;
        QString appId;
        QByteArray refreshKey;
        QByteArray signingPublicKey;
        bool hasFallbackKey = false;
    };
    // "/createAccount.php", "/resetAccount.php", "/addDevice.php": the opened request; the code,
    // and on 0 the registered device.
    int createAccount(const QJsonObject &request, Device *device);
    int resetAccount(const QJsonObject &request, Device *device);
    int addDevice(const QJsonObject &request, Device *device);
    // The user payload kept for an account made here; empty for none.
    QJsonObject userPayload(const QString &userName) const
    {
        return m_users.value(userName.trimmed().toLower());
    }
    QList<Device> devices(const QString &userName) const
    {
        return m_devices.value(userName.trimmed().toLower());
    }

private:
    int registerUser(const QJsonObject &request, bool reset, Device *device);
    bool readDevice(const QJsonObject &json, const QString &userName, Device *device) const;

    qint64 m_nextTransaction = 7000000001;
    QHash<qint64, QString> m_transactions;
    QHash<QString, QString> m_codes; // by address
    QHash<qint64, QString> m_provisioning; // transaction -> address whose code was confirmed
    QHash<QString, QString> m_networks; // network id -> name
    QSet<QString> m_taken;
    QByteArray m_lastBlob;
    QHash<QString, QJsonObject> m_users;
    QHash<QString, QList<Device>> m_devices;
};

} // namespace tovratest
