// Call media and participant names under the call key. Each stream gets its own AES-256-GCM key
// derived from the call key and the stream key, so a frame routed to another stream fails; the
// packet's descriptor value (the sender's frame counter) is bound as associated data, so a frame
// cannot be replayed under another counter, and a replay window per remote stream refuses a
// counter opened before. The sealed form is the crypto library's cipher result:
// cipher id (1) | IV (12) | tag (16) | ciphertext, 29 bytes over the plaintext.

#include "platform/common/ReplayWindow.h"
#include "platform/tovracore/TovraCoreInternal.h"

#include <QtEndian>

#include <map>
#include <mutex>
#include <new>

using namespace tvc;

namespace {

// AES-256: each derived key is as long as the call key, but only by the cipher's choice.
constexpr int kDerivedKeyLength = 32;
constexpr int kStreamKeyVersion = 1;
// HKDF info: the label, then the stream key.
const QByteArray kStreamLabel = QByteArrayLiteral("tovra-stream");
const QByteArray kContactLabel = QByteArrayLiteral("tovra-contact");

// Over ten seconds of the busiest stream (audio, 50 frames a second): longer than a reconnection
// takes.
using StreamWindow = ReplayWindow<TOVRA_STREAM_REPLAY_WINDOW>;

// An empty key means a keyless stream: it stays registered, and every operation on it fails.
struct StreamEntry
{
    int direction = 0;
    QByteArray key; // serialised cipher key, or empty
    StreamWindow window; // remote streams
};

void wipe(QByteArray &bytes)
{
    bytes.fill('\0');
    bytes.clear();
}

QByteArray derivedKey(const QByteArray &callKey, const QByteArray &info)
{
    if (callKey.size() != TOVRA_CALL_KEY_LENGTH)
        return QByteArray();
    QByteArray raw = hkdf256(callKey, info, kDerivedKeyLength);
    QByteArray key = raw.size() == kDerivedKeyLength ? rawKeyToCipherKey(raw) : QByteArray();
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
    int64_t replayed = 0;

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

    // Before decryption: false (and counted) when the stream's window refuses value.
    bool freshValue(const QByteArray &streamKey, uint32_t value)
    {
        std::lock_guard<std::mutex> guard(lock);
        const auto it = streams.find(streamKey);
        if (it == streams.end() || it->second.window.fresh(value))
            return true;
        ++replayed;
        return false;
    }

    // After a successful decryption under key: false when another thread opened value meanwhile
    // or the stream changed its key.
    bool acceptValue(const QByteArray &streamKey, const QByteArray &key, uint32_t value)
    {
        std::lock_guard<std::mutex> guard(lock);
        const auto it = streams.find(streamKey);
        if (it == streams.end() || it->second.key != key)
            return false;
        if (it->second.window.accept(value))
            return true;
        ++replayed;
        return false;
    }
};

namespace {

CFDataRef streamOperation(TovraStreamCryptoManager *manager, CFDataRef data, CFStringRef streamKey,
    uint32_t value, int reserved, int direction)
{
    if (!manager || !data || !streamKey || reserved != 0)
        return nullptr;
    const QByteArray name = textOf(streamKey).toUtf8();
    QByteArray key = manager->keyFor(name, direction);
    if (key.isEmpty())
        return nullptr;
    if (direction == TOVRA_STREAM_OWN) {
        const QByteArray out = cipherWithKey(bytesOf(data), key, counterData(value));
        wipe(key);
        return out.isEmpty() ? nullptr : newData(out);
    }
    // The window is marked only by a frame that opened: a forged one cannot use up a counter.
    if (!manager->freshValue(name, value)) {
        wipe(key);
        return nullptr;
    }
    QByteArray out = decipherWithKey(bytesOf(data), key, counterData(value));
    const bool accepted = !out.isEmpty() && manager->acceptValue(name, key, value);
    wipe(key);
    if (!accepted) {
        wipe(out);
        return nullptr;
    }
    CFDataRef result = newData(out);
    wipe(out);
    return result;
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
    QByteArray key = randomBytes(TOVRA_CALL_KEY_LENGTH);
    CFDataRef out = key.size() == TOVRA_CALL_KEY_LENGTH ? newData(key) : nullptr;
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
    // The same stream subscribed again (after a reconnection): what it opened stays refused.
    if (slot.direction == entry.direction && !entry.key.isEmpty() && slot.key == entry.key)
        entry.window = slot.window;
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

int64_t tovraStreamCryptoManagerReplayedFrames(TovraStreamCryptoManager *manager)
{
    if (!manager)
        return 0;
    std::lock_guard<std::mutex> guard(manager->lock);
    return manager->replayed;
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
