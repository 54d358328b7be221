/*
 * Plays an OpenID Connect provider over a loopback HTTP server, keeping its whole state in memory.
 * The authorization step checks the client and redirect, then stores a grant under a random code;
 * the token step takes that grant out, checks it against the PKCE verifier and issues an access
 * and refresh pair. A refresh swaps the pair for a new one. The two token tables map each token to
 * its user, so withdrawing a user's entries is what ends the tokens. Client, redirects and
 * signed-in user are read at each request, so a test can change them between steps.
 */
#include "support/deployment/TovraLoopbackOidcProvider.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUrl>

#include <iterator>

namespace tovratest {

namespace {

// The URL-safe alphabet without padding is the form PKCE challenges and token segments take: a
// 32-byte SHA-256 digest becomes 43 characters with no trailing "=".
QByteArray base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Values are decoded only here, after the query was split into items, so an encoded "&" or "="
// inside a redirect URI does not cut it short.
QString queryValue(const QUrlQuery &query, const QString &key)
{
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

} // namespace

TovraLoopbackOidcProvider::TovraLoopbackOidcProvider(
    const TestCertificate &certificate, QObject *parent)
    : QObject(parent)
    , m_http(certificate)
{
    using R = LoopbackHttpServer::Request;
    m_http.setHandler(
        "/.well-known/openid-configuration", [this](const R &) { return discovery(); });
    m_http.setHandler("/authorize", [this](const R &request) { return authorize(request); });
    m_http.setHandler("/token", [this](const R &request) { return token(request); });
}

bool TovraLoopbackOidcProvider::start()
{
    return m_http.start();
}

// Until this is called both values are empty, and a request matches only when its client id and
// secret are empty too.
void TovraLoopbackOidcProvider::setClient(const QString &clientId, const QString &clientSecret)
{
    m_clientId = clientId;
    m_clientSecret = clientSecret;
}

void TovraLoopbackOidcProvider::withdrawTokens(const QString &userName)
{
    // Walks pointers to the members, so the erasing reaches the real tables. Codes not yet
    // exchanged stay valid.
    for (QHash<QString, QString> *tokens : { &m_accessTokens, &m_refreshTokens }) {
        // Erasing invalidates the iterator it is given, so the loop continues from the one erase()
        // returns and steps forward only over entries it keeps.
        for (auto it = tokens->begin(); it != tokens->end();)
            it = it.value() == userName ? tokens->erase(it) : std::next(it);
    }
}

QString TovraLoopbackOidcProvider::fresh()
{
    QByteArray bytes(24, Qt::Uninitialized);
    // 24 bytes are filled as 6 words of 4 bytes; they encode to 32 characters. The length must
    // stay a multiple of 4, or the last bytes would be left uninitialized.
    QRandomGenerator::system()->fillRange(
        reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / int(sizeof(quint32)));
    return QString::fromLatin1(base64Url(bytes));
}

LoopbackHttpServer::Reply TovraLoopbackOidcProvider::json(int status, const QJsonObject &body)
{
    LoopbackHttpServer::Reply reply { status, QJsonDocument(body).toJson(QJsonDocument::Compact) };
    reply.headers.append(LoopbackHttpServer::Header("Content-Type", "application/json"));
    return reply;
}

LoopbackHttpServer::Reply TovraLoopbackOidcProvider::discovery() const
{
    // Tests for null, not empty: a non-null empty body is served as it is, and a null one brings
    // the provider's own document back.
    if (!m_discoveryBody.isNull())
        return LoopbackHttpServer::Reply { 200, m_discoveryBody };
    const QString base = issuer();
    return json(200,
        { { QStringLiteral("issuer"), base },
            { QStringLiteral("authorization_endpoint"), base + QStringLiteral("/authorize") },
            { QStringLiteral("token_endpoint"), base + QStringLiteral("/token") },
            { QStringLiteral("scopes_supported"),
                QJsonArray { QStringLiteral("openid"), QStringLiteral("email"),
                    QStringLiteral("offline_access") } },
            { QStringLiteral("response_types_supported"), QJsonArray { QStringLiteral("code") } },
            { QStringLiteral("code_challenge_methods_supported"),
                QJsonArray { QStringLiteral("S256") } } });
}

LoopbackHttpServer::Reply TovraLoopbackOidcProvider::authorize(
    const LoopbackHttpServer::Request &request)
{
    // A posted sign-in form carries the authorization request's fields and the user's name.
    const bool posted = request.method == "POST";
    const QUrlQuery query(posted ? QString::fromUtf8(request.body)
                                 : QUrl::fromEncoded(request.path).query(QUrl::FullyEncoded));
    QString user = m_user;
    // A user set with signInAs() skips the form. Otherwise a GET gets the page and the POST that
    // follows comes through here again with the name; a name of blanks only trims to empty and
    // ends as "access_denied" below.
    if (m_asksForUser && user.isEmpty()) {
        if (!posted)
            return signInPage(query);
        user = queryValue(query, QStringLiteral("username")).trimmed();
    }
    const QString redirect = queryValue(query, QStringLiteral("redirect_uri"));
    // These checks come before any redirect is built, so their failures are answered directly with
    // a 400. Later failures travel back to the client in the redirect's query.
    if (redirect.isEmpty() || queryValue(query, QStringLiteral("client_id")) != m_clientId
        || queryValue(query, QStringLiteral("response_type")) != QLatin1String("code"))
        return json(400, { { QStringLiteral("error"), QStringLiteral("invalid_request") } });
    // An unregistered redirect gets no redirect at all: the user is left on the provider's error.
    if (!isRegistered(redirect)) {
        ++m_redirectRefusals;
        return json(400,
            { { QStringLiteral("error"), QStringLiteral("invalid_request") },
                { QStringLiteral("error_description"),
                    QStringLiteral("redirect_uri is not registered") } });
    }
    QUrlQuery back;
    const QString challenge = queryValue(query, QStringLiteral("code_challenge"));
    if (user.isEmpty()) {
        // With no user the refusal wins over a missing or non-S256 challenge, which is looked at
        // only afterwards.
        back.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
    } else if (queryValue(query, QStringLiteral("code_challenge_method")) != QLatin1String("S256")
        || challenge.isEmpty()) {
        back.addQueryItem(QStringLiteral("error"), QStringLiteral("invalid_request"));
    } else {
        const QString code = fresh();
        // The redirect and challenge are kept with the user because the token request must match
        // both. The user is never empty here, which lets exchange() read an empty user as an
        // unknown code.
        m_codes.insert(code, { user, redirect, challenge });
        back.addQueryItem(QStringLiteral("code"), code);
    }
    const QString state = queryValue(query, QStringLiteral("state"));
    // The state goes back on errors as well as on success, so the client can match either answer
    // to its request.
    if (!state.isEmpty())
        back.addQueryItem(QStringLiteral("state"), state);
    QUrl location(redirect);
    location.setQuery(back);
    LoopbackHttpServer::Reply reply { 302, QByteArray() };
    reply.headers.append(LoopbackHttpServer::Header("Location", location.toEncoded()));
    return reply;
}

bool TovraLoopbackOidcProvider::isRegistered(const QString &redirect) const
{
    // An exact match is tried first and is the only way in for entries that name a port, use
    // another scheme or carry a query.
    if (m_redirects.isEmpty() || m_redirects.contains(redirect))
        return true;
    const QUrl asked(redirect);
    for (const QString &entry : m_redirects) {
        const QUrl registered(entry);
        if (registered.scheme() == QLatin1String("http")
            && registered.host() == QLatin1String("127.0.0.1") && registered.port() == -1
            && asked.scheme() == registered.scheme() && asked.host() == registered.host()
            && asked.path() == registered.path() && !asked.hasQuery())
            return true;
    }
    return false;
}

// The provider's sign-in page: the authorization request's fields ride along hidden, so that
// the posted form is the same request with the user's name added.
LoopbackHttpServer::Reply TovraLoopbackOidcProvider::signInPage(const QUrlQuery &query)
{
    QString fields;
    for (const auto &item : query.queryItems(QUrl::FullyDecoded)) {
        // Escaping keeps a quote in a value from ending the attribute. Both values go into one
        // arg() call, so a "%2" inside the name is not taken for the second placeholder.
        fields += QStringLiteral("<input type=\"hidden\" name=\"%1\" value=\"%2\">")
                      .arg(item.first.toHtmlEscaped(), item.second.toHtmlEscaped());
    }
    const QString page
        = QStringLiteral("<!DOCTYPE html><html><head><title>Sign in</title></head><body>"
                         "<form method=\"post\" action=\"/authorize\">%1"
                         "<label>User name <input name=\"username\" autofocus></label>"
                         "<button type=\"submit\">Sign in</button></form></body></html>")
              .arg(fields);
    LoopbackHttpServer::Reply reply { 200, page.toUtf8() };
    reply.headers.append(LoopbackHttpServer::Header("Content-Type", "text/html; charset=utf-8"));
    reply.headers.append(LoopbackHttpServer::Header("Cache-Control", "no-store"));
    return reply;
}

LoopbackHttpServer::Reply TovraLoopbackOidcProvider::token(
    const LoopbackHttpServer::Request &request)
{
    // The exchange has already changed codes, tokens and counters when the delay is set, and
    // refusals are delayed like successes.
    LoopbackHttpServer::Reply reply = exchange(request);
    reply.delayMs = m_tokenDelayMs;
    return reply;
}

LoopbackHttpServer::Reply TovraLoopbackOidcProvider::exchange(
    const LoopbackHttpServer::Request &request)
{
    const QUrlQuery form(QString::fromUtf8(request.body));
    const auto refused = [](const char *error) {
        return json(400, { { QStringLiteral("error"), QLatin1String(error) } });
    };
    QString clientId = queryValue(form, QStringLiteral("client_id"));
    QString secret = queryValue(form, QStringLiteral("client_secret"));
    const QByteArray basic = request.header("Authorization");
    // Credentials in a Basic header replace those in the form. The pair is split at the colon
    // before percent-decoding, so a colon within either part has to arrive as "%3A"; a missing
    // secret reads as empty.
    if (basic.startsWith("Basic ")) {
        const QList<QByteArray> pair = QByteArray::fromBase64(basic.mid(6)).split(':');
        clientId = QUrl::fromPercentEncoding(pair.value(0));
        secret = QUrl::fromPercentEncoding(pair.value(1));
    }
    // Checked before any code or refresh token is taken, so a request with the wrong client does
    // not use one up.
    if (clientId != m_clientId || secret != m_clientSecret)
        return refused("invalid_client");
    const QString grantType = queryValue(form, QStringLiteral("grant_type"));
    if (grantType == QLatin1String("refresh_token")) {
        // take() removes the token as it reads it: a second use of the same refresh token finds no
        // user and gets "invalid_grant".
        const QString user
            = m_refreshTokens.take(queryValue(form, QStringLiteral("refresh_token")));
        if (user.isEmpty())
            return refused("invalid_grant");
        // Must run before issueTokens(), or it would remove the new pair as well. It drops every
        // token of the user, including pairs from other sign-ins.
        withdrawTokens(user); // the old pair ends with the new one
        return issueTokens(user);
    }
    if (grantType != QLatin1String("authorization_code"))
        return refused("unsupported_grant_type");
    // The code is spent even when the redirect or verifier check below fails, so the client has to
    // authorize again.
    const Grant grant = m_codes.take(queryValue(form, QStringLiteral("code")));
    if (grant.user.isEmpty() || grant.redirect != queryValue(form, QStringLiteral("redirect_uri")))
        return refused("invalid_grant");
    const QByteArray verifier = queryValue(form, QStringLiteral("code_verifier")).toLatin1();
    // The verifier is hashed and encoded the way the client made its challenge, and the two texts
    // are compared. Only failures at this point count as verifier refusals, not unknown codes or a
    // different redirect.
    if (verifier.isEmpty()
        || base64Url(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256))
            != grant.challenge.toLatin1()) {
        ++m_verifierRefusals;
        return refused("invalid_grant");
    }
    ++m_exchanged;
    return issueTokens(grant.user);
}

// Adds a pair without touching earlier ones, so two code exchanges for one user leave both pairs
// valid. The stated lifetime of 3600 seconds is not enforced here: a token is honoured until it is
// withdrawn or replaced by a refresh.
LoopbackHttpServer::Reply TovraLoopbackOidcProvider::issueTokens(const QString &user)
{
    const QString access = fresh();
    const QString refresh = fresh();
    m_accessTokens.insert(access, user);
    m_refreshTokens.insert(refresh, user);
    const QByteArray claims = QJsonDocument(
        QJsonObject { { QStringLiteral("iss"), issuer() }, { QStringLiteral("sub"), user },
            { QStringLiteral("aud"),
                m_clientId } }).toJson(QJsonDocument::Compact);
    const QString idToken = QStringLiteral("eyJhbGciOiJub25lIn0.")
        + QString::fromLatin1(base64Url(claims)) + QLatin1Char('.');
    return json(200,
        { { QStringLiteral("access_token"), access }, { QStringLiteral("id_token"), idToken },
            { QStringLiteral("refresh_token"), refresh },
            { QStringLiteral("token_type"), QStringLiteral("Bearer") },
            { QStringLiteral("expires_in"), 3600 } });
}

} // namespace tovratest
