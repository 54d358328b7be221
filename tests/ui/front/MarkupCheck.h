#pragma once
// Checks HTML from the markdown renderer the way a hostile message would test it: every tag is one
// the renderer writes itself, with its own attributes, tags nest properly, and every '&' starts
// an entity. Shared by the renderer's tests and its fuzz target.

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace markupcheck {

// Empty when the HTML holds only the renderer's own markup, else what is wrong.
inline QString problem(const QByteArray &html)
{
    static const QRegularExpression tag(QStringLiteral(
        R"(<(/?)(p|em|strong|u|s|code|pre|blockquote|ul|ol|li|table|thead|tbody|tr|th|td|h[1-6]|a)((?: (?:href|title|id|class|style|start)="[^"<>]*")*)>)"));
    static const QRegularExpression voidTag(QStringLiteral("<(br|hr)/>"));
    static const QRegularExpression entity(
        QStringLiteral("&(?:[A-Za-z][A-Za-z0-9]*|#[0-9]+|#[xX][0-9A-Fa-f]+);"));
    if (html.contains('\0'))
        return QStringLiteral("a null byte");
    // Decoded text is valid UTF-16: the engine need not check it again on every call.
    constexpr auto kNoCheck = QRegularExpression::DontCheckSubjectStringMatchOption;
    const QString text = QString::fromUtf8(html.constData(), html.size());
    QStringList open;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('>'))
            return QStringLiteral("a bare '>' at %1").arg(i);
        if (c == QLatin1Char('&')) {
            if (!entity
                     .match(text, i, QRegularExpression::NormalMatch,
                         QRegularExpression::AnchoredMatchOption | kNoCheck)
                     .hasMatch())
                return QStringLiteral("a bare '&' at %1").arg(i);
            continue;
        }
        if (c != QLatin1Char('<'))
            continue;
        const QRegularExpressionMatch v = voidTag.match(text, i, QRegularExpression::NormalMatch,
            QRegularExpression::AnchoredMatchOption | kNoCheck);
        if (v.hasMatch()) {
            i += v.capturedLength() - 1;
            continue;
        }
        const QRegularExpressionMatch m = tag.match(text, i, QRegularExpression::NormalMatch,
            QRegularExpression::AnchoredMatchOption | kNoCheck);
        if (!m.hasMatch())
            return QStringLiteral("a foreign tag at %1: %2").arg(i).arg(text.mid(i, 40));
        const QString name = m.captured(2);
        if (m.captured(1).isEmpty()) {
            open.append(name);
        } else {
            if (!m.captured(3).isEmpty())
                return QStringLiteral("attributes on a closing tag at %1").arg(i);
            if (open.isEmpty() || open.takeLast() != name)
                return QStringLiteral("</%1> closes nothing open at %2").arg(name).arg(i);
        }
        i += m.capturedLength() - 1;
    }
    if (!open.isEmpty())
        return QStringLiteral("left open: ") + open.join(QLatin1Char(','));
    return QString();
}

} // namespace markupcheck
