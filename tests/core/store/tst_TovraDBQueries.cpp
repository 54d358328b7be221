/*
 * Runs the adapter's queries and the TovraError record against a real database file, often with
 * quotes or pieces of SQL in the values, to show that text is matched as data. Before a test, init
 * creates an empty file and installs the value encryption callbacks through which error texts are
 * stored and read. Rows are written directly under the adapter's mutex, and the calls under test
 * then read or delete them. User lookups return objects from the shared tovraUserList, so tests
 * that fill this list also clear it.
 */
#include "StoreTestSupport.h"
#include "core/runtime/TovraDirectories.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraError.h"
#include "core/store/TovraGlobalLists.h"
#include "core/store/TovraSchema.h"
#include "support/hosts/TovraLayerHosts.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace StoreTest;

namespace {

// Serves as a message or a user. The tests set its id and compare its address; they need nothing
// else from it.
class TestRecord : public TovraDBObject
{
public:
    void emptyHook() override { }
};

// Stand-in for the session's value encryption: reversible, clearly not the plain text.
QByteArray testEncrypt(const QString &plain, int *status)
{
    *status = 1;
    // Encryption and decryption use the same pad, so applying both gives the original text back.
    return xorWith(plain.toUtf8(), "test-pad");
}

// Empty input sets status 0. A NULL stringSec column takes this path and makes TovraError use its
// fixed text.
QString testDecrypt(const QByteArray &cipher, int *status)
{
    *status = cipher.isEmpty() ? 0 : 1;
    return QString::fromUtf8(xorWith(cipher, "test-pad"));
}

} // namespace

class tst_TovraDBQueries : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void unreadCountSplitsPosition_data();
    void unreadCountSplitsPosition();
    void messageExistsBindsId_data();
    void messageExistsBindsId();
    void inboxStubsDeletedUnlessLegacy();
    void inboxStubQueryText();
    void userByAliasHash();
    void fileRegisterBindsPaths_data();
    void fileRegisterBindsPaths();
    void closedDatabaseGivesZero();

    void errorInsertLoadUpdate();
    void errorWithoutMessage();
    void errorTextUnreadable();
    void errorDeletes();
    void failedErrorInsertStaysDirty();

private:
    void exec(const QString &sql);
    QTemporaryDir m_dir;
};

void tst_TovraDBQueries::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    runtimeSetupDirectories(m_dir.path());
}

void tst_TovraDBQueries::init()
{
    // Each test starts from an empty file, so exact row counts and an expected first id do not
    // depend on test order.
    QFile::remove(runtimeDataFilePath(TovraSchema::databaseFileName));
    TovraLayerStoreHost &store = TovraLayerHosts::shared().store;
    // Installed before the database is opened, and again for each test, because cleanup replaces
    // the whole host.
    store.on_encryptString = &testEncrypt;
    store.on_decryptString = &testDecrypt;
    RecordingListener listener;
    bool lockFailed = false;
    QVERIFY(TovraDBAdapter::initializeDB(0, testKey(), &lockFailed, &listener));
}

void tst_TovraDBQueries::cleanup()
{
    TovraDBAdapter::closeDatabase();
    TovraLayerHosts::shared().store = TovraLayerStoreHost();
}

// Takes the mutex itself; code that already holds it calls executeStatement directly, as
// messageExistsBindsId does. A failed QVERIFY2 returns from this helper only: the test is marked
// as failed, but its function goes on.
void tst_TovraDBQueries::exec(const QString &sql)
{
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QVERIFY2(TovraDBAdapter::executeStatement(sql), qPrintable(sql));
}

void tst_TovraDBQueries::unreadCountSplitsPosition_data()
{
    // A position is seconds and microseconds in one number: (100, 5) becomes 100 * 1000000 + 5 =
    // 100000005. The table keeps the two parts in separate columns.
    QTest::addColumn<qint64>("position");
    QTest::addColumn<int>("unread");
    // Received messages at (100, 5), (100, 6), (101, 0); a sent one at (200, 0).
    QTest::newRow("before all") << qint64(99) * 1000000 << 3;
    // A message exactly at the position counts as read, which leaves (100, 6) and (101, 0).
    QTest::newRow("exactly at first") << qint64(100) * 1000000 + 5 << 2;
    // Leaves (101, 0). Its microseconds, 0, are below the 6 of the position, so seconds have to
    // decide before microseconds are compared.
    QTest::newRow("one usec later") << qint64(100) * 1000000 + 6 << 1;
    // The message at (200, 0) is later but has class 2, and so it is not counted.
    QTest::newRow("at the last received") << qint64(101) * 1000000 << 0;
    QTest::newRow("after all") << qint64(300) * 1000000 << 0;
}

void tst_TovraDBQueries::unreadCountSplitsPosition()
{
    QFETCH(qint64, position);
    QFETCH(int, unread);
    exec(QStringLiteral(
        "INSERT INTO Tovra_Message (convo, class, timestamp, usec) VALUES (4, 1, 100, 5)"));
    exec(QStringLiteral(
        "INSERT INTO Tovra_Message (convo, class, timestamp, usec) VALUES (4, 1, 100, 6)"));
    exec(QStringLiteral(
        "INSERT INTO Tovra_Message (convo, class, timestamp, usec) VALUES (4, 1, 101, 0)"));
    exec(QStringLiteral(
        "INSERT INTO Tovra_Message (convo, class, timestamp, usec) VALUES (4, 2, 200, 0)"));
    // Later than all tested positions but in conversation 5, so it would raise each count if the
    // conversation were ignored.
    exec(QStringLiteral(
        "INSERT INTO Tovra_Message (convo, class, timestamp, usec) VALUES (5, 1, 500, 0)"));
    QCOMPARE(TovraDBAdapter::unreadCount(4, position), unread);
}

void tst_TovraDBQueries::messageExistsBindsId_data()
{
    QTest::addColumn<QString>("msgId");
    QTest::newRow("plain") << QStringLiteral("abc123");
    QTest::newRow("apostrophe") << QStringLiteral("it's");
    // Pasted into the SQL text, this id would close the literal and make the condition true for
    // all rows.
    QTest::newRow("injection") << QStringLiteral("x' OR '1'='1");
    QTest::newRow("double quote") << QStringLiteral("say \"hi\"");
}

void tst_TovraDBQueries::messageExistsBindsId()
{
    QFETCH(QString, msgId);
    QVERIFY(!TovraDBAdapter::messageExists(msgId, false));
    {
        // The inner block ends the lock before messageExists is called again below.
        QMutexLocker locker(&TovraDBAdapter::databaseMutex());
        QSqlQuery q(TovraDBAdapter::database());
        QVERIFY(
            q.prepare(QStringLiteral("INSERT INTO Tovra_Message (msgID, state) VALUES (?, 0)")));
        // Bound here too, so that the stored id is exactly the test text, quotes included.
        q.addBindValue(msgId);
        QVERIFY(q.exec());
        // A row with state 1 under another id. It would make the check with true succeed if the id
        // did not restrict the match.
        QVERIFY(TovraDBAdapter::executeStatement(
            QStringLiteral("INSERT INTO Tovra_Message (msgID, state) VALUES ('other', 1)")));
    }
    QVERIFY(TovraDBAdapter::messageExists(msgId, false));
    // With true as second argument a row in state 0 does not count, although its id matches.
    QVERIFY(!TovraDBAdapter::messageExists(msgId, true));
    QVERIFY(!TovraDBAdapter::messageExists(msgId + QLatin1Char('x'), false));
}

void tst_TovraDBQueries::inboxStubsDeletedUnlessLegacy()
{
    exec(QStringLiteral("INSERT INTO Tovra_Message (msgID, state) VALUES ('stub1', 0)"));
    exec(QStringLiteral("INSERT INTO Tovra_Message (msgID, state) VALUES ('stub2', 0)"));
    exec(QStringLiteral("INSERT INTO Tovra_Message (msgID, state) VALUES ('kept', 1)"));
    TovraLayerStoreHost &store = TovraLayerHosts::shared().store;
    // With legacy download on, nothing is deleted and the result is 0. With it off, the same call
    // removes the two rows in state 0 and returns 2, while 'kept' with state 1 stays.
    store.on_legacyDownload = [] { return true; };
    QCOMPARE(TovraDBAdapter::deleteInboxMessageStubs(), 0);
    QVERIFY(TovraDBAdapter::messageExists(QStringLiteral("stub1"), false));
    store.on_legacyDownload = [] { return false; };
    QCOMPARE(TovraDBAdapter::deleteInboxMessageStubs(), 2);
    QVERIFY(!TovraDBAdapter::messageExists(QStringLiteral("stub2"), false));
    QVERIFY(TovraDBAdapter::messageExists(QStringLiteral("kept"), true));
}

void tst_TovraDBQueries::inboxStubQueryText()
{
    // The text is compared to the letter, so a changed column order or condition fails here.
    QCOMPARE(TovraDBAdapter::inboxStubQuery(),
        QStringLiteral(
            "SELECT _id,state,msgID,vGroupID,type,readTimestamp,timestamp,usec,senderUserID,"
            "senderAppID,destructTime FROM Tovra_Message WHERE state=0 AND class=1 ORDER BY "
            "timestamp ASC"));
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    // Also runs the query: isActive() is true only after a successful execution, so the named
    // columns must exist in the table.
    QVERIFY(TovraDBAdapter::runDatabaseQuery(TovraDBAdapter::inboxStubQuery()).isActive());
}

void tst_TovraDBQueries::userByAliasHash()
{
    TovraLayerStoreHost &store = TovraLayerHosts::shared().store;
    // Returns a usable alias even when it reports status 7. Since 'alias:broken' is in the table
    // and its user in the list, the status alone must lead to nullptr.
    store.on_secureAlias = [](const QString &name, int *status) {
        *status = name == QLatin1String("broken") ? 7 : 1;
        return QStringLiteral("alias:") + name;
    };
    // The doubled apostrophe is SQL escaping; the stored alias has one apostrophe and two double
    // quotes.
    exec(QStringLiteral("INSERT INTO Tovra_User (userIDHash, userAliasHash) VALUES ('hash-1', "
                        "'alias:o''brien \"x\"')"));
    exec(QStringLiteral(
        "INSERT INTO Tovra_User (userIDHash, userAliasHash) VALUES ('hash-2', 'alias:uncached')"));
    exec(QStringLiteral(
        "INSERT INTO Tovra_User (userIDHash, userAliasHash) VALUES ('hash-3', 'alias:broken')"));
    // A double-quoted alias would name a column: this one names userAliasHash itself.
    exec(QStringLiteral(
        "INSERT INTO Tovra_User (userIDHash, userAliasHash) VALUES ('hash-4', 'userAliasHash')"));
    // The list holds the addresses of these local objects, so it has to be cleared before they go
    // out of scope.
    TestRecord cached;
    TestRecord cachedBroken;
    TestRecord cachedColumn;
    tovraUserList()->addItem(QStringLiteral("hash-1"), &cached);
    tovraUserList()->addItem(QStringLiteral("hash-3"), &cachedBroken);
    tovraUserList()->addItem(QStringLiteral("hash-4"), &cachedColumn);

    QCOMPARE(TovraDBAdapter::findUserByAliasHash(QStringLiteral("o'brien \"x\"")), &cached);
    // The row exists, but 'hash-2' was not added to the list. The lookup returns nullptr and does
    // not create an object.
    QCOMPARE(TovraDBAdapter::findUserByAliasHash(QStringLiteral("uncached")), nullptr);
    QCOMPARE(TovraDBAdapter::findUserByAliasHash(QStringLiteral("broken")), nullptr);
    QCOMPARE(TovraDBAdapter::findUserByAliasHash(QString()), nullptr);
    QCOMPARE(TovraDBAdapter::findUserByAliasHash(QStringLiteral("nobody")), nullptr);
    // Placed between double quotes in the SQL text, this alias would turn the condition into one
    // that is true for all rows, and three of those have a listed user.
    store.on_secureAlias = [](const QString &, int *status) {
        *status = 1;
        return QStringLiteral("alias:\" OR 1=1 OR \"");
    };
    QCOMPARE(TovraDBAdapter::findUserByAliasHash(QStringLiteral("anyone")), nullptr);

    tovraUserList()->clear();
}

void tst_TovraDBQueries::fileRegisterBindsPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("plain") << QStringLiteral("/data/temp/a.bin");
    QTest::newRow("apostrophe") << QStringLiteral("/data/temp/it's here.bin");
    // Pasted into the statement, this path would end the value list and drop the table. The later
    // reads from Tovra_Files show that it is still there.
    QTest::newRow("quotes and injection")
        << QStringLiteral("/x'); DROP TABLE Tovra_Files; --\".bin");
    // Spelled as UTF-8 bytes, so the test does not depend on the encoding of the source file.
    QTest::newRow("unicode") << QString::fromUtf8("/data/\xc3\xa9t\xc3\xa9/\xe6\x96\x87.txt");
}

void tst_TovraDBQueries::fileRegisterBindsPaths()
{
    QFETCH(QString, path);
    QVERIFY(TovraDBAdapter::setFileState(path, 0));
    // Registering the same path twice must not add a second entry; the next read expects the path
    // exactly once.
    QVERIFY(TovraDBAdapter::setFileState(path, 0));
    QVERIFY(TovraDBAdapter::setFileState(QStringLiteral("/other"), 3));
    QCOMPARE(TovraDBAdapter::fileNamesWithState(0), QStringList({ path }));
    QCOMPARE(TovraDBAdapter::fileNamesWithState(3), QStringList({ QStringLiteral("/other") }));
    QVERIFY(TovraDBAdapter::deleteFileRecord(path));
    QVERIFY(TovraDBAdapter::fileNamesWithState(0).isEmpty());
    // Deleting one path leaves the entry for '/other' in place.
    QCOMPARE(TovraDBAdapter::fileNamesWithState(3).size(), 1);
}

void tst_TovraDBQueries::closedDatabaseGivesZero()
{
    // cleanup closes the database once more, so closeDatabase has to accept one that is already
    // closed.
    TovraDBAdapter::closeDatabase();
    QCOMPARE(TovraDBAdapter::unreadCount(1, 0), 0);
    QCOMPARE(TovraDBAdapter::deleteInboxMessageStubs(), 0);
    QVERIFY(!TovraDBAdapter::messageExists(QStringLiteral("x"), false));
    QVERIFY(TovraDBAdapter::fileNamesWithState(0).isEmpty());
}

void tst_TovraDBQueries::errorInsertLoadUpdate()
{
    TestRecord message;
    message.id = 42;
    TestRecord user;
    TovraCore::TovraError error;
    // set() writes the row at once: afterwards the record has a positive id and is no longer
    // dirty. The message's id, 42, becomes msgRef.
    error.set(17, QStringLiteral("Recipient's key is missing"), &message, &user,
        QStringLiteral("user'hash"));
    QVERIFY(error.id > 0);
    QVERIFY(!error.dirty);
    QCOMPARE(error.msgRef(), 42);
    QVERIFY(!error.Save()); // unchanged: nothing to write
    {
        QMutexLocker locker(&TovraDBAdapter::databaseMutex());
        QSqlQuery q = TovraDBAdapter::runDatabaseQuery(
            QStringLiteral("SELECT msgRef, userRef, code, stringSec FROM Tovra_Error"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 42);
        QCOMPARE(q.value(1).toString(), QStringLiteral("user'hash"));
        QCOMPARE(q.value(2).toInt(), 17);
        // The column holds the output of the encryption callback, so a word of the plain text must
        // not appear in it.
        QVERIFY(!q.value(3).toByteArray().contains("Recipient"));
    }

    // Loading finds the user through the stored hash, so the user has to be in the list first. The
    // message is not looked up but handed to the constructor.
    tovraUserList()->addItem(QStringLiteral("user'hash"), &user);
    TovraCore::TovraError loaded(error.id, &message);
    QCOMPARE(loaded.id, error.id);
    QCOMPARE(loaded.code(), 17);
    QCOMPARE(loaded.msgRef(), 42);
    QCOMPARE(loaded.user(), &user);
    QCOMPARE(loaded.message(), &message);
    QCOMPARE(loaded.errorText(), QStringLiteral("Recipient's key is missing"));
    tovraUserList()->clear();

    loaded.setText(QStringLiteral("changed"));
    QVERIFY(!loaded.Save()); // an update is not an insert
    QVERIFY(!loaded.dirty);
    // A fresh load shows that the changed text reached the table. The list is empty by now, so the
    // user stays null although the row still names one.
    TovraCore::TovraError again(error.id, nullptr);
    QCOMPARE(again.errorText(), QStringLiteral("changed"));
    QVERIFY(again.user() == nullptr); // user not in the list
}

void tst_TovraDBQueries::errorWithoutMessage()
{
    TovraCore::TovraError error;
    error.set(3, QStringLiteral("x"), nullptr, nullptr, QString());
    QVERIFY(error.id > 0);
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery q = TovraDBAdapter::runDatabaseQuery(
        QStringLiteral("SELECT msgRef, userRef FROM Tovra_Error"));
    QVERIFY(q.next());
    // A null message and an empty user hash are stored as SQL NULL, not as 0 or an empty string.
    QVERIFY(q.isNull(0));
    QVERIFY(q.isNull(1));
}

void tst_TovraDBQueries::errorTextUnreadable()
{
    exec(QStringLiteral(
        "INSERT INTO Tovra_Error (_id, msgRef, code, stringSec) VALUES (9, 1, 2, NULL)"));
    TovraCore::TovraError error(9, nullptr);
    QCOMPARE(error.id, 9);
    // The row exists and loads, but its text is NULL, so decryption reports status 0 and the fixed
    // text is returned.
    QCOMPARE(error.errorText(), QStringLiteral("An unknown error has occured"));
    TovraCore::TovraError missing(1234, nullptr);
    // No row has this id, so the record keeps -1, the id of an object that is not stored.
    QCOMPARE(missing.id, -1);
}

void tst_TovraDBQueries::errorDeletes()
{
    exec(QStringLiteral("INSERT INTO Tovra_Error (msgRef, userRef) VALUES (1, 'a''b')"));
    exec(QStringLiteral("INSERT INTO Tovra_Error (msgRef, userRef) VALUES (1, NULL)"));
    exec(QStringLiteral("INSERT INTO Tovra_Error (msgRef, userRef) VALUES (1, 'c')"));
    exec(QStringLiteral("INSERT INTO Tovra_Error (msgRef, userRef) VALUES (2, NULL)"));
    auto count = [] {
        QMutexLocker locker(&TovraDBAdapter::databaseMutex());
        QSqlQuery q
            = TovraDBAdapter::runDatabaseQuery(QStringLiteral("SELECT count(*) FROM Tovra_Error"));
        // Gives -1 when there is no result, so a failed query cannot pass for an empty table.
        return q.next() ? q.value(0).toInt() : -1;
    };
    // An empty hash means "no user": of the four rows only (1, NULL) goes. Message 2 also has a
    // row without a user, and it stays.
    QVERIFY(TovraCore::TovraError::deleteForMessageAndUser(1, QString()));
    QCOMPARE(count(), 3);
    QVERIFY(TovraCore::TovraError::deleteForMessageAndUser(1, QStringLiteral("a'b")));
    QCOMPARE(count(), 2);
    // Taken as plain text it matches no row. The call still returns true, as finding nothing to
    // delete is not an error.
    QVERIFY(TovraCore::TovraError::deleteForMessageAndUser(1, QStringLiteral("x' OR '1'='1")));
    QCOMPARE(count(), 2);
    // Removes the remaining row of message 1, the one for 'c', whatever its user. The row of
    // message 2 is left.
    QVERIFY(TovraCore::TovraError::deleteForMessage(1));
    QCOMPARE(count(), 1);
}

void tst_TovraDBQueries::failedErrorInsertStaysDirty()
{
    // With the database closed the insert inside set() cannot succeed. The record keeps id -1 and
    // stays dirty, which marks it as still to be written.
    TovraDBAdapter::closeDatabase();
    TovraCore::TovraError error;
    error.set(5, QStringLiteral("kept for later"), nullptr, nullptr, QString());
    QCOMPARE(error.id, -1);
    QVERIFY(error.dirty);

    RecordingListener listener;
    bool lockFailed = false;
    QVERIFY(TovraDBAdapter::initializeDB(0, testKey(), &lockFailed, &listener));
    // The same object is saved after reopening. Save() returns true because this time it inserts
    // the row, and it then assigns the id and clears dirty.
    QVERIFY(error.Save());
    QVERIFY(error.id > 0);
    QVERIFY(!error.dirty);
}

QTEST_GUILESS_MAIN(tst_TovraDBQueries)
#include "tst_TovraDBQueries.moc"
