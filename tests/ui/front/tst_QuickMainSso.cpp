// The single sign-on commands of the front-end controller over stand-in windows, without a
// server: the screens' rows and the work flow's answers, the identity provider's page in one
// reused window (a recording stand-in: no browser engine starts here), errors on the dashboard,
// the wait for another device's keys and the refusals of a scanned code. Requests are recorded,
// never sent.

#include "FrontTestSupport.h"
#include "crypto/DeviceLinkCrypto.h"
#include "crypto/TovraBase32.h"
#include "signin/TovraAccountDeviceContexts.h"
#include "signin/TovraNewDeviceContext.h"
#include "signin/TovraRegistrationContext.h"
#include "ui/models/DashboardData.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

using FrontTest::calledArgs;
using FrontTest::clearCalls;
using FrontTest::Front;

namespace {

// boxes() joins each message box as title, bar, text, so the expected strings in the tests start
// with this title and then a bar.
const QString kTitle = QStringLiteral("ADD DEVICE ERROR");

// Records what the controller shows in the provider's window.
struct ViewLog
{
    // Counts every window constructed, so it tells a reused window (still 1) from a replaced one
    // (2).
    int made = 0;
    // Windows constructed and not yet destroyed. It falls back to 0 only when the controller
    // really deletes its window, not when it merely hides it.
    int alive = 0;
    // Pages in the order they were opened, across all windows of one test.
    QList<QUrl> opened;
};

// Writes to a log it does not own. The log has to outlive the view, because the destructor still
// counts down in it; cleanup() therefore drops the front, and its window with it, while m_views
// still exists.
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
    // The only way the tests can see that the controller let go of a window.
    ~RecordingWebView() override { --m_log->alive; }
    void open(const QUrl &url) override { m_log->opened.append(url); }

private:
    ViewLog *m_log;
};

// The work flow's sign-in with tokens, as the application controller receives it.
class RecordingSsoController : public TovraSSOController
{
public:
    // Keeps user name, access token and kind of login in one string with bars between. A local
    // login with neither name nor token thus reads "||login", and after a migration request
    // "||migration".
    void slotLoginStart(const QString &userName, const QString &, const QString &,
        const QString &accessToken, const QString &, bool migration) override
    {
        logins.append(userName + QLatin1Char('|') + accessToken + QLatin1Char('|')
            + (migration ? QStringLiteral("migration") : QStringLiteral("login")));
    }
    // The context is handed over with the call, so it is deleted here instead of leaking.
    void slotSSORegistrationDone(TovraRequestContext *context) override { delete context; }
    // Reports failure without touching the disk, so no test leaves a settings file behind.
    bool writeDeviceSettingsFile(const QByteArray &) override { return false; }

    // Lives as long as the test object, not the single test, so init() has to empty it before each
    // data row.
    QStringList logins;
};

} // namespace

// Each test and each data row gets its own front from init() and loses it in cleanup(). The tests
// drive the work flow's signals or the scene's signals and then read three recorders: the calls on
// the main window, the posted requests and the window log.
class tst_QuickMainSso : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void providerPageReusesOneWindow();
    void missingWindowOpensNothing();
    void missingBrowserModuleIsReported();
    void errorsReachDashboard_data();
    void errorsReachDashboard();
    void screenRows_data();
    void screenRows();
    void workFlowAnswersReachScene();
    void accountResetFromScreens();
    void rejectedCodesPostNothing_data();
    void rejectedCodesPostNothing();
    void waitForKeys();
    void waitEnds_data();
    void waitEnds();
    void deviceListNotFetchedSaysSo();

private:
    // The message boxes since the last clearCalls(), oldest first, each as "title|text".
    QStringList boxes() const;
    // The new-device state of the work flow, as provisioning of an existing user leaves it; the
    // device code the scene was given.
    QString provisionDevice();

    std::unique_ptr<Front> m_front;
    ViewLog m_views;
    // Guarded pointers, because an answered request is released during the test. Its entry then
    // turns null but keeps its place, so at(1) is still the second request.
    QList<QPointer<TovraRequestContext>> m_posted;
    // Set to false, it makes the poster refuse requests, as when there is no task service to take
    // them.
    bool m_postAccepted = true;
    RecordingSsoController m_controller;
};

void tst_QuickMainSso::initTestCase()
{
    // Moves the standard paths to Qt's test locations. It has to come before the first front is
    // built, so that nothing resolves to the user's real settings or data folders.
    QStandardPaths::setTestModeEnabled(true);
}

void tst_QuickMainSso::init()
{
    m_front = std::make_unique<Front>();
    QVERIFY(m_front->ready());
    // Resets the log in place, so its address stays good for the views. The previous front is
    // already gone by now; a window destroyed after this reset would take the alive count to -1.
    m_views = ViewLog();
    m_posted.clear();
    m_postAccepted = true;
    m_controller.logins.clear();
    // The factory replaces the real browser window. It passes on the callback for a close by the
    // user, which the base class needs.
    m_front->main->setSsoWebViewFactory(
        [this](const tovraQuickMain::SsoWebView::ClosedByUser &closed)
            -> tovraQuickMain::SsoWebView * { return new RecordingWebView(&m_views, closed); });
    // The return value tells the controller whether the request was taken. A refused context is
    // not recorded, so cleanup() does not delete it.
    m_front->main->setSsoRequestPoster([this](TovraRequestContext *context) {
        if (!m_postAccepted)
            return false;
        m_posted.append(context);
        return true;
    });
    // Sends the work flow's logins to the recorder instead of the application's own controller.
    m_front->main->oidcWorkFlow()->setController(&m_controller);
    // Starts from a known state: an animation found running later was started by the command under
    // test.
    m_front->main->dashboardData()->setLoginAnimation(false);
}

void tst_QuickMainSso::cleanup()
{
    // Runs the deletions still queued with deleteLater(). Requests already released become null in
    // m_posted, and deleting null below does nothing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Nothing answered the recorded requests: they are the test's to delete.
    for (const QPointer<TovraRequestContext> &context : qAsConst(m_posted))
        delete context.data();
    m_posted.clear();
    m_front.reset();
    // A second pass for objects that the front's own destruction queued for deletion, so that they
    // do not linger into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The window receives the text as first argument and the title as second; they are swapped here so
// the title leads. value() yields an empty string for a missing argument, so a malformed call
// shows up as a failed comparison and not as an assertion.
QStringList tst_QuickMainSso::boxes() const
{
    QStringList out;
    for (const QVariantList &args :
        calledArgs(m_front->mainWindow, QStringLiteral("showMessageBox")))
        out.append(args.value(1).toString() + QLatin1Char('|') + args.value(0).toString());
    return out;
}

QString tst_QuickMainSso::provisionDevice()
{
    tovraOIDCWorkFlow *flow = m_front->main->oidcWorkFlow();
    // These values come back in later checks: user "alice" and transaction 7 in the wait and the
    // account reset, and the server address in the socket URL of the wait.
    emit flow->provisionedNewDevice(
        7, QStringLiteral("alice"), QStringLiteral("https://127.0.0.1:9"), QByteArray("recovery"));
    // The last call counts, since an earlier code may still be in the record. An empty result
    // means that the scene was given no code.
    const QList<QVariantList> shown
        = calledArgs(m_front->mainWindow, QStringLiteral("addNewDevice"));
    return shown.isEmpty() ? QString() : shown.last().value(0).toString();
}

void tst_QuickMainSso::providerPageReusesOneWindow()
{
    tovraOIDCWorkFlow *flow = m_front->main->oidcWorkFlow();
    const QUrl first(QStringLiteral("https://idp.example/authorize?state=1"));
    const QUrl second(QStringLiteral("https://idp.example/authorize?state=2"));

    // Closing with no page open does nothing.
    emit flow->closeUrl();
    // Closing must not create a window just to close it, so the factory has not been asked.
    QCOMPARE(m_views.made, 0);
    QVERIFY(!m_front->main->ssoWebView());

    emit flow->openUrl(first);
    emit flow->openUrl(second);
    // The second page went into the window made for the first: one construction, two opened
    // addresses.
    QCOMPARE(m_views.made, 1);
    QCOMPARE(m_views.alive, 1);
    QCOMPARE(m_views.opened, (QList<QUrl> { first, second }));
    QVERIFY(m_front->main->ssoWebView());

    emit flow->closeUrl();
    // The window is gone as soon as the signal returns; no event loop runs between the two lines,
    // so its destruction is not deferred.
    QCOMPARE(m_views.alive, 0);
    QVERIFY(!m_front->main->ssoWebView());
    m_front->main->slotSSOCloseUrl();
    // A second close, this time by calling the slot directly, finds no window and makes none.
    QCOMPARE(m_views.made, 1);

    // The next sign-on gets a fresh window; the controller's end closes it.
    m_front->main->slotSSOGotoUrl(first);
    QCOMPARE(m_views.made, 2);
    QCOMPARE(m_views.alive, 1);
    // Destroying the front has to take the open window along, or it would stay on screen with no
    // controller behind it.
    m_front.reset();
    QCOMPARE(m_views.alive, 0);
    // Leaves a front in place for cleanup(), but without the factory, poster and controller that
    // init() sets.
    m_front = std::make_unique<Front>();
}

void tst_QuickMainSso::missingWindowOpensNothing()
{
    // Counts the calls of the factory that yields no window. It has to stay at 1, since the second
    // page goes to the working factory set further down.
    int asked = 0;
    m_front->main->setSsoWebViewFactory(
        [&asked](const tovraQuickMain::SsoWebView::ClosedByUser &) -> tovraQuickMain::SsoWebView * {
            ++asked;
            return nullptr;
        });
    m_front->main->slotSSOGotoUrl(QUrl(QStringLiteral("https://idp.example/a")));
    QVERIFY(!m_front->main->ssoWebView());
    // After a failed open there is nothing to close, and the slot has to cope with that.
    m_front->main->slotSSOCloseUrl();
    // No window was kept: the next page asks again.
    m_front->main->setSsoWebViewFactory(
        [this](const tovraQuickMain::SsoWebView::ClosedByUser &closed)
            -> tovraQuickMain::SsoWebView * { return new RecordingWebView(&m_views, closed); });
    m_front->main->slotSSOGotoUrl(QUrl(QStringLiteral("https://idp.example/b")));
    QCOMPARE(asked, 1);
    QCOMPARE(m_views.opened, QList<QUrl> { QUrl(QStringLiteral("https://idp.example/b")) });
}

void tst_QuickMainSso::missingBrowserModuleIsReported()
{
    // No window maker given and no browser module beside this test: the sign-on says why on the
    // dashboard and opens nothing, and the next page asks again.
    m_front->main->setSsoWebViewFactory({});
    // Turned on first, so that the check below proves that the failure itself stops the animation.
    m_front->main->dashboardData()->setLoginAnimation(true);
    m_front->main->slotSSOGotoUrl(QUrl(QStringLiteral("https://idp.example/a")));
    QVERIFY(!m_front->main->ssoWebView());
    QVERIFY(!m_front->main->dashboardData()->loginAnimation());
    const QString error = m_front->main->dashboardData()->ssoError();
    QVERIFY2(error.startsWith(QStringLiteral("OIDC ERROR: The embedded browser is not available.")),
        qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("tovralumo-browser")), qPrintable(error));

    m_front->main->setSsoWebViewFactory(
        [this](const tovraQuickMain::SsoWebView::ClosedByUser &closed)
            -> tovraQuickMain::SsoWebView * { return new RecordingWebView(&m_views, closed); });
    m_front->main->slotSSOGotoUrl(QUrl(QStringLiteral("https://idp.example/b")));
    // The earlier failure is not remembered: once a factory is there, the next page gets its
    // window.
    QCOMPARE(m_views.made, 1);
}

void tst_QuickMainSso::errorsReachDashboard_data()
{
    QTest::addColumn<bool>("animating");
    // The error text already on the dashboard before the new one arrives.
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("error");
    QTest::newRow("animation on") << true << QString() << QStringLiteral("OIDC ERROR: failed");
    QTest::newRow("animation already off") << false << QString() << QStringLiteral("late failure");
    // The same text again still tells the screen: it shows the box anew.
    QTest::newRow("same text again") << false << QStringLiteral("again") << QStringLiteral("again");
    // An empty text still counts as an error: it replaces the older text, stops the animation and
    // is signalled.
    QTest::newRow("empty text") << true << QStringLiteral("older") << QString();
}

void tst_QuickMainSso::errorsReachDashboard()
{
    QFETCH(bool, animating);
    QFETCH(QString, previous);
    QFETCH(QString, error);
    DashboardData *dashboard = m_front->main->dashboardData();
    dashboard->setLoginAnimation(animating);
    dashboard->setSsoError(previous);
    // Both spies are created after the starting state is set, so the changes made by the setup are
    // not counted.
    QSignalSpy animation(dashboard, &DashboardData::loginAnimationChanged);
    QSignalSpy errors(dashboard, &DashboardData::ssoErrorChanged);

    emit m_front->main->oidcWorkFlow()->error(error);
    QCOMPARE(dashboard->loginAnimation(), false);
    // The two signals follow different rules. The animation signal comes only on a real change, so
    // 1 when it was running and 0 when it was off. The error signal comes once in either case,
    // even when the text stays the same.
    QCOMPARE(animation.size(), animating ? 1 : 0);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(dashboard->ssoError(), error);
}

void tst_QuickMainSso::screenRows_data()
{
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("migration"); // the sign-in asked for a move to single sign-on
    QTest::addColumn<int>("posted"); // requests of the run
    QTest::addColumn<bool>("animating"); // afterwards
    QTest::addColumn<QString>("ssoError");
    QTest::addColumn<QString>("network"); // the controller's sign-on network afterwards
    QTest::addColumn<QStringList>("logins");

    // What the dashboard shows when a command needs a network and has none. Such a command is
    // refused before a request is posted, and the animation is off afterwards.
    const QString noNetwork = QStringLiteral(
        "OIDC ERROR: Get OIDC info request failed. Error = Network-ID not specified");
    // The argument of the signal becomes the controller's network, and one request goes out with
    // the animation running.
    QTest::newRow("provision") << QByteArray("sigSSOProvision(QString)")
                               << QStringLiteral("acme-net") << false << 1 << true << QString()
                               << QStringLiteral("acme-net") << QStringList();
    QTest::newRow("reauthenticate")
        << QByteArray("sigSSOReauthenticate(QString)") << QStringLiteral("acme-net") << false << 1
        << true << QString() << QStringLiteral("acme-net") << QStringList();
    QTest::newRow("provision without network")
        << QByteArray("sigSSOProvision(QString)") << QString() << false << 0 << false << noNetwork
        << QString() << QStringList();
    // The migration runs in the network of the sign-in that asked for it, whatever the screen
    // passes.
    QTest::newRow("migrate") << QByteArray("sigSSOMigrate(QString)") << QStringLiteral("old-pw")
                             << true << 1 << true << QString() << QStringLiteral("moved-net")
                             << QStringList();
    QTest::newRow("migrate without a sign-in asking")
        << QByteArray("sigSSOMigrate(QString)") << QStringLiteral("old-pw") << false << 0 << false
        << noNetwork << QString() << QStringList();
    // A local login posts nothing here; it goes to the controller, with empty name and token,
    // hence the two leading bars.
    QTest::newRow("local login") << QByteArray("sigSSOLocalLogin()") << QString() << false << 0
                                 << true << QString() << QString()
                                 << QStringList { QStringLiteral("||login") };
    // The migration data decide only the last field of the login. The network stays empty although
    // the data name "moved-net", unlike in the "migrate" row.
    QTest::newRow("local login after migration")
        << QByteArray("sigSSOLocalLogin()") << QString() << true << 0 << true << QString()
        << QString() << QStringList { QStringLiteral("||migration") };
    // Nothing pending: nothing to continue, nothing shown.
    QTest::newRow("continue new user")
        << QByteArray("sigSSOContinueRegisterNewUser()") << QString() << false << 0 << false
        << QString() << QString() << QStringList();
    QTest::newRow("continue new device")
        << QByteArray("sigSSOContinueRegisterNewDevice(QString)") << QStringLiteral("KEY") << false
        << 0 << false << QString() << QString() << QStringList();
    QTest::newRow("request device info")
        << QByteArray("sigSSORequestDeviceInfo()") << QString() << false << 0 << false << QString()
        << QString() << QStringList();
}

void tst_QuickMainSso::screenRows()
{
    QFETCH(QByteArray, signal);
    QFETCH(QString, argument);
    QFETCH(bool, migration);
    QFETCH(int, posted);
    QFETCH(bool, animating);
    QFETCH(QString, ssoError);
    QFETCH(QString, network);
    QFETCH(QStringList, logins);
    // Puts the work flow in the state of a sign-in that asked for migration. The password matches
    // the argument of the "migrate" row, but the network differs from anything the screen passes,
    // so the check shows where it came from.
    if (migration)
        m_front->main->oidcWorkFlow()->setMigrationData(QStringLiteral("dana"),
            QStringLiteral("old-pw"), QStringLiteral("moved-net"), QByteArray(), QByteArray(),
            false);

    QObject *root = m_front->mainWindow;
    // The lookup needs the full signature with its parameter types and gives -1 when the scene
    // declares no such signal.
    const int index = root->metaObject()->indexOfSignal(signal.constData());
    QVERIFY2(index >= 0, signal.constData());
    const QMetaMethod method = root->metaObject()->method(index);
    // Invoking a signal's method emits it. With a direct connection the handlers have finished
    // when invoke() returns, so the checks below need no waiting. Signals without parameters are
    // invoked without the row's argument.
    const bool sent = method.parameterCount() == 0
        ? method.invoke(root, Qt::DirectConnection)
        : method.invoke(root, Qt::DirectConnection, Q_ARG(QString, argument));
    QVERIFY(sent);

    QCOMPARE(m_posted.size(), posted);
    QCOMPARE(m_front->main->dashboardData()->loginAnimation(), animating);
    QCOMPARE(m_front->main->dashboardData()->ssoError(), ssoError);
    QCOMPARE(m_front->main->ssoNetworkId(), network);
    QCOMPARE(m_controller.logins, logins);
}

void tst_QuickMainSso::workFlowAnswersReachScene()
{
    tovraOIDCWorkFlow *flow = m_front->main->oidcWorkFlow();
    // The three arguments have to reach the scene's function unchanged and in this order.
    emit flow->saveRecoveryKey(QStringLiteral("ABCDEFGH"), QStringLiteral("ABCD EFGH "), true);
    emit flow->addNewDevice(QStringLiteral("0123"));
    QCOMPARE(calledArgs(m_front->mainWindow, QStringLiteral("saveRecoveryKey")),
        (QList<QVariantList> {
            { QStringLiteral("ABCDEFGH"), QStringLiteral("ABCD EFGH "), true } }));
    // Comparing the whole list also proves that there was only one call.
    QCOMPARE(calledArgs(m_front->mainWindow, QStringLiteral("addNewDevice")),
        (QList<QVariantList> { { QStringLiteral("0123") } }));

    // Another main scene is wired anew; the work flow still answers once, in the new scene.
    QQuickWindow *other = FrontTest::stubWindow(m_front->main->engine(), "StubMain.qml");
    QVERIFY(other);
    // Attaching a second scene must move the connections. If they were merely added again, the
    // code below would arrive twice and the list would hold two entries.
    m_front->main->attachScenes(other, nullptr);
    emit flow->addNewDevice(QStringLiteral("4567"));
    QCOMPARE(calledArgs(other, QStringLiteral("addNewDevice")),
        (QList<QVariantList> { { QStringLiteral("4567") } }));
}

void tst_QuickMainSso::accountResetFromScreens()
{
    // The reset works on the account the last provisioning named.
    provisionDevice();
    // Forgets the code shown by the provisioning, so only calls made by the reset are looked at.
    clearCalls(m_front->mainWindow);
    QObject *root = m_front->mainWindow;
    const QMetaMethod reset = root->metaObject()->method(
        root->metaObject()->indexOfSignal("sigSSOResetAccount(QString)"));
    // If the scene lacked the signal, the lookup above would give an invalid method and invoke()
    // would return false, so this check covers both.
    QVERIFY(reset.invoke(root, Qt::DirectConnection, Q_ARG(QString, QStringLiteral("acme-net"))));
    QVERIFY(m_front->main->dashboardData()->loginAnimation());
    const QList<QVariantList> keys = calledArgs(root, QStringLiteral("saveRecoveryKey"));
    QCOMPARE(keys.size(), 1);
    const QString base32Key = keys.at(0).value(0).toString();
    QVERIFY(!base32Key.isEmpty());
    // The second argument is the same key, only laid out for reading, so both have to come from
    // one value.
    QCOMPARE(keys.at(0).value(1).toString(), tovraOIDCWorkFlow::displayKeyText(base32Key));
    QCOMPARE(keys.at(0).value(2).toBool(), false);
    // Nothing leaves before the user confirms the key is saved.
    QCOMPARE(m_posted.size(), 0);

    const QMetaMethod confirm = root->metaObject()->method(
        root->metaObject()->indexOfSignal("sigSSOContinueRegisterNewUser()"));
    QVERIFY(confirm.invoke(root, Qt::DirectConnection));
    QCOMPARE(m_posted.size(), 1);
    // The cast gives null for any other kind of request, so this also checks that a reset is sent
    // and not a plain registration.
    auto *request = qobject_cast<TovraResetAccountContext *>(m_posted.at(0).data());
    QVERIFY(request);
    QVERIFY(request->registration);
    QCOMPARE(request->registration->userName, QStringLiteral("alice"));
    // The transaction was given as the number 7 and travels as text in the registration data.
    QCOMPARE(request->registration->transactionId, QStringLiteral("7"));
    // A second confirmation has nothing left to send.
    QVERIFY(confirm.invoke(root, Qt::DirectConnection));
    QCOMPARE(m_posted.size(), 1);
}

void tst_QuickMainSso::rejectedCodesPostNothing_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("error");
    // A code with a zero in it (nearly every code has one).
    QString deviceCode;
    // Makes fresh codes until one contains a zero, at most 20 times. The look-alike row below
    // needs that zero: without it, the replacement would change nothing and the check that the two
    // texts differ would fail.
    for (int i = 0; i < 20 && !deviceCode.contains(QLatin1Char('0')); ++i)
        deviceCode
            = QString::fromLatin1(DeviceLinkCrypto(QStringLiteral("alice")).exportTransferData());
    // An empty code would quietly turn the rows built from it into copies of the "empty" row.
    QVERIFY(!deviceCode.isEmpty());
    const QString invalid = QStringLiteral("Invalid QR code.");
    QTest::newRow("empty") << QString() << invalid;
    QTest::newRow("not base32") << QStringLiteral("HELLO-WORLD!") << invalid;
    // The decoder would read these letters as zeros: a different key, not the scanned one.
    QTest::newRow("lower case") << deviceCode.toLower() << invalid;
    // The remaining characters are still valid ones, so the refusal cannot come from the alphabet
    // alone.
    QTest::newRow("device code cut short") << deviceCode.left(40) << invalid;
    // The code is not trimmed: even one extra blank makes it a different text.
    QTest::newRow("trailing blank") << deviceCode + QLatin1Char(' ') << invalid;
    // The decoder reads the letter O as the digit zero, so this text would decode to the very key
    // of the code: still not what a device shows, and refused as such.
    QString lookalike = deviceCode;
    lookalike.replace(QLatin1Char('0'), QLatin1Char('O'));
    QVERIFY(lookalike != deviceCode);
    // Shows that decoding alone cannot tell the two texts apart, so the refusal in this row has to
    // rest on the text itself.
    QCOMPARE(base32Decode(lookalike.toLatin1()), base32Decode(deviceCode.toLatin1()));
    QTest::newRow("letter O for zero") << lookalike << invalid;
    // A well-formed code, but this device has no signed-in account to hand over.
    QTest::newRow("nobody signed in")
        << deviceCode << QStringLiteral("No root keys found for device.");
}

void tst_QuickMainSso::rejectedCodesPostNothing()
{
    QFETCH(QString, code);
    QFETCH(QString, error);
    m_front->main->slotSSOPushDeviceInfo(code);
    QCOMPARE(m_posted.size(), 0);
    // Each refusal gives exactly one box: the same sentence, with the row's reason at its end.
    QCOMPARE(boxes(),
        QStringList { kTitle
            + QStringLiteral("|Your new device was not added to your Tovra account. Please try "
                             "again. Error = ")
            + error });
}

void tst_QuickMainSso::waitForKeys()
{
    const QString code = provisionDevice();
    QVERIFY(!code.isEmpty());
    m_front->main->slotSSORequestDeviceInfo();
    QCOMPARE(m_posted.size(), 1);
    auto *wait = qobject_cast<TovraRequestNewDeviceContext *>(m_posted.at(0).data());
    QVERIFY(wait);
    QCOMPARE(wait->userName, QStringLiteral("alice"));
    QCOMPARE(wait->transactionId, qint64(7));
    // The number of retries a new wait starts with.
    QCOMPARE(wait->retriesRemaining, 4);
    // The wait has to hold the link whose code is on the screen. With another one, the answer to
    // the scanned code would not fit.
    QCOMPARE(wait->deviceLink, m_front->main->oidcWorkFlow()->currentDeviceLink());
    QCOMPARE(wait->socketUrl,
        TovraSocketRequestContext::socketUrlFor(QStringLiteral("https://127.0.0.1:9")));
    // The version goes out with a leading "v": 1.2.3 would be sent as "v1.2.3".
    QCOMPARE(
        wait->clientVersion, QByteArray("v") + QCoreApplication::applicationVersion().toUtf8());

    // A task service that does not take it: the box, and a fresh code to try again with.
    m_postAccepted = false;
    // Drops the first code from the record, so the count below covers only the code shown after
    // the refusal.
    clearCalls(m_front->mainWindow);
    m_front->main->slotSSORequestDeviceInfo();
    // Still the first request alone: the poster turned the second one down before recording it.
    QCOMPARE(m_posted.size(), 1);
    QCOMPARE(boxes(),
        QStringList { kTitle
            + QStringLiteral("|Unable to retrieve device information. Please try again. Error = "
                             "Task Service not available.") });
    const QList<QVariantList> codes
        = calledArgs(m_front->mainWindow, QStringLiteral("addNewDevice"));
    QCOMPARE(codes.size(), 1);
    // The old code is not offered again after a failure; the user has to scan the new one.
    QVERIFY(codes.at(0).value(0).toString() != code);
}

void tst_QuickMainSso::waitEnds_data()
{
    // The test writes the status straight into the request: -1 in the rows that carry an error
    // text, 1 in the row whose answer then fails to decode.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("errorText");
    QTest::addColumn<bool>("codeReplaced"); // a newer code was shown while waiting
    QTest::addColumn<QString>("box"); // empty: none
    QTest::addColumn<bool>("waitReplaced"); // the page asked again while waiting
    QTest::newRow("socket failure")
        << -1 << QStringLiteral("Network error, could not connect to server.") << false
        << QStringLiteral("Unable to retrieve device information. Please try again. Error = "
                          "Network error, could not connect to server.")
        << false;
    // The test fills in only status and error text and gives no keys, so this answer gets past the
    // status check and fails when it is decoded.
    QTest::newRow("keys that do not decode")
        << 1 << QString() << false
        << QStringLiteral("Unable to decode device information. Please try again. Error = Invalid "
                          "cipher data.")
        << false;
    // An answer to a code no longer on the screen concerns nobody: no box, and no further code.
    QTest::newRow("answer for a replaced code")
        << -1 << QStringLiteral("late") << true << QString() << false;
    // Only the first of the two waits fails here. Its end must stay silent, because the second has
    // taken over.
    QTest::newRow("failure of a replaced wait")
        << -1 << QStringLiteral("Network error, could not connect to server.") << false << QString()
        << true;
}

void tst_QuickMainSso::waitEnds()
{
    QFETCH(int, status);
    QFETCH(QString, errorText);
    QFETCH(bool, codeReplaced);
    QFETCH(QString, box);
    QFETCH(bool, waitReplaced);
    const QString code = provisionDevice();
    m_front->main->slotSSORequestDeviceInfo();
    QCOMPARE(m_posted.size(), 1);
    // Guarded, because the controller releases the request after its answer. The check further
    // down runs the event loop until the pointer turns null.
    QPointer<TovraRequestNewDeviceContext> wait
        = qobject_cast<TovraRequestNewDeviceContext *>(m_posted.at(0).data());
    QVERIFY(wait);
    if (waitReplaced) {
        m_front->main->slotSSORequestDeviceInfo();
        QCOMPARE(m_posted.size(), 2);
    }
    // Makes a new link while the wait still holds the old one, so the two no longer match when the
    // answer comes.
    if (codeReplaced)
        m_front->main->oidcWorkFlow()->prepareDeviceLink(false);
    // From here on, the record holds only what the answer causes, not the codes shown while
    // setting up.
    clearCalls(m_front->mainWindow);

    // Plays the part of the network: the result is written into the request, and its completion
    // signal is then emitted by hand.
    wait->status = status;
    wait->errorText = errorText;
    emit wait->signalRequestCompleted(wait.data());
    QTRY_VERIFY(!wait); // released once answered
    // Rows with no expected box must not replace the code on the screen either, since the user may
    // be scanning it.
    if (box.isEmpty()) {
        QCOMPARE(boxes(), QStringList());
        QCOMPARE(calledArgs(m_front->mainWindow, QStringLiteral("addNewDevice")).size(), 0);
        // The row with a replaced code ends here; only the row with a second wait has something
        // left to answer.
        if (!waitReplaced)
            return;
        // The wait that took over still reports its own end.
        QPointer<TovraRequestNewDeviceContext> latest
            = qobject_cast<TovraRequestNewDeviceContext *>(m_posted.at(1).data());
        QVERIFY(latest);
        latest->status = status;
        latest->errorText = errorText;
        emit latest->signalRequestCompleted(latest.data());
        QTRY_VERIFY(!latest);
        // The same failure that was ignored for the first wait now gives one box and one new code.
        QCOMPARE(boxes().size(), 1);
        QCOMPARE(calledArgs(m_front->mainWindow, QStringLiteral("addNewDevice")).size(), 1);
        return;
    }
    QCOMPARE(boxes(), QStringList { kTitle + QLatin1Char('|') + box });
    // The new device shows a fresh code at once.
    const QList<QVariantList> codes
        = calledArgs(m_front->mainWindow, QStringLiteral("addNewDevice"));
    QCOMPARE(codes.size(), 1);
    const QString fresh = codes.at(0).value(0).toString();
    QVERIFY(!fresh.isEmpty());
    QVERIFY(fresh != code);
    // The code on the screen has to belong to the link the work flow holds now. Otherwise the next
    // wait would listen with a key that nobody scanned.
    QCOMPARE(fresh,
        QString::fromLatin1(
            m_front->main->oidcWorkFlow()->currentDeviceLink()->exportTransferData()));
}

// No task service takes the device-list request: the device manager hears that the list was
// not fetched, and why, instead of nothing at all.
void tst_QuickMainSso::deviceListNotFetchedSaysSo()
{
    DashboardData *dashboard = m_front->main->dashboardData();
    // The signal is named as text and looked up at run time. If it is missing, the spy is invalid
    // and the next line says so, where a member pointer would stop the build.
    QSignalSpy fetched(dashboard, SIGNAL(deviceListFetched(bool, QString)));
    QVERIFY2(fetched.isValid(), "the dashboard has no signal for the end of a device-list fetch");
    QSignalSpy added(dashboard, &DashboardData::deviceAdded);
    QObject *root = m_front->mainWindow;
    QVERIFY(QMetaObject::invokeMethod(root, "sigDeviceRefresh", Qt::DirectConnection));
    // Waits, because the refusal may reach the dashboard only after the event loop has run.
    QTRY_COMPARE(fetched.count(), 1);
    QCOMPARE(fetched.at(0).at(0).toBool(), false);
    QCOMPARE(fetched.at(0).at(1).toString(), QStringLiteral("Task Service not available."));
    // A failed fetch must not look like a list: no device is reported along with the error.
    QCOMPARE(added.count(), 0);
}

// The test class is declared in this source file, so its generated meta-object code has to be
// included after it, or the slots would not link.
QTEST_MAIN(tst_QuickMainSso)
#include "tst_QuickMainSso.moc"
