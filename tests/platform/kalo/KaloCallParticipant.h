/*
 * Signalling, sent media and received media meet in one object. join() connects and starts the
 * poller thread; poll() passes relay messages to handle(), which stores the hub address, publishes
 * on SESSION_JOINED and subscribes on command. From then on the layer calls back with this object
 * as user data: encrypt() and decrypt() rewrite packets in place, onStream() and onMonitor()
 * record what arrived. Those records and the poller's are kept under m_mutex, and the getters hand
 * out copies. The relay's acceptance has to come before SESSION_JOINED, because publish() uses the
 * hub address stored from it.
 */
#pragma once
// One call participant as the call client would be, for tests and benchmarks: signalling with
// the relay through the layer's transport (a poller thread), a scene with a test camera and a
// sine microphone, publishing on SESSION_JOINED and subscribing on the relay's commands, every
// packet through the core library's stream crypto in the layer's callbacks. The camera name
// kPushedPictures publishes a plain source that the caller feeds (pushSource) instead.

#include "platform/cflite/CFLite.h"
#include "platform/kalo/Kalo.h"
#include "platform/tovracore/TovraCore.h"
#include "proto/protocol.pb.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The layer holds this object's address as user data for its callbacks, so it must stay in place
// until leave() has ended the streams. The thread, mutex and atomic members already rule out
// copying and moving it.
class CallParticipant
{
public:
    // Compared by content with the camera name given to the constructor, so it must not equal the
    // name of a real test camera.
    static constexpr const char *kPushedPictures = "*pushed*";

    // Here kind is 1 for video and 2 for audio, as in from() and publishOne(); the kind that
    // onStream() is given is something else, a KALO_AV_KIND_ value. subscriptionId stays empty
    // until the layer has accepted the subscription. The picture fields keep their zeros for
    // audio.
    struct Received
    {
        std::string key, subscriptionId, userId;
        int kind = 0;
        int64_t frames = 0;
        uint32_t centre = 0; // last picture's middle pixel, 0xAARRGGBB
        std::vector<int> events;
        int width = 0, height = 0;
        // Arrival of each picture by the sender's frame counter.
        std::map<uint32_t, std::chrono::steady_clock::time_point> arrivals;
    };

    CallParticipant(const std::string &userId, const std::string &eventId,
        const QByteArray &callKey, const std::string &camera, const std::string &microphone)
        : m_userId(userId)
        , m_eventId(eventId)
        , m_callKey(callKey)
        , m_camera(camera)
        , m_microphone(microphone)
    {
        m_crypto = tovraStreamCryptoManagerInit();
    }

    ~CallParticipant()
    {
        // The streams must end before the crypto manager is freed, as their callbacks use
        // m_crypto. After a failed or missing join() this still works, because leave() checks each
        // handle it closes.
        leave();
        tovraStreamCryptoManagerFree(&m_crypto);
    }

    // Connects to the relay at host:port and asks to join.
    bool join(const std::string &host, int port)
    {
        // Kept because the relay may name itself "localhost" in the addresses it sends; handle()
        // and publishOne() put this host in its place.
        m_relayHost = host;
        m_port = KaloPortCreate(0);
        m_queue = KaloNetQueueCreate();
        if (!m_port || !m_queue || KaloPortSetQueue(m_port, m_queue, 0) != KALO_OK)
            return false;
        if (KaloPortConnect(m_port, host.c_str(), port, &m_connection) != KALO_OK)
            return false;
        KaloConnectionSetQueue(m_connection, m_queue, this);
        m_stop = false;
        m_poller = std::thread([this] { poll(); });
        Proto::ConnectionRequest request;
        request.set_uid(m_userId);
        request.set_name(m_userId);
        request.set_userid(m_userId);
        request.set_info("network-1");
        request.set_eventid(m_eventId);
        request.set_encryptedusername(
            encodeContactData(QByteArray::fromStdString(m_userId)).toStdString());
        // True means only that the request was handed to the layer. The relay's answer comes later
        // through the poller and shows in hubAddress() or rejection().
        return send(Proto::CONNECTION_REQUEST, request.SerializeAsString());
    }

    // Unsubscribes, unpublishes, and closes the relay connection. The relay's messages stop first:
    // the poller subscribes to streams as they are announced, and a subscription it made after the
    // list below was taken would outlive this participant and call it back.
    void leave()
    {
        if (m_poller.joinable()) {
            m_stop = true;
            m_poller.join();
        }
        std::vector<std::pair<int, std::string>> subscriptions;
        std::vector<std::pair<int, std::string>> publications;
        {
            // Both lists are copied under the lock and worked through after it is released, since
            // onStream() and onMonitor() take the same mutex. m_published is emptied so that a
            // second leave(), such as the destructor's, unpublishes nothing twice; m_received is
            // kept, so from() still tells what arrived.
            std::lock_guard<std::recursive_mutex> guard(m_mutex);
            for (const auto &entry : m_received)
                subscriptions.push_back({ entry.second.kind, entry.second.subscriptionId });
            publications = m_published;
            m_published.clear();
        }
        for (const auto &s : subscriptions)
            s.first == 1 ? KaloHubVideoUnsubscribe(s.second.c_str())
                         : KaloHubAudioUnsubscribe(s.second.c_str());
        for (const auto &p : publications)
            p.first == 1 ? KaloHubVideoUnpublish(p.second.c_str())
                         : KaloHubAudioUnpublish(p.second.c_str());
        // The published nodes belong to this scene, so it goes only after they have been
        // unpublished.
        if (m_scene) {
            KaloSceneDestroy(m_scene);
            m_scene = nullptr;
        }
        if (m_connection) {
            KaloConnectionRelease(m_connection);
            m_connection = nullptr;
        }
        if (m_queue)
            KaloNetQueueClose(m_queue);
        if (m_port)
            KaloPortClose(m_port);
        m_queue = nullptr;
        m_port = nullptr;
    }

    bool send(int type, const std::string &payload)
    {
        // The message type travels as the packet's id, which poll() reads back on the receiving
        // side. The result is false without a connection, without a packet or when the layer
        // refuses to send.
        KaloPacket *packet = KaloPacketFromData(payload.data(), payload.size(), type);
        return m_connection && packet && KaloConnectionSend(m_connection, 0, packet) == KALO_OK;
    }

    // The published plain source (camera kPushedPictures) once publishing has begun, else NULL.
    KaloNode *pushedSource() const
    {
        // publish() sets m_pushed before the node is published, so the look at m_published holds
        // it back until a publication is on record. With a named camera m_pushed stays null.
        return locked([this] { return m_published.empty() ? nullptr : m_pushed.load(); });
    }

    void muteCamera(bool mute)
    {
        const uint8_t flag = mute ? 1 : 0;
        // The node exists only once publish() has run on the poller thread. A mute asked for
        // earlier is dropped, not remembered; the microphone behaves the same.
        if (m_cameraNode)
            KaloNodeSetProperty(m_cameraNode, "mute", &flag, 1);
    }
    void muteMicrophone(bool mute)
    {
        if (m_microphoneNode)
            mute ? KaloNodePause(m_microphoneNode) : KaloNodeUnpause(m_microphoneNode);
    }

    // ---- What happened, for the tests to wait on ----

    std::string hubAddress() const
    {
        return locked([this] { return m_hubAddress; });
    }
    std::string rejection() const
    {
        return locked([this] { return m_rejection; });
    }
    bool endCallReceived() const
    {
        return locked([this] { return m_endCall; });
    }
    std::vector<Proto::UserStatus> userStatus() const
    {
        return locked([this] { return m_userStatus; });
    }
    std::vector<std::string> unsubscribed() const
    {
        return locked([this] { return m_unsubscribed; });
    }
    std::vector<std::string> speakerEvents() const
    {
        return locked([this] { return m_speakerEvents; });
    }
    std::vector<std::pair<int, std::string>> published() const
    {
        return locked([this] { return m_published; });
    }
    int subscribeFailures() const
    {
        return locked([this] { return m_subscribeFailures; });
    }
    // The subscription of kind to userId's stream; an empty record when there is none yet.
    Received from(const std::string &userId, int kind) const
    {
        // Streams are searched in the order of their keys and the first match wins. A record may
        // be returned while its subscription is still being made, with an empty subscriptionId.
        return locked([&] {
            for (const auto &entry : m_received)
                if (entry.second.userId == userId && entry.second.kind == kind)
                    return entry.second;
            return Received();
        });
    }
    KaloHubStreamStatistics statistics(const std::string &userId, int kind) const
    {
        KaloHubStreamStatistics s {};
        // The id is looked up under the lock by from(), and the layer is asked after the lock is
        // released. Without a subscription the result is all zeros, so a test can poll this from
        // the start.
        const Received r = from(userId, kind);
        if (!r.subscriptionId.empty())
            KaloHubGetStatistics(r.subscriptionId.c_str(), &s);
        return s;
    }
    KaloAVSpeakerStatistics heard(const std::string &userId) const
    {
        KaloAVSpeakerStatistics s {};
        // Kind 2, audio: the speaker's statistics are found by the id of the audio subscription.
        const Received r = from(userId, 2);
        if (!r.subscriptionId.empty())
            KaloAVSpeakerGetStatistics(r.subscriptionId.c_str(), &s);
        return s;
    }

    QByteArray decodeContactData(const QByteArray &encoded) const
    {
        // Opens a name that another participant sealed with the same call key. The result is empty
        // if this participant has no key or the data does not decode.
        return contactData(encoded, false);
    }

private:
    // Returns work's result by value, so the copy is complete before the guard releases the mutex
    // and the caller never holds a reference into shared state.
    template <typename Work> auto locked(Work work) const -> decltype(work())
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        return work();
    }

    QByteArray encodeContactData(const QByteArray &plain) const { return contactData(plain, true); }
    QByteArray contactData(const QByteArray &input, bool encode) const
    {
        // Without a call key the result is empty, so join() sends an empty name and not the user's
        // name in clear.
        if (m_callKey.isEmpty())
            return {};
        // These CFData objects only borrow the bytes: NoCopy leaves them where they are and
        // kCFAllocatorNull keeps CFRelease from freeing them. The QByteArrays must therefore
        // outlive both objects, which they do within this call.
        CFDataRef key = CFDataCreateWithBytesNoCopy(nullptr,
            reinterpret_cast<const unsigned char *>(m_callKey.constData()), m_callKey.size(),
            kCFAllocatorNull);
        CFDataRef data = CFDataCreateWithBytesNoCopy(nullptr,
            reinterpret_cast<const unsigned char *>(input.constData()), input.size(),
            kCFAllocatorNull);
        CFDataRef result = encode ? tovraStreamCryptoManagerEncodeContactData(m_crypto, key, data)
                                  : tovraStreamCryptoManagerDecodeContactData(m_crypto, key, data);
        CFRelease(key);
        CFRelease(data);
        if (!result)
            return {};
        // Copies the bytes out, since the pointer is good only until result is released below.
        QByteArray out(
            reinterpret_cast<const char *>(CFDataGetBytePtr(result)), int(CFDataGetLength(result)));
        CFRelease(result);
        return out;
    }

    // Ties the call key to a stream under its short name, the last five characters of the stream
    // id. direction tells the participant's own streams (TOVRA_STREAM_OWN) from those of others
    // (TOVRA_STREAM_REMOTE).
    void addStreamKey(const std::string &key, int direction)
    {
        CFStringRef name = CFStringCreateWithCString(nullptr, key.c_str(), kCFStringEncodingUTF8);
        CFDataRef callKey = CFDataCreateWithBytesNoCopy(nullptr,
            reinterpret_cast<const unsigned char *>(m_callKey.constData()), m_callKey.size(),
            kCFAllocatorNull);
        tovraStreamCryptoManagerAddStream(m_crypto, name, callKey, direction);
        CFRelease(name);
        CFRelease(callKey);
    }

    // The packet crypto as the call client does it: from byte 29 on, the result back at byte 0;
    // whatever fails goes on as zeros.
    static void crypt(const char *stream, KaloAVPacket *packet, void *userData, int flag, bool out)
    {
        auto *self = static_cast<CallParticipant *>(userData);
        uint8_t *data = nullptr;
        size_t size = 0;
        KaloAVPacketDescriptor descriptor {};
        // A packet that does not pass these checks is left exactly as it was, unlike the failures
        // further down, which overwrite it with zeros.
        if (!self || flag != 0 || KaloAVPacketGetBuffer(packet, 0, &data, &size) != KALO_OK
            || KaloAVPacketGetDescriptor(packet, &descriptor) != KALO_OK)
            return;
        // Sending skips the room that the "cryptoPadding" property reserved at the front, so both
        // must use the same constant. With an overhead of 29, a packet of 129 bytes has 100 plain
        // bytes from byte 29 on, and the encoded result may fill all 129 from byte 0. Receiving
        // reads the whole packet.
        const size_t skip = out ? TOVRA_STREAM_OVERHEAD : 0;
        if (self->m_callKey.isEmpty() || size < skip) {
            std::memset(data, 0, size);
            return;
        }
        CFDataRef in = CFDataCreateWithBytesNoCopy(
            nullptr, data + skip, CFIndex(size - skip), kCFAllocatorNull);
        CFStringRef name = CFStringCreateWithCString(nullptr, stream, kCFStringEncodingUTF8);
        // descriptor.value goes into the crypto as the frame's counter, so sender and receiver
        // must see the same value for a frame.
        CFDataRef result = out
            ? tovraStreamCryptoManagerEncode(self->m_crypto, in, name, descriptor.value, 0)
            : tovraStreamCryptoManagerDecode(self->m_crypto, in, name, descriptor.value, 0);
        CFRelease(in);
        CFRelease(name);
        // The packet cannot grow, so a result longer than the buffer counts as a failure. When the
        // result is shorter, the bytes after it keep their old content.
        if (result && size_t(CFDataGetLength(result)) <= size)
            std::memcpy(data, CFDataGetBytePtr(result), size_t(CFDataGetLength(result)));
        else
            std::memset(data, 0, size);
        if (result)
            CFRelease(result);
    }
    static void encrypt(const char *stream, KaloAVPacket *packet, void *userData, int flag)
    {
        crypt(stream, packet, userData, flag, true);
    }
    static void decrypt(const char *stream, KaloAVPacket *packet, void *userData, int flag)
    {
        crypt(stream, packet, userData, flag, false);
    }

    static void onStream(const char *stream, KaloAVPacket *packet, void *userData, int kind)
    {
        auto *self = static_cast<CallParticipant *>(userData);
        std::lock_guard<std::recursive_mutex> guard(self->m_mutex);
        // Records are kept by the five-character key that subscribe() also passes as "streamID". A
        // stream with no record, for one whose subscription failed and was erased, is ignored.
        const auto it = self->m_received.find(stream);
        if (it == self->m_received.end())
            return;
        Received &r = it->second;
        if (kind == KALO_AV_KIND_EVENT) {
            uint8_t *data = nullptr;
            size_t size = 0;
            int32_t event = 0;
            // An event is one 32-bit number; a buffer of another size is skipped. Events are
            // appended in order of arrival, so tests can check that one came after another.
            if (KaloAVPacketGetBuffer(packet, 0, &data, &size) == KALO_OK && size == 4) {
                std::memcpy(&event, data, 4);
                r.events.push_back(event);
            }
        } else if (kind == KALO_AV_KIND_FORMAT) {
            KaloVideoFormatInfo info {};
            if (KaloAVFormatGetVideoFormatInfo(packet, &info) == KALO_OK) {
                r.width = info.width;
                r.height = info.height;
            }
        } else if (kind == KALO_AV_KIND_DATA) {
            // Counts pictures and audio blocks alike; only video goes on to the pixel and the
            // arrival time.
            ++r.frames;
            KaloAVPacketDescriptor d {};
            if (r.kind == 1 && KaloAVPacketGetDescriptor(packet, &d) == KALO_OK && d.planes[0]) {
                uint32_t pixel;
                // The middle pixel at four bytes each: for 360 by 360 with a stride of 1440 the
                // offset is 180 * 1440 + 4 * 180 = 259920. memcpy is used because the address need
                // not be aligned for a uint32_t.
                std::memcpy(&pixel,
                    d.planes[0] + size_t(d.height / 2) * size_t(d.strides[0]) + 4 * (d.width / 2),
                    4);
                r.centre = pixel;
                // Bounds the map in long runs: once it holds 100000 entries no time is recorded
                // any more. Below that, a counter seen again replaces the earlier time.
                if (r.arrivals.size() < 100000)
                    r.arrivals[d.value] = std::chrono::steady_clock::now();
            }
        }
    }

    static void onMonitor(const char *stream, KaloAVPacket *packet, void *userData, int kind)
    {
        auto *self = static_cast<CallParticipant *>(userData);
        uint8_t *data = nullptr;
        size_t size = 0;
        int32_t event = 0;
        // The monitor reports more than speaker changes; whatever is not a four-byte
        // ACTIVE_SPEAKER event is dropped before the lock is taken.
        if (kind != KALO_AV_KIND_EVENT || KaloAVPacketGetBuffer(packet, 0, &data, &size) != KALO_OK
            || size != 4)
            return;
        std::memcpy(&event, data, 4);
        if (event != KALO_AV_EVENT_ACTIVE_SPEAKER)
            return;
        std::lock_guard<std::recursive_mutex> guard(self->m_mutex);
        // The speaker's user id, or ":preview" for oneself.
        const auto it = self->m_received.find(stream);
        self->m_speakerEvents.push_back(
            it == self->m_received.end() ? std::string(stream) : it->second.userId);
    }

    void poll()
    {
        while (!m_stop) {
            // The wait is bounded so that the loop looks at m_stop even when the relay is silent;
            // otherwise leave() could block in join().
            KaloNetEvent *event = KaloNetQueueGetEvent(m_queue, 50);
            if (!event)
                continue;
            if (event->kind == KALO_NET_EVENT_DATA && event->channel == 0 && event->packet) {
                // Copied with its length, as a serialized message may contain zero bytes, and
                // before the event that holds the packet is released.
                const std::string payload(
                    static_cast<const char *>(KaloPacketGetBuffer(event->packet)),
                    KaloPacketGetSize(event->packet));
                handle(KaloPacketGetId(event->packet), payload);
            }
            KaloNetQueueReleaseEvent(event);
        }
    }

    // Runs on the poller thread, so messages are dealt with one at a time in their order, and
    // publishing or subscribing holds up the ones behind it. Payloads that do not parse are
    // dropped, and other message types are ignored.
    void handle(int type, const std::string &payload)
    {
        if (type == Proto::CONNECTION_RESPONSE) {
            Proto::ConnectionResponse response;
            if (!response.ParseFromString(payload))
                return;
            std::lock_guard<std::recursive_mutex> guard(m_mutex);
            if (response.answer() == Proto::ConnectionResponse::REJECTED) {
                m_rejection = response.error();
            } else if (response.answer() == Proto::ConnectionResponse::ACCEPTED) {
                // The relay's host in place of "localhost", as the call client does.
                std::string hub = response.hub_addr();
                const auto at = hub.find("localhost");
                if (at != std::string::npos)
                    hub.replace(at, 9, m_relayHost);
                m_hubAddress = hub;
            }
        } else if (type == Proto::SESSION_JOINED) {
            publish();
        } else if (type == Proto::AV_SUBSCRIBE_COMMAND) {
            Proto::SubscribeCommand command;
            // The key is cut from the last five characters. For a shorter id size() - 5 would wrap
            // round and substr() would throw on the poller thread.
            if (command.ParseFromString(payload) && command.stream_id().size() >= 5)
                subscribe(command);
        } else if (type == Proto::AV_UNSUBSCRIBE_COMMAND) {
            Proto::UnsubscribeCommand command;
            if (!command.ParseFromString(payload) || command.stream_id().size() < 5)
                return;
            // Only noted for the tests: the subscription itself stays until leave(), and its
            // record can still be read through from().
            const std::string key = command.stream_id().substr(command.stream_id().size() - 5);
            std::lock_guard<std::recursive_mutex> guard(m_mutex);
            m_unsubscribed.push_back(key);
        } else if (type == Proto::USER_STATUS) {
            Proto::UserList list;
            if (!list.ParseFromString(payload))
                return;
            std::lock_guard<std::recursive_mutex> guard(m_mutex);
            // Appended, never replaced: this is the history of joins and leaves, not a list of who
            // is present.
            for (const auto &status : list.sessions())
                m_userStatus.push_back(status);
        } else if (type == Proto::END_CALL) {
            std::lock_guard<std::recursive_mutex> guard(m_mutex);
            m_endCall = true;
        }
    }

    void publish()
    {
        const std::string hub = hubAddress();
        m_scene = KaloSceneCreate();
        // The property lists below hold the addresses of these locals, even for callbacks and user
        // data, while text is passed directly. They are valid only until publish() returns.
        int32_t padding = TOVRA_STREAM_OVERHEAD, fps = 10, one = 1;
        int32_t videoBitrate = 500, audioBitrate = 64;
        KaloAVStreamCallback encryptCallback = &CallParticipant::encrypt;
        KaloAVStreamCallback monitorCallback = &CallParticipant::onMonitor;
        void *self = this;
        if (!m_camera.empty()) {
            if (m_camera == kPushedPictures) {
                m_cameraNode = KaloAVSourceCreate();
                m_pushed = m_cameraNode;
            } else {
                m_cameraNode = KaloAVCameraCreate(m_camera.c_str(), "YUV420P", 360, 360, 10);
            }
            if (m_cameraNode) {
                KaloSceneAddNode(m_scene, m_cameraNode);
                // Gives up the creator's reference. The scene keeps the node alive, and
                // m_cameraNode is a borrowed pointer from here on.
                KaloNodeRelease(m_cameraNode);
                // Names and values alternate, and a null pair ends the list. ":preview" is the
                // name under which onMonitor() hears of this participant; with eight characters it
                // can never match a five-character stream key.
                const void *properties[] = { "codec", "vp8", "encoderBitrate", &videoBitrate, "FPS",
                    &fps, "temporalScalability", &one, "encryptCallback", &encryptCallback,
                    "encryptUserData", &self, "cryptoPadding", &padding, "monitorCallback",
                    &monitorCallback, "monitorUserData", &self, "monitorStreamID", ":preview",
                    nullptr, nullptr };
                publishOne(1, m_cameraNode, hub, properties);
            }
        }
        if (!m_microphone.empty()) {
            // The "1" is joined directly to the name: microphone "440" gives "PortAudio:4401".
            const std::string device = "PortAudio:" + m_microphone + "1";
            m_microphoneNode = KaloAVAudioInCreate(device.c_str(), 48000, 1, 512);
            if (m_microphoneNode) {
                KaloSceneAddNode(m_scene, m_microphoneNode);
                KaloNodeRelease(m_microphoneNode);
                const void *properties[] = { "codec", "AAC_LD", "encoderBitrate", &audioBitrate,
                    "encryptCallback", &encryptCallback, "encryptUserData", &self, "cryptoPadding",
                    &padding, "monitorCallback", &monitorCallback, "monitorUserData", &self,
                    "monitorStreamID", ":preview", nullptr, nullptr };
                publishOne(2, m_microphoneNode, hub, properties);
            }
        }
    }

    void publishOne(int kind, KaloNode *source, const std::string &hub, const void **properties)
    {
        KaloHubPublishResult result {};
        const int rc = kind == 1 ? KaloHubVideoPublish(source, hub.c_str(), properties, &result)
                                 : KaloHubAudioPublish(source, hub.c_str(), properties, &result);
        if (rc != KALO_OK)
            return;
        std::string id = result.streamId;
        const auto at = id.find("localhost");
        if (at != std::string::npos)
            id.replace(at, 9, m_relayHost);
        // The id is known only after publishing, so the key cannot be added sooner; it is in place
        // before the relay hears of the stream through AV_STREAM_PUBLISHED.
        addStreamKey(id.substr(id.size() - 5), TOVRA_STREAM_OWN);
        {
            std::lock_guard<std::recursive_mutex> guard(m_mutex);
            // Keeps the id just as the layer returned it, with "localhost", because leave() has to
            // unpublish by that id and not by the one sent to the relay.
            m_published.push_back({ kind, std::string(result.streamId) });
        }
        Proto::StreamPublished message;
        message.set_stream_id(id);
        message.set_type(kind == 1 ? Proto::VIDEO : Proto::AUDIO);
        send(Proto::AV_STREAM_PUBLISHED, message.SerializeAsString());
    }

    void subscribe(const Proto::SubscribeCommand &command)
    {
        const std::string &id = command.stream_id();
        const std::string key = id.substr(id.size() - 5);
        const int kind = command.type() == Proto::VIDEO ? 1 : 2;
        const std::string address = hubAddress() + "/" + key;
        {
            // The record is made before subscribing, as onStream() drops whatever has no record
            // and the first event may come before the subscribe call returns.
            std::lock_guard<std::recursive_mutex> guard(m_mutex);
            Received &r = m_received[key];
            r.key = key;
            r.kind = kind;
            r.userId = command.user_id();
        }
        // Also before subscribing, so that decrypt() has the stream's key for the very first
        // packet.
        addStreamKey(key, TOVRA_STREAM_REMOTE);
        int32_t padding = TOVRA_STREAM_OVERHEAD, colorSpace = 8;
        KaloAVStreamCallback callback = &CallParticipant::onStream;
        KaloAVStreamCallback decryptCallback = &CallParticipant::decrypt;
        KaloAVStreamCallback monitorCallback = &CallParticipant::onMonitor;
        void *self = this;
        KaloHubSubscribeResult result {};
        int rc;
        if (kind == 1) {
            const void *properties[] = { "streamID", key.c_str(), "callback", &callback, "userdata",
                &self, "destColorSpace", &colorSpace, "decryptCallback", &decryptCallback,
                "decryptUserData", &self, "cryptoPadding", &padding, "monitorCallback",
                &monitorCallback, "monitorUserData", &self, "monitorStreamID", key.c_str(), nullptr,
                nullptr };
            rc = KaloHubVideoSubscribe(address.c_str(), properties, &result);
        } else {
            const void *properties[] = { "streamID", key.c_str(), "callback", &callback, "userdata",
                &self, "audioOutputDev", "default", "decryptCallback", &decryptCallback,
                "decryptUserData", &self, "cryptoPadding", &padding, "monitorCallback",
                &monitorCallback, "monitorUserData", &self, "monitorStreamID", key.c_str(), nullptr,
                nullptr };
            rc = KaloHubAudioSubscribe(address.c_str(), properties, &result);
        }
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        // A refused subscription takes its record away again, so from() returns an empty one and
        // leave() has nothing to unsubscribe; the counter is what remains.
        if (rc != KALO_OK) {
            ++m_subscribeFailures;
            m_received.erase(key);
            return;
        }
        m_received[key].subscriptionId = result.subscriptionId;
    }

    std::string m_userId, m_eventId;
    // Set only by the constructor, so the crypto callbacks read it without a lock. Empty means a
    // participant without a key, whose packets are turned to zeros both ways.
    QByteArray m_callKey;
    std::string m_camera, m_microphone, m_relayHost;
    TovraStreamCryptoManager *m_crypto = nullptr;
    KaloPort *m_port = nullptr;
    KaloNetQueue *m_queue = nullptr;
    KaloConnection *m_connection = nullptr;
    std::thread m_poller;
    std::atomic<bool> m_stop { false };
    KaloScene *m_scene = nullptr;
    KaloNode *m_cameraNode = nullptr;
    KaloNode *m_microphoneNode = nullptr;
    std::atomic<KaloNode *> m_pushed { nullptr };

    // Guards every member declared below it. It is mutable because the const getters lock it too.
    mutable std::recursive_mutex m_mutex;
    std::string m_hubAddress, m_rejection;
    bool m_endCall = false;
    std::vector<Proto::UserStatus> m_userStatus;
    std::vector<std::string> m_unsubscribed, m_speakerEvents;
    std::vector<std::pair<int, std::string>> m_published;
    std::map<std::string, Received> m_received; // by stream key
    int m_subscribeFailures = 0;
};
