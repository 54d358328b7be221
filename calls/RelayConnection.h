#pragma once
// One connection to a relay address. Owned by PipitNetworkImpl through shared pointers, so that a
// caller that found it in the layer's map may still use it after the poller has let it go; such a
// late caller finds no connection handle. Every method may be called from any thread.

#include "platform/kalo/Kalo.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

class NotificationManager;

class RelayConnection
{
public:
    explicit RelayConnection(NotificationManager *listener);
    ~RelayConnection();
    RelayConnection(const RelayConnection &) = delete;
    RelayConnection &operator=(const RelayConnection &) = delete;

    // Connects once; a second call tells whether it was for the same address.
    bool Connect(const QString &address, KaloPort *port, KaloNetQueue *queue);
    // Asks the library to close; the ended event follows.
    void Disconnect();
    bool Send(int channel, uint16_t packetId, const QByteArray &payload);
    bool IsCongested();
    bool IsClosed();
    void NotifyEstablished();
    void NotifyEnded();
    void OnPacket(int channel, KaloPacket *packet);
    QString Address();
    // Gives the connection handle back to the library and unhooks this object from it, so that no
    // later event of the connection leads back here.
    void Release();

    // host:port, the port 1234 when there is no ':'.
    static void SplitAddress(const QString &address, QString *host, int *port);

private:
    NotificationManager *_listener;
    KaloConnection *_connection = nullptr;
    QString _address;
    KaloLock *_lock;
};
