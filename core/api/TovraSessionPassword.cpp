// The active session's password cache, the texts of the password change and of the move to the
// newer server API.

#include "core/api/TovraSessionPassword.h"

#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraActiveSession.h"
#include "core/runtime/TovraCFRef.h"
#include "platform/tovracore/TovraCore.h"

// Hands the work on passwords, migration and short replies to the core library and brings the
// results back as Qt values. One function opens a key cache, two build request texts for the
// active session, and the last two read a reply's code and fetch a random key. Inputs become CF
// objects that cfOwn keeps alive until the library call has returned, and results are converted
// with true, which releases the library's object.
QString tovraPasswordFromCache(
    const QString &userSid, const QByteArray &first, const QByteArray &second, int *status)
{
    const auto a = cfOwn(qByteArrayToCFData(first));
    const auto b = cfOwn(qByteArrayToCFData(second));
    const auto sid = cfOwn(qStringToCFString(userSid));
    int st = 0;
    CFStringRef text = activeSessionGetPasswordWithCache(
        activeSessionContext(), a.get(), b.get(), sid.get(), &st);
    if (status)
        *status = st;
    return cfStringToQString(text, true);
}

QString passwordChangeRequestString(const QString &oldPassword, const QString &newPassword,
    const QByteArray &materialA, const QByteArray &materialB)
{
    const auto oldPw = cfOwn(qStringToCFString(oldPassword));
    const auto newPw = cfOwn(qStringToCFString(newPassword));
    const auto a = cfOwn(qByteArrayToCFData(materialA));
    const auto b = cfOwn(qByteArrayToCFData(materialB));
    return cfStringToQString(activeSessionInitPasswordChangeString(activeSessionContext(),
                                 oldPw.get(), newPw.get(), a.get(), b.get()),
        true);
}

QString tovraMigrationRequestString(
    const QByteArray &seed, const QByteArray &newRefreshKey, int *status)
{
    const auto s = cfOwn(qByteArrayToCFData(seed));
    const auto key = cfOwn(qByteArrayToCFData(newRefreshKey));
    int st = 0;
    // Converted before the status is judged, so a text that comes along with an error is released
    // too.
    const QString text = cfStringToQString(
        activeSessionGet117MigrationString(activeSessionContext(), s.get(), key.get(), &st), true);
    if (status)
        *status = st;
    return tovraIsError(st) ? QString() : text;
}

int tovraIntReplyCode(const QByteArray &reply, int *status)
{
    int st = 0;
    // The code is returned even when the status is an error, so callers must check the status
    // before they act on the code.
    const int code = activeSessionProcessIntResponse(cfOwn(qByteArrayToCFData(reply)).get(), &st);
    if (status)
        *status = st;
    return code;
}

QByteArray tovraRandomKey()
{
    return cfDataToQByteArray(randomGCMKey(), true);
}
