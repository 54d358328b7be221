/*
 * Implements a small part of the CoreFoundation C interface on C++ objects: data, strings,
 * numbers, arrays and dictionaries. Each value begins with a CFLiteObject header, whose typeId
 * lets untyped functions pick the concrete type and whose count starts at 1 for the creator.
 * CFRelease deletes a value when the count reaches zero, and container destructors then release
 * their elements. Containers handle elements through callback tables: the kCFType tables make them
 * share ownership, while null tables make them store bare pointers. Lookups hand out borrowed
 * pointers, which the caller must retain to keep.
 */
#include "platform/cflite/CFLite.h"

#include "platform/cflite/CFLiteTesting.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

// Only the address of an allocator matters: CFDataCreateWithBytesNoCopy compares it with
// kCFAllocatorNull, and the other functions ignore it or pass it along.
struct CFLiteAllocator
{
    int unused;
};

namespace {

// Numbering starts at 1 because CFGetTypeID returns 0 for null.
enum : CFTypeID {
    kDataTypeID = 1,
    kStringTypeID = 2,
    kNumberTypeID = 3,
    kArrayTypeID = 4,
    kDictionaryTypeID = 5,
};

// Number of values constructed and not yet destroyed, over all threads. The header's constructor
// and destructor maintain it, so a new kind is counted without extra code.
std::atomic<CFIndex> s_liveObjects { 0 };

const CFLiteAllocator s_nullAllocator {};

} // namespace

// Common header of every value: an atomic count (values cross threads) and the kind.
struct CFLiteObject
{
    explicit CFLiteObject(CFTypeID id)
        : typeId(id)
    {
        s_liveObjects.fetch_add(1);
    }
    // Virtual because CFRelease deletes through a CFLiteObject pointer, and the derived destructor
    // has to run to free bytes or release elements.
    virtual ~CFLiteObject() { s_liveObjects.fetch_sub(1); }
    CFLiteObject(const CFLiteObject &) = delete;
    CFLiteObject &operator=(const CFLiteObject &) = delete;

    std::atomic<CFIndex> refCount { 1 };
    const CFTypeID typeId;
};

// Bytes are held in one of two forms: a private copy in owned, or outside memory in view when
// isView is set. Read them through bytes() and length(), which choose the right form.
struct CFLiteData : CFLiteObject
{
    CFLiteData()
        : CFLiteObject(kDataTypeID)
    { }
    ~CFLiteData() override
    {
        if (freeView)
            std::free(const_cast<unsigned char *>(view));
    }

    std::vector<unsigned char> owned;
    // No-copy form: the bytes live elsewhere; freeView says whether they are ours to free().
    const unsigned char *view = nullptr;
    CFIndex viewLength = 0;
    bool isView = false;
    bool freeView = false;

    const unsigned char *bytes() const { return isView ? view : owned.data(); }
    CFIndex length() const { return isView ? viewLength : static_cast<CFIndex>(owned.size()); }
};

struct CFLiteString : CFLiteObject
{
    CFLiteString()
        : CFLiteObject(kStringTypeID)
    { }
    // Both forms are made at creation so that readers on any thread need no lock.
    std::string utf8;
    // UTF-16 code units in the machine's byte order. Length, comparison and hashing work on these,
    // not on the UTF-8 form.
    std::u16string utf16;
};

struct CFLiteNumber : CFLiteObject
{
    CFLiteNumber()
        : CFLiteObject(kNumberTypeID)
    { }
    // Holds every accepted type widened to long long; the type field only records what the creator
    // passed.
    long long value = 0;
    CFNumberType type = 0;
};

struct CFLiteArray : CFLiteObject
{
    CFLiteArray()
        : CFLiteObject(kArrayTypeID)
    { }
    ~CFLiteArray() override
    {
        // Without a release callback the array never owned its elements and leaves them alone.
        if (callBacks.release) {
            for (const void *v : values)
                callBacks.release(kCFAllocatorDefault, v);
        }
    }
    std::vector<const void *> values;
    CFArrayCallBacks callBacks {};
};

// Entries sit in a vector in insertion order and are searched one by one, so lookup time grows
// with the count and the hash callback plays no part in it.
struct CFLiteDictionary : CFLiteObject
{
    CFLiteDictionary()
        : CFLiteObject(kDictionaryTypeID)
    { }
    ~CFLiteDictionary() override
    {
        for (const auto &entry : entries) {
            if (keyCallBacks.release)
                keyCallBacks.release(kCFAllocatorDefault, entry.first);
            if (valueCallBacks.release)
                valueCallBacks.release(kCFAllocatorDefault, entry.second);
        }
    }
    std::vector<std::pair<const void *, const void *>> entries;
    CFDictionaryKeyCallBacks keyCallBacks {};
    CFDictionaryValueCallBacks valueCallBacks {};

    // Tries the address first and then the equal callback. With no such callback, two equal
    // strings at different addresses are different keys.
    std::vector<std::pair<const void *, const void *>>::iterator find(const void *key)
    {
        return std::find_if(entries.begin(), entries.end(), [&](const auto &entry) {
            return entry.first == key
                || (keyCallBacks.equal && keyCallBacks.equal(entry.first, key));
        });
    }
};

namespace {

// The concrete types inherit from CFLiteObject alone, so the address of a value is also that of
// its header, which this cast from an untyped pointer relies on. Nothing is checked: the pointer
// must come from this library or be null.
const CFLiteObject *object(CFTypeRef cf)
{
    return static_cast<const CFLiteObject *>(cf);
}

// Checked downcast that gives null for a null value or one of another kind. The id passed must be
// the one that T's constructor sets.
template <typename T> const T *as(CFTypeRef cf, CFTypeID id)
{
    const CFLiteObject *o = object(cf);
    return (o && o->typeId == id) ? static_cast<const T *>(o) : nullptr;
}

// Allocation failure becomes a null result: the library never throws to its C callers.
template <typename T> T *make()
{
    return new (std::nothrow) T;
}

// Expects a code point up to U+10FFFF that is not a surrogate. For U+1F600, subtracting 0x10000
// leaves 0xF600; its upper bits 0x3D give 0xD83D and its low ten bits 0x200 give 0xDE00.
void appendUtf16(std::u16string &out, char32_t cp)
{
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

// Uses the shortest form for the code point. U+20AC takes the three-byte branch: 0xE0 | 0x2, 0x80
// | 0x02 and 0x80 | 0x2C give E2 82 AC.
void appendUtf8(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Strict UTF-8 (no overlong forms, no encoded surrogates, nothing past U+10FFFF).
bool utf8ToUtf16(const unsigned char *s, size_t n, std::u16string &out)
{
    size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        char32_t cp;
        size_t extra;
        // These limits apply to the second byte only. After E0 a value below A0 would be overlong,
        // after ED one above 9F a surrogate, after F0 one below 90 overlong, and after F4 one
        // above 8F past U+10FFFF. Leads C0 and C1 could only start overlong forms and fall through
        // to the refusal.
        unsigned char lo = 0x80, hi = 0xBF;
        if (b < 0x80) {
            cp = b;
            extra = 0;
        } else if (b >= 0xC2 && b <= 0xDF) {
            cp = b & 0x1F;
            extra = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            cp = b & 0x0F;
            extra = 2;
            if (b == 0xE0)
                lo = 0xA0;
            else if (b == 0xED)
                hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            cp = b & 0x07;
            extra = 3;
            if (b == 0xF0)
                lo = 0x90;
            else if (b == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        // Since i < n, the subtraction cannot wrap; it gives the number of bytes left after the
        // lead byte.
        if (n - i - 1 < extra)
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            const unsigned char c = s[i + k];
            if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF))
                return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        appendUtf16(out, cp);
        i += extra + 1;
    }
    return true;
}

// Fails on a surrogate without its partner. The output may then hold a partial result, which the
// caller has to discard.
bool utf16ToUtf8(const std::u16string &units, std::string &out)
{
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
                return false;
            // Reverses the split in appendUtf16. For D83D DE00, 0x3D << 10 is 0xF400; adding 0x200
            // and 0x10000 gives 0x1F600.
            const char32_t cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            appendUtf8(out, cp);
            // The low half is already used, so the loop must not meet it as a lone surrogate.
            ++i;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return false;
        } else {
            appendUtf8(out, u);
        }
    }
    return true;
}

// CFNumberCreate and CFNumberGetValue both check this first, so past the int and long cases only
// long long can remain.
bool validNumberType(CFNumberType t)
{
    return t == kCFNumberIntType || t == kCFNumberLongType || t == kCFNumberLongLongType;
}

const void *retainCallBack(CFAllocatorRef, const void *value)
{
    return CFRetain(value);
}

void releaseCallBack(CFAllocatorRef, const void *value)
{
    CFRelease(value);
}

// Strings with the same units and numbers with the same value hash alike wherever they are stored,
// in line with CFEqual for those kinds. For "ab" h goes from 5381 to 5381 * 33 + 97 = 177670 and
// then to 177670 * 33 + 98 = 5863208.
CFHashCode hashCallBack(const void *value)
{
    if (const auto *s = as<CFLiteString>(value, kStringTypeID)) {
        CFHashCode h = 5381;
        for (char16_t u : s->utf16)
            h = h * 33 + u;
        return h;
    }
    if (const auto *n = as<CFLiteNumber>(value, kNumberTypeID))
        return static_cast<CFHashCode>(n->value);
    return reinterpret_cast<CFHashCode>(value);
}

const char *kindName(CFTypeID id)
{
    switch (id) {
    case kDataTypeID:
        return "CFData";
    case kStringTypeID:
        return "CFString";
    case kNumberTypeID:
        return "CFNumber";
    case kArrayTypeID:
        return "CFArray";
    case kDictionaryTypeID:
        return "CFDictionary";
    default:
        return "CFType";
    }
}

} // namespace

extern "C" {

// As the deallocator of CFDataCreateWithBytesNoCopy this means that the bytes are not to be freed.
const CFAllocatorRef kCFAllocatorNull = &s_nullAllocator;

// With these tables a container retains what it stores, releases it on replacement or destruction,
// and compares keys with CFEqual instead of by address.
const CFArrayCallBacks kCFTypeArrayCallBacks
    = { 0, retainCallBack, releaseCallBack, nullptr, CFEqual };
const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks
    = { 0, retainCallBack, releaseCallBack, nullptr, CFEqual, hashCallBack };
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks
    = { 0, retainCallBack, releaseCallBack, nullptr, CFEqual };

CFIndex cfliteLiveObjectCount(void)
{
    return s_liveObjects.load();
}

/* ---- Any value ---- */

CFTypeRef CFRetain(CFTypeRef cf)
{
    // Relaxed order is enough: the caller already holds a reference, so the value cannot disappear
    // meanwhile, and a retain hands no data to another thread.
    if (cf)
        const_cast<CFLiteObject *>(object(cf))->refCount.fetch_add(1, std::memory_order_relaxed);
    return cf;
}

void CFRelease(CFTypeRef cf)
{
    if (!cf)
        return;
    // fetch_sub returns the count before the decrement, so a result of 1 means that the last
    // reference has just gone.
    auto *o = const_cast<CFLiteObject *>(object(cf));
    // acq_rel: the thread that frees must see every write made before other threads released.
    if (o->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete o;
}

// Only a snapshot: another thread may change the count before the caller looks at it, so it must
// not decide whether a value can be freed.
CFIndex CFGetRetainCount(CFTypeRef cf)
{
    return cf ? object(cf)->refCount.load() : 0;
}

CFTypeID CFGetTypeID(CFTypeRef cf)
{
    return cf ? object(cf)->typeId : 0;
}

// Two nulls are equal, and null equals nothing else. Numbers compare by value whatever their
// recorded type, so an int 5 equals a long long 5. Arrays and dictionaries reach the default
// branch and are equal only to themselves.
Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2)
{
    if (cf1 == cf2)
        return true;
    if (!cf1 || !cf2 || object(cf1)->typeId != object(cf2)->typeId)
        return false;
    switch (object(cf1)->typeId) {
    case kStringTypeID:
        return CFStringCompare(static_cast<CFStringRef>(cf1), static_cast<CFStringRef>(cf2), 0)
            == kCFCompareEqualTo;
    case kDataTypeID: {
        const auto *a = static_cast<const CFLiteData *>(cf1);
        const auto *b = static_cast<const CFLiteData *>(cf2);
        // Empty data may have a null pointer, which memcmp must not receive even for zero bytes.
        return a->length() == b->length()
            && (a->length() == 0
                || std::memcmp(a->bytes(), b->bytes(), static_cast<size_t>(a->length())) == 0);
    }
    case kNumberTypeID:
        return static_cast<const CFLiteNumber *>(cf1)->value
            == static_cast<const CFLiteNumber *>(cf2)->value;
    default:
        return false;
    }
}

void CFShow(CFTypeRef cf)
{
    // Kind and size only: the values carry keys, passwords and message texts.
    if (!cf) {
        std::fprintf(stderr, "(null)\n");
        return;
    }
    const CFTypeID id = object(cf)->typeId;
    CFIndex size = 0;
    switch (id) {
    case kDataTypeID:
        size = CFDataGetLength(static_cast<CFDataRef>(cf));
        break;
    case kStringTypeID:
        size = CFStringGetLength(static_cast<CFStringRef>(cf));
        break;
    case kArrayTypeID:
        size = CFArrayGetCount(static_cast<CFArrayRef>(cf));
        break;
    case kDictionaryTypeID:
        size = CFDictionaryGetCount(static_cast<CFDictionaryRef>(cf));
        break;
    // Numbers end up here and are printed with size 0.
    default:
        break;
    }
    std::fprintf(stderr, "<%s %p [%ld]>\n", kindName(id), cf, static_cast<long>(size));
}

/* ---- Data ---- */

CFTypeID CFDataGetTypeID(void)
{
    return kDataTypeID;
}

CFDataRef CFDataCreate(CFAllocatorRef, const unsigned char *bytes, CFIndex length)
{
    if (length < 0 || (!bytes && length > 0))
        return nullptr;
    auto *d = make<CFLiteData>();
    if (!d)
        return nullptr;
    // For null bytes with length 0 both ends of the range are null, which gives an empty vector.
    d->owned.assign(bytes, bytes + length);
    return d;
}

// Wraps the memory without copying it. With kCFAllocatorNull the caller keeps the bytes and must
// let them outlive the value. With anything else, a null deallocator included, the value takes
// them over and calls std::free on them at the end, so they must come from malloc. After a null
// return they still belong to the caller.
CFDataRef CFDataCreateWithBytesNoCopy(
    CFAllocatorRef, const unsigned char *bytes, CFIndex length, CFAllocatorRef bytesDeallocator)
{
    if (length < 0 || (!bytes && length > 0))
        return nullptr;
    auto *d = make<CFLiteData>();
    if (!d)
        return nullptr;
    d->isView = true;
    d->view = bytes;
    d->viewLength = length;
    d->freeView = bytesDeallocator != kCFAllocatorNull;
    return d;
}

CFIndex CFDataGetLength(CFDataRef data)
{
    return data ? data->length() : 0;
}

// The pointer is borrowed and must not be used after the data has been released.
const unsigned char *CFDataGetBytePtr(CFDataRef data)
{
    return data ? data->bytes() : nullptr;
}

/* ---- Strings ---- */

CFTypeID CFStringGetTypeID(void)
{
    return kStringTypeID;
}

// strlen stops at the first zero byte, so this suits UTF-8 text. UTF-16 input has to go through
// CFStringCreateWithBytes with an explicit length.
CFStringRef CFStringCreateWithCString(
    CFAllocatorRef allocator, const char *cStr, CFStringEncoding encoding)
{
    if (!cStr)
        return nullptr;
    return CFStringCreateWithBytes(allocator, reinterpret_cast<const unsigned char *>(cStr),
        static_cast<CFIndex>(std::strlen(cStr)), encoding, false);
}

// Converts into locals first, so malformed input returns null before any object exists.
// isExternalRepresentation matters only for the Unicode encoding; a byte order mark in UTF-8 input
// stays in the string.
CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const unsigned char *bytes, CFIndex numBytes,
    CFStringEncoding encoding, Boolean isExternalRepresentation)
{
    if (numBytes < 0 || (!bytes && numBytes > 0))
        return nullptr;
    const size_t n = static_cast<size_t>(numBytes);
    std::string utf8;
    std::u16string utf16;
    if (encoding == kCFStringEncodingUTF8) {
        if (!utf8ToUtf16(bytes, n, utf16))
            return nullptr;
        utf8.assign(reinterpret_cast<const char *>(bytes), n);
    } else if (encoding == kCFStringEncodingUnicode) {
        if (n % 2 != 0)
            return nullptr;
        utf16.resize(n / 2);
        // Copied bytewise because the input need not be aligned for char16_t.
        if (n)
            std::memcpy(&utf16[0], bytes, n);
        // A first unit of 0xFFFE is a byte order mark read in the wrong order, so all units are
        // swapped; the mark then reads 0xFEFF and is removed below. On a little-endian machine the
        // bytes FE FF 00 41 load as FFFE 4100, become FEFF 0041 and end as "A".
        if (isExternalRepresentation && !utf16.empty()) {
            if (utf16.front() == 0xFFFE) {
                for (char16_t &u : utf16)
                    u = static_cast<char16_t>((u << 8) | (u >> 8));
            }
            if (utf16.front() == 0xFEFF)
                utf16.erase(0, 1);
        }
        // This also validates the units: a lone surrogate makes the creation fail.
        if (!utf16ToUtf8(utf16, utf8))
            return nullptr;
    } else {
        return nullptr;
    }
    auto *s = make<CFLiteString>();
    if (!s)
        return nullptr;
    s->utf8 = std::move(utf8);
    s->utf16 = std::move(utf16);
    return s;
}

// UTF-8 output carries no byte order mark. Unicode output starts with one in the machine's order,
// so "A" gives FF FE 41 00 on a little-endian machine, and CFStringCreateWithBytes can read it
// back as an external representation. The last argument is ignored.
CFDataRef CFStringCreateExternalRepresentation(
    CFAllocatorRef allocator, CFStringRef theString, CFStringEncoding encoding, unsigned char)
{
    if (!theString)
        return nullptr;
    if (encoding == kCFStringEncodingUTF8) {
        return CFDataCreate(allocator,
            reinterpret_cast<const unsigned char *>(theString->utf8.data()),
            static_cast<CFIndex>(theString->utf8.size()));
    }
    if (encoding != kCFStringEncodingUnicode)
        return nullptr;
    std::u16string units;
    units.reserve(theString->utf16.size() + 1);
    units.push_back(0xFEFF);
    units += theString->utf16;
    return CFDataCreate(allocator, reinterpret_cast<const unsigned char *>(units.data()),
        static_cast<CFIndex>(units.size() * sizeof(char16_t)));
}

CFComparisonResult CFStringCompare(
    CFStringRef theString1, CFStringRef theString2, CFStringCompareFlags)
{
    if (theString1 == theString2)
        return kCFCompareEqualTo;
    if (!theString1)
        return kCFCompareLessThan;
    if (!theString2)
        return kCFCompareGreaterThan;
    // Orders by code unit and not by code point: U+1F600 starts with D83D and so sorts before
    // U+FF5E. The flags have no effect.
    const int c = theString1->utf16.compare(theString2->utf16);
    return c < 0 ? kCFCompareLessThan : (c > 0 ? kCFCompareGreaterThan : kCFCompareEqualTo);
}

// Counts UTF-16 units, so U+1F600 counts as 2. It is not a buffer size for the UTF-8 form.
CFIndex CFStringGetLength(CFStringRef theString)
{
    return theString ? static_cast<CFIndex>(theString->utf16.size()) : 0;
}

// Upper bound in bytes, without terminator or byte order mark. Three per unit is enough for UTF-8,
// since a surrogate pair takes four bytes for two units. Five units give 15, so a buffer for
// CFStringGetCString needs 16.
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding)
{
    if (length < 0)
        return kCFNotFound;
    const CFIndex factor
        = encoding == kCFStringEncodingUTF8 ? 3 : (encoding == kCFStringEncodingUnicode ? 2 : 0);
    // Dividing the limit avoids the signed overflow that multiplying first could cause.
    if (factor == 0 || length > std::numeric_limits<CFIndex>::max() / factor)
        return kCFNotFound;
    return length * factor;
}

Boolean CFStringGetCString(
    CFStringRef theString, char *buffer, CFIndex bufferSize, CFStringEncoding encoding)
{
    // The size must include the terminator, so "abc" needs 4. Negative sizes are refused before
    // the cast, which would turn them into huge values. On a false return the buffer is untouched.
    if (!theString || !buffer || encoding != kCFStringEncodingUTF8 || bufferSize < 0
        || static_cast<size_t>(bufferSize) < theString->utf8.size() + 1)
        return false;
    std::memcpy(buffer, theString->utf8.c_str(), theString->utf8.size() + 1);
    return true;
}

// Points into the string itself and stays valid only as long as the string does.
const char *CFStringGetCStringPtr(CFStringRef theString, CFStringEncoding encoding)
{
    if (!theString || encoding != kCFStringEncodingUTF8)
        return nullptr;
    return theString->utf8.c_str();
}

/* ---- Numbers ---- */

CFTypeID CFNumberGetTypeID(void)
{
    return kNumberTypeID;
}

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType theType, const void *valuePtr)
{
    if (!valuePtr || !validNumberType(theType))
        return nullptr;
    auto *n = make<CFLiteNumber>();
    if (!n)
        return nullptr;
    n->type = theType;
    switch (theType) {
    case kCFNumberIntType:
        n->value = *static_cast<const int *>(valuePtr);
        break;
    // The long type is read as 32 bits here and in CFNumberGetValue. Callers must pass an int32_t,
    // not a C long, which is 64 bits wide on many platforms.
    case kCFNumberLongType:
        n->value = *static_cast<const int32_t *>(valuePtr);
        break;
    default:
        n->value = *static_cast<const long long *>(valuePtr);
        break;
    }
    return n;
}

CFNumberType CFNumberGetType(CFNumberRef number)
{
    return number ? number->type : 0;
}

Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void *valuePtr)
{
    if (!number || !valuePtr || !validNumberType(theType))
        return false;
    const long long v = number->value;
    if (theType == kCFNumberLongLongType) {
        *static_cast<long long *>(valuePtr) = v;
        return true;
    }
    // For 4294967301, which is 2^32 + 5, the caller gets 5 and a false result.
    const bool fits
        = v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
    // Keep the low 32 bits, as a C cast would; the false return tells the caller.
    const auto truncated = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
    if (theType == kCFNumberIntType)
        *static_cast<int *>(valuePtr) = truncated;
    else
        *static_cast<int32_t *>(valuePtr) = truncated;
    return fits;
}

/* ---- Arrays ---- */

CFTypeID CFArrayGetTypeID(void)
{
    return kArrayTypeID;
}

CFMutableArrayRef CFArrayCreateMutable(
    CFAllocatorRef, CFIndex capacity, const CFArrayCallBacks *callBacks)
{
    if (capacity < 0)
        return nullptr;
    auto *a = make<CFLiteArray>();
    if (!a)
        return nullptr;
    if (callBacks)
        a->callBacks = *callBacks;
    // The capacity is a hint and not a limit. The reservation stops at 65536 entries, so a huge
    // figure does not allocate up front, and the vector grows beyond it when needed.
    a->values.reserve(static_cast<size_t>(std::min<CFIndex>(capacity, 1 << 16)));
    return a;
}

CFArrayRef CFArrayCreate(CFAllocatorRef allocator, const void **values, CFIndex numValues,
    const CFArrayCallBacks *callBacks)
{
    if (numValues < 0 || (!values && numValues > 0))
        return nullptr;
    CFMutableArrayRef a = CFArrayCreateMutable(allocator, numValues, callBacks);
    if (!a)
        return nullptr;
    // Appending one by one sends each element through the retain callback, which balances the
    // release in the destructor.
    for (CFIndex i = 0; i < numValues; ++i)
        CFArrayAppendValue(a, values[i]);
    return a;
}

void CFArrayAppendValue(CFMutableArrayRef theArray, const void *value)
{
    if (!theArray)
        return;
    // What the callback returns is stored, and it need not be the pointer that was passed in.
    if (theArray->callBacks.retain)
        value = theArray->callBacks.retain(kCFAllocatorDefault, value);
    theArray->values.push_back(value);
}

CFIndex CFArrayGetCount(CFArrayRef theArray)
{
    return theArray ? static_cast<CFIndex>(theArray->values.size()) : 0;
}

// The element is borrowed and not retained. An index out of range gives null, which looks the same
// as a stored null.
const void *CFArrayGetValueAtIndex(CFArrayRef theArray, CFIndex idx)
{
    if (!theArray || idx < 0 || static_cast<size_t>(idx) >= theArray->values.size())
        return nullptr;
    return theArray->values[static_cast<size_t>(idx)];
}

/* ---- Dictionaries ---- */

CFTypeID CFDictionaryGetTypeID(void)
{
    return kDictionaryTypeID;
}

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex capacity,
    const CFDictionaryKeyCallBacks *keyCallBacks, const CFDictionaryValueCallBacks *valueCallBacks)
{
    if (capacity < 0)
        return nullptr;
    auto *d = make<CFLiteDictionary>();
    if (!d)
        return nullptr;
    // Without a table the callbacks stay null: keys then match by address alone, and the
    // dictionary neither retains nor releases them.
    if (keyCallBacks)
        d->keyCallBacks = *keyCallBacks;
    if (valueCallBacks)
        d->valueCallBacks = *valueCallBacks;
    d->entries.reserve(static_cast<size_t>(std::min<CFIndex>(capacity, 1 << 16)));
    return d;
}

void CFDictionarySetValue(CFMutableDictionaryRef theDict, const void *key, const void *value)
{
    if (!theDict)
        return;
    // Retain before release: the new value may be the old one.
    if (theDict->valueCallBacks.retain)
        value = theDict->valueCallBacks.retain(kCFAllocatorDefault, value);
    auto it = theDict->find(key);
    if (it != theDict->entries.end()) {
        // The key already stored stays in place, so the key passed in is not retained, and the
        // entry keeps its position.
        const void *old = it->second;
        it->second = value;
        if (theDict->valueCallBacks.release)
            theDict->valueCallBacks.release(kCFAllocatorDefault, old);
        return;
    }
    if (theDict->keyCallBacks.retain)
        key = theDict->keyCallBacks.retain(kCFAllocatorDefault, key);
    theDict->entries.emplace_back(key, value);
}

const void *CFDictionaryGetValue(CFDictionaryRef theDict, const void *key)
{
    if (!theDict)
        return nullptr;
    // find returns a mutable iterator and so is not const; nothing is changed through it here.
    auto *d = const_cast<CFLiteDictionary *>(theDict);
    auto it = d->find(key);
    return it == d->entries.end() ? nullptr : it->second;
}

CFIndex CFDictionaryGetCount(CFDictionaryRef theDict)
{
    return theDict ? static_cast<CFIndex>(theDict->entries.size()) : 0;
}

// Each array that is not null needs room for CFDictionaryGetCount entries. The same index in both
// belongs to one entry, in insertion order, and the pointers are borrowed.
void CFDictionaryGetKeysAndValues(CFDictionaryRef theDict, const void **keys, const void **values)
{
    if (!theDict)
        return;
    for (size_t i = 0; i < theDict->entries.size(); ++i) {
        if (keys)
            keys[i] = theDict->entries[i].first;
        if (values)
            values[i] = theDict->entries[i].second;
    }
}

} // extern "C"
