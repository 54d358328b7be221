// The sign-in road: the start of a sign-in, its receipt step by step, the receipt's prompts and
// the automatic sign-in.
#include "app/SignInController.h"

#include "app/ProductIdentity.h"
#include "app/SelfProvisioningControllers.h"
#include "app/TovraAppLog.h"
#include "app/tovraMain.h"
#include "app/wiring/TovraRememberedPassword.h"
#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraAPICodeStrings.h"
#include "core/api/TovraContactContexts.h"
#include "core/api/TovraDatabaseLoadContext.h"
#include "core/api/TovraNetworkContexts.h"
#include "core/api/TovraRequestCompletion.h"
#include "core/api/TovraServerReach.h"
#include "core/api/TovraSession.h"
#include "core/api/TovraVerifyContexts.h"
#include "core/control/TovraSecureRoomMgr.h"
#include "core/model/TovraAccount.h"
#include "core/model/TovraContactMan.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraKeyPairFactory.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/store/TovraDBAdapter.h"
#include "signin/TovraLoginContext.h"
#include "signin/TovraOIDCWorkFlow.h"
#include "signin/UserSelfProvisioningHelper.h"
#include "ui/front/TovraFrontEnd.h"
#include "ui/models/DashboardData.h"
#include "ui/models/Settings.h"

#include <QDateTime>

namespace {

// One day in seconds, the unit of nowSecs(), against which loginReceiptProcessActions measures the
// time since the last optional update prompt.
constexpr qint64 kUpdatePromptQuietSecs = 86400;

// Does nothing without a front end or dashboard, so the paths that end a sign-in early can call it
// unchecked.
void setLoginAnimation(TovraFrontEnd *frontEnd, bool on)
{
    if (frontEnd && frontEnd->dashboard())
        frontEnd->dashboard()->setLoginAnimation(on);
}

} // namespace

// Takes one of two roads, chosen by whether a database file exists. With one, it posts a sign-in
// request whose result comes back later in slotLoginDone. Without one, the device is treated as
// new and registers first: through the self-provisioning helper on an on-premises network,
// otherwise through slotRegisterEnterprise. The database road and the failing on-premises road
// must switch the animation off again when they end here.
void SignInController::slotLoginStart(const QString &username, const QString &password,
    const QString &code, const QString &ssoAccessToken, const QString &ssoRefreshToken,
    bool isMigration)
{
    setLoginAnimation(m_state.quickMain, true);
    // Closed before the file is looked for and the request is posted, so that the new sign-in does
    // not begin on a database still open from an earlier session.
    TovraDBAdapter::closeDatabase();
    // The services left idle at the sign-in screen run from here on, before the session's first
    // request; after a sign-out they keep running and this starts nothing new.
    runtimeStartServiceThreads();
    runtimeTaskServiceLogin();
    if (TovraDBAdapter::databaseFileExists()) {
        m_state.setApplicationState(LOGIN_STARTED);
        auto *login = new TovraLoginContext(
            username, password, code, ProductIdentity::clientVersionNumber());
        login->ssoAccessToken = ssoAccessToken;
        login->ssoRefreshToken = ssoRefreshToken;
        login->isMigration = isMigration;
        login->rememberedPassword = m_state.settings.password();
        // A window closed during the sign-in leaves the request to delete itself.
        deliverCompletion(login, this, [this](TovraLoginContext *done) { slotLoginDone(done); });
        if (!runtimePostRequest(login, false, 0)) {
            qCWarning(lcApp, "tovraMain: the sign-in request could not be posted.");
            // A request that was not posted brings no completion, so slotLoginDone will neither
            // delete it nor stop the animation; both are done here.
            delete login;
            setLoginAnimation(m_state.quickMain, false);
            return;
        }
        // Recorded only once the request is posted. adoptSession and refuseOffline later copy this
        // name to the last successful user, which autoSignInAtStart reads.
        m_state.settings.setLastAttemptedUser(username);
        return;
    }
    if (m_state.quickMain)
        m_state.quickMain->setNewDeviceRegistration(true);
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    if (environment && environment->isOnPrem()) {
        m_state.settings.setFirstLogin(true);
        const QString token = environment->networkToken();
        UserSelfProvisioningHelper *helper
            = m_state.quickMain ? m_state.quickMain->selfProvisioningHelper() : nullptr;
        // The helper needs the token and both credentials; if one of these or the helper itself is
        // absent, the attempt falls through to the messages below.
        if (!token.isEmpty() && !username.isEmpty() && !password.isEmpty() && helper) {
            helper->onPremBegin(username, password, token);
            return;
        }
        qCWarning(lcApp,
            "ERROR: Either the network token, username, or password is empty, or no "
            "self-registration helper");
        // The attempt ends here: the sign-in screen leaves its busy state and says why.
        setLoginAnimation(m_state.quickMain, false);
        // The first missing item decides the message: the token, then the credentials, then the
        // helper. Someone who lacks both token and password is told only about the configuration
        // file.
        if (token.isEmpty())
            m_main.showError(tr("This device holds no registration token for your company's "
                                "network. Load the network's configuration file again, or "
                                "contact your administrator."),
                tr("Configuration file error"));
        else if (username.isEmpty() || password.isEmpty())
            m_main.showError(TovraAPICodeStrings::codeText(13));
        else
            m_main.showError(tr("This first sign-in registers the device with your company's "
                                "network, which this program cannot do here. Please contact your "
                                "administrator."),
                tr("Sign In"));
        return;
    }
    m_main.slotRegisterEnterprise(username, password, QStringLiteral("UNUSED"), false, true, false);
}

// Receives the finished request and gives it to exactly one handler. Status 52 is tested before
// offlineEligible, so a demand for a one-time code is never reported as a lost connection. The
// request is released at the end, so a handler that defers work must copy what it needs, as
// scheduleDeviceReRegistration does.
void SignInController::slotLoginDone(TovraLoginContext *ls)
{
    if (!ls)
        return;
    rememberLoginInput(ls);
    if (ls->succeeded())
        acceptSignIn(ls);
    else if (ls->apiStatus == 52)
        askForOneTimeCode();
    else if (ls->offlineEligible)
        refuseOffline(ls);
    else
        refuseSignIn(ls);
    ls->deleteLater();
}

// Answers false when there is no environment manager, in which case the key caches are still
// written.
bool SignInController::alwaysReauthenticates() const
{
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    return environment && environment->alwaysReauthenticate();
}

// Works through the receipt in a fixed order. A suspended device, an SSO migration and a forced
// upgrade each return before adoptSession, so in those cases the receipt's session values are not
// taken over and no data load starts. The key caches are renewed before the upgrade check, so a
// sign-in stopped for an upgrade has renewed them too.
void SignInController::acceptSignIn(TovraLoginContext *ls)
{
    if (TovraCore::TovraSession *signedIn = TovraCore::TovraSession::activeSession()) {
        if (TovraCore::TovraAccount *account = signedIn->account()) {
            // Milliseconds here, whereas m_state.lastLoginTime is taken from nowSecs() in
            // adoptSession; the two cannot be compared directly. The account is stamped even if a
            // later check stops the sign-in.
            account->lastLoginTime = QDateTime::currentMSecsSinceEpoch();
            account->dirty = true;
            account->save();
        }
    }
    configureFileTransfer(ls);
    if (ls->deviceSuspended) {
        m_main.slotAdminDeviceSuspend();
        return;
    }
    if (ls->ssoMigration) {
        handOverToSsoMigration(ls);
        return;
    }
    if (!alwaysReauthenticates())
        renewKeyCaches(ls);
    if (ls->forceUpgrade) {
        stopForUpgrade(ls);
        return;
    }
    adoptSession(ls);
    loadOnFreshSignIn();
    TovraCore::TovraSession *active = TovraCore::TovraSession::activeSession();
    // The same contact manager may be met again at a later sign-in; the unique flag keeps
    // slotGetProfiles from then running twice per signal. That flag works with member function
    // pointers and not with a lambda. Queued delivery runs the slot from the event loop rather
    // than inside the emitting call.
    if (active && active->contactMan())
        connect(active->contactMan(), &TovraCore::TovraContactMan::signalGetProfile, &m_main,
            &tovraMain::slotGetProfiles,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
}

// Runs for every outcome, before slotLoginDone branches, so the front end holds the input of
// refused attempts as well as accepted ones.
void SignInController::rememberLoginInput(TovraLoginContext *ls)
{
    if (m_state.quickMain)
        m_state.quickMain->storeLoginInput(ls->userName, ls->password, ls->code, ls->ssoAccessToken,
            ls->ssoRefreshToken, ls->isMigration);
}

// All four storage values must be present. If one is empty the service is not logged in and an
// error is logged, but the sign-in itself goes on.
void SignInController::configureFileTransfer(TovraLoginContext *ls)
{
    if (!ls->storageBucketId.isEmpty() && !ls->storageAccessKey.isEmpty()
        && !ls->storageSecret.isEmpty() && !ls->storageUrl.isEmpty()) {
        runtimeFileTransferLogin(
            ls->storageBucketId, ls->storageAccessKey, ls->storageSecret, ls->storageUrl);
        // The storage secret stays out of the log.
        qCInfo(lcApp).noquote() << QStringLiteral("FILE TRANSFER SERVICE (S3): Successful config, ")
                + ls->storageBucketId + QStringLiteral(", ") + ls->storageUrl;
    } else {
        qCCritical(lcApp, "FILE TRANSFER SERVICE (S3): Failed config, Invalid S3 information.");
    }
}

// The migration data is handed to the workflow before signOut and while the request still exists.
// acceptSignIn returns straight afterwards, so this session is never adopted.
void SignInController::handOverToSsoMigration(TovraLoginContext *ls)
{
    if (m_state.quickMain && m_state.quickMain->oidcWorkFlow())
        m_state.quickMain->oidcWorkFlow()->setMigrationData(ls->userName, ls->password,
            ls->migrationNetworkId, ls->recoveryData, ls->passwordData, ls->showRecoveryKey);
    TovraCore::TovraSession::removeDeviceKeyCache();
    m_main.signOut(false, TovraLoginMode::LOGIN_SSO_MIGRATION);
}

// Old caches go first, so a failure midway leaves none rather than stale ones. The device key
// cache is built from the key that createStorageKeyCache returns together with the password just
// used; an empty key, or no active session, means it is not rebuilt.
void SignInController::renewKeyCaches(TovraLoginContext *ls)
{
    tovraRemoveRememberedPassword();
    TovraCore::TovraSession::removeStorageKeyCache();
    TovraCore::TovraSession::removeDeviceKeyCache();
    if (TovraCore::TovraSession *active = TovraCore::TovraSession::activeSession()) {
        const QString key = active->createStorageKeyCache();
        if (!key.isEmpty())
            active->createDeviceKeyCache(key, ls->password);
    }
}

void SignInController::stopForUpgrade(TovraLoginContext *ls)
{
    qCInfo(lcApp, "Login succeeded but force upgrade required!");
    // With forceUpgrade set this shows the mandatory update prompt, ahead of the sign-out below.
    loginReceiptProcessActions(ls);
    m_state.session = TovraCore::TovraSession::activeSession();
    runtimeSwitchboardLogout();
    m_main.signOut(false, TovraLoginMode::LOGIN_NATIVE);
}

// Carries the receipt into the active session, the shared state and the settings. The session
// values are skipped if no session is active, but the rest still happens, including the prompts
// and the online mark.
void SignInController::adoptSession(TovraLoginContext *ls)
{
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    TovraCore::TovraSession *active = TovraCore::TovraSession::activeSession();
    runtimeTaskServiceLogin();
    emit m_main.signalOnlineFlag(true);
    if (active) {
        active->setSwitchboardAddress(ls->sessionValueA);
        active->setSwitchboardToken(ls->sessionValueB);
        active->setNetworkId(ls->networkId);
        active->setLoginValue(ls->networkVersion);
    }
    m_state.contactBackupVersion = ls->contactBackupVersion;
    qCInfo(lcApp, "Login succeeded with server");
    loginReceiptProcessActions(ls);
    m_state.onlineLogin = true;
    m_state.lastLoginTime = m_main.nowSecs();
    if (environment) {
        // Whether a code was entered decides both flags: a sign-in with a code sets them true, one
        // without sets them false.
        environment->set2FAEnabled(!ls->code.isEmpty(), true);
        environment->set2FAActive(!ls->code.isEmpty(), true);
    }
    if (m_state.quickMain && m_state.quickMain->qmlSettings())
        m_state.quickMain->qmlSettings()->setAutoLoginEnabled(m_state.settings.rememberPassword());
    m_state.settings.setLastSuccessfulUser(m_state.settings.lastAttemptedUser());
    if (ls->isMigration && TovraDBAdapter::isOpen() && m_state.quickMain
        && m_state.quickMain->qmlSettings())
        m_state.quickMain->qmlSettings()->setSsoNetworkId(m_state.quickMain->ssoNetworkId());
    // toInt() gives 0 when the text is not a number.
    if (environment)
        m_state.settings.setForceDeviceLockout(environment->forceDeviceLockout().toInt());
    // After an accepted sign-in a password change is only announced; refuseSignIn instead drops
    // the stored secrets through forgetChangedPassword.
    if (ls->passwordChangeReceived)
        emit m_main.signalPasswordChangeReceived();
}

// The freshSignIn flag is used up here: a later sign-in that finds it false neither clears the
// failed attempts nor loads the database again.
void SignInController::loadOnFreshSignIn()
{
    if (m_state.freshSignIn) {
        m_state.settings.resetFailedLoginAttempts();
        UserSelfProvisioningHelper *helper
            = m_state.quickMain ? m_state.quickMain->selfProvisioningHelper() : nullptr;
        // Self-provisioning at step 20 continues with its contact finder in place of the database
        // load, unless the helper is in its forgotten-password mode.
        if (helper && helper->step() == 20
            && helper->mode() != UserSelfProvisioningHelper::ModeForgotPassword)
            helper->beginContactFinderStep();
        else
            m_main.slotDatabaseLoadStart();
    }
    m_state.freshSignIn = false;
}

// A request for a code is not a failure: no error is shown and handleFailedLogin is not called.
// Any session opened so far is closed before the login screen returns.
void SignInController::askForOneTimeCode()
{
    if (TovraCore::TovraSession::activeSession())
        TovraCore::TovraSession::closeSession(true);
    setLoginAnimation(m_state.quickMain, false);
    if (m_state.quickMain)
        m_state.quickMain->showLoginScreenWithOTP(true);
}

// Ends a sign-in that could not be completed online, without treating the password as wrong: the
// user is kept as the last successful one and the failed attempts are cleared, although the user
// is signed out and shown an error.
void SignInController::refuseOffline(TovraLoginContext *ls)
{
    TovraCore::TovraSession *active = TovraCore::TovraSession::activeSession();
    if (!alwaysReauthenticates() && active) {
        // Done before signOut because both caches are created through the active session. Unlike
        // renewKeyCaches, this removes nothing beforehand.
        const QString key = active->createStorageKeyCache();
        if (!key.isEmpty())
            active->createDeviceKeyCache(key, ls->password);
    }
    m_state.onlineLogin = false;
    m_state.settings.setLastSuccessfulUser(m_state.settings.lastAttemptedUser());
    m_main.signOut(false, TovraLoginMode::LOGIN_NATIVE);
    m_main.showError(serverUnreachable(*ls)
            ? serverUnreachableText()
            : tr("Login failed due to no network connectivity. Please try again later, when "
                 "network connectivity is restored, or contact your administrator."));
    m_state.settings.resetFailedLoginAttempts();
    if (TovraCore::TovraSession::activeSession()) {
        qCInfo(lcApp, "closing an existing session");
        // The close is put off by 100 ms, so it runs from the event loop after slotLoginDone has
        // returned, not in the middle of this handler.
        QTimer::singleShot(100, this, &SignInController::slotCloseSession);
    }
}

// The two flags are independent, so a single refusal can both schedule a new registration and drop
// the stored secrets. reportRefusal comes last and chooses one way to report it.
void SignInController::refuseSignIn(TovraLoginContext *ls)
{
    qCInfo(lcApp).noquote() << ls->errorText;
    if (ls->unlockImpossible)
        scheduleDeviceReRegistration(ls);
    if (ls->passwordChangeReceived)
        forgetChangedPassword();
    setLoginAnimation(m_state.quickMain, false);
    reportRefusal(ls);
}

void SignInController::scheduleDeviceReRegistration(TovraLoginContext *ls)
{
    // Copied by value because the request has been handed to deleteLater() and may be gone when
    // the timer fires. Giving this object as the timer's context cancels the call if the
    // controller is destroyed first.
    const QString user = ls->userName;
    const QString pass = ls->password;
    QTimer::singleShot(
        10, this, [this, user, pass] { m_main.slotResetAccountAndLogin(user, pass); });
}

// Clears the same three stores as renewKeyCaches but builds nothing new, since a refused sign-in
// leaves no accepted password to build from.
void SignInController::forgetChangedPassword()
{
    tovraRemoveRememberedPassword();
    TovraCore::TovraSession::removeStorageKeyCache();
    TovraCore::TovraSession::removeDeviceKeyCache();
    if (m_state.quickMain)
        m_state.quickMain->resetAndShowInitialScreen();
}

// The first matching case wins, so the order matters: statuses 3, 4 and 56 are handled before the
// refused flag is looked at and therefore do not reach handleFailedLogin. Apart from
// unlockImpossible, every case shows or hands on a message and then stops the front end's session
// with a mode from refusalMode.
void SignInController::reportRefusal(TovraLoginContext *ls)
{
    const int code = ls->apiStatus;
    if (code == 3 || code == 4 || code == 56) {
        if (TovraCore::TovraSession::activeSession())
            TovraCore::TovraSession::closeSession(true);
        m_main.showError(ls->errorText);
        const TovraLoginMode::Mode mode = m_state.refusalMode(
            code == 56 ? TovraLoginMode::LOGIN_SSO_EXPIRED : TovraLoginMode::LOGIN_SSO_KICKOUT);
        if (m_state.quickMain)
            m_state.quickMain->stopSession(mode);
    } else if (ls->unlockImpossible) {
        // The device is reset and registered anew; that is no refusal of the password.
    } else if (ls->localDataDamaged) {
        // No password opens this data: the reset is the way on, not another attempt.
        m_main.offerDamagedDataReset(ls->errorText);
        if (m_state.quickMain)
            m_state.quickMain->stopSession(m_state.refusalMode(TovraLoginMode::LOGIN_SSO_KICKOUT));
    } else if (ls->refused) {
        // The one case passed to handleFailedLogin. Moving another case here would make it count
        // as a failed attempt.
        m_main.handleFailedLogin(ls->errorText, ls->failureDetail);
        if (m_state.quickMain)
            m_state.quickMain->stopSession(m_state.refusalMode(TovraLoginMode::LOGIN_SSO_KICKOUT));
    } else if (ls->apiStatus == -100) {
        // No answer from the server: nothing to count against the device.
        m_main.showError(serverUnreachable(*ls)
                ? serverUnreachableText()
                : tr("Login failed due to no network connectivity. Please try again later, "
                     "when network connectivity is restored, or contact your administrator."));
        if (m_state.quickMain)
            m_state.quickMain->stopSession(m_state.refusalMode(TovraLoginMode::LOGIN_SSO_KICKOUT));
    } else {
        m_main.showError(ls->errorText);
        if (m_state.quickMain)
            m_state.quickMain->stopSession(m_state.refusalMode(TovraLoginMode::LOGIN_SSO_KICKOUT));
    }
}

// Acts on at most one item: a forced upgrade, then an available update, then the server's message.
// While an update is available the server's message is not shown, even if the quiet period holds
// the update prompt back.
void SignInController::loginReceiptProcessActions(TovraLoginContext *ls)
{
    if (ls->forceUpgrade) {
        const QString text
            = tr("Join millions of %1 users on our latest version with new features and "
                 "enhancements. Your current version is no longer compatible with newer versions. "
                 "To continue using %1, update your app now!")
                  .arg(ProductIdentity::applicationName());
        qCInfo(lcApp).noquote() << QStringLiteral("tovraMain::loginReceiptProcessActions(), msg1=")
                + text;
        if (m_state.quickMain)
            m_state.quickMain->showUpdatePrompt(text, true);
    } else if (ls->updateAvailable) {
        qCInfo(lcApp, "tovraMain::loginReceiptProcessActions(), update available");
        const qint64 t = m_main.nowSecs();
        // Zero means no prompt has been given yet. After a prompt at second 1000, one at 87400 is
        // still held back because the difference is exactly 86400; at 87401 it appears. The forced
        // prompt ignores this wait.
        if (m_lastUpdatePrompt == 0 || t - m_lastUpdatePrompt > kUpdatePromptQuietSecs) {
            m_lastUpdatePrompt = t;
            const QString text = tr("A newer version of your software is available.");
            qCInfo(lcApp).noquote()
                << QStringLiteral("tovraMain::loginReceiptProcessActions(), msg2=") + text;
            if (m_state.quickMain)
                m_state.quickMain->showUpdatePrompt(text, false);
        }
    } else if (!ls->serverMessage.isEmpty() && !ls->suppressServerMessage) {
        qCInfo(lcApp).noquote() << QStringLiteral("tovraMain::loginReceiptProcessActions(), msg3=")
                + ls->serverMessage;
        m_main.showError(ls->serverMessage);
    }
}

void SignInController::slotCloseSession()
{
    TovraCore::TovraSession::closeSession(true);
    // The cast gives null when the slot is called directly or the sender is not a QTimer, and then
    // nothing is deleted.
    if (auto *timer = qobject_cast<QTimer *>(sender()))
        timer->deleteLater();
}

// Signs in without the user only if a secret is held, automatic sign-in is on and a last
// successful user is known. A cached database key alone is enough as the secret, in which case the
// password passed on is empty.
void SignInController::autoSignInAtStart()
{
    runtimeTaskServiceLogin();
    const bool heldSecret
        = !m_state.settings.password().isEmpty() || !m_state.settings.cachedDatabaseKey().isEmpty();
    const QString user = m_state.settings.lastSuccessfulUser();
    if (heldSecret && m_state.settings.autoLogin() && !user.isEmpty()) {
        if (m_state.quickMain)
            m_state.quickMain->resetAndShowInitialScreen();
        slotLoginStart(user, m_state.settings.password(), QString(), QString(), QString(), false);
    }
}

// Checks none of the conditions of autoSignInAtStart and passes no input at all; when a database
// file exists, slotLoginStart still adds the password from the settings to the request.
void SignInController::slotStartAutoLogin()
{
    slotLoginStart(QString(), QString(), QString(), QString(), QString(), false);
}

QString SignInController::readRememberedPassword()
{
    return tovraReadRememberedPassword();
}

void SignInController::removeRememberedPassword()
{
    tovraRemoveRememberedPassword();
}
