// The shredder against temporary folders and an encrypted database: filler files and their sizes,
// the clean-up after ten, the pass started and stopped through the runtime, the orphan rules, and
// the super-shred with its limits.

#include "core/api/EnvironmentMgr.h"
#include "core/runtime/TovraDirectories.h"
#include "core/runtime/TovraRuntime.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/store/StoreTestSupport.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraSchema.h"
#include "core/transport/TovraShredderService.h"
#include "proto/MessageBody.pb.h"
#include "proto/WireCodec.h"
#include "support/TovraTestHosts.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <limits>
#include <memory>

namespace {

// 10,000 is 2 × 4,096 + 1,808, so a writer that put down whole blocks alone could not reach this
// size.
constexpr qint64 kSmallFiller = 10000; // not a whole number of 4,096-byte blocks

// Blocks the caller until fn has run on the object's thread, so fn may capture locals by
// reference. Call it from another thread: on the object's own thread a blocking queued call
// deadlocks. Calls queued earlier run first, so an empty fn serves as a barrier that returns once
// the thread has worked them off.
void runOn(QObject *object, const std::function<void()> &fn)
{
    QMetaObject::invokeMethod(object, fn, Qt::BlockingQueuedConnection);
}

// Records the file commands the shredder hands to the file transfer service.
class RecordingFileTransfer : public TovraFileTransferApi
{
public:
    // The list belongs to the test object and must outlive this recorder. The lock covers the
    // appends; the tests read the list without it, after a blocking runOn has returned, so the
    // append has already happened.
    explicit RecordingFileTransfer(QStringList *commands)
        : m_commands(commands)
    { }
    TovraFileTransferService *fileTransferService() override { return nullptr; }
    bool login(const QString &, const QString &, const QString &, const QString &) override
    {
        return false;
    }
    bool logout() override { return false; }
    bool scheduleUpload(
        TovraCore::TovraConvo *, const QString &, const TovraCore::FileInfo &) override
    {
        return false;
    }
    bool scheduleDownload(const QString &, const QByteArray &, const QString &, bool, bool) override
    {
        return false;
    }
    // The one call that reports success. Number and guid are joined by a space, so command(4, "a")
    // is recorded as "4 a", the form the orphan tests compare with.
    bool command(int command, const QString &guid) override
    {
        QMutexLocker locker(&m_mutex);
        m_commands->append(QStringLiteral("%1 %2").arg(command).arg(guid));
        return true;
    }

private:
    QMutex m_mutex;
    QStringList *m_commands;
};

// Builds the serialized body of a file message. With an empty guid the field stays unset, which
// gives a file message that names no attachment.
QByteArray fileBody(const QString &guid)
{
    MessageBody body;
    auto *meta = body.mutable_file()->mutable_filemetadata();
    meta->set_name("report.pdf");
    if (!guid.isEmpty())
        meta->set_guid(guid.toStdString());
    QByteArray bytes;
    TovraWire::toByteArray(body, &bytes);
    return bytes;
}

// The counter is static, so message ids go on rising (m1, m2, ...) even though the database is
// made anew between tests. The bound values must keep the order of the column list. If prepare
// fails, && skips the binding and the insert; otherwise the result is that of exec. The query is
// declared after the locker and so is destroyed while the database lock is still held.
bool storeMessage(int type, const QByteArray &body)
{
    static int n = 0;
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery query(TovraDBAdapter::database());
    return query.prepare(QStringLiteral(
               "INSERT INTO Tovra_Message (msgID, vGroupID, type, bodyData) VALUES (?, ?, ?, ?)"))
        && (query.addBindValue(QStringLiteral("m%1").arg(++n)),
            query.addBindValue(QStringLiteral("Gshred")), query.addBindValue(type),
            query.addBindValue(body), query.exec());
}

// A short write counts as failure. The file is closed on return, so its bytes are flushed before a
// worker looks at the folder.
bool makeFile(const QString &path, const QByteArray &bytes = QByteArrayLiteral("x"))
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Hidden files are listed too; without that flag a folder still holding a dot file would pass as
// empty. Sorting makes the result comparable with a fixed list.
QStringList filesIn(const QDir &dir)
{
    QStringList names = dir.entryList(QDir::Files | QDir::Hidden);
    names.sort();
    return names;
}

} // namespace

// Most tests make a service of their own with makeService, while the runtime's own shredder lives
// on beside it and uses the same folder. The hooks set in initTestCase read the members below
// through this, so a test steers session and time by changing them.
class tst_TovraShredder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void statesAndNames();
    void fillerFilesHaveTheLimitSize_data();
    void fillerFilesHaveTheLimitSize();
    void tenCyclesEmptyTheFolder();
    void leftoversGoAtStartAndTheFolderAtTheEnd();
    void passNeedsAnActiveSession();
    void runtimePassRunsUntilWoken();
    void orphanRules_data();
    void orphanRules();
    void orphanCheckWaitsItsInterval();
    void orphanCheckNeedsPermissionAndDatabase_data();
    void orphanCheckNeedsPermissionAndDatabase();
    void superShredStopsAtTheMeasuredFreeSpace_data();
    void superShredStopsAtTheMeasuredFreeSpace();
    void superShredAborts();
    void superShredInterruptsAndResumesThePass();
    void shutdownEndsARunningPass();

private:
    std::unique_ptr<TovraShredderService> makeService(
        quint64 freeBytes = 0, qint64 fillerBytes = kSmallFiller);
    bool openDatabase();

    QTemporaryDir m_root;
    QStringList m_commands;
    bool m_session = true;
    // Milliseconds handed out as the runtime's monotonic time. It moves only when a test adds to
    // it, so an interval can be checked to the last millisecond without waiting.
    qint64 m_clock = 1000000;
};

// The hooks have to be in place before runtimeInit, so that whatever the runtime creates or asks
// for while starting already goes through them. The message, switchboard and other services are
// left out as null; file transfer is replaced by the recorder.
void tst_TovraShredder::initTestCase()
{
    // Sends the standard locations to Qt's test folders, so a run does not touch the user's own
    // data.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_root.isValid());
    TovraTestHosts &hosts = TovraTestHosts::shared();
    hosts.api.on_hasActiveSession = [this] { return m_session; };
    TovraTestRuntimeHost &runtime = hosts.runtime;
    runtime.on_monotonicMs = [this] { return m_clock; };
    runtime.on_createSwitchboardService = [] { return nullptr; };
    runtime.on_createMessageService = [] { return nullptr; };
    runtime.on_createTaskService = [] { return nullptr; };
    runtime.on_createDirSearchService = [] { return nullptr; };
    runtime.on_createDatabaseService = [] { return nullptr; };
    runtime.on_createFileTransferService
        = [this] { return new RecordingFileTransfer(&m_commands); };
    runtime.on_setProductType = [](int) {};
    // Static storage keeps the name and the array valid for the whole process, however long the
    // runtime holds on to them.
    static char name[] = "tst_TovraShredder";
    static char *argv[] = { name, nullptr };
    runtimeInit(1, argv, 3, QStringLiteral("Tovra, LLC"), QStringLiteral("TovraLumo"),
        QStringLiteral("https://127.0.0.1:1/api"), QString(), true, 0, m_root.path(), 1);
    QVERIFY(runtimeStarted());
    QVERIFY(runtimeEnvironmentMgr());
    QVERIFY(TovraCore::TovraRuntime::existing()->shredderService());
}

// The runtime goes first, while the database and the hooks it may call are still there. The hooks
// capture this object, so they are reset before it is destroyed.
void tst_TovraShredder::cleanupTestCase()
{
    runtimeShutdown();
    TovraDBAdapter::closeDatabase();
    TovraTestHosts::shared().reset();
}

// Gives each test, and each data row, an active session, an empty database and no attachments. An
// attachment left by an earlier row would be judged by the next orphan check and could add
// commands of its own.
void tst_TovraShredder::init()
{
    m_session = true;
    m_commands.clear();
    // 10,000,000 ms is far more than the 600,000 ms between two orphan checks, so a check made in
    // an earlier test cannot hold back one in this test.
    m_clock += 10000000;
    // Off unless a test asks for it, so tests about filler files do not remove attachments on the
    // side.
    runtimeEnvironmentMgr()->setEnableCleanAttachments(false);
    QVERIFY(openDatabase());
    QDir attachments = runtimeAttachmentFilesDir();
    for (const QString &name : attachments.entryList(QDir::Files))
        attachments.remove(name);
}

void tst_TovraShredder::cleanup()
{
    TovraDBAdapter::closeDatabase();
}

// The database is closed before its file is removed, so each call leaves a new, empty store. A
// test that calls this midway loses the messages it had stored.
bool tst_TovraShredder::openDatabase()
{
    TovraDBAdapter::closeDatabase();
    QFile::remove(runtimeDataFilePath(TovraSchema::databaseFileName));
    StoreTest::RecordingListener listener;
    bool lockFailed = false;
    return TovraDBAdapter::initializeDB(0, StoreTest::testKey(), &lockFailed, &listener);
}

// The free space is a fixed figure, whatever the real volume holds. It limits the super-shred;
// ordinary fillers are written even with the default of 0. The 6 is the level, which
// statesAndNames checks as a wait of 6,000 ms.
std::unique_ptr<TovraShredderService> tst_TovraShredder::makeService(
    quint64 freeBytes, qint64 fillerBytes)
{
    TovraShredderLimits limits;
    limits.fillerBytes = fillerBytes;
    limits.freeBytes = [freeBytes](const QString &) { return freeBytes; };
    return std::make_unique<TovraShredderService>(6, limits);
}

// No pass is started here: the thread state is STARTED as soon as the service exists, while the
// busy state stays Idle until there is work.
void tst_TovraShredder::statesAndNames()
{
    auto service = makeService();
    QCOMPARE(service->state(), TovraShredderService::STARTED);
    QCOMPARE(service->objectName(), QStringLiteral("TovraShredderService"));
    TovraShredderThread *worker = service->worker();
    QVERIFY(worker);
    QCOMPARE(worker->threadState(), TovraShredderThread::STARTED);
    QCOMPARE(worker->thread()->objectName(), QStringLiteral("TovraShredderThread"));
    QCOMPARE(worker->busyState(), int(TovraShredderThread::Idle));
    QCOMPARE(worker->waitMs(), 6000);
    worker->setLevel(7); // the level becomes 8
    QCOMPARE(worker->waitMs(), 2000);
    worker->setLevel(20); // past the shortest wait: no wait at all rather than an endless one
    QCOMPARE(worker->waitMs(), 0);
    QCOMPARE(TovraShredderService::stateText(TovraShredderService::SHUTDOWN),
        QStringLiteral("Shutdown"));
    // 7 stands for a value without a name of its own; the text falls back to "Unknown" instead of
    // failing.
    QCOMPARE(TovraShredderService::stateText(TovraShredderService::ServiceState(7)),
        QStringLiteral("Unknown"));
    QCOMPARE(
        TovraShredderThread::stateText(TovraShredderThread::STOPPED), QStringLiteral("Stopped"));
}

// The limits lie on a block boundary (12,288 bytes), between two (10,000 bytes, 1,808 into the
// third block) and inside the first block (1 byte).
void tst_TovraShredder::fillerFilesHaveTheLimitSize_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::newRow("whole blocks") << qint64(3 * 4096);
    QTest::newRow("part of a block") << kSmallFiller;
    QTest::newRow("less than a block") << qint64(1);
}

// The number in a file's name is the filler count before it is written, so two writes by a new
// worker give aftemp0 and aftemp1.
void tst_TovraShredder::fillerFilesHaveTheLimitSize()
{
    QFETCH(qint64, limit);
    auto service = makeService(0, limit);
    TovraShredderThread *worker = service->worker();
    QList<qint64> written;
    runOn(worker, [&] { written << worker->writeFillerFile() << worker->writeFillerFile(); });
    QCOMPARE(written, (QList<qint64> { limit, limit }));
    QCOMPARE(worker->fillerCount(), 2);
    for (const QString &name : { QStringLiteral("aftemp0"), QStringLiteral("aftemp1") }) {
        QFile file(runtimeShredderDir().absoluteFilePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(bytes.size(), int(limit));
        // Together with the size check this means that the file holds nothing but zero bytes.
        QCOMPARE(bytes.count('\0'), int(limit));
    }
}

void tst_TovraShredder::tenCyclesEmptyTheFolder()
{
    auto service = makeService();
    TovraShredderThread *worker = service->worker();
    const QDir shredder = runtimeShredderDir();
    QStringList afterNine;
    // The nine cycles and the listing run in one call on the worker's thread, so the list shows
    // the folder exactly as the ninth cycle left it.
    runOn(worker, [&] {
        for (int i = 0; i < 9; ++i)
            worker->shredOnce();
        afterNine = filesIn(shredder);
    });
    QCOMPARE(afterNine.size(), 9);
    QVERIFY(afterNine.contains(QStringLiteral("aftemp8")));
    // The tenth cycle clears the folder, its own filler included, and sets the count back to 0.
    // That is why the eleventh writes aftemp0 again and not aftemp10.
    runOn(worker, [worker] { worker->shredOnce(); });
    QCOMPARE(filesIn(shredder), QStringList());
    QCOMPARE(worker->fillerCount(), 0);
    runOn(worker, [worker] { worker->shredOnce(); });
    QCOMPARE(filesIn(shredder), QStringList { QStringLiteral("aftemp0") });
}

void tst_TovraShredder::leftoversGoAtStartAndTheFolderAtTheEnd()
{
    const QDir shredder = runtimeShredderDir();
    QVERIFY(QDir().mkpath(shredder.absolutePath())); // the previous worker removed it
    QVERIFY(makeFile(shredder.absoluteFilePath(QStringLiteral("aftemp3"))));
    // A name the shredder would not give, and hidden as well: the clean-up has to take whatever
    // lies in the folder, not just its own fillers.
    QVERIFY(makeFile(shredder.absoluteFilePath(QStringLiteral(".hidden"))));
    auto service = makeService();
    // Checked without waiting, so the leftovers must be gone by the time the constructor returns.
    QCOMPARE(filesIn(shredder), QStringList());
    runOn(service->worker(), [w = service->worker()] { w->writeFillerFile(); });
    // The folder still holds a filler at this point, so the service has to empty it before it can
    // remove it, and must have done both when its destructor returns.
    service.reset();
    QVERIFY(!QFileInfo::exists(shredder.absolutePath()));
    // A later worker makes the folder again.
    service = makeService();
    QVERIFY(QFileInfo(shredder.absolutePath()).isDir());
    runOn(service->worker(), [w = service->worker()] { w->writeFillerFile(); });
    QVERIFY(QFileInfo::exists(shredder.absoluteFilePath(QStringLiteral("aftemp0"))));
}

void tst_TovraShredder::passNeedsAnActiveSession()
{
    m_session = false;
    auto service = makeService();
    TovraShredderThread *worker = service->worker();
    // True although no pass will follow: the call reports that the start was handed over, and the
    // missing session shows up later, on the worker's thread.
    QVERIFY(service->startShredding());
    runOn(worker, [] {}); // the queued start has run
    QCOMPARE(worker->busyState(), int(TovraShredderThread::Idle));
    QCOMPARE(filesIn(runtimeShredderDir()), QStringList());
}

void tst_TovraShredder::runtimePassRunsUntilWoken()
{
    // The runtime's own shredder, as the program makes it: 10 MiB filler files.
    TovraShredderThread *worker = TovraCore::TovraRuntime::existing()->shredderService()->worker();
    QVERIFY(worker);
    QCOMPARE(worker->level(), 6);
    QVERIFY(runtimeStartShredder());
    QTRY_COMPARE(worker->busyState(), int(TovraShredderThread::Shredding));
    // Attached after the first start has taken effect, so it counts the second call alone.
    QSignalSpy starts(worker, &TovraShredderThread::startShredder);
    QVERIFY(runtimeStartShredder()); // already running: nothing is queued
    QCOMPARE(starts.size(), 0);
    const QString first = runtimeShredderDir().absoluteFilePath(QStringLiteral("aftemp0"));
    // A new QFileInfo is made on each try, so the size is read afresh while the file grows to 10 ×
    // 1,024 × 1,024 bytes.
    QTRY_COMPARE(QFileInfo(first).size(), qint64(10485760));

    // The wait ends at once (well before its 6 s) and the pass leaves the thread.
    QVERIFY(runtimeShredderWake());
    // QTRY_COMPARE gives up after 5 s by default, less than the 6 s wait at level 6, so a wait
    // that ran its full time would fail here.
    QTRY_COMPARE(worker->busyState(), int(TovraShredderThread::Idle));
    // The busy state can turn Idle shortly before the pass has returned; the empty call waits
    // until the thread takes new work.
    runOn(worker, [] {});
    // This worker lives until the runtime is shut down, so its 10 MiB filler is removed by hand
    // instead of by a destructor.
    runOn(worker, [worker] { worker->removeShredderFiles(false); });
}

void tst_TovraShredder::orphanRules_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("type"); // of the stored message naming "g-stored"; 0: none
    QTest::addColumn<bool>("kept");
    QTest::newRow("named by a stored file message") << "g-stored" << 6000 << true;
    QTest::newRow("named by no message") << "g-other" << 6000 << false;
    QTest::newRow("name differs in case") << "G-STORED" << 6000 << false;
    QTest::newRow("only a text message names it") << "g-stored" << 1000 << false;
    // The suffix _tmp alone keeps a file, as the next row shows: no message names g-other, and it
    // still stays. Names and suffix are compared with regard to case.
    QTest::newRow("partial of a stored file") << "g-stored_tmp" << 6000 << true;
    QTest::newRow("partial of no message") << "g-other_tmp" << 0 << true;
    QTest::newRow("partial suffix in another case") << "g-other_TMP" << 0 << false;
}

void tst_TovraShredder::orphanRules()
{
    QFETCH(QString, file);
    QFETCH(int, type);
    QFETCH(bool, kept);
    if (type != 0)
        QVERIFY(storeMessage(type, fileBody(QStringLiteral("g-stored"))));
    // This row and the undecodable one below name no attachment. The check has to pass over both
    // without giving up, or the result for the other rows would change.
    QVERIFY(storeMessage(6000, fileBody(QString()))); // a file message without a guid
    QVERIFY(storeMessage(6000, QByteArrayLiteral("\xff\xff not a body")));
    const QString path = runtimeAttachmentFilesDir().absoluteFilePath(file);
    QVERIFY(makeFile(path));
    runtimeEnvironmentMgr()->setEnableCleanAttachments(true);
    auto service = makeService();
    runOn(service->worker(), [w = service->worker()] { w->removeOrphanedAttachments(); });
    QCOMPARE(QFileInfo::exists(path), kept);
    // A removed file comes with exactly one command 4 carrying its file name, for example "4
    // g-other"; a kept file comes with none.
    QCOMPARE(m_commands, kept ? QStringList() : QStringList { QStringLiteral("4 ") + file });
}

void tst_TovraShredder::orphanCheckWaitsItsInterval()
{
    runtimeEnvironmentMgr()->setEnableCleanAttachments(true);
    const QDir attachments = runtimeAttachmentFilesDir();
    auto service = makeService();
    TovraShredderThread *worker = service->worker();
    const auto check
        = [worker] { runOn(worker, [worker] { worker->removeOrphanedAttachments(); }); };

    // The first check runs at once; the clock is far below the interval since its start.
    QVERIFY(makeFile(attachments.absoluteFilePath(QStringLiteral("a"))));
    check();
    QVERIFY(!attachments.exists(QStringLiteral("a")));

    QVERIFY(makeFile(attachments.absoluteFilePath(QStringLiteral("b"))));
    // One millisecond short of 600,000 since the check that removed "a", so "b" stays. The next
    // millisecond reaches the interval, which is enough. It also shows that a check turned away
    // does not start the interval again.
    m_clock += 599999;
    check();
    QVERIFY(attachments.exists(QStringLiteral("b")));
    m_clock += 1;
    check();
    QVERIFY(!attachments.exists(QStringLiteral("b")));
    QCOMPARE(m_commands, (QStringList { QStringLiteral("4 a"), QStringLiteral("4 b") }));
}

void tst_TovraShredder::orphanCheckNeedsPermissionAndDatabase_data()
{
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<bool>("databaseOpen");
    QTest::newRow("not allowed by the environment") << false << true;
    // Without the database every attachment would look orphaned.
    QTest::newRow("database closed") << true << false;
}

// Each row takes away one of the two conditions. The check is reached through shredOnce, to show
// that leaving it out does not stop the rest of the cycle.
void tst_TovraShredder::orphanCheckNeedsPermissionAndDatabase()
{
    QFETCH(bool, allowed);
    QFETCH(bool, databaseOpen);
    runtimeEnvironmentMgr()->setEnableCleanAttachments(allowed);
    if (!databaseOpen)
        TovraDBAdapter::closeDatabase();
    const QString path = runtimeAttachmentFilesDir().absoluteFilePath(QStringLiteral("orphan"));
    QVERIFY(makeFile(path));
    auto service = makeService();
    TovraShredderThread *worker = service->worker();
    QStringList fillers;
    runOn(worker, [&] {
        worker->shredOnce();
        fillers = filesIn(runtimeShredderDir());
    });
    QVERIFY(QFileInfo::exists(path));
    QVERIFY(m_commands.isEmpty());
    QCOMPARE(
        fillers, QStringList { QStringLiteral("aftemp0") }); // the filler is written all the same

    // Once possible, the check runs (it was not counted as done).
    runtimeEnvironmentMgr()->setEnableCleanAttachments(true);
    // The clock has not moved since the refused check, so the check below can run only if the
    // refusal did not start the interval. The new store is empty, so no message names the file.
    QVERIFY(openDatabase());
    runOn(worker, [worker] { worker->removeOrphanedAttachments(); });
    QVERIFY(!QFileInfo::exists(path));
}

// With fillers of 10,000 bytes, 30,100 free bytes hold three and leave 100, 20,000 hold two and
// leave nothing, and 0 hold none.
void tst_TovraShredder::superShredStopsAtTheMeasuredFreeSpace_data()
{
    QTest::addColumn<quint64>("freeBytes");
    QTest::addColumn<qint64>("filler");
    QTest::newRow("no free space") << quint64(0) << kSmallFiller;
    QTest::newRow("three and a bit fillers") << quint64(3 * kSmallFiller + 100) << kSmallFiller;
    QTest::newRow("exactly two fillers") << quint64(2 * kSmallFiller) << kSmallFiller;
}

void tst_TovraShredder::superShredStopsAtTheMeasuredFreeSpace()
{
    QFETCH(quint64, freeBytes);
    QFETCH(qint64, filler);
    auto service = makeService(freeBytes, filler);
    TovraShredderThread *worker = service->worker();
    QSignalSpy restarts(worker, &TovraShredderThread::startShredder);
    // The super-shred runs on the worker's thread; the empty call after it returns once it has
    // ended by itself and removed its fillers.
    worker->requestSuperShred();
    // Without the limit it would go on until the test's volume is full.
    runOn(worker, [] {});
    QCOMPARE(worker->busyState(), int(TovraShredderThread::Idle));
    QCOMPARE(filesIn(runtimeShredderDir()), QStringList());
    QCOMPARE(worker->fillerCount(), 0);
    QCOMPARE(restarts.size(), 0); // no pass ran before it
}

void tst_TovraShredder::superShredAborts()
{
    // With the largest possible figure the measured space never ends the run, so it is the abort
    // that does.
    auto service = makeService(std::numeric_limits<quint64>::max());
    TovraShredderThread *worker = service->worker();
    QSignalSpy superShreds(worker, &TovraShredderThread::startSuperShredder);
    worker->requestSuperShred();
    QTRY_COMPARE(worker->busyState(), int(TovraShredderThread::SuperShredding));
    const QString third = runtimeShredderDir().absoluteFilePath(QStringLiteral("aftemp2"));
    // The third filler shows that the run is well under way and that there are files for the abort
    // to clean up.
    QTRY_VERIFY(QFileInfo::exists(third));
    worker->requestSuperShred(); // one runs already: ignored
    // Compared at once, without retrying: the signal is emitted within requestSuperShred, so a
    // second one would already have been counted.
    QCOMPARE(superShreds.size(), 1);
    worker->abortSuperShred();
    QTRY_COMPARE(worker->busyState(), int(TovraShredderThread::Idle));
    runOn(worker, [] {});
    QCOMPARE(filesIn(runtimeShredderDir()), QStringList());
    QCOMPARE(worker->fillerCount(), 0);
}

void tst_TovraShredder::superShredInterruptsAndResumesThePass()
{
    // Declared before the service, which is destroyed first, so the counter outlives the worker
    // that calls the lambda. It is atomic because the test's thread reads it meanwhile.
    std::atomic<int> measured { 0 };
    TovraShredderLimits limits;
    limits.fillerBytes = kSmallFiller;
    limits.freeBytes = [&measured](const QString &) {
        ++measured;
        return quint64(4 * kSmallFiller);
    };
    TovraShredderService service(6, limits);
    TovraShredderThread *worker = service.worker();
    QVERIFY(service.startShredding());
    QTRY_COMPARE(worker->busyState(), int(TovraShredderThread::Shredding));
    // Both spies are attached while the pass is running, so its first start is not counted and the
    // one restart expected below is the resumed pass.
    QSignalSpy superShreds(worker, &TovraShredderThread::startSuperShredder);
    QSignalSpy restarts(worker, &TovraShredderThread::startShredder);
    worker->requestSuperShred(); // returns once the pass has let go of the thread
    QCOMPARE(superShreds.size(), 1);
    // The free space has been measured, so the super-shred itself has begun. At 40,000 bytes it
    // has room for four fillers and then ends without an abort.
    QTRY_COMPARE(measured.load(), 1);
    // The pass resumes (inside the super-shred's slot, on the same thread) from aftemp0.
    QTRY_COMPARE(worker->busyState(), int(TovraShredderThread::Shredding));
    QTRY_VERIFY(
        QFileInfo::exists(runtimeShredderDir().absoluteFilePath(QStringLiteral("aftemp0"))));
    // The resumed pass would go on without end, so it has to be stopped before the service leaves
    // its scope.
    QVERIFY(service.stopShredding(false));
    QTRY_COMPARE(worker->busyState(), int(TovraShredderThread::Idle));
    QTRY_COMPARE(restarts.size(), 1);
    runOn(worker, [] {}); // the thread is free again
}

void tst_TovraShredder::shutdownEndsARunningPass()
{
    auto service = makeService();
    TovraShredderThread *worker = service->worker();
    QVERIFY(service->startShredding());
    QTRY_COMPARE(worker->busyState(), int(TovraShredderThread::Shredding));
    // Becomes null when the worker is deleted, which shows that the reset destroyed it and did not
    // merely stop its pass.
    QPointer<TovraShredderThread> guard(worker);
    service.reset(); // would wait for ever if the pass kept the thread
    QVERIFY(guard.isNull());
    QVERIFY(!QFileInfo::exists(runtimeShredderDir().absolutePath()));
}

QTEST_GUILESS_MAIN(tst_TovraShredder)
#include "tst_TovraShredder.moc"
