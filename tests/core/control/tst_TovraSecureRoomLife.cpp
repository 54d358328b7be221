// A room's life on three accounts: Alice creates it with Bob and Carol, makes Bob a moderator,
// changes its title and lifetime, Carol leaves, a new device of Bob's recovers the room from
// Alice's log, and Alice deletes it. Each device takes its turn, sends through the send worker and
// receives through the message check, the download, the commit worker and the dispatcher.

#include "ControlTestSupport.h"
#include "core/model/TovraRoomEventLog.h"

#include <QSqlQuery>

using namespace ControlTest;
using tovratest::World;

class tst_TovraSecureRoomLife : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    // In this order: each case goes on from the state the one before left.
    void createdRoomReachesEveryMember();
    void moderatorTitleAndLifetimeChangesFollowOnEveryDevice();
    void memberWhoLeftIsGoneEverywhereAndTheOthersTalkOn();
    void newDeviceOfAMemberRecoversTheRoomFromAMembersLog();
    void deletedRoomDisappearsAndStaysTombstoned();

private:
    struct RoomState
    {
        bool exists = false;
        int type = -1;
        QString title;
        int lifetime = 0;
        QStringList members, masters;
        bool moderator = false;
        bool synced = false;
    };
    RoomState state() const;
    // The display text stored for the room's control messages of a type.
    QStringList texts(int type) const;
    // Rows of the message in the room on the signed-in device.
    int storedInRoom(const QString &msgId) const;

    RoomWorld m_rooms;
    QString m_room;
    QString m_aliceId, m_bobId, m_carolId;
    DeviceAccount m_bob2; // Bob's device added once Carol has left
};

void tst_TovraSecureRoomLife::initTestCase()
{
    QVERIFY(m_rooms.setUp(QStringLiteral("tst_TovraSecureRoomLife")));
    m_aliceId = RoomWorld::userId(QStringLiteral("alice"));
    m_bobId = RoomWorld::userId(QStringLiteral("bob"));
    m_carolId = RoomWorld::userId(QStringLiteral("carol"));
    QVERIFY(!m_aliceId.isEmpty() && !m_bobId.isEmpty() && !m_carolId.isEmpty());
}

void tst_TovraSecureRoomLife::cleanupTestCase()
{
    m_rooms.tearDown();
}

tst_TovraSecureRoomLife::RoomState tst_TovraSecureRoomLife::state() const
{
    RoomState out;
    TovraConvo *convo = TovraConvo::findConvo(m_room);
    if (!convo)
        return out;
    out.exists = true;
    out.type = convo->convoType;
    out.title = convo->getVGroupTag();
    out.lifetime = convo->destructTime;
    out.members = RoomWorld::memberNames(convo);
    out.masters = RoomWorld::masterNames(convo);
    out.moderator = convo->masterOfRoom;
    out.synced = convo->syncLog.hasMsgEvents();
    return out;
}

QStringList tst_TovraSecureRoomLife::texts(int type) const
{
    QStringList out;
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery query(TovraDBAdapter::database());
    query.prepare(
        QStringLiteral("SELECT bodyText FROM Tovra_Message WHERE vGroupID = ? AND type = ? "
                       "ORDER BY _id"));
    query.addBindValue(m_room);
    query.addBindValue(type);
    if (query.exec())
        while (query.next())
            out.append(query.value(0).toString());
    return out;
}

int tst_TovraSecureRoomLife::storedInRoom(const QString &msgId) const
{
    return World::count(
        QStringLiteral("Tovra_Message WHERE msgID = ? AND vGroupID = ?"), { msgId, m_room });
}

void tst_TovraSecureRoomLife::createdRoomReachesEveryMember()
{
    QVERIFY(m_rooms.become(m_rooms.world.alice.appId));
    TovraSecureRoomMgr *manager = RoomWorld::manager();
    // The people Alice picks are contacts of hers, checked with the server.
    QVERIFY(RoomWorld::validate(
        { RoomWorld::user(QStringLiteral("bob")), RoomWorld::user(QStringLiteral("carol")) }));
    QSignalSpy created(manager, &TovraSecureRoomMgr::roomCreated);
    QSignalSpy accepted(manager, &TovraSecureRoomMgr::roomCreatedServerSuccess);
    QSignalSpy errors(manager, &TovraSecureRoomMgr::signalError);
    m_room = manager->createSecureRoomConvoStart(m_bobId + QLatin1Char(',') + m_carolId, m_aliceId,
        3600, QStringLiteral("Planning"), QStringLiteral("weekly"), 0);
    QVERIFY(m_room.startsWith(QLatin1Char('S')));
    QCOMPARE(created.count(), 1);
    QCOMPARE(created.first().first().toString(), m_room);
    QVERIFY(accepted.wait(20000));
    QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0).value(0).toString()));

    RoomState alice = state();
    QVERIFY(alice.exists);
    QCOMPARE(alice.type, int(TovraConvo::Room));
    QCOMPARE(alice.title, QStringLiteral("Planning"));
    QCOMPARE(alice.lifetime, 3600);
    QCOMPARE(alice.members, QStringList({ QStringLiteral("bob"), QStringLiteral("carol") }));
    QCOMPARE(alice.masters, QStringList({ QStringLiteral("alice") }));
    QVERIFY(alice.moderator);
    QVERIFY(alice.synced);
    // Alice's own event, as her other devices and the members' new devices will be sent it.
    const TovraCore::DbMsgEvent ownEvent = TovraConvo::findConvo(m_room)->syncLog.eventAt(0);
    QVERIFY(ownEvent.isValid());
    QCOMPARE(ownEvent.senderUserIDHash, TovraUser::getSelfUser()->userIdHash());
    const QStringList createTexts = texts(4001);
    QCOMPARE(createTexts.size(), 1);
    QVERIFY2(createTexts.first().endsWith(QStringLiteral("created this room.")),
        qPrintable(createTexts.first()));

    for (const DeviceAccount *device : { &m_rooms.bob, &m_rooms.carol }) {
        QVERIFY(m_rooms.become(device->appId));
        QVERIFY(m_rooms.receive(device->appId));
        QTRY_VERIFY_WITH_TIMEOUT(state().exists && state().synced, 20000);
        const RoomState seen = state();
        QCOMPARE(seen.type, int(TovraConvo::Room));
        QCOMPARE(seen.title, QStringLiteral("Planning"));
        QCOMPARE(seen.lifetime, 3600);
        QCOMPARE(seen.masters, QStringList({ QStringLiteral("alice") }));
        QVERIFY(!seen.moderator);
        QVERIFY(seen.synced);
        QVERIFY(seen.members.contains(QStringLiteral("alice")));
        QCOMPARE(texts(4001).size(), 1);
        // The logged event names Alice's device by the hashed ids the message came with: another
        // device rebuilds the room from it.
        const TovraCore::DbMsgEvent logged = TovraConvo::findConvo(m_room)->syncLog.eventAt(0);
        QVERIFY(logged.isValid());
        QCOMPARE(logged.senderUserIDHash, RoomWorld::user(QStringLiteral("alice"))->userIdHash());
    }
}

void tst_TovraSecureRoomLife::moderatorTitleAndLifetimeChangesFollowOnEveryDevice()
{
    QVERIFY(m_rooms.become(m_rooms.world.alice.appId));
    TovraSecureRoomMgr *manager = RoomWorld::manager();
    QSignalSpy errors(manager, &TovraSecureRoomMgr::signalError);
    QVERIFY(manager->editSecureRoomStart(TovraSecureRoomMgr::kRoomSettings, m_room, QString(),
        QString(), 3600, QStringLiteral("Planning"), QStringLiteral("weekly"),
        { m_aliceId, m_bobId }, 0, false));
    QTRY_COMPARE_WITH_TIMEOUT(
        state().masters, QStringList({ QStringLiteral("alice"), QStringLiteral("bob") }), 20000);
    manager->editSecureRoomConfigStart(m_room, 7200, QStringLiteral("Planning, second round"),
        QStringLiteral("weekly"), { m_aliceId, m_bobId }, 0, false);
    QTRY_COMPARE_WITH_TIMEOUT(state().title, QStringLiteral("Planning, second round"), 20000);
    QCOMPARE(state().lifetime, 7200);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0).value(0).toString()));
    QCOMPARE(texts(4004).size(), 2);

    struct Expected
    {
        const DeviceAccount *device;
        bool moderator;
    };
    for (const Expected &expected :
        { Expected { &m_rooms.bob, true }, Expected { &m_rooms.carol, false } }) {
        QVERIFY(m_rooms.become(expected.device->appId));
        QVERIFY(m_rooms.receive(expected.device->appId));
        QTRY_COMPARE_WITH_TIMEOUT(state().title, QStringLiteral("Planning, second round"), 20000);
        const RoomState seen = state();
        QCOMPARE(seen.masters, QStringList({ QStringLiteral("alice"), QStringLiteral("bob") }));
        QCOMPARE(seen.moderator, expected.moderator);
        QCOMPARE(seen.title, QStringLiteral("Planning, second round"));
        QCOMPARE(seen.lifetime, 7200);
        QCOMPARE(texts(4004).size(), 2);
    }
}

void tst_TovraSecureRoomLife::memberWhoLeftIsGoneEverywhereAndTheOthersTalkOn()
{
    QVERIFY(m_rooms.become(m_rooms.carol.appId));
    QVERIFY(m_rooms.receive(m_rooms.carol.appId));
    QVERIFY(state().exists);
    TovraSecureRoomMgr *manager = RoomWorld::manager();
    QSignalSpy errors(manager, &TovraSecureRoomMgr::signalError);
    manager->leaveSecureRoomStart(m_room);
    QVERIFY(manager->isTombstoned(m_room));
    QTRY_VERIFY_WITH_TIMEOUT(!state().exists, 20000);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0).value(0).toString()));

    // Alice and Bob apply the leave in turn; each reads what the other sent after it and
    // answers in the room.
    struct Turn
    {
        const DeviceAccount *device;
        QString other; // the member left besides this account
    };
    QString lastText;
    QStringList sent;
    for (const Turn &turn : { Turn { &m_rooms.world.alice, QStringLiteral("bob") },
             Turn { &m_rooms.bob, QStringLiteral("alice") },
             Turn { &m_rooms.world.alice, QStringLiteral("bob") } }) {
        QVERIFY(m_rooms.become(turn.device->appId));
        QVERIFY(m_rooms.receive(turn.device->appId));
        QTRY_COMPARE_WITH_TIMEOUT(state().members, QStringList { turn.other }, 20000);
        QVERIFY(state().synced);
        const QStringList leaves = texts(4003);
        QCOMPARE(leaves.size(), 1);
        QVERIFY2(leaves.first().contains(QStringLiteral("left")), qPrintable(leaves.first()));
        if (!lastText.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(storedInRoom(lastText), 1, 20000);
        lastText = RoomWorld::sendText(
            TovraConvo::findConvo(m_room), QStringLiteral("still here, %1").arg(sent.size()));
        QVERIFY(!lastText.isEmpty());
        QCOMPARE(storedInRoom(lastText), 1);
        sent.append(lastText);
    }
    // Carol's device was sent none of it.
    const QStringList atCarol = m_rooms.world.deployment->waiting(m_rooms.carol.appId);
    for (const QString &msgId : qAsConst(sent))
        QVERIFY(!atCarol.contains(msgId));
}

void tst_TovraSecureRoomLife::newDeviceOfAMemberRecoversTheRoomFromAMembersLog()
{
    QVERIFY(m_rooms.addDevice(QStringLiteral("bob"), QStringLiteral("sid-b2"), &m_bob2));
    QVERIFY(m_rooms.become(m_rooms.world.alice.appId));
    const QString welcome
        = RoomWorld::sendText(TovraConvo::findConvo(m_room), QStringLiteral("welcome, new device"));
    QVERIFY(!welcome.isEmpty());
    QVERIFY(m_rooms.world.deployment->waiting(m_bob2.appId).contains(welcome));

    // The new device has no record of the room: the message makes it, unsynchronised, and asks
    // the members for their log.
    QVERIFY(m_rooms.become(m_bob2.appId));
    QVERIFY(!state().exists);
    QVERIFY(m_rooms.receive(m_bob2.appId));
    QTRY_VERIFY_WITH_TIMEOUT(state().exists, 20000);
    QVERIFY(!state().synced);
    QTRY_COMPARE_WITH_TIMEOUT(storedInRoom(welcome), 1, 20000);

    // Alice answers the asking device alone with her log (Bob's first device was asked too).
    QVERIFY(m_rooms.become(m_rooms.world.alice.appId));
    const QStringList atBob1 = m_rooms.world.deployment->waiting(m_rooms.bob.appId);
    QVERIFY(m_rooms.receive(m_rooms.world.alice.appId));
    QVERIFY(m_rooms.settle());
    QCOMPARE(m_rooms.world.deployment->waiting(m_bob2.appId).size(), 1);
    QCOMPARE(m_rooms.world.deployment->waiting(m_rooms.bob.appId), atBob1);

    // The logged messages are fetched by their ids and applied as if they had just arrived. The
    // answer came after the device had signed out and in again: the member who answers is still
    // known as one. Carol's leave is held until the room's state has made her known.
    QVERIFY(m_rooms.become(m_bob2.appId));
    QCOMPARE(state().members, QStringList { QStringLiteral("alice") });
    QVERIFY(m_rooms.receive(m_bob2.appId));
    QTRY_COMPARE_WITH_TIMEOUT(state().title, QStringLiteral("Planning, second round"), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(state().members, QStringList { QStringLiteral("alice") }, 20000);
    QCOMPARE(RoomWorld::manager()->heldRecoveredCount(m_room), 0);
    const RoomState seen = state();
    QVERIFY(seen.synced);
    QCOMPARE(seen.type, int(TovraConvo::Room));
    QCOMPARE(seen.lifetime, 7200);
    QCOMPARE(seen.masters, QStringList({ QStringLiteral("alice"), QStringLiteral("bob") }));
    QVERIFY(seen.moderator);
    // A room's log keeps its latest full state and the leaves after it: that is what comes back.
    QCOMPARE(texts(4001).size(), 0);
    QCOMPARE(texts(4004).size(), 1);
    QCOMPARE(texts(4003).size(), 1);
    QCOMPARE(storedInRoom(welcome), 1);
}

void tst_TovraSecureRoomLife::deletedRoomDisappearsAndStaysTombstoned()
{
    QVERIFY(m_rooms.become(m_rooms.world.alice.appId));
    TovraSecureRoomMgr *manager = RoomWorld::manager();
    QSignalSpy errors(manager, &TovraSecureRoomMgr::signalError);
    TovraConvo *deleted = TovraConvo::findConvo(m_room);
    QVERIFY(deleted);
    manager->deleteSecureRoomStart(m_room);
    QTRY_VERIFY_WITH_TIMEOUT(!state().exists, 20000);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0).value(0).toString()));
    QVERIFY(manager->isTombstoned(m_room));
    // Unlisted, the record has no other owner: it goes to the delayed reaping, not astray.
    QVERIFY(deleted->reapTime != 0);

    QVERIFY(m_rooms.become(m_rooms.bob.appId));
    QVERIFY(state().exists);
    TovraConvo *atBob = TovraConvo::findConvo(m_room);
    QVERIFY(m_rooms.receive(m_rooms.bob.appId));
    QTRY_VERIFY_WITH_TIMEOUT(!state().exists, 20000);
    QVERIFY(atBob->reapTime != 0);
    QVERIFY(manager->isTombstoned(m_room));
    QCOMPARE(World::count(QStringLiteral("Tovra_Tombstone WHERE vgroupId = ?"), { m_room }), 1);
}

QTEST_MAIN(tst_TovraSecureRoomLife)
#include "tst_TovraSecureRoomLife.moc"
