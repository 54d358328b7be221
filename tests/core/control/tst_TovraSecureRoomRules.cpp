// The secure room manager's own rules on one signed-in device: which member keys count as
// verified, tombstones in the store (bound values, kept across a restart), and which recovery
// answers are refused.

#include "ControlTestSupport.h"
#include "core/control/TovraGroupControlSyncRecoveryRsp.h"
#include "core/control/TovraSecureRoomSupport.h"
#include "core/model/TovraRoomEventLog.h"

#include <memory>
#include <vector>

using namespace ControlTest;
using TovraCore::DbMsgEvent;
using TovraCore::TovraGroupControlMember;
using tovratest::World;

// Checks decisions of TovraSecureRoomMgr by its return values and by what it leaves in the
// database, the user records and the conversation. One World holds the runtime for alice and bob;
// initTestCase() validates bob first because the member-record test needs his current signing key.
// The test functions build their own managers, and those that need a conversation get a new one
// from room(). The database outlives a test function, so message lookups use ids made for that
// test row.
class tst_TovraSecureRoomRules : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void memberRecordMarksVerifiedOnlyForTheCurrentKey_data();
    void memberRecordMarksVerifiedOnlyForTheCurrentKey();
    void tombstonesAreStoredOnceAndComeBackAfterARestart();
    void recoveryResponseWithOneBadEventRestoresNothing_data();
    void recoveryResponseWithOneBadEventRestoresNothing();
    void recoveryResponseOfStoredMessagesHandsNothingOver();
    void failedSettingsChangeGivesUpItsListedRecord();

private:
    static TovraConvo *room();
    static DbMsgEvent goodEvent(int n);

    World m_world;
};

void tst_TovraSecureRoomRules::initTestCase()
{
    QVERIFY(m_world.setUpRuntime(QStringLiteral("tst_TovraSecureRoomRules")));
    DeviceAccount bob;
    QVERIFY(m_world.addDevice(QStringLiteral("bob"), QStringLiteral("sid-b1"), true, &bob));
    m_world.useAlice();
    // Bob validated: the core library holds his current signing key.
    TovraUser *user = RoomWorld::user(QStringLiteral("bob"));
    QVERIFY(user);
    TovraUserValidateUpdate validation({ user }, true, true, true, 0);
    // The spy is connected before the request is posted; a completion that came between the two
    // would otherwise be missed and the wait would run its full 15 seconds.
    QSignalSpy done(&validation, &TovraUserValidateUpdate::signalRequestCompleted);
    QVERIFY(runtimePostRequest(&validation, false, 0));
    QVERIFY(done.wait(15000));
    QVERIFY2(validation.succeeded(), qPrintable(validation.errorText));
}

void tst_TovraSecureRoomRules::cleanupTestCase()
{
    m_world.tearDown();
}

// Gives a room whose id was not used before in this process: S and a counter padded to 31 digits,
// 32 characters in total. The counter is static and shared by the test functions, which keeps one
// row's members and messages out of the next row's room.
TovraConvo *tst_TovraSecureRoomRules::room()
{
    static int rooms = 0;
    const QString vGroupID = QStringLiteral("S%1").arg(++rooms, 31, 10, QLatin1Char('0'));
    return new TovraConvo(vGroupID, QString(), {}, 3600, TovraConvo::Room, false, 0);
}

// Builds an event in the form the recovery tests take as good: 32 characters or bytes for the id,
// the key and both sender hashes, a type from 4001 to 4004 and a nonzero time. For n = 101 the
// type is 4001 + 101 % 4 = 4002 and the time 1800000101.
DbMsgEvent tst_TovraSecureRoomRules::goodEvent(int n)
{
    const QString id = QStringLiteral("%1").arg(n, 32, 10, QLatin1Char('0'));
    return DbMsgEvent(id, QByteArray(32, char('k')), QString(32, QLatin1Char('u')),
        QString(32, QLatin1Char('a')), 4001 + n % 4, 0, 1800000000 + n);
}

void tst_TovraSecureRoomRules::memberRecordMarksVerifiedOnlyForTheCurrentKey_data()
{
    QTest::addColumn<int>("keyKind"); // 0 the current key, 1 another key, 2 no key
    QTest::addColumn<int>("verifiedBefore");
    QTest::addColumn<int>("verifiedAfter");
    QTest::newRow("current key, unverified")
        << 0 << int(TovraUser::kUnverified) << int(TovraUser::kVerified);
    QTest::newRow("current key, unknown")
        << 0 << int(TovraUser::kUnknown) << int(TovraUser::kVerified);
    QTest::newRow("other key, unverified")
        << 1 << int(TovraUser::kUnverified) << int(TovraUser::kUnverified);
    QTest::newRow("other key, pending")
        << 1 << int(TovraUser::kPending) << int(TovraUser::kPending);
    QTest::newRow("no key, unverified")
        << 2 << int(TovraUser::kUnverified) << int(TovraUser::kUnverified);
}

// Sets bob's state by hand, hands the manager one member record with the chosen key and reads the
// state back from the same user object. The record is accepted in all five rows; the key decides
// just whether he becomes verified.
void tst_TovraSecureRoomRules::memberRecordMarksVerifiedOnlyForTheCurrentKey()
{
    QFETCH(int, keyKind);
    QFETCH(int, verifiedBefore);
    QFETCH(int, verifiedAfter);
    TovraUser *bob = RoomWorld::user(QStringLiteral("bob"));
    QVERIFY(bob);
    const QByteArray current = bob->signingKey();
    QVERIFY(!current.isEmpty());
    bob->Verified = verifiedBefore;
    // The other key has the length of the current one, so the bytes and not the size must tell
    // them apart.
    const QByteArray key = keyKind == 0 ? current
        : keyKind == 1                  ? QByteArray(current.size(), char(0x5a))
                                        : QByteArray();

    TovraSecureRoomMgr manager;
    TovraConvo *convo = room();
    TovraGroupControlMember record(bob->userId(), bob->getUserName(), key);
    QVERIFY(manager.applyRoomMemberRecords(convo, { record }));
    QCOMPARE(bob->Verified, verifiedAfter);
    // The record's key is stored as the member's key whatever it says about verification.
    QVERIFY(convo->hasUser(bob));
    QCOMPARE(TovraCore::RoomSupport::storedMemberKey(convo, bob), key);
}

// Writes tombstones with one manager, lets it go out of scope, reopens the database and checks
// that a second manager finds them. Adding an id twice leaves one list entry and one row.
void tst_TovraSecureRoomRules::tombstonesAreStoredOnceAndComeBackAfterARestart()
{
    // An id another member chose: quotes must not end the statement.
    const QString quoted = QStringLiteral("S'); DELETE FROM Tovra_Tombstone; --");
    const QString plain = QStringLiteral("S0000000000000000000000000000plain");
    {
        TovraSecureRoomMgr manager;
        manager.addTombstone(quoted);
        manager.addTombstone(plain);
        manager.addTombstone(quoted);
        QCOMPARE(manager.tombstones(), QStringList({ quoted, plain }));
        QCOMPARE(World::count(QStringLiteral("Tovra_Tombstone"), {}), 2);
        QCOMPARE(World::count(QStringLiteral("Tovra_Tombstone WHERE vgroupId = ?"), { quoted }), 1);
        manager.removeTombstone(QStringLiteral("Snot-there"));
        QCOMPARE(World::count(QStringLiteral("Tovra_Tombstone"), {}), 2);
        QVERIFY(!manager.isTombstoned(quoted.toLower()));
    }

    // A new run: the list starts empty and comes back from the table once the database is open.
    TovraDBAdapter::closeDatabase();
    StoreTest::RecordingListener listener;
    bool lockFailed = false;
    // The file is not deleted between closing and opening, so the rows written above are still in
    // it.
    QVERIFY(TovraDBAdapter::initializeDB(0, StoreTest::testKey(), &lockFailed, &listener));
    TovraSecureRoomMgr manager;
    // The row exists already, yet the answer is no: isTombstoned() goes by the manager's list and
    // does not look in the table.
    QVERIFY(!manager.isTombstoned(quoted));
    manager.loadTombstones();
    QVERIFY(manager.isTombstoned(quoted));
    QVERIFY(manager.isTombstoned(plain));
    manager.removeTombstone(quoted);
    QVERIFY(!manager.isTombstoned(quoted));
    QCOMPARE(World::count(QStringLiteral("Tovra_Tombstone WHERE vgroupId = ?"), { quoted }), 0);
    QCOMPARE(World::count(QStringLiteral("Tovra_Tombstone WHERE vgroupId = ?"), { plain }), 1);
    manager.removeTombstone(plain);
}

void tst_TovraSecureRoomRules::recoveryResponseWithOneBadEventRestoresNothing_data()
{
    QTest::addColumn<int>("field");
    QTest::newRow("type 4005") << 0;
    QTest::newRow("message id of 31 characters") << 1;
    QTest::newRow("key of 31 bytes") << 2;
    QTest::newRow("sender of 31 characters") << 3;
    QTest::newRow("device of 31 characters") << 4;
    QTest::newRow("no timestamp") << 5;
}

// Puts the broken event between two good ones. Storing until the first fault would leave the first
// event behind, and skipping the faulty one would leave both good ones; the checks allow neither.
void tst_TovraSecureRoomRules::recoveryResponseWithOneBadEventRestoresNothing()
{
    QFETCH(int, field);
    TovraConvo *convo = room();
    // Three ids per row: row 0 uses 100 to 102, row 5 uses 115 to 117. No row finds another row's
    // messages, and 200 stays free for the next test.
    DbMsgEvent first = goodEvent(100 + field * 3);
    DbMsgEvent bad = goodEvent(101 + field * 3);
    DbMsgEvent last = goodEvent(102 + field * 3);
    switch (field) {
    case 0:
        bad.msgType = 4005;
        break;
    case 1:
        bad.msgID.chop(1);
        break;
    case 2:
        bad.msgKey.chop(1);
        break;
    case 3:
        bad.senderUserIDHash.chop(1);
        break;
    case 4:
        bad.senderAppIDHash.chop(1);
        break;
    default:
        bad.timestamp = 0;
        break;
    }
    TovraCore::TovraGroupControlSyncRecoveryRsp response({ first, bad, last });
    TovraSecureRoomMgr manager;
    QVERIFY(!manager.onRecvRecoveryResponse(convo->vGroupID, QStringLiteral("bob"), &response));
    for (const DbMsgEvent *event : { &first, &bad, &last })
        QCOMPARE(
            World::count(QStringLiteral("Tovra_Message WHERE msgID = ?"), { event->msgID }), 0);
}

// Sends the same response twice. The first call returns true and stores the message; the second
// finds it stored, returns false and leaves the single row, so a repeated answer starts nothing
// again.
void tst_TovraSecureRoomRules::recoveryResponseOfStoredMessagesHandsNothingOver()
{
    TovraConvo *convo = room();
    DbMsgEvent event = goodEvent(200);
    TovraCore::TovraGroupControlSyncRecoveryRsp response({ event });
    TovraSecureRoomMgr manager;
    // Without a message service the restored records are kept but nothing downloads them.
    const bool first
        = manager.onRecvRecoveryResponse(convo->vGroupID, QStringLiteral("bob"), &response);
    const int stored
        = World::count(QStringLiteral("Tovra_Message WHERE msgID = ?"), { event.msgID });
    QVERIFY(first);
    QCOMPARE(stored, 1);
    QVERIFY(!manager.onRecvRecoveryResponse(convo->vGroupID, QStringLiteral("bob"), &response));
    QCOMPARE(World::count(QStringLiteral("Tovra_Message WHERE msgID = ?"), { event.msgID }), 1);
}

// Plays the end of a settings change without sending one: the context gets a composed record and a
// failed status by hand, then goes to editSecureRoomConfigDone(), which must withdraw the record
// from the conversation.
void tst_TovraSecureRoomRules::failedSettingsChangeGivesUpItsListedRecord()
{
    TovraConvo *convo = room();
    const QByteArray body("settings change the server refused");
    auto *context = new TovraSendContext(
        TovraCore::RoomSupport::kTypeEditSettings, convo, body, QList<TovraUser *>());
    QVERIFY(context->compose);
    TovraCore::TovraOutbox *outbox = context->compose->getOutbox(body);
    QVERIFY(outbox);
    const QString msgId = outbox->getMsgID();
    QCOMPARE(convo->findMessage(msgId), outbox); // the conversation holds the record
    context->status = -1;
    context->errorText = QStringLiteral("refused by the test");
    TovraSecureRoomMgr manager;
    QSignalSpy errors(&manager, &TovraSecureRoomMgr::signalError);
    manager.editSecureRoomConfigDone(context);
    // Counted without waiting, so the signal must be emitted before editSecureRoomConfigDone()
    // returns.
    QCOMPARE(errors.count(), 1);
    // Out of the list nothing holds it: handed to the delayed reaping (valid a while longer).
    QVERIFY(!convo->findMessage(msgId));
    QVERIFY(outbox->deleted);
    QVERIFY(outbox->reapTime != 0);
}

QTEST_MAIN(tst_TovraSecureRoomRules)
#include "tst_TovraSecureRoomRules.moc"
