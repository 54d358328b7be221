// Sleep and wake of a running session, end to end: two suspend notices make one SLEEP and one
// switchboard logout; the resume makes WAKE, signs in again at once (the interval not yet due),
// announces the wake once and brings the switchboard back, without loading the session again; the
// conversations are backed up after the wake as before it.

#include "app/support/TovraMainWorld.h"
#include "core/model/TovraConvo.h"
#include "core/runtime/PowerEventState.h"
#include "core/runtime/PowerFlags.h"
#include "core/runtime/WindowsPowerEventFilter.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using namespace TovraMainTest;

namespace {
const QString kUser = QStringLiteral("gina");
const QString kPassword = QStringLiteral("gina-pass-1");
} // namespace

class tst_TovraMainSleepWake : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void twoSuspendsSleepOnce();
    void resumeSignsInAgain();

private:
    // The account has this one device.
    int switchboardChannels() const { return m_world.deployment->switchboard().loggedIn(); }

    World m_world;
    std::unique_ptr<QSignalSpy> m_switchboardLogouts;
};

void tst_TovraMainSleepWake::initTestCase()
{
    QVERIFY(m_world.setUp("tst_TovraMainSleepWake"));
    QVERIFY(m_world.registerAccountElsewhere(kUser, kPassword));
    QVERIFY(m_world.start());
    m_world.main->slotLoginStart(kUser, kPassword, QString());
    QVERIFY2(m_world.waitForState(STARTED), qPrintable(m_world.explain()));
    QVERIFY(runtimeSwitchboardService());
    QTRY_COMPARE_WITH_TIMEOUT(switchboardChannels(), 1, kWaitMs);
    m_switchboardLogouts = std::make_unique<QSignalSpy>(
        runtimeSwitchboardService(), &TovraSwitchboardService::signalLogout);
}

void tst_TovraMainSleepWake::cleanupTestCase()
{
    m_switchboardLogouts.reset();
    m_world.tearDown();
}

void tst_TovraMainSleepWake::twoSuspendsSleepOnce()
{
    WindowsPowerEventFilter *filter = m_world.main->powerEventFilter();
    QVERIFY(filter);
    QSignalSpy power(filter, &WindowsPowerEventFilter::signalWindowsPowerEvent);
    World::clearTransitions();
    filter->handlePowerEvent(PowerEvent::Suspend);
    filter->handlePowerEvent(PowerEvent::Suspend);
    QCOMPARE(power.size(), 1);
    QTRY_COMPARE(m_world.state(), SLEEP);
    // A notice that reaches the controller twice changes nothing more.
    m_world.main->slotClientSleepHandler(true);
    QCoreApplication::processEvents();
    QCOMPARE(World::transitions(), QStringList { QStringLiteral("SLEEP") });
    QCOMPARE(m_switchboardLogouts->size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(switchboardChannels(), 0, kWaitMs);
    // Asleep, the status tick starts nothing.
    const int signIns = m_world.requestsEndingWith("/doLogin.php");
    m_world.clockOffset += 1900;
    m_world.main->slotStatus();
    QCOMPARE(m_world.state(), SLEEP);
    QCOMPARE(m_world.requestsEndingWith("/doLogin.php"), signIns);
    m_world.clockOffset -= 1900;
}

void tst_TovraMainSleepWake::resumeSignsInAgain()
{
    WindowsPowerEventFilter *filter = m_world.main->powerEventFilter();
    QSignalSpy waking(m_world.main, &tovraMain::signalWakingUp);
    const int signIns = m_world.requestsEndingWith("/doLogin.php");
    const int restores = m_world.requestsEndingWith("/getGroupBackup.php");
    World::clearTransitions();
    filter->handlePowerEvent(PowerEvent::Resume);
    QTRY_COMPARE(waking.size(), 1);
    QVERIFY(!resumedFromSleep.load());
    QVERIFY2(m_world.waitForState(STARTED), qPrintable(m_world.explain()));
    QCOMPARE(World::transitions(),
        (QStringList { QStringLiteral("WAKE"), QStringLiteral("RELOGIN_STARTED"),
            QStringLiteral("RELOGIN_COMPLETE"), QStringLiteral("STARTED") }));
    QCOMPARE(m_world.requestsEndingWith("/doLogin.php"), signIns + 1);
    QCOMPARE(m_world.requestsEndingWith("/getGroupBackup.php"), restores);
    QCOMPARE(m_world.front->count(QStringLiteral("startSession")), 1);
    QTRY_COMPARE_WITH_TIMEOUT(switchboardChannels(), 1, kWaitMs);
    // Later ticks announce no second wake, and the sleep logged the switchboard out only once.
    m_world.main->slotStatus();
    m_world.main->slotStatus();
    QCOMPARE(waking.size(), 1);
    QCOMPARE(m_switchboardLogouts->size(), 1);

    // The conversations still reach the server after the wake.
    const int backups = m_world.requestsEndingWith("/setGroupBackup.php");
    TovraCore::TovraConvo::convoBackupNeeded = true;
    m_world.main->slotBackupTick();
    QTRY_COMPARE_WITH_TIMEOUT(
        m_world.requestsEndingWith("/setGroupBackup.php"), backups + 1, kWaitMs);
}

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tst_TovraMainSleepWake test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_TovraMainSleepWake.moc"
