#pragma once

#include "app/TovraMainFeature.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class TovraChangePasswordContext;
class TovraRegisterUserContext;
class TovraRequestContext;

// Registration of this device, the password change and the account's termination.
class AccountFlowController : public TovraMainFeature
{
    Q_OBJECT
public:
    using TovraMainFeature::TovraMainFeature;

    void slotRegisterEnterprise(const QString &userId, const QString &password,
        const QString &transactionid, bool newUser, bool sync, bool isRekey);
    void slotRegisterOnPrem(const QString &username, const QString &password,
        const QString &newPassword, const QString &salt, const QString &transactionid, bool newUser,
        bool sync);
    // The *Done handlers read a completed request; whoever posted it deletes it after them
    // (slotSSORegistrationDone excepted: it owns what the sign-on flow hands it).
    void slotRegistrationDone(TovraRegisterUserContext *c);
    void slotSSORegistrationDone(TovraRequestContext *c);
    void registrationDone(TovraRegisterUserContext *c, bool newUser, int failureDetail);
    // A single sign-on account made, reset or joined by this device: signed in with the tokens
    // the provider just gave.
    void ssoRegistrationDone(const QString &user);
    void slotChangePasswordShow();
    void slotChangePasswordStart(const QString &oldPwd, const QString &newPwd);
    void slotChangePWRegCheckDone(TovraRegisterUserContext *c);
    void slotChangePasswordDone(TovraChangePasswordContext *c);
    void slotTerminateAccountStart(const QString &password);
    void slotTerminateAccountRegCheckDone(TovraRegisterUserContext *regCtx);
    bool writeDeviceSettingsFile(const QByteArray &bytes);
    QStringList preRegistrationKeyPhrase();
    void renewPreRegistrationData();

private:
    QString pendingKeyFilePath() const;
    QString pendingDeviceSettingsPath() const;
    void discardPendingPasswordFiles();
};
