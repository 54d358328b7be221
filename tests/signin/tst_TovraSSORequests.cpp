// The single sign-on requests against the loopback deployment and identity provider: the
// provider's discovery document (and what may not be skipped on the way to it), the network's
// provider from the message server, and the provisioning of a user from the provider's tokens.

#include "core/api/ApiTestSupport.h"
#include "core/api/TovraAPICodeStrings.h"
#include "core/api/TovraCertificatePins.h"
#include "signin/TovraOIDCContexts.h"
#include "signin/TovraOIDCCoreCalls.h"
#include "support/LoopbackHttpServer.h"
#include "support/deployment/TovraLoopbackOidcProvider.h"
#include "support/world/World.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QUrlQuery>
#include <QtTest>

namespace {

// Builds request contexts, runs each through the fixture against loopback servers and compares the
// fields they hold afterwards; shortReplies() is the exception and calls the status parser
// directly. initTestCase() starts the provider, registers two networks on the deployment and logs
// the task service in, which the later tests rely on. The provider, the deployment and the default
// base addresses are shared by the whole run, so discovery() and bareZeroIsNoAcceptance() put back
// what they change. Provisioning needs a token the provider really issued, which accessTokenFor()
// obtains through the authorization-code exchange.
const QString kNetwork = QStringLiteral("acme-net");

} // namespace

// Qt Test runs the private slots in declaration order, calls initTestCase() once before them, and
// feeds each test the rows of its _data twin. A failed check in initTestCase() keeps the tests
// from running at all.
class tst_TovraSSORequests : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void shortReplies_data();
    void shortReplies();
    void discovery_data();
    void discovery();
    void discoveryPathFollowsIssuer();
    void discoveryKeepsCertificateChecks();
    void networkInformation_data();
    void networkInformation();
    void provisioning_data();
    void provisioning();
    void bareZeroIsNoAcceptance();

private:
    // The provider's tokens for a user, through its own endpoints (no browser).
    QString accessTokenFor(const QString &user);

    tovratest::World m_fixture;
    TestCertificate m_providerCertificate;
    std::unique_ptr<tovratest::TovraLoopbackOidcProvider> m_provider;
};

void tst_TovraSSORequests::initTestCase()
{
    QVERIFY(m_fixture.setUpSignedIn({}));
    // The provider presents the deployment's pinned certificate: the test machine has no
    // authority that could vouch for a loopback provider.
    m_providerCertificate = m_fixture.certificate;
    m_provider = std::make_unique<tovratest::TovraLoopbackOidcProvider>(m_providerCertificate);
    QVERIFY(m_provider->start());
    m_provider->setClient(QStringLiteral("tovra-desktop"), QStringLiteral("secret-2"));
    // The values are issuer, client id, client secret, redirect and scopes, in the order
    // networkInformation() reads them back. The id and secret must equal those given to
    // setClient() above, because accessTokenFor() presents the same pair to the provider.
    m_fixture.deployment->sso().addNetwork(kNetwork,
        { m_provider->issuer(), QStringLiteral("tovra-desktop"), QStringLiteral("secret-2"),
            QStringLiteral("tovrasso://oidc"), QStringLiteral("openid email") });
    // The issuer is valid here and the client fields are empty, so the refusal expected in
    // networkInformation_data() comes from the missing client and not from a missing provider.
    m_fixture.deployment->sso().addNetwork(QStringLiteral("no-client"),
        { m_provider->issuer(), QString(), QString(), QString(), QString() });
    // The callback keeps a plain pointer, so the provider has to live for as long as the
    // deployment may ask who owns a token. Replacing m_provider later would require setting the
    // callback again.
    tovratest::TovraLoopbackOidcProvider *provider = m_provider.get();
    m_fixture.deployment->sso().setTokenOwner(
        [provider](const QString &, const QString &token) { return provider->tokenOwner(token); });

    TovraTestHosts::shared().api.setOnline(true);
    setDefaultBaseUrls(
        m_fixture.deployment->apiBaseUrl(), m_fixture.deployment->directoryBaseUrl());
    // The base addresses and the pinned certificate are in place before the service is created and
    // login() starts.
    m_fixture.environment = std::make_unique<EnvironmentMgr>();
    m_fixture.environment->setPinnedCertificates({ m_fixture.certificate.certificate });
    m_fixture.service = std::make_unique<TovraTaskService>();
    m_fixture.service->login();
    // login() completes asynchronously; the wait runs the event loop until the state is reached,
    // and gives up after 15 seconds.
    QVERIFY(QTest::qWaitFor(
        [this] { return m_fixture.service->serviceState() == ServiceLoggedIn; }, 15000));
    setServerKeys(
        { QString::fromLatin1(m_fixture.deployment->signIns().registrationPublicKeyPem()) });
}

// Signs the user in at the provider, asks for an authorization code and trades it for an access
// token. The provider stays signed in as that user afterwards. A failed step is not reported here:
// it ends in an empty token, which the caller has to check.
QString tst_TovraSSORequests::accessTokenFor(const QString &user)
{
    // PKCE asks for a verifier of at least 43 characters, so this is the shortest one allowed. The
    // first request carries its hash and the second the verifier itself, so both must be made from
    // the same value.
    const QByteArray verifier(43, 'v');
    m_provider->signInAs(user);
    QNetworkAccessManager browser;
    // The redirect leads to a custom scheme that the network manager cannot fetch. Left
    // unfollowed, it stays in the Location header, where the code is read from.
    browser.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // Qt gives up a connection whose certificate errors nobody ignores while this signal is being
    // handled. An error the pins do not tolerate therefore fails the request, and the token comes
    // back empty.
    connect(&browser, &QNetworkAccessManager::sslErrors, this,
        [](QNetworkReply *reply, const QList<QSslError> &errors) {
            QString refusal;
            TovraCertificatePins::ignoreTolerableErrors(reply, errors, &refusal);
        });
    QUrl authorization(m_provider->issuer() + QStringLiteral("/authorize"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
    query.addQueryItem(QStringLiteral("client_id"), QStringLiteral("tovra-desktop"));
    query.addQueryItem(QStringLiteral("redirect_uri"), QStringLiteral("tovrasso://oidc"));
    query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    // The S256 challenge is the raw 32-byte digest in URL-safe base64 without padding, which makes
    // 43 characters. Hex digits, or a trailing equals sign, would not match what the provider
    // computes from the verifier.
    query.addQueryItem(QStringLiteral("code_challenge"),
        QString::fromLatin1(
            QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)));
    authorization.setQuery(query);
    QNetworkReply *reply = browser.get(QNetworkRequest(authorization));
    // The reply finishes through the event loop, which does not run before wait(), so a spy
    // created here cannot miss the signal.
    QSignalSpy done(reply, &QNetworkReply::finished);
    done.wait(15000);
    // Without a redirect the header is empty, the code becomes an empty string and the exchange
    // below yields no token.
    const QString code = QUrlQuery(reply->header(QNetworkRequest::LocationHeader).toUrl())
                             .queryItemValue(QStringLiteral("code"));
    delete reply;
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("authorization_code"));
    form.addQueryItem(QStringLiteral("code"), code);
    form.addQueryItem(QStringLiteral("redirect_uri"), QStringLiteral("tovrasso://oidc"));
    form.addQueryItem(QStringLiteral("client_id"), QStringLiteral("tovra-desktop"));
    form.addQueryItem(QStringLiteral("client_secret"), QStringLiteral("secret-2"));
    form.addQueryItem(QStringLiteral("code_verifier"), QString::fromLatin1(verifier));
    QNetworkRequest request(QUrl(m_provider->issuer() + QStringLiteral("/token")));
    request.setHeader(
        QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    reply = browser.post(request, form.toString(QUrl::FullyEncoded).toUtf8());
    QSignalSpy posted(reply, &QNetworkReply::finished);
    posted.wait(15000);
    // A body that is not a JSON object, or has no such key, turns into an empty string here
    // instead of an error.
    const QString token = QJsonDocument::fromJson(reply->readAll())
                              .object()
                              .value(QStringLiteral("access_token"))
                              .toString();
    delete reply;
    return token;
}

// One or two decimal digits are taken as the status itself, so "13" gives 13; the other replies
// listed give 9.
void tst_TovraSSORequests::shortReplies_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("code");
    QTest::newRow("one digit") << QByteArray("2") << 2;
    QTest::newRow("two digits") << QByteArray("13") << 13;
    QTest::newRow("zero") << QByteArray("0") << 0;
    QTest::newRow("empty") << QByteArray() << 9;
    QTest::newRow("not a number") << QByteArray("OK") << 9;
    // QByteArray::toInt() would read this as 1, so the parser has to check the characters and
    // cannot rely on the conversion alone.
    QTest::newRow("signed") << QByteArray("+1") << 9;
    QTest::newRow("too long for a status") << QByteArray("130") << 9;
}

void tst_TovraSSORequests::shortReplies()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, code);
    QCOMPARE(oidcShortReplyStatus(reply), code);
}

void tst_TovraSSORequests::discovery_data()
{
    // Null and empty differ here: a null document selects the provider's own and also the exact
    // endpoint comparison in discovery(), while "{}" is a real body without any keys.
    QTest::addColumn<QByteArray>("document"); // null: the provider's own
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QStringList>("scopes");
    QTest::addColumn<bool>("endpoints");
    QTest::newRow("provider's document")
        << QByteArray() << true
        << QStringList { QStringLiteral("openid"), QStringLiteral("email"),
               QStringLiteral("offline_access") }
        << true;
    // A document without a scope list still succeeds and leaves the list empty; no default scopes
    // are filled in.
    QTest::newRow("no scopes listed") << QByteArray(
        "{\"authorization_endpoint\":\"https://a/x\",\"token_endpoint\":\"https://a/t\"}")
                                      << true << QStringList() << true;
    // Accepted here; the authorization then fails on the empty addresses.
    QTest::newRow("no endpoints") << QByteArray("{}") << true << QStringList() << false;
    QTest::newRow("broken JSON") << QByteArray("{\"issuer\": ") << false << QStringList() << false;
    QTest::newRow("HTML page") << QByteArray("<html>sign in</html>") << false << QStringList()
                               << false;
    // This is valid JSON, so parsing alone does not reject it; the top level has to be an object.
    QTest::newRow("JSON array") << QByteArray("[1, 2]") << false << QStringList() << false;
}

void tst_TovraSSORequests::discovery()
{
    QFETCH(QByteArray, document);
    QFETCH(bool, succeeds);
    QFETCH(QStringList, scopes);
    QFETCH(bool, endpoints);
    m_provider->setDiscoveryBody(document);
    TovraOIDCDiscoveryContext context(m_provider->issuer());
    // The request opts out of pinning, since a network's provider has a certificate of its own.
    // That ordinary certificate validation still applies is checked in
    // discoveryKeepsCertificateChecks().
    QVERIFY(context.skipPinning);
    // run() reports that the request came to an end, not that it went well: it is expected to be
    // true for the broken documents too.
    QVERIFY(m_fixture.run(&context));
    // Reset ahead of the comparisons, because a failing QCOMPARE leaves the function at once and
    // later tests expect the provider's own document.
    m_provider->setDiscoveryBody(QByteArray());
    QCOMPARE(context.succeeded(), succeeds);
    QCOMPARE(context.scopesSupported, scopes);
    // The column is true only if both addresses are present; a single missing one makes it false.
    QCOMPARE(
        !context.authorizationEndpoint.isEmpty() && !context.tokenEndpoint.isEmpty(), endpoints);
    if (!succeeds) {
        // An unusable document is reported as -1, apart from the status numbers that the message
        // server's replies produce.
        QCOMPARE(context.apiStatus, -1);
        QVERIFY(!context.errorString().isEmpty());
    } else if (document.isNull()) {
        QCOMPARE(
            context.authorizationEndpoint, m_provider->issuer() + QStringLiteral("/authorize"));
        QCOMPARE(context.tokenEndpoint, m_provider->issuer() + QStringLiteral("/token"));
    }
}

void tst_TovraSSORequests::discoveryPathFollowsIssuer()
{
    // The address is the issuer as given, directly followed by the well-known path (the network
    // layer folds the doubled slash on the wire); a GET without a body.
    const int before = m_provider->requests().size();
    TovraOIDCDiscoveryContext context(m_provider->issuer() + QStringLiteral("/"));
    QVERIFY(m_fixture.run(&context));
    const auto requests = m_provider->requests();
    QCOMPARE(requests.size(), before + 1);
    QVERIFY(requests.last().path.endsWith("/.well-known/openid-configuration"));
    QVERIFY(requests.last().body.isEmpty());
    QCOMPARE(requests.last().method, QByteArray("GET"));
}

void tst_TovraSSORequests::discoveryKeepsCertificateChecks()
{
    struct Case
    {
        const char *name;
        QString issuer;
        // False adds the check that the provider's log did not grow. The untrusted case contacts a
        // different server, whose log is checked after the loop.
        bool reachesServer;
    };
    // A provider whose certificate no authority vouches for (nor is it pinned).
    const TestCertificate stranger = makeTestCertificate(QStringLiteral("localhost"), false);
    LoopbackHttpServer untrusted(stranger);
    QVERIFY(untrusted.start());
    // discovery_data() shows that "{}" is an acceptable document, so a failure against this server
    // has to come from its certificate and not from the reply.
    untrusted.setReply("/.well-known/openid-configuration", { 200, QByteArray("{}") });

    // Host and port stay those of the running provider and only the scheme changes, so the refusal
    // is not caused by an unreachable address.
    const QString plainHttp
        = m_provider->issuer().replace(QStringLiteral("https:"), QStringLiteral("http:"));
    for (const Case &c : { Case { "untrusted certificate", untrusted.baseUrl(), true },
             Case { "plain http issuer", plainHttp, false },
             Case { "no address", QString(), false } }) {
        const int before = m_provider->requests().size();
        TovraOIDCDiscoveryContext context(c.issuer);
        QVERIFY2(m_fixture.run(&context), c.name);
        QVERIFY2(!context.succeeded(), c.name);
        QVERIFY2(!context.errorString().isEmpty(), c.name);
        if (!c.reachesServer)
            QCOMPARE(m_provider->requests().size(), before);
    }
    // The connection is dropped during the TLS handshake, before an HTTP request is sent.
    QCOMPARE(untrusted.requests().size(), 0);
}

void tst_TovraSSORequests::networkInformation_data()
{
    QTest::addColumn<QString>("network");
    QTest::addColumn<int>("apiStatus");
    QTest::newRow("known network") << kNetwork << 0;
    QTest::newRow("unknown network") << QStringLiteral("nowhere") << 2;
    // A registration without a client is no registration.
    QTest::newRow("network without client") << QStringLiteral("no-client") << 9;
}

void tst_TovraSSORequests::networkInformation()
{
    QFETCH(QString, network);
    QFETCH(int, apiStatus);
    TovraOIDCGetInfoContext context(network);
    QVERIFY(m_fixture.run(&context));
    QCOMPARE(context.apiStatus, apiStatus);
    QCOMPARE(context.succeeded(), apiStatus == 0);
    // The error text follows from the status through the shared code table, and stays empty on
    // success.
    QCOMPARE(
        context.errorString(), apiStatus ? TovraAPICodeStrings::codeText(apiStatus) : QString());
    if (apiStatus == 0) {
        QCOMPARE(context.issuer, m_provider->issuer());
        QCOMPARE(context.clientId, QStringLiteral("tovra-desktop"));
        QCOMPARE(context.clientSecret, QStringLiteral("secret-2"));
        QCOMPARE(context.redirect, QStringLiteral("tovrasso://oidc"));
        QCOMPARE(context.scopes, QStringLiteral("openid email"));
    }
    // The network identifier travelled sealed.
    const auto requests = m_fixture.deployment->requests();
    // last() must not be called on an empty list, hence the check first.
    QVERIFY(!requests.isEmpty());
    QVERIFY(!requests.last().body.contains(network.toUtf8()));
}

void tst_TovraSSORequests::provisioning_data()
{
    // An existing user (result 3, with the account's recovery data) is covered where a second
    // device joins an account made on this road.
    QTest::addColumn<QString>("user"); // empty: a token the provider never issued
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("apiStatus");
    // A fresh account is result 2 with status 0. In the next row the empty user makes
    // provisioning() send a made-up token, which gives result 1 with status 13.
    QTest::newRow("new user") << QStringLiteral("erin@acme-works.com") << 2 << 0;
    QTest::newRow("token not honoured") << QString() << 1 << 13;
}

void tst_TovraSSORequests::provisioning()
{
    QFETCH(QString, user);
    QFETCH(int, result);
    QFETCH(int, apiStatus);
    const QString token = user.isEmpty() ? QStringLiteral("forged-token") : accessTokenFor(user);
    // Stops here if the provider's exchange failed, so that this is not mistaken for a
    // provisioning error.
    QVERIFY(!token.isEmpty());
    TovraOIDCProvisionUserContext context(token, QStringLiteral("refresh"), kNetwork);
    QVERIFY(m_fixture.run(&context));
    QCOMPARE(context.apiStatus, apiStatus);
    QCOMPARE(context.result, result);
    QCOMPARE(context.succeeded(), apiStatus == 0);
    if (apiStatus == 0) {
        QCOMPARE(context.userName, user);
        QVERIFY(context.transactionId != 0);
        // Looks the transaction up on the deployment's side, which proves that the returned number
        // belongs to this user and is not merely non-zero.
        QCOMPARE(
            m_fixture.deployment->provisioning().transactionUser(qint64(context.transactionId)),
            user);
        QCOMPARE(context.pushDeviceEndpoint, QStringLiteral("push:") + user);
        // The account has just been created, so there is nothing to recover yet.
        QVERIFY(context.recoveryData.isEmpty());
    }
}

void tst_TovraSSORequests::bareZeroIsNoAcceptance()
{
    // A status "0" carries none of the values the request asks for: it must not read as success.
    LoopbackHttpServer other(m_fixture.certificate);
    QVERIFY(other.start());
    // shortReplies() expects the parser to turn "0" into status 0, so it is up to each context to
    // refuse it when the values are absent.
    for (const QByteArray path :
        { "/117/src/getOpenIdConnectInfo.php", "/117/src/provisionSSOUser.php" })
        other.setReply(path, { 200, QByteArray("0") });
    setDefaultBaseUrls(other.baseUrl() + QStringLiteral("/117/src"), other.baseUrl());
    TovraOIDCGetInfoContext info(kNetwork);
    QVERIFY(m_fixture.run(&info));
    TovraOIDCProvisionUserContext provision(QStringLiteral("t"), QStringLiteral("r"), kNetwork);
    QVERIFY(m_fixture.run(&provision));
    // Restored before the outcomes are checked, since a failing check returns at once and would
    // leave the default addresses pointing at a server that is gone.
    setDefaultBaseUrls(
        m_fixture.deployment->apiBaseUrl(), m_fixture.deployment->directoryBaseUrl());
    QVERIFY(!info.succeeded());
    QCOMPARE(info.apiStatus, 9);
    QVERIFY(!provision.succeeded());
    QCOMPARE(provision.result, int(TovraOIDCProvisionUserContext::ResultRefused));
}

// Supplies an application object without a GUI; the network replies and the waits above need its
// event loop.
QTEST_GUILESS_MAIN(tst_TovraSSORequests)
#include "tst_TovraSSORequests.moc"
