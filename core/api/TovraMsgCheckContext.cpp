/*
 * Asks for waiting messages in two steps: makeRequest gets the request text from the core library
 * and wraps it in a session body, and processResponse turns replyBody into inbox stubs plus two
 * status values. Both values must be good for success; otherwise the suspension flags and
 * errorText are set before finish(), so a receiver finds them filled in. The stubs belong to the
 * context until takeResults hands them over.
 */
#include "core/api/TovraMsgCheckContext.h"

#include "core/api/TovraAPICodeStrings.h"
#include "core/api/TovraApiLog.h"
#include "core/api/TovraSession.h"
#include "core/api/TovraSessionRequests.h"
#include "core/api/TovraStatusStrings.h"
#include "core/model/TovraInbox.h"
#include "core/runtime/TovraEndpoints.h"
#include "platform/tovracore/TovraCoreStatus.h"

#include <QDebug>

#include <utility>

namespace {
constexpr int kApiIdSuspended = 3;
constexpr int kApiAccountSuspended = 4;
} // namespace

TovraMsgCheckContext::TovraMsgCheckContext(int requestId, int syncReason)
    : TovraRequestContext(RequestMessageCheck, requestId, RequestNone)
{
    this->syncReason = syncReason;
}

TovraMsgCheckContext::~TovraMsgCheckContext()
{
    qDeleteAll(results);
}

bool TovraMsgCheckContext::makeRequest()
{
    int coreStatus = 0;
    const QString text = tovraMessageCheckRequestString(&coreStatus);
    if (coreStatus == TOVRA_STATUS_OK
        && makeSessionBody(endpointUrl(TovraEndpoint::NewMessageCheck), text, coreStatus))
        return true;
    qCDebug(lcApi).noquote() << typeName()
            + QStringLiteral(": Can't generate check message string.");
    return false;
}

bool TovraMsgCheckContext::processResponse()
{
    // Stubs left from an earlier reply are freed first, since the assignment below would drop
    // their pointers.
    qDeleteAll(results);
    results = tovraMessageCheckResults(replyBody, &status, &apiStatus);
    if (apiStatus == 0 && status == TOVRA_STATUS_OK) {
        finish();
        return true;
    }
    if (apiStatus == kApiIdSuspended)
        idSuspended = true;
    else if (apiStatus == kApiAccountSuspended)
        accountSuspended = true;
    // A reply the library could not read carries code 0: its text would announce success.
    errorText = apiStatus != 0 ? TovraAPICodeStrings::codeText(apiStatus)
                               : TovraStatusStrings::statusText(status);
    qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Error, ") + errorText;
    finish();
    return false;
}

void TovraMsgCheckContext::emitCompleted()
{
    emit signalRequestCompleted(this);
}

QList<TovraCore::TovraInbox *> TovraMsgCheckContext::takeResults()
{
    // Leaves an empty list behind, so the destructor does not delete stubs the caller now owns.
    return std::exchange(results, {});
}
