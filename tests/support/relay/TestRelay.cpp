/*
 * Puts a RelayCore behind a TLS server on a thread of its own and lets a test steer it from
 * outside. Bytes read from a socket become records that enter the core under m_mutex; what the
 * core queues in answer is taken out and written by flush(). The sockets and the frozen state
 * belong to the server's thread, so calls that touch them are queued to it, while settings and
 * queries of the core just take the mutex. start() has to run first, because it creates the core
 * that withCore() dereferences.
 */
#include "support/relay/TestRelay.h"

#include "platform/kalo/Kalo.h"
#include "platform/kalo/KaloRecords.h"

#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

#include <map>

// Lives on the relay's thread: the sockets, their record readers, and the core under the lock.
class RelayServer : public QTcpServer
{
public:
    explicit RelayServer(TestRelay *relay)
        : m_relay(relay)
        , m_heldTimer(new QTimer(this))
    {
        // Releases delayed frames when they are due.
        m_heldTimer->setSingleShot(true);
        // A coarse timer may be off by about 5 percent, some 50 ms on a delay of one second.
        m_heldTimer->setTimerType(Qt::PreciseTimer);
        connect(m_heldTimer, &QTimer::timeout, this, &RelayServer::flush);
    }

    void flush()
    {
        // A frozen relay's outputs wait in the core until it thaws.
        if (m_frozen)
            return;
        std::vector<RelayCore::Output> outputs;
        // Both lists are taken out under the lock and acted on after it is released:
        // disconnectFromHost() can emit disconnected at once, and gone() then locks the same
        // non-recursive mutex.
        std::vector<int> closes;
        {
            std::lock_guard<std::mutex> guard(m_relay->m_mutex);
            const auto now = RelayCore::Clock::now();
            RelayCore::Clock::time_point due;
            const bool holding = m_relay->m_core->releaseHeld(now, &due);
            outputs = m_relay->m_core->takeOutputs();
            closes = m_relay->m_core->takeCloses();
            if (holding) {
                // The cast drops the fraction, so 1 ms is added to avoid waking early: 2.7 ms left
                // counts as 2 and starts the timer with 3. A due time already past gives 1.
                const auto wait
                    = std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count();
                m_heldTimer->start(int(std::max<long long>(wait, 0) + 1));
            }
        }
        for (const auto &out : outputs) {
            const auto it = m_sockets.find(out.connection);
            if (it != m_sockets.end() && it->second.socket)
                it->second.socket->write(kalo::encodeRecord(out.id, out.channel, out.payload));
        }
        // Closes come after the writes, since disconnectFromHost() still sends what is pending.
        // Each number is looked up afresh because gone() may erase entries during this loop.
        for (int connection : closes) {
            const auto it = m_sockets.find(connection);
            if (it != m_sockets.end() && it->second.socket)
                it->second.socket->disconnectFromHost();
        }
    }

    // Hangs as a relay whose process stops running: every socket stays open, nothing is read,
    // answered or forwarded, and no new connection is taken in. False when already frozen.
    bool freeze()
    {
        // After halt() the server no longer listens, so a stopped relay cannot be frozen.
        if (m_frozen || !isListening())
            return false;
        m_frozen = true;
        pauseAccepting();
        return true;
    }

    // Runs on from where it hung: the connections that closed meanwhile go first, then what came
    // in on the others is read. False when it was not frozen.
    bool thaw()
    {
        if (!m_frozen)
            return false;
        // Cleared before anything else, as gone(), read() and flush() would otherwise put their
        // work off again.
        m_frozen = false;
        std::vector<int> gone;
        // A number can be listed twice, once from the error and once from the disconnect; the
        // second gone() finds no entry and returns.
        gone.swap(m_goneWhileFrozen);
        for (int connection : gone)
            this->gone(connection);
        // The numbers are copied because read() can abort a socket, and the gone() that follows
        // erases from m_sockets, which would break a loop over the map itself.
        std::vector<int> open;
        for (const auto &entry : m_sockets)
            open.push_back(entry.first);
        for (int connection : open)
            read(connection);
        // The held timer may have fired during the freeze, when flush() returned without starting
        // it again. This call releases what came due and arms the timer for the rest, even if no
        // socket is left to read.
        flush();
        resumeAccepting();
        return true;
    }

    // Stops listening and drops every connection at once, without a word to the peers.
    void halt()
    {
        m_frozen = false;
        m_goneWhileFrozen.clear();
        close();
        m_heldTimer->stop();
        for (auto &entry : m_sockets) {
            if (!entry.second.socket)
                continue;
            // Disconnected first, because abort() emits disconnected and gone() would then erase
            // the entry this loop stands on.
            disconnect(entry.second.socket, nullptr, this, nullptr);
            entry.second.socket->abort();
            entry.second.socket->deleteLater();
        }
        m_sockets.clear();
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(m_relay->m_certificate.certificate);
        config.setPrivateKey(m_relay->m_certificate.key);
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        socket->setSslConfiguration(config);
        // The first connection is number 1. The count runs on through halt(), so a number is not
        // used again after a restart.
        const int connection = ++m_next;
        m_sockets[connection].socket = socket;
        {
            std::lock_guard<std::mutex> guard(m_relay->m_mutex);
            m_relay->m_core->opened(connection);
        }
        connect(socket, &QSslSocket::readyRead, this, [this, connection] { read(connection); });
        connect(socket, &QSslSocket::disconnected, this, [this, connection] { gone(connection); });
        connect(socket, &QAbstractSocket::errorOccurred, this, [this, connection] {
            // The count is checked first, since operator[] would insert an empty peer for a number
            // already gone. If abort() leads to gone() by itself, the call below finds nothing to
            // do.
            if (m_sockets.count(connection) && m_sockets[connection].socket)
                m_sockets[connection].socket->abort();
            gone(connection);
        });
        socket->startServerEncryption();
    }

private:
    struct Peer
    {
        QPointer<QSslSocket> socket;
        // One reader per connection, kept between reads, so that the bytes of different peers
        // never mix.
        kalo::RecordReader reader { KALO_PACKET_MAX_PAYLOAD };
    };

    void read(int connection)
    {
        if (m_frozen)
            return; // the bytes wait in the socket
        const auto it = m_sockets.find(connection);
        if (it == m_sockets.end() || !it->second.socket)
            return;
        std::vector<kalo::Record> records;
        const bool usable = it->second.reader.feed(it->second.socket->readAll(), records);
        {
            // The whole batch goes in under one lock, so another thread sees the core before or
            // after it, not halfway. Records read ahead of unusable bytes are still delivered.
            std::lock_guard<std::mutex> guard(m_relay->m_mutex);
            for (const auto &record : records)
                m_relay->m_core->received(connection, record.id, record.channel, record.payload);
        }
        // Done outside the lock because gone() may run inside this call; it can erase the entry,
        // so the iterator is not used afterwards.
        if (!usable)
            it->second.socket->abort();
        flush();
    }

    void gone(int connection)
    {
        if (m_frozen) {
            // Handled at the thaw; until then nobody hears of it.
            m_goneWhileFrozen.push_back(connection);
            return;
        }
        const auto it = m_sockets.find(connection);
        if (it == m_sockets.end())
            return;
        // Deleted later, not here, since this may be running inside a signal of that very socket.
        if (it->second.socket)
            it->second.socket->deleteLater();
        m_sockets.erase(it);
        {
            std::lock_guard<std::mutex> guard(m_relay->m_mutex);
            m_relay->m_core->closed(connection);
        }
        flush();
    }

    TestRelay *m_relay;
    // A child of the server, so moveToThread() takes it along and it fires on the relay's thread.
    QTimer *m_heldTimer;
    std::map<int, Peer> m_sockets;
    int m_next = 0;
    bool m_frozen = false;
    std::vector<int> m_goneWhileFrozen;
};

TestRelay::TestRelay(const TestCertificate &certificate)
    : m_certificate(certificate)
{ }

TestRelay::~TestRelay()
{
    if (!m_thread)
        return;
    // The server, its timer and its sockets must be destroyed on the thread they live on. The call
    // blocks so that the event loop is still running when the deletion is carried out.
    QMetaObject::invokeMethod(
        m_server, [server = m_server] { delete server; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

bool TestRelay::start()
{
    // The thread stays set even when listening fails, so a second start() returns false in that
    // case too.
    if (m_thread || !m_certificate.isValid())
        return false;
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("TestRelay"));
    // Made without a parent, as an object that has one cannot be moved to another thread.
    m_server = new RelayServer(this);
    m_server->moveToThread(m_thread);
    m_thread->start();
    bool listening = false;
    // Blocking, because the lambda writes to a local variable and the caller may ask for the port
    // straight afterwards. The core is created in the same call as the listening, before the event
    // loop can hand over a first connection.
    QMetaObject::invokeMethod(
        m_server,
        [this, &listening] {
            listening = m_server->listen(QHostAddress::LocalHost, 0);
            m_port = m_server->serverPort();
            std::lock_guard<std::mutex> guard(m_mutex);
            m_core = std::make_unique<RelayCore>(m_port);
        },
        Qt::BlockingQueuedConnection);
    return listening;
}

bool TestRelay::stop()
{
    if (!m_thread)
        return false;
    bool halted = false;
    QMetaObject::invokeMethod(
        m_server,
        [server = m_server, &halted] {
            halted = server->isListening();
            if (halted)
                server->halt();
        },
        Qt::BlockingQueuedConnection);
    if (!halted)
        return false;
    // Locked only after the blocking call has returned: the relay's thread takes this mutex too,
    // and waiting for it with the lock held could deadlock. The new core has seen none of the
    // earlier admitEvent(), setFault() or setDelay() calls.
    std::lock_guard<std::mutex> guard(m_mutex);
    m_core = std::make_unique<RelayCore>(m_port);
    return true;
}

bool TestRelay::freeze()
{
    bool frozen = false;
    if (m_thread)
        QMetaObject::invokeMethod(
            m_server, [server = m_server, &frozen] { frozen = server->freeze(); },
            Qt::BlockingQueuedConnection);
    return frozen;
}

bool TestRelay::thaw()
{
    bool thawed = false;
    if (m_thread)
        QMetaObject::invokeMethod(
            m_server, [server = m_server, &thawed] { thawed = server->thaw(); },
            Qt::BlockingQueuedConnection);
    return thawed;
}

bool TestRelay::restart()
{
    if (!m_thread)
        return false;
    bool listening = false;
    QMetaObject::invokeMethod(
        m_server,
        [this, &listening] {
            // A relay that already listens is left as it is and counts as success; a frozen one
            // stays frozen.
            listening
                = m_server->isListening() || m_server->listen(QHostAddress::LocalHost, m_port);
        },
        Qt::BlockingQueuedConnection);
    return listening;
}

void TestRelay::admitEvent(const QString &eventId)
{
    withCore<int>([&](RelayCore &core) {
        core.admitEvent(eventId.toStdString());
        return 0;
    });
}

void TestRelay::setRejectAll(bool reject)
{
    withCore<int>([&](RelayCore &core) {
        core.setRejectAll(reject);
        return 0;
    });
}

void TestRelay::setFault(RelayCore::Fault fault, int frames, int kind)
{
    withCore<int>([&](RelayCore &core) {
        core.setFault(fault, frames, kind);
        return 0;
    });
}

void TestRelay::setDelay(int frames, int milliseconds, int kind)
{
    withCore<int>([&](RelayCore &core) {
        core.setDelay(frames, milliseconds, kind);
        return 0;
    });
}

bool TestRelay::injectPacket(
    const QString &userId, bool toHub, int id, int channel, const QByteArray &payload)
{
    const bool queued = withCore<bool>([&](RelayCore &core) {
        return core.injectPacket(userId.toStdString(), toHub, id, channel, payload);
    });
    // The core only queues the packet, so the relay's thread is asked to write it. This does not
    // wait: true means queued, not sent, and on a frozen relay the packet stays in the core until
    // the thaw.
    if (queued && m_server)
        QMetaObject::invokeMethod(m_server, [server = m_server] { server->flush(); });
    return queued;
}

bool TestRelay::injectToConnection(int connection, int id, int channel, const QByteArray &payload)
{
    const bool queued = withCore<bool>(
        [&](RelayCore &core) { return core.injectToConnection(connection, id, channel, payload); });
    if (queued && m_server)
        QMetaObject::invokeMethod(m_server, [server = m_server] { server->flush(); });
    return queued;
}

void TestRelay::holdReplies(int type)
{
    withCore<int>([&](RelayCore &core) {
        core.holdReplies(type);
        return 0;
    });
}

void TestRelay::releaseReplies()
{
    withCore<int>([](RelayCore &core) {
        core.releaseReplies();
        return 0;
    });
    // Without this the released replies would lie in the core until the next record, close or
    // timer led to a flush.
    if (m_server)
        QMetaObject::invokeMethod(m_server, [server = m_server] { server->flush(); });
}

std::vector<RelayCore::Arrival> TestRelay::arrivals() const
{
    // Returns a copy made under the lock, which later arrivals do not change.
    return withCore<std::vector<RelayCore::Arrival>>(
        [](RelayCore &core) { return core.arrivals(); });
}

RelayCore::Counters TestRelay::counters() const
{
    // Locks separately from arrivals(), so the two results may describe different moments while
    // traffic runs.
    return withCore<RelayCore::Counters>([](RelayCore &core) { return core.counters(); });
}

int TestRelay::heldFrames() const
{
    return withCore<int>([](RelayCore &core) { return core.heldFrames(); });
}

std::vector<std::string> TestRelay::streamKeysOf(const QString &userId) const
{
    return withCore<std::vector<std::string>>(
        [&](RelayCore &core) { return core.streamKeysOf(userId.toStdString()); });
}
