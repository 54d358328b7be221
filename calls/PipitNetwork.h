#pragma once
// The relay network layer as the signalling client sees it: connections keyed by relay address
// (host:port), id-tagged packets on numbered channels.

#include <QByteArray>
#include <QString>

#include <cstdint>

class NotificationManager;

class PipitNetwork
{
public:
    virtual bool Connect(const QString &address, NotificationManager *listener) = 0;
    virtual void Disconnect(const QString &address) = 0;
    virtual void DisconnectAll() = 0;
    virtual bool Send(
        const QString &address, int channel, uint16_t packetId, const QByteArray &payload)
        = 0;
    virtual bool IsCongested(const QString &address) = 0;
    virtual bool IsClosed(const QString &address) = 0;
    virtual ~PipitNetwork() = default;
};
