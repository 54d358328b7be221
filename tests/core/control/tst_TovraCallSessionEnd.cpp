// A call still under way when the session ends, on Alice's device: the call is ended on this device
// only, the screens are told once, and once the session's user and conversation records have been
// deleted by the delayed reaping and Alice has signed in again (the same people, new records), the
// call's timers, late call messages and a hang-up find nothing to act on. Sends go to a recording
// message service; the media session is a fake. Run it in the sanitizer tree too: a record kept
// past the session shows there as a use after free.

#include "CallTestSupport.h"
#include "core/control/TovraAudioVideoControlMgr.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraUser.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraDBObject.h"
#include "core/transport/TovraDatabaseService.h"

#include <QSignalSpy>
#include <QTest>

using namespace TransportTest;
using CallTest::callStartBytes;
using CallTest::endedForAll;
using CallTest::Outcome;
using CallTest::RecordingMessageApi;
using CallTest::summaryBytes;
using TovraCore::TovraAudioVideoControlMgr;
using tovratest::World;

Q_DECLARE_METATYPE(TovraCore::TovraUser *)

namespace {

constexpr int kShortTimerMs = 200;

// Hands itself to the delayed reaping so that a sweep runs.
class ReapSweep : public TovraDBObject
{
public:
    void emptyHook() override { }
};

} // namespace

class tst_TovraCallSessionEnd : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void callEndsWithTheSession_data();
    void callEndsWithTheSession();

private:
    // A fresh sign-in: a new database, Alice's own record and her contacts' records made anew.
    bool signIn();
    // What the session's end does with the records: every conversation and user leaves its list
    // for the delayed reaping, and nobody is the signed-in user any more.
    void closeSession();
    // The delayed reaping once its delay is over: every record handed to it is deleted.
    void runDelayedReaping();
    bool placeCall(Outcome *outcome);
    void deliver(const QByteArray &bytes, const QString &startMsgId);

    World m_world;
    RecordingMessageApi *m_messages = nullptr; // owned by the runtime
    CallTest::InitCallTaskApi *m_tasks = nullptr; // owned by the runtime
    DeviceAccount m_bobAccount, m_carolAccount;
    qint64 m_reapNow = 2000000000;
    TovraCore::TovraUser *m_bob = nullptr;
    TovraCore::TovraUser *m_carol = nullptr;
    TovraCore::TovraConvo *m_oneToOne = nullptr;
    std::unique_ptr<FakeAudioVideoSession> m_session;
    std::unique_ptr<TovraAudioVideoControlMgr> m_mgr;
};

void tst_TovraCallSessionEnd::initTestCase()
{
    qRegisterMetaType<TovraCore::TovraUser *>();
    qRegisterMetaType<TovraCore::TovraConvo *>();
    QVERIFY(CallTest::setUpCallWorld(m_world, QStringLiteral("tst_TovraCallSessionEnd"),
        &m_messages, &m_tasks, &m_bobAccount, &m_carolAccount));
    TovraTestHosts::shared().store.on_reapClockSeconds = [this] { return m_reapNow; };
}

void tst_TovraCallSessionEnd::cleanupTestCase()
{
    m_messages->clear();
    m_mgr.reset();
    m_session.reset();
    m_world.tearDown();
}

void tst_TovraCallSessionEnd::init()
{
    m_messages->clear();
    m_tasks->participants.clear();
    resumedFromSleep = false;
    TovraTestHosts::shared().model.on_appClockNow = [this] { return m_world.clockNow; };
    QVERIFY(signIn());
    m_session = std::make_unique<FakeAudioVideoSession>();
    m_session->finishOnStop = true;
    m_mgr = std::make_unique<TovraAudioVideoControlMgr>();
    m_mgr->setSessionManager(m_session.get());
    m_mgr->setTimerIntervals(60000, 60000);
}

void tst_TovraCallSessionEnd::cleanup()
{
    m_mgr.reset();
    m_session.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool tst_TovraCallSessionEnd::signIn()
{
    m_world.useAlice();
    if (!m_world.openDatabase())
        return false;
    m_bob = World::contact(QStringLiteral("bob"));
    m_carol = World::contact(QStringLiteral("carol"));
    m_oneToOne = m_bob ? World::conversation({ m_bob }, TovraCore::TovraConvo::OneToOne) : nullptr;
    return m_bob && m_carol && m_oneToOne;
}

void tst_TovraCallSessionEnd::closeSession()
{
    TovraCore::TovraConvo::deleteAllConvos();
    TovraDBAdapter::clearUserCache();
    TovraCore::TovraUser::resetSelfUser();
}

void tst_TovraCallSessionEnd::runDelayedReaping()
{
    m_reapNow += 3600;
    (new ReapSweep)->reap();
}

bool tst_TovraCallSessionEnd::placeCall(Outcome *outcome)
{
    m_mgr->makeMeeting(m_oneToOne, {}, outcome->onSuccess(), outcome->onFailure());
    if (!QTest::qWaitFor([&] { return m_messages->sends.size() == 1; }, 15000))
        return false;
    m_messages->complete(0, true);
    return QTest::qWaitFor([&] { return m_mgr->state() == TovraCore::CALLING; }, 5000);
}

void tst_TovraCallSessionEnd::deliver(const QByteArray &bytes, const QString &startMsgId)
{
    m_mgr->recvCallMessage(
        bytes, m_oneToOne->vGroupID, m_bob->userIdHash(), long(m_world.clockNow), startMsgId);
}

void tst_TovraCallSessionEnd::callEndsWithTheSession_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("toldEnded"); // signalCallEnded
    QTest::addColumn<bool>("toldNoMoreRinging"); // signalNoMoreIncomingCall
    QTest::addColumn<bool>("startFailed"); // the outgoing call's failure callback
    QTest::newRow("no call") << "none" << false << false << false;
    QTest::newRow("setting up") << "connecting" << false << false << true;
    QTest::newRow("ringing") << "ringing" << false << true << false;
    QTest::newRow("calling") << "calling" << true << false << true;
    QTest::newRow("answered") << "answered" << true << false << false;
    QTest::newRow("hosting, a user added") << "hosting" << true << false << false;
}

void tst_TovraCallSessionEnd::callEndsWithTheSession()
{
    QFETCH(QString, call);
    QFETCH(bool, toldEnded);
    QFETCH(bool, toldNoMoreRinging);
    QFETCH(bool, startFailed);
    Outcome outcome;
    if (call == QLatin1String("connecting")) {
        m_mgr->makeMeeting(m_oneToOne, {}, outcome.onSuccess(), outcome.onFailure());
        QCOMPARE(m_mgr->state(), TovraCore::CONNECTING);
    } else if (call == QLatin1String("ringing")) {
        deliver(callStartBytes(QStringLiteral("ev-bob")), QStringLiteral("start-bob"));
        QCOMPARE(m_mgr->state(), TovraCore::RINGING);
    } else if (call == QLatin1String("calling")) {
        QVERIFY(placeCall(&outcome));
    } else if (call == QLatin1String("answered")) {
        deliver(callStartBytes(QStringLiteral("ev-bob")), QStringLiteral("start-bob"));
        m_mgr->acceptIncomingCall(outcome.onSuccess(), outcome.onFailure());
        QCOMPARE(m_mgr->state(), TovraCore::CONNECTED_INCOMING);
    } else if (call == QLatin1String("hosting")) {
        QVERIFY(placeCall(&outcome));
        m_mgr->handleUserJoined();
        m_mgr->addUserToVideoSession(m_carol);
        QCOMPARE(m_messages->sends.size(), 2);
        m_messages->complete(1, true);
        QTRY_VERIFY(m_mgr->isMeeting());
        QCOMPARE(m_mgr->state(), TovraCore::CONNECTED_OUTGOING);
    }
    const QString startMsgId = m_mgr->startMsgId();
    const int succeededBefore = outcome.succeeded();
    // The send worker lets go of what it still had when it stops.
    m_messages->clear();
    QSignalSpy ended(m_mgr.get(), &TovraAudioVideoControlMgr::signalCallEnded);
    QSignalSpy noMore(m_mgr.get(), &TovraAudioVideoControlMgr::signalNoMoreIncomingCall);
    const int stopsBefore = m_session->callsNamed(QStringLiteral("stop")).size();
    // Timers that would fire at the next turn of the event loop if they still ran.
    m_mgr->setTimerIntervals(kShortTimerMs, kShortTimerMs);

    m_mgr->endCallAtSessionEnd();
    QCOMPARE(m_mgr->state(), TovraCore::READY);
    QVERIFY(m_mgr->currentCallString().isEmpty());
    QVERIFY(m_mgr->startMsgId().isEmpty());
    QVERIFY(m_mgr->eventId().isEmpty());
    QVERIFY(!m_mgr->isMeeting());
    QCOMPARE(m_mgr->numParticipantsJoined(), 0);
    // The media session stops on this device; a host's meeting is not ended for the others.
    // Without a call it is left alone.
    QCOMPARE(m_session->callsNamed(QStringLiteral("stop")).size() > stopsBefore,
        call != QLatin1String("none"));
    QVERIFY(!m_session->isRunning());
    QVERIFY(!endedForAll(*m_session));
    // Not a failed start: the front end shows no error.
    QCOMPARE(m_mgr->startFailureReason(), 0);

    closeSession();
    runDelayedReaping();
    // Everything the session handed over is gone; only the sweep's own record waits.
    QCOMPARE(TovraDBObject::pendingReapCount(), 1);
    QVERIFY(signIn());

    // Late messages about the ended call, from the same people's new records.
    for (int status : { 1, 2, 3 })
        deliver(summaryBytes(status, startMsgId, 7), startMsgId);
    // The set-up request answers, the timers' time passes, the user hangs up on a stale window.
    QTest::qWait(3 * kShortTimerMs);
    m_mgr->endCall();
    m_mgr->declineIncomingCall();

    QCOMPARE(m_mgr->state(), TovraCore::READY);
    QCOMPARE(m_messages->sends.size(), 0);
    QCOMPARE(ended.count(), toldEnded ? 1 : 0);
    if (toldEnded)
        QCOMPARE(ended.first().at(0).toString(), QString());
    QCOMPARE(noMore.count(), toldNoMoreRinging ? 1 : 0);
    QCOMPARE(outcome.failed(), startFailed ? 1 : 0);
    QCOMPARE(outcome.succeeded(), succeededBefore);

    // The next call rings with the new records.
    QSignalSpy incoming(m_mgr.get(), &TovraAudioVideoControlMgr::signalIncomingCall);
    deliver(callStartBytes(QStringLiteral("ev-next")), QStringLiteral("start-next"));
    QCOMPARE(m_mgr->state(), TovraCore::RINGING);
    QCOMPARE(incoming.count(), 1);
    QCOMPARE(incoming.first().at(3).value<TovraCore::TovraUser *>(), m_bob);
    m_mgr->declineIncomingCall();
    QCOMPARE(m_messages->kinds(), QList<int>({ 4, 3 }));
}

QTEST_GUILESS_MAIN(tst_TovraCallSessionEnd)
#include "tst_TovraCallSessionEnd.moc"
