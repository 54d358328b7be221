// The end of a session, end to end: while it runs, the backup tick sends the conversations once the
// login download has released them; a sign-out sends them before the session ends, switches the
// automatic sign-in off and removes the key caches; closing the program signs out the same way and
// quits only after the backup; a call still under way ends with the session; a termination whose
// check fails says so, and an account whose termination the server accepted leaves nothing behind
// on this machine. No hold is lifted by hand: the program's own services do it.

#include "app/support/TovraMainWorld.h"
#include "core/control/FakeAudioVideoSession.h"
#include "core/control/TovraAudioVideoControlMgr.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraModelHost.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraSettings.h"
#include "proto/MessageBody.pb.h"

#include <QApplication>
#include <QEventLoop>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace TovraMainTest;

namespace {
const QString kUser = QStringLiteral("fiona");
const QString kPassword = QStringLiteral("fiona-pass-1");
const QByteArray kBackupPath = QByteArrayLiteral("/setGroupBackup.php");

// A call start as a peer's client writes it.
QByteArray callStartBytes()
{
    MessageBody body;
    auto *start = body.mutable_callmessage()->mutable_startinfo();
    start->set_status(MessageBody_CallMessage_CallStatus_START);
    start->set_eventid("ev-gina");
    start->set_meetingkey("stream-key");
    start->set_hostip("https://meet.invalid/room/ev-gina");
    start->set_version(2);
    const std::string bytes = body.SerializeAsString();
    return QByteArray(bytes.data(), int(bytes.size()));
}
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
    void signOutEndsTheCall_data();
    void signOutEndsTheCall();
    // Last: a terminated account cannot sign in again.
    void failedTerminationCheckIsShown();
    void terminatedAccountIsWipedHere();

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
            m_backupsAtStop = m_world.requestsEndingWith(kBackupPath);
    };
}

void tst_TovraMainSignOut::backupTickSendsTheConversations()
{
    QCOMPARE(m_world.state(), STARTED);
    // The login download has ended (STARTED comes after it): the backups are no longer held.
    const int backups = m_world.requestsEndingWith(kBackupPath);
    TovraCore::TovraConvo::convoBackupNeeded = true;
    m_world.main->slotBackupTick();
    QTRY_COMPARE_WITH_TIMEOUT(m_world.requestsEndingWith(kBackupPath), backups + 1, kWaitMs);
    // Sent: the next tick has nothing to send.
    QTRY_VERIFY(!TovraCore::TovraConvo::convoBackupNeeded.load());
    m_world.main->slotBackupTick();
    QTest::qWait(200);
    QCOMPARE(m_world.requestsEndingWith(kBackupPath), backups + 1);
}

void tst_TovraMainSignOut::signOutSendsTheBackupFirst()
{
    tovraMain *main = m_world.main;
    main->coreSettings()->setAutoLogin(true);
    QVERIFY(QFile::exists(m_world.dataPath(QStringLiteral("skc.tvr"))));
    QSignalSpy loggingOut(main, &tovraMain::signalLoggingout);
    const int backups = m_world.requestsEndingWith(kBackupPath);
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
    const int backups = m_world.requestsEndingWith(kBackupPath);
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
    backupsAtQuit = m_world.requestsEndingWith(kBackupPath);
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

void tst_TovraMainSignOut::signOutEndsTheCall_data()
{
    QTest::addColumn<bool>("ringing"); // else in a meeting of her own
    QTest::newRow("ringing") << true;
    QTest::newRow("in a meeting") << false;
}

void tst_TovraMainSignOut::signOutEndsTheCall()
{
    QFETCH(bool, ringing);
    if (m_world.state() != STARTED)
        QVERIFY2(signIn(), qPrintable(m_world.explain()));
    TovraCore::TovraAudioVideoControlMgr *calls = runtimeAudioVideoControlMgr();
    QVERIFY(calls);
    FakeAudioVideoSession media;
    media.finishOnStop = true;
    calls->setSessionManager(&media);
    QList<QMetaObject::Connection> watching;
    const auto restore = qScopeGuard([&] {
        for (const QMetaObject::Connection &connection : qAsConst(watching))
            disconnect(connection);
        calls->setSessionManager(nullptr);
    });
    int status = 0;
    TovraCore::TovraUser *gina
        = TovraCore::TovraUser::createUserWithUsername(QStringLiteral("gina"), &status);
    TovraCore::TovraUser *self = TovraCore::TovraUser::getSelfUser();
    QVERIFY(gina && self);
    if (ringing) {
        const QList<TovraCore::TovraUser *> members { gina };
        const QString vGroupID
            = TovraCore::TovraConvo::computeVGroupID(members, TovraCore::TovraConvo::OneToOne);
        new TovraCore::TovraConvo(vGroupID, QStringLiteral("talk"), members, 0,
            TovraCore::TovraConvo::OneToOne, false, 0);
        calls->recvCallMessage(callStartBytes(), vGroupID, gina->userIdHash(),
            long(TovraModel::appClockNow()), QStringLiteral("start-gina"));
        QCOMPARE(calls->state(), TovraCore::RINGING);
    } else {
        bool joined = false;
        calls->connectCall(
            QStringLiteral("ev-own"), QByteArray("key"), QStringLiteral("uri"),
            QStringLiteral("G-meeting"), self->userIdHash(), QStringLiteral("start-own"),
            { gina->userId(), self->userId() }, [&joined] { joined = true; }, nullptr);
        QVERIFY(joined);
        QCOMPARE(calls->state(), TovraCore::CONNECTED_OUTGOING);
    }
    // The screens hear of it while they still show the call: before the front end is reset.
    const int resetsBefore = m_world.front->count(QStringLiteral("resetModels"));
    QList<int> resetsWhenTold;
    const auto told = [&] {
        resetsWhenTold.append(m_world.front->count(QStringLiteral("resetModels")) - resetsBefore);
    };
    QSignalSpy noMore(calls, &TovraCore::TovraAudioVideoControlMgr::signalNoMoreIncomingCall);
    QSignalSpy ended(calls, &TovraCore::TovraAudioVideoControlMgr::signalCallEnded);
    watching << connect(
        calls, &TovraCore::TovraAudioVideoControlMgr::signalNoMoreIncomingCall, this, told);
    watching << connect(calls, &TovraCore::TovraAudioVideoControlMgr::signalCallEnded, this, told);

    m_world.main->slotLogout(false, TovraLoginMode::LOGIN_NATIVE);
    QVERIFY2(m_world.waitForState(LOGOUT), qPrintable(m_world.explain()));
    QCOMPARE(calls->state(), TovraCore::READY);
    QVERIFY(calls->currentCallString().isEmpty());
    QCOMPARE(noMore.count(), ringing ? 1 : 0);
    QCOMPARE(ended.count(), ringing ? 0 : 1);
    QCOMPARE(resetsWhenTold, QList<int> { 0 });
    // Stopped on this device only (her meeting goes on for the others).
    QCOMPARE(media.callsNamed(QStringLiteral("stop")).size(), 1);
    QVERIFY(!media.callsNamed(QStringLiteral("stop")).first().endCall);
    QVERIFY(!media.isRunning());
}

void tst_TovraMainSignOut::failedTerminationCheckIsShown()
{
    if (m_world.state() != STARTED)
        QVERIFY2(signIn(), qPrintable(m_world.explain()));
    tovraMain *main = m_world.main;
    const int kills = m_world.requestsEndingWith("/doKill.php");
    const int shown = m_world.front->messageTexts().size();
    // The password opens the data here, but the server's check cannot be made.
    m_world.online = false;
    main->slotTerminateAccountStart(kPassword);
    QTRY_VERIFY_WITH_TIMEOUT(m_world.front->messageTexts().size() > shown, kWaitMs);
    m_world.online = true;
    QCOMPARE(m_world.front->messageTexts().last(), QStringLiteral("Failed to terminate account."));
    QCOMPARE(m_world.requestsEndingWith("/doKill.php"), kills);
    QVERIFY(TovraCore::TovraSession::activeSession());
    QVERIFY(TovraDBAdapter::databaseFileExists());
}

void tst_TovraMainSignOut::terminatedAccountIsWipedHere()
{
    if (m_world.state() != STARTED)
        QVERIFY2(signIn(), qPrintable(m_world.explain()));
    tovraMain *main = m_world.main;
    const int checks = m_world.requestsEndingWith("/registerUserCheck.php");
    const int kills = m_world.requestsEndingWith("/doKill.php");
    const int stops = m_world.front->stopModes.size();
    const int shown = m_world.front->messageTexts().size();
    const int initial = m_world.front->count(QStringLiteral("resetAndShowInitialScreen"));
    QVERIFY(TovraDBAdapter::databaseFileExists());
    main->slotTerminateAccountStart(kPassword);
    QTRY_VERIFY_WITH_TIMEOUT(
        m_world.front->count(QStringLiteral("resetAndShowInitialScreen")) > initial, kWaitMs);
    // The password was checked with the server, then the account terminated there once.
    QVERIFY(m_world.requestsEndingWith("/registerUserCheck.php") > checks);
    QCOMPARE(m_world.requestsEndingWith("/doKill.php"), kills + 1);
    QVERIFY(m_world.deployment->accountSecurity().isTerminated(kUser));
    // Signed out as for a new user: no backup sent, nothing of the account left here.
    QCOMPARE(m_world.state(), LOGOUT);
    QCOMPARE(m_world.front->stopModes.size(), stops + 1);
    QCOMPARE(m_world.front->stopModes.last(), int(TovraLoginMode::LOGIN_RESET));
    QCOMPARE(m_world.front->messageTexts().size(), shown);
    QVERIFY(!TovraCore::TovraSession::activeSession());
    QVERIFY(!TovraDBAdapter::databaseFileExists());
    QVERIFY(!QFile::exists(m_world.dataPath(QStringLiteral("skc.tvr"))));
    QVERIFY(m_world.main->coreSettings()->lastAttemptedUser().isEmpty());
}

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tst_TovraMainSignOut test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_TovraMainSignOut.moc"
