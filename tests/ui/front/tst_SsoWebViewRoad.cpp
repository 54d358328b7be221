// The identity provider's page in the controller's own browser window, a real web engine view
// (offscreen, without sandbox or GPU): the window is reused and closed as the work flow asks, and
// a sign-on run from the screens goes through the page, the scheme handler and the listener to
// the sign-in with new tokens. The only program that starts the browser engine; skipped, saying
// why, when the engine cannot start here.

#include "ApiTestSupport.h"
#include "FrontTestSupport.h"
#include "signin/browser/TovraSsoSchemeHandler.h"
#include "signin/browser/TovraSsoWebEngineView.h"
#include "support/TimeScale.h"
#include "support/deployment/TovraLoopbackOidcProvider.h"
#include "support/world/World.h"
#include "ui/models/DashboardData.h"

#include <QApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlScheme>
#include <QWebEngineView>
#include <QtTest>

using FrontTest::Front;

namespace {

const QString kNetwork = QStringLiteral("web-net");
const QString kUser = QStringLiteral("gus@acme-works.com");
const QByteArray kScheme("tovrasso");
const int kWaitMs = tovratest::scaledMs(60000);

// The browser keeps its own trust store: the page accepts the loopback provider's certificate,
// and only that one.
class ProviderPage : public QWebEnginePage
{
public:
    ProviderPage(const QSslCertificate &provider, QObject *parent)
        : QWebEnginePage(parent)
        , m_provider(provider)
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

class Controller : public TovraSSOController
{
public:
    void slotLoginStart(const QString &userName, const QString &, const QString &,
        const QString &accessToken, const QString &, bool) override
    {
        logins.append({ userName, accessToken });
    }
    void slotSSORegistrationDone(TovraRequestContext *context) override { context->deleteLater(); }
    bool writeDeviceSettingsFile(const QByteArray &) override { return false; }

    QList<QPair<QString, QString>> logins;
};

} // namespace

class tst_SsoWebViewRoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void pagesShareOneWindow();
    void moduleWindowShowsThePage();
    void userClosingThePageGivesUp();
    void signOnThroughThePage();
    void networkRedirectSchemeReachesListener();

private:
    TovraSsoWebEngineView *openView() const
    {
        return dynamic_cast<TovraSsoWebEngineView *>(m_front->main->ssoWebView());
    }

    tovratest::World m_fixture;
    std::unique_ptr<tovratest::TovraLoopbackOidcProvider> m_provider;
    std::unique_ptr<Front> m_front;
    Controller m_controller;
    tovraQuickMain::SsoWebViewFactory m_windows;
};

void tst_SsoWebViewRoad::initTestCase()
{
    // Can the engine run here at all? A page of its own must load.
    {
        QWebEnginePage probe;
        QSignalSpy loaded(&probe, &QWebEnginePage::loadFinished);
        bool ended = false;
        connect(&probe, &QWebEnginePage::renderProcessTerminated, this, [&ended] { ended = true; });
        probe.setHtml(QStringLiteral("<p>probe</p>"));
        if (!QTest::qWaitFor([&] { return !loaded.isEmpty() || ended; }, 30000))
            QSKIP("The web engine cannot start here: no page loaded within 30 s");
        if (ended || !loaded.at(0).at(0).toBool())
            QSKIP("The web engine cannot start here: its render process ended");
    }

    QVERIFY(m_fixture.setUpSignedIn({}));
    m_provider = std::make_unique<tovratest::TovraLoopbackOidcProvider>(m_fixture.certificate);
    QVERIFY(m_provider->start());
    m_provider->setClient(QStringLiteral("tovra-desktop"), QStringLiteral("web-secret"));
    m_provider->signInAs(kUser);
    m_fixture.deployment->sso().addNetwork(kNetwork,
        { m_provider->issuer(), QStringLiteral("tovra-desktop"), QStringLiteral("web-secret"),
            QString::fromLatin1(kScheme) + QStringLiteral("://oidc"), QString() });

    TovraTestHosts::shared().api.setOnline(true);
    setDefaultBaseUrls(
        m_fixture.deployment->apiBaseUrl(), m_fixture.deployment->directoryBaseUrl());
    m_fixture.environment = std::make_unique<EnvironmentMgr>();
    m_fixture.environment->setPinnedCertificates({ m_fixture.certificate.certificate });
    m_fixture.service = std::make_unique<TovraTaskService>();
    m_fixture.service->login();
    QTRY_COMPARE_WITH_TIMEOUT(m_fixture.service->serviceState(), ServiceLoggedIn, 15000);
    setServerKeys(
        { QString::fromLatin1(m_fixture.deployment->signIns().registrationPublicKeyPem()) });

    m_front = std::make_unique<Front>();
    QVERIFY(m_front->ready());
    TovraTaskService *service = m_fixture.service.get();
    m_front->main->setSsoRequestPoster([service](TovraRequestContext *context) {
        return service->postRequest(context, false, 0);
    });
    // The controller's own window, with a page that trusts the loopback provider.
    const QSslCertificate provider = m_fixture.certificate.certificate;
    m_windows
        = [provider](const TovraSsoWindow::ClosedByUser &closed) -> tovraQuickMain::SsoWebView * {
        auto *window = new TovraSsoWebEngineView(closed);
        window->view()->setPage(new ProviderPage(provider, window->view()));
        return window;
    };
    m_front->main->setSsoWebViewFactory(m_windows);
    tovraOIDCWorkFlow *flow = m_front->main->oidcWorkFlow();
    flow->setController(&m_controller);
    // The redirect's scheme is handed to the work flow's listener.
    QWebEngineProfile::defaultProfile()->installUrlSchemeHandler(kScheme,
        new TovraSsoSchemeHandler(
            [flow](const QUrl &requested) {
                return tovraUrlSchemeHandler::localRedirect(requested, flow->localCallbackUrl());
            },
            flow));
}

void tst_SsoWebViewRoad::cleanupTestCase()
{
    m_front.reset();
    if (m_fixture.service)
        flushWorker(*m_fixture.service);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void tst_SsoWebViewRoad::pagesShareOneWindow()
{
    const QUrl first(QStringLiteral("data:text/html,<p>first</p>"));
    const QUrl second(QStringLiteral("data:text/html,<p>second</p>"));
    m_front->main->slotSSOGotoUrl(first);
    TovraSsoWebEngineView *window = openView();
    QVERIFY(window);
    QPointer<QWebEngineView> view = window->view();
    QVERIFY(view->isVisible());
    QVERIFY(!view->parent());
    QTRY_COMPARE_WITH_TIMEOUT(view->url(), first, kWaitMs);

    m_front->main->slotSSOGotoUrl(second);
    QCOMPARE(openView(), window);
    QTRY_COMPARE_WITH_TIMEOUT(view->url(), second, kWaitMs);

    m_front->main->slotSSOCloseUrl();
    QVERIFY(!view);
    QVERIFY(!m_front->main->ssoWebView());
    m_front->main->slotSSOCloseUrl();
    QVERIFY(!m_front->main->ssoWebView());
}

void tst_SsoWebViewRoad::moduleWindowShowsThePage()
{
    // Without a window maker of its own the controller loads the browser module for the page.
    m_front->main->setSsoWebViewFactory({});
    const QUrl page(QStringLiteral("data:text/html,<p>module</p>"));
    m_front->main->slotSSOGotoUrl(page);
    TovraSsoWebEngineView *window = openView();
    QVERIFY2(window, qPrintable(m_front->main->dashboardData()->ssoError()));
    QPointer<QWebEngineView> view = window->view();
    QVERIFY(view->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(view->url(), page, kWaitMs);
    m_front->main->slotSSOCloseUrl();
    QVERIFY(!view);
    m_front->main->setSsoWebViewFactory(m_windows);
}

void tst_SsoWebViewRoad::userClosingThePageGivesUp()
{
    // The module's window, as the program has it. The user closes it with the page unanswered:
    // the sign-in screens get their button back, and the next page opens in the same window.
    m_front->main->setSsoWebViewFactory({});
    const auto restore = qScopeGuard([this] { m_front->main->setSsoWebViewFactory(m_windows); });
    DashboardData *dashboard = m_front->main->dashboardData();
    dashboard->setLoginAnimation(true);
    const QUrl page(QStringLiteral("data:text/html,<p>provider</p>"));
    m_front->main->slotSSOGotoUrl(page);
    TovraSsoWebEngineView *window = openView();
    QVERIFY2(window, qPrintable(dashboard->ssoError()));
    QPointer<QWebEngineView> view = window->view();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    QVERIFY(view->close());
    QVERIFY(!view->isVisible());
    QVERIFY(!dashboard->loginAnimation());
    QCOMPARE(dashboard->ssoError(), QString());

    dashboard->setLoginAnimation(true);
    const QUrl again(QStringLiteral("data:text/html,<p>again</p>"));
    m_front->main->slotSSOGotoUrl(again);
    QCOMPARE(openView(), window);
    QVERIFY(view->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(view->url(), again, kWaitMs);
    QVERIFY(dashboard->loginAnimation());
    // Closed by the sign-on itself: no word of the user giving up.
    m_front->main->slotSSOCloseUrl();
    QVERIFY(!view);
    QVERIFY(dashboard->loginAnimation());
    dashboard->setLoginAnimation(false);
}

void tst_SsoWebViewRoad::signOnThroughThePage()
{
    QObject *root = m_front->mainWindow;
    const int index = root->metaObject()->indexOfSignal("sigSSOReauthenticate(QString)");
    QVERIFY(index >= 0);
    QVERIFY(root->metaObject()->method(index).invoke(
        root, Qt::DirectConnection, Q_ARG(QString, kNetwork)));
    QVERIFY(m_front->main->dashboardData()->loginAnimation());

    QTRY_VERIFY_WITH_TIMEOUT(openView(), kWaitMs);
    QPointer<QWebEngineView> view = openView()->view();
    // The provider answered the page at once; its redirect reached the listener, which closed
    // the window.
    QTRY_VERIFY_WITH_TIMEOUT(!view, kWaitMs);
    QVERIFY(!m_front->main->ssoWebView());
    QTRY_COMPARE_WITH_TIMEOUT(m_controller.logins.size(), 1, kWaitMs);
    QCOMPARE(m_provider->codesExchanged(), 1);
    QCOMPARE(m_provider->tokenOwner(m_controller.logins.at(0).second), kUser);
    QCOMPARE(m_front->main->dashboardData()->ssoError(), QString());

    // It was the browser that asked for the page.
    bool fromBrowser = false;
    for (const auto &request : m_provider->requests())
        fromBrowser = fromBrowser
            || (request.path.contains("authorize")
                && request.header("User-Agent").contains("QtWebEngine"));
    QVERIFY(fromBrowser);
}

void tst_SsoWebViewRoad::networkRedirectSchemeReachesListener()
{
    // A network whose server names a redirect of a scheme nobody set up beforehand, as the program
    // has none (its work flow has no scheme of its own): the window hands that scheme to the
    // listener.
    const QString network = QStringLiteral("late-net");
    m_fixture.deployment->sso().addNetwork(network,
        { m_provider->issuer(), QStringLiteral("tovra-desktop"), QStringLiteral("web-secret"),
            QStringLiteral("tovralate://signin"), QString() });
    const int logins = m_controller.logins.size();
    const int exchanged = m_provider->codesExchanged();
    QObject *root = m_front->mainWindow;
    const int index = root->metaObject()->indexOfSignal("sigSSOReauthenticate(QString)");
    QVERIFY(root->metaObject()->method(index).invoke(
        root, Qt::DirectConnection, Q_ARG(QString, network)));
    QTRY_VERIFY_WITH_TIMEOUT(openView(), kWaitMs);
    QPointer<QWebEngineView> view = openView()->view();
    QTRY_VERIFY_WITH_TIMEOUT(!view, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_controller.logins.size(), logins + 1, kWaitMs);
    QCOMPARE(m_provider->codesExchanged(), exchanged + 1);
    QCOMPARE(m_front->main->oidcWorkFlow()->redirectUri(), QStringLiteral("tovralate://signin"));
    QCOMPARE(m_front->main->dashboardData()->ssoError(), QString());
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
    // Without a GPU the view's widget draws through Qt Quick's software renderer.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    tst_SsoWebViewRoad test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SsoWebViewRoad.moc"
