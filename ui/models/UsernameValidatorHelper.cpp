/*
 * Turns typed text into a server request, and the server's answer into signals and stored users.
 * checkUser chooses between a phone number check and a user name search, posts the request and
 * returns at once; the matching handler runs later from the event loop, reports the result and
 * posts a profile refresh for the users found. Directory search and the check of a name's form
 * stand apart from this path and wait for no request here.
 */
#include "ui/models/UsernameValidatorHelper.h"

#include "core/api/TovraContactContexts.h"
#include "core/api/TovraProfileJobContext.h"
#include "core/api/TovraSession.h"
#include "core/api/TovraUserValidation.h"
#include "core/model/TovraContactMan.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/runtime/TovraUtil.h"
#include "core/transport/TovraDirSearchService.h"
#include "platform/tovracore/TovraCoreStatus.h"
#include "ui/TovraUiLog.h"
#include "ui/models/TovraUserDirectoryModel.h"

#include <QDebug>
#include <QList>
#include <QPointer>
#include <QRegularExpression>

using TovraCore::TovraUser;

namespace {

// The server's result code for a user whose account has not been migrated yet.
constexpr int kUserNotMigrated = 51;
constexpr int kMinimumSearchLength = 3;

// "\z", not "$": "$" would also accept a trailing line feed.
const QRegularExpression &messengerUserExpression()
{
    // One letter or combining mark, then 3 to 14 letters, digits or marks, so 4 to 15 characters
    // in all. "anna" and "anna1" match; "ann" is too short, "1anna" starts with a digit and
    // "anna_b" has an underscore. Being static, the pattern is built once.
    static const QRegularExpression expression(
        QStringLiteral("^[\\p{L}\\p{M}][\\p{L}\\p{N}\\p{M}]{3,14}\\z"));
    return expression;
}

bool failed(const TovraRequestContext *context)
{
    // A request counts as good only when the API status and the transport-side status both say so.
    return context->apiStatus != 0 || context->status != TOVRA_STATUS_OK;
}

void postProfileRefresh(TovraProfileJobContext *job)
{
    // A job that could not be posted is still held here and has to be deleted.
    if (!runtimePostJob(job, true))
        delete job;
}

// The person found becomes a visible known user.
void makeKnown(TovraUser *user)
{
    user->addToUserList();
    user->setHidden(false);
    user->setTimeFound();
    user->save();
}

} // namespace

UsernameValidatorHelper::UsernameValidatorHelper(
    QObject *parent, TovraUserDirectoryModel *directory)
    : QObject(parent)
    , m_directory(directory)
{ }

void UsernameValidatorHelper::checkUser(QString inputusername)
{
    // The handlers get this text, not the normalized number, so a listener can match a signal to
    // what was typed. The number is made from the raw input.
    const QString text = inputusername.toLower();
    const QString number = TovraUtil::normalizePhoneNumber(inputusername);
    // Handled on this thread, where the request lives; the request is released there even when
    // the helper is gone by then.
    QPointer<UsernameValidatorHelper> self(this);
    TovraRequestContext *posted = nullptr;
    if (TovraUtil::isValidPhoneNumber(number)) {
        auto *context = new TovraContactValidateContext(number, false, 0);
        connect(
            context, &TovraContactValidateContext::signalRequestCompleted, context,
            [self, text](TovraContactValidateContext *done) {
                // The text is captured by value because checkUser has long returned when this
                // runs; the guarded pointer is null if the helper has been destroyed meanwhile.
                if (self)
                    self->onPhoneValidated(done, text);
                done->deleteLater();
            },
            Qt::QueuedConnection);
        posted = context;
    } else {
        auto *context = new TovraUserValidateSearch(0, text, 0);
        connect(
            context, &TovraUserValidateSearch::signalRequestCompleted, context,
            [self, text](TovraUserValidateSearch *done) {
                if (self)
                    self->onUserSearched(done, text);
                done->deleteLater();
            },
            Qt::QueuedConnection);
        posted = context;
    }
    // The completion handler, which otherwise releases the request, will not run for one that was
    // not posted, so it is deleted here.
    if (!runtimePostRequest(posted, false, 0))
        delete posted;
}

void UsernameValidatorHelper::onUserSearched(TovraUserValidateSearch *context, const QString &text)
{
    if (!context)
        return;
    // A failed request is reported just like an unknown name; listeners cannot tell the two apart.
    if (failed(context)) {
        emit userNotFound(text);
        return;
    }
    if (context->results.size() > 1)
        qCDebug(lcUi) << "checkUser received more than 1 result!";
    QList<TovraUser *> found;
    for (const TovraUserValidationResult *result : qAsConst(context->results)) {
        if (!result)
            continue;
        // A user in the result takes precedence; the code is looked at only when there is none.
        // Each entry that is not null sends its own signal.
        if (result->user) {
            makeKnown(result->user);
            emit userAdded(text);
            found.append(result->user);
        } else if (result->code == kUserNotMigrated) {
            emit userNotMigrated(text);
        } else {
            emit userNotFound(text);
        }
    }
    // One refresh covers all users found, and none is posted for an empty list.
    if (!found.isEmpty())
        postProfileRefresh(new TovraProfileJobContext(found, false));
}

void UsernameValidatorHelper::onPhoneValidated(
    TovraContactValidateContext *context, const QString &text)
{
    if (!context)
        return;
    if (failed(context) || context->results.isEmpty() || !context->results.first()) {
        emit userNotFound(text);
        return;
    }
    QList<TovraUser *> found;
    for (TovraUser *user : qAsConst(context->results)) {
        // A null entry stands for nobody: there is no one to add.
        if (!user)
            continue;
        // Tested before makeKnown changes the user. One without a display name gets a refresh of
        // its own, and the contacts are marked for backup if a session is active.
        if (user->getDisplayName(false).isEmpty()) {
            postProfileRefresh(new TovraProfileJobContext(user, false));
            if (TovraCore::TovraSession *session = TovraCore::TovraSession::activeSession()) {
                if (TovraCore::TovraContactMan *contacts = session->contactMan())
                    contacts->markBackupNeeded();
            }
        }
        makeKnown(user);
        emit userAdded(text);
        found.append(user);
    }
    // The list cannot be empty here: the first result was checked above not to be null, so at
    // least that user was appended.
    postProfileRefresh(new TovraProfileJobContext(found, false));
}

void UsernameValidatorHelper::directorySearch(QString inputsearch)
{
    // Empty text clears the earlier hits, while one or two characters do nothing: going from "ann"
    // to "an" leaves the hits of "ann" in place.
    if (inputsearch.isEmpty()) {
        if (m_directory)
            m_directory->clearPreviousSearch();
        return;
    }
    if (inputsearch.size() < kMinimumSearchLength)
        return;
    if (TovraDirSearchService *service = runtimeDirSearchService())
        service->sendCommand(TovraDirSearchService::CommandSearch, inputsearch.toLower());
}

bool UsernameValidatorHelper::validMessengerUser(QString username)
{
    // Tests the form alone and asks no server. Upper case passes, since the pattern takes letters
    // of either case.
    return messengerUserExpression().match(username).hasMatch();
}
