// Loading the signed-in user's store after sign-in: users and conversations come back into memory,
// expired messages go, undownloaded stubs go unless downloads are legacy.

#include "ReceiveTestSupport.h"
#include "core/api/TovraDatabaseLoadContext.h"
#include "core/model/TovraInbox.h"
#include "core/store/TovraGlobalLists.h"

#include <QtTest>

using TovraCore::TovraConvo;
using TovraCore::TovraInbox;
using TovraCore::TovraMessage;
using TovraCore::TovraUser;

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
    ReceiveTest::Fixture m_fixture;
};

void tst_TovraDatabaseLoadContext::initTestCase()
{
    QVERIFY(m_fixture.setUp());
}

void tst_TovraDatabaseLoadContext::cleanupTestCase()
{
    m_fixture.tearDown();
}

void tst_TovraDatabaseLoadContext::init()
{
    QVERIFY(m_fixture.open());
}

void tst_TovraDatabaseLoadContext::cleanup()
{
    TovraTestHosts::shared().store.on_legacyDownload = nullptr;
    m_fixture.close();
}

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
    TovraUser *bob = m_fixture.bobUser();
    QVERIFY(bob);
    const QString bobHash = bob->userIdHash();
    auto *convo = new TovraConvo(TovraConvo::computeVGroupID({ bob }, TovraConvo::OneToOne),
        QString(), { bob }, 3600, TovraConvo::OneToOne, true, 0);
    QVERIFY(convo->id != -1);
    const QString vGroupID = convo->vGroupID;
    const qint32 now = qint32(m_fixture.clockNow());
    QVERIFY(store(convo, QStringLiteral("stub"), TovraMessage::Undownloaded, -1));
    QVERIFY(store(convo, QStringLiteral("expired"), TovraMessage::Downloaded, now - 10));
    QVERIFY(store(convo, QStringLiteral("expired-sent"), TovraMessage::Sent, now));
    QVERIFY(store(convo, QStringLiteral("fresh"), TovraMessage::Downloaded, now + 600));
    QVERIFY(store(convo, QStringLiteral("forever"), TovraMessage::Downloaded, 0));
    // Nothing in memory: the load must bring it back from the store.
    TovraConvo::deleteAllConvos();
    TovraDBAdapter::clearUserCache();
    TovraUser::resetSelfUser();
    QVERIFY(!TovraConvo::findConvo(vGroupID));
    QVERIFY(!TovraUser::findInList(bobHash));

    TovraDatabaseLoadContext context;
    QCOMPARE(int(context.requestType), int(RequestDatabaseLoad));
    int completions = 0;
    QObject receiver;
    connect(
        &context, &TovraDatabaseLoadContext::signalRequestCompleted, &receiver,
        [&](TovraDatabaseLoadContext *done) {
            QCOMPARE(done, &context);
            ++completions;
        },
        Qt::QueuedConnection);
    const int before = m_fixture.http->requests().size();
    QVERIFY(m_fixture.run(&context));
    QTRY_COMPARE(completions, 1);
    QVERIFY(context.succeeded());
    QCOMPARE(m_fixture.http->requests().size(), before); // nothing goes over the network

    QVERIFY(TovraUser::findInList(bobHash));
    TovraConvo *loaded = TovraConvo::findConvo(vGroupID);
    QVERIFY(loaded);
    QCOMPARE(m_fixture.rows(QStringLiteral("msgID = 'stub'")), legacy ? 1 : 0);
    QCOMPARE(m_fixture.rows(QStringLiteral("msgID IN ('expired', 'expired-sent')")), 0);
    QCOMPARE(m_fixture.rows(QStringLiteral("msgID IN ('fresh', 'forever')")), 2);
    QVERIFY(loaded->messageList.findItem(QStringLiteral("fresh")));
    QVERIFY(!loaded->messageList.findItem(QStringLiteral("expired")));
}

QTEST_GUILESS_MAIN(tst_TovraDatabaseLoadContext)
#include "tst_TovraDatabaseLoadContext.moc"
