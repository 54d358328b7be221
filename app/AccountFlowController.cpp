// Registration, password change and account termination.
#include "app/AccountFlowController.h"

#include "app/TovraAppLog.h"
#include "app/tovraMain.h"
#include "app/wiring/TovraRememberedPassword.h"
#include "core/api/TovraAPICodeStrings.h"
#include "core/api/TovraAccountContexts.h"
#include "core/api/TovraChangePasswordContext.h"
#include "core/api/TovraServerReach.h"
#include "core/api/TovraSession.h"
#include "core/control/TovraKeyVerificationMgr.h"
#include "core/model/TovraAccount.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraDirectories.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/runtime/TovraSecretText.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraMachineIdentity.h"
#include "core/store/TovraPreRegistrationData.h"
#include "platform/tovracore/TovraCoreStatus.h"
#include "signin/TovraAccountDeviceContexts.h"
#include "signin/TovraOIDCWorkFlow.h"
#include "signin/TovraRegisterUserContext.h"
#include "signin/TovraRegistrationContext.h"
#include "signin/TovraRegistrationCtx.h"
#include "signin/UserSelfProvisioningHelper.h"
#include "ui/front/PostRequest.h"
#include "ui/front/TovraFrontEnd.h"
#include "ui/models/DashboardData.h"
#include "ui/models/Settings.h"

#include <QFile>
#include <QSaveFile>

#include <cstdio>

namespace {

// The user name travels in the argument map; passwords travel in the context's wiping members.
enum RegistrationArgument { kArgUser = 2 };

// Server code of a password refused too often (a refused one is TovraApiCode::kWrongPassword);
// past the attempt limit the password change signs the user out.
constexpr int kLockedPassword = 14;
// The limit is compared with >= against the count that incrementFailedLoginAttempts returns: at 1
// or 2 the user may try again, at 3 the attempts are used up. kLockedPassword ends them at
// whatever count.
constexpr int kMaxPasswordAttempts = 3;

// The user record is asked first and the session's own name is the fallback; with neither, the
// result is an empty string. The password change and the termination both build their credentials
// from it.
QString ownUserName()
{
    if (TovraCore::TovraUser *self = TovraCore::TovraUser::getSelfUser())
        return self->getUserName();
    TovraCore::TovraSession *active = TovraCore::TovraSession::activeSession();
    return active ? active->userName() : QString();
}

// Whole or not at all, owner-only from the first byte.
bool writeOwnerOnly(const QString &path, const QByteArray &bytes)
{
    // QSaveFile collects the bytes in a temporary file and puts it in the target's place only at
    // commit(), so a failure at an earlier step leaves a file already at this path as it was.
    QSaveFile file(path);
    // The order matters: permissions are narrowed after the open and before the write, so the
    // bytes never sit under a wider mode. A short write counts as a failure, since a cut-off file
    // must not replace a whole one.
    if (!file.open(QIODevice::WriteOnly)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(bytes) != bytes.size() || !file.commit()) {
        file.cancelWriting();
        return false;
    }
    return true;
}

// A new account takes the signing key its identity video's words were made from.
TovraPreRegistrationRecord *recordOf(TovraPreRegistrationData *data)
{
    // The cast is not checked at run time, so record() must point at a TovraPreRegistrationRecord.
    // Null data gives a null record, and the registration is then posted without one.
    return data ? static_cast<TovraPreRegistrationRecord *>(data->record()) : nullptr;
}

// The setter runs only when the value changes, so repeating the current status does nothing.
// Callers that need a status to be noticed again have to leave it first.
void setRegStatus(TovraFrontEnd *frontEnd, int status)
{
    UserSelfProvisioningHelper *helper = frontEnd ? frontEnd->selfProvisioningHelper() : nullptr;
    if (helper && helper->regStatus() != status)
        helper->setRegStatus(status);
}

} // namespace

void AccountFlowController::slotRegisterEnterprise(const QString &userId, const QString &password,
    const QString &transactionid, bool newUser, bool sync, bool isRekey)
{
    if (noServerConfigured()) {
        // Nothing to ask: the screen leaves its busy state and says what is missing.
        if (m_state.quickMain && m_state.quickMain->dashboard())
            m_state.quickMain->dashboard()->setLoginAnimation(false);
        m_main.showError(noServerText());
        // After an earlier failure the status may still be 2, and setRegStatus would skip another
        // 2. Going through 0 turns it into a change again: 2, 0, 2.
        setRegStatus(m_state.quickMain, 0);
        setRegStatus(m_state.quickMain, 2);
        return;
    }
    m_state.settings.setFirstLogin(true);
    // No password hash is passed here, so the third credential is empty; slotRegisterOnPrem fills
    // that place with its salted hash.
    const TovraRegistrationCredentials credentials(userId, transactionid, QString());
    auto *registration = new TovraRegisterUserContext(userId, password, QString(),
        TovraMachineIdentity::userSid(), TovraMachineIdentity::defaultDeviceName(), newUser, sync,
        isRekey, false, credentials, recordOf(m_state.preRegistrationData.get()), false, 0, false);
    // registrationDone reads the name back under this key for the sign-in that follows, so it has
    // to be in the map before the request is posted.
    registration->arguments.insert(kArgUser, userId);
    // The signal arrives while the request is still under way. registrationDone clears the flag
    // again on success and on failure, before it looks at the result.
    connect(registration, &TovraRegisterUserContext::signalLoginLegacyUser, this, [this] {
        if (m_state.quickMain && m_state.quickMain->dashboard())
            m_state.quickMain->dashboard()->setLegacyUserMigrating(true);
    });
    // Back to 0 before posting, so that the 2 set by a failed registrationDone is a change and
    // reaches the helper even on a second try.
    setRegStatus(m_state.quickMain, 0);
    postRequest(
        registration, this, [this](TovraRegisterUserContext *done) { slotRegistrationDone(done); });
}

// The old password serves only to make the hash, while newPassword is what the context carries as
// its password. registrationDone therefore signs in with the new one.
void AccountFlowController::slotRegisterOnPrem(const QString &username, const QString &password,
    const QString &newPassword, const QString &salt, const QString &transactionid, bool newUser,
    bool sync)
{
    // Without a salt there is nothing to hash the password with, and the credentials then carry an
    // empty hash.
    const QString hash = salt.isEmpty() ? QString() : createAuthHash(password, salt);
    // The hash proves the password: it stays out of the log.
    qCInfo(lcApp).noquote() << QStringLiteral("Password Hash=")
            + (hash.isEmpty() ? QString() : QStringLiteral("(set)"));
    const TovraRegistrationCredentials credentials(username, transactionid, hash);
    auto *registration = new TovraRegisterUserContext(username, newPassword, QString(),
        TovraMachineIdentity::userSid(), TovraMachineIdentity::defaultDeviceName(), newUser, sync,
        false, false, credentials, recordOf(m_state.preRegistrationData.get()), false, 0, false);
    registration->arguments.insert(kArgUser, username);
    postRequest(
        registration, this, [this](TovraRegisterUserContext *done) { slotRegistrationDone(done); });
}

void AccountFlowController::slotRegistrationDone(TovraRegisterUserContext *c)
{
    if (!c)
        return;
    registrationDone(c, c->newUser, c->failureDetail);
}

// Takes the end of any account request the sign-on flow can hand over. The three account contexts
// wrap an inner registration, which supplies the user name; a plain TovraRegisterUserContext goes
// the password way instead.
void AccountFlowController::slotSSORegistrationDone(TovraRequestContext *c)
{
    if (!c)
        return;
    TovraRegistrationContext *made = nullptr;
    if (auto *create = qobject_cast<TovraCreateAccountContext *>(c))
        made = create->registration;
    else if (auto *add = qobject_cast<TovraAddDeviceContext *>(c))
        made = add->registration;
    else if (auto *reset = qobject_cast<TovraResetAccountContext *>(c))
        made = reset->registration;
    // This test comes before the success test because registrationDone handles both outcomes
    // itself. The -1 means there is no failure detail: a wrong password then ends after the error
    // message, without handleFailedLogin and without status 2.
    if (auto *registration = qobject_cast<TovraRegisterUserContext *>(c))
        registrationDone(registration, true, -1);
    else if (!c->succeeded())
        m_main.showError(c->errorString());
    else if (made)
        ssoRegistrationDone(made->userName);
    // registrationDone's early returns lead back here, so the request is released on every path
    // past the null check. The deletion waits for the event loop, which lets code still using the
    // object further up the stack finish.
    c->deleteLater();
}

// The single sign-on account requests carry no password: without this the screen would stay at
// "COMPLETING REGISTRATION..." for good. The sign-in takes the tokens of the sign-on that led here.
void AccountFlowController::ssoRegistrationDone(const QString &user)
{
    setRegStatus(m_state.quickMain, 0);
    m_state.settings.setFirstLogin(true);
    if (m_state.quickMain && m_state.quickMain->qmlSettings())
        m_state.quickMain->qmlSettings()->setSsoNetworkId(m_state.quickMain->ssoNetworkId());
    m_state.settings.setLastSuccessfulUser(user);
    // Without a front end or workflow no sign-in can start, but the first-login mark and the user
    // name are already stored at this point.
    if (!m_state.quickMain || !m_state.quickMain->oidcWorkFlow())
        return;
    // This device was registered just now: its first session greets it as a new device.
    m_state.quickMain->setNewDeviceRegistration(true);
    // This comes last because the sign-in it starts relies on the settings and the new-device mark
    // made above.
    m_state.quickMain->oidcWorkFlow()->loginWithTokens();
}

// The common end of password registrations. A failure is shown and, unless it is a wrong password
// dealt with separately, moves the screen to status 2; a success records the user and goes
// straight on to the sign-in with the password the request carried.
void AccountFlowController::registrationDone(
    TovraRegisterUserContext *c, bool newUser, int failureDetail)
{
    if (m_state.quickMain && m_state.quickMain->dashboard()
        && m_state.quickMain->dashboard()->legacyUserMigrating())
        m_state.quickMain->dashboard()->setLegacyUserMigrating(false);
    if (!c->succeeded()) {
        m_main.showError(serverUnreachable(*c) ? serverUnreachableText() : c->errorString());
        if (c->apiStatus == TovraApiCode::kWrongPassword) {
            // With -1 there is no detail to pass on, so the message shown above is the whole
            // answer.
            if (failureDetail == -1)
                return;
            // True means handleFailedLogin has dealt with the refusal, and the status stays
            // untouched. On false the refusal is treated like other failures and ends in status 2.
            if (m_main.handleFailedLogin(c->errorString(), failureDetail))
                return;
        }
        setRegStatus(m_state.quickMain, 2);
        return;
    }
    const QString user = c->getArgument(kArgUser).toString();
    QString password = c->password.text();
    setRegStatus(m_state.quickMain, 0);
    if (newUser) {
        m_state.settings.setFirstLogin(true);
        if (m_state.quickMain && m_state.quickMain->qmlSettings())
            m_state.quickMain->qmlSettings()->setSsoNetworkId(m_state.quickMain->ssoNetworkId());
    }
    m_state.settings.setLastSuccessfulUser(user);
    m_main.slotLoginStart(user, password, QString(), QString(), QString(), false);
    // Only after slotLoginStart has received the password; wiping earlier would hand it a blank
    // one.
    TovraSecretText::wipe(password);
}

void AccountFlowController::slotChangePasswordShow()
{
    m_state.session = TovraCore::TovraSession::activeSession();
}

// The change runs in three steps. This request checks the old password with the server,
// slotChangePWRegCheckDone prepares the new local files and posts the change itself, and
// slotChangePasswordDone puts the files into use. Each way out reports through
// signalChangePasswordCompleted, whose last argument is true only when the attempts are used up.
void AccountFlowController::slotChangePasswordStart(const QString &oldPwd, const QString &newPwd)
{
    if (oldPwd == newPwd) {
        emit m_main.signalChangePasswordCompleted(
            false, tr("The new password must be different from the old password"), false);
        return;
    }
    const QString user = ownUserName();
    const TovraRegistrationCredentials credentials(user, QStringLiteral("UNUSED"), QString());
    // The same context type as a registration, but with newUser false, no pre-registration record
    // and a true after it where the registrations pass false. Both passwords travel in it, since
    // the next step needs them again.
    auto *check = new TovraRegisterUserContext(user, oldPwd, newPwd,
        TovraMachineIdentity::userSid(), TovraMachineIdentity::defaultDeviceName(), false, true,
        false, false, credentials, nullptr, true, 0, false);
    if (!postRequest(check, this,
            [this](TovraRegisterUserContext *done) { slotChangePWRegCheckDone(done); }))
        emit m_main.signalChangePasswordCompleted(false, QStringLiteral("Internal Failure"), false);
}

// The pending key file is not renamed into place like the device settings: slotChangePasswordDone
// reads it back and hands its bytes to createDatabaseKey.
QString AccountFlowController::pendingKeyFilePath() const
{
    return TovraDBAdapter::keyFilePath() + QStringLiteral(".pending");
}

QString AccountFlowController::pendingDeviceSettingsPath() const
{
    // Made by the same helper as the path of ds.tvr, which this file replaces by a rename once the
    // change is accepted.
    return runtimeDataFilePath(QStringLiteral("ds.tvr.pending"));
}

// Also needed before new files are written: a device settings file left by an interrupted change
// would otherwise be taken for this one's whenever the current check brings no salt. Removing a
// file that does not exist does no harm.
void AccountFlowController::discardPendingPasswordFiles()
{
    QFile::remove(pendingKeyFilePath());
    QFile::remove(pendingDeviceSettingsPath());
}

void AccountFlowController::slotChangePWRegCheckDone(TovraRegisterUserContext *c)
{
    if (!c)
        return;
    if (!c->succeeded()) {
        // A current password the server refused counts like a refused change: without this, the
        // guesses typed into the drawer would never reach the attempt limit.
        const int code = c->apiStatus;
        if (code == TovraApiCode::kWrongPassword || code == kLockedPassword) {
            const int count = m_state.settings.incrementFailedLoginAttempts();
            // A locked account ends the attempts even at count 1. A plain wrong password below the
            // limit goes on to the general failure report instead.
            if (count >= kMaxPasswordAttempts || code == kLockedPassword) {
                emit m_main.signalChangePasswordCompleted(
                    false, tr("Invalid password attempts has been exceeded"), true);
                return;
            }
        }
        emit m_main.signalChangePasswordCompleted(false, QStringLiteral("Internal Failure"), false);
        return;
    }
    QString oldPwd = c->password.text();
    QString newPwd = c->newPassword.text();
    // Taken from the check's context now, because whoever posted it deletes it once this handler
    // returns.
    const QByteArray keyBlob = c->storageKeysWithPassword(newPwd);
    const QByteArray salt = c->deviceSalt();
    // Beside the files in use: only a change the server accepted replaces them, so a refusal
    // leaves the old password opening the data.
    discardPendingPasswordFiles();
    // The salt is optional and the key blob is not: an empty salt just writes no settings file, an
    // empty blob stops the change. When either write fails, both pending files go, so no half pair
    // is left.
    if ((!salt.isEmpty() && !writeOwnerOnly(pendingDeviceSettingsPath(), salt)) || keyBlob.isEmpty()
        || !writeOwnerOnly(pendingKeyFilePath(), keyBlob)) {
        TovraSecretText::wipe(oldPwd);
        TovraSecretText::wipe(newPwd);
        discardPendingPasswordFiles();
        const QString text = tr("There was a problem writing device encryption information");
        qCWarning(lcApp).noquote() << QStringLiteral(": Failed, Error = ") + text;
        emit m_main.signalChangePasswordCompleted(false, text, false);
        return;
    }
    auto *change = new TovraChangePasswordContext(
        oldPwd, newPwd, c->passwordChangeMaterialA(), c->passwordChangeMaterialB());
    TovraSecretText::wipe(oldPwd);
    TovraSecretText::wipe(newPwd);
    // If the change could not be posted, the prepared files belong to no request and are removed
    // here.
    if (!postRequest(change, this,
            [this](TovraChangePasswordContext *done) { slotChangePasswordDone(done); })) {
        discardPendingPasswordFiles();
        emit m_main.signalChangePasswordCompleted(false, QStringLiteral("Internal Failure"), false);
    }
}

void AccountFlowController::slotChangePasswordDone(TovraChangePasswordContext *c)
{
    if (!c)
        return;
    bool success = c->succeeded();
    if (success) {
        QFile pending(pendingKeyFilePath());
        QByteArray blob;
        if (pending.open(QIODevice::ReadOnly))
            blob = pending.readAll();
        pending.close();
        // Stays false until createDatabaseKey reports success, so a pending file that could not be
        // read, and so gave an empty blob, is not taken for a success here.
        bool ok = false;
        QString newPassword = c->newPassword.text();
        TovraDBAdapter::createDatabaseKey(blob, newPassword, &ok);
        TovraSecretText::wipe(newPassword);
        blob.fill('\0');
        const QString salt = pendingDeviceSettingsPath();
        // The salt moves only after the key step succeeded, so a failed key step leaves the ds.tvr
        // in use alone. No pending file means the check brought no salt, which is not an error.
        // QFile::rename refuses to overwrite an existing file, while POSIX rename replaces it in
        // one step.
        if (ok && QFile::exists(salt)
            && std::rename(QFile::encodeName(salt).constData(),
                   QFile::encodeName(runtimeDataFilePath(QStringLiteral("ds.tvr"))).constData())
                != 0)
            ok = false;
        if (!ok)
            qCWarning(lcApp,
                "CHANGE PASSWORD: the server took the new password, the local files "
                "could not follow; the next sign-in recovers the keys.");
        // Done even when the local files could not follow: the server already holds the new
        // password, so what was remembered or cached under the old one must not be used again.
        if (m_state.appContext) {
            tovraRemoveRememberedPassword();
            TovraCore::TovraSession::removeStorageKeyCache();
            TovraCore::TovraSession::removeDeviceKeyCache();
        }
    }
    // Runs for every outcome. After a refusal this drops both prepared files; after a success the
    // salt has usually been renamed away and only the key file is left to remove.
    discardPendingPasswordFiles();
    const QString errorText = c->errorString();
    const int code = c->apiStatus;
    // Starts from the stored count, so a failure that is no password refusal neither adds to it
    // nor clears it. With 1 stored, a dropped connection keeps 1 and reports its own error text.
    int count = m_state.settings.value(QStringLiteral("failedLoginAttempts"), 0).toInt();
    if (success && code != 14) {
        m_state.settings.resetFailedLoginAttempts();
        count = 0;
    } else if (!success && (code == TovraApiCode::kWrongPassword || code == kLockedPassword)) {
        count = m_state.settings.incrementFailedLoginAttempts();
    }
    if (count >= kMaxPasswordAttempts || code == kLockedPassword)
        emit m_main.signalChangePasswordCompleted(
            success, tr("Invalid password attempts has been exceeded"), true);
    else
        emit m_main.signalChangePasswordCompleted(success, errorText, false);
}

// Termination takes two requests after a local test: a check that yields the material the server
// wants, then the termination itself. Local data is touched only once the second one has
// succeeded.
void AccountFlowController::slotTerminateAccountStart(const QString &password)
{
    TovraCore::TovraSession *active = TovraCore::TovraSession::activeSession();
    // The password is first tried on the local session, so a wrong one is refused without asking
    // the server.
    if (!active || active->unlockWithPassword(password) != TOVRA_STATUS_OK) {
        m_main.showError(tr("Incorrect credentials - please try again."));
        return;
    }
    const QString user = ownUserName();
    const TovraRegistrationCredentials credentials(user, QStringLiteral("UNUSED"), QString());
    // The context takes a new password as in a password change, but nothing is changed: the next
    // step reads only the password and passwordChangeMaterialB.
    auto *check = new TovraRegisterUserContext(user, password, password + QStringLiteral("CHANGE"),
        TovraMachineIdentity::userSid(), TovraMachineIdentity::defaultDeviceName(), false, true,
        false, false, credentials, nullptr, true, 0, false);
    postRequest(check, this,
        [this](TovraRegisterUserContext *done) { slotTerminateAccountRegCheckDone(done); });
}

void AccountFlowController::slotTerminateAccountRegCheckDone(TovraRegisterUserContext *regCtx)
{
    if (!regCtx)
        return;
    // A failed check is the termination failing: the user asked for it and must learn it did not
    // happen.
    if (!regCtx->succeeded()) {
        m_main.showError(tr("Failed to terminate account."));
        return;
    }
    QString password = regCtx->password.text();
    auto *terminate = new TovraTerminateAccountContext(password, regCtx->passwordChangeMaterialB());
    TovraSecretText::wipe(password);
    if (!postRequest(terminate, this, [this](TovraTerminateAccountContext *done) {
            // A refusal must leave before the reset below, or the local data would be gone while
            // the account still exists.
            if (!done->succeeded()) {
                m_main.showError(tr("Failed to terminate account."));
                return;
            }
            // The account is gone: nothing of it stays on this machine (no backup, no database, no
            // key files), and the sign-in screen waits for a new user.
            m_main.slotResetAccount();
            if (m_state.quickMain)
                m_state.quickMain->resetAndShowInitialScreen();
        }))
        m_main.showError(tr("Failed to terminate account."));
}

// Replaces ds.tvr at once, unlike the password change, which keeps its version pending until the
// server agrees.
bool AccountFlowController::writeDeviceSettingsFile(const QByteArray &bytes)
{
    return writeOwnerOnly(runtimeDataFilePath(QStringLiteral("ds.tvr")), bytes);
}

// Creates the pre-registration data on first use and keeps it in the shared state. The
// registrations later pass the record of that same object, so the account gets the key these words
// stand for.
QStringList AccountFlowController::preRegistrationKeyPhrase()
{
    if (!m_state.preRegistrationData)
        m_state.preRegistrationData = std::make_unique<TovraPreRegistrationData>();
    const QByteArray key = m_state.preRegistrationData->getUserSigningKey();
    if (TovraCore::TovraKeyVerificationMgr *verification = runtimeKeyVerificationMgr())
        return verification->wordList(key, 2);
    return {};
}

// An existing object is renewed in place and otherwise one is made, so the shared state holds data
// afterwards in both cases. Words fetched earlier should be fetched again after this.
void AccountFlowController::renewPreRegistrationData()
{
    if (m_state.preRegistrationData)
        m_state.preRegistrationData->reinitialize();
    else
        m_state.preRegistrationData = std::make_unique<TovraPreRegistrationData>();
}
