/*
 * Turns message Markdown into HTML by way of UTF-8; a failed parse gives an empty string.
 */
#include "MarkdownEngine.h"

#include "MarkdownHtmlRenderer.h"

MarkdownEngine::MarkdownEngine(QObject *parent)
    : QObject(parent)
{ }

QString MarkdownEngine::getHtml(const QString &input) const
{
    return QString::fromUtf8(MarkdownHtmlRenderer::render(input.toUtf8()));
}
