/*
 * Runs the relay connections over one port, one event queue and one poller thread, which Connect
 * starts on demand and the destructor tears down. Requests look their address up in _connections
 * and use the shared pointer after the lock is released. Events go the other way: Poll takes them
 * from the queue, Resolve turns a handle's user data back into a live object, and that object
 * calls its listener. Disconnecting only asks the library to close; the ended event makes the
 * poller forget and release the connection. Where both locks are needed, _connectionsLock comes
 * before the connection's own.
 */
#include "calls/PipitNetworkImpl.h"

#include "calls/KaloLockHolder.h"
#include "calls/RelayConnection.h"

#include <algorithm>
#include <cstdio>

namespace {
// Also bounds how long an idle poller takes to notice _stopping, since the destructor does not
// wake it.
constexpr int kPollTimeoutMs = 1000;

void printError(const char *step, int code)
{
    std::printf("Unable perform %s, error code = %d.\n", step, code);
    std::fflush(stdout);
}
} // namespace

PipitNetworkImpl::PipitNetworkImpl()
    : _connectionsLock(KaloLockCreate())
    , _loopLock(KaloLockCreate())
{ }

PipitNetworkImpl::~PipitNetworkImpl()
{
    DisconnectAll();
    {
        KaloLockHolder hold(_loopLock);
        _stopping = true;
    }
    // Joined without holding _loopLock, which the poller needs to read _stopping, and before
    // StopTransport, because the poller waits on _queue.
    KaloThread *poller = _pollThread;
    _pollThread = nullptr;
    if (poller)
        KaloThreadJoin(poller);
    // What the poller did not let go: still mapped, or disconnected without an ended event yet.
    std::vector<Connection> left;
    {
        KaloLockHolder hold(_connectionsLock);
        for (auto &entry : _connections)
            left.push_back(std::move(entry.second));
        _connections.clear();
        for (auto &connection : _disconnecting)
            left.push_back(std::move(connection));
        _disconnecting.clear();
    }
    // Handles are given back while their port and queue are still open. A shared pointer held
    // elsewhere finds no handle afterwards.
    for (const Connection &connection : left)
        connection->Release();
    left.clear();
    StopTransport();
    KaloLockDestroy(_connectionsLock);
    KaloLockDestroy(_loopLock);
}

KaloPort *PipitNetworkImpl::CreatePort()
{
    return KaloPortCreate(0);
}

// The caller holds _connectionsLock. The thread comes last because Poll uses _queue at once. A
// failure at any step closes what was made and leaves _port null, so the next Connect tries again
// from the beginning.
bool PipitNetworkImpl::StartLocked()
{
    _port = CreatePort();
    if (!_port) {
        printError("KaloPortCreate", KaloGetLastError());
    } else if (!(_queue = KaloNetQueueCreate())) {
        printError("KaloNetQueueCreate", KaloGetLastError());
    } else if (const int result = KaloPortSetQueue(_port, _queue, 0)) {
        printError("KaloPortSetQueue", result);
    } else {
        _pollThread = KaloThreadCreate(&PipitNetworkImpl::PollLoop, this, 0, "PipitNetworkImpl");
        if (_pollThread)
            return true;
    }
    StopTransport();
    return false;
}

void PipitNetworkImpl::StopTransport()
{
    if (_queue)
        KaloNetQueueClose(_queue);
    if (_port)
        KaloPortClose(_port);
    _queue = nullptr;
    _port = nullptr;
}

bool PipitNetworkImpl::Connect(const QString &address, NotificationManager *listener)
{
    // The whole attempt under the lock: the poller resolves a connection's events under it too, so
    // it never sees one before its user data is set.
    KaloLockHolder hold(_connectionsLock);
    if (!_port && !StartLocked())
        return false;
    // A mapped address counts as success even if it is not established yet; the listener passed
    // this time is ignored and the first one stays.
    if (_connections.count(address))
        return true;
    auto connection = std::make_shared<RelayConnection>(listener);
    _connections[address] = connection;
    if (connection->Connect(address, _port, _queue))
        return true;
    // Without the entry, a later Connect to this address makes a fresh object. Release is needed
    // because the handle may exist even though attaching the queue failed.
    _connections.erase(address);
    connection->Release();
    return false;
}

PipitNetworkImpl::Connection PipitNetworkImpl::Find(const QString &address)
{
    KaloLockHolder hold(_connectionsLock);
    const auto it = _connections.find(address);
    return it == _connections.end() ? Connection() : it->second;
}

void PipitNetworkImpl::Disconnect(const QString &address)
{
    if (const Connection connection = Find(address))
        connection->Disconnect();
}

void PipitNetworkImpl::DisconnectAll()
{
    // A second set of pointers, because the poller may remove entries from _disconnecting while
    // the loop below runs without the lock. The addresses are free for new attempts as soon as the
    // map is cleared.
    std::vector<Connection> moved;
    {
        KaloLockHolder hold(_connectionsLock);
        for (auto &entry : _connections) {
            moved.push_back(entry.second);
            _disconnecting.push_back(std::move(entry.second));
        }
        _connections.clear();
    }
    for (const Connection &connection : moved)
        connection->Disconnect();
}

bool PipitNetworkImpl::Send(
    const QString &address, int channel, uint16_t packetId, const QByteArray &payload)
{
    const Connection connection = Find(address);
    return connection && connection->Send(channel, packetId, payload);
}

bool PipitNetworkImpl::IsCongested(const QString &address)
{
    // An unknown address reads as congested, yet IsClosed below reports it as not closed.
    const Connection connection = Find(address);
    return !connection || connection->IsCongested();
}

bool PipitNetworkImpl::IsClosed(const QString &address)
{
    const Connection connection = Find(address);
    return connection && connection->IsClosed();
}

// The user data is only compared, never dereferenced, so a pointer to an object already let go
// just finds no match. Poll calls this with _connectionsLock already held, so that lock must let
// its holder take it again.
PipitNetworkImpl::Connection PipitNetworkImpl::Resolve(KaloConnection *connection)
{
    KaloLockHolder hold(_connectionsLock);
    const void *owner = connection ? KaloConnectionGetUserData(connection, 0) : nullptr;
    if (!owner)
        return {};
    for (const auto &entry : _connections)
        if (entry.second.get() == owner)
            return entry.second;
    for (const Connection &c : _disconnecting)
        if (c.get() == owner)
            return c;
    return {};
}

void PipitNetworkImpl::Forget(const Connection &connection)
{
    KaloLockHolder hold(_connectionsLock);
    const auto it = _connections.find(connection->Address());
    // The address may name a newer attempt by now (after DisconnectAll); only this one goes.
    if (it != _connections.end() && it->second == connection)
        _connections.erase(it);
    _disconnecting.erase(std::remove(_disconnecting.begin(), _disconnecting.end(), connection),
        _disconnecting.end());
}

void PipitNetworkImpl::PollLoop(void *self)
{
    static_cast<PipitNetworkImpl *>(self)->Poll();
}

bool PipitNetworkImpl::Stopping()
{
    KaloLockHolder hold(_loopLock);
    return _stopping;
}

void PipitNetworkImpl::Poll()
{
    // _loopLock is never held while waiting or calling out.
    while (!Stopping()) {
        if (KaloNetEvent *event = KaloNetQueueGetEvent(_queue, kPollTimeoutMs)) {
            if (event->kind == KALO_NET_EVENT_ESTABLISHED) {
                // Held through the listener's call, so Connect and the lookups of other threads
                // wait until OnConnectionEstablished returns.
                KaloLockHolder hold(_connectionsLock);
                if (const Connection connection = Resolve(event->connection)) {
                    KaloConnectionSetChannelQueue(event->connection, 0, _queue, connection.get());
                    connection->NotifyEstablished();
                }
            } else if (event->kind == KALO_NET_EVENT_ENDED) {
                if (const Connection connection = Resolve(event->connection)) {
                    // Forgotten before the listener hears of it, so that a Connect to the same
                    // address from OnConnectionEnded starts a new attempt instead of finding this
                    // one. The local pointer keeps the object alive until Release.
                    Forget(connection);
                    connection->NotifyEnded();
                    connection->Release();
                }
            } else if (event->kind == KALO_NET_EVENT_DATA) {
                if (const Connection connection = Resolve(event->connection))
                    connection->OnPacket(event->channel, event->packet);
            }
            // Comes after the dispatch, which still reads the event's connection and packet.
            KaloNetQueueReleaseEvent(event);
        }
    }
}
