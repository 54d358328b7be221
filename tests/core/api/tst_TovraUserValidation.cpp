// The user validation contexts through the task service, against a loopback server that answers
// with the test server's validation or with sealed replies made for each case.

#include "ApiTestSupport.h"
#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraAPICodeStrings.h"
#include "core/api/TovraStatusStrings.h"
#include "core/api/TovraUserValidation.h"
#include "core/model/ModelTestSupport.h"
#include "core/model/TovraApp.h"
#include "core/model/TovraConvoMember.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraEndpoints.h"
#include "core/runtime/TovraRuntimeGlobals.h"
#include "support/EventLoopWait.h"
#include "support/LoopbackHttpServer.h"
#include "support/TovraTestHosts.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

using TovraCore::TovraUser;

namespace {

// Equals the "/117/src" base path that init() hands to setDefaultBaseUrls plus the script name.
// The two must change together, or requests reach the server on a path with no handler.
const QByteArray kPath = QByteArrayLiteral("/117/src/getUserInfo.php");

// Builds one entry of a reply's "results" array. With no user name the "user" object is left out
// altogether, which is how the rows make an update context fill in the user by position. With a
// name, the device list is empty, so such a user comes back without validated apps.
QJsonObject result(int code, const QString &user = QString())
{
    QJsonObject r { { QStringLiteral("code"), code } };
    if (!user.isEmpty())
        r.insert(QStringLiteral("user"),
            QJsonObject { { QStringLiteral("id"), user },
                { QStringLiteral("key"), QStringLiteral("AAECAw==") },
                { QStringLiteral("devices"), QJsonArray {} } });
    return r;
}

} // namespace

// Runs search and update contexts through a real task service against a local server. Alice's
// session is created once and shared by all tests, while the database, server, environment and
// service are rebuilt around each one. A test may therefore replace the server's handler freely,
// but whatever it changes in the session stays for the tests after it.
class tst_TovraUserValidation : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void updateAgainstTheServer();
    void expectedKeysReachTheEncoder_data();
    void expectedKeysReachTheEncoder();
    void unknownUserKeepsItsPosition();
    void listedDevicesReplaceTheValidatedOnes();
    void searchAgainstTheServer();
    void cannedAnswers_data();
    void cannedAnswers();
    void followUpTypeIsTakenBeforeTheSignal_data();
    void followUpTypeIsTakenBeforeTheSignal();
    void refusedBeginSendsNothing();
    void preconditionsFollowTheLastRun_data();
    void preconditionsFollowTheLastRun();

private:
    // Posts the context and waits for its one completion signal.
    template <typename Context> bool run(Context *context);
    // Answers every validation with reply(request) sealed for Alice, "vid" echoed.
    void answerWith(const std::function<QJsonObject(const QJsonObject &request)> &reply);
    TovraUser *user(const QString &name);
    int addRecipient(TovraUser *user);

    ModelTest::Fixture m_fixture;
    // Alice's second device and Bob's two, filled in initTestCase(). The device counts expected in
    // updateAgainstTheServer() follow from these three.
    tovratest::DeviceAccount m_a2, m_b1, m_b2;
    // Served by the loopback server and also pinned in the environment, so both sides must be
    // given this same object.
    TestCertificate m_certificate;
    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<EnvironmentMgr> m_env;
    std::unique_ptr<TovraTaskService> m_service;
};

void tst_TovraUserValidation::initTestCase()
{
    serverCredential = QByteArrayLiteral("dummyuser1:dummypass123"); // test value, not a real one
    m_certificate = makeTestCertificate();
    QVERIFY(m_fixture.setUp());
    auto &server = m_fixture.server();
    QVERIFY(server.addDevice(
        QStringLiteral("alice"), QStringLiteral("pw-a"), QStringLiteral("sid-a2"), &m_a2));
    // Bob's account has to exist before his second device can be added to it below.
    QVERIFY(server.createAccount(
        QStringLiteral("bob"), QStringLiteral("pw-b"), QStringLiteral("sid-b1"), &m_b1));
    QVERIFY(server.addDevice(
        QStringLiteral("bob"), QStringLiteral("pw-b"), QStringLiteral("sid-b2"), &m_b2));
    // Each device uploads keys for the server to hand out, then signs out again.
    for (const tovratest::DeviceAccount *d : { &m_a2, &m_b1, &m_b2 }) {
        int status = 0;
        TovraSessionCtx *session = server.signIn(*d, &status);
        QVERIFY(session);
        CFNumberRef count = cfNumberFromInt(20);
        CFNumberRef now = cfNumberFromLongLong(m_fixture.clockNow);
        TovraKeygenReceipt *receipt
            = activeSessionGenerateEcKeys(session, count, true, now, &status);
        // Released before the receipt is checked, because QVERIFY returns from the function on
        // failure and would skip the release.
        ModelTest::release({ count, now });
        QVERIFY(receipt);
        QVERIFY(server.acceptKeyUpload(d->appId, cfStringToQString(receipt->uploadText, false)));
        freeKeygenReceipt(receipt);
        logoutActiveSession(session);
    }
    // Comes after the loop, which signs other devices in and out, so that Alice's session is the
    // active one when the tests start.
    setActiveSessionContext(m_fixture.session());
    TovraTestHosts::shared().api.on_sessionAppId = [this] { return m_fixture.alice.appId; };
}

void tst_TovraUserValidation::cleanupTestCase()
{
    m_fixture.tearDown();
}

// Builds the chain from the far end: the server must be running before its address becomes the
// base URL, and the environment, with its pinned certificate, is there before the service logs in.
void tst_TovraUserValidation::init()
{
    // Installed again for each test, since the hosts object is shared and a test could have
    // replaced the hook. The lambda reads the app id when it is called, not now.
    TovraTestHosts::shared().api.on_sessionAppId = [this] { return m_fixture.alice.appId; };
    TovraTestHosts::shared().api.setOnline(true);
    QVERIFY(m_fixture.openDatabase());
    m_server = std::make_unique<LoopbackHttpServer>(m_certificate);
    QVERIFY(m_server->start());
    setDefaultBaseUrls(m_server->baseUrl() + QStringLiteral("/117/src"), QString());
    m_env = std::make_unique<EnvironmentMgr>();
    m_env->setPinnedCertificates({ m_certificate.certificate });
    m_service = std::make_unique<TovraTaskService>();
    m_service->login();
    // Spins the event loop until the login is through, so no test posts a request to a service
    // that is still logging in.
    QTRY_COMPARE(m_service->serviceState(), ServiceLoggedIn);
    // The default answer, used by tests that do not install their own. Part 0 is the sealed
    // request and part 1 the app id, so the two are swapped to suit handleValidation(app id,
    // sealed text).
    m_server->setHandler(kPath, [this](const LoopbackHttpServer::Request &request) {
        return LoopbackHttpServer::Reply { 200,
            m_fixture.server().handleValidation(QString::fromLocal8Bit(request.parts.value(1).body),
                QString::fromLocal8Bit(request.parts.value(0).body)) };
    });
}

// Takes things down in the reverse order of init(): the service goes first, while the environment
// and server it talks to still exist.
void tst_TovraUserValidation::cleanup()
{
    m_service.reset();
    // Calls the manager's own reset() on the object; the next line is the smart pointer's reset()
    // and destroys it.
    m_env->reset();
    m_env.reset();
    m_server.reset();
    m_fixture.closeDatabase();
    // Objects released with deleteLater() are deleted here, because ordinary event processing need
    // not deliver deferred deletes and they would otherwise live on into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// True means that the signal came exactly once, not that the validation succeeded; callers check
// succeeded() or the status themselves. The signal is looked up on the concrete class, so callers
// pass a pointer of that type and not the base pointer.
template <typename Context> bool tst_TovraUserValidation::run(Context *context)
{
    // Connected before posting, so that even a very fast completion is counted.
    QSignalSpy spy(context, &Context::signalRequestCompleted);
    m_service->postRequest(context, false, 0);
    if (!tovratest::waitUntil([&spy] { return !spy.isEmpty(); }, 15000))
        return false;
    // Gives a wrong second completion the chance to arrive: work still on the worker is finished
    // first, then events queued for this thread are delivered, and only then is the count read.
    flushWorker(*m_service);
    QCoreApplication::processEvents();
    return spy.size() == 1;
}

void tst_TovraUserValidation::answerWith(
    const std::function<QJsonObject(const QJsonObject &request)> &reply)
{
    // The handler keeps its own copy of reply, but anything reply captured by reference must
    // outlive the last request of the test. cleanup() destroys the server before another test can
    // send one.
    m_server->setHandler(kPath, [this, reply](const LoopbackHttpServer::Request &request) {
        QJsonObject opened;
        const QString appId = QString::fromLocal8Bit(request.parts.value(1).body);
        // A request that cannot be opened gets an empty body, and reply is not called.
        if (!m_fixture.server().openRequest(
                appId, QString::fromLocal8Bit(request.parts.value(0).body), &opened))
            return LoopbackHttpServer::Reply { 200, QByteArray() };
        QJsonObject answer = reply(opened);
        // Inserted after reply() has run, so it overrides a "vid" the case may have set and the
        // cases need not supply one.
        answer.insert(QStringLiteral("vid"), opened.value(QStringLiteral("vid")));
        return LoopbackHttpServer::Reply { 200, m_fixture.server().sealReply(appId, answer) };
    });
}

// The status is dropped, so a failure shows only in the returned pointer. Tests compare that
// pointer with a result's user to prove that the listed object itself was updated, and they never
// delete it.
TovraUser *tst_TovraUserValidation::user(const QString &name)
{
    int status = 0;
    return TovraUser::createUserWithUsername(name, &status);
}

// Starts a fresh encode in Alice's session and offers it the user with the apps validated so far.
// The return value is the library's own: 1 where the tests expect acceptance, -33 where the
// expected key differs from the server's. This makes the effect of a validation on the session
// visible from outside.
int tst_TovraUserValidation::addRecipient(TovraUser *user)
{
    int status = 0;
    CFStringRef type = qStringToCFString(QStringLiteral("1000"));
    CFStringRef vg = qStringToCFString(QStringLiteral("G0123"));
    CFStringRef handle = activeSessionBeginEncode(m_fixture.session(), type, vg, &status);
    TovraUserStorage *record = TovraUser::exportUserStorageWithApps(user, user->validatedApps);
    const int added = activeSessionEncodeAddRecipient(m_fixture.session(), record, handle);
    // The exported record belongs to this function and is freed once the result has been taken.
    TovraUserStorageFree(&record);
    ModelTest::release({ type, vg, handle });
    return added;
}

// Follows one update from the constructor arguments to the user objects, the encoder and the bytes
// sent. Alice is validated together with Bob because her own entry follows a special rule: the
// asking device is left out.
void tst_TovraUserValidation::updateAgainstTheServer()
{
    TovraUser *bob = user(QStringLiteral("bob"));
    TovraUser *self = TovraUser::getSelfUser();
    QVERIFY(bob && self);
    TovraUserValidateUpdate context({ bob, self }, true, false, true, 42);
    QVERIFY(context.preconnect);
    QVERIFY(run(&context));
    QVERIFY2(context.succeeded(), qPrintable(context.errorText));
    QCOMPARE(context.requestType, RequestUserValidationUpdate);
    QCOMPARE(context.requestId, 42);
    // The handle is the context's own address written in decimal, so it is distinct among contexts
    // alive at the same time.
    QCOMPARE(context.validationHandle, QString::number(reinterpret_cast<quintptr>(&context)));
    QCOMPARE(context.results.size(), 2);
    QCOMPARE(context.results.at(0)->user, bob); // the listed user, updated
    QCOMPARE(context.results.at(0)->code, 0);
    QCOMPARE(context.results.at(1)->user, self);
    QCOMPARE(bob->userSigningKey, m_fixture.server().userSigningKey(QStringLiteral("bob")));
    // Both of Bob's devices from initTestCase() are listed, and the loop checks that each carries
    // data for the encoder.
    QCOMPARE(bob->validatedApps.size(), 2);
    for (const TovraCore::TovraApp *app : qAsConst(bob->validatedApps))
        QVERIFY(!app->transientData1.isEmpty());
    // Alice's other device, never the asking one.
    QCOMPARE(self->validatedApps.size(), 1);
    QCOMPARE(self->validatedApps.at(0)->getAppID(), m_a2.appId);
    QCOMPARE(addRecipient(bob), 1);
    QCOMPARE(addRecipient(self), 1);

    // The request as it went over the wire.
    const LoopbackHttpServer::Request sent = m_server->requests().last();
    QCOMPARE(sent.method, QByteArrayLiteral("POST"));
    QCOMPARE(sent.path, kPath);
    QCOMPARE(sent.partNames(), (QList<QByteArray> { "json_secure", "json_id" }));
    QCOMPARE(QString::fromLocal8Bit(sent.parts.at(1).body), m_fixture.alice.appId);
    QJsonObject opened;
    QVERIFY(m_fixture.server().openRequest(
        m_fixture.alice.appId, QString::fromLocal8Bit(sent.parts.at(0).body), &opened));
    QCOMPARE(opened.value(QStringLiteral("op")).toString(), QStringLiteral("validateUsers"));
    // Names go out in the order of the user list, and self is sent by name like anyone else. The
    // flags are the three constructor booleans in their order: true, false, true.
    QCOMPARE(opened.value(QStringLiteral("users")).toArray(),
        (QJsonArray { QStringLiteral("bob"), QStringLiteral("alice") }));
    QCOMPARE(opened.value(QStringLiteral("flags")).toArray(), (QJsonArray { true, false, true }));
}

void tst_TovraUserValidation::expectedKeysReachTheEncoder_data()
{
    QTest::addColumn<QStringList>("keys"); // per expected member: "right", "wrong" or "empty"
    QTest::addColumn<int>("added");
    QTest::newRow("no expected keys") << QStringList {} << 1;
    QTest::newRow("the key the server has") << QStringList { QStringLiteral("right") } << 1;
    QTest::newRow("another key") << QStringList { QStringLiteral("wrong") } << -33;
    // One member the library refuses: no members are passed at all.
    QTest::newRow("another key beside a member without key")
        << QStringList { QStringLiteral("wrong"), QStringLiteral("empty") } << 1;
}

// Checks that keys put in expectedKeys reach the session and not just the context. A wrong key
// does not fail the validation: the context succeeds with one result in every row, and the refusal
// shows only when Bob is added as a recipient.
void tst_TovraUserValidation::expectedKeysReachTheEncoder()
{
    QFETCH(QStringList, keys);
    QFETCH(int, added);
    TovraUser *bob = user(QStringLiteral("bob"));
    QVERIFY(bob);
    // The context stores raw pointers to these members. Declaring the vector before the context
    // keeps them alive until the context is gone.
    std::vector<std::unique_ptr<TovraCore::TovraConvoMember>> members;
    for (const QString &k : keys) {
        // Stays empty for "empty", which neither branch below matches.
        QByteArray key;
        if (k == QLatin1String("right"))
            key = m_fixture.server().userSigningKey(QStringLiteral("bob"));
        else if (k == QLatin1String("wrong"))
            key = m_fixture.server().userSigningKey(QStringLiteral("alice"));
        members.push_back(
            std::make_unique<TovraCore::TovraConvoMember>(-1, QStringLiteral("bob"), key));
    }
    TovraUserValidateUpdate context({ bob }, false, false, true, 0);
    for (const auto &m : members)
        context.expectedKeys.append(m.get());
    QVERIFY(run(&context));
    QVERIFY2(context.succeeded(), qPrintable(context.errorText));
    QCOMPARE(context.results.size(), 1);
    QCOMPARE(addRecipient(bob), added);

    // Expecting the right key again clears the refusal for the next row.
    TovraCore::TovraConvoMember right(
        -1, QStringLiteral("bob"), m_fixture.server().userSigningKey(QStringLiteral("bob")));
    TovraUserValidateUpdate again({ bob }, false, false, true, 0);
    again.expectedKeys.append(&right);
    QVERIFY(run(&again));
    QCOMPARE(addRecipient(bob), 1);
}

// An unknown user fails on its own and not for the whole batch. The context succeeds, "nobody"
// keeps index 0 with code 2, and Bob still gets index 1 with code 0.
void tst_TovraUserValidation::unknownUserKeepsItsPosition()
{
    TovraUser *nobody = user(QStringLiteral("nobody"));
    TovraUser *bob = user(QStringLiteral("bob"));
    TovraUserValidateUpdate context({ nobody, bob }, true, true, true, 0);
    QVERIFY(run(&context));
    QVERIFY(context.succeeded());
    QCOMPARE(context.results.size(), 2);
    QCOMPARE(context.results.at(0)->user, nobody);
    QCOMPARE(context.results.at(0)->code, 2);
    QCOMPARE(context.results.at(1)->user, bob);
    QCOMPARE(context.results.at(1)->code, 0);
}

// A validation replaces the user's apps instead of adding to them, and a device listed twice is
// kept once. The first reply lists dev-1, dev-2, dev-1 and leaves dev-1, dev-2; the second lists
// dev-3 and leaves only dev-3.
void tst_TovraUserValidation::listedDevicesReplaceTheValidatedOnes()
{
    QList<QStringList> listings;
    // Captured by reference because the listings are filled in further down, before the first run.
    // Each request takes one listing, so there must be as many listings as runs: takeFirst() must
    // not be called on an empty list.
    answerWith([this, &listings](const QJsonObject &) {
        QJsonArray devices;
        for (const QString &app : listings.takeFirst())
            devices.append(QJsonObject { { QStringLiteral("app"), app } });
        return QJsonObject { { QStringLiteral("api"), 0 },
            { QStringLiteral("results"),
                QJsonArray { QJsonObject { { QStringLiteral("code"), 0 },
                    { QStringLiteral("user"),
                        QJsonObject { { QStringLiteral("id"), QStringLiteral("bob") },
                            { QStringLiteral("key"),
                                QString::fromLatin1(m_fixture.server()
                                                        .userSigningKey(QStringLiteral("bob"))
                                                        .toBase64()) },
                            { QStringLiteral("devices"), devices } } } } } } };
    });
    TovraUser *bob = user(QStringLiteral("bob"));
    // Reads Bob's apps at the time of the call, so the same lambda serves after both runs.
    auto appIds = [bob] {
        QStringList ids;
        for (const TovraCore::TovraApp *app : qAsConst(bob->validatedApps))
            ids.append(app->getAppID());
        return ids;
    };
    listings = { { QStringLiteral("dev-1"), QStringLiteral("dev-2"), QStringLiteral("dev-1") },
        { QStringLiteral("dev-3") } };
    TovraUserValidateUpdate first({ bob }, true, true, true, 0);
    QVERIFY(run(&first));
    QVERIFY(first.succeeded());
    QCOMPARE(first.results.at(0)->user, bob);
    QCOMPARE(appIds(), (QStringList { QStringLiteral("dev-1"), QStringLiteral("dev-2") }));
    TovraUserValidateUpdate second({ bob }, true, true, true, 0);
    QVERIFY(run(&second));
    QCOMPARE(appIds(), QStringList { QStringLiteral("dev-3") });
}

// A search starts without users and takes the one it finds from the reply. An unknown name is
// still a success, but with no results at all, unlike an update, where an unknown user has an
// entry with its own code.
void tst_TovraUserValidation::searchAgainstTheServer()
{
    TovraUserValidateSearch found(0, QStringLiteral("bob"), 0);
    QCOMPARE(found.requestType, RequestUserValidationSearch);
    QVERIFY(run(&found));
    QVERIFY(found.succeeded());
    QCOMPARE(found.results.size(), 1);
    QVERIFY(found.results.at(0)->user);
    QCOMPARE(found.results.at(0)->user->getUserName(), QStringLiteral("bob"));
    // The user list holds the very object that the result points to, not a second one for the same
    // name.
    QCOMPARE(found.users, (QList<TovraUser *> { found.results.at(0)->user }));
    QJsonObject opened;
    QVERIFY(m_fixture.server().openRequest(m_fixture.alice.appId,
        QString::fromLocal8Bit(m_server->requests().last().parts.at(0).body), &opened));
    QCOMPARE(opened.value(QStringLiteral("op")).toString(), QStringLiteral("searchUser"));
    QCOMPARE(opened.value(QStringLiteral("name")).toString(), QStringLiteral("bob"));

    TovraUserValidateSearch missing(0, QStringLiteral("dave"), 0);
    QVERIFY(run(&missing));
    QVERIFY(missing.succeeded());
    QVERIFY(missing.results.isEmpty());
    QVERIFY(missing.users.isEmpty());
}

void tst_TovraUserValidation::cannedAnswers_data()
{
    QTest::addColumn<bool>("search");
    QTest::addColumn<int>("api");
    QTest::addColumn<QJsonArray>("answer");
    QTest::addColumn<bool>("success");
    // Per remaining result: "<user name or ->:<code>".
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("usersAfter"); // names of the context's users afterwards
    // An update never changes its own user list, so each update row expects all three names
    // afterwards, whatever the answer was.
    const QStringList three
        = { QStringLiteral("bob"), QStringLiteral("alice"), QStringLiteral("nobody") };
    // Two in a row matter: a loop that removes an entry and then steps on would skip the second
    // one. The remaining result has no user in the reply and sits at index 2, so it becomes
    // "nobody".
    QTest::newRow("update: two consecutive 27s are dropped")
        << false << 0
        << QJsonArray { result(27, QStringLiteral("bob")), result(27, QStringLiteral("alice")),
               result(0) }
        << true << QStringList { QStringLiteral("nobody:0") } << three;
    // The reply names no users, so the order of the steps shows. Filling first makes the entries
    // bob, alice, nobody, and dropping the 27 leaves alice:0 and nobody:5. Dropping first would
    // give bob:0 and alice:5.
    QTest::newRow("update: positions are filled before 27s are dropped")
        << false << 0 << QJsonArray { result(27), result(0), result(5) } << true
        << QStringList { QStringLiteral("alice:0"), QStringLiteral("nobody:5") } << three;
    // Filling stops at the end of the results; the third user simply has no entry.
    QTest::newRow("update: fewer results than users")
        << false << 0 << QJsonArray { result(0), result(0, QStringLiteral("alice")) } << true
        << QStringList { QStringLiteral("bob:0"), QStringLiteral("alice:0") } << three;
    // With a non-zero api code neither step takes place: the first entry keeps its null user, and
    // the 27 stays in the list.
    QTest::newRow("update: refused, null users stay null")
        << false << 5 << QJsonArray { result(0), result(27, QStringLiteral("alice")) } << false
        << QStringList { QStringLiteral("-:0"), QStringLiteral("alice:27") } << three;
    QTest::newRow("update: empty answer")
        << false << 0 << QJsonArray {} << true << QStringList {} << three;
    QTest::newRow("search: one result adds its user")
        << true << 0 << QJsonArray { result(0, QStringLiteral("bob")) } << true
        << QStringList { QStringLiteral("bob:0") } << QStringList { QStringLiteral("bob") };
    QTest::newRow("search: two results leave the users alone")
        << true << 0
        << QJsonArray { result(0, QStringLiteral("bob")), result(0, QStringLiteral("bob")) } << true
        << QStringList { QStringLiteral("bob:0"), QStringLiteral("bob:0") } << QStringList {};
    // The single-result rule counts what is left after the drop: two results came in, one remains,
    // so its user is added.
    QTest::newRow("search: one left after a 27")
        << true << 0
        << QJsonArray { result(27, QStringLiteral("bob")), result(0, QStringLiteral("bob")) }
        << true << QStringList { QStringLiteral("bob:0") } << QStringList { QStringLiteral("bob") };
    QTest::newRow("search: a result without user adds nobody")
        << true << 0 << QJsonArray { result(24) } << true << QStringList { QStringLiteral("-:24") }
        << QStringList {};
    // The result itself is kept on a refusal, but its user is not added to the list.
    QTest::newRow("search: refused")
        << true << 2 << QJsonArray { result(0, QStringLiteral("bob")) } << false
        << QStringList { QStringLiteral("bob:0") } << QStringList {};
}

// Runs each row through a search or an update and compares the results as "name:code" text, so one
// comparison covers order, users and codes together.
void tst_TovraUserValidation::cannedAnswers()
{
    QFETCH(bool, search);
    QFETCH(int, api);
    QFETCH(QJsonArray, answer);
    QFETCH(bool, success);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, usersAfter);
    answerWith([api, answer](const QJsonObject &) {
        return QJsonObject { { QStringLiteral("api"), api },
            { QStringLiteral("results"), answer } };
    });
    std::unique_ptr<TovraUserValidationBase> context;
    bool ran = false;
    if (search) {
        auto *s = new TovraUserValidateSearch(0, QStringLiteral("bob"), 0);
        // Owned from here on, so the context is freed even when a check below returns early. The
        // concrete pointer is still needed for run().
        context.reset(s);
        ran = run(s);
    } else {
        auto *u = new TovraUserValidateUpdate(
            { user(QStringLiteral("bob")), user(QStringLiteral("alice")),
                user(QStringLiteral("nobody")) },
            true, true, true, 0);
        context.reset(u);
        ran = run(u);
    }
    QVERIFY(ran);
    QCOMPARE(context->succeeded(), success);
    QCOMPARE(context->apiStatus, api);
    // A refusal carries the text of its api code, while a success must leave the error text empty.
    QCOMPARE(context->errorText, success ? QString() : TovraAPICodeStrings::codeText(api));
    QStringList got;
    for (const TovraUserValidationResult *r : qAsConst(context->results))
        got.append((r->user ? r->user->getUserName() : QStringLiteral("-")) + QLatin1Char(':')
            + QString::number(r->code));
    QCOMPARE(got, expected);
    QStringList users;
    for (TovraUser *u : qAsConst(context->users))
        users.append(u->getUserName());
    QCOMPARE(users, usersAfter);
}

void tst_TovraUserValidation::followUpTypeIsTakenBeforeTheSignal_data()
{
    QTest::addColumn<bool>("search");
    QTest::addColumn<int>("api");
    QTest::newRow("update, success") << false << 0;
    QTest::newRow("update, refused") << false << 9;
    QTest::newRow("search, refused") << true << 9;
}

// When a context completes, the first entry of followUpTypes becomes its requestType before the
// signal goes out, so a receiver already sees the next step. With message send and key update
// listed, the receiver sees message send and key update remains. The rows show that this holds for
// a refused answer too.
void tst_TovraUserValidation::followUpTypeIsTakenBeforeTheSignal()
{
    QFETCH(bool, search);
    QFETCH(int, api);
    answerWith([api](const QJsonObject &) {
        return QJsonObject { { QStringLiteral("api"), api },
            { QStringLiteral("results"), QJsonArray { result(0) } } };
    });
    TovraRequestType seen = RequestNone;
    auto record = [&seen](TovraUserValidationBase *c) { seen = c->requestType; };
    std::unique_ptr<TovraUserValidationBase> context;
    if (search) {
        auto *s = new TovraUserValidateSearch(0, QStringLiteral("bob"), 0);
        // A direct connection runs record during the emission itself, in the emitting thread. A
        // queued one would read requestType later and could not show what it was when the signal
        // was sent.
        connect(s, &TovraUserValidateSearch::signalRequestCompleted, this, record,
            Qt::DirectConnection);
        context.reset(s);
    } else {
        auto *u = new TovraUserValidateUpdate({ user(QStringLiteral("bob")) }, 0, 0, 1, 0);
        connect(u, &TovraUserValidateUpdate::signalRequestCompleted, this, record,
            Qt::DirectConnection);
        context.reset(u);
    }
    context->followUpTypes = { RequestMessageSend, RequestUserKeyUpdate };
    // Waits for requestFinished instead of using run(), as the completion signal is already
    // watched by record.
    QSignalSpy finished(context.get(), &TovraRequestContext::requestFinished);
    m_service->postRequest(context.get(), false, 0);
    QTRY_COMPARE(finished.size(), 1);
    flushWorker(*m_service);
    QCOMPARE(seen, RequestMessageSend);
    QCOMPARE(context->followUpTypes, QList<TovraRequestType> { RequestUserKeyUpdate });
    QCOMPARE(context->succeeded(), api == 0);
    // The reply's only result names no user, so finding Bob here shows that an update fills
    // positions even when follow-ups are set.
    if (!search && api == 0)
        QCOMPARE(context->results.at(0)->user->getUserName(), QStringLiteral("bob"));
}

// A context that cannot build its request still completes with exactly one signal, so callers need
// no separate path for it. It reports -2 with a fixed text, and the request count shows that
// nothing was sent.
void tst_TovraUserValidation::refusedBeginSendsNothing()
{
    // Kept for comparison, so the check does not depend on how many requests came earlier.
    const int before = m_server->requests().size();
    TovraUserValidateSearch noName(0, QString(), 0);
    QVERIFY(run(&noName));
    QCOMPARE(noName.status, -2);
    QCOMPARE(noName.errorText, QStringLiteral("Failure to create http request."));
    QVERIFY(noName.results.isEmpty());

    TovraUserValidateUpdate noUsers({}, true, true, true, 0);
    QVERIFY(run(&noUsers));
    QCOMPARE(noUsers.status, -2);
    QCOMPARE(noUsers.errorText, QStringLiteral("Failure to create http request."));
    QCOMPARE(m_server->requests().size(), before);

    // A reply that does not open: the library's status and its text.
    m_server->setReply(kPath, { 200, QByteArray(96, 'x') });
    TovraUserValidateUpdate garbled({ user(QStringLiteral("bob")) }, true, true, true, 0);
    QVERIFY(run(&garbled));
    QCOMPARE(garbled.status, -19);
    QCOMPARE(garbled.errorText, TovraStatusStrings::statusText(-19));
    QVERIFY(garbled.results.isEmpty());
}

// Only status 1 together with api code 0 passes. A failed library status decides the text even
// when an api code is set as well: -19 with -1 gives the text for -19.
void tst_TovraUserValidation::preconditionsFollowTheLastRun_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("api");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::newRow("success") << 1 << 0 << true << QString();
    QTest::newRow("server refused") << 1 << 11 << false << TovraAPICodeStrings::codeText(11);
    QTest::newRow("library failed") << -19 << 0 << false << TovraStatusStrings::statusText(-19);
    QTest::newRow("library failed with a code")
        << -19 << -1 << false << TovraStatusStrings::statusText(-19);
}

// Sets the two codes by hand and sends nothing, so just the decision in checkPreconditions() is
// tested, along with the error text it leaves behind.
void tst_TovraUserValidation::preconditionsFollowTheLastRun()
{
    QFETCH(int, status);
    QFETCH(int, api);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    TovraUserValidateSearch search(0, QStringLiteral("bob"), 0);
    // Has no users on purpose of the check below: the success row passes all the same, so an empty
    // list is not among the preconditions.
    TovraUserValidateUpdate update({}, false, false, true, 0);
    // The casts give both pointers one type, without which the braced list could not be deduced
    // for the loop.
    for (TovraUserValidationBase *c : { static_cast<TovraUserValidationBase *>(&search),
             static_cast<TovraUserValidationBase *>(&update) }) {
        c->status = status;
        c->apiStatus = api;
        QCOMPARE(c->checkPreconditions(), ok);
        QCOMPARE(c->errorText, text);
    }
}

// Provides a main() with a QCoreApplication, which supplies the event loop the waits rely on
// without needing a display.
QTEST_GUILESS_MAIN(tst_TovraUserValidation)
#include "tst_TovraUserValidation.moc"
