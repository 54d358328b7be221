// The send context between the send worker and the server: who is validated, the lifetime caps, the
// post on the wire and its answer, the send states, resends and the pending list of a network
// reset. The worker's steps are taken by the test where the context leaves them to it.

#include "ApiTestSupport.h"
#include "ComposeTestSupport.h"
#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraComposeCtx.h"
#include "core/api/TovraSendContext.h"
#include "core/model/TovraConvoMember.h"
#include "core/model/TovraOutbox.h"
#include "core/runtime/TovraEndpoints.h"
#include "core/store/TovraError.h"
#include "support/LoopbackHttpServer.h"
#include "support/TovraTestHosts.h"

#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using ComposeTest::textBody;
using TovraCore::TovraConvo;
using TovraCore::TovraMessage;
using TovraCore::TovraOutbox;
using TovraCore::TovraUser;

namespace {

// Counts the rows stored in the database for this record, not the entries of outbox->errors, so a
// test can check the saved errors and the ones in memory separately.
int errorRows(const TovraOutbox *outbox)
{
    return ModelTest::scalar(
        QStringLiteral("SELECT count(*) FROM Tovra_Error WHERE msgRef = ?"), { outbox->id })
        .toInt();
}

// A null entry becomes the text <null>, so a bad list shows up as a readable mismatch in the
// comparison instead of a crash while reading the name.
QStringList names(const QList<TovraUser *> &users)
{
    QStringList out;
    for (TovraUser *user : users)
        out.append(user ? user->getUserName() : QStringLiteral("<null>"));
    return out;
}

} // namespace

// Each test drives a context through two phases, the validation of the users and then the post.
// Tests with a loopback server let the task service carry the requests; the others play the worker
// by setting requestType and the send state, calling makeRequest() and processResponse()
// themselves. Qt runs init() and cleanup() around each test function and each data row, so no row
// sees another row's conversation.
class tst_TovraSendContext : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void validatedUsersAndExpectedKeys_data();
    void validatedUsersAndExpectedKeys();
    void lifetimeCaps_data();
    void lifetimeCaps();
    void refusedBodyMakesNoRecord();
    void postOnTheWire();
    void validationThenPostOverTheWire();
    void postAnswer_data();
    void postAnswer();
    void refusedReceiptIsAskedForAgain();
    void earlyStatesTouchNothing_data();
    void earlyStatesTouchNothing();
    void abortedRunFailsTheSend_data();
    void abortedRunFailsTheSend();
    void resendKeepsTheRecordWithANewKey();
    void resendOfAnUnsentMessageIsRefused();
    void networkResetCompletesEachSendOnce();
    void networkResetMeetsSendsDestroyedMeanwhile();
    void appsForRestrictedTargets();

private:
    // A validated one-to-one send to Bob: past phase 1, Bob's devices added as the worker does.
    std::unique_ptr<TovraSendContext> validatedSendToBob(const QString &text);
    // Builds a server answer to a post: api is the result code, 0 for a delivered message. The
    // default message id is 40 times 'e'; pass another one where a test must tell two answers
    // apart.
    QByteArray reply(int api, const QString &msgId = QString(40, QLatin1Char('e')));

    // Set up once for the whole run, but opened and closed around each test, so pointers taken
    // from it must not be kept from one test to the next.
    ComposeTest::Accounts m_accounts;
    // Bob and the one-to-one conversation with him are fetched anew by init() for each test.
    TovraUser *m_bob = nullptr;
    TovraConvo *m_convo = nullptr;
};

void tst_TovraSendContext::initTestCase()
{
    QVERIFY(m_accounts.setUp());
}

void tst_TovraSendContext::cleanupTestCase()
{
    m_accounts.tearDown();
}

void tst_TovraSendContext::init()
{
    QVERIFY(m_accounts.open());
    // The callback reads Alice's app id when it is called, not when it is installed. It captures
    // this and sits in a shared host, which is why cleanup() has to take it out again.
    TovraTestHosts::shared().api.on_sessionAppId
        = [this] { return m_accounts.fixture.alice.appId; };
    // Zero stands for no maximum. lifetimeCaps() changes both values on the shared fixture, so
    // they are put back here before each test.
    m_accounts.fixture.maxTTL = 0;
    m_accounts.fixture.maxBOR = 0;
    m_bob = m_accounts.contact(QStringLiteral("bob"));
    QVERIFY(m_bob);
    m_convo = ComposeTest::Accounts::conversation({ m_bob }, TovraConvo::OneToOne);
    QVERIFY(m_convo);
}

void tst_TovraSendContext::cleanup()
{
    // The pending list is static and can still hold sends after a test that stopped halfway.
    // Completing a listed send can write its record, so the list is emptied while the accounts are
    // still open.
    TovraSendContext::clearPendingSendRequests();
    TovraTestHosts::shared().api.on_sessionAppId = nullptr;
    m_accounts.close();
}

QByteArray tst_TovraSendContext::reply(int api, const QString &msgId)
{
    return m_accounts.postReply(api, msgId, m_accounts.fixture.clockNow + 5, 9);
}

// Takes a new send to the point where only the post is left, without a server. It returns null
// when the composition or the recipient is refused, because QVERIFY cannot be used in a function
// that returns a value; callers must check the pointer.
std::unique_ptr<TovraSendContext> tst_TovraSendContext::validatedSendToBob(const QString &text)
{
    auto context
        = std::make_unique<TovraSendContext>(1000, m_convo, textBody(text), QList<TovraUser *>());
    if (context->status != 1)
        return nullptr;
    context->requestType = RequestMessageSend; // what the validation's processing leaves
    context->followUpTypes.clear();
    // The devices come from appsForUser(), the same way the worker's part picks them in the wire
    // test. A result of 1 means the recipient was accepted.
    if (context->compose->addRecipient(m_bob, context->appsForUser(m_bob)) != 1)
        return nullptr;
    context->setSendState(TovraSendContext::SendValidated, true);
    return context;
}

// The rows show what decides the outcome. Alice, the own account, is added after the members when
// the whole conversation is addressed, and left out when a recipient is named. validationFlag3 is
// set in the one-to-one rows and in no other; validationFlag2 only in the row with type 3000.
void tst_TovraSendContext::validatedUsersAndExpectedKeys_data()
{
    QTest::addColumn<QString>("conversation");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("explicitBob");
    QTest::addColumn<QStringList>("validated");
    QTest::addColumn<QStringList>("expectedKeyUsers");
    QTest::addColumn<bool>("flag2");
    QTest::addColumn<bool>("flag3");
    const QStringList bobSelf { "bob", "alice" };
    QTest::newRow("one-to-one, whole conversation")
        << "one-to-one" << 1000 << false << bobSelf << QStringList { "bob" } << false << true;
    QTest::newRow("one-to-one, explicit recipient")
        << "one-to-one" << 1000 << true << QStringList { "bob" } << QStringList { "bob" } << false
        << true;
    // Dave is still validated, but with no known key there is nothing to expect, so the list of
    // expected keys stays empty.
    QTest::newRow("one-to-one, peer without a known key")
        << "keyless" << 1000 << false << QStringList { "dave", "alice" } << QStringList() << false
        << true;
    // Same conversation and users as the first row; only the type differs. Bob's key is known, yet
    // it is not expected here, and validationFlag2 is set.
    QTest::newRow("key verification")
        << "one-to-one" << 3000 << false << bobSelf << QStringList() << true << true;
    QTest::newRow("group") << "group" << 1000 << false << QStringList { "bob", "carol", "alice" }
                           << QStringList() << false << false;
    // Carol belongs to the room, but the room holds no key for her, so she is neither validated
    // nor expected. The next row uses the same room with type 4006: she is back in the list and no
    // key is expected from anyone, Bob included.
    QTest::newRow("secure room, keyless member left out")
        << "room" << 1000 << false << bobSelf << QStringList { "bob" } << false << false;
    QTest::newRow("secure room, recovery request")
        << "room" << 4006 << false << QStringList { "bob", "carol", "alice" } << QStringList()
        << false << false;
}

void tst_TovraSendContext::validatedUsersAndExpectedKeys()
{
    QFETCH(QString, conversation);
    QFETCH(int, type);
    QFETCH(bool, explicitBob);
    QFETCH(QStringList, validated);
    QFETCH(QStringList, expectedKeyUsers);
    QFETCH(bool, flag2);
    QFETCH(bool, flag3);
    TovraConvo *convo = m_convo;
    if (conversation == QLatin1String("keyless")) {
        int status = 0;
        TovraUser *dave = TovraUser::createUserWithUsername(QStringLiteral("dave"), &status);
        QVERIFY(dave);
        // The keyless row proves nothing if Dave has a key after all, so this is checked before
        // the context is built.
        QVERIFY(dave->signingKey().isEmpty());
        convo = ComposeTest::Accounts::conversation({ dave }, TovraConvo::OneToOne);
    } else if (conversation != QLatin1String("one-to-one")) {
        TovraUser *carol = m_accounts.contact(QStringLiteral("carol"));
        QVERIFY(carol);
        // Any name other than "keyless", "one-to-one" and "room" ends up as a group here, so a
        // misspelt name in a new row would silently test a group.
        const bool room = conversation == QLatin1String("room");
        convo = ComposeTest::Accounts::conversation(
            { m_bob, carol }, room ? TovraConvo::Room : TovraConvo::Group);
        if (room) {
            // The room keeps its own note of each member's key. It is filled for Bob only, and the
            // next line makes sure that Carol, though a contact, is still unknown to the room.
            QVERIFY(convo->setUserSigningKey(m_bob, m_bob->signingKey()));
            QVERIFY(!convo->isMemberKeyKnown(carol));
        }
    }
    QVERIFY(convo);
    // The checks below read what the constructor alone has prepared; no worker or server takes
    // part.
    TovraSendContext context(type, convo, QByteArray("body"),
        explicitBob ? QList<TovraUser *> { m_bob } : QList<TovraUser *>());
    QCOMPARE(context.status, 1);
    // A new context starts with the validation, and the post waits behind it as the single
    // follow-up.
    QCOMPARE(context.requestType, RequestUserValidationUpdate);
    QCOMPARE(context.followUpTypes, QList<TovraRequestType> { RequestMessageSend });
    QCOMPARE(names(context.users), validated);
    QStringList keyUsers;
    // Bob is the only user any row expects a key from, so each entry can be compared with Bob's
    // signing key.
    for (const TovraCore::TovraConvoMember *member : qAsConst(context.expectedKeys)) {
        keyUsers.append(member->userId);
        QCOMPARE(member->userSigningKey(), m_bob->signingKey());
    }
    QCOMPARE(keyUsers, expectedKeyUsers);
    QCOMPARE(context.validationFlag1, false);
    QCOMPARE(context.validationFlag2, flag2);
    QCOMPARE(context.validationFlag3, flag3);
    QVERIFY(context.hasOutbox());
}

// A lifetime of 0 means no expiry, so with a maximum in force it counts as too long: 0 against
// 86400 becomes 86400, 100000 is cut to 86400, and 3600 stays 3600. A maximum of 0 leaves the
// values alone.
void tst_TovraSendContext::lifetimeCaps_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("convoTTL");
    QTest::addColumn<int>("convoBOR");
    QTest::addColumn<int>("maxTTL");
    QTest::addColumn<int>("maxBOR");
    QTest::addColumn<int>("ttl");
    QTest::addColumn<int>("bor");
    QTest::newRow("no expiry gets the maximum") << 1000 << 0 << 0 << 86400 << 0 << 86400 << 0;
    QTest::newRow("longer expiry is cut") << 1000 << 100000 << 0 << 86400 << 0 << 86400 << 0;
    QTest::newRow("shorter expiry stays") << 1000 << 3600 << 0 << 86400 << 0 << 3600 << 0;
    QTest::newRow("no maximum keeps the values") << 1000 << 100000 << 90 << 0 << 0 << 100000 << 90;
    // The burn time follows the same pattern in the rows with type 6000. Against a maximum of 60,
    // both 0 and 120 become 60, while 30 stays. The lifetime of 3600 passes through, since no
    // maximum is set for it.
    QTest::newRow("file: no burn gets the maximum") << 6000 << 3600 << 0 << 0 << 60 << 3600 << 60;
    QTest::newRow("file: longer burn is cut") << 6000 << 3600 << 120 << 0 << 60 << 3600 << 60;
    QTest::newRow("file: shorter burn stays") << 6000 << 3600 << 30 << 0 << 60 << 3600 << 30;
    // Types 4001 and 3000 skip the caps altogether: 0 stays 0 with both maxima set, and 100000
    // stays although it is above 86400.
    QTest::newRow("control message never capped") << 4001 << 0 << 0 << 86400 << 60 << 0 << 0;
    QTest::newRow("key verification never capped")
        << 3000 << 100000 << 0 << 86400 << 0 << 100000 << 0;
}

void tst_TovraSendContext::lifetimeCaps()
{
    QFETCH(int, type);
    QFETCH(int, convoTTL);
    QFETCH(int, convoBOR);
    QFETCH(int, maxTTL);
    QFETCH(int, maxBOR);
    QFETCH(int, ttl);
    QFETCH(int, bor);
    // The limits and the conversation's own values must be in place before the context is created,
    // because the composition is prepared in its constructor.
    m_convo->destructTime = convoTTL;
    m_convo->bor = convoBOR;
    m_accounts.fixture.maxTTL = maxTTL;
    m_accounts.fixture.maxBOR = maxBOR;
    TovraSendContext context(type, m_convo, QByteArray("body"), QList<TovraUser *>());
    QCOMPARE(context.status, 1);
    QVERIFY(context.hasOutbox());
    // What the composition handed to the library (the shown record burns from its own read).
    int status = 0;
    CFNumberRef now = cfNumberFromInt(1);
    CFStringRef handle = qStringToCFString(context.compose->composeHandle());
    TovraOutboxRecord *record
        = activeSessionEncodeGetOutbox(m_accounts.fixture.session(), &status, now, handle);
    // Both references are released before the record is checked, since a failing QVERIFY returns
    // from the function at once and would leak them.
    ModelTest::release({ now, handle });
    QVERIFY(record);
    // The values are copied out first because the record is freed before the comparisons, which
    // may also return early.
    const qint64 libraryTTL = record->ttl;
    const qint64 libraryBOR = record->bor;
    freeTovraOutbox(record);
    QCOMPARE(libraryTTL, qint64(ttl));
    QCOMPARE(libraryBOR, qint64(bor));
}

void tst_TovraSendContext::refusedBodyMakesNoRecord()
{
    const int before = m_convo->messageList.count();
    TovraSendContext context(1000, m_convo, QByteArray(), QList<TovraUser *>());
    // An empty body is refused while the context is constructed. The caller learns of it from the
    // status and the error text; no user is collected and the conversation gains no message.
    QCOMPARE(context.status, -2);
    // Only the end of the text is compared, so whatever stands before the colon may change without
    // breaking the test.
    QVERIFY(
        context.errorText.endsWith(QStringLiteral(": Problem setting the body for the message")));
    QVERIFY(!context.hasOutbox());
    QVERIFY(context.users.isEmpty());
    QCOMPARE(m_convo->messageList.count(), before);
}

void tst_TovraSendContext::postOnTheWire()
{
    TestCertificate certificate = makeTestCertificate();
    QVERIFY(certificate.isValid());
    LoopbackHttpServer server(certificate);
    QVERIFY(server.start());
    setDefaultBaseUrls(server.baseUrl() + QStringLiteral("/117/src"), QString());
    EnvironmentMgr environment;
    // The server uses a certificate made for this test, so it is pinned for the client to accept
    // the connection.
    environment.setPinnedCertificates({ certificate.certificate });
    TovraTestHosts::shared().api.setOnline(true);
    auto &routing = m_accounts.fixture.server();
    server.setHandler("/117/src/postMessage.php", [&routing](const LoopbackHttpServer::Request &r) {
        tovratest::Delivery delivery;
        // The size is tested first, so at() is never reached with a missing part. On the wire
        // json_secure comes before json_id, while deliver() takes the id first, hence the swapped
        // indexes. A request the routing does not accept is answered with 500, which makes the
        // test fail.
        if (r.parts.size() != 3
            || !routing.deliver(QString::fromLocal8Bit(r.parts.at(1).body),
                QString::fromLocal8Bit(r.parts.at(0).body), r.parts.at(2).body, &delivery))
            return LoopbackHttpServer::Reply { 500, QByteArray() };
        return LoopbackHttpServer::Reply { 200, delivery.postReply };
    });
    TovraTaskService service;
    // The spy is attached before login() so that a state signal sent during the login is not
    // missed. The post below waits for that first signal.
    QSignalSpy state(&service, &TovraTaskService::signalState);
    service.login();
    QTRY_VERIFY_WITH_TIMEOUT(!state.isEmpty(), 10000);

    // The validation is done by hand here, so the post is the only request the server should see.
    // The count of 1 further down relies on it.
    auto context = validatedSendToBob(QStringLiteral("over the wire"));
    QVERIFY(context);
    TovraOutbox *outbox = context->compose->outbox();
    QSignalSpy done(context.get(), &TovraSendContext::signalRequestCompleted);
    service.postRequest(context.get(), false, 0);
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 15000);

    QCOMPARE(server.requests().size(), 1);
    const LoopbackHttpServer::Request request = server.requests().first();
    QCOMPARE(request.method, QByteArrayLiteral("POST"));
    QCOMPARE(request.path, QByteArrayLiteral("/117/src/postMessage.php"));
    QCOMPARE(request.partNames(), (QList<QByteArray> { "json_secure", "json_id", "blob" }));
    // The parts are compared with the receipt the context still holds after completion: what went
    // over the wire is exactly what the composition handed out.
    QCOMPARE(QString::fromLocal8Bit(request.parts.at(0).body), context->receipt->jsonSecure);
    QCOMPARE(QString::fromLocal8Bit(request.parts.at(1).body), m_accounts.fixture.alice.appId);
    QCOMPARE(request.parts.at(2).body, context->receipt->blob);
    QVERIFY(request.parts.at(2).hasFileName);

    QCOMPARE(context->requestType, RequestMessageSend);
    QCOMPARE(context->status, 1);
    QCOMPARE(context->apiStatus, 0);
    QCOMPARE(context->sendState, int(TovraSendContext::SendDone));
    QCOMPARE(outbox->state, qint32(TovraMessage::Sent));
    QVERIFY(!outbox->msgID.isEmpty());
    service.logout();
}

void tst_TovraSendContext::validationThenPostOverTheWire()
{
    TestCertificate certificate = makeTestCertificate();
    QVERIFY(certificate.isValid());
    LoopbackHttpServer server(certificate);
    QVERIFY(server.start());
    setDefaultBaseUrls(server.baseUrl() + QStringLiteral("/117/src"), QString());
    EnvironmentMgr environment;
    environment.setPinnedCertificates({ certificate.certificate });
    TovraTestHosts::shared().api.setOnline(true);
    auto &routing = m_accounts.fixture.server();
    // The order matches the post: the secure part comes first, the id second. A wrong number of
    // parts or an empty answer from the routing turns into a 500.
    server.setHandler("/117/src/getUserInfo.php", [&routing](const LoopbackHttpServer::Request &r) {
        const QByteArray answer = r.parts.size() == 2
            ? routing.handleValidation(QString::fromLocal8Bit(r.parts.at(1).body),
                QString::fromLocal8Bit(r.parts.at(0).body))
            : QByteArray();
        return LoopbackHttpServer::Reply { answer.isEmpty() ? 500 : 200, answer };
    });
    server.setHandler("/117/src/postMessage.php", [&routing](const LoopbackHttpServer::Request &r) {
        tovratest::Delivery delivery;
        if (r.parts.size() != 3
            || !routing.deliver(QString::fromLocal8Bit(r.parts.at(1).body),
                QString::fromLocal8Bit(r.parts.at(0).body), r.parts.at(2).body, &delivery))
            return LoopbackHttpServer::Reply { 500, QByteArray() };
        return LoopbackHttpServer::Reply { 200, delivery.postReply };
    });
    TovraTaskService service;
    QSignalSpy state(&service, &TovraTaskService::signalState);
    service.login();
    QTRY_VERIFY_WITH_TIMEOUT(!state.isEmpty(), 10000);

    TovraSendContext context(
        1000, m_convo, textBody(QStringLiteral("validated")), QList<TovraUser *>());
    // The context inherits a signal of the same name from TovraUserValidateUpdate. Naming the
    // class picks which one is watched: the inherited one ends the validation, the context's own
    // ends the whole send.
    QSignalSpy validated(&context, &TovraUserValidateUpdate::signalRequestCompleted);
    QSignalSpy done(&context, &TovraSendContext::signalRequestCompleted);
    // The send is listed and given its state before the request is handed over, so a network reset
    // during the validation would find it.
    TovraSendContext::addPendingSendRequest(&context);
    context.setSendState(TovraSendContext::SendValidating, true);
    service.postRequest(&context, false, 0);
    // Phase 1 ends with the validation's signal, for the send worker only.
    QTRY_COMPARE_WITH_TIMEOUT(validated.count(), 1, 15000);
    QCOMPARE(done.count(), 0);
    // Processing the validation's answer has moved the context on to its follow-up, so the same
    // object can be posted a second time below.
    QCOMPARE(context.requestType, RequestMessageSend);
    QVERIFY(context.succeeded());
    // Bob only: Alice has no other device, and the answer for her (nothing to address) is dropped.
    QCOMPARE(context.results.size(), 1);
    QCOMPARE(context.results.at(0)->user, m_bob);

    // The worker's part: every validated user with the devices the answer listed.
    int added = 0;
    for (const TovraUserValidationResult *result : qAsConst(context.results)) {
        QCOMPARE(result->code, 0);
        if (context.compose->addRecipient(result->user, context.appsForUser(result->user)) == 1)
            ++added;
    }
    QCOMPARE(added, 1);
    QCOMPARE(context.compose->recipients(), QList<TovraUser *> { m_bob });
    // The recipients must be in the composition by now: without one, it refuses the receipt and no
    // post can be built, as refusedReceiptIsAskedForAgain() shows.
    context.setSendState(TovraSendContext::SendValidated, true);
    service.postRequest(&context, false, 0);
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 15000);
    // The second run ended with the context's own signal only; the validation's signal still
    // stands at one.
    QCOMPARE(validated.count(), 1);

    QCOMPARE(server.requests().size(), 2);
    QCOMPARE(server.requests().at(0).path, QByteArrayLiteral("/117/src/getUserInfo.php"));
    QCOMPARE(server.requests().at(1).path, QByteArrayLiteral("/117/src/postMessage.php"));
    QCOMPARE(context.sendState, int(TovraSendContext::SendDone));
    QCOMPARE(context.compose->outbox()->state, qint32(TovraMessage::Sent));
    // Nobody removed the send by hand. Reaching SendDone takes it off the pending list.
    QVERIFY(!TovraSendContext::pendingSendRequests().contains(&context));
    service.logout();
}

// The states are given as numbers: send state 4 is SendDone and 5 is SendFailed, record state 4 is
// Sent and 3 is SendError. The refused codes and an answer that cannot be read all end the same
// way, with status -1 and one stored error.
void tst_TovraSendContext::postAnswer_data()
{
    QTest::addColumn<int>("api");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<int>("sendState");
    QTest::addColumn<int>("recordState");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("errors");
    QTest::newRow("delivered") << 0 << true << 4 << 4 << 1 << 0;
    QTest::newRow("refused with code 4") << 4 << true << 5 << 3 << -1 << 1;
    QTest::newRow("refused with code 23") << 23 << true << 5 << 3 << -1 << 1;
    // The code 0 has no effect in this row, because the readable flag replaces the whole answer
    // with text that cannot be parsed.
    QTest::newRow("unreadable answer") << 0 << false << 5 << 3 << -1 << 1;
}

void tst_TovraSendContext::postAnswer()
{
    QFETCH(int, api);
    QFETCH(bool, readable);
    QFETCH(int, sendState);
    QFETCH(int, recordState);
    QFETCH(int, status);
    QFETCH(int, errors);
    auto context = validatedSendToBob(QStringLiteral("answer"));
    QVERIFY(context);
    TovraSendContext::addPendingSendRequest(context.get());
    QVERIFY(context->makeRequest());
    QVERIFY(context->httpRequest);
    // No service carries this request, so the test deletes it and clears the pointer, which would
    // otherwise point to freed memory. The answer is then put into replyBody directly.
    delete context->httpRequest;
    context->httpRequest = nullptr;
    context->setSendState(TovraSendContext::SendPosted, true);

    TovraOutbox *outbox = context->compose->outbox();
    const qint64 activeBefore = m_bob->timeLastActive;
    QSignalSpy done(context.get(), &TovraSendContext::signalRequestCompleted);
    context->replyBody = readable ? reply(api) : QByteArray("garbage");
    // The result is true in each row, even for a refusal or garbage: it says that the answer was
    // dealt with. Whether the message went out is told by sendState and status.
    QVERIFY(context->processResponse());
    QCOMPARE(done.count(), 1);
    QCOMPARE(context->sendState, sendState);
    QCOMPARE(context->status, status);
    QCOMPARE(outbox->state, recordState);
    QCOMPARE(errorRows(outbox), errors);
    // The error must be attached to the record in memory as well as stored in the database, which
    // the line before checks.
    QCOMPARE(outbox->errors.size(), sendState == 5 ? errors : 0);
    QCOMPARE(context->errorText.isEmpty(), sendState == 4);
    // Only a delivered message changes Bob's last activity; a refused one must leave it as it was.
    QCOMPARE(m_bob->timeLastActive != activeBefore, sendState == 4);
    QVERIFY(!TovraSendContext::pendingSendRequests().contains(context.get()));
    // Reads the state back from the database, because a record changed only in memory would pass
    // the check above.
    QCOMPARE(ModelTest::scalar(
                 QStringLiteral("SELECT state FROM Tovra_Message WHERE _id = ?"), { outbox->id })
                 .toInt(),
        recordState);
    // A later network reset does not complete the send again.
    TovraSendContext::clearPendingSendRequests();
    QCOMPARE(done.count(), 1);
}

// A refused receipt must leave nothing behind. If the first failure were remembered, the second
// makeRequest() could not succeed after the recipient has been added.
void tst_TovraSendContext::refusedReceiptIsAskedForAgain()
{
    auto context = std::make_unique<TovraSendContext>(
        1000, m_convo, textBody(QStringLiteral("later")), QList<TovraUser *>());
    // Skips the validation by hand, so makeRequest() builds the post.
    context->requestType = RequestMessageSend;
    // No recipient yet: the composition refuses the receipt.
    QVERIFY(!context->makeRequest());
    QVERIFY(!context->httpRequest);
    QVERIFY(!context->receipt);
    QCOMPARE(context->compose->addRecipient(m_bob, m_bob->apps), 1);
    QVERIFY(context->makeRequest());
    QVERIFY(context->receipt);
    QVERIFY(context->httpRequest);
    QCOMPARE(context->httpRequest->requestUrl.path(), QStringLiteral("/117/src/postMessage.php"));
    delete context->httpRequest;
    context->httpRequest = nullptr;
}

void tst_TovraSendContext::earlyStatesTouchNothing_data()
{
    QTest::addColumn<int>("state");
    QTest::newRow("accepted") << 1;
    QTest::newRow("validated") << 2;
    QTest::newRow("posted") << 3;
}

// The states 1 to 3 belong to the context alone. They must not mark the record as changed or take
// the send off the pending list; the record stays Unsent until the send has ended.
void tst_TovraSendContext::earlyStatesTouchNothing()
{
    QFETCH(int, state);
    TovraSendContext context(1000, m_convo, textBody(QStringLiteral("x")), QList<TovraUser *>());
    TovraSendContext::addPendingSendRequest(&context);
    TovraOutbox *outbox = context.compose->outbox();
    // Cleared first, so that any write to the record during the state change would show up as a
    // set flag.
    outbox->dirty = false;
    context.setSendState(state, true);
    QCOMPARE(context.sendState, state);
    QCOMPARE(outbox->state, qint32(TovraMessage::Unsent));
    QVERIFY(!outbox->dirty);
    QVERIFY(TovraSendContext::pendingSendRequests().contains(&context));
}

void tst_TovraSendContext::abortedRunFailsTheSend_data()
{
    QTest::addColumn<bool>("posted");
    QTest::newRow("during the validation") << false;
    QTest::newRow("during a post the task service carried") << true;
}

// An abort has to end the send in either phase with one signal for the creator. The validation's
// signal stays silent, so the worker does not take the abort for a finished validation.
void tst_TovraSendContext::abortedRunFailsTheSend()
{
    QFETCH(bool, posted);
    std::unique_ptr<TovraSendContext> context;
    if (posted) {
        context = validatedSendToBob(QStringLiteral("offline"));
        QVERIFY(context);
        context->setSendState(TovraSendContext::SendPosted, true);
    } else {
        context = std::make_unique<TovraSendContext>(
            1000, m_convo, textBody(QStringLiteral("offline")), QList<TovraUser *>());
        context->setSendState(TovraSendContext::SendValidating, true);
    }
    TovraSendContext::addPendingSendRequest(context.get());
    QSignalSpy done(context.get(), &TovraSendContext::signalRequestCompleted);
    QSignalSpy validated(context.get(), &TovraUserValidateUpdate::signalRequestCompleted);
    const QString reason = QStringLiteral("Could not complete request. No Network Connectivity.");
    context->abort(reason);
    QCOMPARE(done.count(), 1);
    QCOMPARE(validated.count(), 0);
    // In the first row the context was still at the validation, so the abort itself has moved it
    // on to the message send.
    QCOMPARE(context->requestType, RequestMessageSend);
    QCOMPARE(context->apiStatus, -100);
    QCOMPARE(context->sendState, int(TovraSendContext::SendFailed));
    TovraOutbox *outbox = context->compose->outbox();
    QCOMPARE(outbox->state, qint32(TovraMessage::SendError));
    QCOMPARE(errorRows(outbox), 1);
    QCOMPARE(outbox->errors.size(), 1);
    // The text given to abort() is the one kept with the message, without any change.
    QCOMPARE(outbox->errors.first()->errorText(), reason);
    QVERIFY(!TovraSendContext::pendingSendRequests().contains(context.get()));
    // The send has left the list, so a reset that follows the abort must not signal the creator a
    // second time.
    TovraSendContext::clearPendingSendRequests();
    QCOMPARE(done.count(), 1);
}

// Sends a message, has it refused with code 4, and sends the same record again. The record and its
// place in the conversation stay, while the body key and the message id are new.
void tst_TovraSendContext::resendKeepsTheRecordWithANewKey()
{
    auto first = validatedSendToBob(QStringLiteral("again"));
    QVERIFY(first);
    QVERIFY(first->makeRequest());
    delete first->httpRequest;
    first->httpRequest = nullptr;
    first->replyBody = reply(4);
    first->processResponse();
    TovraOutbox *outbox = first->compose->outbox();
    QCOMPARE(outbox->state, qint32(TovraMessage::SendError));
    // A copy, because the resend replaces the key in this same record.
    const QByteArray firstKey = outbox->bodyKey;
    QVERIFY(!firstKey.isEmpty());
    const int listed = m_convo->messageList.count();
    first.reset(); // the record lives on in the conversation

    TovraUser *bob = m_accounts.contact(QStringLiteral("bob")); // fresh one-time keys
    // The contact must be the same object, since the conversation and the code below go on using
    // m_bob.
    QCOMPARE(bob, m_bob);
    // This constructor takes an existing record instead of a type and a body. Only Bob is named,
    // so Alice is not among the users.
    TovraSendContext resend(outbox, { m_bob });
    QCOMPARE(resend.status, 1);
    QCOMPARE(resend.compose->outbox(), outbox);
    QCOMPARE(names(resend.users), QStringList { "bob" });
    QCOMPARE(resend.validationFlag3, true);
    QCOMPARE(m_convo->messageList.count(), listed);
    resend.requestType = RequestMessageSend;
    QCOMPARE(resend.compose->addRecipient(m_bob, m_bob->apps), 1);
    QVERIFY(resend.makeRequest());
    delete resend.httpRequest;
    resend.httpRequest = nullptr;
    QVERIFY(!outbox->bodyKey.isEmpty());
    QVERIFY(outbox->bodyKey != firstKey);
    // The id differs from the default of reply(), so the check on msgID proves that the second
    // answer was stored.
    resend.replyBody = reply(0, QString(40, QLatin1Char('9')));
    QVERIFY(resend.processResponse());
    QCOMPARE(outbox->state, qint32(TovraMessage::Sent));
    QCOMPARE(outbox->msgID, QString(40, QLatin1Char('9')));
    QCOMPARE(m_convo->messageList.count(), listed);
}

// A record that is still Unsent belongs to a send under way. A second context for it must be
// refused without taking hold of the record, or ending the second would mark the first as failed.
void tst_TovraSendContext::resendOfAnUnsentMessageIsRefused()
{
    TovraSendContext first(
        1000, m_convo, textBody(QStringLiteral("in flight")), QList<TovraUser *>());
    TovraOutbox *outbox = first.compose->outbox();
    QCOMPARE(outbox->state, qint32(TovraMessage::Unsent));
    // Kept to show later that the refused resend did not give the record a new temporary id.
    const QString temporary = outbox->tMsgID;

    TovraSendContext resend(outbox, { m_bob });
    QVERIFY(resend.status != 1);
    QVERIFY(!resend.errorText.isEmpty());
    QVERIFY(!resend.hasOutbox());
    QVERIFY(!resend.checkPreconditions());
    QSignalSpy done(&resend, &TovraSendContext::signalRequestCompleted);
    // Even a refused send has to signal its end once, so a creator waiting for it is released.
    resend.abort(resend.errorText);
    QCOMPARE(done.count(), 1);
    QCOMPARE(resend.sendState, int(TovraSendContext::SendFailed));
    // The first send's record is not touched.
    QCOMPARE(outbox->state, qint32(TovraMessage::Unsent));
    QCOMPARE(outbox->tMsgID, temporary);
    QCOMPARE(errorRows(outbox), 0);
}

// Covers four kinds of listed sends: one with a record, one without, one that the worker has
// already ended, and one destroyed while listed. A reset may signal the first two only, and each
// of them once.
void tst_TovraSendContext::networkResetCompletesEachSendOnce()
{
    auto withRecord = std::make_unique<TovraSendContext>(
        1000, m_convo, textBody(QStringLiteral("a")), QList<TovraUser *>());
    auto withoutRecord
        = std::make_unique<TovraSendContext>(1000, m_convo, QByteArray(), QList<TovraUser *>());
    auto endedWithoutRecord
        = std::make_unique<TovraSendContext>(1000, m_convo, QByteArray(), QList<TovraUser *>());
    auto deleted = std::make_unique<TovraSendContext>(
        1000, m_convo, textBody(QStringLiteral("b")), QList<TovraUser *>());
    QVERIFY(!withoutRecord->hasOutbox());
    // The sends are added in this order, and the list is expected to keep it for the two that
    // remain.
    for (TovraSendContext *c :
        { withRecord.get(), withoutRecord.get(), endedWithoutRecord.get(), deleted.get() }) {
        TovraSendContext::addPendingSendRequest(c);
        c->setSendState(TovraSendContext::SendValidating, true);
    }
    QSignalSpy doneWith(withRecord.get(), &TovraSendContext::signalRequestCompleted);
    QSignalSpy doneWithout(withoutRecord.get(), &TovraSendContext::signalRequestCompleted);
    QSignalSpy doneEnded(endedWithoutRecord.get(), &TovraSendContext::signalRequestCompleted);
    // The worker ends one send without a record, and a creator drops another while listed.
    endedWithoutRecord->setSendState(TovraSendContext::SendFailed, true);
    // There is no record to carry the failure, so the send is ended explicitly. The state change
    // and this call together must give a single signal.
    endedWithoutRecord->completeSend();
    // Destroying a context takes it off the pending list, so the reset never meets a dangling
    // pointer.
    deleted.reset();
    QCOMPARE(TovraSendContext::pendingSendRequests(),
        (QList<TovraSendContext *> { withRecord.get(), withoutRecord.get() }));

    TovraSendContext::clearPendingSendRequests();
    QVERIFY(TovraSendContext::pendingSendRequests().isEmpty());
    QCOMPARE(doneWith.count(), 1);
    QCOMPARE(doneWithout.count(), 1);
    QCOMPARE(doneEnded.count(), 1);
    QCOMPARE(withRecord->sendState, int(TovraSendContext::SendFailed));
    QCOMPARE(withRecord->compose->outbox()->state, qint32(TovraMessage::SendError));
    // A send without a record is signalled by the reset, but its state is left where it was; the
    // one with a record is moved to SendFailed.
    QCOMPARE(withoutRecord->sendState, int(TovraSendContext::SendValidating));

    // A second reset, and a late completion from the worker, reach nobody twice.
    TovraSendContext::addPendingSendRequest(withRecord.get());
    // Listing a completed send again does not revive it: the reset empties the list without a
    // second signal.
    TovraSendContext::clearPendingSendRequests();
    withoutRecord->completeSend();
    QCOMPARE(doneWith.count(), 1);
    QCOMPARE(doneWithout.count(), 1);
}

void tst_TovraSendContext::networkResetMeetsSendsDestroyedMeanwhile()
{
    // Creators drop their sends on their own threads while the send worker resets the network:
    // the reset must never reach a send that is already gone (a use after free under the
    // sanitizers otherwise).
    constexpr int kRounds = 300;
    // With 300 rounds of 64 sends, 19200 sends are destroyed while a reset runs, to give the two
    // threads many chances to meet.
    constexpr int kSends = 64;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<TovraSendContext *> sends;
        for (int i = 0; i < kSends; ++i) {
            // The empty body keeps these sends without a record, so the rounds add no messages to
            // the conversation. The thread below deletes them all.
            auto *send = new TovraSendContext(1000, m_convo, QByteArray(), QList<TovraUser *>());
            TovraSendContext::addPendingSendRequest(send);
            sends.push_back(send);
        }
        // The creator thread spins on this flag, so the deletions and the reset start at nearly
        // the same moment instead of one after the other.
        std::atomic<bool> go { false };
        std::thread creator([&] {
            while (!go.load())
                std::this_thread::yield();
            for (TovraSendContext *send : sends)
                delete send;
        });
        go = true;
        TovraSendContext::clearPendingSendRequests();
        // The thread uses go and sends by reference, so it must finish before they leave scope.
        // Joining before the check also matters because a failing QVERIFY returns, and destroying
        // a thread that was not joined ends the program.
        creator.join();
        // Holds whichever side won: a send leaves the list either through its own destruction or
        // through the reset.
        QVERIFY(TovraSendContext::pendingSendRequests().isEmpty());
    }
}

void tst_TovraSendContext::appsForRestrictedTargets()
{
    TovraUser *carol = m_accounts.contact(QStringLiteral("carol"));
    QVERIFY(carol);
    // The test needs two devices to tell the order of the target from the order in Bob's own list.
    QCOMPARE(m_bob->apps.size(), 2);
    TovraCore::TovraApp *first = m_bob->apps.at(0);
    TovraCore::TovraApp *second = m_bob->apps.at(1);
    // Bob's devices are named in reverse, and the answer must follow that order. Carol's only
    // device id is unknown, which gives an empty list, not a fallback to all her devices; the
    // context is accepted all the same.
    TovraSendContext context(4007, m_convo, QByteArray("recovery"),
        QList<TovraSendTarget> { { m_bob, { second->getAppID(), first->getAppID() } },
            { carol, { QStringLiteral("no such device") } } });
    QCOMPARE(context.status, 1);
    QCOMPARE(names(context.recipients), (QStringList { "bob", "carol" }));
    QCOMPARE(context.appsForUser(m_bob), (QList<TovraCore::TovraApp *> { second, first }));
    QVERIFY(context.appsForUser(carol).isEmpty());
    // A user without a target entry: every device.
    TovraSendContext plain(1000, m_convo, QByteArray("x"), QList<TovraUser *>());
    QCOMPARE(plain.appsForUser(m_bob), m_bob->apps);
    // A null user is allowed and yields no devices.
    QVERIFY(plain.appsForUser(nullptr).isEmpty());
}

// Starts an application object without a GUI, which gives the signals and the waiting checks their
// event loop. The moc file has to be included below because the test class is declared in this
// source file.
QTEST_GUILESS_MAIN(tst_TovraSendContext)
#include "tst_TovraSendContext.moc"
