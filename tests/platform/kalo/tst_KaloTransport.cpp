// The layer's transport against a TLS record peer on 127.0.0.1: events and their queues, packet
// ids and channels, user data, congestion, the ends of a connection and the payload bound.

#include "KaloPortTest.h"
#include "platform/kalo/Kalo.h"

#include <QSslSocket>
#include <QTcpServer>
#include <QtEndian>
#include <QtTest/QtTest>

#include <memory>

namespace {

// Lays out one record: a 7-byte header of big-endian length (4 bytes), big-endian id (2) and
// channel (1), then the payload. The length is taken as given and not from the payload, so a
// header can announce more than follows. record(1, 13, 5, "x") gives the bytes 00 00 00 01 00 0D
// 05 78.
QByteArray record(quint32 length, quint16 id, quint8 channel, const QByteArray &payload)
{
    QByteArray out(7, '\0');
    qToBigEndian(length, out.data());
    qToBigEndian(id, out.data() + 4);
    out[6] = char(channel);
    return out + payload;
}

// Echoes every record it reads, counts the bytes, and can close or send raw bytes on demand.
class RecordPeer : public QTcpServer
{
public:
    // The system picks a free port, which the tests read back with serverPort(). A failed listen
    // shows only through isListening(), which init checks.
    explicit RecordPeer(const TestCertificate &certificate)
        : m_certificate(certificate)
    {
        listen(QHostAddress::LocalHost);
    }

    // The socket accepted last; null before the first connection and again once that socket is
    // deleted.
    QPointer<QSslSocket> client;
    // Bytes read so far, headers and unfinished records included.
    qint64 received = 0;
    bool echo = true;

    // TCP keeps no record borders, so one read may bring half a record or several. Bytes gather in
    // m_input and the loop takes whole records off its front, leaving a partial one for the next
    // call.
    void readAvailable()
    {
        if (!client)
            return;
        m_input += client->readAll();
        // Counted before the loop moves bytes from m_input to m_consumed. An 8-byte record plus 3
        // bytes of the next gives 11, and the loop leaves 8 consumed and 3 waiting; 5 more bytes
        // then give 8 + 8 = 16.
        received = m_input.size() + m_consumed;
        while (m_input.size() >= 7) {
            const quint32 length = qFromBigEndian<quint32>(m_input.constData());
            if (m_input.size() < 7 + int(length))
                break;
            if (echo)
                client->write(m_input.left(7 + int(length)));
            m_consumed += 7 + length;
            m_input.remove(0, 7 + int(length));
        }
    }

protected:
    // Takes the place of QTcpServer's plain socket with a TLS one. Nothing enters the list of
    // pending connections, so the socket is reached through client; the server owns it as its
    // child.
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        socket->setLocalCertificate(m_certificate.certificate);
        socket->setPrivateKey(m_certificate.key);
        QObject::connect(socket, &QSslSocket::readyRead, this, [this] { readAvailable(); });
        client = socket;
        // Comes last: the handshake needs the certificate and key set above, and readyRead has to
        // be connected before data can arrive.
        socket->startServerEncryption();
    }

private:
    TestCertificate m_certificate;
    QByteArray m_input;
    qint64 m_consumed = 0;
};

// The next event of the queue, keeping this thread's peer served meanwhile; null after 10 s.
Event nextEvent(KaloNetQueue *queue)
{
    // The peer's sockets work only while this thread's event loop turns, so one long wait on the
    // queue would stall the very handshake or echo it waits for. Short waits alternate with
    // processEvents until the deadline.
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents();
        if (KaloNetEvent *event = KaloNetQueueGetEvent(queue, 5))
            return Event(event);
    }
    return Event();
}

// Copies the bytes, so the result stays valid after the event is released. Call it only for an
// event that carries a packet.
QByteArray payloadOf(const KaloNetEvent *event)
{
    return QByteArray(static_cast<const char *>(KaloPacketGetBuffer(event->packet)),
        int(KaloPacketGetSize(event->packet)));
}

} // namespace

// Each test gets its own peer and port: init has the peer listening before the port opens, and
// cleanup closes the port while the peer still exists. Trust is set up once in initTestCase, so a
// test that changes it has to put it back.
class tst_KaloTransport : public KaloPortTest
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void packets_data();
    void packets();
    void channelsAndUserData();
    void congestion();
    void refusedHost();
    void untrustedPeer();
    void peerClose();
    void oversize();
    void shutdownAndRestart();
    void recursiveLocks();

private:
    // Connects and waits for the established event on the port's queue.
    KaloConnection *connectToPeer();

    std::unique_ptr<RecordPeer> m_peer;
};

// The certificate is made out to localhost, so the tests that need a handshake connect by that
// name and not by 127.0.0.1.
void tst_KaloTransport::initTestCase()
{
    trustCertificate(makeTestCertificate(QStringLiteral("localhost"), true));
}

void tst_KaloTransport::init()
{
    m_peer = std::make_unique<RecordPeer>(m_certificate);
    QVERIFY(m_peer->isListening());
    openPort();
}

void tst_KaloTransport::cleanup()
{
    closePort();
    m_peer.reset();
}

// A 0 from KaloPortConnect means only that the attempt has begun; its outcome comes as an event.
// On success the caller holds the connection and must release it; null means failure, with nothing
// left to release.
KaloConnection *tst_KaloTransport::connectToPeer()
{
    KaloConnection *connection = nullptr;
    if (KaloPortConnect(m_port, "localhost", m_peer->serverPort(), &connection) != 0)
        return nullptr;
    Event established = nextEvent(m_queue.get());
    if (!established || established->kind != KALO_NET_EVENT_ESTABLISHED
        || established->connection != connection) {
        KaloConnectionRelease(connection);
        return nullptr;
    }
    return connection;
}

void tst_KaloTransport::packets_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("expectedId");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("channel");
    // Only the 7 header bytes travel, so both ends must accept a record that ends with its header.
    QTest::newRow("empty payload, id 13") << 13 << 13 << 0 << 0;
    QTest::newRow("id 0") << 0 << 0 << 5 << 0;
    QTest::newRow("id 65535") << 65535 << 65535 << 5 << 0;
    // Ids are cut to 16 bits: 65536 is 0x10000, whose low half is 0, while -1 has all bits set and
    // leaves 65535.
    QTest::newRow("id 65536 keeps low bits") << 65536 << 0 << 5 << 0;
    QTest::newRow("id -1 keeps low bits") << -1 << 65535 << 5 << 0;
    QTest::newRow("channel 254, the last of the users'") << 29 << 29 << 100 << 254;
    QTest::newRow("largest payload") << 81 << 81 << KALO_PACKET_MAX_PAYLOAD << 1;
}

void tst_KaloTransport::packets()
{
    QFETCH(int, id);
    QFETCH(int, expectedId);
    QFETCH(int, size);
    QFETCH(int, channel);
    KaloConnection *connection = connectToPeer();
    QVERIFY(connection);
    QCOMPARE(KaloConnectionGetState(connection), int(KALO_CONNECTION_ESTABLISHED));

    // The step of 31 is odd, so the byte pattern (7, 38, 69, ...) repeats only after 256 bytes and
    // a lost or shifted byte shows in the comparison.
    QByteArray payload(size, '\0');
    for (int i = 0; i < size; ++i)
        payload[i] = char(i * 31 + 7);
    KaloPacket *packet = KaloPacketFromData(payload.constData(), size_t(size), id);
    QVERIFY(packet);
    QCOMPARE(KaloPacketGetId(packet), expectedId);
    QCOMPARE(KaloConnectionSend(connection, channel, packet), 0);

    // The peer returns the record unchanged, so the checks below cover the writing and the reading
    // side together.
    Event echoed = nextEvent(m_queue.get());
    QVERIFY(echoed);
    QCOMPARE(echoed->kind, int(KALO_NET_EVENT_DATA));
    QCOMPARE(echoed->connection, connection);
    QCOMPARE(echoed->channel, channel);
    QCOMPARE(KaloPacketGetId(echoed->packet), expectedId);
    QCOMPARE(payloadOf(echoed.get()), payload);
    KaloConnectionRelease(connection);
}

void tst_KaloTransport::channelsAndUserData()
{
    KaloConnection *connection = connectToPeer();
    QVERIFY(connection);
    Queue signalling(KaloNetQueueCreate());
    Queue media(KaloNetQueueCreate());
    // Only the addresses of these tags matter: each one marks the registration that an event was
    // delivered through.
    int connectionTag = 0, signallingTag = 0, mediaTag = 0;
    QCOMPARE(KaloConnectionSetQueue(connection, m_queue.get(), &connectionTag), 0);
    QCOMPARE(KaloConnectionSetChannelQueue(connection, 0, signalling.get(), &signallingTag), 0);
    QCOMPARE(KaloConnectionSetChannelQueue(connection, 5, media.get(), &mediaTag), 0);
    // 255 is the link's own.
    for (int channel : { 255, 256 })
        QVERIFY(KaloConnectionSetChannelQueue(connection, channel, media.get(), &mediaTag) != 0);
    QCOMPARE(KaloConnectionSend(connection, 255, KaloPacketFromData("x", 1, 1)),
        int(KALO_ERROR_ARGUMENT));

    // The payload names its channel, so a record that lands on the wrong queue is recognised by
    // its text. The queues are separate, so they can be read below in another order than the
    // sends.
    for (int channel : { 5, 7, 0 }) {
        const QByteArray text = QByteArray::number(channel);
        QCOMPARE(KaloConnectionSend(connection, channel,
                     KaloPacketFromData(text.constData(), size_t(text.size()), 1)),
            0);
    }
    Event onMedia = nextEvent(media.get());
    QVERIFY(onMedia);
    QCOMPARE(payloadOf(onMedia.get()), QByteArray("5"));
    QCOMPARE(onMedia->userData, static_cast<void *>(&mediaTag));
    // Channel 7 has no queue of its own, so its event falls back to the connection's queue and
    // carries the connection's tag.
    Event onConnection = nextEvent(m_queue.get());
    QVERIFY(onConnection);
    QCOMPARE(payloadOf(onConnection.get()), QByteArray("7"));
    QCOMPARE(onConnection->userData, static_cast<void *>(&connectionTag));
    Event onSignalling = nextEvent(signalling.get());
    QVERIFY(onSignalling);
    QCOMPARE(payloadOf(onSignalling.get()), QByteArray("0"));
    QCOMPARE(onSignalling->userData, static_cast<void *>(&signallingTag));

    // Slots 0 to 3 are all filled before the first is read back, so two slots sharing storage
    // would show. Indexes 4 and -1 lie just outside the range.
    int tags[4];
    for (int i = 0; i < 4; ++i)
        QCOMPARE(KaloConnectionSetUserData(connection, i, &tags[i]), 0);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(KaloConnectionGetUserData(connection, i), static_cast<void *>(&tags[i]));
    QVERIFY(KaloConnectionSetUserData(connection, 4, &tags[0]) != 0);
    QVERIFY(KaloConnectionSetUserData(connection, -1, &tags[0]) != 0);
    QVERIFY(!KaloConnectionGetUserData(connection, 4));

    // Events still queued when a queue closes are released with it.
    KaloConnectionSend(connection, 5, KaloPacketFromData("x", 1, 2));
    // Four one-byte payloads of 7 + 1 = 8 bytes each have reached the peer: channels 5, 7, 0 and 5
    // again. The refused send on 255 adds nothing to the count.
    QTRY_COMPARE(m_peer->received, qint64(4 * 8));
    KaloConnectionRelease(connection);
}

void tst_KaloTransport::congestion()
{
    // Sent while the handshake waits on this thread's peer: all of it is still pending.
    KaloConnection *connection = nullptr;
    QCOMPARE(KaloPortConnect(m_port, "localhost", m_peer->serverPort(), &connection), 0);
    // The peer only counts here; echoes would come back as data events that this test does not
    // read.
    m_peer->echo = false;
    QCOMPARE(KaloConnectionIsCongested(connection), 0);
    const QByteArray block(KALO_PACKET_MAX_PAYLOAD, 'c');
    // Nothing in this loop turns the event loop, so the peer cannot answer the handshake and the
    // four blocks pile up until the connection reports congestion.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(KaloConnectionSend(
                     connection, 1, KaloPacketFromData(block.constData(), size_t(block.size()), i)),
            0);
    QCOMPARE(KaloConnectionIsCongested(connection), 1);

    Event established = nextEvent(m_queue.get());
    QVERIFY(established);
    QCOMPARE(established->kind, int(KALO_NET_EVENT_ESTABLISHED));
    const qint64 total = 4 * (7 + qint64(KALO_PACKET_MAX_PAYLOAD));
    QTRY_COMPARE_WITH_TIMEOUT(m_peer->received, total, 20000);
    // Polled, because the flag may clear a little after the peer has counted the last byte.
    QTRY_COMPARE(KaloConnectionIsCongested(connection), 0);
    KaloConnectionRelease(connection);
}

void tst_KaloTransport::refusedHost()
{
    // Listening and closing again yields a port number that was free a moment ago and that nobody
    // now serves.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    KaloConnection *connection = nullptr;
    // The call itself succeeds; the refusal arrives later as the ended event.
    QCOMPARE(KaloPortConnect(m_port, "127.0.0.1", port, &connection), 0);
    Event ended = nextEvent(m_queue.get());
    QVERIFY(ended);
    QCOMPARE(ended->kind, int(KALO_NET_EVENT_ENDED));
    QCOMPARE(KaloConnectionGetState(connection), int(KALO_CONNECTION_CLOSED));
    QVERIFY(KaloConnectionSend(connection, 0, KaloPacketFromData("a", 1, 1)) != 0);
    KaloConnectionRelease(connection);

    // Bad arguments fail at once, without an event: an empty host, and a port above 65535.
    QVERIFY(KaloPortConnect(m_port, "", 443, &connection) != 0);
    QVERIFY(KaloPortConnect(m_port, "localhost", 70000, &connection) != 0);
}

void tst_KaloTransport::untrustedPeer()
{
    // A certificate nobody handed over is refused.
    QCOMPARE(KaloSetTrustedCertificates(nullptr, 0), 0);
    // This certificate bears the same name as the peer's, so the name matches and only the missing
    // trust can end the connection.
    const QByteArray other
        = makeTestCertificate(QStringLiteral("localhost"), true).certificate.toPem();
    QCOMPARE(KaloSetTrustedCertificates(other.constData(), size_t(other.size())), 0);
    KaloConnection *connection = nullptr;
    QCOMPARE(KaloPortConnect(m_port, "localhost", m_peer->serverPort(), &connection), 0);
    Event ended = nextEvent(m_queue.get());
    QVERIFY(ended);
    QCOMPARE(ended->kind, int(KALO_NET_EVENT_ENDED));
    KaloConnectionRelease(connection);
    // Later tests connect to a peer with this certificate, so trust in it is restored. They also
    // rely on the junk refused below leaving it in place.
    const QByteArray pem = m_certificate.certificate.toPem();
    QCOMPARE(KaloSetTrustedCertificates(pem.constData(), size_t(pem.size())), 0);
    QVERIFY(KaloSetTrustedCertificates("junk", 4) != 0);
}

void tst_KaloTransport::peerClose()
{
    KaloConnection *connection = connectToPeer();
    QVERIFY(connection);
    QTRY_VERIFY(m_peer->client);
    m_peer->client->disconnectFromHost();
    Event ended = nextEvent(m_queue.get());
    QVERIFY(ended);
    QCOMPARE(ended->kind, int(KALO_NET_EVENT_ENDED));
    QCOMPARE(ended->connection, connection);
    QCOMPARE(KaloConnectionGetState(connection), 3);
    QVERIFY(KaloConnectionSend(connection, 0, KaloPacketFromData("a", 1, 1)) != 0);
    // The event outlives the caller's handle.
    KaloConnectionRelease(connection);
    QCOMPARE(ended->kind, int(KALO_NET_EVENT_ENDED));
}

void tst_KaloTransport::oversize()
{
    // One byte past the bound; the "largest payload" row of packets covers the bound itself.
    const QByteArray big(KALO_PACKET_MAX_PAYLOAD + 1, 'o');
    QVERIFY(!KaloPacketFromData(big.constData(), size_t(big.size()), 1));
    QCOMPARE(KaloGetLastError(), int(KALO_ERROR_TOO_LARGE));

    KaloConnection *connection = connectToPeer();
    QVERIFY(connection);
    QTRY_VERIFY(m_peer->client);
    // A peer announcing more than the bound is dropped before anything is buffered for it.
    m_peer->client->write(record(KALO_PACKET_MAX_PAYLOAD + 1, 1, 0, "x"));
    // Only one payload byte followed the header, so a link that waited for the whole record would
    // never end. The event shows that the header alone decides.
    Event ended = nextEvent(m_queue.get());
    QVERIFY(ended);
    QCOMPARE(ended->kind, int(KALO_NET_EVENT_ENDED));
    QCOMPARE(KaloConnectionGetState(connection), 3);
    KaloConnectionRelease(connection);
}

void tst_KaloTransport::shutdownAndRestart()
{
    KaloInitRecord start = { 3, "init", 0, nullptr, 1, 0 };
    // The second round shows that the layer can start again after a shutdown, with the same port
    // and queue still in use.
    for (int round = 0; round < 2; ++round) {
        QCOMPARE(KaloInitialize(&start), 0);
        QVERIFY(KaloInitialize(&start) != 0);
        QCOMPARE(KaloHubInitialize(0, 0, 0), 0);
        KaloConnection *connection = connectToPeer();
        QVERIFY(connection);
        // Shutting down with a connection open ends it. The event still reaches the queue, and the
        // handle must still be released.
        KaloShutdown();
        Event ended = nextEvent(m_queue.get());
        QVERIFY(ended);
        QCOMPARE(ended->kind, int(KALO_NET_EVENT_ENDED));
        KaloConnectionRelease(connection);
    }
    QVERIFY(KaloHubInitialize(0, 0, 0) != 0);
    QVERIFY(KaloGetVersionString() && *KaloGetVersionString());
}

namespace {
// State common to the four workers and the test; counter and go are touched under lock while the
// workers run.
struct Shared
{
    KaloLock *lock;
    KaloCondition *condition;
    int counter;
    bool go;
};
void worker(void *argument)
{
    auto *shared = static_cast<Shared *>(argument);
    KaloLockEnter(shared->lock);
    // The wait gives up the lock, so other threads can get in. go is checked again after each wake
    // and stays true once set, so a worker that arrives late skips the wait and cannot miss its
    // signal.
    while (!shared->go)
        KaloConditionWait(shared->condition, shared->lock, -1);
    for (int i = 0; i < 1000; ++i) {
        // The thread already holds this lock from above; one that is not recursive would block
        // here for good.
        KaloLockEnter(shared->lock); // recursive
        ++shared->counter;
        KaloLockLeave(shared->lock);
    }
    KaloLockLeave(shared->lock);
}
} // namespace

void tst_KaloTransport::recursiveLocks()
{
    // Usable before the layer starts.
    Shared shared { KaloLockCreate(), KaloConditionCreate(), 0, false };
    KaloThread *threads[4];
    for (KaloThread *&thread : threads) {
        thread = KaloThreadCreate(worker, &shared, 0, "KaloTestWorker");
        QVERIFY(thread);
    }
    KaloLockEnter(shared.lock);
    // go is still false and nobody signals, so a wait with a timeout of 0 comes back with an error
    // instead of a wake.
    QCOMPARE(KaloConditionWait(shared.condition, shared.lock, 0), int(KALO_ERROR_STATE));
    KaloLockLeave(shared.lock);
    // Each call wakes at most one waiter, hence one round per worker. Setting go under the lock
    // keeps it from changing between a worker's check and its wait.
    for (int i = 0; i < 4; ++i) {
        KaloLockEnter(shared.lock);
        shared.go = true;
        KaloLockLeave(shared.lock);
        KaloConditionWakeOne(shared.condition);
    }
    // All joins come before the counter is read without the lock and before the lock and condition
    // are destroyed, since the workers use them to their end.
    QCOMPARE(KaloThreadJoin(threads[0]), 0);
    QCOMPARE(KaloThreadJoin(threads[1]), 0);
    QCOMPARE(KaloThreadJoin(threads[2]), 0);
    QCOMPARE(KaloThreadJoin(threads[3]), 0);
    QCOMPARE(shared.counter, 4000);
    QVERIFY(!KaloThreadCreate(nullptr, nullptr, 0, "x"));
    KaloConditionDestroy(shared.condition);
    KaloLockDestroy(shared.lock);
}

QTEST_GUILESS_MAIN(tst_KaloTransport)
#include "tst_KaloTransport.moc"
