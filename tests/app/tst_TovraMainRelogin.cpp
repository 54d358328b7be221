// A running session, end to end: every 1,800 s (at the next status tick) it signs in again
// (STARTED -> RELOGIN_STARTED -> RELOGIN_COMPLETE -> STARTED) without loading the session again;
// while the machine is offline the attempt moves 20 s on at each tick; a re-sign-in the server
// refuses leaves RELOGIN_FAILED and is tried again at the next tick; the switchboard's code 4
// signs in again; the refusal codes 3, 4 and 56 sign out with their modes, on a re-sign-in as on a
// fresh sign-in.

#include "app/support/TovraMainWorld.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using namespace TovraMainTest;

namespace {
const QString kUser = QStringLiteral("erin");
const QString kPassword = QStringLiteral("erin-pass-1");
const QStringList kRelogin { QStringLiteral("RELOGIN_STARTED"), QStringLiteral("RELOGIN_COMPLETE"),
    QStringLiteral("STARTED") };
} // namespace

class tst_TovraMainRelogin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void tickBeforeTheIntervalDoesNothing();
    void signsInAgainAfterTheInterval();
    void offlinePostponesTwentySecondsAtATime();
    void refusedReSignInIsRetried();
    void switchboardKick4SignsInAgain();
    void kickCodeSignsOut_data();
    void kickCodeSignsOut();

private:
    qint64 &lastLoginTime() { return TovraMainTestAccess::lastLoginTime(*m_world.main); }
    // One status tick, as the timer gives it.
    void tick() { m_world.main->slotStatus(); }

    World m_world;
};

void tst_TovraMainRelogin::initTestCase()
{
    QVERIFY(m_world.setUp("tst_TovraMainRelogin"));
    QVERIFY(m_world.registerAccountElsewhere(kUser, kPassword));
    QVERIFY(m_world.start());
    m_world.main->slotLoginStart(kUser, kPassword, QString());
    QVERIFY2(m_world.waitForState(STARTED), qPrintable(m_world.explain()));
    QVERIFY(m_world.main->statusTick().isActive());
}

void tst_TovraMainRelogin::cleanupTestCase()
{
    m_world.tearDown();
}

void tst_TovraMainRelogin::tickBeforeTheIntervalDoesNothing()
{
    const int signIns = m_world.requestsEndingWith("/doLogin.php");
    const qint64 last = lastLoginTime();
    m_world.clockOffset += 1700;
    tick();
    QCOMPARE(m_world.state(), STARTED);
    QCOMPARE(lastLoginTime(), last);
    QCOMPARE(m_world.requestsEndingWith("/doLogin.php"), signIns);
}

void tst_TovraMainRelogin::signsInAgainAfterTheInterval()
{
    QSignalSpy online(m_world.main, &TovraAppControl::signalOnlineFlag);
    const int signIns = m_world.requestsEndingWith("/doLogin.php");
    const int invites = m_world.requestsEndingWith("/getNetworkInvites.php");
    const int restores = m_world.requestsEndingWith("/getGroupBackup.php");
    const int inputs = m_world.front->count(QStringLiteral("storeLoginInput"));
    World::clearTransitions();
    m_world.clockOffset += 101; // 1,801 s after the sign-in
    tick();
    QCOMPARE(m_world.state(), RELOGIN_STARTED);
    QTRY_COMPARE_WITH_TIMEOUT(World::transitions(), kRelogin, kWaitMs);
    QCOMPARE(m_world.requestsEndingWith("/doLogin.php"), signIns + 1);
    QCOMPARE(online.size(), 1);
    QCOMPARE(online.first().value(0).toBool(), true);
    QCOMPARE(m_world.front->count(QStringLiteral("storeLoginInput")), inputs + 1);
    // The session is not loaded again.
    QCOMPARE(m_world.requestsEndingWith("/getNetworkInvites.php"), invites);
    QCOMPARE(m_world.requestsEndingWith("/getGroupBackup.php"), restores);
    QCOMPARE(m_world.front->count(QStringLiteral("startSession")), 1);
    const qint64 now = m_world.main->nowSecs();
    QVERIFY(qAbs(lastLoginTime() - now) <= 5);
}

void tst_TovraMainRelogin::offlinePostponesTwentySecondsAtATime()
{
    const int signIns = m_world.requestsEndingWith("/doLogin.php");
    m_world.online = false;
    m_world.clockOffset += 1900;
    World::clearLog();
    const qint64 last = lastLoginTime();
    for (int i = 1; i <= 3; ++i) {
        tick();
        QCOMPARE(lastLoginTime(), last + 20 * i);
        QCOMPARE(m_world.state(), STARTED);
    }
    QCOMPARE(World::logged(QStringLiteral("RELOGIN: supressing relogin due to no network "
                                          "connectivity.")),
        3);
    QCOMPARE(m_world.requestsEndingWith("/doLogin.php"), signIns);

    // Back online: the next tick signs in again.
    m_world.online = true;
    World::clearTransitions();
    tick();
    QTRY_COMPARE_WITH_TIMEOUT(World::transitions(), kRelogin, kWaitMs);
    QCOMPARE(m_world.requestsEndingWith("/doLogin.php"), signIns + 1);
}

void tst_TovraMainRelogin::refusedReSignInIsRetried()
{
    QSignalSpy online(m_world.main, &TovraAppControl::signalOnlineFlag);
    m_world.deployment->setSignInRefusal(13);
    m_world.clockOffset += 1900;
    World::clearTransitions();
    const int shown = m_world.front->messageTexts().size();
    tick();
    QVERIFY2(m_world.waitForState(RELOGIN_FAILED), qPrintable(m_world.explain()));
    QCOMPARE(World::transitions(),
        (QStringList { QStringLiteral("RELOGIN_STARTED"), QStringLiteral("RELOGIN_FAILED") }));
    QCOMPARE(online.size(), 1);
    QCOMPARE(online.first().value(0).toBool(), false);
    // Moved back past the interval, so that the next tick tries again; nothing is shown and
    // nothing signed out.
    QVERIFY(lastLoginTime() <= m_world.main->nowSecs() - 1920 + 5);
    QCOMPARE(m_world.front->messageTexts().size(), shown);
    QCOMPARE(m_world.front->count(QStringLiteral("stopSession")), 0);
    QVERIFY(TovraCore::TovraSession::activeSession());

    m_world.deployment->setSignInRefusal(0);
    World::clearTransitions();
    tick();
    QTRY_COMPARE_WITH_TIMEOUT(World::transitions(), kRelogin, kWaitMs);
}

void tst_TovraMainRelogin::switchboardKick4SignsInAgain()
{
    // The switchboard's code 4 (the account moves to single sign-on) asks for a re-sign-in, not a
    // sign-out.
    const int signIns = m_world.requestsEndingWith("/doLogin.php");
    const int shown = m_world.front->messageTexts().size();
    World::clearTransitions();
    m_world.main->slotAdminUserSuspend(SBSessionError(4), QStringLiteral("moved"));
    QTRY_COMPARE_WITH_TIMEOUT(World::transitions(), kRelogin, kWaitMs);
    QCOMPARE(m_world.requestsEndingWith("/doLogin.php"), signIns + 1);
    QCOMPARE(m_world.front->count(QStringLiteral("stopSession")), 0);
    QCOMPARE(m_world.front->messageTexts().size(), shown);
}

void tst_TovraMainRelogin::kickCodeSignsOut_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("singleSignOn");
    QTest::addColumn<int>("mode");
    const int native = TovraLoginMode::LOGIN_NATIVE;
    QTest::newRow("3") << 3 << false << native;
    QTest::newRow("4") << 4 << false << native;
    QTest::newRow("56") << 56 << false << native;
    QTest::newRow("4, single sign-on") << 4 << true << int(TovraLoginMode::LOGIN_SSO_KICKOUT);
    QTest::newRow("56, single sign-on") << 56 << true << int(TovraLoginMode::LOGIN_SSO_EXPIRED);
}

void tst_TovraMainRelogin::kickCodeSignsOut()
{
    QFETCH(int, code);
    QFETCH(bool, singleSignOn);
    QFETCH(int, mode);
    tovraMain *main = m_world.main;
    if (m_world.state() != STARTED) {
        main->slotLoginStart(kUser, kPassword, QString());
        QVERIFY2(m_world.waitForState(STARTED), qPrintable(m_world.explain()));
    }
    main->coreSettings()->setSsoNetworkId(singleSignOn ? QStringLiteral("net-7") : QString());
    const int stops = m_world.front->count(QStringLiteral("stopSession"));
    const int shown = m_world.front->messageTexts().size();
    m_world.deployment->setSignInRefusal(code);
    m_world.clockOffset += 1900;
    World::clearTransitions();
    tick();
    QVERIFY2(m_world.waitForState(LOGOUT), qPrintable(m_world.explain()));
    QCOMPARE(World::transitions().first(), QStringLiteral("RELOGIN_STARTED"));
    QVERIFY(World::transitions().contains(QStringLiteral("RELOGIN_FAILED")));
    // The server's text, then the sign-in screens of the code's mode.
    QCOMPARE(m_world.front->messageTexts().size(), shown + 1);
    QCOMPARE(m_world.front->count(QStringLiteral("stopSession")), stops + 1);
    QCOMPARE(m_world.front->last(QStringLiteral("stopSession")), QVariantList { mode });
    QVERIFY(!main->statusTick().isActive());
    QVERIFY(!TovraCore::TovraSession::activeSession());

    // A fresh sign-in the server answers with the same code ends on the same screens, and does
    // not count against the device.
    main->slotLoginStart(kUser, kPassword, QString());
    QTRY_COMPARE_WITH_TIMEOUT(
        m_world.front->count(QStringLiteral("stopSession")), stops + 2, kWaitMs);
    QCOMPARE(m_world.front->last(QStringLiteral("stopSession")), QVariantList { mode });
    QCOMPARE(m_world.front->messageTexts().size(), shown + 2);
    QCOMPARE(main->coreSettings()->value(QStringLiteral("failedLoginAttempts"), 0).toInt(), 0);
    QVERIFY(!TovraCore::TovraSession::activeSession());

    m_world.deployment->setSignInRefusal(0);
    main->coreSettings()->setSsoNetworkId(QString());
}

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tst_TovraMainRelogin test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_TovraMainRelogin.moc"
