// A signed-in session through the controller against the loopback deployment: sleep and wake,
// sign-out, the switchboard's kick codes, the password change, the account termination and the
// suspension of this device. The steps build on each other: one account, one data folder.

#include "app/flows/ControllerFixture.h"
#include "app/tovraMain.h"
#include "core/api/TovraSession.h"
#include "core/model/TovraAccount.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraUser.h"
#include "core/runtime/PowerEventState.h"
#include "core/runtime/PowerFlags.h"
#include "core/runtime/TovraDirectories.h"
#include "core/runtime/WindowsPowerEventFilter.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraDeviceMan.h"
#include "support/TimeScale.h"
#include "support/deployment/TovraLoopbackDeployment.h"

#include <QDateTime>
#include <QtTest>

namespace {

const int kWaitMs
    = tovratest::scaledMs(120000); // password derivations are slow on a loaded machine
const QString kUser = QStringLiteral("carol");
const QString kPassword = QStringLiteral("pw-carol-1");
const QString kNewPassword = QStringLiteral("pw-carol-2");

} // namespace

class tst_tovraMainSessionFlows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void signInRecordsItsTime();
    void sleepAndWake();
    void trayNotices();
    void signOutOncePerSession();
    void kickCodes_data();
    void kickCodes();
    void passwordChange();
    void passwordChangeRefusedByServer();
    void wrongCurrentPasswordCountsTowardsTheLimit();
    void terminationWithWrongPassword();
    void ownSuspensionFailsThenSucceeds();

private:
    bool signIn(const QString &password);
    int boxes() const { return m_frontEnd->boxTexts.size(); }

    ControllerFixture m_controller;
    qint64 m_registeredAfter = 0; // ms since 1970, taken before the registration
    tovraMain *m_main = nullptr;
    RecordingFrontEnd *m_frontEnd = nullptr;
};

void tst_tovraMainSessionFlows::initTestCase()
{
    QVERIFY(m_controller.setUp("tst_tovraMainSessionFlows", true));
    m_main = m_controller.main;
    m_frontEnd = m_controller.frontEnd;
    // This device registers the account and signs in with it.
    QVERIFY(!TovraDBAdapter::databaseFileExists());
    m_registeredAfter = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(m_controller.registerAccount(kUser, kPassword));
    QVERIFY(TovraDBAdapter::databaseFileExists());
}

void tst_tovraMainSessionFlows::cleanupTestCase()
{
    m_controller.tearDown();
}

bool tst_tovraMainSessionFlows::signIn(const QString &password)
{
    m_main->slotLoginStart(kUser, password, QString());
    // Without a message service the online session stops after the local data are loaded.
    return QTest::qWaitFor(
               [this] {
                   return m_main->state() == LOGIN_COMPLETE || m_main->state() == INITIALIZED;
               },
               kWaitMs)
        && m_main->state() == LOGIN_COMPLETE && TovraCore::TovraSession::activeSession();
}

void tst_tovraMainSessionFlows::signInRecordsItsTime()
{
    // The registration ended with a sign-in: the account holds when it completed.
    QCOMPARE(m_main->state(), LOGIN_COMPLETE);
    TovraCore::TovraSession *session = TovraCore::TovraSession::activeSession();
    QVERIFY(session && session->account());
    const qint64 first = session->account()->lastLoginTime;
    QVERIFY2(first >= m_registeredAfter && first <= QDateTime::currentMSecsSinceEpoch(),
        qPrintable(QString::number(first)));
    // Stored with the account's row, not only held by the record.
    const TovraCore::TovraAccount stored(1);
    QCOMPARE(stored.lastLoginTime, first);
}

void tst_tovraMainSessionFlows::sleepAndWake()
{
    QCOMPARE(m_main->state(), LOGIN_COMPLETE);
    WindowsPowerEventFilter *filter = m_main->powerEventFilter();
    QVERIFY(filter);
    QSignalSpy power(filter, &WindowsPowerEventFilter::signalWindowsPowerEvent);
    QSignalSpy waking(m_main, &tovraMain::signalWakingUp);

    // Two suspend notices: the filter passes one, the controller sleeps once.
    filter->handlePowerEvent(PowerEvent::Suspend);
    filter->handlePowerEvent(PowerEvent::Suspend);
    QCOMPARE(power.size(), 1);
    QTRY_COMPARE(m_main->state(), SLEEP);
    m_main->slotClientSleepHandler(true);
    QCOMPARE(m_main->state(), SLEEP);

    // The resume: WAKE, then the re-sign-in as soon as the machine is online.
    filter->handlePowerEvent(PowerEvent::Resume);
    QCOMPARE(power.size(), 2);
    QTRY_COMPARE(waking.size(), 1);
    QVERIFY(!resumedFromSleep.load());
    QTRY_VERIFY_WITH_TIMEOUT(
        m_main->state() == STARTED || m_main->state() == RELOGIN_FAILED, kWaitMs);
    QCOMPARE(m_main->state(), STARTED);
    QCOMPARE(waking.size(), 1);
}

void tst_tovraMainSessionFlows::trayNotices()
{
    RecordingTrayNotifier *tray = m_controller.tray;
    QCOMPARE(tray->icon, QStringLiteral(":/images/icon_tovra_systray_windows_1x.png"));
    tray->notices.clear();
    // Nothing unread counted (no models here): a general notice unless the window is active.
    m_frontEnd->mainWindowActive = true;
    m_main->showMessageNotification(false, nullptr);
    QVERIFY(tray->notices.isEmpty());
    m_frontEnd->mainWindowActive = false;
    m_main->showMessageNotification(false, nullptr);
    QCOMPARE(tray->notices, QStringList { QStringLiteral("Tovra Lumo: You have a new message") });
    // A given message that is missing shows nothing.
    m_main->showMessageNotification(true, nullptr);
    m_main->showTrayMsg(QStringLiteral("pushed <b>notice</b>"));
    QCOMPARE(tray->notices.last(), QStringLiteral("Tovra Lumo: pushed <b>notice</b>"));
    QCOMPARE(tray->notices.size(), 2);
    // The icon brings the main window forward.
    const int raised = m_frontEnd->count(QStringLiteral("showMainWindow"));
    emit tray->activated();
    QCOMPARE(m_frontEnd->count(QStringLiteral("showMainWindow")), raised + 1);
}

void tst_tovraMainSessionFlows::signOutOncePerSession()
{
    if (!TovraCore::TovraSession::activeSession())
        QVERIFY(signIn(kPassword));
    m_main->coreSettings()->setAutoLogin(true);
    QVERIFY(QFile::exists(runtimeDataFilePath(QStringLiteral("skc.tvr"))));
    const int backups = m_controller.deployment.requestsEndingWith("/setGroupBackup.php");
    const int stops = m_frontEnd->count(QStringLiteral("stopSession"));
    QSignalSpy loggingOut(m_main, &tovraMain::signalLoggingout);

    // Conversations changed since the last backup, and the online session released the backups
    // (no message service here to do so): the sign-out backs them up.
    TovraCore::TovraConvo::convoBackupNeeded = true;
    QVERIFY(runtimeSetTaskFlagB(false));
    m_main->slotLogout(false, TovraLoginMode::LOGIN_NATIVE);
    // A second request while the first waits for its backup joins it.
    m_main->slotLogout(false, TovraLoginMode::LOGIN_NATIVE);
    QTRY_VERIFY_WITH_TIMEOUT(m_main->state() == LOGOUT, kWaitMs);
    // The conversations reached the server before the session ended.
    QCOMPARE(m_controller.deployment.requestsEndingWith("/setGroupBackup.php"), backups + 1);
    QCOMPARE(loggingOut.size(), 1);
    QCOMPARE(m_frontEnd->count(QStringLiteral("stopSession")), stops + 1);
    QCOMPARE(m_frontEnd->stopModes.last(), int(TovraLoginMode::LOGIN_NATIVE));
    QVERIFY(!TovraCore::TovraSession::activeSession());
    QVERIFY(!m_main->coreSettings()->autoLogin());
    for (const char *cache : { "skc.tvr", "skd.tvr", "dkc.tvr", "dkd.tvr" })
        QVERIFY2(!QFile::exists(runtimeDataFilePath(QString::fromLatin1(cache))), cache);

    // Signed out: a further sign-out does nothing.
    m_main->slotLogout(false, TovraLoginMode::LOGIN_NATIVE);
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QCOMPARE(m_controller.deployment.requestsEndingWith("/setGroupBackup.php"), backups + 1);
    QCOMPARE(loggingOut.size(), 1);
    QCOMPARE(m_frontEnd->count(QStringLiteral("stopSession")), stops + 1);
}

void tst_tovraMainSessionFlows::kickCodes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("mode");
    QTest::newRow("SSO expired") << 3
                                 << "Your SSO session has expired, please reauthenticate to log "
                                    "back in."
                                 << int(TovraLoginMode::LOGIN_SSO_EXPIRED);
    QTest::newRow("other code") << 9 << "You have been logged out of the system.\nREASON: taken"
                                << int(TovraLoginMode::LOGIN_NATIVE);
}

void tst_tovraMainSessionFlows::kickCodes()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(int, mode);
    QVERIFY(signIn(kPassword));
    const int stops = m_frontEnd->count(QStringLiteral("stopSession"));
    m_main->slotAdminUserSuspend(SBSessionError(code), QStringLiteral("taken"));
    QCOMPARE(m_frontEnd->boxTexts.last(), text);
    QTRY_VERIFY_WITH_TIMEOUT(m_main->state() == LOGOUT, kWaitMs);
    QCOMPARE(m_frontEnd->count(QStringLiteral("stopSession")), stops + 1);
    QCOMPARE(m_frontEnd->stopModes.last(), mode);
}

void tst_tovraMainSessionFlows::passwordChange()
{
    QVERIFY(signIn(kPassword));
    QSignalSpy completed(m_main, &tovraMain::signalChangePasswordCompleted);
    const int checks = m_controller.deployment.requestsEndingWith("/registerUserCheck.php");

    // The same password: refused at once, nothing sent.
    m_main->slotChangePasswordStart(kPassword, kPassword);
    QCOMPARE(completed.size(), 1);
    QCOMPARE(completed.last().value(0).toBool(), false);
    QCOMPARE(completed.last().value(1).toString(),
        QStringLiteral("The new password must be different from the old password"));
    QCOMPARE(m_controller.deployment.requestsEndingWith("/registerUserCheck.php"), checks);

    // A wrong old password: the check fails and the password stays; the old one still opens
    // the data after a sign-out.
    m_main->slotChangePasswordStart(QStringLiteral("not-the-password"), kNewPassword);
    QTRY_VERIFY_WITH_TIMEOUT(completed.size() == 2, kWaitMs);
    QCOMPARE(completed.last().value(0).toBool(), false);
    QCOMPARE(completed.last().value(1).toString(), QStringLiteral("Internal Failure"));
    QVERIFY(!QFile::exists(TovraDBAdapter::keyFilePath() + QStringLiteral(".pending")));
    m_main->slotLogout(false, TovraLoginMode::LOGIN_NATIVE);
    QTRY_VERIFY_WITH_TIMEOUT(m_main->state() == LOGOUT, kWaitMs);
    QVERIFY(signIn(kPassword));

    // Accepted: no side file is left, and the new password signs in.
    m_main->slotChangePasswordStart(kPassword, kNewPassword);
    QTRY_VERIFY_WITH_TIMEOUT(completed.size() == 3, kWaitMs);
    QVERIFY2(completed.last().value(0).toBool(), qPrintable(completed.last().value(1).toString()));
    QCOMPARE(completed.last().value(2).toBool(), false);
    QVERIFY(!QFile::exists(TovraDBAdapter::keyFilePath() + QStringLiteral(".pending")));
    QVERIFY(!QFile::exists(runtimeDataFilePath(QStringLiteral("ds.tvr.pending"))));
    QVERIFY(QFile::exists(runtimeDataFilePath(QStringLiteral("ds.tvr"))));
    m_main->slotLogout(false, TovraLoginMode::LOGIN_NATIVE);
    QTRY_VERIFY_WITH_TIMEOUT(m_main->state() == LOGOUT, kWaitMs);
    QVERIFY(signIn(kNewPassword));
}

void tst_tovraMainSessionFlows::passwordChangeRefusedByServer()
{
    if (!TovraCore::TovraSession::activeSession())
        QVERIFY(signIn(kNewPassword));
    tovratest::TovraLoopbackDeployment *server = m_controller.deployment.deployment.get();
    // The check passes (the old password is right); the change itself is answered with the
    // code set here, or judged as the server does when it is 0 (static: the server's handler
    // outlives this function).
    static int refusal = 0;
    refusal = 13;
    server->addEndpoint("/doChangePw.php", [server](const auto &request) {
        tovratest::TovraLoopbackDeployment::SessionRequest opened;
        if (!server->openSessionRequest(request, &opened))
            return tovratest::TovraLoopbackDeployment::refusal();
        const QString user = server->device(opened.appId)->userName;
        const int code
            = refusal != 0 ? refusal : server->registrations().changePassword(user, opened.body);
        return server->sealed(opened.appId, { { QStringLiteral("api"), code } });
    });
    m_main->coreSettings()->resetFailedLoginAttempts();
    QSignalSpy completed(m_main, &tovraMain::signalChangePasswordCompleted);
    const QString exceeded = QStringLiteral("Invalid password attempts has been exceeded");
    const auto attempt = [&](int expectedCount) {
        const int before = completed.size();
        m_main->slotChangePasswordStart(kNewPassword, QStringLiteral("pw-carol-3"));
        QVERIFY(QTest::qWaitFor([&] { return completed.size() == before + 1; }, kWaitMs));
        QCOMPARE(completed.last().value(0).toBool(), false);
        QCOMPARE(m_main->coreSettings()->value(QStringLiteral("failedLoginAttempts")).toInt(),
            expectedCount);
        // Refused: nothing of the new password is left on the device.
        QVERIFY(!QFile::exists(TovraDBAdapter::keyFilePath() + QStringLiteral(".pending")));
        QVERIFY(!QFile::exists(runtimeDataFilePath(QStringLiteral("ds.tvr.pending"))));
    };

    // Code 13 counts; the third one forces the sign-out.
    attempt(1);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(completed.last().value(2).toBool(), false);
    QVERIFY(completed.last().value(1).toString() != exceeded);
    attempt(2);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(completed.last().value(2).toBool(), false);
    attempt(3);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(completed.last().value(1).toString(), exceeded);
    QCOMPARE(completed.last().value(2).toBool(), true);

    // Code 14 forces it at once.
    m_main->coreSettings()->resetFailedLoginAttempts();
    refusal = 14;
    attempt(1);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(completed.last().value(1).toString(), exceeded);
    QCOMPARE(completed.last().value(2).toBool(), true);

    // The password stayed: the old one still opens the data.
    refusal = 0;
    m_main->slotLogout(false, TovraLoginMode::LOGIN_NATIVE);
    QTRY_VERIFY_WITH_TIMEOUT(m_main->state() == LOGOUT, kWaitMs);
    QVERIFY(signIn(kNewPassword));
}

// A current password the server's check refuses counts as a failed attempt: the third ends the
// session, and the change never reaches the server.
void tst_tovraMainSessionFlows::wrongCurrentPasswordCountsTowardsTheLimit()
{
    if (!TovraCore::TovraSession::activeSession())
        QVERIFY(signIn(kNewPassword));
    m_main->coreSettings()->resetFailedLoginAttempts();
    QSignalSpy completed(m_main, &tovraMain::signalChangePasswordCompleted);
    const int changes = m_controller.deployment.requestsEndingWith("/doChangePw.php");
    for (int attempt = 1; attempt <= 3; ++attempt) {
        m_main->slotChangePasswordStart(
            QStringLiteral("not-the-password-%1").arg(attempt), QStringLiteral("pw-dora-4x"));
        QTRY_VERIFY_WITH_TIMEOUT(completed.size() == attempt, kWaitMs);
        QCOMPARE(completed.last().value(0).toBool(), false);
        QCOMPARE(
            m_main->coreSettings()->value(QStringLiteral("failedLoginAttempts")).toInt(), attempt);
        const bool last = attempt == 3;
        QCOMPARE(completed.last().value(1).toString(),
            last ? QStringLiteral("Invalid password attempts has been exceeded")
                 : QStringLiteral("Internal Failure"));
        QCOMPARE(completed.last().value(2).toBool(), last);
    }
    QCOMPARE(m_controller.deployment.requestsEndingWith("/doChangePw.php"), changes);
    m_main->coreSettings()->resetFailedLoginAttempts();
}

void tst_tovraMainSessionFlows::terminationWithWrongPassword()
{
    if (!TovraCore::TovraSession::activeSession())
        QVERIFY(signIn(kNewPassword));
    const int checks = m_controller.deployment.requestsEndingWith("/registerUserCheck.php");
    const int kills = m_controller.deployment.requestsEndingWith("/doKill.php");
    m_main->slotTerminateAccountStart(QStringLiteral("not-the-password"));
    QCOMPARE(
        m_frontEnd->boxTexts.last(), QStringLiteral("Incorrect credentials - please try again."));
    QCoreApplication::processEvents();
    QCOMPARE(m_controller.deployment.requestsEndingWith("/registerUserCheck.php"), checks);
    QCOMPARE(m_controller.deployment.requestsEndingWith("/doKill.php"), kills);
    QVERIFY(TovraCore::TovraSession::activeSession());
}

void tst_tovraMainSessionFlows::ownSuspensionFailsThenSucceeds()
{
    if (!TovraCore::TovraSession::activeSession())
        QVERIFY(signIn(kNewPassword));
    const TovraApplicationState before = m_main->state();
    // The device list comes with the account information.
    m_main->slotDevInfoStart();
    QTRY_VERIFY_WITH_TIMEOUT(
        m_controller.deployment.requestsEndingWith("/getSelfInfo.php") > 0, kWaitMs);
    QTRY_VERIFY(TovraCore::TovraSession::activeSession()->deviceMan()
        && !TovraCore::TovraSession::activeSession()->deviceMan()->devices().isEmpty());

    // Without an answer: back to the state before, the error shown, the account kept.
    TovraTestHosts::shared().api.setOnline(false);
    const int shown = boxes();
    m_main->slotSuspendCurrentDevice();
    QCOMPARE(m_main->state(), SUSPENDING);
    QTRY_VERIFY_WITH_TIMEOUT(m_main->state() != SUSPENDING, kWaitMs);
    TovraTestHosts::shared().api.setOnline(true);
    QCOMPARE(m_main->state(), before);
    QCOMPARE(boxes(), shown + 1);
    QVERIFY(TovraDBAdapter::databaseFileExists());

    // Accepted: the device is reset.
    m_main->slotSuspendCurrentDevice();
    QCOMPARE(m_main->state(), SUSPENDING);
    QTRY_VERIFY_WITH_TIMEOUT(m_main->state() == LOGOUT, kWaitMs);
    QCOMPARE(m_controller.deployment.requestsEndingWith("/doSuspend.php"), 1);
    QVERIFY(!TovraDBAdapter::databaseFileExists());
    QVERIFY(!TovraCore::TovraSession::activeSession());
}

QTEST_MAIN(tst_tovraMainSessionFlows)
#include "tst_tovraMainSessionFlows.moc"
