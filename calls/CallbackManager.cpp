/*
 * Applies the stream crypto to media packets in place, encodes and decodes contact data with the
 * call key, and passes stream events on. Media goes from a packet's buffer through a non-copying
 * view into the crypto manager, and the result is copied back over the same buffer. Frames that
 * cannot be processed are zeroed rather than passed on as they were. The crypto manager lives from
 * constructor to destructor and is shared by all these operations.
 */
#include "calls/CallbackManager.h"

#include "calls/CallHost.h"

#include <QDebug>

#include <cstring>
#include <memory>

namespace {

struct CFReleaser
{
    // unique_ptr calls its deleter only for a non-null pointer, which matters because CFRelease
    // must not be given null.
    void operator()(CFTypeRef value) const { CFRelease(value); }
};
using CFHolder = std::unique_ptr<const void, CFReleaser>;

// A data value that views bytes without copying them.
CFDataRef viewBytes(const void *bytes, qsizetype length)
{
    // kCFAllocatorNull keeps Core Foundation from freeing the bytes, so the caller's buffer must
    // outlive the view. The returned reference belongs to the caller, hence the CFHolder around
    // each use.
    return CFDataCreateWithBytesNoCopy(
        nullptr, static_cast<const unsigned char *>(bytes), CFIndex(length), kCFAllocatorNull);
}

// The packet's data and the value of its descriptor that the stream crypto takes.
struct PacketView
{
    uint8_t *data = nullptr;
    size_t size = 0;
    uint32_t value = 0;
};

PacketView viewPacket(KaloAVPacket *packet)
{
    PacketView view;
    // A failed lookup is normalised to null data with size 0, so zero() has nothing to write and
    // the encoder sees no payload.
    if (KaloAVPacketGetBuffer(packet, 0, &view.data, &view.size) != 0 || !view.data) {
        view.data = nullptr;
        view.size = 0;
    }
    // If the descriptor cannot be read, the value stays 0.
    KaloAVPacketDescriptor descriptor {};
    if (KaloAVPacketGetDescriptor(packet, &descriptor) == 0)
        view.value = descriptor.value;
    return view;
}

// Puts a coded result back into the packet. A result longer than the packet would overrun the
// layer's buffer: it counts as a failure, and like every failure leaves the packet zeroed, so that
// nothing unprocessed goes on.
bool copyResult(CFDataRef result, const PacketView &packet)
{
    const CFIndex length = CFDataGetLength(result);
    if (!result || length < 0 || size_t(length) > packet.size)
        return false;
    if (length > 0)
        std::memcpy(packet.data, CFDataGetBytePtr(result), size_t(length));
    return true;
}

void zero(const PacketView &packet)
{
    if (packet.data && packet.size > 0)
        std::memset(packet.data, 0, packet.size);
}

} // namespace

CallbackManager::CallbackManager(const QByteArray &callKey)
    : _cryptoManager(tovraStreamCryptoManagerInit())
    , _callKey(callKey)
{ }

CallbackManager::~CallbackManager()
{
    // Frames a relay sent again, or held back past the replay window: worth a line in the log.
    // The hub's window refuses most of them before decryption, the stream crypto's the rest.
    if (const int64_t replayed
        = tovraStreamCryptoManagerReplayedFrames(_cryptoManager) + _hubRefusedFrames.load())
        qWarning() << "CallbackManager: replayed media frames refused:" << replayed;
    tovraStreamCryptoManagerFree(&_cryptoManager);
}

void CallbackManager::countHubRefusedFrames(int64_t frames)
{
    // Zero and negative counts are ignored, so the total never goes down.
    if (frames > 0)
        _hubRefusedFrames += frames;
}

bool CallbackManager::eventPayload(KaloAVPacket *packet, int32_t *value)
{
    uint8_t *data = nullptr;
    size_t size = 0;
    // Only a payload of exactly 4 bytes is accepted, matching the int32_t it is copied into. The
    // memcpy avoids any alignment demand on the buffer. On false, value is left untouched.
    if (!packet || KaloAVPacketGetBuffer(packet, 0, &data, &size) != 0 || !data || size != 4)
        return false;
    std::memcpy(value, data, 4);
    return true;
}

QString CallbackManager::streamKeyText(const char *streamKey)
{
    return streamKey ? QString::fromUtf8(streamKey) : QString();
}

void CallbackManager::addStreamKey(const char *streamKey, int direction)
{
    qDebug() << "Adding key for stream" << streamKeyText(streamKey);
    const CFHolder key(viewBytes(_callKey.constData(), _callKey.size()));
    const CFHolder stream(CFStringCreateWithCString(nullptr, streamKey, kCFStringEncodingUTF8));
    tovraStreamCryptoManagerAddStream(_cryptoManager, static_cast<CFStringRef>(stream.get()),
        static_cast<CFDataRef>(key.get()), direction);
}

void CallbackManager::encryptVideoFrame(const char *streamKey, KaloAVPacket *packet)
{
    const PacketView view = viewPacket(packet);
    if (_callKey.isEmpty()) {
        qDebug() << "No key - zeroizing video frame!!!!!!!!!!!!!!!!!!!!!!!!!";
        zero(view);
        return;
    }
    // The first bytes are the room the publisher leaves for the encoding's overhead.
    constexpr size_t kPadding = TOVRA_STREAM_OVERHEAD;
    bool done = false;
    // The size is unsigned, so without this test a packet shorter than the padding would wrap to a
    // huge length. A packet of exactly the padding's size has no payload and is zeroed below. For
    // 1000 bytes, the input is the last 1000 - kPadding bytes and the result is written from byte
    // 0, with room for 1000.
    if (view.size > kPadding) {
        const CFHolder plain(viewBytes(view.data + kPadding, qsizetype(view.size - kPadding)));
        const CFHolder stream(CFStringCreateWithCString(nullptr, streamKey, kCFStringEncodingUTF8));
        const CFHolder result(
            tovraStreamCryptoManagerEncode(_cryptoManager, static_cast<CFDataRef>(plain.get()),
                static_cast<CFStringRef>(stream.get()), view.value, 0));
        done = copyResult(static_cast<CFDataRef>(result.get()), view);
    }
    if (!done) {
        qDebug() << "Couldn't encode. Possibly a bad key.";
        zero(view);
    }
}

void CallbackManager::decryptFrame(const char *streamKey, KaloAVPacket *packet)
{
    const PacketView view = viewPacket(packet);
    // The whole packet is coded data here, with no padding to skip, and the decoded bytes are
    // written back from the first byte. A result longer than the packet is refused and the packet
    // wiped.
    const CFHolder coded(viewBytes(view.data, qsizetype(view.size)));
    const CFHolder stream(CFStringCreateWithCString(nullptr, streamKey, kCFStringEncodingUTF8));
    const CFHolder result(
        tovraStreamCryptoManagerDecode(_cryptoManager, static_cast<CFDataRef>(coded.get()),
            static_cast<CFStringRef>(stream.get()), view.value, 0));
    if (!copyResult(static_cast<CFDataRef>(result.get()), view))
        zero(view);
}

QByteArray CallbackManager::encodeContactData(const QByteArray &plain)
{
    // An empty result is the failure signal: SendAddToCallNotification leaves such a name out of
    // its message.
    if (_callKey.isEmpty()) {
        qDebug() << "No key!!";
        return {};
    }
    const CFHolder key(viewBytes(_callKey.constData(), _callKey.size()));
    const CFHolder input(viewBytes(plain.constData(), plain.size()));
    const CFHolder result(tovraStreamCryptoManagerEncodeContactData(
        _cryptoManager, static_cast<CFDataRef>(key.get()), static_cast<CFDataRef>(input.get())));
    if (!result) {
        qDebug() << "Couldn't encode. Possibly a bad key.";
        return {};
    }
    const auto data = static_cast<CFDataRef>(result.get());
    // QByteArray copies the bytes, so the result may be released when its holder goes out of
    // scope.
    return QByteArray(
        reinterpret_cast<const char *>(CFDataGetBytePtr(data)), int(CFDataGetLength(data)));
}

QByteArray CallbackManager::decodeContactData(const QByteArray &encoded)
{
    if (_callKey.isEmpty()) {
        qDebug() << "No key!!";
        return {};
    }
    const CFHolder key(viewBytes(_callKey.constData(), _callKey.size()));
    const CFHolder input(viewBytes(encoded.constData(), encoded.size()));
    const CFHolder result(tovraStreamCryptoManagerDecodeContactData(
        _cryptoManager, static_cast<CFDataRef>(key.get()), static_cast<CFDataRef>(input.get())));
    // ProcessUserStatus takes the empty result as no name given and falls back to the known one.
    if (!result)
        return {};
    const auto data = static_cast<CFDataRef>(result.get());
    return QByteArray(
        reinterpret_cast<const char *>(CFDataGetBytePtr(data)), int(CFDataGetLength(data)));
}

void CallbackManager::onStreamEvent(
    const char *streamKey, KaloAVPacket *packet, void * /*userData*/, int type)
{
    int32_t value = 0;
    // The kind is tested first, so the payload is read only for events, and value is compared only
    // after eventPayload has filled it.
    if (type != KALO_AV_KIND_EVENT || !eventPayload(packet, &value)
        || value != KALO_AV_EVENT_ACTIVE_SPEAKER)
        return;
    const QString key = streamKeyText(streamKey);
    // The preview stream is mapped to an empty speaker; other streams are resolved to their user
    // id.
    setActiveSpeaker(key == kPreviewStreamId ? QString() : userIdForStream(key));
}

void CallbackManager::onAudioStreamEvent(
    const char *streamKey, KaloAVPacket *packet, void * /*userData*/, int type)
{
    // Audio events and format changes are only logged here; no state changes and the packet is not
    // modified.
    const QString key = streamKeyText(streamKey);
    if (type == KALO_AV_KIND_EVENT) {
        int32_t value = 0;
        if (eventPayload(packet, &value))
            qDebug().noquote() << "Audio event received, stream: " << key << ", id: " << value;
        else
            qDebug() << "Error! Illegal audio event received";
    } else if (type == KALO_AV_KIND_FORMAT) {
        KaloAudioFormatInfo info {};
        if (packet && KaloAVFormatGetAudioFormatInfo(packet, &info) == 0)
            qDebug().noquote() << "Audio format change received, stream: " << key
                               << ", sample rate: " << info.sampleRate
                               << ", channels: " << info.channels;
        else
            qDebug() << "Error! Cannot parse audio format";
    }
}

void CallbackManager::ConnectionEnded(const QString &error)
{
    qDebug() << "CallbackManager::ConnectionEnded";
    // Passes true for a lost connection, as opposed to a call the relay ended. Without a host the
    // end is only logged.
    if (CallHost *host = callHost())
        host->callConnectionEnded(true, error);
}
