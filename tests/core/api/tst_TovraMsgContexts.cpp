// The message check and download requests against the loopback server: the request each sends,
// the stubs a check reply becomes, and a download decoded into the store.

#include "core/api/TovraAPICodeStrings.h"
#include "core/api/TovraDownloadJobContext.h"
#include "core/api/TovraMsgCheckContext.h"
#include "core/api/TovraMsgDownloadContext.h"
#include "core/api/TovraSessionRequests.h"
#include "core/api/TovraStatusStrings.h"
#include "core/model/ModelTestSupport.h"
#include "core/model/TovraInbox.h"
#include "support/world/World.h"

#include <QJsonArray>
#include <QtTest>

using TovraCore::TovraInbox;
using TovraCore::TovraMessage;
using TovraCore::TovraUser;

namespace {

// One record of a check reply in the form the server uses: the type travels as a string, the times
// as numbers. JSON numbers are doubles, which hold times such as 1700000100 exactly.
QJsonObject checkEntry(const QString &msgId, const QString &sender, const QString &senderApp,
    qint64 ts, int usec, qint64 read)
{
    return { { QStringLiteral("msgid"), msgId },
        { QStringLiteral("vgroupid"), QStringLiteral("G1") },
        { QStringLiteral("type"), QStringLiteral("1000") }, { QStringLiteral("ts"), double(ts) },
        { QStringLiteral("usec"), usec }, { QStringLiteral("read"), double(read) },
        { QStringLiteral("sender"), sender }, { QStringLiteral("sender_app"), senderApp } };
}

// Opens a recorded request with the server's side of Alice's account. The part names are compared
// first, so a request with missing parts sets ok to false before parts.at() is reached. The
// returned object is meaningful only when ok is true.
QJsonObject openedRequest(
    tovratest::World &world, const LoopbackHttpServer::Request &request, bool *ok)
{
    QJsonObject json;
    *ok = request.partNames() == QList<QByteArray>({ "json_secure", "json_id" })
        && QString::fromUtf8(request.parts.at(1).body) == world.alice.appId
        && world.deployment->accounts().openRequest(
            world.alice.appId, QString::fromUtf8(request.parts.at(0).body), &json);
    return json;
}

} // namespace

// The server world lasts for the whole run, while the database is new for a test. The list of
// recorded requests keeps growing, so tests take its size beforehand and compare with that.
class tst_TovraMsgContexts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void checkTurnsTheReplyIntoStubs();
    void checkErrors_data();
    void checkErrors();
    void emptyCheckReplyIsNotReadByTheLibrary();
    void downloadIsDecodedIntoTheStore();
    void downloadWithoutText_data();
    void downloadWithoutText();

private:
    TovraInbox *stub(const QString &msgId);
    QString bobAppHash() const
    {
        // Takes Bob's first device, so the server must know at least one for him.
        return m_world.deployment->accounts().devices(QStringLiteral("bob")).first().appIdHash;
    }
    tovratest::World m_world;
    QList<TovraMessage *> m_owned;
};

void tst_TovraMsgContexts::initTestCase()
{
    QVERIFY(m_world.setUpBareServer());
}

void tst_TovraMsgContexts::cleanupTestCase()
{
    m_world.tearDown();
}

void tst_TovraMsgContexts::init()
{
    QVERIFY(m_world.openDatabase());
    // Alice's private keys go into the new database, because a download could not be unlocked
    // without them.
    QVERIFY(m_world.storeKeys(m_world.alice.appId));
}

void tst_TovraMsgContexts::cleanup()
{
    qDeleteAll(m_owned);
    // Cleared so that the next cleanup does not delete the same messages again.
    m_owned.clear();
    m_world.closeDatabase();
}

// Builds the message as a check would leave it, with no body, and makes Bob and his devices known
// first, so that a later decode can find the sender. Saving and announcing stay off until the job
// commits, and cleanup() deletes the stub.
TovraInbox *tst_TovraMsgContexts::stub(const QString &msgId)
{
    TovraUser *bob = m_world.userWithDevices(QStringLiteral("bob"));
    auto *inbox = new TovraInbox(TovraMessage::Undownloaded, true, msgId, QString(), 1000, 0,
        qint32(m_world.clockNow), 7000, bobAppHash(), bob ? bob->userIdHash() : QString(), 1);
    inbox->saveEnabled = false;
    inbox->notifyEnabled = false;
    m_owned.append(inbox);
    return inbox;
}

// Feeds three records through a real request: an unread one from Bob, one from Bob that was
// already read, and one of Alice's own. Together they cover a new sender, a known sender and the
// user herself.
void tst_TovraMsgContexts::checkTurnsTheReplyIntoStubs()
{
    const QString first(32, QLatin1Char('1'));
    const QString second(32, QLatin1Char('2'));
    const QString own(32, QLatin1Char('3'));
    const QString bobApp = bobAppHash();
    const QJsonObject reply {
        { QStringLiteral("api"), 0 },
        { QStringLiteral("messages"),
            QJsonArray { checkEntry(first, QStringLiteral("bob"), bobApp, 1700000100, 250, 0),
                checkEntry(second, QStringLiteral("bob"), bobApp, 1700000200, 0, 1700000300),
                checkEntry(own, QStringLiteral("alice"), QStringLiteral("a1"), 1700000400, 9, 0) } }
    };
    m_world.http->setReply("/117/src/newMessageCheck.php", { 200, m_world.sealed(reply) });
    const int before = m_world.http->requests().size();

    TovraMsgCheckContext context(8, SyncOnLogin);
    QCOMPARE(int(context.requestType), int(RequestMessageCheck));
    QVERIFY(m_world.run(&context));
    // run() only tells that the request came to an end, so success is asked for separately.
    QVERIFY2(context.succeeded(), qPrintable(context.errorText));
    QVERIFY(!context.idSuspended && !context.accountSuspended);
    QCOMPARE(context.syncReason, int(SyncOnLogin));
    QCOMPARE(context.requestId, 8);

    const QList<LoopbackHttpServer::Request> requests = m_world.http->requests();
    QCOMPARE(requests.size(), before + 1);
    QCOMPARE(requests.last().path, QByteArrayLiteral("/117/src/newMessageCheck.php"));
    bool ok = false;
    const QJsonObject sent = openedRequest(m_world, requests.last(), &ok);
    QVERIFY(ok);
    QCOMPARE(sent.value(QStringLiteral("op")).toString(), QStringLiteral("messageCheck"));

    // Takes the stubs out of the context, which is left empty. From here they belong to the test,
    // so they are handed to m_owned at once, before a failing check can return.
    QList<TovraInbox *> stubs = context.takeResults();
    QVERIFY(context.results.isEmpty());
    m_owned.append(QList<TovraMessage *>(stubs.cbegin(), stubs.cend()));
    QCOMPARE(stubs.size(), 3);
    TovraUser *bob = TovraUser::findInList(stubs.at(0)->senderUserID);
    QVERIFY(bob);
    QCOMPARE(bob->getUserName(), QStringLiteral("bob"));
    // The first record made Bob known; the second found him; Alice was known all along.
    QCOMPARE(stubs.at(0)->newSender, true);
    QCOMPARE(stubs.at(1)->newSender, false);
    QCOMPARE(stubs.at(2)->newSender, false);
    QCOMPARE(stubs.at(2)->senderUserID, TovraUser::getSelfUser()->userIdHash());
    QCOMPARE(stubs.at(0)->getSenderUser(), bob);

    // The second record is the one with a read time, so it shows that 1700000200 and 1700000300
    // end up in the right fields and that the type string "1000" becomes a number.
    const TovraInbox *s = stubs.at(1);
    QCOMPARE(s->state, qint32(TovraMessage::Undownloaded));
    QCOMPARE(s->msgID, second);
    QCOMPARE(s->vGroupID, QStringLiteral("G1"));
    QCOMPARE(s->type, 1000);
    QCOMPARE(s->msgClass, qint32(TovraMessage::ClassText));
    QCOMPARE(s->timestamp, 1700000200);
    QCOMPARE(s->readTimestamp, 1700000300);
    QCOMPARE(s->senderAppID, bobApp);
    // A check brings no content; the body stays empty until the message is downloaded.
    QVERIFY(s->bodyData.isEmpty());
    QVERIFY(!s->convertedOutbox);
    QCOMPARE(stubs.at(0)->usec, 250);
}

// Two results are told apart: api is the code from the reply, status tells how the handling ended.
// A reply that opens with a code other than 0 gives status 1, one that cannot be read gives -19,
// and an empty one gives -1.
void tst_TovraMsgContexts::checkErrors_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("api");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("idSuspended");
    QTest::addColumn<bool>("accountSuspended");
    QTest::addColumn<QString>("errorText");
    QTest::newRow("id suspended") << "code" << 3 << 1 << true << false
                                  << TovraAPICodeStrings::codeText(3);
    QTest::newRow("account suspended")
        << "code" << 4 << 1 << false << true << TovraAPICodeStrings::codeText(4);
    QTest::newRow("other code") << "code" << 16 << 1 << false << false
                                << TovraAPICodeStrings::codeText(16);
    QTest::newRow("unreadable") << "garbage" << -1 << -19 << false << false
                                << TovraAPICodeStrings::codeText(-1);
    // Code 0 with an entry the library refuses: the status text, not the text of code 0 ("OK").
    QTest::newRow("malformed entry")
        << "malformed" << 0 << -19 << false << false << TovraStatusStrings::statusText(-19);
    QTest::newRow("empty") << "empty" << -2 << -1 << false << false
                           << TovraAPICodeStrings::codeText(-2);
}

void tst_TovraMsgContexts::checkErrors()
{
    QFETCH(QString, kind);
    QFETCH(int, api);
    QFETCH(int, status);
    QFETCH(bool, idSuspended);
    QFETCH(bool, accountSuspended);
    QFETCH(QString, errorText);
    // Stays empty for the kind "empty", which none of the branches below handles.
    QByteArray body;
    if (kind == QLatin1String("code")) {
        // A listed message must not become a stub when the code is not 0.
        body = m_world.sealed({ { QStringLiteral("api"), api },
            { QStringLiteral("messages"),
                QJsonArray { checkEntry(QString(32, QLatin1Char('9')), QStringLiteral("bob"),
                    bobAppHash(), 1700000000, 0, 0) } } });
    } else if (kind == QLatin1String("garbage")) {
        body = QByteArrayLiteral("not a sealed reply");
    } else if (kind == QLatin1String("malformed")) {
        QJsonObject entry = checkEntry(
            QString(32, QLatin1Char('8')), QStringLiteral("bob"), bobAppHash(), 0, 0, 0);
        // Replaces the numeric time with a word. The rest of the entry keeps its usual form, so
        // this field is what gets it refused.
        entry.insert(QStringLiteral("ts"), QStringLiteral("yesterday"));
        body = m_world.sealed(
            { { QStringLiteral("api"), 0 }, { QStringLiteral("messages"), QJsonArray { entry } } });
    }
    m_world.http->setReply("/117/src/newMessageCheck.php", { 200, body });
    TovraMsgCheckContext context(1);
    QVERIFY(m_world.run(&context));
    QVERIFY(!context.succeeded());
    QCOMPARE(context.apiStatus, api);
    QCOMPARE(context.status, status);
    QCOMPARE(context.idSuspended, idSuspended);
    QCOMPARE(context.accountSuspended, accountSuspended);
    QCOMPARE(context.errorText, errorText);
    // Holds for all kinds, including the replies that do list a message.
    QVERIFY(context.results.isEmpty());
}

void tst_TovraMsgContexts::emptyCheckReplyIsNotReadByTheLibrary()
{
    // Both start at 0, a value neither call may leave behind, so the checks prove that the two
    // results are really written.
    int status = 0;
    int api = 0;
    QVERIFY(tovraMessageCheckResults(QByteArray(), &status, &api).isEmpty());
    // The pair -1 and -2 belongs to the empty reply alone, which lets a caller tell it from an
    // unreadable one with -19 and -1.
    QCOMPARE(status, -1);
    QCOMPARE(api, -2);
    // One byte reaches the library, which answers differently.
    QVERIFY(tovraMessageCheckResults(QByteArray("x"), &status, &api).isEmpty());
    QCOMPARE(status, -19);
    QCOMPARE(api, -1);
}

// Runs one message the whole way: request, sealed reply, decode within the request, commit and
// save. Afterwards it tries to download the same message again.
void tst_TovraMsgContexts::downloadIsDecodedIntoTheStore()
{
    const ModelTest::SentMessage sent
        = m_world.sendText(m_world.bob, QStringLiteral("alice"), QStringLiteral("hello alice"));
    QVERIFY(!sent.download.isEmpty());
    m_world.http->setReply("/117/src/downloadMessage.php", { 200, sent.download });
    TovraInbox *inbox = stub(sent.msgId);
    const int before = m_world.http->requests().size();
    TovraDownloadJobContext job(1, { inbox });
    job.messageDownloaded(inbox); // the download worker counts the reply first

    TovraMsgDownloadContext context(inbox, &job, 0, SyncOnWake);
    QCOMPARE(int(context.requestType), int(RequestMessageDownload));
    QCOMPARE(context.parentJob, &job);
    QVERIFY(m_world.run(&context));
    QVERIFY2(context.succeeded(), qPrintable(QString::number(context.status)));

    const QList<LoopbackHttpServer::Request> requests = m_world.http->requests();
    QCOMPARE(requests.size(), before + 1);
    QCOMPARE(requests.last().path, QByteArrayLiteral("/117/src/downloadMessage.php"));
    bool ok = false;
    // The request is opened as the server would open it, which proves that the message id was sent
    // inside the sealed part.
    const QJsonObject request = openedRequest(m_world, requests.last(), &ok);
    QVERIFY(ok);
    QCOMPARE(request.value(QStringLiteral("op")).toString(), QStringLiteral("downloadMessage"));
    QCOMPARE(request.value(QStringLiteral("msgid")).toString(), sent.msgId);

    // The job has one message, so a single decode already completes the stage.
    QCOMPARE(job.decodedOk.load(), 1);
    QCOMPARE(job.state(), int(TovraDownloadJobContext::DecodeComplete));
    QVERIFY(inbox->unlocked);
    job.messageCommitted(inbox);
    QVERIFY(job.saveCommitted());
    // The decode alone stores nothing, as the stub has saving off; the row comes from
    // saveCommitted().
    QCOMPARE(m_world.count(QStringLiteral("Tovra_Message WHERE state = 1"), {}), 1);
    QCOMPARE(inbox->bodyText, QStringLiteral("hello alice"));

    // Decoded now: a second download sends nothing and keeps the message.
    TovraMsgDownloadContext again(inbox, &job, 0);
    // The run still completes, although the context finds the message unlocked and builds no
    // request. The failure shows in succeeded().
    QVERIFY(m_world.run(&again));
    QVERIFY(!again.succeeded());
    QCOMPARE(m_world.http->requests().size(), before + 1);
    QVERIFY(!inbox->deleted);
    QCOMPARE(m_world.count(QStringLiteral("Tovra_Message WHERE state = 1"), {}), 1);
}

// In three cases no download request can be built. A message that is already decoded must survive
// this, while the other two end up deleted.
void tst_TovraMsgContexts::downloadWithoutText_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("removed");
    QTest::newRow("decoded already") << "decoded" << false;
    QTest::newRow("marked deleted") << "deleted" << true;
    // The library refuses a download text for a message without an id: the message goes.
    QTest::newRow("text refused") << "refused" << true;
}

void tst_TovraMsgContexts::downloadWithoutText()
{
    QFETCH(QString, kind);
    QFETCH(bool, removed);
    // The empty id is what makes the library refuse the text; the other kinds get a well-formed id
    // of 32 characters.
    TovraInbox *inbox
        = stub(kind == QLatin1String("refused") ? QString() : QString(32, QLatin1Char('d')));
    if (kind == QLatin1String("decoded"))
        inbox->unlocked = true;
    else if (kind == QLatin1String("deleted"))
        inbox->remove(false);
    TovraDownloadJobContext job(2, { inbox });
    TovraMsgDownloadContext context(inbox, &job, 0);
    const int before = m_world.http->requests().size();
    // Expected in all three rows: QtTest fails the row if the line is not logged.
    QTest::ignoreMessage(QtDebugMsg, "MESSAGE DOWNLOAD: Can't generate download message string.");
    QVERIFY(m_world.run(&context));
    QVERIFY(!context.succeeded());
    QCOMPARE(context.errorText, QStringLiteral("Failure to create http request."));
    // The failure happens before sending, so the server must not have seen anything.
    QCOMPARE(m_world.http->requests().size(), before);
    QCOMPARE(inbox->deleted, removed);
    // No reply was decoded, so the job must not count one, not even as an error.
    QCOMPARE(job.decodedTotal.load(), 0);
}

QTEST_GUILESS_MAIN(tst_TovraMsgContexts)
#include "tst_TovraMsgContexts.moc"
