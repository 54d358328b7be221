/*
 * Checks how opening a database file brings an older table layout up to date. A test writes a raw
 * encrypted file with chosen tables or columns left out, opens it through
 * TovraDBAdapter::initializeDB, and compares the listener's events, the columns, the declared
 * defaults and the migrated rows. The raw connection goes out of scope before the adapter opens
 * the same path. Adapter and layer hosts are shared by the whole process, so cleanup closes the
 * one and resets the other, and init removes the file before the next test.
 */
#include "ExpectedSchema.h"
#include "StoreTestSupport.h"
#include "core/runtime/TovraDirectories.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraSchema.h"
#include "proto/MessageBody.pb.h"
#include "proto/WireCodec.h"
#include "support/hosts/TovraLayerHosts.h"

#include <QMap>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace StoreTest;

using Omissions
    = QMap<QString, QStringList>; // table -> columns left out; an empty list leaves the table out

class tst_TovraDBMigration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void newFileAnnouncesOnlyTheEnd();
    void currentFileIsLeftAlone();
    void announceSequences_data();
    void announceSequences();
    void stateColumnMigration();
    void starredFlagsMove();
    void vGroupIdFilledFromConvo();
    void migratedDefaultsDiffer();
    void fileNamesExported();
    void unmigratableFileIsClosed();
    void storedSettingsAppliedForActiveSession();

private:
    QString dbPath() const { return runtimeDataFilePath(TovraSchema::databaseFileName); }
    // Writes a file with every table of the current layout except the omissions; extra columns per
    // table.
    bool makeFixture(const Omissions &omit, const QMap<QString, QStringList> &extra = {},
        const QStringList &statements = {});
    bool initialize(RecordingListener *listener);
    QStringList columnsOf(const QString &table);
    // Gives type and default as one string: "INTEGER|1" for a default of 1, "INTEGER|" for none,
    // "missing" when the table has no such column.
    QString declaredDefault(const QString &table, const QString &column);
    QVariant scalar(const QString &sql);
    QTemporaryDir m_dir;
};

void tst_TovraDBMigration::initTestCase()
{
    // Test mode moves the QStandardPaths locations away from the user's real ones; the database
    // itself goes into the temporary directory set up below.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    runtimeSetupDirectories(m_dir.path());
    QVERIFY(TovraWire::registerSchemas());
}

void tst_TovraDBMigration::init()
{
    // The result is ignored because there may be no file to remove, as before the first test. The
    // preceding cleanup has closed the adapter, so the file is no longer in use here.
    QFile::remove(dbPath());
}

void tst_TovraDBMigration::cleanup()
{
    // QTest calls this after a failed test too, so an early return from a QVERIFY does not leave
    // the database open for the next one.
    TovraDBAdapter::closeDatabase();
    // A fresh host drops the callbacks a test installed. Some capture that test's local variables
    // by reference and must not be called by later tests.
    TovraLayerHosts::shared().store = TovraLayerStoreHost();
}

bool tst_TovraDBMigration::makeFixture(
    const Omissions &omit, const QMap<QString, QStringList> &extra, const QStringList &statements)
{
    // Lives until the function returns, so the raw connection is gone before initialize() opens
    // the file.
    RawDb raw(dbPath(), testKey());
    if (!raw.ok())
        return false;
    const QVector<ExpectedTable> schema = expectedSchema();
    for (const ExpectedTable &table : schema) {
        // value() gives an empty list for an unknown key as well, so contains() is what separates
        // "leave the table out" from "nothing left out". With { "Tovra_Files", {} } the table is
        // skipped; with no entry it is created in full.
        if (omit.contains(table.first) && omit.value(table.first).isEmpty())
            continue;
        // Extra columns come from the test, for example an old isStarred column that the current
        // layout does not have.
        QStringList more = extra.value(table.first);
        // The current layout: convoFlags and the account's lastLoginTime arrived through the
        // ladder as the last columns.
        if (table.first == QLatin1String("Tovra_Convo")
            && !omit.value(table.first).contains(QStringLiteral("convoFlags")))
            more.append(QStringLiteral("convoFlags INTEGER DEFAULT 0"));
        // Same rule as for convoFlags: the column is appended unless the test lists it as omitted,
        // since fixtureCreate is handed it as an extra and not as part of the expected table.
        if (table.first == QLatin1String("Tovra_Account")
            && !omit.value(table.first).contains(QStringLiteral("lastLoginTime")))
            more.append(QStringLiteral("lastLoginTime BIGINT DEFAULT 0"));
        QString error;
        if (!raw.exec(fixtureCreate(table.first, omit.value(table.first), more), &error)) {
            qWarning() << error;
            return false;
        }
    }
    // Runs after the last table is created, so rows may go into tables in any order. The first
    // failing statement ends the fixture and is logged with its error.
    for (const QString &sql : statements) {
        QString error;
        if (!raw.exec(sql, &error)) {
            qWarning() << sql << error;
            return false;
        }
    }
    return true;
}

bool tst_TovraDBMigration::initialize(RecordingListener *listener)
{
    // The flag is dropped here; unmigratableFileIsClosed, which checks it, calls initializeDB
    // directly.
    bool lockFailed = false;
    return TovraDBAdapter::initializeDB(0, testKey(), &lockFailed, listener);
}

QStringList tst_TovraDBMigration::columnsOf(const QString &table)
{
    // Declared before the query, so it is destroyed after it: the mutex stays held until the
    // result has been read and released.
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery q
        = TovraDBAdapter::runDatabaseQuery(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    QStringList names;
    // Column 1 of table_info is the name, in table order, which lets a test ask for the last
    // column. An unknown table yields no rows and so an empty list.
    while (q.next())
        names.append(q.value(1).toString());
    return names;
}

QString tst_TovraDBMigration::declaredDefault(const QString &table, const QString &column)
{
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery q
        = TovraDBAdapter::runDatabaseQuery(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    while (q.next()) {
        // Column 2 is the declared type and column 4 the default as SQL text. An empty-string
        // default therefore reads as two apostrophes, and a column without one reads as NULL,
        // which becomes an empty string.
        if (q.value(1).toString() == column)
            return q.value(2).toString() + QLatin1Char('|') + q.value(4).toString();
    }
    return QStringLiteral("missing");
}

QVariant tst_TovraDBMigration::scalar(const QString &sql)
{
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery q = TovraDBAdapter::runDatabaseQuery(sql);
    // Without a row the result is an invalid QVariant, which gives 0 from toInt() and true from
    // isNull(), the same as a NULL cell.
    return q.next() ? q.value(0) : QVariant();
}

void tst_TovraDBMigration::newFileAnnouncesOnlyTheEnd()
{
    RecordingListener listener;
    QVERIFY(initialize(&listener));
    // In these lists false is the closing event and true an announced step. A new file has the
    // closing event alone.
    QCOMPARE(listener.events, QList<bool>({ false }));
    // Even in a new file convoFlags comes after the columns of the create statement, so its
    // position is pinned along with its presence.
    QCOMPARE(columnsOf(QStringLiteral("Tovra_Convo")).last(), QStringLiteral("convoFlags"));
}

void tst_TovraDBMigration::currentFileIsLeftAlone()
{
    QVERIFY(makeFixture({}));
    RecordingListener listener;
    QVERIFY(initialize(&listener));
    // Unlike a new file, a file that is already current does not even produce the closing false.
    QVERIFY(listener.events.isEmpty());
    TovraDBAdapter::closeDatabase();
    // Opens the same file again with the same listener, so the empty list covers both opens.
    QVERIFY(initialize(&listener));
    QVERIFY(listener.events.isEmpty());
}

void tst_TovraDBMigration::announceSequences_data()
{
    QTest::addColumn<Omissions>("omit");
    QTest::addColumn<QList<bool>>("events");
    // One announced step gives one true, followed by the closing false.
    QTest::newRow("bodyText only")
        << Omissions { { "Tovra_Message", { "bodyText" } } } << QList<bool> { true, false };
    // Columns missing from two different tables are announced separately here, hence two trues
    // before the end.
    QTest::newRow("uspsSec and bodyText")
        << Omissions { { "Tovra_User", { "uspsSec" } }, { "Tovra_Message", { "bodyText" } } }
        << QList<bool> { true, true, false };
    // Some additions are not announced beforehand: the column is added, but the listener hears
    // nothing except the end.
    QTest::newRow("masterOfRoom only")
        << Omissions { { "Tovra_Convo", { "masterOfRoom" } } } << QList<bool> { false };
    QTest::newRow("files table only")
        << Omissions { { "Tovra_Files", {} } } << QList<bool> { true, false };
    QTest::newRow("last sign-in time only")
        << Omissions { { "Tovra_Account", { "lastLoginTime" } } } << QList<bool> { false };
    // Three missing columns give a single true, so the events do not count columns.
    QTest::newRow("account columns")
        << Omissions { { "Tovra_Account", { "bootTime", "lastMsgId", "rootKeys" } } }
        << QList<bool> { true, false };
    // Leaves out the widest set of tables and columns. The events do not add up over the tables:
    // the files table and the account columns each give a true when missing alone, yet the whole
    // set still gives two.
    QTest::newRow("old file") << Omissions {
        { "Tovra_User",
            { "uspsSec", "profileTimeStamp", "networkFlag", "isBlocked", "timeLastActive",
                "userCustomName" } },
        { "Tovra_Account",
            { "bootTime", "lastEnterpriseDirectoryUpdate", "lastMsgId", "networkId", "networkName",
                "networkAdminEmail", "networkImage", "networkVersion", "verifyInfo", "envJson",
                "refreshKey", "rootKeys" } },
        { "Tovra_Message",
            { "bodyText", "state", "vGroupID", "needsSync", "readTimestamp", "isRead", "bor",
                "isMsgStarred", "msgFileName" } },
        { "Tovra_Convo",
            { "destructTime", "convoType", "masterOfRoom", "roomPurpose", "createdBy",
                "createdDate", "guiVerificationState", "keyVerLastMsgType", "lastSortingTimestamp",
                "lastInboxTimestamp", "lastReadTimestamp", "lastViewTimestamp",
                "lastRecoverTimestamp", "convoFlags", "isConvoStarred", "bor" } },
        { "Tovra_ConvoUser", { "userSigningKey" } }, { "Tovra_Thumbnail", {} },
        { "Tovra_SyncMsgEvents", {} }, { "Tovra_Tombstone", {} }, { "Tovra_Files", {} }
    } << QList<bool> { true, true, false };
}

void tst_TovraDBMigration::announceSequences()
{
    QFETCH(Omissions, omit);
    QFETCH(QList<bool>, events);
    QVERIFY(makeFixture(omit));
    RecordingListener listener;
    QVERIFY(initialize(&listener));
    QCOMPARE(listener.events, events);
    // Every column of the current layout is there afterwards.
    const QVector<ExpectedTable> schema = expectedSchema();
    // Whatever was omitted, the opened file must have the full set of expected columns. Names are
    // compared without case, as SQLite itself treats them.
    for (const ExpectedTable &table : schema) {
        const QStringList actual = columnsOf(table.first);
        for (const QString &spec : table.second)
            QVERIFY2(actual.contains(parseColumn(spec).name, Qt::CaseInsensitive),
                qPrintable(table.first + QLatin1Char('.') + parseColumn(spec).name));
    }
    // Checked on its own because makeFixture adds this column separately from the expected table
    // list.
    QVERIFY(columnsOf(QStringLiteral("Tovra_Convo")).contains(QStringLiteral("convoFlags")));
}

void tst_TovraDBMigration::stateColumnMigration()
{
    // The rows are written before the state column exists, so their state has to be derived from
    // the data: 1 for a message with a conversation, 0 for one without. Rows of type 4006 and 4007
    // are deleted instead.
    QVERIFY(makeFixture({ { "Tovra_Message", { "state" } } }, {},
        { "INSERT INTO Tovra_Message (msgID, convo, type) VALUES ('in-convo', 1, '1000')",
            "INSERT INTO Tovra_Message (msgID, convo, type) VALUES ('no-convo', NULL, '1000')",
            "INSERT INTO Tovra_Message (msgID, convo, type) VALUES ('c6', 1, '4006')",
            "INSERT INTO Tovra_Message (msgID, convo, type) VALUES ('c7', 1, '4007')",
            "INSERT INTO Tovra_Message (msgID, convo, type) VALUES ('c8', 1, '4008')" }));
    RecordingListener listener;
    QVERIFY(initialize(&listener));
    QCOMPARE(listener.events, QList<bool>({ true, false }));
    QCOMPARE(
        scalar(QStringLiteral("SELECT state FROM Tovra_Message WHERE msgID='in-convo'")).toInt(),
        1);
    QCOMPARE(
        scalar(QStringLiteral("SELECT state FROM Tovra_Message WHERE msgID='no-convo'")).toInt(),
        0);
    // Type 4008 lies just past the two deleted types and shows that the deletion stops at 4007.
    QCOMPARE(scalar(QStringLiteral("SELECT state FROM Tovra_Message WHERE msgID='c8'")).toInt(), 1);
    QCOMPARE(
        scalar(QStringLiteral("SELECT count(*) FROM Tovra_Message WHERE type IN ('4006','4007')"))
            .toInt(),
        0);
}

void tst_TovraDBMigration::starredFlagsMove()
{
    // Builds the older layout, in which both tables had a column named isStarred and lacked the
    // newer isConvoStarred and isMsgStarred.
    QVERIFY(makeFixture(
        { { "Tovra_Convo", { "isConvoStarred" } }, { "Tovra_Message", { "isMsgStarred" } } },
        { { "Tovra_Convo", { "isStarred INTEGER" } },
            { "Tovra_Message", { "isStarred INTEGER" } } },
        { "INSERT INTO Tovra_Convo (vGroupID, isStarred) VALUES ('starred', 1)",
            "INSERT INTO Tovra_Convo (vGroupID, isStarred) VALUES ('plain', 0)",
            "INSERT INTO Tovra_Message (msgID, isStarred) VALUES ('m1', 1)" }));
    RecordingListener listener;
    QVERIFY(initialize(&listener));
    QCOMPARE(listener.events, QList<bool>({ false }));
    QCOMPARE(
        scalar(QStringLiteral("SELECT isConvoStarred FROM Tovra_Convo WHERE vGroupID='starred'"))
            .toInt(),
        1);
    QCOMPARE(scalar(QStringLiteral("SELECT isConvoStarred FROM Tovra_Convo WHERE vGroupID='plain'"))
                 .toInt(),
        0);
    // Both conversation rows are covered, so the old flag is set to NULL for the 0 of 'plain' as
    // well as for the 1 of 'starred'.
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM Tovra_Convo WHERE isStarred IS NOT NULL"))
                 .toInt(),
        0);
    QCOMPARE(
        scalar(QStringLiteral("SELECT isMsgStarred FROM Tovra_Message WHERE msgID='m1'")).toInt(),
        1);
    QVERIFY(
        scalar(QStringLiteral("SELECT isStarred FROM Tovra_Message WHERE msgID='m1'")).isNull());
    // The old column is emptied but stays in the table.
    QVERIFY(columnsOf(QStringLiteral("Tovra_Convo")).contains(QStringLiteral("isStarred")));
}

void tst_TovraDBMigration::vGroupIdFilledFromConvo()
{
    // The message with convo 7 must take the vGroupID of the conversation whose _id is 7,
    // 'group-seven'. A message with no conversation has nothing to copy from and keeps NULL.
    QVERIFY(makeFixture({ { "Tovra_Message", { "vGroupID" } } }, {},
        { "INSERT INTO Tovra_Convo (_id, vGroupID) VALUES (7, 'group-seven')",
            "INSERT INTO Tovra_Message (msgID, convo) VALUES ('with', 7)",
            "INSERT INTO Tovra_Message (msgID, convo) VALUES ('without', NULL)" }));
    RecordingListener listener;
    QVERIFY(initialize(&listener));
    QCOMPARE(listener.events, QList<bool>({ true, false }));
    QCOMPARE(
        scalar(QStringLiteral("SELECT vGroupID FROM Tovra_Message WHERE msgID='with'")).toString(),
        QStringLiteral("group-seven"));
    QVERIFY(scalar(QStringLiteral("SELECT vGroupID FROM Tovra_Message WHERE msgID='without'"))
                .isNull());
}

void tst_TovraDBMigration::migratedDefaultsDiffer()
{
    // Pins the defaults that the upgrade declares for the columns and the table it adds, together
    // with their effect on a row that was there before.
    QVERIFY(makeFixture(
        { { "Tovra_Message", { "isRead" } }, { "Tovra_Files", {} },
            { "Tovra_Account", { "networkId" } }, { "Tovra_Convo", { "roomPurpose" } } },
        {}, { "INSERT INTO Tovra_Message (msgID) VALUES ('old')" }));
    RecordingListener listener;
    QVERIFY(initialize(&listener));
    QCOMPARE(declaredDefault(QStringLiteral("Tovra_Message"), QStringLiteral("isRead")),
        QStringLiteral("INTEGER|1"));
    // SQLite gives existing rows the default of an added column, so a message from before the
    // column existed counts as read.
    QCOMPARE(
        scalar(QStringLiteral("SELECT isRead FROM Tovra_Message WHERE msgID='old'")).toInt(), 1);
    // Nothing follows the bar: in the table created by the upgrade this column has no default.
    QCOMPARE(declaredDefault(QStringLiteral("Tovra_Files"), QStringLiteral("destructTime")),
        QStringLiteral("INTEGER|"));
    QCOMPARE(declaredDefault(QStringLiteral("Tovra_Account"), QStringLiteral("networkId")),
        QStringLiteral("VARCHAR(64)|''"));
    QCOMPARE(declaredDefault(QStringLiteral("Tovra_Convo"), QStringLiteral("roomPurpose")),
        QStringLiteral("VARCHAR(150)|''"));
}

namespace {

// Serializes a message body with file metadata as hex digits, ready for an SQL X'...' literal. A
// null name or guid leaves that field unset, which is not the same as setting it to an empty
// string.
QString fileBodyHex(const char *name, const char *guid)
{
    MessageBody body;
    auto *meta = body.mutable_file()->mutable_filemetadata();
    if (name)
        meta->set_name(name);
    if (guid)
        meta->set_guid(guid);
    QByteArray bytes;
    TovraWire::toByteArray(body, &bytes);
    return QString::fromLatin1(bytes.toHex());
}

} // namespace

void tst_TovraDBMigration::fileNamesExported()
{
    const QString insert
        = QStringLiteral("INSERT INTO Tovra_Message (_id, type, bodyData) VALUES (%1, %2, X'%3')");
    // Five bodies cover the cases: a name holding the right-to-left override U+202E, a name with
    // quotes, a guid without a name, a named file in a message of another type, and bytes that are
    // no valid protobuf message. The first literal is split after \xae because a hex escape takes
    // in all hex digits that follow, and "fd" would be read as part of it.
    QVERIFY(makeFixture({ { "Tovra_Message", { "msgFileName" } } }, {},
        { insert.arg(1).arg(6000).arg(fileBodyHex("report\xe2\x80\xae"
                                                  "fdp.exe",
              "guid-1")),
            insert.arg(2).arg(6000).arg(fileBodyHex("it's \"quoted\".txt", nullptr)),
            insert.arg(3).arg(6000).arg(fileBodyHex(nullptr, "guid-3")),
            insert.arg(4).arg(1000).arg(fileBodyHex("not a file message", "guid-4")),
            QStringLiteral(
                "INSERT INTO Tovra_Message (_id, type, bodyData) VALUES (5, 6000, X'ffff')") }));
    RecordingListener listener;
    QVERIFY(initialize(&listener));
    QCOMPARE(listener.events, QList<bool>({ false }));
    // The override character must be gone. Left in, the name would be displayed as "reportexe.pdf"
    // although it ends in ".exe".
    QCOMPARE(scalar(QStringLiteral("SELECT msgFileName FROM Tovra_Message WHERE _id=1")).toString(),
        QStringLiteral("reportfdp.exe"));
    // Quotes are ordinary characters in a name and must arrive unchanged.
    QCOMPARE(scalar(QStringLiteral("SELECT msgFileName FROM Tovra_Message WHERE _id=2")).toString(),
        QStringLiteral("it's \"quoted\".txt"));
    QVERIFY(scalar(QStringLiteral("SELECT msgFileName FROM Tovra_Message WHERE _id=3")).isNull());
    // The body does carry a name, so the type 1000 alone keeps this row from being filled.
    QVERIFY(scalar(QStringLiteral("SELECT msgFileName FROM Tovra_Message WHERE _id=4")).isNull());
    // A body that cannot be parsed leaves the name NULL and does not make the open fail.
    QVERIFY(scalar(QStringLiteral("SELECT msgFileName FROM Tovra_Message WHERE _id=5")).isNull());
    QCOMPARE(
        scalar(
            QStringLiteral(
                "SELECT count(*) FROM sqlite_master WHERE name='Tovra_Message_msgFileName_Index'"))
            .toInt(),
        1);
    // Row 3 is listed although it has no name. Row 2 has no guid, row 4 is not of type 6000 and
    // row 5 cannot be read.
    QCOMPARE(TovraDBAdapter::storedFileGuids(), QStringList({ "guid-1", "guid-3" }));
}

void tst_TovraDBMigration::unmigratableFileIsClosed()
{
    // Without the members table its column cannot be added: the file is not used.
    QVERIFY(makeFixture({ { "Tovra_ConvoUser", {} }, { "Tovra_User", { "uspsSec" } } }));
    RecordingListener listener;
    // Starts as true so that the check below proves initializeDB itself wrote false: the failure
    // is not reported as a lock problem.
    bool lockFailed = true;
    QVERIFY(!TovraDBAdapter::initializeDB(0, testKey(), &lockFailed, &listener));
    QVERIFY(!lockFailed);
    QVERIFY(!TovraDBAdapter::isOpen());
    // The closing false arrives even though the open fails, so a listener that was told of a step
    // also learns that the work has ended.
    QCOMPARE(listener.events, QList<bool>({ true, false }));
}

void tst_TovraDBMigration::storedSettingsAppliedForActiveSession()
{
    int applied = 0;
    TovraLayerStoreHost &store = TovraLayerHosts::shared().store;
    store.on_sessionActive = [] { return true; };
    // Counts the calls in a local variable, so the second open can be shown to add none.
    store.on_applyStoredUserSettings = [&applied] { ++applied; };
    RecordingListener listener;
    QVERIFY(initialize(&listener));
    QCOMPARE(applied, 1);
    TovraDBAdapter::closeDatabase();
    // Changes the shared host through the reference. The next open sees an inactive session and
    // must leave the count at 1.
    store.on_sessionActive = [] { return false; };
    QVERIFY(initialize(&listener));
    QCOMPARE(applied, 1);
}

// Runs the tests under a QCoreApplication, without a display. The moc include is needed because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_TovraDBMigration)
#include "tst_TovraDBMigration.moc"
