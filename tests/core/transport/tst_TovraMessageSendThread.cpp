// The send worker against the loopback deployment: the recipient rules (per-user codes and the
// add-recipient results -31, -33, -34 in one-to-one, group and room conversations), the ends
// without a post, request ids, the refusals before validation and the network reset.

#include "TransportTestSupport.h"
#include "core/api/TovraComposeCtx.h"
#include "core/model/TovraApp.h"
#include "core/model/TovraMessage.h"
#include "core/model/TovraOutbox.h"
#include "support/EventLoopWait.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>
#include <QtTest>

using namespace TransportTest;
using TovraCore::TovraApp;
using TovraCore::TovraMessage;
using tovratest::DevicePublic;
using tovratest::World;

namespace {

// How the deployment answers one user of a validation.
enum Answer {
    Honest, // the user's signing key and devices
    ForeignChain, // devices whose chains lead to another user's key: -31
    NoDevice, // no device at all: -34
    OtherKey, // another signing key than the one the client expects: -33
    RefusedUser, // per-user code 2 and no record
};

QString b64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

QJsonObject userRecord(
    const QString &name, const QByteArray &key, const QVector<DevicePublic> &devices)
{
    QJsonArray listed;
    for (const DevicePublic &d : devices)
        listed.append(QJsonObject { { QStringLiteral("app"), d.appId },
            { QStringLiteral("chain"), b64(d.chain) }, { QStringLiteral("devid"), b64(d.deviceId) },
            { QStringLiteral("sig"), b64(d.nodeSignature) },
            { QStringLiteral("key"), b64(d.handedOutKey) } });
    return { { QStringLiteral("id"), name }, { QStringLiteral("key"), b64(key) },
        { QStringLiteral("devices"), listed } };
}

QList<int> errorCodesOf(TovraSendContext *context)
{
    QList<int> codes;
    TovraCore::TovraOutbox *outbox = context->compose ? context->compose->outbox() : nullptr;
    if (!outbox)
        return codes;
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery query(TovraDBAdapter::database());
    query.prepare(QStringLiteral("SELECT code FROM Tovra_Error WHERE msgRef = ? ORDER BY _id"));
    query.addBindValue(outbox->id);
    if (query.exec()) {
        while (query.next())
            codes << query.value(0).toInt();
    }
    return codes;
}

// How sends handed over for deletion ended, as each reported (on the worker's thread); shared so
// that it outlives a failed test whose sends report later.
struct EndRecord
{
    QMutex mutex;
    QList<int> ended;
    QList<int> states()
    {
        QMutexLocker locker(&mutex);
        return ended;
    }
};

// A text to the conversation, handed over to the worker for deletion; with home, the send lives
// on that thread (as one made there does).
QPointer<TovraSendContext> handOver(TovraMessageSendThread *worker, TovraConvo *convo,
    const std::shared_ptr<EndRecord> &ends, QThread *home = nullptr)
{
    auto *context = new TovraSendContext(1000, convo,
        TovraMessage::encodeTextBody(QStringLiteral("hello"), convo), QList<TovraUser *>());
    if (home)
        context->moveToThread(home);
    QObject::connect(
        context, &TovraSendContext::signalRequestCompleted, context,
        [ends](TovraSendContext *done) {
            QMutexLocker locker(&ends->mutex);
            ends->ended << done->sendState;
        },
        Qt::DirectConnection);
    context->autoDelete = true;
    QMetaObject::invokeMethod(
        worker, [worker, context] { worker->slotMessageSendRequest(context); });
    return context;
}

} // namespace

class tst_TovraMessageSendThread : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void recipientRules_data();
    void recipientRules();
    void recoveryRequestGoesOnPastAKeyMismatch();
    void postCarriesTheSessionFormParts();
    void keyChangeInOneToOneResetsVerification();
    void controlMessageWithoutRecipientsEndsWithoutPost();
    void textToGroupWithoutMembersIsDone();
    void sendHandedOverForDeletionGoesOnceEnded();
    void requestIdsAreConsecutiveAndRestartAfterLogout();
    void refusedBeforeValidation_data();
    void refusedBeforeValidation();
    void suspendedAccountIsReported();
    void networkResetDeletesSendsHandedOver_data();
    void networkResetDeletesSendsHandedOver();
    void validationEndedBySignOutLetsSendHandedOverGo();
    void sendHandedOverAnsweredAfterSignOutGoesWithTheWorker();
    void networkResetEndsEverySendOnce_data();
    void networkResetEndsEverySendOnce();
    void sendOutlivingItsWorkerEndsFailed_data();
    void sendOutlivingItsWorkerEndsFailed();
    void sendHandedOverOutlivingItsWorkerGoes_data();
    void sendHandedOverOutlivingItsWorkerGoes();
    void sendHandedOverOutlivingItsMakerGoes_data();
    void sendHandedOverOutlivingItsMakerGoes();

private:
    // A signed-in send worker on its own thread; answers on heldPath come 1.5 s late.
    TovraMessageSendThread *startWorkerHoldingAnswers(QThread &thread, const QByteArray &heldPath);
    // A send of type to the conversation, completion counted by a spy.
    TovraSendContext *send(int type, TovraConvo *convo);
    bool waitCompleted(TovraSendContext *context);
    void answerValidations();

    World m_world;
    TovraUser *m_bob = nullptr;
    TovraUser *m_carol = nullptr;
    QHash<QString, Answer> m_answers; // by user name; others are answered honestly
    QList<TovraSendContext *> m_sends;
    QHash<TovraSendContext *, QSignalSpy *> m_spies;
    // The deployment's own post endpoint, put back after a test that held its answers.
    TovraLoopbackDeployment::Endpoint m_postEndpoint;
};

void tst_TovraMessageSendThread::initTestCase()
{
    qRegisterMetaType<TovraSendContext *>();
    QVERIFY(m_world.setUpRuntime(QStringLiteral("tst_TovraMessageSendThread")));
    DeviceAccount account;
    QVERIFY(m_world.addDevice(QStringLiteral("bob"), QStringLiteral("sid-b1"), true, &account));
    QVERIFY(m_world.addDevice(QStringLiteral("carol"), QStringLiteral("sid-c1"), true, &account));
    answerValidations();
    m_postEndpoint = m_world.deployment->endpoint("/postMessage.php");
    QVERIFY(m_postEndpoint);
}

void tst_TovraMessageSendThread::cleanupTestCase()
{
    m_world.tearDown();
}

void tst_TovraMessageSendThread::init()
{
    m_answers.clear();
    // A fresh session each time: the core layer remembers key mismatches per session.
    QVERIFY(m_world.signInAgain(m_world.alice.appId));
    QVERIFY(m_world.openDatabase());
    m_bob = World::contact(QStringLiteral("bob"));
    m_carol = World::contact(QStringLiteral("carol"));
    QVERIFY(m_bob && m_carol);
    QVERIFY(m_world.login());
}

void tst_TovraMessageSendThread::cleanup()
{
    m_world.flushWorker();
    for (TovraSendContext *context : qAsConst(m_sends)) {
        delete m_spies.take(context);
        delete context;
    }
    m_sends.clear();
    m_world.environment->setRequireTransitiveTrust(false);
    TovraTestHosts::shared().api.setOnline(true);
    systemSleeping = false;
    m_world.logout();
    answerValidations();
    m_world.deployment->addEndpoint("/postMessage.php", m_postEndpoint);
    TovraDBAdapter::closeDatabase();
    m_world.useAlice();
}

void tst_TovraMessageSendThread::answerValidations()
{
    auto *deployment = m_world.deployment.get();
    deployment->addEndpoint(
        "/getUserInfo.php", [this, deployment](const TovraLoopbackDeployment::Request &request) {
            TovraLoopbackDeployment::SessionRequest session;
            if (!deployment->openSessionRequest(request, &session))
                return TovraLoopbackDeployment::refusal();
            auto &accounts = deployment->accounts();
            const QString self = deployment->device(session.appId)->userName;
            QJsonArray results;
            for (const QJsonValue &v : session.body.value(QStringLiteral("users")).toArray()) {
                const QString name = v.toString().toLower();
                const QVector<DevicePublic> devices = accounts.handOut(name, session.appId);
                if (name == self && devices.isEmpty()) {
                    results.append(
                        QJsonObject { { QStringLiteral("code"), 27 } }); // no other device
                    continue;
                }
                QJsonObject record = userRecord(name, accounts.userSigningKey(name), devices);
                switch (m_answers.value(name, Honest)) {
                case Honest:
                    break;
                case ForeignChain: // another member's devices under this user's key
                    record = userRecord(name, accounts.userSigningKey(name),
                        accounts.handOut(name == QLatin1String("carol") ? QStringLiteral("bob")
                                                                        : QStringLiteral("carol"),
                            session.appId));
                    break;
                case NoDevice:
                    record = userRecord(name, accounts.userSigningKey(name), {});
                    break;
                case OtherKey:
                    record = userRecord(
                        name, accounts.userSigningKey(QStringLiteral("carol")), devices);
                    break;
                case RefusedUser:
                    results.append(QJsonObject { { QStringLiteral("code"), 2 } });
                    continue;
                }
                results.append(QJsonObject {
                    { QStringLiteral("code"), 0 }, { QStringLiteral("user"), record } });
            }
            return deployment->sealed(session.appId,
                { { QStringLiteral("api"), 0 },
                    { QStringLiteral("vid"), session.body.value(QStringLiteral("vid")) },
                    { QStringLiteral("results"), results } });
        });
}

TovraSendContext *tst_TovraMessageSendThread::send(int type, TovraConvo *convo)
{
    const QByteArray body = type == 1000
        ? TovraMessage::encodeTextBody(QStringLiteral("hello"), convo)
        : QByteArrayLiteral("control");
    auto *context = new TovraSendContext(type, convo, body, QList<TovraUser *>());
    m_sends.append(context);
    m_spies.insert(context, new QSignalSpy(context, &TovraSendContext::signalRequestCompleted));
    return context;
}

bool tst_TovraMessageSendThread::waitCompleted(TovraSendContext *context)
{
    QSignalSpy *spy = m_spies.value(context);
    if (!tovratest::waitUntil([spy] { return spy->count() > 0; }, 15000))
        return false;
    m_world.flushWorker();
    QCoreApplication::processEvents();
    return spy->count() == 1;
}

void tst_TovraMessageSendThread::recipientRules_data()
{
    QTest::addColumn<int>("convoType");
    QTest::addColumn<int>("messageType");
    QTest::addColumn<int>("bob");
    QTest::addColumn<int>("carol"); // -1: not a member
    QTest::addColumn<int>("sendState");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("posts");
    QTest::addColumn<QList<int>>("errorCodes");

    const int none = -1;
    using L = QList<int>;
    // One-to-one: -31, -33 and -34 abort with their code; a per-user code leaves nobody to send to.
    QTest::newRow("1:1 honest") << 0 << 1000 << int(Honest) << none << 4 << 1 << 1 << L {};
    QTest::newRow("1:1 -31") << 0 << 1000 << int(ForeignChain) << none << 5 << -31 << 0
                             << L { -31 };
    QTest::newRow("1:1 -33") << 0 << 1000 << int(OtherKey) << none << 5 << -33 << 0 << L { -33 };
    QTest::newRow("1:1 -34") << 0 << 1000 << int(NoDevice) << none << 5 << -34 << 0 << L { -34 };
    QTest::newRow("1:1 user code")
        << 0 << 1000 << int(RefusedUser) << none << 5 << -1 << 0 << L { 2 };
    // A key verification is not aborted: it goes on to the next user (here none is left).
    QTest::newRow("1:1 3000 -31 goes on")
        << 0 << 3000 << int(ForeignChain) << none << 5 << -1 << 0 << L { -31 };
    // Groups and rooms: only -33 aborts (not for a recovery request); others skip the member.
    QTest::newRow("group -31 skipped")
        << 2 << 1000 << int(ForeignChain) << int(Honest) << 4 << 1 << 1 << L { -31 };
    QTest::newRow("group -34 skipped")
        << 2 << 1000 << int(NoDevice) << int(Honest) << 4 << 1 << 1 << L { -34 };
    QTest::newRow("group user code skipped")
        << 2 << 1000 << int(RefusedUser) << int(Honest) << 4 << 1 << 1 << L { 2 };
    QTest::newRow("room -33 aborts")
        << 1 << 1000 << int(OtherKey) << int(Honest) << 5 << -33 << 0 << L { -33 };
    QTest::newRow("room -31 skipped")
        << 1 << 1000 << int(ForeignChain) << int(Honest) << 4 << 1 << 1 << L { -31 };
    QTest::newRow("room all fail")
        << 1 << 1000 << int(NoDevice) << int(ForeignChain) << 5 << -1 << 0 << L { -34, -31 };
}

void tst_TovraMessageSendThread::recipientRules()
{
    QFETCH(int, convoType);
    QFETCH(int, messageType);
    QFETCH(int, bob);
    QFETCH(int, carol);
    QFETCH(int, sendState);
    QFETCH(int, status);
    QFETCH(int, posts);
    QFETCH(QList<int>, errorCodes);

    m_answers.insert(QStringLiteral("bob"), Answer(bob));
    if (carol >= 0)
        m_answers.insert(QStringLiteral("carol"), Answer(carol));
    QList<TovraUser *> members { m_bob };
    if (carol >= 0)
        members << m_carol;
    TovraConvo *convo = World::conversation(members, convoType);
    QVERIFY(convo);
    // The keys the client holds: the one-to-one partner's own, and every room member's.
    const QByteArray bobKey = m_world.deployment->accounts().userSigningKey(QStringLiteral("bob"));
    m_bob->userSigningKey = bobKey;
    m_bob->dirty = true;
    m_bob->save();
    if (convoType == TovraConvo::Room) {
        QVERIFY(convo->setUserSigningKey(m_bob, bobKey));
        QVERIFY(convo->setUserSigningKey(
            m_carol, m_world.deployment->accounts().userSigningKey(QStringLiteral("carol"))));
    }

    const int postsBefore = m_world.requestsTo("/postMessage.php");
    TovraSendContext *context = send(messageType, convo);
    m_world.queue(context);
    QVERIFY(waitCompleted(context));
    QCOMPARE(context->sendState, sendState);
    QCOMPARE(context->status, status);
    QCOMPARE(m_world.requestsTo("/postMessage.php") - postsBefore, posts);
    QCOMPARE(errorCodesOf(context), errorCodes);
    QCOMPARE(context->failureCount, errorCodes.size());
    if (TovraCore::TovraOutbox *outbox = context->compose->outbox())
        QCOMPARE(outbox->state, sendState == 4 ? 4 : 3);
}

void tst_TovraMessageSendThread::recoveryRequestGoesOnPastAKeyMismatch()
{
    // A text to the room meets Bob's changed key (-33) and is aborted; the mismatch stays with
    // Bob, so the recovery request that follows (sent without expected keys) meets it too, but
    // goes on to Carol.
    TovraConvo *convo = World::conversation({ m_bob, m_carol }, TovraConvo::Room);
    auto &accounts = m_world.deployment->accounts();
    QVERIFY(convo->setUserSigningKey(m_bob, accounts.userSigningKey(QStringLiteral("bob"))));
    QVERIFY(convo->setUserSigningKey(m_carol, accounts.userSigningKey(QStringLiteral("carol"))));
    m_answers.insert(QStringLiteral("bob"), OtherKey);
    TovraSendContext *text = send(1000, convo);
    m_world.queue(text);
    QVERIFY(waitCompleted(text));
    QCOMPARE(text->status, -33);

    const int posts = m_world.requestsTo("/postMessage.php");
    TovraSendContext *recovery = send(4006, convo);
    m_world.queue(recovery);
    QVERIFY(waitCompleted(recovery));
    QCOMPARE(recovery->sendState, 4);
    QCOMPARE(recovery->status, 1);
    QCOMPARE(recovery->failureCount, 1);
    QCOMPARE(recovery->compose->recipients(), QList<TovraUser *> { m_carol });
    QCOMPARE(m_world.requestsTo("/postMessage.php"), posts + 1);
}

void tst_TovraMessageSendThread::postCarriesTheSessionFormParts()
{
    TovraConvo *convo = World::conversation({ m_bob }, TovraConvo::OneToOne);
    const int before = m_world.deployment->requests().size();
    TovraSendContext *context = send(1000, convo);
    m_world.queue(context);
    QVERIFY(waitCompleted(context));
    QCOMPARE(context->sendState, 4);
    const auto requests = m_world.deployment->requests().mid(before);
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).path, QByteArrayLiteral("/117/src/getUserInfo.php"));
    QCOMPARE(requests.at(0).partNames(), (QList<QByteArray> { "json_secure", "json_id" }));
    QCOMPARE(requests.at(1).path, QByteArrayLiteral("/117/src/postMessage.php"));
    QCOMPARE(requests.at(1).method, QByteArrayLiteral("POST"));
    QCOMPARE(requests.at(1).partNames(), (QList<QByteArray> { "json_secure", "json_id", "blob" }));
    QCOMPARE(
        TovraLoopbackDeployment::part(requests.at(1), "json_id"), m_world.alice.appId.toUtf8());
    // The message waits for Bob's device; the record carries the server's id.
    QVERIFY(!context->compose->outbox()->msgID.isEmpty());
}

void tst_TovraMessageSendThread::keyChangeInOneToOneResetsVerification()
{
    TovraConvo *convo = World::conversation({ m_bob }, TovraConvo::OneToOne);
    m_bob->setVerified();
    convo->setKeyVerState(2);
    m_answers.insert(QStringLiteral("bob"), NoDevice);
    TovraSendContext *context = send(1000, convo);
    m_world.queue(context);
    QVERIFY(waitCompleted(context));
    QCOMPARE(context->status, -34);
    QCOMPARE(convo->guiVerificationState, 0);
    QCOMPARE(m_bob->Verified, TovraUser::kUnknown);
    for (TovraApp *app : qAsConst(m_bob->apps))
        QCOMPARE(app->verified, 0);
}

void tst_TovraMessageSendThread::controlMessageWithoutRecipientsEndsWithoutPost()
{
    // A room whose only member is the signed-in user: nobody to encrypt for.
    TovraConvo *convo = World::conversation({ TovraUser::getSelfUser() }, TovraConvo::Room);
    const int posts = m_world.requestsTo("/postMessage.php");
    TovraSendContext *context = send(4001, convo);
    m_world.queue(context);
    QVERIFY(waitCompleted(context));
    QCOMPARE(context->sendState, 4);
    QCOMPARE(context->status, 1);
    QCOMPARE(m_world.requestsTo("/postMessage.php"), posts);
}

void tst_TovraMessageSendThread::textToGroupWithoutMembersIsDone()
{
    TovraConvo *convo = World::conversation({}, TovraConvo::Group);
    const int posts = m_world.requestsTo("/postMessage.php");
    TovraSendContext *context = send(1000, convo);
    m_world.queue(context);
    QVERIFY(waitCompleted(context));
    QCOMPARE(context->sendState, 4);
    QCOMPARE(m_world.requestsTo("/postMessage.php"), posts);
}

void tst_TovraMessageSendThread::sendHandedOverForDeletionGoesOnceEnded()
{
    // Posted and not: the validation run in between must not lose the send's own deletion.
    struct Case
    {
        TovraConvo *convo;
        int type;
        int posts;
    };
    const QList<Case> cases {
        { World::conversation({ m_bob }, TovraConvo::OneToOne), 1000, 1 },
        { World::conversation({}, TovraConvo::Group), 1000, 0 },
    };
    for (const Case &c : cases) {
        const int posts = m_world.requestsTo("/postMessage.php");
        const QByteArray body = TovraMessage::encodeTextBody(QStringLiteral("hello"), c.convo);
        QPointer<TovraSendContext> context
            = new TovraSendContext(c.type, c.convo, body, QList<TovraUser *>());
        QSignalSpy completed(context.data(), &TovraSendContext::signalRequestCompleted);
        m_world.queue(context, true);
        QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(context.isNull(), 15000);
        QCOMPARE(m_world.requestsTo("/postMessage.php"), posts + c.posts);
    }
}

void tst_TovraMessageSendThread::requestIdsAreConsecutiveAndRestartAfterLogout()
{
    TovraConvo *convo = World::conversation({ m_bob }, TovraConvo::OneToOne);
    TovraSendContext *first = send(1000, convo);
    TovraSendContext *second = send(1000, convo);
    m_world.queue(first);
    m_world.queue(second);
    QVERIFY(waitCompleted(first));
    QVERIFY(waitCompleted(second));
    QCOMPARE(first->requestId, 1);
    QCOMPARE(second->requestId, 2);
    m_world.logout();
    QVERIFY(m_world.login());
    TovraSendContext *third = send(1000, convo);
    m_world.queue(third);
    QVERIFY(waitCompleted(third));
    QCOMPARE(third->requestId, 1);
    QCOMPARE(third->sendState, 4);
}

void tst_TovraMessageSendThread::refusedBeforeValidation_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("errorText");
    QTest::addColumn<bool>("networkDown");
    QTest::newRow("logged out") << "logged out"
                                << "Send failed, service not yet logged in." << false;
    QTest::newRow("offline") << "offline"
                             << "Could not complete request. No Network Connectivity." << true;
    QTest::newRow("host sleep") << "sleep"
                                << "Preemption of message send because of host sleep." << false;
}

void tst_TovraMessageSendThread::refusedBeforeValidation()
{
    QFETCH(QString, condition);
    QFETCH(QString, errorText);
    QFETCH(bool, networkDown);
    if (condition == QLatin1String("logged out"))
        m_world.logout();
    else if (condition == QLatin1String("offline"))
        TovraTestHosts::shared().api.setOnline(false);
    else
        systemSleeping = true;
    QSignalSpy network(m_world.worker, &TovraMessageSendThread::signalNetworkStatus);
    const int before = m_world.deployment->requests().size();
    TovraConvo *convo = World::conversation({ m_bob }, TovraConvo::OneToOne);
    TovraSendContext *context = send(1000, convo);
    m_world.queue(context);
    QVERIFY(waitCompleted(context));
    QCOMPARE(context->sendState, 5);
    QCOMPARE(context->status, -1);
    QCOMPARE(context->errorText, errorText);
    QCOMPARE(context->compose->outbox()->state, 3);
    QCOMPARE(m_world.deployment->requests().size(), before);
    QCOMPARE(network.count(), networkDown ? 1 : 0);
    if (networkDown)
        QCOMPARE(network.first().first().toBool(), false);
}

void tst_TovraMessageSendThread::suspendedAccountIsReported()
{
    auto *deployment = m_world.deployment.get();
    deployment->addEndpoint(
        "/getUserInfo.php", [deployment](const TovraLoopbackDeployment::Request &request) {
            TovraLoopbackDeployment::SessionRequest session;
            if (!deployment->openSessionRequest(request, &session))
                return TovraLoopbackDeployment::refusal();
            return deployment->sealed(session.appId,
                { { QStringLiteral("api"), 4 },
                    { QStringLiteral("vid"), session.body.value(QStringLiteral("vid")) },
                    { QStringLiteral("results"), QJsonArray() } });
        });
    QSignalSpy suspended(m_world.worker, &TovraMessageSendThread::signalSuspendedAccount);
    TovraConvo *convo = World::conversation({ m_bob }, TovraConvo::OneToOne);
    TovraSendContext *context = send(1000, convo);
    m_world.queue(context);
    QVERIFY(waitCompleted(context));
    QCOMPARE(context->sendState, 5);
    QCOMPARE(suspended.count(), 1);
    QCOMPARE(suspended.first().first().toBool(), false);
    QCOMPARE(errorCodesOf(context), QList<int> { 4 });
}

void tst_TovraMessageSendThread::networkResetDeletesSendsHandedOver_data()
{
    QTest::addColumn<QByteArray>("heldPath");
    QTest::newRow("during validation") << QByteArrayLiteral("/getUserInfo.php");
    QTest::newRow("during post") << QByteArrayLiteral("/postMessage.php");
}

void tst_TovraMessageSendThread::networkResetDeletesSendsHandedOver()
{
    QFETCH(QByteArray, heldPath);
    // Nobody but the worker may delete a send handed over for deletion: a reset that ends it
    // must also let it go, at once or (validation still running) once the late answer is in.
    // The held endpoint is taken over by the next test, which holds its own.
    auto *deployment = m_world.deployment.get();
    TovraLoopbackDeployment::Reply late;
    late.body = "9";
    late.delayMs = 1500;
    deployment->addEndpoint(
        heldPath, [late](const TovraLoopbackDeployment::Request &) { return late; });
    TovraConvo *convo = World::conversation({ m_bob }, TovraConvo::OneToOne);
    const int heldBefore = m_world.requestsTo(heldPath);
    auto ends = std::make_shared<EndRecord>();
    const QList<QPointer<TovraSendContext>> contexts {
        handOver(m_world.worker, convo, ends),
        handOver(m_world.worker, convo, ends),
    };
    QVERIFY(tovratest::waitUntil(
        [&] { return m_world.requestsTo(heldPath) >= heldBefore + 2; }, 15000));
    runOn(m_world.worker, [w = m_world.worker] { w->slotResetNetwork(); });
    QTRY_VERIFY_WITH_TIMEOUT(contexts.at(0).isNull() && contexts.at(1).isNull(), 15000);
    QCOMPARE(ends->states(), (QList<int> { 5, 5 }));
    QVERIFY(TovraSendContext::pendingSendRequests().isEmpty());
}

void tst_TovraMessageSendThread::validationEndedBySignOutLetsSendHandedOverGo()
{
    // The task service's sign-out ends the validation run unanswered: the send fails once, and
    // the worker, still waiting for that run, must hear of it and let the send go.
    auto *deployment = m_world.deployment.get();
    TovraLoopbackDeployment::Reply late;
    late.body = "9";
    late.delayMs = 1500;
    deployment->addEndpoint(
        "/getUserInfo.php", [late](const TovraLoopbackDeployment::Request &) { return late; });
    TovraTaskService *tasks = runtimeTaskService();
    QVERIFY(tasks);
    TovraConvo *convo = World::conversation({ m_bob }, TovraConvo::OneToOne);
    const int heldBefore = m_world.requestsTo("/getUserInfo.php");
    auto ends = std::make_shared<EndRecord>();
    QPointer<TovraSendContext> context = handOver(m_world.worker, convo, ends);
    QVERIFY(tovratest::waitUntil(
        [&] { return m_world.requestsTo("/getUserInfo.php") > heldBefore; }, 15000));
    QVERIFY(tasks->logout());
    QTRY_VERIFY_WITH_TIMEOUT(context.isNull(), 15000);
    QCOMPARE(ends->states(), QList<int> { 5 });
    QVERIFY(TovraSendContext::pendingSendRequests().isEmpty());
    QVERIFY(tasks->login());
    QTRY_COMPARE_WITH_TIMEOUT(tasks->serviceState(), ServiceLoggedIn, 15000);
}

void tst_TovraMessageSendThread::sendHandedOverAnsweredAfterSignOutGoesWithTheWorker()
{
    // A post answered after the worker signed out is not completed; when no sign-in follows,
    // the worker's end is the last chance to let a send handed over to it go.
    auto *deployment = m_world.deployment.get();
    TovraLoopbackDeployment::Reply late;
    late.body = "9";
    late.delayMs = 1500;
    deployment->addEndpoint(
        "/postMessage.php", [late](const TovraLoopbackDeployment::Request &) { return late; });
    QThread thread;
    auto *worker = new TovraMessageSendThread;
    worker->setEnvironment(m_world.environment.get());
    worker->moveToWorkerThread(&thread);
    thread.start();
    const auto stop = qScopeGuard([&thread] {
        thread.quit();
        thread.wait();
    });
    runOn(worker, [worker] { worker->slotLogin(); });
    QCOMPARE(worker->loginState(), TovraWorkerBase::LoggedIn);
    TovraConvo *convo = World::conversation({ m_bob }, TovraConvo::OneToOne);
    const int postsBefore = m_world.requestsTo("/postMessage.php");
    auto ends = std::make_shared<EndRecord>();
    QPointer<TovraSendContext> context = handOver(worker, convo, ends);
    QVERIFY(tovratest::waitUntil(
        [&] { return m_world.requestsTo("/postMessage.php") > postsBefore; }, 15000));
    runOn(worker, [worker] { worker->slotLogout(1); });
    // The late answer reaches the signed-out worker, which drops it without a completion.
    QVERIFY(tovratest::waitUntil(
        [&] {
            runOn(worker, [] {});
            return !context || !context->pendingReply;
        },
        15000));
    QVERIFY(context);
    QVERIFY(ends->states().isEmpty());
    thread.quit();
    QVERIFY(thread.wait(15000));
    QTRY_VERIFY_WITH_TIMEOUT(context.isNull(), 15000);
    QVERIFY(ends->states().isEmpty());
    QVERIFY(TovraSendContext::pendingSendRequests().isEmpty());
}

void tst_TovraMessageSendThread::networkResetEndsEverySendOnce_data()
{
    QTest::addColumn<QByteArray>("heldPath");
    QTest::newRow("during validation") << QByteArrayLiteral("/getUserInfo.php");
    QTest::newRow("during post") << QByteArrayLiteral("/postMessage.php");
}

void tst_TovraMessageSendThread::networkResetEndsEverySendOnce()
{
    QFETCH(QByteArray, heldPath);
    const bool duringValidation = heldPath == "/getUserInfo.php";
    // The held request is answered late, after the reset ended the send. The endpoint is given
    // back at the end, so that each row (and what runs after it) finds the deployment as it was.
    auto *deployment = m_world.deployment.get();
    const TovraLoopbackDeployment::Endpoint original = deployment->endpoint(heldPath);
    QVERIFY(original);
    auto restore = qScopeGuard(
        [deployment, heldPath, original] { deployment->addEndpoint(heldPath, original); });
    TovraLoopbackDeployment::Reply late;
    late.body = "9";
    late.delayMs = 1500;
    deployment->addEndpoint(
        heldPath, [late](const TovraLoopbackDeployment::Request &) { return late; });
    TovraConvo *convo = World::conversation({ m_bob }, TovraConvo::OneToOne);
    const int heldBefore = m_world.requestsTo(heldPath);
    TovraSendContext *first = send(1000, convo);
    TovraSendContext *second = send(1000, convo);
    m_world.queue(first);
    m_world.queue(second);
    // Both held where the row says: counted from here, not from what earlier tests sent.
    QVERIFY(tovratest::waitUntil(
        [&] { return m_world.requestsTo(heldPath) >= heldBefore + 2; }, 15000));
    runOn(m_world.worker, [w = m_world.worker] { w->slotResetNetwork(); });
    QVERIFY(waitCompleted(first));
    QVERIFY(waitCompleted(second));
    for (TovraSendContext *context : { first, second }) {
        QCOMPARE(context->sendState, 5);
        QCOMPARE(context->compose->outbox()->state, 3);
    }
    QVERIFY(TovraSendContext::pendingSendRequests().isEmpty());
    const int posts = m_world.requestsTo("/postMessage.php");
    if (duringValidation) {
        // A late validation answer still reaches the worker, which drops it: no second
        // completion and no post.
        QTRY_VERIFY_WITH_TIMEOUT(first->requestType == RequestMessageSend
                && second->requestType == RequestMessageSend && first->isFinished()
                && second->isFinished(),
            15000);
        m_world.flushWorker();
        QCoreApplication::processEvents();
        QCOMPARE(m_world.requestsTo("/postMessage.php"), posts);
    } else {
        // The held posts went with the old access manager. A send after them is answered after
        // them: once it ended, their late answers have come and reached nobody.
        TovraSendContext *third = send(1000, convo);
        m_world.queue(third);
        QVERIFY(waitCompleted(third));
        QCOMPARE(m_world.requestsTo("/postMessage.php"), posts + 1);
        m_world.flushWorker();
        QCoreApplication::processEvents();
    }
    QCOMPARE(m_spies.value(first)->count(), 1);
    QCOMPARE(m_spies.value(second)->count(), 1);
}

TovraMessageSendThread *tst_TovraMessageSendThread::startWorkerHoldingAnswers(
    QThread &thread, const QByteArray &heldPath)
{
    TovraLoopbackDeployment::Reply late;
    late.body = "9";
    late.delayMs = 1500;
    m_world.deployment->addEndpoint(
        heldPath, [late](const TovraLoopbackDeployment::Request &) { return late; });
    auto *worker = new TovraMessageSendThread;
    worker->setEnvironment(m_world.environment.get());
    worker->moveToWorkerThread(&thread);
    thread.start();
    runOn(worker, [worker] { worker->slotLogin(); });
    return worker;
}

void tst_TovraMessageSendThread::sendOutlivingItsWorkerEndsFailed_data()
{
    QTest::addColumn<QByteArray>("heldPath");
    QTest::newRow("validation still running") << QByteArrayLiteral("/getUserInfo.php");
    QTest::newRow("post on the wire") << QByteArrayLiteral("/postMessage.php");
}

void tst_TovraMessageSendThread::sendOutlivingItsWorkerEndsFailed()
{
    // The worker's thread ends (its service went) while the send waits for an answer: the send
    // ends, failed, before the thread is gone, and only once.
    QFETCH(QByteArray, heldPath);
    QThread thread;
    TovraMessageSendThread *worker = startWorkerHoldingAnswers(thread, heldPath);
    TovraConvo *convo = World::conversation({ m_bob }, TovraConvo::OneToOne);
    TovraSendContext *context = send(1000, convo);
    const int heldBefore = m_world.requestsTo(heldPath);
    runOn(worker, [worker, context] { worker->slotMessageSendRequest(context); });
    QVERIFY(tovratest::waitUntil([&] { return m_world.requestsTo(heldPath) > heldBefore; }, 15000));
    thread.quit();
    QVERIFY(thread.wait(15000));
    QCOMPARE(m_spies.value(context)->count(), 1);
    QCOMPARE(context->sendState, 5);
    QVERIFY(TovraSendContext::pendingSendRequests().isEmpty());
    // The validation run answered late reaches nobody: still one end.
    TovraTaskService *tasks = runtimeTaskService();
    QTRY_VERIFY_WITH_TIMEOUT(!tasks || tasks->unfinishedCount() == 0, 15000);
    QCoreApplication::processEvents();
    QCOMPARE(m_spies.value(context)->count(), 1);
}

void tst_TovraMessageSendThread::sendHandedOverOutlivingItsWorkerGoes_data()
{
    QTest::addColumn<QByteArray>("heldPath");
    // Where the send was made: a send lives on its maker's thread, and the run's end that deletes
    // it after the worker went must not post that to a loop that no longer turns.
    QTest::addColumn<bool>("madeOnWorkerThread");
    QTest::newRow("validation still running") << QByteArrayLiteral("/getUserInfo.php") << false;
    QTest::newRow("post on the wire") << QByteArrayLiteral("/postMessage.php") << false;
    QTest::newRow("validation still running, made on the worker's thread")
        << QByteArrayLiteral("/getUserInfo.php") << true;
    QTest::newRow("post on the wire, made on the worker's thread")
        << QByteArrayLiteral("/postMessage.php") << true;
}

void tst_TovraMessageSendThread::sendHandedOverOutlivingItsWorkerGoes()
{
    // As above, for a send handed over for deletion: nobody but the worker may delete it, and
    // the worker goes first. It still ends once and goes, also when its validation ends later.
    QFETCH(QByteArray, heldPath);
    QFETCH(bool, madeOnWorkerThread);
    QThread thread;
    TovraMessageSendThread *worker = startWorkerHoldingAnswers(thread, heldPath);
    TovraConvo *convo = World::conversation({ m_bob }, TovraConvo::OneToOne);
    const int heldBefore = m_world.requestsTo(heldPath);
    auto ends = std::make_shared<EndRecord>();
    QPointer<TovraSendContext> context;
    if (madeOnWorkerThread) {
        QMetaObject::invokeMethod(
            worker, [&] { context = handOver(worker, convo, ends); }, Qt::BlockingQueuedConnection);
    } else {
        context = handOver(worker, convo, ends);
    }
    QVERIFY(context);
    QVERIFY(tovratest::waitUntil([&] { return m_world.requestsTo(heldPath) > heldBefore; }, 15000));
    thread.quit();
    QVERIFY(thread.wait(15000));
    QCOMPARE(ends->states(), QList<int> { 5 });
    TovraTaskService *tasks = runtimeTaskService();
    QTRY_VERIFY_WITH_TIMEOUT(!tasks || tasks->unfinishedCount() == 0, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(context.isNull(), 15000);
    QCOMPARE(ends->states(), QList<int> { 5 });
    QVERIFY(TovraSendContext::pendingSendRequests().isEmpty());
}

void tst_TovraMessageSendThread::sendHandedOverOutlivingItsMakerGoes_data()
{
    QTest::addColumn<int>("answer"); // an Answer
    QTest::addColumn<int>("endState");
    // Freed by the post's own end, and by the worker after a refused validation.
    QTest::newRow("delivered") << int(Honest) << 4;
    QTest::newRow("recipient refused") << int(RefusedUser) << 5;
}

void tst_TovraMessageSendThread::sendHandedOverOutlivingItsMakerGoes()
{
    // The thread that made the send ends before the send does: nothing runs a deferred delete
    // there any more, and the send is still freed once it ended.
    QFETCH(int, answer);
    QFETCH(int, endState);
    m_answers.insert(QStringLiteral("bob"), Answer(answer));
    TovraConvo *convo = World::conversation({ m_bob }, TovraConvo::OneToOne);
    QThread maker;
    maker.start();
    maker.quit();
    QVERIFY(maker.wait(15000));
    auto ends = std::make_shared<EndRecord>();
    QPointer<TovraSendContext> context = handOver(m_world.worker, convo, ends, &maker);
    QVERIFY(tovratest::waitUntil([&] { return !ends->states().isEmpty(); }, 15000));
    QCOMPARE(ends->states(), QList<int> { endState });
    QTRY_VERIFY_WITH_TIMEOUT(context.isNull(), 15000);
    QCOMPARE(ends->states(), QList<int> { endState });
}

QTEST_MAIN(tst_TovraMessageSendThread)
#include "tst_TovraMessageSendThread.moc"
