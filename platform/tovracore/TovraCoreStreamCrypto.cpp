// Call media and participant names under the call key. Each stream gets its own AES-256-GCM key
// derived from the call key and the stream key, so a frame routed to another stream fails; the
// packet's descriptor value (the sender's frame counter) is bound as associated data, so a frame
// cannot be replayed under another counter. The sealed form is the crypto library's cipher result:
// cipher id (1) | IV (12) | tag (16) | ciphertext, 29 bytes over the plaintext.

#include "platform/tovracore/TovraCoreInternal.h"

#include <QtEndian>

#include <map>
#include <mutex>
#include <new>

using namespace tvc;

namespace {

constexpr int kCallKeyLength = 32;
constexpr int kStreamKeyVersion = 1;
// HKDF info: the label, then the stream key.
const QByteArray kStreamLabel = QByteArrayLiteral("tovra-stream");
const QByteArray kContactLabel = QByteArrayLiteral("tovra-contact");

// An empty key means a keyless stream: it stays registered, and every operation on it fails.
struct StreamEntry
{
    int direction = 0;
    QByteArray key; // serialised cipher key, or empty
};

void wipe(QByteArray &bytes)
{
    bytes.fill('\0');
    bytes.clear();
}

QByteArray derivedKey(const QByteArray &callKey, const QByteArray &info)
{
    if (callKey.size() != kCallKeyLength)
        return QByteArray();
    QByteArray raw = hkdf256(callKey, info, kCallKeyLength);
    QByteArray key = raw.size() == kCallKeyLength ? rawKeyToCipherKey(raw) : QByteArray();
    wipe(raw);
    return key;
}

QByteArray counterData(uint32_t value)
{
    QByteArray out(4, '\0');
    qToBigEndian(value, out.data());
    return out;
}

} // namespace

struct TovraStreamCryptoManager
{
    std::mutex lock;
    std::map<QByteArray, StreamEntry> streams;

    ~TovraStreamCryptoManager()
    {
        for (auto &stream : streams)
            wipe(stream.second.key);
    }

    // The stream's key when it is registered for the given direction; empty otherwise.
    QByteArray keyFor(const QByteArray &streamKey, int direction)
    {
        std::lock_guard<std::mutex> guard(lock);
        const auto it = streams.find(streamKey);
        if (it == streams.end() || it->second.direction != direction)
            return QByteArray();
        return it->second.key;
    }
};

namespace {

CFDataRef streamOperation(TovraStreamCryptoManager *manager, CFDataRef data, CFStringRef streamKey,
    uint32_t value, int reserved, int direction)
{
    if (!manager || !data || !streamKey || reserved != 0)
        return nullptr;
    QByteArray key = manager->keyFor(textOf(streamKey).toUtf8(), direction);
    if (key.isEmpty())
        return nullptr;
    QByteArray out = direction == TOVRA_STREAM_OWN
        ? cipherWithKey(bytesOf(data), key, counterData(value))
        : decipherWithKey(bytesOf(data), key, counterData(value));
    wipe(key);
    return out.isEmpty() ? nullptr : newData(out);
}

CFDataRef contactOperation(CFDataRef callKey, CFDataRef data, bool encode)
{
    if (!callKey || !data)
        return nullptr;
    QByteArray call = bytesOf(callKey);
    QByteArray key = derivedKey(call, kContactLabel);
    wipe(call);
    if (key.isEmpty())
        return nullptr;
    const QByteArray out = encode ? cipherWithKey(bytesOf(data), key, kContactLabel)
                                  : decipherWithKey(bytesOf(data), key, kContactLabel);
    wipe(key);
    return out.isEmpty() ? nullptr : newData(out);
}

} // namespace

CFDataRef tovraStreamCryptoGenKey(int version)
{
    if (version != kStreamKeyVersion)
        return nullptr;
    QByteArray key = randomBytes(kCallKeyLength);
    CFDataRef out = key.size() == kCallKeyLength ? newData(key) : nullptr;
    wipe(key);
    return out;
}

TovraStreamCryptoManager *tovraStreamCryptoManagerInit(void)
{
    return counted(new (std::nothrow) TovraStreamCryptoManager);
}

void tovraStreamCryptoManagerFree(TovraStreamCryptoManager **manager)
{
    if (!manager)
        return;
    freeCounted(*manager);
    *manager = nullptr;
}

void tovraStreamCryptoManagerAddStream(
    TovraStreamCryptoManager *manager, CFStringRef streamKey, CFDataRef callKey, int direction)
{
    if (!manager || !streamKey
        || (direction != TOVRA_STREAM_OWN && direction != TOVRA_STREAM_REMOTE))
        return;
    const QByteArray name = textOf(streamKey).toUtf8();
    if (name.isEmpty())
        return;
    QByteArray call = callKey ? bytesOf(callKey) : QByteArray();
    StreamEntry entry;
    entry.direction = direction;
    entry.key = derivedKey(call, kStreamLabel + name);
    wipe(call);

    std::lock_guard<std::mutex> guard(manager->lock);
    StreamEntry &slot = manager->streams[name];
    wipe(slot.key);
    slot = entry;
}

CFDataRef tovraStreamCryptoManagerEncode(TovraStreamCryptoManager *manager, CFDataRef data,
    CFStringRef streamKey, uint32_t value, int reserved)
{
    return streamOperation(manager, data, streamKey, value, reserved, TOVRA_STREAM_OWN);
}

CFDataRef tovraStreamCryptoManagerDecode(TovraStreamCryptoManager *manager, CFDataRef data,
    CFStringRef streamKey, uint32_t value, int reserved)
{
    return streamOperation(manager, data, streamKey, value, reserved, TOVRA_STREAM_REMOTE);
}

CFDataRef tovraStreamCryptoManagerEncodeContactData(
    TovraStreamCryptoManager *manager, CFDataRef callKey, CFDataRef data)
{
    (void)manager;
    return contactOperation(callKey, data, true);
}

CFDataRef tovraStreamCryptoManagerDecodeContactData(
    TovraStreamCryptoManager *manager, CFDataRef callKey, CFDataRef data)
{
    (void)manager;
    return contactOperation(callKey, data, false);
}
