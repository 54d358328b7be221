// Single sign-on against the loopback identity provider and message server: the authorization with
// PKCE and its checks, then one company account from its creation on (signed out and in again with
// new tokens, a second device joining). The steps build on each other: one account, one folder.

#include "core/api/ApiTestSupport.h"
#include "core/api/TovraCertificatePins.h"
#include "core/runtime/TovraSettings.h"
#include "crypto/TovraBase32.h"
#include "signin/TovraAccountDeviceContexts.h"
#include "signin/TovraDeviceSettingsFile.h"
#include "signin/TovraLoginContext.h"
#include "signin/TovraOIDCContexts.h"
#include "signin/TovraOIDCWorkFlow.h"
#include "signin/TovraRegistrationContext.h"
#include "support/TimeScale.h"
#include "support/deployment/TovraLoopbackOidcProvider.h"
#include "support/world/World.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

const QString kNetwork = QStringLiteral("acme-net");
const QString kUser = QStringLiteral("dana@acme-works.com");
// A custom scheme that no HTTP client can fetch. deliver() therefore maps it to the address of the
// flow's local listener first.
const QString kRedirect = QStringLiteral("tovrasso://oidc");
// An upper limit and not a delay: the waits return as soon as their condition holds. It is scaled
// for slow machines.
const int kWaitMs = tovratest::scaledMs(60000);

// Warnings about connections made while capturing (another thread's lines are left out).
QStringList *s_connectWarnings = nullptr;
// A plain function with a file-level list, because qInstallMessageHandler() takes a function
// pointer and a lambda with captures does not convert to one.
void captureConnectWarnings(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    // Text that does not match is dropped and not passed on to the previous handler, so the
    // handler should stay installed for as short a time as possible.
    if (type != QtDebugMsg && s_connectWarnings && text.contains(QLatin1String("QObject::connect")))
        s_connectWarnings->append(text);
}

// What the application controller does with the work flow's results, as far as these tests need:
// it signs in with the tokens and finishes a registration.
class TestController : public TovraSSOController
{
public:
    // One entry for each sign-in started. The fields ok and apiStatus mean something once done is
    // true; before that they hold their defaults, and ok = false looks just like a refusal.
    struct Login
    {
        QString userName;
        QString accessToken;
        bool migration = false;
        bool done = false;
        bool ok = false;
        int apiStatus = 0;
    };

    // Notes the attempt first, then posts a login context with the tokens. The result arrives
    // later through the completion signal, so tests wait for the entry's done flag. The pointers
    // service and env must be set before the first call.
    void slotLoginStart(const QString &userName, const QString &password, const QString &code,
        const QString &accessToken, const QString &refreshToken, bool migration) override
    {
        logins.append({ userName, accessToken, migration });
        // The lambda keeps the index and not a reference, since a later append may move the
        // entries. The list must not be cleared while a login is still running, or the index would
        // point past its end.
        const int index = logins.size() - 1;
        auto *login = new TovraLoginContext(
            userName, password, code, TovraCore::TovraSession::kBuildNumber);
        login->ssoAccessToken = accessToken;
        login->ssoRefreshToken = refreshToken;
        login->setEnvironment(env);
        QObject::connect(login, &TovraLoginContext::signalRequestCompleted, login,
            [this, index](TovraLoginContext *done) {
                logins[index].done = true;
                logins[index].ok = done->succeeded();
                logins[index].apiStatus = done->apiStatus;
                // The context is still emitting its signal at this point, so it may not be deleted
                // directly; deleteLater() waits until control is back in the event loop.
                done->deleteLater();
            });
        service->postRequest(login, false, 0);
    }

    // Takes the end of both kinds of registration, a new account and an added device. It copies
    // the outcome into fields, because the context is gone soon afterwards.
    void slotSSORegistrationDone(TovraRequestContext *context) override
    {
        ++registrations;
        registrationOk = context->succeeded();
        registrationError = context->errorString();
        if (registrationOk) {
            // The two context classes each have their own registration member, so the cast has to
            // find out which one was run. With another class the pointer stays null and the last
            // user is left alone.
            TovraRegistrationContext *made = nullptr;
            if (auto *create = qobject_cast<TovraCreateAccountContext *>(context))
                made = create->registration;
            else if (auto *add = qobject_cast<TovraAddDeviceContext *>(context))
                made = add->registration;
            if (made)
                TovraSettings().setLastSuccessfulUser(made->userName);
        }
        context->deleteLater();
    }

    bool writeDeviceSettingsFile(const QByteArray &bytes) override
    {
        return TovraDeviceSettingsFile::write(bytes);
    }

    // Both pointers are borrowed from the fixture, which owns the objects; initTestCase() sets
    // them once the service is logged in.
    TovraTaskService *service = nullptr;
    EnvironmentMgr *env = nullptr;
    QList<Login> logins;
    // Counts over the whole test class and is not reset between tests, so a test that is not the
    // first to register compares with the value it found.
    int registrations = 0;
    bool registrationOk = false;
    QString registrationError;
};

} // namespace

// QtTest runs the slots in declaration order, and the last three rely on it: createsAccount()
// makes the account and stores the recovery key, signsInAgainWithNewTokens() and
// secondDeviceJoins() stop at once without that key. Provider, service, flow and controller are
// shared, so a test that changes one of them has to put it back.
class tst_TovraSSOFlow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void refusedRuns_data();
    void refusedRuns();
    void migrationUsesStoredNetwork();
    void recoveryKeyTexts();
    void authorizationCarriesPkceAndFreshState();
    void tokenEndpointChecksVerifier_data();
    void tokenEndpointChecksVerifier();
    void providerFormSignsInTheNamedUser();
    void refusedCallbacks();
    void otherLocalRequestsAreIgnored();
    void unknownNetworkReported();
    void networkWithoutRedirectUsesLocalListener();
    void eachNetworkGetsItsOwnRedirect_data();
    void eachNetworkGetsItsOwnRedirect();
    void newRunEndsEarlierTokenExchange();
    void tokenExchangeTrustsPinnedProviderOnly();
    void createsAccount();
    void signsInAgainWithNewTokens();
    void secondDeviceJoins();

private:
    // The flow up to the provider's login page; the authorization URL.
    QUrl runToAuthorization(int kind, const QString &network = kNetwork);
    // Plays the browser: the provider's answer to the authorization URL (a redirect to the
    // custom scheme) and the same redirect handed to the local listener, as the embedded
    // browser's scheme handler hands it. edit may change the query on the way.
    QUrl providerRedirect(const QUrl &authorization);
    // True only if the listener answered and the flow also emitted closeUrl, that is, it accepted
    // the redirect as its own.
    bool deliver(const QUrl &redirect);
    // Every run of kind 1 or 2: authorization, redirect, token exchange.
    bool authorize(int kind);
    // Ends the session and closes the database but leaves the account's files on disk, so the same
    // device can sign in again.
    void signOut();
    // Removes the account's files, after which the device counts as a new one. Call it when the
    // database is closed.
    void wipeDevice();

    tovratest::World m_fixture;
    TestCertificate m_providerCertificate;
    std::unique_ptr<tovratest::TovraLoopbackOidcProvider> m_provider;
    // Made by the first init() and kept for the later tests, so its listener and its state carry
    // over from one test to the next.
    std::unique_ptr<tovraOIDCWorkFlow> m_flow;
    TestController m_controller;
    // Plays the user's browser. It is separate from the client the flow uses for the token
    // exchange.
    QNetworkAccessManager m_browser;
    QString m_recoveryKey; // what the user wrote down when the account was made
};

void tst_TovraSSOFlow::initTestCase()
{
    QVERIFY(m_fixture.setUpSignedIn({}));
    // The provider presents the deployment's pinned certificate: the test machine has no
    // authority that could vouch for a loopback provider.
    m_providerCertificate = m_fixture.certificate;
    QVERIFY(m_providerCertificate.isValid());

    m_provider = std::make_unique<tovratest::TovraLoopbackOidcProvider>(m_providerCertificate);
    QVERIFY(m_provider->start());
    m_provider->setClient(QStringLiteral("tovra-desktop"), QStringLiteral("client-secret-1"));
    // The fields are issuer, client id, client secret, redirect and scopes. The empty last one
    // makes the flow ask for its default scopes, which authorizationCarriesPkceAndFreshState()
    // checks.
    m_fixture.deployment->sso().addNetwork(kNetwork,
        { m_provider->issuer(), QStringLiteral("tovra-desktop"), QStringLiteral("client-secret-1"),
            kRedirect, QString() });
    tovratest::TovraLoopbackOidcProvider *provider = m_provider.get();
    // Lets the message server ask the provider whose token it was handed, so that tokens withdrawn
    // at the provider stop working at the server as well. Tokens for networks other than kNetwork
    // have no owner here, which is enough for the tests that end at the grant.
    m_fixture.deployment->sso().setTokenOwner(
        [provider](const QString &network, const QString &token) {
            return network == kNetwork ? provider->tokenOwner(token) : QString();
        });

    TovraTestHosts::shared().api.setOnline(true);
    setDefaultBaseUrls(
        m_fixture.deployment->apiBaseUrl(), m_fixture.deployment->directoryBaseUrl());
    m_fixture.environment = std::make_unique<EnvironmentMgr>();
    // Deployment and provider present the same certificate, so one pin covers both.
    m_fixture.environment->setPinnedCertificates({ m_fixture.certificate.certificate });
    m_fixture.service = std::make_unique<TovraTaskService>();
    // Logging in is asynchronous. The wait below makes sure that the service is ready before a
    // test posts a request to it.
    m_fixture.service->login();
    QVERIFY(QTest::qWaitFor([this] { return m_fixture.service->serviceState() == ServiceLoggedIn; },
        tovratest::scaledMs(15000)));
    // The environment in force decides the server keys: set them after it was made.
    setServerKeys(
        { QString::fromLatin1(m_fixture.deployment->signIns().registrationPublicKeyPem()) });

    m_controller.service = m_fixture.service.get();
    m_controller.env = m_fixture.environment.get();
    // The browser must not follow redirects itself: it could not load the custom scheme, and
    // providerRedirect() needs the Location header as the provider sent it.
    m_browser.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // The browser judges certificate errors by the same pin rules as the program, since no
    // authority vouches for the loopback provider.
    connect(&m_browser, &QNetworkAccessManager::sslErrors, this,
        [](QNetworkReply *reply, const QList<QSslError> &errors) {
            QString refusal;
            TovraCertificatePins::ignoreTolerableErrors(reply, errors, &refusal);
        });
    TovraSettings().setLastSuccessfulUser(QString());
    // Files left by an earlier run would make this an already registered device; the tests start
    // without an account.
    wipeDevice();
}

void tst_TovraSSOFlow::init()
{
    // One flow for the life of the front end; its listener stays from the first run on.
    if (!m_flow) {
        m_flow = std::make_unique<tovraOIDCWorkFlow>(QByteArray());
        m_flow->setController(&m_controller);
        TovraTaskService *service = m_fixture.service.get();
        // The flow does not send requests itself but hands each one to this function. The returned
        // bool tells it whether the request was accepted.
        m_flow->setPoster([service](TovraRequestContext *context) {
            return service->postRequest(context, false, 0);
        });
    }
    // Repeated for each test, because providerFormSignsInTheNamedUser() and refusedCallbacks()
    // leave the provider with nobody signed in.
    m_provider->signInAs(kUser);
}

void tst_TovraSSOFlow::cleanup()
{
    flushWorker(*m_fixture.service);
    // Carries out the pending deleteLater() calls now, so that contexts of this test are not
    // destroyed in the middle of the next one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Starts a run and waits until the flow either asks for a page to be opened or reports an error.
// An empty URL means failure; the caller checks for it directly or through the redirect that
// follows.
QUrl tst_TovraSSOFlow::runToAuthorization(int kind, const QString &network)
{
    // Both spies exist before execute(), so a signal emitted during that call is counted too.
    QSignalSpy opened(m_flow.get(), &tovraOIDCWorkFlow::openUrl);
    QSignalSpy failed(m_flow.get(), &tovraOIDCWorkFlow::error);
    if (m_flow->execute(network, kind) != 1)
        return QUrl();
    // Waiting for either signal lets a failed run end at once and not after the full kWaitMs.
    if (!QTest::qWaitFor([&] { return !opened.isEmpty() || !failed.isEmpty(); }, kWaitMs)
        || opened.isEmpty()) {
        qWarning() << "no authorization:" << failed;
        return QUrl();
    }
    return opened.takeFirst().at(0).toUrl();
}

// Gets the authorization URL and returns the Location header without following it. The result is
// empty on a timeout and also when the provider answers with a page, so callers check how it
// starts before they use it.
QUrl tst_TovraSSOFlow::providerRedirect(const QUrl &authorization)
{
    QNetworkReply *reply = m_browser.get(QNetworkRequest(authorization));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    const bool answered = finished.wait(kWaitMs);
    const QUrl location = reply->header(QNetworkRequest::LocationHeader).toUrl();
    reply->deleteLater();
    return answered ? location : QUrl();
}

bool tst_TovraSSOFlow::deliver(const QUrl &redirect)
{
    // Translates the custom-scheme redirect into a request to the flow's current listener. The
    // result depends on the flow's state at this moment, so a redirect should be delivered while
    // its own run is still waiting.
    const QUrl local = tovraUrlSchemeHandler::localRedirect(redirect, m_flow->localCallbackUrl());
    if (!local.isValid() || local.isEmpty())
        return false;
    // Created before the request goes out, as closeUrl may be emitted before the browser has read
    // the answer.
    QSignalSpy closed(m_flow.get(), &tovraOIDCWorkFlow::closeUrl);
    QNetworkReply *reply = m_browser.get(QNetworkRequest(local));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    const bool answered = finished.wait(kWaitMs);
    reply->deleteLater();
    // An answer alone proves little: the listener also answers requests it ignores, with 404. The
    // emitted closeUrl shows that this one was taken.
    return answered && !closed.isEmpty();
}

// Returns when the listener has taken the redirect. The token exchange may still be running then,
// so callers go on to wait for the signal or login they expect.
bool tst_TovraSSOFlow::authorize(int kind)
{
    const QUrl url = runToAuthorization(kind);
    if (url.isEmpty())
        return false;
    const QUrl redirect = providerRedirect(url);
    return redirect.toString().startsWith(kRedirect) && deliver(redirect);
}

void tst_TovraSSOFlow::signOut()
{
    TovraCore::TovraSession::closeSession(true);
    TovraDBAdapter::closeDatabase();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void tst_TovraSSOFlow::wipeDevice()
{
    for (const QString &name : { TovraSchema::databaseFileName, QStringLiteral("skc.tvr"),
             QStringLiteral("skd.tvr"), QStringLiteral("ds.tvr") })
        QFile::remove(runtimeDataFilePath(name));
}

void tst_TovraSSOFlow::refusedRuns_data()
{
    QTest::addColumn<QString>("network");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("error");
    QTest::newRow("no network")
        << QString() << 1
        << QStringLiteral(
               "OIDC ERROR: Get OIDC info request failed. Error = Network-ID not specified");
    QTest::newRow("unknown kind") << kNetwork << 4
                                  << QStringLiteral("OIDC ERROR: Get OIDC execution request "
                                                    "failed. Error = Unknown WorkFlow specified.");
    // Together with 4 above, this covers a number on each side of the kinds that exist.
    QTest::newRow("kind 0") << kNetwork << 0
                            << QStringLiteral("OIDC ERROR: Get OIDC execution request failed. "
                                              "Error = Unknown WorkFlow specified.");
}

void tst_TovraSSOFlow::refusedRuns()
{
    QFETCH(QString, network);
    QFETCH(int, kind);
    QFETCH(QString, error);
    // The braces matter: with round brackets this line would declare a function. The flow is a
    // fresh one without a controller, so nothing here touches the shared m_flow.
    tovraOIDCWorkFlow flow { QByteArray() };
    int posted = 0;
    // Counts instead of sending and reports success, so any request the flow tried to make would
    // show up in posted.
    flow.setPoster([&posted](TovraRequestContext *) { return ++posted > 0; });
    QSignalSpy errors(&flow, &tovraOIDCWorkFlow::error);
    // The return value 0 says that no run was started. The error is emitted during the call, so
    // the test needs no wait.
    QCOMPARE(flow.execute(network, kind), 0);
    QCOMPARE(posted, 0);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), error);

    // A reset right after start uses the stored (empty) values and asks nothing of the server.
    QSignalSpy resets(&flow, &tovraOIDCWorkFlow::resetUserAccount);
    // Returns 0 here too, but not as a refusal: the result comes through resetUserAccount during
    // the call. This works even in the row without a network name, which the other kinds need.
    QCOMPARE(flow.execute(network, tovraOIDCWorkFlow::KindResetAccount), 0);
    QCOMPARE(resets.size(), 1);
    QCOMPARE(resets.at(0).at(0).toULongLong(), 0ULL);
    QCOMPARE(resets.at(0).at(1).toString(), QString());
    QCOMPARE(posted, 0);
}

void tst_TovraSSOFlow::migrationUsesStoredNetwork()
{
    tovraOIDCWorkFlow flow { QByteArray() };
    QStringList asked;
    // The poster takes over the context it is given. As this one sends nothing, it has to delete
    // the context itself.
    flow.setPoster([&asked](TovraRequestContext *context) {
        auto *info = qobject_cast<TovraOIDCGetInfoContext *>(context);
        asked.append(info ? info->networkId : QStringLiteral("?"));
        delete context; // never sent
        return true;
    });
    // No migration data has been set yet, so the name passed in is the one looked up.
    QCOMPARE(flow.execute(QStringLiteral("typed-net"), tovraOIDCWorkFlow::KindReauthenticate), 1);
    flow.setMigrationData(QStringLiteral("hal"), QStringLiteral("pw"), QStringLiteral("moved-net"),
        QByteArray("r"), QByteArray("p"), false);
    // Once migration data is set, its network wins over the typed one.
    QCOMPARE(flow.execute(QStringLiteral("typed-net"), tovraOIDCWorkFlow::KindReauthenticate), 1);
    // Without stored data an empty name is refused, as refusedRuns() shows; here the stored name
    // fills the gap.
    QCOMPARE(flow.execute(QString(), tovraOIDCWorkFlow::KindProvision), 1);
    QCOMPARE(asked, (QStringList { "typed-net", "moved-net", "moved-net" }));
}

void tst_TovraSSOFlow::recoveryKeyTexts()
{
    const QString key = QString::fromLatin1(base32Encode(QByteArray(32, '\x5a')));
    // Base32 puts 5 bits into a character: 32 bytes are 256 bits, and 256 / 5 = 51.2 rounds up to
    // 52 characters, without padding.
    QCOMPARE(key.size(), 52);
    const QString shown = tovraOIDCWorkFlow::displayKeyText(key);
    // The 52 characters form 13 groups of 4, each followed by a space: 52 + 13 = 65. The last
    // group has its space too.
    QCOMPARE(shown.size(), 65);
    QVERIFY(shown.endsWith(QLatin1Char(' ')));
    QCOMPARE(shown.left(10), key.left(4) + ' ' + key.mid(4, 4) + ' ');
    QCOMPARE(QString(shown).remove(QLatin1Char(' ')), key);
    // A group that is not full gets its space as well: ABCD and E become 4 + 1 + 1 + 1 = 7
    // characters.
    QCOMPARE(tovraOIDCWorkFlow::displayKeyText(QStringLiteral("ABCDE")), QStringLiteral("ABCD E "));
}

void tst_TovraSSOFlow::authorizationCarriesPkceAndFreshState()
{
    // Nobody has an account here yet: the sign-in that ends a re-authentication is dropped.
    m_flow->setController(nullptr);
    // A failing QVERIFY or QCOMPARE returns from the function at once. The guard gives the
    // controller back on that path too; without it the later sign-in tests would wait in vain.
    const auto restore = qScopeGuard([this] { m_flow->setController(&m_controller); });
    const QUrl first = runToAuthorization(tovraOIDCWorkFlow::KindReauthenticate);
    QVERIFY(!first.isEmpty());
    QVERIFY(first.toString().startsWith(m_provider->issuer() + QStringLiteral("/authorize")));
    const QUrlQuery query(first);
    QCOMPARE(query.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
    const QString challenge = query.queryItemValue(QStringLiteral("code_challenge"));
    // A SHA-256 digest has 32 bytes. In Base64 at 6 bits a character, 256 / 6 = 42.7 rounds up to
    // 43 characters once the padding is left out.
    QCOMPARE(challenge.size(), 43);
    const QString state = query.queryItemValue(QStringLiteral("state"));
    QVERIFY(state.size() >= 32);
    QCOMPARE(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded), kRedirect);
    QCOMPARE(query.queryItemValue(QStringLiteral("client_id")), QStringLiteral("tovra-desktop"));
    // The network names no scopes: the default ones.
    QCOMPARE(query.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded),
        tovraOIDCWorkFlow::defaultScope());
    QVERIFY(!first.toString().contains(QStringLiteral("client-secret-1")));

    // Starts over while the first authorization is still unanswered. State and challenge must both
    // be new, so that an answer to the first one cannot fit the second.
    const QUrl second = runToAuthorization(tovraOIDCWorkFlow::KindReauthenticate);
    const QUrlQuery again(second);
    QVERIFY(again.queryItemValue(QStringLiteral("state")) != state);
    QVERIFY(again.queryItemValue(QStringLiteral("code_challenge")) != challenge);

    // The code of the second authorization is exchanged with the verifier of its challenge.
    const int before = m_provider->codesExchanged();
    QSignalSpy granted(m_flow.get(), &tovraOIDCWorkFlow::authenticated);
    QVERIFY(deliver(providerRedirect(second)));
    QTRY_COMPARE_WITH_TIMEOUT(granted.size(), 1, kWaitMs);
    QCOMPARE(m_provider->codesExchanged(), before + 1);
    QCOMPARE(m_provider->verifierRefusals(), 0);
    const auto requests = m_provider->requests();
    // The loop overwrites the form at each token request, so what remains is the latest one, the
    // request of the exchange just made.
    QUrlQuery form;
    for (const auto &request : requests) {
        if (request.path == "/token")
            form = QUrlQuery(QString::fromUtf8(request.body));
    }
    const QByteArray verifier = form.queryItemValue(QStringLiteral("code_verifier")).toLatin1();
    QCOMPARE(verifier.size(), 43);
    // Does the provider's calculation again: the SHA-256 of the verifier sent now must give the
    // challenge sent earlier with the second authorization.
    QCOMPARE(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                 .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals),
        again.queryItemValue(QStringLiteral("code_challenge")).toLatin1());
    // The controller was detached, so the grant must not have started a sign-in. The list is empty
    // at this point because no test before this one signs in through the controller.
    QVERIFY(m_controller.logins.isEmpty());
}

void tst_TovraSSOFlow::tokenEndpointChecksVerifier_data()
{
    QTest::addColumn<QByteArray>("sentVerifier");
    QTest::addColumn<bool>("accepted");
    // Must be the same text as in tokenEndpointChecksVerifier(), which derives the challenge from
    // its own copy.
    const QByteArray verifier("kL0Sv4BqEsLk3aS8cV1pN7rT2uW9xY5zA6bC8dE0fG2");
    QTest::newRow("its verifier") << verifier << true;
    // Keeps the length of 43 and changes just the first character from k to x, so the refusal
    // cannot be due to the length.
    QTest::newRow("another verifier") << QByteArray("x") + verifier.mid(1) << false;
    // The challenge is visible in the authorization URL. A provider that compared the two texts
    // without hashing would wrongly accept this row.
    QTest::newRow("the challenge itself")
        << QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
               .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        << false;
    QTest::newRow("none") << QByteArray() << false;
}

// Talks to the provider directly, without the flow. It proves that the loopback provider really
// checks the verifier; otherwise the count of zero verifier refusals in other tests would say
// nothing.
void tst_TovraSSOFlow::tokenEndpointChecksVerifier()
{
    QFETCH(QByteArray, sentVerifier);
    QFETCH(bool, accepted);
    const QByteArray verifier("kL0Sv4BqEsLk3aS8cV1pN7rT2uW9xY5zA6bC8dE0fG2");
    QUrl authorization(m_provider->issuer() + QStringLiteral("/authorize"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
    query.addQueryItem(QStringLiteral("client_id"), QStringLiteral("tovra-desktop"));
    query.addQueryItem(QStringLiteral("redirect_uri"), kRedirect);
    query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    query.addQueryItem(QStringLiteral("code_challenge"),
        QString::fromLatin1(
            QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)));
    authorization.setQuery(query);
    const QString code
        = QUrlQuery(providerRedirect(authorization)).queryItemValue(QStringLiteral("code"));
    QVERIFY(!code.isEmpty());

    QUrlQuery form;
    form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("authorization_code"));
    form.addQueryItem(QStringLiteral("code"), code);
    form.addQueryItem(QStringLiteral("redirect_uri"), kRedirect);
    form.addQueryItem(QStringLiteral("client_id"), QStringLiteral("tovra-desktop"));
    form.addQueryItem(QStringLiteral("client_secret"), QStringLiteral("client-secret-1"));
    // For the empty row the parameter is left out altogether and not sent with an empty value.
    if (!sentVerifier.isEmpty())
        form.addQueryItem(QStringLiteral("code_verifier"), QString::fromLatin1(sentVerifier));
    QNetworkRequest request(QUrl(m_provider->issuer() + QStringLiteral("/token")));
    request.setHeader(
        QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    QNetworkReply *reply = m_browser.post(request, form.toString(QUrl::FullyEncoded).toUtf8());
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(kWaitMs));
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    QCOMPARE(answer.contains(QStringLiteral("access_token")), accepted);
    // An accepted exchange has no error member, and the string of a missing JSON value is empty,
    // so one comparison serves both outcomes.
    QCOMPARE(answer.value(QStringLiteral("error")).toString(),
        accepted ? QString() : QStringLiteral("invalid_grant"));
}

void tst_TovraSSOFlow::providerFormSignsInTheNamedUser()
{
    // Nobody signed in at the provider: its page asks, and the posted form names the user.
    m_provider->signInAs(QString());
    m_provider->setAsksForUser(true);
    const QByteArray verifier("Zq8Rt2Lm5Xc7Vb1Nn3Kk9Hh4Gg6Ff0Dd2Ss8Aa1Pp3");
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
    query.addQueryItem(QStringLiteral("client_id"), QStringLiteral("tovra-desktop"));
    query.addQueryItem(QStringLiteral("redirect_uri"), kRedirect);
    query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    query.addQueryItem(QStringLiteral("code_challenge"),
        QString::fromLatin1(
            QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)));
    // A state that would break out of an attribute, were it not escaped.
    query.addQueryItem(QStringLiteral("state"), QStringLiteral("s\"><b>&1"));
    QUrl authorization(m_provider->issuer() + QStringLiteral("/authorize"));
    authorization.setQuery(query);
    // Waits for the reply and hands it back in a unique_ptr, so each reply lives as long as the
    // variable that holds it and is then deleted.
    const auto send = [this](QNetworkReply *reply) {
        QSignalSpy finished(reply, &QNetworkReply::finished);
        finished.wait(kWaitMs);
        return std::unique_ptr<QNetworkReply>(reply);
    };
    const auto page = send(m_browser.get(QNetworkRequest(authorization)));
    QCOMPARE(page->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    const QString html = QString::fromUtf8(page->readAll());
    QVERIFY2(html.contains(QStringLiteral("name=\"username\"")), qPrintable(html));
    // The state s"><b>&1 must come back with each special character escaped:
    // s&quot;&gt;&lt;b&gt;&amp;1. The check after it makes sure that the tag does not appear
    // unescaped anywhere else in the page.
    QVERIFY2(
        html.contains(QStringLiteral("value=\"s&quot;&gt;&lt;b&gt;&amp;1\"")), qPrintable(html));
    QVERIFY(!html.contains(QStringLiteral("<b>")));

    // Repeats the authorization's parameters along with the user name, as the submitted page
    // would, and returns the query of the redirect the provider answers with.
    const auto post = [&](const QString &user) {
        QUrlQuery form(query);
        // The name is percent-encoded by hand because QUrlQuery leaves a plus sign as it is, and a
        // form decoder reads that as a space. So dana+ops@ is sent as dana%2Bops%40 and arrives
        // unchanged.
        form.addQueryItem(
            QStringLiteral("username"), QString::fromUtf8(QUrl::toPercentEncoding(user)));
        QNetworkRequest request(QUrl(m_provider->issuer() + QStringLiteral("/authorize")));
        request.setHeader(QNetworkRequest::ContentTypeHeader,
            QStringLiteral("application/x-www-form-urlencoded"));
        const auto reply
            = send(m_browser.post(request, form.toString(QUrl::FullyEncoded).toUtf8()));
        return QUrlQuery(reply->header(QNetworkRequest::LocationHeader).toUrl());
    };
    // No name given: the provider refuses, as a user who gives up.
    const QUrlQuery refused = post(QString());
    QCOMPARE(refused.queryItemValue(QStringLiteral("error")), QStringLiteral("access_denied"));
    // A refusal must carry the state as well, and in its original form: the escaping belongs to
    // the page, not to the value.
    QCOMPARE(refused.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded),
        QStringLiteral("s\"><b>&1"));

    const QString user = QStringLiteral("dana+ops@acme-works.com");
    const QString code = post(user).queryItemValue(QStringLiteral("code"));
    QVERIFY(!code.isEmpty());
    QUrlQuery exchange;
    exchange.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("authorization_code"));
    exchange.addQueryItem(QStringLiteral("code"), code);
    exchange.addQueryItem(QStringLiteral("redirect_uri"), kRedirect);
    exchange.addQueryItem(QStringLiteral("client_id"), QStringLiteral("tovra-desktop"));
    exchange.addQueryItem(QStringLiteral("client_secret"), QStringLiteral("client-secret-1"));
    exchange.addQueryItem(QStringLiteral("code_verifier"), QString::fromLatin1(verifier));
    QNetworkRequest request(QUrl(m_provider->issuer() + QStringLiteral("/token")));
    request.setHeader(
        QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    const auto tokens
        = send(m_browser.post(request, exchange.toString(QUrl::FullyEncoded).toUtf8()));
    const QJsonObject answer = QJsonDocument::fromJson(tokens->readAll()).object();
    // The owner must be the name typed into the form, plus sign included, which shows that the
    // encoding survived the whole way.
    QCOMPARE(m_provider->tokenOwner(answer.value(QStringLiteral("access_token")).toString()), user);
    // Later tests expect the provider to answer an authorization with a redirect at once, without
    // a page in between.
    m_provider->setAsksForUser(false);
}

void tst_TovraSSOFlow::refusedCallbacks()
{
    // The user refuses at the provider: its answer ends the run with the provider's reason. (A
    // callback carrying the state of another authorization never reaches the flow: the listener
    // ignores it, otherLocalRequestsAreIgnored.)
    const QString error = QStringLiteral("OIDC ERROR: Authorization failed. Error = access_denied");
    // With nobody signed in and the form switched off, the provider answers with a redirect that
    // carries an error in place of a code.
    m_provider->signInAs(QString());
    const QUrl url = runToAuthorization(tovraOIDCWorkFlow::KindReauthenticate);
    QVERIFY(!url.isEmpty());
    const QUrl redirect = providerRedirect(url);
    QVERIFY(redirect.toString().startsWith(kRedirect));
    // Counts the token requests in the provider's log, whatever their outcome, in addition to the
    // provider's own count of exchanged codes.
    const auto tokenRequestsSoFar = [this] {
        const auto requests = m_provider->requests();
        return int(std::count_if(requests.cbegin(), requests.cend(),
            [](const LoopbackHttpServer::Request &r) { return r.path == "/token"; }));
    };
    const int exchanged = m_provider->codesExchanged();
    const int tokenRequests = tokenRequestsSoFar();
    QSignalSpy errors(m_flow.get(), &tovraOIDCWorkFlow::error);
    QSignalSpy granted(m_flow.get(), &tovraOIDCWorkFlow::authenticated);
    QVERIFY(deliver(redirect));
    QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, kWaitMs);
    QCOMPARE(errors.at(0).at(0).toString(), error);
    // No code went to the token endpoint.
    flushWorker(*m_fixture.service);
    QCOMPARE(m_provider->codesExchanged(), exchanged);
    QCOMPARE(tokenRequestsSoFar(), tokenRequests);
    QCOMPARE(granted.size(), 0);
}

void tst_TovraSSOFlow::otherLocalRequestsAreIgnored()
{
    // Any program on the machine can reach the listener: only the redirect of this authorization
    // (its path, its state) is taken, once; every other request is answered and changes nothing.
    m_flow->setController(nullptr); // no account here: the sign-in after the grant is dropped
    const auto restore = qScopeGuard([this] { m_flow->setController(&m_controller); });
    const QUrl redirect
        = providerRedirect(runToAuthorization(tovraOIDCWorkFlow::KindReauthenticate));
    QVERIFY(redirect.toString().startsWith(kRedirect));
    const QUrl local = tovraUrlSchemeHandler::localRedirect(redirect, m_flow->localCallbackUrl());
    // Builds the genuine callback with another state, or with none when the text is empty. The
    // code in the query stays valid, so the state is the only thing wrong with it.
    const auto withState = [&local, &redirect](const QString &state) {
        QUrlQuery query(redirect);
        query.removeAllQueryItems(QStringLiteral("state"));
        if (!state.isEmpty())
            query.addQueryItem(QStringLiteral("state"), state);
        QUrl url = local;
        url.setQuery(query);
        return url;
    };
    // Keeps the genuine query with its code and state, so only the path can be the reason for the
    // 404.
    QUrl otherPath = local;
    otherPath.setPath(QStringLiteral("/elsewhere"));
    QUrl longerPath = local;
    // Begins with the right path and goes on after it: the listener has to compare the whole path,
    // not just its start.
    longerPath.setPath(local.path() + QStringLiteral("/more"));
    // An error without the state must not end the run either; otherwise any local program could
    // cancel a sign-in.
    QUrl errorWithoutState = local;
    errorWithoutState.setQuery(QStringLiteral("error=access_denied"));
    const QList<QUrl> strangers { otherPath, longerPath, withState(QStringLiteral("forged-state")),
        withState(QString()), errorWithoutState };

    QSignalSpy errors(m_flow.get(), &tovraOIDCWorkFlow::error);
    QSignalSpy closed(m_flow.get(), &tovraOIDCWorkFlow::closeUrl);
    QSignalSpy granted(m_flow.get(), &tovraOIDCWorkFlow::authenticated);
    const int exchanged = m_provider->codesExchanged();
    // Returns the HTTP status, or -1 if no answer came in time. The isFinished() check comes first
    // because a spy made after the signal would wait for it in vain.
    const auto answer = [this](QNetworkReply *reply) {
        QSignalSpy finished(reply, &QNetworkReply::finished);
        const bool done = reply->isFinished() || finished.wait(kWaitMs);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        return done ? status : -1;
    };
    for (const QUrl &stranger : strangers)
        QCOMPARE(answer(m_browser.get(QNetworkRequest(stranger))), 404);
    // Address, code and state are all genuine here, but the method is POST: the listener takes the
    // redirect by GET alone.
    QCOMPARE(answer(m_browser.post(QNetworkRequest(local), QByteArray())), 404);
    {
        // A bare socket, since QNetworkAccessManager cannot send text that is not HTTP. Even then
        // the listener answers with 404 and closes the connection.
        QTcpSocket raw;
        raw.connectToHost(QHostAddress::LocalHost, quint16(local.port()));
        QSignalSpy gone(&raw, &QTcpSocket::disconnected);
        QVERIFY(raw.waitForConnected(kWaitMs));
        raw.write("not http at all\r\n\r\n");
        QVERIFY(gone.wait(kWaitMs));
        QVERIFY(raw.readAll().startsWith("HTTP/1.1 404"));
    }
    QCOMPARE(errors.size(), 0);
    QCOMPARE(closed.size(), 0);
    QCOMPARE(m_provider->codesExchanged(), exchanged);

    // The redirect itself still ends the run, and only once.
    QCOMPARE(answer(m_browser.get(QNetworkRequest(local))), 200);
    QTRY_COMPARE_WITH_TIMEOUT(granted.size(), 1, kWaitMs);
    // The same request a second time gets 404, because the state is spent once it has been taken.
    // The counts below confirm a single closeUrl and a single exchange.
    QCOMPARE(answer(m_browser.get(QNetworkRequest(local))), 404);
    QCOMPARE(closed.size(), 1);
    QCOMPARE(errors.size(), 0);
    QCOMPARE(m_provider->codesExchanged(), exchanged + 1);
}

void tst_TovraSSOFlow::unknownNetworkReported()
{
    QSignalSpy errors(m_flow.get(), &tovraOIDCWorkFlow::error);
    // The return value 1 only says that the look-up was started. That the network is unknown comes
    // back later from the server as an error signal.
    QCOMPARE(m_flow->execute(QStringLiteral("no-such-net"), tovraOIDCWorkFlow::KindProvision), 1);
    QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, kWaitMs);
    // Checks just the flow's own prefix; the reason after it is left open.
    QVERIFY(errors.at(0).at(0).toString().startsWith(
        QStringLiteral("OIDC ERROR: Get OIDC info request failed. Error = ")));
}

void tst_TovraSSOFlow::networkWithoutRedirectUsesLocalListener()
{
    // The front end's flow has no custom scheme; the network names no redirect. The provider is
    // sent the flow's own listener, never a redirect with an empty scheme.
    const QString network = QStringLiteral("no-redirect-net");
    // The fourth field, the redirect, is empty, and this is the case under test.
    m_fixture.deployment->sso().addNetwork(network,
        { m_provider->issuer(), QStringLiteral("tovra-desktop"), QStringLiteral("client-secret-1"),
            QString(), QString() });
    tovraOIDCWorkFlow flow { QByteArray() };
    TovraTaskService *service = m_fixture.service.get();
    flow.setPoster([service](TovraRequestContext *context) {
        return service->postRequest(context, false, 0);
    });
    QSignalSpy opened(&flow, &tovraOIDCWorkFlow::openUrl);
    QSignalSpy failed(&flow, &tovraOIDCWorkFlow::error);
    QCOMPARE(flow.execute(network, tovraOIDCWorkFlow::KindReauthenticate), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!opened.isEmpty() || !failed.isEmpty(), kWaitMs);
    // Shows the flow's message if the run failed. The value(0) calls are harmless on an empty
    // list, where at(0) would not be.
    QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(0).toString()));
    const QString redirect
        = QUrlQuery(opened.at(0).at(0).toUrl())
              .queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
    QVERIFY(!flow.localCallbackUrl().isEmpty());
    QCOMPARE(redirect, flow.localCallbackUrl());
    // The address must be the loopback one with a port, since the browser has to find this very
    // listener.
    QVERIFY2(redirect.startsWith(QStringLiteral("http://127.0.0.1:")), qPrintable(redirect));
    QCOMPARE(flow.redirectUri(), redirect);
}

void tst_TovraSSOFlow::eachNetworkGetsItsOwnRedirect_data()
{
    QTest::addColumn<QString>("firstRedirect");
    QTest::addColumn<QString>("secondRedirect");
    const QString other = QStringLiteral("tovrabeta://signin");
    QTest::newRow("another custom redirect") << kRedirect << other;
    QTest::newRow("custom, then none") << kRedirect << QString();
    QTest::newRow("none, then custom") << QString() << other;
    // The one row in which the listener of the first attempt is expected to remain. There the late
    // first answer reaches a live listener and must be turned away by its state.
    QTest::newRow("the same redirect") << kRedirect << kRedirect;
}

void tst_TovraSSOFlow::eachNetworkGetsItsOwnRedirect()
{
    // One flow for the life of the front end. The user starts with one company network, leaves
    // its provider's page unanswered (a wrong network, a change of mind), then signs in with
    // another whose provider has its own registered redirect: that provider must be sent its own
    // redirect, and nothing of the first attempt may answer the second.
    QFETCH(QString, firstRedirect);
    QFETCH(QString, secondRedirect);
    // What the provider has on record for a network. For the local listener this is the address
    // without a port, because the port is known only at run time; the provider has to accept the
    // redirect with the port added.
    const auto registered = [](const QString &redirect) {
        return QStringList { redirect.isEmpty() ? QStringLiteral("http://127.0.0.1/oidc")
                                                : redirect };
    };
    // The deployment keeps its networks from row to row, so each row needs names of its own:
    // "custom, then none" gives first-custom,-then-none.
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
    const QString firstNetwork = QStringLiteral("first-") + tag;
    const QString secondNetwork = QStringLiteral("second-") + tag;
    tovratest::TovraLoopbackOidcProvider first(m_fixture.certificate);
    tovratest::TovraLoopbackOidcProvider second(m_fixture.certificate);
    for (auto *provider : { &first, &second }) {
        QVERIFY(provider->start());
        provider->setClient(QStringLiteral("tovra-desktop"), QStringLiteral("client-secret-3"));
        provider->signInAs(kUser);
    }
    first.setRedirects(registered(firstRedirect));
    second.setRedirects(registered(secondRedirect));
    m_fixture.deployment->sso().addNetwork(firstNetwork,
        { first.issuer(), QStringLiteral("tovra-desktop"), QStringLiteral("client-secret-3"),
            firstRedirect, QString() });
    m_fixture.deployment->sso().addNetwork(secondNetwork,
        { second.issuer(), QStringLiteral("tovra-desktop"), QStringLiteral("client-secret-3"),
            secondRedirect, QString() });

    tovraOIDCWorkFlow flow { QByteArray() };
    // Information requests wait for the test, so that it can answer in between.
    TovraTaskService *service = m_fixture.service.get();
    // QPointer becomes null if somebody else deletes a held request, so the clean-up below cannot
    // delete it twice.
    QList<QPointer<TovraRequestContext>> held;
    bool hold = false;
    // While hold is set, a look-up is put aside and reported as accepted, which leaves the flow
    // waiting between two networks. Other requests go through as usual.
    flow.setPoster([service, &held, &hold](TovraRequestContext *context) {
        if (hold && qobject_cast<TovraOIDCGetInfoContext *>(context)) {
            held.append(context);
            return true;
        }
        return service->postRequest(context, false, 0);
    });
    const auto cleanupHeld = qScopeGuard([&held] { qDeleteAll(held); });
    QSignalSpy opened(&flow, &tovraOIDCWorkFlow::openUrl);
    QSignalSpy errors(&flow, &tovraOIDCWorkFlow::error);
    QSignalSpy granted(&flow, &tovraOIDCWorkFlow::authenticated);
    const auto sentRedirect = [](const QUrl &authorization) {
        return QUrlQuery(authorization)
            .queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
    };
    // 0 when nothing listens there any more.
    const auto statusOf = [this](const QUrl &url) {
        QNetworkReply *reply = m_browser.get(QNetworkRequest(url));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        const bool done = reply->isFinished() || finished.wait(kWaitMs);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        return done ? status : -1;
    };
    // A custom redirect goes where the browser's scheme handler sends it: to the listener the flow
    // has now. A listener's own address is reached as it stands.
    const auto answerStatus = [&flow, &statusOf](const QUrl &redirect) {
        if (redirect.scheme() == QLatin1String("http"))
            return statusOf(redirect);
        return statusOf(tovraUrlSchemeHandler::localRedirect(redirect, flow.localCallbackUrl()));
    };

    QCOMPARE(flow.execute(firstNetwork, tovraOIDCWorkFlow::KindReauthenticate), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!opened.isEmpty() || !errors.isEmpty(), kWaitMs);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0).value(0).toString()));
    // Taking the signal out leaves the spy empty, so the same wait can be used again for the
    // second authorization.
    const QUrl firstAuthorization = opened.takeFirst().at(0).toUrl();
    const QString firstSent = sentRedirect(firstAuthorization);
    QCOMPARE(firstSent, firstRedirect.isEmpty() ? flow.localCallbackUrl() : firstRedirect);
    const QString firstListener = flow.localCallbackUrl();
    // The provider would answer the first attempt; the user never lets that answer through.
    const QUrl firstAnswer = providerRedirect(firstAuthorization);
    QVERIFY2(firstAnswer.toString().startsWith(firstSent), qPrintable(firstAnswer.toString()));

    // The second attempt has begun: while its network is being looked up, the first attempt's
    // late answer is nobody's.
    hold = true;
    QCOMPARE(flow.execute(secondNetwork, tovraOIDCWorkFlow::KindReauthenticate), 1);
    QCOMPARE(held.size(), 1);
    // Compared with 200 and not with 404, because the old listener may be gone altogether, in
    // which case the status is 0.
    QVERIFY(answerStatus(firstAnswer) != 200);
    QCOMPARE(first.codesExchanged(), 0);
    QCOMPARE(granted.size(), 0);
    QCOMPARE(errors.size(), 0);
    hold = false;
    // Sends the look-up held back so far. It is taken off the list first, as the clean-up guard
    // deletes whatever is still on it.
    QVERIFY(service->postRequest(held.takeFirst(), false, 0));

    QTRY_VERIFY_WITH_TIMEOUT(!opened.isEmpty() || !errors.isEmpty(), kWaitMs);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0).value(0).toString()));
    const QUrl secondAuthorization = opened.takeFirst().at(0).toUrl();
    QVERIFY(secondAuthorization.toString().startsWith(second.issuer()));
    const QString secondSent = sentRedirect(secondAuthorization);
    QCOMPARE(secondSent, secondRedirect.isEmpty() ? flow.localCallbackUrl() : secondRedirect);
    // The token request has to name the same redirect as the authorization, so the flow must
    // remember the second one and not the first.
    QCOMPARE(flow.redirectUri(), secondSent);
    // The listener is kept only where the redirect is the same.
    if (firstRedirect == secondRedirect)
        QCOMPARE(flow.localCallbackUrl(), firstListener);

    const QUrl secondAnswer = providerRedirect(secondAuthorization);
    // The provider compares with its registered list, so zero refusals means that it was sent its
    // own redirect.
    QCOMPARE(second.redirectRefusals(), 0);
    QVERIFY2(secondAnswer.toString().startsWith(secondSent), qPrintable(secondAnswer.toString()));
    // Still nothing for the first attempt's answer, now that the second is waiting for its own.
    QVERIFY(answerStatus(firstAnswer) != 200);
    QCOMPARE(answerStatus(secondAnswer), 200);
    QTRY_COMPARE_WITH_TIMEOUT(granted.size(), 1, kWaitMs);
    QCOMPARE(second.codesExchanged(), 1);
    QCOMPARE(second.verifierRefusals(), 0);
    // Repeated at the end: even after the successful second sign-in, the first provider's code has
    // not been used.
    QCOMPARE(first.codesExchanged(), 0);
    QCOMPARE(errors.size(), 0);
    QCOMPARE(flow.currentNetworkId(), secondNetwork);
}

void tst_TovraSSOFlow::newRunEndsEarlierTokenExchange()
{
    // The provider is slow to exchange the first run's code, and the user starts another run
    // meanwhile: the first run's tokens must not grant the second (its kind, its network).
    const QString network = QStringLiteral("slow-net");
    tovratest::TovraLoopbackOidcProvider provider(m_fixture.certificate);
    QVERIFY(provider.start());
    provider.setClient(QStringLiteral("tovra-desktop"), QStringLiteral("client-secret-4"));
    provider.signInAs(kUser);
    // Long enough for the test to start the second run while the token answer is still
    // outstanding.
    provider.setTokenDelayMs(tovratest::scaledMs(3000));
    m_fixture.deployment->sso().addNetwork(network,
        { provider.issuer(), QStringLiteral("tovra-desktop"), QStringLiteral("client-secret-4"),
            kRedirect, QString() });
    tovraOIDCWorkFlow flow { QByteArray() };
    TovraTaskService *service = m_fixture.service.get();
    QList<QPointer<TovraRequestContext>> held;
    int lookups = 0;
    flow.setPoster([service, &held, &lookups](TovraRequestContext *context) {
        // The counter goes up for look-ups only, as the cast is tested first. The first look-up
        // gives 1 and is sent; the second gives 2 and is held.
        if (qobject_cast<TovraOIDCGetInfoContext *>(context) && ++lookups > 1) {
            held.append(context); // the second run's look-up is never answered
            return true;
        }
        return service->postRequest(context, false, 0);
    });
    const auto cleanupHeld = qScopeGuard([&held] { qDeleteAll(held); });
    // The flow's client for the token exchange is its direct child. Watching it shows how an
    // exchange ended even when the flow itself says nothing.
    auto *tokenClient
        = flow.findChild<QNetworkAccessManager *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(tokenClient);
    // Receiver for the connection below. It is destroyed before the flow, so replies that finish
    // while the flow is being torn down do not reach the lambda.
    QObject scope;
    QList<QNetworkReply::NetworkError> exchanges;
    connect(tokenClient, &QNetworkAccessManager::finished, &scope,
        [&exchanges](QNetworkReply *reply) { exchanges.append(reply->error()); });
    QSignalSpy opened(&flow, &tovraOIDCWorkFlow::openUrl);
    QSignalSpy closed(&flow, &tovraOIDCWorkFlow::closeUrl);
    QSignalSpy granted(&flow, &tovraOIDCWorkFlow::authenticated);
    QSignalSpy errors(&flow, &tovraOIDCWorkFlow::error);

    QCOMPARE(flow.execute(network, tovraOIDCWorkFlow::KindReauthenticate), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!opened.isEmpty() || !errors.isEmpty(), kWaitMs);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0).value(0).toString()));
    const QUrl answer = providerRedirect(opened.at(0).at(0).toUrl());
    QVERIFY(answer.toString().startsWith(kRedirect));
    QNetworkReply *delivered = m_browser.get(
        QNetworkRequest(tovraUrlSchemeHandler::localRedirect(answer, flow.localCallbackUrl())));
    QSignalSpy deliveredDone(delivered, &QNetworkReply::finished);
    QVERIFY(deliveredDone.wait(kWaitMs));
    delivered->deleteLater();
    QCOMPARE(closed.size(), 1);
    // The code is at the token endpoint, whose answer is still to come.
    QTRY_COMPARE_WITH_TIMEOUT(provider.codesExchanged(), 1, kWaitMs);
    // Confirms the moment the test is about: the provider has taken the code, but the client has
    // no answer yet.
    QCOMPARE(exchanges.size(), 0);

    // Another kind than the first run, so tokens that slipped through would end up in the wrong
    // procedure.
    QCOMPARE(flow.execute(network, tovraOIDCWorkFlow::KindProvision), 1);
    QCOMPARE(held.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(exchanges.size(), 1, kWaitMs);
    // The new run must abort the running request, and not just ignore its answer when it comes.
    QCOMPARE(exchanges.at(0), QNetworkReply::OperationCanceledError);
    QCOMPARE(granted.size(), 0);
    // The abort is the flow's own doing and must not appear to the user as a failed sign-in.
    QCOMPARE(errors.size(), 0);
}

void tst_TovraSSOFlow::tokenExchangeTrustsPinnedProviderOnly()
{
    // The token exchange has its own client from the start, with the pin policy attached to it.
    QStringList warnings;
    // The list is set before the handler is installed and cleared after the old one is back, so
    // the handler does not run with a dangling pointer.
    s_connectWarnings = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(captureConnectWarnings);
    // The constructor is the only thing captured. Qt reports a failed connect just as a warning,
    // so without this check a missing pin policy would go unnoticed here.
    auto fresh = std::make_unique<tovraOIDCWorkFlow>(QByteArray());
    qInstallMessageHandler(previous);
    s_connectWarnings = nullptr;
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    QVERIFY(fresh->findChild<QNetworkAccessManager *>(QString(), Qt::FindDirectChildrenOnly));
    fresh.reset();

    // A company's provider with a self-signed certificate that does not name the address it is
    // reached at: only its pin vouches for it.
    const QString network = QStringLiteral("pinned-net");
    const TestCertificate certificate
        = makeTestCertificate(QStringLiteral("idp.acme.invalid"), false, "DNS:idp.acme.invalid");
    QVERIFY(certificate.isValid());
    tovratest::TovraLoopbackOidcProvider provider(certificate);
    QVERIFY(provider.start());
    provider.setClient(QStringLiteral("tovra-desktop"), QStringLiteral("client-secret-2"));
    provider.signInAs(kUser);
    m_fixture.deployment->sso().addNetwork(network,
        { provider.issuer(), QStringLiteral("tovra-desktop"), QStringLiteral("client-secret-2"),
            kRedirect, QString() });
    // Two sets of pins, without and with this provider. Switching between them changes what the
    // client accepts while the provider stays the same.
    const QList<QSslCertificate> serverOnly { m_fixture.certificate.certificate };
    const QList<QSslCertificate> withProvider { m_fixture.certificate.certificate,
        certificate.certificate };
    m_fixture.environment->setPinnedCertificates(withProvider);
    // No account here: the sign-in that ends a re-authentication is dropped.
    m_flow->setController(nullptr);
    // Puts back both the pins and the controller, also when a check fails half-way. The list is
    // captured by value, so the guard has its own copy.
    const auto restore = qScopeGuard([this, serverOnly] {
        m_fixture.environment->setPinnedCertificates(serverOnly);
        m_flow->setController(&m_controller);
    });

    auto *tokenClient
        = m_flow->findChild<QNetworkAccessManager *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(tokenClient);
    // The client belongs to the shared m_flow and outlives this test. The connection ends with
    // this object, so later replies do not reach the local list.
    QObject scope;
    QList<QNetworkReply::NetworkError> exchanges;
    connect(tokenClient, &QNetworkAccessManager::finished, &scope,
        [&exchanges](QNetworkReply *reply) { exchanges.append(reply->error()); });
    QSignalSpy granted(m_flow.get(), &tovraOIDCWorkFlow::authenticated);
    QSignalSpy errors(m_flow.get(), &tovraOIDCWorkFlow::error);

    // The pin withdrawn between the authorization and the token exchange: the same handshake is
    // refused.
    QUrl redirect
        = providerRedirect(runToAuthorization(tovraOIDCWorkFlow::KindReauthenticate, network));
    QVERIFY(redirect.toString().startsWith(kRedirect));
    m_fixture.environment->setPinnedCertificates(serverOnly);
    // Still succeeds, because handing the redirect to the local listener does not involve the
    // provider's certificate.
    QVERIFY(deliver(redirect));
    QTRY_COMPARE_WITH_TIMEOUT(exchanges.size(), 1, kWaitMs);
    // The refused case comes before the accepted one for a reason: after a successful exchange the
    // client could reuse the open connection, and no new handshake would test the pins.
    QCOMPARE(exchanges.at(0), QNetworkReply::SslHandshakeFailedError);
    QCOMPARE(provider.codesExchanged(), 0);
    QCOMPARE(granted.size(), 0);

    // Pinned: the code is exchanged and the flow is granted.
    m_fixture.environment->setPinnedCertificates(withProvider);
    // Needs a complete new authorization, as the first run's redirect has already been taken and
    // is good for one use.
    redirect = providerRedirect(runToAuthorization(tovraOIDCWorkFlow::KindReauthenticate, network));
    QVERIFY(redirect.toString().startsWith(kRedirect));
    QVERIFY(deliver(redirect));
    QTRY_COMPARE_WITH_TIMEOUT(granted.size(), 1, kWaitMs);
    // The list still holds the refused exchange at index 0, so the accepted one is at index 1.
    QCOMPARE(exchanges.size(), 2);
    QCOMPARE(exchanges.at(1), QNetworkReply::NoError);
    QCOMPARE(provider.codesExchanged(), 1);
    QCOMPARE(provider.verifierRefusals(), 0);
    QCOMPARE(errors.size(), 0);
}

// Follows a new account from the grant to the registration. The flow stops half-way, after showing
// the recovery key, and goes on when continueRegisterNewUser() is called.
void tst_TovraSSOFlow::createsAccount()
{
    QSignalSpy newUsers(m_flow.get(), &tovraOIDCWorkFlow::provisionedNewUser);
    QSignalSpy keys(m_flow.get(), &tovraOIDCWorkFlow::saveRecoveryKey);
    // True as soon as the redirect was taken. The tokens and the account data are still to come,
    // hence the wait for saveRecoveryKey.
    QVERIFY(authorize(tovraOIDCWorkFlow::KindProvision));
    QTRY_COMPARE_WITH_TIMEOUT(keys.size(), 1, kWaitMs);
    QCOMPARE(newUsers.size(), 1);
    QCOMPARE(newUsers.at(0).at(1).toString(), kUser);
    QVERIFY(newUsers.at(0).at(0).toULongLong() != 0);
    // Kept in the fixture because the two tests after this one need it, as a user would need the
    // written note.
    m_recoveryKey = keys.at(0).at(0).toString();
    // The least length of a key of 32 bytes in Base32, as worked out in recoveryKeyTexts().
    QVERIFY(m_recoveryKey.size() >= 52);
    QCOMPARE(keys.at(0).at(1).toString(), tovraOIDCWorkFlow::displayKeyText(m_recoveryKey));
    QCOMPARE(keys.at(0).at(2).toBool(), false);
    // Nothing goes to the server before the user confirmed the key is written down.
    QVERIFY(m_fixture.deployment->provisioning().userPayload(kUser).isEmpty());

    QVERIFY(m_flow->continueRegisterNewUser());
    // The second call returns false, so a double click cannot register the account twice.
    QVERIFY(!m_flow->continueRegisterNewUser()); // posted once
    // The count goes up in the controller's slot, which sets the outcome fields in the same call,
    // so they can be read right after this wait.
    QTRY_COMPARE_WITH_TIMEOUT(m_controller.registrations, 1, kWaitMs);
    QVERIFY2(m_controller.registrationOk, qPrintable(m_controller.registrationError));
    QVERIFY(!m_fixture.deployment->provisioning().userPayload(kUser).isEmpty());
    QCOMPARE(m_fixture.deployment->provisioning().devices(kUser).size(), 1);
    QVERIFY(!TovraDeviceSettingsFile::read().isEmpty());
    QVERIFY(QFile::exists(runtimeDataFilePath(QStringLiteral("skc.tvr"))));
    QCOMPARE(TovraSettings().lastSuccessfulUser(), kUser);
    // Leaves the files and the last user in place: the next test signs in on this very device.
    signOut();
}

void tst_TovraSSOFlow::signsInAgainWithNewTokens()
{
    QVERIFY(!m_recoveryKey.isEmpty());
    // The checks below use fixed positions, so the list has to start empty. No login is running at
    // this point.
    m_controller.logins.clear();
    const QUrl authorization = runToAuthorization(tovraOIDCWorkFlow::KindReauthenticate);
    QVERIFY(!authorization.isEmpty());
    const QUrl redirect = providerRedirect(authorization);
    QVERIFY(redirect.toString().startsWith(kRedirect));
    // A browser asks the listener for its icon before and after the answer: neither is an answer.
    QSignalSpy errors(m_flow.get(), &tovraOIDCWorkFlow::error);
    QSignalSpy closed(m_flow.get(), &tovraOIDCWorkFlow::closeUrl);
    const auto askForIcon = [this] {
        const QUrl icon = QUrl(m_flow->localCallbackUrl()).resolved(QUrl("/favicon.ico"));
        QNetworkReply *reply = m_browser.get(QNetworkRequest(icon));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        const bool done = finished.wait(kWaitMs);
        reply->deleteLater();
        return done;
    };
    QVERIFY(askForIcon());
    QVERIFY(deliver(redirect));
    QVERIFY(askForIcon());
    // The size is tested first, so the entry is not read before it exists.
    QTRY_VERIFY_WITH_TIMEOUT(
        m_controller.logins.size() == 1 && m_controller.logins[0].done, kWaitMs);
    QCOMPARE(errors.size(), 0);
    QCOMPARE(closed.size(), 1);
    // A copy, because the list grows below and a reference into it could become invalid.
    const TestController::Login first = m_controller.logins[0];
    QCOMPARE(first.userName, kUser);
    QVERIFY(!first.migration);
    QVERIFY2(first.ok, qPrintable(QString::number(first.apiStatus)));
    QCOMPARE(m_provider->tokenOwner(first.accessToken), kUser);
    signOut();

    // The provider ends the tokens (expiry, sign-out there): they no longer sign in.
    m_provider->withdrawTokens(kUser);
    // Goes straight to the controller with the old token. A new run of the flow would fetch fresh
    // tokens and hide the refusal.
    m_controller.slotLoginStart(kUser, QString(), QString(), first.accessToken, QString(), false);
    QTRY_VERIFY_WITH_TIMEOUT(
        m_controller.logins.size() == 2 && m_controller.logins[1].done, kWaitMs);
    QVERIFY(!m_controller.logins[1].ok);
    QCOMPARE(m_controller.logins[1].apiStatus, 13);
    signOut();

    // Authenticating again gives new tokens, and they sign in.
    QVERIFY(authorize(tovraOIDCWorkFlow::KindReauthenticate));
    QTRY_VERIFY_WITH_TIMEOUT(
        m_controller.logins.size() == 3 && m_controller.logins[2].done, kWaitMs);
    // Makes sure that the success below is owed to a new token and not to the withdrawn one.
    QVERIFY(m_controller.logins[2].accessToken != first.accessToken);
    QVERIFY2(
        m_controller.logins[2].ok, qPrintable(QString::number(m_controller.logins[2].apiStatus)));
    signOut();
}

// The same user on a device without files. The flow finds an existing account and takes the way of
// adding a device, where the recovery key proves that the user may join.
void tst_TovraSSOFlow::secondDeviceJoins()
{
    QVERIFY(!m_recoveryKey.isEmpty());
    wipeDevice(); // another machine: no account, no device settings
    m_controller.logins.clear();
    // The shared counter already includes the registration of the first device, so this test looks
    // for one more and not for a fixed number.
    const int registrations = m_controller.registrations;
    QSignalSpy devices(m_flow.get(), &tovraOIDCWorkFlow::provisionedNewDevice);
    QSignalSpy codes(m_flow.get(), &tovraOIDCWorkFlow::addNewDevice);
    QSignalSpy errors(m_flow.get(), &tovraOIDCWorkFlow::error);
    // The same kind as in createsAccount(). The account's existence on the server makes the
    // difference: provisionedNewDevice and a link code come in place of a new recovery key.
    QVERIFY(authorize(tovraOIDCWorkFlow::KindProvision));
    QTRY_COMPARE_WITH_TIMEOUT(codes.size(), 1, kWaitMs);
    QCOMPARE(devices.size(), 1);
    QCOMPARE(devices.at(0).at(1).toString(), kUser);
    QVERIFY(!devices.at(0).at(3).toByteArray().isEmpty()); // the account's recovery data
    const QString linkCode = codes.at(0).at(0).toString();
    QVERIFY(!linkCode.isEmpty());

    // A wrong key: the error, then the same link code again for another try.
    QString wrong = m_recoveryKey;
    // Swaps the first letter for another one of the Base32 alphabet, so the text keeps its length
    // and its valid characters but stands for a different key.
    wrong[0] = wrong.at(0) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    m_flow->continueRegisterNewDevice(wrong);
    // Checked without waiting: the key is tested during the call, before anything goes to the
    // server.
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).toString(),
        QStringLiteral("OIDC ERROR: Register new device failed. Error = Invalid recovery key"));
    QCOMPARE(codes.size(), 2);
    QCOMPARE(codes.at(1).at(0).toString(), linkCode);
    QCOMPARE(m_controller.registrations, registrations);

    // The same run goes on after the failed try. The user does not have to authenticate again, and
    // the link code stays valid.
    m_flow->continueRegisterNewDevice(m_recoveryKey);
    QTRY_COMPARE_WITH_TIMEOUT(m_controller.registrations, registrations + 1, kWaitMs);
    QVERIFY2(m_controller.registrationOk, qPrintable(m_controller.registrationError));
    // The first device is still registered, so joining adds to the account and replaces nothing.
    QCOMPARE(m_fixture.deployment->provisioning().devices(kUser).size(), 2);
    signOut();

    // Signing in from the second device shows that the key material set up by joining is complete
    // and usable.
    QVERIFY(authorize(tovraOIDCWorkFlow::KindReauthenticate));
    QTRY_VERIFY_WITH_TIMEOUT(
        m_controller.logins.size() == 1 && m_controller.logins[0].done, kWaitMs);
    QVERIFY2(
        m_controller.logins[0].ok, qPrintable(QString::number(m_controller.logins[0].apiStatus)));
    signOut();
}

// No display is needed: the browser is played by m_browser, and the flow's pages are only reported
// as signals.
QTEST_GUILESS_MAIN(tst_TovraSSOFlow)
#include "tst_TovraSSOFlow.moc"
