#pragma once

#include <QObject>
#include <QString>

class QQuickTextDocument;

// The message bubbles' way to their text's links and numbers: attaches the highlighter (no spell
// checking) and answers what lies under the pointer. Holds no state. Lives on the GUI thread.
class MessageFormatHelper : public QObject
{
    Q_OBJECT

public:
    explicit MessageFormatHelper(QObject *parent = nullptr);

    // Each call adds a further highlighter; the document owns it.
    Q_INVOKABLE void attachSyntaxHighlighter(QQuickTextDocument *document);
    Q_INVOKABLE QString linkAt(QQuickTextDocument *document, int pos) const;
    Q_INVOKABLE QString numberAt(QQuickTextDocument *document, int pos) const;
};
