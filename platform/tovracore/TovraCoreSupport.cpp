/*
 * Converts between CoreFoundation values and Qt types, gives the C crypto library's buffers, keys
 * and cipher results owning wrappers, and builds the sealed JSON exchange with the server on top.
 * A request goes from JSON through cipherWithKey to base64 text; a reply arrives as raw bytes and
 * goes through decipherWithKey to a JSON object. Failure travels as emptiness: toBuffer makes a
 * null buffer of empty bytes and toBytes makes empty bytes of a null buffer, so callers test for
 * an empty result. The record count, the crypto engine and the user-hash cache are shared by the
 * whole process.
 */
#include "crypto/TovraCryptoUtils.h"
#include "crypto/tovra_kdf.h"
#include "platform/tovracore/TovraCoreInternal.h"
#include "platform/tovracore/TovraCoreTesting.h"

#include <QJsonDocument>

#include <atomic>

namespace {
// Atomic, so that threads making and freeing records at the same time lose no count.
std::atomic<long> liveRecords { 0 };
} // namespace

long tovraCoreLiveRecordCount()
{
    return liveRecords.load();
}

namespace tvc {

void recordMade()
{
    ++liveRecords;
}

void recordFreed()
{
    --liveRecords;
}

// ---- CF conversions ----

QByteArray bytesOf(CFDataRef data)
{
    // The type check comes before the length is read, because a CF value of another type must not
    // be handed to the CFData functions. The result is a deep copy: it outlives the CFData, and a
    // caller may wipe it without touching the original.
    if (!data || CFGetTypeID(data) != CFDataGetTypeID() || CFDataGetLength(data) <= 0)
        return QByteArray();
    return QByteArray(
        reinterpret_cast<const char *>(CFDataGetBytePtr(data)), int(CFDataGetLength(data)));
}

QString textOf(CFStringRef text)
{
    // Null, a value of another CF type and a string with no UTF-8 pointer to give all end as an
    // empty string, so callers need one test.
    if (!text || CFGetTypeID(text) != CFStringGetTypeID())
        return QString();
    const char *utf8 = CFStringGetCStringPtr(text, kCFStringEncodingUTF8);
    return utf8 ? QString::fromUtf8(utf8) : QString();
}

// The fallback also covers a number that CFNumberGetValue reports it could not convert exactly to
// a 64-bit integer.
qint64 numberOf(CFNumberRef number, qint64 fallback)
{
    long long value = 0;
    if (!number || CFGetTypeID(number) != CFNumberGetTypeID()
        || !CFNumberGetValue(number, kCFNumberLongLongType, &value))
        return fallback;
    return qint64(value);
}

// Empty input gives null, not an empty CFData, so a failed encryption passed straight in shows up
// as a null field. The caller owns the result and must release it.
CFDataRef newData(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return nullptr;
    return CFDataCreate(kCFAllocatorDefault,
        reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size());
}

CFStringRef newString(const QString &text)
{
    if (text.isEmpty())
        return nullptr;
    return CFStringCreateWithCString(
        kCFAllocatorDefault, text.toUtf8().constData(), kCFStringEncodingUTF8);
}

CFNumberRef newNumber32(qint32 value)
{
    const int32_t v = value;
    return CFNumberCreate(kCFAllocatorDefault, kCFNumberLongType, &v);
}

CFNumberRef newNumber64(qint64 value)
{
    const long long v = value;
    return CFNumberCreate(kCFAllocatorDefault, kCFNumberLongLongType, &v);
}

// CFRetain does not accept null, and optional fields are often null, hence the test here and in
// release().
CFTypeRef retained(CFTypeRef value)
{
    return value ? CFRetain(value) : nullptr;
}

void release(CFTypeRef value)
{
    if (value)
        CFRelease(value);
}

// ---- Crypto helpers ----

Buffer toBuffer(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return Buffer();
    return Buffer(tovra_byte_buffer_create(bytes.constData(), uint32_t(bytes.size())));
}

QByteArray toBytes(const tovra_byte_buffer *buffer)
{
    return buffer ? QByteArray(reinterpret_cast<const char *>(buffer->bytes), int(buffer->length))
                  : QByteArray();
}

// The function-local static is set up once, on the first call, even when several threads arrive
// together; afterwards it is read without a lock.
const tovra_crypto_engine &engine()
{
    static const tovra_crypto_engine e = [] {
        tovra_crypto_engine made;
        tovra_crypto_engine_default(&made);
        return made;
    }();
    return e;
}

QByteArray randomBytes(int count)
{
    Buffer b(engine().random_bytes(count));
    return toBytes(b.get());
}

// Empty data has no digest here: the result is empty, not the SHA-256 of nothing. publicKeyHash
// relies on this to report a missing key as an empty hash.
QByteArray sha256(const QByteArray &data)
{
    tovra_digest d;
    if (data.isEmpty() || !tovra_digest_by_id(TOVRA_DIGEST_SHA256, &d))
        return QByteArray();
    Buffer in = toBuffer(data);
    Buffer out(engine().digest(in.get(), nullptr, d));
    return toBytes(out.get());
}

QString hexOf(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

// An empty input key fails, but an empty info is allowed and reaches tovra_hkdf as a null pointer.
// No salt is passed, so the output depends on the input, the info and the length alone.
QByteArray hkdf256(const QByteArray &input, const QByteArray &info, int length)
{
    Buffer in = toBuffer(input);
    Buffer inf = toBuffer(info);
    if (!in)
        return QByteArray();
    Buffer out(tovra_hkdf(TOVRA_DIGEST_SHA256, in.get(), nullptr, inf.get(), uint32_t(length)));
    return toBytes(out.get());
}

QString normalisedName(const QString &name)
{
    return name.trimmed().toLower();
}

QString userHash(const QString &name)
{
    // The device-link user hash, so the alias doubles as the account's root identifier. It is an
    // iterated hash asked for with every received message: the few names seen are remembered.
    static std::mutex mutex;
    static QHash<QString, QString> known;
    const QString normalised = normalisedName(name);
    {
        // The lock covers the lookup but not the slow hash below, so other threads are not held
        // up. Two threads may then hash the same new name; both get the same text and the second
        // insert just replaces the first.
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = known.constFind(normalised);
        if (it != known.constEnd())
            return *it;
    }
    const QString hash = ::deviceLinkHashText(normalised);
    std::lock_guard<std::mutex> lock(mutex);
    // Bounds the cache: at 4096 names it is emptied and refilled as names are asked for again.
    // Dropping entries costs time, never a wrong result, as the hash depends on the name alone.
    if (known.size() >= 4096)
        known.clear();
    known.insert(normalised, hash);
    return hash;
}

QByteArray serialisedRandomKey()
{
    tovra_cipher c;
    tovra_cipher_by_id(TOVRA_CIPHER_AES256_GCM, &c);
    tovra_cipher_key *key = engine().random_cipher_key(c);
    Buffer out(tovra_cipher_key_serialise(key));
    // The key is destroyed once serialised; toBytes then copies the buffer's content before out
    // frees it.
    tovra_cipher_key_destroy(&key);
    return toBytes(out.get());
}

namespace {
struct KeyDeleter
{
    // The library's destroy function takes the address of a pointer, so the deleter passes the
    // address of its own parameter.
    void operator()(tovra_cipher_key *k) const { tovra_cipher_key_destroy(&k); }
};
using KeyPtr = std::unique_ptr<tovra_cipher_key, KeyDeleter>;
struct ResultDeleter
{
    void operator()(tovra_cipher_result *r) const { tovra_cipher_result_destroy(&r); }
};
using ResultPtr = std::unique_ptr<tovra_cipher_result, ResultDeleter>;

// Parses a serialised key and refuses one made for another cipher, so both cipherWithKey and
// decipherWithKey work with AES-256-GCM or not at all.
KeyPtr gcmKey(const QByteArray &serialisedKey)
{
    Buffer kb = toBuffer(serialisedKey);
    KeyPtr key(kb ? tovra_cipher_key_parse(kb.get()) : nullptr);
    if (!key || key->cipher.id != TOVRA_CIPHER_AES256_GCM)
        return KeyPtr();
    return key;
}
} // namespace

// An empty plaintext gives an empty result, as a bad key does. The aad is authenticated but not
// stored in the output: decipherWithKey must be given the same bytes or it fails.
QByteArray cipherWithKey(
    const QByteArray &data, const QByteArray &serialisedKey, const QByteArray &aad)
{
    KeyPtr key = gcmKey(serialisedKey);
    Buffer plain = toBuffer(data);
    if (!key || !plain)
        return QByteArray();
    Buffer ad = toBuffer(aad);
    ResultPtr result(engine().cipher(plain.get(), ad.get(), key.get(), nullptr));
    Buffer out(tovra_cipher_result_serialise(result.get()));
    return toBytes(out.get());
}

QByteArray decipherWithKey(
    const QByteArray &data, const QByteArray &serialisedKey, const QByteArray &aad)
{
    KeyPtr key = gcmKey(serialisedKey);
    Buffer in = toBuffer(data);
    if (!key || !in)
        return QByteArray();
    ResultPtr result(tovra_cipher_result_parse(in.get()));
    if (!result)
        return QByteArray();
    Buffer ad = toBuffer(aad);
    Buffer out(engine().decipher(result.get(), ad.get(), key.get(), 1));
    return toBytes(out.get());
}

// Builds the serialised form that gcmKey parses: one cipher id byte before the 32 raw bytes, 33 in
// all.
QByteArray rawKeyToCipherKey(const QByteArray &raw32)
{
    if (raw32.size() != 32)
        return QByteArray();
    return QByteArray(1, char(TOVRA_CIPHER_AES256_GCM)) + raw32;
}

bool sealForDevice(
    const QByteArray &data, const tovra_device_info *info, QByteArray *cipherData, QByteArray *key)
{
    // The leading :: selects the global function, not this wrapper of the same name. Both outputs
    // stay untouched on failure.
    const TovraCryptoSealed sealed = ::sealForDevice(data, info);
    if (sealed.cipherData.isEmpty())
        return false;
    *cipherData = sealed.cipherData;
    *key = sealed.key;
    return true;
}

QByteArray openForSid(const QByteArray &cipherData, const QByteArray &key, const QString &sid)
{
    return ::openForDevice(TovraCryptoSealed { cipherData, key }, sid);
}

QString databaseKeyText(const tovra_storage_keys *keys)
{
    // The storage key itself is not returned: the text is a 32-byte key derived from it under its
    // own label, written as 64 hex digits.
    if (!keys || !keys->local_storage || !keys->local_storage->key)
        return QString();
    return hexOf(hkdf256(toBytes(keys->local_storage->key), QByteArrayLiteral("tovra-db-key"), 32));
}

QByteArray publicKeyHash(const QByteArray &publicData)
{
    return sha256(publicData);
}

// A private key in DER starts with a SEQUENCE byte (0x30), never with this tag.
static const char kNodeKeyTag[] = "TVNK\x01";
// Leaves out the terminating zero that the string literal adds to the array.
static constexpr int kNodeKeyTagLength = 5;

QByteArray nodeKeyMember(const QByteArray &privateKey, const QByteArray &signature)
{
    if (privateKey.isEmpty() || signature.isEmpty())
        return QByteArray();
    // The layout is tag (5), private key length (4, big-endian), private key, signature. A
    // 300-byte key writes its length as 00 00 01 2C, and its signature starts at byte 309.
    const quint32 length = quint32(privateKey.size());
    QByteArray out(kNodeKeyTag, kNodeKeyTagLength);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((length >> shift) & 0xff));
    return out + privateKey + signature;
}

bool readNodeKeyMember(const QByteArray &member, QByteArray *privateKey, QByteArray *signature)
{
    privateKey->clear();
    signature->clear();
    if (member.isEmpty())
        return false;
    // A member without the tag is a bare private key: it is accepted whole and the signature stays
    // empty, so callers must expect true with no signature.
    if (!member.startsWith(QByteArray(kNodeKeyTag, kNodeKeyTagLength))) {
        *privateKey = member;
        return true;
    }
    constexpr int kHeader = kNodeKeyTagLength + 4;
    if (member.size() <= kHeader)
        return false;
    quint32 length = 0;
    for (int i = kNodeKeyTagLength; i < kHeader; ++i)
        length = (length << 8) | quint8(member.at(i));
    // The length must leave at least one byte for the signature. With a 173-byte member 164 bytes
    // follow the header: a length of 100 leaves a 64-byte signature, while 164 or more is refused
    // before mid() could cut the key short.
    if (length == 0 || length >= quint32(member.size() - kHeader))
        return false;
    *privateKey = member.mid(kHeader, int(length));
    *signature = member.mid(kHeader + int(length));
    return true;
}

// ---- Envelopes ----

QString b64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

QByteArray unb64(const QJsonValue &value)
{
    // A JSON value that is not a string reads as empty text and so gives empty bytes.
    return QByteArray::fromBase64(value.toString().toLatin1());
}

// Requests are bound to the bare app id and replies to this prefixed form, so a sealed request
// sent back as a reply fails authentication though the key is the same.
static QByteArray replyAad(const QString &appId)
{
    return "tovra-reply:" + appId.toUtf8();
}

// Copies the key under the session lock, so the encryption that follows runs unlocked on a key
// that another thread cannot change.
static QByteArray serverKeyOf(const Session &session)
{
    std::lock_guard<std::recursive_mutex> lock(session.mutex);
    return session.serverSessionKey;
}

QString sealRequest(const Session &session, const QJsonObject &request)
{
    const QByteArray key = serverKeyOf(session);
    if (key.isEmpty())
        return QString();
    const QByteArray json = QJsonDocument(request).toJson(QJsonDocument::Compact);
    return b64(cipherWithKey(json, key, session.appId.toUtf8()));
}

CFStringRef sealedRequestString(const Session &session, const QJsonObject &request, int *status)
{
    const QString text = sealRequest(session, request);
    // An empty text from any cause, a failed encryption included, is reported as no session.
    setStatus(status, text.isEmpty() ? TOVRA_STATUS_NO_SESSION : TOVRA_STATUS_OK);
    return newString(text);
}

// The reverse of sealRequest for a caller that holds the key and app id without a Session. request
// is written on success alone.
bool openRequest(const QByteArray &sessionKey, const QString &appId, const QString &jsonSecure,
    QJsonObject *request)
{
    const QByteArray plain = decipherWithKey(
        QByteArray::fromBase64(jsonSecure.toLatin1()), sessionKey, appId.toUtf8());
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(plain, &error);
    if (plain.isEmpty() || error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    *request = doc.object();
    return true;
}

QByteArray sealReply(const QByteArray &sessionKey, const QString &appId, const QJsonObject &reply)
{
    return cipherWithKey(
        QJsonDocument(reply).toJson(QJsonDocument::Compact), sessionKey, replyAad(appId));
}

// The reverse of sealReply. Empty plaintext stands for a failed decryption; valid JSON that is not
// an object, such as an array, is refused too.
bool openReply(const Session &session, const QByteArray &reply, QJsonObject *json)
{
    const QByteArray key = serverKeyOf(session);
    if (key.isEmpty())
        return false;
    const QByteArray plain = decipherWithKey(reply, key, replyAad(session.appId));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(plain, &error);
    if (plain.isEmpty() || error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    *json = doc.object();
    return true;
}

// An absent or null value is not an error and yields the fallback; a value of another type, such
// as a string, returns false and leaves out untouched.
bool jsonInt64(const QJsonValue &value, qint64 *out, qint64 fallback)
{
    if (value.isUndefined() || value.isNull()) {
        *out = fallback;
        return true;
    }
    // Both bounds are powers of two and exact as doubles; NaN fails both comparisons.
    constexpr double kLimit = 9223372036854775808.0; // 2^63
    // The range is checked before the cast, which is undefined for values that do not fit. 2^63
    // itself is excluded, being one more than the largest qint64, while -2^63 fits. A fraction is
    // cut towards zero: 3.7 becomes 3.
    const double number = value.toDouble();
    if (!value.isDouble() || !(number >= -kLimit && number < kLimit))
        return false;
    *out = qint64(number);
    return true;
}

// On success the returned pointer keeps the session alive for the caller, and status is left as
// sessionFor set it.
std::shared_ptr<Session> openSessionReply(
    const TovraSessionCtx *ctx, CFDataRef reply, int *status, QJsonObject *json)
{
    auto s = sessionFor(ctx, status);
    if (!s)
        return nullptr;
    if (!openReply(*s, bytesOf(reply), json)) {
        setStatus(status, TOVRA_STATUS_DECRYPT);
        return nullptr;
    }
    return s;
}

} // namespace tvc
