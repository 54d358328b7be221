// The scoped transaction and the bound statement on the adapter's shared connection.

#include "StoreTestSupport.h"
#include "core/runtime/TovraDirectories.h"
#include "core/store/TovraBoundStatement.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraSchema.h"
#include "core/store/TovraScopedTransaction.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace StoreTest;

// The tests share one directory and the adapter's one connection, so init starts from a new file
// and cleanup closes it again. Table t has a UNIQUE name, which gives the tests a statement that
// fails on demand: inserting the same name twice.
class tst_TovraScopedTransaction : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void commitKeepsRollbackDrops_data();
    void commitKeepsRollbackDrops();
    void nestedRollsBackOnlyItsOwnRows();
    void outerRollbackDropsCommittedInner();
    void foreignTransactionRefusesBegin();
    void closedDatabaseRefusesBegin();
    void boundStatementRebindsEveryRow();
    void boundStatementReportsFailure();

private:
    static bool insert(const QString &name);
    static int rows();
    QTemporaryDir m_dir;
};

void tst_TovraScopedTransaction::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    runtimeSetupDirectories(m_dir.path());
}

void tst_TovraScopedTransaction::init()
{
    // cleanup closes the database but leaves the file, so the table from the previous test would
    // still be there and CREATE TABLE would fail.
    QFile::remove(runtimeDataFilePath(TovraSchema::databaseFileName));
    RecordingListener listener;
    bool lockFailed = false;
    QVERIFY(TovraDBAdapter::initializeDB(0, testKey(), &lockFailed, &listener));
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QVERIFY(TovraDBAdapter::executeStatement(
        QStringLiteral("CREATE TABLE t (name TEXT UNIQUE, n INTEGER)")));
}

void tst_TovraScopedTransaction::cleanup()
{
    // The depth is kept outside the transaction objects; a value above 0 here means that a test
    // left one open on the shared connection.
    QCOMPARE(TovraScopedTransaction::openDepth(), 0);
    TovraDBAdapter::closeDatabase();
}

bool tst_TovraScopedTransaction::insert(const QString &name)
{
    return TovraBoundStatement::run(
        QStringLiteral("INSERT INTO t (name) VALUES (?)"), { name }, "TEST INSERT");
}

int tst_TovraScopedTransaction::rows()
{
    // foreignTransactionRefusesBegin and boundStatementReportsFailure call this while they hold
    // the mutex on the same thread, so it needs a recursive mutex.
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery query(TovraDBAdapter::database());
    // -1 marks a failed query, so it can't pass for an empty table, which gives 0.
    return query.exec(QStringLiteral("SELECT COUNT(*) FROM t")) && query.next()
        ? query.value(0).toInt()
        : -1;
}

void tst_TovraScopedTransaction::commitKeepsRollbackDrops_data()
{
    QTest::addColumn<int>("ending"); // 0 commit, 1 explicit rollback, 2 scope exit
    QTest::addColumn<int>("kept");
    QTest::newRow("commit") << 0 << 2;
    QTest::newRow("rollback") << 1 << 0;
    QTest::newRow("scope exit without commit") << 2 << 0;
}

void tst_TovraScopedTransaction::commitKeepsRollbackDrops()
{
    QFETCH(int, ending);
    QFETCH(int, kept);
    {
        TovraScopedTransaction transaction("TEST");
        QVERIFY(transaction.began());
        QCOMPARE(TovraScopedTransaction::openDepth(), 1);
        QVERIFY(insert(QStringLiteral("a")));
        QVERIFY(insert(QStringLiteral("b")));
        if (ending == 0)
            QVERIFY(transaction.commit());
        else if (ending == 1)
            transaction.rollback();
        // With ending 2 the transaction is still open here, and a commit would keep both rows; it
        // has to reach its destructor untouched.
        if (ending != 2)
            QVERIFY(!transaction.commit()); // a finished transaction commits nothing more
    }
    // Counted after the block, when the destructor has run: 2 rows for the commit, 0 for both
    // other endings.
    QCOMPARE(rows(), kept);
    // The connection is usable for the next one.
    TovraScopedTransaction next("TEST");
    QVERIFY(next.began());
    QVERIFY(next.commit());
}

void tst_TovraScopedTransaction::nestedRollsBackOnlyItsOwnRows()
{
    TovraScopedTransaction outer("OUTER");
    QVERIFY(outer.began());
    QVERIFY(insert(QStringLiteral("outer")));
    {
        TovraScopedTransaction inner("INNER");
        QVERIFY(inner.began());
        QCOMPARE(TovraScopedTransaction::openDepth(), 2);
        QVERIFY(insert(QStringLiteral("inner")));
        // A failed step inside: the unique name refuses the row, the inner part is dropped.
        QVERIFY(!insert(QStringLiteral("inner")));
    }
    // The inner destructor has undone its part and given back one level; the outer transaction
    // must still be open to commit.
    QCOMPARE(TovraScopedTransaction::openDepth(), 1);
    QVERIFY(outer.commit());
    QCOMPARE(rows(), 1);
}

void tst_TovraScopedTransaction::outerRollbackDropsCommittedInner()
{
    {
        TovraScopedTransaction outer("OUTER");
        QVERIFY(outer.began());
        // Declared after outer, so it is destroyed first; outer then ends without a commit and
        // takes the row that inner had committed with it.
        TovraScopedTransaction inner("INNER");
        QVERIFY(inner.began());
        QVERIFY(insert(QStringLiteral("inner")));
        QVERIFY(inner.commit());
    }
    QCOMPARE(rows(), 0);
}

void tst_TovraScopedTransaction::foreignTransactionRefusesBegin()
{
    // A transaction opened past the helper (left open by a caller) is not ours to commit.
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery raw(TovraDBAdapter::database());
    QVERIFY(raw.exec(QStringLiteral("BEGIN")));
    {
        TovraScopedTransaction transaction("TEST");
        // A refused begin doesn't count as a level, so commit fails and the destructor must leave
        // the raw transaction alone.
        QVERIFY(!transaction.began());
        QVERIFY(!transaction.commit());
        QCOMPARE(TovraScopedTransaction::openDepth(), 0);
    }
    // This row joins the raw transaction. Had the helper ended that transaction, the row would be
    // stored at once and ROLLBACK would fail for want of one.
    QVERIFY(insert(QStringLiteral("foreign")));
    QVERIFY(raw.exec(QStringLiteral("ROLLBACK"))); // still the caller's transaction
    QCOMPARE(rows(), 0);
}

void tst_TovraScopedTransaction::closedDatabaseRefusesBegin()
{
    // cleanup calls closeDatabase again, so it has to accept a database that is already closed.
    TovraDBAdapter::closeDatabase();
    TovraScopedTransaction transaction("TEST");
    QVERIFY(!transaction.began());
    QVERIFY(!transaction.commit());
}

void tst_TovraScopedTransaction::boundStatementRebindsEveryRow()
{
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    TovraBoundStatement statement(
        QStringLiteral("INSERT INTO t (name, n) VALUES (:name, :n)"), "TEST");
    QVERIFY(statement.isPrepared());
    statement.bind(QStringLiteral("name"), QStringLiteral("first"));
    statement.bind(QStringLiteral("n"), 7);
    QVERIFY(statement.exec());
    statement.bind(QStringLiteral("name"), QStringLiteral("second"));
    // Replaces the 7 of the first row; a value carried over would show up as n = 7 in the second.
    statement.bindNullInt(QStringLiteral("n"));
    QVERIFY(statement.exec());
    TovraBoundStatement read(QStringLiteral("SELECT name, n FROM t ORDER BY name"), "TEST");
    QVERIFY(read.exec());
    QVERIFY(read.query().next());
    QCOMPARE(read.query().value(0).toString(), QStringLiteral("first"));
    QCOMPARE(read.query().value(1).toInt(), 7);
    QVERIFY(read.query().next());
    QCOMPARE(read.query().value(0).toString(), QStringLiteral("second"));
    QVERIFY(read.query().value(1).isNull());
}

void tst_TovraScopedTransaction::boundStatementReportsFailure()
{
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    TovraBoundStatement broken(QStringLiteral("INSERT INTO missing_table (x) VALUES (:x)"), "TEST");
    // The table doesn't exist, so compiling already fails; exec on such a statement must return
    // false as well.
    QVERIFY(!broken.isPrepared());
    QVERIFY(!broken.exec());
    QVERIFY(TovraBoundStatement::run(
        QStringLiteral("INSERT INTO t (name) VALUES (?)"), { QStringLiteral("x") }, "TEST"));
    // The same name again breaks the UNIQUE constraint, and the count stays at 1.
    QVERIFY(!TovraBoundStatement::run(
        QStringLiteral("INSERT INTO t (name) VALUES (?)"), { QStringLiteral("x") }, "TEST"));
    QCOMPARE(rows(), 1);
}

QTEST_GUILESS_MAIN(tst_TovraScopedTransaction)
#include "tst_TovraScopedTransaction.moc"
