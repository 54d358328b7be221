// Contact-book lookups ("/getXUsers.php") and the two-factor QR codes: session requests and their
// replies.

#include "platform/tovracore/TovraCoreInternal.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace tvc;

namespace {

// Turns contact-book entries into sealed lookup requests and unpacks the replies into user records
// or strings. Both lookups flatten their entries to JSON and go through lookupText, which adds the
// operation name and a tag before sealing with the session. When the reply is opened, the tag it
// carries is compared with the text the caller passes in, so the caller has to keep the tag until
// then. Replies report through two channels: the status for the local outcome, and a second code
// copied from the reply's "api" field.
QJsonArray stringsOf(CFArrayRef array)
{
    QJsonArray out;
    // The null test runs first because CFArrayGetCount needs a real array; a null array therefore
    // gives an empty JSON list.
    for (CFIndex i = 0; array && i < CFArrayGetCount(array); ++i)
        out.append(textOf(static_cast<CFStringRef>(CFArrayGetValueAtIndex(array, i))));
    return out;
}

// Returns a new array that the caller owns, even for null input, where it is empty. The strings
// are shared by reference rather than duplicated, but later changes to the caller's array don't
// reach this one.
CFArrayRef copyStrings(CFArrayRef array)
{
    CFMutableArrayRef out = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    for (CFIndex i = 0; array && i < CFArrayGetCount(array); ++i) {
        const auto value = static_cast<CFStringRef>(CFArrayGetValueAtIndex(array, i));
        // Empty strings are kept: the entry's positions mean something to the caller.
        CFStringRef text = value ? static_cast<CFStringRef>(retained(value))
                                 : CFStringCreateWithCString(nullptr, "", kCFStringEncodingUTF8);
        CFArrayAppendValue(out, text);
        // The array took its own reference on append, so this drops the one obtained above and
        // leaves the array as the holder.
        CFRelease(text);
    }
    return out;
}

QJsonObject entryJson(const TovraContactBookEntry *entry)
{
    return { { QStringLiteral("id"), textOf(entry->identifier) },
        { QStringLiteral("name"), textOf(entry->name) },
        { QStringLiteral("emails"), stringsOf(entry->emails) },
        { QStringLiteral("phones"), stringsOf(entry->phones) } };
}

CFStringRef lookupText(TovraSessionCtx *ctx, const QJsonArray &entries, const QString &tag,
    const QString &op, int *status)
{
    // The session is resolved before the arguments are checked, so with a bad session and an empty
    // tag it is the session failure that gets reported.
    auto s = sessionFor(ctx, status);
    if (!s)
        return nullptr;
    if (entries.isEmpty() || tag.isEmpty()) {
        setStatus(status, TOVRA_STATUS_VALIDATION);
        return nullptr;
    }
    return sealedRequestString(*s,
        { { QStringLiteral("op"), op }, { QStringLiteral("tag"), tag },
            { QStringLiteral("entries"), entries } },
        status);
}

} // namespace

extern "C" {

TovraContactBookEntry *initContactBookEntry(
    CFArrayRef emails, CFArrayRef phones, CFStringRef name, CFStringRef identifier)
{
    auto *entry = counted(new TovraContactBookEntry);
    // The entry holds its own reference to each of these four fields; freeContactBookEntry gives
    // them back, so a field added here needs a matching release there.
    entry->emails = copyStrings(emails);
    entry->phones = copyStrings(phones);
    entry->name = static_cast<CFStringRef>(retained(name));
    entry->identifier = static_cast<CFStringRef>(retained(identifier));
    return entry;
}

void freeContactBookEntry(TovraContactBookEntry *entry)
{
    if (!entry)
        return;
    release(entry->emails);
    release(entry->phones);
    release(entry->name);
    release(entry->identifier);
    freeCounted(entry);
}

CFStringRef activeSessionContactScanString(
    TovraSessionCtx *ctx, CFArrayRef entries, CFStringRef tag, int *status)
{
    QJsonArray list;
    for (CFIndex i = 0; entries && i < CFArrayGetCount(entries); ++i) {
        // The elements are raw entry pointers, not CF objects. Null ones are skipped: an array of
        // one entry and one null sends one entry, while an array of nulls only ends in
        // TOVRA_STATUS_VALIDATION.
        const auto *entry
            = static_cast<const TovraContactBookEntry *>(CFArrayGetValueAtIndex(entries, i));
        if (entry)
            list.append(entryJson(entry));
    }
    return lookupText(ctx, list, textOf(tag), QStringLiteral("contactScan"), status);
}

CFStringRef activeSessionContactQueryString(
    TovraSessionCtx *ctx, const TovraContactBookEntry *entry, CFStringRef contactId, int *status)
{
    // A null entry leaves the list empty, which lookupText rejects as a validation error.
    QJsonArray list;
    if (entry)
        list.append(entryJson(entry));
    return lookupText(ctx, list, textOf(contactId), QStringLiteral("contactQuery"), status);
}

CFArrayRef tovraContactQueryProcessResult(
    TovraSessionCtx *ctx, CFDataRef reply, CFStringRef text, int *errorCode, int *status)
{
    // Set up front so that the early returns, including the tag mismatch, leave -1 instead of a
    // stale value.
    setStatus(errorCode, -1);
    QJsonObject json;
    auto s = openSessionReply(ctx, reply, status, &json);
    if (!s)
        return nullptr;
    // A reply to another lookup must not be taken for this one.
    if (json.value(QStringLiteral("tag")).toString() != textOf(text)) {
        setStatus(status, TOVRA_STATUS_DECRYPT);
        return nullptr;
    }
    setStatus(errorCode, json.value(QStringLiteral("api")).toInt(-1));
    // Created without callbacks because the elements are plain structs: the array neither retains
    // nor frees them, so releasing it alone leaves the users allocated.
    CFMutableArrayRef users = CFArrayCreateMutable(kCFAllocatorDefault, 0, nullptr);
    for (const QJsonValue &value : json.value(QStringLiteral("users")).toArray()) {
        const QJsonObject u = value.toObject();
        TovraUserStorage *user = userFromId(*s, ctx, u.value(QStringLiteral("id")).toString(),
            u.value(QStringLiteral("name")).toString());
        // Rows that yield no user are dropped, so the result can be shorter than the reply's list
        // and positions need not match.
        if (!user)
            continue;
        user->signingKey = newData(unb64(u.value(QStringLiteral("key"))));
        user->networkFlag = u.value(QStringLiteral("in_network")).toBool() ? 1 : 0;
        user->verified = -1;
        CFArrayAppendValue(users, user);
    }
    setStatus(status, TOVRA_STATUS_OK);
    return users;
}

CFArrayRef activeSessionProcessQRCodes(
    TovraSessionCtx *ctx, CFDataRef reply, int *apiCode, int *status)
{
    setStatus(apiCode, -1);
    QJsonObject json;
    if (!openSessionReply(ctx, reply, status, &json))
        return nullptr;
    setStatus(apiCode, json.value(QStringLiteral("api")).toInt(-1));
    // Set before the codes are looked at: a null result with TOVRA_STATUS_OK means the reply
    // opened but held no codes, and apiCode then carries what the reply reported.
    setStatus(status, TOVRA_STATUS_OK);
    const QJsonArray codes = json.value(QStringLiteral("codes")).toArray();
    if (codes.isEmpty())
        return nullptr;
    CFMutableArrayRef out = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    for (const QJsonValue &code : codes) {
        CFStringRef text = newString(code.toString());
        // An array with the CF type callbacks retains what it is given, so a null must not reach
        // the append.
        if (!text)
            continue;
        CFArrayAppendValue(out, text);
        CFRelease(text);
    }
    return out;
}

void activeSessionFreeQRCodes(CFArrayRef codes)
{
    // Each string's creating reference was dropped after its append, so releasing the array also
    // frees the strings nobody else has retained.
    release(codes);
}

} // extern "C"
