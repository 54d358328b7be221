#pragma once
// What the relay network layer tells its listener. Called on the layer's poller thread, which holds
// no lock of the listener; OnConnectionEstablished runs under the layer's connection lock.

#include <QString>

#include <cstdint>

class NotificationManager
{
public:
    virtual void OnConnectionEstablished(const QString &address) = 0;
    virtual void OnConnectionEnded(const QString &address) = 0;
    // data/size: the packet's payload, valid only during the call.
    virtual void OnPacketReceived(const QString &address, uint16_t id, const char *data, int size)
        = 0;

protected:
    ~NotificationManager() = default;
};
