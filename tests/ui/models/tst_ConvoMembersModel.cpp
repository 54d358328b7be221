// The member models of a conversation, the editor's member model and the contact picker over the
// user directory, on a temporary encrypted store with the real users and conversations.

#include "ConvoTestSupport.h"
#include "ui/models/ConvoMembersEditHelperModel.h"
#include "ui/models/ConvoMembersModel.h"
#include "ui/models/DirectoryModelWithMembershipInfo.h"
#include "ui/models/TovraUserDirectoryModel.h"
#include "ui/models/UserItem.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace ConvoTest;
using Roles = UserListModel;

namespace {

// "name:participant:master" per row, in row order.
QStringList rowsOf(const QAbstractItemModel &model)
{
    // Works on any of the models here, since it reads through the roles alone. A moderating member
    // gives "carol:1:1"; a role the model does not answer counts as 0.
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex at = model.index(row, 0);
        out << QStringLiteral("%1:%2:%3")
                   .arg(at.data(Roles::UserNameRole).toString())
                   .arg(at.data(Roles::IsRoomParticipantRole).toBool() ? 1 : 0)
                   .arg(at.data(Roles::IsRoomMasterRole).toBool() ? 1 : 0);
    }
    return out;
}

// "row-row:role,role" per dataChanged.
QStringList announcements(const QSignalSpy &spy)
{
    // Both row numbers are printed even when they are equal, as in "3-3:266,267". An announcement
    // without roles ends at the colon, "0-0:", which in Qt stands for all roles.
    QStringList out;
    for (const QList<QVariant> &args : spy) {
        QStringList roles;
        for (int role : args.at(2).value<QVector<int>>())
            roles << QString::number(role);
        out << QStringLiteral("%1-%2:%3")
                   .arg(args.at(0).value<QModelIndex>().row())
                   .arg(args.at(1).value<QModelIndex>().row())
                   .arg(roles.join(QLatin1Char(',')));
    }
    return out;
}

// Splits a comma-joined id text and sorts it, so that the comparison does not depend on the order
// in which the model lists its ids. Skipping empty parts makes an empty text an empty list;
// otherwise it would be a list with one empty string and never equal "no ids".
QStringList sortedList(const QVariant &joined)
{
    QStringList list = joined.toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    list.sort();
    return list;
}

// The first argument of the latest emission. The check for an empty spy is needed because last()
// must not be called on an empty list.
QString lastArgument(const QSignalSpy &spy)
{
    return spy.isEmpty() ? QString() : spy.last().at(0).toString();
}

} // namespace

// init builds the same room for each test, with bob and carol as members and alice signed in, and
// the tests load it by id into a member model. The edit tests check rows, signals and the added
// and removed sets; the picker tests put a directory proxy beside an edit model and check that
// membership shows up in the directory's rows.
class tst_ConvoMembersModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { m_fixture.tearDown(); }
    void init();
    void cleanup();

    void loadsMembers_data();
    void loadsMembers();
    void allUsersRowIsALabel();
    void loadingAnotherConvoReplacesRows();

    void editSetsCancelOut_data();
    void editSetsCancelOut();
    void listsLeaveOutTheSignedInUser();
    void addingAPresentOrUnknownId();
    void removeAnnouncesAndDropsEveryRow();
    void toggleMaster();
    void resetAndLoadKeepOrEmptyTheSets();

    void pickerFollowsTheEditModel();
    void pickerAnnouncesOnlyTheChangedId();
    void pickerSwitchesEditModels();
    void pickerFollowsDirectoryChangesFromWorker();
    void pickerWithoutSource();

private:
    ModelTest::Fixture m_fixture;
    // These pointers are set anew in init and belong to the store opened there. cleanup closes
    // that store, so nothing may carry them from one test to the next.
    TovraUser *m_self = nullptr;
    TovraUser *m_bob = nullptr;
    TovraUser *m_carol = nullptr;
    TovraUser *m_dan = nullptr;
    TovraConvo *m_room = nullptr; // bob, carol; carol and the signed-in user moderate
};

void tst_ConvoMembersModel::initTestCase()
{
    QVERIFY(m_fixture.setUp());
}

void tst_ConvoMembersModel::init()
{
    QVERIFY(m_fixture.openDatabase());
    m_self = TovraUser::getSelfUser();
    m_bob = contact(QStringLiteral("bob"));
    m_carol = contact(QStringLiteral("carol"));
    m_dan = contact(QStringLiteral("dan"));
    QVERIFY(m_self && m_bob && m_carol && m_dan);
    // The id is 5 * 8 = 40 characters long. The other conversations made below have ids of the
    // same length: "lone-" eight times and "grp-" ten times.
    m_room = groupOrRoom(QStringLiteral("room-").repeated(8), TovraConvo::Room,
        QStringLiteral("Team"), { m_bob, m_carol });
    QVERIFY(m_room);
    // Moderators are set after the room exists. bob is left out on purpose of the expected rows:
    // he reads "bob:1:0", while carol and alice end in 1.
    QVERIFY(m_room->addRoomMaster(m_carol, false));
    QVERIFY(m_room->addRoomMaster(m_self, false));
    // The models are given an id and not a pointer, so the tests need the lookup by id to return
    // this very object.
    QCOMPARE(TovraConvo::findConvo(m_room->vGroupId()), m_room);
}

void tst_ConvoMembersModel::cleanup()
{
    // Queued calls go first, because handling them may post further deletions. Those are carried
    // out next, and the store is closed last, when nothing is left that could still use it.
    ModelThreads::deliver();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_fixture.closeDatabase();
}

void tst_ConvoMembersModel::loadsMembers_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("which"); // "room", "empty room", "unknown", "no id"
    QTest::addColumn<QStringList>("rows");

    // The room was made with bob and carol alone; the signed-in user is added as the last row. The
    // last digit is the moderator flag set in init.
    const QStringList members = { "bob:1:0", "carol:1:1", "alice:1:1" };
    QTest::newRow("participants") << 0 << "room" << members;
    // The mode goes to the model's constructor as a plain number. With 1 the extra row comes
    // before the members and is neither participant nor moderator.
    QTest::newRow("mention candidates are headed by all")
        << 1 << "room" << (QStringList { "all:0:0" } + members);
    // alice reads 0 as moderator here, because nobody is made a moderator of the empty room.
    QTest::newRow("no members: only the signed-in user, no all row")
        << 1 << "empty room" << QStringList { "alice:1:0" };
    QTest::newRow("unknown conversation") << 1 << "unknown" << QStringList();
    QTest::newRow("no conversation") << 0 << "no id" << QStringList();
}

void tst_ConvoMembersModel::loadsMembers()
{
    QFETCH(int, mode);
    QFETCH(QString, which);
    QFETCH(QStringList, rows);

    QString id = m_room->vGroupId();
    if (which == QLatin1String("empty room"))
        id = groupOrRoom(
            QStringLiteral("lone-").repeated(8), TovraConvo::Room, QStringLiteral("Alone"), {})
                 ->vGroupId();
    else if (which == QLatin1String("unknown"))
        id = QStringLiteral("nothing-here");
    else if (which == QLatin1String("no id"))
        id.clear();

    // The tester watches both loads, so removing the old rows and inserting the new ones has to
    // follow the model rules as well.
    ConvoMembersModel model(nullptr, mode);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Rows of an earlier conversation go first, whatever is loaded next.
    model.setConvo(m_room->vGroupId());
    QVERIFY(model.count() > 0);
    // Attached between the two loads, so it hears the second one alone. A count signal is expected
    // even when the same room is loaded again and the number of rows ends up unchanged.
    QSignalSpy counted(&model, &UserListModel::signalCountChanged);
    model.setConvo(id);
    QCOMPARE(rowsOf(model), rows);
    QCOMPARE(model.count(), rows.size());
    QVERIFY(!counted.isEmpty());
}

// The row looks like a user to a view but has no id behind it. Code that takes an id from a row
// therefore gets an empty text here and must not treat it as a member.
void tst_ConvoMembersModel::allUsersRowIsALabel()
{
    ConvoMembersModel model(nullptr, ConvoMembersModel::kMentionList);
    model.setConvo(m_room->vGroupId());
    const QModelIndex all = model.index(0, 0);
    QCOMPARE(all.data(Roles::UserNameRole).toString(), QStringLiteral("all"));
    QCOMPARE(all.data(Roles::DisplayNameRole).toString(), QStringLiteral("All Users"));
    // The sort key is the text "0", not a number.
    QCOMPARE(all.data(Roles::SortKeyRole).toString(), QStringLiteral("0"));
    QCOMPARE(all.data(Roles::HashKeyRole).toString(), QString());
    QVERIFY(!model.findUser(QStringLiteral("all")));
    // The members are the users themselves.
    QCOMPARE(model.findUser(QStringLiteral("carol")), m_carol);
    // The extra row takes row 0, so bob, the first member, is in row 1.
    QCOMPARE(model.index(1, 0).data(Roles::HashKeyRole).toString(), m_bob->userId());
}

void tst_ConvoMembersModel::loadingAnotherConvoReplacesRows()
{
    // A group with dan alone, so that no member but the signed-in user is in both conversations. A
    // row left over from the room would show up as bob or carol.
    TovraConvo *other = groupOrRoom(
        QStringLiteral("grp-").repeated(10), TovraConvo::Group, QStringLiteral("Pair"), { m_dan });
    QVERIFY(other);
    ConvoMembersModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setConvo(m_room->vGroupId());
    model.setConvo(other->vGroupId());
    // The moderator flag is per room: the signed-in user moderates only the first.
    QCOMPARE(rowsOf(model), (QStringList { "dan:1:0", "alice:1:0" }));
    // Emptying is possible without loading another conversation.
    model.removeAll();
    QCOMPARE(model.count(), 0);
}

void tst_ConvoMembersModel::editSetsCancelOut_data()
{
    // Each step: "+name" addMember (local), "-name" removeMember.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("added and removed again")
        << QStringList { "+dan", "-dan" } << QStringList() << QStringList()
        << QStringList { "bob:1:0", "carol:1:1", "alice:1:1" };
    // The sets end up empty, but the row does not return to its old place: bob was first and is
    // now last.
    QTest::newRow("member removed and added back")
        << QStringList { "-bob", "+bob" } << QStringList() << QStringList()
        << QStringList { "carol:1:1", "alice:1:1", "bob:1:0" };
    // The second "+dan" starts from empty sets again, since the first two steps have cancelled
    // out, and so dan counts as added once.
    QTest::newRow("added, removed, added")
        << QStringList { "+dan", "-dan", "+dan" } << QStringList { "dan" } << QStringList()
        << QStringList { "bob:1:0", "carol:1:1", "alice:1:1", "dan:1:0" };
    QTest::newRow("one of each") << QStringList { "+dan", "-carol" } << QStringList { "dan" }
                                 << QStringList { "carol" }
                                 << QStringList { "bob:1:0", "alice:1:1", "dan:1:0" };
    // The first step takes the row away and records bob. The second finds no row for him and must
    // neither record him twice nor undo the first.
    QTest::newRow("removing twice counts once")
        << QStringList { "-bob", "-bob" } << QStringList() << QStringList { "bob" }
        << QStringList { "carol:1:1", "alice:1:1" };
}

void tst_ConvoMembersModel::editSetsCancelOut()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, added);
    QFETCH(QStringList, removed);
    QFETCH(QStringList, rows);

    const QHash<QString, TovraUser *> users
        = { { "bob", m_bob }, { "carol", m_carol }, { "dan", m_dan } };
    // Turns names into ids and sorts them the way sortedList does. The order is that of the ids
    // and not of the names, so both sides have to be sorted after the translation.
    auto idsOf = [&users](const QStringList &names) {
        QStringList ids;
        for (const QString &name : names)
            ids << users.value(name)->userId();
        ids.sort();
        return ids;
    };

    ConvoMembersEditHelperModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setConvo(m_room->vGroupId());
    for (const QString &step : steps) {
        // mid(1) cuts off the sign: "+dan" gives the name "dan", which is looked up for the id.
        const QString id = users.value(step.mid(1))->userId();
        if (step.startsWith(QLatin1Char('+')))
            model.addMember(step.mid(1), id, false);
        else
            model.removeMember(id);
    }
    QCOMPARE(sortedList(model.getAddedUserHashs()), idsOf(added));
    // Sets and rows are checked separately because they can differ: cancelled steps leave the sets
    // empty while the row order has changed.
    QCOMPARE(sortedList(model.getRemovedUserHashs()), idsOf(removed));
    QCOMPARE(rowsOf(model), rows);
}

void tst_ConvoMembersModel::listsLeaveOutTheSignedInUser()
{
    ConvoMembersEditHelperModel model;
    model.setConvo(m_room->vGroupId());
    model.addMember(QStringLiteral("dan"), m_dan->userId(), false);
    // The signed-in user's own id in the sets is left out as well.
    model.removeMember(m_self->userId());
    model.addMember(QStringLiteral("alice"), m_self->userId(), false);
    // Three rows from the room and dan make four; alice is taken out and put back, which leaves
    // four. She is still a member and contains finds her, although the texts below leave her out.
    QCOMPARE(model.count(), 4);
    QVERIFY(model.contains(m_self->userId()));

    // Names are joined with a comma and a space, ids with a comma alone. Code that splits an id
    // text can therefore use the bare comma.
    QCOMPARE(model.getUserNames().toString(), QStringLiteral("bob, carol, dan"));
    QCOMPARE(model.getUserHashs().toString(),
        QStringList({ m_bob->userId(), m_carol->userId(), m_dan->userId() })
            .join(QLatin1Char(',')));
    // alice moderates the room too, yet carol is the one id listed.
    QCOMPARE(model.getMasterHashs().toString(), m_carol->userId());
    QCOMPARE(model.getAddedUserHashs().toString(), m_dan->userId());
    QCOMPARE(model.getRemovedUserHashs().toString(), QString());

    // Nothing left: empty texts, no separators.
    model.removeMember(m_bob->userId());
    model.removeMember(m_carol->userId());
    // dan was added in this session, so removing him takes him out of the added set and does not
    // put him into the removed one. That is why just bob and carol are expected as removed, while
    // alice's row remains.
    model.removeMember(m_dan->userId());
    QCOMPARE(model.getUserNames().toString(), QString());
    QCOMPARE(model.getUserHashs().toString(), QString());
    QCOMPARE(model.getMasterHashs().toString(), QString());
    QCOMPARE(model.getAddedUserHashs().toString(), QString());
    QCOMPARE(sortedList(model.getRemovedUserHashs()),
        sortedList(m_bob->userId() + QLatin1Char(',') + m_carol->userId()));
}

void tst_ConvoMembersModel::addingAPresentOrUnknownId()
{
    ConvoMembersEditHelperModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setConvo(m_room->vGroupId());
    // Attached after the load, so the counts below start at zero for the edits.
    QSignalSpy added(&model, &ConvoMembersEditHelperModel::memberAdded);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    // bob is already a member. Adding him again changes no row, sends no signal and does not count
    // as an addition.
    model.addMember(QStringLiteral("bob"), m_bob->userId(), false);
    QCOMPARE(added.size(), 0);
    QCOMPARE(inserted.size(), 0);
    QCOMPARE(model.getAddedUserHashs().toString(), QString());

    // An id without a known user: recorded and announced, but no row; the name is not used.
    model.addMember(QStringLiteral("dan"), QStringLiteral("unknown-id"), false);
    QCOMPARE(added.size(), 1);
    QCOMPARE(lastArgument(added), QStringLiteral("unknown-id"));
    QCOMPARE(inserted.size(), 0);
    QVERIFY(!model.contains(QStringLiteral("unknown-id")));
    QCOMPARE(model.getAddedUserHashs().toString(), QStringLiteral("unknown-id"));

    // The name is empty and the row still reads "dan", because the row is filled from the user
    // found by the id. The counts are totals: two additions announced so far, but one row
    // inserted.
    model.addMember(QString(), m_dan->userId(), false);
    QCOMPARE(added.size(), 2);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(rowsOf(model).last(), QStringLiteral("dan:1:0"));
    // contains compares exactly.
    QVERIFY(model.contains(m_dan->userId()));
    // The added x makes the text differ even for an id that upper-casing would leave as it is.
    QVERIFY(!model.contains(m_dan->userId().toUpper() + QLatin1Char('x')));
    QVERIFY(!model.contains(QString()));
}

void tst_ConvoMembersModel::removeAnnouncesAndDropsEveryRow()
{
    ConvoMembersEditHelperModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setConvo(m_room->vGroupId());
    // Two rows for one id (a server hit added twice while pending gives that, too).
    model.removeMember(m_bob->userId());
    model.addMember(QStringLiteral("bob"), m_bob->userId(), false);
    model.addMember(QStringLiteral("dan"), m_dan->userId(), false);
    // Three rows, less bob, plus bob and dan: four. bob now comes after alice, so carol is in row
    // 0, which the item taken below relies on.
    QCOMPARE(model.count(), 4);

    QSignalSpy removed(&model, &ConvoMembersEditHelperModel::memberRemoved);
    QSignalSpy rowsRemoved(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy counted(&model, &UserListModel::signalCountChanged);
    // Removing an id without a row is silent, so listeners hear of real removals alone.
    model.removeMember(QStringLiteral("not-a-member"));
    QCOMPARE(removed.size(), 0);
    QCOMPARE(rowsRemoved.size(), 0);

    // The QPointer turns null once the item is destroyed, which makes it possible to check that
    // the row's item is not leaked.
    QPointer<UserItem> item = model.itemAt(0);
    model.removeMember(m_carol->userId());
    QCOMPARE(removed.size(), 1);
    QCOMPARE(lastArgument(removed), m_carol->userId());
    QCOMPARE(rowsRemoved.size(), 1);
    QVERIFY(!counted.isEmpty());
    QCOMPARE(rowsOf(model), (QStringList { "alice:1:1", "bob:1:0", "dan:1:0" }));
    // No event loop runs here, so an item released through deleteLater would still exist without
    // this call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(item.isNull());
}

void tst_ConvoMembersModel::toggleMaster()
{
    ConvoMembersEditHelperModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setConvo(m_room->vGroupId());
    QSignalSpy toggled(&model, &ConvoMembersEditHelperModel::masterToggled);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // The item exists only once the conversation is loaded. Row 0 is bob, the user toggled below,
    // so the item's own signal can be compared with the model's.
    QSignalSpy itemChanged(model.itemAt(0), &UserItem::itemChanged);

    model.toggleMasterOfRoom(QStringLiteral("nobody"));
    QCOMPARE(toggled.size(), 0);
    QCOMPARE(changed.size(), 0);

    model.toggleMasterOfRoom(m_bob->userId());
    QCOMPARE(toggled.size(), 1);
    QCOMPARE(lastArgument(toggled), m_bob->userId());
    // One announcement for row 0 with no role list, so a view has to read the whole row again.
    QCOMPARE(announcements(changed), QStringList { "0-0:" });
    QCOMPARE(itemChanged.size(), 1);
    QCOMPARE(rowsOf(model).first(), QStringLiteral("bob:1:1"));
    QCOMPARE(
        model.getMasterHashs().toString(), m_bob->userId() + QLatin1Char(',') + m_carol->userId());
    // carol moderates from the start, so the same call takes the flag away from her; bob keeps
    // his.
    model.toggleMasterOfRoom(m_carol->userId());
    QCOMPARE(model.getMasterHashs().toString(), m_bob->userId());
    // Moderators are not members added or removed.
    QCOMPARE(model.getAddedUserHashs().toString(), QString());
    QCOMPARE(model.getRemovedUserHashs().toString(), QString());
}

void tst_ConvoMembersModel::resetAndLoadKeepOrEmptyTheSets()
{
    ConvoMembersEditHelperModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Attached before the first load, so the totals below read: first load 1, second load 2, reset
    // 3. Adding dan and removing bob in between raises nothing.
    QSignalSpy invalidated(&model, &ConvoMembersEditHelperModel::invalidated);
    model.setConvo(m_room->vGroupId());
    QCOMPARE(invalidated.size(), 1);
    model.addMember(QStringLiteral("dan"), m_dan->userId(), false);
    model.removeMember(m_bob->userId());

    // Loading again keeps what was edited, but the rows are the conversation's.
    model.setConvo(m_room->vGroupId());
    QCOMPARE(invalidated.size(), 2);
    QCOMPARE(model.getAddedUserHashs().toString(), m_dan->userId());
    QCOMPARE(model.getRemovedUserHashs().toString(), m_bob->userId());
    // After the second load sets and rows disagree: dan is recorded as added but has no row, and
    // bob is recorded as removed but has one. Starting over with another conversation therefore
    // takes a reset first.
    QCOMPARE(rowsOf(model), (QStringList { "bob:1:0", "carol:1:1", "alice:1:1" }));

    // Unlike a load, reset clears the two sets together with the rows.
    model.reset();
    QCOMPARE(invalidated.size(), 3);
    QCOMPARE(model.count(), 0);
    QCOMPARE(model.getAddedUserHashs().toString(), QString());
    QCOMPARE(model.getRemovedUserHashs().toString(), QString());
}

void tst_ConvoMembersModel::pickerFollowsTheEditModel()
{
    TovraUserDirectoryModel directory;
    directory.setUserList(tovraUserList());
    // A lower bound is enough, since the list is the global one and may hold other users.
    QVERIFY(directory.count() >= 4); // the signed-in user, bob, carol, dan
    ConvoMembersEditHelperModel members;
    DirectoryModelWithMembershipInfo picker(nullptr, &directory);
    QAbstractItemModelTester tester(
        &picker, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(picker.sourceModel(), &directory);

    // Looks the user up by id in the picker on each call, so it sees the current state. It gives
    // false for a user who is no member and also for one without a row.
    auto participantOf = [&picker](TovraUser *user) {
        for (int row = 0; row < picker.rowCount(); ++row) {
            const QModelIndex at = picker.index(row, 0);
            if (at.data(Roles::HashKeyRole).toString() == user->userId())
                return at.data(Roles::IsRoomParticipantRole).toBool();
        }
        return false;
    };
    // Other roles pass through.
    const QModelIndex first = picker.index(0, 0);
    // The proxy keeps the source's row numbers, so row 0 is the same user in both models.
    QCOMPARE(first.data(Roles::UserNameRole), directory.index(0, 0).data(Roles::UserNameRole));
    QCOMPARE(picker.roleNames(), directory.roleNames());

    QSignalSpy associated(&picker, &DirectoryModelWithMembershipInfo::associatedModelChanged);
    picker.setAssociatedModel(&members);
    // Setting the same model again must not be announced, hence one signal after two calls.
    picker.setAssociatedModel(&members);
    QCOMPARE(associated.size(), 1);
    QCOMPARE(picker.associatedModel(), &members);

    members.setConvo(m_room->vGroupId());
    QVERIFY(participantOf(m_bob) && participantOf(m_carol) && participantOf(m_self));
    QVERIFY(!participantOf(m_dan));
    members.addMember(QStringLiteral("dan"), m_dan->userId(), false);
    QVERIFY(participantOf(m_dan));
    members.removeMember(m_bob->userId());
    QVERIFY(!participantOf(m_bob));
    members.reset();
    // carol was never removed by hand. She stops being a participant because reset empties the
    // edit model that the picker asks.
    QVERIFY(!participantOf(m_carol));

    // The source model's own value again once no editor is attached.
    picker.setAssociatedModel(nullptr);
    QCOMPARE(associated.size(), 2);
    members.setConvo(m_room->vGroupId());
    QVERIFY(!participantOf(m_bob));
}

void tst_ConvoMembersModel::pickerAnnouncesOnlyTheChangedId()
{
    TovraUserDirectoryModel directory;
    directory.setUserList(tovraUserList());
    ConvoMembersEditHelperModel members;
    DirectoryModelWithMembershipInfo picker(nullptr, &directory);
    QAbstractItemModelTester tester(
        &picker, QAbstractItemModelTester::FailureReportingMode::QtTest);
    picker.setAssociatedModel(&members);
    members.setConvo(m_room->vGroupId());
    // The rows are taken from the directory and then expected from the picker, which works because
    // the proxy does not reorder them.
    const int danRow
        = directory.rowOf(qobject_cast<UserItem *>(directory.findItem(QStringLiteral("dan"))));
    const int bobRow
        = directory.rowOf(qobject_cast<UserItem *>(directory.findItem(QStringLiteral("bob"))));
    const int last = picker.rowCount() - 1;
    QVERIFY(danRow >= 0 && bobRow >= 0);

    // Attached after the room is loaded, so the announcements of that load are not counted.
    QSignalSpy changed(&picker, &QAbstractItemModel::dataChanged);
    members.addMember(QStringLiteral("dan"), m_dan->userId(), false);
    // arg() replaces both "%1" marks with the same number, so row 3 gives "3-3:266,267".
    QCOMPARE(announcements(changed), QStringList { QStringLiteral("%1-%1:266,267").arg(danRow) });
    changed.clear();
    // A moderator change is announced with the same two roles as a membership change, and again
    // for one row.
    members.toggleMasterOfRoom(m_bob->userId());
    QCOMPARE(announcements(changed), QStringList { QStringLiteral("%1-%1:266,267").arg(bobRow) });
    changed.clear();
    // An id without a directory row announces nothing.
    members.addMember(QString(), QStringLiteral("unknown-id"), false);
    QCOMPARE(changed.size(), 0);
    // A reset has no single id to report, so all rows are announced at once, from 0 to the last,
    // in one signal.
    members.reset();
    QCOMPARE(announcements(changed), QStringList { QStringLiteral("0-%1:266,267").arg(last) });
}

void tst_ConvoMembersModel::pickerSwitchesEditModels()
{
    TovraUserDirectoryModel directory;
    directory.setUserList(tovraUserList());
    // Held by a pointer so that the test can destroy it while the picker is still using it.
    auto old = std::make_unique<ConvoMembersEditHelperModel>();
    ConvoMembersEditHelperModel current;
    DirectoryModelWithMembershipInfo picker(nullptr, &directory);
    QAbstractItemModelTester tester(
        &picker, QAbstractItemModelTester::FailureReportingMode::QtTest);
    picker.setAssociatedModel(old.get());
    // The first attach happens before the spy exists; the one range expected below belongs to the
    // switch.
    QSignalSpy changed(&picker, &QAbstractItemModel::dataChanged);
    picker.setAssociatedModel(&current);
    // Switching re-reads every row.
    QCOMPARE(announcements(changed),
        QStringList { QStringLiteral("0-%1:266,267").arg(picker.rowCount() - 1) });
    changed.clear();
    // The former editor is still alive and still sends its signals. The picker must have
    // disconnected from it, or these two calls would be announced.
    old->setConvo(m_room->vGroupId());
    old->addMember(QStringLiteral("dan"), m_dan->userId(), false);
    QCOMPARE(changed.size(), 0);
    // The picker does not hold on to an editor that is gone.
    picker.setAssociatedModel(old.get());
    // This is the unique_ptr's reset, which destroys the model, and not the model's own reset()
    // that empties it. The picker then has no editor and answers with the directory's own value.
    old.reset();
    QVERIFY(!picker.associatedModel());
    QVERIFY(!picker.index(0, 0).data(Roles::IsRoomParticipantRole).toBool());
}

void tst_ConvoMembersModel::pickerFollowsDirectoryChangesFromWorker()
{
    TovraUserDirectoryModel directory;
    directory.setUserList(tovraUserList());
    ConvoMembersEditHelperModel members;
    DirectoryModelWithMembershipInfo picker(nullptr, &directory);
    QAbstractItemModelTester tester(
        &picker, QAbstractItemModelTester::FailureReportingMode::QtTest);
    picker.setAssociatedModel(&members);
    members.setConvo(m_room->vGroupId());
    // Taken after the directory is filled, so it serves both as the old row count and as the row
    // number of the next user: with 4 rows the new one is row 4.
    const int before = picker.rowCount();

    TovraUser *erin = nullptr;
    // The user is created on the other thread and handed back through the reference. Reading erin
    // right afterwards depends on onWorker returning after the function has run.
    onWorker([&erin] { erin = contact(QStringLiteral("erin")); });
    QVERIFY(erin);
    // The directory belongs to this thread, so the report from the worker has to be delivered here
    // before the new row can appear.
    ModelThreads::deliver();
    QTRY_COMPARE(picker.rowCount(), before + 1);
    const QModelIndex row = picker.index(before, 0);
    QCOMPARE(row.data(Roles::UserNameRole).toString(), QStringLiteral("erin"));
    QVERIFY(!row.data(Roles::IsRoomParticipantRole).toBool());

    QSignalSpy changed(&picker, &QAbstractItemModel::dataChanged);
    // Adding a member changes data but moves no rows, so the index taken above may still be used
    // for the next check. Once erin's row is removed further down it must not be.
    members.addMember(QStringLiteral("erin"), erin->userId(), false);
    QVERIFY(row.data(Roles::IsRoomParticipantRole).toBool());
    QCOMPARE(announcements(changed), QStringList { QStringLiteral("%1-%1:266,267").arg(before) });

    // The user leaves the directory: its row goes, the member stays.
    onWorker([erin] { erin->setHidden(true); });
    ModelThreads::deliver();
    QTRY_COMPARE(picker.rowCount(), before);
    // Membership is held by id in the edit model and does not depend on the directory having a row
    // for the user.
    QVERIFY(members.contains(erin->userId()));
}

void tst_ConvoMembersModel::pickerWithoutSource()
{
    DirectoryModelWithMembershipInfo picker;
    QAbstractItemModelTester tester(
        &picker, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(!picker.sourceModel());
    QCOMPARE(picker.rowCount(), 0);
    ConvoMembersEditHelperModel members;
    QSignalSpy changed(&picker, &QAbstractItemModel::dataChanged);
    picker.setAssociatedModel(&members);
    // Loading a conversation would make the picker announce all its rows. With no rows there is no
    // valid range, so it has to stay silent.
    members.setConvo(m_room->vGroupId());
    QCOMPARE(changed.size(), 0);
    // With no source to ask, the answer is an invalid value and not false, even though an editor
    // is attached.
    QVERIFY(!picker.data(QModelIndex(), Roles::IsRoomParticipantRole).isValid());
}

QTEST_MAIN(tst_ConvoMembersModel)
#include "tst_ConvoMembersModel.moc"
