// Attachment encryption with a per-file AES-256-GCM key. The file and buffer forms are one format
// (id | IV | tag | ciphertext), so a voice memo encrypted in memory opens as a file and back.

#include "crypto/tovra_crypto_engine.h"
#include "platform/tovracore/TovraCoreInternal.h"

#include <QFile>
#include <QFileInfo>

#include <cctype>
#include <cstdio>
#include <memory>

using namespace tvc;

namespace {

constexpr int kFileKeyLength = 32;

struct KeyDeleter
{
    void operator()(tovra_cipher_key *key) const { tovra_cipher_key_destroy(&key); }
};
using KeyPtr = std::unique_ptr<tovra_cipher_key, KeyDeleter>;

void wipe(QByteArray &bytes)
{
    bytes.fill('\0');
    bytes.clear();
}

// The raw file key: 32 bytes as they are, or 64 hex digits decoded; empty for anything else.
QByteArray rawFileKey(CFDataRef key)
{
    QByteArray bytes = bytesOf(key);
    if (bytes.size() == kFileKeyLength)
        return bytes;
    QByteArray raw;
    if (bytes.size() == 2 * kFileKeyLength) {
        bool hex = true;
        for (const char c : qAsConst(bytes))
            hex = hex && std::isxdigit(static_cast<unsigned char>(c));
        if (hex)
            raw = QByteArray::fromHex(bytes);
    }
    wipe(bytes);
    return raw;
}

// The serialised cipher key of the file key (empty when the key is malformed).
QByteArray serialisedFileKey(CFDataRef key)
{
    QByteArray raw = rawFileKey(key);
    QByteArray serialised = rawKeyToCipherKey(raw);
    wipe(raw);
    return serialised;
}

KeyPtr fileKey(CFDataRef key)
{
    QByteArray serialised = serialisedFileKey(key);
    Buffer buffer = toBuffer(serialised);
    wipe(serialised);
    return KeyPtr(buffer ? tovra_cipher_key_parse(buffer.get()) : nullptr);
}

QByteArray localPath(CFStringRef path)
{
    const QString text = textOf(path);
    return text.isEmpty() ? QByteArray() : QFile::encodeName(text);
}

} // namespace

int encodePlainFileGCM(CFDataRef key, CFStringRef plainPath, CFStringRef cipherPath)
{
    const KeyPtr k = fileKey(key);
    const QByteArray plain = localPath(plainPath);
    const QByteArray cipher = localPath(cipherPath);
    if (!k || plain.isEmpty() || cipher.isEmpty())
        return 0;
    return engine().cipher_file(k.get(), plain.constData(), cipher.constData()) ? 1 : 0;
}

int decodeCipherFileGCM(CFDataRef key, CFStringRef cipherPath, CFStringRef plainPath)
{
    const KeyPtr k = fileKey(key);
    const QByteArray cipher = localPath(cipherPath);
    const QByteArray plain = localPath(plainPath);
    if (!k || cipher.isEmpty() || plain.isEmpty())
        return 0;
    // The library never replaces a file; the user's chosen target may exist, so decrypt beside it
    // under a fresh name and move the result over the target once the tag has been checked.
    const QByteArray staging = plain + ".dec-" + hexOf(randomBytes(8)).toLatin1();
    if (!engine().decipher_file(k.get(), cipher.constData(), staging.constData(), 1))
        return 0;
    if (std::rename(staging.constData(), plain.constData()) != 0) {
        std::remove(staging.constData());
        return 0;
    }
    return 1;
}

CFDataRef encodePlainTextGCM(CFDataRef plain, CFDataRef key)
{
    const QByteArray plainBytes = bytesOf(plain);
    QByteArray serialised = serialisedFileKey(key);
    if (plainBytes.isEmpty() || serialised.isEmpty())
        return nullptr;
    const QByteArray cipher = cipherWithKey(plainBytes, serialised);
    wipe(serialised);
    return newData(cipher);
}

CFDataRef decodeCipherTextGCM(CFDataRef cipher, CFDataRef key)
{
    const QByteArray cipherBytes = bytesOf(cipher);
    QByteArray serialised = serialisedFileKey(key);
    if (cipherBytes.isEmpty() || serialised.isEmpty())
        return nullptr;
    QByteArray plain = decipherWithKey(cipherBytes, serialised);
    wipe(serialised);
    CFDataRef out = newData(plain);
    wipe(plain);
    return out;
}

CFStringRef getFileHashHexSHA512(CFStringRef path)
{
    const QByteArray local = localPath(path);
    tovra_digest sha512;
    if (local.isEmpty() || !tovra_digest_by_id(TOVRA_DIGEST_SHA512, &sha512))
        return nullptr;
    FILE *file = std::fopen(local.constData(), "rb");
    if (!file)
        return nullptr;
    Buffer digest(engine().digest_file(file, sha512));
    std::fclose(file);
    return digest ? newString(hexOf(toBytes(digest.get()))) : nullptr;
}
