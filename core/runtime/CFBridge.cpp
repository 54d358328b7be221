/*
 * Converts in both directions between Qt values and CoreFoundation Lite references. The functions
 * towards CF create a new object whose count belongs to the caller. The functions back check for
 * null and the type first, copy the contents into Qt memory and only then give up the input's
 * count if asked, so the result does not depend on the CF object. Lists go through stringArray,
 * whose elements are counted by hand; cfArrayReleaseValues is its counterpart.
 */
#include "core/runtime/CFBridge.h"

#include <cstring>
#include <limits>

namespace {

// CFArray stores the pointer this returns; CFRetain returns its argument, so the array holds the
// same string with one count more.
const void *retainString(CFAllocatorRef, const void *value)
{
    return CFRetain(value);
}

void releaseString(CFAllocatorRef, const void *value)
{
    CFRelease(value);
}

// Option 0 compares literally and with case, so "Ab" and "ab" differ. The casts are unchecked:
// both elements must be CFStrings.
Boolean equalStrings(const void *a, const void *b)
{
    return CFStringCompare(static_cast<CFStringRef>(a), static_cast<CFStringRef>(b), 0)
        == kCFCompareEqualTo;
}

// CFGetTypeID must not be given null, so callers test the reference first.
bool hasType(CFTypeRef value, CFTypeID type)
{
    return CFGetTypeID(value) == type;
}

// A caller that asks for the release hands its count over whatever the value turns out to be.
void releaseIfAsked(CFTypeRef value, bool release)
{
    if (release && value)
        CFRelease(value);
}

// Shared builder of both list conversions. Since skipped texts leave no gap, element indexes match
// list indexes only when nothing was skipped.
CFMutableArrayRef stringArray(const QStringList &list, CFIndex capacity, bool keepEmpty)
{
    // No element callbacks: each element keeps the single count from its creation, and
    // cfArrayReleaseValues gives exactly that one back.
    CFMutableArrayRef array = CFArrayCreateMutable(kCFAllocatorDefault, capacity, nullptr);
    if (!array)
        return nullptr;
    for (const QString &text : list) {
        // qStringToCFString maps an empty text to null, so a kept empty string has to be created
        // here directly. With keepEmpty, "a", "", "b" gives three elements; without it, two.
        CFStringRef element = text.isEmpty()
            ? (keepEmpty ? CFStringCreateWithCString(kCFAllocatorDefault, "", kCFStringEncodingUTF8)
                         : nullptr)
            : qStringToCFString(text);
        // A null element is left out, whether the text was empty or its creation failed.
        // cfArrayReleaseValues relies on this, because CFRelease must not be given null.
        if (element)
            CFArrayAppendValue(array, element);
    }
    return array;
}

} // namespace

// In field order: version 0, retain, release, no description callback, equality. An array created
// with these takes its own count on each element, unlike the arrays from stringArray.
const CFArrayCallBacks cfStringArrayCallBacks
    = { 0, retainString, releaseString, nullptr, equalStrings };

CFDataRef qByteArrayToCFData(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return nullptr;
    return CFDataCreate(kCFAllocatorDefault,
        reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size());
}

QByteArray cfDataToQByteArray(CFDataRef data, bool release)
{
    if (!data || !hasType(data, CFDataGetTypeID())) {
        releaseIfAsked(data, release);
        return {};
    }
    const CFIndex length = CFDataGetLength(data);
    QByteArray bytes;
    // QByteArray takes an int length here, so data longer than an int can hold yields an empty
    // result instead of a cut one. This constructor copies the bytes, which lets the data be
    // released right after.
    if (length > 0 && length <= std::numeric_limits<int>::max())
        bytes = QByteArray(reinterpret_cast<const char *>(CFDataGetBytePtr(data)), int(length));
    if (release)
        CFRelease(data);
    return bytes;
}

CFStringRef qStringToCFString(const QString &text)
{
    if (text.isEmpty())
        return nullptr;
    return CFStringCreateWithCString(
        kCFAllocatorDefault, text.toUtf8().constData(), kCFStringEncodingUTF8);
}

QString cfStringToQString(CFStringRef string, bool release)
{
    if (!string || !hasType(string, CFStringGetTypeID())) {
        releaseIfAsked(string, release);
        return {};
    }
    QString text;
    // Loss byte 0 allows no substitution: a string that cannot be converted gives null, not
    // altered text.
    CFDataRef rep = CFStringCreateExternalRepresentation(
        kCFAllocatorDefault, string, kCFStringEncodingUnicode, 0);
    if (rep) {
        // Skip the byte-order mark; the units follow in host order.
        const CFIndex units = (CFDataGetLength(rep) - 2) / 2;
        // "ab" arrives as 6 bytes, 2 for the mark and 4 for the text, so units is 2. A
        // representation holding just the mark gives 0 and is not copied.
        if (units > 0 && units <= std::numeric_limits<int>::max()) {
            text.resize(int(units));
            memcpy(text.data(), CFDataGetBytePtr(rep) + 2, size_t(units) * 2);
        }
        CFRelease(rep);
    } else {
        CFShow(string);
    }
    if (release)
        CFRelease(string);
    return text;
}

CFNumberRef cfNumberFromInt(int value)
{
    return CFNumberCreate(kCFAllocatorDefault, kCFNumberIntType, &value);
}

CFNumberRef cfNumberFromLong(long value)
{
    // With a 64-bit long, 3000000000 exceeds 2147483647 and takes the wide type; where long has 32
    // bits this branch is not reached.
    if (value < std::numeric_limits<int32_t>::min()
        || value > std::numeric_limits<int32_t>::max()) {
        const long long wide = value;
        return CFNumberCreate(kCFAllocatorDefault, kCFNumberLongLongType, &wide);
    }
    const int32_t narrow = int32_t(value);
    return CFNumberCreate(kCFAllocatorDefault, kCFNumberLongType, &narrow);
}

CFNumberRef cfNumberFromLongLong(qint64 value)
{
    const long long wide = value;
    return CFNumberCreate(kCFAllocatorDefault, kCFNumberLongLongType, &wide);
}

int cfNumberToLong(CFNumberRef number, bool release)
{
    if (!number || !hasType(number, CFNumberGetTypeID())) {
        releaseIfAsked(number, release);
        return 0;
    }
    int32_t value = 0;
    // A value past 32 bits would come back truncated: report it as absent instead.
    if (!CFNumberGetValue(number, kCFNumberLongType, &value))
        value = 0;
    if (release)
        CFRelease(number);
    return value;
}

qint64 cfNumberToLongLong(CFNumberRef number, bool release)
{
    if (!number || !hasType(number, CFNumberGetTypeID())) {
        releaseIfAsked(number, release);
        return 0;
    }
    long long value = 0;
    CFNumberGetValue(number, kCFNumberLongLongType, &value);
    if (release)
        CFRelease(number);
    return value;
}

CFMutableArrayRef qStringListToCFArray(const QStringList &list)
{
    // At most one element is added per text, so the list's size is an upper bound for the array.
    return stringArray(list, list.size(), false);
}

CFMutableArrayRef qStringListToCFArrayWithEmpty(const QStringList &list)
{
    return stringArray(list, 0, true);
}

QStringList cfArrayToQStringList(CFArrayRef array, bool release)
{
    QStringList list;
    if (!array || !hasType(array, CFArrayGetTypeID()))
        return list;
    const CFIndex count = CFArrayGetCount(array);
    list.reserve(int(qMin<CFIndex>(count, std::numeric_limits<int>::max())));
    // An element that is null or not a string still appends an empty QString, so list positions
    // keep matching array positions.
    for (CFIndex i = 0; i < count; ++i)
        list.append(
            cfStringToQString(static_cast<CFStringRef>(CFArrayGetValueAtIndex(array, i)), false));
    // This gives back the array's own count only. Elements of an array without callbacks keep
    // theirs.
    if (release)
        CFRelease(array);
    return list;
}

void cfArrayReleaseValues(CFArrayRef array)
{
    if (!array)
        return;
    const CFIndex count = CFArrayGetCount(array);
    // The elements go first, since their pointers can be read only while the array still exists.
    for (CFIndex i = 0; i < count; ++i)
        CFRelease(CFArrayGetValueAtIndex(array, i));
    CFRelease(array);
}
