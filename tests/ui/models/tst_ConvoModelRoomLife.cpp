// The rooms model on a device with the program's message service and room manager against the
// loopback deployment: a room Alice creates appears with its moderator, member and creator values,
// her deleting it while it is open closes it and removes the row, and tombstoned rooms stay out.

#include "RecordingViewModelHost.h"
#include "core/control/ControlTestSupport.h"
#include "core/store/TovraGlobalLists.h"
#include "ui/models/ConvoItem.h"
#include "ui/models/ConvoModel.h"
#include "ui/models/MessageModel.h"

#include <QAbstractItemModelTester>

using namespace ControlTest;

// Takes one secure room through creation, opening and deletion against a single ConvoModel, then
// tries a tombstoned room on the same model. Qt Test runs the slots in the order they are
// declared, and the order matters: createdRoomIsShown leaves the new room's id in m_room, and
// deletingOpenRoomClosesIt opens and deletes that room. Changes reach the model through the shared
// conversation list and the room manager, and what the model asks of the screens is recorded by
// m_host. The last test builds its own room and needs only the fixture.
class tst_ConvoModelRoomLife : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void createdRoomIsShown();
    void deletingOpenRoomClosesIt();
    void tombstonedRoomStaysOut();

private:
    RoomWorld m_rooms;
    RecordingViewModelHost m_host;
    // Declared after m_host, whose address it receives, so that it is destroyed before the host
    // even if cleanupTestCase is not reached.
    std::unique_ptr<ConvoModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    QString m_room;
};

void tst_ConvoModelRoomLife::initTestCase()
{
    QVERIFY(m_rooms.setUp(QStringLiteral("tst_ConvoModelRoomLife")));
    QVERIFY(m_rooms.become(m_rooms.world.alice.appId));
    m_model = std::make_unique<ConvoModel>(nullptr, true, &m_host);
    // Attached before the list is set, so the first fill is checked as well. In QtTest mode an
    // inconsistent row signal fails the running test.
    m_tester = std::make_unique<QAbstractItemModelTester>(
        m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_model->setConvoList(getConvoList());
}

void tst_ConvoModelRoomLife::cleanupTestCase()
{
    // The model is null if initTestCase failed early; cleanupTestCase runs even then.
    if (m_model)
        m_model->detachConvoList();
    // The observer goes before the model it watches, and the model before the room world is torn
    // down.
    m_tester.reset();
    m_model.reset();
    m_rooms.tearDown();
}

void tst_ConvoModelRoomLife::createdRoomIsShown()
{
    TovraSecureRoomMgr *manager = RoomWorld::manager();
    QVERIFY(RoomWorld::validate({ RoomWorld::user(QStringLiteral("bob")) }));
    // The spy has to exist before the request, or an early reply would go uncounted.
    QSignalSpy accepted(manager, &TovraSecureRoomMgr::roomCreatedServerSuccess);
    m_room = manager->createSecureRoomConvoStart(RoomWorld::userId(QStringLiteral("bob")),
        RoomWorld::userId(QStringLiteral("alice")), 3600, QStringLiteral("Planning"),
        QStringLiteral("weekly"), 0);
    QVERIFY(accepted.wait(20000));
    // The server's acceptance does not promise that the row is there yet, so the model is polled
    // separately.
    QTRY_VERIFY_WITH_TIMEOUT(m_model->findItem(m_room), 20000);
    ConvoItem *item = m_model->findItem(m_room);
    QCOMPARE(item->convoName(), QStringLiteral("Planning"));
    QCOMPARE(item->convoPurpose(), QStringLiteral("weekly"));
    QVERIFY(item->isMaster());
    QCOMPARE(item->convoMasters().toList(), QVariantList { QStringLiteral("alice") });
    // value(0) on an empty list gives an empty string, so a missing member fails the comparison
    // instead of reading out of range.
    QCOMPARE(item->membersValid().toList().value(0).toString(), QStringLiteral("alice"));
    QVERIFY(item->convoUsers().toList().contains(QStringLiteral("bob")));
    QVERIFY(item->isStateSynced());
    QCOMPARE(item->convoTTL(), 3600);
    QVERIFY2(item->convoCreator().startsWith(QStringLiteral("Created on ")),
        qPrintable(item->convoCreator()));
}

void tst_ConvoModelRoomLife::deletingOpenRoomClosesIt()
{
    ConvoItem *item = m_model->findItem(m_room);
    QVERIFY(item);
    m_host.current = item;
    m_model->setCurrentItem(item);
    // Proves that the message model is published now; its absence after the deletion would
    // otherwise mean little.
    QVERIFY(m_host.contextObject(QStringLiteral("convoMessages")));
    QStringList actionsAtSignal;
    QList<bool> deleted;
    connect(m_model.get(), &ConvoModel::signalConvoDeleted, this, [&](TovraConvo *, bool active) {
        // Copied inside the slot to prove order: clearCurrentConvo must already be recorded when
        // the deletion is announced, not merely by the end of the test.
        actionsAtSignal = m_host.actions();
        deleted.append(active);
    });
    // Drops what opening the room recorded, so that the actions seen below come from the deletion.
    m_host.clearRecord();

    RoomWorld::manager()->deleteSecureRoomStart(m_room);
    QTRY_COMPARE_WITH_TIMEOUT(deleted.count(), 1, 20000);
    QCOMPARE(deleted.first(), true);
    QVERIFY(actionsAtSignal.contains(QStringLiteral("clearCurrentConvo")));
    QVERIFY(!m_host.current);
    QVERIFY(!m_host.contextObject(QStringLiteral("convoMessages")));
    QVERIFY(!ConvoModel::currentMessageModel());
    QVERIFY(!m_model->findItem(m_room));
    QVERIFY(RoomWorld::manager()->isTombstoned(m_room));
}

void tst_ConvoModelRoomLife::tombstonedRoomStaysOut()
{
    TovraSecureRoomMgr *manager = RoomWorld::manager();
    const QString id = QStringLiteral("S-tombstoned-room");
    manager->addTombstone(id);
    auto *room = new TovraConvo(id, QStringLiteral("Gone"), {}, 3600, TovraConvo::Room, true, 0);
    auto *event = new TovraCore::DbMsgEvent(QStringLiteral("m").repeated(40), QByteArray(32, 'k'),
        QStringLiteral("h").repeated(32), QStringLiteral("a").repeated(32), 4001, 1, 1700000000);
    QVERIFY(room->addMsgEvent(event));
    // Delivers the queued calls of all objects now. Without this, the missing row could just mean
    // that the change was still waiting in the queue.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QVERIFY(!m_model->findItem(id));

    // Out of the tombstones, the next change of the room shows it.
    manager->removeTombstone(id);
    getConvoList()->emitChangedItem(room);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QVERIFY(m_model->findItem(id));
    QCOMPARE(m_model->findItem(id)->convoName(), QStringLiteral("Gone"));
}

QTEST_MAIN(tst_ConvoModelRoomLife)
#include "tst_ConvoModelRoomLife.moc"
