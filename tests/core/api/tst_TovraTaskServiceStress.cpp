#include "ApiTestSupport.h"
#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraOnlineCheck.h"
#include "core/runtime/TovraEndpoints.h"
#include "core/runtime/TovraRuntimeGlobals.h"
#include "support/LoopbackHttpServer.h"
#include "support/TovraTestHosts.h"

#include <QReadWriteLock>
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

// The calling threads reach the service through this: destroying it first shuts the gate, so no
// caller touches the object once its destructor runs (a caller of a destroyed object is a bug of
// its own, whatever the service does).
class ServiceGate
{
public:
    explicit ServiceGate(TovraTaskService *service)
        : m_service(service)
    { }
    template <typename F> bool call(F f)
    {
        QReadLocker lock(&m_lock);
        if (!m_service)
            return false;
        f(m_service);
        return true;
    }
    TovraTaskService *close()
    {
        QWriteLocker lock(&m_lock);
        TovraTaskService *service = m_service;
        m_service = nullptr;
        return service;
    }

private:
    QReadWriteLock m_lock;
    TovraTaskService *m_service;
};

enum PostState { NotPosted = 0, Accepted = 1, Refused = 2 };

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
    constexpr int kThreads = 4;
    constexpr int kOpsPerThread = 180; // half of them post a request
    constexpr int kContextsPerThread = kOpsPerThread / 2;

    std::atomic<TovraTaskService *> shared { nullptr };
    std::atomic<int> completions { 0 };
    std::atomic<int> autoCompletions { 0 };
    std::atomic<int> destroyed { 0 };
    std::atomic<int> autoDestroyed { 0 };
    std::atomic<int> opsDone { 0 };

    std::atomic<bool> open { true }; // cleared as the service goes: waiting posters stop
    auto *service = new TovraTaskService;
    service->setTransferTimeout(500); // requests to the hanging path end by themselves too
    shared = service;
    QVERIFY(service->login());
    ServiceGate gate(service);

    // Made here, on this thread: contexts belong to the thread that reads their results. Every
    // other one is released by the service after it completes (autoDelete).
    std::vector<std::unique_ptr<StressContext>> owned;
    std::vector<StressContext *> released;
    std::vector<StressContext *> plan(size_t(kThreads * kContextsPerThread));
    std::vector<std::atomic<int>> posted(plan.size());
    for (size_t i = 0; i < plan.size(); ++i) {
        const int id = int(i) + 1;
        const bool autoDelete = i % 2 == 1;
        auto *context = new StressContext(id, &shared, autoDelete ? &autoCompletions : &completions,
            autoDelete ? &autoDestroyed : &destroyed);
        context->url = pathFor(id);
        plan[i] = context;
        posted[i] = NotPosted;
        if (autoDelete)
            released.push_back(context);
        else
            owned.emplace_back(context);
    }

    std::vector<QSemaphore> doneSignals(kThreads);
    for (size_t i = 0; i < plan.size(); ++i)
        plan[i]->doneSignal = &doneSignals[i / kContextsPerThread];

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            int next = 0;
            int waitingFor = 0;
            for (int op = 0; op < kOpsPerThread; ++op, ++opsDone) {
                bool gateOpen = true;
                switch ((op + t) % 6) {
                case 0:
                    gateOpen = gate.call([](TovraTaskService *s) { s->requestNetworkReset(); });
                    break;
                case 1:
                    gateOpen = gate.call([](TovraTaskService *s) { s->login(); });
                    break;
                case 3:
                    gateOpen = gate.call([](TovraTaskService *s) { s->logout(); });
                    break;
                default: {
                    const size_t index = size_t(t * kContextsPerThread + next++);
                    StressContext *context = plan[index];
                    const bool autoDelete = index % 2 == 1;
                    // One request of this thread at a time: the calls keep coming while it runs.
                    while (waitingFor > 0 && open) {
                        if (doneSignals[size_t(t)].tryAcquire(1, 50))
                            --waitingFor;
                    }
                    gateOpen = gate.call([&](TovraTaskService *s) {
                        posted[index] = s->postRequest(context, autoDelete, 0) ? Accepted : Refused;
                    });
                    if (posted[index] == Accepted)
                        ++waitingFor;
                    break;
                }
                }
                if (!gateOpen)
                    return; // the service is gone
            }
        });
    }

    // Half-way through, the service goes (this thread's loop keeps the server answering until
    // then).
    QTRY_VERIFY_WITH_TIMEOUT(opsDone.load() >= kThreads * kOpsPerThread / 2, 60000);
    open = false;
    delete gate.close();
    shared = nullptr;
    for (std::thread &thread : threads)
        thread.join();

    int ownedAccepted = 0;
    int autoAccepted = 0;
    for (size_t i = 0; i < plan.size(); ++i) {
        const bool autoDelete = i % 2 == 1;
        if (posted[i] == Accepted) {
            autoDelete ? ++autoAccepted : ++ownedAccepted;
            if (!autoDelete)
                QCOMPARE(plan[i]->processed.load() + plan[i]->aborted.load(), 1);
        } else {
            if (!autoDelete)
                QCOMPARE(plan[i]->processed.load() + plan[i]->aborted.load(), 0);
            if (autoDelete)
                delete plan[i]; // never handed over: still ours
        }
    }
    QVERIFY(ownedAccepted > 0 && autoAccepted > 0);
    QCOMPARE(completions.load(), ownedAccepted);
    QCOMPARE(autoCompletions.load(), autoAccepted);
    // Released contexts are deleted on this thread's loop after their completion.
    QTRY_COMPARE_WITH_TIMEOUT(autoDestroyed.load(), int(released.size()), 15000);
    owned.clear();
    QCOMPARE(destroyed.load(), int(plan.size() - released.size()));
}

QTEST_GUILESS_MAIN(tst_TovraTaskServiceStress)
#include "tst_TovraTaskServiceStress.moc"
