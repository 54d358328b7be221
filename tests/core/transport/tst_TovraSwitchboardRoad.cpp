// The push road end to end: what Alice posts reaches Bob's switchboard from the loopback
// deployment's push channel, opened with Bob's session key, in sequence order, and is handed to
// the commit road after a validation of Alice's unknown device that the task service runs against
// the deployment; then the ways the channel ends.

#include "SwitchboardTestSupport.h"
#include "TransportTestSupport.h"
#include "core/api/TovraComposeCtx.h"
#include "core/api/TovraDownloadJobContext.h"
#include "core/model/TovraMessage.h"
#include "core/model/TovraOutbox.h"
#include "core/transport/TovraSwitchboardService.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <limits>

using namespace TransportTest;
using TovraCore::TovraMessage;
using tovratest::World;

class tst_TovraSwitchboardRoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void postedMessagesArePushedAndValidatedBeforeCommit();
    void droppedConnectionRecoversAfterTheFlush();
    void readMarkOutOfRangeIsAMalformedFrame_data();
    void readMarkOutOfRangeIsAMalformedFrame();
    void signInElsewhereKicksTheSession();
    void unansweredLoginTimesOut();
    void failedValidationsEndTheSession();
    void validationInFlightIsFreedWhenTheWorkerGoes_data();
    void validationInFlightIsFreedWhenTheWorkerGoes();

private:
    // Alice's message from a device nobody knows, pushed to Bob: its arrival asks for a
    // validation.
    void pushFromUnknownDevice(const QString &msgId, qint64 seqNumber);
    bool become(const QString &appId);
    bool logInBob(TovraSwitchboardService &service);

    World m_world;
    SwitchboardTest::RecordingMessageApi *m_commits = nullptr; // owned by the runtime
    DeviceAccount m_a2, m_b1;
    std::unique_ptr<TovraSwitchboardService> m_switchboard;
    TovraSessionCtx *m_elsewhere = nullptr;
};

static TovraSwitchboardTimings fastTimings()
{
    TovraSwitchboardTimings timings;
    timings.loginTimeoutMs = 500;
    timings.statusIntervalMs = 2000;
    timings.recoveryDelayMs = 100;
    timings.validationBaseMs = 20;
    return timings;
}

void tst_TovraSwitchboardRoad::initTestCase()
{
    m_world.messageFactory = [this] {
        m_commits = new SwitchboardTest::RecordingMessageApi;
        return m_commits;
    };
    QVERIFY(m_world.setUpRuntime(QStringLiteral("tst_TovraSwitchboardRoad")));
    QVERIFY(m_commits);
    QVERIFY(m_world.addDevice(QStringLiteral("alice"), QStringLiteral("sid-a2"), true, &m_a2));
    QVERIFY(m_world.addDevice(QStringLiteral("bob"), QStringLiteral("sid-b1"), true, &m_b1));
    m_switchboard = std::make_unique<TovraSwitchboardService>(fastTimings());
}

void tst_TovraSwitchboardRoad::cleanupTestCase()
{
    m_switchboard.reset();
    if (m_elsewhere)
        logoutActiveSession(m_elsewhere);
    m_world.tearDown();
}

bool tst_TovraSwitchboardRoad::become(const QString &appId)
{
    TovraDBAdapter::closeDatabase();
    return m_world.signInAgain(appId) && m_world.openDatabase() && m_world.storeKeys(appId);
}

bool tst_TovraSwitchboardRoad::logInBob(TovraSwitchboardService &service)
{
    QSignalSpy state(&service, &TovraSwitchboardService::signalState);
    const QString token = m_world.deployment->switchboard().switchboardToken(m_b1.appId);
    if (token.isEmpty()
        || !service.login(m_world.deployment->switchboardAddress(), QStringLiteral("bob"),
            m_b1.appId, token, QStringLiteral("0"), false))
        return false;
    return state.wait(15000) && state.last().at(0).value<TovraServiceState>() == ServiceLoggedIn;
}

void tst_TovraSwitchboardRoad::postedMessagesArePushedAndValidatedBeforeCommit()
{
    m_world.useAlice();
    TovraCore::TovraUser *bob = World::contact(QStringLiteral("bob"));
    QVERIFY(bob);
    TovraConvo *convo = World::conversation({ bob }, TovraConvo::OneToOne);
    QVERIFY(m_world.login());
    QStringList posted;
    for (int i = 0; i < 3; ++i) {
        auto context = std::make_unique<TovraSendContext>(1000, convo,
            TovraMessage::encodeTextBody(QStringLiteral("pushed %1").arg(i), convo),
            QList<TovraCore::TovraUser *>());
        QSignalSpy sent(context.get(), &TovraSendContext::signalRequestCompleted);
        m_world.queue(context.get());
        QVERIFY(sent.wait(15000));
        QVERIFY2(context->sendState == TovraSendContext::SendDone, qPrintable(context->errorText));
        posted.append(context->compose->outbox()->msgID);
    }

    // Bob's device knows neither Alice nor her devices: the first message's arrival asks the
    // server about her; every message of hers waits for the answer.
    QVERIFY(become(m_b1.appId));
    m_commits->takeCommits();
    QSignalSpy syncStart(m_switchboard.get(), &TovraSwitchboardService::signalDownloadAtLoginStart);
    QVERIFY(logInBob(*m_switchboard));
    QTRY_COMPARE_WITH_TIMEOUT(m_commits->commitCount(), 5, 30000);
    const QList<SwitchboardTest::Commit> commits = m_commits->takeCommits();
    QStringList pushed;
    qint64 lastMsn = 0;
    for (int i = 0; i < 3; ++i) {
        const SwitchboardTest::Commit &c = commits.at(i);
        pushed.append(c.msgId);
        QCOMPARE(c.reason, 2); // the login sync
        QVERIFY(c.seqNumber > lastMsn);
        lastMsn = c.seqNumber;
        QVERIFY(c.needsValidation);
        QCOMPARE(c.validationIssuer, i == 0);
        QCOMPARE(c.senderUserId, World::contact(QStringLiteral("alice"))->userIdHash());
        // The device as Bob's records of Alice's devices name it once they are known.
        QCOMPARE(c.senderAppId, m_world.deployment->device(m_world.alice.appId)->appIdHash);
    }
    QCOMPARE(pushed, posted);
    QCOMPARE(commits.at(3).reason, 3); // the end of the login sync
    // Then the answer about Alice, handed over with the reason that releases her messages.
    QCOMPARE(commits.at(4).reason, 8);
    QVERIFY(commits.at(4).validation);
    QVERIFY(commits.at(4).validationSucceeded);
    QCOMPARE(syncStart.count(), 1);
    QCOMPARE(syncStart.at(0).at(0).toInt(), 3);
    QCOMPARE(m_switchboard->duplicateCount(), 0);
}

void tst_TovraSwitchboardRoad::droppedConnectionRecoversAfterTheFlush()
{
    QVERIFY(m_switchboard->isLoggedIn());
    m_commits->takeCommits();
    QSignalSpy state(m_switchboard.get(), &TovraSwitchboardService::signalState);
    QSignalSpy syncStart(m_switchboard.get(), &TovraSwitchboardService::signalDownloadAtLoginStart);
    m_world.deployment->switchboard().dropConnections(m_b1.appId);
    QVERIFY(state.wait(15000));
    QCOMPARE(state.at(0).at(0).value<TovraServiceState>(), ServiceLoggedOut);
    QCOMPARE(state.at(0).at(1).value<SBSessionStatus>(), SB_STATUS_CONNECTION_LOST);
    // The flush that asks for an acknowledgement.
    QTRY_COMPARE_WITH_TIMEOUT(m_commits->reasons().value(0), 6, 15000);
    QTest::qWait(300);
    QCOMPARE(state.count(), 1); // no recovery before it
    // The commit worker acknowledges the flush; the channel comes back.
    emit m_switchboard->signalDownloadFlushComplete();
    QTRY_COMPARE_WITH_TIMEOUT(state.count(), 2, 15000);
    QCOMPARE(state.at(1).at(0).value<TovraServiceState>(), ServiceLoggedIn);
    QCOMPARE(state.at(1).at(1).value<SBSessionStatus>(), SB_STATUS_LOGGED_IN);
    QTRY_COMPARE_WITH_TIMEOUT(m_world.deployment->switchboard().loggedIn(m_b1.appId), 1, 15000);
    // The server pushes again what the announced sequence number did not cover.
    QTRY_COMPARE_WITH_TIMEOUT(syncStart.count(), 1, 15000);
}

void tst_TovraSwitchboardRoad::readMarkOutOfRangeIsAMalformedFrame_data()
{
    QTest::addColumn<quint64>("secs");
    QTest::addColumn<quint64>("microSecs");
    QTest::addColumn<quint64>("viewTime");
    const quint64 secs = 1700000000;
    const quint64 int64Max = quint64(std::numeric_limits<qint64>::max());
    QTest::newRow("seconds past 64-bit microseconds")
        << int64Max / 1000000 + 1 << quint64(0) << secs;
    QTest::newRow("microseconds past 64 bits") << secs << int64Max + 1 << secs;
    QTest::newRow("seconds and microseconds together past 64 bits")
        << int64Max / 1000000 << quint64(999999) << secs;
    QTest::newRow("view time past 32 bits") << secs << quint64(0) << (quint64(1) << 32) + secs;
}

void tst_TovraSwitchboardRoad::readMarkOutOfRangeIsAMalformedFrame()
{
    QFETCH(quint64, secs);
    QFETCH(quint64, microSecs);
    QFETCH(quint64, viewTime);
    QVERIFY(m_switchboard->isLoggedIn());
    TovraCore::TovraUser *alice = World::contact(QStringLiteral("alice"));
    QVERIFY(alice);
    // Bob has read further on this device than the other devices report: a mark taken from a
    // frame comes back as a correction.
    TovraConvo *odd = World::conversation({ alice }, TovraConvo::Group);
    TovraConvo *plain = World::conversation({ alice }, TovraConvo::Group);
    for (TovraConvo *convo : { odd, plain }) {
        convo->lastViewTimestamp = 1800000000;
        convo->lastReadTimestamp = qint64(1800000000) * 1000000;
    }
    const auto deviceSync = [](TovraConvo *convo, quint64 s, quint64 us, quint64 view) {
        SwitchboardMessage message;
        SwitchboardMessage::Vgroup *vgroup = message.mutable_device_sync()->add_vgroup();
        vgroup->set_vgroup_id(convo->vGroupID.toStdString());
        vgroup->set_secs(s);
        vgroup->set_micro_secs(us);
        vgroup->set_read_time(view);
        return SwitchboardTest::frame(message);
    };
    QStringList corrected;
    QObject scope;
    connect(&m_world.deployment->switchboard(),
        &tovratest::TovraDeploymentSwitchboard::frameReceived, &scope,
        [&corrected](const QString &, const QByteArray &plainFrame) {
            SwitchboardMessage report;
            if (TovraWire::fromByteArray(plainFrame, &report) && report.has_device_sync()) {
                for (const auto &vgroup : report.device_sync().vgroup())
                    corrected << QString::fromStdString(vgroup.vgroup_id());
            }
        });
    m_world.deployment->switchboard().pushFrame(
        m_b1.appId, deviceSync(odd, secs, microSecs, viewTime));
    // An older mark of another conversation: its correction shows the frame before was handled.
    m_world.deployment->switchboard().pushFrame(
        m_b1.appId, deviceSync(plain, 1700000000, 0, 1700000000));
    QTRY_VERIFY_WITH_TIMEOUT(corrected.contains(plain->vGroupID), 15000);
    QCOMPARE(corrected, QStringList({ plain->vGroupID }));
    QCOMPARE(odd->lastReadTimestamp, qint64(1800000000) * 1000000);
    QCOMPARE(odd->lastViewTimestamp, qint64(1800000000));
}

void tst_TovraSwitchboardRoad::signInElsewhereKicksTheSession()
{
    QVERIFY(m_switchboard->isLoggedIn());
    QSignalSpy kicked(m_switchboard.get(), &TovraSwitchboardService::signalAdminUserSuspend);
    QSignalSpy state(m_switchboard.get(), &TovraSwitchboardService::signalState);
    int status = 0;
    // The active context stays Bob's old session, whose key seals the kick.
    TovraSessionCtx *active = activeSessionContext();
    m_elsewhere = m_world.deployment->signIn(m_b1, &status);
    QVERIFY(m_elsewhere);
    setActiveSessionContext(active);
    QVERIFY(kicked.wait(tovratest::scaledMs(15000)));
    QCOMPARE(kicked.at(0).at(0).value<SBSessionError>(), SB_ERROR_UNKNOWN);
    const QString elsewhere
        = QString::fromLatin1(tovratest::TovraDeploymentSwitchboard::kSignedInElsewhere);
    QCOMPARE(kicked.at(0).at(1).toString(), elsewhere);
    QTRY_COMPARE_WITH_TIMEOUT(state.count(), 1, tovratest::scaledMs(15000));
    QCOMPARE(state.at(0).at(1).value<SBSessionStatus>(), SB_STATUS_CONNECTION_LOST);
    QCOMPARE(state.at(0).at(2).toString(), elsewhere);
    // The service does not log in again by itself: the kick leaves it logged out, and the
    // server holds only the new session's connection.
    QVERIFY(!m_switchboard->isLoggedIn());
    QCOMPARE(m_world.deployment->switchboard().loggedIn(m_b1.appId), 0);
    QVERIFY(m_switchboard->logout());
    QTRY_VERIFY_WITH_TIMEOUT(m_switchboard->connectionState() == SB_LOGGED_OUT
            || m_switchboard->connectionState() == SB_DISCONNECTED,
        tovratest::scaledMs(15000));
}

void tst_TovraSwitchboardRoad::unansweredLoginTimesOut()
{
    m_world.deployment->switchboard().setHoldLogon(true);
    TovraSwitchboardService service(fastTimings());
    QSignalSpy state(&service, &TovraSwitchboardService::signalState);
    setActiveSessionContext(m_elsewhere);
    QVERIFY(service.login(m_world.deployment->switchboardAddress(), QStringLiteral("bob"),
        m_b1.appId, m_world.deployment->switchboard().switchboardToken(m_b1.appId),
        QStringLiteral("0"), false));
    QVERIFY(state.wait(15000));
    QCOMPARE(state.count(), 1);
    QCOMPARE(state.at(0).at(0).value<TovraServiceState>(), ServiceLoggedOut);
    QCOMPARE(state.at(0).at(1).value<SBSessionStatus>(), SB_STATUS_LOGIN_TIMEOUT);
    QCOMPARE(state.at(0).at(2).toString(), QString());
    m_world.deployment->switchboard().setHoldLogon(false);
}

void tst_TovraSwitchboardRoad::failedValidationsEndTheSession()
{
    setActiveSessionContext(m_elsewhere); // Bob's current session
    TovraSwitchboardTimings timings = fastTimings();
    timings.validationBaseMs = 2;
    TovraSwitchboardService service(timings);
    m_commits->takeCommits();
    QVERIFY(logInBob(service));
    QTRY_VERIFY_WITH_TIMEOUT(m_commits->reasons().contains(3), 15000); // the login sync ended
    m_commits->takeCommits();

    // The server refuses every validation.
    std::atomic<int> refused { 0 };
    TovraTestApiHost &api = TovraTestHosts::shared().api;
    api.on_handleRequest = [&refused, &api](TovraTaskThread *worker, TovraRequestContext *context) {
        if (!qobject_cast<TovraUserValidateUpdate *>(context))
            return api.TovraProgramApiHost::handleRequest(worker, context);
        refused.fetch_add(1);
        context->abort(QStringLiteral("refused by the test"));
        return true;
    };
    QSignalSpy state(&service, &TovraSwitchboardService::signalState);
    pushFromUnknownDevice(QStringLiteral("from-an-unknown-device"), 1000000);
    QVERIFY(state.wait(30000));
    api.on_handleRequest = nullptr;
    QCOMPARE(state.at(0).at(0).value<TovraServiceState>(), ServiceLoggedOut);
    QCOMPARE(state.at(0).at(1).value<SBSessionStatus>(), SB_STATUS_VALIDATION_FAILURE);
    QCOMPARE(refused.load(), 11); // the first request and ten retries
    const QList<SwitchboardTest::Commit> commits = m_commits->takeCommits();
    QCOMPARE(commits.size(), 2);
    QCOMPARE(commits.at(0).msgId, QStringLiteral("from-an-unknown-device"));
    QVERIFY(commits.at(0).needsValidation && commits.at(0).validationIssuer);
    QCOMPARE(commits.at(1).reason, 7); // the held message is dropped, no acknowledgement asked
    QCOMPARE(commits.at(1).msgId, QString());
}

void tst_TovraSwitchboardRoad::pushFromUnknownDevice(const QString &msgId, qint64 seqNumber)
{
    SwitchboardMessage message;
    SwitchboardMessage::DownloadMessage *download = message.mutable_download_message();
    download->set_message_id(msgId.toStdString());
    download->set_message_type(1000);
    download->set_timestamp(m_world.clockNow);
    download->set_from_uname("alice");
    download->set_from_appid("a-device-nobody-knows");
    download->set_vgroup_id("vgroup");
    download->set_message_body("sealed");
    download->set_seq_number(seqNumber);
    m_world.deployment->switchboard().pushFrame(m_b1.appId, SwitchboardTest::frame(message));
}

void tst_TovraSwitchboardRoad::validationInFlightIsFreedWhenTheWorkerGoes_data()
{
    QTest::addColumn<bool>("answeredFirst");
    // The answer is queued to the worker, whose thread stops before it is delivered.
    QTest::newRow("answered as the worker goes") << true;
    // The worker is gone before the run ends.
    QTest::newRow("answered after the worker went") << false;
}

void tst_TovraSwitchboardRoad::validationInFlightIsFreedWhenTheWorkerGoes()
{
    QFETCH(bool, answeredFirst);
    setActiveSessionContext(m_elsewhere); // Bob's current session
    auto service = std::make_unique<TovraSwitchboardService>(fastTimings());
    m_commits->takeCommits();
    QVERIFY(logInBob(*service));
    QTRY_VERIFY_WITH_TIMEOUT(m_commits->reasons().contains(3), 15000); // the login sync ended
    m_commits->takeCommits();

    QMutex mutex;
    QPointer<TovraRequestContext> validation;
    QSemaphore answered;
    std::atomic<bool> captured { false };
    std::atomic<bool> stopped { false };
    TovraTestApiHost &api = TovraTestHosts::shared().api;
    // The hooks below reach this function's locals: gone with them, whatever the outcome.
    const auto unhook = qScopeGuard([&] {
        api.on_handleRequest = nullptr;
        m_commits->onCommit = nullptr;
    });
    api.on_handleRequest = [&](TovraTaskThread *worker, TovraRequestContext *context) {
        if (!qobject_cast<TovraUserValidateUpdate *>(context))
            return api.TovraProgramApiHost::handleRequest(worker, context);
        {
            QMutexLocker lock(&mutex);
            validation = context;
        }
        captured = true;
        if (answeredFirst) {
            context->abort(QStringLiteral("answered by the test"));
            answered.release();
        }
        return true;
    };
    const QString msgId = QStringLiteral("validated-while-the-worker-goes-%1").arg(answeredFirst);
    if (answeredFirst) {
        // The message is committed right after its validation went out: the worker's thread
        // stops there, once the answer is on its way to the worker.
        m_commits->onCommit = [&](const SwitchboardTest::Commit &commit) {
            if (commit.msgId != msgId)
                return;
            if (answered.tryAcquire(1, 15000))
                QThread::currentThread()->quit();
            stopped = true;
        };
    }
    pushFromUnknownDevice(msgId, answeredFirst ? 1000001 : 1000002);
    QTRY_VERIFY_WITH_TIMEOUT(captured.load(), 15000);
    if (answeredFirst)
        QTRY_VERIFY_WITH_TIMEOUT(stopped.load(), 15000);
    service.reset();

    if (!answeredFirst) {
        QMutexLocker lock(&mutex);
        QVERIFY(validation);
        QVERIFY(!validation->isFinished());
        validation->abort(QStringLiteral("answered by the test"));
    }
    // Nobody but the worker held it: it is freed all the same.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QMutexLocker held(&mutex);
            return validation.isNull();
        }(),
        15000);
}

QTEST_MAIN(tst_TovraSwitchboardRoad)
#include "support/TimeScale.h"
#include "tst_TovraSwitchboardRoad.moc"
