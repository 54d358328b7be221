// Value-encryption wrappers of TovraAppContext over the core library. Inside the class the library
// functions of the same names are called with the global qualifier, or the call would recurse.

#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraActiveSession.h"
#include "core/runtime/TovraAppContext.h"
#include "core/runtime/TovraCFRef.h"
#include "platform/tovracore/TovraCore.h"

namespace {

// The caller may pass no status; the library still needs somewhere to write it.
int *statusOut(int *status, int &local)
{
    // Clearing the status first means a call that writes none reads as 0, not as a leftover 1 from
    // an earlier call that succeeded.
    int *out = status ? status : &local;
    *out = 0;
    return out;
}

} // namespace

// The other session wrappers follow this pattern: pick the status slot, hold the converted inputs,
// call the library with the active context, convert the result and give up its count.
QByteArray TovraAppContext::activeSessionEncryptBytes(const QByteArray &plain, int *status)
{
    // Left uninitialised because statusOut clears it whenever it is the slot in use; otherwise it
    // is not read.
    int local;
    int *st = statusOut(status, local);
    // The holder keeps the input alive through the call and releases it on return. Empty input
    // makes an empty holder, so the library receives null.
    const auto in = cfOwn(qByteArrayToCFData(plain));
    CFDataRef out = ::activeSessionEncryptBytes(activeSessionContext(), in.get(), st);
    // A null result becomes an empty array, so the status is what tells a failed call from an
    // empty value.
    return cfDataToQByteArray(out, true);
}

QByteArray TovraAppContext::activeSessionDecryptBytes(const QByteArray &cipher, int *status)
{
    int local;
    int *st = statusOut(status, local);
    const auto in = cfOwn(qByteArrayToCFData(cipher));
    CFDataRef out = ::activeSessionDecryptBytes(activeSessionContext(), in.get(), st);
    return cfDataToQByteArray(out, true);
}

QByteArray TovraAppContext::activeSessionEncryptString(const QString &plain, int *status)
{
    int local;
    int *st = statusOut(status, local);
    const auto in = cfOwn(qStringToCFString(plain));
    CFDataRef out = ::activeSessionEncryptString(activeSessionContext(), in.get(), st);
    return cfDataToQByteArray(out, true);
}

QString TovraAppContext::activeSessionDecryptString(const QByteArray &cipher, int *status)
{
    int local;
    int *st = statusOut(status, local);
    const auto in = cfOwn(qByteArrayToCFData(cipher));
    CFStringRef out = ::activeSessionDecryptString(activeSessionContext(), in.get(), st);
    // Release is passed as true because the returned string's count belongs to this function;
    // without it each call would leak one string.
    return cfStringToQString(out, true);
}

QByteArray TovraAppContext::activeSessionEncryptNumber(long value, int *status)
{
    int local;
    int *st = statusOut(status, local);
    // Unlike empty bytes or text, the number 0 is a real CFNumber and does not reach the library
    // as null.
    const auto in = cfOwn(cfNumberFromLong(value));
    CFDataRef out = ::activeSessionEncryptNumber(activeSessionContext(), in.get(), st);
    return cfDataToQByteArray(out, true);
}

long TovraAppContext::activeSessionDecryptNumber(
    const QByteArray &cipher, long defaultValue, int *status)
{
    int local;
    int *st = statusOut(status, local);
    const auto in = cfOwn(qByteArrayToCFData(cipher));
    // The default travels as a CFNumber of its own, so a default of 0 is still handed over as a
    // value.
    const auto fallback = cfOwn(cfNumberFromLong(defaultValue));
    CFNumberRef out
        = ::activeSessionDecryptNumber(activeSessionContext(), in.get(), fallback.get(), st);
    // A null result is returned as 0 and not as defaultValue; the fallback is applied only if the
    // library returns it.
    return cfNumberToLong(out, true);
}

// Takes neither the session context nor a status, so an empty result is the only sign of failure.
QByteArray TovraAppContext::decodeServerText(const QByteArray &blob, const QByteArray &serverHash)
{
    const auto in = cfOwn(qByteArrayToCFData(blob));
    const auto hash = cfOwn(qByteArrayToCFData(serverHash));
    CFDataRef out = ::decodeServerText(in.get(), hash.get());
    return cfDataToQByteArray(out, true);
}

QByteArray TovraAppContext::serverHash(const QString &password)
{
    const auto in = cfOwn(qStringToCFString(password));
    CFStringRef out = ::getServerHash(in.get());
    // The library returns the hash as a string; its UTF-8 bytes are in the form decodeServerText
    // accepts as its serverHash argument.
    return cfStringToQString(out, true).toUtf8();
}

QString TovraAppContext::databaseKeyFromPassword(
    const QString &password, const QByteArray &keyBlob, int *status)
{
    // The library writes to a local, so status may be null. It is copied out before the result is
    // converted, whether or not a key came back.
    int coreStatus = 0;
    const auto pw = cfOwn(qStringToCFString(password));
    const auto blob = cfOwn(qByteArrayToCFData(keyBlob));
    CFStringRef out = ::tovraDataBaseKeyPasswordToDBKey(pw.get(), blob.get(), &coreStatus);
    if (status)
        *status = coreStatus;
    return cfStringToQString(out, true);
}
