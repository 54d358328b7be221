/*
 * Carries one user-provisioning request from the caller's values to a decoded result.
 * makeRequest() seals the values, with optional verification data, into a form body and keeps the
 * request's parts; processResponse() needs the "key" part from them to read the reply, so it
 * depends on an earlier makeRequest(). The outcome is left in the status, flag and next-step
 * members, and the completion signal hands the context itself to its listeners.
 */
#include "signin/TovraProvisionUserContext.h"

#include "core/api/TovraAPICodeStrings.h"
#include "core/api/TovraApiLog.h"
#include "core/api/TovraHttpRequest.h"
#include "core/api/TovraSession.h"
#include "core/api/TovraSessionProvisioning.h"
#include "core/api/TovraStatusStrings.h"
#include "core/runtime/TovraEndpoints.h"
#include "platform/tovracore/TovraCoreStatus.h"
#include "signin/TovraSealedForm.h"

#include <QDebug>

namespace {

// API codes that get a flag of their own in processResponse(); other non-zero codes yield only an
// error text.
constexpr int kApiEmailExists = 6;
constexpr int kApiInvalidEmailDomain = 29;
constexpr int kApiWrongCode = 30;

} // namespace

TovraProvisionUserContext::TovraProvisionUserContext(
    const QVariantMap &values, const QByteArray &verificationData, int requestId)
    : TovraRequestContext(RequestProvisionUser, requestId, RequestNone)
    , values(values)
    , verificationData(verificationData)
{ }

bool TovraProvisionUserContext::makeRequest()
{
    QByteArray encoded;
    // Verification data is optional, but once given it must encode: an empty encoding stops the
    // request here, before a body exists.
    if (!verificationData.isEmpty()) {
        encoded = tovraProvisionEncodeVerificationData(verificationData);
        if (encoded.isEmpty()) {
            qCDebug(lcApi).noquote()
                << typeName() + QStringLiteral(": Error, could not encode verification data.");
            return false;
        }
    }
    requestParts = tovraProvisionUserRequestJson(values, encoded);
    const QString secure = requestParts.value(QStringLiteral("json_secure"));
    const QString id = requestParts.value(QStringLiteral("json_id"));
    // Nothing sealed (no values, no registration key): there is nothing to send.
    if (secure.isEmpty() || id.isEmpty())
        return false;
    // Only the redacted form of the request is logged.
    qCDebug(lcApi).noquote() << QStringLiteral("TovraProvisionUserContext: JSON=")
            + requestParts.value(QStringLiteral("json"));
    auto *body = tovraSealedForm(QUrl(endpointUrl(TovraEndpoint::ProvisionUser)), secure, id);
    // The encoded data travels as its own form part, beside the sealed JSON that was built with
    // it.
    if (!encoded.isEmpty())
        tovraAddBlobFormPart(body, QStringLiteral("blob"), encoded);
    httpRequest = body;
    return true;
}

bool TovraProvisionUserContext::processResponse()
{
    if (replyBody.isEmpty()) {
        // Said once in the log; the caller still hears of the end, or it would wait forever.
        qCDebug(lcApi, "TovraProvisionUserContext::processResponse(): response is empty!");
        // An empty reply must not pass for success, so an OK status becomes -1; an earlier failure
        // status is kept for the error text.
        if (status == TOVRA_STATUS_OK)
            status = -1;
        errorText = TovraStatusStrings::statusText(status);
        finish();
        return false;
    }
    // Starts as a failure, so a result that leaves it unset is not taken for success.
    int coreStatus = -1;
    int code = 0;
    reply = tovraProvisionUserResult(
        replyBody, requestParts.value(QStringLiteral("key")), &coreStatus, &code);
    status = coreStatus;
    apiStatus = code;
    // The API code is checked before the core status: code 30 sets only wrongCode and fails the
    // request even if the core status is OK.
    if (apiStatus != 0) {
        invalidEmailDomain = apiStatus == kApiInvalidEmailDomain;
        wrongCode = apiStatus == kApiWrongCode;
        emailExists = apiStatus == kApiEmailExists;
        errorText = TovraAPICodeStrings::codeText(
            apiStatus, values.value(QStringLiteral("email")).toString());
        qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Request failed. Error = ")
                + errorText;
        finish();
        return false;
    }
    if (status == TOVRA_STATUS_OK) {
        qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Request succeeded.");
        bool ok = false;
        const int step = reply.value(QStringLiteral("next_step")).toInt(&ok);
        // A missing or non-numeric step becomes -1, distinct from a real 0, and the request still
        // succeeds.
        nextStep = ok ? step : -1;
        qCDebug(lcApi) << "next_step =" << nextStep;
        // Comes after the fields are filled, so that whoever is told of the end finds them
        // complete.
        finish();
        return true;
    }
    errorText = TovraStatusStrings::statusText(status);
    qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Request failed. Error = ")
            + errorText;
    finish();
    return false;
}

void TovraProvisionUserContext::emitCompleted()
{
    emit signalRequestCompleted(this);
}
