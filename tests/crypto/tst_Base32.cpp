/*
 * Pins the base32 codec to known texts, output sizes, its lenient reading of foreign characters
 * and a round trip. Encoding rounds up to whole digits, decoding rounds down to whole bytes, and
 * no padding is written. The slots share no state.
 */
#include "crypto/TovraBase32.h"

#include <QtTest>

class tst_Base32 : public QObject
{
    Q_OBJECT
private slots:
    void knownAnswers_data();
    void knownAnswers();
    void lengths();
    void lenientDecoding();
    void publicKeySizedRoundTrip();
};

void tst_Base32::knownAnswers_data()
{
    // Expected texts: RFC 4648 base32 without padding, mapped digit by digit onto this alphabet.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("text");
    // 0xff is 11111 111; the second digit is filled with zero bits to 11100, so the digits are 31
    // (Z) and 28 (W).
    QTest::newRow("0xff") << QByteArray::fromHex("ff") << QByteArray("ZW");
    QTest::newRow("hello") << QByteArray("hello") << QByteArray("D1JPRV3F");
    QTest::newRow("foobar") << QByteArray("foobar") << QByteArray("CSQPYRK1E8");
    QTest::newRow("0..9") << QByteArray::fromHex("00010203040506070809")
                          << QByteArray("000G40R40M30E209");
    QTest::newRow("four bytes") << QByteArray::fromHex("00010203") << QByteArray("000G40R");
}

void tst_Base32::knownAnswers()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, text);
    QCOMPARE(base32Encode(bytes), text);
    QCOMPARE(base32Decode(text), bytes);
}

void tst_Base32::lengths()
{
    QCOMPARE(base32Encode(QByteArray(5, 'x')).size(), 8);
    QCOMPARE(base32Encode(QByteArray(6, 'x')).size(), 10);
    QVERIFY(base32Encode(QByteArray()).isEmpty());
    QVERIFY(base32Decode(QByteArray()).isEmpty());
    QCOMPARE(base32Decode("Z").size(), 0);
    QCOMPARE(base32Decode("ZW").size(), 1);
    // Bits short of a whole byte are dropped: 7 digits carry 35 bits and give 4 bytes.
    for (int m = 1; m <= 17; ++m)
        QCOMPARE(base32Decode(QByteArray(m, '7')).size(), 5 * m / 8);
}

void tst_Base32::lenientDecoding()
{
    // Letters outside the alphabet (lower case, I, L, O, U, punctuation) read as the digit 0.
    QCOMPARE(base32Decode("abcdefgh"), base32Decode("00000000"));
    // Only 1 and 3 keep their value here.
    QCOMPARE(base32Decode("d1jprv3f"), base32Decode("01000030"));
    QCOMPARE(base32Decode("ILOU-  "), base32Decode("0000000"));
    QCOMPARE(base32Decode(QByteArray("\xff\x80", 2)), QByteArray(1, '\0'));
}

void tst_Base32::publicKeySizedRoundTrip()
{
    QByteArray key(134, Qt::Uninitialized);
    for (int i = 0; i < key.size(); ++i)
        key[i] = char(i * 97 + 13);
    const QByteArray text = base32Encode(key);
    // 134 bytes are 1072 bits, which need 215 digits; the 3 spare bits vanish on decoding.
    QCOMPARE(text.size(), 215);
    QCOMPARE(base32Decode(text), key);
}

QTEST_GUILESS_MAIN(tst_Base32)
#include "tst_Base32.moc"
