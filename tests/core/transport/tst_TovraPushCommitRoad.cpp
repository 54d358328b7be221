// The push road into the store: what Alice posts is pushed by the loopback deployment to Bob's
// switchboard, handed to Bob's message service (the program's own component of the runtime), whose
// commit worker waits for the validation of Alice's device, opens the message and stores it in
// Bob's database. A message pushed again is stored once.

#include "SwitchboardTestSupport.h"
#include "TransportTestSupport.h"
#include "core/api/TovraComposeCtx.h"
#include "core/model/TovraMessage.h"
#include "core/model/TovraOutbox.h"
#include "core/transport/TovraMessageCommitThread.h"
#include "core/transport/TovraMessageService.h"
#include "core/transport/TovraSwitchboardService.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace TransportTest;
using TovraCore::TovraMessage;
using tovratest::World;

class tst_TovraPushCommitRoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void pushedMessageIsStoredWithItsTextSenderAndConversation();

private:
    struct Stored
    {
        int rows = 0;
        int state = -1;
        QString bodyText, vGroupID, senderUserID, senderAppID;
    };
    static Stored stored(const QString &msgId);

    World m_world;
    TovraMessageApi *m_messages = nullptr; // owned by the runtime
    DeviceAccount m_a2, m_b1;
};

void tst_TovraPushCommitRoad::initTestCase()
{
    // The program's message component, with its four workers.
    m_world.messageFactory = [this] {
        m_messages
            = TovraTestHosts::shared().runtime.TovraProgramRuntimeHost::createMessageService();
        return m_messages;
    };
    QVERIFY(m_world.setUpRuntime(QStringLiteral("tst_TovraPushCommitRoad")));
    QVERIFY(m_messages && m_messages->messageService());
    QVERIFY(m_world.addDevice(QStringLiteral("alice"), QStringLiteral("sid-a2"), true, &m_a2));
    QVERIFY(m_world.addDevice(QStringLiteral("bob"), QStringLiteral("sid-b1"), true, &m_b1));
}

void tst_TovraPushCommitRoad::cleanupTestCase()
{
    m_world.tearDown();
}

tst_TovraPushCommitRoad::Stored tst_TovraPushCommitRoad::stored(const QString &msgId)
{
    Stored out;
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery query(TovraDBAdapter::database());
    query.prepare(QStringLiteral("SELECT state, bodyText, vGroupID, senderUserID, senderAppID FROM "
                                 "Tovra_Message WHERE msgID = ?"));
    query.addBindValue(msgId);
    if (!query.exec())
        return out;
    while (query.next()) {
        ++out.rows;
        out.state = query.value(0).toInt();
        out.bodyText = query.value(1).toString();
        out.vGroupID = query.value(2).toString();
        out.senderUserID = query.value(3).toString();
        out.senderAppID = query.value(4).toString();
    }
    return out;
}

void tst_TovraPushCommitRoad::pushedMessageIsStoredWithItsTextSenderAndConversation()
{
    const QString text = QStringLiteral("pushed all the way to bob");
    m_world.useAlice();
    TovraCore::TovraUser *bob = World::contact(QStringLiteral("bob"));
    QVERIFY(bob);
    TovraConvo *convo = World::conversation({ bob }, TovraConvo::OneToOne);
    const QString vGroupID = convo->vGroupID;
    QVERIFY(m_world.login());
    auto context = std::make_unique<TovraSendContext>(
        1000, convo, TovraMessage::encodeTextBody(text, convo), QList<TovraCore::TovraUser *>());
    QSignalSpy sent(context.get(), &TovraSendContext::signalRequestCompleted);
    m_world.queue(context.get());
    QVERIFY(sent.wait(15000));
    QVERIFY2(context->sendState == TovraSendContext::SendDone, qPrintable(context->errorText));
    const QString msgId = context->compose->outbox()->msgID;
    const QString aliceDevice = m_world.deployment->device(m_world.alice.appId)->appIdHash;

    // What waits for Bob's device, kept to push it again below.
    const QString bobHash = m_world.deployment->device(m_b1.appId)->appIdHash;
    QJsonObject download;
    for (const QJsonObject &waiting : m_world.deployment->mailbox().waiting(bobHash))
        if (waiting.value(QStringLiteral("msgid")).toString() == msgId)
            download = waiting;
    QVERIFY(!download.isEmpty());
    const qint64 msn = m_world.deployment->switchboard().nextMsn(m_b1.appId) - 1;

    // Bob's device, with an empty store: it knows neither Alice nor her devices.
    TovraDBAdapter::closeDatabase();
    QVERIFY(
        m_world.signInAgain(m_b1.appId) && m_world.openDatabase() && m_world.storeKeys(m_b1.appId));
    TovraMessageService *service = m_messages->messageService();
    QSignalSpy serviceState(service, &TovraMessageService::signalState);
    QVERIFY(service->login());
    QTRY_COMPARE_WITH_TIMEOUT(service->serviceState(), ServiceLoggedIn, 15000);

    TovraSwitchboardTimings timings;
    timings.loginTimeoutMs = 5000;
    timings.validationBaseMs = 20;
    TovraSwitchboardService switchboard(timings);
    QSignalSpy state(&switchboard, &TovraSwitchboardService::signalState);
    QVERIFY(switchboard.login(m_world.deployment->switchboardAddress(), QStringLiteral("bob"),
        m_b1.appId, m_world.deployment->switchboard().switchboardToken(m_b1.appId),
        QStringLiteral("0"), false));
    QVERIFY(state.wait(15000));
    QCOMPARE(state.last().at(0).value<TovraServiceState>(), ServiceLoggedIn);

    QTRY_COMPARE_WITH_TIMEOUT(stored(msgId).state, int(TovraMessage::Downloaded), 30000);
    Stored row = stored(msgId);
    QCOMPARE(row.rows, 1);
    QVERIFY2(row.bodyText.contains(text), qPrintable(row.bodyText));
    QCOMPARE(row.vGroupID, vGroupID);
    QCOMPARE(row.senderUserID, World::contact(QStringLiteral("alice"))->userIdHash());
    QCOMPARE(row.senderAppID, aliceDevice);
    QTRY_COMPARE(service->commitWorker()->waitingCount(), 0);

    // Pushed again: under the same sequence number the switchboard drops it; under a new one
    // the store already holds it.
    auto pushAgain = [&](qint64 seqNumber) {
        SwitchboardMessage message;
        SwitchboardMessage::DownloadMessage *d = message.mutable_download_message();
        d->set_message_id(msgId.toStdString());
        d->set_message_type(1000);
        d->set_timestamp(download.value(QStringLiteral("ts")).toVariant().toLongLong());
        d->set_from_uname("alice");
        d->set_from_appid(aliceDevice.toStdString());
        d->set_vgroup_id(vGroupID.toStdString());
        d->set_message_body(QJsonDocument(download).toJson(QJsonDocument::Compact).toStdString());
        d->set_seq_number(seqNumber);
        m_world.deployment->switchboard().pushFrame(m_b1.appId, SwitchboardTest::frame(message));
    };
    pushAgain(msn);
    QTRY_COMPARE(switchboard.duplicateCount(), 1);
    pushAgain(msn + 1);
    // Frames are taken in order: once this one is dropped, the one before is with the commit
    // worker, and once that worker has run what it was given, it has decided.
    pushAgain(msn + 1);
    QTRY_COMPARE(switchboard.duplicateCount(), 2);
    runOn(service->commitWorker(), [] {});
    row = stored(msgId);
    QCOMPARE(row.rows, 1);
    QCOMPARE(row.state, int(TovraMessage::Downloaded));
    QCOMPARE(service->commitWorker()->waitingCount(), 0);

    QVERIFY(switchboard.logout());
    QVERIFY(service->logout(1));
}

QTEST_MAIN(tst_TovraPushCommitRoad)
#include "tst_TovraPushCommitRoad.moc"
