/*
 * Checks the conversions between Qt values and reference-counted CF objects, for content as well
 * as for ownership. init() notes how many objects are live and cleanup() demands the same number,
 * for each data row too, so a leaked count fails a test whose values all compared equal. The
 * conversions back to Qt take a flag: true gives the caller's count away, false leaves the object
 * with the test, which must then release it. Many tests therefore read a value with false first
 * and with true last, and touch it no more after that.
 */
#include "core/runtime/CFBridge.h"
#include "platform/cflite/CFLiteTesting.h"

#include <QtTest>

#include <cstring>

namespace {

// The vector carries no terminating zero, so the length has to be passed along; without it the
// conversion would read on past the last unit.
QString fromUtf16Units(const QVector<ushort> &units)
{
    return QString::fromUtf16(units.constData(), units.size());
}

} // namespace

class tst_CFBridge : public QObject
{
    Q_OBJECT
private slots:
    // Every test gives back every count it took.
    void init() { m_live = cfliteLiveObjectCount(); }
    // This also runs after a test that failed half-way. QCOMPARE and QVERIFY return from the test
    // at once, so releases further down are skipped and a mismatch here can be a mere consequence
    // of the first failure.
    void cleanup() { QCOMPARE(cfliteLiveObjectCount(), m_live); }

    void bytesRoundTrip_data();
    void bytesRoundTrip();
    void emptyValuesBecomeNull();
    void releaseFlag();
    void wrongTypeIsEmptyAndKept();
    void wrongTypeIsReleasedWhenAsked_data();
    void wrongTypeIsReleasedWhenAsked();
    void stringRoundTrip_data();
    void stringRoundTrip();
    void libraryUtf16KeepsSurrogatePairs();
    void numbers();
    void longOutside32Bits();
    void stringListToArraySkipsEmpty();
    void stringListToArrayWithEmpty();
    void emptyListGivesEmptyArray();
    void arrayToStringList();
    void arrayToStringListOfNonArray();
    void stringArrayCallBacks();

private:
    CFIndex m_live = 0;
};

void tst_CFBridge::bytesRoundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("text") << QByteArray("ciphertext");
    // The explicit size of 4 keeps the zeros. Without it the constructor would stop at the first
    // byte and give an empty array, which converts to null.
    QTest::newRow("embedded zeros") << QByteArray("\0a\0\xff", 4);
    // This byte is not valid UTF-8 by itself, so it survives only if the bytes are never treated
    // as text.
    QTest::newRow("one byte") << QByteArray(1, '\x80');
    QTest::newRow("64 KiB") << QByteArray(65536, 'z');
}

void tst_CFBridge::bytesRoundTrip()
{
    QFETCH(QByteArray, bytes);
    CFDataRef data = qByteArrayToCFData(bytes);
    QVERIFY(data);
    QCOMPARE(CFDataGetLength(data), CFIndex(bytes.size()));
    // The true flag gives back the count taken by the creation, which is why no CFRelease follows.
    QCOMPARE(cfDataToQByteArray(data, true), bytes);
}

// Null and empty are one and the same for these conversions: an empty or null Qt value gives a
// null reference, and a null reference gives an empty or zero value. Code that passes such a
// reference on must be ready for null, even when the release flag is set.
void tst_CFBridge::emptyValuesBecomeNull()
{
    QCOMPARE(qByteArrayToCFData(QByteArray()), nullptr);
    QCOMPARE(qByteArrayToCFData(QByteArray("")), nullptr);
    QCOMPARE(qStringToCFString(QString()), nullptr);
    QCOMPARE(qStringToCFString(QStringLiteral("")), nullptr);
    QVERIFY(cfDataToQByteArray(nullptr, true).isEmpty());
    QVERIFY(cfStringToQString(nullptr, true).isEmpty());
    QCOMPARE(cfNumberToLong(nullptr, true), 0);
    QCOMPARE(cfNumberToLongLong(nullptr, true), qint64(0));
    QVERIFY(cfArrayToQStringList(nullptr, true).isEmpty());
    // There is nothing to compare here; the check is that the call returns.
    cfArrayReleaseValues(nullptr);
}

void tst_CFBridge::releaseFlag()
{
    CFDataRef data = qByteArrayToCFData("abc");
    QCOMPARE(cfDataToQByteArray(data, false), QByteArray("abc"));
    // Still the one count from the creation: a read without the release flag must leave the
    // balance as it found it.
    QCOMPARE(CFGetRetainCount(data), CFIndex(1));
    // The result is dropped on purpose, as only the release counts here. The live count is
    // compared right away, so a leak shows up for this object and not just at the end of the test.
    cfDataToQByteArray(data, true);
    QCOMPARE(cfliteLiveObjectCount(), m_live);

    CFStringRef s = qStringToCFString(QStringLiteral("abc"));
    QCOMPARE(cfStringToQString(s, false), QStringLiteral("abc"));
    QCOMPARE(CFGetRetainCount(s), CFIndex(1));
    cfStringToQString(s, true);

    CFNumberRef n = cfNumberFromInt(4);
    QCOMPARE(cfNumberToLong(n, false), 4);
    // The releasing read comes last, since n may be gone after it.
    QCOMPARE(cfNumberToLongLong(n, true), qint64(4));
}

void tst_CFBridge::wrongTypeIsEmptyAndKept()
{
    // A value of the wrong kind is not read as another kind, and kept when no release is asked.
    CFStringRef s = qStringToCFString(QStringLiteral("not data"));
    CFDataRef d = qByteArrayToCFData("not text");
    // The cast only changes the pointer's static type, so the conversion has to find out the real
    // kind from the object itself.
    QVERIFY(cfDataToQByteArray(reinterpret_cast<CFDataRef>(s), false).isEmpty());
    QVERIFY(cfStringToQString(reinterpret_cast<CFStringRef>(d), false).isEmpty());
    QCOMPARE(cfNumberToLong(reinterpret_cast<CFNumberRef>(s), false), 0);
    QCOMPARE(cfNumberToLongLong(reinterpret_cast<CFNumberRef>(d), false), qint64(0));
    QCOMPARE(CFGetRetainCount(s), CFIndex(1));
    QCOMPARE(CFGetRetainCount(d), CFIndex(1));
    CFRelease(s);
    CFRelease(d);
}

void tst_CFBridge::wrongTypeIsReleasedWhenAsked_data()
{
    QTest::addColumn<QString>("conversion");
    QTest::addColumn<QString>("valueKind");
    // Pairs every conversion with every kind of value and leaves out the matching pairs. Of 16
    // combinations, four match: data with data, string with string, and both number conversions
    // with number. Twelve rows remain. The last two conversions are named "long" and "long long",
    // so neither name begins with "number" and they need the second condition.
    for (const char *conversion : { "data", "string", "long", "long long" }) {
        for (const char *kind : { "data", "string", "number", "array" }) {
            if (QLatin1String(conversion).startsWith(QLatin1String(kind))
                || (QLatin1String(kind) == QLatin1String("number")
                    && QLatin1String(conversion).startsWith(QLatin1String("long"))))
                continue; // the right type: covered by releaseFlag
            QTest::newRow(qPrintable(
                QStringLiteral("%1 of a %2").arg(QLatin1String(conversion), QLatin1String(kind))))
                << QString::fromLatin1(conversion) << QString::fromLatin1(kind);
        }
    }
}

void tst_CFBridge::wrongTypeIsReleasedWhenAsked()
{
    // The caller gives its count away with the release flag: a wrong-typed value must not leak.
    QFETCH(QString, conversion);
    QFETCH(QString, valueKind);
    CFTypeRef value = nullptr;
    if (valueKind == QLatin1String("data"))
        value = qByteArrayToCFData("bytes");
    else if (valueKind == QLatin1String("string"))
        value = qStringToCFString(QStringLiteral("text"));
    else if (valueKind == QLatin1String("number"))
        value = cfNumberFromInt(7);
    else
        value = qStringListToCFArray({ QStringLiteral("a") });
    QVERIFY(value);
    // An array from qStringListToCFArray() leaves one count per element that releasing the array
    // alone does not give back. Without this step the string would outlive the array and the final
    // comparison would fail. Afterwards the element must not be read through the array any more.
    if (valueKind == QLatin1String("array")) // its element goes first, through the array's owner
        CFRelease(CFArrayGetValueAtIndex(static_cast<CFArrayRef>(value), 0));
    // Taken after the array's element has gone, so the drop measured below belongs to the value
    // alone: m_live + 1 here, m_live after the conversion.
    const CFIndex liveWithValue = cfliteLiveObjectCount();
    if (conversion == QLatin1String("data"))
        QVERIFY(cfDataToQByteArray(static_cast<CFDataRef>(value), true).isEmpty());
    else if (conversion == QLatin1String("string"))
        QVERIFY(cfStringToQString(static_cast<CFStringRef>(value), true).isEmpty());
    else if (conversion == QLatin1String("long"))
        QCOMPARE(cfNumberToLong(static_cast<CFNumberRef>(value), true), 0);
    else
        QCOMPARE(cfNumberToLongLong(static_cast<CFNumberRef>(value), true), qint64(0));
    QVERIFY(cfliteLiveObjectCount() < liveWithValue);
    QCOMPARE(cfliteLiveObjectCount(), m_live); // and cleanup() checks nothing else is left
}

void tst_CFBridge::stringRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << QStringLiteral("alice@tovra");
    QTest::newRow("latin") << QStringLiteral("Zo\u00eb M\u00fcller");
    QTest::newRow("cjk") << QStringLiteral("\u4f1a\u8bae\u5ba4");
    // The text is 8 UTF-16 units but 12 UTF-8 bytes: 3 for "ok ", two surrogate pairs of 4 bytes
    // each, and 1 for the exclamation mark. Mixing up the two lengths would cut or overrun the
    // string.
    QTest::newRow("emoji") << QString::fromUtf8("ok \xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd!");
    // An "e" followed by a combining accent must stay two units; composing them into one character
    // would make the comparison fail.
    QTest::newRow("combining") << QString::fromUtf8("e\xcc\x81");
    QTest::newRow("only astral") << QString::fromUtf8("\xf0\x90\x8d\x88");
}

void tst_CFBridge::stringRoundTrip()
{
    QFETCH(QString, text);
    CFStringRef s = qStringToCFString(text);
    QVERIFY(s);
    // The pointer belongs to s, so the bytes are copied into a QByteArray and compared before the
    // last line gives s away.
    QCOMPARE(QByteArray(CFStringGetCStringPtr(s, kCFStringEncodingUTF8)), text.toUtf8());
    // The length is counted in UTF-16 units, as QString does, and not in bytes or characters: 8
    // for the emoji row.
    QCOMPARE(CFStringGetLength(s), CFIndex(text.size()));
    QCOMPARE(cfStringToQString(s, true), text);
}

void tst_CFBridge::libraryUtf16KeepsSurrogatePairs()
{
    // A string the library made from UTF-16: "x" U+1F600 U+10348.
    const QVector<ushort> units { 'x', 0xD83D, 0xDE00, 0xD800, 0xDF48 };
    // The length is given in bytes, 5 units of 2 bytes making 10. The last argument says that the
    // bytes are no external representation, so no byte order mark is expected in front.
    CFStringRef s = CFStringCreateWithBytes(kCFAllocatorDefault,
        reinterpret_cast<const unsigned char *>(units.constData()), units.size() * 2,
        kCFStringEncodingUnicode, false);
    QVERIFY(s);
    const QString text = cfStringToQString(s, true);
    // One unit for "x" and two for each of the other characters. The same text is three code
    // points, which toUcs4() below confirms; a split or replaced pair would change that number.
    QCOMPARE(text.size(), 5);
    QCOMPARE(text, fromUtf16Units(units));
    QVERIFY(text.at(1).isHighSurrogate());
    QCOMPARE(text.toUcs4().size(), 3);
}

// The stored number type follows the function that made the number, while either reading function
// accepts all of the types as long as the value fits.
void tst_CFBridge::numbers()
{
    CFNumberRef i = cfNumberFromInt(-7);
    QCOMPARE(CFNumberGetType(i), CFNumberType(kCFNumberIntType));
    QCOMPARE(cfNumberToLong(i, true), -7);

    CFNumberRef l = cfNumberFromLong(3600);
    QCOMPARE(CFNumberGetType(l), CFNumberType(kCFNumberLongType));
    QCOMPARE(cfNumberToLongLong(l, true), qint64(3600));

    // This is 2 to the power of 53, plus 1, which a double cannot hold. A detour through floating
    // point would return a number ending in 992.
    const qint64 lastApid = Q_INT64_C(9007199254740993);
    CFNumberRef ll = cfNumberFromLongLong(lastApid);
    QCOMPARE(CFNumberGetType(ll), CFNumberType(kCFNumberLongLongType));
    // Kept here, because the narrowing read below still needs the object and then releases it.
    // That read gives 0, just as null and wrong types do, so a caller cannot tell these cases
    // apart by the result.
    QCOMPARE(cfNumberToLongLong(ll, false), lastApid);
    // Does not fit the 32-bit long: no truncated value comes back.
    QCOMPARE(cfNumberToLong(ll, true), 0);

    // What decides is the value and not the stored width: a number made from 64 bits is read as a
    // long when it fits.
    CFNumberRef small = cfNumberFromLongLong(-86400);
    QCOMPARE(cfNumberToLong(small, true), -86400);
}

void tst_CFBridge::longOutside32Bits()
{
    // Where long has 32 bits, 5000000000 could not be held and the test would compare a changed
    // value.
    if (sizeof(long) < 8)
        QSKIP("long is 32 bits here");
    const long big = long(Q_INT64_C(5000000000));
    CFNumberRef n = cfNumberFromLong(big);
    // Outside the 32-bit range the number is stored as long long, whereas numbers() sees 3600 from
    // the same function stored as long.
    QCOMPARE(CFNumberGetType(n), CFNumberType(kCFNumberLongLongType));
    QCOMPARE(cfNumberToLongLong(n, true), qint64(big));
}

// Null and empty strings are left out, so positions in the array can differ from those in the
// list: the third entry ends up at index 1.
void tst_CFBridge::stringListToArraySkipsEmpty()
{
    CFMutableArrayRef array
        = qStringListToCFArray({ QStringLiteral("one"), QString(), QStringLiteral("tw\u00f6") });
    QVERIFY(array);
    QCOMPARE(CFArrayGetCount(array), CFIndex(2));
    for (CFIndex i = 0; i < 2; ++i) {
        const auto *element = CFArrayGetValueAtIndex(array, i);
        QCOMPARE(CFGetTypeID(element), CFStringGetTypeID());
        // One count per element, given back by cfArrayReleaseValues: nothing leaks.
        QCOMPARE(CFGetRetainCount(element), CFIndex(1));
    }
    QCOMPARE(cfArrayToQStringList(array, false),
        QStringList({ QStringLiteral("one"), QStringLiteral("tw\u00f6") }));
    // Two strings and the array itself are live. This has to be checked before
    // cfArrayReleaseValues(), which gives back the elements' counts as well as the array.
    QCOMPARE(cfliteLiveObjectCount(), m_live + 3);
    cfArrayReleaseValues(array);
}

// This variant keeps every position, so that index 1 still stands for the second entry. The empty
// entry becomes a real string object of length 0 and not a null element, although
// qStringToCFString() alone would give null for it.
void tst_CFBridge::stringListToArrayWithEmpty()
{
    CFMutableArrayRef array = qStringListToCFArrayWithEmpty(
        { QStringLiteral("one"), QString(), QStringLiteral("two") });
    QCOMPARE(CFArrayGetCount(array), CFIndex(3));
    const auto *middle = static_cast<CFStringRef>(CFArrayGetValueAtIndex(array, 1));
    QVERIFY(middle);
    QCOMPARE(CFGetTypeID(middle), CFStringGetTypeID());
    QCOMPARE(CFStringGetLength(middle), CFIndex(0));
    QCOMPARE(CFGetRetainCount(middle), CFIndex(1));
    QCOMPARE(cfArrayToQStringList(array, false),
        QStringList({ QStringLiteral("one"), QString(), QStringLiteral("two") }));
    cfArrayReleaseValues(array);
}

void tst_CFBridge::emptyListGivesEmptyArray()
{
    // All three arrays are made before the first pass, and each pass releases its own. Unlike an
    // empty string, an empty list gives a real array and not null; so does a list whose entries
    // are all skipped.
    for (CFMutableArrayRef array : { qStringListToCFArray({}), qStringListToCFArrayWithEmpty({}),
             qStringListToCFArray({ QString(), QString() }) }) {
        QVERIFY(array);
        QCOMPARE(CFArrayGetCount(array), CFIndex(0));
        cfArrayReleaseValues(array);
    }
}

void tst_CFBridge::arrayToStringList()
{
    // As the library hands back an array that owns its strings: releasing it frees everything.
    CFMutableArrayRef array = CFArrayCreateMutable(kCFAllocatorDefault, 0, &cfStringArrayCallBacks);
    const QStringList texts { QStringLiteral("b"), QString::fromUtf8("\xf0\x9f\x98\x80"),
        QStringLiteral("a") };
    for (const QString &t : texts) {
        CFStringRef s = qStringToCFString(t);
        CFArrayAppendValue(array, s);
        // Appending made the array take its own count through the retain callback, so the count
        // from the creation is given back here. From now on the array alone keeps the string
        // alive.
        CFRelease(s);
    }
    // The strings come back in the order in which they were appended, not sorted.
    QCOMPARE(cfArrayToQStringList(array, true), texts);
}

// Differs from the other conversions: something that is not an array is left untouched even with
// the release flag set. The count stays with the caller, who must release the object.
void tst_CFBridge::arrayToStringListOfNonArray()
{
    CFStringRef s = qStringToCFString(QStringLiteral("not an array"));
    QVERIFY(cfArrayToQStringList(reinterpret_cast<CFArrayRef>(s), true).isEmpty());
    QCOMPARE(CFGetRetainCount(s), CFIndex(1));
    CFRelease(s);
}

void tst_CFBridge::stringArrayCallBacks()
{
    QCOMPARE(cfStringArrayCallBacks.version, CFIndex(0));
    QVERIFY(cfStringArrayCallBacks.retain);
    QVERIFY(cfStringArrayCallBacks.release);
    QVERIFY(!cfStringArrayCallBacks.copyDescription);
    CFStringRef a = qStringToCFString(QStringLiteral("same"));
    CFStringRef b = qStringToCFString(QStringLiteral("same"));
    CFStringRef c = qStringToCFString(QStringLiteral("other"));
    // a and b come from separate conversions of the same text, so they match by content and not by
    // being one object.
    QVERIFY(cfStringArrayCallBacks.equal(a, b));
    QVERIFY(!cfStringArrayCallBacks.equal(a, c));

    CFMutableArrayRef array = CFArrayCreateMutable(kCFAllocatorDefault, 2, &cfStringArrayCallBacks);
    CFArrayAppendValue(array, a);
    CFArrayAppendValue(array, c);
    // One count from the creation and one held by the array. Releasing the array must take away
    // just its own, leaving 1 for the test to give back below.
    QCOMPARE(CFGetRetainCount(a), CFIndex(2));
    CFRelease(array);
    QCOMPARE(CFGetRetainCount(a), CFIndex(1));
    QCOMPARE(CFGetRetainCount(c), CFIndex(1));
    CFRelease(a);
    CFRelease(b);
    CFRelease(c);
}

QTEST_GUILESS_MAIN(tst_CFBridge)
#include "tst_CFBridge.moc"
