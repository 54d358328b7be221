/*
 * Builds and reads the three requests that lead from a network id to a provisioned user. Discovery
 * is a plain GET to the identity provider and reads its JSON directly. The other two go to the
 * message server and share one base class, which posts the sealed form and sorts replies by
 * length, while each subclass supplies its endpoint, its request fields and the reading of its
 * reply. Results stay in the context's members, filled before finish() is called.
 */
#include "signin/TovraOIDCContexts.h"

#include "core/api/TovraAPICodeStrings.h"
#include "core/api/TovraApiLog.h"
#include "core/api/TovraHttpRequest.h"
#include "core/runtime/TovraEndpoints.h"
#include "signin/TovraOIDCCoreCalls.h"
#include "signin/TovraSealedForm.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The longest reply taken for a bare status: 2 bytes go to oidcShortReplyStatus, 3 bytes are
// already handled as sealed JSON.
constexpr int kShortReplyBytes = 2;

} // namespace

// ---- Discovery ----------------------------------------------------------------------------------

TovraOIDCDiscoveryContext::TovraOIDCDiscoveryContext(const QString &issuer)
    : TovraRequestContext(RequestOidcDiscovery, 0, RequestNone)
    , issuer(issuer)
{
    // A third-party provider carries no pinned certificate; the CA and host-name checks stay.
    skipPinning = true;
}

bool TovraOIDCDiscoveryContext::checkPreconditions()
{
    // Strict mode refuses a malformed address where Qt's tolerant mode would repair it. QUrl
    // stores the scheme in lower case, so an issuer written with HTTPS in capitals passes too.
    const QUrl url(issuer, QUrl::StrictMode);
    if (url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty())
        return true;
    apiStatus = -1;
    errorText = tr("The identity provider's address is not a secure (https) address.");
    return false;
}

bool TovraOIDCDiscoveryContext::makeRequest()
{
    // OpenID Connect Discovery fixes this path below the issuer, so the issuer is all that has to
    // be known beforehand.
    const QString url = issuer + QStringLiteral("/.well-known/openid-configuration");
    qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Issuer Discovery Endpoint = ") + url;
    auto *request = new TovraHttpRequest;
    request->requestUrl = QUrl(url);
    request->isPost = false;
    httpRequest = request;
    return true;
}

bool TovraOIDCDiscoveryContext::processResponse()
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(replyBody, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        apiStatus = -1;
        // A document such as [1] is valid JSON but no object. The parser then has no error to
        // describe, so the text is supplied here.
        errorText = parseError.error != QJsonParseError::NoError
            ? parseError.errorString()
            : QStringLiteral("document is not a JSON object");
        qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Request failed. JSON Status = ")
                + errorText;
        finish();
        return false;
    }
    qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Request succeeded.");
    const QJsonObject json = document.object();
    // A missing key reads as an empty list or an empty string and does not make the request fail.
    for (const QJsonValue &scope : json.value(QStringLiteral("scopes_supported")).toArray())
        scopesSupported.append(scope.toString());
    authorizationEndpoint = json.value(QStringLiteral("authorization_endpoint")).toString();
    tokenEndpoint = json.value(QStringLiteral("token_endpoint")).toString();
    finish();
    return true;
}

// ---- Message-server requests --------------------------------------------------------------------

bool TovraOIDCServerRequest::makeRequest()
{
    // Must come before the form is made, which is built from secureJson and secureJsonId.
    if (!buildSecureJson(false)) {
        qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Can't make request.");
        return false;
    }
    httpRequest = tovraSealedForm(QUrl(endpoint()), secureJson, secureJsonId);
    return true;
}

bool TovraOIDCServerRequest::processResponse()
{
    status = 1;
    if (replyBody.size() > kShortReplyBytes) {
        const bool ok = processServerRegistrationResult();
        finish();
        return ok;
    }
    // A bare status never carries the answer: even a "0" is no acceptance.
    apiStatus = oidcShortReplyStatus(replyBody);
    // A reply of "0" therefore ends as 9, the code also used for a reply that names no status; any
    // other code is kept.
    if (apiStatus == 0)
        apiStatus = 9;
    errorText = TovraAPICodeStrings::codeText(apiStatus);
    // Called before finish(), so that a receiver of the completion already sees what the subclass
    // recorded, such as ResultRefused.
    shortReply();
    qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Request failed. API Status = ")
            + errorText;
    finish();
    return false;
}

// ---- Information
// ---------------------------------------------------------------------------------

TovraOIDCGetInfoContext::TovraOIDCGetInfoContext(const QString &networkId, QObject *parent)
    : TovraOIDCServerRequest(RequestOidcGetInfo, 0, RequestNone)
    , networkId(networkId)
{
    setParent(parent);
}

bool TovraOIDCGetInfoContext::buildRequestJson(QJsonObject &json)
{
    json.insert(QStringLiteral("network_identifier"), networkId);
    return true;
}

// Only the issuer and the client id are required. An empty redirect or scope list is accepted,
// because the work flow has its own defaults for both.
bool TovraOIDCGetInfoContext::parseReplyJson(const QJsonObject &json)
{
    issuer = json.value(QStringLiteral("issuer")).toString();
    clientId = json.value(QStringLiteral("clientId")).toString();
    clientSecret = json.value(QStringLiteral("clientSecret")).toString();
    redirect = json.value(QStringLiteral("redirect")).toString();
    scopes = json.value(QStringLiteral("scopes")).toString();
    return !issuer.isEmpty() && !clientId.isEmpty();
}

QString TovraOIDCGetInfoContext::endpoint() const
{
    return endpointUrl(TovraEndpoint::GetOpenIdConnectInfo);
}

// ---- Provisioning
// --------------------------------------------------------------------------------

TovraOIDCProvisionUserContext::TovraOIDCProvisionUserContext(const QString &accessToken,
    const QString &refreshToken, const QString &networkId, QObject *parent)
    : TovraOIDCServerRequest(RequestOidcProvisionUser, 0, RequestNone)
    , accessToken(accessToken)
    , refreshToken(refreshToken)
    , networkId(networkId)
{
    setParent(parent);
}

bool TovraOIDCProvisionUserContext::buildRequestJson(QJsonObject &json)
{
    json.insert(QStringLiteral("access_token"), accessToken);
    json.insert(QStringLiteral("refresh_token"), refreshToken);
    json.insert(QStringLiteral("network_identifier"), networkId);
    return true;
}

bool TovraOIDCProvisionUserContext::parseReplyJson(const QJsonObject &json)
{
    // Going through QVariant accepts the id as a JSON number or as a string: 42 and "42" both give
    // 42. A missing or unreadable id gives 0, which is refused below.
    transactionId = json.value(QStringLiteral("transaction_id")).toVariant().toULongLong();
    userName = json.value(QStringLiteral("username")).toString();
    pushDeviceEndpoint = json.value(QStringLiteral("pushDeviceEndpoint")).toString();
    recoveryDataText = json.value(QStringLiteral("recoveryData")).toString();
    // Recovery data exists only for an account that already has keys, so its presence makes this a
    // further device and its absence a new user.
    if (!recoveryDataText.isEmpty()) {
        recoveryData = QByteArray::fromBase64(recoveryDataText.toUtf8());
        result = ResultNewDevice;
    } else {
        result = ResultNewUser;
    }
    // This check comes last and overrides the choice above: a reply with recovery data but
    // transaction id 0 ends as ResultNone, not ResultNewDevice.
    if (transactionId == 0 || userName.isEmpty()) {
        result = ResultNone;
        return false;
    }
    return true;
}

QString TovraOIDCProvisionUserContext::endpoint() const
{
    return endpointUrl(TovraEndpoint::ProvisionSSOUser);
}
