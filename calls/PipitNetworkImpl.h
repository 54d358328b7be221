#pragma once
// The relay network layer over our conferencing layer: one port and one event queue for every
// connection, a poller thread "PipitNetworkImpl" that turns queue events into the listener's
// calls, and one RelayConnection per relay address. Every method may be called from any thread.

#include "calls/PipitNetwork.h"
#include "platform/kalo/Kalo.h"

#include <map>
#include <memory>
#include <vector>

class RelayConnection;

class PipitNetworkImpl : public PipitNetwork
{
public:
    PipitNetworkImpl();
    // Disconnects everything, stops the poller (within about a second) and frees what is left.
    ~PipitNetworkImpl() override;
    PipitNetworkImpl(const PipitNetworkImpl &) = delete;
    PipitNetworkImpl &operator=(const PipitNetworkImpl &) = delete;

    bool Connect(const QString &address, NotificationManager *listener) override;
    void Disconnect(const QString &address) override;
    void DisconnectAll() override;
    bool Send(
        const QString &address, int channel, uint16_t packetId, const QByteArray &payload) override;
    bool IsCongested(const QString &address) override;
    bool IsClosed(const QString &address) override;

protected:
    // The port of the first Connect; a seam for tests of a failing start.
    virtual KaloPort *CreatePort();

private:
    using Connection = std::shared_ptr<RelayConnection>;

    bool StartLocked();
    void StopTransport();
    Connection Find(const QString &address);
    // The live object behind a connection's user data, or none once it has been let go.
    Connection Resolve(KaloConnection *connection);
    void Forget(const Connection &connection);
    bool Stopping();
    static void PollLoop(void *self);
    void Poll();

    KaloPort *_port = nullptr;
    KaloNetQueue *_queue = nullptr;
    KaloThread *_pollThread = nullptr;
    KaloLock *_connectionsLock;
    std::map<QString, Connection> _connections;
    // Moved out by DisconnectAll, waiting for their ended events.
    std::vector<Connection> _disconnecting;
    KaloLock *_loopLock;
    bool _stopping = false;
};
