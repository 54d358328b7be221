/*
 * Wraps one library connection handle behind a lock of its own. Connect opens the handle and
 * points its user data at this object, which is how the poller gets from an event back here;
 * Release undoes both. Calls that arrive after Release find no handle and get a plain answer:
 * nothing sent, congested, closed. The listener is called without the lock, so it may call back
 * into this object.
 */
#include "calls/RelayConnection.h"

#include "calls/KaloLockHolder.h"
#include "calls/NotificationManager.h"

#include <cstdio>

namespace {
constexpr int kDefaultPort = 1234;
constexpr int kStateClosed = 3;
} // namespace

RelayConnection::RelayConnection(NotificationManager *listener)
    : _listener(listener)
    , _lock(KaloLockCreate())
{ }

RelayConnection::~RelayConnection()
{
    Release();
    KaloLockDestroy(_lock);
}

void RelayConnection::SplitAddress(const QString &address, QString *host, int *port)
{
    const int colon = address.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        *host = address;
        *port = kDefaultPort;
        return;
    }
    *host = address.left(colon);
    bool ok = false;
    // "relay:443" gives 443, while "relay:", "relay:x" and "relay:70000" all give 0.
    const uint number = address.mid(colon + 1).toUInt(&ok, 10);
    // Out of range or not a number: the library refuses port 0.
    *port = ok && number <= 65535 ? int(number) : 0;
}

bool RelayConnection::Connect(const QString &address, KaloPort *port, KaloNetQueue *queue)
{
    KaloLockHolder hold(_lock);
    // An object serves one attempt: _address stays set after a failure too, so a retry needs a new
    // object.
    if (!_address.isEmpty())
        return _address == address;
    _address = address;
    QString host;
    int portNumber = 0;
    SplitAddress(address, &host, &portNumber);
    const QByteArray hostBytes = host.toUtf8();
    if (KaloPortConnect(port, hostBytes.constData(), portNumber, &_connection) != KALO_OK) {
        _connection = nullptr;
        std::fputs("Connect failed!\n", stdout);
        std::fflush(stdout);
        return false;
    }
    // If attaching fails, the handle is still kept and false returned; the caller then has to call
    // Release.
    const bool attached = KaloConnectionSetQueue(_connection, queue, this) == KALO_OK;
    KaloConnectionSetUserData(_connection, 0, this);
    return attached;
}

void RelayConnection::Disconnect()
{
    KaloLockHolder hold(_lock);
    if (_connection)
        KaloConnectionDisconnect(_connection);
}

bool RelayConnection::Send(int channel, uint16_t packetId, const QByteArray &payload)
{
    KaloLockHolder hold(_lock);
    if (!_connection)
        return false;
    KaloPacket *packet = KaloPacketFromData(payload.constData(), size_t(payload.size()), packetId);
    if (!packet)
        return false;
    return KaloConnectionSend(_connection, channel, packet) == KALO_OK;
}

bool RelayConnection::IsCongested()
{
    KaloLockHolder hold(_lock);
    return !_connection || KaloConnectionIsCongested(_connection) != 0;
}

bool RelayConnection::IsClosed()
{
    KaloLockHolder hold(_lock);
    return !_connection || KaloConnectionGetState(_connection) == kStateClosed;
}

void RelayConnection::NotifyEstablished()
{
    _listener->OnConnectionEstablished(Address());
}

void RelayConnection::NotifyEnded()
{
    _listener->OnConnectionEnded(Address());
}

void RelayConnection::OnPacket(int /*channel*/, KaloPacket *packet)
{
    const auto size = int(KaloPacketGetSize(packet));
    const auto *buffer = static_cast<const char *>(KaloPacketGetBuffer(packet));
    _listener->OnPacketReceived(Address(), uint16_t(KaloPacketGetId(packet)), buffer, size);
}

QString RelayConnection::Address()
{
    KaloLockHolder hold(_lock);
    return _address;
}

void RelayConnection::Release()
{
    KaloLockHolder hold(_lock);
    if (!_connection)
        return;
    // Cleared while the handle is still held, so events already queued for it resolve to no owner.
    KaloConnectionSetUserData(_connection, 0, nullptr);
    KaloConnectionRelease(_connection);
    _connection = nullptr;
}
