// User and device records and their storage on an encrypted database.

#include "ModelTestSupport.h"
#include "core/model/TovraApp.h"
#include "core/model/TovraUser.h"

#include <QtTest>

using TovraCore::TovraApp;
using TovraCore::TovraUser;

// The tests change users and devices in memory and then look at what was stored, either with a
// direct query or through a second object built from the row id. They also hold the lists to their
// rule of one listed object for each hash, which is why many checks compare pointers and not
// contents.
class tst_TovraUserStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_fixture.setUp()); }
    void cleanupTestCase() { m_fixture.tearDown(); }
    void init() { QVERIFY(m_fixture.openDatabase()); }
    void cleanup() { m_fixture.closeDatabase(); }

    void deviceFindOrCreate();
    void deviceMerge_data();
    void deviceMerge();
    void deviceKeepsFirstOwner();
    void deviceSaveOnlyWhenNeeded();
    void nextUserId_data();
    void nextUserId();
    void userSaveRoundTrip();
    void saveWithSavingOffWritesNothing();
    void failedInsertStaysNew();
    void bulkInsertTakesFreeIds();
    void bulkInsertSkipsStoredUsers();
    void bulkUpdateCountsRows();
    void loadDropsInvalidDevices();
    void secondObjectStartsFromRow();
    void loadAllUsersOnlyOnce();

private:
    TovraUser *newUser(const QString &name, bool deferSave = false);
    ModelTest::Fixture m_fixture;
};

// Makes a user whose hashes follow from the name, so "kim" can be found later as "hash-kim".
// Unless deferSave is set, the constructor stores the user and gives him an id; with it the id
// stays -1. The user is put in the list in both cases.
TovraUser *tst_TovraUserStore::newUser(const QString &name, bool deferSave)
{
    const QByteArray sec = ModelTest::encrypt(name);
    return new TovraUser(QStringLiteral("hash-") + name, QStringLiteral("alias-") + name, sec, sec,
        sec, QByteArray(), QByteArray(), false, deferSave);
}

void tst_TovraUserStore::deviceFindOrCreate()
{
    // An empty hash gives null and must not leave a row behind.
    QVERIFY(!getAppWithIDHash(QString(), nullptr));
    QCOMPARE(ModelTest::scalar(QStringLiteral("SELECT COUNT(*) FROM Tovra_App")).toInt(), 0);

    TovraApp *app = getAppWithIDHash(QStringLiteral("dev-1"), nullptr);
    QVERIFY(app);
    QVERIFY(app->id != -1);
    // Asking for an unknown hash has created a row at once, with verified at 0.
    QCOMPARE(ModelTest::scalar(
                 QStringLiteral("SELECT verified FROM Tovra_App WHERE appIDHAsh = 'dev-1'"))
                 .toInt(),
        0);
    // A second request finds the listed object instead of making another.
    QCOMPARE(getAppWithIDHash(QStringLiteral("dev-1"), nullptr), app);
    QCOMPARE(TovraApp::findRowId(QStringLiteral("dev-1")), app->id);
    // The hash is bound: a quote in it is data, not SQL.
    QCOMPARE(TovraApp::findRowId(QStringLiteral("x\" OR \"1\"=\"1")), -1);
    // The device consists of little more than its hash so far, and that does not make it valid.
    QVERIFY(!app->isValid());
}

// The device in deviceMerge() starts with "old-key" and "t0". A public key once known is kept even
// when another is given, while transient data is replaced by any non-empty value: "t9" takes over
// from "t0", an empty value leaves "t0".
void tst_TovraUserStore::deviceMerge_data()
{
    QTest::addColumn<QByteArray>("givenKey");
    QTest::addColumn<QByteArray>("givenTransient");
    QTest::addColumn<QByteArray>("givenSec");
    QTest::addColumn<QByteArray>("expectedKey");
    QTest::addColumn<QByteArray>("expectedTransient");
    QTest::newRow("known key kept")
        << QByteArray("new-key") << QByteArray("t1") << QByteArray("sec2") << QByteArray("old-key")
        << QByteArray("t1");
    QTest::newRow("empty transient keeps") << QByteArray() << QByteArray() << QByteArray("sec3")
                                           << QByteArray("old-key") << QByteArray("t0");
    QTest::newRow("new transient replaces")
        << QByteArray() << QByteArray("t9") << QByteArray("sec4") << QByteArray("old-key")
        << QByteArray("t9");
}

void tst_TovraUserStore::deviceMerge()
{
    QFETCH(QByteArray, givenKey);
    QFETCH(QByteArray, givenTransient);
    QFETCH(QByteArray, givenSec);
    QFETCH(QByteArray, expectedKey);
    QFETCH(QByteArray, expectedTransient);
    TovraApp *app = getTovraApp(
        QStringLiteral("dev"), "sec1", "old-key", "pub2", "t0", {}, {}, {}, "sig", 1, nullptr);
    QVERIFY(app);
    // The same hash with other values: this call merges into the device made above and returns
    // that same object.
    QCOMPARE(getTovraApp(QStringLiteral("dev"), givenSec, givenKey, {}, givenTransient, {}, {}, {},
                 {}, 2, nullptr),
        app);
    QCOMPARE(app->pubKey, expectedKey);
    QCOMPARE(app->transientData1, expectedTransient);
    QCOMPARE(app->appIDSec, givenSec); // always replaced
    // The second call passed an empty signature, which does not wipe out the known one.
    QCOMPARE(app->ecSigningKeySig, QByteArray("sig"));
    QCOMPARE(app->verified, 2);
    // Reads the row into a separate object, to tell the values that are stored from those that
    // live in memory.
    TovraApp stored(app->id, nullptr);
    QCOMPARE(stored.pubKey, expectedKey);
    QCOMPARE(stored.appIDSec, givenSec);
    QCOMPARE(stored.verified, 2);
    QVERIFY(stored.transientData1.isEmpty()); // kept in memory only
}

void tst_TovraUserStore::deviceKeepsFirstOwner()
{
    TovraUser *a = newUser(QStringLiteral("anna"));
    TovraUser *b = newUser(QStringLiteral("bert"));
    TovraApp *app = getAppWithIDHash(QStringLiteral("shared"), a);
    // The request on behalf of the second user returns the device but does not move it to him.
    QCOMPARE(getAppWithIDHash(QStringLiteral("shared"), b)->owner, a);
    QCOMPARE(app->owner, a);
    // The user column holds the owner's userIDHash, not his row id.
    QCOMPARE(
        ModelTest::scalar(QStringLiteral("SELECT user FROM Tovra_App WHERE _id = ?"), { app->id })
            .toString(),
        a->userIDHash);
}

void tst_TovraUserStore::deviceSaveOnlyWhenNeeded()
{
    TovraApp *app = getAppWithIDHash(QStringLiteral("dev-s"), nullptr);
    QVERIFY(!app->Save()); // stored and clean
    app->verified = 1;
    // The deleted mark outweighs dirty: Save() writes nothing, so the row still has verified at 0
    // while the object has 1.
    app->deleted = true;
    app->dirty = true;
    QVERIFY(!app->Save());
    QCOMPARE(ModelTest::scalar(
                 QStringLiteral("SELECT verified FROM Tovra_App WHERE _id = ?"), { app->id })
                 .toInt(),
        0);
}

// The next id is the highest one plus one, and gaps are not filled: rows 1, 2 and 7 give 8, not 3.
// An empty table gives 1.
void tst_TovraUserStore::nextUserId_data()
{
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<int>("expected");
    QTest::newRow("empty") << QList<int>() << 1;
    QTest::newRow("gap") << QList<int> { 1, 2, 7 } << 8;
}

void tst_TovraUserStore::nextUserId()
{
    QFETCH(QList<int>, rows);
    QFETCH(int, expected);
    // Written straight to the table, past the user list, because the id must come from the rows.
    // The row number doubles as the hash to keep the hashes distinct.
    for (int row : rows)
        QVERIFY(ModelTest::exec(
            QStringLiteral("INSERT INTO Tovra_User (_id, userIDHash) VALUES (?, ?)"),
            { row, QString::number(row) }));
    // nextUserId() is called with the database mutex held, here until the end of the test.
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QCOMPARE(TovraUser::nextUserId(), expected);
}

void tst_TovraUserStore::userSaveRoundTrip()
{
    TovraUser *u = newUser(QStringLiteral("carl"));
    // The first user in an empty table, stored by the constructor.
    QCOMPARE(u->id, 1);
    QCOMPARE(u->userName, QStringLiteral("carl"));
    QCOMPARE(TovraUser::findInList(u->userIDHash), u);
    u->setFirstName(QStringLiteral("Carl"));
    u->isStarred = true;
    u->timeLastActive = 1234;
    u->networkFlag = 3;
    // The result does not tell success from failure: false also comes back when an insert fails,
    // see failedInsertStaysNew(). The cleared dirty mark is what shows that the update was
    // written.
    QVERIFY(!u->save()); // an update of a stored user
    QVERIFY(!u->dirty);

    TovraUser loaded(u->id);
    QCOMPARE(loaded.userIDHash, u->userIDHash);
    QCOMPARE(loaded.userAliasHash, u->userAliasHash);
    QCOMPARE(loaded.userIDSec, u->userIDSec);
    QCOMPARE(loaded.firstName, QStringLiteral("Carl"));
    QCOMPARE(loaded.isStarred, true);
    QCOMPARE(loaded.timeLastActive, qint64(1234));
    QCOMPARE(loaded.networkFlag, 3);
    QCOMPARE(loaded.getUserName(), QStringLiteral("carl"));
    QCOMPARE(ModelTest::scalar(QStringLiteral("SELECT account FROM Tovra_User")).toInt(), 1);
}

void tst_TovraUserStore::saveWithSavingOffWritesNothing()
{
    TovraUser *u = newUser(QStringLiteral("dora"), true);
    QCOMPARE(u->id, -1);
    // With saving switched off save() returns true although no row is written and the user has no
    // id.
    u->saveEnabled = false;
    QVERIFY(u->save());
    QCOMPARE(ModelTest::scalar(QStringLiteral("SELECT COUNT(*) FROM Tovra_User")).toInt(), 0);
}

void tst_TovraUserStore::failedInsertStaysNew()
{
    QVERIFY(ModelTest::exec(
        QStringLiteral("INSERT INTO Tovra_User (_id, userIDHash) VALUES (5, 'hash-eve')")));
    TovraUser *u
        = newUser(QStringLiteral("eve"), true); // the hash is taken by a row not in the list
    QVERIFY(!u->save());
    // The user stays as he was before the attempt, without an id and still dirty, so a later save
    // can treat him as new.
    QCOMPARE(u->id, -1);
    QVERIFY(u->dirty);
}

void tst_TovraUserStore::bulkInsertTakesFreeIds()
{
    TovraUser *first = newUser(QStringLiteral("f1"), true);
    TovraUser *clash = newUser(QStringLiteral("f2"), true);
    TovraUser *third = newUser(QStringLiteral("f3"), true);
    // Changed after construction, so the list still knows this user as "hash-f2" while the insert
    // sees the hash of the first user.
    clash->userIDHash = first->userIDHash; // fails on the unique column
    const int marks = m_fixture.backupMarks;
    // The middle insert fails without ending the run or using up an id: the first user gets 1, the
    // third gets 2, and the result counts the two rows written.
    QCOMPARE(TovraUser::bulkInsert({ first, clash, third }), 2);
    QCOMPARE(first->id, 1);
    QCOMPARE(clash->id, -1);
    QCOMPARE(third->id, 2);
    QVERIFY(m_fixture.backupMarks > marks);
    QCOMPARE(ModelTest::scalar(QStringLiteral("SELECT userIDHash FROM Tovra_User WHERE _id = 2"))
                 .toString(),
        third->userIDHash);
    // Listed under its first hash by its constructor; never stored.
    QCOMPARE(tovraUserList()->removeItem(QStringLiteral("hash-f2")),
        static_cast<TovraDBObject *>(clash));
    // Possible now that the call above has taken the user out of the list; otherwise the list
    // would keep a pointer to a deleted object.
    delete clash;
}

void tst_TovraUserStore::bulkInsertSkipsStoredUsers()
{
    TovraUser *stored = newUser(QStringLiteral("g1"));
    QVERIFY(stored->id != -1);
    // A user who already has an id is not inserted again, so the count is 0.
    QCOMPARE(TovraUser::bulkInsert({ stored }), 0);
}

void tst_TovraUserStore::bulkUpdateCountsRows()
{
    TovraUser *a = newUser(QStringLiteral("h1"));
    TovraUser *b = newUser(QStringLiteral("h2"), true);
    a->lastName = QStringLiteral("Hill");
    // The second user was never stored and has no row to update, so one of the two counts.
    QCOMPARE(TovraUser::bulkUpdate({ a, b }), 1);
    QCOMPARE(ModelTest::scalar(
                 QStringLiteral("SELECT lastName FROM Tovra_User WHERE _id = ?"), { a->id })
                 .toString(),
        QStringLiteral("Hill"));
}

void tst_TovraUserStore::loadDropsInvalidDevices()
{
    TovraUser *u = newUser(QStringLiteral("ivan"));
    // The two devices differ in appIDSec: "good" has one, "bad" has an empty one, and that is what
    // makes it invalid.
    QVERIFY(ModelTest::exec(
        QStringLiteral("INSERT INTO Tovra_App (appIDHAsh, appIDSec, user) VALUES (?, ?, ?)"),
        { QStringLiteral("good"), QByteArray("sec"), u->userIDHash }));
    QVERIFY(ModelTest::exec(
        QStringLiteral("INSERT INTO Tovra_App (appIDHAsh, appIDSec, user) VALUES (?, ?, ?)"),
        { QStringLiteral("bad"), QByteArray(), u->userIDHash }));
    // Emptied first, so that what apps holds afterwards was read from the rows.
    u->apps.clear();
    u->loadApps();
    QCOMPARE(u->apps.size(), 1);
    QCOMPARE(u->apps.first()->appIDHash, QStringLiteral("good"));
    // Loading does more than skip the invalid device: its row is deleted, and it does not get into
    // the device list either.
    QCOMPARE(
        ModelTest::scalar(QStringLiteral("SELECT COUNT(*) FROM Tovra_App WHERE appIDHAsh = 'bad'"))
            .toInt(),
        0);
    QVERIFY(!tovraDeviceList()->findItem(QStringLiteral("bad")));
}

void tst_TovraUserStore::secondObjectStartsFromRow()
{
    TovraUser *u = newUser(QStringLiteral("jan"));
    u->setLastName(QStringLiteral("Jansen"));
    u->save();
    const QByteArray sec = ModelTest::encrypt(QStringLiteral("jan"));
    // The constructor finds the row by the hash and takes over its id and last name, neither of
    // which is passed in.
    TovraUser copy(u->userIDHash, u->userAliasHash, sec, sec, sec, {}, {}, false, true);
    QCOMPARE(copy.id, u->id);
    QCOMPARE(copy.lastName, QStringLiteral("Jansen"));
    QCOMPARE(TovraUser::findInList(u->userIDHash), u); // the listed object stays
}

void tst_TovraUserStore::loadAllUsersOnlyOnce()
{
    TovraUser *u = newUser(QStringLiteral("kim"));
    // Kept as a plain number, because the user object is not to be used once the database has been
    // closed.
    const int rowId = u->id;
    m_fixture.closeDatabase();
    QStringList hashes;
    {
        bool lockFailed = false;
        StoreTest::RecordingListener listener;
        // Opens the database again with the test key. The listener is needed for this call and
        // goes out of scope right after it.
        QVERIFY(TovraDBAdapter::initializeDB(0, StoreTest::testKey(), &lockFailed, &listener));
    }
    // Opening alone lists nobody, so the user found below was brought in by loadAllUsers().
    QCOMPARE(tovraUserList()->count(), 0);
    TovraUser::loadAllUsers(false);
    TovraUser *loaded = TovraUser::findInList(QStringLiteral("hash-kim"));
    QVERIFY(loaded);
    QCOMPARE(loaded->id, rowId);
    QVERIFY(TovraUser::getSelfUser()); // resolved (and stored) during the load
    // Counted after the signed-in user has joined the list, so a second load that added anyone
    // again would change the number.
    const int listed = tovraUserList()->count();
    TovraUser::loadAllUsers(false);
    QCOMPARE(tovraUserList()->count(), listed);
}

QTEST_GUILESS_MAIN(tst_TovraUserStore)
#include "tst_TovraUserStore.moc"
