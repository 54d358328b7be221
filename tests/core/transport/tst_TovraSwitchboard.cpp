/*
 * Runs the switchboard channel against a WebSocket server held by the test itself and checks what
 * each side sees. Most tests follow one path: start the server, give it a logon greeting, log a
 * service in, push frames or close the socket, then read the service's signals and the commits and
 * checks recorded by the shared world. The service works on a thread of its own, so effects are
 * polled or waited for, and a fixed wait is used where nothing is expected to happen. The URL and
 * backoff rules are checked directly, with no connection.
 */
#include "SwitchboardTestSupport.h"
#include "core/runtime/PowerFlags.h"
#include "core/transport/TovraSwitchboardThread.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <limits>

using namespace SwitchboardTest;

// Qt Test runs the private slots by themselves. A slot ending in _data fills the table for the
// test of the same name, which then runs once for each row, with init() before every run.
class tst_TovraSwitchboard : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void socketUrl_data();
    void socketUrl();
    void backoffStaysWithinFibonacciSteps_data();
    void backoffStaysWithinFibonacciSteps();

    void serviceReportsItsLifeAndForwards();
    void loginSendsTheEightHeadersAndLogsIn();
    void connectionEndsWithItsStatus_data();
    void connectionEndsWithItsStatus();
    void tlsNeedsThePinnedLeaf_data();
    void tlsNeedsThePinnedLeaf();
    void lostConnectionFlushesAndRecovers();
    void secondLoginWhileLoggedInOnlyReplacesHeaders();
    void logoutWhileDisconnectedSendsNoState();
    void downloadsCarryTheLoginSyncReasons();
    void syncEndWithoutMessagesEndsTheSyncOnce();
    void kickReachesTheControllerAsText();
    void hostSleepLeavesDownloadsForTheNextLogin();
    void readTimeOutOfRangeIsAMalformedFrame_data();
    void readTimeOutOfRangeIsAMalformedFrame();
    void deviceSyncReportIsSentOnlyWhenSealed();
    void legacyNotificationsAreSpacedOut();

private:
    // A logged-in service against the server; false when it did not get there.
    bool logIn(TovraSwitchboardService &service, LoopbackWebSocketServer &server);

    // One world serves the whole run, so what a test changes in it stays until init() or the test
    // itself puts it back.
    World m_world;
};

// A failed check here keeps the tests from running at all, since none of them can work without the
// world's certificate and message recorder.
void tst_TovraSwitchboard::initTestCase()
{
    QVERIFY(m_world.setUp(QStringLiteral("tst_TovraSwitchboard")));
}

void tst_TovraSwitchboard::cleanupTestCase()
{
    m_world.tearDown();
}

// Puts back what single tests change: the legacy and sealing switches and the pinned certificate.
// The commits are drained because later tests compare exact counts and lists from zero. The
// recorded checks are not drained here, which is why the legacy test counts from a baseline.
void tst_TovraSwitchboard::init()
{
    m_world.legacy = false;
    m_world.sealing = true;
    TovraCertificatePins::setPins({ m_world.certificate.certificate });
    m_world.messages->takeCommits();
}

// The greeting is set before login() because the server has to answer the new connection with it.
// The result is false when login() refuses, when no state arrives within five seconds, or when the
// last state is not ServiceLoggedIn.
bool tst_TovraSwitchboard::logIn(TovraSwitchboardService &service, LoopbackWebSocketServer &server)
{
    server.setGreeting(logonFrame(true));
    // A spy records only from its construction, so it has to exist before the login starts.
    QSignalSpy state(&service, &TovraSwitchboardService::signalState);
    if (!service.login(server.url(), QStringLiteral("user-hash"), QStringLiteral("app-hash"),
            QStringLiteral("token"), QStringLiteral("net-1"), false))
        return false;
    return state.wait(5000) && state.last().at(0).value<TovraServiceState>() == ServiceLoggedIn;
}

// The rows fix the choice of scheme. An address with no scheme or with https becomes wss, whatever
// the case of its letters. Plain ws survives only for a loopback host, and http there becomes ws.
// Host, port and path pass through as they are.
void tst_TovraSwitchboard::socketUrl_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("url");
    QTest::newRow("https in capitals") << "HTTPS://sb.example.com/x"
                                       << "wss://sb.example.com/x";
    QTest::newRow("no scheme") << "sb.example.com:443"
                               << "wss://sb.example.com:443";
    QTest::newRow("wss kept") << "wss://sb.example.com"
                              << "wss://sb.example.com";
    QTest::newRow("ws on loopback kept") << "ws://127.0.0.1:22222"
                                         << "ws://127.0.0.1:22222";
    QTest::newRow("http on loopback") << "http://localhost:8080"
                                      << "ws://localhost:8080";
    QTest::newRow("http elsewhere is encrypted") << "http://sb.example.com"
                                                 << "wss://sb.example.com";
    // A private network address is not loopback, so it is encrypted too, and its port 80 stays.
    QTest::newRow("ws elsewhere is encrypted") << "ws://10.0.0.2:80"
                                               << "wss://10.0.0.2:80";
}

void tst_TovraSwitchboard::socketUrl()
{
    QFETCH(QString, address);
    QFETCH(QString, url);
    QCOMPARE(TovraSwitchboardThread::socketUrl(address), url);
}

// The longest delay is the base of 500 times a Fibonacci number that starts 1, 1, 2, 3. Retry 9
// has F = 55, which gives 27500, and retry 10 has F = 89, which gives 44500.
void tst_TovraSwitchboard::backoffStaysWithinFibonacciSteps_data()
{
    QTest::addColumn<int>("retry");
    QTest::addColumn<int>("longest");
    QTest::newRow("retry 0 uses F = 1") << 0 << 500;
    QTest::newRow("retry 1") << 1 << 500;
    QTest::newRow("retry 2") << 2 << 1000;
    QTest::newRow("retry 3") << 3 << 1500;
    QTest::newRow("retry 9") << 9 << 27500;
    QTest::newRow("retry 10") << 10 << 44500;
}

// The delay is a random whole number of per cents of the longest one, from 1 to 100. For retry 3
// that means a multiple of 15 between 15 and 1500, so a retry never follows with no delay.
void tst_TovraSwitchboard::backoffStaysWithinFibonacciSteps()
{
    QFETCH(int, retry);
    QFETCH(int, longest);
    const int step = longest / 100; // one per cent
    // Gathers the distinct delays. There are at most 100 possible values, so 400 draws should show
    // far more than 20 of them, while a fixed delay would leave just one.
    QSet<int> seen;
    for (int i = 0; i < 400; ++i) {
        const int delay = TovraSwitchboardThread::senderValidationBackoff(retry, 500);
        QVERIFY2(delay >= step && delay <= longest, qPrintable(QString::number(delay)));
        QCOMPARE(delay % step, 0);
        seen.insert(delay);
    }
    QVERIFY(seen.size() > 20); // drawn, not fixed
}

// Covers a service that never connects: its first states, the calls it accepts anyway, and its
// end. The second half checks the same calls through the component made by the program's factory.
void tst_TovraSwitchboard::serviceReportsItsLifeAndForwards()
{
    auto service = std::make_unique<TovraSwitchboardService>(fastTimings());
    QSignalSpy state(service.get(), &TovraSwitchboardService::signalState);
    QCOMPARE(service->serviceState(), ServiceStarted);
    QCOMPARE(service->connectionState(), SB_IDLE);
    QCOMPARE(service->apiVersion(), 2);
    // True means that the report was accepted, not that it was sent. With no login it is dropped,
    // as deviceSyncReportIsSentOnlyWhenSealed() shows.
    QVERIFY(service->reportDeviceSync(QStringLiteral("v"), 1, 2, QStringLiteral("UPDATE")));
    QVERIFY(service->logout());
    // logout() returns before the connection state has changed, so the state is polled.
    QTRY_COMPARE(service->connectionState(), SB_LOGGED_OUT);
    QCOMPARE(state.count(), 0); // a logout while never connected reports nothing
    service.reset(); // returns only once the thread has ended

    // The program's factory hands the runtime a switchboard it can log in.
    TovraProgramRuntimeHost factory;
    // The factory returns a plain pointer and the caller owns it, hence the unique_ptr. ready()
    // must be false here because nothing has logged in yet.
    std::unique_ptr<TovraSwitchboardApi> component(factory.createSwitchboardService());
    QVERIFY(component && component->switchboardService());
    QVERIFY(!component->ready());
    QVERIFY(component->logout());
}

// A login must give exactly one state signal, carrying the service state, the session status and a
// text that is empty on success. The credentials travel as headers of the WebSocket handshake, so
// the server's record of that request is what gets compared.
void tst_TovraSwitchboard::loginSendsTheEightHeadersAndLogsIn()
{
    LoopbackWebSocketServer server(m_world.certificate);
    QVERIFY(server.start());
    TovraSwitchboardService service(fastTimings());
    QSignalSpy state(&service, &TovraSwitchboardService::signalState);
    QVERIFY(logIn(service, server));
    QCOMPARE(state.count(), 1);
    QCOMPARE(state.at(0).at(1).value<SBSessionStatus>(), SB_STATUS_LOGGED_IN);
    QCOMPARE(state.at(0).at(2).toString(), QString());
    QCOMPARE(service.serviceState(), ServiceLoggedIn);
    QVERIFY(service.isLoggedIn());

    QCOMPARE(server.connections(), 1);
    const QNetworkRequest handshake = server.handshakes().first();
    // The first three and the network id are the values logIn() passes. The last message id is 0
    // because no message has come yet, and legacy-download is false because init() turned legacy
    // off.
    const QList<QPair<QByteArray, QByteArray>> expected = {
        { "tovra-user", "user-hash" },
        { "tovra-appid", "app-hash" },
        { "tovra-auth-token", "token" },
        { "tovra-platform", "Win" },
        { "tovra-network-id", "net-1" },
        { "tovra-api-version", "2" },
        { "tovra-last-msg-id", "0" },
        { "legacy-download", "false" },
    };
    for (const auto &header : expected)
        QCOMPARE(handshake.rawHeader(header.first), header.second);
}

// The flushes column holds the reasons recorded for the messages. A connection that never logged
// in flushes nothing, a lost one flushes with 6 and a user logout with 7.
void tst_TovraSwitchboard::connectionEndsWithItsStatus_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("flushes");
    QTest::newRow("login refused")
        << "refuse" << int(SB_STATUS_LOGIN_FAILED) << QString() << QList<int> {};
    // The server gets no greeting in this row, so the connection opens and the service's own login
    // timeout has to end it.
    QTest::newRow("no logon response")
        << "silent" << int(SB_STATUS_LOGIN_TIMEOUT) << QString() << QList<int> {};
    // The text expected here is the close reason the server sends, passed on unchanged.
    QTest::newRow("server closes") << "close" << int(SB_STATUS_CONNECTION_LOST)
                                   << QStringLiteral("going away") << QList<int> { 6 };
    QTest::newRow("user logout") << "logout" << int(SB_STATUS_USER_LOGOUT) << QString()
                                 << QList<int> { 7 };
}

// The two failing logins call login() directly, since logIn() counts success as its result. The
// other two start from a finished login. Each way must end in exactly one logged-out signal with
// its own status.
void tst_TovraSwitchboard::connectionEndsWithItsStatus()
{
    QFETCH(QString, how);
    QFETCH(int, status);
    QFETCH(QString, text);
    QFETCH(QList<int>, flushes);
    LoopbackWebSocketServer server(m_world.certificate);
    QVERIFY(server.start());
    TovraSwitchboardService service(fastTimings());
    QSignalSpy state(&service, &TovraSwitchboardService::signalState);
    if (how == QLatin1String("refuse") || how == QLatin1String("silent")) {
        if (how == QLatin1String("refuse"))
            server.setGreeting(logonFrame(false));
        QVERIFY(service.login(server.url(), QStringLiteral("u"), QStringLiteral("a"),
            QStringLiteral("t"), QStringLiteral("n"), false));
    } else {
        QVERIFY(logIn(service, server));
        // Drops the signal of the successful login, so that the count of one below stands for the
        // end of the connection alone.
        state.clear();
        if (how == QLatin1String("close"))
            server.closeAll(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("going away"));
        else
            QVERIFY(service.logout());
    }
    QVERIFY(state.wait(5000));
    QCOMPARE(state.count(), 1);
    QCOMPARE(state.at(0).at(0).value<TovraServiceState>(), ServiceLoggedOut);
    QCOMPARE(int(state.at(0).at(1).value<SBSessionStatus>()), status);
    QCOMPARE(state.at(0).at(2).toString(), text);
    QCOMPARE(service.serviceState(), ServiceLoggedOut);
    // Polled because the flush may be recorded after the state signal arrives. For the rows with
    // no flush the empty list matches at once.
    QTRY_COMPARE(m_world.messages->reasons(), flushes);
    // value(0) gives an empty pair while the server has recorded no close, so polling too early is
    // harmless where at(0) would fail. The server must see the reason the service closed with.
    if (how == QLatin1String("silent"))
        QTRY_COMPARE(server.closes().value(0).second, QStringLiteral("Login Timeout"));
}

void tst_TovraSwitchboard::tlsNeedsThePinnedLeaf_data()
{
    QTest::addColumn<bool>("pinOther");
    QTest::newRow("no pins: the self-signed server is refused") << false;
    QTest::newRow("another certificate pinned") << true;
}

// The server would accept the login, so the certificate is the one thing that can stop it. The
// failure is reported as a lost connection although none was ever made.
void tst_TovraSwitchboard::tlsNeedsThePinnedLeaf()
{
    QFETCH(bool, pinOther);
    const TestCertificate other = makeTestCertificate(QStringLiteral("localhost"));
    // Replaces the pin that init() set. init() sets it again before the next row, so nothing is
    // restored here.
    TovraCertificatePins::setPins(
        pinOther ? QList<QSslCertificate> { other.certificate } : QList<QSslCertificate> {});
    LoopbackWebSocketServer server(m_world.certificate);
    QVERIFY(server.start());
    server.setGreeting(logonFrame(true));
    TovraSwitchboardService service(fastTimings());
    QSignalSpy state(&service, &TovraSwitchboardService::signalState);
    QVERIFY(service.login(server.url(), QStringLiteral("u"), QStringLiteral("a"),
        QStringLiteral("t"), QStringLiteral("n"), false));
    QVERIFY(state.wait(5000));
    QCOMPARE(state.at(0).at(1).value<SBSessionStatus>(), SB_STATUS_CONNECTION_LOST);
    QVERIFY(!state.at(0).at(2).toString().isEmpty()); // the socket's error text
    QVERIFY(!service.isLoggedIn());
    QCOMPARE(server.connections(), 0); // the handshake never completed
}

// Recovery has a fixed order: the loss is reported, the messages are flushed with reason 6, the
// flush is acknowledged, and only then does the service connect again by itself.
void tst_TovraSwitchboard::lostConnectionFlushesAndRecovers()
{
    LoopbackWebSocketServer server(m_world.certificate);
    QVERIFY(server.start());
    TovraSwitchboardService service(fastTimings());
    QVERIFY(logIn(service, server));
    QSignalSpy state(&service, &TovraSwitchboardService::signalState);
    server.closeAll(QWebSocketProtocol::CloseCodeAbnormalDisconnection, QStringLiteral("drop"));
    QVERIFY(state.wait(5000));
    QCOMPARE(state.at(0).at(1).value<SBSessionStatus>(), SB_STATUS_CONNECTION_LOST);
    QTRY_COMPARE(m_world.messages->reasons(), QList<int> { 6 });

    // No recovery before the commit worker acknowledges the flush.
    QTest::qWait(300);
    QCOMPARE(server.connections(), 1);
    // The test emits the service's own signal in place of the commit worker. This is the event
    // that lets recovery go on.
    emit service.signalDownloadFlushComplete();
    QVERIFY(state.wait(5000));
    QCOMPARE(state.last().at(0).value<TovraServiceState>(), ServiceLoggedIn);
    QCOMPARE(server.connections(), 2);
    // The same credentials again.
    QCOMPARE(server.handshakes().last().rawHeader("tovra-auth-token"), QByteArray("token"));
}

// A login on a live channel returns true but opens no second connection and reports no state. It
// only stores the new credentials, which shows when the connection is next lost: the handshake
// then carries token-2.
void tst_TovraSwitchboard::secondLoginWhileLoggedInOnlyReplacesHeaders()
{
    LoopbackWebSocketServer server(m_world.certificate);
    QVERIFY(server.start());
    TovraSwitchboardService service(fastTimings());
    QVERIFY(logIn(service, server));
    QSignalSpy state(&service, &TovraSwitchboardService::signalState);
    QVERIFY(service.login(server.url(), QStringLiteral("user-hash"), QStringLiteral("app-hash"),
        QStringLiteral("token-2"), QStringLiteral("net-1"), true));
    // Time for an unwanted reconnect or state signal to show itself before the counts are checked.
    QTest::qWait(200);
    QCOMPARE(server.connections(), 1);
    QCOMPARE(state.count(), 0);

    // The next recovery uses the new token.
    server.closeAll(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("bye"));
    QVERIFY(state.wait(5000));
    emit service.signalDownloadFlushComplete();
    QTRY_COMPARE(server.connections(), 2);
    QCOMPARE(server.handshakes().last().rawHeader("tovra-auth-token"), QByteArray("token-2"));
}

// The loss has already reported the logged-out state, so the logout that follows must not report
// it again. It must also cancel the pending recovery.
void tst_TovraSwitchboard::logoutWhileDisconnectedSendsNoState()
{
    LoopbackWebSocketServer server(m_world.certificate);
    QVERIFY(server.start());
    TovraSwitchboardService service(fastTimings());
    QVERIFY(logIn(service, server));
    QSignalSpy state(&service, &TovraSwitchboardService::signalState);
    server.closeAll(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("bye"));
    QVERIFY(state.wait(5000));
    QVERIFY(service.logout());
    QTRY_COMPARE(service.connectionState(), SB_LOGGED_OUT);
    // A late acknowledgement does not bring the logged-out channel back.
    emit service.signalDownloadFlushComplete();
    QTest::qWait(300);
    // The one signal is that of the lost connection. The logout and the late acknowledgement added
    // none.
    QCOMPARE(state.count(), 1);
    QCOMPARE(server.connections(), 1);
}

// A message is taken only when its sequence number is above the last one taken. From 5, 5, 4, 6
// the sync keeps 5 and 6 and counts two duplicates. Messages within the login sync are committed
// with reason 2, the end of the sync with reason 3 and no message id, and later ones with reason
// 0.
void tst_TovraSwitchboard::downloadsCarryTheLoginSyncReasons()
{
    LoopbackWebSocketServer server(m_world.certificate);
    QVERIFY(server.start());
    TovraSwitchboardService service(fastTimings());
    QVERIFY(logIn(service, server));
    QSignalSpy syncStart(&service, &TovraSwitchboardService::signalDownloadAtLoginStart);
    server.sendToAll(downloadFrame(QStringLiteral("m5"), 5));
    server.sendToAll(downloadFrame(QStringLiteral("m5 again"), 5)); // duplicate MSN
    server.sendToAll(downloadFrame(QStringLiteral("m4"), 4)); // older
    server.sendToAll(downloadFrame(QStringLiteral("m6"), 6));
    server.sendToAll(syncEndFrame());
    server.sendToAll(downloadFrame(QStringLiteral("m7"), 7));
    QTRY_COMPARE(m_world.messages->commitCount(), 4);
    const QList<Commit> commits = m_world.messages->takeCommits();
    QCOMPARE(commits.at(0).msgId, QStringLiteral("m5"));
    QCOMPARE(commits.at(0).reason, 2);
    QCOMPARE(commits.at(1).msgId, QStringLiteral("m6"));
    QCOMPARE(commits.at(1).reason, 2);
    QCOMPARE(commits.at(1).seqNumber, 6);
    QCOMPARE(commits.at(2).msgId, QString());
    QCOMPARE(commits.at(2).reason, 3);
    QCOMPARE(commits.at(3).msgId, QStringLiteral("m7"));
    QCOMPARE(commits.at(3).reason, 0);
    QCOMPARE(service.duplicateCount(), 2);
    QTRY_COMPARE(syncStart.count(), 1);
    QCOMPARE(syncStart.at(0).at(0).toInt(), 4); // every frame of the sync, duplicates included
}

// Even an empty sync commits its end with reason 3, but it announces no download at login. The
// message after it already counts as an ordinary one, with reason 0.
void tst_TovraSwitchboard::syncEndWithoutMessagesEndsTheSyncOnce()
{
    LoopbackWebSocketServer server(m_world.certificate);
    QVERIFY(server.start());
    TovraSwitchboardService service(fastTimings());
    QVERIFY(logIn(service, server));
    QSignalSpy syncStart(&service, &TovraSwitchboardService::signalDownloadAtLoginStart);
    server.sendToAll(syncEndFrame());
    server.sendToAll(downloadFrame(QStringLiteral("m1"), 1));
    QTRY_COMPARE(m_world.messages->commitCount(), 2);
    const QList<Commit> commits = m_world.messages->takeCommits();
    QCOMPARE(commits.at(0).reason, 3);
    QCOMPARE(commits.at(1).reason, 0);
    QCOMPARE(syncStart.count(), 0);
}

// The kick reason travels as base64 text, "QUJD" for "ABC", and must arrive decoded, with the wire
// code mapped to the session error.
void tst_TovraSwitchboard::kickReachesTheControllerAsText()
{
    LoopbackWebSocketServer server(m_world.certificate);
    QVERIFY(server.start());
    TovraSwitchboardService service(fastTimings());
    QVERIFY(logIn(service, server));
    QSignalSpy kicked(&service, &TovraSwitchboardService::signalAdminUserSuspend);
    QSignalSpy alert(&service, &TovraSwitchboardService::signalPushNotification);
    SwitchboardMessage kick;
    kick.mutable_kick_user()->set_reason(QByteArray("ABC").toBase64().toStdString());
    kick.mutable_kick_user()->set_code(SwitchboardMessage::KickUser::PASSWORD_CHANGED);
    server.sendToAll(frame(kick));
    SwitchboardMessage notice;
    notice.mutable_alert()->set_text("maintenance at noon");
    server.sendToAll(frame(notice));
    // The alert was sent after the kick, so once it arrives the kick has been handled and its
    // signal can be counted without a wait of its own.
    QVERIFY(alert.wait(5000));
    QCOMPARE(kicked.count(), 1);
    QCOMPARE(kicked.at(0).at(0).value<SBSessionError>(), SB_ERROR_PASSWORD_CHANGED);
    QCOMPARE(kicked.at(0).at(1).toString(), QStringLiteral("ABC"));
    QCOMPARE(alert.at(0).at(0).toString(), QStringLiteral("maintenance at noon"));
}

// While the flag is set a download is neither committed nor counted as seen, yet the end of the
// sync still goes through with reason 3.
void tst_TovraSwitchboard::hostSleepLeavesDownloadsForTheNextLogin()
{
    LoopbackWebSocketServer server(m_world.certificate);
    QVERIFY(server.start());
    TovraSwitchboardService service(fastTimings());
    QVERIFY(logIn(service, server));
    systemSleeping = true;
    server.sendToAll(downloadFrame(QStringLiteral("while asleep"), 5));
    server.sendToAll(syncEndFrame()); // frames after it show the first was handled
    QTRY_COMPARE(m_world.messages->reasons(), QList<int> { 3 });
    // Cleared only once the end of the sync is recorded. Any earlier, the first download might be
    // handled awake and be committed.
    systemSleeping = false;
    // The sequence number did not move: the same message is taken when it comes again.
    server.sendToAll(downloadFrame(QStringLiteral("while asleep"), 5));
    QTRY_COMPARE(m_world.messages->commitCount(), 2);
    // Commit 0 is the end of the sync, so the message is at index 1. Had its first copy moved the
    // sequence number, this one would be a duplicate and the count below would be 1.
    QCOMPARE(m_world.messages->takeCommits().at(1).msgId, QStringLiteral("while asleep"));
    QCOMPARE(service.duplicateCount(), 0);
}

// The wire field has 64 bits but only values that fit in 32 signed bits are taken, both limits
// included.
void tst_TovraSwitchboard::readTimeOutOfRangeIsAMalformedFrame_data()
{
    QTest::addColumn<qint64>("readTime");
    QTest::addColumn<bool>("taken");
    QTest::newRow("largest 32-bit") << qint64(std::numeric_limits<qint32>::max()) << true;
    QTest::newRow("smallest 32-bit") << qint64(std::numeric_limits<qint32>::min()) << true;
    QTest::newRow("one past 32 bits") << qint64(std::numeric_limits<qint32>::max()) + 1 << false;
    // The value is 6094967296. Cut to its low 32 bits it would read as 1800000000, so this row
    // catches a range check made after the narrowing.
    QTest::newRow("wraps to a plausible time") << (qint64(1) << 32) + 1800000000 << false;
    QTest::newRow("below 32 bits") << qint64(std::numeric_limits<qint32>::min()) - 1 << false;
    QTest::newRow("largest 64-bit") << std::numeric_limits<qint64>::max() << false;
}

// The odd frame and the one sent last share sequence number 5, so the fate of the first decides
// that of the second. If the odd one is taken, the last is a duplicate; if it is refused, the last
// is taken. Both cases give two commits, so the ids and the duplicate count tell them apart.
void tst_TovraSwitchboard::readTimeOutOfRangeIsAMalformedFrame()
{
    QFETCH(qint64, readTime);
    QFETCH(bool, taken);
    LoopbackWebSocketServer server(m_world.certificate);
    QVERIFY(server.start());
    TovraSwitchboardService service(fastTimings());
    QVERIFY(logIn(service, server));
    SwitchboardMessage odd;
    // Decodes a normal download frame and changes just its read time, so nothing else in it can be
    // the cause of a refusal.
    QVERIFY(TovraWire::fromByteArray(downloadFrame(QStringLiteral("odd"), 5), &odd));
    odd.mutable_download_message()->set_read_timestamp(readTime);
    server.sendToAll(frame(odd));
    server.sendToAll(syncEndFrame()); // frames after it show the first was handled
    server.sendToAll(downloadFrame(QStringLiteral("after"), 5));
    QTRY_COMPARE(m_world.messages->commitCount(), 2);
    // Polled on its own because in the taken rows both commits are there before the last frame has
    // been counted as a duplicate.
    QTRY_COMPARE(service.duplicateCount(), taken ? 1 : 0);
    QStringList ids;
    for (const Commit &commit : m_world.messages->takeCommits())
        ids << commit.msgId;
    // A refused frame is no message: its sequence number is still free for the next one.
    QCOMPARE(ids, taken ? QStringList({ "odd", QString() }) : QStringList({ QString(), "after" }));
}

// Three reports are accepted and one reaches the server. The early one is dropped rather than kept
// for the login, and the unsealed one is not sent in the clear or tried again later.
void tst_TovraSwitchboard::deviceSyncReportIsSentOnlyWhenSealed()
{
    LoopbackWebSocketServer server(m_world.certificate);
    QVERIFY(server.start());
    TovraSwitchboardService service(fastTimings());
    QSignalSpy received(&server, &LoopbackWebSocketServer::frameReceived);
    // Not logged in: dropped.
    QVERIFY(service.reportDeviceSync(QStringLiteral("early"), 1, 2, QStringLiteral("UPDATE")));
    QVERIFY(logIn(service, server));
    m_world.sealing = false;
    // The baseline is read after the login so that earlier seal calls do not matter. Waiting for
    // one more call makes sure the failed attempt is over before sealing is turned on again.
    const int sealed = m_world.sealCalls.load();
    QVERIFY(service.reportDeviceSync(QStringLiteral("unsealed"), 1, 2, QStringLiteral("UPDATE")));
    QTRY_COMPARE(m_world.sealCalls.load(), sealed + 1);
    // The one that could not be sealed never went out; the next one does.
    m_world.sealing = true;
    // The time is given in microseconds and goes out split: 1700000123456789 becomes 1700000123
    // seconds and 456789 microseconds. The cast comes before the multiplication because the
    // product does not fit in 32 bits.
    QVERIFY(service.reportDeviceSync(QStringLiteral("vg-7"), 1700000000,
        qint64(1700000123) * 1000000 + 456789, QStringLiteral("CORRECTION")));
    QVERIFY(received.wait(5000));
    // A count of one shows that neither earlier report arrived, not even late.
    QCOMPARE(received.count(), 1);
    SwitchboardMessage report;
    QVERIFY(TovraWire::fromByteArray(received.at(0).at(0).toByteArray(), &report));
    QCOMPARE(report.device_sync().vgroup_size(), 1);
    const SwitchboardMessage::Vgroup &vgroup = report.device_sync().vgroup(0);
    QCOMPARE(QString::fromStdString(vgroup.vgroup_id()), QStringLiteral("vg-7"));
    QCOMPARE(vgroup.read_time(), quint64(1700000000));
    QCOMPARE(vgroup.secs(), quint64(1700000123));
    QCOMPARE(vgroup.micro_secs(), quint64(456789));
}

// In legacy mode messages are not pushed as frames; a notification only asks for a check. The mode
// is set before the login because the handshake header and the first check depend on it.
void tst_TovraSwitchboard::legacyNotificationsAreSpacedOut()
{
    m_world.legacy = true;
    LoopbackWebSocketServer server(m_world.certificate);
    QVERIFY(server.start());
    TovraSwitchboardService service(fastTimings());
    // The recorded checks run on from earlier tests, so the test counts from here.
    const int before = m_world.messages->checksSoFar().size();
    QVERIFY(logIn(service, server));
    // The login itself asks for the first check, with the login's reason.
    QTRY_COMPARE(m_world.messages->checksSoFar().size(), before + 1);
    QCOMPARE(m_world.messages->checksSoFar().last(), 1);
    QCOMPARE(server.handshakes().first().rawHeader("legacy-download"), QByteArray("true"));
    server.sendToAll(newMessageFrame());
    server.sendToAll(newMessageFrame());
    server.sendToAll(downloadFrame(QStringLiteral("ignored"), 9)); // no download frames in legacy
    // The two notifications within the spacing give one more check, after it, with reason 0.
    QTRY_COMPARE(m_world.messages->checksSoFar().size(), before + 2);
    // Long enough for a third check to show up if the second notification had asked for one of its
    // own.
    QTest::qWait(400);
    QCOMPARE(m_world.messages->checksSoFar().size(), before + 2);
    QCOMPARE(m_world.messages->checksSoFar().last(), 0);
    QVERIFY(m_world.messages->takeCommits().isEmpty());
}

// Makes a main() with a core application and no GUI, which gives the signals and waits their event
// loop. The moc file is included below because the Q_OBJECT class is defined in this source and
// not in a header.
QTEST_GUILESS_MAIN(tst_TovraSwitchboard)
#include "tst_TovraSwitchboard.moc"
