// The services' threads started on demand, as the program makes them: none runs until work is
// handed over or the runtime starts them all at sign-in; then each runs once and does the work. A
// service that goes without its thread ever starting deletes its worker (the sanitizer build
// checks that nothing leaks) and runs nothing that waited for it.

#include "core/api/ApiTestSupport.h"
#include "core/api/TovraRequestTypes.h"
#include "core/transport/TovraDatabaseService.h"
#include "core/transport/TovraDatabaseThread.h"
#include "core/transport/TovraDirSearchService.h"
#include "core/transport/TovraDirSearchThread.h"
#include "core/transport/TovraFriendFinderService.h"
#include "core/transport/TovraMessageCheckThread.h"
#include "core/transport/TovraMessageCommitThread.h"
#include "core/transport/TovraMessageDownloadThread.h"
#include "core/transport/TovraMessageSendThread.h"
#include "core/transport/TovraMessageService.h"
#include "core/transport/TovraMockService.h"
#include "core/transport/TovraMockThread.h"
#include "core/transport/TovraShredderService.h"
#include "core/transport/TovraSwitchboardService.h"
#include "core/transport/TovraSwitchboardThread.h"
#include "support/TovraTestHosts.h"
#include "transfer/TovraFileTransferService.h"
#include "transfer/TovraFileTransferThread.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using Start = TovraWorkerBase::ThreadStart;

// The names of this process's threads as the system shows them (cut to 15 bytes).
QStringList runningThreadNames()
{
    // Linux gives each thread of a process a directory under /proc/self/task, and the comm file in
    // it holds the thread's name. The list covers the whole process, the test's own thread
    // included, so callers look for particular names and never compare the whole list.
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        // A thread may end between the directory listing and this open; its file is then gone and
        // the thread is left out. The text ends with a line break, which trimmed() removes so that
        // names compare equal.
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(comm.readAll().trimmed());
    }
    return names;
}

// Cuts a full thread name the way the system does, so it can be compared with
// runningThreadNames(). tovraMessageSendThread becomes tovraMessageSen, while tovraTaskThread has
// exactly 15 letters and stays as it is. The four message threads still differ after the cut (Sen,
// Che, Dow, Com); a new name has to differ from the others within its first 15 letters too.
QString systemName(const QString &threadName)
{
    return threadName.left(15);
}

// True once the worker ran everything queued for it before (false after 15 s).
bool drained(QObject *worker)
{
    // Shared with the queued call, because after a timeout that call may still run when this
    // function has returned. Atomic, because the worker's thread writes it while this thread polls
    // it.
    auto done = std::make_shared<std::atomic<bool>>(false);
    // Calls queued for one object run in the order they were posted, so this one comes after the
    // work handed over earlier. Queuing it starts no thread: if the worker's thread is not
    // running, the wait below ends with false.
    QMetaObject::invokeMethod(
        worker, [done] { done->store(true); }, Qt::QueuedConnection);
    return QTest::qWaitFor([&done] { return done->load(); }, 15000);
}

// Tries a real connection. A refusal returns false early, silence returns false after 2 s, and the
// socket closes on return either way.
bool listening(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(2000);
}

// Port 0 lets the system choose an unused port. The probe closes on return, so the caller can bind
// the number itself; 0 means that listening failed.
quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// One service kind: how it is made, what must not start its thread, what the runtime calls at
// sign-in, and a piece of work whose outcome shows the worker ran it.
struct ServiceKind
{
    // The full names, not cut; runsOnce() and runsNone() pass them through systemName() before
    // comparing. A kind may have more than one thread, as the message service does.
    QStringList threads;
    // The caller owns the returned service; the tests put it into a unique_ptr at once, so a check
    // that returns early still deletes it.
    std::function<QObject *(Start)> make;
    // The workers the service shows.
    std::function<QList<TovraWorkerBase *>(QObject *)> workers;
    // Calls made before any work. They may queue something for the worker, but the thread must
    // still not have started when they return.
    std::function<void(QObject *)> idle;
    // Has to return true when called again on a running service as well:
    // signInStartsTheThreadOnce() calls it twice.
    std::function<bool(QObject *)> startAll;
    // Returns true only when the outcome was seen, not merely when the work was accepted. It is
    // run twice on one service by firstWorkStartsTheThread(), so it has to succeed from the state
    // its first run leaves behind.
    std::function<bool(QObject *)> work;
};

// An unchecked cast: S must be the class that the make function of the same ServiceKind creates.
template <class S> S *as(QObject *service)
{
    return static_cast<S *>(service);
}

// Built on the first call and constant from then on, so the references the tests keep to its
// elements stay valid. Building the table only stores functions; no service exists until a test
// calls make. The position of an entry is its row number, and kNames follows the same order.
const QVector<ServiceKind> &kinds()
{
    static const QVector<ServiceKind> all = [] {
        QVector<ServiceKind> k;
        // A sign-in and the flags only ready the worker: queued, they run first once the first
        // request starts the thread, so the local request finds the worker signed in.
        k << ServiceKind { { QStringLiteral("tovraTaskThread") },
            [](Start s) { return new TovraTaskService(nullptr, s); },
            [](QObject *o) {
                return QList<TovraWorkerBase *> { as<TovraTaskService>(o)->worker() };
            },
            [](QObject *o) {
                auto *task = as<TovraTaskService>(o);
                task->login();
                task->setContactBackupHold(true);
                task->requestNetworkReset();
            },
            [](QObject *o) { return as<TovraTaskService>(o)->startThread(); },
            [](QObject *o) {
                TestRequestContext context(RequestContactCreate);
                CompletionCounter done(&context);
                // A refused request returns false without waiting. Otherwise the request must
                // complete once, counted as local and not as aborted.
                return as<TovraTaskService>(o)->postRequest(&context, false, 0) && done.waitFor(1)
                    && context.local.load() == 1 && context.aborted.load() == 0;
            } };
        k << ServiceKind { { QStringLiteral("tovraMessageSendThread"),
                               QStringLiteral("tovraMessageCheckThread"),
                               QStringLiteral("tovraMessageDownloadThread"),
                               QStringLiteral("tovraMessageCommitThread") },
            [](Start s) { return new TovraMessageService(TovraMessageTimings(), nullptr, s); },
            [](QObject *o) {
                auto *m = as<TovraMessageService>(o);
                return QList<TovraWorkerBase *> { m->sendWorker(), m->checkWorker(),
                    m->downloadWorker(), m->commitWorker() };
            },
            [](QObject *o) {
                as<TovraMessageService>(o)->logout(1);
                as<TovraMessageService>(o)->resetNetwork();
            },
            [](QObject *o) { return as<TovraMessageService>(o)->startThreads(); },
            [](QObject *o) {
                // On the second run the service is already logged in: login() must still return
                // true, and the wait is met at once.
                auto *m = as<TovraMessageService>(o);
                return m->login()
                    && QTest::qWaitFor([m] { return m->serviceState() == ServiceLoggedIn; }, 15000);
            } };
        k << ServiceKind { { QStringLiteral("tovraSwitchboardThread") },
            [](Start s) { return new TovraSwitchboardService({}, nullptr, s); },
            [](QObject *o) {
                return QList<TovraWorkerBase *> { as<TovraSwitchboardService>(o)->worker() };
            },
            [](QObject *o) { as<TovraSwitchboardService>(o)->logout(); },
            [](QObject *o) { return as<TovraSwitchboardService>(o)->startThread(); },
            [](QObject *o) {
                // Nobody listens on the port: the worker's attempt leaves the idle states.
                auto *sb = as<TovraSwitchboardService>(o);
                return sb->login(QStringLiteral("http://127.0.0.1:1"), QStringLiteral("u"),
                           QStringLiteral("a"), QStringLiteral("t"), QStringLiteral("n"), false)
                    && QTest::qWaitFor(
                        [sb] {
                            // The state is polled, so the attempt may already have failed by the
                            // time it is looked at; that is why disconnected is accepted besides
                            // logging in.
                            const SBConnectionState state = sb->connectionState();
                            return state == SB_LOGGING_IN || state == SB_DISCONNECTED;
                        },
                        15000);
            } };
        k << ServiceKind { { QStringLiteral("tovraFileTransferThread") },
            [](Start s) { return new TovraFileTransferService(nullptr, s); },
            [](QObject *o) {
                return QList<TovraWorkerBase *> { as<TovraFileTransferService>(o)->worker() };
            },
            [](QObject *o) { as<TovraFileTransferService>(o)->logout(); },
            [](QObject *o) { return as<TovraFileTransferService>(o)->startThread(); },
            [](QObject *o) {
                auto *files = as<TovraFileTransferService>(o);
                // The endpoint is port 1 on this machine, as for the switchboard, yet the
                // logged-in state is expected: the check needs the worker to take the login, not a
                // storage server that answers.
                return files->login(QStringLiteral("bucket"), QStringLiteral("key"),
                           QStringLiteral("secret"), QStringLiteral("https://127.0.0.1:1"))
                    && QTest::qWaitFor(
                        [files] { return files->serviceState() == ServiceLoggedIn; }, 15000);
            } };
        k << ServiceKind { { QStringLiteral("TovraDirSearchThread") },
            [](Start s) { return new TovraDirSearchService(nullptr, s); },
            [](QObject *o) {
                return QList<TovraWorkerBase *> { as<TovraDirSearchService>(o)->worker() };
            },
            [](QObject *) {},
            [](QObject *o) { return as<TovraDirSearchService>(o)->startThread(); },
            [](QObject *o) {
                auto *search = as<TovraDirSearchService>(o);
                // Cancelling needs no search in progress. sendCommand() itself has to start the
                // thread, since drained() only queues a call and would give up after 15 s on a
                // thread that does not run.
                return search->sendCommand(TovraDirSearchService::CommandCancel, QString())
                    && drained(search->worker());
            } };
        // With no task service in this process the worker ends the request as not posted.
        k << ServiceKind { { QStringLiteral("TovraDatabaseThread") },
            [](Start s) { return new TovraDatabaseService(nullptr, s); },
            [](QObject *o) {
                return QList<TovraWorkerBase *> { as<TovraDatabaseService>(o)->worker() };
            },
            [](QObject *) {}, [](QObject *o) { return as<TovraDatabaseService>(o)->startThread(); },
            [](QObject *o) {
                TestRequestContext context(RequestContactCreate);
                CompletionCounter done(&context);
                // An abort alone could also come from makeRequest() in the calling thread.
                // Comparing the thread recorded in the context with the current one shows that the
                // worker ended the request.
                return as<TovraDatabaseService>(o)->makeRequest(&context, false, 0)
                    && done.waitFor(1) && context.aborted.load() == 1
                    && context.workerThread != QThread::currentThread();
            } };
        k << ServiceKind { { QStringLiteral("TovraShredderThread") },
            [](Start s) { return new TovraShredderService(6, TovraShredderLimits(), nullptr, s); },
            [](QObject *o) {
                return QList<TovraWorkerBase *> { as<TovraShredderService>(o)->worker() };
            },
            [](QObject *o) { as<TovraShredderService>(o)->stopShredding(false); },
            [](QObject *o) { return as<TovraShredderService>(o)->startThread(); },
            [](QObject *o) {
                auto *shredder = as<TovraShredderService>(o);
                // As with the directory search, the start call must set the thread going;
                // drained() then shows that the worker got through its queue.
                return shredder->startShredding() && drained(shredder->worker());
            } };
        k << ServiceKind { { QStringLiteral("TovraFriendFinderThread") },
            [](Start s) {
                return new TovraFriendFinderService(TovraFriendFinderService::kScanCap, nullptr, s);
            },
            [](QObject *o) {
                return QList<TovraWorkerBase *> { as<TovraFriendFinderService>(o)->worker() };
            },
            [](QObject *o) { as<TovraFriendFinderService>(o)->stopScan(); },
            [](QObject *o) { return as<TovraFriendFinderService>(o)->startThread(); },
            [](QObject *o) {
                auto *finder = as<TovraFriendFinderService>(o);
                return finder->startScan() && drained(finder->worker());
            } };
        // The server listens once its thread runs: before that a connection is refused.
        k << ServiceKind { { QStringLiteral("TovraMockThread") },
            [](Start s) {
                // Chosen anew for each service, so a service made later in the same test does not
                // depend on the port of the one before.
                const quint16 port = freePort();
                auto *mock = new TovraMockService(QStringLiteral("MockServer"), port, nullptr, s);
                // The idle and work functions receive only the QObject, so the port travels with
                // the service as a dynamic property.
                mock->setProperty("testPort", port);
                return mock;
            },
            [](QObject *o) {
                return QList<TovraWorkerBase *> { as<TovraMockService>(o)->worker() };
            },
            [](QObject *o) {
                const auto port = quint16(o->property("testPort").toUInt());
                // QVERIFY returns from this lambda only. QtTest still records the failure for the
                // running test, whose later steps go on.
                QVERIFY(!listening(port));
            },
            [](QObject *o) { return as<TovraMockService>(o)->startThread(); },
            [](QObject *o) {
                const auto port = quint16(o->property("testPort").toUInt());
                // Each poll is a connection attempt. The first that succeeds shows that the
                // server's thread has started and opened the port.
                return as<TovraMockService>(o)->sendEndSync()
                    && QTest::qWaitFor([port] { return listening(port); }, 15000);
            } };
        return k;
    }();
    return all;
}

// The row names, in the order of kinds(). rows() counts up to kinds().size() and indexes this
// array with the same number, so a new kind needs its name here at the same position; without it
// the index would run past the end.
const char *const kNames[] = { "task", "message", "switchboard", "file transfer",
    "directory search", "database", "shredder", "friend finder", "mock" };

} // namespace

// Runs four scenarios over the nine kinds, 36 rows in all. Each row makes its own services and
// deletes them before it ends, and it first waits until threads of the same names from earlier
// rows have gone, because the thread names are looked up process-wide.
class tst_TovraServiceThreads : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void deferredServiceRunsNoThread_data() { rows(); }
    void deferredServiceRunsNoThread();
    void firstWorkStartsTheThread_data() { rows(); }
    void firstWorkStartsTheThread();
    void signInStartsTheThreadOnce_data() { rows(); }
    void signInStartsTheThreadOnce();
    void unstartedServiceGoesCleanly_data() { rows(); }
    void unstartedServiceGoesCleanly();

private:
    static void rows();
    // Each of the kind's threads runs, once.
    static bool runsOnce(const ServiceKind &kind, QString *why);
    // The service may be null once it has been deleted; then only the system's thread names are
    // checked.
    static bool runsNone(const ServiceKind &kind, QObject *service, QString *why);
    // The threads of an earlier row are gone (a joined thread leaves /proc just after its end).
    static bool earlierRowsGone(const ServiceKind &kind);
};

void tst_TovraServiceThreads::initTestCase()
{
    // A skip in initTestCase() skips all the tests of the class, so none of them reads an empty
    // thread list as proof that nothing runs.
    if (!QFileInfo::exists(QStringLiteral("/proc/self/task")))
        QSKIP("the threads are listed through /proc");
    TovraTestHosts::shared().api.setOnline(true);
}

void tst_TovraServiceThreads::rows()
{
    // The column holds an index into kinds(), since a ServiceKind would need to be registered as a
    // metatype before it could be test data.
    QTest::addColumn<int>("kind");
    for (int i = 0; i < kinds().size(); ++i)
        QTest::newRow(kNames[i]) << i;
}

bool tst_TovraServiceThreads::runsOnce(const ServiceKind &kind, QString *why)
{
    // A new thread names itself as it begins: wait for the name, then count.
    const bool named = QTest::qWaitFor(
        [&kind] {
            const QStringList running = runningThreadNames();
            for (const QString &name : kind.threads) {
                if (!running.contains(systemName(name)))
                    return false;
            }
            return true;
        },
        15000);
    const QStringList running = runningThreadNames();
    for (const QString &name : kind.threads) {
        // None means that the thread never took its name within the wait; two means a second start
        // or a thread left from an earlier row. A second start would read "tovraTaskThread runs 2
        // times (named: 1)", where 1 says that the wait above had succeeded.
        if (running.count(systemName(name)) != 1) {
            *why = QStringLiteral("%1 runs %2 times (named: %3)")
                       .arg(name)
                       .arg(running.count(systemName(name)))
                       .arg(named);
            return false;
        }
    }
    return true;
}

bool tst_TovraServiceThreads::runsNone(const ServiceKind &kind, QObject *service, QString *why)
{
    const QStringList running = runningThreadNames();
    for (const QString &name : kind.threads) {
        if (running.contains(systemName(name))) {
            *why = name + QStringLiteral(" runs");
            return false;
        }
    }
    // A thread that has only just started may not carry its name yet, so the list above could miss
    // it. The worker's own flag and its QThread show such a start.
    const QList<TovraWorkerBase *> workers
        = service ? kind.workers(service) : QList<TovraWorkerBase *>();
    for (TovraWorkerBase *worker : workers) {
        if (!worker || worker->threadStarted() || worker->thread()->isRunning()) {
            *why = worker ? worker->threadName() + QStringLiteral(" was started")
                          : QStringLiteral("a worker is missing");
            return false;
        }
    }
    return true;
}

bool tst_TovraServiceThreads::earlierRowsGone(const ServiceKind &kind)
{
    QString why;
    // Only the names are compared, as there is no service to ask yet. The reason is dropped; a
    // thread that stays for 15 s gives false, and the caller's check fails before it makes a
    // service of its own.
    return QTest::qWaitFor([&] { return runsNone(kind, nullptr, &why); }, 15000);
}

void tst_TovraServiceThreads::deferredServiceRunsNoThread()
{
    QFETCH(int, kind);
    const ServiceKind &k = kinds().at(kind);
    QVERIFY(earlierRowsGone(k));
    QString why;

    std::unique_ptr<QObject> deferred(k.make(TovraWorkerBase::StartOnDemand));
    k.idle(deferred.get());
    // Runs what idle() may have posted to this thread, so that a start delayed that way would show
    // in the check below.
    QCoreApplication::processEvents();
    QVERIFY2(runsNone(k, deferred.get(), &why), qPrintable(why));
    // Deleted before the second service is made, so the names counted next belong to that one
    // alone.
    deferred.reset();

    // The same probe sees a service made the default way, which starts at once.
    std::unique_ptr<QObject> atOnce(k.make(TovraWorkerBase::StartAtOnce));
    QVERIFY2(runsOnce(k, &why), qPrintable(why));
    for (TovraWorkerBase *worker : k.workers(atOnce.get()))
        QVERIFY(worker->threadStarted());
}

void tst_TovraServiceThreads::firstWorkStartsTheThread()
{
    QFETCH(int, kind);
    const ServiceKind &k = kinds().at(kind);
    QVERIFY(earlierRowsGone(k));
    std::unique_ptr<QObject> service(k.make(TovraWorkerBase::StartOnDemand));
    // For the task service this queues the sign-in that the later request relies on, so it has to
    // come before the work.
    k.idle(service.get());
    QString why;
    QVERIFY2(runsNone(k, service.get(), &why), qPrintable(why));
    // The first work has to start the thread by itself; startAll is not called in this test.
    QVERIFY(k.work(service.get()));
    QVERIFY2(runsOnce(k, &why), qPrintable(why));
    // Work handed over while it runs starts nothing more.
    QVERIFY(k.work(service.get()));
    QVERIFY2(runsOnce(k, &why), qPrintable(why));
}

void tst_TovraServiceThreads::signInStartsTheThreadOnce()
{
    QFETCH(int, kind);
    const ServiceKind &k = kinds().at(kind);
    QVERIFY(earlierRowsGone(k));
    std::unique_ptr<QObject> service(k.make(TovraWorkerBase::StartOnDemand));
    k.idle(service.get());
    // No work has been handed over yet, so the threads counted next can come only from this call.
    QVERIFY(k.startAll(service.get()));
    QString why;
    QVERIFY2(runsOnce(k, &why), qPrintable(why));
    // A sign-in after a sign-out, or a second account: started again, nothing starts twice.
    QVERIFY(k.startAll(service.get()));
    // Shows that the worker still does its work after the repeated start, not just that the number
    // of threads is right.
    QVERIFY(k.work(service.get()));
    QVERIFY2(runsOnce(k, &why), qPrintable(why));
}

void tst_TovraServiceThreads::unstartedServiceGoesCleanly()
{
    QFETCH(int, kind);
    const ServiceKind &k = kinds().at(kind);
    QVERIFY(earlierRowsGone(k));
    std::unique_ptr<QObject> service(k.make(TovraWorkerBase::StartOnDemand));
    k.idle(service.get()); // queued for the worker, never to run
    // A QPointer turns null when its object is deleted, which is how the workers' end is seen
    // below without touching freed memory.
    QList<QPointer<TovraWorkerBase>> workers;
    // QSignalSpy cannot be copied, so each one is held by pointer. The spies outlive the workers
    // they watch and keep their counts after the service is gone.
    std::vector<std::unique_ptr<QSignalSpy>> reports;
    for (TovraWorkerBase *worker : k.workers(service.get())) {
        workers << worker;
        reports.push_back(
            std::make_unique<QSignalSpy>(worker, &TovraWorkerBase::loginStateReported));
    }
    // Destroys the service while the calls queued by idle() are still waiting.
    service.reset();
    // Deleted with the service, not left for a thread's end that never comes.
    for (const QPointer<TovraWorkerBase> &worker : qAsConst(workers))
        QVERIFY(worker.isNull());
    // Delivers whatever is still posted to objects of this thread, so the counts below are taken
    // after anything left over had its chance to run.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    for (const auto &spy : reports)
        QCOMPARE(spy->count(), 0); // the queued sign-in or sign-out never ran
    QString why;
    QVERIFY2(runsNone(k, nullptr, &why), qPrintable(why));
}

QTEST_GUILESS_MAIN(tst_TovraServiceThreads)
#include "tst_TovraServiceThreads.moc"
