#pragma once

#include "app/TovraMainFeature.h"

#include <QString>

class TovraLoginContext;

// The sign-in road: it starts a sign-in and takes its receipt, one step per outcome.
class SignInController : public TovraMainFeature
{
    Q_OBJECT
public:
    using TovraMainFeature::TovraMainFeature;

    void slotLoginStart(const QString &username, const QString &password, const QString &code,
        const QString &ssoAccessToken, const QString &ssoRefreshToken, bool isMigration);
    void slotLoginDone(TovraLoginContext *ls);
    void loginReceiptProcessActions(TovraLoginContext *ls);

    // The receipt's steps, in the order slotLoginDone takes them. An accepted sign-in:
    void rememberLoginInput(TovraLoginContext *ls);
    void configureFileTransfer(TovraLoginContext *ls);
    void handOverToSsoMigration(TovraLoginContext *ls);
    void renewKeyCaches(TovraLoginContext *ls);
    void stopForUpgrade(TovraLoginContext *ls);
    void adoptSession(TovraLoginContext *ls);
    void loadOnFreshSignIn();
    // A sign-in that did not get through:
    void askForOneTimeCode();
    void refuseOffline(TovraLoginContext *ls);
    void scheduleDeviceReRegistration(TovraLoginContext *ls);
    void forgetChangedPassword();
    void reportRefusal(TovraLoginContext *ls);

    void slotCloseSession();
    void autoSignInAtStart();
    void slotStartAutoLogin();
    QString readRememberedPassword();
    void removeRememberedPassword();

private:
    bool alwaysReauthenticates() const;
    void acceptSignIn(TovraLoginContext *ls);
    void refuseSignIn(TovraLoginContext *ls);

    // Update prompt shown in this run (seconds), for the once-a-day rule; 0: never.
    qint64 m_lastUpdatePrompt = 0;
};
