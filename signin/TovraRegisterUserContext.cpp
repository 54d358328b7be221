/*
 * Drives a registration as a small state machine: requestType names the current step, and each
 * reply handler of the salt and check steps takes the next type from followUpTypes before stepDone
 * runs the same context again. The two base classes supply those steps; the last class dispatches
 * by type and adds the step that creates the local database. All steps share one registration
 * object, which carries the server's answers forward, and commitResult, which the check step fills
 * and the registration step cannot do without. A refused reply ends the run through fail.
 */
#include "signin/TovraRegisterUserContext.h"

#include "core/api/TovraAPICodeStrings.h"
#include "core/api/TovraApiLog.h"
#include "core/api/TovraHttpRequest.h"
#include "core/api/TovraStatusStrings.h"
#include "core/model/TovraAccount.h"
#include "core/model/TovraKeyPair.h"
#include "core/runtime/TovraEndpoints.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/store/TovraDBAdapter.h"
#include "platform/tovracore/TovraCoreStatus.h"
#include "signin/TovraDeviceSettingsFile.h"
#include "signin/TovraRegistrationCtx.h"
#include "signin/TovraSealedForm.h"

#include <QMutexLocker>
#include <QRecursiveMutex>

namespace {

constexpr int kApiUserExists = 6;
constexpr int kApiServerError = 9;
constexpr int kApiWrongPassword = 13;
constexpr int kApiPasswordLocked = 14;
constexpr int kApiOtherDevice = 15;
// Not looked up in the code table: a step that gets this value shows a message of its own.
constexpr int kLocalFailure = -2;
constexpr int kBotProduct = 3;

void log(const QString &line)
{
    qCDebug(lcApi).noquote() << line;
}

} // namespace

// ---- Salt step ----

TovraRegisterCheckGetSaltContext::TovraRegisterCheckGetSaltContext(const QString &deviceIdentifier,
    bool newUser, bool sync, bool rekey, bool optionB,
    const TovraRegistrationCredentials &credentials, TovraPreRegistrationRecord *preRegistration,
    int requestId)
    : TovraRequestContext(RequestRegisterCheckGetSalt, requestId, RequestRegisterCheck)
{
    registration = std::make_unique<TovraCore::TovraRegistrationCtx>(deviceIdentifier, newUser,
        TovraDeviceSettingsFile::read(), sync, rekey, optionB, credentials, preRegistration);
}

// The refusal flag is set for codes 13 and 14 alone, so a run that ends with another code leaves
// the key file in place.
TovraRegisterCheckGetSaltContext::~TovraRegisterCheckGetSaltContext()
{
    closeRegistration();
    // A key file that the refused password could not open is of no use: the next sign-in
    // re-registers the device and writes a new one. Transport failures keep it.
    if (!succeeded() && m_credentialsRefused)
        TovraDBAdapter::forgetDatabaseKey(); // the cached key and the key file
}

// Failure paths call this and the destructor calls it again, so close can run more than once on
// the same object. The object itself stays allocated, and checkResponse still reads its status
// afterwards.
void TovraRegisterCheckGetSaltContext::closeRegistration()
{
    if (registration)
        registration->close();
}

// Returns false in every case, so a reply handler can end with "return fail(...)". Callers set
// apiStatus or status first, because the test below looks at both.
bool TovraRegisterCheckGetSaltContext::fail(const QString &text)
{
    errorText = text;
    log(typeName() + QStringLiteral(": Failed, Error = ") + text);
    // With no server code and no library status, both values would still read as success; -1 marks
    // the run as failed.
    if (apiStatus == 0 && status == TOVRA_STATUS_OK)
        status = -1;
    finish();
    return false;
}

// When last is false, requestType must already name the next step, because the dispatchers read it
// on the new run.
void TovraRegisterCheckGetSaltContext::stepDone(bool last)
{
    if (last) {
        finish();
        return;
    }
    // The next step is a new run of this context on the same service.
    slotProcessDeferredTask();
}

// Picks one of four endpoints from the step and the product type: product type 3 with
// registrationStep false, for example, posts to RegisterBotUserCheck. The form takes the
// "json_secure" and "json_id" parts.
bool TovraRegisterCheckGetSaltContext::makeRegistrationBody(
    bool registrationStep, const QMap<QString, QString> &parts)
{
    const bool bot = TovraCore::TovraRegistrationCtx::productType() == kBotProduct;
    const TovraEndpoint endpoint = registrationStep
        ? (bot ? TovraEndpoint::RegisterBotUser : TovraEndpoint::RegisterUser)
        : (bot ? TovraEndpoint::RegisterBotUserCheck : TovraEndpoint::RegisterUserCheck);
    httpRequest = tovraSealedForm(QUrl(endpointUrl(endpoint)),
        parts.value(QStringLiteral("json_secure")), parts.value(QStringLiteral("json_id")));
    return true;
}

bool TovraRegisterCheckGetSaltContext::checkPreconditions()
{
    return saltPreconditions();
}

bool TovraRegisterCheckGetSaltContext::makeRequest()
{
    return saltRequest();
}

bool TovraRegisterCheckGetSaltContext::processResponse()
{
    return saltResponse();
}

// Runs before the request is built, so a failed update is reported with the text of code 9 without
// a server reply being involved.
bool TovraRegisterCheckGetSaltContext::saltPreconditions()
{
    if (!registration) {
        errorText = tr("No registration context.");
        return false;
    }
    if (!registration->update()) {
        closeRegistration();
        errorText = TovraAPICodeStrings::codeText(kApiServerError);
        log(typeName() + QStringLiteral(":") + errorText);
        return false;
    }
    return true;
}

bool TovraRegisterCheckGetSaltContext::saltRequest()
{
    // Cleared first, so that a return without a new request does not leave one from an earlier run
    // behind.
    httpRequest = nullptr;
    log(QStringLiteral("makeRequest: registerCheck Get SALT"));
    // The argument true asks for the salt variant of the check request; the check step calls the
    // same method with false.
    const QMap<QString, QString> parts
        = registration ? registration->checkRequest(true) : QMap<QString, QString>();
    if (!registration || registration->hasStatus() || parts.isEmpty()) {
        log(typeName() + QStringLiteral(": Failure, Unable to construct a query, Error = ")
            + TovraAPICodeStrings::codeText(kApiServerError));
        return false;
    }
    log(QStringLiteral("TovraRegisterCheckGetSaltContext: JSON=")
        + parts.value(QStringLiteral("json")));
    return makeRegistrationBody(false, parts);
}

bool TovraRegisterCheckGetSaltContext::saltResponse()
{
    const int code = registration->processGetSaltResult(replyBody);
    apiStatus = code;
    // The queue moves on before the code is examined, so even after a refused reply requestType no
    // longer names the salt step.
    if (!followUpTypes.isEmpty())
        requestType = followUpTypes.takeFirst();
    if (code != 0) {
        closeRegistration();
        return fail(code == kLocalFailure ? tr("Registration Failure(1)")
                                          : TovraAPICodeStrings::codeText(code));
    }
    // A legacy user is announced but does not stop the run: the check step follows either way.
    if (registration->legacyUser())
        emit signalLoginLegacyUser();
    log(typeName() + QStringLiteral(": Request succeeded."));
    // The salt is never the last step, not even for checkOnly, since the check that follows needs
    // it.
    stepDone(false);
    return true;
}

// ---- Check step ----

TovraRegisterCheckContext::TovraRegisterCheckContext(const QString &deviceIdentifier, bool newUser_,
    bool sync, bool rekey, bool optionB, const TovraRegistrationCredentials &credentials,
    TovraPreRegistrationRecord *preRegistration, bool checkOnly_, int requestId, bool flagC_)
    : TovraRegisterCheckGetSaltContext(
        deviceIdentifier, newUser_, sync, rekey, optionB, credentials, preRegistration, requestId)
    , checkOnly(checkOnly_)
    , flagC(flagC_)
    , newUser(newUser_)
{ }

// registerResponse passes this object to initializeDB as the event receiver; the upgrade notice
// becomes a signal here.
void TovraRegisterCheckContext::databaseUpgrading(bool upgrading)
{
    emit signalDbDownloadStarted(upgrading);
}

bool TovraRegisterCheckContext::checkStepPreconditions()
{
    if (!registration) {
        errorText = tr("No registration context.");
        return false;
    }
    // An existing database file means this device already has an account. Only flagC or checkOnly
    // lets the check go on beside it.
    if (TovraDBAdapter::databaseFileExists() && !flagC && !checkOnly) {
        closeRegistration();
        errorText = tr("Cannot register if there is an existing account.");
        return false;
    }
    // Tested before update, so an error recorded during construction or the salt step is shown
    // with its own text and not with the general one of code 9.
    if (registration->hasStatus()) {
        closeRegistration();
        errorText = TovraStatusStrings::statusText(registration->status());
        return false;
    }
    if (!registration->update()) {
        closeRegistration();
        errorText = TovraAPICodeStrings::codeText(kApiServerError);
        return false;
    }
    return true;
}

// Uses registration without testing it and so relies on checkStepPreconditions having turned a
// missing one away.
bool TovraRegisterCheckContext::checkRequest()
{
    httpRequest = nullptr;
    log(QStringLiteral("makeRequest: registerCheck"));
    const QMap<QString, QString> parts = registration->checkRequest(false);
    if (registration->hasStatus() || parts.isEmpty()) {
        log(typeName() + QStringLiteral(": Failure, Unable to construct a query, Error = ")
            + TovraAPICodeStrings::codeText(kApiServerError));
        return false;
    }
    log(QStringLiteral("TovraRegisterCheckContext: JSON=") + parts.value(QStringLiteral("json")));
    return makeRegistrationBody(false, parts);
}

// Keeps the result for the registration step, which takes the request parts, the account and the
// key pair from it. A null result means the commit failed, and the reason is then in the
// registration's status.
bool TovraRegisterCheckContext::commitRegistration()
{
    commitResult = registration->commit();
    return commitResult != nullptr;
}

// Three outcomes count as accepted and are committed: code 0, code 15, and code 6 during a rekey.
// The other codes close the registration and fail.
bool TovraRegisterCheckContext::checkResponse()
{
    const int code = registration->processCheckResult(replyBody);
    apiStatus = code;
    if (!followUpTypes.isEmpty())
        requestType = followUpTypes.takeFirst();
    // When rekeying, the name is expected to exist already. Code 6 is therefore a success with
    // rekey set and an ordinary refusal without it.
    const bool rekeyed = registration->rekey && code == kApiUserExists;
    if (rekeyed || code == 0 || code == kApiOtherDevice) {
        if (!commitRegistration()) {
            // The text is fetched before the registration is closed, while the status of the
            // failed commit is certain to be there.
            const QString text = TovraStatusStrings::statusText(registration->status());
            closeRegistration();
            // A commit may fail without recording a status; -1 then keeps the failure from reading
            // as success.
            status = registration->status() == TOVRA_STATUS_OK ? -1 : registration->status();
            return fail(text);
        }
        // Needed because the stepDone call below ends the run on a nonzero apiStatus: a rekey
        // answered with 6 goes on to the registration step only after this reset, while 15 stays
        // and stops it.
        if (rekeyed)
            apiStatus = 0;
        log(typeName() + QStringLiteral(": Request succeeded."));
        // Code 15 (last used on another device) ends here: the caller may offer to go on.
        stepDone(checkOnly || apiStatus != 0);
        return true;
    }
    if (code == kApiWrongPassword || code == kApiPasswordLocked)
        m_credentialsRefused = true;
    // The detail is read only for a wrong password, and before the registration is closed; for
    // other codes -1 means there is none.
    failureDetail = code == kApiWrongPassword ? registration->failureDetail() : -1;
    closeRegistration();
    return fail(code == kLocalFailure ? tr("Registration - Failure(2)")
                                      : TovraAPICodeStrings::codeText(code));
}

// ---- Registration step ----

TovraRegisterUserContext::TovraRegisterUserContext(const QString &userName,
    const QString &password_, const QString &newPassword_, const QString &deviceIdentifier,
    const QString &deviceName, bool newUser_, bool sync_, bool rekey_, bool optionB_,
    const TovraRegistrationCredentials &credentials, TovraPreRegistrationRecord *preRegistration,
    bool checkOnly_, int requestId, bool flagC_, EnvironmentMgr *environment)
    : TovraRegisterCheckContext(deviceIdentifier, newUser_, sync_, rekey_, optionB_, credentials,
        preRegistration, checkOnly_, requestId, flagC_)
    , password(password_)
    , newPassword(newPassword_)
    , newUser(newUser_)
    , sync(sync_)
    , optionB(optionB_)
    , rekey(rekey_)
{
    failureDetail = -1;
    // Appended behind the check type handed to the base constructor, which gives the order salt,
    // check, registration.
    followUpTypes.append(RequestRegisterUser);
    // If the registration object already carries an error, it is given no inputs; the
    // preconditions of the first step then report that error.
    if (!registration->hasStatus()) {
        registration->setEnvironment(environment ? environment : runtimeEnvironmentMgr());
        registration->setUserName(userName);
        registration->setPassword(password_);
        registration->setDeviceName(deviceName);
    }
    // A new name has no salt to ask for. An existing account is always asked for its salt: the
    // password proof is made with it.
    if (rekey || (newPassword.isEmpty() && newUser)) {
        // Dropping the salt type makes the run open with the check. For example, newUser with an
        // empty newPassword skips the salt, while newUser with a newPassword set asks for it
        // unless rekey is also set.
        requestType = followUpTypes.takeFirst();
    }
}

TovraRegisterUserContext::~TovraRegisterUserContext() = default;

bool TovraRegisterUserContext::checkPreconditions()
{
    switch (requestType) {
    case RequestRegisterUser:
        return registerPreconditions();
    case RequestRegisterCheck:
        return checkStepPreconditions();
    case RequestRegisterCheckGetSalt:
        return saltPreconditions();
    // An unknown type passes here and is stopped by makeRequest, which builds no request for it
    // and returns false.
    default:
        return true;
    }
}

bool TovraRegisterUserContext::makeRequest()
{
    switch (requestType) {
    case RequestRegisterUser:
        return registerRequest();
    case RequestRegisterCheck:
        return checkRequest();
    case RequestRegisterCheckGetSalt:
        return saltRequest();
    default:
        httpRequest = nullptr;
        return false;
    }
}

bool TovraRegisterUserContext::processResponse()
{
    switch (requestType) {
    case RequestRegisterUser:
        return registerResponse();
    case RequestRegisterCheck:
        return checkResponse();
    case RequestRegisterCheckGetSalt:
        return saltResponse();
    default:
        return fail(tr("No registration context."));
    }
}

void TovraRegisterUserContext::emitCompleted()
{
    emit signalRequestCompleted(this);
}

QByteArray TovraRegisterUserContext::deviceSalt() const
{
    return registration ? registration->deviceSalt() : QByteArray();
}

// The parameter hides the member of the same name, so the keys are made for the password passed
// in, not for the one this context was created with.
QByteArray TovraRegisterUserContext::storageKeysWithPassword(const QString &password) const
{
    return registration ? registration->storageKeysWithPassword(password) : QByteArray();
}

QByteArray TovraRegisterUserContext::passwordChangeMaterialA() const
{
    return registration ? registration->passwordChangeMaterialA() : QByteArray();
}

QByteArray TovraRegisterUserContext::passwordChangeMaterialB() const
{
    return registration ? registration->passwordChangeMaterialB() : QByteArray();
}

bool TovraRegisterUserContext::registerPreconditions()
{
    if (!registration) {
        errorText = tr("No registration context.");
        return false;
    }
    // Stricter than the check step: flagC does not help here, so a run that passed the check
    // beside an existing database file still stops before registering, unless checkOnly is set.
    if (TovraDBAdapter::databaseFileExists() && !checkOnly) {
        closeRegistration();
        errorText = tr("Cannot register if there is an existing account.");
        return false;
    }
    if (registration->hasStatus()) {
        closeRegistration();
        errorText = TovraStatusStrings::statusText(registration->status());
        return false;
    }
    if (!registration->update()) {
        closeRegistration();
        errorText = TovraAPICodeStrings::codeText(kApiServerError);
        return false;
    }
    return true;
}

bool TovraRegisterUserContext::registerRequest()
{
    httpRequest = nullptr;
    log(QStringLiteral("makeRequest: registerUser"));
    // Without a successful commit in the check step there are no request parts to send.
    if (!commitResult) {
        log(typeName()
            + QStringLiteral(
                ": Can't generate register user request, invalid registration receipy."));
        return false;
    }
    // The parts were prepared by the commit; the argument true selects the registration endpoints
    // instead of the check ones.
    return makeRegistrationBody(true, commitResult->request);
}

// Creates the local database only after the server has accepted. A rekey, a new user or a sync
// gets a newly made database key; otherwise the key is loaded with the password. The account and
// its starting key pair are then saved and the database is closed again.
bool TovraRegisterUserContext::registerResponse()
{
    const int code = registration->processCheckResult(replyBody);
    apiStatus = code;
    if (code != 0)
        return fail(TovraAPICodeStrings::codeText(code));
    const QByteArray keyBlob = registration->storageKeys();
    QString key;
    bool locked = false;
    bool opened = false;
    if (rekey || newUser || sync) {
        const QByteArray salt = registration->deviceSalt();
        // The salt is written before the database key is created, so a failed write ends the run
        // with no new key made. An empty salt skips the write and is not an error.
        if (!salt.isEmpty() && !TovraDeviceSettingsFile::write(salt)) {
            status = -1;
            return fail(tr("There was a problem writing device encryption information"));
        }
        bool ok = false;
        key = TovraDBAdapter::createDatabaseKey(keyBlob, registration->password, &ok);
        opened = ok && TovraDBAdapter::initializeDB(0, key, &locked, this);
    } else {
        key = TovraDBAdapter::loadDatabaseKey(registration->password, QString(), 0);
        opened = !key.isEmpty() && TovraDBAdapter::initializeDB(0, key, &locked, this);
        // The second way of loading the key is tried only if the database was not locked. With a
        // lock, another key would not help, and the locked flag must survive to select the right
        // message below.
        if (!opened && !locked) {
            // Wiped before the assignment replaces it, so the first key does not linger in memory.
            TovraDBAdapter::wipeString(key);
            key = TovraDBAdapter::loadDatabaseKey(registration->password, QString(), 1);
            opened = !key.isEmpty() && TovraDBAdapter::initializeDB(0, key, &locked, this);
        }
    }
    // Done ahead of the test below, so the key text is wiped on failure as well as on success.
    TovraDBAdapter::wipeString(key);
    if (!opened) {
        status = -1;
        return fail(locked ? tr("Unable to lock database")
                           : tr("There was a problem initializing the database"));
    }
    {
        // Held for both saves. The enclosing block ends before closeDatabase, so the lock is
        // released by then.
        QMutexLocker lock(&TovraDBAdapter::databaseMutex());
        commitResult->account->save();
        // A missing key pair is logged but does not fail the registration.
        if (commitResult->keyPair)
            commitResult->keyPair->save();
        else
            log(QStringLiteral("*** MISSING STARTING KEY"));
    }
    TovraDBAdapter::closeDatabase();
    log(typeName() + QStringLiteral(": Request succeeded."));
    stepDone(true);
    return true;
}
