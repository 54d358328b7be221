#pragma once

// Conversions between Qt values and the core library's CoreFoundation Lite values. Stateless; any
// thread. Empty Qt values become null references (the library takes null as "absent"), and null or
// wrong-typed references become empty Qt values. A `release` flag makes the function CFRelease its
// CF input after converting it, a wrong-typed one too: the caller has handed its count over either
// way. Only cfArrayToQStringList leaves a value that is not an array alone.
//
// The call convention every core-library call follows:
//  1. build each input with these conversions (empty → null);
//  2. call the library; session calls take activeSessionContext() first, a status out last;
//  3. CFRelease every non-null input right after the call, whatever the outcome;
//  4. judge the outcome: status 1 for the value-encryption family, tovraIsError otherwise, and a
//     null result wherever a value was expected is a failure;
//  5. convert the returned value back with release = true;
//  6. records the library allocates are freed only with the library's own free function.

#include "platform/cflite/CFLite.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Element callbacks for an array of CFStrings that owns its elements: retain, release, no
// description, equal = CFStringCompare(a, b, 0) == 0.
extern const CFArrayCallBacks cfStringArrayCallBacks;

// New CFData (caller releases); null for an empty array.
CFDataRef qByteArrayToCFData(const QByteArray &bytes);
QByteArray cfDataToQByteArray(CFDataRef data, bool release);

// New UTF-8 CFString (caller releases); null for an empty string.
CFStringRef qStringToCFString(const QString &text);
// Read through the UTF-16 external representation; surrogate pairs are kept.
QString cfStringToQString(CFStringRef string, bool release);

// New numbers (caller releases): type 9, type 10 (32 bits), type 11.
CFNumberRef cfNumberFromInt(int value);
// A value outside 32 bits is kept whole as type 11 rather than truncated into type 10.
CFNumberRef cfNumberFromLong(long value);
CFNumberRef cfNumberFromLongLong(qint64 value);
// 0 for null, and 0 when the value does not fit 32 bits.
int cfNumberToLong(CFNumberRef number, bool release);
qint64 cfNumberToLongLong(CFNumberRef number, bool release);

// New mutable array without element callbacks holding one CFString per non-empty text (empty
// texts are left out; an empty list gives an empty array, never null). Each element carries
// exactly one count, owned through the array: free the array with cfArrayReleaseValues.
CFMutableArrayRef qStringListToCFArray(const QStringList &list);
// As qStringListToCFArray, but an empty text becomes an empty CFString element.
CFMutableArrayRef qStringListToCFArrayWithEmpty(const QStringList &list);
// Each element through cfStringToQString (elements are not released), in index order. A value
// that is not an array gives an empty list and is not released even when asked.
QStringList cfArrayToQStringList(CFArrayRef array, bool release);
// CFRelease of every element in index order, then of the array. Only for arrays without element
// callbacks whose elements carry one count each (as made by qStringListToCFArray).
void cfArrayReleaseValues(CFArrayRef array);

// Owns an array made by qStringListToCFArray(WithEmpty) and releases it with its elements; a
// temporary one lives to the end of the call it is passed to.
class CFStringArray
{
public:
    explicit CFStringArray(CFMutableArrayRef array)
        : m_array(array)
    { }
    ~CFStringArray()
    {
        if (m_array)
            cfArrayReleaseValues(m_array);
    }
    CFStringArray(const CFStringArray &) = delete;
    CFStringArray &operator=(const CFStringArray &) = delete;
    CFArrayRef get() const { return m_array; }

private:
    CFMutableArrayRef m_array;
};
