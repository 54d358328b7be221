#pragma once

#include "core/api/TovraRequestContext.h"
#include "core/api/TovraTaskThread.h"
#include "core/store/TovraDBEvent.h"
#include "core/store/TovraDatabaseStatus.h"

#include <QByteArray>
#include <QString>

class EnvironmentMgr;
namespace TovraCore {
class TovraSession;
struct TovraLoginResult;
}

// Signs a user in on this device ("/doLogin.php"): opens the local database with the key the
// password (or the key cache) gives, opens the core session and sends the sign-in. Also serves a
// re-sign-in of the open session, a sign-in after the password was changed on another device (the
// device's keys are recovered with the new password first), and the move of an older account to
// the newer server API first. The task worker drives it by its state; it completes once with
// signalRequestCompleted on its creator's thread, which deletes it later.
class TovraLoginContext : public TovraRequestContext, public tovraDBEvent, public TovraLoginSteps
{
    Q_OBJECT
public:
    enum LoginState {
        StateNone = 0,
        StateInit = 1,
        StateMigrate = 2,
        StateChangePasswordRegister = 3,
        StateChangePasswordLogin = 4,
        StateLogin = 5,
    };

    TovraLoginContext(
        const QString &userName, const QString &password, const QString &code, int clientVersion);
    // A re-sign-in of the open session.
    TovraLoginContext();
    ~TovraLoginContext() override;

    bool checkPreconditions() override;
    bool makeRequest() override;
    bool processResponse() override;
    void emitCompleted() override;
    void databaseUpgrading(bool upgrading) override;

    // The task worker's steps.
    TovraLoginPhase loginPhase() const override;
    TovraLoginStep nextLoginStep() override;
    void startMigrationRequest() override;
    void enterChangePasswordRegistration() override;

    int loginInit();
    void startMigration();
    void startPasswordChangeRegistration();

    // Settings are applied to it (the runtime's when null).
    void setEnvironment(EnvironmentMgr *environment) { m_environment = environment; }

    int loginState = StateInit;
    bool relogin = false;
    bool offlineEligible = false;
    bool updateAvailable = false;
    bool forceUpgrade = false;
    bool receiptFlag = false;
    bool passwordChangeReceived = false;
    bool deviceSuspended = false;
    bool suppressServerMessage = false;
    QString userName;
    QString password;
    QString code;
    QString deviceIdentifier;
    int clientVersion = 0;
    QString networkId;
    QString serverMessage;
    QString userSettingsJson;
    QString sessionValueA;
    QString sessionValueB;
    QString storageBucketId;
    QString storageAccessKey;
    QString storageSecret;
    QString storageUrl;
    int passwordChangeState = 0;
    int receiptValueB = 0;
    int contactBackupVersion = 0;
    int networkVersion = 0;
    int receiptValueC = 0;
    qint64 hostBootTime = 0;
    qint64 accountBootTime = 0;
    int failureDetail = -1;
    QString oldPassword;
    bool resetPassword = false;
    QByteArray storageKeys;
    QByteArray deviceSalt;
    bool isMigration = false;
    QString ssoAccessToken;
    QString ssoRefreshToken;
    bool ssoMigration = false;
    QString migrationNetworkId;
    QByteArray recoveryData;
    QByteArray passwordData;
    bool showRecoveryKey = false;
    // The password remembered on this device, when the controller keeps one: it explains a
    // password change the server reports.
    QString rememberedPassword;
    // The server refused the sign-in, or the password did not open the data: a failure that
    // counts against the device. A run without an answer from the server is no refusal.
    bool refused = false;
    // The device's keys cannot be unlocked at all: it must be reset and registered anew.
    bool unlockImpossible = false;
    // The key file or the database file is damaged (or not ours): no password opens it, so the
    // sign-in ends here, without asking the server, and the controller offers the reset.
    bool localDataDamaged = false;

    // The error text of a sign-in that found damaged local data.
    static QString damagedLocalDataText();

signals:
    void signalRequestCompleted(TovraLoginContext *context);
    void dbDownloadStarted(bool value);

private:
    int failInit(const QString &text);
    static bool isDamagedData(TovraDatabaseStatus status);
    // Loads the key file with the password (mode 1: the server-hash wrapped form) and opens the
    // database with it; *status says why not.
    bool openWithPassword(int mode, QString *key, bool *locked, TovraDatabaseStatus *status);
    bool failRequest(const QString &text);
    // Ends the run as failed (error code -1 unless one is set); unless a re-sign-in, the database
    // is closed first and the context no longer counts as eligible for offline use.
    bool failLogin(const QString &text, bool closeDatabase);
    TovraCore::TovraSession *openSession();
    bool buildLogin(TovraCore::TovraSession *session, bool passwordChange);
    void bootTimeCheck();
    void copyReceipt(const TovraCore::TovraLoginResult &result);
    void closeLocalDatabase();
    void postAgain();

    EnvironmentMgr *m_environment = nullptr;
};
