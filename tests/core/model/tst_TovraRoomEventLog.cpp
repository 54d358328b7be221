// The room control-event log on an encrypted database: routing, ordering, persistence, the
// all-or-nothing replacement, recovery-response events and the stubs that fetch them again.

#include "ModelTestSupport.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraRoomEventLog.h"
#include "core/model/TovraUser.h"
#include "proto/MessageBody.pb.h"

#include <QtTest>

#include <memory>

using TovraCore::DbMsgEvent;
using TovraCore::TovraConvo;
using TovraCore::TovraGroupControlSyncMgr;
using TovraCore::TovraUser;

namespace {

// 32 characters is the shortest id an event may have: validity() accepts 32 and refuses 31.
QString id32(char fill)
{
    return QString(32, QLatin1Char(fill));
}

// The caller owns the event. processCtlMessageEvent() takes it over when it returns true and
// leaves it with the caller when it returns false, so the tests hold events that will be refused
// in a unique_ptr and pass accepted ones bare.
DbMsgEvent *newEvent(char id, int msgType, int ctl, int timestamp)
{
    return new DbMsgEvent(
        id32(id), QByteArray(32, 'k'), id32('u'), id32('a'), msgType, ctl, timestamp);
}

// Counts what the database holds, independent of the events a log has in memory; most tests
// compare the two.
int rowsOf(qint32 convoId)
{
    return ModelTest::scalar(
        QStringLiteral("SELECT COUNT(*) FROM Tovra_SyncMsgEvents WHERE convoID = ?"), { convoId })
        .toInt();
}

} // namespace

// Each test makes a conversation, ties a log to it with loadAllDbMsgEvents() and feeds it events.
// A create or edit event is authoritative: it stands first, replaces what was there and sets the
// time that leave events are measured against. The log's list in memory and the rows in the
// database have to agree after each step, also when a step fails. The database is opened anew for
// each test.
class tst_TovraRoomEventLog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_fixture.setUp()); }
    void cleanupTestCase() { m_fixture.tearDown(); }
    void init();
    void cleanup() { m_fixture.closeDatabase(); }

    void unsavedConvoRefusesEverything();
    void routingAndOrder();
    void editSettingsOnlyForRooms();
    void persistsAndLoadsBack();
    void failedReplacementKeepsOldState();
    void clearOnEmptyLogKeepsRows();
    void validity_data();
    void validity();
    void answersRecoveryResponse();
    void eventHeldAlreadyStaysOwnedOnce();

private:
    TovraConvo *makeConvo(qint32 type);
    ModelTest::Fixture m_fixture;
};

void tst_TovraRoomEventLog::init()
{
    QVERIFY(m_fixture.openDatabase());
    QVERIFY(TovraUser::getSelfUser());
}

// Builds a conversation between Alice and daniel. An id of -1 means it was not stored, and the
// result is then null, because a log needs the id of a stored conversation.
TovraConvo *tst_TovraRoomEventLog::makeConvo(qint32 type)
{
    int status = 0;
    TovraUser *dan = TovraUser::createUserWithUsername(QStringLiteral("daniel"), &status);
    const QString vgid = TovraConvo::computeVGroupID({ dan }, type);
    auto *convo = new TovraConvo(vgid, QStringLiteral("Room"), { dan }, 3600, type, true, 0);
    return convo->id == -1 ? nullptr : convo;
}

void tst_TovraRoomEventLog::unsavedConvoRefusesEverything()
{
    // This log was never tied to a conversation, and -1 is the id of one that is not stored, so
    // each call is refused. The event stays with the unique_ptr throughout.
    TovraGroupControlSyncMgr log;
    std::unique_ptr<DbMsgEvent> create(newEvent('1', 4001, 1, 100));
    QVERIFY(!log.processCtlMessageEvent(create.get()));
    QVERIFY(!log.loadAllDbMsgEvents(-1, nullptr));
    QVERIFY(!log.saveAllDbMsgEvents(-1, nullptr));
    QVERIFY(!log.addDbMsgEvent(create.get()));
    QVERIFY(!log.hasMsgEvents());
}

void tst_TovraRoomEventLog::routingAndOrder()
{
    TovraConvo *room = makeConvo(TovraConvo::Room);
    QVERIFY(room);
    TovraGroupControlSyncMgr log;
    // Succeeds for a room without events as well, and it has to come first: a log without a
    // conversation accepts nothing.
    QVERIFY(log.loadAllDbMsgEvents(room->id, room));

    std::unique_ptr<DbMsgEvent> leave(newEvent('9', 4003, 3, 50));
    QVERIFY(!log.processCtlMessageEvent(leave.get())); // nothing known yet
    QVERIFY(!log.hasMsgEvents());
    // Type 4005 with command 6 is refused for what it is; an event of that type is not valid.
    std::unique_ptr<DbMsgEvent> unknown(newEvent('8', 4005, 6, 50));
    QVERIFY(!log.processCtlMessageEvent(unknown.get()));

    // The first authoritative event. Its time, 100, is the limit for all that follows.
    QVERIFY(log.processCtlMessageEvent(newEvent('1', 4001, 1, 100)));
    QCOMPARE(log.authoritativeTimestamp(), 100);
    // At 99 it is one second older than the event held, so it is refused and the first one stays.
    std::unique_ptr<DbMsgEvent> older(newEvent('2', 4002, 2, 99));
    QVERIFY(!log.processCtlMessageEvent(older.get()));
    QCOMPARE(log.eventAt(0).msgID, id32('1'));

    QVERIFY(log.processCtlMessageEvent(newEvent('3', 4002, 2, 100))); // equal time replaces
    QCOMPARE(log.eventCount(), 1);
    QCOMPARE(log.eventAt(0).msgID, id32('3'));
    // Replacing an event also removes its row, so there is one row and not two.
    QCOMPARE(rowsOf(room->id), 1);

    // A leave event must not be older than the authoritative one: 90 is refused, while 100 and 120
    // are accepted and listed after it, which makes three.
    std::unique_ptr<DbMsgEvent> earlyLeave(newEvent('4', 4003, 3, 90));
    QVERIFY(!log.processCtlMessageEvent(earlyLeave.get()));
    QVERIFY(log.processCtlMessageEvent(newEvent('5', 4003, 3, 100)));
    QVERIFY(log.processCtlMessageEvent(newEvent('6', 4003, 3, 120)));
    QCOMPARE(log.eventCount(), 3);
    QCOMPARE(rowsOf(room->id), 3);

    // The same event twice leaves one row.
    DbMsgEvent again = log.eventAt(2);
    // Writes a row and does not take ownership, so the address of a local copy may be passed.
    QVERIFY(log.addDbMsgEvent(&again));
    QCOMPARE(rowsOf(room->id), 3);
}

void tst_TovraRoomEventLog::editSettingsOnlyForRooms()
{
    TovraConvo *group = makeConvo(TovraConvo::Group);
    TovraConvo *room = makeConvo(TovraConvo::Room);
    QVERIFY(group && room);
    TovraGroupControlSyncMgr groupLog;
    TovraGroupControlSyncMgr roomLog;
    groupLog.loadAllDbMsgEvents(group->id, group);
    roomLog.loadAllDbMsgEvents(room->id, room);
    // Type 4004 is an authoritative event too, so in a room it can be the first one; a group
    // refuses it, and it can then be offered to the other log.
    std::unique_ptr<DbMsgEvent> settings(newEvent('1', 4004, 4, 10));
    QVERIFY(!groupLog.processCtlMessageEvent(settings.get()));
    QVERIFY(roomLog.processCtlMessageEvent(settings.release()));
    QCOMPARE(roomLog.eventAt(0).ctlMsgType, 4);
}

void tst_TovraRoomEventLog::persistsAndLoadsBack()
{
    TovraConvo *room = makeConvo(TovraConvo::Room);
    TovraGroupControlSyncMgr log;
    log.loadAllDbMsgEvents(room->id, room);
    QVERIFY(log.processCtlMessageEvent(newEvent('1', 4001, 1, 100)));
    QVERIFY(log.processCtlMessageEvent(newEvent('2', 4003, 3, 130)));
    // The command is stored as text: 1 becomes "create room" and has to be turned back into a
    // number on loading.
    QCOMPARE(ModelTest::scalar(
                 QStringLiteral("SELECT ctlMsgType FROM Tovra_SyncMsgEvents WHERE msgID = ?"),
                 { id32('1') })
                 .toString(),
        QStringLiteral("create room"));

    // A second log with nothing in memory, so all it returns was read from the database.
    TovraGroupControlSyncMgr loaded;
    QVERIFY(loaded.loadAllDbMsgEvents(room->id, room));
    QCOMPARE(loaded.eventCount(), 2);
    const DbMsgEvent first = loaded.eventAt(0);
    QCOMPARE(first.msgType, 4001);
    QCOMPARE(first.ctlMsgType, 1);
    QCOMPARE(first.timestamp, 100);
    QCOMPARE(first.msgKey, QByteArray(32, 'k'));
    QCOMPARE(loaded.eventAt(1).ctlMsgType, 3);

    // A recovery-response event has no command: stored under the unknown name, read back as 0.
    auto *recovered = newEvent('3', 4002, 0, 140);
    // Only the row is written and the log does not list the event, which is why it can be deleted
    // right away and shows up after the next load.
    QVERIFY(loaded.addDbMsgEvent(recovered));
    delete recovered;
    QCOMPARE(ModelTest::scalar(
                 QStringLiteral("SELECT ctlMsgType FROM Tovra_SyncMsgEvents WHERE msgID = ?"),
                 { id32('3') })
                 .toString(),
        QStringLiteral("UNKNOWN CONTROL MESSAGE"));
    // Loading replaces the list. If it added to it, index 2 would be the first event again, with
    // command 1, and the check below would fail.
    QVERIFY(loaded.loadAllDbMsgEvents(room->id, room));
    QCOMPARE(loaded.eventAt(2).ctlMsgType, 0);
}

void tst_TovraRoomEventLog::failedReplacementKeepsOldState()
{
    TovraConvo *room = makeConvo(TovraConvo::Room);
    TovraGroupControlSyncMgr log;
    log.loadAllDbMsgEvents(room->id, room);
    QVERIFY(log.processCtlMessageEvent(newEvent('1', 4001, 1, 100)));
    // Makes the database refuse exactly the new event's row. The row of the old event, which the
    // replacement removes, must then be restored.
    QVERIFY(ModelTest::exec(
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Tovra_SyncMsgEvents WHEN "
                       "NEW.msgID = '%1' BEGIN SELECT RAISE(ABORT, 'refused'); END")
            .arg(id32('2'))));
    // At 200 against 100 it would win by time, so the trigger is the only thing that stops it.
    std::unique_ptr<DbMsgEvent> replacement(newEvent('2', 4002, 2, 200));
    QVERIFY(!log.processCtlMessageEvent(replacement.get()));
    QVERIFY(log.hasMsgEvents()); // still synchronized
    QCOMPARE(log.eventAt(0).msgID, id32('1'));
    QCOMPARE(rowsOf(room->id), 1);
    QVERIFY(ModelTest::exec(QStringLiteral("DROP TRIGGER refuse")));
    // The same object is accepted once the trigger is gone: the failed attempt neither freed nor
    // changed it.
    QVERIFY(log.processCtlMessageEvent(replacement.release()));
    QCOMPARE(rowsOf(room->id), 1);
}

void tst_TovraRoomEventLog::clearOnEmptyLogKeepsRows()
{
    TovraConvo *room = makeConvo(TovraConvo::Room);
    TovraGroupControlSyncMgr writer;
    writer.loadAllDbMsgEvents(room->id, room);
    QVERIFY(writer.processCtlMessageEvent(newEvent('1', 4001, 1, 100)));
    TovraGroupControlSyncMgr empty;
    // This log is given the room but has loaded none of its events, so the row written by the
    // other log is unknown to it and survives the clear.
    empty.saveAllDbMsgEvents(room->id, room);
    QVERIFY(!empty.clearAllDbMsgEvents());
    QCOMPARE(rowsOf(room->id), 1);
    QVERIFY(writer.clearAllDbMsgEvents());
    QCOMPARE(rowsOf(room->id), 0);
    QVERIFY(!writer.hasMsgEvents());
}

void tst_TovraRoomEventLog::validity_data()
{
    QTest::addColumn<int>("msgType");
    QTest::addColumn<int>("idLength");
    QTest::addColumn<int>("keyLength");
    QTest::addColumn<int>("timestamp");
    QTest::addColumn<bool>("valid");
    QTest::newRow("valid") << 4001 << 32 << 32 << 5 << true;
    // Longer values pass: 40 characters of id and 33 bytes of key show that 32 is a minimum for
    // both and not a fixed length.
    QTest::newRow("leave") << 4004 << 40 << 33 << 5 << true;
    QTest::newRow("31-character id") << 4001 << 31 << 32 << 5 << false;
    QTest::newRow("short key") << 4001 << 32 << 31 << 5 << false;
    QTest::newRow("delete room type") << 4005 << 32 << 32 << 5 << false;
    // A timestamp of 0 counts as missing.
    QTest::newRow("no timestamp") << 4002 << 32 << 32 << 0 << false;
}

void tst_TovraRoomEventLog::validity()
{
    QFETCH(int, msgType);
    QFETCH(int, idLength);
    QFETCH(int, keyLength);
    QFETCH(int, timestamp);
    QFETCH(bool, valid);
    // Sender, device and command are the same valid values in each row, so the result depends on
    // the four columns alone.
    const DbMsgEvent e(QString(idLength, QLatin1Char('m')), QByteArray(keyLength, 'k'), id32('u'),
        id32('a'), msgType, 1, timestamp);
    QCOMPARE(e.isValid(), valid);
}

void tst_TovraRoomEventLog::answersRecoveryResponse()
{
    TovraConvo *room = makeConvo(TovraConvo::Room);
    MessageBody_Control_StateRecoveryResponse_MsgInfo info;
    info.set_msgid(id32('r').toStdString());
    info.set_senderapp(id32('a').toStdString());
    info.set_senderuser(id32('u').toStdString());
    // The field has 64 bits and the event 32. The value is 5994967296, and cutting off the upper
    // half leaves 1700000000.
    info.set_timestamp((quint64(1) << 32) + 1700000000u);
    info.set_type(4002);
    info.set_key(std::string(32, 'k'));
    const DbMsgEvent fromResponse(info);
    QVERIFY(fromResponse.isValid());
    // The response carries no command, so the event gets 0 and is valid all the same.
    QCOMPARE(fromResponse.ctlMsgType, 0);
    QCOMPARE(fromResponse.timestamp, 1700000000); // the low 32 bits

    // The caller owns the stub. It is a message still to be downloaded, state 0, with id, sender,
    // device, type and time taken from the event.
    std::unique_ptr<TovraCore::TovraInbox> stub(
        TovraGroupControlSyncMgr::createInboxFromEvent(&fromResponse, room->vGroupID));
    QVERIFY(stub);
    QCOMPARE(stub->state, 0);
    QCOMPARE(stub->msgID, id32('r'));
    QCOMPARE(stub->vGroupID, room->vGroupID);
    QCOMPARE(stub->type, 4002);
    QCOMPARE(stub->timestamp, 1700000000);
    QCOMPARE(stub->senderUserID, id32('u'));
    QCOMPARE(stub->senderAppID, id32('a'));
    QCOMPARE(stub->readTimestamp, 0);

    // The core library refuses a short id: no stub.
    DbMsgEvent shortId = fromResponse;
    // Leaves 31 characters, one below the minimum.
    shortId.msgID.chop(1);
    QVERIFY(!TovraGroupControlSyncMgr::createInboxFromEvent(&shortId, room->vGroupID));
}

void tst_TovraRoomEventLog::eventHeldAlreadyStaysOwnedOnce()
{
    TovraConvo *room = makeConvo(TovraConvo::Room);
    QVERIFY(room);
    {
        // The log is destroyed at the end of the scope: an event it listed twice, or freed while
        // listed, would be freed twice there.
        TovraGroupControlSyncMgr log;
        QVERIFY(log.loadAllDbMsgEvents(room->id, room));
        // The log owns the event once it is accepted. The pointer may be used further just as long
        // as the log still lists it.
        DbMsgEvent *create = newEvent('1', 4001, 1, 100);
        QVERIFY(log.processCtlMessageEvent(create));
        // Here the new authoritative event is the one already held. Freeing the old one before
        // listing the new one would leave a dangling pointer in the list.
        QVERIFY(log.updAuthoritativeCtlMessageEvent(create));
        QCOMPARE(log.eventCount(), 1);
        QCOMPARE(log.eventAt(0).msgID, id32('1'));
        QCOMPARE(rowsOf(room->id), 1);

        // Held as the authoritative event of a longer log: it becomes the only one.
        DbMsgEvent *leave = newEvent('5', 4003, 3, 110);
        QVERIFY(log.processCtlMessageEvent(leave));
        QVERIFY(log.processCtlMessageEvent(leave)); // a leave held already is not listed twice
        QCOMPARE(log.eventCount(), 2);
        // The longer log shrinks to this one event. The leave event goes with the rest, so its
        // pointer must not be used after this call.
        QVERIFY(log.updAuthoritativeCtlMessageEvent(create));
        QCOMPARE(log.eventCount(), 1);
        QCOMPARE(log.eventAt(0).msgID, id32('1'));
        QCOMPARE(rowsOf(room->id), 1);
        log.dumpEvents();
    }
    // Destroying a log frees its events in memory and leaves their rows in place.
    QCOMPARE(rowsOf(room->id), 1);
}

QTEST_GUILESS_MAIN(tst_TovraRoomEventLog)
#include "tst_TovraRoomEventLog.moc"
