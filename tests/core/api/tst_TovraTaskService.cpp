/*
 * Exercises the whole life of a posted request: checks before sending, the transfer on a worker
 * thread, and exactly one completion by success or abort. init() starts the server first, because
 * the base URL needs its port, then the environment with its pins, then the service; cleanup()
 * begins with the service. Tests usually log in, set a reply, create a context with makeContext()
 * and hand it to runToCompletion(). The context records what happened to it, in counters such as
 * processed, aborted, local and makeCalls, and the server's request list shows whether anything
 * went over the wire.
 */
#include "ApiTestSupport.h"
#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraOnlineCheck.h"
#include "core/api/TovraRequestTypes.h"
#include "core/runtime/PowerFlags.h"
#include "core/runtime/TovraEndpoints.h"
#include "core/runtime/TovraRuntimeGlobals.h"
#include "support/LoopbackHttpServer.h"
#include "support/TovraTestHosts.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The task service against a loopback HTTPS server whose test certificate the client pins.
class tst_TovraTaskService : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void successGoesToProcessResponseOnWorker();
    void failuresAbortWithTheirText_data();
    void failuresAbortWithTheirText();
    void timeoutGivesServerTimeoutText();
    void preemptionsCompleteOnce_data();
    void preemptionsCompleteOnce();
    void hostSleepDeletesTheUnsentBody();
    void delayedRequestWaitsThenRunsOnce();
    void negativeDelayKeepsTheContextsDelay();
    void localRequestRunsOnlyWhileLoggedIn();
    void logoutCompletesRequestsOnTheWire();
    void abortMovesToFollowUpTypeAndKeepsCodes();
    void autoDeleteContextIsReleasedAfterCompletion();
    void untrustedServerIsRefused_data();
    void untrustedServerIsRefused();

private:
    std::unique_ptr<TestRequestContext> makeContext(const QByteArray &path);
    // Posts and waits for the one completion; false when none came.
    bool runToCompletion(TestRequestContext *context, bool autoDelete = false, int delay = 0);
    void login();

    TestCertificate m_pinned;
    // Used as a pin that does not match the server, which presents m_pinned.
    TestCertificate m_other;
    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<EnvironmentMgr> m_env;
    std::unique_ptr<TovraTaskService> m_service;
};

void tst_TovraTaskService::initTestCase()
{
    serverCredential = QByteArrayLiteral("dummyuser1:dummypass123"); // test value, not a real one
    m_pinned = makeTestCertificate();
    m_other = makeTestCertificate();
    QVERIFY(m_pinned.isValid());
    QVERIFY(m_other.isValid());
}

void tst_TovraTaskService::init()
{
    TovraTestHosts::shared().api.setOnline(true);
    m_server = std::make_unique<LoopbackHttpServer>(m_pinned);
    QVERIFY(m_server->start());
    // apiUrl() builds on this base, so it has to be set before makeContext() is called.
    setDefaultBaseUrls(m_server->baseUrl() + QStringLiteral("/117/src"), QString());
    m_env = std::make_unique<EnvironmentMgr>();
    m_env->setPinnedCertificates({ m_pinned.certificate });
    m_service = std::make_unique<TovraTaskService>();
}

void tst_TovraTaskService::cleanup()
{
    // The service and its worker go first, while the environment and the server they use still
    // exist.
    m_service.reset();
    m_env->reset();
    m_env.reset();
    m_server.reset();
    TovraTestHosts::shared().api.on_networkIsOnline = nullptr;
    // A global that the host sleep test leaves set; without this line, requests in later tests
    // would be aborted as well.
    systemSleeping = false;
}

// Returns once the service has reported its first state, which has to be logged in. Requests
// posted after that are not turned away for a missing login.
void tst_TovraTaskService::login()
{
    QSignalSpy state(m_service.get(), &TovraTaskService::signalState);
    m_service->login();
    // The state may arrive from the worker before wait() starts listening.
    QTRY_VERIFY_WITH_TIMEOUT(!state.isEmpty(), 10000);
    QCOMPARE(state.first().first().value<TovraServiceState>(), ServiceLoggedIn);
}

std::unique_ptr<TestRequestContext> tst_TovraTaskService::makeContext(const QByteArray &path)
{
    // The caller owns the context, so it is posted with autoDelete false and has to outlive its
    // completion.
    auto context = std::make_unique<TestRequestContext>(19, 7);
    context->url = apiUrl(QString::fromLatin1(path));
    return context;
}

bool tst_TovraTaskService::runToCompletion(TestRequestContext *context, bool autoDelete, int delay)
{
    // Attached before posting, because the worker may complete the request before postRequest()
    // returns.
    CompletionCounter done(context);
    m_service->postRequest(context, autoDelete, delay);
    if (!done.waitFor(1))
        return false;
    // Lets the worker finish what it has queued. Two completions make the result false just as
    // none does, so each caller also checks for "exactly once".
    flushWorker(*m_service); // a second completion would show up now
    return done.count == 1;
}

void tst_TovraTaskService::successGoesToProcessResponseOnWorker()
{
    login();
    m_server->setReply("/117/src/getSelfInfo.php", { 200, "reply-bytes" });
    auto context = makeContext("/getSelfInfo.php");
    QSignalSpy network(m_service->worker(), &TovraTaskThread::signalNetworkStatus);
    QVERIFY(runToCompletion(context.get()));
    QCOMPARE(context->processed.load(), 1);
    QCOMPARE(context->aborted.load(), 0);
    QCOMPARE(context->replyBody, QByteArrayLiteral("reply-bytes"));
    QCOMPARE(context->httpStatus, 200);
    QCOMPARE(context->apiStatus, 0);
    // The reply is handled on the worker although the QObject still belongs to the thread that
    // created it, so the handler must not assume it runs on its own object's thread.
    QVERIFY(context->workerThread && context->workerThread != QThread::currentThread());
    QCOMPARE(context->thread(), QThread::currentThread()); // keeps its creator's affinity
    QVERIFY(context->lastBody.isNull()); // freed with the reply
    // One request reports the network status once: true after a reply, false in the failure test
    // below.
    QCOMPARE(network.count(), 1);
    QCOMPARE(network.first().first().toBool(), true);
}

void tst_TovraTaskService::failuresAbortWithTheirText_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("drop");
    QTest::addColumn<int>("httpStatus");
    QTest::newRow("HTTP 500") << 500 << false << 500;
    QTest::newRow("HTTP 404") << 404 << false << 404;
    // A dropped connection delivers no HTTP response, so the status is 0 even though the reply was
    // set up with 200.
    QTest::newRow("connection dropped") << 200 << true << 0;
}

void tst_TovraTaskService::failuresAbortWithTheirText()
{
    QFETCH(int, status);
    QFETCH(bool, drop);
    QFETCH(int, httpStatus);
    login();
    LoopbackHttpServer::Reply reply { status, "server says no" };
    reply.drop = drop;
    m_server->setReply("/117/src/doSuspend.php", reply);
    auto context = makeContext("/doSuspend.php");
    QSignalSpy network(m_service->worker(), &TovraTaskThread::signalNetworkStatus);
    QVERIFY(runToCompletion(context.get()));
    QCOMPARE(context->processed.load(), 0);
    QCOMPARE(context->aborted.load(), 1);
    // HTTP errors and a lost connection share this text and the api status -100; only httpStatus
    // tells them apart.
    QCOMPARE(context->errorText, QStringLiteral("Network Error Encountered."));
    QCOMPARE(context->apiStatus, -100);
    QCOMPARE(context->httpStatus, httpStatus);
    if (!drop)
        QCOMPARE(context->replyBody, QByteArrayLiteral("server says no")); // the body is read
    QCOMPARE(network.count(), 1);
    QCOMPARE(network.first().first().toBool(), false);

    // The managers were rebuilt: the next request still goes out.
    m_server->setReply("/117/src/getSelfInfo.php", { 200, "ok" });
    // A new context, since the first one has already completed and keeps its error text.
    auto next = makeContext("/getSelfInfo.php");
    QVERIFY(runToCompletion(next.get()));
    QCOMPARE(next->processed.load(), 1);
}

void tst_TovraTaskService::timeoutGivesServerTimeoutText()
{
    login();
    // Set before posting. The server takes the request but never answers, so this limit of 300 ms
    // is what ends the transfer.
    m_service->setTransferTimeout(300);
    LoopbackHttpServer::Reply reply;
    reply.hang = true;
    m_server->setReply("/117/src/getSelfInfo.php", reply);
    auto context = makeContext("/getSelfInfo.php");
    QVERIFY(runToCompletion(context.get()));
    QCOMPARE(context->aborted.load(), 1);
    // A timeout has its own text, while the api status is the same -100 as for other network
    // failures.
    QCOMPARE(context->errorText, QStringLiteral("Server Timeout Encountered."));
    QCOMPARE(context->apiStatus, -100);
}

void tst_TovraTaskService::preemptionsCompleteOnce_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not logged in") << "logged out"
                                   << "Task Service not logged in.";
    QTest::newRow("offline") << "offline"
                             << "No Network Connectivity.";
    QTest::newRow("precondition") << "precondition"
                                  << "precondition refused";
    QTest::newRow("no body") << "no body"
                             << "Failure to create http request.";
}

void tst_TovraTaskService::preemptionsCompleteOnce()
{
    QFETCH(QString, situation);
    QFETCH(QString, reason);
    if (situation != QLatin1String("logged out"))
        login();
    // The obstacle is put in place after the login, so the refusal comes from the checks made for
    // the request itself. In the first row the missing login is the obstacle.
    auto context = makeContext("/getSelfInfo.php");
    if (situation == QLatin1String("offline"))
        TovraTestHosts::shared().api.setOnline(false);
    if (situation == QLatin1String("precondition"))
        context->preconditionsOk = false;
    if (situation == QLatin1String("no body"))
        context->body = TestRequestContext::Body::None;
    QVERIFY(runToCompletion(context.get()));
    QCOMPARE(context->aborted.load(), 1);
    QCOMPARE(context->errorText, reason);
    QCOMPARE(context->apiStatus, -100);
    // Each of the four cases ends before the transfer starts, so the server must not have seen a
    // request.
    QVERIFY(m_server->requests().isEmpty());
}

void tst_TovraTaskService::hostSleepDeletesTheUnsentBody()
{
    login();
    systemSleeping = true;
    auto context = makeContext("/getSelfInfo.php");
    QVERIFY(runToCompletion(context.get()));
    QCOMPARE(context->errorText, QStringLiteral("Host Sleep"));
    // The body has already been built when the sleep state stops the request. No reply will take
    // it over, so it has to be freed here and the context's httpRequest cleared.
    QCOMPARE(context->makeCalls.load(), 1);
    QVERIFY(context->lastBody.isNull());
    QVERIFY(!context->httpRequest);
    QVERIFY(m_server->requests().isEmpty());
}

void tst_TovraTaskService::delayedRequestWaitsThenRunsOnce()
{
    login();
    m_server->setReply("/117/src/getSelfInfo.php", { 200, "late" });
    auto context = makeContext("/getSelfInfo.php");
    CompletionCounter done(context.get());
    m_service->postRequest(context.get(), false, 400);
    QCOMPARE(context->delayMs, 400);
    // After this flush the worker has dealt with the post, so a body built too early would already
    // show in makeCalls.
    flushWorker(*m_service);
    QCOMPARE(context->makeCalls.load(), 0); // only the timer runs for now
    QVERIFY(done.waitFor(1));
    flushWorker(*m_service);
    QCOMPARE(done.count, 1);
    QCOMPARE(context->processed.load(), 1);
    // The delay is used up by the run. Left at 400, it would apply again if the context were
    // posted with a negative delay.
    QCOMPARE(context->delayMs, 0);
    QCOMPARE(m_server->requests().size(), 1);
}

void tst_TovraTaskService::negativeDelayKeepsTheContextsDelay()
{
    auto context = makeContext("/getSelfInfo.php");
    context->delayMs = 250;
    context->body = TestRequestContext::Body::None;
    CompletionCounter done(context.get());
    // A negative delay means "use the context's own": 250 is still there after posting and is
    // cleared once the request has run. With no login and no body it ends in an abort, which is
    // enough to observe the delay.
    m_service->postRequest(context.get(), false, -1);
    QCOMPARE(context->delayMs, 250);
    QVERIFY(done.waitFor(1));
    QCOMPARE(context->delayMs, 0);
}

void tst_TovraTaskService::localRequestRunsOnlyWhileLoggedIn()
{
    auto early = std::make_unique<TestRequestContext>(RequestContactCreate);
    // This kind of request needs no server, yet it is subject to the same login check.
    QVERIFY(runToCompletion(early.get()));
    QCOMPARE(early->local.load(), 0);
    QCOMPARE(early->errorText, QStringLiteral("Task Service not logged in."));

    login();
    auto context = std::make_unique<TestRequestContext>(RequestContactCreate);
    QVERIFY(runToCompletion(context.get()));
    // Handled by the local step on the worker: no body is built and no request is sent.
    QCOMPARE(context->local.load(), 1);
    QCOMPARE(context->makeCalls.load(), 0);
    QCOMPARE(context->aborted.load(), 0);
    QVERIFY(context->workerThread != QThread::currentThread());
    QVERIFY(m_server->requests().isEmpty());
}

void tst_TovraTaskService::logoutCompletesRequestsOnTheWire()
{
    login();
    LoopbackHttpServer::Reply reply;
    reply.hang = true;
    m_server->setReply("/117/src/getSelfInfo.php", reply);
    auto context = makeContext("/getSelfInfo.php");
    CompletionCounter done(context.get());
    QSignalSpy arrived(m_server.get(), &LoopbackHttpServer::requestReceived);
    m_service->postRequest(context.get(), false, 0);
    // The request must have reached the server before the logout. Otherwise it could be refused
    // before sending, which gives the same error text and would hide the difference.
    QVERIFY(arrived.wait(15000));
    m_service->logout();
    QVERIFY(done.waitFor(1));
    flushWorker(*m_service);
    QCOMPARE(done.count, 1);
    QCOMPARE(context->errorText, QStringLiteral("Task Service not logged in."));
    QCOMPARE(context->processed.load(), 0);
    QCOMPARE(m_service->serviceState(), ServiceLoggedOut);
}

void tst_TovraTaskService::abortMovesToFollowUpTypeAndKeepsCodes()
{
    // The last argument is the follow-up type. No login is made, so the request is aborted, and
    // the abort has to move it on to RequestMessageSend and empty the list of follow-ups.
    auto chained
        = std::make_unique<TestRequestContext>(RequestUserValidationUpdate, 1, RequestMessageSend);
    // A status set beforehand must survive: 3 stays 3 instead of becoming the -100 seen in the
    // other aborts.
    chained->apiStatus = 3;
    chained->errorText = QStringLiteral(""); // empty, not null: kept
    QVERIFY(runToCompletion(chained.get()));
    QCOMPARE(chained->requestType, RequestMessageSend);
    QVERIFY(chained->followUpTypes.isEmpty());
    QCOMPARE(chained->apiStatus, 3);
    QVERIFY(!chained->errorText.isNull());
    QVERIFY(chained->errorText.isEmpty());
}

void tst_TovraTaskService::autoDeleteContextIsReleasedAfterCompletion()
{
    login();
    m_server->setReply("/117/src/getSelfInfo.php", { 200, "x" });
    // A raw pointer, because posting with autoDelete true hands the context to the service. The
    // test must not touch it afterwards and watches only its destroyed signal.
    auto *context = new TestRequestContext(19, 3);
    context->url = apiUrl(QStringLiteral("/getSelfInfo.php"));
    QSignalSpy destroyed(context, &QObject::destroyed);
    m_service->postRequest(context, true, 0);
    QVERIFY(destroyed.wait(15000));
}

void tst_TovraTaskService::untrustedServerIsRefused_data()
{
    QTest::addColumn<bool>("pinOther");
    QTest::newRow("no pins: the system CA check decides") << false;
    // The server's certificate is valid but does not match the pin, so the connection must fail
    // just as it does in the row without pins.
    QTest::newRow("another certificate pinned") << true;
}

void tst_TovraTaskService::untrustedServerIsRefused()
{
    QFETCH(bool, pinOther);
    if (pinOther)
        m_env->setPinnedCertificates({ m_other.certificate });
    else
        m_env->setPinnedCertificates({});
    // The login still succeeds in both rows, so the failure comes from the request's own
    // connection.
    login();
    m_server->setReply("/117/src/getSelfInfo.php", { 200, "must not be read" });
    auto context = makeContext("/getSelfInfo.php");
    QVERIFY(runToCompletion(context.get()));
    QCOMPARE(context->processed.load(), 0);
    QCOMPARE(context->errorText, QStringLiteral("Network Error Encountered."));
    // The connection is refused during the TLS handshake, so no part of the request may arrive at
    // the server.
    QVERIFY(m_server->requests().isEmpty());
}

// Runs with a QCoreApplication, which supplies the event loop for the signals, timers and sockets
// without needing a display.
QTEST_GUILESS_MAIN(tst_TovraTaskService)
#include "tst_TovraTaskService.moc"
