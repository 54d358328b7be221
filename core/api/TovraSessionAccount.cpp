// Wrappers of the core library's network-membership and account-security texts (call convention
// of core/runtime/CFBridge.h).

#include "core/api/TovraSessionAccount.h"

#include "core/api/TovraApiLog.h"
#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraActiveSession.h"
#include "core/runtime/TovraCFRef.h"
#include "platform/tovracore/TovraCore.h"

#include <QDebug>

namespace {

// The text as the library made it; empty when the status is an error.
QString requestText(CFStringRef text, int st, int *status)
{
    // The raw status is handed out even when it is an error, because the empty text returned then
    // does not say what failed. A caller that wants no status may pass null.
    if (status)
        *status = st;
    // Converted before the status is tested, so a text that comes with an error goes through the
    // same call; only the answer is dropped.
    const QString result = cfStringToQString(text, true);
    return tovraIsError(st) ? QString() : result;
}

// Reads the record's fields and leaves the record to the caller, who frees it afterwards. The two
// result functions share it, so a single network and an invitation are filled alike.
TovraNetworkInfo networkInfoOf(const TovraNetworkInvite &record)
{
    TovraNetworkInfo info;
    info.id = cfStringToQString(record.networkId, false);
    info.name = cfStringToQString(record.name, false);
    info.version = record.version ? cfNumberToLong(record.version, false) : 0;
    const QString image = cfStringToQString(record.image, false);
    // Without this test a record with no picture would be logged as one of unknown format.
    if (!image.isEmpty())
        info.image = tovraNetworkImageFromData(image);
    info.admins = cfArrayToQStringList(record.admins, false);
    return info;
}

} // namespace

QImage tovraNetworkImageFromData(const QString &data)
{
    // Both prefixes stop before the comma and are matched by exact case:
    // "data:image/png;base64,iVBO" leaves ",iVBO", while a text starting "data:image/jpeg" matches
    // neither and gives a null image.
    static const QString png = QStringLiteral("data:image/png;base64");
    static const QString jpg = QStringLiteral("data:image/jpg;base64");
    const char *format = nullptr;
    QString rest = data;
    if (data.startsWith(png)) {
        format = "PNG";
        rest.remove(png);
    } else if (data.startsWith(jpg)) {
        format = "JPG";
        rest.remove(jpg);
    } else {
        qCDebug(lcApi) << "network image is in unknown format";
        return QImage();
    }
    // The Base64 decoder skips what is not of its alphabet, such as the comma after the prefix.
    QImage image;
    // The result is not tested, as bytes that cannot be read as the format leave the image null,
    // just like an unknown prefix.
    image.loadFromData(QByteArray::fromBase64(rest.toLatin1()), format);
    return image;
}

QString tovraNetworkInfoRequestString(int *status)
{
    // A local status gives the library a valid address even when the caller passes null.
    int st = 0;
    CFStringRef text = activeSessionGetNetworkInfoString(activeSessionContext(), &st);
    return requestText(text, st, status);
}

std::unique_ptr<TovraNetworkInfo> tovraNetworkInfoResult(
    const QByteArray &reply, int *apiCode, int *status)
{
    int st = 0;
    // Stays -1 when the library writes no server code.
    int api = -1;
    // The cfOwn temporary lives to the end of this statement, so the pointer from get() is good
    // for the call but not after it.
    TovraNetworkInvite *record = activeSessionGetNetworkInfoResult(
        activeSessionContext(), cfOwn(qByteArrayToCFData(reply)).get(), &api, &st);
    if (status)
        *status = st;
    if (apiCode)
        *apiCode = api;
    // The record alone decides here, not the status, unlike tovraNetworkInvitesResult.
    std::unique_ptr<TovraNetworkInfo> info;
    if (record)
        info = std::make_unique<TovraNetworkInfo>(networkInfoOf(*record));
    // Must stay after networkInfoOf, which reads the record's fields.
    freeNetworkInvite(record);
    return info;
}

QString tovraNetworkInvitesRequestString(int *status)
{
    int st = 0;
    CFStringRef text = activeSessionGetNetworkInvitesString(activeSessionContext(), &st);
    return requestText(text, st, status);
}

QList<TovraNetworkInfo> tovraNetworkInvitesResult(
    const QByteArray &reply, int *apiCode, int *status)
{
    int st = 0;
    int api = -1;
    CFArrayRef records = activeSessionGetNetworkInvitesResult(
        activeSessionContext(), cfOwn(qByteArrayToCFData(reply)).get(), &api, &st);
    if (status)
        *status = st;
    if (apiCode)
        *apiCode = api;
    QList<TovraNetworkInfo> invites;
    // A null array or any status but TOVRA_STATUS_OK counts as 0, which skips the loop yet still
    // reaches the free below.
    const CFIndex count = records && st == TOVRA_STATUS_OK ? CFArrayGetCount(records) : 0;
    for (CFIndex i = 0; i < count; ++i) {
        const auto *record
            = static_cast<const TovraNetworkInvite *>(CFArrayGetValueAtIndex(records, i));
        // Null entries are skipped, so three entries with one null give two invitations.
        if (record)
            invites.append(networkInfoOf(*record));
    }
    freeNetworkInviteArray(records);
    return invites;
}

QString tovraJoinNetworkRequestString(const QString &networkId, const QStringList &ids, int *status)
{
    int st = 0;
    // The list temporaries, like the id's, last until the call returns.
    CFStringRef text = activeSessionJoinNetworkString(activeSessionContext(),
        cfOwn(qStringToCFString(networkId)).get(), CFStringArray(qStringListToCFArray(ids)).get(),
        &st);
    return requestText(text, st, status);
}

QString tovraRefuseNetworkRequestString(const QStringList &ids, int *status)
{
    int st = 0;
    CFStringRef text = activeSessionRefuseNetworkString(
        activeSessionContext(), CFStringArray(qStringListToCFArray(ids)).get(), &st);
    return requestText(text, st, status);
}

QString tovraInviteUsersRequestString(
    const QStringList &phones, const QStringList &emails, int *status)
{
    int st = 0;
    CFStringRef text = activeSessionInviteUsersString(activeSessionContext(),
        CFStringArray(qStringListToCFArray(phones)).get(),
        CFStringArray(qStringListToCFArray(emails)).get(), &st);
    return requestText(text, st, status);
}

int tovraSuspendDeviceResult(const QByteArray &reply, int *status)
{
    // Not a recursion: get() yields a CFData pointer, which selects the overload of the same name
    // taking one.
    return tovraSuspendDeviceResult(cfOwn(qByteArrayToCFData(reply)).get(), status);
}

int tovraIDConnectResult(const QByteArray &reply)
{
    return tovraIDConnectResult(cfOwn(qByteArrayToCFData(reply)).get());
}

QString tovraConfirmTwoFactorRequestString(bool disable, const QString &code)
{
    // Bypasses requestText, as there is no status to test.
    return cfStringToQString(activeSessionGetConfirmTwoFactorString(activeSessionContext(), disable,
                                 cfOwn(qStringToCFString(code)).get()),
        true);
}
