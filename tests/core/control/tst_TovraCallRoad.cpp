// Calls end to end on the loopback deployment with the program's message and task services (the
// deployment sets each call up, "/initCall.php"): Alice calls Bob
// (two devices), Bob's devices ring, one answers and the other stops ringing, the call connects
// and ends with its summary in both conversations; two users calling each other at once; an
// unanswered call that ends as a missed call. Each device runs in turn with its own database and
// its own call manager (Alice's is the one the program's wiring made); the media sessions are
// fakes, so the relay's report of a joined user is given by the test.

#include "CallTestSupport.h"
#include "ControlTestSupport.h"
#include "core/control/TovraAudioVideoControlMgr.h"
#include "core/control/TovraConvoFind.h"
#include "core/control/TovraMsgSubscriberMgr.h"
#include "core/control/TovraOneToOneMgr.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraMessage.h"
#include "core/model/TovraUser.h"
#include "core/transport/TovraDatabaseService.h"
#include "proto/MessageBody.pb.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using CallTest::endedForAll;
using CallTest::Outcome;
using ControlTest::RoomWorld;
using TovraCore::TovraAudioVideoControlMgr;
using TovraCore::TovraConvo;
using TovraCore::TovraMessage;
using TovraCore::TovraUser;

Q_DECLARE_METATYPE(TovraCore::TovraUser *)

namespace {

// One device: its call manager and its media session.
struct Phone
{
    QString appId;
    TovraAudioVideoControlMgr *manager = nullptr;
    std::unique_ptr<TovraAudioVideoControlMgr> ownManager;
    std::unique_ptr<FakeAudioVideoSession> session;
};

} // namespace

class tst_TovraCallRoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void callRingsIsAnsweredAndEnds();
    void reciprocalCallsResolveToOne();
    void unansweredCallIsMissed();

private:
    // The device signs in with its call manager as the only call subscriber.
    bool become(Phone &phone);
    bool receive(Phone &phone) { return m_room.receive(phone.appId); }
    // The signed-in device's one-to-one conversation with the peer, made when missing.
    static TovraConvo *oneToOneWith(const QString &peer);
    // The call messages the conversation holds.
    static QList<TovraMessage *> callEntries(TovraConvo *convo);
    static qint64 summaryDuration(TovraMessage *message);
    bool placeCall(Phone &caller, const QString &callee, Outcome *outcome);
    // The call set-ups the deployment was asked for, the users each named.
    QList<QJsonArray> callSetUps() const
    {
        QList<QJsonArray> named;
        for (const tovratest::TovraLoopbackDeployment::Request &request :
            m_room.world.deployment->requests()) {
            tovratest::TovraLoopbackDeployment::SessionRequest opened;
            if (request.path.endsWith("/initCall.php")
                && m_room.world.deployment->openSessionRequest(request, &opened))
                named.append(opened.body.value(QStringLiteral("users")).toArray());
        }
        return named;
    }

    RoomWorld m_room;
    tovratest::DeviceAccount m_bob2;
    Phone m_alice, m_bob1, m_bobOther;
};

void tst_TovraCallRoad::initTestCase()
{
    qRegisterMetaType<TovraCore::TovraUser *>();
    qRegisterMetaType<TovraCore::TovraConvo *>();
    // The program's environment manager: invitations find the one-to-one conversation with the
    // network's limits.
    TovraTestRuntimeHost &runtime = TovraTestHosts::shared().runtime;
    runtime.on_createEnvironmentMgr
        = [&runtime] { return runtime.TovraProgramRuntimeHost::createEnvironmentMgr(); };
    m_room.withProgramSession = true;
    QVERIFY(m_room.setUp(QStringLiteral("tst_TovraCallRoad")));
    // Alice receives calls here too: her device's database needs her key pairs.
    QVERIFY(m_room.world.storeKeys(m_room.world.alice.appId));
    // The program's wiring made the call manager and subscribed it.
    QVERIFY(runtimeAudioVideoControlMgr());
    QVERIFY(m_room.addDevice(QStringLiteral("bob"), QStringLiteral("sid-b2"), &m_bob2));
    m_alice.appId = m_room.world.alice.appId;
    m_bob1.appId = m_room.bob.appId;
    m_bobOther.appId = m_bob2.appId;
}

void tst_TovraCallRoad::cleanupTestCase()
{
    m_room.tearDown();
}

void tst_TovraCallRoad::init()
{
    m_alice.manager = runtimeAudioVideoControlMgr();
    for (Phone *phone : { &m_bob1, &m_bobOther }) {
        phone->ownManager = std::make_unique<TovraAudioVideoControlMgr>();
        phone->manager = phone->ownManager.get();
    }
    for (Phone *phone : { &m_alice, &m_bob1, &m_bobOther }) {
        phone->session = std::make_unique<FakeAudioVideoSession>();
        phone->session->finishOnStop = true;
        phone->manager->setSessionManager(phone->session.get());
        phone->manager->setTimerIntervals(600000, 600000);
    }
}

void tst_TovraCallRoad::cleanup()
{
    // Alice's manager lives on with the runtime: it leaves the test without a call, and the
    // subscribers are the program's again before the test's own managers go.
    m_alice.manager->endCall();
    m_alice.manager->setSessionManager(nullptr);
    if (TovraMessageService *service = m_room.messageService()) {
        TovraMsgSubscriberMgr &subscribers = service->subscriberMgr();
        subscribers.clear();
        subscribers.addSubscriber(runtimeSecureRoomMgr());
        subscribers.addSubscriber(runtimeOneToOneMgr());
        subscribers.addSubscriber(m_alice.manager);
    }
    for (Phone *phone : { &m_alice, &m_bob1, &m_bobOther }) {
        phone->ownManager.reset();
        phone->session.reset();
    }
}

bool tst_TovraCallRoad::become(Phone &phone)
{
    if (!m_room.become(phone.appId))
        return false;
    TovraMsgSubscriberMgr &subscribers = m_room.messageService()->subscriberMgr();
    subscribers.clear();
    subscribers.addSubscriber(runtimeSecureRoomMgr());
    subscribers.addSubscriber(runtimeOneToOneMgr());
    subscribers.addSubscriber(phone.manager);
    return true;
}

TovraConvo *tst_TovraCallRoad::oneToOneWith(const QString &peer)
{
    TovraUser *user = RoomWorld::user(peer);
    if (!user || !RoomWorld::validate({ user }))
        return nullptr;
    TovraConvoFind find(true, 0, 0, QString(), 0);
    find.addPendingUser(peer);
    return find.findOrCreateConvo();
}

QList<TovraMessage *> tst_TovraCallRoad::callEntries(TovraConvo *convo)
{
    QList<TovraMessage *> entries;
    if (!convo)
        return entries;
    for (TovraDBObject *item : convo->messageList.getItems(true)) {
        auto *message = static_cast<TovraMessage *>(item);
        if (message->type == 7000 && !message->deleted)
            entries.append(message);
    }
    return entries;
}

qint64 tst_TovraCallRoad::summaryDuration(TovraMessage *message)
{
    MessageBody body;
    if (!message || !body.ParseFromArray(message->bodyData.constData(), message->bodyData.size()))
        return -1;
    return qint64(body.callmessage().summary().callduration());
}

bool tst_TovraCallRoad::placeCall(Phone &caller, const QString &callee, Outcome *outcome)
{
    TovraConvo *convo = oneToOneWith(callee);
    if (!convo)
        return false;
    caller.manager->setStartFailureReason(0);
    caller.manager->makeMeeting(convo, {}, outcome->onSuccess(), outcome->onFailure());
    return QTest::qWaitFor(
               [&] { return caller.manager->state() == TovraCore::CALLING || outcome->failed(); },
               20000)
        && caller.manager->state() == TovraCore::CALLING;
}

void tst_TovraCallRoad::callRingsIsAnsweredAndEnds()
{
    // Alice calls Bob.
    QVERIFY(become(m_alice));
    const int setUps = callSetUps().size();
    Outcome call;
    QVERIFY(placeCall(m_alice, QStringLiteral("bob"), &call));
    const QString startId = m_alice.manager->startMsgId();
    const QString vGroupId = m_alice.manager->currentCallString();
    // The deployment set the call up for both and gave it its event.
    const QList<QJsonArray> named = callSetUps();
    QCOMPARE(named.size(), setUps + 1);
    QCOMPARE(named.last(),
        (QJsonArray {
            RoomWorld::userId(QStringLiteral("bob")), TovraUser::getSelfUser()->userId() }));
    QCOMPARE(m_alice.manager->eventId().size(), 32);
    TovraConvo *aliceConvo = TovraConvo::findConvo(vGroupId);
    QVERIFY(aliceConvo);
    TovraMessage *outgoing = aliceConvo->findMessage(startId);
    QVERIFY(outgoing);
    QCOMPARE(outgoing->bodyText, QStringLiteral("Outgoing Call"));

    // Both of Bob's devices ring.
    for (Phone *phone : { &m_bobOther, &m_bob1 }) {
        QVERIFY(become(*phone));
        QSignalSpy incoming(phone->manager, &TovraAudioVideoControlMgr::signalIncomingCall);
        QVERIFY(receive(*phone));
        QTRY_COMPARE(phone->manager->state(), TovraCore::RINGING);
        QCOMPARE(incoming.count(), 1);
        QCOMPARE(incoming.first().at(0).toString(), QStringLiteral("Incoming Call"));
        QCOMPARE(incoming.first().at(3).value<TovraUser *>()->getUserName(),
            m_room.world.alice.userName);
        QCOMPARE(phone->manager->startMsgId(), startId);
        TovraConvo *bobConvo = TovraConvo::findConvo(vGroupId);
        QVERIFY(bobConvo);
        QVERIFY(bobConvo->findMessage(startId));
        QCOMPARE(bobConvo->findMessage(startId)->bodyText, QStringLiteral("Incoming Call"));
    }

    // Bob answers on his first device; the media session joins Alice's event.
    Outcome answer;
    m_bob1.manager->acceptIncomingCall(answer.onSuccess(), answer.onFailure());
    QCOMPARE(answer.succeeded(), 1);
    QCOMPARE(m_bob1.manager->state(), TovraCore::CONNECTED_INCOMING);
    QCOMPARE(m_bob1.session->callsNamed(QStringLiteral("start")).size(), 1);
    QCOMPARE(m_bob1.session->callsNamed(QStringLiteral("start")).first().eventId,
        m_alice.manager->eventId());
    QTRY_VERIFY_WITH_TIMEOUT(m_room.world.deployment->waiting(m_bobOther.appId).size() == 1, 15000);
    // The silent ring reaches only Bob's own other device.
    QVERIFY(m_room.world.deployment->waiting(m_alice.appId).isEmpty());

    // His other device stops ringing, and the silent ring does not stay in its conversation.
    QVERIFY(become(m_bobOther));
    QSignalSpy noMore(m_bobOther.manager, &TovraAudioVideoControlMgr::signalNoMoreIncomingCall);
    QVERIFY(receive(m_bobOther));
    QTRY_COMPARE(m_bobOther.manager->state(), TovraCore::READY);
    QCOMPARE(noMore.count(), 1);
    QCOMPARE(callEntries(TovraConvo::findConvo(vGroupId)).size(), 1);

    // Alice's relay reports Bob; she hangs up.
    QVERIFY(become(m_alice));
    m_alice.manager->invokeHandleUserJoined();
    QTRY_COMPARE(m_alice.manager->state(), TovraCore::CONNECTED_OUTGOING);
    QCOMPARE(call.succeeded(), 1);
    QCOMPARE(m_alice.manager->numParticipantsJoined(), 2);
    m_alice.manager->endCall();
    QCOMPARE(m_alice.manager->state(), TovraCore::READY);
    QVERIFY(endedForAll(*m_alice.session));
    aliceConvo = TovraConvo::findConvo(vGroupId);
    QTRY_VERIFY_WITH_TIMEOUT(!m_room.world.deployment->waiting(m_bob1.appId).isEmpty(), 15000);
    // Her entry of the call now reads as the end of the call.
    QList<TovraMessage *> aliceEntries = callEntries(aliceConvo);
    TovraMessage *aliceEntry = aliceConvo->findMessage(startId);
    QVERIFY(aliceEntry);
    const qint64 duration = summaryDuration(aliceEntry);
    QVERIFY(duration >= 0);
    const QString endText
        = duration > 0 ? QStringLiteral("Call Ended") : QStringLiteral("Call Cancelled");
    QCOMPARE(aliceEntry->bodyText, endText);

    // Bob's call ends with the summary, which takes the place of the start entry.
    QVERIFY(become(m_bob1));
    QSignalSpy ended(m_bob1.manager, &TovraAudioVideoControlMgr::signalCallEnded);
    TovraConvo *bobConvo = TovraConvo::findConvo(vGroupId);
    QVERIFY(bobConvo && bobConvo->findMessage(startId));
    const qint32 startTime = bobConvo->findMessage(startId)->timestamp;
    QVERIFY(receive(m_bob1));
    QTRY_COMPARE(m_bob1.manager->state(), TovraCore::READY);
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.first().at(0).toString(), QString());
    const QList<TovraMessage *> bobEntries = callEntries(bobConvo);
    QCOMPARE(bobEntries.size(), 1);
    TovraMessage *summary = bobEntries.first();
    QVERIFY(summary->getMsgID() != startId);
    QCOMPARE(summary->bodyText, endText);
    QCOMPARE(summary->timestamp, startTime);
    QCOMPARE(summary->getSenderUser()->getUserName(), m_room.world.alice.userName);
    QVERIFY(summary->isRead);
}

void tst_TovraCallRoad::reciprocalCallsResolveToOne()
{
    // Both call before either has seen the other's call.
    QVERIFY(become(m_alice));
    Outcome aliceCall;
    QVERIFY(placeCall(m_alice, QStringLiteral("bob"), &aliceCall));
    QVERIFY(become(m_bob1));
    Outcome bobCall;
    QVERIFY(placeCall(m_bob1, m_room.world.alice.userName, &bobCall));
    const QString aliceEvent = m_alice.manager->eventId();
    const QString bobEvent = m_bob1.manager->eventId();
    const QString aliceStart = m_alice.manager->startMsgId();
    const QString bobStart = m_bob1.manager->startMsgId();
    const QString vGroupId = m_bob1.manager->currentCallString();
    QCOMPARE(m_alice.manager->currentCallString(), vGroupId);
    QVERIFY(aliceEvent != bobEvent);

    QSignalSpy bobSwitched(
        m_bob1.manager, &TovraAudioVideoControlMgr::signalIncomingSimultaneousReciprocalCall);
    QVERIFY(receive(m_bob1));
    // Each side has taken in the other's call start before its device changes.
    const auto holds = [](const QString &vGroupId, const QString &msgId) {
        TovraConvo *convo = TovraConvo::findConvo(vGroupId);
        return convo && convo->findMessage(msgId);
    };
    QTRY_VERIFY_WITH_TIMEOUT(holds(vGroupId, aliceStart), 15000);
    QVERIFY(become(m_alice));
    QSignalSpy aliceSwitched(
        m_alice.manager, &TovraAudioVideoControlMgr::signalIncomingSimultaneousReciprocalCall);
    QVERIFY(receive(m_alice));
    QTRY_VERIFY_WITH_TIMEOUT(holds(vGroupId, bobStart), 15000);
    // Only the side whose own event id orders first gives way and rings; the other keeps calling.
    Phone &yields = bobEvent < aliceEvent ? m_bob1 : m_alice;
    Phone &keeps = bobEvent < aliceEvent ? m_alice : m_bob1;
    QTRY_COMPARE(yields.manager->state(), TovraCore::RINGING);
    QCOMPARE(keeps.manager->state(), TovraCore::CALLING);
    QCOMPARE(bobSwitched.count() + aliceSwitched.count(), 1);
    QCOMPARE((&yields == &m_bob1 ? bobSwitched : aliceSwitched).count(), 1);
    QCOMPARE(yields.manager->eventId(), keeps.manager->eventId());
    // The call given up reports its failure once; the kept one waits for its answer.
    QCOMPARE((&yields == &m_bob1 ? bobCall : aliceCall).failed(), 1);
    QCOMPARE((&keeps == &m_bob1 ? bobCall : aliceCall).failed(), 0);
}

void tst_TovraCallRoad::unansweredCallIsMissed()
{
    QVERIFY(become(m_alice));
    const int waitingBefore = m_room.world.deployment->waiting(m_bob1.appId).size();
    Outcome call;
    m_alice.manager->setTimerIntervals(300, 600000);
    QVERIFY(placeCall(m_alice, QStringLiteral("bob"), &call));
    const QString startId = m_alice.manager->startMsgId();
    const QString vGroupId = m_alice.manager->currentCallString();
    // The call timer runs out: a missed-call summary, and the caller's entry says so.
    QTRY_COMPARE_WITH_TIMEOUT(m_alice.manager->state(), TovraCore::READY, 10000);
    QCOMPARE(call.failed(), 1);
    TovraMessage *aliceEntry = TovraConvo::findConvo(vGroupId)->findMessage(startId);
    QVERIFY(aliceEntry);
    QCOMPARE(aliceEntry->bodyText, QStringLiteral("Call Not Answered"));
    // Both messages are out before the device changes.
    QTRY_COMPARE_WITH_TIMEOUT(
        m_room.world.deployment->waiting(m_bob1.appId).size(), waitingBefore + 2, 15000);

    // Bob's device rings on the start and stops on the summary that follows it; the summary takes
    // the start's place, so the conversation gains one entry.
    QVERIFY(become(m_bob1));
    const int before = callEntries(TovraConvo::findConvo(vGroupId)).size();
    QSignalSpy incoming(m_bob1.manager, &TovraAudioVideoControlMgr::signalIncomingCall);
    QSignalSpy noMore(m_bob1.manager, &TovraAudioVideoControlMgr::signalNoMoreIncomingCall);
    QVERIFY(receive(m_bob1));
    QTRY_COMPARE(noMore.count(), 1);
    QCOMPARE(incoming.count(), 1);
    QCOMPARE(m_bob1.manager->state(), TovraCore::READY);
    TovraConvo *bobConvo = TovraConvo::findConvo(vGroupId);
    QVERIFY(!bobConvo->findMessage(startId));
    const QList<TovraMessage *> entries = callEntries(bobConvo);
    QCOMPARE(entries.size(), before + 1);
    int missed = 0;
    for (TovraMessage *entry : entries)
        missed += entry->bodyText == QLatin1String("Call Missed") ? 1 : 0;
    QCOMPARE(missed, 1);
}

QTEST_GUILESS_MAIN(tst_TovraCallRoad)
#include "tst_TovraCallRoad.moc"
