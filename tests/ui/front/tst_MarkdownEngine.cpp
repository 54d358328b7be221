/*
 * Checks the HTML that the engine makes from message Markdown, in two ways. One table pairs inputs
 * with their exact output, character for character. The other feeds hostile or broken input and
 * leaves the verdict to the shared markup checker, because there the exact form of the result does
 * not matter. Each table function fills columns that the test function of the matching name
 * fetches by name, so column names and types must agree on both sides.
 */
#include "ui/front/MarkdownEngine.h"
#include "ui/front/MarkupCheck.h"

#include <QtTest>

class tst_MarkdownEngine : public QObject
{
    Q_OBJECT

private slots:
    void reportsItselfUnsupported();
    void rendersMessageMarkdown_data();
    void rendersMessageMarkdown();
    void keepsHostileInputToItsOwnMarkup_data();
    void keepsHostileInputToItsOwnMarkup();
};

void tst_MarkdownEngine::reportsItselfUnsupported()
{
    const MarkdownEngine engine;
    // The flag and the conversion are independent: the engine answers false here and still renders
    // below, so false must not be read as a promise of empty output.
    QVERIFY(!engine.isSupported());
    // Still callable while unsupported.
    QCOMPARE(engine.getHtml(QStringLiteral("*a*")), QStringLiteral("<p><em>a</em></p>\n"));
}

void tst_MarkdownEngine::rendersMessageMarkdown_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("html");

    // QString equality treats null and empty alike, so this row accepts either form of empty
    // result.
    QTest::newRow("empty") << QString() << QString();
    // The paragraph goes along with the image: no empty p element and no alt text is left behind.
    QTest::newRow("only an image") << "![a *cat*](http://example.com/cat.png \"t\")" << QString();
    // Only the image goes; the space on each side of it stays, hence two spaces between a and b.
    QTest::newRow("image inside text") << "a ![x](y.png) b"
                                       << "<p>a  b</p>\n";
    QTest::newRow("strikethrough") << "~~gone~~"
                                   << "<p><s>gone</s></p>\n";
    // A single newline is kept as a visible line break, where plain Markdown would join the two
    // lines.
    QTest::newRow("two lines, one paragraph") << "one\ntwo"
                                              << "<p>one<br/>\ntwo</p>\n";
    QTest::newRow("two paragraphs") << "one\n\ntwo"
                                    << "<p>one</p>\n<p>two</p>\n";
    // Single underscores mean underline here, not the emphasis that standard Markdown gives them.
    QTest::newRow("emphasis and underline") << "*a* **b** _c_"
                                            << "<p><em>a</em> <strong>b</strong> <u>c</u></p>\n";
    QTest::newRow("headings count from zero")
        << "# One\n## Two\n#three"
        << "<h1 id=\"toc_0\">One</h1>\n<h2 id=\"toc_1\">Two</h2>\n"
           "<p>#three</p>\n";
    QTest::newRow("block tags dropped, text stays a paragraph") << "<div>hello <b>world</b></div>"
                                                                << "<p>hello world</p>\n";
    // Only the tags are dropped, so what stood between them survives as plain text; a comment
    // vanishes together with its content.
    QTest::newRow("inline tags dropped") << "x <script>alert(1)</script> y <!-- c -->z"
                                         << "<p>x alert(1) y z</p>\n";
    QTest::newRow("text escaped") << "a < b & c > d \"q\""
                                  << "<p>a &lt; b &amp; c &gt; d &quot;q&quot;</p>\n";
    // Entities pass through unchanged; escaping their ampersand again would show the reader the
    // raw code.
    QTest::newRow("entities kept") << "&amp; &copy; &#60;"
                                   << "<p>&amp; &copy; &#60;</p>\n";
    // The scheme is added to the target only, never to the visible text, and the punctuation after
    // an address stays outside the link.
    QTest::newRow("bare addresses link")
        << "see www.example.com, http://x.org/a. or bob@example.com"
        << "<p>see <a href=\"http://www.example.com\">www.example.com</a>, "
           "<a href=\"http://x.org/a\">http://x.org/a</a>. or "
           "<a href=\"mailto:bob@example.com\">bob@example.com</a></p>\n";
    QTest::newRow("link with title")
        << "[t](http://x.org \"The title\")"
        << "<p><a href=\"http://x.org\" title=\"The title\">t</a></p>\n";
    // An unescaped quote would end the href value early and turn the rest of the target into an
    // onclick attribute.
    QTest::newRow("quote in a link target stays inside the attribute")
        << "[t](<http://x.org/\"onclick=\"a>)"
        << "<p><a href=\"http://x.org/&quot;onclick=&quot;a\">t</a></p>\n";
    QTest::newRow("display math alone") << "$$x^2$$"
                                        << "<p>\\[x^2\\]</p>\n";
    // Between other text the same dollar signs give the inline delimiters instead of the display
    // ones, and the formula is escaped like any text.
    QTest::newRow("math within text") << "so $$a<b$$ holds"
                                      << "<p>so \\(a&lt;b\\) holds</p>\n";
    QTest::newRow("single dollar is text") << "$y$ costs $5"
                                           << "<p>$y$ costs $5</p>\n";
    QTest::newRow("what the parser lacks stays text") << "==mark== ^sup [^1]"
                                                      << "<p>==mark== ^sup [^1]</p>\n";
    QTest::newRow("fenced code")
        << "```cpp\nint a<b;\n```"
        << "<pre><code class=\"language-cpp\">int a&lt;b;\n</code></pre>\n";
    QTest::newRow("inline code") << "run `a <b>`"
                                 << "<p>run <code>a &lt;b&gt;</code></p>\n";
    // The colons in the second line choose each column's alignment, which is repeated on every
    // cell; cell text is still parsed as inline Markdown.
    QTest::newRow("table")
        << "| a | b | c |\n|:--|--:|:-:|\n| 1 | *2* | <i>3</i> |"
        << "<table>\n<thead>\n<tr>\n<th style=\"text-align: left\">a</th>\n"
           "<th style=\"text-align: right\">b</th>\n<th style=\"text-align: center\">c</th>\n"
           "</tr>\n</thead>\n<tbody>\n<tr>\n<td style=\"text-align: left\">1</td>\n"
           "<td style=\"text-align: right\"><em>2</em></td>\n"
           "<td style=\"text-align: center\">3</td>\n</tr>\n</tbody>\n</table>\n";
    // The parser opens the emphasis and never closes it (its closer went into the link target).
    QTest::newRow("span left open closes with its paragraph")
        << "*b [f](x*)"
        << "<p><em>b <a href=\"x*\">f</a></em></p>\n";
    // The change from bullets to numbers ends the first list, and the second keeps its own first
    // number through the start attribute.
    QTest::newRow("lists") << "- a\n- b\n\n3. c"
                           << "<ul>\n<li>a</li>\n<li>b</li>\n</ul>\n<ol start=\"3\">\n<li>c</li>\n"
                              "</ol>\n";
    QTest::newRow("quote and rule") << "> q\n\n---"
                                    << "<blockquote>\n<p>q</p>\n</blockquote>\n<hr/>\n";
    QTest::newRow("not latin") << QStringLiteral("héllo ✓ **Zoë**")
                               << QStringLiteral("<p>héllo ✓ <strong>Zoë</strong></p>\n");
    // The length is given because fromUtf16 would otherwise stop at the null character. The
    // expected text holds none, so it can rely on its terminator.
    QTest::newRow("null character")
        << QString::fromUtf16(u"a\u0000b", 3) << QString::fromUtf16(u"<p>a\uFFFDb</p>\n");
}

void tst_MarkdownEngine::rendersMessageMarkdown()
{
    QFETCH(QString, input);
    QFETCH(QString, html);
    const MarkdownEngine engine;
    QCOMPARE(engine.getHtml(input), html);
}

void tst_MarkdownEngine::keepsHostileInputToItsOwnMarkup_data()
{
    // There is no column for expected HTML: a row needs only an input, since the checker judges
    // whatever comes out.
    QTest::addColumn<QString>("input");

    QTest::newRow("script block") << "<script>\nalert(1)\n</script>";
    QTest::newRow("processing instruction and cdata") << "<?php x ?>\n\n<![CDATA[ <b> ]]>";
    QTest::newRow("autolink with javascript") << "<javascript:alert(1)> [x](javascript:a \"t'\")";
    QTest::newRow("tags in a heading and a cell") << "# <img src=x onerror=a>\n\n|<a>|\n|-|\n|<b>|";
    QTest::newRow("tag in link text") << "[<iframe src=x>](http://x.org)";
    // The quoted attribute value runs over a line break, so the tag spans two lines of the
    // paragraph.
    QTest::newRow("unterminated tag") << "a <b onclick=\"x\nb\"> c";
    QTest::newRow("image in a link") << "[![i](p.png)](http://x.org) **![i](p.png)**";
    // Two hundred quote levels in one line test the handling of deep nesting.
    QTest::newRow("nested quotes") << QString(200, QLatin1Char('>')) + QStringLiteral(" deep");
    QTest::newRow("math next to tags") << "$$<b>$$ $<i>$";
    // The length 17 counts both null characters: 12 units up to the newline after the closing
    // fence, then 5 for the inline code.
    QTest::newRow("null characters in code")
        << QString::fromUtf16(u"```\na\u0000b\n```\n`c\u0000d`", 17);
    QTest::newRow("stray ampersands") << "a & b &#xZZ; &nosemicolon &;";
}

void tst_MarkdownEngine::keepsHostileInputToItsOwnMarkup()
{
    QFETCH(QString, input);
    const QString html = MarkdownEngine().getHtml(input);
    const QString problem = markupcheck::problem(html.toUtf8());
    // An empty string means that the checker found nothing; otherwise the message shows the
    // problem next to the whole HTML.
    QVERIFY2(problem.isEmpty(), qPrintable(problem + QStringLiteral(" in ") + html));
}

QTEST_GUILESS_MAIN(tst_MarkdownEngine)
#include "tst_MarkdownEngine.moc"
