// Publishing to and subscribing from the media hub. One hub connection per hub address (a
// participant's token); one worker thread reads every hub connection's events, checks, decrypts
// and decodes received frames, hands them to the subscriptions' callbacks and watches the streams
// (stalls, losses, the active speaker). Frames are encoded and sent on the thread of the scene
// that produced them.

#include "platform/common/ReplayWindow.h"
#include "platform/kalo/KaloCodec.h"
#include "platform/kalo/KaloGraph.h"
#include "platform/kalo/KaloHubWire.h"
#include "platform/kalo/KaloQtDevices.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <pthread.h>
#include <random>

using namespace kalo;
using namespace kalo::hubwire;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// Bounds the wait in request(). A publish or subscribe that meets a relay which never answers
// returns KALO_ERROR_NETWORK after this time.
constexpr auto kRequestTimeout = std::chrono::seconds(5);
// The two spans work as a pair in watchStreams: a started stream without a frame for one second
// counts as stalled, and it is called clean again only after two seconds in which nothing bad was
// marked. The longer second span keeps a stream with repeated small losses from sending a run of
// stalled and clean events.
constexpr auto kStallAfter = milliseconds(1000);
constexpr auto kCleanAfter = milliseconds(2000);
constexpr auto kKeyframeRequestGap = milliseconds(300);
constexpr auto kLevelWindow = milliseconds(400);
constexpr auto kSpeakerCheck = milliseconds(200);
// Peak level (of 32767) below which nobody is speaking.
constexpr int kSpeakingLevel = 1000;
// The longest sleep of the worker, and so also the pace of watchStreams and the delay before the
// worker notices that the hub is stopping.
constexpr int kWorkerWaitMs = 20;
constexpr size_t kMaxDelayed = 4096;

// The answer slot of one request. The defaults describe a request that got no answer: done stays
// false after a timeout or a lost link, which callers report as a network error, while a refusal
// by the relay has done set and another status.
struct Reply
{
    bool done = false;
    int status = StatusRefused;
    std::string streamId;
};

struct Publication;
struct Subscription;

// One connection to a hub address, with the streams that run over it. Publications and
// subscriptions hold their link and the link holds them, so these cycles must be cut by hand:
// unpublish and unsubscribe erase their own entry, stopHub clears the rest. The maps, the replies
// and the request number are used under the hub's mutex.
struct Link
{
    std::string address; // host:port/token
    std::string token;
    KaloConnection *connection = nullptr;
    // Set once by endLink and not reset. linkFor then opens a new connection for the same address
    // instead of handing this one out.
    bool ended = false;
    // Nothing came from the relay for a while (the transport's liveness); worker only.
    bool silent = false;
    // Incremented before use, so the first request on a link has number 1. The relay's reply
    // carries the number back, which is how handleControl finds the waiting caller.
    uint32_t nextRequest = 0;
    std::map<uint32_t, Reply> replies;
    std::map<std::string, std::shared_ptr<Subscription>> subscriptions; // by stream key
    std::map<std::string, std::shared_ptr<Publication>> publications; // by stream key
    std::string speaker; // "p:" or "s:" and the key of the active speaker's stream
    Clock::time_point lastSpeakerCheck;

    // Runs when the last publication, subscription or local holder lets go, which can be well
    // after the link left the hub's map. The connection is null when connecting failed.
    ~Link()
    {
        if (connection)
            KaloConnectionRelease(connection);
    }
    // Returns false when no packet could be made or the connection did not take it. Only request()
    // and linkFor look at the result; media frames and the other control messages are sent without
    // a retry.
    bool send(int channel, int id, const QByteArray &payload) const
    {
        KaloPacket *packet = KaloPacketFromData(payload.constData(), size_t(payload.size()), id);
        return packet && KaloConnectionSend(connection, channel, packet) == KALO_OK;
    }
};

// A peak level over a sliding window, fed from one thread, read from another.
struct LevelMeter
{
    std::mutex mutex;
    // Two buckets make the window slide: read() takes the larger one, so a peak does not vanish at
    // the moment a new bucket starts.
    int current = 0, previous = 0;
    Clock::time_point windowStart, lastFeed;

    void feed(int level, Clock::time_point now)
    {
        std::lock_guard<std::mutex> guard(mutex);
        // Say a peak of 5000 was fed in a bucket started at 0 ms. A feed at 450 ms moves 5000 to
        // previous and starts anew. If the next feed came only at 900 ms, more than two windows
        // after the start, the old peak is too old to count and previous becomes 0.
        if (now - windowStart > kLevelWindow) {
            previous = now - windowStart > 2 * kLevelWindow ? 0 : current;
            current = 0;
            windowStart = now;
        }
        current = std::max(current, level);
        lastFeed = now;
    }
    int read(Clock::time_point now)
    {
        std::lock_guard<std::mutex> guard(mutex);
        // Without this check a stream that stopped feeding would keep its last peak for good, as
        // buckets are turned over only by feed().
        if (now - lastFeed > kLevelWindow)
            return 0;
        return std::max(current, previous);
    }
};

struct StreamCallback
{
    KaloAVStreamCallback function = nullptr;
    void *userData = nullptr;
};

class PublishNode;

// One stream being sent. It is shared by the hub's map, the link's map and the node, whose share
// is dropped by detach(). The key is the tail of the stream id and is what frames and control
// messages carry.
struct Publication
{
    std::string streamId, key;
    int kind = 0;
    std::shared_ptr<Link> link;
    // A plain pointer that stays valid after unpublishing, because the reference moves to the
    // hub's retiredNodes and is released only by stopHub.
    PublishNode *node = nullptr; // the creation reference
    StreamCallback encrypt, monitor;
    std::string monitorId;
    int padding = 0;
    // Starts true so that the first picture is encoded as a keyframe. It is atomic because the
    // worker sets it on a receiver's request while the scene's thread takes it in sendVideo.
    std::atomic<bool> keyframeWanted { true };
    std::atomic<bool> screenSharing { false };
    LevelMeter level;
    // Guards the monitor callback against unpublishing; recursive for a callback that unpublishes.
    std::recursive_mutex callbackLock;
    bool closed = false;
};

// Over ten seconds of the busiest stream (audio, 50 frames a second): longer than a change of link
// takes.
using SubscriptionWindow = ReplayWindow<512>;

// One stream being received. The fields above the mutex are filled in before the subscription is
// entered in a map, apart from streamId, which follows with the reply. The output is the other
// exception: it is reset under the mutex when the subscription closes.
struct Subscription
{
    std::string id, key, streamId;
    int kind = 0;
    std::shared_ptr<Link> link;
    StreamCallback callback, decrypt, monitor;
    std::string monitorId;
    int padding = 0;
    int destColorSpace = 0;
    std::string speaker;
    std::shared_ptr<qtdevices::Speaker> output; // a real speaker, else the null one only

    // Below: under mutex, the worker's while it handles the stream.
    std::recursive_mutex mutex;
    // Handlers may still hold a shared pointer after unsubscribe took the entry out of the maps.
    // They check this flag under the mutex before doing anything with the stream.
    bool closed = false;
    // Zero means that no frame was accepted yet. That works because the sender's counter starts at
    // 1.
    uint32_t last = 0; // the highest accepted counter
    SubscriptionWindow window;
    bool firstFrame = false, publisherPaused = false, unstable = false;
    Clock::time_point lastFrame, lastBad, lastKeyframeRequest;
    std::unique_ptr<VideoDecoder> video;
    std::unique_ptr<AudioDecoder> audio;
    KaloAVFormat format;
    bool formatSent = false;
    KaloHubStreamStatistics statistics {};
    LevelMeter level;
};

// A received frame held back to imitate latency. It keeps its link alive and owns its copy of the
// payload, since the network event is released long before the frame is due.
struct Delayed
{
    Clock::time_point due;
    std::shared_ptr<Link> link;
    QByteArray payload;
};

// The state shared by the API's callers and the worker. Its mutex guards the maps and is never
// held while a subscription's mutex, a callback lock or a node's lock is taken: callbacks run
// under those locks and may call back into the hub, which takes this mutex, so the reverse order
// could deadlock.
struct Hub
{
    std::mutex mutex;
    std::condition_variable replied;
    bool running = false;
    std::atomic<bool> stopping { false };
    KaloPort *port = nullptr;
    KaloNetQueue *queue = nullptr;
    std::thread worker;
    std::map<std::string, std::shared_ptr<Link>> links; // by hub address
    std::map<std::string, std::shared_ptr<Publication>> publications; // by stream id
    std::map<std::string, std::shared_ptr<Subscription>> subscriptions; // by subscription id
    std::vector<KaloNode *> retiredNodes; // unpublished, kept for stale handles until shutdown
    uint64_t nextSubscription = 0;
    std::deque<Delayed> delayed; // worker only
    std::mt19937_64 random { std::random_device {}() }; // worker only
};

// Created on first use and destroyed at exit. stopHub has to run before that, because destroying a
// std::thread that was not joined ends the process.
Hub &hub()
{
    static Hub instance;
    return instance;
}

// ---- Small helpers ----

void deliverEvent(const StreamCallback &to, const std::string &stream, int32_t event)
{
    if (!to.function)
        return;
    // The event travels as the four bytes of an int32 in the machine's own byte order, so the
    // receiver copies them back out of the packet's data. The packet is released right after the
    // call; a callback that wants it later needs its own reference.
    KaloAVPacket *packet = new (std::nothrow) KaloAVPacket;
    if (!packet)
        return;
    packet->data.resize(sizeof event);
    std::memcpy(packet->data.data(), &event, sizeof event);
    to.function(stream.c_str(), packet, to.userData, KALO_AV_KIND_EVENT);
    KaloAVPacketRelease(packet);
}

// "host:port/token[/key]": the hub address (without the key) and its parts.
bool parseAddress(const std::string &address, bool withKey, std::string &hubAddress,
    std::string &host, int &port, std::string &token, std::string &key)
{
    const auto slash = address.find('/');
    if (slash == std::string::npos || address.size() > 1024)
        return false;
    const std::string hostPort = address.substr(0, slash);
    // Searching from the right allows colons within the host part. An empty host and an empty port
    // are both refused.
    const auto colon = hostPort.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= hostPort.size())
        return false;
    host = hostPort.substr(0, colon);
    port = 0;
    // The range check comes before the multiplication, so a long row of digits cannot overflow:
    // port is at most 65535 when multiplied, giving at most 655359. "70000" passes the loop and is
    // refused below it, while "655360" is refused at its sixth digit.
    for (size_t i = colon + 1; i < hostPort.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(hostPort[i])) || port > 65535)
            return false;
        port = port * 10 + (hostPort[i] - '0');
    }
    if (port < 1 || port > 65535)
        return false;
    std::string rest = address.substr(slash + 1);
    // The key is whatever follows the last slash and must have exactly kKeySize characters. For
    // publishing there is no key yet, since the relay assigns it, and a further slash makes the
    // address invalid.
    if (withKey) {
        const auto last = rest.rfind('/');
        if (last == std::string::npos)
            return false;
        key = rest.substr(last + 1);
        rest = rest.substr(0, last);
        if (key.size() != size_t(kKeySize))
            return false;
    }
    if (rest.empty() || rest.size() > 128 || rest.find('/') != std::string::npos)
        return false;
    token = rest;
    hubAddress = hostPort + "/" + token;
    return true;
}

// Under hub().mutex. The live link of a hub address, connecting when there is none.
std::shared_ptr<Link> linkFor(
    const std::string &address, const std::string &host, int port, const std::string &token)
{
    // The caller holds the hub's mutex through the connect, so two callers with the same address
    // cannot both open a connection. Only the hub address with its token decides sharing: two
    // tokens on one host get two links.
    Hub &h = hub();
    auto it = h.links.find(address);
    if (it != h.links.end() && !it->second->ended)
        return it->second;
    auto link = std::make_shared<Link>();
    link->address = address;
    link->token = token;
    if (KaloPortConnect(h.port, host.c_str(), port, &link->connection) != KALO_OK) {
        link->connection = nullptr;
        return nullptr;
    }
    // The raw pointer serves as a mark only. linkOfEvent compares it with the links it knows and
    // does not follow it, so an event that arrives after its link is gone finds no match and is
    // ignored.
    KaloConnectionSetQueue(link->connection, h.queue, link.get());
    // Hello with the token goes out before the link is entered in the map, so it precedes any
    // request. If it cannot be sent, the link is dropped here and the next call tries a new
    // connection.
    if (!link->send(kControlChannel, Hello, Writer().text(token).bytes()))
        return nullptr;
    h.links[address] = link;
    return link;
}

// Sends a request and waits for its reply; lock holds hub().mutex.
Reply request(std::unique_lock<std::mutex> &lock, const std::shared_ptr<Link> &link, int id,
    const std::function<void(Writer &, uint32_t)> &fill)
{
    // The wait gives up the hub's mutex, so the maps may have changed when it returns and callers
    // must not carry iterators across it. It must not run on the worker, for example from a stream
    // callback: the worker is what handles the reply, so the call would sit out the whole timeout.
    Hub &h = hub();
    const uint32_t number = ++link->nextRequest;
    Writer w;
    fill(w, number);
    // The slot must exist before the request is sent, because handleControl ignores a reply whose
    // number has no slot.
    link->replies[number] = Reply();
    Reply reply;
    if (link->send(kControlChannel, id, w.bytes())) {
        h.replied.wait_for(lock, kRequestTimeout,
            [&] { return link->replies[number].done || link->ended || h.stopping; });
        reply = link->replies[number];
    }
    // Erased whatever the outcome, so a reply that comes after the timeout is ignored and the map
    // does not grow.
    link->replies.erase(number);
    return reply;
}

// Turns the event's raw mark into a shared pointer, which keeps the link alive while the event is
// handled even if it is unpublished or stopped meanwhile.
std::shared_ptr<Link> linkOfEvent(KaloNetEvent *event)
{
    Hub &h = hub();
    std::lock_guard<std::mutex> guard(h.mutex);
    for (const auto &entry : h.links) {
        if (entry.second.get() == event->userData)
            return entry.second;
    }
    // Links already replaced stay reachable through their publications.
    for (const auto &entry : h.publications) {
        if (entry.second->link.get() == event->userData)
            return entry.second->link;
    }
    return nullptr;
}

// ---- The publishing node ----

class PublishNode : public KaloNode
{
public:
    PublishNode(std::shared_ptr<Publication> publication, int kbps, int fps)
        : KaloNode("HubPublish")
        , m_publication(std::move(publication))
    {
        if (m_publication->kind == 1) {
            m_video.setBitrate(kbps);
            m_video.setFrameRate(fps);
        } else {
            m_audio.setBitrate(kbps * 1000);
        }
    }

    // Waits for the pass of packets in progress, then cuts the node off: receive() returns at once
    // from here on. It also ends the node's share in the publication, which would otherwise live
    // as long as any holder of the node. Call it without the hub's mutex.
    void detach()
    {
        auto lock = lockNode(this);
        m_publication.reset();
    }

    // Takes kbit/s for both kinds. The audio encoder wants bit/s, so 64 is handed to it as 64000.
    // Once detached there is nothing to change and the call fails with KALO_ERROR_STATE.
    int setBitrate(int kbps)
    {
        auto lock = lockNode(this);
        if (!m_publication)
            return KALO_ERROR_STATE;
        if (m_publication->kind == 1)
            m_video.setBitrate(kbps);
        else
            m_audio.setBitrate(kbps * 1000);
        return KALO_OK;
    }

    void receive(KaloAVPacket *packet) override
    {
        // A copy rather than a reference to the member: the node's lock is recursive, so an
        // encrypt callback may unpublish this very stream, and detach() would then reset the
        // member while the frame is still being sent.
        const std::shared_ptr<Publication> p = m_publication;
        if (!p || paused || packet->descriptor.kind != p->kind)
            return;
        if (p->kind == 1)
            sendVideo(*p, packet);
        else
            sendAudio(*p, packet);
    }

    void receiveEvent(int event) override
    {
        // Only pause and resume are told to the relay, so that receivers do not take the silence
        // for a stall. The event is passed on to the node's targets in any case. Resuming asks for
        // a keyframe, so receivers can start from a complete picture.
        if (m_publication && (event == KALO_AV_EVENT_PAUSED || event == KALO_AV_EVENT_RESUMED)) {
            m_publication->link->send(
                kControlChannel, StreamState, Writer().text(m_publication->key).u8(event).bytes());
            if (event == KALO_AV_EVENT_RESUMED)
                m_publication->keyframeWanted = true;
        }
        forwardEvent(event);
    }

private:
    void sendVideo(Publication &p, KaloAVPacket *packet)
    {
        // Width and height 0 ask for no scaling, only for the pixel format the encoder takes. The
        // result may be the same packet with one more reference, so it is released either way.
        KaloAVPacket *picture = convertPicture(packet, 0, 0, KALO_PIXELS_I420);
        if (!picture)
            return;
        bool keyframe = false;
        // The wish is taken before encoding, not cleared afterwards, so a request that arrives
        // during the encoding stays set for the next picture. If no frame comes out, a wish taken
        // here is put back.
        const bool wanted = p.keyframeWanted.exchange(false);
        if (m_video.encode(picture, wanted, m_frame, keyframe) && !m_frame.empty())
            sendFrame(p, keyframe ? KALO_AV_FLAG_KEYFRAME : 0);
        else if (wanted)
            p.keyframeWanted = true;
        KaloAVPacketRelease(picture);
    }

    void sendAudio(Publication &p, KaloAVPacket *packet)
    {
        const auto *samples = reinterpret_cast<const int16_t *>(packet->data.data());
        const size_t count = packet->data.size() / 2;
        // The level is measured before the format checks, so a microphone at a rate the codec
        // cannot take still counts for the active speaker.
        p.level.feed(peakLevel(samples, count), Clock::now());
        // The codec runs at 48 kHz only; other rates are not resampled here.
        if (packet->sampleRate != kAudioSampleRate || packet->channels < 1 || !m_audio.valid())
            return;
        // The framer counts samples per channel: 960 values in stereo are 480. It gathers input of
        // any length into codec frames, so one packet may yield no frame or several, and the
        // remainder waits for the next packet.
        m_framer.push(samples, count / size_t(packet->channels), packet->channels);
        std::vector<int16_t> frame;
        while (m_framer.pop(frame)) {
            if (m_audio.encode(frame.data(), frame.size(), m_frame))
                sendFrame(p, 0);
        }
    }

    void sendFrame(Publication &p, int flags)
    {
        // The counter is raised for each frame sent, starting at 1. Receivers depend on it to
        // refuse repeats, to drop late frames and to count gaps.
        FrameHeader header { p.key, p.kind, ++m_counter, flags };
        KaloAVPacket out;
        out.descriptor.kind = p.kind;
        out.descriptor.value = header.counter;
        out.descriptor.flags = flags;
        // The body is laid out as padding zeros, the magic, the length of the frame, then the
        // frame. With a cryptoPadding of 16, the magic starts at byte 16. The encrypt callback
        // gets the whole body, padding included, and may change it in place.
        out.data.assign(size_t(p.padding), 0);
        Writer inner;
        inner.u32(kInnerMagic).u32(uint32_t(m_frame.size()));
        out.data.insert(out.data.end(), inner.bytes().begin(), inner.bytes().end());
        out.data.insert(out.data.end(), m_frame.begin(), m_frame.end());
        if (p.encrypt.function)
            p.encrypt.function(p.key.c_str(), &out, p.encrypt.userData, 0);
        // The header goes in front of the body after the callback has run, so it is not encrypted.
        // The relay's routing key, the kind, the counter and the flags stay readable to the
        // receiver before it decrypts.
        QByteArray payload = encodeFrameHeader(header);
        payload.append(reinterpret_cast<const char *>(out.data.data()), int(out.data.size()));
        p.link->send(kMediaChannel, kFrameId, payload);
    }

    std::shared_ptr<Publication> m_publication; // under the node's lock
    VideoEncoder m_video;
    AudioEncoder m_audio;
    AudioFramer m_framer;
    std::vector<uint8_t> m_frame;
    uint32_t m_counter = 0;
};

// ---- Receiving ----

void askKeyframe(Subscription &s, Clock::time_point now)
{
    // While a decoder waits for a keyframe, each arriving frame leads here. The gap limits this to
    // about three requests a second for a stream.
    if (now - s.lastKeyframeRequest < kKeyframeRequestGap)
        return;
    s.lastKeyframeRequest = now;
    s.link->send(kControlChannel, KeyframeRequest, Writer().text(s.key).bytes());
}

// Under s.mutex: a loss or stall; the first of a run is reported.
void markBad(Subscription &s, Clock::time_point now)
{
    // The time is renewed on every call, also when nothing is reported, since the two clean
    // seconds count from the last trouble. If frames stop at 0 s and return at 3 s, the stall is
    // reported shortly after 1 s and the stream is called clean at about 5 s.
    s.lastBad = now;
    if (s.unstable)
        return;
    s.unstable = true;
    deliverEvent(s.callback, s.key, KALO_AV_EVENT_STALLED);
}

// The caller holds s.mutex and keeps its own reference to the picture. The order seen by the
// callback is the format, then the first-frame event, then the data, so it can set up its surface
// before any pixels arrive.
void deliverVideo(Subscription &s, KaloAVPacket *picture)
{
    const int pixels = s.destColorSpace == 8 ? KALO_PIXELS_RGB32 : KALO_PIXELS_I420;
    KaloAVPacket *out = convertPicture(picture, 0, 0, pixels);
    if (!out)
        return;
    const auto &d = out->descriptor;
    // The format is sent again whenever the size changes, because a publisher may switch to
    // another resolution mid-stream. The first-frame event is sent only once.
    if (!s.formatSent || s.format.width != d.width || s.format.height != d.height) {
        s.format = KaloAVFormat();
        s.format.type = 1;
        s.format.subtype = pixels == KALO_PIXELS_RGB32 ? "RGB32" : "YUV420P";
        s.format.width = d.width;
        s.format.height = d.height;
        s.format.source = s.key;
        s.formatSent = true;
        // The pointer is really to a KaloAVFormat and only passed as a packet. A callback has to
        // look at the kind argument before it touches what it is given.
        if (s.callback.function)
            s.callback.function(s.key.c_str(), reinterpret_cast<KaloAVPacket *>(&s.format),
                s.callback.userData, KALO_AV_KIND_FORMAT);
    }
    if (!s.firstFrame) {
        s.firstFrame = true;
        deliverEvent(s.callback, s.key, KALO_AV_EVENT_FIRST_FRAME);
    }
    if (s.callback.function)
        s.callback.function(s.key.c_str(), out, s.callback.userData, KALO_AV_KIND_DATA);
    KaloAVPacketRelease(out);
}

// The caller holds s.mutex. Playing and measuring come before the check for a callback, so a
// subscription without one is still heard and still takes part in the choice of the active
// speaker. The format never changes here, so it is sent once.
void deliverAudio(Subscription &s, const std::vector<int16_t> &samples, Clock::time_point now)
{
    speakerPlay(s.id, samples.data(), samples.size(), kAudioSampleRate);
    if (s.output)
        s.output->play(samples.data(), samples.size());
    s.level.feed(peakLevel(samples.data(), samples.size()), now);
    if (!s.formatSent) {
        s.format = KaloAVFormat();
        s.format.type = 2;
        s.format.subtype = "PCM";
        s.format.sampleRate = kAudioSampleRate;
        s.format.channels = 1;
        s.format.bitsPerSample = 16;
        s.formatSent = true;
        if (s.callback.function)
            s.callback.function(s.key.c_str(), reinterpret_cast<KaloAVPacket *>(&s.format),
                s.callback.userData, KALO_AV_KIND_FORMAT);
    }
    if (!s.firstFrame) {
        s.firstFrame = true;
        deliverEvent(s.callback, s.key, KALO_AV_EVENT_FIRST_FRAME);
    }
    if (!s.callback.function || samples.empty())
        return;
    KaloAVPacket *packet = newAudioPacket(kAudioSampleRate, 1, int(samples.size()));
    if (!packet)
        return;
    std::memcpy(packet->data.data(), samples.data(), samples.size() * 2);
    packet->descriptor.level = peakLevel(samples.data(), samples.size());
    s.callback.function(s.key.c_str(), packet, s.callback.userData, KALO_AV_KIND_DATA);
    KaloAVPacketRelease(packet);
}

// Takes one frame from the wire to the callbacks, on the worker. The order of the checks matters:
// the cheap ones on the open header come first, then decryption, then the magic, and only a frame
// that passed all of them changes the window and the counters of order.
void processFrame(const std::shared_ptr<Link> &link, const QByteArray &payload)
{
    FrameHeader header;
    if (!parseFrameHeader(payload, header))
        return;
    std::shared_ptr<Subscription> found;
    {
        // The hub's mutex is released before the subscription's is taken, and found keeps the
        // subscription alive in between. The closed check then catches an unsubscribe that slipped
        // in.
        std::lock_guard<std::mutex> guard(hub().mutex);
        const auto it = link->subscriptions.find(header.key);
        if (it == link->subscriptions.end())
            return;
        found = it->second;
    }
    Subscription &s = *found;
    std::lock_guard<std::recursive_mutex> guard(s.mutex);
    if (s.closed)
        return;
    const auto now = Clock::now();
    ++s.statistics.received;
    if (header.kind != s.kind) {
        ++s.statistics.rejected;
        return;
    }
    if (!s.window.fresh(header.counter)) {
        ++s.statistics.replayed;
        return;
    }
    // The descriptor gets the same kind, counter and flags that the sender's encrypt callback saw
    // in sendFrame, so a decrypt callback can derive per-frame values from them.
    KaloAVPacket packet;
    packet.descriptor.kind = header.kind;
    packet.descriptor.value = header.counter;
    packet.descriptor.flags = header.flags;
    packet.data.assign(
        payload.constData() + kFrameHeaderSize, payload.constData() + payload.size());
    if (s.decrypt.function)
        s.decrypt.function(s.key.c_str(), &packet, s.decrypt.userData, 0);
    // Without a decrypt callback the packet stands as a sender without encryption left it.
    const size_t offset = s.decrypt.function ? 0 : size_t(s.padding);
    // Reads four bytes in big-endian order without a bounds check, which is why it is called only
    // when fits is true.
    const auto be32 = [&packet](size_t at) {
        const uint8_t *b = packet.data.data() + at;
        return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
    };
    const bool fits = packet.data.size() >= offset + kInnerHeaderSize;
    const uint32_t magic = fits ? be32(offset) : 0;
    const uint32_t length = fits ? be32(offset + 4) : 0;
    // The order of the tests is needed: the sizes are unsigned, so the subtraction would wrap to a
    // huge number if the packet were shorter than the inner header. Bytes beyond the stated length
    // are ignored, while a length beyond the packet is refused.
    if (!fits || magic != kInnerMagic || length > packet.data.size() - offset - kInnerHeaderSize
        || length > kMaxCodecFrame) {
        // Zeroed by a failed decryption, or not ours: never reaches the decoder.
        ++s.statistics.rejected;
        if (s.kind == 1 && s.video) {
            s.video->awaitKeyframe();
            askKeyframe(s, now);
        }
        return;
    }
    // Marked only now that it opened: a forged frame cannot use up a counter.
    s.window.accept(header.counter);
    if (header.counter < s.last) {
        // Fresh but late: the decoders take frames in order, so it is not decoded (its place was
        // counted as lost when the frames after it came).
        return;
    }
    // With 10 as the last counter, a frame numbered 14 adds 3 for the missing 11, 12 and 13. The
    // first frame adds nothing, whatever its number, since a subscriber may join a stream that has
    // long been running.
    if (s.last != 0 && header.counter > s.last + 1) {
        s.statistics.lost += header.counter - s.last - 1;
        markBad(s, now);
    }
    s.last = header.counter;
    s.lastFrame = now;
    const uint8_t *frame = packet.data.data() + offset + kInnerHeaderSize;
    if (s.kind == 1) {
        KaloAVPacket *picture = s.video->decode(frame, length);
        // No picture does not end the stream. A keyframe is asked for only if the decoder says it
        // cannot go on without one.
        if (!picture) {
            if (s.video->awaitsKeyframe())
                askKeyframe(s, now);
            return;
        }
        ++s.statistics.decoded;
        picture->descriptor.value = header.counter;
        deliverVideo(s, picture);
        KaloAVPacketRelease(picture);
    } else {
        std::vector<int16_t> samples;
        if (!s.audio->decode(frame, length, samples))
            return;
        ++s.statistics.decoded;
        deliverAudio(s, samples, now);
    }
}

// Marks the link dead, wakes the callers waiting on it and tells its subscribers. The
// subscriptions are copied out first, because their callbacks run under the subscription's mutex
// and may call into the hub, which needs the mutex held here.
void endLink(const std::shared_ptr<Link> &link)
{
    Hub &h = hub();
    std::vector<std::shared_ptr<Subscription>> ended;
    {
        std::lock_guard<std::mutex> guard(h.mutex);
        link->ended = true;
        h.replied.notify_all();
        // The entry is erased only if it is still this link: a caller may already have put a new
        // connection under the same address, and that one must stay.
        const auto it = h.links.find(link->address);
        if (it != h.links.end() && it->second == link)
            h.links.erase(it);
        for (const auto &entry : link->subscriptions)
            ended.push_back(entry.second);
    }
    for (const auto &s : ended) {
        std::lock_guard<std::recursive_mutex> guard(s->mutex);
        if (!s->closed)
            deliverEvent(s->callback, s->key, KALO_AV_EVENT_ENDED);
    }
}

// Each message is read in full and then checked with complete(), so a cut-off one changes nothing.
// Messages about a key the link does not know are ignored too, as they can cross with an unpublish
// or unsubscribe.
void handleControl(const std::shared_ptr<Link> &link, int id, const QByteArray &payload)
{
    Hub &h = hub();
    Reader r(payload);
    if (id == Published || id == Subscribed) {
        const uint32_t number = r.u32();
        const int status = r.u8();
        const std::string streamId = r.text();
        if (!r.complete())
            return;
        std::lock_guard<std::mutex> guard(h.mutex);
        const auto it = link->replies.find(number);
        if (it == link->replies.end())
            return;
        it->second = Reply { true, status, streamId };
        h.replied.notify_all();
        return;
    }
    if (id == KeyframeRequest) {
        const std::string key = r.text();
        if (!r.complete())
            return;
        std::lock_guard<std::mutex> guard(h.mutex);
        const auto it = link->publications.find(key);
        if (it != link->publications.end())
            it->second->keyframeWanted = true;
        return;
    }
    if (id == StreamState) {
        const std::string key = r.text();
        const int state = r.u8();
        if (!r.complete())
            return;
        std::shared_ptr<Subscription> s;
        {
            std::lock_guard<std::mutex> guard(h.mutex);
            const auto it = link->subscriptions.find(key);
            if (it == link->subscriptions.end())
                return;
            s = it->second;
        }
        std::lock_guard<std::recursive_mutex> guard(s->mutex);
        if (s->closed)
            return;
        if (state == KALO_AV_EVENT_PAUSED) {
            s->publisherPaused = true;
        } else if (state == KALO_AV_EVENT_RESUMED) {
            // Without moving lastFrame, a pause of more than a second would look like a stall as
            // soon as watchStreams ran again, before the publisher could send a frame.
            s->publisherPaused = false;
            s->lastFrame = Clock::now(); // the pause was no stall
        } else if (state != KALO_AV_EVENT_ENDED) {
            return;
        }
        deliverEvent(s->callback, s->key, state);
    }
}

// Sorts an event by its kind and channel. Only media frames go through the simulated loss and
// latency; control messages are handled at once, so requests still get their replies under a bad
// simulated network.
void handleEvent(KaloNetEvent *event)
{
    const std::shared_ptr<Link> link = linkOfEvent(event);
    if (!link)
        return;
    if (event->kind == KALO_NET_EVENT_ENDED) {
        endLink(link);
        return;
    }
    if (event->kind == KALO_NET_EVENT_SILENT || event->kind == KALO_NET_EVENT_ALIVE) {
        link->silent = event->kind == KALO_NET_EVENT_SILENT;
        return;
    }
    if (event->kind != KALO_NET_EVENT_DATA || !event->packet)
        return;
    const QByteArray payload(static_cast<const char *>(KaloPacketGetBuffer(event->packet)),
        int(KaloPacketGetSize(event->packet)));
    const int id = KaloPacketGetId(event->packet);
    if (event->channel == kControlChannel) {
        handleControl(link, id, payload);
        return;
    }
    if (event->channel != kMediaChannel || id != kFrameId)
        return;
    Hub &h = hub();
    const NetSimulation sim = netSimulation();
    // The two drop chances act as independent losses in a row. With 0.1 and 0.2, a frame is kept
    // with a chance of 0.9 × 0.8 = 0.72. The random number is not drawn at all when nothing is to
    // be dropped.
    const double keep = (1 - sim.dropProb) * (1 - sim.downDropProb);
    if (keep < 1 && std::uniform_real_distribution<double>(0, 1)(h.random) >= keep)
        return;
    if (sim.latency > 0) {
        if (h.delayed.size() < kMaxDelayed)
            h.delayed.push_back({ Clock::now() + milliseconds(sim.latency), link, payload });
        return;
    }
    processFrame(link, payload);
}

// Runs on the worker after each wait. It works on copies of the lists, so the hub's mutex is free
// while callbacks run, and a stream closed in the meantime is skipped by its closed flag.
void watchStreams(Clock::time_point now)
{
    Hub &h = hub();
    std::vector<std::shared_ptr<Subscription>> subscriptions;
    std::vector<std::shared_ptr<Link>> links;
    {
        std::lock_guard<std::mutex> guard(h.mutex);
        for (const auto &entry : h.subscriptions)
            subscriptions.push_back(entry.second);
        for (const auto &entry : h.links)
            links.push_back(entry.second);
    }
    for (const auto &s : subscriptions) {
        std::lock_guard<std::recursive_mutex> guard(s->mutex);
        if (s->closed)
            continue;
        // A silent link holds up every stream on it, paused ones and those that showed nothing
        // yet too: nothing says they are still paused or about to start.
        const bool stalled
            = s->firstFrame && !s->publisherPaused && now - s->lastFrame > kStallAfter;
        if (s->link->silent || stalled)
            markBad(*s, now);
        // A stream that is still stalled had lastBad renewed just above, so it cannot become clean
        // in the same pass.
        if (s->unstable && now - s->lastBad >= kCleanAfter) {
            s->unstable = false;
            deliverEvent(s->callback, s->key, KALO_AV_EVENT_CLEAN);
        }
    }
    // The active speaker of each participant: the loudest of its own microphone and what it
    // hears, told to the monitor of that stream when it changes.
    for (const auto &link : links) {
        if (now - link->lastSpeakerCheck < kSpeakerCheck)
            continue;
        link->lastSpeakerCheck = now;
        std::vector<std::shared_ptr<Publication>> publications;
        std::vector<std::shared_ptr<Subscription>> heard;
        {
            std::lock_guard<std::mutex> guard(h.mutex);
            for (const auto &entry : link->publications)
                if (entry.second->kind == 2)
                    publications.push_back(entry.second);
            for (const auto &entry : link->subscriptions)
                if (entry.second->kind == 2)
                    heard.push_back(entry.second);
        }
        std::string best;
        int bestLevel = 0, currentLevel = 0;
        for (const auto &p : publications) {
            const int level = p->level.read(now);
            // The prefix keeps a participant's own stream apart from one it hears, even where both
            // have the same key, as when it subscribes to itself.
            const std::string name = "p:" + p->key;
            if (name == link->speaker)
                currentLevel = level;
            if (level > bestLevel) {
                bestLevel = level;
                best = name;
            }
        }
        for (const auto &s : heard) {
            const int level = s->level.read(now);
            const std::string name = "s:" + s->key;
            if (name == link->speaker)
                currentLevel = level;
            if (level > bestLevel) {
                bestLevel = level;
                best = name;
            }
        }
        // A margin, so that two voices of about the same loudness do not flip back and forth.
        if (bestLevel < kSpeakingLevel || best == link->speaker || bestLevel * 4 < currentLevel * 5)
            continue;
        link->speaker = best;
        for (const auto &p : publications) {
            if ("p:" + p->key != best)
                continue;
            std::lock_guard<std::recursive_mutex> guard(p->callbackLock);
            if (!p->closed)
                deliverEvent(p->monitor, p->monitorId, KALO_AV_EVENT_ACTIVE_SPEAKER);
        }
        for (const auto &s : heard) {
            if ("s:" + s->key != best)
                continue;
            std::lock_guard<std::recursive_mutex> guard(s->mutex);
            if (!s->closed)
                deliverEvent(s->monitor, s->monitorId, KALO_AV_EVENT_ACTIVE_SPEAKER);
        }
    }
}

// The worker's loop: wait for a network event, handle it, let out delayed frames that are due,
// then check the streams. Callbacks called from here hold up all streams of the hub while they
// run.
void runWorker()
{
    pthread_setname_np(pthread_self(), "KaloHub");
    Hub &h = hub();
    while (!h.stopping) {
        int wait = kWorkerWaitMs;
        if (!h.delayed.empty()) {
            // Shortens the wait to the time until the oldest delayed frame is due. With 7 ms left
            // it waits 7 ms instead of 20; an overdue frame gives 0 rather than a negative wait.
            const auto left
                = std::chrono::duration_cast<milliseconds>(h.delayed.front().due - Clock::now());
            wait = int(std::max<int64_t>(0, std::min<int64_t>(wait, left.count())));
        }
        if (KaloNetEvent *event = KaloNetQueueGetEvent(h.queue, wait)) {
            handleEvent(event);
            KaloNetQueueReleaseEvent(event);
        }
        const auto now = Clock::now();
        // Only the front is examined, so frames leave in the order they came. If the latency is
        // lowered meanwhile, a frame with an earlier due time still waits for those before it.
        while (!h.delayed.empty() && h.delayed.front().due <= now) {
            Delayed d = std::move(h.delayed.front());
            h.delayed.pop_front();
            processFrame(d.link, d.payload);
        }
        watchStreams(now);
    }
}

// Taking the array by reference fixes its size at compile time. The terminating zero has to fit
// too, so 255 characters are the most; a longer id leaves the target unchanged.
int copyId(char (&target)[256], const std::string &id)
{
    if (id.size() >= sizeof target)
        return KALO_ERROR_TOO_LARGE;
    std::memcpy(target, id.c_str(), id.size() + 1);
    return KALO_OK;
}

std::string lowered(std::string text)
{
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char can have.
    for (char &c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Reads a callback and its user data, starting from an empty pair. The other name for the user
// data is tried only when the first is absent; subscribe uses this to accept both "userdata" and
// "userData".
bool callbackProperty(const Properties &p, const char *function, const char *userData,
    StreamCallback &out, const char *otherUserData = nullptr)
{
    out = StreamCallback();
    propertyValue(p, function, out.function);
    if (!propertyValue(p, userData, out.userData) && otherUserData)
        propertyValue(p, otherUserData, out.userData);
    return true;
}

// Checks everything that needs no network first, then asks the relay for a stream, and only then
// creates the node. It blocks until the relay answers or the request times out, and must not be
// called from a hub callback, since the worker has to deliver the reply.
int publish(int kind, KaloNode *source, const char *hubAddress, const void *const *properties,
    KaloHubPublishResult *result)
{
    Properties p;
    if (!source || !hubAddress || !result || !readProperties(properties, p))
        return fail(KALO_ERROR_ARGUMENT);
    std::string codec;
    propertyText(p, "codec", codec);
    codec = lowered(codec);
    if (kind == 1 ? (codec != "vp8") : (codec != "aac_ld" && codec != "opus"))
        return fail(KALO_ERROR_NOT_FOUND);
    // The bitrates are in kbit/s, 500 for video and 64 for audio. The frame rate is range-checked
    // for both kinds but used only by the video encoder.
    int32_t bitrate = kind == 1 ? 500 : 64, fps = 10, padding = 0;
    propertyInt(p, "encoderBitrate", bitrate);
    propertyInt(p, "FPS", fps);
    propertyInt(p, "cryptoPadding", padding);
    if (bitrate < 1 || bitrate > 20000 || fps < 1 || fps > 120 || padding < 0 || padding > 1024)
        return fail(KALO_ERROR_ARGUMENT);
    std::string address, host, token, key;
    int port = 0;
    if (!parseAddress(hubAddress, false, address, host, port, token, key))
        return fail(KALO_ERROR_ARGUMENT);

    auto publication = std::make_shared<Publication>();
    publication->kind = kind;
    publication->padding = padding;
    callbackProperty(p, "encryptCallback", "encryptUserData", publication->encrypt);
    callbackProperty(p, "monitorCallback", "monitorUserData", publication->monitor);
    if (!propertyText(p, "monitorStreamID", publication->monitorId))
        publication->monitorId = ":preview";

    Hub &h = hub();
    {
        std::unique_lock<std::mutex> lock(h.mutex);
        if (!h.running)
            return fail(KALO_ERROR_STATE);
        const std::shared_ptr<Link> link = linkFor(address, host, port, token);
        if (!link)
            return fail(KALO_ERROR_NETWORK);
        const Reply reply = request(
            lock, link, Publish, [kind](Writer &w, uint32_t number) { w.u32(number).u8(kind); });
        if (!reply.done)
            return fail(KALO_ERROR_NETWORK);
        // The stream id must be long enough to hold the key at its end and short enough to fit the
        // result with its terminating zero, so the copyId call below cannot fail.
        if (reply.status != StatusOk || reply.streamId.size() < size_t(kKeySize)
            || reply.streamId.size() >= sizeof result->streamId)
            return fail(KALO_ERROR_STATE);
        publication->streamId = reply.streamId;
        publication->key = reply.streamId.substr(reply.streamId.size() - kKeySize);
        publication->link = link;
        publication->node = new (std::nothrow) PublishNode(publication, bitrate, fps);
        if (!publication->node)
            return fail(KALO_ERROR_NO_MEMORY);
        // Entered under the key for the relay's keyframe requests and under the stream id for
        // later API calls. unpublish removes both entries.
        link->publications[publication->key] = publication;
        h.publications[publication->streamId] = publication;
    }
    // Outside the hub's lock: the scene's lock comes first on the scene's thread.
    if (KaloScene *scene = source->scene.load())
        KaloSceneConnectNodes(scene, publication->node, source);
    *result = KaloHubPublishResult();
    result->node = publication->node;
    copyId(result->streamId, publication->streamId);
    return KALO_OK;
}

// Builds the complete subscription before it becomes visible, then registers it and asks the
// relay. The decoder in particular must exist by then, because processFrame uses the one for the
// stream's kind without checking that it is there. Like publish, it blocks for the reply and must
// not be called on the worker.
int subscribe(
    int kind, const char *address, const void *const *properties, KaloHubSubscribeResult *result)
{
    Properties p;
    if (!address || !result || !readProperties(properties, p))
        return fail(KALO_ERROR_ARGUMENT);
    std::string hubAddress, host, token, key;
    int port = 0;
    if (!parseAddress(address, true, hubAddress, host, port, token, key))
        return fail(KALO_ERROR_ARGUMENT);
    auto s = std::make_shared<Subscription>();
    s->kind = kind;
    s->key = key;
    int32_t padding = 0, colorSpace = 0;
    propertyInt(p, "cryptoPadding", padding);
    propertyInt(p, "destColorSpace", colorSpace);
    if (padding < 0 || padding > 1024)
        return fail(KALO_ERROR_ARGUMENT);
    s->padding = padding;
    s->destColorSpace = colorSpace;
    callbackProperty(p, "callback", "userdata", s->callback, "userData");
    callbackProperty(p, "decryptCallback", "decryptUserData", s->decrypt);
    callbackProperty(p, "monitorCallback", "monitorUserData", s->monitor);
    if (!propertyText(p, "monitorStreamID", s->monitorId))
        s->monitorId = key;
    if (kind == 1) {
        s->video = std::make_unique<VideoDecoder>();
    } else {
        std::string device = "default";
        propertyText(p, "audioOutputDev", device);
        if (realDevices()) {
            // Without any output, "default" still decodes for the statistics.
            s->output = qtdevices::openSpeaker(device, kAudioSampleRate, 1);
            if (!s->output && device != "default")
                return fail(KALO_ERROR_NOT_FOUND);
            s->speaker = audioDeviceName(device);
        } else if (!findSpeaker(device, s->speaker) && device != "default") {
            return fail(KALO_ERROR_NOT_FOUND);
        }
        s->audio = std::make_unique<AudioDecoder>();
        if (!s->audio->valid())
            return fail(KALO_ERROR_CODEC);
    }

    Hub &h = hub();
    std::unique_lock<std::mutex> lock(h.mutex);
    if (!h.running)
        return fail(KALO_ERROR_STATE);
    const std::shared_ptr<Link> link = linkFor(hubAddress, host, port, token);
    if (!link)
        return fail(KALO_ERROR_NETWORK);
    // Frames name their stream by key alone, so a link can serve one subscription per key. A
    // second one is refused until the first is unsubscribed.
    if (link->subscriptions.count(key))
        return fail(KALO_ERROR_STATE);
    s->link = link;
    // The running number makes the id unique even when the same key is subscribed again later, so
    // an old id cannot reach the newer subscription.
    s->id = "sub-" + std::to_string(++h.nextSubscription) + "-" + key;
    // In place before the request, so that the first frames after the reply are not lost.
    link->subscriptions[key] = s;
    const Reply reply = request(lock, link, Subscribe,
        [kind, key](Writer &w, uint32_t number) { w.u32(number).u8(kind).text(key); });
    if (!reply.done || reply.status != StatusOk) {
        if (link->subscriptions[key] == s)
            link->subscriptions.erase(key);
        return fail(reply.done ? KALO_ERROR_NOT_FOUND : KALO_ERROR_NETWORK);
    }
    s->streamId = reply.streamId;
    h.subscriptions[s->id] = s;
    *result = KaloHubSubscribeResult();
    copyId(result->streamId, s->streamId.size() < 256 ? s->streamId : key);
    copyId(result->subscriptionId, s->id);
    return KALO_OK;
}

// Takes the stream down in steps: out of the maps so nobody finds it, the monitor closed, the node
// detached and removed from its scene, and the relay told last. A stream id of the other kind is
// treated as unknown. The result does not depend on whether the relay got the message.
int unpublish(int kind, const char *streamId)
{
    if (!streamId)
        return fail(KALO_ERROR_ARGUMENT);
    Hub &h = hub();
    std::shared_ptr<Publication> p;
    {
        std::lock_guard<std::mutex> guard(h.mutex);
        const auto it = h.publications.find(streamId);
        if (it == h.publications.end() || it->second->kind != kind)
            return fail(KALO_ERROR_NOT_FOUND);
        p = it->second;
        h.publications.erase(it);
        const auto own = p->link->publications.find(p->key);
        if (own != p->link->publications.end() && own->second == p)
            p->link->publications.erase(own);
        // The caller may still hold the node it was given by publish, so the node is kept until
        // the hub stops and does not vanish here.
        h.retiredNodes.push_back(p->node);
    }
    {
        // Waits for a monitor callback in progress. The lock is recursive, so a monitor callback
        // can unpublish its own stream without blocking itself.
        std::lock_guard<std::recursive_mutex> guard(p->callbackLock);
        p->closed = true;
    }
    p->node->detach();
    if (KaloScene *scene = p->node->scene.load())
        KaloSceneRemoveNode(scene, p->node);
    p->link->send(kControlChannel, Unpublish, Writer().text(p->key).bytes());
    return KALO_OK;
}

// Works also for a stream whose link has ended, as endLink leaves the hub's entry in place. The
// maps are cleaned under the hub's mutex, which is released before the subscription's mutex is
// taken.
int unsubscribe(int kind, const char *subscriptionId)
{
    if (!subscriptionId)
        return fail(KALO_ERROR_ARGUMENT);
    Hub &h = hub();
    std::shared_ptr<Subscription> s;
    {
        std::lock_guard<std::mutex> guard(h.mutex);
        const auto it = h.subscriptions.find(subscriptionId);
        if (it == h.subscriptions.end() || it->second->kind != kind)
            return fail(KALO_ERROR_NOT_FOUND);
        s = it->second;
        h.subscriptions.erase(it);
        const auto own = s->link->subscriptions.find(s->key);
        if (own != s->link->subscriptions.end() && own->second == s)
            s->link->subscriptions.erase(own);
    }
    {
        // Waits for a frame being handled; no callback of it runs afterwards.
        std::lock_guard<std::recursive_mutex> guard(s->mutex);
        s->closed = true;
        s->output.reset(); // the device closes now, not when the last holder lets go
    }
    speakerForget(s->id);
    s->link->send(kControlChannel, Unsubscribe, Writer().text(s->key).bytes());
    return KALO_OK;
}

} // namespace

namespace kalo {

// Calling it again while running changes nothing. The worker starts last, when the port and the
// queue it reads are set; on failure, whatever was created is closed and the hub stays stopped.
int startHub()
{
    Hub &h = hub();
    std::lock_guard<std::mutex> guard(h.mutex);
    if (h.running)
        return KALO_OK;
    h.port = KaloPortCreate(0);
    h.queue = KaloNetQueueCreate();
    if (!h.port || !h.queue || KaloPortSetQueue(h.port, h.queue, 0) != KALO_OK) {
        if (h.queue)
            KaloNetQueueClose(h.queue);
        if (h.port)
            KaloPortClose(h.port);
        h.port = nullptr;
        h.queue = nullptr;
        return fail(KALO_ERROR_NO_MEMORY);
    }
    // Must be reset before the thread starts: after an earlier stop it is still true, and the
    // worker would leave its loop at once.
    h.stopping = false;
    h.worker = std::thread(runWorker);
    h.running = true;
    return KALO_OK;
}

// Stops the worker, then dismantles what it used. It must not be called from a hub callback, as
// the worker would then be joining itself.
void stopHub()
{
    Hub &h = hub();
    {
        std::lock_guard<std::mutex> guard(h.mutex);
        if (!h.running)
            return;
        h.stopping = true;
        h.replied.notify_all();
    }
    // The hub's mutex is not held here, because the worker takes it in its handlers and could not
    // finish otherwise. After the join, no further stream callbacks come from the worker.
    if (h.worker.joinable())
        h.worker.join();
    std::map<std::string, std::shared_ptr<Publication>> publications;
    std::map<std::string, std::shared_ptr<Subscription>> subscriptions;
    std::map<std::string, std::shared_ptr<Link>> links;
    std::vector<KaloNode *> retired;
    {
        // The maps are moved out in one step, so calls from other threads see a stopped hub with
        // no streams, and the slow teardown runs without the mutex.
        std::lock_guard<std::mutex> guard(h.mutex);
        publications.swap(h.publications);
        subscriptions.swap(h.subscriptions);
        links.swap(h.links);
        retired.swap(h.retiredNodes);
        h.delayed.clear();
        h.running = false;
    }
    for (auto &entry : subscriptions) {
        std::lock_guard<std::recursive_mutex> guard(entry.second->mutex);
        entry.second->closed = true;
        entry.second->output.reset();
        speakerForget(entry.second->id);
    }
    for (auto &entry : publications) {
        Publication &p = *entry.second;
        p.node->detach();
        if (KaloScene *scene = p.node->scene.load())
            KaloSceneRemoveNode(scene, p.node);
        retired.push_back(p.node);
    }
    for (KaloNode *node : retired)
        releaseNode(node);
    // Links break their cycles with publications and subscriptions here.
    for (auto &entry : publications)
        entry.second->link->publications.clear();
    // Going through the streams as well as the map reaches links that endLink had already taken
    // out of the map.
    for (auto &entry : subscriptions)
        entry.second->link->subscriptions.clear();
    for (auto &entry : links) {
        entry.second->publications.clear();
        entry.second->subscriptions.clear();
    }
    publications.clear();
    subscriptions.clear();
    // The links go before the queue and the port, so connections released by their destructors
    // still have both.
    links.clear();
    KaloNetQueueClose(h.queue);
    KaloPortClose(h.port);
    h.queue = nullptr;
    h.port = nullptr;
}

} // namespace kalo

// In all these entry points kind 2 stands for audio and kind 1 for video, the same numbers that go
// over the wire and select the encoder and decoder.
int KaloHubAudioPublish(KaloNode *source, const char *hubAddress, const void *const *properties,
    KaloHubPublishResult *result)
{
    return publish(2, source, hubAddress, properties, result);
}

int KaloHubVideoPublish(KaloNode *source, const char *hubAddress, const void *const *properties,
    KaloHubPublishResult *result)
{
    return publish(1, source, hubAddress, properties, result);
}

int KaloHubAudioSubscribe(
    const char *address, const void *const *properties, KaloHubSubscribeResult *result)
{
    return subscribe(2, address, properties, result);
}

int KaloHubVideoSubscribe(
    const char *address, const void *const *properties, KaloHubSubscribeResult *result)
{
    return subscribe(1, address, properties, result);
}

int KaloHubAudioUnpublish(const char *streamId)
{
    return unpublish(2, streamId);
}

int KaloHubVideoUnpublish(const char *streamId)
{
    return unpublish(1, streamId);
}

int KaloHubAudioUnsubscribe(const char *subscriptionId)
{
    return unsubscribe(2, subscriptionId);
}

int KaloHubVideoUnsubscribe(const char *subscriptionId)
{
    return unsubscribe(1, subscriptionId);
}

// Changes a running video publication. The value has to be exactly an int32, and an unknown
// property name gives KALO_ERROR_NOT_FOUND, just like an unknown stream.
int KaloHubVideoChangeCaptureProperty(
    const char *streamId, const char *name, const void *value, size_t size)
{
    if (!streamId || !name || !value || size != sizeof(int32_t))
        return fail(KALO_ERROR_ARGUMENT);
    int32_t v;
    // Copied bytewise, since the caller's pointer need not be aligned for an int32.
    std::memcpy(&v, value, sizeof v);
    std::shared_ptr<Publication> p;
    {
        std::lock_guard<std::mutex> guard(hub().mutex);
        const auto it = hub().publications.find(streamId);
        if (it == hub().publications.end() || it->second->kind != 1)
            return fail(KALO_ERROR_NOT_FOUND);
        p = it->second;
    }
    const std::string n = name;
    if (n == "encoderBitrate") {
        if (v < 1 || v > 20000)
            return fail(KALO_ERROR_ARGUMENT);
        // Called after the hub's mutex is released, because it waits for the node's lock. If the
        // stream is unpublished in between, the node still exists and answers with
        // KALO_ERROR_STATE.
        const int result = p->node->setBitrate(v);
        return result == KALO_OK ? KALO_OK : fail(result);
    }
    if (n == "screenSharing") {
        p->screenSharing = v != 0;
        p->keyframeWanted = true; // a new kind of picture
        return KALO_OK;
    }
    return fail(KALO_ERROR_NOT_FOUND);
}

// Copies the counters under the subscription's mutex, so they belong together and no frame is half
// counted. The call may wait while a frame of that stream is being handled.
int KaloHubGetStatistics(const char *subscriptionId, KaloHubStreamStatistics *statistics)
{
    if (!subscriptionId || !statistics)
        return fail(KALO_ERROR_ARGUMENT);
    std::shared_ptr<Subscription> s;
    {
        std::lock_guard<std::mutex> guard(hub().mutex);
        const auto it = hub().subscriptions.find(subscriptionId);
        if (it == hub().subscriptions.end())
            return fail(KALO_ERROR_NOT_FOUND);
        s = it->second;
    }
    std::lock_guard<std::recursive_mutex> guard(s->mutex);
    *statistics = s->statistics;
    return KALO_OK;
}
