// People rows (UserItem), the user list model and the user directory against a temporary encrypted
// store, the real user records and the global user list changed from a worker thread.

#include "WorkerSupport.h"
#include "core/api/DirSearchEntry.h"
#include "core/model/ModelTestSupport.h"
#include "core/model/TovraUser.h"
#include "core/store/TovraGlobalLists.h"
#include "ui/models/TovraImageProvider.h"
#include "ui/models/TovraUserDirectoryModel.h"
#include "ui/models/UserItem.h"
#include "ui/models/UserListModel.h"

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QImage>
#include <QPointer>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <functional>
#include <memory>

using TovraCore::DirSearchEntry;
using TovraCore::TovraUser;
using Roles = UserListModel;

namespace {

// The plain list model with its protected row operations opened for the tests.
class OpenListModel : public UserListModel
{
public:
    using UserListModel::addItem;
    using UserListModel::removeItemAt;
};

using ModelThreads::onWorker;

// Runs the deletions that deleteLater() has queued. Test functions run outside a running event
// loop, where plain event processing can leave such deletions waiting, so they are asked for by
// event type. Call it before checking that a QPointer has gone null.
void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Builds a directory search hit as the search would hand it over. The id is "id-" plus the name,
// and without an alias the shown name is "Hit " plus the name, so hit(1, 0, "late", nullptr) has
// id "id-late" and alias "Hit late". The entry has no owner yet; the UserItem or directory that
// receives it has to release it. In these tests kind 0 stands for a database hit and kind 1 for a
// server hit.
DirSearchEntry *hit(int kind, int index, const QString &name, TovraUser *user,
    const QString &alias = QString(), bool inNetwork = false)
{
    return new DirSearchEntry(kind, index, name, QStringLiteral("id-") + name,
        alias.isEmpty() ? QStringLiteral("Hit ") + name : alias, inNetwork, user);
}

// Reads the names through data() in row order, so that a comparison checks the order of the rows
// as well as their content.
QStringList rowNames(const QAbstractItemModel &model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.index(row, 0).data(Roles::UserNameRole).toString();
    return out;
}

// "row:role,role" per dataChanged, to compare announcements as text.
QStringList announcements(const QSignalSpy &spy)
{
    QStringList out;
    for (const QList<QVariant> &args : spy) {
        // The arguments of dataChanged are the top left index, the bottom right index and the list
        // of roles, in that order.
        const auto top = args.at(0).value<QModelIndex>();
        const auto bottom = args.at(1).value<QModelIndex>();
        QStringList roles;
        // An empty role list leaves nothing after the colon, as in "2:". In Qt that means every
        // role may have changed, and attachFollowsListFromWorker compares against exactly this
        // form.
        for (int role : args.at(2).value<QVector<int>>())
            roles << QString::number(role);
        QString text = QString::number(top.row());
        // A range over several rows is written as "1-3:268". A test that expects "1:268" therefore
        // fails if more rows than the changed one are announced.
        if (bottom.row() != top.row())
            text += QStringLiteral("-") + QString::number(bottom.row());
        out << text + QStringLiteral(":") + roles.join(QLatin1Char(','));
    }
    return out;
}

// Whole seconds since the epoch, the unit in which the tests set timeFound and timeLastActive.
qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

} // namespace

// Each test starts on a freshly opened database and makes the users it needs. The exact row lists
// in the directory tests hold only because users of earlier tests are gone by then. Tests that use
// the directory attach it to the global user list and, apart from a few that simply let it go out
// of scope, detach it at the end.
class tst_UserListModel : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls initTestCase and cleanupTestCase once around the whole run, and init and
    // cleanup around each test function and each data row. These four names are reserved for that
    // purpose and are not run as tests.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void roleNamesAreTheUserRoles();
    void namesOfAUser_data();
    void namesOfAUser();
    void statesOfAUser_data();
    void statesOfAUser();
    void searchAndLabelRows_data();
    void searchAndLabelRows();
    void profilePicture();
    void pictureStoreHandOver();
    void lookUpsCompareNamesExactly();
    void rowOperations();
    void userWithoutNameIsDiscarded();
    void itemSlotsChangeTheUser();
    void attachWithoutListOnlyMarksSelf();
    void attachFollowsListFromWorker();
    void detachDropsQueuedChanges();
    void lateChangeOfARemovedUserAddsNoRow_data();
    void lateChangeOfARemovedUserAddsNoRow();
    void searchResultsMerge();
    void secondSearchClearsTheFirst();
    void searchRowBecomesKnownUser();
    void clearPreviousSearchAnnouncesMarks();
    void searchAfterDetachIsReleased();

private:
    // Returns nullptr if the user can't be created, so callers check the result before using it.
    TovraUser *user(const QString &name);
    // Set up once for the run, while its database is opened and closed around each test.
    ModelTest::Fixture m_fixture;
    // Shared by the whole run, so pictures put in by one test stay there for the next.
    // pictureStoreHandOver uses a store of its own for that reason and can count on it being
    // empty.
    std::unique_ptr<TovraImageProvider> m_pictures;
};

void tst_UserListModel::initTestCase()
{
    QVERIFY(m_fixture.setUp());
    m_pictures = std::make_unique<TovraImageProvider>();
}

void tst_UserListModel::cleanupTestCase()
{
    m_fixture.tearDown();
}

// A failed QVERIFY in init() makes Qt Test skip the test function itself, so no test runs without
// an open database.
void tst_UserListModel::init()
{
    QVERIFY(m_fixture.openDatabase());
}

// Pending deletions run while the database is still open, so that no row or user record left over
// from this test is destroyed after its store is gone.
void tst_UserListModel::cleanup()
{
    runDeferredDeletes();
    m_fixture.closeDatabase();
}

// Creates a user, who also enters the global user list that the directory tests attach to. The
// time found is moved ten days back (864000 seconds), well past the one day during which a user
// counts as new, so that isNew is false unless a test sets the time itself.
TovraUser *tst_UserListModel::user(const QString &name)
{
    TovraUser *u = TovraUser::createUserWithUsername(name, nullptr);
    if (u)
        u->timeFound = now() - 10 * 86400;
    return u;
}

// The names are what QML delegates bind to and the numbers are compared as plain integers
// elsewhere in these tests, for example 264 and 275 after a search. They start at 257, one above
// Qt::UserRole, so inserting a role in the middle shifts all the later ones and fails here.
void tst_UserListModel::roleNamesAreTheUserRoles()
{
    const QHash<int, QByteArray> expected = {
        { 257, "firstName" },
        { 258, "middleName" },
        { 259, "lastName" },
        { 260, "fullName" },
        { 261, "userName" },
        { 262, "displayName" },
        { 263, "hashKey" },
        { 264, "sortKey" },
        { 265, "section" },
        { 266, "isRoomParticipant" },
        { 267, "isRoomMaster" },
        { 268, "profilePic" },
        { 269, "verificationStatus" },
        { 270, "inNetwork" },
        { 271, "isFavorite" },
        { 272, "isBlocked" },
        { 273, "isRecent" },
        { 274, "isNew" },
        { 275, "isSearchResult" },
        { 276, "isServerContact" },
        { 277, "timeLastActive" },
    };
    UserListModel model;
    QCOMPARE(model.roleNames(), expected);
    // The cast reaches columnCount() through the base class, where it is public;
    // QAbstractListModel makes it private.
    QCOMPARE(static_cast<QAbstractItemModel &>(model).columnCount(), 1);
}

// The expected sort key is a group digit, the display name without spaces and the user name, all
// in upper case. "Anna M. Smith" with user name "user7" gives "1" + "ANNAM.SMITH" + "USER7". Group
// 1 holds names that start with A to Z and group 2 the others, which places them after the
// letters. The section is the first letter, or "Other" for group 2.
void tst_UserListModel::namesOfAUser_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("middle");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("custom");
    QTest::addColumn<QString>("fullName");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QString>("sortKey");
    QTest::addColumn<QString>("section");

    QTest::newRow("full name with middle initial") << "Anna"
                                                   << "Maria"
                                                   << "Smith"
                                                   << ""
                                                   << "Anna M. Smith"
                                                   << "Anna M. Smith"
                                                   << "1ANNAM.SMITHUSER7"
                                                   << "A";
    // The custom name decides the display name and the sort key, but the section still comes from
    // the full name: "Boss  Man" sorts under B while the section is "A". The display name loses
    // only the outer spaces, the sort key the inner ones too.
    QTest::newRow("custom name first, inner spaces all removed") << "anna"
                                                                 << ""
                                                                 << ""
                                                                 << " Boss  Man "
                                                                 << "anna"
                                                                 << "Boss  Man"
                                                                 << "1BOSSMANUSER7"
                                                                 << "A";
    // With no other name the user name serves as display name and also gives the section. It
    // appears once in the sort key, "1USER7", and is not appended a second time.
    QTest::newRow("user name only") << ""
                                    << ""
                                    << ""
                                    << ""
                                    << ""
                                    << "user7"
                                    << "1USER7"
                                    << "U";
    QTest::newRow("last name only") << ""
                                    << ""
                                    << "Zorn"
                                    << ""
                                    << "Zorn"
                                    << "Zorn"
                                    << "1ZORNUSER7"
                                    << "Z";
    // A leading digit puts the row in group 2, so the key begins "29NINE": the 2 is the group and
    // the 9 belongs to the name.
    QTest::newRow("digit first") << "9Nine"
                                 << ""
                                 << ""
                                 << ""
                                 << "9Nine"
                                 << "9Nine"
                                 << "29NINEUSER7"
                                 << "Other";
    // The accented capital is a letter, but not one from A to Z, so it falls in group 2 and
    // section "Other" just as a digit does.
    QTest::newRow("letter outside A-Z")
        << QString::fromUtf8("\xc3\x89mile") << ""
        << ""
        << "" << QString::fromUtf8("\xc3\x89mile") << QString::fromUtf8("\xc3\x89mile")
        << QString::fromUtf8("2\xc3\x89MILEUSER7") << "Other";
    // The tab and the non-breaking space stay in the sort key. Removing all white space instead of
    // the plain space would give "1ANNMALEE..." and change the order of such names.
    QTest::newRow("only the plain space is removed")
        << QString::fromUtf8("Ann\tMa\xc2\xa0Lee") << ""
        << ""
        << "" << QString::fromUtf8("Ann\tMa\xc2\xa0Lee") << QString::fromUtf8("Ann\tMa\xc2\xa0Lee")
        << QString::fromUtf8("1ANN\tMA\xc2\xa0LEEUSER7") << "A";
    // The test for A to Z has to see the upper-cased letter; checked as typed, "bea" would end up
    // in group 2 and section "Other".
    QTest::newRow("lower-case letters count after upper-casing") << "bea"
                                                                 << ""
                                                                 << ""
                                                                 << ""
                                                                 << "bea"
                                                                 << "bea"
                                                                 << "1BEAUSER7"
                                                                 << "B";
}

// Checks each name twice, through the item's own getters and through the model's roles, since QML
// reads the roles while C++ code uses the getters.
void tst_UserListModel::namesOfAUser()
{
    QFETCH(QString, first);
    QFETCH(QString, middle);
    QFETCH(QString, last);
    QFETCH(QString, custom);
    QFETCH(QString, fullName);
    QFETCH(QString, displayName);
    QFETCH(QString, sortKey);
    QFETCH(QString, section);

    TovraUser *u = user(QStringLiteral("user7"));
    QVERIFY(u);
    u->firstName = first;
    u->middleName = middle;
    u->lastName = last;
    u->userCustomName = custom;
    OpenListModel model;
    // The tester follows the model's signals and checks the rules of QAbstractItemModel on every
    // change. In QtTest mode a breach, such as a row count that doesn't fit the announced
    // insertion, is reported as a failure of this test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The row refers to the user record and doesn't own it; the model takes over the row when it
    // is added.
    auto *item = new UserItem(u);
    QVERIFY(model.addItem(item));
    const QModelIndex at = model.index(0, 0);
    QCOMPARE(item->userName(), QStringLiteral("user7"));
    QCOMPARE(item->fullName(), fullName);
    QCOMPARE(item->displayName(), displayName);
    // customName() returns the stored text with its spaces, here " Boss  Man ", whereas
    // displayName() above is trimmed.
    QCOMPARE(item->customName(), custom);
    QCOMPARE(item->sortKey(), sortKey);
    QCOMPARE(item->section(), section);
    QCOMPARE(at.data(Roles::FirstNameRole).toString(), first);
    QCOMPARE(at.data(Roles::MiddleNameRole).toString(), middle);
    QCOMPARE(at.data(Roles::LastNameRole).toString(), last);
    QCOMPARE(at.data(Roles::FullNameRole).toString(), fullName);
    QCOMPARE(at.data(Roles::DisplayNameRole).toString(), displayName);
    QCOMPARE(at.data(Roles::SortKeyRole).toString(), sortKey);
    QCOMPARE(at.data(Roles::SectionRole).toString(), section);
    QCOMPARE(at.data(Roles::HashKeyRole).toString(), u->userId());
    // The comparison of the hash key above would also hold if both sides were empty, so the id is
    // checked to have a value.
    QVERIFY(!u->userId().isEmpty());
    QVERIFY(item->isValid());
    QVERIFY(!item->isServerContact());
}

// The limits under test are one day (86400 seconds) for isNew and seven days (604800 seconds) for
// isRecent. The rows close to a limit stay 100 seconds away from it, so that a slow run can't push
// a value across between setting the time and reading it.
void tst_UserListModel::statesOfAUser_data()
{
    QTest::addColumn<int>("verified");
    QTest::addColumn<int>("network");
    QTest::addColumn<qint64>("foundAgo"); // -1: never
    QTest::addColumn<qint64>("activeAgo"); // -1: never
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("inNetwork");
    QTest::addColumn<bool>("isNew");
    QTest::addColumn<bool>("isRecent");

    QTest::newRow("failed, found just now")
        << -1 << 0 << qint64(60) << qint64(-1) << "failed" << false << true << false;
    QTest::newRow("unverified, found two days ago, active three days ago")
        << 0 << 1 << qint64(2 * 86400) << qint64(3 * 86400) << "unverified" << true << false
        << true;
    // Eight days is past the seven day limit, so the user isn't recent, and a user who was never
    // found isn't new.
    QTest::newRow("pending, active eight days ago")
        << 1 << 0 << qint64(-1) << qint64(8 * 86400) << "pending" << false << false << false;
    // Any network flag other than zero counts as being in the network, shown here with 5. Both
    // times lie 100 seconds inside their limits, so the user is new and recent.
    QTest::newRow("verified, network flag other than one")
        << 2 << 5 << qint64(86400 - 100) << qint64(604800 - 100) << "verified" << true << true
        << true;
    // The counterpart of the row above with both times 100 seconds past their limits. A
    // verification value outside -1 to 2 falls back to "unverified" and never reads as verified.
    QTest::newRow("unknown state reads unverified")
        << 7 << 0 << qint64(86400 + 100) << qint64(604800 + 100) << "unverified" << false << false
        << false;
}

void tst_UserListModel::statesOfAUser()
{
    QFETCH(int, verified);
    QFETCH(int, network);
    QFETCH(qint64, foundAgo);
    QFETCH(qint64, activeAgo);
    QFETCH(QString, status);
    QFETCH(bool, inNetwork);
    QFETCH(bool, isNew);
    QFETCH(bool, isRecent);

    TovraUser *u = user(QStringLiteral("stateuser"));
    QVERIFY(u);
    u->Verified = verified;
    u->networkFlag = network;
    // "Never" is stored as 0, which must count neither as new nor as recent.
    u->timeFound = foundAgo < 0 ? 0 : now() - foundAgo;
    u->timeLastActive = activeAgo < 0 ? 0 : now() - activeAgo;
    OpenListModel model;
    QVERIFY(model.addItem(new UserItem(u)));
    const QModelIndex at = model.index(0, 0);
    QCOMPARE(at.data(Roles::VerificationStatusRole).toString(), status);
    QCOMPARE(at.data(Roles::InNetworkRole).toBool(), inNetwork);
    QCOMPARE(at.data(Roles::IsNewRole).toBool(), isNew);
    QCOMPARE(at.data(Roles::IsRecentRole).toBool(), isRecent);
    QCOMPARE(at.data(Roles::TimeLastActiveRole).toLongLong(), u->timeLastActive);
    // toLongLong() would convert a narrower number without complaint, so the type is checked as
    // well: the time has to stay a 64-bit value on its way to QML.
    QCOMPARE(at.data(Roles::TimeLastActiveRole).type(), QVariant::LongLong);
    QCOMPARE(at.data(Roles::IsFavoriteRole).toBool(), false);
    QCOMPARE(at.data(Roles::IsSearchResultRole).toBool(), false);
    QCOMPARE(at.data(Roles::IsServerContactRole).toBool(), false);
}

// Covers rows that have no local user. A hit's sort key is "3" followed by its index in the
// results, so index 10 gives "310" and index 2 gives "32"; it keeps hits behind the named users of
// groups 1 and 2. A label row has the key "0" and comes before them all. The source column reads 0
// for no search, 1 for the database and 2 for the server.
void tst_UserListModel::searchAndLabelRows_data()
{
    QTest::addColumn<int>("kind"); // -1: a label row
    QTest::addColumn<int>("index");
    // This value is passed to the entry as its id, the argument that hit() fills with "id-" and
    // the name, and it is expected back as the hash key.
    QTest::addColumn<QString>("uname");
    QTest::addColumn<bool>("inNetwork");
    QTest::addColumn<QString>("sortKey");
    QTest::addColumn<QString>("hashKey");
    QTest::addColumn<bool>("isValid");
    QTest::addColumn<int>("source");
    QTest::addColumn<bool>("serverContact");
    QTest::addColumn<QString>("section");

    QTest::newRow("server hit") << 1 << 10 << "id-zoe" << true << "310"
                                << "id-zoe" << true << 2 << true << "Z";
    QTest::newRow("database hit") << 0 << 2 << "id-zoe" << false << "32"
                                  << "id-zoe" << true << 1 << true << "Z";
    // Only kind 0 is taken as a database hit; other kinds, here 3, give source 2.
    QTest::newRow("hit of another kind counts as server") << 3 << 0 << "id-zoe" << false << "30"
                                                          << "id-zoe" << true << 2 << true << "Z";
    // The id is a null string here, and the hash key must come back null too. The label row below
    // expects an empty string that is not null.
    QTest::newRow("hit without id is not valid")
        << 1 << 1 << QString() << false << "31" << QString() << false << 2 << true << "Z";
    QTest::newRow("label row") << -1 << -1 << QString() << false << "0"
                               << "" << true << 0 << false << "Z";
}

// One body checks both kinds of row: a negative kind builds a label from a name and a text, and
// the others build a hit without a user.
void tst_UserListModel::searchAndLabelRows()
{
    QFETCH(int, kind);
    QFETCH(int, index);
    QFETCH(QString, uname);
    QFETCH(bool, inNetwork);
    QFETCH(QString, sortKey);
    QFETCH(QString, hashKey);
    QFETCH(bool, isValid);
    QFETCH(int, source);
    QFETCH(bool, serverContact);
    QFETCH(QString, section);

    // Follows the entry without owning it, so that the end of the test can tell whether the item
    // released it. For a label row it stays null from the start.
    QPointer<DirSearchEntry> entry;
    UserItem *item = nullptr;
    if (kind < 0)
        item = new UserItem(QStringLiteral("zoe"), QStringLiteral("All Zoes"));
    else {
        entry = new DirSearchEntry(kind, index, QStringLiteral("zoe"), uname,
            QStringLiteral("All Zoes"), inNetwork, nullptr);
        item = new UserItem(entry.data());
    }
    OpenListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(model.addItem(item));
    const QModelIndex at = model.index(0, 0);
    QCOMPARE(at.data(Roles::SortKeyRole).toString(), sortKey);
    QCOMPARE(item->hashKey(), hashKey);
    // QCOMPARE treats a null and an empty QString as equal, so the difference between them needs
    // its own check.
    QCOMPARE(item->hashKey().isNull(), hashKey.isNull());
    QCOMPARE(item->isValid(), isValid);
    QCOMPARE(item->searchSource(), source);
    QCOMPARE(item->searchIndex(), index);
    QCOMPARE(item->isSearchResult(), kind >= 0);
    QCOMPARE(at.data(Roles::IsSearchResultRole).toBool(), kind >= 0);
    QCOMPARE(at.data(Roles::IsServerContactRole).toBool(), serverContact);
    QCOMPARE(at.data(Roles::InNetworkRole).toBool(), inNetwork);
    // The section comes from the name "zoe", not from the shown text; "All Zoes" would give "A".
    QCOMPARE(at.data(Roles::SectionRole).toString(), section);
    QCOMPARE(item->fullName(), QStringLiteral("All Zoes"));
    QCOMPARE(item->displayName(), QStringLiteral("All Zoes"));
    QCOMPARE(item->customName(), QStringLiteral("All Zoes"));
    QVERIFY(item->verificationStatus().isNull());
    QVERIFY(item->firstName().isEmpty());
    QCOMPARE(at.data(Roles::TimeLastActiveRole).toLongLong(), qint64(0));
    QVERIFY(at.data(Roles::ProfilePicRole).toString().isEmpty());
    QVERIFY(!item->isFavorite() && !item->isBlocked() && !item->isNew() && !item->isRecent());
    // The item owns its entry: the item goes, then the entry.
    model.removeAll();
    // Two passes, because the entry's deletion follows from the item's and may only be queued once
    // the item is gone.
    runDeferredDeletes();
    runDeferredDeletes();
    QVERIFY(entry.isNull());
}

void tst_UserListModel::profilePicture()
{
    TovraUser *withPicture = user(QStringLiteral("pictured"));
    TovraUser *without = user(QStringLiteral("plainface"));
    QVERIFY(withPicture && without);
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    withPicture->setUserImage(&picture);
    const QString id = withPicture->userId() + QStringLiteral("_profile");
    // The store outlives single tests, so this makes sure that the picture found further down was
    // put there by this test's row.
    QVERIFY(!m_pictures->hasImage(id));

    OpenListModel model;
    model.setImageProvider(m_pictures.get());
    auto *item = new UserItem(withPicture);
    // The id depends only on the user and is known before any store is set; the address also needs
    // the store.
    QCOMPARE(item->profileImageId(), id);
    QVERIFY(item->profilePic().isEmpty()); // no picture store yet
    QVERIFY(model.addItem(item));
    // addItem() hands the model's store on to the row.
    QCOMPARE(item->imageProvider(), m_pictures.get());
    QVERIFY(model.addItem(new UserItem(without)));
    QVERIFY(m_pictures->hasImage(id));
    // The store must hold the user's own picture and not merely some image under the right id.
    QCOMPARE(m_pictures->image(id).pixel(1, 1), picture.pixel(1, 1));

    const QString first = model.index(0, 0).data(Roles::ProfilePicRole).toString();
    QVERIFY(first.startsWith(QStringLiteral("image://imageserver/") + id + QLatin1Char('?')));
    // The same picture gives the same address; storing it again gives a new one.
    QCOMPARE(item->profilePic(), first);
    const QString suffix = first.mid(first.indexOf(QLatin1Char('?')) + 1);
    QVERIFY(!suffix.isEmpty());
    for (const QChar c : suffix)
        QVERIFY2(c.isDigit(), qPrintable(first));
    // Storing the identical picture is enough to change the address, so the digits can't be
    // derived from the picture's content alone.
    m_pictures->addImage(id, picture);
    const QString second = item->profilePic();
    QVERIFY(second != first);
    // The address up to and including the question mark has to stay the same; only the digits may
    // differ.
    QCOMPARE(second.left(first.indexOf(QLatin1Char('?')) + 1),
        first.left(first.indexOf(QLatin1Char('?')) + 1));

    QVERIFY(model.index(1, 0).data(Roles::ProfilePicRole).toString().isEmpty());
    // Without a picture there is no id, so nothing can be stored or asked for under a name such as
    // "..._profile" that has no image behind it.
    QVERIFY(UserItem(without).profileImageId().isEmpty());
}

// Covers rows that are in the model before it gets its image store, then a repeated hand-over of
// the same store, and finally its withdrawal.
void tst_UserListModel::pictureStoreHandOver()
{
    TovraUser *withPicture = user(QStringLiteral("early"));
    TovraUser *without = user(QStringLiteral("faceless"));
    QVERIFY(withPicture && without);
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    withPicture->setUserImage(&picture);
    const QString id = withPicture->userId() + QStringLiteral("_profile");

    // Rows made before the store exists: no address, and nothing stored anywhere.
    OpenListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(model.addItem(new UserItem(without)));
    auto *item = new UserItem(withPicture);
    QVERIFY(model.addItem(item));
    // A hit without a local user has no picture of its own, but it must still receive the store,
    // as checked further down.
    auto *hitRow = new UserItem(hit(1, 0, QStringLiteral("stranger"), nullptr));
    QVERIFY(model.addItem(hitRow));
    QVERIFY(model.index(1, 0).data(Roles::ProfilePicRole).toString().isEmpty());

    // Handed over: the held rows get the store, the picture goes in, the changed row is announced.
    TovraImageProvider store;
    // The spies are attached only now, so the insertions above aren't part of the counts.
    QSignalSpy dataChanged(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy itemChanged(item, &UserItem::itemChanged);
    model.setImageProvider(&store);
    QVERIFY(store.hasImage(id));
    QCOMPARE(store.image(id).pixel(0, 0), picture.pixel(0, 0));
    // Role 268 is profilePic. Row 0 has no picture and row 2 no user, so their address is empty
    // before and after, and only row 1 is announced.
    QCOMPARE(announcements(dataChanged), QStringList { "1:268" });
    QCOMPARE(itemChanged.count(), 1);
    QVERIFY(model.index(1, 0)
                .data(Roles::ProfilePicRole)
                .toString()
                .startsWith(QStringLiteral("image://imageserver/") + id + QLatin1Char('?')));
    // The hit row gets the store even though nothing is announced for it.
    QCOMPARE(hitRow->imageProvider(), &store);
    QVERIFY(model.index(0, 0).data(Roles::ProfilePicRole).toString().isEmpty());

    // The same store again changes nothing; another model's store is its own.
    model.setImageProvider(&store);
    QCOMPARE(dataChanged.count(), 1);
    OpenListModel other;
    // The same user in a second model: the picture is already in the first model's store, yet this
    // row has no address because its own model was given no store.
    QVERIFY(other.addItem(new UserItem(withPicture)));
    QVERIFY(other.index(0, 0).data(Roles::ProfilePicRole).toString().isEmpty());

    // Taken back before the store goes: the address empties and is announced.
    model.setImageProvider(nullptr);
    // The spy keeps collecting, so the second entry is the announcement of the withdrawal.
    QCOMPARE(announcements(dataChanged), (QStringList { "1:268", "1:268" }));
    QVERIFY(model.index(1, 0).data(Roles::ProfilePicRole).toString().isEmpty());
    // The store is declared after the model and is therefore destroyed before it. Clearing the
    // pointer in every row keeps the model from reaching for a store that no longer exists.
    QVERIFY(!item->imageProvider() && !hitRow->imageProvider());
}

// Look-ups go by the exact user name, case included, and must agree with the rows after a removal.
// The plain list accepts two rows for the same user, which makes it possible to check which of
// them answers.
void tst_UserListModel::lookUpsCompareNamesExactly()
{
    TovraUser *named = user(QStringLiteral("bobby"));
    TovraUser *custom = user(QStringLiteral("carla"));
    TovraUser *bare = user(QStringLiteral("dieter"));
    QVERIFY(named && custom && bare);
    named->firstName = QStringLiteral("Bob");
    named->lastName = QStringLiteral("Builder");
    custom->firstName = QStringLiteral("C");
    custom->userCustomName = QStringLiteral("Boss");
    OpenListModel model;
    QVERIFY(model.addItem(new UserItem(named)));
    QVERIFY(model.addItem(new UserItem(custom)));
    QVERIFY(model.addItem(new UserItem(bare)));
    QVERIFY(model.addItem(new UserItem(QStringLiteral("label"), QStringLiteral("All Users"))));
    // A second row of the same name: the first row answers.
    auto *second = new UserItem(named);
    QVERIFY(model.addItem(second));

    QObject *found = model.findItem(QStringLiteral("bobby"));
    QVERIFY(found);
    QCOMPARE(found, static_cast<QObject *>(model.itemAt(0)));
    // QML may take ownership of an object without a parent that an invokable method returns, and
    // delete it during garbage collection. The row belongs to the model, so it has to be marked as
    // owned by C++.
    QCOMPARE(QQmlEngine::objectOwnership(found), QQmlEngine::CppOwnership);
    // Neither a different case nor a mere beginning of the name may match.
    QVERIFY(!model.findItem(QStringLiteral("Bobby")));
    QVERIFY(!model.findItem(QStringLiteral("bobb")));
    QCOMPARE(model.findUser(QStringLiteral("carla")), custom);
    // The label row exists under this name but has no user behind it, so there is none to return.
    QVERIFY(!model.findUser(QStringLiteral("label")));
    QVERIFY(!model.findUser(QStringLiteral("CARLA")));

    QCOMPARE(
        model.getDisplayNameFromUserId(QStringLiteral("bobby")), QStringLiteral("Bob Builder"));
    QCOMPARE(model.getDisplayNameFromUserId(QStringLiteral("carla")), QStringLiteral("Boss"));
    // Without any other name the user name is returned. An unknown name and a label both give an
    // empty string, so callers can't tell these two apart by the result.
    QCOMPARE(model.getDisplayNameFromUserId(QStringLiteral("dieter")), QStringLiteral("dieter"));
    QCOMPARE(model.getDisplayNameFromUserId(QStringLiteral("label")), QString());
    QCOMPARE(model.getDisplayNameFromUserId(QStringLiteral("BOBBY")), QString());
    QCOMPARE(model.getFirstNameFromUserId(QStringLiteral("bobby")), QStringLiteral("Bob"));
    // The first name ignores the custom name: carla gives "C" here, although her display name is
    // "Boss".
    QCOMPARE(model.getFirstNameFromUserId(QStringLiteral("carla")), QStringLiteral("C"));
    QCOMPARE(model.getFirstNameFromUserId(QStringLiteral("dieter")), QStringLiteral("dieter"));
    QCOMPARE(model.getFirstNameFromUserId(QStringLiteral("label")), QString());

    // Removing the first row hands the look-up to the next row of that name.
    model.removeItemAt(0);
    QCOMPARE(model.findItem(QStringLiteral("bobby")), static_cast<QObject *>(second));
    // There were five rows and the second bobby was row 4; after row 0 is gone it must be found at
    // row 3.
    QCOMPARE(model.rowOf(second), 3);
}

// Checks the signals and the deletion of items for single and complete removal. Views and the
// count property in QML depend on each change being announced once.
void tst_UserListModel::rowOperations()
{
    OpenListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy countChanged(&model, &UserListModel::signalCountChanged);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsAboutToBeRemoved);
    model.removeAll();
    // Emptying an empty model must stay silent. Announcing a removal here would mean an invalid
    // range from row 0 to row -1.
    QCOMPARE(countChanged.count(), 0);
    QCOMPARE(removed.count(), 0);

    // Watches the items without owning them; they belong to the model once addItem() has accepted
    // them.
    QList<QPointer<UserItem>> items;
    for (const char *name : { "r0", "r1", "r2", "r3" }) {
        items << new UserItem(QString::fromLatin1(name), QString());
        QVERIFY(model.addItem(items.last()));
    }
    QCOMPARE(model.count(), 4);
    QCOMPARE(model.property("count").toInt(), 4);
    QCOMPARE(countChanged.count(), 4);
    // The role after the last one is 278. It has no value, nor does Qt::DisplayRole, because the
    // model serves only its own roles; an index outside the rows gives an invalid value too.
    QVERIFY(!model.data(model.index(0, 0), Roles::TimeLastActiveRole + 1).isValid());
    QVERIFY(!model.data(model.index(0, 0), Qt::DisplayRole).isValid());
    QVERIFY(!model.data(QModelIndex(), Roles::UserNameRole).isValid());
    QVERIFY(!model.data(model.index(4, 0), Roles::UserNameRole).isValid());

    // Row numbers just past either end, 4 and -1, are ignored instead of removing a neighbour or
    // crashing.
    model.removeItemAt(4);
    model.removeItemAt(-1);
    QCOMPARE(model.count(), 4);
    model.removeItemAt(1);
    QCOMPARE(rowNames(model), (QStringList { "r0", "r2", "r3" }));
    // Four insertions and one removal make five; the two refused removals must not count.
    QCOMPARE(countChanged.count(), 5);
    // The removed item is deleted later and not inside removeItemAt(), so code still running on
    // that item can finish first.
    runDeferredDeletes();
    QVERIFY(items.at(1).isNull());
    // "r3" moved up from row 3 to row 2 when "r1" was removed.
    QCOMPARE(model.rowOf(items.at(3)), 2);

    model.removeAll();
    QCOMPARE(removed.count(), 2); // one removal, then all rows at once
    // The arguments of rowsAboutToBeRemoved are the parent, the first row and the last row, so the
    // three remaining rows are announced as the single range 0 to 2.
    QCOMPARE(removed.last().at(1).toInt(), 0);
    QCOMPARE(removed.last().at(2).toInt(), 2);
    QCOMPARE(model.count(), 0);
    runDeferredDeletes();
    for (const QPointer<UserItem> &item : items)
        QVERIFY(item.isNull());
    // The look-up by name must be emptied together with the rows, or it would return an item that
    // has been deleted.
    QVERIFY(!model.findItem(QStringLiteral("r0")));
}

// A row needs a user name because look-ups go by it. addItem() refuses a row without one, returns
// false and still takes care of deleting it, so a caller must not use or delete the item after a
// refusal.
void tst_UserListModel::userWithoutNameIsDiscarded()
{
    // The user record stays with the test, which deletes it at the end; discarding the row must
    // leave it alone.
    auto *nameless = new TovraUser(-1);
    OpenListModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QPointer<UserItem> item = new UserItem(nameless);
    QVERIFY(!model.addItem(item));
    QCOMPARE(model.count(), 0);
    // A refused row must not be announced even for a moment, or views would create a delegate for
    // it.
    QCOMPARE(inserted.count(), 0);
    runDeferredDeletes();
    QVERIFY(item.isNull());

    // The directory leaves it out as well.
    tovraUserList()->addItem(QStringLiteral("nameless-hash"), nameless);
    TovraUserDirectoryModel directory;
    directory.setUserList(tovraUserList());
    QVERIFY(!rowNames(directory).contains(QString()));
    // The order matters: the directory lets go of its rows, the list drops the record, and only
    // then is the record deleted, so neither still points to it.
    directory.detachUserList();
    tovraUserList()->removeItem(QStringLiteral("nameless-hash"));
    delete nameless;
}

// The item's setters write to the user record, and the row is refreshed when the global list
// reports that change back to the directory. The report arrives through the event loop, so each
// step first checks the record at once and then waits for the row.
void tst_UserListModel::itemSlotsChangeTheUser()
{
    TovraUser *u = user(QStringLiteral("starry"));
    QVERIFY(u);
    QVERIFY(!u->userAlias.isEmpty());
    TovraUserDirectoryModel directory;
    QAbstractItemModelTester tester(
        &directory, QAbstractItemModelTester::FailureReportingMode::QtTest);
    directory.setUserList(tovraUserList());
    auto *item = qobject_cast<UserItem *>(directory.findItem(QStringLiteral("starry")));
    QVERIFY(item);
    const int row = directory.rowOf(item);
    QSignalSpy itemChanged(item, &UserItem::itemChanged);
    QSignalSpy dataChanged(&directory, &QAbstractItemModel::dataChanged);

    // Set by property name, the way QML does it. The item's isFavorite is the record's isStarred.
    QVERIFY(item->setProperty("isFavorite", true));
    QVERIFY(u->isStarred);
    // An itemChanged sent by the setter itself would come on top of the one caused by the list's
    // report and refresh the row twice.
    QCOMPARE(itemChanged.count(), 0); // the list's report refreshes the row
    QTRY_VERIFY(!dataChanged.isEmpty());
    QCOMPARE(dataChanged.last().at(0).value<QModelIndex>().row(), row);
    QVERIFY(directory.index(row, 0).data(Roles::IsFavoriteRole).toBool());
    QCOMPARE(itemChanged.count(), 1);

    dataChanged.clear();
    item->setIsBlocked(true);
    // Blocking a user also takes away the favorite mark that was set above, so both roles have to
    // be read again.
    QVERIFY(u->isBlocked && !u->isStarred);
    QTRY_VERIFY(!dataChanged.isEmpty());
    QVERIFY(directory.index(row, 0).data(Roles::IsBlockedRole).toBool());
    QVERIFY(!directory.index(row, 0).data(Roles::IsFavoriteRole).toBool());

    dataChanged.clear();
    item->setCustomName(QStringLiteral("Star Boss"));
    QCOMPARE(u->userCustomName, QStringLiteral("Star Boss"));
    QTRY_VERIFY(!dataChanged.isEmpty());
    QCOMPARE(directory.index(row, 0).data(Roles::DisplayNameRole).toString(),
        QStringLiteral("Star Boss"));
    // A second record loaded by the same id reads what has been stored, which shows that the
    // setters save the change and don't just alter the object in memory.
    TovraUser stored(u->id);
    QCOMPARE(stored.userCustomName, QStringLiteral("Star Boss"));
    QVERIFY(stored.isBlocked);

    // Without a user the slots do nothing.
    UserItem label(QStringLiteral("all"), QStringLiteral("All Users"));
    label.setIsFavorite(true);
    label.setIsBlocked(true);
    label.setCustomName(QStringLiteral("x"));
    QVERIFY(!label.isFavorite() && !label.isBlocked());
    QCOMPARE(label.customName(), QStringLiteral("All Users"));
}

// Attaching makes the signed-in user visible and verified even when there is no list to follow. No
// rows may appear, then or later.
void tst_UserListModel::attachWithoutListOnlyMarksSelf()
{
    TovraUser *self = TovraUser::getSelfUser();
    QVERIFY(self);
    // Hidden and pending are set on purpose, so that the checks after the attach can't pass on
    // values that were right before.
    QVERIFY(self->setHidden(true));
    self->Verified = TovraUser::kPending;
    TovraUserDirectoryModel directory;
    directory.setUserList(nullptr);
    QVERIFY(!self->isHidden);
    QCOMPARE(self->Verified, TovraUser::kVerified);
    // Creates a user after the attach and then delivers the queued events. A directory that had
    // connected itself to the global list in spite of the null argument would gain a row here.
    QVERIFY(user(QStringLiteral("unseen")));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(directory.count(), 0);
}

// Follows one directory through additions, changes and removals made on a worker thread.
// onWorker() returns when the work is done, but the signals reach the directory through the GUI
// thread's event loop, so each result is awaited with a QTRY macro instead of being read at once.
void tst_UserListModel::attachFollowsListFromWorker()
{
    TovraUser *self = TovraUser::getSelfUser();
    QVERIFY(self);
    self->setHidden(true);
    self->Verified = TovraUser::kUnverified;
    TovraUser *anna = user(QStringLiteral("annabel"));
    TovraUser *bert = user(QStringLiteral("bertram"));
    TovraUser *carl = user(QStringLiteral("carlos"));
    QVERIFY(anna && bert && carl);
    // Hidden before the attach, so carlos must be missing from the first rows; he is shown again
    // at the end.
    QVERIFY(carl->setHidden(true));

    TovraUserDirectoryModel directory;
    QAbstractItemModelTester tester(
        &directory, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy userChanged(&directory, &TovraUserDirectoryModel::signalUserChanged);
    directory.setUserList(tovraUserList());
    QStringList shown = rowNames(directory);
    // Sorted first, because the order in which the list hands over its users isn't part of this
    // check.
    shown.sort();
    QCOMPARE(shown, (QStringList { "alice", "annabel", "bertram" }));
    QVERIFY(!self->isHidden);
    QCOMPARE(self->Verified, TovraUser::kVerified);
    // One signal for each of the three rows shown; the hidden user causes none.
    QCOMPARE(userChanged.count(), 3);
    // Clears out what the attach has queued before the next spies are created, so that they count
    // only the worker's changes.
    runDeferredDeletes();
    QCoreApplication::processEvents(); // the attach's own reports of the signed-in user
    QCOMPARE(directory.count(), 3);

    QSignalSpy dataChanged(&directory, &QAbstractItemModel::dataChanged);
    QSignalSpy removed(&directory, &QAbstractItemModel::rowsRemoved);
    userChanged.clear();

    TovraUser *dora = nullptr;
    // Capturing dora by reference works because onWorker() waits for the worker; the pointer is
    // checked directly afterwards.
    onWorker(
        [&dora] { dora = TovraUser::createUserWithUsername(QStringLiteral("dorothy"), nullptr); });
    QVERIFY(dora);
    QTRY_COMPARE(directory.count(), 4);
    // New users are appended, so the rows above keep their numbers.
    QCOMPARE(rowNames(directory).last(), QStringLiteral("dorothy"));
    QCOMPARE(userChanged.count(), 1);

    const int annaRow = directory.rowOf(qobject_cast<UserItem *>(directory.findItem("annabel")));
    onWorker([anna] {
        anna->firstName = QStringLiteral("Annabel");
        tovraUserList()->emitChangedItem(anna);
    });
    // The empty role list means that the whole row may have changed. The list reports only that a
    // user changed, not which of the fields.
    QTRY_COMPARE(announcements(dataChanged), QStringList { QString::number(annaRow) + ":" });
    QCOMPARE(directory.index(annaRow, 0).data(Roles::FirstNameRole).toString(),
        QStringLiteral("Annabel"));
    QCOMPARE(directory.count(), 4);

    // Hidden, removed from the list, flagged deleted: the row goes each time.
    onWorker([bert] { bert->setHidden(true); });
    QTRY_COMPARE(directory.count(), 3);
    QVERIFY(!directory.findItem(QStringLiteral("bertram")));
    // Taken out of the list, the record is ours to give up.
    onWorker([anna] { tovraUserList()->removeItem(anna->userIDHash)->reap(); });
    QTRY_COMPARE(directory.count(), 2);
    QVERIFY(!directory.findItem(QStringLiteral("annabel")));
    // Setting the flag alone reports nothing, so the change has to be announced before the
    // directory can drop the row.
    onWorker([dora] {
        dora->deleted = true;
        tovraUserList()->emitChangedItem(dora);
    });
    QTRY_COMPARE(directory.count(), 1);
    QCOMPARE(rowNames(directory), QStringList { "alice" });
    // One removal for each of the three users, hidden, taken out and flagged, with none announced
    // twice.
    QCOMPARE(removed.count(), 3);

    // A hidden user shown again comes back as a new row.
    onWorker([carl] { carl->setHidden(false); });
    QTRY_COMPARE(directory.count(), 2);
    QCOMPARE(rowNames(directory).last(), QStringLiteral("carlos"));

    // Objects that are not users, and nothing, are ignored.
    directory.slotUserAdded(nullptr);
    directory.slotUserChanged(nullptr);
    directory.slotUserDeleted(nullptr);
    QCOMPARE(directory.count(), 2);
    directory.detachUserList();
}

// Signals already waiting in the event queue when the directory is detached must have no effect.
// One of them concerns a user whose record has been given up by then, so acting on it could reach
// a record that no longer exists.
void tst_UserListModel::detachDropsQueuedChanges()
{
    TovraUser *anna = user(QStringLiteral("annabel"));
    QVERIFY(anna);
    TovraUserDirectoryModel directory;
    QAbstractItemModelTester tester(
        &directory, QAbstractItemModelTester::FailureReportingMode::QtTest);
    directory.setUserList(tovraUserList());
    QCoreApplication::processEvents();
    QVERIFY(directory.count() >= 1);

    // Queued before the detach, delivered after it.
    onWorker([anna] {
        TovraUser::createUserWithUsername(QStringLiteral("emmanuel"), nullptr);
        tovraUserList()->emitChangedItem(anna);
        tovraUserList()->removeItem(anna->userIDHash)->reap();
    });
    // The spies can be created after the worker is done, because nothing is delivered before this
    // thread handles its events. The detach empties the rows, but only insertions and changes are
    // counted.
    QSignalSpy inserted(&directory, &QAbstractItemModel::rowsInserted);
    QSignalSpy dataChanged(&directory, &QAbstractItemModel::dataChanged);
    directory.detachUserList();
    QCOMPARE(directory.count(), 0);
    // Delivers what was queued before the detach; without this the checks below would pass simply
    // because nothing had arrived yet.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(directory.count(), 0);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(dataChanged.count(), 0);

    // Attached again it shows the list as it is now.
    directory.setUserList(tovraUserList());
    // The new attach reads the current list, so the addition and the removal that were dropped as
    // signals still show up in the rows.
    QVERIFY(directory.findItem(QStringLiteral("emmanuel")));
    QVERIFY(!directory.findItem(QStringLiteral("annabel")));
    directory.detachUserList();
}

// The order of the removal and the late change must not matter to the thread that removed the
// user, so both threads are tried. The last row adds a search hit that a late change could wrongly
// turn into a known user.
void tst_UserListModel::lateChangeOfARemovedUserAddsNoRow_data()
{
    QTest::addColumn<bool>("removedOnWorker");
    // A server hit of the same name is shown when the change arrives.
    QTest::addColumn<bool>("searchRow");
    QTest::newRow("removed on the worker") << true << false;
    QTest::newRow("removed on the GUI thread") << false << false;
    QTest::newRow("a search row of the same name") << true << true;
}

// A change report normally adds a missing user, as when a hidden one is shown again. This test
// makes sure that a user no longer in the global list is not brought back that way.
void tst_UserListModel::lateChangeOfARemovedUserAddsNoRow()
{
    QFETCH(bool, removedOnWorker);
    QFETCH(bool, searchRow);
    TovraUser *anna = user(QStringLiteral("annabel"));
    QVERIFY(anna && user(QStringLiteral("bertram")));
    TovraUserDirectoryModel directory;
    QAbstractItemModelTester tester(
        &directory, QAbstractItemModelTester::FailureReportingMode::QtTest);
    directory.setUserList(tovraUserList());
    QCoreApplication::processEvents();
    QVERIFY(directory.findItem(QStringLiteral("annabel")));
    // Counted with annabel still in it, so the row count without her is rows - 1.
    const int rows = directory.count();

    // The removal is queued first; a worker that still held the record announces a change of it
    // afterwards, outside the list's lock.
    const QString hash = anna->userIDHash;
    // The record is taken out of the list but not reaped here, because the worker below still
    // changes it. It is given up at the end of the test.
    const auto take = [hash] { QVERIFY(tovraUserList()->removeItem(hash)); };
    if (removedOnWorker)
        onWorker(take);
    else
        take();
    if (searchRow) {
        // Delivers the removal first, so that annabel's own row is gone and the hit gets a new row
        // instead of marking the old one.
        ModelThreads::deliver();
        TovraSearchResultMap results;
        // The hit has no local user, as for a name that only the server knows.
        results.insert(QStringLiteral("annabel"), hit(1, 0, QStringLiteral("annabel"), nullptr));
        directory.slotSearchItems(results);
    }
    onWorker([anna] {
        anna->firstName = QStringLiteral("Late");
        tovraUserList()->emitChangedItem(anna);
    });
    // Created after the search, so the row inserted for the hit isn't counted; what follows must
    // neither insert nor change a row.
    QSignalSpy inserted(&directory, &QAbstractItemModel::rowsInserted);
    QSignalSpy dataChanged(&directory, &QAbstractItemModel::dataChanged);
    // Without a search row the removal and the late change are both delivered here, in the order
    // in which they were queued.
    ModelThreads::deliver();
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(dataChanged.count(), 0);
    auto *item = qobject_cast<UserItem *>(directory.findItem(QStringLiteral("annabel")));
    if (searchRow) {
        // The hit stays a hit: the removed user is not attached to it.
        QVERIFY(item && item->isServerContact());
        QVERIFY(!item->localUser());
        // One row went with the removed user and one came with the hit, so the total is back at
        // its first value.
        QCOMPARE(directory.count(), rows);
    } else {
        QVERIFY(!item);
        QCOMPARE(directory.count(), rows - 1);
    }
    directory.detachUserList();
    // Taken out of the list, the record is ours to give up.
    anna->reap();
}

// A result for a user who already has a row only marks that row, a result for a hidden user adds
// nothing, and a result without a local user becomes a new row. The directory takes over the
// entries and has to release those it doesn't keep.
void tst_UserListModel::searchResultsMerge()
{
    TovraUser *anna = user(QStringLiteral("annabel"));
    TovraUser *bert = user(QStringLiteral("bertram"));
    TovraUser *carl = user(QStringLiteral("carlos"));
    QVERIFY(anna && bert && carl);
    QVERIFY(carl->setHidden(true));
    TovraUserDirectoryModel directory;
    QAbstractItemModelTester tester(
        &directory, QAbstractItemModelTester::FailureReportingMode::QtTest);
    directory.setUserList(tovraUserList());
    QCoreApplication::processEvents();
    // The sort key before the search, to show later that a database hit leaves the row where the
    // name puts it.
    const QString annaKey
        = directory
              .index(directory.rowOf(qobject_cast<UserItem *>(directory.findItem("annabel"))), 0)
              .data(Roles::SortKeyRole)
              .toString();
    const int annaRow = directory.rowOf(qobject_cast<UserItem *>(directory.findItem("annabel")));
    const int bertRow = directory.rowOf(qobject_cast<UserItem *>(directory.findItem("bertram")));
    const int rowsBefore = directory.count();

    // The four hits have the indexes 0 to 3, and only annabel's is a database hit. The QPointers
    // show at the end which entries were released.
    QPointer<DirSearchEntry> annaHit = hit(0, 0, QStringLiteral("annabel"), anna);
    QPointer<DirSearchEntry> bertHit = hit(1, 1, QStringLiteral("bertram"), bert);
    QPointer<DirSearchEntry> carlHit = hit(1, 2, QStringLiteral("carlos"), carl);
    QPointer<DirSearchEntry> zoeHit
        = hit(1, 3, QStringLiteral("zoe.server"), nullptr, QStringLiteral("Zoe Server"), true);
    QSignalSpy dataChanged(&directory, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&directory, &QAbstractItemModel::rowsInserted);
    // Sent from the worker through the global list, as a real search would deliver it; the other
    // search tests mostly call the slot directly.
    onWorker([&] {
        TovraSearchResultMap results;
        results.insert(QStringLiteral("annabel"), annaHit.data());
        results.insert(QStringLiteral("bertram"), bertHit.data());
        results.insert(QStringLiteral("carlos"), carlHit.data());
        results.insert(QStringLiteral("zoe.server"), zoeHit.data());
        tovraUserList()->emitSearchItems(results);
    });
    QTRY_COMPARE(inserted.count(), 1);
    QCOMPARE(directory.count(), rowsBefore + 1); // nothing for the hidden user
    // Role 264 is the sort key and 275 the search mark, the two values a search changes in an
    // existing row.
    QCOMPARE(announcements(dataChanged),
        (QStringList {
            QString::number(annaRow) + ":264,275", QString::number(bertRow) + ":264,275" }));

    const QModelIndex a = directory.index(annaRow, 0);
    QVERIFY(a.data(Roles::IsSearchResultRole).toBool());
    QCOMPARE(a.data(Roles::SortKeyRole).toString(), annaKey); // found locally: name order
    QVERIFY(!a.data(Roles::IsServerContactRole).toBool());
    const QModelIndex b = directory.index(bertRow, 0);
    QVERIFY(b.data(Roles::IsSearchResultRole).toBool());
    // bertram has a local user, but the hit came from the server, so the row is ordered by the
    // search: "3" and index 1.
    QCOMPARE(b.data(Roles::SortKeyRole).toString(), QStringLiteral("31"));
    const QModelIndex z = directory.index(directory.count() - 1, 0);
    QCOMPARE(z.data(Roles::UserNameRole).toString(), QStringLiteral("zoe.server"));
    QCOMPARE(z.data(Roles::DisplayNameRole).toString(), QStringLiteral("Zoe Server"));
    QCOMPARE(z.data(Roles::HashKeyRole).toString(), QStringLiteral("id-zoe.server"));
    QVERIFY(z.data(Roles::IsServerContactRole).toBool());
    QVERIFY(z.data(Roles::InNetworkRole).toBool());
    QCOMPARE(z.data(Roles::SortKeyRole).toString(), QStringLiteral("33"));

    // Entries of known users are released; the new row keeps its entry.
    runDeferredDeletes();
    // The rows of annabel and bertram refer to their user records and need no entry; the entry for
    // the hidden carlos is released although no row came of it.
    QVERIFY(annaHit.isNull() && bertHit.isNull() && carlHit.isNull());
    QVERIFY(!zoeHit.isNull());
    directory.detachUserList();
    // The row of zoe.server goes in the first pass and the entry it owns can follow in the second.
    runDeferredDeletes();
    runDeferredDeletes();
    QVERIFY(zoeHit.isNull());
}

// A new search replaces the old one: rows that existed only as hits go, and marks on known users
// are cleared before the new ones are set. bertram is found by both searches and must end up with
// the values of the second.
void tst_UserListModel::secondSearchClearsTheFirst()
{
    TovraUser *anna = user(QStringLiteral("annabel"));
    TovraUser *bert = user(QStringLiteral("bertram"));
    QVERIFY(anna && bert);
    TovraUserDirectoryModel directory;
    QAbstractItemModelTester tester(
        &directory, QAbstractItemModelTester::FailureReportingMode::QtTest);
    directory.setUserList(tovraUserList());
    QCoreApplication::processEvents();
    // Rows of hits are appended behind the known users, so these row numbers stay valid while hits
    // come and go.
    const int annaRow = directory.rowOf(qobject_cast<UserItem *>(directory.findItem("annabel")));
    const int bertRow = directory.rowOf(qobject_cast<UserItem *>(directory.findItem("bertram")));
    const int rows = directory.count();

    TovraSearchResultMap first;
    first.insert(QStringLiteral("annabel"), hit(0, 0, QStringLiteral("annabel"), anna));
    first.insert(QStringLiteral("bertram"), hit(1, 1, QStringLiteral("bertram"), bert));
    first.insert(QStringLiteral("x-one"), hit(1, 2, QStringLiteral("x-one"), nullptr));
    first.insert(QStringLiteral("x-two"), hit(1, 3, QStringLiteral("x-two"), nullptr));
    // Called directly on the GUI thread, so the rows can be checked without waiting.
    directory.slotSearchItems(first);
    QCOMPARE(directory.count(), rows + 2);

    QSignalSpy dataChanged(&directory, &QAbstractItemModel::dataChanged);
    QSignalSpy removed(&directory, &QAbstractItemModel::rowsRemoved);
    TovraSearchResultMap second;
    // Source and index both differ from the first search, server hit 1 against database hit 7, so
    // that a value left over would be noticed.
    second.insert(QStringLiteral("bertram"), hit(0, 7, QStringLiteral("bertram"), bert));
    directory.slotSearchItems(second);
    QCOMPARE(directory.count(), rows);
    QCOMPARE(removed.count(), 2);
    // Cleared marks of both, then the new mark of bert.
    QCOMPARE(announcements(dataChanged),
        (QStringList { QString::number(annaRow) + ":264,275", QString::number(bertRow) + ":264,275",
            QString::number(bertRow) + ":264,275" }));
    auto *a = qobject_cast<UserItem *>(directory.findItem("annabel"));
    QVERIFY(!a->isSearchResult());
    // -1 and 0 are the values of a row that no search has found.
    QCOMPARE(a->searchIndex(), -1);
    QCOMPARE(a->searchSource(), 0);
    auto *b = qobject_cast<UserItem *>(directory.findItem("bertram"));
    QVERIFY(b->isSearchResult());
    QCOMPARE(b->searchIndex(), 7);
    QCOMPARE(b->searchSource(), 1);
    QVERIFY(b->sortKey().startsWith(QLatin1Char('1'))); // found locally now
    QVERIFY(!directory.findItem("x-one") && !directory.findItem("x-two"));
    directory.detachUserList();
}

// A server hit is shown first, and then a user of that name is created. The row has to change over
// to the user record in place, so that the view keeps its position and no second row with the same
// name appears.
void tst_UserListModel::searchRowBecomesKnownUser()
{
    TovraUserDirectoryModel directory;
    QAbstractItemModelTester tester(
        &directory, QAbstractItemModelTester::FailureReportingMode::QtTest);
    directory.setUserList(tovraUserList());
    QCoreApplication::processEvents();
    TovraSearchResultMap results;
    QPointer<DirSearchEntry> entry = hit(1, 4, QStringLiteral("newcomer"), nullptr);
    results.insert(QStringLiteral("newcomer"), entry.data());
    directory.slotSearchItems(results);
    auto *item = qobject_cast<UserItem *>(directory.findItem("newcomer"));
    QVERIFY(item && item->isServerContact());
    const int row = directory.rowOf(item);
    const int rows = directory.count();

    QSignalSpy dataChanged(&directory, &QAbstractItemModel::dataChanged);
    QSignalSpy itemChanged(item, &UserItem::itemChanged);
    TovraUser *known = nullptr;
    onWorker([&known] {
        known = TovraUser::createUserWithUsername(QStringLiteral("newcomer"), nullptr);
    });
    QVERIFY(known);
    // One signal covers the whole change, so a view never sees a row that is half hit and half
    // user.
    QTRY_COMPARE(dataChanged.count(), 1);
    QCOMPARE(directory.count(), rows); // the same row, not a second one
    QCOMPARE(item->localUser(), known);
    QVERIFY(entry.isNull()); // deleted at once
    QVERIFY(!item->isServerContact());
    QVERIFY(!item->isSearchResult());
    // As a hit the custom name was the alias "Hit newcomer"; the new user has none.
    QCOMPARE(item->customName(), QString());
    QCOMPARE(item->hashKey(), known->userId());
    // Index and source stay although the row no longer counts as a search result. They keep the
    // sort key at "3" plus 4, so the row doesn't jump away while the results are on screen.
    QCOMPARE(item->searchIndex(), 4);
    QCOMPARE(item->searchSource(), 2);
    QCOMPARE(item->sortKey(), QStringLiteral("34")); // still ordered as a server hit
    QCOMPARE(itemChanged.count(), 1);
    const QVector<int> roles = dataChanged.first().at(2).value<QVector<int>>();
    QCOMPARE(dataChanged.first().at(0).value<QModelIndex>().row(), row);
    // The values that come from the user record instead of the entry have to be announced, or a
    // bound view would go on showing those of the hit.
    for (int role : { 257, 259, 260, 261, 262, 263, 264, 268, 269, 270, 271, 275, 276, 277 })
        QVERIFY2(roles.contains(role), qPrintable(QString::number(role)));
    // Roles 266 and 267 concern rooms and don't depend on where the row's user comes from.
    QVERIFY(!roles.contains(266) && !roles.contains(267));
    QCOMPARE(directory.findUser(QStringLiteral("newcomer")), known);
    directory.detachUserList();
}

// Clearing without a new search removes the rows that were only hits and takes the mark off known
// users, who then return to their order by name.
void tst_UserListModel::clearPreviousSearchAnnouncesMarks()
{
    TovraUser *anna = user(QStringLiteral("annabel"));
    QVERIFY(anna);
    TovraUserDirectoryModel directory;
    QAbstractItemModelTester tester(
        &directory, QAbstractItemModelTester::FailureReportingMode::QtTest);
    directory.setUserList(tovraUserList());
    QCoreApplication::processEvents();
    TovraSearchResultMap results;
    results.insert(QStringLiteral("annabel"), hit(1, 0, QStringLiteral("annabel"), anna));
    results.insert(QStringLiteral("srv-a"), hit(1, 1, QStringLiteral("srv-a"), nullptr));
    results.insert(QStringLiteral("srv-b"), hit(1, 2, QStringLiteral("srv-b"), nullptr));
    directory.slotSearchItems(results);
    const int annaRow = directory.rowOf(qobject_cast<UserItem *>(directory.findItem("annabel")));
    const int rows = directory.count();

    QSignalSpy dataChanged(&directory, &QAbstractItemModel::dataChanged);
    QSignalSpy removed(&directory, &QAbstractItemModel::rowsRemoved);
    directory.clearPreviousSearch();
    QCOMPARE(directory.count(), rows - 2);
    QCOMPARE(removed.count(), 2);
    // Only annabel's row is changed; the two server rows are removed and need no change signal.
    // Her row number still fits because the hits were appended behind it.
    QCOMPARE(announcements(dataChanged), QStringList { QString::number(annaRow) + ":264,275" });
    // As server hit 0 her key was "30"; without the mark it starts with the group digit of her
    // name again.
    QVERIFY(!directory.index(annaRow, 0).data(Roles::SortKeyRole).toString().startsWith("3"));

    // Nothing marked: nothing announced.
    directory.clearPreviousSearch();
    QCOMPARE(dataChanged.count(), 1);
    QCOMPARE(removed.count(), 2);
    directory.detachUserList();
}

// Search results that arrive after the detach find no rows to go to. The entry has no other owner,
// so it still has to be released or it would leak.
void tst_UserListModel::searchAfterDetachIsReleased()
{
    TovraUserDirectoryModel directory;
    directory.setUserList(tovraUserList());
    QPointer<DirSearchEntry> entry = hit(1, 0, QStringLiteral("late"), nullptr);
    onWorker([&entry] {
        TovraSearchResultMap results;
        results.insert(QStringLiteral("late"), entry.data());
        tovraUserList()->emitSearchItems(results);
    });
    // The detach comes before the results are delivered, since this thread hasn't handled any
    // events since the worker sent them.
    directory.detachUserList();
    QCoreApplication::sendPostedEvents();
    runDeferredDeletes();
    QCOMPARE(directory.count(), 0);
    // Goes on handling events until the entry is gone, as its release may take more than one turn.
    QTRY_VERIFY(entry.isNull());
}

// Supplies main() with the application object that event delivery needs. The moc output is
// included below because the test class is declared in this source file and not in a header.
QTEST_MAIN(tst_UserListModel)
#include "tst_UserListModel.moc"
