/*
 * Turns records arriving on numbered connections into queued records and close requests, which the
 * caller collects with takeOutputs() and takeCloses(). A connection request on signalling yields a
 * participant and its token, and a Hello carrying that token then ties a hub connection to the
 * same participant. Streams are published on the hub and announced on signalling; their frames run
 * through hubFrame(), deliver() and forwardFrame(), where the configured faults and delays apply.
 * Participants, streams and connections refer to each other by token, key and number, so closed(),
 * leave() and removeStream() must keep the three maps in step. Delayed frames come out only
 * through releaseHeld().
 */
#include "support/relay/RelayCore.h"

#include "platform/kalo/KaloHubWire.h"
#include "platform/kalo/KaloRecords.h"
#include "proto/protocol.pb.h"

using namespace kalo::hubwire;

namespace {
constexpr int kSignallingChannel = 0;
// Limits the participants of all events together, although each newcomer is told this number as
// its own session's maximum.
constexpr size_t kMaxParticipants = 64;
constexpr size_t kMaxStreams = 256;
// Once the log is this long, further records are still handled but no longer logged.
constexpr size_t kMaxArrivals = 200000;
} // namespace

RelayCore::RelayCore(int hubPort)
    : m_hubPort(hubPort)
{ }

void RelayCore::admitEvent(const std::string &eventId)
{
    m_events.insert(eventId);
}

// Replaces whatever fault was set before. deliver() counts frames down and returns to Fault::None
// at zero; a count of zero or less has no effect. A frame that Reorder has already put aside stays
// with its stream and follows that stream's next delivered frame.
void RelayCore::setFault(Fault fault, int frames, int kind)
{
    m_fault = fault;
    m_faultFrames = frames;
    m_faultKind = kind;
}

// Applies to frames that arrive from now on; frames already held keep the due time they were
// given.
void RelayCore::setDelay(int frames, int milliseconds, int kind)
{
    m_delayFrames = frames;
    m_delay = std::chrono::milliseconds(milliseconds);
    m_delayKind = kind;
}

// Goes straight to send(), so an injected packet is neither counted as forwarded nor kept back by
// holdReplies(). If several participants share the user id, the first in token order with the
// wanted connection gets it.
bool RelayCore::injectPacket(
    const std::string &userId, bool toHub, int id, int channel, const QByteArray &payload)
{
    for (const auto &entry : m_participants) {
        const Participant &p = entry.second;
        const int connection = toHub ? p.hub : p.signalling;
        if (p.userId == userId && connection >= 0) {
            send(connection, id, channel, payload);
            return true;
        }
    }
    return false;
}

bool RelayCore::injectToConnection(int connection, int id, int channel, const QByteArray &payload)
{
    if (!m_connections.count(connection))
        return false;
    send(connection, id, channel, payload);
    return true;
}

bool RelayCore::releaseHeld(Clock::time_point now, Clock::time_point *due)
{
    // m_held is sorted by due time, so looking at the front is enough. With frames due at 100 and
    // 150 and now at 120, the first is sent and the call returns true with due set to 150.
    while (!m_held.empty() && m_held.front().due <= now) {
        // Held copies are counted here, when they really go out, and not in forwardFrame().
        ++m_counters.forwardedFrames;
        send(m_held.front().connection, kFrameId, kMediaChannel, m_held.front().payload);
        m_held.pop_front();
    }
    // due is left untouched in this case, so callers must look at the result first.
    if (m_held.empty())
        return false;
    if (due)
        *due = m_held.front().due;
    return true;
}

// Must come before the connection's first record, since received() ignores numbers it does not
// know. A number used again starts afresh, without role or token.
void RelayCore::opened(int connection)
{
    m_connections[connection] = Connection();
}

// Losing the signalling connection ends the participant. Losing the hub connection only detaches
// it: the participant and its published streams stay, and a new Hello with the same token can
// attach another hub connection.
void RelayCore::closed(int connection)
{
    const auto it = m_connections.find(connection);
    if (it == m_connections.end())
        return;
    // Copied because the erase below invalidates the iterator, while role and token are still
    // needed.
    const Connection c = it->second;
    m_connections.erase(it);
    if (c.role == 1) {
        leave(c.token);
    } else if (c.role == 2) {
        // Frames still waiting for this connection are dropped, so that they do not go to a number
        // that is closed or has since been given to another connection.
        for (auto it = m_held.begin(); it != m_held.end();)
            it = it->connection == connection ? m_held.erase(it) : it + 1;
        for (auto &entry : m_streams)
            entry.second.subscribers.erase(connection);
        const auto p = m_participants.find(c.token);
        // Setting -1 makes send() drop what is meant for this hub, and lets hubControl() accept
        // the token again.
        if (p != m_participants.end() && p->second.hub == connection)
            p->second.hub = -1;
    }
}

// Swapping empties the queue, so each output is handed over once, in the order it was queued.
std::vector<RelayCore::Output> RelayCore::takeOutputs()
{
    std::vector<Output> out;
    out.swap(m_outputs);
    return out;
}

std::vector<int> RelayCore::takeCloses()
{
    std::vector<int> out;
    out.swap(m_closes);
    return out;
}

// The keys come in the map's order, not in order of publishing, and include streams not yet
// announced on signalling.
std::vector<std::string> RelayCore::streamKeysOf(const std::string &userId) const
{
    std::vector<std::string> keys;
    for (const auto &entry : m_streams) {
        const auto p = m_participants.find(entry.second.owner);
        if (p != m_participants.end() && p->second.userId == userId)
            keys.push_back(entry.first);
    }
    return keys;
}

// Null for an unknown connection, one not yet admitted or introduced, and a hub whose participant
// has left. The pointer leads into m_participants and is valid until that participant is erased.
RelayCore::Participant *RelayCore::participantOf(int connection)
{
    const auto c = m_connections.find(connection);
    if (c == m_connections.end() || c->second.token.empty())
        return nullptr;
    const auto p = m_participants.find(c->second.token);
    return p == m_participants.end() ? nullptr : &p->second;
}

std::string RelayCore::randomText(size_t length, const char *alphabet)
{
    const std::string a = alphabet;
    // Both bounds are inclusive, hence the minus one; the alphabet must not be empty, or the upper
    // bound would wrap around.
    std::uniform_int_distribution<size_t> pick(0, a.size() - 1);
    std::string text;
    for (size_t i = 0; i < length; ++i)
        text += a[pick(m_random)];
    return text;
}

void RelayCore::send(int connection, int id, int channel, const QByteArray &payload)
{
    // A participant without a hub connection has -1 there, so callers can pass its number on
    // without checking it first.
    if (connection >= 0)
        m_outputs.push_back({ connection, id, channel, payload });
}

void RelayCore::sendMessage(int connection, int type, const std::string &encoded)
{
    // The type is also the packet id. The default of -1 keeps nothing back; while a type is held,
    // broadcasts of that type wait here along with direct replies.
    if (type == m_heldReplyType) {
        m_heldReplies.push_back({ connection, type, encoded });
        return;
    }
    send(connection, type, kSignallingChannel, QByteArray::fromStdString(encoded));
}

void RelayCore::releaseReplies()
{
    // Cleared before sending, otherwise sendMessage() would put the same replies back into the
    // held list.
    m_heldReplyType = -1;
    std::vector<HeldReply> replies;
    replies.swap(m_heldReplies);
    for (const HeldReply &reply : replies)
        sendMessage(reply.connection, reply.type, reply.encoded);
}

// Sorts a record by channel and by the connection's role. A record that fits neither the role nor
// a known channel is logged and otherwise ignored.
void RelayCore::received(int connection, int id, int channel, const QByteArray &payload)
{
    const auto c = m_connections.find(connection);
    if (c == m_connections.end())
        return;
    if (channel == kalo::kLinkChannel) {
        // The transport's liveness, beneath the relay's own protocol: a probe is answered, whatever
        // the connection is, and nothing else on the channel means anything.
        if (id == kalo::kLinkProbe) {
            ++m_counters.answeredProbes;
            send(connection, kalo::kLinkProbeReply, kalo::kLinkChannel, QByteArray());
        }
        return;
    }
    // Looked up before the record is handled, so the request or Hello that first ties a connection
    // to a participant is logged without a user id.
    const Participant *known = participantOf(connection);
    if (m_arrivals.size() < kMaxArrivals)
        m_arrivals.push_back(
            { connection, id, channel, payload.size(), known ? known->userId : std::string(),
                channel == kSignallingChannel ? payload : QByteArray() });
    if (c->second.role == 0) {
        // The first record decides what the connection is.
        if (channel == kSignallingChannel && id == Proto::CONNECTION_REQUEST)
            c->second.role = 1;
        else if (channel == kControlChannel && id == Hello)
            c->second.role = 2;
        else {
            m_closes.push_back(connection);
            return;
        }
    }
    if (c->second.role == 1 && channel == kSignallingChannel)
        signalling(connection, id, payload);
    else if (c->second.role == 2 && channel == kControlChannel)
        hubControl(connection, id, payload);
    else if (c->second.role == 2 && channel == kMediaChannel && id == kFrameId)
        hubFrame(connection, payload);
}

// ---- Signalling ----

void RelayCore::sendStatus(
    const Participant &about, int action, const std::string &eventId, const std::string &except)
{
    Proto::UserList list;
    Proto::UserStatus *status = list.add_sessions();
    status->set_action(Proto::UserStatus_Action(action));
    status->set_name(about.userId);
    status->set_userid(about.userId);
    status->set_encryptedusername(about.encryptedName);
    status->set_screenshared(about.sharing);
    status->set_onhold(about.onHold);
    const std::string encoded = list.SerializeAsString();
    for (const auto &entry : m_participants) {
        const Participant &p = entry.second;
        if (p.eventId == eventId && p.token != except)
            sendMessage(p.signalling, Proto::USER_STATUS, encoded);
    }
}

void RelayCore::announce(const Stream &stream, int toSignalling)
{
    const auto owner = m_participants.find(stream.owner);
    if (owner == m_participants.end())
        return;
    Proto::SubscribeCommand command;
    command.set_stream_id(stream.id);
    command.set_name(owner->second.userId);
    command.set_user_id(owner->second.userId);
    command.set_user_name(owner->second.name);
    command.set_type(stream.kind == 1 ? Proto::VIDEO : Proto::AUDIO);
    sendMessage(toSignalling, Proto::AV_SUBSCRIBE_COMMAND, command.SerializeAsString());
}

// Until a connection request is accepted, the connection has no participant and its other messages
// are ignored.
void RelayCore::signalling(int connection, int id, const QByteArray &payload)
{
    const std::string bytes = payload.toStdString();
    Participant *self = participantOf(connection);
    if (id == Proto::CONNECTION_REQUEST) {
        Proto::ConnectionRequest request;
        // An admitted connection cannot ask a second time. After a rejection self is still null
        // and the connection stays open, so it may try again.
        if (self || !request.ParseFromString(bytes))
            return;
        Proto::ConnectionResponse response;
        if (m_rejectAll || !request.has_eventid() || !m_events.count(request.eventid())
            || m_participants.size() >= kMaxParticipants) {
            response.set_answer(Proto::ConnectionResponse::REJECTED);
            response.set_error(m_rejectAll ? "rejected" : "event not admitted");
            sendMessage(connection, Proto::CONNECTION_RESPONSE, response.SerializeAsString());
            return;
        }
        Participant p;
        p.token = randomText(16, "0123456789abcdef");
        p.userId = request.userid();
        p.name = request.name();
        p.eventId = request.eventid();
        p.encryptedName = request.encryptedusername();
        p.signalling = connection;
        // Both entries are needed before participantOf() can find the newcomer: the connection
        // leads to the token, the token to the participant.
        m_connections[connection].token = p.token;
        m_participants[p.token] = p;
        // The newcomer is already in the map and counts too: joining two others in the event gives
        // 3.
        int count = 0;
        for (const auto &entry : m_participants)
            count += entry.second.eventId == p.eventId ? 1 : 0;
        response.set_answer(Proto::ConnectionResponse::ACCEPTED);
        // The path is the token the client must present in its Hello on the hub.
        response.set_hub_addr("localhost:" + std::to_string(m_hubPort) + "/" + p.token);
        response.set_default_room(p.eventId);
        response.mutable_info()->set_session_name(p.eventId);
        response.mutable_info()->set_user_count(uint32_t(count));
        response.mutable_info()->set_max_users(uint32_t(kMaxParticipants));
        sendMessage(connection, Proto::CONNECTION_RESPONSE, response.SerializeAsString());
        Proto::SessionJoined joined;
        joined.set_answer(Proto::SessionJoined::ACCEPTED);
        sendMessage(connection, Proto::SESSION_JOINED, joined.SerializeAsString());
        // The others to the newcomer in one batch, the newcomer to the others.
        Proto::UserList present;
        for (const auto &entry : m_participants) {
            const Participant &o = entry.second;
            if (o.eventId != p.eventId || o.token == p.token)
                continue;
            Proto::UserStatus *status = present.add_sessions();
            status->set_action(Proto::UserStatus::JOIN);
            status->set_name(o.userId);
            status->set_userid(o.userId);
            status->set_encryptedusername(o.encryptedName);
            status->set_screenshared(o.sharing);
            status->set_onhold(o.onHold);
        }
        if (present.sessions_size() > 0)
            sendMessage(connection, Proto::USER_STATUS, present.SerializeAsString());
        sendStatus(p, Proto::UserStatus::JOIN, p.eventId, p.token);
        // A late joiner subscribes to what is already published.
        for (const auto &entry : m_streams) {
            const auto owner = m_participants.find(entry.second.owner);
            if (entry.second.announced && owner != m_participants.end()
                && owner->second.eventId == p.eventId)
                announce(entry.second, connection);
        }
        return;
    }
    if (!self)
        return;
    if (id == Proto::AV_STREAM_PUBLISHED) {
        Proto::StreamPublished published;
        // The size check keeps the subtraction below from wrapping around. Stream ids end in the
        // key, so the last kKeySize characters are enough to find the stream.
        if (!published.ParseFromString(bytes) || published.stream_id().size() < size_t(kKeySize))
            return;
        const std::string &sid = published.stream_id();
        const auto s = m_streams.find(sid.substr(sid.size() - kKeySize));
        // Only the owner announces, and only what it published on the hub.
        if (s == m_streams.end() || s->second.owner != self->token || s->second.announced
            || published.type() != (s->second.kind == 1 ? Proto::VIDEO : Proto::AUDIO))
            return;
        // Set once, so a repeated announcement is ignored. Those present are told here and later
        // joiners on admission; removeStream() reads the flag to decide whether signalling must
        // hear of the end.
        s->second.announced = true;
        for (const auto &entry : m_participants) {
            if (entry.second.eventId == self->eventId && entry.second.token != self->token)
                announce(s->second, entry.second.signalling);
        }
    } else if (id == Proto::USER_ON_HOLD) {
        Proto::UserOnHold hold;
        if (!hold.ParseFromString(bytes))
            return;
        self->onHold = hold.onhold();
        sendStatus(*self, Proto::UserStatus::STATUS, self->eventId, self->token);
    } else if (id == Proto::SCREEN_SHARE_REQUEST) {
        Proto::ScreenSharingRequest share;
        if (!share.ParseFromString(bytes))
            return;
        // One sharer per event; asking again while sharing is answered as before.
        bool taken = false;
        for (const auto &entry : m_participants)
            taken = taken
                || (entry.second.eventId == self->eventId && entry.second.token != self->token
                    && entry.second.sharing);
        Proto::ScreenSharingResponse response;
        response.set_answer(taken ? Proto::ScreenSharingResponse::REJECTED
                                  : Proto::ScreenSharingResponse::ACCEPTED);
        if (taken)
            response.set_error("another participant is sharing");
        sendMessage(connection, Proto::SCREEN_SHARE_RESPONSE, response.SerializeAsString());
        // A repeated request from the present sharer is accepted, but the others get no second
        // status message.
        if (!taken && !self->sharing) {
            self->sharing = true;
            sendStatus(*self, Proto::UserStatus::STATUS, self->eventId, self->token);
        }
    } else if (id == Proto::SCREEN_SHARE_FINISHED) {
        Proto::ScreenSharingFinished finished;
        if (finished.ParseFromString(bytes))
            stopSharing(*self);
    } else if (id == Proto::ADD_TO_CALL_NOTIFICATION) {
        Proto::AddToCallNotification notification;
        if (!notification.ParseFromString(bytes))
            return;
        // The inviter is who sent it, whatever the message claims.
        notification.set_inviteruserid(self->userId);
        const std::string encoded = notification.SerializeAsString();
        for (const auto &entry : m_participants) {
            if (entry.second.eventId == self->eventId && entry.second.token != self->token)
                sendMessage(entry.second.signalling, Proto::ADD_TO_CALL_NOTIFICATION, encoded);
        }
    } else if (id == Proto::END_CALL) {
        // Only passes the message on. Participants and streams remain until the signalling
        // connections close.
        for (const auto &entry : m_participants) {
            if (entry.second.eventId == self->eventId && entry.second.token != self->token)
                sendMessage(entry.second.signalling, Proto::END_CALL, std::string());
        }
    }
}

// key is still read after the erase, so callers must pass a string of their own and not a
// reference to the one stored in the stream.
void RelayCore::removeStream(const std::string &key)
{
    const auto s = m_streams.find(key);
    if (s == m_streams.end())
        return;
    const Stream stream = s->second;
    m_streams.erase(s);
    // Subscribers hear of the end on the hub whether or not the stream was announced; the
    // signalling notice below goes out only for announced streams.
    for (int subscriber : stream.subscribers)
        send(
            subscriber, StreamState, kControlChannel, Writer().text(key).u8(1 /* ended */).bytes());
    const auto owner = m_participants.find(stream.owner);
    if (!stream.announced || owner == m_participants.end())
        return;
    Proto::UnsubscribeCommand command;
    command.set_stream_id(stream.id);
    for (const auto &entry : m_participants) {
        if (entry.second.eventId == owner->second.eventId && entry.first != stream.owner)
            sendMessage(entry.second.signalling, Proto::AV_UNSUBSCRIBE_COMMAND,
                command.SerializeAsString());
    }
}

void RelayCore::stopSharing(Participant &p)
{
    if (!p.sharing)
        return;
    p.sharing = false;
    sendStatus(p, Proto::UserStatus::STATUS, p.eventId, p.token);
}

// The order matters: streams go first, while the owner can still be looked up for its event, then
// the participant, and only then are the others told that it left.
void RelayCore::leave(const std::string &token)
{
    const auto p = m_participants.find(token);
    if (p == m_participants.end())
        return;
    // The keys are collected beforehand because removeStream() erases from the map this loop walks
    // through.
    std::vector<std::string> own;
    for (const auto &entry : m_streams)
        if (entry.second.owner == token)
            own.push_back(entry.first);
    for (const auto &key : own)
        removeStream(key);
    Participant gone = p->second;
    gone.sharing = false; // leaving releases the share
    m_participants.erase(p);
    sendStatus(gone, Proto::UserStatus::LEAVE, gone.eventId, gone.token);
    // A hub that closed earlier has already been set to -1, so this one is still open. Clearing
    // its token means later records on it find no participant, and closed() has nothing left to
    // detach.
    if (gone.hub >= 0) {
        m_connections[gone.hub].token.clear();
        m_closes.push_back(gone.hub);
    }
}

// ---- Hub ----

void RelayCore::hubControl(int connection, int id, const QByteArray &payload)
{
    Reader r(payload);
    Connection &c = m_connections[connection];
    if (id == Hello) {
        const std::string token = r.text();
        // Looked up even if the text was not read properly; the result counts only after the
        // complete() check below.
        const auto p = m_participants.find(token);
        // A token stands for one participant, within its event, on one hub connection.
        if (!r.complete() || !c.token.empty() || p == m_participants.end() || p->second.hub >= 0) {
            ++m_counters.refusedHubLinks;
            m_closes.push_back(connection);
            return;
        }
        // The link is kept on both sides: the connection needs the token to find its participant,
        // and the participant needs the number to be sent to.
        c.token = token;
        p->second.hub = connection;
        return;
    }
    Participant *self = participantOf(connection);
    // After a refused Hello the connection has no token, so whatever else it sends before closing
    // ends here.
    if (!self)
        return;
    if (id == Publish) {
        // The number is the client's own and goes back unchanged in the answer, so it can match
        // answers to requests. A malformed request gets no answer, a refused one gets an empty id.
        const uint32_t number = r.u32();
        const int kind = r.u8();
        if (!r.complete())
            return;
        if ((kind != 1 && kind != 2) || m_streams.size() >= kMaxStreams) {
            send(connection, Published, kControlChannel,
                Writer().u32(number).u8(StatusRefused).text("").bytes());
            return;
        }
        std::string key;
        // The key is the stream's place in the map and its label in frame headers, so a draw
        // already in use is repeated.
        do
            key = randomText(kKeySize, "abcdefghijklmnopqrstuvwxyz0123456789");
        while (m_streams.count(key));
        Stream s;
        s.key = key;
        s.id = "localhost:" + std::to_string(m_hubPort) + "/stream/" + key;
        s.owner = self->token;
        s.kind = kind;
        m_streams[key] = s;
        send(connection, Published, kControlChannel,
            Writer().u32(number).u8(StatusOk).text(s.id).bytes());
        return;
    }
    if (id == Subscribe) {
        const uint32_t number = r.u32();
        const int kind = r.u8();
        const std::string key = r.text();
        if (!r.complete())
            return;
        const auto s = m_streams.find(key);
        const Participant *owner = nullptr;
        if (s != m_streams.end()) {
            const auto o = m_participants.find(s->second.owner);
            owner = o == m_participants.end() ? nullptr : &o->second;
        }
        // owner is tested first: it is null when the key is unknown, and s may then not be
        // dereferenced. Refused are streams of another event, the participant's own, and a kind
        // other than the stream's.
        if (!owner || owner->eventId != self->eventId || owner == self || s->second.kind != kind) {
            send(connection, Subscribed, kControlChannel,
                Writer().u32(number).u8(StatusRefused).text("").bytes());
            return;
        }
        // Subscribers form a set, so subscribing twice does not double the frames, though it does
        // ask the owner for another keyframe.
        s->second.subscribers.insert(connection);
        send(connection, Subscribed, kControlChannel,
            Writer().u32(number).u8(StatusOk).text(s->second.id).bytes());
        // A new subscriber needs a keyframe to start from.
        send(owner->hub, KeyframeRequest, kControlChannel, Writer().text(key).bytes());
        return;
    }
    // The remaining commands all start with a key. complete() is asked in each branch because
    // StreamState carries one more byte after it.
    const std::string key = r.text();
    const auto s = m_streams.find(key);
    if (s == m_streams.end())
        return;
    const bool own = s->second.owner == self->token;
    if (id == Unsubscribe && r.complete()) {
        s->second.subscribers.erase(connection);
    } else if (id == Unpublish && r.complete() && own) {
        removeStream(key);
    } else if (id == KeyframeRequest && r.complete() && s->second.subscribers.count(connection)) {
        const auto owner = m_participants.find(s->second.owner);
        if (owner != m_participants.end())
            send(owner->second.hub, KeyframeRequest, kControlChannel, Writer().text(key).bytes());
    } else if (id == StreamState && own) {
        const int state = r.u8();
        // Owners may pass on only states 2 and 3; state 1, the end, is sent by removeStream()
        // alone.
        if (!r.complete() || (state != 2 && state != 3))
            return;
        for (int subscriber : s->second.subscribers)
            send(subscriber, StreamState, kControlChannel, Writer().text(key).u8(state).bytes());
    }
}

// Accepts a frame only from the stream's owner and with the stream's kind; others are counted and
// dropped without an answer.
void RelayCore::hubFrame(int connection, const QByteArray &payload)
{
    FrameHeader header;
    const Participant *self = participantOf(connection);
    const auto s = parseFrameHeader(payload, header) ? m_streams.find(header.key) : m_streams.end();
    if (!self || s == m_streams.end() || s->second.owner != self->token
        || s->second.kind != header.kind) {
        ++m_counters.refusedFrames;
        return;
    }
    Stream &stream = s->second;
    // Taken before lastFrame is overwritten, since Replay needs the frame before this one. It is
    // empty for a stream's first frame.
    const QByteArray previous = stream.lastFrame;
    stream.lastFrame = payload;
    // The present frame is included. When the 31st arrives, the first is dropped and the front is
    // the second, 29 frames before the present one.
    stream.recent.push_back(payload);
    if (int(stream.recent.size()) > kRecentFrames)
        stream.recent.pop_front();
    // A delayed frame goes through the faults as any other, then waits.
    const bool delayed = m_delayFrames > 0 && header.kind == m_delayKind;
    if (delayed) {
        --m_delayFrames;
        ++m_counters.delayedFrames;
        // One due time for whatever this frame causes to be sent, so its copies for several
        // subscribers fall due together.
        m_holdDue = Clock::now() + m_delay;
    }
    // Read by forwardFrame(), so replayed, misrouted or late frames sent along with a delayed one
    // wait too. It must be reset after deliver(), or later frames would be held with an old due
    // time.
    m_holding = delayed;
    deliver(stream, header, payload, previous);
    m_holding = false;
}

// Applies the current fault to one frame and then sends the frame put aside earlier, if there is
// one. The frame is already in lastFrame and recent, so even a dropped one can be replayed later.
void RelayCore::deliver(Stream &stream, const FrameHeader &header, const QByteArray &payload,
    const QByteArray &previous)
{
    // A frame held back by Reorder goes right after this one.
    const QByteArray late = stream.heldBack;
    // Emptied before the fault is chosen, so that a frame is sent late only once and Reorder finds
    // the place free for the next.
    stream.heldBack.clear();
    const auto sendLate = [this, &stream, &late] {
        if (!late.isEmpty())
            forwardFrame(stream, late);
    };
    const bool faulty = m_fault != Fault::None && m_faultFrames > 0 && header.kind == m_faultKind;
    if (!faulty) {
        forwardFrame(stream, payload);
        sendLate();
        return;
    }
    ++m_counters.faultedFrames;
    // Kept in a local because the count below may reset m_fault while this last frame still has to
    // suffer it.
    const Fault fault = m_fault;
    if (--m_faultFrames <= 0)
        m_fault = Fault::None;
    switch (fault) {
    case Fault::Drop:
        sendLate();
        return;
    case Fault::Tamper: {
        QByteArray changed = payload;
        // The middle byte of the body: with 10 bytes after the header, the one at offset 5. XOR
        // with a nonzero value is sure to change it. With an empty body the position equals the
        // size and the frame goes out unchanged, though counted as faulted.
        const int at = kFrameHeaderSize + (changed.size() - kFrameHeaderSize) / 2;
        if (at < changed.size())
            changed[at] = char(changed[at] ^ 0x5a);
        forwardFrame(stream, changed);
        sendLate();
        return;
    }
    case Fault::Misroute: {
        // To the subscribers of another stream of the same kind, labelled as that stream.
        for (auto &entry : m_streams) {
            Stream &other = entry.second;
            if (other.key == stream.key || other.kind != stream.kind || other.subscribers.empty())
                continue;
            QByteArray relabelled = payload;
            // The key is the first part of the frame, so overwriting it makes the frame look like
            // the other stream's while the rest stays as it was.
            relabelled.replace(0, kKeySize, QByteArray::fromStdString(other.key));
            forwardFrame(other, relabelled);
            break;
        }
        forwardFrame(stream, payload);
        sendLate();
        return;
    }
    case Fault::Replay:
        forwardFrame(stream, payload);
        // A stream's first frame has nothing before it and is sent just once.
        if (!previous.isEmpty())
            forwardFrame(stream, previous);
        sendLate();
        return;
    case Fault::ReplayEarlier:
        // The present frame is already at the back of recent, so a size of 1 means there is no
        // earlier one to send.
        forwardFrame(stream, payload);
        // The oldest kept: at most kRecentFrames back, a different one each time.
        if (stream.recent.size() > 1)
            forwardFrame(stream, stream.recent.front());
        sendLate();
        return;
    case Fault::Reorder:
        // Frames A, B, C, D go out as B, A, D, C. If the count ends after C, C waits with no fault
        // set, and the unfaulted path above sends D and then C. Without a further frame on the
        // stream, C is never sent.
        if (late.isEmpty()) {
            stream.heldBack = payload;
            return;
        }
        forwardFrame(stream, payload);
        sendLate();
        return;
    case Fault::None:
        break;
    }
    forwardFrame(stream, payload);
    sendLate();
}

// Queues one copy per subscriber, so the counter counts copies and not frames: a frame replayed to
// three subscribers adds six. Without subscribers nothing is queued or counted.
void RelayCore::forwardFrame(const Stream &stream, const QByteArray &payload)
{
    for (int subscriber : stream.subscribers) {
        if (m_holding) {
            // Kept in order of due time, should a shorter delay follow a longer one.
            auto at = m_held.end();
            // Walks back from the end past later due times: with 100 and 300 held, 200 goes
            // between them. Equal times are not passed, so frames due together keep their order,
            // and releaseHeld() can rely on the front being the earliest.
            while (at != m_held.begin() && (at - 1)->due > m_holdDue)
                --at;
            m_held.insert(at, { m_holdDue, subscriber, payload });
            continue;
        }
        ++m_counters.forwardedFrames;
        send(subscriber, kFrameId, kMediaChannel, payload);
    }
}
