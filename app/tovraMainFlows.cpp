// Lock-out, account flows, session ticks, tray, sleep and wake, sign-out and errors of the
// controller. Placeholders so that the controller links; the few that the sign-in road already
// relies on do the least that keeps it working.
#include "app/tovraMain.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/store/TovraMachineIdentity.h"
#include "signin/TovraRegisterUserContext.h"
#include "signin/TovraRegistrationCtx.h"
#include "ui/front/TovraFrontEnd.h"

#include <QByteArray>
#include <QStringList>

// Lock-out, account reset and device suspension.
bool tovraMain::handleFailedLogin(const QString &errorText, int failureDetail)
{
    // Claims no failure as handled: the answer is false for every text and detail, so the caller
    // keeps the failure.
    Q_UNUSED(errorText)
    Q_UNUSED(failureDetail)
    return false;
}
void tovraMain::slotResetAccount()
{ }
void tovraMain::slotResetDevice()
{ }
void tovraMain::slotResetAccountAndLogin(const QString &userid, const QString &pass)
{
    Q_UNUSED(userid)
    Q_UNUSED(pass)
}
void tovraMain::slotSuspendCurrentDevice()
{ }
void tovraMain::slotSuspendDone(TovraDeviceSuspendContext *c)
{
    Q_UNUSED(c)
}
void tovraMain::slotSetSuspendError()
{ }
void tovraMain::slotAdminDeviceSuspend()
{ }
void tovraMain::slotAdminUserSuspend(SBSessionError code, const QString &reason)
{
    Q_UNUSED(code)
    Q_UNUSED(reason)
}

// Registration, password change and account termination.
void tovraMain::slotRegisterEnterprise(const QString &userId, const QString &password,
    const QString &transactionid, bool newUser, bool sync, bool isRekey)
{
    // Set before the request is posted and whatever newUser says; registrationDone sets it again
    // only for a new user.
    settings.setFirstLogin(true);
    const TovraRegistrationCredentials credentials(userId, transactionid, QString());
    auto *registration = new TovraRegisterUserContext(userId, password, QString(),
        TovraMachineIdentity::userSid(), TovraMachineIdentity::defaultDeviceName(), newUser, sync,
        isRekey, false, credentials, nullptr, false, 0, false);
    // Positions 2 and 3 carry the user id and password through the request to registrationDone,
    // which reads them back by the same numbers to sign in. Change both places together, and fill
    // them before posting.
    registration->arguments.insert(2, userId);
    registration->arguments.insert(3, password);
    // Queued, so the slot runs from the event loop after the request's emit has returned, not
    // inside it. The context must therefore stay alive until slotRegistrationDone has run.
    connect(registration, &TovraRegisterUserContext::signalRequestCompleted, this,
        &tovraMain::slotRegistrationDone, Qt::QueuedConnection);
    // Ownership splits here: a request that could not be posted is deleted at once, while a posted
    // one is released by slotRegistrationDone when it completes.
    if (!runtimePostRequest(registration, false, 0))
        delete registration;
}
void tovraMain::slotRegisterOnPrem(const QString &username, const QString &password,
    const QString &newPassword, const QString &salt, const QString &transactionid, bool newUser,
    bool sync)
{
    Q_UNUSED(username)
    Q_UNUSED(password)
    Q_UNUSED(newPassword)
    Q_UNUSED(salt)
    Q_UNUSED(transactionid)
    Q_UNUSED(newUser)
    Q_UNUSED(sync)
}
void tovraMain::slotRegistrationDone(TovraRegisterUserContext *c)
{
    // A null context is ignored, since both arguments of the next call are read from it.
    if (!c)
        return;
    // Runs to its end before the context is released, so registrationDone may read the arguments
    // and error text but must not delete the context.
    registrationDone(c, c->newUser, c->failureDetail);
    c->deleteLater();
}
void tovraMain::slotSSORegistrationDone(TovraRequestContext *c)
{
    Q_UNUSED(c)
}
// Turns a finished registration into a sign-in, or into an error box. The context must not be null
// and stays the caller's.
void tovraMain::registrationDone(TovraRegisterUserContext *c, bool newUser, int failureDetail)
{
    Q_UNUSED(failureDetail)
    if (!c->succeeded()) {
        // A failed registration ends here: the last successful user is left as it was and no
        // sign-in starts.
        showError(c->errorText);
        return;
    }
    // With "anna" as the registered userId, position 2 gives "anna" back, and that name is both
    // remembered and signed in.
    const QString user = c->getArgument(2).toString();
    const QString password = c->getArgument(3).toString();
    if (newUser)
        settings.setFirstLogin(true);
    // Recorded on the success of the registration, without waiting for the result of the sign-in
    // below.
    settings.setLastSuccessfulUser(user);
    // Reuses the password just registered, so the user need not type it again. The empty strings
    // are the code and the two single sign-on tokens; the final false is isMigration.
    slotLoginStart(user, password, QString(), QString(), QString(), false);
}
void tovraMain::slotChangePasswordShow()
{ }
void tovraMain::slotChangePasswordStart(const QString &oldPwd, const QString &newPwd)
{
    Q_UNUSED(oldPwd)
    Q_UNUSED(newPwd)
}
void tovraMain::slotChangePWRegCheckDone(TovraRegisterUserContext *c)
{
    Q_UNUSED(c)
}
void tovraMain::slotChangePasswordDone(TovraChangePasswordContext *c)
{
    Q_UNUSED(c)
}
void tovraMain::slotTerminateAccountStart(const QString &password)
{
    Q_UNUSED(password)
}
void tovraMain::slotTerminateAccountRegCheckDone(TovraRegisterUserContext *regCtx)
{
    Q_UNUSED(regCtx)
}
bool tovraMain::writeDeviceSettingsFile(const QByteArray &bytes)
{
    // Nothing is stored, and false reports that to the caller.
    Q_UNUSED(bytes)
    return false;
}
QStringList tovraMain::preRegistrationKeyPhrase()
{
    // Callers must cope with a phrase of no words.
    return {};
}
void tovraMain::renewPreRegistrationData()
{ }

// Session ticks, messages, contacts and policy.
void tovraMain::slotStatus()
{
    const TovraApplicationState s = applicationState;
    // Stamped on each tick, whatever the state, in whole seconds of the controller's clock. At the
    // default 960 ms period two ticks can share a value: 10.00 and 10.96 both give 10.
    lastStatusTick = nowSecs();
    // The re-sign-in check needs both one of these three states and a session. STARTED without a
    // session does nothing more, and neither does LOGOUT, which signOut sets.
    if ((s == RELOGIN_FAILED || s == STARTED || s == WAKE) && session)
        reloginCheck();
}
void tovraMain::slotBackupTick()
{ }
void tovraMain::slotFileTransferServiceState(TovraServiceState state)
{
    Q_UNUSED(state)
}
void tovraMain::slotTaskServiceState(TovraServiceState state)
{
    Q_UNUSED(state)
}
void tovraMain::slotMessageStart(const QString &inMsg, TovraCore::TovraConvo *currentConvo)
{
    Q_UNUSED(inMsg)
    Q_UNUSED(currentConvo)
}
void tovraMain::slotMessageDone(TovraSendContext *ctx)
{
    Q_UNUSED(ctx)
}
void tovraMain::slotResendSelectedMessagesSlot(
    bool isRoomMsg, const QString &convoId, const QVariant &msgIds)
{
    Q_UNUSED(isRoomMsg)
    Q_UNUSED(convoId)
    Q_UNUSED(msgIds)
}
void tovraMain::slotResendDone(TovraSendContext *ctx)
{
    Q_UNUSED(ctx)
}
void tovraMain::slotKillSelectedMessagesSlot(
    bool isRoomMsg, const QString &convoId, const QVariant &msgIds)
{
    Q_UNUSED(isRoomMsg)
    Q_UNUSED(convoId)
    Q_UNUSED(msgIds)
}
void tovraMain::slotDevInfoStart()
{ }
void tovraMain::slotDevInfoDone(TovraAccountInfoGetContext *c)
{
    Q_UNUSED(c)
}
void tovraMain::slotGetProfiles(const QList<TovraCore::TovraUser *> &users, bool needsBackup)
{
    Q_UNUSED(users)
    Q_UNUSED(needsBackup)
}
void tovraMain::slotGetProfile(TovraCore::TovraUser *user)
{
    Q_UNUSED(user)
}
void tovraMain::slotFriendFinderConfigComplete(bool findContacts)
{
    Q_UNUSED(findContacts)
}
void tovraMain::updateFriendFinder(bool enable)
{
    Q_UNUSED(enable)
}
void tovraMain::updateUseMacContacts(bool enable)
{
    Q_UNUSED(enable)
}
void tovraMain::validateEmailContact(const QString &address)
{
    Q_UNUSED(address)
}
void tovraMain::validatePhoneContact(const QString &number)
{
    Q_UNUSED(number)
}
void tovraMain::slotEmailValidate(TovraContactValidateContext *c)
{
    Q_UNUSED(c)
}
void tovraMain::slotPhoneValidate(TovraContactValidateContext *c)
{
    Q_UNUSED(c)
}
void tovraMain::slotUserVideoUpdate(const QString &vinfo)
{
    Q_UNUSED(vinfo)
}
void tovraMain::slotSendVideoId(const QString &userName)
{
    Q_UNUSED(userName)
}
bool tovraMain::sendNotNowVerification(const QString &userName)
{
    Q_UNUSED(userName)
    return false;
}
void tovraMain::applyMessageTTLSettings()
{ }

// Tray, notifications, sleep and wake, sign-out and errors.
void tovraMain::createTrayIcon()
{ }
void tovraMain::showTrayMsg(const QString &msg)
{
    Q_UNUSED(msg)
}
void tovraMain::slotTrayShow()
{ }
void tovraMain::slotClientSleepHandler(bool isSleep)
{
    Q_UNUSED(isSleep)
}
void tovraMain::slotLogout(bool isclosing, TovraLoginMode::Mode mode)
{
    // Slot and direct call share one path, so a sign-out behaves the same from either.
    signOut(isclosing, mode);
}
void tovraMain::slotOnExit()
{ }
void tovraMain::showMessageNotification(bool given, TovraCore::TovraMessage *message)
{
    Q_UNUSED(given)
    Q_UNUSED(message)
}
// The order matters: timers first, then the announcements, then the state and sign-in fields, and
// the front end last.
void tovraMain::signOut(bool isclosing, TovraLoginMode::Mode mode)
{
    // With the timers stopped first, no new timeout can start a status tick if a receiver of the
    // signals below runs an event loop.
    Q_UNUSED(isclosing)
    statusTimer.stop();
    backupTimer.stop();
    spareTimer.stop();
    // Directly connected receivers of these two signals run before the state changes, so they
    // still find the old application state and sign-in fields.
    emit signalLoggingout();
    emit signalOnlineFlag(false);
    setApplicationState(LOGOUT);
    // Reset before the front end is called, so anything it calls back into finds the signed-out
    // values.
    freshSignIn = true;
    onlineLogin = false;
    lastLoginTime = 0;
    // The mode is used only here; without a front end the sign-out is still complete on the
    // controller's side.
    if (quickMain)
        quickMain->stopSession(mode);
}
void tovraMain::showError(const QString &text, const QString &title)
{
    // Without a front end the text is dropped silently, so a failed registration then shows
    // nothing.
    if (quickMain)
        quickMain->showMessageBox(text, title, {}, {});
}
void tovraMain::showServerConnectionError()
{ }
QString tovraMain::formatRelativeDateTime(qint64 secondsSinceEpoch)
{
    // The result is a null string for any input, zero and negative values included.
    Q_UNUSED(secondsSinceEpoch)
    return {};
}
QString tovraMain::formatDuration(qint64 seconds)
{
    Q_UNUSED(seconds)
    return {};
}
