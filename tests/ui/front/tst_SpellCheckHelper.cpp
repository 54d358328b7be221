/*
 * Checks spelling from the dictionary files up to the marks in a text area. SpellChecker finds and
 * reads a dictionary, and one shared instance of it serves the helper. Constructing a
 * SpellCheckHelper sets that instance anew, so a test can replace it without affecting later ones
 * that build their own helper. The helper asks it about a word, then announces a list of
 * suggestions and the first four as separate properties. It also attaches highlighting to a
 * composer's document, where the typing state decides whether the last word of a line is marked.
 */
#include "HighlightKinds.h"
#include "ui/front/SpellCheckHelper.h"
#include "ui/front/SpellChecker.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A base path without extension, as SpellChecker takes it. The macro must expand to a string
// literal, since it is joined to the rest at compile time.
const QString kFixture = QStringLiteral(TOVRA_FRONT_TEST_DATA "/spell/en_US");
const QString kSystemDictionary = QStringLiteral("/usr/share/hunspell/en_US");

// Every notification of the helper, counted.
struct HelperSpies
{
    explicit HelperSpies(SpellCheckHelper *helper)
        : suggestions(helper, &SpellCheckHelper::suggestionsChanged)
        , word0(helper, &SpellCheckHelper::suggestedWord0Changed)
        , word1(helper, &SpellCheckHelper::suggestedWord1Changed)
        , word2(helper, &SpellCheckHelper::suggestedWord2Changed)
        , word3(helper, &SpellCheckHelper::suggestedWord3Changed)
    { }
    // The order is the list first, then words 0 to 3, so { 1, 0, 0, 0, 0 } means that only the
    // list was announced. Signals sent before the spies were made are not counted.
    QList<int> counts() const
    {
        return { suggestions.count(), word0.count(), word1.count(), word2.count(), word3.count() };
    }
    QSignalSpy suggestions, word0, word1, word2, word3;
};

QStringList shownWords(const SpellCheckHelper &helper)
{
    return { helper.suggestedWord0(), helper.suggestedWord1(), helper.suggestedWord2(),
        helper.suggestedWord3() };
}

// True only if every byte was accepted. The file is opened without text translation, so line ends
// such as \r\n reach the disk as given, and it is closed on return, before a checker reads it.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class tst_SpellCheckHelper : public QObject
{
    Q_OBJECT

private slots:
    void locatesDictionary_data();
    void locatesDictionary();
    void systemDictionary();
    void readsUserDictionary();
    void checkSpelling_data();
    void checkSpelling();
    void repeatedWordConsultsOnce();
    void correctAfterWrongKeepsTheList();
    void withoutDictionaryNoChecker();
    void textProperty();
    void composerMarksAsTyped();
    void typingReachesOnlyTheLastComposer();
    void typingWithoutDocument();

private:
    // A composer's text area: the item (owned by the caller) and its document.
    std::unique_ptr<QQuickItem> makeTextArea(QQuickTextDocument **document);

    // Outlives the text areas, which are local to the tests and need their engine while they
    // exist.
    QQmlEngine m_engine;
};

// The document belongs to the item and dies with it, so callers keep the returned pointer as long
// as they use the document. If the item cannot be created, *document is left as it was, and the
// callers' check of a pointer set to null catches that.
std::unique_ptr<QQuickItem> tst_SpellCheckHelper::makeTextArea(QQuickTextDocument **document)
{
    QQmlComponent component(&m_engine);
    component.setData("import QtQuick 2.15\nTextEdit { textFormat: TextEdit.PlainText }", QUrl());
    std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem *>(component.create()));
    if (item)
        *document = item->property("textDocument").value<QQuickTextDocument *>();
    return item;
}

void tst_SpellCheckHelper::locatesDictionary_data()
{
    QTest::addColumn<QStringList>("programFiles");
    QTest::addColumn<QStringList>("systemFiles");
    QTest::addColumn<QString>("expected"); // "program", "system" or empty

    const QStringList both { "en_US.aff", "en_US.dic" };
    QTest::newRow("beside the program first") << both << both << "program";
    QTest::newRow("system when the program has none") << QStringList() << both << "system";
    // A dictionary counts only as a pair of .aff and .dic, so a lone .dic beside the program does
    // not hide the complete pair of the system.
    QTest::newRow("half a pair beside the program")
        << QStringList { "en_US.dic" } << both << "system";
    QTest::newRow("another language only")
        << QStringList { "en_GB.aff", "en_GB.dic" } << QStringList { "en_US.aff" } << QString();
    QTest::newRow("neither") << QStringList() << QStringList() << QString();
}

void tst_SpellCheckHelper::locatesDictionary()
{
    QFETCH(QStringList, programFiles);
    QFETCH(QStringList, systemFiles);
    QFETCH(QString, expected);

    // Two empty directories stand for the program's and the system's place. The files hold only
    // "x", as the lookup goes by their names.
    QTemporaryDir program;
    QTemporaryDir system;
    for (const QString &name : programFiles)
        QVERIFY(writeFile(program.filePath(name), "x\n"));
    for (const QString &name : systemFiles)
        QVERIFY(writeFile(system.filePath(name), "x\n"));

    const QString base = SpellChecker::locateDictionary(program.path(), system.path());
    if (expected.isEmpty())
        QCOMPARE(base, QString());
    else
        QCOMPARE(base, (expected == "program" ? program : system).filePath("en_US"));
}

void tst_SpellCheckHelper::systemDictionary()
{
    // Both files are required, for the same reason as in the lookup: half a pair is not a
    // dictionary.
    if (!QFile::exists(kSystemDictionary + ".aff") || !QFile::exists(kSystemDictionary + ".dic"))
        QSKIP("Debian's hunspell-en-us is not installed");
    // Nothing lies beside the test program, so the helper finds the system's dictionary.
    QCOMPARE(SpellChecker::locateDictionary(), kSystemDictionary);
    SpellCheckHelper helper;
    QVERIFY(SpellChecker::instance());

    QVERIFY(helper.checkSpelling(QStringLiteral("receive")));
    QVERIFY(!helper.checkSpelling(QStringLiteral("recieve")));
    const QStringList suggestions = helper.suggestions().toStringList();
    QVERIFY2(suggestions.contains(QStringLiteral("receive")), qPrintable(suggestions.join(',')));
    QCOMPARE(helper.suggestedWord0(), suggestions.first());

    // Asked again, the helper answers from memory: only the list is announced again.
    HelperSpies spies(&helper);
    // The answer for a repeated wrong word stays false, although nothing is looked up.
    QVERIFY(!helper.checkSpelling(QStringLiteral("recieve")));
    QCOMPARE(spies.counts(), (QList<int> { 1, 0, 0, 0, 0 }));

    // The correction is correct: the menu's words go, the list stays.
    QVERIFY(helper.checkSpelling(QStringLiteral("receive")));
    QCOMPARE(shownWords(helper), (QStringList { "", "", "", "" }));
    QCOMPARE(helper.suggestions().toStringList(), suggestions);
}

void tst_SpellCheckHelper::readsUserDictionary()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("user.dic"));
    // Read up to the first empty line.
    QVERIFY(writeFile(path, "tovralumo\r\nzeb\n\nquux\n"));

    const SpellChecker plain(kFixture, QString());
    QVERIFY(!plain.isCorrect(QStringLiteral("tovralumo")));
    const SpellChecker withUser(kFixture, path);
    QVERIFY(withUser.isCorrect(QStringLiteral("tovralumo")));
    QVERIFY(withUser.isCorrect(QStringLiteral("zeb")));
    QVERIFY(!withUser.isCorrect(QStringLiteral("quux")));
    QVERIFY(withUser.isCorrect(QStringLiteral("cat")));

    // A user dictionary that does not exist is no error: the main one still works.
    const SpellChecker missingUser(kFixture, dir.filePath(QStringLiteral("absent.dic")));
    QVERIFY(missingUser.isCorrect(QStringLiteral("cat")));
}

// The suggestions are listed alphabetically because the test sorts what it gets before comparing.
void tst_SpellCheckHelper::checkSpelling_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("correct");
    QTest::addColumn<QStringList>("suggestions"); // the fixture's single-vowel neighbours

    QTest::newRow("correct") << "cat" << true << QStringList();
    QTest::newRow("no suggestion") << "zzz" << false << QStringList();
    QTest::newRow("two suggestions") << "dxg" << false << QStringList { "dig", "dog" };
    QTest::newRow("three suggestions") << "cxt" << false << QStringList { "cat", "cot", "cut" };
    QTest::newRow("five suggestions, four shown")
        << "bxt" << false << QStringList { "bat", "bet", "bit", "bot", "but" };
}

void tst_SpellCheckHelper::checkSpelling()
{
    QFETCH(QString, word);
    QFETCH(bool, correct);
    QFETCH(QStringList, suggestions);

    SpellCheckHelper helper(kFixture, nullptr);
    HelperSpies spies(&helper);
    QCOMPARE(helper.checkSpelling(word), correct);

    QStringList list = helper.suggestions().toStringList();
    QStringList shown = shownWords(helper);
    // Padding with four empty strings and cutting at four covers every length: two suggestions
    // give two words and two blanks, five give the first four. This comes before the sort, which
    // loses the checker's order.
    QCOMPARE(shown, (list + QStringList { "", "", "", "" }).mid(0, 4)); // in the checker's order
    std::sort(list.begin(), list.end());
    QCOMPARE(list, suggestions);
    // A first check announces all five properties once, even for "cat", where they are empty
    // before and after.
    QCOMPARE(spies.counts(), (QList<int> { 1, 1, 1, 1, 1 }));
}

void tst_SpellCheckHelper::repeatedWordConsultsOnce()
{
    SpellCheckHelper helper(kFixture, nullptr);
    QVERIFY(!helper.checkSpelling(QStringLiteral("cxt")));
    const QStringList first = helper.suggestions().toStringList();

    // A checker that knows the word now: the helper answers from its memory without asking.
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("user.dic"), "cxt\n"));
    // Replaces the shared checker behind the helper's back, so an answer that is still "wrong" can
    // only come from the helper's memory.
    SpellChecker::setInstance(std::make_unique<SpellChecker>(kFixture, dir.filePath("user.dic")));
    QVERIFY(SpellChecker::instance()->isCorrect(QStringLiteral("cxt")));

    HelperSpies spies(&helper);
    QVERIFY(!helper.checkSpelling(QStringLiteral("cxt")));
    QCOMPARE(spies.counts(), (QList<int> { 1, 0, 0, 0, 0 }));
    QCOMPARE(helper.suggestions().toStringList(), first);
    QCOMPARE(helper.suggestedWord0(), first.value(0));

    // A different word consults the checker again.
    QVERIFY(helper.checkSpelling(QStringLiteral("cat")));
    QVERIFY(helper.checkSpelling(QStringLiteral("cxt")));
}

void tst_SpellCheckHelper::correctAfterWrongKeepsTheList()
{
    SpellCheckHelper helper(kFixture, nullptr);
    QVERIFY(!helper.checkSpelling(QStringLiteral("bxt")));
    const QStringList list = helper.suggestions().toStringList();
    QCOMPARE(list.size(), 5);
    QCOMPARE(shownWords(helper), list.mid(0, 4));

    HelperSpies spies(&helper);
    QVERIFY(helper.checkSpelling(QStringLiteral("bat")));
    QCOMPARE(shownWords(helper), (QStringList { "", "", "", "" }));
    QCOMPARE(helper.suggestions().toStringList(), list);
    // All five are announced, the list too, although its content did not change.
    QCOMPARE(spies.counts(), (QList<int> { 1, 1, 1, 1, 1 }));

    // The next misspelt word replaces the list and the shown words.
    QVERIFY(!helper.checkSpelling(QStringLiteral("dxg")));
    QCOMPARE(helper.suggestions().toStringList().size(), 2);
    // "dxg" has two suggestions, so the last two words must be blank and not left over from "bxt".
    QCOMPARE(helper.suggestedWord2(), QString());
    QCOMPARE(helper.suggestedWord3(), QString());
}

void tst_SpellCheckHelper::withoutDictionaryNoChecker()
{
    SpellCheckHelper helper(QString(), nullptr);
    // An empty base path leaves no shared instance, even if an earlier test had set one.
    QVERIFY(!SpellChecker::instance());
    HelperSpies spies(&helper);
    // Without a checker a word is reported as not correct, but nothing is announced and there are
    // no suggestions.
    QVERIFY(!helper.checkSpelling(QStringLiteral("cxt")));
    QCOMPARE(spies.counts(), (QList<int> { 0, 0, 0, 0, 0 }));
    QCOMPARE(helper.suggestions().toStringList(), QStringList());

    // A composer is not painted red word by word.
    QQuickTextDocument *document = nullptr;
    const auto area = makeTextArea(&document);
    QVERIFY(document);
    helper.setDocument(document);
    area->setProperty("text", QStringLiteral("cxt dxg 7"));
    // Only the 7, the ninth character, is marked: the highlighter still works, but neither unknown
    // word gets the S of a misspelling.
    QCOMPARE(highlightkinds::kinds(*document->textDocument()), QStringLiteral("        N"));
}

void tst_SpellCheckHelper::textProperty()
{
    SpellCheckHelper helper(kFixture, nullptr);
    QSignalSpy changed(&helper, &SpellCheckHelper::textChanged);
    helper.setText(QStringLiteral("draft"));
    // Setting the same text again sends no signal, which the count of one proves.
    helper.setText(QStringLiteral("draft"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("draft"));
    // Goes through the property system as QML does, and shows that clearing the text counts as a
    // change.
    QVERIFY(helper.setProperty("text", QString()));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(helper.text(), QString());
}

void tst_SpellCheckHelper::composerMarksAsTyped()
{
    SpellCheckHelper helper(kFixture, nullptr);
    QQuickTextDocument *document = nullptr;
    const auto area = makeTextArea(&document);
    QVERIFY(document);
    helper.setDocument(document);
    const QTextDocument &text = *document->textDocument();

    // Set before the text arrives, so the highlighting that the text triggers already runs in
    // typing mode.
    helper.setUserTyping(true);
    area->setProperty("text", QStringLiteral("cxt cat\nbxt dxg"));
    QCOMPARE(highlightkinds::kinds(text.firstBlock()), QStringLiteral("SSS    "));
    // "bxt" is marked, but "dxg" ends its line and may be unfinished, so it is left alone while
    // typing. In the first line the unmarked "cat" is simply correct.
    QCOMPARE(highlightkinds::kinds(text.lastBlock()), QStringLiteral("SSS    "));

    // Typing stops: the whole document is checked again, last words included.
    helper.setUserTyping(false);
    QCOMPARE(highlightkinds::kinds(text.firstBlock()), QStringLiteral("SSS    "));
    QCOMPARE(highlightkinds::kinds(text.lastBlock()), QStringLiteral("SSS SSS"));
}

void tst_SpellCheckHelper::typingReachesOnlyTheLastComposer()
{
    SpellCheckHelper helper(kFixture, nullptr);
    QQuickTextDocument *first = nullptr;
    QQuickTextDocument *second = nullptr;
    const auto firstArea = makeTextArea(&first);
    const auto secondArea = makeTextArea(&second);
    QVERIFY(first && second);
    helper.setDocument(first);
    // The second call moves the typing state to the new document but leaves the first one's
    // highlighting attached.
    helper.setDocument(second);

    helper.setUserTyping(true);
    firstArea->setProperty("text", QStringLiteral("cxt dxg"));
    secondArea->setProperty("text", QStringLiteral("cxt dxg"));
    // The first composer never learns of the typing, so its last word is marked at once, while the
    // second holds back "dxg".
    QCOMPARE(highlightkinds::kinds(*first->textDocument()), QStringLiteral("SSS SSS"));
    QCOMPARE(highlightkinds::kinds(*second->textDocument()), QStringLiteral("SSS    "));
}

// There is no result to compare: the test passes if the calls return with no document attached,
// with a null one and after the document is gone.
void tst_SpellCheckHelper::typingWithoutDocument()
{
    SpellCheckHelper helper(kFixture, nullptr);
    helper.setUserTyping(false); // nothing attached: nothing to do
    helper.setDocument(nullptr);
    helper.setUserTyping(true);

    // The composer goes, and its document frees the highlighter with it.
    QQuickTextDocument *document = nullptr;
    auto area = makeTextArea(&document);
    QVERIFY(document);
    helper.setDocument(document);
    // Deletes the item and its document while the helper stays, so the helper must notice that its
    // highlighter no longer exists before the next call uses it.
    area.reset();
    helper.setUserTyping(false);
    helper.setUserTyping(true);
}

// The QML text areas need the application object that this creates before the first test runs.
QTEST_MAIN(tst_SpellCheckHelper)
#include "tst_SpellCheckHelper.moc"
