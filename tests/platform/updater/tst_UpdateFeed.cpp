/*
 * Calls the UpdateFeed functions directly with generated keys and feed texts: key decoding,
 * signature verification, parsing and version comparison. The tables of valid and invalid input
 * mark the limits of what is accepted, and several tests also check that a refusal leaves the
 * caller's output as it was. The key pair made for the run is decoded once in initTestCase(), and
 * the key and signature tests rely on both of its forms.
 */
#include "platform/updater/UpdateFeed.h"
#include "platform/updater/UpdateFeedFixture.h"

#include <QTest>

// The feed's signature, its items and the version order, without a network.
class tst_UpdateFeed : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void versions_data();
    void versions();
    void versionOrder_data();
    void versionOrder();
    void publicKeys_data();
    void publicKeys();
    void signatureOfTheExactBytes();
    void acceptedFeeds();
    void refusedFeeds_data();
    void refusedFeeds();
    void newestOfSeveral();

private:
    Ed25519TestKey m_key;
    // The public half of m_key as raw bytes, the form that verifySignature takes.
    QByteArray m_rawKey;
};

void tst_UpdateFeed::initTestCase()
{
    QVERIFY(m_key.isValid());
    // Runs before all tests and their data functions, so publicKeys_data() can already use the
    // key.
    QVERIFY(UpdateFeed::decodePublicKey(m_key.publicKeyBase64(), &m_rawKey));
}

void tst_UpdateFeed::versions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QVector<quint32>>("numbers");
    using V = QVector<quint32>;
    // The build after the blank becomes one more number, and its leading zeros carry no meaning:
    // "001" gives 1.
    QTest::newRow("version and build") << "4.39.5 001" << true << V { 4, 39, 5, 1 };
    QTest::newRow("version only") << "4.40" << true << V { 4, 40 };
    QTest::newRow("one number") << "5" << true << V { 5 };
    // 4294967295 is the largest value of a quint32; the next row is one more and must be refused,
    // not wrapped round to 0.
    QTest::newRow("largest number") << "4294967295" << true << V { 4294967295u };
    QTest::newRow("past 32 bits") << "4294967296" << false << V {};
    QTest::newRow("empty") << "" << false << V {};
    QTest::newRow("leading v") << "v4.39.5" << false << V {};
    QTest::newRow("empty part") << "4..5" << false << V {};
    QTest::newRow("trailing dot") << "4.39." << false << V {};
    QTest::newRow("sign") << "4.-39.5" << false << V {};
    // Common number conversions accept a leading plus or minus sign, so both signs have rows of
    // their own.
    QTest::newRow("plus sign") << "+4.39" << false << V {};
    QTest::newRow("two blanks") << "4.39.5  001" << false << V {};
    QTest::newRow("two builds") << "4.39.5 001 2" << false << V {};
    QTest::newRow("dotted build") << "4.39.5 0.1" << false << V {};
    QTest::newRow("empty build") << "4.39.5 " << false << V {};
    QTest::newRow("letters") << "4.39.5 build 1" << false << V {};
    // U+0669 is the Arabic-Indic digit nine. A test for Unicode digits would let it pass; only 0
    // to 9 count.
    QTest::newRow("non-ASCII digit") << QStringLiteral("4.3\u0669") << false << V {};
}

void tst_UpdateFeed::versions()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QVector<quint32>, numbers);
    // The 99 is a marker: it must still be there after a refusal and be replaced, not added to,
    // after a success.
    QVector<quint32> parsed { 99 };
    QCOMPARE(UpdateFeed::parseVersion(text, &parsed), valid);
    QCOMPARE(parsed, valid ? numbers : QVector<quint32> { 99 });
}

void tst_UpdateFeed::versionOrder_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<int>("order");
    QTest::newRow("same") << "4.39.5 001"
                          << "4.39.5 001" << 0;
    QTest::newRow("newer build") << "4.39.5 002"
                                 << "4.39.5 001" << 1;
    // The numbers are compared from the left, so 6 against 5 settles it and the lower build does
    // not matter.
    QTest::newRow("newer patch, older build") << "4.39.6 000"
                                              << "4.39.5 001" << 1;
    // As text "100" would sort before "39"; as numbers 100 is greater.
    QTest::newRow("numbers, not text") << "4.100.0 001"
                                       << "4.39.5 001" << 1;
    QTest::newRow("older minor") << "4.9.9 999"
                                 << "4.39.5 001" << -1;
    // The shorter list is treated as if filled up with zeros: 4, 39 equals 4, 39, 0, 0.
    QTest::newRow("missing counts as 0") << "4.39"
                                         << "4.39.0 000" << 0;
    // By the same rule the missing build is 0, which is less than 1.
    QTest::newRow("missing build is older") << "4.39.5"
                                            << "4.39.5 001" << -1;
}

void tst_UpdateFeed::versionOrder()
{
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(int, order);
    QVector<quint32> a, b;
    QVERIFY(UpdateFeed::parseVersion(left, &a));
    QVERIFY(UpdateFeed::parseVersion(right, &b));
    // Only the sign of the result is relied on, so it is cut down to -1, 0 or 1. The swapped call
    // must give the opposite sign, which shows that the order does not depend on which side is
    // longer.
    QCOMPARE(qBound(-1, UpdateFeed::compareVersions(a, b), 1), order);
    QCOMPARE(qBound(-1, UpdateFeed::compareVersions(b, a), 1), -order);
}

void tst_UpdateFeed::publicKeys_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    const QByteArray good = m_key.publicKeyBase64();
    QTest::newRow("32 bytes") << good << true;
    // Key text read from a file often ends in a line break, which must not make it unusable.
    QTest::newRow("surrounding white space") << " " + good + "\n" << true;
    QTest::newRow("empty") << QByteArray() << false;
    // Valid base64 on either side of the 32 bytes of an Ed25519 key, so only the decoded length
    // can be the reason for refusal.
    QTest::newRow("31 bytes") << QByteArray(31, 'k').toBase64() << false;
    QTest::newRow("33 bytes") << QByteArray(33, 'k').toBase64() << false;
    // The length of the text stays the same and one character is illegal. Lenient decoding would
    // skip that character; here the whole text has to be refused.
    QTest::newRow("not base64") << QByteArray("*").append(good.mid(1)) << false;
}

void tst_UpdateFeed::publicKeys()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QByteArray raw;
    QCOMPARE(UpdateFeed::decodePublicKey(text, &raw), valid);
    if (valid)
        QCOMPARE(raw, m_rawKey);
}

void tst_UpdateFeed::signatureOfTheExactBytes()
{
    const QByteArray feed = feedText({ { "4.40.0 001", "https://www.tovra.invalid/downloads" } });
    const QByteArray signature = m_key.sign(feed);
    QVERIFY(!signature.isEmpty());
    QVERIFY(UpdateFeed::verifySignature(feed, signature, m_rawKey));
    // White space around the base64 text is tolerated, but the feed itself is covered byte by
    // byte, as the changes below show.
    QVERIFY(UpdateFeed::verifySignature(feed, "\n " + signature + "\r\n", m_rawKey));

    // A version raised by one digit after signing.
    QByteArray changed = feed;
    changed.replace("4.40.0", "4.41.0");
    QVERIFY(!UpdateFeed::verifySignature(changed, signature, m_rawKey));
    // Even a blank after the end, which would not alter the meaning of the XML, breaks the
    // signature.
    QVERIFY(!UpdateFeed::verifySignature(feed + ' ', signature, m_rawKey));

    QByteArray raw = QByteArray::fromBase64(signature);
    // An Ed25519 signature is made of two halves of 32 bytes; these are the first and last byte of
    // each, so a change in either half is noticed.
    for (const int at : { 0, 31, 32, 63 }) {
        QByteArray flipped = raw;
        flipped[at] = char(flipped.at(at) ^ 0x01);
        QVERIFY2(!UpdateFeed::verifySignature(feed, flipped.toBase64(), m_rawKey),
            qPrintable(QString::number(at)));
    }
    // One byte too few and one too many: neither may be padded or cut to 64 bytes.
    QVERIFY(!UpdateFeed::verifySignature(feed, raw.left(63).toBase64(), m_rawKey));
    QVERIFY(!UpdateFeed::verifySignature(feed, (raw + 'x').toBase64(), m_rawKey));
    QVERIFY(!UpdateFeed::verifySignature(feed, QByteArray(), m_rawKey));
    // An illegal character in the base64 text is refused rather than skipped.
    QVERIFY(!UpdateFeed::verifySignature(feed, "!" + signature.mid(1), m_rawKey));

    // A sound signature must fail under a different key, and a missing or short key must give
    // false too.
    const Ed25519TestKey other;
    QByteArray otherKey;
    QVERIFY(UpdateFeed::decodePublicKey(other.publicKeyBase64(), &otherKey));
    QVERIFY(!UpdateFeed::verifySignature(feed, signature, otherKey));
    QVERIFY(!UpdateFeed::verifySignature(feed, signature, QByteArray()));
    QVERIFY(!UpdateFeed::verifySignature(feed, signature, m_rawKey.left(31)));
}

void tst_UpdateFeed::acceptedFeeds()
{
    QVector<UpdateFeed::Item> items;
    QString error;
    const QByteArray feed = feedText({ { "4.40.0 001", "https://www.tovra.invalid/downloads" },
        { "4.39.5 001", "https://www.tovra.invalid/old?x=1", "v4.39.5 build 1" } });
    QVERIFY2(UpdateFeed::parse(feed, &items, &error), qPrintable(error));
    QCOMPARE(items.size(), 2);
    // The items keep the order of the feed; picking the newest is left to newest().
    QCOMPARE(items.at(0).version, (QVector<quint32> { 4, 40, 0, 1 }));
    // Without a display version the machine version's text is used, with its leading zeros kept.
    QCOMPARE(items.at(0).displayVersion, QStringLiteral("4.40.0 001")); // none given
    QCOMPARE(items.at(0).downloadPage, QUrl(QStringLiteral("https://www.tovra.invalid/downloads")));
    QCOMPARE(items.at(1).displayVersion, QStringLiteral("v4.39.5 build 1"));
    QCOMPARE(items.at(1).downloadPage.query(), QStringLiteral("x=1"));

    // No items: a valid feed with nothing to offer.
    QVERIFY(UpdateFeed::parse(feedText({}), &items, &error));
    // The two items of the earlier call are gone, so parse() replaces the list instead of adding
    // to it. For an empty list newest() returns null, which callers have to check.
    QVERIFY(items.isEmpty());
    QVERIFY(!UpdateFeed::newest(items));

    // Elements of other namespaces and unknown ones are passed over.
    const QByteArray extended
        = "<rss xmlns:tovra=\"urn:tovra:update-feed:1\" xmlns:o=\"urn:other\">"
          "<channel><o:version>9.9.9</o:version><item>"
          "<o:version>9.9.9</o:version><enclosure url=\"https://x/y\"/>"
          "<tovra:version> 4.41 </tovra:version>"
          "<link>\n https://www.tovra.invalid/d \n</link></item></channel></rss>";
    // The 9.9.9 elements share only the local name "version" and belong to another namespace, so
    // they must neither be taken for the item's version nor cause an error.
    QVERIFY2(UpdateFeed::parse(extended, &items, &error), qPrintable(error));
    QCOMPARE(items.size(), 1);
    // The blanks around " 4.41 " are trimmed before parsing; parseVersion() alone does not accept
    // stray blanks.
    QCOMPARE(items.at(0).version, (QVector<quint32> { 4, 41 }));
}

void tst_UpdateFeed::refusedFeeds_data()
{
    QTest::addColumn<QByteArray>("feed");
    const QByteArray link = "<link>https://www.tovra.invalid/d</link>";
    // Wraps the given elements in an otherwise valid feed, so that each row using it fails only
    // because of what it puts inside.
    const auto item = [](const QByteArray &inner) {
        return "<rss xmlns:tovra=\"urn:tovra:update-feed:1\"><channel><item>" + inner
            + "</item></channel></rss>";
    };
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not XML") << QByteArray("4.40.0 001 https://www.tovra.invalid/d");
    QTest::newRow("other root") << QByteArray("<feed><channel/></feed>");
    QTest::newRow("no channel") << QByteArray("<rss version=\"2.0\"></rss>");
    // The first 200 bytes end inside the item, so none of the open elements is closed.
    QTest::newRow("cut off") << feedText({ { "4.40.0 001", "https://a.invalid/" } }).left(200);
    QTest::newRow("text after the root") << feedText({}) + "<rss/>";
    // If the entity were expanded, it would give the valid version 4.41 and the item would be
    // complete. The refusal must therefore come from the document type or the entity, not from a
    // missing version.
    QTest::newRow("document type") << "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY v \"4.41\">]>"
                                      "<rss xmlns:tovra=\"urn:tovra:update-feed:1\"><channel><item>"
            + link + "<tovra:version>&v;</tovra:version></item></channel></rss>";
    QTest::newRow("no version") << item(link);
    // An element without the feed's namespace does not count, so this item has no version.
    QTest::newRow("version without namespace") << item(link + "<version>4.41</version>");
    QTest::newRow("bad version") << item(link + "<tovra:version>4.41-beta</tovra:version>");
    QTest::newRow("no link") << item("<tovra:version>4.41</tovra:version>");
    QTest::newRow("http link") << item(
        "<link>http://www.tovra.invalid/d</link><tovra:version>4.41</tovra:version>");
    QTest::newRow("script link") << item(
        "<link>javascript:alert(1)</link><tovra:version>4.41</tovra:version>");
    QTest::newRow("file link") << item(
        "<link>file:///usr/bin/xterm</link><tovra:version>4.41</tovra:version>");
    // There is no base address to resolve it against, so the link has to be a complete https
    // address.
    QTest::newRow("relative link")
        << item("<link>/downloads</link><tovra:version>4.41</tovra:version>");
    QTest::newRow("https without host")
        << item("<link>https:///d</link><tovra:version>4.41</tovra:version>");
    // One unusable item refuses the whole feed; the good one is not offered on its own.
    QTest::newRow("one bad item among good ones")
        << feedText({ { "4.40.0 001", "https://www.tovra.invalid/d" },
               { "4.41.0 001", "http://www.tovra.invalid/d" } });
}

void tst_UpdateFeed::refusedFeeds()
{
    QFETCH(QByteArray, feed);
    // Starts with one default item, so that a list cleared or partly filled by a failed parse
    // would show in its size.
    QVector<UpdateFeed::Item> items { UpdateFeed::Item() };
    QString error;
    QVERIFY(!UpdateFeed::parse(feed, &items, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(items.size(), 1); // left as it was
}

void tst_UpdateFeed::newestOfSeveral()
{
    QVector<UpdateFeed::Item> items;
    QString error;
    // The highest version stands in the middle, so neither the first nor the last item is right by
    // chance. With 4, 100, 0, 0 against 4, 40, 0, 1 the second number decides, and the lower build
    // does not count.
    QVERIFY(UpdateFeed::parse(
        feedText({ { "4.39.5 001", "https://a.invalid/1" },
            { "4.100.0 000", "https://a.invalid/3" }, { "4.40.0 001", "https://a.invalid/2" } }),
        &items, &error));
    const UpdateFeed::Item *best = UpdateFeed::newest(items);
    QVERIFY(best);
    QCOMPARE(best->downloadPage.path(), QStringLiteral("/3"));
}

QTEST_GUILESS_MAIN(tst_UpdateFeed)
#include "tst_UpdateFeed.moc"
