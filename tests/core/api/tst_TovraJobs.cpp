#include "ApiTestSupport.h"

#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraDownloadJobContext.h"
#include "core/api/TovraOnlineCheck.h"
#include "core/api/TovraProfileJobContext.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraEndpoints.h"
#include "core/runtime/TovraRuntimeGlobals.h"
#include "support/LoopbackHttpServer.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

// A validation whose reply is judged by the test: fails with a code or passes.
class TestValidation : public TestRequestContext
{
    Q_OBJECT
public:
    using TestRequestContext::TestRequestContext;
    bool processResponse() override
    {
        if (failWith != 0) {
            apiStatus = failWith;
            errorText = QStringLiteral("validation refused");
        }
        return TestRequestContext::processResponse();
    }
    int failWith = 0;
};

// A sign-in request whose steps the worker drives.
class TestLoginContext : public TestRequestContext, public TovraLoginSteps
{
    Q_OBJECT
public:
    TestLoginContext()
        : TestRequestContext(4)
    {
    }
    int loginPhase() const override { return phase; }
    int nextLoginStep() override { return step; }
    void startMigrationRequest() override { ++migrations; emitCompleted(); }
    void enterChangePasswordRegistration() override { ++registrations; emitCompleted(); }
    int phase = 1;
    int step = 5;
    int migrations = 0;
    int registrations = 0;
};

class tst_TovraJobs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void abortedHeadIsDroppedForTheNextJob();
    void dequeueOutOfOrderIsRefused();
    void clearedJobLivesUntilItsLastDownloadIsHandled();
    void decoyCountsAsErrorAndJobStillCompletes();
    void abortedDownloadAbortsTheJob();
    void profileFetchIsDueAfter1800Seconds();
    void profileJobWithoutUsersCompletesOnce_data();
    void profileJobWithoutUsersCompletesOnce();
    void convoBackupWaitsForItsValidation_data();
    void convoBackupWaitsForItsValidation();
    void closedBackupGatesCompleteUnsent();
    void loginStepsByPhase_data();
    void loginStepsByPhase();

private:
    void login();
    QString url(const char *path) const { return apiUrl(QString::fromLatin1(path)); }

    TestCertificate m_certificate;
    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<EnvironmentMgr> m_env;
    std::unique_ptr<TovraTaskService> m_service;
};

void tst_TovraJobs::initTestCase()
{
    serverCredential = QByteArrayLiteral("dummyuser1:dummypass123"); // test value, not a real one
    m_certificate = makeTestCertificate();
}

void tst_TovraJobs::init()
{
    setTovraNetworkOnlineCheck([] { return true; });
    m_server = std::make_unique<LoopbackHttpServer>(m_certificate);
    QVERIFY(m_server->start());
    setDefaultBaseUrls(m_server->baseUrl() + QStringLiteral("/117/src"), QString());
    m_env = std::make_unique<EnvironmentMgr>();
    m_env->setPinnedCertificates({ m_certificate.certificate });
    m_service = std::make_unique<TovraTaskService>();
}

void tst_TovraJobs::cleanup()
{
    TovraDownloadJobContext::clearPendingJobs();
    TovraTaskThread::setHooks({});
    TovraCore::TovraConvo::convoBackupNeeded = false;
    TovraProfileJobContext::setClockForTesting(nullptr);
    m_service.reset();
    m_env->reset();
    m_env.reset();
    m_server.reset();
    setTovraNetworkOnlineCheck({});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void tst_TovraJobs::login()
{
    m_service->login();
    QTRY_COMPARE(m_service->serviceState(), ServiceLoggedIn);
}

void tst_TovraJobs::abortedHeadIsDroppedForTheNextJob()
{
    QPointer<TovraDownloadJobContext> seven = new TovraDownloadJobContext(7, {});
    QPointer<TovraDownloadJobContext> eight = new TovraDownloadJobContext(8, {});
    TovraDownloadJobContext::enqueuePending(seven);
    TovraDownloadJobContext::enqueuePending(eight);
    QVERIFY(!TovraDownloadJobContext::isNextPending(eight));
    seven->abort();
    QCOMPARE(seven->state(), int(TovraDownloadJobContext::JobAborted));
    QVERIFY(TovraDownloadJobContext::isNextPending(eight));
    QCOMPARE(TovraDownloadJobContext::pendingCount(), 1);
    QTRY_VERIFY(!seven); // released by the queue
    QVERIFY(TovraDownloadJobContext::dequeuePending(eight));
    QCOMPARE(TovraDownloadJobContext::pendingCount(), 0);
    delete eight;
}

void tst_TovraJobs::dequeueOutOfOrderIsRefused()
{
    TovraDownloadJobContext job(3, {});
    QTest::ignoreMessage(QtDebugMsg, "CRITICAL: Trying to dequeue a job out of order.");
    QVERIFY(!TovraDownloadJobContext::dequeuePending(&job));
    auto *first = new TovraDownloadJobContext(1, {});
    TovraDownloadJobContext::enqueuePending(first);
    TovraDownloadJobContext::enqueuePending(&job);
    QTest::ignoreMessage(QtDebugMsg, "CRITICAL: Trying to dequeue a job out of order.");
    QVERIFY(!TovraDownloadJobContext::dequeuePending(&job));
    QCOMPARE(TovraDownloadJobContext::pendingCount(), 2);
    QVERIFY(TovraDownloadJobContext::dequeuePending(first));
    QVERIFY(TovraDownloadJobContext::dequeuePending(&job));
    delete first;
}

void tst_TovraJobs::clearedJobLivesUntilItsLastDownloadIsHandled()
{
    QList<TovraCore::TovraMessage *> two{ nullptr, nullptr }; // never dereferenced by the job
    QPointer<TovraDownloadJobContext> running = new TovraDownloadJobContext(1, two);
    QPointer<TovraDownloadJobContext> downloaded = new TovraDownloadJobContext(2, two);
    running->recovery = true;
    running->addDownloadContext();
    running->addDownloadContext();
    downloaded->recordDownloaded(true);
    downloaded->recordDownloaded(true);
    QCOMPARE(downloaded->state(), int(TovraDownloadJobContext::DownloadComplete));
    TovraDownloadJobContext::enqueuePending(running);
    TovraDownloadJobContext::enqueuePending(downloaded);

    QVERIFY(TovraDownloadJobContext::clearPendingJobs()); // one had recovery set
    QCOMPARE(TovraDownloadJobContext::pendingCount(), 0);
    QTRY_VERIFY(!downloaded);
    QVERIFY(running);
    QVERIFY(running->aborted);
    running->downloadContextHandled();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(running); // one download still in flight
    running->downloadContextHandled();
    QTRY_VERIFY(!running);
}

void tst_TovraJobs::decoyCountsAsErrorAndJobStillCompletes()
{
    TovraDownloadJobContext job(5, { nullptr, nullptr, nullptr });
    job.syncReason = 1;
    QSignalSpy states(&job, &TovraDownloadJobContext::stateChanged);
    job.recordDownloaded(false); // the decoy
    job.recordDownloaded(true);
    job.recordDownloaded(true);
    QCOMPARE(job.newContent.load(), 2);
    QCOMPARE(job.state(), int(TovraDownloadJobContext::DownloadComplete));
    job.recordDecoded(false);
    job.recordDecoded(true);
    job.recordDecoded(true);
    QCOMPARE(job.state(), int(TovraDownloadJobContext::DecodeComplete));
    QCOMPARE(job.decodeErrors.load(), 1);
    for (int i = 0; i < 3; ++i)
        job.recordCommitted();
    QCOMPARE(job.state(), int(TovraDownloadJobContext::CommitComplete));
    QCOMPARE(job.nextToCommit.load(), 3);
    QCOMPARE(states.count(), 3);
}

void tst_TovraJobs::abortedDownloadAbortsTheJob()
{
    TovraDownloadJobContext job(9, { nullptr, nullptr });
    job.recordDownloaded(true);
    job.abort();
    QVERIFY(job.aborted);
    QCOMPARE(job.state(), int(TovraDownloadJobContext::JobAborted));
    job.recordDownloaded(true); // a late reply changes nothing
    QCOMPARE(job.state(), int(TovraDownloadJobContext::JobAborted));
}

static qint64 fixedNow()
{
    return 1'700'000'000;
}

void tst_TovraJobs::profileFetchIsDueAfter1800Seconds()
{
    TovraProfileJobContext::setClockForTesting(&fixedNow);
    TovraCore::TovraUser user(-1); // in memory only
    user.userIDHash = QStringLiteral("u1");
    QVERIFY(TovraProfileJobContext::profileFetchDue(&user)); // never asked
    TovraProfileJobContext::setLastProfileRequestTime(&user, fixedNow() - 1799);
    QVERIFY(!TovraProfileJobContext::profileFetchDue(&user));
    TovraProfileJobContext::setLastProfileRequestTime(&user, fixedNow() - 1800);
    QVERIFY(TovraProfileJobContext::profileFetchDue(&user));
    TovraProfileJobContext::setLastProfileRequestTime(&user, fixedNow() + 60);
    QVERIFY(!TovraProfileJobContext::profileFetchDue(&user)); // a clock that went back
    // Blocked or hidden users are never fetched.
    user.isBlocked = true;
    QVERIFY(TovraProfileJobContext::skipProfileFetch(&user));
}

void tst_TovraJobs::profileJobWithoutUsersCompletesOnce_data()
{
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no users") << true << true << "No qualifying users to refresh.";
    QTest::newRow("offline") << true << false << "No Network Connectivity.";
    QTest::newRow("logged out") << false << true << "Task Service not logged in.";
}

void tst_TovraJobs::profileJobWithoutUsersCompletesOnce()
{
    QFETCH(bool, loggedIn);
    QFETCH(bool, online);
    QFETCH(QString, reason);
    if (loggedIn)
        login();
    setTovraNetworkOnlineCheck([online] { return online; });
    QPointer<TovraProfileJobContext> job = new TovraProfileJobContext(QList<TovraCore::TovraUser *>{}, false);
    int done = 0;
    QString text;
    // Emitted on the worker: counted here, queued.
    connect(job.data(), &TovraProfileJobContext::signalJobCompleted, this,
            [&](TovraProfileJobContext *finished) {
                // Delivered before the job's own deleteLater, which was posted after the signal.
                ++done;
                text = finished->errorText;
                QVERIFY(finished->aborted);
            }, Qt::QueuedConnection);
    QVERIFY(m_service->postJob(job, true));
    QTRY_COMPARE(done, 1);
    flushWorker(*m_service);
    QCOMPARE(done, 1);
    QCOMPARE(text, reason);
    QTRY_VERIFY(!job); // deleteWhenDone
}

void tst_TovraJobs::convoBackupWaitsForItsValidation_data()
{
    QTest::addColumn<int>("validationCode");
    QTest::newRow("validated") << 0;
    QTest::newRow("refused") << 4;
}

void tst_TovraJobs::convoBackupWaitsForItsValidation()
{
    QFETCH(int, validationCode);
    login();
    m_service->setConvoBackupHold(false); // every login holds conversation backups back
    m_server->setReply("/117/src/getUserInfo.php", { 200, "validation" });
    m_server->setReply("/117/src/setGroupBackup.php", { 200, "backed-up" });
    QPointer<TestValidation> validation;
    TovraTaskHooks hooks;
    auto *someone = reinterpret_cast<TovraCore::TovraUser *>(quintptr(0x10)); // passed through only
    hooks.usersNeedingValidation = [someone] { return QList<TovraCore::TovraUser *>{ someone }; };
    hooks.makeBackupValidation = [&](const QList<TovraCore::TovraUser *> &users) -> TovraRequestContext * {
        if (users.size() != 1)
            return nullptr;
        auto *made = new TestValidation(6);
        made->url = url("/getUserInfo.php");
        made->failWith = validationCode;
        validation = made;
        return made;
    };
    TovraTaskThread::setHooks(hooks);
    TovraCore::TovraConvo::convoBackupNeeded = true;

    TestRequestContext backup(10);
    backup.url = url("/setGroupBackup.php");
    CompletionCounter done(&backup);
    m_service->postRequest(&backup, false, 0);
    QVERIFY(done.waitFor(1));
    flushWorker(*m_service);
    QCOMPARE(done.count, 1);
    QTRY_VERIFY(!validation); // released either way
    QList<QByteArray> paths;
    for (const LoopbackHttpServer::Request &request : m_server->requests())
        paths << request.path;
    if (validationCode == 0) {
        QCOMPARE(paths, (QList<QByteArray>{ "/117/src/getUserInfo.php", "/117/src/setGroupBackup.php" }));
        QCOMPARE(backup.processed.load(), 1);
        QCOMPARE(backup.replyBody, QByteArrayLiteral("backed-up"));
    } else {
        QCOMPARE(paths, QList<QByteArray>{ "/117/src/getUserInfo.php" });
        QCOMPARE(backup.aborted.load(), 1);
        QCOMPARE(backup.apiStatus, validationCode);
        QCOMPARE(backup.errorText, QStringLiteral("validation refused"));
    }
}

void tst_TovraJobs::closedBackupGatesCompleteUnsent()
{
    login();
    m_server->setReply("/117/src/setGroupBackup.php", { 200, "backed-up" });
    m_server->setReply("/117/src/setContacts.php", { 200, "backed-up" });
    // Needed, but held back since the login: not sent.
    TovraCore::TovraConvo::convoBackupNeeded = true;
    TestRequestContext convo(10);
    convo.url = url("/setGroupBackup.php");
    CompletionCounter convoDone(&convo);
    m_service->postRequest(&convo, false, 0);
    QVERIFY(convoDone.waitFor(1));

    // The contact gate opens only while a contact backup is pending and not held.
    bool pending = false;
    TovraTaskHooks hooks;
    hooks.contactBackupPending = [&pending] { return pending; };
    TovraTaskThread::setHooks(hooks);
    TestRequestContext held(12);
    held.url = url("/setContacts.php");
    CompletionCounter heldDone(&held);
    m_service->postRequest(&held, false, 0);
    QVERIFY(heldDone.waitFor(1));
    pending = true;
    TestRequestContext sent(12);
    sent.url = url("/setContacts.php");
    CompletionCounter sentDone(&sent);
    m_service->postRequest(&sent, false, 0);
    QVERIFY(sentDone.waitFor(1));
    flushWorker(*m_service);

    QCOMPARE(convo.makeCalls.load(), 0);
    QCOMPARE(held.makeCalls.load(), 0);
    QCOMPARE(sent.processed.load(), 1);
    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(convoDone.count + heldDone.count + sentDone.count, 3);
}

void tst_TovraJobs::loginStepsByPhase_data()
{
    QTest::addColumn<int>("phase");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<int>("migrations");
    QTest::addColumn<int>("registrations");
    QTest::newRow("init, login") << 1 << 5 << true << 0 << 0;
    QTest::newRow("init, migrate") << 1 << 2 << false << 1 << 0;
    QTest::newRow("init, change password") << 1 << 3 << false << 0 << 1;
    QTest::newRow("init, error") << 1 << 9 << false << 0 << 0;
    QTest::newRow("change password register") << 3 << 0 << false << 0 << 1;
    QTest::newRow("change password login") << 4 << 0 << true << 0 << 0;
    QTest::newRow("login") << 5 << 0 << true << 0 << 0;
}

void tst_TovraJobs::loginStepsByPhase()
{
    QFETCH(int, phase);
    QFETCH(int, step);
    QFETCH(bool, sent);
    QFETCH(int, migrations);
    QFETCH(int, registrations);
    login();
    m_server->setReply("/117/src/doLogin.php", { 200, "receipt" });
    TestLoginContext context;
    context.url = url("/doLogin.php");
    context.phase = phase;
    context.step = step;
    CompletionCounter done(&context);
    m_service->postRequest(&context, false, 0);
    QVERIFY(done.waitFor(1));
    flushWorker(*m_service);
    QCOMPARE(done.count, 1);
    QCOMPARE(context.processed.load(), sent ? 1 : 0);
    QCOMPARE(m_server->requests().size(), sent ? 1 : 0);
    QCOMPARE(context.migrations, migrations);
    QCOMPARE(context.registrations, registrations);
}

QTEST_GUILESS_MAIN(tst_TovraJobs)
#include "tst_TovraJobs.moc"
