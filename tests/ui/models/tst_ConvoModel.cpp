// The conversation list models on a temporary encrypted store with the real data model: attach,
// admission, titles, the creator line, changes arriving queued from worker threads with the rows
// and roles they announce, moves to the top, deletion of the open conversation and detach.

#include "ConvoTestSupport.h"
#include "RecordingViewModelHost.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraMessage.h"
#include "ui/models/ConvoItem.h"
#include "ui/models/ConvoModel.h"
#include "ui/models/MessageModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace ConvoTest;
using TovraCore::TovraInbox;
using TovraCore::TovraMessage;

namespace {

// One of the two instances with its front end and a model tester watching it.
struct Watched
{
    // The model is handed the address of the host, so the host is declared before it and outlives
    // it. The tester comes last and is destroyed first, while the model it watches still exists.
    explicit Watched(bool roomsOnly)
        : model(nullptr, roomsOnly, &host)
        , tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest)
    { }
    RecordingViewModelHost host;
    ConvoModel model;
    QAbstractItemModelTester tester;

    // Reads the names through data() in row order, so one comparison against a list of titles
    // checks the order and the number of rows together.
    QStringList titles() const
    {
        QStringList out;
        for (int row = 0; row < model.rowCount(); ++row)
            out << model.data(model.index(row), ConvoModel::ConvoNameRole).toString();
        return out;
    }
};

// Queued list signals already posted to the GUI thread are delivered now.
void deliverQueued()
{
    // The null receiver means all objects of this thread. Limiting the type to MetaCall leaves
    // deferred deletions in the queue, so tests that need an item destroyed send DeferredDelete
    // themselves.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

// Works on a copy, so the recorded signal arguments stay as they are. Tests compare sorted roles
// because the order within one announcement carries no meaning.
QVector<int> sorted(QVector<int> roles)
{
    std::sort(roles.begin(), roles.end());
    return roles;
}

} // namespace

class tst_ConvoModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { m_fixture.tearDown(); }
    void init();
    void cleanup();

    void roleNames();
    void attachInsertsSortedRowsInOneInsertion();
    void admission_data();
    void admission();
    void groupShownOnceSynchronized();
    void groupTitleOrdersByUserName();
    void creatorLine_data();
    void creatorLine();
    void changesAnnounceTheirRowAndRoles_data();
    void changesAnnounceTheirRowAndRoles();
    void changeOfOpenConvoRefreshesController();
    void newConvoFromWorkerGoesToTop();
    void messageActivityMovesToTop();
    void deletingConvos_data();
    void deletingConvos();
    void lateChangeOfARemovedConvoAddsNoRow_data();
    void lateChangeOfARemovedConvoAddsNoRow();
    void deletedWhileAChangeIsInFlightStaysDeleted();
    void detachIgnoresQueuedSignals();
    void reattachAfterDetachSeesEachConvoOnce();
    void lookups();
    void showMessagesPublishes();
    void markReadLocally_data();
    void markReadLocally();
    void messageUnlock_data();
    void messageUnlock();

private:
    // bob (newest), carol, dan (oldest) in the one-to-one model.
    void threeOneToOnes(Watched &w);

    // Set up once for the whole run. Qt Test calls init() and cleanup() around each data row as
    // well as each plain test, so each of them works on a freshly opened database.
    ModelTest::Fixture m_fixture;
    TovraUser *m_self = nullptr;
    // These three are filled in by threeOneToOnes(). A test that does not call it must not use
    // them, as they may still point to records of an earlier test.
    TovraConvo *m_bob = nullptr;
    TovraConvo *m_carol = nullptr;
    TovraConvo *m_dan = nullptr;
};

void tst_ConvoModel::initTestCase()
{
    QVERIFY(m_fixture.setUp());
    // The item pointer travels as a signal argument and is read back out of a QVariant by the
    // signal spies, which needs the type to be known to the meta-object system.
    qRegisterMetaType<ConvoItem *>();
}

void tst_ConvoModel::init()
{
    QVERIFY(m_fixture.openDatabase());
    m_self = TovraUser::getSelfUser();
    QVERIFY(m_self);
    // The flag is static and would keep its value from the previous test, so it is cleared before
    // each one.
    TovraConvo::convoBackupNeeded = false;
}

void tst_ConvoModel::cleanup()
{
    // Calls that are still queued are delivered while the database is open, as their receivers may
    // use it. The models were locals of the test function and are already destroyed here.
    deliverQueued();
    m_fixture.closeDatabase();
}

void tst_ConvoModel::threeOneToOnes(Watched &w)
{
    m_bob = oneToOne(contact(QStringLiteral("bob")));
    m_carol = oneToOne(contact(QStringLiteral("carol")));
    m_dan = oneToOne(contact(QStringLiteral("dan")));
    // The times are set before the model attaches, so the sorted snapshot gives bob row 0, carol
    // row 1 and dan row 2. Many tests below rely on these row numbers.
    m_bob->lastTimestamp = 300;
    m_carol->lastTimestamp = 200;
    m_dan->lastTimestamp = 100;
    w.model.setConvoList(getConvoList());
    QCOMPARE(w.titles(), (QStringList { "bob", "carol", "dan" }));
}

void tst_ConvoModel::roleNames()
{
    // The numbers are written out instead of using the enumerators, so that renumbering a role
    // makes this fail. They start at 257, which is Qt::UserRole + 1.
    const QHash<int, QByteArray> expected {
        { 257, "convoName" },
        { 258, "convoCreator" },
        { 259, "convoPurpose" },
        { 260, "convoUsers" },
        { 261, "unread" },
        { 262, "isRoom" },
        { 263, "vgroupID" },
        { 264, "timestamp" },
        { 265, "icon" },
        { 266, "isMaster" },
        { 267, "convoMasters" },
        { 268, "membersValid" },
        { 269, "convoTTL" },
        { 270, "isStateSynced" },
        { 271, "keyVerState" },
        { 272, "convoBOR" },
    };
    Watched w(false);
    QCOMPARE(w.model.roleNames(), expected);

    // 273 is served but not named; rows outside the list and unknown roles give nothing.
    auto *convo = oneToOne(contact(QStringLiteral("bob")));
    convo->lastTimestamp = 5;
    w.model.setConvoList(getConvoList());
    QCOMPARE(w.model.data(w.model.index(0), 273).toString(), QStringLiteral("11bob"));
    QCOMPARE(w.model.data(w.model.index(0), 264).toLongLong(), qint64(5));
    QCOMPARE(w.model.data(w.model.index(0), 265).toString(),
        QStringLiteral("qrc:///images/generic_avatar_positive.svg"));
    QCOMPARE(w.model.data(w.model.index(0), 271).toInt(), 4); // no key verification required
    // The roles served run from 257 to 273, so 274 and 256 are the nearest values on either side.
    // The list has one row, which makes 1 and -1 the nearest rows outside it.
    QVERIFY(!w.model.data(w.model.index(0), 274).isValid());
    QVERIFY(!w.model.data(w.model.index(0), 256).isValid());
    QVERIFY(!w.model.data(w.model.index(1), 257).isValid());
    QVERIFY(!w.model.data(w.model.index(-1), 257).isValid());
    // One-to-one rows have no moderators and no member list of their own.
    QVERIFY(!w.model.data(w.model.index(0), 267).isValid());
    QVERIFY(!w.model.data(w.model.index(0), 268).isValid());
}

void tst_ConvoModel::attachInsertsSortedRowsInOneInsertion()
{
    TovraUser *bob = contact(QStringLiteral("bob"));
    TovraUser *carol = contact(QStringLiteral("carol"));
    TovraConvo *first = oneToOne(bob);
    TovraConvo *second = oneToOne(carol);
    TovraConvo *group
        = groupOrRoom(QStringLiteral("G-attach"), TovraConvo::Group, QString(), { bob, carol });
    TovraConvo *room
        = groupOrRoom(QStringLiteral("R-attach"), TovraConvo::Room, QStringLiteral("Lobby"), {});
    // A group or room with an empty control log gets no row, so both are synchronized before the
    // models attach.
    QVERIFY(synchronize(group));
    QVERIFY(synchronize(room));
    // The sorting keys become 100 for bob, 300 for carol and 200 for the group, hence the order
    // carol, group, bob. By lastTimestamp alone carol, with 50, would come last.
    first->lastTimestamp = 100;
    second->lastSortingTimestamp = 300; // wins over its lastTimestamp
    second->lastTimestamp = 50;
    group->lastTimestamp = 200;
    // Cleared after the conversations are built, so that the value checked below is the one left
    // by attaching.
    TovraConvo::convoBackupNeeded = false;

    Watched others(false);
    Watched rooms(true);
    QSignalSpy inserted(&others.model, &QAbstractItemModel::rowsInserted);
    QSignalSpy moved(&others.model, &QAbstractItemModel::rowsMoved);
    QSignalSpy added(&others.model, &ConvoModel::itemAdded);
    QSignalSpy count(&others.model, &ConvoModel::countChanged);
    others.model.setConvoList(getConvoList());

    // Attaching sorts first and inserts afterwards: one insertion covers rows 0 to 2 and no row
    // moves. itemAdded still comes once for each of the three rows, while countChanged comes once
    // for the whole batch.
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 0);
    QCOMPARE(inserted.at(0).at(2).toInt(), 2);
    QCOMPARE(moved.count(), 0);
    QCOMPARE(added.count(), 3);
    QCOMPARE(count.count(), 1);
    // The group was built with bob and carol; alice, the signed-in user, is part of its title
    // without having been passed.
    QCOMPARE(others.titles(), (QStringList { "carol", "alice, bob, carol", "bob" }));
    QCOMPARE(others.model.data(others.model.index(0), ConvoModel::TimestampRole).toLongLong(),
        qint64(300));
    QVERIFY(TovraConvo::convoBackupNeeded);

    // Attaching the first model has set the flag, so it is cleared again to judge the rooms model
    // by itself.
    TovraConvo::convoBackupNeeded = false;
    rooms.model.setConvoList(getConvoList());
    // Both models are given the same list of four conversations. This one keeps the single room,
    // the other one the remaining three.
    QCOMPARE(rooms.titles(), QStringList { "Lobby" });
    QCOMPARE(rooms.model.data(rooms.model.index(0), ConvoModel::IsRoomRole).toBool(), true);
    QCOMPARE(rooms.model.data(rooms.model.index(0), ConvoModel::IconRole).toString(),
        QStringLiteral("qrc:///images/generic_room_positive.svg"));
    QVERIFY(!TovraConvo::convoBackupNeeded); // rooms ask for no conversation backup
    // Each row's message model follows its conversation's messages.
    QCOMPARE(others.model.messageModels().size(), 3);
}

void tst_ConvoModel::admission_data()
{
    // Each case is checked against both models at once, so a conversation that turns up in the
    // wrong one fails just like one that is missing.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("synced");
    QTest::addColumn<QString>("roomTitle");
    QTest::addColumn<QString>("inOthers"); // the title shown, empty: no row
    QTest::addColumn<QString>("inRooms");
    QTest::newRow("one-to-one") << "one-to-one" << false << ""
                                << "bob"
                                << "";
    // Without a name for the peer there is no row at all, unlike the room with an empty title
    // below, which is listed under a placeholder.
    QTest::newRow("one-to-one, peer without a name") << "nameless one-to-one" << false << ""
                                                     << ""
                                                     << "";
    QTest::newRow("group, empty control log") << "group" << false << ""
                                              << ""
                                              << "";
    QTest::newRow("group, synchronized") << "group" << true << ""
                                         << "alice, bob, carol"
                                         << "";
    QTest::newRow("room, empty control log") << "room" << false << "Lobby"
                                             << ""
                                             << "";
    QTest::newRow("room, synchronized") << "room" << true << "Lobby"
                                        << ""
                                        << "Lobby";
    QTest::newRow("room, title not decoded yet") << "room" << true << ""
                                                 << ""
                                                 << "<restoring room>";
}

void tst_ConvoModel::admission()
{
    QFETCH(QString, kind);
    QFETCH(bool, synced);
    QFETCH(QString, roomTitle);
    QFETCH(QString, inOthers);
    QFETCH(QString, inRooms);
    Watched others(false);
    Watched rooms(true);
    // Both models attach while the list is still empty, so a row can reach them through the queued
    // announcements alone and not through the snapshot taken on attaching.
    others.model.setConvoList(getConvoList());
    rooms.model.setConvoList(getConvoList());
    QCOMPARE(others.model.count() + rooms.model.count(), 0);

    TovraUser *bob = contact(QStringLiteral("bob"));
    TovraUser *carol = contact(QStringLiteral("carol"));
    TovraUser *unnamed = nameless(QStringLiteral("ghost"));
    // The lambda uses locals by reference and the queue is drained right after it, so the work has
    // to be finished by the time onWorker() returns.
    onWorker([&] {
        TovraConvo *convo = nullptr;
        if (kind == QLatin1String("one-to-one"))
            convo = oneToOne(bob);
        else if (kind == QLatin1String("nameless one-to-one"))
            convo = oneToOne(unnamed);
        else if (kind == QLatin1String("group"))
            convo = groupOrRoom(
                QStringLiteral("G-adm"), TovraConvo::Group, QString(), { bob, carol });
        else
            convo = groupOrRoom(QStringLiteral("R-adm"), TovraConvo::Room, roomTitle, { bob });
        if (synced)
            synchronize(convo);
    });
    deliverQueued();
    // An empty expectation stands for a model without rows, not for a row with an empty title.
    QCOMPARE(others.titles(), inOthers.isEmpty() ? QStringList() : QStringList { inOthers });
    QCOMPARE(rooms.titles(), inRooms.isEmpty() ? QStringList() : QStringList { inRooms });
}

void tst_ConvoModel::groupShownOnceSynchronized()
{
    Watched w(false);
    threeOneToOnes(w);
    TovraConvo *group = groupOrRoom(QStringLiteral("G-late"), TovraConvo::Group, QString(),
        { contact(QStringLiteral("erin")) });
    deliverQueued();
    // The new group has an empty control log, so its announcement leaves the three rows as they
    // were.
    QCOMPARE(w.model.count(), 3);

    QSignalSpy inserted(&w.model, &QAbstractItemModel::rowsInserted);
    QSignalSpy moved(&w.model, &QAbstractItemModel::rowsMoved);
    // The record is emptied here so that the first notification looked at below belongs to the
    // synchronization.
    w.host.clearRecord();
    onWorker([&] { QVERIFY(synchronize(group)); });
    deliverQueued();
    QCOMPARE(w.titles(), (QStringList { "alice, erin", "bob", "carol", "dan" }));
    // Rows 0 to 2 are taken, so the group is appended as row 3 and then moved to row 0. In
    // rowsMoved, argument 1 is the source row and argument 4 the destination.
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 3); // appended, then moved to the top
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.at(0).at(1).toInt(), 3);
    QCOMPARE(moved.at(0).at(4).toInt(), 0);
    // A changed conversation first refreshes the unread indication.
    QVERIFY(!w.host.notifications.isEmpty());
    QCOMPARE(w.host.notifications.first().first, false);
    QVERIFY(!w.host.notifications.first().second);
}

void tst_ConvoModel::groupTitleOrdersByUserName()
{
    TovraUser *dan = contact(QStringLiteral("dan"));
    TovraUser *bob = contact(QStringLiteral("bob"));
    // The custom name tells the two orders apart: sorted by user name, bob stands between alice
    // and dan and is shown there as Zed; sorted by display name, Zed would come last.
    bob->userCustomName = QStringLiteral("Zed");
    TovraConvo *group = groupOrRoom(
        QStringLiteral("G-title"), TovraConvo::Group, QString(), { dan, bob, m_self });
    // Ordered by user name, shown by display name; the signed-in user appears once.
    QCOMPARE(ConvoItem::groupConvoTitle(group), QStringLiteral("alice, Zed, dan"));
    QCOMPARE(ConvoItem::oneToOneConvoTitle(oneToOne(bob)), QStringLiteral("Zed"));
    // A null conversation is accepted and gives an empty title.
    QCOMPARE(ConvoItem::groupConvoTitle(nullptr), QString());
}

void tst_ConvoModel::creatorLine_data()
{
    QTest::addColumn<QString>("creator"); // user name, empty: none
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no creator") << ""
                                << ""
                                << ""
                                << "Created on 2026-03-04 by <unknown>.";
    QTest::newRow("first and last name") << "bob"
                                         << "Bob"
                                         << "Jones"
                                         << "Created on 2026-03-04 by Bob Jones.";
    // The creator is shown as first name, a space and last name. With an empty last name the space
    // remains, which gives "Bob ." at the end of the sentence.
    QTest::newRow("first name only") << "bob"
                                     << "Bob"
                                     << ""
                                     << "Created on 2026-03-04 by Bob .";
    // Without a first name the line falls back to the user name bob, even though a last name is
    // set.
    QTest::newRow("no first name") << "bob"
                                   << ""
                                   << "Jones"
                                   << "Created on 2026-03-04 by bob.";
}

void tst_ConvoModel::creatorLine()
{
    QFETCH(QString, creator);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, expected);
    TovraConvo *room
        = groupOrRoom(QStringLiteral("R-creator"), TovraConvo::Room, QStringLiteral("Ops"), {});
    QVERIFY(synchronize(room));
    room->createdDate = QStringLiteral("2026-03-04");
    // An empty name leaves createdBy unset, which is the case that shows <unknown>.
    if (!creator.isEmpty()) {
        TovraUser *user = contact(creator);
        user->firstName = first;
        user->lastName = last;
        room->createdBy = user;
    }
    Watched w(true);
    // Attaches after date and creator are set, so the line is built from the snapshot and no
    // change has to be announced.
    w.model.setConvoList(getConvoList());
    QCOMPARE(w.model.data(w.model.index(0), ConvoModel::ConvoCreatorRole).toString(), expected);
}

void tst_ConvoModel::changesAnnounceTheirRowAndRoles_data()
{
    // The text names what the worker modifies; the second column lists the role numbers in
    // ascending order, since the test sorts what was announced before comparing.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QVector<int>>("roles"); // announced for carol's row 1; empty: nothing
    QTest::newRow("nothing") << "nothing" << QVector<int>();
    QTest::newRow("lifetime") << "lifetime" << QVector<int> { 269 };
    QTest::newRow("burn on read") << "bor" << QVector<int> { 272 };
    QTest::newRow("unread") << "unread" << QVector<int> { 261 };
    QTest::newRow("sorting time") << "sorting time" << QVector<int> { 264 };
    // A new display name alters two roles, the title 257 and the unnamed role 273.
    QTest::newRow("display name") << "custom name" << QVector<int> { 257, 273 };
    QTest::newRow("verification state ignored without required trust")
        << "verification" << QVector<int>();
    QTest::newRow("muted") << "muted" << QVector<int>();
    QTest::newRow("creation date") << "created" << QVector<int> { 258 };
    QTest::newRow("lifetime and burn on read") << "lifetime bor" << QVector<int> { 269, 272 };
}

void tst_ConvoModel::changesAnnounceTheirRowAndRoles()
{
    QFETCH(QString, change);
    QFETCH(QVector<int>, roles);
    Watched w(false);
    threeOneToOnes(w);
    // Whatever creating the conversations has queued is delivered before the spies start, so they
    // count the announcements of this one change.
    deliverQueued();
    QSignalSpy changed(&w.model, &QAbstractItemModel::dataChanged);
    QSignalSpy moved(&w.model, &QAbstractItemModel::rowsMoved);
    w.host.clearRecord();

    TovraConvo *carol = m_carol;
    onWorker([&] {
        // Matching with contains() lets the case "lifetime bor" set both fields. The single
        // emitChangedItem() after that must then give one dataChanged that carries 269 and 272
        // together.
        if (change.contains(QLatin1String("lifetime")))
            carol->destructTime = 7200;
        if (change.contains(QLatin1String("bor")))
            carol->bor = 30;
        if (change == QLatin1String("unread"))
            carol->addUnread();
        // 900 is higher than bob's 300 and would put carol first in a fresh sort. The row still
        // has to stay where it is and announce just its time.
        if (change == QLatin1String("sorting time"))
            carol->lastSortingTimestamp = 900;
        // The name belongs to the peer and not to the conversation, so the row has to look at its
        // user again when the conversation is announced as changed.
        if (change == QLatin1String("custom name"))
            carol->users().first()->userCustomName = QStringLiteral("Caro");
        if (change == QLatin1String("verification"))
            carol->guiVerificationState = 2;
        if (change == QLatin1String("muted"))
            carol->convoFlags = 1;
        if (change == QLatin1String("created"))
            carol->createdDate = QStringLiteral("2026-01-01");
        // The case "nothing" comes through here as well and must end without dataChanged, so the
        // model has to find out which values differ instead of announcing whatever it is told
        // about.
        getConvoList()->emitChangedItem(carol);
    });
    deliverQueued();

    QCOMPARE(moved.count(), 0); // a change alone never reorders the rows
    if (roles.isEmpty()) {
        QCOMPARE(changed.count(), 0);
    } else {
        QCOMPARE(changed.count(), 1);
        // Carol's row is 1. Both corners of the announced range must name it, so that neighbouring
        // rows are not refreshed along with it.
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1);
        QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 1);
        QCOMPARE(sorted(changed.at(0).at(2).value<QVector<int>>()), roles);
    }
    // Every change refreshes the unread indication and re-checks the verification prompt.
    QCOMPARE(w.host.actions(),
        (QStringList { "showMessageNotification", "checkConvoVerificationState" }));
}

void tst_ConvoModel::changeOfOpenConvoRefreshesController()
{
    Watched w(false);
    threeOneToOnes(w);
    // Makes carol's item the open one as far as the host is concerned. Compared with the test
    // before, this adds refreshCurrentConvo between the two other actions.
    w.host.current = w.model.findItem(m_carol->vGroupId());
    w.host.clearRecord();
    onWorker([&] { getConvoList()->emitChangedItem(m_carol); });
    deliverQueued();
    QCOMPARE(w.host.actions(),
        (QStringList {
            "showMessageNotification", "refreshCurrentConvo", "checkConvoVerificationState" }));
    // A room changing does not concern the one-to-one model beyond the unread indication.
    TovraConvo *room
        = groupOrRoom(QStringLiteral("R-open"), TovraConvo::Room, QStringLiteral("Ops"), {});
    // Creating the room queues signals of its own. They are delivered and wiped from the record,
    // so that what follows comes from the synchronization.
    deliverQueued();
    w.host.clearRecord();
    onWorker([&] { synchronize(room); });
    deliverQueued();
    // Neither refreshCurrentConvo nor checkConvoVerificationState may appear for a conversation
    // that this model does not list.
    QCOMPARE(w.host.actions(), QStringList { "showMessageNotification" });
    QCOMPARE(w.model.count(), 3);
}

void tst_ConvoModel::newConvoFromWorkerGoesToTop()
{
    Watched w(false);
    threeOneToOnes(w);
    QSignalSpy added(&w.model, &ConvoModel::itemAdded);
    TovraUser *erin = contact(QStringLiteral("erin"));
    // A time of 1 is older than the 100 to 300 of the other rows, so sorting by time would put
    // erin last.
    onWorker([&] { oneToOne(erin)->lastTimestamp = 1; });
    deliverQueued();
    // Newest activity first, whatever its time: a new row is put on top.
    QCOMPARE(w.titles(), (QStringList { "erin", "bob", "carol", "dan" }));
    QCOMPARE(added.count(), 1);
    QCOMPARE(added.at(0).at(0).value<ConvoItem *>(), w.model.itemAt(0));
    QVERIFY(TovraConvo::convoBackupNeeded);
}

void tst_ConvoModel::messageActivityMovesToTop()
{
    Watched w(false);
    threeOneToOnes(w);
    deliverQueued();
    QSignalSpy changed(&w.model, &QAbstractItemModel::dataChanged);
    QSignalSpy moved(&w.model, &QAbstractItemModel::rowsMoved);
    QList<TovraMessage *> activity;
    QList<TovraInbox *> inboxActivity;
    connect(
        &w.model, &ConvoModel::messageActivity, this, [&](TovraMessage *m) { activity.append(m); });
    connect(&w.model, &ConvoModel::inboxActivity, this,
        [&](TovraInbox *m) { inboxActivity.append(m); });
    w.host.clearRecord();

    TovraConvo *dan = m_dan;
    TovraUser *peer = dan->users().first();
    onWorker([&] {
        auto *message = new TovraInbox(TovraMessage::Downloaded, true, QStringLiteral("msg-1"),
            dan->vGroupID, 1000, 0, 1700000100, 0, QStringLiteral("app-hash"), peer->userIDHash, 0);
        // The message is tied to its conversation before updateFromMessage() gets to work with it
        // on the worker thread.
        message->convo = dan;
        message->destructTime = 0;
        message->bodyText = QStringLiteral("hello");
        dan->updateFromMessage(message);
    });
    // Spins the event loop until the activity reaches this thread; the signals still queued are
    // then delivered in one go.
    QTRY_COMPARE(activity.count(), 1);
    deliverQueued();
    QCOMPARE(inboxActivity.count(), 1);
    QCOMPARE(w.titles(), (QStringList { "dan", "bob", "carol" }));
    // Dan was row 2 and goes to row 0 in a single move, which pushes bob and carol down by one.
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.at(0).at(1).toInt(), 2);
    QCOMPARE(moved.at(0).at(4).toInt(), 0);
    // The moved row announces what changed of it (its time and unread count), nothing else.
    QVERIFY(!changed.isEmpty());
    // The spy keeps the row numbers as they were when the signal was sent. Row 0 therefore shows
    // that the change was announced after the move, since dan was row 2 before it.
    for (const QList<QVariant> &args : qAsConst(changed)) {
        QCOMPARE(args.at(0).toModelIndex().row(), 0);
        QCOMPARE(args.at(1).toModelIndex().row(), 0);
        // In Qt an empty role list means that all roles may have changed, so the roles have to be
        // spelled out for the announcement to be precise.
        QVERIFY(!args.at(2).value<QVector<int>>().isEmpty());
    }
    QVERIFY(w.host.actions().contains(QStringLiteral("refreshCurrentConvo")));
    QCOMPARE(w.model.data(w.model.index(0), ConvoModel::UnreadRole).toUInt(), 1u);
}

void tst_ConvoModel::deletingConvos_data()
{
    QTest::addColumn<bool>("open");
    // Carol is deleted in both cases. The flag decides whether she or bob is the open conversation
    // at that moment.
    QTest::newRow("the open conversation") << true;
    QTest::newRow("another conversation") << false;
}

void tst_ConvoModel::deletingConvos()
{
    QFETCH(bool, open);
    Watched w(false);
    threeOneToOnes(w);
    ConvoItem *bob = w.model.findItem(m_bob->vGroupId());
    ConvoItem *carol = w.model.findItem(m_carol->vGroupId());
    ConvoItem *opened = open ? carol : bob;
    w.host.current = opened;
    // Publishes the message model of the opened item, both as the context object convoMessages and
    // as the static current model. The test follows these two through the deletion.
    w.model.setCurrentItem(opened);
    QPointer<MessageModel> published = opened->messageModel();
    QCOMPARE(w.host.contextObject(QStringLiteral("convoMessages")), published.data());
    QCOMPARE(ConvoModel::currentMessageModel(), published.data());

    QSignalSpy removed(&w.model, &QAbstractItemModel::rowsRemoved);
    // Filled in inside the slot, because the order matters: the current conversation has to be
    // cleared before signalConvoDeleted goes out, and a look at the record afterwards could not
    // show that.
    QStringList actionsAtSignal;
    QList<QPair<TovraConvo *, bool>> deleted;
    connect(&w.model, &ConvoModel::signalConvoDeleted, this, [&](TovraConvo *c, bool active) {
        actionsAtSignal = w.host.actions();
        deleted.append({ c, active });
    });
    // Guarded pointers, because the item and its message model are destroyed during this test and
    // a plain pointer could not tell.
    QPointer<ConvoItem> gone = carol;
    QPointer<MessageModel> goneMessages = carol->messageModel();
    w.host.clearRecord();
    TovraConvo *convo = m_carol;
    onWorker([&] { convo->deleteFromDatabase(1, false); });
    deliverQueued();

    QCOMPARE(removed.count(), 1);
    // The removed row is 1, where carol stood between bob and dan.
    QCOMPARE(removed.at(0).at(1).toInt(), 1);
    QCOMPARE(w.titles(), (QStringList { "bob", "dan" }));
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(deleted.at(0).first, convo);
    QCOMPARE(deleted.at(0).second, open);
    QCOMPARE(actionsAtSignal, open ? QStringList { "clearCurrentConvo" } : QStringList());
    // Deleting the open conversation withdraws both published pointers, so nothing keeps using a
    // message model that is about to go. Deleting another one must leave bob's model published.
    if (open) {
        QVERIFY(!w.host.contextObject(QStringLiteral("convoMessages")));
        QVERIFY(!ConvoModel::currentMessageModel());
    } else {
        QCOMPARE(w.host.contextObject(QStringLiteral("convoMessages")), published.data());
        QCOMPARE(ConvoModel::currentMessageModel(), published.data());
    }
    QVERIFY(!w.model.findItem(convo->vGroupId()));
    // The row's item and message model go on the next turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_VERIFY(!gone && !goneMessages);
    // The list gave the deleted record up and nothing else frees it.
    convo->reap();
}

void tst_ConvoModel::lateChangeOfARemovedConvoAddsNoRow_data()
{
    // The removal is tried from both threads, as its signal reaches the model by different routes
    // but must have the same outcome.
    QTest::addColumn<bool>("removedOnWorker");
    QTest::newRow("removed on the worker") << true;
    QTest::newRow("removed on the GUI thread") << false;
}

void tst_ConvoModel::lateChangeOfARemovedConvoAddsNoRow()
{
    QFETCH(bool, removedOnWorker);
    Watched w(false);
    threeOneToOnes(w);
    TovraConvo *convo = m_carol;
    // The id is copied while the record is still listed and serves for the lookups after its
    // removal.
    const QString vGroupId = convo->vGroupId();
    // The removal is queued first; a worker that still held the record announces a change of it
    // afterwards: the list no longer holds it, so nothing is announced.
    if (removedOnWorker)
        onWorker([&] { QVERIFY(getConvoList()->removeItem(vGroupId) == convo); });
    else
        QVERIFY(getConvoList()->removeItem(vGroupId) == convo);
    // A signal spy records in the thread that emits, so the count is already final when onWorker()
    // returns and no delivery is needed before checking it.
    QSignalSpy announced(getConvoList(), &TovraNotifyList::changedItem);
    onWorker([&] { getConvoList()->emitChangedItem(convo); });
    QCOMPARE(announced.count(), 0);
    QSignalSpy inserted(&w.model, &QAbstractItemModel::rowsInserted);
    // Here the model itself learns of the removal; the list had dropped the record before.
    deliverQueued();

    QCOMPARE(w.titles(), (QStringList { "bob", "dan" }));
    QVERIFY(!w.model.findItem(vGroupId));
    QCOMPARE(inserted.count(), 0);
    // A change of a record still listed is not ignored.
    QSignalSpy changed(&w.model, &QAbstractItemModel::dataChanged);
    // With carol's row gone, dan has moved up from row 2 to row 1, which is the row the change
    // must name.
    onWorker([&] {
        m_dan->addUnread();
        getConvoList()->emitChangedItem(m_dan);
    });
    deliverQueued();
    QCOMPARE(w.titles(), (QStringList { "bob", "dan" }));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1);
    QVERIFY(w.model.data(w.model.index(1), ConvoModel::UnreadRole).toInt() > 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The list gave the record up and nothing else frees it.
    convo->reap();
}

void tst_ConvoModel::deletedWhileAChangeIsInFlightStaysDeleted()
{
    Watched w(false);
    threeOneToOnes(w);
    TovraConvo *convo = m_carol;
    const QString vGroupId = convo->vGroupId();
    // A received message is being folded into the conversation: the fold silences the record
    // and announces its change when it is done.
    onWorker([&] {
        // Puts the record by hand into the state it has in the middle of a fold: silenced, with a
        // notification pending. The time of 500 is newer than bob's 300, so the record would count
        // as the most recent one if it came back.
        convo->saveEnabled = false;
        convo->notifyEnabled = false;
        convo->lastTimestamp = 500;
        convo->pendingNotification = 2;
    });
    // Meanwhile the user deletes it.
    convo->deleteFromDatabase(1, false);
    // The list drops the record at once, before the pending notification is flushed. The flush
    // then deals with a record that is no longer listed, and that must not bring the row back.
    QVERIFY(!getConvoList()->findItem(vGroupId));
    onWorker([&] { TovraConvo::flushPendingNotification(convo); });
    deliverQueued();

    QCOMPARE(w.titles(), (QStringList { "bob", "dan" }));
    QVERIFY(!w.model.findItem(vGroupId));
    QCOMPARE(w.model.count(), 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The list gave the record up and nothing else frees it.
    convo->reap();
}

void tst_ConvoModel::detachIgnoresQueuedSignals()
{
    Watched w(false);
    threeOneToOnes(w);
    // Guarded, as the message model is expected to be destroyed after the detach; it is also the
    // one published just below.
    QPointer<MessageModel> messages = w.model.itemAt(0)->messageModel();
    w.model.setCurrentItem(w.model.itemAt(0));
    TovraUser *erin = contact(QStringLiteral("erin"));
    // Signals of the list are on their way when the model detaches.
    onWorker([&] {
        // Leaves an addition, a change and a deletion in the queue, so each kind of list signal is
        // on its way when the model detaches.
        oneToOne(erin);
        m_dan->addUnread();
        getConvoList()->emitChangedItem(m_dan);
        m_bob->deleteFromDatabase(1, false);
    });
    QSignalSpy removed(&w.model, &QAbstractItemModel::rowsRemoved);
    // Detaching takes effect without waiting for the event loop: the three rows go in one removal
    // and the published message model is withdrawn.
    w.model.detachConvoList();
    QCOMPARE(w.model.count(), 0);
    QCOMPARE(removed.count(), 1);
    QVERIFY(!w.host.contextObject(QStringLiteral("convoMessages")));
    QVERIFY(!ConvoModel::currentMessageModel());
    // The spies and the counter start after the detach, so anything they record comes from a
    // signal that should have been ignored.
    QSignalSpy anything(&w.model, &QAbstractItemModel::rowsInserted);
    int deleted = 0;
    connect(&w.model, &ConvoModel::signalConvoDeleted, this, [&] { ++deleted; });
    w.host.clearRecord();
    deliverQueued();
    // Covers a signal sent after the detach, in addition to those queued before it.
    onWorker([&] { getConvoList()->emitChangedItem(m_carol); });
    deliverQueued();
    QCOMPARE(w.model.count(), 0);
    QCOMPARE(anything.count(), 0);
    QCOMPARE(deleted, 0);
    QCOMPARE(w.host.actions(), QStringList());
    QVERIFY(w.model.messageModels().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_VERIFY(!messages);
    // The list gave the deleted record up and nothing else frees it.
    m_bob->reap();
}

void tst_ConvoModel::reattachAfterDetachSeesEachConvoOnce()
{
    Watched w(false);
    threeOneToOnes(w);
    TovraUser *erin = contact(QStringLiteral("erin"));
    // With a time of 400 erin is newer than bob's 300, so the snapshot of the second attach
    // already places her on top.
    onWorker([&] { oneToOne(erin)->lastTimestamp = 400; });
    // The additions queued for the first attachment arrive after the second one, which already
    // has erin from its snapshot.
    w.model.detachConvoList();
    w.model.setConvoList(getConvoList());
    // Checked before the queue is drained: the fourth row comes from the snapshot. The late
    // announcement of erin must then neither add a second row nor change the order.
    QCOMPARE(w.model.count(), 4);
    deliverQueued();
    QCOMPARE(w.titles(), (QStringList { "erin", "bob", "carol", "dan" }));
    QCOMPARE(w.model.state(), int(ConvoModel::Attached));
}

void tst_ConvoModel::lookups()
{
    Watched w(false);
    QCOMPARE(w.model.mostRecentItem(), static_cast<ConvoItem *>(nullptr));
    threeOneToOnes(w);
    // A row outside the list still gives two entries, both invalid, so a caller can read the title
    // and the id by position without checking the length.
    QCOMPARE(w.model.get(5).toList(), (QVariantList { QVariant(), QVariant() }));
    QCOMPARE(w.model.get(-1).toList(), (QVariantList { QVariant(), QVariant() }));
    QCOMPARE(w.model.get(1).toList(), (QVariantList { "carol", m_carol->vGroupId() }));
    QVERIFY(!w.model.findItem(QString()));
    QVERIFY(!w.model.findItem(QStringLiteral("no-such-id")));
    QCOMPARE(w.model.findItem(m_dan->vGroupId()), w.model.itemAt(2));

    QCOMPARE(w.model.mostRecentItem(), w.model.itemAt(0));
    // Equal times: the earlier row wins.
    m_dan->lastTimestamp = 300;
    onWorker([&] { getConvoList()->emitChangedItem(m_dan); });
    deliverQueued();
    QCOMPARE(w.model.mostRecentItem(), w.model.itemAt(0));
    // One more than bob's 300 is enough. Dan remains in row 2, as a change does not reorder the
    // rows, so the most recent item has to be found by comparing times and not by taking the first
    // row.
    m_dan->lastTimestamp = 301;
    onWorker([&] { getConvoList()->emitChangedItem(m_dan); });
    deliverQueued();
    QCOMPARE(w.model.mostRecentItem(), w.model.itemAt(2));

    QCOMPARE(w.model.totalUnread(), 0);
    // Bob adds 1 and dan 2, which makes 3. No signals are delivered in between, so the sum has to
    // come from the records and not from values the rows showed earlier.
    m_bob->addUnread();
    m_dan->addUnread();
    m_dan->addUnread();
    QCOMPARE(w.model.totalUnread(), 3);
}

void tst_ConvoModel::showMessagesPublishes()
{
    Watched w(false);
    QVERIFY(w.model.showMessages(QStringLiteral("anything"))); // empty model: nothing to publish
    QVERIFY(!w.host.contextObject(QStringLiteral("convoMessages")));
    threeOneToOnes(w);
    QVERIFY(w.model.showMessages(m_dan->vGroupId()));
    MessageModel *danMessages = w.model.itemAt(2)->messageModel();
    QCOMPARE(w.host.contextObject(QStringLiteral("convoMessages")), danMessages);
    QCOMPARE(ConvoModel::currentMessageModel(), danMessages);
    // An unknown id returns true as well and leaves dan's messages published, so the result does
    // not tell whether the conversation was found.
    QVERIFY(w.model.showMessages(QStringLiteral("no-such-id")));
    QCOMPARE(w.host.contextObject(QStringLiteral("convoMessages")), danMessages);

    // setCurrentItem announces the row it publishes.
    QSignalSpy changed(&w.model, &QAbstractItemModel::dataChanged);
    w.model.setCurrentItem(w.model.itemAt(1));
    QCOMPARE(
        w.host.contextObject(QStringLiteral("convoMessages")), w.model.itemAt(1)->messageModel());
    // Exactly one announcement, for the row that becomes current; dan's row, published until now,
    // is not announced.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1);
}

void tst_ConvoModel::markReadLocally_data()
{
    QTest::addColumn<bool>("autoUnlock");
    QTest::addColumn<int>("unread");
    QTest::addColumn<int>("unreadAfter");
    QTest::newRow("automatic unlock, unread") << true << 2 << 0;
    QTest::newRow("automatic unlock, nothing unread") << true << 0 << 0;
    // With automatic unlocking off, both unread messages stay unread.
    QTest::newRow("no automatic unlock") << false << 2 << 2;
}

void tst_ConvoModel::markReadLocally()
{
    QFETCH(bool, autoUnlock);
    QFETCH(int, unread);
    QFETCH(int, unreadAfter);
    Watched w(false);
    threeOneToOnes(w);
    for (int i = 0; i < unread; ++i)
        m_carol->addUnread();
    // Brings the row up to date with the unread count before the spy starts, so that an unread
    // announcement seen later comes from marking as read.
    onWorker([&] { getConvoList()->emitChangedItem(m_carol); });
    deliverQueued();
    w.host.autoUnlockMessages = autoUnlock;
    w.host.clearRecord();
    QSignalSpy changed(&w.model, &QAbstractItemModel::dataChanged);
    // A fixed clock makes the stored view time predictable: it must be exactly this number when
    // the messages are marked and stay 0 otherwise.
    m_fixture.clockNow = 1700000500;
    w.model.itemAt(1)->markReadLocally();
    deliverQueued();
    QCOMPARE(m_carol->getUnreadMessages(), unreadAfter);
    // True for the first case alone, where 2 unread become 0. With 0 to 0 and 2 to 2 nothing
    // happens, so neither a view time nor a notification is expected.
    const bool marked = unread != unreadAfter;
    QCOMPARE(m_carol->lastViewTimestamp, marked ? qint64(1700000500) : qint64(0));
    QCOMPARE(w.host.count(QStringLiteral("showMessageNotification")) > 0, marked);
    QCOMPARE(w.model.data(w.model.index(1), ConvoModel::UnreadRole).toInt(), unreadAfter);
    // The unread role may come in any of the recorded announcements and together with other roles,
    // so they are searched one by one and the results joined.
    bool announcedUnread = false;
    for (const QList<QVariant> &args : qAsConst(changed))
        announcedUnread |= args.at(2).value<QVector<int>>().contains(ConvoModel::UnreadRole);
    QCOMPARE(announcedUnread, marked);
}

void tst_ConvoModel::messageUnlock_data()
{
    QTest::addColumn<int>("unread");
    QTest::addColumn<bool>("marked");
    QTest::newRow("unread messages") << 2 << true;
    QTest::newRow("nothing unread") << 0 << false;
}

void tst_ConvoModel::messageUnlock()
{
    QFETCH(int, unread);
    QFETCH(bool, marked);
    Watched w(false);
    threeOneToOnes(w);
    for (int i = 0; i < unread; ++i)
        m_carol->addUnread();
    w.host.autoUnlockMessages = false; // not asked: unlocking is the user's own act
    w.host.clearRecord();
    m_fixture.clockNow = 1700000600;
    // The argument goes unchanged into lastReadTimestamp, while lastViewTimestamp takes the
    // fixture's clock. The two numbers differ, so mixing them up would show. With nothing unread
    // both stay 0.
    w.model.itemAt(1)->messageUnlock(1700000042000000);
    QCOMPARE(m_carol->lastReadTimestamp, marked ? qint64(1700000042000000) : qint64(0));
    QCOMPARE(m_carol->lastViewTimestamp, marked ? qint64(1700000600) : qint64(0));
    QCOMPARE(m_carol->getUnreadMessages(), unread); // the database service lowers it later
    // Refreshed exactly once, even though two messages were unread.
    QCOMPARE(w.host.count(QStringLiteral("showMessageNotification")), marked ? 1 : 0);
}

// Supplies the application object and runs the tests on its main thread, the one whose queue
// deliverQueued() empties.
QTEST_MAIN(tst_ConvoModel)
#include "tst_ConvoModel.moc"
