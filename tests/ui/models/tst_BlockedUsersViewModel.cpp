// The blocked-users drawer's proxy over the sorted directory: pending choices shown as isBlocked,
// one row announced per toggle, and the unblocking of the chosen users (never the signed-in one)
// against a temporary encrypted store, the real user records and the global user list.

#include "WorkerSupport.h"
#include "core/model/ModelTestSupport.h"
#include "core/model/TovraUser.h"
#include "core/store/TovraGlobalLists.h"
#include "ui/models/BlockedUsersViewModel.h"
#include "ui/models/SortedFilteredUserDirectoryModel.h"
#include "ui/models/TovraImageProvider.h"
#include "ui/models/TovraUserDirectoryModel.h"
#include "ui/models/UserListModel.h"

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

#include <memory>

using TovraCore::TovraUser;
using Roles = UserListModel;
using ModelThreads::onWorker;

namespace {

using Tester = QAbstractItemModelTester;

// The drawer's source chain: the directory, its blocked-users view, and the proxy over it.
struct Drawer
{
    // The proxies are chained before the directory gets its user list, so the rows arrive through
    // the models' own signals, with the tester watching. With the default BLOCKED the rows are the
    // blocked users; NOT_SET shows unblocked ones as well.
    explicit Drawer(int dirType = SortedFilteredUserDirectoryModel::BLOCKED)
    {
        sorted.setDynamicSortFilter(true);
        sorted.setSourceModel(&directory);
        sorted.setDirType(dirType);
        view.setSourceModel(&sorted);
        directory.setImageProvider(&pictures);
        directory.setUserList(tovraUserList());
        // The attach's own reports of the signed-in user.
        QCoreApplication::processEvents();
    }
    // The user list is global and outlives the drawer. A destructor's body runs before the members
    // are destroyed, so the directory lets go of the list while the whole chain is still alive.
    ~Drawer() { directory.detachUserList(); }

    // Gives the first row with that name, or -1 when there is none. An index made from -1 is
    // invalid and its flags read as false, so a caller must know that the row exists before a
    // false flag means anything.
    int rowOf(const QString &userName) const
    {
        for (int row = 0; row < view.rowCount(); ++row) {
            if (view.index(row, 0).data(Roles::UserNameRole).toString() == userName)
                return row;
        }
        return -1;
    }
    // "name:blocked" for every row, in the view's order.
    QStringList states() const
    {
        QStringList out;
        for (int row = 0; row < view.rowCount(); ++row) {
            const QModelIndex at = view.index(row, 0);
            out << at.data(Roles::UserNameRole).toString() + QLatin1Char(':')
                    + (at.data(Roles::IsBlockedRole).toBool() ? QLatin1Char('1')
                                                              : QLatin1Char('0'));
        }
        return out;
    }

    // Members are destroyed in reverse order: the tester first, then the view, then its sources.
    // The tester also needs the view to be constructed already, so it has to stay last.
    TovraImageProvider pictures;
    TovraUserDirectoryModel directory;
    SortedFilteredUserDirectoryModel sorted;
    BlockedUsersViewModel view;
    Tester tester { &view, Tester::FailureReportingMode::QtTest };
};

// "row:roles" per dataChanged.
QStringList announcements(const QSignalSpy &spy)
{
    // One changed row gives "1:272", a range of rows "0-2:272". An empty role list leaves nothing
    // after the colon, which in Qt means that all roles may have changed. Roles are printed as
    // numbers, so renumbering the role enum changes the texts expected below.
    QStringList out;
    for (const QList<QVariant> &args : spy) {
        // The recorded indexes are not persistent. Reading just their row numbers is fine even
        // after the model has changed; calling data() through them would not be.
        const auto top = args.at(0).value<QModelIndex>();
        const auto bottom = args.at(1).value<QModelIndex>();
        QStringList roles;
        for (int role : args.at(2).value<QVector<int>>())
            roles << QString::number(role);
        QString text = QString::number(top.row());
        if (bottom.row() != top.row())
            text += QLatin1Char('-') + QString::number(bottom.row());
        out << text + QLatin1Char(':') + roles.join(QLatin1Char(','));
    }
    return out;
}

} // namespace

// QtTest calls init and cleanup around each test, so every test starts with a newly opened store.
// A test makes its users first and then a local Drawer, which is destroyed at the end of the test
// and so before cleanup closes the store.
class tst_BlockedUsersViewModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void everyRowReadsBlockedUntilToggled();
    void toggleAnnouncesOnlyThatRow();
    void choicesFollowTheUserNotTheRow();
    void unblockAppliesTheChoices();
    void ownIdIsNeverUnblocked();
    void unblockWithoutChoicesOnlyResets();
    void resetDropsTheChoices();
    void emptyOrMissingSource();

private:
    TovraUser *user(const QString &name, bool blocked);
    ModelTest::Fixture m_fixture;
};

// When this check fails, QtTest runs none of the tests.
void tst_BlockedUsersViewModel::initTestCase()
{
    QVERIFY(m_fixture.setUp());
}

void tst_BlockedUsersViewModel::cleanupTestCase()
{
    m_fixture.tearDown();
}

void tst_BlockedUsersViewModel::init()
{
    QVERIFY(m_fixture.openDatabase());
}

void tst_BlockedUsersViewModel::cleanup()
{
    // Objects given to deleteLater during the test are destroyed here, while the store is still
    // open. Closing first would let their destructors run against a closed store.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_fixture.closeDatabase();
}

// Null means either that no user could be made or that the flag did not end up as asked, so one
// QVERIFY on the pointer covers both.
TovraUser *tst_BlockedUsersViewModel::user(const QString &name, bool blocked)
{
    TovraUser *u = TovraUser::createUserWithUsername(name, nullptr);
    if (!u)
        return nullptr;
    // In seconds, not milliseconds: 10 * 86400 = 864000, which puts the find ten days before the
    // run.
    u->timeFound = QDateTime::currentSecsSinceEpoch() - 10 * 86400;
    if (blocked)
        u->setBlocked(true);
    return u->isBlocked == blocked ? u : nullptr;
}

void tst_BlockedUsersViewModel::everyRowReadsBlockedUntilToggled()
{
    TovraUser *anna = user(QStringLiteral("annabel"), true);
    TovraUser *carl = user(QStringLiteral("carlos"), false);
    QVERIFY(anna && carl);

    // The view of every user, blocked or not: the proxy shows the choice, not the stored flag.
    Drawer drawer(SortedFilteredUserDirectoryModel::NOT_SET);
    // Of these three just annabel was made blocked, yet all read 1, because no choice is pending
    // for any of them.
    QCOMPARE(drawer.states(), (QStringList { "alice:1", "annabel:1", "carlos:1" }));
    // The comparison above has shown that carlos has a row, so this is not -1 and the false flag
    // read next is really his.
    const int carlRow = drawer.rowOf(QStringLiteral("carlos"));
    QVERIFY(!drawer.sorted.index(carlRow, 0).data(Roles::IsBlockedRole).toBool());

    // Every other role is the source's.
    QCOMPARE(drawer.view.roleNames(), drawer.directory.roleNames());
    // The loop counts through the enum and so relies on the roles between the two ends having
    // consecutive values. IsBlockedRole is skipped because the proxy answers it itself.
    for (int role = Roles::FirstNameRole; role <= Roles::TimeLastActiveRole; ++role) {
        if (role == Roles::IsBlockedRole || role == Roles::ProfilePicRole)
            continue;
        QCOMPARE(
            drawer.view.index(carlRow, 0).data(role), drawer.sorted.index(carlRow, 0).data(role));
    }
    // The hash key is the user id, the same text that toggleBlockedUser takes.
    QCOMPARE(drawer.view.index(carlRow, 0).data(Roles::HashKeyRole).toString(), carl->userId());
}

void tst_BlockedUsersViewModel::toggleAnnouncesOnlyThatRow()
{
    TovraUser *anna = user(QStringLiteral("annabel"), true);
    TovraUser *bert = user(QStringLiteral("bertram"), true);
    TovraUser *carl = user(QStringLiteral("carlos"), true);
    QVERIFY(anna && bert && carl);
    Drawer drawer;
    QCOMPARE(drawer.states(), (QStringList { "annabel:1", "bertram:1", "carlos:1" }));
    // Attached after the drawer's constructor has processed the pending events, so what it records
    // comes from the toggles.
    QSignalSpy changed(&drawer.view, &QAbstractItemModel::dataChanged);

    drawer.view.toggleBlockedUser(bert->userId());
    QCOMPARE(announcements(changed), QStringList { "1:272" });
    QCOMPARE(drawer.states(), (QStringList { "annabel:1", "bertram:0", "carlos:1" }));
    QVERIFY(drawer.view.isPending(bert->userId()));

    // The same row again: no choice left, blocked again, announced again.
    drawer.view.toggleBlockedUser(bert->userId());
    QCOMPARE(announcements(changed), (QStringList { "1:272", "1:272" }));
    QCOMPARE(drawer.states(), (QStringList { "annabel:1", "bertram:1", "carlos:1" }));
    QCOMPARE(drawer.view.pendingCount(), 0);

    // A hash no row holds is remembered but changes no row.
    changed.clear();
    drawer.view.toggleBlockedUser(QStringLiteral("no-such-user"));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(drawer.view.pendingCount(), 1);
    QVERIFY(bert->isBlocked); // nothing is applied before the drawer's continue
}

// carlos starts in row 0 and moves to row 1 when annabel is inserted before him. A choice
// remembered by row number would then read "annabel:0", "carlos:1".
void tst_BlockedUsersViewModel::choicesFollowTheUserNotTheRow()
{
    TovraUser *anna = user(QStringLiteral("annabel"), false);
    TovraUser *carl = user(QStringLiteral("carlos"), true);
    QVERIFY(anna && carl);
    Drawer drawer;
    drawer.view.toggleBlockedUser(carl->userId());
    QCOMPARE(drawer.states(), QStringList { "carlos:0" });

    // Blocked elsewhere (a service thread): the new row comes first and reads blocked, the
    // choice stays with carlos.
    onWorker([anna] { anna->setBlocked(true); });
    // The change was made on another thread and reaches the directory through the event loop, so
    // the check has to wait instead of looking once.
    QTRY_COMPARE(drawer.view.rowCount(), 2);
    QCOMPARE(drawer.states(), (QStringList { "annabel:1", "carlos:0" }));
}

void tst_BlockedUsersViewModel::unblockAppliesTheChoices()
{
    TovraUser *anna = user(QStringLiteral("annabel"), true);
    TovraUser *bert = user(QStringLiteral("bertram"), true);
    TovraUser *carl = user(QStringLiteral("carlos"), true);
    QVERIFY(anna && bert && carl);
    Drawer drawer;
    drawer.view.toggleBlockedUser(anna->userId());
    drawer.view.toggleBlockedUser(carl->userId());
    // A choice without a matching user must not keep the other two from being applied.
    drawer.view.toggleBlockedUser(QStringLiteral("no-such-user"));
    QSignalSpy reset(&drawer.view, &QAbstractItemModel::modelReset);

    drawer.view.unblockPendingUsers();
    QCOMPARE(reset.count(), 1);
    QCOMPARE(drawer.view.pendingCount(), 0);
    QVERIFY(!anna->isBlocked && !carl->isBlocked);
    QVERIFY(bert->isBlocked);
    // A second object built from the id shows what was written to the store, not just what the
    // live object holds.
    const TovraUser stored(anna->id);
    QVERIFY(!stored.isBlocked);
    QVERIFY(TovraUser(bert->id).isBlocked);

    // The directory hears of it queued; the unblocked users leave the drawer.
    QTRY_COMPARE(drawer.view.rowCount(), 1);
    QCOMPARE(drawer.states(), QStringList { "bertram:1" });
}

void tst_BlockedUsersViewModel::ownIdIsNeverUnblocked()
{
    TovraUser *self = TovraUser::getSelfUser();
    QVERIFY(self);
    self->setBlocked(true);
    QVERIFY(self->isBlocked);
    TovraUser *anna = user(QStringLiteral("annabel"), true);
    QVERIFY(anna);
    Drawer drawer;
    QCOMPARE(drawer.states(), (QStringList { "alice:1", "annabel:1" }));

    // The proxy accepts a choice for the signed-in user and shows it like any other. The exception
    // is made in unblockPendingUsers, which drops the choice without applying it, so alice reads 1
    // again at the end.
    drawer.view.toggleBlockedUser(self->userId());
    drawer.view.toggleBlockedUser(anna->userId());
    QCOMPARE(drawer.states(), (QStringList { "alice:0", "annabel:0" }));
    drawer.view.unblockPendingUsers();
    QVERIFY(self->isBlocked);
    QVERIFY(!anna->isBlocked);
    QTRY_COMPARE(drawer.view.rowCount(), 1);
    QCOMPARE(drawer.states(), QStringList { "alice:1" });
}

void tst_BlockedUsersViewModel::unblockWithoutChoicesOnlyResets()
{
    TovraUser *anna = user(QStringLiteral("annabel"), true);
    QVERIFY(anna);
    Drawer drawer;
    // Read after the user has been made and the drawer attached, so whatever those steps add to
    // the counter is already in it.
    const int marks = m_fixture.backupMarks;
    QSignalSpy reset(&drawer.view, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&drawer.view, &QAbstractItemModel::dataChanged);
    QSignalSpy listChanged(tovraUserList(), &TovraNotifyList::changedItem);

    drawer.view.unblockPendingUsers();
    QCOMPARE(reset.count(), 1);
    // A queued report would arrive only now. Without this call the zero counts below would pass
    // even if a change were still on its way.
    QCoreApplication::processEvents();
    QCOMPARE(changed.count(), 0);
    QCOMPARE(listChanged.count(), 0);
    QCOMPARE(m_fixture.backupMarks, marks);
    QVERIFY(anna->isBlocked);
    QCOMPARE(drawer.states(), QStringList { "annabel:1" });
}

void tst_BlockedUsersViewModel::resetDropsTheChoices()
{
    TovraUser *anna = user(QStringLiteral("annabel"), true);
    QVERIFY(anna);
    Drawer drawer;
    drawer.view.toggleBlockedUser(anna->userId());
    QCOMPARE(drawer.states(), QStringList { "annabel:0" });
    QSignalSpy reset(&drawer.view, &QAbstractItemModel::modelReset);
    // Nothing is written to the user here: the row reads blocked again simply because the choice
    // is gone.
    drawer.view.reset();
    QCOMPARE(reset.count(), 1);
    QCOMPARE(drawer.view.pendingCount(), 0);
    QCOMPARE(drawer.states(), QStringList { "annabel:1" });

    // Closing the drawer after a reset unblocks nobody.
    drawer.view.unblockPendingUsers();
    QVERIFY(anna->isBlocked);
}

void tst_BlockedUsersViewModel::emptyOrMissingSource()
{
    // Nobody blocked: a toggle announces nothing.
    QVERIFY(user(QStringLiteral("annabel"), false));
    // annabel exists but is not blocked, so the directory has users while the drawer has no row.
    Drawer drawer;
    QCOMPARE(drawer.view.rowCount(), 0);
    QSignalSpy changed(&drawer.view, &QAbstractItemModel::dataChanged);
    drawer.view.toggleBlockedUser(QStringLiteral("someone"));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(drawer.view.pendingCount(), 1);

    // Without a source nothing is answered and the slots are harmless.
    BlockedUsersViewModel bare;
    QVERIFY(!bare.data(QModelIndex(), Roles::IsBlockedRole).isValid());
    QSignalSpy bareChanged(&bare, &QAbstractItemModel::dataChanged);
    bare.toggleBlockedUser(QStringLiteral("someone"));
    bare.unblockPendingUsers();
    bare.reset();
    QCOMPARE(bareChanged.count(), 0);

    // A source set later is answered through the proxy.
    QStandardItemModel plain;
    // appendRow hands the item over to the model, which deletes it.
    auto *row = new QStandardItem;
    row->setData(QStringLiteral("h1"), Roles::HashKeyRole);
    row->setData(false, Roles::IsBlockedRole);
    row->setData(QStringLiteral("x"), Roles::UserNameRole);
    plain.appendRow(row);
    bare.setSourceModel(&plain);
    Tester tester(&bare, Tester::FailureReportingMode::QtTest);
    // The item stores false and still reads true: the proxy looks at the pending choices, not at
    // the source's flag.
    QVERIFY(bare.index(0, 0).data(Roles::IsBlockedRole).toBool());
    bare.toggleBlockedUser(QStringLiteral("h1")); // the earlier "someone" stays pending too
    QVERIFY(!bare.index(0, 0).data(Roles::IsBlockedRole).toBool());
    // The spy has been attached since before there was a source, so this single entry also shows
    // that setting the source and the earlier calls announced no data change.
    QCOMPARE(announcements(bareChanged), QStringList { "0:272" });
}

// The test class carries Q_OBJECT and is defined in a .cpp, so the moc output has to be included
// after it.
QTEST_MAIN(tst_BlockedUsersViewModel)
#include "tst_BlockedUsersViewModel.moc"
