/*
 * Runs a socket request context against a loopback WebSocket server and checks how it connects,
 * retries, completes and closes. init() gives each test a new environment that pins the
 * certificate of m_pinned and a new server that presents it; cleanup() removes both. A test either
 * calls slotOpenSession() itself or posts the context through a task service, then lets the event
 * loop run until the completion counter or the socket state changes. The counters and public
 * fields of TestSocketContext (opens, completions, frames, status, errorText) are what the checks
 * read, so one context is used for one request.
 */
#include "ApiTestSupport.h"
#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraCertificatePins.h"
#include "core/api/TovraOnlineCheck.h"
#include "support/EventLoopWait.h"
#include "support/LoopbackWebSocketServer.h"
#include "support/TovraTestHosts.h"

#include <QSignalSpy>
#include <QSslConfiguration>
#include <QWebSocket>
#include <QtTest>

#include <memory>

class tst_TovraSocketRequestContext : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void socketUrlFromServerUrl_data();
    void socketUrlFromServerUrl();
    void stateNames();
    void answerCompletesOnceWithHeadersOnOwnThread();
    void refusedServerIsRetriedThenFails();
    void unpinnedServerIsClosedWithPolicyViolation();
    void lostSessionNeverRetries();
    void keepAlivePingsAndClosesAfterSilence();
    void openWhileConnectingDoesNothing();

private:
    bool waitForCompletion(TestSocketContext *context, int count = 1);

    TestCertificate m_pinned;
    // Valid like m_pinned but left out of the pin set, so a server that presents it must be
    // refused.
    TestCertificate m_trusted;
    std::unique_ptr<EnvironmentMgr> m_env;
    std::unique_ptr<LoopbackWebSocketServer> m_server;
};

void tst_TovraSocketRequestContext::initTestCase()
{
    m_pinned = makeTestCertificate();
    m_trusted = makeTestCertificate();
    QVERIFY(m_pinned.isValid());
    QVERIFY(m_trusted.isValid());
}

void tst_TovraSocketRequestContext::init()
{
    // The host object is shared, so the online answer is set again for each test and its hook is
    // cleared in cleanup().
    TovraTestHosts::shared().api.setOnline(true);
    m_env = std::make_unique<EnvironmentMgr>();
    // Pins have to be in place before a context connects, because the peer is checked as soon as
    // the connection is up.
    m_env->setPinnedCertificates({ m_pinned.certificate });
    m_server = std::make_unique<LoopbackWebSocketServer>(m_pinned);
    QVERIFY(m_server->start());
}

void tst_TovraSocketRequestContext::cleanup()
{
    // The server goes first, then the environment is reset while it still exists, and only then
    // destroyed.
    m_server.reset();
    m_env->reset();
    m_env.reset();
    TovraTestHosts::shared().api.on_networkIsOnline = nullptr;
}

bool tst_TovraSocketRequestContext::waitForCompletion(TestSocketContext *context, int count)
{
    // Passes on "at least count", so a surplus completion does not fail here. Tests that need
    // exactly one compare completions again after more events have run.
    return tovratest::waitUntil([&] { return context->completions >= count; }, 15000);
}

void tst_TovraSocketRequestContext::socketUrlFromServerUrl_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("socket");
    QTest::newRow("https in capitals") << "HTTPS://Host.example/117/src"
                                       << "wss://Host.example/117/src";
    QTest::newRow("http") << "http://h:8080/x"
                          << "ws://h:8080/x";
    // An address without a scheme gets the encrypted one, not ws.
    QTest::newRow("no scheme") << "h.example/x"
                               << "wss://h.example/x";
    QTest::newRow("ws kept") << "ws://h/x"
                             << "ws://h/x";
    // An address that already has a socket scheme is returned untouched, so even its capitals
    // stay.
    QTest::newRow("wss kept") << "WSS://h/x"
                              << "WSS://h/x";
}

void tst_TovraSocketRequestContext::socketUrlFromServerUrl()
{
    QFETCH(QString, server);
    QFETCH(QString, socket);
    QCOMPARE(TovraSocketRequestContext::socketUrlFor(server), socket);
    TestSocketContext context(server);
    QCOMPARE(context.handshakeRequest.url().toString(), QUrl(socket).toString());
    QVERIFY(context.isSocketRequest);
    QVERIFY(!context.skipPinning);
}

void tst_TovraSocketRequestContext::stateNames()
{
    // The position in the list is the state number: 1 is Connecting, 6 is Session Error. The
    // closing entry asks for 7, a number beyond the named states, which has to fall back to the
    // same text as 0.
    const QStringList expected { "Unknown", "Connecting", "Connected", "Disconnected",
        "Session Opened", "Session Closed", "Session Error", "Unknown" };
    for (int state = 0; state < expected.size(); ++state)
        QCOMPARE(TovraSocketRequestContext::socketStateName(state), expected.at(state));
}

void tst_TovraSocketRequestContext::answerCompletesOnceWithHeadersOnOwnThread()
{
    // The test sends no frame of its own, so this greeting is the frame that completes the
    // request.
    m_server->setGreeting("hand-over");
    TovraTaskService service;
    TestSocketContext context(m_server->url());
    QSignalSpy done(&context, &TestSocketContext::signalRequestCompleted);
    // The context lives on the stack, so it is posted with false and the service must not delete
    // it. No login comes first: the socket request is expected to complete without one.
    service.postRequest(&context, false, 0);
    QVERIFY(waitForCompletion(&context));
    QCOMPARE(context.frames, QList<QByteArray> { "hand-over" });
    QCOMPARE(context.status, 1);
    QCOMPARE(context.socketState, int(TovraSocketRequestContext::SessionClosed));
    QVERIFY(context.webSocket());
    // A QWebSocket may only be used from the thread it lives in, so it has to belong to the
    // context's thread even though the request was posted through the service.
    QCOMPARE(context.webSocket()->thread(), context.thread());
    QCOMPARE(m_server->connections(), 1);
    // The identifying headers are part of the handshake request, so the server has them before any
    // frame is exchanged.
    const QNetworkRequest handshake = m_server->handshakes().first();
    QCOMPARE(handshake.rawHeader("tovra-platform-version"), QByteArrayLiteral("Win"));
    QCOMPARE(handshake.rawHeader("tovra-client-version"), QByteArrayLiteral("4.3.9"));
    QCOMPARE(handshake.rawHeader("tovra-transaction-id"), QByteArrayLiteral("tx-1"));

    // The server hanging up afterwards does not complete the request a second time.
    QSignalSpy disconnected(context.webSocket(), &QWebSocket::disconnected);
    m_server->closeAll(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("bye"));
    QVERIFY(disconnected.wait());
    // Delivers what the disconnect may still have queued, so that a second completion would be
    // counted before the comparison.
    QCoreApplication::processEvents();
    QCOMPARE(context.completions, 1);
    QCOMPARE(done.count(), 1);
}

void tst_TovraSocketRequestContext::refusedServerIsRetriedThenFails()
{
    // Read while the server still listens, so the address names a real port that then has no
    // listener.
    const QString url = m_server->url();
    m_server->stop(); // nothing listens any more: every attempt is refused
    TestSocketContext context(url);
    // The number covers all attempts, the first included: 4 gives four opens, not one plus four
    // retries.
    context.retriesRemaining = 4;
    // Kept short so that the 100 ms wait further down is five times the delay between attempts.
    context.retryDelayMs = 20;
    context.slotOpenSession();
    QVERIFY(waitForCompletion(&context));
    QCOMPARE(context.opens, 4);
    QCOMPARE(context.status, -1);
    QCOMPARE(context.errorText, QStringLiteral("Network error, could not connect to server."));
    QCOMPARE(context.socketState, int(TovraSocketRequestContext::Disconnected));
    QTest::qWait(100); // a fifth attempt would have started by now
    QCOMPARE(context.opens, 4);
    QCOMPARE(context.completions, 1);
}

void tst_TovraSocketRequestContext::unpinnedServerIsClosedWithPolicyViolation()
{
    // The peer gets past TLS (the test waives its certificate errors as a lenient TLS layer
    // would) but is not pinned: the check on connect still refuses it.
    LoopbackWebSocketServer other(m_trusted);
    QVERIFY(other.start());
    TestSocketContext context(other.url());
    // Attempts are left over on purpose of the check below: a single open then proves the refusal
    // ended the request, not an empty counter.
    context.retriesRemaining = 3;
    QSignalSpy closed(&other, &LoopbackWebSocketServer::clientClosed);
    context.slotOpenSession();
    // The socket exists once slotOpenSession() returns, and the TLS handshake needs the event
    // loop, so the handler is attached before certificate errors can be reported.
    QWebSocket *socket = context.webSocket();
    connect(socket, &QWebSocket::sslErrors, socket, [socket] { socket->ignoreSslErrors(); });
    QVERIFY(waitForCompletion(&context));
    QCOMPARE(context.errorText, QStringLiteral("Network error, session disconnected from server."));
    QCOMPARE(context.opens, 1); // a refused peer is not tried again
    // The server may see the close before or after the client completes. wait() only notices new
    // signals, so the count is looked at first.
    QVERIFY(closed.count() > 0 || closed.wait());
    QCOMPARE(other.closes().first().first, int(QWebSocketProtocol::CloseCodePolicyViolated));
    QCOMPARE(other.closes().first().second, QStringLiteral("Peer Validation Failed"));
}

void tst_TovraSocketRequestContext::lostSessionNeverRetries()
{
    TestSocketContext context(m_server->url());
    // Attempts remain here too, so one open at the end shows that a session which was once
    // connected is not reopened.
    context.retriesRemaining = 4;
    QSignalSpy connected(m_server.get(), &LoopbackWebSocketServer::clientConnected);
    context.slotOpenSession();
    QVERIFY(connected.wait());
    // The server can report the connection before the client has noticed it. Closing earlier would
    // exercise a failed connect instead of a lost session.
    QTRY_COMPARE(context.socketState, int(TovraSocketRequestContext::Connected));
    m_server->closeAll(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("restart"));
    QVERIFY(waitForCompletion(&context));
    QCOMPARE(context.status, -1);
    QCOMPARE(context.errorText, QStringLiteral("Network error, session disconnected from server."));
    QTest::qWait(100);
    QCOMPARE(context.opens, 1);
    QCOMPARE(m_server->connections(), 1);
}

void tst_TovraSocketRequestContext::keepAlivePingsAndClosesAfterSilence()
{
    TestSocketContext context(m_server->url());
    context.statusIntervalMs = 40;
    // Frames must not complete this request, or the session would end at "tick" before the silence
    // is tested.
    context.completeOnFrame = false;
    QSignalSpy connected(m_server.get(), &LoopbackWebSocketServer::clientConnected);
    context.slotOpenSession();
    QVERIFY(connected.wait());
    QTRY_COMPARE(context.socketState, int(TovraSocketRequestContext::Connected));
    // From here the periodic check runs by itself: the ping awaited below is sent without the test
    // calling slotCheckStatus().
    context.openSessionProtocol();

    // Silence for a period: a ping goes out, and the peer's pong counts as life.
    QSignalSpy pong(context.webSocket(), &QWebSocket::pong);
    QVERIFY(pong.wait());
    QTRY_VERIFY(!context.pingOutstanding);
    QCOMPARE(context.completions, 0);

    // A frame is activity too.
    m_server->sendToAll("tick");
    QTRY_COMPARE(context.frames.size(), 1);

    // No frame and no pong for two checks in a row: the client closes with 1000.
    context.statusTimer()->stop();
    // With the timer stopped, both flags are set by hand so that the two checks start from a known
    // state: nothing seen, no ping pending.
    context.activitySeen = false;
    context.pingOutstanding = false;
    context.slotCheckStatus(); // ping
    QVERIFY(context.pingOutstanding);
    // The event loop does not run between the two calls, so the pong cannot be delivered. The
    // first check left pingOutstanding set, and finding it still set makes this one close the
    // session.
    context.slotCheckStatus(); // nothing came back in between
    QVERIFY(waitForCompletion(&context));
    QCOMPARE(context.errorText, QStringLiteral("Network error, session disconnected from server."));
    // The client completes on its own side, so the close frame may reach the server a little
    // later.
    QTRY_VERIFY(!m_server->closes().isEmpty());
    QCOMPARE(m_server->closes().first().first, int(QWebSocketProtocol::CloseCodeNormal));
    QCOMPARE(m_server->closes().first().second, QStringLiteral("Inactivity Timeout"));
}

void tst_TovraSocketRequestContext::openWhileConnectingDoesNothing()
{
    TestSocketContext context(m_server->url());
    context.completeOnFrame = false;
    context.slotOpenSession();
    QCOMPARE(context.socketState, int(TovraSocketRequestContext::Connecting));
    // The event loop has not run since the first call, so this one meets the Connecting state; the
    // call further down meets Connected. Neither may add an open or a second connection.
    context.slotOpenSession();
    QCOMPARE(context.opens, 1);
    QTRY_COMPARE(context.socketState, int(TovraSocketRequestContext::Connected));
    context.slotOpenSession();
    QCOMPARE(context.opens, 1);
    QCOMPARE(m_server->connections(), 1);
}

QTEST_GUILESS_MAIN(tst_TovraSocketRequestContext)
#include "tst_TovraSocketRequestContext.moc"
