#include "ApiTestSupport.h"
#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraOnlineCheck.h"
#include "core/runtime/TovraEndpoints.h"
#include "core/runtime/TovraRuntimeGlobals.h"
#include "support/LoopbackHttpServer.h"
#include "support/TovraTestHosts.h"
#include "support/stress/ServiceStress.h"

#include <QMutex>
#include <QSemaphore>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

// The task service's thread rules under load: reset, sign-in and sign-out asked for from several
// threads (and from the worker itself, inside completions) while requests run against a loopback
// HTTPS server, and the service destroyed in the middle. Nothing may hang (the test's time-out is
// the judge), every accepted context completes exactly once, and none is lost or leaked.
namespace {

// Counts every completion, on the worker thread; from inside it, pokes the service the way a real
// receiver may (these calls must neither deadlock nor reach a service that is shutting down).
class StressContext : public TestRequestContext
{
public:
    StressContext(int id, std::atomic<TovraTaskService *> *service, std::atomic<int> *completions,
        std::atomic<int> *destroyed)
        : TestRequestContext(19, id)
        , m_service(service)
        , m_completions(completions)
        , m_destroyed(destroyed)
    { }
    ~StressContext() override { ++*m_destroyed; }

    // Released on each completion, for the thread that posted the context.
    QSemaphore *doneSignal = nullptr;

    // finish() calls this once per run, however the run ended.
    void emitCompleted() override
    {
        poke();
        TestRequestContext::emitCompleted();
    }

private:
    void poke()
    {
        ++*m_completions;
        if (doneSignal)
            doneSignal->release();
        if (TovraTaskService *service = m_service->load()) {
            service->requestNetworkReset();
            if (requestId % 7 == 0)
                service->logout();
            else if (requestId % 5 == 0)
                service->login();
        }
    }

    std::atomic<TovraTaskService *> *m_service;
    std::atomic<int> *m_completions;
    std::atomic<int> *m_destroyed;
};

// A piece of the harness's work: a request to one of the loopback paths, every other one released
// to the service (autoDelete). Its end is the one completion.
class PieceContext : public TestRequestContext
{
public:
    PieceContext(int id, stress::EndFn end, std::atomic<int> *destroyed)
        : TestRequestContext(19, id)
        , m_end(std::move(end))
        , m_destroyed(destroyed)
    { }
    ~PieceContext() override
    {
        if (m_destroyed)
            ++*m_destroyed;
    }
    void emitCompleted() override
    {
        m_end(requestId);
        TestRequestContext::emitCompleted();
    }

private:
    stress::EndFn m_end;
    std::atomic<int> *m_destroyed;
};

class TaskAdapter
{
public:
    using Service = TovraTaskService;
    explicit TaskAdapter(std::function<QString(int)> pathFor)
        : m_pathFor(std::move(pathFor))
    { }
    ~TaskAdapter() { clear(); }

    std::unique_ptr<Service> make()
    {
        clear();
        auto service = std::make_unique<TovraTaskService>();
        service->setTransferTimeout(500); // requests to the hanging path end by themselves too
        return service;
    }
    QList<QThread *> threadsOf(Service &service) { return { service.worker()->thread() }; }
    bool login(Service &s) { return s.login(); }
    bool logout(Service &s) { return s.logout(); }
    bool reset(Service &s) { return s.requestNetworkReset(); }
    bool settle(Service &s)
    {
        return s.login()
            && tovratest::waitUntil([&] { return s.serviceState() == ServiceLoggedIn; }, 10000);
    }
    bool start(Service &s, int id, const stress::EndFn &end)
    {
        const bool autoDelete = id % 2 == 1;
        auto *context = new PieceContext(id, end, autoDelete ? &autoDestroyed : nullptr);
        context->url = m_pathFor(id);
        // Released contexts are deleted by a deleteLater: on a thread with a loop.
        context->moveToThread(QCoreApplication::instance()->thread());
        if (!autoDelete) {
            QMutexLocker lock(&m_mutex);
            m_owned.emplace_back(context);
        }
        if (s.postRequest(context, autoDelete, 0)) {
            if (autoDelete)
                ++autoAccepted;
            return true;
        }
        if (autoDelete) {
            --autoDestroyed; // never handed over: still ours
            delete context;
        }
        return false;
    }
    stress::AtDestroy atDestroy() const { return stress::AtDestroy::EndsBefore; }
    void destroy(std::unique_ptr<Service> &service) { service.reset(); }

    std::atomic<int> autoAccepted { 0 };
    std::atomic<int> autoDestroyed { 0 };

private:
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_owned.clear();
    }
    std::function<QString(int)> m_pathFor;
    QMutex m_mutex;
    std::vector<std::unique_ptr<PieceContext>> m_owned;
};

} // namespace

class tst_TovraTaskServiceStress : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void destroyRightAfterSignInRunsWhatWasPosted_data();
    void destroyRightAfterSignInRunsWhatWasPosted();
    void operationsAfterShutdownBeganAreRefused();
    void resetLoginLogoutFromManyThreadsWhileRequestsRun();

private:
    QString pathFor(int i) const;

    TestCertificate m_pinned;
    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<EnvironmentMgr> m_env;
};

void tst_TovraTaskServiceStress::initTestCase()
{
    serverCredential = QByteArrayLiteral("dummyuser1:dummypass123"); // test value, not a real one
    m_pinned = makeTestCertificate();
    QVERIFY(m_pinned.isValid());
}

void tst_TovraTaskServiceStress::init()
{
    TovraTestHosts::shared().api.setOnline(true);
    m_server = std::make_unique<LoopbackHttpServer>(m_pinned);
    QVERIFY(m_server->start());
    setDefaultBaseUrls(m_server->baseUrl() + QStringLiteral("/117/src"), QString());
    m_env = std::make_unique<EnvironmentMgr>();
    m_env->setPinnedCertificates({ m_pinned.certificate });
    m_server->setReply("/117/src/ok.php", { 200, "ok" });
    LoopbackHttpServer::Reply slow { 200, "slow" };
    slow.delayMs = 30;
    m_server->setReply("/117/src/slow.php", slow);
    m_server->setReply("/117/src/fail.php", { 500, "no" });
    LoopbackHttpServer::Reply hang;
    hang.hang = true;
    m_server->setReply("/117/src/hang.php", hang);
}

void tst_TovraTaskServiceStress::cleanup()
{
    m_env->reset();
    m_env.reset();
    m_server.reset();
    TovraTestHosts::shared().api.on_networkIsOnline = nullptr;
}

QString tst_TovraTaskServiceStress::pathFor(int i) const
{
    static const char *const paths[] = { "/ok.php", "/slow.php", "/fail.php", "/hang.php" };
    return apiUrl(QLatin1String(paths[i % 4]));
}

void tst_TovraTaskServiceStress::destroyRightAfterSignInRunsWhatWasPosted_data()
{
    QTest::addColumn<bool>("signOutFirst");
    QTest::newRow("sign-in pending") << false;
    QTest::newRow("sign-out then sign-in pending") << true;
}

// The worker's state report races the destructor: a sign-in still queued when the service goes
// away must neither hang the destructor nor drop the requests posted before it.
void tst_TovraTaskServiceStress::destroyRightAfterSignInRunsWhatWasPosted()
{
    QFETCH(bool, signOutFirst);
    std::atomic<TovraTaskService *> shared { nullptr };
    std::atomic<int> completions { 0 };
    std::atomic<int> destroyed { 0 };
    std::vector<std::unique_ptr<StressContext>> contexts;
    auto service = std::make_unique<TovraTaskService>();
    shared = service.get();
    QVERIFY(service->login());
    if (signOutFirst) {
        QVERIFY(service->logout());
        QVERIFY(service->login());
    }
    for (int i = 1; i <= 12; ++i) {
        contexts.push_back(std::make_unique<StressContext>(i, &shared, &completions, &destroyed));
        contexts.back()->url = pathFor(i);
        QVERIFY(service->postRequest(contexts.back().get(), false, 0));
    }
    QVERIFY(service->requestNetworkReset());
    service.reset(); // runs what was posted, ends what is on the wire
    shared = nullptr;
    for (const auto &context : contexts)
        QCOMPARE(context->processed.load() + context->aborted.load(), 1);
    QCOMPARE(completions.load(), 12);
}

void tst_TovraTaskServiceStress::operationsAfterShutdownBeganAreRefused()
{
    // A completion that runs while the service shuts down asks it for more work: refused, and the
    // context it tried to post stays with it, uncompleted.
    std::atomic<TovraTaskService *> shared { nullptr };
    std::atomic<int> completions { 0 };
    std::atomic<int> destroyed { 0 };
    auto service = std::make_unique<TovraTaskService>();
    shared = service.get();
    QVERIFY(service->login());
    StressContext late(99, &shared, &completions, &destroyed);
    late.url = pathFor(0);
    std::atomic<int> refusals { 0 };
    StressContext onTheWire(3, &shared, &completions, &destroyed);
    onTheWire.url = pathFor(3); // hangs: ended by the shutdown
    QSignalSpy arrived(m_server.get(), &LoopbackHttpServer::requestReceived);
    connect(
        &onTheWire, &TestRequestContext::signalRequestCompleted, &onTheWire,
        [&] {
            TovraTaskService *s = shared.load();
            if (!s->postRequest(&late, false, 0))
                ++refusals;
            if (!s->login())
                ++refusals;
            if (!s->requestNetworkReset())
                ++refusals;
            if (!s->setConvoBackupHold(true))
                ++refusals;
            if (!s->worker())
                ++refusals;
        },
        Qt::DirectConnection);
    QVERIFY(service->postRequest(&onTheWire, false, 0));
    QVERIFY(arrived.wait(15000));
    service.reset();
    shared = nullptr;
    QCOMPARE(onTheWire.aborted.load(), 1);
    QCOMPARE(onTheWire.errorText, QStringLiteral("Task Service not logged in."));
    QCOMPARE(refusals.load(), 5);
    QCOMPARE(late.processed.load() + late.aborted.load(), 0);
}

void tst_TovraTaskServiceStress::resetLoginLogoutFromManyThreadsWhileRequestsRun()
{
    TaskAdapter adapter([this](int id) { return pathFor(id); });
    const stress::Outcome outcome = stress::run(adapter);
    QVERIFY2(outcome.ok(), qPrintable(outcome.text()));
    QVERIFY(adapter.autoAccepted.load() > 0);
    // Released contexts are deleted on this thread's loop after their completion.
    QTRY_COMPARE_WITH_TIMEOUT(adapter.autoDestroyed.load(), adapter.autoAccepted.load(), 15000);
}

QTEST_GUILESS_MAIN(tst_TovraTaskServiceStress)
#include "tst_TovraTaskServiceStress.moc"
