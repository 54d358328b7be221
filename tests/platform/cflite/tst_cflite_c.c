/* The C side of the interface: the header compiles as C and the basic ownership rules hold. */
#include "platform/cflite/CFLiteTesting.h"

#include <stdio.h>
#include <string.h>

/* The do/while wrapper makes the macro a single statement that is safe after an if. It returns 1
   on failure, so it fits only in functions returning int, and it skips the releases after it. */
#define CHECK(cond)                                                                                \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);               \
            return 1;                                                                              \
        }                                                                                          \
    } while (0)

int main(void)
{
    const CFIndex live = cfliteLiveObjectCount();
    CFStringRef s
        = CFStringCreateWithCString(kCFAllocatorDefault, "caf\xc3\xa9", kCFStringEncodingUTF8);
    CHECK(s != NULL);
    /* The text is five bytes but four UTF-16 units. */
    CHECK(CFStringGetLength(s) == 4);
    CHECK(strcmp(CFStringGetCStringPtr(s, kCFStringEncodingUTF8), "caf\xc3\xa9") == 0);

    long long big = 5000000000LL;
    CFNumberRef n = CFNumberCreate(kCFAllocatorDefault, kCFNumberLongLongType, &big);
    int32_t narrow = 0;
    /* 5000000000 is above the 32-bit maximum of 2147483647, so the read must report a loss. */
    CHECK(!CFNumberGetValue(n, kCFNumberLongType, &narrow));

    CFMutableArrayRef a = CFArrayCreateMutable(kCFAllocatorDefault, 2, &kCFTypeArrayCallBacks);
    CFArrayAppendValue(a, s);
    CFArrayAppendValue(a, n);
    CHECK(CFGetRetainCount(s) == 2);
    /* From here the array holds the only counts on s and n. */
    CFRelease(s);
    CFRelease(n);

    CFMutableDictionaryRef d = CFDictionaryCreateMutable(
        kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFStringRef key = CFStringCreateWithCString(NULL, "list", kCFStringEncodingUTF8);
    CFDictionarySetValue(d, key, a);
    CFRelease(key);
    CFRelease(a);
    CHECK(CFDictionaryGetCount(d) == 1);
    /* The last release cascades: the dictionary lets go of the key and the array, and the array of
       s and n. */
    CFRelease(d);
    CFRelease(NULL);

    /* Back to the starting count, so the whole chain was freed. */
    CHECK(cfliteLiveObjectCount() == live);
    return 0;
}
