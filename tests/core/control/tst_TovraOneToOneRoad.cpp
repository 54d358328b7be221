// One-to-one control end to end on the loopback deployment, with the program's message service and
// one-to-one manager: Alice (two devices) and Bob. A conversation is created once the server has
// confirmed Bob and deleted on both of Alice's devices but not at Bob's; messages are recalled by
// their author (gone at Bob), deleted on Alice's devices only and starred on both of Alice's
// devices; a recall of Bob's message is refused. Each device runs in turn with its own session and
// a fresh database, and receives through its switchboard channel.

#include "core/api/TovraComposeCtx.h"
#include "core/control/TovraConvoFind.h"
#include "core/control/TovraMessageAttributes.h"
#include "core/control/TovraOneToOneMgr.h"
#include "core/model/TovraMessage.h"
#include "core/model/TovraOutbox.h"
#include "core/store/TovraConvoList.h"
#include "core/transport/TovraMessageCommitThread.h"
#include "core/transport/TovraMessageService.h"
#include "core/transport/TovraSwitchboardService.h"
#include "core/transport/TransportTestSupport.h"

#include <QDate>
#include <QSignalSpy>
#include <QTest>

using namespace TransportTest;
using TovraCore::TovraMessage;
using TovraCore::TovraMessageAttributes;
using TovraCore::TovraOneToOneMgr;
using tovratest::World;

class tst_TovraOneToOneRoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void creationRefused_data();
    void creationRefused();
    void createdThenDeletedOnOwnDevicesOnly();
    void clearVerifStateOnlyForOneToOne_data();
    void clearVerifStateOnlyForOneToOne();
    void recallDeleteAndStarReachTheRightDevices();
    void recallOfAnotherAuthorsMessageIsRefused();

private:
    // The device becomes the signed-in one: fresh database, its keys, the message service.
    bool become(const QString &appId);
    // Its switchboard channel: what waits for it is pushed and committed.
    bool connectSwitchboard(const QString &appId);
    void disconnect();
    // A text from the signed-in device through the message service; its message id.
    QString sendText(TovraConvo *convo, const QString &text);
    // The new ids waiting for the device since `before`.
    QStringList newWaiting(const QString &appId, const QStringList &before) const;
    static TovraConvo *oneToOneWith(const QString &peer);
    static int rows(const QString &msgId)
    {
        return World::count(QStringLiteral("Tovra_Message WHERE msgID = ?"), { msgId });
    }
    // A received message is stored as soon as it is opened, before the subscribers apply it; it
    // is marked downloaded only in the commit that follows.
    static int committedRows(const QString &msgId)
    {
        return World::count(QStringLiteral("Tovra_Message WHERE msgID = ? AND state = ?"),
            { msgId, int(TovraMessage::Downloaded) });
    }
    static int starredRows(const QString &msgId)
    {
        return World::count(
            QStringLiteral("Tovra_Message WHERE msgID = ? AND isMsgStarred = 1"), { msgId });
    }

    World m_world;
    TovraMessageApi *m_messages = nullptr; // owned by the runtime
    std::unique_ptr<TovraSwitchboardService> m_switchboard;
    DeviceAccount m_a2, m_b1;
};

void tst_TovraOneToOneRoad::initTestCase()
{
    m_world.messageFactory = [this] {
        m_messages
            = TovraTestHosts::shared().runtime.TovraProgramRuntimeHost::createMessageService();
        return m_messages;
    };
    // The room manager plays no part in one-to-one conversations.
    QVERIFY(m_world.setUpRuntime(
        QStringLiteral("tst_TovraOneToOneRoad"), [](TovraTestRuntimeHost &runtime) {
            runtime.on_createSecureRoomMgr = [] { return nullptr; };
        }));
    QVERIFY(m_messages && m_messages->messageService());
    QVERIFY(runtimeOneToOneMgr());
    QVERIFY(m_world.addDevice(QStringLiteral("alice"), QStringLiteral("sid-a2"), true, &m_a2));
    QVERIFY(m_world.addDevice(QStringLiteral("bob"), QStringLiteral("sid-b1"), true, &m_b1));
}

void tst_TovraOneToOneRoad::cleanupTestCase()
{
    disconnect();
    m_world.tearDown();
}

void tst_TovraOneToOneRoad::cleanup()
{
    disconnect();
}

bool tst_TovraOneToOneRoad::become(const QString &appId)
{
    TovraMessageService *service = m_messages->messageService();
    // The previous device's sends, commits and profile fetches end with its own session.
    if (service->serviceState() == ServiceLoggedIn && !deviceSettled(service))
        return false;
    disconnect();
    TovraDBAdapter::closeDatabase();
    if (!m_world.signInAgain(appId) || !m_world.openDatabase() || !m_world.storeKeys(appId))
        return false;
    return service->login()
        && QTest::qWaitFor([&] { return service->serviceState() == ServiceLoggedIn; }, 15000);
}

bool tst_TovraOneToOneRoad::connectSwitchboard(const QString &appId)
{
    TovraSwitchboardTimings timings;
    timings.loginTimeoutMs = 5000;
    timings.validationBaseMs = 20;
    m_switchboard = std::make_unique<TovraSwitchboardService>(timings);
    QSignalSpy state(m_switchboard.get(), &TovraSwitchboardService::signalState);
    const QString user = appId == m_b1.appId ? QStringLiteral("bob") : QStringLiteral("alice");
    if (!m_switchboard->login(m_world.deployment->switchboardAddress(), user, appId,
            m_world.deployment->switchboard().switchboardToken(appId), QStringLiteral("0"), false))
        return false;
    return state.wait(15000) && state.last().at(0).value<TovraServiceState>() == ServiceLoggedIn;
}

void tst_TovraOneToOneRoad::disconnect()
{
    if (m_switchboard) {
        m_switchboard->logout();
        m_switchboard.reset();
    }
    if (m_messages && m_messages->messageService()->serviceState() == ServiceLoggedIn)
        m_messages->messageService()->logout(1);
}

QString tst_TovraOneToOneRoad::sendText(TovraConvo *convo, const QString &text)
{
    auto *context = new TovraSendContext(
        1000, convo, TovraMessage::encodeTextBody(text, convo), QList<TovraUser *>());
    QSignalSpy sent(context, &TovraSendContext::signalRequestCompleted);
    if (!runtimeSendMessage(context, false) || !sent.wait(15000) || !context->succeeded()) {
        delete context;
        return {};
    }
    const QString msgId = context->compose->outbox()->msgID;
    delete context;
    return msgId;
}

QStringList tst_TovraOneToOneRoad::newWaiting(const QString &appId, const QStringList &before) const
{
    QStringList fresh;
    for (const QString &id : m_world.deployment->waiting(appId))
        if (!before.contains(id))
            fresh.append(id);
    return fresh;
}

TovraConvo *tst_TovraOneToOneRoad::oneToOneWith(const QString &peer)
{
    if (!World::contact(peer))
        return nullptr;
    TovraConvoFind finder(true, 86400, 0, QString(), TovraConvo::OneToOne);
    finder.addPendingUser(peer);
    return finder.findOrCreateConvo();
}

void tst_TovraOneToOneRoad::creationRefused_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<bool>("storedHere");
    QTest::addColumn<QString>("text");
    QTest::newRow("no record here") << QStringLiteral("nobody") << false
                                    << QStringLiteral("Error finding user record for nobody");
    QTest::newRow("unknown to the server")
        << QStringLiteral("ghost") << true << QStringLiteral("Error verifying ghost");
}

void tst_TovraOneToOneRoad::creationRefused()
{
    QFETCH(QString, member);
    QFETCH(bool, storedHere);
    QFETCH(QString, text);
    QVERIFY(become(m_world.alice.appId));
    if (storedHere)
        QVERIFY(World::contact(member));
    TovraOneToOneMgr *manager = runtimeOneToOneMgr();
    QSignalSpy failed(manager, &TovraOneToOneMgr::signalCreationFailure);
    QSignalSpy created(manager, &TovraOneToOneMgr::oneToOneCreated);
    const int before = TovraConvo::getConvoList()->getKeys().size();
    manager->createOneToOne(member, 3600, 0);
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 15000);
    QCOMPARE(failed.first().at(0).toString(), text);
    QCOMPARE(created.count(), 0);
    QCOMPARE(TovraConvo::getConvoList()->getKeys().size(), before);
}

void tst_TovraOneToOneRoad::createdThenDeletedOnOwnDevicesOnly()
{
    QVERIFY(become(m_world.alice.appId));
    QVERIFY(World::contact(QStringLiteral("bob")));
    TovraOneToOneMgr *manager = runtimeOneToOneMgr();
    QSignalSpy created(manager, &TovraOneToOneMgr::oneToOneCreated);
    QSignalSpy errors(manager, &TovraOneToOneMgr::signalError);
    manager->createOneToOne(QStringLiteral("bob"), 7200, 0);
    QVERIFY(created.wait(15000));
    const QString vGroupID = created.first().at(0).toString();
    TovraConvo *convo = TovraConvo::findConvo(vGroupID);
    QVERIFY(convo);
    QCOMPARE(convo->convoType, qint32(TovraConvo::OneToOne));
    QCOMPARE(convo->users(), QList<TovraUser *> { World::contact(QStringLiteral("bob")) });
    QCOMPARE(convo->createdBy, TovraUser::getSelfUser());
    QCOMPARE(convo->createdDate, QDate::currentDate().toString(QStringLiteral("ddd, MMM d, yyyy")));
    QCOMPARE(convo->destructTime, 7200);

    // Asked again: the same conversation, announced again.
    manager->createOneToOne(QStringLiteral("bob"), 600, 0);
    QVERIFY(created.wait(15000));
    QCOMPARE(created.last().at(0).toString(), vGroupID);
    QCOMPARE(TovraConvo::findConvo(vGroupID), convo);

    // A room is not deleted by this road; were a delete sent for it, it would be gone once the
    // later one-to-one delete has completed.
    TovraConvoFind roomFinder(true, 3600, 0, QStringLiteral("stays"), TovraConvo::Room);
    TovraConvo *room = roomFinder.findOrCreateConvo();
    QVERIFY(room);
    const QString roomId = room->vGroupId();
    manager->deleteOneToOneStart(roomId);

    const QStringList waitingA2 = m_world.deployment->waiting(m_a2.appId);
    const QStringList waitingB1 = m_world.deployment->waiting(m_b1.appId);
    manager->deleteOneToOneStart(vGroupID);
    // Nothing changes here before the send has completed.
    QCOMPARE(TovraConvo::findConvo(vGroupID), convo);
    QTRY_VERIFY_WITH_TIMEOUT(!TovraConvo::findConvo(vGroupID), 15000);
    QCOMPARE(World::count(QStringLiteral("Tovra_Convo WHERE vGroupID = ?"), { vGroupID }), 0);
    QCOMPARE(errors.count(), 0);
    // Unlisted, the record has no other owner: it goes to the delayed reaping, not astray.
    QVERIFY(convo->reapTime != 0);
    QCOMPARE(newWaiting(m_a2.appId, waitingA2).size(), 1);
    QVERIFY(newWaiting(m_b1.appId, waitingB1).isEmpty());
    QCOMPARE(TovraConvo::findConvo(roomId), room);

    // Alice's other device holds the conversation and loses it when the delete arrives.
    QVERIFY(become(m_a2.appId));
    TovraConvo *there = oneToOneWith(QStringLiteral("bob"));
    QVERIFY(there);
    QCOMPARE(there->vGroupId(), vGroupID);
    QVERIFY(connectSwitchboard(m_a2.appId));
    QTRY_VERIFY_WITH_TIMEOUT(!TovraConvo::findConvo(vGroupID), 30000);
    // Reaped by the commit worker just after it took the record out of the list.
    QTRY_VERIFY_WITH_TIMEOUT(there->reapTime != 0, 15000);
    QCOMPARE(World::count(QStringLiteral("Tovra_Convo WHERE vGroupID = ?"), { vGroupID }), 0);
}

void tst_TovraOneToOneRoad::clearVerifStateOnlyForOneToOne_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("expected");
    QTest::newRow("one-to-one") << int(TovraConvo::OneToOne) << 0;
    QTest::newRow("room") << int(TovraConvo::Room) << 4;
    QTest::newRow("group") << int(TovraConvo::Group) << 4;
}

void tst_TovraOneToOneRoad::clearVerifStateOnlyForOneToOne()
{
    QFETCH(int, type);
    QFETCH(int, expected);
    QVERIFY(become(m_world.alice.appId));
    TovraConvo *convo = nullptr;
    if (type == TovraConvo::OneToOne) {
        convo = oneToOneWith(QStringLiteral("bob"));
    } else {
        TovraConvoFind finder(true, 3600, 0, QString(), type);
        convo = finder.findOrCreateConvo();
    }
    QVERIFY(convo);
    convo->setKeyVerState(4);
    runtimeOneToOneMgr()->slotClearVerifState(convo->vGroupId());
    QCOMPARE(convo->guiVerificationState, expected);
    // An id without a conversation is left alone.
    runtimeOneToOneMgr()->slotClearVerifState(QStringLiteral("no-such-conversation"));
}

void tst_TovraOneToOneRoad::recallDeleteAndStarReachTheRightDevices()
{
    QVERIFY(become(m_world.alice.appId));
    TovraConvo *convo = oneToOneWith(QStringLiteral("bob"));
    QVERIFY(convo);
    const QString vGroupID = convo->vGroupId();
    const QString recalled = sendText(convo, QStringLiteral("taken back"));
    const QString deleted = sendText(convo, QStringLiteral("gone from my devices"));
    const QString starred = sendText(convo, QStringLiteral("worth keeping"));
    QVERIFY(!recalled.isEmpty() && !deleted.isEmpty() && !starred.isEmpty());
    const QStringList waitingA2 = m_world.deployment->waiting(m_a2.appId);
    const QStringList waitingB1 = m_world.deployment->waiting(m_b1.appId);

    TovraOneToOneMgr *manager = runtimeOneToOneMgr();
    QSignalSpy errors(manager, &TovraOneToOneMgr::signalError);
    manager->deleteMessageStart(vGroupID, recalled, true);
    manager->deleteMessageStart(convo, deleted, false);
    TovraMessage *star = convo->findMessage(starred);
    QVERIFY(star);
    QVERIFY(manager->messageAttributesStart(
        vGroupID, QList<TovraMessageAttributes> { TovraMessageAttributes(starred, true) }));
    // Starred here only once the send has completed.
    QVERIFY(star->attributesPending);
    QVERIFY(!star->isMsgStarred);
    QTRY_VERIFY_WITH_TIMEOUT(star->isMsgStarred && !star->attributesPending, 15000);
    // The three sends complete in any order: the recall waits for Bob's keys.
    QTRY_VERIFY_WITH_TIMEOUT(!convo->findMessage(recalled) && !convo->findMessage(deleted), 15000);
    QCOMPARE(rows(recalled), 0);
    QCOMPARE(rows(deleted), 0);
    QCOMPARE(starredRows(starred), 1);
    QCOMPARE(errors.count(), 0);
    // Bob hears of the recall only; Alice's other device of all three.
    QCOMPARE(newWaiting(m_a2.appId, waitingA2).size(), 3);
    const QStringList toBob = newWaiting(m_b1.appId, waitingB1);
    QCOMPARE(toBob.size(), 1);

    QVERIFY(become(m_b1.appId));
    QVERIFY(connectSwitchboard(m_b1.appId));
    // The recall is the last thing Bob receives: once it is committed, the text it names is gone.
    // Its row alone says nothing: it appears while the recall is still being applied.
    QTRY_COMPARE_WITH_TIMEOUT(committedRows(toBob.first()), 1, tovratest::scaledMs(30000));
    QTRY_COMPARE(m_messages->messageService()->commitWorker()->waitingCount(), 0);
    QCOMPARE(rows(recalled), 0);
    QCOMPARE(rows(deleted), 1);
    QCOMPARE(rows(starred), 1);
    QCOMPARE(starredRows(starred), 0);

    QVERIFY(become(m_a2.appId));
    QVERIFY(connectSwitchboard(m_a2.appId));
    // The three sends reached the server in any order.
    QTRY_VERIFY_WITH_TIMEOUT(
        starredRows(starred) == 1 && rows(recalled) == 0 && rows(deleted) == 0, 30000);
}

void tst_TovraOneToOneRoad::recallOfAnotherAuthorsMessageIsRefused()
{
    QVERIFY(become(m_b1.appId));
    TovraConvo *atBob = oneToOneWith(QStringLiteral("alice"));
    QVERIFY(atBob);
    const QString fromBob = sendText(atBob, QStringLiteral("mine, not yours"));
    QVERIFY(!fromBob.isEmpty());
    // Bob's conversation object goes with his turn.
    const QString vGroupID = atBob->vGroupId();

    QVERIFY(become(m_world.alice.appId));
    QVERIFY(connectSwitchboard(m_world.alice.appId));
    QTRY_COMPARE_WITH_TIMEOUT(rows(fromBob), 1, 30000);
    // The conversation and its message reach the list once the commit has been announced.
    TovraConvo *convo = nullptr;
    TovraMessage *message = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (convo = TovraConvo::findConvo(vGroupID)) && (message = convo->findMessage(fromBob)),
        15000);
    TovraOneToOneMgr *manager = runtimeOneToOneMgr();
    manager->deleteMessageStart(convo, fromBob, true);
    QVERIFY(manager->messageAttributesStart(
        convo, QList<TovraMessageAttributes> { TovraMessageAttributes(fromBob, true) }));
    QTRY_VERIFY_WITH_TIMEOUT(message->isMsgStarred, 15000);
    // Both sends have completed; their completions, queued to this thread, run now, and the
    // contexts they give back through deleteLater go before the world does.
    QVERIFY(deviceSettled(m_messages->messageService()));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(convo->findMessage(fromBob), message);
    QCOMPARE(rows(fromBob), 1);
}

QTEST_MAIN(tst_TovraOneToOneRoad)
#include "tst_TovraOneToOneRoad.moc"
