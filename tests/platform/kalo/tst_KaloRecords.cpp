// The transport's record reader: records split anywhere in the stream, the payload bound, and a
// stream that breaks the bound staying refused.

#include "platform/kalo/KaloRecords.h"

#include <QtTest/QtTest>

using namespace kalo;

// Checks encodeRecord() against fixed bytes, then uses it to build the streams that RecordReader
// is fed. Each reader test makes its own reader with a bound of 16 payload bytes, so the reader's
// state goes from one feed() to the next but not from one test to another.
class tst_KaloRecords : public QObject
{
    Q_OBJECT
private slots:
    void encoding();
    void reading_data();
    void reading();
    void refusedStaysRefused();
};

void tst_KaloRecords::encoding()
{
    // The header is seven bytes, high byte first: four of length, two of id, one of channel. The
    // length counts the payload alone, so "x" gives 1, not 8.
    QCOMPARE(encodeRecord(0x1234, 7, "x").toHex(),
        QByteArray("00000001123407"
                   "78"));
    QCOMPARE(encodeRecord(0, 0, QByteArray()).toHex(), QByteArray("00000000000000"));
}

void tst_KaloRecords::reading_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("chunk");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QStringList>("records"); // "id/channel/payload hex"
    QTest::addColumn<int>("leftOver");

    const QByteArray two = encodeRecord(13, 0, QByteArray()) + encodeRecord(65535, 255, "ab");
    QTest::newRow("header bytes") << encodeRecord(0x1234, 7, "x") << 0 << true
                                  << QStringList { "4660/7/78" } << 0;
    QTest::newRow("two whole") << two << 0 << true << QStringList { "13/0/", "65535/255/6162" }
                               << 0;
    // The reader has to keep its place between calls: the 16 bytes arrive in 16 feeds, and a
    // record comes out only with its last byte.
    QTest::newRow("byte by byte") << two << 1 << true << QStringList { "13/0/", "65535/255/6162" }
                                  << 0;
    QTest::newRow("split in header")
        << two << 4 << true << QStringList { "13/0/", "65535/255/6162" } << 0;
    // Nine of the record's ten bytes: the header stays buffered with the partial payload, hence 9
    // left over and not 2.
    QTest::newRow("incomplete payload")
        << encodeRecord(1, 1, "abc").left(9) << 0 << true << QStringList {} << 9;
    QTest::newRow("incomplete header")
        << QByteArray::fromHex("000000") << 0 << true << QStringList {} << 3;
    QTest::newRow("exactly the bound")
        << encodeRecord(2, 3, QByteArray(16, 'z')) << 5 << true
        << QStringList { QStringLiteral("2/3/") + QString::fromLatin1(QByteArray(16, 'z').toHex()) }
        << 0;
    // Refused on the header alone, before any payload is waited for.
    QTest::newRow("one over the bound")
        << QByteArray::fromHex("00000011 0001 00") << 0 << false << QStringList {} << 0;
    // As a signed 32-bit number this length would be -1 and pass a plain "greater than 16" check,
    // so the row needs an unsigned comparison.
    QTest::newRow("huge length") << QByteArray::fromHex("FFFFFFFF 0001 00") << 0 << false
                                 << QStringList {} << 0;
    // A refusal does not take back what came before it: "ok" is still delivered although the same
    // feed() returns false.
    QTest::newRow("good then over")
        << encodeRecord(5, 0, "ok") + QByteArray::fromHex("80000000 0000 00") << 0 << false
        << QStringList { "5/0/6f6b" } << 0;
}

void tst_KaloRecords::reading()
{
    QFETCH(QByteArray, stream);
    QFETCH(int, chunk);
    QFETCH(bool, usable);
    QFETCH(QStringList, records);
    QFETCH(int, leftOver);

    RecordReader reader(16);
    std::vector<Record> out;
    bool ok = true;
    // Chunk 0 stands for one feed of the whole stream. Otherwise the loop ends at the first
    // refusal, so ok keeps that result.
    if (chunk == 0)
        ok = reader.feed(stream, out);
    else
        for (int at = 0; at < stream.size() && ok; at += chunk)
            ok = reader.feed(stream.mid(at, chunk), out);
    QCOMPARE(ok, usable);
    QStringList got;
    for (const Record &record : out)
        got << QStringLiteral("%1/%2/%3")
                   .arg(record.id)
                   .arg(record.channel)
                   .arg(QString::fromLatin1(record.payload.toHex()));
    QCOMPARE(got, records);
    QCOMPARE(reader.buffered(), leftOver);
}

void tst_KaloRecords::refusedStaysRefused()
{
    RecordReader reader(16);
    std::vector<Record> out;
    QVERIFY(!reader.feed(QByteArray::fromHex("00000100 0001 00"), out));
    // This record would pass on a fresh reader. It fails here because the length 0x100, 256
    // against a bound of 16, has already spoilt the stream.
    QVERIFY(!reader.feed(encodeRecord(1, 0, "fine"), out));
    QVERIFY(out.empty());
    QCOMPARE(reader.buffered(), 0);
}

QTEST_GUILESS_MAIN(tst_KaloRecords)
#include "tst_KaloRecords.moc"
