#pragma once
// The conference relay's logic without sockets: records in, records out. Signalling connections
// speak the conference protocol on channel 0; hub connections (introduced by a participant's
// token) publish and subscribe streams and send frames, which the relay forwards unread.

#include <QByteArray>

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace kalo::hubwire {
struct FrameHeader;
}

class RelayCore
{
public:
    using Clock = std::chrono::steady_clock;
    // What the relay does to forwarded frames of one kind, for a number of frames. Replay sends the
    // frame before again after each; ReplayEarlier an earlier frame of the stream, from up to
    // kRecentFrames back; Reorder swaps each pair of frames (the first waits for the second).
    enum class Fault { None, Drop, Tamper, Misroute, Replay, ReplayEarlier, Reorder };
    static constexpr int kRecentFrames = 30;

    struct Output
    {
        int connection;
        int id;
        int channel;
        QByteArray payload;
    };
    struct Arrival
    {
        int connection;
        int id;
        int channel;
        int size;
        std::string userId; // of the participant behind the connection, when known
        QByteArray payload; // signalling records (channel 0) only
    };
    struct Counters
    {
        int forwardedFrames = 0;
        int refusedFrames = 0; // from a connection that does not own the stream
        int faultedFrames = 0;
        int delayedFrames = 0;
        int refusedHubLinks = 0;
        int answeredProbes = 0; // the transport's liveness probes
    };

    // hubPort goes into the hub addresses: "localhost:<hubPort>/<token>".
    explicit RelayCore(int hubPort);

    void admitEvent(const std::string &eventId);
    // Answers every connection request with REJECTED while set.
    void setRejectAll(bool reject) { m_rejectAll = reject; }
    void setFault(Fault fault, int frames, int kind = 1);
    // Holds the next frames of kind for milliseconds before forwarding them.
    void setDelay(int frames, int milliseconds, int kind = 1);
    // Queues payload as a packet (id, channel) to the participant userId on its hub or signalling
    // connection; false when it has no such connection.
    bool injectPacket(
        const std::string &userId, bool toHub, int id, int channel, const QByteArray &payload);
    // Queues payload as a packet (id, channel) on the connection, whatever it is; false when there
    // is no such connection.
    bool injectToConnection(int connection, int id, int channel, const QByteArray &payload);
    // Moves the held frames due by now to the outputs; true with due set while frames are held.
    bool releaseHeld(Clock::time_point now, Clock::time_point *due = nullptr);

    void opened(int connection);
    void closed(int connection);
    void received(int connection, int id, int channel, const QByteArray &payload);

    std::vector<Output> takeOutputs();
    // Connections the relay wants closed.
    std::vector<int> takeCloses();

    // The signalling replies of that type made from now on are kept back, in order, until
    // releaseReplies (so that a test sees the state a reply ends).
    void holdReplies(int type) { m_heldReplyType = type; }
    void releaseReplies();

    const std::vector<Arrival> &arrivals() const { return m_arrivals; }
    const Counters &counters() const { return m_counters; }
    // Delayed frames not yet released, one per subscriber.
    int heldFrames() const { return int(m_held.size()); }
    // Stream keys published by the participant with userId.
    std::vector<std::string> streamKeysOf(const std::string &userId) const;

private:
    struct Participant
    {
        std::string token, userId, name, eventId;
        std::string encryptedName;
        int signalling = -1;
        int hub = -1;
        bool onHold = false;
        bool sharing = false; // holds the event's one screen share
    };
    struct Stream
    {
        std::string key, id, owner; // owner: token
        int kind = 0; // 1 video, 2 audio
        bool announced = false;
        std::set<int> subscribers; // hub connections
        QByteArray lastFrame;
        std::deque<QByteArray> recent; // the last kRecentFrames, oldest first
        QByteArray heldBack; // a reordered frame, sent after the next
    };
    struct Connection
    {
        int role = 0; // 0 unknown, 1 signalling, 2 hub
        std::string token;
    };

    void signalling(int connection, int id, const QByteArray &payload);
    void hubControl(int connection, int id, const QByteArray &payload);
    void hubFrame(int connection, const QByteArray &payload);
    void send(int connection, int id, int channel, const QByteArray &payload);
    void sendMessage(int connection, int type, const std::string &encoded);
    void sendStatus(const Participant &about, int action, const std::string &eventId,
        const std::string &except);
    void announce(const Stream &stream, int toSignalling);
    void removeStream(const std::string &key);
    void leave(const std::string &token);
    void stopSharing(Participant &p);
    void forwardFrame(const Stream &stream, const QByteArray &payload);
    void deliver(Stream &stream, const kalo::hubwire::FrameHeader &header,
        const QByteArray &payload, const QByteArray &previous);
    Participant *participantOf(int connection);
    std::string randomText(size_t length, const char *alphabet);

    int m_hubPort;
    bool m_rejectAll = false;
    Fault m_fault = Fault::None;
    int m_faultFrames = 0;
    int m_faultKind = 1;
    int m_delayFrames = 0;
    int m_delayKind = 1;
    std::chrono::milliseconds m_delay { 0 };
    bool m_holding = false; // frames forwarded now are held until m_holdDue
    Clock::time_point m_holdDue;
    struct Held
    {
        Clock::time_point due;
        int connection;
        QByteArray payload;
    };
    std::deque<Held> m_held; // in order of due time
    std::set<std::string> m_events;
    std::map<std::string, Participant> m_participants; // by token
    std::map<std::string, Stream> m_streams; // by key
    std::map<int, Connection> m_connections;
    std::vector<Output> m_outputs;
    std::vector<int> m_closes;
    int m_heldReplyType = -1;
    struct HeldReply
    {
        int connection;
        int type;
        std::string encoded;
    };
    std::vector<HeldReply> m_heldReplies;
    std::vector<Arrival> m_arrivals;
    Counters m_counters;
    std::mt19937 m_random { std::random_device {}() };
};
