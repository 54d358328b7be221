/*
 * Checks how the highlighter marks message text and how links and numbers are then found again by
 * position. Expected marks are written as a string with one letter per character: L for a link, M
 * for a mention, N for a number, S for a misspelt word and a space for no mark. Links and numbers
 * are also kept as ranges in the block's user data, and the static lookups find nothing until a
 * highlighting pass has run. The spell checker is one shared instance, so a test that replaces it
 * has to put the fixture's checker back before it can fail and return.
 */
#include "HighlightKinds.h"
#include "ui/front/MessageSyntaxHighlighter.h"
#include "ui/front/SpellChecker.h"

#include <QTextDocument>
#include <QtTest>

#include <memory>

namespace {

QStringList ranges(const QVector<SyntaxRange> &list)
{
    QStringList out;
    // The text is filled in last, so a percent sign inside an address cannot be taken for a place
    // marker.
    for (const SyntaxRange &r : list)
        out.append(QStringLiteral("%1+%2:%3").arg(r.start).arg(r.length).arg(r.text));
    return out;
}

} // namespace

class tst_MessageSyntaxHighlighter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void marksParagraph_data();
    void marksParagraph();
    void withoutCheckerNothingIsMisspelt();
    void lookupUnderPosition_data();
    void lookupUnderPosition();
    void lookupFollowsTheParagraph();

private:
    void installFixtureChecker();
};

// Replaces the shared checker and hands over ownership of the new one. It runs before the first
// test and again after the test that works without a checker.
void tst_MessageSyntaxHighlighter::installFixtureChecker()
{
    // Knows only cat cot cut mat dig dog bat bet bit bot but.
    SpellChecker::setInstance(std::make_unique<SpellChecker>(
        QStringLiteral(TOVRA_FRONT_TEST_DATA "/spell/en_US"), QString()));
}

void tst_MessageSyntaxHighlighter::initTestCase()
{
    installFixtureChecker();
    // If the dictionary cannot be loaded, the run stops here, instead of failing later in rows
    // whose spelling marks look wrong.
    QVERIFY(SpellChecker::instance()->isCorrect(QStringLiteral("cat")));
}

void tst_MessageSyntaxHighlighter::marksParagraph_data()
{
    // The kind string must be as long as the text; entries of the last two columns use the format
    // made by ranges().
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("spellCheck");
    QTest::addColumn<bool>("typing");
    QTest::addColumn<QString>("expectedKinds");
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QStringList>("numbers");

    // clang-format off
    QTest::newRow("web link without its full stop") << "go https://example.com/a_b. ok" << false << false
        << "   LLLLLLLLLLLLLLLLLLLLLLL    " << QStringList { "3+23:https://example.com/a_b" } << QStringList();
    // A final slash belongs to the address, unlike the full stop in the row above.
    QTest::newRow("link may end in a slash") << "http://a.org/" << false << false
        << "LLLLLLLLLLLLL" << QStringList { "0+13:http://a.org/" } << QStringList();
    // The brackets stay unmarked. The range covers the 17 characters present in the text, while
    // its address has gained a scheme.
    QTest::newRow("www under a known domain") << "(www.example.com/x)" << false << false
        << " LLLLLLLLLLLLLLLLL " << QStringList { "1+17:http://www.example.com/x" } << QStringList();
    QTest::newRow("www under an unknown domain") << "www.example.xyz" << false << false
        << "               " << QStringList() << QStringList();
    // The scan moves on by one character: the 'w's after the first are read as a word.
    QTest::newRow("www rejected, rest read as words") << "www.example.xyz" << true << false
        << " SS SSSSSSS SSS" << QStringList() << QStringList();
    // The inner www is tried as a link in its own right and rejected too, so each www loses its
    // first letter before the rest is read as a word.
    QTest::newRow("www inside a rejected www") << "www.www.xyz http://a.org" << true << false
        << " SS  SS SSS LLLLLLLLLLLL" << QStringList { "12+12:http://a.org" } << QStringList();
    // The last www has nothing usable after its dot and is read as a whole word, so all three of
    // its letters are marked.
    QTest::newRow("www at the end of a rejected www") << "www.a-www. x" << true << false
        << " SS   SSS   " << QStringList() << QStringList();
    QTest::newRow("scheme is case-sensitive") << "HTTP://X.ORG" << false << false
        << "            " << QStringList() << QStringList();
    QTest::newRow("e-mail address") << "to bob.s@example.com." << false << false
        << "   LLLLLLLLLLLLLLLLL " << QStringList { "3+17:mailto:bob.s@example.com" } << QStringList();
    QTest::newRow("name, at sign and domain is no mention") << "ann@example.org" << false << false
        << "LLLLLLLLLLLLLLL" << QStringList { "0+15:mailto:ann@example.org" } << QStringList();
    // Fails the address test: no link; the at sign and the rest then read as a mention.
    QTest::newRow("e-mail pattern failing the test") << "a@b" << false << false
        << " MM" << QStringList() << QStringList();
    // The name may hold letters beyond ASCII, and the full stop at its end is left out.
    QTest::newRow("mention") << QStringLiteral("hi @Zoë.") << false << false
        << "   MMMM " << QStringList() << QStringList();
    // Spaces, brackets, the plus sign and the hyphen join the digits into one range of 17
    // characters.
    QTest::newRow("telephone number") << "call +1 (555) 123-4567 now" << false << false
        << "     NNNNNNNNNNNNNNNNN    " << QStringList() << QStringList { "5+17:+1 (555) 123-4567" };
    QTest::newRow("time of day") << "at 10:30" << false << false
        << "   NNNNN" << QStringList() << QStringList { "3+5:10:30" };
    QTest::newRow("single digit") << "5" << false << false << "N" << QStringList() << QStringList { "0+1:5" };
    // The digits end one word and begin another: cxt is checked and marked by itself, and cat is
    // found correct.
    QTest::newRow("digits split a word") << "cxt12cat" << true << false
        << "SSSNN   " << QStringList() << QStringList { "3+2:12" };
    // The letter i is missing from the dictionary and still goes unmarked, so the rule is about
    // length.
    QTest::newRow("one letter is never checked") << "a cat i" << true << false
        << "       " << QStringList() << QStringList();
    // Only the word that touches the end of the text is spared while typing; the finished word
    // before it is marked.
    QTest::newRow("word being typed at the end waits") << "cxt dxg" << true << true
        << "SSS    " << QStringList() << QStringList();
    QTest::newRow("word followed by a space is done") << "cxt dxg " << true << true
        << "SSS SSS " << QStringList() << QStringList();
    QTest::newRow("typing stopped") << "cxt dxg" << true << false
        << "SSS SSS" << QStringList() << QStringList();
    QTest::newRow("bubbles never check spelling") << "cxt dxg" << false << false
        << "       " << QStringList() << QStringList();
    // Words such as see and or are marked because the small dictionary lacks them, while the name
    // inside the mention is not checked.
    QTest::newRow("everything in one line") << "@al see www.x.com or 7, cxt" << true << false
        << "MMM SSS LLLLLLLLL SS N  SSS" << QStringList { "8+9:http://www.x.com" } << QStringList { "21+1:7" };
    // clang-format on

    // Text from a peer need not be valid UTF-16: a lone surrogate must not stop the others.
    QTest::newRow("lone surrogate")
        << QString(QChar(0xD800)) + " see 42 " + QChar(0xDC00) << false << false << "      NN  "
        << QStringList() << QStringList { "6+2:42" };

    // Long runs of address characters, as a peer may send them.
    const QString a64 = QString(64, QLatin1Char('a'));
    // At most 64 characters count before the at sign: 300 - 64 = 236 are passed over, and 64 + 12
    // = 76 are marked.
    QTest::newRow("too long a local part, its last 64 characters an address")
        << QString(300, QLatin1Char('a')) + "@example.com" << false << false
        << QString(236, QLatin1Char(' ')) + QString(76, QLatin1Char('L'))
        << QStringList { "236+76:mailto:" + a64 + "@example.com" } << QStringList();
    const QString webTail = "www.example.com" + QString(300, QLatin1Char('c')) + "@x.org";
    // The web link is found inside the run of letters and takes in the at sign: 15 + 300 + 6 = 321
    // characters from position 20.
    QTest::newRow("www inside a local part too long for an address")
        << QString(20, QLatin1Char('a')) + webTail << false << false
        << QString(20, QLatin1Char(' ')) + QString(webTail.size(), QLatin1Char('L'))
        << QStringList { "20+321:http://" + webTail } << QStringList();
    // The first letter stays unmarked; the mention then covers the at sign, 300 letters and
    // ".com", 305 in all. A dot inside a mention is kept.
    QTest::newRow("too long a domain, read on from the at sign")
        << "a@" + QString(300, QLatin1Char('b')) + ".com" << false << false
        << " " + QString(305, QLatin1Char('M')) << QStringList() << QStringList();
}

void tst_MessageSyntaxHighlighter::marksParagraph()
{
    QFETCH(QString, text);
    QFETCH(bool, spellCheck);
    QFETCH(bool, typing);
    QFETCH(QString, expectedKinds);
    QFETCH(QStringList, links);
    QFETCH(QStringList, numbers);
    // Guards the table itself: a miscounted kind string fails here rather than as a puzzling
    // difference in the marks.
    QCOMPARE(expectedKinds.size(), text.size());

    QTextDocument document(text);
    // Not deleted here, since a Qt syntax highlighter built on a document is owned by that
    // document.
    auto *highlighter = new MessageSyntaxHighlighter(&document, spellCheck);
    // Set before the pass, because it decides whether the last word is checked.
    highlighter->setUserTyping(typing);
    highlighter->rehighlight();

    QCOMPARE(highlightkinds::kinds(document), expectedKinds);
    const auto *data = dynamic_cast<const SyntaxData *>(document.firstBlock().userData());
    // This must hold for every row, so the data is attached even when a paragraph has no link and
    // no number.
    QVERIFY(data);
    QCOMPARE(ranges(data->links), links);
    QCOMPARE(ranges(data->numbers), numbers);
}

void tst_MessageSyntaxHighlighter::withoutCheckerNothingIsMisspelt()
{
    SpellChecker::setInstance(nullptr);
    QTextDocument document(QStringLiteral("cxt dxg 42"));
    (new MessageSyntaxHighlighter(&document, true))->rehighlight();
    // Restored before the comparison: a failing QCOMPARE returns at once and would leave the later
    // tests without a checker.
    installFixtureChecker();
    QCOMPARE(highlightkinds::kinds(document), QStringLiteral("        NN"));
}

void tst_MessageSyntaxHighlighter::lookupUnderPosition_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("number");

    // "see http://a.org/x and 42." : the link spans 4..17, the number 23..24.
    QTest::newRow("before the link") << 3 << QString() << QString();
    // A link is not found at its own start: position 4 gives nothing, 5 to 17 give the address.
    QTest::newRow("first character of the link") << 4 << QString() << QString();
    QTest::newRow("second character of the link") << 5 << "http://a.org/x" << QString();
    QTest::newRow("last character of the link") << 17 << "http://a.org/x" << QString();
    QTest::newRow("just after the link") << 18 << QString() << QString();
    // A number, unlike a link, is already found at its first character, so 23 and 24 both give 42.
    QTest::newRow("first character of the number") << 23 << QString() << "42";
    QTest::newRow("last character of the number") << 24 << QString() << "42";
    QTest::newRow("just after the number") << 25 << QString() << QString();
    QTest::newRow("past the end") << 400 << QString() << QString();
    QTest::newRow("negative") << -1 << QString() << QString();
}

void tst_MessageSyntaxHighlighter::lookupUnderPosition()
{
    QFETCH(int, position);
    QFETCH(QString, link);
    QFETCH(QString, number);

    QTextDocument document(QStringLiteral("see http://a.org/x and 42."));
    QCOMPARE(MessageSyntaxHighlighter::linkAt(&document, 5), QString()); // nothing highlighted yet
    (new MessageSyntaxHighlighter(&document, false))->rehighlight();

    QCOMPARE(MessageSyntaxHighlighter::linkAt(&document, position), link);
    QCOMPARE(MessageSyntaxHighlighter::numberAt(&document, position), number);
}

void tst_MessageSyntaxHighlighter::lookupFollowsTheParagraph()
{
    // A missing document is allowed and gives an empty answer.
    QCOMPARE(MessageSyntaxHighlighter::linkAt(nullptr, 0), QString());
    QCOMPARE(MessageSyntaxHighlighter::numberAt(nullptr, 0), QString());

    QTextDocument document(QStringLiteral("12 34\nsee http://b.org 56"));
    document.documentLayout(); // as a view does: edits are announced only to a laid-out document
    new MessageSyntaxHighlighter(&document, false);
    // The first pass runs from the event loop; edits before it are left to it.
    QTRY_VERIFY(document.lastBlock().userData());
    const int second = document.findBlockByNumber(1).position();
    // Five characters of the first line plus the paragraph separator.
    QCOMPARE(second, 6);
    // Positions count from the paragraph's start; the first paragraph's ranges do not leak over.
    QCOMPARE(MessageSyntaxHighlighter::numberAt(&document, 3), QStringLiteral("12 34"));
    // Offset 3 is the space before the link. It would lie inside "12 34", offsets 0 to 4, if the
    // first paragraph's ranges were used.
    QCOMPARE(MessageSyntaxHighlighter::numberAt(&document, second + 3), QString());
    QCOMPARE(
        MessageSyntaxHighlighter::linkAt(&document, second + 6), QStringLiteral("http://b.org"));
    // Offset 17 is 4 for "see ", 12 for the link and 1 for the space after it.
    QCOMPARE(MessageSyntaxHighlighter::numberAt(&document, second + 17), QStringLiteral("56"));

    // An edit is highlighted as it happens and replaces the paragraph's ranges.
    QTextCursor cursor(document.findBlockByNumber(1));
    // The cursor stands at the start of the second paragraph, so everything in it moves on by 3
    // and the link now begins at offset 7.
    cursor.insertText(QStringLiteral("99 "));
    // Asked without returning to the event loop, so the edit itself must have refreshed the
    // ranges.
    QCOMPARE(MessageSyntaxHighlighter::numberAt(&document, second), QStringLiteral("99"));
    QCOMPARE(
        MessageSyntaxHighlighter::linkAt(&document, second + 9), QStringLiteral("http://b.org"));
}

// Laying out a text document needs fonts, and so a GUI application object.
QTEST_MAIN(tst_MessageSyntaxHighlighter)
#include "tst_MessageSyntaxHighlighter.moc"
