/*
 * Lets Qt code call the GCM routines of the core library, converting keys, paths and bytes to Core
 * Foundation objects and results back. Both encrypting functions return a digest of the finished
 * cipher file, with an empty string for failure; the decrypting ones return a bool.
 */
#include "transfer/TovraAttachmentCrypto.h"

#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraCFRef.h"
#include "platform/tovracore/TovraCore.h"

#include <QFile>

namespace {

QString digestOf(const QString &cipherPath)
{
    const TovraCFRef<CFStringRef> path = cfOwn(qStringToCFString(cipherPath));
    const TovraCFRef<CFStringRef> digest = cfOwn(getFileHashHexSHA512(path.get()));
    return digest ? cfStringToQString(digest.get(), false) : QString();
}

} // namespace

QString encryptFileGCM(const QByteArray &key, const QString &plainPath, const QString &cipherPath)
{
    const TovraCFRef<CFDataRef> k = cfOwn(qByteArrayToCFData(key));
    const TovraCFRef<CFStringRef> plain = cfOwn(qStringToCFString(plainPath));
    const TovraCFRef<CFStringRef> cipher = cfOwn(qStringToCFString(cipherPath));
    if (!encodePlainFileGCM(k.get(), plain.get(), cipher.get()))
        return QString();
    return digestOf(cipherPath);
}

QString encryptBytesToFileGCM(
    const QByteArray &key, const QByteArray &plainBytes, const QString &cipherPath)
{
    const TovraCFRef<CFDataRef> k = cfOwn(qByteArrayToCFData(key));
    const TovraCFRef<CFDataRef> plain = cfOwn(qByteArrayToCFData(plainBytes));
    // The key comes second here but first in the file variants. Key and text have the same type,
    // so the compiler would not notice a swap.
    const TovraCFRef<CFDataRef> cipher = cfOwn(encodePlainTextGCM(plain.get(), k.get()));
    const QByteArray bytes = cipher ? cfDataToQByteArray(cipher.get(), false) : QByteArray();
    if (bytes.isEmpty())
        return QString();
    QFile file(cipherPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    const qint64 written = file.write(bytes);
    // Closing flushes buffered bytes, so a full disk may show only in the error checked next; it
    // must also precede digestOf, which opens the file by path.
    file.close();
    if (written != bytes.size() || file.error() != QFileDevice::NoError)
        return QString();
    return digestOf(cipherPath);
}

bool decryptFileGCM(const QByteArray &key, const QString &cipherPath, const QString &plainPath)
{
    const TovraCFRef<CFDataRef> k = cfOwn(qByteArrayToCFData(key));
    const TovraCFRef<CFStringRef> cipher = cfOwn(qStringToCFString(cipherPath));
    const TovraCFRef<CFStringRef> plain = cfOwn(qStringToCFString(plainPath));
    return decodeCipherFileGCM(k.get(), cipher.get(), plain.get()) != 0;
}

bool decryptFileToBytesGCM(const QByteArray &key, const QString &cipherPath, QByteArray &plainBytes)
{
    // Cleared first so that a failed call leaves no earlier content behind.
    plainBytes.clear();
    QFile file(cipherPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray cipherBytes = file.readAll();
    file.close();
    const TovraCFRef<CFDataRef> cipher = cfOwn(qByteArrayToCFData(cipherBytes));
    if (!cipher)
        return false;
    const TovraCFRef<CFDataRef> k = cfOwn(qByteArrayToCFData(key));
    const TovraCFRef<CFDataRef> plain = cfOwn(decodeCipherTextGCM(cipher.get(), k.get()));
    if (!plain)
        return false;
    plainBytes = cfDataToQByteArray(plain.get(), false);
    // A result of zero bytes returns false, just like a failed decryption.
    return !plainBytes.isEmpty();
}
