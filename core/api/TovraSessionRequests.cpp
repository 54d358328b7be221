// Wrappers of the active session's server texts of no other family (call convention of
// core/runtime/CFBridge.h).
#include "core/api/TovraSessionRequests.h"

#include "core/api/TovraApiLog.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraUser.h"
#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraActiveSession.h"
#include "core/runtime/TovraCFRef.h"
#include "platform/tovracore/TovraCore.h"

#include <QDebug>

#include <vector>

// Wraps the active session's remaining exchanges with the server, mostly in pairs: one function
// has the core library build a request text, its partner opens the reply. The core status is kept
// in a local and copied out only when the caller passed a pointer. Session bytes and signing keys
// need the account's inner context, which is fetched from the session first. The message check
// does more than convert: it builds inbox stubs and may create users for unknown senders.
QByteArray tovraEncServerSessionBytes(const QByteArray &data, int *status)
{
    int st = 0;
    TovraContext *context = activeSessionGetActiveContext(activeSessionContext(), &st);
    if (status)
        *status = st;
    if (!context || tovraIsError(st))
        return {};
    TovraCFRef<CFDataRef> out;
    const int ok = tovraContextEncServerSessionBytes(
        context, cfOwn(qByteArrayToCFData(data)).get(), out.out());
    // This call reports success as nonzero and sets no status. The status still holds the good
    // result of the context lookup, so a failure has to be written over it as -1.
    if (!ok && status)
        *status = -1;
    // The TovraCFRef releases the bytes, so they are converted with false; true would release them
    // twice.
    return cfDataToQByteArray(out.get(), false);
}

bool tovraProcessIntResponse(const QByteArray &reply, int *status)
{
    int st = 0;
    // The server code that this call returns is dropped; tovraIntReplyCode is the function that
    // hands it on.
    activeSessionProcessIntResponse(cfOwn(qByteArrayToCFData(reply)).get(), &st);
    if (status)
        *status = st;
    return !tovraIsError(st);
}

QString tovraMessageCheckRequestString(int *status)
{
    int st = 0;
    CFStringRef text = activeSessionMessageCheckString(activeSessionContext(), &st);
    if (status)
        *status = st;
    return cfStringToQString(text, true);
}

QList<TovraCore::TovraInbox *> tovraMessageCheckResults(
    const QByteArray &reply, int *status, int *apiCode)
{
    int st = TOVRA_STATUS_UNKNOWN;
    // Stays -2 when no reply was opened, so the caller can tell that from a code the server sent.
    int api = -2;
    QList<TovraCore::TovraInbox *> stubs;
    if (reply.isEmpty()) {
        if (status)
            *status = st;
        if (apiCode)
            *apiCode = api;
        return stubs;
    }
    // Not a recursion: with the session context as first argument this is the core library's
    // function of the same name.
    CFArrayRef records = tovraMessageCheckResults(
        activeSessionContext(), cfOwn(qByteArrayToCFData(reply)).get(), &st, &api);
    if (status)
        *status = st;
    if (apiCode)
        *apiCode = api;
    if (tovraIsError(st) || api != 0) {
        // The library may return records along with an error, so they are freed on this path too.
        freeInboxMetaStorageArray(records);
        return stubs;
    }
    const CFIndex count = records ? CFArrayGetCount(records) : 0;
    for (CFIndex i = 0; i < count; ++i) {
        const auto *meta
            = static_cast<const TovraInboxMetaStorage *>(CFArrayGetValueAtIndex(records, i));
        if (!meta)
            continue;
        const QString senderUserID = cfStringToQString(meta->senderUserID, false);
        bool newSender = false;
        // Looked up again for each record, because an earlier record of the same reply may have
        // created the sender. newSender is set only if the creation worked; a record without
        // sender data still gets its stub.
        if (!TovraCore::TovraUser::findInList(senderUserID) && meta->sender)
            newSender = TovraCore::TovraUser::fromUserStorage(meta->sender, true, false) != nullptr;
        // The type arrives as text: "7" becomes 7, and a text that is no number becomes 0. The
        // strings are converted with false because they belong to the record.
        auto *stub = new TovraCore::TovraInbox(TovraCore::TovraMessage::Undownloaded, true,
            cfStringToQString(meta->msgID, false), cfStringToQString(meta->vGroupID, false),
            cfStringToQString(meta->type, false).toInt(), qint32(meta->readTimestamp),
            qint32(meta->timestamp), meta->usec, cfStringToQString(meta->senderAppID, false),
            senderUserID, 0);
        stub->convertedOutbox = nullptr;
        stub->bodyData.clear();
        stub->processed = false;
        stub->newSender = newSender;
        stubs.append(stub);
    }
    // Comes after the loop, since each meta pointer leads into these records.
    freeInboxMetaStorageArray(records);
    return stubs;
}

QString tovraDefaultServerHeaderString(int *status)
{
    int st = 0;
    CFStringRef text = activeSessionDefaultServerHeaderString(activeSessionContext(), &st);
    if (status)
        *status = st;
    return cfStringToQString(text, true);
}

namespace {

// The signed-in account's inner context; null without a session.
TovraContext *innerContext()
{
    int status = 0;
    TovraContext *context = activeSessionGetActiveContext(activeSessionContext(), &status);
    return tovraIsError(status) ? nullptr : context;
}

} // namespace

QByteArray tovraUserSigningKey()
{
    TovraContext *context = innerContext();
    // innerContext gives null for a missing session and for an error alike, so callers see empty
    // bytes in both cases.
    return context ? cfDataToQByteArray(tovraContextGetUserSigningKey(context), true)
                   : QByteArray();
}

QByteArray tovraUserSigningKeyHash()
{
    TovraContext *context = innerContext();
    return context ? cfDataToQByteArray(tovraContextGetUserSigningKeyHash(context), true)
                   : QByteArray();
}

QString tovraUserProfileGetRequestString(
    const QString &userId, qint32 profileTimeStamp, int *status)
{
    int st = 0;
    // The cfOwn temporaries live until the end of this whole statement, so both arguments stay
    // valid during the call and are released right after it.
    CFStringRef text = activeSessionGetUserProfileString(activeSessionContext(),
        cfOwn(qStringToCFString(userId)).get(), cfOwn(cfNumberFromInt(profileTimeStamp)).get(),
        &st);
    if (status)
        *status = st;
    const QString result = cfStringToQString(text, true);
    return tovraIsError(st) ? QString() : result;
}

QMap<QString, QByteArray> tovraUserProfileGetResult(
    const QByteArray &reply, int *status, int *apiCode)
{
    int st = 0;
    int api = -1;
    const auto profile = cfOwn(activeSessionProcessGetUserProfileResponse(
        activeSessionContext(), cfOwn(qByteArrayToCFData(reply)).get(), nullptr, &st, &api));
    if (status)
        *status = st;
    if (apiCode)
        *apiCode = api;
    QMap<QString, QByteArray> map;
    // The library may return no profile; the null check keeps CFDictionaryGetCount from being
    // called on it.
    const CFIndex count = profile ? CFDictionaryGetCount(profile.get()) : 0;
    if (count <= 0)
        return map;
    std::vector<const void *> keys(static_cast<size_t>(count));
    std::vector<const void *> values(static_cast<size_t>(count));
    CFDictionaryGetKeysAndValues(profile.get(), keys.data(), values.data());
    for (size_t i = 0; i < keys.size(); ++i) {
        const auto key = static_cast<CFStringRef>(keys[i]);
        const auto value = static_cast<CFTypeRef>(values[i]);
        // Only text keys with data or text values get into the map; a number, for instance, is
        // skipped. Texts are stored as UTF-8, so "Zoë" takes four bytes.
        if (!key || !value || CFGetTypeID(key) != CFStringGetTypeID())
            continue;
        // Borrowed from the dictionary: converted without releasing.
        if (CFGetTypeID(value) == CFDataGetTypeID())
            map.insert(cfStringToQString(key, false),
                cfDataToQByteArray(static_cast<CFDataRef>(value), false));
        else if (CFGetTypeID(value) == CFStringGetTypeID())
            map.insert(cfStringToQString(key, false),
                cfStringToQString(static_cast<CFStringRef>(value), false).toUtf8());
    }
    return map;
}

QString tovraUserProfileSetRequestString(const QByteArray &data, int *status)
{
    int st = 0;
    CFStringRef text = activeSessionSetUserProfileString(
        activeSessionContext(), cfOwn(qByteArrayToCFData(data)).get(), &st);
    if (status)
        *status = st;
    // Converted first so that the text is released, then dropped if the status is an error.
    const QString result = cfStringToQString(text, true);
    return tovraIsError(st) ? QString() : result;
}

bool tovraUserProfileSetResult(const QByteArray &reply, int *status)
{
    int st = 0;
    const bool ok = activeSessionProcessSetUserProfileResponse(
        activeSessionContext(), cfOwn(qByteArrayToCFData(reply)).get(), &st);
    if (status)
        *status = st;
    // Both have to agree: the library's own yes and a status that is no error.
    return ok && !tovraIsError(st);
}
