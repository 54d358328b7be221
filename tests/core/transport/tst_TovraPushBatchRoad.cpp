// The commit's batch, arrival-order and duplicate rules over the push road: the loopback
// deployment's switchboard pushes Bob's device 1,000 messages from Alice in one login sync, then
// live messages that wait behind a sender's validation, and messages sent again or late; Bob's
// switchboard hands them to the program's message service, which stores them.

#include "MessageServiceTestSupport.h"
#include "TransportTestSupport.h"
#include "core/model/TovraMessage.h"
#include "core/transport/TovraMessageCommitThread.h"
#include "core/transport/TovraMessageService.h"
#include "core/transport/TovraSwitchboardService.h"
#include "support/TimeScale.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <atomic>

using namespace TransportTest;
using TovraCore::TovraMessage;
using tovratest::scaledMs;
using tovratest::World;

class tst_TovraPushBatchRoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void thousandMessagesInOneLoginSyncAreStoredAsOneBatch();
    void liveMessagesKeepTheirArrivalOrderBehindAValidation();
    void messagesSentAgainOrLateAreStoredOnce();

private:
    // A text from the device to Bob's device. queued: kept on the deployment as its post would
    // keep it (and pushed at once while Bob's switchboard is logged in); otherwise only made. The
    // message id, and its plain download reply in download; empty on failure.
    QString compose(const DeviceAccount &from, const QString &fromName, const QString &text,
        bool queued, QJsonObject *download = nullptr);
    // Bob's stored messages, in the order they were stored.
    static QStringList storedInOrder();
    static int rows(const QString &msgId);
    TovraMessageService *service() const { return m_messages->messageService(); }

    World m_world;
    TovraMessageApi *m_messages = nullptr; // owned by the runtime
    DeviceAccount m_a2, m_b1, m_c1;
    std::unique_ptr<TovraSwitchboardService> m_switchboard;
};

void tst_TovraPushBatchRoad::initTestCase()
{
    // The program's message component, with its four workers.
    m_world.messageFactory = [this] {
        m_messages
            = TovraTestHosts::shared().runtime.TovraProgramRuntimeHost::createMessageService();
        return m_messages;
    };
    QVERIFY(m_world.setUpRuntime(QStringLiteral("tst_TovraPushBatchRoad")));
    QVERIFY(m_messages && service());
    QVERIFY(m_world.addDevice(QStringLiteral("alice"), QStringLiteral("sid-a2"), true, &m_a2));
    QVERIFY(m_world.addDevice(QStringLiteral("bob"), QStringLiteral("sid-b1"), true, &m_b1));
    QVERIFY(m_world.addDevice(QStringLiteral("carol"), QStringLiteral("sid-c1"), true, &m_c1));
}

void tst_TovraPushBatchRoad::cleanupTestCase()
{
    if (m_switchboard)
        m_switchboard->logout();
    m_switchboard.reset();
    if (service())
        service()->logout(1);
    m_world.tearDown();
}

QString tst_TovraPushBatchRoad::compose(const DeviceAccount &from, const QString &fromName,
    const QString &text, bool queued, QJsonObject *download)
{
    QString msgId;
    tovratest::Delivery delivery;
    if (composeText(
            m_world, from, fromName, QStringLiteral("bob"), m_b1.appId, text, &msgId, &delivery)
            .isEmpty())
        return QString();
    if (download)
        *download
            = delivery.plainDownloads.value(m_world.deployment->device(m_b1.appId)->appIdHash);
    if (queued)
        m_world.deployment->mailbox().post(msgId, fromName, delivery.plainDownloads);
    return msgId;
}

QStringList tst_TovraPushBatchRoad::storedInOrder()
{
    QStringList ids;
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery query(TovraDBAdapter::database());
    query.prepare(QStringLiteral("SELECT msgID FROM Tovra_Message WHERE state = ? ORDER BY _id"));
    query.addBindValue(int(TovraMessage::Downloaded));
    if (!query.exec())
        return { QStringLiteral("query failed") };
    while (query.next())
        ids.append(query.value(0).toString());
    return ids;
}

int tst_TovraPushBatchRoad::rows(const QString &msgId)
{
    return World::count(QStringLiteral("Tovra_Message WHERE msgID = ?"), { msgId });
}

void tst_TovraPushBatchRoad::thousandMessagesInOneLoginSyncAreStoredAsOneBatch()
{
    constexpr int kBatch = 1000;
    QStringList posted;
    for (int i = 0; i < kBatch; ++i) {
        const QString msgId
            = compose(m_a2, QStringLiteral("alice"), QStringLiteral("batch %1").arg(i), true);
        QVERIFY2(!msgId.isEmpty(), qPrintable(QString::number(i)));
        posted.append(msgId);
    }

    // Bob's device, with an empty store: it knows neither Alice nor her devices, so the whole
    // batch also waits for her validation.
    TovraDBAdapter::closeDatabase();
    QVERIFY(
        m_world.signInAgain(m_b1.appId) && m_world.openDatabase() && m_world.storeKeys(m_b1.appId));
    QVERIFY(service()->login());
    QTRY_COMPARE_WITH_TIMEOUT(service()->serviceState(), ServiceLoggedIn, scaledMs(15000));
    QObject listener;
    int syncEnds = 0;
    connect(
        service(), &TovraMessageService::signalDownloadAtLoginEnd, &listener,
        [&syncEnds] { ++syncEnds; }, Qt::QueuedConnection);

    TovraSwitchboardTimings timings;
    timings.loginTimeoutMs = scaledMs(5000);
    timings.validationBaseMs = 20;
    m_switchboard = std::make_unique<TovraSwitchboardService>(timings);
    QSignalSpy state(m_switchboard.get(), &TovraSwitchboardService::signalState);
    QSignalSpy syncStart(m_switchboard.get(), &TovraSwitchboardService::signalDownloadAtLoginStart);
    QVERIFY(m_switchboard->login(m_world.deployment->switchboardAddress(), QStringLiteral("bob"),
        m_b1.appId, m_world.deployment->switchboard().switchboardToken(m_b1.appId),
        QStringLiteral("0"), false));
    QVERIFY(state.wait(scaledMs(15000)));
    QCOMPARE(state.last().at(0).value<TovraServiceState>(), ServiceLoggedIn);

    // During a login sync the commit stores in batches of 1,000: the store goes from none of
    // them to all of them in one step.
    int firstSeen = 0;
    QVERIFY(QTest::qWaitFor(
        [&] {
            firstSeen = World::count(
                QStringLiteral("Tovra_Message WHERE state = ?"), { int(TovraMessage::Downloaded) });
            return firstSeen > 0;
        },
        scaledMs(120000)));
    QCOMPARE(firstSeen, kBatch);
    // In the order the server pushed them.
    QCOMPARE(storedInOrder(), posted);
    QVERIFY(pipelineQuiet(service()));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(syncStart.count(), 1);
    QCOMPARE(syncStart.at(0).at(0).toInt(), kBatch);
    QCOMPARE(syncEnds, 1);
    QCOMPARE(m_switchboard->duplicateCount(), 0);
}

void tst_TovraPushBatchRoad::liveMessagesKeepTheirArrivalOrderBehindAValidation()
{
    QVERIFY(m_switchboard && m_switchboard->isLoggedIn());
    // Carol is unknown to Bob's device: her message waits for her validation, which the server
    // first fails (the switchboard asks again); Alice's, which needs none, arrives meanwhile.
    QMutex mutex;
    QPointer<TovraRequestContext> held;
    std::atomic<int> validations { 0 };
    TovraTestApiHost &api = TovraTestHosts::shared().api;
    const auto unhook = qScopeGuard([&api] { api.on_handleRequest = nullptr; });
    api.on_handleRequest = [&](TovraTaskThread *worker, TovraRequestContext *context) {
        if (qobject_cast<TovraUserValidateUpdate *>(context) && validations.fetch_add(1) == 0) {
            QMutexLocker lock(&mutex);
            held = context;
            return true; // answered below
        }
        return api.TovraProgramApiHost::handleRequest(worker, context);
    };
    const int before = storedInOrder().size();
    const QString fromCarol
        = compose(m_c1, QStringLiteral("carol"), QStringLiteral("first, from carol"), true);
    const QString fromAlice
        = compose(m_a2, QStringLiteral("alice"), QStringLiteral("second, from alice"), true);
    QVERIFY(!fromCarol.isEmpty() && !fromAlice.isEmpty());
    TovraMessageCommitThread *commits = service()->commitWorker();
    QTRY_COMPARE_WITH_TIMEOUT(commits->waitingCount(), 2, scaledMs(20000));
    // Her validation reaches the server on its worker's turn, which may come after both wait.
    const auto isHeld = [&] {
        QMutexLocker lock(&mutex);
        return !held.isNull();
    };
    QTRY_VERIFY_WITH_TIMEOUT(isHeld(), scaledMs(20000));
    QCOMPARE(rows(fromAlice), 0);
    {
        QMutexLocker lock(&mutex);
        QVERIFY(held);
        held->abort(QStringLiteral("refused by the test"));
    }
    QTRY_COMPARE_WITH_TIMEOUT(storedInOrder().size(), before + 2, scaledMs(30000));
    QVERIFY(validations.load() >= 2);
    QCOMPARE(storedInOrder().mid(before), (QStringList { fromCarol, fromAlice }));
    QVERIFY(pipelineQuiet(service()));
}

void tst_TovraPushBatchRoad::messagesSentAgainOrLateAreStoredOnce()
{
    QVERIFY(m_switchboard && m_switchboard->isLoggedIn());
    tovratest::TovraDeploymentSwitchboard &push = m_world.deployment->switchboard();
    const QString bobHash = m_world.deployment->device(m_b1.appId)->appIdHash;
    const qint64 last = push.nextMsn(m_b1.appId) - 1; // the highest number pushed so far
    const QVector<QJsonObject> waiting = m_world.deployment->mailbox().waiting(bobHash);
    QVERIFY(waiting.size() > 2);
    const QJsonObject stored = waiting.first();
    const QString storedId = stored.value(QStringLiteral("msgid")).toString();
    QCOMPARE(rows(storedId), 1);
    QJsonObject lateDownload;
    const QString late
        = compose(m_a2, QStringLiteral("alice"), QStringLiteral("late"), false, &lateDownload);
    QVERIFY(!late.isEmpty());
    const int before = storedInOrder().size();
    const int duplicates = m_switchboard->duplicateCount();

    // Sent again under a number already taken, and a new message under a number below the last
    // one taken: the switchboard drops both (a gap is not filled later).
    push.pushDownload(m_b1.appId, stored, last);
    push.pushDownload(m_b1.appId, lateDownload, last - 500);
    QTRY_COMPARE_WITH_TIMEOUT(m_switchboard->duplicateCount(), duplicates + 2, scaledMs(15000));
    // Sent again under a new number: the store already holds it. Then the late message under a
    // new number, stored once it is committed: the one before it has been decided by then.
    push.pushDownload(m_b1.appId, stored, last + 1);
    push.pushDownload(m_b1.appId, lateDownload, last + 2);
    QTRY_COMPARE_WITH_TIMEOUT(rows(late), 1, scaledMs(20000));
    QVERIFY(pipelineQuiet(service()));
    QCOMPARE(rows(storedId), 1);
    QCOMPARE(storedInOrder().size(), before + 1);
    QCOMPARE(m_switchboard->duplicateCount(), duplicates + 2);
}

QTEST_GUILESS_MAIN(tst_TovraPushBatchRoad)
#include "tst_TovraPushBatchRoad.moc"
