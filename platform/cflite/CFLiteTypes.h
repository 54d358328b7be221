/*
 * The reference types of CoreFoundation Lite, without its functions: for headers that only pass a
 * value through, so that the library's interface stays with the files that call it. The values
 * are opaque; CFLite.h holds everything that creates, reads or releases one.
 */
#ifndef TOVRA_PLATFORM_CFLITE_TYPES_H
#define TOVRA_PLATFORM_CFLITE_TYPES_H

typedef const void *CFTypeRef;
typedef const struct CFLiteAllocator *CFAllocatorRef;
typedef const struct CFLiteData *CFDataRef;
typedef const struct CFLiteString *CFStringRef;
typedef const struct CFLiteNumber *CFNumberRef;
typedef const struct CFLiteArray *CFArrayRef;
typedef struct CFLiteArray *CFMutableArrayRef;
typedef const struct CFLiteDictionary *CFDictionaryRef;
typedef struct CFLiteDictionary *CFMutableDictionaryRef;

#endif
