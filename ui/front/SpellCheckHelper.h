#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

class MessageSyntaxHighlighter;
class QQuickTextDocument;

// The composer's spelling: marks misspelt words in its document and answers its context menu
// about one word with up to four replacements. Making one installs the process-wide checker.
// Lives on the GUI thread.
class SpellCheckHelper : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QVariant suggestions READ suggestions NOTIFY suggestionsChanged)
    Q_PROPERTY(QString suggestedWord0 READ suggestedWord0 NOTIFY suggestedWord0Changed)
    Q_PROPERTY(QString suggestedWord1 READ suggestedWord1 NOTIFY suggestedWord1Changed)
    Q_PROPERTY(QString suggestedWord2 READ suggestedWord2 NOTIFY suggestedWord2Changed)
    Q_PROPERTY(QString suggestedWord3 READ suggestedWord3 NOTIFY suggestedWord3Changed)

public:
    // The "en_US" dictionary beside the program, else the system's; with neither, no checker.
    explicit SpellCheckHelper(QObject *parent = nullptr);
    // A dictionary given by its base path (without ".aff"/".dic"); empty: no checker.
    SpellCheckHelper(const QString &dictionaryBase, QObject *parent);

    QString text() const { return m_text; }
    QVariant suggestions() const { return QVariant(m_suggestions); }
    QString suggestedWord0() const { return m_suggestedWords[0]; }
    QString suggestedWord1() const { return m_suggestedWords[1]; }
    QString suggestedWord2() const { return m_suggestedWords[2]; }
    QString suggestedWord3() const { return m_suggestedWords[3]; }

    Q_INVOKABLE void setDocument(QQuickTextDocument *document);
    // True when the word is spelt correctly; otherwise the suggestions are filled.
    Q_INVOKABLE bool checkSpelling(const QString &word);
    // While typing, the word at the end of a paragraph is left unmarked; when typing stops, the
    // whole document is checked again.
    Q_INVOKABLE void setUserTyping(bool typing);
    // The composer's menu still calls these; no user dictionary is kept.
    Q_INVOKABLE void openFile(const QString &path);
    Q_INVOKABLE void onOpenTriggered();

public slots:
    void setText(const QString &text);

signals:
    void textChanged(const QString &text);
    void suggestionsChanged();
    void suggestedWord0Changed();
    void suggestedWord1Changed();
    void suggestedWord2Changed();
    void suggestedWord3Changed();

private:
    static constexpr int kShownSuggestions = 4;

    QString m_text;
    QPointer<MessageSyntaxHighlighter> m_highlighter; // the document owns it and may go first
    QString m_lastWord;
    bool m_lastResult = false;
    QStringList m_suggestions;
    QString m_suggestedWords[kShownSuggestions];
};
