/*
 * Checks that repeated suspend and resume events are announced once per change. applyPowerEvent()
 * is tested on flags handed to it, while WindowsPowerEventFilter is watched through its signal,
 * which carries true for suspend and false for resume, and through the globals systemSleeping and
 * resumedFromSleep. Those globals outlive a single test, so init() clears them before each one.
 * Events reach the filter either directly or through its logind source.
 */
#include "core/runtime/LogindSleepSource.h"
#include "core/runtime/PowerEventState.h"
#include "core/runtime/PowerFlags.h"
#include "core/runtime/WindowsPowerEventFilter.h"

#include <QDBusConnection>
#include <QSignalSpy>
#include <QTest>

// Lets PowerEvent be stored in a QVariant, which the data column and QFETCH below depend on.
Q_DECLARE_METATYPE(PowerEvent)

class tst_PowerEventState : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void transitions_data();
    void transitions();
    void sequenceThroughFilter();
    void logindSignalDrivesFilter();
    void noSystemBusIsNoFailure();
};

void tst_PowerEventState::init()
{
    systemSleeping = false;
    resumedFromSleep = false;
}

void tst_PowerEventState::transitions_data()
{
    QTest::addColumn<bool>("sleeping");
    QTest::addColumn<bool>("resumed");
    QTest::addColumn<PowerEvent>("event");
    QTest::addColumn<bool>("sleepingAfter");
    QTest::addColumn<bool>("resumedAfter");
    QTest::addColumn<bool>("consumed");
    QTest::addColumn<bool>("emitted");
    QTest::addColumn<bool>("isSleep");

    QTest::newRow("awake, suspend")
        << false << false << PowerEvent::Suspend << true << false << true << true << true;
    // A repeated suspend is still consumed but no longer announced, because the sleeping flag is
    // already set.
    QTest::newRow("sleeping, suspend again")
        << true << false << PowerEvent::Suspend << true << false << true << false << false;
    // Suspend also clears the resumed flag, even if nobody has handled the previous wake-up;
    // otherwise the next resume would go unannounced.
    QTest::newRow("resumed, suspend")
        << false << true << PowerEvent::Suspend << true << false << true << true << true;
    QTest::newRow("sleeping, resume")
        << true << false << PowerEvent::Resume << false << true << false << true << false;
    // Whether a resume is announced depends on the resumed flag alone, so a wake-up with no
    // suspend seen before it still gets through.
    QTest::newRow("awake, resume without suspend")
        << false << false << PowerEvent::Resume << false << true << false << true << false;
    QTest::newRow("resumed, resume again")
        << false << true << PowerEvent::Resume << false << true << false << false << false;
    QTest::newRow("awake, other event")
        << false << false << PowerEvent::Other << false << false << false << false << false;
    QTest::newRow("sleeping, other event")
        << true << false << PowerEvent::Other << true << false << false << false << false;
}

void tst_PowerEventState::transitions()
{
    QFETCH(bool, sleeping);
    QFETCH(bool, resumed);
    QFETCH(PowerEvent, event);
    // Local flags keep these rows independent of the globals that the filter uses.
    std::atomic<bool> sleepFlag { sleeping };
    std::atomic<bool> resumeFlag { resumed };

    const PowerTransition t = applyPowerEvent(event, sleepFlag, resumeFlag);
    QTEST(sleepFlag.load(), "sleepingAfter");
    QTEST(resumeFlag.load(), "resumedAfter");
    QTEST(t.consumed, "consumed");
    QTEST(t.emitted, "emitted");
    // The direction has a meaning only when something is emitted. In the four rows without
    // emission the last column is a filler and is not compared.
    if (t.emitted)
        QTEST(t.isSleep, "isSleep");
}

void tst_PowerEventState::sequenceThroughFilter()
{
    WindowsPowerEventFilter filter(nullptr, false);
    QSignalSpy spy(&filter, &WindowsPowerEventFilter::signalWindowsPowerEvent);

    QVERIFY(filter.handlePowerEvent(PowerEvent::Suspend));
    QVERIFY(filter.handlePowerEvent(PowerEvent::Suspend)); // second one taken silently
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    QVERIFY(systemSleeping);

    // Resume is announced but not consumed, hence the negation. The second call changes nothing,
    // so the total stays at 2: one suspend and one resume.
    QVERIFY(!filter.handlePowerEvent(PowerEvent::Resume));
    QVERIFY(!filter.handlePowerEvent(PowerEvent::Resume));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toBool(), false);
    QVERIFY(!systemSleeping);
    QVERIFY(resumedFromSleep);

    // The controller handles the wake-up; the next resume is news again.
    resumedFromSleep = false;
    QVERIFY(!filter.handlePowerEvent(PowerEvent::Resume));
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy.at(2).at(0).toBool(), false);
}

void tst_PowerEventState::logindSignalDrivesFilter()
{
    // With true the filter has a LogindSleepSource as its child, which findChild() can reach.
    // Calling its slot directly takes the place of the D-Bus signal, so the test does not depend
    // on a system bus.
    WindowsPowerEventFilter filter(nullptr, true);
    auto *source = filter.findChild<LogindSleepSource *>();
    QVERIFY(source);
    QSignalSpy spy(&filter, &WindowsPowerEventFilter::signalWindowsPowerEvent);

    // PrepareForSleep(true) comes before sleeping, PrepareForSleep(false) after waking.
    source->onPrepareForSleep(true);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    QVERIFY(systemSleeping);
    source->onPrepareForSleep(false);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toBool(), false);
    QVERIFY(resumedFromSleep);
}

void tst_PowerEventState::noSystemBusIsNoFailure()
{
    WindowsPowerEventFilter filter(nullptr, true);
    // Compared with the real state of the bus, so the test holds on machines with and without one.
    // Construction alone must not touch the flags either way.
    QCOMPARE(filter.isListening(), QDBusConnection::systemBus().isConnected());
    QVERIFY(!systemSleeping);
    QVERIFY(!resumedFromSleep);
}

QTEST_GUILESS_MAIN(tst_PowerEventState)
#include "tst_PowerEventState.moc"
