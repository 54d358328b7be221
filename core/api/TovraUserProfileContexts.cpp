/*
 * Fetches users' profiles for a job and uploads the signed-in user's picture. A fetch runs
 * makeRequest, then processResponse, which puts the reply into the user record in memory and
 * counts the answer towards its job; the request that brings the job's counter to itemCount writes
 * the job's users in one go. A request that ends without an answer reaches the same counter
 * through emitCompleted, and m_counted keeps one request from being counted by both paths. The
 * upload scales and encodes its picture at construction, so its later steps work on finished
 * bytes.
 */
#include "core/api/TovraUserProfileContexts.h"

#include "core/api/TovraAPICodeStrings.h"
#include "core/api/TovraApiLog.h"
#include "core/api/TovraProfileJobContext.h"
#include "core/api/TovraSession.h"
#include "core/api/TovraSessionRequests.h"
#include "core/api/TovraStatusStrings.h"
#include "core/model/TovraContactMan.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraEndpoints.h"
#include "core/runtime/TovraTime.h"
#include "core/runtime/TovraUtil.h"
#include "platform/tovracore/TovraCoreStatus.h"

#include <QBuffer>
#include <QDebug>

namespace {

// API codes that processResponse takes as valid answers: they leave ok true and set no errorText,
// unlike the codes that fall into its default branch.
constexpr int kApiNotValidUser = 2;
constexpr int kApiCacheOk = 20;

QString nameOf(TovraCore::TovraUser *user)
{
    return user ? user->getUserName() : QString();
}

} // namespace

// ---- Profile get --------------------------------------------------------------------------------

TovraUserProfileGetContext::TovraUserProfileGetContext(
    TovraCore::TovraUser *user, TovraProfileJobContext *job)
    : TovraRequestContext(RequestUserProfileGet, 0, RequestNone)
    , user(user)
{
    autoDelete = true;
    // answerJob and emitCompleted cast this back to the job type; with a null job both return
    // without counting anything.
    parentJob = job;
}

bool TovraUserProfileGetContext::makeRequest()
{
    if (!user)
        return false;
    qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Requesting user profile, user = ")
            + nameOf(user) + QStringLiteral(", lastModified = ")
            + QString::number(user->profileTimeStamp);
    int coreStatus = 0;
    // The stamp comes from the record, where applyProfile stores the one of the last reply. It is
    // what lets the server answer with code 20 instead of a whole profile.
    const QString text
        = tovraUserProfileGetRequestString(user->userId(), user->profileTimeStamp, &coreStatus);
    if (makeSessionBody(endpointUrl(TovraEndpoint::GetUserProfile), text, coreStatus)) {
        // Recorded when the body is built, not when the reply comes, so a request that fails on
        // the way still counts as the latest attempt. If no body could be built, the old time
        // stays.
        user->lastProfileRequestTime = currentUnixTime();
        return true;
    }
    qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Can't generate get request string.");
    return false;
}

bool TovraUserProfileGetContext::processResponse()
{
    int coreStatus = 0;
    int code = 0;
    const QMap<QString, QByteArray> profile
        = tovraUserProfileGetResult(replyBody, &coreStatus, &code);
    status = coreStatus;
    apiStatus = code;
    bool ok = false;
    // The API code is looked at once the library could read the reply; otherwise the text comes
    // from the library status.
    if (status == TOVRA_STATUS_OK) {
        switch (apiStatus) {
        case 0:
            // An empty profile changes nothing and is not counted a success (nothing to report).
            ok = !profile.isEmpty() && user;
            if (ok)
                applyProfile(user, profile, typeName());
            break;
        case kApiNotValidUser:
            ok = true;
            if (user) {
                user->setNetworkFlag(0, true); // saved only when it changed
                user->notifyChanged();
            }
            break;
        case kApiCacheOk:
            ok = true;
            qCDebug(lcApi).noquote()
                << typeName() + QStringLiteral(": No changes, User = ") + nameOf(user);
            break;
        default:
            errorText = TovraAPICodeStrings::codeText(apiStatus);
            break;
        }
    } else {
        errorText = TovraStatusStrings::statusText(status);
    }
    // Code 0 with an empty profile gets here with ok false but without a text from the switch, so
    // it is not logged as a failure.
    if (!errorText.isEmpty())
        qCDebug(lcApi).noquote() << typeName()
                + QStringLiteral(": Get User Profile failed, User = ") + nameOf(user)
                + QStringLiteral(", Error: ") + errorText;
    // Failed answers are counted too, or finishedCount would never reach itemCount and the job
    // would not end. Counting comes before finish() so that emitCompleted finds m_counted set and
    // leaves the job alone.
    answerJob();
    finish();
    return ok;
}

namespace {

// The last answer of a profile job writes the job's users.
void writeJobUsers(TovraProfileJobContext *job, const QString &name)
{
    // One bulk write replaces a save per reply: until now the changes made by applyProfile live in
    // memory, with the users marked dirty.
    const int updated = TovraCore::TovraUser::bulkUpdate(job->users());
    qCDebug(lcApi).noquote() << name + QStringLiteral(": Request succeeded, updated ")
            + QString::number(updated) + QStringLiteral(" users.");
    // The mark needs a session and its contact manager. If either is gone it is skipped; the users
    // have been written by then.
    if (job->needsBackup) {
        const TovraSessionHold hold; // the task thread's; the session may be closing
        if (hold && hold.session()->contactMan())
            hold.session()->contactMan()->markBackupNeeded();
    }
}

} // namespace

void TovraUserProfileGetContext::emitCompleted()
{
    // Once counted, the job may already be finished and released on its own thread: not touched.
    if (m_counted)
        return;
    auto *job = qobject_cast<TovraProfileJobContext *>(parentJob);
    if (!job)
        return;
    // Aborted (never answered): the job ends now with the reason. The abort still counts, so that
    // the profiles the other requests applied are written once the last of them answers. Counted
    // (and written, when last) before the job ends: an ended job may be released on its own thread
    // at once.
    m_counted = true;
    // With itemCount 3 and two requests answered, an abort raises the counter from 2 to 3 and
    // writes the users here. If the abort comes first, the counter goes to 1 and the last of the
    // other two does the writing.
    if (++job->finishedCount == job->itemCount)
        writeJobUsers(job, typeName());
    // answerJob passes a null string for a normal end. A missing reason therefore becomes an empty
    // string that is not null, which keeps the two endings apart.
    job->finish(errorText.isNull() ? QStringLiteral("") : errorText);
}

void TovraUserProfileGetContext::answerJob()
{
    auto *job = qobject_cast<TovraProfileJobContext *>(parentJob);
    if (!job || m_counted)
        return;
    m_counted = true;
    // Earlier answers leave here: with itemCount 3 the first two see 1 and 2, and the third writes
    // the users and ends the job.
    if (++job->finishedCount != job->itemCount)
        return;
    writeJobUsers(job, typeName());
    job->finish(QString());
}

// Takes the fields one after another; an empty name or picture leaves the user's present value
// alone. The stamp and the membership are compared before they count as a change, while a name
// that arrives counts even if it equals the old one.
bool TovraUserProfileGetContext::applyProfile(
    TovraCore::TovraUser *user, const QMap<QString, QByteArray> &profile, const QString &logPrefix)
{
    if (!user)
        return false;
    bool changed = false;
    // Observers are held back while the record is half updated. There must be no return between
    // here and the line that sets this to true again, or the user would stay silent.
    user->notifyEnabled = false;
    // A reply without this entry reads as "0", so a stored stamp of 1700 becomes 0 and counts as a
    // change. An entry that is present but empty leaves the stamp as it is.
    const QString modified
        = QString::fromUtf8(profile.value(QStringLiteral("modified"), QByteArrayLiteral("0")));
    if (!modified.isEmpty()) {
        const qint32 stamp = modified.toInt();
        if (stamp != user->profileTimeStamp) {
            user->profileTimeStamp = stamp;
            changed = true;
            qCDebug(lcApi).noquote() << logPrefix
                    + QStringLiteral(": Updated user profile, User = ") + nameOf(user)
                    + QStringLiteral(", lastModified = ") + QString::number(stamp);
        }
    }
    const QByteArray picture = profile.value(QStringLiteral("profile_image"));
    if (!picture.isEmpty()) {
        // Bytes that are no picture would replace a good one with nothing.
        QImage image;
        if (image.loadFromData(picture, "JPG")) {
            user->setUserImage(&image);
            changed = true;
        }
    }
    const QString first = QString::fromUtf8(profile.value(QStringLiteral("first_name")));
    if (!first.isEmpty()) {
        user->setFirstName(first);
        changed = true;
    }
    const QString last = QString::fromUtf8(profile.value(QStringLiteral("last_name")));
    if (!last.isEmpty()) {
        user->setLastName(last);
        changed = true;
    }
    const QString network = QString::fromUtf8(profile.value(QStringLiteral("network_id")));
    if (!network.isEmpty()) {
        const TovraSessionHold hold; // the task thread's; the session may be closing
        // Membership is 1 when the reply's network id equals the session's and 0 otherwise. A
        // reply without the id skips this block and keeps the flag.
        const qint32 member = hold && network == hold.session()->networkId() ? 1 : 0;
        if (user->networkFlag != member) {
            user->networkFlag = member;
            changed = true;
        }
    }
    user->notifyEnabled = true;
    if (changed) {
        // The membership found above stands: a new name or picture says nothing about it.
        user->dirty = true;
        user->notifyChanged();
    }
    return changed;
}

// ---- Profile set --------------------------------------------------------------------------------

TovraUserProfileSetContext::TovraUserProfileSetContext(const QImage &picture, int requestId)
    : TovraRequestContext(RequestUserProfileSet, requestId, RequestNone)
{
    // imageData stays empty here, and checkPreconditions turns that into an error before anything
    // is sent.
    if (picture.isNull())
        return;
    // The sides are scaled independently: a 400 x 300 picture is squeezed to 200 x 200, not
    // cropped.
    const QImage scaled
        = picture.scaled(kPictureSide, kPictureSide, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // The buffer writes straight into imageData, so a failed encoding may leave partial bytes
    // there; they are cleared to make the failure visible to checkPreconditions.
    QBuffer buffer(&imageData);
    if (!buffer.open(QIODevice::WriteOnly) || !TovraUtil::saveImageAsJpeg(scaled, &buffer))
        imageData.clear();
}

bool TovraUserProfileSetContext::checkPreconditions()
{
    if (!imageData.isEmpty())
        return true;
    errorText = tr("Can't encode user profile data.");
    return false;
}

bool TovraUserProfileSetContext::makeRequest()
{
    httpRequest = nullptr;
    int coreStatus = 0;
    // The request text is made from these prepared bytes and the same bytes go along as the
    // attachment. Passing imageData itself to one of the two would make them disagree.
    const QByteArray data = tovraEncServerSessionBytes(imageData, &coreStatus);
    status = coreStatus;
    if (coreStatus == TOVRA_STATUS_OK && !data.isEmpty()) {
        const QString text = tovraUserProfileSetRequestString(data, &coreStatus);
        if (makeSessionBody(endpointUrl(TovraEndpoint::SetUserProfile), text, coreStatus, &data))
            return true;
    }
    qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Can't encode user profile data.");
    return false;
}

bool TovraUserProfileSetContext::processResponse()
{
    int coreStatus = 0;
    const bool ok = tovraUserProfileSetResult(replyBody, &coreStatus);
    // A refusal must not read as success, whatever status came with it.
    status = ok || coreStatus != TOVRA_STATUS_OK ? coreStatus : TOVRA_STATUS_UNKNOWN;
    // Both tests count: an accepting reply that came with a library error keeps that error in
    // status and still fails here.
    if (ok && status == TOVRA_STATUS_OK) {
        qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Request succeeded.");
        finish();
        return true;
    }
    errorText = TovraStatusStrings::statusText(status);
    qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Failed. Error = ") + errorText;
    finish();
    return false;
}

void TovraUserProfileSetContext::emitCompleted()
{
    emit signalRequestCompleted(this);
}
