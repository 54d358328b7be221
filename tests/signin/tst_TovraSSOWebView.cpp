// The embedded browser's part of single sign-on, offscreen: the provider's page redirects to the
// custom scheme, the work flow's scheme handler hands the redirect to its local listener, and the
// run ends authenticated.

#include "core/api/ApiTestSupport.h"
#include "signin/TovraOIDCWorkFlow.h"
#include "support/TimeScale.h"
#include "support/deployment/TovraLoopbackOidcProvider.h"
#include "support/world/World.h"

#include <QApplication>
#include <QSslConfiguration>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlScheme>
#include <QtTest>

namespace {

const QString kNetwork = QStringLiteral("web-net");
const QByteArray kScheme("tovrasso");
const int kWaitMs = tovratest::scaledMs(60000);

// Chromium keeps its own trust store: the page accepts the loopback provider's certificate, and
// only that one.
class ProviderPage : public QWebEnginePage
{
public:
    explicit ProviderPage(const QSslCertificate &provider)
        : m_provider(provider)
    { }

protected:
    bool certificateError(const QWebEngineCertificateError &error) override
    {
        const auto chain = error.certificateChain();
        return !chain.isEmpty() && chain.first() == m_provider;
    }

private:
    QSslCertificate m_provider;
};

} // namespace

class tst_TovraSSOWebView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void redirectReachesListener();
    void customSchemeWithoutListenerIsRefused();

private:
    tovratest::World m_fixture;
    TestCertificate m_providerCertificate;
    std::unique_ptr<tovratest::TovraLoopbackOidcProvider> m_provider;
    std::unique_ptr<tovraOIDCWorkFlow> m_flow;
};

void tst_TovraSSOWebView::initTestCase()
{
    QVERIFY(m_fixture.setUpSignedIn({}));
    // The provider presents the deployment's pinned certificate: the test machine has no
    // authority that could vouch for a loopback provider.
    m_providerCertificate = m_fixture.certificate;
    m_provider = std::make_unique<tovratest::TovraLoopbackOidcProvider>(m_providerCertificate);
    QVERIFY(m_provider->start());
    m_provider->setClient(QStringLiteral("tovra-desktop"), QStringLiteral("web-secret"));
    m_provider->signInAs(QStringLiteral("gus@acme-works.com"));
    m_fixture.deployment->sso().addNetwork(kNetwork,
        { m_provider->issuer(), QStringLiteral("tovra-desktop"), QStringLiteral("web-secret"),
            QString(), QString() });

    TovraTestHosts::shared().api.setOnline(true);
    setDefaultBaseUrls(
        m_fixture.deployment->apiBaseUrl(), m_fixture.deployment->directoryBaseUrl());
    m_fixture.environment = std::make_unique<EnvironmentMgr>();
    m_fixture.environment->setPinnedCertificates({ m_fixture.certificate.certificate });
    m_fixture.service = std::make_unique<TovraTaskService>();
    m_fixture.service->login();
    QVERIFY(QTest::qWaitFor([this] { return m_fixture.service->serviceState() == ServiceLoggedIn; },
        tovratest::scaledMs(15000)));
    setServerKeys(
        { QString::fromLatin1(m_fixture.deployment->signIns().registrationPublicKeyPem()) });

    m_flow = std::make_unique<tovraOIDCWorkFlow>(kScheme);
    TovraTaskService *service = m_fixture.service.get();
    m_flow->setPoster([service](TovraRequestContext *context) {
        return service->postRequest(context, false, 0);
    });
}

void tst_TovraSSOWebView::redirectReachesListener()
{
    QSignalSpy opened(m_flow.get(), &tovraOIDCWorkFlow::openUrl);
    QSignalSpy closed(m_flow.get(), &tovraOIDCWorkFlow::closeUrl);
    QSignalSpy granted(m_flow.get(), &tovraOIDCWorkFlow::authenticated);
    QSignalSpy errors(m_flow.get(), &tovraOIDCWorkFlow::error);
    QCOMPARE(m_flow->execute(kNetwork, tovraOIDCWorkFlow::KindReauthenticate), 1);
    QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, kWaitMs);
    // The network gave no redirect: the flow's own scheme, handled in the default profile.
    QCOMPARE(m_flow->redirectUri(), QStringLiteral("tovrasso://oidc"));
    QVERIFY(QWebEngineProfile::defaultProfile()->urlSchemeHandler(kScheme));

    ProviderPage page(m_providerCertificate.certificate);
    page.load(opened.at(0).at(0).toUrl());
    QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(granted.size(), 1, kWaitMs);
    QCOMPARE(errors.size(), 0);
    QCOMPARE(m_provider->codesExchanged(), 1);
}

void tst_TovraSSOWebView::customSchemeWithoutListenerIsRefused()
{
    // Nothing leaves the scheme when there is no listener to hand it to.
    QCOMPARE(tovraUrlSchemeHandler::localRedirect(
                 QUrl(QStringLiteral("tovrasso://oidc?code=1")), QString()),
        QUrl());
    const QUrl target = tovraUrlSchemeHandler::localRedirect(
        QUrl(QStringLiteral("tovrasso://oidc?code=a%2Bb&state=s%3D")),
        QStringLiteral("http://127.0.0.1:4711/"));
    QCOMPARE(target.toString(QUrl::FullyEncoded),
        QStringLiteral("http://127.0.0.1:4711/?code=a%2Bb&state=s%3D"));
}

int main(int argc, char **argv)
{
    // Custom schemes are known to the browser before it starts; the tests run as root without a
    // GPU.
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(scheme);
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    tst_TovraSSOWebView test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_TovraSSOWebView.moc"
