#pragma once

#include "app/TemporaryFilesCleaner.h"
#include "app/TovraApplicationState.h"
#include "core/api/TovraServiceState.h"
#include "core/runtime/TovraSettings.h"
#include "core/transport/TovraSwitchboardTypes.h"
#include "signin/TovraOIDCWorkFlow.h"
#include "ui/front/TovraAppControl.h"
#include "ui/front/TovraLoginMode.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <memory>

class QApplication;
class QMainWindow;
class QNetworkConfigurationManager;
class QSqlRelationalTableModel;
class QSystemTrayIcon;
class SelfProvisioningControllers;
class TovraAccountInfoGetContext;
class TovraAppContext;
class TovraChangePasswordContext;
class TovraContactManagementContext;
class TovraContactValidateContext;
class TovraConvoRestoreContext;
class TovraDatabaseLoadContext;
class TovraDeviceSuspendContext;
class TovraFrontEnd;
class TovraJobContext;
class TovraLoginContext;
class TovraNetworkInvitesGetContext;
class TovraPreRegistrationData;
class TovraRegisterUserContext;
class TovraRequestContext;
class TovraSendContext;
class TovraWinSparkle;
class TrayNotifier;
class WindowsPowerEventFilter;
namespace TovraCore {
class TovraConvo;
class TovraMessage;
class TovraSession;
class TovraUser;
}

class tovraMain;

// What the controller takes from the program (and tests replace): the front end, the clock, the
// timer periods, the call client's parts and the update feed.
struct TovraMainOptions
{
    // Makes the front end at start-up; null (or a factory returning null) runs without one.
    std::function<TovraFrontEnd *(tovraMain *)> frontEndFactory;
    // The wall clock; the current time when empty.
    std::function<QDateTime()> clock;
    int statusIntervalMs = 960;
    int backupIntervalMs = 15000;
    // The call client's version text and its session adapter; empty until the call client exists.
    std::function<QString()> callClientVersion;
    std::function<QObject *(tovraMain *)> callAdapterFactory;
    // Empty: no updater.
    QString updateFeedUrl;
    bool useDefaultUpdateFeed = true;
    // Subscribe to the system's sleep announcements (off in tests, which feed the filter).
    bool listenToPowerEvents = true;
};

// Network bootstrap store: its keys belong to the environment manager.
class TovraNetworkSettings : public QSettings
{
    Q_OBJECT
public:
    TovraNetworkSettings();
};

// The controller as the front end reaches it. The interface takes its texts by value and names
// two accessors as the controller names its fields; this layer answers the interface by calling
// the controller's own members (defined with the controller).
class tovraMainControl : public TovraAppControl
{
    Q_OBJECT
public:
    using TovraAppControl::TovraAppControl;

    int applicationState() const override;
    TovraSettings *coreSettings() override;
    QSettings *networkSettings() override;
    void showMessageNotification(bool given, TovraCore::TovraInbox *message) override;

public slots:
    void slotLoginStart(QString username, QString password, QString code) override;
    void slotResendSelectedMessagesSlot(bool isRoomMsg, QString convoId, QVariant msgIds) override;
    void slotKillSelectedMessagesSlot(bool isRoomMsg, QString convoId, QVariant msgIds) override;
    void slotChangePasswordStart(QString oldPwd, QString newPwd) override;
    void slotTerminateAccountStart(QString password) override;
    void slotSendVideoId(QString userName) override;
    void slotSwitchboardServiceState(
        TovraServiceState state, SBSessionStatus sessionStatus, QString text) override;
    void slotUserVideoUpdate(QString vinfo) override;
    void slotAdminUserSuspend(SBSessionError code, QString reason) override;
    void showTrayMsg(QString msg) override;
    void slotRegisterEnterprise(QString userId, QString password, QString transactionid,
        bool newUser, bool sync, bool isRekey) override;
};

// The application and session controller: one per process, on the GUI thread. It starts the front
// end, drives sign-in, re-sign-in, registration, lock-out, suspension, sleep, sign-out and quit,
// and keeps the application state. A window that is never shown: it gives the program its window
// title and layout direction. The single sign-on work flow hands it its tokens and registrations.
class tovraMain : public tovraMainControl, public TovraSSOController
{
    Q_OBJECT
public:
    // The one instance: constructed with app and options when none exists and create is true.
    // During its construction the current (null) pointer is returned.
    static tovraMain *instance(
        QApplication *app, bool create, const TovraMainOptions &options = TovraMainOptions());
    ~tovraMain() override;

    static QString applicationStateName(int state);
    TovraApplicationState state() const { return applicationState; }

    // Start-up and shutdown.
    void onStartup();
    void onAboutToQuit();
    void cleanTemporaryFiles(bool force);

    // The controller's parts, for the front end and tests.
    TovraFrontEnd *frontEnd() const { return quickMain; }
    TovraWinSparkle *autoUpdater() const { return updater; }
    WindowsPowerEventFilter *powerEventFilter() const { return m_powerFilter; }
    TovraCore::TovraSession *currentSession() const { return session; }
    QTimer &statusTick() { return statusTimer; }
    QTimer &backupTick() { return backupTimer; }
    QDateTime now() const;
    qint64 nowSecs() const { return now().toSecsSinceEpoch(); }

    // Sign-in road.
    void loginComplete();
    void sessionStarted();

    // Lock-out and account flows.
    bool handleFailedLogin(const QString &errorText, int failureDetail);
    // The sign-in found damaged local data: shows the text with the choice to reset the device.
    void offerDamagedDataReset(const QString &text);
    void registrationDone(TovraRegisterUserContext *c, bool newUser, int failureDetail);
    bool writeDeviceSettingsFile(const QByteArray &bytes) override;
    QStringList preRegistrationKeyPhrase();
    void renewPreRegistrationData();

    // Session operations called by the front end.
    void validateEmailContact(const QString &address) override;
    void validatePhoneContact(const QString &number) override;
    bool sendNotNowVerification(const QString &userName) override;
    bool updateNetwork(const QString &networkId, int networkVersion, bool reload) override;
    void activateSession();

    // Tray, notifications, sign-out and errors.
    void showMessageNotification(bool given, TovraCore::TovraMessage *message);
    void signOut(bool isclosing, TovraLoginMode::Mode mode);
    void showError(const QString &text, const QString &title = QString());
    void showServerConnectionError();
    static QString formatRelativeDateTime(qint64 secondsSinceEpoch);
    static QString formatDuration(qint64 seconds);

signals:
    // With the front end's signalUserListUpdated, signalOnlineFlag, signalChangePasswordCompleted,
    // signalWakingUp and signalError.
    void signalPasswordChangeReceived();
    void signalLoggingout();
    void signalMakeJob(TovraJobContext *job);

public slots:
    // Start-up, shutdown, updates.
    void slotAppStartup();
    void slotAppQuit();
    void addLoggingMessage(const QString &msg);
    void slotInitSparkle(bool requestResponse);
    void slotInitSparkle();
    void slotCheckForUpdates() override;

    // Sign-in, re-sign-in and automatic sign-in.
    void slotLoginStart(const QString &username, const QString &password, const QString &code,
        const QString &ssoAccessToken, const QString &ssoRefreshToken, bool isMigration) override;
    void slotLoginStart(const QString &username, const QString &password, const QString &code);
    void slotLoginStart(const QString &username, const QString &password, const QString &code,
        const QString &ssoAccessToken);
    void slotLoginStart(const QString &username, const QString &password, const QString &code,
        const QString &ssoAccessToken, const QString &ssoRefreshToken);
    void slotLoginDone(TovraLoginContext *ls) override;
    void slotReloginStart();
    void slotReloginDone(TovraLoginContext *ls) override;
    void slotStartAutoLogin();
    void slotCloseSession();

    // Lock-out, account reset and device suspension.
    void slotResetAccount();
    void slotResetDevice() override;
    void slotResetAccountAndLogin(const QString &userid, const QString &pass);
    void slotSuspendCurrentDevice();
    void slotSuspendDone(TovraDeviceSuspendContext *c);
    void slotSetSuspendError() override;
    void slotAdminDeviceSuspend() override;
    void slotAdminUserSuspend(SBSessionError code, const QString &reason);

    // Registration, password change and account termination.
    void slotRegisterEnterprise(const QString &userId, const QString &password,
        const QString &transactionid, bool newUser, bool sync, bool isRekey);
    void slotRegisterOnPrem(const QString &username, const QString &password,
        const QString &newPassword, const QString &salt, const QString &transactionid, bool newUser,
        bool sync);
    void slotRegistrationDone(TovraRegisterUserContext *c);
    void slotSSORegistrationDone(TovraRequestContext *c) override;
    void slotChangePasswordShow();
    void slotChangePasswordStart(const QString &oldPwd, const QString &newPwd);
    void slotChangePWRegCheckDone(TovraRegisterUserContext *c);
    void slotChangePasswordDone(TovraChangePasswordContext *c);
    void slotTerminateAccountStart(const QString &password);
    void slotTerminateAccountRegCheckDone(TovraRegisterUserContext *regCtx);

    // Session ticks, messages, contacts and policy.
    void slotStatus();
    void slotBackupTick();
    void slotFileTransferServiceState(TovraServiceState state) override;
    void slotTaskServiceState(TovraServiceState state) override;
    // Hands the text to the message composer, as the front end does.
    void slotMessageStart(const QString &inMsg, TovraCore::TovraConvo *currentConvo);
    void slotMessageDone(MessageSendOutcome outcome) override;
    void slotResendSelectedMessagesSlot(
        bool isRoomMsg, const QString &convoId, const QVariant &msgIds);
    void slotResendDone(TovraSendContext *ctx);
    void slotKillSelectedMessagesSlot(
        bool isRoomMsg, const QString &convoId, const QVariant &msgIds);
    void slotDevInfoStart() override;
    void slotDevInfoDone(TovraAccountInfoGetContext *c);
    void slotGetProfiles(const QList<TovraCore::TovraUser *> &users, bool needsBackup);
    void slotGetProfile(TovraCore::TovraUser *user);
    void slotFriendFinderConfigComplete(bool findContacts) override;
    void updateFriendFinder(bool enable) override;
    void updateUseMacContacts(bool enable) override;
    void slotEmailValidate(TovraContactValidateContext *c);
    void slotPhoneValidate(TovraContactValidateContext *c);
    void slotUserVideoUpdate(const QString &vinfo);
    void slotSendVideoId(const QString &userName);
    void applyMessageTTLSettings() override;

    // Tray, sleep and wake, sign-out.
    void showTrayMsg(const QString &msg);
    void slotTrayShow();
    void slotClientSleepHandler(bool isSleep);
    void slotLogout(bool isclosing, TovraLoginMode::Mode mode) override;
    void slotOnExit();

    // Loading the session after sign-in.
    void slotDatabaseLoadStart();
    void slotDatabaseLoadDone(TovraDatabaseLoadContext *c);
    void slotInitialContactRestoreComplete();
    void slotContactManagementStart();
    void slotContactManagementDone(TovraContactManagementContext *c);
    void slotNetworkInvitesDone(TovraNetworkInvitesGetContext *c);
    void slotConvoRestoreDone(TovraConvoRestoreContext *c);
    void slotMessageServiceState(TovraServiceState state, int reason) override;
    void slotSwitchboardServiceState(
        TovraServiceState state, SBSessionStatus sessionStatus, const QString &text);
    void slotOnLoginMsgSynchronizationComplete() override;

private:
    // Tests reach the state and the internal operations through it.
    friend class TovraMainTestAccess;
    friend class tovraMainControl;

    tovraMain(QApplication *app, const TovraMainOptions &options);

    void setApplicationState(TovraApplicationState newState, bool log = true);
    void startupBody();
    void initializeSettingsStore();
    void showMigrationPrompt(const QString &oldFolder);
    void createTrayIcon();

    void autoSignInAtStart();
    void reloginCheck();
    void loginReceiptProcessActions(TovraLoginContext *ls);
    QString readRememberedPassword();
    void removeRememberedPassword();
    bool machineIsOnline();

    void startOnlineSession();
    void recoverRoomsAfterFirstLogin();
    void dropUnrecoveredRooms();

    QApplication *application = nullptr;
    QSystemTrayIcon *trayIcon = nullptr;
    TovraCore::TovraSession *session = nullptr;
    TovraFrontEnd *quickMain = nullptr;
    TovraSettings settings;
    TovraNetworkSettings networkSettings;
    TovraAppContext *appContext = nullptr;
    QSqlRelationalTableModel *sqlModel = nullptr;
    TovraApplicationState applicationState = UNINITIALIZED;
    bool freshSignIn = true;
    bool onlineLogin = false;
    bool suspendLogoutPending = false;
    qint64 lastLoginTime = 0;
    int contactBackupVersion = 0;
    TovraPreRegistrationData *preRegistrationData = nullptr;
    QObject *callAdapter = nullptr;
    QTimer statusTimer;
    QTimer backupTimer;
    QTimer spareTimer;
    qint64 lastStatusTick = 0;
    QNetworkConfigurationManager *networkManager = nullptr;
    TovraWinSparkle *updater = nullptr;

    TovraMainOptions m_options;
    WindowsPowerEventFilter *m_powerFilter = nullptr;
    // What the front end's self-registration helper calls; set on it while both exist.
    std::unique_ptr<SelfProvisioningControllers> m_selfProvisioning;
    // Update prompt shown in this run (seconds), for the once-a-day rule; 0: never.
    qint64 m_lastUpdatePrompt = 0;
    bool m_startupDone = false;
    // Throttle and first-run sweep of cleanTemporaryFiles, on the controller's clock.
    TemporaryFilesCleaner m_cleaner;

    // lock-out, account flows, ticks, tray
public:
    // A notifier put in place before start-up is used instead of the desktop's (tests record);
    // the controller owns it.
    void setTrayNotifier(TrayNotifier *notifier);
    TrayNotifier *trayNotifier() const { return m_tray; }

private:
    void resetNetworkBootstrap();
    void finishLogout(bool isclosing, TovraLoginMode::Mode mode);
    QString pendingKeyFilePath() const;
    QString pendingDeviceSettingsPath() const;
    void discardPendingPasswordFiles();

    TrayNotifier *m_tray = nullptr;
    // A sign-out waiting for its conversation backup: a second request joins it.
    bool m_logoutInFlight = false;
    bool m_quitAfterLogout = false;
    bool m_inSignOut = false;
    // The state to return to when this device's own suspension fails.
    TovraApplicationState m_stateBeforeSuspend = UNINITIALIZED;
};
