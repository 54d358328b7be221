/*
 * Builds a client for tests and connects it to a server on the loopback interface, in one of
 * several shapes: program parts put together by hand, a started runtime, or a plain HTTP server
 * that the test itself answers for. Each set-up begins with start(), then makes accounts at the
 * test server, points the base URLs at it and pins its certificate. Core sessions are kept by app
 * id, and one of them is the active one for the whole process, so the helpers that open another
 * put the right one back. close() undoes open(); tearDown() undoes the runtime and bare-server
 * shapes, each in its own order.
 */
#include "World.h"

#include "ProgramLoginContext.h"
#include "core/api/TovraSendContext.h"
#include "core/api/TovraSession.h"
#include "core/api/TovraTaskThread.h"
#include "core/model/ModelTestSupport.h"
#include "core/model/TovraAccount.h"
#include "core/model/TovraApp.h"
#include "core/model/TovraKeyPair.h"
#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraActiveSession.h"
#include "core/runtime/TovraDirectories.h"
#include "core/runtime/TovraEndpoints.h"
#include "core/runtime/TovraRuntime.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/runtime/TovraRuntimeGlobals.h"
#include "core/store/StoreTestSupport.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraMachineIdentity.h"
#include "core/store/TovraSchema.h"
#include "core/transport/TovraMessageSendThread.h"
#include "platform/tovracore/TovraCore.h"
#include "proto/MessageBody.pb.h"
#include "proto/WireCodec.h"
#include "support/TimeScale.h"
#include "support/WorkerThreadLog.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutexLocker>
#include <QSqlQuery>
#include <QStandardPaths>

namespace tovratest {

namespace {

// Runs fn on the object's thread and waits for it: everything queued there before has run.
void runOn(QObject *object, const std::function<void()> &fn)
{
    // The caller must be on another thread than the object, and that thread must run its event
    // loop; otherwise the call waits for ever.
    QMetaObject::invokeMethod(object, fn, Qt::BlockingQueuedConnection);
}

} // namespace

World::World() = default;
World::~World() = default;

bool World::start(bool logDirectly)
{
    if (logDirectly)
        logWorkerThreadsDirectly();
    // Moves Qt's standard locations to test folders, so a run does not touch the user's own data.
    QStandardPaths::setTestModeEnabled(true);
    if (!m_dir.isValid() || !m_runtimeRoot.isValid())
        return false;
    runtimeSetupDirectories(m_dir.path());
    serverCredential = QByteArrayLiteral("dummyuser1:dummypass123"); // test value only
    // The deployment serves with this certificate and the set-ups pin it in their environment, so
    // it has to exist before either.
    certificate = makeTestCertificate(QStringLiteral("localhost"), true);
    if (!certificate.isValid())
        return false;
    deployment = std::make_unique<TovraLoopbackDeployment>(certificate);
    return deployment->start();
}

// Prepares the server side and the device files only; nothing connects before open(). Alice gets
// the machine's own sid because the program session is opened on this machine, while the others
// exist just as accounts at the server, with made-up sids such as "sid-bob".
bool World::setUpSignedIn(const QStringList &others)
{
    if (!start())
        return false;
    TovraTestHosts::shared().reset(); // the program's hosts
    if (!deployment->createAccount(QStringLiteral("alice"), QStringLiteral("pw-alice"),
            TovraMachineIdentity::userSid(), &alice))
        return false;
    for (const QString &name : others) {
        DeviceAccount account;
        if (!deployment->createAccount(
                name, QStringLiteral("pw-") + name, QStringLiteral("sid-") + name, &account))
            return false;
    }
    return writeDeviceFiles(alice, &m_databaseKey);
}

// Each call starts from an empty database under the key kept by setUpSignedIn, so that has to run
// first. The database is opened before the task service starts, and the service must be logged in
// before openProgramSession posts the sign-in through it.
bool World::open()
{
    TovraTestHosts::shared().api.setOnline(true);
    setDefaultBaseUrls(deployment->apiBaseUrl(), deployment->directoryBaseUrl());
    QFile::remove(runtimeDataFilePath(TovraSchema::databaseFileName));
    StoreTest::RecordingListener listener;
    bool lockFailed = false;
    if (!TovraDBAdapter::initializeDB(0, m_databaseKey, &lockFailed, &listener))
        return false;
    environment = std::make_unique<EnvironmentMgr>();
    environment->setPinnedCertificates({ certificate.certificate });
    service = std::make_unique<TovraTaskService>();
    m_tasks = service.get();
    service->login();
    // login() does not give the outcome, so the state is polled, for at most 15 seconds before
    // scaling.
    if (!waitUntil([this] { return service->serviceState() == ServiceLoggedIn; },
            tovratest::scaledMs(15000)))
        return false;
    session = openProgramSession(alice);
    return session != nullptr;
}

// Takes down what open() built in the opposite order: session, task service, environment,
// database.
void World::close()
{
    TovraCore::TovraSession::closeSession(true); // deletes the session
    session = nullptr;
    // Cleared before the service is destroyed, so that it does not point at a deleted object.
    m_tasks = nullptr;
    service.reset();
    environment->reset();
    environment.reset();
    TovraDBAdapter::closeDatabase();
    // The hosts are shared by the whole process, so a hook left here would outlive the test that
    // set it.
    TovraTestHosts::shared().api.on_networkIsOnline = nullptr;
    TovraTestHosts::shared().api.on_hasActiveSession = nullptr;
    processPosted();
}

// Waits in two steps: the empty call returns once the worker has run what was queued before it,
// and processEvents then delivers what the worker posted back to this thread. Not to be called
// from the worker itself.
void World::flushTasks()
{
    QMetaObject::invokeMethod(
        requestTasks()->worker(), [] {}, Qt::BlockingQueuedConnection);
    QCoreApplication::processEvents();
}

// Takes the signing key straight from the test server's records, so the contact has its key
// without a validation over the wire. Null when the contact cannot be made.
TovraCore::TovraUser *World::knownUser(const QString &name)
{
    TovraCore::TovraUser *user = contact(name);
    if (!user)
        return nullptr;
    user->userSigningKey = deployment->accounts().userSigningKey(name);
    user->dirty = true;
    user->save();
    return user;
}

// The key blob opens only with the device's password, which yields the database key. A short write
// of the settings counts as failure, and databaseKey, which may be null, is set only when all went
// well.
bool World::writeDeviceFiles(const DeviceAccount &device, QString *databaseKey)
{
    bool ok = false;
    const QString key = TovraDBAdapter::createDatabaseKey(device.keyBlob, device.password, &ok);
    QFile settings(runtimeDataFilePath(QStringLiteral("ds.tvr")));
    if (!ok || !settings.open(QIODevice::WriteOnly)
        || settings.write(device.deviceSettings) != device.deviceSettings.size())
        return false;
    if (databaseKey)
        *databaseKey = key;
    return true;
}

// The sealed fields are copied as they are; the session opens them later with the device's
// password and sid. The caller owns the result.
TovraCore::TovraAccount *World::newAccount(const DeviceAccount &device)
{
    auto *account = new TovraCore::TovraAccount;
    account->userName = device.userNameSealed;
    account->appID = device.appIdSealed;
    account->refreshKey = device.refreshKey;
    account->ePrivateKey = device.ePrivateKey;
    account->userSigningKey = device.userSigningKey;
    account->verifyInfo = device.verifyInfo;
    account->lastAPID = device.lastApid;
    return account;
}

TovraCore::TovraSession *World::newProgramSession(const DeviceAccount &device)
{
    TovraCore::TovraAccount *account = newAccount(device);
    auto *opened = new TovraCore::TovraSession(account, device.password, device.sid);
    // A session that did not become active leaves its account to the caller, so both are deleted
    // here, the session first because it was built on the account.
    if (!opened->isActive()) {
        delete opened;
        delete account;
        return nullptr;
    }
    return opened;
}

TovraCore::TovraSession *World::openProgramSession(const DeviceAccount &device)
{
    TovraCore::TovraSession *opened = newProgramSession(device);
    if (!opened)
        return nullptr;
    ProgramLoginContext login(opened);
    // The spy is connected before the request is posted, because the worker may finish it before
    // the next line runs.
    QSignalSpy finished(&login, &TovraRequestContext::requestFinished);
    // With a service of its own the world posts there; in the runtime shapes service is empty and
    // the request goes through the runtime.
    if (service)
        service->postRequest(&login, false, 0);
    else if (!runtimePostRequest(&login, false, 0))
        return nullptr;
    if (!waitUntil([&finished] { return !finished.isEmpty(); }, tovratest::scaledMs(15000)))
        return nullptr;
    // The worker is done with the context before it goes.
    if (service) {
        flushTasks();
    } else {
        // The runtime's service is waited for by its count of unfinished tasks, so other tasks
        // still running delay the return as well.
        TovraTaskService *tasks = runtimeTaskService();
        if (!tasks
            || !waitUntil(
                [tasks] { return tasks->unfinishedCount() == 0; }, tovratest::scaledMs(20000)))
            return nullptr;
    }
    return login.succeeded() ? opened : nullptr;
}

// Alice is signed in directly at the test server, not over the wire, and her keys are uploaded
// before the runtime starts. The send worker's thread is running at the end, but the worker is not
// logged in: login() does that.
bool World::setUpRuntime(
    const QString &program, const std::function<void(TovraTestRuntimeHost &)> &configure)
{
    if (!start())
        return false;
    if (!deployment->createAccount(
            QStringLiteral("alice"), QStringLiteral("pw-a"), QStringLiteral("sid-a1"), &alice))
        return false;
    int status = 0;
    m_aliceSession = deployment->accounts().signIn(alice, &status);
    if (!m_aliceSession || !uploadKeys(m_aliceSession, alice.appId, 64))
        return false;

    TovraTestHosts &hosts = TovraTestHosts::shared();
    hosts.api.setOnline(true);
    // The session's app id ("json_id"): the device signed in last.
    activeAppId = alice.appId;
    // The hooks read the members at each call, so a test changes the app id or the clock by
    // assigning activeAppId or clockNow.
    hosts.api.on_sessionAppId = [this] { return activeAppId; };
    hosts.model.on_appClockNow = [this] { return clockNow; };
    hosts.model.on_maxMessageTTL = [] { return 0; };
    hosts.model.on_maxMessageBOR = [] { return 0; };
    hosts.model.on_contactBackupNeeded = [] {};
    hosts.model.on_clearContactBackupNeeded = [] {};
    hosts.model.on_defaultLifetime = [](qint32 *lifetime) {
        *lifetime = 86400;
        return true;
    };
    // Only the task service: it runs the recipient validations.
    TovraTestRuntimeHost &runtime = hosts.runtime;
    // A null result means the runtime does without that service. The message service is the
    // exception a test can supply, through messageFactory.
    runtime.on_createSwitchboardService = [] { return nullptr; };
    runtime.on_createMessageService
        = [this] { return messageFactory ? messageFactory() : nullptr; };
    runtime.on_createFileTransferService = [] { return nullptr; };
    runtime.on_createDatabaseService = [] { return nullptr; };
    runtime.on_createEnvironmentMgr = [] { return nullptr; };
    runtime.on_setProductType = [](int) {};
    // Runs after the defaults, so a test can replace them, and before runtimeInit, which needs the
    // hooks in place.
    if (configure)
        configure(runtime);
    // Static, so the argument texts stay valid after this function returns. They are initialised
    // once, so the first program name serves for the whole process.
    static QByteArray name = program.toUtf8();
    static char *argv[] = { name.data(), nullptr };
    runtimeInit(1, argv, 3, QStringLiteral("Tovra, LLC"), QStringLiteral("TovraLumo"),
        deployment->apiBaseUrl(), QString(), true, 0, m_runtimeRoot.path(), 1);
    if (!runtimeStarted())
        return false;
    setDefaultBaseUrls(deployment->apiBaseUrl(), QString());
    environment = std::make_unique<EnvironmentMgr>();
    environment->setPinnedCertificates({ certificate.certificate });
    // Alice's session is made the active one before openDatabase(), which also asks for the self
    // user.
    useAlice();
    if (!openDatabase() || !runtimeTaskServiceLogin())
        return false;

    worker = new TovraMessageSendThread;
    // The environment is set while the worker still belongs to this thread; after the move it is
    // reached through its event queue.
    worker->setEnvironment(environment.get());
    worker->moveToWorkerThread(&workerThread);
    workerThread.start();
    return true;
}

// The hosts are reset before configure, so the hooks a test sets there survive. Unlike
// setUpRuntime, this makes no account, opens no database itself and uses the environment the
// runtime created.
bool World::setUpProgram(
    const char *program, const std::function<void(TovraTestHosts &)> &configure)
{
    if (!start())
        return false;
    TovraTestHosts &hosts = TovraTestHosts::shared();
    hosts.reset();
    if (configure)
        configure(hosts);
    static QByteArray name(program);
    static char *argv[] = { name.data(), nullptr };
    runtimeInit(1, argv, 0, QStringLiteral("Tovra, LLC"), QStringLiteral("TovraLumo"),
        deployment->apiBaseUrl(), QString(), true, 0, m_dir.path(), 1);
    if (!runtimeStarted())
        return false;
    setDefaultBaseUrls(deployment->apiBaseUrl(), deployment->directoryBaseUrl());
    EnvironmentMgr *programEnvironment = runtimeEnvironmentMgr();
    if (!programEnvironment)
        return false;
    programEnvironment->setPinnedCertificates({ certificate.certificate });
    // The deployment holds the private half of this key, so the program must be given it as the
    // server key for the deployment to open what is sealed at registration.
    const QByteArray pem = deployment->signIns().registrationPublicKeyPem();
    if (pem.isEmpty() || !setServerKeys({ QString::fromLatin1(pem) }))
        return false;
    runtimeTaskServiceLogin();
    return waitUntil([] { return runtimeTaskService()->serviceState() == ServiceLoggedIn; },
        tovratest::scaledMs(15000));
}

// Two servers are at work: the deployment only keeps accounts and keys, while the program's
// requests go to http, which the test answers. A tasks pointer stays the caller's; with null a
// service is made and owned here.
bool World::setUpBareServer(TovraTaskService *tasks)
{
    // Qt Test's logger stays: these tests expect messages of the task worker, and run() lets the
    // worker finish before a test function ends.
    if (!start(false))
        return false;
    TovraTestHosts &hosts = TovraTestHosts::shared();
    hosts.api.setOnline(true);
    hosts.model.on_appClockNow = [this] { return clockNow; };
    hosts.model.on_defaultLifetime = [](qint32 *lifetime) {
        *lifetime = 86400;
        return true;
    };
    // Bob first: the core session opened last (Alice's) is the process-wide one.
    int status = 0;
    if (!deployment->createAccount(
            QStringLiteral("bob"), QStringLiteral("pw-bob"), QStringLiteral("sid-bob"), &bob))
        return false;
    TovraSessionCtx *bobSession = deployment->accounts().signIn(bob, &status);
    if (!bobSession)
        return false;
    // Kept by app id, so that sendText can send as Bob and tearDown can sign him out.
    m_otherSessions.insert(bob.appId, bobSession);
    m_accounts.insert(bob.appId, bob);
    if (!deployment->createAccount(QStringLiteral("alice"), QStringLiteral("pw-alice"),
            TovraMachineIdentity::userSid(), &alice)
        || !writeDeviceFiles(alice))
        return false;

    http = std::make_unique<LoopbackHttpServer>(certificate);
    if (!http->start())
        return false;
    // The same path prefix as the deployment's, so request paths look alike in both shapes.
    setDefaultBaseUrls(
        http->baseUrl() + QLatin1String(TovraLoopbackDeployment::kApiPath), QString());
    environment = std::make_unique<EnvironmentMgr>();
    environment->setPinnedCertificates({ certificate.certificate });
    if (!tasks) {
        service = std::make_unique<TovraTaskService>();
        tasks = service.get();
    }
    m_tasks = tasks;
    tasks->login();
    if (!waitUntil([tasks] { return tasks->serviceState() == ServiceLoggedIn; },
            tovratest::scaledMs(15000)))
        return false;

    // No login request is sent: the program session is opened locally, and the context the test
    // server signed in is then handed over as its active one.
    session = newProgramSession(alice);
    if (!session)
        return false;
    TovraSessionCtx *signedIn = deployment->accounts().signIn(alice, &status);
    if (!signedIn)
        return false;
    // The session owns it from here: closeSession signs it out.
    TovraCore::TovraSession::setActiveContext(signedIn);
    return uploadKeys(signedIn, alice.appId, 20);
}

void World::tearDown()
{
    if (http) {
        // Bare-server shape; a runtime, when there is one, is the test's to shut down.
        TovraCore::TovraSession::closeSession(true); // deletes the session
        session = nullptr;
        // Goes through m_tasks because the service may be the caller's; in that case service is
        // empty and the next reset does nothing.
        m_tasks->logout();
        m_tasks = nullptr;
        service.reset();
        environment->reset();
        environment.reset();
        http.reset();
        for (TovraSessionCtx *other : qAsConst(m_otherSessions))
            logoutActiveSession(other);
        m_otherSessions.clear();
        TovraTestHosts::shared().reset();
        deployment.reset();
        return;
    }
    // The thread must have ended before the runtime, database and environment that its worker uses
    // are taken down.
    workerThread.quit();
    workerThread.wait();
    worker = nullptr;
    runtimeShutdown();
    TovraDBAdapter::closeDatabase();
    environment.reset();
    TovraTestHosts::shared().reset();
    // No context is active any more when the sessions are signed out below, so nothing can reach
    // one that is gone.
    setActiveSessionContext(nullptr);
    for (TovraSessionCtx *other : qAsConst(m_otherSessions))
        logoutActiveSession(other);
    if (m_aliceSession)
        logoutActiveSession(m_aliceSession);
    deployment.reset();
}

// from is all that follows FROM, with a placeholder for each value: "messages WHERE convo = ?"
// with { 5 } counts the rows of convo 5. The result is -1 on an SQL error, which differs from 0
// for no rows. The mutex is held throughout because worker threads share the connection.
int World::count(const QString &from, const QVariantList &values)
{
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery query(TovraDBAdapter::database());
    if (!query.prepare(QStringLiteral("SELECT count(*) FROM ") + from))
        return -1;
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec() && query.next() ? query.value(0).toInt() : -1;
}

// The active context and the app id must change together, since the app id hook has to name the
// device whose session is in use.
void World::useAlice()
{
    setActiveSessionContext(m_aliceSession);
    activeAppId = alice.appId;
}

// Closes first, as an open file cannot be removed on every platform. Each call gives an empty
// database under the fixed test key, and it succeeds only if the self user can be had as well.
bool World::openDatabase()
{
    TovraDBAdapter::closeDatabase();
    QFile::remove(runtimeDataFilePath(TovraSchema::databaseFileName));
    StoreTest::RecordingListener listener;
    bool lockFailed = false;
    return TovraDBAdapter::initializeDB(0, StoreTest::testKey(), &lockFailed, &listener)
        && TovraCore::TovraUser::getSelfUser();
}

void World::closeDatabase()
{
    // Has to come while the database is still open.
    TovraCore::TovraConvo::deleteAllConvos();
    // The lists hand their records to the delayed reaping.
    TovraDBAdapter::closeDatabase();
}

// The first device of a user creates the account and later ones join it: "bob" with "sid-1" makes
// the account, then "sid-2" adds a device to it. Without keys only the server knows the device, so
// sendText cannot send from it and signInAgain cannot find it.
bool World::addDevice(const QString &user, const QString &sid, bool withKeys, DeviceAccount *out)
{
    const QString password = QStringLiteral("pw-") + user;
    const bool made = deployment->accounts().devices(user).isEmpty()
        ? deployment->createAccount(user, password, sid, out)
        : deployment->addDevice(user, password, sid, out);
    if (!made)
        return false;
    if (withKeys) {
        int status = 0;
        TovraSessionCtx *signedIn = deployment->accounts().signIn(*out, &status);
        if (!signedIn)
            return false;
        m_otherSessions.insert(out->appId, signedIn);
        if (!uploadKeys(signedIn, out->appId, 64))
            return false;
        m_accounts.insert(out->appId, *out);
        // The core layer reads some answers with the session opened last: Alice's again.
        return signInAgain(alice.appId) != nullptr;
    }
    return true;
}

// Replaces the device's core session with a fresh one and makes it the active one.
TovraSessionCtx *World::signInAgain(const QString &appId)
{
    const DeviceAccount account = appId == alice.appId ? alice : m_accounts.value(appId);
    int status = 0;
    TovraSessionCtx *fresh = deployment->accounts().signIn(account, &status);
    if (!fresh)
        return nullptr;
    TovraSessionCtx *&slot = appId == alice.appId ? m_aliceSession : m_otherSessions[appId];
    // After the swap fresh holds the old session. It is signed out last, when the active context
    // already points to the new one.
    std::swap(slot, fresh);
    setActiveSessionContext(slot);
    activeAppId = appId;
    logoutActiveSession(fresh);
    return slot;
}

// Runs twice: first for count one-time keys, then for a single fallback key, so a count of 64
// leaves 65 pairs in m_keys. The server then has keys to hand out to senders, and the private
// halves wait here for storeKeys.
bool World::uploadKeys(TovraSessionCtx *coreSession, const QString &appId, int count)
{
    for (const bool fallback : { false, true }) {
        int status = 0;
        CFNumberRef number = cfNumberFromInt(fallback ? 1 : count);
        CFNumberRef now = cfNumberFromLongLong(clockNow);
        TovraKeygenReceipt *receipt
            = activeSessionGenerateEcKeys(coreSession, number, fallback, now, &status);
        CFRelease(number);
        CFRelease(now);
        if (!receipt)
            return false;
        // The pairs are copied out now because the receipt that owns them is freed below, before
        // the server's verdict is looked at.
        for (CFIndex i = 0; i < CFArrayGetCount(receipt->keyPairs); ++i) {
            const auto *pair = static_cast<const TovraKeyPairRecord *>(
                CFArrayGetValueAtIndex(receipt->keyPairs, i));
            m_keys[appId].append(
                { qint32(pair->identifier), cfDataToQByteArray(pair->privateKey, false),
                    cfDataToQByteArray(pair->publicKey, false) });
        }
        const bool accepted = deployment->accounts().acceptKeyUpload(
            appId, cfStringToQString(receipt->uploadText, false));
        freeKeygenReceipt(receipt);
        if (!accepted)
            return false;
    }
    return true;
}

// Puts the private halves from uploadKeys into the open database, where the program looks for them
// when a message arrives. With no keys kept for the device it saves nothing and returns true.
bool World::storeKeys(const QString &appId)
{
    for (const Key &k : m_keys.value(appId)) {
        TovraCore::TovraKeyPair pair(false, 0, k.id, k.priv, k.pub, 0);
        if (!pair.save())
            return false;
    }
    return true;
}

// Fills a core user record with the signing key and devices from the test server's own lists, as a
// validation would, and turns it into a program user without any request.
TovraCore::TovraUser *World::userWithDevices(const QString &name)
{
    int status = 0;
    CFStringRef cfName = qStringToCFString(name);
    ModelTest::UserRecord record(
        activeSessionCreateUserWithUsername(activeSessionContext(), cfName, &status));
    CFRelease(cfName);
    if (!record)
        return nullptr;
    TovraTestServer &accounts = deployment->accounts();
    // The slot is about to be overwritten, so the reference it holds is released first.
    if (record->signingKey)
        CFRelease(record->signingKey);
    record->signingKey = qByteArrayToCFData(accounts.userSigningKey(name));
    // Without callbacks the array keeps bare pointers and neither retains nor releases the device
    // records.
    record->devices = CFArrayCreateMutable(nullptr, 0, nullptr);
    for (const DevicePublic &device : accounts.devices(name)) {
        TovraCore::TovraApp app(-1, nullptr);
        app.appIDHash = device.appIdHash;
        app.appIDSec = ModelTest::encrypt(device.appId);
        app.pubKey = device.chain;
        app.pubKey2 = device.deviceId;
        app.ecSigningKeySig = device.nodeSignature;
        CFArrayAppendValue(record->devices, TovraCore::TovraUser::toCoreApp(&app, record->owner));
    }
    return TovraCore::TovraUser::fromUserStorage(record.get(), true, false);
}

// The sender needs a session in m_otherSessions, so it has to be a device added with keys, or Bob
// in the bare-server shape.
ModelTest::SentMessage World::sendText(
    const DeviceAccount &from, const QString &to, const QString &text)
{
    MessageBody body;
    body.set_senderusername(from.userName.toStdString());
    body.mutable_text()->set_text(text.toStdString());
    QByteArray bytes;
    TovraWire::toByteArray(body, &bytes);
    return ModelTest::composeAndDeliver(
        deployment->accounts(), clockNow, m_otherSessions.value(from.appId), from.appId, to, bytes);
}

TovraCore::TovraUser *World::contact(const QString &name)
{
    int status = 0;
    return TovraCore::TovraUser::createUserWithUsername(name, &status);
}

TovraCore::TovraConvo *World::conversation(
    const QList<TovraCore::TovraUser *> &members, qint32 type, qint32 lifetime)
{
    using TovraCore::TovraConvo;
    static int groups = 0;
    // Group ids are the creator's choice.
    const QString vGroupID = type == TovraConvo::Group
        ? QStringLiteral("G%1").arg(++groups, 31, 10, QLatin1Char('0'))
        : TovraConvo::computeVGroupID(members, type);
    // For other types the id follows from the members, so a second call for the same people
    // returns the first conversation and ignores the new lifetime.
    if (TovraConvo *existing = TovraConvo::findConvo(vGroupID))
        return existing;
    return new TovraConvo(vGroupID, QStringLiteral("talk"), members, lifetime, type, false, 0);
}

// The slot has to run on the worker's thread, so it is queued there and the state is polled for up
// to ten seconds. Needs the worker that setUpRuntime makes.
bool World::login()
{
    QMetaObject::invokeMethod(worker, [w = worker] { w->slotLogin(); });
    return waitUntil([this] { return worker->loginState() == TovraWorkerBase::LoggedIn; }, 10000);
}

// Unlike login(), this waits: the slot has run when the call returns.
void World::logout()
{
    runOn(worker, [w = worker] { w->slotLogout(1); });
}

void World::queue(TovraSendContext *context, bool autoDelete)
{
    // Set before the context is handed over, because the worker may use it at once. The call does
    // not wait; flushWorker() does.
    context->autoDelete = autoDelete;
    QMetaObject::invokeMethod(
        worker, [w = worker, context] { w->slotMessageSendRequest(context); });
}

void World::flushWorker()
{
    runOn(worker, [] {});
}

// The path must match in full after the API prefix.
int World::requestsTo(const QByteArray &path) const
{
    int n = 0;
    for (const auto &request : deployment->requests())
        n += request.path == QByteArray(TovraLoopbackDeployment::kApiPath) + path ? 1 : 0;
    return n;
}

// Any prefix counts, so "/api/send" and "/other/send" both match "/send".
int World::requestsEndingWith(const QByteArray &path) const
{
    int n = 0;
    for (const auto &request : deployment->requests())
        n += request.path.endsWith(path) ? 1 : 0;
    return n;
}

} // namespace tovratest
