// The single sign-on commands from the stand-in screens to the loopback identity provider and
// deployment: a company account made from the screens and signed in again with new tokens, a
// server's refusal on the dashboard, and a second device of an account linked by its QR code (the
// wait for the keys and the signed-in device's answer both cross the deployment). The provider's
// page is played by a plain network client: no browser engine starts here.

#include "ApiTestSupport.h"
#include "FrontTestSupport.h"
#include "core/api/TovraCertificatePins.h"
#include "crypto/DeviceLinkCrypto.h"
#include "signin/TovraAccountDeviceContexts.h"
#include "signin/TovraDeviceSettingsFile.h"
#include "signin/TovraNewDeviceContext.h"
#include "signin/TovraRegistrationContext.h"
#include "support/TimeScale.h"
#include "support/deployment/TovraLoopbackOidcProvider.h"
#include "support/world/World.h"
#include "ui/models/DashboardData.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>
#include <QtTest>

using FrontTest::calledArgs;
using FrontTest::clearCalls;
using FrontTest::Front;

namespace {

const QString kNetwork = QStringLiteral("acme-net");
const QString kUser = QStringLiteral("erin@acme-works.com");
const QString kRedirect = QStringLiteral("tovrasso://oidc");
const int kWaitMs = tovratest::scaledMs(60000);

struct ViewLog
{
    int made = 0;
    int alive = 0;
    QList<QUrl> opened;
};

class RecordingWebView : public tovraQuickMain::SsoWebView
{
public:
    RecordingWebView(ViewLog *log, const ClosedByUser &closedByUser)
        : tovraQuickMain::SsoWebView(closedByUser)
        , m_log(log)
    {
        ++m_log->made;
        ++m_log->alive;
    }
    ~RecordingWebView() override { --m_log->alive; }
    void open(const QUrl &url) override { m_log->opened.append(url); }
    // The user closes the window with the page still unanswered.
    void userCloses() { closedByUser(); }

private:
    ViewLog *m_log;
};

// The application controller's part of the sign-on road: registrations finished (the device
// settings written, the user remembered) and sign-ins with tokens recorded.
class SsoController : public TovraSSOController
{
public:
    struct Login
    {
        QString userName;
        QString accessToken;
    };

    void slotLoginStart(const QString &userName, const QString &, const QString &,
        const QString &accessToken, const QString &, bool) override
    {
        logins.append({ userName, accessToken });
    }
    void slotSSORegistrationDone(TovraRequestContext *context) override
    {
        ++registrations;
        registrationOk = context->succeeded();
        registrationError = context->errorString();
        TovraRegistrationContext *made = nullptr;
        if (auto *create = qobject_cast<TovraCreateAccountContext *>(context))
            made = create->registration;
        else if (auto *add = qobject_cast<TovraAddDeviceContext *>(context))
            made = add->registration;
        if (registrationOk && made)
            TovraSettings().setLastSuccessfulUser(made->userName);
        context->deleteLater();
    }
    bool writeDeviceSettingsFile(const QByteArray &bytes) override
    {
        return TovraDeviceSettingsFile::write(bytes);
    }

    QList<Login> logins;
    int registrations = 0;
    bool registrationOk = false;
    QString registrationError;
};

} // namespace

class tst_QuickMainSsoRoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void companyAccountFromScreens();
    void refusalReachesDashboard();
    void signInAgainAfterClosingThePage();
    void secondDeviceLinksByCode();

private:
    // A task service without a signed-in session, as before any sign-in.
    void startService();
    void stopService();
    void wipeDevice();
    void emitRoot(const char *signal, const QString &argument = QString());
    // The provider's page as a browser meets it: its answer to the authorization URL, and that
    // redirect handed to the work flow's listener as the browser's scheme handler hands it.
    QUrl providerRedirect(const QUrl &authorization);
    bool deliver(const QUrl &redirect);
    QStringList boxes() const;

    tovratest::World m_fixture;
    std::unique_ptr<tovratest::TovraLoopbackOidcProvider> m_provider;
    std::unique_ptr<Front> m_front;
    SsoController m_controller;
    ViewLog m_views;
    QNetworkAccessManager m_browser;
    // Device registrations held back by the test instead of posted.
    bool m_holdRegistrations = false;
    QPointer<TovraAddDeviceContext> m_heldRegistration;
    // Key pushes held back by the test, to be answered by it.
    bool m_holdPushes = false;
    QPointer<TovraPushNewDeviceContext> m_heldPush;
    QList<QPointer<TovraRequestContext>> m_posted;
};

void tst_QuickMainSsoRoad::initTestCase()
{
    QVERIFY(m_fixture.setUpSignedIn({}));
    m_provider = std::make_unique<tovratest::TovraLoopbackOidcProvider>(m_fixture.certificate);
    QVERIFY(m_provider->start());
    m_provider->setClient(QStringLiteral("tovra-desktop"), QStringLiteral("client-secret-9"));
    m_fixture.deployment->sso().addNetwork(kNetwork,
        { m_provider->issuer(), QStringLiteral("tovra-desktop"), QStringLiteral("client-secret-9"),
            kRedirect, QString() });
    tovratest::TovraLoopbackOidcProvider *provider = m_provider.get();
    m_fixture.deployment->sso().setTokenOwner(
        [provider](const QString &network, const QString &token) {
            return network == kNetwork ? provider->tokenOwner(token) : QString();
        });
    m_browser.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    connect(&m_browser, &QNetworkAccessManager::sslErrors, this,
        [](QNetworkReply *reply, const QList<QSslError> &errors) {
            QString refusal;
            TovraCertificatePins::ignoreTolerableErrors(reply, errors, &refusal);
        });
    TovraSettings().setLastSuccessfulUser(QString());
}

void tst_QuickMainSsoRoad::cleanupTestCase()
{
    m_front.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void tst_QuickMainSsoRoad::init()
{
    // One front end: its work flow's listener stays from the first run on, as in the program.
    if (!m_front) {
        m_front = std::make_unique<Front>();
        QVERIFY(m_front->ready());
        m_front->main->setSsoWebViewFactory(
            [this](const tovraQuickMain::SsoWebView::ClosedByUser &closed)
                -> tovraQuickMain::SsoWebView * { return new RecordingWebView(&m_views, closed); });
        m_front->main->setSsoRequestPoster([this](TovraRequestContext *context) {
            if (auto *add = qobject_cast<TovraAddDeviceContext *>(context);
                add && m_holdRegistrations) {
                m_heldRegistration = add;
                return true;
            }
            if (auto *push = qobject_cast<TovraPushNewDeviceContext *>(context);
                push && m_holdPushes) {
                m_heldPush = push;
                return true;
            }
            m_posted.append(context);
            return m_fixture.service && m_fixture.service->postRequest(context, false, 0);
        });
        m_front->main->oidcWorkFlow()->setController(&m_controller);
    }
    clearCalls(m_front->mainWindow);
    m_front->main->dashboardData()->setLoginAnimation(false);
    m_front->main->dashboardData()->setSsoError(QString());
}

void tst_QuickMainSsoRoad::cleanup()
{
    if (m_fixture.service)
        flushWorker(*m_fixture.service);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void tst_QuickMainSsoRoad::startService()
{
    TovraTestHosts::shared().api.setOnline(true);
    setDefaultBaseUrls(
        m_fixture.deployment->apiBaseUrl(), m_fixture.deployment->directoryBaseUrl());
    m_fixture.environment = std::make_unique<EnvironmentMgr>();
    m_fixture.environment->setPinnedCertificates({ m_fixture.certificate.certificate });
    m_fixture.service = std::make_unique<TovraTaskService>();
    m_fixture.service->login();
    QTRY_COMPARE_WITH_TIMEOUT(
        m_fixture.service->serviceState(), ServiceLoggedIn, tovratest::scaledMs(15000));
    // The environment in force decides the server keys: set them after it was made.
    setServerKeys(
        { QString::fromLatin1(m_fixture.deployment->signIns().registrationPublicKeyPem()) });
}

void tst_QuickMainSsoRoad::stopService()
{
    flushWorker(*m_fixture.service);
    TovraCore::TovraSession::closeSession(true);
    m_fixture.session = nullptr;
    m_fixture.service.reset();
    m_fixture.environment.reset();
    TovraDBAdapter::closeDatabase();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void tst_QuickMainSsoRoad::wipeDevice()
{
    for (const QString &name : { TovraSchema::databaseFileName, QStringLiteral("skc.tvr"),
             QStringLiteral("skd.tvr"), QStringLiteral("ds.tvr") })
        QFile::remove(runtimeDataFilePath(name));
}

void tst_QuickMainSsoRoad::emitRoot(const char *signal, const QString &argument)
{
    QObject *root = m_front->mainWindow;
    const int index = root->metaObject()->indexOfSignal(signal);
    QVERIFY2(index >= 0, signal);
    const QMetaMethod method = root->metaObject()->method(index);
    const bool sent = method.parameterCount() == 0
        ? method.invoke(root, Qt::DirectConnection)
        : method.invoke(root, Qt::DirectConnection, Q_ARG(QString, argument));
    QVERIFY(sent);
}

QUrl tst_QuickMainSsoRoad::providerRedirect(const QUrl &authorization)
{
    QNetworkReply *reply = m_browser.get(QNetworkRequest(authorization));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    const bool answered = finished.wait(kWaitMs);
    const QUrl location = reply->header(QNetworkRequest::LocationHeader).toUrl();
    reply->deleteLater();
    return answered ? location : QUrl();
}

bool tst_QuickMainSsoRoad::deliver(const QUrl &redirect)
{
    const QUrl local = tovraUrlSchemeHandler::localRedirect(
        redirect, m_front->main->oidcWorkFlow()->localCallbackUrl());
    if (!local.isValid() || local.isEmpty())
        return false;
    QNetworkReply *reply = m_browser.get(QNetworkRequest(local));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    const bool answered = finished.wait(kWaitMs);
    reply->deleteLater();
    return answered;
}

QStringList tst_QuickMainSsoRoad::boxes() const
{
    QStringList out;
    for (const QVariantList &args :
        calledArgs(m_front->mainWindow, QStringLiteral("showMessageBox")))
        out.append(args.value(1).toString() + QLatin1Char('|') + args.value(0).toString());
    return out;
}

void tst_QuickMainSsoRoad::companyAccountFromScreens()
{
    startService();
    wipeDevice();
    m_provider->signInAs(kUser);
    DashboardData *dashboard = m_front->main->dashboardData();

    emitRoot("sigSSOProvision(QString)", kNetwork);
    QVERIFY(dashboard->loginAnimation());
    QTRY_COMPARE_WITH_TIMEOUT(m_views.opened.size(), 1, kWaitMs);
    QCOMPARE(m_views.alive, 1);
    const QUrl authorization = m_views.opened.at(0);
    QVERIFY2(authorization.toString().startsWith(m_provider->issuer()),
        qPrintable(authorization.toString()));
    const QUrl redirect = providerRedirect(authorization);
    QVERIFY2(redirect.toString().startsWith(kRedirect), qPrintable(redirect.toString()));
    QVERIFY(deliver(redirect));
    // The listener heard the provider: the page closes.
    QTRY_COMPARE_WITH_TIMEOUT(m_views.alive, 0, kWaitMs);
    QVERIFY(!m_front->main->ssoWebView());

    // Provisioned as a new user: the scene shows the recovery key to write down.
    QTRY_COMPARE_WITH_TIMEOUT(
        calledArgs(m_front->mainWindow, QStringLiteral("saveRecoveryKey")).size(), 1, kWaitMs);
    const QVariantList key = calledArgs(m_front->mainWindow, QStringLiteral("saveRecoveryKey"))[0];
    const QString base32Key = key.value(0).toString();
    QVERIFY(!base32Key.isEmpty());
    QCOMPARE(key.value(1).toString(), tovraOIDCWorkFlow::displayKeyText(base32Key));
    QCOMPARE(key.value(2).toBool(), false);
    QCOMPARE(m_fixture.deployment->provisioning().devices(kUser).size(), 0);

    emitRoot("sigSSOContinueRegisterNewUser()");
    QTRY_COMPARE_WITH_TIMEOUT(m_controller.registrations, 1, kWaitMs);
    QVERIFY2(m_controller.registrationOk, qPrintable(m_controller.registrationError));
    QCOMPARE(m_fixture.deployment->provisioning().devices(kUser).size(), 1);
    QCOMPARE(dashboard->ssoError(), QString());

    // Signed in again from the screens: a new page, new tokens handed to the sign-in.
    dashboard->setLoginAnimation(false);
    emitRoot("sigSSOReauthenticate(QString)", kNetwork);
    QVERIFY(dashboard->loginAnimation());
    QTRY_COMPARE_WITH_TIMEOUT(m_views.opened.size(), 2, kWaitMs);
    QCOMPARE(m_views.made, 2);
    const QUrl again = providerRedirect(m_views.opened.at(1));
    QVERIFY(deliver(again));
    QTRY_COMPARE_WITH_TIMEOUT(m_controller.logins.size(), 1, kWaitMs);
    QCOMPARE(m_controller.logins[0].userName, kUser);
    QCOMPARE(m_provider->tokenOwner(m_controller.logins[0].accessToken), kUser);
    QCOMPARE(m_front->main->ssoNetworkId(), kNetwork);
    QCOMPARE(m_views.alive, 0);
    QCOMPARE(boxes(), QStringList());
    stopService();
}

void tst_QuickMainSsoRoad::refusalReachesDashboard()
{
    startService();
    DashboardData *dashboard = m_front->main->dashboardData();
    QSignalSpy errors(dashboard, &DashboardData::ssoErrorChanged);
    const int pages = m_views.made;
    // A network the server does not know: refused before any page opens.
    emitRoot("sigSSOProvision(QString)", QStringLiteral("nobody-net"));
    QVERIFY(dashboard->loginAnimation());
    QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, kWaitMs);
    QVERIFY2(dashboard->ssoError().startsWith(
                 QStringLiteral("OIDC ERROR: Get OIDC info request failed. Error = ")),
        qPrintable(dashboard->ssoError()));
    QVERIFY(dashboard->ssoError().size()
        > QStringLiteral("OIDC ERROR: Get OIDC info request failed. Error = ").size());
    QVERIFY(!dashboard->loginAnimation());
    QCOMPARE(m_views.made, pages);
    stopService();
}

void tst_QuickMainSsoRoad::signInAgainAfterClosingThePage()
{
    // The user closes the provider's page without signing in there (a wrong account, a change of
    // mind) and presses the sign-in button again.
    startService();
    m_provider->signInAs(kUser);
    DashboardData *dashboard = m_front->main->dashboardData();
    const int opened = m_views.opened.size();
    const int made = m_views.made;
    const int logins = m_controller.logins.size();
    const int exchanged = m_provider->codesExchanged();
    const auto listenerStatus = [this](const QUrl &redirect) {
        const QUrl local = tovraUrlSchemeHandler::localRedirect(
            redirect, m_front->main->oidcWorkFlow()->localCallbackUrl());
        QNetworkReply *reply = m_browser.get(QNetworkRequest(local));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        const bool done = reply->isFinished() || finished.wait(kWaitMs);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        return done ? status : -1;
    };

    emitRoot("sigSSOReauthenticate(QString)", kNetwork);
    QVERIFY(dashboard->loginAnimation());
    QTRY_COMPARE_WITH_TIMEOUT(m_views.opened.size(), opened + 1, kWaitMs);
    auto *view = static_cast<RecordingWebView *>(m_front->main->ssoWebView());
    QVERIFY(view);
    // What the page would have sent on, had the user not closed it.
    const QUrl abandoned = providerRedirect(m_views.opened.last());
    QVERIFY2(abandoned.toString().startsWith(kRedirect), qPrintable(abandoned.toString()));
    view->userCloses();
    // The screens get their sign-in button back; the user's own choice is no error.
    QVERIFY(!dashboard->loginAnimation());
    QCOMPARE(dashboard->ssoError(), QString());
    // A late answer of the closed page ends nothing.
    QCOMPARE(listenerStatus(abandoned), 404);

    emitRoot("sigSSOReauthenticate(QString)", kNetwork);
    QVERIFY(dashboard->loginAnimation());
    QTRY_COMPARE_WITH_TIMEOUT(m_views.opened.size(), opened + 2, kWaitMs);
    QCOMPARE(m_views.made, made + 1); // the same window, shown again
    const QUrl answer = providerRedirect(m_views.opened.last());
    QCOMPARE(listenerStatus(abandoned), 404);
    QCOMPARE(listenerStatus(answer), 200);
    QTRY_COMPARE_WITH_TIMEOUT(m_controller.logins.size(), logins + 1, kWaitMs);
    QCOMPARE(m_provider->tokenOwner(m_controller.logins.last().accessToken), kUser);
    QCOMPARE(m_provider->codesExchanged(), exchanged + 1);
    QCOMPARE(m_views.alive, 0);
    QCOMPARE(dashboard->ssoError(), QString());
    QCOMPARE(boxes(), QStringList());
    stopService();
}

void tst_QuickMainSsoRoad::secondDeviceLinksByCode()
{
    // Alice's signed-in device, whose account the new device joins.
    QFile settings(runtimeDataFilePath(QStringLiteral("ds.tvr")));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(m_fixture.alice.deviceSettings);
    settings.close();
    QVERIFY(m_fixture.open());
    m_fixture.session->account()->rootKeys = m_fixture.alice.rootKeys;
    // The new device has no settings of its own (the session read Alice's when it opened).
    QVERIFY(QFile::remove(runtimeDataFilePath(QStringLiteral("ds.tvr"))));
    const int devicesBefore
        = m_fixture.deployment->provisioning().devices(QStringLiteral("alice")).size();
    m_holdRegistrations = true;

    // The new device, provisioned as Alice's further device: the scene shows its code.
    const qint64 transaction
        = m_fixture.deployment->provisioning().issueTransaction(QStringLiteral("alice"));
    tovraOIDCWorkFlow *flow = m_front->main->oidcWorkFlow();
    emit flow->provisionedNewDevice(quint64(transaction), QStringLiteral("alice"),
        m_fixture.deployment->socketBaseUrl(), QByteArray());
    const QList<QVariantList> shown
        = calledArgs(m_front->mainWindow, QStringLiteral("addNewDevice"));
    QCOMPARE(shown.size(), 1);
    const QString code = shown[0].value(0).toString();
    QVERIFY(!code.isEmpty());

    const int waitsBefore = m_posted.size();
    emitRoot("sigSSORequestDeviceInfo()");
    QCOMPARE(m_posted.size(), waitsBefore + 1);
    QPointer<TovraRequestNewDeviceContext> wait
        = qobject_cast<TovraRequestNewDeviceContext *>(m_posted.last().data());
    QVERIFY(wait);
    QCOMPARE(wait->transactionId, transaction);
    QTRY_VERIFY_WITH_TIMEOUT(wait && wait->socketState == TovraSocketRequestContext::Connected,
        tovratest::scaledMs(15000));
    // Back and the same code shown again: a second wait, while the server keeps answering the
    // first socket. The keys it brings are for the code on screen and are taken all the same.
    m_fixture.deployment->setNewDeviceAnswersOldest(true);
    const auto answerLatest
        = qScopeGuard([this] { m_fixture.deployment->setNewDeviceAnswersOldest(false); });
    emitRoot("sigSSORequestDeviceInfo()");
    QCOMPARE(m_posted.size(), waitsBefore + 2);
    QPointer<TovraRequestNewDeviceContext> laterWait
        = qobject_cast<TovraRequestNewDeviceContext *>(m_posted.last().data());
    QVERIFY(laterWait);
    QTRY_VERIFY_WITH_TIMEOUT(
        laterWait && laterWait->socketState == TovraSocketRequestContext::Connected,
        tovratest::scaledMs(15000));

    auto pushes = [this] {
        int n = 0;
        for (const auto &request : m_fixture.deployment->requests())
            n += request.path.endsWith("/pushNewDevice.php") ? 1 : 0;
        return n;
    };
    // A code the link object cannot read, and one with a letter O where the code has a zero
    // (which the decoder would read as the code's own key): the text, and nothing leaves.
    QString lookalike = code;
    lookalike.replace(QLatin1Char('0'), QLatin1Char('O'));
    QStringList rejectedCodes { code.left(60) };
    if (lookalike != code) // nearly every code has a zero
        rejectedCodes << lookalike;
    for (const QString &rejected : qAsConst(rejectedCodes)) {
        emitRoot("sigSSOPushDeviceInfo(QString)", rejected);
        QCOMPARE(boxes(),
            QStringList { QStringLiteral("ADD DEVICE ERROR|Your new device was not added to your "
                                         "Tovra account. Please try again. Error = Invalid QR "
                                         "code.") });
        clearCalls(m_front->mainWindow);
    }
    QCOMPARE(pushes(), 0);

    // The signed-in device scans the code and answers through the server.
    emitRoot("sigSSOPushDeviceInfo(QString)", code);
    QTRY_COMPARE_WITH_TIMEOUT(pushes(), 1, kWaitMs);
    // The new device received the keys and registers with them: the account's own signing key.
    QTRY_VERIFY_WITH_TIMEOUT(m_heldRegistration, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!wait, kWaitMs); // the wait was released
    QCOMPARE(boxes(), QStringList());
    QVERIFY(m_heldRegistration->registration);
    QCOMPARE(m_heldRegistration->registration->signingPublicKey(),
        m_fixture.deployment->accounts().userSigningKey(QStringLiteral("alice")));
    QCOMPARE(m_heldRegistration->registration->userName, QStringLiteral("alice"));

    // A push the server turns down: its text in the box. A pushed answer carries the new
    // device's own public key and the sealed keys, never the plain ones.
    m_holdPushes = true;
    DeviceLinkCrypto another(QStringLiteral("alice"));
    emitRoot("sigSSOPushDeviceInfo(QString)", QString::fromLatin1(another.exportTransferData()));
    QVERIFY(m_heldPush);
    QVERIFY(!m_heldPush->devicePayload.isEmpty());
    QVERIFY(!m_heldPush->devicePayload.contains(m_fixture.alice.rootKeys));
    m_heldPush->status = 1;
    m_heldPush->apiStatus = 9;
    m_heldPush->errorText = QStringLiteral("Request refused.");
    emit m_heldPush->signalRequestCompleted(m_heldPush.data());
    QTRY_VERIFY_WITH_TIMEOUT(!m_heldPush, kWaitMs); // released once answered
    QCOMPARE(boxes(),
        QStringList { QStringLiteral("ADD DEVICE ERROR|Your new device was not added to your Tovra "
                                     "account. Please try again. Error = Request refused.") });
    m_holdPushes = false;

    // Elsewhere, the new device's registration reaches the server.
    m_holdRegistrations = false;
    TovraAddDeviceContext *add = m_heldRegistration.data();
    stopService();
    wipeDevice();
    startService();
    const int registrations = m_controller.registrations;
    QVERIFY(m_fixture.service->postRequest(add, false, 0));
    QTRY_COMPARE_WITH_TIMEOUT(m_controller.registrations, registrations + 1, kWaitMs);
    QVERIFY2(m_controller.registrationOk, qPrintable(m_controller.registrationError));
    QCOMPARE(m_fixture.deployment->provisioning().devices(QStringLiteral("alice")).size(),
        devicesBefore + 1);
    stopService();
}

QTEST_MAIN(tst_QuickMainSsoRoad)
#include "tst_QuickMainSsoRoad.moc"
