#pragma once
// Reads back what the message highlighter did to a paragraph, one letter per character:
// L link, M mention, N number, S misspelt, space untouched, ? a format of none of these kinds.

#include <QColor>
#include <QString>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextLayout>

namespace highlightkinds {

inline QChar kindOf(const QTextCharFormat &format)
{
    const bool coloured = format.hasProperty(QTextFormat::ForegroundBrush);
    const QColor colour = format.foreground().color();
    const bool underlineSet = format.hasProperty(QTextFormat::TextUnderlineStyle);
    const auto underline = format.underlineStyle();
    if (coloured && colour == QColor(243, 146, 0))
        return !underlineSet                                ? QLatin1Char('M')
            : underline == QTextCharFormat::SingleUnderline ? QLatin1Char('L')
                                                            : QLatin1Char('?');
    if (coloured && colour == QColor(200, 0, 0) && !underlineSet)
        return QLatin1Char('S');
    if (!coloured && underlineSet && underline == QTextCharFormat::NoUnderline)
        return QLatin1Char('N');
    return QLatin1Char('?');
}

inline QString kinds(const QTextBlock &block)
{
    QString out(block.length() - 1, QLatin1Char(' '));
    for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
        const QChar kind = kindOf(range.format);
        for (int i = range.start; i < range.start + range.length && i < out.size(); ++i)
            out[i] = kind;
    }
    return out;
}

inline QString kinds(const QTextDocument &document)
{
    return kinds(document.firstBlock());
}

} // namespace highlightkinds
