/*
 * Drives download jobs, profile jobs and gated requests from creation to release and checks the
 * states, counters and stored rows they leave. One group of tests works on job objects alone, a
 * second posts work to a task service whose worker talks to a loopback HTTP server, and a third
 * takes sealed replies through download, decode, commit and one bulk save. The certificate and the
 * message source with its two sessions and key pool last for the whole run, while server,
 * environment, service and database are new for a test. The job queue, the host hooks and the
 * backup flag are shared state, so they are put back after a test.
 */
#include "ApiTestSupport.h"
#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraDownloadJobContext.h"
#include "core/api/TovraOnlineCheck.h"
#include "core/api/TovraProfileJobContext.h"
#include "core/model/ModelTestSupport.h"
#include "core/model/TovraApp.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraDecodeContext.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraKeyPair.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraEndpoints.h"
#include "core/runtime/TovraRuntimeGlobals.h"
#include "proto/MessageBody.pb.h"
#include "proto/WireCodec.h"
#include "support/LoopbackHttpServer.h"
#include "support/TovraTestHosts.h"

#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <memory>

using TovraCore::DecodeResult;
using TovraCore::TovraInbox;
using TovraCore::TovraMessage;
using TovraCore::TovraUser;

namespace {

using ModelTest::UserRecord;

using ModelTest::release;

// One message as the server hands it to Alice's device.
using Sent = ModelTest::SentMessage;

// Bob writes to Alice through the core library's two halves: real, sealed download replies that
// Alice's device unlocks with the key pool it uploaded.
class MessageRoad
{
public:
    // Creates Bob's account and both sessions, has Alice's device generate 100 keys and uploads
    // them to the test server. Copies of the keys stay in m_keys, from which open() fills a new
    // database. Returns false at the first step that fails.
    bool setUp()
    {
        auto &server = m_fixture.server();
        // Bob signs in first: the session opened last (Alice's) is the one the download check uses.
        int status = 0;
        if (!server.createAccount(
                QStringLiteral("bob"), QStringLiteral("pw-b"), QStringLiteral("sid-b"), &m_bob))
            return false;
        m_bobSession = server.signIn(m_bob, &status);
        if (!m_bobSession || !m_fixture.setUp())
            return false;
        CFNumberRef count = cfNumberFromInt(100); // every message sent takes one for good
        CFNumberRef now = cfNumberFromLongLong(m_fixture.clockNow);
        TovraKeygenReceipt *receipt
            = activeSessionGenerateEcKeys(m_fixture.session(), count, false, now, &status);
        // Released before the null check, so the two numbers are freed on the failing path as
        // well.
        release({ count, now });
        if (!receipt)
            return false;
        for (CFIndex i = 0; i < CFArrayGetCount(receipt->keyPairs); ++i) {
            const auto *pair = static_cast<const TovraKeyPairRecord *>(
                CFArrayGetValueAtIndex(receipt->keyPairs, i));
            // The receipt is freed below, so what open() needs later has to be taken out of it
            // here.
            m_keys.append({ qint32(pair->identifier), cfDataToQByteArray(pair->privateKey, false),
                cfDataToQByteArray(pair->publicKey, false) });
        }
        // The result is kept in a variable because the receipt, which carries the upload text,
        // must be freed before the return.
        const bool uploaded = server.acceptKeyUpload(
            m_fixture.alice.appId, cfStringToQString(receipt->uploadText, false));
        freeKeygenReceipt(receipt);
        return uploaded;
    }

    void tearDown()
    {
        // Bob's session was opened by this class and not by the fixture, so it is logged out here,
        // before the fixture that holds the server is taken down.
        logoutActiveSession(m_bobSession);
        m_fixture.tearDown();
    }

    // A new database holding Alice's key pool.
    bool open()
    {
        setActiveSessionContext(m_fixture.session());
        if (!m_fixture.openDatabase() || !TovraUser::getSelfUser())
            return false;
        // The full pool is stored each time, including keys that messages of earlier tests have
        // already used up on the server.
        for (const Key &k : qAsConst(m_keys)) {
            TovraCore::TovraKeyPair pair(false, 0, k.id, k.priv, k.pub, 0);
            if (!pair.save())
                return false;
        }
        m_open = true;
        return true;
    }

    // Does nothing unless open() went through to the end, because cleanup() also calls it after
    // tests that use no database. The decode contexts go first, since their ids are read from the
    // messages, and the messages are deleted before the database closes.
    void close()
    {
        if (!m_open)
            return;
        for (TovraMessage *m : qAsConst(m_owned))
            TovraCore::TovraDecodeContext::closeDecodeCtx(m->getMsgID());
        qDeleteAll(m_owned);
        m_owned.clear();
        m_fixture.closeDatabase();
        m_open = false;
    }

    // Builds a text body as Bob and has it composed and delivered through his session, so the
    // result holds a real sealed reply. A call uses up one of the 100 keys for the rest of the
    // run. The group id in vGroupOverride is what the block test uses to make a group message.
    Sent send(const QString &text, const QString &vGroupOverride = QString())
    {
        MessageBody body;
        body.set_senderusername("bob");
        body.mutable_text()->set_text(text.toStdString());
        QByteArray bodyBytes;
        TovraWire::toByteArray(body, &bodyBytes);
        return ModelTest::composeAndDeliver(m_fixture, m_bobSession, m_bob.appId,
            QStringLiteral("alice"), bodyBytes, vGroupOverride);
    }

    // A download reply that carries only a server API code.
    QByteArray apiReply(int code)
    {
        // Sealed for Alice's device like a real reply, so the decoder can open it and meets the
        // code instead of failing at the seal.
        return m_fixture.server().sealReply(
            m_fixture.alice.appId, { { QStringLiteral("api"), code } });
    }

    // Bob as Alice's device knows him, with his devices.
    TovraUser *bob()
    {
        int status = 0;
        CFStringRef value = qStringToCFString(QStringLiteral("bob"));
        UserRecord record(activeSessionCreateUserWithUsername(m_fixture.session(), value, &status));
        CFRelease(value);
        if (!record)
            return nullptr;
        // The record holds a reference to its key, so the old one is released before the key the
        // server knows for Bob takes its place.
        if (record->signingKey)
            CFRelease(record->signingKey);
        record->signingKey
            = qByteArrayToCFData(m_fixture.server().userSigningKey(QStringLiteral("bob")));
        // Created without callbacks, so the array neither retains nor releases the device records
        // put into it. A capacity of 0 lets it grow as devices are appended.
        record->devices = CFArrayCreateMutable(nullptr, 0, nullptr);
        for (const tovratest::DevicePublic &device :
            m_fixture.server().devices(QStringLiteral("bob"))) {
            TovraCore::TovraApp app(-1, nullptr);
            app.appIDHash = device.appIdHash;
            // The app id is stored encrypted, unlike the hash, the keys and the signature, which
            // go in as the server gives them.
            app.appIDSec = ModelTest::encrypt(device.appId);
            app.pubKey = device.chain;
            app.pubKey2 = device.deviceId;
            app.ecSigningKeySig = device.nodeSignature;
            CFArrayAppendValue(record->devices, TovraUser::toCoreApp(&app, record->owner));
        }
        return TovraUser::fromUserStorage(record.get(), true, false);
    }

    // The stub the message check makes; saving and announcing stay off until the commit. The
    // server names Bob's device as the sender unless told another one.
    TovraInbox *stub(
        const QString &msgId, qint64 seqNumber, const QString &senderAppHash = QString())
    {
        TovraUser *sender = bob();
        QString appHash = senderAppHash;
        // Fills in an empty hash only: without an argument the first device wins and later ones
        // leave it alone, while a hash given by the caller is kept.
        for (const tovratest::DevicePublic &d : m_fixture.server().devices(QStringLiteral("bob")))
            appHash = appHash.isEmpty() ? d.appIdHash : appHash;
        auto *inbox = new TovraInbox(TovraMessage::Undownloaded, true, msgId, QString(), 1000, 0,
            qint32(m_fixture.clockNow), 7000, appHash, sender ? sender->userIdHash() : QString(),
            seqNumber);
        inbox->saveEnabled = false;
        inbox->notifyEnabled = false;
        // The stub belongs to this class from here on. Tests and jobs hold plain pointers to it,
        // which are dead once close() has run.
        m_owned.append(inbox);
        return inbox;
    }

    // The default condition 1 holds for all rows, so a call without an argument counts the whole
    // table. Other arguments are put into the statement as they are and must be complete SQL
    // conditions, such as "state = 1".
    int rows(const QString &where = QStringLiteral("1"))
    {
        return ModelTest::scalar(
            QStringLiteral("SELECT COUNT(*) FROM Tovra_Message WHERE ") + where)
            .toInt();
    }

private:
    struct Key
    {
        qint32 id;
        QByteArray priv;
        QByteArray pub;
    };
    ModelTest::Fixture m_fixture;
    tovratest::DeviceAccount m_bob;
    TovraSessionCtx *m_bobSession = nullptr;
    QList<Key> m_keys;
    QList<TovraMessage *> m_owned;
    bool m_open = false;
};

} // namespace

// A validation whose reply is judged by the test: fails with a code or passes.
class TestValidation : public TestRequestContext
{
    Q_OBJECT
public:
    using TestRequestContext::TestRequestContext;
    // The verdict is written before the base class runs. The server answers 200 in both cases, so
    // failWith alone decides how the validation ends.
    bool processResponse() override
    {
        if (failWith != 0) {
            apiStatus = failWith;
            errorText = QStringLiteral("validation refused");
        }
        return TestRequestContext::processResponse();
    }
    // 0 lets the reply pass; another value becomes the request's apiStatus.
    int failWith = 0;
};

// A sign-in request whose steps the worker drives.
class TestLoginContext : public TestRequestContext, public TovraLoginSteps
{
    Q_OBJECT
public:
    TestLoginContext()
        : TestRequestContext(4)
    { }
    TovraLoginPhase loginPhase() const override { return TovraLoginPhase(phase); }
    TovraLoginStep nextLoginStep() override { return TovraLoginStep(step); }
    // Counts the call and ends the request in place of a real migration, so that a test waiting
    // for completion gets its signal although nothing is sent.
    void startMigrationRequest() override
    {
        ++migrations;
        finish();
    }
    // Works like startMigrationRequest(), with its own counter, so that a test can tell which of
    // the two branches the worker took.
    void enterChangePasswordRegistration() override
    {
        ++registrations;
        finish();
    }
    // Plain numbers, so that data rows can set them. The defaults equal the row "init, login",
    // where the request is sent.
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
    void cleanupTestCase();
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

    void downloadJobStoresItsMessagesInOneBulkWrite();
    void failedMessagesAreCountedAndTheOthersStored_data();
    void failedMessagesAreCountedAndTheOthersStored();
    void blockedSenderIsDroppedInOneToOne_data();
    void blockedSenderIsDroppedInOneToOne();

private:
    void login();
    // Adds the base URL set in init(), so "/doLogin.php" arrives at the server as
    // /117/src/doLogin.php, the path under which the replies are registered.
    QString url(const char *path) const { return apiUrl(QString::fromLatin1(path)); }

    TestCertificate m_certificate;
    // The order of these three matters: members are destroyed in reverse, so the service goes
    // before the environment and the environment before the server, the same order cleanup()
    // follows.
    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<EnvironmentMgr> m_env;
    std::unique_ptr<TovraTaskService> m_service;
    MessageRoad m_road;
};

void tst_TovraJobs::initTestCase()
{
    serverCredential = QByteArrayLiteral("dummyuser1:dummypass123"); // test value, not a real one
    m_certificate = makeTestCertificate();
    // When this fails, QtTest runs none of the test functions, so they can count on the sessions
    // and the key pool being there.
    QVERIFY(m_road.setUp());
}

void tst_TovraJobs::cleanupTestCase()
{
    m_road.tearDown();
}

// Runs before each test and each data row, so that no replies, recorded requests or login state
// carry over.
void tst_TovraJobs::init()
{
    TovraTestHosts::shared().api.setOnline(true);
    m_server = std::make_unique<LoopbackHttpServer>(m_certificate);
    QVERIFY(m_server->start());
    // The server is a new one each time, so its base URL is set again, after start().
    setDefaultBaseUrls(m_server->baseUrl() + QStringLiteral("/117/src"), QString());
    m_env = std::make_unique<EnvironmentMgr>();
    // The loopback server was given this same certificate, so pinning it lets the environment
    // accept the connection.
    m_env->setPinnedCertificates({ m_certificate.certificate });
    m_service = std::make_unique<TovraTaskService>();
}

void tst_TovraJobs::cleanup()
{
    m_road.close();
    // The queue is static. A job left in it by a failed test would stand at the head and hold up
    // the jobs of the next one.
    TovraDownloadJobContext::clearPendingJobs();
    // Hooks can be lambdas that refer to locals of the finished test. A fresh host drops them
    // before the service is shut down.
    TovraTestHosts::shared().api = TovraTestApiHost();
    TovraCore::TovraConvo::convoBackupNeeded = false;
    // Takes away the fixed clock that the profile test installs.
    TovraTestHosts::shared().runtime.on_systemTimeSecs = nullptr;
    m_service.reset();
    m_env->reset();
    m_env.reset();
    m_server.reset();
    TovraTestHosts::shared().api.on_networkIsOnline = nullptr;
    // Carries out pending deleteLater() calls now, after the service is gone, so that no object
    // lives on into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Waits until the service reports the login, because work posted before that is turned away as
// "Task Service not logged in."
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
    // Job 7 is ahead and still active, so job 8 has to wait.
    QVERIFY(!TovraDownloadJobContext::isNextPending(eight));
    seven->abort();
    QCOMPARE(seven->state(), int(TovraDownloadJobContext::JobAborted));
    // With its predecessor aborted, job 8 is next without an explicit dequeue of job 7, and the
    // count goes from 2 to 1.
    QVERIFY(TovraDownloadJobContext::isNextPending(eight));
    QCOMPARE(TovraDownloadJobContext::pendingCount(), 1);
    QTRY_VERIFY(!seven); // released by the queue
    QVERIFY(TovraDownloadJobContext::dequeuePending(eight));
    QCOMPARE(TovraDownloadJobContext::pendingCount(), 0);
    // Dequeuing does not free a job, so the caller deletes it, whereas the aborted job 7 was
    // released without the test's help.
    delete eight;
}

// A job may leave the queue only when it stands at the head. Both refusals are tried, on an empty
// queue and behind another job, and neither changes the queue.
void tst_TovraJobs::dequeueOutOfOrderIsRefused()
{
    TovraDownloadJobContext job(3, {});
    // QtTest reports a failure if an announced message does not come, so this also checks that the
    // refusal is logged.
    QTest::ignoreMessage(QtDebugMsg, "CRITICAL: Trying to dequeue a job out of order.");
    QVERIFY(!TovraDownloadJobContext::dequeuePending(&job));
    auto *first = new TovraDownloadJobContext(1, {});
    TovraDownloadJobContext::enqueuePending(first);
    TovraDownloadJobContext::enqueuePending(&job);
    QTest::ignoreMessage(QtDebugMsg, "CRITICAL: Trying to dequeue a job out of order.");
    QVERIFY(!TovraDownloadJobContext::dequeuePending(&job));
    QCOMPARE(TovraDownloadJobContext::pendingCount(), 2);
    QVERIFY(TovraDownloadJobContext::dequeuePending(first));
    // This job lives on the stack, so it must leave the queue before the function ends; otherwise
    // the queue would keep a pointer to a dead object.
    QVERIFY(TovraDownloadJobContext::dequeuePending(&job));
    delete first;
}

void tst_TovraJobs::clearedJobLivesUntilItsLastDownloadIsHandled()
{
    QList<TovraCore::TovraMessage *> two { nullptr, nullptr }; // never dereferenced by the job
    QPointer<TovraDownloadJobContext> running = new TovraDownloadJobContext(1, two);
    QPointer<TovraDownloadJobContext> downloaded = new TovraDownloadJobContext(2, two);
    running->recovery = true;
    // Marks two downloads as in flight. Each needs one downloadContextHandled() before a cleared
    // job may go.
    running->addDownloadContext();
    running->addDownloadContext();
    // Both of its messages are recorded and no download context was added, so nothing keeps this
    // job alive once the queue is cleared.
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
    // Without this a delete that was posted one download too early would still be pending, and the
    // check below would pass by mistake.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(running); // one download still in flight
    running->downloadContextHandled();
    QTRY_VERIFY(!running);
}

// Follows the counters of a job with three messages, one of them a decoy. The job only counts
// here, so null pointers can stand for the messages.
void tst_TovraJobs::decoyCountsAsErrorAndJobStillCompletes()
{
    TovraDownloadJobContext job(5, { nullptr, nullptr, nullptr });
    job.syncReason = 1;
    QSignalSpy states(&job, &TovraDownloadJobContext::stateChanged);
    // The false result still counts towards the three downloads but not as new content, which ends
    // at 2.
    job.recordDownloaded(false); // the decoy
    job.recordDownloaded(true);
    job.recordDownloaded(true);
    QCOMPARE(job.newContent.load(), 2);
    QCOMPARE(job.state(), int(TovraDownloadJobContext::DownloadComplete));
    // The failed decode counts as one of three, so the stage ends after the third call with one
    // error.
    job.recordDecoded(false);
    job.recordDecoded(true);
    job.recordDecoded(true);
    QCOMPARE(job.state(), int(TovraDownloadJobContext::DecodeComplete));
    QCOMPARE(job.decodeErrors.load(), 1);
    for (int i = 0; i < 3; ++i)
        job.recordCommitted();
    QCOMPARE(job.state(), int(TovraDownloadJobContext::CommitComplete));
    QCOMPARE(job.nextToCommit.load(), 3);
    // One change for each finished stage: download, decode and commit. The calls in between must
    // not emit the signal.
    QCOMPARE(states.count(), 3);
}

void tst_TovraJobs::abortedDownloadAbortsTheJob()
{
    TovraDownloadJobContext job(9, { nullptr, nullptr });
    job.recordDownloaded(true);
    job.abort();
    QVERIFY(job.aborted);
    QCOMPARE(job.state(), int(TovraDownloadJobContext::JobAborted));
    // As the second of two downloads this would have completed the download stage, had the job not
    // been aborted.
    job.recordDownloaded(true); // a late reply changes nothing
    QCOMPARE(job.state(), int(TovraDownloadJobContext::JobAborted));
}

// Stands in for the system clock, so that the limit can be tested to the second.
static qint64 fixedNow()
{
    return 1'700'000'000;
}

void tst_TovraJobs::profileFetchIsDueAfter1800Seconds()
{
    TovraTestHosts::shared().runtime.on_systemTimeSecs = &fixedNow;
    TovraCore::TovraUser user(-1); // in memory only
    user.userIDHash = QStringLiteral("u1");
    QVERIFY(TovraProfileJobContext::profileFetchDue(&user)); // never asked
    // One second short of the limit: 1799 seconds have passed, so no fetch is due. At exactly 1800
    // it is, which makes the limit inclusive.
    user.lastProfileRequestTime = fixedNow() - 1799;
    QVERIFY(!TovraProfileJobContext::profileFetchDue(&user));
    user.lastProfileRequestTime = fixedNow() - 1800;
    QVERIFY(TovraProfileJobContext::profileFetchDue(&user));
    // The last request lies 60 seconds ahead of the clock, so the elapsed time is -60 and counts
    // as not yet due.
    user.lastProfileRequestTime = fixedNow() + 60;
    QVERIFY(!TovraProfileJobContext::profileFetchDue(&user)); // a clock that went back
    // Blocked or hidden users are never fetched.
    user.isBlocked = true;
    QVERIFY(TovraProfileJobContext::skipProfileFetch(&user));
}

// All rows run a job with an empty user list. The offline and logged-out rows still give reasons
// of their own, so those two checks come before the one for users.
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
    TovraTestHosts::shared().api.setOnline(online);
    QPointer<TovraProfileJobContext> job
        = new TovraProfileJobContext(QList<TovraCore::TovraUser *> {}, false);
    int done = 0;
    QString text;
    // Emitted on the worker: counted here, queued.
    connect(
        job.data(), &TovraProfileJobContext::signalJobCompleted, this,
        [&](TovraProfileJobContext *finished) {
            // Delivered before the job's own deleteLater, which was posted after the signal.
            ++done;
            text = finished->errorText;
            QVERIFY(finished->aborted);
        },
        Qt::QueuedConnection);
    // The second argument makes the service release the job when it is done, so the test keeps
    // only a guarded pointer and never deletes it.
    QVERIFY(m_service->postJob(job, true));
    QTRY_COMPARE(done, 1);
    // A second completion would come from the worker, so its queue is worked off before the count
    // is compared again.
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

// A conversation backup must wait for a validation request of its own. If that passes the backup
// is sent, and if it is refused the backup ends unsent with the validation's code and text.
void tst_TovraJobs::convoBackupWaitsForItsValidation()
{
    QFETCH(int, validationCode);
    login();
    m_service->setConvoBackupHold(false); // every login holds conversation backups back
    // Both paths answer 200, so the difference between the two rows comes from TestValidation and
    // not from the server.
    m_server->setReply("/117/src/getUserInfo.php", { 200, "validation" });
    m_server->setReply("/117/src/setGroupBackup.php", { 200, "backed-up" });
    QPointer<TestValidation> validation;
    TovraTestApiHost &hooks = TovraTestHosts::shared().api;
    auto *someone = reinterpret_cast<TovraCore::TovraUser *>(quintptr(0x10)); // passed through only
    hooks.on_usersNeedingValidation
        = [someone] { return QList<TovraCore::TovraUser *> { someone }; };
    hooks.on_makeBackupValidation
        = [&](const QList<TovraCore::TovraUser *> &users) -> TovraRequestContext * {
        // Checks that the one user from the hook above arrives here. Otherwise no validation is
        // made and the paths compared below do not match.
        if (users.size() != 1)
            return nullptr;
        auto *made = new TestValidation(6);
        made->url = url("/getUserInfo.php");
        made->failWith = validationCode;
        validation = made;
        return made;
    };
    // The need for a backup and the lifted hold are both required;
    // closedBackupGatesCompleteUnsent() shows that the need alone sends nothing.
    TovraCore::TovraConvo::convoBackupNeeded = true;

    TestRequestContext backup(10);
    backup.url = url("/setGroupBackup.php");
    CompletionCounter done(&backup);
    m_service->postRequest(&backup, false, 0);
    QVERIFY(done.waitFor(1));
    flushWorker(*m_service);
    QCOMPARE(done.count, 1);
    QTRY_VERIFY(!validation); // released either way
    // The server lists requests in the order they arrived, so comparing the whole list also proves
    // that the validation went first and that nothing else was sent.
    QList<QByteArray> paths;
    for (const LoopbackHttpServer::Request &request : m_server->requests())
        paths << request.path;
    if (validationCode == 0) {
        QCOMPARE(paths,
            (QList<QByteArray> { "/117/src/getUserInfo.php", "/117/src/setGroupBackup.php" }));
        QCOMPARE(backup.processed.load(), 1);
        QCOMPARE(backup.replyBody, QByteArrayLiteral("backed-up"));
    } else {
        // The backup never reached the server. It is aborted and carries code 4 and the text that
        // the validation set.
        QCOMPARE(paths, QList<QByteArray> { "/117/src/getUserInfo.php" });
        QCOMPARE(backup.aborted.load(), 1);
        QCOMPARE(backup.apiStatus, validationCode);
        QCOMPARE(backup.errorText, QStringLiteral("validation refused"));
    }
}

// A request stopped at a backup gate must still complete, or its owner would wait forever. Three
// requests are posted and one gets through.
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
    // The flag is captured by reference, so changing it below changes what the gate sees for the
    // next request.
    TovraTestHosts::shared().api.on_contactBackupPending = [&pending] { return pending; };
    TestRequestContext held(12);
    held.url = url("/setContacts.php");
    CompletionCounter heldDone(&held);
    m_service->postRequest(&held, false, 0);
    QVERIFY(heldDone.waitFor(1));
    // Changed only after the held request has completed, so that one was certainly judged with the
    // flag still false.
    pending = true;
    TestRequestContext sent(12);
    sent.url = url("/setContacts.php");
    CompletionCounter sentDone(&sent);
    m_service->postRequest(&sent, false, 0);
    QVERIFY(sentDone.waitFor(1));
    flushWorker(*m_service);

    // A makeCalls of 0 shows that the gate stopped the request before it was built, not merely
    // before its reply was handled.
    QCOMPARE(convo.makeCalls.load(), 0);
    QCOMPARE(held.makeCalls.load(), 0);
    QCOMPARE(sent.processed.load(), 1);
    QCOMPARE(m_server->requests().size(), 1);
    // Each of the three completes exactly once, sent or not: 1 + 1 + 1.
    QCOMPARE(convoDone.count + heldDone.count + sentDone.count, 3);
}

// In phase 1 the step decides: 5 sends the request, 2 starts the migration, 3 enters the password
// registration and 9 does none of these. The rows for phases 3, 4 and 5 leave the step at 0 and
// expect a result that follows from the phase.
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
    // Holds for all rows, including the error step, where neither a send nor a branch method takes
    // place.
    QVERIFY(done.waitFor(1));
    flushWorker(*m_service);
    QCOMPARE(done.count, 1);
    QCOMPARE(context.processed.load(), sent ? 1 : 0);
    QCOMPARE(m_server->requests().size(), sent ? 1 : 0);
    QCOMPARE(context.migrations, migrations);
    QCOMPARE(context.registrations, registrations);
}

// Takes four real messages through all stages and checks that the store is untouched until
// saveCommitted() writes them together. Replies are handled out of order, and one message already
// has a row, so both the insert and the update path are used.
void tst_TovraJobs::downloadJobStoresItsMessagesInOneBulkWrite()
{
    QVERIFY(m_road.open());
    QList<Sent> sent;
    QList<QByteArray> replies;
    QList<TovraMessage *> messages;
    for (const char *text : { "one", "two", "three", "four" }) {
        sent.append(m_road.send(QString::fromLatin1(text)));
        QVERIFY(!sent.last().download.isEmpty());
        replies.append(sent.last().download);
        // The list still lacks the new stub when its size is read, so the sequence numbers run
        // from 100 to 103.
        messages.append(m_road.stub(sent.last().msgId, 100 + messages.size()));
    }
    // The third was left undownloaded in the store by an earlier, aborted job.
    messages[2]->saveEnabled = true;
    // Saving is switched on for this one call. The row it creates is what later sends the message
    // to the update list.
    QVERIFY(messages[2]->Save());
    messages[2]->saveEnabled = false;
    QCOMPARE(m_road.rows(), 1);

    TovraDownloadJobContext job(11, messages);
    job.syncReason = 1;
    QSignalSpy states(&job, &TovraDownloadJobContext::stateChanged);
    // Replies arrive out of order; the commit goes in index order.
    const QList<int> order { 2, 0, 3, 1 };
    for (int i : order) {
        // Checked before each call, so the state must hold through the first three downloads and
        // change with the fourth alone.
        QCOMPARE(job.state(), int(TovraDownloadJobContext::DownloadStarted));
        job.messageDownloaded(messages.at(i));
    }
    QCOMPARE(job.state(), int(TovraDownloadJobContext::DownloadComplete));
    for (int i : order) {
        QCOMPARE(job.state(), int(TovraDownloadJobContext::DownloadComplete));
        const DecodeResult result = job.decodeDownloaded(messages.at(i), replies.at(i));
        QVERIFY2(result.isSuccess(),
            qPrintable(QStringLiteral("%1 %2").arg(result.status).arg(result.errorType)));
        QVERIFY(static_cast<TovraInbox *>(messages.at(i))->processed);
    }
    QCOMPARE(job.state(), int(TovraDownloadJobContext::DecodeComplete));
    // Commits follow the list and not the order of the replies, because the job keeps a single
    // next index to commit.
    for (TovraMessage *message : qAsConst(messages)) {
        QCOMPARE(job.state(), int(TovraDownloadJobContext::DecodeComplete));
        job.messageCommitted(message);
    }
    QCOMPARE(job.state(), int(TovraDownloadJobContext::CommitComplete));
    QCOMPARE(states.count(), 3);
    QCOMPARE(states.last().first().toInt(), int(TovraDownloadJobContext::CommitComplete));
    QCOMPARE(job.decodedOk.load(), 4);
    QCOMPARE(job.decodeErrors.load(), 0);
    QCOMPARE(job.newContent.load(), 4);
    // Three messages have no row yet and are to be inserted, in index order. The third has one
    // from the earlier save and goes to the update list instead.
    QCOMPARE(job.toInsert, (QList<TovraMessage *> { messages[0], messages[1], messages[3] }));
    QCOMPARE(job.toUpdate, QList<TovraMessage *> { messages[2] });
    QCOMPARE(m_road.rows(), 1); // nothing written message by message

    QVERIFY(job.saveCommitted());
    // State 1 marks a decoded message. The row stored earlier as a stub has moved from 0 to 1,
    // which makes four without adding a second row for it.
    QCOMPARE(m_road.rows(QStringLiteral("state = 1")), 4);
    for (const Sent &one : qAsConst(sent))
        QVERIFY(TovraDBAdapter::messageExists(one.msgId, true));
    for (TovraMessage *message : qAsConst(messages)) {
        // An id of -1 means no row, so the bulk insert has to hand the new ids back to the
        // objects.
        QVERIFY(message->id != -1);
        // Both flags were off in the stub. The job turns them on again, so later changes to a
        // message are saved and announced as usual.
        QVERIFY(message->saveEnabled);
        QVERIFY(message->notifyEnabled);
    }
    // The first two were inserted one after the other, so their ids are neighbours. The third is
    // no use for this check, as its id is older.
    QCOMPARE(messages[1]->id, messages[0]->id + 1);
    QCOMPARE(messages[0]->bodyText, QStringLiteral("one"));
    // A second save writes nothing more.
    QVERIFY(job.saveCommitted());
    QCOMPARE(m_road.rows(), 4);
}

void tst_TovraJobs::failedMessagesAreCountedAndTheOthersStored_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("apiCode");
    QTest::addColumn<int>("errorType");
    QTest::addColumn<bool>("countsAsError");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<int>("rowsLeft");
    QTest::addColumn<int>("newContent");
    // The failing message was stored earlier as an undownloaded stub.
    QTest::newRow("fails to unlock") << "other sender" << 0 << 1 << true << true << 0 << 3;
    // Code and error type are both 0, yet the decoy counts as an error and is deleted. It also
    // leaves the new content, so three messages give 2.
    QTest::newRow("decoy") << "decoy" << 0 << 0 << true << true << 0 << 2;
    QTest::newRow("duplicate download") << "api" << 16 << 8 << true << true << 0 << 3;
    // A failure that may pass leaves the stub in the store, undeleted, and is not counted as an
    // error. The same holds for the unreadable reply in the next row.
    QTest::newRow("server error, kept") << "api" << 2 << 8 << false << false << 1 << 3;
    QTest::newRow("unreadable reply, kept") << "tampered" << -1 << 8 << false << false << 1 << 3;
}

// Puts one failing message between two good ones and checks that it stops neither the job nor the
// storing of its neighbours.
void tst_TovraJobs::failedMessagesAreCountedAndTheOthersStored()
{
    QFETCH(QString, kind);
    QFETCH(int, apiCode);
    QFETCH(int, errorType);
    QFETCH(bool, countsAsError);
    QFETCH(bool, deleted);
    QFETCH(int, rowsLeft);
    QFETCH(int, newContent);
    QVERIFY(m_road.open());
    const Sent first = m_road.send(QStringLiteral("before"));
    const Sent bad = m_road.send(QStringLiteral("the odd one"));
    const Sent last = m_road.send(QStringLiteral("after"));
    QByteArray badReply = bad.download;
    // Flips one bit in the middle byte: the length stays right and only the content is damaged.
    if (kind == QLatin1String("tampered"))
        badReply[badReply.size() / 2] = char(badReply.at(badReply.size() / 2) ^ 0x04);
    else if (kind == QLatin1String("api"))
        badReply = m_road.apiReply(apiCode);
    // The id "0" alone makes the decoy; the reply that goes with it is an ordinary one.
    const QString badId = kind == QLatin1String("decoy") ? QStringLiteral("0") : bad.msgId;

    // A device that did not write it.
    const QString senderApp
        = kind == QLatin1String("other sender") ? QString(64, QLatin1Char('a')) : QString();
    QList<TovraMessage *> messages { m_road.stub(first.msgId, 1), m_road.stub(badId, 2, senderApp),
        m_road.stub(last.msgId, 3) };
    // Stored beforehand, so the row count shows whether the failure removed the stub or kept it.
    messages[1]->saveEnabled = true;
    QVERIFY(messages[1]->Save());
    messages[1]->saveEnabled = false;

    TovraDownloadJobContext job(12, messages);
    QSignalSpy states(&job, &TovraDownloadJobContext::stateChanged);
    for (TovraMessage *message : qAsConst(messages))
        job.messageDownloaded(message);
    QVERIFY(job.decodeDownloaded(messages[0], first.download).isSuccess());
    const DecodeResult result = job.decodeDownloaded(messages[1], badReply);
    QCOMPARE(result.apiCode, apiCode);
    QCOMPARE(result.errorType, errorType);
    QVERIFY(job.decodeDownloaded(messages[2], last.download).isSuccess());
    for (TovraMessage *message : qAsConst(messages))
        job.messageCommitted(message);

    QCOMPARE(job.state(), int(TovraDownloadJobContext::CommitComplete));
    QCOMPARE(states.count(), 3);
    QCOMPARE(job.decodeErrors.load(), countsAsError ? 1 : 0);
    // Errors and successes add up to 3 in all rows, so a kept failure is counted with the
    // successes. The commit stage can then end in either case.
    QCOMPARE(job.decodedOk.load(), countsAsError ? 2 : 3);
    QCOMPARE(job.newContent.load(), newContent);
    QCOMPARE(messages[1]->deleted, deleted);
    // The failed message is in neither list: its row is either removed or left as it was, so the
    // bulk save has nothing to do for it.
    QCOMPARE(job.toInsert, (QList<TovraMessage *> { messages[0], messages[2] }));
    QVERIFY(job.toUpdate.isEmpty());
    QVERIFY(job.saveCommitted());
    QCOMPARE(m_road.rows(QStringLiteral("state = 1")), 2);
    // The failed one is gone, or left as an undownloaded stub.
    QCOMPARE(m_road.rows(QStringLiteral("state = 0")), rowsLeft);
    // The total rules out rows in some other state: two decoded ones plus the stub, if it was
    // kept.
    QCOMPARE(m_road.rows(), 2 + rowsLeft);
}

// A message is dropped only if blocking is supported, the sender is blocked and the message is not
// for a group. The other rows change one of these conditions at a time.
void tst_TovraJobs::blockedSenderIsDroppedInOneToOne_data()
{
    QTest::addColumn<bool>("supported");
    QTest::addColumn<bool>("blocked");
    QTest::addColumn<bool>("group");
    QTest::addColumn<bool>("dropped");
    QTest::newRow("blocked, one-to-one") << true << true << false << true;
    QTest::newRow("blocked, group") << true << true << true << false;
    QTest::newRow("blocked, switched off") << false << true << false << false;
    QTest::newRow("not blocked") << true << false << false << false;
}

void tst_TovraJobs::blockedSenderIsDroppedInOneToOne()
{
    QFETCH(bool, supported);
    QFETCH(bool, blocked);
    QFETCH(bool, group);
    QFETCH(bool, dropped);
    QVERIFY(m_road.open());
    m_env->setBlockedUserSupported(supported);
    const Sent sent = m_road.send(
        QStringLiteral("hello"), group ? QStringLiteral("G0123456789abcdef") : QString());
    TovraInbox *inbox = m_road.stub(sent.msgId, 1);
    QVERIFY(inbox->getSenderUser());
    // Set on the user object the stub itself refers to, before decoding, so that the job meets the
    // flag when it handles the message.
    inbox->getSenderUser()->isBlocked = blocked;

    TovraDownloadJobContext job(13, { inbox });
    // The support switch was set on this environment, so the job needs it to tell the "switched
    // off" row from the others.
    job.setEnvironment(m_env.get());
    job.messageDownloaded(inbox);
    const DecodeResult result = job.decodeDownloaded(inbox, sent.download);
    QVERIFY2(result.isSuccess(),
        qPrintable(QStringLiteral("%1 %2").arg(result.status).arg(result.errorType)));
    job.messageCommitted(inbox);
    QVERIFY(job.saveCommitted());
    QCOMPARE(job.state(), int(TovraDownloadJobContext::CommitComplete));
    QCOMPARE(job.decodedOk.load(), 1); // a dropped message still counts as decoded
    QCOMPARE(inbox->deleted, dropped);
    // The dropped message leaves no row, even though the job runs to CommitComplete and
    // saveCommitted() succeeds.
    QCOMPARE(m_road.rows(), dropped ? 0 : 1);
}

// Runs on a QCoreApplication, so no display is needed, while queued signals and deferred deletes
// still work.
QTEST_GUILESS_MAIN(tst_TovraJobs)
#include "tst_TovraJobs.moc"
