// One text message end to end on the loopback deployment: Alice (two devices) sends to Bob (two
// devices) through the send worker; each of Bob's devices and Alice's other device checks,
// downloads, decodes and stores it; Bob's first device acknowledges the open, and the deployment
// records the acknowledgement for Alice. Each device runs in turn with its own session and a
// database of its own (the session and the store are process-wide).

#include "TransportTestSupport.h"
#include "core/api/TovraComposeCtx.h"
#include "core/api/TovraDownloadJobContext.h"
#include "core/api/TovraMsgCheckContext.h"
#include "core/api/TovraMsgDownloadContext.h"
#include "core/api/TovraSyncMsgStateContext.h"
#include "core/api/TovraUserValidation.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraMessage.h"
#include "core/model/TovraOutbox.h"
#include "core/model/TovraStateSyncMan.h"
#include "support/EventLoopWait.h"

#include <QtTest>

#include <memory>
#include <utility>
#include <vector>

using namespace TransportTest;
using TovraCore::TovraInbox;
using TovraCore::TovraMessage;
using tovratest::World;

namespace {

// The open acknowledgement as the program sends it. Its session gate asks for the program's session
// object, which this fixture does not build (it signs devices in at the core layer); the request
// itself is the same.
class OpenAcknowledgement : public TovraSyncMsgStateContext
{
public:
    using TovraSyncMsgStateContext::TovraSyncMsgStateContext;
    bool makeRequest() override
    {
        return makeSessionBody(endpointUrl(TovraEndpoint::NewMessageCheck), body, 1);
    }
};

} // namespace

class tst_TovraMessageRoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void textReachesEveryDeviceAndTheOpenIsAcknowledged();

private:
    // Runs the request on the task service and waits for its one completion.
    template <class Context> bool run(Context *context)
    {
        QSignalSpy done(context, &Context::signalRequestCompleted);
        if (!runtimePostRequest(context, false, 0))
            return false;
        return tovratest::waitUntil([&] { return done.count() > 0; }, 15000) && done.count() == 1;
    }
    // The device becomes the signed-in one, with an empty database.
    bool become(const QString &appId);
    // The device checks, downloads, decodes and stores the message; the stored record.
    TovraInbox *receive(const QString &msgId);

    World m_world;
    DeviceAccount m_a2, m_b1, m_b2;
};

void tst_TovraMessageRoad::initTestCase()
{
    QVERIFY(m_world.setUpRuntime(QStringLiteral("tst_TovraMessageRoad")));
    QVERIFY(m_world.addDevice(QStringLiteral("alice"), QStringLiteral("sid-a2"), true, &m_a2));
    QVERIFY(m_world.addDevice(QStringLiteral("bob"), QStringLiteral("sid-b1"), true, &m_b1));
    QVERIFY(m_world.addDevice(QStringLiteral("bob"), QStringLiteral("sid-b2"), true, &m_b2));
    QVERIFY(m_world.login());
}

void tst_TovraMessageRoad::cleanupTestCase()
{
    m_world.tearDown();
}

bool tst_TovraMessageRoad::become(const QString &appId)
{
    TovraDBAdapter::closeDatabase();
    return m_world.signInAgain(appId) && m_world.openDatabase() && m_world.storeKeys(appId);
}

TovraInbox *tst_TovraMessageRoad::receive(const QString &msgId)
{
    TovraMsgCheckContext check(1, SyncOnNormal);
    if (!run(&check) || !check.succeeded())
        return nullptr;
    TovraInbox *inbox = nullptr;
    for (TovraInbox *stub : check.takeResults()) {
        if (stub->msgID == msgId && !inbox)
            inbox = stub; // stored below: the store's lists keep it
        else
            delete stub;
    }
    if (!inbox || !inbox->getSenderUser())
        return nullptr;
    // The sender is validated first, as the receive road does: its key and devices open the packet.
    TovraUserValidateUpdate sender({ inbox->getSenderUser() }, true, true, true, 0);
    if (!run(&sender) || !sender.succeeded())
        return nullptr;
    // Queued for download as the message service does: saved once, by the job.
    inbox->saveEnabled = false;
    inbox->notifyEnabled = false;
    TovraDownloadJobContext job(1, { inbox });
    job.messageDownloaded(inbox);
    TovraMsgDownloadContext download(inbox, &job, 0, SyncOnNormal);
    if (!run(&download) || !download.succeeded() || job.decodedOk.load() != 1)
        return nullptr;
    job.messageCommitted(inbox);
    return job.saveCommitted() ? inbox : nullptr;
}

void tst_TovraMessageRoad::textReachesEveryDeviceAndTheOpenIsAcknowledged()
{
    const QString text = QStringLiteral("hello bob, from the road");
    // Alice sends through the worker.
    TovraUser *bob = World::contact(QStringLiteral("bob"));
    QVERIFY(bob);
    // An hour's lifetime: the open acknowledgement carries it.
    TovraConvo *convo = World::conversation({ bob }, TovraConvo::OneToOne, 3600);
    auto context = std::make_unique<TovraSendContext>(
        1000, convo, TovraMessage::encodeTextBody(text, convo), QList<TovraUser *>());
    QSignalSpy sent(context.get(), &TovraSendContext::signalRequestCompleted);
    m_world.queue(context.get());
    QVERIFY(tovratest::waitUntil([&] { return sent.count() > 0; }, 15000));
    m_world.flushWorker();
    QCOMPARE(sent.count(), 1);
    QVERIFY2(context->sendState == 4, qPrintable(context->errorText));
    TovraCore::TovraOutbox *record = context->compose->outbox();
    QCOMPARE(record->state, qint32(TovraMessage::Sent));
    const QString msgId = record->msgID;
    QVERIFY(!msgId.isEmpty());
    const QString vGroupId = convo->vGroupID;
    context.reset();

    // Bob's two devices and Alice's other one hold it; Alice's sending device does not.
    for (const DeviceAccount *device : { &m_b1, &m_b2, &m_a2 })
        QVERIFY2(
            m_world.deployment->waiting(device->appId).contains(msgId), qPrintable(device->appId));
    QVERIFY(!m_world.deployment->waiting(m_world.alice.appId).contains(msgId));

    // Each device finds, downloads, decodes and stores it; Bob's first also opens it.
    TovraInbox *opened = nullptr;
    // The commit worker hands a received message (or its synced copy) to its conversation; here
    // nobody does, so the test frees them.
    std::vector<std::unique_ptr<TovraInbox>> received;
    std::vector<std::unique_ptr<TovraCore::TovraOutbox>> copies;
    for (const DeviceAccount *device : { &m_b2, &m_a2, &m_b1 }) {
        QVERIFY(become(device->appId));
        TovraInbox *inbox = receive(msgId);
        QVERIFY2(inbox, qPrintable(device->appId));
        received.emplace_back(inbox);
        copies.emplace_back(std::exchange(inbox->convertedOutbox, nullptr));
        QCOMPARE(inbox->bodyText, text);
        // Stored once, as downloaded.
        QCOMPARE(m_world.count(QStringLiteral("Tovra_Message WHERE msgID = ?"), { msgId }), 1);
        QCOMPARE(m_world.count(QStringLiteral("Tovra_Message WHERE msgID = ? AND state = ?"),
                     { msgId, qint32(TovraMessage::Downloaded) }),
            1);
        QVERIFY(!m_world.deployment->waiting(device->appId).contains(msgId));
        opened = inbox;
    }
    QVERIFY(m_world.deployment->openAcks(QStringLiteral("alice")).isEmpty());
    const QString ack = TovraCore::TovraStateSyncMan::openAckText(opened);
    QVERIFY(!ack.isEmpty());
    OpenAcknowledgement acknowledge(msgId, ack, vGroupId);
    QVERIFY(run(&acknowledge));
    // The deployment took it and answered the destruction time the message carries.
    QCOMPARE(acknowledge.apiStatus, 0);
    QCOMPARE(acknowledge.status, 1);
    TovraDBAdapter::closeDatabase();
    QVERIFY(m_world.signInAgain(m_world.alice.appId));
    const auto acks = m_world.deployment->openAcks(QStringLiteral("alice"));
    QCOMPARE(acks.size(), 1);
    QCOMPARE(acks.first().msgId, msgId);
    QCOMPARE(acks.first().readerUser, QStringLiteral("bob"));
    QCOMPARE(acks.first().readerAppIdHash, m_world.deployment->device(m_b1.appId)->appIdHash);
}

QTEST_MAIN(tst_TovraMessageRoad)
#include "tst_TovraMessageRoad.moc"
