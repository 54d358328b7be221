// The message service against the loopback deployment: its state follows all four workers; a
// message posted by Alice reaches Bob's device by check, download and commit; download jobs commit
// in their messages' order whatever the order of the replies; pushed messages commit in arrival
// order behind a sender under validation, in batches of 1,000 during a login sync, and a message
// delivered again is ignored.

#include "MessageServiceTestSupport.h"
#include "core/api/TovraComposeCtx.h"
#include "core/api/TovraDownloadJobContext.h"
#include "core/api/TovraMsgDownloadContext.h"
#include "core/api/TovraSession.h"
#include "core/api/TovraUserValidation.h"
#include "core/control/TovraMsgSubscriber.h"
#include "core/model/TovraOutbox.h"
#include "core/transport/TovraMessageCheckThread.h"
#include "core/transport/TovraMessageCommitThread.h"
#include "core/transport/TovraMessageDownloadThread.h"
#include "core/transport/TovraMessageService.h"
#include "core/transport/TovraSenderValidation.h"

#include <QtTest>

#include <memory>

using namespace TransportTest;
using TovraCore::TovraInbox;
using TovraCore::TovraMessage;
using tovratest::World;

namespace {

// Signals of the service as a GUI-thread receiver gets them (queued).
struct Recorder : QObject
{
    QList<QPair<int, int>> states; // state, reason
    QList<int> progress;
    int loginEnds = 0;
    int networkDown = 0;
};

// Takes the message types it is given and records what it was offered.
class TypeSubscriber : public TovraMsgSubscriber
{
public:
    TypeSubscriber(QList<int> types, QStringList *log, const QString &name)
        : m_types(std::move(types))
        , m_log(log)
        , m_name(name)
    { }
    bool acceptsMessage(int convoType, int msgType, bool) override
    {
        return convoType == 0 && m_types.contains(msgType);
    }
    bool onRecv(TovraMessage *message) override
    {
        m_log->append(m_name + QLatin1Char(':') + message->msgID);
        return !m_types.isEmpty();
    }

private:
    QList<int> m_types;
    QStringList *m_log;
    QString m_name;
};

} // namespace

class tst_TovraMessageService : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void serverAddressParts_data();
    void serverAddressParts();
    void stateFollowsAllFourWorkers();
    void closingSessionWaitsForEveryWorkerWithoutEvents();
    void programComponentDispatchesAndEndsCallSendsOnce();
    void callSendOutlivesItsCallback();
    void postedMessageReachesTheOtherDeviceByCheckAndDownload();
    void jobCommitsInMessageOrderWhateverTheReplyOrder();
    void jobThatNeverReachesTheHeadIsDiscardedAndRecovered();
    void pushedMessagesWaitForTheirSenderInArrivalOrder();
    void loginSyncStoresInBatchesOfAThousand();
    void messageDeliveredAgainIsIgnored();
    void offlineCheckDefersARecoveryCheck();

private:
    bool become(const QString &appId);
    // Runs a validation of the user on the task service; the finished context (the caller's).
    TovraUserValidateUpdate *validate(TovraCore::TovraUser *user);
    // Alice's second device writes to Bob's first; the stub as it is pushed.
    TovraInbox *pushFromAlice(const QString &text, TovraCore::TovraUser *alice);
    void commit(int reason, TovraInbox *msg, TovraUserValidateUpdate *context = nullptr);
    // Everything queued to the commit worker so far has run, and its signals have arrived here.
    void flushCommit();
    static int rows(const QString &where = QStringLiteral("1"))
    {
        return World::count(QStringLiteral("Tovra_Message WHERE ") + where, {});
    }
    QStringList storedOrder() const;

    World m_world;
    DeviceAccount m_a2, m_b1, m_carol;
    std::unique_ptr<TovraMessageService> m_service;
    Recorder m_recorder;
    qint64 m_nextSeq = 100; // sequence numbers the server would give, rising across tests
};

void tst_TovraMessageService::initTestCase()
{
    QVERIFY(m_world.setUpRuntime(QStringLiteral("tst_TovraMessageService")));
    QVERIFY(m_world.addDevice(QStringLiteral("alice"), QStringLiteral("sid-a2"), true, &m_a2));
    QVERIFY(m_world.addDevice(QStringLiteral("bob"), QStringLiteral("sid-b1"), true, &m_b1));
    QVERIFY(m_world.addDevice(QStringLiteral("carol"), QStringLiteral("sid-c1"), true, &m_carol));
    TovraMessageTimings timings;
    timings.deferredCheckMs = 50;
    timings.clearJobsMs = 500;
    timings.keyTickMs = 1000;
    m_service = std::make_unique<TovraMessageService>(timings);
    QCOMPARE(m_service->serviceState(), ServiceStarted);
    connect(m_service.get(), &TovraMessageService::signalState, &m_recorder,
        [this](TovraServiceState state, int reason) {
            m_recorder.states.append({ state, reason });
        });
    connect(m_service.get(), &TovraMessageService::signalDownloadAtLoginUpdate, &m_recorder,
        [this](int count) { m_recorder.progress.append(count); });
    connect(m_service.get(), &TovraMessageService::signalDownloadAtLoginEnd, &m_recorder,
        [this] { ++m_recorder.loginEnds; });
    connect(m_service.get(), &TovraMessageService::signalNetworkStatus, &m_recorder,
        [this](bool up) { m_recorder.networkDown += up ? 0 : 1; });
}

void tst_TovraMessageService::cleanupTestCase()
{
    m_service.reset();
    m_world.tearDown();
}

bool tst_TovraMessageService::become(const QString &appId)
{
    TovraDBAdapter::closeDatabase();
    return m_world.signInAgain(appId) && m_world.openDatabase() && m_world.storeKeys(appId);
}

TovraUserValidateUpdate *tst_TovraMessageService::validate(TovraCore::TovraUser *user)
{
    auto *context = new TovraUserValidateUpdate({ user }, true, true, true, 0);
    QSignalSpy done(context, &TovraUserValidateUpdate::signalRequestCompleted);
    if (!runtimePostRequest(context, false, 0) || !done.wait(15000) || !context->succeeded()) {
        delete context;
        return nullptr;
    }
    return context;
}

TovraInbox *tst_TovraMessageService::pushFromAlice(const QString &text, TovraCore::TovraUser *alice)
{
    QString msgId;
    const QByteArray download = composeText(
        m_world, m_a2, QStringLiteral("alice"), QStringLiteral("bob"), m_b1.appId, text, &msgId);
    if (download.isEmpty())
        return nullptr;
    return pushedStub(m_world, m_a2, alice, msgId, download, ++m_nextSeq);
}

void tst_TovraMessageService::commit(int reason, TovraInbox *msg, TovraUserValidateUpdate *context)
{
    QVERIFY(m_service->commitMessage(reason, msg, context));
}

void tst_TovraMessageService::flushCommit()
{
    runOn(m_service->commitWorker(), [] {});
    QCoreApplication::processEvents();
}

QStringList tst_TovraMessageService::storedOrder() const
{
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery query(TovraDBAdapter::database());
    QStringList ids;
    if (query.exec(QStringLiteral("SELECT msgID FROM Tovra_Message ORDER BY _id")))
        while (query.next())
            ids.append(query.value(0).toString());
    return ids;
}

void tst_TovraMessageService::serverAddressParts_data()
{
    QTest::addColumn<QString>("baseUrl");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("port after the host") << "https://api.example.test:8443/tvr/src"
                                         << "api.example.test" << 8443;
    QTest::newRow("no port") << "https://api.example.test/tvr/src"
                             << "api.example.test" << 443;
    QTest::newRow("no scheme") << "api.example.test:9000/x"
                               << "api.example.test" << 9000;
    QTest::newRow("plain http, no path") << "http://127.0.0.1:80"
                                         << "127.0.0.1" << 80;
    QTest::newRow("port not a number") << "https://h:abc/x"
                                       << "h" << 0;
    QTest::newRow("host only") << "h"
                               << "h" << 443;
}

void tst_TovraMessageService::serverAddressParts()
{
    QFETCH(QString, baseUrl);
    QFETCH(QString, host);
    QFETCH(int, port);
    QCOMPARE(serverHostFromBaseUrl(baseUrl), host);
    QCOMPARE(serverPortFromBaseUrl(baseUrl), port);
}

void tst_TovraMessageService::stateFollowsAllFourWorkers()
{
    m_recorder.states.clear();
    // Three workers log in: the service stays as it was.
    runOn(m_service->sendWorker(), [w = m_service->sendWorker()] { w->slotLogin(); });
    runOn(m_service->checkWorker(), [w = m_service->checkWorker()] { w->slotLogin(); });
    runOn(m_service->downloadWorker(), [w = m_service->downloadWorker()] { w->slotLogin(); });
    QCoreApplication::processEvents();
    QVERIFY(m_recorder.states.isEmpty());
    QCOMPARE(m_service->serviceState(), ServiceStarted);

    // The fourth: one state, logged in, reason 1; a second login changes nothing.
    runOn(m_service->commitWorker(), [w = m_service->commitWorker()] { w->slotLogin(); });
    runOn(m_service->checkWorker(), [w = m_service->checkWorker()] { w->slotLogin(); });
    QTRY_COMPARE(m_recorder.states.size(), 1);
    QCOMPARE(m_recorder.states.first(), qMakePair(int(ServiceLoggedIn), 1));

    // Logging out three keeps the state; the last gives logged out with the logout's reason.
    runOn(m_service->commitWorker(), [w = m_service->commitWorker()] { w->slotLogout(7); });
    runOn(m_service->checkWorker(), [w = m_service->checkWorker()] { w->slotLogout(7); });
    runOn(m_service->sendWorker(), [w = m_service->sendWorker()] { w->slotLogout(7); });
    QCoreApplication::processEvents();
    QCOMPARE(m_recorder.states.size(), 1);
    QCOMPARE(m_service->serviceState(), ServiceLoggedIn);
    runOn(m_service->downloadWorker(), [w = m_service->downloadWorker()] { w->slotLogout(7); });
    QTRY_COMPARE(m_recorder.states.size(), 2);
    QCOMPARE(m_recorder.states.last(), qMakePair(int(ServiceLoggedOut), 7));

    // The service's own login reaches all four.
    QVERIFY(m_service->login());
    QTRY_COMPARE(m_recorder.states.size(), 3);
    QCOMPARE(m_recorder.states.last(), qMakePair(int(ServiceLoggedIn), 1));
}

// A sign-out posted just before the session closes: the close returns once all four workers have
// signed out on their own threads, running no event of the closing thread meanwhile.
void tst_TovraMessageService::closingSessionWaitsForEveryWorkerWithoutEvents()
{
    QVERIFY(m_service->login());
    QTRY_COMPARE(m_service->serviceState(), ServiceLoggedIn);
    QCOMPARE(tovraBusyServices().size(), int(TovraMessageService::WorkerCount));
    bool closingThreadRanEvents = false;
    QMetaObject::invokeMethod(
        this, [&closingThreadRanEvents] { closingThreadRanEvents = true; }, Qt::QueuedConnection);
    QVERIFY(m_service->logout(7));
    QVERIFY(!TovraCore::TovraSession::closeSession(false)); // no session here, but it waits first
    QVERIFY(!closingThreadRanEvents);
    const QList<TovraWorkerBase *> workers = { m_service->sendWorker(), m_service->checkWorker(),
        m_service->downloadWorker(), m_service->commitWorker() };
    for (TovraWorkerBase *worker : workers)
        QCOMPARE(worker->loginState(), TovraWorkerBase::LoggedOut);
    QVERIFY(tovraBusyServices().isEmpty());
    QTRY_COMPARE(m_service->serviceState(), ServiceLoggedOut);

    QVERIFY(m_service->login());
    QTRY_COMPARE(m_service->serviceState(), ServiceLoggedIn);
}

void tst_TovraMessageService::programComponentDispatchesAndEndsCallSendsOnce()
{
    // The component the program's runtime host makes.
    TovraTestRuntimeHost &host = TovraTestHosts::shared().runtime;
    std::unique_ptr<TovraMessageApi> api(host.TovraProgramRuntimeHost::createMessageService());
    QVERIFY(api && api->messageService());
    QCOMPARE(api->messageService()->serviceState(), ServiceStarted);

    // Messages that are not text go to every subscriber that takes their type, in order.
    QStringList offered;
    TypeSubscriber calls({ 7000 }, &offered, QStringLiteral("calls"));
    TypeSubscriber rooms({ 4011, 7000 }, &offered, QStringLiteral("rooms"));
    api->messageService()->subscriberMgr().addSubscriber(&calls);
    api->messageService()->subscriberMgr().addSubscriber(&rooms);
    // From a member of a one-to-one conversation of its own: the dispatcher folds them in.
    TovraCore::TovraUser *bob = World::contact(QStringLiteral("bob"));
    QVERIFY(bob);
    auto *dispatched = new TovraConvo(QStringLiteral("0dispatch-order"), QStringLiteral("talk"),
        { bob }, 0, TovraConvo::OneToOne, false, 0);
    auto message = [&](const QString &id, qint32 type) {
        auto *m = new TovraInbox(TovraMessage::Downloaded, true, id, dispatched->vGroupID, type, 0,
            0, 0, QString(), bob->userIdHash(), 0);
        m->msgClass = TovraMessage::messageClassForType(type);
        m->saveEnabled = false;
        return m;
    };
    for (const auto &[id, type] : { qMakePair(QStringLiteral("text"), 1000),
             qMakePair(QStringLiteral("call"), 7000), qMakePair(QStringLiteral("ctl"), 4011) }) {
        TovraInbox *m = message(id, type);
        QVERIFY(api->dispatchToSubscribers(m));
        m->reap(); // the conversation lists them
    }
    QCOMPARE(offered,
        (QStringList { QStringLiteral("calls:call"), QStringLiteral("rooms:call"),
            QStringLiteral("rooms:ctl") }));
    TovraConvo::flushPendingNotification(dispatched);

    // A call-control send on a service that is not logged in fails: the failure callback runs
    // once, on this thread, and the success callback never.
    TovraConvo *convo = World::conversation({ bob }, TovraConvo::OneToOne);
    auto *context = new TovraSendContext(7000, convo,
        TovraMessage::encodeTextBody(QStringLiteral("ring"), convo),
        QList<TovraCore::TovraUser *>());
    int successes = 0, failures = 0;
    QThread *callbackThread = nullptr;
    const QPointer<TovraSendContext> sent = api->sendCallControlMessage(
        context, [&] { ++successes; },
        [&] {
            ++failures;
            callbackThread = QThread::currentThread();
        });
    QVERIFY(sent);
    QTRY_COMPARE(failures, 1);
    QCOMPARE(callbackThread, QThread::currentThread());
    QTRY_VERIFY(!sent); // deleted once ended
    QCOMPARE(successes, 0);
    QCOMPARE(failures, 1);
    api.reset();
}

void tst_TovraMessageService::callSendOutlivesItsCallback()
{
    // The program's component with its service signed out: the send ends at once, failed.
    TovraTestRuntimeHost &host = TovraTestHosts::shared().runtime;
    std::unique_ptr<TovraMessageApi> api(host.TovraProgramRuntimeHost::createMessageService());
    QVERIFY(api && api->messageService());
    TovraCore::TovraUser *bob = World::contact(QStringLiteral("bob"));
    QVERIFY(bob);
    TovraConvo *convo = World::conversation({ bob }, TovraConvo::OneToOne);
    auto *context = new TovraSendContext(7000, convo,
        TovraMessage::encodeTextBody(QStringLiteral("ring"), convo),
        QList<TovraCore::TovraUser *>());
    QPointer<TovraSendContext> sent;
    int failures = 0;
    bool readable = false;
    sent = api->sendCallControlMessage(
        context, [] {},
        [&] {
            ++failures;
            // What a caller reads here: the call manager takes the send's record from it.
            readable = sent && sent->sendState == TovraSendContext::SendFailed;
        });
    QVERIFY(sent);
    // The worker has ended the send: the callback waits in this thread's queue. A waiting loop
    // may run deferred deletions ahead of it (QTest's waits do); the context must survive that.
    runOn(api->messageService()->sendWorker(), [] {});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(sent);
    QTRY_COMPARE(failures, 1);
    QVERIFY(readable);
    QTRY_VERIFY(!sent); // deleted once the callback has run
    api.reset();
}

void tst_TovraMessageService::postedMessageReachesTheOtherDeviceByCheckAndDownload()
{
    QCOMPARE(m_service->serviceState(), ServiceLoggedIn);
    m_world.useAlice();
    TovraCore::TovraUser *bob = World::contact(QStringLiteral("bob"));
    QVERIFY(bob);
    TovraConvo *convo = World::conversation({ bob }, TovraConvo::OneToOne);
    QStringList posted;
    for (int i = 0; i < 4; ++i) {
        auto context = std::make_unique<TovraSendContext>(1000, convo,
            TovraMessage::encodeTextBody(QStringLiteral("by the road %1").arg(i), convo),
            QList<TovraCore::TovraUser *>());
        QSignalSpy sent(context.get(), &TovraSendContext::signalRequestCompleted);
        QVERIFY(m_service->queueSend(context.get(), false));
        QVERIFY(sent.wait(15000));
        QVERIFY2(context->sendState == TovraSendContext::SendDone, qPrintable(context->errorText));
        posted.append(context->compose->outbox()->msgID);
    }
    for (const QString &msgId : qAsConst(posted))
        QVERIFY(m_world.deployment->waiting(m_b1.appId).contains(msgId));

    // Bob's device has never seen Alice's devices: the download validates them first.
    QVERIFY(become(m_b1.appId));
    QVERIFY(m_service->requestCheck(0));
    QTRY_VERIFY_WITH_TIMEOUT(
        rows(QStringLiteral("state = %1").arg(int(TovraMessage::Downloaded))) == 4, 30000);
    QCOMPARE(rows(), 4);
    // Stored in the order the server listed them.
    QCOMPARE(storedOrder(), posted);
    for (const QString &msgId : qAsConst(posted))
        QVERIFY(!m_world.deployment->waiting(m_b1.appId).contains(msgId));
    QTRY_COMPARE(TovraDownloadJobContext::pendingCount(), 0);
}

void tst_TovraMessageService::jobCommitsInMessageOrderWhateverTheReplyOrder()
{
    QVERIFY(become(m_b1.appId));
    TovraCore::TovraUser *alice = World::contact(QStringLiteral("alice"));
    QVERIFY(alice);
    std::unique_ptr<TovraUserValidateUpdate> known(validate(alice));
    QVERIFY(known);

    // Three downloaded replies of one job (a login download), handed over third, first, second.
    QList<TovraMessage *> stubs;
    for (int i = 0; i < 3; ++i) {
        TovraInbox *stub = pushFromAlice(QStringLiteral("job message %1").arg(i), alice);
        QVERIFY(stub);
        stubs.append(stub);
    }
    auto *job = new TovraDownloadJobContext(0, stubs);
    job->syncReason = 1;
    job->moveToThread(m_service->commitThread());
    TovraDownloadJobContext::enqueuePending(job);
    QList<TovraMsgDownloadContext *> contexts;
    for (int i = 0; i < 3; ++i) {
        auto *context = new TovraMsgDownloadContext(stubs.at(i), job, i, 1);
        auto *stub = static_cast<TovraInbox *>(stubs.at(i));
        context->replyBody = std::exchange(stub->payload, {});
        job->addDownloadContext();
        job->messageDownloaded(stub);
        contexts.append(context);
    }
    // Which messages were committed each time the worker reports one (on its thread).
    QList<QList<bool>> seen;
    auto watch = connect(
        m_service.get(), &TovraMessageService::signalDownloadAtLoginUpdate, m_service.get(),
        [&](int) {
            QList<bool> committed;
            for (TovraMessage *m : qAsConst(stubs))
                committed.append(m->state == TovraMessage::Converted);
            seen.append(committed);
        },
        Qt::DirectConnection);
    m_recorder.loginEnds = 0;
    TovraMessageCommitThread *worker = m_service->commitWorker();
    auto hand = [worker](TovraMsgDownloadContext *context) {
        runOn(worker, [worker, context] { worker->slotMessageCommitRequest(context); });
    };
    hand(contexts.at(2));
    QVERIFY(seen.isEmpty()); // waits for the two before it
    hand(contexts.at(0));
    QCOMPARE(seen, (QList<QList<bool>> { { true, false, false } }));
    hand(contexts.at(1));
    disconnect(watch);
    QCOMPARE(seen,
        (QList<QList<bool>> {
            { true, false, false }, { true, true, false }, { true, true, true } }));
    // The job is stored once it is complete, and the login download ends.
    QCOMPARE(rows(QStringLiteral("state = %1").arg(int(TovraMessage::Downloaded))), 3);
    QCoreApplication::processEvents();
    QCOMPARE(m_recorder.loginEnds, 1);
    QCOMPARE(TovraDownloadJobContext::pendingCount(), 0);
}

void tst_TovraMessageService::jobThatNeverReachesTheHeadIsDiscardedAndRecovered()
{
    QVERIFY(become(m_b1.appId));
    TovraCore::TovraUser *alice = World::contact(QStringLiteral("alice"));
    std::unique_ptr<TovraUserValidateUpdate> known(validate(alice));
    QVERIFY(known);
    // Job 10 (two messages) is ahead of job 11 (one), and only job 11's reply arrives.
    auto makeJob = [&](int number, int size, QList<TovraMsgDownloadContext *> *contexts) {
        QList<TovraMessage *> stubs;
        for (int i = 0; i < size; ++i)
            stubs.append(pushFromAlice(QStringLiteral("lost %1.%2").arg(number).arg(i), alice));
        auto *job = new TovraDownloadJobContext(number, stubs);
        job->moveToThread(m_service->commitThread());
        TovraDownloadJobContext::enqueuePending(job);
        for (int i = 0; i < size; ++i) {
            auto *stub = static_cast<TovraInbox *>(stubs.at(i));
            auto *context = new TovraMsgDownloadContext(stub, job, i, 0);
            context->replyBody = std::exchange(stub->payload, {});
            job->addDownloadContext();
            job->messageDownloaded(stub);
            contexts->append(context);
        }
    };
    QList<TovraMsgDownloadContext *> ahead, behind;
    makeJob(10, 2, &ahead);
    makeJob(11, 1, &behind);
    TovraMessageCommitThread *worker = m_service->commitWorker();
    auto hand = [worker](TovraMsgDownloadContext *context) {
        runOn(worker, [worker, context] { worker->slotMessageCommitRequest(context); });
    };
    const int checks = m_world.requestsTo("/newMessageCheck.php");
    hand(behind.first());
    QCOMPARE(TovraDownloadJobContext::pendingCount(), 2);
    // After the discard delay the pending jobs go and a recovery check asks the server again.
    QTRY_COMPARE(TovraDownloadJobContext::pendingCount(), 0);
    QTRY_VERIFY(m_world.requestsTo("/newMessageCheck.php") > checks);
    // The discarded job stays valid for the replies still on their way; nothing of it is stored.
    hand(ahead.at(1));
    hand(ahead.at(0));
    QCOMPARE(rows(), 0);
}

void tst_TovraMessageService::pushedMessagesWaitForTheirSenderInArrivalOrder()
{
    QVERIFY(become(m_b1.appId));
    // Carol's devices are known on Bob's device; Alice is known, her devices are not.
    TovraCore::TovraUser *carol = World::contact(QStringLiteral("carol"));
    std::unique_ptr<TovraUserValidateUpdate> known(validate(carol));
    QVERIFY(known);
    TovraCore::TovraUser *alice = World::contact(QStringLiteral("alice"));
    QVERIFY(alice);

    QString id;
    TovraInbox *a1 = pushFromAlice(QStringLiteral("first, from alice"), alice);
    const QByteArray fromCarol = composeText(m_world, m_carol, QStringLiteral("carol"),
        QStringLiteral("bob"), m_b1.appId, QStringLiteral("second, from carol"), &id);
    TovraInbox *c1 = pushedStub(m_world, m_carol, carol, id, fromCarol, ++m_nextSeq);
    TovraInbox *a2 = pushFromAlice(QStringLiteral("third, from alice"), alice);
    QVERIFY(a1 && c1 && a2);
    QVERIFY(!a1->getSenderApp());
    QVERIFY(c1->getSenderApp());
    const QStringList arrival { a1->msgID, c1->msgID, a2->msgID };
    // As the switchboard marks them: Alice's first message asked for her validation.
    a1->needsValidation = true;
    a1->validationIssuer = true;
    a2->needsValidation = true;
    commit(0, a1);
    commit(0, c1);
    commit(0, a2);
    flushCommit();
    QCOMPARE(rows(), 0); // Carol's message waits behind Alice's
    QCOMPARE(m_service->commitWorker()->waitingCount(), 3);

    // A failed validation changes nothing.
    auto *failed = new TovraUserValidateUpdate({ alice }, true, true, true, 0);
    failed->apiStatus = 9;
    TovraSenderValidation::setIssuer(failed, arrival.first(), false);
    commit(8, nullptr, failed);
    flushCommit();
    QCOMPARE(rows(), 0);

    TovraUserValidateUpdate *validation = validate(alice);
    QVERIFY(validation);
    TovraSenderValidation::setIssuer(validation, arrival.first(), false);
    commit(8, nullptr, validation); // the commit worker owns it now
    flushCommit();
    QCOMPARE(m_service->commitWorker()->waitingCount(), 0);
    QCOMPARE(storedOrder(), arrival);
    QCOMPARE(rows(QStringLiteral("state = %1").arg(int(TovraMessage::Downloaded))), 3);
}

void tst_TovraMessageService::loginSyncStoresInBatchesOfAThousand()
{
    QVERIFY(become(m_b1.appId));
    TovraCore::TovraUser *alice = World::contact(QStringLiteral("alice"));
    std::unique_ptr<TovraUserValidateUpdate> known(validate(alice));
    QVERIFY(known);
    QList<TovraInbox *> pushed;
    for (int i = 0; i < 1001; ++i) {
        TovraInbox *stub = pushFromAlice(QStringLiteral("sync %1").arg(i), alice);
        QVERIFY(stub);
        pushed.append(stub);
    }
    m_recorder.progress.clear();
    m_recorder.loginEnds = 0;
    for (int i = 0; i < 999; ++i)
        commit(2, pushed.at(i));
    flushCommit();
    QCOMPARE(rows(), 0);
    // Progress every 50 messages while they are taken.
    QCOMPARE(m_recorder.progress.size(), 999 / 50);
    QCOMPARE(m_recorder.progress.last(), 950);

    commit(2, pushed.at(999));
    flushCommit();
    QCOMPARE(rows(QStringLiteral("state = %1").arg(int(TovraMessage::Downloaded))), 1000);

    // The rest is stored at the sync end, which reports the count and the end.
    commit(2, pushed.at(1000));
    flushCommit();
    QCOMPARE(rows(), 1000);
    commit(3, nullptr);
    flushCommit();
    QCOMPARE(rows(), 1001);
    QCOMPARE(m_recorder.progress.last(), 1001);
    QCOMPARE(m_recorder.loginEnds, 1);
}

void tst_TovraMessageService::messageDeliveredAgainIsIgnored()
{
    QVERIFY(become(m_b1.appId));
    TovraCore::TovraUser *alice = World::contact(QStringLiteral("alice"));
    std::unique_ptr<TovraUserValidateUpdate> known(validate(alice));
    QVERIFY(known);
    TovraInbox *first = pushFromAlice(QStringLiteral("once"), alice);
    QVERIFY(first);
    // The same message (id, sequence number, download) comes again, before and after the store.
    auto again = [&] {
        return pushedStub(m_world, m_a2, alice, first->msgID, first->payload, first->seqNumber);
    };
    TovraInbox *copy = again();
    TovraInbox *later = again();
    const QString msgId = first->msgID;
    commit(2, first);
    commit(2, copy);
    commit(3, nullptr);
    commit(0, later);
    flushCommit();
    QCOMPARE(World::count(QStringLiteral("Tovra_Message WHERE msgID = ?"), { msgId }), 1);

    // A flush drops what waits; the same messages delivered again are taken then.
    TovraInbox *held = pushFromAlice(QStringLiteral("held"), alice);
    QVERIFY(held);
    held->needsValidation = true;
    held->validationIssuer = true;
    const QString heldId = held->msgID;
    const QByteArray heldDownload = held->payload;
    const qint64 heldSeq = held->seqNumber;
    commit(0, held);
    commit(7, nullptr);
    flushCommit();
    QCOMPARE(m_service->commitWorker()->waitingCount(), 0);
    commit(0, pushedStub(m_world, m_a2, alice, heldId, heldDownload, heldSeq));
    flushCommit();
    QCOMPARE(World::count(QStringLiteral("Tovra_Message WHERE msgID = ?"), { heldId }), 1);
}

void tst_TovraMessageService::offlineCheckDefersARecoveryCheck()
{
    TovraTestHosts::shared().api.setOnline(false);
    m_recorder.networkDown = 0;
    // Two checks in a row while offline: both report the network down, and one recovery check
    // follows (offline as well, it defers nothing more).
    QVERIFY(m_service->requestCheck(0));
    QVERIFY(m_service->requestCheck(0));
    QTRY_COMPARE(m_recorder.networkDown, 3);
    // Waking up always brings a recovery check of its own.
    QVERIFY(m_service->requestCheck(4));
    QTRY_COMPARE(m_recorder.networkDown, 5);
    TovraTestHosts::shared().api.setOnline(true);
}

QTEST_MAIN(tst_TovraMessageService)
#include "tst_TovraMessageService.moc"
