/*
 * Checks the database adapter with keys the tests can compute themselves, from opening and locking
 * through schema and key file to file permissions. The adapter is used through static calls, so
 * its connection, current key, file name and data root are shared by all cases; init deletes the
 * files and cleanup closes the connection to keep cases apart. Statements run while the database
 * mutex is held, and a file is inspected from outside mostly after closeDatabase. The program has
 * a second role: started with --hold-lock it becomes a child process that keeps the database open,
 * which gives the locking test a real competitor.
 */
#include "ExpectedSchema.h"
#include "StoreTestSupport.h"
#include "core/runtime/TovraDirectories.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraSchema.h"
#include "support/hosts/TovraLayerHosts.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <cstdio>
#include <sys/stat.h>

using namespace StoreTest;

// Registers the status type so that the two tables of expected statuses can carry it through
// QVariant.
Q_DECLARE_METATYPE(TovraDatabaseStatus)

class tst_TovraDBAdapter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void newDatabaseIsEncrypted();
    void wrongKeyFailsAndLeavesFileAlone();
    void malformedKeyIsRefused_data();
    void malformedKeyIsRefused();
    void secondProcessGetsLockFailed();
    void renameRefusedWhileOpen();
    void initializeTwiceFails();

    void schemaTablesMatch();
    void schemaIndexesMatch();
    void schemaConstraints();
    void messageColumnIndexesFollowRecord();

    void createAndLoadKey();
    void loadKeyMode1DecodesBlob();
    void missingOrEmptyKeyFileGivesEmptyKey();
    void keyFileWriteFailureKeepsOldFile();
    void keyIsWipedOnClose();
    void forgetRemovesKeyFile();

    void filesAreOwnerOnlyOnFreshDataRoot();
    void existingFilesAreTightened();
    void loadKeyReportsWhy_data();
    void loadKeyReportsWhy();
    void openReportsWhy_data();
    void openReportsWhy();
    void journalCannotCorruptOnPowerLoss();

public:
    // Runs in the child process and is called from main, which is why it is public and static: no
    // test object exists there.
    static int holdLock(const QString &dataRoot, const QString &key);

private:
    QString dbPath() const { return runtimeDataFilePath(TovraSchema::databaseFileName); }
    // Opens an existing file as readily as it creates one, so cases also use it to reopen a
    // database.
    bool openNew(const QString &key, bool *lockFailed = nullptr);
    QTemporaryDir m_dir;
};

void tst_TovraDBAdapter::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    runtimeSetupDirectories(m_dir.path());
    // From here on the key for a password and blob is the one testKeyFor computes, so cases can
    // predict it without the core library.
    installTestKeyProvider();
}

void tst_TovraDBAdapter::init()
{
    QFile::remove(dbPath());
    QFile::remove(TovraDBAdapter::keyFilePath());
    // A rollback journal left beside a deleted database could be replayed into the next file of
    // that name, so companions have to go as well.
    for (const QString &companion : TovraDBAdapter::databaseCompanionPaths())
        QFile::remove(companion);
}

// Returns the permission bits, or -1 when the path cannot be examined. The mask drops the file
// type: 0100600 becomes 0600. lstat looks at a link itself and not at its target.
static int modeOf(const QString &path)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// Restores the process umask however the test ends.
struct UmaskScope
{
    // umask returns the mask it replaces, so one call both sets the new one and yields the value
    // to restore. The mask belongs to the whole process, so other files created in this scope are
    // affected too.
    explicit UmaskScope(mode_t mask)
        : old(::umask(mask))
    { }
    ~UmaskScope() { ::umask(old); }
    mode_t old;
};

void tst_TovraDBAdapter::cleanup()
{
    // Also runs after a failed case. It has to close the connection before the next init deletes
    // the files underneath it.
    TovraDBAdapter::closeDatabase();
}

// Gives every attempt its own listener and passes the lock result on only when the caller asks for
// it.
bool tst_TovraDBAdapter::openNew(const QString &key, bool *lockFailed)
{
    RecordingListener listener;
    bool locked = false;
    const bool ok = TovraDBAdapter::initializeDB(0, key, &locked, &listener);
    if (lockFailed)
        *lockFailed = locked;
    return ok;
}

void tst_TovraDBAdapter::newDatabaseIsEncrypted()
{
    QVERIFY(openNew(testKey()));
    QVERIFY(TovraDBAdapter::isOpen());
    {
        QMutexLocker locker(&TovraDBAdapter::databaseMutex());
        QVERIFY(TovraDBAdapter::executeStatement(
            QStringLiteral("INSERT INTO Tovra_User (userIDHash) VALUES ('visible-marker')")));
    }
    // The raw bytes are read only after the close, when the inserted row has reached the main
    // file.
    TovraDBAdapter::closeDatabase();
    const QByteArray bytes = fileBytes(dbPath());
    QVERIFY(bytes.size() > 0);
    // A plain SQLite file begins with this text, so its absence shows that the header is encrypted
    // too. The checks below look for row data and for a table name from the schema.
    QVERIFY(!bytes.startsWith("SQLite format 3"));
    QVERIFY(!bytes.contains("visible-marker"));
    QVERIFY(!bytes.contains("Tovra_User"));

    // The command-line tool reads it only with the key.
    const QString cli = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
    // Without the tool this part is skipped and the case still counts, since the byte checks above
    // have already run.
    if (!cli.isEmpty()) {
        QProcess noKey;
        noKey.start(cli, { dbPath(), QStringLiteral("SELECT count(*) FROM sqlite_master;") });
        QVERIFY(noKey.waitForFinished());
        // The schema cases find 13 tables and 9 named indexes, and sqlite_master also lists the
        // automatic ones. A readable file would therefore answer with a number in the twenties.
        QVERIFY(!noKey.readAllStandardOutput().trimmed().startsWith("2"));
        QVERIFY(noKey.exitCode() != 0 || !noKey.readAllStandardError().isEmpty());

        QProcess withKey;
        withKey.start(cli, { dbPath() });
        withKey.write(
            QStringLiteral("PRAGMA key = \"x'%1'\";\nSELECT userIDHash FROM Tovra_User;\n")
                .arg(testKey())
                .toUtf8());
        // Ends the tool's input so that it exits. Otherwise the wait below would time out.
        withKey.closeWriteChannel();
        QVERIFY(withKey.waitForFinished());
        QVERIFY(withKey.readAllStandardOutput().contains("visible-marker"));
    }

    // Reopening shows that the close has kept the row and that a file made by the adapter is
    // accepted again with the same key.
    QVERIFY(openNew(testKey()));
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery q
        = TovraDBAdapter::runDatabaseQuery(QStringLiteral("SELECT userIDHash FROM Tovra_User"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("visible-marker"));
}

void tst_TovraDBAdapter::wrongKeyFailsAndLeavesFileAlone()
{
    QVERIFY(openNew(testKey('a')));
    TovraDBAdapter::closeDatabase();
    const QByteArray before = fileBytes(dbPath());

    // Starts as true, so the check below proves that initializeDB resets it: a wrong key must not
    // be reported as a lock held by someone else.
    bool lockFailed = true;
    QVERIFY(!openNew(testKey('b'), &lockFailed));
    QVERIFY(!lockFailed);
    QVERIFY(!TovraDBAdapter::isOpen());
    // A failed open must also remove the default connection it registered, not merely close it, so
    // that the next attempt starts from nothing.
    QVERIFY(!QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection)));
    // Compares all bytes, so an attempt that wrote even a new header under the wrong key would be
    // noticed.
    QCOMPARE(fileBytes(dbPath()), before);

    QVERIFY(openNew(testKey('a')));
}

void tst_TovraDBAdapter::malformedKeyIsRefused_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("empty") << QString();
    // This row and the next lie one digit on either side of the required 64.
    QTest::newRow("63 digits") << QString(63, QLatin1Char('a'));
    QTest::newRow("65 digits") << QString(65, QLatin1Char('a'));
    // Has the right length, so only the check of the characters can refuse it.
    QTest::newRow("not hex") << QString(64, QLatin1Char('g'));
    QTest::newRow("quote breaks out") << QString(60, QLatin1Char('a')) + QStringLiteral("'\";x");
    QTest::newRow("passphrase") << QStringLiteral("correct horse battery staple");
}

void tst_TovraDBAdapter::malformedKeyIsRefused()
{
    QFETCH(QString, key);
    bool lockFailed = true;
    QVERIFY(!openNew(key, &lockFailed));
    QVERIFY(!lockFailed);
    // Nothing was created that a later attempt could mistake for a database.
    QVERIFY(!QFile::exists(dbPath()));
    // A refused key leaves no state behind that would block a valid one.
    QVERIFY(openNew(testKey()));
}

// Exits with 2 when the database cannot be opened and with 0 after an orderly release. The parent
// drives it through the pipes: it waits for the word on standard output and ends it by closing
// standard input.
int tst_TovraDBAdapter::holdLock(const QString &dataRoot, const QString &key)
{
    runtimeSetupDirectories(dataRoot);
    RecordingListener listener;
    bool lockFailed = false;
    if (!TovraDBAdapter::initializeDB(0, key, &lockFailed, &listener))
        return 2;
    std::fputs("LOCKED\n", stdout);
    // Output to a pipe is buffered, so without the flush the parent would not see the word while
    // the child sits in the loop below.
    std::fflush(stdout);
    // Holds the database until the parent closes our input.
    char buffer[64];
    // fgets returns null at end of input, which is what ends the wait. Lines that do arrive are
    // discarded.
    while (std::fgets(buffer, sizeof buffer, stdin)) { }
    TovraDBAdapter::closeDatabase();
    return 0;
}

void tst_TovraDBAdapter::secondProcessGetsLockFailed()
{
    QVERIFY(openNew(testKey()));
    // This process has to let go first, or the child could not get the database at all.
    TovraDBAdapter::closeDatabase();

    QProcess child;
    // Starts this same executable with three arguments, the count main looks for, and with the
    // same data root so that both processes compete for one file.
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--hold-lock"), m_dir.path(), testKey() });
    QVERIFY(child.waitForStarted());
    // The output is gathered: the macro evaluates its condition once more after it came true.
    QByteArray output;
    // Also stops when the child has ended, so a child that fails to open does not cost the full 30
    // seconds. The state check that follows tells the two outcomes apart.
    QTRY_VERIFY_WITH_TIMEOUT((output += child.readAllStandardOutput()).contains("LOCKED")
            || child.state() == QProcess::NotRunning,
        30000);
    QCOMPARE(child.state(), QProcess::Running);

    bool lockFailed = false;
    RecordingListener listener;
    // Starts as Ok, the one value a refused open must not leave in place.
    TovraDatabaseStatus status = TovraDatabaseStatus::Ok;
    QVERIFY(!TovraDBAdapter::initializeDB(0, testKey(), &lockFailed, &listener, &status));
    QVERIFY(lockFailed);
    QCOMPARE(status, TovraDatabaseStatus::Locked);
    QVERIFY(!TovraDBAdapter::isOpen());

    // Ends the child's read loop, after which it closes the database and exits with 0.
    child.closeWriteChannel();
    QVERIFY(child.waitForFinished());
    QCOMPARE(child.exitCode(), 0);
    // lockFailed is still true from the refused attempt, so the check after this also shows that a
    // successful open clears it.
    QVERIFY(openNew(testKey(), &lockFailed));
    QVERIFY(!lockFailed);
}

void tst_TovraDBAdapter::renameRefusedWhileOpen()
{
    QVERIFY(openNew(testKey()));
    QVERIFY(!TovraDBAdapter::setDatabaseName(QStringLiteral("other.sqlite")));
    // The refused call must leave the old name in force, since the open connection still belongs
    // to that file.
    QCOMPARE(TovraDBAdapter::databaseFileName(), QStringLiteral("tovra_db.sqlite"));
    TovraDBAdapter::closeDatabase();
    QVERIFY(TovraDBAdapter::setDatabaseName(QStringLiteral("other.sqlite")));
    // The key file's name is the database name with .tvr added, so a rename moves both together.
    QCOMPARE(
        TovraDBAdapter::keyFilePath(), runtimeDataFilePath(QStringLiteral("other.sqlite.tvr")));
    // The name is static state shared by all cases, so the usual one has to be put back.
    QVERIFY(TovraDBAdapter::setDatabaseName(QStringLiteral("tovra_db.sqlite")));
}

void tst_TovraDBAdapter::initializeTwiceFails()
{
    QVERIFY(openNew(testKey()));
    bool lockFailed = false;
    // Refused even though the key is the right one. The first connection must survive the attempt,
    // which the next check confirms.
    QVERIFY(!openNew(testKey(), &lockFailed));
    QVERIFY(TovraDBAdapter::isOpen());
}

void tst_TovraDBAdapter::schemaTablesMatch()
{
    QVERIFY(openNew(testKey()));
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    const QVector<ExpectedTable> schema = expectedSchema();
    QStringList expectedTables;
    for (const ExpectedTable &table : schema) {
        expectedTables.append(table.first);
        // A copy of the expected columns, in order, because the two tables below get further
        // entries. Added columns go at the end, where ALTER TABLE puts them, and rows are compared
        // by position.
        QStringList expected = table.second;
        // Every file, a new one too, receives convoFlags from the migration ladder.
        if (table.first == QLatin1String("Tovra_Convo"))
            expected.append(QStringLiteral("convoFlags INTEGER =0"));
        // Written in the notation parseColumn reads: name, type, then the default after the equals
        // sign, here 0.
        if (table.first == QLatin1String("Tovra_Account"))
            expected.append(QStringLiteral("lastLoginTime BIGINT =0"));
        // Each row describes one column: field 1 is the name, 2 the type, 3 the not-null flag, 4
        // the default and 5 the place in the primary key.
        QSqlQuery q = TovraDBAdapter::runDatabaseQuery(
            QStringLiteral("PRAGMA table_info(%1)").arg(table.first));
        int row = 0;
        while (q.next()) {
            // Guards the lookup below: a table with more columns than expected fails here and does
            // not read past the list's end.
            QVERIFY2(row < expected.size(), qPrintable(table.first));
            const ExpectedColumn c = parseColumn(expected.at(row));
            const QString where = table.first + QLatin1Char('.') + c.name;
            QCOMPARE(q.value(1).toString(), c.name);
            QVERIFY2(q.value(2).toString() == c.type,
                qPrintable(where + QStringLiteral(" type ") + q.value(2).toString()));
            QVERIFY2(q.value(3).toBool() == c.notNull, qPrintable(where));
            QVERIFY2(q.value(4).toString() == c.defaultValue,
                qPrintable(where + QStringLiteral(" default ") + q.value(4).toString()));
            QVERIFY2((q.value(5).toInt() == 1) == c.primaryKey, qPrintable(where));
            ++row;
        }
        // Catches the opposite case, columns that are expected but absent. A table that does not
        // exist gives no rows and ends up here with row at 0.
        QVERIFY2(row == expected.size(), qPrintable(table.first));
    }
    // Tables get ascending row numbers in sqlite_master as they are created, so this order is the
    // order of creation.
    QSqlQuery tables = TovraDBAdapter::runDatabaseQuery(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY rowid"));
    QStringList actual;
    while (tables.next())
        actual.append(tables.value(0).toString());
    // Creation order: account, convo, message, app, user, convo members, key pairs, errors,
    // thumbnails, moderators, room events, tombstones, files.
    QCOMPARE(actual,
        QStringList({ "Tovra_Account", "Tovra_Convo", "Tovra_Message", "Tovra_App", "Tovra_User",
            "Tovra_ConvoUser", "Tovra_KeyPair", "Tovra_Error", "Tovra_Thumbnail",
            "Tovra_RoomMaster", "Tovra_SyncMsgEvents", "Tovra_Tombstone", "Tovra_Files" }));
    // Compares against the names gathered from expectedSchema, so a table added to the list above
    // but not described there is noticed.
    QCOMPARE(actual.size(), expectedTables.size());
}

void tst_TovraDBAdapter::schemaIndexesMatch()
{
    QVERIFY(openNew(testKey()));
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    const QList<QPair<QString, QString>> expected = {
        { "Tovra_Convo_lastTimestamp", "Tovra_Convo:lastTimestamp" },
        { "Tovra_Message_msgID_Index", "Tovra_Message:msgID" },
        { "Tovra_Message_vGroupID_Index", "Tovra_Message:vGroupID" },
        { "Tovra_Message_convo_Index", "Tovra_Message:convo" },
        { "Tovra_Message_time_Index", "Tovra_Message:timestamp,usec" },
        { "Tovra_Message_unread_Index", "Tovra_Message:convo,class,timestamp,usec" },
        { "Tovra_Message_msgFileName_Index", "Tovra_Message:msgFileName" },
        { "Tovra_App_user_Index", "Tovra_App:user" },
        { "Tovra_KeyPair_ident_Index", "Tovra_KeyPair:identifier" },
    };
    // Indexes SQLite makes by itself for unique and primary key constraints have no SQL text and
    // are left out. Comparing the count means an extra named index fails the case as well.
    QSqlQuery named = TovraDBAdapter::runDatabaseQuery(QStringLiteral(
        "SELECT count(*) FROM sqlite_master WHERE type='index' AND sql IS NOT NULL"));
    QVERIFY(named.next());
    QCOMPARE(named.value(0).toInt(), expected.size());
    for (const auto &index : expected) {
        QSqlQuery table = TovraDBAdapter::runDatabaseQuery(
            QStringLiteral("SELECT tbl_name FROM sqlite_master WHERE type='index' AND name='%1'")
                .arg(index.first));
        QVERIFY2(table.next(), qPrintable(index.first));
        // Rows come in the order of the index's columns and field 2 is the column name. The joined
        // text therefore checks order too: timestamp,usec would not match usec,timestamp.
        QSqlQuery info = TovraDBAdapter::runDatabaseQuery(
            QStringLiteral("PRAGMA index_info(%1)").arg(index.first));
        QStringList columns;
        while (info.next())
            columns.append(info.value(2).toString());
        QCOMPARE(table.value(0).toString() + QLatin1Char(':') + columns.join(QLatin1Char(',')),
            index.second);
    }
}

void tst_TovraDBAdapter::schemaConstraints()
{
    QVERIFY(openNew(testKey()));
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    // Returns whether the statement was accepted, so a rejected duplicate is an ordinary false
    // result here.
    auto exec = [](const char *sql) {
        return TovraDBAdapter::executeStatement(QString::fromLatin1(sql));
    };
    // Each pair of lines runs the same insert twice: the first must work and the second must break
    // a unique constraint.
    QVERIFY(exec("INSERT INTO Tovra_ConvoUser (user, convo) VALUES (1, 2)"));
    QVERIFY(!exec("INSERT INTO Tovra_ConvoUser (user, convo) VALUES (1, 2)"));
    QVERIFY(exec("INSERT INTO Tovra_RoomMaster (master, room) VALUES (1, 2)"));
    QVERIFY(!exec("INSERT INTO Tovra_RoomMaster (master, room) VALUES (1, 2)"));
    QVERIFY(exec("INSERT INTO Tovra_SyncMsgEvents (convoID, msgID) VALUES (1, 'm')"));
    QVERIFY(!exec("INSERT INTO Tovra_SyncMsgEvents (convoID, msgID) VALUES (1, 'm')"));
    QVERIFY(exec("INSERT INTO Tovra_App (appIDHash) VALUES ('h')"));
    QVERIFY(!exec("INSERT INTO Tovra_App (appIDHash) VALUES ('h')"));
    // Foreign keys are declared, not enforced.
    QVERIFY(exec("INSERT INTO Tovra_Message (msgID, convo) VALUES ('orphan', 999)"));
    // The row was inserted with only two columns, so these four show their defaults. A failed or
    // dropped default would surface here and not in the insert.
    QSqlQuery q = TovraDBAdapter::runDatabaseQuery(QStringLiteral(
        "SELECT state, bor, msgFileName, isRead FROM Tovra_Message WHERE msgID='orphan'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 0);
    QCOMPARE(q.value(1).toInt(), -1);
    // Checks for a real null, since converting the value to text would give an empty string either
    // way.
    QVERIFY(q.isNull(2));
    QCOMPARE(q.value(3).toInt(), 0);
    // The constants read the columns declared with other spellings.
    QVERIFY(TovraDBAdapter::runDatabaseQuery(
        QStringLiteral("SELECT %1 FROM %2")
            .arg(TovraSchema::App::appIDHash, TovraSchema::App::table))
                .isActive());
    // The query is active only if SQLite accepted both names, so a constant that fits no column
    // fails here.
    QVERIFY(TovraDBAdapter::runDatabaseQuery(
        QStringLiteral("SELECT %1 FROM %2")
            .arg(TovraSchema::User::UserIDSec, TovraSchema::User::table))
                .isActive());
}

void tst_TovraDBAdapter::messageColumnIndexesFollowRecord()
{
    QVERIFY(openNew(testKey()));
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery all = TovraDBAdapter::runDatabaseQuery(QStringLiteral("SELECT * FROM Tovra_Message"));
    // Positions are looked up in the record of the actual query, so code reading messages does not
    // depend on the order of a SELECT.
    const MessageColumnIndexes full = TovraDBAdapter::messageColumnIndexes(all.record());
    QCOMPARE(full._id, 0);
    QCOMPARE(full.msgClass, 4);
    QCOMPARE(full.needsSync, 20);
    QCOMPARE(full.isRead, 21);
    QCOMPARE(full.bor, 22);
    QCOMPARE(full.msgFileName, 24);
    // Only two columns, in an order unlike the table's: bor moves from 22 to 0, and columns not
    // selected are reported as -1.
    QSqlQuery some
        = TovraDBAdapter::runDatabaseQuery(QStringLiteral("SELECT bor, msgID FROM Tovra_Message"));
    const MessageColumnIndexes part = TovraDBAdapter::messageColumnIndexes(some.record());
    QCOMPARE(part.bor, 0);
    QCOMPARE(part.msgID, 1);
    QCOMPARE(part._id, -1);
    QCOMPARE(part.bodyData, -1);
}

// Follows a key through its whole life: derive it and store the blob, open, close, derive it again
// from the stored blob and reopen.
void tst_TovraDBAdapter::createAndLoadKey()
{
    const QByteArray blob = QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10");
    bool ok = false;
    const QString key = TovraDBAdapter::createDatabaseKey(blob, QStringLiteral("pw"), &ok);
    QVERIFY(ok);
    QCOMPARE(key, testKeyFor(QStringLiteral("pw"), blob));
    QCOMPARE(TovraDBAdapter::currentDatabaseKey(), key);
    QCOMPARE(fileBytes(TovraDBAdapter::keyFilePath()), blob);
    QCOMPARE(TovraDBAdapter::readRawKeyBlob(), blob);
    // Mode 0 hands back the stored bytes unchanged, so it agrees with the raw read.
    QCOMPARE(TovraDBAdapter::readKeyBlob(0), blob);

    QVERIFY(openNew(key));
    TovraDBAdapter::closeDatabase();
    QCOMPARE(TovraDBAdapter::loadDatabaseKey(QStringLiteral("pw"), QString(), 0), key);
    QVERIFY(openNew(TovraDBAdapter::currentDatabaseKey()));
    TovraDBAdapter::closeDatabase();
    bool lockFailed = true;
    // Whatever key the provider gives for the wrong password, the open must fail, and the cleared
    // flag shows that it is not taken for a lock problem.
    QVERIFY(!openNew(
        TovraDBAdapter::loadDatabaseKey(QStringLiteral("wrong"), QString(), 0), &lockFailed));
    QVERIFY(!lockFailed);
}

void tst_TovraDBAdapter::loadKeyMode1DecodesBlob()
{
    const QByteArray blob("stored blob bytes");
    // The blob is stored already combined with the server hash. In mode 1 the adapter combines it
    // once more, which cancels out: 0x73 xor 0x0f is 0x7c, and 0x7c xor 0x0f is 0x73 again.
    QVERIFY(!TovraDBAdapter::createDatabaseKey(
        xorWith(blob, serverHashOf(QStringLiteral("pw"))), QStringLiteral("pw"))
                 .isEmpty());
    QCOMPARE(TovraDBAdapter::loadDatabaseKey(QStringLiteral("pw"), QString(), 1),
        testKeyFor(QStringLiteral("pw"), blob));
    // The decoded blob is not written back.
    QCOMPARE(TovraDBAdapter::readRawKeyBlob(), xorWith(blob, serverHashOf(QStringLiteral("pw"))));
}

void tst_TovraDBAdapter::missingOrEmptyKeyFileGivesEmptyKey()
{
    QVERIFY(!TovraDBAdapter::createDatabaseKey("blob", QStringLiteral("pw")).isEmpty());
    // The key derived a line earlier is still the current one, so an empty answer below cannot be
    // explained by there never having been a key.
    QFile::remove(TovraDBAdapter::keyFilePath());
    QCOMPARE(TovraDBAdapter::loadDatabaseKey(QStringLiteral("pw"), QString(), 0), QString());
    QVERIFY(TovraDBAdapter::readKeyBlob(1).isEmpty());

    QVERIFY(!TovraDBAdapter::createDatabaseKey("blob", QStringLiteral("pw")).isEmpty());
    QFile empty(TovraDBAdapter::keyFilePath());
    // Truncating leaves a file of zero bytes, which exists and can be read and so takes another
    // path than the absent file above.
    QVERIFY(empty.open(QIODevice::WriteOnly | QIODevice::Truncate));
    empty.close();
    QCOMPARE(TovraDBAdapter::loadDatabaseKey(QStringLiteral("pw"), QString(), 0), QString());
    // A failed load has to clear the current key left by createDatabaseKey, or a later open could
    // still use it.
    QCOMPARE(TovraDBAdapter::currentDatabaseKey(), QString());
}

void tst_TovraDBAdapter::keyFileWriteFailureKeepsOldFile()
{
    QVERIFY(!TovraDBAdapter::createDatabaseKey("old blob", QStringLiteral("pw")).isEmpty());
    // No key comes back for an empty blob: nothing is written.
    bool ok = true;
    QVERIFY(TovraDBAdapter::createDatabaseKey(QByteArray(), QStringLiteral("pw"), &ok).isEmpty());
    QVERIFY(!ok);
    QCOMPARE(TovraDBAdapter::readRawKeyBlob(), QByteArray("old blob"));

    // The key file's place taken by a folder: the write fails and is reported.
    QFile::remove(TovraDBAdapter::keyFilePath());
    // A folder at this path cannot be replaced by a file, which forces the write to fail after the
    // key has been derived.
    QVERIFY(QDir().mkpath(TovraDBAdapter::keyFilePath()));
    // ok is false already from the empty blob above, so here the empty result is the telling
    // check: no key is handed out when its blob could not be stored.
    QVERIFY(TovraDBAdapter::createDatabaseKey("new blob", QStringLiteral("pw"), &ok).isEmpty());
    QVERIFY(!ok);
    // init removes only files, so a folder left here would break the key file in every later case.
    QVERIFY(QDir(TovraDBAdapter::keyFilePath()).removeRecursively());
}

void tst_TovraDBAdapter::keyIsWipedOnClose()
{
    const QString key = TovraDBAdapter::createDatabaseKey("blob", QStringLiteral("pw"));
    QVERIFY(openNew(key));
    QCOMPARE(TovraDBAdapter::currentDatabaseKey(), key);
    TovraDBAdapter::closeDatabase();
    QCOMPARE(TovraDBAdapter::currentDatabaseKey(), QString());

    QString secret = QStringLiteral("0123abcd");
    // Overwrites the characters in place and keeps the length: 8 characters become 8 zeros. The
    // string is therefore not empty afterwards.
    TovraDBAdapter::wipeString(secret);
    QCOMPARE(secret.size(), 8);
    QCOMPARE(secret, QString(8, QChar(0)));
}

void tst_TovraDBAdapter::forgetRemovesKeyFile()
{
    QVERIFY(!TovraDBAdapter::createDatabaseKey("blob", QStringLiteral("pw")).isEmpty());
    TovraDBAdapter::forgetDatabaseKey();
    QVERIFY(!QFile::exists(TovraDBAdapter::keyFilePath()));
    // Forgetting covers memory as well as disk, so the key cannot be used again until a blob is
    // stored anew.
    QCOMPARE(TovraDBAdapter::currentDatabaseKey(), QString());
}

void tst_TovraDBAdapter::filesAreOwnerOnlyOnFreshDataRoot()
{
    QTemporaryDir fresh;
    QVERIFY(fresh.isValid());
    // Names a folder that does not exist yet. QTemporaryDir makes its own folder private, so only
    // one created by runtimeSetupDirectories can show which mode that function gives.
    const QString root = fresh.path() + QStringLiteral("/data");
    {
        UmaskScope mask(022); // the usual default, under which files came out 0644 and folders 0755
        runtimeSetupDirectories(root);
        QVERIFY(!TovraDBAdapter::createDatabaseKey("blob", QStringLiteral("pw")).isEmpty());
        QVERIFY(openNew(TovraDBAdapter::currentDatabaseKey()));
        QMutexLocker locker(&TovraDBAdapter::databaseMutex());
        QSqlDatabase db = TovraDBAdapter::database();
        // An uncommitted write keeps the journal or log on disk, so its mode can be examined while
        // it exists.
        QVERIFY(db.transaction());
        QVERIFY(TovraDBAdapter::executeStatement(
            QStringLiteral("INSERT INTO Tovra_User (userIDHash) VALUES ('u')")));
        // The journal or log of an open write exists now.
        bool companionSeen = false;
        for (const QString &companion : TovraDBAdapter::databaseCompanionPaths()) {
            if (!QFile::exists(companion))
                continue;
            companionSeen = true;
            QCOMPARE(modeOf(companion), 0600);
        }
        // Without this the loop would pass unnoticed if no companion file had existed.
        QVERIFY(companionSeen);
        QVERIFY(db.commit());
    }
    QCOMPARE(modeOf(TovraDBAdapter::keyFilePath()), 0600);
    QCOMPARE(modeOf(dbPath()), 0600);
    // The empty entry stands for the root folder itself.
    for (const QString &folder :
        { QString(), QStringLiteral("/temp"), QStringLiteral("/temp/verify"),
            QStringLiteral("/temp/attachments"), QStringLiteral("/temp/preview"),
            QStringLiteral("/temp/shredder"), QStringLiteral("/minidump") })
        QVERIFY2(modeOf(root + folder) == 0700, qPrintable(root + folder));

    // Has to happen before the function returns, because the temporary folder is then deleted. The
    // data root goes back to the shared one that later cases use.
    TovraDBAdapter::closeDatabase();
    runtimeSetupDirectories(m_dir.path());
}

void tst_TovraDBAdapter::existingFilesAreTightened()
{
    // With this mask a plainly created file gets 0666 without 022, that is 0644, so owner-only
    // modes cannot come from the environment.
    UmaskScope mask(022);
    QVERIFY(!TovraDBAdapter::createDatabaseKey("blob", QStringLiteral("pw")).isEmpty());
    QVERIFY(openNew(TovraDBAdapter::currentDatabaseKey()));
    TovraDBAdapter::closeDatabase();
    // As an older version left them.
    QVERIFY(::chmod(QFile::encodeName(dbPath()).constData(), 0644) == 0);
    QVERIFY(::chmod(QFile::encodeName(TovraDBAdapter::keyFilePath()).constData(), 0644) == 0);
    const QString journal = dbPath() + QStringLiteral("-journal");
    QFile stale(journal);
    QVERIFY(stale.open(QIODevice::WriteOnly)); // empty: nothing to roll back
    stale.close();
    QVERIFY(::chmod(QFile::encodeName(journal).constData(), 0644) == 0);

    // Reading the key and opening the database are the only steps between the loosened modes and
    // the checks, so the tightening has to happen there.
    QVERIFY(openNew(TovraDBAdapter::loadDatabaseKey(QStringLiteral("pw"), QString(), 0)));
    QCOMPARE(modeOf(dbPath()), 0600);
    // SQLite may delete the stale journal or keep it. Gone (-1) and owner-only are both accepted,
    // still readable by others is not.
    QVERIFY(modeOf(journal) == -1 || modeOf(journal) == 0600);
    // A new key file replaces the old one owner-only.
    QVERIFY(!TovraDBAdapter::createDatabaseKey("blob", QStringLiteral("pw")).isEmpty());
    QCOMPARE(modeOf(TovraDBAdapter::keyFilePath()), 0600);
}

void tst_TovraDBAdapter::loadKeyReportsWhy_data()
{
    // The first three words set up a state of the path, and other text is written into the file as
    // the blob itself.
    QTest::addColumn<QString>("keyFile"); // "missing", "empty", "folder" or the blob
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("mode");
    QTest::addColumn<TovraDatabaseStatus>("expected");
    QTest::newRow("right password") << "blob"
                                    << "pw" << 0 << TovraDatabaseStatus::Ok;
    QTest::newRow("wrong password") << "blob"
                                    << "wrong" << 0 << TovraDatabaseStatus::WrongPassword;
    QTest::newRow("wrong password, server-hash mode")
        << "blob"
        << "wrong" << 1 << TovraDatabaseStatus::WrongPassword;
    QTest::newRow("no key file") << "missing"
                                 << "pw" << 0 << TovraDatabaseStatus::KeyFileMissing;
    QTest::newRow("empty key file") << "empty"
                                    << "pw" << 1 << TovraDatabaseStatus::KeyFileEmpty;
    QTest::newRow("unreadable key file") << "folder"
                                         << "pw" << 0 << TovraDatabaseStatus::KeyFileUnreadable;
}

void tst_TovraDBAdapter::loadKeyReportsWhy()
{
    QFETCH(QString, keyFile);
    QFETCH(QString, password);
    QFETCH(int, mode);
    QFETCH(TovraDatabaseStatus, expected);
    // Like the core library: only the password the blob was sealed with gives a key.
    TovraLayerStoreHost &store = TovraLayerHosts::shared().store;
    // Keeps the installed provider, so that the stricter one below still gets its keys from it for
    // the right password.
    const auto derive = store.on_databaseKeyFromPassword;
    store.on_databaseKeyFromPassword
        = [derive](const QString &pw, const QByteArray &blob, TovraDatabaseStatus *status) {
              *status = TovraDatabaseStatus::WrongPassword;
              return pw == QLatin1String("pw") ? derive(pw, blob, status) : QString();
          };

    const QString path = TovraDBAdapter::keyFilePath();
    if (keyFile == QLatin1String("folder")) {
        // A folder in the file's place exists but cannot be read as a file, which tells unreadable
        // from absent.
        QVERIFY(QDir().mkpath(path));
    } else if (keyFile != QLatin1String("missing")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(keyFile == QLatin1String("empty") ? QByteArray() : keyFile.toUtf8());
    }
    // Begins with a value other than the expected one, so a load that leaves the status untouched
    // is caught.
    TovraDatabaseStatus status = expected == TovraDatabaseStatus::Ok ? TovraDatabaseStatus::Failed
                                                                     : TovraDatabaseStatus::Ok;
    const QString key = TovraDBAdapter::loadDatabaseKey(password, QString(), mode, &status);
    // The folder and the replaced hook are undone before the comparisons, since a failing QCOMPARE
    // returns at once and would leave both to the next case.
    QDir(path).removeRecursively();
    installTestKeyProvider();
    QCOMPARE(status, expected);
    QCOMPARE(key.isEmpty(), expected != TovraDatabaseStatus::Ok);
}

void tst_TovraDBAdapter::openReportsWhy_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<TovraDatabaseStatus>("expected");
    // A wrong key and a damaged file share one status: decrypted with the wrong key, a good file
    // is as meaningless as random bytes.
    QTest::newRow("wrong key") << "wrong key" << TovraDatabaseStatus::NotADatabase;
    QTest::newRow("damaged file") << "damaged" << TovraDatabaseStatus::NotADatabase;
    QTest::newRow("already open") << "open" << TovraDatabaseStatus::AlreadyOpen;
    QTest::newRow("malformed key") << "malformed" << TovraDatabaseStatus::Failed;
    QTest::newRow("fine") << "" << TovraDatabaseStatus::Ok;
}

void tst_TovraDBAdapter::openReportsWhy()
{
    QFETCH(QString, setup);
    QFETCH(TovraDatabaseStatus, expected);
    // Valid by default, so each setup below changes just the one thing that should make the open
    // fail.
    QString key = testKey('a');
    if (setup == QLatin1String("wrong key")) {
        QVERIFY(openNew(testKey('a')));
        TovraDBAdapter::closeDatabase();
        key = testKey('b');
    } else if (setup == QLatin1String("damaged")) {
        QFile file(dbPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Large enough to hold complete pages, so the file is refused for its content and not for
        // being too short.
        file.write(QByteArray(8192, '\x5a'));
    } else if (setup == QLatin1String("open")) {
        QVERIFY(openNew(testKey('a')));
    } else if (setup == QLatin1String("malformed")) {
        key = QStringLiteral("not a key");
    }
    RecordingListener listener;
    bool lockFailed = false;
    // Seeded with a wrong answer, as the adapter has to write the status on success and on failure
    // alike.
    TovraDatabaseStatus status = expected == TovraDatabaseStatus::Ok ? TovraDatabaseStatus::Failed
                                                                     : TovraDatabaseStatus::Ok;
    const bool opened = TovraDBAdapter::initializeDB(0, key, &lockFailed, &listener, &status);
    QCOMPARE(status, expected);
    QCOMPARE(opened, expected == TovraDatabaseStatus::Ok);
    QVERIFY(!lockFailed);
}

void tst_TovraDBAdapter::journalCannotCorruptOnPowerLoss()
{
    QVERIFY(openNew(testKey()));
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    // Gives the setting in lower case, or an empty text when no row comes back. Converted to a
    // number that is 0, which fails the checks below.
    auto pragma = [](const char *name) {
        QSqlQuery q
            = TovraDBAdapter::runDatabaseQuery(QStringLiteral("PRAGMA ") + QLatin1String(name));
        return q.next() ? q.value(0).toString().toLower() : QString();
    };
    const QString journal = pragma("journal_mode");
    // The values rise with strictness: 0 is OFF, 1 NORMAL, 2 FULL and 3 EXTRA, so the checks below
    // can ask for a minimum.
    const int synchronous = pragma("synchronous").toInt();
    QCOMPARE(pragma("locking_mode"), QStringLiteral("exclusive"));
    QCOMPARE(pragma("temp_store").toInt(), 2); // memory
    // The log needs NORMAL at least; a rollback journal needs FULL.
    if (journal == QLatin1String("wal"))
        QVERIFY2(synchronous >= 1, qPrintable(QString::number(synchronous)));
    else
        QVERIFY2(synchronous >= 2,
            qPrintable(journal + QLatin1Char(' ') + QString::number(synchronous)));
}

// Written by hand because the executable has two roles. The lock holder's arguments have to be
// recognised before qExec, which would take them for test options.
int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--hold-lock") == 0) {
        QCoreApplication app(argc, argv);
        // The path is decoded with the local encoding, as it may hold any characters, while the
        // key consists of hex digits and fits Latin-1.
        return tst_TovraDBAdapter::holdLock(
            QString::fromLocal8Bit(argv[2]), QString::fromLatin1(argv[3]));
    }
    QCoreApplication app(argc, argv);
    tst_TovraDBAdapter test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_TovraDBAdapter.moc"
