#pragma once

#include "core/runtime/TovraCFRef.h"
#include "core/runtime/TovraManager.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <memory>

class EnvironmentMgr;
struct TovraRegistrationHandle;
struct TovraPreRegistrationRecord;

// The user name and the two secrets of a registration, as the core library takes them. Built on
// the stack by the caller; the core strings live as long as the record.
struct TovraRegistrationCredentials
{
    TovraRegistrationCredentials(
        const QString &userName, const QString &transactionId, const QString &passwordHash);

    QString userNameText;
    QString transactionIdText;
    QString passwordHashText;
    TovraCFRef<CFStringRef> userName; // null for an empty text
    TovraCFRef<CFStringRef> transactionId; // null for an empty text
    TovraCFRef<CFStringRef> passwordHash; // only when not empty
};

namespace TovraCore {

class TovraAccount;
class TovraKeyPair;

// What a commit gives: the form parts of the registration request ("json_secure", "json_id",
// "json"), the new account (not yet saved) and the device's starting key pair. Owns both records
// until the caller takes them.
struct TovraRegistrationCommit
{
    TovraRegistrationCommit();
    ~TovraRegistrationCommit();
    QMap<QString, QString> request;
    std::unique_ptr<TovraAccount> account;
    std::unique_ptr<TovraKeyPair> keyPair;
};

// The core library's registration of a user name, a password and this device with the message
// server. Owned by the registration request; used on the task worker's thread only. The status
// slot holds the core status of the last library call.
class TovraRegistrationCtx : public TovraManager
{
public:
    TovraRegistrationCtx(const QString &deviceIdentifier, bool newUser,
        const QByteArray &deviceSettings, bool sync, bool rekey, bool optionB,
        const TovraRegistrationCredentials &credentials,
        TovraPreRegistrationRecord *preRegistration);
    ~TovraRegistrationCtx() override;
    TovraRegistrationCtx(const TovraRegistrationCtx &) = delete;
    TovraRegistrationCtx &operator=(const TovraRegistrationCtx &) = delete;

    // The e-mail-as-user-id mode is read from it; without one user names are refused.
    void setEnvironment(EnvironmentMgr *environment) { m_environment = environment; }
    // Lower-cased; stored only when accepted.
    bool setUserName(const QString &text);
    // At least 4 characters.
    bool setPassword(const QString &text);
    void setDeviceName(const QString &name) { deviceName = name; }
    bool update();
    // "json_secure", "json_id", "json", "key"; empty on failure.
    QMap<QString, QString> checkRequest(bool withSalt);
    int processCheckResult(const QByteArray &reply);
    int processGetSaltResult(const QByteArray &reply);
    // The commit result (owned here) the first time; null afterwards or on failure.
    TovraRegistrationCommit *commit();
    TovraRegistrationCommit *commitResult() const { return m_commitResult.get(); }
    QByteArray deviceSalt() const;
    QByteArray storageKeys() const;
    QByteArray storageKeysWithPassword(const QString &password) const;
    QByteArray passwordChangeMaterialA() const;
    QByteArray passwordChangeMaterialB() const;
    int failureDetail() const;
    bool legacyUser() const;
    void close();
    // The product type the core library was given (3: bots register on their own endpoints).
    static int productType();
    bool isOpen() const { return handle != nullptr; }

    QString userName;
    QString password;
    QString platform { QStringLiteral("Windows") };
    QString deviceName;
    QByteArray deviceSettings;
    bool newUser = false;
    bool sync = false;
    bool rekey = false;
    bool optionB = false;

private:
    TovraRegistrationHandle *handle = nullptr;
    std::unique_ptr<TovraRegistrationCommit> m_commitResult;
    EnvironmentMgr *m_environment = nullptr;
};

} // namespace TovraCore
