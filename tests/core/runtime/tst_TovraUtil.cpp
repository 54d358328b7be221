/*
 * Checks the static helpers of TovraUtil: character filtering, validity rules for addresses, phone
 * numbers, names and passwords, web address detection, HTML escaping, size formatting and JPEG
 * writing. Tests are mostly pairs in which a _data slot fills a table and the slot of the same
 * name compares the helper's answer for one row. E-mail validation gets two further checks: a grid
 * of combined addresses is compared with a single reference expression, and addresses too hard for
 * that expression are judged by a table. The image tests write into memory buffers, so no files
 * are involved.
 */
#include "core/runtime/TovraUtil.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

class tst_TovraUtil : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test finds a table by its name, the test's name plus _data, and QFETCH finds a column by
    // the name given to addColumn. Renaming one side alone breaks the pair.
    void filterIllegalCharacters_data();
    void filterIllegalCharacters();
    void isValidEmail_data();
    void isValidEmail();
    void isValidEmailRejectsOverlongInput();
    void isValidEmailAgreesWithAddressRule();
    void isValidEmailDecidesHeavilyQuotedAddresses_data();
    void isValidEmailDecidesHeavilyQuotedAddresses();
    void normalizePhoneNumber_data();
    void normalizePhoneNumber();
    void isValidPhoneNumber_data();
    void isValidPhoneNumber();
    void isValidUserName_data();
    void isValidUserName();
    void isValidPassword_data();
    void isValidPassword();
    void looksLikeWebAddress_data();
    void looksLikeWebAddress();
    void escapeHtml_data();
    void escapeHtml();
    void formatFileSize_data();
    void formatFileSize();
    void saveImageAsJpegWritesReadableJpeg();
    void saveImageAsJpegReportsFailure();
};

// U+202E is the right-to-left override: it is invisible and makes the text after it display in
// reverse order.
static const QChar rlo(0x202E);

void tst_TovraUtil::filterIllegalCharacters_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("between letters")
        << (QStringLiteral("a") + rlo + QStringLiteral("b")) << QStringLiteral("ab");
    // With the override in place, gpj.exe is displayed as exe.jpg, so the name looks like a
    // picture. After filtering, the real order shows.
    QTest::newRow("several, at both ends")
        << (QString(rlo) + QStringLiteral("file") + rlo + QStringLiteral("gpj.exe") + rlo)
        << QStringLiteral("filegpj.exe");
    QTest::newRow("only the override") << QString(rlo) << QString();
    QTest::newRow("none") << QStringLiteral("plain text") << QStringLiteral("plain text");
    // Every embedding, override and isolate goes, as the sending side removes them.
    QTest::newRow("embeddings and overrides")
        << QString::fromUtf16(u"\u202Aa\u202Bb\u202Cc\u202Dd") << QStringLiteral("abcd");
    // U+2066 to U+2069 are removed. The next row keeps U+2065 and U+206A, the direct neighbours,
    // which pins both ends of that range.
    QTest::newRow("isolates") << QString::fromUtf16(u"\u2066photo\u2067\u2068gnp\u2069.exe")
                              << QStringLiteral("photognp.exe");
    // Marks and other neighbours are not touched.
    QTest::newRow("marks kept") << QString::fromUtf16(u"a\u200Fb\u200Ec\u2065d\u206Ae")
                                << QString::fromUtf16(u"a\u200Fb\u200Ec\u2065d\u206Ae");
    QTest::newRow("empty") << QString() << QString();
}

void tst_TovraUtil::filterIllegalCharacters()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(TovraUtil::filterIllegalCharacters(input), expected);
}

void tst_TovraUtil::isValidEmail_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << QStringLiteral("alice@example.com") << true;
    // White space is trimmed from both ends before the address is judged; a blank further inside
    // makes it invalid, as a later row shows.
    QTest::newRow("surrounding white space") << QStringLiteral("  alice@example.com\t\n") << true;
    QTest::newRow("upper case everywhere") << QStringLiteral("ALICE@EXAMPLE.COM") << true;
    QTest::newRow("dotted local part, subdomain")
        << QStringLiteral("first.last+tag@mail.example.co.uk") << true;
    QTest::newRow("quoted local part") << QStringLiteral("\"john..doe\"@example.org") << true;
    // Quotes do not make a bare blank acceptable. It has to be escaped with a backslash, a form
    // that the grid further down includes.
    QTest::newRow("space inside quotes") << QStringLiteral("\"john doe\"@example.org") << false;
    QTest::newRow("hyphenated domain") << QStringLiteral("a@my--host.example.net") << true;
    QTest::newRow("punycode label") << QStringLiteral("a@xn--bcher-kva.example") << true;
    QTest::newRow("ip literal") << QStringLiteral("a@[192.168.0.1]") << true;
    QTest::newRow("ipv6 literal") << QStringLiteral("a@[IPv6:2001:db8::1]") << true;
    // 64 characters is the longest plain local part accepted; the row with 65 below is the first
    // to fail.
    QTest::newRow("64-character local part")
        << (QString(64, QLatin1Char('a')) + QStringLiteral("@example.com")) << true;

    // The domain needs at least one dot unless it is an address in brackets.
    QTest::newRow("single-label domain") << QStringLiteral("alice@localhost") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("only spaces") << QStringLiteral("   ") << false;
    QTest::newRow("no at sign") << QStringLiteral("alice.example.com") << false;
    QTest::newRow("two at signs") << QStringLiteral("a@b@example.com") << false;
    QTest::newRow("space inside") << QStringLiteral("ali ce@example.com") << false;
    QTest::newRow("leading dot") << QStringLiteral(".alice@example.com") << false;
    QTest::newRow("double dot") << QStringLiteral("al..ice@example.com") << false;
    QTest::newRow("domain ends with dot") << QStringLiteral("alice@example.com.") << false;
    QTest::newRow("label starts with hyphen") << QStringLiteral("alice@-example.com") << false;
    // The last label has to begin with a letter, so 123 fails here while digits in earlier labels
    // are fine.
    QTest::newRow("numeric top level") << QStringLiteral("alice@example.123") << false;
    QTest::newRow("65-character local part")
        << (QString(65, QLatin1Char('a')) + QStringLiteral("@example.com")) << false;
    // A domain label may have at most 63 characters.
    QTest::newRow("64-character label")
        << (QStringLiteral("a@") + QString(64, QLatin1Char('b')) + QStringLiteral(".com")) << false;
    // A part of a dotted address may go up to 255, so 256 is the first value out of range.
    QTest::newRow("ip literal out of range") << QStringLiteral("a@[256.1.1.1]") << false;
    QTest::newRow("non-ascii local part") << QStringLiteral("j\u00F6rg@example.com") << false;
}

void tst_TovraUtil::isValidEmail()
{
    QFETCH(QString, address);
    QFETCH(bool, valid);
    QCOMPARE(TovraUtil::isValidEmail(address), valid);
}

static QString addressOfLength(int length)
{
    // 64-character local part, labels of at most 63 characters, ".com" at the end.
    const QString head = QString(64, QLatin1Char('a')) + QLatin1Char('@')
        + QString(63, QLatin1Char('b')) + QLatin1Char('.') + QString(63, QLatin1Char('c'))
        + QLatin1Char('.');
    // head takes 64 + 1 + 63 + 1 + 63 + 1 = 193 characters and ".com" takes 4, so a length of 254
    // leaves 57 for the last label and 255 leaves 58. Lengths from 198 to 260 keep that label
    // between 1 and 63, which means 255 is refused for its total and not for a label.
    return head + QString(length - head.size() - 4, QLatin1Char('d')) + QStringLiteral(".com");
}

void tst_TovraUtil::isValidEmailRejectsOverlongInput()
{
    const QString longest = addressOfLength(254);
    // Guards the helper: with a wrong length, the checks on both sides of the limit would test
    // something else.
    QCOMPARE(longest.size(), 254);
    QVERIFY(TovraUtil::isValidEmail(longest));
    // The limit applies after trimming: this input has 258 characters and is still valid.
    QVERIFY(TovraUtil::isValidEmail(QStringLiteral("  ") + longest + QStringLiteral("  ")));
    QVERIFY(!TovraUtil::isValidEmail(addressOfLength(255)));

    // Inputs that make a backtracking matcher work hard are refused by length first.
    QVERIFY(!TovraUtil::isValidEmail(
        QStringLiteral("a@") + QStringLiteral("a.").repeated(100000) + QLatin1Char('-')));
    QVERIFY(!TovraUtil::isValidEmail(
        QStringLiteral("\"a").repeated(100000) + QStringLiteral("@x.com")));
}

// The address rule in its original one-expression form; the implementation splits it for speed.
static bool matchesAddressRule(const QString &address)
{
    // Two lookaheads at the front bound the whole address to 254 units and the local part to 64. A
    // unit is one character together with quotes next to it, or a backslash with the character it
    // escapes. A quoted part with 64 letters therefore passes although it is 66 characters long.
    // The object is static so that the pattern is compiled once for the whole grid.
    static const QRegularExpression rule(
        QStringLiteral(
            R"RE(^(?!(?:(?:\x22?\x5C[\x00-\x7E]\x22?)|(?:\x22?[^\x5C\x22]\x22?)){255,})(?!(?:(?:\x22?\x5C[\x00-\x7E]\x22?)|(?:\x22?[^\x5C\x22]\x22?)){65,}@)(?:(?:[\x21\x23-\x27\x2A\x2B\x2D\x2F-\x39\x3D\x3F\x5E-\x7E]+)|(?:\x22(?:[\x01-\x08\x0B\x0C\x0E-\x1F\x21\x23-\x5B\x5D-\x7F]|(?:\x5C[\x00-\x7F]))*\x22))(?:\.(?:(?:[\x21\x23-\x27\x2A\x2B\x2D\x2F-\x39\x3D\x3F\x5E-\x7E]+)|(?:\x22(?:[\x01-\x08\x0B\x0C\x0E-\x1F\x21\x23-\x5B\x5D-\x7F]|(?:\x5C[\x00-\x7F]))*\x22)))*@(?:(?:(?!.*[^.]{64,})(?:(?:(?:xn--)?[a-z0-9]+(?:-+[a-z0-9]+)*\.){1,126}){1,}(?:(?:[a-z][a-z0-9]*)|(?:(?:xn--)[a-z0-9]+))(?:-+[a-z0-9]+)*)|(?:\[(?:(?:IPv6:(?:(?:[a-f0-9]{1,4}(?::[a-f0-9]{1,4}){7})|(?:(?!(?:.*[a-f0-9][:\]]){7,})(?:[a-f0-9]{1,4}(?::[a-f0-9]{1,4}){0,5})?::(?:[a-f0-9]{1,4}(?::[a-f0-9]{1,4}){0,5})?)))|(?:(?:IPv6:(?:(?:[a-f0-9]{1,4}(?::[a-f0-9]{1,4}){5}:)|(?:(?!(?:.*[a-f0-9]:){5,})(?:[a-f0-9]{1,4}(?::[a-f0-9]{1,4}){0,3})?::(?:[a-f0-9]{1,4}(?::[a-f0-9]{1,4}){0,3}:)?)))?(?:(?:25[0-5])|(?:2[0-4][0-9])|(?:1[0-9]{2})|(?:[1-9]?[0-9]))(?:\.(?:(?:25[0-5])|(?:2[0-4][0-9])|(?:1[0-9]{2})|(?:[1-9]?[0-9]))){3}))\]))$)RE"),
        QRegularExpression::CaseInsensitiveOption);
    // hasMatch() is false for a mismatch and also when the engine gives up, so this is a usable
    // reference only for addresses the engine can decide.
    return rule.match(address.trimmed()).hasMatch();
}

void tst_TovraUtil::isValidEmailAgreesWithAddressRule()
{
    const QString x = QStringLiteral("x");
    // One backslash and one letter: two characters that count as a single unit in the rule. 64 of
    // them inside quotes are at the limit, 65 are over it.
    const QString esc = QStringLiteral("\\a");
    // Valid and invalid parts are mixed on purpose of coverage: the grid checks agreement with the
    // rule, so no expected value is written beside them. Lengths sit just below, at and above the
    // limit.
    const QStringList locals = {
        QStringLiteral("a"),
        QStringLiteral("a.b"),
        QStringLiteral("A+b-c=d?e^f{g}~"),
        QStringLiteral("\"q\""),
        QStringLiteral("\"a b\""),
        QStringLiteral("\"a\\\"b\""),
        QStringLiteral("\"a\\ b\""),
        QStringLiteral("\"a\".b"),
        QStringLiteral("\"\""),
        QStringLiteral("a..b"),
        QStringLiteral(".a"),
        QStringLiteral("a."),
        QStringLiteral("\\a"),
        QStringLiteral("a\"b"),
        QStringLiteral("j\u00F6rg"),
        QStringLiteral("a@b"),
        QStringLiteral("\"a@b\""),
        QStringLiteral("\"\u00E9\""),
        QStringLiteral("\"\U0001F600\""),
        x.repeated(64),
        x.repeated(65),
        QLatin1Char('"') + x.repeated(62) + QLatin1Char('"'),
        QLatin1Char('"') + x.repeated(63) + QLatin1Char('"'),
        QLatin1Char('"') + x.repeated(64) + QLatin1Char('"'),
        QLatin1Char('"') + esc.repeated(63) + QLatin1Char('"'),
        QLatin1Char('"') + esc.repeated(64) + QLatin1Char('"'),
        QLatin1Char('"') + esc.repeated(65) + QLatin1Char('"'),
        QLatin1Char('"') + QStringLiteral("\U0001F600").repeated(63) + QLatin1Char('"'),
        QString(),
    };
    const QString b = QStringLiteral("b");
    // The bracketed entries vary the number of IPv6 groups, the position of the double colon and a
    // dotted tail. The others vary hyphens, punycode prefixes, digits, empty labels and the
    // 63-character label limit.
    const QStringList domains = {
        QStringLiteral("example.com"),
        QStringLiteral("EXAMPLE.COM"),
        QStringLiteral("localhost"),
        QStringLiteral("ex-ample.com"),
        QStringLiteral("ex--ample.com"),
        QStringLiteral("-ex.com"),
        QStringLiteral("ex-.com"),
        QStringLiteral("xn--bcher-kva.de"),
        QStringLiteral("x.xn--p1ai"),
        QStringLiteral("x.xn--"),
        QStringLiteral("a.b.c.d"),
        QStringLiteral("1.2.3.4"),
        QStringLiteral("example.c0m"),
        QStringLiteral("example.1com"),
        QStringLiteral("ex_ample.com"),
        QStringLiteral("example..com"),
        QStringLiteral(".example.com"),
        QStringLiteral("example.com-x"),
        QStringLiteral("[1.2.3.4]"),
        QStringLiteral("[01.2.3.4]"),
        QStringLiteral("[IPv6:::1]"),
        QStringLiteral("[IPv6:1:2:3:4:5:6:7:8]"),
        QStringLiteral("[IPv6:1:2:3:4:5:6:7:8:9]"),
        QStringLiteral("[IPv6:1::2:3:4:5:6:7]"),
        QStringLiteral("[IPv6:1::2:3:4:5:6]"),
        QStringLiteral("[IPv6:1:2:3:4:5::1.2.3.4]"),
        QStringLiteral("[IPv6:ffff::1.2.3.4]"),
        QStringLiteral("[ipv6:FFFF::1]"),
        QStringLiteral("[IPv6:12345::1]"),
        b.repeated(63) + QStringLiteral(".com"),
        b.repeated(64) + QStringLiteral(".com"),
        QStringLiteral("a.") + b.repeated(63),
        QStringLiteral("a.") + b.repeated(64),
        QStringLiteral("a.").repeated(100) + QStringLiteral("com"),
        QString(),
    };
    int compared = 0;
    for (const QString &local : locals) {
        for (const QString &domain : domains) {
            const QString address = local + QLatin1Char('@') + domain;
            // Longer addresses are left out because the two sides measure differently:
            // isValidEmail refuses by characters, while the expression counts an escaped pair as
            // one unit and could accept more than 254 characters.
            if (address.size() > 254)
                continue;
            // The whole grid runs as one test without rows, so the address is printed to show
            // which combination failed.
            QVERIFY2(TovraUtil::isValidEmail(address) == matchesAddressRule(address),
                qPrintable(address));
            ++compared;
        }
    }
    // 29 local parts and 35 domains give 1015 addresses. Nine long local parts combined with the
    // 203-character domain are skipped, which leaves 1006. The check fails if an edit to the lists
    // or to the filter removes much of the grid.
    QVERIFY(compared > 900);
}

void tst_TovraUtil::isValidEmailDecidesHeavilyQuotedAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");
    // The one-expression form gives up on these (its match limit is reached) and says "invalid".
    QTest::newRow("many quoted parts")
        << (QStringLiteral("\"a\".").repeated(15) + QStringLiteral("\"a\"@x.com")) << true;
    // A repeated piece counts as three units: the quote with a, the escaped quote with the closing
    // quote, and the dot. Ten pieces and the final a make 31, well within 64.
    QTest::newRow("quoted parts with escapes")
        << (QStringLiteral("\"a\\\"\".").repeated(10) + QStringLiteral("a@x.com")) << true;
    // The local part equals the one in the first row, so the missing dot in the domain alone makes
    // this invalid.
    QTest::newRow("quoted parts, single-label domain")
        << (QStringLiteral("\"a\".").repeated(15) + QStringLiteral("\"a\"@x")) << false;
    // A piece counts as three units, a, b and the dot, so 22 pieces and the final a make 67, which
    // is over 64.
    QTest::newRow("quoted parts past 64 units")
        << (QStringLiteral("\"ab\".").repeated(22) + QStringLiteral("a@x.com")) << false;
    // This address has 245 characters and the next two have 243. They stay below the length limit,
    // so the domain rule has to decide them.
    QTest::newRow("many punycode labels")
        << (QStringLiteral("a@") + QStringLiteral("xn--a.").repeated(40) + QStringLiteral("com"))
        << true;
    QTest::newRow("many punycode labels, bad end")
        << (QStringLiteral("a@") + QStringLiteral("xn--a.").repeated(40) + QStringLiteral("-"))
        << false;
    // 120 good labels come before a last one that begins with a digit, so the answer is known only
    // at the very end.
    QTest::newRow("many labels, numeric end")
        << (QStringLiteral("a@") + QStringLiteral("a.").repeated(120) + QStringLiteral("1"))
        << false;
}

void tst_TovraUtil::isValidEmailDecidesHeavilyQuotedAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, valid);
    QCOMPARE(TovraUtil::isValidEmail(address), valid);
}

void tst_TovraUtil::normalizePhoneNumber_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // Parentheses, blanks and the hyphen are removed, which leaves 493012345678, and then the plus
    // is put in front.
    QTest::newRow("typed with separators")
        << QStringLiteral("(49) 301-234 5678") << QStringLiteral("+493012345678");
    QTest::newRow("plus kept") << QStringLiteral("+1 (555) 123-4567")
                               << QStringLiteral("+15551234567");
    // The plus is looked for after the separators are gone. Looking at the raw text would find a
    // blank first and produce ++4420.
    QTest::newRow("plus not doubled after separators")
        << QStringLiteral(" +44 20") << QStringLiteral("+4420");
    // Even empty input gets a plus. The result is not a valid number, which the row "only plus"
    // below confirms.
    QTest::newRow("empty") << QString() << QStringLiteral("+");
    // Dots and slashes stay in the text, so validation can refuse such a number later instead of a
    // changed one passing unnoticed.
    QTest::newRow("other characters kept")
        << QStringLiteral("12.34/56") << QStringLiteral("+12.34/56");
    QTest::newRow("tabs are not separators")
        << QStringLiteral("12\t34") << QStringLiteral("+12\t34");
}

void tst_TovraUtil::normalizePhoneNumber()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(TovraUtil::normalizePhoneNumber(input), expected);
}

void tst_TovraUtil::isValidPhoneNumber_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("valid");
    // Shows the two helpers used in sequence: the input becomes +123456789012, whose 12 digits lie
    // in the accepted range.
    QTest::newRow("normalised 12 digits")
        << TovraUtil::normalizePhoneNumber(QStringLiteral("(123) 456-789 012")) << true;
    // Between 10 and 15 digits are accepted, both ends included. The plus is required and not
    // counted, as the rows with 9 and 16 digits and the one without a plus show.
    QTest::newRow("10 digits") << QStringLiteral("+1234567890") << true;
    QTest::newRow("15 digits") << QStringLiteral("+123456789012345") << true;
    QTest::newRow("9 digits") << QStringLiteral("+123456789") << false;
    QTest::newRow("16 digits") << QStringLiteral("+1234567890123456") << false;
    QTest::newRow("no plus") << QStringLiteral("123456789012") << false;
    QTest::newRow("not trimmed") << QStringLiteral(" +123456789012") << false;
    QTest::newRow("separator left in") << QStringLiteral("+12345-6789012") << false;
    // In a regular expression a plain $ also matches before a final line break, so a pattern
    // ending that way would accept this input.
    QTest::newRow("trailing newline") << QStringLiteral("+123456789012\n") << false;
    // These are ten Arabic-Indic digits, so the length is right. A test by Unicode digit class
    // would let them through; just 0 to 9 are allowed.
    QTest::newRow("non-ascii digits")
        << QStringLiteral("+\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668\u0669\u0660") << false;
    QTest::newRow("only plus") << QStringLiteral("+") << false;
}

void tst_TovraUtil::isValidPhoneNumber()
{
    QFETCH(QString, number);
    QFETCH(bool, valid);
    QCOMPARE(TovraUtil::isValidPhoneNumber(number), valid);
}

void tst_TovraUtil::isValidUserName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("4 letters") << QStringLiteral("abcd") << true;
    QTest::newRow("15 letters") << QStringLiteral("abcdefghijklmno") << true;
    QTest::newRow("4 letters with suffix") << QStringLiteral("abcd@tovra") << true;
    // The suffix does not count towards the length: 21 characters in total, but the name itself
    // has the permitted 15.
    QTest::newRow("15 letters with suffix") << QStringLiteral("abcdefghijklmno@tovra") << true;
    QTest::newRow("suffix in upper case") << QStringLiteral("abcd@TOVRA") << true;
    QTest::newRow("digits after the first") << QStringLiteral("r2d2") << true;
    QTest::newRow("accented letters") << QStringLiteral("\u00E9lo\u00EFse") << true;
    // The accent is a separate combining character here, so marks have to be accepted in addition
    // to letters.
    QTest::newRow("combining mark") << QStringLiteral("jose\u0301") << true;
    QTest::newRow("non-latin script") << QStringLiteral("\u0430\u043D\u043D\u0430") << true;

    QTest::newRow("3 letters") << QStringLiteral("abc") << false;
    // Nine characters in total, yet three remain once the suffix is taken off, which is below the
    // minimum of 4.
    QTest::newRow("3 letters with suffix") << QStringLiteral("abc@tovra") << false;
    QTest::newRow("16 letters") << QStringLiteral("abcdefghijklmnop") << false;
    QTest::newRow("16 letters with suffix") << QStringLiteral("abcdefghijklmnop@tovra") << false;
    QTest::newRow("leading digit") << QStringLiteral("1abc") << false;
    QTest::newRow("underscore") << QStringLiteral("ab_cd") << false;
    QTest::newRow("space") << QStringLiteral("ab cd") << false;
    // Another suffix is not taken off. Ten characters would fit the length, but the at sign is
    // neither a letter nor a digit.
    QTest::newRow("other suffix counts as name") << QStringLiteral("abcd@other") << false;
    QTest::newRow("only the suffix") << QStringLiteral("@tovra") << false;
    QTest::newRow("empty") << QString() << false;
}

void tst_TovraUtil::isValidUserName()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(TovraUtil::isValidUserName(name), valid);
}

void tst_TovraUtil::isValidPassword_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("valid");
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("3 characters") << QStringLiteral("abc") << false;
    QTest::newRow("4 characters") << QStringLiteral("abcd") << true;
    // Blanks count as characters and are not trimmed, so the minimum length of 4 is met.
    QTest::newRow("4 spaces") << QStringLiteral("    ") << true;
}

void tst_TovraUtil::isValidPassword()
{
    QFETCH(QString, password);
    QFETCH(bool, valid);
    QCOMPARE(TovraUtil::isValidPassword(password), valid);
}

void tst_TovraUtil::looksLikeWebAddress_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("looksLike");
    QTest::newRow("host and ending") << QStringLiteral("example.com") << true;
    QTest::newRow("host, ending and path") << QStringLiteral("my-site.org/a/b?c=d") << true;
    QTest::newRow("www with ending") << QStringLiteral("www.sub.example.de/x") << true;
    QTest::newRow("www, ending in the middle") << QStringLiteral("www.example.company") << true;
    QTest::newRow("last ending in the list") << QStringLiteral("example.at") << true;
    // Measured at .us, the host would be site.co/x, which does not fit. Measured at .co, the host
    // is site and the rest is a path, and one ending that fits is enough.
    QTest::newRow("later ending succeeds after an earlier fails")
        << QStringLiteral("site.co/x.us") << true;
    QTest::newRow("only the first occurrence is judged")
        << QStringLiteral("a.b.com/x.com") << false;
    // Read as .in, the word would go on with fo and fail, so the answer can be true only through
    // the whole .info.
    QTest::newRow("two-letter ending inside a longer one") << QStringLiteral("abc.info") << true;

    QTest::newRow("scheme") << QStringLiteral("https://example.com") << false;
    QTest::newRow("subdomain") << QStringLiteral("mail.example.com") << false;
    QTest::newRow("upper-case ending") << QStringLiteral("example.COM") << false;
    QTest::newRow("upper-case www") << QStringLiteral("WWW.example.com") << false;
    // After an ending the word must stop or continue with a slash. Here .au follows .com, and
    // measured at .au the host contains a dot.
    QTest::newRow("com then au") << QStringLiteral("example.com.au") << false;
    QTest::newRow("no host") << QStringLiteral(".com") << false;
    QTest::newRow("text after ending") << QStringLiteral("example.comic") << false;
    QTest::newRow("underscore in host") << QStringLiteral("my_site.com") << false;
    QTest::newRow("port") << QStringLiteral("example.com:8080") << false;
    QTest::newRow("www without ending") << QStringLiteral("www.example") << false;
    QTest::newRow("no ending") << QStringLiteral("hello") << false;
    QTest::newRow("empty") << QString() << false;
}

void tst_TovraUtil::looksLikeWebAddress()
{
    QFETCH(QString, word);
    QFETCH(bool, looksLike);
    QCOMPARE(TovraUtil::looksLikeWebAddress(word), looksLike);
}

void tst_TovraUtil::escapeHtml_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // All five special characters are covered at once. The & must not be replaced after the
    // others, or the &lt; made from < would turn into &amp;lt;.
    QTest::newRow("each special once")
        << QStringLiteral("<\"&'>") << QStringLiteral("&lt;&quot;&amp;&apos;&gt;");
    // Text that already looks escaped gets no special treatment, so a caller has to escape exactly
    // once; a second pass changes what the reader sees.
    QTest::newRow("existing entity escaped again")
        << QStringLiteral("&lt;") << QStringLiteral("&amp;lt;");
    QTest::newRow("markup") << QStringLiteral("<b onclick=\"x()\">hi</b>")
                            << QStringLiteral("&lt;b onclick=&quot;x()&quot;&gt;hi&lt;/b&gt;");
    QTest::newRow("plain") << QStringLiteral("no specials \u00E9")
                           << QStringLiteral("no specials \u00E9");
    QTest::newRow("empty") << QString() << QString();
}

void tst_TovraUtil::escapeHtml()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(TovraUtil::escapeHtml(input), expected);
}

void tst_TovraUtil::formatFileSize_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << qint64(0) << QStringLiteral("0.0 bytes");
    // A negative size stays in bytes, since it does not reach the 1024 at which the unit changes.
    QTest::newRow("negative") << qint64(-5) << QStringLiteral("-5.0 bytes");
    QTest::newRow("1023") << qint64(1023) << QStringLiteral("1023.0 bytes");
    // The step to the next unit happens at exactly 1024; 1023 is still shown in bytes.
    QTest::newRow("1024") << qint64(1024) << QStringLiteral("1.0 KB");
    QTest::newRow("1.5 MB") << qint64(1572864) << QStringLiteral("1.5 MB");
    // 1100 / 1024 is about 1.074, which is shown as 1.1.
    QTest::newRow("rounds to one decimal") << qint64(1100) << QStringLiteral("1.1 KB");
    // One byte short of 2 GB: the quotient is just under 2 and rounds up to 2.0, while the unit is
    // already GB.
    QTest::newRow("largest 32-bit") << qint64(2147483647) << QStringLiteral("2.0 GB");
    // The first factor is cast so that the product is computed in 64 bits. As plain int, 5 * 1024
    // * 1024 * 1024 would overflow.
    QTest::newRow("beyond 32 bits") << qint64(5) * 1024 * 1024 * 1024 << QStringLiteral("5.0 GB");
    QTest::newRow("terabytes") << qint64(3) * 1024 * 1024 * 1024 * 1024 << QStringLiteral("3.0 TB");
    // TB is the last unit, so the number grows past 1024 instead of moving on to a further one.
    QTest::newRow("stays in TB past the last unit")
        << qint64(2048) * 1024 * 1024 * 1024 * 1024 << QStringLiteral("2048.0 TB");
}

void tst_TovraUtil::formatFileSize()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, expected);
    QCOMPARE(TovraUtil::formatFileSize(bytes), expected);
}

void tst_TovraUtil::saveImageAsJpegWritesReadableJpeg()
{
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(Qt::red);
    QBuffer buffer;
    // The buffer is opened by the caller before the image is written to it.
    QVERIFY(buffer.open(QIODevice::WriteOnly));

    QVERIFY(TovraUtil::saveImageAsJpeg(image, &buffer));

    // A JPEG stream begins with these three bytes, so an image saved in another format is caught
    // even though it could be decoded.
    QVERIFY(buffer.data().startsWith(QByteArray::fromHex("ffd8ff")));
    QImage decoded;
    QVERIFY(decoded.loadFromData(buffer.data(), "JPG"));
    // JPEG is lossy and may shift the colours slightly, so the size is compared and not the
    // pixels.
    QCOMPARE(decoded.size(), image.size());
}

void tst_TovraUtil::saveImageAsJpegReportsFailure()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QBuffer readOnly;
    // The image is valid here, so the failure can come only from a device that does not accept
    // writes. It has to be returned as false, with nothing written.
    QVERIFY(readOnly.open(QIODevice::ReadOnly));
    QVERIFY(!TovraUtil::saveImageAsJpeg(image, &readOnly));
    QVERIFY(readOnly.data().isEmpty());

    QBuffer buffer;
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    // The opposite case: the device is writable, but a null image has nothing to encode.
    QVERIFY(!TovraUtil::saveImageAsJpeg(QImage(), &buffer));
}

// A core application is enough for the image tests, because QImage, unlike QPixmap, works without
// a GUI application.
QTEST_GUILESS_MAIN(tst_TovraUtil)
#include "tst_TovraUtil.moc"
