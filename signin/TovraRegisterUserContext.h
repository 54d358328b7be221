#pragma once

#include "core/api/TovraRequestContext.h"
#include "core/runtime/TovraSecretText.h"
#include "core/store/TovraDBEvent.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <memory>

class EnvironmentMgr;
struct TovraPreRegistrationRecord;
struct TovraRegistrationCredentials;
namespace TovraCore {
class TovraRegistrationCtx;
struct TovraRegistrationCommit;
}

// The salt step of a registration ("REGISTER CHECK GET SALT"): asks the server for the account's
// proof salt. Never created on its own.
class TovraRegisterCheckGetSaltContext : public TovraRequestContext, public tovraDBEvent
{
    Q_OBJECT
public:
    ~TovraRegisterCheckGetSaltContext() override;

    bool checkPreconditions() override;
    bool makeRequest() override;
    bool processResponse() override;

    std::unique_ptr<TovraCore::TovraRegistrationCtx> registration;

signals:
    // The salt step found a user of the older client generation.
    void signalLoginLegacyUser();

protected:
    TovraRegisterCheckGetSaltContext(const QString &deviceIdentifier, bool newUser, bool sync,
        bool rekey, bool optionB, const TovraRegistrationCredentials &credentials,
        TovraPreRegistrationRecord *preRegistration, int requestId);

    bool saltPreconditions();
    bool saltRequest();
    bool saltResponse();
    // A failure of a step: the reason, logged with the type name; the run ends.
    bool fail(const QString &text);
    // A step succeeded: the next step is posted, or the run ends after the last one.
    void stepDone(bool last);
    void closeRegistration();
    bool makeRegistrationBody(bool registrationStep, const QMap<QString, QString> &parts);

    // True when the server refused the credentials: only then the database key file goes.
    bool m_credentialsRefused = false;
};

// The check step ("REGISTER CHECK"): proves the password (or claims a new name) and commits the
// registration object. Never created on its own.
class TovraRegisterCheckContext : public TovraRegisterCheckGetSaltContext
{
    Q_OBJECT
public:
    void databaseUpgrading(bool upgrading) override;

    TovraCore::TovraRegistrationCommit *commitResult = nullptr; // not owned
    bool checkOnly = false;
    bool flagC = false;
    bool newUser = false;
    int failureDetail = -1;

signals:
    void signalDbDownloadStarted(bool value);

protected:
    TovraRegisterCheckContext(const QString &deviceIdentifier, bool newUser, bool sync, bool rekey,
        bool optionB, const TovraRegistrationCredentials &credentials,
        TovraPreRegistrationRecord *preRegistration, bool checkOnly, int requestId, bool flagC);

    bool checkStepPreconditions();
    bool checkRequest();
    bool checkResponse();
    bool commitRegistration();
};

// Registers a user name, a password and this device with the message server, or only checks them
// (password change, account termination, re-registration after a password change elsewhere): up
// to three requests on one context, salt, check and registration. Created on the GUI thread,
// posted to the task service, completes once with signalRequestCompleted; the caller deletes it.
class TovraRegisterUserContext : public TovraRegisterCheckContext
{
    Q_OBJECT
public:
    TovraRegisterUserContext(const QString &userName, const QString &password,
        const QString &newPassword, const QString &deviceIdentifier, const QString &deviceName,
        bool newUser, bool sync, bool rekey, bool optionB,
        const TovraRegistrationCredentials &credentials,
        TovraPreRegistrationRecord *preRegistration, bool checkOnly, int requestId, bool flagC,
        EnvironmentMgr *environment = nullptr);
    ~TovraRegisterUserContext() override;

    bool checkPreconditions() override;
    bool makeRequest() override;
    bool processResponse() override;
    void emitCompleted() override;

    // Of the registration object after completion; empty without one.
    QByteArray deviceSalt() const;
    QByteArray storageKeysWithPassword(const QString &password) const;
    QByteArray passwordChangeMaterialA() const;
    QByteArray passwordChangeMaterialB() const;

    // What the creator needs at completion (signing in, the password change that follows a check).
    TovraSecretText password;
    TovraSecretText newPassword;
    bool newUser = false;
    bool sync = false;
    bool optionB = false;
    bool rekey = false;

signals:
    void signalRequestCompleted(TovraRegisterUserContext *context);

private:
    bool registerPreconditions();
    bool registerRequest();
    bool registerResponse();
};
