// The open acknowledgement of a message: its preconditions, the request it sends, what the
// server's answer changes, and the state-sync manager posting it through the runtime.

#include "core/api/TovraAPICodeStrings.h"
#include "core/api/TovraStatusStrings.h"
#include "core/api/TovraSyncMsgStateContext.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraStateSyncMan.h"
#include "core/runtime/TovraRuntime.h"
#include "support/world/World.h"

#include <QtTest>

using TovraCore::TovraConvo;
using TovraCore::TovraInbox;
using TovraCore::TovraMessage;
using TovraCore::TovraUser;

namespace {
// Equals the 1700000000 that storeFlagged() passes to the message plus its ttl of 3600. The
// replies in the tests are set relative to it.
constexpr qint32 kDestruct = 1700003600;

// Asks the table and not the message object, so a flag cleared only in memory is noticed. A
// missing row also gives false, which is why storeFlagged() insists on a successful save first.
bool flaggedInDatabase(const QString &msgID)
{
    return tovratest::World::count(
               QStringLiteral("Tovra_Message WHERE msgID = ? AND needsSync = 1"), { msgID })
        == 1;
}
} // namespace

// One runtime and one world serve all tests, while init() opens the database and creates a
// conversation with bob for each. The tests store a message that still needs its acknowledgement,
// set the server's reply, and either run a context directly or let the state-sync manager post
// one. Afterwards they compare the object, the database row and the request the server received.
class tst_TovraSyncMsgStateContext : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void preconditions_data();
    void preconditions();
    void reply_data();
    void reply();
    void stateSyncPostsThroughTheRuntime();

private:
    TovraInbox *storeFlagged(const QString &msgID);
    tovratest::World m_world;
    QTemporaryDir m_runtimeRoot;
    // Set in init() and valid only until cleanup() drops it.
    TovraConvo *m_convo = nullptr;
};

void tst_TovraSyncMsgStateContext::initTestCase()
{
    // The runtime with its task service alone: the state-sync manager posts through it.
    TovraTestRuntimeHost &runtime = TovraTestHosts::shared().runtime;
    // Both hooks are set before runtimeInit(), so they are in place when start-up needs them.
    runtime.on_createEnvironmentMgr = [] { return nullptr; }; // the world keeps its own
    runtime.on_setProductType = [](int) {};
    // Static storage keeps the argument array valid after this function returns. The closing
    // nullptr is not part of the count of 1 passed below.
    static QByteArray program("tst_TovraSyncMsgStateContext");
    static char *argv[] = { program.data(), nullptr };
    runtimeInit(1, argv, 3, QStringLiteral("Tovra, LLC"), QStringLiteral("TovraLumo"),
        QStringLiteral("https://127.0.0.1/117/src"), QString(), true, 0, m_runtimeRoot.path(), 1);
    QVERIFY(runtimeStarted());
    QVERIFY(runtimeTaskService());
    // The world is given the runtime's own task service, so contexts run by a test and those
    // posted by the state-sync manager go through the same one.
    QVERIFY(m_world.setUpBareServer(runtimeTaskService()));
}

void tst_TovraSyncMsgStateContext::cleanupTestCase()
{
    // The world uses the runtime's task service, so it has to be taken down before the runtime is.
    m_world.tearDown();
    runtimeShutdown();
}

void tst_TovraSyncMsgStateContext::init()
{
    QVERIFY(m_world.openDatabase());
    QVERIFY(m_world.storeKeys(m_world.alice.appId));
    TovraUser *bob = m_world.userWithDevices(QStringLiteral("bob"));
    QVERIFY(bob);
    // No save call follows: the constructor itself has to store the conversation, and an id still
    // at -1 means it did not.
    m_convo = new TovraConvo(TovraConvo::computeVGroupID({ bob }, TovraConvo::OneToOne), QString(),
        { bob }, 3600, TovraConvo::OneToOne, true, 0);
    QVERIFY(m_convo->id != -1);
}

void tst_TovraSyncMsgStateContext::cleanup()
{
    m_convo = nullptr;
    m_world.closeDatabase();
}

// Stores a downloaded message whose acknowledgement is still due and returns it, or nullptr if
// saving failed. On success the message is in the conversation's list and the tests must not
// delete it.
TovraInbox *tst_TovraSyncMsgStateContext::storeFlagged(const QString &msgID)
{
    auto *m = new TovraInbox(TovraMessage::Downloaded, false, msgID, m_convo->vGroupID, 1000, 0,
        1700000000, 1000, QStringLiteral("app-hash"), QStringLiteral("user-hash"), 0);
    m->convo = m_convo;
    m->ttl = 3600;
    m->destructTime = kDestruct;
    // Set before Save() so that the flag is written with the row, where flaggedInDatabase() looks
    // for it.
    m->needsSync = true;
    m->dirty = true;
    if (!m->Save() || m->id == -1) {
        delete m;
        return nullptr;
    }
    // Added only once it is saved, so the list never holds a message deleted on the failure path.
    // The context is given ids alone, so the object has to be reachable through its conversation
    // for its fields to change.
    m_convo->messageList.addItem(msgID, m);
    return m;
}

void tst_TovraSyncMsgStateContext::preconditions_data()
{
    QTest::addColumn<QString>("msgId");
    QTest::addColumn<QString>("vGroupId");
    QTest::addColumn<QString>("errorText");
    QTest::newRow("no message id") << QString() << "G1"
                                   << "Invalid msgId specified.";
    // Null and empty ids are different QString values but must be refused with the same text.
    QTest::newRow("empty message id") << ""
                                      << "G1"
                                      << "Invalid msgId specified.";
    QTest::newRow("no conversation id") << "m1" << QString() << "Invalid vGroupId specified.";
    // A null error text marks the accepted case; the test derives both the expected result and the
    // expected number of requests from it.
    QTest::newRow("both") << "m1"
                          << "G1" << QString();
}

void tst_TovraSyncMsgStateContext::preconditions()
{
    QFETCH(QString, msgId);
    QFETCH(QString, vGroupId);
    QFETCH(QString, errorText);
    // The server is shared by all tests and keeps its list of requests, so only the difference
    // counts.
    const int before = m_world.http->requests().size();
    m_world.http->setReply("/117/src/newMessageCheck.php",
        { 200,
            m_world.sealed({ { QStringLiteral("api"), 0 }, { QStringLiteral("cleanup"), 1.0 } }) });
    TovraSyncMsgStateContext context(msgId, QStringLiteral("ack-text"), vGroupId);
    QCOMPARE(context.checkPreconditions(), errorText.isNull());
    QCOMPARE(context.errorText, errorText);
    // run() is expected to return true for refused rows as well: it tells that the context
    // completed, not that it succeeded.
    QVERIFY(m_world.run(&context));
    // Refused before anything is built: nothing reaches the server.
    QCOMPARE(m_world.http->requests().size(), before + (errorText.isNull() ? 1 : 0));
    // The run must leave the text of the failed precondition in place and not cover it with a more
    // general one.
    if (!errorText.isNull())
        QCOMPARE(context.errorText, errorText);
}

void tst_TovraSyncMsgStateContext::reply_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("api");
    QTest::addColumn<qint64>("cleanup");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<qint32>("cleanupAfter");
    QTest::addColumn<QString>("errorText");
    // The destruction time can only move forward to an earlier moment. A reply of kDestruct + 500
    // is accepted and clears the flag, but the stored time stays; kDestruct - 500 in the next row
    // replaces it.
    QTest::newRow("later destruction time")
        << "code" << 0 << qint64(kDestruct + 500) << true << kDestruct << QString();
    QTest::newRow("earlier destruction time")
        << "code" << 0 << qint64(kDestruct - 500) << true << kDestruct - 500 << QString();
    // Zero does not count as a time: the reply is rejected although its api code is 0, and the
    // message stays flagged.
    QTest::newRow("no destruction time")
        << "code" << 0 << qint64(0) << false << kDestruct << "Could not process response data.";
    // An error code outweighs the rest of the reply, so the earlier time sent with it must not be
    // applied.
    QTest::newRow("server error") << "code" << 5 << qint64(kDestruct - 500) << false << kDestruct
                                  << TovraAPICodeStrings::codeText(5);
    // The body is sent unsealed, so the -1 and the 0 in this row never reach the client.
    QTest::newRow("unreadable") << "garbage" << -1 << qint64(0) << false << kDestruct
                                << TovraStatusStrings::statusText(-19);
}

void tst_TovraSyncMsgStateContext::reply()
{
    QFETCH(QString, kind);
    QFETCH(int, api);
    QFETCH(qint64, cleanup);
    QFETCH(bool, accepted);
    QFETCH(qint32, cleanupAfter);
    QFETCH(QString, errorText);
    TovraInbox *m = storeFlagged(QStringLiteral("acked"));
    QVERIFY(m);
    // Built by the same function of the state-sync manager, so the text has the real form and can
    // be opened on the server side below.
    const QString text = TovraCore::TovraStateSyncMan::openAckText(m);
    QVERIFY(!text.isEmpty());
    const QByteArray body = kind == QLatin1String("garbage")
        ? QByteArrayLiteral("not a sealed reply")
        : m_world.sealed(
            { { QStringLiteral("api"), api }, { QStringLiteral("cleanup"), double(cleanup) } });
    m_world.http->setReply("/117/src/newMessageCheck.php", { 200, body });

    TovraSyncMsgStateContext context(m->msgID, text, m_convo->vGroupID);
    QCOMPARE(int(context.requestType), int(RequestSyncMsgState));
    QVERIFY(m_world.run(&context));
    QCOMPARE(context.succeeded(), accepted);
    QCOMPARE(context.errorText, errorText);
    // A reply that is not accepted leaves the flag set, in memory and in the table, so the
    // acknowledgement is still due.
    QCOMPARE(m->needsSync, !accepted);
    QCOMPARE(flaggedInDatabase(QStringLiteral("acked")), !accepted);
    QCOMPARE(m->getCleanupTime(), cleanupAfter);

    const LoopbackHttpServer::Request sent = m_world.http->requests().last();
    QCOMPARE(sent.path, QByteArrayLiteral("/117/src/newMessageCheck.php"));
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(sent.partNames(), (QList<QByteArray> { "json_secure", "json_id" }));
    QCOMPARE(QString::fromUtf8(sent.parts.at(0).body), text);
    QCOMPARE(QString::fromUtf8(sent.parts.at(1).body), m_world.alice.appId);
    QJsonObject request;
    // Opening the text with the account of the app id proves that the server can read it, and that
    // the message id inside is the right one.
    QVERIFY(m_world.deployment->accounts().openRequest(m_world.alice.appId, text, &request));
    QCOMPARE(request.value(QStringLiteral("msgid")).toString(), QStringLiteral("acked"));
}

void tst_TovraSyncMsgStateContext::stateSyncPostsThroughTheRuntime()
{
    TovraInbox *m = storeFlagged(QStringLiteral("flagged"));
    QVERIFY(m);
    m_world.http->setReply("/117/src/newMessageCheck.php",
        { 200,
            m_world.sealed({ { QStringLiteral("api"), 0 },
                { QStringLiteral("cleanup"), double(kDestruct - 100) } }) });
    const int before = m_world.http->requests().size();
    QVERIFY(m_world.session->stateSyncMan());
    // The test creates no context here: the manager has to find the flagged message, build the
    // request and post it to the runtime's service.
    m_world.session->stateSyncMan()->syncMessageStates();
    QTRY_VERIFY(!flaggedInDatabase(QStringLiteral("flagged")));
    QCOMPARE(m_world.http->requests().size(), before + 1);
    // Waited for separately, since the time in memory need not change at the same moment as the
    // row.
    QTRY_COMPARE(m->getCleanupTime(), kDestruct - 100);
    // Acknowledged: the next pass has nothing to send.
    m_world.session->stateSyncMan()->syncMessageStates();
    // Lets posted tasks finish, so that a needless second request would be in the count below.
    m_world.flushTasks();
    QCOMPARE(m_world.http->requests().size(), before + 1);
}

QTEST_GUILESS_MAIN(tst_TovraSyncMsgStateContext)
#include "tst_TovraSyncMsgStateContext.moc"
