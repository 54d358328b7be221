// The end of a session, end to end: while it runs, the backup tick sends the conversations once the
// login download has released them; a sign-out sends them before the session ends, switches the
// automatic sign-in off and removes the key caches; closing the program signs out the same way and
// quits only after the backup; an account whose termination the server accepted signs out. No hold
// is lifted by hand: the program's own services do it.

#include "app/support/TovraMainWorld.h"
#include "core/model/TovraConvo.h"
#include "core/runtime/TovraSettings.h"

#include <QApplication>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace TovraMainTest;

namespace {
const QString kUser = QStringLiteral("fiona");
const QString kPassword = QStringLiteral("fiona-pass-1");
const QByteArray kBackupPath = QByteArrayLiteral("/setGroupBackup.php");
} // namespace

class tst_TovraMainSignOut : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void backupTickSendsTheConversations();
    void signOutSendsTheBackupFirst();
    void closingQuitsAfterTheBackup();
    void terminatedAccountSignsOut();

private:
    bool signIn();
    // Records how many backups the server had received when the front end's session stopped.
    void watchStop();

    World m_world;
    int m_backupsAtStop = -1;
};

void tst_TovraMainSignOut::initTestCase()
{
    QVERIFY(m_world.setUp("tst_TovraMainSignOut"));
    QVERIFY(m_world.registerAccountElsewhere(kUser, kPassword));
    QVERIFY(m_world.start());
    QVERIFY2(signIn(), qPrintable(m_world.explain()));
}

void tst_TovraMainSignOut::cleanupTestCase()
{
    m_world.tearDown();
}

bool tst_TovraMainSignOut::signIn()
{
    m_world.main->slotLoginStart(kUser, kPassword, QString());
    return m_world.waitForState(STARTED);
}

void tst_TovraMainSignOut::watchStop()
{
    m_backupsAtStop = -1;
    m_world.front->onCall = [this](const RecordingFrontEnd::Call &call) {
        if (call.name == QLatin1String("stopSession"))
            m_backupsAtStop = m_world.requestsTo(kBackupPath);
    };
}

void tst_TovraMainSignOut::backupTickSendsTheConversations()
{
    QCOMPARE(m_world.state(), STARTED);
    // The login download has ended (STARTED comes after it): the backups are no longer held.
    const int backups = m_world.requestsTo(kBackupPath);
    TovraCore::TovraConvo::convoBackupNeeded = true;
    m_world.main->slotBackupTick();
    QTRY_COMPARE_WITH_TIMEOUT(m_world.requestsTo(kBackupPath), backups + 1, kWaitMs);
    // Sent: the next tick has nothing to send.
    QTRY_VERIFY(!TovraCore::TovraConvo::convoBackupNeeded.load());
    m_world.main->slotBackupTick();
    QTest::qWait(200);
    QCOMPARE(m_world.requestsTo(kBackupPath), backups + 1);
}

void tst_TovraMainSignOut::signOutSendsTheBackupFirst()
{
    tovraMain *main = m_world.main;
    main->coreSettings()->setAutoLogin(true);
    QVERIFY(QFile::exists(m_world.dataPath(QStringLiteral("skc.tvr"))));
    QSignalSpy loggingOut(main, &tovraMain::signalLoggingout);
    const int backups = m_world.requestsTo(kBackupPath);
    watchStop();
    TovraCore::TovraConvo::convoBackupNeeded = true;
    main->slotLogout(false, TovraLoginMode::LOGIN_NATIVE);
    QVERIFY2(m_world.waitForState(LOGOUT), qPrintable(m_world.explain()));
    // The conversations reached the server before the front end left the session.
    QCOMPARE(m_backupsAtStop, backups + 1);
    QCOMPARE(m_world.front->stopModes, QList<int> { int(TovraLoginMode::LOGIN_NATIVE) });
    QCOMPARE(loggingOut.size(), 1);
    QVERIFY(!TovraCore::TovraSession::activeSession());
    QVERIFY(!main->statusTick().isActive());
    QVERIFY(!main->backupTick().isActive());
    QVERIFY(!main->coreSettings()->autoLogin());
    for (const char *file : { "skc.tvr", "skd.tvr", "dkc.tvr", "dkd.tvr", "pcc.tvr", "pcd.tvr" })
        QVERIFY2(!QFile::exists(m_world.dataPath(QString::fromLatin1(file))), file);
    m_world.front->onCall = nullptr;
}

void tst_TovraMainSignOut::closingQuitsAfterTheBackup()
{
    QVERIFY2(signIn(), qPrintable(m_world.explain()));
    tovraMain *main = m_world.main;
    main->coreSettings()->setAutoLogin(true);
    const int backups = m_world.requestsTo(kBackupPath);
    const int stops = m_world.front->stopModes.size();
    watchStop();
    int backupsAtQuit = -1;
    TovraApplicationState stateAtQuit = UNINITIALIZED;
    TovraCore::TovraConvo::convoBackupNeeded = true;

    // The program's loop: it ends with the controller's quit, or with the time limit (1).
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });
    limit.start(kWaitMs);
    QTimer::singleShot(0, main, &tovraMain::slotOnExit);
    const int code = loop.exec();
    backupsAtQuit = m_world.requestsTo(kBackupPath);
    stateAtQuit = m_world.state();
    QCOMPARE(code, 0);
    QCOMPARE(stateAtQuit, LOGOUT);
    QCOMPARE(m_backupsAtStop, backups + 1);
    QCOMPARE(backupsAtQuit, backups + 1);
    QCOMPARE(m_world.front->stopModes.size(), stops + 1);
    QCOMPARE(m_world.front->stopModes.last(), int(TovraLoginMode::LOGIN_NATIVE));
    // Closing keeps the automatic sign-in for the next start, and its key caches.
    QVERIFY(main->coreSettings()->autoLogin());
    QVERIFY(QFile::exists(m_world.dataPath(QStringLiteral("skc.tvr"))));
    m_world.front->onCall = nullptr;
}

void tst_TovraMainSignOut::terminatedAccountSignsOut()
{
    QVERIFY2(signIn(), qPrintable(m_world.explain()));
    tovraMain *main = m_world.main;
    const int checks = m_world.requestsTo("/registerUserCheck.php");
    const int kills = m_world.requestsTo("/doKill.php");
    const int stops = m_world.front->stopModes.size();
    const int shown = m_world.front->messageTexts().size();
    // The deployment's account service judges passwords its own way, not by the registration's
    // proof that the termination carries: it is told to accept this one.
    m_world.deployment->accountSecurity().overrideNextPlainReply(QByteArrayLiteral("0"));
    main->slotTerminateAccountStart(kPassword);
    QVERIFY2(m_world.waitForState(LOGOUT), qPrintable(m_world.explain()));
    // The password was checked with the server (the salt, then the check), then the account
    // terminated once.
    QVERIFY(m_world.requestsTo("/registerUserCheck.php") > checks);
    QCOMPARE(m_world.requestsTo("/doKill.php"), kills + 1);
    QCOMPARE(m_world.front->stopModes.size(), stops + 1);
    QCOMPARE(m_world.front->stopModes.last(), int(TovraLoginMode::LOGIN_NATIVE));
    QCOMPARE(m_world.front->messageTexts().size(), shown);
    QVERIFY(!TovraCore::TovraSession::activeSession());
}

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tst_TovraMainSignOut test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_TovraMainSignOut.moc"
