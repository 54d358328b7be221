/*
 * Runs a sign-in as a state machine on loginState, with the same context posted again for each
 * further run. loginInit opens the local database and picks the state: a plain login, a migration
 * first, or a registration that recovers the keys after a password change. Migration and
 * registration run as separate contexts whose completion sets the next state and calls postAgain.
 * makeRequest then builds the body for that state and processResponse sorts the reply, which may
 * send the run back through the registration once.
 */
#include "signin/TovraLoginContext.h"

#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraAPICodeStrings.h"
#include "core/api/TovraApiLog.h"
#include "core/api/TovraHttpRequest.h"
#include "core/api/TovraSession.h"
#include "core/api/TovraStatusStrings.h"
#include "core/api/TovraTaskService.h"
#include "core/model/TovraAccount.h"
#include "core/model/TovraStateSyncMan.h"
#include "core/runtime/TovraAppClock.h"
#include "core/runtime/TovraEndpoints.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/runtime/TovraTime.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraMachineIdentity.h"
#include "platform/tovracore/TovraCoreStatus.h"
#include "signin/TovraDeviceSettingsFile.h"
#include "signin/TovraMigrate117Context.h"
#include "signin/TovraRegisterUserContext.h"
#include "signin/TovraRegistrationCtx.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QRecursiveMutex>

namespace {

constexpr int kAccountRowMissing = -201;
constexpr int kUnlockImpossible = 2;
constexpr int kApiServerError = 9;

} // namespace

// The boot time is sampled once: bootTimeCheck compares it with the account's and a kept sign-in
// saves it there, so both use the same value.
TovraLoginContext::TovraLoginContext(
    const QString &userName_, const QString &password_, const QString &code_, int clientVersion_)
    : TovraRequestContext(RequestUserLogin, 0, RequestNone)
    , userName(userName_)
    , password(password_)
    , code(code_)
    , clientVersion(clientVersion_)
    , hostBootTime(bootTime())
{ }

// User name and password stay empty: loginInit opens no database for a re-sign-in, and buildLogin
// takes the name from the open session.
TovraLoginContext::TovraLoginContext()
    : TovraRequestContext(RequestUserLogin, 0, RequestNone)
    , relogin(true)
    , hostBootTime(bootTime())
{ }

// The secrets are wiped only here because later runs still need them, for instance the password
// when makeRequest creates a recovered database key.
TovraLoginContext::~TovraLoginContext()
{
    TovraDBAdapter::wipeString(password);
    TovraDBAdapter::wipeString(oldPassword);
    TovraDBAdapter::wipeString(rememberedPassword);
    storageKeys.fill('\0');
}

bool TovraLoginContext::checkPreconditions()
{
    return true;
}

void TovraLoginContext::emitCompleted()
{
    emit signalRequestCompleted(this);
}

void TovraLoginContext::databaseUpgrading(bool upgrading)
{
    emit dbDownloadStarted(upgrading);
}

// A plain cast, so the values of LoginState and TovraLoginPhase must stay equal; a state added to
// one needs the same number in the other.
TovraLoginPhase TovraLoginContext::loginPhase() const
{
    return static_cast<TovraLoginPhase>(loginState);
}

// StateNone after a failure and StateInit with a session already open both fall to Error.
TovraLoginStep TovraLoginContext::nextLoginStep()
{
    switch (loginInit()) {
    case StateMigrate:
        return TovraLoginStep::MigrateToNewApi;
    case StateChangePasswordRegister:
        return TovraLoginStep::ChangePasswordRegistration;
    case StateLogin:
        return TovraLoginStep::Login;
    default:
        return TovraLoginStep::Error;
    }
}

void TovraLoginContext::startMigrationRequest()
{
    startMigration();
}

void TovraLoginContext::enterChangePasswordRegistration()
{
    startPasswordChangeRegistration();
}

void TovraLoginContext::closeLocalDatabase()
{
    TovraDBAdapter::closeDatabase();
}

// Only records the failure and does not call finish(). A later loginInit returns StateNone at
// once, since it works only from StateInit.
int TovraLoginContext::failInit(const QString &text)
{
    errorText = text;
    qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Error, ") + text;
    loginState = StateNone;
    return StateNone;
}

// Drops the half-built request and returns false, so callers can return its result directly. It
// replaces an earlier apiStatus with -1 and does not call finish().
bool TovraLoginContext::failRequest(const QString &text)
{
    apiStatus = -1;
    errorText = text;
    qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Error, ") + text;
    delete httpRequest;
    httpRequest = nullptr;
    return false;
}

// An apiStatus set beforehand survives: a reply code of 9 stays 9, while 0 becomes -1.
bool TovraLoginContext::failLogin(const QString &text, bool closeDatabase)
{
    if (closeDatabase && !relogin) {
        offlineEligible = false;
        closeLocalDatabase();
    }
    if (apiStatus == 0)
        apiStatus = -1;
    errorText = text;
    qCDebug(lcApi).noquote() << typeName() + QStringLiteral(":  Failed, Error = ") + text;
    finish();
    return false;
}

void TovraLoginContext::postAgain()
{
    // A new run of this context on the service it came from.
    slotProcessDeferredTask();
}

QString TovraLoginContext::damagedLocalDataText()
{
    return tr("This device holds damaged local data that cannot be opened. Reset the app to "
              "sign in again.");
}

// Failed and WrongPassword are left out: with one of them from both attempts, loginInit takes the
// password-change route and not the damaged-data error.
bool TovraLoginContext::isDamagedData(TovraDatabaseStatus status)
{
    return status == TovraDatabaseStatus::KeyFileDamaged
        || status == TovraDatabaseStatus::KeyFileEmpty
        || status == TovraDatabaseStatus::NotADatabase;
}

// An empty key ends the attempt before the database is touched, and *status then tells about the
// key file. When *key is filled the caller must wipe it, also after the database refused it.
bool TovraLoginContext::openWithPassword(
    int mode, QString *key, bool *locked, TovraDatabaseStatus *status)
{
    *key = TovraDBAdapter::loadDatabaseKey(password, deviceIdentifier, mode, status);
    if (key->isEmpty())
        return false;
    // The key came out of the key file: a database that refuses it is damaged or not ours.
    return TovraDBAdapter::initializeDB(0, *key, locked, this, status);
}

int TovraLoginContext::loginInit()
{
    if (loginState != StateInit)
        return loginState;
    if (relogin) {
        if (!TovraCore::TovraSession::activeSession())
            return failInit(tr("Invalid session for relogin."));
        if (isSessionClosing())
            return failInit(tr("Client is in logging out process."));
        loginState = StateLogin;
        return loginState;
    }
    if (TovraCore::TovraSession::activeSession())
        return StateInit; // already signed in: the error return, nothing changed
    if (!TovraDBAdapter::databaseFileExists()) {
        status = -1;
        return failInit(tr("There is no database, cannot log in"));
    }
    deviceIdentifier = TovraMachineIdentity::userSid();
    if (deviceIdentifier.isEmpty()) {
        offlineEligible = false;
        return failInit(tr("Internal library error, could not retrieve device indentifier."));
    }
    bool locked = false;
    bool opened = false;
    // The key itself never goes to the log.
    qCDebug(lcApi, "DBKEY (loginInit): ");
    // The cached key is tried first and needs no password. If the database turns out to be locked,
    // the password attempts are skipped and the run ends in the lock error below.
    QString key = TovraCore::TovraSession::databaseKeyFromCache();
    if (!key.isEmpty())
        opened = TovraDBAdapter::initializeDB(0, key, &locked, this);
    // Set from both password attempts. Plain KeyFileDamaged with wrapped WrongPassword gives
    // false, so the password-change route follows; plain KeyFileDamaged with wrapped
    // KeyFileDamaged gives true. Plain NotADatabase is enough by itself.
    bool damaged = false;
    if (!password.isEmpty() && !opened && !locked) {
        TovraDBAdapter::wipeString(key);
        TovraDatabaseStatus plain = TovraDatabaseStatus::Failed;
        opened = openWithPassword(0, &key, &locked, &plain);
        if (!opened && !locked) {
            TovraDBAdapter::wipeString(key);
            TovraDatabaseStatus wrapped = TovraDatabaseStatus::Failed;
            opened = openWithPassword(1, &key, &locked, &wrapped);
            // The plain form speaks for the password; a key file in the wrapped form reads as
            // damaged in the plain form, so the wrapped attempt has the last word on damage.
            damaged = plain != TovraDatabaseStatus::WrongPassword
                && (plain == TovraDatabaseStatus::NotADatabase || isDamagedData(wrapped));
        }
    }
    TovraDBAdapter::wipeString(key);
    if (opened) {
        loginState = StateLogin;
        TovraCore::TovraAccount account(1);
        if (account.id != 1) {
            status = -1;
            return failInit(tr("Invalid account for login."));
        }
        if (!account.wsSeed.isEmpty())
            loginState = StateMigrate;
        return loginState;
    }
    if (!locked && damaged) {
        // Another password cannot help here, and the server must not count it as a wrong one.
        localDataDamaged = true;
        offlineEligible = false;
        closeLocalDatabase();
        status = -1;
        return failInit(damagedLocalDataText());
    }
    if (!locked) {
        // The password does not open the database: it was changed on another device.
        oldPassword = password;
        // With resetPassword false, processResponse judges the reply of the following sign-in in
        // full. Only a change reported by the server sets it.
        resetPassword = false;
        loginState = StateChangePasswordRegister;
        return loginState;
    }
    closeLocalDatabase();
    status = -1;
    return failInit(tr("Unable to lock database"));
}

void TovraLoginContext::startMigration()
{
    TovraTaskService *service = taskService();
    if (loginState != StateMigrate || !service) {
        apiStatus = -1;
        errorText = tr("Attempting to migrate to new server API, but not in correct login state.");
        finish();
        return;
    }
    auto *migration = new TovraMigrate117Context(password, clientVersion);
    connect(
        migration, &TovraMigrate117Context::signalRequestCompleted, this,
        [this](TovraMigrate117Context *done) {
            const bool ok = done->succeeded();
            // The migration is still emitting its signal here, so it must not be deleted directly.
            done->deleteLater();
            // Closed after a success too; the login run then opens its own session in openSession.
            TovraCore::TovraSession::closeSession(true);
            if (!ok) {
                apiStatus = -1;
                errorText = tr("Migration failed!");
                finish();
                return;
            }
            loginState = StateLogin;
            postAgain();
        },
        Qt::DirectConnection);
    // When the post is refused the context is still ours, so it is deleted and the run finished
    // here and not in the handler.
    if (!service->postRequest(migration, false, 0)) {
        delete migration;
        apiStatus = -1;
        errorText = tr("Migration failed!");
        finish();
    }
}

void TovraLoginContext::startPasswordChangeRegistration()
{
    TovraTaskService *service = taskService();
    if (loginState != StateChangePasswordRegister || !service) {
        apiStatus = -1;
        errorText
            = tr("Attempting to process change password login, but not in PASSWORD_CHANGE state.");
        finish();
        return;
    }
    const TovraRegistrationCredentials credentials(userName, QStringLiteral("UNUSED"), QString());
    // Coming from loginInit, oldPassword equals the typed password; coming from processResponse it
    // is the remembered one, which may be empty.
    auto *registration = new TovraRegisterUserContext(userName, oldPassword, password,
        deviceIdentifier, TovraMachineIdentity::defaultDeviceName(), false, false, false, false,
        credentials, nullptr, true, 0, false, m_environment);
    connect(
        registration, &TovraRegisterUserContext::signalRequestCompleted, this,
        [this](TovraRegisterUserContext *done) {
            if (!done->succeeded()) {
                TovraCore::TovraSession::closeSession(true);
                failureDetail = done->failureDetail;
                // The server judged the password; an aborted check (no answer) is no refusal.
                refused = done->apiStatus > 0;
                done->deleteLater();
                if (!relogin) {
                    closeLocalDatabase();
                    offlineEligible = false;
                }
                // Without an answer the reason is the missing connection, not the password.
                apiStatus = refused ? -1 : -100;
                // A registration status of 9 gives refused, -1 and "Invalid password"; a status of
                // 0 or below gives -100 and the registration's own error text.
                errorText = refused ? tr("Invalid password") : done->errorString();
                finish();
                return;
            }
            // Taken over before the registration goes away: makeRequest writes the salt and
            // creates the database key from these.
            storageKeys = done->storageKeysWithPassword(password);
            deviceSalt = done->deviceSalt();
            done->deleteLater();
            loginState = StateChangePasswordLogin;
            postAgain();
        },
        Qt::DirectConnection);
    if (!service->postRequest(registration, false, 0)) {
        delete registration;
        apiStatus = -1;
        errorText = tr("Invalid password");
        finish();
    }
}

// Replaces the current session with a new one from account row 1. The caller must not delete the
// result, which is reached again through TovraSessionHold. On failure the database is closed and
// errorText set before null is returned.
TovraCore::TovraSession *TovraLoginContext::openSession()
{
    if (TovraCore::TovraAccount::checkAccountRow() != 1) {
        status = -1;
        offlineEligible = false;
        closeLocalDatabase();
        errorText = TovraStatusStrings::statusText(kAccountRowMissing);
        return nullptr;
    }
    auto *account = new TovraCore::TovraAccount(1);
    TovraCore::TovraSession::logout();
    auto *session = new TovraCore::TovraSession(account, password, deviceIdentifier, clientVersion);
    // An inactive session is not kept, so it and its account are deleted here, after its status
    // has been read.
    if (!session->isActive()) {
        closeLocalDatabase();
        offlineEligible = false;
        status = -1;
        errorText = tr("Error during login");
        qCDebug(lcApi).noquote() << TovraStatusStrings::statusText(session->status());
        delete session;
        delete account;
        return nullptr;
    }
    return session;
}

// The stored boot time may differ by the tolerance, ends included: with 1000 stored and a GUI, 998
// to 1002 make the run eligible for offline use. Any difference clears relogin, so at 1001
// processResponse handles the reply as a full sign-in and saves the new boot time. Without a
// session or account the stored value counts as 0. The hold nests inside the one makeRequest
// keeps, so holds must be able to nest on one thread.
void TovraLoginContext::bootTimeCheck()
{
    const TovraSessionHold hold;
    TovraCore::TovraSession *session = hold.session();
    accountBootTime = (session && session->account()) ? session->account()->bootTime : 0;
    const bool withGui
        = QCoreApplication::instance() && QCoreApplication::instance()->inherits("QGuiApplication");
    const qint64 tolerance = withGui ? 2 : 10;
    if (hostBootTime >= accountBootTime - tolerance && hostBootTime <= accountBootTime + tolerance)
        offlineEligible = true;
    if (hostBootTime != accountBootTime)
        relogin = false;
}

bool TovraLoginContext::buildLogin(TovraCore::TovraSession *session, bool passwordChange)
{
    // After a recovered password change neither the code nor the SSO tokens are passed on.
    const QString text = passwordChange
        ? session->loginRequestString(session->userName(), relogin, 1, {}, {}, {})
        : session->loginRequestString(
            session->userName(), relogin, 0, code, ssoAccessToken, ssoRefreshToken);
    if (text.isEmpty()) {
        if (!relogin) {
            closeLocalDatabase();
            offlineEligible = false;
        }
        return failRequest(TovraStatusStrings::statusText(session->status()));
    }
    if (session->appId().isEmpty())
        return failRequest(TovraStatusStrings::statusText(TOVRA_STATUS_NO_SESSION));
    // May clear relogin, so it comes after the text that carries the flag; moved up, a changed
    // boot time would alter the request.
    bootTimeCheck();
    return makeSessionBody(endpointUrl(TovraEndpoint::DoLogin), text, 1)
        || failRequest(TovraStatusStrings::statusText(status));
}

bool TovraLoginContext::makeRequest()
{
    httpRequest = nullptr;
    if (loginState == StateLogin) {
        // An open session is read under a hold: a sign-out on another thread waits for it.
        const TovraSessionHold hold;
        TovraCore::TovraSession *session = hold.session();
        if (relogin && !session)
            return failRequest(tr("Active session required for relogin."));
        if (!relogin) {
            session = openSession();
            if (!session) {
                qCDebug(lcApi).noquote()
                    << typeName() + QStringLiteral(": Error, cannot generate login request, ");
                // openSession has already set errorText; failRequest would replace it.
                apiStatus = -1;
                return false;
            }
            // Settings saved with the account apply before the server answers; those in the reply
            // follow in processResponse.
            EnvironmentMgr *environment = m_environment ? m_environment : runtimeEnvironmentMgr();
            if (environment && !session->account()->envJson.isEmpty())
                environment->parseUserSettingsJson(
                    QString::fromUtf8(session->account()->envJson), false);
        }
        return buildLogin(session, false);
    }
    if (loginState == StateChangePasswordLogin) {
        // write() refuses an empty salt, so the first test lets a run without one go on. A failed
        // write ends the run before the database key is created.
        if (!deviceSalt.isEmpty() && !TovraDeviceSettingsFile::write(deviceSalt))
            return failRequest(tr("There was a problem writing device encryption information"));
        bool ok = false;
        QString key = TovraDBAdapter::createDatabaseKey(storageKeys, password, &ok);
        bool locked = false;
        // After a change reported by the server the database may still be open from the first run;
        // it is then not opened again. The session below is reused in the same way.
        if (ok && !TovraDBAdapter::isOpen())
            ok = TovraDBAdapter::initializeDB(0, key, &locked, this);
        TovraDBAdapter::wipeString(key);
        if (!ok)
            return failRequest(tr("There was a problem initializing the database"));
        const TovraSessionHold hold;
        TovraCore::TovraSession *session = hold.session();
        if (!session)
            session = openSession();
        if (!session)
            return failRequest(tr("There was an internal problem generating a session"));
        return buildLogin(session, true);
    }
    return failRequest(tr("Login request cannot be generated for invalid login state."));
}

// Copies the values because the result object dies with processResponse. It also runs for a reply
// that reports a password change, before that change is dealt with.
void TovraLoginContext::copyReceipt(const TovraCore::TovraLoginResult &r)
{
    updateAvailable = r.updateAvailable;
    forceUpgrade = r.upgradeRequired;
    receiptFlag = r.receiptFlag4;
    passwordChangeReceived = r.passwordChanged;
    deviceSuspended = r.deviceSuspended;
    suppressServerMessage = r.messageSuppressed;
    networkId = r.networkId;
    serverMessage = r.loginMessage;
    userSettingsJson = r.userSettingsJson;
    sessionValueA = r.switchboardAddress;
    sessionValueB = r.switchboardToken;
    storageBucketId = r.fileStorage1;
    storageAccessKey = r.fileStorage2;
    storageSecret = r.fileStorage3;
    storageUrl = r.fileStorage4;
    passwordChangeState = r.unlockState;
    receiptValueB = r.receiptInteger12;
    contactBackupVersion = r.receiptNumber15;
    networkVersion = r.networkVersion;
    receiptValueC = r.receiptNumber28;
    ssoMigration = r.migrationFlag;
    migrationNetworkId = r.receiptText30;
    recoveryData = QByteArray::fromBase64(r.ssoToken1.toLatin1());
    passwordData = QByteArray::fromBase64(r.ssoToken2.toLatin1());
    showRecoveryKey = r.furtherStepPending;
}

bool TovraLoginContext::processResponse()
{
    std::unique_ptr<TovraCore::TovraLoginResult> result;
    bool kept = false;
    {
        // The session is read under a hold: a sign-out on another thread waits for the reading
        // instead of freeing the session under it. Nothing is told while it is held.
        const TovraSessionHold hold;
        TovraCore::TovraSession *session = hold.session();
        // The server's session key is a secret: it is not logged.
        if (session)
            result = session->processLoginResponse(replyBody);
        // A kept reply implies a session, as the result can only come from one; session is
        // therefore used below without a test.
        kept = result && result->apiCode == 0 && !resetPassword
            && result->unlockState != kUnlockImpossible && !result->passwordChanged;
        if (kept) {
            copyReceipt(*result);
            TovraCore::TovraAccount *account = session->account();
            QMutexLocker lock(&TovraDBAdapter::databaseMutex());
            // The stored value is replaced only when both sides have one and they differ; an empty
            // one in the reply changes nothing.
            if (account && !account->verifyInfo.isEmpty() && !result->verifyInfo.isEmpty()
                && account->verifyInfo != result->verifyInfo) {
                account->verifyInfo = result->verifyInfo;
                account->dirty = true;
            }
            if (relogin) {
                if (session->stateSyncMan())
                    session->stateSyncMan()->syncMessageStates();
            } else if (account) {
                account->bootTime = hostBootTime;
                account->dirty = true;
            }
            if (account && account->dirty)
                account->save();
        }
    }
    // Code 9 counts as an undecodable reply only with a negative serverTime; with 0 or more it
    // falls to the next test and is a refusal.
    if (!result || (result->apiCode == kApiServerError && result->serverTime < 0)) {
        status = -1;
        return failLogin(tr("Internal error - Could not decode a login receipt."), true);
    }
    if (result->apiCode != 0) {
        apiStatus = result->apiCode;
        refused = true;
        return failLogin(TovraAPICodeStrings::codeText(result->apiCode), true);
    }
    // Reply to the second sign-in after a reported password change. Its receipt is not copied, so
    // the members keep the first reply's values, and passwordChanged is not looked at again, which
    // keeps the run from looping.
    if (resetPassword) {
        qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Reset Password succeeded.");
        finish();
        return true;
    }
    if (result->unlockState == kUnlockImpossible) {
        unlockImpossible = true;
        return failLogin(tr("Unable to unlock device"), false);
    }
    if (kept) {
        EnvironmentMgr *environment = m_environment ? m_environment : runtimeEnvironmentMgr();
        if (!userSettingsJson.isEmpty() && environment) {
            qCDebug(lcApi).noquote()
                << typeName() + QStringLiteral(": User settings init/refresh to environment.");
            environment->parseUserSettingsJson(userSettingsJson, true);
        }
        qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Login succeeded.");
        finish();
        return true;
    }
    // The earlier tests leave only replies with passwordChanged set. An unlockState of 0 ends as a
    // wrong password; other values go on towards the recovery.
    if (result->unlockState == 0) {
        refused = true;
        return failLogin(tr("Invalid password"), true);
    }
    copyReceipt(*result);
    // The typed password is the remembered one, so the reported change has made it out of date and
    // the user must enter the new one.
    if (!rememberedPassword.isEmpty() && rememberedPassword == password) {
        refused = true;
        return failLogin(
            tr("Password was changed on another device. Please login with new password."), true);
    }
    // Empty when nothing is remembered. This value, resetPassword and loginState must be set
    // before postAgain, because the new run reads them.
    oldPassword = rememberedPassword;
    resetPassword = true;
    loginState = StateChangePasswordRegister;
    postAgain();
    return true;
}
