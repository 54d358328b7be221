/*
 * CoreFoundation Lite: the small reference-counted value library in which the core library takes
 * and returns data (data, strings, numbers, arrays, dictionaries). Plain C interface, usable from
 * C and C++.
 *
 * Ownership (Create/Get rule):
 *  - every function with "Create" or "Copy" in its name returns a new reference (+1) that the
 *    caller gives back with CFRelease;
 *  - every "Get" function returns a borrowed pointer, valid while the object it came from lives.
 *  - CFRelease(NULL) and CFRetain(NULL) are tolerated and do nothing.
 *  - Reference counts are atomic: a value may be retained and released on any thread. Values are
 *    immutable after creation; a mutable array or dictionary is filled by one thread before it is
 *    handed on (the containers take no lock).
 *  - Allocator arguments are accepted for compatibility; only kCFAllocatorDefault (NULL) exists,
 *    except for the bytes deallocator of CFDataCreateWithBytesNoCopy (see there).
 */
#ifndef TOVRA_PLATFORM_CFLITE_H
#define TOVRA_PLATFORM_CFLITE_H

#include "platform/cflite/CFLiteTypes.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Basic types ---------------------------------------------------------------------------- */

typedef unsigned char Boolean;
typedef long CFIndex;
typedef unsigned long CFTypeID;
typedef unsigned long CFOptionFlags;
typedef unsigned long CFHashCode;
typedef uint32_t CFStringEncoding;
typedef CFIndex CFNumberType;
typedef CFIndex CFComparisonResult;
typedef CFOptionFlags CFStringCompareFlags;
/* The reference types (CFTypeRef, CFDataRef, CFArrayRef, ...) are in CFLiteTypes.h. */

/* ---- Constants ------------------------------------------------------------------------------ */

/* The default allocator is the null reference. */
#define kCFAllocatorDefault ((CFAllocatorRef)NULL)
/* "Do not free the bytes": the bytes deallocator of a no-copy data value that only views memory. */
extern const CFAllocatorRef kCFAllocatorNull;

#define kCFStringEncodingUTF8 ((CFStringEncoding)0x08000100)
/* UTF-16 in host byte order; an external representation starts with the BOM 0xFEFF. */
#define kCFStringEncodingUnicode ((CFStringEncoding)0x0100)

/* Number types. Type 10 is 32 bits wide on every platform (it is "long" of a 32-bit ABI). */
enum {
    kCFNumberIntType = 9, /* int, 32 bits */
    kCFNumberLongType = 10, /* int32_t, fixed at 32 bits */
    kCFNumberLongLongType = 11 /* long long, 64 bits */
};

enum { kCFCompareLessThan = -1, kCFCompareEqualTo = 0, kCFCompareGreaterThan = 1 };

#define kCFNotFound ((CFIndex)-1)

/* ---- Any value ------------------------------------------------------------------------------ */

/* Adds one count and returns the value. */
CFTypeRef CFRetain(CFTypeRef cf);
/* Drops one count; at zero the value is freed (a container first releases its elements through
   its release callbacks, if it has any). */
void CFRelease(CFTypeRef cf);
/* 0 for NULL. */
CFIndex CFGetRetainCount(CFTypeRef cf);
/* 0 for NULL. */
CFTypeID CFGetTypeID(CFTypeRef cf);
/* Strings, data and numbers by content; anything else by identity. NULL equals only NULL. */
Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2);
/* Writes a short description (kind and size, never the contents) to stderr. */
void CFShow(CFTypeRef cf);

/* ---- Data ----------------------------------------------------------------------------------- */

CFTypeID CFDataGetTypeID(void);
/* Copies length bytes. NULL when length < 0, or bytes is NULL with length > 0. */
CFDataRef CFDataCreate(CFAllocatorRef allocator, const unsigned char *bytes, CFIndex length);
/* Does not copy. bytesDeallocator kCFAllocatorNull: the value only views the caller's memory, which
   must outlive the value. kCFAllocatorDefault (NULL): the value takes the bytes over and free()s
   them when it dies (they must come from malloc). */
CFDataRef CFDataCreateWithBytesNoCopy(CFAllocatorRef allocator, const unsigned char *bytes,
    CFIndex length, CFAllocatorRef bytesDeallocator);
/* 0 for NULL. */
CFIndex CFDataGetLength(CFDataRef data);
/* Borrowed, stable while the value lives; NULL for NULL or (possibly) an empty value. */
const unsigned char *CFDataGetBytePtr(CFDataRef data);

/* ---- Strings -------------------------------------------------------------------------------- */

CFTypeID CFStringGetTypeID(void);
/* NUL-terminated UTF-8 in (only kCFStringEncodingUTF8). NULL for invalid UTF-8 (overlong forms,
   encoded surrogates, code points past U+10FFFF), another encoding, or a NULL pointer. */
CFStringRef CFStringCreateWithCString(
    CFAllocatorRef allocator, const char *cStr, CFStringEncoding encoding);
/* numBytes of UTF-8, or of UTF-16 code units in host order (kCFStringEncodingUnicode). With
   isExternalRepresentation set, a leading UTF-16 BOM (0xFEFF, or byte-swapped) selects the byte
   order and is dropped, so this reads what CFStringCreateExternalRepresentation wrote. NULL for
   invalid input (bad UTF-8, unpaired surrogates, an odd UTF-16 byte count) or another encoding. */
CFStringRef CFStringCreateWithBytes(CFAllocatorRef allocator, const unsigned char *bytes,
    CFIndex numBytes, CFStringEncoding encoding, Boolean isExternalRepresentation);
/* kCFStringEncodingUnicode: BOM 0xFEFF then the UTF-16 code units, all in host byte order
   (surrogate pairs kept). kCFStringEncodingUTF8: the UTF-8 bytes, no BOM. lossByte is unused since
   both encodings represent every string. NULL for NULL or another encoding. Caller releases. */
CFDataRef CFStringCreateExternalRepresentation(CFAllocatorRef allocator, CFStringRef theString,
    CFStringEncoding encoding, unsigned char lossByte);
/* Compares UTF-16 code units; compareOptions must be 0. NULL sorts before any string. */
CFComparisonResult CFStringCompare(
    CFStringRef theString1, CFStringRef theString2, CFStringCompareFlags compareOptions);
/* Length in UTF-16 code units; 0 for NULL. */
CFIndex CFStringGetLength(CFStringRef theString);
/* Upper bound of the bytes that `length` UTF-16 units take in `encoding` (without the NUL). */
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);
/* Copies the string as NUL-terminated UTF-8 into buffer; false (buffer untouched) when the string
   is NULL, the encoding is not UTF-8 or the buffer is too small. */
Boolean CFStringGetCString(
    CFStringRef theString, char *buffer, CFIndex bufferSize, CFStringEncoding encoding);
/* Borrowed NUL-terminated UTF-8 of the string (valid while it lives); NULL for another encoding. */
const char *CFStringGetCStringPtr(CFStringRef theString, CFStringEncoding encoding);

/* ---- Numbers -------------------------------------------------------------------------------- */

CFTypeID CFNumberGetTypeID(void);
/* valuePtr points to an int (9), an int32_t (10) or a long long (11). NULL for any other type or a
   NULL valuePtr. */
CFNumberRef CFNumberCreate(CFAllocatorRef allocator, CFNumberType theType, const void *valuePtr);
/* The type given at creation; 0 for NULL. */
CFNumberType CFNumberGetType(CFNumberRef number);
/* Writes the value at the width of theType (9: int, 10: int32_t, 11: long long), whatever type the
   number was made with. Returns false when the value did not fit (the truncated value is written),
   or when number/valuePtr is NULL or theType is unknown (nothing written). */
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void *valuePtr);

/* ---- Arrays --------------------------------------------------------------------------------- */

typedef const void *(*CFArrayRetainCallBack)(CFAllocatorRef allocator, const void *value);
typedef void (*CFArrayReleaseCallBack)(CFAllocatorRef allocator, const void *value);
typedef CFStringRef (*CFArrayCopyDescriptionCallBack)(const void *value);
typedef Boolean (*CFArrayEqualCallBack)(const void *value1, const void *value2);

/* Element callbacks, in this order. Any may be NULL (then that step is skipped). */
typedef struct CFArrayCallBacks
{
    CFIndex version;
    CFArrayRetainCallBack retain;
    CFArrayReleaseCallBack release;
    CFArrayCopyDescriptionCallBack copyDescription;
    CFArrayEqualCallBack equal;
} CFArrayCallBacks;

/* Elements are CF values: retained when added, released when removed or when the array dies. */
extern const CFArrayCallBacks kCFTypeArrayCallBacks;

CFTypeID CFArrayGetTypeID(void);
/* Without callbacks (NULL) the array holds plain pointers (CF values or records of the caller):
   it never retains, releases or looks at them, and CFRelease of the array leaves them alone.
   capacity is a size hint (0 = none), not a limit. */
CFMutableArrayRef CFArrayCreateMutable(
    CFAllocatorRef allocator, CFIndex capacity, const CFArrayCallBacks *callBacks);
/* An array holding numValues values (retained through the callbacks, if any). */
CFArrayRef CFArrayCreate(CFAllocatorRef allocator, const void **values, CFIndex numValues,
    const CFArrayCallBacks *callBacks);
/* Appends (retaining through the callbacks, if any). No-op for a NULL array. */
void CFArrayAppendValue(CFMutableArrayRef theArray, const void *value);
/* 0 for NULL. */
CFIndex CFArrayGetCount(CFArrayRef theArray);
/* Borrowed; NULL for NULL or an index out of range. */
const void *CFArrayGetValueAtIndex(CFArrayRef theArray, CFIndex idx);

/* ---- Dictionaries --------------------------------------------------------------------------- */

typedef const void *(*CFDictionaryRetainCallBack)(CFAllocatorRef allocator, const void *value);
typedef void (*CFDictionaryReleaseCallBack)(CFAllocatorRef allocator, const void *value);
typedef CFStringRef (*CFDictionaryCopyDescriptionCallBack)(const void *value);
typedef Boolean (*CFDictionaryEqualCallBack)(const void *value1, const void *value2);
typedef CFHashCode (*CFDictionaryHashCallBack)(const void *value);

typedef struct CFDictionaryKeyCallBacks
{
    CFIndex version;
    CFDictionaryRetainCallBack retain;
    CFDictionaryReleaseCallBack release;
    CFDictionaryCopyDescriptionCallBack copyDescription;
    CFDictionaryEqualCallBack equal;
    CFDictionaryHashCallBack hash;
} CFDictionaryKeyCallBacks;

typedef struct CFDictionaryValueCallBacks
{
    CFIndex version;
    CFDictionaryRetainCallBack retain;
    CFDictionaryReleaseCallBack release;
    CFDictionaryCopyDescriptionCallBack copyDescription;
    CFDictionaryEqualCallBack equal;
} CFDictionaryValueCallBacks;

/* Keys are CF values compared with CFEqual (string keys by content, as CFStringCompare); retained
   and released. */
extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
/* Values are CF values, retained and released. */
extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;

CFTypeID CFDictionaryGetTypeID(void);
/* Keys are compared with the key callbacks' equal; without one (or without key callbacks) by
   pointer. Enumeration follows insertion order. capacity is a size hint, not a limit. */
CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef allocator, CFIndex capacity,
    const CFDictionaryKeyCallBacks *keyCallBacks, const CFDictionaryValueCallBacks *valueCallBacks);
/* Adds, or replaces the value of an equal key (the first key object is kept). */
void CFDictionarySetValue(CFMutableDictionaryRef theDict, const void *key, const void *value);
/* Borrowed; NULL when absent. */
const void *CFDictionaryGetValue(CFDictionaryRef theDict, const void *key);
/* 0 for NULL. */
CFIndex CFDictionaryGetCount(CFDictionaryRef theDict);
/* Fills keys[i]/values[i] (each array may be NULL; else it has room for GetCount entries) with
   borrowed pointers, in insertion order. */
void CFDictionaryGetKeysAndValues(CFDictionaryRef theDict, const void **keys, const void **values);

#ifdef __cplusplus
}
#endif

#endif /* TOVRA_PLATFORM_CFLITE_H */
