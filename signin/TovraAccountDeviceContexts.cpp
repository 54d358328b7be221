/*
 * Builds the sealed requests that register accounts and devices and reads their replies, each a
 * single decimal number. The three registration requests share one makeRequest() and
 * processResponse() in the base class; the subclasses supply the JSON, the endpoint, the texts and
 * the registration that becomes a local account once the server answers 0. The push request stands
 * apart: it shares only the reply parser and creates no account. In each processResponse() the
 * outcome is stored in the status fields before finish(), and no member is touched after it,
 * because the receiver may delete the context from then on.
 */
#include "signin/TovraAccountDeviceContexts.h"

#include "core/api/TovraAPICodeStrings.h"
#include "core/api/TovraApiLog.h"
#include "core/api/TovraHttpRequest.h"
#include "core/runtime/TovraEndpoints.h"
#include "signin/TovraAccountDevicePayloads.h"
#include "signin/TovraRegistrationContext.h"
#include "signin/TovraSealedForm.h"

#include <QDebug>

namespace {

// What a reply that cannot be read gets: the code of a result that is not valid.
constexpr int kApiInvalidResult = 9;

void addRegistrationFields(QJsonObject &json, const TovraRegistrationContext *registration)
{
    // The key is written even without a registration, then with an empty value.
    json.insert(
        QStringLiteral("transactionID"), registration ? registration->transactionId : QString());
}

} // namespace

// ---- Shared -------------------------------------------------------------------------------------

bool TovraAccountDeviceRequest::parseResultCode(const QByteArray &reply, int *code)
{
    bool ok = false;
    // Whitespace around the number is accepted, so "0\n" reads as 0. An empty body, other text or
    // a number beyond int gives false and leaves *code as it was, so callers must look at the
    // result and not at the code, which they preset to 0, the value for success.
    const int value = reply.trimmed().toInt(&ok, 10);
    if (ok && code)
        *code = value;
    return ok;
}

bool TovraAccountDeviceRequest::makeRequest()
{
    // Must succeed before the form is made, which is filled from secureJson and secureJsonId; on
    // failure httpRequest is left unchanged.
    if (!buildSecureJson(false)) {
        qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Can't make request.");
        return false;
    }
    httpRequest = tovraSealedForm(QUrl(endpoint()), secureJson, secureJsonId);
    // The sealed request carries keys and recovery data: only its redacted form is logged.
    qCDebug(lcApi).noquote() << jsonLogLabel() << requestJsonText;
    return true;
}

// Fails in three ways that apiStatus tells apart: kApiInvalidResult for an unreadable reply, the
// server's own code when it is not 0, and -2 when the server accepted but the local account could
// not be made. Only the path through all three checks returns true.
bool TovraAccountDeviceRequest::processResponse()
{
    // Set for failures too; whether the request succeeded is told by apiStatus.
    status = 1;
    int code = 0;
    if (!parseResultCode(replyBody, &code)) {
        // A reply that is no code is no acceptance: no account is made from it.
        apiStatus = kApiInvalidResult;
        errorText = TovraAPICodeStrings::codeText(apiStatus);
        qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Request failed. API Status = ")
                + errorText + QStringLiteral(", result data is not valid.");
        finish();
        return false;
    }
    apiStatus = code;
    if (apiStatus != 0) {
        errorText = TovraAPICodeStrings::codeText(apiStatus);
        qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Request failed. API Status = ")
                + errorText;
        finish();
        return false;
    }
    TovraRegistrationContext *registration = registrationContext();
    // A missing registration counts as a failed local account, though the server has already
    // accepted the request by now.
    if (!registration || !registration->initAccount(this)) {
        apiStatus = -2;
        errorText = initFailureText();
        qCDebug(lcApi).noquote() << initFailureLog();
        finish();
        return false;
    }
    finish();
    return true;
}

// ---- Add device ---------------------------------------------------------------------------------

TovraAddDeviceContext::TovraAddDeviceContext()
    : TovraAccountDeviceRequest(RequestRegAddDevice, 0, RequestNone)
{ }

// The hash is sent empty without a registration, while a missing device leaves its key out
// altogether. Neither stops the request.
bool TovraAddDeviceContext::buildRequestJson(QJsonObject &json)
{
    addRegistrationFields(json, registration);
    json.insert(QStringLiteral("tovraHash"), registration ? registration->userHash : QString());
    if (device)
        json.insert(QStringLiteral("device"), device->toJson());
    return true;
}

QString TovraAddDeviceContext::endpoint() const
{
    return endpointUrl(TovraEndpoint::AddDevice);
}

QString TovraAddDeviceContext::initFailureText() const
{
    return tr("Registration - Add Device error");
}

QString TovraAddDeviceContext::initFailureLog() const
{
    return typeName() + QStringLiteral(": failed to init tovra account!");
}

QString TovraAddDeviceContext::jsonLogLabel() const
{
    return typeName() + QStringLiteral(": Message JSON:");
}

// ---- Create account -----------------------------------------------------------------------------

TovraCreateAccountContext::TovraCreateAccountContext()
    : TovraAccountDeviceRequest(RequestRegCreateAccount, 0, RequestNone)
{ }

// Whoever sets these three pointers gives the objects away and must not delete them or hand them
// to a second owner. deleteLater() leaves the deletion to the event loop of each object's own
// thread, as this context is used on more than one. TovraAddDeviceContext has no such destructor
// because it only borrows its objects.
TovraCreateAccountContext::~TovraCreateAccountContext()
{
    if (user)
        user->deleteLater();
    if (device)
        device->deleteLater();
    if (registration)
        registration->deleteLater();
}

bool TovraCreateAccountContext::buildRequestJson(QJsonObject &json)
{
    addRegistrationFields(json, registration);
    // Optional parts are left out, not sent empty. The device goes under "initialDevice" here, but
    // under "device" when it is added to an existing account.
    if (!challenge.isEmpty())
        json.insert(QStringLiteral("challenge"), challenge);
    if (user)
        json.insert(QStringLiteral("user"), user->toJson());
    if (device)
        json.insert(QStringLiteral("initialDevice"), device->toJson());
    return true;
}

QString TovraCreateAccountContext::endpoint() const
{
    return endpointUrl(TovraEndpoint::CreateAccount);
}

QString TovraCreateAccountContext::initFailureText() const
{
    return tr("Registration - Create Account error");
}

QString TovraCreateAccountContext::initFailureLog() const
{
    return QStringLiteral("TovraCreateAccountContext: failed to init tovra account!");
}

QString TovraCreateAccountContext::jsonLogLabel() const
{
    return QStringLiteral("CreateAccount JSON:");
}

// ---- Reset account ------------------------------------------------------------------------------

TovraResetAccountContext::TovraResetAccountContext()
    : TovraAccountDeviceRequest(RequestRegResetAccount, 0, RequestNone)
{ }

// Owns its three objects in the same way as the create request, so the two must not be given the
// same ones.
TovraResetAccountContext::~TovraResetAccountContext()
{
    if (user)
        user->deleteLater();
    if (device)
        device->deleteLater();
    if (registration)
        registration->deleteLater();
}

// Has the layout of the create request but no challenge.
bool TovraResetAccountContext::buildRequestJson(QJsonObject &json)
{
    addRegistrationFields(json, registration);
    if (user)
        json.insert(QStringLiteral("user"), user->toJson());
    if (device)
        json.insert(QStringLiteral("initialDevice"), device->toJson());
    return true;
}

QString TovraResetAccountContext::endpoint() const
{
    return endpointUrl(TovraEndpoint::ResetAccount);
}

QString TovraResetAccountContext::initFailureText() const
{
    return tr("Registration - Reset Account error");
}

QString TovraResetAccountContext::initFailureLog() const
{
    return QStringLiteral("TovraResetAccountContext: failed to init tovra account!");
}

QString TovraResetAccountContext::jsonLogLabel() const
{
    return QStringLiteral("ResetAccount JSON:");
}

// ---- Push new device ----------------------------------------------------------------------------

TovraPushNewDeviceContext::TovraPushNewDeviceContext()
    : TovraRequestContext(RequestPushNewDevice, 0, RequestNone)
{ }

bool TovraPushNewDeviceContext::buildRequestJson(QJsonObject &json)
{
    if (devicePayload.isEmpty())
        return false;
    // JSON text cannot carry raw bytes, so the payload travels as Base64: the bytes 01 02 03
    // become "AQID". Base64 is plain ASCII, so the Latin-1 conversion loses nothing.
    json.insert(QStringLiteral("devicePayload"), QString::fromLatin1(devicePayload.toBase64()));
    return true;
}

// Separate from the base version because this class does not derive from
// TovraAccountDeviceRequest. It asks for the other form of buildSecureJson() and does not log the
// request JSON.
bool TovraPushNewDeviceContext::makeRequest()
{
    if (!buildSecureJson(true)) {
        qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Can't make request.");
        return false;
    }
    httpRequest = tovraSealedForm(
        QUrl(endpointUrl(TovraEndpoint::PushNewDevice)), secureJson, secureJsonId);
    return true;
}

bool TovraPushNewDeviceContext::processResponse()
{
    status = 1;
    int code = 0;
    // An unreadable reply is treated as in the registration requests, so it cannot pass for the 0
    // that means success.
    if (!TovraAccountDeviceRequest::parseResultCode(replyBody, &code)) {
        apiStatus = kApiInvalidResult;
        errorText = TovraAPICodeStrings::codeText(apiStatus);
        qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Request failed. API Status = ")
                + errorText + QStringLiteral(", result data is not valid.");
        finish();
        return false;
    }
    apiStatus = code;
    // Unlike in the registration requests, a refusal does not return here: it only adds its text
    // and then shares the finish() below with success.
    if (apiStatus != 0) {
        errorText = TovraAPICodeStrings::codeText(apiStatus);
        qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Request failed. API Status = ")
                + errorText;
    }
    const bool ok = apiStatus == 0; // the receiver may delete the context once it is finished
    finish();
    return ok;
}
