// Accounts made on the single sign-on road against the loopback deployment: the request bodies,
// the bare-code replies, the local account and key files, and signing in on the new account.

#include "core/api/ApiTestSupport.h"
#include "core/api/TovraAPICodeStrings.h"
#include "crypto/TovraCryptoContext.h"
#include "signin/TovraAccountDeviceContexts.h"
#include "signin/TovraAccountDevicePayloads.h"
#include "signin/TovraRegistrationContext.h"
#include "support/LoopbackHttpServer.h"
#include "support/world/ProgramLoginContext.h"
#include "support/world/World.h"

#include <QtTest>

// The world with its deployment and Alice is set up once for the class, while files, environment
// and service are renewed around the tests. Tests that talk to the server begin with
// startService() or the fixture's open(); the others work on the contexts directly.
class tst_TovraAccountDeviceContexts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void resultCodes_data();
    void resultCodes();
    void requestBodies();
    void keySetSources();
    void createdAccountSignsIn();
    void replies_data();
    void replies();
    // QtTest finds rows by the test's name with "_data" added, so this forwarder gives the push
    // test the same bodies and expected codes as the account test.
    void pushReplies_data() { replies_data(); }
    void pushReplies();
    void emptyPushNeverReachesServer();

private:
    // The task service logged in against the deployment, without a session.
    bool startService();
    // A server answering body to the account and push requests, made the base address.
    std::unique_ptr<LoopbackHttpServer> answering(const QByteArray &body);
    // A registration of a new user with fresh keys; null on failure.
    std::unique_ptr<TovraRegistrationContext> newUser(const QString &name, bool newDeviceKeys);
    bool freshDatabaseFolder();
    void useRegistrationKey();

    tovratest::World m_fixture;
};

void tst_TovraAccountDeviceContexts::initTestCase()
{
    QVERIFY(m_fixture.setUpSignedIn({}));
    // Checked once here because useRegistrationKey() hands this key on without looking at it.
    QVERIFY(!m_fixture.deployment->signIns().registrationPublicKeyPem().isEmpty());
}

// Runs before each data row as well as each plain test, so no row sees the account files of the
// one before.
void tst_TovraAccountDeviceContexts::init()
{
    QVERIFY(freshDatabaseFolder());
}

void tst_TovraAccountDeviceContexts::cleanup()
{
    // resultCodes() and keySetSources() start no service of their own, so there may be nothing to
    // close.
    if (m_fixture.environment)
        m_fixture.close();
}

// The order counts: the base addresses are set before the environment and service are made, and
// the server keys after the environment. The login finishes later, so the state is polled for up
// to 15 seconds; false means it was not reached in time.
bool tst_TovraAccountDeviceContexts::startService()
{
    TovraTestHosts::shared().api.setOnline(true);
    setDefaultBaseUrls(
        m_fixture.deployment->apiBaseUrl(), m_fixture.deployment->directoryBaseUrl());
    m_fixture.environment = std::make_unique<EnvironmentMgr>();
    m_fixture.environment->setPinnedCertificates({ m_fixture.certificate.certificate });
    m_fixture.service = std::make_unique<TovraTaskService>();
    m_fixture.service->login();
    useRegistrationKey();
    return QTest::qWaitFor(
        [this] { return m_fixture.service->serviceState() == ServiceLoggedIn; }, 15000);
}

// The caller must keep the returned server for as long as requests may come, since the base
// addresses point at it until they are set again. Null means it could not start, and the addresses
// are then left as they were.
std::unique_ptr<LoopbackHttpServer> tst_TovraAccountDeviceContexts::answering(
    const QByteArray &body)
{
    auto other = std::make_unique<LoopbackHttpServer>(m_fixture.certificate);
    if (!other->start())
        return nullptr;
    // The handler copies body because it runs long after this function has returned.
    for (const QByteArray path : { "/117/src/createAccount.php", "/117/src/pushNewDevice.php" })
        other->setHandler(path, [body](const LoopbackHttpServer::Request &) {
            // The HTTP status is 200 whatever the body says, so a test sees how the body alone is
            // judged.
            return LoopbackHttpServer::Reply { 200, body };
        });
    // The API address ends in the same "/117/src" that the handler paths begin with; the two must
    // be changed together.
    setDefaultBaseUrls(other->baseUrl() + QStringLiteral("/117/src"), other->baseUrl());
    return other;
}

// Removes the database and both key files, so a test that finds one afterwards knows it was made
// during that test. A file that is not there is no failure, which is why remove() goes unchecked.
bool tst_TovraAccountDeviceContexts::freshDatabaseFolder()
{
    for (const QString &name :
        { TovraSchema::databaseFileName, QStringLiteral("skc.tvr"), QStringLiteral("skd.tvr") })
        QFile::remove(runtimeDataFilePath(name));
    // Alice's device settings, for the tests that sign her in.
    QFile settings(runtimeDataFilePath(QStringLiteral("ds.tvr")));
    // WriteOnly truncates, so settings left by createdAccountSignsIn() are replaced. A short write
    // or an error (-1) differs from the expected size and fails init().
    return settings.open(QIODevice::WriteOnly)
        && settings.write(m_fixture.alice.deviceSettings) == m_fixture.alice.deviceSettings.size();
}

void tst_TovraAccountDeviceContexts::useRegistrationKey()
{
    // The environment in force decides the server keys: set them after it was made.
    const QByteArray pem = m_fixture.deployment->signIns().registrationPublicKeyPem();
    setServerKeys({ QString::fromLatin1(pem) });
}

// The transaction is issued by the deployment object itself, not by a request, so this works
// without a running service. With newDeviceKeys the registration gets a refresh key and a fallback
// key; without it, requestBodies() expects neither.
std::unique_ptr<TovraRegistrationContext> tst_TovraAccountDeviceContexts::newUser(
    const QString &name, bool newDeviceKeys)
{
    const qint64 transaction = m_fixture.deployment->provisioning().issueTransaction(name);
    auto registration
        = std::make_unique<TovraRegistrationContext>(name, QString::number(transaction));
    // The device info comes first, and || stops at the first failure, so keys are generated only
    // for a registration that has it.
    if (!registration->createDeviceInfo(TovraMachineIdentity::userSid(), QByteArray())
        || !registration->generateKeys(newDeviceKeys))
        return nullptr;
    return registration;
}

void tst_TovraAccountDeviceContexts::resultCodes_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("isCode");
    // Counts only where isCode is true; the 0 in the other rows is a filler.
    QTest::addColumn<int>("code");
    QTest::newRow("accepted") << QByteArray("0") << true << 0;
    QTest::newRow("refused") << QByteArray("13") << true << 13;
    // White space around the number is allowed: " 6\r\n" reads as 6.
    QTest::newRow("line end around it") << QByteArray(" 6\r\n") << true << 6;
    QTest::newRow("empty") << QByteArray() << false << 0;
    QTest::newRow("words") << QByteArray("OK") << false << 0;
    // The whole body has to be a number. Reading just the leading 0 would turn this text into the
    // code for acceptance.
    QTest::newRow("number then words") << QByteArray("0 accepted") << false << 0;
    QTest::newRow("hex") << QByteArray("0x0") << false << 0;
}

void tst_TovraAccountDeviceContexts::resultCodes()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, isCode);
    QFETCH(int, code);
    // A value no row uses. A refused parse must leave the output alone: if it wrote 0 instead, the
    // "empty" row would look like an acceptance to a caller that reads only the code.
    int parsed = -99;
    QCOMPARE(TovraAccountDeviceRequest::parseResultCode(reply, &parsed), isCode);
    QCOMPARE(parsed, isCode ? code : -99);
}

// Builds the JSON and looks at it without sending anything: first a new account with fresh device
// keys, then a device without them.
void tst_TovraAccountDeviceContexts::requestBodies()
{
    QVERIFY(startService());
    auto withFallback = newUser(QStringLiteral("body@acme-works.com"), true);
    QVERIFY(withFallback);
    TovraCreateAccountContext create;
    // Set before the next two lines, which build the user and the device from it. The test gives
    // up the pointer here and goes on reading the registration through the context.
    create.registration = withFallback.release();
    create.user = new TovraRegistrationUser(*create.registration);
    create.device = new TovraRegistrationDevice(*create.registration);
    QJsonObject json;
    QVERIFY(create.buildRequestJson(json));
    // QJsonObject::keys() returns sorted names, so the expected list is alphabetical and says
    // nothing about the order of insertion.
    QCOMPARE(json.keys(),
        (QStringList { "initialDevice", "transactionID", "user" })); // no empty challenge
    create.challenge = QStringLiteral("c-123");
    // Emptied so that the values read below come from the second build.
    json = {};
    QVERIFY(create.buildRequestJson(json));
    QCOMPARE(json.value(QStringLiteral("challenge")).toString(), QStringLiteral("c-123"));
    const QJsonObject device = json.value(QStringLiteral("initialDevice")).toObject();
    QCOMPARE(device.value(QStringLiteral("appID")).toString(), create.registration->appIdText());
    QCOMPARE(device.value(QStringLiteral("type")).toString(), QStringLiteral("Windows"));
    QCOMPARE(device.value(QStringLiteral("platform")).toInt(), 4);
    // Binary values travel as Base64 text; the decoded bytes are compared with the key in the
    // registration.
    QCOMPARE(
        QByteArray::fromBase64(device.value(QStringLiteral("refreshKey")).toString().toLatin1()),
        create.registration->newRefreshKey);
    const QJsonObject fallback = device.value(QStringLiteral("initialFallbackKey")).toObject();
    // Qt's JSON numbers are doubles; 100000 is held exactly, so comparing for equality works.
    QCOMPARE(fallback.value(QStringLiteral("eccid")).toDouble(), 100000.0);
    QVERIFY(!fallback.value(QStringLiteral("eccsig")).toString().isEmpty());
    // The device name is sealed for the account's own devices.
    const QString name = TovraMachineIdentity::defaultDeviceName();
    const QByteArray description = QByteArray::fromBase64(
        device.value(QStringLiteral("privateDescription")).toString().toLatin1());
    // Needed before the next check: an empty description would contain no name either and would
    // pass it.
    QVERIFY(!description.isEmpty());
    QVERIFY(!description.contains(name.toUtf8()));
    const QJsonObject user = json.value(QStringLiteral("user")).toObject();
    QCOMPARE(
        user.value(QStringLiteral("username")).toString(), QStringLiteral("body@acme-works.com"));
    QCOMPARE(user.value(QStringLiteral("tovraHash")).toString(), create.registration->userHash);
    QVERIFY(!user.value(QStringLiteral("recoveryData")).toString().isEmpty());

    // Without new device keys: an empty refresh key and no fallback key.
    auto bare = newUser(QStringLiteral("bare@acme-works.com"), false);
    QVERIFY(bare);
    QVERIFY(bare->newRefreshKey.isEmpty());
    QVERIFY(!bare->fallbackKey);
    TovraRegistrationDevice bareDevice(*bare);
    const QJsonObject bareJson = bareDevice.toJson();
    QCOMPARE(bareJson.value(QStringLiteral("refreshKey")).toString(), QString());
    QVERIFY(!bareJson.contains(QStringLiteral("initialFallbackKey")));

    TovraAddDeviceContext add;
    // Both pointers are borrowed here, one from a unique_ptr and one from a local object. The
    // context is declared after them and so is destroyed first.
    add.registration = bare.get();
    add.device = &bareDevice;
    json = {};
    QVERIFY(add.buildRequestJson(json));
    QCOMPARE(json.keys(), (QStringList { "device", "tovraHash", "transactionID" }));
    QCOMPARE(json.value(QStringLiteral("transactionID")).toString(), bare->transactionId);
}

// Shows which source generateKeys() takes an existing key set from. The signing public key tells
// the sources apart: it must equal Frank's or Grace's, depending on whose keys were used.
void tst_TovraAccountDeviceContexts::keySetSources()
{
    auto frank = newUser(QStringLiteral("frank@acme-works.com"), true);
    auto grace = newUser(QStringLiteral("grace@acme-works.com"), false);
    QVERIFY(frank && grace);
    tovra_crypto_engine engine;
    tovra_crypto_engine_default(&engine);
    TovraBufferPtr graceBytes(tovraBufferFrom(grace->keySet->serialisedRootKeys()));
    // Grace's root keys, serialised and parsed again, play the part of keys linked from another
    // device. The registrations below keep only a pointer to them, so this object must outlive
    // them.
    const TovraCryptoRootKeys graceRoots(tovra_root_keys_parse(&engine, graceBytes.get()));
    QVERIFY(graceRoots.isValid());
    // The sources are filled in before generateKeys(), which chooses among them. Its result is not
    // checked here because one case is meant to fail; callers ask hasKeys() instead.
    const auto restore = [](const QString &name, const QByteArray &recoveryData,
                             const QString &recoveryKey, const TovraCryptoRootKeys *link) {
        auto registration = std::make_unique<TovraRegistrationContext>(name, QStringLiteral("1"));
        registration->recoveryData = recoveryData;
        registration->recoveryKey = recoveryKey;
        registration->deviceLinkData = link;
        registration->createDeviceInfo(TovraMachineIdentity::userSid(), QByteArray());
        registration->generateKeys(false);
        return registration;
    };
    const QString frankKey = QString::fromLatin1(frank->recoveryKeyBytes());
    QVERIFY(!frankKey.isEmpty());

    // Recovery data with its key wins over keys linked from another device.
    auto recovered = restore(
        QStringLiteral("frank@acme-works.com"), frank->recoveryDataBytes(), frankKey, &graceRoots);
    QVERIFY(recovered->hasKeys());
    // Frank's key and not Grace's, although her root keys were offered too: this is what proves
    // the precedence.
    QCOMPARE(recovered->signingPublicKey(), frank->signingPublicKey());
    QVERIFY(recovered->appIdText() != frank->appIdText()); // a device of its own

    // With no recovery data, the linked root keys are the source.
    auto linked
        = restore(QStringLiteral("grace@acme-works.com"), QByteArray(), QString(), &graceRoots);
    QVERIFY(linked->hasKeys());
    QCOMPARE(linked->signingPublicKey(), grace->signingPublicKey());

    // A recovery key of another account opens nothing: no key set, no values to send.
    auto refused = restore(QStringLiteral("frank@acme-works.com"), frank->recoveryDataBytes(),
        QString::fromLatin1(grace->recoveryKeyBytes()), nullptr);
    // No linked keys were given either, so there is nothing to fall back on. The public key and
    // the app ID must then be empty, so that a caller has no half-made values to send.
    QVERIFY(!refused->hasKeys());
    QVERIFY(refused->signingPublicKey().isEmpty());
    QVERIFY(refused->appIdText().isEmpty());
}

// Follows one account all the way: created on the server, written to local files, opened again
// from them and signed in.
void tst_TovraAccountDeviceContexts::createdAccountSignsIn()
{
    QVERIFY(startService());
    // Mixed case on purpose: the name is kept in lower case, and the lookups on the server and in
    // the session below use that form.
    auto registration = newUser(QStringLiteral("Dana@Acme-Works.com"), true);
    QVERIFY(registration);
    QCOMPARE(registration->userName, QStringLiteral("dana@acme-works.com"));
    auto *create = new TovraCreateAccountContext;
    // Owns the context to the end of the test, because its registration is still read after the
    // run for the key, the device settings and the app ID.
    std::unique_ptr<TovraCreateAccountContext> owner(create);
    create->registration = registration.release();
    create->user = new TovraRegistrationUser(*create->registration);
    create->device = new TovraRegistrationDevice(*create->registration);
    QVERIFY(m_fixture.run(create));
    QVERIFY2(create->succeeded(), qPrintable(create->errorString()));
    // The server must hold the same signing key as the registration, sent as Base64.
    QVERIFY(m_fixture.deployment->provisioning()
                .userPayload(QStringLiteral("dana@acme-works.com"))
                .value(QStringLiteral("pubSigningKey"))
                .toString()
        == QString::fromLatin1(create->registration->signingPublicKey().toBase64()));

    // The key files are the owner's alone.
    for (const QString &name : { QStringLiteral("skc.tvr"), QStringLiteral("skd.tvr") }) {
        // Reading by the owner is required and access by group or others is ruled out; the owner's
        // other rights are not looked at.
        const QFileDevice::Permissions permissions = QFile::permissions(runtimeDataFilePath(name));
        QVERIFY2(permissions & QFileDevice::ReadOwner, qPrintable(name));
        QVERIFY2(!(permissions
                     & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                         | QFileDevice::WriteOther)),
            qPrintable(name));
    }
    // The work flow keeps the device settings; then the account opens and signs in as any other.
    QFile settings(runtimeDataFilePath(QStringLiteral("ds.tvr")));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(create->registration->deviceSettingsBytes());
    // Closed so that the buffered settings are in the file before the session below is made.
    settings.close();
    // Closed before initializeDB(), so that the rest of the test works on an account opened anew.
    TovraDBAdapter::closeDatabase();

    bool lockFailed = false;
    StoreTest::RecordingListener listener;
    QVERIFY(TovraDBAdapter::initializeDB(
        0, TovraCore::TovraSession::databaseKeyFromCache(), &lockFailed, &listener));
    auto *account = new TovraCore::TovraAccount(1);
    QVERIFY(!account->rootKeys.isEmpty());
    auto *session
        = new TovraCore::TovraSession(account, QString(), TovraMachineIdentity::userSid());
    QVERIFY(session->isActive());
    QCOMPARE(session->userName(), QStringLiteral("dana@acme-works.com"));
    // The session must come back as the device that registered, not as a new one.
    QCOMPARE(session->appId(), create->registration->appIdText());
    tovratest::ProgramLoginContext login(session);
    // Connected before the request is posted, or a quick finish on the worker could be missed.
    QSignalSpy finished(&login, &TovraRequestContext::requestFinished);
    m_fixture.service->postRequest(&login, false, 0);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 15000);
    // The worker is still inside the run's end when the spy hears of it: let it leave first.
    flushWorker(*m_fixture.service);
    QVERIFY2(login.succeeded(), qPrintable(login.errorString()));
}

void tst_TovraAccountDeviceContexts::replies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("apiStatus");
    // A numeric refusal is passed on unchanged as the API status, whereas a body that is no number
    // at all is reported as 9.
    QTest::newRow("refusal code") << QByteArray("13") << 13;
    // Neither of these is an acceptance: no local account may come of them.
    QTest::newRow("not a number") << QByteArray("<html>busy</html>") << 9;
    QTest::newRow("empty") << QByteArray() << 9;
}

void tst_TovraAccountDeviceContexts::replies()
{
    QFETCH(QByteArray, body);
    QFETCH(int, apiStatus);
    QVERIFY(startService());
    // Only after startService(), which has to log in against the deployment and sets the base
    // addresses itself. From here on, account and push requests get the fixed body.
    const auto other = answering(body);
    QVERIFY(other);
    auto registration = newUser(QStringLiteral("erin@acme-works.com"), true);
    QVERIFY(registration);
    TovraCreateAccountContext create;
    create.registration = registration.release();
    create.user = new TovraRegistrationUser(*create.registration);
    create.device = new TovraRegistrationDevice(*create.registration);
    // True although the account is refused: run() tells that the request went through its course,
    // and the outcome is in the context.
    QVERIFY(m_fixture.run(&create));
    QCOMPARE(create.status, 1);
    QCOMPARE(create.apiStatus, apiStatus);
    QCOMPARE(create.errorString(), TovraAPICodeStrings::codeText(apiStatus));
    QVERIFY(!create.succeeded());
    // init() removed both files, so either of them would mean that a refused request had still
    // stored something locally.
    QVERIFY(!QFile::exists(runtimeDataFilePath(TovraSchema::databaseFileName)));
    QVERIFY(!QFile::exists(runtimeDataFilePath(QStringLiteral("skc.tvr"))));
}

void tst_TovraAccountDeviceContexts::pushReplies()
{
    QFETCH(QByteArray, body);
    QFETCH(int, apiStatus);
    QVERIFY(m_fixture.open());
    const auto other = answering(body);
    QVERIFY(other);
    TovraPushNewDeviceContext push;
    // Must not be empty, or the push would fail before reaching the server, as
    // emptyPushNeverReachesServer() shows, and the reply would never be judged.
    push.devicePayload = QByteArray("payload");
    QVERIFY(m_fixture.run(&push));
    QCOMPARE(push.apiStatus, apiStatus);
    QVERIFY(!push.succeeded());
}

void tst_TovraAccountDeviceContexts::emptyPushNeverReachesServer()
{
    QVERIFY(m_fixture.open());
    // Counted after open(), so that the requests made while opening are not taken for the push.
    const int before = m_fixture.deployment->requests().size();
    TovraPushNewDeviceContext push;
    QVERIFY(m_fixture.run(&push));
    QVERIFY(!push.succeeded());
    QCOMPARE(push.errorString(), QStringLiteral("Failure to create http request."));
    // An unchanged count shows that the failure arose locally, before anything was sent.
    QCOMPARE(m_fixture.deployment->requests().size(), before);
}

// Runs on a QCoreApplication, so these tests need no display or platform plugin.
QTEST_GUILESS_MAIN(tst_TovraAccountDeviceContexts)
#include "tst_TovraAccountDeviceContexts.moc"
