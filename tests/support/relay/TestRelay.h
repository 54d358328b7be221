#pragma once
// A conference relay with its media hub for tests: TLS with the test certificate on 127.0.0.1
// (port chosen by the system), on a thread of its own. Every method may be called from any thread.

#include "support/TestCertificate.h"
#include "support/relay/RelayCore.h"

#include <QObject>

#include <functional>
#include <memory>
#include <mutex>

class QThread;
class RelayServer;

class TestRelay
{
public:
    explicit TestRelay(const TestCertificate &certificate);
    ~TestRelay();
    TestRelay(const TestRelay &) = delete;
    TestRelay &operator=(const TestRelay &) = delete;

    // Listens on 127.0.0.1; false when that fails.
    bool start();
    // Goes down as a relay whose process dies: stops listening and drops every connection, and
    // what it knew of calls goes with it. False when it was not running.
    bool stop();
    // Back up on the same port, knowing no call of before; false when the port cannot be had.
    bool restart();
    // Hangs without closing anything, as a relay whose process stops or whose network path is lost
    // without a reset: every socket stays open, nothing is read, forwarded or answered (liveness
    // probes included) and no new connection is taken in. False when it is not running or already
    // frozen.
    bool freeze();
    // Runs on from where it hung: connections that closed meanwhile are handled as closed now, and
    // the rest is read and answered. False when it was not frozen.
    bool thaw();
    quint16 port() const { return m_port; }

    void admitEvent(const QString &eventId);
    void setRejectAll(bool reject);
    // The next frames of kind (1 video, 2 audio) forwarded with this fault.
    void setFault(RelayCore::Fault fault, int frames, int kind = 1);
    // The next frames of kind held for milliseconds before they are forwarded.
    void setDelay(int frames, int milliseconds, int kind = 1);
    // Sends payload as a packet (id, channel) to the participant userId, on its hub connection or
    // its signalling one; false when it has no such connection.
    bool injectPacket(
        const QString &userId, bool toHub, int id, int channel, const QByteArray &payload);

    // Sends payload as a packet (id, channel) on the relay's connection of that number (as the
    // arrivals name it), whatever the connection is; false when there is none.
    bool injectToConnection(int connection, int id, int channel, const QByteArray &payload);

    // The signalling replies of that type are kept back until releaseReplies.
    void holdReplies(int type);
    void releaseReplies();

    std::vector<RelayCore::Arrival> arrivals() const;
    RelayCore::Counters counters() const;
    int heldFrames() const;
    std::vector<std::string> streamKeysOf(const QString &userId) const;

private:
    friend class RelayServer;
    template <typename T> T withCore(const std::function<T(RelayCore &)> &work) const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return work(*m_core);
    }

    TestCertificate m_certificate;
    mutable std::mutex m_mutex; // guards m_core
    std::unique_ptr<RelayCore> m_core;
    QThread *m_thread = nullptr;
    RelayServer *m_server = nullptr;
    quint16 m_port = 0;
};
