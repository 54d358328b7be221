/*
 * Hashing, hex, random and AES-256-GCM helpers over the crypto library, with Qt types at the
 * edges. Sealing for a device encrypts data under a fresh random key and encrypts the outcome
 * again under a key made from the device's system hash; opening peels the layers in reverse.
 * Storage-key encryption instead takes a key straight from a context. Failure is an empty result
 * throughout, which is unambiguous for encryption because empty data is refused. Only some
 * functions also give a reason through errorText.
 */
#include "crypto/TovraCryptoUtils.h"

#include "crypto/TovraCryptoContext.h"

namespace {

// The device-identifier salt is part of the stored format: every device must hash alike.
const char kDeviceIdentifierSalt[] = "Qm4r!5tN@Gbk2Lc9jvu6Wpz1%Xd0sKa";
// Number of copies of text and salt that go into one digest. Changing it changes every device
// identifier hash, so stored ones would no longer match.
constexpr int kDeviceIdentifierRounds = 10;
// Also feeds the root identifier that TovraCryptoContext.cpp derives from a user name, so another
// value would give existing users another identifier.
constexpr int kDeviceLinkRounds = 11759;

using CipherKeyPtr = TovraRecordPtr<tovra_cipher_key, tovra_cipher_key_destroy>;
using CipherResultPtr = TovraRecordPtr<tovra_cipher_result, tovra_cipher_result_destroy>;

tovra_crypto_engine defaultEngine()
{
    tovra_crypto_engine engine;
    tovra_crypto_engine_default(&engine);
    return engine;
}

QByteArray serialised(const tovra_cipher_result *result)
{
    TovraBufferPtr bytes(tovra_cipher_result_serialise(result));
    return tovraBytesOf(bytes.get());
}

// Empty `out` on failure, with the reason in `errorText` when asked for.
QByteArray failed(QString *errorText, const char *reason)
{
    if (errorText)
        *errorText = QString::fromLatin1(reason);
    return QByteArray();
}

const char kEmptyData[] = "Nothing to encrypt: the data is empty.";
const char kBadKey[] = "The encryption key is missing or not an AES-256-GCM key.";
const char kCipherFailed[] = "The data could not be encrypted.";

// Shared by the parsed-key and the storage-key paths. Empty data is checked first, so with both
// data and key missing the caller reads the message about the data.
QByteArray cipherWith(const tovra_cipher_key *key, const QByteArray &data, QString *errorText)
{
    if (data.isEmpty())
        return failed(errorText, kEmptyData);
    if (!key)
        return failed(errorText, kBadKey);
    const tovra_crypto_engine engine = defaultEngine();
    TovraBufferPtr plain(tovraBufferFrom(data));
    CipherResultPtr result(engine.cipher(plain.get(), nullptr, key, nullptr));
    const QByteArray out = serialised(result.get());
    // The data was not empty, so an empty output can only mean that the cipher or its
    // serialisation failed.
    return out.isEmpty() ? failed(errorText, kCipherFailed) : out;
}

// Serialised cipher-0 key over a 32-byte system hash; empty for anything else.
QByteArray systemKeyOf(const tovra_byte_buffer *systemHash)
{
    return rawKeyToCipherKey(tovraBytesOf(systemHash));
}

// One unsalted SHA-256 over the UTF-8 identifier, unlike the repeated, salted
// deviceIdentifierHash(). Opening by identifier works only where the device record's system_hash
// holds this same digest.
QByteArray systemHashOf(const QString &systemIdentifier)
{
    tovra_digest sha256;
    if (systemIdentifier.isEmpty() || !tovra_digest_by_id(TOVRA_DIGEST_SHA256, &sha256))
        return QByteArray();
    const tovra_crypto_engine engine = defaultEngine();
    TovraBufferPtr identifier(tovraBufferFrom(systemIdentifier.toUtf8()));
    TovraBufferPtr hash(engine.digest(identifier.get(), nullptr, sha256));
    return tovraBytesOf(hash.get());
}

// Both keys are needed to get the data back: the random one is returned next to the ciphertext,
// the system key is not. Sealing the same data twice gives different keys and ciphertexts.
TovraCryptoSealed sealUnder(const QByteArray &data, const QByteArray &systemKey, QString *errorText)
{
    if (data.isEmpty()) {
        failed(errorText, kEmptyData);
        return {};
    }
    if (systemKey.isEmpty()) {
        failed(errorText, "The device key is not available.");
        return {};
    }
    const QByteArray key = randomCipherKey();
    const QByteArray inner = cipherWithKey(data, key, errorText);
    // cipherWithKey() has already written the reason to errorText, so nothing is added here.
    if (inner.isEmpty())
        return {};
    const QByteArray outer = cipherWithKey(inner, systemKey, errorText);
    if (outer.isEmpty())
        return {};
    return { outer, key };
}

QByteArray openUnder(const TovraCryptoSealed &sealed, const QByteArray &systemKey)
{
    if (systemKey.isEmpty())
        return QByteArray();
    // Outer layer first, the reverse of sealUnder(). If that fails, the inner call receives empty
    // data and returns empty at once.
    return decipherWithKey(decipherWithKey(sealed.cipherData, systemKey), sealed.key);
}

} // namespace

// Repeats data followed by salt and digests the whole run once. Data "ab" with salt "x" and 3
// rounds digests "abxabxabx", so data and salt alternate.
QByteArray digestRounds(const QByteArray &data, int rounds, const QByteArray &salt,
    uint32_t digestId, QString *errorText)
{
    tovra_digest digest;
    if (rounds < 1)
        return failed(errorText, "The digest needs at least one round.");
    if (!tovra_digest_by_id(digestId, &digest))
        return failed(errorText, "Unknown digest.");
    const tovra_crypto_engine engine = defaultEngine();
    // One digest over n copies in a row, not a chain of digests: the stored hashes depend on it.
    const QByteArray once = data + salt;
    QByteArray input;
    // The full run is held in memory: a 20-byte text at 11759 rounds takes 235180 bytes. Reserving
    // it up front avoids repeated growth.
    input.reserve(once.size() * rounds);
    for (int i = 0; i < rounds; ++i)
        input.append(once);
    // Empty data and salt: the library's one zero-length buffer, which digests accept.
    TovraBufferPtr buffer(tovraBufferFrom(input));
    // The shared empty buffer is passed directly and not put in the holder, which would otherwise
    // try to free it.
    TovraBufferPtr out(
        engine.digest(buffer ? buffer.get() : tovra_byte_buffer_empty(), nullptr, digest));
    const QByteArray bytes = tovraBytesOf(out.get());
    return bytes.isEmpty() ? failed(errorText, "The digest could not be computed.") : bytes;
}

// Empty text gives an empty string, not the hash of the salt alone, so a missing value cannot pass
// for a hashed one. Otherwise SHA-256 gives 64 hex characters.
QString hashTextHex(const QString &text, int rounds, const QByteArray &salt)
{
    if (text.isEmpty())
        return QString();
    return bytesToHex(digestRounds(text.toUtf8(), rounds, salt, TOVRA_DIGEST_SHA256));
}

QString deviceIdentifierHash(const QString &text)
{
    // Built from a C string, so the salt ends before its terminating zero byte, which is not
    // hashed.
    return hashTextHex(text, kDeviceIdentifierRounds, QByteArray(kDeviceIdentifierSalt));
}

QString deviceLinkHashText(const QString &text)
{
    return hashTextHex(text, kDeviceLinkRounds, QByteArray());
}

QByteArray hexToBytes(const QString &hex)
{
    TovraBufferPtr text(tovraBufferFrom(hex.toLatin1()));
    TovraBufferPtr bytes(tovra_hex_decode(text.get()));
    return tovraBytesOf(bytes.get());
}

QString bytesToHex(const QByteArray &bytes)
{
    TovraBufferPtr buffer(tovraBufferFrom(bytes));
    TovraBufferPtr hex(tovra_hex_encode(buffer.get()));
    return QString::fromLatin1(tovraBytesOf(hex.get()));
}

QByteArray randomBytes(int count)
{
    const tovra_crypto_engine engine = defaultEngine();
    TovraBufferPtr bytes(engine.random_bytes(count));
    return tovraBytesOf(bytes.get());
}

// Returns the serialised form that cipherWithKey() takes. That function accepts AES-256-GCM only,
// so sealing depends on the engine's default cipher being that one.
QByteArray randomCipherKey()
{
    const tovra_crypto_engine engine = defaultEngine();
    CipherKeyPtr key(engine.random_cipher_key(engine.default_cipher));
    TovraSecretBufferPtr bytes(tovra_cipher_key_serialise(key.get()));
    return tovraBytesOf(bytes.get());
}

// Puts the cipher id byte in front, the layout tovra_cipher_key_parse() reads: a 32-byte key
// becomes 33 bytes. Any other length gives an empty result instead of a key that is cut or padded.
QByteArray rawKeyToCipherKey(const QByteArray &rawKey)
{
    tovra_cipher gcm;
    tovra_cipher_by_id(TOVRA_CIPHER_AES256_GCM, &gcm);
    if (rawKey.size() != gcm.key_length)
        return QByteArray();
    return QByteArray(1, char(TOVRA_CIPHER_AES256_GCM)) + rawKey;
}

QByteArray cipherWithKey(
    const QByteArray &data, const QByteArray &serialisedKey, QString *errorText)
{
    if (data.isEmpty())
        return failed(errorText, kEmptyData);
    TovraSecretBufferPtr keyBytes(tovraBufferFrom(serialisedKey));
    CipherKeyPtr key(tovra_cipher_key_parse(keyBytes.get()));
    // The id is checked as well as the parse, because a serialised key names its own cipher and
    // could parse as another kind.
    if (!key || key->cipher.id != TOVRA_CIPHER_AES256_GCM)
        return failed(errorText, kBadKey);
    return cipherWith(key.get(), data, errorText);
}

// Bad key, malformed data and failed decryption all return empty, with no way to tell them apart.
// Since empty data is never encrypted here, an empty result does not stand for a genuine empty
// text.
QByteArray decipherWithKey(const QByteArray &data, const QByteArray &serialisedKey)
{
    if (data.isEmpty() || serialisedKey.isEmpty())
        return QByteArray();
    TovraSecretBufferPtr keyBytes(tovraBufferFrom(serialisedKey));
    CipherKeyPtr key(tovra_cipher_key_parse(keyBytes.get()));
    if (!key || key->cipher.id != TOVRA_CIPHER_AES256_GCM)
        return QByteArray();
    TovraBufferPtr bytes(tovraBufferFrom(data));
    CipherResultPtr result(tovra_cipher_result_parse(bytes.get()));
    if (!result)
        return QByteArray();
    const tovra_crypto_engine engine = defaultEngine();
    TovraSecretBufferPtr plain(engine.decipher(result.get(), nullptr, key.get(), 1));
    return tovraBytesOf(plain.get());
}

TovraCryptoSealed sealForDevice(
    const QByteArray &data, const tovra_device_info *deviceInfo, QString *errorText)
{
    // Without a device record the system key is empty, and sealUnder() turns that into the message
    // about the device key. The overload below reaches the same path when its holder is invalid.
    return sealUnder(
        data, deviceInfo ? systemKeyOf(deviceInfo->system_hash) : QByteArray(), errorText);
}

TovraCryptoSealed sealForDevice(
    const QByteArray &data, const TovraCryptoDeviceInfo &deviceInfo, QString *errorText)
{
    return sealForDevice(data, deviceInfo.record(), errorText);
}

QByteArray openForDevice(const TovraCryptoSealed &sealed, const tovra_device_info *deviceInfo)
{
    return deviceInfo ? openUnder(sealed, systemKeyOf(deviceInfo->system_hash)) : QByteArray();
}

// For callers that have only the identifier text and no device record; the system key is
// recomputed from it on each call.
QByteArray openForDevice(const TovraCryptoSealed &sealed, const QString &systemIdentifier)
{
    return openUnder(sealed, rawKeyToCipherKey(systemHashOf(systemIdentifier)));
}

// Stored as UTF-8, so whoever opens it has to decode the bytes as UTF-8. Empty text is refused
// like other empty data.
TovraCryptoSealed sealTextForDevice(
    const QString &text, const TovraCryptoDeviceInfo &deviceInfo, QString *errorText)
{
    return sealForDevice(text.toUtf8(), deviceInfo, errorText);
}

// Seals the storage keys under the context's own device info, so the same device's system hash
// opens them. The opened bytes are the serialised form that TovraCryptoStorageKeys can parse.
// There is no errorText: an empty result is the only sign of failure.
TovraCryptoSealed sealStorageKeysForDevice(const TovraCryptoContext &context)
{
    if (!context.record())
        return {};
    TovraSecretBufferPtr keys(tovra_storage_keys_serialise(context.record()->storage_keys));
    if (!keys)
        return {};
    return sealForDevice(tovraBytesOf(keys.get()), context.deviceInfo());
}

QByteArray cipherWithLocalStorageKey(
    const TovraCryptoContext &context, const QByteArray &data, QString *errorText)
{
    const tovra_crypto_ctx *record = context.record();
    // An invalid context has no record, so a null key goes on and is reported as a missing key.
    // The storage keys belong to the context and are only borrowed here.
    return cipherWith(record ? record->storage_keys->local_storage : nullptr, data, errorText);
}

QByteArray cipherWithLocalStorageKey(
    const TovraCryptoContext &context, const QString &text, QString *errorText)
{
    return cipherWithLocalStorageKey(context, text.toUtf8(), errorText);
}

// Same path as the local variant but under the other key, so data encrypted by one cannot be
// opened with the other's key.
QByteArray cipherWithRemoteStorageKey(
    const TovraCryptoContext &context, const QByteArray &data, QString *errorText)
{
    const tovra_crypto_ctx *record = context.record();
    return cipherWith(record ? record->storage_keys->remote_storage : nullptr, data, errorText);
}

QByteArray cipherWithRemoteStorageKey(
    const TovraCryptoContext &context, const QString &text, QString *errorText)
{
    return cipherWithRemoteStorageKey(context, text.toUtf8(), errorText);
}

// Returns null when the library gives no pair or its signature cannot be serialised. An identifier
// above 2147483647 is stored as a negative number, for example 4294967295 as -1, so cast it back
// before comparing.
std::unique_ptr<TovraCryptoECKey> generateEphemeralKeyPair(
    const TovraCryptoContext &context, quint32 identifier)
{
    TovraRecordPtr<tovra_ephemeral_keypair, tovra_ephemeral_keypair_destroy> keypair(
        tovra_crypto_ctx_generate_ephemeral_keypair(context.record(), identifier));
    if (!keypair)
        return nullptr;
    // Done before the key is taken out, so an early return still leaves the pair owning and
    // freeing it.
    TovraBufferPtr signature(tovra_ecdsa_result_serialise(keypair->signature));
    if (!signature)
        return nullptr;
    tovra_ec_key *key = keypair->key;
    // Clearing the field keeps the pair's destroy from freeing a key that the holder now owns.
    keypair->key = nullptr; // handed to the holder
    return std::make_unique<TovraCryptoECKey>(
        key, qint32(identifier), tovraBytesOf(signature.get()));
}
