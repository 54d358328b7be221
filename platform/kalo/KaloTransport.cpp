// Connections to the relay and the hub: TLS over TCP, one network thread that owns every socket.
// That thread never calls program code; what arrives becomes events on the program's queues.
// Handles live on reference counts: the caller's, the network thread's and one per event, so an
// event can be read after the connection has ended.

#include "platform/kalo/KaloInternal.h"
#include "platform/kalo/KaloLiveness.h"
#include "platform/kalo/KaloWorkerThread.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace kalo;

namespace {

// Shared by the queue handle and by the ports and connections routed to it, so a late post still
// finds a live mutex and the closed flag after the handle is deleted.
struct QueueState
{
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<KaloNetEvent *> events;
    bool closed = false;
};
using QueueRef = std::shared_ptr<QueueState>;

// Held by the port and its connections alike, so a connection that outlives its KaloPort can still
// look up the port's queue.
struct PortState
{
    std::mutex mutex;
    QueueRef queue;
};

void retain(KaloConnection *connection);
void release(KaloConnection *connection);
void releaseEvent(KaloNetEvent *event);

std::mutex gTrustLock;
QList<QSslCertificate> gTrusted;
// Tells a list set by the program from none set; without one, a link keeps the socket's default
// authorities.
bool gTrustSet = false;

} // namespace

struct KaloNetQueue
{
    QueueRef state = std::make_shared<QueueState>();
};

struct KaloPort
{
    std::shared_ptr<PortState> state = std::make_shared<PortState>();
    std::mutex mutex;
    std::vector<KaloConnection *> connections; // one reference each
};

struct KaloPacket
{
    QByteArray payload;
    int id = 0;
};

class KaloLink;

// The mutex guards the states, routes, user data and byte counts, which program threads and the
// network thread both touch.
struct KaloConnection
{
    // Starts at 1 for the caller; the port, the link, each event and each posted piece of work add
    // their own.
    std::atomic<int> references { 1 };
    std::mutex mutex;
    int state = KALO_CONNECTION_CONNECTING;
    // Set by the link's finish() and not cleared again. While state is CLOSING it is still false,
    // since the socket may have bytes left to write.
    bool ended = false;
    std::shared_ptr<PortState> port;
    QueueRef queue;
    void *queueUserData = nullptr;
    std::map<int, std::pair<QueueRef, void *>> channelQueues;
    void *userData[kUserDataSlots] = {};
    QByteArray outgoing; // records not yet handed to the socket
    int64_t socketPending = 0; // handed to the socket, not yet written
    // Turns null when the link deletes itself, which is why posted work tests it before use.
    QPointer<KaloLink> link; // used on the network thread only
};

namespace {

void retain(KaloConnection *connection)
{
    connection->references.fetch_add(1);
}

void release(KaloConnection *connection)
{
    // fetch_sub gives the count before the subtraction, so 1 means this was the last reference.
    if (connection && connection->references.fetch_sub(1) == 1)
        delete connection;
}

void releaseEvent(KaloNetEvent *event)
{
    if (!event)
        return;
    // The packet is null for events other than data, which delete accepts.
    delete event->packet;
    release(event->connection);
    delete event;
}

// Under connection->mutex. The channel's queue, else the connection's, else the port's.
std::pair<QueueRef, void *> routeFor(KaloConnection *connection, int channel)
{
    // Events that concern the whole connection come with -1 and skip the channel routes.
    if (channel >= 0) {
        const auto it = connection->channelQueues.find(channel);
        if (it != connection->channelQueues.end())
            return it->second;
    }
    if (connection->queue)
        return { connection->queue, connection->queueUserData };
    // The port's mutex is taken inside the connection's; code that needs both must keep that
    // order. The queue is looked up anew for each event, so changing the port's queue also
    // redirects connections already open.
    std::lock_guard<std::mutex> guard(connection->port->mutex);
    return { connection->port->queue, nullptr };
}

// Takes over the packet. The caller must not hold connection->mutex, because it is locked here to
// choose the route and is not recursive.
void post(KaloConnection *connection, int kind, KaloPacket *packet = nullptr, int channel = 0)
{
    std::pair<QueueRef, void *> route;
    {
        std::lock_guard<std::mutex> guard(connection->mutex);
        route = routeFor(connection, kind == KALO_NET_EVENT_DATA ? channel : -1);
    }
    auto *event = new KaloNetEvent { kind, connection, packet, channel, route.second };
    // The event's own reference, taken before the push: a reader may fetch and release the event
    // as soon as the queue's lock is free.
    retain(connection);
    if (route.first) {
        std::lock_guard<std::mutex> guard(route.first->mutex);
        // Tested under the same lock as the close, so an event is either in the deque when the
        // close empties it or is refused here.
        if (!route.first->closed) {
            route.first->events.push_back(event);
            route.first->ready.notify_one();
            return;
        }
    }
    // With no queue or a closed one the event is dropped, and its packet and reference go with it.
    releaseEvent(event);
}

} // namespace

// One socket on the network thread, holding the network thread's reference to its connection.
// A peer that goes quiet without closing (a hung relay, a path lost without a reset) is probed,
// reported silent and at last given up by the link's liveness, not left to the kernel's TCP
// time-out of a quarter of an hour.
class KaloLink : public QObject
{
public:
    // Runs on the network thread, so that the socket and the timer belong to it. Connecting only
    // starts here; the outcome arrives through the signals connected below.
    KaloLink(KaloConnection *connection, const QString &host, quint16 port)
        : m_connection(connection)
        , m_liveness(livenessBounds(), Liveness::Clock::now())
    {
        m_livenessTimer.setInterval(int(m_liveness.checkInterval().count()));
        connect(&m_livenessTimer, &QTimer::timeout, this, &KaloLink::checkLiveness);
        m_livenessTimer.start();

        // Given back in the destructor, so the connection stays valid for as long as this link has
        // a pointer to it.
        retain(connection);
        QSslConfiguration config = m_socket.sslConfiguration();
        {
            std::lock_guard<std::mutex> guard(gTrustLock);
            if (gTrustSet)
                config.setCaCertificates(gTrusted);
        }
        // A peer whose certificate does not verify fails the handshake. No handler here ignores
        // such errors, so the connection ends through finish() without being established.
        config.setPeerVerifyMode(QSslSocket::VerifyPeer);
        m_socket.setSslConfiguration(config);
        connect(&m_socket, &QSslSocket::encrypted, this, &KaloLink::onEncrypted);
        connect(&m_socket, &QSslSocket::readyRead, this, &KaloLink::onReadyRead);
        connect(&m_socket, &QSslSocket::encryptedBytesWritten, this, &KaloLink::onWritten);
        connect(&m_socket, &QSslSocket::disconnected, this, &KaloLink::finish);
        connect(&m_socket, &QAbstractSocket::errorOccurred, this, &KaloLink::finish);
        m_socket.connectToHostEncrypted(host, port);
    }

    ~KaloLink() override
    {
        // The signals go first: abort() can emit disconnected, which would otherwise call finish()
        // on an object already being destroyed.
        m_socket.disconnect(this);
        m_socket.abort();
        release(m_connection);
    }

    void flush()
    {
        // Until the handshake is done the records stay in outgoing; onEncrypted() calls this again
        // to send them.
        if (!m_established || m_finished)
            return;
        QByteArray chunk;
        {
            std::lock_guard<std::mutex> guard(m_connection->mutex);
            // The bytes move from outgoing to socketPending under one lock, so their sum, which
            // the congestion tests read, does not dip in between. Several sends may leave in one
            // chunk; the flushes posted for the later ones then find nothing to do.
            chunk.swap(m_connection->outgoing);
            m_connection->socketPending += chunk.size();
        }
        if (!chunk.isEmpty())
            m_socket.write(chunk);
    }

    void disconnectFromPeer()
    {
        if (m_finished)
            return;
        // Without an encrypted channel the waiting records cannot be sent, so the link ends at
        // once and finish() discards them.
        if (!m_established) {
            finish();
            return;
        }
        // Hands over the last records first; disconnectFromHost() then closes once the socket has
        // written them, and the disconnected signal leads to finish().
        flush();
        m_socket.disconnectFromHost();
    }

    // The single end of a link, reached from socket errors, the disconnected signal, liveness, a
    // broken stream or shutdown. Several of these can come for one failure, so the flag lets the
    // first through and ENDED is posted once.
    void finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        m_livenessTimer.stop();
        {
            std::lock_guard<std::mutex> guard(m_connection->mutex);
            m_connection->state = KALO_CONNECTION_CLOSED;
            m_connection->ended = true;
            m_connection->outgoing.clear();
            m_connection->socketPending = 0;
        }
        // Posted after the block above has freed the mutex, which post() locks itself.
        post(m_connection, KALO_NET_EVENT_ENDED);
        // Deferred because this can run inside a signal of m_socket, a member that must not be
        // destroyed while it is still emitting.
        deleteLater();
    }

private:
    void onEncrypted()
    {
        {
            std::lock_guard<std::mutex> guard(m_connection->mutex);
            // A disconnect may have set CLOSING while the handshake ran; that state must not be
            // turned back to ESTABLISHED, or sends would be accepted again.
            if (m_connection->state == KALO_CONNECTION_CONNECTING)
                m_connection->state = KALO_CONNECTION_ESTABLISHED;
        }
        // Must be set before flush(), which does nothing without it.
        m_established = true;
        post(m_connection, KALO_NET_EVENT_ESTABLISHED);
        flush();
    }

    void onWritten(qint64 written)
    {
        std::lock_guard<std::mutex> guard(m_connection->mutex);
        // The signal counts encrypted bytes while socketPending counts plain ones, so the clamp
        // keeps the TLS overhead from driving it below zero: 100 pending and 130 written give 0.
        m_connection->socketPending = qMax<int64_t>(0, m_connection->socketPending - written);
    }

    void onReadyRead()
    {
        const QByteArray bytes = m_socket.readAll();
        if (bytes.isEmpty())
            return;
        // Bytes of an unfinished record count as a sign of life too, so this comes before the
        // reader sees them.
        if (m_liveness.heard(Liveness::Clock::now()))
            post(m_connection, KALO_NET_EVENT_ALIVE);
        std::vector<Record> records;
        // Records completed ahead of a bad header are still in the list when this is false, so
        // they are delivered before the link is ended below.
        const bool usable = m_reader.feed(bytes, records);
        for (Record &record : records) {
            if (record.channel == kLinkChannel) {
                // The link's own records go no further; a probe is answered at once.
                if (record.id == kLinkProbe)
                    writeLinkRecord(kLinkProbeReply);
                continue;
            }
            auto *packet = new KaloPacket;
            packet->id = record.id;
            packet->payload = std::move(record.payload);
            post(m_connection, KALO_NET_EVENT_DATA, packet, record.channel);
        }
        if (!usable) {
            // A peer that breaks the bound is not worth reading further.
            m_socket.abort();
            finish();
        }
    }

    void checkLiveness()
    {
        if (m_finished)
            return;
        // An ending link returns before the other two steps. Otherwise they are independent, and
        // one check may both report silence and send a probe.
        const Liveness::Steps steps = m_liveness.check(Liveness::Clock::now());
        if (steps.end) {
            m_socket.abort();
            finish();
            return;
        }
        if (steps.silent)
            post(m_connection, KALO_NET_EVENT_SILENT);
        if (steps.probe)
            writeLinkRecord(kLinkProbe);
    }

    // Beside the users' records, which flush() hands over whole, so the stream stays in records.
    void writeLinkRecord(int id)
    {
        if (!m_established || m_finished)
            return;
        const QByteArray record = encodeRecord(id, kLinkChannel, QByteArray());
        {
            std::lock_guard<std::mutex> guard(m_connection->mutex);
            // Link records bypass outgoing and the send limit, but are counted here because
            // onWritten() will subtract their bytes as well.
            m_connection->socketPending += record.size();
        }
        m_socket.write(record);
    }

    KaloConnection *m_connection;
    Liveness m_liveness;
    QTimer m_livenessTimer;
    QSslSocket m_socket;
    RecordReader m_reader { KALO_PACKET_MAX_PAYLOAD };
    bool m_established = false;
    bool m_finished = false;
};

namespace {

// Ends every link on its own thread, before the thread stops.
void finishLinks(QObject *worker)
{
    // finish() only schedules a link's deletion. Links still there when the thread ends are
    // deleted with the worker, their parent, and give back their references then.
    for (KaloLink *link : worker->findChildren<KaloLink *>(QString(), Qt::FindDirectChildrenOnly))
        link->finish();
}

// The network thread; its worker parents every link.
struct NetworkThread final : WorkerThread
{
    NetworkThread()
        : WorkerThread(QStringLiteral("KaloNetwork"))
    { }
    // Stops here with the links ended first; the base destructor's own stop() then finds no thread
    // and returns.
    ~NetworkThread() { stop(finishLinks); }
};

WorkerThread &network()
{
    static NetworkThread instance;
    return instance;
}

// Marks the connection at once and leaves the socket's closing to the network thread. From then on
// sends are refused, and a repeated call returns without posting anything.
void disconnectConnection(KaloConnection *connection)
{
    {
        std::lock_guard<std::mutex> guard(connection->mutex);
        if (connection->ended || connection->state == KALO_CONNECTION_CLOSING)
            return;
        connection->state = KALO_CONNECTION_CLOSING;
    }
    // Keeps the connection alive until the posted work has run, even if the caller drops its own
    // reference meanwhile.
    retain(connection);
    const bool posted = network().run([connection](QObject *) {
        if (connection->link)
            connection->link->disconnectFromPeer();
        release(connection);
    });
    // The work will not run, so the reference taken for it is given back here.
    if (!posted)
        release(connection);
}

} // namespace

void kalo::shutdownNetwork()
{
    // Every link ends on its own thread before the thread stops.
    network().stop([](QObject *worker) {
        for (KaloLink *link :
            worker->findChildren<KaloLink *>(QString(), Qt::FindDirectChildrenOnly))
            link->finish();
    });
}

// Replaces the whole list, or returns to the default authorities for null or empty input. Links
// read the list when they are created, so existing connections are unaffected.
int KaloSetTrustedCertificates(const char *pem, size_t length)
{
    std::lock_guard<std::mutex> guard(gTrustLock);
    if (!pem || length == 0) {
        gTrusted.clear();
        gTrustSet = false;
        return KALO_OK;
    }
    // At most 1,048,576 bytes are parsed, which also keeps the length within an int.
    const QList<QSslCertificate> certificates
        = QSslCertificate::fromData(QByteArray(pem, int(qMin<size_t>(length, 1 << 20))), QSsl::Pem);
    // Returning before the assignment leaves the earlier list in force when the text has no
    // certificate.
    if (certificates.isEmpty())
        return fail(KALO_ERROR_ARGUMENT);
    gTrusted = certificates;
    gTrustSet = true;
    return KALO_OK;
}

KaloPort *KaloPortCreate(int flags)
{
    if (flags != 0) {
        fail(KALO_ERROR_ARGUMENT);
        return nullptr;
    }
    return new (std::nothrow) KaloPort;
}

int KaloPortClose(KaloPort *port)
{
    if (!port)
        return fail(KALO_ERROR_ARGUMENT);
    std::vector<KaloConnection *> connections;
    {
        std::lock_guard<std::mutex> guard(port->mutex);
        // Emptied under the lock but disconnected outside it, so the port's mutex is not held
        // while the connections' locks are taken.
        connections.swap(port->connections);
    }
    for (KaloConnection *connection : connections) {
        disconnectConnection(connection);
        // Drops the port's reference only; a caller that still has its own may go on using the
        // handle, which is now closing.
        release(connection);
    }
    delete port;
    return KALO_OK;
}

int KaloPortSetQueue(KaloPort *port, KaloNetQueue *queue, int flags)
{
    if (!port || flags != 0)
        return fail(KALO_ERROR_ARGUMENT);
    std::lock_guard<std::mutex> guard(port->state->mutex);
    port->state->queue = queue ? queue->state : QueueRef();
    return KALO_OK;
}

int KaloPortConnect(KaloPort *port, const char *host, int portNumber, KaloConnection **connection)
{
    if (!port || !host || !*host || !connection || portNumber <= 0 || portNumber > 65535)
        return fail(KALO_ERROR_ARGUMENT);
    // The initial reference becomes the caller's when the handle is returned.
    auto *created = new (std::nothrow) KaloConnection;
    if (!created)
        return fail(KALO_ERROR_NO_MEMORY);
    created->port = port->state;
    {
        std::lock_guard<std::mutex> guard(port->mutex);
        retain(created); // the port's
        port->connections.push_back(created);
    }
    const QString hostName = QString::fromUtf8(host);
    // For the posted work; by the time it is released, the new link has taken a reference of its
    // own.
    retain(created);
    const bool posted = network().run([created, hostName, portNumber](QObject *worker) {
        // Created inside the work because a QObject belongs to the thread that makes it, and its
        // parent, the worker, must live on the same one.
        created->link = new KaloLink(created, hostName, quint16(portNumber));
        created->link->setParent(worker);
        release(created);
    });
    if (!posted) {
        release(created);
        return fail(KALO_ERROR_STATE);
    }
    *connection = created;
    return KALO_OK;
}

KaloNetQueue *KaloNetQueueCreate(void)
{
    return new (std::nothrow) KaloNetQueue;
}

int KaloNetQueueClose(KaloNetQueue *queue)
{
    if (!queue)
        return fail(KALO_ERROR_ARGUMENT);
    std::deque<KaloNetEvent *> left;
    {
        std::lock_guard<std::mutex> guard(queue->state->mutex);
        queue->state->closed = true;
        // Taken out under the lock and released after it, so freeing packets and connections does
        // not hold up threads that are posting.
        left.swap(queue->state->events);
        queue->state->ready.notify_all();
    }
    for (KaloNetEvent *event : left)
        releaseEvent(event);
    delete queue;
    return KALO_OK;
}

// A negative timeout waits without limit, 0 only looks, and a positive one waits that many
// milliseconds. The caller owns the returned event and gives it back with
// KaloNetQueueReleaseEvent(). Null means that the time ran out, the queue was closed or the
// argument was null.
KaloNetEvent *KaloNetQueueGetEvent(KaloNetQueue *queue, int timeoutMs)
{
    if (!queue) {
        fail(KALO_ERROR_ARGUMENT);
        return nullptr;
    }
    QueueState &state = *queue->state;
    std::unique_lock<std::mutex> lock(state.mutex);
    const auto ready = [&state] { return state.closed || !state.events.empty(); };
    if (timeoutMs < 0)
        state.ready.wait(lock, ready);
    else
        state.ready.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    if (state.events.empty())
        return nullptr;
    KaloNetEvent *event = state.events.front();
    state.events.pop_front();
    return event;
}

void KaloNetQueueReleaseEvent(KaloNetEvent *event)
{
    releaseEvent(event);
}

int KaloConnectionSetQueue(KaloConnection *connection, KaloNetQueue *queue, void *userData)
{
    if (!connection)
        return fail(KALO_ERROR_ARGUMENT);
    std::lock_guard<std::mutex> guard(connection->mutex);
    // A null queue sends later events back to the port's queue. Events already queued stay where
    // they are.
    connection->queue = queue ? queue->state : QueueRef();
    connection->queueUserData = userData;
    return KALO_OK;
}

int KaloConnectionSetChannelQueue(
    KaloConnection *connection, int channel, KaloNetQueue *queue, void *userData)
{
    if (!connection || channel < 0 || channel >= kChannels)
        return fail(KALO_ERROR_ARGUMENT);
    std::lock_guard<std::mutex> guard(connection->mutex);
    // Setting a channel again replaces its route; a null queue removes it, and the channel's data
    // then follows the connection's queue or the port's.
    if (queue)
        connection->channelQueues[channel] = { queue->state, userData };
    else
        connection->channelQueues.erase(channel);
    return KALO_OK;
}

int KaloConnectionSetUserData(KaloConnection *connection, int index, void *userData)
{
    if (!connection || index < 0 || index >= kUserDataSlots)
        return fail(KALO_ERROR_ARGUMENT);
    std::lock_guard<std::mutex> guard(connection->mutex);
    // The pointer is stored as it is and not freed with the connection.
    connection->userData[index] = userData;
    return KALO_OK;
}

void *KaloConnectionGetUserData(KaloConnection *connection, int index)
{
    if (!connection || index < 0 || index >= kUserDataSlots) {
        fail(KALO_ERROR_ARGUMENT);
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(connection->mutex);
    return connection->userData[index];
}

// Queues the packet as one record and wakes the network thread. Sending is allowed while still
// connecting; the records then wait for the handshake.
int KaloConnectionSend(KaloConnection *connection, int channel, KaloPacket *packet)
{
    // Owns the packet from the first line, so it is freed on the error paths too and the caller
    // must not touch it after the call.
    std::unique_ptr<KaloPacket> owned(packet);
    if (!connection || !packet || channel < 0 || channel >= kChannels)
        return fail(KALO_ERROR_ARGUMENT);
    if (packet->payload.size() > KALO_PACKET_MAX_PAYLOAD)
        return fail(KALO_ERROR_TOO_LARGE);
    {
        std::lock_guard<std::mutex> guard(connection->mutex);
        if (connection->ended || connection->state == KALO_CONNECTION_CLOSING)
            return fail(KALO_ERROR_STATE);
        // Looks at what already waits, without the new packet, so a single record may carry the
        // total past the limit.
        if (connection->outgoing.size() + connection->socketPending > kSendLimitBytes)
            return fail(KALO_ERROR_CONGESTED);
        // Appending the whole record under the lock keeps concurrent sends from mixing their
        // bytes.
        connection->outgoing.append(encodeRecord(packet->id, channel, packet->payload));
    }
    retain(connection);
    const bool posted = network().run([connection](QObject *) {
        if (connection->link)
            connection->link->flush();
        release(connection);
    });
    if (!posted) {
        release(connection);
        return fail(KALO_ERROR_STATE);
    }
    return KALO_OK;
}

int KaloConnectionDisconnect(KaloConnection *connection)
{
    if (!connection)
        return fail(KALO_ERROR_ARGUMENT);
    disconnectConnection(connection);
    return KALO_OK;
}

// Also disconnects, unlike a plain drop of the count. Queued events have their own references and
// stay readable.
int KaloConnectionRelease(KaloConnection *connection)
{
    if (!connection)
        return fail(KALO_ERROR_ARGUMENT);
    disconnectConnection(connection);
    release(connection);
    return KALO_OK;
}

int KaloConnectionIsCongested(KaloConnection *connection)
{
    // A null handle reads as congested, which tells a sender to hold back.
    if (!connection)
        return 1;
    std::lock_guard<std::mutex> guard(connection->mutex);
    return connection->outgoing.size() + connection->socketPending > kCongestionBytes ? 1 : 0;
}

int KaloConnectionGetState(KaloConnection *connection)
{
    if (!connection)
        return KALO_CONNECTION_CLOSED;
    std::lock_guard<std::mutex> guard(connection->mutex);
    return connection->state;
}

KaloPacket *KaloPacketFromData(const void *data, size_t size, int id)
{
    if ((!data && size) || size > KALO_PACKET_MAX_PAYLOAD) {
        fail(size > KALO_PACKET_MAX_PAYLOAD ? KALO_ERROR_TOO_LARGE : KALO_ERROR_ARGUMENT);
        return nullptr;
    }
    auto *packet = new (std::nothrow) KaloPacket;
    if (!packet)
        return nullptr;
    // Copies the bytes, so the caller's buffer may be reused straight away. Null data is accepted
    // with size 0.
    packet->payload = QByteArray(static_cast<const char *>(data), int(size));
    // The wire has 16 bits for the id: 65537 becomes 1.
    packet->id = id & 0xffff;
    return packet;
}

int KaloPacketGetId(const KaloPacket *packet)
{
    return packet ? packet->id : 0;
}

// The pointer belongs to the packet and ends with it; for a received packet that is when its event
// is released.
const void *KaloPacketGetBuffer(const KaloPacket *packet)
{
    return packet ? packet->payload.constData() : nullptr;
}

size_t KaloPacketGetSize(const KaloPacket *packet)
{
    return packet ? size_t(packet->payload.size()) : 0;
}
