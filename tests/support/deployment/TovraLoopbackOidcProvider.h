#pragma once
// An OpenID Connect identity provider on 127.0.0.1 for tests: discovery document, an authorization
// endpoint that answers at once with a redirect carrying a code (the user the test signed in at the
// provider, no browser), a token endpoint that checks the client and the PKCE verifier, and the
// refresh grant. Tokens it issued can be withdrawn, as a provider does at sign-out or expiry.

#include "support/LoopbackHttpServer.h"
#include "support/TestCertificate.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

namespace tovratest {

class TovraLoopbackOidcProvider : public QObject
{
    Q_OBJECT
public:
    explicit TovraLoopbackOidcProvider(
        const TestCertificate &certificate, QObject *parent = nullptr);

    bool start();
    // "https://127.0.0.1:<port>": the issuer and the base of every endpoint.
    QString issuer() const { return m_http.baseUrl(); }

    void setClient(const QString &clientId, const QString &clientSecret);
    // The client's registered redirect URIs. The authorization endpoint then refuses any other
    // redirect with an error page and sends the browser nowhere, as a provider does. An
    // "http://127.0.0.1" entry without a port admits every port of the loopback listener. Empty
    // (the default): every redirect is taken.
    void setRedirects(const QStringList &redirects) { m_redirects = redirects; }
    // The user signed in at the provider; empty: the user refuses ("access_denied").
    void signInAs(const QString &userName) { m_user = userName; }
    // Whether the provider asks for the user while nobody is signed in at it: the authorization
    // page is then a form a browser posts back with the user name, as a person would sign in.
    void setAsksForUser(bool asks) { m_asksForUser = asks; }
    // How long the token endpoint takes to answer (0: at once).
    void setTokenDelayMs(int ms) { m_tokenDelayMs = ms; }
    // The discovery document's body, replacing the provider's own (for malformed documents).
    void setDiscoveryBody(const QByteArray &body) { m_discoveryBody = body; }

    // The user an access token was issued to while it is honoured; empty otherwise.
    QString tokenOwner(const QString &accessToken) const
    {
        return m_accessTokens.value(accessToken);
    }
    // Withdraws every token of the user.
    void withdrawTokens(const QString &userName);

    // What the token endpoint saw: exchanges that succeeded and those refused for the verifier.
    int codesExchanged() const { return m_exchanged; }
    int verifierRefusals() const { return m_verifierRefusals; }
    // Authorizations refused for a redirect URI that is not registered.
    int redirectRefusals() const { return m_redirectRefusals; }
    QList<LoopbackHttpServer::Request> requests() const { return m_http.requests(); }

private:
    struct Grant
    {
        QString user;
        QString redirect;
        QString challenge;
    };

    LoopbackHttpServer::Reply discovery() const;
    LoopbackHttpServer::Reply authorize(const LoopbackHttpServer::Request &request);
    static LoopbackHttpServer::Reply signInPage(const QUrlQuery &query);
    bool isRegistered(const QString &redirect) const;
    LoopbackHttpServer::Reply token(const LoopbackHttpServer::Request &request);
    LoopbackHttpServer::Reply exchange(const LoopbackHttpServer::Request &request);
    LoopbackHttpServer::Reply issueTokens(const QString &user);
    static LoopbackHttpServer::Reply json(int status, const QJsonObject &body);
    static QString fresh();

    LoopbackHttpServer m_http;
    QString m_clientId;
    QString m_clientSecret;
    QString m_user;
    QByteArray m_discoveryBody;
    QStringList m_redirects;
    bool m_asksForUser = false;
    QHash<QString, Grant> m_codes; // single use
    QHash<QString, QString> m_accessTokens; // token -> user
    QHash<QString, QString> m_refreshTokens; // token -> user
    int m_exchanged = 0;
    int m_verifierRefusals = 0;
    int m_redirectRefusals = 0;
    int m_tokenDelayMs = 0;
};

} // namespace tovratest
