// Refused sign-ins and the device lock-out, the account and device resets, and the suspensions of
// this device.
#include "app/SessionPolicy.h"
#include "app/TovraAppLog.h"
#include "app/tovraMain.h"
#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraAccountContexts.h"
#include "core/api/TovraSession.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraDeviceMan.h"
#include "core/store/TovraLocalData.h"
#include "ui/front/TovraFrontEnd.h"
#include "ui/models/DashboardData.h"
#include "ui/models/Settings.h"

#include <QPointer>
#include <QTimer>

// Refused sign-ins, damaged local data and device suspensions all lead here to the same wipe.
// slotResetAccount ends a running session first and then clears the local store, the data folder,
// the account settings and the ids held by the user interface; resetNetworkBootstrap adds the
// environment and the network settings for a full device reset. A suspension asked for on this
// device is a round trip: slotSuspendCurrentDevice saves the state and posts a request, and
// slotSuspendDone either wipes the device or puts that state back. A suspension reported by the
// admin slots waits for no answer.
bool tovraMain::handleFailedLogin(const QString &errorText, int failureDetail)
{
    // Each refusal adds 120, so three in a row add 360; signOut sets the value back to 0.
    lastLoginTime += 120;
    const int count = settings.incrementFailedLoginAttempts();
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    // With no environment manager the limit is 0, which the log line below reports as a disabled
    // lock-out.
    const int limit = environment ? environment->forceDeviceLockout().toInt() : 0;
    qCInfo(lcApp).noquote() << QStringLiteral("DEVICE LOGIN: ") + QString::number(count)
            + (limit != 0 ? QStringLiteral(" retries. (Forced Lockout: ") + QString::number(limit)
                        + QStringLiteral(" retries)")
                          : QStringLiteral(" retries. (Forced Lockout: disabled)"));

    const SessionPolicy::LockoutOutcome outcome = SessionPolicy::lockoutOutcome(
        count, limit, failureDetail, TovraDBAdapter::databaseFileExists());
    if (outcome.reset) {
        settings.setLastAttemptedUser(QString());
        slotResetAccount();
        if (quickMain)
            quickMain->resetAndShowInitialScreen();
    }
    // After a reset the store was cleared; the key is written again on purpose (off).
    if (appContext)
        settings.setAutoLogin(false);
    // The close is put off by 100 ms, so this handler finishes first. With this object as the
    // timer's context, the call is dropped if the object is destroyed before then.
    if (TovraCore::TovraSession::activeSession()) {
        qCInfo(lcApp, "closing an existing session");
        QTimer::singleShot(100, this, &tovraMain::slotCloseSession);
    }
    // This one text is kept from the user, though the attempt has been counted and may have caused
    // a reset. The match is on the exact wording, so a changed message would be shown.
    if (errorText != QLatin1String("Unable to unlock device"))
        showError(SessionPolicy::lockoutText(outcome, errorText));
    return outcome.reset;
}

void tovraMain::offerDamagedDataReset(const QString &text)
{
    qCInfo(lcApp).noquote() << QStringLiteral("SHOWERROR(): ") + text;
    if (!quickMain)
        return;
    // The answer can arrive after this object is gone. The guarded pointer is null by then, and
    // the callback does nothing.
    QPointer<tovraMain> self(this);
    quickMain->showMessageBox(
        text, tr("DAMAGED LOCAL DATA"), { tr("CANCEL"), tr("RESET") }, [self](int button) {
            // Buttons are told apart by their place in the list above: RESET is number 1, counted
            // from 0. Reordering the labels would change what triggers the wipe.
            if (!self || button != 1)
                return;
            self->settings.setLastAttemptedUser(QString());
            self->slotResetAccount();
            if (self->quickMain)
                self->quickMain->resetAndShowInitialScreen();
        });
}

void tovraMain::slotResetAccount()
{
    // signOut is called directly and not through slotLogout, so no conversation backup is posted
    // and the session is down before its files are removed.
    if (session || TovraCore::TovraSession::activeSession() || applicationState == LOGIN_STARTED)
        signOut(false, TovraLoginMode::LOGIN_RESET);
    setApplicationState(LOGOUT, false);
    // The database goes first: its file is among the data folder's files.
    TovraLocalData::wipeLocalDatabase();
    TovraLocalData::cleanDataFolder();
    settings.clear();
    settings.sync();
    settings.clearPassword();
    if (quickMain) {
        if (quickMain->qmlSettings())
            quickMain->qmlSettings()->setSsoNetworkId(QString());
        if (quickMain->dashboard())
            quickMain->dashboard()->setMyUserId(QString());
    }
}

void tovraMain::resetNetworkBootstrap()
{
    if (EnvironmentMgr *environment = runtimeEnvironmentMgr())
        environment->reset();
    // These settings are separate from the account's, which is why slotResetAccount alone leaves
    // the network set-up in place.
    networkSettings.clear();
    networkSettings.sync();
}

void tovraMain::slotResetDevice()
{
    // The account goes first because its sign-out may still read values from the environment
    // manager.
    slotResetAccount();
    resetNetworkBootstrap();
}

void tovraMain::slotResetAccountAndLogin(const QString &userid, const QString &pass)
{
    qCInfo(lcApp, "resetting account");
    slotResetAccount();
    qCInfo(lcApp, "trying to register device");
    slotLoginStart(userid, pass, QString(), QString(), QString(), false);
}

void tovraMain::slotSuspendCurrentDevice()
{
    if (applicationState == SUSPENDING)
        return;
    TovraCore::TovraSession *active = TovraCore::TovraSession::activeSession();
    if (!active || !active->deviceMan())
        return;
    const QString ownAppId = active->appId();
    const QList<TovraDeviceInfo *> devices = active->deviceMan()->devices();
    for (const TovraDeviceInfo *device : devices) {
        if (!device || device->hidden || device->appId != ownAppId)
            continue;
        // Saved before the state changes, since both a refused post and a failed answer restore
        // it.
        m_stateBeforeSuspend = applicationState;
        setApplicationState(SUSPENDING);
        auto *request = new TovraDeviceSuspendContext(device);
        connect(request, &TovraDeviceSuspendContext::signalRequestCompleted, this,
            &tovraMain::slotSuspendDone);
        if (!runtimePostRequest(request, false, 0)) {
            delete request;
            setApplicationState(m_stateBeforeSuspend);
            showServerConnectionError();
        }
        return;
    }
}

void tovraMain::slotSuspendDone(TovraDeviceSuspendContext *c)
{
    if (!c)
        return;
    // An answer that arrives after the state has moved on, for example through a sign-out, is only
    // disposed of.
    if (applicationState == SUSPENDING) {
        if (!c->succeeded()) {
            // The account stays as it was, and so does the session's state.
            setApplicationState(m_stateBeforeSuspend);
            showError(c->errorString());
        } else {
            slotResetAccount();
            resetNetworkBootstrap();
        }
    }
    c->deleteLater();
}

void tovraMain::slotSetSuspendError()
{
    suspendLogoutPending = true;
    signOut(false, TovraLoginMode::LOGIN_NATIVE);
    suspendLogoutPending = false;
}

void tovraMain::slotAdminDeviceSuspend()
{
    showError(tr("System has reset this device as a result of an external device suspension by "
                 "user."));
    slotResetAccount();
    resetNetworkBootstrap();
}

void tovraMain::slotAdminUserSuspend(SBSessionError code, const QString &reason)
{
    // Only the default case shows the given reason. The migration case starts a new login without
    // a message or a sign-out.
    switch (code) {
    case SB_ERROR_OIDC_LOGIN_FAILED:
        showError(tr("Your SSO session has expired, please reauthenticate to log back in."));
        slotLogout(false, TovraLoginMode::LOGIN_SSO_EXPIRED);
        return;
    case SB_ERROR_OIDC_NEED_MIGRATE:
        slotReloginStart();
        return;
    default:
        showError(tr("You have been logged out of the system.\nREASON: %1").arg(reason));
        slotLogout(false, TovraLoginMode::LOGIN_NATIVE);
        return;
    }
}
