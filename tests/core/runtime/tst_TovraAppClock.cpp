/*
 * Drives the application clock with fake time, so that no test has to wait for real seconds.
 * init() installs a monotonic counter in milliseconds and a system time in seconds in the shared
 * test host, and cleanup() removes them. The worker runs on its own thread: a test moves the
 * counter, queues a tick and then waits with settle() or QTRY_COMPARE before it looks at the
 * result. The first settle() after construction matters, because the counter may only move once
 * the worker has started. The tick arithmetic is also checked alone, without threads.
 */
#include "core/runtime/TovraAppClock.h"
#include "core/runtime/TovraDispatch.h"
#include "core/runtime/TovraTime.h"
#include "support/TovraTestHosts.h"

#include <QtTest>

#include <atomic>

namespace {
// Atomic because the test thread changes these values while the clock thread reads them.
std::atomic<qint64> s_monotonicMs { 0 };
std::atomic<qint64> s_systemSecs { 0 };
qint64 fakeMonotonic()
{
    return s_monotonicMs.load();
}
qint64 fakeSystem()
{
    return s_systemSecs.load();
}
} // namespace

class tst_TovraAppClock : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void tickArithmetic_data();
    void tickArithmetic();
    void lateTicksDoNotDrift();
    void timeFunctionsPast2038();
    void clockRunsWithoutDatabaseService();
    void setCurrentTimeRestartsMeasurement();
    void ticksDuringSignOutEmitNothing();
    void subSecondCounter();
    void dispatchReachesGuiThreadReceivers();

private:
    void invoke(TovraAppClockWorker *worker, void (TovraAppClockWorker::*slot)());
    // Returns once the clock thread has handled everything queued to the worker before.
    void settle(TovraAppClockWorker *worker);
};

void tst_TovraAppClock::init()
{
    s_monotonicMs = 1000000;
    s_systemSecs = 1700000000;
    TovraTestHosts::shared().runtime.on_monotonicMs = &fakeMonotonic;
    TovraTestHosts::shared().runtime.on_systemTimeSecs = &fakeSystem;
    // The flag is process-wide, so it is reset before and after each test; a test that fails
    // during sign-out would otherwise silence the following ones.
    setSessionClosing(false);
}

void tst_TovraAppClock::cleanup()
{
    TovraTestHosts::shared().runtime.on_monotonicMs = nullptr;
    TovraTestHosts::shared().runtime.on_systemTimeSecs = nullptr;
    setSessionClosing(false);
}

// Elapsed time and carry are added up, and a second counts as soon as at most 25 ms are missing.
// The new carry is the sum minus the counted seconds and may be negative: 990 gives 1 s and -10,
// and the next 1030 then makes 1020, so 1 s and 20.
void tst_TovraAppClock::tickArithmetic_data()
{
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<qint64>("carry");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<qint64>("newCarry");
    QTest::newRow("on time") << 1000LL << 0LL << 1LL << 0LL;
    QTest::newRow("10 ms early counts") << 990LL << 0LL << 1LL << -10LL;
    QTest::newRow("then 30 ms late") << 1030LL << -10LL << 1LL << 20LL;
    QTest::newRow("25 ms early counts") << 975LL << 0LL << 1LL << -25LL;
    QTest::newRow("26 ms early does not") << 974LL << 0LL << 0LL << 974LL;
    QTest::newRow("30 ms early does not") << 970LL << 0LL << 0LL << 970LL;
    // The sum of 1970 is 30 ms short of two seconds, more than the tolerance, so one second counts
    // and 970 ms are kept for the next tick.
    QTest::newRow("carried remainder is not lost") << 1000LL << 970LL << 1LL << 970LL;
    QTest::newRow("carried remainder completes a second") << 1030LL << 970LL << 2LL << 0LL;
    QTest::newRow("late by half") << 1500LL << 0LL << 1LL << 500LL;
    QTest::newRow("late by half twice") << 1500LL << 500LL << 2LL << 0LL;
    QTest::newRow("no time") << 0LL << 0LL << 0LL << 0LL;
    // A negative elapsed time gives neither seconds nor a negative carry, so later ticks are not
    // held back by it.
    QTest::newRow("counter went back") << -40LL << 0LL << 0LL << 0LL;
    // 4294967296 is 2 to the power of 32. A 32-bit millisecond count would wrap to 1000 here and
    // report a single second.
    QTest::newRow("past 49.7 days") << 4294967296LL + 1000 << 0LL << 4294968LL << 296LL;
}

void tst_TovraAppClock::tickArithmetic()
{
    QFETCH(qint64, elapsed);
    QFETCH(qint64, carry);
    QFETCH(qint64, seconds);
    QFETCH(qint64, newCarry);
    const TovraTickResult r = appClockTick(elapsed, carry);
    QCOMPARE(r.seconds, seconds);
    QCOMPARE(r.carryMs, newCarry);
}

void tst_TovraAppClock::lateTicksDoNotDrift()
{
    // Ten ticks 100 ms late each: 11 s have passed, and the clock says so.
    qint64 total = 0;
    qint64 carry = 0;
    for (int i = 0; i < 10; ++i) {
        // The carry grows by 100 with each tick and reaches 900 after the ninth. The tenth then
        // sums to 2000 and counts two seconds, which makes 9 + 2 = 11.
        const TovraTickResult r = appClockTick(1100, carry);
        total += r.seconds;
        carry = r.carryMs;
    }
    QCOMPARE(total, 11LL);
}

void tst_TovraAppClock::timeFunctionsPast2038()
{
    s_systemSecs = 4102444800LL; // 2100-01-01
    // One day plus 999 ms: the part below a second is cut off and not rounded, so the boot time
    // lies exactly 86400 s back.
    s_monotonicMs = 86400LL * 1000 + 999;
    QCOMPARE(currentUnixTime(), 4102444800LL);
    QCOMPARE(bootTime(), 4102444800LL - 86400);

    TovraTestHosts::shared().runtime.on_monotonicMs = nullptr; // the system's sources
    TovraTestHosts::shared().runtime.on_systemTimeSecs = nullptr;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // The second may change between the two reads, hence the tolerance of one.
    QVERIFY(qAbs(currentUnixTime() - now) <= 1);
    QVERIFY(bootTime() <= currentUnixTime());
}

// Only queues the call, so that the slot runs on the worker's own thread. On return the tick may
// still be pending.
void tst_TovraAppClock::invoke(TovraAppClockWorker *worker, void (TovraAppClockWorker::*slot)())
{
    QVERIFY(QMetaObject::invokeMethod(worker, slot, Qt::QueuedConnection));
}

// Posts an empty call behind everything already queued and blocks until it has run. This works
// only from another thread than the worker's; on the same one it would wait for itself forever.
void tst_TovraAppClock::settle(TovraAppClockWorker *worker)
{
    QVERIFY(QMetaObject::invokeMethod(
        worker, [] {}, Qt::BlockingQueuedConnection));
}

void tst_TovraAppClock::clockRunsWithoutDatabaseService()
{
    // No runtime and no database service: the clock reports it and keeps time instead of exiting.
    QTest::ignoreMessage(QtCriticalMsg, "APP CLOCK THREAD: Cannot connect to database service.");
    TovraAppClock clock(5000, 1, 3600000); // an hour: the real timer never fires during the test
    TovraAppClockWorker *worker = clock.worker();
    settle(worker); // started
    QVERIFY(!worker->expiryConnected());
    QCOMPARE(worker->currentTime(), 5000LL);
    QVERIFY(worker->thread() != QThread::currentThread());

    // Moved only after settle(), so the worker has started from the old value and sees exactly
    // 1000 ms pass.
    s_monotonicMs += 1000;
    invoke(worker, &TovraAppClockWorker::tick);
    QTRY_COMPARE(worker->currentTime(), 5001LL);
}

void tst_TovraAppClock::setCurrentTimeRestartsMeasurement()
{
    // Has to precede the construction, since the message comes while the clock starts. An expected
    // message that never arrives fails the test.
    QTest::ignoreMessage(QtCriticalMsg, "APP CLOCK THREAD: Cannot connect to database service.");
    TovraAppClock clock(100, 1, 3600000);
    TovraAppClockWorker *worker = clock.worker();
    settle(worker); // started
    QList<qint64> cleanerTimes;
    // Lives on this thread, so the queued lambda runs here and the list needs no lock.
    QObject receiver;
    connect(
        worker, &TovraAppClockWorker::runConvoCleaner, &receiver,
        [&cleanerTimes](qint64 t) { cleanerTimes << t; }, Qt::QueuedConnection);

    s_monotonicMs += 800; // measured before the new time is set; must not count afterwards
    QVERIFY(QMetaObject::invokeMethod(
        worker, [worker] { worker->setcurrenttime(3000000000LL); },
        Qt::QueuedConnection)); // past 2038
    // The worker reads the counter only when the queued call runs. Without this wait it could see
    // the next 300 ms already and measure from the wrong point.
    settle(worker);
    // 300 ms make no second and a further 700 complete one, hence 3000000000 followed by
    // 3000000001. Had the earlier 800 ms counted, the first tick would already have reached 1100
    // and moved the time on.
    s_monotonicMs += 300;
    invoke(worker, &TovraAppClockWorker::tick);
    settle(worker);
    s_monotonicMs += 700;
    invoke(worker, &TovraAppClockWorker::tick);
    QTRY_COMPARE(cleanerTimes.size(), 2);
    QCOMPARE(cleanerTimes, (QList<qint64> { 3000000000LL, 3000000001LL }));
}

void tst_TovraAppClock::ticksDuringSignOutEmitNothing()
{
    QTest::ignoreMessage(QtCriticalMsg, "APP CLOCK THREAD: Cannot connect to database service.");
    TovraAppClock clock(10, 1, 3600000);
    TovraAppClockWorker *worker = clock.worker();
    settle(worker); // started
    QList<qint64> cleanerTimes;
    QObject receiver; // on this thread, like the database worker on its own
    connect(
        worker, &TovraAppClockWorker::runConvoCleaner, &receiver,
        [&cleanerTimes](qint64 t) { cleanerTimes << t; }, Qt::QueuedConnection);

    setSessionClosing(true);
    s_monotonicMs += 1000;
    invoke(worker, &TovraAppClockWorker::tick);
    QTRY_COMPARE(worker->currentTime(), 11LL); // time advances during sign-out

    // Cleared only once the first tick has shown its effect. Any sooner, that tick could run with
    // the flag already off and ask for expiry at 11.
    setSessionClosing(false);
    s_monotonicMs += 1000;
    invoke(worker, &TovraAppClockWorker::tick);
    QTRY_COMPARE(cleanerTimes.size(), 1);
    QCOMPARE(cleanerTimes.first(), 12LL); // only the tick after sign-out asked for expiry
}

void tst_TovraAppClock::subSecondCounter()
{
    QTest::ignoreMessage(QtCriticalMsg, "APP CLOCK THREAD: Cannot connect to database service.");
    TovraAppClock clock(10, 1, 3600000);
    TovraAppClockWorker *worker = clock.worker();
    settle(worker); // started
    QCOMPARE(worker->subSecondCounter(), 0);
    // Returns the current value and then adds one, so two calls in a row give 0 and 1.
    QCOMPARE(worker->takeSubSecond(), 0);
    QCOMPARE(worker->takeSubSecond(), 1);
    worker->setSubSecondCounter(40);
    QCOMPARE(worker->subSecondCounter(), 40);

    // A tick that completes a second sets the counter from 40 back to 0, so the numbering begins
    // again within each second.
    s_monotonicMs += 1000;
    invoke(worker, &TovraAppClockWorker::tick);
    QTRY_COMPARE(worker->subSecondCounter(), 0);
}

void tst_TovraAppClock::dispatchReachesGuiThreadReceivers()
{
    // Each call returns the same object, and it belongs to the thread that runs the tests.
    QVERIFY(tovraDispatch() == tovraDispatch());
    QCOMPARE(tovraDispatch()->thread(), QThread::currentThread());
    QStringList received;
    QObject searchModel;
    connect(tovraDispatch(), &TovraCore::TovraDispatch::signalMessageExpired, &searchModel,
        [&received](const QString &id) { received << id; });

    QScopedPointer<QThread> expiry(QThread::create([] { dispatchMessageExpired("m-1"); }));
    expiry->start();
    // Waiting for the thread processes no events here, so "m-1" arrives only while QTRY_COMPARE
    // below runs the event loop.
    QVERIFY(expiry->wait());
    QTRY_COMPARE(received, QStringList { "m-1" }); // delivered on this thread's event loop
    // Sent from the receiver's own thread, the signal arrives before the call returns, so a plain
    // QCOMPARE is enough.
    dispatchMessageExpired("m-2");
    QCOMPARE(received, (QStringList { "m-1", "m-2" }));
}

QTEST_GUILESS_MAIN(tst_TovraAppClock)
#include "tst_TovraAppClock.moc"
