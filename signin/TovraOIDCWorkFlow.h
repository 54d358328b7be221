#pragma once
// Single sign-on through a company network's OpenID Connect identity provider: the message server
// names the provider, its discovery document gives the endpoints, the authorization-code flow
// with PKCE runs in an embedded browser whose custom redirect is handed to a local loopback
// listener, and the tokens then provision the user, sign in, move a password account over or
// reset the account. Lives on the GUI thread for the life of the front end.

#include <QByteArray>
#include <QHostAddress>
#include <QOAuth2AuthorizationCodeFlow>
#include <QOAuthOobReplyHandler>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

class DeviceLinkCrypto;
class TovraAddDeviceContext;
class TovraCreateAccountContext;
class TovraCryptoRootKeys;
class TovraOIDCDiscoveryContext;
class TovraOIDCGetInfoContext;
class TovraOIDCProvisionUserContext;
class TovraRegistrationContext;
class TovraRequestContext;
class TovraResetAccountContext;

// The OAuth 2 flow with the PKCE pair of the current authorization.
class tovraOIDC : public QOAuth2AuthorizationCodeFlow
{
public:
    using QOAuth2AuthorizationCodeFlow::QOAuth2AuthorizationCodeFlow;

    // A new verifier (unpadded base64url of a fresh 32-byte random key) and its S256 challenge.
    void generatePkce();
    // Back to not authenticated before a new authorization: a flow that stayed granted from the
    // last run would not report the next grant.
    void restart() { setStatus(Status::NotAuthenticated); }

    QByteArray codeVerifier; // secret: never logged
    QByteArray codeChallenge;
};

// The local listener on the loopback address that receives the provider's redirect. callback()
// answers the redirect URI it was made with, so that the provider sees the registered one. Any
// local program can connect to it: only a GET of its own path carrying the state of the
// authorization under way is the redirect, taken once; every other request is answered
// "404 Not Found" and ignored, so it can neither end nor answer the sign-on.
class tovraOIDCReplyHandler : public QOAuthOobReplyHandler
{
    Q_OBJECT
public:
    tovraOIDCReplyHandler(const QString &redirect, QObject *parent);

    QString callback() const override;
    // The redirect URI it was made with (empty: its own address).
    QString redirect() const { return m_redirect; }
    // What the listener itself answers to.
    QString localCallback() const;
    bool isListening() const { return m_server.isListening(); }
    // The state of the authorization now under way; until it is set no request is taken.
    void setExpectedState(const QString &state) { m_expectedState = state; }

private:
    void onReadyRead(QTcpSocket *socket);
    // The callback's values when the request line is the expected redirect.
    bool takeRedirect(const QByteArray &requestLine, QVariantMap *values) const;

    QTcpServer m_server;
    QString m_redirect;
    QString m_expectedState;
};

// The embedded browser's redirect scheme: a navigation to it is handed over to the local
// listener, query unchanged.
class tovraUrlSchemeHandler
{
public:
    // The listener's URL with the query of the requested one; empty without a listener.
    static QUrl localRedirect(const QUrl &requested, const QString &localCallback);
};

// What the work flow asks of the application controller. Absent (null) during shutdown: results
// are then dropped.
class TovraSSOController
{
public:
    virtual ~TovraSSOController() = default;
    // Sign-in with the provider's tokens.
    virtual void slotLoginStart(const QString &userName, const QString &password,
        const QString &code, const QString &accessToken, const QString &refreshToken,
        bool migration)
        = 0;
    // A finished account request; the controller finishes the registration and deletes it later.
    virtual void slotSSORegistrationDone(TovraRequestContext *context) = 0;
    virtual bool writeDeviceSettingsFile(const QByteArray &bytes) = 0;
};

// The device settings file "ds.tvr", the device salt; empty when it cannot be read.
QByteArray readDeviceSettingsFile();

class tovraOIDCWorkFlow : public QObject
{
    Q_OBJECT
public:
    enum Kind {
        KindProvision = 1,
        KindReauthenticate = 2,
        KindResetAccount = 3,
    };

    tovraOIDCWorkFlow(const QByteArray &urlScheme, QObject *parent = nullptr);
    ~tovraOIDCWorkFlow() override;

    void setController(TovraSSOController *controller) { m_controller = controller; }
    TovraSSOController *controller() const { return m_controller; }
    // How request contexts reach the task service (the runtime's, unless replaced).
    using Poster = std::function<bool(TovraRequestContext *context)>;
    void setPoster(const Poster &poster) { m_post = poster; }

    // Starts a run; 1 when a server request was posted.
    int execute(const QString &networkId, int kind);
    void setMigrationData(const QString &userName, const QString &password,
        const QString &networkId, const QByteArray &recoveryData, const QByteArray &passwordData,
        bool showRecoveryKey);
    void setPassword(const QString &value) { password = value; }

    // Account and device work after provisioning.
    bool continueRegisterNewUser();
    void continueRegisterNewDevice(const QString &recoveryKey);
    // Takes the root keys another device sent.
    void continueRegisterNewDeviceFromLink(std::unique_ptr<TovraCryptoRootKeys> linkData);
    void prepareDeviceLink(bool emitKey);
    void loginWithTokens();
    // The authorization under way is given up (the user closed the provider's page, or a new run
    // begins): no answer to it or token exchange of it may end a run any more.
    void abandonAuthorization();

    // The local listener's own callback URL; empty before the first run.
    QString localCallbackUrl() const;
    // The redirect URI the provider is given; empty before the first run.
    QString redirectUri() const;
    QByteArray scheme() const { return urlScheme; }
    DeviceLinkCrypto *currentDeviceLink() const { return deviceLink.get(); }
    // What the last provisioning left for a device link: the account, its transaction and the
    // push device endpoint (the base of the new-device socket).
    QString provisionedUserName() const { return userName; }
    quint64 provisionedTransactionId() const { return transactionId; }
    QString provisionedPushEndpoint() const { return pushEndpoint; }
    // The company network of the current run (a migration's stored one included).
    QString currentNetworkId() const { return networkId; }

    // The recovery key text shown to the user: groups of four, each followed by a blank.
    static QString displayKeyText(const QString &base32Key);
    static const QString &defaultScope();

signals:
    void error(const QString &error);
    void openUrl(const QUrl &url);
    void closeUrl();
    void authenticated();
    void provisionedNewUser(qulonglong transId, const QString &username);
    void provisionedNewDevice(qulonglong transId, const QString &username,
        const QString &pushEndpoint, const QByteArray &recoveryData);
    void resetUserAccount(qulonglong transId, const QString &username);
    void saveRecoveryKey(const QString &base32Key, const QString &displayKey, bool isMigration);
    void addNewDevice(const QString &devAuthKey);

private:
    void onInfoCompleted(TovraOIDCGetInfoContext *context);
    // The browser module takes the redirect scheme; false (the run reported failed) without it.
    bool handleRedirectScheme();
    void startDiscovery(const QString &issuer, const QString &clientId, const QString &clientSecret,
        const QString &redirect, const QString &scopes);
    // The listener for this run's redirect: the last run's when its redirect is the same, else a
    // new one in its place.
    bool configureReplyHandler(const QString &redirect);
    void abortTokenExchanges();
    void onDiscoveryCompleted(TovraOIDCDiscoveryContext *context, const QString &scopes,
        const QString &clientId, const QString &clientSecret);
    void modifyParameters(QAbstractOAuth::Stage stage, QVariantMap *parameters);
    void onAuthorizationCallback(const QVariantMap &values);
    void onTokensReceived(const QVariantMap &tokens);
    void onStatusChanged(QAbstractOAuth::Status status);
    void onAuthenticated();
    void onProvisionCompleted(TovraOIDCProvisionUserContext *context);

    void registerNewUser(qulonglong transId, const QString &username, bool reset);
    void beginRegisterNewDevice(qulonglong transId, const QString &username,
        const QString &pushEndpoint, const QByteArray &recoveryData);
    void registerNewDevice();
    void processSsoMigration();
    void onAccountRequestCompleted(TovraRequestContext *context);
    void forgetPendingRequests();
    void replaceRegistration(TovraRegistrationContext *next);
    QString deviceLinkText() const;

    int kind = 0;
    tovraOIDCReplyHandler *replyHandler = nullptr; // child
    tovraOIDC oauth;
    QByteArray urlScheme;
    QString networkId;
    QString userName;
    QString password; // secret: never logged
    QString pushEndpoint;
    quint64 transactionId = 0;
    QString authorizationCode; // secret: never logged
    QString accessToken; // secret: never logged
    QString idToken; // secret: never logged
    QString refreshToken; // secret: never logged
    std::unique_ptr<DeviceLinkCrypto> deviceLink;
    bool migrating = false;
    bool showRecoveryKey = false;
    QByteArray recoveryData; // secret: never logged
    QByteArray passwordData; // secret: never logged
    TovraRegistrationContext *registration = nullptr; // owned, deleted later
    TovraCreateAccountContext *pendingCreateAccount = nullptr; // owned until posted
    TovraResetAccountContext *pendingResetAccount = nullptr; // owned until posted
    // The state sent with the current authorization; the callback must carry it back.
    QString expectedState;
    bool answered = false; // the provider's answer to the current run has arrived
    std::unique_ptr<TovraCryptoRootKeys> linkData;
    TovraSSOController *m_controller = nullptr; // not owned
    Poster m_post;
};
