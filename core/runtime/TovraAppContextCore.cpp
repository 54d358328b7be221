// Value-encryption wrappers of TovraAppContext over the core library. Inside the class the library
// functions of the same names are called with the global qualifier, or the call would recurse.

#include "core/runtime/TovraAppContext.h"

#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraActiveSession.h"
#include "platform/tovracore/TovraCore.h"

namespace {

// The caller may pass no status; the library still needs somewhere to write it.
int *statusOut(int *status, int &local)
{
    int *out = status ? status : &local;
    *out = 0;
    return out;
}

} // namespace

QByteArray TovraAppContext::activeSessionEncryptBytes(const QByteArray &plain, int *status)
{
    int local;
    int *st = statusOut(status, local);
    CFDataRef in = qByteArrayToCFData(plain);
    CFDataRef out = ::activeSessionEncryptBytes(activeSessionContext(), in, st);
    if (in)
        CFRelease(in);
    return cfDataToQByteArray(out, true);
}

QByteArray TovraAppContext::activeSessionDecryptBytes(const QByteArray &cipher, int *status)
{
    int local;
    int *st = statusOut(status, local);
    CFDataRef in = qByteArrayToCFData(cipher);
    CFDataRef out = ::activeSessionDecryptBytes(activeSessionContext(), in, st);
    if (in)
        CFRelease(in);
    return cfDataToQByteArray(out, true);
}

QByteArray TovraAppContext::activeSessionEncryptString(const QString &plain, int *status)
{
    int local;
    int *st = statusOut(status, local);
    CFStringRef in = qStringToCFString(plain);
    CFDataRef out = ::activeSessionEncryptString(activeSessionContext(), in, st);
    if (in)
        CFRelease(in);
    return cfDataToQByteArray(out, true);
}

QString TovraAppContext::activeSessionDecryptString(const QByteArray &cipher, int *status)
{
    int local;
    int *st = statusOut(status, local);
    CFDataRef in = qByteArrayToCFData(cipher);
    CFStringRef out = ::activeSessionDecryptString(activeSessionContext(), in, st);
    if (in)
        CFRelease(in);
    return cfStringToQString(out, true);
}

QByteArray TovraAppContext::activeSessionEncryptNumber(long value, int *status)
{
    int local;
    int *st = statusOut(status, local);
    CFNumberRef in = cfNumberFromLong(value);
    CFDataRef out = ::activeSessionEncryptNumber(activeSessionContext(), in, st);
    if (in)
        CFRelease(in);
    return cfDataToQByteArray(out, true);
}

long TovraAppContext::activeSessionDecryptNumber(const QByteArray &cipher, long defaultValue,
                                                 int *status)
{
    int local;
    int *st = statusOut(status, local);
    CFDataRef in = qByteArrayToCFData(cipher);
    CFNumberRef fallback = cfNumberFromLong(defaultValue);
    CFNumberRef out = ::activeSessionDecryptNumber(activeSessionContext(), in, fallback, st);
    if (in)
        CFRelease(in);
    if (fallback)
        CFRelease(fallback);
    return cfNumberToLong(out, true);
}

QByteArray TovraAppContext::decodeServerText(const QByteArray &blob, const QByteArray &serverHash)
{
    CFDataRef in = qByteArrayToCFData(blob);
    CFDataRef hash = qByteArrayToCFData(serverHash);
    CFDataRef out = ::decodeServerText(in, hash);
    if (in)
        CFRelease(in);
    if (hash)
        CFRelease(hash);
    return cfDataToQByteArray(out, true);
}

QByteArray TovraAppContext::serverHash(const QString &password)
{
    CFStringRef in = qStringToCFString(password);
    CFStringRef out = ::getServerHash(in);
    if (in)
        CFRelease(in);
    return cfStringToQString(out, true).toUtf8();
}

QString TovraAppContext::databaseKeyFromPassword(const QString &password, const QByteArray &keyBlob,
                                                 int *status)
{
    int coreStatus = 0;
    CFStringRef pw = qStringToCFString(password);
    CFDataRef blob = qByteArrayToCFData(keyBlob);
    CFStringRef out = ::tovraDataBaseKeyPasswordToDBKey(pw, blob, &coreStatus);
    if (status)
        *status = coreStatus;
    if (pw)
        CFRelease(pw);
    if (blob)
        CFRelease(blob);
    return cfStringToQString(out, true);
}
