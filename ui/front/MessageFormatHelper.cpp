/*
 * Passes questions about a text position to the highlighter's static lookups. Those read data a
 * highlighter stored with the text, so attachSyntaxHighlighter() has to come first.
 */
#include "MessageFormatHelper.h"

#include "MessageSyntaxHighlighter.h"

#include <QQuickTextDocument>

MessageFormatHelper::MessageFormatHelper(QObject *parent)
    : QObject(parent)
{ }

void MessageFormatHelper::attachSyntaxHighlighter(QQuickTextDocument *document)
{
    if (document && document->textDocument())
        new MessageSyntaxHighlighter(document->textDocument(), false);
}

QString MessageFormatHelper::linkAt(QQuickTextDocument *document, int pos) const
{
    return document ? MessageSyntaxHighlighter::linkAt(document->textDocument(), pos) : QString();
}

// Unlike in linkAt(), the first character counts as a hit.
QString MessageFormatHelper::numberAt(QQuickTextDocument *document, int pos) const
{
    return document ? MessageSyntaxHighlighter::numberAt(document->textDocument(), pos) : QString();
}
