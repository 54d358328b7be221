#pragma once

#include "app/TovraMainFeature.h"

#include <QString>

class TovraLoginContext;

// The sign-in road: it starts a sign-in and takes its receipt.
class SignInController : public TovraMainFeature
{
    Q_OBJECT
public:
    using TovraMainFeature::TovraMainFeature;

    void slotLoginStart(const QString &username, const QString &password, const QString &code,
        const QString &ssoAccessToken, const QString &ssoRefreshToken, bool isMigration);
    void slotLoginDone(TovraLoginContext *ls);
    void loginReceiptProcessActions(TovraLoginContext *ls);

    void slotCloseSession();
    void autoSignInAtStart();
    void slotStartAutoLogin();
    QString readRememberedPassword();
    void removeRememberedPassword();

private:
    // Update prompt shown in this run (seconds), for the once-a-day rule; 0: never.
    qint64 m_lastUpdatePrompt = 0;
};
