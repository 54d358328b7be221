// Re-sign-in, refused sign-ins and the device lock-out, the account and device resets, and the
// suspensions of this device.
#include "app/ReloginController.h"

#include "app/SessionPolicy.h"
#include "app/TovraAppLog.h"
#include "app/tovraMain.h"
#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraAccountContexts.h"
#include "core/api/TovraContactContexts.h"
#include "core/api/TovraDatabaseLoadContext.h"
#include "core/api/TovraNetworkContexts.h"
#include "core/api/TovraOnlineCheck.h"
#include "core/api/TovraRequestCompletion.h"
#include "core/api/TovraSession.h"
#include "core/api/TovraVerifyContexts.h"
#include "core/control/TovraSecureRoomMgr.h"
#include "core/model/TovraAccount.h"
#include "core/model/TovraContactMan.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraKeyPairFactory.h"
#include "core/model/TovraUser.h"
#include "core/runtime/PowerFlags.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraDeviceMan.h"
#include "core/store/TovraLocalData.h"
#include "signin/TovraLoginContext.h"
#include "signin/TovraOIDCWorkFlow.h"
#include "signin/UserSelfProvisioningHelper.h"
#include "ui/front/TovraFrontEnd.h"
#include "ui/models/DashboardData.h"
#include "ui/models/Settings.h"

#include <QPointer>
#include <QTimer>

namespace {

// A signed-in session is renewed once this many seconds have passed since lastLoginTime. With
// lastLoginTime at 10000, a check at 11800 does nothing and one at 11801 starts the renewal.
constexpr qint64 kReloginIntervalSecs = 1800;
constexpr qint64 kReloginStartStepSecs = 120;
constexpr qint64 kRecoveryMinimumSecs = 120;
constexpr qint64 kSleepPostponeSecs = 60;
constexpr qint64 kOfflinePostponeSecs = 20;
// The interval plus the start step, 1800 + 120. A failure at 20000 sets lastLoginTime back to
// 18080, and 18080 + 1800 = 19880 has already passed, so the next check tries again.
constexpr qint64 kFailedReloginBackSecs = 1920;

} // namespace

bool ReloginController::machineIsOnline()
{
    return tovraNetworkIsOnline(m_networkManager, this);
}

// Run from SessionLoader::slotStatus while a session exists. An offline session tries a full
// sign-in, an online one a renewal. There is no timer of its own: an attempt is put off or brought
// forward by moving lastLoginTime.
void ReloginController::reloginCheck()
{
    const qint64 t = m_main.nowSecs();
    if (!m_state.onlineLogin) {
        if (t > m_state.lastLoginTime + kRecoveryMinimumSecs) {
            const QString password = m_main.signInController()->readRememberedPassword();
            // Without a remembered password or a cached key the server could only refuse, and
            // that refusal would count against the device.
            if (password.isEmpty() && TovraCore::TovraSession::databaseKeyFromCache().isEmpty())
                return;
            // The time is stamped before the sign-in starts, so an attempt that gets no answer
            // still holds back the next one for 120 seconds. The return that follows keeps an
            // offline session away from the renewal below.
            qCInfo(lcApp, "OFFLINE RECOVERY: slotLoginStart");
            m_state.lastLoginTime = t;
            m_main.slotLoginStart(m_state.settings.lastSuccessfulUser(), password, QString());
        }
        return;
    }
    // The flag is lowered before signing out, so that a later check does not sign out a second
    // time.
    if (m_state.suspendLogoutPending) {
        m_state.suspendLogoutPending = false;
        m_main.signOut(false, TovraLoginMode::LOGIN_NATIVE);
        return;
    }
    // A resume from sleep makes the renewal due at once, whatever lastLoginTime says. The flag is
    // dropped below only in state WAKE with the machine online, so a resume noticed while offline
    // stays due.
    if (t > m_state.lastLoginTime + kReloginIntervalSecs || resumedFromSleep.load()) {
        m_state.suspendLogoutPending = false;
        const bool online = machineIsOnline();
        if (m_state.applicationState != SLEEP && online) {
            // Moves the due time on while the request is under way: with lastLoginTime at 10000, a
            // check at 11801 sets 10120, and the next renewal falls due after 11920.
            m_state.lastLoginTime += kReloginStartStepSecs;
            // This has to come before slotReloginStart, which replaces WAKE with RELOGIN_STARTED.
            if (m_state.applicationState == WAKE) {
                resumedFromSleep.store(false);
                emit m_main.signalWakingUp();
            }
            slotReloginStart();
        } else if (online) {
            // No attempt is made here, so the due time only slides. From 10000 it becomes 10060
            // and the renewal falls due after 11860; the offline branch adds 20 and looks again
            // sooner, after 11820.
            m_state.lastLoginTime += kSleepPostponeSecs;
            qCInfo(lcApp, "RELOGIN: supressing relogin due to sleep state.");
        } else {
            m_state.lastLoginTime += kOfflinePostponeSecs;
            qCInfo(lcApp, "RELOGIN: supressing relogin due to no network connectivity.");
        }
    }
}

// Starts a renewal from three states only. RELOGIN_STARTED is not among them, so a second call
// while a request is outstanding does nothing, and neither does a call during sign-in, sign-out or
// suspension.
void ReloginController::slotReloginStart()
{
    if (m_state.applicationState != RELOGIN_FAILED && m_state.applicationState != STARTED
        && m_state.applicationState != WAKE)
        return;
    m_state.setApplicationState(RELOGIN_STARTED);
    auto *login = new TovraLoginContext();
    // The completion is connected before the request is posted, so that a quick answer cannot be
    // missed. slotReloginDone then takes over the context and frees it.
    deliverCompletion(login, this, [this](TovraLoginContext *done) { slotReloginDone(done); });
    if (!runtimePostRequest(login, false, 0)) {
        // A refused post leaves the context with this method, which frees it. RELOGIN_FAILED is a
        // state that slotStatus and this method accept, so the renewal can be tried again. After
        // the 120 added by reloginCheck, taking off 1920 leaves lastLoginTime 1800 lower, and the
        // next check is due.
        delete login;
        m_state.setApplicationState(RELOGIN_FAILED);
        m_state.lastLoginTime -= kFailedReloginBackSecs;
    }
}

// Takes the answer to a renewal and owns ls from here on: each path after the null check ends in
// deleteLater, which keeps the context valid until control is back in the event loop. A new exit
// must do the same.
void ReloginController::slotReloginDone(TovraLoginContext *ls)
{
    if (!ls)
        return;
    // Done before the state is looked at, so the front end receives the values even from an answer
    // that is dropped below.
    if (m_state.quickMain)
        m_state.quickMain->storeLoginInput(ls->userName, ls->password, ls->code, ls->ssoAccessToken,
            ls->ssoRefreshToken, ls->isMigration);
    // The state has moved on since the request was posted, for instance through a sign-out. Such a
    // late answer must not revive the session, so it is only freed.
    if (m_state.applicationState != RELOGIN_STARTED) {
        ls->deleteLater();
        return;
    }
    m_state.lastStatusTick = m_main.nowSecs();
    if (!m_state.statusTimer.isActive() && m_state.session)
        m_state.statusTimer.start();
    m_state.lastLoginTime = m_main.nowSecs();

    // Tested ahead of success: a changed password ends the session even if the renewal itself went
    // through.
    if (ls->passwordChangeReceived) {
        m_main.signOut(false, TovraLoginMode::LOGIN_NATIVE);
        ls->deleteLater();
        return;
    }
    // The order of the cases matters. A forced upgrade wins over a migration, and only an answer
    // with neither renews the running session.
    if (ls->succeeded()) {
        emit m_main.signalOnlineFlag(true);
        if (ls->forceUpgrade) {
            qCInfo(lcApp, "Login succeeded but force upgrade required!");
            m_main.signInController()->loginReceiptProcessActions(ls);
            runtimeSwitchboardLogout();
            m_main.signOut(false, TovraLoginMode::LOGIN_NATIVE);
        } else if (ls->ssoMigration) {
            // The migration data is handed over before signOut, while the session can still supply
            // the user name. Without a session the name stays empty.
            if (m_state.quickMain && m_state.quickMain->oidcWorkFlow()) {
                QString own;
                if (m_state.session)
                    own = m_state.session->userName();
                m_state.quickMain->oidcWorkFlow()->setMigrationData(own, ls->password,
                    ls->migrationNetworkId, ls->recoveryData, ls->passwordData,
                    ls->showRecoveryKey);
            }
            TovraCore::TovraSession::removeDeviceKeyCache();
            m_main.signOut(false, TovraLoginMode::LOGIN_SSO_MIGRATION);
        } else {
            TovraCore::TovraSession *active = TovraCore::TovraSession::activeSession();
            // Without an active session the switchboard step is skipped, but the receipt is still
            // processed and loginComplete still runs.
            if (active) {
                // Address and token go into the session first, because the switchboard login below
                // reads them back from it. An empty token leaves the current one in place.
                active->setSwitchboardAddress(ls->sessionValueA);
                if (ls->sessionValueB.isEmpty())
                    qCInfo(lcApp, "RELOGIN: Switchboard token not provided, using current token.");
                else
                    active->setSwitchboardToken(ls->sessionValueB);
                runtimeSwitchboardLogin(active->switchboardAddress(),
                    TovraCore::TovraSession::contextUserNameHash(), active->appId(),
                    active->switchboardToken(), active->networkId(), true);
            }
            m_main.signInController()->loginReceiptProcessActions(ls);
            // The switchboard login above was passed the network id held before this point; the id
            // from the answer is stored afterwards, ahead of loginComplete. The state is still
            // RELOGIN_STARTED, which SessionLoader::loginComplete needs to bring the session back
            // to STARTED.
            if (active) {
                active->setNetworkId(ls->networkId);
                active->setLoginValue(ls->networkVersion);
            }
            m_main.loginComplete();
        }
        ls->deleteLater();
        return;
    }
    // A refused or failed renewal. lastLoginTime was set to the present above, so taking off 1920
    // makes the next check due at once.
    emit m_main.signalOnlineFlag(false);
    m_state.setApplicationState(RELOGIN_FAILED);
    m_state.lastLoginTime -= kFailedReloginBackSecs;
    const int code = ls->apiStatus;
    // These three codes end the session, with refusalMode settling the final sign-in mode. With
    // another code the session stays open in RELOGIN_FAILED and the next check tries again.
    if (code == 3 || code == 4 || code == 56) {
        m_main.showError(ls->errorText);
        m_main.signOut(false,
            m_state.refusalMode(code == 56 ? TovraLoginMode::LOGIN_SSO_EXPIRED
                                           : TovraLoginMode::LOGIN_SSO_KICKOUT));
    }
    ls->deleteLater();
}

// Counts a refused sign-in against the device and resets the account when SessionPolicy says so.
// Returns true if that reset took place, so the caller knows that the local data is gone.
bool ReloginController::handleFailedLogin(const QString &errorText, int failureDetail)
{
    // Puts off the offline recovery. An attempt stamped at 1000 moves to 1120, so unless something
    // else changes the time, reloginCheck tries again only after 1240 instead of 1120.
    m_state.lastLoginTime += 120;
    const int count = m_state.settings.incrementFailedLoginAttempts();
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    // Without an environment, or with a value that is not a number, the limit is 0, which the log
    // line reports as a disabled lockout.
    const int limit = environment ? environment->forceDeviceLockout().toInt() : 0;
    qCInfo(lcApp).noquote() << QStringLiteral("DEVICE LOGIN: ") + QString::number(count)
            + (limit != 0 ? QStringLiteral(" retries. (Forced Lockout: ") + QString::number(limit)
                        + QStringLiteral(" retries)")
                          : QStringLiteral(" retries. (Forced Lockout: disabled)"));

    // Worked out before the reset, which wipes the database whose existence is tested here. The
    // outcome is kept because the message at the end is built from it.
    const SessionPolicy::LockoutOutcome outcome = SessionPolicy::lockoutOutcome(
        count, limit, failureDetail, TovraDBAdapter::databaseFileExists());
    if (outcome.reset) {
        m_state.settings.setLastAttemptedUser(QString());
        slotResetAccount();
        if (m_state.quickMain)
            m_state.quickMain->resetAndShowInitialScreen();
    }
    // After a reset the store was cleared; the key is written again on purpose (off).
    if (m_state.appContext)
        m_state.settings.setAutoLogin(false);
    if (TovraCore::TovraSession::activeSession()) {
        qCInfo(lcApp, "closing an existing session");
        // Closing waits 100 ms, so this method and its caller finish first. With m_main as the
        // context object, the call is dropped if m_main is destroyed in the meantime.
        QTimer::singleShot(100, &m_main, &tovraMain::slotCloseSession);
    }
    // This text is matched exactly and shows no message. If its wording changes where it is
    // produced, it has to change here as well.
    if (errorText != QLatin1String("Unable to unlock device"))
        m_main.showError(SessionPolicy::lockoutText(outcome, errorText));
    return outcome.reset;
}

// Asks the user before wiping local data that cannot be read. Without a front end there is nobody
// to ask, so the text is logged and nothing is reset.
void ReloginController::offerDamagedDataReset(const QString &text)
{
    qCInfo(lcApp).noquote() << QStringLiteral("SHOWERROR(): ") + text;
    if (!m_state.quickMain)
        return;
    // The answer arrives later, when this controller may be gone, so the callback holds a guarded
    // pointer and tests it first. Button 1 is RESET by its place in the list; another answer
    // leaves the data alone.
    QPointer<ReloginController> self(this);
    m_state.quickMain->showMessageBox(
        text, tr("DAMAGED LOCAL DATA"), { tr("CANCEL"), tr("RESET") }, [self](int button) {
            if (!self || button != 1)
                return;
            self->m_state.settings.setLastAttemptedUser(QString());
            self->slotResetAccount();
            if (self->m_state.quickMain)
                self->m_state.quickMain->resetAndShowInitialScreen();
        });
}

// Returns the device to a state without an account: sign out, wipe the database, clean the data
// folder, clear the settings, then blank what the front end holds. The network settings survive;
// slotResetDevice clears those too.
void ReloginController::slotResetAccount()
{
    // A sign-in still under way may have no session yet, so it is recognised by its state and
    // ended as well. Signing out comes first, so that the session is not left running on files
    // that are being removed.
    if (m_state.session || TovraCore::TovraSession::activeSession()
        || m_state.applicationState == LOGIN_STARTED)
        m_main.signOut(false, TovraLoginMode::LOGIN_RESET);
    m_state.setApplicationState(LOGOUT, false);
    // The database goes first: its file is among the data folder's files.
    TovraLocalData::wipeLocalDatabase();
    // A registration resets the device while its video may still be compressed or sent.
    const bool videoInUse = m_state.quickMain && m_state.quickMain->recordedVideoInUse();
    // Without a front end videoInUse is false, so the verification files are removed.
    TovraLocalData::cleanDataFolder(
        videoInUse ? TovraLocalData::VerifyFiles::Keep : TovraLocalData::VerifyFiles::Remove);
    m_state.settings.clear();
    m_state.settings.sync();
    m_state.settings.clearPassword();
    // The front end keeps its own network id and user id, which clearing the settings above does
    // not reach.
    if (m_state.quickMain) {
        if (m_state.quickMain->qmlSettings())
            m_state.quickMain->qmlSettings()->setSsoNetworkId(QString());
        if (m_state.quickMain->dashboard())
            m_state.quickMain->dashboard()->setMyUserId(QString());
    }
}

// The network settings are a separate store from the account's settings, which is why
// slotResetAccount leaves them alone. They are cleared even when there is no environment to reset.
void ReloginController::resetNetworkBootstrap()
{
    if (EnvironmentMgr *environment = runtimeEnvironmentMgr())
        environment->reset();
    m_state.networkSettings.clear();
    m_state.networkSettings.sync();
}

void ReloginController::slotResetDevice()
{
    slotResetAccount();
    resetNetworkBootstrap();
}

// Both arguments are references that are read again after the reset, so they must not refer to
// strings that the reset clears.
void ReloginController::slotResetAccountAndLogin(const QString &userid, const QString &pass)
{
    qCInfo(lcApp, "resetting account");
    slotResetAccount();
    qCInfo(lcApp, "trying to register device");
    m_main.slotLoginStart(userid, pass, QString(), QString(), QString(), false);
}

// Asks the server to suspend this device, found by its app id among the session's devices. The
// first visible match is used and the loop ends there; without a match nothing is sent and the
// state stays as it is.
void ReloginController::slotSuspendCurrentDevice()
{
    // Besides avoiding a second request, this protects m_stateBeforeSuspend: a repeated call would
    // save SUSPENDING as the state to return to.
    if (m_state.applicationState == SUSPENDING)
        return;
    TovraCore::TovraSession *active = TovraCore::TovraSession::activeSession();
    if (!active || !active->deviceMan())
        return;
    const QString ownAppId = active->appId();
    const QList<TovraDeviceInfo *> devices = active->deviceMan()->devices();
    for (const TovraDeviceInfo *device : devices) {
        if (!device || device->hidden || device->appId != ownAppId)
            continue;
        m_stateBeforeSuspend = m_state.applicationState;
        m_state.setApplicationState(SUSPENDING);
        auto *request = new TovraDeviceSuspendContext(device);
        deliverCompletion(
            request, this, [this](TovraDeviceSuspendContext *done) { slotSuspendDone(done); },
            Qt::AutoConnection);
        // With no request under way there will be no answer to restore the state, so it is put
        // back here and the request freed.
        if (!runtimePostRequest(request, false, 0)) {
            delete request;
            m_state.setApplicationState(m_stateBeforeSuspend);
            m_main.showServerConnectionError();
        }
        return;
    }
}

// Success resets the account and the network settings, and slotResetAccount moves the state on to
// LOGOUT. If the state is no longer SUSPENDING, the answer is ignored and only freed.
void ReloginController::slotSuspendDone(TovraDeviceSuspendContext *c)
{
    if (!c)
        return;
    if (m_state.applicationState == SUSPENDING) {
        if (!c->succeeded()) {
            // The account stays as it was, and so does the session's state.
            m_state.setApplicationState(m_stateBeforeSuspend);
            m_main.showError(c->errorString());
        } else {
            slotResetAccount();
            resetNetworkBootstrap();
        }
    }
    c->deleteLater();
}

void ReloginController::slotSetSuspendError()
{
    // The flag is up just while signOut runs. Left standing, it would make the next reloginCheck
    // of an online session sign out again.
    m_state.suspendLogoutPending = true;
    m_main.signOut(false, TovraLoginMode::LOGIN_NATIVE);
    m_state.suspendLogoutPending = false;
}

void ReloginController::slotAdminDeviceSuspend()
{
    m_main.showError(
        tr("System has reset this device as a result of an external device suspension by "
           "user."));
    slotResetAccount();
    resetNetworkBootstrap();
}

// Two codes have their own handling, and the rest sign out with the reason shown. For a needed
// migration the user is not signed out here: a renewal is started, and slotReloginDone carries out
// the migration if the answer asks for one.
void ReloginController::slotAdminUserSuspend(SBSessionError code, const QString &reason)
{
    switch (code) {
    case SB_ERROR_OIDC_LOGIN_FAILED:
        m_main.showError(tr("Your SSO session has expired, please reauthenticate to log back in."));
        m_main.slotLogout(false, TovraLoginMode::LOGIN_SSO_EXPIRED);
        return;
    case SB_ERROR_OIDC_NEED_MIGRATE:
        slotReloginStart();
        return;
    default:
        m_main.showError(tr("You have been logged out of the system.\nREASON: %1").arg(reason));
        m_main.slotLogout(false, TovraLoginMode::LOGIN_NATIVE);
        return;
    }
}
