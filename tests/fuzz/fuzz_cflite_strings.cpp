// Arbitrary bytes as a string's external representation (UTF-16 with or without a byte-order
// mark, either byte order) and as UTF-8, read by the CoreFoundation stand-in. Whatever reads must
// write its external representation again, and that must read back to an equal string of the same
// length; UTF-8 read as C string and as bytes must agree.

#include "FuzzSupport.h"
#include "platform/cflite/CFLite.h"

#include <cstring>
#include <vector>

namespace {

// Takes one string through both encodings and aborts the run at the first mismatch. Null is
// accepted, since bytes that form no valid string may be refused; the caller keeps ownership of
// text.
void roundTrip(CFStringRef text)
{
    if (!text)
        return;
    // Counted in UTF-16 units, so a character outside the basic plane counts as two.
    const CFIndex length = CFStringGetLength(text);
    for (CFStringEncoding encoding : { kCFStringEncodingUnicode, kCFStringEncodingUTF8 }) {
        CFDataRef external = CFStringCreateExternalRepresentation(nullptr, text, encoding, 0);
        if (!external)
            tovrafuzz::broken("a string has no external representation");
        // The final true marks the bytes as an external representation: a leading byte-order mark
        // is then read as a mark, not kept as a character that would make the string longer.
        CFStringRef again = CFStringCreateWithBytes(
            nullptr, CFDataGetBytePtr(external), CFDataGetLength(external), encoding, true);
        if (!again || CFStringGetLength(again) != length
            || CFStringCompare(again, text, 0) != kCFCompareEqualTo)
            tovrafuzz::broken("an external representation does not read back the same");
        CFRelease(again);
        CFRelease(external);
    }
    // The maximum size leaves out the terminating NUL, hence the extra byte.
    std::vector<char> utf8(
        size_t(CFStringGetMaximumSizeForEncoding(length, kCFStringEncodingUTF8)) + 1);
    if (!CFStringGetCString(text, utf8.data(), CFIndex(utf8.size()), kCFStringEncodingUTF8))
        tovrafuzz::broken("a string does not fit its maximum UTF-8 size");
    // This pointer belongs to text, so it is not released.
    const char *borrowed = CFStringGetCStringPtr(text, kCFStringEncodingUTF8);
    if (!borrowed || std::strcmp(borrowed, utf8.data()) != 0)
        tovrafuzz::broken("the borrowed and the copied UTF-8 differ");
}

void seed(const std::string &dir, const char *name, const char *utf8)
{
    CFStringRef text = CFStringCreateWithCString(nullptr, utf8, kCFStringEncodingUTF8);
    CFDataRef external = text
        ? CFStringCreateExternalRepresentation(nullptr, text, kCFStringEncodingUnicode, 0)
        : nullptr;
    // A failed text also leaves external null, so one check covers both steps.
    if (!external)
        tovrafuzz::broken("no seed");
    tovrafuzz::writeSeed(dir, std::string(name) + "-utf16", CFDataGetBytePtr(external),
        size_t(CFDataGetLength(external)));
    tovrafuzz::writeSeed(dir, std::string(name) + "-utf8", utf8, std::strlen(utf8));
    CFRelease(external);
    CFRelease(text);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const std::string dir = tovrafuzz::seedDir();
    if (!dir.empty()) {
        seed(dir, "ascii", "alice@tovra");
        // The literal is split because a hex escape takes in every hex digit after it, and the e
        // would be one.
        seed(dir, "mixed",
            "Gr\xc3\xbc\xc3\x9f"
            "e \xe4\xbd\xa0\xe5\xa5\xbd \xf0\x9f\x98\x80");
        // Big-endian mark FE FF, then 0068 and the surrogate pair D83D DE00: 10000 + (3D << 10) +
        // 200 = 1F600, all in hex.
        const unsigned char swapped[] = { 0xfe, 0xff, 0x00, 'h', 0xd8, 0x3d, 0xde, 0x00 };
        tovrafuzz::writeSeed(dir, "swapped-bom", swapped, sizeof swapped);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const CFIndex n = CFIndex(size);
    // Four readings of the same bytes: each encoding, with and without a byte-order mark being
    // honoured.
    for (Boolean external : { Boolean(true), Boolean(false) }) {
        for (CFStringEncoding encoding : { kCFStringEncodingUnicode, kCFStringEncodingUTF8 }) {
            CFStringRef text = CFStringCreateWithBytes(nullptr, data, n, encoding, external);
            roundTrip(text);
            if (text)
                CFRelease(text);
        }
    }
    // The same bytes as a NUL-terminated C string.
    std::vector<char> cstr(data, data + size);
    // The input carries no terminator of its own; a NUL inside it ends the string early, and empty
    // input becomes "".
    cstr.push_back('\0');
    CFStringRef text = CFStringCreateWithCString(nullptr, cstr.data(), kCFStringEncodingUTF8);
    roundTrip(text);
    if (text)
        CFRelease(text);
    return 0;
}
