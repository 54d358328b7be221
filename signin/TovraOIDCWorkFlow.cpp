#include "signin/TovraOIDCWorkFlow.h"

#include "core/api/TovraApiLog.h"
#include "core/api/TovraCertificatePins.h"
#include "core/api/TovraRequestCompletion.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "crypto/DeviceLinkCrypto.h"
#include "signin/TovraAccountDeviceContexts.h"
#include "signin/TovraDeviceSettingsFile.h"
#include "signin/TovraOIDCContexts.h"
#include "signin/TovraOIDCCoreCalls.h"
#include "signin/TovraRegistrationContext.h"
#include "signin/TovraSsoBrowser.h"
#include "signin/TovraSsoBrowserModule.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrlQuery>

namespace {

// The listener's one path, how long a line its request may have and how long a connection may
// take to send it.
const QString kCallbackPath = QStringLiteral("/oidc");
constexpr int kMaxRequestLine = 8192;
constexpr int kRequestTimeoutMs = 10000;

QByteArray base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace

// ---- OAuth flow, listener, scheme handler
// --------------------------------------------------------

void tovraOIDC::generatePkce()
{
    QByteArray key = oidcRandomKey();
    codeVerifier = base64Url(key);
    key.fill('\0');
    codeChallenge = base64Url(QCryptographicHash::hash(codeVerifier, QCryptographicHash::Sha256));
}

tovraOIDCReplyHandler::tovraOIDCReplyHandler(const QString &redirect, QObject *parent)
    : QOAuthOobReplyHandler(parent)
    , m_redirect(redirect)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
            // A connection that never sends its request line does not stay open.
            QTimer::singleShot(kRequestTimeoutMs, socket, [socket] { socket->abort(); });
        }
    });
    m_server.listen(QHostAddress::LocalHost, 0);
}

QString tovraOIDCReplyHandler::callback() const
{
    return m_redirect.isEmpty() ? localCallback() : m_redirect;
}

QString tovraOIDCReplyHandler::localCallback() const
{
    if (!m_server.isListening())
        return QString();
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(kCallbackPath);
}

void tovraOIDCReplyHandler::onReadyRead(QTcpSocket *socket)
{
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() <= kMaxRequestLine)
            return; // the rest of the line is still coming
        socket->readAll();
    }
    QVariantMap values;
    const bool taken = takeRedirect(socket->readLine(kMaxRequestLine + 1).trimmed(), &values);
    if (taken) {
        m_expectedState.clear(); // one authorization, one answer
        const QByteArray page = "<html><body>"
            + tr("You can close this page.").toHtmlEscaped().toUtf8() + "</body></html>";
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                      "Cache-Control: no-store\r\nConnection: close\r\nContent-Length: "
            + QByteArray::number(page.size()) + "\r\n\r\n" + page);
    } else {
        qCDebug(lcApi, "OIDC LISTENER: a local request that is not the redirect was ignored.");
        socket->write("HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
    }
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    socket->disconnectFromHost();
    if (taken)
        emit callbackReceived(values);
}

bool tovraOIDCReplyHandler::takeRedirect(const QByteArray &requestLine, QVariantMap *values) const
{
    const QList<QByteArray> parts = requestLine.split(' ');
    if (m_expectedState.isEmpty() || parts.size() != 3 || parts.at(0) != "GET"
        || !parts.at(2).startsWith("HTTP/1."))
        return false;
    const QUrl target = QUrl::fromEncoded(parts.at(1), QUrl::StrictMode);
    if (!target.isValid() || !target.isRelative() || target.path() != kCallbackPath)
        return false;
    const QUrlQuery query(target.query(QUrl::FullyEncoded));
    if (query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != m_expectedState)
        return false;
    // As the flow expects them: values still percent-encoded where they were.
    const auto items = query.queryItems();
    for (const auto &item : items)
        values->insert(item.first, item.second);
    return true;
}

QUrl tovraUrlSchemeHandler::localRedirect(const QUrl &requested, const QString &localCallback)
{
    if (localCallback.isEmpty())
        return QUrl();
    QUrl target(localCallback);
    target.setQuery(requested.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return target;
}

QByteArray readDeviceSettingsFile()
{
    return TovraDeviceSettingsFile::read();
}

// ---- Work flow
// -----------------------------------------------------------------------------------

const QString &tovraOIDCWorkFlow::defaultScope()
{
    static const QString scope = QStringLiteral("openid email phone profile offline_access");
    return scope;
}

tovraOIDCWorkFlow::tovraOIDCWorkFlow(const QByteArray &urlScheme, QObject *parent)
    : QObject(parent)
    , urlScheme(urlScheme)
    , m_post([](TovraRequestContext *context) { return runtimePostRequest(context, false, 0); })
{
    connect(&oauth, &QAbstractOAuth2::authorizationCallbackReceived, this,
        &tovraOIDCWorkFlow::onAuthorizationCallback);
    connect(&oauth, &QAbstractOAuth::statusChanged, this, &tovraOIDCWorkFlow::onStatusChanged);
    oauth.setModifyParametersFunction([this](QAbstractOAuth::Stage stage, QVariantMap *parameters) {
        modifyParameters(stage, parameters);
    });
    // The flow makes no manager of its own until its first request: without one here the pin
    // handler below would have nothing to attach to.
    oauth.setNetworkAccessManager(new QNetworkAccessManager(this));
    // The token exchange follows the handshake policy of every other reply: only what the pins
    // allow is ignored.
    connect(oauth.networkAccessManager(), &QNetworkAccessManager::sslErrors, this,
        [](QNetworkReply *reply, const QList<QSslError> &errors) {
            QString refusal;
            if (!TovraCertificatePins::ignoreTolerableErrors(reply, errors, &refusal))
                qCDebug(lcApi).noquote() << QStringLiteral("OIDC TOKEN REQUEST: ") + refusal;
        });
    connect(&oauth, &QAbstractOAuth::authorizeWithBrowser, this,
        [this](const QUrl &url) { emit openUrl(url); });
    connect(this, &tovraOIDCWorkFlow::authenticated, this, &tovraOIDCWorkFlow::onAuthenticated);
    connect(this, &tovraOIDCWorkFlow::provisionedNewUser, this,
        [this](qulonglong transId, const QString &name) { registerNewUser(transId, name, false); });
    connect(this, &tovraOIDCWorkFlow::provisionedNewDevice, this,
        &tovraOIDCWorkFlow::beginRegisterNewDevice);
    connect(this, &tovraOIDCWorkFlow::resetUserAccount, this,
        [this](qulonglong transId, const QString &name) { registerNewUser(transId, name, true); });
}

tovraOIDCWorkFlow::~tovraOIDCWorkFlow()
{
    forgetPendingRequests();
    delete registration;
}

int tovraOIDCWorkFlow::execute(const QString &network, int runKind)
{
    kind = runKind;
    if (kind == KindProvision || kind == KindReauthenticate) {
        // The work flow outlives its runs: a page left open by the last one (another network, a
        // sign-in given up) must not end this one with its kind and network.
        abandonAuthorization();
        if (migrating)
            qCDebug(lcApi).noquote() << QStringLiteral("SSO MIGRATION: Network-Id = ") + networkId;
        else
            networkId = network;
        if (networkId.isEmpty()) {
            emit error(QStringLiteral(
                "OIDC ERROR: Get OIDC info request failed. Error = Network-ID not specified"));
            return 0;
        }
        auto *context = new TovraOIDCGetInfoContext(networkId);
        deliverCompletion(
            context, this, [this](TovraOIDCGetInfoContext *done) { onInfoCompleted(done); },
            Qt::AutoConnection);
        if (!m_post(context)) {
            delete context;
            emit error(QStringLiteral(
                "OIDC ERROR: Get OIDC info request failed. Error = Task Service not available."));
            return 0;
        }
        return 1;
    }
    if (kind == KindResetAccount) {
        emit resetUserAccount(transactionId, userName);
        return 0;
    }
    emit error(QStringLiteral(
        "OIDC ERROR: Get OIDC execution request failed. Error = Unknown WorkFlow specified."));
    return 0;
}

void tovraOIDCWorkFlow::setMigrationData(const QString &name, const QString &pass,
    const QString &network, const QByteArray &recovery, const QByteArray &passwordBytes,
    bool showKey)
{
    userName = name;
    password = pass;
    networkId = network;
    recoveryData = recovery;
    passwordData = passwordBytes;
    showRecoveryKey = showKey;
    migrating = true;
}

void tovraOIDCWorkFlow::onInfoCompleted(TovraOIDCGetInfoContext *context)
{
    context->deleteLater();
    if (!context->succeeded()) {
        emit error(QStringLiteral("OIDC ERROR: Get OIDC info request failed. Error = ")
            + context->errorString());
        return;
    }
    // A network that names no redirect gets the program's own scheme, or without one the local
    // listener's address (an empty redirect): never a bare "://oidc".
    QString redirect = context->redirect;
    if (redirect.isEmpty() && !urlScheme.isEmpty())
        redirect = QString::fromLatin1(urlScheme) + QStringLiteral("://oidc");
    startDiscovery(
        context->issuer, context->clientId, context->clientSecret, redirect, context->scopes);
}

void tovraOIDCWorkFlow::startDiscovery(const QString &issuer, const QString &clientId,
    const QString &clientSecret, const QString &redirect, const QString &scopes)
{
    transactionId = 0;
    answered = false;
    authorizationCode.clear();
    accessToken.clear();
    idToken.clear();
    refreshToken.clear();
    if (!configureReplyHandler(redirect)) {
        emit error(QStringLiteral("OIDC ERROR: Could not configure reply handler."));
        return;
    }
    auto *context = new TovraOIDCDiscoveryContext(issuer);
    deliverCompletion(
        context, this,
        [this, scopes, clientId, clientSecret](TovraOIDCDiscoveryContext *done) {
            onDiscoveryCompleted(done, scopes, clientId, clientSecret);
        },
        Qt::AutoConnection);
    if (!m_post(context)) {
        delete context;
        emit error(QStringLiteral(
            "OIDC ERROR: Discovery document retrieval reqquest failed. Error = Task Service not "
            "available."));
    }
}

void tovraOIDCWorkFlow::abandonAuthorization()
{
    expectedState.clear();
    answered = true; // until the next authorization is sent
    if (replyHandler)
        replyHandler->setExpectedState(QString());
    // A code of the last authorization still being exchanged: its tokens would grant this run.
    abortTokenExchanges();
}

void tovraOIDCWorkFlow::abortTokenExchanges()
{
    // The flow's reply handler reads an aborted reply as a failure and reports no tokens.
    const auto replies = oauth.networkAccessManager()->findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : replies) {
        if (reply->isRunning())
            reply->abort();
    }
}

bool tovraOIDCWorkFlow::configureReplyHandler(const QString &redirect)
{
    // A provider takes only the redirect registered for its client, so each network's run is
    // sent its own; the listener of the last run stays only when that is the same.
    if (replyHandler && replyHandler->redirect() == redirect && replyHandler->isListening())
        return true;
    auto *handler = new tovraOIDCReplyHandler(redirect, this);
    if (!handler->isListening()) {
        delete handler;
        return false;
    }
    // The old listener closes with it. A token exchange still running would call into it when
    // it ends: abandonAuthorization ended every one at the start of this run and nothing could
    // start another since, but the listener goes only once none is left.
    abortTokenExchanges();
    delete replyHandler;
    replyHandler = handler;
    oauth.setReplyHandler(replyHandler);
    connect(replyHandler, &QAbstractOAuthReplyHandler::tokensReceived, this,
        &tovraOIDCWorkFlow::onTokensReceived);
    return true;
}

void tovraOIDCWorkFlow::onDiscoveryCompleted(TovraOIDCDiscoveryContext *context,
    const QString &scopes, const QString &clientId, const QString &clientSecret)
{
    context->deleteLater();
    if (!context->succeeded()) {
        emit error(QStringLiteral("OIDC ERROR: Discovery document retrieval reqquest failed. "
                                  "Error = ")
            + context->errorString());
        return;
    }
    if (!urlScheme.isEmpty() && !handleRedirectScheme())
        return;
    oauth.generatePkce();
    qCDebug(lcApi).noquote() << QStringLiteral("OIDC SCOPES SUPPORTED: ")
            + context->scopesSupported.join(QLatin1Char(' '));
    oauth.setScope(scopes.isEmpty() ? defaultScope() : scopes);
    oauth.setAuthorizationUrl(QUrl(context->authorizationEndpoint));
    oauth.setAccessTokenUrl(QUrl(context->tokenEndpoint));
    oauth.setClientIdentifier(clientId);
    oauth.setClientIdentifierSharedKey(clientSecret);
    // A fresh state for every authorization: a callback that does not carry it back is not ours.
    expectedState = QString::fromLatin1(base64Url(oidcRandomKey()));
    oauth.setState(expectedState);
    if (replyHandler)
        replyHandler->setExpectedState(expectedState);
    oauth.restart();
    oauth.grant();
}

bool tovraOIDCWorkFlow::handleRedirectScheme()
{
    QString why;
    TovraSsoBrowser *browser = TovraSsoBrowserModule::browser(&why);
    if (!browser) {
        emit error(
            QStringLiteral("OIDC ERROR: The embedded browser is not available. Error = ") + why);
        return false;
    }
    const bool handled
        = browser->handleRedirectScheme(urlScheme, this, [this](const QUrl &requested) {
              // The query carries the authorization code: only the address is logged.
              qCDebug(lcApi).noquote() << QStringLiteral("OIDC CUSTOM REDIRECT: ")
                      + requested.toString(QUrl::RemoveQuery);
              return tovraUrlSchemeHandler::localRedirect(requested, localCallbackUrl());
          });
    if (!handled) {
        emit error(QStringLiteral("OIDC ERROR: The embedded browser refused the redirect scheme ")
            + QString::fromLatin1(urlScheme));
    }
    return handled;
}

void tovraOIDCWorkFlow::modifyParameters(QAbstractOAuth::Stage stage, QVariantMap *parameters)
{
    if (stage == QAbstractOAuth::Stage::RequestingAuthorization) {
        parameters->insert(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
        parameters->insert(QStringLiteral("code_challenge"), oauth.codeChallenge);
    } else if (stage == QAbstractOAuth::Stage::RequestingAccessToken) {
        parameters->insert(QStringLiteral("code_verifier"), oauth.codeVerifier);
    }
}

void tovraOIDCWorkFlow::onAuthorizationCallback(const QVariantMap &values)
{
    // The browser keeps asking the listener for more (its icon, a reload) around the answer: only
    // the first request that carries a code or an error is the provider's answer to this run.
    if (answered
        || (!values.contains(QStringLiteral("code")) && !values.contains(QStringLiteral("error"))))
        return;
    answered = true;
    emit closeUrl();
    const QString providerError = values.value(QStringLiteral("error")).toString();
    if (!providerError.isEmpty()) {
        const QString description = values.value(QStringLiteral("error_description")).toString();
        emit error(QStringLiteral("OIDC ERROR: Authorization failed. Error = ") + providerError
            + (description.isEmpty() ? QString() : QStringLiteral(" (") + description + ')'));
        return;
    }
    if (expectedState.isEmpty()
        || values.value(QStringLiteral("state")).toString() != expectedState) {
        // The flow itself refuses to exchange such a code; the user hears why nothing happens.
        emit error(QStringLiteral("OIDC ERROR: Authorization failed. Error = State mismatch"));
        return;
    }
    const QVariant code = values.value(QStringLiteral("code"));
    if (code.isValid())
        authorizationCode = code.toString();
}

void tovraOIDCWorkFlow::onTokensReceived(const QVariantMap &tokens)
{
    if (!tokens.value(QStringLiteral("id_token")).isValid())
        return;
    accessToken = tokens.value(QStringLiteral("access_token")).toString();
    idToken = tokens.value(QStringLiteral("id_token")).toString();
    refreshToken = tokens.value(QStringLiteral("refresh_token")).toString();
}

void tovraOIDCWorkFlow::onStatusChanged(QAbstractOAuth::Status status)
{
    if (status == QAbstractOAuth::Status::NotAuthenticated) {
        qCDebug(lcApi, "OIDC STATUS CHANGED: Not Authenticated.");
    } else if (status == QAbstractOAuth::Status::Granted) {
        // The tokens are credentials: only the network is named.
        qCDebug(lcApi).noquote() << QStringLiteral("OIDC STATUS CHANGED: Authenticated. Network = ")
                + networkId;
        emit authenticated();
    }
}

void tovraOIDCWorkFlow::onAuthenticated()
{
    if (kind == KindProvision) {
        auto *context = new TovraOIDCProvisionUserContext(accessToken, refreshToken, networkId);
        deliverCompletion(
            context, this,
            [this](TovraOIDCProvisionUserContext *done) { onProvisionCompleted(done); },
            Qt::AutoConnection);
        if (!m_post(context)) {
            delete context;
            emit error(QStringLiteral("OIDC ERROR: Get OIDC provision SSO request failed. Error = "
                                      "Task Service not available."));
        }
    } else if (kind == KindReauthenticate && migrating) {
        qCDebug(lcApi,
            "OIDC STATUS CHANGED: Authentication complete, continuing SSO migration "
            "from native.");
        processSsoMigration();
    } else if (kind == KindReauthenticate) {
        qCDebug(lcApi,
            "OIDC STATUS CHANGED: Reauthentication complete, refreshing tokens on "
            "login.");
        loginWithTokens();
    }
}

void tovraOIDCWorkFlow::onProvisionCompleted(TovraOIDCProvisionUserContext *context)
{
    context->deleteLater();
    if (!context->succeeded()) {
        qCDebug(lcApi).noquote() << QStringLiteral(
            "OIDC STATUS CHANGED: Provisioning Error. Transaction = %1, User = %2")
                                        .arg(context->transactionId)
                                        .arg(context->userName);
        emit error(QStringLiteral("OIDC ERROR: Get OIDC provision SSO request failed. Error = ")
            + context->errorString());
        return;
    }
    if (context->result == TovraOIDCProvisionUserContext::ResultNewUser) {
        emit provisionedNewUser(context->transactionId, context->userName);
    } else if (context->result == TovraOIDCProvisionUserContext::ResultNewDevice) {
        emit provisionedNewDevice(context->transactionId, context->userName,
            context->pushDeviceEndpoint, context->recoveryData);
    }
}

QString tovraOIDCWorkFlow::localCallbackUrl() const
{
    return replyHandler ? replyHandler->localCallback() : QString();
}

QString tovraOIDCWorkFlow::redirectUri() const
{
    return replyHandler ? replyHandler->callback() : QString();
}
