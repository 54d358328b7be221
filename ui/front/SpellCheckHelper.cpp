/*
 * Connects the composer to the process-wide SpellChecker. Construction installs or removes that
 * checker, setDocument attaches a highlighter to the text, and checkSpelling looks up one word and
 * spreads its replacements over four separate properties. The last word and its result are kept,
 * so asking again about it does no new lookup.
 */
#include "SpellCheckHelper.h"

#include "MessageSyntaxHighlighter.h"
#include "SpellChecker.h"

#include <QQuickTextDocument>

SpellCheckHelper::SpellCheckHelper(QObject *parent)
    : SpellCheckHelper(SpellChecker::locateDictionary(), parent)
{ }

SpellCheckHelper::SpellCheckHelper(const QString &dictionaryBase, QObject *parent)
    : QObject(parent)
{
    // Without a dictionary no checker exists, so nothing is marked rather than every word.
    SpellChecker::setInstance(dictionaryBase.isEmpty()
            ? nullptr
            : std::make_unique<SpellChecker>(dictionaryBase, QString()));
}

void SpellCheckHelper::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged(m_text);
}

void SpellCheckHelper::setDocument(QQuickTextDocument *document)
{
    if (!document || !document->textDocument())
        return;
    m_highlighter = new MessageSyntaxHighlighter(document->textDocument(), true);
}

bool SpellCheckHelper::checkSpelling(const QString &word)
{
    // A repeated word is answered from the stored result, and the four entries still hold its
    // replacements, so only the list is announced again.
    if (word == m_lastWord) {
        emit suggestionsChanged();
        return m_lastResult;
    }
    const SpellChecker *checker = SpellChecker::instance();
    if (!checker)
        return false;

    m_lastWord = word;
    m_lastResult = checker->isCorrect(word);
    // A correct word clears the menu's four entries but keeps the last list of replacements.
    if (!m_lastResult)
        m_suggestions = checker->suggestions(word);
    // Entries past the end of the list become empty: with two suggestions, 0 and 1 are filled
    // while 2 and 3 are blanked.
    for (int i = 0; i < kShownSuggestions; ++i) {
        m_suggestedWords[i]
            = !m_lastResult && i < m_suggestions.size() ? m_suggestions.at(i) : QString();
    }

    emit suggestionsChanged();
    emit suggestedWord0Changed();
    emit suggestedWord1Changed();
    emit suggestedWord2Changed();
    emit suggestedWord3Changed();
    return m_lastResult;
}

void SpellCheckHelper::setUserTyping(bool typing)
{
    // Null before setDocument succeeds and after the document has deleted its highlighter.
    if (!m_highlighter)
        return;
    m_highlighter->setUserTyping(typing);
    if (!typing)
        m_highlighter->rehighlight();
}

void SpellCheckHelper::openFile(const QString &)
{ }

void SpellCheckHelper::onOpenTriggered()
{ }
