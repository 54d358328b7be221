/*
 * Takes a device session through opening, sign-in, key caching and closing, against a loopback
 * server whose handlers open and seal the same bodies as the client. init() gives each test a new
 * server, a logged-in task service and an open session that has not yet signed in; tests that need
 * the server's side call signIn() first. Requests travel as CoreRequestContext objects through
 * run(), which waits for their completion. The active session, the busy-service list and the user
 * list are process-wide, so a test must leave them as the next one expects. An active session has
 * to be released from its smart pointer before closeSession, which deletes it.
 */
#include "ApiTestSupport.h"
#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraAPICodeStrings.h"
#include "core/api/TovraOnlineCheck.h"
#include "core/api/TovraSession.h"
#include "core/api/TovraSessionPassword.h"
#include "core/api/TovraSessionRequests.h"
#include "core/api/TovraWorkerBase.h"
#include "core/model/TovraAccount.h"
#include "core/model/TovraKeyPairFactory.h"
#include "core/model/TovraUser.h"
#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraActiveSession.h"
#include "core/runtime/TovraAppClock.h"
#include "core/runtime/TovraDirectories.h"
#include "core/runtime/TovraEndpoints.h"
#include "core/runtime/TovraRuntimeGlobals.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraGlobalLists.h"
#include "core/store/TovraMachineIdentity.h"
#include "platform/tovracore/TovraCore.h"
#include "support/EventLoopWait.h"
#include "support/LoopbackHttpServer.h"
#include "support/TovraTestHosts.h"
#include "support/tovracore/TovraApiTestServer.h"
#include "support/tovracore/TovraTestServer.h"
#include "support/world/World.h"

#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// A worker that signs in and out on its own thread the way the services' workers do, and so
// keeps a closing session waiting while it is signed in.
class HoldingWorker : public TovraWorkerBase
{
public:
    HoldingWorker()
        : TovraWorkerBase(QStringLiteral("testHoldingThread"), HoldsSession)
    { }
    // Has to run on the worker's own thread, so the tests reach it through invokeMethod. From here
    // until logout() or destruction the worker counts in tovraBusyServices().
    void login() { setLoginState(LoggedIn, 1, "TEST WORKER"); }
    void logout() { setLoginState(LoggedOut, 0, "TEST WORKER"); }
};

// A session request for the tests: its body comes from the core library's text, its reply is read
// with a core-library reader; both are given as functions.
class CoreRequestContext : public TovraRequestContext
{
    Q_OBJECT
public:
    // The type comes in as a plain number and is cast, so a test can write 4 or 19 directly.
    CoreRequestContext(int type, TovraEndpoint endpoint)
        : TovraRequestContext(TovraRequestType(type), 0, RequestNone)
        , m_endpoint(endpoint)
    { }

    // buildText must be set before the context is posted, since calling an empty std::function
    // throws. Its status goes on with the text, so a failure to build the text reaches
    // makeSessionBody too.
    bool makeRequest() override
    {
        int status = 0;
        const QString text = buildText(&status);
        return makeSessionBody(endpointUrl(m_endpoint), text, status);
    }

    // Turns the reply into two codes and lets digestReply derive the outcome from both. Core
    // status 1 with API code 2 ends as a refusal carrying the text of code 2, while core status
    // -19 fails whatever the API code says. readReply must be set, as buildText must.
    bool processResponse() override
    {
        int status = 0;
        int api = 0;
        readReply(replyBody, &status, &api);
        digestReply(status, api);
        finish();
        return succeeded();
    }

    void emitCompleted() override
    {
        // Counted before the signal goes out, so a connected slot already sees the new number.
        ++completions;
        emit signalRequestCompleted(this);
    }

    std::function<QString(int *status)> buildText;
    std::function<void(const QByteArray &reply, int *status, int *api)> readReply;
    // A count and not a flag, so that run() can tell one completion from two.
    int completions = 0;

signals:
    void signalRequestCompleted(CoreRequestContext *context);

private:
    TovraEndpoint m_endpoint;
};

class tst_TovraSession : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void signInThenSessionRequestsAgainstTheServer();
    void sessionBytesRoundTrip();
    void keyCachesAreOwnerOnlyAndReadBack();
    void keyCacheEdgeCases();
    void secondSessionStaysInert();
    void wrongPasswordLeavesNoSession();
    void closeSessionWaitsForBusyServicesAtMost();
    void closeSessionWaitsForWorkersWithoutEvents();
    void closeSessionForgetsCachedUsers();
    void otherThreadsSeeOnlyAWholeSession();
    void identityWrappers();

private:
    TovraCore::TovraAccount *makeAccount() const;
    std::unique_ptr<TovraCore::TovraSession> openSession(const QString &password);
    bool run(TovraRequestContext *context, int *completions);
    void signIn();

    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    tovratest::TovraTestServer m_accounts;
    tovratest::TovraApiTestServer m_api;
    // Filled once by createAccount() and then the source of the password, sid and key material for
    // the sessions opened here.
    tovratest::DeviceAccount m_device;
    // The expected database key, derived straight from the device's key blob and password, against
    // which the cache tests compare what they read back.
    QString m_databaseKey;
    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<EnvironmentMgr> m_env;
    std::unique_ptr<TovraTaskService> m_service;
    // Owns the session only until it is closed. Release it before closeSession when it is the
    // active one, or it would be deleted twice.
    std::unique_ptr<TovraCore::TovraSession> m_session;
};

// Makes one account and one device for the whole run. The data directory is set first because the
// settings path below is resolved through it.
void tst_TovraSession::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    runtimeSetupDirectories(m_dir.path());
    serverCredential = QByteArrayLiteral("dummyuser1:dummypass123"); // test value, not a real one
    TovraTestHosts::shared().reset(); // the program's hosts
    const QString sid = TovraMachineIdentity::userSid();
    QVERIFY(!sid.isEmpty());
    QVERIFY(m_accounts.createAccount(
        QStringLiteral("alice"), QStringLiteral("pw-alice"), sid, &m_device));
    m_api.addDevice(m_device);
    // Written once: cleanup() removes the four key cache files but leaves this one, so sessions
    // opened by later tests still find it.
    QFile settings(runtimeDataFilePath(QStringLiteral("ds.tvr")));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(m_device.deviceSettings);
    settings.close();
    bool ok = false;
    m_databaseKey = TovraDBAdapter::createDatabaseKey(m_device.keyBlob, m_device.password, &ok);
    QVERIFY(ok);
    m_certificate = makeTestCertificate();
}

void tst_TovraSession::init()
{
    // Put back for each test, because closeSessionWaitsForBusyServicesAtMost() lowers the limit to
    // 150 ms.
    tovraSetCloseSessionWaitMs(30000);
    TovraTestHosts::shared().api.setOnline(true);
    m_server = std::make_unique<LoopbackHttpServer>(m_certificate);
    QVERIFY(m_server->start());
    // Each test has a new server, so the base URL is set again. The path after it must match the
    // prefix under which the handlers are registered.
    setDefaultBaseUrls(m_server->baseUrl() + QStringLiteral("/117/src"), QString());
    m_env = std::make_unique<EnvironmentMgr>();
    // The same certificate the server was built with, so both ends of the connection agree.
    m_env->setPinnedCertificates({ m_certificate.certificate });
    m_service = std::make_unique<TovraTaskService>();
    m_service->login();
    // The service logs in asynchronously; requests are posted only once it reports the logged-in
    // state.
    QTRY_COMPARE(m_service->serviceState(), ServiceLoggedIn);
    m_session = openSession(m_device.password);
    QVERIFY(m_session && !m_session->hasStatus());
}

// Undoes init() in reverse: session, service, environment, server. It also has to cope with a test
// that stopped halfway, so it assumes nothing about whether a session is still open.
void tst_TovraSession::cleanup()
{
    // If the test already closed its session, both sides are null and release() does nothing. If
    // m_session holds an inactive session, it stays owned here and the reset below deletes it.
    if (TovraCore::TovraSession::activeSession() == m_session.get())
        m_session.release(); // closeSession deletes it
    TovraCore::TovraSession::closeSession(true);
    m_session.reset();
    m_service.reset();
    // Two different resets: this one is the environment's own method, the next destroys the
    // object.
    m_env->reset();
    m_env.reset();
    m_server.reset();
    // The shared hosts outlive the test, so a callback left on them would carry over into the next
    // one.
    TovraTestHosts::shared().api.on_networkIsOnline = nullptr;
    // A leftover cache would change later results: wrongPasswordLeavesNoSession() expects -1 for
    // an empty password, yet with a storage-key cache present such a session opens.
    for (const char *name : { "skc.tvr", "skd.tvr", "dkc.tvr", "dkd.tvr" })
        QFile::remove(runtimeDataFilePath(QLatin1String(name)));
}

// Makes a new account object on each call. The caller owns it until a session takes it.
TovraCore::TovraAccount *tst_TovraSession::makeAccount() const
{
    return tovratest::World::newAccount(m_device);
}

// Returns the session even when it did not become active, so that the caller can read its status.
// Only an active session takes over the account; otherwise it is deleted here.
std::unique_ptr<TovraCore::TovraSession> tst_TovraSession::openSession(const QString &password)
{
    TovraCore::TovraAccount *account = makeAccount();
    auto session = std::make_unique<TovraCore::TovraSession>(account, password, m_device.sid);
    if (!session->isActive())
        delete account; // not taken
    return session;
}

// Posts the context and waits up to 15 seconds for its first completion. The worker is then
// flushed before the count is read again, so a request that completes twice gives 2 and fails. A
// context therefore serves for one run only.
bool tst_TovraSession::run(TovraRequestContext *context, int *completions)
{
    m_service->postRequest(context, false, 0);
    if (!tovratest::waitUntil([&] { return *completions >= 1; }, 15000))
        return false;
    flushWorker(*m_service);
    return *completions == 1;
}

// Signs the open session in through a real request and checks what the reply changed: the login
// result, the directory URL, the clock and the key pair factory. The handler captures only this,
// so it stays valid after the method returns.
void tst_TovraSession::signIn()
{
    m_server->setHandler(
        "/117/src/doLogin.php", [this](const LoopbackHttpServer::Request &request) {
            // Part 1 carries the app id in the clear and part 0 the sealed text; the id is needed
            // first, to open the other. The part names are checked at the end.
            const QString id = QString::fromLocal8Bit(request.parts.value(1).body);
            QJsonObject login;
            if (!m_api.openLogin(id, QString::fromLocal8Bit(request.parts.value(0).body), &login))
                return LoopbackHttpServer::Reply { 200, "9" };
            const QJsonObject fields { { QStringLiteral("directory_server"),
                                           QStringLiteral("https://dir.example") },
                { QStringLiteral("switchboard_address"), QStringLiteral("wss://sb.example") } };
            // The receipt is sealed for the same id. Its time, 1700000000, must come back as
            // result->serverTime, and its two addresses as the switchboard address and the start
            // of the directory URL.
            return LoopbackHttpServer::Reply { 200,
                m_api.sealReply(
                    id, tovratest::TovraApiTestServer::loginReceipt(0, 1700000000, fields)) };
        });
    CoreRequestContext login(4, TovraEndpoint::DoLogin);
    std::unique_ptr<TovraCore::TovraLoginResult> result;
    // The text and its status come from two calls, so the status is read straight after the text
    // is built.
    login.buildText = [this](int *status) {
        const QString text
            = m_session->loginRequestString(m_session->userName(), false, 0, {}, {}, {});
        *status = m_session->status();
        return text;
    };
    // The status is always 1 here, so success rests on the API code alone. The result is kept
    // outside the lambda to be examined after the run.
    login.readReply = [&](const QByteArray &reply, int *status, int *api) {
        result = m_session->processLoginResponse(reply);
        *status = 1;
        *api = result->apiCode;
    };
    QVERIFY(run(&login, &login.completions));
    QVERIFY2(login.succeeded(), qPrintable(login.errorText));
    QVERIFY(result);
    QCOMPARE(result->serverTime, 1700000000);
    QCOMPARE(result->switchboardAddress, QStringLiteral("wss://sb.example"));
    QCOMPARE(directorySearchUrl(), QStringLiteral("https://dir.example/directory/search"));
    QVERIFY(m_session->appClock());
    // Compared with >= because the clock may have moved on since the reply set it.
    QVERIFY(m_session->appClock()->worker()->currentTime() >= 1700000000);
    QVERIFY(TovraCore::TovraKeyPairFactory::keyPairFactory());

    const LoopbackHttpServer::Request sent = m_server->requests().last();
    QCOMPARE(sent.path, QByteArrayLiteral("/117/src/doLogin.php"));
    QCOMPARE(sent.partNames(), (QList<QByteArray> { "json_secure", "json_id" }));
    QCOMPARE(QString::fromLocal8Bit(sent.parts.at(1).body), m_device.appId);
    QVERIFY(!sent.header("Authorization").isEmpty());
}

void tst_TovraSession::signInThenSessionRequestsAgainstTheServer()
{
    QVERIFY(m_session->isActive());
    QCOMPARE(m_session->appId(), m_device.appId);
    QCOMPARE(m_session->userName(), QStringLiteral("alice"));
    signIn();

    // The handler holds both variables by reference: it stores the opened request in one and takes
    // its answer from the other. Changing answerCode thus alters the next reply without a new
    // handler.
    QJsonObject opened;
    int answerCode = 0;
    m_server->setHandler(
        "/117/src/getSelfInfo.php", [&](const LoopbackHttpServer::Request &request) {
            const QString id = QString::fromLocal8Bit(request.parts.value(1).body);
            if (!m_api.openSession(
                    id, QString::fromLocal8Bit(request.parts.value(0).body), &opened))
                return LoopbackHttpServer::Reply { 200, "9" };
            return LoopbackHttpServer::Reply { 200,
                m_api.sealReply(id,
                    { { QStringLiteral("api"), answerCode },
                        { QStringLiteral("devices"), QJsonArray {} } }) };
        });
    // Builds a fresh context for each query, as run() accepts exactly one completion. The text and
    // the reply go through the core library's functions for the active session, not through
    // m_session.
    auto selfQuery = [] {
        auto *context = new CoreRequestContext(19, TovraEndpoint::GetSelfInfo);
        context->buildText = [](int *status) {
            return cfStringToQString(
                activeSessionGetSelfQueryString(activeSessionContext(), status), true);
        };
        context->readReply = [](const QByteArray &reply, int *status, int *api) {
            CFDataRef data = qByteArrayToCFData(reply);
            // Only the two codes matter here, so the returned array is freed at once.
            freeTovraUserSelfArray(tovraSelfQueryResult(data, api, status));
            // CFRelease crashes on null, hence the check.
            if (data)
                CFRelease(data);
        };
        return std::unique_ptr<CoreRequestContext>(context);
    };
    auto ok = selfQuery();
    QVERIFY(run(ok.get(), &ok->completions));
    QCOMPARE(opened.value(QStringLiteral("op")).toString(), QStringLiteral("getSelfInfo"));
    QVERIFY(ok->succeeded());

    answerCode = 2;
    auto refused = selfQuery();
    QVERIFY(run(refused.get(), &refused->completions));
    // Core status 1 says the reply was opened and read; the refusal lies in the API code, 2, which
    // also supplies the text.
    QCOMPARE(refused->status, 1);
    QCOMPARE(refused->apiStatus, 2);
    QCOMPARE(refused->errorText, TovraAPICodeStrings::codeText(2));

    // A reply the client cannot open: core status -19, its text.
    m_server->setReply("/117/src/getSelfInfo.php", { 200, QByteArray(80, 'x') });
    // Eighty bytes of x are no sealed reply, so the failure comes from the core status and not
    // from an API code.
    auto garbled = selfQuery();
    QVERIFY(run(garbled.get(), &garbled->completions));
    QCOMPARE(garbled->status, -19);
    QVERIFY(!garbled->succeeded());
    QVERIFY(!garbled->errorText.isEmpty());
}

// The context is never posted; it only lends its encrypting and decrypting helpers. Each direction
// is checked against the test server's own implementation, so an error made alike in both helpers
// would still show.
void tst_TovraSession::sessionBytesRoundTrip()
{
    signIn();
    CoreRequestContext context(19, TovraEndpoint::GetSelfInfo);
    const QString sealed = context.encryptSessionBytes(QStringLiteral("{\"term\":\"ann\"}"));
    // Here 0 is success, unlike the core status, where 1 is.
    QCOMPARE(context.cryptoStatus, 0);
    // The two helpers are not mirror images: encrypting yields Base64 text, which is decoded
    // before the server opens it, while decrypting below takes the raw sealed bytes.
    QCOMPARE(m_api.openBytes(m_device.appId, QByteArray::fromBase64(sealed.toLatin1())),
        QByteArrayLiteral("{\"term\":\"ann\"}"));
    QCOMPARE(context.decryptSessionBytes(m_api.sealBytes(m_device.appId, "[\"result\"]")),
        QStringLiteral("[\"result\"]"));
    QCOMPARE(context.cryptoStatus, 0);
    // Bytes that do not open give an empty string, with cryptoStatus 1 and API status 9.
    QVERIFY(context.decryptSessionBytes(QByteArray(40, 'z')).isEmpty());
    QCOMPARE(context.cryptoStatus, 1);
    QCOMPARE(context.cryptoApiStatus(), 9);
    const QJsonObject identity = context.identityHeaderJson();
    QCOMPARE(identity.value(QStringLiteral("appid")).toString(), m_device.appId);
    QCOMPARE(identity.keys().size(), 3);
}

// Writes both key caches, checks the files, then removes one cache to show that the other still
// yields the same database key.
void tst_TovraSession::keyCachesAreOwnerOnlyAndReadBack()
{
    const QString key = m_session->createStorageKeyCache();
    QCOMPARE(key, m_databaseKey);
    // Writing the storage-key cache also switches the session's timeout; removing the cache
    // further down brings it back to 3600.
    QCOMPARE(m_session->sessionTimeout(), TovraCore::TovraSession::kCachedModeTimeout);
    QVERIFY(m_session->createDeviceKeyCache(key, m_device.password));
    for (const char *name : { "skc.tvr", "skd.tvr", "dkc.tvr", "dkd.tvr" }) {
        QFile file(runtimeDataFilePath(QLatin1String(name)));
        QVERIFY2(file.exists(), name);
        // Qt reports the current user's rights as separate flags beside the owner's. With those
        // masked out, a group, other or execute bit would break the equality.
        QCOMPARE(file.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QVERIFY(!file.open(QIODevice::ReadOnly) || !file.readAll().contains(key.toLatin1()));
    }
    QCOMPARE(TovraCore::TovraSession::databaseKeyFromCache(), m_databaseKey);

    // Only the device-key cache left: it answers alone.
    TovraCore::TovraSession::removeStorageKeyCache();
    QCOMPARE(m_session->sessionTimeout(), 3600);
    QVERIFY(!QFile::exists(runtimeDataFilePath(QStringLiteral("skc.tvr"))));
    QCOMPARE(TovraCore::TovraSession::databaseKeyFromCache(), m_databaseKey);

    // The storage-key cache opens a session without the password.
    QCOMPARE(m_session->createStorageKeyCache(), m_databaseKey);
    // A second session stays inert while one is active, so this one has to be closed before the
    // cache can be tried.
    m_session.release();
    QVERIFY(TovraCore::TovraSession::closeSession(true));
    auto cached = openSession(QString());
    QVERIFY(cached->isActive());
    QCOMPARE(cached->status(), 1);
    // Handed to the member so that cleanup() closes it like the others.
    m_session = std::move(cached);
}

void tst_TovraSession::keyCacheEdgeCases()
{
    QVERIFY(!m_session->createDeviceKeyCache(m_databaseKey, QString())); // no password: nothing
    QVERIFY(!QFile::exists(runtimeDataFilePath(QStringLiteral("dkc.tvr"))));
    QVERIFY(!m_session->createStorageKeyCache().isEmpty());
    // The cache is a pair of files, and losing one of them makes the whole cache unreadable.
    QFile::remove(runtimeDataFilePath(QStringLiteral("skd.tvr")));
    QVERIFY(TovraCore::TovraSession::loadStorageKeyCache().isEmpty());
    // Empty because neither cache can answer: the storage pair is broken and the device pair was
    // refused above.
    QVERIFY(TovraCore::TovraSession::databaseKeyFromCache().isEmpty());
    TovraCore::TovraSession::removeDeviceKeyCache(); // missing files: silent

    // A cache written for another user's secret does not open here.
    QVERIFY(!m_session->createStorageKeyCache().isEmpty());
    int status = 0;
    QVERIFY(tovraPasswordFromCache(
        QStringLiteral("other-sid"), QByteArray("k"), QByteArray("c"), &status)
                .isEmpty());
    // Status 1 would mean success. The test does not fix which error comes back.
    QVERIFY(status != 1);
}

void tst_TovraSession::secondSessionStaysInert()
{
    auto second = openSession(m_device.password);
    // The status is 1 although the session is inactive, so status() alone does not tell whether a
    // session took hold; isActive() does.
    QCOMPARE(second->status(), 1);
    QVERIFY(!second->isActive());
    QVERIFY(!second->deviceMan());
    QVERIFY(!second->account());
    // The failed attempt must leave the first session in place, with its managers intact.
    QCOMPARE(TovraCore::TovraSession::activeSession(), m_session.get());
    QVERIFY(m_session->deviceMan());
    QVERIFY(m_session->contactMan());
    QVERIFY(m_session->stateSyncMan());
}

void tst_TovraSession::wrongPasswordLeavesNoSession()
{
    // The active place must be empty, or the wrong password would only produce an inert second
    // session with status 1.
    m_session.release();
    QVERIFY(TovraCore::TovraSession::closeSession(true));
    QVERIFY(!activeSessionContext());
    auto wrong = openSession(QStringLiteral("not-the-password"));
    QCOMPARE(wrong->status(), -7);
    QVERIFY(wrong->hasStatus());
    QVERIFY(!wrong->isActive());
    QVERIFY(!activeSessionContext());
    // No password and no cache: -1 before the core library is asked.
    auto none = openSession(QString());
    // Relies on there being no cache files, which cleanup() removes after each test.
    QCOMPARE(none->status(), -1);
}

void tst_TovraSession::closeSessionWaitsForBusyServicesAtMost()
{
    // The service stops (on a thread of its own) while closeSession waits: it returns right after.
    tovraAddBusyService(QStringLiteral("MessageService"));
    std::atomic<bool> stopped { false };
    std::unique_ptr<QThread> stopper(QThread::create([&stopped] {
        // Set before the service is removed: once closeSession sees the list empty, the flag is
        // already true, so the check after it cannot fail by timing.
        stopped = true;
        tovraRemoveBusyService(QStringLiteral("MessageService"));
    }));
    stopper->start();
    m_session.release();
    QVERIFY(TovraCore::TovraSession::closeSession(false));
    QVERIFY(stopped);
    // The thread must have ended before its QThread object is destroyed.
    stopper->wait();
    QVERIFY(!TovraCore::TovraSession::activeSession());
    QVERIFY(!activeSessionContext());
    QVERIFY(!isSessionClosing());
    QVERIFY(!TovraCore::TovraKeyPairFactory::keyPairFactory());

    // A service that never stops: the wait ends at its limit and the session closes anyway.
    m_session = openSession(m_device.password);
    QVERIFY(m_session->isActive());
    // Lowered only for this half, so the wait for a service that never stops ends quickly.
    tovraSetCloseSessionWaitMs(150);
    tovraAddBusyService(QStringLiteral("FileTransferService"));
    m_session.release();
    QVERIFY(TovraCore::TovraSession::closeSession(false));
    QVERIFY(!TovraCore::TovraSession::activeSession());
    // The busy list is process-wide. Left there, this entry would make the next test count 4 busy
    // services where it expects 3.
    tovraRemoveBusyService(QStringLiteral("FileTransferService"));

    // Nothing to close: false, and the closing flag does not stay set.
    QVERIFY(!TovraCore::TovraSession::closeSession(true));
    QVERIFY(!isSessionClosing());
}

// Sign-outs posted just before the close: the close waits until every worker has signed out on its
// own thread, without running an event of the closing thread (where the sign-out reports would
// land). A worker destroyed while signed in keeps no close waiting.
void tst_TovraSession::closeSessionWaitsForWorkersWithoutEvents()
{
    constexpr int kWorkers = 3;
    std::vector<std::unique_ptr<QThread>> threads;
    // QPointer turns null when its worker is deleted, which the end of the test relies on.
    QList<QPointer<HoldingWorker>> workers;
    for (int i = 0; i < kWorkers; ++i) {
        threads.push_back(std::make_unique<QThread>());
        auto *worker = new HoldingWorker;
        worker->startOn(threads.back().get());
        workers.append(worker);
        // Runs login() on the worker's thread and returns only when it is done, so the count of
        // busy services below is already final.
        QMetaObject::invokeMethod(
            worker, [worker] { worker->login(); }, Qt::BlockingQueuedConnection);
    }
    QCOMPARE(tovraBusyServices().size(), kWorkers);
    QCOMPARE(workers.first()->thread()->objectName(), QStringLiteral("testHoldingThread"));

    bool closingThreadRanEvents = false;
    // A probe: this event waits in the closing thread's queue, so the flag turns true if
    // closeSession processes events there.
    QMetaObject::invokeMethod(
        this, [&closingThreadRanEvents] { closingThreadRanEvents = true; }, Qt::QueuedConnection);
    for (const QPointer<HoldingWorker> &worker : qAsConst(workers)) {
        HoldingWorker *w = worker.data();
        // Only posted, not waited for, so sign-outs may still be pending when closeSession starts.
        QMetaObject::invokeMethod(
            w, [w] { w->logout(); }, Qt::QueuedConnection);
    }
    m_session.release();
    QVERIFY(TovraCore::TovraSession::closeSession(false));
    QVERIFY(!closingThreadRanEvents);
    for (const QPointer<HoldingWorker> &worker : qAsConst(workers))
        QCOMPARE(worker->loginState(), TovraWorkerBase::LoggedOut);
    QVERIFY(tovraBusyServices().isEmpty());
    QVERIFY(!TovraCore::TovraSession::activeSession());
    // Shows that the probe was really waiting in the queue, without which the check after the
    // close would prove nothing.
    QTRY_VERIFY(closingThreadRanEvents);

    // Signed in again, then gone with its thread without a sign-out.
    HoldingWorker *last = workers.last().data();
    QMetaObject::invokeMethod(
        last, [last] { last->login(); }, Qt::BlockingQueuedConnection);
    QCOMPARE(tovraBusyServices().size(), 1);
    // Ending the threads also destroys the workers, including the one still signed in; the busy
    // list must be empty all the same.
    for (auto &thread : threads)
        TovraWorkerBase::stopThread(thread.get(), "TEST WORKER");
    for (const QPointer<HoldingWorker> &worker : qAsConst(workers))
        QVERIFY(!worker);
    QVERIFY(tovraBusyServices().isEmpty());
}

// The next account signed in on this device must find none of this one's users, nor this one's
// record as its own.
void tst_TovraSession::closeSessionForgetsCachedUsers()
{
    // The list takes this user over, so the test does not delete it. Together with the session's
    // own record it makes the two that are counted below.
    auto *other = new TovraCore::TovraUser(-1);
    other->userIDHash = QStringLiteral("cached-contact-hash");
    QVERIFY(other->addToUserList());
    TovraCore::TovraUser *self = TovraCore::TovraUser::getSelfUser();
    QVERIFY(self);
    QVERIFY(TovraCore::TovraUser::isSelfUser(self));
    QVERIFY(tovraUserList()->count() >= 2);
    // Earlier tests may have left records waiting, so only the growth is compared.
    const int reapingBefore = TovraDBObject::pendingReapCount();

    m_session.release();
    QVERIFY(TovraCore::TovraSession::closeSession(true));
    QCOMPARE(tovraUserList()->count(), 0);
    QVERIFY(!tovraUserList()->findItem(QStringLiteral("cached-contact-hash")));
    // The pointer can still be passed here because closing hands the record to delayed reaping and
    // does not delete it at once.
    QVERIFY(!TovraCore::TovraUser::isSelfUser(self));
    QVERIFY(!TovraCore::TovraUser::getSelfUser()); // no session: nobody
    // Given up to the delayed reaping (queued receivers may still hold them), not leaked.
    QVERIFY(TovraDBObject::pendingReapCount() >= reapingBefore + 2);

    // The next session resolves its own record afresh.
    m_session = openSession(m_device.password);
    QVERIFY(m_session->isActive());
    TovraCore::TovraUser *again = TovraCore::TovraUser::getSelfUser();
    QVERIFY(again);
    QVERIFY(again != self); // the old record is still allocated while it waits to be reaped
    QVERIFY(TovraCore::TovraUser::isSelfUser(again));
}

void tst_TovraSession::otherThreadsSeeOnlyAWholeSession()
{
    // A thread watching for the session reads its managers the moment it appears, as the
    // workers do; a session made known before its managers exist shows it none.
    m_session.release();
    QVERIFY(TovraCore::TovraSession::closeSession(true));
    // The order being tested depends on timing, so it is tried ten times with a new watcher each
    // time.
    for (int round = 0; round < 10; ++round) {
        std::atomic<bool> watching { false };
        std::atomic<bool> stop { false };
        // Plain bools are enough for these two: the watcher writes them, and they are read only
        // after wait() has seen it end.
        bool whole = false;
        bool seen = false;
        std::unique_ptr<QThread> watcher(QThread::create([&] {
            watching = true;
            // Spins without sleeping, to catch the session as early as possible. It looks at the
            // managers once and returns, so a manager that appears later does not count.
            while (!stop.load()) {
                if (TovraCore::TovraSession *session = TovraCore::TovraSession::activeSession()) {
                    whole = session->deviceMan() && session->contactMan()
                        && session->userKeyUpdateMan() && session->stateSyncMan();
                    seen = true;
                    return;
                }
            }
        }));
        watcher->start();
        // A failed check below must not leave a running thread to be destroyed.
        const auto joined = qScopeGuard([&] {
            stop = true;
            watcher->wait();
        });
        // Opening the session before the watcher runs would let it miss the moment under test.
        QVERIFY(tovratest::waitUntil([&] { return watching.load(); }, 15000));
        m_session = openSession(m_device.password);
        const bool opened = m_session && m_session->isActive();
        // Without a session the watcher would spin on and the wait below would use up its 15
        // seconds.
        if (!opened)
            stop = true;
        // It sees the session now if not before, and reads nothing of it afterwards.
        QVERIFY(watcher->wait(15000));
        QVERIFY(opened);
        QVERIFY(seen);
        QVERIFY2(whole, qPrintable(QStringLiteral("round %1").arg(round)));
        // Closing deletes the session, so it comes only after the watcher has ended.
        m_session.release();
        QVERIFY(TovraCore::TovraSession::closeSession(true));
    }
    m_session = openSession(m_device.password);
    QVERIFY(m_session->isActive());
}

void tst_TovraSession::identityWrappers()
{
    // Before sign-in the server has no session key: the library makes no text.
    int status = 0;
    QVERIFY(tovraDefaultServerHeaderString(&status).isEmpty());
    QVERIFY(status != 1);
    signIn();
    // The same call now succeeds, and the server can open the text as a sealed request from this
    // device.
    const QString header = tovraDefaultServerHeaderString(&status);
    QCOMPARE(status, 1);
    QJsonObject request;
    QVERIFY(m_api.openSession(m_device.appId, header, &request));
    QCOMPARE(request.value(QStringLiteral("op")).toString(), QStringLiteral("header"));

    const QByteArray key = tovraUserSigningKey();
    // Compared with the account server's copy, so the key must be the user's actual one and not
    // merely non-empty.
    QCOMPARE(key, m_accounts.userSigningKey(QStringLiteral("alice")));
    const QByteArray hash = tovraUserSigningKeyHash();
    QCOMPARE(hash.size(), 32);
    QVERIFY(hash != key);
    // The wrapper must give the same hash as the core library's call on the active session.
    QCOMPARE(
        hash, cfDataToQByteArray(tovraContextGetUserSigningKeyHash(activeSessionContext()), true));

    m_session.release(); // closeSession deletes it
    QVERIFY(TovraCore::TovraSession::closeSession(true));
    QVERIFY(tovraUserSigningKey().isEmpty());
    QVERIFY(tovraUserSigningKeyHash().isEmpty());
    QVERIFY(tovraDefaultServerHeaderString(&status).isEmpty());
    // With no session at all the status is exactly -6; before sign-in the test only requires that
    // it is not 1.
    QCOMPARE(status, -6);
}

QTEST_GUILESS_MAIN(tst_TovraSession)
#include "tst_TovraSession.moc"
