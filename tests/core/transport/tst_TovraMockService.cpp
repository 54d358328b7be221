// The headless mode's local switchboard against raw web-socket clients: the Logon each client gets
// at once, the driver's three operations and whom they reach, a client that left, and the
// program's runtime host making it on the port it is given.

#include "app/wiring/TovraHosts.h"
#include "core/transport/TovraMockService.h"
#include "proto/Switchboard.pb.h"
#include "proto/WireCodec.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QtTest>

#include <memory>

using Frame = SwitchboardMessage;

namespace {

struct Client
{
    std::unique_ptr<QWebSocket> socket = std::make_unique<QWebSocket>();
    std::unique_ptr<QSignalSpy> frames
        = std::make_unique<QSignalSpy>(socket.get(), &QWebSocket::binaryMessageReceived);
    std::unique_ptr<QSignalSpy> closed
        = std::make_unique<QSignalSpy>(socket.get(), &QWebSocket::disconnected);

    Frame frame(int i) const
    {
        Frame out;
        if (!TovraWire::fromByteArray(frames->at(i).at(0).toByteArray(), &out))
            out.Clear();
        return out;
    }
};

quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

} // namespace

class tst_TovraMockService : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void eachClientGetsTheLogonFirst();
    void messageReachesTheFirstClientOnly();
    void disconnectEndsEveryClient();
    void clientThatLeftIsNoLongerFirst();
    void runtimeHostMakesItOnTheGivenPort_data();
    void runtimeHostMakesItOnTheGivenPort();

private:
    // Connects to the mock once its server listens.
    bool connectTo(Client &client, quint16 port);
    // Every frame sent to the client before this call has arrived once it returns true.
    bool settle(Client &client);

    quint16 m_port = 0;
    std::unique_ptr<TovraMockService> m_mock;
};

void tst_TovraMockService::init()
{
    m_port = freePort();
    QVERIFY(m_port != 0);
    m_mock = std::make_unique<TovraMockService>(QStringLiteral("MockServer"), m_port);
    QCOMPARE(m_mock->objectName(), QStringLiteral("TovraMockService"));
}

void tst_TovraMockService::cleanup()
{
    m_mock.reset();
}

bool tst_TovraMockService::connectTo(Client &client, quint16 port)
{
    // The server listens once the mock thread has run its init: until then connections are
    // refused. (A bare connection that never shakes hands adds no client.)
    const bool listening = QTest::qWaitFor(
        [port] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port);
            const bool open = probe.waitForConnected(1000);
            probe.abort();
            return open;
        },
        10000);
    QSignalSpy connected(client.socket.get(), &QWebSocket::connected);
    client.socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
    return listening && connected.wait(10000);
}

bool tst_TovraMockService::settle(Client &client)
{
    if (client.socket->state() != QAbstractSocket::ConnectedState)
        return true;
    QSignalSpy pong(client.socket.get(), &QWebSocket::pong);
    client.socket->ping();
    return pong.wait(10000);
}

void tst_TovraMockService::eachClientGetsTheLogonFirst()
{
    Client first, second;
    QVERIFY(connectTo(first, m_port));
    QVERIFY(connectTo(second, m_port));
    for (Client *client : { &first, &second }) {
        QTRY_COMPARE(client->frames->count(), 1);
        QVERIFY(settle(*client));
        QCOMPARE(client->frames->count(), 1);
        const Frame logon = client->frame(0);
        QCOMPARE(logon.content_case(), Frame::kLogon);
        QVERIFY(logon.logon().has_response());
        QVERIFY(logon.logon().response());
        QVERIFY(!logon.logon().has_api_version()); // the default, 2, applies
        QCOMPARE(logon.logon().api_version(), 2u);
    }
}

void tst_TovraMockService::messageReachesTheFirstClientOnly()
{
    Client first, second;
    QVERIFY(connectTo(first, m_port));
    QTRY_COMPARE(first.frames->count(), 1);
    QVERIFY(connectTo(second, m_port));
    QTRY_COMPARE(second.frames->count(), 1);

    QVERIFY(
        m_mock->sendMessage(41, 1800000000, 999999, 1800000007, 1000, QStringLiteral("user-hash"),
            QStringLiteral("app-hash"), QStringLiteral("msg-1"), QStringLiteral("vg-1")));
    QVERIFY(m_mock->sendEndSync());
    QTRY_COMPARE(first.frames->count(), 3);
    const Frame download = first.frame(1);
    QCOMPARE(download.content_case(), Frame::kDownloadMessage);
    const Frame::DownloadMessage &d = download.download_message();
    QCOMPARE(d.seq_number(), 41);
    QCOMPARE(d.timestamp(), 1800000000);
    QCOMPARE(d.micro_secs(), 999999);
    QCOMPARE(d.read_timestamp(), 1800000007);
    QCOMPARE(d.message_type(), 1000);
    QCOMPARE(d.from_uname(), std::string("user-hash"));
    QCOMPARE(d.from_appid(), std::string("app-hash"));
    QCOMPARE(d.message_id(), std::string("msg-1"));
    QCOMPARE(d.vgroup_id(), std::string("vg-1"));
    QVERIFY(!d.has_message_body());
    QVERIFY(!d.has_key_type());
    QCOMPARE(first.frame(2).content_case(), Frame::kSyncEnd);

    QVERIFY(settle(second));
    QCOMPARE(second.frames->count(), 1);
}

void tst_TovraMockService::disconnectEndsEveryClient()
{
    Client first, second;
    QVERIFY(connectTo(first, m_port));
    QVERIFY(connectTo(second, m_port));
    QTRY_COMPARE(second.frames->count(), 1);
    // A frame that neither opens nor parses changes nothing.
    first.socket->sendBinaryMessage(QByteArray("not a frame"));

    QVERIFY(m_mock->sendDisconnect());
    for (Client *client : { &first, &second }) {
        QTRY_COMPARE(client->closed->count(), 1);
        QCOMPARE(int(client->socket->closeCode()), int(QWebSocketProtocol::CloseCodeNormal));
        QVERIFY(client->socket->closeReason().isEmpty());
        QCOMPARE(client->frames->count(), 1);
    }
    // Nobody is left to receive these; the next client is the first again.
    QVERIFY(m_mock->sendEndSync());
    QVERIFY(m_mock->sendMessage(1, 1, 0, 0, 1000, QStringLiteral("u"), QStringLiteral("a"),
        QStringLiteral("m"), QStringLiteral("vg")));
    Client next;
    QVERIFY(connectTo(next, m_port));
    QVERIFY(m_mock->sendEndSync());
    QTRY_COMPARE(next.frames->count(), 2);
    QCOMPARE(next.frame(0).content_case(), Frame::kLogon);
    QCOMPARE(next.frame(1).content_case(), Frame::kSyncEnd);
}

// The client's recovery after a lost connection connects anew: the driver's sends reach it, not
// the socket of the connection that was lost.
void tst_TovraMockService::clientThatLeftIsNoLongerFirst()
{
    Client gone, recovered;
    QVERIFY(connectTo(gone, m_port));
    QTRY_COMPARE(gone.frames->count(), 1);
    gone.socket->close();
    QTRY_COMPARE(gone.closed->count(), 1);
    QVERIFY(connectTo(recovered, m_port));
    QTRY_COMPARE(recovered.frames->count(), 1);
    QVERIFY(m_mock->sendEndSync());
    QTRY_COMPARE(recovered.frames->count(), 2);
    QCOMPARE(recovered.frame(1).content_case(), Frame::kSyncEnd);
}

void tst_TovraMockService::runtimeHostMakesItOnTheGivenPort_data()
{
    QTest::addColumn<int>("port"); // -1: a free one
    QTest::addColumn<bool>("made");
    QTest::newRow("free port") << -1 << true;
    QTest::newRow("zero") << 0 << false;
    QTest::newRow("past the range") << 65536 << false;
}

void tst_TovraMockService::runtimeHostMakesItOnTheGivenPort()
{
    QFETCH(int, port);
    QFETCH(bool, made);
    m_mock.reset(); // only the host's
    if (port < 0)
        port = freePort();
    TovraProgramRuntimeHost host;
    std::unique_ptr<TovraMockApi> component(
        host.createMockService(QStringLiteral("MockServer"), port));
    QCOMPARE(bool(component), made);
    if (!made)
        return;
    TovraMockService *service = component->mockService();
    QVERIFY(service);
    QCOMPARE(service->serverName(), QStringLiteral("MockServer"));
    QCOMPARE(int(service->port()), port);
    Client client;
    QVERIFY(connectTo(client, quint16(port)));
    QTRY_COMPARE(client.frames->count(), 1);
    QVERIFY(client.frame(0).logon().response());
    component.reset(); // stops the thread; the worker deletes its client
    QTRY_COMPARE(client.closed->count(), 1);
}

QTEST_GUILESS_MAIN(tst_TovraMockService)
#include "tst_TovraMockService.moc"
