#pragma once

#include "app/AccountFlowController.h"
#include "app/ContactActions.h"
#include "app/MessageActions.h"
#include "app/ReloginController.h"
#include "app/SessionLoader.h"
#include "app/SignInController.h"
#include "app/SignOutController.h"
#include "app/SleepWakeController.h"
#include "app/TemporaryFilesCleaner.h"
#include "app/TovraApplicationState.h"
#include "app/TovraMainState.h"
#include "app/TrayController.h"
#include "core/api/TovraServiceState.h"
#include "core/runtime/TovraSettings.h"
#include "core/transport/TovraSwitchboardTypes.h"
#include "signin/TovraOIDCWorkFlow.h"
#include "ui/front/TovraAppControl.h"
#include "ui/front/TovraLoginMode.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <memory>

class AppCallHost;
class KaloProxyAdapter;
class QApplication;
class SelfProvisioningControllers;
class TovraAccountInfoGetContext;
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
    // The call client's version text and its session adapter (made with the controller as
    // parent); the conferencing layer's and a KaloProxyAdapter when empty.
    std::function<QString()> callClientVersion;
    std::function<KaloProxyAdapter *(tovraMain *)> callAdapterFactory;
    // Empty: no updater.
    QString updateFeedUrl;
    bool useDefaultUpdateFeed = true;
    // Subscribe to the system's sleep announcements (off in tests, which feed the filter).
    bool listenToPowerEvents = true;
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
    KaloProxyAdapter *callAdapter() const override;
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
// Each feature is a controller of its own; this class creates them and forwards its members to
// them.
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
    TovraApplicationState state() const { return m_state.applicationState; }

    // Start-up and shutdown.
    void onStartup();
    void onAboutToQuit();
    void cleanTemporaryFiles(bool force);

    // The controller's parts, for the front end and tests.
    TovraFrontEnd *frontEnd() const { return m_state.quickMain; }
    TovraWinSparkle *autoUpdater() const { return updater; }
    WindowsPowerEventFilter *powerEventFilter() const { return m_powerFilter; }
    TovraCore::TovraSession *currentSession() const { return m_state.session; }
    QTimer &statusTick() { return m_state.statusTimer; }
    QTimer &backupTick() { return m_state.backupTimer; }
    QDateTime now() const;
    qint64 nowSecs() const { return now().toSecsSinceEpoch(); }

    // The feature controllers.
    SignInController *signInController() const { return m_signIn.get(); }
    SessionLoader *sessionLoader() const { return m_loader.get(); }
    ReloginController *reloginController() const { return m_relogin.get(); }
    AccountFlowController *accountController() const { return m_account.get(); }
    TrayController *trayController() const { return m_trayFeature.get(); }
    SleepWakeController *sleepWakeController() const { return m_sleepWake.get(); }
    SignOutController *signOutController() const { return m_signOut.get(); }
    MessageActions *messageActions() const { return m_messages.get(); }
    ContactActions *contactActions() const { return m_contacts.get(); }

    // Sign-in road.
    void loginComplete() { m_loader->loginComplete(); }
    void sessionStarted() { m_loader->sessionStarted(); }

    // Lock-out and account flows.
    bool handleFailedLogin(const QString &errorText, int failureDetail)
    {
        return m_relogin->handleFailedLogin(errorText, failureDetail);
    }
    // The sign-in found damaged local data: shows the text with the choice to reset the device.
    void offerDamagedDataReset(const QString &text) { m_relogin->offerDamagedDataReset(text); }
    void registrationDone(TovraRegisterUserContext *c, bool newUser, int failureDetail)
    {
        m_account->registrationDone(c, newUser, failureDetail);
    }
    bool writeDeviceSettingsFile(const QByteArray &bytes) override
    {
        return m_account->writeDeviceSettingsFile(bytes);
    }
    QStringList preRegistrationKeyPhrase() { return m_account->preRegistrationKeyPhrase(); }
    void renewPreRegistrationData() { m_account->renewPreRegistrationData(); }

    // Session operations called by the front end.
    void validateEmailContact(const QString &address) override
    {
        m_contacts->validateEmailContact(address);
    }
    void validatePhoneContact(const QString &number) override
    {
        m_contacts->validatePhoneContact(number);
    }
    bool sendNotNowVerification(const QString &userName) override
    {
        return m_contacts->sendNotNowVerification(userName);
    }
    bool updateNetwork(const QString &networkId, int networkVersion, bool reload) override
    {
        return m_loader->updateNetwork(networkId, networkVersion, reload);
    }
    void activateSession() { m_loader->activateSession(); }

    // Tray, notifications, sign-out and errors.
    void showMessageNotification(bool given, TovraCore::TovraMessage *message)
    {
        m_trayFeature->showMessageNotification(given, message);
    }
    void signOut(bool isclosing, TovraLoginMode::Mode mode) { m_signOut->signOut(isclosing, mode); }
    void showError(const QString &text, const QString &title = QString())
    {
        m_trayFeature->showError(text, title);
    }
    void showServerConnectionError() { m_trayFeature->showServerConnectionError(); }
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
        const QString &ssoAccessToken, const QString &ssoRefreshToken, bool isMigration) override
    {
        m_signIn->slotLoginStart(
            username, password, code, ssoAccessToken, ssoRefreshToken, isMigration);
    }
    void slotLoginStart(const QString &username, const QString &password, const QString &code)
    {
        m_signIn->slotLoginStart(username, password, code, QString(), QString(), false);
    }
    void slotLoginStart(const QString &username, const QString &password, const QString &code,
        const QString &ssoAccessToken)
    {
        m_signIn->slotLoginStart(username, password, code, ssoAccessToken, QString(), false);
    }
    void slotLoginStart(const QString &username, const QString &password, const QString &code,
        const QString &ssoAccessToken, const QString &ssoRefreshToken)
    {
        m_signIn->slotLoginStart(username, password, code, ssoAccessToken, ssoRefreshToken, false);
    }
    void slotLoginDone(TovraLoginContext *ls) override { m_signIn->slotLoginDone(ls); }
    void slotReloginStart() { m_relogin->slotReloginStart(); }
    void slotReloginDone(TovraLoginContext *ls) override { m_relogin->slotReloginDone(ls); }
    void slotStartAutoLogin() { m_signIn->slotStartAutoLogin(); }
    void slotCloseSession() { m_signIn->slotCloseSession(); }

    // Lock-out, account reset and device suspension.
    void slotResetAccount() { m_relogin->slotResetAccount(); }
    void slotResetDevice() override { m_relogin->slotResetDevice(); }
    void slotResetAccountAndLogin(const QString &userid, const QString &pass)
    {
        m_relogin->slotResetAccountAndLogin(userid, pass);
    }
    void slotSuspendCurrentDevice() { m_relogin->slotSuspendCurrentDevice(); }
    void slotSuspendDone(TovraDeviceSuspendContext *c) { m_relogin->slotSuspendDone(c); }
    void slotSetSuspendError() override { m_relogin->slotSetSuspendError(); }
    void slotAdminDeviceSuspend() override { m_relogin->slotAdminDeviceSuspend(); }
    void slotAdminUserSuspend(SBSessionError code, const QString &reason)
    {
        m_relogin->slotAdminUserSuspend(code, reason);
    }

    // Registration, password change and account termination.
    void slotRegisterEnterprise(const QString &userId, const QString &password,
        const QString &transactionid, bool newUser, bool sync, bool isRekey)
    {
        m_account->slotRegisterEnterprise(userId, password, transactionid, newUser, sync, isRekey);
    }
    void slotRegisterOnPrem(const QString &username, const QString &password,
        const QString &newPassword, const QString &salt, const QString &transactionid, bool newUser,
        bool sync)
    {
        m_account->slotRegisterOnPrem(
            username, password, newPassword, salt, transactionid, newUser, sync);
    }
    void slotRegistrationDone(TovraRegisterUserContext *c) { m_account->slotRegistrationDone(c); }
    void slotSSORegistrationDone(TovraRequestContext *c) override
    {
        m_account->slotSSORegistrationDone(c);
    }
    void slotChangePasswordShow() { m_account->slotChangePasswordShow(); }
    void slotChangePasswordStart(const QString &oldPwd, const QString &newPwd)
    {
        m_account->slotChangePasswordStart(oldPwd, newPwd);
    }
    void slotChangePWRegCheckDone(TovraRegisterUserContext *c)
    {
        m_account->slotChangePWRegCheckDone(c);
    }
    void slotChangePasswordDone(TovraChangePasswordContext *c)
    {
        m_account->slotChangePasswordDone(c);
    }
    void slotTerminateAccountStart(const QString &password)
    {
        m_account->slotTerminateAccountStart(password);
    }
    void slotTerminateAccountRegCheckDone(TovraRegisterUserContext *regCtx)
    {
        m_account->slotTerminateAccountRegCheckDone(regCtx);
    }

    // Session ticks, messages, contacts and policy.
    void slotStatus() { m_loader->slotStatus(); }
    void slotBackupTick() { m_loader->slotBackupTick(); }
    void slotFileTransferServiceState(TovraServiceState state) override
    {
        m_loader->slotFileTransferServiceState(state);
    }
    void slotTaskServiceState(TovraServiceState state) override
    {
        m_loader->slotTaskServiceState(state);
    }
    // Hands the text to the message composer, as the front end does.
    void slotMessageStart(const QString &inMsg, TovraCore::TovraConvo *currentConvo)
    {
        m_messages->slotMessageStart(inMsg, currentConvo);
    }
    void slotMessageDone(MessageSendOutcome outcome) override
    {
        m_messages->slotMessageDone(outcome);
    }
    void slotResendSelectedMessagesSlot(
        bool isRoomMsg, const QString &convoId, const QVariant &msgIds)
    {
        m_messages->slotResendSelectedMessagesSlot(isRoomMsg, convoId, msgIds);
    }
    void slotResendDone(TovraSendContext *ctx) { m_messages->slotResendDone(ctx); }
    void slotKillSelectedMessagesSlot(
        bool isRoomMsg, const QString &convoId, const QVariant &msgIds)
    {
        m_messages->slotKillSelectedMessagesSlot(isRoomMsg, convoId, msgIds);
    }
    void slotDevInfoStart() override { m_contacts->slotDevInfoStart(); }
    void slotDevInfoDone(TovraAccountInfoGetContext *c) { m_contacts->slotDevInfoDone(c); }
    void slotGetProfiles(const QList<TovraCore::TovraUser *> &users, bool needsBackup)
    {
        m_contacts->slotGetProfiles(users, needsBackup);
    }
    void slotGetProfile(TovraCore::TovraUser *user) { m_contacts->slotGetProfile(user); }
    void slotFriendFinderConfigComplete(bool findContacts) override
    {
        m_contacts->slotFriendFinderConfigComplete(findContacts);
    }
    void updateFriendFinder(bool enable) override { m_contacts->updateFriendFinder(enable); }
    void updateUseMacContacts(bool enable) override { m_contacts->updateUseMacContacts(enable); }
    void slotEmailValidate(TovraContactValidateContext *c) { m_contacts->slotEmailValidate(c); }
    void slotPhoneValidate(TovraContactValidateContext *c) { m_contacts->slotPhoneValidate(c); }
    void slotUserVideoUpdate(const QString &vinfo) { m_contacts->slotUserVideoUpdate(vinfo); }
    void slotSendVideoId(const QString &userName) { m_contacts->slotSendVideoId(userName); }
    void applyMessageTTLSettings() override { m_messages->applyMessageTTLSettings(); }

    // Tray, sleep and wake, sign-out.
    void showTrayMsg(const QString &msg) { m_trayFeature->showTrayMsg(msg); }
    void slotTrayShow() { m_trayFeature->slotTrayShow(); }
    void slotClientSleepHandler(bool isSleep) { m_sleepWake->slotClientSleepHandler(isSleep); }
    void slotLogout(bool isclosing, TovraLoginMode::Mode mode) override
    {
        m_signOut->slotLogout(isclosing, mode);
    }
    void slotOnExit() { m_signOut->slotOnExit(); }

    // Loading the session after sign-in.
    void slotDatabaseLoadStart() { m_loader->slotDatabaseLoadStart(); }
    void slotDatabaseLoadDone(TovraDatabaseLoadContext *c) { m_loader->slotDatabaseLoadDone(c); }
    void slotInitialContactRestoreComplete() { m_loader->slotInitialContactRestoreComplete(); }
    void slotContactManagementStart() { m_loader->slotContactManagementStart(); }
    void slotContactManagementDone(TovraContactManagementContext *c)
    {
        m_loader->slotContactManagementDone(c);
    }
    void slotNetworkInvitesDone(TovraNetworkInvitesGetContext *c)
    {
        m_loader->slotNetworkInvitesDone(c);
    }
    void slotConvoRestoreDone(TovraConvoRestoreContext *c) { m_loader->slotConvoRestoreDone(c); }
    void slotMessageServiceState(TovraServiceState state, int reason) override
    {
        m_loader->slotMessageServiceState(state, reason);
    }
    void slotSwitchboardServiceState(
        TovraServiceState state, SBSessionStatus sessionStatus, const QString &text)
    {
        m_loader->slotSwitchboardServiceState(state, sessionStatus, text);
    }
    void slotOnLoginMsgSynchronizationComplete() override
    {
        m_loader->slotOnLoginMsgSynchronizationComplete();
    }

private:
    // Tests reach the state and the internal operations through it.
    friend class TovraMainTestAccess;
    friend class tovraMainControl;

    tovraMain(QApplication *app, const TovraMainOptions &options);

    void startupBody();
    // The call client's host and session adapter, handed to call control; and their end.
    void createCallClient();
    void releaseCallClient();
    void initializeSettingsStore();
    void showMigrationPrompt(const QString &oldFolder);

    // The call client's view of the program; installed from start-up until the controller goes.
    std::unique_ptr<AppCallHost> m_callHost;
    QApplication *application = nullptr;
    KaloProxyAdapter *m_callAdapter = nullptr; // child of the controller
    TovraWinSparkle *updater = nullptr;

    TovraMainOptions m_options;
    WindowsPowerEventFilter *m_powerFilter = nullptr;
    // What the front end's self-registration helper calls; set on it while both exist.
    std::unique_ptr<SelfProvisioningControllers> m_selfProvisioning;
    bool m_startupDone = false;
    // Throttle and first-run sweep of cleanTemporaryFiles, on the controller's clock.
    TemporaryFilesCleaner m_cleaner;

    // Shared by the features, which are declared after it: they go first.
    TovraMainState m_state;
    std::unique_ptr<SignInController> m_signIn;
    std::unique_ptr<SessionLoader> m_loader;
    std::unique_ptr<ReloginController> m_relogin;
    std::unique_ptr<AccountFlowController> m_account;
    std::unique_ptr<TrayController> m_trayFeature;
    std::unique_ptr<SleepWakeController> m_sleepWake;
    std::unique_ptr<SignOutController> m_signOut;
    std::unique_ptr<MessageActions> m_messages;
    std::unique_ptr<ContactActions> m_contacts;

public:
    // A notifier put in place before start-up is used instead of the desktop's (tests record);
    // the controller owns it.
    void setTrayNotifier(TrayNotifier *notifier) { m_trayFeature->setTrayNotifier(notifier); }
    TrayNotifier *trayNotifier() const { return m_trayFeature->trayNotifier(); }
};
