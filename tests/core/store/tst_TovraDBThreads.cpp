/*
 * Opens one database connection on the main test thread, inserts rows through it from four worker
 * threads, and then checks from a further thread that closing it is seen there too. The slots
 * share that connection and depend on their declared order, in which Qt Test runs them: the first
 * creates the table, the second fills and counts it, and the last closes the connection.
 */
#include "StoreTestSupport.h"
#include "core/runtime/TovraDirectories.h"
#include "core/store/TovraSchema.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>

using namespace StoreTest;

// The one connection is opened on one thread and used by the workers of others under the mutex.
class tst_TovraDBThreads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void workersUseTheConnectionOpenedElsewhere();
    void closedConnectionIsInvalidEverywhere();

private:
    QTemporaryDir m_dir;
};

void tst_TovraDBThreads::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    runtimeSetupDirectories(m_dir.path());
    bool lockFailed = false;
    QVERIFY(TovraDBAdapter::openDatabase(testKey(), &lockFailed));
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QVERIFY(TovraDBAdapter::executeStatement(QStringLiteral("CREATE TABLE t (v INTEGER)")));
}

void tst_TovraDBThreads::workersUseTheConnectionOpenedElsewhere()
{
    constexpr int kWorkers = 4;
    constexpr int kRowsEach = 50;
    std::atomic<int> failures { 0 };
    QList<QThread *> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers << QThread::create([w, &failures] {
            for (int i = 0; i < kRowsEach; ++i) {
                QMutexLocker locker(&TovraDBAdapter::databaseMutex());
                QSqlQuery q(TovraDBAdapter::database());
                q.prepare(QStringLiteral("INSERT INTO t (v) VALUES (?)"));
                // Steps of 1000 keep the workers' values apart, since 50 rows stay below that:
                // worker 2 writes 2000 to 2049.
                q.addBindValue(w * 1000 + i);
                // A QVERIFY here would return from the lambda alone, so failures are counted and
                // compared after the join.
                if (!q.exec())
                    ++failures;
            }
        });
        workers.last()->start();
    }
    for (QThread *worker : qAsConst(workers)) {
        QVERIFY(worker->wait(30000));
        delete worker;
    }
    QCOMPARE(failures.load(), 0);

    // Taken after the workers are joined: held earlier, it would block their inserts until the
    // waits above ran out.
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery count(TovraDBAdapter::database());
    QVERIFY(count.exec(QStringLiteral("SELECT count(*) FROM t")) && count.next());
    QCOMPARE(count.value(0).toInt(), kWorkers * kRowsEach);
}

void tst_TovraDBThreads::closedConnectionIsInvalidEverywhere()
{
    TovraDBAdapter::closeDatabase();
    QVERIFY(!TovraDBAdapter::database().isOpen());
    // Starts as true so that the final check fails unless the worker really stored a result.
    bool openSeenByWorker = true;
    QThread *worker = QThread::create(
        [&openSeenByWorker] { openSeenByWorker = TovraDBAdapter::database().isOpen(); });
    worker->start();
    QVERIFY(worker->wait(30000));
    delete worker;
    QVERIFY(!openSeenByWorker);
}

QTEST_GUILESS_MAIN(tst_TovraDBThreads)
#include "tst_TovraDBThreads.moc"
