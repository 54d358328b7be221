#pragma once

#include <QString>
#include <QSyntaxHighlighter>
#include <QTextBlockUserData>
#include <QVector>

class QTextDocument;

// A piece of a paragraph a user can act on; positions are UTF-16 code units within the paragraph.
struct SyntaxRange
{
    int start = 0;
    int length = 0;
    QString text; // a link's target, or the number as written
};

// Where the links and numbers of one paragraph lie, as of its last highlighting pass.
class SyntaxData : public QTextBlockUserData
{
public:
    QVector<SyntaxRange> links;
    QVector<SyntaxRange> numbers;
};

// Colours web links, e-mail addresses, mentions, numbers and (in the composer) misspelt words of
// a message text document. The document is its parent and frees it. Lives on the GUI thread.
class MessageSyntaxHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    MessageSyntaxHighlighter(QTextDocument *document, bool spellCheckEnabled);

    bool spellCheckEnabled() const { return m_spellCheckEnabled; }
    bool userTyping() const { return m_userTyping; }
    // While set, the word at the very end of a paragraph is not marked: it is still being typed.
    void setUserTyping(bool typing) { m_userTyping = typing; }

    // The target of the link under a document position (not on its first character), or empty.
    static QString linkAt(const QTextDocument *document, int position);
    // The number under a document position, or empty.
    static QString numberAt(const QTextDocument *document, int position);

protected:
    void highlightBlock(const QString &paragraph) override;

private:
    bool isMisspelt(const QString &word) const;

    const bool m_spellCheckEnabled;
    bool m_userTyping = false;
};
