/*
 * Asks the server for the current records of users and turns the reply into result objects owned
 * by the context. Both requests take the same path: makeRequest takes a handle and begins a
 * validation in the library under it, buildRequest fetches the text for that handle, and
 * parseResults gives the reply back under it. The update starts from known user records and
 * optional signing keys, the search from a name. status and apiStatus carry the outcome from step
 * to step, and failureText picks its text from them.
 */
#include "core/api/TovraUserValidation.h"

#include "core/api/TovraAPICodeStrings.h"
#include "core/api/TovraApiLog.h"
#include "core/api/TovraStatusStrings.h"
#include "core/model/TovraConvoMember.h"
#include "core/model/TovraUser.h"
#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraActiveSession.h"
#include "core/runtime/TovraCFRef.h"
#include "core/runtime/TovraEndpoints.h"
#include "platform/tovracore/TovraCore.h"

#include <QDebug>

namespace {

// A result with this code is left out of what the creator sees.
constexpr int kDroppedResultCode = 27;

} // namespace

// ---- Base ---------------------------------------------------------------------------------------

TovraUserValidationBase::TovraUserValidationBase(TovraRequestType requestType, int requestId)
    : TovraRequestContext(requestType, requestId, RequestNone)
{ }

TovraUserValidationBase::~TovraUserValidationBase()
{
    qDeleteAll(results);
}

bool TovraUserValidationBase::checkPreconditions()
{
    // Judges by the stored status and apiStatus and asks the library nothing.
    if (succeeded())
        return true;
    errorText = failureText();
    return false;
}

void TovraUserValidationBase::takeHandle()
{
    // The object's address as decimal text, so an object at 0x1000 gets "4096". Two contexts alive
    // together cannot share it, but a later one may get the same text once this one is deleted.
    validationHandle = QString::number(reinterpret_cast<quintptr>(this));
}

QString TovraUserValidationBase::failureText() const
{
    // A library failure comes with API code 0 or -1, whose texts would not tell what went wrong.
    return status != TOVRA_STATUS_OK ? TovraStatusStrings::statusText(status)
                                     : TovraAPICodeStrings::codeText(apiStatus);
}

void TovraUserValidationBase::logFailure()
{
    qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Failed. Error = ") + errorText;
}

bool TovraUserValidationBase::buildRequest(int beginStatus, const char *beginCall)
{
    // Stored before the check so that failureText can name the library's refusal afterwards.
    status = beginStatus;
    if (beginStatus != TOVRA_STATUS_OK) {
        qCDebug(lcApi).noquote() << typeName()
                + QStringLiteral(": Validation Error (%1), Error = ").arg(QLatin1String(beginCall))
                + TovraStatusStrings::statusText(beginStatus);
        return false;
    }
    int textStatus = 0;
    // The library finds the validation begun just before by its handle, so the handle must not
    // change between the begin call and this one.
    const QString text
        = cfStringToQString(activeSessionGetUserValidationString(activeSessionContext(),
                                cfOwn(qStringToCFString(validationHandle)).get(), &textStatus),
            true);
    status = textStatus;
    if (makeSessionBody(endpointUrl(TovraEndpoint::GetUserInfo), text, textStatus))
        return true;
    if (requestType == RequestUserValidationSearch)
        qCDebug(lcApi).noquote() << typeName()
                + QStringLiteral(": Validation Error (getUserValidationString), Error = ")
                + TovraStatusStrings::statusText(status);
    else
        qCDebug(lcApi).noquote() << typeName()
                + QStringLiteral(": Validation Error (getUserValidationString), empty string "
                                 "returned.");
    return false;
}

void TovraUserValidationBase::parseResults()
{
    // A second parse starts afresh: pointers taken from results earlier are no longer valid after
    // this.
    qDeleteAll(results);
    results.clear();
    int libraryStatus = 0;
    int apiCode = 0;
    const auto reply = cfOwn(qByteArrayToCFData(replyBody));
    CFArrayRef array = tovraUserValidationResults(activeSessionContext(),
        cfOwn(qStringToCFString(validationHandle)).get(), reply.get(), &libraryStatus, &apiCode);
    status = libraryStatus;
    apiStatus = apiCode;
    // A null array, as after an unreadable reply, counts as no results.
    const CFIndex count = array ? CFArrayGetCount(array) : 0;
    for (CFIndex i = 0; i < count; ++i) {
        const auto *r
            = static_cast<const TovraUserValidatorResult *>(CFArrayGetValueAtIndex(array, i));
        auto *result = new TovraUserValidationResult;
        // The devices listed now replace the user's validated devices: the encoder takes those.
        result->user = r->user ? TovraCore::TovraUser::fromValidatedUserStorage(r->user) : nullptr;
        result->code = r->code;
        results.append(result);
    }
    // The records r pointed to belong to the array and must not be used past this line. The
    // results keep a copy of the code and the data model's user instead.
    freeTovraUserValidatorResultArray(array);
    // After a failure the results stay as they were read: no gaps are filled and nothing is
    // dropped.
    if (!succeeded())
        return;

    // Positions first: dropping results before would pair the later ones with the wrong users.
    if (requestType == RequestUserValidationUpdate) {
        // Pairs by position, up to the shorter list. For users A, B, C and results (A, 0), (null,
        // 27), (null, 5) the gaps become B and C, and the drop below then leaves A and C. Had the
        // 27 been dropped first, code 5 would have landed on B.
        for (int i = 0; i < results.size() && i < users.size(); ++i) {
            if (!results.at(i)->user)
                results.at(i)->user = users.at(i);
        }
    }
    // Runs backwards because takeAt moves the later entries down; going forwards would skip the
    // entry after each dropped one.
    for (int i = results.size() - 1; i >= 0; --i) {
        if (results.at(i)->code == kDroppedResultCode)
            delete results.takeAt(i);
    }
    // Counted after the drop, so two hits of which one has code 27 are a single hit here.
    if (requestType == RequestUserValidationSearch && results.size() == 1 && results.first()->user)
        users.append(results.first()->user);
}

// ---- Update -------------------------------------------------------------------------------------

TovraUserValidateUpdate::TovraUserValidateUpdate(
    const QList<TovraCore::TovraUser *> &users, bool flag1, bool flag2, bool flag3, int requestId)
    : TovraUserValidationBase(RequestUserValidationUpdate, requestId)
    , validationFlag1(flag1)
    , validationFlag2(flag2)
    , validationFlag3(flag3)
{
    preconnect = true;
    // The parameter hides the inherited list, hence this->. The list belongs to the base class, so
    // it cannot be set in the initializer list.
    this->users = users;
}

bool TovraUserValidateUpdate::makeRequest()
{
    takeHandle();
    // Any user that cannot be converted leaves the library without users: it refuses then.
    CFArrayRef userArray = TovraCore::TovraUser::exportUserStorageArray(users, true, false);
    CFMutableArrayRef members = nullptr;
    // Without expected keys members stays null, and the library gets no list to compare with.
    if (!expectedKeys.isEmpty()) {
        // Created without callbacks, the array neither retains nor releases its entries. They are
        // freed by freeUserValidatorMemberArray, not by releasing the array.
        members = CFArrayCreateMutable(nullptr, 0, nullptr);
        for (const TovraCore::TovraConvoMember *expected : qAsConst(expectedKeys)) {
            TovraUserValidatorMember *member = nullptr;
            const int memberStatus = expected
                ? initTovraUserValidatorMember(&member,
                    cfOwn(qStringToCFString(expected->userId)).get(),
                    cfOwn(qByteArrayToCFData(expected->userSigningKey())).get())
                : -2;
            if (memberStatus != TOVRA_STATUS_OK) {
                freeUserValidatorMemberArray(members);
                members = nullptr;
                break;
            }
            CFArrayAppendValue(members, member);
        }
    }
    const int beginStatus = activeSessionBeginUserValidationUpdate(activeSessionContext(),
        userArray, members, cfOwn(qStringToCFString(validationHandle)).get(), validationFlag1,
        validationFlag2, validationFlag3);
    // Both arrays are given up whether or not the validation began, so the library must have taken
    // what it needs by the time the begin call returns.
    TovraUserStorageFreeArray(userArray);
    freeUserValidatorMemberArray(members);
    return buildRequest(beginStatus, "activeSessionBeginUserValidationUpdate");
}

bool TovraUserValidateUpdate::processResponse()
{
    // Parsing comes before the change of type: parseResults fills missing users by position while
    // requestType is still RequestUserValidationUpdate.
    parseResults();
    // A send validation turns into the send itself here.
    if (!followUpTypes.isEmpty())
        requestType = followUpTypes.takeFirst();
    // Success speaks for the reply as a whole. Each result still has its own code, which the
    // receiver has to look at.
    if (succeeded()) {
        finish();
        return true;
    }
    errorText = failureText();
    logFailure();
    finish();
    return false;
}

void TovraUserValidateUpdate::emitCompleted()
{
    emit signalRequestCompleted(this);
}

// ---- Search -------------------------------------------------------------------------------------

TovraUserValidateSearch::TovraUserValidateSearch(
    int searchMode, const QString &userName, int requestId)
    : TovraUserValidationBase(RequestUserValidationSearch, requestId)
    , searchMode(searchMode)
    , userName(userName)
{ }

bool TovraUserValidateSearch::makeRequest()
{
    takeHandle();
    // The temporaries made by cfOwn live until the end of the full statement, so the name, mode
    // and handle outlast the call and are released right after it.
    const int beginStatus = activeSessionBeginUserValidationSearch(activeSessionContext(),
        cfOwn(qStringToCFString(userName)).get(), cfOwn(cfNumberFromInt(searchMode)).get(),
        cfOwn(qStringToCFString(validationHandle)).get());
    return buildRequest(beginStatus, "activeSessionBeginUserValidationSearch");
}

bool TovraUserValidateSearch::processResponse()
{
    if (!followUpTypes.isEmpty())
        requestType = followUpTypes.takeFirst();
    parseResults();
    if (succeeded()) {
        finish();
        return true;
    }
    errorText = failureText();
    logFailure();
    finish();
    return false;
}

void TovraUserValidateSearch::emitCompleted()
{
    emit signalRequestCompleted(this);
}
