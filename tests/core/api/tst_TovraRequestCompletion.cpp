#include "ApiTestSupport.h"
#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraOnlineCheck.h"
#include "core/api/TovraProfileJobContext.h"
#include "core/api/TovraRequestCompletion.h"
#include "core/api/TovraRequestTypes.h"
#include "core/model/TovraConvo.h"
#include "core/runtime/TovraEndpoints.h"
#include "core/runtime/TovraRuntimeGlobals.h"
#include "support/EventLoopWait.h"
#include "support/LoopbackHttpServer.h"
#include "support/LoopbackWebSocketServer.h"
#include "support/TimeScale.h"
#include "support/TovraTestHosts.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QWebSocket>
#include <QtTest>

#include <memory>

namespace {

// A sign-in request that the worker drives by its phase.
class StepsContext : public TestRequestContext, public TovraLoginSteps
{
    Q_OBJECT
public:
    StepsContext()
        : TestRequestContext(RequestUserLogin)
    { }
    TovraLoginPhase loginPhase() const override { return TovraLoginPhase::Init; }
    TovraLoginStep nextLoginStep() override { return step; }
    void startMigrationRequest() override { }
    void enterChangePasswordRegistration() override { }
    TovraLoginStep step = TovraLoginStep::Login;
};

// What reached this thread of one context's runs, in arrival order: "finished" for the base's
// signal, "completed" for the concrete class's.
class RunLog : public QObject
{
    Q_OBJECT
public:
    template <typename Context> explicit RunLog(Context *context)
    {
        connect(
            context, &TovraRequestContext::requestFinished, this,
            [this](TovraRequestContext *, const TovraRequestResult &result) {
                events << QStringLiteral("finished");
                last = result;
            },
            Qt::QueuedConnection);
        connect(
            context, &Context::signalRequestCompleted, this,
            [this] { events << QStringLiteral("completed"); }, Qt::QueuedConnection);
    }
    bool waitForEnd()
    {
        return tovratest::waitUntil([this] { return events.size() >= 2; }, 15000);
    }
    QStringList events;
    TovraRequestResult last;
};

} // namespace

// Every kind of request context ends each run exactly once, through the base, whatever ends it.
class tst_TovraRequestCompletion : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyRunEndsOnceThroughTheBase_data();
    void everyRunEndsOnceThroughTheBase();
    void socketRunEndsOnceThroughTheBase_data();
    void socketRunEndsOnceThroughTheBase();
    void finishedRunIgnoresItsDeferral();
    void lateAbortKeepsTheResult();
    void profileJobEndsOnceWhenTheServiceGoes();
    void repostStartsANewRun();
    void handedOverWhenItsReceiverGoes_data();
    void handedOverWhenItsReceiverGoes();

private:
    void login();

    TestCertificate m_pinned;
    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<LoopbackWebSocketServer> m_sockets;
    std::unique_ptr<EnvironmentMgr> m_env;
    std::unique_ptr<TovraTaskService> m_service;
};

void tst_TovraRequestCompletion::initTestCase()
{
    serverCredential = QByteArrayLiteral("dummyuser1:dummypass123"); // test value, not a real one
    m_pinned = makeTestCertificate();
    QVERIFY(m_pinned.isValid());
}

void tst_TovraRequestCompletion::init()
{
    TovraTestHosts::shared().api.setOnline(true);
    m_server = std::make_unique<LoopbackHttpServer>(m_pinned);
    QVERIFY(m_server->start());
    m_sockets = std::make_unique<LoopbackWebSocketServer>(m_pinned);
    QVERIFY(m_sockets->start());
    setDefaultBaseUrls(m_server->baseUrl() + QStringLiteral("/117/src"), QString());
    m_env = std::make_unique<EnvironmentMgr>();
    m_env->setPinnedCertificates({ m_pinned.certificate });
    m_service = std::make_unique<TovraTaskService>();
}

void tst_TovraRequestCompletion::cleanup()
{
    m_service.reset();
    m_env->reset();
    m_env.reset();
    m_sockets.reset();
    m_server.reset();
    TovraTestHosts::shared().api.on_networkIsOnline = nullptr;
    TovraCore::TovraConvo::convoBackupNeeded = false;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void tst_TovraRequestCompletion::login()
{
    m_service->login();
    QTRY_COMPARE(m_service->serviceState(), ServiceLoggedIn);
}

void tst_TovraRequestCompletion::everyRunEndsOnceThroughTheBase_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("autoDelete");
    QTest::addColumn<int>("apiStatus");
    QTest::addColumn<QString>("text");

    const QString loggedOut = QStringLiteral("Task Service not logged in.");
    const QString networkError = QStringLiteral("Network Error Encountered.");
    for (const char *kind : { "multipart", "json", "login" }) {
        for (bool autoDelete : { false, true }) {
            const QString k = QString::fromLatin1(kind) + (autoDelete ? " auto-deleted" : "");
            QTest::addRow("%s, answered", qPrintable(k))
                << kind << "answered" << autoDelete << 0 << QString();
            QTest::addRow("%s, refused before sending", qPrintable(k))
                << kind << "logged out" << autoDelete << -100 << loggedOut;
            QTest::addRow("%s, logout on the wire", qPrintable(k))
                << kind << "logout" << autoDelete << -100 << loggedOut;
            QTest::addRow("%s, network reset on the wire", qPrintable(k))
                << kind << "reset" << autoDelete << -100 << networkError;
            QTest::addRow("%s, service destroyed on the wire", qPrintable(k))
                << kind << "destroyed on the wire" << autoDelete << -100 << loggedOut;
            QTest::addRow("%s, service destroyed while delayed", qPrintable(k))
                << kind << "destroyed while delayed" << autoDelete << -100 << loggedOut;
            QTest::addRow("%s, service destroyed as posted", qPrintable(k))
                << kind << "destroyed as posted" << autoDelete << -100 << loggedOut;
        }
    }
    QTest::newRow("local, run") << "local"
                                << "answered" << false << 0 << QString();
    QTest::newRow("local, auto-deleted") << "local"
                                         << "answered" << true << 0 << QString();
    QTest::newRow("local, refused before running") << "local"
                                                   << "logged out" << false << -100 << loggedOut;
    QTest::newRow("local, service destroyed while delayed")
        << "local"
        << "destroyed while delayed" << false << -100 << loggedOut;
    QTest::newRow("login, step fails") << "login"
                                       << "login error" << false << 0 << QString();
    QTest::newRow("login, step fails, auto-deleted") << "login"
                                                     << "login error" << true << 0 << QString();
    QTest::newRow("backup gate shut") << "backup"
                                      << "gate shut" << false << 0 << QString();
    QTest::newRow("backup gate shut, auto-deleted") << "backup"
                                                    << "gate shut" << true << 0 << QString();
}

void tst_TovraRequestCompletion::everyRunEndsOnceThroughTheBase()
{
    QFETCH(QString, kind);
    QFETCH(QString, ending);
    QFETCH(bool, autoDelete);
    QFETCH(int, apiStatus);
    QFETCH(QString, text);

    const bool onTheWire = ending == QLatin1String("logout") || ending == QLatin1String("reset")
        || ending == QLatin1String("destroyed on the wire");
    LoopbackHttpServer::Reply reply { 200, "answer" };
    // Hangs also when the service goes as the request is posted: no answer can race the shutdown.
    reply.hang = onTheWire || ending == QLatin1String("destroyed as posted");
    m_server->setReply("/117/src/getSelfInfo.php", reply);
    m_server->setReply("/117/src/other.php", { 200, "other" });
    if (ending != QLatin1String("logged out"))
        login();

    TestRequestContext *context = nullptr;
    if (kind == QLatin1String("login")) {
        auto *steps = new StepsContext;
        if (ending == QLatin1String("login error"))
            steps->step = TovraLoginStep::Error;
        context = steps;
    } else if (kind == QLatin1String("local")) {
        context = new TestRequestContext(RequestContactCreate);
    } else if (kind == QLatin1String("backup")) {
        context
            = new TestRequestContext(RequestConvoBackup); // no backup needed: the gate stays shut
    } else {
        context = new TestRequestContext(RequestAccountInfoGet, 5);
        if (kind == QLatin1String("json")) {
            context->body = TestRequestContext::Body::Json;
            context->jsonPayload = QByteArrayLiteral("{\"a\":1}");
        }
    }
    context->url = apiUrl(QStringLiteral("/getSelfInfo.php"));
    QPointer<TestRequestContext> alive(context);
    std::unique_ptr<TestRequestContext> owned(autoDelete ? nullptr : context);
    RunLog log(context);
    QSignalSpy arrived(m_server.get(), &LoopbackHttpServer::requestReceived);

    const bool delayed = ending == QLatin1String("destroyed while delayed");
    m_service->postRequest(context, autoDelete, delayed ? 200 : 0);
    if (onTheWire)
        QVERIFY(arrived.wait(15000));
    if (ending == QLatin1String("logout")) {
        m_service->logout();
    } else if (ending == QLatin1String("reset")) {
        // The reset takes effect with the next request the worker runs.
        QVERIFY(m_service->requestNetworkReset());
        auto next = std::make_unique<TestRequestContext>(RequestAccountInfoGet);
        next->url = apiUrl(QStringLiteral("/other.php"));
        CompletionCounter nextDone(next.get());
        m_service->postRequest(next.get(), false, 0);
        QVERIFY(nextDone.waitFor(1));
        QCOMPARE(next->processed.load(), 1);
    } else if (ending.startsWith(QLatin1String("destroyed"))) {
        m_service.reset();
    }
    QVERIFY(log.waitForEnd());
    if (m_service)
        flushWorker(*m_service); // a second end would show up now
    if (delayed) {
        // The deferral's timer fires after the service went: it must not end the run again.
        bool later = false;
        QTimer::singleShot(400, this, [&later] { later = true; });
        QVERIFY(tovratest::waitUntil([&later] { return later; }, 15000));
    }
    QCoreApplication::processEvents();

    QCOMPARE(log.events, (QStringList { "finished", "completed" }));
    QCOMPARE(log.last.apiStatus, apiStatus);
    QCOMPARE(log.last.errorText, text);
    if (ending == QLatin1String("answered") && kind != QLatin1String("local"))
        QCOMPARE(m_server->requests().size(), 1);
    if (autoDelete)
        QTRY_VERIFY(!alive); // released once, by the base
    else
        QVERIFY(alive); // the receiver owns it
}

void tst_TovraRequestCompletion::socketRunEndsOnceThroughTheBase_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("apiStatus");
    QTest::addColumn<QString>("text");
    QTest::newRow("answered") << "answered" << 1 << 0 << QString();
    QTest::newRow("refused") << "refused" << -1 << 0
                             << QStringLiteral("Network error, could not connect to server.");
    // Logout and reset leave socket sessions alone: they run on the context's own thread.
    QTest::newRow("service destroyed while open")
        << "destroyed" << 1 << -100 << QStringLiteral("Task Service not logged in.");
}

void tst_TovraRequestCompletion::socketRunEndsOnceThroughTheBase()
{
    QFETCH(QString, ending);
    QFETCH(int, status);
    QFETCH(int, apiStatus);
    QFETCH(QString, text);
    const QString url = m_sockets->url();
    if (ending == QLatin1String("answered"))
        m_sockets->setGreeting("hello");
    if (ending == QLatin1String("refused"))
        m_sockets->stop();
    TestSocketContext context(url);
    RunLog log(&context);
    QSignalSpy connected(m_sockets.get(), &LoopbackWebSocketServer::clientConnected);
    m_service->postRequest(&context, false, 0);
    if (ending == QLatin1String("destroyed")) {
        QVERIFY(connected.wait(15000));
        QTRY_COMPARE(context.socketState, int(TovraSocketRequestContext::Connected));
        m_service.reset();
    }
    QVERIFY(log.waitForEnd());
    if (ending == QLatin1String("destroyed")) {
        // The peer hanging up later does not end the run a second time.
        QSignalSpy disconnected(context.webSocket(), &QWebSocket::disconnected);
        m_sockets->closeAll(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("bye"));
        QVERIFY(disconnected.wait(15000));
    }
    QCoreApplication::processEvents();
    QCOMPARE(log.events, (QStringList { "finished", "completed" }));
    QCOMPARE(context.completions, 1);
    QCOMPARE(log.last.status, status);
    QCOMPARE(log.last.apiStatus, apiStatus);
    QCOMPARE(log.last.errorText, text);
}

void tst_TovraRequestCompletion::finishedRunIgnoresItsDeferral()
{
    // A run that ended while it waited (its service went) is not run or ended again by its timer.
    TestRequestContext context(RequestAccountInfoGet);
    RunLog log(&context);
    m_service->postRequest(&context, false, 100);
    m_service.reset();
    QVERIFY(log.waitForEnd());
    context.slotProcessDeferredTask();
    QCoreApplication::processEvents();
    QCOMPARE(log.events.size(), 2);
    QCOMPARE(context.makeCalls.load(), 0);
}

void tst_TovraRequestCompletion::repostStartsANewRun()
{
    // A receiver may run a finished context again: each run ends once.
    login();
    m_server->setReply("/117/src/getSelfInfo.php", { 200, "answer" });
    TestRequestContext context(RequestAccountInfoGet);
    context.url = apiUrl(QStringLiteral("/getSelfInfo.php"));
    RunLog log(&context);
    m_service->postRequest(&context, false, 0);
    QTRY_COMPARE_WITH_TIMEOUT(log.events.size(), 2, 15000);
    QVERIFY(context.isFinished());
    m_service->postRequest(&context, false, 0);
    QTRY_COMPARE_WITH_TIMEOUT(log.events.size(), 4, 15000);
    flushWorker(*m_service);
    QCOMPARE(log.events.size(), 4);
    QCOMPARE(context.processed.load(), 2);
}

void tst_TovraRequestCompletion::lateAbortKeepsTheResult()
{
    // A run that ended is not changed or reported again by an abort that comes after it.
    TestRequestContext context(RequestUserValidationUpdate, 0, RequestMessageSend);
    RunLog log(&context);
    context.abort(QStringLiteral("first"));
    context.abort(QStringLiteral("second"));
    QTRY_COMPARE(log.events.size(), 2);
    QCoreApplication::processEvents();
    QCOMPARE(log.events.size(), 2);
    QCOMPARE(context.requestType, RequestMessageSend);
    QCOMPARE(context.errorText, QStringLiteral("first"));
    QCOMPARE(log.last.errorText, QStringLiteral("first"));
}

void tst_TovraRequestCompletion::profileJobEndsOnceWhenTheServiceGoes()
{
    QPointer<TovraProfileJobContext> job
        = new TovraProfileJobContext(QList<TovraCore::TovraUser *> {}, false);
    int finished = 0;
    int completed = 0;
    connect(
        job.data(), &TovraJobContext::jobFinished, this, [&finished] { ++finished; },
        Qt::QueuedConnection);
    connect(
        job.data(), &TovraProfileJobContext::signalJobCompleted, this,
        [&completed] { ++completed; }, Qt::QueuedConnection);
    QVERIFY(m_service->postJob(job, true));
    m_service.reset(); // whether the worker saw it or not, it ends once
    QTRY_COMPARE(completed, 1);
    QCoreApplication::processEvents();
    QCOMPARE(finished, 1);
    QCOMPARE(completed, 1);
    QTRY_VERIFY(!job);
}

void tst_TovraRequestCompletion::handedOverWhenItsReceiverGoes_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("handled"); // the receiver's handler ran
    QTest::newRow("receiver gone on the wire, then answered") << "answered" << false;
    QTest::newRow("receiver gone on the wire, then logout") << "logout" << false;
    QTest::newRow("receiver gone on the wire, then service destroyed") << "destroyed" << false;
    QTest::newRow("receiver gone on the wire, service destroyed after its thread ended")
        << "home thread ended" << false;
    QTest::newRow("receiver gone after the end, before its completion") << "ended first" << false;
    QTest::newRow("receiver took the completion, then gone") << "taken" << true;
}

// A request its receiver owns outlives a receiver destroyed before it took the completion back
// (a window closed during a sign-in): the request deletes itself once its run has ended, exactly
// once, and no handler runs for the receiver that is gone.
void tst_TovraRequestCompletion::handedOverWhenItsReceiverGoes()
{
    QFETCH(QString, ending);
    QFETCH(bool, handled);

    LoopbackHttpServer::Reply reply { 200, "answer" };
    reply.hang = ending == QLatin1String("logout") || ending == QLatin1String("destroyed")
        || ending == QLatin1String("home thread ended");
    reply.delayMs = ending == QLatin1String("answered") ? 300 : 0;
    m_server->setReply("/117/src/getSelfInfo.php", reply);
    login();

    // Where this thread must deliver nothing while the run ends, the run is a local one: it ends
    // on the worker without the server, which answers from this thread.
    const bool local = ending == QLatin1String("ended first") || ending == QLatin1String("taken");
    auto *context = new TestRequestContext(local ? RequestContactCreate : RequestAccountInfoGet, 5);
    context->url = apiUrl(QStringLiteral("/getSelfInfo.php"));
    QThread home;
    const auto stopHome = qScopeGuard([&home] {
        home.quit();
        home.wait();
    });
    if (ending == QLatin1String("home thread ended")) {
        home.start();
        context->moveToThread(&home);
    }
    QSignalSpy destroyed(context, &QObject::destroyed);
    auto *receiver = new QObject;
    int handlerRuns = 0;
    deliverCompletion(context, receiver, [&handlerRuns](TestRequestContext *done) {
        ++handlerRuns;
        done->deleteLater();
    });
    // Connected after the completion: released on the worker once the queued completion is
    // posted, before this thread delivers it.
    QSemaphore ended;
    connect(
        context, &TestRequestContext::signalRequestCompleted, context,
        [&ended] { ended.release(); }, Qt::DirectConnection);
    QSignalSpy arrived(m_server.get(), &LoopbackHttpServer::requestReceived);
    QVERIFY(m_service->postRequest(context, false, 0));

    if (local) {
        // The run ends on the worker while this thread delivers nothing.
        QVERIFY(ended.tryAcquire(1, tovratest::scaledMs(15000)));
        if (handled)
            QCoreApplication::sendPostedEvents(receiver, QEvent::MetaCall);
        delete receiver;
        if (handled) {
            QVERIFY(!context->isReleased()); // taken back: the handler's deletion is the only one
            // Asked for inside a delivery outside any loop: a nested loop would not run it.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    } else {
        QVERIFY(arrived.wait(tovratest::scaledMs(15000)));
        delete receiver;
        QCOMPARE(destroyed.count(), 0); // still running: nothing to delete yet
        if (ending == QLatin1String("logout")) {
            m_service->logout();
        } else if (ending == QLatin1String("destroyed")) {
            m_service.reset();
        } else if (ending == QLatin1String("home thread ended")) {
            home.quit();
            QVERIFY(home.wait(tovratest::scaledMs(15000)));
            // Its thread's loop is gone: the worker's destructor deletes it, or nobody would.
            m_service.reset();
            QCOMPARE(destroyed.count(), 1);
        }
    }
    QVERIFY(tovratest::waitUntil(
        [&destroyed] { return destroyed.count() > 0; }, tovratest::scaledMs(15000)));
    tovratest::processPosted(); // a second deletion or a late handler would show up now
    QCOMPARE(destroyed.count(), 1);
    QCOMPARE(handlerRuns, handled ? 1 : 0);
}

QTEST_GUILESS_MAIN(tst_TovraRequestCompletion)
#include "tst_TovraRequestCompletion.moc"
