/*
 * Reports one opened message to the server and applies the answer to the local message. The ids
 * are checked first, then the prepared body is wrapped for the active session, and processResponse
 * reads the reply. Only a fully valid reply changes the message, and both outcomes end the run
 * with finish().
 */
#include "core/api/TovraSyncMsgStateContext.h"

#include "core/api/TovraAPICodeStrings.h"
#include "core/api/TovraApiLog.h"
#include "core/api/TovraSession.h"
#include "core/api/TovraStatusStrings.h"
#include "core/model/TovraStateSyncMan.h"
#include "core/runtime/TovraEndpoints.h"
#include "platform/tovracore/TovraCoreStatus.h"

#include <QDebug>

TovraSyncMsgStateContext::TovraSyncMsgStateContext(
    const QString &msgId, const QString &body, const QString &vGroupId)
    : TovraRequestContext(RequestSyncMsgState, 0, RequestNone)
    , msgId(msgId)
    , body(body)
    , vGroupId(vGroupId)
{ }

bool TovraSyncMsgStateContext::checkPreconditions()
{
    if (msgId.isEmpty()) {
        errorText = QStringLiteral("Invalid msgId specified.");
        return false;
    }
    if (vGroupId.isEmpty()) {
        errorText = QStringLiteral("Invalid vGroupId specified.");
        return false;
    }
    return true;
}

bool TovraSyncMsgStateContext::makeRequest()
{
    if (!TovraCore::TovraSession::activeSession()) {
        qCDebug(lcApi).noquote() << typeName()
                + QStringLiteral(": Error, active session required.");
        return false;
    }
    return makeSessionBody(endpointUrl(TovraEndpoint::NewMessageCheck), body, TOVRA_STATUS_OK);
}

bool TovraSyncMsgStateContext::processResponse()
{
    // Both codes start as failures, so a reply that cannot be parsed does not count as a success.
    qint32 api = -1;
    qint32 coreStatus = TOVRA_STATUS_UNKNOWN;
    const qint32 cleanup
        = TovraCore::TovraStateSyncMan::parseOpenAckReply(replyBody, &api, &coreStatus);
    apiStatus = api;
    status = coreStatus;
    // All three values must be good. The core status is worded first, then the server code; with
    // both good but cleanup at 0, the last branch applies and the status is turned into an error.
    if (cleanup <= 0 || status != TOVRA_STATUS_OK || apiStatus != 0) {
        if (status != TOVRA_STATUS_OK) {
            errorText = TovraStatusStrings::statusText(status);
        } else if (apiStatus != 0) {
            errorText = TovraAPICodeStrings::codeText(apiStatus);
        } else {
            errorText = QStringLiteral("Could not process response data.");
            // A reply without a destruction time failed, whatever its codes say.
            status = TOVRA_STATUS_UNKNOWN;
        }
        qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Request failed. Error = ")
                + errorText;
        finish();
        return false;
    }
    TovraCore::TovraStateSyncMan::applyAcknowledged(vGroupId, msgId, cleanup);
    qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Request succeeded.");
    // Comes after the last use of the members, since a context posted with autoDelete may not
    // outlive the end of its run.
    finish();
    return true;
}

void TovraSyncMsgStateContext::emitCompleted()
{
    emit signalRequestCompleted(this);
}
