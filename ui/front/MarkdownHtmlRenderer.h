#pragma once

#include <QByteArray>

// Markdown of message text (UTF-8, from peers) to the HTML the message bubbles understand.
// Raw HTML in the input never reaches the output: inline tags are dropped, would-be HTML blocks
// are read as paragraphs, and every piece of text is escaped. Images produce nothing. Stateless;
// any thread.
class MarkdownHtmlRenderer
{
public:
    MarkdownHtmlRenderer() = delete;

    static QByteArray render(const QByteArray &markdown);
};
