// Core-library adapter of the contact lookups: address-book entries, their request texts and the
// users of a reply.

#include "core/model/TovraModelCore.h"
#include "core/model/TovraUser.h"
#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraActiveSession.h"
#include "core/runtime/TovraCFRef.h"
#include "platform/tovracore/TovraCore.h"

namespace TovraCore::ModelCore {

namespace {

// Gives the library a valid status address when the caller passed null, and clears it so that the
// later error checks do not read an unset value.
int *statusOut(int *status, int &local)
{
    int *out = status ? status : &local;
    *out = 0;
    return out;
}

// The converted strings and arrays are temporaries that live until the full expression ends, so
// they are valid during the call and released right after it. The returned entry belongs to the
// caller, who frees it with freeContactBookEntry.
TovraContactBookEntry *makeEntry(const ContactLookupEntry &entry)
{
    return initContactBookEntry(CFStringArray(qStringListToCFArrayWithEmpty(entry.emails)).get(),
        CFStringArray(qStringListToCFArrayWithEmpty(entry.phones)).get(),
        cfOwn(qStringToCFString(entry.name)).get(), cfOwn(qStringToCFString(entry.id)).get());
}

} // namespace

QString contactScanString(const QList<ContactLookupEntry> &entries, const QString &tag, int *status)
{
    int local;
    int *st = statusOut(status, local);
    // The entries are plain library structures, not Core Foundation objects. With null callbacks
    // the array neither retains nor releases them, which is why releasing the list alone would
    // leak them. The capacity 0 sets no size limit.
    CFMutableArrayRef list = CFArrayCreateMutable(kCFAllocatorDefault, 0, nullptr);
    for (const ContactLookupEntry &entry : entries)
        CFArrayAppendValue(list, makeEntry(entry));
    const QString text = cfStringToQString(activeSessionContactScanString(activeSessionContext(),
                                               list, cfOwn(qStringToCFString(tag)).get(), st),
        true);
    // The library copies what it needs: the entries are ours to free.
    for (CFIndex i = 0; i < CFArrayGetCount(list); ++i)
        freeContactBookEntry(static_cast<TovraContactBookEntry *>(
            const_cast<void *>(CFArrayGetValueAtIndex(list, i))));
    // Released only after the loop, which still reads the entry pointers out of it.
    CFRelease(list);
    // An error status discards the text even if the library returned some, so callers can take any
    // non-empty text as good.
    return tovraIsError(*st) ? QString() : text;
}

QString contactQueryString(const ContactLookupEntry &entry, int *status)
{
    int local;
    int *st = statusOut(status, local);
    TovraContactBookEntry *record = makeEntry(entry);
    // The contact's id goes in twice: inside the record and as the tag of the request.
    const QString text
        = cfStringToQString(activeSessionContactQueryString(activeSessionContext(), record,
                                cfOwn(qStringToCFString(entry.id)).get(), st),
            true);
    freeContactBookEntry(record);
    return tovraIsError(*st) ? QString() : text;
}

QList<TovraUser *> contactLookupResult(
    const QByteArray &reply, const QString &text, bool markFoundNow, int *errorCode, int *status)
{
    int local;
    int *st = statusOut(status, local);
    // Stays -1 unless the library sets it, so an unprocessed reply cannot pass for the good code
    // 0.
    int code = -1;
    CFArrayRef records = tovraContactQueryProcessResult(activeSessionContext(),
        cfOwn(qByteArrayToCFData(reply)).get(), cfOwn(qStringToCFString(text)).get(), &code, st);
    // Written before the early return, so a reply without users still reports its code.
    if (errorCode)
        *errorCode = code;
    if (!records)
        return {};
    // The users are built while the records still exist; the array is freed only afterwards.
    const QList<TovraUser *> users
        = TovraUser::fromUserStorageArray(records, true, true, markFoundNow);
    TovraUserStorageFreeArray(records);
    return users;
}

} // namespace TovraCore::ModelCore
