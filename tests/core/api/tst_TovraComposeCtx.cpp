// The composition of one outgoing message against the test server: the record, the receipt and the
// server's answer, with the steps in the order the send road takes them (outbox before recipients).

#include "ComposeTestSupport.h"
#include "core/api/TovraComposeCtx.h"
#include "core/model/TovraConvoMember.h"
#include "core/model/TovraOutbox.h"

#include <QtTest>

#include <memory>

using ComposeTest::textBody;
using TovraCore::TovraComposeCtx;
using TovraCore::TovraConvo;
using TovraCore::TovraConvoMember;
using TovraCore::TovraMessage;
using TovraCore::TovraOutbox;
using TovraCore::TovraSendReceipt;
using TovraCore::TovraUser;

// Takes one message composition through its steps and checks what each leaves behind in the
// conversation, in the database and in the composition's status. The steps build on each other:
// body, outbox record, recipients, receipt, and last the server's reply, which turns the temporary
// record into a posted one. Each test gets a freshly opened session, with a contact and a
// one-to-one conversation that the tests share through members. A status of 1 means that the
// composition can go on; negative values name the step that failed.
class tst_TovraComposeCtx : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void postedMessageTakesTheServerId();
    void outboxAndReceiptAreMadeOnce();
    void recordsOfRoomRecoveryStayOutOfTheConversation_data();
    void recordsOfRoomRecoveryStayOutOfTheConversation();
    void refusedReceiptIsAskedForAgain();
    void addRecipientResults_data();
    void addRecipientResults();
    void postReplyCodes_data();
    void postReplyCodes();
    void cleanupTimeIsOnlyLowered_data();
    void cleanupTimeIsOnlyLowered();
    void negativeTtlIsWarnedAndPassedOn();

private:
    // A one-to-one composition to Bob with body, outbox and Bob's devices; null on a failed step.
    std::unique_ptr<TovraComposeCtx> composeToBob(qint32 ttl = 3600);

    ComposeTest::Accounts m_accounts;
    // Set anew by init for each test, because the user and the conversation are fetched again
    // after the session has been opened.
    TovraUser *m_bob = nullptr;
    TovraConvo *m_convo = nullptr;
    // getReceipt returns a plain pointer that this member takes over, while the composition goes
    // on returning the same pointer from receipt(). It must therefore be deleted here and nowhere
    // else.
    std::unique_ptr<TovraSendReceipt> m_receipt; // the send context's part in these tests
};

void tst_TovraComposeCtx::initTestCase()
{
    QVERIFY(m_accounts.setUp());
}

void tst_TovraComposeCtx::cleanupTestCase()
{
    m_accounts.tearDown();
}

void tst_TovraComposeCtx::init()
{
    QVERIFY(m_accounts.open());
    m_bob = m_accounts.contact(QStringLiteral("bob"));
    QVERIFY(m_bob);
    // The delivery test expects one download for each of Bob's devices, so a different number is
    // caught here, before it can confuse a later check.
    QCOMPARE(m_bob->apps.size(), 2);
    m_convo = ComposeTest::Accounts::conversation({ m_bob }, TovraConvo::OneToOne);
    QVERIFY(m_convo);
}

// The receipt goes first, while the session it was made in is still open.
void tst_TovraComposeCtx::cleanup()
{
    m_receipt.reset();
    m_accounts.close();
}

// The steps stand in one condition, so the first that fails ends the chain and the later ones are
// not tried. Callers check the result for null before they use it.
std::unique_ptr<TovraComposeCtx> tst_TovraComposeCtx::composeToBob(qint32 ttl)
{
    auto compose = std::make_unique<TovraComposeCtx>(1000, m_convo);
    if (compose->status() != 1 || compose->setTTL(ttl) != 1 || compose->setBOR(0) != 1
        || compose->setData(textBody(QStringLiteral("hello"))) != 1
        || !compose->getOutbox(textBody(QStringLiteral("hello")))
        || compose->addRecipient(m_bob, m_bob->apps) != 1)
        return nullptr;
    return compose;
}

// The full road of one message: the unsent record, its delivery to the test server, the switch to
// the server's id, and a second answer that must not undo that switch.
void tst_TovraComposeCtx::postedMessageTakesTheServerId()
{
    const QByteArray body = textBody(QStringLiteral("hello Bob"));
    TovraComposeCtx compose(1000, m_convo);
    QCOMPARE(compose.status(), 1);
    QVERIFY(!compose.composeHandle().isEmpty());
    QCOMPARE(compose.setTTL(3600), 1);
    QCOMPARE(compose.setBOR(0), 1);
    QCOMPARE(compose.setData(body), 1);

    // The record exists before any recipient is known, unsent and listed under its temporary id.
    TovraOutbox *outbox = compose.getOutbox(body);
    QVERIFY(outbox);
    QCOMPARE(outbox->state, qint32(TovraMessage::Unsent));
    QCOMPARE(outbox->type, 1000);
    QVERIFY(outbox->msgID.isEmpty());
    // Until the server answers, the message has only a temporary id, and the conversation finds it
    // under that one.
    QVERIFY(!outbox->tMsgID.isEmpty());
    // The expiry is the record's time plus the TTL of 3600 seconds. It is worked out again when
    // the first answer brings the server's time.
    QCOMPARE(outbox->destructTime, outbox->timestamp + 3600);
    QCOMPARE(outbox->bodyData, body);
    QVERIFY(outbox->messageBody()); // parsed for the message list
    QCOMPARE(outbox->convo, m_convo);
    QCOMPARE(m_convo->findMessage(outbox->tMsgID), outbox);
    // An id of -1 would mean that the record has no row in the database yet; the query further
    // down relies on that row.
    QVERIFY(outbox->id != -1);

    QCOMPARE(compose.addRecipient(m_bob, m_bob->apps), 1);
    QCOMPARE(compose.recipients(), QList<TovraUser *>({ m_bob }));
    // The empty list gives no expected signing keys, so no key is compared for this receipt.
    m_receipt.reset(compose.getReceipt(m_accounts.fixture.clockNow, {}));
    QVERIFY(m_receipt);
    QVERIFY(!m_receipt->blob.isEmpty());
    QVERIFY(!m_receipt->jsonSecure.isEmpty());
    QVERIFY(!outbox->bodyKey.isEmpty()); // the key of the packet that is posted

    tovratest::Delivery delivery;
    QVERIFY(m_accounts.fixture.server().deliver(
        m_accounts.fixture.alice.appId, m_receipt->jsonSecure, m_receipt->blob, &delivery));
    QCOMPARE(delivery.downloads.size(), 2); // both of Bob's devices

    // Kept now because a successful answer empties tMsgID, and the check below needs the old id to
    // show that nothing is found under it any more.
    const QString temporary = outbox->tMsgID;
    // The return value is the server's own code, 0 for accepted, whereas status() uses 1 for good.
    QCOMPARE(compose.processPostResult(delivery.postReply), 0);
    QCOMPARE(compose.status(), 1);
    QCOMPARE(outbox->msgID, delivery.msgId);
    QVERIFY(outbox->tMsgID.isEmpty());
    QCOMPARE(m_convo->findMessage(delivery.msgId), outbox);
    QVERIFY(!m_convo->findMessage(temporary));
    QCOMPARE(outbox->destructTime, outbox->timestamp + 3600);
    // The conversation had no earlier cleanup planned, so the expiry of this message becomes the
    // next cleanup time.
    QCOMPARE(m_convo->nextCleanupTime.load(), outbox->destructTime);
    // Read from the table itself, to show that the new id was written and not only set on the
    // object.
    QCOMPARE(ModelTest::scalar(
                 QStringLiteral("SELECT msgID FROM Tovra_Message WHERE _id = ?"), { outbox->id })
                 .toString(),
        delivery.msgId);

    // A second answer only moves time and order; the id and expiry stay.
    const qint32 expiry = outbox->destructTime;
    const QString otherId(40, QLatin1Char('f'));
    QCOMPARE(compose.processPostResult(m_accounts.postReply(0, otherId, 1800000000, 77)), 0);
    QCOMPARE(outbox->msgID, delivery.msgId);
    QCOMPARE(outbox->timestamp, 1800000000);
    QCOMPARE(outbox->usec, 77);
    // The expiry no longer follows the timestamp here: the time has moved to 1800000000, but the
    // message still ends when the first answer said.
    QCOMPARE(outbox->destructTime, expiry);
}

// Both objects are made by the first call and returned unchanged by later ones, so a repeated send
// cannot produce a second record or a second key.
void tst_TovraComposeCtx::outboxAndReceiptAreMadeOnce()
{
    auto compose = composeToBob();
    QVERIFY(compose);
    // The record already exists, so the empty body passed here is ignored; the tests use this as a
    // plain way to get at the record.
    TovraOutbox *outbox = compose->getOutbox(QByteArray());
    QVERIFY(outbox);
    QCOMPARE(compose->getOutbox(textBody(QStringLiteral("something else"))), outbox);
    QCOMPARE(outbox->bodyData, textBody(QStringLiteral("hello")));

    m_receipt.reset(compose->getReceipt(1, {}));
    QVERIFY(m_receipt);
    const QByteArray key = outbox->bodyKey;
    // Later calls return the cached receipt, whatever they pass.
    TovraConvoMember wrongKey(m_bob->id, QStringLiteral("bob"), QByteArray("not the key"));
    QCOMPARE(compose->getReceipt(2, { &wrongKey }), m_receipt.get());
    QCOMPARE(compose->status(), 1);
    // A new body key would no longer fit the packet already encoded in the receipt.
    QCOMPARE(outbox->bodyKey, key);
    QCOMPARE(compose->receipt(), m_receipt.get());
}

// The type alone decides: 4001 is listed like a text, while 4006 and 4007 get a record that the
// conversation does not show.
void tst_TovraComposeCtx::recordsOfRoomRecoveryStayOutOfTheConversation_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("listed");
    QTest::newRow("text") << 1000 << true;
    QTest::newRow("control 4001") << 4001 << true;
    QTest::newRow("recovery request") << 4006 << false;
    QTest::newRow("recovery response") << 4007 << false;
}

// An unlisted record is still returned by getOutbox, but it is missing from the message list,
// cannot be found by its temporary id and has no link to the conversation.
void tst_TovraComposeCtx::recordsOfRoomRecoveryStayOutOfTheConversation()
{
    QFETCH(int, type);
    QFETCH(bool, listed);
    const int before = m_convo->messageList.count();
    TovraComposeCtx compose(type, m_convo);
    QCOMPARE(compose.setData(QByteArray("control body")), 1);
    TovraOutbox *outbox = compose.getOutbox(QByteArray("control body"));
    QVERIFY(outbox);
    QCOMPARE(outbox->type, type);
    QCOMPARE(m_convo->findMessage(outbox->tMsgID) == outbox, listed);
    // Compared with the number before, so messages already in the conversation do not matter.
    QCOMPARE(m_convo->messageList.count(), before + (listed ? 1 : 0));
    QCOMPARE(outbox->convo == m_convo, listed);
}

// A refused receipt is not final: the same composition goes through two refusals and then
// succeeds, once the missing recipient and the right key are there.
void tst_TovraComposeCtx::refusedReceiptIsAskedForAgain()
{
    TovraComposeCtx compose(1000, m_convo);
    compose.setData(textBody(QStringLiteral("x")));
    QVERIFY(compose.getOutbox(textBody(QStringLiteral("x"))));
    // No recipient yet: nothing to encode for.
    QVERIFY(!compose.getReceipt(1, {}));
    // The same -34 as for a recipient without devices: there is no device to encode the message
    // for.
    QCOMPARE(compose.status(), -34);
    QVERIFY(!compose.receipt());
    // The reply itself reads as a success, but without a receipt nothing can have been posted, so
    // it is turned down with -2.
    QCOMPARE(compose.processPostResult(m_accounts.postReply(0, QString(40, 'a'), 5, 5)), -2);

    // Adding a recipient works although the status is still negative from the failed receipt.
    QCOMPARE(compose.addRecipient(m_bob, m_bob->apps), 1);
    // Bob's stored key does not match the one the client expects: refused, not cached.
    TovraConvoMember wrongKey(m_bob->id, QStringLiteral("bob"), QByteArray("stale key"));
    QVERIFY(!compose.getReceipt(1, { &wrongKey }));
    QCOMPARE(compose.status(), -33);
    QVERIFY(!compose.receipt());

    // This key comes from the server's account, so it matches the one stored for Bob, and the
    // status returns from -33 to 1.
    TovraConvoMember rightKey(
        m_bob->id, QStringLiteral("bob"), m_accounts.fixture.server().userSigningKey("bob"));
    m_receipt.reset(compose.getReceipt(1, { &rightKey }));
    QVERIFY(m_receipt);
    QCOMPARE(compose.status(), 1);
    QCOMPARE(compose.receipt(), m_receipt.get());
}

void tst_TovraComposeCtx::addRecipientResults_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("statusAfter");
    QTest::addColumn<bool>("kept");
    // A null user is only reported by the return value and leaves the status at 1. The two rows
    // after it also put their code into the status.
    QTest::newRow("null user") << "null" << -1 << 1 << false;
    QTest::newRow("no device") << "none" << -34 << -34 << false;
    QTest::newRow("another user's device") << "foreign" << -31 << -31 << false;
    QTest::newRow("own devices") << "bob" << 1 << 1 << true;
}

// Each row hands over a different pair of user and devices. A refused pair must leave the
// recipient list empty, without a half-added user in it.
void tst_TovraComposeCtx::addRecipientResults()
{
    QFETCH(QString, who);
    QFETCH(int, result);
    QFETCH(int, statusAfter);
    QFETCH(bool, kept);
    TovraComposeCtx compose(1000, m_convo);
    QCOMPARE(compose.setData(textBody(QStringLiteral("x"))), 1);
    // A copy of the list, so clearing or replacing it does not touch the devices of m_bob.
    QList<TovraCore::TovraApp *> apps = m_bob->apps;
    if (who == QLatin1String("none"))
        apps.clear();
    // Carol's devices are passed together with Bob as the user, and a device must belong to the
    // user it is added for.
    if (who == QLatin1String("foreign")) {
        TovraUser *carol = m_accounts.contact(QStringLiteral("carol"));
        QVERIFY(carol);
        apps = carol->apps;
    }
    TovraUser *user = who == QLatin1String("null") ? nullptr : m_bob;
    QCOMPARE(compose.addRecipient(user, apps), result);
    QCOMPARE(compose.status(), statusAfter);
    QCOMPARE(compose.recipients().contains(m_bob), kept);
    QCOMPARE(compose.recipients().size(), kept ? 1 : 0);
}

// A refusal by the server is returned as its code and leaves the status at 1, as the reply was
// read properly. An unreadable reply gives -1 and a bad status, and the api column is not used for
// it.
void tst_TovraComposeCtx::postReplyCodes_data()
{
    QTest::addColumn<int>("api");
    QTest::addColumn<bool>("garbage");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("statusOk");
    QTest::newRow("refused by the server") << 4 << false << 4 << true;
    QTest::newRow("server code 23") << 23 << false << 23 << true;
    QTest::newRow("unreadable reply") << 0 << true << -1 << false;
}

void tst_TovraComposeCtx::postReplyCodes()
{
    QFETCH(int, api);
    QFETCH(bool, garbage);
    QFETCH(int, expected);
    QFETCH(bool, statusOk);
    auto compose = composeToBob();
    QVERIFY(compose);
    m_receipt.reset(compose->getReceipt(1, {}));
    QVERIFY(m_receipt);
    TovraOutbox *outbox = compose->getOutbox(QByteArray());
    // The values before the reply are kept, since the test is about what must not change.
    const QString temporary = outbox->tMsgID;
    const qint32 timestamp = outbox->timestamp;
    const qint32 cleanup = m_convo->nextCleanupTime.load();
    // The reply carries the time 1900000000, far from the record's own time, so a timestamp taken
    // over by mistake would show.
    const QByteArray reply = garbage
        ? QByteArray("not a sealed reply")
        : m_accounts.postReply(api, QString(40, QLatin1Char('c')), 1900000000, 3);
    QCOMPARE(compose->processPostResult(reply), expected);
    QCOMPARE(compose->status() == 1, statusOk);
    // The record keeps its temporary id and time: only a success moves it.
    QVERIFY(outbox->msgID.isEmpty());
    QCOMPARE(outbox->tMsgID, temporary);
    QCOMPARE(outbox->timestamp, timestamp);
    QCOMPARE(m_convo->nextCleanupTime.load(), cleanup);
}

// The reply is dated 1700001000, so a TTL of 3600 gives an expiry of 1700004600. That is below
// 2100000000 and replaces it, but it is above 100 and leaves that cleanup in place.
void tst_TovraComposeCtx::cleanupTimeIsOnlyLowered_data()
{
    QTest::addColumn<int>("ttl");
    QTest::addColumn<int>("preset");
    QTest::addColumn<bool>("lowered");
    QTest::newRow("expiring message, nothing scheduled") << 3600 << TovraConvo::kNoCleanup << true;
    QTest::newRow("expiring message, later cleanup") << 3600 << 2100000000 << true;
    QTest::newRow("expiring message, earlier cleanup") << 3600 << 100 << false;
    // Without a TTL the expiry is 0. It must not be taken for a very early time, or the
    // conversation would be cleaned up at once.
    QTest::newRow("message without expiry") << 0 << TovraConvo::kNoCleanup << false;
}

void tst_TovraComposeCtx::cleanupTimeIsOnlyLowered()
{
    QFETCH(int, ttl);
    QFETCH(int, preset);
    QFETCH(bool, lowered);
    auto compose = composeToBob(ttl);
    QVERIFY(compose);
    m_receipt.reset(compose->getReceipt(1, {}));
    QVERIFY(m_receipt);
    // Set right before the reply, so nothing done by the earlier steps can change the starting
    // value of the row.
    m_convo->nextCleanupTime = preset;
    QCOMPARE(compose->processPostResult(
                 m_accounts.postReply(0, QString(40, QLatin1Char('d')), 1700001000, 0)),
        0);
    TovraOutbox *outbox = compose->getOutbox(QByteArray());
    QCOMPARE(outbox->destructTime, ttl ? 1700001000 + ttl : 0);
    QCOMPARE(m_convo->nextCleanupTime.load(), lowered ? outbox->destructTime : preset);
}

// A negative TTL is neither refused nor raised to 0: the call returns 1, writes a warning, and the
// record keeps -5.
void tst_TovraComposeCtx::negativeTtlIsWarnedAndPassedOn()
{
    TovraComposeCtx compose(1000, m_convo);
    // Has to stand before the call that writes the message. The test also fails if the warning
    // does not come.
    QTest::ignoreMessage(QtWarningMsg, "Warning: a TTL of -5 is being set!");
    QCOMPARE(compose.setTTL(-5), 1);
    compose.setData(textBody(QStringLiteral("x")));
    TovraOutbox *outbox = compose.getOutbox(textBody(QStringLiteral("x")));
    QVERIFY(outbox);
    QCOMPARE(outbox->ttl, -5);
}

// A main function without a GUI application is enough for these tests.
QTEST_GUILESS_MAIN(tst_TovraComposeCtx)
#include "tst_TovraComposeCtx.moc"
