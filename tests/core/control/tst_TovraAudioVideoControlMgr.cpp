// The call state machine on Alice's device: outgoing calls and meetings (set up through the
// loopback deployment's "/initCall.php"), incoming calls built on the wire as a peer sends them,
// answering, declining, hanging up, the participant and relay reports, reciprocal calls and the
// two timers (shortened). Call messages go to a message service that records them; the media
// session is a fake.

#include "CallTestSupport.h"
#include "core/control/TovraAudioVideoControlMgr.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraUser.h"
#include "core/runtime/PowerFlags.h"
#include "core/transport/TovraDatabaseService.h"

#include <QSignalSpy>
#include <QTest>

using namespace TransportTest;
using CallTest::callStartBytes;
using CallTest::endedForAll;
using CallTest::Outcome;
using CallTest::RecordedSend;
using CallTest::RecordingMessageApi;
using CallTest::serialized;
using CallTest::summaryBytes;
using TovraCore::TovraAudioVideoControlMgr;
using TovraCore::TovraCallState;
using tovratest::World;

// QSignalSpy stores signal arguments as QVariants. This declaration lets freshCallStartRings()
// read the caller back with value<TovraUser *>().
Q_DECLARE_METATYPE(TovraCore::TovraUser *)

namespace {

// Short enough to expire well inside the default wait of QTRY_COMPARE, yet long enough for a test
// to see the state before it expires: placeCall() must still observe CALLING, and the ring timer
// test checks RINGING first.
constexpr int kShortTimerMs = 200;

// The message by which a user's own device tells the others to stop ringing. It holds nothing but
// the id of the start message it refers to.
QByteArray silentRingBytes(const QString &msgId)
{
    MessageBody body;
    // The mutable_ accessors create the nested messages on the way, so setting the id is enough to
    // make this a sync message.
    body.mutable_callmessage()->mutable_synccall()->set_msgid(msgId.toStdString());
    return serialized(body);
}

} // namespace

// Every test drives one fresh manager from three sides: its public calls, bytes passed to
// recvCallMessage() and the relay's reports. It then checks the state, the signals, the Outcome
// callbacks and the recorded sends. A recorded send stays pending until complete(index, sent)
// reports its result. The kinds of a recorded send are 0 start, 1 completed summary, 2 missed, 3
// declined, 4 silent ring and 5 failed. Incoming summaries are numbered differently: there, status
// 4 means failed.
class tst_TovraAudioVideoControlMgr : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs initTestCase() and cleanupTestCase() once for the whole class, but init() and
    // cleanup() around every data row, so no row inherits a call from the one before.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    // Qt Test pairs a slot with its _data twin by name: the twin fills the table, then the test
    // runs once per row. Both must stay private slots to be found.
    void refusalsLeaveNoCall_data();
    void refusalsLeaveNoCall();
    void oneToOneCallIsAnsweredAndEnded();
    void meetingConnectsAtOnce();
    void startFailures_data();
    void startFailures();
    void unansweredCallSendsMissedSummary();
    void callerHangsUpBeforeAnswer();
    void calleeSummaryEndsCall_data();
    void calleeSummaryEndsCall();

    void freshCallStartRings_data();
    void freshCallStartRings();
    void summariesWhileRinging_data();
    void summariesWhileRinging();
    void ringTimerLeavesMissedCall_data();
    void ringTimerLeavesMissedCall();
    void acceptSendsSilentRingToOwnDevices();
    void acceptWithRefusedMediaStopsRinging_data();
    void acceptWithRefusedMediaStopsRinging();
    void declineSendsSilentRingAndSummary();
    void secondCallIsIgnored();
    void ownDeviceSilentRing_data();
    void ownDeviceSilentRing();
    void completedSummaryEndsConnectedCall_data();
    void completedSummaryEndsConnectedCall();

    void reciprocalCalls_data();
    void reciprocalCalls();

    void participantsMoveTheCount();
    void lastPeerLeavingEndsOneToOne();
    void connectionEnded_data();
    void connectionEnded();
    void mediaFailure_data();
    void mediaFailure();
    void addedUserMakesAMeeting();
    void hostsEndReachesAddedUsers();
    void joinRunningMeeting();
    void runningSessionIsStoppedFirst_data();
    void runningSessionIsStoppedFirst();

private:
    // The default ids are written out again in the expectations of many tests, so changing them
    // here means changing them there.
    void ring(const QString &eventId = QStringLiteral("ev-bob"),
        const QString &startMsgId = QStringLiteral("start-bob"));
    // Alice calls Bob: the init call is answered and the start message sent; the state is CALLING.
    bool placeCall(Outcome *outcome);
    // Lets Bob's call ring and accepts it. This leaves one recorded send behind, the silent ring
    // at index 0, so tests built on it count further sends from 1.
    bool answer();
    // A data row's call state: "incoming" (Bob's call answered), "connected" (answered, Bob
    // joined), "calling" (placeCall), "ringing" (Bob's call rings) or "ready" (no call).
    bool enterState(const QString &state, Outcome *outcome);
    // A negative timestamp stands for the world's current time, and a null conversation for the
    // one with Bob, even when the sender is Carol or Alice herself.
    void deliver(const QByteArray &bytes, TovraCore::TovraUser *from, const QString &startMsgId,
        qint64 timestamp = -1, TovraCore::TovraConvo *convo = nullptr);
    int sendCount() const { return m_messages->sends.size(); }
    // Needs at least one recorded send. The reference points into the list, so a test that goes on
    // sending should copy what it wants to keep.
    const RecordedSend &lastSend() const { return m_messages->sends.last(); }

    World m_world;
    RecordingMessageApi *m_messages = nullptr; // owned by the runtime
    // Records the participant list of each set-up request, which lets tests check both what was
    // asked for and how often.
    CallTest::InitCallTaskApi *m_tasks = nullptr; // owned by the runtime
    DeviceAccount m_bobAccount, m_carolAccount;
    TovraCore::TovraUser *m_self = nullptr;
    TovraCore::TovraUser *m_bob = nullptr;
    TovraCore::TovraUser *m_carol = nullptr;
    TovraCore::TovraConvo *m_oneToOne = nullptr;
    TovraCore::TovraConvo *m_group = nullptr;
    // Declared before the manager so that it is destroyed after it: the manager is given only a
    // plain pointer to this session.
    std::unique_ptr<FakeAudioVideoSession> m_session;
    std::unique_ptr<TovraAudioVideoControlMgr> m_mgr;
};

void tst_TovraAudioVideoControlMgr::initTestCase()
{
    // The spies on signalIncomingCall need both pointer types registered before they can record
    // its arguments.
    qRegisterMetaType<TovraCore::TovraUser *>();
    qRegisterMetaType<TovraCore::TovraConvo *>();
    // A failed check here makes Qt Test skip all the test functions, so they can rely on the
    // pointers set below without checking them again.
    QVERIFY(CallTest::setUpCallWorld(m_world, QStringLiteral("tst_TovraAudioVideoControlMgr"),
        &m_messages, &m_tasks, &m_bobAccount, &m_carolAccount));
    // Must come before the lookups, so that getSelfUser() gives Alice and the contacts are hers.
    m_world.useAlice();
    m_self = TovraCore::TovraUser::getSelfUser();
    m_bob = World::contact(QStringLiteral("bob"));
    m_carol = World::contact(QStringLiteral("carol"));
    QVERIFY(m_self && m_bob && m_carol);
    // Alice is not listed among the members. The manager adds her itself: a call in this
    // conversation names two participants, one in the group three.
    m_oneToOne = World::conversation({ m_bob }, TovraCore::TovraConvo::OneToOne);
    m_group = World::conversation({ m_bob, m_carol }, TovraCore::TovraConvo::Group);
    QVERIFY(m_oneToOne && m_group);
}

void tst_TovraAudioVideoControlMgr::cleanupTestCase()
{
    // The recording service belongs to the runtime, so it is emptied before tearDown(), while the
    // pointer is still good.
    m_messages->clear();
    m_mgr.reset();
    m_session.reset();
    m_world.tearDown();
}

void tst_TovraAudioVideoControlMgr::init()
{
    m_world.useAlice();
    // Tests address sends by index, and placeCall() completes number 0, so the list has to start
    // empty each time.
    m_messages->clear();
    m_messages->refuse = false;
    m_tasks->participants.clear();
    // startFailures() also clears this flag itself, but a failed check returns from the test
    // before that point, and later tests would then have their set-up refused.
    m_tasks->refuse = false;
    // A global that the "right after waking" row turns on. Left on, it would keep later incoming
    // calls from ringing.
    resumedFromSleep = false;
    // One row of freshCallStartRings() replaces this clock. The lambda reads clockNow at each
    // call, so it follows the world's time rather than a copy taken here.
    TovraTestHosts::shared().model.on_appClockNow = [this] { return m_world.clockNow; };
    m_session = std::make_unique<FakeAudioVideoSession>();
    // A stop request then ends the fake session at once. runningSessionIsStoppedFirst() turns this
    // off to hold a session half stopped.
    m_session->finishOnStop = true;
    m_mgr = std::make_unique<TovraAudioVideoControlMgr>();
    m_mgr->setSessionManager(m_session.get());
    // The first interval limits an unanswered outgoing call, the second an incoming ring. At a
    // minute each, neither expires in a test that is not about timers.
    m_mgr->setTimerIntervals(60000, 60000);
}

void tst_TovraAudioVideoControlMgr::cleanup()
{
    // The manager goes first, since it may still use the session while it is being destroyed.
    m_mgr.reset();
    m_session.reset();
    // Contexts handed to the recording service go with their deferred deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void tst_TovraAudioVideoControlMgr::deliver(const QByteArray &bytes, TovraCore::TovraUser *from,
    const QString &startMsgId, qint64 timestamp, TovraCore::TovraConvo *convo)
{
    // The id is passed beside the bytes, as recvCallMessage() expects. For a start it is the
    // message's own id; for summaries and silent rings the tests pass the id of the start message
    // referred to, the same one as in the body.
    m_mgr->recvCallMessage(bytes, (convo ? convo : m_oneToOne)->vGroupID, from->userIdHash(),
        long(timestamp < 0 ? m_world.clockNow : timestamp), startMsgId);
}

void tst_TovraAudioVideoControlMgr::ring(const QString &eventId, const QString &startMsgId)
{
    // Sent with the current time, so the age limit tested in freshCallStartRings() does not apply.
    deliver(callStartBytes(eventId), m_bob, startMsgId);
}

// The Outcome comes from the caller because its callbacks outlive this function: a one-to-one call
// reports success when the callee joins, or failure when it ends before that.
bool tst_TovraAudioVideoControlMgr::placeCall(Outcome *outcome)
{
    m_mgr->makeMeeting(m_oneToOne, {}, outcome->onSuccess(), outcome->onFailure());
    // CONNECTING is entered before makeMeeting() returns, while the set-up request is still under
    // way.
    if (m_mgr->state() != TovraCore::CONNECTING)
        return false;
    // The start message is handed over only once the set-up request has been answered. That is a
    // real request to the loopback deployment, hence the generous limit.
    if (!QTest::qWaitFor([&] { return sendCount() == 1; }, 15000))
        return false;
    // Reports the start message as sent. Without this the call would stay in CONNECTING, since
    // CALLING follows only from that report.
    m_messages->complete(0, true);
    return QTest::qWaitFor([&] { return m_mgr->state() == TovraCore::CALLING; }, 5000);
}

bool tst_TovraAudioVideoControlMgr::answer()
{
    ring();
    // A local Outcome is enough here, unlike in placeCall(): accepting with a working session
    // calls back before it returns, which the last line checks.
    Outcome outcome;
    m_mgr->acceptIncomingCall(outcome.onSuccess(), outcome.onFailure());
    return m_mgr->state() == TovraCore::CONNECTED_INCOMING && outcome.succeeded() == 1;
}

bool tst_TovraAudioVideoControlMgr::enterState(const QString &state, Outcome *outcome)
{
    if (state == QLatin1String("incoming") || state == QLatin1String("connected")) {
        if (!answer())
            return false;
        // Reports Bob's arrival, which raises the count from 1 (this device) to 2. Whether the
        // caller was ever seen decides which summary a later failure sends.
        if (state == QLatin1String("connected"))
            m_mgr->handleUserJoined();
    } else if (state == QLatin1String("calling")) {
        return placeCall(outcome);
    } else if (state == QLatin1String("ringing")) {
        ring();
    }
    // Any other name, "ready" among them, ends here with no call made, so a new state name needs
    // its own branch above.
    return true;
}

// ---- Outgoing ---------------------------------------------------------------------------------

void tst_TovraAudioVideoControlMgr::refusalsLeaveNoCall_data()
{
    // Each row breaks exactly one condition and meets the others, so the refusal can have only one
    // cause.
    QTest::addColumn<bool>("withConvo");
    QTest::addColumn<bool>("withSession");
    QTest::addColumn<bool>("ringingFirst");
    QTest::newRow("no conversation") << false << true << false;
    QTest::newRow("no media session") << true << false << false;
    QTest::newRow("a call rings") << true << true << true;
}

void tst_TovraAudioVideoControlMgr::refusalsLeaveNoCall()
{
    QFETCH(bool, withConvo);
    QFETCH(bool, withSession);
    QFETCH(bool, ringingFirst);
    if (ringingFirst)
        ring();
    if (!withSession)
        m_mgr->setSessionManager(nullptr);
    // Created after ring(), so it sees only what the refusal itself emits.
    QSignalSpy noMore(m_mgr.get(), &TovraAudioVideoControlMgr::signalNoMoreIncomingCall);
    Outcome outcome;
    m_mgr->makeMeeting(
        withConvo ? m_oneToOne : nullptr, {}, outcome.onSuccess(), outcome.onFailure());
    // Checked without waiting: a refusal calls the failure callback before makeMeeting() returns.
    QCOMPARE(outcome.failed(), 1);
    QCOMPARE(outcome.succeeded(), 0);
    // READY is expected in the third row too, where the state was RINGING before the attempt.
    QCOMPARE(m_mgr->state(), TovraCore::READY);
    QVERIFY(m_mgr->currentCallString().isEmpty());
    QVERIFY(m_mgr->startMsgId().isEmpty());
    QCOMPARE(m_mgr->numParticipantsJoined(), 0);
    // The ringing call was torn down with the refusal.
    QCOMPARE(noMore.count(), ringingFirst ? 1 : 0);
    // No set-up was started, and the caller of the torn-down call is not told anything either.
    QCOMPARE(sendCount(), 0);
}

void tst_TovraAudioVideoControlMgr::oneToOneCallIsAnsweredAndEnded()
{
    QSignalSpy joined(m_mgr.get(), &TovraAudioVideoControlMgr::signalNumParticipantsJoinedChanged);
    Outcome outcome;
    // From here one start message is recorded and sent, the state is CALLING and neither callback
    // has run.
    QVERIFY(placeCall(&outcome));
    // The start message: to Bob and Alice's own devices, with the relay's event and the key the
    // media session made.
    const RecordedSend &start = m_messages->sends.at(0);
    QCOMPARE(start.kind(), 0);
    QCOMPARE(start.vGroupID, m_oneToOne->vGroupID);
    // Delivery goes by user name, whereas the participant list inside the message uses user ids;
    // both put Alice last.
    QCOMPARE(start.delivery, QStringList({ QStringLiteral("bob"), m_self->getUserName() }));
    // The parsed body needs a name of its own: info below is a reference into it and would dangle
    // if it pointed into a temporary.
    const MessageBody parsedBody = start.parsed();
    const auto &info = parsedBody.callmessage().startinfo();
    QVERIFY(!info.eventid().empty());
    QCOMPARE(QString::fromStdString(info.eventid()), m_mgr->eventId());
    QCOMPARE(info.listofparticipants_size(), 2);
    QCOMPARE(QString::fromStdString(info.listofparticipants(0)), m_bob->userId());
    QCOMPARE(QString::fromStdString(info.listofparticipants(1)), m_self->userId());
    // The set-up asked for the same participants, the signed-in user last.
    QCOMPARE(m_tasks->participants,
        QList<QStringList> { QStringList({ m_bob->userId(), m_self->userId() }) });
    // The key is raw bytes, so it is compared as a byte array rather than as text.
    QCOMPARE(QByteArray::fromStdString(info.meetingkey()), m_session->generatedKeys.last());
    // The outbox id of the start message identifies the call from now on; every later summary
    // refers to it.
    QCOMPARE(m_mgr->startMsgId(), start.outboxId);
    QVERIFY(!m_mgr->startMsgId().isEmpty());
    QCOMPARE(m_session->callsNamed(QStringLiteral("start")).size(), 1);
    QCOMPARE(m_session->callsNamed(QStringLiteral("start")).first().eventId, m_mgr->eventId());
    QCOMPARE(outcome.succeeded() + outcome.failed(), 0); // waits for the callee

    // The callee's arrival is what completes a one-to-one call: it moves CALLING to
    // CONNECTED_OUTGOING, runs the success callback and takes the count to 2, Alice included.
    m_mgr->handleUserJoined();
    QCOMPARE(m_mgr->state(), TovraCore::CONNECTED_OUTGOING);
    QCOMPARE(outcome.succeeded(), 1);
    QCOMPARE(m_mgr->numParticipantsJoined(), 2);
    QCOMPARE(joined.last().at(0).toInt(), 2);

    // Copied before hanging up, because the manager forgets the id once it is back in READY.
    const QString startId = m_mgr->startMsgId();
    QSignalSpy ended(m_mgr.get(), &TovraAudioVideoControlMgr::signalCallEnded);
    m_mgr->endCall();
    QCOMPARE(m_mgr->state(), TovraCore::READY);
    QCOMPARE(ended.count(), 0); // the user's own hang-up
    QCOMPARE(sendCount(), 2);
    QCOMPARE(lastSend().kind(), 1);
    QCOMPARE(lastSend().referencedMsgId(), startId);
    QCOMPARE(lastSend().delivery, QStringList({ QStringLiteral("bob"), m_self->getUserName() }));
    // The relay ends the call for everybody.
    QVERIFY(endedForAll(*m_session));
    // Success was already reported, so the hang-up must not run the failure callback as well.
    // Before the answer it does, as callerHangsUpBeforeAnswer() shows.
    QCOMPARE(outcome.failed(), 0);
}

// A meeting does not wait for anybody to join. It goes from CONNECTING straight to
// CONNECTED_OUTGOING, which is why placeCall(), which waits for CALLING, cannot be used here.
void tst_TovraAudioVideoControlMgr::meetingConnectsAtOnce()
{
    Outcome outcome;
    m_mgr->makeMeeting(m_group, {}, outcome.onSuccess(), outcome.onFailure());
    QTRY_COMPARE_WITH_TIMEOUT(sendCount(), 1, 15000);
    const MessageBody parsedBody = m_messages->sends.at(0).parsed();
    const auto &info = parsedBody.callmessage().startinfo();
    QCOMPARE(info.listofparticipants_size(), 3);
    QCOMPARE(m_messages->sends.at(0).delivery,
        QStringList({ QStringLiteral("bob"), QStringLiteral("carol"), m_self->getUserName() }));
    // The report that the start message was sent is all the meeting needs to connect; no
    // handleUserJoined() follows.
    m_messages->complete(0, true);
    QTRY_COMPARE(m_mgr->state(), TovraCore::CONNECTED_OUTGOING);
    QCOMPARE(outcome.succeeded(), 1);
    QVERIFY(m_mgr->isMeeting());
    // Only the host's hang-up ends it for everybody.
    m_mgr->endCall();
    QCOMPARE(lastSend().kind(), 1);
    QVERIFY(endedForAll(*m_session));
}

void tst_TovraAudioVideoControlMgr::startFailures_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QList<int>>("kindsSent");
    // Stops before any message exists, so the callee never hears of the call.
    QTest::newRow("init call refused") << QStringLiteral("initCall") << QList<int>();
    // The service took the start message, so it is recorded, but then reported it as not sent. No
    // cancellation follows a message that never left.
    QTest::newRow("start message not sent") << QStringLiteral("send") << QList<int> { 0 };
    QTest::newRow("message service takes nothing") << QStringLiteral("service") << QList<int>();
    // The callee may already ring: a cancellation follows.
    QTest::newRow("media refused") << QStringLiteral("media") << QList<int> { 0, 1 };
}

// The rows fail at successive stages: set-up, handing over the start message, sending it, starting
// the media. Whatever the stage, the caller gets one failure and the manager returns to READY.
void tst_TovraAudioVideoControlMgr::startFailures()
{
    QFETCH(QString, failure);
    QFETCH(QList<int>, kindsSent);
    // At most one of these three switches is set. The "send" row sets none and fails through
    // complete() below.
    m_tasks->refuse = failure == QLatin1String("initCall");
    m_messages->refuse = failure == QLatin1String("service");
    m_session->startResult = failure != QLatin1String("media");

    Outcome outcome;
    m_mgr->makeMeeting(m_oneToOne, {}, outcome.onSuccess(), outcome.onFailure());
    // Only these two rows get as far as a recorded start message; waiting for one in the others
    // would run into the time limit.
    if (failure == QLatin1String("send") || failure == QLatin1String("media")) {
        QTRY_COMPARE_WITH_TIMEOUT(sendCount(), 1, 15000);
        // The second argument says whether the message was sent: false for "send", true for
        // "media", where the call must go on to the media start to fail there.
        m_messages->complete(0, failure == QLatin1String("media"));
    }
    QTRY_COMPARE_WITH_TIMEOUT(outcome.failed(), 1, 15000);
    // One request even after a failure: the manager does not try the set-up again by itself.
    QCOMPARE(m_tasks->participants.size(), 1);
    m_tasks->refuse = false;
    QCOMPARE(outcome.succeeded(), 0);
    QCOMPARE(m_mgr->state(), TovraCore::READY);
    // Reason 1 marks a failed start. The value stays 0 when the callee ends the call, and is 2
    // when an incoming call replaces one still connecting.
    QCOMPARE(m_mgr->startFailureReason(), 1);
    QCOMPARE(m_mgr->numParticipantsJoined(), 0);
    QCOMPARE(m_messages->kinds(), kindsSent);
    if (failure == QLatin1String("media")) {
        // A completed summary of length 0 is the form of a cancellation, and it must name the
        // start message the callee already has.
        QCOMPARE(lastSend().duration(), 0);
        QCOMPARE(lastSend().referencedMsgId(), m_messages->sends.at(0).outboxId);
    }
}

// Nobody joins and nobody replies, so the call timer alone ends the call. It counts as a failure
// for the caller and leaves a missed summary, kind 2.
void tst_TovraAudioVideoControlMgr::unansweredCallSendsMissedSummary()
{
    // Set before the call is placed. The ring timer keeps its minute, so it cannot be what ends
    // this call.
    m_mgr->setTimerIntervals(kShortTimerMs, 60000);
    Outcome outcome;
    QVERIFY(placeCall(&outcome));
    const QString startId = m_mgr->startMsgId();
    QTRY_COMPARE(m_mgr->state(), TovraCore::READY);
    QCOMPARE(outcome.failed(), 1);
    QCOMPARE(outcome.succeeded(), 0);
    QCOMPARE(sendCount(), 2);
    QCOMPARE(lastSend().kind(), 2);
    QCOMPARE(lastSend().referencedMsgId(), startId);
}

void tst_TovraAudioVideoControlMgr::callerHangsUpBeforeAnswer()
{
    Outcome outcome;
    QVERIFY(placeCall(&outcome));
    // Takes effect at once: state, failure callback and summary are all checked without waiting.
    m_mgr->endCall();
    QCOMPARE(m_mgr->state(), TovraCore::READY);
    QCOMPARE(outcome.failed(), 1);
    // A completed summary of no length: "Call Cancelled" at the callee.
    QCOMPARE(lastSend().kind(), 1);
    QCOMPARE(lastSend().duration(), 0);
}

// A summary ends an outgoing call only if it names this call and comes from the other participant.
// The last rows each break one of these two conditions.
void tst_TovraAudioVideoControlMgr::calleeSummaryEndsCall_data()
{
    QTest::addColumn<bool>("joined"); // the callee's arrival was reported first
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("thisCall");
    QTest::addColumn<bool>("ends");
    QTest::addColumn<QString>("text"); // "-": no signalCallEnded
    const QString failed = QStringLiteral("There was a problem joining this call");
    QTest::newRow("failed, while calling") << false << 4 << "bob" << true << true << failed;
    QTest::newRow("failed, after the callee joined")
        << true << 4 << "bob" << true << true << failed;
    // Ends the call without signalCallEnded. The caller's failure callback is the only notice, as
    // for a missed or declined call.
    QTest::newRow("completed, while calling") << false << 1 << "bob" << true << true << "-";
    QTest::newRow("missed at the callee") << false << 2 << "bob" << true << true << "-";
    QTest::newRow("declined") << false << 3 << "bob" << true << true << "-";
    QTest::newRow("failed, another call") << false << 4 << "bob" << false << false << "-";
    QTest::newRow("failed, from a non-participant")
        << false << 4 << "carol" << true << false << "-";
    QTest::newRow("failed, from this user's other device")
        << false << 4 << "self" << true << false << "-";
    QTest::newRow("completed, from a non-participant")
        << false << 1 << "carol" << true << false << "-";
}

void tst_TovraAudioVideoControlMgr::calleeSummaryEndsCall()
{
    QFETCH(bool, joined);
    QFETCH(int, status);
    QFETCH(QString, from);
    QFETCH(bool, thisCall);
    QFETCH(bool, ends);
    QFETCH(QString, text);
    Outcome outcome;
    QVERIFY(placeCall(&outcome));
    // Success has now been reported and the state is CONNECTED_OUTGOING, so the end can no longer
    // be told through the Outcome.
    if (joined)
        m_mgr->handleUserJoined();
    const TovraCallState before = m_mgr->state();
    const QString startId = thisCall ? m_mgr->startMsgId() : QStringLiteral("start-other");
    QSignalSpy ended(m_mgr.get(), &TovraAudioVideoControlMgr::signalCallEnded);
    TovraCore::TovraUser *sender = from == QLatin1String("bob")
        ? m_bob
        : (from == QLatin1String("carol") ? m_carol : m_self);
    // Goes through Bob's conversation whoever sends it, so in the non-participant rows the sender
    // is the only thing that does not fit.
    deliver(summaryBytes(status, startId), sender, startId);
    QCOMPARE(m_mgr->state(), ends ? TovraCore::READY : before);
    QCOMPARE(ended.count(), text == QLatin1String("-") ? 0 : 1);
    if (text != QLatin1String("-"))
        QCOMPARE(ended.first().at(0).toString(), text);
    // Not a failed start: the front end adds no box of its own.
    QCOMPARE(m_mgr->startFailureReason(), 0);
    // A declined call (ends, not joined) gives one failure. A failure after the callee joined
    // gives none, because success was already reported; there the signal carries the news. An
    // ignored summary leaves both at 0.
    QCOMPARE(outcome.failed(), ends && !joined ? 1 : 0);
    QCOMPARE(outcome.succeeded(), joined ? 1 : 0);
    // Nothing goes back: the callee has closed the call already.
    QCOMPARE(sendCount(), 1);
}

// ---- Incoming ---------------------------------------------------------------------------------

void tst_TovraAudioVideoControlMgr::freshCallStartRings_data()
{
    // In seconds, subtracted from the world's clock to make the message's timestamp.
    QTest::addColumn<qint64>("age");
    QTest::addColumn<bool>("withClock");
    QTest::addColumn<bool>("resumed");
    QTest::addColumn<qint64>("version");
    QTest::addColumn<bool>("rings");
    QTest::newRow("just sent") << qint64(0) << true << false << qint64(2) << true;
    // The limit is inclusive: a start 30 seconds old still rings, while one of 31 in the next row
    // is dropped without a signal.
    QTest::newRow("30 s old") << qint64(30) << true << false << qint64(2) << true;
    QTest::newRow("31 s old") << qint64(31) << true << false << qint64(2) << false;
    // With no clock the age cannot be worked out, so the call rings even with a timestamp an hour
    // back.
    QTest::newRow("old, no session clock") << qint64(3600) << false << false << qint64(2) << true;
    // Even a start with the current time is ignored while the wake-up flag is set.
    QTest::newRow("right after waking") << qint64(0) << true << true << qint64(2) << false;
}

void tst_TovraAudioVideoControlMgr::freshCallStartRings()
{
    QFETCH(qint64, age);
    QFETCH(bool, withClock);
    QFETCH(bool, resumed);
    QFETCH(qint64, version);
    QFETCH(bool, rings);
    // A negative time is how the host says it has no session clock. init() puts the real one back
    // for the next row.
    if (!withClock)
        TovraTestHosts::shared().model.on_appClockNow = [] { return qint64(-1); };
    resumedFromSleep = resumed;
    QSignalSpy incoming(m_mgr.get(), &TovraAudioVideoControlMgr::signalIncomingCall);
    deliver(callStartBytes(QStringLiteral("ev-1"), QString(), version), m_bob,
        QStringLiteral("start-1"), m_world.clockNow - age);
    QCOMPARE(m_mgr->state(), rings ? TovraCore::RINGING : TovraCore::READY);
    QCOMPARE(incoming.count(), rings ? 1 : 0);
    if (!rings)
        return;
    // The positions are those of the signal's parameters: 0 is the text shown, 3 the caller and 4
    // the conversation.
    QCOMPARE(incoming.first().at(0).toString(), QStringLiteral("Incoming Call"));
    QCOMPARE(incoming.first().at(3).value<TovraCore::TovraUser *>(), m_bob);
    QCOMPARE(incoming.first().at(4).value<TovraCore::TovraConvo *>(), m_oneToOne);
    QCOMPARE(m_mgr->startMsgId(), QStringLiteral("start-1"));
    QCOMPARE(m_mgr->eventId(), QStringLiteral("ev-1"));
    // The current call is identified by the conversation's group id, not by the relay's event.
    QCOMPARE(m_mgr->currentCallString(), m_oneToOne->vGroupID);
    QVERIFY(!m_mgr->isMeeting());
}

void tst_TovraAudioVideoControlMgr::summariesWhileRinging_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("refersTo");
    QTest::addColumn<bool>("stops");
    QTest::newRow("missed, from the caller") << 2 << "bob"
                                             << "start-bob" << true;
    QTest::newRow("cancelled by the caller") << 1 << "bob"
                                             << "start-bob" << true;
    // Declining is the callee's own act, so a declined summary does not stop the ringing here,
    // although it comes from the caller and names this call.
    QTest::newRow("declined is not for the callee") << 3 << "bob"
                                                    << "start-bob" << false;
    QTest::newRow("missed, other call") << 2 << "bob"
                                        << "start-other" << false;
    QTest::newRow("missed, from a non-participant") << 2 << "carol"
                                                    << "start-bob" << false;
    QTest::newRow("cancelled, from a non-participant") << 1 << "carol"
                                                       << "start-bob" << false;
}

void tst_TovraAudioVideoControlMgr::summariesWhileRinging()
{
    QFETCH(int, status);
    QFETCH(QString, from);
    QFETCH(QString, refersTo);
    QFETCH(bool, stops);
    // Rings with the default ids, so "start-bob" in the table means this call and "start-other" a
    // different one.
    ring();
    QSignalSpy noMore(m_mgr.get(), &TovraAudioVideoControlMgr::signalNoMoreIncomingCall);
    deliver(summaryBytes(status, refersTo), from == QLatin1String("bob") ? m_bob : m_carol,
        refersTo, -1, m_oneToOne);
    QCOMPARE(m_mgr->state(), stops ? TovraCore::READY : TovraCore::RINGING);
    QCOMPARE(noMore.count(), stops ? 1 : 0);
    // A call withdrawn by its caller needs no answer, and an ignored summary gets none.
    QCOMPARE(sendCount(), 0);
}

void tst_TovraAudioVideoControlMgr::ringTimerLeavesMissedCall_data()
{
    QTest::addColumn<bool>("meeting");
    QTest::newRow("one-to-one call") << false;
    QTest::newRow("meeting") << true;
}

void tst_TovraAudioVideoControlMgr::ringTimerLeavesMissedCall()
{
    QFETCH(bool, meeting);
    // Only the ring timer is short here; the outgoing one plays no part in an incoming call.
    m_mgr->setTimerIntervals(60000, kShortTimerMs);
    QSignalSpy noMore(m_mgr.get(), &TovraAudioVideoControlMgr::signalNoMoreIncomingCall);
    deliver(callStartBytes(QStringLiteral("ev-bob")), m_bob, QStringLiteral("start-bob"), -1,
        meeting ? m_group : m_oneToOne);
    // Checked straight after delivery, before the timer can expire. Without it the test would also
    // pass if the call had never rung.
    QCOMPARE(m_mgr->state(), TovraCore::RINGING);
    QTRY_COMPARE(m_mgr->state(), TovraCore::READY);
    QCOMPARE(noMore.count(), 1);
    if (meeting) {
        // One member missing a meeting does not close it, so no summary is written.
        QCOMPARE(sendCount(), 0);
        return;
    }
    // The caller may be gone: the callee's own summary closes the call at both ends.
    QCOMPARE(m_messages->kinds(), QList<int> { 2 });
    QCOMPARE(lastSend().referencedMsgId(), QStringLiteral("start-bob"));
    QCOMPARE(lastSend().delivery, QStringList({ QStringLiteral("bob"), m_self->getUserName() }));
}

void tst_TovraAudioVideoControlMgr::acceptSendsSilentRingToOwnDevices()
{
    QSignalSpy noMore(m_mgr.get(), &TovraAudioVideoControlMgr::signalNoMoreIncomingCall);
    QSignalSpy joined(m_mgr.get(), &TovraAudioVideoControlMgr::signalNumParticipantsJoinedChanged);
    QVERIFY(answer());
    // A successful accept does not announce the end of the ringing; a refused one does, as the
    // next test expects.
    QCOMPARE(noMore.count(), 0);
    QCOMPARE(joined.count(), 1);
    // The one counted is this device. The caller is added only when the relay reports the arrival.
    QCOMPARE(m_mgr->numParticipantsJoined(), 1);
    QCOMPARE(m_session->callsNamed(QStringLiteral("start")).size(), 1);
    QCOMPARE(
        m_session->callsNamed(QStringLiteral("start")).first().eventId, QStringLiteral("ev-bob"));
    QCOMPARE(sendCount(), 1);
    QCOMPARE(lastSend().kind(), 4);
    QCOMPARE(lastSend().referencedMsgId(), QStringLiteral("start-bob"));
    QCOMPARE(lastSend().delivery, QStringList { m_self->getUserName() });
    // Its body still names the call's participants.
    QCOMPARE(lastSend().parsed().targetusers_size(), 1);
    // Sent or not, it leaves no entry in the conversation here either.
    auto *entry = m_oneToOne->findMessage(lastSend().outboxId);
    // Looked up while the message is still listed, because afterwards the conversation no longer
    // finds it. The pointer stays usable for the last check, since the record is only marked for
    // later removal.
    QVERIFY(entry);
    m_messages->complete(0, true);
    QTRY_VERIFY(!m_oneToOne->findMessage(lastSend().outboxId));
    // Unlisted, the record has no other owner: it goes to the delayed reaping.
    QVERIFY(entry->reapTime != 0);
}

void tst_TovraAudioVideoControlMgr::acceptWithRefusedMediaStopsRinging_data()
{
    QTest::addColumn<bool>("meeting");
    QTest::newRow("one-to-one call") << false;
    QTest::newRow("meeting") << true;
}

void tst_TovraAudioVideoControlMgr::acceptWithRefusedMediaStopsRinging()
{
    QFETCH(bool, meeting);
    deliver(callStartBytes(QStringLiteral("ev-bob")), m_bob, QStringLiteral("start-bob"), -1,
        meeting ? m_group : m_oneToOne);
    // Set after the call rings, so the refusal happens when the media is started on accepting.
    m_session->startResult = false;
    QSignalSpy noMore(m_mgr.get(), &TovraAudioVideoControlMgr::signalNoMoreIncomingCall);
    Outcome outcome;
    m_mgr->acceptIncomingCall(outcome.onSuccess(), outcome.onFailure());
    QCOMPARE(outcome.failed(), 1);
    QCOMPARE(outcome.succeeded(), 0);
    QCOMPARE(m_mgr->state(), TovraCore::READY);
    // The user did press accept, but no call came of it, so the front end is told that the ringing
    // is over.
    QCOMPARE(noMore.count(), 1);
    if (meeting) {
        // The meeting goes on without this device.
        QCOMPARE(sendCount(), 0);
        return;
    }
    // Answered here: the user's other devices stop ringing, and the caller learns that the call
    // failed instead of ringing on.
    QCOMPARE(m_messages->kinds(), QList<int>({ 4, 5 }));
    // The silent ring goes to Alice's own devices only, while the failed summary below goes to Bob
    // as well.
    QCOMPARE(m_messages->sends.at(0).delivery, QStringList { m_self->getUserName() });
    QCOMPARE(m_messages->sends.at(1).delivery,
        QStringList({ QStringLiteral("bob"), m_self->getUserName() }));
    QCOMPARE(m_messages->sends.at(1).referencedMsgId(), QStringLiteral("start-bob"));
}

void tst_TovraAudioVideoControlMgr::declineSendsSilentRingAndSummary()
{
    ring();
    m_mgr->declineIncomingCall();
    QCOMPARE(m_mgr->state(), TovraCore::READY);
    // The silent ring goes first, then the declined summary. Without the first, Alice's other
    // devices would have only the summary to go by.
    QCOMPARE(m_messages->kinds(), QList<int>({ 4, 3 }));
    QCOMPARE(m_messages->sends.at(0).delivery, QStringList { m_self->getUserName() });
    QCOMPARE(m_messages->sends.at(1).delivery,
        QStringList({ QStringLiteral("bob"), m_self->getUserName() }));
    QCOMPARE(m_messages->sends.at(1).referencedMsgId(), QStringLiteral("start-bob"));
    // Declining again does nothing.
    m_mgr->declineIncomingCall();
    // After the first decline the state is READY, so there is no ringing call left to send
    // anything about.
    QCOMPARE(sendCount(), 2);
}

void tst_TovraAudioVideoControlMgr::secondCallIsIgnored()
{
    QVERIFY(answer());
    QSignalSpy incoming(m_mgr.get(), &TovraAudioVideoControlMgr::signalIncomingCall);
    // A valid, fresh start that would ring in READY. Only the running call keeps it out, and it
    // must not overwrite that call's ids.
    deliver(callStartBytes(QStringLiteral("ev-carol")), m_carol, QStringLiteral("start-carol"));
    QCOMPARE(incoming.count(), 0);
    QCOMPARE(m_mgr->state(), TovraCore::CONNECTED_INCOMING);
    QCOMPARE(m_mgr->startMsgId(), QStringLiteral("start-bob"));
    QCOMPARE(sendCount(), 1); // only the silent ring of the answer, no busy reply
}

void tst_TovraAudioVideoControlMgr::ownDeviceSilentRing_data()
{
    QTest::addColumn<QString>("refersTo");
    QTest::addColumn<bool>("stops");
    QTest::newRow("this call") << "start-bob" << true;
    QTest::newRow("another call") << "start-other" << false;
}

void tst_TovraAudioVideoControlMgr::ownDeviceSilentRing()
{
    QFETCH(QString, refersTo);
    QFETCH(bool, stops);
    ring();
    QSignalSpy noMore(m_mgr.get(), &TovraAudioVideoControlMgr::signalNoMoreIncomingCall);
    // Comes from Alice's own user, as if another of her devices had answered or declined.
    deliver(silentRingBytes(refersTo), m_self, refersTo);
    QCOMPARE(m_mgr->state(), stops ? TovraCore::READY : TovraCore::RINGING);
    QCOMPARE(noMore.count(), stops ? 1 : 0);
    // A silent ring from the peer is not the user's answer.
    if (!stops) {
        // Possible only in the "another call" row, where the call still rings. The id now matches,
        // so the sender is the only reason to ignore it.
        deliver(silentRingBytes(QStringLiteral("start-bob")), m_bob, QStringLiteral("start-bob"));
        QCOMPARE(m_mgr->state(), TovraCore::RINGING);
    }
}

void tst_TovraAudioVideoControlMgr::completedSummaryEndsConnectedCall_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("ends");
    QTest::newRow("from the caller") << "bob" << true;
    QTest::newRow("from a non-participant") << "carol" << false;
}

void tst_TovraAudioVideoControlMgr::completedSummaryEndsConnectedCall()
{
    QFETCH(QString, from);
    QFETCH(bool, ends);
    QVERIFY(answer());
    QSignalSpy ended(m_mgr.get(), &TovraAudioVideoControlMgr::signalCallEnded);
    // Carol's version names the right call in the right conversation, so she is rejected only for
    // not taking part.
    deliver(summaryBytes(1, QStringLiteral("start-bob"), 42),
        from == QLatin1String("bob") ? m_bob : m_carol, QStringLiteral("start-bob"));
    QCOMPARE(m_mgr->state(), ends ? TovraCore::READY : TovraCore::CONNECTED_INCOMING);
    // Once connected, a completed summary does raise signalCallEnded, unlike while calling, where
    // the failure callback tells the caller.
    QCOMPARE(ended.count(), ends ? 1 : 0);
    if (ends)
        QCOMPARE(ended.first().at(0).toString(), QString());
}

// ---- Reciprocal calls -------------------------------------------------------------------------

void tst_TovraAudioVideoControlMgr::reciprocalCalls_data()
{
    // Alice and Bob call each other at the same moment and one of the calls must give way. Once
    // both have an event id, the side with the smaller id takes the other's call. If both devices
    // apply this rule they decide in opposite ways, so one call remains.
    QTest::addColumn<bool>("stillConnecting");
    QTest::addColumn<bool>("peerIdOrdersAfterOwn");
    QTest::addColumn<bool>("switches");
    // Before the start message is out, the peer's id does not matter: this row uses the same "!"
    // as the last one, yet it switches.
    QTest::newRow("connecting: the incoming call wins") << true << false << true;
    QTest::newRow("calling, own id smaller: switch") << false << true << true;
    QTest::newRow("calling, own id larger: keep calling") << false << false << false;
}

void tst_TovraAudioVideoControlMgr::reciprocalCalls()
{
    QFETCH(bool, stillConnecting);
    QFETCH(bool, peerIdOrdersAfterOwn);
    QFETCH(bool, switches);
    Outcome outcome;
    if (stillConnecting) {
        m_mgr->makeMeeting(m_oneToOne, {}, outcome.onSuccess(), outcome.onFailure());
        // The test does not wait here, so the peer's start arrives while the set-up request is
        // unanswered.
        QCOMPARE(m_mgr->state(), TovraCore::CONNECTING);
    } else {
        QVERIFY(placeCall(&outcome));
    }
    // With an own id of "3f", for example, the peer gets "3f~", which orders after it because it
    // is longer with the same beginning. "!" orders before any id made of hex digits.
    const QString own = m_mgr->eventId();
    // The relay's ids are hex digits: "~" orders after all of them, "!" before.
    const QString peerEvent
        = peerIdOrdersAfterOwn ? own + QStringLiteral("~") : QStringLiteral("!");
    QSignalSpy reciprocal(
        m_mgr.get(), &TovraAudioVideoControlMgr::signalIncomingSimultaneousReciprocalCall);
    QSignalSpy incoming(m_mgr.get(), &TovraAudioVideoControlMgr::signalIncomingCall);
    deliver(callStartBytes(peerEvent), m_bob, QStringLiteral("start-peer"));
    QCOMPARE(reciprocal.count(), switches ? 1 : 0);
    // A replaced call is announced by the reciprocal signal alone. If both came, the front end
    // would hear of the same call twice.
    QCOMPARE(incoming.count(), 0);
    QCOMPARE(m_mgr->state(), switches ? TovraCore::RINGING : TovraCore::CALLING);
    if (switches) {
        QCOMPARE(m_mgr->startMsgId(), QStringLiteral("start-peer"));
        QCOMPARE(outcome.failed(), 1);
        // The own attempt fails in both switching rows, but only one dropped while still
        // connecting gets reason 2.
        QCOMPARE(m_mgr->startFailureReason(), stillConnecting ? 2 : 0);
    } else {
        QCOMPARE(outcome.failed(), 0);
    }
}

// ---- Participants and the relay ---------------------------------------------------------------

void tst_TovraAudioVideoControlMgr::participantsMoveTheCount()
{
    QSignalSpy joined(m_mgr.get(), &TovraAudioVideoControlMgr::signalNumParticipantsJoinedChanged);
    // The count never goes below 0 and is still announced.
    m_mgr->handleUserLeft();
    QCOMPARE(m_mgr->numParticipantsJoined(), 0);
    QCOMPARE(joined.count(), 1);
    QCOMPARE(joined.last().at(0).toInt(), 0);
    m_mgr->handleUserJoined();
    m_mgr->handleUserJoined();
    // Two arrivals after the ignored departure give 2, not 1: the count was held at 0 and owes
    // nothing.
    QCOMPARE(m_mgr->numParticipantsJoined(), 2);
    // Joins with no call in progress move the count but do not change the state.
    QCOMPARE(m_mgr->state(), TovraCore::READY);
}

void tst_TovraAudioVideoControlMgr::lastPeerLeavingEndsOneToOne()
{
    QVERIFY(answer());
    // Takes the count to 2, so that the departure below leaves Alice alone at 1, which ends a
    // one-to-one call.
    m_mgr->handleUserJoined();
    QSignalSpy ended(m_mgr.get(), &TovraAudioVideoControlMgr::signalCallEnded);
    m_mgr->invokeHandleUserLeft();
    // Waited for rather than compared at once, since the invoke form may take effect only when the
    // event loop runs.
    QTRY_COMPARE(m_mgr->state(), TovraCore::READY);
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.first().at(0).toString(), QString());
    // Beyond the answer's silent ring, the summary the one left behind writes for both.
    QCOMPARE(sendCount(), 2);
    QCOMPARE(lastSend().kind(), 1);
    QCOMPARE(lastSend().referencedMsgId(), QStringLiteral("start-bob"));
}

void tst_TovraAudioVideoControlMgr::connectionEnded_data()
{
    QTest::addColumn<QString>("state");
    // True if the connection broke, false if the relay closed the call in good order.
    QTest::addColumn<bool>("lost");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("text"); // "-": no signal
    // A summary sent for the other: a completed call of that many seconds (0 cancels a call
    // still ringing there); -1 none.
    QTest::addColumn<int>("summary");
    QTest::addColumn<int>("kind"); // of that summary
    // The first four errors have a text of their own and send no summary. Any other reason falls
    // back to a general text that depends on the state, and the peer is told.
    QTest::newRow("full room, connected")
        << "incoming" << true << "maximum_users_in_room"
        << "Sorry, the meeting has reached its capacity and you cannot join at this time." << -1
        << -1;
    QTest::newRow("second device")
        << "incoming" << true << "maximum_device_per_user"
        << "Sorry, you already have another device on this call and you cannot join at this time."
        << -1 << -1;
    QTest::newRow("wrong event") << "incoming" << true << "eventId_mismatch"
                                 << "Sorry, the call is not available and you cannot join at this "
                                    "time."
                                 << -1 << -1;
    QTest::newRow("shutting down") << "calling" << true << "shutting_down"
                                   << "Sorry, the call is already ended and you cannot join at "
                                      "this time."
                                   << -1 << -1;
    QTest::newRow("other reason, calling")
        << "calling" << true << "gone"
        << "Failed to start call: Unable to connect to server." << 0 << 1;
    // Answered, and the relay went before the caller could be seen: the call failed.
    QTest::newRow("other reason, answered")
        << "incoming" << true << "gone"
        << "Connection problem: Please check your network connection and try again." << 0 << 5;
    // The same loss as in the row above, but Bob had been seen, so the call counts as completed,
    // kind 1, rather than failed, kind 5.
    QTest::newRow("other reason, connected")
        << "connected" << true << "gone"
        << "Connection problem: Please check your network connection and try again." << 0 << 1;
    // The reason is the same "gone" as above, but since the connection was not lost it gives no
    // error text and no summary.
    QTest::newRow("relay ended the call") << "incoming" << false << "gone"
                                          << "" << -1 << -1;
    QTest::newRow("ringing: no signal") << "ringing" << true << "gone"
                                        << "-" << -1 << -1;
    QTest::newRow("no call: nothing") << "ready" << true << "gone"
                                      << "-" << -1 << -1;
}

void tst_TovraAudioVideoControlMgr::connectionEnded()
{
    QFETCH(QString, state);
    QFETCH(bool, lost);
    QFETCH(QString, error);
    QFETCH(QString, text);
    QFETCH(int, summary);
    QFETCH(int, kind);
    Outcome outcome;
    QVERIFY(enterState(state, &outcome));
    QSignalSpy ended(m_mgr.get(), &TovraAudioVideoControlMgr::signalCallEnded);
    // The call may have sent something already: the start when calling, the silent ring when
    // answered. The check below counts from here.
    const int sent = sendCount();
    m_mgr->invokeHandleConnectionEnded(lost, error);
    QTRY_COMPARE(m_mgr->state(), TovraCore::READY);
    // In the "ready" row the wait above is over at once, so this gives the queued report a chance
    // to run before the test checks that it did nothing.
    QCoreApplication::processEvents();
    QCOMPARE(ended.count(), text == QLatin1String("-") ? 0 : 1);
    if (text != QLatin1String("-"))
        QCOMPARE(ended.first().at(0).toString(), text);
    QCOMPARE(m_mgr->numParticipantsJoined(), 0);
    QCOMPARE(sendCount(), sent + (summary < 0 ? 0 : 1));
    if (summary >= 0) {
        QCOMPARE(lastSend().kind(), kind);
        // An outgoing call is named by the outbox id of its own start message, an incoming one by
        // the id Bob's start arrived with.
        QCOMPARE(lastSend().referencedMsgId(),
            state == QLatin1String("calling") ? m_messages->sends.at(0).outboxId
                                              : QStringLiteral("start-bob"));
        QCOMPARE(lastSend().duration(), qint64(summary));
    }
    // Only a call nobody has answered still has a callback waiting. In the answered states success
    // was reported inside answer().
    if (state == QLatin1String("calling"))
        QCOMPARE(outcome.failed(), 1);
}

void tst_TovraAudioVideoControlMgr::mediaFailure_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("kind"); // of the summary sent; -1 none
    QTest::newRow("answered, the caller never seen") << "incoming" << 5;
    QTest::newRow("answered, the caller seen") << "connected" << 1;
    // A completed summary of length 0, the same cancellation as when the caller hangs up before an
    // answer.
    QTest::newRow("calling: the callee stops ringing") << "calling" << 1;
    QTest::newRow("no call") << "ready" << -1;
}

void tst_TovraAudioVideoControlMgr::mediaFailure()
{
    QFETCH(QString, state);
    QFETCH(int, kind);
    Outcome outcome;
    QVERIFY(enterState(state, &outcome));
    QSignalSpy ended(m_mgr.get(), &TovraAudioVideoControlMgr::signalCallEnded);
    const int sent = sendCount();
    // Acts before it returns, unlike the relay's reports in connectionEnded(), so nothing is
    // waited for.
    m_mgr->endCallOnMediaFailure();
    QCOMPARE(m_mgr->state(), TovraCore::READY);
    // The front end shows the media's own error.
    QCOMPARE(ended.count(), 0);
    QCOMPARE(sendCount(), sent + (kind < 0 ? 0 : 1));
    // Without a call there may be no recorded send at all, and lastSend() must not be used on an
    // empty list.
    if (kind < 0)
        return;
    QCOMPARE(lastSend().kind(), kind);
    QCOMPARE(lastSend().duration(), qint64(0));
    QCOMPARE(lastSend().referencedMsgId(),
        state == QLatin1String("calling") ? m_messages->sends.at(0).outboxId
                                          : QStringLiteral("start-bob"));
}

void tst_TovraAudioVideoControlMgr::addedUserMakesAMeeting()
{
    QVERIFY(answer());
    QVERIFY(!m_mgr->isMeeting());
    m_mgr->addUserToVideoSession(m_carol);
    QCOMPARE(sendCount(), 2);
    // Taken as a copy, because endCall() further down could add to the list.
    const RecordedSend invitation = lastSend();
    QCOMPARE(invitation.kind(), 0);
    // The invitation refers to the call that is already running and carries its event id, so Carol
    // joins the same call instead of starting a new one.
    QCOMPARE(invitation.referencedMsgId(), QStringLiteral("start-bob"));
    QVERIFY(invitation.delivery.isEmpty()); // the whole one-to-one conversation with Carol
    QVERIFY(invitation.vGroupID != m_oneToOne->vGroupID);
    const MessageBody parsedBody = invitation.parsed();
    const auto &info = parsedBody.callmessage().startinfo();
    QCOMPARE(QString::fromStdString(info.eventid()), QStringLiteral("ev-bob"));
    QCOMPARE(info.listofparticipants_size(), 1);
    QCOMPARE(QString::fromStdString(info.listofparticipants(0)), m_carol->userId());
    // Index 1, because the silent ring of the answer is number 0. The call becomes a meeting only
    // after the invitation is reported as sent.
    m_messages->complete(1, true);
    QTRY_VERIFY(m_mgr->isMeeting());
    // The callee of what is now a meeting leaves without a summary.
    m_mgr->endCall();
    QCOMPARE(m_mgr->state(), TovraCore::READY);
    // Still the silent ring and the invitation. As a one-to-one call this would have ended with a
    // summary.
    QCOMPARE(sendCount(), 2);
}

void tst_TovraAudioVideoControlMgr::joinRunningMeeting()
{
    Outcome outcome;
    // Joins a meeting already going on, with the event, key and address passed in. Nothing rings
    // and no silent ring is sent; success is reported before the call returns.
    m_mgr->connectCall(QStringLiteral("ev-meet"), QByteArray("key"), QStringLiteral("uri"),
        m_group->vGroupID, m_bob->userIdHash(), QStringLiteral("start-meet"),
        { m_bob->userId(), m_carol->userId() }, outcome.onSuccess(), outcome.onFailure());
    QCOMPARE(outcome.succeeded(), 1);
    QCOMPARE(m_mgr->state(), TovraCore::CONNECTED_INCOMING);
    QVERIFY(m_mgr->isMeeting());
    QCOMPARE(m_session->callsNamed(QStringLiteral("start")).size(), 1);
    // Leaving somebody else's meeting sends nothing.
    m_mgr->endCall();
    QCOMPARE(m_mgr->state(), TovraCore::READY);
    QCOMPARE(sendCount(), 0);

    // An unknown sender refuses the join.
    Outcome unknown;
    // The same join with a sender hash that belongs to none of the users. It also starts from a
    // manager that has just left a meeting, so that READY must be usable again.
    m_mgr->connectCall(QStringLiteral("ev-meet"), QByteArray("key"), QStringLiteral("uri"),
        m_group->vGroupID, QString(64, QLatin1Char('f')), QStringLiteral("start-meet"), {},
        unknown.onSuccess(), unknown.onFailure());
    QCOMPARE(unknown.failed(), 1);
    QCOMPARE(m_mgr->state(), TovraCore::READY);
}

void tst_TovraAudioVideoControlMgr::hostsEndReachesAddedUsers()
{
    Outcome outcome;
    QVERIFY(placeCall(&outcome));
    m_mgr->handleUserJoined();
    QCOMPARE(m_mgr->state(), TovraCore::CONNECTED_OUTGOING);
    const QString startId = m_mgr->startMsgId();
    m_mgr->addUserToVideoSession(m_carol);
    QCOMPARE(sendCount(), 2);
    // The invitation has its own id, different from the call's start id. Ending the call needs
    // both.
    const QString invitationId = lastSend().outboxId;
    QVERIFY(!invitationId.isEmpty());
    // Index 1 is the invitation; the start message at 0 was completed by placeCall().
    m_messages->complete(1, true);
    QTRY_VERIFY(m_mgr->isMeeting());
    m_mgr->endCall();
    QCOMPARE(m_mgr->state(), TovraCore::READY);
    // The summary to the conversation, then one to Carol for her invitation.
    QCOMPARE(m_messages->kinds(), QList<int>({ 0, 0, 1, 1 }));
    // Each summary names the message its receiver was called with: Bob's the original start,
    // Carol's the invitation, each in the conversation that message went to.
    QCOMPARE(m_messages->sends.at(2).referencedMsgId(), startId);
    QCOMPARE(m_messages->sends.at(2).vGroupID, m_oneToOne->vGroupID);
    QCOMPARE(m_messages->sends.at(3).referencedMsgId(), invitationId);
    QCOMPARE(m_messages->sends.at(3).vGroupID, m_messages->sends.at(1).vGroupID);
    QVERIFY(endedForAll(*m_session));
}

void tst_TovraAudioVideoControlMgr::runningSessionIsStoppedFirst_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("answering") << "accept";
    QTest::newRow("calling") << "call";
    QTest::newRow("joining") << "join";
}

void tst_TovraAudioVideoControlMgr::runningSessionIsStoppedFirst()
{
    QFETCH(QString, operation);
    // The call must ring before the old session starts, as accepting needs a ringing call.
    if (operation == QLatin1String("accept"))
        ring();
    // The last call's media is still winding down.
    m_session->finishOnStop = false;
    // Started directly on the fake, without the manager, which stays in READY or RINGING and finds
    // the session already in use.
    QVERIFY(m_session->start(QStringLiteral("ev-old"), QByteArray("old"), QStringLiteral("old")));
    // RINGING when answering, READY for the other two.
    const TovraCallState before = m_mgr->state();
    Outcome outcome;
    if (operation == QLatin1String("accept")) {
        m_mgr->acceptIncomingCall(outcome.onSuccess(), outcome.onFailure());
    } else if (operation == QLatin1String("call")) {
        // A meeting, so that success follows from the start message alone. A one-to-one call would
        // also need the callee to join.
        m_mgr->makeMeeting(m_group, {}, outcome.onSuccess(), outcome.onFailure());
    } else {
        m_mgr->connectCall(QStringLiteral("ev-meet"), QByteArray("key"), QStringLiteral("uri"),
            m_group->vGroupID, m_bob->userIdHash(), QStringLiteral("start-meet"), {},
            outcome.onSuccess(), outcome.onFailure());
    }
    // Nothing happens until that session has ended.
    QVERIFY(m_session->stopRequested());
    QCOMPARE(m_mgr->state(), before);
    QCOMPARE(outcome.succeeded() + outcome.failed(), 0);
    // Not even the set-up request goes out before the old session is gone.
    QCOMPARE(m_tasks->participants.size(), 0);
    // Reports the end of the old session, which is what releases the postponed operation.
    m_session->finish();
    if (operation == QLatin1String("call")) {
        QTRY_COMPARE_WITH_TIMEOUT(sendCount(), 1, 15000);
        m_messages->complete(0, true);
    }
    // Then the operation runs once, and its callback with it.
    QTRY_COMPARE(outcome.succeeded(), 1);
    QCOMPARE(outcome.failed(), 0);
    QCOMPARE(m_mgr->state(),
        operation == QLatin1String("call") ? TovraCore::CONNECTED_OUTGOING
                                           : TovraCore::CONNECTED_INCOMING);
    // One start is the old session made above, the other the operation's own. A third would mean
    // the operation had run twice.
    QCOMPARE(m_session->callsNamed(QStringLiteral("start")).size(), 2);
}

// Supplies main() with a QCoreApplication, enough for the timers and queued calls and usable
// without a display. The moc file is included below because the Q_OBJECT class is defined in this
// source file.
QTEST_GUILESS_MAIN(tst_TovraAudioVideoControlMgr)
#include "tst_TovraAudioVideoControlMgr.moc"
