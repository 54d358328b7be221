// Loading the signed-in user's store after sign-in: users and conversations come back into memory,
// expired messages go, undownloaded stubs go unless downloads are legacy.

#include "core/api/TovraDatabaseLoadContext.h"
#include "core/model/TovraInbox.h"
#include "core/store/TovraGlobalLists.h"
#include "support/world/World.h"

#include <QtTest>

using TovraCore::TovraConvo;
using TovraCore::TovraInbox;
using TovraCore::TovraMessage;
using TovraCore::TovraUser;

// Each data row starts from an open database holding alice's keys, writes rows through store(),
// empties the in-memory lists, runs the load context, and then checks both the message table and
// the conversation in memory. The world is set up once and shared, while the database is opened
// and closed around each row.
class tst_TovraDatabaseLoadContext : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void loadsAndCleans_data();
    void loadsAndCleans();

private:
    bool store(TovraConvo *convo, const QString &msgID, qint32 state, qint32 destructTime);
    tovratest::World m_world;
};

void tst_TovraDatabaseLoadContext::initTestCase()
{
    QVERIFY(m_world.setUpBareServer());
}

void tst_TovraDatabaseLoadContext::cleanupTestCase()
{
    m_world.tearDown();
}

void tst_TovraDatabaseLoadContext::init()
{
    QVERIFY(m_world.openDatabase());
    QVERIFY(m_world.storeKeys(m_world.alice.appId));
}

void tst_TovraDatabaseLoadContext::cleanup()
{
    // The hook sits on a shared host object, so it is cleared here rather than carried into the
    // next row.
    TovraTestHosts::shared().store.on_legacyDownload = nullptr;
    m_world.closeDatabase();
}

// Writes one message row and reports whether it was saved and got a row id. A positive
// destructTime brings a ttl of 3600; with 0 or -1 the ttl is 0.
bool tst_TovraDatabaseLoadContext::store(
    TovraConvo *convo, const QString &msgID, qint32 state, qint32 destructTime)
{
    auto *m = new TovraInbox(state, false, msgID, convo->vGroupID, 1000, 0, 1699990000, 0,
        QStringLiteral("app-hash"), QStringLiteral("user-hash"), 0);
    m->convo = convo;
    m->ttl = destructTime > 0 ? 3600 : 0;
    m->destructTime = destructTime;
    m->dirty = true;
    const bool saved = m->Save() && m->id != -1;
    delete m; // only its row matters here
    return saved;
}

void tst_TovraDatabaseLoadContext::loadsAndCleans_data()
{
    QTest::addColumn<bool>("legacy");
    QTest::newRow("stubs removed") << false;
    QTest::newRow("legacy download keeps stubs") << true;
}

void tst_TovraDatabaseLoadContext::loadsAndCleans()
{
    QFETCH(bool, legacy);
    TovraTestHosts::shared().store.on_legacyDownload = [legacy] { return legacy; };
    TovraUser *bob = m_world.userWithDevices(QStringLiteral("bob"));
    QVERIFY(bob);
    // The hash, like the group ID below, is copied because the lookups after the lists are emptied
    // must not go through the old pointers.
    const QString bobHash = bob->userIdHash();
    auto *convo = new TovraConvo(TovraConvo::computeVGroupID({ bob }, TovraConvo::OneToOne),
        QString(), { bob }, 3600, TovraConvo::OneToOne, true, 0);
    QVERIFY(convo->id != -1);
    const QString vGroupID = convo->vGroupID;
    // Expiry is measured on the world's clock. "expired" lies 10 seconds back, "expired-sent"
    // falls exactly on now and must go too, and "fresh" has 600 seconds left.
    const qint32 now = qint32(m_world.clockNow);
    QVERIFY(store(convo, QStringLiteral("stub"), TovraMessage::Undownloaded, -1));
    QVERIFY(store(convo, QStringLiteral("expired"), TovraMessage::Downloaded, now - 10));
    QVERIFY(store(convo, QStringLiteral("expired-sent"), TovraMessage::Sent, now));
    QVERIFY(store(convo, QStringLiteral("fresh"), TovraMessage::Downloaded, now + 600));
    // A destructTime of 0 means no expiry, so this row has to survive the load.
    QVERIFY(store(convo, QStringLiteral("forever"), TovraMessage::Downloaded, 0));
    // Nothing in memory: the load must bring it back from the store.
    TovraConvo::deleteAllConvos();
    TovraDBAdapter::clearUserCache();
    TovraUser::resetSelfUser();
    // Without these two checks, a load that did nothing could still pass the lookups further down.
    QVERIFY(!TovraConvo::findConvo(vGroupID));
    QVERIFY(!TovraUser::findInList(bobHash));

    TovraDatabaseLoadContext context;
    QCOMPARE(int(context.requestType), int(RequestDatabaseLoad));
    int completions = 0;
    QObject receiver;
    // The queued slot runs once the event loop turns, which is why the count is awaited below. A
    // wrong pointer makes QCOMPARE leave the lambda before the count rises, so the wait fails as
    // well.
    connect(
        &context, &TovraDatabaseLoadContext::signalRequestCompleted, &receiver,
        [&](TovraDatabaseLoadContext *done) {
            QCOMPARE(done, &context);
            ++completions;
        },
        Qt::QueuedConnection);
    const int before = m_world.http->requests().size();
    QVERIFY(m_world.run(&context));
    QTRY_COMPARE(completions, 1);
    QVERIFY(context.succeeded());
    QCOMPARE(m_world.http->requests().size(), before); // nothing goes over the network

    QVERIFY(TovraUser::findInList(bobHash));
    TovraConvo *loaded = TovraConvo::findConvo(vGroupID);
    QVERIFY(loaded);
    // The stub is the one row whose fate depends on the hook: 1 row stays with legacy downloads, 0
    // otherwise.
    QCOMPARE(
        m_world.count(QStringLiteral("Tovra_Message WHERE msgID = 'stub'"), {}), legacy ? 1 : 0);
    QCOMPARE(m_world.count(
                 QStringLiteral("Tovra_Message WHERE msgID IN ('expired', 'expired-sent')"), {}),
        0);
    QCOMPARE(
        m_world.count(QStringLiteral("Tovra_Message WHERE msgID IN ('fresh', 'forever')"), {}), 2);
    // The table counts say nothing about memory, so the loaded conversation's own list is checked
    // separately.
    QVERIFY(loaded->messageList.findItem(QStringLiteral("fresh")));
    QVERIFY(!loaded->messageList.findItem(QStringLiteral("expired")));
}

QTEST_GUILESS_MAIN(tst_TovraDatabaseLoadContext)
#include "tst_TovraDatabaseLoadContext.moc"
