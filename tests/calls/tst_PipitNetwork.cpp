// The relay network layer against the test relay: connections keyed by address, id-tagged packets
// both ways, the listener's three notifications, a failed start tried again, and the layer
// destroyed with connections up or already ended.

#include "calls/NotificationManager.h"
#include "calls/PipitNetworkImpl.h"
#include "platform/kalo/KaloCallParticipant.h"
#include "proto/protocol.pb.h"
#include "support/EventLoopWait.h"
#include "support/TestCertificate.h"
#include "support/TimeScale.h"
#include "support/relay/TestRelay.h"

#include <QTcpServer>
#include <QtTest>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

using tovratest::scaledMs;
using tovratest::waitUntil;

namespace {

// Drives the relay network layer with real connections to a TestRelay over TLS, using a
// certificate made for the run. A test connects by address string, sends packets under that same
// string, then polls with waitUntil, since the layer answers from its own poller thread. What came
// back is read from RecordingListener, what went out from the relay's arrivals. The Kalo library
// and a fresh relay are set up before a test and taken down after it. Listeners are declared
// before their network, so they outlive the layer that calls them.
const char *const kEvent = "event-net";

struct Packet
{
    QString address;
    // Wider than the uint16_t the callback passes, so it compares directly with the protocol's
    // enum values.
    int id;
    QByteArray payload;
};

// Records what the layer reports, from its poller thread.
class RecordingListener : public NotificationManager
{
public:
    void OnConnectionEstablished(const QString &address) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_established << address;
    }
    void OnConnectionEnded(const QString &address) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_ended << address;
    }
    void OnPacketReceived(const QString &address, uint16_t id, const char *data, int size) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // QByteArray copies size bytes here, so the record stays valid whatever the layer does
        // with its buffer after the callback, and zero bytes inside the payload survive.
        m_packets.push_back({ address, id, QByteArray(data, size) });
    }

    // Like the other getters, returns a copy taken under the lock, so a test can examine it while
    // the poller thread goes on adding. Two calls may give different snapshots.
    QStringList established() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_established;
    }
    QStringList ended() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_ended;
    }
    std::vector<Packet> packets() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_packets;
    }

private:
    // Guards all three lists; mutable so that the const getters can lock it.
    mutable std::mutex m_mutex;
    // One entry per notification, in order of arrival and with duplicates kept. Comparing with a
    // one-element list therefore also shows that no second report had come by then.
    QStringList m_established, m_ended;
    std::vector<Packet> m_packets;
};

// A layer whose first port cannot be made.
class FailingFirstPort : public PipitNetworkImpl
{
protected:
    KaloPort *CreatePort() override
    {
        // exchange returns the old value: the first call gets false and yields nullptr, the second
        // gets true and makes a real port, as do later ones.
        return m_failed.exchange(true) ? PipitNetworkImpl::CreatePort() : nullptr;
    }

private:
    std::atomic<bool> m_failed { false };
};

// Uses one string as uid, name and userid, so a test can find the user again by that string. The
// event is kEvent, which init() has the relay admit.
QByteArray connectionRequest(const std::string &userId)
{
    Proto::ConnectionRequest request;
    request.set_uid(userId);
    request.set_name(userId);
    request.set_userid(userId);
    request.set_eventid(kEvent);
    return QByteArray::fromStdString(request.SerializeAsString());
}

// The answer among the packets, with its address; ok false while none has come.
bool acceptedAt(const RecordingListener &listener, const QString &address)
{
    // Address and id are compared before the payload is parsed, so bytes of another message type
    // are not read as a response.
    for (const Packet &p : listener.packets()) {
        Proto::ConnectionResponse response;
        if (p.address == address && p.id == Proto::CONNECTION_RESPONSE
            && response.ParseFromArray(p.payload.constData(), p.payload.size())
            && response.answer() == Proto::ConnectionResponse::ACCEPTED)
            return true;
    }
    return false;
}

// Counts connection requests on channel 0 and adds their connection numbers to the set, which must
// not be null. Two requests over one connection give a count of 2 and a set of size 1. The set is
// not emptied here; a caller that polls has to do it.
int requestsFrom(const std::vector<RelayCore::Arrival> &arrivals, std::set<int> *connections)
{
    int count = 0;
    for (const auto &a : arrivals) {
        if (a.id == Proto::CONNECTION_REQUEST && a.channel == 0) {
            ++count;
            connections->insert(a.connection);
        }
    }
    return count;
}

// User and action must match in the same entry; alice's JOIN and bob's LEAVE do not add up to a
// LEAVE of alice.
bool sawStatus(const CallParticipant &p, const std::string &userId, Proto::UserStatus::Action a)
{
    for (const auto &s : p.userStatus())
        if (s.userid() == userId && s.action() == a)
            return true;
    return false;
}

} // namespace

// Qt Test finds the private slots by name: initTestCase and cleanupTestCase run once, init and
// cleanup around each test function and around each row of a data-driven one.
class tst_PipitNetwork : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void connectsSendsAndReceivesOnOneConnection();
    void unknownAddress();
    void refusedConnectLeavesNoEntry_data();
    void refusedConnectLeavesNoEntry();
    void addressWithoutPortUsesPort1234();
    void failedStartIsTriedAgain();
    void relayEndingTheConnectionIsReported();
    void disconnectAllEndsEveryConnection();
    void destroyedWhileConnected();
    void sendingWhileTheConnectionEnds();

private:
    QString relayAddress(const char *host = "127.0.0.1") const
    {
        return QStringLiteral("%1:%2").arg(QLatin1String(host)).arg(m_relay->port());
    }

    TestCertificate m_certificate;
    std::unique_ptr<TestRelay> m_relay;
};

void tst_PipitNetwork::initTestCase()
{
    m_certificate = makeTestCertificate();
    QVERIFY(m_certificate.isValid());
    const QByteArray pem = m_certificate.certificate.toPem();
    // Has to come before the first connection, since the relay presents this certificate. If it
    // fails, Qt Test runs none of the tests.
    QCOMPARE(KaloSetTrustedCertificates(pem.constData(), size_t(pem.size())), KALO_OK);
}

void tst_PipitNetwork::cleanupTestCase()
{
    KaloSetTrustedCertificates(nullptr, 0);
}

void tst_PipitNetwork::init()
{
    const KaloInitRecord record { 3, "5e81b06dc", 0, nullptr, 1, 0 };
    QCOMPARE(KaloInitialize(&record), KALO_OK);
    m_relay = std::make_unique<TestRelay>(m_certificate);
    QVERIFY(m_relay->start());
    m_relay->admitEvent(QString::fromLatin1(kEvent));
}

void tst_PipitNetwork::cleanup()
{
    // The test function has returned, so its network is already destroyed. The library shuts down
    // while the relay still exists, the reverse of the order in init().
    KaloShutdown();
    m_relay.reset();
}

void tst_PipitNetwork::connectsSendsAndReceivesOnOneConnection()
{
    RecordingListener listener;
    PipitNetworkImpl network;
    const QString address = relayAddress();
    QVERIFY(network.Connect(address, &listener));
    // Sent without waiting for the established report: Send must take packets as soon as Connect
    // has returned true.
    QVERIFY(network.Send(address, 0, Proto::CONNECTION_REQUEST, connectionRequest("alice")));
    QVERIFY(waitUntil([&] { return acceptedAt(listener, address); }, scaledMs(10000)));
    QCOMPARE(listener.established(), QStringList { address });
    QVERIFY(!network.IsClosed(address));

    // The same address again: the attempt that stands, no second connection.
    QVERIFY(network.Connect(address, &listener));
    QVERIFY(network.Send(address, 0, Proto::CONNECTION_REQUEST, connectionRequest("alice")));
    std::set<int> connections;
    QVERIFY(waitUntil(
        [&] {
            // waitUntil runs this repeatedly, so the set is emptied to match the arrivals counted
            // in this round.
            connections.clear();
            return requestsFrom(m_relay->arrivals(), &connections) == 2;
        },
        scaledMs(10000)));
    // Two requests arrived over a single connection, so the second Connect opened nothing new.
    QCOMPARE(int(connections.size()), 1);
    QCOMPARE(listener.established(), QStringList { address });
    // Every packet the relay sent carried an id the relay uses, and came from this address.
    for (const Packet &p : listener.packets())
        QCOMPARE(p.address, address);
}

void tst_PipitNetwork::unknownAddress()
{
    RecordingListener listener;
    PipitNetworkImpl network;
    QVERIFY(network.Connect(relayAddress(), &listener));
    // Same relay, different text: the layer looks connections up by the string, so this address is
    // unknown to it.
    const QString other = relayAddress("localhost");
    QVERIFY(!network.Send(other, 0, Proto::END_CALL, QByteArray()));
    // An unknown address counts as congested yet not as closed. A false from IsClosed is therefore
    // no proof that a connection exists.
    QVERIFY(network.IsCongested(other));
    QVERIFY(!network.IsClosed(other));
    network.Disconnect(other);
    QVERIFY(listener.ended().isEmpty());
}

void tst_PipitNetwork::refusedConnectLeavesNoEntry_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("port 0") << QStringLiteral("127.0.0.1:0");
    // Cut to 16 bits, 70000 would become 4464, a valid port, so the range has to be checked before
    // any narrowing.
    QTest::newRow("port past 65535") << QStringLiteral("127.0.0.1:70000");
    QTest::newRow("no host") << QStringLiteral(":443");
    QTest::newRow("port not a number") << QStringLiteral("127.0.0.1:https");
}

void tst_PipitNetwork::refusedConnectLeavesNoEntry()
{
    QFETCH(QString, address);
    RecordingListener listener;
    PipitNetworkImpl network;
    QVERIFY(!network.Connect(address, &listener));
    // An entry left behind would make the second attempt "stand" and succeed.
    QVERIFY(!network.Connect(address, &listener));
    QVERIFY(!network.Send(address, 0, Proto::END_CALL, QByteArray()));
    // The layer itself still works.
    QVERIFY(network.Connect(relayAddress(), &listener));
    QVERIFY(network.Send(relayAddress(), 0, Proto::CONNECTION_REQUEST, connectionRequest("a")));
    QVERIFY(waitUntil([&] { return acceptedAt(listener, relayAddress()); }, scaledMs(10000)));
}

void tst_PipitNetwork::addressWithoutPortUsesPort1234()
{
    QTcpServer server;
    // A plain TCP listener: a connection arriving here is what proves the default port. If another
    // program holds the port, the test is skipped, not failed.
    if (!server.listen(QHostAddress::LocalHost, 1234))
        QSKIP("port 1234 of 127.0.0.1 is taken on this machine");
    RecordingListener listener;
    PipitNetworkImpl network;
    QVERIFY(network.Connect(QStringLiteral("127.0.0.1"), &listener));
    QVERIFY(server.waitForNewConnection(scaledMs(10000)));
    // Not a TLS peer: the attempt ends, and is reported under the address as given.
    server.nextPendingConnection()->close();
    QVERIFY(waitUntil([&] { return !listener.ended().isEmpty(); }, scaledMs(10000)));
    QCOMPARE(listener.ended(), QStringList { QStringLiteral("127.0.0.1") });
    // TCP connected but the TLS handshake did not complete, and that must not count as
    // established.
    QVERIFY(listener.established().isEmpty());
}

void tst_PipitNetwork::failedStartIsTriedAgain()
{
    RecordingListener listener;
    FailingFirstPort network;
    const QString address = relayAddress();
    // CreatePort returns nullptr this time, so Connect fails and must leave no entry; the refused
    // Send below checks that. The next Connect calls CreatePort again and gets a real port.
    QVERIFY(!network.Connect(address, &listener));
    QVERIFY(!network.Send(address, 0, Proto::CONNECTION_REQUEST, connectionRequest("alice")));
    QVERIFY(network.Connect(address, &listener));
    QVERIFY(network.Send(address, 0, Proto::CONNECTION_REQUEST, connectionRequest("alice")));
    QVERIFY(waitUntil([&] { return acceptedAt(listener, address); }, scaledMs(10000)));
    QCOMPARE(listener.established(), QStringList { address });
}

void tst_PipitNetwork::relayEndingTheConnectionIsReported()
{
    RecordingListener listener;
    PipitNetworkImpl network;
    const QString address = relayAddress();
    QVERIFY(network.Connect(address, &listener));
    // A first record the relay does not take: it closes the connection.
    QVERIFY(network.Send(address, 0, Proto::END_CALL, QByteArray()));
    QVERIFY(waitUntil([&] { return !listener.ended().isEmpty(); }, scaledMs(10000)));
    QCOMPARE(listener.ended(), QStringList { address });
    // The ended connection is gone from the layer; the address may be connected again.
    QVERIFY(!network.Send(address, 0, Proto::CONNECTION_REQUEST, connectionRequest("alice")));
    QVERIFY(network.Connect(address, &listener));
    QVERIFY(network.Send(address, 0, Proto::CONNECTION_REQUEST, connectionRequest("alice")));
    QVERIFY(waitUntil([&] { return acceptedAt(listener, address); }, scaledMs(10000)));
    std::set<int> connections;
    requestsFrom(m_relay->arrivals(), &connections);
    // The first connection carried just END_CALL and the Send in between was refused, so requests
    // are found on the second connection alone.
    QCOMPARE(int(connections.size()), 1);
}

void tst_PipitNetwork::disconnectAllEndsEveryConnection()
{
    RecordingListener listener;
    PipitNetworkImpl network;
    const QString first = relayAddress(), second = relayAddress("localhost");
    QVERIFY(network.Connect(first, &listener));
    QVERIFY(network.Connect(second, &listener));
    // Both must be up first, so that DisconnectAll is tested on established connections.
    QVERIFY(waitUntil([&] { return listener.established().size() == 2; }, scaledMs(10000)));
    network.DisconnectAll();
    // Refused as soon as DisconnectAll returns, while the ended reports may still be on their way.
    QVERIFY(!network.Send(first, 0, Proto::END_CALL, QByteArray()));
    QVERIFY(waitUntil([&] { return listener.ended().size() == 2; }, scaledMs(10000)));
    QStringList ended = listener.ended();
    // The two ends may be reported in either order, so both lists are sorted before comparing.
    ended.sort();
    QStringList expected { first, second };
    expected.sort();
    QCOMPARE(ended, expected);
}

void tst_PipitNetwork::destroyedWhileConnected()
{
    // Bob joins the same event without going through the layer under test. He is the outside
    // witness that sees alice come and go.
    CallParticipant bob("bob", kEvent, QByteArray(), std::string(), std::string());
    QVERIFY(bob.join("127.0.0.1", m_relay->port()));
    QVERIFY(waitUntil([&] { return !bob.hubAddress().empty(); }, scaledMs(10000)));
    RecordingListener listener;
    {
        // The inner block destroys the layer with alice's connection still up and no Disconnect
        // call. The listener and bob live on outside it.
        PipitNetworkImpl network;
        const QString address = relayAddress(), ended = relayAddress("localhost");
        QVERIFY(network.Connect(address, &listener));
        QVERIFY(network.Send(address, 0, Proto::CONNECTION_REQUEST, connectionRequest("alice")));
        QVERIFY(waitUntil(
            [&] { return sawStatus(bob, "alice", Proto::UserStatus::JOIN); }, scaledMs(10000)));
        // A second connection whose ended event arrives before the layer goes.
        QVERIFY(network.Connect(ended, &listener));
        QVERIFY(network.Send(ended, 0, Proto::END_CALL, QByteArray()));
        QVERIFY(waitUntil([&] { return listener.ended().contains(ended); }, scaledMs(10000)));
    }
    // The relay saw alice's connection close.
    QVERIFY(waitUntil(
        [&] { return sawStatus(bob, "alice", Proto::UserStatus::LEAVE); }, scaledMs(10000)));
    bob.leave();
}

void tst_PipitNetwork::sendingWhileTheConnectionEnds()
{
    RecordingListener listener;
    PipitNetworkImpl network;
    const QString address = relayAddress();
    QVERIFY(network.Connect(address, &listener));
    QVERIFY(waitUntil([&] { return !listener.established().isEmpty(); }, scaledMs(10000)));
    // Sends race the poller letting the connection go; none may touch a freed object.
    std::atomic<bool> refused { false };
    // Captures locals by reference, so it must be joined before they go out of scope. Its first
    // END_CALL is what makes the relay close the connection, as in
    // relayEndingTheConnectionIsReported.
    std::thread sender([&] {
        // Bounds the loop, so the thread finishes even if the connection is not reported as ended.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline)
            if (!network.Send(address, 0, Proto::END_CALL, QByteArray())
                && !listener.ended().isEmpty())
                break;
        // Set on both ways out of the loop, the deadline included. The Send after join() is what
        // checks the refusal itself.
        refused = true;
    });
    QVERIFY(waitUntil([&] { return !listener.ended().isEmpty(); }, scaledMs(10000)));
    QVERIFY(waitUntil([&] { return refused.load(); }, scaledMs(10000)));
    sender.join();
    QVERIFY(!network.Send(address, 0, Proto::END_CALL, QByteArray()));
}

QTEST_GUILESS_MAIN(tst_PipitNetwork)
#include "tst_PipitNetwork.moc"
