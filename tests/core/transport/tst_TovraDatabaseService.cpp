// The database service as the program's runtime makes it, on an encrypted database: the session's
// app clock drives the expiry pass (a conversation is processed once the clock reaches its next
// expiry time, not a second before), read marks of this device lower the unread count while those
// reported by another device do not, and a request handed over with a delay reaches the task
// service after it, while one without a delay is posted at once.

#include "core/api/TovraRequestContext.h"
#include "core/api/TovraTaskService.h"
#include "core/model/ModelTestSupport.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraInbox.h"
#include "core/runtime/TovraAppClock.h"
#include "core/runtime/TovraRuntime.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/transport/TovraDatabaseService.h"
#include "core/transport/TovraDatabaseThread.h"
#include "support/TovraTestHosts.h"

#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <functional>

using TovraCore::TovraConvo;
using TovraCore::TovraInbox;
using TovraCore::TovraMessage;
using TovraCore::TovraUser;

namespace {

constexpr qint32 kNow = 1700000000;
std::atomic<qint64> s_monotonicMs { 1000000 };

qint64 fakeMonotonic()
{
    return s_monotonicMs.load();
}

// Runs fn on the object's thread and waits: everything queued there before has run.
void runOn(QObject *object, const std::function<void()> &fn)
{
    QMetaObject::invokeMethod(object, fn, Qt::BlockingQueuedConnection);
}

// A request that builds nothing: the task worker ends it as soon as it gets it.
class ProbeContext : public TovraRequestContext
{
public:
    ProbeContext()
        : TovraRequestContext(RequestNone, 0, RequestNone)
    { }
    bool makeRequest() override { return false; }
    bool processResponse() override
    {
        finish();
        return true;
    }
};

int count(const QString &sql, const QVariantList &values = {})
{
    return ModelTest::scalar(sql, values).toInt();
}

} // namespace

class tst_TovraDatabaseService : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void programRuntimeMakesTheService();
    void clockTickRunsTheExpiryPass_data();
    void clockTickRunsTheExpiryPass();
    void readMarks_data();
    void readMarks();
    void requestAfterItsDelay_data();
    void requestAfterItsDelay();
    void deletedRequestIsNeverPosted();

private:
    TovraInbox *inbox(TovraConvo *convo, const QString &msgId, qint32 timestamp, qint32 usec);
    TovraConvo *group(const QString &vGroupID);
    void flushDatabaseThread()
    {
        runOn(m_service->worker(), [] {});
    }

    ModelTest::Fixture m_fixture;
    QTemporaryDir m_runtimeRoot;
    TovraDatabaseService *m_service = nullptr;
    TovraUser *m_dan = nullptr;
};

void tst_TovraDatabaseService::initTestCase()
{
    QVERIFY(m_fixture.setUp());
    // The program's database, directory search and task services; nothing that goes online.
    TovraTestRuntimeHost &runtime = TovraTestHosts::shared().runtime;
    runtime.on_createSwitchboardService = [] { return nullptr; };
    runtime.on_createMessageService = [] { return nullptr; };
    runtime.on_createFileTransferService = [] { return nullptr; };
    runtime.on_createEnvironmentMgr = [] { return nullptr; };
    runtime.on_setProductType = [](int) {};
    runtime.on_monotonicMs = &fakeMonotonic;
    static QByteArray program("tst_TovraDatabaseService");
    static char *argv[] = { program.data(), nullptr };
    runtimeInit(1, argv, 3, QStringLiteral("Tovra, LLC"), QStringLiteral("TovraLumo"),
        QStringLiteral("https://srv.example.test/117/src"), QString(), true, 0,
        m_runtimeRoot.path(), 1);
    QVERIFY(runtimeStarted());
    m_service = runtimeDatabaseService();
    QVERIFY(m_service);
    QVERIFY(runtimeTaskService());
}

void tst_TovraDatabaseService::cleanupTestCase()
{
    runtimeShutdown();
    m_fixture.tearDown();
}

void tst_TovraDatabaseService::init()
{
    QVERIFY(m_fixture.openDatabase());
    QVERIFY(TovraUser::getSelfUser());
    m_fixture.clockNow = kNow;
    int status = 0;
    m_dan = TovraUser::createUserWithUsername(QStringLiteral("daniel"), &status);
    QVERIFY(m_dan);
}

void tst_TovraDatabaseService::cleanup()
{
    flushDatabaseThread(); // nothing of this test still runs on the records
    m_fixture.closeDatabase();
}

TovraInbox *tst_TovraDatabaseService::inbox(
    TovraConvo *convo, const QString &msgId, qint32 timestamp, qint32 usec)
{
    auto *m = new TovraInbox(TovraMessage::Downloaded, true, msgId, convo->vGroupID, 1000, 0,
        timestamp, usec, QStringLiteral("app-hash"), m_dan->userIDHash, 0);
    m->convo = convo;
    m->ttl = 0;
    m->destructTime = 0;
    m->bodyText = QStringLiteral("text of ") + msgId;
    return m;
}

TovraConvo *tst_TovraDatabaseService::group(const QString &vGroupID)
{
    auto *convo = new TovraConvo(vGroupID, QString(), { m_dan }, 3600, TovraConvo::Group, true, 0);
    return convo->id == -1 ? nullptr : convo;
}

void tst_TovraDatabaseService::programRuntimeMakesTheService()
{
    QCOMPARE(m_service->serviceState(), ServiceStarted);
    QCOMPARE(m_service->objectName(), QStringLiteral("TovraDatabaseService"));
    QCOMPARE(m_service->worker()->thread()->objectName(), QStringLiteral("TovraDatabaseThread"));
    // A session's clock finds the service and connects its expiry pass.
    TovraAppClock clock(kNow, 1, 3600000);
    QVERIFY(clock.worker()->expiryConnected());
}

void tst_TovraDatabaseService::clockTickRunsTheExpiryPass_data()
{
    // The conversation's next expiry time, relative to the time the tick brings.
    QTest::addColumn<int>("nextExpiry");
    QTest::addColumn<bool>("processed");
    QTest::newRow("reached on this tick") << 0 << true;
    QTest::newRow("passed before") << -30 << true;
    QTest::newRow("one second ahead") << 1 << false;
}

void tst_TovraDatabaseService::clockTickRunsTheExpiryPass()
{
    QFETCH(int, nextExpiry);
    QFETCH(bool, processed);

    // The message has run out on the app clock either way: only the conversation's next expiry
    // time decides whether this tick removes it.
    TovraConvo *convo = group(QStringLiteral("Gexpire"));
    QVERIFY(convo);
    TovraInbox *message = inbox(convo, QStringLiteral("gone"), kNow - 1000, 0);
    message->ttl = 10;
    message->destructTime = kNow - 5;
    message->isRead = true;
    QVERIFY(message->Save());
    convo->messageList.addItem(message->getMsgID(), message);
    convo->nextCleanupTime = kNow + nextExpiry;

    // A session clock one second before now; the tick brings it to now.
    TovraAppClock clock(kNow - 1, 1, 3600000);
    QVERIFY(clock.worker()->expiryConnected());
    runOn(clock.worker(), [] {}); // started
    s_monotonicMs += 1000;
    runOn(clock.worker(), [w = clock.worker()] { w->tick(); });
    QCOMPARE(clock.worker()->currentTime(), qint64(kNow));
    flushDatabaseThread(); // the pass the tick asked for has run

    QCOMPARE(!convo->findMessage(QStringLiteral("gone")), processed);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Tovra_Message WHERE msgID = 'gone'")),
        processed ? 0 : 1);
    QCOMPARE(convo->nextCleanupTime.load(), processed ? TovraConvo::kNoCleanup : kNow + 1);
}

void tst_TovraDatabaseService::readMarks_data()
{
    QTest::addColumn<bool>("local");
    QTest::addColumn<int>("unreadAfter");
    QTest::newRow("read on this device") << true << 1;
    QTest::newRow("reported by another device") << false << 3;
}

void tst_TovraDatabaseService::readMarks()
{
    QFETCH(bool, local);
    QFETCH(int, unreadAfter);
    TovraConvo *convo = group(QStringLiteral("Gmark"));
    QVERIFY(convo);
    TovraInbox *before = inbox(convo, QStringLiteral("before"), kNow, 999);
    TovraInbox *at = inbox(convo, QStringLiteral("at"), kNow, 1000);
    TovraInbox *after = inbox(convo, QStringLiteral("after"), kNow, 1001);
    for (TovraMessage *m : QList<TovraMessage *> { before, at, after })
        convo->updateFromMessage(m);
    QCOMPARE(convo->getUnreadMessages(), 3);
    convo->lastReadTimestamp = qint64(kNow) * 1000000 + 1000;
    convo->lastViewTimestamp = kNow + 60;

    // Through the runtime, as the conversation's read-mark setters call it.
    QVERIFY(runtimeMarkReadMessages(convo, local));
    QVERIFY(m_service->markReadMsgs(nullptr, local)); // ignored
    flushDatabaseThread();

    QVERIFY(before->isRead && at->isRead);
    QVERIFY(!after->isRead);
    QCOMPARE(before->readTimestamp, kNow + 60);
    QCOMPARE(convo->getUnreadMessages(), unreadAfter);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Tovra_Message WHERE isRead = 1 AND "
                                  "convo = ?"),
                 { convo->id }),
        2);
    QCOMPARE(count(QStringLiteral("SELECT unreadMessages FROM Tovra_Convo WHERE _id = ?"),
                 { convo->id }),
        unreadAfter);
}

void tst_TovraDatabaseService::requestAfterItsDelay_data()
{
    QTest::addColumn<int>("ownDelay"); // the context's delay before it is handed over
    QTest::addColumn<int>("delayArg");
    QTest::addColumn<bool>("atOnce");
    QTest::newRow("no delay: posted at once") << 0 << 0 << true;
    QTest::newRow("-1 keeps no delay") << 0 << -1 << true;
    QTest::newRow("-1 keeps the context's delay") << 1000 << -1 << false;
    QTest::newRow("delay given") << 0 << 1000 << false;
    QTest::newRow("delay given replaces the context's") << 1000 << 0 << true;
    QTest::newRow("negative own delay: posted at once") << -5 << -1 << true;
}

void tst_TovraDatabaseService::requestAfterItsDelay()
{
    QFETCH(int, ownDelay);
    QFETCH(int, delayArg);
    QFETCH(bool, atOnce);

    QSignalSpy posted(runtimeTaskService(), &TovraTaskService::signalMakeRequest);
    ProbeContext context;
    QSignalSpy ended(&context, &TovraRequestContext::requestFinished);
    context.delayMs = ownDelay;
    QVERIFY(m_service->makeRequest(&context, false, delayArg));
    flushDatabaseThread();
    QCOMPARE(posted.count(), atOnce ? 1 : 0);
    QTRY_COMPARE(posted.count(), 1);
    QCOMPARE(posted.at(0).at(0).value<TovraRequestContext *>(), &context);
    QCOMPARE(context.delayMs, 0); // the task service runs it now
    QVERIFY(!context.autoDelete);
    QTRY_COMPARE(ended.count(), 1); // the task worker is done with it
}

void tst_TovraDatabaseService::deletedRequestIsNeverPosted()
{
    QSignalSpy posted(runtimeTaskService(), &TovraTaskService::signalMakeRequest);
    auto *dropped = new ProbeContext;
    QVERIFY(m_service->makeRequest(dropped, false, 1500));
    flushDatabaseThread(); // its timer is set
    delete dropped;
    // A later one: had the first still been waiting, it would have come first.
    ProbeContext kept;
    QSignalSpy ended(&kept, &TovraRequestContext::requestFinished);
    QVERIFY(m_service->makeRequest(&kept, false, 1600));
    QTRY_COMPARE(posted.count(), 1);
    QCOMPARE(posted.at(0).at(0).value<TovraRequestContext *>(), &kept);
    QTRY_COMPARE(ended.count(), 1);
    QCOMPARE(posted.count(), 1);
}

QTEST_GUILESS_MAIN(tst_TovraDatabaseService)
#include "tst_TovraDatabaseService.moc"
