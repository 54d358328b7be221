/*
 * Runs the contact requests of a session: validating contacts, uploading and restoring the backup,
 * creating a contact and refreshing profiles. The first three build a query through the contact
 * manager in makeRequest and let the same manager read the reply in processResponse. Creation and
 * management send nothing themselves; their processLocal is a state machine that posts
 * sub-requests or jobs and is called again from their completion signals until it reaches
 * finish(). Code that touches the manager or the account relies on a TovraSessionHold, and the
 * account's fields are read and written under the database mutex.
 */
#include "core/api/TovraContactContexts.h"

#include "core/api/TovraAPICodeStrings.h"
#include "core/api/TovraApiLog.h"
#include "core/api/TovraProfileJobContext.h"
#include "core/api/TovraSession.h"
#include "core/api/TovraStatusStrings.h"
#include "core/api/TovraTaskService.h"
#include "core/api/TovraUserValidation.h"
#include "core/model/Contact.h"
#include "core/model/TovraAccount.h"
#include "core/model/TovraContactMan.h"
#include "core/model/TovraModelHost.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraEndpoints.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/store/TovraDBAdapter.h"
#include "platform/tovracore/TovraCoreStatus.h"

#include <QDebug>
#include <QMutexLocker>
#include <QRecursiveMutex>

using TovraCore::TovraSession;
using TovraCore::TovraUser;

namespace {

// The session's contact manager and account are reached only under a hold: these contexts run on
// the task thread, and the session may be closing on the GUI thread meanwhile.
TovraCore::TovraContactMan *contactMan(const TovraSessionHold &hold)
{
    return hold ? hold.session()->contactMan() : nullptr;
}

TovraCore::TovraAccount *sessionAccount(const TovraSessionHold &hold)
{
    return hold ? hold.session()->account() : nullptr;
}

// Sub-requests and jobs go where their parent runs: the service that runs the parent, else the
// runtime's.
bool postSubRequest(TovraRequestContext *parent, TovraRequestContext *context, bool autoDelete)
{
    if (TovraTaskService *service = parent->taskService())
        return service->postRequest(context, autoDelete, 0);
    return runtimePostRequest(context, autoDelete, 0);
}

bool postSubJob(TovraRequestContext *parent, TovraJobContext *job)
{
    if (TovraTaskService *service = parent->taskService())
        return service->postJob(job, false);
    return runtimePostJob(job, false);
}

} // namespace

// ---- Validate -----------------------------------------------------------------------------------

TovraContactValidateContext::TovraContactValidateContext(
    const QString &value, bool isEmail, int requestId)
    : TovraRequestContext(RequestContactValidate, requestId, RequestNone)
    , contact(new Contact)
{
    // The single address or number is wrapped in a Contact that this context made and deletes in
    // its destructor; the contacts passed to the other constructor are not deleted here. A set
    // contact also selects the single query over the scan later on.
    if (isEmail)
        contact->setEmails({ value });
    else
        contact->setPhones({ value });
}

TovraContactValidateContext::TovraContactValidateContext(
    const QList<Contact *> &contacts, bool phonesOnly, int requestId)
    : TovraRequestContext(RequestContactValidate, requestId, RequestNone)
    , contacts(contacts)
    , phonesOnly(phonesOnly)
{ }

TovraContactValidateContext::~TovraContactValidateContext()
{
    delete contact;
}

bool TovraContactValidateContext::makeRequest()
{
    const TovraSessionHold hold;
    TovraCore::TovraContactMan *manager = contactMan(hold);
    if (!manager) {
        qCDebug(lcApi).noquote() << typeName()
                + QStringLiteral(": Error, active session required.");
        return false;
    }
    QString text;
    if (contact)
        text = manager->contactQueryString(contact);
    else if (!contacts.isEmpty())
        text = manager->contactScanString(contacts, phonesOnly, typeName());
    // A scan with an empty contact list ends here too, since no query was built for it.
    if (text.isEmpty()) {
        qCDebug(lcApi).noquote() << typeName()
                + QStringLiteral(": Error, Unable to construct a query");
        return false;
    }
    return makeSessionBody(endpointUrl(TovraEndpoint::GetXUsers), text, TOVRA_STATUS_OK);
}

bool TovraContactValidateContext::processResponse()
{
    // Held until the reply is read: a close waits for it instead of deleting the manager under it.
    const TovraSessionHold hold;
    // The hold of makeRequest ended when it returned, so the manager can be gone by the time the
    // reply arrives and is looked up anew.
    TovraCore::TovraContactMan *manager = contactMan(hold);
    if (!manager) {
        qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Error, No active session.");
        apiStatus = -2;
        errorText = QStringLiteral("No Active Session");
        finish();
        return false;
    }
    // The reply must be read in the mode it was asked in, so the same test on contact picks the
    // reader as in makeRequest.
    const TovraCore::ContactQueryResult result = contact
        ? manager->contactQueryResult(replyBody, contact)
        : manager->contactScanResult(replyBody, typeName());
    apiStatus = result.errorCode;
    if (apiStatus == 0) {
        results = result.users;
        qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Request succeeded.");
        finish();
        return true;
    }
    errorText = TovraAPICodeStrings::codeText(apiStatus);
    qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Request failed. Error = ")
            + errorText;
    finish();
    return false;
}

void TovraContactValidateContext::emitCompleted()
{
    emit signalRequestCompleted(this);
}

// ---- Backup -------------------------------------------------------------------------------------

TovraContactBackupContext::TovraContactBackupContext(int requestId)
    : TovraRequestContext(RequestContactBackup, requestId, RequestNone)
{ }

bool TovraContactBackupContext::makeRequest()
{
    const TovraSessionHold hold;
    TovraCore::TovraContactMan *manager = contactMan(hold);
    if (!manager)
        return false;
    // The account takes the clock value as its backup version and saves it before the upload is
    // built. mergeBackupUsers compares against this number, so a backup with the same or a lower
    // positive version is skipped later.
    const qint64 version = TovraModel::appClockNow();
    if (TovraCore::TovraAccount *account = sessionAccount(hold)) {
        QMutexLocker locker(&TovraDBAdapter::databaseMutex());
        account->bVersion = qint32(version);
        account->dirty = true;
        account->save();
    }
    const int count = manager->countNonNetworkUsers();
    const QByteArray data = manager->backupUploadData();
    // Without data no request text is made, and so nothing is uploaded.
    const QString text = data.isEmpty() ? QString() : manager->backupRequestString(data, count);
    if (text.isEmpty()) {
        qCDebug(lcApi).noquote() << typeName()
                + QStringLiteral(": Can't generate get request string.");
        return false;
    }
    return makeSessionBody(endpointUrl(TovraEndpoint::SetContacts), text, TOVRA_STATUS_OK, &data);
}

bool TovraContactBackupContext::processResponse()
{
    const TovraSessionHold hold;
    // Starts as a failure, so a session closed in the meantime is reported as -1 and the
    // backup-needed mark is not cleared.
    int code = -1;
    if (TovraCore::TovraContactMan *manager = contactMan(hold))
        manager->processBackupResult(replyBody, &code);
    apiStatus = code;
    if (apiStatus != 0) {
        errorText = TovraAPICodeStrings::codeText(apiStatus);
        qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Backup failed. Error = ")
                + errorText;
        finish();
        return false;
    }
    qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Backup succeeded.");
    if (TovraCore::TovraContactMan *manager = contactMan(hold))
        manager->clearBackupNeeded();
    finish();
    return true;
}

void TovraContactBackupContext::emitCompleted()
{
    emit signalRequestCompleted(this);
}

// ---- Restore ------------------------------------------------------------------------------------

TovraContactRestoreContext::TovraContactRestoreContext(int requestId)
    : TovraRequestContext(RequestContactRestore, requestId, RequestNone)
{ }

bool TovraContactRestoreContext::makeRequest()
{
    const TovraSessionHold hold;
    TovraCore::TovraContactMan *manager = contactMan(hold);
    const QString text = manager ? manager->restoreRequestString() : QString();
    if (text.isEmpty()) {
        qCDebug(lcApi).noquote() << typeName()
                + QStringLiteral(": Can't generate get request string.");
        return false;
    }
    return makeSessionBody(endpointUrl(TovraEndpoint::GetContacts), text, TOVRA_STATUS_OK);
}

int TovraContactRestoreContext::mergeBackupUsers(const QList<TovraUser *> &users, int version)
{
    const TovraSessionHold hold;
    TovraCore::TovraAccount *account = sessionAccount(hold);
    // A positive version no higher than the stored one brings nothing new: with 100 stored, a
    // backup of 90 or 100 returns 0 and changes nothing. A version of 0 or less skips this test
    // and is merged.
    if (version > 0 && account) {
        QMutexLocker locker(&TovraDBAdapter::databaseMutex());
        if (account->bVersion >= version)
            return 0;
    }
    TovraUser *self = TovraUser::getSelfUser();
    const QString selfId = self ? self->userId() : QString();
    int updated = 0;
    QList<TovraUser *> needProfile;
    for (TovraUser *user : users) {
        if (!user)
            continue;
        // An entry whose user name equals the own user ID is dropped; the test is off while there
        // is no self user or its ID is empty.
        if (!selfId.isEmpty() && user->getUserName() == selfId) {
            qCDebug(lcApi,
                "CORRUPT USER IN RESTORE: Filtering invalid user with userID == "
                "self->serverIDHash.");
            continue;
        }
        // Only changed users are saved and counted, but the profile check below covers unchanged
        // ones as well.
        if (user->changed) {
            ++updated;
            user->saveAndNotify(false);
        }
        if (user->profileTimeStamp == 0) {
            // Queues the instance held in the user list, not the one from the backup; a user the
            // list lacks gets no profile request.
            if (TovraUser *listed = TovraUser::findInList(user->userIdHash()))
                needProfile.append(listed);
        }
    }
    if (!needProfile.isEmpty()) {
        if (TovraCore::TovraContactMan *manager = contactMan(hold))
            manager->emitGetProfile(needProfile, false);
    }
    // The version is stored only after the users were handled, so a merge cut short is not taken
    // for a finished one the next time. The mutex is taken anew here rather than held across the
    // loop.
    if (account) {
        QMutexLocker locker(&TovraDBAdapter::databaseMutex());
        account->bVersion = version;
        account->dirty = true;
        account->save();
    }
    return updated;
}

// The restore shared by the server reply and restoreContactsFromBackup. The manager must not be
// null, and the caller's own hold must cover the call, because the one taken here comes after the
// pointer was obtained. Returns 0 on success, otherwise the code the manager reported.
int TovraContactRestoreContext::applyBackup(
    TovraCore::TovraContactMan *manager, const QByteArray &backupData)
{
    const TovraSessionHold hold;
    int code = 0;
    const std::unique_ptr<TovraCore::ContactBackupResult> backup
        = manager->processBackupResult(backupData, &code);
    // Code 0 without a result merges nothing but still counts as success below.
    if (backup && code == 0) {
        qCDebug(lcApi).noquote() << QStringLiteral(
                                        "CONTACT RESTORE: Adding users from backup (contains ")
                + QString::number(backup->users.size()) + QStringLiteral(" users)");
        const int n = mergeBackupUsers(backup->users, backup->version);
        qCDebug(lcApi).noquote() << QStringLiteral("CONTACT RESTORE: ") + QString::number(n)
                + QStringLiteral(" users updated.");
    }
    // This runs for code 0 even when the merge returned 0 because the backup was not newer.
    if (code == 0) {
        if (TovraCore::TovraAccount *account = sessionAccount(hold)) {
            QMutexLocker locker(&TovraDBAdapter::databaseMutex());
            account->wasSynced = false;
            account->dirty = true;
            account->save();
        }
        manager->clearBackupNeeded();
    }
    return code;
}

bool TovraContactRestoreContext::processResponse()
{
    const TovraSessionHold hold;
    TovraCore::TovraContactMan *manager = contactMan(hold);
    if (!manager) {
        errorText = QStringLiteral("Error getting contacts from backup, invalid tovra session.");
        qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": ") + errorText;
        finish();
        return false;
    }
    const int code = applyBackup(manager, replyBody);
    apiStatus = code;
    if (code == 0) {
        qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Restore Succeeded.");
        finish();
        return true;
    }
    errorText = TovraAPICodeStrings::codeText(code);
    qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Restore failed. Error = ")
            + errorText;
    finish();
    return false;
}

void TovraContactRestoreContext::emitCompleted()
{
    emit signalRequestCompleted(this);
}

int restoreContactsFromBackup(const QByteArray &blob)
{
    const TovraSessionHold hold;
    TovraCore::TovraContactMan *manager = contactMan(hold);
    // Gives -1 without a session or for an empty blob; otherwise the result is applyBackup's code,
    // 0 meaning success.
    if (!manager || blob.isEmpty())
        return -1;
    return TovraContactRestoreContext::applyBackup(manager, blob);
}

// ---- Create -------------------------------------------------------------------------------------

TovraContactCreateContext::TovraContactCreateContext(const QString &userName, int requestId)
    : TovraRequestContext(RequestContactCreate, requestId, RequestNone)
{
    // A known user is reused; only a name that is not found and not empty creates one. A creation
    // that reports anything but OK leaves user null, which processLocal reports as a failure.
    user = dynamic_cast<TovraUser *>(TovraDBAdapter::findUserByAliasHash(userName));
    if (!user && !userName.isEmpty()) {
        int coreStatus = 0;
        TovraUser *made = TovraUser::createUserWithUsername(userName, &coreStatus);
        user = coreStatus == TOVRA_STATUS_OK ? made : nullptr;
    }
}

bool TovraContactCreateContext::makeRequest()
{
    return false; // local: nothing is sent
}

bool TovraContactCreateContext::processResponse()
{
    return false;
}

// Keeps the first failure of the steps: if validation failed, a later aborted profile job with
// -100 changes nothing. Later steps can therefore report their failures without checking what
// happened before them.
void TovraContactCreateContext::noteFailure(int stepStatus, int stepApiStatus, const QString &text)
{
    if (!succeeded())
        return; // the first failure is the one reported
    status = stepStatus;
    apiStatus = stepApiStatus;
    errorText = text;
}

// Walks the states 0 (validate), 1 (fetch the profile) and 2 (complete). A posted step returns
// true at once, and its completion handler sets the next state and calls this method again; a step
// that cannot be posted moves on directly. A failed validation does not stop the profile step, it
// is only remembered by noteFailure.
bool TovraContactCreateContext::processLocal()
{
    switch (createState) {
    case 0: {
        if (!user) {
            // Neither step can run without a user: complete at once with the reason.
            status = TOVRA_STATUS_VALIDATION;
            errorText = QStringLiteral("Unable to find or create the user.");
            createState = 2;
            return processLocal();
        }
        auto *validation = new TovraUserValidateUpdate({ user }, false, false, true, 0);
        // Passing this as the context object ties the connection to this request: Qt drops it when
        // the request is destroyed.
        connect(validation, &TovraUserValidateUpdate::signalRequestCompleted, this,
            [this](TovraUserValidateUpdate *finished) {
                if (finished) {
                    if (!finished->succeeded())
                        noteFailure(finished->status, finished->apiStatus, finished->errorText);
                    // The finished request may still be inside its own signal here, so its
                    // deletion is put off to the event loop. It was posted without autoDelete,
                    // which leaves the deletion to this handler.
                    finished->deleteLater();
                }
                createState = 1;
                processLocal();
            });
        // A refused request brings no completion signal to wait for, so it is deleted here and the
        // state is advanced by hand; otherwise this context would never reach finish().
        if (!postSubRequest(this, validation, false)) {
            delete validation;
            noteFailure(TOVRA_STATUS_UNKNOWN, 0, QStringLiteral("Unable to validate the user."));
            createState = 1;
            return processLocal();
        }
        return true;
    }
    case 1: {
        auto *job = new TovraProfileJobContext(QList<TovraUser *> { user }, true);
        connect(job, &TovraProfileJobContext::signalJobCompleted, this,
            [this](TovraProfileJobContext *finished) {
                if (finished) {
                    // Of the job's outcomes only an abort is recorded as a failure; any other
                    // leaves the status as it was.
                    if (finished->aborted.load())
                        noteFailure(TOVRA_STATUS_UNKNOWN, -100, finished->errorText);
                    finished->deleteLater();
                }
                createState = 2;
                processLocal();
            });
        if (!postSubJob(this, job)) {
            delete job;
            noteFailure(TOVRA_STATUS_UNKNOWN, 0, QStringLiteral("Unable to fetch the profile."));
            createState = 2;
            return processLocal();
        }
        return true;
    }
    case 2:
        qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Request succeeded.");
        finish();
        return true;
    default:
        return false;
    }
}

void TovraContactCreateContext::emitCompleted()
{
    emit signalRequestCompleted(this);
}

// ---- Management ---------------------------------------------------------------------------------

TovraContactManagementContext::TovraContactManagementContext(int requestId)
    : TovraRequestContext(RequestContactManagement, requestId, RequestNone)
{ }

bool TovraContactManagementContext::makeRequest()
{
    return false; // local: nothing is sent
}

bool TovraContactManagementContext::processResponse()
{
    return false;
}

// Loads the profiles of profileUsers, or of all users when that list is empty, then completes. The
// job's outcome is not examined: whether it finished, was aborted or could not be posted, the
// state becomes Done and the request ends the same way.
bool TovraContactManagementContext::processLocal()
{
    switch (managementState) {
    case ProfileLoad: {
        if (profileUsers.isEmpty())
            TovraUser::getAllUsers(profileUsers);
        // Still empty after the lookup means there is nobody to load, so no job is posted.
        if (profileUsers.isEmpty()) {
            managementState = Done;
            return processLocal();
        }
        auto *job = new TovraProfileJobContext(profileUsers, false);
        connect(job, &TovraProfileJobContext::signalJobCompleted, this,
            [this](TovraProfileJobContext *finished) {
                if (finished)
                    finished->deleteLater();
                managementState = Done;
                processLocal();
            });
        if (!postSubJob(this, job)) {
            delete job;
            managementState = Done;
            return processLocal();
        }
        return true;
    }
    case Done:
        qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Request succeeded.");
        finish();
        return true;
    default:
        return false;
    }
}

void TovraContactManagementContext::emitCompleted()
{
    emit signalRequestCompleted(this);
}
