/*
 * Exercises a small reference-counted object library with a Core Foundation style C interface:
 * data, strings, numbers, arrays and dictionaries. Qt Test runs the slots; those with a matching
 * _data slot run once per table row, and the others build their values inline. The live object
 * count is recorded before each run and compared after it, so a test must release what it creates,
 * including counts taken by CFRetain. Ownership is checked from both sides, through retain counts
 * on single values and through the number of live objects. One array test also uses two file-wide
 * callback counters, which it resets before use.
 */
#include "platform/cflite/CFLite.h"
#include "platform/cflite/CFLiteTesting.h"

#include <QtTest>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The caller owns the result and must release it. The text ends at the first NUL, and invalid
// UTF-8 gives null rather than a partial string.
CFStringRef str(const char *utf8)
{
    return CFStringCreateWithCString(kCFAllocatorDefault, utf8, kCFStringEncodingUTF8);
}

// Copies the text out, so the QString stays valid after s is released. It relies on the direct
// UTF-8 pointer being available.
QString toQString(CFStringRef s)
{
    return QString::fromUtf8(CFStringGetCStringPtr(s, kCFStringEncodingUTF8));
}

// Counts the element callbacks an array or dictionary makes.
std::atomic<int> s_retains { 0 };
std::atomic<int> s_releases { 0 };
// Counts the call, then takes a real count, so a test can check both the number of callbacks and
// the effect on the value. CFRetain hands back the same pointer, and that is what the container
// gets as the element.
const void *countingRetain(CFAllocatorRef, const void *v)
{
    ++s_retains;
    return CFRetain(v);
}
// Counterpart of countingRetain. Without the CFRelease the elements would outlive the array and
// cleanup() would report them.
void countingRelease(CFAllocatorRef, const void *v)
{
    ++s_releases;
    CFRelease(v);
}

// Selects the create call in ownership(). The digits in the number entries are the type codes that
// numberWidths uses: 9 reads an int, 10 an int32_t and 11 a long long.
enum Kind {
    DataKind,
    NoCopyDataKind,
    StringKind,
    Number9,
    Number10,
    Number11,
    MutableArrayKind,
    ArrayKind,
    DictionaryKind
};

} // namespace

// Qt Test finds its tests through the private slots, so a new case must be declared here as well
// as defined. A slot ending in _data is not a test itself; it fills the table for its namesake.
class tst_CFLite : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each data row too, so every row is measured against its own baseline.
    void init() { m_live = cfliteLiveObjectCount(); }
    // A failed check returns from the test slot at once and skips its releases, so a mismatch
    // reported here after another failure may only be a consequence of it.
    void cleanup() { QCOMPARE(cfliteLiveObjectCount(), m_live); }

    void ownership_data();
    void ownership();
    void nullIsTolerated();
    void dataCopiesItsBytes();
    void noCopyDataViewsCallerMemory();
    void noCopyDataWithDefaultDeallocatorTakesTheBytesOver();
    void invalidDataArguments();
    void externalRepresentation_data();
    void externalRepresentation();
    void externalRepresentationReadsSwappedBom();
    void utf8ExternalRepresentationHasNoBom();
    void invalidTextGivesNull_data();
    void invalidTextGivesNull();
    void compare_data();
    void compare();
    void cStringGetters();
    void numberWidths_data();
    void numberWidths();
    void numberType10IsFourBytes();
    void unknownNumberTypes();
    void arrayWithoutCallBacksLeavesElementsAlone();
    void arrayWithCallBacksOwnsElements();
    void arrayCreateAndIndexBounds();
    void dictionaryWithTypeCallBacks();
    void dictionaryEnumerationAndTypeIds();
    void dictionaryWithoutCallBacksComparesPointers();
    void dictionaryReplacingValueWithItself();
    void equal();
    void countsAreAtomic();

private:
    // A baseline and not an assumed zero, so objects that were alive before the test do not
    // matter. Tests that check counts midway compare with m_live plus what they hold.
    CFIndex m_live = 0;
};

void tst_CFLite::ownership_data()
{
    // The kind travels as a plain int, which Qt's meta-type system already knows; the enum would
    // have to be declared to it first.
    QTest::addColumn<int>("kind");
    QTest::addColumn<CFTypeID>("typeId");
    QTest::newRow("data") << int(DataKind) << CFDataGetTypeID();
    QTest::newRow("no-copy data") << int(NoCopyDataKind) << CFDataGetTypeID();
    QTest::newRow("string") << int(StringKind) << CFStringGetTypeID();
    QTest::newRow("number 9") << int(Number9) << CFNumberGetTypeID();
    QTest::newRow("number 10") << int(Number10) << CFNumberGetTypeID();
    QTest::newRow("number 11") << int(Number11) << CFNumberGetTypeID();
    QTest::newRow("mutable array") << int(MutableArrayKind) << CFArrayGetTypeID();
    QTest::newRow("array") << int(ArrayKind) << CFArrayGetTypeID();
    QTest::newRow("dictionary") << int(DictionaryKind) << CFDictionaryGetTypeID();
}

// Create gives one count, retain adds one, each release drops one, the last frees.
void tst_CFLite::ownership()
{
    QFETCH(int, kind);
    QFETCH(CFTypeID, typeId);
    // The no-copy row keeps a pointer to these bytes, so they must live at least as long as the
    // value. Static storage ensures that.
    static const unsigned char bytes[] = { 1, 2, 3 };
    int i = 7;
    // Type 10 is read as four bytes whatever the platform's long is, hence int32_t and not long.
    int32_t l = 8;
    long long ll = 9;
    // A kind without a case below leaves this null and fails the QVERIFY after the switch.
    CFTypeRef v = nullptr;
    switch (kind) {
    case DataKind:
        v = CFDataCreate(nullptr, bytes, 3);
        break;
    case NoCopyDataKind:
        // The null deallocator keeps the value from freeing the bytes, which were never allocated
        // on the heap.
        v = CFDataCreateWithBytesNoCopy(nullptr, bytes, 3, kCFAllocatorNull);
        break;
    case StringKind:
        v = str("x");
        break;
    case Number9:
        v = CFNumberCreate(nullptr, kCFNumberIntType, &i);
        break;
    case Number10:
        v = CFNumberCreate(nullptr, kCFNumberLongType, &l);
        break;
    case Number11:
        v = CFNumberCreate(nullptr, kCFNumberLongLongType, &ll);
        break;
    case MutableArrayKind:
        v = CFArrayCreateMutable(nullptr, 0, nullptr);
        break;
    case ArrayKind:
        // A null item pointer is accepted here because the count is 0. With a count of 2 it is
        // refused, see arrayCreateAndIndexBounds.
        v = CFArrayCreate(nullptr, nullptr, 0, &kCFTypeArrayCallBacks);
        break;
    case DictionaryKind:
        v = CFDictionaryCreateMutable(nullptr, 0, nullptr, nullptr);
        break;
    }
    QVERIFY(v);
    // One create call adds exactly one live object, for containers as well.
    QCOMPARE(cfliteLiveObjectCount(), m_live + 1);
    QCOMPARE(CFGetTypeID(v), typeId);
    QCOMPARE(CFGetRetainCount(v), CFIndex(1));
    QCOMPARE(CFRetain(v), v);
    QCOMPARE(CFGetRetainCount(v), CFIndex(2));
    CFRelease(v);
    QCOMPARE(CFGetRetainCount(v), CFIndex(1));
    QCOMPARE(cfliteLiveObjectCount(), m_live + 1);
    // This frees the value, so v dangles from here on. The check that follows reads just the
    // global count.
    CFRelease(v);
    QCOMPARE(cfliteLiveObjectCount(), m_live);

    // A set drops duplicates, so a size of 5 shows that the type ids all differ. Zero must stay
    // unused because CFGetTypeID answers 0 for null.
    const QSet<CFTypeID> ids { CFDataGetTypeID(), CFStringGetTypeID(), CFNumberGetTypeID(),
        CFArrayGetTypeID(), CFDictionaryGetTypeID() };
    QCOMPARE(ids.size(), 5);
    QVERIFY(!ids.contains(0));
}

// Pins the null behaviour callers may lean on: getters answer zero or null, and setters do
// nothing.
void tst_CFLite::nullIsTolerated()
{
    CFRelease(nullptr);
    QCOMPARE(CFRetain(nullptr), nullptr);
    QCOMPARE(CFGetTypeID(nullptr), CFTypeID(0));
    QCOMPARE(CFGetRetainCount(nullptr), CFIndex(0));
    QCOMPARE(CFDataGetLength(nullptr), CFIndex(0));
    QCOMPARE(CFDataGetBytePtr(nullptr), nullptr);
    QCOMPARE(CFStringGetLength(nullptr), CFIndex(0));
    QCOMPARE(CFStringCreateExternalRepresentation(nullptr, nullptr, kCFStringEncodingUnicode, 0),
        nullptr);
    QCOMPARE(CFArrayGetCount(nullptr), CFIndex(0));
    QCOMPARE(CFArrayGetValueAtIndex(nullptr, 0), nullptr);
    // There is no result to compare; the check is that the call returns.
    CFArrayAppendValue(nullptr, nullptr);
    QCOMPARE(CFDictionaryGetCount(nullptr), CFIndex(0));
    QCOMPARE(CFDictionaryGetValue(nullptr, nullptr), nullptr);
    CFDictionarySetValue(nullptr, nullptr, nullptr);
    QCOMPARE(CFNumberGetType(nullptr), CFNumberType(0));
    // A marker value: a failed read from a null number must leave the output as it was.
    long long out = 5;
    QVERIFY(!CFNumberGetValue(nullptr, kCFNumberLongLongType, &out));
    QCOMPARE(out, 5LL);
    QCOMPARE(CFStringCreateWithCString(nullptr, nullptr, kCFStringEncodingUTF8), nullptr);
    // Two nulls count as equal, while a real value and null do not, see equal().
    QVERIFY(CFEqual(nullptr, nullptr));
}

void tst_CFLite::dataCopiesItsBytes()
{
    QByteArray source("secret bytes");
    CFDataRef d = CFDataCreate(
        nullptr, reinterpret_cast<const unsigned char *>(source.constData()), source.size());
    QVERIFY(CFDataGetBytePtr(d) != reinterpret_cast<const unsigned char *>(source.constData()));
    // Overwrites the source in place. If the value merely pointed at it, the comparison below
    // would see twelve x characters.
    source.fill('x');
    QCOMPARE(
        QByteArray(reinterpret_cast<const char *>(CFDataGetBytePtr(d)), int(CFDataGetLength(d))),
        QByteArray("secret bytes"));
    CFRelease(d);

    // Length 0 with a null pointer gives a real, empty object and not null, so it needs a release
    // like any other.
    CFDataRef empty = CFDataCreate(nullptr, nullptr, 0);
    QVERIFY(empty);
    QCOMPARE(CFDataGetLength(empty), CFIndex(0));
    CFRelease(empty);
}

void tst_CFLite::noCopyDataViewsCallerMemory()
{
    // Stack memory: were the value to free it, AddressSanitizer would stop the test.
    unsigned char buffer[4] = { 1, 2, 3, 4 };
    CFDataRef d = CFDataCreateWithBytesNoCopy(nullptr, buffer, 4, kCFAllocatorNull);
    QCOMPARE(CFDataGetBytePtr(d), static_cast<const unsigned char *>(buffer));
    QCOMPARE(CFDataGetLength(d), CFIndex(4));
    // A write through the caller's buffer must show up in the value, which proves that it is a
    // view. The caller therefore has to keep the memory alive and accept that later writes change
    // the value.
    buffer[0] = 9;
    QCOMPARE(CFDataGetBytePtr(d)[0], static_cast<unsigned char>(9));
    // A balanced pair must not end the view; the release after it is the one that destroys the
    // value.
    CFRetain(d);
    CFRelease(d);
    CFRelease(d);
    QCOMPARE(buffer[3], static_cast<unsigned char>(4));
}

void tst_CFLite::noCopyDataWithDefaultDeallocatorTakesTheBytesOver()
{
    // The leak checker fails this test if the bytes are not freed with the value.
    auto *bytes = static_cast<unsigned char *>(std::malloc(16));
    // The bytes come from malloc because the default deallocator will free them.
    std::memset(bytes, 0xab, 16);
    CFDataRef d = CFDataCreateWithBytesNoCopy(nullptr, bytes, 16, kCFAllocatorDefault);
    QCOMPARE(CFDataGetBytePtr(d), static_cast<const unsigned char *>(bytes));
    // Frees the object and its 16 bytes together. Calling std::free here as well would be a double
    // free.
    CFRelease(d);
}

// Bad arguments are refused at creation: a negative length, or a null pointer with a length above
// zero. Null comes back, so there is nothing to release.
void tst_CFLite::invalidDataArguments()
{
    const unsigned char b = 0;
    QCOMPARE(CFDataCreate(nullptr, &b, -1), nullptr);
    QCOMPARE(CFDataCreate(nullptr, nullptr, 3), nullptr);
    QCOMPARE(CFDataCreateWithBytesNoCopy(nullptr, nullptr, 3, kCFAllocatorNull), nullptr);
}

void tst_CFLite::externalRepresentation_data()
{
    // Each row is valid text that must survive the round trip. The empty row yields just the
    // 2-byte mark. "emoji pair" is a, two surrogates and z: 4 units, so 2 + 2 * 4 = 10 bytes.
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << QStringLiteral("hello");
    QTest::newRow("empty") << QString();
    QTest::newRow("latin") << QStringLiteral("caf\u00e9 na\u00efve");
    QTest::newRow("cjk") << QStringLiteral("\u4f60\u597d");
    QTest::newRow("emoji pair") << QString::fromUtf8("a\xf0\x9f\x98\x80z");
    // U+10FFFF is the highest code point and becomes the pair 0xDBFF 0xDFFF, so the output has 2 +
    // 4 = 6 bytes.
    QTest::newRow("last code point") << QString::fromUtf8("\xf4\x8f\xbf\xbf");
    // Here the output starts with 0xFEFF twice, once as the mark and once as text. Reading it back
    // must strip just the first.
    QTest::newRow("leading U+FEFF kept") << QString::fromUtf8("\xef\xbb\xbfx");
}

// BOM 0xFEFF, then the UTF-16 units in host order, surrogate pairs intact; and back again.
void tst_CFLite::externalRepresentation()
{
    QFETCH(QString, text);
    const QByteArray utf8 = text.toUtf8();
    CFStringRef s = str(utf8.constData());
    QVERIFY(s);
    // Lengths are in UTF-16 units on both sides, not in bytes or characters, which is why they can
    // be compared directly.
    QCOMPARE(CFStringGetLength(s), CFIndex(text.size()));

    CFDataRef rep = CFStringCreateExternalRepresentation(nullptr, s, kCFStringEncodingUnicode, 0);
    QVERIFY(rep);
    QCOMPARE(CFDataGetLength(rep), CFIndex(2 + 2 * text.size()));
    char16_t bom;
    // Copied and not read through a cast pointer, since a byte pointer promises no alignment for
    // char16_t.
    std::memcpy(&bom, CFDataGetBytePtr(rep), 2);
    QCOMPARE(int(bom), 0xFEFF);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(CFDataGetBytePtr(rep)) + 2,
                 int(CFDataGetLength(rep)) - 2),
        QByteArray(reinterpret_cast<const char *>(text.utf16()), 2 * text.size()));

    // The final true says that the bytes are an external representation, so the mark is consumed.
    // With false it would stay as text and back would be one unit longer than s.
    CFStringRef back = CFStringCreateWithBytes(
        nullptr, CFDataGetBytePtr(rep), CFDataGetLength(rep), kCFStringEncodingUnicode, true);
    QVERIFY(back);
    QCOMPARE(CFStringCompare(s, back, 0), CFComparisonResult(kCFCompareEqualTo));
    QCOMPARE(toQString(back), text);
    CFRelease(back);
    CFRelease(rep);
    CFRelease(s);
}

void tst_CFLite::externalRepresentationReadsSwappedBom()
{
    // "A😀" written in the other byte order, as a peer of the other endianness would.
    const char16_t units[] = { 0xFEFF, u'A', 0xD83D, 0xDE00 };
    QByteArray swapped;
    for (char16_t u : units) {
        // The shift widens u to int and the cast keeps the low 16 bits: 0xFEFF becomes 0xFFFE, and
        // 0x0041 becomes 0x4100. A reader that finds 0xFFFE first knows it has to swap the rest.
        const char16_t s = char16_t((u << 8) | (u >> 8));
        swapped.append(reinterpret_cast<const char *>(&s), 2);
    }
    CFStringRef s = CFStringCreateWithBytes(nullptr,
        reinterpret_cast<const unsigned char *>(swapped.constData()), swapped.size(),
        kCFStringEncodingUnicode, true);
    QVERIFY(s);
    QCOMPARE(toQString(s), QString::fromUtf8("A\xf0\x9f\x98\x80"));
    CFRelease(s);

    // Without the external-representation flag a leading U+FEFF is text, not a mark.
    CFStringRef plain
        = CFStringCreateWithBytes(nullptr, reinterpret_cast<const unsigned char *>(units),
            sizeof(units), kCFStringEncodingUnicode, false);
    // The four units are the mark, the letter and the two halves of the surrogate pair.
    QCOMPARE(CFStringGetLength(plain), CFIndex(4));
    CFRelease(plain);
}

void tst_CFLite::utf8ExternalRepresentationHasNoBom()
{
    CFStringRef s = str("\xc3\xa9t\xc3\xa9");
    // UTF-8 has no byte order to record, so the output is exactly the five input bytes.
    CFDataRef rep = CFStringCreateExternalRepresentation(nullptr, s, kCFStringEncodingUTF8, 0);
    QCOMPARE(QByteArray(
                 reinterpret_cast<const char *>(CFDataGetBytePtr(rep)), int(CFDataGetLength(rep))),
        QByteArray("\xc3\xa9t\xc3\xa9"));
    // An encoding the library does not know gives null and not a guess. The "unknown encoding" row
    // below uses the same number.
    QCOMPARE(CFStringCreateExternalRepresentation(nullptr, s, 0x0600, 0), nullptr);
    CFRelease(rep);
    CFRelease(s);
}

void tst_CFLite::invalidTextGivesNull_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<uint>("encoding");
    // Typed as uint because Qt Test checks each streamed value against the type of its column.
    const uint utf8 = kCFStringEncodingUTF8;
    const uint utf16 = kCFStringEncodingUnicode;
    QTest::newRow("lone continuation") << QByteArray("a\x80") << utf8;
    // 0xC0 0xAF would decode to 0x2F, a slash that fits in one byte. Only the shortest form is
    // valid, so this row and the three-byte form after it must be refused.
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << utf8;
    QTest::newRow("overlong three bytes") << QByteArray("\xe0\x80\xaf") << utf8;
    // These bytes would decode to U+D800, a surrogate, which UTF-8 may not carry.
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << utf8;
    // Would decode to U+110000, one past the last code point.
    QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << utf8;
    // 0xE2 announces three bytes and just two are there. The valid "ok" in front must not be
    // returned as a partial result.
    QTest::newRow("truncated") << QByteArray("ok\xe2\x82") << utf8;
    QTest::newRow("0xFF") << QByteArray("\xff") << utf8;
    // Read as little-endian this is 0xD83D with nothing after it. The UTF-16 rows pass their
    // length explicitly, since a zero byte would otherwise cut the array short.
    QTest::newRow("utf16 lone high surrogate") << QByteArray("\x3d\xd8", 2) << utf16;
    QTest::newRow("utf16 lone low surrogate") << QByteArray("\x00\xde\x41\x00", 4) << utf16;
    // Three bytes make one whole unit and half of another.
    QTest::newRow("utf16 odd length") << QByteArray("\x41\x00\x42", 3) << utf16;
    QTest::newRow("unknown encoding") << QByteArray("abc") << 0x0600u;
}

void tst_CFLite::invalidTextGivesNull()
{
    QFETCH(QByteArray, bytes);
    QFETCH(uint, encoding);
    // The UTF-16 rows are host order on a little-endian machine.
    if (encoding == kCFStringEncodingUnicode && QSysInfo::ByteOrder != QSysInfo::LittleEndian)
        QSKIP("little-endian rows");
    QCOMPARE(
        CFStringCreateWithBytes(nullptr, reinterpret_cast<const unsigned char *>(bytes.constData()),
            bytes.size(), encoding, false),
        nullptr);
    // The C string call stops at the first zero byte, so UTF-16 rows that contain one would be
    // tested on other text than the row holds. They are left out here.
    if (encoding == kCFStringEncodingUTF8 || !bytes.contains('\0'))
        QCOMPARE(CFStringCreateWithCString(nullptr, bytes.constData(), encoding), nullptr);
}

void tst_CFLite::compare_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<int>("expected");
    // The first differing unit decides, so "b" is greater than the longer "abc"; if there is none,
    // the shorter string is less. Case is significant: A is 0x41 and a is 0x61.
    QTest::newRow("equal") << QByteArray("abc") << QByteArray("abc") << 0;
    QTest::newRow("less") << QByteArray("abc") << QByteArray("abd") << -1;
    QTest::newRow("greater") << QByteArray("b") << QByteArray("abc") << 1;
    QTest::newRow("prefix") << QByteArray("ab") << QByteArray("abc") << -1;
    QTest::newRow("empty") << QByteArray("") << QByteArray("a") << -1;
    QTest::newRow("case matters") << QByteArray("A") << QByteArray("a") << -1;
    // UTF-16 unit order: the surrogate 0xD83D sorts before U+FF61.
    QTest::newRow("utf16 order") << QByteArray("\xf0\x9f\x98\x80") << QByteArray("\xef\xbd\xa1")
                                 << -1;
}

void tst_CFLite::compare()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(int, expected);
    CFStringRef sa = str(a.constData());
    CFStringRef sb = str(b.constData());
    // The result is compared as exactly -1, 0 or 1, not just by sign.
    QCOMPARE(int(CFStringCompare(sa, sb, 0)), expected);
    // Swapping the operands must flip the sign, so each row tests both directions.
    QCOMPARE(int(CFStringCompare(sb, sa, 0)), -expected);
    // Null sorts before a real string, even before the empty one in the "empty" row.
    QCOMPARE(int(CFStringCompare(nullptr, sa, 0)), -1);
    CFRelease(sa);
    CFRelease(sb);
}

void tst_CFLite::cStringGetters()
{
    CFStringRef s = str("h\xc3\xa9\xf0\x9f\x98\x80"); // 7 bytes, 4 UTF-16 units
    QCOMPARE(CFStringGetLength(s), CFIndex(4));
    // An upper bound, hence >= and not an exact match: the function sees the unit count and not
    // the text.
    QVERIFY(CFStringGetMaximumSizeForEncoding(4, kCFStringEncodingUTF8) >= 7);
    // Exactly the 7 bytes of text plus the NUL, so a size of 7 must fail and a size of 8 must
    // succeed.
    char buf[8];
    std::memset(buf, '#', sizeof buf);
    QVERIFY(!CFStringGetCString(s, buf, 7, kCFStringEncodingUTF8)); // no room for the NUL
    // A refused call must not leave part of the text behind; the fill character shows that the
    // first byte was not written.
    QCOMPARE(buf[0], '#');
    QVERIFY(!CFStringGetCString(s, buf, 8, kCFStringEncodingUnicode));
    QVERIFY(CFStringGetCString(s, buf, 8, kCFStringEncodingUTF8));
    QCOMPARE(QByteArray(buf), QByteArray("h\xc3\xa9\xf0\x9f\x98\x80"));
    // The direct pointer is not offered for UTF-16, so callers must be ready for null from this
    // getter.
    QCOMPARE(CFStringGetCStringPtr(s, kCFStringEncodingUnicode), nullptr);
    CFRelease(s);
}

void tst_CFLite::numberWidths_data()
{
    QTest::addColumn<int>("createType");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<int>("getType");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<qint64>("expected");
    // The value is 2^32 + 5, so a read into 32 bits keeps 5 and must report that the value did not
    // fit.
    const qint64 big = Q_INT64_C(0x100000005); // low 32 bits: 5
    QTest::newRow("64-bit read as 64") << 11 << big << 11 << true << big;
    QTest::newRow("64-bit read as long (32)") << 11 << big << 10 << false << qint64(5);
    QTest::newRow("64-bit read as int") << 11 << big << 9 << false << qint64(5);
    // The stored width does not matter, only the value: -5 held as 64 bits reads into 32 without
    // loss.
    QTest::newRow("small 64-bit read as long") << 11 << qint64(-5) << 10 << true << qint64(-5);
    QTest::newRow("long max read as 64")
        << 10 << qint64(INT32_MAX) << 11 << true << qint64(INT32_MAX);
    QTest::newRow("int min read as long")
        << 9 << qint64(INT32_MIN) << 10 << true << qint64(INT32_MIN);
    // Addition binds tighter than the stream operator, so the sum is what gets streamed.
    // 2147483648 has the low bits 0x80000000, which read as INT32_MIN.
    QTest::newRow("one past int32 max")
        << 11 << qint64(INT32_MAX) + 1 << 10 << false << qint64(INT32_MIN);
    // -2147483649 has the low 32 bits 0x7FFFFFFF, which read as INT32_MAX.
    QTest::newRow("one below int32 min")
        << 11 << qint64(INT32_MIN) - 1 << 10 << false << qint64(INT32_MAX);
    QTest::newRow("lastAPID style")
        << 11 << Q_INT64_C(1700000000123) << 11 << true << Q_INT64_C(1700000000123);
}

void tst_CFLite::numberWidths()
{
    QFETCH(int, createType);
    QFETCH(qint64, value);
    QFETCH(int, getType);
    QFETCH(bool, fits);
    QFETCH(qint64, expected);
    int i = int(value);
    int32_t l = int32_t(value);
    long long ll = value;
    // All three variables are filled from the row, but just the one whose width matches the create
    // type is passed on. Its width has to match because the library gets an untyped pointer.
    const void *in = createType == 9 ? static_cast<const void *>(&i)
        : createType == 10           ? static_cast<const void *>(&l)
                                     : static_cast<const void *>(&ll);
    CFNumberRef n = CFNumberCreate(nullptr, createType, in);
    QVERIFY(n);
    QCOMPARE(CFNumberGetType(n), CFNumberType(createType));
    qint64 got = 0;
    bool ok;
    // Each branch supplies an output of the width the type code writes. The outputs start at 0, so
    // the rows that do not fit also show that the truncated value is still stored when the call
    // reports false.
    if (getType == 11) {
        long long out = 0;
        ok = CFNumberGetValue(n, getType, &out);
        got = out;
    } else if (getType == 10) {
        int32_t out = 0;
        ok = CFNumberGetValue(n, getType, &out);
        got = out;
    } else {
        int out = 0;
        ok = CFNumberGetValue(n, getType, &out);
        got = out;
    }
    QCOMPARE(ok, fits);
    QCOMPARE(got, expected);
    CFRelease(n);
}

void tst_CFLite::numberType10IsFourBytes()
{
    // Heap cells of exactly four bytes: reading or writing eight would trip AddressSanitizer, and
    // the guard word next to the output must stay untouched.
    auto in = std::make_unique<int32_t>(-123456);
    CFNumberRef n = CFNumberCreate(nullptr, kCFNumberLongType, in.get());
    // If eight bytes were written for type 10, the second four would land on guard. This catches
    // the error in builds without AddressSanitizer as well.
    struct
    {
        int32_t value;
        int32_t guard;
    } out { 0, 0x5a5a5a5a };
    QVERIFY(CFNumberGetValue(n, kCFNumberLongType, &out.value));
    QCOMPARE(out.value, -123456);
    QCOMPARE(out.guard, 0x5a5a5a5a);
    auto heapOut = std::make_unique<int32_t>(0);
    QVERIFY(CFNumberGetValue(n, kCFNumberLongType, heapOut.get()));
    QCOMPARE(*heapOut, -123456);
    CFRelease(n);
}

void tst_CFLite::unknownNumberTypes()
{
    long long v = 1;
    // Codes on both sides of the accepted 9, 10 and 11, plus 0 and a negative one.
    for (CFNumberType t : { 0, 3, 4, 12, 13, -1 })
        QCOMPARE(CFNumberCreate(nullptr, t, &v), nullptr);
    QCOMPARE(CFNumberCreate(nullptr, kCFNumberIntType, nullptr), nullptr);
    CFNumberRef n = CFNumberCreate(nullptr, kCFNumberLongLongType, &v);
    long long out = 77;
    // Unlike a read that is merely too narrow, an unknown type writes nothing, so 77 must still be
    // there.
    QVERIFY(!CFNumberGetValue(n, 12, &out));
    QCOMPARE(out, 77LL);
    CFRelease(n);
}

void tst_CFLite::arrayWithoutCallBacksLeavesElementsAlone()
{
    // Records of the caller (not CF values): the array must never touch them.
    struct Record
    {
        int a;
    } r1 { 1 }, r2 { 2 };
    // Null callbacks mean plain pointer storage: nothing is retained, released or looked into. The
    // caller must keep the elements alive while the array may be read.
    CFMutableArrayRef records = CFArrayCreateMutable(nullptr, 0, nullptr);
    CFArrayAppendValue(records, &r1);
    CFArrayAppendValue(records, &r2);
    QCOMPARE(CFArrayGetCount(records), CFIndex(2));
    QCOMPARE(CFArrayGetValueAtIndex(records, 1), static_cast<const void *>(&r2));
    CFRelease(records);
    QCOMPARE(r1.a + r2.a, 3);

    // CF values in such an array keep the counts their owner gave them.
    CFStringRef s = str("s");
    CFMutableArrayRef values = CFArrayCreateMutable(nullptr, 1, nullptr);
    CFArrayAppendValue(values, s);
    QCOMPARE(CFGetRetainCount(s), CFIndex(1));
    // Destroying the array must not release s. If it did, the count would drop to 0 and the next
    // line would read freed memory.
    CFRelease(values);
    QCOMPARE(CFGetRetainCount(s), CFIndex(1));
    CFRelease(s);
}

void tst_CFLite::arrayWithCallBacksOwnsElements()
{
    // In order: version, retain, release, description and equality. The description callback is
    // left null.
    const CFArrayCallBacks counting = { 0, countingRetain, countingRelease, nullptr, CFEqual };
    // The counters are file-wide, so they are cleared before the array exists.
    s_retains = 0;
    s_releases = 0;
    CFStringRef a = str("a");
    CFStringRef b = str("b");
    CFMutableArrayRef arr = CFArrayCreateMutable(nullptr, 0, &counting);
    CFArrayAppendValue(arr, a);
    CFArrayAppendValue(arr, b);
    // A repeated element gets its own slot and its own count: a has the creator's count plus two,
    // which makes 3.
    CFArrayAppendValue(arr, a);
    QCOMPARE(s_retains.load(), 3);
    QCOMPARE(CFGetRetainCount(a), CFIndex(3));
    CFRelease(a);
    CFRelease(b);
    // Both strings and the array are still alive although their creator has let go; the array now
    // holds the only counts on the strings.
    QCOMPARE(cfliteLiveObjectCount(), m_live + 3);
    QCOMPARE(
        toQString(static_cast<CFStringRef>(CFArrayGetValueAtIndex(arr, 2))), QStringLiteral("a"));
    // One release per slot and not per distinct object, so 3 in all.
    CFRelease(arr);
    QCOMPARE(s_releases.load(), 3);

    // The standard callbacks behave the same way.
    CFStringRef c = str("c");
    CFMutableArrayRef standard = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    CFArrayAppendValue(standard, c);
    QCOMPARE(CFGetRetainCount(c), CFIndex(2));
    CFRelease(standard);
    QCOMPARE(CFGetRetainCount(c), CFIndex(1));
    CFRelease(c);
}

void tst_CFLite::arrayCreateAndIndexBounds()
{
    CFStringRef x = str("x");
    CFNumberRef n = nullptr;
    int v = 3;
    n = CFNumberCreate(nullptr, kCFNumberIntType, &v);
    const void *items[] = { x, n };
    CFArrayRef arr = CFArrayCreate(nullptr, items, 2, &kCFTypeArrayCallBacks);
    // The array took its own counts during creation, so the creator can drop its own at once.
    CFRelease(x);
    CFRelease(n);
    QCOMPARE(CFArrayGetCount(arr), CFIndex(2));
    QCOMPARE(CFGetTypeID(CFArrayGetValueAtIndex(arr, 0)), CFStringGetTypeID());
    QCOMPARE(CFGetTypeID(CFArrayGetValueAtIndex(arr, 1)), CFNumberGetTypeID());
    // The index equal to the count is already out of range. It and negative indexes give null and
    // not a wild read.
    QCOMPARE(CFArrayGetValueAtIndex(arr, 2), nullptr);
    QCOMPARE(CFArrayGetValueAtIndex(arr, -1), nullptr);
    CFRelease(arr);
    QCOMPARE(CFArrayCreateMutable(nullptr, -1, nullptr), nullptr);
    QCOMPARE(CFArrayCreate(nullptr, nullptr, 2, nullptr), nullptr);
}

void tst_CFLite::dictionaryWithTypeCallBacks()
{
    CFMutableDictionaryRef d = CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFStringRef key1 = str("salt");
    CFStringRef key2 = str("salt"); // equal text, another object
    CFStringRef v1 = str("one");
    CFStringRef v2 = str("two");
    CFDictionarySetValue(d, key1, v1);
    QCOMPARE(CFGetRetainCount(key1), CFIndex(2));
    QCOMPARE(CFGetRetainCount(v1), CFIndex(2));
    // key2 equals key1 by content, so this replaces the value and adds no entry.
    CFDictionarySetValue(d, key2, v2);
    QCOMPARE(CFDictionaryGetCount(d), CFIndex(1));
    QCOMPARE(CFGetRetainCount(v1), CFIndex(1)); // replaced value released
    QCOMPARE(CFGetRetainCount(key2), CFIndex(1)); // the first key stays
    QCOMPARE(CFDictionaryGetValue(d, key1), static_cast<const void *>(v2));
    CFStringRef missing = str("cell");
    QCOMPARE(CFDictionaryGetValue(d, missing), nullptr);
    // Drops the creator's counts. The dictionary still holds key1 and v2, which go when it is
    // released.
    for (CFTypeRef v :
        { CFTypeRef(key1), CFTypeRef(key2), CFTypeRef(v1), CFTypeRef(v2), CFTypeRef(missing) })
        CFRelease(v);
    QCOMPARE(CFDictionaryGetValue(d, nullptr), nullptr);
    CFRelease(d);
}

// The readers of profile and provisioning replies enumerate and tell values apart by type id.
void tst_CFLite::dictionaryEnumerationAndTypeIds()
{
    // The capacity of 3 is a hint and no limit: four entries are stored below.
    CFMutableDictionaryRef d = CFDictionaryCreateMutable(
        nullptr, 3, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    const char *names[] = { "first_name", "profile_image", "modified", "nested" };
    CFStringRef s = str("Ana");
    const unsigned char jpg[] = { 0xff, 0xd8 };
    CFDataRef data = CFDataCreate(nullptr, jpg, 2);
    long long when = 1700000000;
    CFNumberRef n = CFNumberCreate(nullptr, kCFNumberLongLongType, &when);
    CFMutableArrayRef other = CFArrayCreateMutable(nullptr, 0, nullptr);
    // The order matches names above and expected below; the loops pair them by index.
    const CFTypeRef values[] = { s, data, n, other };
    for (int i = 0; i < 4; ++i) {
        CFStringRef k = str(names[i]);
        CFDictionarySetValue(d, k, values[i]);
        CFRelease(k);
        // After this the dictionary is the sole owner of its keys and values.
        CFRelease(values[i]);
    }
    QCOMPARE(CFDictionaryGetCount(d), CFIndex(4));
    std::vector<const void *> keys(4), vals(4);
    // Both arrays need room for as many entries as the count. The pointers written are borrowed,
    // so they are not released here and are valid only while d lives.
    CFDictionaryGetKeysAndValues(d, keys.data(), vals.data());
    const CFTypeID expected[]
        = { CFStringGetTypeID(), CFDataGetTypeID(), CFNumberGetTypeID(), CFArrayGetTypeID() };
    // Checks position by position, so the test also requires enumeration in insertion order.
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(toQString(static_cast<CFStringRef>(keys[i])), QString::fromLatin1(names[i]));
        QCOMPARE(CFGetTypeID(vals[i]), expected[i]);
    }
    std::vector<const void *> onlyValues(4);
    // Either output may be unwanted; a null key array must not disturb the values.
    CFDictionaryGetKeysAndValues(d, nullptr, onlyValues.data());
    QCOMPARE(onlyValues, vals);
    long long got = 0;
    QVERIFY(CFNumberGetValue(static_cast<CFNumberRef>(vals[2]), kCFNumberLongLongType, &got));
    QCOMPARE(got, when);
    CFRelease(d);
}

void tst_CFLite::dictionaryWithoutCallBacksComparesPointers()
{
    CFStringRef k1 = str("k");
    CFStringRef k2 = str("k");
    int a = 1, b = 2;
    CFMutableDictionaryRef d = CFDictionaryCreateMutable(nullptr, 0, nullptr, nullptr);
    CFDictionarySetValue(d, k1, &a);
    // Same text but another object. Without key callbacks the addresses are compared, so this is a
    // second entry.
    CFDictionarySetValue(d, k2, &b);
    QCOMPARE(CFDictionaryGetCount(d), CFIndex(2));
    QCOMPARE(CFGetRetainCount(k1), CFIndex(1));
    QCOMPARE(CFDictionaryGetValue(d, k2), static_cast<const void *>(&b));
    // The same pointer is the same key: the value changes and the count stays at 2.
    CFDictionarySetValue(d, k1, &b);
    QCOMPARE(CFDictionaryGetCount(d), CFIndex(2));
    QCOMPARE(CFDictionaryGetValue(d, k1), static_cast<const void *>(&b));
    // Released before the keys because it holds them without a count of its own.
    CFRelease(d);
    CFRelease(k1);
    CFRelease(k2);
}

void tst_CFLite::dictionaryReplacingValueWithItself()
{
    CFMutableDictionaryRef d = CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFStringRef k = str("k");
    CFStringRef v = str("v");
    CFDictionarySetValue(d, k, v);
    CFRelease(v); // the dictionary holds the only count now
    // The old and the new value are the same object with a count of 1. Releasing the old one
    // before retaining the new one would take it to 0 and free it in the middle of the call.
    CFDictionarySetValue(d, k, v);
    QCOMPARE(CFGetRetainCount(v), CFIndex(1));
    QCOMPARE(toQString(static_cast<CFStringRef>(CFDictionaryGetValue(d, k))), QStringLiteral("v"));
    CFRelease(k);
    CFRelease(d);
}

void tst_CFLite::equal()
{
    int i = 42;
    long long ll = 42;
    CFNumberRef n9 = CFNumberCreate(nullptr, kCFNumberIntType, &i);
    CFNumberRef n11 = CFNumberCreate(nullptr, kCFNumberLongLongType, &ll);
    CFStringRef s = str("42");
    const unsigned char b1[] = { 4, 2 }, b2[] = { 4, 2 }, b3[] = { 4, 3 };
    CFDataRef d1 = CFDataCreate(nullptr, b1, 2);
    CFDataRef d2 = CFDataCreateWithBytesNoCopy(nullptr, b2, 2, kCFAllocatorNull);
    CFDataRef d3 = CFDataCreate(nullptr, b3, 2);
    CFMutableArrayRef a1 = CFArrayCreateMutable(nullptr, 0, nullptr);
    CFMutableArrayRef a2 = CFArrayCreateMutable(nullptr, 0, nullptr);
    // Numbers compare by value, whatever type they were created with.
    QVERIFY(CFEqual(n9, n11));
    QVERIFY(!CFEqual(n9, s));
    // Data compares by content; whether the bytes were copied or borrowed makes no difference.
    QVERIFY(CFEqual(d1, d2));
    QVERIFY(!CFEqual(d1, d3));
    QVERIFY(!CFEqual(d1, nullptr));
    QVERIFY(CFEqual(a1, a1));
    // Arrays compare by identity here: two separate empty ones are not equal.
    QVERIFY(!CFEqual(a1, a2));
    for (CFTypeRef v : { CFTypeRef(n9), CFTypeRef(n11), CFTypeRef(s), CFTypeRef(d1), CFTypeRef(d2),
             CFTypeRef(d3), CFTypeRef(a1), CFTypeRef(a2) })
        CFRelease(v);
}

void tst_CFLite::countsAreAtomic()
{
    CFStringRef s = str("shared");
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread retains before it releases, and the creator's count is held throughout, so
        // the count cannot reach 0 while threads run. kRounds is a constant expression and needs
        // no capture.
        threads.emplace_back([s] {
            for (int i = 0; i < kRounds; ++i)
                CFRetain(s);
            for (int i = 0; i < kRounds; ++i)
                CFRelease(s);
        });
    }
    // The count is read only after all threads have finished. Destroying a thread that was not
    // joined would also end the program.
    for (auto &t : threads)
        t.join();
    // 4 * 20000 retains and as many releases must cancel out. One lost update would leave a count
    // other than 1 or free the string early.
    QCOMPARE(CFGetRetainCount(s), CFIndex(1));
    CFRelease(s);
}

// The tests need no window system, so a main without a GUI application is enough.
QTEST_GUILESS_MAIN(tst_CFLite)
#include "tst_CFLite.moc"
